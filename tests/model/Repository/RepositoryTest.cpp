// The repository base, the four repositories made by class id, and the
// statements they create their tables with, against a recording database.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/logging/LogInterfaces.h"
#include "framework/object/BaseObject.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ResultCodes.h"
#include "model/CorvaneModel.h"
#include "model/ModelResultCodes.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Repository/SecondaryInterfaces.h"
#include "tests/model/Repository/FakeDatabase.h"
#include "tests/model/Repository/ProxySchemaTexts.h"
#include "tests/model/Repository/SecondarySchema.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Repository;
using corvane::test::FakeDatabase;
using quenna::ComPtr;

template <class I>
ComPtr<I> Create(const GUID& classId) {
    ComPtr<I> repository;
    EXPECT_EQ(S_OK, CorvaneModel_CreateInstance(classId, I::Iid, repository.PutVoid()));
    return repository;
}

struct RepositoryClass {
    const char* name;
    const GUID* classId;
    const GUID* ownIid;
    int32_t type;
};

const RepositoryClass RepositoryClasses[] = {
    {"Proxy Repository", &CLSID_ProxyRepository, &IProxyRepository::Iid, 1},
    {"Sequence Repository", &CLSID_SequenceRepository, &ISequenceRepository::Iid, 2},
    {"HiRes Repository", &CLSID_HiResRepository, &IHiResRepository::Iid, 3},
    {"Downloader Repository", &CLSID_DownloaderRepository, &IDownloaderRepository::Iid, 4},
};

TEST(ModelExport, CreatesTheFourRepositories) {
    for (const RepositoryClass& c : RepositoryClasses) {
        // Counted before the inner block opens and compared after it closes, because the ComPtrs
        // inside must have released their objects by then. A leaked reference in any query below
        // shows up as a higher count for that class.
        const int32_t liveBefore = quenna::LiveObjectCount();
        {
            ComPtr<IRepository> repository = Create<IRepository>(*c.classId);
            ASSERT_TRUE(repository) << c.name;
            EXPECT_EQ(c.type, repository->GetType()) << c.name;
            // The own interface is the IRepository part itself: one vtable.
            void* own = nullptr;
            // A successful QueryInterface adds a reference that the raw pointer does not manage,
            // so it is released by hand a few lines down. Using the void pointer as an IRepository
            // is valid only because both interfaces share one address, which the next check
            // establishes.
            ASSERT_EQ(S_OK, repository->QueryInterface(*c.ownIid, &own)) << c.name;
            EXPECT_EQ(static_cast<void*>(repository.Get()), own) << c.name;
            EXPECT_EQ(c.type, static_cast<IRepository*>(own)->GetType()) << c.name;
            static_cast<IRepository*>(own)->Release();
            // No other repository's interface, and no log manager set-up.
            for (const RepositoryClass& other : RepositoryClasses) {
                // Comparing addresses is enough here: the table holds pointers to the interface
                // ids, and each row points to a different one.
                if (other.ownIid == c.ownIid) continue;
                // Starts out as a non-null value, so the null check after the call proves that a
                // refused query clears the out pointer and does not just leave it alone.
                void* out = reinterpret_cast<void*>(0x1);
                EXPECT_EQ(E_NOINTERFACE, repository->QueryInterface(*other.ownIid, &out)) << c.name;
                EXPECT_EQ(nullptr, out);
            }
            void* out = nullptr;
            EXPECT_EQ(E_NOINTERFACE, repository->QueryInterface(quenna::logging::ISetLogManager::Iid, &out));
        }
        EXPECT_EQ(liveBefore, quenna::LiveObjectCount()) << c.name;
    }
    void* out = nullptr;
    // Two separate refusals: a null out pointer gives E_POINTER, while a record interface, which a
    // repository does not answer, gives E_NOINTERFACE and a null result.
    EXPECT_EQ(E_POINTER, CorvaneModel_CreateInstance(CLSID_ProxyRepository, IRepository::Iid, nullptr));
    EXPECT_EQ(E_NOINTERFACE, CorvaneModel_CreateInstance(CLSID_ProxyRepository, IRepositoryData::Iid, &out));
    EXPECT_EQ(nullptr, out);
}

