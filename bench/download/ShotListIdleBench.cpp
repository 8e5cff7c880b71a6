// The download manager at rest against the fake cloud service holding many
// shots, about 15 % of which the service never published:
//
//   bench_shot_list_idle [shots] [seconds] [last-page minutes]
//                                            (10000 shots, 90 s, no last-page change by default)
//
// 1. The database is filled as a finished run leaves it: every shot of the
//    fake with its clips and metadata; the published ones downloaded, the
//    unpublished ones with their clips on disk, waiting to be published.
// 2. The manager starts with auto download on (a date range that holds every
//    shot) and the default monitoring interval of 60 s: the requests and
//    time of the first update of that first run, which registers every
//    shot, and stops.
// 3. A new manager starts on the same database, as after a restart of the
//    program: the requests and time of the first update of that run (the
//    clip lists are those of the waiting shots, which a start asks for).
// 4. It rests for the seconds given (90 s: one periodic update falls inside
//    them): requests per minute (auto download's,
//    which name the range, and the update's apart), and the CPU time of
//    the program's threads as a share of one core (the fake's own threads
//    are left out).
// 5. Ten shots change on the service and come first in the feed: the
//    requests until the last of them is registered.
// 6. With last-page minutes: the oldest shot's entry changes where it
//    stands, on the last page; the updates and seconds until it is
//    registered, waited for at most that long.
// Request counts are the fake's own (requests that carried a credential).

#include <QCoreApplication>

#include <dirent.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "framework/db/QtSqliteDatabase.h"
#include "framework/net/QtHttpClient.h"
#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/Service/EntryNames.h"
#include "model/Service/ProxyDownloadManager.h"
#include "sdk/webservice/WebService.h"
#include "tests/model/Service/ServiceTestSupport.h"
#include "tests/support/FakeCloudService.h"

namespace {

using namespace Corvane::Model;
using Clock = std::chrono::steady_clock;
using corvane::test::FakeCloudData;
using corvane::test::FakeShot;
using corvane::test::RecordedRequest;
using quenna::ComPtr;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::set<int> ThreadIds() {
    std::set<int> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] != '.') ids.insert(std::atoi(entry->d_name));
        }
        closedir(tasks);
    }
    return ids;
}

