// Encrypted list files and the key-store body: layout, round trips, the marked length, and an old
// list that survives a failed rewrite.
#include <cstring>
#include <filesystem>
#include <ostream>

#include <gtest/gtest.h>

#include "core/cipher/aes.h"
#include "core/cipher/built_in_passphrase.h"
#include "core/cipher/key_text.h"
#include "core/format/list_file.h"
#include "platform/fault_injection.h"
#include "platform/file_attributes.h"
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

// Reads the first eight bytes of a list file as a little-endian integer, top bit included, so a
// marked store body of 17 bytes reads as 0x8000000000000000 | 17.
std::uint64_t LengthField(const Bytes& file) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = value << 8 | file[static_cast<std::size_t>(i)];
    }
    return value;
}

// Each test works under a fresh user's home, so it starts with its own files.
class ListFileTest : public test::FreshUserTest {
protected:
    fs::path Path(const std::string& name) const { return user.home() / name; }

    // Still returns the file after recording a failed open, so the test goes on to the step that
    // uses it and reports that too.
    platform::File Open(const fs::path& path, const char* mode) {
        platform::File file;
        EXPECT_EQ(file.Open(U16(path), mode), platform::FileResult::Ok) << path;
        return file;
    }

    // The body takes whatever schedules the caller made; the built-in key lets the list reader
    // open the same file.
    void MakeStoreSchedules() {
        std::uint8_t key[32] = {};
        KeyFromText(key, BuiltInPassphrase());
        MakeEncryptKeySchedule(key, context.encryptSchedule);
        MakeDecryptKeySchedule(key, context.decryptSchedule);
    }

    // Shared by every call in a test; MakeStoreSchedules fills its key schedules for the
    // store-body test.
    CipherContext context;
};

class ListFileSizeTest : public ListFileTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ListFileSizeTest, RoundTripsUnderTheBuiltInKey) {
    const std::size_t size = GetParam();
    const Bytes plain = Pattern(size, 7);
    WriteBytes(Path("list.txt"), plain);
    ASSERT_EQ(EncryptListFile(context, U16(Path("list.txt")), U16(Path("list.gid"))), kEncryptListFileDone);

    const Bytes list = ReadBytes(Path("list.gid"));
    // A list is a 40-byte head plus the plain size rounded up to whole 16-byte blocks: 17 bytes
    // give 40 + 32 = 72, and 0 bytes give the head alone.
    ASSERT_EQ(list.size(), 40 + (size + 15) / 16 * 16);
    EXPECT_EQ(LengthField(list), size);
    if (size > 0) {
        // The first block opens with the built-in passphrase's key, chained from the random block.
        std::uint8_t key[32] = {};
        KeyFromText(key, BuiltInPassphrase());
        AesDecryptSchedule schedule;
        MakeDecryptKeySchedule(key, schedule);
        std::uint8_t chain[16];
        // The chaining block stored at offset 8 precedes the first body block at offset 40.
        std::memcpy(chain, list.data() + 8, 16);
        std::uint8_t first[16];
        ASSERT_EQ(DecryptBlockCbc(list.data() + 40, first, chain, schedule), kBlockDone);
        // Only min(size, 16) bytes are compared, since a shorter plain is padded inside the block.
        EXPECT_EQ(std::memcmp(first, plain.data(), std::min<std::size_t>(size, 16)), 0);
    }
    EXPECT_EQ(platform::GetFileAttributes(U16(Path("list.gid"))) & platform::kFileAttributeReadOnly, 0u);

