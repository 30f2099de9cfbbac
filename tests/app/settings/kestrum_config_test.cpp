// The settings dialog driven through its controls: first use, each radio group's value in and out,
// Apply and Cancel, the folder edits with the scripted folder browser, the ignore list, and the
// shared window rectangle.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

#include "app/settings/kestrum_config.h"
#include "app/settings/set_ignore_file_ext.h"
#include "core/settings/ignore_list.h"
#include "core/settings/ignored_extension.h"
#include "core/settings/settings_values.h"
#include "platform/fault_injection.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "tests/ui/ui_test_support.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"
#include "ui/window_rect.h"

namespace kestrum::test {
namespace {

using app::CKestrumConfig;
using List = std::vector<std::u16string>;
namespace settings = core::settings;

// Profile section that every setting read or written by these tests lives under.
constexpr std::u16string_view kSettings = u"Settings";
// Returned by StoredInt for a key that was never written. It differs from every value the value
// cases store (-1 through 5), so "absent" cannot be mistaken for a stored choice.
constexpr int kAbsent = -7;

// A missing key yields kAbsent; CancelOnFirstUseWritesNothing and EnterAndEscapeDoNotEndIt rely on
// that to prove nothing was written.
int StoredInt(std::u16string_view name) {
    return platform::GetProfileInt(kSettings, name, kAbsent);
}

// Controls are looked up by an object name equal to their decimal id. An id with no button reads
// as unchecked.
bool Checked(QWidget& dialog, int id) {
    auto* button = dialog.findChild<QAbstractButton*>(QString::number(id));
    return button != nullptr && button->isChecked();
}

// Same lookup as Checked, but for any widget, so it also covers edits and push buttons.
bool Enabled(QWidget& dialog, int id) {
    QWidget* widget = dialog.findChild<QWidget*>(QString::number(id));
    return widget != nullptr && widget->isEnabled();
}

// Dereferences the lookup directly, so the id must name a line edit that exists in the dialog.
QLineEdit& Edit(QWidget& dialog, int id) {
    return *dialog.findChild<QLineEdit*>(QString::number(id));
}

QListWidget& IgnoreBox(QWidget& dialog) {
    // The ignore list box is the list widget named 1067, looked up on each call.
    return *dialog.findChild<QListWidget*>(QStringLiteral("1067"));
}

// Collects the item texts top to bottom, in the order the box shows them, so tests can compare
// both content and order.
QStringList Entries(QWidget& dialog) {
    QStringList entries;
    for (int row = 0; row < IgnoreBox(dialog).count(); ++row) {
        entries << IgnoreBox(dialog).item(row)->text();
    }
    return entries;
}

List StoredList() {
    // A fresh cipher context per read, so each call reads the file as it is on disk now, not what
    // the dialog holds.
    core::CipherContext context;
    List list;
    // A list that cannot be read gives the empty list the tests compare with.
    (void)settings::ReadIgnoreList(context, list);
    return list;
}

// Runs the dialog with `action`, which ends it.
int RunConfig(const std::function<void(ui::KestrumDialog&)>& action) {
    // The dialog lives only for this call. RunWith returns how it ended, which tests compare with
    // IDOK or IDCANCEL.
    CKestrumConfig dialog;
    return RunWith(dialog, action);
}

// Types `text` into the add dialog once it is open; OK when it can be pressed, else Cancel.
void AnswerAddDialog(const QString& text, bool* okOffered = nullptr) {
    // The handler is registered for the next modal window only, so it must be set up before the
    // click on 1068 that opens the add dialog. Text is captured by value because the handler runs
    // later. okOffered must outlive that run.
    OnNextModal([text, okOffered](QWidget& ask) {
        ask.findChild<QLineEdit*>(QStringLiteral("1071"))->setText(text);
        // Read after setText, so it reflects the add dialog's verdict on exactly this text.
        const bool ok = Enabled(ask, core::IDOK);
        if (okOffered != nullptr) {
            *okOffered = ok;
        }
        ClickControl(ask, ok ? core::IDOK : core::IDCANCEL);
    });
}

// The colour most pixels inside the frame have: what the control is filled with behind its text.
QColor Background(const QImage& image) {
    // Counts each colour in the image, leaving out a 3-pixel border where the frame is drawn. The
    // image must be wider and taller than 6 pixels, or there is nothing to count.
    std::map<QRgb, int> counts;
    for (int y = 3; y < image.height() - 3; ++y) {
        for (int x = 3; x < image.width() - 3; ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    // Keeps the first colour with the strictly highest count. The map runs in ascending QRgb
    // order, so a tie goes to the smaller RGB value.
    auto most = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it->second > most->second) {
            most = it;
        }
    }
    return QColor::fromRgb(most->first);
}

class ConfigTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Scripted folder browsing answers from SetNextPath instead of blocking. With no path
        // queued, a browse acts as cancelled, as the second click on 1055 below shows.
        ui::FileDialogs::SetScripted(true);
    }
    void TearDown() override {
        // Disarms faults before the base teardown, so no armed fault carries into the next test.
        platform::DisarmAllFaults();
        UiTest::TearDown();
    }
    // The folder both path edits show when no path is stored.
    QString Desktop() const { return QString::fromStdU16String(platform::DesktopFolder()); }
};

