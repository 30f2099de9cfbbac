// A session bus of the test executable's own, started before main so that it exists before the
// application object and before anything joins the bus: the peers of one test never meet another's.
#include "tests/ui/window_bus/private_session_bus.h"

namespace {

kestrum::test::PrivateSessionBus privateBus;

} // namespace
