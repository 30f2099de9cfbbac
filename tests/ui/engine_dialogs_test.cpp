// The engine dialogs end with the results their callers rely on, for every way of ending them.
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <functional>
#include <memory>

#include "tests/ui/ui_test_support.h"
#include "ui/alt_invalid_zip.h"
#include "ui/cfm_overwrite.h"
#include "ui/cfm_unlock_dlg.h"
#include "ui/elided_label.h"
#include "ui/lock_file_ext_warn_dlg.h"
#include "ui/lock_file_info_dlg.h"
#include "ui/select_multi_file_proc.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using ui::KestrumDialog;

// The four ways to end a dialog. Click presses the control numbered in EndCase::button; the others
// send a key or use the window's close box.
enum class Way { Click, Enter, Escape, CloseBox };

// One row of the end table. A factory gives each run a fresh dialog, and `name` becomes the test's
// name suffix.
struct EndCase {
    const char* name;
    std::function<std::unique_ptr<KestrumDialog>()> make;
    Way way;
    int button;         // for Way::Click
    int expectedResult; // what the modal run returns
    int expectedChoice; // CSelectMultiFileProc only, else -1
};

// Each factory builds a new dialog and sets, before the run, the texts that dialog shows.
std::unique_ptr<KestrumDialog> Overwrite() {
    return std::make_unique<ui::CCfmOverwrite>();
}
std::unique_ptr<KestrumDialog> UnlockInstead() {
    return std::make_unique<ui::CCfmUnlockDlg>();
}
std::unique_ptr<KestrumDialog> ExtensionWarning() {
    auto dialog = std::make_unique<ui::CLockFileExtWarnDlg>();
    dialog->setFileName(QStringLiteral("notes.txt"));
    return dialog;
}
std::unique_ptr<KestrumDialog> FileInfo() {
    auto dialog = std::make_unique<ui::CLockFileInfoDlg>();
    dialog->setFileName(QStringLiteral("report_txt.kvt"));
    dialog->setGroupName(QStringLiteral("Sales"));
    return dialog;
}
std::unique_ptr<KestrumDialog> Mixed() {
    return std::make_unique<ui::CSelectMultiFileProc>();
}
std::unique_ptr<KestrumDialog> ConvertedNames() {
    auto dialog = std::make_unique<ui::CAltInvalidZip>();
    // The first three non-empty lines fill the dialog's three labels and the rest fill its list
    // (see ConvertedNamesSplit); here the one name is photos/a_b.txt.
    dialog->setMessageText(QStringLiteral("/home/u/photos\nFirst sentence.\nSecond sentence.\n\n\nphotos/a_b.txt"));
    return dialog;
}

// Runs each row of kEndCases as its own test on a UiTest fixture.
class EngineDialogEnds : public UiTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EngineDialogEnds, ResultAndChoice) {
    const EndCase& c = GetParam();
    std::unique_ptr<KestrumDialog> dialog = c.make();
    // A key row that expects kHangGuard is one where the key must do nothing; Click and CloseBox
    // rows never set this. For example, MixedEnterSwallowed presses Enter and expects kHangGuard,
    // so swallows is true.
    const bool swallows = c.way == Way::Enter || c.way == Way::Escape ? c.expectedResult == kHangGuard : false;
    // The callback drives the shown dialog, and RunWith's return is the result that is checked.
    const int result = RunWith(*dialog, [&](KestrumDialog& d) {
        switch (c.way) {
        case Way::Click:
            ClickControl(d, c.button);
            break;
        case Way::Enter:
            PressKey(d, Qt::Key_Return);
            break;
        case Way::Escape:
            PressKey(d, Qt::Key_Escape);
            break;
        case Way::CloseBox:
            CloseBox(d);
            break;
        }
        // Ending with kHangGuard makes the run's result equal the kHangGuard these rows expect.
        if (swallows) {
            // The key did nothing: the dialog is still open; end it so the test goes on.
            EXPECT_TRUE(d.isVisible());
            d.done(kHangGuard);
        }
    });
    EXPECT_EQ(result, c.expectedResult);
    // Only CSelectMultiFileProc rows carry a choice of 0 or more. The other rows hold -1, which
    // skips both the check and the downcast.
    if (c.expectedChoice >= 0) {
        EXPECT_EQ(static_cast<ui::CSelectMultiFileProc&>(*dialog).choice(), c.expectedChoice);
    }
}

