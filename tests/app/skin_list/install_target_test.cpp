// Installing skins: the list ksttgt.gid gets a line only once the copy is in the Target folder, at most
// five skins, no second skin under one path or under the built-in name, and a list that cannot be read
// or replaced is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/cipher/cipher_context.h"
#include "core/format/list_file.h"
#include "core/skin/target_skin.h"
#include "core/skin_list/install_target.h"
#include "core/skin_list/target_list.h"
#include "platform/fault_injection.h"
#include "platform/folders.h"
#include "tests/app/skin_list/small_skin.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kBuiltIn = u"Kestrum 730 built-in target";

class InstallTargetTest : public test::FreshUserTest {
protected:
    void SetUp() override {
        // The account's code page comes from its locale at first use: 1252 here.
        user.setEnv("LC_ALL", "C");
        fs::create_directories(Data());
        fs::create_directories(user.home() / "skins");
    }

    fs::path Data() const { return fs::path(platform::KestrumDataFolder()); }

    std::u16string Skin(const std::string& name) {
        const fs::path path = user.home() / "skins" / name;
        test::WriteSmallSkin(path);
        return path.u16string();
    }

    int Install(const std::u16string& source, bool silent = false, std::optional<ScreenSize> screen = {}) {
        CipherContext context;
        return InstallTargetFile(context, source, silent, kBuiltIn, screen);
    }

    std::vector<std::u16string> Lines(int* result = nullptr) {
        CipherContext context;
        std::vector<std::u16string> lines;
        const int read = ReadTargetList(context, lines);
        if (result != nullptr) {
            *result = read;
        }
        return lines;
    }

    std::u16string Installed(const std::string& name) const { return (Data() / "Target" / name).u16string(); }

    // A list of any lines, written as an older program may have left it.
    void WriteRawList(const std::string& text) {
        const fs::path plain = user.root() / "plain.txt";
        std::ofstream(plain, std::ios::binary) << text;
        CipherContext context;
        ASSERT_EQ(EncryptListFile(context, plain.u16string(), TargetListPath()), kEncryptListFileDone);
    }
};

TEST_F(InstallTargetTest, FirstSkinStartsTheListAndIsCopied) {
    EXPECT_EQ(Install(Skin("blue.tgt")), kTargetInstalled);
    EXPECT_EQ(Lines(), std::vector<std::u16string>{Installed("blue.tgt")});
    EXPECT_TRUE(fs::exists(Installed("blue.tgt")));
    EXPECT_FALSE(fs::exists(TargetListPlainPath()));
    EXPECT_FALSE(fs::exists(TargetListSafetyPath()));
}

TEST_F(InstallTargetTest, RefusesNamesThatAreTaken) {
    ASSERT_EQ(Install(Skin("blue.tgt")), kTargetInstalled);
    const std::u16string again[] = {
        Skin("blue.tgt"),
        Skin("BLUE.tgt"),
        Skin("kestrum 730 BUILT-IN target.tgt"),
    };
    for (const std::u16string& source : again) {
        EXPECT_EQ(Install(source), kTargetNameTaken);
    }
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(InstallTargetTest, FiveSkinsAtMostWhateverTheListHolds) {
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Install(Skin("s" + std::to_string(i) + ".tgt")), kTargetInstalled);
    }
    EXPECT_EQ(Install(Skin("sixth.tgt")), kTargetListFull);
    EXPECT_FALSE(fs::exists(Installed("sixth.tgt")));

    WriteRawList("/a.tgt\r\n/b.tgt\r\n/c.tgt\r\n/d.tgt\r\n/e.tgt\r\n/f.tgt\r\n");
    int read = 0;
    EXPECT_TRUE(Lines(&read).empty());
    EXPECT_EQ(read, kTargetListTooLong);
    EXPECT_EQ(Install(Skin("seventh.tgt")), kTargetListFull);
}

TEST_F(InstallTargetTest, MissingFileIsQuietOnlyWhenSilent) {
    const std::u16string missing = (user.home() / "skins" / "none.tgt").u16string();
    EXPECT_EQ(Install(missing, true), kTargetSourceMissing);
    EXPECT_FALSE(fs::exists(TargetListPath()));
    EXPECT_EQ(Install(missing, false), kTargetNotRegistered);
    EXPECT_FALSE(fs::exists(TargetListPath()));
}

