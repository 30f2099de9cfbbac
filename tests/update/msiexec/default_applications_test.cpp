/*
 * Tests WithoutDefaults, which strips from mimeapps-style text only those [Default Applications]
 * lines that map one of the product's types to exactly its own entry, and HoldsNoAssociation,
 * which tells whether what remains holds any association. Each case gives the input, the text
 * expected back and whether that result counts as empty.
 */
#include "update/msiexec/default_applications.h"

#include <gtest/gtest.h>

namespace kestrum::update {
namespace {

// Only the product's own lines of the defaults section go; the user's lines, other sections and lines
// that name more than the product's entry stay as they are.
TEST(DefaultApplicationsTest, OnlyTheProductsDefaultLinesGo) {
    // These are the product's type-to-entry pairs, and a line may go only when it pairs one of
    // these types with its own entry.
    const std::vector<DefaultApplication> ours = {{u"application/x-kestrum-locked", u"kestrum-decrypt.desktop"},
                                                  {u"application/x-kestrum-skin", u"kestrum-addtgt.desktop"}};
    struct Case {
        const char* name;
        const char* text;
        const char* kept;
        bool empty;
    };
    // The second case shows that a trailing ';' and CRLF endings still match, and the header keeps
    // its CRLF. The last case shows that a line with no final newline passes through unchanged.
    const Case cases[] = {
        {"ours_only", "[Default Applications]\napplication/x-kestrum-locked=kestrum-decrypt.desktop\n",
         "[Default Applications]\n", true},
        {"closing_semicolon_and_crlf",
         "[Default Applications]\r\napplication/x-kestrum-skin=kestrum-addtgt.desktop;\r\n",
         "[Default Applications]\r\n", true},
        {"users_lines_stay",
         "# mine\n[Default "
         "Applications]\ntext/plain=mine.desktop\napplication/x-kestrum-locked=kestrum-decrypt.desktop\n",
         "# mine\n[Default Applications]\ntext/plain=mine.desktop\n", false},
        {"another_section", "[Added Associations]\napplication/x-kestrum-locked=kestrum-decrypt.desktop\n",
         "[Added Associations]\napplication/x-kestrum-locked=kestrum-decrypt.desktop\n", false},
        {"more_than_ours",
         "[Default Applications]\napplication/x-kestrum-locked=kestrum-decrypt.desktop;mine.desktop;\n",
         "[Default Applications]\napplication/x-kestrum-locked=kestrum-decrypt.desktop;mine.desktop;\n", false},
        {"another_type", "[Default Applications]\ntext/plain=kestrum-decrypt.desktop",
         "[Default Applications]\ntext/plain=kestrum-decrypt.desktop", false},
    };
    for (const auto& c : cases) {
        const std::string kept = WithoutDefaults(c.text, ours);
        EXPECT_EQ(kept, c.kept) << c.name;
        // A lone section header counts as empty, as in the first two cases. Any remaining key
        // line, even one outside the defaults section, does not.
        EXPECT_EQ(HoldsNoAssociation(kept), c.empty) << c.name;
    }
}

} // namespace
} // namespace kestrum::update
