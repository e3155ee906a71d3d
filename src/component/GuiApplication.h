#pragma once

namespace tessaly::component {

// Makes sure a Qt application object exists before a window is made: a host
// written in C or Python has none of its own. Throws AutomationError when no
// display can be reached, instead of letting Qt abort the host.
void ensureGuiApplication();

} // namespace tessaly::component
