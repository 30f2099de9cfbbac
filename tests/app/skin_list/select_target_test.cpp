// The skin chooser: the built-in entry and the installed skins, making one current (Target path and
// code 3 to kestrum_target), deleting one, and the lists it refuses. Also the about box.
#include <QCoreApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "app/skin_list/about_info_dlg.h"
#include "app/skin_list/select_target.h"
#include "core/cipher/cipher_context.h"
#include "core/format/list_file.h"
#include "core/skin_list/install_target.h"
#include "core/skin_list/target_list.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "tests/app/skin_list/small_skin.h"
#include "tests/ui/ui_test_support.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"
#include "ui/window_bus/window_bus.h"
#include "ui/window_bus/window_message.h"

namespace kestrum::app {
namespace {

namespace fs = std::filesystem;

// Each test starts with the data folder present and with scripted message boxes whose records are
// empty, so MessageTexts reports only what that test's chooser showed.
class SelectTargetTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Made before any install or list write, which the tests then do without creating folders
        // themselves.
        fs::create_directories(fs::path(platform::KestrumDataFolder()));
        ui::MessageBoxes::Reset();
        // Scripted boxes are recorded rather than left open, so a message the chooser raises
        // cannot stall the run and can be checked afterwards.
        ui::MessageBoxes::SetScripted(true);
    }

    // Each name becomes a small valid skin in the home folder and is installed with the built-in
    // entry's text (string 275). The ASSERT leaves only this helper, not the calling test, when an
    // install returns anything but kTargetInstalled.
    void InstallSkins(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const fs::path source = user.home() / name;
            test::WriteSmallSkin(source);
            core::CipherContext context;
            ASSERT_EQ(core::InstallTargetFile(context, source.u16string(), true, ui::LoadStringU16(275), {}),
                      core::kTargetInstalled);
        }
    }

    // The path the tests expect an installed skin at, with the name kept exactly as given, so
    // "Blue.TGT" becomes TargetFolder() + "/Blue.TGT".
    static std::u16string Installed(const char* name) {
        return core::TargetFolder() + u"/" + fs::path(name).u16string();
    }

    // Runs the chooser and acts on it once it shows.
    void Run(const std::function<void(CSelectTarget&)>& action) {
        CSelectTarget dialog;
        // The action's checks run while the dialog is up. Control 1 is clicked only after them, so
        // any check placed after Run sees the chooser already closed.
        test::RunWith(dialog, [&](ui::KestrumDialog&) {
            action(dialog);
            test::ClickControl(dialog, 1);
        });
    }

    // The list is found by its object name, and the result is not checked for null, so a renamed
    // list crashes the test instead of failing it.
    static QListWidget& List(QWidget& dialog) { return *dialog.findChild<QListWidget*>(QStringLiteral("1039")); }
    static bool Enabled(QWidget& dialog, int id) {
        return dialog.findChild<QPushButton*>(QString::number(id))->isEnabled();
    }
    // Row texts in order. In every test below that lists anything, row 0 is the built-in entry.
    static QStringList Entries(QWidget& dialog) {
        QStringList entries;
        for (int i = 0; i < List(dialog).count(); ++i) {
            entries.append(List(dialog).item(i)->text());
        }
        return entries;
    }
    // Texts of the recorded boxes, in the order they were shown.
    static std::vector<QString> MessageTexts() {
        std::vector<QString> texts;
        for (const auto& record : ui::MessageBoxes::Records()) {
            texts.push_back(record.text);
        }
        return texts;
    }
};

TEST_F(SelectTargetTest, WithoutAListOnlyTheBuiltInSkinShowsAndNothingCanBeDone) {
    Run([](CSelectTarget& dialog) {
        // With no list file, the built-in entry is the only row, and no row is current yet (-1).
        EXPECT_EQ(Entries(dialog), QStringList{ui::LoadString(275)});
        EXPECT_EQ(List(dialog).currentRow(), -1);
        EXPECT_FALSE(Enabled(dialog, CSelectTarget::kMakeCurrent));
        EXPECT_FALSE(Enabled(dialog, CSelectTarget::kDelete));
        EXPECT_EQ(dialog.windowTitle(), ui::LoadString(244));
        // The list taking the focus makes its entry current, which selects nothing and names nothing.
        List(dialog).setFocus(Qt::TabFocusReason);
        // Events that setFocus posted are delivered first. A FocusIn is then sent straight to the
        // list, so its focus handling runs even where the window system delivers no focus event.
        QCoreApplication::sendPostedEvents();
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(&List(dialog), &focus);
        // This is the label that holds the name of the skin on show in the next-but-one test. It
        // stays empty here.
        EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("1041"))->text().isEmpty());
        EXPECT_FALSE(Enabled(dialog, CSelectTarget::kMakeCurrent));
        EXPECT_FALSE(Enabled(dialog, CSelectTarget::kDelete));
    });
}

