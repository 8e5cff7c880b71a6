// The download manager's shot-list thread against the fake cloud service:
//
//   bench_shot_list_update update [shots]   one full update of shots x 4 clips
//       into a fresh database file: the total time, the time inside the
//       database, the rest (the fake, HTTP and reading the feeds), the
//       requests; and the same rows written with the SQLite library, one
//       commit per row, with the journal settings the program uses.
//   bench_shot_list_update load [seconds] [shots]   the requests per minute
//       and the CPU of an idle manager (default 60 s monitoring interval),
//       with auto download off and on: once its first update is done and
//       every shot (100 unless told, four small clips each) is downloaded,
//       nothing more is to do. Also the requests of that first update. The
//       CPU is this process's, the fake's serving included.

#include <QCoreApplication>

#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/TimedRun.h"
#include "framework/db/QtSqliteDatabase.h"
#include "framework/net/QtHttpClient.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "model/CorvaneModel.h"
#include "model/Service/ProxyDownloadManager.h"
#include "sdk/webservice/WebService.h"
#include "tests/model/Service/ServiceTestSupport.h"
#include "tests/support/FakeCloudService.h"

namespace {

using namespace Corvane::Model;
using Clock = std::chrono::steady_clock;
using quenna::ComPtr;

// The database with the time spent in its calls added up (reading a
// result's rows happens in memory after Query and is not counted).
class TimedDatabase final : public quenna::Implements<quenna::db::IDatabase> {
public:
    explicit TimedDatabase(ComPtr<quenna::db::IDatabase> inner) : inner_(std::move(inner)) {}

    HRESULT GetDatabaseType(quenna::db::DatabaseType* type) override { return inner_->GetDatabaseType(type); }
    HRESULT Open(const char* host, const char* database, const char* user, const char* password) override {
        return inner_->Open(host, database, user, password);
    }
    HRESULT Close() override { return inner_->Close(); }
    HRESULT Execute(const char* sql, int32_t* rowsAffected) override {
        return Timed([&] { return inner_->Execute(sql, rowsAffected); });
    }
    HRESULT Query(const char* sql, quenna::db::IQueryResult** result) override {
        return Timed([&] { return inner_->Query(sql, result); });
    }
    HRESULT BeginTransaction() override { return Timed([&] { return inner_->BeginTransaction(); }); }
    HRESULT Commit() override { return Timed([&] { return inner_->Commit(); }); }
    HRESULT Rollback() override { return Timed([&] { return inner_->Rollback(); }); }

    double Milliseconds() const { return static_cast<double>(nanoseconds_.load()) / 1e6; }
    int64_t Calls() const { return calls_.load(); }

private:
    template <class Call>
    HRESULT Timed(Call&& call) {
        const auto start = Clock::now();
        const HRESULT result = call();
        nanoseconds_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        ++calls_;
        return result;
    }

    ComPtr<quenna::db::IDatabase> inner_;
    std::atomic<int64_t> nanoseconds_{0};
    std::atomic<int64_t> calls_{0};
};

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The requests that reached the fake with a credential.
size_t Answered(const corvane::test::FakeCloudService& fake) {
    size_t count = 0;
    for (const corvane::test::RecordedRequest& request : fake.Requests()) {
        if (!request.Header("Authorization").empty()) ++count;
    }
    return count;
}

// A manager on a fresh database file in folder, with its own web service on the fake.
struct Setup {
    Setup(corvane::test::FakeCloudService& fake, const std::string& folder) {
        database = quenna::MakeObject<TimedDatabase>(quenna::MakeObject<quenna::db::QtSqliteDatabase>());
        CorvaneModel_CreateInstance(CLSID_ProxyRepository, Repository::IProxyRepository::Iid, repository.PutVoid());
        repository->SetDatabase(database.Get());
        opened = repository->Open(nullptr, (folder + "/ProxyDB.sqlite").c_str(), nullptr, nullptr);
        Corvane::SDK::WebServiceNetworkSettings network;
        network.URL = fake.BaseUrl();
        network.UserID = fake.GetOptions().user;
        network.Password = fake.GetOptions().password;
        webService->SetHttpClient(client.Get());
        webService->SetNetworkSettings(&network);
        settings.ServerUrl = fake.BaseUrl();
        settings.DownloadDirectory = folder + "/downloads";
        settings.WorkDirectory = folder + "/work";
        settings.UpdatePeriod = 3600;
        settings.FileNameRule = 1;
        settings.ParallelDownloadClips = 1;
    }

