#include "core/cipher/cipher_context.h"

#include "core/cipher/built_in_passphrase.h"
#include "core/cipher/key_text.h"
#include "core/format/cancel_flags.h"

#include <gtest/gtest.h>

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

TEST(CipherContext, WipesBothSchedulesWhenDestroyed) {
    alignas(CipherContext) std::array<unsigned char, sizeof(CipherContext)> storage{};
    auto* context = new (storage.data()) CipherContext;
    std::array<std::uint8_t, 32> key;
    key.fill(0xa7);
    MakeEncryptKeySchedule(key.data(), context->encryptSchedule);
    MakeDecryptKeySchedule(key.data(), context->decryptSchedule);
    const auto* encAt = reinterpret_cast<const unsigned char*>(&context->encryptSchedule);
    const auto* decAt = reinterpret_cast<const unsigned char*>(&context->decryptSchedule);
    context->~CipherContext();
    EXPECT_TRUE(std::all_of(encAt, encAt + sizeof(AesEncryptSchedule), [](unsigned char b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(decAt, decAt + sizeof(AesDecryptSchedule), [](unsigned char b) { return b == 0; }));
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
