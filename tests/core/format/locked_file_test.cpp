// Locking and unlocking through PreWhiten, EncryptFile, DecryptFile and UnWhiten, the stored layout
// checked with the bare primitives, and the answers for damaged, foreign and cancelled files.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "core/cipher/aes.h"
#include "core/cipher/key_text.h"
#include "core/cipher/random.h"
#include "core/cipher/random_test_seam.h"
#include "core/cipher/sha256.h"
#include "core/format/header_times.h"
#include "core/format/key_check.h"
#include "core/format/lock_header.h"
#include "core/format/locked_file.h"
#include "core/format/locked_layout.h"
#include "core/format/whitening.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/fault_injection.h"
#include "platform/file_attributes.h"
#include "platform/file_times.h"
#include "tests/core/format/format_test_files.h"
#include "tests/support/fresh_user.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;
using kestrum::test::Bytes;
using kestrum::test::Pattern;
using kestrum::test::ReadBytes;
using kestrum::test::U16;
using kestrum::test::WriteBytes;

// Two 42-character group ids: kGroupId locks every sample, and kOtherGroupId serves as the wrong
// key.
constexpr const char* kGroupId = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
constexpr const char* kOtherGroupId = "fedcba9876543210ZYXWVUTSRQPONMLKJIHGFEDCBA";

// Plain bytes rounded up to whole 16-byte cipher blocks: 0 gives 0, 17 gives 32, 40 gives 48.
std::uint64_t BodyBytes(std::uint64_t plainSize) {
    return (plainSize + 15) / 16 * 16;
}

// Records a failed open as a test failure but still returns the file, so the test goes on to the
// step that uses it.
platform::File OpenForReading(const fs::path& path) {
    platform::File file;
    EXPECT_EQ(file.Open(U16(path), "rb"), platform::FileResult::Ok) << path;
    return file;
}

// TestKeyOnFile's answer for a locked file held in memory.
int TestKeyOnBytes(CipherContext& context, const Bytes& locked, const char* key) {
    // The key check is read out of the bytes first; any read failure is returned unchanged, and
    // otherwise TestKeyOnCheck answers for the key.
    KeyCheck check;
    const int read = ReadKeyCheck(locked, check);
    return read != kKeyCheckRead ? read : TestKeyOnCheck(context, check, key);
}

class LockedFileTest : public kestrum::test::FreshUserTest {
protected:
    fs::path Path(const std::string& name) const { return user.home() / name; }

    // As the lock engine does it: whiten into a work copy of the same name, encrypt that.
    int Lock(const fs::path& source, const fs::path& locked, const char* key = kGroupId) {
        // The work copy keeps the source's file name, because EncryptFile records the extension
        // from its input's name and the lock must carry the source's.
        fs::create_directories(user.tmpDir() / "work");
        const fs::path work = user.tmpDir() / "work" / source.filename();
        // PreWhiten reads the source and writes the whitened work copy; its failure answer is
        // returned as it is, before anything is encrypted.
        const int whitened = PreWhiten(context, U16(work), OpenForReading(source));
        if (whitened != kPreWhitenDone) {
            return whitened;
        }
        // The source is passed for its times and attributes, and the work copy as the bytes to
        // encrypt.
        return EncryptFile(context, U16(source), U16(work), U16(locked), key);
    }

    // As the unlock engine does it: decrypt into a temporary file, unwhiten into the target.
    int Unlock(const fs::path& locked, const fs::path& target, const char* key = kGroupId) {
        HeaderTimes times;
        std::uint32_t attributes = 0;
        // The times and attributes come from the header before decrypting, since UnWhiten needs
        // them to restore the target.
        if (ReadHeaderTimes(times, attributes, OpenForReading(locked)) != kReadHeaderTimesDone) {
            return kReadHeaderTimesReadFailed;
        }
        const fs::path temporary = user.tmpDir() / "unlocked.tmp";
        // The final true keeps the output; false only verifies, as VerifyOnlyDeletesTheOutput
        // shows.
        const int decrypted = DecryptFile(context, U16(locked), U16(temporary), key, true);
        if (decrypted != kDecryptFileDone) {
            return decrypted;
        }
        const int restored = UnWhiten(context, U16(target), times, attributes, OpenForReading(temporary));
        // The temporary is removed whatever UnWhiten answered, so a failed restore leaves no
        // decrypted copy behind.
        fs::remove(temporary);
        return restored;
    }

    // Writes Pattern(size) under the given name and locks it with kGroupId into name.kvt, failing
    // the test if the lock does not finish.
    fs::path LockedSample(std::size_t size, const std::string& name = "sample.bin") {
        const fs::path plain = Path(name);
        WriteBytes(plain, Pattern(size));
        const fs::path locked = Path(name + ".kvt");
        EXPECT_EQ(Lock(plain, locked), kEncryptFileDone);
        return locked;
    }

    CipherContext context;
};

// The stored form read back with the bare primitives, independent of the readers under test.
void ExpectLayout(const Bytes& locked, const Bytes& whitened, const char* keyText) {
    const std::uint64_t size = whitened.size();
    const std::uint64_t body = BodyBytes(size);
    // Header, chaining blocks, digest and trailer add 456 bytes to the padded body: a 40-byte
    // plain gives 456 + 48 = 504.
    ASSERT_EQ(locked.size(), 456 + body);
    // From 1,000,000 bytes up, the digests follow the large-file rule below, and the header's
    // large flag is 1.
    const bool large = size >= 1'000'000;

    std::uint8_t key[32] = {};
    KeyFromText(key, keyText);
    AesDecryptSchedule schedule;
    MakeDecryptKeySchedule(key, schedule);

    std::uint8_t chain[16];
    // The body's chaining block sits at offset 328, right after the stored header, and the body
    // itself starts at 360.
    std::memcpy(chain, locked.data() + 328, 16);
    Bytes plain(body);
    for (std::uint64_t at = 0; at < body; at += 16) {
        ASSERT_EQ(DecryptBlockCbc(locked.data() + 360 + at, plain.data() + at, chain, schedule), kBlockDone);
    }
    EXPECT_TRUE(std::equal(whitened.begin(), whitened.end(), plain.begin())) << "body";
    EXPECT_TRUE(std::all_of(plain.begin() + static_cast<std::ptrdiff_t>(size), plain.end(), [](std::uint8_t b) {
        return b == 0;
    })) << "padding";

    // For a large file each digest covers only the first 1,000,000 bytes followed by one zero
    // byte, 1,000,001 bytes in all; otherwise it covers the length given.
    auto digestOf = [&](const std::uint8_t* data, std::uint64_t length) {
        std::array<std::uint8_t, 32> digest;
        if (large) {
            Bytes first(data, data + 1'000'000);
            first.push_back(0);
            Sha256Digest(first.data(), static_cast<std::int32_t>(first.size()), digest.data());
        } else {
            Sha256Digest(data, static_cast<std::int32_t>(length), digest.data());
        }
        return digest;
    };
    // D1, the digest of the whitened bytes, is stored unencrypted right after the body, at 360 +
    // body.
    const auto d1 = digestOf(whitened.data(), size);
    EXPECT_TRUE(std::equal(d1.begin(), d1.end(), locked.begin() + static_cast<std::ptrdiff_t>(360 + body))) << "D1";

    // The trailer has its own chaining block at 392 + body, after D1, followed by two encrypted
    // blocks at 424 + body that hold D2.
    std::memcpy(chain, locked.data() + 392 + body, 16);
    std::uint8_t trailer[32];
    for (int at = 0; at < 32; at += 16) {
        ASSERT_EQ(DecryptBlockCbc(locked.data() + 424 + body + at, trailer + at, chain, schedule), kBlockDone);
    }
    // D2 covers the first 392 + body bytes of the locked file, from the header through D1.
    const auto d2 = digestOf(locked.data(), 392 + body);
    EXPECT_TRUE(std::equal(d2.begin(), d2.end(), trailer)) << "D2";
}

