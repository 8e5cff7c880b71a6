#pragma once

// Paths that the repository stores relative to a folder of ours (the
// download folder, a shot folder, its transcode folder). Their names come
// from the cloud service's text, so a path is only used when it stays inside
// that folder.

#include <optional>
#include <string>
#include <string_view>

namespace Corvane {

// Whether stored is a relative path of plain names: not empty, no leading
// "/", and no name that is "." or ".." or holds "\" or a control character.
bool IsPlainRelativePath(std::string_view stored);

// folder joined with stored when stored is a plain relative path and folder
// is known (not empty); nothing otherwise.
std::optional<std::string> StoredPathBelow(std::string_view folder, std::string_view stored);

}  // namespace Corvane
