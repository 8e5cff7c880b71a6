#pragma once

#include <cstdint>
#include <string>

namespace Corvane::Model {

// The date-time of the records: local date and time with its offset from
// UTC. All fields 0 means no date. The record operations pass and check its
// size, so the layout is fixed at seven 32-bit fields.
struct DateTimeOffset {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t offsetMinutes = 0;

    // "2021-03-04 05:06:07", or with the offset "2021-03-04 05:06:07-01:30".
    static std::string ToString(const DateTimeOffset& value, bool withOffset);
};
static_assert(sizeof(DateTimeOffset) == 28, "the records exchange date-times as 28 bytes");

}  // namespace Corvane::Model
