/*
 * Checks the small value functions under the Atom readers and writers with tables of inputs:
 * splitting text, reading and writing dates, time zones and function codes. Offsets are minutes
 * east of UTC throughout. Text that does not read gives false or 0, never an exception, and the
 * result is then cleared. The clock test changes the TZ variable of the whole process, so it must
 * not run beside threads that use local time or the environment.
 */
#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "sdk/element/AtomValues.h"
#include "sdk/element/SplitString.h"
#include "tests/sdk/element/AtomTestSupport.h"

namespace {

using namespace Corvane::SDK;

// Each character of the delimiters separates on its own, and runs of them leave no empty pieces.
// The delimiters themselves are lost: "10:20:30+09:00" gives five numbers but no sign, so a caller
// that needs the sign has to look for it in the text. Without delimiters the whole text is one
// piece.
TEST(SplitString, DropsEmptyPiecesAndKeepsTextOrder) {
    const struct {
        const char* text;
        const char* delimiters;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a:b:c", ":", {"a", "b", "c"}},
        {"::a:::b::", ":", {"a", "b"}},
        {"10:20:30+09:00", ":+-", {"10", "20", "30", "09", "00"}},
        {"editor, viewer  admin", " ,", {"editor", "viewer", "admin"}},
        {"no delimiter", ":", {"no delimiter"}},
        {"", ":", {}},
        {":::", ":", {}},
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.pieces, SplitString(c.text, c.delimiters)) << '"' << c.text << "\" at \"" << c.delimiters << '"';
    }
}

// One text with the way it is to be read. With zoneRequired false the zone may be missing, and one
// that is there does not reach the offset: "+09:00" then gives 0.
struct DateCase {
    const char* text;
    const char* separators;
    bool zoneRequired;
    std::optional<AtomDateTime> expected;  // none: false with an all-zero value
};