// A virtual member function's vtable slot. g++ (the Itanium C++ ABI) keeps
// it in the member pointer as one plus the slot's byte offset.
template <class Method>
std::ptrdiff_t SlotOf(Method method) {
    // Mirrors the two words of a member pointer under that ABI. The static_assert stops the build
    // on a platform where the sizes differ, but it cannot detect another encoding of the same
    // size.
    struct {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof(raw) == sizeof(method));
    // The bytes are copied because a member pointer cannot be cast to an integer.
    std::memcpy(&raw, &method, sizeof(raw));
    // With 8-byte pointers, the method in slot 2 sits at byte offset 16 and is stored as 17, so
    // (17 - 1) / 8 gives 2 again.
    return static_cast<std::ptrdiff_t>((raw.pointer - 1) / sizeof(void*));
}

// Callers built against the interface find each operation in its slot, so an
// operation added later goes after every earlier one.
TEST(ProxyRepositoryInterface, KeepsItsSlotsAndAddsNewOperationsLast) {
    EXPECT_EQ(SlotOf(&IProxyRepository::GetClipsByShotId) + 1, SlotOf(&IProxyRepository::SaveClip));
    // Slots are compared with this one and not with fixed numbers, so the test does not depend on
    // how many slots the base interfaces take. An operation inserted in the middle of the list
    // moves all later ones: put before IsShotEntryTimeKept, it would push that one to last + 3 and
    // fail the test. The next operation at the end belongs at last + 11.
    const std::ptrdiff_t last = SlotOf(&IProxyRepository::UpdateDownloadShot);
    EXPECT_EQ(last + 1, SlotOf(&IProxyRepository::KeepShotEntryTime));
    EXPECT_EQ(last + 2, SlotOf(&IProxyRepository::IsShotEntryTimeKept));
    EXPECT_EQ(last + 3, SlotOf(&IProxyRepository::GetClipsByAssetPath));
    EXPECT_EQ(last + 4, SlotOf(&IProxyRepository::UpdateShotWithDueStep));
    EXPECT_EQ(last + 5, SlotOf(&IProxyRepository::UpdateDownloadShotWithDueStep));
    EXPECT_EQ(last + 6, SlotOf(&IProxyRepository::TakeDueStep));
    EXPECT_EQ(last + 7, SlotOf(&IProxyRepository::GetDownloadShotsWithDueStep));
    EXPECT_EQ(last + 8, SlotOf(&IProxyRepository::MarkUploadDateUnknown));
    EXPECT_EQ(last + 9, SlotOf(&IProxyRepository::GetDownloadShotsWithUnknownUploadDate));
    EXPECT_EQ(last + 10, SlotOf(&IProxyRepository::IsShotRegisteredWhole));
}

// GoogleTest builds a new fixture for each test, so each one starts with a repository that has no
// database yet. The tests bind one with SetDatabase themselves, since some of them check what
// happens without it.
class RepositoryTest : public ::testing::Test {
protected:
    // Declared before database_ and therefore destroyed after it. A repository that is still bound
    // keeps the database alive through its own reference until it goes too.
    ComPtr<IProxyRepository> repository_ = Create<IProxyRepository>(CLSID_ProxyRepository);
    ComPtr<FakeDatabase> database_ = quenna::MakeObject<FakeDatabase>();

    HRESULT Open() { return repository_->Open(nullptr, "ProxyDB.sqlite", nullptr, nullptr); }
};

TEST_F(RepositoryTest, WithoutDatabaseNothingWorks) {
    EXPECT_EQ(CORVANE_E_WRONG_STATE, Open());
    // Closing with nothing bound is no error, only nothing to do, hence S_FALSE where the other
    // calls report a wrong state.
    EXPECT_EQ(S_FALSE, repository_->Close());
    EXPECT_EQ(CORVANE_E_WRONG_STATE, repository_->BeginTransaction());
    EXPECT_EQ(CORVANE_E_WRONG_STATE, repository_->CommitTransaction());
    EXPECT_EQ(CORVANE_E_WRONG_STATE, repository_->RollbackTransaction());
    EXPECT_EQ(CORVANE_E_WRONG_STATE, repository_->IsInTransaction());
}

