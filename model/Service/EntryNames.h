#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Corvane::Model::Service {

// The numbers in the names under which shots and clips are stored: the
// service's URL, then "/Shots/" or "/Clips/" and the number in decimal.
// Nothing for a name of another form or a last piece that does not begin
// with an int32 (util::ReadLeadingNumber).
std::optional<int32_t> ShotNumberFromName(std::string_view name);
std::optional<int32_t> ClipNumberFromName(std::string_view name);

// The last piece of a shot's name as it stands, for log lines and file
// names: "12" of "https://host/Shots/12"; empty for a name of another form.
std::string ShotNumberTextFromName(std::string_view name);

// The names themselves: serverUrl without one trailing "/", then "/Shots/"
// (or "/Clips/") and the number text as the service wrote it.
std::string MakeShotName(std::string_view serverUrl, std::string_view numberText);
std::string MakeClipName(std::string_view serverUrl, std::string_view numberText);

}  // namespace Corvane::Model::Service
