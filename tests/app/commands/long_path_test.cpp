// Paths too long for the 260-unit path buffer are never worked on, and never cut short into the name of
// another item: a lock flow says 291, an unlock flow 292, a one-item command 226.
#include <gtest/gtest.h>

#include "app/commands/item_commands.h"
#include "tests/app/commands/item_command_fixture.h"

namespace kestrum::test {
namespace {

using Handler = int (*)(app::CommandContext&, app::CKestrumCommandLineInfo&);

// What becomes of a second, short item of the same kind that goes with the long one.
enum class Short { Absent, Locked, Unlocked, Regrouped };

struct LongPathCase {
    const char* name;
    Handler handler;
    int dnd;
    bool locked; // the long item is named as a locked file
    Short other;
    bool several; // another path goes to a one-item command with it
    int message;
};

void PrintTo(const LongPathCase& c, std::ostream* os) {
    *os << c.name;
}

class LongPathTest : public ItemCommandTest, public ::testing::WithParamInterface<LongPathCase> {};

TEST_P(LongPathTest, IsSkippedWithItsMessage) {
    const LongPathCase& c = GetParam();
    AddGroup(0);
    AddGroup(1);
    AnswerGroupChoice(1);
    SetSetting(u"dnd", c.dnd);
    SetSetting(u"dblclk", 1);
    // The long item's first 259 units name another file, which must stay as it is.
    // Folders deep enough that no name of the path exceeds what the file system takes.
    const fs::path folder = docs / std::string(100, 'f');
    const std::size_t folderUnits = U(folder).size() + 1;
    const fs::path prefix = folder / std::string(259 - folderUnits, 'p');
    const std::string tail = c.locked ? std::string(37, 'q') + ".kvt" : std::string(41, 'q');
    const fs::path longItem = fs::path(prefix.string() + tail);
    ASSERT_EQ(U(prefix).size(), 259u);
    ASSERT_EQ(U(longItem).size(), 300u);
    WriteFile(prefix, "prefix");
    WriteFile(longItem, "long");

    std::vector<fs::path> paths{longItem};
    if (c.other != Short::Absent) {
        WriteFile(docs / "s.txt", "short");
        paths.push_back(c.locked ? Locked(docs / "s.txt", 0) : docs / "s.txt");
    }
    if (c.several) {
        paths.push_back(docs / "other.kvt");
    }

    c.handler(application, Paths(paths));

    EXPECT_EQ(engineUi.MessageIds(), std::vector<int>{c.message});
    EXPECT_EQ(ReadFile(prefix), "prefix");
    EXPECT_EQ(ReadFile(longItem), "long");
    // The other item of the run is worked on as usual.
    switch (c.other) {
    case Short::Absent:
        EXPECT_TRUE(Events().empty());
        break;
    case Short::Locked:
        EXPECT_FALSE(fs::exists(docs / "s.txt"));
        EXPECT_EQ(OpeningSlot(docs / "s_txt.kvt"), 1u);
        break;
    case Short::Unlocked:
        EXPECT_EQ(ReadFile(docs / "s.txt"), "short");
        EXPECT_FALSE(fs::exists(docs / "s_txt.kvt"));
        break;
    case Short::Regrouped:
        EXPECT_EQ(OpeningSlot(docs / "s_txt.kvt"), 1u);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LongPathTest,
    ::testing::Values(LongPathCase{"EncryptLocksTheRest", app::RunEncrypt, 1, false, Short::Locked, false, 291},
                      LongPathCase{"DropLocksTheRest", app::RunDrop, 1, false, Short::Locked, false, 291},
                      LongPathCase{"DropUnlocksTheRest", app::RunDrop, 1, true, Short::Unlocked, false, 292},
                      LongPathCase{"DropRegroupsTheRest", app::RunDrop, 2, true, Short::Regrouped, false, 292},
                      LongPathCase{"DropOfOne", app::RunDrop, 1, false, Short::Absent, false, 226},
                      LongPathCase{"Decrypt", app::RunDecrypt, 1, true, Short::Absent, false, 226},
                      LongPathCase{"Unlock", app::RunUnlock, 1, true, Short::Absent, false, 226},
                      LongPathCase{"SeveralToUnlock", app::RunUnlock, 1, true, Short::Absent, true, 226},
                      LongPathCase{"SeveralToFileInfo", app::RunFileInfo, 1, true, Short::Absent, true, 226}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrum::test