TEST_F(RepositoryTest, OpenCreatesTheFiveTablesInOrderThenTheirIndexesThenTheSideTables) {
    repository_->SetDatabase(database_.Get());
    ASSERT_EQ(S_OK, Open());
    // Six expected entries: the database's own Open, then one Execute for each of the five tables.
    // Comparing whole statement texts means that a changed column or default fails here too.
    const std::vector<std::string> tables{"Open", std::string("Execute ") + corvane::test::ProxyManagementText,
                                          std::string("Execute ") + corvane::test::ProxyShotText,
                                          std::string("Execute ") + corvane::test::ProxyMetadataText,
                                          std::string("Execute ") + corvane::test::ProxyClipText,
                                          std::string("Execute ") + corvane::test::ProxyDownloadShotText};
    const std::vector<std::string> calls = database_->Calls();
    // Stops the test before the range below could run past the end of a shorter list. Strictly
    // greater, because index statements have to follow the tables.
    ASSERT_GT(calls.size(), tables.size());
    EXPECT_EQ(tables, std::vector<std::string>(calls.begin(), calls.begin() + tables.size()));
    // Indexes, then the tables of kept entry times and due steps, each made
    // only when missing, so that an existing file keeps what it has.
    ASSERT_GE(calls.size(), tables.size() + 2);
    EXPECT_EQ((std::vector<std::string>{std::string("Execute ") + corvane::test::ProxySettledShotText,
                                        std::string("Execute ") + corvane::test::ProxyDueStepText}),
              std::vector<std::string>(calls.end() - 2, calls.end()));
    // Covers what lies between the tables and the last two statements: with 20 calls it would
    // check entries 6 to 17. Writing i + 2 < size avoids an unsigned subtraction, and rfind with
    // position 0 tests only the start of the text.
    for (size_t i = tables.size(); i + 2 < calls.size(); ++i)
        EXPECT_EQ(0u, calls[i].rfind("Execute CREATE INDEX IF NOT EXISTS ", 0)) << calls[i];

    // Opened again: the database answers S_FALSE, the tables are asked for again.
    database_->ClearCalls();
    ASSERT_EQ(S_OK, Open());
    EXPECT_EQ(calls.size(), database_->Calls().size());
    EXPECT_TRUE(database_->IsOpen());
}

TEST_F(RepositoryTest, FailedTableCreationClosesTheDatabase) {
    repository_->SetDatabase(database_.Get());
    // Metadata is the third table, so two statements succeed before the failure. The recorded
    // calls are then Open, Management, Shot, Metadata and Close, which makes the five expected
    // below.
    database_->FailStatement("TABLE IF NOT EXISTS Metadata(", quenna::QUENNA_E_DB_STATEMENT);
    EXPECT_EQ(quenna::QUENNA_E_DB_STATEMENT, Open());
    const std::vector<std::string> calls = database_->Calls();
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ("Close", calls.back());
    EXPECT_FALSE(database_->IsOpen());
}

TEST_F(RepositoryTest, FailedOpenIsPassedOn) {
    repository_->SetDatabase(database_.Get());
    // When the database itself does not open, no table is asked for and no Close follows, so the
    // single Open is the whole record.
    database_->FailCall("Open", quenna::QUENNA_E_DB_CONNECTION);
    EXPECT_EQ(quenna::QUENNA_E_DB_CONNECTION, Open());
    EXPECT_EQ(std::vector<std::string>{"Open"}, database_->Calls());
}

