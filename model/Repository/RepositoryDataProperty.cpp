/*
 * Gives each value type its text form by specializing ToString: numbers and status values in
 * decimal, a bool as a word, a text as a copy, and a date-time through its own formatter.
 */
#include "model/Repository/RepositoryDataProperty.h"

#include "model/Repository/FormatString.h"

namespace Corvane::Model::Repository {

template <>
std::string RepositoryDataPropertyT<int64_t>::ToString() const {
    // int64_t is long on some platforms, and %lld needs long long.
    return FormatString("%lld", static_cast<long long>(value_));
}

template <>
std::string RepositoryDataPropertyT<std::string>::ToString() const {
    return value_;
}

template <>
std::string RepositoryDataPropertyT<DateTimeOffset>::ToString() const {
    return DateTimeOffset::ToString(value_, true);
}

template <>
std::string RepositoryDataPropertyT<bool>::ToString() const {
    return value_ ? "true" : "false";
}

template <>
std::string RepositoryDataPropertyT<int32_t>::ToString() const {
    return FormatString("%d", value_);
}

template <>
std::string RepositoryDataPropertyT<uint32_t>::ToString() const {
    // With %d, 4294967295 would come out as -1.
    return FormatString("%u", value_);
}

template <>
std::string RepositoryDataPropertyT<ShotStatus>::ToString() const {
    // The cast hands %d a 32-bit integer, whatever type underlies the enumeration.
    return FormatString("%d", static_cast<int32_t>(value_));
}

template <>
std::string RepositoryDataPropertyT<ClipStatus>::ToString() const {
    return FormatString("%d", static_cast<int32_t>(value_));
}

template <>
std::string RepositoryDataPropertyT<TranscodeStatus>::ToString() const {
    return FormatString("%d", static_cast<int32_t>(value_));
}

}  // namespace Corvane::Model::Repository
