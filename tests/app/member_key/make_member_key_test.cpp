// Making one member key: the refusals before any dialog, cancelling the date or password dialog, the key
// on the Desktop (a new file, an existing one kept or replaced, a missing desktop folder named, a failed
// write) and by mail with every answer of the mail program; no copy stays in Work, and a key made here
// registers for another user.
#include <gtest/gtest.h>

#include "app/member_key/make_member_key.h"
#include "app/member_key/member_key_output.h"
#include "core/groups/group_table.h"
#include "core/keys/member_key_image.h"
#include "platform/clock.h"
#include "tests/app/member_key/key_dialog_fixture.h"
#include "tests/core/groups/test_records.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

constexpr std::time_t kToday = 1907755200; // 2030-06-15 12:00 UTC

// Adds the same fixed zone, clock and language as the dialog tests, plus a Desktop folder that
// exists before each key is made.
class MakeMemberKeyTest : public KeyDialogTest {
protected:
    void SetUp() override {
        KeyDialogTest::SetUp();
        fs::create_directories(user.desktop());
    }

    // Callers pass the name as it appears in the file, with "/" already replaced by "-".
    fs::path DesktopKey(const std::string& name) const { return user.desktop() / (name + "_group.tam"); }

    platform::ScopedTimeZone utc{"UTC"};
    platform::ScopedFakeClock clock{kToday};
    ui::ScopedStringLanguage english{1033};
};

// The date dialog sets the unlock limit to 2030-10-01, and the received record carries that date
// as both dateA and dateB, even though the group had an empty dateA and a dateB of 2030-12-31.
TEST_F(MakeMemberKeyTest, ADesktopKeyRegistersForAnotherUserWithItsDates) {
    AddGroup(1, "other");
    const std::size_t slot = AddGroup(2, "family/photos", {}, {2030, 12, 31});
    const core::GroupRecord group = core::TheGroupTable()[slot];
    AnswerLimits(QDate(2030, 10, 1));
    keyUi.AnswerPassword("member pw");

    // A null parent is passed, and the slot, authority and output are given directly, with no
    // dialog in front.
    app::MakeMemberKey(nullptr, slot, core::kAuthorityMember, app::kOutputDesktop);

    EXPECT_EQ(keyUi.passwordModes, std::vector<int>{1});
    EXPECT_EQ(Shown(), Strings({246}));
    EXPECT_EQ(ui::MessageBoxes::Records()[0].icon, core::MB_ICONINFORMATION);
    EXPECT_TRUE(FilesIn(WorkFolder()).empty());
    // The "/" in "family/photos" becomes "-" in the file name.
    const fs::path key = DesktopKey("family-photos");
    ASSERT_TRUE(fs::is_regular_file(key));
    EXPECT_EQ(fs::file_size(key), core::kMemberKeyFileBytes);
    const std::optional<core::GroupRecord> registered = RegisterOnFreshUser(key, "member pw");
    ASSERT_TRUE(registered);
    const core::GroupRecord& received = *registered;
    EXPECT_EQ(core::GroupIdText(received), core::GroupIdText(group));
    EXPECT_EQ(core::GroupNameText(received), "family/photos");
    EXPECT_EQ(received.authority, core::kAuthorityMember);
    EXPECT_EQ(received.dateA, (core::GroupDate{2030, 10, 1}));
    EXPECT_EQ(received.dateB, (core::GroupDate{2030, 10, 1}));
    EXPECT_EQ(received.passwordFlag, 1u);
    EXPECT_EQ(core::GroupRemarkText(received), "");
}

// In the first round, cancelling the overwrite keeps the old bytes and shows no message. In the
// second round, agreeing writes a full-size key and shows the success message.
TEST_F(MakeMemberKeyTest, AnExistingDesktopFileIsReplacedOnlyWhenTheUserAgrees) {
    const std::size_t slot = AddGroup(1, "team");
    WriteBytes(DesktopKey("team"), "an older key");

    AnswerLimits(std::nullopt);
    keyUi.AnswerPassword("pw");
    keyUi.AnswerOverwrite(core::IDCANCEL);
    app::MakeMemberKey(nullptr, slot, core::kAuthorityAdministrator, app::kOutputDesktop);
    EXPECT_EQ(keyUi.overwriteQuestions, 1);
    EXPECT_EQ(ReadBytes(DesktopKey("team")), "an older key");
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(FilesIn(WorkFolder()).empty());

    AnswerLimits(std::nullopt);
    keyUi.AnswerPassword("pw");
    keyUi.AnswerOverwrite(core::IDOK);
    app::MakeMemberKey(nullptr, slot, core::kAuthorityAdministrator, app::kOutputDesktop);
    EXPECT_EQ(fs::file_size(DesktopKey("team")), core::kMemberKeyFileBytes);
    EXPECT_EQ(Shown(), Strings({246}));
    EXPECT_TRUE(FilesIn(WorkFolder()).empty());
}

