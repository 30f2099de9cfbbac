// The messages of the login about the files behind it: a settings file that cannot be read or whose
// password is damaged, and a group file that has been moved aside because the new password does not open it
// (with its previous copy in its place when that one opens).
#pragma once

#include <string>

class QWidget;

namespace kestrum::ui {

void TellSettingsUnreadable(int captionString, QWidget* owner = nullptr);
void TellStoredPasswordDamaged(int captionString, QWidget* owner);
void TellStoreSetAside(const std::u16string& asidePath, int captionString);
void TellStoreCopyInUse(const std::u16string& asidePath, int captionString);

} // namespace kestrum::ui
