// The checked readers of the cloud service's number texts, and the helpers
// that keep a line about each odd text to one.

#include "util/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "util/SeenTexts.h"

namespace {

// Checks with tables of texts that the number readers take a text as a whole or answer -1, then
// checks the two logging helpers. The shot number reader builds on the whole number reader, so its
// table repeats only the main refusals and adds the one difference, that 0 is refused. The helpers
// are tried with tiny limits, so that a full set and a cut text are reached within a few calls.
TEST(ReadWholeNumber, TakesOnlyATextThatIsANumberAsAWholeAndFitsTheType) {
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"107", 107},
        {"0", 0},
        {"2147483647", INT32_MAX},
        // Too large: refused, never wrapped or cut.
        {"2147483648", -1},
        {"99999999999999999999", -1},
        {"4294967403", -1},  // 107 once wrapped to 32 bits
        // Anything around or inside the digits.
        {"107abc", -1},
        {"107 ", -1},
        {" 107", -1},
        {"10 7", -1},
        {"+107", -1},
        {"-107", -1},
        {"0107", -1},
        {"00", -1},
        {"1e3", -1},
        {"0x10", -1},
        {"../../109", -1},
        {"<script>110</script>", -1},
        {"107\n", -1},
        {"", -1},
        {nullptr, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, util::ReadWholeNumber(c.text)) << (c.text != nullptr ? c.text : "<null>");
    }
    // The explicit length keeps the NUL inside the view, so the digit check meets it. Passed as a
    // plain C string the text would end at the NUL and read as 107.
    EXPECT_EQ(-1, util::ReadWholeNumber(std::string_view("107\0", 4))) << "a NUL after the digits";
}

TEST(ReadShotNumber, TakesOnlyAWholeNumberAboveZero) {
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"107", 107}, {"1", 1},   {"2147483647", INT32_MAX}, {"0", -1},  {"00", -1},
        {"-1", -1},   {"+1", -1}, {"0107", -1},              {"107abc", -1}, {"2147483648", -1},
        {"", -1},     {nullptr, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, util::ReadShotNumber(c.text)) << (c.text != nullptr ? c.text : "<null>");
    }
}

TEST(SeenTexts, EachTextIsNewOnceAndNothingIsNewPastTheLimit) {
    util::SeenTexts seen(2);
    EXPECT_TRUE(seen.IsNew("a"));
    EXPECT_FALSE(seen.IsNew("a"));
    EXPECT_TRUE(seen.IsNew("b"));
    // The limit is checked before the lookup: with "a" and "b" held, size 2 reaches limit 2 and
    // "c" is not stored.
    EXPECT_FALSE(seen.IsNew("c")) << "full";
    seen.Clear();
    EXPECT_TRUE(seen.IsNew("c"));
}

TEST(PrintableExcerpt, ShowsOtherBytesAsEscapesAndMarksACut) {
    EXPECT_EQ("../../109", util::PrintableExcerpt("../../109"));
    // The backslash is escaped too, so an escape in the output cannot be confused with the same
    // characters in the text.
    EXPECT_EQ("1\\x0A2\\x5C\\xC3\\xA4", util::PrintableExcerpt("1\n2\\\xC3\xA4"));
    EXPECT_EQ("abc...", util::PrintableExcerpt("abcdef", 3));
}

}  // namespace
