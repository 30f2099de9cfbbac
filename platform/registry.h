// The per-user registry hive (HKEY_CURRENT_USER) kept in SQLite at ConfigFolder()/kestrum/registry.sqlite3.
// Keys are paths below the hive root such as u"Software\\Kestrum\\Kestrum\\Login": backslash-separated,
// matched without regard to letter case, kept with the case they were created with. Every call is one
// transaction of its own, so other threads and processes see a write as soon as the call returns.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::platform {

enum class [[nodiscard]] RegistryResult : int{
    kSuccess = 0,
    // The hive cannot be opened, read or written (also a lock held past the busy timeout).
    kFailure = 1,
    // The key or the value does not exist.
    kNotFound = 2,
    // DeleteKey of a key that still has subkeys, or an attempt to delete the hive root.
    kAccessDenied = 5,
    // A key path with an empty or over-long part (255 units at most), or an empty path where a key is needed.
    kInvalidParameter = 87,
    // A typed read of a value of another type (a DWORD must also be exactly 4 bytes).
    kWrongType = 1630,
};

enum class RegistryType : std::uint32_t {
    kSz = 1,
    kBinary = 3,
    kDword = 4,
};

// A value as stored: DWORD as 4 little-endian bytes, SZ as its UTF-16 units little-endian (counted, no
// terminator added), BINARY as given.
struct RegistryValue {
    RegistryType type = RegistryType::kBinary;
    std::vector<std::uint8_t> data;

    static RegistryValue Dword(std::uint32_t value);
    static RegistryValue String(std::u16string_view text);
    static RegistryValue Binary(std::span<const std::uint8_t> bytes);
};

struct RegistryValueInfo {
    RegistryType type = RegistryType::kBinary;
    // Bytes of the stored data: 4 for a DWORD, twice the units of a string.
    std::uint32_t size = 0;
};

// What a value write does when its key is missing.
enum class MissingKey {
    kFail,   // kNotFound, as a write through a key that was deleted meanwhile
    kCreate, // the key and its missing parents are made in the same transaction
};

// The hive file of the current environment.
std::u16string RegistryHivePath();

// Makes the key and any missing parents; created (when given) tells whether the key itself is new.
[[nodiscard]] RegistryResult CreateKey(std::u16string_view keyPath, bool* created = nullptr);
// kSuccess when the key exists, else kNotFound.
[[nodiscard]] RegistryResult OpenKey(std::u16string_view keyPath);
// Removes a key without subkeys, with its values.
[[nodiscard]] RegistryResult DeleteKey(std::u16string_view keyPath);
// Removes a key with all of its subkeys and values.
[[nodiscard]] RegistryResult DeleteKeyTree(std::u16string_view keyPath);

// An empty name is the key's default value.
[[nodiscard]] RegistryResult SetValue(std::u16string_view keyPath, std::u16string_view name, const RegistryValue& value,
                                      MissingKey missingKey = MissingKey::kFail);
[[nodiscard]] RegistryResult SetDwordValue(std::u16string_view keyPath, std::u16string_view name, std::uint32_t value,
                                           MissingKey missingKey = MissingKey::kFail);
[[nodiscard]] RegistryResult SetStringValue(std::u16string_view keyPath, std::u16string_view name,
                                            std::u16string_view text, MissingKey missingKey = MissingKey::kFail);
[[nodiscard]] RegistryResult SetBinaryValue(std::u16string_view keyPath, std::u16string_view name,
                                            std::span<const std::uint8_t> bytes,
                                            MissingKey missingKey = MissingKey::kFail);

// Reads leave out untouched unless they return kSuccess.
[[nodiscard]] RegistryResult GetValue(std::u16string_view keyPath, std::u16string_view name, RegistryValue& out);
[[nodiscard]] RegistryResult GetDwordValue(std::u16string_view keyPath, std::u16string_view name, std::uint32_t& out);
[[nodiscard]] RegistryResult GetStringValue(std::u16string_view keyPath, std::u16string_view name, std::u16string& out);
[[nodiscard]] RegistryResult GetBinaryValue(std::u16string_view keyPath, std::u16string_view name,
                                            std::vector<std::uint8_t>& out);
// Type and size only, without the data.
[[nodiscard]] RegistryResult QueryValueInfo(std::u16string_view keyPath, std::u16string_view name,
                                            RegistryValueInfo& out);
[[nodiscard]] RegistryResult DeleteValue(std::u16string_view keyPath, std::u16string_view name);

// Names as created, in order of their case-folded form.
[[nodiscard]] RegistryResult ListSubkeys(std::u16string_view keyPath, std::vector<std::u16string>& names);
[[nodiscard]] RegistryResult ListValues(std::u16string_view keyPath, std::vector<std::u16string>& names);

} // namespace kestrum::platform
