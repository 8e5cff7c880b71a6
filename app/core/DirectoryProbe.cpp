#include "app/core/DirectoryProbe.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "model/Service/PathText.h"

namespace Corvane {

bool CanCreateFolderIn(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    // mkdtemp makes the folder only when no entry of that name exists.
    const std::string pattern = Model::Service::Join(folder, "testMakeDir-XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) return false;
    // Not recursive: should anything have appeared inside meanwhile, it stays.
    ::rmdir(name.data());
    return true;
}

}  // namespace Corvane
