#pragma once

// The records of the proxy database and the proxy repository. Each record
// interface has, after the three operations of IRepositoryData, a getter and
// a setter per column in column order: GetName()/SetName(value) for the
// column Name of the lists in ProxyColumns.h. Text getters lend the record's
// own text, valid until the property is set again or the record goes; every
// setter returns S_OK, or E_POINTER for a null text or date-time.

#include "model/Repository/ProxyColumns.h"
#include "model/Repository/RepositoryInterfaces.h"

namespace Corvane::Model::Repository {

#define CORVANE_RECORD_ACCESSORS(id, name, kind, read, definition)    \
    virtual ColumnValue<ColumnKind::kind>::Get Get##name() = 0; \
    virtual HRESULT Set##name(ColumnValue<ColumnKind::kind>::Set value) = 0;

struct IProxyShotData : IRepositoryData {
    static constexpr GUID Iid = MakeGuid("{FCF57644-F56B-4C6E-8825-E2843D32CC9E}");
    CORVANE_PROXY_SHOT_COLUMNS(CORVANE_RECORD_ACCESSORS)

protected:
    ~IProxyShotData() = default;
};

struct IProxyMetadata : IRepositoryData {
    static constexpr GUID Iid = MakeGuid("{F9ECE2D3-D245-4399-A91B-64BD9002ED94}");
    CORVANE_PROXY_METADATA_COLUMNS(CORVANE_RECORD_ACCESSORS)

protected:
    ~IProxyMetadata() = default;
};

struct IProxyClipData : IRepositoryData {
    static constexpr GUID Iid = MakeGuid("{F22BDE4D-85C4-4D10-8B5D-8FACBA3FA0EC}");
    CORVANE_PROXY_CLIP_COLUMNS(CORVANE_RECORD_ACCESSORS)

protected:
    ~IProxyClipData() = default;
};

struct IProxyDownloadShotData : IRepositoryData {
    static constexpr GUID Iid = MakeGuid("{7EFD7598-DB57-45A4-AF15-313AD1170DE1}");
    CORVANE_PROXY_DOWNLOAD_SHOT_COLUMNS(CORVANE_RECORD_ACCESSORS)

protected:
    ~IProxyDownloadShotData() = default;
};

#undef CORVANE_RECORD_ACCESSORS

// Where a shot stands since a step of its way ended, until the event that
// reports the end has handed it on to the step that follows (a combine, a
// transcode) or found that none follows under the settings. It is recorded
// in the transaction that writes the state the event reports and taken when
// the next step is requested, so that a program that ends between the state
// and its event leaves the step to be handed on when it starts again.
enum class EndedStep : int32_t {
    None = 0,            // nothing is due
    Download = 1,        // the shot's download ended
    Combine = 2,         // its combine ended, asked for with the relay flag clear
    RelayedCombine = 3,  // its combine ended, asked for with the relay flag set
    // Nothing has ended: its combine, asked for with the relay flag set, is
    // requested or under way. Kept with those states, so that a start that
    // finds the combine cut off asks for it again as it was asked for;
    // nothing is handed on from it. A combine asked for with the flag clear
    // keeps none, as files written before this value knew none.
    RelayedCombineAsked = 4,
};

// The proxy repository: shots, clips, clip metadata and downloaded shots.
//
// Getters hand out new records and lists with one reference. A single-row
// getter answers S_OK, or S_FALSE with a null out pointer when no row
// matches; a list getter answers S_OK with a list that may be empty. Out
// pointers stay null on any failure. Keys are the tables' Id columns, except
// that Metadata and DownloadShot rows are found by ShotID.
// Property id lists name the columns to write (null or a count below 1: all
// writable ones); an id of a column that cannot be written gives E_INVALIDARG
// and nothing runs. Dates are bounds of CreateDateAndTime, null meaning open;
// a date range needs a SQLite database (else E_NOTIMPL). Without a database
// the operations answer CORVANE_E_WRONG_STATE (the two deletes E_POINTER).
struct IProxyRepository : IRepository {
    static constexpr GUID Iid = MakeGuid("{20209C40-D42C-4CDA-BEB0-9C384BC41CA4}");

    virtual HRESULT CountShots(int64_t* count) = 0;
    virtual HRESULT GetShotByName(const char* name, IProxyShotData** out) = 0;
    virtual HRESULT GetShotById(int64_t id, IProxyShotData** out) = 0;
    virtual HRESULT GetShotsByStatus(int32_t status, IRepositoryDataList** out) = 0;
    virtual HRESULT GetShots(const DateTimeOffset* from, const DateTimeOffset* to, IRepositoryDataList** out) = 0;
    virtual HRESULT GetAllShots(IRepositoryDataList** out) = 0;
    // Inserts when no row has the record's Id (and then sets the Id), else
    // rewrites every column of that row.
    virtual HRESULT SaveShot(IProxyShotData* record) = 0;
    virtual HRESULT UpdateShotFields(int64_t id, IProxyShotData* record, int32_t propertyId) = 0;
    virtual HRESULT UpdateShot(int64_t id, IProxyShotData* record, const int32_t* propertyIds, int32_t count) = 0;
    // In one transaction: all rows of the four tables, the kept entry times
    // and the due steps when both dates are null, else the shots created on
    // the calendar days from..to with their clips, metadata, download record
    // and due step. Any failure undoes everything.
    virtual HRESULT DeleteShots(const DateTimeOffset* from, const DateTimeOffset* to) = 0;
    // Type 1: the Shot row with that Id; 2: the Metadata rows and 3: the Clip
    // rows with that ShotID; 4: the DownloadShot row with that Id. Other
    // types: S_FALSE, nothing done.
    virtual HRESULT DeleteShot(int64_t id, int32_t type) = 0;