class LockedFileSizeTest : public LockedFileTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LockedFileSizeTest, LocksToTheLayoutAndUnlocksByteForByte) {
    const std::size_t size = GetParam();
    const Bytes original = Pattern(size, static_cast<std::uint32_t>(size));
    const fs::path plain = Path("plain.dat");
    WriteBytes(plain, original);
    const fs::path locked = Path("plain.kvt");

    ASSERT_EQ(Lock(plain, locked), kEncryptFileDone);
    // Traced for 17 bytes: encBlocksTotal counts whole plain blocks (1), encBlocksDone counts
    // padded blocks (2), whitenChunksTotal counts 32-byte chunks rounded up (1), and
    // whitenChunksDone is 0 after the lock.
    EXPECT_EQ(context.encBlocksTotal.load(), static_cast<std::int64_t>(size / 16));
    EXPECT_EQ(context.encBlocksDone.load(), static_cast<std::int64_t>(BodyBytes(size) / 16));
    EXPECT_EQ(context.whitenChunksTotal.load(), static_cast<std::int64_t>((size + 31) / 32));
    EXPECT_EQ(context.whitenChunksDone.load(), 0);

    // The work copy left by Lock holds the whitened bytes that the body must decrypt to.
    ExpectLayout(ReadBytes(locked), ReadBytes(user.tmpDir() / "work" / "plain.dat"), kGroupId);
    HeaderTimes times;
    std::uint32_t attributes = 0;
    // The outputs start at values the reader must overwrite, so a field it leaves unset shows.
    std::uint32_t largeFlag = 7;
    std::uint64_t plainSize = 1;
    ASSERT_EQ(ReadLockHeader(times, attributes, largeFlag, plainSize, OpenForReading(locked)), kReadLockHeaderDone);
    EXPECT_EQ(plainSize, size);
    EXPECT_EQ(largeFlag, size >= 1'000'000 ? 1u : 0u);
    EXPECT_EQ(IsLockedFile(U16(locked)), kIsLockedFileYes);
    EXPECT_EQ(TestKeyOnFile(context, U16(locked), kGroupId), kTestKeyOnFileOpens);
    EXPECT_EQ(TestKeyOnFile(context, U16(locked), kOtherGroupId), kTestKeyOnFileDoesNotOpen);

    const fs::path restored = Path("restored.dat");
    ASSERT_EQ(Unlock(locked, restored), kUnWhitenDone);
    EXPECT_EQ(ReadBytes(restored), original);
    // Unlocking a body of n blocks leaves decBlocksTotal at n and decBlocksDone at n - 1, or 0 for
    // the empty file: 17 bytes give 2 and 1.
    const std::int64_t blocks = static_cast<std::int64_t>(BodyBytes(size) / 16);
    EXPECT_EQ(context.decBlocksTotal.load(), blocks);
    EXPECT_EQ(context.decBlocksDone.load(), std::max<std::int64_t>(blocks - 1, 0));
}

// Beyond 1,000,017 bytes: read ahead in two slots, around the ring, and into direct pieces that a
// block straddles.
INSTANTIATE_TEST_SUITE_P(Sizes, LockedFileSizeTest,
                         ::testing::Values(0, 1, 16, 17, 33, 999'999, 1'000'000, 1'000'017, 2'097'152, 5'242'897,
                                           16'777'233));

// The one pass must write exactly what the whitened work copy and EncryptFile write from the same
// random stream, at sizes around its buffer, the large-file rule, the whitening chunks and the
// output that goes to the disk directly, and unlock both forms.
class OnePassTest : public LockedFileTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(OnePassTest, WritesTheTwoPassBytesAndUnlocksThem) {
    const std::size_t size = GetParam();
    const Bytes original = Pattern(size, static_cast<std::uint32_t>(size) + 5);
    const fs::path plain = Path("plain.dat");
    WriteBytes(plain, original);
    // One byte is drawn first so that the generator is seeded before its state is saved; restoring
    // that state after the two-pass lock makes the one-pass lock draw the same random bytes.
    std::uint8_t seeded;
    FillRandom(&seeded, 1);
    const auto start = core::test::ReadRandomGeneratorState();
    ASSERT_EQ(Lock(plain, Path("two.kvt")), kEncryptFileDone);
    core::test::SetRandomGeneratorState(start);
    HeaderTimes times;
    // The times are read from the plain file after the two-pass lock has read it, and the byte
    // compare below shows that both locks record the same ones.
    ASSERT_TRUE(detail::ReadSourceTimes(U16(plain), times));
    ASSERT_EQ(LockPlainFile(context, times, platform::GetFileAttributes(U16(plain)), U16(plain), U16(Path("one.kvt")),
                            kGroupId),
              kEncryptFileDone);
    ASSERT_EQ(ReadBytes(Path("one.kvt")), ReadBytes(Path("two.kvt")));
    // As in the two-pass lock, encBlocksDone counts every padded block and whitenChunksDone is 0.
    EXPECT_EQ(context.encBlocksDone.load(), static_cast<std::int64_t>(BodyBytes(size) / 16));
    EXPECT_EQ(context.whitenChunksDone.load(), 0);

    // UnlockToPlainFile restores the original from the two-pass lock in one call, leaving the
    // decrypt counter one block short, as the two-step unlock does.
    ASSERT_EQ(UnlockToPlainFile(context, U16(Path("two.kvt")), U16(Path("back.dat")), kGroupId, true),
              kDecryptFileDone);
    EXPECT_EQ(ReadBytes(Path("back.dat")), original);
    EXPECT_EQ(context.decBlocksDone.load(),
              std::max<std::int64_t>(static_cast<std::int64_t>(BodyBytes(size) / 16) - 1, 0));
}