// A skin keeps the name it was installed under, extension included: it is made current and deleted so.
TEST_F(SelectTargetTest, KeepsTheLetterCaseOfAnInstalledName) {
    InstallSkins({"Blue.TGT"});
    Run([&](CSelectTarget& dialog) {
        // The listing drops the extension but keeps the letter case: "Blue.TGT" shows as "Blue".
        EXPECT_EQ(Entries(dialog), (QStringList{ui::LoadString(275), "Blue"}));
        List(dialog).setCurrentRow(1);
        test::ClickControl(dialog, CSelectTarget::kMakeCurrent);
        EXPECT_EQ(platform::GetProfileString(u"Target", u"path", u"-"), Installed("Blue.TGT"));
        // The built-in entry is made current again before the delete, because the chooser disables
        // Delete for the skin on show.
        List(dialog).setCurrentRow(0);
        test::ClickControl(dialog, CSelectTarget::kMakeCurrent);
        List(dialog).setCurrentRow(1);
        test::ClickControl(dialog, CSelectTarget::kDelete);
        EXPECT_EQ(Entries(dialog), QStringList{ui::LoadString(275)});
    });
    // The installed copy under its mixed-case name is gone once the chooser has closed.
    EXPECT_FALSE(fs::exists(fs::path(Installed("Blue.TGT"))));
}

TEST_F(SelectTargetTest, MakesASkinCurrentAndTellsTheDropTarget) {
    InstallSkins({"blue.tgt", "red.tgt"});
    // Every window message the listener receives is appended to codes. Messages arrive later than
    // the clicks, hence the wait after Run.
    QWidget listener;
    QList<quint32> codes;
    ui::SetWindowMessageHandler(&listener, [&codes](quint32 code, qint64) -> qint64 {
        codes.append(code);
        return 0;
    });
    Run([&](CSelectTarget& dialog) {
        EXPECT_EQ(Entries(dialog), (QStringList{ui::LoadString(275), "blue", "red"}));
        // No Target path is set yet, so the label names the built-in entry.
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1041"))->text(), ui::LoadString(275));
        EXPECT_FALSE(Enabled(dialog, CSelectTarget::kDelete)); // the built-in entry
        List(dialog).setCurrentRow(2);
        EXPECT_TRUE(Enabled(dialog, CSelectTarget::kDelete));
        test::ClickControl(dialog, CSelectTarget::kMakeCurrent);
        EXPECT_EQ(platform::GetProfileString(u"Target", u"path", u"-"), Installed("red.tgt"));
        EXPECT_FALSE(Enabled(dialog, CSelectTarget::kDelete)); // the skin on show
        List(dialog).setCurrentRow(0);
        test::ClickControl(dialog, CSelectTarget::kMakeCurrent);
        // Making the built-in entry current stores an empty path, not its text.
        EXPECT_EQ(platform::GetProfileString(u"Target", u"path", u"-"), u"");
    });
    // Two make-current clicks give two messages, each carrying code 3. The test waits up to 5000
    // ms for both.
    EXPECT_TRUE(QTest::qWaitFor([&] { return codes.size() == 2; }, 5000));
    EXPECT_EQ(codes, (QList<quint32>{3, 3}));
}

