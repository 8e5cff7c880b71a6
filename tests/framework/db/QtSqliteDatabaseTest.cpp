#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "framework/db/QtSqliteDatabase.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextBuffer.h"
#include "tests/framework/db/DbTestSupport.h"
#include "tests/framework/db/TaskThread.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using corvane::test::Code;
using corvane::test::OpenSqlite;
using corvane::test::QueryNumber;
using corvane::test::TaskThread;
using quenna::ComPtr;
using quenna::db::IDatabase;
using quenna::db::IQueryResult;
using quenna::db::QtSqliteDatabase;

class SqliteDatabase : public ::testing::Test {
protected:
    // An opened database on a fresh file with an empty table Item(id INTEGER).
    ComPtr<IDatabase> OpenWithTable(const std::string& name) {
        ComPtr<IDatabase> database = OpenSqlite(folder_.File(name));
        if (database) {
            EXPECT_EQ(S_OK, database->Execute("CREATE TABLE Item (id INTEGER)", nullptr));
        }
        return database;
    }

    static int64_t ItemCount(IDatabase* database) { return QueryNumber(database, "SELECT COUNT(*) FROM Item"); }

    // The calling thread's Qt connection of a database object.
    static QSqlDatabase ConnectionOf(IDatabase* database) {
        return static_cast<QtSqliteDatabase*>(database)->GetConnection();
    }

    corvane::test::TemporaryDirectory folder_;
};

TEST_F(SqliteDatabase, RefusesBadArgumentsAndWrongStates) {
    ComPtr<IDatabase> closed = quenna::MakeObject<QtSqliteDatabase>();
    ComPtr<IDatabase> open = OpenWithTable("open.sqlite");
    ASSERT_TRUE(open);
    IQueryResult* untouched = reinterpret_cast<IQueryResult*>(0x1);
    const struct {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
    } cases[] = {
        {"type into null", [&] { return closed->GetDatabaseType(nullptr); }, E_POINTER},
        {"open with a null database", [&] { return closed->Open("h", nullptr, "u", "p"); }, E_INVALIDARG},
        {"open with an empty database", [&] { return closed->Open("h", "", "u", "p"); }, E_INVALIDARG},
        {"close before open", [&] { return closed->Close(); }, S_FALSE},
        {"execute null", [&] { return closed->Execute(nullptr, nullptr); }, E_INVALIDARG},
        {"execute empty before open", [&] { return closed->Execute("", nullptr); }, E_INVALIDARG},
        {"execute before open", [&] { return closed->Execute("SELECT 1", nullptr); }, quenna::QUENNA_E_WRONG_STATE},
        {"query empty", [&] { return open->Query("", &untouched); }, E_INVALIDARG},
        {"query empty into null", [&] { return open->Query("", nullptr); }, E_INVALIDARG},
        {"query into null", [&] { return open->Query("SELECT 1", nullptr); }, E_POINTER},
        {"query before open", [&] { return closed->Query("SELECT 1", &untouched); }, quenna::QUENNA_E_WRONG_STATE},
        {"begin before open", [&] { return closed->BeginTransaction(); }, quenna::QUENNA_E_WRONG_STATE},
        {"commit before open", [&] { return closed->Commit(); }, quenna::QUENNA_E_WRONG_STATE},
        {"commit without begin", [&] { return open->Commit(); }, quenna::QUENNA_E_WRONG_STATE},
        {"rollback without begin", [&] { return open->Rollback(); }, quenna::QUENNA_E_WRONG_STATE},
        {"query with a syntax error", [&] { return open->Query("SELEC id FROM Item", &untouched); },
         quenna::QUENNA_E_DB_STATEMENT},
    };
    for (const auto& c : cases) EXPECT_EQ(Code(c.expected), Code(c.call())) << c.what;
    EXPECT_EQ(reinterpret_cast<IQueryResult*>(0x1), untouched);
}

TEST_F(SqliteDatabase, OpenCreatesTheFileAndASecondOpenChangesNothing) {
    const std::string first = folder_.File("first.sqlite");
    const std::string second = folder_.File("second.sqlite");
    ComPtr<IDatabase> database = quenna::MakeObject<QtSqliteDatabase>();
    quenna::db::DatabaseType type = 0;
    EXPECT_EQ(S_OK, database->GetDatabaseType(&type));
    EXPECT_EQ(quenna::db::DatabaseTypeSqlite, type);

    ASSERT_EQ(S_OK, database->Open(nullptr, first.c_str(), nullptr, nullptr));
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(S_FALSE, database->Open("", second.c_str(), "", ""));
    ASSERT_EQ(S_OK, database->Execute("CREATE TABLE Item (id INTEGER)", nullptr));
    EXPECT_FALSE(std::filesystem::exists(second));

    ComPtr<IDatabase> reader = OpenSqlite(first);
    ASSERT_TRUE(reader);
    EXPECT_EQ(0, ItemCount(reader.Get()));
}

