#pragma once

#include <QString>

namespace tessaly::widgets {

// The object name of one element of a control array: the array's name, an
// underscore and the element's index ("lbllabels", 30 -> "lbllabels_30"), so
// that windows and tests find the element by name.
QString arrayName(const QString &name, int index);

} // namespace tessaly::widgets
