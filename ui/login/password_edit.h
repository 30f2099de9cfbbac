// The password edits of the login dialogs: masked, at most 32 characters, read into a PasswordText so
// that the typed text is kept only in a buffer that is wiped.
#pragma once

#include <QRect>
#include <string_view>

#include "core/login/password_text.h"

class QLineEdit;

namespace kestrum::ui {

class KestrumDialog;

// A masked edit named by its id, placed in the dialog's units, that takes at most 32 characters.
QLineEdit* AddPasswordEdit(KestrumDialog& dialog, int id, const QRect& dlu);

// The edit's text into `text` (a text over 32 units leaves it empty).
void ReadPasswordEdit(const QLineEdit& edit, core::PasswordText& text);

// True when the stored login form can hold the password: its thread-code-page form, every character
// converted exactly and no zero character, fits in 31 bytes before the terminating zero.
bool FitsStoredPasswordForm(std::u16string_view password);

} // namespace kestrum::ui
