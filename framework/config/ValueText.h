#pragma once

// Number and boolean texts of configuration values, read and written the same
// way whatever the process locale is.

#include <optional>
#include <string>
#include <string_view>

namespace quenna::config {

// Reads a number as the C library's conversions do: leading white space is
// skipped, then an optional sign; integers are decimal, or hexadecimal after
// "0x"/"0X". Reading stops at the first character that does not belong to the
// number, and a text without a leading number reads as 0. A number out of
// range for T gives no value; for the unsigned types a leading minus sign
// wraps the magnitude (so "-1" is the largest value). T is one of int32_t,
// uint32_t, int64_t, uint64_t, float, double.
template <class T>
std::optional<T> ParseNumberText(std::string_view text);

// Integers in decimal. Floating-point values with six decimals ("%f") when
// that reads back as the same value, else in the shortest form that does.
template <class T>
std::string FormatNumberText(T value);

// Exactly "true" or "false".
std::optional<bool> ParseBoolText(std::string_view text);
const char* FormatBoolText(bool value);

}  // namespace quenna::config
