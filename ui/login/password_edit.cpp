#include "ui/login/password_edit.h"

#include <QLineEdit>
#include <string.h>
#include <string>

#include "core/login/login_password.h"
#include "platform/code_page.h"
#include "ui/kestrum_dialog.h"

namespace kestrum::ui {

QLineEdit* AddPasswordEdit(KestrumDialog& dialog, int id, const QRect& dlu) {
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QString::number(id));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(static_cast<int>(core::kPasswordTextUnits));
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setGeometry(dialog.DluToPixels(dlu));
    return edit;
}

void ReadPasswordEdit(const QLineEdit& edit, core::PasswordText& text) {
    // text() shares the edit's own buffer, so no further copy of the password is made here.
    const QString typed = edit.text();
    // The edit's maximum length is the text's room, so it always fits.
    (void)text.Assign(
        std::u16string_view(reinterpret_cast<const char16_t*>(typed.utf16()), static_cast<std::size_t>(typed.size())));
}

bool FitsStoredPasswordForm(std::u16string_view password) {
    if (password.find(u'\0') != std::u16string_view::npos) {
        return false;
    }
    std::string bytes;
    const platform::ToCodePageResult result =
        platform::ToCodePage(platform::ThreadCodePage(), password, '?', bytes, core::kMaxPasswordBytes);
    const bool fits = result.converted() && !result.usedDefault;
    explicit_bzero(bytes.data(), bytes.size());
    return fits;
}

} // namespace kestrum::ui
