// The application profile: values in sections under HKCU\Software\Kestrum\Kestrum, read with a default.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::platform {

// Every program of the system uses this fixed root, whatever its own file is called.
inline constexpr std::u16string_view kProfileRoot = u"Software\\Kestrum\\Kestrum";

// kProfileRoot + "\" + section; a section may hold further parts ("Target\Position").
std::u16string ProfileSectionKey(std::u16string_view section);

// A DWORD read back as int (0xFFFFFFFF reads -1); defaultValue when absent, of another type or unreadable.
int GetProfileInt(std::u16string_view section, std::u16string_view entry, int defaultValue);
// Creates the section when missing; true when the value has been stored.
[[nodiscard]] bool WriteProfileInt(std::u16string_view section, std::u16string_view entry, int value);

// A string value; defaultValue when absent, of another type or unreadable.
std::u16string GetProfileString(std::u16string_view section, std::u16string_view entry,
                                std::u16string_view defaultValue = u"");
[[nodiscard]] bool WriteProfileString(std::u16string_view section, std::u16string_view entry,
                                      std::u16string_view value);

// A binary value into out; false (out untouched) when absent, of another type or unreadable.
[[nodiscard]] bool GetProfileBinary(std::u16string_view section, std::u16string_view entry,
                                    std::vector<std::uint8_t>& out);
[[nodiscard]] bool WriteProfileBinary(std::u16string_view section, std::u16string_view entry,
                                      std::span<const std::uint8_t> bytes);

} // namespace kestrum::platform
