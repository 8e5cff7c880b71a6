#include "app/core/DownloadFolderCleanup.h"

#include <QDir>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "app/core/RecordLists.h"
#include "app/core/StoredPaths.h"
#include "model/Service/PathText.h"

namespace Corvane {
namespace {

namespace fs = std::filesystem;
using Model::Repository::IProxyDownloadShotData;
using Model::Repository::IProxyShotData;
using Model::Repository::IRepositoryDataList;

// The folder with every link and "." or ".." resolved; nothing when it does not exist.
std::optional<fs::path> ResolvedFolder(const fs::path& folder) {
    std::error_code error;
    fs::path resolved = fs::canonical(folder, error);
    if (error || !fs::is_directory(resolved, error)) return std::nullopt;
    return resolved;
}

// Whether ancestor is path or lies above it.
bool IsAtOrAbove(const fs::path& ancestor, const fs::path& path) {
    const auto [end, unused] = std::mismatch(ancestor.begin(), ancestor.end(), path.begin(), path.end());
    return end == ancestor.end();
}

// The stored folder below root, when it is a relative path of plain names
// (no "." or "..", no character a shot folder name never holds) that leads
// to a real folder without passing a link.
std::optional<fs::path> OwnShotFolder(const fs::path& root, const std::string& stored) {
    if (!IsPlainRelativePath(stored)) return std::nullopt;
    fs::path folder = root;
    for (const std::string& name : Model::Service::Split(stored, "/")) folder /= name;
    // A link anywhere on the way would make the resolved path differ.
    std::error_code error;
    if (folder == root || fs::canonical(folder, error) != folder || error) return std::nullopt;
    if (!fs::is_directory(folder, error)) return std::nullopt;
    return folder;
}

bool IsEmptyFolder(const fs::path& folder) {
    std::error_code error;
    return fs::is_empty(folder, error) && !error;
}

}  // namespace

HRESULT ReadStoredShotFolders(Model::Repository::IProxyRepository& repository, std::vector<std::string>& folders) {
    std::set<std::string> found;
    const auto keep = [&found](const char* folder) {
        if (folder != nullptr && *folder != '\0') found.insert(folder);
        return true;
    };
    quenna::ComPtr<IRepositoryDataList> shots;
    HRESULT result = repository.GetAllShots(shots.Put());
    if (FAILED(result)) return result;
    ForEachRecord<IProxyShotData>(*shots, [&](IProxyShotData& shot) { return keep(shot.GetAssetPath()); });
    quenna::ComPtr<IRepositoryDataList> downloadShots;
    result = repository.GetDownloadShotsAll(downloadShots.Put());
    if (FAILED(result)) return result;
    ForEachRecord<IProxyDownloadShotData>(*downloadShots,
                                          [&](IProxyDownloadShotData& shot) { return keep(shot.GetAssetPath()); });
    folders.assign(found.begin(), found.end());
    return S_OK;
}

bool MayDeleteInside(const std::string& folder, const std::string& programDirectory) {
    const std::optional<fs::path> resolved = ResolvedFolder(folder);
    if (!resolved) return true;  // nothing there to protect
    if (*resolved == resolved->root_path()) return false;
    const std::optional<fs::path> home = ResolvedFolder(QDir::homePath().toStdString());
    if (home && *home == *resolved) return false;
    // Without a known program directory nothing can be ruled out.
    const std::optional<fs::path> program = ResolvedFolder(programDirectory);
    return program && !IsAtOrAbove(*resolved, *program);
}

void DeleteShotFolders(const std::string& downloadFolder, const std::vector<std::string>& shotFolders,
                       const std::string& programDirectory, const quenna::logging::LoggerHelper& logger) {
    const std::optional<fs::path> root = ResolvedFolder(downloadFolder);
    if (!root) return;
    if (!MayDeleteInside(downloadFolder, programDirectory)) {
        logger.At(__FILE__, __LINE__)
            .Warning(
                "Refused to delete in the download directory, which is a system, home or program folder. : "
                "Path=%s",
                downloadFolder.c_str());
        return;
    }
    for (const std::string& stored : shotFolders) {
        const std::optional<fs::path> folder = OwnShotFolder(*root, stored);
        if (!folder) {
            logger.At(__FILE__, __LINE__)
                .Warning("Left a stored shot folder that is not a folder inside the download directory. : Path=%s",
                         stored.c_str());
            continue;
        }
        std::error_code error;
        fs::remove_all(*folder, error);
        if (error) {
            logger.At(__FILE__, __LINE__)
                .Warning("Failed to delete download directory.(0x%08X) : Path=%s", static_cast<unsigned>(E_FAIL),
                         folder->c_str());
            continue;
        }
        for (fs::path level = folder->parent_path(); level != *root && IsEmptyFolder(level);
             level = level.parent_path()) {
            fs::remove(level, error);
        }
    }
    if (IsEmptyFolder(*root)) {
        std::error_code error;
        fs::remove(*root, error);
    }
}

}  // namespace Corvane
