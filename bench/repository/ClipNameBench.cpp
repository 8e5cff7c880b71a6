// The look-up a clip's first download makes to decide its files' name: is
// the usual name already another stored clip's? Against a proxy database of
// many downloaded shots (four clips each), with the shots in date folders
// (30 a day) or all in one folder, it times
//   - the look-up by path that the clip downloader makes (one indexed query),
//   - the scan it made before: every shot read, and the clips of each shot
//     in the folder, on the file as it is and with its indexes dropped (as
//     files were before they gained them).
//
//   bench_clip_name [shots]     (10000)

#include <QCoreApplication>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/Quenna.h"
#include "framework/db/DbInterfaces.h"
#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/DownloadTree.h"
#include "model/Service/PathText.h"

namespace {

using namespace Corvane::Model::Repository;
using Corvane::Model::Service::Join;
using Corvane::Model::Service::ProxyVideoPath;
using quenna::ComPtr;

constexpr int ClipsPerShot = 4;
constexpr int ShotsPerDay = 30;

std::string FolderOf(int shot, bool oneFolder) {
    if (oneFolder) return "shots";
    const int day = shot / ShotsPerDay;
    return "2026/" + std::to_string(1 + day / 28 % 12) + "/" + std::to_string(1 + day % 28) + "/" +
           std::to_string(day / 336);
}

std::string ClipPath(const std::string& folder, int shot, int clip) {
    // Names repeat between shots, as card clip names do.
    return ProxyVideoPath(Join(folder, "original"), "C" + std::to_string(1000 + (shot * ClipsPerShot + clip) % 9000),
                          "MP4");
}

bool Fill(IProxyRepository& repository, int shots, bool oneFolder) {
    if (FAILED(repository.BeginTransaction())) return false;
    for (int n = 0; n < shots; ++n) {
        ComPtr<IProxyShotData> shot;
        repository.CreateDataAs(ProxyShotType, IProxyShotData::Iid, shot.PutVoid());
        const std::string folder = FolderOf(n, oneFolder);
        shot->SetName(("https://service.example/Shots/" + std::to_string(100000 + n)).c_str());
        shot->SetAssetPath(folder.c_str());
        shot->SetStatus(ShotStatus::Downloaded);
        if (FAILED(repository.SaveShot(shot.Get()))) return false;
        for (int c = 0; c < ClipsPerShot; ++c) {
            ComPtr<IProxyClipData> clip;
            repository.CreateDataAs(ProxyClipType, IProxyClipData::Iid, clip.PutVoid());
            clip->SetShotID(shot->GetId());
            clip->SetName(("https://service.example/Clips/" + std::to_string(100000 + n * ClipsPerShot + c)).c_str());
            clip->SetcIndex(c);
            clip->SetStatus(ClipStatus::Downloaded);
            clip->SetAssetPath(ClipPath(folder, n, c).c_str());
            if (FAILED(repository.SaveClip(clip.Get()))) return false;
        }
    }
    return SUCCEEDED(repository.CommitTransaction());
}

// What the clip downloader did before: every shot, and the clips of those in the folder.
bool TakenByScan(IProxyRepository& repository, const std::string& folder, const std::string& path) {
    bool taken = false;
    ComPtr<IRepositoryDataList> shots;
    if (FAILED(repository.GetAllShots(shots.Put()))) return false;
    for (int32_t i = 0; i < shots->GetCount(); ++i) {
        ComPtr<IProxyShotData> shot;
        if (FAILED(quenna::QueryInterfaceAs(shots->GetAt(i), shot.Put())) || shot->GetAssetPath() != folder) continue;
        ComPtr<IRepositoryDataList> clips;
        if (repository.GetClipsByShotId(shot->GetId(), clips.Put()) != S_OK) continue;
        for (int32_t k = 0; k < clips->GetCount(); ++k) {
            ComPtr<IProxyClipData> clip;
            if (SUCCEEDED(quenna::QueryInterfaceAs(clips->GetAt(k), clip.Put())))
                taken = taken || clip->GetAssetPath() == path;
        }
    }
    return taken;
}

bool TakenByPath(IProxyRepository& repository, const std::string& path) {
    ComPtr<IRepositoryDataList> clips;
    return repository.GetClipsByAssetPath(path.c_str(), clips.Put()) == S_OK && clips->GetCount() > 0;
}

// The median and the slowest of runs of lookup, in milliseconds.
std::pair<double, double> Time(int runs, const std::function<bool()>& lookup) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (!lookup()) std::fprintf(stderr, "the name was not found taken\n");
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int shots = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    char pattern[] = "/tmp/corvane-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 2;
    const std::string folder = pattern;
    int result = 0;
    for (const bool oneFolder : {false, true}) {
        ComPtr<quenna::db::IDatabase> database;
        ComPtr<IProxyRepository> repository;
        Quenna_CreateInstance(quenna::CLSID_QtSqliteDatabase, quenna::db::IDatabase::Iid, database.PutVoid());
        CorvaneModel_CreateInstance(Corvane::Model::CLSID_ProxyRepository, IProxyRepository::Iid,
                                    repository.PutVoid());
        repository->SetDatabase(database.Get());
        const std::string file = folder + (oneFolder ? "/one.sqlite" : "/dates.sqlite");
        if (FAILED(repository->Open(nullptr, file.c_str(), nullptr, nullptr)) ||
            !Fill(*repository, shots, oneFolder)) {
            std::fprintf(stderr, "cannot fill the database\n");
            return 1;
        }
        // The newest shot's folder, and a name one of its clips holds.
        const std::string shotFolder = FolderOf(shots - 1, oneFolder);
        const std::string path = ClipPath(shotFolder, shots - 1, 0);
        std::printf("%d shots x %d clips, %s:\n", shots, ClipsPerShot, oneFolder ? "one folder" : "date folders");
        const auto [byPath, byPathWorst] = Time(50, [&] { return TakenByPath(*repository, path); });
        std::printf("  by path (now)                     median %9.2f ms, slowest %9.2f ms (goal 50 ms)\n", byPath,
                    byPathWorst);
        const auto [scan, scanWorst] = Time(3, [&] { return TakenByScan(*repository, shotFolder, path); });
        std::printf("  scan, with the indexes            median %9.2f ms, slowest %9.2f ms\n", scan, scanWorst);
        for (const char* index : {"ClipByShotID", "MetadataByShotID", "ClipByAssetPath"}) {
            database->Execute((std::string("DROP INDEX IF EXISTS ") + index).c_str(), nullptr);
        }
        const auto [before, beforeWorst] = Time(1, [&] { return TakenByScan(*repository, shotFolder, path); });
        std::printf("  scan, no indexes (before)         median %9.2f ms, slowest %9.2f ms\n", before, beforeWorst);
        result = byPathWorst <= 50.0 ? result : 1;
    }
    std::filesystem::remove_all(folder);
    return result;
}
