/*
 * Draws 1000 IDs from MakeGroupId into a buffer pre-filled with '#', so any slot left unwritten
 * fails the range check. Each ID must end with a terminator at kMadeGroupIdCharacters.
 */
#include "core/groups/group_id.h"

#include <array>
#include <set>

#include <gtest/gtest.h>

namespace kestrum::core {
namespace {

TEST(MakeGroupId, UsesOnlyDigitsCapitalsAndSmallLettersUpToY) {
    std::set<char16_t> seen;
    for (int i = 0; i < 1000; ++i) {
        std::array<char16_t, kMadeGroupIdCharacters + 1> id;
        id.fill(u'#');
        MakeGroupId(id);
        ASSERT_EQ(id[kMadeGroupIdCharacters], u'\0');
        for (std::size_t j = 0; j < kMadeGroupIdCharacters; ++j) {
            const char16_t c = id[j];
            // 10 digits, 26 capitals and the 25 small letters a to y make up the 61 symbols
            // counted below.
            ASSERT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'y'))
                << "character " << static_cast<int>(c);
            seen.insert(c);
        }
    }
    // 43,000 draws reach every one of the 61 symbols unless the folding loses some.
    EXPECT_EQ(seen.size(), 61u);
}

} // namespace
} // namespace kestrum::core
