// The proxy repository's SQL in both dialects, and its answers to failures,
// against a recording database.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "framework/object/ResultCodes.h"
#include "model/CorvaneModel.h"
#include "model/ModelResultCodes.h"
#include "model/Repository/ProxyInterfaces.h"
#include "tests/model/Repository/FakeDatabase.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Repository;
using corvane::test::FakeDatabase;
using corvane::test::FakeRow;
using quenna::ComPtr;
using quenna::db::DatabaseType;

// A row of every column of the table at its stored default, as SQLite hands it out.
FakeRow DefaultRow(const TableDescriptor& table) {
    // Builds a row from the table's own column list, so a column added to the descriptor reaches
    // these tests without an edit here. The kind of value follows how the column is read, because
    // a text column holding an integer, or the reverse, is answered with an error, as the read
    // failure test shows.
    FakeRow row;
    for (size_t i = 0; i < table.columnCount; ++i) {
        const ColumnDescriptor& column = table.columns[i];
        switch (column.read) {
            case ColumnRead::Text:
            // UnsignedText shares the text branch: such a column must hold a string, and an
            // integer here would make the row unreadable.
            case ColumnRead::UnsignedText: row.emplace_back(column.name, std::string()); break;
            // A date that can be read, unlike the '0000-00-00 00:00:00' that a new record writes
            // for its unset date.
            case ColumnRead::DateTime: row.emplace_back(column.name, std::string("2021-05-01 10:00:00")); break;
            // The remaining kinds are handed out as 64-bit integers, whatever width the record
            // keeps. Narrowing is the repository's work, and the case with a status beyond 32 bits
            // relies on that.
            default: row.emplace_back(column.name, int64_t{0}); break;
        }
    }
    return row;
}

// Works on its own copy of the row, so one base row can serve several cases. A column name that
// the row lacks changes nothing and reports nothing, so a misspelt name gives back the base row.
// Names must be unique within the row, since the value is moved into the column that matches.
FakeRow With(FakeRow row, const std::string& column, corvane::test::FakeValue value) {
    for (auto& [name, held] : row) {
        if (name == column) held = std::move(value);
    }
    return row;
}

// The counterpart of With for a column that is absent altogether, which the repository answers
// differently from a value of the wrong type. It also works on a copy and returns the row as it
// was when the name is not found.
FakeRow Without(FakeRow row, const std::string& column) {
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (it->first == column) {
            // Erasing invalidates the iterator, so the loop has to end here and must not step on.
            row.erase(it);
            break;
        }
    }
    return row;
}

// Creates the repository through the model's factory function, by class id and interface id, so
// the tests see only the interface. The check is an EXPECT because an ASSERT can't be used in a
// function that returns a value; after a failed creation the caller still gets the pointer and
// goes on with it.
ComPtr<IProxyRepository> NewRepository() {
    ComPtr<IProxyRepository> repository;
    EXPECT_EQ(S_OK, CorvaneModel_CreateInstance(CLSID_ProxyRepository, IProxyRepository::Iid, repository.PutVoid()));
    return repository;
}

// Fixture with an opened repository on a recording database. A test arranges rows or failures on
// database_, runs an operation on repository_, then compares the statements or calls recorded.
// SQLite statements are expected unless a test calls SetType.
class ProxyStatementTest : public ::testing::Test {
protected:
    // Both members are initialised before this body runs, so the database can be handed over at
    // once. The database has to be set before Open, which works on it.
    ProxyStatementTest() {
        repository_->SetDatabase(database_.Get());
        EXPECT_EQ(S_OK, repository_->Open(nullptr, "ProxyDB.sqlite", nullptr, nullptr));
        // Drops whatever opening recorded, so that a test can compare the whole list of calls with
        // its own expectations.
        database_->ClearCalls();
    }

    template <class I>
    ComPtr<I> NewRecord(int32_t type) {
        ComPtr<I> record;
        EXPECT_EQ(S_OK, repository_->CreateDataAs(type, I::Iid, record.PutVoid()));
        return record;
    }

    ComPtr<FakeDatabase> database_ = quenna::MakeObject<FakeDatabase>();
    ComPtr<IProxyRepository> repository_ = NewRepository();
};

// Runs each lookup of a single row against three database types. SQLite limits the result with
// LIMIT 1 at the end, while the other two types share one form with TOP(1) after SELECT. No rows
// are arranged, so each lookup also shows the answer for a row that isn't found.
TEST_F(ProxyStatementTest, SingleRowReadsUseTheDialectOfTheDatabaseType) {
    const struct {
        const char* operation;
        std::function<HRESULT(IProxyRepository*)> run;
        const char* sqlite;
        const char* other;
    } cases[] = {
        {"GetShotByName",
         [](IProxyRepository* r) {
             ComPtr<IProxyShotData> o;
             return r->GetShotByName("0001", o.Put());
         },
         "SELECT * FROM Shot WHERE Name='0001' LIMIT 1", "SELECT TOP(1) * FROM Shot WHERE Name='0001'"},
        {"GetShotById",
         [](IProxyRepository* r) {
             ComPtr<IProxyShotData> o;
             return r->GetShotById(7, o.Put());
         },
         "SELECT * FROM Shot WHERE Id=7 LIMIT 1", "SELECT TOP(1) * FROM Shot WHERE Id=7"},
        {"GetMetadataByShotId",
         [](IProxyRepository* r) {
             ComPtr<IProxyMetadata> o;
             // A negative key shows that the number is written with its sign, giving ShotID=-7.
             return r->GetMetadataByShotId(-7, o.Put());
         },
         "SELECT * FROM Metadata WHERE ShotID=-7 LIMIT 1", "SELECT TOP(1) * FROM Metadata WHERE ShotID=-7"},
        {"GetClipByName",
         [](IProxyRepository* r) {
             ComPtr<IProxyClipData> o;
             return r->GetClipByName("C1", o.Put());
         },
         "SELECT * FROM Clip WHERE Name='C1' LIMIT 1", "SELECT TOP(1) * FROM Clip WHERE Name='C1'"},
        {"GetClipById",
         [](IProxyRepository* r) {
             ComPtr<IProxyClipData> o;
             // The largest 64-bit value, 9223372036854775807, would come out changed if the id
             // passed through a narrower type on its way into the statement.
             return r->GetClipById(INT64_MAX, o.Put());
         },
         "SELECT * FROM Clip WHERE Id=9223372036854775807 LIMIT 1",
         "SELECT TOP(1) * FROM Clip WHERE Id=9223372036854775807"},
        {"GetDownloadShotByShotId",
         [](IProxyRepository* r) {
             ComPtr<IProxyDownloadShotData> o;
             return r->GetDownloadShotByShotId(7, o.Put());
         },
         "SELECT * FROM DownloadShot WHERE ShotID=7 LIMIT 1", "SELECT TOP(1) * FROM DownloadShot WHERE ShotID=7"},
    };
    for (const DatabaseType type : {quenna::db::DatabaseTypeSqlite, quenna::db::DatabaseTypePostgreSql,
                                    quenna::db::DatabaseTypeMySql}) {
        database_->SetType(type);
        for (const auto& c : cases) {
            // Clearing before each run leaves exactly one statement to compare, which also proves
            // that a lookup runs no second query.
            database_->ClearCalls();
            // S_FALSE is the answer for no matching row. It is a success code, so a caller that
            // tests only for failure would go on with a null record.
            EXPECT_EQ(S_FALSE, c.run(repository_.Get())) << c.operation << " type " << type;
            // The comparison with 1 picks the SQLite text, so this line depends on
            // DatabaseTypeSqlite having that value.
            EXPECT_EQ(std::vector<std::string>{type == 1 ? c.sqlite : c.other}, database_->Statements())
                << c.operation << " type " << type;
        }
    }
}

