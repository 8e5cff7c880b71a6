/*
 * Turns date-time texts into DateTimeOffset values and back. Both readers split the text into a
 * date and a time part, split these into pieces and check the piece counts before calling
 * ReadPieces, which indexes them unchecked. The readers differ in the separators they take and in
 * whether the offset may be absent.
 */
#include "model/Service/DateTimeText.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "model/Service/PathText.h"
#include "util/NumberText.h"

namespace Corvane::Model::Service {
namespace {

// The date-time of the first pieces of date (year, month, day) and time
// (hour, minute, second, then optionally offset hours and minutes).
std::optional<DateTimeOffset> ReadPieces(const std::vector<std::string>& date, const std::vector<std::string>& time,
                                         bool withOffset, bool negativeOffset) {
    // Slots 0 to 2 take the date, 3 to 5 the time, 6 and 7 the offset hours and minutes.
    int32_t numbers[8] = {};
    const size_t timeCount = withOffset ? 5 : 3;
    for (size_t i = 0; i < 3 + timeCount; ++i) {
        numbers[i] = util::ReadLeadingNumber(i < 3 ? date[i] : time[i - 3]);
        // A negative number marks a piece that could not be read, and one such piece refuses the
        // whole text.
        if (numbers[i] < 0) return std::nullopt;
    }
    DateTimeOffset value{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5], 0};
    if (withOffset) {
        // Both pieces are at most the int32 range: the sum fits in 64 bits.
        const int64_t minutes = int64_t{numbers[6]} * 60 + numbers[7];
        if (minutes > INT32_MAX) return std::nullopt;
        // The sign applies to the sum: "-05:30" gives 5 * 60 + 30 = 330, then -330. The limit
        // above lets either sign fit.
        value.offsetMinutes = static_cast<int32_t>(negativeOffset ? -minutes : minutes);
    }
    return value;
}

}  // namespace

bool ReadDateTimeLenient(std::string_view text, DateTimeOffset& out) {
    out = DateTimeOffset{};
    const std::vector<std::string> parts = Split(text, "T ");
    if (parts.size() < 2) return false;
    const std::vector<std::string> date = Split(parts[0], "-/");
    const std::vector<std::string> time = Split(parts[1], ":+-");
    if (date.size() < 3 || time.size() < 3) return false;
    // An offset counts only with both its pieces: "10:20:30+09" has four and is read with offset
    // 0.
    const bool withOffset = time.size() >= 5;
    // The split pieces no longer tell "+" from "-", so the sign is looked up in the time part,
    // away from the dashes of the date.
    const std::optional<DateTimeOffset> value =
        ReadPieces(date, time, withOffset, parts[1].find('-') != std::string::npos);
    if (!value) return false;
    out = *value;
    return true;
}

bool ReadDateTimeStrict(std::string_view text, DateTimeOffset& out) {
    out = DateTimeOffset{};
    const std::vector<std::string> parts = Split(text, "T");
    // A further piece after the time is refused here, while the lenient reader ignores it.
    if (parts.size() != 2) return false;
    const std::vector<std::string> date = Split(parts[0], "-");
    const std::vector<std::string> time = Split(parts[1], ":+-");
    if (date.size() < 3 || time.size() < 5) return false;
    const std::optional<DateTimeOffset> value = ReadPieces(date, time, true, parts[1].find('-') != std::string::npos);
    if (!value) return false;
    out = *value;
    return true;
}

std::string FormatIsoDateTime(const DateTimeOffset& value) {
    // In 64 bits, so that the most negative offset has an absolute value.
    const int64_t offset = std::llabs(int64_t{value.offsetMinutes});
    char text[96];
    // The sign comes from the value and the digits from its absolute value: -330 gives "-", 330 /
    // 60 = 5 and 330 % 60 = 30, so "-05:30".
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02" PRId64 ":%02" PRId64, value.year, value.month,
                  value.day, value.hour, value.minute, value.second, value.offsetMinutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return text;
}

}  // namespace Corvane::Model::Service