TEST_F(InstallTargetTest, UnreadableListIsNeverReplaced) {
    std::ofstream(fs::path(TargetListPath()), std::ios::binary) << "not a list file at all";
    const std::string before = "not a list file at all";
    EXPECT_EQ(Install(Skin("blue.tgt")), kTargetNotRegistered);
    std::ifstream in(fs::path(TargetListPath()), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    EXPECT_FALSE(fs::exists(Installed("blue.tgt")));
}

TEST_F(InstallTargetTest, NamesThatTheListCannotHoldAreRefusedAndNotCopied) {
    // Longer than a path may be once it is in the Target folder.
    EXPECT_EQ(Install(Skin(std::string(250, 'n') + ".tgt")), kTargetNameTooLong);
    // Not a character of the ANSI code page (1252 for this account).
    EXPECT_EQ(Install(Skin("\xE9\x9D\x92.tgt")), kTargetNameTooLong);
    EXPECT_FALSE(fs::exists(Installed("\xE9\x9D\x92.tgt")));
    EXPECT_FALSE(fs::exists(TargetListPath()));
}

// Only a skin is copied: any other file, however large, is refused after a look at its size and header,
// and a name with a line break would split the list.
TEST_F(InstallTargetTest, WhatIsNoSkinOrNoLineIsRefusedAndNotCopied) {
    const fs::path junk = user.home() / "skins" / "junk.tgt";
    std::ofstream(junk, std::ios::binary) << "no skin at all";
    const fs::path huge = user.home() / "skins" / "huge.tgt";
    fs::copy_file(fs::path(Skin("small.tgt")), huge);
    fs::resize_file(huge, kMaxSkinFileSize + 1);
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "not silent");
        EXPECT_EQ(Install(junk.u16string(), silent), kTargetNotASkin);
        EXPECT_EQ(Install(huge.u16string(), silent), kTargetNotASkin);
        EXPECT_EQ(Install(Skin("two\nlines.tgt"), silent), kTargetNotRegistered);
    }
    EXPECT_FALSE(fs::exists(TargetListPath()));
    EXPECT_FALSE(fs::exists(Data() / "Target") && !fs::is_empty(Data() / "Target"));
}

// A skin is read once, through one open that follows no link at its name: a link is refused, and
// the copy holds the very bytes that were checked.
TEST_F(InstallTargetTest, ALinkIsRefusedAndTheCopyIsWhatWasChecked) {
    const fs::path link = user.home() / "skins" / "linked.tgt";
    fs::create_symlink(fs::path(Skin("blue.tgt")), link);
    EXPECT_EQ(Install(link.u16string()), kTargetIsLink);
    EXPECT_FALSE(fs::exists(Installed("linked.tgt")));
    EXPECT_FALSE(fs::exists(TargetListPath()));

    const fs::path red(Skin("red.tgt"));
    ASSERT_EQ(Install(red.u16string()), kTargetInstalled);
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(fs::path(Installed("red.tgt"))), bytes(red));
}

// A skin larger than the screen would never show: refused before it is copied. One that fills the screen
// exactly is taken.
TEST_F(InstallTargetTest, ASkinLargerThanTheScreenIsRefusedAndNotCopied) {
    const ScreenSize screen{40, 30};
    struct Case {
        const char* name;
        std::uint16_t width;
        std::uint16_t height;
        int expected;
    };
    const Case cases[] = {
        {"wide.tgt", 41, 30, kTargetBeyondScreen},
        {"tall.tgt", 40, 31, kTargetBeyondScreen},
        {"exact.tgt", 40, 30, kTargetInstalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = user.home() / "skins" / c.name;
        test::WriteSmallSkin(source, c.width, c.height);
        EXPECT_EQ(Install(source.u16string(), false, screen), c.expected);
        EXPECT_EQ(fs::exists(fs::path(Installed(c.name))), c.expected == kTargetInstalled);
    }
    EXPECT_EQ(Lines(), std::vector<std::u16string>{Installed("exact.tgt")});
}

// Another file put at the skin's name once it has been checked never becomes the installed copy.
TEST_F(InstallTargetTest, AFileSwappedInAfterTheCheckIsNotWhatGetsInstalled) {
    static fs::path skin;
    static fs::path junk;
    static bool swapped;
    skin = fs::path(Skin("swapped.tgt"));
    junk = user.home() / "junk";
    std::ofstream(junk, std::ios::binary) << "no skin at all";
    swapped = false;
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string checked = bytes(skin);
    // The first copy or write of the install is where the check has been passed.
    platform::SetStepHook([](platform::FaultPoint point) {
        if (!swapped && (point == platform::FaultPoint::Copy || point == platform::FaultPoint::Write)) {
            swapped = true;
            fs::rename(junk, skin);
        }
    });
    const int result = Install(skin.u16string());
    platform::SetStepHook(nullptr);
    ASSERT_TRUE(swapped);
    ASSERT_EQ(result, kTargetInstalled);
    EXPECT_EQ(bytes(fs::path(Installed("swapped.tgt"))), checked);
}

TEST_F(InstallTargetTest, RemovingALineKeepsTheOthersAndIgnoresCase) {
    ASSERT_EQ(Install(Skin("blue.tgt")), kTargetInstalled);
    ASSERT_EQ(Install(Skin("red.tgt")), kTargetInstalled);
    CipherContext context;
    const std::u16string blueInOtherCase = (Data() / "Target" / "BLUE.TGT").u16string();
    EXPECT_EQ(RemoveTargetLine(context, blueInOtherCase), kTargetLineRemoved);
    EXPECT_EQ(Lines(), std::vector<std::u16string>{Installed("red.tgt")});
    EXPECT_FALSE(fs::exists(TargetListSafetyPath()));

    fs::remove(TargetListPath());
    EXPECT_EQ(RemoveTargetLine(context, Installed("red.tgt")), kTargetLineNoList);
}

} // namespace
} // namespace kestrum::core