TEST_F(ProxyStatementTest, TextIsQuotedForTheDialect) {
    // Holds both characters that matter for quoting: a quote in the middle and a backslash, once
    // inside the text and once at its very end. In MySQL an undoubled backslash at the end would
    // escape the closing quote and run the text on into the rest of the statement.
    const char* name = "it's C:\\dir\\";
    const struct {
        DatabaseType type;
        const char* select;
        // The name as a complete literal. A quote is doubled for all three types, but backslashes
        // are doubled for MySQL alone; SQLite and PostgreSQL take them as ordinary characters, so
        // doubling there would change the stored name.
        const char* quotedName;
    } cases[] = {
        {quenna::db::DatabaseTypeSqlite, "SELECT * FROM Shot WHERE Name='it''s C:\\dir\\' LIMIT 1",
         "'it''s C:\\dir\\'"},
        {quenna::db::DatabaseTypePostgreSql, "SELECT TOP(1) * FROM Shot WHERE Name='it''s C:\\dir\\'",
         "'it''s C:\\dir\\'"},
        {quenna::db::DatabaseTypeMySql, "SELECT TOP(1) * FROM Shot WHERE Name='it''s C:\\\\dir\\\\'",
         "'it''s C:\\\\dir\\\\'"},
    };
    for (const auto& c : cases) {
        database_->SetType(c.type);
        database_->ClearCalls();
        ComPtr<IProxyShotData> found;
        EXPECT_EQ(S_FALSE, repository_->GetShotByName(name, found.Put()));
        ComPtr<IProxyShotData> shot = NewRecord<IProxyShotData>(ProxyShotType);
        shot->SetName(name);
        shot->SetAssetPath("'");
        // With no rows arranged, SaveShot finds no existing row, inserts, and then gets no row
        // when it asks for the new id. Only that last step fails, so the INSERT is still recorded
        // and can be checked below.
        EXPECT_EQ(E_FAIL, repository_->SaveShot(shot.Get())) << "the fake has no id to hand out";
        const std::vector<std::string> statements = database_->Statements();
        // The four are, in order, the lookup by name, SaveShot's own search for an existing row,
        // the INSERT and the query for the new id. The indexes used below depend on this order.
        ASSERT_EQ(4u, statements.size()) << c.type;
        EXPECT_EQ(c.select, statements[0]);
        EXPECT_EQ(0u, statements[2].find(std::string("INSERT INTO Shot(Name,") + "CreateDateAndTime,"));
        // The three values after the name are the unset date, written as '0000-00-00 00:00:00',
        // and two zero numbers. Matching them together with the name ties the quoted text to its
        // place as the first value.
        EXPECT_NE(std::string::npos,
                  statements[2].find(std::string(")VALUES(") + c.quotedName + ",'0000-00-00 00:00:00',0,0,"))
            << statements[2];
        // The asset path of one quote becomes four characters: the enclosing pair with a doubled
        // quote between them. It is the last value but one in the list.
        EXPECT_NE(std::string::npos, statements[2].find(",'''',0);")) << statements[2];
        // Only SQLite is asked for last_insert_rowid(); the other two types share
        // LAST_INSERT_ID().
        EXPECT_EQ(c.type == 1 ? "SELECT last_insert_rowid()" : "SELECT LAST_INSERT_ID()", statements[3]);
    }
}

TEST_F(ProxyStatementTest, InsertsWriteEveryColumnButIdAndTakeTheNewId) {
    // The first argument is matched as a part of the statement, so this row answers SELECT
    // last_insert_rowid(). It stays arranged after ClearCalls, which is why the metadata saved
    // later in this test receives 42 as well.
    database_->SetRows("last_insert_rowid", {{{"last_insert_rowid()", int64_t{42}}}});
    ComPtr<IProxyClipData> clip = NewRecord<IProxyClipData>(ProxyClipType);
    clip->SetShotID(3);
    clip->SetName("C'1");
    clip->SetStatus(ClipStatus::Downloaded);
    // The smallest 64-bit value has no positive counterpart, so code that negated it and put a
    // minus sign in front would overflow.
    clip->SetContentSize(INT64_MIN);
    ASSERT_EQ(S_OK, repository_->SaveClip(clip.Get()));
    // SaveClip writes the new id back into the caller's record. With its Id no longer 0, saving
    // the same record again would search for row 42 instead of row 0.
    EXPECT_EQ(42, clip->GetId());
    // Saving is search, then insert, then id. The search uses Id 0 because the record is new, and
    // finds nothing. The INSERT names its columns and leaves out Id, which the database assigns;
    // Downloaded is written as 2 and the quote in C'1 is doubled.
    EXPECT_EQ(
        (std::vector<std::string>{
            "SELECT * FROM Clip WHERE Id=0 LIMIT 1",
            "INSERT INTO Clip(ShotID,Name,cIndex,ClipName,GlobalClipID,NextGlobalClipID,OffsetInShot,Duration,"
            "Status,ContentSize,DownloadSize,AssetPath)VALUES(3,'C''1',0,'','','',0,0,2,-9223372036854775808,0,'')",
            "SELECT last_insert_rowid()"}),
        database_->Statements());

    // Metadata takes the shot key as its ShotID, whatever the record held.
    database_->ClearCalls();
    ComPtr<IProxyMetadata> metadata = NewRecord<IProxyMetadata>(ProxyMetadataType);
    metadata->SetShotID(99);
    metadata->SetShotMark(true);
    // 4000000000 is above the signed 32-bit maximum of 2147483647 and would turn negative in a
    // signed conversion. The expected statement has it as quoted text, '4000000000'.
    metadata->SetSceneNumber(4000000000u);
    ASSERT_EQ(S_OK, repository_->SaveMetadata(12, metadata.Get()));
    // The key passed to SaveMetadata replaces the 99 in the record itself as well as in the
    // statement, so the caller's object changes.
    EXPECT_EQ(12, metadata->GetShotID());
    EXPECT_EQ(42, metadata->GetId());
    const std::vector<std::string> statements = database_->Statements();
    ASSERT_EQ(3u, statements.size());
    EXPECT_EQ("SELECT * FROM Metadata WHERE ShotID=12 LIMIT 1", statements[0]);
    const std::string& insert = statements[1];
    EXPECT_EQ(0u, insert.find("INSERT INTO Metadata(ShotID,CreateDate,Media,")) << insert;
    // The first value is the key 12, not 99, followed by the empty CreateDate and Media.
    EXPECT_NE(std::string::npos, insert.find(")VALUES(12,'','',")) << insert;
    EXPECT_NE(std::string::npos, insert.find(",1,'','','','','','','','','4000000000','0',")) << insert;
    // Checks the end on its own, because the long value list in between is only sampled: the
    // statement must close its bracket and end with a semicolon.
    EXPECT_EQ(");", insert.substr(insert.size() - 2));
}

TEST_F(ProxyStatementTest, SavingAnExistingRowUpdatesEveryWritableColumn) {
    // One row in the answer to the search is enough to turn the save into an update. The row holds
    // nothing but Id, so the save depends on the row being there and not on its other columns.
    database_->SetRows("FROM DownloadShot WHERE ShotID=9", {corvane::test::FakeRow{{"Id", int64_t{1}}}});
    ComPtr<IProxyDownloadShotData> download = NewRecord<IProxyDownloadShotData>(ProxyDownloadShotType);
    download->SetShotID(9);
    // A download record is found and updated by its ShotID. The differing Id of 77 must appear
    // neither in the WHERE part nor among the assignments.
    download->SetId(77);  // not the key
    ASSERT_EQ(S_OK, repository_->SaveDownloadShot(download.Get()));
    const std::vector<std::string> statements = database_->Statements();
    // Search and update only: an existing row needs no query for a new id.
    ASSERT_EQ(2u, statements.size());
    const std::string& update = statements[1];
    EXPECT_EQ(0u, update.find("UPDATE DownloadShot SET Name='',UploadDate='',CreateDateAndTime='0000-00-00 00:00:00',"
                              "Duration=0,"))
        << update;
    // The expected ending is 29 characters long: 14 for the last assignment with its comma and 15
    // for the WHERE part. A change to the text needs the length changed with it.
    EXPECT_EQ(",SuspendFlag=0 WHERE ShotID=9", update.substr(update.size() - 29)) << update;
    // Assignments are counted by the commas between them, 30 commas for 31 columns. This works
    // because none of the default values contains a comma.
    EXPECT_EQ(30, std::count(update.begin(), update.end(), ',')) << "31 assignments";
    EXPECT_EQ(std::string::npos, update.find("ShotID=", 0, update.size() - 9)) << "ShotID is never assigned";
    // The search is case sensitive, so the ShotID= in the WHERE part, with its capital D, is not
    // mistaken for an assignment of Id.
    EXPECT_EQ(std::string::npos, update.find("Id=")) << update;
}