TEST_F(RepositoryTest, CloseKeepsTheDatabaseAndDestructionClosesIt) {
    repository_->SetDatabase(database_.Get());
    ASSERT_EQ(S_OK, Open());
    ASSERT_EQ(S_OK, repository_->Close());
    EXPECT_FALSE(database_->IsOpen());
    // Opening works without another SetDatabase, because Close ends the connection but keeps the
    // binding. It also leaves the database open for the release that follows.
    ASSERT_EQ(S_OK, Open());  // still bound
    repository_.Reset();
    EXPECT_FALSE(database_->IsOpen());
    // AddRef returns the new count, so one is subtracted to get the count before the call. The
    // extra reference is given back on the next line.
    EXPECT_EQ(1u, database_->AddRef() - 1);  // the repository's reference is gone
    database_->Release();
}

TEST_F(RepositoryTest, SetDatabaseReplacesTheReferenceWithoutClosing) {
    ComPtr<FakeDatabase> other = quenna::MakeObject<FakeDatabase>();
    repository_->SetDatabase(database_.Get());
    ASSERT_EQ(S_OK, Open());
    // Three references: the fixture's, the repository's and the one this call adds. After the
    // replacement below the repository's is gone and the same call returns 2.
    EXPECT_EQ(3u, database_->AddRef());
    database_->Release();
    repository_->SetDatabase(other.Get());
    EXPECT_EQ(2u, database_->AddRef());
    database_->Release();
    // Replacing a database only drops the reference. The old one stays open, so whoever still
    // holds it has to close it.
    EXPECT_TRUE(database_->IsOpen());
    repository_->SetDatabase(nullptr);
    EXPECT_EQ(CORVANE_E_WRONG_STATE, Open());
    // Binding and unbinding make no calls on a database, and the last Open failed before reaching
    // one.
    EXPECT_EQ(0u, other->Calls().size());
}

TEST_F(RepositoryTest, TransactionFlagIsOneLevel) {
    repository_->SetDatabase(database_.Get());
    ASSERT_EQ(S_OK, Open());
    // Drops the calls made by Open, so that the list compared at the end holds transaction calls
    // alone.
    database_->ClearCalls();

    // Commit without begin does not reach the database.
    EXPECT_EQ(CORVANE_E_WRONG_STATE, repository_->CommitTransaction());
    EXPECT_EQ(CORVANE_E_WRONG_STATE, repository_->RollbackTransaction());
    EXPECT_EQ(CORVANE_E_WRONG_STATE, repository_->IsInTransaction());
    EXPECT_TRUE(database_->Calls().empty());

    // Both begins reach the database and take its depth to 2, but the repository remembers only
    // that it is in a transaction. One commit therefore clears its state while the database is
    // still at depth 1, and a second commit is refused without reaching it.
    ASSERT_EQ(S_OK, repository_->BeginTransaction());
    ASSERT_EQ(S_OK, repository_->BeginTransaction());
    EXPECT_EQ(S_OK, repository_->IsInTransaction());
    EXPECT_EQ(2, database_->Depth());
    ASSERT_EQ(S_OK, repository_->CommitTransaction());
    EXPECT_EQ(CORVANE_E_WRONG_STATE, repository_->IsInTransaction());
    EXPECT_EQ(CORVANE_E_WRONG_STATE, repository_->CommitTransaction());
    EXPECT_EQ(1, database_->Depth());

    ASSERT_EQ(S_OK, repository_->BeginTransaction());
    // A rollback that fails must leave the repository in its transaction; otherwise the retry
    // below would be refused with a wrong state.
    database_->FailCall("Rollback", quenna::QUENNA_E_DB_TRANSACTION);
    EXPECT_EQ(quenna::QUENNA_E_DB_TRANSACTION, repository_->RollbackTransaction());
    EXPECT_EQ(S_OK, repository_->IsInTransaction());
    // Setting the result back to S_OK lifts the failure set above.
    database_->FailCall("Rollback", S_OK);
    EXPECT_EQ(S_OK, repository_->RollbackTransaction());
    EXPECT_EQ(CORVANE_E_WRONG_STATE, repository_->IsInTransaction());
    // The failed rollback is listed because it reached the database; the refused commit is missing
    // because it did not. That leaves three begins, one commit and two rollbacks.
    EXPECT_EQ((std::vector<std::string>{"BeginTransaction", "BeginTransaction", "Commit", "BeginTransaction",
                                        "Rollback", "Rollback"}),
              database_->Calls());
}

