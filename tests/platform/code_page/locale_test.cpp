/*
 * Tests how code pages and the UI language are chosen from locale variables. A table maps locale
 * names to the ANSI and OEM pair expected for that language; further tests fix the precedence of
 * LC_ALL, LC_CTYPE and LANG, the scoped overrides, and the pair stored under kCodePageKey at first
 * use and read back later. Each case builds its own test::FreshUser, whose setEnv sets a variable
 * or, given nullopt, clears it, so a pair stored by one case does not carry into the next.
 */
#include "platform/code_page.h"
#include "platform/registry.h"
#include "platform/ui_language.h"
#include "tests/support/fresh_user.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

using Variable = std::optional<std::string>;

// One locale string and the ANSI and OEM code pages expected for it.
struct LocaleCase {
    const char* locale;
    unsigned ansi;
    unsigned oem;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << '"' << c.locale << '"';
}

class LocaleTable : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTable, MapsLikeAWindowsSystemLocale) {
    const CodePages pages = CodePagesForLocale(GetParam().locale);
    EXPECT_EQ(pages.ansi, GetParam().ansi);
    EXPECT_EQ(pages.oem, GetParam().oem);
}

// The codeset after the dot and the letter case never change the result. For Chinese the territory
// picks the simplified or the traditional pages, the @latin modifier moves Serbian from the
// Cyrillic pages to the Western ones, and C, POSIX, the empty string and languages not listed get
// 1252 and 437.
INSTANTIATE_TEST_SUITE_P(Languages, LocaleTable,
                         ::testing::Values(LocaleCase{"ja_JP.UTF-8", 932, 932}, LocaleCase{"ja", 932, 932},
                                           LocaleCase{"zh_CN.GB18030", 936, 936}, LocaleCase{"zh_SG", 936, 936},
                                           LocaleCase{"zh_TW.UTF-8", 950, 950}, LocaleCase{"zh_HK", 950, 950},
                                           LocaleCase{"ko_KR.EUC-KR", 949, 949}, LocaleCase{"ru_RU.UTF-8", 1251, 866},
                                           LocaleCase{"uk_UA", 1251, 866}, LocaleCase{"bg_BG", 1251, 866},
                                           LocaleCase{"sr_RS", 1251, 866}, LocaleCase{"sr_RS@latin", 1252, 437},
                                           LocaleCase{"el_GR.UTF-8", 1253, 737}, LocaleCase{"tr_TR", 1254, 857},
                                           LocaleCase{"pl_PL", 1250, 852}, LocaleCase{"cs_CZ", 1250, 852},
                                           LocaleCase{"hu_HU.ISO-8859-2", 1250, 852},
                                           LocaleCase{"en_US.UTF-8", 1252, 437}, LocaleCase{"de_DE@euro", 1252, 437},
                                           LocaleCase{"C", 1252, 437}, LocaleCase{"POSIX", 1252, 437},
                                           LocaleCase{"", 1252, 437}, LocaleCase{"JA_jp", 932, 932}));

// One environment, each variable unset (nullopt), set but empty, or set, with the ANSI page
// expected from it.
struct Environment {
    Variable lcAll, lcCtype, lang;
    unsigned ansi;
};

// Traced: in the second case LC_ALL wins over both others and gives 1251, in the third LC_CTYPE
// wins over LANG and gives 1253, and with nothing set the result is 1252. With no override active,
// AnsiCodePage and ThreadCodePage agree with SystemCodePages.
TEST(SystemCodePages, TakeTheFirstSetOfLcAllLcCtypeLang) {
    const Environment cases[] = {
        {std::nullopt, std::nullopt, "ja_JP.UTF-8", 932}, {"ru_RU.UTF-8", "el_GR", "ja_JP", 1251},
        {std::nullopt, "el_GR", "ja_JP", 1253},           {"", "", "tr_TR", 1254}, // set but empty counts as not set
        {std::nullopt, std::nullopt, std::nullopt, 1252},
    };
    for (const auto& c : cases) {
        test::FreshUser user;
        user.setEnv("LC_ALL", c.lcAll);
        user.setEnv("LC_CTYPE", c.lcCtype);
        user.setEnv("LANG", c.lang);
        EXPECT_EQ(SystemCodePages().ansi, c.ansi) << c.lang.value_or("-");
        EXPECT_EQ(AnsiCodePage(), c.ansi);
        EXPECT_EQ(ThreadCodePage(), c.ansi);
    }
}

