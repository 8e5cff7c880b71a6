/*
 * Gives each thread its own Qt connection and brings it up to date before a statement runs. Open
 * stores the parameters and advances the generation; statements, queries and transaction calls
 * then go through ReadyConnection, which compares the thread's generation with the current one and
 * reopens the connection when they differ. The parameters and the generation are shared and
 * guarded by parametersMutex_, while the connection and its transaction depth belong to one
 * thread. Engine classes fit in through ApplyParameters, PrepareOpened, BeginOn and ResultOf.
 */
#include "framework/db/QtDatabase.h"

#include <QSqlQuery>

#include <memory>
#include <mutex>
#include <utility>

#include "framework/db/QtQueryResult.h"
#include "framework/db/SqlErrorMapping.h"
#include "framework/object/ResultCodes.h"

namespace quenna::db {

QtDatabase::QtDatabase(DatabaseType type, QString driverName) : Database(type), driverName_(std::move(driverName)) {}

QSqlDatabase QtDatabase::GetConnection() { return CallingThreadConnection().connection->Handle(); }

QtDatabase::ThreadConnection& QtDatabase::CallingThreadConnection() {
    ThreadConnection& connection = connections_.Get();
    // Made on first use by the thread that will use it, because Qt ties a connection to its
    // creating thread.
    if (!connection.connection) connection.connection = std::make_unique<QtDatabaseConnection>(driverName_);
    return connection;
}

HRESULT QtDatabase::StoreAndOpen(const char* host, const char* database, const char* user,
                                 const char* password) {
    {
        std::lock_guard<std::mutex> lock(parametersMutex_);
        parameters_ = {host != nullptr ? host : "", database != nullptr ? database : "",
                       user != nullptr ? user : "", password != nullptr ? password : ""};
        // Advances even when the parameters are the same. The first Open gives 1, so a thread
        // still at 0 never counts as up to date.
        ++generation_;
    }
    return OpenConnection(CallingThreadConnection());
}

// Copies the parameters and their generation under one lock. If another thread calls Open while
// this connection is opening, the older number is recorded and the thread's next ReadyConnection
// reopens it.
HRESULT QtDatabase::OpenConnection(ThreadConnection& connection) {
    Parameters parameters;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(parametersMutex_);
        parameters = parameters_;
        generation = generation_;
    }
    QSqlDatabase handle = connection.connection->Handle();
    if (handle.isOpen()) {
        if (connection.generation == generation) return S_FALSE;
        handle.close();  // opened with older parameters; its transactions end here
    }
    // A connection about to open has no transaction; a depth left from the earlier one would make
    // BeginTransactionCore refuse.
    connection.transactionDepth = 0;
    ApplyParameters(handle, parameters);
    if (!handle.open()) return ResultOf(handle.lastError());
    const HRESULT prepared = PrepareOpened(handle);
    if (FAILED(prepared)) {
        // Closed again so that the next call opens and prepares from the start instead of finding
        // a half-prepared connection.
        handle.close();
        return prepared;
    }
    // Recorded only after full success: after a failure the connection is closed and the next
    // statement tries again.
    connection.generation = generation;
    return S_OK;
}

HRESULT QtDatabase::PrepareOpened(QSqlDatabase&) { return S_OK; }

HRESULT QtDatabase::BeginOn(QSqlDatabase& connection) {
    return connection.transaction() ? S_OK : ResultOf(connection.lastError());
}

HRESULT QtDatabase::ResultOf(const QSqlError& error) const { return ResultFromSqlError(error); }

HRESULT QtDatabase::ReadyConnection(QSqlDatabase& handle) {
    ThreadConnection& connection = CallingThreadConnection();
    handle = connection.connection->Handle();
    // The usual path reads the atomic generation without the mutex. OpenConnection reads it again
    // under the lock, so a change in between is still picked up.
    if (handle.isOpen() && connection.generation == generation_) return S_OK;
    if (!IsOpen()) {
        // Closed on another thread: this thread's connection ends too, unused.
        handle.close();
        connection.transactionDepth = 0;
        return QUENNA_E_WRONG_STATE;
    }
    const HRESULT result = OpenConnection(connection);
    // S_FALSE, already open with the current parameters, is as good as S_OK to the callers.
    return FAILED(result) ? result : S_OK;
}

// Closes only the calling thread's connection, since no other may be touched from here. The new
// generation makes the other threads' connections stale, and each thread closes its own in its
// next ReadyConnection.
HRESULT QtDatabase::CloseCore() {
    {
        std::lock_guard<std::mutex> lock(parametersMutex_);
        ++generation_;
    }
    if (ThreadConnection* connection = connections_.Find()) {
        connection->connection->Handle().close();
        connection->transactionDepth = 0;
    }
    return S_OK;
}

HRESULT QtDatabase::ExecuteCore(const char* sql, int32_t* rowsAffected) {
    QSqlDatabase handle;
    const HRESULT result = ReadyConnection(handle);
    if (FAILED(result)) return result;
    QSqlQuery query(handle);
    if (!query.exec(QString::fromUtf8(sql))) return ResultOf(query.lastError());
    // Qt gives -1 when the driver cannot tell the number.
    if (rowsAffected != nullptr) *rowsAffected = query.numRowsAffected();
    return S_OK;
}

HRESULT QtDatabase::QueryCore(const char* sql, ComPtr<IQueryResult>& result) {
    QSqlDatabase handle;
    const HRESULT ready = ReadyConnection(handle);
    if (FAILED(ready)) return ready;
    auto query = std::make_unique<QSqlQuery>(handle);
    if (!query->exec(QString::fromUtf8(sql))) return ResultOf(query->lastError());
    // The result takes over the query and holds this database, so the object outlives the rows
    // being read.
    result = MakeObject<QtQueryResult>(std::move(query), ComPtr<IDatabase>(this));
    return S_OK;
}

// The depth is tested after ReadyConnection, which sets it to 0 when it closes or reopens the
// connection. It is not raised here; that goes through SetTransactionDepth.
HRESULT QtDatabase::BeginTransactionCore() {
    QSqlDatabase handle;
    const HRESULT result = ReadyConnection(handle);
    if (FAILED(result)) return result;
    // No engine nests transactions: one server warns and goes on in the open
    // one, another commits it first, so that a later Rollback would not undo
    // what came before. Refused alike everywhere.
    if (TransactionDepth() > 0) return QUENNA_E_DB_TRANSACTION;
    return BeginOn(handle);
}

HRESULT QtDatabase::CommitCore() {
    QSqlDatabase handle;
    const HRESULT result = ReadyConnection(handle);
    if (FAILED(result)) return result;
    return handle.commit() ? S_OK : ResultOf(handle.lastError());
}

HRESULT QtDatabase::RollbackCore() {
    QSqlDatabase handle;
    const HRESULT result = ReadyConnection(handle);
    if (FAILED(result)) return result;
    return handle.rollback() ? S_OK : ResultOf(handle.lastError());
}

int32_t QtDatabase::TransactionDepth() {
    // A thread without a connection has no transaction, so it gets 0.
    const ThreadConnection* connection = connections_.Find();
    return connection != nullptr ? connection->transactionDepth : 0;
}

void QtDatabase::SetTransactionDepth(int32_t depth) { CallingThreadConnection().transactionDepth = depth; }

}  // namespace quenna::db
