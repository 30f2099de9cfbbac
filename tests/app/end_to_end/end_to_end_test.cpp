// kestrum /encrypt and /decrypt as a user runs them: the real program under a fresh user with a login
// password and one group in the key store, kestrum_target (a stand-in that holds the stored password) with
// its window shown, delPlain and delLock at their defaults. A file and a folder go to locked items and
// come back byte for byte, with their times and their tree; kestrum_target sees the busy state.
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>

#include <sys/stat.h>
#include <utime.h>

#include "app/application/kestrum_app.h"
#include "app/run_outcome/run_outcome.h"
#include "core/engine/find_group_name.h"
#include "core/groups/group_store.h"
#include "core/groups/group_table.h"
#include "core/keys/member_key_writer.h"
#include "core/login/login_password.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "tests/app/startup/startup_test_support.h"
#include "tests/core/groups/test_records.h"
#include "tests/support/fake_engine_ui.h"
#include "tests/support/other_user.h"
#include "tests/support/small_file_system.h"
#include "ui/window_bus/window_bus.h"

namespace kestrum::test {
namespace {

namespace fs = std::filesystem;

// Folders are made anew when unpacked, so only the files' times count.
struct Entry {
    std::string content; // "/" for a folder
    std::time_t modified = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.content.size() << " bytes, modified " << e.modified;
}

// Everything below root (root included as "").
std::map<std::string, Entry> Tree(const fs::path& root) {
    std::map<std::string, Entry> tree;
    const auto add = [&](const fs::path& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        const std::string name = path == root ? "" : fs::relative(path, root).string();
        tree[name] = fs::is_directory(path) ? Entry{"/", 0} : Entry{FileBytes(path), st.st_mtime};
    };
    add(root);
    if (fs::is_directory(root)) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            add(entry.path());
        }
    }
    return tree;
}

void WriteFile(const fs::path& path, const std::string& content, std::time_t modified) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    const utimbuf times{modified, modified};
    ::utime(path.c_str(), &times);
}

std::string Bytes(std::size_t size, char seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        s[i] = static_cast<char>(seed + i * 13 + i / 509);
    }
    return s;
}

class EndToEndTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_EQ(core::WriteLoginPassword(u"login password"), core::kPasswordWritten);
        ASSERT_EQ(core::AddGroup(core::test::MakeRecord(core::test::IdFor(3), "family"), 0), core::kGroupAppended);
        ASSERT_EQ(core::SaveGroupStore(), core::kStoreSaved);
        core::ClearGroupTable();
        EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"delPlain", 2));
        // Opening a locked item unlocks it rather than showing a temporary view.
        EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"dblclk", 1));
        docs = user.home() / "docs";
        fs::create_directories(docs);
    }

    // kestrum_target with its window shown, holding the stored password.
    std::unique_ptr<PeerProcess> StartTarget() {
        return StartPeer({QStringLiteral("--mutex"), QStringLiteral("KESTRUM_TARGET"), QStringLiteral("--window"),
                          QStringLiteral("Target"), QStringLiteral("--class"), QStringLiteral("KestrumTarget")});
    }

    void RunKestrum(const QStringList& args, const fs::path& workingFolder = {}, int exitCode = 0) {
        QProcess kestrum;
        kestrum.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!workingFolder.empty()) {
            kestrum.setWorkingDirectory(Arg(workingFolder));
        }
        kestrum.start(KestrumProgram(), args);
        ASSERT_TRUE(kestrum.waitForStarted());
        ASSERT_TRUE(WaitForExit(kestrum)) << "kestrum did not end: " << args.join(' ').toStdString();
        EXPECT_EQ(kestrum.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(kestrum.exitCode(), exitCode);
    }

    // Waits for the message box of the running program, which must be its only window, and closes it.
    static void CloseTheOneMessageBox(const QProcess& kestrum) {
        std::optional<ui::WindowRef> notice;
        PeerProcess::WaitUntil([&] {
            notice = ui::FindWindow({.title = Text(158), .pid = kestrum.processId()});
            return notice.has_value();
        });
        ASSERT_TRUE(notice.has_value()) << "no message box";
        EXPECT_EQ(ui::FindWindows({.pid = kestrum.processId()}).size(), 1u);
        EXPECT_TRUE(ui::CloseWindow(*notice).answered());
    }

    // Runs kestrum, which must say why it cannot run in one message box and fail.
    static void RunRefused(const QStringList& args) {
        QProcess kestrum;
        kestrum.setProcessChannelMode(QProcess::ForwardedChannels);
        kestrum.start(KestrumProgram(), args);
        ASSERT_TRUE(kestrum.waitForStarted());
        CloseTheOneMessageBox(kestrum);
        ASSERT_TRUE(WaitForExit(kestrum));
        EXPECT_EQ(kestrum.exitCode(), app::kExitFailed);
    }

    static QString Arg(const fs::path& path) { return QString::fromStdString(path.string()); }

    fs::path DataFolder() const { return user.dataHome() / "Kestrum"; }

    fs::path docs;
};

