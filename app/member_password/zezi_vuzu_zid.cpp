#include "app/member_password/zezi_vuzu_zid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <algorithm>
#include <string.h>
#include <string>

#include "platform/code_page.h"
#include "ui/login/login_strings.h"
#include "ui/login/password_edit.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kCaption = 241;
constexpr int kSetPrompt = 281;
constexpr int kEnterPrompt = 272;
constexpr int kPromptRestString = 282;
constexpr int kBoldPromptPixels = 13;

} // namespace

ZEziVuzuZid::ZEziVuzuZid(QWidget* parent) : KestrumDialog(kTemplate, 200, 62, Keys::Standard, parent) {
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
    edit_ = ui::AddPasswordEdit(*this, kPasswordEdit, QRect(7, 24, 186, 13));
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(85, 42, 50, 14), true);
    AddButton(core::IDCANCEL, ui::TemplateText(kTemplate, core::IDCANCEL), QRect(143, 42, 50, 14), false);
    connect(edit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { control(core::IDOK)->setEnabled(!text.isEmpty()); });
}

ZEziVuzuZid::~ZEziVuzuZid() {
    explicit_bzero(passwordBytes_.data(), passwordBytes_.size());
}

bool ZEziVuzuZid::InitDialog() {
    SetCaptionString(kCaption);
    const int prompt = mode_ == kSetPasswordMode ? kSetPrompt : kEnterPrompt;
    static_cast<QLabel*>(control(kPrompt))->setText(ui::LoadString(prompt));
    static_cast<QLabel*>(control(kPromptRest))->setText(ui::LoadString(kPromptRestString));
    control(core::IDOK)->setEnabled(false);
    edit_->setFocus();
    return true;
}

void ZEziVuzuZid::OnCommand(int id) {
    if (id == core::IDOK) {
        Ok();
    } else if (id == core::IDCANCEL) {
        EndDialog(core::IDCANCEL);
    }
}

void ZEziVuzuZid::Ok() {
    ui::ReadPasswordEdit(*edit_, typed_);
    if (typed_.Empty()) {
        return;
    }
    std::string bytes;
    const platform::ToCodePageResult converted =
        platform::ToCodePage(platform::ThreadCodePage(), typed_.View(), '?', bytes, passwordBytes_.size());
    // A password cut at 32 bytes, or one whose missing characters all became '?', would seal the key with
    // something else than what the user typed.
    const bool fits = converted.converted() && !converted.usedDefault && bytes.find('\0') == std::string::npos;
    explicit_bzero(passwordBytes_.data(), passwordBytes_.size());
    if (fits) {
        std::copy(bytes.begin(), bytes.end(), passwordBytes_.begin());
    }
    explicit_bzero(bytes.data(), bytes.size());
    if (!fits) {
        ui::MessageBoxes::Show(ui::kUnstorablePasswordString, core::MB_OK | core::MB_ICONWARNING, core::kCaptionString,
                               this);
        return;
    }
    EndDialog(core::IDOK);
}

void ZEziVuzuZid::OnDestroy() {
    typed_.Clear();
    edit_->clear();
}

int AskMemberPassword(int mode, core::PasswordBytes& password) {
    password.fill(0);
    ZEziVuzuZid dialog;
    dialog.setMode(mode);
    const int result = ui::ModalRunner::Run(dialog);
    if (result == core::IDOK) {
        password = dialog.passwordBytes();
    }
    return result;
}

} // namespace kestrum::app
