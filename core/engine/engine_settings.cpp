/*
 * Reads the four engine values from the Settings section of the profile. The two delete values
 * fall back to kDeleteAfterJob, and the two path values pass no default of their own.
 */
#include "core/engine/engine_settings.h"

#include "platform/profile.h"

namespace kestrum::core {

namespace {

constexpr std::u16string_view kSettings = u"Settings";

} // namespace

int DelPlainSetting() {
    return platform::GetProfileInt(kSettings, u"delPlain", kDeleteAfterJob);
}

int DelLockSetting() {
    return platform::GetProfileInt(kSettings, u"delLock", kDeleteAfterJob);
}

std::u16string LockPathSetting() {
    return platform::GetProfileString(kSettings, u"lockPath");
}

std::u16string UnlockPathSetting() {
    return platform::GetProfileString(kSettings, u"unlockPath");
}

} // namespace kestrum::core
