#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

    corvane::test::TemporaryDirectory folder_;
};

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
