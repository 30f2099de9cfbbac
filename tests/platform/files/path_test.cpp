/*
 * Checks SplitPath against a table of paths, and checks that FindExtension, FindFileName and
 * FindFolder agree with the parts it returns. It then checks that any part longer than
 * kMaxSplitPart makes the split fail instead of returning a cut value.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

TEST(SplitPath, GivesFolderNameAndExtensionAsTheLockRulesUseThem) {
    struct Case {
        std::u16string path, folder, name, extension;
    };
    // The extension starts at the last dot of the name, dot included: "/docs/.profile" gives an
    // empty name and ".profile", and "/docs/.config.bak" gives ".config" and ".bak". A dot in the
    // folder, as in "/docs.d/photos", never counts.
    const Case cases[] = {
        {u"/docs/report.txt", u"/docs/", u"report", u".txt"},
        {u"/docs/a.b.txt", u"/docs/", u"a.b", u".txt"},
        {u"/docs/README", u"/docs/", u"README", u""},
        {u"/docs/.profile", u"/docs/", u"", u".profile"},
        {u"/docs/.config.bak", u"/docs/", u".config", u".bak"},
        {u"/docs/trailing.", u"/docs/", u"trailing", u"."},
        {u"/docs.d/photos", u"/docs.d/", u"photos", u""},
        {u"/docs/", u"/docs/", u"", u""},
        {u"/docs/..", u"/docs/", u"..", u""},
        {u"name.kvt", u"", u"name", u".kvt"},
        {u"/\u65e5\u672c/\u8a9e.txt", u"/\u65e5\u672c/", u"\u8a9e", u".txt"},
    };
    for (const auto& c : cases) {
        const auto parts = SplitPath(c.path);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->drive, u"");
        EXPECT_EQ(parts->folder, c.folder);
        EXPECT_EQ(parts->name, c.name);
        EXPECT_EQ(parts->extension, c.extension);
        EXPECT_EQ(FindExtension(c.path), c.extension);
        // The file name is always name plus extension, so "/docs/.profile" gives "" + ".profile"
        // and "/docs/.." gives ".." + "".
        EXPECT_EQ(FindFileName(c.path), c.name + c.extension);
        EXPECT_EQ(FindFolder(c.path), c.folder);
    }
}

TEST(SplitPath, FailsWhenAPartDoesNotFitItsBuffer) {
    const std::u16string fits(kMaxSplitPart, u'n');
    const std::u16string tooLong(kMaxSplitPart + 1, u'n');
    EXPECT_TRUE(SplitPath(u"/d/" + fits).has_value());
    EXPECT_FALSE(SplitPath(u"/d/" + tooLong).has_value());
    // The three failures put the overlong run in the name, in the extension and in the folder, in
    // turn.
    EXPECT_FALSE(SplitPath(u"/d/x." + tooLong).has_value());
    EXPECT_FALSE(SplitPath(u"/" + tooLong + u"/x").has_value());
}

} // namespace
} // namespace kestrum::platform
