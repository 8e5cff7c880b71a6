// The readers of the download road's texts: both date-time readers side by
// side, and the numbers in stored shot and clip names.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/Service/DateTimeText.h"
#include "model/Service/EntryNames.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;

// Checks the readers that turn stored texts into dates and numbers, and the writer of the ISO date
// form. Describe folds a reader's result flag and the value it left into one text, so a single
// comparison covers both and a failure shows the date. Every date case goes through the lenient
// and the strict reader, each with its own expected value, and the writer's output is fed back to
// the strict reader.
std::string Describe(bool read, const DateTimeOffset& value) {
    return read ? DateTimeOffset::ToString(value, true) : "not read (" + DateTimeOffset::ToString(value, true) + ")";
}

struct DateCase {
    const char* text;
    // No value means that the reader must refuse the text and leave a default date behind.
    std::optional<DateTimeOffset> lenient;
    std::optional<DateTimeOffset> strict;
};

// GoogleTest finds this overload through the argument's namespace and prints the text instead of
// the raw bytes of the case.
void PrintTo(const DateCase& c, std::ostream* out) { *out << c.text; }

// The last number is the offset in minutes: "-05:30" is -(5 * 60 + 30) = -330. A fraction such as
// ".250" is dropped by both readers, while "Z" is read by the lenient one only. In "15Tab:20" the
// T still separates, but "ab" is no hour. An offset of 2147483647 hours fits an int32 until it is
// multiplied by 60.
const DateCase DateCases[] = {
    {"2024-03-15T10:20:30+09:00", DateTimeOffset{2024, 3, 15, 10, 20, 30, 540},
     DateTimeOffset{2024, 3, 15, 10, 20, 30, 540}},
    {"2024-03-15T10:20:30-05:30", DateTimeOffset{2024, 3, 15, 10, 20, 30, -330},
     DateTimeOffset{2024, 3, 15, 10, 20, 30, -330}},
    {"2024-03-15T10:20:30+00:00", DateTimeOffset{2024, 3, 15, 10, 20, 30, 0},
     DateTimeOffset{2024, 3, 15, 10, 20, 30, 0}},
    {"2024/03/15 10:20:30", DateTimeOffset{2024, 3, 15, 10, 20, 30, 0}, std::nullopt},
    {"2024-03-15 10:20:30+09:00", DateTimeOffset{2024, 3, 15, 10, 20, 30, 540}, std::nullopt},
    {"2024-03-15T10:20:30", DateTimeOffset{2024, 3, 15, 10, 20, 30, 0}, std::nullopt},
    {"2024-03-15", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
    {"2024-03-15T10:20", std::nullopt, std::nullopt},
    {"2024-03T10:20:30+09:00", std::nullopt, std::nullopt},
    {"2024-03-15Tab:20:30+09:00", std::nullopt, std::nullopt},
    {"2024-03-15T10:20:30.250+09:00", DateTimeOffset{2024, 3, 15, 10, 20, 30, 540},
     DateTimeOffset{2024, 3, 15, 10, 20, 30, 540}},
    {"2024-03-15T10:20:30Z", DateTimeOffset{2024, 3, 15, 10, 20, 30, 0}, std::nullopt},
    {"99999999999-03-15T10:20:30+09:00", std::nullopt, std::nullopt},
    {"2024-03-15T10:20:30+2147483647:00", std::nullopt, std::nullopt},
};

class DateReaders : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateReaders, ReadTheirFormsAndLeaveNoDateOtherwise) {
    const DateTimeOffset noDate{};
    // Every field differs from the default date, so a reader that refuses a text without resetting
    // its output fails the comparison.
    const DateTimeOffset stale{1, 2, 3, 4, 5, 6, 7};

    DateTimeOffset lenient = stale;
    const bool lenientRead = ReadDateTimeLenient(GetParam().text, lenient);
    EXPECT_EQ(Describe(GetParam().lenient.has_value(), GetParam().lenient.value_or(noDate)),
              Describe(lenientRead, lenient));

