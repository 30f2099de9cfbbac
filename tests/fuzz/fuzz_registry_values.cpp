// Fuzz entry point: any value as the hive holds it where the settings are read back. The first byte
// picks the stored type (string, binary, DWORD, or an unknown one), the rest is the stored data; it
// is read through every typed reader and the profile readers, and the text through the row-order
// reader, as the key list reads `gidIndexes`. The hive is a private one in memory: a value that no
// registry call would write (an odd-sized string, a DWORD of another size, an unknown type) is put
// into its row directly, as a damaged or foreign hive file holds it.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "app/select_gid/gid_indexes.h"
#include "platform/in_memory_hive.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/fuzz/sqlite_pool.h"

namespace {

using namespace kestrum::platform;

constexpr char16_t kSection[] = u"Settings";
constexpr char16_t kName[] = u"gidIndexes";

RegistryType TypeOf(std::uint8_t selector) {
    switch (selector % 4) {
    case 0:
        return RegistryType::kSz;
    case 1:
        return RegistryType::kBinary;
    case 2:
        return RegistryType::kDword;
    default:
        return static_cast<RegistryType>(selector);
    }
}

// Stored as binary data, which every call writes, then given its type in the row itself.
bool StoreAsFound(const InMemoryHive& hive, const std::u16string& key, const RegistryValue& value) {
    if (SetValue(key, kName, RegistryValue::Binary(value.data), MissingKey::kCreate) != RegistryResult::kSuccess) {
        return false;
    }
    SqliteStatement retype(hive.connection(), "UPDATE vals SET type = ?1");
    if (!retype.Bind(1, static_cast<std::int64_t>(value.type))) {
        return false;
    }
    // Step's false is also "no row"; failed() tells an error apart.
    (void)retype.Step();
    return !retype.failed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const bool pooled = (kestrum::test::SqlitePool::Install(), true);
    (void)pooled;
    static const InMemoryHive hive;
    if (!hive.opened()) {
        std::abort();
    }
    const std::u16string key = ProfileSectionKey(kSection);
    RegistryValue stored;
    stored.type = TypeOf(data[0]);
    stored.data.assign(data + 1, data + size);
    if (SetValue(key, kName, stored, MissingKey::kCreate) != RegistryResult::kSuccess &&
        !StoreAsFound(hive, key, stored)) {
        __builtin_trap();
    }
    RegistryValue value;
    if (GetValue(key, kName, value) != RegistryResult::kSuccess || value.type != stored.type ||
        value.data != stored.data) {
        __builtin_trap();
    }
    RegistryValueInfo info;
    // Only crashes count here; any result is fine.
    (void)QueryValueInfo(key, kName, info);
    std::vector<std::uint8_t> bytes;
    (void)GetBinaryValue(key, kName, bytes);
    // GetDwordValue, through the profile reader.
    (void)GetProfileInt(kSection, kName, -1);
    kestrum::app::ReadGidIndexItems(GetProfileString(kSection, kName, u""));
    return 0;
}