TEST_F(ProxyStatementTest, UpdatesWriteTheListedColumnsInOrder) {
    ComPtr<IProxyShotData> shot = NewRecord<IProxyShotData>(ProxyShotType);
    shot->SetPublished(true);
    shot->SetStatus(ShotStatus::Downloading);
    // The date is written from its own fields as 05:06:07; the last value, 540, neither shifts the
    // time nor appears in the text.
    const DateTimeOffset created{2021, 3, 4, 5, 6, 7, 540};
    shot->SetCreateDateAndTime(&created);
    ComPtr<IProxyClipData> clip = NewRecord<IProxyClipData>(ProxyClipType);
    clip->SetStatus(ClipStatus::Downloaded);
    ComPtr<IProxyMetadata> metadata = NewRecord<IProxyMetadata>(ProxyMetadataType);
    metadata->SetTakeNumber(4000000000u);

    // Status is listed twice and comes out twice, so the list is followed as given, without
    // sorting or removing duplicates. SQL accepts this here because both assignments carry the
    // same value from the one record.
    const int32_t shotIds[] = {ShotColumn::Status, ShotColumn::Published, ShotColumn::Status,
                               ShotColumn::CreateDateAndTime};
    ASSERT_EQ(S_OK, repository_->UpdateShot(1, shot.Get(), shotIds, 4));
    ASSERT_EQ(S_OK, repository_->UpdateClipFields(5, clip.Get(), ClipColumn::Status));
    // Metadata is addressed by the key of its shot, so the 3 ends up in WHERE ShotID=3, while
    // shots and clips are addressed by their own Id. The unsigned take number is quoted as text.
    ASSERT_EQ(S_OK, repository_->UpdateMetadataFields(3, metadata.Get(), MetadataColumn::TakeNumber));
    EXPECT_EQ((std::vector<std::string>{
                  "UPDATE Shot SET Status=2,Published=1,Status=2,CreateDateAndTime='2021-03-04 05:06:07' WHERE Id=1",
                  "UPDATE Clip SET Status=2 WHERE Id=5", "UPDATE Metadata SET TakeNumber='4000000000' WHERE ShotID=3"}),
              database_->Statements());

    // A null list or a count below 1 writes every writable column.
    database_->ClearCalls();
    // The list itself is valid, but the count of 0 means that it is not read and all writable
    // columns are written.
    ASSERT_EQ(S_OK, repository_->UpdateShot(1, shot.Get(), shotIds, 0));
    // The reverse case: the list is null and the count is 3, so the count must not lead to a read
    // through the null pointer.
    ASSERT_EQ(S_OK, repository_->UpdateClip(5, clip.Get(), nullptr, 3));
    const std::vector<std::string> statements = database_->Statements();
    ASSERT_EQ(2u, statements.size());
    EXPECT_EQ(0u, statements[0].find("UPDATE Shot SET Name='',CreateDateAndTime='2021-03-04 05:06:07',Duration=0,"
                                     "Published=1,"));
    // ShotID counts as writable for a clip, so a full update from a record with defaults sets it
    // to 0 and cuts the clip's tie to its shot. To change single fields, pass their columns. Id is
    // the key and is left out of the assignments.
    EXPECT_EQ("UPDATE Clip SET ShotID=0,Name='',cIndex=0,ClipName='',GlobalClipID='',NextGlobalClipID='',"
              "OffsetInShot=0,Duration=0,Status=2,ContentSize=0,DownloadSize=0,AssetPath='' WHERE Id=5",
              statements[1]);
}

// A state and the shot's due step go in one transaction. The due step is
// made from the row as it is, so a shot without that row gets none; a
// failure anywhere undoes the state too.
TEST_F(ProxyStatementTest, AStateIsWrittenWithItsShotsDueStepInOneTransaction) {
    // The records supply only the Status value: Downloaded is written as 3 for a shot and Combined
    // as 5 for a download. Other columns stay out of the UPDATE because the lists below name
    // Status alone.
    ComPtr<IProxyShotData> shot = NewRecord<IProxyShotData>(ProxyShotType);
    shot->SetStatus(ShotStatus::Downloaded);
    ComPtr<IProxyDownloadShotData> download = NewRecord<IProxyDownloadShotData>(ProxyDownloadShotType);
    download->SetStatus(ShotStatus::Combined);
    const int32_t shotStatus[] = {ShotColumn::Status};
    const int32_t combineStatus[] = {DownloadShotColumn::Status};
    const struct {
        const char* name;
        std::function<HRESULT()> write;
        // The complete record of calls, so the bounds of the transaction are compared too. The old
        // due step is deleted before the new one is inserted, which leaves a shot with one due
        // step at most. EndedStep::None ends after the delete. TakeDueStep is a single statement,
        // has no transaction, and removes the row only if it still holds the step asked for.
        std::vector<std::string> calls;
    } cases[] = {
        {"downloaded",
         [&] { return repository_->UpdateShotWithDueStep(7, shot.Get(), shotStatus, 1, EndedStep::Download); },
         {"BeginTransaction", "Execute UPDATE Shot SET Status=3 WHERE Id=7",
          "Execute DELETE FROM DueStep WHERE ShotID=7",
          "Execute INSERT INTO DueStep(ShotID,EndedStep)SELECT Id,1 FROM Shot WHERE Id=7", "Commit"}},
        {"combined",
         [&] {
             return repository_->UpdateDownloadShotWithDueStep(7, download.Get(), combineStatus, 1,
                                                               EndedStep::RelayedCombine);
         },
         {"BeginTransaction", "Execute UPDATE DownloadShot SET Status=5 WHERE ShotID=7",
          "Execute DELETE FROM DueStep WHERE ShotID=7",
          "Execute INSERT INTO DueStep(ShotID,EndedStep)SELECT ShotID,3 FROM DownloadShot WHERE ShotID=7", "Commit"}},
        {"the next step requested",
         [&] {
             // None means that nothing is due any more: the earlier step is removed with the state
             // change and no new one is inserted.
             return repository_->UpdateDownloadShotWithDueStep(7, download.Get(), combineStatus, 1, EndedStep::None);
         },
         {"BeginTransaction", "Execute UPDATE DownloadShot SET Status=5 WHERE ShotID=7",
          "Execute DELETE FROM DueStep WHERE ShotID=7", "Commit"}},
        {"found not to follow", [&] { return repository_->TakeDueStep(7, EndedStep::Combine); },
         {"Execute DELETE FROM DueStep WHERE ShotID=7 AND EndedStep=2"}},
    };
    for (const auto& c : cases) {
        database_->ClearCalls();
        EXPECT_EQ(S_OK, c.write()) << c.name;
        EXPECT_EQ(c.calls, database_->Calls()) << c.name;
    }

    // The three texts are the statements of the transaction in their order, so the failure is
    // tried at the first, the middle and the last one.
    for (const char* failing : {"UPDATE Shot", "DELETE FROM DueStep", "INSERT INTO DueStep"}) {
        // A new database for each failure keeps the one arranged before from stopping the next run
        // early. The repository has to be opened again after the exchange.
        ComPtr<FakeDatabase> database = quenna::MakeObject<FakeDatabase>();
        repository_->SetDatabase(database.Get());
        ASSERT_EQ(S_OK, repository_->Open(nullptr, "ProxyDB.sqlite", nullptr, nullptr));
        database->FailStatement(failing, quenna::QUENNA_E_DB_STATEMENT);
        EXPECT_EQ(quenna::QUENNA_E_DB_STATEMENT,
                  repository_->UpdateShotWithDueStep(7, shot.Get(), shotStatus, 1, EndedStep::Download))
            << failing;
        EXPECT_EQ("Rollback", database->Calls().back()) << failing;
        EXPECT_EQ(0, database->Count("Commit")) << failing;
        // A depth of 0 means that no transaction is left open. One left open would take later
        // statements into it.
        EXPECT_EQ(0, database->Depth()) << failing;
    }
}

