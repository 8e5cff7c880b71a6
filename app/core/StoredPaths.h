#pragma once

// Paths that the repository stores relative to a folder of ours (the
// download folder, a shot folder, its transcode folder). Their names come
// from the cloud service's text, so a path is only used when it stays inside
// that folder.

#include <optional>
#include <string>
#include <string_view>

#include "model/Repository/ProxyInterfaces.h"

namespace Corvane {

// Whether stored is a relative path of plain names: not empty, no leading
// "/", and no name that is "." or ".." or holds "\" or a control character.
bool IsPlainRelativePath(std::string_view stored);

// folder joined with stored when stored is a plain relative path and folder
// is known (not empty); nothing otherwise.
std::optional<std::string> StoredPathBelow(std::string_view folder, std::string_view stored);

// The places of one downloaded shot below the download folder, from its
// DownloadShot row; nothing for a place whose stored path is not plain.
class DownloadedShotPaths {
public:
    // shot: not owned; it must outlive this.
    DownloadedShotPaths(const std::string& downloads, Model::Repository::IProxyDownloadShotData& shot);

    const std::optional<std::string>& Folder() const { return folder_; }
    std::optional<std::string> TranscodeFolder() const;
    // Only a combined shot has its combined file.
    std::optional<std::string> CombinedFile() const;
    // Whether the row lists transcoded files (in a known folder).
    bool HasTranscodeData() const;

    // The transcoded file of format. Without transcode data: S_FALSE, path
    // untouched. Otherwise path is the transcode folder, joined with the
    // listed file of format when there is one (S_OK), else S_FALSE.
    HRESULT TranscodedFile(int32_t format, std::string& path) const;

private:
    Model::Repository::IProxyDownloadShotData& shot_;
    std::optional<std::string> folder_;
};

}  // namespace Corvane