TEST_F(SqliteDatabase, OpenInAMissingFolderFailsAndStaysClosed) {
    ComPtr<IDatabase> database = quenna::MakeObject<QtSqliteDatabase>();
    const std::string path = folder_.File("missing/db.sqlite");
    EXPECT_EQ(Code(quenna::QUENNA_E_DB_CONNECTION), Code(database->Open("", path.c_str(), "", "")));
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(database->Execute("SELECT 1", nullptr)));
    EXPECT_EQ(S_FALSE, database->Close());
}

TEST_F(SqliteDatabase, ExecuteReportsTheAffectedRowsOrTheFailure) {
    ComPtr<IDatabase> database = OpenWithTable("rows.sqlite");
    ASSERT_TRUE(database);
    int32_t rows = -1;
    EXPECT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (1), (2), (3)", &rows));
    EXPECT_EQ(3, rows);
    EXPECT_EQ(S_OK, database->Execute("UPDATE Item SET id = id + 10 WHERE id > 1", &rows));
    EXPECT_EQ(2, rows);
    EXPECT_EQ(S_OK, database->Execute("DELETE FROM Item WHERE id = 1", nullptr));

    rows = 99;
    EXPECT_EQ(Code(quenna::QUENNA_E_DB_STATEMENT), Code(database->Execute("INSERT INTO Nowhere VALUES (1)", &rows)));
    EXPECT_EQ(0, rows);
    EXPECT_EQ(Code(quenna::QUENNA_E_DB_STATEMENT), Code(database->Execute("DELETE FORM Item", nullptr)));
    EXPECT_EQ(2, ItemCount(database.Get()));
}

TEST_F(SqliteDatabase, CommitKeepsRollbackDiscardsAndTransactionsDoNotNest) {
    const std::string path = folder_.File("transactions.sqlite");
    ComPtr<IDatabase> database = OpenWithTable("transactions.sqlite");
    ASSERT_TRUE(database);
    ComPtr<IDatabase> reader = OpenSqlite(path);
    ASSERT_TRUE(reader);

    ASSERT_EQ(S_OK, database->BeginTransaction());
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (1)", nullptr));
    EXPECT_EQ(0, ItemCount(reader.Get()));
    ASSERT_EQ(S_OK, database->Commit());
    EXPECT_EQ(1, ItemCount(reader.Get()));

    ASSERT_EQ(S_OK, database->BeginTransaction());
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (2)", nullptr));
    EXPECT_EQ(Code(quenna::QUENNA_E_DB_TRANSACTION), Code(database->BeginTransaction()));
    ASSERT_EQ(S_OK, database->Rollback());
    // The refused Begin left the depth at one: it is used up now.
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(database->Commit()));
    EXPECT_EQ(1, ItemCount(reader.Get()));
    EXPECT_EQ(1, ItemCount(database.Get()));
}

TEST_F(SqliteDatabase, TheTransactionDepthBelongsToTheThread) {
    ComPtr<IDatabase> database = OpenWithTable("depth.sqlite");
    ASSERT_TRUE(database);
    TaskThread worker;
    ASSERT_EQ(S_OK, database->BeginTransaction());
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(worker.Run([&] { return database->Commit(); })));
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (1)", nullptr));
    EXPECT_EQ(S_OK, database->Commit());
    EXPECT_EQ(S_OK, worker.Run([&] { return database->BeginTransaction(); }));
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(database->Rollback()));
    EXPECT_EQ(S_OK, worker.Run([&] { return database->Rollback(); }));
    EXPECT_EQ(1, worker.Run([&] { return ItemCount(database.Get()); }));
}

TEST_F(SqliteDatabase, ASecondThreadWorksOnAConnectionOfItsOwn) {
    ComPtr<IDatabase> database = OpenWithTable("threads.sqlite");
    ASSERT_TRUE(database);
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (1)", nullptr));
    const QString mainName = ConnectionOf(database.Get()).connectionName();

    TaskThread worker;
    EXPECT_EQ(1, worker.Run([&] { return ItemCount(database.Get()); }));
    EXPECT_EQ(S_OK, worker.Run([&] { return database->Execute("INSERT INTO Item (id) VALUES (2)", nullptr); }));
    EXPECT_EQ(2, ItemCount(database.Get()));

    const QString workerName = worker.Run([&] { return ConnectionOf(database.Get()).connectionName(); });
    const QRegularExpression format(QStringLiteral("^QtDatabaseConnection_(\\d+)$"));
    const auto mainMatch = format.match(mainName);
    const auto workerMatch = format.match(workerName);
    ASSERT_TRUE(mainMatch.hasMatch()) << mainName.toStdString();
    ASSERT_TRUE(workerMatch.hasMatch()) << workerName.toStdString();
    EXPECT_GT(workerMatch.captured(1).toLongLong(), mainMatch.captured(1).toLongLong());

    // Close ends this thread's connection only: another thread's is not ours to touch.
    ASSERT_EQ(S_OK, database->Close());
    EXPECT_FALSE(ConnectionOf(database.Get()).isOpen());
    EXPECT_TRUE(worker.Run([&] { return ConnectionOf(database.Get()).isOpen(); }));
    // ... but the worker does not go on with it on a closed database.
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE),
              Code(worker.Run([&] { return database->Execute("INSERT INTO Item (id) VALUES (3)", nullptr); })));
}

