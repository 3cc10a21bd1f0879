/*
 * Checks TextTable's two functions on input built in memory. The readTable cases go through
 * readInto, which fills the list with known strings before the call, so a case shows the elements
 * written as well as those left alone. The unquote cases pass a single line and compare the
 * returned length, the text and the closing zero byte. The case arrays feed the parameterized
 * tests, and the plain tests cover the limits on line length and output size.
 */
#include "resources/TextTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using Strings = std::vector<std::string>;

struct ReadCase
{
    const char* name;
    std::string table;
    int wantedKind;
    int capacity;
    int expectedCount;
    Strings expected; // the list's first elements afterwards; all later ones stay "old<i>"
};

// gtest finds this by argument-dependent lookup and prints the name in failure messages instead of
// the struct's raw bytes.
void PrintTo (const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Must stay above readCases, whose initializers use it: objects in one source file are initialized
// in the order of their definitions.
const std::string bom = "\xEF\xBB\xBF";

// Runs readTable over a list pre-filled with "old0", "old1", ... and longer
// than the capacity, so that the cases can show which elements it wrote and
// which it left alone.
Strings readInto (const std::string& table, int wantedKind, int capacity, int& count)
{
    Strings list;
    // Two elements more than the capacity make a write past the end visible. With capacity 2 the
    // list has four elements, and "old2" and "old3" must survive.
    for (int i = 0; i < capacity + 2; ++i)
        list.push_back ("old" + std::to_string (i));
    // The length goes along with the pointer, so a table may hold a zero byte or end without a
    // line end.
    count = TextTable::readTable (table.data(), table.size(), wantedKind, list.data(), capacity);
    return list;
}

class ReadTableCases : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P (ReadTableCases, ReadsTheWantedSection)
{
    const auto& c = GetParam();
    int count = -1;
    const auto list = readInto (c.table, c.wantedKind, c.capacity, count);

    EXPECT_EQ (count, c.expectedCount);
    // Elements past the end of expected are compared with their fill text. In
    // CapacityKeepsTheFirstEntries expected has three strings, so element 3 must still be "old3".
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i], i < c.expected.size() ? c.expected[i] : "old" + std::to_string (i))
            << "element " << i;
}

// In the first case the quoted empty line counts as entry 0 while blank lines count for nothing,
// which gives 3. ZeroByteEndsTheText passes the length 15 because a std::string made from the bare
// literal would stop at the zero byte.
const ReadCase readCases[] = {
    {"MessageTableLayout",
     bom + "\r\n:STR\r\n\r\n\"\"\r\n\r\n\"KLV\"\r\n\"KLV-R4\"\r\n\r\n:EOF\r\n",
     TextTable::messages,
     20,
     3,
     {"", "KLV", "KLV-R4", "old3"}},
    {"BomDirectlyBeforeHeaderIsNoHeader",
     bom + ":STR\r\n\r\n\"\"\r\n\r\n\"KLV\"\r\n:EOF\r\n",
     TextTable::messages,
     20,
     0,
     {"old0", "old1"}},
    {"EofAnywhereInHeaderEndsTheTable",
     ":STR\r\n\"a\"\r\n:THE_EOF_MARK\r\n:STR\r\n\"b\"\r\n",
     TextTable::messages,
     20,
     1,
     {"a", "old1"}},
    {"HeaderWithLangAndStrIsLanguageSection",
     ":STR_LANG\r\n\"x\"\r\n",
     TextTable::languageNames,
     12,
     1,
     {"x", "old1"}},
    {"HeaderWithLangAndStrIsNoMessageSection",
     ":STR_LANG\r\n\"x\"\r\n",
     TextTable::messages,
     20,
     0,
     {"old0"}},
    {"FontSectionIsReadAndMacFontsAreNot",
     ":FONT_WIN\r\n\"Arial\"\r\n:FONT_MAC\r\n\"Geneva\"\r\n:LANG\r\n\"English\"\r\n",
     TextTable::fontNames,
     12,
     1,
     {"Arial", "old1"}},
    {"CommentsAndEmptyLinesDoNotCount",
     ":STR\r\n# a comment \"quoted\"\r\n\r\n\"a\"\r\n#\r\n\"b\"\r\n",
     TextTable::messages,
     20,
     2,
     {"a", "b", "old2"}},
    {"LoneLineFeeds", ":STR\n\"a\"\n\n\"b\"\n:EOF\n\"c\"\n", TextTable::messages, 20, 2, {"a", "b", "old2"}},
    {"LoneCarriageReturns",
     ":STR\r\"a\"\r\r\"b\"\r:EOF\r\"c\"\r",
     TextTable::messages,
     20,
     2,
     {"a", "b", "old2"}},
    // With CR LF pairs in the table, a lone LF belongs to the line, and a line
    // that begins with one is skipped.
    {"LoneLineFeedInsideCrLfTable",
     ":STR\r\n\"a\nb\"\r\n\n\"skipped\"\r\n\"c\"\r\n",
     TextTable::messages,
     20,
     2,
     {"a\nb", "c", "old2"}},
    {"CapacityKeepsTheFirstEntries",
     ":STR\r\n\"a\"\r\n\"b\"\r\n\"c\"\r\n",
     TextTable::messages,
     2,
     2,
     {"a", "b", "old2"}},
    {"LastLineWithoutLineEnd", ":STR\r\n\"a\"\r\n\"b\"", TextTable::messages, 20, 2, {"a", "b", "old2"}},
    {"ContentLineWithoutQuotesIsAnEmptyEntry",
     ":STR\r\nno quotes here\r\n\"b\"\r\n",
     TextTable::messages,
     20,
     2,
     {"", "b", "old2"}},
    {"TextBetweenTheFirstTwoQuotes",
     ":STR\r\nkey = \"abc\" trailing \"x\"\r\n\"unclosed\r\n",
     TextTable::messages,
     20,
     2,
     {"abc", "unclosed", "old2"}},
    {"ZeroByteEndsTheText",
     std::string (":STR\r\n\"ab\0cd\"\r\n", 15),
     TextTable::messages,
     20,
     1,
     {"ab", "old1"}},
    {"EmptyTable", "", TextTable::messages, 20, 0, {"old0"}},
};