TEST_F(ConfigTest, FirstUseShowsTheDefaultsAndOkWritesThemAll) {
    const int result = RunConfig([&](ui::KestrumDialog& d) {
        EXPECT_EQ(d.windowTitle(), ui::LoadString(242));
        // The radios checked with nothing stored, one per group; the next loop lists those that
        // must be unchecked.
        for (int id : {1049, 1051, 1045, 1053, 1072, 1099, 1063, 1065}) {
            EXPECT_TRUE(Checked(d, id)) << id;
        }
        for (int id : {1048, 1050, 1011, 1014, 1046, 1047, 1052, 1054, 1073, 1100, 1064, 1066}) {
            EXPECT_FALSE(Checked(d, id)) << id;
        }
        EXPECT_EQ(Edit(d, 1043).text(), Desktop());
        EXPECT_EQ(Edit(d, 1044).text(), Desktop());
        // At first use neither folder radio is checked, so both path edits and both browse buttons
        // start disabled. 1069 is disabled because nothing in the list is selected.
        for (int id : {1043, 1044, 1055, 1056, 1069}) {
            EXPECT_FALSE(Enabled(d, id)) << id;
        }
        EXPECT_TRUE(Edit(d, 1043).isReadOnly());
        EXPECT_EQ(IgnoreBox(d).count(), 0);
        ClickControl(d, core::IDOK);
    });
    EXPECT_EQ(result, core::IDOK);
    EXPECT_EQ(StoredInt(u"lockMode"), 1);
    EXPECT_EQ(StoredInt(u"unlockMode"), 1);
    EXPECT_EQ(StoredInt(u"dblclk"), 0);
    EXPECT_EQ(StoredInt(u"dnd"), 1);
    EXPECT_EQ(StoredInt(u"delPlain"), 2);
    EXPECT_EQ(StoredInt(u"delLock"), 2);
    EXPECT_EQ(StoredInt(u"loginMode"), 2);
    EXPECT_EQ(StoredInt(u"scrMode"), 1);
    EXPECT_EQ(platform::GetProfileString(kSettings, u"lockPath"), platform::DesktopFolder());
    EXPECT_EQ(platform::GetProfileString(kSettings, u"unlockPath"), platform::DesktopFolder());
    // OK writes the list file even when the list is empty.
    EXPECT_TRUE(std::filesystem::exists(user.dataHome() / "Kestrum" / "ignorelst.gid"));
    EXPECT_EQ(StoredList(), List{});
}

