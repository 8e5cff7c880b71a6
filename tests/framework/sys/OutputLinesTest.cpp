/*
 * Checks how raw process output is cut into lines: CR and LF each end a line, and empty pieces
 * vanish, so CR LF does not yield an extra line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/sys/OutputLines.h"

namespace {

using Lines = std::vector<std::string>;

TEST(SplitOutputLines, SplitsAtEveryLineEndAndDropsEmptyPieces) {
    const struct {
        const char* name;
        std::string output;
        Lines expected;
    } cases[] = {
        {"CR LF, LF and a blank line", "a\r\nb\n\nc", {"a", "b", "c"}},
        {"no final line end", "first\nlast line", {"first", "last line"}},
        {"lone carriage return", "10%\r20%\r", {"10%", "20%"}},
        {"line ends only", "\r\n\n\r\r", {}},
        {"leading line end", "\nlead", {"lead"}},
        {"empty output", "", {}},
        {"spaces are kept", "  spaced  \n", {"  spaced  "}},
        {"bytes are not converted", std::string("\xE6\x98\xA0\0x\n", 6), {std::string("\xE6\x98\xA0\0x", 5)}},
    };
    // In the last row the explicit length 6 keeps the null byte inside the string; without it the
    // text would stop after three bytes. The five bytes before the line feed must come back
    // unchanged.
    for (const auto& c : cases) {
        Lines lines;
        quenna::sys::SplitOutputLines(c.output, lines);
        EXPECT_EQ(c.expected, lines) << c.name;
    }
}

// The splitter does not clear its target, so a caller who wants only the new lines must empty the
// vector first.
TEST(SplitOutputLines, AppendsToWhatIsThere) {
    Lines lines{"earlier"};
    quenna::sys::SplitOutputLines("later\n", lines);
    EXPECT_EQ((Lines{"earlier", "later"}), lines);
}

}  // namespace
