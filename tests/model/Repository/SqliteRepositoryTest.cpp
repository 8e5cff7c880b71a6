// The repositories and database helpers on real SQLite files.

#include <gtest/gtest.h>

#include <functional>
#include <set>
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
#include "tests/model/Repository/SecondarySchema.h"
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

    static void ForEachRow(IDatabase* database, const std::string& sql,
                           const std::function<void(const quenna::db::QueryResultHelper&)>& visit) {
        ComPtr<IQueryResult> result;
        ASSERT_EQ(S_OK, database->Query(sql.c_str(), result.Put())) << sql;
        const quenna::db::QueryResultHelper row(result.Get());
        while (result->MoveNext() == S_OK) visit(row);
    }

    // The columns of a table as SQLite keeps them (see SecondarySchema.h);
    // createText tells an AUTOINCREMENT key from a plain one.
    static std::vector<std::string> Columns(IDatabase* database, const std::string& table,
                                            const std::string& createText) {
        std::set<std::string> unique;
        ForEachRow(database,
                   "SELECT info.name AS name FROM pragma_index_list('" + table +
                       "') AS list, pragma_index_info(list.name) AS info WHERE list.\"unique\" = 1",
                   [&](const quenna::db::QueryResultHelper& row) { unique.insert(row.GetString("name")); });
        std::vector<std::string> columns;
        ForEachRow(database,
                   "SELECT name, type, CAST(\"notnull\" AS TEXT) AS required, IFNULL(dflt_value, '') AS initial, "
                   "CAST(pk AS TEXT) AS pk FROM pragma_table_info('" + table + "') ORDER BY cid",
                   [&](const quenna::db::QueryResultHelper& row) {
                       const std::string name = row.GetString("name");
                       std::string text = name + " " + row.GetString("type");
                       if (row.GetString("required") == "1") text += " NOT NULL";
                       const std::string initial = row.GetString("initial");
                       if (!initial.empty()) text += " DEFAULT " + initial;
                       if (row.GetString("pk") == "1") {
                           text += createText.find("PRIMARY KEY AUTOINCREMENT") != std::string::npos
                                       ? " PRIMARY KEY AUTOINCREMENT"
                                       : " PRIMARY KEY";
                       }
                       if (unique.count(name) != 0) text += " UNIQUE";
                       columns.push_back(text);
                   });
        return columns;
    }

    static std::vector<std::string> ForeignKeys(IDatabase* database, const std::string& table) {
        std::vector<std::string> keys;
        ForEachRow(database,
                   "SELECT \"from\" AS source, \"table\" AS target, \"to\" AS targetColumn, on_delete AS onDelete "
                   "FROM pragma_foreign_key_list('" + table + "') ORDER BY id, seq",
                   [&](const quenna::db::QueryResultHelper& row) {
                       keys.push_back("FOREIGN KEY (" + row.GetString("source") + ") REFERENCES " +
                                      row.GetString("target") + "(" + row.GetString("targetColumn") +
                                      ") ON DELETE " + row.GetString("onDelete"));
                   });
        return keys;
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

TEST_F(SqliteRepositoryTest, NewFileGetsTheSevenTablesAsWritten) {
    ComPtr<IDatabase> database = NewDatabase();
    ComPtr<IRepository> repository = OpenRepository(CLSID_ProxyRepository, path_, database.Get());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Management", corvane::test::ProxyManagementText},
        {"Shot", corvane::test::ProxyShotText},
        {"Metadata", corvane::test::ProxyMetadataText},
        {"Clip", corvane::test::ProxyClipText},
        {"DownloadShot", corvane::test::ProxyDownloadShotText},
        {"SettledShot", corvane::test::ProxySettledShotText},
        {"DueStep", corvane::test::ProxyDueStepText},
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
    EXPECT_EQ(7u, Tables(database.Get()).size());

    // The row got the local time of its insertion as its creation time.
    ComPtr<IQueryResult> result;
    ASSERT_EQ(S_OK, database->Query("SELECT CreateDateAndTime FROM Shot", result.Put()));
    ASSERT_EQ(S_OK, result->MoveFirst());
    quenna::db::QueryDateTime created{};
    ASSERT_EQ(S_OK, result->GetDateTimeByName("CreateDateAndTime", &created));
    EXPECT_GE(created.year, 2024);
}

TEST_F(SqliteRepositoryTest, AFileWithoutIndexesOrSideTablesGainsThemAndKeepsItsTablesAndRows) {
    // A file as the program wrote it before it made indexes and kept entry times.
    {
        ComPtr<IDatabase> database = NewDatabase();
        ASSERT_EQ(S_OK, database->Open(nullptr, path_.c_str(), nullptr, nullptr));
        for (const char* statement :
             {corvane::test::ProxyManagementText, corvane::test::ProxyShotText, corvane::test::ProxyMetadataText,
              corvane::test::ProxyClipText, corvane::test::ProxyDownloadShotText,
              "INSERT INTO Shot(Name,AssetPath) VALUES('0001','2026/12/13')",
              "INSERT INTO Metadata(ShotID,Memo) VALUES(1,'kept')",
              "INSERT INTO Clip(ShotID,Name,cIndex,AssetPath) VALUES(1,'C0001',0,'2026/12/13/original/C0001.MP4')",
              "INSERT INTO DownloadShot(ShotID,Name) VALUES(1,'0001')"}) {
            ASSERT_EQ(S_OK, database->Execute(statement, nullptr)) << statement;
        }
        ASSERT_EQ(S_OK, database->Close());
    }
    ComPtr<IDatabase> database = NewDatabase();
    ASSERT_EQ(S_OK, database->Open(nullptr, path_.c_str(), nullptr, nullptr));
    const std::vector<std::pair<std::string, std::string>> before = Tables(database.Get());
    ASSERT_EQ(S_OK, database->Close());

    ComPtr<IRepository> repository = OpenRepository(CLSID_ProxyRepository, path_, database.Get());
    std::vector<std::pair<std::string, std::string>> gained = before;
    for (const auto& [name, text] : {std::pair("SettledShot", corvane::test::ProxySettledShotText),
                                     std::pair("DueStep", corvane::test::ProxyDueStepText)}) {
        std::string kept = text;
        kept.erase(kept.find(" IF NOT EXISTS"), std::string(" IF NOT EXISTS").size());
        gained.emplace_back(name, kept);
    }
    EXPECT_EQ(gained, Tables(database.Get())) << "the tables' own texts stay byte for byte; the side tables come last";
    for (const char* table : {"Shot", "Metadata", "Clip", "DownloadShot"}) EXPECT_EQ(1, Count(database.Get(), table));
    ComPtr<IProxyRepository> proxy;
    ASSERT_EQ(S_OK, repository->QueryInterface(IProxyRepository::Iid, proxy.PutVoid()));
    ComPtr<IProxyMetadata> metadata;
    ASSERT_EQ(S_OK, proxy->GetMetadataByShotId(1, metadata.Put()));
    EXPECT_STREQ("kept", metadata->GetMemo());
    // Nothing is kept for the shot the file holds until it is registered; then it is.
    const char* time = "2026-12-13T10:00:00+00:00";
    EXPECT_EQ(S_FALSE, proxy->IsShotEntryTimeKept("0001", time));
    ASSERT_EQ(S_OK, proxy->KeepShotEntryTime("0001", time));
    EXPECT_EQ(S_OK, proxy->IsShotEntryTimeKept("0001", time));

    // Each lookup the repositories make by a column that is no key finds its rows through an index.
    const char* lookups[] = {
        "SELECT * FROM Clip WHERE ShotID = 1 ORDER BY cIndex ASC",
        "SELECT * FROM Metadata WHERE ShotID=1",
        "SELECT * FROM Clip WHERE AssetPath='2026/12/13/original/C0001.MP4'",
        "SELECT COUNT(*) FROM SettledShot INNER JOIN Shot ON Shot.Id=SettledShot.ShotID AND "
        "Shot.Name=SettledShot.Name WHERE SettledShot.Name='0001' AND SettledShot.EntryUpdated='t'",
    };
    for (const char* lookup : lookups) {
        std::string plan;
        ForEachRow(database.Get(), std::string("EXPLAIN QUERY PLAN ") + lookup,
                   [&](const quenna::db::QueryResultHelper& row) { plan += row.GetString("detail") + "; "; });
        EXPECT_NE(std::string::npos, plan.find("USING INDEX")) << lookup << ": " << plan;
        EXPECT_EQ(std::string::npos, plan.find("TEMP B-TREE")) << lookup << ": " << plan;
    }

    // Opened again: nothing more is made.
    std::vector<std::string> indexes;
    const auto readIndexes = [&] {
        std::vector<std::string> names;
        ForEachRow(database.Get(), "SELECT name FROM sqlite_master WHERE type='index' ORDER BY name",
                   [&](const quenna::db::QueryResultHelper& row) { names.push_back(row.GetString("name")); });
        return names;
    };
    indexes = readIndexes();
    ASSERT_EQ(S_OK, repository->Open(nullptr, path_.c_str(), nullptr, nullptr));
    EXPECT_EQ(indexes, readIndexes());
    EXPECT_EQ(gained, Tables(database.Get()));
    EXPECT_EQ(S_OK, proxy->IsShotEntryTimeKept("0001", time)) << "and keeps its rows";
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

TEST_F(SqliteRepositoryTest, SecondaryRepositoriesCreateTheirTablesAsLaidOut) {
    for (const corvane::test::SecondaryRepository& c : corvane::test::SecondaryRepositories()) {
        SCOPED_TRACE(c.name);
        const std::string file = directory_.File(std::string(c.name) + ".sqlite");
        ComPtr<IDatabase> database = NewDatabase();
        ComPtr<IRepository> repository = OpenRepository(*c.classId, file, database.Get());
        const std::vector<std::pair<std::string, std::string>> stored = Tables(database.Get());
        std::vector<std::string> names;
        for (const auto& table : stored) names.push_back(table.first);
        ASSERT_EQ(corvane::test::TableNames(c), names);
        for (size_t i = 0; i < c.tables.size(); ++i) {
            const corvane::test::SecondaryTable& expected = c.tables[i];
            EXPECT_EQ(expected.columns, Columns(database.Get(), expected.name, stored[i].second)) << expected.name;
            EXPECT_EQ(expected.foreignKeys, ForeignKeys(database.Get(), expected.name)) << expected.name;
        }
        EXPECT_EQ(S_OK, repository->Open(nullptr, file.c_str(), nullptr, nullptr));
        EXPECT_EQ(stored, Tables(database.Get()));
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