// One row per stored value: the value is written before the dialog opens, and `written` is what OK
// must leave in the profile. `name` also names the generated test.
struct ValueCase {
    const char* name;
    const char16_t* value;
    int stored;
    int checkedRadio; // what the dialog shows for the stored value
    int clickRadio;   // 0: leave the choice as shown
    int written;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

// Several groups fold values onto one radio. For example, delPlain stored as 0, 1 or 3 shows 1073
// and OK writes 1, while 1072 writes 2. Likewise, loginMode 0 shows 1063 and writes 2.
const ValueCase kValueCases[] = {
    {"lockMode_0", u"lockMode", 0, 1048, 0, 0},
    {"lockMode_2", u"lockMode", 2, 1050, 0, 2},
    {"lockMode_out_of_range_shows_default", u"lockMode", 5, 1049, 0, 1},
    {"lockMode_click_folder", u"lockMode", 1, 1049, 1050, 2},
    {"unlockMode_0", u"unlockMode", 0, 1011, 0, 0},
    {"unlockMode_click_folder", u"unlockMode", 1, 1051, 1014, 2},
    {"unlockMode_out_of_range", u"unlockMode", -1, 1051, 0, 1},
    {"dblclk_1", u"dblclk", 1, 1046, 0, 1},
    {"dblclk_click_change_group", u"dblclk", 0, 1045, 1047, 2},
    {"dblclk_out_of_range", u"dblclk", 3, 1045, 0, 0},
    {"dnd_0", u"dnd", 0, 1052, 0, 0},
    {"dnd_click_change_group", u"dnd", 1, 1053, 1054, 2},
    {"delPlain_1_keep", u"delPlain", 1, 1073, 0, 1},
    {"delPlain_0_keep", u"delPlain", 0, 1073, 0, 1},
    {"delPlain_3_keep", u"delPlain", 3, 1073, 0, 1},
    {"delPlain_click_delete", u"delPlain", 1, 1073, 1072, 2},
    {"delLock_5_keep", u"delLock", 5, 1100, 0, 1},
    {"delLock_click_keep", u"delLock", 2, 1099, 1100, 1},
    {"loginMode_1_every_time", u"loginMode", 1, 1064, 0, 1},
    {"loginMode_0_skip", u"loginMode", 0, 1063, 0, 2},
    {"loginMode_click_every_time", u"loginMode", 2, 1063, 1064, 1},
    {"scrMode_2_off", u"scrMode", 2, 1066, 0, 2},
    {"scrMode_0_off", u"scrMode", 0, 1066, 0, 2},
    {"scrMode_click_off", u"scrMode", 1, 1065, 1066, 2},
};

class ValueTest : public ConfigTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueTest, StoredValueShowsAsItsRadioAndOkWritesTheChoice) {
    const ValueCase& c = GetParam();
    // Written before the dialog is built, so the dialog reads it when it is created.
    ASSERT_TRUE(platform::WriteProfileInt(kSettings, c.value, c.stored));
    RunConfig([&](ui::KestrumDialog& d) {
        EXPECT_TRUE(Checked(d, c.checkedRadio));
        if (c.clickRadio != 0) {
            ClickControl(d, c.clickRadio);
            // A click moves the check within the group: the clicked radio is checked and the one
            // shown before is not.
            EXPECT_TRUE(Checked(d, c.clickRadio));
            EXPECT_FALSE(Checked(d, c.checkedRadio));
        }
        ClickControl(d, core::IDOK);
    });
    EXPECT_EQ(StoredInt(c.value), c.written);
}

// Uses each row's name as the test name, so a failure points at its row.
INSTANTIATE_TEST_SUITE_P(Settings, ValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, ApplyWritesAndStaysOpenCancelWritesNothingMore) {
    const int result = RunConfig([&](ui::KestrumDialog& d) {
        // Clicking 1047 picks dblclk 2, as in the dblclk_click_change_group row, and 1098 applies
        // it.
        ClickControl(d, 1047);
        ClickControl(d, 1098);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(StoredInt(u"dblclk"), 2);
        // Apply writes every value, not just the changed one: lockMode gets its default 1 although
        // it was never touched.
        EXPECT_EQ(StoredInt(u"lockMode"), 1);
        // These later choices are never applied, so Cancel must leave the values Apply wrote.
        ClickControl(d, 1046);
        ClickControl(d, 1048);
        ClickControl(d, core::IDCANCEL);
    });
    EXPECT_EQ(result, core::IDCANCEL);
    EXPECT_EQ(StoredInt(u"dblclk"), 2);
    EXPECT_EQ(StoredInt(u"lockMode"), 1);
}

