#pragma once

#include <string>

#include "framework/db/DbInterfaces.h"
#include "framework/object/ComPtr.h"

namespace quenna::db {

// Holds a query result and reads its text columns into strings.
class QueryResultHelper {
public:
    explicit QueryResultHelper(IQueryResult* result) : result_(result) {}
    virtual ~QueryResultHelper() = default;

    // The text of a column of the current row. Throws DatabaseException
    // (E_INVALIDARG, the message naming the column) when it cannot be read.
    std::string GetString(const char* column) const;

private:
    ComPtr<IQueryResult> result_;
};

}  // namespace quenna::db
