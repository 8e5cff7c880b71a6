#pragma once

#include <QVariant>

#include <cstdint>
#include <string>

#include "framework/db/DbInterfaces.h"

namespace quenna::db {

// The typed reading of one valid column value. Each target accepts only some
// value types; any other type, and an integer outside the target's range,
// gives QUENNA_E_DB_CONVERSION and leaves `out` alone.
//
//   int32_t   Int, UInt, LongLong, ULongLong
//   uint32_t  UInt, LongLong, ULongLong (not Int)
//   int64_t   LongLong, ULongLong
//   uint64_t  LongLong, ULongLong
//   bool      Int, UInt, LongLong, ULongLong: true when not 0 (a Bool value is refused)
//   double    Double
//   float     Double within float's range
//   text      String, as UTF-8 up to the first zero character
HRESULT ConvertValue(const QVariant& value, int32_t& out);
HRESULT ConvertValue(const QVariant& value, uint32_t& out);
HRESULT ConvertValue(const QVariant& value, int64_t& out);
HRESULT ConvertValue(const QVariant& value, uint64_t& out);
HRESULT ConvertValue(const QVariant& value, bool& out);
HRESULT ConvertValue(const QVariant& value, double& out);
HRESULT ConvertValue(const QVariant& value, float& out);
HRESULT ConvertValue(const QVariant& value, std::string& out);

// A value read by column name: anything that converts to a date-time fills
// all six fields, else anything that converts to a date fills the date.
HRESULT ConvertDateTimeByName(const QVariant& value, QueryDateTime& out);
// A value read by index: only Date, Time and DateTime values, no text.
HRESULT ConvertDateTimeByIndex(const QVariant& value, QueryDateTime& out);

}  // namespace quenna::db
