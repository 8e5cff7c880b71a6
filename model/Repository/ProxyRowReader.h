#pragma once

#include "framework/db/DbInterfaces.h"
#include "model/Repository/ProxyColumns.h"
#include "model/Repository/RepositoryInterfaces.h"

namespace Corvane::Model::Repository {

// Sets every property of record, in column order, from the column of the
// same name of the result's current row. The first failing setter's result
// is returned. A column that cannot be read throws (RepositoryException or
// DatabaseException with the read's code), except a date-time: an unreadable
// one, such as the all-zero date, leaves the record's own date. SceneNumber
// and TakeNumber hold decimal text: empty text reads as 0; anything but
// digits of a 32-bit unsigned number throws with QUENNA_E_DB_CONVERSION.
HRESULT ReadRow(quenna::db::IQueryResult* result, const TableDescriptor& table, IRepositoryData* record);

}  // namespace Corvane::Model::Repository
