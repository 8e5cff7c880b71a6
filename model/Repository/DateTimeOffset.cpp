/*
 * Formats the date-time fields as zero-padded text, without checking their ranges or converting
 * between time zones.
 */
#include "model/Repository/DateTimeOffset.h"

#include <cstdlib>

#include "model/Repository/FormatString.h"

namespace Corvane::Model {

std::string DateTimeOffset::ToString(const DateTimeOffset& value, bool withOffset) {
    if (!withOffset) {
        return FormatString("%04d-%02d-%02d %02d:%02d:%02d", value.year, value.month, value.day, value.hour,
                            value.minute, value.second);
    }
    // 64 bits, so that the most negative offset has an absolute value too.
    const long long offset = std::llabs(static_cast<long long>(value.offsetMinutes));
    // The sign comes from the original value, the digits from the absolute one: -90 gives '-', 90
    // / 60 = 1 and 90 % 60 = 30, hence "-01:30".
    return FormatString("%04d-%02d-%02d %02d:%02d:%02d%c%02lld:%02lld", value.year, value.month, value.day,
                        value.hour, value.minute, value.second, value.offsetMinutes < 0 ? '-' : '+', offset / 60,
                        offset % 60);
}

}  // namespace Corvane::Model
