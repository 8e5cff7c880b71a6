/*
 * Wraps the engine operations of the derived classes in common checks and bookkeeping. Statements
 * and queries need an open database and go through Retried, while opening, closing and transaction
 * steps are tried once. The open flag is shared by all threads, whereas the transaction depth
 * belongs to the calling thread. Both change only after the engine operation has succeeded, so a
 * failure leaves them as that operation left them.
 */
#include "framework/db/Database.h"

#include <chrono>
#include <thread>

#include "framework/db/TextArgument.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/ResultCodes.h"

namespace quenna::db {

// A statement that fails is tried again after a short pause. A busy database
// is not: the engine has waited for its lock as long as a call may wait.
template <class Operation>
HRESULT Database::Retried(Operation&& operation) {
    // A statement that keeps failing runs 10 times with 10 ms after each failure, so the caller
    // waits at least 100 ms for the last error code. The operation must therefore bear being
    // repeated.
    HRESULT result = S_OK;
    for (int32_t attempt = 0; attempt < Attempts; ++attempt) {
        result = operation();
        if (SUCCEEDED(result) || result == QUENNA_E_DB_BUSY) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(RetryDelayMilliseconds));
    }
    return result;
}

template <class Operation>
HRESULT Database::EndTransaction(Operation&& operation) {
    return RunGuarded([&] {
        // The depth is that of the calling thread, so a thread that began no transaction is
        // refused even while another has one open.
        if (TransactionDepth() == 0) return QUENNA_E_WRONG_STATE;
        const HRESULT result = operation();
        if (FAILED(result)) return result;
        // A reopened connection has forgotten its transactions and set the depth to 0 already.
        const int32_t depth = TransactionDepth();
        // The depth is read again because the operation may have changed it: normally 2 becomes 1,
        // but a depth already reset to 0 must not become -1.
        SetTransactionDepth(depth > 0 ? depth - 1 : 0);
        return S_OK;
    });
}

HRESULT Database::GetDatabaseType(DatabaseType* type) {
    if (type == nullptr) return E_POINTER;
    *type = type_;
    return S_OK;
}

HRESULT Database::Open(const char* host, const char* database, const char* user, const char* password) {
    return RunGuarded([&] {
        // S_FALSE is a success code: the existing connection stays and the arguments are not
        // looked at.
        if (IsOpen()) return S_FALSE;
        const HRESULT result = OpenCore(host, database, user, password);
        if (FAILED(result)) return result;
        open_ = true;
        return S_OK;
    });
}

HRESULT Database::Close() {
    return RunGuarded([&] {
        if (!IsOpen()) return S_FALSE;
        const HRESULT result = CloseCore();
        // The flag stays set after a failure, so Close can be called again.
        if (FAILED(result)) return result;
        open_ = false;
        return S_OK;
    });
}

HRESULT Database::Execute(const char* sql, int32_t* rowsAffected) {
    return RunGuarded([&] {
        if (IsNullOrEmpty(sql)) return E_INVALIDARG;
        if (!IsOpen()) return QUENNA_E_WRONG_STATE;
        // Cleared only after the checks, so a refused call leaves the caller's number untouched.
        if (rowsAffected != nullptr) *rowsAffected = 0;
        return Retried([&] { return ExecuteCore(sql, rowsAffected); });
    });
}

HRESULT Database::Query(const char* sql, IQueryResult** result) {
    return RunGuarded([&] {
        if (IsNullOrEmpty(sql)) return E_INVALIDARG;
        if (result == nullptr) return E_POINTER;
        if (!IsOpen()) return QUENNA_E_WRONG_STATE;
        // The result is collected here and handed over only on success; after a failure the
        // caller's pointer is unchanged.
        ComPtr<IQueryResult> made;
        const HRESULT code = Retried([&] { return QueryCore(sql, made); });
        if (FAILED(code)) return code;
        *result = made.Detach();
        return S_OK;
    });
}

HRESULT Database::BeginTransaction() {
    return RunGuarded([&] {
        if (!IsOpen()) return QUENNA_E_WRONG_STATE;
        const HRESULT result = BeginTransactionCore();
        if (FAILED(result)) return result;
        // Counted only once the engine has begun, so that each successful begin is matched by one
        // commit or rollback.
        SetTransactionDepth(TransactionDepth() + 1);
        return S_OK;
    });
}

HRESULT Database::Commit() {
    return EndTransaction([&] { return CommitCore(); });
}

HRESULT Database::Rollback() {
    return EndTransaction([&] { return RollbackCore(); });
}

HRESULT Database::SetLogManager(logging::ILogManager* manager) {
    logManager_ = ComPtr<logging::ILogManager>(manager);
    return S_OK;
}

}  // namespace quenna::db