TEST_F(ProxyStatementTest, UpdatesOfColumnsThatCannotBeWrittenRunNothing) {
    ComPtr<IProxyShotData> shot = NewRecord<IProxyShotData>(ProxyShotType);
    ComPtr<IProxyMetadata> metadata = NewRecord<IProxyMetadata>(ProxyMetadataType);
    ComPtr<IProxyClipData> clip = NewRecord<IProxyClipData>(ProxyClipType);
    ComPtr<IProxyDownloadShotData> download = NewRecord<IProxyDownloadShotData>(ProxyDownloadShotType);
    const struct {
        const char* name;
        // Column numbers start at 1 with Id, and the first number past the end depends on the
        // table. For a clip, Id and its 12 writable columns make 13, so 14 is the first invalid
        // one; for a download, Id, ShotID and 31 others make 33, so 34 is. These values must move
        // when a table gains a column.
        std::vector<int32_t> ids;
        // The count is written out in each lambda and must equal the length of ids. Where two ids
        // are given, the first is valid, so the whole list has to be checked before anything is
        // run.
        std::function<HRESULT(const std::vector<int32_t>&)> update;
    } cases[] = {
        {"Shot Id", {1}, [&](const auto& ids) { return repository_->UpdateShot(1, shot.Get(), ids.data(), 1); }},
        {"Shot past the end",
         {2, 29},
         [&](const auto& ids) { return repository_->UpdateShot(1, shot.Get(), ids.data(), 2); }},
        {"Metadata Id",
         {1},
         [&](const auto& ids) { return repository_->UpdateMetadataFields(1, metadata.Get(), ids[0]); }},
        {"Metadata past the end",
         {41},
         [&](const auto& ids) { return repository_->UpdateMetadata(1, metadata.Get(), ids.data(), 1); }},
        {"Clip zero", {10, 0}, [&](const auto& ids) { return repository_->UpdateClip(1, clip.Get(), ids.data(), 2); }},
        {"Clip past the end",
         {14},
         [&](const auto& ids) { return repository_->UpdateClipFields(1, clip.Get(), ids[0]); }},
        {"DownloadShot ShotID",
         {3, 2},
         [&](const auto& ids) { return repository_->UpdateDownloadShot(1, download.Get(), ids.data(), 2); }},
        {"DownloadShot past the end",
         {34},
         [&](const auto& ids) { return repository_->UpdateDownloadShotFields(1, download.Get(), ids[0]); }},
        {"negative", {-1}, [&](const auto& ids) { return repository_->UpdateShotFields(1, shot.Get(), ids[0]); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(E_INVALIDARG, c.update(c.ids)) << c.name;
    }
    // The columns are judged before the database is touched, so not even a transaction has been
    // begun. One bad column refuses the whole update; the valid ones beside it are not written.
    EXPECT_TRUE(database_->Calls().empty());
}

TEST_F(ProxyStatementTest, ListsAndCountsRunTheirStatements) {
    // The date used for both range operations. A side left open is filled with a fixed limit,
    // 1971-01-01 00:00:00 below and 3000-12-31 23:59:59 above, so the statement has the same
    // BETWEEN form either way.
    const DateTimeOffset day{2021, 5, 1, 10, 0, 0, 540};
    // Starts at -1, which is not a possible count, so that the 3 found at the end must have come
    // from a counting operation.
    int64_t count = -1;
    const struct {
        const char* operation;
        std::function<HRESULT()> run;
        const char* statement;
    } cases[] = {
        {"CountShots", [&] { return repository_->CountShots(&count); }, "SELECT COUNT(*) FROM Shot"},
        {"CountClips", [&] { return repository_->CountClips(7, &count); }, "SELECT COUNT(*) FROM Clip WHERE ShotID=7"},
        {"CountDownloadShots", [&] { return repository_->CountDownloadShots(&count); },
         "SELECT COUNT(*) FROM DownloadShot"},
        {"GetShotsByStatus",
         [&] { ComPtr<IRepositoryDataList> l; return repository_->GetShotsByStatus(2, l.Put()); },
         "SELECT * FROM Shot WHERE Status = 2"},
        {"GetAllShots", [&] { ComPtr<IRepositoryDataList> l; return repository_->GetAllShots(l.Put()); },
         "SELECT * FROM Shot"},
        {"GetShots from", [&] { ComPtr<IRepositoryDataList> l; return repository_->GetShots(&day, nullptr, l.Put()); },
         "SELECT * FROM Shot WHERE CreateDateAndTime BETWEEN datetime('2021-05-01 10:00:00') AND "
         "datetime('3000-12-31 23:59:59')"},
        {"GetShots to", [&] { ComPtr<IRepositoryDataList> l; return repository_->GetShots(nullptr, &day, l.Put()); },
         "SELECT * FROM Shot WHERE CreateDateAndTime BETWEEN datetime('1971-01-01 00:00:00') AND "
         "datetime('2021-05-01 10:00:00')"},
        {"GetClipsByStatus",
         [&] { ComPtr<IRepositoryDataList> l; return repository_->GetClipsByStatus(1, l.Put()); },
         "SELECT * FROM Clip WHERE Status=1 ORDER BY Id ASC"},
        {"GetClipsByShotId",
         [&] { ComPtr<IRepositoryDataList> l; return repository_->GetClipsByShotId(7, l.Put()); },
         "SELECT * FROM Clip WHERE ShotID = 7 ORDER BY cIndex ASC"},
        {"GetClipsByAssetPath",
         [&] { ComPtr<IRepositoryDataList> l; return repository_->GetClipsByAssetPath("a/it's.MP4", l.Put()); },
         "SELECT * FROM Clip WHERE AssetPath='a/it''s.MP4' ORDER BY Id ASC"},
        {"GetDownloadShotsByStatus",
         [&] { ComPtr<IRepositoryDataList> l; return repository_->GetDownloadShotsByStatus(5, l.Put()); },
         "SELECT * FROM DownloadShot WHERE Status = 5"},
        {"GetDownloadShotsAll",
         [&] { ComPtr<IRepositoryDataList> l; return repository_->GetDownloadShotsAll(l.Put()); },
         "SELECT * FROM DownloadShot"},
        {"GetAllDownloadShots range",
         [&] { ComPtr<IRepositoryDataList> l; return repository_->GetAllDownloadShots(&day, &day, l.Put()); },
         "SELECT * FROM DownloadShot WHERE CreateDateAndTime BETWEEN datetime('2021-05-01 10:00:00') AND "
         "datetime('2021-05-01 10:00:00')"},
        {"GetDownloadShotsWithDueStep",
         [&] {
             ComPtr<IRepositoryDataList> l;
             // The step selects shots through the DueStep table, with RelayedCombine written as 3.
             // The order by ShotID makes the list's order definite, which the database would
             // otherwise be free to choose.
             return repository_->GetDownloadShotsWithDueStep(EndedStep::RelayedCombine, l.Put());
         },
         "SELECT * FROM DownloadShot WHERE ShotID IN(SELECT ShotID FROM DueStep WHERE EndedStep=3) ORDER BY ShotID "
         "ASC"},
        {"GetDownloadShotsWithUnknownUploadDate",
         [&] {
             ComPtr<IRepositoryDataList> l;
             // Looks for NULL, the value MarkUploadDateUnknown writes. An empty UploadDate, which
             // a newly saved record has, is a different state and is not listed.
             return repository_->GetDownloadShotsWithUnknownUploadDate(l.Put());
         },
         "SELECT * FROM DownloadShot WHERE UploadDate IS NULL ORDER BY ShotID ASC"},
        {"MarkUploadDateUnknown", [&] { return repository_->MarkUploadDateUnknown(7); },
         "UPDATE DownloadShot SET UploadDate=NULL WHERE ShotID=7"},
        {"IsShotEntryTimeKept", [&] { return repository_->IsShotEntryTimeKept("it's", "2024-05-01T10:20:30+09:00"); },
         "SELECT COUNT(*) FROM SettledShot INNER JOIN Shot ON Shot.Id=SettledShot.ShotID AND "
         "Shot.Name=SettledShot.Name WHERE SettledShot.Name='it''s' AND "
         "SettledShot.EntryUpdated='2024-05-01T10:20:30+09:00'"},
    };
    // Answers each statement that contains COUNT(*), so the three counts and also
    // IsShotEntryTimeKept, which gives S_OK because the count is not 0. Its join compares both the
    // id and the name, so a kept time no longer counts once its shot is gone or has another name.
    // The lists get no rows, and an empty list is still S_OK.
    database_->SetRows("COUNT(*)", {{{"COUNT(*)", int64_t{3}}}});
    for (const auto& c : cases) {
        database_->ClearCalls();
        EXPECT_EQ(S_OK, c.run()) << c.operation;
        EXPECT_EQ(std::vector<std::string>{c.statement}, database_->Statements()) << c.operation;
    }
    EXPECT_EQ(3, count);

    // A date range needs SQLite; other types run nothing.
    for (const DatabaseType type : {quenna::db::DatabaseTypePostgreSql, quenna::db::DatabaseTypeMySql}) {
        database_->SetType(type);
        database_->ClearCalls();
        // A pointer that is neither null nor valid shows whether the method sets its out parameter
        // even when it refuses. It must not be dereferenced or released.
        IRepositoryDataList* list = reinterpret_cast<IRepositoryDataList*>(0x1);
        EXPECT_EQ(E_NOTIMPL, repository_->GetShots(&day, nullptr, &list));
        EXPECT_EQ(nullptr, list);
        EXPECT_EQ(E_NOTIMPL, repository_->GetAllDownloadShots(nullptr, &day, &list));
        // The ranges rely on SQLite's datetime() function, so the type is checked before a
        // statement is sent.
        EXPECT_TRUE(database_->Calls().empty());
        // Listing without a range works for the same types, so only the range is refused. The raw
        // pointer now owns a reference, hence the Release below.
        ASSERT_EQ(S_OK, repository_->GetAllShots(&list));
        EXPECT_EQ(0, list->GetCount());
        list->Release();
    }
}

TEST_F(ProxyStatementTest, ReadFailuresBecomeCodesAndLeaveNothingBehind) {
    // One good row as the base; each case spoils a single column of it, so the code returned can
    // only come from that column.
    const FakeRow shotRow = With(DefaultRow(ShotTable), "Name", std::string("0001"));
    const struct {
        const char* name;
        // The single read looks at the first row alone while the list reads them all. With a good
        // row followed by a bad one the single read succeeds and the list fails, which also shows
        // that a list is not handed out in part.
        std::vector<FakeRow> rows;
        HRESULT single;  // GetShotById on the first row
        HRESULT list;    // GetAllShots on all rows
    } cases[] = {
        {"readable rows", {shotRow, shotRow}, S_OK, S_OK},
        {"a missing column", {shotRow, Without(shotRow, "Duration")}, S_OK, quenna::QUENNA_E_DATABASE},
        {"an integer that is text", {With(shotRow, "Status", std::string("2"))}, quenna::QUENNA_E_DB_CONVERSION,
         quenna::QUENNA_E_DB_CONVERSION},
        {"a text that is an integer", {shotRow, With(shotRow, "Name", int64_t{1})}, S_OK, E_INVALIDARG},
        {"a status beyond 32 bits", {With(shotRow, "Status", int64_t{1} << 40)}, quenna::QUENNA_E_DB_CONVERSION,
         quenna::QUENNA_E_DB_CONVERSION},
        {"an unreadable date", {With(shotRow, "CreateDateAndTime", std::string("0000-00-00 00:00:00"))}, S_OK, S_OK},
    };
    for (const auto& c : cases) {
        // The first rows set for a statement are the ones that count, so each case needs a
        // database of its own.
        ComPtr<FakeDatabase> database = quenna::MakeObject<FakeDatabase>();
        repository_->SetDatabase(database.Get());
        ASSERT_EQ(S_OK, repository_->Open(nullptr, "ProxyDB.sqlite", nullptr, nullptr));
        // The text matches both reads, SELECT * FROM Shot WHERE Id=1 LIMIT 1 and SELECT * FROM
        // Shot, so one arrangement serves the two of them.
        database->SetRows("FROM Shot", c.rows);
        IProxyShotData* shot = reinterpret_cast<IProxyShotData*>(0x1);
        EXPECT_EQ(c.single, repository_->GetShotById(1, &shot)) << c.name;
        IRepositoryDataList* list = reinterpret_cast<IRepositoryDataList*>(0x1);
        EXPECT_EQ(c.list, repository_->GetAllShots(&list)) << c.name;
        // Only on success does the pointer hold a record that may be read and has to be released.
        // On failure it must have been set from 0x1 to null, so that a caller can't use it by
        // mistake.
        if (c.single == S_OK) {
            EXPECT_STREQ("0001", shot->GetName()) << c.name;
            shot->Release();
        } else {
            EXPECT_EQ(nullptr, shot) << c.name;
        }
        if (c.list == S_OK) {
            EXPECT_EQ(static_cast<int32_t>(c.rows.size()), list->GetCount()) << c.name;
            list->Release();
        } else {
            EXPECT_EQ(nullptr, list) << c.name;
        }
    }
}

TEST_F(ProxyStatementTest, StatementFailuresAreReturnedUnchanged) {
    const HRESULT failure = quenna::QUENNA_E_DB_STATEMENT;
    ComPtr<IProxyShotData> shot = NewRecord<IProxyShotData>(ProxyShotType);

    database_->FailStatement("INSERT INTO Shot", failure);
    EXPECT_EQ(failure, repository_->SaveShot(shot.Get()));
    // A failed insert ends the save. Asking for the id anyway could return that of an earlier
    // insert and give the record a wrong identity.
    EXPECT_EQ(0, database_->Count("Query SELECT last_insert_rowid()"));
    EXPECT_EQ(0, shot->GetId());

    database_->FailStatement("last_insert_rowid", quenna::QUENNA_E_DB_CONNECTION);
    // This failure hits SaveClip at its first search, so the failing id query is not reached and
    // the statement error comes back. SaveMetadata finds no row, inserts, and fails only at the id
    // query, hence the connection error.
    database_->FailStatement("FROM Clip", failure);
    ComPtr<IProxyClipData> clip = NewRecord<IProxyClipData>(ProxyClipType);
    EXPECT_EQ(failure, repository_->SaveClip(clip.Get()));
    ComPtr<IProxyMetadata> metadata = NewRecord<IProxyMetadata>(ProxyMetadataType);
    EXPECT_EQ(quenna::QUENNA_E_DB_CONNECTION, repository_->SaveMetadata(1, metadata.Get()));

    // Counts need their row.
    int64_t count = -1;
    // COUNT(*) gives one row even for an empty table, so a result without a row is an error and
    // not a count of zero. The out value is still set to 0, so the return code must be checked
    // before it is used.
    EXPECT_EQ(E_FAIL, repository_->CountShots(&count));
    EXPECT_EQ(0, count);
    database_->FailStatement("COUNT(*) FROM DownloadShot", failure);
    EXPECT_EQ(failure, repository_->CountDownloadShots(&count));
    ComPtr<IRepositoryDataList> list;
    EXPECT_EQ(failure, repository_->GetClipsByShotId(1, list.Put()));
}

TEST_F(ProxyStatementTest, DeletingEverythingStopsAtTheFirstFailure) {
    // Null on both sides means everything, and each table is emptied with one statement instead of
    // shot by shot. SettledShot and DueStep are included, so no kept time or due step outlives the
    // shots.
    ASSERT_EQ(S_OK, repository_->DeleteShots(nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"BeginTransaction", "Execute DELETE FROM Shot", "Execute DELETE FROM Metadata",
                                        "Execute DELETE FROM Clip", "Execute DELETE FROM DownloadShot",
                                        "Execute DELETE FROM SettledShot", "Execute DELETE FROM DueStep", "Commit"}),
              database_->Calls());

    database_->ClearCalls();
    database_->FailStatement("DELETE FROM Clip", quenna::QUENNA_E_DB_STATEMENT);
    // The failure at the third table leaves the remaining three untouched, and the rollback
    // restores the two already emptied.
    EXPECT_EQ(quenna::QUENNA_E_DB_STATEMENT, repository_->DeleteShots(nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"BeginTransaction", "Execute DELETE FROM Shot", "Execute DELETE FROM Metadata",
                                        "Execute DELETE FROM Clip", "Rollback"}),
              database_->Calls());
    EXPECT_EQ(0, database_->Depth());
}

