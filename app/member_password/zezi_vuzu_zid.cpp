/*
 * Builds the member password prompt as a PasswordBytesDialog. The constructor lays out a bold red
 * prompt, a second prompt line, a password edit and OK/Cancel, and InitDialog fills the texts by
 * mode. Ok has TakePasswordBytes fill passwordBytes_, and the destructor zeroes those bytes, so
 * they must be read through passwordBytes() before the dialog goes away.
 */
#include "app/member_password/zezi_vuzu_zid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <string.h>

#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kCaption = 241;
constexpr int kSetPrompt = 281;
constexpr int kEnterPrompt = 272;
constexpr int kPromptRestString = 282;
constexpr int kBoldPromptPixels = 13;

} // namespace

ZEziVuzuZid::ZEziVuzuZid(QWidget* parent) : PasswordBytesDialog(kTemplate, 200, 62, Keys::Standard, parent) {
    QLabel* prompt = AddStatic(kPrompt, QString(), QRect(7, 10, 56, 10));
    prompt->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont font = prompt->font();
    font.setBold(true);
    font.setPixelSize(kBoldPromptPixels);
    prompt->setFont(font);
    QPalette palette = prompt->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    prompt->setPalette(palette);
    AddStatic(kPromptRest, QString(), QRect(66, 10, 127, 10));
    QLineEdit* edit = AddPasswordEdit(kPasswordEdit, QRect(7, 24, 186, 13));
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(85, 42, 50, 14), true);
    AddButton(core::IDCANCEL, ui::TemplateText(kTemplate, core::IDCANCEL), QRect(143, 42, 50, 14), false);
    // OK follows the edit: it is enabled only while the edit holds at least one character.
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { control(core::IDOK)->setEnabled(!text.isEmpty()); });
}

ZEziVuzuZid::~ZEziVuzuZid() {
    // explicit_bzero is used so that the wipe of the password bytes is not dropped by the
    // optimiser as a dead store.
    explicit_bzero(passwordBytes_.data(), passwordBytes_.size());
}

bool ZEziVuzuZid::InitDialog() {
    SetCaptionString(kCaption);
    // Mode 1 (kSetPasswordMode) picks the set prompt; every other mode, 0 included, picks the
    // enter prompt.
    const int prompt = mode_ == kSetPasswordMode ? kSetPrompt : kEnterPrompt;
    static_cast<QLabel*>(control(kPrompt))->setText(ui::LoadString(prompt));
    static_cast<QLabel*>(control(kPromptRest))->setText(ui::LoadString(kPromptRestString));
    control(core::IDOK)->setEnabled(false);
    passwordEdit()->setFocus();
    return true;
}

void ZEziVuzuZid::Ok() {
    if (ReadTyped().Empty()) {
        return;
    }
    // The dialog closes only when TakePasswordBytes reports success; otherwise it stays open for
    // another try.
    if (TakePasswordBytes(passwordBytes_, core::kCaptionString)) {
        EndDialog(core::IDOK);
    }
}

int AskMemberPassword(int mode, core::PasswordBytes& password) {
    return RunPasswordDialog<ZEziVuzuZid>(mode, password);
}

} // namespace kestrum::app
