/*
 * Fixes the results of number parsing, text helpers and CWideString for ordinary and extreme
 * input: overflow, missing digits, indexes out of range and formats without arguments. Nothing
 * here needs a board.
 */
#include "qdCommon/Text.h"

#include "qdCommon/WideString.h"

#include <cmath>
#include <gmock/gmock.h>

namespace qd {
namespace {

TEST(Text, NumbersHaveADefinedResultForAnyInput)
{
    EXPECT_EQ(parseInt(" \t-12abc"), -12);
    EXPECT_EQ(parseInt("+-1"), 0);
    // Overflow stops at the nearest limit, but a negative unsigned number wraps: -2 gives 2^32 -
    // 2.
    EXPECT_EQ(parseInt("99999999999999999999999"), INT32_MAX);
    EXPECT_EQ(parseInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parseUnsigned("-2"), 0xFFFFFFFEu);
    EXPECT_EQ(parseUnsigned("0x1F", 16), 31u);
    EXPECT_EQ(parseUnsigned("4294967296"), UINT32_MAX);
    EXPECT_EQ(parseDouble("+.5e1x"), 5);
    EXPECT_EQ(parseDouble("nan"), 0);
    EXPECT_EQ(parseDouble("-1e999"), -INFINITY);
    EXPECT_EQ(parseDouble({}), 0);
}

TEST(Text, IsSplitAndReplaced)
{
    EXPECT_THAT(split("a~~b~", '~'), testing::ElementsAre("a", "", "b", ""));
    // Inserted text is not searched again, or this would never end.
    EXPECT_EQ(replaceAll("aba", "a", "aa"), "aabaa");
    EXPECT_EQ(trim(" \r\n"), "");
    EXPECT_EQ(findIgnoreCase("wait=1,DELAY=2", "delay="), 7u);
}

TEST(WideString, EditsLeaveItsCopiesAlone)
{
    const CWideString source(" d\xE9j\xE0 vu ");
    CWideString text = source;
    // A copy shares its buffer until the first edit, which must leave the source alone.
    EXPECT_EQ(text.View().data(), source.View().data());
    text.TrimLeft();
    text.TrimRight();
    text.MakeUpper();
    EXPECT_EQ(text.Replace(u"U", u"UU"), 1);
    EXPECT_EQ(text.Insert(99, u'!'), 9);
    // An index below 0 counts as 0, so the D goes; the result is the length before the cut, 9,
    // though 8 characters remain.
    EXPECT_EQ(text.Delete(-1, 1), 9);
    EXPECT_TRUE(text.View() == u"ÉJÀ VUU!");
    EXPECT_EQ(source.ToNarrow(), " d\xE9j\xE0 vu ");
}

TEST(WideString, IndexesAreClippedAndLengthIsLimited)
{
    const CWideString text(u"abcde");
    EXPECT_EQ((text.Mid(3, 99) + text.Mid(9, 1) + text.Left(-1) + u'|' + text.Right(2)).ToNarrow(), "de|de");
    EXPECT_EQ(text.Find(u'e', 5), -1);
    EXPECT_EQ(text.Find(u"", 5), 5);

    CWideString longest(std::string(CWideString::maxLength, 'x'));
    EXPECT_EQ(longest.GetLength(), 16384);
    // One character over the limit empties the text instead of cutting it.
    EXPECT_TRUE((longest += u'x').IsEmpty());
}

TEST(WideString, FormatsLikePrintf)
{
    CWideString text;
    text.Format(u"%s-%d %hs %02X %x %I64d %.2f%% %-*.2s|%c", u"Run", -3, "on", 10, -1, 1LL << 40, 2.5f, 3, "abc", 'z');
    EXPECT_EQ(text.ToNarrow(), "Run--3 on 0A ffffffff 1099511627776 2.50% ab |z");
    // Without arguments %s gives nothing and %d gives 0, while %n and the lone % leave no trace.
    text.Format(u"%s%n%d%");
    EXPECT_EQ(text.ToNarrow(), "0");
    text.Format(u"%99999999999d", 1);
    EXPECT_TRUE(text.IsEmpty());
}

} // namespace
} // namespace qd
