// Ten generated clips of about ten seconds joined into one file: through the
// combine manager (from the request to the shot's record saying "combined";
// the Combined event, which follows a second later, is left aside) and by
// running the same ffmpeg command on the same clip list directly. Rounds
// alternate; prints both medians and their ratio.
//
//   bench_combine [rounds] [clip seconds] [frame size]     (5, 10, 1280x720)

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/db/QtSqliteDatabase.h"
#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/FfmpegCommands.h"
#include "model/Service/IProxyCombineManager.h"
#include "model/Service/IRepositorySetter.h"
#include "platform/FfmpegProgram.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Repository;
using namespace Corvane::Model::Service;
using Clock = std::chrono::steady_clock;
using quenna::ComPtr;

// Times one join of generated clips done two ways in a single temporary folder. main makes the
// clips, describes them in a new SQLite repository as one shot, one download record and a chain of
// clip records, and hands that repository to the combine manager. The lambdas byHand and byManager
// each add one wall time per successful round to their own vector, and the medians come from those
// vectors. Files, records and settings must be in place before Start, and the manager is stopped
// before the folder is removed.
constexpr int ClipCount = 10;

// Runs program to its end as the services do (standard input from the null
// device, output merged); true for exit code 0.
bool Run(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(program), list);
    // -1 waits without a time limit. A program that cannot be started makes this false, so it
    // counts as a failure like a bad exit code.
    const bool ended = process.waitForFinished(-1);
    const QByteArray output = process.readAll();
    if (!output.isEmpty()) std::fprintf(stderr, "%s", output.constData());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Sorts its own copy, so the caller's rounds keep their order. With 5 values it takes index 2, the