TEST_F(SqliteDatabase, TwoObjectsOnOneThreadKeepTheirOwnFiles) {
    ComPtr<IDatabase> first = OpenWithTable("a.sqlite");
    ComPtr<IDatabase> second = OpenWithTable("b.sqlite");
    ASSERT_TRUE(first && second);
    ASSERT_EQ(S_OK, first->Execute("INSERT INTO Item (id) VALUES (1)", nullptr));
    ASSERT_EQ(S_OK, second->Execute("INSERT INTO Item (id) VALUES (2), (3)", nullptr));
    EXPECT_EQ(1, ItemCount(first.Get()));
    EXPECT_EQ(2, ItemCount(second.Get()));
    EXPECT_NE(ConnectionOf(first.Get()).connectionName(), ConnectionOf(second.Get()).connectionName());
}

TEST_F(SqliteDatabase, OpenWithANewPathAfterCloseReachesTheNewFileFromEveryThread) {
    ComPtr<IDatabase> database = OpenWithTable("old.sqlite");
    ASSERT_TRUE(database);
    TaskThread worker;
    ASSERT_EQ(0, worker.Run([&] { return ItemCount(database.Get()); }));
    ASSERT_EQ(S_OK, worker.Run([&] { return database->BeginTransaction(); }));
    ASSERT_EQ(S_OK, worker.Run([&] { return database->Execute("INSERT INTO Item (id) VALUES (1)", nullptr); }));

    ASSERT_EQ(S_OK, database->Close());
    // The worker's transaction was on the old file and does not outlive the Close.
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(worker.Run([&] { return database->Commit(); })));

    const std::string newPath = folder_.File("new.sqlite");
    ASSERT_EQ(S_OK, database->Open("", newPath.c_str(), "", ""));
    ASSERT_EQ(S_OK, database->Execute("CREATE TABLE Item (id INTEGER)", nullptr));
    EXPECT_EQ(S_OK, worker.Run([&] { return database->Execute("INSERT INTO Item (id) VALUES (2), (3)", nullptr); }));
    EXPECT_EQ(2, ItemCount(database.Get()));

    ComPtr<IDatabase> old = OpenSqlite(folder_.File("old.sqlite"));
    ASSERT_TRUE(old);
    EXPECT_EQ(0, ItemCount(old.Get()));
}

TEST_F(SqliteDatabase, ConnectionsLeaveQtsRegistryWithTheirThread) {
    ComPtr<IDatabase> database = OpenWithTable("registry.sqlite");
    ASSERT_TRUE(database);
    QString name;
    std::thread([&] {
        EXPECT_EQ(0, ItemCount(database.Get()));
        name = ConnectionOf(database.Get()).connectionName();
    }).join();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_FALSE(QSqlDatabase::contains(name));
}

TEST_F(SqliteDatabase, ConnectionsLeaveQtsRegistryWithTheirObjectOnTheirOwnThread) {
    ComPtr<IDatabase> database = OpenWithTable("object.sqlite");
    ComPtr<IDatabase> other = OpenWithTable("other.sqlite");
    ASSERT_TRUE(database && other);
    TaskThread worker;
    const QString workerName = worker.Run([&] {
        EXPECT_EQ(0, ItemCount(database.Get()));
        return ConnectionOf(database.Get()).connectionName();
    });
    const QString mainName = ConnectionOf(database.Get()).connectionName();

    database.Reset();
    EXPECT_FALSE(QSqlDatabase::contains(mainName));
    // Only the worker may touch its connection: it goes at the worker's next database call.
    EXPECT_TRUE(QSqlDatabase::contains(workerName));
    EXPECT_EQ(0, worker.Run([&] { return ItemCount(other.Get()); }));
    EXPECT_FALSE(QSqlDatabase::contains(workerName));
}

// The first column of the first row of a query as text, or "" when it failed.
std::string QueryText(IDatabase* database, const char* sql) {
    ComPtr<IQueryResult> result;
    std::string text;
    if (SUCCEEDED(database->Query(sql, result.Put())) && result->MoveNext() == S_OK) {
        quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return result->GetStringByIndex(0, b, n, o); }, text);
    }
    return text;
}