TEST_F(ProxyStatementTest, DeletingADayRangeDeletesEachShotWithItsRows) {
    // Two shots are selected. Only their Id is supplied, because the deletion needs nothing else
    // from the row.
    database_->SetRows("WHERE(CreateDateAndTime", {{{"Id", int64_t{7}}}, {{"Id", int64_t{9}}}});
    // The range works in whole days: 18:00 on 1 May is widened back to 00:00:00 and 06:00 on 2 May
    // forward to 23:59:59. Shots outside the hours passed in are therefore deleted too, as long as
    // they fall on those days.
    const DateTimeOffset from{2021, 5, 1, 18, 0, 0, 540};
    const DateTimeOffset to{2021, 5, 2, 6, 0, 0, 540};
    ASSERT_EQ(S_OK, repository_->DeleteShots(&from, &to));
    // The selection runs inside the transaction, and each shot's own row goes last, after the rows
    // that refer to it. SettledShot is not among the tables here; a kept time left there stops
    // counting, since IsShotEntryTimeKept joins it to the Shot row.
    EXPECT_EQ(
        (std::vector<std::string>{
            "BeginTransaction",
            "Query SELECT * FROM Shot WHERE(CreateDateAndTime BETWEEN '2021-05-01 00:00:00' AND "
            "'2021-05-02 23:59:59');",
            "Execute DELETE FROM Clip WHERE(ShotID=7)", "Execute DELETE FROM Metadata WHERE(ShotID=7)",
            "Execute DELETE FROM DownloadShot WHERE(ShotID=7)", "Execute DELETE FROM DueStep WHERE(ShotID=7)",
            "Execute DELETE FROM Shot WHERE(Id=7)", "Execute DELETE FROM Clip WHERE(ShotID=9)",
            "Execute DELETE FROM Metadata WHERE(ShotID=9)", "Execute DELETE FROM DownloadShot WHERE(ShotID=9)",
            "Execute DELETE FROM DueStep WHERE(ShotID=9)", "Execute DELETE FROM Shot WHERE(Id=9)", "Commit"}),
        database_->Calls());

    // Open sides, and failures: the third statement, the selection, the id, the commit.
    const struct {
        const char* name;
        const DateTimeOffset* from;
        const DateTimeOffset* to;
        std::function<void(FakeDatabase&)> arrange;
        HRESULT result;
        // A full run makes 11: the selection and five deletes for each of the two shots. When the
        // delete from DownloadShot fails, the count is 4: the selection, Clip, Metadata and the
        // failing statement itself.
        int statementsRun;  // statements run, the selection included
        const char* end;
    } cases[] = {
        {"only to", nullptr, &to, [](FakeDatabase&) {}, S_OK, 11, "Commit"},
        {"only from", &from, nullptr, [](FakeDatabase&) {}, S_OK, 11, "Commit"},
        {"third statement fails", &from, &to,
         [](FakeDatabase& d) { d.FailStatement("DELETE FROM DownloadShot", quenna::QUENNA_E_DB_STATEMENT); },
         quenna::QUENNA_E_DB_STATEMENT, 4, "Rollback"},
        {"selection fails", &from, &to,
         [](FakeDatabase& d) { d.FailStatement("WHERE(CreateDateAndTime", quenna::QUENNA_E_DB_CONNECTION); },
         quenna::QUENNA_E_DB_CONNECTION, 1, "Rollback"},
        {"no id", &from, &to,
         [](FakeDatabase& d) { d.SetRows("WHERE(CreateDateAndTime", {{{"Name", std::string("0001")}}}); },
         quenna::QUENNA_E_DATABASE, 1, "Rollback"},
        {"commit fails", &from, &to,
         [](FakeDatabase& d) { d.FailCall("Commit", quenna::QUENNA_E_DB_TRANSACTION); },
         quenna::QUENNA_E_DB_TRANSACTION, 11, "Rollback"},
    };
    for (const auto& c : cases) {
        ComPtr<FakeDatabase> database = quenna::MakeObject<FakeDatabase>();
        repository_->SetDatabase(database.Get());
        ASSERT_EQ(S_OK, repository_->Open(nullptr, "ProxyDB.sqlite", nullptr, nullptr));
        c.arrange(*database);  // before the usual rows: the first rows set for a statement count
        database->SetRows("WHERE(CreateDateAndTime", {{{"Id", int64_t{7}}}, {{"Id", int64_t{9}}}});
        // Leaves out the calls made by Open, so the count of statements covers the deletion alone.
        database->ClearCalls();
        EXPECT_EQ(c.result, repository_->DeleteShots(c.from, c.to)) << c.name;
        EXPECT_EQ(static_cast<size_t>(c.statementsRun), database->Statements().size()) << c.name;
        EXPECT_EQ(c.end, database->Calls().back()) << c.name;
        // One rollback for each failure and none after success. A commit that fails is rolled back
        // as well, as otherwise the transaction would stay open.
        EXPECT_EQ(c.result == S_OK ? 0 : 1, database->Count("Rollback")) << c.name;
        EXPECT_EQ(0, database->Depth()) << c.name;
    }
}

