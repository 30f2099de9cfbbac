// The string tables: both languages carry the same numbers and keys, the system's own texts are
// kept exactly, and a gap reads as a clear marker.
#include <QSet>
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

TEST_F(UiTest, BothLanguagesHoldTheSameStringsAndTemplateTexts) {
    const QList<int> japanese = ui::StringIds(1041);
    const QList<int> english = ui::StringIds(1033);
    EXPECT_FALSE(japanese.isEmpty());
    EXPECT_EQ(japanese, english);
    EXPECT_EQ(ui::TemplateKeys(1041), ui::TemplateKeys(1033));
    for (int id : japanese) {
        EXPECT_FALSE(ui::LoadString(id, 1041).isEmpty()) << id;
    }
}

struct ExactCase {
    int id;
    const char16_t* english;
};

// Texts whose exact form matters: captions that the second-instance rule looks for, texts with
// quotes, escapes, leading blanks or a format marker, and the file-picker filter.
const ExactCase kExact[] = {
    {158, u"Kestrum 730"},
    {164, u"Select \"Group\""},
    {166, u"This file extension is registerd as \"Must not lock\"."},
    {236, u"Edit Group(s)"},
    {245, u"About Kestrum 730"},
    {259, u"This group already exists.\nGroup Name: %s"},
    {271, u" (expired)"},
    {272, u"Enter \""},
    {287, u"The file or directory below contains characters in its name that Compressed(zipped) Folders cannot "
          u"store.\nCharacters have been converted."},
    {308, u"Filure in makking the backup file."},
    {310, u"Kestrun Group Backup Files (*.kgt)|*.kgt||"},
};

TEST_F(UiTest, SystemTextsAreKeptExactly) {
    for (const ExactCase& c : kExact) {
        EXPECT_EQ(ui::LoadString(c.id, 1033), QString::fromUtf16(c.english)) << c.id;
    }
    EXPECT_EQ(ui::LoadString(158, 1041), QStringLiteral("Kestrum 730"));
}

TEST_F(UiTest, TheSentencesOfAConvertedNamesMessageAreTwoLinesInBothLanguages) {
    for (int language : {1041, 1033}) {
        for (int id : {287, 288}) {
            EXPECT_EQ(ui::LoadString(id, language).count(u'\n'), 1) << id << " in " << language;
        }
    }
}

TEST_F(UiTest, TheTablesFollowTheLanguageAndAGapIsMarked) {
    {
        ui::ScopedStringLanguage japanese(1041);
        EXPECT_EQ(ui::StringLanguage(), 1041);
        EXPECT_EQ(ui::LoadString(161), ui::LoadString(161, 1041));
        EXPECT_NE(ui::LoadString(161), ui::LoadString(161, 1033));
        EXPECT_EQ(ui::TemplateText(130, 2), QString::fromUtf8("キャンセル"));
    }
    user.setEnv("LANGUAGE", "en_US");
    EXPECT_EQ(ui::StringLanguage(), 1033);
    EXPECT_EQ(ui::LoadString(161), QStringLiteral("Lock"));
    EXPECT_EQ(ui::LoadString(99999), QStringLiteral("[string 99999]"));
    EXPECT_EQ(ui::TemplateText(130, "nothing"), QStringLiteral("[130.nothing]"));
}

} // namespace
} // namespace kestrum::test
