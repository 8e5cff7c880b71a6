/*
 * Converts between a shot's or clip's number and its entry name, a URL that ends in the collection
 * and the number. Reading looks only at the last two pieces of the name, so the server part is not
 * compared with anything.
 */
#include "model/Service/EntryNames.h"

#include <string>
#include <vector>

#include "model/Service/PathText.h"
#include "util/NumberText.h"

namespace Corvane::Model::Service {
namespace {

// The piece after collection at the end of name: "<url>/<collection>/<piece>".
std::optional<std::string> PieceAfter(std::string_view name, std::string_view collection) {
    std::vector<std::string> pieces = Split(name, "/");
    // The count is checked first, because size() - 2 would wrap around for fewer than two pieces.
    if (pieces.size() < 3 || pieces[pieces.size() - 2] != collection) return std::nullopt;
    return std::move(pieces.back());
}

std::optional<int32_t> NumberAfter(std::string_view name, std::string_view collection) {
    const std::optional<std::string> piece = PieceAfter(name, collection);
    if (!piece) return std::nullopt;
    const int32_t number = util::ReadLeadingNumber(*piece);
    // Zero is a valid number; only a negative one means that none was read.
    return number < 0 ? std::nullopt : std::optional<int32_t>(number);
}

std::string MakeName(std::string_view serverUrl, std::string_view collection, std::string_view numberText) {
    // One trailing slash is dropped, so that "u/" and "u" both give "u/Shots/7".
    if (!serverUrl.empty() && serverUrl.back() == '/') serverUrl.remove_suffix(1);
    std::string name(serverUrl);
    name.append("/").append(collection).append("/").append(numberText);
    return name;
}

}  // namespace

std::optional<int32_t> ShotNumberFromName(std::string_view name) { return NumberAfter(name, "Shots"); }

std::optional<int32_t> ClipNumberFromName(std::string_view name) { return NumberAfter(name, "Clips"); }

// Keeps the piece as text, so "007" retains its zeros.
std::string ShotNumberTextFromName(std::string_view name) { return PieceAfter(name, "Shots").value_or(""); }

std::string MakeShotName(std::string_view serverUrl, std::string_view numberText) {
    return MakeName(serverUrl, "Shots", numberText);
}

std::string MakeClipName(std::string_view serverUrl, std::string_view numberText) {
    return MakeName(serverUrl, "Clips", numberText);
}

}  // namespace Corvane::Model::Service
