#include "core/cipher/cipher_context.h"

#include "core/cipher/built_in_passphrase.h"
#include "core/cipher/key_text.h"
#include "core/format/cancel_flags.h"

#include <gtest/gtest.h>

#include "tests/support/memory_map.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

namespace kestrum::core {
namespace {

// A working area made for another purpose (a file-information dialog, a blob) must not swallow
// the Cancel of a job that runs.
TEST(CipherContext, StartsWithoutScheduleOrProgressAndLeavesCancelFlags) {
    EncryptCancelFlag = true;
    DecryptCancelFlag = true;
    CipherContext context;
    EXPECT_TRUE(EncryptCancelFlag.load());
    EXPECT_TRUE(DecryptCancelFlag.load());
    EncryptCancelFlag = false;
    DecryptCancelFlag = false;
    for (const auto* counter : {&context.encBlocksTotal, &context.encBlocksDone, &context.decBlocksTotal,
                                &context.decBlocksDone, &context.whitenChunksTotal, &context.whitenChunksDone}) {
        EXPECT_EQ(counter->load(), 0);
    }
    std::array<std::uint8_t, 16> block{};
    std::array<std::uint8_t, 16> chain{};
    EXPECT_EQ(EncryptBlockCbc(block.data(), block.data(), chain.data(), context.encryptSchedule), kBlockNoSchedule);
    EXPECT_EQ(DecryptBlockCbc(block.data(), block.data(), chain.data(), context.decryptSchedule), kBlockNoSchedule);
}

// The schedules sit in pages of their own, which are wiped and given back with the context: no copy of the
// key stays in the process.
TEST(CipherContext, SchedulesLeaveNoCopyWhenDestroyed) {
    const void* encAt = nullptr;
    const void* decAt = nullptr;
    {
        CipherContext context;
        std::array<std::uint8_t, 32> key;
        key.fill(0xa7);
        MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
        MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
        encAt = &context.encryptSchedule;
        decAt = &context.decryptSchedule;
        ASSERT_FALSE(test::MappingFlags(encAt).empty());
    }
    EXPECT_TRUE(test::MappingFlags(encAt).empty());
    EXPECT_TRUE(test::MappingFlags(decAt).empty());
}

TEST(BuiltInPassphrase, IsAFortyTwoSymbolKeyText) {
    const std::string text = BuiltInPassphrase();
    ASSERT_EQ(text.size(), 42u);
    EXPECT_EQ(text.find_first_not_of("0123456789"), 5u) << "five digits lead";
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
              std::string::npos);
    std::array<std::uint8_t, 32> key{};
    KeyFromText(key.data(), text.c_str());
    EXPECT_EQ(key[31] & 0xf0, 0);
}

} // namespace
} // namespace kestrum::core
