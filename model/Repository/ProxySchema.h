#pragma once

#include <string>
#include <vector>

namespace Corvane::Model::Repository {

// The statements that create the proxy database, in the order they run:
// Management, Shot, Metadata, Clip, DownloadShot (Shot before the tables
// that refer to it), then the indexes, SettledShot and DueStep.
const std::vector<std::string>& ProxySchemaStatements();

}  // namespace Corvane::Model::Repository
