// The item layer on its own: what GetItem makes of names, times and attributes, and the states of
// reader and writer.
#include <gtest/gtest.h>

#include "core/archive/archive_reader.h"
#include "core/archive/archive_writer.h"
#include "platform/clock.h"
#include "platform/file_attributes.h"
#include "platform/text.h"
#include "tests/core/archive/zip_test_files.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;
using test::CraftedEntry;

// A failed conversion is reported as a test failure, and the FileTime is still returned.
platform::FileTime Unix(std::int64_t seconds) {
    platform::FileTime time;
    EXPECT_TRUE(platform::FileTimeFromUnix(seconds, 0, time));
    return time;
}

// Writes an extra-field block: the id and the size, each as two little-endian bytes, then the
// data. A nonzero claimed size replaces the real one in the header; the data stays as given.
std::vector<std::uint8_t> Field(std::uint16_t id, const std::vector<std::uint8_t>& data, std::size_t claimed = 0) {
    const std::size_t size = claimed ? claimed : data.size();
    std::vector<std::uint8_t> field;
    field.reserve(4 + data.size());
    // Each value is truncated to its low byte, so value and value >> 8 give the little-endian
    // pair; for example, a size of 13 becomes bytes 13 and 0.
    for (const std::size_t value : {std::size_t{id}, std::size_t{id} >> 8, size, size >> 8}) {
        field.push_back(static_cast<std::uint8_t>(value));
    }
    for (const std::uint8_t byte : data) {
        field.push_back(byte);
    }
    return field;
}

// A flags byte followed by each time as four little-endian bytes, so three times give 13 bytes and
// one time gives 5.
std::vector<std::uint8_t> Stamp(std::uint8_t flags, std::vector<std::uint32_t> times) {
    std::vector<std::uint8_t> data = {flags};
    for (const std::uint32_t t : times) {
        for (int i = 0; i < 4; ++i) {
            data.push_back(static_cast<std::uint8_t>(t >> (8 * i)));
        }
    }
    return data;
}

class ItemLayerTest : public test::FreshUserTest {
protected:
    fs::path Archive() const { return user.root() / "a.zip"; }
    // One entry per archive: every call rewrites a.zip, opens a new reader and returns item 0, and
    // the reader closes when it goes out of scope.
    ArchiveItem ItemOf(const CraftedEntry& entry) {
        test::CraftArchive(Archive(), {entry});
        ArchiveReader reader;
        ArchiveItem item;
        EXPECT_EQ(reader.Open(test::U16(Archive())), ArchiveResult::Ok);
        EXPECT_EQ(reader.GetItem(0, item), ArchiveResult::Ok);
        return item;
    }
};

TEST_F(ItemLayerTest, TimesComeFromTheExtendedTimestampAsFarAsItReaches) {
    platform::ScopedTimeZone tz("UTC-9");
    // With no usable stamp, all three times fall back to this value, read from the entry's date
    // and time in the zone set above.
    const platform::FileTime dos = Unix(1620097200); // the crafted 2021-05-04 12:00:00 local, 03:00 UTC
    const std::uint32_t m = 1500000000, a = 1500000100, c = 1500000200;
    struct TimeCase {
        const char* label;
        std::vector<std::uint8_t> extra;
        platform::FileTime write, access, creation;
    };
    // The stamp comes after an unrelated field, so the reader must step over that field by its
    // stated size to find it.
    std::vector<std::uint8_t> afterOther = Field(0x000A, {1, 2, 3, 4});
    const auto stamp = Field(0x5455, Stamp(7, {m, a, c}));
    afterOther.insert(afterOther.end(), stamp.begin(), stamp.end());
    // With flags 7 the stamp announces three times, but the second case holds only one, so only
    // the write time is taken. The case that claims 13 bytes while holding 5 gives no time from
    // the stamp at all.
    const TimeCase cases[] = {
        {"all three", stamp, Unix(m), Unix(a), Unix(c)},
        {"the central form's five bytes", Field(0x5455, Stamp(7, {m})), Unix(m), dos, dos},
        {"access time only", Field(0x5455, Stamp(2, {a})), dos, Unix(a), dos},
        {"after another field", afterOther, Unix(m), Unix(a), Unix(c)},
        {"a field that claims more than is there", Field(0x5455, Stamp(7, {m}), 13), dos, dos, dos},
        {"a field without data", Field(0x5455, {}), dos, dos, dos},
        {"no extra field", {}, dos, dos, dos},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.label);
        CraftedEntry entry{"f", "x"};
        entry.localExtra = tc.extra;
        const ArchiveItem item = ItemOf(entry);
        EXPECT_EQ(item.writeTime, tc.write);
        EXPECT_EQ(item.accessTime, tc.access);
        EXPECT_EQ(item.creationTime, tc.creation);
    }
}

