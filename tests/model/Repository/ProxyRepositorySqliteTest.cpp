// The proxy repository's operations on real SQLite files.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/db/DbInterfaces.h"
#include "framework/db/QtSqliteDatabase.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ResultCodes.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyInterfaces.h"
#include "tests/framework/db/DbTestSupport.h"
#include "tests/model/Repository/ProxyRecordValues.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Repository;
using corvane::test::Code;
using corvane::test::FillRecord;
using corvane::test::ReadValues;
using corvane::test::RecordValues;
using quenna::ComPtr;
using quenna::db::IDatabase;

// The tables that hold a shot's rows.
const char* const ShotRowTables[] = {"Shot", "Metadata", "Clip", "DownloadShot"};

// The returned pointer holds its own reference, so the record passed in remains its owner's to
// release. A failed query is reported, but the test goes on.
template <class I>
ComPtr<I> As(IRepositoryData* record) {
    ComPtr<I> typed;
    EXPECT_EQ(S_OK, quenna::QueryInterfaceAs(record, typed.Put()));
    return typed;
}

// A proxy repository opened on "ProxyDB.sqlite" in a fresh folder.
class SqliteProxyTest : public ::testing::Test {
protected:
    SqliteProxyTest() {
        EXPECT_EQ(S_OK, CorvaneModel_CreateInstance(CLSID_ProxyRepository, IProxyRepository::Iid,
                                                    repository_.PutVoid()));
        // The repository works on the very object the fixture keeps, so tests can run their own
        // SQL on the same connection. It is set before Open, which needs a database to open.
        repository_->SetDatabase(database_.Get());
        EXPECT_EQ(S_OK, repository_->Open(nullptr, directory_.File("ProxyDB.sqlite").c_str(), nullptr, nullptr));
    }

    template <class I>
    ComPtr<I> NewRecord(int32_t type) {
        ComPtr<I> record;
        EXPECT_EQ(S_OK, repository_->CreateDataAs(type, I::Iid, record.PutVoid()));
        return record;
    }

    // Saves a new shot and returns its id, or -1.
    int64_t AddShot(const std::string& name, const DateTimeOffset& created = {2021, 5, 1, 12, 0, 0, 0}) {
        ComPtr<IProxyShotData> shot = NewRecord<IProxyShotData>(ProxyShotType);
        shot->SetName(name.c_str());
        shot->SetCreateDateAndTime(&created);
        // Saving writes the new row's Id into the record, which is where the returned id comes
        // from.
        const HRESULT result = repository_->SaveShot(shot.Get());
        // The name is cut because one test saves names of 2,000 bytes.
        EXPECT_EQ(S_OK, result) << Code(result) << " saving shot " << name.substr(0, 40);
        return SUCCEEDED(result) ? shot->GetId() : -1;
    }

    // The index decides the clip's place in its shot's list, whatever the order of saving.
    int64_t AddClip(int64_t shotId, const std::string& name, int32_t index = 0) {
        ComPtr<IProxyClipData> clip = NewRecord<IProxyClipData>(ProxyClipType);
        clip->SetShotID(shotId);
        clip->SetName(name.c_str());
        clip->SetcIndex(index);
        const HRESULT result = repository_->SaveClip(clip.Get());
        EXPECT_EQ(S_OK, result) << Code(result) << " saving clip " << name.substr(0, 40);
        return SUCCEEDED(result) ? clip->GetId() : -1;
    }

    void AddMetadata(int64_t shotId, const char* memo) {
        ComPtr<IProxyMetadata> metadata = NewRecord<IProxyMetadata>(ProxyMetadataType);
        metadata->SetMemo(memo);
        // The shot is passed as the key, not set in the record. A second call for the same shot
        // overwrites its row instead of adding one.
        EXPECT_EQ(S_OK, repository_->SaveMetadata(shotId, metadata.Get()));
    }

    int64_t AddDownloadShot(int64_t shotId, const std::string& name,
                            const DateTimeOffset& created = {2021, 5, 1, 12, 0, 0, 0}) {
        ComPtr<IProxyDownloadShotData> download = NewRecord<IProxyDownloadShotData>(ProxyDownloadShotType);
        download->SetShotID(shotId);
        download->SetName(name.c_str());
        download->SetCreateDateAndTime(&created);
        const HRESULT result = repository_->SaveDownloadShot(download.Get());
        EXPECT_EQ(S_OK, result) << Code(result);
        // This is the download record's own Id, not the shot's; the delete tests depend on the two
        // being different.
        return SUCCEEDED(result) ? download->GetId() : -1;
    }

    // As the download manager marks a shot downloaded, or the combine manager combined.
    void KeepDueStep(int64_t shotId, EndedStep ended) {
        ComPtr<IProxyDownloadShotData> download = NewRecord<IProxyDownloadShotData>(ProxyDownloadShotType);
        // Only Status is listed, so the other fields of the blank record do not overwrite those of
        // the row.
        const int32_t status[] = {DownloadShotColumn::Status};
        EXPECT_EQ(S_OK, repository_->UpdateDownloadShotWithDueStep(shotId, download.Get(), status, 1, ended));
    }

    // The condition is appended as it stands, so it has to begin with a space: " WHERE ShotID=7"
    // gives "SELECT COUNT(*) FROM Clip WHERE ShotID=7". Counting with plain SQL checks the
    // repository without relying on its own reads.
    int64_t Rows(const std::string& table, const std::string& condition = "") {
        return corvane::test::QueryNumber(database_.Get(), ("SELECT COUNT(*) FROM " + table + condition).c_str());
    }

    std::string ShotName(int64_t id) {
        ComPtr<IProxyShotData> shot;
        const HRESULT result = repository_->GetShotById(id, shot.Put());
        // A missing shot gives its result code in angle brackets, so a failed comparison shows why
        // there was no name.
        return result == S_OK ? shot->GetName() : "<" + Code(result) + ">";
    }

    // Name -> Id of the rows of a list.
    template <class I>
    static std::map<std::string, int64_t> NamesAndIds(IRepositoryDataList* list) {
        std::map<std::string, int64_t> rows;
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
            ComPtr<I> record = As<I>(list->GetAt(i));
            // Rows of equal name fall together and the last one stays, so callers compare lists
            // whose names are unique.
            rows[record->GetName()] = record->GetId();
        }
        return rows;
    }

    // Members are destroyed in reverse order: the repository, then the database, and the folder
    // last, when neither of them holds the file in it any more.
    corvane::test::TemporaryDirectory directory_;
    ComPtr<IDatabase> database_ = quenna::MakeObject<quenna::db::QtSqliteDatabase>();
    ComPtr<IProxyRepository> repository_;
};

