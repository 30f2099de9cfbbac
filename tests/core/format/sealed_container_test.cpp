// The sealed container: layout, round trip, and that a wrong key or any flipped byte leaves no
// output behind.
#include <array>
#include <filesystem>
#include <ostream>

#include <gtest/gtest.h>

#include "core/cipher/sha256.h"
#include "core/format/sealed_container.h"
#include "tests/core/format/format_test_files.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Pattern;
using test::ReadBytes;
using test::U16;
using test::WriteBytes;

using Key = std::array<std::uint8_t, 32>;

// Builds a 32-byte key from the password's bytes and leaves the rest zero. Copying stops at the
// terminator or after 32 bytes, so longer passwords keep only their first 32 bytes, and
// "member-px" differs from "member-pw" only in its last byte.
Key MemberKey(const char* password) {
    Key key{};
    for (std::size_t i = 0; password[i] != 0 && i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(password[i]);
    }
    return key;
}

class SealedContainerTest : public test::FreshUserTest {
protected:
    fs::path Path(const std::string& name) const { return user.home() / name; }

    // Writes plain to "plain" and seals it to "box.tam" with the fixture key. EXPECT rather than
    // ASSERT lets the caller go on and fail at its own checks if sealing fails. Both paths are
    // reused, so each call overwrites the previous box.
    fs::path Sealed(const Bytes& plain) {
        WriteBytes(Path("plain"), plain);
        EXPECT_EQ(SealContainer(context, U16(Path("plain")), U16(Path("box.tam")), key), kSealContainerDone);
        return Path("box.tam");
    }

    CipherContext context;
    Key key = MemberKey("member-pw");
};

class ContainerSizeTest : public SealedContainerTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ContainerSizeTest, SealsToTheLayoutAndOpens) {
    const Bytes plain = Pattern(GetParam(), 5);
    const Bytes box = ReadBytes(Sealed(plain));
    // The box is a 76-byte header plus the plain padded up to whole 16-byte blocks: 0 bytes give
    // 76, 16 give 92, 17 give 108 and 300 give 380.
    ASSERT_EQ(box.size(), 76 + (plain.size() + 15) / 16 * 16);
    // The first four bytes are the container tag that IsContainer checks.
    EXPECT_EQ(Bytes(box.begin(), box.begin() + 4), (Bytes{'Q', 'z', 'v', 'c'}));
    std::uint8_t digest[32];
    Sha256Digest(plain.data(), static_cast<std::int32_t>(plain.size()), digest);
    // Bytes 4 to 35 hold the SHA-256 digest of the plain.
    EXPECT_EQ(Bytes(box.begin() + 4, box.begin() + 36), Bytes(digest, digest + 32));
    // Bytes 36 and 37 hold the plain length, low byte first. Only these two bytes are checked, so
    // 70'000 is checked as 70'000 mod 65'536.
    EXPECT_EQ(box[36], plain.size() & 0xFF);
    EXPECT_EQ(box[37], (plain.size() >> 8) & 0xFF);

    ASSERT_EQ(OpenContainer(context, U16(Path("box.tam")), U16(Path("out")), key), kOpenContainerDone);
    EXPECT_EQ(ReadBytes(Path("out")), plain);
}

// The in-memory forms make and take the very bytes of the file forms.
TEST_P(ContainerSizeTest, InMemoryFormsMatchTheFiles) {
    const Bytes plain = Pattern(GetParam(), 6);
    Bytes box;
    // SealContainerBytes fills box in memory. Writing it out and opening it as a file shows that
    // the memory and file forms share one layout.
    ASSERT_EQ(SealContainerBytes(context, plain, key, box), kSealContainerDone);
    ASSERT_EQ(box.size(), 76 + (plain.size() + 15) / 16 * 16);
    WriteBytes(Path("memory.tam"), box);
    ASSERT_EQ(OpenContainer(context, U16(Path("memory.tam")), U16(Path("out")), key), kOpenContainerDone);
    EXPECT_EQ(ReadBytes(Path("out")), plain);

    const Bytes sealed = ReadBytes(Sealed(plain));
    // back is sized to the whole sealed file, which is more than the padded payload, and kept
    // reports how many of its bytes are plain.
    Bytes back(sealed.size());
    std::size_t kept = 0;
    ASSERT_EQ(OpenContainerBytes(context, sealed, key, back, kept), kOpenContainerDone);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(kept)), plain);
}