// The case name becomes part of the test name, so it must be unique in the array and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (TextTable, ReadTableCases, ::testing::ValuesIn (readCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (TextTableReadTable, LongLineIsCutToTheLineLimit)
{
    // The first content line is 5000 bytes with its two quotes. The cut takes the closing quote
    // away as well, so the text runs to the end of what is kept.
    const std::string table = ":STR\r\n\"" + std::string (4998, 'a') + "\"\r\n\"next\"\r\n";
    int count = 0;
    const auto list = readInto (table, TextTable::messages, 20, count);

    // A count of 3 would mean that the 2953 bytes past the limit were taken for a line of their
    // own.
    ASSERT_EQ (count, 2);
    // The line keeps its first 2047 bytes: the quote and 2046 letters.
    EXPECT_EQ (list[0], std::string (TextTable::maxLineLength - 1, 'a'));
    EXPECT_EQ (list[1], "next");
}

TEST (TextTableReadTable, EofPastTheLineLimitIsNotSeen)
{
    // EOF starts at byte 3001 of this header, past the 2047 bytes that are kept. If it were seen,
    // the table would end there and the count would be 0. "a" belongs to no wanted section, so "b"
    // becomes the first entry.
    const std::string table = ":" + std::string (3000, 'x') + "EOF\r\n\"a\"\r\n:STR\r\n\"b\"\r\n";
    int count = 0;
    const auto list = readInto (table, TextTable::messages, 20, count);

    EXPECT_EQ (count, 1);
    EXPECT_EQ (list[0], "b");
}

struct UnquoteCase
{
    const char* name;
    std::string line;
    std::string expected;
};

void PrintTo (const UnquoteCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnquoteCases : public ::testing::TestWithParam<UnquoteCase>
{
};

TEST_P (UnquoteCases, ResolvesEscapes)
{
    const auto& c = GetParam();
    char out[64];
    // The returned length leaves out the closing zero, which is why out[written] is checked for it
    // below.
    const auto written = TextTable::unquote (c.line.data(), c.line.size(), out, sizeof (out));

    EXPECT_EQ (std::string (out, written), c.expected);
    EXPECT_EQ (out[written], 0);
}

// The C++ literals double each backslash. EscapedBackslashBeforeQuoteEnds is the line "ab\\"cd":
// its two backslashes give one, and the quote after them then closes the text.
const UnquoteCase unquoteCases[] = {
    {"Plain", "\"Start\"", "Start"},
    {"BackslashQStaysTwoBytes", "\"a\\qb\"", "a\\qb"},
    {"DoubleBackslashIsOne", "\"a\\\\b\"", "a\\b"},
    {"EscapedQuoteDoesNotEnd", "\"say \\\"hi\\\" now\" rest", "say \"hi\" now"},
    {"ControlEscapes", "\"\\n\\r\\t\"", "\n\r\t"},
    {"BackslashAtLineEndStays", "\"ab\\", "ab\\"},
    {"EscapedBackslashBeforeQuoteEnds", "\"ab\\\\\"cd\"", "ab\\"},
    {"NoQuoteGivesEmptyText", "nothing", ""},
    {"Utf8BytesPass", "\"日本語\"", "日本語"},
};

INSTANTIATE_TEST_SUITE_P (TextTable, UnquoteCases, ::testing::ValuesIn (unquoteCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The capacity includes the closing zero, so 4 leaves room for three bytes. An escape counts as
// the one byte it produces: "ab\ncd" gives all of "ab" and the line feed at capacity 4, but just
// "ab" at 3.
TEST (TextTableUnquote, StaysWithinTheOutputCapacity)
{
    struct
    {
        const char* line;
        size_t capacity;
        const char* expected;
    } cases[] = {
        {"\"abcdef\"", 4, "abc"},
        {"\"ab\\ncd\"", 4, "ab\n"},
        {"\"ab\\ncd\"", 3, "ab"},
        {"\"abc\"", 1, ""},
    };

    for (const auto& c : cases)
    {
        char out[16];
        // The fill shows each byte that unquote changes at or after the capacity.
        std::fill (std::begin (out), std::end (out), '#');
        const auto written = TextTable::unquote (c.line, std::strlen (c.line), out, c.capacity);

        EXPECT_EQ (std::string (out, written), c.expected) << c.line << " capacity " << c.capacity;
        EXPECT_EQ (out[written], 0);
        for (size_t i = c.capacity; i < sizeof (out); ++i)
            EXPECT_EQ (out[i], '#') << "byte " << i << " written past capacity " << c.capacity;
    }

    // Capacity 0 has no room even for the closing zero, so nothing may be written and the length
    // is 0.
    char untouched = '#';
    EXPECT_EQ (TextTable::unquote ("\"abc\"", 5, &untouched, 0), 0u);
    EXPECT_EQ (untouched, '#');
}
} // namespace
