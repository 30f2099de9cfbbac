// The whitening pass: its transform on known bytes, the 4 GiB limit, cancelling and the counters.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <random>

#include <gtest/gtest.h>

#include "core/format/format_constants.h"
#include "core/format/whiten_transform.h"
#include "core/format/whitening.h"
#include "platform/file_attributes.h"
#include "tests/core/format/format_test_files.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ReadBytes;
using test::U16;
using test::WriteBytes;

// The low and high bytes of the start word that opens every 32-byte chunk.
constexpr std::uint8_t kLow = kWhitenStartWord & 0xFF;
constexpr std::uint8_t kHigh = kWhitenStartWord >> 8;

class WhiteningTest : public test::FreshUserTest {
protected:
    fs::path Path(const std::string& name) const { return user.home() / name; }

    // Opens path for reading and hands the file over by value to PreWhiten or UnWhiten. A failed
    // open is reported, but the test goes on.
    platform::File Open(const fs::path& path) {
        platform::File file;
        EXPECT_EQ(file.Open(U16(path), "rb"), platform::FileResult::Ok);
        return file;
    }

    CipherContext context;
};

struct WhitenCase {
    const char* name;
    Bytes plain;
    Bytes whitened;
    friend void PrintTo(const WhitenCase& c, std::ostream* os) { *os << c.name; }
};

Bytes ZerosThenWhitenedZeros() {
    // 33 zero bytes: a 32-byte chunk and a 1-byte chunk, each starting from the constant.
    Bytes out(33, 0);
    // Bytes 2 to 31 stay zero, since each is XORed with the zero plain byte two before it.
    out[0] = kLow;
    out[1] = kHigh;
    // Byte 32 starts the second chunk and so takes the low start byte again. There is no byte 33
    // to take the high one.
    out[32] = kLow;
    return out;
}

class WhitenTransformTest : public WhiteningTest, public ::testing::WithParamInterface<WhitenCase> {};

TEST_P(WhitenTransformTest, WhitensChunkByChunkAndBack) {
    const WhitenCase& c = GetParam();
    WriteBytes(Path("plain"), c.plain);
    // After whitening, the total counter holds the chunk count rounded up, (size + 31) / 32: 0 for
    // empty, 1 for one to 32 bytes and 2 for 33. The done counter is expected to stay 0.
    ASSERT_EQ(PreWhiten(context, U16(Path("white")), Open(Path("plain"))), kPreWhitenDone);
    EXPECT_EQ(ReadBytes(Path("white")), c.whitened);
    EXPECT_EQ(context.whitenChunksTotal.load(), static_cast<std::int64_t>((c.plain.size() + 31) / 32));
    EXPECT_EQ(context.whitenChunksDone.load(), 0);
    // UnWhiten gets empty times and 0, and must give back the plain exactly.
    ASSERT_EQ(UnWhiten(context, U16(Path("back")), HeaderTimes{}, 0, Open(Path("white"))), kUnWhitenDone);
    EXPECT_EQ(ReadBytes(Path("back")), c.plain);
}

// FiveBytes traces the rule: bytes 0 and 1 take the start word's low and high byte. From byte 2
// on, each byte is XORed with the plain byte two before it, giving 0x03 ^ 0x01, 0x04 ^ 0x02 and
// 0x05 ^ 0x03.
INSTANTIATE_TEST_SUITE_P(Known, WhitenTransformTest,
                         ::testing::Values(WhitenCase{"Empty", {}, {}},
                                           WhitenCase{"OneByte", {0x10}, {static_cast<std::uint8_t>(0x10 ^ kLow)}},
                                           WhitenCase{"FiveBytes",
                                                      {0x01, 0x02, 0x03, 0x04, 0x05},
                                                      {static_cast<std::uint8_t>(0x01 ^ kLow),
                                                       static_cast<std::uint8_t>(0x02 ^ kHigh), 0x03 ^ 0x01,
                                                       0x04 ^ 0x02, 0x05 ^ 0x03}},
                                           WhitenCase{"ChunkAndOneByte", Bytes(33, 0), ZerosThenWhitenedZeros()}),
                         [](const auto& info) { return std::string(info.param.name); });

// The byte rule as stored files define it; the word-wise transform must give exactly its bytes.
Bytes WhitenByBytes(const Bytes& plain) {
    Bytes out = plain;
    // Each chunk restarts at offset k = 0, and the last chunk may be shorter than 32 bytes.
    for (std::size_t chunk = 0; chunk < plain.size(); chunk += 32) {
        for (std::size_t j = chunk; j < std::min(chunk + 32, plain.size()); ++j) {
            const std::size_t k = j - chunk;
            // The mask for byte j is the plain byte two before it, not the whitened one, so
            // undoing the transform needs the bytes before j already restored.
            out[j] = plain[j] ^ (k == 0 ? kLow : k == 1 ? kHigh : plain[j - 2]);
        }
    }
    return out;
}

