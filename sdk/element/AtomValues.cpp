#include "sdk/element/AtomValues.h"

#include <time.h>

#include <cstdlib>
#include <vector>

#include "framework/object/TextFormat.h"
#include "sdk/element/DecimalText.h"
#include "sdk/element/SplitString.h"

namespace Corvane::SDK {
namespace {

// "+09:00": the sign, then the whole hours and remaining minutes of the
// offset's absolute value. Computed in 64 bits: the most negative offset has
// no 32-bit absolute value.
std::string FormatZone(int32_t minutes) {
    const long long magnitude = std::llabs(static_cast<long long>(minutes));
    return quenna::FormatText("%c%02lld:%02lld", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::string FormatDateAndTime(const AtomDateTime& value, char separator) {
    return quenna::FormatText("%04d-%02d-%02d%c%02d:%02d:%02d", value.year, value.month, value.day, separator,
                              value.hour, value.minute, value.second);
}

// Reads the first `count` pieces into fields; false when one is not a 32-bit number.
bool ReadFields(const std::vector<std::string>& pieces, size_t count, int32_t* const* fields) {
    if (pieces.size() < count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!ReadDecimal(pieces[i], *fields[i])) return false;
    }
    return true;
}

// The offset of a time piece such as "10:20:30+09:00": hours and minutes after
// the time, negative when the piece has a "-". False without a zone or when
// the offset does not fit 32 bits.
bool ReadNumericZone(std::string_view time, const std::vector<std::string>& pieces, int32_t& offset) {
    int32_t hours = 0;
    int32_t minutes = 0;
    if (pieces.size() < 5 || !ReadDecimal(pieces[3], hours) || !ReadDecimal(pieces[4], minutes)) return false;
    int64_t total = static_cast<int64_t>(hours) * 60 + minutes;
    if (time.find('-') != std::string_view::npos) total = -total;
    if (total < INT32_MIN || total > INT32_MAX) return false;
    offset = static_cast<int32_t>(total);
    return true;
}

bool ParseInto(const char* text, AtomDateTime& value, std::string_view separators, bool zoneRequired) {
    const std::vector<std::string> halves = SplitString(text, separators);
    if (halves.size() != 2) return false;

    int32_t* const dateFields[] = {&value.year, &value.month, &value.day};
    if (!ReadFields(SplitString(halves[0], "-"), 3, dateFields)) return false;

    std::string_view time = halves[1];
    // "Z" is UTC in RFC 3339; it stands alone, without a numeric offset.
    const bool utc = zoneRequired && (time.back() == 'Z' || time.back() == 'z');
    if (utc) {
        time.remove_suffix(1);
        if (time.find_first_of("+-") != std::string_view::npos) return false;
    }
    const std::vector<std::string> timePieces = SplitString(time, ":+-");
    int32_t* const timeFields[] = {&value.hour, &value.minute, &value.second};
    if (!ReadFields(timePieces, 3, timeFields)) return false;
    if (zoneRequired && !utc) return ReadNumericZone(time, timePieces, value.offset);
    return true;
}

struct FunctionToken {
    int32_t code;
    const char* token;
};

constexpr FunctionToken FunctionTokens[] = {
    {1, "FTP"},  {2, "ZDL"},  {3, "MCC"},  {4, "MCA"},   {5, "MGC"},  {6, "MGA"},  {7, "MUC"},
    {8, "MUA"},  {9, "ADC"},  {10, "ADA"}, {11, "BCC"},  {12, "BCC+"}, {13, "BCA"}, {14, "ECC"},
    {15, "ECC+"}, {16, "ECA"}, {17, "EM"},  {18, "EMC"}, {19, "EMA"}, {20, "EP"},  {21, "EPC"},
    {22, "EPA"}, {23, "LSS"}, {24, "LSA"}, {25, "CCC"},  {26, "CCA"},
};

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
}

}  // namespace

AtomDateTime AtomDateTime::Now() {
    const time_t now = time(nullptr);
    struct tm local {};
    AtomDateTime value;
    if (localtime_r(&now, &local) == nullptr) return value;
    value.year = local.tm_year + 1900;
    value.month = local.tm_mon + 1;
    value.day = local.tm_mday;
    value.hour = local.tm_hour;
    value.minute = local.tm_min;
    value.second = local.tm_sec;
    value.offset = static_cast<int32_t>(local.tm_gmtoff / 60);
    return value;
}

std::string FormatAtomDateTime(const AtomDateTime& value) {
    return FormatDateAndTime(value, 'T') + FormatZone(value.offset);
}

std::string FormatEventDateTime(const AtomDateTime& value) {
    std::string text = FormatDateAndTime(value, ' ');
    if (value.offset != 0) text += FormatZone(value.offset);
    return text;
}

std::string FormatVCardTimeZone(int32_t minutes) { return FormatZone(minutes); }

bool ParseAtomDateTime(const char* text, AtomDateTime& out, std::string_view separators, bool zoneRequired) {
    out = AtomDateTime{};
    if (text == nullptr || *text == '\0') return false;
    AtomDateTime value;
    try {
        if (!ParseInto(text, value, separators, zoneRequired)) return false;
    } catch (...) {
        return false;  // no memory for the pieces
    }
    out = value;
    return true;
}

int32_t ParseVCardTimeZone(std::string_view text) {
    try {
        const std::vector<std::string> pieces = SplitString(text, ":");
        int32_t hours = 0;
        int32_t minutes = 0;
        if (pieces.empty() || !ReadDecimal(pieces[0], hours)) return 0;
        if (pieces.size() > 1 && !ReadDecimal(pieces[1], minutes)) return 0;
        // The sign of the hours applies to the minutes too: "-00:30" is half an hour west.
        int64_t total = std::llabs(static_cast<long long>(hours)) * 60 + minutes;
        if (ScanDecimal(pieces[0]).negative) total = -total;
        return total < INT32_MIN || total > INT32_MAX ? 0 : static_cast<int32_t>(total);
    } catch (...) {
        return 0;  // no memory for the pieces
    }
}

int32_t FunctionNameToCode(std::string_view token) {
    for (const FunctionToken& row : FunctionTokens) {
        if (EqualsIgnoringAsciiCase(token, row.token)) return row.code;
    }
    return 0;
}

const char* FunctionCodeToName(int32_t code) {
    for (const FunctionToken& row : FunctionTokens) {
        if (row.code == code) return row.token;
    }
    return "";
}

}  // namespace Corvane::SDK
