/*
 * Wraps an inner repository and splits its calls in two groups. Reads, record creation, connection
 * and transaction calls go straight through. Calls that change rows first describe themselves in a
 * Write and put it to the hook through Allowed, and the inner repository is reached only when the
 * answer is true. Its result then goes back to the caller unchanged, so a hook sees what is about
 * to be written but not whether it succeeded. The relay takes no lock and holds nothing besides
 * the inner repository and the hook, both fixed at construction.
 */
#pragma once

// A proxy repository that passes every call on to another one and lets a
// test act before each write, on the writing thread: hold it back (to force
// an order between the threads that write) or refuse it (a program killed
// there writes nothing more).

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "model/Repository/ProxyInterfaces.h"

namespace corvane::test {

class RepositoryRelay final : public quenna::Implements<Corvane::Model::Repository::IProxyRepository> {
public:
    using IProxyRepository = Corvane::Model::Repository::IProxyRepository;
    using IRepositoryDataList = Corvane::Model::Repository::IRepositoryDataList;
    using IProxyShotData = Corvane::Model::Repository::IProxyShotData;
    using IProxyMetadata = Corvane::Model::Repository::IProxyMetadata;
    using IProxyClipData = Corvane::Model::Repository::IProxyClipData;
    using IProxyDownloadShotData = Corvane::Model::Repository::IProxyDownloadShotData;
    using DateTimeOffset = Corvane::Model::DateTimeOffset;
    using EndedStep = Corvane::Model::Repository::EndedStep;

    // Names the target of a write for the hook. SettledShot stands for KeepShotEntryTime and
    // DueStep for TakeDueStep; neither call passes a record.
    enum class Table { Shot, Metadata, Clip, DownloadShot, SettledShot, DueStep };
    // A write about to happen: its table, the row's key (a shot's or clip's
    // Id, the ShotID of metadata and download records and of a due step
    // taken; -1 for a save and a kept entry time), the columns (none: every
    // one) and the record that holds the values (null for a delete, a kept
    // entry time, a due step taken and an upload time marked unknown, which
    // is seen as a write of that column). A write with a due step is seen as
    // the write of its row.
    struct Write {
        Table table;
        // The key does not identify a row in every write. DeleteShots also passes -1, with a null
        // record that tells it from SaveShot, while SaveMetadata passes the real ShotID because
        // its caller supplies one.
        int64_t key;
        // A copy of the caller's ids, so a hook may copy the whole Write and look at the columns
        // after the call has ended.
        std::vector<int32_t> columns;
        // Borrowed from the caller of the write, with no reference added here. A hook must test it
        // for null before reading values, and must not count on it after the hook returns unless
        // it takes its own reference.
        Corvane::Model::Repository::IRepositoryData* record;

        // Tells whether the write touches a column. An empty list answers true for whatever column
        // is asked, which covers saves but also deletes, kept entry times and due steps taken. A
        // hook that looks for one column should therefore compare the table first: with columns
        // {3, 5}, column 5 gives true and 4 gives false, and with {} both give true.
        bool Writes(int32_t column) const {
            if (columns.empty()) return true;
            for (const int32_t written : columns) {
                if (written == column) return true;
            }
            return false;
        }
    };
    // Runs before each write; false refuses it (E_FAIL, nothing written).
    using Hook = std::function<bool(const Write&)>;

    // Both arguments are moved into const members. An empty hook is accepted and lets each write
    // through, which makes the relay a plain pass-through.
    RepositoryRelay(quenna::ComPtr<IProxyRepository> inner, Hook hook)
        : inner_(std::move(inner)), hook_(std::move(hook)) {}