    HRESULT Start() {
        manager->SetRepository(repository.Get());
        manager->SetWebService(webService.Get());
        manager->SetLogManager(log.Manager());
        HRESULT result = manager->SetSettings(settings);
        return SUCCEEDED(result) ? manager->Start() : result;
    }

    // Waits for the end of the first shot list update; false when it failed.
    bool AwaitFirstUpdate() {
        for (;;) {
            for (const std::string& message : log.TakeMessages()) {
                if (message == "Finish update shot list.") return true;
                if (message.find("Failed to update shot list.") != std::string::npos) return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    corvane::test::LogCapture log;
    ComPtr<TimedDatabase> database;
    ComPtr<Repository::IProxyRepository> repository;
    HRESULT opened = E_FAIL;
    ComPtr<quenna::net::QtHttpClient> client = quenna::MakeObject<quenna::net::QtHttpClient>();
    ComPtr<Corvane::SDK::WebService> webService = quenna::MakeObject<Corvane::SDK::WebService>();
    Service::ProxyDownloadSettings settings;
    ComPtr<Service::ProxyDownloadManager> manager = quenna::MakeObject<Service::ProxyDownloadManager>();
};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// shots rows of each of Shot and Metadata and clipsPerShot Clip rows per
// shot, one commit per row, in WAL mode with synchronous NORMAL.
double PlainSqlite(const std::string& path, int shots, int clipsPerShot) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
    bool ok = Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=NORMAL") &&
              Exec(db, "CREATE TABLE Shot(Id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT UNIQUE, Info TEXT)") &&
              Exec(db, "CREATE TABLE Metadata(Id INTEGER PRIMARY KEY AUTOINCREMENT, ShotID INTEGER, Info TEXT)") &&
              Exec(db, "CREATE TABLE Clip(Id INTEGER PRIMARY KEY AUTOINCREMENT, ShotID INTEGER, Name TEXT UNIQUE)");
    sqlite3_stmt* shot = nullptr;
    sqlite3_stmt* metadata = nullptr;
    sqlite3_stmt* clip = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO Shot(Name,Info)VALUES(?,'x')", -1, &shot, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT INTO Metadata(ShotID,Info)VALUES(?,'x')", -1, &metadata, nullptr) ==
             SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT INTO Clip(ShotID,Name)VALUES(?,?)", -1, &clip, nullptr) == SQLITE_OK;
    const auto step = [](sqlite3_stmt* statement) {
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return done;
    };
    const auto start = Clock::now();
    for (int i = 0; ok && i < shots; ++i) {
        const std::string name = "shot" + std::to_string(i);
        sqlite3_bind_text(shot, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        ok = step(shot);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        sqlite3_bind_int64(metadata, 1, id);
        ok = ok && step(metadata);
        for (int c = 0; ok && c < clipsPerShot; ++c) {
            const std::string clipName = name + "/" + std::to_string(c);
            sqlite3_bind_int64(clip, 1, id);
            sqlite3_bind_text(clip, 2, clipName.c_str(), -1, SQLITE_TRANSIENT);
            ok = step(clip);
        }
    }
    const double took = Since(start);
    sqlite3_finalize(shot);
    sqlite3_finalize(metadata);
    sqlite3_finalize(clip);
    sqlite3_close(db);
    return ok ? took : -1;
}

corvane::test::FakeCloudService::Options FakeOptions(int shots) {
    corvane::test::FakeCloudService::Options options;
    options.data.shotCount = shots;
    options.data.clipsPerShot = 4;
    options.data.days = 30;
    options.shotsPerPage = 50;
    return options;
}

int Update(const std::string& folder, int shots) {
    corvane::test::FakeCloudService fake(FakeOptions(shots));
    Setup setup(fake, folder);
    if (FAILED(setup.opened)) return 1;
    const double openMs = setup.database->Milliseconds();
    fake.ClearRequests();
    const auto start = Clock::now();
    if (FAILED(setup.Start()) || !setup.AwaitFirstUpdate()) return 1;
    const double total = Since(start);
    const double database = setup.database->Milliseconds() - openMs;
    const size_t requests = Answered(fake);
    setup.manager->Stop(-1);
    const double plain = PlainSqlite(folder + "/plain.sqlite", shots, 4);

    std::printf("full update of %d shots x 4 clips into a fresh database file\n", shots);
    std::printf("  total                           %10.1f ms\n", total);
    std::printf("  inside the database             %10.1f ms  %5.1f %%  (%lld calls)\n", database,
                100.0 * database / total, static_cast<long long>(setup.database->Calls()));
    std::printf("  the rest: fake, HTTP, feeds     %10.1f ms  %5.1f %%\n", total - database,
                100.0 * (total - database) / total);
    std::printf("  requests to the fake            %10zu\n", requests);
    std::printf("plain SQLite, %d rows one commit each %6.1f ms; database share / plain = %.2f\n", shots * 6, plain,
                database / plain);
    return 0;
}

// Whether every one of count shots is stored as downloaded (or past it).
bool AllDownloaded(Repository::IProxyRepository& repository, size_t count) {
    ComPtr<Repository::IRepositoryDataList> shots;
    if (FAILED(repository.GetAllShots(shots.Put())) || static_cast<size_t>(shots->GetCount()) < count) return false;
    for (int32_t i = 0; i < shots->GetCount(); ++i) {
        ComPtr<Repository::IProxyShotData> shot;
        quenna::QueryInterfaceAs(shots->GetAt(i), shot.Put());
        const Repository::ShotStatus status = shot->GetStatus();
        if (status != Repository::ShotStatus::Downloaded && status != Repository::ShotStatus::Combining &&
            status != Repository::ShotStatus::Combined) {
            return false;
        }
    }
    return true;
}

int Load(const std::string& folder, int seconds, int shots) {
    for (const int autoDownload : {0, 1}) {
        corvane::test::FakeCloudService::Options options = FakeOptions(shots);
        options.data.mediaSize = 4096;
        corvane::test::FakeCloudService fake(options);
        // Only published shots end as downloaded.
        fake.ChangeData([](corvane::test::FakeCloudData& data) {
            for (corvane::test::FakeShot& shot : data.shots) shot.published = shot.uploaded.Plus(120);
        });
        const std::string run = folder + "/auto" + std::to_string(autoDownload);
        std::filesystem::create_directories(run);
        Setup setup(fake, run);
        setup.settings.AutoDownload = autoDownload;
        setup.settings.UpdatePeriod = 60;
        setup.settings.ParallelDownloadClips = 3;
        fake.ClearRequests();
        if (FAILED(setup.Start()) || !setup.AwaitFirstUpdate()) return 1;
        const size_t update = Answered(fake);
        // Idle means nothing left to download: a fresh database would measure the downloads.
        for (const corvane::test::FakeShot& shot : fake.Data().shots) {
            setup.manager->RequestShotDownload(shot.number, false, false);
        }
        const auto downloadStart = Clock::now();
        while (!AllDownloaded(*setup.repository, static_cast<size_t>(shots))) {
            if (Clock::now() - downloadStart > std::chrono::hours(2)) return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        // Let the last events and combines settle before the window opens.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        fake.ClearRequests();
        const double cpuStart = corvane::bench::OwnCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double cpu = corvane::bench::OwnCpuSeconds() - cpuStart;
        const size_t idle = Answered(fake);
        setup.manager->Stop(-1);
        std::printf("auto download %-3s, %d shots all downloaded: first update %zu requests; idle %.1f requests per "
                    "minute, %.2f %% of a core\n",
                    autoDownload != 0 ? "on" : "off", shots, update, 60.0 * static_cast<double>(idle) / seconds,
                    100.0 * cpu / seconds);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "update";
    const int count = argc > 2 ? std::atoi(argv[2]) : (mode == "load" ? 120 : 1000);
    const int loadShots = argc > 3 ? std::atoi(argv[3]) : 100;
    char pattern[] = "/tmp/corvane-bench-XXXXXX";
    if (count < 1 || loadShots < 1 || mkdtemp(pattern) == nullptr) return 2;
    const std::string folder = pattern;
    const int result = mode == "load" ? Load(folder, count, loadShots) : Update(folder, count);
    std::filesystem::remove_all(folder);
    return result;
}
