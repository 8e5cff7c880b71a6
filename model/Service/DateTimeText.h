#pragma once

#include <string>
#include <string_view>

#include "model/Repository/DateTimeOffset.h"

namespace Corvane::Model::Service {

// Readers of the date-time texts of the download road. Every piece must begin
// with a decimal number (util::ReadLeadingNumber), so seconds may carry a
// fraction; the offset is hours and minutes, negative when the time part
// holds a "-". out is all zero ("no date") unless the text is read.

// Clip metadata dates: date and time separated by "T" or a blank, the date
// by "-" or "/", the time by ":" with an optional "+hh:mm" or "-hh:mm"
// (offset 0 without one).
bool ReadDateTimeLenient(std::string_view text, DateTimeOffset& out);

// The service's entry dates: "yyyy-mm-ddThh:mm:ss+hh:mm" (or "-hh:mm").
bool ReadDateTimeStrict(std::string_view text, DateTimeOffset& out);

// The form ReadDateTimeStrict reads: "yyyy-mm-ddThh:mm:ss+hh:mm", with "-"
// before the offset when it is negative.
std::string FormatIsoDateTime(const DateTimeOffset& value);

}  // namespace Corvane::Model::Service
