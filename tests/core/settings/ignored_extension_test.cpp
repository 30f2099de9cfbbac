// The plain text's reading rules, the ignore test and the rule an entry must keep.
#include <gtest/gtest.h>
#include <ostream>

#include "core/settings/ignore_list_text.h"
#include "core/settings/ignored_extension.h"
#include "platform/text.h"

namespace kestrum::core::settings {
namespace {

using Bytes = std::vector<std::uint8_t>;
using List = std::vector<std::u16string>;

// Encodes each UTF-16 code unit with the low byte first and adds no mark, so a character outside
// the BMP goes in as its two surrogate units.
Bytes Utf16Le(std::u16string_view text) {
    Bytes out;
    for (char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

// A raw byte string and the lines DecodeIgnoreListText must return for it.
struct DecodeCase {
    const char* name;
    Bytes bytes;
    List lines;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

// Exactly kMaxExtensionUnits units long, the longest line that is kept. One unit more and the line
// is dropped.
const std::u16string kLongest(kMaxExtensionUnits, u'a');

// The decoder strips one leading mark only, and a line ends at LF whether or not a CR comes before
// it. Text after the last line end is dropped, as is a trailing odd byte. Lines holding a lone CR,
// a slash or too many units are left out, while an empty line is kept.
const DecodeCase kDecodeCases[] = {
    {"mark_and_crlf", Utf16Le(u"\uFEFFtxt\r\ndoc\r\n"), {u"txt", u"doc"}},
    {"without_mark", Utf16Le(u"txt\r\n"), {u"txt"}},
    {"bare_lf_ends_a_line", Utf16Le(u"\uFEFFtxt\ndoc\n"), {u"txt", u"doc"}},
    {"text_after_last_line_end_dropped", Utf16Le(u"\uFEFFtxt\r\ndoc"), {u"txt"}},
    {"mark_alone", Utf16Le(u"\uFEFF"), {}},
    {"nothing", {}, {}},
    {"empty_line_kept", Utf16Le(u"\uFEFF\r\ntxt\r\n"), {u"", u"txt"}},
    {"lone_cr_line_left_out", Utf16Le(u"\uFEFFt\rxt\r\npdf\r\n"), {u"pdf"}},
    {"separator_line_left_out", Utf16Le(u"\uFEFF../x\r\npdf\r\n"), {u"pdf"}},
    {"longest_line_kept", Utf16Le(u"\uFEFF" + kLongest + u"\r\n"), {kLongest}},
    {"longer_line_left_out", Utf16Le(u"\uFEFF" + kLongest + u"b\r\npdf\r\n"), {u"pdf"}},
    {"odd_last_byte_dropped",
     [] {
         // One byte past the last whole code unit, which the decoder must ignore.
         Bytes b = Utf16Le(u"\uFEFFtxt\r\n");
         b.push_back('x');
         return b;
     }(),
     {u"txt"}},
    {"second_mark_is_a_character", Utf16Le(u"\uFEFF\uFEFFtxt\r\n"), {u"\uFEFFtxt"}},
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, ReadsLines) {
    EXPECT_EQ(DecodeIgnoreListText(GetParam().bytes), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(IgnoreListText, DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Encoding then decoding must give back the same list, even with an empty entry, a leading space,
// an inner dot and a surrogate pair.
TEST(IgnoreListText, EncodedListReadsBack) {
    const List list{u"txt", u"", u"tar.gz", u" a b", u"日本語", u"\U0001F600"};
    EXPECT_EQ(DecodeIgnoreListText(EncodeIgnoreListText(list)), list);
}

// A list, a path to test, and the status IsIgnoredExtension must return for them.
struct MatchCase {
    const char* name;
    List list;
    std::u16string item;
    int result;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

// Only the text after the last dot of the last path part is compared. Letter case is folded beyond
// ASCII, but full-width and half-width letters stay apart. An entry's leading dot is ignored, and
// an entry with an inner dot or no text never matches. An empty list gives kIgnoreListEmpty
// instead of kExtensionNotIgnored.
const MatchCase kMatchCases[] = {
    {"same_case", {u"txt"}, u"/home/u/report.txt", kExtensionIgnored},
    {"upper_case_item", {u"txt"}, u"/home/u/REPORT.TXT", kExtensionIgnored},
    {"upper_case_entry", {u"TxT"}, u"report.txt", kExtensionIgnored},
    {"last_extension_only", {u"txt"}, u"report.txt.bak", kExtensionNotIgnored},
    {"entry_with_its_dot", {u".txt"}, u"report.txt", kExtensionIgnored},
    {"entry_with_its_dot_upper_item", {u".txt"}, u"REPORT.TXT", kExtensionIgnored},
    {"later_entry", {u"doc", u"pdf", u"txt"}, u"a.txt", kExtensionIgnored},
    {"no_entry_equal", {u"doc", u"pdf"}, u"a.txt", kExtensionNotIgnored},
    {"no_extension", {u"txt"}, u"/home/u/txt", kExtensionNotIgnored},
    {"dot_in_folder_only", {u"txt"}, u"/home/u/notes.txt/report", kExtensionNotIgnored},
    {"inner_dot_entry_never_matches_last_extension", {u"tar.gz"}, u"a.tar.gz", kExtensionNotIgnored},
    {"empty_entry_never_matches", {u""}, u"report.", kExtensionNotIgnored},
    {"empty_entry_then_real_one", {u"", u"txt"}, u"report.txt", kExtensionIgnored},
    {"latin_letters_fold", {u"ÄBÇ"}, u"datei.äbç", kExtensionIgnored},
    {"cyrillic_letters_fold", {u"ДОК"}, u"файл.док", kExtensionIgnored},
    {"fullwidth_letters_fold", {u"ＴＸＴ"}, u"a.ｔｘｔ", kExtensionIgnored},
    {"half_and_full_width_differ", {u"txt"}, u"a.ｔｘｔ", kExtensionNotIgnored},
    {"prefix_is_not_equal", {u"tx"}, u"a.txt", kExtensionNotIgnored},
    {"empty_list", {}, u"a.txt", kIgnoreListEmpty},
};

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, IgnoredOrNot) {
    EXPECT_EQ(IsIgnoredExtension(GetParam().list, GetParam().item), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(IgnoredExtension, MatchTest, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An entry must be non-empty, no longer than kMaxExtensionUnits, and without slash or backslash.
// Tab, CR, NUL, DEL and U+0085 each make it fail, while spaces, inner dots and non-Latin text
// pass.
TEST(IgnoredExtension, EntryRule) {
    const struct {
        std::u16string entry;
        bool valid;
    } cases[] = {
        {u"txt", true},
        {u".txt", true},
        {u"tar.gz", true},
        {u" a b ", true},
        {u"日本", true},
        {kLongest, true},
        {u"", false},
        {kLongest + u"a", false},
        {u"a/b", false},
        {u"a\\b", false},
        {u"a\tb", false},
        {u"a\rb", false},
        {std::u16string(1, u'\0'), false},
        {u"a\u007Fb", false},
        {u"a\u0085b", false},
    };
    for (const auto& c : cases) {
        // On failure the message shows the entry as UTF-8.
        EXPECT_EQ(IsValidExtensionEntry(c.entry), c.valid) << platform::ToUtf8(c.entry);
    }
}

// Only letter case is folded here, so a leading dot or a trailing space makes two texts differ.
// The dot of an entry such as ".txt" is therefore dropped by IsIgnoredExtension, not by this
// comparison.
TEST(IgnoredExtension, SameTextIgnoresLetterCaseOnly) {
    EXPECT_TRUE(SameExtensionText(u"Txt", u"tXT"));
    EXPECT_TRUE(SameExtensionText(u"ÉTÉ", u"été"));
    EXPECT_FALSE(SameExtensionText(u"txt", u".txt"));
    EXPECT_FALSE(SameExtensionText(u"txt", u"txt "));
}

} // namespace
} // namespace kestrum::core::settings
