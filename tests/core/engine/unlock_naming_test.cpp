// Where an unlock puts its plain result, and the stored extensions it refuses to name a file by.
#include <span>

#include "core/engine/unlock_names.h"
#include "core/format/lock_header.h"
#include "engine_fixture.h"

namespace kestrum::core::test {
namespace {

// Inputs and expected output of PlainNameFromBase: base is the locked name without its .kvt, and
// stored is the extension the header keeps.
struct PlainNameCase {
    std::u16string base;
    std::u16string stored;
    std::u16string plain;
};

// The ending "_" plus the extension without its dot is matched regardless of case, only once and
// only at the end, then replaced by the stored extension; "report" just gets ".txt" appended.
TEST(PlainNameTest, StripsTheEndingThatTheLockAdded) {
    const PlainNameCase cases[] = {
        {u"report_txt", u".txt", u"report.txt"}, {u"REPORT_TXT", u".txt", u"REPORT.txt"},
        {u"report", u".txt", u"report.txt"},     {u"notes", u".txt", u"notes.txt"},
        {u"a.b_txt", u".txt", u"a.b.txt"},       {u"data", u"", u"data"},
        {u"_txt", u".txt", u"_txt.txt"}, // not longer than the extension: nothing stripped
        {u"x_txt_txt", u".txt", u"x_txt.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlainNameFromBase(c.base, c.stored), c.plain) << platform::ToUtf8(c.base);
    }
}

// Per these cases, a safe extension is empty or starts with '.', has no slash or backslash, no
// control character such as 0x01 or 0x7F, and is not "..".
TEST(StoredExtensionTest, OnlyANameSuffixIsSafe) {
    const std::pair<std::u16string, bool> cases[] = {
        {u"", true},      {u".txt", true},      {u".tar.gz", true},   {u".", true},
        {u"txt", false},  {u".a/b", false},     {u".a\\b", false},    {u"..", false},
        {u"./..", false}, {u".a\u0001", false}, {u".a\u007F", false}, {u"/etc", false},
    };
    for (const auto& [extension, safe] : cases) {
        EXPECT_EQ(IsSafeStoredExtension(extension), safe) << platform::ToUtf8(extension);
    }
}

struct TargetCase {
    const char* source;
    const char* lockedName; // as the lock names it
    // The locked file is renamed to this before the unlock, so the target is formed from the new
    // name.
    const char* renamedTo;  // the locked file renamed before the unlock, or nullptr
    int mode;
    const char* folder; // "docs", "desktop", "unlockPath"
    const char* target;
};

class UnlockTargetTest : public EngineTest, public ::testing::WithParamInterface<TargetCase> {};

// Mode 1 places the target beside the locked file, 0 on the desktop, and 2 or any other value such
// as 9 in unlockPath; a folder's target is its name plus ".zip".
TEST_P(UnlockTargetTest, FormsTheTargetByMode) {
    const TargetCase& c = GetParam();
    const fs::path unlockPath = user.home() / "plain here";
    fs::create_directories(unlockPath);
    SetSetting(u"unlockPath", unlockPath);
    fs::path locked;
    // A name ending in .kvc means a folder with one file f is locked; otherwise a single file is.
    if (std::string(c.lockedName).ends_with(".kvc")) {
        WriteFile(docs / c.source / "f", "x");
        ASSERT_EQ(Lock(docs / c.source), 0);
        locked = docs / c.lockedName;
    } else {
        locked = LockedFile(c.source, "x", c.lockedName);
    }
    if (c.renamedTo != nullptr) {
        fs::rename(locked, docs / c.renamedTo);
        locked = docs / c.renamedTo;
    }
    const std::map<std::string, fs::path> folders{
        {"docs", docs}, {"desktop", user.desktop()}, {"unlockPath", unlockPath}};

    std::u16string target;
    // ui.calls() staying empty below shows that forming a target never prompts.
    ASSERT_EQ(MakeUnlockTarget(ui, U(locked), target, c.mode), kUnlockTargetFormed);
    EXPECT_EQ(target, U(folders.at(c.folder) / c.target));
    EXPECT_TRUE(ui.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, UnlockTargetTest,
    ::testing::Values(TargetCase{"report.txt", "report_txt.kvt", nullptr, 1, "docs", "report.txt"},
                      TargetCase{"report.txt", "report_txt.kvt", "notes.kvt", 1, "docs", "notes.txt"},
                      TargetCase{"data", "data.kvt", nullptr, 1, "docs", "data"},
                      TargetCase{".profile", ".profile.kvt", nullptr, 1, "docs", ".profile"},
                      TargetCase{"report.txt", "report_txt.kvt", nullptr, 0, "desktop", "report.txt"},
                      TargetCase{"report.txt", "report_txt.kvt", nullptr, 2, "unlockPath", "report.txt"},
                      TargetCase{"report.txt", "report_txt.kvt", nullptr, 9, "unlockPath", "report.txt"},
                      TargetCase{"Photos", "Photos.kvc", nullptr, 1, "docs", "Photos.zip"},
                      TargetCase{"Photos", "Photos.kvc", nullptr, 0, "desktop", "Photos.zip"}));

// A missing unlockPath folder gives -90 and exactly one information message, and the locked file
// stays.
TEST_F(EngineTest, MissingUnlockPathIsShownOnce) {
    const fs::path locked = LockedFile("report.txt", "x", "report_txt.kvt");
    SetSetting(u"unlockPath", user.home() / "nowhere");
    EXPECT_EQ(Unlock(locked, kUnlockToUnlockPath), -90);
    ShowUnlockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{248});
    EXPECT_EQ(ui.calls()[0].flags & kMbIconMask, MB_ICONINFORMATION);
    EXPECT_TRUE(fs::exists(locked));
}

// Rewrites the extension field of a locked file's header, as a damaged or hostile file has it.
void CraftStoredExtension(const fs::path& locked, const std::string& extension) {
    std::string bytes = ReadFile(locked);
    std::array<std::uint8_t, kLockHeaderBytes> header{};
    std::copy_n(bytes.begin(), header.size(), header.begin());
    UnchainLockHeader(header);
    LockHeader fields = ParseLockHeader(header);
    // Zero-filled first so no bytes of the old extension remain after a shorter one; the crafted
    // extension must fit the field.
    fields.extension.fill(0);
    std::copy(extension.begin(), extension.end(), fields.extension.begin());
    const StoredLockHeader stored = ChainLockHeader(fields);
    std::copy(stored.begin(), stored.end(), bytes.begin());
    WriteFile(locked, bytes);
}

struct CraftedCase {
    const char* lockedName;
    const char* extension;
};

class CraftedExtensionTest : public EngineTest, public ::testing::WithParamInterface<CraftedCase> {};

// Every crafted extension gives -92 with no job run, since host.runs() still holds only the lock,
// and the home tree is unchanged apart from entries under .config.
TEST_P(CraftedExtensionTest, NamesNothingAndWritesNothing) {
    fs::path locked = LockedFile("report.txt", Content(100, 'r'), "report_txt.kvt");
    fs::rename(locked, docs / GetParam().lockedName);
    locked = docs / GetParam().lockedName;
    CraftStoredExtension(locked, GetParam().extension);
    const std::string lockedBytes = ReadFile(locked);
    const auto before = Tree(user.home());
    ui.AnswerOverwrite(IDOK);

    EXPECT_EQ(Unlock(locked), -92);
    ShowUnlockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{177});
    EXPECT_EQ(host.runs().size(), 1u); // the lock that made the file
    auto after = Tree(user.home());
    std::erase_if(after, [](const auto& e) { return e.first.starts_with(".config"); });
    auto expected = before;
    std::erase_if(expected, [](const auto& e) { return e.first.starts_with(".config"); });
    EXPECT_EQ(after, expected);
    EXPECT_EQ(ReadFile(locked), lockedBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Crafted, CraftedExtensionTest,
    ::testing::Values(CraftedCase{"report_txt.kvt", "/../../evil"}, CraftedCase{"report_txt.kvt", ".x/../../../evil"},
                      CraftedCase{"report_txt.kvt", "../evil"}, CraftedCase{"report_txt.kvt", ".a\x01"},
                      CraftedCase{"report_txt.kvt", "txt"}, CraftedCase{"x.kvt", ".kvt"}, // the locked file itself
                      CraftedCase{"x.kvt", "/x.kvt"}));                                   // and through a separator

} // namespace
} // namespace kestrum::core::test