TEST_F(EndToEndTest, EncryptThenDecryptGivesBackFileAndFolder) {
    const std::time_t day = 1600000000; // even seconds: the archive keeps times to two seconds
    WriteFile(docs / "report.txt", Bytes(300000, 'r'), day);
    WriteFile(docs / "album" / "a.jpg", Bytes(70000, 'a'), day + 2);
    WriteFile(docs / "album" / "deep" / "b.txt", "b", day + 4);
    WriteFile(docs / "album" / "deep" / "empty.txt", "", day + 6);
    fs::create_directories(docs / "album" / "empty folder");
    const auto fileBefore = Tree(docs / "report.txt");
    const auto folderBefore = Tree(docs / "album");
    const auto target = StartTarget();

    RunKestrum({QStringLiteral("/encrypt"), Arg(docs / "report.txt"), Arg(docs / "album")});

    EXPECT_FALSE(fs::exists(docs / "report.txt"));
    EXPECT_FALSE(fs::exists(docs / "album"));
    ASSERT_TRUE(fs::is_regular_file(docs / "report_txt.kvt"));
    ASSERT_TRUE(fs::is_regular_file(docs / "album.kvc"));
    EXPECT_EQ(FileBytes(docs / "report_txt.kvt").find(Bytes(300000, 'r').substr(1000, 64)), std::string::npos);
    // The gate asked kestrum_target about its password; then one busy bracket, and the dispatcher's BusyOff.
    EXPECT_EQ(target->Codes(QStringLiteral("Target")), (QList<quint32>{7, 1, 2, 2}));

    // The key store kestrum wrote back still holds the group, which opens both.
    int state = 0;
    ASSERT_EQ(core::DecryptGroupStore(state), core::kStoreImageReady);
    core::LoadGroupStore();
    core::DeletePlainGroupStore();
    EXPECT_EQ(core::CountUsedSlots(), 1u);
    EXPECT_EQ(core::FindSlotOpeningFile(platform::FromUtf8((docs / "report_txt.kvt").string())), 0u);
    EXPECT_EQ(core::FindSlotOpeningFile(platform::FromUtf8((docs / "album.kvc").string())), 0u);

    RunKestrum({QStringLiteral("/decrypt"), Arg(docs / "report_txt.kvt")});
    RunKestrum({QStringLiteral("/decrypt"), Arg(docs / "album.kvc")});

    EXPECT_EQ(Tree(docs / "report.txt"), fileBefore);
    EXPECT_EQ(Tree(docs / "album"), folderBefore);
    EXPECT_FALSE(fs::exists(docs / "report_txt.kvt"));
    EXPECT_FALSE(fs::exists(docs / "album.kvc"));
    // Nothing of the work is left behind.
    for (const char* folder : {"Work", "Zip", "ChGp", "TempView"}) {
        EXPECT_TRUE(!fs::exists(DataFolder() / folder) || fs::is_empty(DataFolder() / folder)) << folder;
    }
    EXPECT_FALSE(fs::exists(DataFolder() / "kestrum.dat"));
}

// Paths as typed in a terminal, relative to its folder.
TEST_F(EndToEndTest, RelativePathsWorkFromTheCurrentFolder) {
    WriteFile(docs / "notes.txt", "plain notes", 1600000000);
    const auto before = Tree(docs / "notes.txt");
    const auto target = StartTarget();

    RunKestrum({QStringLiteral("/encrypt"), QStringLiteral("notes.txt")}, docs);
    ASSERT_TRUE(fs::is_regular_file(docs / "notes_txt.kvt"));
    EXPECT_FALSE(fs::exists(docs / "notes.txt"));

    RunKestrum({QStringLiteral("/decrypt"), QStringLiteral("notes_txt.kvt")}, docs);
    EXPECT_EQ(Tree(docs / "notes.txt"), before);
    EXPECT_FALSE(fs::exists(docs / "notes_txt.kvt"));
}

