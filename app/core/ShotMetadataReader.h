#pragma once

#include "app/core/ShotRecords.h"
#include "model/Repository/ProxyInterfaces.h"

namespace Corvane {

// Fills every field of metadata from the shot's Metadata record, each from
// its own column; an absent text becomes an empty one.
void ReadShotMetadata(Model::Repository::IProxyMetadata& record, ShotMetadata& metadata);

}  // namespace Corvane
