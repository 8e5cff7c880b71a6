/*
 * Turns the relative paths stored in a repository row into paths below a known folder, and yields
 * nothing where a stored path is not plain. The places build on each other, from download folder
 * to shot folder to transcode folder, so without a shot folder the others are missing too. The
 * shot folder is worked out once at construction, while the row's status and file names are read
 * again at each call.
 */
#include "app/core/StoredPaths.h"

#include "model/Service/PathComponent.h"
#include "model/Service/PathText.h"
#include "model/Service/TranscodeFormat.h"

namespace Corvane {

bool IsPlainRelativePath(std::string_view stored) {
    if (stored.empty() || stored.front() == '/') return false;
    for (const std::string& name : Model::Service::Split(stored, "/")) {
        // A name that SafePathComponent would alter is refused, not replaced by the altered form.
        if (Model::Service::SafePathComponent(name) != name) return false;
    }
    return true;
}

std::optional<std::string> StoredPathBelow(std::string_view folder, std::string_view stored) {
    if (folder.empty() || !IsPlainRelativePath(stored)) return std::nullopt;
    return Model::Service::Join(folder, stored);
}

namespace {

// The transcoded files lie in this folder of the shot folder.
constexpr char TranscodeFolderName[] = "transcode";

// A string_view must not be built from a null pointer; the empty view is then refused like an
// empty stored path.
std::string_view TextOf(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

}  // namespace

DownloadedShotPaths::DownloadedShotPaths(const std::string& downloads, Model::Repository::IProxyDownloadShotData& shot)
    : shot_(shot), folder_(StoredPathBelow(downloads, TextOf(shot.GetAssetPath()))) {}

std::optional<std::string> DownloadedShotPaths::TranscodeFolder() const {
    if (!folder_) return std::nullopt;
    return Model::Service::Join(*folder_, TranscodeFolderName);
}

std::optional<std::string> DownloadedShotPaths::CombinedFile() const {
    if (shot_.GetStatus() != Model::Repository::ShotStatus::Combined || !folder_) return std::nullopt;
    return StoredPathBelow(*folder_, TextOf(shot_.GetFileName()));
}

bool DownloadedShotPaths::HasTranscodeData() const {
    return folder_ && !TextOf(shot_.GetTranscodeFileName()).empty();
}

HRESULT DownloadedShotPaths::TranscodedFile(int32_t format, std::string& path) const {
    if (!HasTranscodeData()) return S_FALSE;
    // HasTranscodeData has already made sure of folder_, so the dereference has a value.
    path = *TranscodeFolder();
    const std::optional<std::string> file =
        StoredPathBelow(path, Model::Service::TranscodedFileName(TextOf(shot_.GetTranscodeFileName()), format));
    if (!file) return S_FALSE;
    path = *file;
    return S_OK;
}

}  // namespace Corvane
