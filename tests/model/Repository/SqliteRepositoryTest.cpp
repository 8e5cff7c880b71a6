// The repositories and database helpers on real SQLite files.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/Quenna.h"
#include "framework/db/DatabaseTransaction.h"
#include "framework/db/DbInterfaces.h"
#include "framework/db/QueryResultHelper.h"
#include "framework/object/ComPtr.h"
#include "framework/object/QuennaException.h"
#include "framework/object/TextBuffer.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyInterfaces.h"
#include "tests/model/Repository/ProxySchemaTexts.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Repository;
using quenna::ComPtr;
using quenna::db::IDatabase;
using quenna::db::IQueryResult;

class SqliteRepositoryTest : public ::testing::Test {
protected:
    static ComPtr<IDatabase> NewDatabase() {
        ComPtr<IDatabase> database;
        EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_QtSqliteDatabase, IDatabase::Iid, database.PutVoid()));
        return database;
    }

    // A repository of the class, bound to a new database object and opened on the file.
    static ComPtr<IRepository> OpenRepository(const GUID& classId, const std::string& path, IDatabase* database) {
        ComPtr<IRepository> repository;
        EXPECT_EQ(S_OK, CorvaneModel_CreateInstance(classId, IRepository::Iid, repository.PutVoid()));
        repository->SetDatabase(database);
        EXPECT_EQ(S_OK, repository->Open(nullptr, path.c_str(), nullptr, nullptr));
        return repository;
    }

    // The tables of the file in the order they were made, with their CREATE texts.
    static std::vector<std::pair<std::string, std::string>> Tables(IDatabase* database) {
        std::vector<std::pair<std::string, std::string>> tables;
        ComPtr<IQueryResult> result;
        EXPECT_EQ(S_OK, database->Query("SELECT name, sql FROM sqlite_master WHERE type='table' AND "
                                        "name<>'sqlite_sequence' ORDER BY rowid",
                                        result.Put()));
        if (!result) return tables;
        const quenna::db::QueryResultHelper row(result.Get());
        while (result->MoveNext() == S_OK) tables.emplace_back(row.GetString("name"), row.GetString("sql"));
        return tables;
    }

    static int64_t Count(IDatabase* database, const std::string& table) {
        ComPtr<IQueryResult> result;
        int64_t count = -1;
        EXPECT_EQ(S_OK, database->Query(("SELECT COUNT(*) FROM " + table).c_str(), result.Put()));
        if (result && result->MoveFirst() == S_OK) {
            EXPECT_EQ(S_OK, result->GetInt64ByIndex(0, &count));
        }
        return count;
    }

    corvane::test::TemporaryDirectory directory_;
    const std::string path_ = directory_.File("ProxyDB.sqlite");
};

TEST_F(SqliteRepositoryTest, NewFileGetsTheFiveTablesAsWritten) {
    ComPtr<IDatabase> database = NewDatabase();
    ComPtr<IRepository> repository = OpenRepository(CLSID_ProxyRepository, path_, database.Get());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Management", corvane::test::ProxyManagementText},
        {"Shot", corvane::test::ProxyShotText},
        {"Metadata", corvane::test::ProxyMetadataText},
        {"Clip", corvane::test::ProxyClipText},
        {"DownloadShot", corvane::test::ProxyDownloadShotText},
    };
    // sqlite_master keeps the text after "CREATE TABLE" as given, "IF NOT EXISTS" left out.
    std::vector<std::pair<std::string, std::string>> stored;
    for (const auto& [name, text] : expected) {
        std::string kept = text;
        kept.erase(kept.find(" IF NOT EXISTS"), std::string(" IF NOT EXISTS").size());
        stored.emplace_back(name, kept);
    }
    EXPECT_EQ(stored, Tables(database.Get()));
    EXPECT_EQ(0, Count(database.Get(), "Management"));
}

TEST_F(SqliteRepositoryTest, ReopeningKeepsTheRows) {
    {
        ComPtr<IDatabase> database = NewDatabase();
        ComPtr<IRepository> repository = OpenRepository(CLSID_ProxyRepository, path_, database.Get());
        ASSERT_EQ(S_OK, database->Execute("INSERT INTO Shot(Name) VALUES('0001')", nullptr));
        ASSERT_EQ(S_OK, database->Execute("INSERT INTO Clip(ShotID,Name) VALUES(1,'C0001')", nullptr));
        // Open again on the same object: the tables are asked for again and nothing changes.
        ASSERT_EQ(S_OK, repository->Open(nullptr, path_.c_str(), nullptr, nullptr));
        EXPECT_EQ(1, Count(database.Get(), "Shot"));
    }
    ComPtr<IDatabase> database = NewDatabase();
    ComPtr<IRepository> repository = OpenRepository(CLSID_ProxyRepository, path_, database.Get());
    EXPECT_EQ(1, Count(database.Get(), "Shot"));
    EXPECT_EQ(1, Count(database.Get(), "Clip"));
    EXPECT_EQ(0, Count(database.Get(), "Management"));
    EXPECT_EQ(5u, Tables(database.Get()).size());

    // The row got the local time of its insertion as its creation time.
    ComPtr<IQueryResult> result;
    ASSERT_EQ(S_OK, database->Query("SELECT CreateDateAndTime FROM Shot", result.Put()));
    ASSERT_EQ(S_OK, result->MoveFirst());
    quenna::db::QueryDateTime created{};
    ASSERT_EQ(S_OK, result->GetDateTimeByName("CreateDateAndTime", &created));
    EXPECT_GE(created.year, 2024);
}