TEST_F(ConfigTest, CancelOnFirstUseWritesNothing) {
    RunConfig([&](ui::KestrumDialog& d) {
        ClickControl(d, 1050);
        // Closing by the window's close box ends the dialog like Cancel: no entry in SettingsTable
        // is written and no list file is made.
        CloseBox(d);
    });
    for (const settings::SettingSpec& row : settings::SettingsTable()) {
        EXPECT_EQ(StoredInt(row.name), kAbsent) << platform::ToUtf8(row.name);
    }
    EXPECT_FALSE(std::filesystem::exists(user.dataHome() / "Kestrum" / "ignorelst.gid"));
}

TEST_F(ConfigTest, EnterAndEscapeDoNotEndIt) {
    const int result = RunConfig([&](ui::KestrumDialog& d) {
        // Neither key ends the dialog, and Return does not act as OK, since lockMode is still
        // unstored.
        PressKey(d, Qt::Key_Escape);
        PressKey(d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(StoredInt(u"lockMode"), kAbsent);
        ClickControl(d, core::IDCANCEL);
    });
    EXPECT_EQ(result, core::IDCANCEL);
}

TEST_F(ConfigTest, FolderOptionEnablesItsEditAndBrowseButtonAndDrawsTheEditActive) {
    RunConfig([&](ui::KestrumDialog& d) {
        struct {
            int folderRadio, otherRadio, edit, browse;
        } groups[] = {{1050, 1048, 1043, 1055}, {1014, 1051, 1044, 1056}};
        for (const auto& g : groups) {
            ClickControl(d, g.folderRadio);
            EXPECT_TRUE(Enabled(d, g.edit)) << g.edit;
            EXPECT_TRUE(Enabled(d, g.browse)) << g.browse;
            QLineEdit& edit = Edit(d, g.edit);
            // The active Base colour is what an enabled edit is filled with. The disabled edit,
            // checked further down, must be drawn in some other colour.
            const QColor window = edit.palette().color(QPalette::Active, QPalette::Base);
            EXPECT_EQ(Background(edit.grab().toImage()), window) << g.edit;

            ClickControl(d, g.otherRadio);
            EXPECT_FALSE(Enabled(d, g.edit)) << g.edit;
            EXPECT_FALSE(Enabled(d, g.browse)) << g.browse;
            EXPECT_NE(Background(edit.grab().toImage()), window) << g.edit;
        }
        ClickControl(d, core::IDCANCEL);
    });
}

// The keyboard and screen readers check a radio button without clicking it.
TEST_F(ConfigTest, AFolderOptionCheckedWithoutAClickActsAsAClick) {
    RunConfig([&](ui::KestrumDialog& d) {
        for (const int radio : {1050, 1014}) {
            // setChecked emits toggled but not clicked, so the edits must follow the checked state
            // and not only mouse clicks. The cast assumes both ids name buttons.
            static_cast<QAbstractButton*>(d.control(radio))->setChecked(true);
        }
        EXPECT_TRUE(Enabled(d, 1043) && Enabled(d, 1055));
        EXPECT_TRUE(Enabled(d, 1044) && Enabled(d, 1056));
        ClickControl(d, core::IDOK);
    });
    EXPECT_EQ(StoredInt(u"lockMode"), 2);
    EXPECT_EQ(StoredInt(u"unlockMode"), 2);
}

TEST_F(ConfigTest, BrowseButtonsPutTheChosenFolderIntoTheirEdits) {
    // A non-ASCII folder name checks that the path survives the edit and the profile unchanged.
    const QString lockFolder = QString::fromStdString((user.home() / "ロック先").string());
    const QString unlockFolder = QString::fromStdString((user.home() / "plain out").string());
    RunConfig([&](ui::KestrumDialog& d) {
        ClickControl(d, 1050);
        ui::FileDialogs::SetNextPath(lockFolder);
        // The queued path is consumed by this browse and lands in the lock edit.
        ClickControl(d, 1055);
        EXPECT_EQ(Edit(d, 1043).text(), lockFolder);
        // Cancelled: the edit keeps its text.
        ClickControl(d, 1055);
        EXPECT_EQ(Edit(d, 1043).text(), lockFolder);

        ClickControl(d, 1014);
        ui::FileDialogs::SetNextPath(unlockFolder);
        ClickControl(d, 1056);
        EXPECT_EQ(Edit(d, 1044).text(), unlockFolder);
        // A folder whose path reaches 260 units cannot be kept whole and is not taken.
        ui::FileDialogs::SetNextPath(QStringLiteral("/") + QString(259, QLatin1Char('d')));
        ClickControl(d, 1056);
        EXPECT_EQ(Edit(d, 1044).text(), unlockFolder);
        // Nothing is stored before OK or Apply.
        EXPECT_EQ(platform::GetProfileString(kSettings, u"lockPath", u"-"), u"-");
        ClickControl(d, core::IDOK);
    });
    // Four browses are recorded: both clicks on 1055 and both on 1056, including the cancelled one
    // and the rejected long path.
    const auto& records = ui::FileDialogs::Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].kind, ui::FileDialogRecord::Kind::Folder);
    EXPECT_EQ(records[0].caption, ui::LoadString(243));
    EXPECT_EQ(records[0].prompt, ui::LoadString(264));
    // The browser starts at the edit's current text: the desktop first, then the folder picked by
    // the first browse.
    EXPECT_EQ(records[0].start, Desktop());
    EXPECT_EQ(records[1].start, lockFolder);
    EXPECT_EQ(platform::GetProfileString(kSettings, u"lockPath"), lockFolder.toStdU16String());
    EXPECT_EQ(platform::GetProfileString(kSettings, u"unlockPath"), unlockFolder.toStdU16String());
    EXPECT_EQ(StoredInt(u"lockMode"), 2);
    EXPECT_EQ(StoredInt(u"unlockMode"), 2);
}

