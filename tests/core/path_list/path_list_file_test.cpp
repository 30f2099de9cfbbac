// Path-list files: the writers' bytes, the reader's rules, and which lists the reader deletes.
#include "core/path_list/path_list_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/code_page.h"
#include "tests/core/path_list/list_test_files.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;
using test::U16;

// Short local names for the shared list helpers; Utf16 gives little-endian bytes with no byte
// order mark.
Bytes Utf16(std::u16string_view text) {
    return test::Utf16Bytes(text);
}
void WriteBytes(const fs::path& path, const Bytes& bytes) {
    test::WriteFileBytes(path, bytes);
}
Bytes ReadBytes(const fs::path& path) {
    return test::ReadFileBytes(path);
}
fs::path TempFolder() {
    return test::TempListFolder();
}

class ListFileTest : public kestrum::test::FreshUserTest {};

// One reader case: the file's bytes, the paths they must add, and the ANSI code page in force.
struct ContentCase {
    const char* name;
    Bytes bytes;
    std::vector<std::u16string> expected;
    unsigned ansi = 1252;
};

class PathListContentTest : public kestrum::test::FreshUserTest, public testing::WithParamInterface<ContentCase> {};

TEST_P(PathListContentTest, ReadsTheCompleteLines) {
    const auto& c = GetParam();
    // The OEM page follows the ANSI page for 932 and is 437 otherwise.
    platform::ScopedCodePages pages(c.ansi, c.ansi == 932 ? 932 : 437);
    const fs::path list = user.home() / "list.txt";
    WriteBytes(list, c.bytes);
    // The vector starts with an entry, so the test shows that the reader appends after it and
    // keeps it.
    std::vector<std::u16string> paths{u"before"};
    EXPECT_EQ(ReadPathListFile(U16(list), paths), kPathListRead);
    std::vector<std::u16string> expected{u"before"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(paths, expected);
}

// Lines end only at CR LF, so a last line without it and an LF-only file give nothing, while a
// lone LF inside a line is kept. Leading control units are skipped, all quotes at both ends are
// stripped while inner ones stay, a line holding NUL is dropped, U+FFFF ends reading, a byte order
// mark stays in the first path, and an odd last byte is ignored. Lines up to 4096 units stay
// whole; longer ones keep 4096 units plus an ellipsis. Bytes that are not UTF-16 are read in the
// ANSI page, where 0x93 in 1252 is U+201C.
INSTANTIATE_TEST_SUITE_P(
    Lists, PathListContentTest,
    testing::Values(
        ContentCase{"TargetForm", Utf16(u"/a/b c\r\n/d\r\n"), {u"/a/b c", u"/d"}},
        ContentCase{"ExtensionForm", Utf16(u"\"/a/x\"\r\n\"/a/y\"\r\n"), {u"/a/x", u"/a/y"}},
        ContentCase{"LastLineWithoutCrLfIsNotTaken", Utf16(u"\"/a/x\"\r\n\"/a/y\""), {u"/a/x"}},
        ContentCase{"LfOnlyGivesNothing", Utf16(u"/a/x\n/a/y\n"), {}},
        ContentCase{"ByteOrderMarkStaysInFirstPath", Utf16(u"\uFEFF/a/x\r\n/a/y\r\n"), {u"\uFEFF/a/x", u"/a/y"}},
        ContentCase{"UFFFFEndsTheFile", Utf16(u"/a/x\r\n/a/\uFFFFy\r\n/a/z\r\n"), {u"/a/x"}},
        ContentCase{"OnlyQuotesGiveEmptyPaths", Utf16(u"\"\r\n\"\"\r\n"), {u"", u""}},
        ContentCase{"QuotesInsideAndBlanksKept", Utf16(u"\"\" /a/\"q\" \"\"\"\r\n"), {u" /a/\"q\" "}},
        ContentCase{"LeadingControlUnitsSkipped", Utf16(u"\r\n\r\n\t/a/x\r\n"), {u"/a/x"}},
        ContentCase{"LoneLfInsideLineKept", Utf16(u"/a/x\ny\r\n"), {u"/a/x\ny"}},
        ContentCase{"LineHoldingNulDropped", Utf16(std::u16string(u"/a/x\0.kvt\r\n/a/y\r\n", 17)), {u"/a/y"}},
        ContentCase{"OddLastByteIgnored", Utf16(u"/a/x\r\n") + Bytes(1, 'z'), {u"/a/x"}},
        ContentCase{
            "LongPathKeptWhole", Utf16(u"/" + std::u16string(300, u'n') + u"\r\n"), {u"/" + std::u16string(300, u'n')}},
        ContentCase{"PathOfTheLimitKeptWhole",
                    Utf16(std::u16string(4096, u'n') + u"\r\n/e\r\n"),
                    {std::u16string(4096, u'n'), u"/e"}},
        ContentCase{"HugeLineCutAndMarked",
                    Utf16(std::u16string(5'000'000, u'n') + u"\r\n/e\r\n"),
                    {std::u16string(4096, u'n') + u"\u2026", u"/e"}},
        ContentCase{"LongAnsiLineCutAndMarked",
                    Bytes(100'000, '\x93') + "\r\n/e\r\n",
                    {std::u16string(4096, u'\u201c') + u"\u2026", u"/e"}},
        ContentCase{"AnsiCp932", Bytes("/d/\x93\xfa\x96\x7b.txt\r\n\"/e\"\r\n"), {u"/d/\u65e5\u672c.txt", u"/e"}, 932},
        ContentCase{"AnsiCp1252", Bytes("/d/caf\xe9\r\n/e"), {u"/d/caf\u00e9"}, 1252},
        ContentCase{"EmptyFile", Bytes(), {}}),
    [](const auto& info) { return info.param.name; });

// Neither a missing file nor a folder can be opened as a list, and nothing is appended.
TEST_F(ListFileTest, MissingListAppendsNothing) {
    std::vector<std::u16string> paths;
    EXPECT_EQ(ReadPathListFile(U16(user.home() / "none.tmp"), paths), kPathListCannotOpen);
    EXPECT_EQ(ReadPathListFile(U16(user.home()), paths), kPathListCannotOpen);
    EXPECT_TRUE(paths.empty());
}

// Which lists the receiver deletes after reading: only a writer's list in the private temporary folder.
struct DisposalCase {
    const char* name;
    bool inTempFolder;
    const char* fileName;
    bool deleted;
};

class PathListDisposalTest : public kestrum::test::FreshUserTest, public testing::WithParamInterface<DisposalCase> {};

// Every case reads the same one-line list; only the folder and the name decide whether the file is
// gone afterwards.
TEST_P(PathListDisposalTest, DeletesOnlyOwnLists) {
    const auto& c = GetParam();
    const fs::path list = (c.inTempFolder ? TempFolder() : user.home()) / c.fileName;
    WriteBytes(list, Utf16(u"/a/x\r\n"));
    std::vector<std::u16string> paths;
    EXPECT_EQ(ReadPathListFile(U16(list), paths), kPathListRead);
    EXPECT_EQ(paths, std::vector<std::u16string>{u"/a/x"});
    EXPECT_EQ(fs::exists(list), !c.deleted);
}

// A file counts as a writer's list only with KSW or PRM, six more characters and .tmp, in the
// private temporary folder. A five-character middle, another prefix, or any other folder keeps the
// file.
INSTANTIATE_TEST_SUITE_P(Lists, PathListDisposalTest,
                         testing::Values(DisposalCase{"TargetListInTemp", true, "KSWa1B2c3.tmp", true},
                                         DisposalCase{"ExtensionListInTemp", true, "PRMzzzzzz.tmp", true},
                                         DisposalCase{"OtherNameInTemp", true, "notes.txt", false},
                                         DisposalCase{"WrongPrefixInTemp", true, "KSEa1B2c3.tmp", false},
                                         DisposalCase{"ShortUniquePartInTemp", true, "KSWa1B2c.tmp", false},
                                         DisposalCase{"WriterNameOutsideTemp", false, "KSWa1B2c3.tmp", false},
                                         DisposalCase{"PlainFileOutsideTemp", false, "paths.txt", false}),
                         [](const auto& info) { return info.param.name; });

// A list is read only as the file its name holds: a link would let the file it leads to name the items.
TEST_F(ListFileTest, LinkWithListNameIsNotReadAndNeitherItNorItsTargetDeleted) {
    const fs::path target = user.home() / "keep.txt";
    WriteBytes(target, Utf16(u"/a/x\r\n"));
    const fs::path link = TempFolder() / "KSWlink00.tmp";
    // The link has a writer's list name in the temporary folder, so only its being a link keeps it
    // from being read and deleted.
    fs::create_symlink(target, link);
    std::vector<std::u16string> paths;
    EXPECT_EQ(ReadPathListFile(U16(link), paths), kPathListCannotOpen);
    EXPECT_TRUE(paths.empty());
    // Neither the link nor the file it leads to is removed.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(target));
}

TEST_F(ListFileTest, KeepDisposalLeavesOwnListInPlace) {
    const fs::path list = TempFolder() / "PRMabcdef.tmp";
    WriteBytes(list, Utf16(u"\"/a/x\"\r\n"));
    std::vector<std::u16string> paths;
    // kKeep reads a writer's own list and leaves the file in place, where by default it would be
    // deleted.
    EXPECT_EQ(ReadPathListFile(U16(list), paths, PathListDisposal::kKeep), kPathListRead);
    EXPECT_EQ(paths, std::vector<std::u16string>{u"/a/x"});
    EXPECT_TRUE(fs::exists(list));
}

TEST_F(ListFileTest, ListAboveTheLimitIsRefusedAndStillDeleted) {
    const Bytes line = Utf16(u"/a/x\r\n");
    const fs::path atLimit = TempFolder() / "KSWlimit0.tmp";
    WriteBytes(atLimit, line);
    // resize_file pads with zero bytes after the CR LF; they end no line, so only /a/x is read.
    fs::resize_file(atLimit, kMaxPathListFileSize);
    const fs::path above = TempFolder() / "KSWlimit1.tmp";
    WriteBytes(above, line);
    fs::resize_file(above, kMaxPathListFileSize + 1);

    std::vector<std::u16string> paths;
    EXPECT_EQ(ReadPathListFile(U16(atLimit), paths), kPathListRead);
    EXPECT_EQ(paths, std::vector<std::u16string>{u"/a/x"});
    paths.clear();
    // One byte over the limit is refused with no path added, yet the file is still deleted as a
    // writer's own list.
    EXPECT_EQ(ReadPathListFile(U16(above), paths), kPathListTooLarge);
    EXPECT_TRUE(paths.empty());
    EXPECT_FALSE(fs::exists(above));
}

struct WriterCase {
    const char* name;
    std::u16string_view prefix;
    Bytes expected;
};

class PathListWriterTest : public kestrum::test::FreshUserTest, public testing::WithParamInterface<WriterCase> {};

// The list lands in the temporary folder under a name starting with the prefix and holds exactly
// the expected bytes; reading it back gives the same paths and deletes it.
TEST_P(PathListWriterTest, WritesTheFormOfItsPrefixAndReadsBack) {
    const auto& c = GetParam();
    const std::vector<std::u16string> paths{u"/h/a b.txt", u"/h/\u65e5\u672c", u"/" + std::u16string(300, u'n')};
    std::u16string listPath;
    ASSERT_EQ(WritePathListFile(c.prefix, paths, listPath), kPathListWritten);
    const fs::path list = platform::ToUtf8(listPath);
    EXPECT_EQ(list.parent_path(), TempFolder());
    EXPECT_TRUE(list.filename().string().starts_with(platform::ToUtf8(c.prefix)));
    EXPECT_EQ(ReadBytes(list), c.expected);

    std::vector<std::u16string> read;
    EXPECT_EQ(ReadPathListFile(listPath, read), kPathListRead);
    EXPECT_EQ(read, paths);
    EXPECT_FALSE(fs::exists(list));
}

const std::u16string kLongPath = u"/" + std::u16string(300, u'n');

// The target form writes bare lines and the extension form quotes each path; both end every line
// with CR LF and keep the 300-unit path whole.
INSTANTIATE_TEST_SUITE_P(Writers, PathListWriterTest,
                         testing::Values(WriterCase{"Target", kTargetListPrefix,
                                                    Utf16(u"/h/a b.txt\r\n/h/\u65e5\u672c\r\n" + kLongPath + u"\r\n")},
                                         WriterCase{"Extension", kExtensionListPrefix,
                                                    Utf16(u"\"/h/a b.txt\"\r\n\"/h/\u65e5\u672c\"\r\n\"" + kLongPath +
                                                          u"\"\r\n")}),
                         [](const auto& info) { return info.param.name; });

// A path the reader would change must not go out as another path; nothing may be left behind.
TEST_F(ListFileTest, WriterRefusesPathsThatWouldNotReadBack) {
    // Each path breaks the writer's rules: empty, a quote at either end, CR, U+FFFF, a leading tab
    // or LF, an LF inside, or NUL.
    const std::u16string bad[] = {u"",           u"/h/a\"",     u"\"/h/a",
                                  u"/h/a\r/h/b", u"/h/\uFFFFa", u"\t/h/a",
                                  u"\n/h/a",     u"/h/a\nb",    std::u16string(u"/h/a\0b", 6)};
    for (const auto prefix : {kTargetListPrefix, kExtensionListPrefix}) {
        for (const auto& path : bad) {
            // A good path comes first, so the test shows that one bad entry refuses the whole
            // list.
            const std::vector<std::u16string> paths{u"/h/good", path};
            std::u16string listPath = u"stale";
            EXPECT_EQ(WritePathListFile(prefix, paths, listPath), kPathListNotWritten) << testing::PrintToString(path);
            // On refusal the out path is cleared rather than left stale.
            EXPECT_EQ(listPath, u"");
        }
    }
    std::u16string listPath;
    const std::vector<std::u16string> one{u"/h/a"};
    // A prefix other than the two list prefixes is refused too.
    EXPECT_EQ(WritePathListFile(u"KSE", one, listPath), kPathListNotWritten);
    // No refused write leaves a file in the temporary folder.
    EXPECT_TRUE(fs::is_empty(TempFolder()));
}

TEST_F(ListFileTest, EmptySelectionMakesNoFile) {
    std::u16string listPath = u"stale";
    // An empty selection counts as written but makes no file and clears the out path.
    EXPECT_EQ(WritePathListFile(kTargetListPrefix, {}, listPath), kPathListWritten);
    EXPECT_EQ(listPath, u"");
    EXPECT_TRUE(fs::is_empty(TempFolder()));
}

} // namespace
} // namespace kestrum::core
