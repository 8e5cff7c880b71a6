#pragma once

#include "framework/db/DbInterfaces.h"
#include "framework/object/ComPtr.h"

namespace quenna::db {

// One database transaction on the stack of an operation: Begin, the
// statements, Commit. A transaction that is neither committed nor rolled
// back is rolled back when the object goes.
class DatabaseTransaction {
public:
    DatabaseTransaction() = default;
    virtual ~DatabaseTransaction();
    DatabaseTransaction(const DatabaseTransaction&) = delete;
    DatabaseTransaction& operator=(const DatabaseTransaction&) = delete;

    // E_POINTER for a null database; a failure to begin leaves the object empty.
    HRESULT Begin(IDatabase* database);
    // Without a begun transaction: QUENNA_E_WRONG_STATE.
    HRESULT Commit();
    // Ends the transaction once: after a successful rollback the destructor
    // does not roll back again.
    HRESULT Rollback();

private:
    ComPtr<IDatabase> database_;
    bool committed_ = false;
};

}  // namespace quenna::db