TEST_F(ConfigTest, StoredFoldersAreShown) {
    // With lockMode 2 the stored path is shown and its edit enabled. The unlock edit, with no
    // stored path, falls back to the desktop.
    ASSERT_TRUE(platform::WriteProfileString(kSettings, u"lockPath", u"/srv/locked"));
    ASSERT_TRUE(platform::WriteProfileInt(kSettings, u"lockMode", 2));
    RunConfig([&](ui::KestrumDialog& d) {
        EXPECT_EQ(Edit(d, 1043).text(), QStringLiteral("/srv/locked"));
        EXPECT_TRUE(Enabled(d, 1043));
        EXPECT_EQ(Edit(d, 1044).text(), Desktop());
        ClickControl(d, core::IDCANCEL);
    });
}

TEST_F(ConfigTest, AddingAndDeletingExtensions) {
    const int result = RunConfig([&](ui::KestrumDialog& d) {
        // Each add needs its answer queued before the click on 1068, since the add dialog is
        // modal.
        AnswerAddDialog(QStringLiteral("txt"));
        ClickControl(d, 1068);
        AnswerAddDialog(QStringLiteral(".Doc"));
        ClickControl(d, 1068);
        // Differs from a listed one only in letter case: nothing is added, nothing is said.
        AnswerAddDialog(QStringLiteral("TXT"));
        ClickControl(d, 1068);
        AnswerAddDialog(QStringLiteral("pdf"));
        ClickControl(d, 1068);
        EXPECT_EQ(Entries(d), (QStringList{"txt", ".Doc", "pdf"}));

        EXPECT_FALSE(Enabled(d, 1069));
        // Selecting ".Doc" enables delete. After the delete nothing is selected, so 1069 is
        // disabled again.
        IgnoreBox(d).item(1)->setSelected(true);
        EXPECT_TRUE(Enabled(d, 1069));
        ClickControl(d, 1069);
        EXPECT_EQ(Entries(d), (QStringList{"txt", "pdf"}));
        EXPECT_FALSE(Enabled(d, 1069));
        // Added and deleted entries stay in the dialog until OK, so the file still holds nothing.
        EXPECT_EQ(StoredList(), List{});
        ClickControl(d, core::IDOK);
    });
    EXPECT_EQ(result, core::IDOK);
    EXPECT_EQ(StoredList(), (List{u"txt", u"pdf"}));

    // A second dialog reads the saved list back in the same order.
    RunConfig([&](ui::KestrumDialog& d) {
        EXPECT_EQ(Entries(d), (QStringList{"txt", "pdf"}));
        ClickControl(d, core::IDCANCEL);
    });
}