// The forms for bytes in memory write and read what the file forms do, from the same random stream.
TEST_P(OnePassTest, InMemoryFormsMatchTheFiles) {
    const std::size_t size = GetParam();
    const Bytes original = Pattern(size, static_cast<std::uint32_t>(size) + 9);
    const fs::path plain = Path("plain.dat");
    WriteBytes(plain, original);
    // The times and attributes are given rather than read from a file, so the header check below
    // can compare them field by field.
    const HeaderTimes times{
        {2024, 2, 4, 29, 23, 59, 58, 999}, {2001, 1, 1, 1, 0, 0, 0, 0}, {2010, 6, 2, 15, 12, 30, 0, 0}};
    std::uint8_t seeded;
    FillRandom(&seeded, 1);
    const auto start = core::test::ReadRandomGeneratorState();
    ASSERT_EQ(LockPlainFile(context, times, 0x21, U16(plain), U16(Path("file.kvt")), kGroupId), kEncryptFileDone);
    // The file form runs first; the saved state is restored so that the in-memory form draws the
    // same random bytes and must give the identical vector.
    core::test::SetRandomGeneratorState(start);
    Bytes locked;
    ASSERT_EQ(LockPlainBytes(context, times, 0x21, U16(plain), original, locked, kGroupId), kEncryptFileDone);
    ASSERT_EQ(locked, ReadBytes(Path("file.kvt")));
    EXPECT_EQ(context.whitenChunksDone.load(), 0);

    // back starts non-empty, so the call is seen to replace its content rather than append to it.
    Bytes back{1, 2, 3};
    ASSERT_EQ(UnlockToPlainBytes(context, locked, back, kGroupId), kDecryptFileDone);
    EXPECT_EQ(back, original);
    // DecryptBytes stops at the whitened bytes, which must equal what DecryptFile writes for the
    // same lock.
    ASSERT_EQ(DecryptBytes(context, locked, back, kGroupId), kDecryptFileDone);
    ASSERT_EQ(DecryptFile(context, U16(Path("file.kvt")), U16(Path("whitened")), kGroupId, true), kDecryptFileDone);
    EXPECT_EQ(back, ReadBytes(Path("whitened")));

    EXPECT_EQ(IsLockedFile(locked), kIsLockedFileYes);
    HeaderTimes read;
    std::uint32_t attributes = 0, largeFlag = 0;
    std::uint64_t plainSize = 0;
    // The in-memory header reader gives back exactly the times and attributes the lock was given.
    ASSERT_EQ(ReadLockHeader(read, attributes, largeFlag, plainSize, locked), kReadLockHeaderDone);
    EXPECT_EQ(read, times);
    EXPECT_EQ(attributes, 0x21u);
    EXPECT_EQ(largeFlag, size >= 1'000'000 ? 1u : 0u);
    EXPECT_EQ(plainSize, size);
    std::array<char, kLockExtensionBytes + 1> extension;
    // The extension is recorded from the plain path's name, plain.dat here.
    ASSERT_EQ(ReadHeaderExtension(extension, locked), kReadHeaderExtensionDone);
    EXPECT_STREQ(extension.data(), ".dat");
    EXPECT_EQ(TestKeyOnBytes(context, locked, kGroupId), kKeyOpens);
    EXPECT_EQ(TestKeyOnBytes(context, locked, kOtherGroupId), kKeyDoesNotOpen);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OnePassTest,
                         ::testing::Values(0, 1, 31, 33, 262'144, 262'161, 999'999, 1'000'000, 1'000'017, 3'000'001,
                                           16'777'233));

TEST_F(LockedFileTest, EmptyFileHasTheDigestOfTheEmptyMessage) {
    const Bytes locked = ReadBytes(LockedSample(0));
    // A locked empty file is only its fixed 456 bytes, and D1 at offset 360 must be the digest of
    // the empty message.
    ASSERT_EQ(locked.size(), 456u);
    const std::uint8_t empty[32] = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4,
                                    0xc8, 0x99, 0x6f, 0xb9, 0x24, 0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b,
                                    0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55};
    EXPECT_EQ(std::memcmp(locked.data() + 360, empty, 32), 0);
}

TEST_F(LockedFileTest, StoredHeaderIsPackedFieldByFieldAndChained) {
    LockHeader header;
    header.extension[0] = '.';
    header.extension[1] = 't';
    header.times.creation = {2001, 1, 1, 2, 3, 4, 5, 6};
    header.times.lastWrite = {2002, 7, 2, 8, 9, 10, 11, 12};
    header.times.lastAccess = {2003, 12, 3, 13, 14, 15, 16, 17};
    header.attributes = 0x23;
    header.largeFlag = 1;
    header.plainSize = 0x0102030405060708ull;
    const StoredLockHeader stored = ChainLockHeader(header);

    // Each stored byte is the XOR of its plain byte and the one before it; the first is XORed with
    // kLockHeaderStartByte. The loop undoes that to get the packed fields back.
    Bytes plain(stored.size());
    plain[0] = stored[0] ^ kLockHeaderStartByte;
    for (std::size_t i = 1; i < plain.size(); ++i) {
        plain[i] = stored[i] ^ plain[i - 1];
    }
    // The plain header opens with the tag, then version 1200 as a little-endian 32-bit word (0xB0,
    // 0x04, 0, 0), then the extension at offset 8.
    const Bytes expectedStart = {'Q', 'z', 'v', 'a', 0xB0, 0x04, 0, 0, '.', 't', 0};
    EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), plain.begin()));
    // A little-endian 16-bit word at a header offset. Each time is eight such words, so creation,
    // last write and last access start at 264, 280 and 296, and +14 is the eighth word.
    auto word = [&](std::size_t at) { return plain[at] | plain[at + 1] << 8; };
    EXPECT_EQ(word(264), 2001);
    EXPECT_EQ(word(264 + 14), 6);
    EXPECT_EQ(word(280), 2002);
    EXPECT_EQ(word(296), 2003);
    EXPECT_EQ(word(296 + 14), 17);
    // Attributes sit at 312 and the large flag at 316, and the plain size runs little-endian from
    // 320 (low byte 0x08) to 327 (high byte 0x01).
    EXPECT_EQ(plain[312], 0x23);
    EXPECT_EQ(plain[316], 1);
    EXPECT_EQ(plain[320], 0x08);
    EXPECT_EQ(plain[327], 0x01);

    // Unchaining a copy and parsing it gives back every field that was set.
    StoredLockHeader copy = stored;
    UnchainLockHeader(copy);
    const LockHeader parsed = ParseLockHeader(copy);
    EXPECT_EQ(parsed.times, header.times);
    EXPECT_EQ(parsed.attributes, header.attributes);
    EXPECT_EQ(parsed.largeFlag, header.largeFlag);
    EXPECT_EQ(parsed.plainSize, header.plainSize);
    EXPECT_EQ(parsed.extension, header.extension);
}

