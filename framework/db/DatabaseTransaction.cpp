#include "framework/db/DatabaseTransaction.h"

#include "framework/object/ResultCodes.h"

namespace quenna::db {

DatabaseTransaction::~DatabaseTransaction() {
    if (database_ && !committed_) database_->Rollback();
}

HRESULT DatabaseTransaction::Begin(IDatabase* database) {
    if (database == nullptr) return E_POINTER;
    const HRESULT result = database->BeginTransaction();
    if (FAILED(result)) return result;
    database_ = ComPtr<IDatabase>(database);
    committed_ = false;
    return S_OK;
}

HRESULT DatabaseTransaction::Commit() {
    if (!database_) return QUENNA_E_WRONG_STATE;
    const HRESULT result = database_->Commit();
    if (FAILED(result)) return result;
    committed_ = true;
    return S_OK;
}

HRESULT DatabaseTransaction::Rollback() {
    if (!database_) return QUENNA_E_WRONG_STATE;
    const HRESULT result = database_->Rollback();
    // The transaction is over: a second rollback from the destructor would
    // reach the database after it and undo whatever else is open there. A
    // failed rollback stays for the destructor to try once more.
    if (SUCCEEDED(result)) database_.Reset();
    return result;
}

}  // namespace quenna::db
