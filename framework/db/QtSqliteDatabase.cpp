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

// What the connections of this program do with one file's write lock: how
// many statements of the lock's holder run now, and when one last ended.
// Shared by every database object open on the file.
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

    // One statement of work, from its start to its end.
    class Work {
    public:
        explicit Work(FileActivity& activity) : activity_(activity) { ++activity_.working_; }
        ~Work() {
            activity_.Touch();
            --activity_.working_;
        }
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

    private:
        FileActivity& activity_;
    };

    void Touch() { last_ = Clock::now().time_since_epoch().count(); }

    // True when nothing has been at work on the file for the lock wait,
    // counted from since at the earliest.
    bool IdleSince(Clock::time_point since) const {
        if (working_ > 0) return false;
        const Clock::time_point last{Clock::duration(last_.load())};
        return Clock::now() - std::max(since, last) >= std::chrono::milliseconds(LockWaitMilliseconds);
    }

private:
    std::atomic<int> working_{0};
    std::atomic<Clock::rep> last_{0};
};

namespace {

// SQLite's code for "another connection holds the lock" (SQLITE_BUSY), which
// Qt's driver reports as the error's native code.
const QString BusyCode = QStringLiteral("5");

HRESULT RunStatement(QSqlDatabase& connection, const char* sql, QSqlError& error) {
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

template <class Call>
HRESULT QtSqliteDatabase::Run(bool writes, Call&& call) {
    const std::shared_ptr<FileActivity> activity = Activity();
    if (!activity) return call();
    if (TransactionDepth() > 0) {
        const FileActivity::Work work(*activity);
        return call();
    }
    const Clock::time_point start = Clock::now();
    for (;;) {
        const HRESULT result = call();
        if (SUCCEEDED(result) && writes) activity->Touch();
        if (result != QUENNA_E_DB_BUSY || activity->IdleSince(start)) return result;
    }
}

HRESULT QtSqliteDatabase::OpenCore(const char* host, const char* database, const char* user,
                                   const char* password) {
    if (IsNullOrEmpty(database)) return E_INVALIDARG;
    {
        std::shared_ptr<FileActivity> activity = FileActivity::Of(database);
        std::lock_guard<std::mutex> lock(activityMutex_);
        activity_ = std::move(activity);
    }
    return Run(false, [&] { return StoreAndOpen(host, database, user, password); });
}

HRESULT QtSqliteDatabase::ExecuteCore(const char* sql, int32_t* rowsAffected) {
    return Run(true, [&] { return QtDatabase::ExecuteCore(sql, rowsAffected); });
}

HRESULT QtSqliteDatabase::QueryCore(const char* sql, ComPtr<IQueryResult>& result) {
    return Run(false, [&] { return QtDatabase::QueryCore(sql, result); });
}

HRESULT QtSqliteDatabase::BeginTransactionCore() {
    return Run(true, [&] { return QtDatabase::BeginTransactionCore(); });
}

HRESULT QtSqliteDatabase::CommitCore() {
    return Run(true, [&] { return QtDatabase::CommitCore(); });
}

HRESULT QtSqliteDatabase::RollbackCore() {
    return Run(true, [&] { return QtDatabase::RollbackCore(); });
}

void QtSqliteDatabase::ApplyParameters(QSqlDatabase& connection, const Parameters& parameters) {
    connection.setDatabaseName(QString::fromStdString(parameters.database));
    connection.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LockAttemptMilliseconds));
}

HRESULT QtSqliteDatabase::PrepareOpened(QSqlDatabase& connection) {
    // The journal mode is kept in the file; synchronous belongs to the connection.
    for (const char* setting : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        QSqlError error;
        if (FAILED(RunStatement(connection, setting, error))) return ResultOf(error);
    }
    return S_OK;
}

HRESULT QtSqliteDatabase::BeginOn(QSqlDatabase& connection) {
    // A deferred transaction that has read cannot wait for the write lock
    // later: SQLite refuses at once when another connection writes.
    QSqlError error;
    if (SUCCEEDED(RunStatement(connection, "BEGIN IMMEDIATE", error))) return S_OK;
    const HRESULT result = ResultOf(error);
    return result == QUENNA_E_DB_BUSY ? result : QUENNA_E_DB_TRANSACTION;
}

HRESULT QtSqliteDatabase::ResultOf(const QSqlError& error) const {
    return error.nativeErrorCode() == BusyCode ? QUENNA_E_DB_BUSY : ResultFromSqlError(error);
}

}  // namespace quenna::db
