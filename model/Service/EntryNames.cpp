#include "model/Service/EntryNames.h"

#include <string>
#include <vector>

#include "model/Service/PathText.h"
#include "util/NumberText.h"

namespace Corvane::Model::Service {
namespace {

std::optional<int32_t> NumberAfter(std::string_view name, std::string_view collection) {
    const std::vector<std::string> pieces = Split(name, "/");
    if (pieces.size() < 3 || pieces[pieces.size() - 2] != collection) return std::nullopt;
    const int32_t number = util::ReadLeadingNumber(pieces.back());
    return number < 0 ? std::nullopt : std::optional<int32_t>(number);
}

}  // namespace

std::optional<int32_t> ShotNumberFromName(std::string_view name) { return NumberAfter(name, "Shots"); }

std::optional<int32_t> ClipNumberFromName(std::string_view name) { return NumberAfter(name, "Clips"); }

}  // namespace Corvane::Model::Service