TEST_F(ItemLayerTest, AttributesFollowTheHostThatMadeTheEntry) {
    using namespace platform;
    struct AttributeCase {
        std::uint16_t versionMadeBy;
        std::uint32_t external;
        std::uint32_t attributes;
    };
    // The high byte of versionMadeBy names the host. For 0x0314 the mode in the upper half of the
    // external field decides: 0x81A4 reads as archive only, while 0x8124, without the write bits,
    // adds read-only.
    const AttributeCase cases[] = {
        {0x0B17, 0x81000021, kFileAttributeReadOnly | kFileAttributeArchive},
        {0x0014, 0x00000012, kFileAttributeHidden | kFileAttributeDirectory},
        {0x0A14, 0x01800001, kFileAttributeArchive}, // other hosts: the Unix bits, not the low byte
        {0x0314, 0x41ED0000, kFileAttributeDirectory | kFileAttributeArchive},
        {0x0314, 0x81A40000, kFileAttributeArchive},
        {0x0314, 0x81240000, kFileAttributeReadOnly | kFileAttributeArchive},
    };
    for (const auto& c : cases) {
        // Traced in hex, so a failing case is shown in the same form as the table.
        SCOPED_TRACE(testing::Message() << std::hex << c.versionMadeBy << " " << c.external);
        CraftedEntry entry{"f", "x"};
        entry.versionMadeBy = c.versionMadeBy;
        entry.externalAttributes = c.external;
        EXPECT_EQ(ItemOf(entry).attributes, c.attributes);
    }
}