// kHangGuard as the expected result of Enter or Escape means: the key is swallowed.
const EndCase kEndCases[] = {
    {"OverwriteOk", Overwrite, Way::Click, 1, 1, -1},
    {"OverwriteCancel", Overwrite, Way::Click, 2, 2, -1},
    {"OverwriteEnterKeeps", Overwrite, Way::Enter, 0, 2, -1},
    {"OverwriteEscapeKeeps", Overwrite, Way::Escape, 0, 2, -1},
    {"OverwriteCloseBoxKeeps", Overwrite, Way::CloseBox, 0, 2, -1},
    {"UnlockInsteadOk", UnlockInstead, Way::Click, 1, 1, -1},
    {"UnlockInsteadCancel", UnlockInstead, Way::Click, 2, 2, -1},
    {"UnlockInsteadEnterUnlocks", UnlockInstead, Way::Enter, 0, 1, -1},
    {"UnlockInsteadEscape", UnlockInstead, Way::Escape, 0, 2, -1},
    {"UnlockInsteadCloseBox", UnlockInstead, Way::CloseBox, 0, 2, -1},
    {"ExtensionWarningOk", ExtensionWarning, Way::Click, 1, 1, -1},
    {"ExtensionWarningEnter", ExtensionWarning, Way::Enter, 0, 1, -1},
    {"ExtensionWarningEscape", ExtensionWarning, Way::Escape, 0, 2, -1},
    {"ExtensionWarningCloseBox", ExtensionWarning, Way::CloseBox, 0, 2, -1},
    {"FileInfoCheck", FileInfo, Way::Click, 1, 1, -1},
    {"FileInfoEnter", FileInfo, Way::Enter, 0, 1, -1},
    {"FileInfoEscape", FileInfo, Way::Escape, 0, 2, -1},
    {"FileInfoCloseBox", FileInfo, Way::CloseBox, 0, 2, -1},
    {"MixedLock", Mixed, Way::Click, 1062, 1, 0},
    {"MixedUnlock", Mixed, Way::Click, 1061, 1, 1},
    {"MixedCancel", Mixed, Way::Click, 2, 2, 2},
    {"MixedCloseBoxIsCancel", Mixed, Way::CloseBox, 0, 2, 2},
    {"MixedEnterSwallowed", Mixed, Way::Enter, 0, kHangGuard, 0},
    {"MixedEscapeSwallowed", Mixed, Way::Escape, 0, kHangGuard, 0},
    {"ConvertedNamesOk", ConvertedNames, Way::Click, 1, 1, -1},
    {"ConvertedNamesCloseBox", ConvertedNames, Way::CloseBox, 0, 2, -1},
    {"ConvertedNamesEnterSwallowed", ConvertedNames, Way::Enter, 0, kHangGuard, -1},
    {"ConvertedNamesEscapeSwallowed", ConvertedNames, Way::Escape, 0, kHangGuard, -1},
};

// The generator turns each row's name into the test name, e.g.
// All/EngineDialogEnds.ResultAndChoice/MixedLock. gtest needs these names unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, EngineDialogEnds, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One split input: the raw message text, the three texts expected in the labels in order, and the
// names expected in the list in order.
struct SplitCase {
    const char* name;
    const char* text;
    const char* lines[3];
    std::vector<QString> names;
};

class ConvertedNamesSplit : public UiTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ConvertedNamesSplit, StaticsAndList) {
    const SplitCase& c = GetParam();
    ui::CAltInvalidZip dialog;
    dialog.setMessageText(QString::fromUtf8(c.text));
    RunWith(dialog, [&](KestrumDialog& d) {
        // Object names of the three labels, in the order the message's first three lines fill
        // them; findChild looks them up as strings.
        const int statics[] = {1038, 1025, 1034};
        for (int i = 0; i < 3; ++i) {
            auto* label = d.findChild<QLabel*>(QString::number(statics[i]));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::fromUtf8(c.lines[i])) << statics[i];
        }
        auto* list = d.findChild<QListWidget*>(QStringLiteral("1102"));
        ASSERT_NE(list, nullptr);
        std::vector<QString> shown;
        for (int i = 0; i < list->count(); ++i) {
            shown.push_back(list->item(i)->text());
        }
        EXPECT_EQ(shown, c.names);
        // Clicking control 1 ends the dialog, as the ConvertedNamesOk row shows, so the run
        // returns.
        ClickControl(d, 1);
    });
}

