// The date dialog of a member key: how each kind of unlock limit of the group sets up its controls, the
// hidden lock-limit controls, a limit chosen in every way a user has, and OK that refuses a date beyond the group's and
// ends with the dates.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "app/member_key/set_send_gid_limit.h"
#include "core/groups/group_table.h"
#include "platform/clock.h"
#include "tests/app/member_key/key_dialog_fixture.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using app::CSetSendGidLimit;

constexpr std::time_t kToday = 1907755200; // 2030-06-15 12:00 UTC

// Each test gets the UTC time zone, a clock fixed at kToday and English strings for its whole run,
// and all three are undone when the fixture is destroyed. The "(expired)" label, the picker's
// default date and the label texts compared below all depend on these three.
class SetSendGidLimitTest : public KeyDialogTest {
protected:
    platform::ScopedTimeZone utc{"UTC"};
    platform::ScopedFakeClock clock{kToday};
    ui::ScopedStringLanguage english{1033};
};

// The static_cast is unchecked, so id must name a control of type T. A wrong id does not give a
// null pointer.
template <typename T> T* Control(ui::KestrumDialog& d, int id) {
    return static_cast<T*>(d.control(id));
}

// One expected opening state of the dialog for a group whose unlock limit is dateB. An empty dateB
// means the group has no unlock limit.
struct OpeningCase {
    const char* name;
    core::GroupDate dateB;
    QString text;
    bool notSetEnabled;
    bool setEnabled;
    bool pickerEnabled;
    bool setChecked;
    QDate pickerDate;
};

// A first group is added before the tested one, so the checks show that the dialog reads the slot
// given to setSlot and not the table's first entry.
TEST_F(SetSendGidLimitTest, TheUnlockLimitOfTheGroupSetsUpItsControls) {
    // Against today, 2030-06-15: with no limit, the picker is disabled and shows today. A limit on
    // 2030-12-31 lies ahead, so Set is checked and the picker is enabled at that date. A limit on
    // 2030-06-01 has passed, so both radios and the picker are disabled and the label marks it
    // expired.
    const OpeningCase cases[] = {
        {"NoLimit", {}, QStringLiteral("No time-limit"), true, true, false, false, QDate(2030, 6, 15)},
        {"Ahead", {2030, 12, 31}, QStringLiteral("2030/12/31"), false, true, true, true, QDate(2030, 12, 31)},
        {"Passed", {2030, 6, 1}, QStringLiteral("2030/06/01 (expired)"), false, false, false, true, QDate(2030, 6, 1)},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(c.name);
        core::ClearGroupTable();
        AddGroup(1, "first");
        // Only the second group carries the case's date.
        const std::size_t slot = AddGroup(2, "second", {}, c.dateB);
        CSetSendGidLimit dialog;
        dialog.setSlot(slot);
        // The lambda runs while the dialog is shown and ends by pressing Cancel, which closes it.
        RunWith(dialog, [&](ui::KestrumDialog& d) {
            EXPECT_EQ(d.windowTitle(), ui::LoadString(240));
            EXPECT_EQ(Control<QLabel>(d, CSetSendGidLimit::kName)->text(), QStringLiteral("second"));
            EXPECT_EQ(Control<QLabel>(d, CSetSendGidLimit::kUnlockText)->text(), c.text);
            EXPECT_EQ(d.control(CSetSendGidLimit::kUnlockNotSet)->isEnabled(), c.notSetEnabled);
            EXPECT_EQ(d.control(CSetSendGidLimit::kUnlockSet)->isEnabled(), c.setEnabled);
            EXPECT_EQ(d.control(CSetSendGidLimit::kUnlockPicker)->isEnabled(), c.pickerEnabled);
            EXPECT_EQ(Control<QRadioButton>(d, CSetSendGidLimit::kUnlockSet)->isChecked(), c.setChecked);
            EXPECT_EQ(Control<QDateEdit>(d, CSetSendGidLimit::kUnlockPicker)->date(), c.pickerDate);
            // The lock-limit controls exist in the dialog but stay hidden in every opening case.
            for (const int hidden : {CSetSendGidLimit::kLockText, CSetSendGidLimit::kLockNotSet,
                                     CSetSendGidLimit::kLockSet, CSetSendGidLimit::kLockPicker}) {
                EXPECT_TRUE(d.control(hidden)->isHidden()) << hidden;
            }
            // The picker carries a name for assistive technology.
            EXPECT_FALSE(d.control(CSetSendGidLimit::kUnlockPicker)->accessibleName().isEmpty());
            ClickControl(d, core::IDCANCEL);
        });
    }
}

