#pragma once

// Decimal numbers in the text of service documents, read the way the C
// library's conversions read them (leading blanks, an optional sign, then
// digits up to the first other character), but checked: a text without
// digits or a value that does not fit is reported, never undefined and never
// thrown.

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

namespace Corvane::SDK {

struct ScannedDecimal {
    bool negative = false;
    bool hasDigits = false;
    bool tooLarge = false;  // beyond 64 bits
    uint64_t magnitude = 0;
};

inline ScannedDecimal ScanDecimal(std::string_view text) noexcept {
    ScannedDecimal number;
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) number.negative = text[at++] == '-';
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        number.hasDigits = true;
        const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        if (number.magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            number.tooLarge = true;
        } else {
            number.magnitude = number.magnitude * 10 + digit;
        }
    }
    return number;
}

// The value of a decimal text; false when it has no digits or its value does
// not fit Integer (value is then left as it was).
template <class Integer>
bool ReadDecimal(std::string_view text, Integer& value) noexcept {
    static_assert(std::is_signed_v<Integer> && sizeof(Integer) <= sizeof(int64_t), "a signed integer");
    const ScannedDecimal number = ScanDecimal(text);
    if (!number.hasDigits || number.tooLarge) return false;
    const uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<Integer>::max());
    if (!number.negative) {
        if (number.magnitude > maxPositive) return false;
        value = static_cast<Integer>(number.magnitude);
    } else {
        if (number.magnitude > maxPositive + 1) return false;
        value = number.magnitude == maxPositive + 1 ? std::numeric_limits<Integer>::min()
                                                    : static_cast<Integer>(-static_cast<int64_t>(number.magnitude));
    }
    return true;
}

// ReadDecimal, with 0 for a text that is not a number or does not fit.
template <class Integer>
Integer DecimalOrZero(std::string_view text) noexcept {
    Integer value = 0;
    return ReadDecimal(text, value) ? value : 0;
}

// An unsigned 32-bit number of a camera (scene and take numbers) as the C
// library's unsigned conversion of a 32-bit platform reads it: a negative text
// wraps around, a value beyond 32 bits gives all ones, no digits give 0. The
// 32 bits are kept as they are in the signed result.
inline int32_t UnsignedDecimalAs32Bits(std::string_view text) noexcept {
    const ScannedDecimal number = ScanDecimal(text);
    if (!number.hasDigits) return 0;
    uint32_t bits = std::numeric_limits<uint32_t>::max();
    if (!number.tooLarge && number.magnitude <= bits) {
        bits = static_cast<uint32_t>(number.magnitude);
        if (number.negative) bits = 0u - bits;
    }
    int32_t value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace Corvane::SDK