    int32_t GetType() override { return inner_->GetType(); }
    // Creating a record stores nothing, so the hook is not asked. The records come from the inner
    // repository, which means it later receives objects of its own making in the save and update
    // calls.
    HRESULT CreateDataAs(int32_t type, const GUID& iid, void** out) override {
        return inner_->CreateDataAs(type, iid, out);
    }
    HRESULT CreateData(int32_t type, Corvane::Model::Repository::IRepositoryData** out) override {
        return inner_->CreateData(type, out);
    }
    void SetDatabase(quenna::db::IDatabase* database) override { inner_->SetDatabase(database); }
    HRESULT Open(const char* host, const char* database, const char* user, const char* password) override {
        return inner_->Open(host, database, user, password);
    }
    HRESULT Close() override { return inner_->Close(); }
    // The transaction calls are not shown to the hook. A write refused between BeginTransaction
    // and CommitTransaction leaves the inner transaction as it was, and it is up to the caller, on
    // seeing E_FAIL, to roll back or go on.
    HRESULT BeginTransaction() override { return inner_->BeginTransaction(); }
    HRESULT CommitTransaction() override { return inner_->CommitTransaction(); }
    HRESULT RollbackTransaction() override { return inner_->RollbackTransaction(); }
    HRESULT IsInTransaction() override { return inner_->IsInTransaction(); }

    HRESULT CountShots(int64_t* count) override { return inner_->CountShots(count); }
    HRESULT GetShotByName(const char* name, IProxyShotData** out) override { return inner_->GetShotByName(name, out); }
    HRESULT GetShotById(int64_t id, IProxyShotData** out) override { return inner_->GetShotById(id, out); }
    HRESULT GetShotsByStatus(int32_t status, IRepositoryDataList** out) override {
        return inner_->GetShotsByStatus(status, out);
    }
    HRESULT GetShots(const DateTimeOffset* from, const DateTimeOffset* to, IRepositoryDataList** out) override {
        return inner_->GetShots(from, to, out);
    }
    HRESULT GetAllShots(IRepositoryDataList** out) override { return inner_->GetAllShots(out); }
    // The pattern of all the writes below: the condition is evaluated first, so the hook has
    // returned before the inner call begins, and a false answer skips that call altogether. A hook
    // that blocks holds back just the thread that is writing.
    HRESULT SaveShot(IProxyShotData* record) override {
        return Allowed({Table::Shot, -1, {}, record}) ? inner_->SaveShot(record) : E_FAIL;
    }
    // A single property becomes a list of one column, so a hook can use Write::Writes for this
    // form and for the list form alike.
    HRESULT UpdateShotFields(int64_t id, IProxyShotData* record, int32_t propertyId) override {
        return Allowed({Table::Shot, id, {propertyId}, record}) ? inner_->UpdateShotFields(id, record, propertyId)
                                                                 : E_FAIL;
    }
    HRESULT UpdateShot(int64_t id, IProxyShotData* record, const int32_t* propertyIds, int32_t count) override {
        return Allowed({Table::Shot, id, Columns(propertyIds, count), record})
                   ? inner_->UpdateShot(id, record, propertyIds, count)
                   : E_FAIL;
    }
    // The time range is not part of the Write. The hook learns only that shots are being deleted,
    // from the table, the key -1 and the null record.
    HRESULT DeleteShots(const DateTimeOffset* from, const DateTimeOffset* to) override {
        return Allowed({Table::Shot, -1, {}, nullptr}) ? inner_->DeleteShots(from, to) : E_FAIL;
    }
    // The type argument goes to the inner repository but not into the Write, so a hook cannot tell
    // deletes of different types apart.
    HRESULT DeleteShot(int64_t id, int32_t type) override {
        return Allowed({Table::Shot, id, {}, nullptr}) ? inner_->DeleteShot(id, type) : E_FAIL;
    }

