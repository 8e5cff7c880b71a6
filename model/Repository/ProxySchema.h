#pragma once

#include <string>
#include <vector>

#include "model/Repository/ProxyColumns.h"

namespace Corvane::Model::Repository {

// "CREATE TABLE IF NOT EXISTS <table>(<definitions>[,<constraint>])", the
// definitions joined by "," without blanks.
std::string CreateTableStatement(const TableDescriptor& table);

// The statements that create the proxy database, in the order they run:
// Management, Shot, Metadata, Clip, DownloadShot (Shot before the tables
// that refer to it).
const std::vector<std::string>& ProxySchemaStatements();

}  // namespace Corvane::Model::Repository
