#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Corvane::SDK {

// The pieces of text between the characters of delimiters, in text order.
// Every delimiter character ends a piece; empty pieces are dropped, so runs of
// delimiters and delimiters at either end give nothing, and an empty text
// gives an empty list.
std::vector<std::string> SplitString(std::string_view text, std::string_view delimiters);

// The text without blanks (spaces, tabs, line breaks) at either end.
std::string_view TrimBlanks(std::string_view text) noexcept;

}  // namespace Corvane::SDK
