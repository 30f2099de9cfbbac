// A session bus of the test's own: a dbus-daemon started for this process and named in
// DBUS_SESSION_BUS_ADDRESS, so that the messages of one test never reach the programs of another test that
// runs at the same time. Make it before the application object and before anything uses the bus.
#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

namespace kestrum::test {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the daemon could not be started.
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
    std::optional<std::string> previous_;
};

} // namespace kestrum::test
