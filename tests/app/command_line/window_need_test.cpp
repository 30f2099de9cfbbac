// Which command lines can run without a display, told from their switches alone.
#include "app/command_line/window_need.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#include "platform/text.h"
#include "tests/support/fresh_user.h"
#include "tests/support/unknown_switch.h"

namespace kestrum::app {
namespace {

// Each test runs as a fresh user with its own temporary folder.
class WindowNeedTest : public test::FreshUserTest {};

TEST_F(WindowNeedTest, InstallerFormsAndEmptyRunsShowNoWindow) {
    struct Case {
        std::vector<std::u16string> arguments;
        bool showsWindows;
    };
    // Empty runs, the installer switches and an unknown switch show no window. /addgrp and /addtgt
    // do only without /silent. The last command switch decides, so /regist followed by /drop shows
    // windows.
    const Case cases[] = {
        {{}, false},
        {{u"/regist"}, false},
        {{u"/UNREGIST"}, false},
        {{u"/registp"}, false},
        {{test::UnknownSwitchToken(u"nonsense")}, false},
        {{u"/addgrp", u"/silent", u"/tmp/k.tam"}, false},
        {{u"/addtgt", u"/silent", u"/tmp/s.tgt"}, false},
        {{u"/addgrp", u"/tmp/k.tam"}, true},
        {{u"/addtgt", u"/tmp/s.tgt"}, true},
        {{u"/verinfo"}, true},
        {{u"/edit"}, true},
        {{u"/decrypt", u"/tmp/a.kvt"}, true},
        {{u"/regist", u"/drop"}, true}, // the last command switch wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : platform::ToUtf8(c.arguments.front()));
        EXPECT_EQ(CommandShowsWindows(c.arguments), c.showsWindows);
    }
}

TEST_F(WindowNeedTest, AListFileIsNeitherReadNorDeleted) {
    const std::filesystem::path list = user.tmpDir() / "KSW1.tmp";
    std::ofstream(list, std::ios::binary) << "/tmp/a.txt\r\n";
    // The answer comes from the switches alone: /drop shows windows, and the list named after
    // /file is still on disk.
    EXPECT_TRUE(CommandShowsWindows({{u"/drop", u"/file", platform::FromUtf8(list.string())}}));
    EXPECT_TRUE(std::filesystem::exists(list));
}

} // namespace
} // namespace kestrum::app
