/*
 * Sets up and inspects the state the login tests share. SetUp and TearDown clear the group table
 * and the store session around each test. MakeUser builds a user with the right password, one
 * saved group and a backup file with bytes of its own. The static helpers read files, the Login
 * section of the profile, the recorded message boxes and string-table texts so tests can check
 * them. MakeUser clears that state itself, so a test may call it once for each case inside a loop.
 */
#include "tests/ui/login/login_test_fixture.h"

#include <fstream>
#include <iterator>

#include "core/groups/group_store.h"
#include "core/groups/group_table.h"
#include "core/login/login_password.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/core/groups/test_records.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::test {

void LoginTest::SetUp() {
    UiTest::SetUp();
    core::ClearGroupTable();
    core::ResetGroupStoreSession();
    // Boxes are scripted from the start, so a box shown by the code under test is recorded and
    // answered instead of waiting for input.
    ui::MessageBoxes::SetScripted(true);
}

void LoginTest::TearDown() {
    // The shared state is cleared before the base TearDown, so the next test starts with no groups
    // and no open session.
    core::ClearGroupTable();
    core::ResetGroupStoreSession();
    UiTest::TearDown();
}

void LoginTest::MakeUser() {
    // Each call starts a case of its own: no store, no Login key, no messages yet.
    std::filesystem::remove(StorePath());
    std::filesystem::remove(BackupPath());
    // There may be no key to delete.
    (void)platform::DeleteKeyTree(platform::ProfileSectionKey(u"Login"));
    core::ClearGroupTable();
    core::ResetGroupStoreSession();
    // Records from an earlier case are dropped, so MessageTexts lists only the boxes of this case.
    ui::MessageBoxes::Reset();
    ui::MessageBoxes::SetScripted(true);
    // A fatal assertion here returns only from MakeUser and not from the calling test, which goes
    // on with a half-made user.
    ASSERT_EQ(core::WriteLoginPassword(kRightPassword), core::kPasswordWritten);
    // Slot 0 of the group table gets one record named Team, which SaveGroupStore then writes to
    // the store file.
    core::TheGroupTable()[0] = core::test::MakeRecord(core::test::IdFor(0), "Team");
    ASSERT_EQ(core::SaveGroupStore(), core::kStoreSaved);
    // The backup gets bytes that differ from the saved store, so FileBytes can tell which file a
    // test found in place.
    std::ofstream(BackupPath(), std::ios::binary) << "an older store";
    // The session is reset after saving, so the code under test starts its own session instead of
    // reusing the one the save used.
    core::ResetGroupStoreSession();
}

std::filesystem::path LoginTest::StorePath() {
    return platform::ToUtf8(core::GroupStoreFilePath());
}

std::filesystem::path LoginTest::BackupPath() {
    return platform::ToUtf8(core::GroupStoreBackupPath());
}

std::string LoginTest::FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes. A file that cannot be opened gives an empty string,
    // because the stream yields nothing.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool LoginTest::LoginKeyExists() {
    // True only when the Login section key opens; any other registry result, a missing key
    // included, gives false.
    return platform::OpenKey(platform::ProfileSectionKey(u"Login")) == platform::RegistryResult::kSuccess;
}

bool LoginTest::LoginValueExists(std::u16string_view name) {
    platform::RegistryValueInfo info;
    // Only whether the value is there is checked; the info that is read is thrown away.
    return platform::QueryValueInfo(platform::ProfileSectionKey(u"Login"), name, info) ==
           platform::RegistryResult::kSuccess;
}

std::u16string LoginTest::LoginValue(std::u16string_view name) {
    core::PasswordText text;
    // A value that cannot be read gives the empty text the tests compare with.
    (void)core::ReadPasswordValue(name, text);
    return std::u16string(text.View());
}

std::vector<QString> LoginTest::MessageTexts() {
    std::vector<QString> texts;
    for (const ui::MessageBoxRecord& record : ui::MessageBoxes::Records()) {
        texts.push_back(record.text);
    }
    // The texts keep the order in which the boxes were recorded.
    return texts;
}

QString LoginTest::Text(int id) {
    return ui::LoadString(id);
}

} // namespace kestrum::test