// One table: how the round trip saves, finds and partly updates its records.
struct TableCase {
    const char* name;
    // Gives the record type to create, the columns to fill and compare, and the table name for the
    // final row count.
    const TableDescriptor* table;
    // The property that finds the row again: Id, or ShotID.
    int32_t keyId;
    // Only the Metadata case uses the key; the others take theirs from the record.
    HRESULT (*save)(IProxyRepository*, int64_t key, IRepositoryData*);
    HRESULT (*load)(IProxyRepository*, int64_t key, IRepositoryData** out);
    // ids lists the columns to write, and the key says which row, so the key column of the record
    // itself does not matter.
    HRESULT (*update)(IProxyRepository*, int64_t key, IRepositoryData*, const int32_t* ids, int32_t count);
};

// Without this GoogleTest would print the bytes of the structure in its messages.
void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

// Bridges a getter that wants a typed pointer to the common one of the table. Detach hands the
// reference to the caller, and the getter's code is passed on unchanged, S_FALSE included.
template <class I, class Load>
HRESULT LoadAs(Load load, IRepositoryData** out) {
    ComPtr<I> record;
    const HRESULT result = load(record.Put());
    *out = record.Detach();
    return result;
}

// The lambdas of the table capture nothing, which lets them convert to the plain function pointers
// of TableCase; what they need comes in as arguments. Shot and Clip are found by their own Id,
// Metadata and DownloadShot by the shot they belong to.
const TableCase TableCases[] = {
    {"Shot", &ShotTable, ShotColumn::Id,
     [](IProxyRepository* r, int64_t, IRepositoryData* d) { return r->SaveShot(As<IProxyShotData>(d).Get()); },
     [](IProxyRepository* r, int64_t key, IRepositoryData** out) {
         return LoadAs<IProxyShotData>([&](IProxyShotData** o) { return r->GetShotById(key, o); }, out);
     },
     [](IProxyRepository* r, int64_t key, IRepositoryData* d, const int32_t* ids, int32_t count) {
         return r->UpdateShot(key, As<IProxyShotData>(d).Get(), ids, count);
     }},
    {"Metadata", &MetadataTable, MetadataColumn::ShotID,
     [](IProxyRepository* r, int64_t key, IRepositoryData* d) {
         return r->SaveMetadata(key, As<IProxyMetadata>(d).Get());
     },
     [](IProxyRepository* r, int64_t key, IRepositoryData** out) {
         return LoadAs<IProxyMetadata>([&](IProxyMetadata** o) { return r->GetMetadataByShotId(key, o); }, out);
     },
     [](IProxyRepository* r, int64_t key, IRepositoryData* d, const int32_t* ids, int32_t count) {
         return r->UpdateMetadata(key, As<IProxyMetadata>(d).Get(), ids, count);
     }},
    {"Clip", &ClipTable, ClipColumn::Id,
     [](IProxyRepository* r, int64_t, IRepositoryData* d) { return r->SaveClip(As<IProxyClipData>(d).Get()); },
     [](IProxyRepository* r, int64_t key, IRepositoryData** out) {
         return LoadAs<IProxyClipData>([&](IProxyClipData** o) { return r->GetClipById(key, o); }, out);
     },
     [](IProxyRepository* r, int64_t key, IRepositoryData* d, const int32_t* ids, int32_t count) {
         return r->UpdateClip(key, As<IProxyClipData>(d).Get(), ids, count);
     }},
    {"DownloadShot", &DownloadShotTable, DownloadShotColumn::ShotID,
     [](IProxyRepository* r, int64_t, IRepositoryData* d) {
         return r->SaveDownloadShot(As<IProxyDownloadShotData>(d).Get());
     },
     [](IProxyRepository* r, int64_t key, IRepositoryData** out) {
         return LoadAs<IProxyDownloadShotData>(
             [&](IProxyDownloadShotData** o) { return r->GetDownloadShotByShotId(key, o); }, out);
     },
     [](IProxyRepository* r, int64_t key, IRepositoryData* d, const int32_t* ids, int32_t count) {
         return r->UpdateDownloadShot(key, As<IProxyDownloadShotData>(d).Get(), ids, count);
     }},
};

// Each table runs with a fixture of its own, so it starts from an empty database and can expect
// exactly one row at the end.
class RoundTripTest : public SqliteProxyTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(RoundTripTest, EveryColumnComesBackAsWrittenAndPartialUpdatesTouchOnlyTheirColumns) {
    const TableCase& c = GetParam();
    ComPtr<IRepositoryData> record;
    ASSERT_EQ(S_OK, repository_->CreateData(c.table->recordType, record.Put()));
    ASSERT_TRUE(FillRecord(record.Get(), *c.table, 0));
    // For Metadata and DownloadShot this is the ShotID that FillRecord set, an int64 extreme; for
    // Shot and Clip it is the Id before the save, which their save functions ignore.
    const int64_t shotKey = std::stoll(ReadValues(record.Get(), *c.table)[c.keyId]);
    ASSERT_EQ(S_OK, c.save(repository_.Get(), shotKey, record.Get()));
    // Read again because the insert has only now set the Id that finds a Shot or Clip.
    const int64_t key = std::stoll(ReadValues(record.Get(), *c.table)[c.keyId]);
    // Property 1 is the Id in each of the tables, also in those found by ShotID.
    EXPECT_GT(std::stoll(ReadValues(record.Get(), *c.table)[1]), 0) << "the insert sets the record's Id";

    ComPtr<IRepositoryData> loaded;
    ASSERT_EQ(S_OK, c.load(repository_.Get(), key, loaded.Put()));
    // Taken after the save, so the new Id is part of the comparison.
    RecordValues expected = ReadValues(record.Get(), *c.table);
    EXPECT_EQ(expected, ReadValues(loaded.Get(), *c.table));

    // The third and the last column change; every other one keeps its value.
    ASSERT_TRUE(FillRecord(record.Get(), *c.table, 1));
    // Column ids count from 1 without gaps, so the id of the last column equals the number of
    // columns.
    const int32_t last = static_cast<int32_t>(c.table->columnCount);
    // The record now holds changed values in every column but Id and only two are listed, so an
    // update that writes more than its list shows in the comparison below.
    const int32_t ids[] = {3, last};
    ASSERT_EQ(S_OK, c.update(repository_.Get(), key, record.Get(), ids, 2));
    RecordValues changed = ReadValues(record.Get(), *c.table);
    // If the two variants gave the same text, the check after the update would pass without
    // proving anything.
    ASSERT_NE(expected[3], changed[3]);
    ASSERT_NE(expected[last], changed[last]);
    expected[3] = changed[3];
    expected[last] = changed[last];
    ASSERT_EQ(S_OK, c.load(repository_.Get(), key, loaded.Put()));
    EXPECT_EQ(expected, ReadValues(loaded.Get(), *c.table));
    // The update changed the row in place and added none.
    EXPECT_EQ(1, Rows(c.table->name));
}