TEST_F(ItemLayerTest, NamesAreCleanedUpAsRead) {
    struct NameCase {
        std::string stored;
        std::string name;
        bool changed;
    };
    // Leading slashes are dropped, backslashes become slashes and dot segments are resolved; a
    // ".." that cannot be resolved stays in front. Characters such as '*', ':', '?' and '<|>'
    // become '_'. Per the table, nameChanged is set only for the '?' and '<|>' cases.
    const NameCase cases[] = {
        {"a/b", "a/b", false},        {"//x/y", "x/y", false},
        {"a\\b", "a/b", false},       {"\\\\server\\share\\f", "server/share/f", false},
        {"a/../../x", "../x", false}, {"a/./../b", "b", false},
        {"a*b/c", "a_b/c", false},    {"a/b?c", "a/b_c", true},
        {"C:/x", "C_/x", false},      {"a/<|>", "a/___", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const ArchiveItem item = ItemOf(CraftedEntry{c.stored, "x"});
        EXPECT_EQ(platform::ToUtf8(item.name), c.name);
        EXPECT_EQ(item.nameChanged, c.changed);
    }
}

TEST_F(ItemLayerTest, ReaderStatesAndIndexes) {
    test::CraftArchive(Archive(), {{"a/"}, {"a/f", "x"}});
    ArchiveReader reader;
    ArchiveItem item;
    // GetItem before Open is BadArgument, not AlreadyClosed, which comes only after Close.
    EXPECT_EQ(reader.GetItem(0, item), ArchiveResult::BadArgument);
    ASSERT_EQ(reader.Open(test::U16(Archive())), ArchiveResult::Ok);
    EXPECT_EQ(reader.Open(test::U16(Archive())), ArchiveResult::NotReady);
    // Index -1 returns a summary rather than an entry: its index holds the number of entries (2
    // here) and its name stays empty.
    EXPECT_EQ(reader.GetItem(-1, item), ArchiveResult::Ok);
    EXPECT_EQ(item.index, 2);
    EXPECT_TRUE(item.name.empty());
    // Valid indexes run from 0 to count minus 1, plus -1; 2 is one past the end and -2 lies below
    // -1.
    for (const std::int32_t index : {2, -2}) {
        EXPECT_EQ(reader.GetItem(index, item), ArchiveResult::BadArgument) << index;
    }
    EXPECT_EQ(reader.GetItem(1, item), ArchiveResult::Ok);
    EXPECT_EQ(item.uncompressedSize, 1u);
    // An empty name is refused even before a base folder is set.
    EXPECT_EQ(reader.ExtractItem(1, u""), ArchiveResult::BadArgument);
    ASSERT_EQ(reader.SetBaseFolder(test::U16(user.root() / "base")), ArchiveResult::Ok);
    // Each name climbs out of the base, with forward or backward slashes, or is absolute.
    for (const char16_t* name : {u"../f", u"a/../../f", u"a\\..\\..\\f", u"/x/../f"}) {
        EXPECT_EQ(reader.ExtractItem(1, name), ArchiveResult::BadArgument) << platform::ToUtf8(name);
    }
    // The refused names would have landed at user.root()/f, one level above base.
    EXPECT_FALSE(fs::exists(user.root() / "f"));
    EXPECT_EQ(reader.ExtractItem(1, u"a/f"), ArchiveResult::Ok);
    EXPECT_EQ(test::ReadBytes(user.root() / "base" / "a" / "f"), "x");
    EXPECT_EQ(reader.Close(), ArchiveResult::Ok);
    EXPECT_EQ(reader.Close(), ArchiveResult::AlreadyClosed);
    EXPECT_EQ(reader.GetItem(0, item), ArchiveResult::AlreadyClosed);

    // Opening a file that does not exist gives ReadFailed, distinct from the state errors above.
    ArchiveReader missing;
    EXPECT_EQ(missing.Open(test::U16(user.root() / "missing.zip")), ArchiveResult::ReadFailed);
}

// Whoever computed the name (the update launcher once passed "/..../x" on), it never leaves the base.
TEST_F(ItemLayerTest, NamesThatWouldLeaveTheBaseFolderAreRefusedForFilesAndFolders) {
    test::CraftArchive(Archive(), {{"d/"}, {"d/f", "x"}});
    const fs::path outside = user.root() / "outside";
    const std::u16string hostile[] = {
        u"/....", u"/..../x", u"\\..\\x", u"//x", test::U16(outside / "x"), u"a/../../x", u"..",
    };
    ArchiveReader reader;
    ASSERT_EQ(reader.Open(test::U16(Archive())), ArchiveResult::Ok);
    ASSERT_EQ(reader.SetBaseFolder(test::U16(user.root() / "base")), ArchiveResult::Ok);
    // Entry 0 is a folder and entry 1 a file, so both kinds of extraction are checked against the
    // same names.
    for (const std::int32_t index : {0, 1}) {
        for (const std::u16string& name : hostile) {
            SCOPED_TRACE(platform::ToUtf8(name));
            EXPECT_EQ(reader.ExtractItem(index, name), ArchiveResult::BadArgument);
        }
    }
    // Nothing was made beside base or at the filesystem root.
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists("/...."));
    EXPECT_FALSE(fs::exists("/x"));
}

