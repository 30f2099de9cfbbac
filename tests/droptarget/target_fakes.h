// The stand-ins the drop target's tests give its controller: a process starter that notes each start,
// a screen saver set by the test, and a re-login that answers from a script.
#pragma once

#include <string>
#include <vector>

#include "app/screen_saver/screen_saver.h"
#include "droptarget/login/target_login_ctrl.h"
#include "droptarget/window/target_host.h"
#include "ui/login/login_result.h"

namespace kestrum::test {

class FakeStarter : public target::ProcessStarter {
public:
    struct Run {
        std::u16string program;
        std::vector<std::u16string> arguments;
    };
    std::vector<Run> runs;
    bool succeeds = true;
    bool Start(const std::u16string& program, const std::vector<std::u16string>& arguments) override {
        runs.push_back({program, arguments});
        return succeeds;
    }
};

class FakeScreenSaver : public app::ScreenSaverState {
public:
    bool running = false;
    bool IsRunning() override { return running; }
};

// A re-login that answers from a script and gives the typed text on success.
class FakeLogin : public target::TargetLogin {
public:
    std::vector<int> results;
    std::u16string typed = u"typed";
    int runs = 0;
    bool active = false;
    int RunLogin() override {
        const int result = runs < static_cast<int>(results.size()) ? results[runs] : ui::kLoginCancelled;
        ++runs;
        last_ = result == ui::kLoginPasswordRight || result == ui::kLoginNewPasswordSet ? typed : u"";
        return result;
    }
    bool loginActive() const override { return active; }
    std::u16string_view typedText() const override { return last_; }

private:
    std::u16string last_;
};

} // namespace kestrum::test
