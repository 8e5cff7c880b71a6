/*
 * Covers creating the database objects by class id and opening those that talk to a server. The
 * first three tests work without an open database: they look at the created objects, at the
 * arguments Open refuses and at how a host is split from its port. The typed tests run for each
 * engine in ServerEngines against real databases and check repeated, refused and renewed opens as
 * well as transactions on several threads. Connections belong to threads, so these tests choose
 * with TaskThread which connection a call uses and compare what ItemCount sees from each.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/Quenna.h"
#include "framework/db/DbInterfaces.h"
#include "framework/db/QtServerDatabase.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ResultCodes.h"
#include "tests/framework/db/DatabaseEngines.h"
#include "tests/framework/db/TaskThread.h"
#include "tests/support/TinyproxyInstance.h"

namespace corvane::test {
namespace {

using quenna::ComPtr;
using quenna::db::IDatabase;
using quenna::db::QtServerDatabase;

// Goes through the exported factory instead of a constructor, so the class id registration is
// tested too. On failure it records the error and returns null, which callers must assert.
ComPtr<IDatabase> Create(const GUID& classId) {
    ComPtr<IDatabase> database;
    EXPECT_EQ(S_OK, Quenna_CreateInstance(classId, IDatabase::Iid, database.PutVoid()));
    return database;
}

TEST(DatabaseClasses, AreCreatedByClassIdWithTheirTypeAndKeepALogManager) {
    const struct {
        const GUID* classId;
        quenna::db::DatabaseType type;
    } cases[] = {
        {&quenna::CLSID_QtSqliteDatabase, quenna::db::DatabaseTypeSqlite},
        {&quenna::CLSID_QtPgSqlDatabase, quenna::db::DatabaseTypePostgreSql},
        {&quenna::CLSID_QtMySqlDatabase, quenna::db::DatabaseTypeMySql},
    };
    for (const auto& c : cases) {
        // Adds the class id to any failure inside the loop, including those raised in the shared
        // helper.
        SCOPED_TRACE(FormatGuid(*c.classId));
        ComPtr<IDatabase> database = Create(*c.classId);
        ASSERT_TRUE(database);
        quenna::db::DatabaseType type = 0;
        EXPECT_EQ(S_OK, database->GetDatabaseType(&type));
        EXPECT_EQ(c.type, type);

        ComPtr<quenna::logging::ISetLogManager> setter;
        ASSERT_EQ(S_OK, database.As(setter));
        // Leaves setter as the only reference, so that releasing it in the helper really ends the
        // object.
        database.Reset();
        corvane::test::ExpectToHoldItsLogManager(std::move(setter));
    }
}

TEST(ServerDatabases, CheckHostDatabaseUserAndPortBeforeConnecting) {
    for (const GUID* classId : {&quenna::CLSID_QtPgSqlDatabase, &quenna::CLSID_QtMySqlDatabase}) {
        // One object takes all the refused calls in turn, so a refusal that left something behind
        // would show in the later cases or in the state checks at the end.
        ComPtr<IDatabase> database = Create(*classId);
        ASSERT_TRUE(database);
        // Each row has one bad argument: a host, database or user that is null or empty, or a port
        // that is 0, above 65535, missing after its colon or not a number.
        const struct {
            const char* host;
            const char* name;
            const char* user;
        } cases[] = {
            {nullptr, "proxy", "corvane"},       {"", "proxy", "corvane"},
            {"127.0.0.1", nullptr, "corvane"},   {"127.0.0.1", "", "corvane"},
            {"127.0.0.1", "proxy", nullptr},     {"127.0.0.1", "proxy", ""},
            {"127.0.0.1:0", "proxy", "corvane"}, {"127.0.0.1:65536", "proxy", "corvane"},
            {"127.0.0.1:", "proxy", "corvane"},  {"[::1]:x", "proxy", "corvane"},
        };
        for (const auto& c : cases) {
            // Comparing the codes as text makes a failure print them in hexadecimal.
            EXPECT_EQ(Code(E_INVALIDARG), Code(database->Open(c.host, c.name, c.user, nullptr)))
                << (c.host ? c.host : "null") << " " << (c.name ? c.name : "null") << " "
                << (c.user ? c.user : "null");
        }
        // After all the refusals the object still counts as never opened: Execute is a wrong
        // state, and Close reports S_FALSE because there is nothing to close.
        EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(database->Execute("SELECT 1", nullptr)));
        EXPECT_EQ(S_FALSE, database->Close());
    }
}

TEST(ServerDatabases, SplitTheHostFromItsPort) {
    // A port of -1 means the text named none. A port must be plain digits from 1 to 65535, so a
    // sign, a space or a trailing letter is refused even where a lenient number parser would
    // accept it. Brackets are taken off the host, and after them only a colon may introduce a
    // port.
    const struct {
        const char* text;
        bool valid;
        const char* host;
        int port;
    } cases[] = {
        {"127.0.0.1", true, "127.0.0.1", -1},
        {"db.local:5433", true, "db.local", 5433},
        {"127.0.0.1:1", true, "127.0.0.1", 1},
        {"127.0.0.1:65535", true, "127.0.0.1", 65535},
        {"[::1]:3307", true, "::1", 3307},
        {"[::1]", true, "::1", -1},
        {"::1", true, "::1", -1},  // an IPv6 address without brackets names no port
        {"/run/sockets", true, "/run/sockets", -1},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:+5", false, "", 0},
        {"127.0.0.1:-5", false, "", 0},
        {"127.0.0.1: 5", false, "", 0},
        {"127.0.0.1:5x", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {":5432", false, "", 0},
        {"[::1]5432", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        // Starts at a value other than -1, so a host without a port passes only if SplitHost
        // really writes the -1.
        int port = 0;
        const bool valid = QtServerDatabase::SplitHost(c.text, host, port);
        EXPECT_EQ(c.valid, valid) << c.text;
        // The outputs are compared only for accepted texts; the empty host and 0 in the refused
        // rows are fillers and promise nothing about what a refusal leaves behind.
        if (valid && c.valid) {
            EXPECT_EQ(c.host, host) << c.text;
            EXPECT_EQ(c.port, port) << c.text;
        }
    }
}

template <class Engine>
class ServerDatabase : public EngineTest<Engine> {};

TYPED_TEST_SUITE(ServerDatabase, ServerEngines, EngineName);

TYPED_TEST(ServerDatabase, OpensWithHostPortUserPasswordAndDatabaseOnce) {
    OpenArguments at;
    ComPtr<IDatabase> database = this->OpenWithTable(&at);
    ASSERT_TRUE(database);
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Item (id) VALUES (1)", nullptr));
    // A second Open changes nothing, not even the database of threads that come later.
    const OpenArguments other = this->NewDatabase();
    // S_FALSE is a success code, so a caller that has to know whether its own arguments took
    // effect must compare with S_OK.
    EXPECT_EQ(S_FALSE, database->Open(other.host.c_str(), other.database.c_str(), other.user.c_str(),
                                      other.password.c_str()));
    EXPECT_EQ(1, this->ItemCount(database.Get()));
    TaskThread worker;
    // The worker has not used the object before, so its connection is made only now, from the
    // arguments the object has kept. Had the second Open replaced them, the one row inserted above
    // would not be found.
    EXPECT_EQ(1, worker.Run([&] { return this->ItemCount(database.Get()); }));
}

// Each refused Open leaves the object closed and ready for a good one. Each
// follows a good login on the same thread's connection: nothing of that one,
// the password least of all, may carry over.
TYPED_TEST(ServerDatabase, RefusedLoginsAndUnreachableServersGiveTheConnectionCode) {
    const OpenArguments good = this->NewDatabase();
    const std::string closedPort = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    // Each row spoils one field of the good arguments and keeps the others, so a refusal has a
    // single possible cause.
    const struct {
        const char* what;
        OpenArguments at;
    } cases[] = {
        {"no password", {good.host, good.database, good.user, ""}},
        {"wrong password", {good.host, good.database, good.user, good.password + "x"}},
        {"unknown user", {good.host, good.database, "nobody_here", good.password}},
        {"missing database", {good.host, "no_such_database", good.user, good.password}},
        {"nothing listens on the port", {closedPort, good.database, good.user, good.password}},
    };
    // The same object is used for all cases and for the good login at the end, which shows that no
    // refusal spoils it for later use.
    ComPtr<IDatabase> database = TypeParam::NewObject();
    const auto open = [&](const OpenArguments& at) {
        return database->Open(at.host.c_str(), at.database.c_str(), at.user.c_str(), at.password.c_str());
    };
    for (const auto& c : cases) {
        // Opening and closing with good arguments first gives this thread a connection that has
        // already logged in. If its settings survived, the case without a password could succeed
        // on the old one.
        ASSERT_EQ(S_OK, open(good)) << c.what;
        ASSERT_EQ(S_OK, database->Close()) << c.what;
        EXPECT_EQ(Code(quenna::QUENNA_E_DB_CONNECTION), Code(open(c.at))) << c.what;
        EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(database->Execute("SELECT 1", nullptr))) << c.what;
        EXPECT_EQ(S_FALSE, database->Close()) << c.what;
    }
    ASSERT_EQ(S_OK, open(good));
    // Creating a table and counting its rows shows that the last login gives a working connection,
    // not just a success code.
    EXPECT_EQ(S_OK, database->Execute("CREATE TABLE Item (id INTEGER)", nullptr));
    EXPECT_EQ(0, this->ItemCount(database.Get()));
}

// Two threads each hold a transaction of their own on one object at once.
TYPED_TEST(ServerDatabase, TwoThreadsHoldTransactionsOfTheirOwnAtOnce) {
    ComPtr<IDatabase> database = this->OpenWithTable();
    ASSERT_TRUE(database);
    // With the test's own thread this makes three connections to one database: two inside
    // transactions and one outside, which sees only what has been committed.
    TaskThread first;
    TaskThread second;
    // A transaction belongs to the thread that began it, so its inserts, counts and its end must
    // all run on the same TaskThread. Both are begun before either inserts, so they are truly open
    // at once.
    ASSERT_EQ(S_OK, first.Run([&] { return database->BeginTransaction(); }));
    ASSERT_EQ(S_OK, second.Run([&] { return database->BeginTransaction(); }));
    ASSERT_EQ(S_OK, first.Run([&] { return database->Execute("INSERT INTO Item (id) VALUES (1)", nullptr); }));
    ASSERT_EQ(S_OK, second.Run([&] { return database->Execute("INSERT INTO Item (id) VALUES (2), (3)", nullptr); }));
    // Each thread sees its own uncommitted rows and not the other's: one for the first, two for
    // the second, none for the thread outside.
    EXPECT_EQ(1, first.Run([&] { return this->ItemCount(database.Get()); }));
    EXPECT_EQ(2, second.Run([&] { return this->ItemCount(database.Get()); }));
    EXPECT_EQ(0, this->ItemCount(database.Get()));

    // Committing the second transaction publishes ids 2 and 3 while the first is still open, and
    // must not take id 1 along.
    EXPECT_EQ(S_OK, second.Run([&] { return database->Commit(); }));
    EXPECT_EQ(2, this->ItemCount(database.Get()));
    // The rollback drops id 1 alone, so the count stays at 2 and does not fall to 0.
    EXPECT_EQ(S_OK, first.Run([&] { return database->Rollback(); }));
    EXPECT_EQ(2, this->ItemCount(database.Get()));
    // With its transaction over, the first thread reads the committed rows like any other and no
    // longer its own insert.
    EXPECT_EQ(2, first.Run([&] { return this->ItemCount(database.Get()); }));
}

}  // namespace
}  // namespace corvane::test