// Overrides are layered: each ScopedCodePages puts back on destruction the pair that was in force
// before it, and conversions such as ToOem and FromAnsi follow whichever pair is in force at the
// time.
TEST(SystemCodePages, ScopedCodePagesOverrideNestAndRestore) {
    test::FreshUser user;
    user.setEnv("LC_ALL", "ja_JP.UTF-8");
    {
        ScopedCodePages outer(1251, 866);
        EXPECT_EQ(AnsiCodePage(), 1251u);
        {
            ScopedCodePages inner(1252, 850);
            EXPECT_EQ(ThreadCodePage(), 1252u);
            EXPECT_EQ(OemCodePage(), 850u);
            std::string bytes;
            // The bytes are what is checked.
            (void)ToOem(u"é", '?', bytes);
            // The byte is the one the round-trip table gives for 850, the inner override's OEM
            // page, not one from 866 of the outer override.
            EXPECT_EQ(bytes, "\x82");
        }
        EXPECT_EQ(AnsiCodePage(), 1251u);
        EXPECT_EQ(OemCodePage(), 866u);
        EXPECT_EQ(SystemCodePages().ansi, 932u); // the environment is left as it is
    }
    // With both scopes gone the environment's Japanese locale applies again, so FromAnsi decodes
    // under 932.
    EXPECT_EQ(AnsiCodePage(), 932u);
    std::u16string text;
    EXPECT_EQ(FromAnsi("\x93\xFA", text), FromCodePageResult::kOk);
    EXPECT_EQ(text, u"日");
}

// The first call fixes the pair for this user by writing it as the ACP and OEMCP values under
// kCodePageKey; later calls read that pair rather than the environment. EnvironmentCodePages still
// follows the current variables, so the two can differ.
TEST(SystemCodePages, FixedForTheUserAtFirstUse) {
    test::FreshUser user;
    user.setEnv("LC_ALL", std::nullopt);
    user.setEnv("LC_CTYPE", std::nullopt);
    user.setEnv("LANG", "ja_JP.UTF-8");
    EXPECT_EQ(AnsiCodePage(), 932u);
    std::uint32_t stored = 0;
    ASSERT_EQ(GetDwordValue(kCodePageKey, u"ACP", stored), RegistryResult::kSuccess);
    EXPECT_EQ(stored, 932u);
    ASSERT_EQ(GetDwordValue(kCodePageKey, u"OEMCP", stored), RegistryResult::kSuccess);
    EXPECT_EQ(stored, 932u);
    // Another terminal's locale changes nothing afterwards.
    user.setEnv("LANG", "el_GR.UTF-8");
    EXPECT_EQ(SystemCodePages().ansi, 932u);
    EXPECT_EQ(OemCodePage(), 932u);
    EXPECT_EQ(EnvironmentCodePages().ansi, 1253u);
}

// A stored pair of known pages is taken as it is. When the stored ANSI page is unknown, as 12345
// here, the pair is chosen again from the environment, Greek giving 1253 and 737, and the stored
// OEM page is dropped along with it.
TEST(SystemCodePages, StoredPairWinsAndAnUnknownOneIsChosenAnew) {
    struct Case {
        std::uint32_t ansi, oem;
        unsigned expectedAnsi, expectedOem;
    };
    const Case cases[] = {{1251, 866, 1251, 866}, {12345, 866, 1253, 737}};
    for (const auto& c : cases) {
        test::FreshUser user;
        user.setEnv("LC_ALL", "el_GR.UTF-8");
        ASSERT_EQ(SetDwordValue(kCodePageKey, u"ACP", c.ansi, MissingKey::kCreate), RegistryResult::kSuccess);
        ASSERT_EQ(SetDwordValue(kCodePageKey, u"OEMCP", c.oem, MissingKey::kCreate), RegistryResult::kSuccess);
        EXPECT_EQ(AnsiCodePage(), c.expectedAnsi);
        EXPECT_EQ(OemCodePage(), c.expectedOem);
    }
}

