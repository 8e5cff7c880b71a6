/*
 * Checks how single QVariant values turn into integers, floats, text and QueryDateTime fields,
 * without opening a database: each value is built by hand and passed straight to the conversion
 * function. Convert and Fields render a successful result as text, and Code does the same for a
 * result code, so one string comparison per cell covers both a converted value and a refusal. The
 * tables therefore mix plain values with C, the text of the conversion error.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "framework/db/QueryValueConversion.h"
#include "framework/object/ResultCodes.h"
#include "tests/framework/db/DbTestSupport.h"

// The value types that the SQLite driver never produces (Int, UInt,
// ULongLong, Bool, Date, Time, DateTime), which other drivers do.
namespace {

using corvane::test::Code;
using quenna::db::ConvertDateTimeByIndex;
using quenna::db::ConvertDateTimeByName;
using quenna::db::ConvertValue;
using quenna::db::QueryDateTime;

const std::string C = Code(quenna::QUENNA_E_DB_CONVERSION);

// The type of out picks the ConvertValue overload. A bool is spelled out because std::to_string
// would give "1" or "0", which the tables don't use.
template <class T>
std::string Convert(const QVariant& value) {
    T out{};
    const HRESULT result = ConvertValue(value, out);
    if (FAILED(result)) return Code(result);
    if constexpr (std::is_same_v<T, bool>) return out ? "true" : "false";
    return std::to_string(out);
}

// Zero padding keeps the widths fixed, so a time without a date shows as 0000-00-00 followed by
// the time.
std::string Fields(const QueryDateTime& v) {
    return quenna::FormatText("%04d-%02d-%02d %02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute, v.second);
}

// Acceptance depends on the stored type as well as the value: Int -5 fits an int64_t yet is
// refused there, while LongLong -2147483648 is accepted by both signed widths. A stored Bool is
// refused by every target, bool included.
TEST(QueryValueConversion, IntegersOfEveryWidthKeepTheirValueOrAreRefused) {
    // The addition is done unsigned, since adding 1 to the largest int64_t would overflow; the
    // result is 9223372036854775808.
    const uint64_t aboveInt64 = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1;
    const struct {
        const char* what;
        QVariant value;
        // Int32, UInt32, Int64, UInt64, Bool
        std::string expected[5];
    } cases[] = {
        {"Int -5", QVariant(int(-5)), {"-5", C, C, C, "true"}},
        {"Int 0", QVariant(int(0)), {"0", C, C, C, "false"}},
        {"UInt max", QVariant(std::numeric_limits<uint>::max()), {C, "4294967295", C, C, "true"}},
        {"UInt 7", QVariant(uint(7)), {"7", "7", C, C, "true"}},
        {"LongLong min int32", QVariant(qlonglong(std::numeric_limits<int32_t>::min())),
         {"-2147483648", C, "-2147483648", C, "true"}},
        {"LongLong max uint32 + 1", QVariant(qlonglong(4294967296)), {C, C, "4294967296", "4294967296", "true"}},
        {"ULongLong above int64", QVariant(qulonglong(aboveInt64)),
         {C, C, C, "9223372036854775808", "true"}},
        {"ULongLong 12", QVariant(qulonglong(12)), {"12", "12", "12", "12", "true"}},
        {"Bool", QVariant(true), {C, C, C, C, C}},
        {"Double", QVariant(1.0), {C, C, C, C, C}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected[0], Convert<int32_t>(c.value)) << c.what;
        EXPECT_EQ(c.expected[1], Convert<uint32_t>(c.value)) << c.what;
        EXPECT_EQ(c.expected[2], Convert<int64_t>(c.value)) << c.what;
        EXPECT_EQ(c.expected[3], Convert<uint64_t>(c.value)) << c.what;
        EXPECT_EQ(c.expected[4], Convert<bool>(c.value)) << c.what;
    }
}

TEST(QueryValueConversion, FloatsTakeOnlyDoublesWithinTheirRange) {
    float out = 0;
    EXPECT_EQ(S_OK, ConvertValue(QVariant(0.25), out));
    EXPECT_EQ(0.25f, out);
    // Infinity passes although it lies beyond the largest finite float, whereas the finite 1e300
    // is refused for exceeding that limit.
    EXPECT_EQ(S_OK, ConvertValue(QVariant(std::numeric_limits<double>::infinity()), out));
    EXPECT_EQ(C, Code(ConvertValue(QVariant(1e300), out)));
    EXPECT_EQ(C, Code(ConvertValue(QVariant(qlonglong(1)), out)));
    double wide = 0;
    EXPECT_EQ(C, Code(ConvertValue(QVariant(0.25f), wide)));  // a Float value is not a Double
}

// The two functions differ on text and on bare times: by name parses text but refuses a Time, by
// index does the reverse. The +09:00 offset shifts nothing, so 23:59:58 stays 23:59:58.
TEST(QueryValueConversion, DateTimesByIndexComeOnlyFromDateAndTimeValues) {
    const QDate date(2023, 12, 31);
    const QTime time(23, 59, 58);
    const struct {
        const char* what;
        QVariant value;
        std::string byName;
        std::string byIndex;
    } cases[] = {
        {"DateTime", QVariant(QDateTime(date, time)), "2023-12-31 23:59:58", "2023-12-31 23:59:58"},
        {"Date", QVariant(date), "2023-12-31 00:00:00", "2023-12-31 00:00:00"},
        {"Time", QVariant(time), C, "0000-00-00 23:59:58"},
        {"text", QVariant(QStringLiteral("2023-12-31 23:59:58")), "2023-12-31 23:59:58", C},
        {"text with T and offset", QVariant(QStringLiteral("2023-12-31T23:59:58+09:00")), "2023-12-31 23:59:58", C},
        {"no date", QVariant(QStringLiteral("2023-02-30")), C, C},
        {"number", QVariant(qlonglong(20231231)), C, C},
    };
    for (const auto& c : cases) {
        QueryDateTime out{};
        const HRESULT byName = ConvertDateTimeByName(c.value, out);
        EXPECT_EQ(c.byName, FAILED(byName) ? Code(byName) : Fields(out)) << c.what;
        // Cleared so that fields left by the first conversion can't pass for results of the
        // second.
        out = QueryDateTime{};
        const HRESULT byIndex = ConvertDateTimeByIndex(c.value, out);
        EXPECT_EQ(c.byIndex, FAILED(byIndex) ? Code(byIndex) : Fields(out)) << c.what;
    }
}

// A stored local time inside the spring-forward gap is still the time that
// was written, not a bare date.
TEST(QueryValueConversion, ADateTimeInADaylightSavingGapKeepsItsTime) {
    const char* previous = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    // Berlin clocks jump from 02:00 to 03:00 on 2024-03-31, so 02:30 doesn't exist there as a
    // local time.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    QueryDateTime out{};
    const HRESULT result = ConvertDateTimeByName(QVariant(QStringLiteral("2024-03-31 02:30:00")), out);
    // The zone is restored before the assertions, because a failing ASSERT_EQ leaves the test at
    // once and later tests would run in Berlin time. A null previous means TZ was unset, which
    // differs from being set to an empty string.
    if (previous != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    ASSERT_EQ(S_OK, result);
    EXPECT_EQ("2024-03-31 02:30:00", Fields(out));
}

TEST(QueryValueConversion, TextIsReadAsUtf8UpToTheFirstZero) {
    std::string out = "stale";
    EXPECT_EQ(S_OK, ConvertValue(QVariant(QString::fromUtf8("Grüße")), out));
    EXPECT_EQ("Grüße", out);
    // The explicit length 5 carries the zero and "cd" into the QString; without it the input would
    // already end at "ab" and the cut would go untested.
    EXPECT_EQ(S_OK, ConvertValue(QVariant(QString::fromUtf8("ab\0cd", 5)), out));
    EXPECT_EQ("ab", out);
    EXPECT_EQ(C, Code(ConvertValue(QVariant(qlonglong(5)), out)));
    EXPECT_EQ(C, Code(ConvertValue(QVariant(QByteArray("bytes")), out)));
}

}  // namespace
