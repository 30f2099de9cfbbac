// The two member-key dialogs: the key list of /send with its texts, date flags, enabling and sort, the
// empty list, the buttons and the authority they give, the Pro dialog's refusal of a passed unlock limit,
// Enter and Escape swallowed, and the output choice the two dialogs share through grpPos.
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "app/key_list/key_list_ctrl.h"
#include "app/member_key/add_member_dlg.h"
#include "app/member_key/add_member_dlg_pro.h"
#include "core/groups/group_table.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "tests/app/member_key/key_dialog_fixture.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using app::CAddMemberDlg;
using app::CAddMemberDlgPro;

constexpr std::time_t kToday = 1907755200; // 2030-06-15 12:00 UTC
// These dates lie on either side of the faked day: kAhead falls after it and kPassed before it, so
// a limit set to one reads as still running and a limit set to the other reads as passed.
constexpr core::GroupDate kAhead{2030, 12, 31};
constexpr core::GroupDate kPassed{2030, 6, 1};

// Adds a Desktop folder and a fixed time zone, clock and string language to the key-dialog
// fixture, so the date flags and texts come out the same on every machine.
class AddMemberDlgTest : public KeyDialogTest {
protected:
    void SetUp() override {
        KeyDialogTest::SetUp();
        // The Desktop output writes its key file into this folder, so the folder must exist before
        // any button is pressed.
        fs::create_directories(user.desktop());
    }
    // Radio buttons are found by object name, which is their control id written in decimal; the id
    // must name a radio button in the dialog, because findChild returns null otherwise.
    static bool Checked(QWidget& dialog, int id) {
        return dialog.findChild<QRadioButton*>(QString::number(id))->isChecked();
    }
    // static_cast does not check the control's type, so the id must belong to a QLabel.
    static QString Text(ui::KestrumDialog& d, int id) { return static_cast<QLabel*>(d.control(id))->text(); }

    // These scoped overrides last for the whole test and are undone when the fixture is destroyed,
    // so whether kPassed has passed does not depend on the host's zone or date.
    platform::ScopedTimeZone utc{"UTC"};
    platform::ScopedFakeClock clock{kToday};
    ui::ScopedStringLanguage english{1033};
};

// Describes one list row: the group's two limits, the text expected in column 1, the flag expected
// for each date, and whether the member-key button is enabled while that row is selected.
struct RowCase {
    const char* name;
    core::GroupDate dateA;
    core::GroupDate dateB;
    QString limit;
    bool dateAValid;
    bool dateBValid;
    bool usable;
};

TEST_F(AddMemberDlgTest, EachRowShowsItsLimitAndOnlyAGroupThatStillUnlocksGivesKeys) {
    // Only dateB decides whether a group can give keys. "lock passed" has a passed dateA but an
    // ahead dateB, so it still reads Time Limited and stays usable. "unlock passed" reads Expired
    // and disables the button. Empty dates count as valid.
    const RowCase rows[] = {
        {"none", {}, {}, QStringLiteral("No time-limit"), true, true, true},
        {"ahead", {}, kAhead, QStringLiteral("Time Limited"), true, true, true},
        {"unlock passed", {}, kPassed, QStringLiteral("Expired"), true, false, false},
        {"lock passed", kPassed, kAhead, QStringLiteral("Time Limited"), false, true, true},
        {"both passed", kPassed, kPassed, QStringLiteral("Expired"), false, false, false},
    };
    // Each row gets its own number and the next free slot, so the list order matches rows[].
    for (int i = 0; i < 5; ++i) {
        AddGroup(i, rows[i].name, rows[i].dateA, rows[i].dateB);
    }
    CAddMemberDlg dialog;
    RunWith(dialog, [&](ui::KestrumDialog& d) {
        EXPECT_EQ(d.windowTitle(), ui::TemplateText(164, "caption"));
        app::CEditListCtrl& list = dialog.keyList();
        EXPECT_FALSE(list.accessibleName().isEmpty());
        EXPECT_TRUE(d.control(CAddMemberDlg::kAdministratorButton)->isHidden());
        EXPECT_EQ(list.selectedRow(), 0);
        ASSERT_EQ(list.rowTotal(), 5);
        // Selecting each row copies its name into kName and sets the member-key button's state
        // from that row's limits.
        for (int row = 0; row < 5; ++row) {
            SCOPED_TRACE(rows[row].name);
            EXPECT_EQ(list.cellText(row, 0), QString::fromLatin1(rows[row].name));
            EXPECT_EQ(list.cellText(row, 1), rows[row].limit);
            EXPECT_EQ(list.dateAValid(row), rows[row].dateAValid);
            EXPECT_EQ(list.dateBValid(row), rows[row].dateBValid);
            list.SelectRow(row);
            EXPECT_EQ(Text(d, CAddMemberDlg::kName), QString::fromLatin1(rows[row].name));
            EXPECT_EQ(d.control(CAddMemberDlg::kMemberKeyButton)->isEnabled(), rows[row].usable);
        }
        // With no selection the name is cleared and the button is disabled, which is not what
        // happens with an empty list.
        list.clearSelection();
        EXPECT_EQ(Text(d, CAddMemberDlg::kName), QString());
        EXPECT_FALSE(d.control(CAddMemberDlg::kMemberKeyButton)->isEnabled());
        // OK ends the modal run, and RunWith returns.
        ClickControl(d, core::IDOK);
    });
}