TEST_F(SqliteDatabase, EveryThreadsConnectionRunsInWalModeWithSynchronousNormal) {
    ComPtr<IDatabase> database = OpenWithTable("settings.sqlite");
    ASSERT_TRUE(database);
    const auto settings = [&] {
        return std::to_string(QueryNumber(database.Get(), "PRAGMA synchronous")) + " " +
               QueryText(database.Get(), "PRAGMA journal_mode") + " " +
               std::to_string(QueryNumber(database.Get(), "PRAGMA busy_timeout"));
    };
    // synchronous 1 is NORMAL; the busy time-out is one attempt's wait for a lock.
    const std::string expected = "1 wal " + std::to_string(QtSqliteDatabase::LockAttemptMilliseconds);
    EXPECT_EQ(expected, settings());
    TaskThread worker;
    EXPECT_EQ(expected, worker.Run(settings));
    // ... and so does a connection opened again after a new Open.
    ASSERT_EQ(S_OK, database->Close());
    ASSERT_EQ(S_OK, database->Open("", folder_.File("settings.sqlite").c_str(), "", ""));
    EXPECT_EQ(expected, worker.Run(settings));
}

// One writer at a time: a call that finds another connection writing waits
// for it, but not for ever.
TEST_F(SqliteDatabase, ACallWaitsForAnotherConnectionsWriteLockForABoundedTime) {
    ComPtr<IDatabase> database = OpenWithTable("bounded.sqlite");
    ASSERT_TRUE(database);
    TaskThread inserting;
    TaskThread beginning;
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto call) {
        const Clock::time_point start = Clock::now();
        const HRESULT result = call();
        return std::make_pair(result, Clock::now() - start);
    };
    // A wide margin over the wait itself for a busy machine; nothing measures how short it is.
    const auto bound = std::chrono::milliseconds(QtSqliteDatabase::LockWaitMilliseconds) * 3;

    ASSERT_EQ(S_OK, database->BeginTransaction());
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (1)", nullptr));
    auto insert = inserting.Start(
        [&] { return timed([&] { return database->Execute("INSERT INTO Item (id) VALUES (2)", nullptr); }); });
    auto begin = beginning.Start([&] { return timed([&] { return database->BeginTransaction(); }); });
    for (auto* outcome : {&insert, &begin}) {
        const auto [result, waited] = outcome->get();
        EXPECT_EQ(Code(quenna::QUENNA_E_DB_BUSY), Code(result));
        EXPECT_LT(waited, bound);
    }
    // The refused Begin left no transaction behind on its thread.
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(beginning.Run([&] { return database->Commit(); })));
    ASSERT_EQ(S_OK, database->Commit());
    EXPECT_EQ(1, ItemCount(database.Get()));

    // A lock that ends within the wait ends the wait.
    ASSERT_EQ(S_OK, database->BeginTransaction());
    auto later = inserting.Start([&] { return database->Execute("INSERT INTO Item (id) VALUES (3)", nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (4)", nullptr));
    ASSERT_EQ(S_OK, database->Commit());
    EXPECT_EQ(S_OK, later.get());
    EXPECT_EQ(3, ItemCount(database.Get()));
}

// An unfinished statement keeps a read transaction open. Commits go on beside
// it, but the log cannot be written back into the file behind it, so the log
// grows for as long as it stays: nothing may keep one after its caller.
TEST_F(SqliteDatabase, ReleasedResultsAndStatementsHoldNoLock) {
    const std::string path = folder_.File("locks.sqlite");
    ComPtr<IDatabase> reader = OpenWithTable("locks.sqlite");
    ComPtr<IDatabase> writer = OpenSqlite(path);
    ASSERT_TRUE(reader && writer);
    ASSERT_EQ(S_OK, writer->Execute("INSERT INTO Item (id) VALUES (1), (2), (3)", nullptr));

    {
        ComPtr<IQueryResult> result;
        ASSERT_EQ(S_OK, reader->Query("SELECT id FROM Item", result.Put()));
        ASSERT_EQ(S_OK, result->MoveNext());
    }
    ASSERT_EQ(S_OK, reader->Execute("SELECT id FROM Item", nullptr));

    ASSERT_EQ(S_OK, writer->BeginTransaction());
    ASSERT_EQ(S_OK, writer->Execute("INSERT INTO Item (id) VALUES (4)", nullptr));
    EXPECT_EQ(S_OK, writer->Commit());
    EXPECT_EQ(4, ItemCount(reader.Get()));
    // The first column is 1 when a reader kept the whole log from being written back.
    EXPECT_EQ(0, QueryNumber(writer.Get(), "PRAGMA wal_checkpoint(TRUNCATE)"));
}

}  // namespace
