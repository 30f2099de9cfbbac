// The base of the password dialogs of member keys and key bundles: one masked edit of at most 32
// characters whose text becomes password bytes in the thread code page, and is wiped when the dialog
// goes.
#pragma once

#include <cstdint>
#include <span>

#include "core/engine/engine_ui.h"
#include "core/login/password_text.h"
#include "ui/kestrum_dialog.h"
#include "ui/modal_runner.h"

class QLineEdit;

namespace kestrum::app {

class PasswordBytesDialog : public ui::KestrumDialog {
    Q_OBJECT

public:
    using ui::KestrumDialog::KestrumDialog;

protected:
    // The edit, named by its id and placed in dialog units.
    QLineEdit* AddPasswordEdit(int id, const QRect& dlu);
    QLineEdit* passwordEdit() const { return edit_; }

    // OK reads the password; Cancel and the close box end with IDCANCEL.
    virtual void Ok() = 0;
    void OnCommand(int id) override;
    void OnDestroy() override;

    // The typed text, read from the edit.
    const core::PasswordText& ReadTyped();
    // The typed text into `out` (ToPasswordBytes); a text that does not fit shows string 320 with the
    // caption string and gives false.
    bool TakePasswordBytes(std::span<std::uint8_t> out, int captionId);

private:
    QLineEdit* edit_ = nullptr;
    core::PasswordText typed_;
};

// Runs a password dialog in `mode`: IDOK with `password` taken from it, any other result with it all zero.
template <typename Dialog, typename Bytes> int RunPasswordDialog(int mode, Bytes& password) {
    password.fill(0);
    Dialog dialog;
    dialog.setMode(mode);
    const int result = ui::ModalRunner::Run(dialog);
    if (result == core::IDOK) {
        password = dialog.passwordBytes();
    }
    return result;
}

} // namespace kestrum::app
