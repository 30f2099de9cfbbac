// The messages of the login about the files behind it: a settings file that cannot be read, and a
// group file that has been moved aside because the new password does not open it.
#pragma once

#include <string>

class QWidget;

namespace kestrum::ui {

void TellSettingsUnreadable(int captionString, QWidget* owner = nullptr);
void TellStoreSetAside(const std::u16string& asidePath, int captionString);

} // namespace kestrum::ui
