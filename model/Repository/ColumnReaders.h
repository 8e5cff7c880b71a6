#pragma once

// Typed reads of one column of the current row of a query result, by column
// name. A failed read throws RepositoryException "Not found column.
// (ColumnName=...)" with the query result's failure code.

#include <cstdint>

#include "framework/db/DbInterfaces.h"
#include "model/Repository/DateTimeOffset.h"

namespace Corvane::Model::Repository {

int64_t ReadInt64Column(quenna::db::IQueryResult* result, const char* column);
int32_t ReadInt32Column(quenna::db::IQueryResult* result, const char* column);
bool ReadBoolColumn(quenna::db::IQueryResult* result, const char* column);
// The column's local date and time, with offset 0.
DateTimeOffset ReadDateTimeColumn(quenna::db::IQueryResult* result, const char* column);

}  // namespace Corvane::Model::Repository