// The Desktop path comes from XDG_DESKTOP_DIR. A missing path, or one under a regular file, names
// the path in place of %s. A folder standing at the key's path makes the write fail after the
// overwrite was agreed.
TEST_F(MakeMemberKeyTest, AMissingDesktopFolderIsNamedAndAFailedWriteReported) {
    const std::size_t slot = AddGroup(1, "team");
    WriteBytes(user.home() / "a file", "x");
    struct Case {
        const char* what;
        fs::path desktop;
        bool folderAtKey; // a folder stands where the key would go
        QString shown;
    };
    const fs::path missing = user.home() / "no such" / "Desktop";
    const fs::path inFile = user.home() / "a file" / "Desktop";
    const Case cases[] = {
        {"missing", missing, false,
         ui::LoadString(app::kStringNoDesktopFolder).replace("%s", QString::fromStdString(missing.string()))},
        {"under a file", inFile, false,
         ui::LoadString(app::kStringNoDesktopFolder).replace("%s", QString::fromStdString(inFile.string()))},
        {"write fails", user.desktop(), true, ui::LoadString(296)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Message-box records are reset and scripting is re-enabled in each round, so Shown only
        // holds this case's boxes.
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        user.setEnv("XDG_DESKTOP_DIR", c.desktop.string());
        if (c.folderAtKey) {
            fs::create_directories(DesktopKey("team"));
            // The overwrite is agreed so that the write is actually attempted on the folder.
            keyUi.AnswerOverwrite(core::IDOK);
        }
        AnswerLimits(std::nullopt);
        keyUi.AnswerPassword("pw");
        app::MakeMemberKey(nullptr, slot, core::kAuthorityAdministrator, app::kOutputDesktop);
        EXPECT_EQ(Shown(), std::vector<QString>{c.shown});
        EXPECT_TRUE(FilesIn(WorkFolder()).empty());
    }
    // The failed write leaves that folder where it was.
    EXPECT_TRUE(fs::is_directory(DesktopKey("team")));
}

// For each answer the attachment is the full-size key in Work, named after the group. Only "no
// mail system" and "no memory" show a message, Work is emptied each time, and nothing reaches the
// Desktop.
TEST_F(MakeMemberKeyTest, EveryAnswerOfTheMailProgramLeavesWorkEmpty) {
    const std::size_t slot = AddGroup(1, "team");
    const std::pair<int, std::vector<int>> answers[] = {{core::kMailSent, {}},
                                                        {core::kMailCancelledByUser, {}},
                                                        {core::kNoMailSystem, {247}},
                                                        {core::kMailNoMemory, {247}}};
    for (const auto& [answer, messages] : answers) {
        SCOPED_TRACE(answer);
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        mail.mails.clear();
        mail.AnswerWith(answer);
        AnswerLimits(std::nullopt);
        keyUi.AnswerPassword("pw");
        app::MakeMemberKey(nullptr, slot, core::kAuthorityAdministrator, app::kOutputMail);
        ASSERT_EQ(mail.mails.size(), 1u);
        EXPECT_EQ(fs::path(mail.mails[0].attachment), WorkFolder() / "team_group.tam");
        EXPECT_EQ(mail.mails[0].attachmentBytes.size(), core::kMemberKeyFileBytes);
        EXPECT_EQ(Shown(), Strings(messages));
        EXPECT_TRUE(FilesIn(WorkFolder()).empty());
    }
    EXPECT_TRUE(FilesIn(user.desktop()).empty());
}

TEST_F(MakeMemberKeyTest, NoGroupOrAPassedUnlockLimitIsRefusedBeforeAnyDialog) {
    AddGroup(1, "unlock passed", {}, {2030, 6, 1});
    AddGroup(2, "both passed", {2030, 5, 1}, {2030, 6, 1});
    // No slot and slot 5, which is past the two groups, give one message. Slots 0 and 1, whose
    // dateB of 2030-06-01 is before the faked day, give the other, whatever dateA holds.
    const std::pair<std::optional<std::size_t>, int> cases[] = {{std::nullopt, 164}, {5, 164}, {0, 183}, {1, 183}};
    for (const auto& [slot, message] : cases) {
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        app::MakeMemberKey(nullptr, slot, core::kAuthorityAdministrator, app::kOutputDesktop);
        EXPECT_EQ(Shown(), Strings({message}));
    }
    // None of the cases reached the password prompt or wrote a file.
    EXPECT_TRUE(keyUi.passwordModes.empty());
    EXPECT_TRUE(FilesIn(user.desktop()).empty());
}

TEST_F(MakeMemberKeyTest, CancellingTheDatesOrThePasswordMakesNothing) {
    const std::size_t slot = AddGroup(1, "team");
    // Cancelling the date dialog stops the run before the password is ever asked for.
    AnswerLimits(std::nullopt, false);
    app::MakeMemberKey(nullptr, slot, core::kAuthorityAdministrator, app::kOutputDesktop);
    EXPECT_TRUE(keyUi.passwordModes.empty());

    AnswerLimits(std::nullopt);
    // A nullopt answer cancels the password prompt after it is asked once, so there is no mail, no
    // message and no file in either folder.
    keyUi.AnswerPassword(std::nullopt);
    app::MakeMemberKey(nullptr, slot, core::kAuthorityAdministrator, app::kOutputMail);
    EXPECT_EQ(keyUi.passwordModes, std::vector<int>{1});
    EXPECT_TRUE(mail.mails.empty());
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(FilesIn(user.desktop()).empty());
    EXPECT_TRUE(FilesIn(WorkFolder()).empty());
}

} // namespace
} // namespace kestrum::test