TEST(WhitenWords, MatchTheByteRuleAtEveryLengthAndBack) {
    // The fixed seed 23 makes every run draw the same bytes. Lengths 0 to 200 cover empty input,
    // partial chunks, whole chunks and several chunks.
    std::mt19937 random(23);
    for (std::size_t length = 0; length <= 200; ++length) {
        Bytes plain(length);
        for (auto& b : plain) {
            b = static_cast<std::uint8_t>(random());
        }
        Bytes data = plain;
        // The transform works in place on data, and the round trip below must bring back the exact
        // plain.
        detail::WhitenChunks(data.data(), data.size());
        ASSERT_EQ(data, WhitenByBytes(plain)) << length;
        detail::UnWhitenChunks(data.data(), data.size());
        ASSERT_EQ(data, plain) << length;
    }
}

TEST_F(WhiteningTest, LongerSourcesWhitenEveryChunkFromTheConstant) {
    // Chunks of a long source are independent: every 32nd byte pair restarts from the constant.
    const Bytes plain(32 * 5000 + 7, 0xAA);
    WriteBytes(Path("plain"), plain);
    ASSERT_EQ(PreWhiten(context, U16(Path("white")), Open(Path("plain"))), kPreWhitenDone);
    const Bytes white = ReadBytes(Path("white"));
    ASSERT_EQ(white.size(), plain.size());
    for (std::size_t chunk = 0; chunk < plain.size(); chunk += 32) {
        // With every byte 0xAA, each chunk's first byte is 0xAA ^ kLow and its third is 0xAA ^
        // 0xAA = 0. The third byte is skipped where the tail is too short to have one.
        ASSERT_EQ(white[chunk], 0xAA ^ kLow) << chunk;
        if (chunk + 2 < plain.size()) {
            ASSERT_EQ(white[chunk + 2], 0) << chunk;
        }
    }
}

TEST_F(WhiteningTest, FourGibibytesIsTheLimit) {
    // Sparse sources: the limit is decided before any data is read. A source just under it gets
    // past the check and stops at the first chunk on the cancel flag, which proves acceptance
    // without writing 4 GiB.
    const fs::path atLimit = Path("at-limit");
    WriteBytes(atLimit, {});
    // 4'294'967'295 bytes is one below 4 GiB. resize_file makes the file sparse, so no data is
    // written.
    fs::resize_file(atLimit, 4'294'967'295ull);
    // The flag is set before the call, so once the size check passes, the pass stops at its first
    // chunk poll.
    EncryptCancelFlag = true;
    EXPECT_EQ(PreWhiten(context, U16(Path("white")), Open(atLimit)), kPreWhitenCancelled);
    // (4'294'967'295 + 31) / 32 = 134'217'728 chunks, counted before any data is read.
    EXPECT_EQ(context.whitenChunksTotal.load(), 134'217'728);
    EncryptCancelFlag = false;

    const fs::path overLimit = Path("over-limit");
    WriteBytes(overLimit, {});
    fs::resize_file(overLimit, 4'294'967'296ull);
    // Exactly 4 GiB is refused.
    EXPECT_EQ(PreWhiten(context, U16(Path("white2")), Open(overLimit)), kPreWhitenTooLarge);
}

TEST_F(WhiteningTest, CancelStopsLongSourcesAndLeavesTheFlagSet) {
    WriteBytes(Path("long"), Bytes(64, 1));
    WriteBytes(Path("short"), Bytes(32, 1));
    EncryptCancelFlag = true;
    // 64 bytes is two chunks, which is long enough to be polled. The flag is left set for the
    // caller, and the partial output file stays.
    EXPECT_EQ(PreWhiten(context, U16(Path("white")), Open(Path("long"))), kPreWhitenCancelled);
    EXPECT_TRUE(EncryptCancelFlag);
    EXPECT_TRUE(fs::exists(Path("white")));
    // One chunk or less is never polled.
    EXPECT_EQ(PreWhiten(context, U16(Path("white")), Open(Path("short"))), kPreWhitenDone);
    EncryptCancelFlag = false;

    // Unwhitening polls its own flag, DecryptCancelFlag, not the encrypt one.
    DecryptCancelFlag = true;
    EXPECT_EQ(UnWhiten(context, U16(Path("back")), HeaderTimes{}, 0, Open(Path("long"))), kUnWhitenCancelled);
    EXPECT_TRUE(DecryptCancelFlag);
    DecryptCancelFlag = false;
}

TEST_F(WhiteningTest, OutputsArePrivateAndMissingFoldersAreReported) {
    WriteBytes(Path("plain"), Bytes(40, 3));
    ASSERT_EQ(PreWhiten(context, U16(Path("white")), Open(Path("plain"))), kPreWhitenDone);
    // Only the owner read and write bits may be set on the output.
    EXPECT_EQ(fs::status(Path("white")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The folder "none" does not exist, in either direction.
    EXPECT_EQ(PreWhiten(context, U16(Path("none/white")), Open(Path("plain"))), kPreWhitenOutputNotCreated);
    EXPECT_EQ(UnWhiten(context, U16(Path("none/back")), HeaderTimes{}, 0, Open(Path("white"))),
              kUnWhitenOutputNotCreated);
}

} // namespace
} // namespace kestrum::core