TEST_F(RepositoryTest, CreateDataMakesTheProxyRecords) {
    for (int32_t type = 1; type <= 4; ++type) {
        ComPtr<IRepositoryData> record;
        ASSERT_EQ(S_OK, repository_->CreateData(type, record.Put())) << type;
        EXPECT_EQ(type, record->GetType());
        EXPECT_EQ(2u, record->AddRef());  // the caller's reference only
        record->Release();
    }
    // Non-null at first, so the check below shows that a refused type clears the pointer. Type 15
    // does exist, but as a record of the downloader repository, so each repository has to refuse
    // types that belong to another.
    IRepositoryData* record = reinterpret_cast<IRepositoryData*>(0x1);
    EXPECT_EQ(E_INVALIDARG, repository_->CreateData(15, &record));
    EXPECT_EQ(nullptr, record);
    EXPECT_EQ(E_INVALIDARG, repository_->CreateData(0, &record));
    EXPECT_EQ(E_POINTER, repository_->CreateData(1, nullptr));

    ComPtr<IProxyShotData> shot;
    ASSERT_EQ(S_OK, repository_->CreateDataAs(1, IProxyShotData::Iid, shot.PutVoid()));
    EXPECT_EQ(0, shot->GetId());
    // A record made by this repository does answer IRepositoryData, so the refusal here comes from
    // the type and not from the interface.
    EXPECT_EQ(E_INVALIDARG, repository_->CreateDataAs(15, IRepositoryData::Iid, shot.PutVoid()));
}