TEST_F(ConfigTest, AddDialogOffersOkOnlyForAnExtensionTheListCanHold) {
    const struct {
        QString text;
        bool ok;
    } cases[] = {
        {QStringLiteral("txt"), true},          {QStringLiteral(" a.b "), true}, {QString(), false},
        {QStringLiteral("a/b"), false},         {QStringLiteral("a\\b"), false}, {QStringLiteral("a\tb"), false},
        {QString(254, QLatin1Char('x')), true},
    };
    RunConfig([&](ui::KestrumDialog& d) {
        for (const auto& c : cases) {
            // Starts as the opposite of the expected answer, so a handler that never ran fails the
            // check.
            bool offered = !c.ok;
            AnswerAddDialog(c.text, &offered);
            ClickControl(d, 1068);
            EXPECT_EQ(offered, c.ok) << c.text.toStdString();
        }
        // Only the texts for which OK was offered are listed. " a.b " keeps its spaces, and 254
        // characters, the edit's maximum length, is accepted.
        EXPECT_EQ(Entries(d), (QStringList{"txt", " a.b ", QString(254, QLatin1Char('x'))}));
        ClickControl(d, core::IDCANCEL);
    });
}

TEST_F(ConfigTest, AddDialogLooksAndCancels) {
    app::CSetIgnoreFileExt ask;
    const int result = RunWith(ask, [](ui::KestrumDialog& d) {
        EXPECT_EQ(d.windowTitle(), ui::LoadString(158));
        EXPECT_FALSE(Enabled(d, core::IDOK));
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("1071"))->maxLength(), 254);
        d.findChild<QLineEdit*>(QStringLiteral("1071"))->setText(QStringLiteral("zip"));
        ClickControl(d, core::IDCANCEL);
    });
    EXPECT_EQ(result, core::IDCANCEL);
    // Cancel leaves the extension empty, even though text was typed.
    EXPECT_TRUE(ask.extension().isEmpty());
}

// A save that fails is said, and OK keeps the dialog open so that nothing the user chose is lost unseen.
TEST_F(ConfigTest, FailedSaveOfTheListKeepsTheOldOneAndIsReported) {
    core::CipherContext context;
    // The old list that a failed save must leave in place.
    ASSERT_EQ(settings::SaveIgnoreList(context, {u"txt"}), settings::kIgnoreListSaved);
    ui::MessageBoxes::Reset();
    // Scripted message boxes record their text instead of waiting for a user.
    ui::MessageBoxes::SetScripted(true);
    const int result = RunConfig([&](ui::KestrumDialog& d) {
        AnswerAddDialog(QStringLiteral("pdf"));
        ClickControl(d, 1068);
        for (const int button : {1098, int{core::IDOK}}) {
            // The fault is armed only while this one click runs, making the rename that would
            // replace the list file fail.
            platform::ScopedFault fault(platform::FaultPoint::Rename, 0);
            ClickControl(d, button);
            EXPECT_TRUE(d.isVisible()) << button;
        }
        ClickControl(d, core::IDCANCEL);
    });
    EXPECT_EQ(result, core::IDCANCEL);
    // One report each for Apply and OK.
    ASSERT_EQ(ui::MessageBoxes::Records().size(), 2u);
    EXPECT_EQ(ui::MessageBoxes::Records()[0].text, ui::LoadString(423));
    ui::MessageBoxes::Reset();
    EXPECT_EQ(StoredList(), List{u"txt"});
    // The Settings values do not depend on the list.
    EXPECT_EQ(StoredInt(u"lockMode"), 1);
}

