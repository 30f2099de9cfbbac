/*
 * Shows the login's warnings about the files behind it, each as an OK box whose string has its %s
 * replaced by a path written with the platform's native separators. The two settings notices name
 * the registry hive path and take an optional owner, while the two store notices name the given
 * aside path and are shown without an owner.
 */
#include "ui/login/login_notices.h"

#include <QDir>

#include "core/engine/engine_ui.h"
#include "platform/registry.h"
#include "ui/login/login_strings.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::ui {

namespace {

void ShowWithPath(int stringId, const std::u16string& path, int captionString, QWidget* owner) {
    const QString shown = QDir::toNativeSeparators(QString::fromStdU16String(path));
    // QString::replace substitutes every %s, not just the first, and leaves a string without one
    // unchanged.
    MessageBoxes::ShowText(LoadString(stringId).replace(QStringLiteral("%s"), shown),
                           core::MB_OK | core::MB_ICONWARNING, captionString, owner);
}

} // namespace

void TellSettingsUnreadable(int captionString, QWidget* owner) {
    ShowWithPath(kSettingsUnreadableString, platform::RegistryHivePath(), captionString, owner);
}

void TellStoredPasswordDamaged(int captionString, QWidget* owner) {
    ShowWithPath(kStoredPasswordDamagedString, platform::RegistryHivePath(), captionString, owner);
}

void TellStoreSetAside(const std::u16string& asidePath, int captionString) {
    ShowWithPath(kStoreSetAsideString, asidePath, captionString, nullptr);
}

void TellStoreCopyInUse(const std::u16string& asidePath, int captionString) {
    ShowWithPath(kStoreCopyInUseString, asidePath, captionString, nullptr);
}

} // namespace kestrum::ui
