/*
 * Converts between configuration values and their texts with from_chars and to_chars, which ignore
 * the locale. Integers are read as sign and 64-bit magnitude first, and only then fitted to the
 * target type; floating-point numbers share the handling of space and sign but go their own way
 * after it. Formatting a floating-point value runs the parser on its own output, so a change to
 * ParseFloating also affects what is written.
 */
#include "framework/config/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <type_traits>

namespace quenna::config {
namespace {

// White space of the "C" locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The pointers refer to the caller's characters and are valid only as long as that text is.
struct SignedStart {
    bool negative = false;
    const char* digits;  // first character after white space and sign
    const char* end;
};

SignedStart SkipSpaceAndSign(std::string_view text) {
    const char* position = text.data();
    const char* end = text.data() + text.size();
    while (position != end && IsSpace(*position)) ++position;
    bool negative = false;
    if (position != end && (*position == '+' || *position == '-')) {
        negative = *position == '-';
        ++position;
    }
    return {negative, position, end};
}

struct Magnitude {
    bool negative = false;
    bool overflow = false;
    uint64_t value = 0;
};

// Works in 64 bits for every integer type, leaving narrower limits to the callers. "-0x1F" gives
// negative and 31, "12ab" gives 12, and "abc" gives 0 without overflow.
Magnitude ReadMagnitude(std::string_view text) {
    SignedStart start = SkipSpaceAndSign(text);
    int base = 10;
    if (start.end - start.digits >= 2 && start.digits[0] == '0' && (start.digits[1] == 'x' || start.digits[1] == 'X')) {
        base = 16;
        start.digits += 2;  // "0x" without hexadecimal digits reads as the 0 it starts with
    }
    Magnitude magnitude;
    magnitude.negative = start.negative;
    // from_chars takes no sign for unsigned types: "+-1" and "--1" read as no number.
    const auto parsed = std::from_chars(start.digits, start.end, magnitude.value, base);
    if (parsed.ec == std::errc::result_out_of_range) magnitude.overflow = true;
    // from_chars leaves its target alone on failure, so the zero for "no number" is set
    // explicitly.
    if (parsed.ec != std::errc()) magnitude.value = 0;
    return magnitude;
}

template <class T>
std::optional<T> ParseSigned(std::string_view text) {
    static_assert(std::is_signed_v<T>);
    const Magnitude magnitude = ReadMagnitude(text);
    if (magnitude.overflow) return std::nullopt;
    const auto largest = static_cast<uint64_t>(std::numeric_limits<T>::max());
    if (!magnitude.negative) {
        if (magnitude.value > largest) return std::nullopt;
        return static_cast<T>(magnitude.value);
    }
    // The negative side reaches one further than the positive: for int32_t, "-2147483648" is a
    // value and "2147483648" is not. That lowest value is returned separately because its
    // magnitude does not fit in T, so it cannot be made by negation.
    if (magnitude.value > largest + 1) return std::nullopt;
    if (magnitude.value == largest + 1) return std::numeric_limits<T>::min();
    return static_cast<T>(-static_cast<T>(magnitude.value));
}

template <class T>
std::optional<T> ParseUnsigned(std::string_view text) {
    static_assert(std::is_unsigned_v<T>);
    const Magnitude magnitude = ReadMagnitude(text);
    if (magnitude.overflow || magnitude.value > std::numeric_limits<T>::max()) return std::nullopt;
    const auto value = static_cast<T>(magnitude.value);
    // The range check applies to the magnitude before the sign: for uint32_t, "-1" gives
    // 4294967295 and "-4294967295" gives 1.
    return magnitude.negative ? static_cast<T>(T{0} - value) : value;
}

template <class T>
std::optional<T> ParseFloating(std::string_view text) {
    const SignedStart start = SkipSpaceAndSign(text);
    // Unlike the unsigned conversion, from_chars accepts a minus sign here, so "--1" would read as
    // 1 without this test.
    if (start.digits != start.end && (*start.digits == '+' || *start.digits == '-')) return T{0};
    T value{};
    const auto parsed = std::from_chars(start.digits, start.end, value, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range) return std::nullopt;
    if (parsed.ec != std::errc()) return T{0};
    return start.negative ? -value : value;
}

// NaN differs from itself, so a plain comparison would never recognise it after reading back.
template <class T>
bool SameFloating(T a, T b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

template <class T>
std::string FormatFloating(T value) {
    // Room for the 309 integer digits of the largest double in fixed form.
    char buffer[400];
    // "%f" promotes a float to double; the digits are the same.
    auto written =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6);
    std::string text(buffer, written.ptr);
    // 0.5 becomes "0.500000", which reads back equal and is kept. 0.0000001 becomes "0.000000",
    // which reads back as 0, so the shortest form "1e-07" is used instead. The comparison is made
    // in T, so a float needs only float precision to pass.
    const std::optional<T> readBack = ParseFloating<T>(text);
    if (readBack.has_value() && SameFloating(*readBack, value)) return text;
    written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

template <class T>
std::string FormatInteger(T value) {
    // The longest 64-bit texts, sign included, have 20 characters, so the conversion cannot run
    // out of room.
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

}  // namespace

template <class T>
std::optional<T> ParseNumberText(std::string_view text) {
    if constexpr (std::is_floating_point_v<T>) {
        return ParseFloating<T>(text);
    } else if constexpr (std::is_signed_v<T>) {
        return ParseSigned<T>(text);
    } else {
        return ParseUnsigned<T>(text);
    }
}

template <class T>
std::string FormatNumberText(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        return FormatFloating(value);
    } else {
        return FormatInteger(value);
    }
}

// The template bodies are visible only in this source file, so other files can link only to the
// types instantiated here; a new type needs its own line.
template std::optional<int32_t> ParseNumberText<int32_t>(std::string_view);
template std::optional<uint32_t> ParseNumberText<uint32_t>(std::string_view);
template std::optional<int64_t> ParseNumberText<int64_t>(std::string_view);
template std::optional<uint64_t> ParseNumberText<uint64_t>(std::string_view);
template std::optional<float> ParseNumberText<float>(std::string_view);
template std::optional<double> ParseNumberText<double>(std::string_view);
template std::string FormatNumberText<int32_t>(int32_t);
template std::string FormatNumberText<uint32_t>(uint32_t);
template std::string FormatNumberText<int64_t>(int64_t);
template std::string FormatNumberText<uint64_t>(uint64_t);
template std::string FormatNumberText<float>(float);
template std::string FormatNumberText<double>(double);

// No trimming and no other spellings: " true", "True" and "1" have no value.
std::optional<bool> ParseBoolText(std::string_view text) {
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

const char* FormatBoolText(bool value) { return value ? "true" : "false"; }

}  // namespace quenna::config