TEST_F(SqliteRepositoryTest, UniqueColumnsRefuseRepeatedValues) {
    ComPtr<IDatabase> database = NewDatabase();
    ComPtr<IRepository> repository = OpenRepository(CLSID_ProxyRepository, path_, database.Get());
    const char* repeated[] = {
        "INSERT INTO Shot(Name) VALUES('0001')",
        "INSERT INTO Clip(ShotID,Name) VALUES(1,'C0001')",
        "INSERT INTO DownloadShot(ShotID,Name) VALUES(1,'0001')",
    };
    for (const char* statement : repeated) {
        ASSERT_EQ(S_OK, database->Execute(statement, nullptr)) << statement;
        EXPECT_TRUE(FAILED(database->Execute(statement, nullptr))) << statement;
    }
}

TEST_F(SqliteRepositoryTest, SecondaryRepositoriesCreateTheirTables) {
    const struct {
        const GUID* classId;
        const char* file;
        std::vector<std::string> tables;
    } cases[] = {
        {&CLSID_SequenceRepository,
         "sequence.sqlite",
         {"Management", "Sequence", "VideoTrack", "VideoItem", "AudioTrack", "AudioItem", "Request"}},
        {&CLSID_HiResRepository, "hires.sqlite", {"Management", "Media", "Shot", "Metadata", "Clip"}},
        {&CLSID_DownloaderRepository, "downloader.sqlite", {"Management", "Downloaddata"}},
    };
    for (const auto& c : cases) {
        ComPtr<IDatabase> database = NewDatabase();
        ComPtr<IRepository> repository = OpenRepository(*c.classId, directory_.File(c.file), database.Get());
        std::vector<std::string> names;
        for (const auto& table : Tables(database.Get())) names.push_back(table.first);
        EXPECT_EQ(c.tables, names) << c.file;
        EXPECT_EQ(S_OK, repository->Open(nullptr, directory_.File(c.file).c_str(), nullptr, nullptr)) << c.file;
        EXPECT_EQ(c.tables.size(), Tables(database.Get()).size()) << c.file;
    }
}

TEST_F(SqliteRepositoryTest, UnfinishedTransactionsLeaveNoRows) {
    ComPtr<IDatabase> database = NewDatabase();
    ComPtr<IRepository> repository = OpenRepository(CLSID_ProxyRepository, path_, database.Get());
    {
        quenna::db::DatabaseTransaction transaction;
        ASSERT_EQ(S_OK, transaction.Begin(database.Get()));
        ASSERT_EQ(S_OK, database->Execute("INSERT INTO Shot(Name) VALUES('0001')", nullptr));
    }
    EXPECT_EQ(0, Count(database.Get(), "Shot"));

    ASSERT_EQ(S_OK, repository->BeginTransaction());
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Shot(Name) VALUES('0002')", nullptr));
    ASSERT_EQ(S_OK, repository->RollbackTransaction());
    EXPECT_EQ(0, Count(database.Get(), "Shot"));

    ASSERT_EQ(S_OK, repository->BeginTransaction());
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Shot(Name) VALUES('0003')", nullptr));
    ASSERT_EQ(S_OK, repository->CommitTransaction());
    EXPECT_EQ(1, Count(database.Get(), "Shot"));
}

TEST_F(SqliteRepositoryTest, QueryResultHelperReadsRealColumns) {
    ComPtr<IDatabase> database = NewDatabase();
    ComPtr<IRepository> repository = OpenRepository(CLSID_ProxyRepository, path_, database.Get());
    ASSERT_EQ(S_OK, database->Execute("INSERT INTO Shot(Name) VALUES('0001')", nullptr));
    ComPtr<IQueryResult> result;
    ASSERT_EQ(S_OK, database->Query("SELECT * FROM Shot", result.Put()));
    ASSERT_EQ(S_OK, result->MoveFirst());
    const quenna::db::QueryResultHelper row(result.Get());
    EXPECT_EQ("0001", row.GetString("Name"));
    EXPECT_EQ("", row.GetString("AssetPath"));
    try {
        row.GetString("Duration");
        FAIL() << "an integer column read as text";
    } catch (const quenna::db::DatabaseException& e) {
        EXPECT_EQ(E_INVALIDARG, e.GetResult());
        EXPECT_STREQ("Failed to get string length. (ColumnName=Duration)", e.what());
    }
}

}  // namespace
