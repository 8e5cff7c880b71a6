#pragma once

#include <string>

#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Repository/Repository.h"

namespace Corvane::Model::Repository {

struct ProxySession;
struct ProxyTable;

// The live data-access object of the system: shots, clips, clip metadata
// and downloaded shots in the proxy database. It keeps no rows: every
// operation runs its SQL on the caller's thread at once. No exception leaves
// an operation: each one runs inside Run, which turns it into its code.
class ProxyRepository final : public RepositoryOf<IProxyRepository> {
public:
    static constexpr int32_t TypeCode = 1;

    ProxyRepository() : RepositoryOf(TypeCode) {}

    HRESULT CountShots(int64_t* count) override;
    HRESULT GetShotByName(const char* name, IProxyShotData** out) override;
    HRESULT GetShotById(int64_t id, IProxyShotData** out) override;
    HRESULT GetShotsByStatus(int32_t status, IRepositoryDataList** out) override;
    HRESULT GetShots(const DateTimeOffset* from, const DateTimeOffset* to, IRepositoryDataList** out) override;
    HRESULT GetAllShots(IRepositoryDataList** out) override;
    HRESULT SaveShot(IProxyShotData* record) override;
    HRESULT UpdateShotFields(int64_t id, IProxyShotData* record, int32_t propertyId) override;
    HRESULT UpdateShot(int64_t id, IProxyShotData* record, const int32_t* propertyIds, int32_t count) override;
    HRESULT DeleteShots(const DateTimeOffset* from, const DateTimeOffset* to) override;
    HRESULT DeleteShot(int64_t id, int32_t type) override;

    HRESULT GetMetadataByShotId(int64_t shotId, IProxyMetadata** out) override;
    HRESULT SaveMetadata(int64_t shotId, IProxyMetadata* record) override;
    HRESULT UpdateMetadataFields(int64_t shotId, IProxyMetadata* record, int32_t propertyId) override;
    HRESULT UpdateMetadata(int64_t shotId, IProxyMetadata* record, const int32_t* propertyIds,
                           int32_t count) override;

    HRESULT CountClips(int64_t shotId, int64_t* count) override;
    HRESULT GetClipByName(const char* name, IProxyClipData** out) override;
    HRESULT GetClipById(int64_t id, IProxyClipData** out) override;
    HRESULT GetClipsByStatus(int32_t status, IRepositoryDataList** out) override;
    HRESULT GetClipsByShotId(int64_t shotId, IRepositoryDataList** out) override;
    HRESULT SaveClip(IProxyClipData* record) override;
    HRESULT UpdateClipFields(int64_t id, IProxyClipData* record, int32_t propertyId) override;
    HRESULT UpdateClip(int64_t id, IProxyClipData* record, const int32_t* propertyIds, int32_t count) override;

    HRESULT CountDownloadShots(int64_t* count) override;
    HRESULT GetDownloadShotByShotId(int64_t shotId, IProxyDownloadShotData** out) override;
    HRESULT GetDownloadShotsByStatus(int32_t status, IRepositoryDataList** out) override;
    HRESULT GetAllDownloadShots(const DateTimeOffset* from, const DateTimeOffset* to,
                                IRepositoryDataList** out) override;
    HRESULT GetDownloadShotsAll(IRepositoryDataList** out) override;
    HRESULT SaveDownloadShot(IProxyDownloadShotData* record) override;
    HRESULT UpdateDownloadShotFields(int64_t shotId, IProxyDownloadShotData* record, int32_t propertyId) override;
    HRESULT UpdateDownloadShot(int64_t shotId, IProxyDownloadShotData* record, const int32_t* propertyIds,
                               int32_t count) override;

    HRESULT KeepShotEntryTime(const char* shotName, const char* entryTime) override;
    HRESULT IsShotEntryTimeKept(const char* shotName, const char* entryTime) override;
    HRESULT GetClipsByAssetPath(const char* assetPath, IRepositoryDataList** out) override;

    HRESULT UpdateShotWithDueStep(int64_t id, IProxyShotData* record, const int32_t* propertyIds, int32_t count,
                                  EndedStep ended) override;
    HRESULT UpdateDownloadShotWithDueStep(int64_t shotId, IProxyDownloadShotData* record, const int32_t* propertyIds,
                                          int32_t count, EndedStep ended) override;
    HRESULT TakeDueStep(int64_t shotId, EndedStep ended) override;
    HRESULT GetDownloadShotsWithDueStep(EndedStep ended, IRepositoryDataList** out) override;

    HRESULT MarkUploadDateUnknown(int64_t shotId) override;
    HRESULT GetDownloadShotsWithUnknownUploadDate(IRepositoryDataList** out) override;
    HRESULT IsShotRegisteredWhole(const char* shotName) override;

protected:
    HRESULT CreateTables(quenna::db::IDatabase* database) override;
    // Record types 1 to 4: shot, metadata, clip and download shot.
    quenna::ComPtr<IRepositoryData> CreateRecord(int32_t type) override;

private:
    // Runs body(session) with the held database and its dialect, turning any
    // exception into its result code; withoutDatabase when none is held.
    template <class Body>
    HRESULT Run(HRESULT withoutDatabase, Body&& body) noexcept;
    // For operations with an out pointer: nulls it, and fills it only when
    // body(session, made) answers S_OK.
    template <class T, class Body>
    HRESULT RunInto(T** out, Body&& body) noexcept;

    // A new record of Record's table from the current row of result.
    template <class Record>
    HRESULT ReadRecord(quenna::db::IQueryResult* result, quenna::ComPtr<Record>& out);
    template <class Record>
    HRESULT ReadFirst(const ProxySession& session, const std::string& select, quenna::ComPtr<Record>& out);
    template <class Record>
    HRESULT ReadList(const ProxySession& session, const std::string& select,
                     quenna::ComPtr<IRepositoryDataList>& out);

    template <class Record>
    HRESULT GetByName(const char* name, Record** out);
    template <class Record>
    HRESULT GetByKey(int64_t key, Record** out);
    template <class Record, class MakeSelect>
    HRESULT GetList(IRepositoryDataList** out, MakeSelect&& makeSelect);
    template <class MakeSelect>
    HRESULT CountRows(int64_t* count, MakeSelect&& makeSelect);
    // S_OK when an entry time (that one; any when null) is kept for the Shot row of that name.
    HRESULT HasSettledRow(const char* shotName, const char* entryTime);
    HRESULT SaveRow(const ProxyTable& table, IRepositoryData* record, int64_t key);
    HRESULT UpdateRow(const ProxyTable& table, int64_t key, IRepositoryData* record, const int32_t* propertyIds,
                      int32_t count);
    // UpdateRow and the due step of the row's shot (key is its shot's id), in one transaction.
    HRESULT UpdateRowWithDueStep(const ProxyTable& table, int64_t key, IRepositoryData* record,
                                 const int32_t* propertyIds, int32_t count, EndedStep ended);
};

}  // namespace Corvane::Model::Repository
