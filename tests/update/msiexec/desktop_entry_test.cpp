#include "update/msiexec/desktop_integration.h"

#include <gtest/gtest.h>

namespace kestrum::update {
namespace {

TEST(DesktopEntry, ExecNamesTheLauncherQuotedOnlyWhereThePathNeedsIt) {
    struct Case {
        std::u16string binFolder;
        std::string exec;
    };
    // In the file: a backslash before '"', '`' and '$' is written doubled, a literal backslash four times.
    const Case cases[] = {
        {u"/home/u/.local/bin", "Exec=/home/u/.local/bin/kestrum /decrypt %f\n"},
        {u"/home/my user/.local/bin", "Exec=\"/home/my user/.local/bin/kestrum\" /decrypt %f\n"},
        {u"/home/a$b\"c\\d/bin", "Exec=\"/home/a\\\\$b\\\\\"c\\\\\\\\d/bin/kestrum\" /decrypt %f\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandDesktopEntry("Exec=@BINDIR@/kestrum /decrypt %f\n", c.binFolder), c.exec);
    }
    // The drop target's menu entry names its own launcher, whose name only begins like Kestrum's.
    EXPECT_EQ(ExpandDesktopEntry("Exec=@BINDIR@/kestrum_target\nIcon=kestrum\n", u"/home/my user/.local/bin"),
              "Exec=\"/home/my user/.local/bin/kestrum_target\"\nIcon=kestrum\n");
}

} // namespace
} // namespace kestrum::update