    DateTimeOffset strict = stale;
    const bool strictRead = ReadDateTimeStrict(GetParam().text, strict);
    EXPECT_EQ(Describe(GetParam().strict.has_value(), GetParam().strict.value_or(noDate)),
              Describe(strictRead, strict));
}

INSTANTIATE_TEST_SUITE_P(Texts, DateReaders, ::testing::ValuesIn(DateCases), [](const auto& info) {
    std::string name = "Case" + std::to_string(info.index) + "_";
    // Test names may hold only letters, digits and underscores. The index keeps them unique, and
    // the empty text becomes "Case7_". The cast is needed because isalnum is undefined for
    // negative char values.
    for (const char* c = info.param.text; *c != '\0'; ++c) name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST(EntryNames, NumbersAndTheShotNumberTextComeFromTheLastPieceAfterShotsOrClips) {
    struct NameCase {
        const char* name;
        std::optional<int32_t> shot;
        std::optional<int32_t> clip;
        // Kept even where no number can be read: "abc", "-3" and "99999999999", which is beyond
        // int32, all give their text but no shot.
        const char* shotText;  // the last piece as it stands
    };
    // The last pair decides, so "x/Shots/5/Clips/6" has clip 6 and no shot. A closing slash is
    // ignored, the case of "Shots" counts, and "Shots/5" with nothing before it gives no number.
    const NameCase cases[] = {
        {"https://cloud.example/api/Shots/123", 123, std::nullopt, "123"},
        {"https://cloud.example/api/Clips/77", std::nullopt, 77, ""},
        {"https://cloud.example/Shots/5/", 5, std::nullopt, "5"},
        {"Shots/5", std::nullopt, std::nullopt, ""},
        {"x/Shots/", std::nullopt, std::nullopt, ""},
        {"x/Shots/abc", std::nullopt, std::nullopt, "abc"},
        {"x/Shots/-3", std::nullopt, std::nullopt, "-3"},
        {"x/Shots/99999999999", std::nullopt, std::nullopt, "99999999999"},
        {"x/Shots/2147483647", 2147483647, std::nullopt, "2147483647"},
        {"x/shots/5", std::nullopt, std::nullopt, ""},
        {"x/Shots/5/Clips/6", std::nullopt, 6, ""},
        {"", std::nullopt, std::nullopt, ""},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(c.shot, ShotNumberFromName(c.name)) << c.name;
        EXPECT_EQ(c.clip, ClipNumberFromName(c.name)) << c.name;
        EXPECT_EQ(c.shotText, ShotNumberTextFromName(c.name)) << c.name;
    }
}

TEST(FormatIsoDateTime, WritesTheFormTheStrictReaderReads) {
    const struct {
        DateTimeOffset value;
        const char* text;
    } cases[] = {
        {{2021, 3, 4, 5, 6, 7, 540}, "2021-03-04T05:06:07+09:00"},
        {{2021, 3, 4, 5, 6, 7, -90}, "2021-03-04T05:06:07-01:30"},
        {{2021, 3, 4, 5, 6, 7, -540}, "2021-03-04T05:06:07-09:00"},
        {{999, 12, 31, 23, 59, 59, 0}, "0999-12-31T23:59:59+00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, FormatIsoDateTime(c.value));
        DateTimeOffset read;
        ASSERT_TRUE(ReadDateTimeStrict(FormatIsoDateTime(c.value), read)) << c.text;
        // The minus sign covers hours and minutes alike: "-01:30" must come back as -90, where
        // applying it to the hours alone would give -60 + 30 = -30.
        EXPECT_EQ(c.value.offsetMinutes, read.offsetMinutes) << c.text;
        EXPECT_EQ(c.value.second, read.second) << c.text;
    }
    // The most negative offset has no int32 absolute value; it is written whole.
    EXPECT_EQ("0001-01-01T00:00:00-35791394:08", FormatIsoDateTime({1, 1, 1, 0, 0, 0, INT32_MIN}));
}

}  // namespace
