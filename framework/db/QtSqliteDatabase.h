#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "framework/db/QtDatabase.h"

namespace quenna::db {

// A SQLite file through Qt's "QSQLITE" driver. Open takes the file path as
// the database and creates the file when it does not exist; host, user and
// password are kept but not used.
//
// Every thread's connection runs in WAL mode with synchronous NORMAL: readers
// and the writer do not block each other, and a commit waits for no disk
// sync of its own. A crash of the program loses nothing; a power cut may lose
// the last commits but leaves the file whole.
//
// One writer at a time. Transactions take the write lock when they begin
// (BEGIN IMMEDIATE) and wait for it there, so no statement inside one waits.
// A call that finds another connection writing waits for it while the
// program's writers of the file are at work, and gives up once none of them
// has run a statement for LockWaitMilliseconds (for a writer of another
// program: LockWaitMilliseconds after the call began). It then answers
// QUENNA_E_DB_BUSY, having changed nothing. So writers queued behind each
// other all get their turn, and a writer that holds the lock and does
// nothing costs each waiting call a few seconds.
class QtSqliteDatabase final : public QtDatabase {
public:
    static constexpr int LockWaitMilliseconds = 5000;
    // How long the engine waits for the lock in one attempt of a call.
    static constexpr int LockAttemptMilliseconds = 100;

    QtSqliteDatabase();

protected:
    HRESULT OpenCore(const char* host, const char* database, const char* user, const char* password) override;
    HRESULT ExecuteCore(const char* sql, int32_t* rowsAffected) override;
    HRESULT QueryCore(const char* sql, ComPtr<IQueryResult>& result) override;
    HRESULT BeginTransactionCore() override;
    HRESULT CommitCore() override;
    HRESULT RollbackCore() override;
    void ApplyParameters(QSqlDatabase& connection, const Parameters& parameters) override;
    HRESULT PrepareOpened(QSqlDatabase& connection) override;
    HRESULT BeginOn(QSqlDatabase& connection) override;
    HRESULT ResultOf(const QSqlError& error) const override;

private:
    class FileActivity;

    std::shared_ptr<FileActivity> Activity() const;
    // Runs one call. Inside a transaction the connection holds the write
    // lock: the call is the work that other connections wait for. Outside
    // one the call is tried again while it finds the file locked and the
    // lock wait allows; a successful one that writes counts as work.
    template <class Call>
    HRESULT Run(bool writes, Call&& call);

    mutable std::mutex activityMutex_;
    std::shared_ptr<FileActivity> activity_;  // of the file of the last Open
};

}  // namespace quenna::db