TEST_F(ProxyStatementTest, DeleteShotDeletesOneTablesRowsInATransaction) {
    // The download record takes the due step that lists it along.
    const std::vector<std::string> statements[] = {
        {"DELETE FROM Shot WHERE(Id=7)"},
        {"DELETE FROM Metadata WHERE(ShotID=7)"},
        {"DELETE FROM Clip WHERE(ShotID=7)"},
        {"DELETE FROM DueStep WHERE ShotID IN(SELECT ShotID FROM DownloadShot WHERE Id=7)",
         "DELETE FROM DownloadShot WHERE(Id=7)"}};
    // The type number chooses the table: 1 Shot, 2 Metadata, 3 Clip, 4 DownloadShot. The id means
    // different things: the row's own Id for types 1 and 4, but the ShotID for 2 and 3. For type 4
    // the due step goes first, because its subquery finds the shot through the download row that
    // is deleted next.
    for (int32_t type = 1; type <= 4; ++type) {
        database_->ClearCalls();
        ASSERT_EQ(S_OK, repository_->DeleteShot(7, type));
        std::vector<std::string> expected = {"BeginTransaction"};
        for (const std::string& statement : statements[type - 1]) expected.push_back("Execute " + statement);
        expected.push_back("Commit");
        EXPECT_EQ(expected, database_->Calls()) << type;
    }
    database_->ClearCalls();
    // An unknown type deletes nothing and opens no transaction. The answer S_FALSE is a success
    // code, so only a caller that looks for S_OK notices.
    for (const int32_t type : {0, 5, -1}) EXPECT_EQ(S_FALSE, repository_->DeleteShot(7, type)) << type;
    EXPECT_TRUE(database_->Calls().empty());

    database_->FailStatement("DELETE FROM Clip", quenna::QUENNA_E_DB_STATEMENT);
    EXPECT_EQ(quenna::QUENNA_E_DB_STATEMENT, repository_->DeleteShot(7, ProxyClipType));
    EXPECT_EQ("Rollback", database_->Calls().back());
    database_->FailCall("BeginTransaction", quenna::QUENNA_E_DB_TRANSACTION);
    database_->ClearCalls();
    // When the transaction can't be begun, there is nothing to roll back and no delete may run
    // outside it, so the attempt stays the only call.
    EXPECT_EQ(quenna::QUENNA_E_DB_TRANSACTION, repository_->DeleteShot(7, ProxyShotType));
    EXPECT_EQ(std::vector<std::string>{"BeginTransaction"}, database_->Calls());
}

TEST_F(ProxyStatementTest, AKeptEntryTimeIsReplacedWholeAndAnsweredOnlyWhenItsRowIsFound) {
    const struct {
        DatabaseType type;
        const char* name;
        const char* time;
        // The row is replaced by a delete and an insert, so a name has one kept time. The insert
        // selects from Shot, which supplies the id and writes nothing when no shot has that name;
        // the call still answers S_OK then.
        std::vector<std::string> calls;
    } cases[] = {
        {quenna::db::DatabaseTypeSqlite,
         "it's",
         "2024-05-01T10:20:30+09:00",
         {"BeginTransaction", "Execute DELETE FROM SettledShot WHERE Name='it''s'",
          "Execute INSERT INTO SettledShot(Name,ShotID,EntryUpdated)SELECT Name,Id,'2024-05-01T10:20:30+09:00' FROM "
          "Shot WHERE Name='it''s'",
          "Commit"}},
        {quenna::db::DatabaseTypeMySql,
         "C:\\it's",
         "x'\\",
         {"BeginTransaction", "Execute DELETE FROM SettledShot WHERE Name='C:\\\\it''s'",
          "Execute INSERT INTO SettledShot(Name,ShotID,EntryUpdated)SELECT Name,Id,'x''\\\\' FROM Shot WHERE "
          "Name='C:\\\\it''s'",
          "Commit"}},
        {quenna::db::DatabaseTypeSqlite,
         "0001",
         nullptr,
         {"BeginTransaction", "Execute DELETE FROM SettledShot WHERE Name='0001'", "Commit"}},
    };
    for (const auto& c : cases) {
        database_->SetType(c.type);
        database_->ClearCalls();
        EXPECT_EQ(S_OK, repository_->KeepShotEntryTime(c.name, c.time)) << c.name;
        EXPECT_EQ(c.calls, database_->Calls()) << c.name;
    }

    // A failed write leaves the earlier time forgotten or in place, never half written.
    database_->SetType(quenna::db::DatabaseTypeSqlite);
    database_->ClearCalls();
    // The delete before it has already run at this point, so without the rollback the earlier time
    // would be lost.
    database_->FailStatement("INSERT INTO SettledShot", quenna::QUENNA_E_DB_STATEMENT);
    EXPECT_EQ(quenna::QUENNA_E_DB_STATEMENT, repository_->KeepShotEntryTime("0001", "t"));
    EXPECT_EQ("Rollback", database_->Calls().back());
    EXPECT_EQ(0, database_->Depth());

    // No row counted: not kept; a failed count is the failure.
    database_->SetRows("COUNT(*)", {{{"COUNT(*)", int64_t{0}}}});
    // S_FALSE means that the shot is not settled with this time. It differs from the error below,
    // where nothing is known about it.
    EXPECT_EQ(S_FALSE, repository_->IsShotEntryTimeKept("0001", "t"));
    database_->FailStatement("FROM SettledShot INNER JOIN", quenna::QUENNA_E_DB_CONNECTION);
    EXPECT_EQ(quenna::QUENNA_E_DB_CONNECTION, repository_->IsShotEntryTimeKept("0001", "t"));
}