// middle one; with 4 it also takes index 2, the higher of the two middle ones. It needs at least
// one value.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Turns an HRESULT into a bool so that calls can be chained with ||, where the first failure is
// printed and the rest are skipped.
bool Check(HRESULT result, const char* what) {
    if (SUCCEEDED(result)) return true;
    std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(result));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so Median has a value to take.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Length and size stay text because they are pasted into ffmpeg's source descriptions; a value
    // ffmpeg refuses ends the run at the first clip.
    const std::string seconds = argc > 2 ? argv[2] : "10";
    const std::string size = argc > 3 ? argv[3] : "1280x720";
    const std::string ffmpeg = platform::FfmpegProgramPath();

    std::string folder = (std::filesystem::temp_directory_path() / "bench-combine-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so folder is valid for building paths
    // only after this call.
    if (mkdtemp(folder.data()) == nullptr) return 1;
    const std::string downloads = folder + "/downloads";
    const std::string shotFolder = downloads + "/shot";
    std::filesystem::create_directories(shotFolder);

    // Clips with grain, so that they are about as large as real proxies.
    std::printf("Making %d clips of %s s at %s ...\n", ClipCount, seconds.c_str(), size.c_str());
    std::vector<std::string> clipPaths;
    for (int i = 0; i < ClipCount; ++i) {
        clipPaths.push_back(shotFolder + "/clip" + std::to_string(i) + ".MP4");
        // The clips share codecs, frame size, rate and pixel format, so they can follow one
        // another in one file; only the tone differs, from 400 Hz for clip 0 to 760 Hz for clip 9.
        // At the 4 Mbit/s target, ten seconds of video come to about 5 MB.
        if (!Run(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=" + size + ":rate=30:duration=" + seconds, "-f", "lavfi", "-i",
                          "sine=frequency=" + std::to_string(400 + 40 * i) + ":sample_rate=48000:duration=" + seconds,
                          "-vf", "noise=alls=12:allf=t", "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "4M",
                          "-maxrate", "4M", "-bufsize", "8M", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                          clipPaths.back()})) {
            return 1;
        }
    }

    ComPtr<quenna::db::IDatabase> database = quenna::MakeObject<quenna::db::QtSqliteDatabase>();
    ComPtr<IProxyRepository> repository;
    if (!Check(CorvaneModel_CreateInstance(CLSID_ProxyRepository, IProxyRepository::Iid, repository.PutVoid()),
               "create repository")) {
        return 1;
    }
    repository->SetDatabase(database.Get());
    if (!Check(repository->Open(nullptr, (folder + "/ProxyDB.sqlite").c_str(), nullptr, nullptr), "open")) return 1;
    ComPtr<IProxyShotData> shot;
    repository->CreateDataAs(ProxyShotType, IProxyShotData::Iid, shot.PutVoid());
    shot->SetName("https://bench.test/api/Shots/1");
    // Saved first, because the download record and every clip below take their shot id from this
    // object.
    if (!Check(repository->SaveShot(shot.Get()), "SaveShot")) return 1;
    ComPtr<IProxyDownloadShotData> download;
    repository->CreateDataAs(ProxyDownloadShotType, IProxyDownloadShotData::Iid, download.PutVoid());
    download->SetShotID(shot->GetId());
    download->SetName(shot->GetName());
    // Relative to the download directory in the settings below: downloads plus "shot" is
    // shotFolder, where the clips lie.
    download->SetAssetPath("shot");
    download->SetFormat("MP4");
    download->SetGlobalClipID("clip0");
    if (!Check(repository->SaveDownloadShot(download.Get()), "SaveDownloadShot")) return 1;
    for (int i = 0; i < ClipCount; ++i) {
        ComPtr<IProxyClipData> clip;
        repository->CreateDataAs(ProxyClipType, IProxyClipData::Iid, clip.PutVoid());
        clip->SetShotID(shot->GetId());
        clip->SetName(("https://bench.test/api/Clips/" + std::to_string(i)).c_str());
        clip->SetcIndex(i);
        clip->SetGlobalClipID(("clip" + std::to_string(i)).c_str());
        // Chains the clips by id: clip 0 names clip1, clip 8 names clip9, and the last has an
        // empty next id. The download record above holds the id of the chain's head, clip0.
        clip->SetNextGlobalClipID(i + 1 < ClipCount ? ("clip" + std::to_string(i + 1)).c_str() : "");
        // Must name the same file as clipPaths does, seen from the download directory.
        clip->SetAssetPath(("shot/clip" + std::to_string(i) + ".MP4").c_str());
        if (!Check(repository->SaveClip(clip.Get()), "SaveClip")) return 1;
    }

    ComPtr<IProxyCombineManager> manager;
    ComPtr<IRepositorySetter> setter;
    // The repository goes in through a second interface of the same manager object. The || chain
    // stops at the first failure, so setter is not used unless the query for it succeeded.
    if (!Check(CorvaneModel_CreateInstance(CLSID_ProxyCombineManager, IProxyCombineManager::Iid, manager.PutVoid()),
               "create manager") ||
        !Check(quenna::QueryInterfaceAs(manager.Get(), setter.Put()), "setter") ||
        !Check(setter->SetRepository(repository.Get()), "SetRepository")) {
        return 1;
    }
    ProxyCombineSettings settings;
    settings.ApplicationDirectory = folder;
    settings.DownloadDirectory = downloads;
    settings.WorkDirectory = folder + "/work";
    settings.FfmpegPath = ffmpeg;
    settings.FileNameRule = 1;
    settings.ParallelCombineShots = 1;
    if (!Check(manager->SetSettings(settings), "SetSettings") || !Check(manager->Start(), "Start")) return 1;

    // By hand: the list written beforehand, the same command.
    const std::string listPath = folder + "/list.txt";
    // The temporary stream closes at the end of this statement, so the whole list is on disk
    // before ffmpeg reads it, and writing it is not timed.
    std::ofstream(listPath) << *ConcatListText(clipPaths);
    const std::string byHandOutput = folder + "/by-hand.MP4";

    std::vector<double> managerSeconds;
    std::vector<double> byHandSeconds;
    const auto byHand = [&] {
        // Done before the clock starts; in the first round there is nothing to remove, which is no
        // error.
        std::filesystem::remove(byHandOutput);
        const Clock::time_point start = Clock::now();
        if (!Run(ffmpeg, ConcatArguments(listPath, byHandOutput))) return false;
        byHandSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        return true;
    };
    const auto byManager = [&] {
        std::filesystem::remove(shotFolder + "/1.MP4");
        const Clock::time_point start = Clock::now();
        // The loop below takes the first Combined it reads as the end of this round, so it relies
        // on the request having moved the record off the previous round's Combined by the time it
        // returns.
        if (!Check(manager->RequestShotCombine(shot->GetId(), true, false), "RequestShotCombine")) return false;
        for (;;) {
            ComPtr<IProxyDownloadShotData> record;
            repository->GetDownloadShotByShotId(shot->GetId(), record.Put());
            if (record->GetStatus() == ShotStatus::Combined) break;
            // None after a request is taken as a failed combine; any other status means keep
            // waiting, with no time limit.
            if (record->GetStatus() == ShotStatus::None) {
                std::fprintf(stderr, "the combine failed\n");
                return false;
            }
            // The end is noticed up to about 20 ms late, which on a join of one second adds at
            // most some 2 % to the manager's time.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        managerSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        return true;
    };
    for (int round = 0; round < rounds; ++round) {
        // The sides take turns at going first, so that neither always finds the files cached.
        const bool ran = round % 2 == 0 ? byHand() && byManager() : byManager() && byHand();
        if (!ran) return 1;
        std::printf("round %d: manager %.3f s, by hand %.3f s\n", round + 1, managerSeconds.back(),
                    byHandSeconds.back());
    }
    // The manager works on the database and folders below folder, so it stops before they are
    // deleted.
    manager->Stop(-1);

    const double managerMedian = Median(managerSeconds);
    const double byHandMedian = Median(byHandSeconds);
    // The by-hand file of the last round is still there, since byHand removes it only before
    // writing a new one.
    std::printf("combined size %.1f MiB\n",
                static_cast<double>(std::filesystem::file_size(byHandOutput)) / (1024.0 * 1024.0));
    // A ratio above 1 means the manager was slower: 1.2 s against 1.0 s prints 1.200.
    std::printf("median: manager %.3f s, by hand %.3f s, ratio %.3f\n", managerMedian, byHandMedian,
                managerMedian / byHandMedian);
    std::filesystem::remove_all(folder);
    return 0;
}
