/*
 * Maps profile sections and entries onto registry keys and values. Each call builds the key path
 * from kProfileRoot and the section, then calls the matching typed registry function. Reads fall
 * back to a default, and writes create the key when it is missing.
 */
#include "platform/profile.h"

#include "platform/registry.h"

namespace kestrum::platform {

std::u16string ProfileSectionKey(std::u16string_view section) {
    // For section "Target\Position" this yields "Software\Kestrum\Kestrum\Target\Position".
    std::u16string key(kProfileRoot);
    key += u'\\';
    key += section;
    return key;
}

int GetProfileInt(std::u16string_view section, std::u16string_view entry, int defaultValue) {
    std::uint32_t value = 0;
    if (GetDwordValue(ProfileSectionKey(section), entry, value) != RegistryResult::kSuccess) {
        return defaultValue;
    }
    // The cast keeps all 32 bits both ways, so WriteProfileInt(-1) stores 0xFFFFFFFF and reading
    // it gives -1 again.
    return static_cast<int>(value);
}

bool WriteProfileInt(std::u16string_view section, std::u16string_view entry, int value) {
    return SetDwordValue(ProfileSectionKey(section), entry, static_cast<std::uint32_t>(value), MissingKey::kCreate) ==
           RegistryResult::kSuccess;
}

std::u16string GetProfileString(std::u16string_view section, std::u16string_view entry,
                                std::u16string_view defaultValue) {
    std::u16string value;
    if (GetStringValue(ProfileSectionKey(section), entry, value) != RegistryResult::kSuccess) {
        // Any result but kSuccess gives the default, kNotFound and kWrongType included.
        return std::u16string(defaultValue);
    }
    return value;
}

bool WriteProfileString(std::u16string_view section, std::u16string_view entry, std::u16string_view value) {
    return SetStringValue(ProfileSectionKey(section), entry, value, MissingKey::kCreate) == RegistryResult::kSuccess;
}

// GetBinaryValue assigns out only on success, which is why out stays untouched on failure.
bool GetProfileBinary(std::u16string_view section, std::u16string_view entry, std::vector<std::uint8_t>& out) {
    return GetBinaryValue(ProfileSectionKey(section), entry, out) == RegistryResult::kSuccess;
}

bool WriteProfileBinary(std::u16string_view section, std::u16string_view entry, std::span<const std::uint8_t> bytes) {
    return SetBinaryValue(ProfileSectionKey(section), entry, bytes, MissingKey::kCreate) == RegistryResult::kSuccess;
}

} // namespace kestrum::platform
