#include "app/core/StoredPaths.h"

#include "model/Service/PathComponent.h"
#include "model/Service/PathText.h"

namespace Corvane {

bool IsPlainRelativePath(std::string_view stored) {
    if (stored.empty() || stored.front() == '/') return false;
    for (const std::string& name : Model::Service::Split(stored, "/")) {
        if (Model::Service::SafePathComponent(name) != name) return false;
    }
    return true;
}

std::optional<std::string> StoredPathBelow(std::string_view folder, std::string_view stored) {
    if (folder.empty() || !IsPlainRelativePath(stored)) return std::nullopt;
    return Model::Service::Join(folder, stored);
}

}  // namespace Corvane
