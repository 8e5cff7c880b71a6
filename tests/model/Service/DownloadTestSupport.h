#pragma once

// The fixture of the download manager's tests: the fake cloud service, a web
// service that talks to it, a repository on a real SQLite file, a listener
// that notes every event, and a stand-in for the clip downloader that does
// what the manager relies on (writes the clip's state and a file) with a
// result each test chooses.

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/net/QtHttpClient.h"
#include "framework/object/ComPtr.h"
#include "model/Service/ProxyDownloadManager.h"
#include "sdk/webservice/WebService.h"
#include "tests/model/Service/FfmpegTestSupport.h"
#include "tests/support/FakeCloudService.h"

namespace corvane::test {

// What the stand-in clip tasks do, shared with the test.
class StandInScript {
public:
    // The result of the clip's task; S_OK (downloaded) unless set.
    void SetResult(int64_t clipId, HRESULT result);
    HRESULT ResultFor(int64_t clipId) const;
    // The clip's task ends deferred, due again after dueIn.
    void SetDeferral(int64_t clipId, std::chrono::milliseconds dueIn);
    std::chrono::milliseconds DueInFor(int64_t clipId) const;
    // While held, tasks wait (until released or stopped) before they work.
    void Hold(bool held) { held_ = held; }
    bool IsHeld() const { return held_; }
    // The clip ids the tasks were given, in order.
    void NoteStarted(int64_t clipId);
    std::vector<int64_t> Started() const;

private:
    mutable std::mutex mutex_;
    std::map<int64_t, HRESULT> results_;
    std::map<int64_t, std::chrono::milliseconds> dueIn_;
    std::vector<int64_t> started_;
    std::atomic<bool> held_{false};
};

// The clip task's stand-in: a downloaded clip gets a file of 4 bytes below
// the shot's folder, Status 2 and its sizes.
class StandInClipTask final : public Corvane::Model::Service::ClipDownloadTask {
public:
    StandInClipTask(std::string name, const Corvane::Model::Service::ClipDownloadContext& context,
                    StandInScript& script)
        : ClipDownloadTask(std::move(name)), context_(context), script_(script) {}
    ~StandInClipTask() override { StopBeforeDestruction(); }

protected:
    HRESULT Run() override;

private:
    const Corvane::Model::Service::ClipDownloadContext context_;
    StandInScript& script_;
};

// Notes each event as a line: "<number> <status>" (" unstored" for a shot
// not in the repository, " flag-off" for a cleared flag), "progress <number>
// <downloaded>/<total>", "error 0x<code>", "upload date <number>". onStatus,
// when set, runs inside each status call (before the line is noted).
class DownloadEventLog final : public Corvane::Model::Service::IProxyDownloadEventListener {
public:
    void OnStatusChanged(int64_t shotId, int32_t shotNumber, int32_t status, bool flag) override;
    void OnProgress(int64_t shotId, int32_t shotNumber,
                    const Corvane::Model::Service::ShotDownloadProgress* progress) override;
    void OnError(int32_t code) override;
    void OnUploadDateFilled(int64_t shotId, int32_t shotNumber) override;

    std::vector<std::string> List() const { return happenings_.List(); }
    // The lines that begin with prefix ("1001 ", "progress 1001").
    std::vector<std::string> LinesOf(const std::string& prefix) const;
    // Waits until line has been noted (or a minute has passed).
    bool Heard(const std::string& line) const;

    std::function<void(int32_t shotNumber, int32_t status)> onStatus;

private:
    Happenings happenings_;
};

class DownloadWorkplace {
public:
    static FakeCloudService::Options FakeOptions(int shotCount);

    explicit DownloadWorkplace(int shotCount = 3);
    explicit DownloadWorkplace(const FakeCloudService::Options& options);

    Corvane::Model::Service::ProxyDownloadSettings Settings() const;
    // The clip tasks the manager gets: the stand-ins, none (clips wait) or its own downloaders.
    enum class ClipTasks { StandIns, None, Real };
    // Hands the manager the repository (the store's unless another is given),
    // listener, log, web service (none when null: the manager makes its own)
    // and the clip tasks, then the settings and starts it.
    HRESULT Start(const Corvane::Model::Service::ProxyDownloadSettings& settings,
                  ClipTasks tasks = ClipTasks::StandIns,
                  Corvane::Model::Repository::IProxyRepository* repository = nullptr);

    // The stored shot of that number, or null.
    quenna::ComPtr<Corvane::Model::Repository::IProxyShotData> Shot(int32_t number) const;
    std::vector<quenna::ComPtr<Corvane::Model::Repository::IProxyClipData>> Clips(int64_t shotId) const;
    // Waits until the shot of that number is stored with all its clips, and
    // its registration is over (registered whole).
    bool AwaitRegistered(int32_t number) const;
    // Waits until the shot of that number is stored with all its clips.
    bool AwaitStored(int32_t number) const;
    // The shot numbers of the fake, oldest first.
    std::vector<int32_t> ShotNumbers() const;
    // The requests for the shot feed that reached the fake with a credential, as their query items.
    std::vector<std::vector<std::pair<std::string, std::string>>> ShotFeedQueries() const;

    TemporaryDirectory root;
    const std::string downloads = root.File("downloads");
    const std::string work = root.File("work");
    FakeCloudService fake;
    ShotStore store{root.Path()};
    LogWatch log;
    DownloadEventLog events;
    // What Start hands the manager: the events unless the test puts another in.
    Corvane::Model::Service::IProxyDownloadEventListener* listener = &events;
    StandInScript script;
    // After the fake: goes first, closing its connections.
    quenna::ComPtr<quenna::net::QtHttpClient> client = quenna::MakeObject<quenna::net::QtHttpClient>();
    quenna::ComPtr<Corvane::SDK::WebService> webService = quenna::MakeObject<Corvane::SDK::WebService>();
    quenna::ComPtr<Corvane::Model::Service::ProxyDownloadManager> manager =
        quenna::MakeObject<Corvane::Model::Service::ProxyDownloadManager>();
};

// The clips (or shots) let through as scouts since the time given, while
// what they need fails as a whole: one an update period, the first perhaps
// a period before that time (the outage began before the test saw it).
inline size_t ScoutsSince(std::chrono::steady_clock::time_point since, int32_t updatePeriodSeconds) {
    const auto elapsed = std::chrono::steady_clock::now() - since;
    return 1 + static_cast<size_t>(elapsed / std::chrono::seconds(updatePeriodSeconds));
}

}  // namespace corvane::test