// A database that fails by throwing, as a broken component might.
class ThrowingDatabase final : public quenna::Implements<quenna::db::IDatabase> {
public:
    // Throws as well, so an operation that asks for the dialect first fails there, before it has a
    // statement to run.
    HRESULT GetDatabaseType(DatabaseType*) override { throw std::runtime_error("broken"); }
    // Open and Close don't throw, so an exception comes from the work of an operation and not from
    // attaching or closing the database.
    HRESULT Open(const char*, const char*, const char*, const char*) override { return S_OK; }
    HRESULT Close() override { return S_OK; }
    HRESULT Execute(const char*, int32_t*) override { throw std::runtime_error("broken"); }
    HRESULT Query(const char*, quenna::db::IQueryResult**) override { throw std::runtime_error("broken"); }
    HRESULT BeginTransaction() override { throw std::runtime_error("broken"); }
    HRESULT Commit() override { throw std::runtime_error("broken"); }
    HRESULT Rollback() override { throw std::runtime_error("broken"); }
};

// Every operation of the interface, with valid arguments, and its out pointer
// (null when it has none).
struct Operation {
    const char* name;
    std::function<HRESULT()> run;
    // The address of a typed pointer, viewed as void**, so that one loop can check results of
    // different interfaces for null.
    void** out;
};

// Fixture that runs the whole interface from one table of calls. It starts without a database; a
// test sets the one it needs, or none. Creating records works without one, so the arguments are
// valid in all three tests.
class EveryOperationTest : public ::testing::Test {
protected:
    template <class I>
    ComPtr<I> NewRecord(int32_t type) {
        ComPtr<I> record;
        EXPECT_EQ(S_OK, repository_->CreateDataAs(type, I::Iid, record.PutVoid()));
        return record;
    }

    // The lambdas capture the fixture's this pointer and the raw repository pointer, so the list
    // must not outlive the fixture. Nothing is run here, but building the list sets the out
    // members to 0x1, so it should be built before the operations run.
    std::vector<Operation> Operations() {
        IProxyRepository* r = repository_.Get();
        // Marks the typed pointer as set, then hands on its address. For an IProxyShotData** the
        // cast type works out as IProxyShotData*, so one lambda serves all the interfaces.
        const auto out = [](auto** pointer) {
            *pointer = reinterpret_cast<std::remove_pointer_t<decltype(pointer)>>(0x1);
            return reinterpret_cast<void**>(pointer);
        };
        return {
            {"CountShots", [=] { return r->CountShots(&count_); }, nullptr},
            {"GetShotByName", [=] { return r->GetShotByName("0001", &shot_); }, out(&shot_)},
            {"GetShotById", [=] { return r->GetShotById(1, &shot_); }, out(&shot_)},
            {"GetShotsByStatus", [=] { return r->GetShotsByStatus(1, &list_); }, out(&list_)},
            {"GetShots", [=] { return r->GetShots(&day_, &day_, &list_); }, out(&list_)},
            {"GetAllShots", [=] { return r->GetAllShots(&list_); }, out(&list_)},
            {"SaveShot", [=] { return r->SaveShot(shotRecord_.Get()); }, nullptr},
            {"UpdateShotFields", [=] { return r->UpdateShotFields(1, shotRecord_.Get(), 2); }, nullptr},
            {"UpdateShot", [=] { return r->UpdateShot(1, shotRecord_.Get(), nullptr, 0); }, nullptr},
            {"DeleteShots", [=] { return r->DeleteShots(nullptr, nullptr); }, nullptr},
            {"DeleteShot", [=] { return r->DeleteShot(1, 1); }, nullptr},
            {"GetMetadataByShotId", [=] { return r->GetMetadataByShotId(1, &metadata_); }, out(&metadata_)},
            {"SaveMetadata", [=] { return r->SaveMetadata(1, metadataRecord_.Get()); }, nullptr},
            {"UpdateMetadataFields", [=] { return r->UpdateMetadataFields(1, metadataRecord_.Get(), 40); }, nullptr},
            {"UpdateMetadata", [=] { return r->UpdateMetadata(1, metadataRecord_.Get(), nullptr, 0); }, nullptr},
            {"CountClips", [=] { return r->CountClips(1, &count_); }, nullptr},
            {"GetClipByName", [=] { return r->GetClipByName("C0001", &clip_); }, out(&clip_)},
            {"GetClipById", [=] { return r->GetClipById(1, &clip_); }, out(&clip_)},
            {"GetClipsByStatus", [=] { return r->GetClipsByStatus(1, &list_); }, out(&list_)},
            {"GetClipsByShotId", [=] { return r->GetClipsByShotId(1, &list_); }, out(&list_)},
            {"GetClipsByAssetPath", [=] { return r->GetClipsByAssetPath("a", &list_); }, out(&list_)},
            {"SaveClip", [=] { return r->SaveClip(clipRecord_.Get()); }, nullptr},
            {"UpdateClipFields", [=] { return r->UpdateClipFields(1, clipRecord_.Get(), 10); }, nullptr},
            {"UpdateClip", [=] { return r->UpdateClip(1, clipRecord_.Get(), nullptr, 0); }, nullptr},
            {"CountDownloadShots", [=] { return r->CountDownloadShots(&count_); }, nullptr},
            {"GetDownloadShotByShotId", [=] { return r->GetDownloadShotByShotId(1, &download_); }, out(&download_)},
            {"GetDownloadShotsByStatus", [=] { return r->GetDownloadShotsByStatus(1, &list_); }, out(&list_)},
            {"GetAllDownloadShots", [=] { return r->GetAllDownloadShots(nullptr, &day_, &list_); }, out(&list_)},
            {"GetDownloadShotsAll", [=] { return r->GetDownloadShotsAll(&list_); }, out(&list_)},
            {"SaveDownloadShot", [=] { return r->SaveDownloadShot(downloadRecord_.Get()); }, nullptr},
            {"UpdateDownloadShotFields", [=] { return r->UpdateDownloadShotFields(1, downloadRecord_.Get(), 27); },
             nullptr},
            {"UpdateDownloadShot", [=] { return r->UpdateDownloadShot(1, downloadRecord_.Get(), nullptr, 0); },
             nullptr},
            {"KeepShotEntryTime", [=] { return r->KeepShotEntryTime("0001", "t"); }, nullptr},
            {"IsShotEntryTimeKept", [=] { return r->IsShotEntryTimeKept("0001", "t"); }, nullptr},
            {"IsShotRegisteredWhole", [=] { return r->IsShotRegisteredWhole("0001"); }, nullptr},
            {"UpdateShotWithDueStep",
             [=] { return r->UpdateShotWithDueStep(1, shotRecord_.Get(), nullptr, 0, EndedStep::Download); }, nullptr},
            {"UpdateDownloadShotWithDueStep",
             [=] {
                 return r->UpdateDownloadShotWithDueStep(1, downloadRecord_.Get(), nullptr, 0, EndedStep::None);
             },
             nullptr},
            {"TakeDueStep", [=] { return r->TakeDueStep(1, EndedStep::Combine); }, nullptr},
            {"GetDownloadShotsWithDueStep",
             [=] { return r->GetDownloadShotsWithDueStep(EndedStep::Download, &list_); }, out(&list_)},
            {"MarkUploadDateUnknown", [=] { return r->MarkUploadDateUnknown(1); }, nullptr},
            {"GetDownloadShotsWithUnknownUploadDate",
             [=] { return r->GetDownloadShotsWithUnknownUploadDate(&list_); }, out(&list_)},
        };
    }

    // Must stay ahead of the records: members are initialised in the order of their declaration,
    // and NewRecord already uses the repository.
    ComPtr<IProxyRepository> repository_ = NewRepository();
    ComPtr<IProxyShotData> shotRecord_ = NewRecord<IProxyShotData>(ProxyShotType);
    ComPtr<IProxyMetadata> metadataRecord_ = NewRecord<IProxyMetadata>(ProxyMetadataType);
    ComPtr<IProxyClipData> clipRecord_ = NewRecord<IProxyClipData>(ProxyClipType);
    ComPtr<IProxyDownloadShotData> downloadRecord_ = NewRecord<IProxyDownloadShotData>(ProxyDownloadShotType);
    const DateTimeOffset day_{2021, 5, 1, 0, 0, 0, 0};
    int64_t count_ = 0;
    // Raw pointers and not ComPtr, because they hold 0x1 for a while, which a ComPtr would try to
    // release. The tests using them expect failure and null, so there is nothing to release
    // afterwards.
    IProxyShotData* shot_ = nullptr;
    IProxyMetadata* metadata_ = nullptr;
    IProxyClipData* clip_ = nullptr;
    IProxyDownloadShotData* download_ = nullptr;
    IRepositoryDataList* list_ = nullptr;
};

