// The ignore list file: its plain bytes inside the encrypted list, reading it back, what a damaged
// or missing list reads as, and an old list that survives a failed save.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "core/format/list_file.h"
#include "core/settings/ignore_list.h"
#include "core/settings/ignore_list_text.h"
#include "platform/fault_injection.h"
#include "platform/file_attributes.h"
#include "platform/text.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core::settings {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using List = std::vector<std::u16string>;

// Reads a whole file as bytes. A file that cannot be opened gives an empty vector.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class IgnoreListTest : public test::FreshUserTest {
protected:
    // Disarms every injected fault after each test, so a fault armed in one test never reaches the
    // next.
    void TearDown() override { platform::DisarmAllFaults(); }

    // The encrypted list that SaveIgnoreList writes and ReadIgnoreList reads back.
    fs::path ListPath() const { return user.dataHome() / "Kestrum" / "ignorelst.gid"; }
    // The plain twin. Every test here expects it to be gone once a save or read has returned, a
    // failed save included.
    fs::path TwinPath() const { return user.dataHome() / "Kestrum" / "ignorelst.tmp"; }

    // The plain content as the list file holds it.
    Bytes PlainOfList() {
        // Decrypts the saved list into a scratch file in the home folder and returns that file's
        // bytes, so a test sees exactly what the encrypted list holds.
        const std::u16string out = platform::FromUtf8((user.home() / "plain.bin").string());
        EXPECT_EQ(DecryptListFile(context, platform::FromUtf8(ListPath().string()), out), kDecryptListFileDone);
        return ReadBytes(user.home() / "plain.bin");
    }

    List Read() {
        // Seeded with a stale entry, so a read that appends to the list instead of replacing it
        // fails the comparison.
        List list{u"left over"};
        EXPECT_EQ(ReadIgnoreList(context, list), kIgnoreListRead);
        return list;
    }

    // One cipher context shared by every save, read and decrypt within a test.
    CipherContext context;
};

TEST_F(IgnoreListTest, PathsAreInTheDataFolder) {
    EXPECT_EQ(IgnoreListPath(), platform::FromUtf8(ListPath().string()));
    EXPECT_EQ(IgnoreListPlainPath(), platform::FromUtf8(TwinPath().string()));
}

TEST_F(IgnoreListTest, SavedListHoldsUtf16WithMarkAndCrLf) {
    ASSERT_EQ(SaveIgnoreList(context, {u"txt", u"日本", u".Doc"}), kIgnoreListSaved);
    // The mark FF FE comes first. Then each entry follows in UTF-16 with the low byte first and CR
    // LF after it, the last entry included, so 日 (U+65E5) is stored as E5 65.
    const Bytes expected = {0xFF, 0xFE, 't',  0, 'x', 0, 't', 0, 0x0D, 0, 0x0A, 0, 0xE5, 0x65, 0x2C, 0x67,
                            0x0D, 0,    0x0A, 0, '.', 0, 'D', 0, 'o',  0, 'c',  0, 0x0D, 0,    0x0A, 0};
    EXPECT_EQ(PlainOfList(), expected);
    EXPECT_FALSE(fs::exists(TwinPath()));
    EXPECT_EQ(Read(), (List{u"txt", u"日本", u".Doc"}));
    EXPECT_FALSE(fs::exists(TwinPath()));
}

// With no entries nothing follows the mark, not even a line end, and reading it back gives no
// entries.
TEST_F(IgnoreListTest, EmptyListIsTheMarkAlone) {
    ASSERT_EQ(SaveIgnoreList(context, {}), kIgnoreListSaved);
    EXPECT_EQ(PlainOfList(), (Bytes{0xFF, 0xFE}));
    EXPECT_EQ(Read(), List{});
}

// A missing file and a file of five bytes that cannot be decrypted both return
// kIgnoreListUnreadable, and both clear the caller's list instead of keeping its old entry.
TEST_F(IgnoreListTest, MissingOrDamagedListReadsEmpty) {
    List list{u"x"};
    EXPECT_EQ(ReadIgnoreList(context, list), kIgnoreListUnreadable);
    EXPECT_TRUE(list.empty());

    fs::create_directories(ListPath().parent_path());
    std::ofstream(ListPath(), std::ios::binary) << "short";
    list = {u"x"};
    EXPECT_EQ(ReadIgnoreList(context, list), kIgnoreListUnreadable);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(fs::exists(TwinPath()));
}

// A read-only twin left over from an earlier run must not stop the save. Afterwards the twin is
// gone and the new list reads back.
TEST_F(IgnoreListTest, StaleReadOnlyTwinGivesWay) {
    fs::create_directories(TwinPath().parent_path());
    std::ofstream(TwinPath(), std::ios::binary) << "old plain text";
    ASSERT_TRUE(platform::SetFileAttributes(platform::FromUtf8(TwinPath().string()), platform::kFileAttributeReadOnly));
    ASSERT_EQ(SaveIgnoreList(context, {u"pdf"}), kIgnoreListSaved);
    EXPECT_FALSE(fs::exists(TwinPath()));
    EXPECT_EQ(Read(), List{u"pdf"});
}

// One way a save can fail: where the fault is armed, how far the work gets before it, and the
// status SaveIgnoreList must then return.
struct FailedSave {
    const char* name;
    platform::FaultPoint point;
    // Bytes or calls that still go through before the failure.
    std::uint64_t after;
    int result;
};

void PrintTo(const FailedSave& c, std::ostream* os) {
    *os << c.name;
}

class FailedSaveTest : public IgnoreListTest, public ::testing::WithParamInterface<FailedSave> {};

// The new plain text {"exe", "bat"} is 2 + 2 * 10 bytes long.
const FailedSave kFailedSaves[] = {
    {"plain_twin_not_written", platform::FaultPoint::Write, 4, kIgnoreListPlainNotWritten},
    {"length_field_not_written", platform::FaultPoint::Write, 22, kIgnoreListNotEncrypted},
    {"body_short", platform::FaultPoint::Write, 22 + 8 + 16 + 5, kIgnoreListNotEncrypted},
    {"not_renamed_into_place", platform::FaultPoint::Rename, 0, kIgnoreListNotEncrypted},
};

// A good list is saved first, then a second save fails at the injected fault. The old file must
// survive byte for byte, still read back, and leave nothing else beside it.
TEST_P(FailedSaveTest, OldListStays) {
    const FailedSave& c = GetParam();
    ASSERT_EQ(SaveIgnoreList(context, {u"txt", u"docx"}), kIgnoreListSaved);
    const Bytes before = ReadBytes(ListPath());
    {
        // The fault lasts only for this block, so the reads below run without it. With after = 4,
        // four bytes go through and the next write gets DiskFull.
        platform::ScopedFault fault(c.point, c.after, platform::FileResult::DiskFull);
        EXPECT_EQ(SaveIgnoreList(context, {u"exe", u"bat"}), c.result);
    }
    EXPECT_EQ(ReadBytes(ListPath()), before);
    EXPECT_EQ(Read(), (List{u"txt", u"docx"}));
    EXPECT_FALSE(fs::exists(TwinPath()));
    // Nothing of the failed attempt is left in the folder.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(ListPath().parent_path())) {
        ++entries;
    }
    // Only the list file may remain: neither the twin nor any partly written file from the failed
    // attempt.
    EXPECT_EQ(entries, 1u);
}

// Each case is named after its name field, so a failure shows which save step broke.
INSTANTIATE_TEST_SUITE_P(IgnoreList, FailedSaveTest, ::testing::ValuesIn(kFailedSaves),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrum::core::settings