// The generator puts the table name in the test name, so a failure says which table it concerns.
// GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(ProxyTables, RoundTripTest, ::testing::ValuesIn(TableCases),
                         [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST_F(SqliteProxyTest, HostileAndLongTextIsStoredAsGivenAndFindsOnlyItsRow) {
    std::map<std::string, int64_t> shots;
    // These rows come first and serve as wrong answers: if "x' OR '1'='1" were pasted into the SQL
    // unquoted, the condition would hold for every row, and a decoy could come back instead.
    for (const char* decoy : {"x", "1", "a", "b", "''"}) shots[decoy] = AddShot(decoy);
    // 2,000 bytes of UTF-8 with a quote and a backslash in them.
    const std::string longText = "長いメモ'\\" + std::string(2000 - 14, 'm');
    // The four Japanese characters take three bytes each, so 12 bytes with the quote and the
    // backslash make the 14 subtracted above.
    ASSERT_EQ(2000u, longText.size());
    const std::string hostile[] = {"a'b", "x' OR '1'='1", "'); DELETE FROM Shot; --", "C:\\dir\\'", "\\'", longText};
    for (const std::string& name : hostile) shots[name] = AddShot(name);

    // Five decoys and six difficult names are looked up, and each must give back its own text and
    // Id.
    for (const auto& [name, id] : shots) {
        ComPtr<IProxyShotData> shot;
        ASSERT_EQ(S_OK, repository_->GetShotByName(name.c_str(), shot.Put())) << name.substr(0, 40);
        EXPECT_EQ(name, shot->GetName());
        EXPECT_EQ(id, shot->GetId()) << name.substr(0, 40);
    }
    ComPtr<IRepositoryDataList> all;
    ASSERT_EQ(S_OK, repository_->GetAllShots(all.Put()));
    // All eleven shots are still listed, so the name with a DELETE in it was stored and not run.
    EXPECT_EQ(shots, NamesAndIds<IProxyShotData>(all.Get()));
    ComPtr<IProxyShotData> none;
    // Pasted in unquoted, this text would match every shot; taken as a name it matches none, which
    // is S_FALSE with a null pointer and not a failure.
    EXPECT_EQ(S_FALSE, repository_->GetShotByName("x' OR 'x'='x", none.Put()));
    EXPECT_EQ(nullptr, none.Get());

    // The same through clips, metadata and an update.
    const int64_t shotId = shots["a"];
    std::map<std::string, int64_t> clips;
    for (const std::string& name : hostile) clips[name] = AddClip(shotId, name);
    for (const auto& [name, id] : clips) {
        ComPtr<IProxyClipData> clip;
        ASSERT_EQ(S_OK, repository_->GetClipByName(name.c_str(), clip.Put())) << name.substr(0, 40);
        EXPECT_EQ(id, clip->GetId());
    }
    AddMetadata(shotId, longText.c_str());
    ComPtr<IProxyMetadata> metadata;
    ASSERT_EQ(S_OK, repository_->GetMetadataByShotId(shotId, metadata.Put()));
    EXPECT_EQ(longText, metadata->GetMemo());

    ComPtr<IProxyShotData> shot;
    ASSERT_EQ(S_OK, repository_->GetShotById(shots["b"], shot.Put()));
    shot->SetAssetPath("'); DELETE FROM Clip; --");
    // Only AssetPath is written; the other columns of the row stay as they were.
    ASSERT_EQ(S_OK, repository_->UpdateShotFields(shots["b"], shot.Get(), ShotColumn::AssetPath));
    ASSERT_EQ(S_OK, repository_->GetShotById(shots["b"], shot.Put()));
    EXPECT_STREQ("'); DELETE FROM Clip; --", shot->GetAssetPath());
    // The six clips are still there, so the DELETE inside the asset path did not run.
    EXPECT_EQ(static_cast<int64_t>(std::size(hostile)), Rows("Clip"));
    // No other shot received the path, so the update reached its one row only.
    EXPECT_EQ(0, Rows("Shot", " WHERE AssetPath<>'' AND Id<>" + std::to_string(shots["b"])));
}

TEST_F(SqliteProxyTest, SavingInsertsOnceAndThenUpdatesTheSameRow) {
    ComPtr<IProxyShotData> shot = NewRecord<IProxyShotData>(ProxyShotType);
    shot->SetName("0001");
    ComPtr<IProxyShotData> missing;
    // An unsaved record's Id finds no row, and that is S_FALSE rather than an error.
    EXPECT_EQ(S_FALSE, repository_->GetShotById(shot->GetId(), missing.Put()));
    ASSERT_EQ(S_OK, repository_->SaveShot(shot.Get()));
    const int64_t id = shot->GetId();
    EXPECT_GT(id, 0);
    shot->SetStatus(ShotStatus::Downloaded);
    // The record now carries the Id of its row, so the same call updates where it inserted before.
    ASSERT_EQ(S_OK, repository_->SaveShot(shot.Get()));
    EXPECT_EQ(id, shot->GetId());
    EXPECT_EQ(1, Rows("Shot"));
    // Status 3 in the table is ShotStatus::Downloaded.
    EXPECT_EQ(1, Rows("Shot", " WHERE Status=3"));

    // A second record of the same name is refused and keeps its Id.
    ComPtr<IProxyShotData> twin = NewRecord<IProxyShotData>(ProxyShotType);
    twin->SetName("0001");
    // A second insert of the name has to fail outright; S_FALSE would count as success here.
    EXPECT_TRUE(FAILED(repository_->SaveShot(twin.Get())));
    // The failed save leaves the Id at 0, so the record does not pretend to have a row.
    EXPECT_EQ(0, twin->GetId());
    EXPECT_EQ(1, Rows("Shot"));

    // Metadata belongs to the shot key, whatever ShotID the record holds.
    ComPtr<IProxyMetadata> metadata = NewRecord<IProxyMetadata>(ProxyMetadataType);
    metadata->SetMemo("first");
    ASSERT_EQ(S_OK, repository_->SaveMetadata(id, metadata.Get()));
    // The record now names another shot, but the key passed to the save decides, so the row stays
    // with the first shot and only its memo changes.
    metadata->SetShotID(99);
    metadata->SetMemo("second");
    ASSERT_EQ(S_OK, repository_->SaveMetadata(id, metadata.Get()));
    EXPECT_EQ(1, Rows("Metadata"));
    EXPECT_EQ(1, Rows("Metadata", " WHERE ShotID=" + std::to_string(id) + " AND Memo='second'"));
}

TEST_F(SqliteProxyTest, DownloadShotsAreSavedByTheirShot) {
    // A stray row of shot 0, as an unset key would find it.
    ASSERT_EQ(S_OK, database_->Execute("INSERT INTO DownloadShot(ShotID,Name) VALUES(0,'stray')", nullptr));
    ComPtr<IProxyDownloadShotData> download = NewRecord<IProxyDownloadShotData>(ProxyDownloadShotType);
    download->SetShotID(5);
    download->SetName("mine");
    ASSERT_EQ(S_OK, repository_->SaveDownloadShot(download.Get()));
    const int64_t id = download->GetId();
    // The stray row took Id 1 in the empty table, so a true insert gives 2; an Id of 1 would mean
    // that the stray row had been overwritten.
    EXPECT_EQ(2, id);
    download->SetName("mine, combined");
    download->SetStatus(ShotStatus::Combined);
    ASSERT_EQ(S_OK, repository_->SaveDownloadShot(download.Get()));
    EXPECT_EQ(id, download->GetId());
    EXPECT_EQ(2, Rows("DownloadShot"));
    EXPECT_EQ(1, Rows("DownloadShot", " WHERE ShotID=0 AND Name='stray'"));
    // Status 5 is ShotStatus::Combined, and the row is found by its ShotID.
    EXPECT_EQ(1, Rows("DownloadShot", " WHERE ShotID=5 AND Name='mine, combined' AND Status=5"));

    // An update keyed by the shot never moves the row to another shot.
    download->SetShotID(6);
    download->SetTranscodeType(3);
    // A null list with count 0 does not limit the update to named columns: TranscodeType is
    // written without being listed, while the 6 in ShotID is not.
    ASSERT_EQ(S_OK, repository_->UpdateDownloadShot(5, download.Get(), nullptr, 0));
    EXPECT_EQ(1, Rows("DownloadShot", " WHERE ShotID=5 AND TranscodeType=3"));
}

TEST_F(SqliteProxyTest, ListsAndCounts) {
    const int64_t first = AddShot("0001", {2021, 5, 1, 0, 0, 0, 0});
    const int64_t second = AddShot("0002", {2021, 5, 2, 23, 59, 59, 0});
    AddShot("0003", {2021, 5, 3, 0, 0, 0, 0});
    // Saved in the order 2, 0, 3, 1, so a list in order of saving would fail the index check
    // below.
    for (const int32_t index : {2, 0, 3, 1}) AddClip(first, "C" + std::to_string(index), index);

    // Starts at -1, a count no table can give, so an output that was not written would show.
    int64_t count = -1;
    ASSERT_EQ(S_OK, repository_->CountShots(&count));
    EXPECT_EQ(3, count);
    ASSERT_EQ(S_OK, repository_->CountClips(first, &count));
    EXPECT_EQ(4, count);
    ASSERT_EQ(S_OK, repository_->CountClips(second, &count));
    // A shot without clips counts 0 with S_OK; the empty list further down follows the same rule.
    EXPECT_EQ(0, count);

    ComPtr<IRepositoryDataList> list;
    ASSERT_EQ(S_OK, repository_->GetClipsByShotId(first, list.Put()));
    ASSERT_EQ(4, list->GetCount());
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(i, As<IProxyClipData>(list->GetAt(i))->GetcIndex());
    ASSERT_EQ(S_OK, repository_->GetClipsByShotId(second, list.Put()));
    EXPECT_EQ(0, list->GetCount());

    // Both ends of a creation range belong to it.
    const DateTimeOffset from{2021, 5, 1, 0, 0, 0, 0};
    const DateTimeOffset to{2021, 5, 2, 23, 59, 59, 0};
    ASSERT_EQ(S_OK, repository_->GetShots(&from, &to, list.Put()));
    EXPECT_EQ((std::map<std::string, int64_t>{{"0001", first}, {"0002", second}}),
              NamesAndIds<IProxyShotData>(list.Get()));
    // A null start leaves the range open on that side: the first two shots are in it.
    ASSERT_EQ(S_OK, repository_->GetShots(nullptr, &to, list.Put()));
    EXPECT_EQ(2, list->GetCount());
    // The range now starts exactly at the second shot's time, so that shot and the third one
    // belong to it.
    ASSERT_EQ(S_OK, repository_->GetShots(&to, nullptr, list.Put()));
    EXPECT_EQ(2, list->GetCount());

    // Download records by their own creation time, and by status.
    AddDownloadShot(first, "0001", {2021, 5, 1, 8, 0, 0, 0});
    // The shot is of 2 May but its download record of 1 June, so a filter by the shot's time would
    // list two records instead of one.
    AddDownloadShot(second, "0002", {2021, 6, 1, 8, 0, 0, 0});
    ASSERT_EQ(S_OK, repository_->GetAllDownloadShots(&from, &to, list.Put()));
    ASSERT_EQ(1, list->GetCount());
    EXPECT_EQ(first, As<IProxyDownloadShotData>(list->GetAt(0))->GetShotID());
    ASSERT_EQ(S_OK, repository_->GetDownloadShotsAll(list.Put()));
    EXPECT_EQ(2, list->GetCount());
    ASSERT_EQ(S_OK, repository_->CountDownloadShots(&count));
    EXPECT_EQ(2, count);
    ComPtr<IProxyDownloadShotData> download;
    ASSERT_EQ(S_OK, repository_->GetDownloadShotByShotId(second, download.Put()));
    download->SetStatus(ShotStatus::Combining);
    ASSERT_EQ(S_OK, repository_->UpdateDownloadShotFields(second, download.Get(), DownloadShotColumn::Status));
    // 4 is ShotStatus::Combining, which only the second shot's record was given.
    ASSERT_EQ(S_OK, repository_->GetDownloadShotsByStatus(4, list.Put()));
    ASSERT_EQ(1, list->GetCount());
    EXPECT_EQ(second, As<IProxyDownloadShotData>(list->GetAt(0))->GetShotID());
}

TEST_F(SqliteProxyTest, DeletingADayRangeTakesOnlyThoseShotsWithTheirRows) {
    struct Shot {
        const char* name;
        DateTimeOffset created;
        bool deleted;
    };
    const Shot shots[] = {
        {"day start", {2021, 5, 1, 0, 0, 0, 0}, true},
        {"day end", {2021, 5, 1, 23, 59, 59, 0}, true},
        {"next day", {2021, 5, 2, 0, 0, 0, 0}, false},
        {"day before", {2021, 4, 30, 23, 59, 59, 0}, false},
    };
    std::map<std::string, int64_t> ids;
    for (const Shot& shot : shots) {
        const int64_t id = AddShot(shot.name, shot.created);
        ids[shot.name] = id;
        // Two clips per shot, so that a delete which takes only one row shows in the counts.
        AddClip(id, std::string(shot.name) + " 1");
        AddClip(id, std::string(shot.name) + " 2");
        AddMetadata(id, shot.name);
    }
    // Download records in another order, so that their Ids are other shots' Ids.
    for (const char* name : {"next day", "day before", "day start", "day end"}) AddDownloadShot(ids[name], name);
    for (const Shot& shot : shots) KeepDueStep(ids[shot.name], EndedStep::Combine);

    // Only the days count, not the times.
    const DateTimeOffset from{2021, 5, 1, 12, 34, 0, 0};
    const DateTimeOffset to{2021, 5, 1, 8, 0, 0, 0};
    // Taken literally, a range from 12:34 to 08:00 of the same day is empty. Widened to whole days
    // it runs from 00:00:00 to 23:59:59, which takes "day start" and "day end" and leaves the
    // shots one second outside.
    ASSERT_EQ(S_OK, repository_->DeleteShots(&from, &to));
    for (const Shot& shot : shots) {
        const std::string key = std::to_string(ids[shot.name]);
        const int64_t kept = shot.deleted ? 0 : 1;
        EXPECT_EQ(kept, Rows("Shot", " WHERE Id=" + key)) << shot.name;
        // Two clips stay or none, the other tables keep one row or none.
        EXPECT_EQ(kept * 2, Rows("Clip", " WHERE ShotID=" + key)) << shot.name;
        EXPECT_EQ(kept, Rows("Metadata", " WHERE ShotID=" + key)) << shot.name;
        EXPECT_EQ(kept, Rows("DownloadShot", " WHERE ShotID=" + key)) << shot.name;
        EXPECT_EQ(kept, Rows("DueStep", " WHERE ShotID=" + key)) << shot.name;
    }

    // With neither end given the range covers everything, due steps included.
    ASSERT_EQ(S_OK, repository_->DeleteShots(nullptr, nullptr));
    for (const char* table : ShotRowTables) EXPECT_EQ(0, Rows(table)) << table;
    EXPECT_EQ(0, Rows("DueStep"));
}

// Deleting one kind of a shot's rows takes those rows only, and not another
// shot's. The download record takes the shot's due step with it (the step
// lists the record): a later record of the shot must not hand on a step of
// the one deleted.
TEST_F(SqliteProxyTest, DeletingOneKindOfRowsOfAShotTakesThoseAndTheDueStepOnlyWithTheDownloadRecord) {
    struct DeleteCase {
        const char* name;
        int32_t type;
        const char* table;
        bool dueStepGoes;
    };
    const DeleteCase cases[] = {
        {"the shot", ProxyShotType, "Shot", false},
        {"its metadata", ProxyMetadataType, "Metadata", false},
        {"its clips", ProxyClipType, "Clip", false},
        {"its download record", ProxyDownloadShotType, "DownloadShot", true},
    };
    // Asks the repository for the list instead of counting rows, because a due step is listed by
    // way of the shot's download record; a step without a record does not show here.
    const auto listedDue = [&](int64_t shotId) {
        ComPtr<IRepositoryDataList> list;
        EXPECT_EQ(S_OK, repository_->GetDownloadShotsWithDueStep(EndedStep::Combine, list.Put()));
        for (int32_t i = 0; list && i < list->GetCount(); ++i) {
            if (As<IProxyDownloadShotData>(list->GetAt(i))->GetShotID() == shotId) return true;
        }
        return false;
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables, so rows left by the case before cannot satisfy its
        // counts.
        ASSERT_EQ(S_OK, repository_->DeleteShots(nullptr, nullptr));
        std::map<std::string, int64_t> shots;
        for (const char* name : {"deleted", "kept"}) {
            shots[name] = AddShot(name);
            AddClip(shots[name], std::string(name) + " 1");
            AddMetadata(shots[name], name);
        }
        // Download records in the other order, so that their Ids are the other shot's Ids.
        const int64_t keptRecord = AddDownloadShot(shots["kept"], "kept");
        const int64_t deletedRecord = AddDownloadShot(shots["deleted"], "deleted");
        // In the first round the shots are 1 and 2 and their records 2 and 1. Mixing up the two
        // kinds of Id would therefore delete the other shot's record, and the checks below would
        // see it.
        ASSERT_NE(deletedRecord, shots["deleted"]);
        for (const auto& [name, id] : shots) KeepDueStep(id, EndedStep::Combine);

        const int64_t deleted = shots["deleted"];
        // A download record is deleted by its own Id, every other kind by the Id of the shot.
        ASSERT_EQ(S_OK, repository_->DeleteShot(c.type == ProxyDownloadShotType ? deletedRecord : deleted, c.type));
        for (const auto& [name, id] : shots) {
            const std::string key = std::to_string(id);
            for (const char* table : ShotRowTables) {
                // One row is gone, in the table of the case and for the deleted shot only; all the
                // others must still count 1.
                const int64_t expected = id == deleted && std::string(table) == c.table ? 0 : 1;
                const std::string keyColumn = std::string(table) == "Shot" ? "Id" : "ShotID";
                EXPECT_EQ(expected, Rows(table, " WHERE " + keyColumn + "=" + key)) << name << " " << table;
            }
            EXPECT_EQ(id == deleted && c.dueStepGoes ? 0 : 1, Rows("DueStep", " WHERE ShotID=" + key)) << name;
        }
        EXPECT_EQ(1, Rows("DownloadShot", " WHERE Id=" + std::to_string(keptRecord)));

        // The shot downloaded again: its new record is due only for a step kept.
        if (Rows("DownloadShot", " WHERE ShotID=" + std::to_string(deleted)) == 0) AddDownloadShot(deleted, "again");
        // After the first three cases the old record and its step are both there. After the last
        // one the new record stands alone and must not be listed.
        EXPECT_EQ(!c.dueStepGoes, listedDue(deleted));
        EXPECT_TRUE(listedDue(shots["kept"]));
    }
}

// A shot's due step goes with the state it is written with: kept for a
// shot whose row is there, replaced by a later one, taken when its next
// step is asked for or only when it is still the step named, and listed
// per ended step. A due step that cannot be kept leaves the state unwritten.
TEST_F(SqliteProxyTest, ADueStepIsWrittenWithItsStateAndTakenByTheStepThatFollows) {
    std::map<std::string, int64_t> ids;
    for (const char* name : {"downloaded", "combined", "combined by hand", "combined after its download",
                             "requested", "no download record"}) {
        ids[name] = AddShot(name);
        // One shot goes without a download record, to show that a due step is not kept for a row
        // that is not there.
        if (std::string(name) != "no download record") AddDownloadShot(ids[name], name);
    }
    // One record of each kind serves for all the shots: only Status is listed in the updates, so
    // the names in the rows are not overwritten.
    ComPtr<IProxyShotData> shot = NewRecord<IProxyShotData>(ProxyShotType);
    shot->SetStatus(ShotStatus::Downloaded);
    ComPtr<IProxyDownloadShotData> download = NewRecord<IProxyDownloadShotData>(ProxyDownloadShotType);
    download->SetStatus(ShotStatus::Combined);
    const int32_t status[] = {ShotColumn::Status};
    const int32_t combineStatus[] = {DownloadShotColumn::Status};
    // Writes the state to the Shot row, while the next lambda writes it to the DownloadShot row;
    // both hand over the ended step in the same call.
    const auto downloaded = [&](int64_t id) {
        return repository_->UpdateShotWithDueStep(id, shot.Get(), status, 1, EndedStep::Download);
    };
    const auto combined = [&](int64_t id, EndedStep ended) {
        return repository_->UpdateDownloadShotWithDueStep(id, download.Get(), combineStatus, 1, ended);
    };
    ASSERT_EQ(S_OK, downloaded(ids["downloaded"]));
    ASSERT_EQ(S_OK, combined(ids["combined"], EndedStep::Combine));
    ASSERT_EQ(S_OK, combined(ids["combined by hand"], EndedStep::RelayedCombine));
    ASSERT_EQ(S_OK, downloaded(ids["combined after its download"]));
    // The second step replaces the Download step written just before, so this shot is listed once
    // and only under Combine.
    ASSERT_EQ(S_OK, combined(ids["combined after its download"], EndedStep::Combine));
    ASSERT_EQ(S_OK, downloaded(ids["requested"]));
    download->SetStatus(ShotStatus::Requested);
    // EndedStep::None writes the state and removes the step that was kept, so "requested" is in
    // none of the lists.
    ASSERT_EQ(S_OK, combined(ids["requested"], EndedStep::None));
    // Updating a record that does not exist succeeds without effect, and so does the unknown shot
    // on the next line; neither adds a due step.
    ASSERT_EQ(S_OK, combined(ids["no download record"], EndedStep::Combine));
    ASSERT_EQ(S_OK, downloaded(ids["no download record"] + 100)) << "no such shot";

    const auto listed = [&](EndedStep ended) {
        ComPtr<IRepositoryDataList> list;
        EXPECT_EQ(S_OK, repository_->GetDownloadShotsWithDueStep(ended, list.Put()));
        std::vector<std::string> names;
        for (int32_t i = 0; list && i < list->GetCount(); ++i) {
            names.push_back(As<IProxyDownloadShotData>(list->GetAt(i))->GetName());
        }
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(Names{"downloaded"}, listed(EndedStep::Download));
    EXPECT_EQ((Names{"combined", "combined after its download"}), listed(EndedStep::Combine));
    EXPECT_EQ(Names{"combined by hand"}, listed(EndedStep::RelayedCombine));
    // One each for "downloaded", "combined", "combined by hand" and "combined after its download".
    EXPECT_EQ(4, Rows("DueStep"));
    // Status 3 is Downloaded, written for "downloaded", "combined after its download" and
    // "requested".
    EXPECT_EQ(3, Rows("Shot", " WHERE Status=3"));
    EXPECT_EQ(1, Rows("DownloadShot", " WHERE Status=1"));

    // Taken only as the step named.
    ASSERT_EQ(S_OK, repository_->TakeDueStep(ids["combined"], EndedStep::Download));
    ASSERT_EQ(S_OK, repository_->TakeDueStep(ids["downloaded"], EndedStep::Download));
    EXPECT_EQ(Names{}, listed(EndedStep::Download));
    EXPECT_EQ((Names{"combined", "combined after its download"}), listed(EndedStep::Combine));

    // Refused, the due step takes its state with it.
    ASSERT_EQ(S_OK, database_->Execute("CREATE TRIGGER NoDueStep BEFORE INSERT ON DueStep "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                                       nullptr));
    // The trigger guards DueStep alone, so adding a shot still works and only the combined write
    // is refused.
    const int64_t refused = AddShot("refused");
    EXPECT_TRUE(FAILED(downloaded(refused)));
    // The state and the step are written together or not at all: the Status must not have stayed
    // at 3 without its step.
    EXPECT_EQ(0, Rows("Shot", " WHERE Status=3 AND Id=" + std::to_string(refused)));
    // Four were kept, one was taken above, and the refused one added none.
    EXPECT_EQ(3, Rows("DueStep"));
}

// An upload time not known yet reads as empty text, as the one the service
// does not have; it is listed until a write of its column gives it a text,
// an empty one too, and writes of other columns leave it unknown.
TEST_F(SqliteProxyTest, AnUnknownUploadDateReadsEmptyAndIsListedUntilItsColumnIsWritten) {
    std::map<std::string, int64_t> ids;
    for (const char* name : {"unknown", "none on the service", "dated", "unknown, then dated"}) {
        ids[name] = AddShot(name);
        AddDownloadShot(ids[name], name);
    }
    const int64_t withoutRecord = AddShot("no download record");
    ComPtr<IProxyDownloadShotData> written = NewRecord<IProxyDownloadShotData>(ProxyDownloadShotType);
    written->SetUploadDate("2024-05-01 10:20:30+09:00");
    ASSERT_EQ(S_OK, repository_->UpdateDownloadShotFields(ids["dated"], written.Get(), DownloadShotColumn::UploadDate));
    for (const char* name : {"unknown", "none on the service", "unknown, then dated"}) {
        ASSERT_EQ(S_OK, repository_->MarkUploadDateUnknown(ids[name])) << name;
    }
    // Marking a shot that has no download record succeeds but must not create one, as the count
    // below shows.
    ASSERT_EQ(S_OK, repository_->MarkUploadDateUnknown(withoutRecord));
    EXPECT_EQ(0, Rows("DownloadShot", " WHERE ShotID=" + std::to_string(withoutRecord)));

    const auto listed = [&] {
        ComPtr<IRepositoryDataList> list;
        EXPECT_EQ(S_OK, repository_->GetDownloadShotsWithUnknownUploadDate(list.Put()));
        std::vector<std::string> names;
        for (int32_t i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<IProxyDownloadShotData> record = As<IProxyDownloadShotData>(list->GetAt(i));
            // Each listed record is checked here as well, so an unknown time reads as empty text
            // through the list too.
            EXPECT_STREQ("", record->GetUploadDate()) << record->GetName();
            names.push_back(record->GetName());
        }
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ((Names{"unknown", "none on the service", "unknown, then dated"}), listed());
    ComPtr<IRepositoryDataList> all;
    ASSERT_EQ(S_OK, repository_->GetDownloadShotsAll(all.Put())) << "every reader takes it as empty text";
    ASSERT_EQ(4, all->GetCount());
    ComPtr<IProxyDownloadShotData> unknown;
    ASSERT_EQ(S_OK, repository_->GetDownloadShotByShotId(ids["unknown"], unknown.Put()));
    EXPECT_STREQ("", unknown->GetUploadDate());

    // Other columns written, with a due step too: still unknown.
    written->SetStatus(ShotStatus::Combined);
    const int32_t status[] = {DownloadShotColumn::Status};
    ASSERT_EQ(S_OK, repository_->UpdateDownloadShotFields(ids["unknown"], written.Get(), DownloadShotColumn::Status));
    ASSERT_EQ(S_OK, repository_->UpdateDownloadShotWithDueStep(ids["unknown"], written.Get(), status, 1,
                                                               EndedStep::Combine));
    // Its column written: known, empty or not.
    written->SetUploadDate("");
    ASSERT_EQ(S_OK, repository_->UpdateDownloadShotFields(ids["none on the service"], written.Get(),
                                                          DownloadShotColumn::UploadDate));
    written->SetUploadDate("2024-05-02 08:00:00+09:00");
    ASSERT_EQ(S_OK, repository_->UpdateDownloadShotFields(ids["unknown, then dated"], written.Get(),
                                                          DownloadShotColumn::UploadDate));
    // Both shots whose column was written have left the list; the one with only its Status written
    // remains.
    EXPECT_EQ(Names{"unknown"}, listed());
    ComPtr<IProxyDownloadShotData> dated;
    ASSERT_EQ(S_OK, repository_->GetDownloadShotByShotId(ids["unknown, then dated"], dated.Put()));
    EXPECT_STREQ("2024-05-02 08:00:00+09:00", dated->GetUploadDate());
    ASSERT_EQ(S_OK, repository_->GetDownloadShotByShotId(ids["dated"], dated.Put()));
    EXPECT_STREQ("2024-05-01 10:20:30+09:00", dated->GetUploadDate());
}

TEST_F(SqliteProxyTest, AKeptEntryTimeCountsOnlyForTheShotRowItWasKeptFor) {
    const char* time = "2024-05-01T10:20:30+09:00";
    const char* quoted = "it's 'x'";
    const int64_t first = AddShot("0001");
    AddShot(quoted);
    AddShot("0003");
    for (const char* name : {"0001", quoted, "0003"}) ASSERT_EQ(S_OK, repository_->KeepShotEntryTime(name, time));
    // An unknown name succeeds without keeping anything, so the count below is 3 and not 4.
    ASSERT_EQ(S_OK, repository_->KeepShotEntryTime("no such shot", time)) << "nothing to keep it for";
    EXPECT_EQ(3, Rows("SettledShot"));

    // The time has to match exactly: one second later does not count, nor does the same clock time
    // with another offset. The last name would match every row if it were pasted into the SQL
    // unquoted.
    const struct {
        const char* name;
        const char* time;
        HRESULT kept;
    } asked[] = {
        {"0001", time, S_OK},
        {quoted, time, S_OK},
        {"0001", "2024-05-01T10:20:31+09:00", S_FALSE},
        {"0001", "2024-05-01T10:20:30+00:00", S_FALSE},
        {"0001", "", S_FALSE},
        {"no such shot", time, S_FALSE},
        {"0001' OR '1'='1", time, S_FALSE},
    };
    for (const auto& c : asked) EXPECT_EQ(c.kept, repository_->IsShotEntryTimeKept(c.name, c.time)) << c.name;
    // Asks whether a time is kept for the row at all, without comparing it.
    EXPECT_EQ(S_OK, repository_->IsShotRegisteredWhole("0001")) << "whatever the time kept";
    EXPECT_EQ(S_FALSE, repository_->IsShotRegisteredWhole("no such shot"));
    EXPECT_EQ(S_FALSE, repository_->IsShotRegisteredWhole("0001' OR '1'='1"));

    // A newer time replaces the kept one; a null time forgets it.
    ASSERT_EQ(S_OK, repository_->KeepShotEntryTime(quoted, "2025-01-01T00:00:00+00:00"));
    // A shot has one kept time, so the old one stops counting as soon as the new one is written.
    EXPECT_EQ(S_FALSE, repository_->IsShotEntryTimeKept(quoted, time));
    EXPECT_EQ(S_OK, repository_->IsShotEntryTimeKept(quoted, "2025-01-01T00:00:00+00:00"));
    ASSERT_EQ(S_OK, repository_->KeepShotEntryTime(quoted, nullptr));
    EXPECT_EQ(S_FALSE, repository_->IsShotEntryTimeKept(quoted, "2025-01-01T00:00:00+00:00"));
    EXPECT_EQ(S_FALSE, repository_->IsShotRegisteredWhole(quoted)) << "forgotten";
    EXPECT_EQ(S_OK, repository_->IsShotEntryTimeKept("0003", time)) << "the others stay";

    // The row deleted, or replaced by a new row of the same name: the time no longer counts.
    ASSERT_EQ(S_OK, repository_->DeleteShot(first, ProxyShotType));
    EXPECT_EQ(S_FALSE, repository_->IsShotEntryTimeKept("0001", time));
    EXPECT_EQ(S_FALSE, repository_->IsShotRegisteredWhole("0001")) << "the row is gone";
    const int64_t again = AddShot("0001");
    // The new row has the old name but another Id. Without this difference the next check could
    // not tell a time kept for the row from one kept for the name.
    ASSERT_NE(first, again);
    EXPECT_EQ(S_FALSE, repository_->IsShotEntryTimeKept("0001", time));
    ASSERT_EQ(S_OK, repository_->KeepShotEntryTime("0001", time));
    EXPECT_EQ(S_OK, repository_->IsShotEntryTimeKept("0001", time)) << "kept again for the new row";

    // Everything deleted: nothing is left kept.
    ASSERT_EQ(S_OK, repository_->DeleteShots(nullptr, nullptr));
    EXPECT_EQ(0, Rows("SettledShot"));
}

TEST_F(SqliteProxyTest, AFailedDeleteUndoesTheWholeOperation) {
    const int64_t id = AddShot("0001");
    AddClip(id, "C0001");
    AddMetadata(id, "memo");
    AddDownloadShot(id, "0001");
    // The trigger stops any delete of a metadata row, so the operations below fail part way,
    // whatever they may already have removed from other tables.
    ASSERT_EQ(S_OK, database_->Execute("CREATE TRIGGER KeepMetadata BEFORE DELETE ON Metadata "
                                       "BEGIN SELECT RAISE(ABORT, 'kept'); END",
                                       nullptr));
    const DateTimeOffset day{2021, 5, 1, 0, 0, 0, 0};
    // The database's code for the refused statement comes back.
    const HRESULT refused = database_->Execute("DELETE FROM Metadata", nullptr);
    ASSERT_TRUE(FAILED(refused));
    EXPECT_EQ(refused, repository_->DeleteShots(&day, &day));
    EXPECT_EQ(refused, repository_->DeleteShots(nullptr, nullptr));
    EXPECT_EQ(refused, repository_->DeleteShot(id, ProxyMetadataType));
    // One row in each table shows that whatever was deleted before the failure has been restored.
    for (const char* table : ShotRowTables) EXPECT_EQ(1, Rows(table)) << table;

    // The connection is usable afterwards: no transaction was left open.
    EXPECT_EQ(S_OK, repository_->DeleteShot(id, ProxyClipType));
    EXPECT_EQ(0, Rows("Clip"));
    // For type 5 nothing is deleted, and the answer is S_FALSE rather than a failure.
    EXPECT_EQ(S_FALSE, repository_->DeleteShot(id, 5));
    EXPECT_EQ(1, Rows("Shot"));
}

TEST_F(SqliteProxyTest, RowsWithUnreadableValuesAreReadSafely) {
    // New records carry the all-zero date, which the database cannot read back.
    AddShot("zero");
    // The shot added just before takes the first Id, so this shot and its download record get
    // different Ids and cannot be mistaken for each other.
    ComPtr<IProxyShotData> zeroShot = NewRecord<IProxyShotData>(ProxyShotType);
    zeroShot->SetName("zero date");
    ASSERT_EQ(S_OK, repository_->SaveShot(zeroShot.Get()));
    const int64_t shotId = zeroShot->GetId();
    ComPtr<IProxyDownloadShotData> zeroDownload = NewRecord<IProxyDownloadShotData>(ProxyDownloadShotType);
    zeroDownload->SetShotID(shotId);
    ASSERT_EQ(S_OK, repository_->SaveDownloadShot(zeroDownload.Get()));
    // Makes sure that the zero date really is in the table; otherwise the reads below would test
    // nothing.
    ASSERT_EQ(1, Rows("DownloadShot", " WHERE CreateDateAndTime='0000-00-00 00:00:00'"));

    ComPtr<IProxyShotData> shot;
    // The row is read with S_OK and a zero date; one unreadable value must not hide the whole
    // shot.
    ASSERT_EQ(S_OK, repository_->GetShotById(shotId, shot.Put()));
    EXPECT_EQ(0, shot->GetCreateDateAndTime().year);
    ComPtr<IProxyDownloadShotData> download;
    ASSERT_EQ(S_OK, repository_->GetDownloadShotByShotId(shotId, download.Put()));
    const DateTimeOffset zero{};
    EXPECT_EQ(DateTimeOffset::ToString(zero, true), DateTimeOffset::ToString(download->GetCreateDateAndTime(), true));
    ComPtr<IRepositoryDataList> list;
    ASSERT_EQ(S_OK, repository_->GetDownloadShotsAll(list.Put()));
    // The record also stays in the list, so it does not end or empty the listing.
    EXPECT_EQ(1, list->GetCount());

    // Scene and take numbers are decimal text of 32-bit unsigned numbers.
    AddMetadata(shotId, "memo");
    // 4294967295 is the largest 32-bit number and 4294967296 one too many. Leading zeros are
    // accepted and empty text reads as 0, but a space, a sign or letters make the read fail.
    const struct {
        const char* text;
        HRESULT result;
        uint32_t value;
    } cases[] = {
        {"", S_OK, 0},
        {"4294967295", S_OK, 4294967295u},
        {"007", S_OK, 7},
        {"abc", quenna::QUENNA_E_DB_CONVERSION, 0},
        {"12abc", quenna::QUENNA_E_DB_CONVERSION, 0},
        {" 12", quenna::QUENNA_E_DB_CONVERSION, 0},
        {"-1", quenna::QUENNA_E_DB_CONVERSION, 0},
        {"4294967296", quenna::QUENNA_E_DB_CONVERSION, 0},
    };
    for (const char* column : {"SceneNumber", "TakeNumber"}) {
        for (const auto& c : cases) {
            // Resets both columns, so only the column under test can cause the result.
            ASSERT_EQ(S_OK, database_->Execute("UPDATE Metadata SET SceneNumber='1',TakeNumber='1'", nullptr));
            ASSERT_EQ(S_OK, database_->Execute(
                                ("UPDATE Metadata SET " + std::string(column) + "='" + c.text + "'").c_str(), nullptr));
            // Starts as a marker that is not null, so a null afterwards proves that the failing
            // call cleared it. It is a raw pointer because a ComPtr would try to release the
            // marker.
            IProxyMetadata* metadata = reinterpret_cast<IProxyMetadata*>(0x1);
            const HRESULT result = repository_->GetMetadataByShotId(shotId, &metadata);
            EXPECT_EQ(c.result, result) << column << " '" << c.text << "'";
            if (result != S_OK) {
                EXPECT_EQ(nullptr, metadata);
                continue;
            }
            // Attach takes over the reference the call returned without adding another, so it is
            // released once.
            const ComPtr<IProxyMetadata> read = ComPtr<IProxyMetadata>::Attach(metadata);
            const uint32_t value =
                column == std::string("SceneNumber") ? read->GetSceneNumber() : read->GetTakeNumber();
            EXPECT_EQ(c.value, value) << column << " '" << c.text << "'";
        }
    }
}

TEST_F(SqliteProxyTest, TwoThreadsGetUniqueIdsThatMatchTheirRows) {
    constexpr int ShotsPerThread = 40;
    struct Saved {
        std::map<std::string, int64_t> shots;
        std::map<std::string, std::pair<int64_t, int64_t>> clips;  // name -> (Id, ShotID)
        // The threads only note the first failure; the checks run after the join, because an
        // ASSERT inside the lambda would leave just the lambda.
        HRESULT failure = S_OK;
    };
    // Each thread writes to its own element only, so the results need no lock; what the two share
    // is the repository.
    Saved saved[2];
    const auto work = [&](int thread) {
        Saved& mine = saved[thread];
        for (int i = 0; i < ShotsPerThread && SUCCEEDED(mine.failure); ++i) {
            ComPtr<IProxyShotData> shot;
            mine.failure = repository_->CreateDataAs(ProxyShotType, IProxyShotData::Iid, shot.PutVoid());
            // The loop stops at the first failure, so the code kept is the one that caused it.
            if (FAILED(mine.failure)) break;
            const std::string name = "T" + std::to_string(thread) + "-" + std::to_string(i);
            shot->SetName(name.c_str());
            mine.failure = repository_->SaveShot(shot.Get());
            if (FAILED(mine.failure)) break;
            mine.shots[name] = shot->GetId();
            for (int k = 0; k < 2 && SUCCEEDED(mine.failure); ++k) {
                ComPtr<IProxyClipData> clip;
                mine.failure = repository_->CreateDataAs(ProxyClipType, IProxyClipData::Iid, clip.PutVoid());
                if (FAILED(mine.failure)) break;
                const std::string clipName = name + "-C" + std::to_string(k);
                clip->SetName(clipName.c_str());
                clip->SetShotID(shot->GetId());
                mine.failure = repository_->SaveClip(clip.Get());
                // Pairs the clip with the Id its shot got in this thread, to be compared with the
                // stored row later.
                mine.clips[clipName] = {clip->GetId(), shot->GetId()};
            }
        }
    };
    std::thread other(work, 1);
    work(0);
    // Needed before the results are read, and before the locals that the lambda holds by reference
    // go out of scope.
    other.join();

    std::set<int64_t> shotIds;
    std::set<int64_t> clipIds;
    for (const Saved& s : saved) {
        ASSERT_EQ(S_OK, s.failure) << Code(s.failure);
        for (const auto& [name, id] : s.shots) {
            // insert reports false for an Id already in the set, that is, one given to two shots.
            EXPECT_TRUE(shotIds.insert(id).second) << name;
            // Unique Ids are not enough: if one thread had been given the Id of the other's
            // insert, the row would show another name.
            EXPECT_EQ(name, ShotName(id));
        }
        for (const auto& [name, ids] : s.clips) {
            EXPECT_TRUE(clipIds.insert(ids.first).second) << name;
            ComPtr<IProxyClipData> clip;
            ASSERT_EQ(S_OK, repository_->GetClipById(ids.first, clip.Put())) << name;
            EXPECT_EQ(name, clip->GetName());
            EXPECT_EQ(ids.second, clip->GetShotID()) << name;
        }
    }
    EXPECT_EQ(2 * ShotsPerThread, Rows("Shot"));
    // Two threads save 40 shots each with two clips per shot, which makes 80 shots and 160 clips.
    EXPECT_EQ(4 * ShotsPerThread, Rows("Clip"));
}

}  // namespace