TEST_F(RepositoryTest, CreateDataAsWithAForeignInterfaceDestroysTheRecord) {
    // The fixture's repository and database exist already and are part of both counts. Any
    // difference at the end is a record that was made for a failed request and not destroyed.
    const int32_t liveBefore = quenna::LiveObjectCount();
    void* out = reinterpret_cast<void*>(0x1);
    // Type 1 is the shot record, so it can be made but does not answer the clip interface. The
    // caller gets no pointer and could not release the record, so CreateDataAs has to.
    EXPECT_EQ(E_NOINTERFACE, repository_->CreateDataAs(1, IProxyClipData::Iid, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, repository_->CreateDataAs(1, IProxyShotData::Iid, nullptr));
    EXPECT_EQ(liveBefore, quenna::LiveObjectCount());
}

// The secondary repositories: their tables, in order, and their records.
using corvane::test::SecondaryRepositories;
using corvane::test::SecondaryRepository;

// The table name of a CREATE TABLE IF NOT EXISTS text.
std::string TableOf(const std::string& statement) {
    const std::string prefix = "CREATE TABLE IF NOT EXISTS ";
    // A statement of another kind comes back in angle brackets, which matches no table name, so it
    // appears in full in the failed comparison and is not silently skipped.
    if (statement.rfind(prefix, 0) != 0) return "<" + statement + ">";
    // The prefix has 27 characters. In the Management statement the bracket is at position 37, so
    // 10 characters are taken: "Management".
    return statement.substr(prefix.size(), statement.find('(') - prefix.size());
}

TEST(SecondaryRepositories, OpenCreatesTheirTablesInOrder) {
    for (const SecondaryRepository& c : SecondaryRepositories()) {
        ComPtr<FakeDatabase> database = quenna::MakeObject<FakeDatabase>();
        ComPtr<IRepository> repository = Create<IRepository>(*c.classId);
        repository->SetDatabase(database.Get());
        ASSERT_EQ(S_OK, repository->Open(nullptr, "other.sqlite", nullptr, nullptr)) << c.name;
        std::vector<std::string> tables;
        for (const std::string& statement : database->Statements()) tables.push_back(TableOf(statement));
        EXPECT_EQ(corvane::test::TableNames(c), tables) << c.name;
        EXPECT_EQ(
            "CREATE TABLE IF NOT EXISTS Management(Name\t\tNVARCHAR(64)\tDEFAULT '',Version\tNVARCHAR(32)\tDEFAULT '')",
            database->Statements().front())
            << c.name;

        database->ClearCalls();
        // Fails the last table, so every earlier one has been made when the error comes, and the
        // database must still be closed. The word before the name and the bracket after it keep
        // longer table names that contain this one from matching.
        database->FailStatement("EXISTS " + c.tables.back().name + "(", quenna::QUENNA_E_DB_STATEMENT);
        ASSERT_EQ(S_OK, repository->Close());
        EXPECT_EQ(quenna::QUENNA_E_DB_STATEMENT, repository->Open(nullptr, "other.sqlite", nullptr, nullptr));
        EXPECT_FALSE(database->IsOpen()) << c.name;
    }
}

TEST(SecondaryRepositories, MakeTheirPropertylessRecords) {
    for (const SecondaryRepository& c : SecondaryRepositories()) {
        ComPtr<IRepository> repository = Create<IRepository>(*c.classId);
        // Runs over the types of all the repositories, so each one is also asked for records that
        // belong to the others.
        for (int32_t type = 1; type <= 16; ++type) {
            ComPtr<IRepositoryData> record;
            const HRESULT result = repository->CreateData(type, record.Put());
            if (type < c.firstRecordType || type > c.lastRecordType) {
                EXPECT_EQ(E_INVALIDARG, result) << c.name << " type " << type;
                continue;
            }
            ASSERT_EQ(S_OK, result) << c.name << " type " << type;
            EXPECT_EQ(type, record->GetType());
            int32_t needed = 0;
            const int32_t value = 1;
            // These records have a type but no properties, so reading and writing property 1 are
            // both refused as invalid arguments. The size 4 fits the int32_t, which leaves the
            // property number as the reason.
            EXPECT_EQ(E_INVALIDARG, record->GetValue(1, nullptr, 0, &needed));
            EXPECT_EQ(E_INVALIDARG, record->SetValue(1, &value, 4));
        }
    }
}

TEST(SecondaryRepositories, RecordsAnswerTheirOwnInterfaces) {
    ComPtr<IRepository> downloader = Create<IRepository>(CLSID_DownloaderRepository);
    ComPtr<IDownloadData> download;
    ASSERT_EQ(S_OK, downloader->CreateDataAs(15, IDownloadData::Iid, download.PutVoid()));
    EXPECT_EQ(15, download->GetType());
    int32_t needed = 0;
    EXPECT_EQ(E_INVALIDARG, download->GetValue(2, nullptr, 0, &needed));

    ComPtr<IRepository> sequence = Create<IRepository>(CLSID_SequenceRepository);
    ComPtr<ISequenceVideoItemData> item;
    ASSERT_EQ(S_OK, sequence->CreateDataAs(7, ISequenceVideoItemData::Iid, item.PutVoid()));
    EXPECT_EQ(7, item->GetType());
    ComPtr<IRequestData> request;
    // The sequence repository knows type 7, so this gets past the type check and fails on the
    // interface, with E_NOINTERFACE instead of E_INVALIDARG.
    EXPECT_EQ(E_NOINTERFACE, sequence->CreateDataAs(7, IRequestData::Iid, request.PutVoid()));
}

TEST(SecondaryRepositories, DownloaderPlaceholdersAreNotImplemented) {
    ComPtr<IDownloaderRepository> downloader = Create<IDownloaderRepository>(CLSID_DownloaderRepository);
    const HRESULT results[] = {downloader->Placeholder1(), downloader->Placeholder2(), downloader->Placeholder3(),
                               downloader->Placeholder4(), downloader->Placeholder5(), downloader->Placeholder6(),
                               downloader->Placeholder7(), downloader->Placeholder8(), downloader->Placeholder9()};
    for (HRESULT result : results) EXPECT_EQ(E_NOTIMPL, result);
}

}  // namespace