    HRESULT GetMetadataByShotId(int64_t shotId, IProxyMetadata** out) override {
        return inner_->GetMetadataByShotId(shotId, out);
    }
    // Unlike the other saves, this one has a key to show: the shot the metadata belongs to.
    HRESULT SaveMetadata(int64_t shotId, IProxyMetadata* record) override {
        return Allowed({Table::Metadata, shotId, {}, record}) ? inner_->SaveMetadata(shotId, record) : E_FAIL;
    }
    HRESULT UpdateMetadataFields(int64_t shotId, IProxyMetadata* record, int32_t propertyId) override {
        return Allowed({Table::Metadata, shotId, {propertyId}, record})
                   ? inner_->UpdateMetadataFields(shotId, record, propertyId)
                   : E_FAIL;
    }
    HRESULT UpdateMetadata(int64_t shotId, IProxyMetadata* record, const int32_t* propertyIds,
                           int32_t count) override {
        return Allowed({Table::Metadata, shotId, Columns(propertyIds, count), record})
                   ? inner_->UpdateMetadata(shotId, record, propertyIds, count)
                   : E_FAIL;
    }

    HRESULT CountClips(int64_t shotId, int64_t* count) override { return inner_->CountClips(shotId, count); }
    HRESULT GetClipByName(const char* name, IProxyClipData** out) override { return inner_->GetClipByName(name, out); }
    HRESULT GetClipById(int64_t id, IProxyClipData** out) override { return inner_->GetClipById(id, out); }
    HRESULT GetClipsByStatus(int32_t status, IRepositoryDataList** out) override {
        return inner_->GetClipsByStatus(status, out);
    }
    HRESULT GetClipsByShotId(int64_t shotId, IRepositoryDataList** out) override {
        return inner_->GetClipsByShotId(shotId, out);
    }
    HRESULT SaveClip(IProxyClipData* record) override {
        return Allowed({Table::Clip, -1, {}, record}) ? inner_->SaveClip(record) : E_FAIL;
    }
    HRESULT UpdateClipFields(int64_t id, IProxyClipData* record, int32_t propertyId) override {
        return Allowed({Table::Clip, id, {propertyId}, record}) ? inner_->UpdateClipFields(id, record, propertyId)
                                                                 : E_FAIL;
    }
    HRESULT UpdateClip(int64_t id, IProxyClipData* record, const int32_t* propertyIds, int32_t count) override {
        return Allowed({Table::Clip, id, Columns(propertyIds, count), record})
                   ? inner_->UpdateClip(id, record, propertyIds, count)
                   : E_FAIL;
    }

