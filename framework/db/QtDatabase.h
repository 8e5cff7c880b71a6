#pragma once

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "framework/db/Database.h"
#include "framework/db/QtDatabaseConnection.h"
#include "framework/object/PerThread.h"

namespace quenna::db {

// The Qt base of the database classes. Every thread that uses an object works
// on a Qt connection of its own, kept for that (object, thread) pair and opened
// on the thread's first use with the parameters of the object's last Open.
//
// Open and Close advance the object's generation; a thread whose connection
// is of an older generation reopens it with the current parameters before
// its next statement, so no thread goes on with a file the object has left.
//
// A thread's connections leave Qt's registry when the thread ends, or, after
// their object has gone, at the thread's next use of any database object:
// only the thread that made a connection ever touches it. Closing a
// connection rolls back the transaction that was open on it.
class QtDatabase : public Database {
public:
    // The calling thread's connection of this object: the handle, not opened.
    QSqlDatabase GetConnection();

protected:
    struct Parameters {
        std::string host;
        std::string database;
        std::string user;
        std::string password;
    };

    QtDatabase(DatabaseType type, QString driverName);

    // Keeps the parameters for every thread (null texts as empty), starts a
    // new generation and opens the calling thread's connection with them.
    HRESULT StoreAndOpen(const char* host, const char* database, const char* user, const char* password);

    // The engine's settings on a connection before it opens.
    virtual void ApplyParameters(QSqlDatabase& connection, const Parameters& parameters) = 0;
    // The engine's settings that take statements, on a connection just opened.
    virtual HRESULT PrepareOpened(QSqlDatabase& connection);
    // Begins a transaction on the calling thread's open connection.
    virtual HRESULT BeginOn(QSqlDatabase& connection);
    // The result code of an error of the engine.
    virtual HRESULT ResultOf(const QSqlError& error) const;

    HRESULT CloseCore() override;
    HRESULT ExecuteCore(const char* sql, int32_t* rowsAffected) override;
    HRESULT QueryCore(const char* sql, ComPtr<IQueryResult>& result) override;
    HRESULT BeginTransactionCore() override;
    HRESULT CommitCore() override;
    HRESULT RollbackCore() override;
    int32_t TransactionDepth() override;
    void SetTransactionDepth(int32_t depth) override;

private:
    // The state of one (object, thread) pair.
    struct ThreadConnection {
        std::unique_ptr<QtDatabaseConnection> connection;
        uint64_t generation = 0;  // of the parameters it was last opened with; 0 never opened
        int32_t transactionDepth = 0;
    };

    ThreadConnection& CallingThreadConnection();
    // Opens the calling thread's connection with the current parameters
    // unless it is open with them already (S_FALSE).
    HRESULT OpenConnection(ThreadConnection& connection);
    // The calling thread's connection, reopened first when it is closed or stale.
    HRESULT ReadyConnection(QSqlDatabase& handle);

    const QString driverName_;

    mutable std::mutex parametersMutex_;  // the parameters with their generation
    Parameters parameters_;
    std::atomic<uint64_t> generation_{0};

    PerThread<ThreadConnection> connections_;
};

}  // namespace quenna::db