TEST_F(AddMemberDlgTest, TheFirstClickOnAColumnSortsAscendingAndTheNextTurnsIt) {
    AddGroup(0, "b");
    AddGroup(1, "C");
    AddGroup(2, "a");
    CAddMemberDlg dialog;
    RunWith(dialog, [&](ui::KestrumDialog& d) {
        app::CEditListCtrl& list = dialog.keyList();
        // The header's sectionClicked signal is emitted directly, as a mouse click on column 0
        // would do.
        emit list.header()->sectionClicked(0);
        // RowSlots lists table slots in display order, and the compare is case-sensitive, so
        // uppercase 'C' comes before 'a' and 'b'.
        EXPECT_EQ(list.RowSlots(), (std::vector<std::size_t>{1, 2, 0})); // C, a, b: by code unit
        // The second click on the same column reverses the order to b, a, C, which is slots 0, 2,
        // 1, and leaves the dialog's sort in descending mode.
        emit list.header()->sectionClicked(0);
        EXPECT_EQ(list.RowSlots(), (std::vector<std::size_t>{0, 2, 1}));
        EXPECT_EQ(dialog.sort().sortMode, app::kSortDescending);
        ClickControl(d, core::IDOK);
    });
}

// With no groups the button stays enabled, and pressing it shows exactly one message box and does
// nothing else.
TEST_F(AddMemberDlgTest, AnEmptyListLeavesTheButtonToSaySelectAGroup) {
    CAddMemberDlg dialog;
    RunWith(dialog, [](ui::KestrumDialog& d) {
        EXPECT_TRUE(d.control(CAddMemberDlg::kMemberKeyButton)->isEnabled());
        ClickControl(d, CAddMemberDlg::kMemberKeyButton);
        ClickControl(d, core::IDOK);
    });
    EXPECT_EQ(Shown(), Strings({164}));
}

