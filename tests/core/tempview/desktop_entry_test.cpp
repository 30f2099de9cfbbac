// Exec lines by the desktop-entry quoting rules, entries read from their files and found by id.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/tempview/desktop_entry.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The path holds blanks, a semicolon, a command substitution and single quotes, so an expected
// argument equal to it shows the file was passed whole, with nothing split or interpreted.
const std::string kFile = "/home/u/.local/share/Kestrum/TempView/a b;$(rm -rf x)'q'.txt";

// One ExpandExec case: the name gtest shows, the Exec value, and the arguments expected back. An
// empty list means the expansion is expected to refuse the line.
struct ExecCase {
    const char* name;
    const char* exec;
    Args expected;
};

// %f, %F, %u and %U each become the one file. Other and deprecated codes are dropped, %% is a
// literal percent, and a line with no file code gets the file appended. A file or URL code inside
// quotes, or in an escaped argument, makes the line refused. So does an unterminated quote, and so
// does a line that leaves no program.
const ExecCase kExecCases[] = {
    {"SingleFile", "viewer %f", {"viewer", kFile}},
    {"FileList", "viewer %F", {"viewer", kFile}},
    {"UrlInsideAnArgument", "viewer --open=%u", {"viewer", "--open=" + kFile}},
    {"UrlList", "viewer %U --new", {"viewer", kFile, "--new"}},
    {"QuotedProgramWithBlanks", "\"/opt/My Viewer/bin/view\" %f", {"/opt/My Viewer/bin/view", kFile}},
    {"EscapesInsideQuotes",
     "viewer \"say \\\"hi\\\" \\$HOME \\\\ \\`x\\`\" %f",
     {"viewer", "say \"hi\" $HOME \\ `x`", kFile}},
    {"OtherCodesDropped", "viewer %i %c %k %f", {"viewer", kFile}},
    {"DeprecatedCodesDropped", "viewer %d %D %n %N %v %m %f", {"viewer", kFile}},
    {"PercentSign", "viewer --pct=100%% %f", {"viewer", "--pct=100%", kFile}},
    {"EscapedPercentIsNoFieldCode", "viewer %%f", {"viewer", "%f", kFile}},
    {"NoFieldCodeAddsTheFile", "viewer --view", {"viewer", "--view", kFile}},
    {"EmptyQuotedArgumentKept", "viewer \"\" %f", {"viewer", "", kFile}},
    {"TabsAndRunsOfBlanks", "  viewer\t\t-x   %f  ", {"viewer", "-x", kFile}},
    {"UnterminatedQuote", "viewer \"open %f", {}},
    {"FileCodeInAQuotedShellCommand", "sh -c \"viewer %f\"", {}},
    {"UrlCodeInAQuotedArgument", "viewer \"--open=%U\"", {}},
    {"FileCodeInAnEscapedArgument", "sh -c viewer\\ %f", {}},
    {"FileCodeBesideAQuotedCommand", "sh -c \"viewer \\\"$1\\\"\" sh %f", {"sh", "-c", "viewer \"$1\"", "sh", kFile}},
    {"Empty", "", {}},
    {"OnlyACode", "%i", {}},
};

// Lets failure output name the case instead of printing the struct's bytes.
void PrintTo(const ExecCase& c, std::ostream* out) {
    *out << c.name;
}

class ExpandExecCases : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExpandExecCases, Arguments) {
    EXPECT_EQ(ExpandExec(GetParam().exec, kFile), GetParam().expected);
}

// Each case name becomes the test's name, so names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, ExpandExecCases, ::testing::ValuesIn(kExecCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Parent folders are made first. Binary mode keeps the "\r\n" written below as it is, so the
// reader meets a real carriage return.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class DesktopFileTest : public kestrum::test::FreshUserTest {};

TEST_F(DesktopFileTest, ReadsTheLaunchKeysOfTheEntryGroupOnly) {
    const fs::path file = user.root() / "viewer.desktop";
    // Only the unlocalized Exec of the [Desktop Entry] group is expected to count. The other
    // group's key, Exec[de], the second Exec and the action group's Exec are all ignored. The
    // blanks around "=" and the trailing CR are expected to be trimmed.
    Write(file, "# comment\n"
                "[Other Group]\n"
                "Exec=wrong\n"
                "[Desktop Entry]\n"
                "Name=Viewer\n"
                "Exec[de]=localized %f\n"
                "Exec = view\\sit \"a\\\\\\\\b\" %f\r\n"
                "Exec=second\n"
                "Type=Application\n"
                "[Desktop Action New]\n"
                "Exec=action\n");
    const std::optional<DesktopEntry> entry = ReadDesktopEntry(file.string());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, "Application");
    EXPECT_FALSE(entry->hidden);
    // \s in the file reads as a blank. Between a and b the file holds four backslashes and reading
    // halves them to two. ExpandExec's quote rule then halves them again to the one in the
    // expected argument.
    EXPECT_EQ(entry->exec, "view it \"a\\\\b\" %f");
    EXPECT_EQ(ExpandExec(entry->exec, "/f"), (Args{"view", "it", "a\\b", "/f"}));

    // The same path is rewritten, and Hidden=true is expected to show up as hidden.
    Write(file, "[Desktop Entry]\nType=Application\nHidden=true\nExec=view\n");
    EXPECT_TRUE(ReadDesktopEntry(file.string())->hidden);
    // A file with no [Desktop Entry] group is expected not to read as an entry, and so is a file
    // that does not exist.
    Write(file, "Exec=view %f\n");
    EXPECT_FALSE(ReadDesktopEntry(file.string()));
    EXPECT_FALSE(ReadDesktopEntry((user.root() / "missing.desktop").string()));
}

TEST_F(DesktopFileTest, FindsByIdInFolderOrderAndBelowVendorFolders) {
    const fs::path home = user.dataHome() / "applications";
    const fs::path system = user.root() / "system" / "applications";
    // The colon-separated list gives one absolute folder and one relative one. The relative one is
    // expected to be skipped, and the user's data home comes first, with "applications" appended
    // to each.
    user.setEnv("XDG_DATA_DIRS", (user.root() / "system").string() + ":relative/ignored");
    const std::vector<std::string> folders = ApplicationFolders();
    ASSERT_EQ(folders, (std::vector<std::string>{home.string(), system.string()}));

    Write(home / "own.desktop", "[Desktop Entry]\n");
    Write(system / "own.desktop", "[Desktop Entry]\n");
    Write(system / "vendor" / "tool.desktop", "[Desktop Entry]\n");
    Write(user.root() / "outside.desktop", "[Desktop Entry]\n");

    // own.desktop exists in both folders, and the home copy is expected because the folders are
    // searched in order.
    EXPECT_EQ(FindDesktopFile("own.desktop", folders), (home / "own.desktop").string());
    // A dash in the id stands for a subfolder, so vendor-tool.desktop is found as
    // vendor/tool.desktop.
    EXPECT_EQ(FindDesktopFile("vendor-tool.desktop", folders), (system / "vendor" / "tool.desktop").string());
    // Ids that climb out with "..", that hold a slash, that are absent, that lack the .desktop
    // suffix or that are only the suffix must all find nothing.
    for (const char* bad : {"../outside.desktop", "vendor/tool.desktop", "missing.desktop", "own", ".desktop"}) {
        EXPECT_FALSE(FindDesktopFile(bad, folders)) << bad;
    }
}

} // namespace
} // namespace kestrum::core::test
