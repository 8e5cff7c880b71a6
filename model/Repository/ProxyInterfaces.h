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

// The proxy repository: shots, clips, clip metadata and downloaded shots.
struct IProxyRepository : IRepository {
    static constexpr GUID Iid = MakeGuid("{20209C40-D42C-4CDA-BEB0-9C384BC41CA4}");

protected:
    ~IProxyRepository() = default;
};

}  // namespace Corvane::Model::Repository
