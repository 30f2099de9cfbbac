#include "droptarget/login/held_password.h"

#include "core/login/login_password.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace kestrum::target {

namespace {

std::u16string LoginKey() {
    return platform::ProfileSectionKey(u"Login");
}

bool LoginKeyExists() {
    return platform::OpenKey(LoginKey()) == platform::RegistryResult::kSuccess;
}

bool StoredPasswordValueExists() {
    platform::RegistryValueInfo info;
    return platform::QueryValueInfo(LoginKey(), core::kLoginValuePassword, info) == platform::RegistryResult::kSuccess;
}

// The three values the drop target reads: what Kestrum offers to commit (NewPw) or to adopt (UpdPw), and
// the stored password (pw). A PasswordTextResult each.
[[nodiscard]] int ReadNewPassword(core::PasswordText& text) {
    return core::ReadPasswordValue(core::kLoginValueNewPassword, text);
}

[[nodiscard]] int ReadUpdatedPassword(core::PasswordText& text) {
    return core::ReadPasswordValue(core::kLoginValueUpdatedPassword, text);
}

[[nodiscard]] int ReadStoredPassword(core::PasswordText& text) {
    return core::ReadLoginPassword(text);
}

void DeleteHandOverValue(std::u16string_view name) {
    // Nothing more can be done from here; the login goes on with the value read.
    (void)platform::DeleteValue(LoginKey(), name);
}

} // namespace

int VerifyHeldPassword(std::u16string_view held) {
    if (!LoginKeyExists()) {
        return kHeldPasswordDiffers;
    }
    if (!StoredPasswordValueExists()) {
        return held.empty() ? kHeldPasswordIsStored : kHeldPasswordDiffers;
    }
    core::PasswordText stored;
    if (ReadStoredPassword(stored) != core::kPasswordTextRead) {
        return kHeldPasswordDiffers;
    }
    return stored.View() == held ? kHeldPasswordIsStored : kHeldPasswordDiffers;
}

int CommitNewPassword(core::PasswordText& held) {
    int result = kHeldPasswordKept;
    core::PasswordText offered;
    if (VerifyHeldPassword(held.View()) == kHeldPasswordIsStored &&
        ReadNewPassword(offered) == core::kPasswordTextRead &&
        core::WriteLoginPassword(offered.View()) == core::kPasswordWritten) {
        // Copied from another PasswordText, so it always fits.
        (void)held.Assign(offered.View());
        result = kHeldPasswordReplaced;
    }
    DeleteHandOverValue(core::kLoginValueNewPassword);
    return result;
}

int AdoptUpdatedPassword(core::PasswordText& held) {
    int result = kHeldPasswordKept;
    core::PasswordText offered;
    core::PasswordText stored;
    if (ReadUpdatedPassword(offered) == core::kPasswordTextRead &&
        ReadStoredPassword(stored) == core::kPasswordTextRead && offered.View() == stored.View()) {
        // Copied from another PasswordText, so it always fits.
        (void)held.Assign(offered.View());
        result = kHeldPasswordReplaced;
    }
    DeleteHandOverValue(core::kLoginValueUpdatedPassword);
    return result;
}

int QueryHeldPasswordAnswer(std::u16string_view held) {
    core::PasswordText stored;
    if (ReadStoredPassword(stored) != core::kPasswordTextRead) {
        return 1;
    }
    return stored.View() == held ? 0 : 1;
}

} // namespace kestrum::target
