/*
 * Holds the engines to one contract: each test here runs once per engine in AllEngines and sees
 * the engine through IDatabase. The fixture creates a new database for each OpenWithTable call, so
 * tests share no rows. Visibility and rollback are judged through a second object or a worker
 * thread, because each of these works on its own Qt connection. The later tests follow those
 * connections by name: when they appear, which calls end them, and when Qt's registry forgets
 * them.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <string>
#include <thread>

#include "framework/db/QtDatabase.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ResultCodes.h"
#include "tests/framework/db/DatabaseEngines.h"
#include "tests/framework/db/TaskThread.h"

// What every database class does alike, on SQLite files and on private
// PostgreSQL and MySQL servers.

namespace corvane::test {
namespace {

using quenna::ComPtr;
using quenna::db::IDatabase;
using quenna::db::IQueryResult;

// The base class depends on the template parameter, so tests must reach its helpers through
// this->; a bare ItemCount would not be looked up there.
template <class Engine>
class DatabaseEngine : public EngineTest<Engine> {
protected:
    // The calling thread's Qt connection of a database object.
    static QSqlDatabase ConnectionOf(IDatabase* database) {
        // The cast is unchecked, so the class of every engine in AllEngines must derive from
        // QtDatabase. The answer depends on the thread that runs this, which is why tests call it
        // inside worker.Run for the worker's connection.
        return static_cast<quenna::db::QtDatabase*>(database)->GetConnection();
    }
};

// EngineName puts the engine into the suite's name, as in DatabaseEngine/Sqlite, so a filter can
// pick one engine.
TYPED_TEST_SUITE(DatabaseEngine, AllEngines, EngineName);

TYPED_TEST(DatabaseEngine, RefusesBadArgumentsAndWrongStates) {
    ComPtr<IDatabase> closed = TypeParam::NewObject();
    ComPtr<IDatabase> open = this->OpenWithTable();
    ASSERT_TRUE(open);
    // A marker that is neither null nor a real object and must not be dereferenced. It shows that
    // a failing Query does not write its result at all, not even a null.
    IQueryResult* untouched = reinterpret_cast<IQueryResult*>(0x1);
    // Some rows are wrong in two ways and so fix the order of the checks. An empty statement on a
    // closed object gives E_INVALIDARG, so arguments come before state; an empty query into null
    // also gives E_INVALIDARG, so the statement comes before the result pointer.
    const struct {
        const char* what;
        // Deferred so that the loop makes the calls in table order. The rows share two objects, so
        // a refused call must leave its object as it was: the refused opens must not make the
        // later "before open" rows fail.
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

TYPED_TEST(DatabaseEngine, ExecuteReportsTheAffectedRowsOrTheFailure) {
    ComPtr<IDatabase> database = this->OpenWithTable();
    ASSERT_TRUE(database);
    // Starts at a value no statement reports, so a count that was never written shows up.
    int32_t rows = -1;
    EXPECT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (1), (2), (3)", &rows));
    EXPECT_EQ(3, rows);
    // Ids 2 and 3 match and become 12 and 13, so two rows are reported. The delete below then
    // takes id 1, the one row left alone here.
    EXPECT_EQ(S_OK, database->Execute("UPDATE Item SET id = id + 10 WHERE id > 1", &rows));
    EXPECT_EQ(2, rows);
    EXPECT_EQ(S_OK, database->Execute("DELETE FROM Item WHERE id = 1", nullptr));

    // A stale count, to show that a failed statement resets it to 0 and does not leave the old
    // number standing.
    rows = 99;
    EXPECT_EQ(Code(quenna::QUENNA_E_DB_STATEMENT), Code(database->Execute("INSERT INTO Nowhere VALUES (1)", &rows)));
    EXPECT_EQ(0, rows);
    EXPECT_EQ(Code(quenna::QUENNA_E_DB_STATEMENT), Code(database->Execute("DELETE FORM Item", nullptr)));
    // Three inserted less one deleted: neither failed statement changed the table.
    EXPECT_EQ(2, this->ItemCount(database.Get()));
}

TYPED_TEST(DatabaseEngine, CommitKeepsRollbackDiscardsAndTransactionsDoNotNest) {
    OpenArguments at;
    ComPtr<IDatabase> database = this->OpenWithTable(&at);
    ASSERT_TRUE(database);
    // A second object on the same database has a connection of its own, so it sees only what has
    // been committed.
    ComPtr<IDatabase> reader = this->Open(at);
    ASSERT_TRUE(reader);

    ASSERT_EQ(S_OK, database->BeginTransaction());
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (1)", nullptr));
    // The row exists only inside the open transaction, so the reader still counts none; after the
    // Commit it counts one.
    EXPECT_EQ(0, this->ItemCount(reader.Get()));
    ASSERT_EQ(S_OK, database->Commit());
    EXPECT_EQ(1, this->ItemCount(reader.Get()));

    ASSERT_EQ(S_OK, database->BeginTransaction());
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (2)", nullptr));
    // The shared layer itself can count deeper than one, as the scripted engine in
    // DatabaseTest.cpp shows, so this refusal comes from the engine classes. Its code differs from
    // the wrong-state code for a missing Begin.
    EXPECT_EQ(Code(quenna::QUENNA_E_DB_TRANSACTION), Code(database->BeginTransaction()));
    // The refused Begin neither ended the open transaction nor began a new one.
    EXPECT_EQ(1, this->ItemCount(reader.Get()));
    ASSERT_EQ(S_OK, database->Rollback());
    // ... and left the depth at one: it is used up now.
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(database->Commit()));
    // Row 2 is gone for both connections and row 1 from the first transaction stays, so each
    // counts one.
    EXPECT_EQ(1, this->ItemCount(reader.Get()));
    EXPECT_EQ(1, this->ItemCount(database.Get()));
}

TYPED_TEST(DatabaseEngine, TheTransactionDepthBelongsToTheThread) {
    ComPtr<IDatabase> database = this->OpenWithTable();
    ASSERT_TRUE(database);
    // The worker must be one lasting thread: its Begin and its later Rollback have to meet on the
    // same connection.
    TaskThread worker;
    ASSERT_EQ(S_OK, database->BeginTransaction());
    // The test's thread has a transaction open, yet the worker's depth is zero, so its Commit is
    // refused and leaves that transaction usable for the insert below.
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(worker.Run([&] { return database->Commit(); })));
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (1)", nullptr));
    EXPECT_EQ(S_OK, database->Commit());
    // Now the other way round: the worker holds the transaction and the test's thread, back at
    // depth zero after its Commit, may not roll it back.
    EXPECT_EQ(S_OK, worker.Run([&] { return database->BeginTransaction(); }));
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(database->Rollback()));
    EXPECT_EQ(S_OK, worker.Run([&] { return database->Rollback(); }));
    // The row committed by the test's thread survives the worker's rollback.
    EXPECT_EQ(1, worker.Run([&] { return this->ItemCount(database.Get()); }));
}

TYPED_TEST(DatabaseEngine, ASecondThreadWorksOnAConnectionOfItsOwn) {
    ComPtr<IDatabase> database = this->OpenWithTable();
    ASSERT_TRUE(database);
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (1)", nullptr));
    const QString mainName = this->ConnectionOf(database.Get()).connectionName();

    TaskThread worker;
    // The object was opened on the test's thread only. The worker's first call must get a
    // connection by itself, without another Open, and must reach the same database to count one
    // row.
    EXPECT_EQ(1, worker.Run([&] { return this->ItemCount(database.Get()); }));
    EXPECT_EQ(S_OK, worker.Run([&] { return database->Execute("INSERT INTO Item (id) VALUES (2)", nullptr); }));
    EXPECT_EQ(2, this->ItemCount(database.Get()));

    const QString workerName = worker.Run([&] { return this->ConnectionOf(database.Get()).connectionName(); });
    const QRegularExpression format(QStringLiteral("^QtDatabaseConnection_(\\d+)$"));
    const auto mainMatch = format.match(mainName);
    const auto workerMatch = format.match(workerName);
    ASSERT_TRUE(mainMatch.hasMatch()) << mainName.toStdString();
    ASSERT_TRUE(workerMatch.hasMatch()) << workerName.toStdString();
    // Numbers rise with each new connection, and the worker's was made later. They are compared as
    // numbers because as text "10" would sort before "9".
    EXPECT_GT(workerMatch.captured(1).toLongLong(), mainMatch.captured(1).toLongLong());

    // Close ends this thread's connection only: another thread's is not ours to touch.
    ASSERT_EQ(S_OK, database->Close());
    EXPECT_FALSE(this->ConnectionOf(database.Get()).isOpen());
    EXPECT_TRUE(worker.Run([&] { return this->ConnectionOf(database.Get()).isOpen(); }));
    // ... but the worker does not go on with it on a closed database.
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE),
              Code(worker.Run([&] { return database->Execute("INSERT INTO Item (id) VALUES (3)", nullptr); })));
}

TYPED_TEST(DatabaseEngine, TwoObjectsOnOneThreadKeepTheirOwnDatabases) {
    ComPtr<IDatabase> first = this->OpenWithTable();
    // Each call makes a new database, so the counts below, one and two, would mix if the objects
    // shared a connection.
    ComPtr<IDatabase> second = this->OpenWithTable();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(S_OK, first->Execute("INSERT INTO Item (id) VALUES (1)", nullptr));
    ASSERT_EQ(S_OK, second->Execute("INSERT INTO Item (id) VALUES (2), (3)", nullptr));
    EXPECT_EQ(1, this->ItemCount(first.Get()));
    EXPECT_EQ(2, this->ItemCount(second.Get()));
    // Qt finds connections by name, and adding one under a name in use replaces the earlier one,
    // so the names must differ even on one thread.
    EXPECT_NE(this->ConnectionOf(first.Get()).connectionName(), this->ConnectionOf(second.Get()).connectionName());
}

TYPED_TEST(DatabaseEngine, OpenOnANewDatabaseAfterCloseReachesItFromEveryThread) {
    OpenArguments old;
    ComPtr<IDatabase> database = this->OpenWithTable(&old);
    ASSERT_TRUE(database);
    TaskThread worker;
    // Gives the worker a connection to the old database before the Close; without it there would
    // be no stale connection to test.
    ASSERT_EQ(0, worker.Run([&] { return this->ItemCount(database.Get()); }));
    ASSERT_EQ(S_OK, worker.Run([&] { return database->BeginTransaction(); }));
    ASSERT_EQ(S_OK, worker.Run([&] { return database->Execute("INSERT INTO Item (id) VALUES (1)", nullptr); }));

    ASSERT_EQ(S_OK, database->Close());
    // The worker's transaction was on the old database and does not outlive the Close.
    EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(worker.Run([&] { return database->Commit(); })));

    const OpenArguments fresh = this->NewDatabase();
    ASSERT_EQ(S_OK, database->Open(fresh.host.c_str(), fresh.database.c_str(), fresh.user.c_str(),
                                   fresh.password.c_str()));
    ASSERT_EQ(S_OK, database->Execute("CREATE TABLE Item (id INTEGER)", nullptr));
    // If the worker went on with its old connection, these rows would land in the old database and
    // the count below would be 0 where 2 is expected.
    EXPECT_EQ(S_OK, worker.Run([&] { return database->Execute("INSERT INTO Item (id) VALUES (2), (3)", nullptr); }));
    EXPECT_EQ(2, this->ItemCount(database.Get()));

    // Looks into the old database through a new object. Zero rows mean that the worker's
    // uncommitted insert was dropped and that nothing written after the second Open went there.
    ComPtr<IDatabase> before = this->Open(old);
    ASSERT_TRUE(before);
    EXPECT_EQ(0, this->ItemCount(before.Get()));
}

TYPED_TEST(DatabaseEngine, ConnectionsLeaveQtsRegistryWithTheirThread) {
    ComPtr<IDatabase> database = this->OpenWithTable();
    ASSERT_TRUE(database);
    QString name;
    // A plain thread, because the check needs the thread to have ended. The join also makes the
    // name it wrote readable here.
    std::thread([&] {
        EXPECT_EQ(0, this->ItemCount(database.Get()));
        name = this->ConnectionOf(database.Get()).connectionName();
    }).join();
    // Without this guard the next check would also pass if no connection had ever been made.
    ASSERT_FALSE(name.isEmpty());
    EXPECT_FALSE(QSqlDatabase::contains(name));
}

TYPED_TEST(DatabaseEngine, ConnectionsLeaveQtsRegistryWithTheirObjectOnTheirOwnThread) {
    ComPtr<IDatabase> database = this->OpenWithTable();
    // Stays open after the first object is gone, so that the worker has something to make its next
    // database call on.
    ComPtr<IDatabase> other = this->OpenWithTable();
    ASSERT_TRUE(database && other);
    TaskThread worker;
    const QString workerName = worker.Run([&] {
        EXPECT_EQ(0, this->ItemCount(database.Get()));
        return this->ConnectionOf(database.Get()).connectionName();
    });
    // Both names must be taken before the Reset, as there is no object to ask afterwards.
    const QString mainName = this->ConnectionOf(database.Get()).connectionName();

    database.Reset();
    EXPECT_FALSE(QSqlDatabase::contains(mainName));
    // Only the worker may touch its connection: it goes at the worker's next database call.
    EXPECT_TRUE(QSqlDatabase::contains(workerName));
    // A call on a different object is enough to clear away the connection that the destroyed
    // object left on this thread.
    EXPECT_EQ(0, worker.Run([&] { return this->ItemCount(other.Get()); }));
    EXPECT_FALSE(QSqlDatabase::contains(workerName));
}

}  // namespace
}  // namespace corvane::test