// A user whose kestrum_target holds another password than the stored one: the command ends silently and
// the key store is not written.
// The command did not run, which its exit status says.
TEST_F(EndToEndTest, EncryptEndsSilentlyAndFailsWhenTargetHoldsAnotherPassword) {
    WriteFile(docs / "report.txt", "plain", 1600000000);
    const std::string store = FileBytes(StorePath());
    const auto target = StartPeer({QStringLiteral("--mutex"), QStringLiteral("KESTRUM_TARGET"),
                                   QStringLiteral("--window"), QStringLiteral("Target"), QStringLiteral("--class"),
                                   QStringLiteral("KestrumTarget"), QStringLiteral("--answer"), QStringLiteral("1")});

    RunKestrum({QStringLiteral("/encrypt"), Arg(docs / "report.txt")}, {}, 1);

    EXPECT_EQ(FileBytes(docs / "report.txt"), "plain");
    EXPECT_FALSE(fs::exists(docs / "report_txt.kvt"));
    EXPECT_EQ(FileBytes(StorePath()), store);
    EXPECT_EQ(target->Codes(QStringLiteral("Target")), (QList<quint32>{7, 2}));
}

// Commands that cannot run say why in one message box and exit with a failure: the menu commands while no
// kestrum_target runs in skip mode, and /encrypt of what is locked already (no group is asked for).
TEST_F(EndToEndTest, CommandThatCannotRunSaysWhyAndFails) {
    WriteFile(docs / "report_txt.kvt", "locked already", 1600000000);
    auto target = StartTarget();
    const QStringList commands[] = {
        {QStringLiteral("/encrypt"), Arg(docs / "report_txt.kvt")},
        {QStringLiteral("/edit")},
        {QStringLiteral("/conf")},
        {QStringLiteral("/send")},
        {QStringLiteral("/skin")},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        RunRefused(args);
        // The menu commands are tried with no kestrum_target at all.
        target.reset();
    }
    EXPECT_EQ(FileBytes(docs / "report_txt.kvt"), "locked already");
}

