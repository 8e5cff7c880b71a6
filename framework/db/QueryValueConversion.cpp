/*
 * Turns column values held in a QVariant into plain C++ values, or refuses them with
 * QUENNA_E_DB_CONVERSION. The stored type is tested before most conversions, since QVariant itself
 * would convert far more freely. Integer targets share ConvertInteger, which picks a signed or
 * unsigned path and lets Fits check the range. Date-times have two entries: the one by name tries
 * Qt's conversions in turn, the one by index goes by the stored type alone.
 */
#include "framework/db/QueryValueConversion.h"

#include <QDateTime>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <type_traits>

#include "framework/object/ResultCodes.h"

namespace quenna::db {
namespace {

// Compares the exact stored type, not what the value could convert to: a string "12" is no integer
// here.
bool HasTypeIn(const QVariant& value, std::initializer_list<int> types) {
    for (const int type : types) {
        if (value.userType() == type) return true;
    }
    return false;
}

template <class Target>
bool Fits(int64_t number) {
    if constexpr (std::is_signed_v<Target>) {
        return number >= std::numeric_limits<Target>::min() && number <= std::numeric_limits<Target>::max();
    } else {
        // The sign is tested first because the cast turns -1 into 18446744073709551615, which
        // would pass as a uint64_t.
        return number >= 0 && static_cast<uint64_t>(number) <= std::numeric_limits<Target>::max();
    }
}

// An unsigned number needs no lower bound. For int64_t the limit is 9223372036854775807, so
// 9223372036854775808 is refused.
template <class Target>
bool Fits(uint64_t number) {
    return number <= static_cast<uint64_t>(std::numeric_limits<Target>::max());
}

// SQLite hands every integer over as LongLong: narrowing must check the
// range, or a large value would come back as a different number.
template <class Target>
HRESULT ConvertInteger(const QVariant& value, std::initializer_list<int> accepted, Target& out) {
    if (!HasTypeIn(value, accepted)) return QUENNA_E_DB_CONVERSION;
    // Signed and unsigned sources are read in their own 64-bit type, so no value changes before
    // its range is checked. LongLong 4294967295 is refused for int32_t but fits uint32_t.
    if (HasTypeIn(value, {QMetaType::Int, QMetaType::LongLong})) {
        const int64_t number = value.toLongLong();
        if (!Fits<Target>(number)) return QUENNA_E_DB_CONVERSION;
        out = static_cast<Target>(number);
    } else {
        const uint64_t number = value.toULongLong();
        if (!Fits<Target>(number)) return QUENNA_E_DB_CONVERSION;
        out = static_cast<Target>(number);
    }
    return S_OK;
}

constexpr std::initializer_list<int> AnyInteger = {QMetaType::Int, QMetaType::UInt, QMetaType::LongLong,
                                                   QMetaType::ULongLong};

void FillDate(const QDate& date, QueryDateTime& out) {
    out.year = date.year();
    out.month = date.month();
    out.day = date.day();
}

void FillTime(const QTime& time, QueryDateTime& out) {
    out.hour = time.hour();
    out.minute = time.minute();
    out.second = time.second();
}

}  // namespace

HRESULT ConvertValue(const QVariant& value, int32_t& out) { return ConvertInteger(value, AnyInteger, out); }

HRESULT ConvertValue(const QVariant& value, uint32_t& out) {
    return ConvertInteger(value, {QMetaType::UInt, QMetaType::LongLong, QMetaType::ULongLong}, out);
}

HRESULT ConvertValue(const QVariant& value, int64_t& out) {
    return ConvertInteger(value, {QMetaType::LongLong, QMetaType::ULongLong}, out);
}

// A negative LongLong passes the type test and is then refused by Fits.
HRESULT ConvertValue(const QVariant& value, uint64_t& out) {
    return ConvertInteger(value, {QMetaType::LongLong, QMetaType::ULongLong}, out);
}

HRESULT ConvertValue(const QVariant& value, bool& out) {
    // Without this test toBool would also take text, reading "false" as false and "yes" as true.
    if (!HasTypeIn(value, AnyInteger)) return QUENNA_E_DB_CONVERSION;
    out = value.toBool();
    return S_OK;
}

HRESULT ConvertValue(const QVariant& value, double& out) {
    // Integers are not widened: a 3 stored as LongLong is refused.
    if (value.userType() != QMetaType::Double) return QUENNA_E_DB_CONVERSION;
    out = value.toDouble();
    return S_OK;
}

HRESULT ConvertValue(const QVariant& value, float& out) {
    if (value.userType() != QMetaType::Double) return QUENNA_E_DB_CONVERSION;
    const double number = value.toDouble();
    // Narrowing a finite value beyond float's range is undefined.
    if (std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max()) {
        return QUENNA_E_DB_CONVERSION;
    }
    // Infinities and NaN skip the range test and keep their meaning as float. 1e39 never gets
    // here, while 0.1 is rounded to a nearby float.
    out = static_cast<float>(number);
    return S_OK;
}

HRESULT ConvertValue(const QVariant& value, std::string& out) {
    if (value.userType() != QMetaType::QString) return QUENNA_E_DB_CONVERSION;
    // The temporary byte array lives until the end of this statement, long enough for the string
    // to copy from it.
    out = value.toString().toUtf8().constData();
    return S_OK;
}

HRESULT ConvertDateTimeByName(const QVariant& value, QueryDateTime& out) {
    // The date and the time are taken as written: a local time that falls
    // into a daylight-saving gap makes the QDateTime invalid, not its fields.
    const QDateTime dateTime = value.toDateTime();
    if (dateTime.date().isValid() && dateTime.time().isValid()) {
        FillDate(dateTime.date(), out);
        FillTime(dateTime.time(), out);
        return S_OK;
    }
    const QDate date = value.toDate();
    // Only the date fields are written on this path; the time fields keep what the caller had in
    // them.
    if (date.isValid()) {
        FillDate(date, out);
        return S_OK;
    }
    return QUENNA_E_DB_CONVERSION;
}

HRESULT ConvertDateTimeByIndex(const QVariant& value, QueryDateTime& out) {
    switch (value.userType()) {
    case QMetaType::QDate:
        FillDate(value.toDate(), out);
        return S_OK;
    // A time has no date, so year, month and day stay as the caller set them; a plain date
    // likewise leaves the time fields alone.
    case QMetaType::QTime:
        FillTime(value.toTime(), out);
        return S_OK;
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        FillDate(dateTime.date(), out);
        FillTime(dateTime.time(), out);
        return S_OK;
    }
    default:
        return QUENNA_E_DB_CONVERSION;
    }
}

}  // namespace quenna::db