// A skin the drop target cannot show (installed before this screen, or damaged since) is not made current:
// the user is told, instead of seeing the built-in picture without a word.
TEST_F(SelectTargetTest, ASkinThatCannotBeShownIsNotMadeCurrent) {
    InstallSkins({"wide.tgt", "broken.tgt"});
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Both skins are installed valid so they are listed. They are then spoiled in place: one a
    // pixel wider than the primary screen, the other not a skin at all.
    test::WriteSmallSkin(fs::path(Installed("wide.tgt")), static_cast<std::uint16_t>(screen.width() + 1), 8);
    std::ofstream(fs::path(Installed("broken.tgt")), std::ios::binary | std::ios::trunc) << "no skin";
    // Cleared beforehand so the final check proves neither attempt was stored.
    ASSERT_TRUE(platform::WriteProfileString(u"Target", u"path", u""));
    Run([&](CSelectTarget& dialog) {
        for (const int row : {1, 2}) {
            List(dialog).setCurrentRow(row);
            test::ClickControl(dialog, CSelectTarget::kMakeCurrent);
        }
    });
    // One message 534 for each refused row, and no other message.
    EXPECT_EQ(MessageTexts(), (std::vector<QString>{ui::LoadString(534), ui::LoadString(534)}));
    EXPECT_EQ(platform::GetProfileString(u"Target", u"path", u"-"), u"");
}

TEST_F(SelectTargetTest, DeletesASkinItsLineAndItsFile) {
    InstallSkins({"blue.tgt", "red.tgt"});
    Run([&](CSelectTarget& dialog) {
        List(dialog).setCurrentRow(1);
        test::ClickControl(dialog, CSelectTarget::kDelete);
        EXPECT_EQ(Entries(dialog), (QStringList{ui::LoadString(275), "red"}));
    });
    // A successful delete shows message 204 once.
    EXPECT_EQ(MessageTexts(), std::vector<QString>{ui::LoadString(204)});
    EXPECT_FALSE(fs::exists(fs::path(Installed("blue.tgt"))));
    core::CipherContext context;
    std::vector<std::u16string> lines;
    // The list file itself loses the deleted skin's line, not just the chooser's rows.
    ASSERT_EQ(core::ReadTargetList(context, lines), core::kTargetListRead);
    EXPECT_EQ(lines, std::vector<std::u16string>{Installed("red.tgt")});
}

TEST_F(SelectTargetTest, DeleteWithoutAListSaysSoAndStillRemovesTheFile) {
    InstallSkins({"blue.tgt"});
    Run([&](CSelectTarget& dialog) {
        // The list file is removed after the chooser has read it, so the delete finds no list. It
        // still removes the skin file, after message 270 and then 204.
        fs::remove(fs::path(core::TargetListPath()));
        List(dialog).setCurrentRow(1);
        test::ClickControl(dialog, CSelectTarget::kDelete);
    });
    EXPECT_EQ(MessageTexts(), (std::vector<QString>{ui::LoadString(270), ui::LoadString(204)}));
    EXPECT_FALSE(fs::exists(fs::path(Installed("blue.tgt"))));
}

TEST_F(SelectTargetTest, ListOfSixLinesIsRefused) {
    const fs::path plain = user.root() / "plain.txt";
    // Six CRLF lines are encrypted into the list path. The chooser then shows no rows at all, not
    // even the built-in entry, and shows message 269.
    std::ofstream(plain, std::ios::binary) << "/a.tgt\r\n/b.tgt\r\n/c.tgt\r\n/d.tgt\r\n/e.tgt\r\n/f.tgt\r\n";
    core::CipherContext context;
    ASSERT_EQ(core::EncryptListFile(context, plain.u16string(), core::TargetListPath()), core::kEncryptListFileDone);
    Run([](CSelectTarget& dialog) { EXPECT_TRUE(Entries(dialog).isEmpty()); });
    EXPECT_EQ(MessageTexts(), std::vector<QString>{ui::LoadString(269)});
}

TEST_F(SelectTargetTest, AboutBoxShowsTheVersionUnderItsTitle) {
    CAboutInfoDlg dialog;
    test::RunWith(dialog, [](ui::KestrumDialog& shown) {
        EXPECT_EQ(shown.windowTitle(), ui::LoadString(245));
        // The version label is found by its object name "1001" and only has to contain the version
        // text.
        EXPECT_TRUE(shown.findChild<QLabel*>(QStringLiteral("1001"))->text().contains(QStringLiteral("7.3.0")));
        test::ClickControl(shown, 1);
    });
}

} // namespace
} // namespace kestrum::app