// Each case makes a key for slot 1 and reads it back as a fresh user to check the id and the
// authority. The plain dialog's only key button gives administrator authority, while the Pro
// dialog has one button for each authority.
TEST_F(AddMemberDlgTest, TheButtonsGiveTheirAuthorityForTheChosenGroupAndTheDialogStays) {
    AddGroup(0, "first");
    const std::size_t slot = AddGroup(1, "second");
    // The id is kept as text here because RegisterOnFreshUser clears the table.
    const std::string id(core::GroupIdText(core::TheGroupTable()[slot]));
    const fs::path key = user.desktop() / "second_group.tam";
    struct ButtonCase {
        bool pro;
        int button;
        std::uint32_t authority;
    };
    const ButtonCase cases[] = {{false, CAddMemberDlg::kMemberKeyButton, core::kAuthorityAdministrator},
                                {true, CAddMemberDlgPro::kAdministratorButton, core::kAuthorityAdministrator},
                                {true, CAddMemberDlgPro::kMemberKeyButton, core::kAuthorityMember}};
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        // Each round removes the file, because a leftover key would raise the overwrite question,
        // and keyUi's empty queue answers that with cancel and keeps the old file.
        fs::remove(key);
        // The answers are queued in the order they are asked: the date dialog is left as it opens,
        // then the password is given. After the key is made the dialog must still be open.
        const auto press = [&](ui::KestrumDialog& d) {
            AnswerLimits(std::nullopt);
            keyUi.AnswerPassword("pw");
            ClickControl(d, c.button);
            EXPECT_TRUE(d.isVisible());
            ClickControl(d, core::IDOK);
        };
        if (c.pro) {
            CAddMemberDlgPro dialog;
            // The Pro dialog has no list; the target slot picks the group and fills kName.
            dialog.setTargetSlot(slot);
            RunWith(dialog, [&](ui::KestrumDialog& d) {
                EXPECT_EQ(Text(d, CAddMemberDlgPro::kName), QStringLiteral("second"));
                press(d);
            });
        } else {
            CAddMemberDlg dialog;
            RunWith(dialog, [&](ui::KestrumDialog& d) {
                // Row 1 is "second", because the rows follow slot order.
                dialog.keyList().SelectRow(1);
                press(d);
            });
        }
        const std::optional<core::GroupRecord> registered = RegisterOnFreshUser(key, "pw");
        ASSERT_TRUE(registered);
        EXPECT_EQ(core::GroupIdText(*registered), id);
        EXPECT_EQ(registered->authority, c.authority);
        // The table was left empty, so both groups go back with the same numbers and therefore the
        // same slots and ids.
        core::ClearGroupTable();
        AddGroup(0, "first");
        AddGroup(1, "second");
    }
}

// A dateB before the faked day makes the Pro dialog show one message, and no password prompt is
// ever raised.
TEST_F(AddMemberDlgTest, TheProDialogRefusesAGroupWhoseUnlockLimitHasPassed) {
    const std::size_t slot = AddGroup(0, "old", {}, kPassed);
    CAddMemberDlgPro dialog;
    dialog.setTargetSlot(slot);
    RunWith(dialog, [](ui::KestrumDialog& d) {
        ClickControl(d, CAddMemberDlgPro::kMemberKeyButton);
        ClickControl(d, core::IDOK);
    });
    EXPECT_EQ(Shown(), Strings({183}));
    EXPECT_TRUE(keyUi.passwordModes.empty());
}

// grpPos in the Default section holds the shared output choice. The plain dialog opens on Desktop,
// and choosing Mail then using the close box stores 1. The Pro dialog then opens on Mail, and
// choosing Desktop then OK stores 0. A new plain dialog opens on Desktop again.
TEST_F(AddMemberDlgTest, BothDialogsShareTheOutputChoiceAndIgnoreEnterAndEscape) {
    AddGroup(0, "g");
    CAddMemberDlg first;
    RunWith(first, [](ui::KestrumDialog& d) {
        EXPECT_TRUE(Checked(d, CAddMemberDlg::kDesktopRadio));
        ClickControl(d, CAddMemberDlg::kMailRadio);
        // Neither Escape nor Return closes or accepts the dialog; it is still visible afterwards.
        PressKey(d, Qt::Key_Escape);
        PressKey(d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        // Closing with the close box still saves the radio choice.
        CloseBox(d);
    });
    EXPECT_EQ(platform::GetProfileInt(u"Default", u"grpPos", -1), 1);

    CAddMemberDlgPro pro;
    // Slot 0 holds the single group "g".
    pro.setTargetSlot(0);
    RunWith(pro, [](ui::KestrumDialog& d) {
        EXPECT_TRUE(Checked(d, CAddMemberDlgPro::kMailRadio));
        ClickControl(d, CAddMemberDlgPro::kDesktopRadio);
        PressKey(d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        ClickControl(d, core::IDOK);
    });
    EXPECT_EQ(platform::GetProfileInt(u"Default", u"grpPos", -1), 0);

    CAddMemberDlg again;
    RunWith(again, [](ui::KestrumDialog& d) {
        EXPECT_TRUE(Checked(d, CAddMemberDlg::kDesktopRadio));
        ClickControl(d, core::IDOK);
    });
}

} // namespace
} // namespace kestrum::test