    ASSERT_EQ(DecryptListFile(context, U16(Path("list.gid")), U16(Path("back.txt"))), kDecryptListFileDone);
    EXPECT_EQ(ReadBytes(Path("back.txt")), plain);
    // The decrypted list can be read and written by its owner only.
    EXPECT_EQ(fs::status(Path("back.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// The in-memory forms write and read the same bytes as the file forms; the empty list comes with an
// empty buffer.
TEST_P(ListFileSizeTest, InMemoryFormsMatchTheFiles) {
    const std::size_t size = GetParam();
    const Bytes plain = Pattern(size, 3);
    Bytes list;
    ASSERT_EQ(EncryptListBytes(context, plain, list), 0);
    ASSERT_EQ(list.size(), 40 + (size + 15) / 16 * 16);
    EXPECT_EQ(LengthField(list), size);
    WriteBytes(Path("list.gid"), list);
    ASSERT_EQ(DecryptListFile(context, U16(Path("list.gid")), U16(Path("back.txt"))), kDecryptListFileDone);
    EXPECT_EQ(ReadBytes(Path("back.txt")), plain);

    WriteBytes(Path("list.txt"), plain);
    ASSERT_EQ(EncryptListFile(context, U16(Path("list.txt")), U16(Path("file.gid"))), kEncryptListFileDone);
    // PlainBytesRoom sizes the buffer from the list's length; kept then says how many of those
    // bytes are plain, and the buffer is cut there before the compare.
    Bytes back(PlainBytesRoom(list.size()));
    std::size_t kept = 0;
    ASSERT_EQ(DecryptListBytes(context, ReadBytes(Path("file.gid")), back, kept), 0);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(kept)), plain);
}

// The empty list, sizes on each side of the 16-byte block edge, two whole blocks, and a list of
// many blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, ListFileSizeTest, ::testing::Values(0, 15, 16, 17, 32, 100'000));

TEST_F(ListFileTest, ReplacesAReadOnlyListAndKeepsItWhenTheRewriteFails) {
    const fs::path folder = Path("lists");
    fs::create_directories(folder);
    const fs::path listPath = folder / "list.gid";
    WriteBytes(Path("old.txt"), Pattern(50, 1));
    ASSERT_EQ(EncryptListFile(context, U16(Path("old.txt")), U16(listPath)), kEncryptListFileDone);
    // The read-only mark shows that a rewrite can replace a list the user has made read-only.
    ASSERT_TRUE(platform::SetFileAttributes(U16(listPath), platform::kFileAttributeReadOnly));
    const Bytes old = ReadBytes(listPath);

    WriteBytes(Path("new.txt"), Pattern(5000, 2));
    {
        // The injected full-disk write makes this encryption end short; the fault's scope closes
        // before the retry below.
        platform::ScopedFault fault(platform::FaultPoint::Write, 100, platform::FileResult::DiskFull);
        EXPECT_EQ(EncryptListFile(context, U16(Path("new.txt")), U16(listPath)), kEncryptListFileWriteShort);
    }
    // The old list is still there byte for byte, and the folder holds nothing else, so the failed
    // rewrite neither touched it nor left a file beside it.
    EXPECT_EQ(ReadBytes(listPath), old);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "no temporary left beside the list";

    // With no fault, the same call replaces the read-only list, and the new content decrypts.
    ASSERT_EQ(EncryptListFile(context, U16(Path("new.txt")), U16(listPath)), kEncryptListFileDone);
    ASSERT_EQ(DecryptListFile(context, U16(listPath), U16(Path("back.txt"))), kDecryptListFileDone);
    EXPECT_EQ(ReadBytes(Path("back.txt")), Pattern(5000, 2));
}

TEST_F(ListFileTest, StoreBodyMarksItsLengthAndIsCutOnlyByItsOwnReader) {
    MakeStoreSchedules();
    const Bytes image = Pattern(17, 3);
    WriteBytes(Path("store.img"), image);
    ASSERT_EQ(EncryptStoreBody(context, Open(Path("store.img"), "rb"), Open(Path("store.gid"), "wb")), kStoreBodyDone);
    const Bytes store = ReadBytes(Path("store.gid"));
    // 17 image bytes become the 40-byte head and two blocks, 72 bytes in all, and the length's top
    // bit marks a store body.
    ASSERT_EQ(store.size(), 40u + 32u);
    EXPECT_EQ(LengthField(store), 0x8000000000000000ull | 17);

    // The caller reads the length to tell the forms apart before it hands the file over.
    platform::File opened = Open(Path("store.gid"), "rb");
    std::uint8_t length[8];
    // DecryptStoreBody takes the file positioned after these eight bytes, as the caller leaves it.
    ASSERT_EQ(opened.Read(length, sizeof length), sizeof length);
    ASSERT_EQ(DecryptStoreBody(context, std::move(opened), Open(Path("back.img"), "wb")), kStoreBodyDone);
    EXPECT_EQ(ReadBytes(Path("back.img")), image);

    // The list reader takes the marked length as no length at all and writes every block whole.
    ASSERT_EQ(DecryptListFile(context, U16(Path("store.gid")), U16(Path("whole.img"))), kDecryptListFileDone);
    // Two whole blocks of output: the 17 image bytes, then 15 zero bytes of padding.
    Bytes padded = image;
    padded.resize(32, 0);
    EXPECT_EQ(ReadBytes(Path("whole.img")), padded);
}

struct ListFailureCase {
    const char* name;
    const char* list;
    const char* output;
    int expected;
    friend void PrintTo(const ListFailureCase& c, std::ostream* os) { *os << c.name; }
};

class ListFailureTest : public ListFileTest, public ::testing::WithParamInterface<ListFailureCase> {};

TEST_P(ListFailureTest, ReportsWhichStepFailed) {
    const ListFailureCase& c = GetParam();
    // 39 bytes is one short of the 40-byte head, so this list opens but fails at its first read.
    WriteBytes(Path("short.gid"), Bytes(39, 0));
    WriteBytes(Path("plain.txt"), Pattern(20));
    ASSERT_EQ(EncryptListFile(context, U16(Path("plain.txt")), U16(Path("good.gid"))), kEncryptListFileDone);
    // Every fixture is made for each case, so whichever list a case names exists, or is missing,
    // as that case needs.
    EXPECT_EQ(DecryptListFile(context, U16(Path(c.list)), U16(Path(c.output))), c.expected);
}

// A missing list, a missing output folder and a list too short for its head each give their own
// answer.
INSTANTIATE_TEST_SUITE_P(
    Steps, ListFailureTest,
    ::testing::Values(ListFailureCase{"ListMissing", "missing.gid", "out.txt", kDecryptListFileListNotOpened},
                      ListFailureCase{"OutputFolderMissing", "good.gid", "none/out.txt",
                                      kDecryptListFileOutputNotCreated},
                      ListFailureCase{"ShorterThanItsHead", "short.gid", "out.txt", kDecryptListFileReadFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing plain input and a target in a folder that does not exist give different answers, so
// the caller can tell which file was at fault.
TEST_F(ListFileTest, EncryptReportsMissingPlainAndTarget) {
    EXPECT_EQ(EncryptListFile(context, U16(Path("missing.txt")), U16(Path("list.gid"))),
              kEncryptListFilePlainNotOpened);
    WriteBytes(Path("plain.txt"), Pattern(20));
    EXPECT_EQ(EncryptListFile(context, U16(Path("plain.txt")), U16(Path("none/list.gid"))),
              kEncryptListFileTargetNotCreated);
}

} // namespace
} // namespace kestrum::core
