#include "model/Repository/ProxyRepository.h"

#include "model/Repository/ProxyRecords.h"
#include "model/Repository/ProxySchema.h"

namespace Corvane::Model::Repository {

HRESULT ProxyRepository::CreateTables(quenna::db::IDatabase* database) {
    return ExecuteInOrder(database, ProxySchemaStatements());
}

IRepositoryData* ProxyRepository::CreateRecord(int32_t type) {
    switch (type) {
        case ProxyShotType: return new ProxyShotData();
        case ProxyMetadataType: return new ProxyMetadata();
        case ProxyClipType: return new ProxyClipData();
        case ProxyDownloadShotType: return new ProxyDownloadShotData();
        default: return nullptr;
    }
}

}  // namespace Corvane::Model::Repository