// A list file of kestrum_target's form (UTF-16LE, CR LF), which carries any name's units.
fs::path WriteListFile(const fs::path& folder, const std::u16string& path) {
    std::string bytes;
    for (const char16_t unit : path + u"\r\n") {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    const fs::path list = folder / "KSWlist.tmp";
    std::ofstream(list, std::ios::binary | std::ios::trunc) << bytes;
    return list;
}

// A name from an old share that is not UTF-8 locks and unlocks like any other, back to the same bytes.
TEST_F(EndToEndTest, NameThatIsNotUtf8LocksAndUnlocksToTheSameBytes) {
    const std::string name = "caf\xe9 r\xe9sum\xe9.txt";
    WriteFile(docs / name, "plain words", 1600000000);
    const auto before = Tree(docs / name);
    const auto target = StartTarget();

    RunKestrum({QStringLiteral("/encrypt"), QStringLiteral("/file"),
                Arg(WriteListFile(user.tmpDir(), platform::FromUtf8((docs / name).string())))});
    const std::string lockedName = "caf\xe9 r\xe9sum\xe9_txt.kvt";
    ASSERT_TRUE(fs::is_regular_file(docs / lockedName));
    EXPECT_FALSE(fs::exists(docs / name));

    RunKestrum({QStringLiteral("/drop"), QStringLiteral("/file"),
                Arg(WriteListFile(user.tmpDir(), platform::FromUtf8((docs / lockedName).string())))});
    EXPECT_EQ(Tree(docs / name), before);
    EXPECT_FALSE(fs::exists(docs / lockedName));
}

// A key store that cannot be read (damaged here; another machine or password does the same): the run says
// so in one box and claims nothing. A dropped member key is not registered into a table that will not be
// saved, so its member password dialog never comes up (the only window is the notice), and the store stays.
TEST_F(EndToEndTest, UnreadableStoreIsNamedOnceAndADroppedKeyIsNotClaimed) {
    const std::string damaged(600, '\x5a');
    std::ofstream(StorePath(), std::ios::binary | std::ios::trunc) << damaged;
    core::PasswordBytes password{};
    password[0] = 'p';
    FakeEngineUi quiet;
    ASSERT_EQ(core::WriteMemberKeyToDesktop(quiet, core::test::MakeRecord(core::test::IdFor(77), "shared"),
                                            core::kAuthorityMember, {}, {}, u"key.tam", password),
              core::kMemberKeyWritten);
    const fs::path key = user.desktop() / "key.tam";
    const std::string keyBytes = FileBytes(key);
    const auto target = StartTarget();

    QProcess kestrum;
    kestrum.setProcessChannelMode(QProcess::ForwardedChannels);
    kestrum.start(KestrumProgram(), {QStringLiteral("/drop"), Arg(key)});
    ASSERT_TRUE(kestrum.waitForStarted());
    CloseTheOneMessageBox(kestrum);
    ASSERT_TRUE(WaitForExit(kestrum));
    // The key could not be registered: the run says so too.
    EXPECT_EQ(kestrum.exitCode(), 1);

    EXPECT_EQ(FileBytes(StorePath()), damaged);
    EXPECT_FALSE(fs::exists(DataFolder() / "kestrum.gid~"));
    EXPECT_EQ(FileBytes(key), keyBytes);
}

// The settings lost, or on a folder that is full or read-only: the login still asks (for a new password,
// or for the stored one) and the store is there, untouched, while it asks and after it was cancelled.
TEST_F(EndToEndTest, ALostFullOrReadOnlySettingsFolderNeverCostsTheStore) {
    struct Case {
        const char* name;
        std::function<bool(SmallFileSystem&)> fault; // none: the settings file is deleted
        int dialogTitle;
    } const cases[] = {
        {"Deleted", {}, 210},
        {"Full", [](SmallFileSystem& fileSystem) { return fileSystem.Fill(); }, 205},
        {"ReadOnly", [](SmallFileSystem& fileSystem) { return fileSystem.MakeReadOnly(); }, 205},
    };
    const fs::path file = docs / "plan.txt";
    WriteFile(file, "the plan", 1'600'000'000);
    const std::string store = FileBytes(StorePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path config = user.root() / (std::string("config-") + c.name);
        user.setEnv("XDG_CONFIG_HOME", config.string());
        std::optional<SmallFileSystem> fileSystem;
        if (c.fault) {
            fileSystem.emplace(config, 1 << 20);
            KESTRUM_SKIP_UNLESS_MOUNTED(*fileSystem);
            ASSERT_EQ(core::WriteLoginPassword(u"login password"), core::kPasswordWritten);
            ASSERT_TRUE(c.fault(*fileSystem));
        }

        QProcess kestrum;
        kestrum.setProcessChannelMode(QProcess::ForwardedChannels);
        kestrum.start(KestrumProgram(), {QStringLiteral("/encrypt"), Arg(file)});
        ASSERT_TRUE(kestrum.waitForStarted());
        std::optional<ui::WindowRef> login;
        PeerProcess::WaitUntil([&] {
            login = ui::FindWindow({.title = Text(c.dialogTitle), .pid = kestrum.processId()});
            return login.has_value();
        });
        ASSERT_TRUE(login.has_value()) << "no login dialog";
        EXPECT_EQ(FileBytes(StorePath()), store);
        EXPECT_TRUE(ui::CloseWindow(*login).answered());
        ASSERT_TRUE(WaitForExit(kestrum));

        EXPECT_EQ(FileBytes(StorePath()), store);
        EXPECT_EQ(FileBytes(file), "the plan");
    }
}

// The file-manager road: /regist installs the actions, Nautilus runs its script on two chosen items,
// and the handler's launch of kestrum locks both with the user's one group.
TEST_F(EndToEndTest, FileManagerScriptLocksTheChosenItems) {
    WriteFile(docs / "a b.txt", "plain a", 1600000000);
    WriteFile(docs / "album" / "c.txt", "plain c", 1600000000);
    RunKestrum({QStringLiteral("/regist")});
    const auto target = StartTarget();

    // The file managers hand their own standard output and error on, which outlive the script.
    QProcess nautilus;
    nautilus.setProcessChannelMode(QProcess::ForwardedChannels);
    nautilus.setWorkingDirectory(Arg(docs));
    nautilus.start(Arg(user.dataHome() / "nautilus/scripts/Lock by Kestrum 730"),
                   {QStringLiteral("a b.txt"), QStringLiteral("album")});
    ASSERT_TRUE(nautilus.waitForStarted());
    ASSERT_TRUE(WaitForExit(nautilus));
    EXPECT_EQ(nautilus.exitCode(), 0);

    // Kestrum runs on its own, not as the script's child: its end is its BusyOff to kestrum_target.
    EXPECT_TRUE(PeerProcess::WaitUntil([&] { return target->Codes(QStringLiteral("Target")).endsWith(2); }));
    EXPECT_TRUE(PeerProcess::WaitUntil([] { return !platform::NamedMutex::IsHeldElsewhere(u"Kestrum730"); }));
    EXPECT_TRUE(fs::is_regular_file(docs / "a b_txt.kvt"));
    EXPECT_TRUE(fs::is_regular_file(docs / "album.kvc"));
    EXPECT_FALSE(fs::exists(docs / "a b.txt"));
    EXPECT_FALSE(fs::exists(docs / "album"));
    EXPECT_TRUE(fs::is_empty(platform::ToUtf8(platform::PrivateTempFolder())));
}

// Another real user of the machine plants links and folders in a team folder both may write in (not
// sticky, so the kernel's guard for links in sticky folders does not step in) and hands them over.
// Whatever is planted, nothing of this user's private folder lands where the other user can read it.
class OtherUserTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (const std::string reason = OtherUserUnavailable(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        ASSERT_FALSE(team.path().empty());
        share = team.path();
        mine = user.home() / "private";
        fs::create_directories(mine);
        fs::permissions(mine, fs::perms::owner_all);
        target = StartTarget();
    }

    // A link the other user puts in the team folder.
    void PlantLink(const std::string& name, const fs::path& leadsTo) {
        ASSERT_TRUE(RunAsOtherUser({"ln", "-s", "--", leadsTo.string(), (share / name).string()}));
    }

    // The names in the team folder, and whether the other user can read the item of that name.
    std::vector<std::string> Shared() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(share)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    bool OtherReads(const fs::path& path) const { return RunAsOtherUser({"test", "-r", path.string()}); }

    TeamFolder team;
    fs::path share;
    fs::path mine;
    std::unique_ptr<PeerProcess> target;
};

// A link to a locked item of this user's private folder, handed over to be unlocked, and a link at a
// plain file's name to be locked or a locked file's name to change its group: each would have put the
// private file where the other user reads it, or in a group the other user may hold.
TEST_F(OtherUserTest, ALinkHandedOverOrPlantedAtAnItemsNameIsRefused) {
    WriteFile(mine / "secret.txt", "secret words", 1600000000);
    WriteFile(mine / "album" / "a.txt", "album words", 1600000000);
    RunKestrum({QStringLiteral("/encrypt"), Arg(mine / "secret.txt"), Arg(mine / "album")});
    ASSERT_TRUE(fs::is_regular_file(mine / "secret_txt.kvt"));
    ASSERT_TRUE(fs::is_regular_file(mine / "album.kvc"));
    WriteFile(mine / "plain.txt", "plain words", 1600000000);
    const auto before = Tree(mine);

    struct Case {
        const char* command;
        const char* link;
        const char* leadsTo;
    };
    const Case cases[] = {
        {"/decrypt", "hand.kvt", "secret_txt.kvt"},
        {"/decrypt", "hand.kvc", "album.kvc"},
        {"/encrypt", "notes.txt", "plain.txt"},
        {"/chggrp", "moved.kvt", "secret_txt.kvt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.link);
        PlantLink(c.link, mine / c.leadsTo);
        RunRefused({QString::fromUtf8(c.command), Arg(share / c.link)});
        EXPECT_EQ(Shared(), std::vector<std::string>{c.link});
        EXPECT_TRUE(fs::is_symlink(share / c.link));
        EXPECT_EQ(Tree(mine), before);
        // Whatever the case left goes: the team folder lets either user remove it.
        for (const std::string& name : Shared()) {
            std::error_code ignored;
            fs::remove_all(share / name, ignored);
        }
    }
    EXPECT_FALSE(OtherReads(mine / "plain.txt"));
}

// A folder the other user made at the name a locked folder unlocks to: merged into, the unlocked files
// would be theirs to read and take. The unlock is refused before anything is asked, and the locked
// folder stays.
TEST_F(OtherUserTest, UnlockingOverAFolderOfAnotherUserIsRefused) {
    WriteFile(docs / "album" / "a.txt", "album words", 1600000000);
    RunKestrum({QStringLiteral("/encrypt"), Arg(docs / "album")});
    fs::copy_file(docs / "album.kvc", share / "album.kvc");
    ASSERT_TRUE(RunAsOtherUser({"mkdir", "-m", "0777", "--", (share / "album").string()}));

    RunRefused({QStringLiteral("/decrypt"), Arg(share / "album.kvc")});
    EXPECT_TRUE(fs::is_regular_file(share / "album.kvc"));
    EXPECT_TRUE(fs::is_empty(share / "album"));
    EXPECT_FALSE(OtherReads(share / "album" / "a.txt"));
}

} // namespace
} // namespace kestrum::test