// User and system CPU seconds of one thread of this process.
double ThreadCpu(int id) {
    std::ifstream file("/proc/self/task/" + std::to_string(id) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long user = 0;
    long long system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::atoll(field.c_str());
        if (i == 15) system = std::atoll(field.c_str());
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ProcessCpu() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds of the process without the threads of the fake.
double ProgramCpu(const std::set<int>& fakeThreads) {
    double fake = 0;
    for (const int id : fakeThreads) fake += ThreadCpu(id);
    return ProcessCpu() - fake;
}

struct Counts {
    size_t all = 0;
    size_t autoDownload = 0;  // shot feed pages that name the date range
    size_t feedPages = 0;     // the update's own shot feed pages
    size_t updates = 0;       // of them, the first pages: one per update
    size_t published = 0;     // shot feed by global shot id
    size_t clipLists = 0;
    size_t clipMetadata = 0;
};

Counts Count(const corvane::test::FakeCloudService& fake) {
    Counts counts;
    for (const RecordedRequest& request : fake.Requests()) {
        if (request.Header("Authorization").empty()) continue;
        ++counts.all;
        if (request.path == "/rest/shots/atom") {
            if (request.target.find("fromdate=") != std::string::npos) {
                ++counts.autoDownload;
            } else if (request.target.find("global_shot_id=") != std::string::npos) {
                ++counts.published;
            } else {
                ++counts.feedPages;
                for (const auto& [name, value] : corvane::test::HttpTestServer::QueryItems(request.target)) {
                    counts.updates += name == "page" && value == "1";
                }
            }
        } else if (request.path.rfind("/rest/shots/", 0) == 0) {
            ++counts.clipLists;
        } else if (request.path.rfind("/rest/clips_metadata/", 0) == 0) {
            ++counts.clipMetadata;
        }
    }
    return counts;
}

void Print(const char* what, const Counts& counts) {
    std::printf("%s: %zu requests (auto download pages %zu, update pages %zu in %zu updates, published states %zu, "
                "clip lists %zu, clip metadata %zu)\n",
                what, counts.all, counts.autoDownload, counts.feedPages, counts.updates, counts.published,
                counts.clipLists, counts.clipMetadata);
}

bool Exec(quenna::db::IDatabase& database, const std::string& sql) {
    return SUCCEEDED(database.Execute(sql.c_str(), nullptr));
}

// Every shot of the fake stored as a finished run leaves it, described, with
// its clips and a metadata row: a published one downloaded; an unpublished
// one downloading, its clips downloaded with their files on disk (a stop
// leaves it so), to be resumed and to wait for the service to publish it.
bool FillDatabase(quenna::db::IDatabase& database, const FakeCloudData& data, const std::string& serverUrl,
                  const std::string& downloads) {
    if (FAILED(database.BeginTransaction())) return false;
    std::filesystem::create_directories(downloads + "/waiting");
    bool ok = true;
    for (const FakeShot& shot : data.shots) {
        const bool published = shot.published.has_value();
        const std::string name = Service::MakeShotName(serverUrl, std::to_string(shot.number));
        ok = ok && Exec(database, "INSERT INTO Shot(Name,CreateDateAndTime,Duration,Published,GlobalShotID,Status,"
                                  "AssetPath) VALUES('" + name + "','2024-05-01 10:00:00'," +
                                      std::to_string(shot.DurationFrames()) + "," + (published ? "1" : "0") + ",'" +
                                      shot.globalShotId + "'," + (published ? "3" : "2") + ",'waiting')");
        const std::string id = "(SELECT Id FROM Shot WHERE Name='" + name + "')";
        ok = ok && Exec(database, "INSERT INTO Metadata(ShotID,ShotMark) VALUES(" + id + ",1)");
        for (size_t i = 0; ok && i < shot.clips.size(); ++i) {
            const std::string number = std::to_string(shot.clips[i].number);
            const std::string clip = Service::MakeClipName(serverUrl, number);
            const std::string path = "waiting/" + number + ".MP4";
            ok = Exec(database, "INSERT INTO Clip(ShotID,Name,cIndex,Status,ContentSize,DownloadSize,AssetPath) "
                                "VALUES(" + id + ",'" + clip + "'," + std::to_string(i) + ",2,1,1,'" + path + "')");
            if (!published) std::ofstream(downloads + "/" + path) << 'x';
        }
    }
    return SUCCEEDED(ok ? database.Commit() : database.Rollback()) && ok;
}

// Waits until the log says an update has finished (or failed); false after an hour.
bool AwaitUpdate(corvane::test::LogCapture& log) {
    const auto start = Clock::now();
    while (Since(start) < 3600) {
        for (const std::string& message : log.TakeMessages()) {
            if (message == "Finish update shot list.") return true;
            if (message.find("Failed to update shot list.") != std::string::npos ||
                message.find("Failed to get shot list from") != std::string::npos) {
                std::fprintf(stderr, "%s\n", message.c_str());
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Whether every one of the shots has had its clip list asked for since the
// requests were last cleared: the registration's first request to the shot.
bool ClipListsAskedFor(const corvane::test::FakeCloudService& fake, const std::set<int32_t>& numbers) {
    std::set<int32_t> asked;
    for (const RecordedRequest& request : fake.Requests()) {
        for (const int32_t number : numbers) {
            if (request.path == "/rest/shots/" + std::to_string(number) + "/atom") asked.insert(number);
        }
    }
    return asked.size() == numbers.size();
}

// Updates after a run's first one say when they finish at Debug level only,
// which the manager's logger leaves out: the shots are registered when
// their clip lists have been asked for; the other requests of their
// registration come within a second or two. False after the time limit.
bool AwaitRegistration(const corvane::test::FakeCloudService& fake, const std::set<int32_t>& numbers,
                       double limitSeconds) {
    const auto start = Clock::now();
    while (!ClipListsAskedFor(fake, numbers)) {
        if (Since(start) > limitSeconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return true;
}

int Run(const std::string& folder, int shots, int seconds, int lastPageMinutes) {
    corvane::test::FakeCloudService::Options options;
    options.data.shotCount = shots;
    options.data.clipsPerShot = 2;
    options.data.days = 30;
    options.shotsPerPage = 20;
    const std::set<int> before = ThreadIds();
    corvane::test::FakeCloudService fake(options);
    std::set<int> fakeThreads;
    for (const int id : ThreadIds()) {
        if (before.count(id) == 0) fakeThreads.insert(id);
    }
    fake.ChangeData([](FakeCloudData& data) { data.PublishAllBut(15); });
    size_t unpublished = 0;
    for (const FakeShot& shot : fake.Data().shots) unpublished += !shot.published;

    ComPtr<quenna::db::IDatabase> database = quenna::MakeObject<quenna::db::QtSqliteDatabase>();
    ComPtr<Repository::IProxyRepository> repository;
    CorvaneModel_CreateInstance(CLSID_ProxyRepository, Repository::IProxyRepository::Iid, repository.PutVoid());
    repository->SetDatabase(database.Get());
    if (FAILED(repository->Open(nullptr, (folder + "/ProxyDB.sqlite").c_str(), nullptr, nullptr))) return 1;
    auto start = Clock::now();
    if (!FillDatabase(*database, fake.Data(), fake.BaseUrl(), folder + "/downloads")) return 1;
    std::printf("%d shots x 2 clips stored in %.1f s: %zu unpublished, waiting; the others downloaded\n", shots,
                Since(start), unpublished);

    corvane::test::LogCapture log;
    ComPtr<quenna::net::QtHttpClient> client = quenna::MakeObject<quenna::net::QtHttpClient>();
    ComPtr<Corvane::SDK::WebService> webService = quenna::MakeObject<Corvane::SDK::WebService>();
    Corvane::SDK::WebServiceNetworkSettings network;
    network.URL = fake.BaseUrl();
    network.UserID = fake.GetOptions().user;
    network.Password = fake.GetOptions().password;
    webService->SetHttpClient(client.Get());
    webService->SetNetworkSettings(&network);
    Service::ProxyDownloadSettings settings;
    settings.ServerUrl = fake.BaseUrl();
    settings.DownloadDirectory = folder + "/downloads";
    settings.WorkDirectory = folder + "/work";
    settings.UpdatePeriod = 60;
    settings.FileNameRule = 1;
    settings.ParallelDownloadClips = 1;
    settings.AutoDownload = 1;
    settings.StartDate = {2000, 1, 1, 0, 0, 0, 0};  // every shot, and the requests name the range
    // A manager started on the database, as a start of the program starts
    // it, and its first update awaited: its time and requests.
    const auto startRun = [&](const char* what) {
        ComPtr<Service::ProxyDownloadManager> manager = quenna::MakeObject<Service::ProxyDownloadManager>();
        manager->SetRepository(repository.Get());
        manager->SetWebService(webService.Get());
        manager->SetLogManager(log.Manager());
        fake.ClearRequests();
        log.TakeMessages();
        const auto begun = Clock::now();
        if (FAILED(manager->SetSettings(settings)) || FAILED(manager->Start()) || !AwaitUpdate(log)) {
            manager->Stop(-1);
            return ComPtr<Service::ProxyDownloadManager>();
        }
        std::printf("%s: %.1f s\n", what, Since(begun));
        Print("  requests", Count(fake));
        return manager;
    };
    ComPtr<Service::ProxyDownloadManager> manager = startRun("first update of the first run");
    if (!manager) return 1;
    manager->Stop(-1);
    manager = startRun("first update after a restart");
    if (!manager) return 1;

    fake.ClearRequests();
    const double cpuBefore = ProgramCpu(fakeThreads);
    start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = ProgramCpu(fakeThreads) - cpuBefore;
    const double took = Since(start);
    const Counts idle = Count(fake);
    std::printf("idle, auto download on, %d s: %.1f requests per minute, %.2f %% of a core (program threads)\n",
                seconds, 60.0 * static_cast<double>(idle.all) / took, 100.0 * cpu / took);
    Print("  requests", idle);

    // Ten shots change on the service and come first; the next update brings them up to date.
    std::set<int32_t> changed;
    fake.ChangeData([&](FakeCloudData& data) {
        corvane::test::FakeTime newest;
        for (const FakeShot& shot : data.shots) newest = shot.uploaded.utcSeconds > newest.utcSeconds ? shot.uploaded : newest;
        for (size_t i = 0; i < 10 && i < data.shots.size(); ++i) {
            FakeShot& shot = data.shots[i * data.shots.size() / 10];
            shot.memos = {"changed"};
            shot.uploaded = newest.Plus(60 + static_cast<int64_t>(i));
            changed.insert(shot.number);
        }
    });
    fake.ClearRequests();
    start = Clock::now();
    if (!AwaitRegistration(fake, changed, 3600)) return 1;
    std::printf("10 shots changed and came first: their last one registered %.1f s after the change\n",
                Since(start) - 2);
    Print("  requests since the change", Count(fake));

    if (lastPageMinutes > 0) {
        // The oldest shot's entry changes where it stands: the last page.
        int32_t oldest = 0;
        fake.ChangeData([&](FakeCloudData& data) {
            FakeShot* shot = &data.shots.front();
            for (FakeShot& other : data.shots) shot = other.uploaded.utcSeconds < shot->uploaded.utcSeconds ? &other : shot;
            shot->memos = {"changed on the last page"};
            shot->changed = shot->EntryUpdated().Plus(3600);
            oldest = shot->number;
        });
        fake.ClearRequests();
        start = Clock::now();
        const bool registered = AwaitRegistration(fake, {oldest}, 60.0 * lastPageMinutes);
        const Counts counts = Count(fake);
        if (registered) {
            std::printf("the oldest shot changed on the last page: registered after %.1f s, by the %zu. update after "
                        "the change\n",
                        Since(start) - 2, counts.updates);
        } else {
            std::printf("the oldest shot changed on the last page: not registered in %d min (%zu updates)\n",
                        lastPageMinutes, counts.updates);
        }
        Print("  requests since the change", counts);
    }
    manager->Stop(-1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
    const int shots = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 90;
    const int lastPageMinutes = argc > 3 ? std::atoi(argv[3]) : 0;
    char pattern[] = "/tmp/corvane-bench-XXXXXX";
    if (shots < 10 || seconds < 1 || mkdtemp(pattern) == nullptr) return 2;
    const std::string folder = pattern;
    const int result = Run(folder, shots, seconds, lastPageMinutes);
    std::filesystem::remove_all(folder);
    return result;
}
