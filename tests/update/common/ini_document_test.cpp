/*
 * Checks IniDocument's rules: section and key names match in any case, while writing keeps the
 * first spelling and first order; parsing skips comment and pairless lines, merges repeated
 * sections, splits at the first equals sign and unescapes values; and serializing, parsing and
 * serializing again gives the same text.
 */
#include "update/common/ini_document.h"

#include <gtest/gtest.h>

namespace kestrum::update {
namespace {

TEST(IniDocumentTest, NamesFoldCaseAndEachSectionIsWrittenOnceInFirstOrder) {
    IniDocument ini;
    ini.Set(u"Settings", u"lockMode", u"1");
    ini.Set(u"Default", u"left", u"10");
    ini.Set(u"SETTINGS", u"dnd", u"0");
    ini.Set(u"settings", u"LOCKMODE", u"2");
    EXPECT_EQ(ini.Get(u"Settings", u"lockmode"), u"2");
    EXPECT_EQ(ini.Get(u"default", u"Left"), u"10");
    EXPECT_EQ(ini.Get(u"Default", u"top"), std::nullopt);
    EXPECT_EQ(ini.Get(u"Target", u"left"), std::nullopt);
    EXPECT_EQ(ini.Serialize(), "[Settings]\nlockMode=2\ndnd=0\n[Default]\nleft=10\n");
}

// Key 2 keeps its first place but takes B from the later [files] section; in the escaped value a
// doubled backslash becomes one backslash and backslash-n becomes a newline.
TEST(IniDocumentTest, ParseJoinsRepeatedSectionsAndKeepsEveryCharacterOfAValue) {
    const auto ini = IniDocument::Parse("; a note\r\n[Files]\r\n1=a\r\n2=b = c\r\nnot a pair\r\n[Data]\n1=x\n"
                                        "[files]\n3=c\n2=B\n[Empty]\nkey=\nescaped=back\\\\slash\\nline\n");
    EXPECT_EQ(ini.GetList(u"Files"), (std::vector<std::u16string>{u"a", u"B", u"c"}));
    EXPECT_EQ(ini.GetList(u"Data"), std::vector<std::u16string>{u"x"});
    EXPECT_EQ(ini.GetList(u"Absent"), std::vector<std::u16string>{});
    EXPECT_EQ(ini.Get(u"Empty", u"key"), u"");
    EXPECT_EQ(ini.Get(u"Empty", u"escaped"), u"back\\slash\nline");
    EXPECT_EQ(IniDocument::Parse(ini.Serialize()).Serialize(), ini.Serialize());
}

} // namespace
} // namespace kestrum::update
