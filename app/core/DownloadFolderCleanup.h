#pragma once

// What the all-data delete removes from the download folder: only what the
// program made there. The folder itself may hold the user's own files, or be
// a folder such as the home folder.

#include <string>
#include <vector>

#include "framework/logging/LoggerHelper.h"
#include "model/Repository/ProxyInterfaces.h"
#include "platform/WinTypes.h"

namespace Corvane {

// The shot folders the repository knows, as stored (relative to the download
// folder): the folder of every shot and every downloaded shot, each once.
// Read before the database goes. The first failing query's code, else S_OK.
HRESULT ReadStoredShotFolders(Model::Repository::IProxyRepository& repository, std::vector<std::string>& folders);

// False for a folder that the program must never empty: a filesystem root,
// the user's home folder, the program directory and every folder above it
// (and any folder while the program directory is not known).
bool MayDeleteInside(const std::string& folder, const std::string& programDirectory);

// Deletes below downloadFolder each stored shot folder that is a relative
// path of plain names lying inside it (symbolic links are not followed out
// of it), then every level folder above it left empty, then downloadFolder
// when it is empty. Nothing else is touched. A folder that MayDeleteInside
// refuses is left whole, with a warning; so is a stored folder of another form.
void DeleteShotFolders(const std::string& downloadFolder, const std::vector<std::string>& shotFolders,
                       const std::string& programDirectory, const quenna::logging::LoggerHelper& logger);

}  // namespace Corvane