TEST_F(ConfigTest, UnshownDialogReadsTheListForTheLockCommands) {
    core::CipherContext context;
    ASSERT_EQ(settings::SaveIgnoreList(context, {u"txt", u"exe"}), settings::kIgnoreListSaved);
    CKestrumConfig config;
    // The dialog is never shown; reading the list only fills extensionList.
    EXPECT_EQ(config.ReadIgnoreList(), settings::kIgnoreListRead);
    EXPECT_EQ(config.extensionList(), (List{u"txt", u"exe"}));
    // The match ignores letter case: "SETUP.EXE" is caught by the entry "exe".
    EXPECT_EQ(settings::IsIgnoredExtension(config.extensionList(), u"/home/u/SETUP.EXE"), settings::kExtensionIgnored);
}

TEST_F(ConfigTest, SavesTheSharedRectangleAndOpensWhereItWasLeft) {
    RunConfig([&](ui::KestrumDialog& d) {
        // The rectangle is stored even though the dialog ends with Cancel.
        d.move(31, 17);
        ClickControl(d, core::IDCANCEL);
    });
    ui::WindowRect stored;
    ASSERT_EQ(ui::ReadWindowRect(stored), ui::kWindowRectStored);
    EXPECT_EQ(stored.left, 31);
    EXPECT_EQ(stored.top, 17);

    QList<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        screens << screen->geometry();
    }
    RunConfig([&](ui::KestrumDialog& d) {
        // The reopened position is the stored rectangle placed over the current screens by
        // PlaceStoredRect, so it may be moved to fit them.
        EXPECT_EQ(d.pos(), ui::PlaceStoredRect(stored, screens));
        ClickControl(d, core::IDCANCEL);
    });
}

TEST_F(ConfigTest, PasswordButtonOpensThePasswordDialogAndTheSettingsStayOpen) {
    int opened = 0;
    RunConfig([&](ui::KestrumDialog& d) {
        OnNextModal([&](QWidget& password) {
            if (auto* dialog = qobject_cast<ui::KestrumDialog*>(&password)) {
                // Records which template the next modal dialog was built from, then closes it by
                // its close box.
                opened = dialog->templateId();
            }
            CloseBox(password);
        });
        ClickControl(d, 1070);
        EXPECT_TRUE(d.isVisible());
        ClickControl(d, core::IDCANCEL);
    });
    EXPECT_EQ(opened, 167);
}

TEST_F(ConfigTest, PicturesInBothLanguages) {
    core::CipherContext context;
    ASSERT_EQ(settings::SaveIgnoreList(context, {u"txt", u"exe", u"docx"}), settings::kIgnoreListSaved);
    ASSERT_TRUE(platform::WriteProfileInt(kSettings, u"lockMode", 2));
    // Runs once per language; the scoped setting restores the string language at the end of each
    // pass.
    for (int language : {1041, 1033}) {
        ui::ScopedStringLanguage scoped(language);
        const QString suffix = language == 1041 ? QStringLiteral("ja") : QStringLiteral("en");
        RunConfig([&](ui::KestrumDialog& d) {
            // Saves each picture into the working directory, named by dialog and language suffix.
            EXPECT_TRUE(d.grab().save(QStringLiteral("CKestrumConfig_%1.png").arg(suffix)));
            ClickControl(d, core::IDCANCEL);
        });
        app::CSetIgnoreFileExt ask;
        RunWith(ask, [&](ui::KestrumDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("1071"))->setText(QStringLiteral("txt"));
            EXPECT_TRUE(d.grab().save(QStringLiteral("CSetIgnoreFileExt_%1.png").arg(suffix)));
            ClickControl(d, core::IDCANCEL);
        });
    }
}

} // namespace
} // namespace kestrum::test
