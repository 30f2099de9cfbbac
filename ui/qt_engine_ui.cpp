/*
 * Implements the engine's UI interface with Qt. Texts come from the string table and messages go
 * through MessageBoxes. Each engine dialog is built on the stack, given its text and run under
 * ModalRunner in the role the engine asks for. Results are the dialog end results, and so -1 after
 * a quit, except for ChooseMixedAction, which reads the dialog's choice afterwards.
 */
#include "ui/qt_engine_ui.h"

#include <QString>

#include "ui/alt_invalid_zip.h"
#include "ui/cfm_overwrite.h"
#include "ui/cfm_unlock_dlg.h"
#include "ui/lock_file_ext_warn_dlg.h"
#include "ui/lock_file_info_dlg.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/select_multi_file_proc.h"
#include "ui/string_table.h"

namespace kestrum::ui {

namespace {

// The explicit size copies every UTF-16 unit, embedded nulls included, and needs no terminator.
QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QtEngineUi::QtEngineUi(MemberPasswordPrompt memberPassword) : memberPassword_(std::move(memberPassword)) {}

std::u16string QtEngineUi::Text(int id) {
    return LoadStringU16(id);
}

int QtEngineUi::Message(int id, unsigned flags, int captionId) {
    return MessageBoxes::Show(id, flags, captionId);
}

int QtEngineUi::MessageText(const std::u16string& text, unsigned flags, int captionId) {
    return MessageBoxes::ShowText(ToQString(text), flags, captionId);
}

int QtEngineUi::ConfirmOverwrite() {
    CCfmOverwrite dialog;
    return ModalRunner::Run(dialog);
}

void QtEngineUi::ShowConvertedNames(const std::u16string& text, core::DialogRole role) {
    CAltInvalidZip dialog;
    dialog.setMessageText(ToQString(text));
    ModalRunner::Run(dialog, role);
}

int QtEngineUi::ConfirmUnlockInstead() {
    CCfmUnlockDlg dialog;
    return ModalRunner::Run(dialog);
}

void QtEngineUi::WarnIgnoredExtension(const std::u16string& fileName, core::DialogRole role) {
    CLockFileExtWarnDlg dialog;
    dialog.setFileName(ToQString(fileName));
    ModalRunner::Run(dialog, role);
}

int QtEngineUi::ChooseMixedAction(core::DialogRole role) {
    CSelectMultiFileProc dialog;
    ModalRunner::Run(dialog, role);
    // The Run result is dropped; the choice is read from the dialog after it has ended, whatever
    // ended it.
    return dialog.choice();
}

int QtEngineUi::ShowLockFileInfo(const std::u16string& fileName, const std::u16string& groupName,
                                 core::DialogRole role) {
    CLockFileInfoDlg dialog;
    dialog.setFileName(ToQString(fileName));
    dialog.setGroupName(ToQString(groupName));
    return ModalRunner::Run(dialog, role);
}

int QtEngineUi::AskMemberPassword(int mode, core::PasswordBytes& password) {
    // Zeroed before asking and again on any result but IDOK, so a cancelled or failed prompt
    // leaves no password bytes behind.
    password.fill(0);
    if (!memberPassword_) {
        return core::IDCANCEL;
    }
    const int result = memberPassword_(mode, password);
    if (result != core::IDOK) {
        password.fill(0);
    }
    return result;
}

} // namespace kestrum::ui