    virtual HRESULT GetMetadataByShotId(int64_t shotId, IProxyMetadata** out) = 0;
    // Inserts or rewrites the shot's row; the record's ShotID becomes shotId.
    virtual HRESULT SaveMetadata(int64_t shotId, IProxyMetadata* record) = 0;
    virtual HRESULT UpdateMetadataFields(int64_t shotId, IProxyMetadata* record, int32_t propertyId) = 0;
    virtual HRESULT UpdateMetadata(int64_t shotId, IProxyMetadata* record, const int32_t* propertyIds,
                                   int32_t count) = 0;

    virtual HRESULT CountClips(int64_t shotId, int64_t* count) = 0;
    virtual HRESULT GetClipByName(const char* name, IProxyClipData** out) = 0;
    virtual HRESULT GetClipById(int64_t id, IProxyClipData** out) = 0;
    // By Id ascending.
    virtual HRESULT GetClipsByStatus(int32_t status, IRepositoryDataList** out) = 0;
    // By cIndex ascending; a shot without clips gives S_OK and an empty list.
    virtual HRESULT GetClipsByShotId(int64_t shotId, IRepositoryDataList** out) = 0;
    virtual HRESULT SaveClip(IProxyClipData* record) = 0;
    virtual HRESULT UpdateClipFields(int64_t id, IProxyClipData* record, int32_t propertyId) = 0;
    virtual HRESULT UpdateClip(int64_t id, IProxyClipData* record, const int32_t* propertyIds, int32_t count) = 0;

    virtual HRESULT CountDownloadShots(int64_t* count) = 0;
    virtual HRESULT GetDownloadShotByShotId(int64_t shotId, IProxyDownloadShotData** out) = 0;
    virtual HRESULT GetDownloadShotsByStatus(int32_t status, IRepositoryDataList** out) = 0;
    virtual HRESULT GetAllDownloadShots(const DateTimeOffset* from, const DateTimeOffset* to,
                                        IRepositoryDataList** out) = 0;
    virtual HRESULT GetDownloadShotsAll(IRepositoryDataList** out) = 0;
    // Keyed by the record's ShotID: inserts (and sets the record's Id) or
    // rewrites every column of the row but ShotID.
    virtual HRESULT SaveDownloadShot(IProxyDownloadShotData* record) = 0;
    virtual HRESULT UpdateDownloadShotFields(int64_t shotId, IProxyDownloadShotData* record, int32_t propertyId) = 0;
    virtual HRESULT UpdateDownloadShot(int64_t shotId, IProxyDownloadShotData* record, const int32_t* propertyIds,
                                       int32_t count) = 0;

    // The shot list update's record of the service entry a shot was last
    // registered whole from: the entry's update time as text, kept for the
    // Shot row of that name as it is now (nothing is kept when there is
    // none); a null time forgets it. A null name gives E_POINTER, an empty
    // one E_INVALIDARG.
    virtual HRESULT KeepShotEntryTime(const char* shotName, const char* entryTime) = 0;
    // S_OK when entryTime is the time kept for the shot and the Shot row it
    // was kept for is still there, else S_FALSE; a null time gives E_POINTER.
    virtual HRESULT IsShotEntryTimeKept(const char* shotName, const char* entryTime) = 0;
    // The clips whose files have that path (AssetPath), by Id ascending.
    virtual HRESULT GetClipsByAssetPath(const char* assetPath, IRepositoryDataList** out) = 0;

    // The shot's due step (EndedStep). The two updates write the listed
    // columns as UpdateShot and UpdateDownloadShot do and, in the same
    // transaction, make `ended` the shot's due step (none is recorded for a
    // row that is not there), or take the one it has for EndedStep::None.
    // A value outside EndedStep, and None for the last two, give
    // E_INVALIDARG; nothing runs then.
    virtual HRESULT UpdateShotWithDueStep(int64_t id, IProxyShotData* record, const int32_t* propertyIds,
                                          int32_t count, EndedStep ended) = 0;
    virtual HRESULT UpdateDownloadShotWithDueStep(int64_t shotId, IProxyDownloadShotData* record,
                                                  const int32_t* propertyIds, int32_t count, EndedStep ended) = 0;
    // Takes the shot's due step if it is still the one after `ended`.
    virtual HRESULT TakeDueStep(int64_t shotId, EndedStep ended) = 0;
    // The download records of the shots whose due step is the one after
    // `ended`, by ShotID ascending.
    virtual HRESULT GetDownloadShotsWithDueStep(EndedStep ended, IRepositoryDataList** out) = 0;

    // The upload time of the shot's download record is not known yet (its
    // look-up on the service failed): its UploadDate becomes NULL, which
    // reads as empty text, until a write of the column gives it a text (an
    // empty one when the service has no time for the shot). S_OK also when
    // the shot has no download record.
    virtual HRESULT MarkUploadDateUnknown(int64_t shotId) = 0;
    // The download records whose upload time is not known, by ShotID ascending.
    virtual HRESULT GetDownloadShotsWithUnknownUploadDate(IRepositoryDataList** out) = 0;
    // S_OK when an entry time is kept for the shot (KeepShotEntryTime) and
    // the Shot row it was kept for is still there: the shot was registered
    // whole, clips and all. Else S_FALSE; a null name gives E_POINTER.
    virtual HRESULT IsShotRegisteredWhole(const char* shotName) = 0;

protected:
    ~IProxyRepository() = default;
};

}  // namespace Corvane::Model::Repository