TEST_F(LockedFileTest, TimesAndAttributesTravelThroughTheHeader) {
    // Times are recorded as local times in the zone in force, so the zone is fixed for the hour
    // checked below.
    platform::ScopedTimeZone zone("JST-9");
    const fs::path source = Path(".notes.txt"); // hidden by its name
    const Bytes original = Pattern(100);
    WriteBytes(source, original);
    // Whitening reads the source, which moves its last access; the engines lock with the times
    // that the source has after that read, so the times are set between the two steps here.
    const fs::path work = user.tmpDir() / "notes.txt";
    ASSERT_EQ(PreWhiten(context, U16(work), OpenForReading(source)), kPreWhitenDone);
    platform::FileTimes set;
    ASSERT_TRUE(platform::FileTimeFromUnix(1'500'000'000, 456'000'000, set.lastWrite));
    ASSERT_TRUE(platform::FileTimeFromUnix(1'600'000'000, 123'000'000, set.lastAccess));
    ASSERT_EQ(platform::ApplyFileTimes(U16(source), set), platform::FileResult::Ok);
    // The read-only attribute is set after the times and must come back both in the header and on
    // the restored file.
    ASSERT_TRUE(platform::SetFileAttributes(U16(source), platform::kFileAttributeReadOnly));
    platform::FileTimes before;
    // The creation time is not set here, so the expected one is read back from the source.
    ASSERT_EQ(platform::ReadFileTimes(U16(source), before), platform::FileResult::Ok);

    const fs::path locked = Path("notes.kvt");
    ASSERT_EQ(EncryptFile(context, U16(source), U16(work), U16(locked), kGroupId), kEncryptFileDone);
    const LockHeader header = kestrum::test::ReadHeaderOf(locked);
    // The header holds local times converted from file times: the set ones for last write and last
    // access, and the source's own for creation.
    HeaderTimes expected;
    ASSERT_TRUE(platform::FileTimeToLocalSystemTime(before.creation, expected.creation));
    ASSERT_TRUE(platform::FileTimeToLocalSystemTime(set.lastWrite, expected.lastWrite));
    ASSERT_TRUE(platform::FileTimeToLocalSystemTime(set.lastAccess, expected.lastAccess));
    EXPECT_EQ(header.times, expected);
    EXPECT_EQ(header.times.lastWrite.wHour, 11); // 02:40 UTC in JST
    // The three recorded times differ, so a time copied into the wrong field would show.
    EXPECT_NE(header.times.creation, header.times.lastWrite);
    EXPECT_NE(header.times.creation, header.times.lastAccess);
    EXPECT_NE(header.attributes & platform::kFileAttributeReadOnly, 0u);
    EXPECT_NE(header.attributes & platform::kFileAttributeHidden, 0u);

    // DecryptFile's output is a temporary: never read-only, so that the caller can delete it.
    const fs::path temporary = Path("decrypted.tmp");
    ASSERT_EQ(DecryptFile(context, U16(locked), U16(temporary), kGroupId, true), kDecryptFileDone);
    EXPECT_EQ(platform::GetFileAttributes(U16(temporary)) & platform::kFileAttributeReadOnly, 0u);
    EXPECT_EQ(fs::status(temporary).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const fs::path restored = Path("restored.txt");
    ASSERT_EQ(Unlock(locked, restored), kUnWhitenDone);
    platform::FileTimes after; // before reading the content, which moves the last access
    ASSERT_EQ(platform::ReadFileTimes(U16(restored), after), platform::FileResult::Ok);
    EXPECT_EQ(after.lastWrite, set.lastWrite);
    EXPECT_EQ(after.lastAccess, set.lastAccess);
    EXPECT_EQ(ReadBytes(restored), original);
    // The restored file is read-only again, as the header's attributes say.
    EXPECT_NE(platform::GetFileAttributes(U16(restored)) & platform::kFileAttributeReadOnly, 0u);
}

struct ExtensionCase {
    const char* name;
    unsigned codePage;
    std::u16string fileName;
    std::string recorded;
    friend void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }
};

class RecordedExtensionTest : public LockedFileTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(RecordedExtensionTest, RecordsTheExtensionInTheAnsiCodePage) {
    const ExtensionCase& c = GetParam();
    // The first code page given is the one the extension is recorded in.
    platform::ScopedCodePages pages(c.codePage, 437);
    const fs::path source = Path("source.bin");
    WriteBytes(source, Pattern(10));
    // The extension comes from the input's name, not from the source's, which is source.bin in
    // every case.
    const fs::path input = user.home() / fs::path(c.fileName);
    WriteBytes(input, Pattern(10));
    const fs::path locked = Path("out.kvt");
    ASSERT_EQ(EncryptFile(context, U16(source), U16(input), U16(locked), kGroupId), kEncryptFileDone);

    std::array<char, kLockExtensionBytes + 1> extension;
    // Filled with 'x' first, so the check below shows that every byte past the recorded text was
    // written as zero.
    extension.fill('x');
    ASSERT_EQ(ReadHeaderExtension(extension, OpenForReading(locked)), kReadHeaderExtensionDone);
    EXPECT_EQ(std::string(extension.data()), c.recorded);
    EXPECT_TRUE(std::all_of(extension.begin() + static_cast<std::ptrdiff_t>(c.recorded.size()), extension.end(),
                            [](char ch) { return ch == 0; }));
}

// Only the text after the last dot counts. A name whose only dot leads it has no extension, and
// one the code page cannot hold is recorded empty. A full-width slash is a character of the
// extension, not a separator.
INSTANTIATE_TEST_SUITE_P(Names, RecordedExtensionTest,
                         ::testing::Values(ExtensionCase{"Plain", 1252, u"a.txt", ".txt"},
                                           ExtensionCase{"LastDotOnly", 1252, u"a.tar.gz", ".gz"},
                                           ExtensionCase{"NoExtension", 1252, u"noext", ""},
                                           ExtensionCase{"OnlyADotName", 1252, u".profile", ""},
                                           ExtensionCase{"Unrepresentable", 1252, u"a.\u4e2d", ""},
                                           ExtensionCase{"FullWidthSlashIsNoSlash", 932, u"a.x\uff0f",
                                                         "\x2e\x78\x81\x5e"},
                                           ExtensionCase{"DoubleByte", 932, u"a.\u65e5", "\x2e\x93\xfa"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct VersionCase {
    const char* name;
    std::uint32_t version;
    int isLocked;
    int decrypt;
    friend void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }
};

class LockVersionTest : public LockedFileTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(LockVersionTest, NewerVersionsAreRefused) {
    const VersionCase& c = GetParam();
    const fs::path locked = LockedSample(40);
    // The stored header is unchained, its version changed and chained again, so the rest of the
    // file stays as it was.
    LockHeader header = kestrum::test::ReadHeaderOf(locked);
    header.version = c.version;
    kestrum::test::RewriteHeader(locked, header);
    EXPECT_EQ(IsLockedFile(U16(locked)), c.isLocked);
    HeaderTimes times;
    std::uint32_t attributes, largeFlag;
    std::uint64_t plainSize;
    // For these versions, ReadLockHeader answers with the same codes as IsLockedFile.
    EXPECT_EQ(ReadLockHeader(times, attributes, largeFlag, plainSize, OpenForReading(locked)), c.isLocked);
    EXPECT_EQ(DecryptFile(context, U16(locked), U16(Path("out")), kGroupId, true), c.decrypt);
    // A refused file leaves no output, and DecryptBytes leaves the plain buffer empty.
    EXPECT_EQ(fs::exists(Path("out")), c.decrypt == kDecryptFileDone);

    const Bytes bytes = ReadBytes(locked);
    EXPECT_EQ(IsLockedFile(bytes), c.isLocked);
    EXPECT_EQ(ReadLockHeader(times, attributes, largeFlag, plainSize, bytes), c.isLocked);
    Bytes plain;
    EXPECT_EQ(DecryptBytes(context, bytes, plain, kGroupId), c.decrypt);
    EXPECT_EQ(plain.empty(), c.decrypt != kDecryptFileDone);
}

// 1200 is the current version. Anything above it, up to all 32 bits set, counts as newer and is
// refused, while older versions still decrypt.
INSTANTIATE_TEST_SUITE_P(
    Versions, LockVersionTest,
    ::testing::Values(VersionCase{"Older", 1199, kIsLockedFileYes, kDecryptFileDone},
                      VersionCase{"Current", 1200, kIsLockedFileYes, kDecryptFileDone},
                      VersionCase{"Next", 1201, kIsLockedFileNewerVersion, kDecryptFileNewerVersion},
                      VersionCase{"TopBit", 0x80000000u, kIsLockedFileNewerVersion, kDecryptFileNewerVersion},
                      VersionCase{"AllBits", 0xFFFFFFFFu, kIsLockedFileNewerVersion, kDecryptFileNewerVersion}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockedFileTest, ForeignTagIsRefused) {
    const fs::path locked = LockedSample(40);
    LockHeader header = kestrum::test::ReadHeaderOf(locked);
    // One letter off the tag 'Qzva' that a good lock carries.
    header.tag = {'Q', 'z', 'v', 'c'};
    kestrum::test::RewriteHeader(locked, header);
    EXPECT_EQ(IsLockedFile(U16(locked)), kIsLockedFileBadTag);
    EXPECT_EQ(DecryptFile(context, U16(locked), U16(Path("out")), kGroupId, true), kDecryptFileNotLocked);
    EXPECT_FALSE(fs::exists(Path("out")));
    // A missing file gets its own answer, distinct from a bad tag.
    EXPECT_EQ(IsLockedFile(U16(Path("missing.kvt"))), kIsLockedFileNotOpened);
}

TEST_F(LockedFileTest, ProbeNeedsOnly320Bytes) {
    const Bytes full = ReadBytes(LockedSample(40));
    // IsLockedFile needs the header through the large flag at 316..319, which is 320 bytes.
    // ReadLockHeader also needs the plain size at 320..327, so even 327 bytes fail it.
    for (const std::size_t length : {319u, 320u, 327u}) {
        const fs::path cut = Path("cut.kvt");
        WriteBytes(cut, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_EQ(IsLockedFile(U16(cut)), length < 320 ? kIsLockedFileReadFailed : kIsLockedFileYes) << length;
        HeaderTimes times;
        std::uint32_t attributes, largeFlag;
        std::uint64_t plainSize;
        EXPECT_EQ(ReadLockHeader(times, attributes, largeFlag, plainSize, OpenForReading(cut)),
                  kReadLockHeaderReadFailed)
            << length;
        const Bytes bytes = ReadBytes(cut);
        EXPECT_EQ(IsLockedFile(bytes), length < 320 ? kIsLockedFileReadFailed : kIsLockedFileYes) << length;
        EXPECT_EQ(ReadLockHeader(times, attributes, largeFlag, plainSize, bytes), kReadLockHeaderReadFailed);
        // ReadHeaderTimes on bytes also fails at every length tried, 327 included.
        EXPECT_EQ(ReadHeaderTimes(times, attributes, bytes), kReadHeaderTimesReadFailed);
    }
}

// Each damage is applied to a good 40-byte lock (three body blocks, S = 40).
struct DamageCase {
    const char* name;
    // Changes the good lock on disk before both the file readers and the in-memory readers see it.
    void (*damage)(const fs::path& locked);
    const char* key;
    // decrypt is the answer expected from DecryptFile, DecryptBytes and UnlockToPlainBytes;
    // testKey is the one expected from TestKeyOnFile and TestKeyOnBytes.
    int decrypt;
    int testKey;
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

void Resize(const fs::path& path, std::uintmax_t size) {
    fs::resize_file(path, size);
}

// Writes a new plain size into the header and chains it again, leaving the body and the digests as
// they were.
void SetPlainSize(const fs::path& path, std::uint64_t size) {
    LockHeader header = kestrum::test::ReadHeaderOf(path);
    header.plainSize = size;
    kestrum::test::RewriteHeader(path, header);
}

void SetLargeFlag(const fs::path& path, std::uint32_t flag) {
    LockHeader header = kestrum::test::ReadHeaderOf(path);
    header.largeFlag = flag;
    kestrum::test::RewriteHeader(path, header);
}

// Flips the lowest bit of one byte in place.
void FlipByte(const fs::path& path, std::size_t at) {
    Bytes bytes = ReadBytes(path);
    bytes[at] ^= 0x01;
    WriteBytes(path, bytes);
}

class DamagedLockTest : public LockedFileTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedLockTest, DamageNeverUnlocksAndLeavesNoOutput) {
    const DamageCase& c = GetParam();
    const fs::path locked = LockedSample(40);
    c.damage(locked);
    const fs::path out = Path("out.bin");
    EXPECT_EQ(DecryptFile(context, U16(locked), U16(out), c.key, true), c.decrypt);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(TestKeyOnFile(context, U16(locked), c.key), c.testKey);

    // The same damaged bytes, read from memory, must give the same answers and leave the plain
    // buffer empty.
    const Bytes bytes = ReadBytes(locked);
    Bytes plain;
    EXPECT_EQ(DecryptBytes(context, bytes, plain, c.key), c.decrypt);
    EXPECT_EQ(UnlockToPlainBytes(context, bytes, plain, c.key), c.decrypt);
    EXPECT_TRUE(plain.empty());
    EXPECT_EQ(TestKeyOnBytes(context, bytes, c.key), c.testKey);
}

// For the 40-byte lock of 504 bytes: 370 lies in the first body block (360..375); 408 is D1's
// first byte; 63 ends inside the header and 328 right after it; 455 and 503 are short, 505 and 520
// long. Sizes 49 and 32 fall outside 33..48, the range three blocks allow. A large flag on a small
// file, or a garbage one, leaves the key check unreadable while decryption still ends as a digest
// mismatch.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedLockTest,
    ::testing::Values(DamageCase{"WrongKey", [](const fs::path&) {}, kOtherGroupId, kDecryptFileDigestMismatch,
                                 kTestKeyOnFileDoesNotOpen},
                      DamageCase{"BodyByte", [](const fs::path& p) { FlipByte(p, 370); }, kGroupId,
                                 kDecryptFileDigestMismatch, kTestKeyOnFileDoesNotOpen},
                      DamageCase{"PlainDigestByte", [](const fs::path& p) { FlipByte(p, 360 + 48); }, kGroupId,
                                 kDecryptFileDigestMismatch, kTestKeyOnFileDoesNotOpen},
                      DamageCase{"SixtyThreeBytes", [](const fs::path& p) { Resize(p, 63); }, kGroupId,
                                 kDecryptFileReadFailed, kTestKeyOnFileReadFailed},
                      DamageCase{"HeaderOnly", [](const fs::path& p) { Resize(p, 328); }, kGroupId,
                                 kDecryptFileDigestMismatch, kTestKeyOnFileReadFailed},
                      DamageCase{"ShorterThanTheTrailer", [](const fs::path& p) { Resize(p, 455); }, kGroupId,
                                 kDecryptFileDigestMismatch, kTestKeyOnFileReadFailed},
                      DamageCase{"NotWholeBlocks", [](const fs::path& p) { Resize(p, 456 + 48 - 1); }, kGroupId,
                                 kDecryptFileDigestMismatch, kTestKeyOnFileDoesNotOpen},
                      DamageCase{"OneByteAppended", [](const fs::path& p) { Resize(p, 456 + 48 + 1); }, kGroupId,
                                 kDecryptFileDigestMismatch, kTestKeyOnFileDoesNotOpen},
                      DamageCase{"BlockAppended", [](const fs::path& p) { Resize(p, 456 + 48 + 16); }, kGroupId,
                                 kDecryptFileDigestMismatch, kTestKeyOnFileDoesNotOpen},
                      DamageCase{"SizePastTheBody", [](const fs::path& p) { SetPlainSize(p, 49); }, kGroupId,
                                 kDecryptFileDigestMismatch, kTestKeyOnFileDoesNotOpen},
                      DamageCase{"SizeShortOfTheLastBlock", [](const fs::path& p) { SetPlainSize(p, 32); }, kGroupId,
                                 kDecryptFileDigestMismatch, kTestKeyOnFileDoesNotOpen},
                      DamageCase{"SizeZeroWithABody", [](const fs::path& p) { SetPlainSize(p, 0); }, kGroupId,
                                 kDecryptFileDigestMismatch, kTestKeyOnFileDoesNotOpen},
                      DamageCase{"HugeSize", [](const fs::path& p) { SetPlainSize(p, 0x8000000000000010ull); },
                                 kGroupId, kDecryptFileDigestMismatch, kTestKeyOnFileDoesNotOpen},
                      DamageCase{"LargeFlagOnASmallFile", [](const fs::path& p) { SetLargeFlag(p, 1); }, kGroupId,
                                 kDecryptFileDigestMismatch, kTestKeyOnFileReadFailed},
                      DamageCase{"GarbageLargeFlag", [](const fs::path& p) { SetLargeFlag(p, 0xDEADBEEF); }, kGroupId,
                                 kDecryptFileDigestMismatch, kTestKeyOnFileReadFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// The guard that keeps the reader inside one block: a recorded size must end in the last block.
TEST(LockedLayoutTest, PlainSizeMustEndInTheLastBlock) {
    // Each case pairs a locked-file length (signed, -1 included) with a recorded plain size, and
    // says whether they fit and, if so, how many body blocks there are.
    struct Case {
        std::int64_t length;
        std::uint64_t plainSize;
        bool fits;
        std::uint64_t blocks;
    };
    // 472 bytes is one block, so sizes 1..16 fit and 0 or 17 do not; 504 is three blocks, so
    // 33..48 fit. 503 and 505 are not whole blocks, and a size with its top bit set fails even
    // when its low bits, 0x21 = 33, would fit.
    const Case cases[] = {
        {456, 0, true, 0},   {456, 1, false, 0},  {455, 0, false, 0},     {-1, 0, false, 0},
        {472, 0, false, 1},  {472, 1, true, 1},   {472, 16, true, 1},     {472, 17, false, 1},
        {504, 32, false, 3}, {504, 33, true, 3},  {504, 48, true, 3},     {504, 49, false, 3},
        {503, 40, false, 0}, {505, 40, false, 0}, {504, ~0ull, false, 3}, {504, 0x8000000000000021ull, false, 3},
    };
    for (const Case& c : cases) {
        // blocks starts at 99, so an output left unset shows.
        std::uint64_t blocks = 99;
        EXPECT_EQ(detail::BodyFitsLayout(c.length, c.plainSize, blocks), c.fits) << c.length << " " << c.plainSize;
        if (c.fits) {
            EXPECT_EQ(blocks, c.blocks) << c.length;
            // LockedFileLength inverts each fitting case: 16 gives 472, 33 gives 504.
            EXPECT_EQ(detail::LockedFileLength(c.plainSize), static_cast<std::uint64_t>(c.length));
        }
    }
}

TEST_F(LockedFileTest, VerifyOnlyDeletesTheOutput) {
    const fs::path locked = LockedSample(40);
    // false asks for verification only: the body is checked, the output removed, and the answer
    // differs from a full decrypt's.
    EXPECT_EQ(DecryptFile(context, U16(locked), U16(Path("out")), kGroupId, false), kDecryptFileVerifiedOnly);
    EXPECT_FALSE(fs::exists(Path("out")));
}

TEST_F(LockedFileTest, CancelInTheBodyDeletesTheOutputAndClearsTheFlag) {
    const fs::path input = Path("input.txt");
    WriteBytes(input, Pattern(100));
    // Set before the call, the flag is seen at the first poll, and the call clears it again as it
    // stops.
    EncryptCancelFlag = true;
    EXPECT_EQ(EncryptFile(context, U16(input), U16(input), U16(Path("out.kvt")), kGroupId), kEncryptFileCancelled);
    EXPECT_FALSE(fs::exists(Path("out.kvt")));
    EXPECT_FALSE(EncryptCancelFlag);
    // The flag is polled once per buffer: the first one, all seven blocks of it, is the last.
    EXPECT_EQ(context.encBlocksDone.load(), 7);
}

TEST_F(LockedFileTest, CancelBeforeDecryptingCreatesNothing) {
    const fs::path locked = LockedSample(40);
    // Set before the call, the flag stops DecryptFile before it creates its output.
    DecryptCancelFlag = true;
    EXPECT_EQ(DecryptFile(context, U16(locked), U16(Path("out")), kGroupId, true), kDecryptFileCancelled);
    EXPECT_FALSE(fs::exists(Path("out")));
    EXPECT_FALSE(DecryptCancelFlag);
}

TEST_F(LockedFileTest, SourceHeldByAnotherOpenIsTriedFiveTimes) {
    const fs::path source = Path("held.txt");
    WriteBytes(source, Pattern(10));
    platform::File holder;
    // Held open for reading and writing, so the encrypter cannot read the source's times.
    ASSERT_EQ(holder.Open(U16(source), "r+b"), platform::FileResult::Ok);
    // The fake clock records sleeps instead of waiting; five tries mean four 250 ms pauses between
    // them.
    platform::ScopedFakeClock clock(1'700'000'000);
    EXPECT_EQ(EncryptFile(context, U16(source), U16(source), U16(Path("out.kvt")), kGroupId),
              kEncryptFileSourceTimesUnreadable);
    EXPECT_EQ(clock.Sleeps(), std::vector<std::chrono::milliseconds>(4, std::chrono::milliseconds(250)));
}

struct LockFailureCase {
    const char* name;
    // The header source is the file whose times are read, the input is the file encrypted, and the
    // output is the locked file written.
    const char* headerSource;
    const char* input;
    const char* output;
    int expected;
    friend void PrintTo(const LockFailureCase& c, std::ostream* os) { *os << c.name; }
};

class LockFailureTest : public LockedFileTest, public ::testing::WithParamInterface<LockFailureCase> {};

TEST_P(LockFailureTest, ReportsWhichStepFailed) {
    const LockFailureCase& c = GetParam();
    WriteBytes(Path("present.txt"), Pattern(10));
    fs::create_directories(Path("folder"));
    EXPECT_EQ(EncryptFile(context, U16(Path(c.headerSource)), U16(Path(c.input)), U16(Path(c.output)), kGroupId),
              c.expected);
}

// A folder as header source fails like a missing one, at reading its times.
INSTANTIATE_TEST_SUITE_P(Steps, LockFailureTest,
                         ::testing::Values(LockFailureCase{"SourceIsAFolder", "folder", "present.txt", "out.kvt",
                                                           kEncryptFileSourceTimesUnreadable},
                                           LockFailureCase{"SourceMissing", "missing.txt", "present.txt", "out.kvt",
                                                           kEncryptFileSourceTimesUnreadable},
                                           LockFailureCase{"InputMissing", "present.txt", "missing.txt", "out.kvt",
                                                           kEncryptFileInputNotOpened},
                                           LockFailureCase{"OutputFolderMissing", "present.txt", "present.txt",
                                                           "missing/out.kvt", kEncryptFileOutputNotCreated}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockedFileTest, FullDiskIsReportedAsAShortWrite) {
    const fs::path input = Path("input.txt");
    WriteBytes(input, Pattern(1000));
    {
        platform::ScopedFault fault(platform::FaultPoint::Write, 500, platform::FileResult::DiskFull);
        EXPECT_EQ(EncryptFile(context, U16(input), U16(input), U16(Path("out.kvt")), kGroupId), kEncryptFileWriteShort);
    }
    // The lock for the unlock half is made after the fault's scope has closed.
    const fs::path locked = LockedSample(1000);
    {
        platform::ScopedFault fault(platform::FaultPoint::Write, 500, platform::FileResult::DiskFull);
        // When its output cannot be written, the unlock answers with a digest mismatch and leaves
        // no output.
        EXPECT_EQ(DecryptFile(context, U16(locked), U16(Path("out")), kGroupId, true), kDecryptFileDigestMismatch);
    }
    EXPECT_FALSE(fs::exists(Path("out")));
}

// The share of a file's pages that sit in the page cache.
double ResidentShare(const fs::path& path) {
    // Maps the file and asks mincore which of its pages are resident; bit 0 of each entry marks a
    // page held in memory.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto size = static_cast<std::size_t>(fs::file_size(path));
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // One entry per page, with the size rounded up: a 17 MiB file with 4 KiB pages gives 4,352
    // entries.
    std::vector<unsigned char> resident((size + page - 1) / page);
    // The share is -1 when the mapping or mincore fails, as it does for an empty file, which
    // cannot be mapped.
    const bool known = mapped != MAP_FAILED && ::mincore(mapped, size, resident.data()) == 0;
    if (mapped != MAP_FAILED) {
        ::munmap(mapped, size);
    }
    return known ? static_cast<double>(std::count_if(resident.begin(), resident.end(),
                                                     [](unsigned char flags) { return (flags & 1) != 0; })) /
                       static_cast<double>(resident.size())
                 : -1;
}

// A folder's archive is unpacked right after its unlock: it must not have to come back from the disk.
TEST_F(LockedFileTest, AnOutputThatIsReadAgainStaysInThePageCache) {
    const fs::path locked = LockedSample(17 << 20);
    const fs::path out = Path("archive.zip");
    // PlainOutputUse::ReadAgain asks for the output to stay cached; more than 90% of its pages
    // must still be resident after the call.
    ASSERT_EQ(UnlockToPlainFile(context, U16(locked), U16(out), kGroupId, true, PlainOutputUse::ReadAgain),
              kDecryptFileDone);
    EXPECT_GT(ResidentShare(out), 0.9);
    // The content is read only after the residency check, since reading it would bring the pages
    // back in.
    EXPECT_EQ(ReadBytes(out), Pattern(17 << 20));
}

TEST_F(LockedFileTest, OnePassUnlockRefusesDamageAndCancelAndLeavesNoOutput) {
    // 300,000 bytes, so the flipped byte at 360 + 280,000 lies deep in the body, far from its
    // first block.
    const fs::path locked = LockedSample(300'000);
    const fs::path out = Path("out.bin");
    EXPECT_EQ(UnlockToPlainFile(context, U16(locked), U16(out), kOtherGroupId, true), kDecryptFileDigestMismatch);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(UnlockToPlainFile(context, U16(locked), U16(out), kGroupId, false), kDecryptFileVerifiedOnly);
    EXPECT_FALSE(fs::exists(out));
    // The refused call clears the cancel flag, so the next call runs normally.
    DecryptCancelFlag = true;
    EXPECT_EQ(UnlockToPlainFile(context, U16(locked), U16(out), kGroupId, true), kDecryptFileCancelled);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(DecryptCancelFlag);
    FlipByte(locked, 360 + 280'000);
    EXPECT_EQ(UnlockToPlainFile(context, U16(locked), U16(out), kGroupId, true), kDecryptFileDigestMismatch);
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(LockedFileTest, InMemoryFormsStopOnCancelAndKeepNothing) {
    const Bytes original = Pattern(300'000);
    Bytes locked;
    EncryptCancelFlag = true;
    // A cancelled lock into memory leaves the output vector empty and clears the flag, so the call
    // that follows succeeds.
    EXPECT_EQ(LockPlainBytes(context, HeaderTimes{}, 0, u"a.bin", original, locked, kGroupId), kEncryptFileCancelled);
    EXPECT_TRUE(locked.empty());
    EXPECT_FALSE(EncryptCancelFlag);
    ASSERT_EQ(LockPlainBytes(context, HeaderTimes{}, 0, u"a.bin", original, locked, kGroupId), kEncryptFileDone);
    Bytes plain;
    DecryptCancelFlag = true;
    EXPECT_EQ(UnlockToPlainBytes(context, locked, plain, kGroupId), kDecryptFileCancelled);
    EXPECT_TRUE(plain.empty());
    EXPECT_FALSE(DecryptCancelFlag);
    // plain is filled first, so the wrong key is seen to empty it rather than leave earlier bytes.
    plain = original;
    EXPECT_EQ(UnlockToPlainBytes(context, locked, plain, kOtherGroupId), kDecryptFileDigestMismatch);
    EXPECT_TRUE(plain.empty());
}

// A Cancel while a large body is read ahead stops the encryption where it is, not at the end.
TEST_F(LockedFileTest, CancelHalfWayThroughALargeBodyStopsThere) {
    const fs::path plain = Path("plain.dat");
    constexpr std::size_t kSize = 24 << 20;
    WriteBytes(plain, Pattern(kSize));
    // static, because the hook is a capture-free lambda that must still count across its calls.
    static std::atomic<int> writes;
    writes = 0;
    platform::SetStepHook([](platform::FaultPoint point) {
        // The eighth write of a 24 MiB lock sets the cancel flag, which the encrypter must then
        // see long before the body's end.
        if (point == platform::FaultPoint::Write && ++writes == 8) {
            EncryptCancelFlag = true;
        }
    });
    const int result = LockPlainFile(context, HeaderTimes{}, 0, U16(plain), U16(Path("out.kvt")), kGroupId);
    // The hook is removed right after the call, before any check, so it does not outlive the test.
    platform::SetStepHook(nullptr);
    EXPECT_EQ(result, kEncryptFileCancelled);
    EXPECT_FALSE(fs::exists(Path("out.kvt")));
    EXPECT_FALSE(EncryptCancelFlag);
    EXPECT_GT(context.encBlocksDone.load(), 0);
    // Fewer than half the blocks done shows that the stop came soon after the cancel, not at the
    // end of the read-ahead.
    EXPECT_LT(context.encBlocksDone.load(), context.encBlocksTotal.load() / 2);
}

// Runs `body` in a child process that can start no thread, as another user when run as root (the
// limit does not bind root); its exit code, 99 when it did not exit, or 100 when no such process
// could be made.
int WithoutThreads(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // In the child, _exit leaves without running the parent's exit handlers or flushing its copied
    // stdio buffers.
    if (pid == 0) {
        // A process limit of zero keeps the child from creating threads; root is not bound by it,
        // so root first drops to another uid.
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0 || (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0)) {
            ::_exit(100);
        }
        // If a thread still starts, the limit did not hold, and the child reports 100 so that the
        // test is skipped.
        try {
            std::thread([] {}).join();
            ::_exit(100);
        } catch (const std::system_error&) {
        }
        ::_exit(body());
    }
    int status = 0;
    // 100 too when fork or waitpid fails, so the caller skips rather than fails.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        return 100;
    }
    // A child that a throw or a signal ended failed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// A body read ahead, or written by direct I/O, needs its threads: without them the lock fails and
// says so, and nothing passes for a locked file.
TEST_F(LockedFileTest, LockWhoseThreadsCannotStartFails) {
    // Where the child, another user, may read and write: the test's own folders (its TMPDIR too)
    // are private.
    std::string folder = "/tmp/kestrum-threads-XXXXXX";
    // Opened to all users after mkdtemp, so the child running as another uid can read the inputs
    // and write the locked files beside them.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const fs::path shared = folder;
    fs::permissions(shared, fs::perms::all);
    const fs::path readAhead = shared / "read-ahead.dat";
    const fs::path direct = shared / "direct.dat";
    // The two sizes pick the two threaded paths named in the failure message: 3 MiB for the
    // read-ahead and 17 MiB for the direct writer.
    WriteBytes(readAhead, Pattern(3 << 20));
    WriteBytes(direct, Pattern(17 << 20));
    fs::permissions(readAhead, fs::perms::all);
    fs::permissions(direct, fs::perms::all);
    // The child returns 1 for a wrong read-ahead answer, 2 for a wrong direct-write answer and 3
    // for both; 0 means both locks failed as expected.
    const int failures = WithoutThreads([&] {
        const auto lock = [&](const fs::path& plain) {
            return LockPlainFile(context, HeaderTimes{}, 0, U16(plain), U16(fs::path(plain) += ".kvt"), kGroupId);
        };
        return (lock(readAhead) == kEncryptFileNoMemoryForInput ? 0 : 1) +
               (lock(direct) == kEncryptFileWriteShort ? 0 : 2);
    });
    // The shared folder is removed before a skip or failure is reported, so it does not outlive
    // the test.
    fs::remove_all(shared);
    if (failures == 100) {
        GTEST_SKIP() << "no process without threads could be made";
    }
    EXPECT_EQ(failures, 0) << "1: the read-ahead's thread, 2: the direct writer's threads";
}

TEST_F(LockedFileTest, OnePassLockStopsOnCancelAndRefusesFourGibibytes) {
    const fs::path plain = Path("plain.dat");
    WriteBytes(plain, Pattern(300'000));
    EncryptCancelFlag = true;
    EXPECT_EQ(LockPlainFile(context, HeaderTimes{}, 0, U16(plain), U16(Path("out.kvt")), kGroupId),
              kEncryptFileCancelled);
    EXPECT_FALSE(fs::exists(Path("out.kvt")));
    EXPECT_FALSE(EncryptCancelFlag);
    // resize_file extends the plain file to 4,294,967,296 bytes (2^32), and the one-pass lock
    // refuses it with its own answer.
    fs::resize_file(plain, 4'294'967'296ull);
    EXPECT_EQ(LockPlainFile(context, HeaderTimes{}, 0, U16(plain), U16(Path("out.kvt")), kGroupId),
              kLockPlainFileTooLarge);
}

} // namespace
} // namespace kestrum::core
