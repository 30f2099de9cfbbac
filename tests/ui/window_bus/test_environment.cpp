// The process of the window-bus tests: a session bus of its own (so that broadcasts of parallel tests never
// meet) and then the application object.
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

#include "tests/ui/window_bus/private_session_bus.h"

namespace {

class WindowBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        bus_ = std::make_unique<kestrum::test::PrivateSessionBus>();
        ASSERT_FALSE(bus_->address().empty()) << "dbus-daemon could not be started";
        // As ctest runs it; also when the binary is started by hand.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        app_.reset();
        bus_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "window_bus";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<kestrum::test::PrivateSessionBus> bus_;
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new WindowBusEnvironment);

} // namespace
