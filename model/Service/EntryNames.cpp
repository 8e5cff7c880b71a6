#include "model/Service/EntryNames.h"

#include <string>
#include <vector>

#include "model/Service/PathText.h"
#include "model/Service/WholeNumber.h"

namespace Corvane::Model::Service {
namespace {

std::optional<int32_t> NumberAfter(std::string_view name, std::string_view collection) {
    const std::vector<std::string> pieces = Split(name, "/");
    if (pieces.size() < 3 || pieces[pieces.size() - 2] != collection) return std::nullopt;
    return ReadWholeInt32(pieces.back());
}

}  // namespace

std::optional<int32_t> ShotNumberFromName(std::string_view name) { return NumberAfter(name, "Shots"); }

std::optional<int32_t> ClipNumberFromName(std::string_view name) { return NumberAfter(name, "Clips"); }

}  // namespace Corvane::Model::Service
