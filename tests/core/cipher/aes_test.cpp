/*
 * Checks single-block AES on the table and AES-NI paths. It covers key schedules from published
 * keys, encryption and decryption of one block, the one-block CBC step, and refusal of schedules
 * never made. It also checks that schedule storage is wiped on destruction and that misaligned or
 * in-place buffers give the aligned result. The table path is the reference; AesOnPath's SetUp
 * skips AES-NI cases on CPUs that lack the instructions. Schedule words are compared directly, so
 * both paths must lay out identical schedules.
 */
#include "core/cipher/aes.h"

#include "tests/core/cipher/hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace kestrum::core {
namespace {

using test::Hex;

// name labels each vector in SCOPED_TRACE, so a failure says which vector broke.
struct BlockVector {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

// Every key here is 64 hex digits, so 32 bytes, and every block is 16 bytes.
const BlockVector kBlockVectors[] = {
    {"fips197_c3", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"sp800_38a_ecb_1", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "6bc1bee22e409f96e93d7e117393172a", "f3eed1bdb5d2a03c064b5a7e3db181f8"},
    {"sp800_38a_ecb_2", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "ae2d8a571e03ac9c9eb76fac45af8e51", "591ccb10d410ed26dc5ba74a31362870"},
    {"sp800_38a_ecb_4", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f69f2445df4f9b17ad2b417be66c3710", "23304b7a39f9f3ff067d8d8f9e24ecc7"},
    {"zero_key", "0000000000000000000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
     "dc95c078a2408989ad48a21492842087"},
};

// The table path is the reference on every CPU; the processor's path must give its bytes and words exactly.
class AesOnPath : public testing::TestWithParam<AesPath> {
protected:
    // Skipping in SetUp keeps the test body from running at all.
    void SetUp() override {
        if (!IsAesPathAvailable(GetParam())) {
            GTEST_SKIP() << "this CPU has no AES instructions; only the table path can run here";
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Paths, AesOnPath, testing::Values(AesPath::Table, AesPath::AesNi),
                         [](const auto& info) { return info.param == AesPath::Table ? "Table" : "AesNi"; });

TEST_P(AesOnPath, KnownVectorsBothWaysAndInPlace) {
    for (const auto& v : kBlockVectors) {
        SCOPED_TRACE(v.name);
        const auto key = Hex(v.key);
        const auto plain = Hex(v.plain);
        const auto cipher = Hex(v.cipher);
        AesEncryptSchedule enc;
        AesDecryptSchedule dec;
        // The path-specific builders report kScheduleMade on success; the tests assert it before
        // using the schedule.
        ASSERT_EQ(MakeEncryptKeyScheduleOn(GetParam(), key.data(), enc), kScheduleMade);
        ASSERT_EQ(MakeDecryptKeyScheduleOn(GetParam(), key.data(), dec), kScheduleMade);

        std::vector<std::uint8_t> out(16);
        ASSERT_EQ(EncryptBlockOn(GetParam(), plain.data(), out.data(), enc), kBlockDone);
        EXPECT_EQ(out, cipher);
        ASSERT_EQ(DecryptBlockOn(GetParam(), cipher.data(), out.data(), dec), kBlockDone);
        EXPECT_EQ(out, plain);

        // Passing one buffer as both input and output checks that a block may be transformed in
        // place.
        auto inPlace = plain;
        ASSERT_EQ(EncryptBlockOn(GetParam(), inPlace.data(), inPlace.data(), enc), kBlockDone);
        EXPECT_EQ(inPlace, cipher);
        ASSERT_EQ(DecryptBlockOn(GetParam(), inPlace.data(), inPlace.data(), dec), kBlockDone);
        EXPECT_EQ(inPlace, plain);
    }
}

// Expansion words of the standard's 256-bit example key, and the decryption schedule's order.
TEST_P(AesOnPath, ExpansionWordsAndReversedRoundKeys) {
    // words[0] is the first four key bytes read big-endian. Words 8, 31 and 59 fall inside the
    // expansion, index 59 being the last.
    const auto key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    AesEncryptSchedule enc;
    AesDecryptSchedule dec;
    MakeEncryptKeyScheduleOn(GetParam(), key.data(), enc);
    MakeDecryptKeyScheduleOn(GetParam(), key.data(), dec);
    EXPECT_EQ(enc.words[0], 0x603deb10u);
    EXPECT_EQ(enc.words[8], 0x9ba35411u);
    EXPECT_EQ(enc.words[31], 0x09e04214u);
    EXPECT_EQ(enc.words[59], 0x706c631eu);
    // A 256-bit key gives 14 rounds and so 4 × (14 + 1) = 60 words, indices 0 to 59.
    EXPECT_EQ(enc.rounds, 14u);
    EXPECT_EQ(dec.rounds, 14u);
    // The decryption schedule holds the round keys in reverse order: its first round key is the
    // encryption schedule's last (words 56–59), and its last is the encryption schedule's first.
    // Only these two ends are checked here.
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(dec.words[j], enc.words[56 + j]);
        EXPECT_EQ(dec.words[56 + j], enc.words[j]);
    }
}

// Every schedule word, of keys with every byte value in every place, the same on both paths.
TEST(AesSchedule, ProcessorPathMakesTheTablePathsWords) {
    if (!IsAesPathAvailable(AesPath::AesNi)) {
        GTEST_SKIP() << "this CPU has no AES instructions";
    }
    // The 64 keys come from a formula truncated to a byte. For round 1, i = 2 it gives 37 + 202 +
    // 2 = 241.
    for (int round = 0; round < 64; ++round) {
        std::array<std::uint8_t, 32> key;
        for (int i = 0; i < 32; ++i) {
            key[i] = static_cast<std::uint8_t>(round * 37 + i * 101 + (round * i) % 251);
        }
        AesEncryptSchedule tableEnc, niEnc;
        AesDecryptSchedule tableDec, niDec;
        MakeEncryptKeyScheduleOn(AesPath::Table, key.data(), tableEnc);
        MakeEncryptKeyScheduleOn(AesPath::AesNi, key.data(), niEnc);
        MakeDecryptKeyScheduleOn(AesPath::Table, key.data(), tableDec);
        MakeDecryptKeyScheduleOn(AesPath::AesNi, key.data(), niDec);
        // The whole words arrays are compared, and the first differing key stops the test with its
        // round number.
        ASSERT_TRUE(std::equal(std::begin(tableEnc.words), std::end(tableEnc.words), std::begin(niEnc.words)))
            << "key " << round;
        ASSERT_TRUE(std::equal(std::begin(tableDec.words), std::end(tableDec.words), std::begin(niDec.words)))
            << "key " << round;
    }
}

// These are default-constructed schedules, so no key was ever set.
TEST_P(AesOnPath, ZeroedScheduleIsRefusedAndNothingWritten) {
    const AesEncryptSchedule enc;
    const AesDecryptSchedule dec;
    std::array<std::uint8_t, 16> in;
    in.fill(0x5a);
    std::array<std::uint8_t, 16> out;
    out.fill(0xc3);
    const auto untouched = out;

    EXPECT_EQ(EncryptBlockOn(GetParam(), in.data(), out.data(), enc), kBlockNoSchedule);
    EXPECT_EQ(DecryptBlockOn(GetParam(), in.data(), out.data(), dec), kBlockNoSchedule);
    EXPECT_EQ(out, untouched);

    std::array<std::uint8_t, 16> chain;
    chain.fill(0x0f);
    // The CBC encryption step XORs the input into the chain before it finds that the schedule is
    // missing. Each chain byte ends as 0x5a ^ 0x0f = 0x55 while out stays untouched, so the chain
    // is not preserved after a refused encryption.
    EXPECT_EQ(EncryptBlockCbcOn(GetParam(), in.data(), out.data(), chain.data(), enc), kBlockNoSchedule);
    EXPECT_EQ(out, untouched);
    for (auto byte : chain) {
        EXPECT_EQ(byte, 0x5a ^ 0x0f); // the XOR step has run, the encryption has not
    }
    chain.fill(0x0f);
    // The CBC decryption step refuses before touching the chain, so it keeps its 0x0f fill.
    EXPECT_EQ(DecryptBlockCbcOn(GetParam(), in.data(), out.data(), chain.data(), dec), kBlockNoSchedule);
    EXPECT_EQ(out, untouched);
    for (auto byte : chain) {
        EXPECT_EQ(byte, 0x0f);
    }
}

// A schedule is the key in another form: its storage holds nothing of it once the schedule has ended.
TEST(AesSchedule, StorageIsWipedWhenTheScheduleEnds) {
    std::array<std::uint8_t, 32> key;
    key.fill(0xa7);
    // The schedules are built with placement new in zeroed byte arrays, so their bytes can be
    // inspected after the destructors run.
    alignas(AesEncryptSchedule) std::array<unsigned char, sizeof(AesEncryptSchedule)> encStorage{};
    alignas(AesDecryptSchedule) std::array<unsigned char, sizeof(AesDecryptSchedule)> decStorage{};
    auto* enc = new (encStorage.data()) AesEncryptSchedule;
    auto* dec = new (decStorage.data()) AesDecryptSchedule;
    MakeEncryptKeySchedule(key.data(), *enc);
    MakeDecryptKeySchedule(key.data(), *dec);
    // This check proves the schedule wrote non-zero bytes, so the all-zero checks after
    // destruction show real wiping.
    ASSERT_NE(std::count(encStorage.begin(), encStorage.end(), 0), static_cast<long>(encStorage.size()));
    enc->~AesEncryptSchedule();
    dec->~AesDecryptSchedule();
    EXPECT_EQ(std::count(encStorage.begin(), encStorage.end(), 0), static_cast<long>(encStorage.size()));
    EXPECT_EQ(std::count(decStorage.begin(), decStorage.end(), 0), static_cast<long>(decStorage.size()));
}

// CBC-AES256 example of SP 800-38A, run one block per call as the file formats do.
TEST_P(AesOnPath, KnownFourBlocksBothWaysLeaveLastCipherBlockAsChain) {
    const auto key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const auto iv = Hex("000102030405060708090a0b0c0d0e0f");
    const auto plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                           "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const auto cipher = Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                            "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
    AesEncryptSchedule enc;
    AesDecryptSchedule dec;
    MakeEncryptKeyScheduleOn(GetParam(), key.data(), enc);
    MakeDecryptKeyScheduleOn(GetParam(), key.data(), dec);

    auto data = plain;
    auto encChain = iv;
    // Each call encrypts one block in place, and encChain carries the previous ciphertext block to
    // the next call.
    for (std::size_t at = 0; at < data.size(); at += 16) {
        ASSERT_EQ(EncryptBlockCbcOn(GetParam(), data.data() + at, data.data() + at, encChain.data(), enc), kBlockDone);
    }
    EXPECT_EQ(data, cipher);

    auto decChain = iv;
    for (std::size_t at = 0; at < data.size(); at += 16) {
        ASSERT_EQ(DecryptBlockCbcOn(GetParam(), data.data() + at, data.data() + at, decChain.data(), dec), kBlockDone);
    }
    EXPECT_EQ(data, plain);
    const std::vector<std::uint8_t> lastBlock(cipher.end() - 16, cipher.end());
    // Both loops end with the last ciphertext block in their chain: encryption wrote it, and
    // decryption read it as input.
    EXPECT_EQ(encChain, lastBlock);
    EXPECT_EQ(decChain, lastBlock);
}

// Offsets are taken from 16-aligned areas, so an offset not a multiple of 4 puts that operand off
// a word boundary.
struct Placement {
    int in;    // byte offset of the input from a 16-aligned base
    int out;   // of the output; -1: in place
    int chain; // of the chaining value
};

// The byte path (any operand off a 4-byte boundary) must give what the word path gives.
TEST_P(AesOnPath, MisalignedAndInPlaceBuffersMatchAligned) {
    constexpr int kBlocks = 8;
    // 8 blocks make 128 bytes.
    constexpr int kBytes = 16 * kBlocks;
    std::array<std::uint8_t, 32> key{};
    for (int i = 0; i < 32; ++i) {
        key[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    AesEncryptSchedule enc;
    AesDecryptSchedule dec;
    MakeEncryptKeySchedule(key.data(), enc);
    MakeDecryptKeySchedule(key.data(), dec);

    std::vector<std::uint8_t> plain(kBytes);
    for (int i = 0; i < kBytes; ++i) {
        plain[i] = static_cast<std::uint8_t>(i * 31 + 11);
    }
    const auto iv = Hex("f0e1d2c3b4a5968778695a4b3c2d1e0f");

    // Runs one CBC routine over the whole buffer, placed as p says; the output and the last chaining value.
    auto runAll = [&](auto routine, const auto& schedule, const Placement& p, const std::vector<std::uint8_t>& input,
                      std::vector<std::uint8_t>& output, std::vector<std::uint8_t>& chainOut) {
        // Each area is 16 bytes larger than its largest operand, so any offset up to 16 stays
        // inside it.
        alignas(16) std::uint8_t inArea[kBytes + 16];
        alignas(16) std::uint8_t outArea[kBytes + 16];
        alignas(16) std::uint8_t chainArea[32];
        std::uint8_t* in = inArea + p.in;
        // An out of -1 passes the input pointer as the output, so the run is in place.
        std::uint8_t* out = p.out < 0 ? in : outArea + p.out;
        std::uint8_t* chain = chainArea + p.chain;
        std::memcpy(in, input.data(), kBytes);
        std::memcpy(chain, iv.data(), 16);
        for (int at = 0; at < kBytes; at += 16) {
            ASSERT_EQ(routine(in + at, out + at, chain, schedule), kBlockDone);
        }
        output.assign(out, out + kBytes);
        chainOut.assign(chain, chain + 16);
    };
    auto encryptAll = [&](const Placement& p, std::vector<std::uint8_t>& cipherOut,
                          std::vector<std::uint8_t>& chainOut) {
        // The wrappers bind the test's path and forward the four operands, so runAll can drive
        // either direction.
        runAll([&](auto... operands) { return EncryptBlockCbcOn(GetParam(), operands...); }, enc, p, plain, cipherOut,
               chainOut);
    };
    auto decryptAll = [&](const Placement& p, const std::vector<std::uint8_t>& cipher,
                          std::vector<std::uint8_t>& plainOut, std::vector<std::uint8_t>& chainOut) {
        runAll([&](auto... operands) { return DecryptBlockCbcOn(GetParam(), operands...); }, dec, p, cipher, plainOut,
               chainOut);
    };

    std::vector<std::uint8_t> reference;
    std::vector<std::uint8_t> referenceChain;
    // The reference is the run with all three operands 16-aligned and apart.
    encryptAll({0, 0, 0}, reference, referenceChain);
    // This makes sure encryption changed the data, so the equality checks below cannot pass on
    // untouched bytes.
    ASSERT_NE(reference, plain);

    // The placements mix in-place runs with offsets 1 to 8. Offsets 4 and 8 are word-aligned but
    // not 16-aligned, and the others put an operand off a 4-byte boundary.
    const Placement kPlacements[] = {
        {0, -1, 0}, {1, 0, 0}, {0, 3, 0}, {0, 0, 2}, {3, -1, 1}, {2, 5, 3}, {4, 8, 4}, {1, -1, 0},
    };
    for (const auto& p : kPlacements) {
        SCOPED_TRACE(testing::Message() << "in+" << p.in << " out+" << p.out << " chain+" << p.chain);
        std::vector<std::uint8_t> cipher, encChain, back, decChain;
        encryptAll(p, cipher, encChain);
        EXPECT_EQ(cipher, reference);
        EXPECT_EQ(encChain, referenceChain);
        // The reference ciphertext is decrypted at the same placement. The decryption chain ends
        // at the last ciphertext block, which is why it equals referenceChain.
        decryptAll(p, reference, back, decChain);
        EXPECT_EQ(back, plain);
        EXPECT_EQ(decChain, referenceChain);
    }
}

} // namespace
} // namespace kestrum::core
