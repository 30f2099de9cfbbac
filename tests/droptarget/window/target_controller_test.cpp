/*
 * Tests for TargetController, driven through a FakeHost that records draws, moves, timers,
 * messages and exits, together with the starter, screen saver and re-login fakes. Each test writes
 * profile values (loginMode, scrMode, Target path, position) into the fresh user from
 * FreshUserTest, builds a controller over the fixture's fakes, calls its event handlers (OnDrop,
 * OnCommand, OnKestrumMsg, OnTimer, mouse and tray events) and then checks the fakes and the
 * profile. No timer runs by itself: a test fires one by calling OnTimer, and host.timers shows
 * which timers are set and at what interval.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "core/login/login_password.h"
#include "core/skin/skin_header.h"
#include "droptarget/window/target_controller.h"
#include "platform/named_mutex.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "resources/skin_maker/skin_art.h"
#include "resources/skin_maker/skin_encoder.h"
#include "tests/droptarget/target_fakes.h"
#include "tests/support/fresh_user.h"
#include "ui/login/login_result.h"

namespace kestrum::target {
namespace {

using test::FakeLogin;
using test::FakeScreenSaver;
using test::FakeStarter;

// Window host that records every call. Tests read its public fields directly and may replace it
// whole between cases, because the controller holds it by reference.
class FakeHost : public TargetWindowHost {
public:
    int draws = 0;
    int lastFrame = -1;
    int drawnWidth = -1;
    bool shown = true;
    bool tray = true;
    // A 100 by 96 window whose top-left corner is at 10, 20.
    ScreenRect rect{10, 20, 110, 116};
    ScreenRect screen{0, 0, 1920, 1080};
    std::vector<ScreenPoint> moves;
    std::map<TargetTimer, int> timers; // the running ones and their intervals
    std::vector<int> messages;
    int ended = 0;
    int raised = 0;
    int help = 0;

    void DrawFrame(const core::TargetSkin& skin, int frameIndex) override {
        ++draws;
        lastFrame = frameIndex;
        drawnWidth = skin.width;
    }
    bool IsShown() const override { return shown; }
    void SetShown(bool value) override { shown = value; }
    ScreenRect WindowRect() const override { return rect; }
    void MoveTo(ScreenPoint corner) override {
        moves.push_back(corner);
        // Keeps the window's width and height and moves only its corner. The drag and clamp tests
        // read the position back through WindowRect.
        rect = {corner.x, corner.y, corner.x + rect.right - rect.left, corner.y + rect.bottom - rect.top};
    }
    ScreenRect PrimaryScreen() const override { return screen; }
    std::vector<ScreenRect> Screens() const override { return {screen}; }
    bool TrayAvailable() const override { return tray; }
    void BringToFront() override { ++raised; }
    void EndProgram() override { ++ended; }
    void ShowMessage(int stringId) override { messages.push_back(stringId); }
    void SetTimer(TargetTimer timer, int intervalMs) override { timers[timer] = intervalMs; }
    void KillTimer(TargetTimer timer) override { timers.erase(timer); }
    void MenuStateChanged() override {}
    void OpenHelp() override { ++help; }

    // Returns nullopt for a timer that is not set, so EXPECT_FALSE(host.Timer(...)) checks that
    // the timer was killed or never started.
    std::optional<int> Timer(TargetTimer timer) const {
        const auto found = timers.find(timer);
        return found == timers.end() ? std::nullopt : std::optional<int>(found->second);
    }
};

// True only when the query on the Login section succeeds; any other registry result counts as
// absent.
bool LoginValueExists(std::u16string_view name) {
    platform::RegistryValueInfo info;
    return platform::QueryValueInfo(platform::ProfileSectionKey(u"Login"), name, info) ==
           platform::RegistryResult::kSuccess;
}

// Reads the whole file as raw bytes, so it can be compared with Utf16Lines byte for byte.
std::vector<std::uint8_t> FileBytes(const std::u16string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds little-endian UTF-16 with CR LF after every line, the last one included. For example,
// u"/b" gives 2F 00 62 00 0D 00 0A 00, and an empty list gives no bytes.
std::vector<std::uint8_t> Utf16Lines(const std::vector<std::u16string>& lines) {
    std::vector<std::uint8_t> bytes;
    for (const std::u16string& line : lines) {
        for (const char16_t unit : line + u"\r\n") {
            bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
    }
    return bytes;
}

class TargetControllerTest : public test::FreshUserTest {
protected:
    // The space in the folder checks that the program path is passed whole.
    const std::u16string folder = u"/opt/kestrum bin";

    // ASSERT_TRUE inside a void helper only returns from the helper, so a failed write is reported
    // but the calling test goes on.
    void SetLoginMode(int mode) { ASSERT_TRUE(platform::WriteProfileInt(u"Settings", u"loginMode", mode)); }
    void SetScreenSaverMode(int mode) { ASSERT_TRUE(platform::WriteProfileInt(u"Settings", u"scrMode", mode)); }

    // Emplacing into the optional destroys any earlier controller first. The returned reference
    // stays valid for the rest of the test.
    TargetController& Make() {
        controller.emplace(host, starter, screenSaver, login, folder);
        controller->InitWindow();
        return *controller;
    }

    // A three-frame skin (100, 0 and 250 ms) installed as Target path.
    void InstallThreeFrameSkin() {
        skin_maker::SkinFileLayout layout{
            .key = core::SkinKeyText(), .frameCount = 3, .width = 8, .height = 6, .frames = {}};
        // Each frame's shade comes from its own time (ms / 300.0), so the three frames have
        // different pictures.
        for (const std::uint16_t ms : {100, 0, 250}) {
            layout.frames.push_back({ms, skin_maker::DrawTargetPicture(8, 6, ms / 300.0)});
        }
        InstallSkin(layout);
    }

    // Always writes to the same file, three.tgt in the user's home, so a later install replaces
    // the earlier skin on disk.
    void InstallSkin(const skin_maker::SkinFileLayout& layout) {
        const std::vector<std::uint8_t> bytes = skin_maker::EncodeSkinFile(layout);
        const std::filesystem::path path = user.home() / "three.tgt";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        EXPECT_TRUE(platform::WriteProfileString(u"Target", u"path", path.u16string()));
    }

    // Arguments of the latest start only, or an empty list when nothing has been started yet.
    std::vector<std::u16string> StartedArguments() const {
        return starter.runs.empty() ? std::vector<std::u16string>{} : starter.runs.back().arguments;
    }

    FakeHost host;
    FakeStarter starter;
    FakeScreenSaver screenSaver;
    FakeLogin login;
    // Declared after the fakes, so it is destroyed before the host, starter, screen saver and
    // login it refers to.
    std::optional<TargetController> controller;
};

// loginMode 1 needs no held password, so the drop starts Kestrum at once. The arguments are /drop,
// /file and a list file whose name starts with KSW. The list keeps the paths in order, the
// non-ASCII one included.
TEST_F(TargetControllerTest, DropWritesTheListAndStartsKestrumOnIt) {
    SetLoginMode(1);
    TargetController& target = Make();
    const std::vector<std::u16string> paths = {u"/home/u/a file.txt", u"/home/u/フォルダ", u"/home/u/b"};
    target.OnDrop(paths);

    ASSERT_EQ(starter.runs.size(), 1u);
    EXPECT_EQ(starter.runs[0].program, folder + u"/kestrum");
    const std::vector<std::u16string> arguments = starter.runs[0].arguments;
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], u"/drop");
    EXPECT_EQ(arguments[1], u"/file");
    EXPECT_EQ(std::filesystem::path(arguments[2]).filename().string().substr(0, 3), "KSW");
    EXPECT_EQ(FileBytes(arguments[2]), Utf16Lines(paths));
}

TEST_F(TargetControllerTest, DropLeavesOutPathsThatCannotTravelInALine) {
    SetLoginMode(1);
    TargetController& target = Make();
    // The NUL path is built with an explicit length of 4, because the literal constructor would
    // stop at the NUL.
    target.OnDrop({u"/a\rb", u"/kept", u"/a\nb", std::u16string(u"/a\0b", 4)});
    ASSERT_EQ(starter.runs.size(), 1u);
    EXPECT_EQ(FileBytes(StartedArguments()[2]), Utf16Lines({u"/kept"}));

    // A drop whose only path is dropped, and an empty drop, start nothing; the count stays at one.
    target.OnDrop({u"/only\nbad"});
    target.OnDrop({});
    EXPECT_EQ(starter.runs.size(), 1u);
}

TEST_F(TargetControllerTest, DropWhileBusyOrRefusedLeavesNoList) {
    // loginMode 2 requires the held password to match the stored one. A stale password refuses the
    // drop, and so does being busy (message 1), even with the right password.
    SetLoginMode(2);
    ASSERT_EQ(core::WriteLoginPassword(u"stored"), core::kPasswordWritten);
    TargetController& target = Make();
    target.SetHeldPassword(u"stale");
    target.OnDrop({u"/home/u/a"});
    EXPECT_TRUE(starter.runs.empty());

    target.SetHeldPassword(u"stored");
    target.OnKestrumMsg(1);
    target.OnDrop({u"/home/u/a"});
    EXPECT_TRUE(starter.runs.empty());
    // After both refusals the temporary folder is empty, so no list file is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(user.runtimeDir() / "kestrum-tmp"));
}

TEST_F(TargetControllerTest, LoginModeDecidesWhetherTheHeldPasswordMustMatch) {
    ASSERT_EQ(core::WriteLoginPassword(u"stored"), core::kPasswordWritten);
    struct Case {
        std::optional<int> loginMode;
        bool startsWithoutPassword;
    };
    // Only loginMode 1 starts without a password. An absent value, 0, 2 and the unknown 7 all
    // require it. Once the stored password is held, every mode starts.
    for (const Case& c : {Case{std::nullopt, false}, Case{1, true}, Case{2, false}, Case{0, false}, Case{7, false}}) {
        SCOPED_TRACE(c.loginMode ? std::to_string(*c.loginMode) : "absent");
        if (c.loginMode) {
            SetLoginMode(*c.loginMode);
        } else {
            // There may be no value to delete.
            (void)platform::DeleteValue(platform::ProfileSectionKey(u"Settings"), u"loginMode");
        }
        // Built without InitWindow, since LaunchMainCommand needs no window. It returns 1 when it
        // starts Kestrum and 0 when it refuses.
        TargetController target(host, starter, screenSaver, login, folder);
        EXPECT_EQ(target.LaunchMainCommand({u"/conf"}), c.startsWithoutPassword ? 1 : 0);
        target.SetHeldPassword(u"stored");
        EXPECT_EQ(target.LaunchMainCommand({u"/conf"}), 1);
    }
}

TEST_F(TargetControllerTest, MenuCommandsStartKestrumWithTheirSwitch) {
    SetLoginMode(1);
    TargetController& target = Make();
    const std::pair<int, std::u16string> commands[] = {
        {kMenuConf, u"/conf"}, {kMenuEdit, u"/edit"},           {kMenuSend, u"/send"},
        {kMenuSkin, u"/skin"}, {kMenuVersionInfo, u"/verinfo"},
    };
    // Each command starts Kestrum with exactly one switch and nothing else.
    for (const auto& [command, argument] : commands) {
        target.OnCommand(command);
        EXPECT_EQ(StartedArguments(), std::vector<std::u16string>{argument});
    }
    target.OnCommand(kMenuHelp);
    EXPECT_EQ(host.help, 1);
    EXPECT_EQ(host.ended, 0);
    target.OnCommand(kMenuExit);
    EXPECT_EQ(host.ended, 1);
    // Five starts, one per Kestrum command, so Help and Exit start no process.
    EXPECT_EQ(starter.runs.size(), 5u);
}

TEST_F(TargetControllerTest, MenusGreyKestrumCommandsWhileBusyOrHidden) {
    TargetController& target = Make();
    // Idle: Kestrum commands are enabled, and help is enabled with the true argument.
    EXPECT_TRUE(target.MenuState(false).kestrumCommands);
    EXPECT_TRUE(target.MenuState(true).help);
    // While busy, Kestrum commands are greyed, and help stays enabled for the false argument but
    // is greyed for the true one.
    target.OnKestrumMsg(1);
    EXPECT_FALSE(target.MenuState(false).kestrumCommands);
    EXPECT_TRUE(target.MenuState(false).help);
    EXPECT_FALSE(target.MenuState(true).help);
    target.OnKestrumMsg(2);
    // Busy has ended after message 2, but a hidden window still greys the Kestrum commands for the
    // true argument.
    host.shown = false;
    EXPECT_FALSE(target.MenuState(true).kestrumCommands);
}

TEST_F(TargetControllerTest, AnimatesEachFrameForItsOwnTimeOnlyWhileBusy) {
    InstallThreeFrameSkin();
    TargetController& target = Make();
    ASSERT_EQ(target.skin().frameCount, 3);
    // Becoming busy draws nothing new yet, but arms the animation timer with frame 0's time, 100
    // ms.
    target.OnKestrumMsg(1);
    EXPECT_EQ(host.Timer(TargetTimer::kAnimation), 100);
    // Each tick moves to the next frame and rearms the timer with that frame's time. The 0 ms
    // frame gets kShortestFrameMs, and after frame 2 the cycle wraps to frame 0 at 100 ms.
    const std::pair<int, int> steps[] = {{1, kShortestFrameMs}, {2, 250}, {0, 100}};
    for (const auto& [frame, interval] : steps) {
        target.OnTimer(TargetTimer::kAnimation);
        EXPECT_EQ(target.frameIndex(), frame);
        EXPECT_EQ(host.lastFrame, frame);
        EXPECT_EQ(host.Timer(TargetTimer::kAnimation), interval);
    }
    // One more tick leaves the animation on frame 1, so the checks below show that ending busy
    // goes back to frame 0, redraws it and kills the timer.
    target.OnTimer(TargetTimer::kAnimation);
    target.OnKestrumMsg(2);
    EXPECT_FALSE(target.busy());
    EXPECT_EQ(target.frameIndex(), 0);
    EXPECT_EQ(host.lastFrame, 0);
    EXPECT_FALSE(host.Timer(TargetTimer::kAnimation));
}

TEST_F(TargetControllerTest, OneFrameSkinNeverStartsTheAnimation) {
    TargetController& target = Make();
    // No Target path is set, so the built-in skin, 97 wide with one frame, is in use.
    ASSERT_EQ(target.skin().width, 97);
    target.OnKestrumMsg(1);
    EXPECT_TRUE(target.busy());
    EXPECT_FALSE(host.Timer(TargetTimer::kAnimation));
}

TEST_F(TargetControllerTest, BusyEndsOnceNoKestrumRuns) {
    TargetController& target = Make();
    target.OnKestrumMsg(1);
    // Becoming busy also arms the probe that checks whether Kestrum still runs.
    EXPECT_EQ(host.Timer(TargetTimer::kBusyProbe), kBusyProbeMs);
    {
        // While the test itself holds this named mutex, the probe finds Kestrum running and busy
        // stays set.
        platform::NamedMutex kestrum;
        ASSERT_EQ(kestrum.Create(u"Kestrum730", true), platform::MutexCreateResult::kCreated);
        target.OnTimer(TargetTimer::kBusyProbe);
        EXPECT_TRUE(target.busy());
    }
    // The mutex is released when the block ends, so this probe ends busy and kills its own timer.
    target.OnTimer(TargetTimer::kBusyProbe);
    EXPECT_FALSE(target.busy());
    EXPECT_FALSE(host.Timer(TargetTimer::kBusyProbe));
}

TEST_F(TargetControllerTest, ReloadFallsBackToTheBuiltInSkinAndWaitsWhileBusy) {
    InstallThreeFrameSkin();
    TargetController& target = Make();
    ASSERT_EQ(target.skin().frameCount, 3);
    EXPECT_TRUE(platform::WriteProfileString(u"Target", u"path", (user.home() / "missing.tgt").u16string()));
    target.OnKestrumMsg(1);
    // Message 3 reloads while busy: the new path is read into the settings, but the three-frame
    // skin stays.
    target.OnKestrumMsg(3);
    EXPECT_EQ(target.skin().frameCount, 3); // busy: settings read, skin kept
    EXPECT_EQ(target.settings().skinPath, (user.home() / "missing.tgt").u16string());
    target.OnKestrumMsg(2);
    const int draws = host.draws;
    // Idle now, so the reload takes place. The missing file gives the built-in one-frame skin, 97
    // wide, drawn exactly once.
    target.OnKestrumMsg(3);
    EXPECT_EQ(target.skin().frameCount, 1);
    EXPECT_EQ(target.skin().width, 97);
    EXPECT_EQ(host.draws, draws + 1);
}

// A skin whose header asks for more than the screen would cover it: the built-in skin shows instead.
TEST_F(TargetControllerTest, SkinLargerThanTheScreenIsNotShown) {
    struct Case {
        std::uint16_t width;
        std::uint16_t height;
        int shownWidth;
    };
    // A skin exactly the screen's size, 1920 by 1080, is accepted. One pixel more in either
    // direction, or both far over, shows the built-in 97-wide skin.
    for (const Case c : {Case{1920, 1080, 1920}, Case{1921, 50, 97}, Case{50, 1081, 97}, Case{4000, 4000, 97}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // The frame picture stays 8 by 6; only the header's width and height change from case to
        // case.
        InstallSkin({.key = core::SkinKeyText(),
                     .frameCount = 1,
                     .width = c.width,
                     .height = c.height,
                     .frames = {{100, skin_maker::DrawTargetPicture(8, 6, 0)}}});
        // The skin is loaded when the controller is constructed, so the width is checked without
        // InitWindow.
        TargetController target(host, starter, screenSaver, login, folder);
        EXPECT_EQ(target.skin().width, c.shownWidth);
    }
}

TEST_F(TargetControllerTest, PasswordCodesFollowTheLoginValues) {
    ASSERT_EQ(core::WriteLoginPassword(u"old"), core::kPasswordWritten);
    TargetController& target = Make();
    target.SetHeldPassword(u"old");
    // Code 7 returns 0 while the held password matches the stored one and 1 when it does not, as
    // in the later checks.
    EXPECT_EQ(target.OnKestrumMsg(7), 0);

    // Code 6 adopts UpdPw only when it is what pw holds; either way UpdPw is gone afterwards.
    ASSERT_EQ(core::WriteUpdatedPassword(u"other"), core::kPasswordWritten);
    EXPECT_EQ(target.OnKestrumMsg(6), 0);
    EXPECT_EQ(target.heldPassword(), u"old");
    EXPECT_FALSE(LoginValueExists(u"UpdPw"));

    // Code 5 commits NewPw while the held password is the stored one.
    ASSERT_EQ(core::WriteNewPassword(u"new"), core::kPasswordWritten);
    EXPECT_EQ(target.OnKestrumMsg(5), 0);
    EXPECT_EQ(target.heldPassword(), u"new");
    EXPECT_EQ(core::VerifyLoginPassword(u"new"), core::kPasswordMatches);
    EXPECT_FALSE(LoginValueExists(u"NewPw"));
    EXPECT_EQ(target.OnKestrumMsg(7), 0);

    // A stale holder commits nothing, and a damaged NewPw is never taken.
    target.SetHeldPassword(u"stale");
    ASSERT_EQ(core::WriteNewPassword(u"newer"), core::kPasswordWritten);
    target.OnKestrumMsg(5);
    EXPECT_EQ(core::VerifyLoginPassword(u"new"), core::kPasswordMatches);
    EXPECT_EQ(target.OnKestrumMsg(7), 1);
    target.SetHeldPassword(u"new");
    // A NewPw of 431 bytes, all 1, cannot be read as a password: it is never committed, and "new"
    // stays the stored password.
    ASSERT_EQ(
        platform::SetBinaryValue(platform::ProfileSectionKey(u"Login"), u"NewPw", std::vector<std::uint8_t>(431, 1)),
        platform::RegistryResult::kSuccess);
    target.OnKestrumMsg(5);
    EXPECT_EQ(core::VerifyLoginPassword(u"new"), core::kPasswordMatches);

    ASSERT_EQ(platform::DeleteKeyTree(platform::ProfileSectionKey(u"Login")), platform::RegistryResult::kSuccess);
    // With the whole Login section deleted, the held "new" no longer matches, so code 7 returns 1.
    // The unknown code 99 returns 0.
    EXPECT_EQ(target.OnKestrumMsg(7), 1);
    EXPECT_EQ(target.OnKestrumMsg(99), 0);
}

TEST_F(TargetControllerTest, QuitByKestrumEndsWithoutWritingThePosition) {
    TargetController& target = Make();
    // Code 4 asks the host to end the program. The later OnDestroy then writes no position; -5 is
    // only the default that marks the value as absent.
    target.OnKestrumMsg(4);
    EXPECT_EQ(host.ended, 1);
    target.OnDestroy();
    EXPECT_EQ(platform::GetProfileInt(u"Target\\Position", u"x", -5), -5);
}

TEST_F(TargetControllerTest, PositionIsKeptAndRestored) {
    {
        TargetController& target = Make();
        // With no position saved, InitWindow leaves the window where the host put it.
        EXPECT_TRUE(host.moves.empty()); // nothing saved yet
        target.OnMousePress({50, 50});
        target.OnMouseMove({50, 50});
        // A drag from 50, 50 to 80, 90 moves the window by 30, 40, from its corner at 10, 20 to
        // 40, 60. OnDestroy writes that corner.
        target.OnMouseMove({80, 90});
        target.OnMouseRelease();
        target.OnDestroy();
    }
    EXPECT_EQ(platform::GetProfileInt(u"Target\\Position", u"x", -5), 40);
    EXPECT_EQ(platform::GetProfileInt(u"Target\\Position", u"y", -5), 60);
    FakeHost next;
    // A new host and controller read the saved corner back and make exactly one move, to 40, 60.
    TargetController again(next, starter, screenSaver, login, folder);
    again.InitWindow();
    ASSERT_EQ(next.moves.size(), 1u);
    EXPECT_EQ(next.moves[0], (ScreenPoint{40, 60}));
}

// Every move is kept once the window has come to rest, so that a logout, which never reaches the exit
// command, keeps the place too.
TEST_F(TargetControllerTest, PositionIsSavedOnceTheWindowHasMoved) {
    TargetController& target = Make();
    // The window is moved through the host, as the desktop would, and each move is reported with
    // OnMoved.
    host.MoveTo({300, 200});
    target.OnMoved();
    host.MoveTo({320, 210});
    target.OnMoved();
    // Each move arms the delayed save. Nothing is written until that timer fires.
    EXPECT_EQ(host.Timer(TargetTimer::kPositionSave), kPositionSaveDelayMs);
    EXPECT_EQ(platform::GetProfileInt(u"Target\\Position", u"x", -5), -5);
    target.OnTimer(TargetTimer::kPositionSave);
    EXPECT_FALSE(host.Timer(TargetTimer::kPositionSave));
    // The save writes the latest place, 320, 210, and then kills its timer.
    EXPECT_EQ(platform::GetProfileInt(u"Target\\Position", u"x", -5), 320);
    EXPECT_EQ(platform::GetProfileInt(u"Target\\Position", u"y", -5), 210);
}

// A place saved on a screen that is gone is brought back onto the primary screen; one on any screen stays.
TEST_F(TargetControllerTest, SavedPositionOffEveryScreenComesBack) {
    // 5000, 3000 lies on no screen and comes back to the primary screen's bottom-right corner less
    // the window's 97 by 96 size. 1900, 20 lies on the screen and is kept, even though the window
    // reaches past the right edge.
    const std::pair<ScreenPoint, ScreenPoint> cases[] = {
        {{5000, 3000}, {1920 - 97, 1080 - 96}},
        {{1900, 20}, {1900, 20}},
    };
    for (const auto& [saved, shown] : cases) {
        WritePosition(saved.x, saved.y);
        // A new host for each case, so moves holds only this case's restore.
        host = FakeHost{};
        TargetController target(host, starter, screenSaver, login, folder);
        target.InitWindow();
        ASSERT_EQ(host.moves.size(), 1u);
        EXPECT_EQ(host.moves[0], shown);
    }
}

TEST_F(TargetControllerTest, ReleasedDragComesBackOntoThePrimaryScreen) {
    TargetController& target = Make();
    // The 100 by 96 window overhangs the right and bottom edges. Releasing the drag clamps its
    // corner to 1920 - 100 = 1820 and 1080 - 96 = 984.
    host.rect = {1900, 1050, 2000, 1146};
    target.OnMousePress({0, 0});
    target.OnMouseRelease();
    ASSERT_EQ(host.moves.size(), 1u);
    EXPECT_EQ(host.moves[0], (ScreenPoint{1820, 984}));
}

TEST(ClampToScreen, MovesEachEdgeBackOntoTheScreen) {
    const ScreenRect screen{0, 0, 800, 600};
    struct Case {
        ScreenRect window;
        ScreenPoint expected;
    };
    // On an 800 by 600 screen, a 100 by 96 window past the right edge (750..850) comes back to
    // 700, and one past the bottom (550..646) to 504. Negative edges go to 0, and a window already
    // inside stays put.
    const Case cases[] = {
        {{10, 10, 110, 106}, {10, 10}},   {{-30, 10, 70, 106}, {0, 10}},    {{10, -5, 110, 91}, {10, 0}},
        {{750, 10, 850, 106}, {700, 10}}, {{10, 550, 110, 646}, {10, 504}}, {{-30, -30, 70, 66}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClampToScreen(c.window, screen), c.expected);
    }
}

TEST_F(TargetControllerTest, ScreenSaverHidesAndTrayClickLogsInAgain) {
    SetLoginMode(2);
    TargetController& target = Make();
    // Losing activation starts the screen saver watch.
    target.OnActivation(false);
    EXPECT_EQ(host.Timer(TargetTimer::kScreenSaverPoll), kScreenSaverPollMs);
    target.OnKestrumMsg(1);
    // Busy alone does not hide the window; only a running screen saver does.
    target.OnTimer(TargetTimer::kScreenSaverPoll);
    EXPECT_FALSE(target.hidden());
    screenSaver.running = true;
    target.OnTimer(TargetTimer::kScreenSaverPoll);
    // Hiding also hides the host window and clears busy.
    EXPECT_TRUE(target.hidden());
    EXPECT_FALSE(host.shown);
    EXPECT_FALSE(target.busy());

    // Another login is open: the window stays hidden until a later click.
    login.results = {ui::kLoginAlreadyOpen, ui::kLoginPasswordRight};
    // The first scripted answer, another login already open, leaves the window hidden, keeps the
    // re-login pending and shows kAnotherLoginAtReturnString once.
    target.OnTrayLeftClick();
    EXPECT_FALSE(host.shown);
    EXPECT_TRUE(target.reloginPending());
    EXPECT_EQ(host.messages, std::vector<int>{kAnotherLoginAtReturnString});
    // The second click gets the right password: the window shows, and the typed text becomes the
    // held password after two runs of the re-login.
    target.OnTrayLeftClick();
    EXPECT_TRUE(host.shown);
    EXPECT_FALSE(target.reloginPending());
    EXPECT_EQ(target.heldPassword(), u"typed");
    EXPECT_EQ(login.runs, 2);
}

TEST_F(TargetControllerTest, ReturnFromTheScreenSaverFollowsTheLoginResult) {
    struct Case {
        std::optional<int> loginMode;
        int result;
        bool shown;
        int ended;
    };
    // In loginMode 1 the window returns without any re-login. With an absent loginMode, or with 2,
    // a right or newly set password shows the window. A cancelled or failed login leaves it hidden
    // and ends the program.
    const Case cases[] = {
        {1, ui::kLoginCancelled, true, 0},
        {2, ui::kLoginPasswordRight, true, 0},
        {std::nullopt, ui::kLoginNewPasswordSet, true, 0},
        {2, ui::kLoginCancelled, false, 1},
        {2, ui::kLoginFailed, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        if (c.loginMode) {
            SetLoginMode(*c.loginMode);
        } else {
            // There may be no value to delete.
            (void)platform::DeleteValue(platform::ProfileSectionKey(u"Settings"), u"loginMode");
        }
        host = FakeHost{};
        // The login is reset so that its run count and script start fresh in each case.
        login = FakeLogin{};
        login.results = {c.result};
        screenSaver.running = true;
        TargetController target(host, starter, screenSaver, login, folder);
        target.OnActivation(false);
        target.OnTimer(TargetTimer::kScreenSaverPoll);
        ASSERT_TRUE(target.hidden());
        target.OnTrayLeftClick();
        EXPECT_EQ(host.shown, c.shown);
        EXPECT_EQ(host.ended, c.ended);
        // c.loginMode == 1 is false for an absent mode, so that case expects one run of the
        // re-login.
        EXPECT_EQ(login.runs, c.loginMode == 1 ? 0 : 1);
    }
}

TEST_F(TargetControllerTest, NoHidingWhenTheScreenSaverIsIgnoredOrALoginIsOpen) {
    // scrMode 2 ignores the screen saver, so it does not hide the window even while running.
    SetScreenSaverMode(2);
    screenSaver.running = true;
    TargetController& target = Make();
    target.OnTimer(TargetTimer::kScreenSaverPoll);
    EXPECT_FALSE(target.hidden());

    SetScreenSaverMode(1);
    // With scrMode 1 but a login active, the window still does not hide, and a tray click brings
    // nothing to the front.
    login.active = true;
    target.OnTimer(TargetTimer::kScreenSaverPoll);
    EXPECT_FALSE(target.hidden());
    target.OnTrayLeftClick();
    EXPECT_EQ(host.raised, 0);
}

// The desktop tells an active window nothing of the screen saver: the watch runs from the start, whether
// the window is active or not.
TEST_F(TargetControllerTest, ScreenSaverIsWatchedWhileTheWindowIsActive) {
    TargetController& target = Make();
    // Becoming active still arms the poll at kScreenSaverPollMs.
    target.OnActivation(true);
    EXPECT_EQ(host.Timer(TargetTimer::kScreenSaverPoll), kScreenSaverPollMs);
    screenSaver.running = true;
    target.OnTimer(TargetTimer::kScreenSaverPoll);
    EXPECT_TRUE(target.hidden());
    EXPECT_FALSE(host.shown);
}

// Without a tray there is no click to bring the window back: it comes back, through the re-login, once the
// screen saver has ended and no other login is open. A second start leads there too, tray or not.
TEST_F(TargetControllerTest, HiddenWindowComesBackWithoutATrayOrThroughASecondStart) {
    SetLoginMode(2);
    struct Case {
        bool tray;
        bool secondStart;
        bool shown;
    };
    // Without a tray, the window returns on the first poll after the screen saver ends. With a
    // tray, a poll does not bring it back, but a second start does.
    for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "tray " << c.tray << ", second start " << c.secondStart);
        host = FakeHost{};
        host.tray = c.tray;
        login = FakeLogin{};
        login.results = {ui::kLoginPasswordRight};
        screenSaver.running = true;
        TargetController target(host, starter, screenSaver, login, folder);
        target.InitWindow();
        target.OnTimer(TargetTimer::kScreenSaverPoll);
        ASSERT_TRUE(target.hidden());
        // While the screen saver runs, the re-login is not started.
        target.OnTimer(TargetTimer::kScreenSaverPoll); // still running: nothing changes
        EXPECT_EQ(login.runs, 0);
        screenSaver.running = false;
        {
            // A login open in Kestrum is waited for.
            platform::NamedMutex kestrumLogin;
            // While the test holds this named mutex, the poll after the screen saver ends still
            // starts no re-login.
            ASSERT_EQ(kestrumLogin.Create(u"KESTRUM_LOGIN", true), platform::MutexCreateResult::kCreated);
            target.OnTimer(TargetTimer::kScreenSaverPoll);
            EXPECT_EQ(login.runs, 0);
        }
        if (c.secondStart) {
            // A second start brings the window back through the re-login, whether a tray exists or
            // not.
            target.OnBroughtToFront();
        } else {
            target.OnTimer(TargetTimer::kScreenSaverPoll);
        }
        EXPECT_EQ(host.shown, c.shown);
        // The scripted answer is a right password, so the window shows exactly when the re-login
        // has run once.
        EXPECT_EQ(login.runs, c.shown ? 1 : 0);
        EXPECT_EQ(target.hidden(), !c.shown);
    }
}

} // namespace
} // namespace kestrum::target
