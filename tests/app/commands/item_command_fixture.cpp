/*
 * Gives each item-command test a fresh user, with real engines and faked dialogs. SetUp clears the
 * group table and both job states, makes the work folders, stores a login password and makes the
 * docs and desktop folders. It then installs the fakes as the item-command services, and they stay
 * installed until TearDown removes them, before it clears the same state. The helpers add groups,
 * lock real items with the engine, name the locked results and build command lines from paths.
 */
#include "tests/app/commands/item_command_fixture.h"

#include <fstream>
#include <iterator>

#include "core/cipher/cipher_context.h"
#include "core/engine/find_group_name.h"
#include "core/engine/lock_item.h"
#include "core/engine/lock_job_state.h"
#include "core/groups/group_table.h"
#include "core/groups/work_folders.h"
#include "core/login/login_password.h"
#include "core/regroup/change_job_state.h"
#include "core/settings/ignore_list.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "tests/core/groups/test_records.h"
#include "ui/modal_runner.h"

namespace kestrum::test {

// The path's narrow string is taken as UTF-8 and widened to UTF-16.
std::u16string U(const fs::path& path) {
    return platform::FromUtf8(path.string());
}

void ItemCommandTest::SetUp() {
    UiTest::SetUp();
    core::ClearGroupTable();
    core::ResetLockJobState();
    core::ResetChangeJobState();
    core::MakeWorkFolders();
    // Each change is saved as it is made: the store key needs a stored password.
    ASSERT_EQ(core::WriteLoginPassword(u"password"), core::kPasswordWritten);
    docs = user.home() / "docs";
    fs::create_directories(docs);
    fs::create_directories(user.desktop());

    // kestrum_target runs with its window shown and holds the stored password: the gate lets the
    // command through without a login of its own.
    target.hasWindow = true;
    target.visible = true;
    target.heldPasswordAnswer = 0;
    services_.ui = &engineUi;
    services_.host = &host;
    services_.target = &target;
    // Returning 0 reports kestrum_target as present.
    services_.isTargetAbsent = [] { return 0; };
    // Broadcasts go into the same log as the jobs, so "busy" events show where they fall among the
    // jobs.
    services_.broadcast = [this](std::uint32_t code) { log.Add("busy " + std::to_string(code)); };
    // Each call is recorded, then takes the next queued answer; with no answer queued, the choice
    // counts as cancelled.
    services_.selectGroup = [this](bool groupChange, core::DialogRole role, app::GroupIdBuffer& groupId) {
        groupChoices.push_back({groupChange, role});
        std::optional<std::size_t> slot;
        if (!choiceAnswers_.empty()) {
            slot = choiceAnswers_.front();
            choiceAnswers_.pop_front();
        }
        // The buffer is zeroed first, so an id shorter than the buffer is followed by zeros, and a
        // cancel leaves it empty.
        groupId.fill(0);
        if (!slot) {
            return core::IDCANCEL;
        }
        const std::string id = GroupId(*slot);
        std::copy(id.begin(), id.end(), groupId.begin());
        return core::IDOK;
    };
    services_.tempView = [this](const std::u16string& path, core::DialogRole role) {
        tempViews.emplace_back(path, role);
        return 1;
    };
    // Installed for the test's whole length; TearDown removes it before anything else.
    installed_.emplace(services_);
}

void ItemCommandTest::TearDown() {
    installed_.reset();
    core::ClearGroupTable();
    core::ResetLockJobState();
    core::ResetChangeJobState();
    UiTest::TearDown();
}

// The next free slot is the count of used slots before appending: with two groups in place, the
// new one lands in slot 2. AddGroup(1) names its group "group1".
std::size_t ItemCommandTest::AddGroup(int number, core::GroupDate dateA, core::GroupDate dateB) {
    core::GroupRecord record = core::test::MakeRecord(core::test::IdFor(number), "group" + std::to_string(number));
    record.dateA = dateA;
    record.dateB = dateB;
    const std::size_t slot = core::CountUsedSlots();
    EXPECT_EQ(core::AddGroup(record, 0), core::kGroupAppended);
    return slot;
}

std::string ItemCommandTest::GroupId(std::size_t slot) {
    return std::string(core::GroupIdText(core::TheGroupTable()[slot]));
}

std::optional<std::size_t> ItemCommandTest::OpeningSlot(const fs::path& locked) {
    return core::FindSlotOpeningFile(U(locked));
}

void ItemCommandTest::WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ItemCommandTest::ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that is missing gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The kind of item is checked before locking, because the lock removes the plain item. Quiet fakes
// keep the lock's dialogs and jobs out of the test's records.
fs::path ItemCommandTest::Locked(const fs::path& plain, std::size_t slot) {
    const bool folder = fs::is_directory(plain);
    FakeEngineUi quiet;
    FakeProgressHost quietHost;
    EXPECT_EQ(core::LockItem(quiet, quietHost, U(plain), GroupId(slot), 1), 0) << plain;
    fs::path locked = plain;
    if (folder) {
        // A folder keeps its name and gains ".kvc": photos becomes photos.kvc.
        locked += ".kvc";
    } else {
        const std::string extension = plain.extension().string();
        locked.replace_extension();
        // A file's extension moves into its name: report.txt becomes report_txt.kvt, and a name
        // with no extension just gains ".kvt".
        locked += (extension.empty() ? "" : "_" + extension.substr(1)) + ".kvt";
    }
    EXPECT_TRUE(fs::exists(locked)) << locked;
    return locked;
}

void ItemCommandTest::SetSetting(std::u16string_view name, int value) {
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", name, value));
}

void ItemCommandTest::IgnoreExtensions(const std::vector<std::u16string>& extensions) {
    core::CipherContext cipher;
    // The list is saved through a fresh cipher context.
    ASSERT_EQ(core::settings::SaveIgnoreList(cipher, extensions), core::settings::kIgnoreListSaved);
}

// The member command line is reset and refilled, so each call replaces the paths of the one
// before.
app::CKestrumCommandLineInfo& ItemCommandTest::Paths(const std::vector<fs::path>& paths) {
    commandLine = {};
    for (const fs::path& path : paths) {
        commandLine.pathList.push_back(U(path));
    }
    commandLine.CollectPaths();
    return commandLine;
}

bool ItemCommandTest::QuitRequested() {
    return ui::ModalRunner::QuitRequested();
}

} // namespace kestrum::test
