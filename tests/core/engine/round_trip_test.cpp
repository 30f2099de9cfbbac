// What a lock takes, the unlock gives back: the bytes, the times and the read-only flag of a file
// and of every file of a folder tree.
#include "engine_fixture.h"

namespace kestrum::core::test {
namespace {

constexpr std::time_t kAccess = 1'600'000'000;
constexpr std::time_t kWrite = 1'500'000'000;

struct FileCase {
    std::size_t size;
    bool readOnly;
};

class FileRoundTripTest : public EngineTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileRoundTripTest, GivesBackTheSameFile) {
    const fs::path source = docs / "report.txt";
    const std::string content = Content(GetParam().size, 'q');
    WriteFile(source, content);
    SetTimes(source, kAccess, kWrite);
    SetReadOnly(source, GetParam().readOnly);
    const Stamp stamp = StampOf(source);

    ASSERT_EQ(Lock(source), 0);
    ASSERT_FALSE(fs::exists(source));
    ASSERT_EQ(Unlock(docs / "report_txt.kvt"), 0);

    EXPECT_EQ(StampOf(source), stamp); // before reading it moves the access time on
    EXPECT_EQ(ReadFile(source), content);
    EXPECT_EQ(Names(docs), std::vector<std::string>{"report.txt"});
}

// Empty, one block and one byte, more than one whitening chunk, and past the large-file limit.
INSTANTIATE_TEST_SUITE_P(Sizes, FileRoundTripTest,
                         ::testing::Values(FileCase{0, false}, FileCase{17, true}, FileCase{70'000, false},
                                           FileCase{1'000'001, true}));

TEST_F(EngineTest, FolderTreeComesBackWhole) {
    const fs::path tree = docs / "Tree";
    WriteFile(tree / "a.txt", Content(100, 'a'));
    WriteFile(tree / "sub" / "b.bin", Content(40'000, 'b'));
    WriteFile(tree / "sub" / "deeper" / "c", "");
    fs::create_directories(tree / "sub" / "empty");
    const std::vector<fs::path> files{tree / "a.txt", tree / "sub" / "b.bin", tree / "sub" / "deeper" / "c"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        SetTimes(files[i], kAccess + static_cast<std::time_t>(i), kWrite + static_cast<std::time_t>(i));
    }
    SetReadOnly(tree / "sub" / "b.bin", true);
    const auto content = Tree(tree);
    std::vector<Stamp> stamps;
    for (const auto& f : files) {
        stamps.push_back(StampOf(f));
    }

    ASSERT_EQ(Lock(tree), 0);
    ASSERT_FALSE(fs::exists(tree));
    ASSERT_EQ(Unlock(docs / "Tree.kvc"), 0);

    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(StampOf(files[i]), stamps[i]) << files[i];
    }
    EXPECT_EQ(Tree(tree), content);
    EXPECT_EQ(Names(docs), std::vector<std::string>{"Tree"});
    EXPECT_TRUE(WorkFoldersEmpty());
}

} // namespace
} // namespace kestrum::core::test
