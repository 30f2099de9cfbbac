#include "core/cipher/cipher_context.h"

#include "core/cipher/built_in_passphrase.h"
#include "core/cipher/key_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace kestrum::core {
namespace {

TEST(CipherContext, StartsWithoutScheduleProgressOrPendingCancel) {
    EncryptCancelFlag = true;
    DecryptCancelFlag = true;
    CipherContext context;
    EXPECT_FALSE(EncryptCancelFlag.load());
    EXPECT_FALSE(DecryptCancelFlag.load());
    for (const auto* counter : {&context.encBlocksTotal, &context.encBlocksDone, &context.decBlocksTotal,
                                &context.decBlocksDone, &context.whitenChunksTotal, &context.whitenChunksDone}) {
        EXPECT_EQ(counter->load(), 0);
    }
    std::array<std::uint8_t, 16> block{};
    std::array<std::uint8_t, 16> chain{};
    EXPECT_EQ(EncryptBlockCbc(block.data(), block.data(), chain.data(), context.encryptSchedule), kBlockNoSchedule);
    EXPECT_EQ(DecryptBlockCbc(block.data(), block.data(), chain.data(), context.decryptSchedule), kBlockNoSchedule);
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