// Fractions of a second and extra pieces in the date are dropped, not refused. Some overflow rows
// have pieces that each fit 32 bits and fail only when combined: "+35791394:08" is 35791394 * 60 +
// 8 = 2147483648, one more than the largest value.
TEST(ParseAtomDateTime, ReadsDatesAndRefusesMalformedOnesWithoutThrowing) {
    const DateCase cases[] = {
        {"2024-05-01T10:20:30+09:00", "T", true, AtomDateTime{2024, 5, 1, 10, 20, 30, 540}},
        {"2024-05-01T10:20:30-05:30", "T", true, AtomDateTime{2024, 5, 1, 10, 20, 30, -330}},
        {"2024-05-01T10:20:30+05:45", "T", true, AtomDateTime{2024, 5, 1, 10, 20, 30, 345}},
        {"2024-05-01T10:20:30-00:30", "T", true, AtomDateTime{2024, 5, 1, 10, 20, 30, -30}},
        {"2024-05-01T10:20:30.500+09:00", "T", true, AtomDateTime{2024, 5, 1, 10, 20, 30, 540}},
        // UTC written as "Z" is a date like any other.
        {"2024-05-01T10:20:30Z", "T", true, AtomDateTime{2024, 5, 1, 10, 20, 30, 0}},
        {"2024-05-01T10:20:30.25z", "T", true, AtomDateTime{2024, 5, 1, 10, 20, 30, 0}},
        {"2024-05-01T10:20:30Z", "T", false, AtomDateTime{2024, 5, 1, 10, 20, 30, 0}},
        {"2024-05-01T10:20:30+09:00", "T", false, AtomDateTime{2024, 5, 1, 10, 20, 30, 0}},
        // Event dates: a blank between date and time, the zone optional.
        {"2024-05-01 10:20:30", " ", false, AtomDateTime{2024, 5, 1, 10, 20, 30, 0}},
        {"2024-05-01 10:20:30+09:00", " ", true, AtomDateTime{2024, 5, 1, 10, 20, 30, 540}},
        {"2024-05-01 10:20:30", "T", false, std::nullopt},
        // Ranges are not checked; only what the numbers are.
        {"2024-13-01T25:20:30+09:00", "T", true, AtomDateTime{2024, 13, 1, 25, 20, 30, 540}},
        {"2024-05-01-extraT10:20:30+09:00", "T", true, AtomDateTime{2024, 5, 1, 10, 20, 30, 540}},
        // Malformed texts.
        {"", "T", true, std::nullopt},
        {"2024-05-01", "T", true, std::nullopt},
        {"2024-05-01T10:20:30", "T", true, std::nullopt},
        {"2024-05-01T10:20:30+0900", "T", true, std::nullopt},
        {"2024-05-01T10:20:30+09:00Z", "T", true, std::nullopt},
        {"2024-05-01T10:20:30+09:00T11", "T", true, std::nullopt},
        {"2024-05T10:20:30+09:00", "T", true, std::nullopt},
        {"2024-05-01T10:20Z", "T", true, std::nullopt},
        {"2024-May-01T10:20:30+09:00", "T", true, std::nullopt},
        {"2024-05-01Tten:20:30+09:00", "T", true, std::nullopt},
        {"2024-05-01T10:20:30+xx:00", "T", true, std::nullopt},
        // Numbers beyond 32 bits, in every kind of piece.
        {"99999999999-05-01T10:20:30+09:00", "T", true, std::nullopt},
        {"2024-05-01T10:20:99999999999999999999999+09:00", "T", true, std::nullopt},
        {"2024-05-01T10:20:30+2147483647:00", "T", true, std::nullopt},
        {"2024-05-01T10:20:30+35791394:08", "T", true, std::nullopt},
        {"2147483647-05-01T10:20:30+00:00", "T", true, AtomDateTime{2147483647, 5, 1, 10, 20, 30, 0}},
    };
    for (const DateCase& c : cases) {
        // No field starts at zero, so a refused row also proves that the function clears the
        // result.
        AtomDateTime out{1, 2, 3, 4, 5, 6, 7};
        const bool parsed = ParseAtomDateTime(c.text, out, c.separators, c.zoneRequired);
        EXPECT_EQ(c.expected.has_value(), parsed) << c.text;
        EXPECT_EQ(c.expected.value_or(AtomDateTime{}), out) << c.text;
    }

    AtomDateTime out{1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(ParseAtomDateTime(nullptr, out, "T", true));
    EXPECT_EQ(AtomDateTime{}, out);
}

// The sign is written once and the rest comes from the magnitude: 330 is 5 * 60 + 30, so -330
// becomes "-05:30". The smallest 32-bit offset has a magnitude of 2147483648, which does not fit
// 32 bits itself; divided by 60 it gives 35791394 with 8 left. Years are padded to four
// characters, a minus sign included. The event form leaves out an offset of 0.
TEST(FormatAtomDateTime, WritesTheOffsetAsSignHoursAndMinutes) {
    const struct {
        AtomDateTime value;
        const char* atom;
        const char* event;
    } cases[] = {
        {{2024, 5, 1, 10, 20, 30, -330}, "2024-05-01T10:20:30-05:30", "2024-05-01 10:20:30-05:30"},
        {{2024, 5, 1, 10, 20, 30, 0}, "2024-05-01T10:20:30+00:00", "2024-05-01 10:20:30"},
        {{2024, 5, 1, 10, 20, 30, 540}, "2024-05-01T10:20:30+09:00", "2024-05-01 10:20:30+09:00"},
        {{987, 1, 2, 3, 4, 5, -1}, "0987-01-02T03:04:05-00:01", "0987-01-02 03:04:05-00:01"},
        // Values outside their ranges are written whole.
        {{123456, 1, 2, 3, 4, 5, 6000}, "123456-01-02T03:04:05+100:00", "123456-01-02 03:04:05+100:00"},
        {{-1, 0, 0, 0, 0, 0, std::numeric_limits<int32_t>::min()},
         "-001-00-00T00:00:00-35791394:08",
         "-001-00-00 00:00:00-35791394:08"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.atom, FormatAtomDateTime(c.value));
        EXPECT_EQ(c.event, FormatEventDateTime(c.value));
    }
}

TEST(FormatAtomDateTime, ReadsBackWhatItWrites) {
    // The offset must not be 0 here: the event form would then have no zone, and the second read,
    // which requires one, would fail.
    const AtomDateTime value{2024, 12, 31, 23, 59, 58, -570};
    AtomDateTime read;
    ASSERT_TRUE(ParseAtomDateTime(FormatAtomDateTime(value).c_str(), read, "T", true));
    EXPECT_EQ(value, read);
    ASSERT_TRUE(ParseAtomDateTime(FormatEventDateTime(value).c_str(), read, " ", true));
    EXPECT_EQ(value, read);
}

// This is more lenient than the date parser: the sign and the minutes may be missing, and a third
// piece is ignored. A result of 0 can mean UTC or an unreadable text. "+35791394:07" is exactly
// 2147483647, the largest offset that fits; one minute more gives 0.
TEST(VCardTimeZone, ReadsAndWritesMinutesEastOfUtc) {
    const struct {
        const char* text;
        int32_t minutes;
    } cases[] = {
        {"+09:00", 540}, {"-05:30", -330}, {"+00:00", 0},   {"-00:30", -30}, {"05:45", 345},
        {"+09", 540},    {"-03", -180},    {"", 0},         {":", 0},
        {"ab:cd", 0},    {"+09:xx", 0},    {"+09:00:15", 540},
        {"+99999999999:00", 0}, {"+35791394:07", 2147483647}, {"+35791394:08", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.minutes, ParseVCardTimeZone(c.text)) << c.text;

    EXPECT_EQ("+09:00", FormatVCardTimeZone(540));
    EXPECT_EQ("-05:30", FormatVCardTimeZone(-330));
    EXPECT_EQ("+00:00", FormatVCardTimeZone(0));
}

// Sets TZ for one test and puts the previous zone back afterwards.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) {
        // Copied into a string, because the setenv below may invalidate the pointer that getenv
        // returned.
        if (const char* previous = std::getenv("TZ")) previous_ = previous;
        setenv("TZ", zone, 1);
        // Makes the C library take over the new TZ; local time could otherwise still follow the
        // old zone.
        tzset();
    }
    ~TimeZoneScope() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty if TZ was not set at all, which differs from a TZ set to an empty text; the destructor
    // then removes the variable.
    std::optional<std::string> previous_;
};

