/*
 * Each reader starts from a zero or false value, lets the query result fill it in by column name,
 * and hands the returned code to one shared check, so a caller gets either the column's value or
 * an exception, not a default passed off as data.
 */
#include "model/Repository/ColumnReaders.h"

#include "model/Repository/FormatString.h"
#include "model/Repository/RepositoryException.h"

namespace Corvane::Model::Repository {
namespace {

void ThrowOnFailure(HRESULT result, const char* column) {
    if (FAILED(result)) {
        // A null name becomes empty text here, because a null argument for %s is undefined
        // behaviour.
        throw RepositoryException(FormatString("Not found column. (ColumnName=%s)", column ? column : ""), result);
    }
}

}  // namespace

int64_t ReadInt64Column(quenna::db::IQueryResult* result, const char* column) {
    int64_t value = 0;
    ThrowOnFailure(result->GetInt64ByName(column, &value), column);
    return value;
}

int32_t ReadInt32Column(quenna::db::IQueryResult* result, const char* column) {
    int32_t value = 0;
    ThrowOnFailure(result->GetInt32ByName(column, &value), column);
    return value;
}

bool ReadBoolColumn(quenna::db::IQueryResult* result, const char* column) {
    bool value = false;
    ThrowOnFailure(result->GetBoolByName(column, &value), column);
    return value;
}

DateTimeOffset ReadDateTimeColumn(quenna::db::IQueryResult* result, const char* column) {
    quenna::db::QueryDateTime read{};
    ThrowOnFailure(result->GetDateTimeByName(column, &read), column);
    // The last 0 is offsetMinutes: the calendar fields are copied unconverted.
    return DateTimeOffset{read.year, read.month, read.day, read.hour, read.minute, read.second, 0};
}

}  // namespace Corvane::Model::Repository
