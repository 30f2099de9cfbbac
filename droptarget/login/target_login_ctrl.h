// CLoginCtrl of the drop target: the shared login on templates 139-141, with the flag that tells the
// window a login is open, and the password that the last login let through. One controller counts the
// wrong entries of all its logins together, so the window's re-logins reach the last try sooner.
#pragma once

#include <memory>
#include <string_view>

#include "ui/login/login_ctrl.h"

namespace kestrum::target {

// What the window needs of a login; tests put a scripted one in its place.
class TargetLogin {
public:
    virtual ~TargetLogin() = default;
    // RunLoginResult.
    virtual int RunLogin() = 0;
    // True while RunLogin's dialogs are open.
    virtual bool loginActive() const = 0;
    // The password that the last RunLogin let through (result 0 or 1), else empty.
    virtual std::u16string_view typedText() const = 0;
};

class CLoginCtrl final : public TargetLogin {
public:
    CLoginCtrl();

    int RunLogin() override;
    bool loginActive() const override { return loginActive_; }
    std::u16string_view typedText() const override { return login_.acceptedPassword().View(); }

    int wrongEntries() const { return *tries_; }

private:
    std::shared_ptr<int> tries_;
    ui::CLoginCtrl login_;
    bool loginActive_ = false;
};

} // namespace kestrum::target
