#pragma once

// The records of the four data tables of the proxy database. Their
// properties, getters and setters are made from the column lists of
// ProxyColumns.h.

#include "model/Repository/ProxyInterfaces.h"
#include "model/Repository/RepositoryData.h"

namespace Corvane::Model::Repository {

// A record with one property per column of its table, each at its initial
// value: 0, false, empty text or the all-zero date-time.
template <class RecordInterface>
class ProxyRecord : public RecordOf<RecordInterface> {
protected:
    explicit ProxyRecord(const TableDescriptor& table) : RecordOf<RecordInterface>(table.recordType) {
        for (size_t i = 0; i < table.columnCount; ++i) AddColumn(table.columns[i]);
    }

    template <ColumnKind Kind>
    typename ColumnValue<Kind>::Get GetColumn(int32_t id) const {
        // Every column's property is added by the constructor, so the read
        // cannot fail; a getter has no way to report it anyway.
        try {
            return this->template GetPropertyValue<typename ColumnValue<Kind>::Get>(id);
        } catch (...) {
            return typename ColumnValue<Kind>::Get{};
        }
    }

    template <ColumnKind Kind>
    HRESULT SetColumn(int32_t id, typename ColumnValue<Kind>::Set value) {
        return this->SetPropertyValue(id, value);
    }

private:
    template <ColumnKind Kind>
    void Add(int32_t id) {
        this->template AddProperty<typename ColumnValue<Kind>::Stored>(id);
    }

    void AddColumn(const ColumnDescriptor& column) {
        switch (column.kind) {
            case ColumnKind::Int64: return Add<ColumnKind::Int64>(column.id);
            case ColumnKind::Text: return Add<ColumnKind::Text>(column.id);
            case ColumnKind::DateTime: return Add<ColumnKind::DateTime>(column.id);
            case ColumnKind::Bool: return Add<ColumnKind::Bool>(column.id);
            case ColumnKind::Int32: return Add<ColumnKind::Int32>(column.id);
            case ColumnKind::UInt32: return Add<ColumnKind::UInt32>(column.id);
            case ColumnKind::ShotStatus: return Add<ColumnKind::ShotStatus>(column.id);
            case ColumnKind::ClipStatus: return Add<ColumnKind::ClipStatus>(column.id);
            case ColumnKind::TranscodeStatus: return Add<ColumnKind::TranscodeStatus>(column.id);
        }
    }
};

#define CORVANE_RECORD_ACCESSOR_OVERRIDES(id, name, kind, read, definition)                                   \
    ColumnValue<ColumnKind::kind>::Get Get##name() override { return GetColumn<ColumnKind::kind>(id); } \
    HRESULT Set##name(ColumnValue<ColumnKind::kind>::Set value) override {                              \
        return SetColumn<ColumnKind::kind>(id, value);                                                  \
    }

class ProxyShotData final : public ProxyRecord<IProxyShotData> {
public:
    ProxyShotData() : ProxyRecord(ShotTable) {}
    CORVANE_PROXY_SHOT_COLUMNS(CORVANE_RECORD_ACCESSOR_OVERRIDES)
};

class ProxyMetadata final : public ProxyRecord<IProxyMetadata> {
public:
    ProxyMetadata() : ProxyRecord(MetadataTable) {}
    CORVANE_PROXY_METADATA_COLUMNS(CORVANE_RECORD_ACCESSOR_OVERRIDES)
};

class ProxyClipData final : public ProxyRecord<IProxyClipData> {
public:
    ProxyClipData() : ProxyRecord(ClipTable) {}
    CORVANE_PROXY_CLIP_COLUMNS(CORVANE_RECORD_ACCESSOR_OVERRIDES)
};

class ProxyDownloadShotData final : public ProxyRecord<IProxyDownloadShotData> {
public:
    ProxyDownloadShotData() : ProxyRecord(DownloadShotTable) {}
    CORVANE_PROXY_DOWNLOAD_SHOT_COLUMNS(CORVANE_RECORD_ACCESSOR_OVERRIDES)
};

#undef CORVANE_RECORD_ACCESSOR_OVERRIDES

}  // namespace Corvane::Model::Repository
