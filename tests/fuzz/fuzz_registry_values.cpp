// Fuzz entry point: any value as the hive holds it where the settings are read back. The first byte
// picks the stored type (string, binary, DWORD, or an unknown one), the rest is the stored data; it
// is read through every typed reader and the profile readers, and the text through the row-order
// reader, as the key list reads `gidIndexes`.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/select_gid/gid_indexes.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/core/format/fuzz_scratch.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    kestrum::test::FuzzScratch::Get().UseAsUserFolders();
    const std::u16string key = ProfileSectionKey(kSection);
    RegistryValue stored;
    stored.type = TypeOf(data[0]);
    stored.data.assign(data + 1, data + size);
    if (SetValue(key, kName, stored, MissingKey::kCreate) != RegistryResult::kSuccess) {
        return 0;
    }
    RegistryValue value;
    if (GetValue(key, kName, value) != RegistryResult::kSuccess || value.type != stored.type ||
        value.data != stored.data) {
        __builtin_trap();
    }
    RegistryValueInfo info;
    // Only crashes count here; any result is fine.
    (void)QueryValueInfo(key, kName, info);
    std::uint32_t number = 0;
    (void)GetDwordValue(key, kName, number);
    std::vector<std::uint8_t> bytes;
    (void)GetBinaryValue(key, kName, bytes);
    GetProfileInt(kSection, kName, -1);
    kestrum::app::ReadGidIndexItems(GetProfileString(kSection, kName, u""));
    return 0;
}
