#include "framework/db/QtSqliteDatabase.h"

#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <system_error>

#include "framework/db/SqlErrorMapping.h"
#include "framework/db/TextArgument.h"
#include "framework/object/ResultCodes.h"

namespace quenna::db {

using Clock = std::chrono::steady_clock;

// When a connection of this program last wrote to one file. Shared by every
// database object open on the file.
class QtSqliteDatabase::FileActivity {
public:
    static std::shared_ptr<FileActivity> Of(const std::string& path) {
        static std::mutex mutex;
        static std::map<std::string, std::weak_ptr<FileActivity>> files;
        std::error_code error;
        std::string key = std::filesystem::weakly_canonical(path, error).string();
        if (error) key = path;
        std::lock_guard<std::mutex> lock(mutex);
        std::weak_ptr<FileActivity>& entry = files[key];
        std::shared_ptr<FileActivity> activity = entry.lock();
        if (!activity) {
            activity = std::make_shared<FileActivity>();
            entry = activity;
        }
        return activity;
    }

    void Touch() { last_ = Clock::now().time_since_epoch().count(); }
    Clock::time_point Last() const { return Clock::time_point(Clock::duration(last_.load())); }

private:
    std::atomic<Clock::rep> last_{0};
};

namespace {

// SQLite's code for "another connection holds the lock" (SQLITE_BUSY), which
// Qt's driver reports as the error's native code.
const QString BusyCode = QStringLiteral("5");

HRESULT Run(QSqlDatabase& connection, const char* sql, QSqlError& error) {
    QSqlQuery query(connection);
    if (query.exec(QString::fromLatin1(sql))) return S_OK;
    error = query.lastError();
    return E_FAIL;
}

}  // namespace

QtSqliteDatabase::QtSqliteDatabase() : QtDatabase(DatabaseTypeSqlite, QStringLiteral("QSQLITE")) {}

std::shared_ptr<QtSqliteDatabase::FileActivity> QtSqliteDatabase::Activity() const {
    std::lock_guard<std::mutex> lock(activityMutex_);
    return activity_;
}

template <class Attempt>
HRESULT QtSqliteDatabase::WaitingForTheLock(Attempt&& attempt) {
    const std::shared_ptr<FileActivity> activity = Activity();
    const Clock::time_point start = Clock::now();
    for (;;) {
        const HRESULT result = attempt();
        if (result != QUENNA_E_DB_BUSY || !activity) return result;
        const Clock::time_point progress = std::max(start, activity->Last());
        if (Clock::now() - progress >= std::chrono::milliseconds(LockWaitMilliseconds)) return result;
    }
}

HRESULT QtSqliteDatabase::Wrote(HRESULT result) {
    if (SUCCEEDED(result)) {
        if (const std::shared_ptr<FileActivity> activity = Activity()) activity->Touch();
    }
    return result;
}

HRESULT QtSqliteDatabase::OpenCore(const char* host, const char* database, const char* user,
                                   const char* password) {
    if (IsNullOrEmpty(database)) return E_INVALIDARG;
    {
        std::shared_ptr<FileActivity> activity = FileActivity::Of(database);
        std::lock_guard<std::mutex> lock(activityMutex_);
        activity_ = std::move(activity);
    }
    return WaitingForTheLock([&] { return StoreAndOpen(host, database, user, password); });
}

HRESULT QtSqliteDatabase::ExecuteCore(const char* sql, int32_t* rowsAffected) {
    return Wrote(WaitingForTheLock([&] { return QtDatabase::ExecuteCore(sql, rowsAffected); }));
}

HRESULT QtSqliteDatabase::QueryCore(const char* sql, ComPtr<IQueryResult>& result) {
    return WaitingForTheLock([&] { return QtDatabase::QueryCore(sql, result); });
}

HRESULT QtSqliteDatabase::BeginTransactionCore() {
    return Wrote(WaitingForTheLock([&] { return QtDatabase::BeginTransactionCore(); }));
}

HRESULT QtSqliteDatabase::CommitCore() { return Wrote(QtDatabase::CommitCore()); }

HRESULT QtSqliteDatabase::RollbackCore() { return Wrote(QtDatabase::RollbackCore()); }

void QtSqliteDatabase::ApplyParameters(QSqlDatabase& connection, const Parameters& parameters) {
    connection.setDatabaseName(QString::fromStdString(parameters.database));
    connection.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LockAttemptMilliseconds));
}

HRESULT QtSqliteDatabase::PrepareOpened(QSqlDatabase& connection) {
    // The journal mode is kept in the file; synchronous belongs to the connection.
    for (const char* setting : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        QSqlError error;
        if (FAILED(Run(connection, setting, error))) return ResultOf(error);
    }
    return S_OK;
}

HRESULT QtSqliteDatabase::BeginOn(QSqlDatabase& connection) {
    // A deferred transaction that has read cannot wait for the write lock
    // later: SQLite refuses at once when another connection writes.
    QSqlError error;
    if (SUCCEEDED(Run(connection, "BEGIN IMMEDIATE", error))) return S_OK;
    const HRESULT result = ResultOf(error);
    return result == QUENNA_E_DB_BUSY ? result : QUENNA_E_DB_TRANSACTION;
}

HRESULT QtSqliteDatabase::ResultOf(const QSqlError& error) const {
    return error.nativeErrorCode() == BusyCode ? QUENNA_E_DB_BUSY : ResultFromSqlError(error);
}

}  // namespace quenna::db
