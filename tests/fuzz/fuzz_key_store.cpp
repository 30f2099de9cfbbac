// Fuzz entry point: the key store. The input is taken as the plain image, sealed in memory under a
// fixed store key as the store writer seals it, opened again and loaded into the group table, so that
// the record reader behind the cipher gets every mutation; the raw input is also read as a store file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/cipher/cipher_context.h"
#include "core/format/list_file.h"
#include "core/groups/group_image.h"
#include "core/groups/group_table.h"

namespace {

kestrum::core::CipherContext& FixedKeyContext() {
    static kestrum::core::CipherContext context;
    static const bool keyed = [] {
        std::array<std::uint8_t, 32> key{};
        for (std::size_t i = 0; i < key.size(); ++i) {
            key[i] = static_cast<std::uint8_t>(0x5A ^ i);
        }
        kestrum::core::MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
        kestrum::core::MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
        return true;
    }();
    (void)keyed;
    return context;
}

void OpenAndLoad(std::span<const std::uint8_t> store) {
    using namespace kestrum::core;
    std::vector<std::uint8_t> plain(PlainBytesRoom(store.size()));
    std::size_t kept = 0;
    if (DecryptStoreBytes(FixedKeyContext(), store, plain, kept) == 0 &&
        LoadGroupImage(std::span<const std::uint8_t>(plain.data(), kept)) == kImageLoaded) {
        // The count walks every loaded slot; its value is of no interest.
        (void)CountUsedSlots();
        // Only the loaded slots: clearing all 1000 would cost more than the reading.
        const auto loaded = static_cast<std::size_t>(ImageRecordCount(kept));
        std::fill_n(TheGroupTable().begin(), loaded, GroupRecord{});
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    const std::span<const std::uint8_t> input(data, size);
    std::vector<std::uint8_t> sealed;
    if (EncryptStoreBytes(FixedKeyContext(), input, sealed) == 0) {
        OpenAndLoad(sealed);
    }
    OpenAndLoad(input);
    return 0;
}