// The instant that a local date-time with its offset stands for.
time_t InstantOf(const AtomDateTime& value) {
    // The struct tm counts years from 1900 and months from 0.
    struct tm fields {};
    fields.tm_year = value.year - 1900;
    fields.tm_mon = value.month - 1;
    fields.tm_mday = value.day;
    fields.tm_hour = value.hour;
    fields.tm_min = value.minute;
    fields.tm_sec = value.second;
    // timegm takes the fields as UTC, but a clock east of UTC is ahead, so its offset is
    // subtracted: 09:00 at 540 is 00:00 UTC.
    return timegm(&fields) - static_cast<time_t>(value.offset) * 60;
}

// POSIX zone texts count the other way round, positive to the west, so "XST-05:30" lies east of
// UTC and expects 330. The letters are only labels.
TEST(AtomDateTimeNow, IsTheLocalTimeWithTheZoneOffsetOfThisMoment) {
    const struct {
        const char* zone;
        int32_t offset;
    } cases[] = {
        {"XST-05:30", 330},
        {"YST+03:30", -210},
        {"UTC0", 0},
        {"ZST-14", 840},
    };
    for (const auto& c : cases) {
        TimeZoneScope zone(c.zone);
        // Two clock readings enclose the call, so the test holds even if the second changes in
        // between.
        const time_t before = time(nullptr);
        const AtomDateTime now = AtomDateTime::Now();
        const time_t after = time(nullptr);
        EXPECT_EQ(c.offset, now.offset) << c.zone;
        EXPECT_LE(before, InstantOf(now)) << c.zone;
        EXPECT_GE(after, InstantOf(now)) << c.zone;
        EXPECT_GE(now.month, 1);
        EXPECT_LE(now.month, 12);
        EXPECT_GT(now.year, 2000);
    }
}

// Letter case does not matter, but the whole token has to match: "ecc+" gives 15, while "ECC "
// with a blank and the mere start "E" give 0.
TEST(FunctionCodes, MapTokensAndCodesBothWays) {
    const struct {
        const char* token;
        int32_t code;
    } tokens[] = {
        {"FTP", 1}, {"ecc+", 15}, {"Bcc+", 12}, {"BCC", 11}, {"CCA", 26}, {"EM", 17},
        {"ECC ", 0}, {"", 0},     {"XYZ", 0},  {"E", 0},
    };
    for (const auto& t : tokens) EXPECT_EQ(t.code, FunctionNameToCode(t.token)) << '"' << t.token << '"';

    // The round trip also shows that no two of the 26 codes share a name.
    for (int32_t code = 1; code <= 26; ++code) EXPECT_EQ(code, FunctionNameToCode(FunctionCodeToName(code)));
    EXPECT_STREQ("ECC+", FunctionCodeToName(15));
    EXPECT_STREQ("", FunctionCodeToName(0));
    // Codes outside the range give an empty string, not a null pointer.
    EXPECT_STREQ("", FunctionCodeToName(27));
    EXPECT_STREQ("", FunctionCodeToName(-1));
}

}  // namespace
