/*
 * Checks the three path appenders. AppendPath joins with one separator, while AppendPathText adds
 * text as it is and AppendPathChars adds at most count units of it. Each refuses a result of 260
 * units or more and then leaves the path as it was.
 */
#include "core/fs/path_append.h"

#include <gtest/gtest.h>

namespace kestrum::core {
namespace {

TEST(PathAppend, RefusesAtTwoHundredSixtyUnitsAndLeavesThePathUntouched) {
    enum class Op { Path, Text, Chars };
    struct Case {
        Op op;
        std::size_t baseLength;
        std::u16string more;
        std::size_t count;
        int expected;
        std::size_t resultLength;
    };
    // Text on a 255-unit base gives 259 with four units and is done; a fifth unit would give 260
    // and is refused. A count of 99 over three units adds only those three, giving 258. Empty text
    // still refuses a base that is already 260 units.
    const Case cases[] = {
        {Op::Text, 255, u"abcd", 0, kAppendPathDone, 259},
        {Op::Text, 255, u"abcde", 0, kAppendPathRefused, 255},
        {Op::Path, 254, u"abcd", 0, kAppendPathDone, 259}, // the separator counts
        {Op::Path, 255, u"abcd", 0, kAppendPathRefused, 255},
        {Op::Path, 255, u"/abc", 0, kAppendPathDone, 259}, // its leading '/' is dropped
        {Op::Chars, 255, u"abcdefgh", 4, kAppendPathDone, 259},
        {Op::Chars, 255, u"abcdefgh", 5, kAppendPathRefused, 255},
        {Op::Chars, 255, u"abc", 99, kAppendPathDone, 258},
        {Op::Text, 259, u"", 0, kAppendPathDone, 259},
        {Op::Text, 260, u"", 0, kAppendPathRefused, 260},
    };
    for (const auto& c : cases) {
        // The base is exactly baseLength units: a leading '/' and baseLength - 1 'p's.
        const std::u16string base = u"/" + std::u16string(c.baseLength - 1, u'p');
        std::u16string path = base;
        const int result = c.op == Op::Path   ? AppendPath(path, c.more)
                           : c.op == Op::Text ? AppendPathText(path, c.more)
                                              : AppendPathChars(path, c.more, c.count);
        EXPECT_EQ(result, c.expected) << static_cast<int>(c.op) << " " << c.baseLength;
        EXPECT_EQ(path.size(), c.resultLength);
        // The base stays the prefix whether or not the append is done.
        EXPECT_EQ(path.compare(0, base.size(), base), 0);
        if (result == kAppendPathRefused) {
            EXPECT_EQ(path, base);
        }
    }
}

TEST(PathAppend, JoinsWithExactlyOneSeparator) {
    struct Case {
        std::u16string path, more, expected;
    };
    // Separators between the two parts merge into one, but dot segments are kept. An empty path
    // takes the text without a leading '/', and empty text adds no separator.
    const Case cases[] = {
        {u"/data/Work", u"a.kvt", u"/data/Work/a.kvt"},
        {u"/data/Work/", u"a.kvt", u"/data/Work/a.kvt"},
        {u"/data/Work", u"/a.kvt", u"/data/Work/a.kvt"},
        {u"/data/Work/", u"//a.kvt", u"/data/Work/a.kvt"},
        {u"/data/Work", u"../up/./x", u"/data/Work/../up/./x"},
        {u"/", u"etc", u"/etc"},
        {u"", u"/rel", u"rel"},
        {u"/data", u"", u"/data"},
    };
    for (const auto& c : cases) {
        std::u16string path = c.path;
        EXPECT_EQ(AppendPath(path, c.more), kAppendPathDone);
        EXPECT_EQ(path, c.expected);
    }
}

TEST(PathAppend, TextAndCharsAddNoSeparator) {
    std::u16string path = u"/data/report";
    EXPECT_EQ(AppendPathText(path, u".kvt"), kAppendPathDone);
    EXPECT_EQ(path, u"/data/report.kvt");
    path = u"/data/";
    EXPECT_EQ(AppendPathChars(path, u"abcdef", 3), kAppendPathDone);
    EXPECT_EQ(path, u"/data/abc");
    // A count of 0 adds nothing.
    EXPECT_EQ(AppendPathChars(path, u"xyz", 0), kAppendPathDone);
    EXPECT_EQ(path, u"/data/abc");
}

} // namespace
} // namespace kestrum::core
