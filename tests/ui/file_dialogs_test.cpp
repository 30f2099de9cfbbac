// The file pickers: the class library's filter form, scripting, and pickers during a quit.
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/file_dialogs.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using ui::FileDialogRecord;
using ui::FileDialogs;

TEST(QtFilterFromMfc, PairsBecomeQtFilters) {
    struct Case {
        const char* mfc;
        const char* qt;
    };
    const Case cases[] = {
        {"Kestrun Group Backup Files (*.kgt)|*.kgt||", "Kestrun Group Backup Files (*.kgt)"},
        {"Skins|*.tgt||", "Skins (*.tgt)"},
        {"Texts (*.txt)|*.txt|All (*.*)|*.*||", "Texts (*.txt);;All (*.*)"},
        {"Images|*.png;*.bmp||", "Images (*.png *.bmp)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The MFC text is streamed into the failure message, so a failed case names itself.
        EXPECT_EQ(ui::QtFilterFromMfc(QString::fromUtf8(c.mfc)), QString::fromUtf8(c.qt)) << c.mfc;
    }
}

TEST_F(UiTest, ScriptedPickersAnswerInOrderAndRecordWhatWasAsked) {
    ui::ScopedStringLanguage english(1033);
    // One queued answer: the open picker takes it, and the folder picker then finds the queue
    // empty and answers as cancelled with an empty QString.
    FileDialogs::SetNextPath(QStringLiteral("/home/u/keys.kgt"));
    EXPECT_EQ(FileDialogs::OpenFile(nullptr, QString(), QString(), ui::LoadString(310), QStringLiteral("kgt")),
              QStringLiteral("/home/u/keys.kgt"));
    // Nothing queued: cancelled.
    EXPECT_EQ(FileDialogs::BrowseFolder(nullptr, ui::LoadString(243), ui::LoadString(264), QStringLiteral("/tmp")),
              QString());
    // Records keeps every picker call in order, cancelled ones included. The open picker's filter
    // is string 310, already converted to the Qt form.
    ASSERT_EQ(FileDialogs::Records().size(), 2u);
    EXPECT_EQ(FileDialogs::Records()[0].kind, FileDialogRecord::Kind::Open);
    EXPECT_EQ(FileDialogs::Records()[0].filter, QStringLiteral("Kestrun Group Backup Files (*.kgt)"));
    EXPECT_EQ(FileDialogs::Records()[1].kind, FileDialogRecord::Kind::Folder);
    EXPECT_EQ(FileDialogs::Records()[1].caption, QStringLiteral("Kestrum 730 Folder Select"));
    EXPECT_EQ(FileDialogs::Records()[1].prompt, QStringLiteral("Please select the folder."));
}

TEST_F(UiTest, PickersAfterAQuitAreCancelledAtOnce) {
    FileDialogs::SetNextPath(QStringLiteral("/x"));
    // Once a quit is requested, the picker returns empty without showing anything, even with a
    // path queued. It is still recorded, with shown false.
    ui::ModalRunner::RequestQuit();
    EXPECT_EQ(FileDialogs::SaveFile(nullptr, QString(), QString(), QString(), QString()), QString());
    ASSERT_EQ(FileDialogs::Records().size(), 1u);
    EXPECT_FALSE(FileDialogs::Records()[0].shown);
}

} // namespace
} // namespace kestrum::test
