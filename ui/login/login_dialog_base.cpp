/*
 * Holds what the login dialogs share: texts and the OK/Cancel pair built from the policy's string
 * ids, the remembered window position, password checking and cancelling. CheckEntry maps
 * core::CheckTypedPassword's result to right, wrong or not counted, and for any other result it
 * clears the edit and shows one message first. Dialogs call RecordPosition before ending, so that
 * left() and top() can be handed on through setPosition to a following dialog, which calls
 * MoveToPosition in InitDialog.
 */
#include "ui/login/login_dialog_base.h"

#include <QLabel>
#include <QLineEdit>

#include "core/engine/engine_ui.h"
#include "core/groups/typed_password.h"
#include "ui/login/login_notices.h"
#include "ui/login/login_strings.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::ui {

LoginDialogBase::LoginDialogBase(const LoginPolicy& policy, int templateId, int widthDlu, int heightDlu,
                                 QWidget* parent)
    : KestrumDialog(templateId, widthDlu, heightDlu, Keys::Standard, parent), policy_(policy) {}

void LoginDialogBase::RecordPosition() {
    const QPoint at = pos();
    left_ = at.x();
    top_ = at.y();
}

void LoginDialogBase::MoveToPosition() {
    // A -1 in either coordinate, the field default, means no position was handed on, and the
    // dialog keeps the placement it was given.
    if (left_ >= 0 && top_ >= 0) {
        move(left_, top_);
    }
}

QLabel* LoginDialogBase::AddText(const LoginText& text, const QRect& dlu) {
    return AddStatic(text.controlId, LoadString(text.stringId), dlu);
}

// OK's label is passed in because each dialog has its own, while every dialog takes the same
// Cancel label from the policy.
void LoginDialogBase::AddLoginButtons(int okString, const QRect& okDlu, const QRect& cancelDlu) {
    AddButton(core::IDOK, LoadString(okString), okDlu, true);
    AddButton(core::IDCANCEL, LoadString(policy_.cancelString), cancelDlu, false);
}

LoginDialogBase::Entry LoginDialogBase::CheckEntry(std::u16string_view typed, QLineEdit& edit) {
    const int checked = core::CheckTypedPassword(typed);
    switch (checked) {
    case core::kTypedPasswordRight:
        return Entry::kRight;
    case core::kTypedPasswordWrong:
        return Entry::kWrong;
    default:
        break;
    }
    // Only results other than right and wrong get here, and every one of them leaves the edit
    // empty before its message.
    edit.clear();
    if (checked == core::kStoredValueUnreadable) {
        TellSettingsUnreadable(policy_.messageCaption, this);
    } else if (checked == core::kStoredValueDamaged) {
        TellStoredPasswordDamaged(policy_.messageCaption, this);
    } else {
        // Any remaining code shows a plain warning: the undecodable-password string for
        // kStoredValueNotDecodable and the policy's saveFailedMessage for every other code.
        MessageBoxes::Show(checked == core::kStoredValueNotDecodable ? kUndecodablePasswordString
                                                                     : policy_.saveFailedMessage,
                           core::MB_OK | core::MB_ICONWARNING, policy_.messageCaption, this);
    }
    return Entry::kNotCounted;
}

void LoginDialogBase::Cancel() {
    RecordPosition();
    // Position is taken on Cancel as on OK, so left() and top() reflect where the user left the
    // dialog however it ended.
    loginResult_ = kLoginCancelled;
    EndDialog(core::IDCANCEL);
}

void LoginDialogBase::showEvent(QShowEvent* event) {
    KestrumDialog::showEvent(event);
    // The login comes up in front of the window the user worked in, as a foreground dialog.
    raise();
    activateWindow();
}

} // namespace kestrum::ui