// The stored pair is found through XDG_CONFIG_HOME, or under HOME when that is unset, and it is
// read again whenever that location changes rather than kept from the first read.
TEST(SystemCodePages, AMovedConfigFolderOrHomeReadsThemAgain) {
    test::FreshUser user;
    user.setEnv("LC_ALL", "el_GR.UTF-8");
    auto storeAndRead = [](std::uint32_t ansi, std::uint32_t oem) {
        EXPECT_EQ(SetDwordValue(kCodePageKey, u"ACP", ansi, MissingKey::kCreate), RegistryResult::kSuccess);
        EXPECT_EQ(SetDwordValue(kCodePageKey, u"OEMCP", oem, MissingKey::kCreate), RegistryResult::kSuccess);
        return SystemCodePages().ansi;
    };
    EXPECT_EQ(storeAndRead(1251, 866), 1251u);
    user.setEnv("XDG_CONFIG_HOME", (user.root() / "other config").string());
    // The new config folder starts empty; storing 1250 there and reading back gives 1250, not the
    // 1251 read before the move.
    EXPECT_EQ(storeAndRead(1250, 852), 1250u);
    // Back to the first hive, under HOME, which kept its pair; then HOME alone moves.
    user.setEnv("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(SystemCodePages().ansi, 1251u);
    user.setEnv("HOME", (user.root() / "other home").string());
    // With XDG_CONFIG_HOME unset, moving HOME alone also leads to a new place for the pair.
    EXPECT_EQ(storeAndRead(1254, 857), 1254u);
}

// One set of message-language variables and the UI language expected from them.
struct LanguageCase {
    Variable language, lcAll, lcMessages, lang;
    int expected;
};

// Traced from the cases: a non-empty LANGUAGE decides by its first colon-separated entry alone, so
// "en:ja" gives English. Otherwise the first set of LC_ALL, LC_MESSAGES and LANG decides, and C in
// LC_MESSAGES gives English even with a Japanese LANG. An empty LANGUAGE counts as unset, and any
// other language, or none, gives English.
TEST(UiLanguage, JapaneseOnlyWhenTheFirstChoiceIsJapanese) {
    const LanguageCase cases[] = {
        {"ja:en", std::nullopt, std::nullopt, "en_US.UTF-8", kLanguageJapanese},
        {"en:ja", std::nullopt, std::nullopt, "ja_JP.UTF-8", kLanguageEnglish},
        {std::nullopt, std::nullopt, "ja_JP.UTF-8", "en_US", kLanguageJapanese},
        {std::nullopt, std::nullopt, "C", "ja_JP", kLanguageEnglish},
        {std::nullopt, std::nullopt, std::nullopt, "ja_JP.eucJP", kLanguageJapanese},
        {std::nullopt, "ja_JP", "en_US", std::nullopt, kLanguageJapanese},
        {"", std::nullopt, std::nullopt, "ja", kLanguageJapanese},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, kLanguageEnglish},
        {std::nullopt, std::nullopt, std::nullopt, "fr_FR", kLanguageEnglish},
    };
    for (const auto& c : cases) {
        test::FreshUser user;
        user.setEnv("LANGUAGE", c.language);
        user.setEnv("LC_ALL", c.lcAll);
        user.setEnv("LC_MESSAGES", c.lcMessages);
        user.setEnv("LANG", c.lang);
        EXPECT_EQ(UiLanguage(), c.expected) << c.language.value_or("-") << " " << c.lang.value_or("-");
    }
}

} // namespace
} // namespace kestrum::platform
