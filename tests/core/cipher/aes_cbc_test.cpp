/*
 * Checks the multi-block CBC routines on each AES path: the published vectors both ways, refusal
 * of a schedule that was never made, and a random cross-check of the hardware path against the
 * table path. Each call takes a 16-byte chain buffer and leaves the last ciphertext block in it.
 * That lets a run be split across calls and go on where the previous call stopped. Parameterised
 * tests skip on a CPU without the AES instructions.
 */
#include "core/cipher/aes_cbc.h"

#include "tests/core/cipher/hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace kestrum::core {
namespace {

using test::Hex;

// The table path is the reference; the hardware path must give its bytes exactly.
constexpr AesPath kPaths[] = {AesPath::Table, AesPath::AesNi};

// Builds both schedules from one key without naming a path. The random test then hands the same
// schedules to both paths.
struct Keyed {
    AesEncryptSchedule enc;
    AesDecryptSchedule dec;
    explicit Keyed(const std::vector<std::uint8_t>& key) {
        MakeEncryptKeySchedule(key.data(), enc);
        MakeDecryptKeySchedule(key.data(), dec);
    }
};

// Marks the current test skipped when the CPU lacks the path's instructions. The table path is
// always available.
void SkipUnlessAvailable(AesPath path) {
    if (!IsAesPathAvailable(path)) {
        GTEST_SKIP() << "this CPU has no AES instructions; only the table path can run here";
    }
}

class AesCbcPath : public testing::TestWithParam<AesPath> {};

// The CBC-AES256 example of SP 800-38A and a FIPS-197 C.3 block run as one-block CBC from a zero chain.
TEST_P(AesCbcPath, PublishedVectorsBothWays) {
    SkipUnlessAvailable(GetParam());
    struct Vector {
        const char* key;
        const char* iv;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "000102030405060708090a0b0c0d0e0f",
         "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
         "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00000000000000000000000000000000",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& v : vectors) {
        const Keyed keyed(Hex(v.key));
        const auto plain = Hex(v.plain);
        const auto cipher = Hex(v.cipher);
        // The first vector is 64 bytes, so 4 blocks; the FIPS-197 block is 1.
        const std::size_t blocks = plain.size() / 16;
        std::vector<std::uint8_t> out(plain.size());
        auto chain = Hex(v.iv);
        // Encryption overwrites the chain buffer with the last ciphertext block, which the check
        // below confirms.
        ASSERT_EQ(EncryptCbcBlocksOn(GetParam(), plain.data(), out.data(), blocks, chain.data(), keyed.enc),
                  kBlockDone);
        EXPECT_EQ(out, cipher);
        EXPECT_EQ(chain, std::vector<std::uint8_t>(cipher.end() - 16, cipher.end()));
        // The chain is reset because encryption consumed the IV.
        chain = Hex(v.iv);
        ASSERT_EQ(DecryptCbcBlocksOn(GetParam(), cipher.data(), out.data(), blocks, chain.data(), keyed.dec),
                  kBlockDone);
        EXPECT_EQ(out, plain);
        // After decryption the chain also holds the last ciphertext block, the input block, not
        // the plaintext.
        EXPECT_EQ(chain, std::vector<std::uint8_t>(cipher.end() - 16, cipher.end()));
    }
}

// Default-constructed schedules hold no key. Both routines return kBlockNoSchedule before writing
// anything: out and chain keep their fill bytes.
TEST_P(AesCbcPath, UnmadeScheduleIsRefusedAndNothingWritten) {
    SkipUnlessAvailable(GetParam());
    const AesEncryptSchedule enc;
    const AesDecryptSchedule dec;
    std::vector<std::uint8_t> in(32, 0x5a);
    std::vector<std::uint8_t> out(32, 0xc3);
    std::vector<std::uint8_t> chain(16, 0x11);
    EXPECT_EQ(EncryptCbcBlocksOn(GetParam(), in.data(), out.data(), 2, chain.data(), enc), kBlockNoSchedule);
    EXPECT_EQ(DecryptCbcBlocksOn(GetParam(), in.data(), out.data(), 2, chain.data(), dec), kBlockNoSchedule);
    EXPECT_EQ(out, std::vector<std::uint8_t>(32, 0xc3));
    EXPECT_EQ(chain, std::vector<std::uint8_t>(16, 0x11));
}

// The name generator gives each instance a readable suffix; any value other than Table is named
// AesNi.
INSTANTIATE_TEST_SUITE_P(Paths, AesCbcPath, testing::ValuesIn(kPaths),
                         [](const auto& info) { return info.param == AesPath::Table ? "Table" : "AesNi"; });

// Random keys, chains and lengths around the eight-block groups of the hardware decryption, run
// in place and apart, in one call and split across calls: the two paths agree byte for byte.
TEST(AesCbcPaths, HardwareMatchesTableOnRandomInput) {
    SkipUnlessAvailable(AesPath::AesNi);
    // A fixed seed makes every run draw the same keys and data.
    std::mt19937 random(730);
    auto bytes = [&random](std::size_t n) {
        std::vector<std::uint8_t> v(n);
        for (auto& b : v) {
            b = static_cast<std::uint8_t>(random());
        }
        return v;
    };
    // The lengths sit just below, at and just above multiples of eight blocks, plus one long run.
    const std::size_t lengths[] = {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1000};
    for (int round = 0; round < 20; ++round) {
        const Keyed keyed(bytes(32));
        const auto iv = bytes(16);
        for (const std::size_t blocks : lengths) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << blocks << " blocks");
            const auto plain = bytes(16 * blocks);

            std::vector<std::uint8_t> tableOut(plain.size());
            auto tableChain = iv;
            ASSERT_EQ(
                EncryptCbcBlocksOn(AesPath::Table, plain.data(), tableOut.data(), blocks, tableChain.data(), keyed.enc),
                kBlockDone);
            auto hardwareOut = plain;
            auto hardwareChain = iv;
            // Each run is split into two calls. For 17 blocks that is 5 then 12; for 1 block the
            // first call gets 0 blocks and must return kBlockDone with the chain untouched.
            const std::size_t first = blocks / 3;
            // Hardware encryption runs in place (out equals in), the table path into a separate
            // buffer.
            ASSERT_EQ(EncryptCbcBlocksOn(AesPath::AesNi, hardwareOut.data(), hardwareOut.data(), first,
                                         hardwareChain.data(), keyed.enc),
                      kBlockDone);
            ASSERT_EQ(EncryptCbcBlocksOn(AesPath::AesNi, hardwareOut.data() + 16 * first,
                                         hardwareOut.data() + 16 * first, blocks - first, hardwareChain.data(),
                                         keyed.enc),
                      kBlockDone);
            ASSERT_EQ(hardwareOut, tableOut);
            ASSERT_EQ(hardwareChain, tableChain);

            // The ciphertext is kept apart because tableOut is reused as the decryption output.
            const auto cipher = tableOut;
            tableChain = iv;
            ASSERT_EQ(DecryptCbcBlocksOn(AesPath::Table, cipher.data(), tableOut.data(), blocks, tableChain.data(),
                                         keyed.dec),
                      kBlockDone);
            ASSERT_EQ(tableOut, plain);
            hardwareOut = cipher;
            hardwareChain = iv;
            // The first part is decrypted in place, so each ciphertext block must be read before
            // its output overwrites it. The second part goes from cipher into hardwareOut, and its
            // chain must carry the last ciphertext block of the first part.
            ASSERT_EQ(DecryptCbcBlocksOn(AesPath::AesNi, hardwareOut.data(), hardwareOut.data(), first,
                                         hardwareChain.data(), keyed.dec),
                      kBlockDone);
            ASSERT_EQ(DecryptCbcBlocksOn(AesPath::AesNi, cipher.data() + 16 * first, hardwareOut.data() + 16 * first,
                                         blocks - first, hardwareChain.data(), keyed.dec),
                      kBlockDone);
            ASSERT_EQ(hardwareOut, plain);
            ASSERT_EQ(hardwareChain, tableChain);
        }
    }
}

} // namespace
} // namespace kestrum::core
