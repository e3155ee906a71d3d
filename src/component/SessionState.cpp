#include "SessionState.h"

#include "ConnSettings.h"
#include "automation/DispatchObject.h"
#include "database/Connection.h"

namespace tessaly::component {

SessionState &SessionState::current()
{
    // Each host thread that uses the component has its own session.
    thread_local SessionState state;
    return state;
}

} // namespace tessaly::component
