// ZEziVuzuZid: the member password dialog, in mode 1 to set the password of a member key being made and in
// any other mode to enter the password of one being registered. OK gives the password bytes: the typed text
// in the thread code page, zero-filled to 32 bytes, the key a member key is sealed with.
#pragma once

#include "app/member_password/password_dialog.h"
#include "core/engine/engine_ui.h"

namespace kestrum::app {

class ZEziVuzuZid : public PasswordBytesDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 137;
    static constexpr int kPasswordEdit = 1019;
    static constexpr int kPrompt = 1035;
    static constexpr int kPromptRest = 1036;
    static constexpr int kSetPasswordMode = 1;

    explicit ZEziVuzuZid(QWidget* parent = nullptr);
    ~ZEziVuzuZid() override;

    // Set before the dialog runs; 0 after construction.
    void setMode(int mode) { mode_ = mode; }
    int mode() const { return mode_; }

    // After IDOK: the password; all zero otherwise.
    const core::PasswordBytes& passwordBytes() const { return passwordBytes_; }

protected:
    bool InitDialog() override;
    void Ok() override;

private:
    int mode_ = 0;
    core::PasswordBytes passwordBytes_{};
};

// Runs the dialog in `mode`: IDOK with the bytes filled, any other result with them all zero. Fits the
// member-password prompt of the engine UI.
int AskMemberPassword(int mode, core::PasswordBytes& password);

} // namespace kestrum::app