TEST_F(SetSendGidLimitTest, ALimitChosenByMouseKeyboardOrAssistiveTechnologyEnablesThePicker) {
    struct Way {
        const char* name;
        std::function<void(QRadioButton&)> choose;
    };
    // Each way goes through the radio's own input path: mouse events, a Space key press, or the
    // accessible toggle action. The picker's enabling must follow the radio's state whichever path
    // changed it.
    const Way ways[] = {
        {"mouse", [](QRadioButton& radio) { QTest::mouseClick(&radio, Qt::LeftButton); }},
        {"keyboard",
         [](QRadioButton& radio) {
             // The radio gets focus first, as it would when a user tabs to it.
             radio.setFocus();
             QTest::keyClick(&radio, Qt::Key_Space);
         }},
        {"accessibility",
         [](QRadioButton& radio) {
             QAccessible::queryAccessibleInterface(&radio)->actionInterface()->doAction(
                 QAccessibleActionInterface::toggleAction());
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        core::ClearGroupTable();
        const std::size_t slot = AddGroup(1, "g");
        CSetSendGidLimit dialog;
        dialog.setSlot(slot);
        // RunWith returns the dialog's result code once it has closed.
        const int result = RunWith(dialog, [&way](ui::KestrumDialog& d) {
            QWidget* picker = d.control(CSetSendGidLimit::kUnlockPicker);
            way.choose(*Control<QRadioButton>(d, CSetSendGidLimit::kUnlockSet));
            EXPECT_TRUE(picker->isEnabled());
            // Choosing Not set must disable the picker again, and choosing Set then re-enables it.
            // This shows the picker tracks the radios in both directions.
            way.choose(*Control<QRadioButton>(d, CSetSendGidLimit::kUnlockNotSet));
            EXPECT_FALSE(picker->isEnabled());
            way.choose(*Control<QRadioButton>(d, CSetSendGidLimit::kUnlockSet));
            ASSERT_TRUE(picker->isEnabled());
            Control<QDateEdit>(d, CSetSendGidLimit::kUnlockPicker)->setDate(QDate(2030, 8, 1));
            ClickControl(d, core::IDOK);
        });
        EXPECT_EQ(result, core::IDOK);
        // The group has no limit and 2030-08-01 lies after today, so nothing is refused. Both
        // dates take the picked value, as in the rule case NoLimitsPickedAhead.
        EXPECT_EQ(dialog.resultDateA(), (core::GroupDate{2030, 8, 1}));
        EXPECT_EQ(dialog.resultDateB(), (core::GroupDate{2030, 8, 1}));
        // Shown() is empty, so accepting raised no message box.
        EXPECT_TRUE(Shown().empty());
    }
}

// The group's unlock limit is 2030-12-31. Picking 2031-01-01 goes past it, so OK shows text 187
// and the dialog stays visible. The second pick, 2030-07-01, lies within the limit, so OK closes
// the dialog.
TEST_F(SetSendGidLimitTest, ADateBeyondTheGroupsIsRefusedAndTheDialogStays) {
    const std::size_t slot = AddGroup(1, "g", {}, {2030, 12, 31});
    CSetSendGidLimit dialog;
    dialog.setSlot(slot);
    const int result = RunWith(dialog, [](ui::KestrumDialog& d) {
        Control<QDateEdit>(d, CSetSendGidLimit::kUnlockPicker)->setDate(QDate(2031, 1, 1));
        ClickControl(d, core::IDOK);
        EXPECT_TRUE(d.isVisible());
        Control<QDateEdit>(d, CSetSendGidLimit::kUnlockPicker)->setDate(QDate(2030, 7, 1));
        ClickControl(d, core::IDOK);
    });
    EXPECT_EQ(result, core::IDOK);
    EXPECT_EQ(Shown(), Strings({187}));
    // Exactly one message box was shown, for the first OK only, and it carries the warning icon.
    ASSERT_EQ(ui::MessageBoxes::Records().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes::Records()[0].icon, core::MB_ICONWARNING);
    // The result holds the date from the accepted second try, not from the refused first one.
    EXPECT_EQ(dialog.resultDateB(), (core::GroupDate{2030, 7, 1}));
}

} // namespace
} // namespace kestrum::test
