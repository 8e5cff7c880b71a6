#pragma once

#include "model/Repository/ProxyInterfaces.h"
#include "model/Repository/Repository.h"

namespace Corvane::Model::Repository {

// The live data-access object of the system: shots, clips, clip metadata
// and downloaded shots in the proxy database.
class ProxyRepository final : public RepositoryOf<IProxyRepository> {
public:
    static constexpr int32_t TypeCode = 1;

    ProxyRepository() : RepositoryOf(TypeCode) {}

protected:
    HRESULT CreateTables(quenna::db::IDatabase* database) override;
    // Record types 1 to 4: shot, metadata, clip and download shot.
    IRepositoryData* CreateRecord(int32_t type) override;
};

}  // namespace Corvane::Model::Repository
