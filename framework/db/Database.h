#pragma once

#include <atomic>
#include <cstdint>

#include "framework/db/DbInterfaces.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"

namespace quenna::db {

// The interface layer of every database class: argument and state checks,
// the retry of statements and queries, and the transaction depth. The engine
// work is done by the ...Core operations of the derived classes.
class Database : public Implements<IDatabase, logging::ISetLogManager> {
public:
    // How often Execute and Query try a statement, and the pause after each failure.
    static constexpr int32_t Attempts = 10;
    static constexpr int32_t RetryDelayMilliseconds = 10;

    HRESULT GetDatabaseType(DatabaseType* type) override;
    HRESULT Open(const char* host, const char* database, const char* user, const char* password) override;
    HRESULT Close() override;
    HRESULT Execute(const char* sql, int32_t* rowsAffected) override;
    HRESULT Query(const char* sql, IQueryResult** result) override;
    HRESULT BeginTransaction() override;
    HRESULT Commit() override;
    HRESULT Rollback() override;

    // The classes write no log lines; the manager is only kept.
    HRESULT SetLogManager(logging::ILogManager* manager) override;

protected:
    explicit Database(DatabaseType type) : type_(type) {}

    bool IsOpen() const { return open_.load(); }

    // The engine's own operations, called after the checks above passed.
    virtual HRESULT OpenCore(const char* host, const char* database, const char* user, const char* password) = 0;
    virtual HRESULT CloseCore() = 0;
    virtual HRESULT ExecuteCore(const char* sql, int32_t* rowsAffected) = 0;
    virtual HRESULT QueryCore(const char* sql, ComPtr<IQueryResult>& result) = 0;
    virtual HRESULT BeginTransactionCore() = 0;
    virtual HRESULT CommitCore() = 0;
    virtual HRESULT RollbackCore() = 0;

    // Transactions live on a thread's connection, so their depth is kept per
    // calling thread.
    virtual int32_t TransactionDepth() = 0;
    virtual void SetTransactionDepth(int32_t depth) = 0;

private:
    template <class Operation>
    HRESULT Retried(Operation&& operation);
    template <class Operation>
    HRESULT EndTransaction(Operation&& operation);

    const DatabaseType type_;
    // Read by every thread; Open and Close are serialised by their callers.
    std::atomic<bool> open_{false};
    ComPtr<logging::ILogManager> logManager_;
};

}  // namespace quenna::db
