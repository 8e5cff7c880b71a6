#include "framework/db/QtDatabase.h"

#include <QSqlQuery>

#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "framework/db/QtDatabaseConnection.h"
#include "framework/db/QtQueryResult.h"
#include "framework/db/SqlErrorMapping.h"
#include "framework/object/ResultCodes.h"

namespace quenna::db {

// The state of one (object, thread) pair.
struct ThreadConnection {
    std::unique_ptr<QtDatabaseConnection> connection;
    uint64_t generation = 0;  // of the parameters it was last opened with; 0 never opened
    int32_t transactionDepth = 0;
};

namespace {

// The ids of the database objects alive now. Ids are never reused, so a
// thread can tell the connections of objects that have gone.
class LiveObjects {
public:
    static LiveObjects& Instance() {
        static LiveObjects instance;
        return instance;
    }

    uint64_t Add() {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint64_t id = nextId_++;
        ids_.insert(id);
        return id;
    }

    void Remove(uint64_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        ids_.erase(id);
    }

    // Erases the entries of a map keyed by object id whose object has gone.
    template <class Map>
    void EraseGone(Map& entries) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto entry = entries.begin(); entry != entries.end();) {
            entry = ids_.count(entry->first) == 0 ? entries.erase(entry) : std::next(entry);
        }
    }

private:
    std::mutex mutex_;
    uint64_t nextId_ = 1;
    std::set<uint64_t> ids_;
};

// Set when the calling thread's table below has gone at the thread's end.
thread_local bool threadConnectionsGone = false;

// The connections of the calling thread, by database object. Destroyed, and
// its connections removed from Qt's registry, when the thread ends.
class ThreadConnections {
public:
    static ThreadConnections& OfCallingThread() {
        thread_local ThreadConnections connections;
        return connections;
    }

    // For an object that goes while its thread ends, perhaps after the table.
    static void RemoveFromCallingThread(uint64_t objectId) {
        if (!threadConnectionsGone) OfCallingThread().Remove(objectId);
    }

    ThreadConnections() = default;
    ~ThreadConnections() { threadConnectionsGone = true; }
    ThreadConnections(const ThreadConnections&) = delete;
    ThreadConnections& operator=(const ThreadConnections&) = delete;

    ThreadConnection* Find(uint64_t objectId) {
        // Connections of objects that went while this thread was elsewhere go first.
        LiveObjects::Instance().EraseGone(entries_);
        const auto found = entries_.find(objectId);
        return found != entries_.end() ? &found->second : nullptr;
    }

    ThreadConnection& FindOrAdd(uint64_t objectId, const QString& driverName) {
        if (ThreadConnection* found = Find(objectId)) return *found;
        ThreadConnection& added = entries_[objectId];
        added.connection = std::make_unique<QtDatabaseConnection>(driverName);
        return added;
    }

    void Remove(uint64_t objectId) { entries_.erase(objectId); }

private:
    std::map<uint64_t, ThreadConnection> entries_;
};

}  // namespace

QtDatabase::QtDatabase(DatabaseType type, QString driverName)
    : Database(type), id_(LiveObjects::Instance().Add()), driverName_(std::move(driverName)) {}

QtDatabase::~QtDatabase() {
    LiveObjects::Instance().Remove(id_);
    // This thread's connection goes now; other threads drop theirs themselves.
    ThreadConnections::RemoveFromCallingThread(id_);
}

QSqlDatabase QtDatabase::GetConnection() { return CallingThreadConnection().connection->Handle(); }

ThreadConnection& QtDatabase::CallingThreadConnection() {
    return ThreadConnections::OfCallingThread().FindOrAdd(id_, driverName_);
}

HRESULT QtDatabase::StoreAndOpen(const char* host, const char* database, const char* user,
                                 const char* password) {
    {
        std::lock_guard<std::mutex> lock(parametersMutex_);
        parameters_ = {host != nullptr ? host : "", database != nullptr ? database : "",
                       user != nullptr ? user : "", password != nullptr ? password : ""};
        ++generation_;
    }
    return OpenConnection(CallingThreadConnection());
}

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
    connection.transactionDepth = 0;
    ApplyParameters(handle, parameters);
    if (!handle.open()) return ResultFromSqlError(handle.lastError());
    connection.generation = generation;
    return S_OK;
}

HRESULT QtDatabase::ReadyConnection(QSqlDatabase& handle) {
    ThreadConnection& connection = CallingThreadConnection();
    handle = connection.connection->Handle();
    if (handle.isOpen() && connection.generation == generation_) return S_OK;
    if (!IsOpen()) {
        // Closed on another thread: this thread's connection ends too, unused.
        handle.close();
        connection.transactionDepth = 0;
        return QUENNA_E_WRONG_STATE;
    }
    const HRESULT result = OpenConnection(connection);
    return FAILED(result) ? result : S_OK;
}

HRESULT QtDatabase::CloseCore() {
    {
        std::lock_guard<std::mutex> lock(parametersMutex_);
        ++generation_;
    }
    if (ThreadConnection* connection = ThreadConnections::OfCallingThread().Find(id_)) {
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
    if (!query.exec(QString::fromUtf8(sql))) return ResultFromSqlError(query.lastError());
    if (rowsAffected != nullptr) *rowsAffected = query.numRowsAffected();
    return S_OK;
}

HRESULT QtDatabase::QueryCore(const char* sql, ComPtr<IQueryResult>& result) {
    QSqlDatabase handle;
    const HRESULT ready = ReadyConnection(handle);
    if (FAILED(ready)) return ready;
    auto query = std::make_unique<QSqlQuery>(handle);
    if (!query->exec(QString::fromUtf8(sql))) return ResultFromSqlError(query->lastError());
    result = MakeObject<QtQueryResult>(std::move(query), ComPtr<IDatabase>(this));
    return S_OK;
}

HRESULT QtDatabase::BeginTransactionCore() {
    QSqlDatabase handle;
    const HRESULT result = ReadyConnection(handle);
    if (FAILED(result)) return result;
    return handle.transaction() ? S_OK : ResultFromSqlError(handle.lastError());
}

HRESULT QtDatabase::CommitCore() {
    QSqlDatabase handle;
    const HRESULT result = ReadyConnection(handle);
    if (FAILED(result)) return result;
    return handle.commit() ? S_OK : ResultFromSqlError(handle.lastError());
}

HRESULT QtDatabase::RollbackCore() {
    QSqlDatabase handle;
    const HRESULT result = ReadyConnection(handle);
    if (FAILED(result)) return result;
    return handle.rollback() ? S_OK : ResultFromSqlError(handle.lastError());
}

int32_t QtDatabase::TransactionDepth() {
    const ThreadConnection* connection = ThreadConnections::OfCallingThread().Find(id_);
    return connection != nullptr ? connection->transactionDepth : 0;
}

void QtDatabase::SetTransactionDepth(int32_t depth) { CallingThreadConnection().transactionDepth = depth; }

}  // namespace quenna::db