// A folder of the path swapped for a link while entries are extracted: the entries still land in the
// folder that was made, which stays held, never where the link points.
TEST_F(ItemLayerTest, AFolderSwappedForALinkBetweenEntriesIsNotFollowed) {
    test::CraftArchive(Archive(), {{"t/"}, {"t/sub/"}, {"t/sub/one", "1"}, {"t/sub/two", "2"}});
    const fs::path base = user.root() / "base";
    const fs::path victim = user.root() / "victim";
    fs::create_directories(victim);
    ArchiveReader reader;
    ASSERT_EQ(reader.Open(test::U16(Archive())), ArchiveResult::Ok);
    ASSERT_EQ(reader.SetBaseFolder(test::U16(base)), ArchiveResult::Ok);
    for (std::int32_t i = 0; i < 3; ++i) {
        // Extracting "t/sub/" makes the folder that the reader goes on holding for entry 3.
        ASSERT_EQ(reader.ExtractItem(i, i == 0 ? u"t/" : i == 1 ? u"t/sub/" : u"t/sub/one"), ArchiveResult::Ok);
    }
    // The real folder moves away and a link to victim takes its place before the last entry is
    // written.
    fs::rename(base / "t" / "sub", user.root() / "moved");
    fs::create_directory_symlink(victim, base / "t" / "sub");
    // Success with nothing in victim shows that the write went through the held folder, which now
    // sits at moved.
    EXPECT_EQ(reader.ExtractItem(3, u"t/sub/two"), ArchiveResult::Ok);
    EXPECT_FALSE(fs::exists(victim / "two"));
    EXPECT_EQ(test::ReadBytes(user.root() / "moved" / "two"), "2");

    // A new reader looks the steps up afresh and refuses the link.
    ArchiveReader again;
    // This reader has no held folders, so it walks t/sub afresh, meets the link and refuses both
    // the file and the folder.
    ASSERT_EQ(again.Open(test::U16(Archive())), ArchiveResult::Ok);
    ASSERT_EQ(again.SetBaseFolder(test::U16(base)), ArchiveResult::Ok);
    EXPECT_EQ(again.ExtractItem(2, u"t/sub/one"), ArchiveResult::CannotCreate);
    EXPECT_EQ(again.ExtractItem(1, u"t/sub/"), ArchiveResult::CannotCreate);
    EXPECT_TRUE(fs::is_empty(victim));
}

TEST_F(ItemLayerTest, TheBaseFolderMustLeaveRoomForItsSeparator) {
    test::CraftArchive(Archive(), {{"a/"}});
    ArchiveReader reader;
    ASSERT_EQ(reader.Open(test::U16(Archive())), ArchiveResult::Ok);
    // 1 + 258 characters plus the separator the reader appends make 260, which is refused; one
    // character fewer fits.
    EXPECT_EQ(reader.SetBaseFolder(u"/" + std::u16string(258, u'b')), ArchiveResult::CannotCreate); // 260 with "/"
    EXPECT_EQ(reader.SetBaseFolder(u"/" + std::u16string(257, u'b')), ArchiveResult::Ok);
    // The stored base has its separator appended: 258 characters given, 259 kept.
    EXPECT_EQ(reader.BaseFolder().size(), 259u);
    // A base that already ends in a separator of the same total length is accepted as given.
    EXPECT_EQ(reader.SetBaseFolder(u"/" + std::u16string(257, u'b') + u"/"), ArchiveResult::Ok);
    EXPECT_EQ(reader.SetBaseFolder(u""), ArchiveResult::BadArgument);
}

TEST_F(ItemLayerTest, WriterStates) {
    test::WriteBytes(user.root() / "src", "data");
    const std::u16string source = test::U16(user.root() / "src");
    ArchiveWriter writer;
    // AddFile before Create is BadArgument; AlreadyClosed comes only after Close.
    EXPECT_EQ(writer.AddFile(u"a/src", source), ArchiveResult::BadArgument);
    ASSERT_EQ(writer.Create(test::U16(Archive())), ArchiveResult::Ok);
    EXPECT_EQ(writer.Create(test::U16(Archive())), ArchiveResult::NotReady);
    EXPECT_EQ(writer.AddFolder(u""), ArchiveResult::BadArgument);
    // A missing source file is CannotCreate, and no entry is written for it.
    EXPECT_EQ(writer.AddFile(u"a/gone", test::U16(user.root() / "gone")), ArchiveResult::CannotCreate);
    // Neither refusal spoils the archive.
    EXPECT_EQ(writer.AddFolder(u"a"), ArchiveResult::Ok);
    // The backslash is stored as a slash; together with the folder stored as "a/", this is checked
    // at the end.
    EXPECT_EQ(writer.AddFile(u"a\\src", source), ArchiveResult::Ok);
    EXPECT_EQ(writer.Close(), ArchiveResult::Ok);
    EXPECT_EQ(writer.AddFolder(u"b"), ArchiveResult::AlreadyClosed);
    EXPECT_EQ(writer.Close(), ArchiveResult::AlreadyClosed);
    // Only the two successful adds are written, in order, confirming that the refused calls left
    // no entries.
    const auto fields = test::ReadHeaderFields(Archive());
    ASSERT_EQ(fields.entries.size(), 2u);
    EXPECT_EQ(fields.entries[0].name, "a/");
    EXPECT_EQ(fields.entries[1].name, "a/src");
}

} // namespace
} // namespace kestrum::core
