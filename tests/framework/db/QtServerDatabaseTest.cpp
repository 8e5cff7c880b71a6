#include <gtest/gtest.h>

#include <functional>

#include "framework/Quenna.h"
#include "framework/db/DbInterfaces.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "framework/object/ResultCodes.h"
#include "tests/framework/db/DbTestSupport.h"

namespace {

using corvane::test::Code;
using quenna::ComPtr;
using quenna::db::IDatabase;

// A log manager that is only held, never asked for anything.
class IdleLogManager final : public quenna::Implements<quenna::logging::ILogManager> {
public:
    HRESULT GetEnabled(bool*) override { return E_NOTIMPL; }
    HRESULT SetEnabled(bool) override { return E_NOTIMPL; }
    HRESULT GetLevel(int32_t*) override { return E_NOTIMPL; }
    HRESULT SetLevel(uint32_t) override { return E_NOTIMPL; }
    HRESULT CreateLogger(const char*, quenna::logging::ILogger**, int32_t) override { return E_NOTIMPL; }
    HRESULT AddSink(quenna::logging::ILogSink*, int32_t) override { return E_NOTIMPL; }
    HRESULT RemoveSink(quenna::logging::ILogSink*, int32_t) override { return E_NOTIMPL; }
    HRESULT RemoveAllSinks(int32_t) override { return E_NOTIMPL; }
};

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
        ComPtr<IDatabase> database = Create(*c.classId);
        ASSERT_TRUE(database);
        quenna::db::DatabaseType type = 0;
        EXPECT_EQ(S_OK, database->GetDatabaseType(&type));
        EXPECT_EQ(c.type, type);

        ComPtr<quenna::logging::ISetLogManager> setter;
        ASSERT_EQ(S_OK, database.As(setter));
        ComPtr<IdleLogManager> manager = quenna::MakeObject<IdleLogManager>();
        EXPECT_EQ(S_OK, setter->SetLogManager(manager.Get()));
        EXPECT_EQ(S_OK, setter->SetLogManager(manager.Get()));
        EXPECT_EQ(S_OK, setter->SetLogManager(nullptr));
        EXPECT_EQ(S_OK, setter->SetLogManager(manager.Get()));
        // The database's reference goes with it: the live-object check sees a leak otherwise.
    }
}

// No server driver is installed here: the checks come first, then Open
// reports the missing connection.
TEST(ServerDatabases, CheckHostDatabaseAndUserThenFailToConnectWithoutADriver) {
    for (const GUID* classId : {&quenna::CLSID_QtPgSqlDatabase, &quenna::CLSID_QtMySqlDatabase}) {
        ComPtr<IDatabase> database = Create(*classId);
        ASSERT_TRUE(database);
        const struct {
            const char* host;
            const char* name;
            const char* user;
            HRESULT expected;
        } cases[] = {
            {nullptr, "proxy", "corvane", E_INVALIDARG},
            {"", "proxy", "corvane", E_INVALIDARG},
            {"127.0.0.1", nullptr, "corvane", E_INVALIDARG},
            {"127.0.0.1", "", "corvane", E_INVALIDARG},
            {"127.0.0.1", "proxy", nullptr, E_INVALIDARG},
            {"127.0.0.1", "proxy", "", E_INVALIDARG},
            {"127.0.0.1", "proxy", "corvane", quenna::QUENNA_E_DB_CONNECTION},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(Code(c.expected), Code(database->Open(c.host, c.name, c.user, nullptr)))
                << (c.host ? c.host : "null") << " " << (c.name ? c.name : "null") << " "
                << (c.user ? c.user : "null");
        }
        EXPECT_EQ(Code(quenna::QUENNA_E_WRONG_STATE), Code(database->Execute("SELECT 1", nullptr)));
        EXPECT_EQ(S_FALSE, database->Close());
    }
}

}  // namespace
