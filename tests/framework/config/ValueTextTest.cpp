/*
 * Pins down how configuration texts become numbers and booleans, and how numbers become text
 * again. Reading takes the longest leading part that forms a number: text without one gives zero,
 * and only a number out of range gives no value. Writing must produce text that the reader turns
 * back into the same value, which the round-trip helper checks for floating point by feeding one
 * function into the other. The last test repeats a few cases under a locale with a decimal comma,
 * where the results must stay the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "framework/config/ValueText.h"
#include "tests/framework/config/CommaDecimalLocale.h"

namespace {

using quenna::config::FormatNumberText;
using quenna::config::ParseBoolText;
using quenna::config::ParseNumberText;

// One row of a parsing table. The optional keeps a result of zero, as for "abc", apart from no
// result at all.
template <class T>
struct ParseCase {
    const char* text;
    std::optional<T> expected;  // no value: out of range
};

// Callers name T themselves, since it cannot be deduced from nested braces. T also selects the
// parser's range: "4294967295" fits uint32_t but not int32_t.
template <class T>
void ExpectParses(std::initializer_list<ParseCase<T>> cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, ParseNumberText<T>(c.text)) << '"' << c.text << '"';
    }
}

// Makes the out-of-range rows stand out in the tables; it converts to an empty optional of
// whichever type the table uses.
constexpr std::nullopt_t Invalid = std::nullopt;

// Reading stops at the first character that does not fit: "12abc" gives 12, "1e5" gives 1, and
// "0x" gives the 0 before the x. A leading zero does not mean octal, so "010" is 10. Hexadecimal
// digits are a magnitude, not a bit pattern, which puts 0x80000000 one above the int32_t maximum.
TEST(ValueText, ReadsInt32AsTheCLibraryWouldWithAnExplicitRange) {
    ExpectParses<int32_t>({
        {"42", 42},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-0x10", -16},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"  \t42", 42},
        {"+7", 7},
        {"1e5", 1},
        {"0x", 0},
        {"0xg", 0},
        {"--1", 0},
        {"+-1", 0},
        {"- 1", 0},
        {"010", 10},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"0x7FFFFFFF", 2147483647},
        {"2147483648", Invalid},
        {"-2147483649", Invalid},
        {"0x80000000", Invalid},
        {"99999999999", Invalid},
        {"99999999999999999999999", Invalid},
    });
}

// The range applies to the digits before the minus is applied. "-4294967295" fits and wraps to
// 4294967296 - 4294967295 = 1, while "-4294967296" is refused although wrapping would give 0.
TEST(ValueText, ReadsUnsignedValuesWithMinusWrapping) {
    ExpectParses<uint32_t>({
        {"4294967295", 4294967295u},
        {"0xFFFFFFFF", 4294967295u},
        {"-1", 4294967295u},
        {"-4294967295", 1u},
        {"4294967296", Invalid},
        {"-4294967296", Invalid},
        {"7z", 7u},
    });
    ExpectParses<uint64_t>({
        {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"0xFFFFFFFFFFFFFFFF", std::numeric_limits<uint64_t>::max()},
        {"-1", std::numeric_limits<uint64_t>::max()},
        {"18446744073709551616", Invalid},
        {"-18446744073709551616", Invalid},
    });
}

// The negative side reaches one further than the positive: 9223372036854775808 is accepted only
// with a minus, in decimal and in hexadecimal.
TEST(ValueText, ReadsInt64Range) {
    ExpectParses<int64_t>({
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"-0x8000000000000000", std::numeric_limits<int64_t>::min()},
        {"99999999999", 99999999999},
        {"9223372036854775808", Invalid},
        {"-9223372036854775809", Invalid},
    });
}

// An exponent without digits is dropped, so "1e" is 1, and a comma ends the number. Out of range
// covers both ends: for float, "1e39" is too large and "1e-50" too small to be told from zero.
TEST(ValueText, ReadsFloatingPointInDecimalOrExponentForm) {
    ExpectParses<double>({
        {"0.1", 0.1},
        {" 2.5e3x", 2500.0},
        {".5", 0.5},
        {"-0.25", -0.25},
        {"+1.5", 1.5},
        {"1e", 1.0},
        {"1,5", 1.0},
        {"", 0.0},
        {"abc", 0.0},
        {"+-1", 0.0},
        {"1e308", 1e308},
        {"1e309", Invalid},
        {"-1e309", Invalid},
    });
    ExpectParses<float>({
        {"0.1", 0.1f},
        {"3.4e38", 3.4e38f},
        {"1e39", Invalid},
        {"1e-50", Invalid},
    });
    EXPECT_TRUE(std::isinf(*ParseNumberText<double>("-inf")));
    // NaN is unequal even to itself, so it cannot be a row in a table compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*ParseNumberText<double>("nan")));
}

// Unlike numbers, booleans get no leniency: blanks, other capitals and digits all give no value,
// and unknown text does not fall back to false.
TEST(ValueText, ReadsOnlyTheExactBooleanWords) {
    EXPECT_EQ(std::optional<bool>(true), ParseBoolText("true"));
    EXPECT_EQ(std::optional<bool>(false), ParseBoolText("false"));
    for (const char* text : {"True", "FALSE", "", " true", "true ", "1", "0", "yes"}) {
        EXPECT_EQ(std::nullopt, ParseBoolText(text)) << '"' << text << '"';
    }
}

// The minimum values matter because their magnitude does not fit the same signed type, so negating
// them before writing would overflow.
TEST(ValueText, WritesIntegersInDecimal) {
    EXPECT_EQ("-2147483648", FormatNumberText(std::numeric_limits<int32_t>::min()));
    EXPECT_EQ("4294967295", FormatNumberText(std::numeric_limits<uint32_t>::max()));
    EXPECT_EQ("-9223372036854775808", FormatNumberText(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ("18446744073709551615", FormatNumberText(std::numeric_limits<uint64_t>::max()));
    EXPECT_EQ("0", FormatNumberText(int32_t{0}));
}

// Six decimals would turn 1e-10 into "0.000000" and 0.1234567 into "0.123457". Neither reads back
// as the same value, so the shortest exact form is used for them.
TEST(ValueText, WritesSixDecimalsWhenTheyReadBackElseTheShortestExactForm) {
    const struct {
        double value;
        const char* text;
    } doubles[] = {
        {0.1, "0.100000"},
        {0.5, "0.500000"},
        {-2.0, "-2.000000"},
        {123456.789, "123456.789000"},
        {1e22, "10000000000000000000000.000000"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e-10, "1e-10"},
        {0.1234567, "0.1234567"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : doubles) EXPECT_EQ(c.text, FormatNumberText(c.value)) << c.value;
    // The read-back has to happen in the value's own type. "0.100000" read as float is 0.1f again,
    // but read as double it differs from 0.1f widened to double, and the short form would be lost.
    EXPECT_EQ("0.100000", FormatNumberText(0.1f));
    EXPECT_EQ("0.33333334", FormatNumberText(1.0f / 3.0f));
    EXPECT_EQ("nan", FormatNumberText(std::numeric_limits<double>::quiet_NaN()));
}

// Compares exactly, with no tolerance. A text that does not parse ends the helper at that value,
// since ASSERT_TRUE returns and the optional must not be read when empty.
template <class T>
void ExpectRoundTrips(std::initializer_list<T> values) {
    for (T value : values) {
        const std::string text = FormatNumberText(value);
        const std::optional<T> back = ParseNumberText<T>(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(value, *back) << text;
        // Needed because 0.0 == -0.0 holds, so the comparison above would not notice a lost minus
        // sign.
        EXPECT_EQ(std::signbit(value), std::signbit(*back)) << text;
    }
}

// The denorm_min values are the smallest above zero. The reader must accept them even though it
// refuses smaller numbers as out of range. The literal 16777217.0f is 2^24 + 1, which float cannot
// hold, so the value tested is its rounded neighbour 16777216.
TEST(ValueText, EveryFiniteFloatingPointValueReadsBackExactly) {
    ExpectRoundTrips<double>({0.0, -0.0, 0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-7, 1e300, -1e-300,
                              std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                              std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min()});
    ExpectRoundTrips<float>({0.0f, 0.1f, 1.0f / 3.0f, 1e-7f, 16777217.0f, std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min()});
}

TEST(ValueText, IgnoresTheProcessLocale) {
    configtest::CommaDecimalLocale locale;
    // Without such a locale the checks below would pass and prove nothing, so the test reports
    // itself as skipped.
    if (!locale.Available()) GTEST_SKIP() << "no comma-decimal locale is installed";
    EXPECT_EQ("0.500000", FormatNumberText(0.5));
    EXPECT_EQ("0.33333334", FormatNumberText(1.0f / 3.0f));
    // A reader that followed a decimal comma would stop "2.5" at the point and give 2, and would
    // read "2,5" as 2.5. The two expectations catch both.
    EXPECT_EQ(std::optional<double>(2.5), ParseNumberText<double>("2.5"));
    EXPECT_EQ(std::optional<double>(2.0), ParseNumberText<double>("2,5"));
    EXPECT_EQ(std::optional<float>(0.25f), ParseNumberText<float>("0.25"));
}

}  // namespace
