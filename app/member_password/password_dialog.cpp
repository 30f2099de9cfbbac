#include "app/member_password/password_dialog.h"

#include <QLineEdit>

#include "app/member_password/password_bytes.h"
#include "core/engine/engine_ui.h"
#include "ui/login/login_strings.h"
#include "ui/login/password_edit.h"
#include "ui/message_boxes.h"

namespace kestrum::app {

QLineEdit* PasswordBytesDialog::AddPasswordEdit(int id, const QRect& dlu) {
    edit_ = ui::AddPasswordEdit(*this, id, dlu);
    return edit_;
}

void PasswordBytesDialog::OnCommand(int id) {
    if (id == core::IDOK) {
        Ok();
    } else if (id == core::IDCANCEL) {
        EndDialog(core::IDCANCEL);
    }
}

void PasswordBytesDialog::OnDestroy() {
    typed_.Clear();
    edit_->clear();
}

const core::PasswordText& PasswordBytesDialog::ReadTyped() {
    ui::ReadPasswordEdit(*edit_, typed_);
    return typed_;
}

bool PasswordBytesDialog::TakePasswordBytes(std::span<std::uint8_t> out, int captionId) {
    // A password cut at its byte limit, or one whose missing characters all became '?', would key
    // something else than what the user typed.
    if (!ToPasswordBytes(ReadTyped().View(), out)) {
        ui::MessageBoxes::Show(ui::kUnstorablePasswordString, core::MB_OK | core::MB_ICONWARNING, captionId, this);
        return false;
    }
    return true;
}

} // namespace kestrum::app