// The sizes cover empty, one byte, exactly one block, one past a block, several blocks, and a size
// above 65'535 whose length bytes wrap.
INSTANTIATE_TEST_SUITE_P(Sizes, ContainerSizeTest, ::testing::Values(0, 1, 16, 17, 300, 70'000));

struct TamperCase {
    const char* name;
    // 0 means no byte is flipped, so byte 0, inside the tag, is never flipped by these cases.
    std::size_t flippedByte; // 0: none
    const char* password;
    friend void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }
};

class ContainerTamperTest : public SealedContainerTest, public ::testing::WithParamInterface<TamperCase> {};

TEST_P(ContainerTamperTest, MismatchLeavesNoOutput) {
    const TamperCase& c = GetParam();
    const fs::path box = Sealed(Pattern(100, 9));
    if (c.flippedByte != 0) {
        Bytes bytes = ReadBytes(box);
        // XOR with 0x80 flips the top bit of the one chosen byte.
        bytes[c.flippedByte] ^= 0x80;
        WriteBytes(box, bytes);
    }
    // Every case, the wrong key included, is reported as a digest mismatch, and no output file may
    // remain.
    EXPECT_EQ(OpenContainer(context, U16(box), U16(Path("out")), MemberKey(c.password)), kOpenContainerDigestMismatch);
    EXPECT_FALSE(fs::exists(Path("out")));

    // In memory, no plain byte stays in the buffer.
    Bytes back(ReadBytes(box).size(), 0xEE);
    // back is pre-filled with 0xEE and kept is set to 1, so the checks below see both overwritten:
    // the buffer zeroed and kept reset to 0.
    std::size_t kept = 1;
    EXPECT_EQ(OpenContainerBytes(context, ReadBytes(box), MemberKey(c.password), back, kept),
              kOpenContainerDigestMismatch);
    EXPECT_EQ(kept, 0u);
    EXPECT_EQ(back, Bytes(back.size(), 0));
}

TEST_F(SealedContainerTest, InMemoryOpenRefusesWhatIsNoWholeContainer) {
    const Bytes box = ReadBytes(Sealed(Pattern(40, 2)));
    std::size_t kept = 0;
    Bytes room(box.size());
    const Bytes foreign{'Q', 'z', 'v', 'a', 0, 0};
    // Six bytes with another tag are refused on the tag alone.
    EXPECT_EQ(OpenContainerBytes(context, foreign, key, room, kept), kOpenContainerNotContainer);
    // 70 bytes carry the right tag but stop short of the 76-byte header, so the read fails.
    EXPECT_EQ(OpenContainerBytes(context, Bytes(box.begin(), box.begin() + 70), key, room, kept),
              kOpenContainerReadFailed);
    // For 40 plain bytes the box is 124 bytes, so small gets 47 bytes. That is one short of the
    // 48-byte padded payload, and it is refused even though the 40 plain bytes would fit.
    Bytes small(box.size() - 77);
    EXPECT_EQ(OpenContainerBytes(context, box, key, small, kept), kOpenContainerWriteShort);
}

// The flipped bytes fall in the digest (10), the length (36), the header after the length (50) and
// the last payload block. 100 plain bytes pad to 112, which fill bytes 76 to 187, and 176 lies in
// the last block, bytes 172 to 187.
INSTANTIATE_TEST_SUITE_P(Tamper, ContainerTamperTest,
                         ::testing::Values(TamperCase{"WrongKey", 0, "member-px"},
                                           TamperCase{"DigestByte", 10, "member-pw"},
                                           TamperCase{"LengthByte", 36, "member-pw"},
                                           TamperCase{"ChainByte", 50, "member-pw"},
                                           TamperCase{"LastBlockByte", 76 + 100, "member-pw"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ProbeCase {
    const char* name;
    Bytes content;
    int expected;
    friend void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }
};

class IsContainerTest : public SealedContainerTest, public ::testing::WithParamInterface<ProbeCase> {};

// Only the first four bytes decide: fewer than four is too short, the tag alone is enough, and
// another tag means no container.
TEST_P(IsContainerTest, AnswersFromTheFirstFourBytes) {
    WriteBytes(Path("probe"), GetParam().content);
    EXPECT_EQ(IsContainer(U16(Path("probe"))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Probes, IsContainerTest,
                         ::testing::Values(ProbeCase{"Empty", {}, kIsContainerTooShort},
                                           ProbeCase{"ThreeBytes", {'Q', 'z', 'v'}, kIsContainerTooShort},
                                           ProbeCase{"TagOnly", {'Q', 'z', 'v', 'c'}, kIsContainerYes},
                                           ProbeCase{"LockedFileTag", {'Q', 'z', 'v', 'a', 0}, kIsContainerNo}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SealedContainerTest, RefusalsBeforeDecryptingCreateNoOutput) {
    // IsContainer cannot open a missing file, while OpenContainer reports the same missing file as
    // no container.
    EXPECT_EQ(IsContainer(U16(Path("missing"))), kIsContainerNotOpened);
    EXPECT_EQ(OpenContainer(context, U16(Path("missing")), U16(Path("out")), key), kOpenContainerNotContainer);
    WriteBytes(Path("other"), Bytes{'Q', 'z', 'v', 'a', 1, 2, 3});
    EXPECT_EQ(OpenContainer(context, U16(Path("other")), U16(Path("out")), key), kOpenContainerNotContainer);
    EXPECT_FALSE(fs::exists(Path("out")));
    // A tag and nothing after it is read short; what was created is removed again.
    WriteBytes(Path("stub"), Bytes{'Q', 'z', 'v', 'c', 1, 2});
    EXPECT_EQ(OpenContainer(context, U16(Path("stub")), U16(Path("out")), key), kOpenContainerReadFailed);
    EXPECT_FALSE(fs::exists(Path("out")));

    const fs::path box = Sealed(Pattern(10));
    // The folder "none" does not exist, so no output can be created in it.
    EXPECT_EQ(OpenContainer(context, U16(box), U16(Path("none/out")), key), kOpenContainerOutputNotCreated);
    EXPECT_EQ(SealContainer(context, U16(Path("missing")), U16(Path("x.tam")), key), kSealContainerPlainNotOpened);
    // Path("plain") exists here because Sealed wrote it, so only the missing output folder causes
    // this refusal.
    EXPECT_EQ(SealContainer(context, U16(Path("plain")), U16(Path("none/x.tam")), key), kSealContainerNotCreated);
}

} // namespace
} // namespace kestrum::core
