#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/db/DbInterfaces.h"
#include "framework/db/QtSqliteDatabase.h"
#include "framework/object/ComPtr.h"
#include "tests/framework/db/DatabaseServers.h"
#include "tests/framework/db/DbTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace corvane::test {

// The arguments of IDatabase::Open that reach one database.
struct OpenArguments {
    std::string host;
    std::string database;
    std::string user;
    std::string password;
};

// How the tests that every engine must pass reach an engine: a new object
// of its class, and a new, empty database for it.
struct SqliteEngine {
    static constexpr const char* Name = "Sqlite";
    static bool Ready(std::string&, bool&) { return true; }
    static quenna::ComPtr<quenna::db::IDatabase> NewObject() {
        return quenna::MakeObject<quenna::db::QtSqliteDatabase>();
    }
    static OpenArguments NewDatabase(const TemporaryDirectory& folder) {
        static int files = 0;
        return {"", folder.File("database" + std::to_string(++files) + ".sqlite"), "", ""};
    }
};

template <DatabaseServer::Kind ServerKind>
struct ServerEngine {
    // The server runs; else why not, and whether that is because it is not installed.
    static bool Ready(std::string& problem, bool& installed) {
        return DatabaseServer::Of(ServerKind, problem, installed) != nullptr;
    }
    static DatabaseServer& Server() {
        std::string problem;
        bool installed = true;
        return *DatabaseServer::Of(ServerKind, problem, installed);
    }
    static quenna::ComPtr<quenna::db::IDatabase> NewObject() { return Server().NewObject(); }
    static OpenArguments NewDatabase(const TemporaryDirectory&) {
        DatabaseServer& server = Server();
        return {server.Host(), server.CreateDatabase(), server.User(), server.Password()};
    }
};

struct PostgreSqlEngine : ServerEngine<DatabaseServer::Kind::PostgreSql> {
    static constexpr const char* Name = "PostgreSql";
};

struct MySqlEngine : ServerEngine<DatabaseServer::Kind::MariaDb> {
    static constexpr const char* Name = "MySql";
};

using AllEngines = ::testing::Types<SqliteEngine, PostgreSqlEngine, MySqlEngine>;
using ServerEngines = ::testing::Types<PostgreSqlEngine, MySqlEngine>;

struct EngineName {
    template <class Engine>
    static std::string GetName(int) {
        return Engine::Name;
    }
};

// A test on one engine. It skips when the engine's server or driver is not
// installed here, and fails when an installed server does not start.
template <class Engine>
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string problem;
        bool installed = true;
        if (Engine::Ready(problem, installed)) return;
        if (!installed) GTEST_SKIP() << problem;
        FAIL() << problem;
    }

    // Set-up of a derived fixture goes on only after this.
    bool Usable() const { return !::testing::Test::IsSkipped() && !::testing::Test::HasFatalFailure(); }

    OpenArguments NewDatabase() const { return Engine::NewDatabase(folder_); }

    // An object opened on a database, or null after a failed assertion.
    static quenna::ComPtr<quenna::db::IDatabase> Open(const OpenArguments& at) {
        quenna::ComPtr<quenna::db::IDatabase> database = Engine::NewObject();
        const HRESULT result =
            database->Open(at.host.c_str(), at.database.c_str(), at.user.c_str(), at.password.c_str());
        EXPECT_EQ(S_OK, result) << Code(result) << " opening " << at.database;
        return SUCCEEDED(result) ? database : nullptr;
    }

    // An object opened on a new database with an empty table Item(id INTEGER);
    // where it is goes to at when given.
    quenna::ComPtr<quenna::db::IDatabase> OpenWithTable(OpenArguments* at = nullptr) const {
        const OpenArguments fresh = NewDatabase();
        if (at != nullptr) *at = fresh;
        quenna::ComPtr<quenna::db::IDatabase> database = Open(fresh);
        if (database) {
            EXPECT_EQ(S_OK, database->Execute("CREATE TABLE Item (id INTEGER)", nullptr));
        }
        return database;
    }

    static int64_t ItemCount(quenna::db::IDatabase* database) {
        return QueryNumber(database, "SELECT COUNT(*) FROM Item");
    }

    TemporaryDirectory folder_;
};

}  // namespace corvane::test