    HRESULT CountDownloadShots(int64_t* count) override { return inner_->CountDownloadShots(count); }
    HRESULT GetDownloadShotByShotId(int64_t shotId, IProxyDownloadShotData** out) override {
        return inner_->GetDownloadShotByShotId(shotId, out);
    }
    HRESULT GetDownloadShotsByStatus(int32_t status, IRepositoryDataList** out) override {
        return inner_->GetDownloadShotsByStatus(status, out);
    }
    HRESULT GetAllDownloadShots(const DateTimeOffset* from, const DateTimeOffset* to,
                                IRepositoryDataList** out) override {
        return inner_->GetAllDownloadShots(from, to, out);
    }
    HRESULT GetDownloadShotsAll(IRepositoryDataList** out) override { return inner_->GetDownloadShotsAll(out); }
    HRESULT SaveDownloadShot(IProxyDownloadShotData* record) override {
        return Allowed({Table::DownloadShot, -1, {}, record}) ? inner_->SaveDownloadShot(record) : E_FAIL;
    }
    HRESULT UpdateDownloadShotFields(int64_t shotId, IProxyDownloadShotData* record, int32_t propertyId) override {
        return Allowed({Table::DownloadShot, shotId, {propertyId}, record})
                   ? inner_->UpdateDownloadShotFields(shotId, record, propertyId)
                   : E_FAIL;
    }
    // The ids are copied for the hook, while the inner repository gets the caller's own pointer
    // and count. Nothing a hook does to its copy can change which columns are written.
    HRESULT UpdateDownloadShot(int64_t shotId, IProxyDownloadShotData* record, const int32_t* propertyIds,
                               int32_t count) override {
        return Allowed({Table::DownloadShot, shotId, Columns(propertyIds, count), record})
                   ? inner_->UpdateDownloadShot(shotId, record, propertyIds, count)
                   : E_FAIL;
    }
    // Neither the shot name nor the entry time reaches the hook, which can recognise this write by
    // its table alone.
    HRESULT KeepShotEntryTime(const char* shotName, const char* entryTime) override {
        return Allowed({Table::SettledShot, -1, {}, nullptr}) ? inner_->KeepShotEntryTime(shotName, entryTime)
                                                               : E_FAIL;
    }
    HRESULT IsShotEntryTimeKept(const char* shotName, const char* entryTime) override {
        return inner_->IsShotEntryTimeKept(shotName, entryTime);
    }
    HRESULT GetClipsByAssetPath(const char* assetPath, IRepositoryDataList** out) override {
        return inner_->GetClipsByAssetPath(assetPath, out);
    }
    // One call to the hook covers the row update and the due step together, so a refusal drops
    // both. The ended argument is not shown to it, and the Write looks exactly like that of
    // UpdateShot with the same columns.
    HRESULT UpdateShotWithDueStep(int64_t id, IProxyShotData* record, const int32_t* propertyIds, int32_t count,
                                  EndedStep ended) override {
        return Allowed({Table::Shot, id, Columns(propertyIds, count), record})
                   ? inner_->UpdateShotWithDueStep(id, record, propertyIds, count, ended)
                   : E_FAIL;
    }
    HRESULT UpdateDownloadShotWithDueStep(int64_t shotId, IProxyDownloadShotData* record, const int32_t* propertyIds,
                                          int32_t count, EndedStep ended) override {
        return Allowed({Table::DownloadShot, shotId, Columns(propertyIds, count), record})
                   ? inner_->UpdateDownloadShotWithDueStep(shotId, record, propertyIds, count, ended)
                   : E_FAIL;
    }
    // The column list is empty here although no column is named by the caller, so Writes answers
    // true for each one asked about.
    HRESULT TakeDueStep(int64_t shotId, EndedStep ended) override {
        return Allowed({Table::DueStep, shotId, {}, nullptr}) ? inner_->TakeDueStep(shotId, ended) : E_FAIL;
    }
    HRESULT GetDownloadShotsWithDueStep(EndedStep ended, IRepositoryDataList** out) override {
        return inner_->GetDownloadShotsWithDueStep(ended, out);
    }
    // The one write that names a column yet has no record. A hook that waits for UploadDate and
    // then reads the new value must handle the null record that comes from here.
    HRESULT MarkUploadDateUnknown(int64_t shotId) override {
        return Allowed({Table::DownloadShot, shotId, {Corvane::Model::Repository::DownloadShotColumn::UploadDate},
                        nullptr})
                   ? inner_->MarkUploadDateUnknown(shotId)
                   : E_FAIL;
    }
    HRESULT GetDownloadShotsWithUnknownUploadDate(IRepositoryDataList** out) override {
        return inner_->GetDownloadShotsWithUnknownUploadDate(out);
    }
    HRESULT IsShotRegisteredWhole(const char* shotName) override { return inner_->IsShotRegisteredWhole(shotName); }

private:
    // Copies the ids into a list for the hook. A null pointer or a count of zero or less gives an
    // empty list instead of reading memory, and Write::Writes takes an empty list as every column.
    // Ids {4, 7} with count 2 give {4, 7}; the same ids with count 0 give {}.
    static std::vector<int32_t> Columns(const int32_t* ids, int32_t count) {
        return ids != nullptr && count > 0 ? std::vector<int32_t>(ids, ids + count) : std::vector<int32_t>();
    }
    // Tests the hook for emptiness first, because calling an empty std::function throws. The hook
    // runs without a lock, so two writing threads can be inside it at once; it must guard its own
    // state, and one thread waiting there does not stop the other.
    bool Allowed(const Write& write) const { return !hook_ || hook_(write); }

    // Holds a reference, so the inner repository lives at least as long as the relay.
    const quenna::ComPtr<IProxyRepository> inner_;
    const Hook hook_;
};

}  // namespace corvane::test