TEST_F(EveryOperationTest, AnswersWithoutADatabase) {
    const std::vector<Operation> operations = Operations();
    // A new operation has to be added to the list above and counted here.
    ASSERT_EQ(41u, operations.size());
    for (const Operation& operation : operations) {
        // Tests for a name beginning with Delete, which fits DeleteShots and DeleteShot. Without a
        // database these two answer E_POINTER, the others CORVANE_E_WRONG_STATE. The name is
        // therefore more than a label for messages, and renaming an entry can change the expected
        // code.
        const bool isDelete = std::string(operation.name).rfind("Delete", 0) == 0;
        EXPECT_EQ(isDelete ? E_POINTER : CORVANE_E_WRONG_STATE, operation.run()) << operation.name;
        if (operation.out != nullptr) {
            EXPECT_EQ(nullptr, *operation.out) << operation.name;
        }
    }
}

TEST_F(EveryOperationTest, LetNoExceptionOut) {
    // The temporary pointer is gone at the end of this statement, so the repository must hold its
    // own reference to the database.
    repository_->SetDatabase(quenna::MakeObject<ThrowingDatabase>().Get());
    for (const Operation& operation : Operations()) {
        // Callers of an interface that reports by HRESULT don't expect exceptions, so each one has
        // to be caught at the boundary and becomes E_FAIL. The out pointer must be null then as
        // well, even though the operation was cut short.
        EXPECT_EQ(E_FAIL, operation.run()) << operation.name;
        if (operation.out != nullptr) {
            EXPECT_EQ(nullptr, *operation.out) << operation.name;
        }
    }
}

TEST_F(EveryOperationTest, CheckTheirPointerArguments) {
    ComPtr<FakeDatabase> database = quenna::MakeObject<FakeDatabase>();
    repository_->SetDatabase(database.Get());
    ASSERT_EQ(S_OK, repository_->Open(nullptr, "ProxyDB.sqlite", nullptr, nullptr));
    database->ClearCalls();
    IProxyRepository* r = repository_.Get();
    // Set to 0x1 to show that a refused call clears its out pointer too, for instance when only
    // the name is null or empty. The lambdas that pass these addresses capture by reference, so
    // the change is seen here.
    IProxyShotData* shot = reinterpret_cast<IProxyShotData*>(0x1);
    IProxyClipData* clip = reinterpret_cast<IProxyClipData*>(0x1);
    IRepositoryDataList* list = reinterpret_cast<IRepositoryDataList*>(0x1);
    const struct {
        const char* name;
        std::function<HRESULT()> run;
        // A null pointer gives E_POINTER, while an argument that is present but unusable, such as
        // an empty name or a step that doesn't fit, gives E_INVALIDARG.
        HRESULT result;
    } cases[] = {
        {"CountShots", [=] { return r->CountShots(nullptr); }, E_POINTER},
        {"CountClips", [=] { return r->CountClips(1, nullptr); }, E_POINTER},
        {"CountDownloadShots", [=] { return r->CountDownloadShots(nullptr); }, E_POINTER},
        {"GetShotByName null name", [&] { return r->GetShotByName(nullptr, &shot); }, E_POINTER},
        {"GetShotByName empty name", [&] { return r->GetShotByName("", &shot); }, E_INVALIDARG},
        {"GetShotByName null out", [=] { return r->GetShotByName("0001", nullptr); }, E_POINTER},
        {"GetClipByName empty name", [&] { return r->GetClipByName("", &clip); }, E_INVALIDARG},
        {"GetShotById", [=] { return r->GetShotById(1, nullptr); }, E_POINTER},
        {"GetMetadataByShotId", [=] { return r->GetMetadataByShotId(1, nullptr); }, E_POINTER},
        {"GetClipById", [=] { return r->GetClipById(1, nullptr); }, E_POINTER},
        {"GetDownloadShotByShotId", [=] { return r->GetDownloadShotByShotId(1, nullptr); }, E_POINTER},
        {"GetShots", [=] { return r->GetShots(nullptr, nullptr, nullptr); }, E_POINTER},
        {"GetClipsByShotId", [=] { return r->GetClipsByShotId(1, nullptr); }, E_POINTER},
        {"GetClipsByAssetPath null path", [&] { return r->GetClipsByAssetPath(nullptr, &list); }, E_POINTER},
        {"GetClipsByAssetPath null out", [=] { return r->GetClipsByAssetPath("a", nullptr); }, E_POINTER},
        {"GetDownloadShotsAll", [=] { return r->GetDownloadShotsAll(nullptr); }, E_POINTER},
        {"SaveShot", [=] { return r->SaveShot(nullptr); }, E_POINTER},
        {"SaveMetadata", [=] { return r->SaveMetadata(1, nullptr); }, E_POINTER},
        {"SaveClip", [=] { return r->SaveClip(nullptr); }, E_POINTER},
        {"SaveDownloadShot", [=] { return r->SaveDownloadShot(nullptr); }, E_POINTER},
        {"UpdateShot", [=] { return r->UpdateShot(1, nullptr, nullptr, 0); }, E_POINTER},
        {"UpdateMetadataFields", [=] { return r->UpdateMetadataFields(1, nullptr, 3); }, E_POINTER},
        {"UpdateClip", [=] { return r->UpdateClip(1, nullptr, nullptr, 0); }, E_POINTER},
        {"UpdateDownloadShotFields", [=] { return r->UpdateDownloadShotFields(1, nullptr, 3); }, E_POINTER},
        {"KeepShotEntryTime null name", [=] { return r->KeepShotEntryTime(nullptr, "t"); }, E_POINTER},
        {"KeepShotEntryTime empty name", [=] { return r->KeepShotEntryTime("", "t"); }, E_INVALIDARG},
        {"IsShotEntryTimeKept null name", [=] { return r->IsShotEntryTimeKept(nullptr, "t"); }, E_POINTER},
        {"IsShotEntryTimeKept null time", [=] { return r->IsShotEntryTimeKept("0001", nullptr); }, E_POINTER},
        {"IsShotEntryTimeKept empty name", [=] { return r->IsShotEntryTimeKept("", "t"); }, E_INVALIDARG},
        {"IsShotRegisteredWhole null name", [=] { return r->IsShotRegisteredWhole(nullptr); }, E_POINTER},
        {"UpdateShotWithDueStep null record",
         [=] { return r->UpdateShotWithDueStep(1, nullptr, nullptr, 0, EndedStep::Download); }, E_POINTER},
        {"UpdateDownloadShotWithDueStep null record",
         [=] { return r->UpdateDownloadShotWithDueStep(1, nullptr, nullptr, 0, EndedStep::Combine); }, E_POINTER},
        {"GetDownloadShotsWithDueStep null out",
         [=] { return r->GetDownloadShotsWithDueStep(EndedStep::Download, nullptr); }, E_POINTER},
        {"GetDownloadShotsWithUnknownUploadDate null out",
         [=] { return r->GetDownloadShotsWithUnknownUploadDate(nullptr); }, E_POINTER},
        {"UpdateDownloadShotWithDueStep no such step",
         [=] {
             // 5 is not a step. None is accepted by this method, where it clears the due step, but
             // refused by TakeDueStep and GetDownloadShotsWithDueStep, which need a real step to
             // look for.
             return r->UpdateDownloadShotWithDueStep(1, downloadRecord_.Get(), nullptr, 0, static_cast<EndedStep>(5));
         },
         E_INVALIDARG},
        {"TakeDueStep none", [=] { return r->TakeDueStep(1, EndedStep::None); }, E_INVALIDARG},
        {"GetDownloadShotsWithDueStep none", [&] { return r->GetDownloadShotsWithDueStep(EndedStep::None, &list); },
         E_INVALIDARG},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.run()) << c.name;
    EXPECT_EQ(nullptr, shot);
    EXPECT_EQ(nullptr, clip);
    EXPECT_EQ(nullptr, list);
    // The arguments are checked before any work, so a refused call leaves the database untouched,
    // without even a transaction begun.
    EXPECT_TRUE(database->Calls().empty());
}

}  // namespace
