#pragma once

// Dates of the service's Atom documents, and the other small value texts
// that its documents carry (vCard time zones, equipment function tokens).
// Free functions without state. No parser throws, however malformed its text:
// a bad piece gives a false or zero result.

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvane::SDK {

// A date and time with its offset from UTC in minutes (local time minus UTC,
// negative west of UTC). All zero means "no date": that is what a new value
// holds and what a reader leaves when a date is absent or malformed.
struct AtomDateTime {
    int32_t year = 0;  // the full year, e.g. 2024
    int32_t month = 0;  // 1-12
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t offset = 0;

    // The local date and time of this moment, with the local zone's offset at this moment.
    static AtomDateTime Now();

    friend bool operator==(const AtomDateTime& a, const AtomDateTime& b) noexcept {
        return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
               a.minute == b.minute && a.second == b.second && a.offset == b.offset;
    }
    friend bool operator!=(const AtomDateTime& a, const AtomDateTime& b) noexcept { return !(a == b); }
};

// "2024-05-01T10:20:30+09:00": the form of Atom dates.
std::string FormatAtomDateTime(const AtomDateTime& value);
// "2024-05-01 10:20:30", followed by "+09:00" only when the offset is not 0: the form of event dates.
std::string FormatEventDateTime(const AtomDateTime& value);
// "+09:00", "-05:30", "+00:00": a vCard time zone from minutes east of UTC.
std::string FormatVCardTimeZone(int32_t minutes);

// Reads a date and a time joined by one of the separator characters ("T" for
// Atom dates, " " for event dates). With zoneRequired the time must end in a
// numeric offset (+09:00, -05:30) or in "Z" for UTC; without it any zone is
// ignored and the offset is 0. Fractional seconds are dropped. Field ranges
// are not checked. False for a null or malformed text, a piece that is not a
// number or does not fit 32 bits; out is then all zero.
bool ParseAtomDateTime(const char* text, AtomDateTime& out, std::string_view separators, bool zoneRequired);

// Minutes east of UTC from a vCard time zone such as "+09:00" or "-05:30"; an
// hour without minutes counts as whole hours. 0 for an empty or malformed text.
int32_t ParseVCardTimeZone(std::string_view text);

// The code of an equipment function token ("FTP" 1 ... "CCA" 26), compared
// without regard to ASCII case; 0 for a token that is not in the table.
int32_t FunctionNameToCode(std::string_view token);
// The token of a code 1-26; "" for any other code.
const char* FunctionCodeToName(int32_t code);

}  // namespace Corvane::SDK