// The last case shows that blank lines anywhere, even before the path, are dropped before the
// split: "\n/p\n\nS1\nS2\n\nx\n\ny\n" gives labels /p, S1, S2 and names x, y.
const SplitCase kSplitCases[] = {
    {"OneName",
     "C:/docs/photos\nThe names below.\nThey were converted.\n\n\nphotos/a_.txt",
     {"C:/docs/photos", "The names below.", "They were converted."},
     {QStringLiteral("photos/a_.txt")}},
    {"NamesKeepTheirOrder",
     "/p\nS1\nS2\n\n\nb\na\nc",
     {"/p", "S1", "S2"},
     {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}},
    {"NoNamesEmptyList", "/p\nS1\nS2\n\n\n", {"/p", "S1", "S2"}, {}},
    {"EmptyLinesDropped", "\n/p\n\nS1\nS2\n\nx\n\ny\n", {"/p", "S1", "S2"}, {QStringLiteral("x"), QStringLiteral("y")}},
};

INSTANTIATE_TEST_SUITE_P(All, ConvertedNamesSplit, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, ConvertedNamesWithoutAnyLineClosesAtOnce) {
    // Both an empty text and one made only of newlines hold no line at all.
    for (const char* text : {"", "\n\n\n"}) {
        ui::CAltInvalidZip dialog;
        dialog.setMessageText(QString::fromUtf8(text));
        bool shown = false;
        const int result = RunWith(dialog, [&](KestrumDialog&) { shown = true; });
        // -1 comes back without the dialog being shown: the callback never ran and the dialog is
        // not visible.
        EXPECT_EQ(result, -1);
        EXPECT_FALSE(shown);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(UiTest, ConvertedNamesScrollSidewaysToTheEndOfALongPath) {
    // 254 characters: "Folder/" (7), then 240 x, then "END.txt" (7), wide enough to need sideways
    // scrolling.
    const QString longName = QStringLiteral("Folder/") + QString(240, u'x') + QStringLiteral("END.txt");
    ui::CAltInvalidZip dialog;
    dialog.setMessageText(QStringLiteral("/p\nS1\nS2\n\n\nshort\n") + longName);
    RunWith(dialog, [&](KestrumDialog& d) {
        auto* list = d.findChild<QListWidget*>(QStringLiteral("1102"));
        ASSERT_NE(list, nullptr);
        const int widest = list->fontMetrics().horizontalAdvance(longName);
        // The extent is the widest name's pixel width plus 5; the widest name here is longName,
        // not "short".
        EXPECT_EQ(static_cast<ui::CAltInvalidZip&>(d).horizontalExtent(), widest + 5);
        QScrollBar* bar = list->horizontalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        // Scrolled to its end, the last pixel of the widest name is inside the view.
        EXPECT_GE(bar->maximum() + list->viewport()->width(), widest);
        ClickControl(d, 1);
    });
}

// One name that fits the label, and one of 255 characters ("a", then 250 w, then ".kvt") that must
// be cut. text() keeps the full name either way, while shownText() is what is drawn.
TEST_F(UiTest, FileNamesShowWholeOrEndInAnEllipsis) {
    struct Case {
        QString name;
        bool fits;
    };
    const Case cases[] = {
        {QStringLiteral("Tom & Jerry.kvt"), true},
        {QStringLiteral("a") + QString(250, u'w') + QStringLiteral(".kvt"), false},
    };
    // A group name of 48 characters: "Sales " (6) plus 42 x.
    const QString groupName48 = QStringLiteral("Sales ") + QString(42, u'x');
    for (const Case& c : cases) {
        ui::CLockFileInfoDlg dialog;
        dialog.setFileName(c.name);
        dialog.setGroupName(groupName48);
        RunWith(dialog, [&](KestrumDialog& d) {
            auto* label = d.findChild<ui::ElidedLabel*>(QStringLiteral("1058"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), c.name);
            EXPECT_EQ(d.findChild<ui::ElidedLabel*>(QStringLiteral("1059"))->text(), groupName48);
            if (c.fits) {
                EXPECT_EQ(label->shownText(), c.name);
            } else {
                // U+2026 is the horizontal ellipsis character.
                EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026))) << label->shownText().toStdString();
            }
            ClickControl(d, 1);
        });
    }
}

// For each of two string-table languages, a caption taken from another language's table fails the
// comparison.
TEST_F(UiTest, CaptionsComeFromTheTablesOfTheUiLanguage) {
    for (int language : {1041, 1033}) {
        ui::ScopedStringLanguage scoped(language);
        ui::CCfmOverwrite overwrite;
        // Control 2 ends the dialog, so the title is read after the run has returned.
        RunWith(overwrite, [](KestrumDialog& d) { ClickControl(d, 2); });
        EXPECT_EQ(overwrite.windowTitle(), ui::LoadString(249, language));
        ui::CCfmUnlockDlg unlock;
        RunWith(unlock, [](KestrumDialog& d) { ClickControl(d, 2); });
        EXPECT_EQ(unlock.windowTitle(), ui::LoadString(158, language));
    }
}

} // namespace
} // namespace kestrum::test
