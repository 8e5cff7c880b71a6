#include "tests/model/Service/DownloadTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/object/TextFormat.h"
#include "model/Service/EntryNames.h"
#include "model/Service/PathText.h"
#include "sdk/transfer/IFileDownloader.h"
#include "tests/model/Service/CloudServiceTestSupport.h"

namespace corvane::test {

using Corvane::Model::Repository::ClipColumn;
using Corvane::Model::Repository::ClipStatus;
using Corvane::Model::Repository::IProxyClipData;
using Corvane::Model::Repository::IProxyShotData;
using Corvane::Model::Repository::IRepositoryDataList;
using Corvane::Model::Service::ClipDownloadContext;
using Corvane::Model::Service::ClipDownloadProgress;
using Corvane::Model::Service::DownloadStatus;
using quenna::ComPtr;

void StandInScript::SetResult(int64_t clipId, HRESULT result) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_[clipId] = result;
}

HRESULT StandInScript::ResultFor(int64_t clipId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = results_.find(clipId);
    // A clip the test has said nothing about succeeds.
    return found != results_.end() ? found->second : S_OK;
}

// Both entries change under one lock, so a task that reads the deferral from ResultFor also finds
// its time in DueInFor.
void StandInScript::SetDeferral(int64_t clipId, std::chrono::milliseconds dueIn) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_[clipId] = Corvane::SDK::CORVANE_E_DOWNLOAD_DEFERRED;
    dueIn_[clipId] = dueIn;
}

std::chrono::milliseconds StandInScript::DueInFor(int64_t clipId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = dueIn_.find(clipId);
    // Zero when no time was set, as for a deferral given through SetResult.
    return found != dueIn_.end() ? found->second : std::chrono::milliseconds::zero();
}

void StandInScript::NoteStarted(int64_t clipId) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keeps the order of the starts, and a clip that is tried twice is in the list twice.
    started_.push_back(clipId);
}

std::vector<int64_t> StandInScript::Started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

// Reports half the progress, waits while the script holds the tasks, then fails as scripted or
// stores the clip as a real download would: the file, the record, the last progress.
HRESULT StandInClipTask::Run() {
    const int64_t clipId = Job().clipId;
    script_.NoteStarted(clipId);
    // The figures fit the 4-byte file written below: 0.5 goes with 2 of 4 here, and 1.0 with 4 of
    // 4 at the end.
    ReportProgress({0.5F, 4, 2, 2, 100, 1});
    while (script_.IsHeld()) {
        // A stop during the hold leaves the clip's record as it was and no file behind.
        if (SleepUnlessStopped(std::chrono::milliseconds(10))) return S_FALSE;
    }
    // Asked after the hold, so a test can still choose the result while the task waits.
    const HRESULT result = script_.ResultFor(clipId);
    if (result == Corvane::SDK::CORVANE_E_DOWNLOAD_DEFERRED) SetDueIn(script_.DueInFor(clipId));
    // With another result than S_OK the task writes neither file nor record.
    if (result != S_OK) return result;
    ComPtr<IProxyShotData> shot;
    ComPtr<IProxyClipData> clip;
    // Compared with S_OK and not through FAILED, so that a lookup answering S_FALSE counts as a
    // failure too.
    if (context_.repository->GetShotById(Job().shotId, shot.Put()) != S_OK ||
        context_.repository->GetClipById(clipId, clip.Put()) != S_OK) {
        return E_FAIL;
    }
    // The clip's id keeps the names within a shot's folder apart. The path stays relative because
    // the record stores it that way.
    const std::string relative =
        Corvane::Model::Service::Join(shot->GetAssetPath(), "clip" + std::to_string(clipId) + ".MP4");
    const std::string path = Corvane::Model::Service::Join(context_.settings.DownloadDirectory, relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The file comes before the record, so a clip that reads as Downloaded already has its file.
    WriteFile(path, "clip");
    clip->SetStatus(ClipStatus::Downloaded);
    clip->SetContentSize(4);
    clip->SetDownloadSize(4);
    clip->SetAssetPath(relative.c_str());
    // Names the columns UpdateClip is to write; the 4 in the call is the length of this array and
    // must change with it.
    const int32_t written[] = {ClipColumn::Status, ClipColumn::ContentSize, ClipColumn::DownloadSize,
                               ClipColumn::AssetPath};
    const HRESULT updated = context_.repository->UpdateClip(clipId, clip.Get(), written, 4);
    ReportProgress({1.0F, 4, 4, 4, 100, 0});
    return updated;
}

namespace {

// The status is the index, so the names must stay in the order of the values. A new status needs a
// name here and a higher limit, or it shows as "?".
const char* StatusName(int32_t status) {
    static const char* const names[] = {"Unknown",    "Requesting", "Requested", "Downloading",
                                        "Downloaded", "Canceled",   "Error"};
    return status >= 0 && status < 7 ? names[status] : "?";
}

}  // namespace

// The callback runs on the caller's thread before the line is added, so a test that has heard the
// line knows the callback is over. Shot 7 with the id -1, status 4 and the flag off gives "7
// Downloaded unstored flag-off".
void DownloadEventLog::OnStatusChanged(int64_t shotId, int32_t shotNumber, int32_t status, bool flag) {
    if (onStatus) onStatus(shotNumber, status);
    happenings_.Add(std::to_string(shotNumber) + " " + StatusName(status) + (shotId < 0 ? " unstored" : "") +
                    (flag ? "" : " flag-off"));
}

void DownloadEventLog::OnProgress(int64_t /*shotId*/, int32_t shotNumber,
                                  const Corvane::Model::Service::ShotDownloadProgress* progress) {
    happenings_.Add("progress " + std::to_string(shotNumber) + " " + std::to_string(progress->DownloadedClips) + "/" +
                    std::to_string(progress->ClipTotal));
}

void DownloadEventLog::OnError(int32_t code) {
    // The cast prints a negative HRESULT as its bit pattern: E_FAIL becomes "error 0x80004005".
    happenings_.Add(quenna::FormatText("error 0x%08X", static_cast<uint32_t>(code)));
}

void DownloadEventLog::OnUploadDateFilled(int64_t /*shotId*/, int32_t shotNumber) {
    happenings_.Add("upload date " + std::to_string(shotNumber));
}

// A shot's number needs the space after it in the prefix: "1" would also find the lines of shot
// 12, "1 " does not.
std::vector<std::string> DownloadEventLog::LinesOf(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : List()) {
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    }
    return lines;
}

// Waits for the line, since events come from other threads; false means it did not come within the
// time Eventually allows.
bool DownloadEventLog::Heard(const std::string& line) const {
    return Eventually([&] {
        for (const std::string& heard : List()) {
            if (heard == line) return true;
        }
        return false;
    });
}

FakeCloudService::Options DownloadWorkplace::FakeOptions(int shotCount) {
    FakeCloudService::Options options;
    options.data.shotCount = shotCount;
    // With 5 shots to a page a test gets several pages from a few shots: 12 shots take three.
    options.shotsPerPage = 5;
    return options;
}

DownloadWorkplace::DownloadWorkplace(int shotCount) : DownloadWorkplace(FakeOptions(shotCount)) {}

DownloadWorkplace::DownloadWorkplace(const FakeCloudService::Options& options) : fake(options) {
    ConnectToFake(*webService, *client, fake);
}

Corvane::Model::Service::ProxyDownloadSettings DownloadWorkplace::Settings() const {
    Corvane::Model::Service::ProxyDownloadSettings settings;
    // The slash is added on purpose to differ from Shot(), which builds names from the address
    // without it; the lookups work only if the manager's names leave it out as well.
    settings.ServerUrl = fake.BaseUrl() + "/";
    settings.DownloadDirectory = downloads;
    settings.WorkDirectory = work;
    settings.UpdatePeriod = 60;
    settings.Level1Kind = 1;  // the shot's date
    settings.FileNameRule = 1;
    settings.ParallelDownloadClips = 2;
    return settings;
}

// Stops at the first setter that fails and returns its result, so the manager is not started half
// set up. Without a repository argument it uses the workplace's own store.
HRESULT DownloadWorkplace::Start(const Corvane::Model::Service::ProxyDownloadSettings& settings, ClipTasks tasks,
                                 Corvane::Model::Repository::IProxyRepository* repository) {
    HRESULT result = manager->SetRepository(repository != nullptr ? repository : store.Repository());
    if (SUCCEEDED(result)) result = manager->SetEventListener(listener);
    if (SUCCEEDED(result)) result = manager->SetLogManager(log.Manager());
    // A test may have let the web service go, to start the manager without one.
    if (SUCCEEDED(result) && webService) result = manager->SetWebService(webService.Get());
    if (SUCCEEDED(result) && tasks == ClipTasks::StandIns) {
        // The factory keeps a pointer to this workplace and its script, so both must outlive the
        // tasks it makes.
        result = manager->SetClipTaskFactory([this](std::string name, const ClipDownloadContext& context) {
            return std::make_unique<StandInClipTask>(std::move(name), context, script);
        });
    } else if (SUCCEEDED(result) && tasks == ClipTasks::None) {
        result = manager->SetClipTaskFactory(nullptr);
    }
    if (SUCCEEDED(result)) result = manager->SetSettings(settings);
    if (SUCCEEDED(result)) result = manager->Start();
    return result;
}

ComPtr<IProxyShotData> DownloadWorkplace::Shot(int32_t number) const {
    ComPtr<IProxyShotData> shot;
    const std::string name = Corvane::Model::Service::MakeShotName(fake.BaseUrl(), std::to_string(number));
    store.Repository()->GetShotByName(name.c_str(), shot.Put());
    return shot;
}

std::vector<ComPtr<IProxyClipData>> DownloadWorkplace::Clips(int64_t shotId) const {
    ComPtr<IRepositoryDataList> list;
    std::vector<ComPtr<IProxyClipData>> clips;
    store.Repository()->GetClipsByShotId(shotId, list.Put());
    // A failed query leaves the list empty and gives no clips; an entry that is not a clip is
    // passed over.
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IProxyClipData> clip;
        if (SUCCEEDED(quenna::QueryInterfaceAs(list->GetAt(i), clip.Put()))) clips.push_back(clip);
    }
    return clips;
}

// Waits for the clips first and then for the repository to call the shot whole, as the clips can
// be there before that mark.
bool DownloadWorkplace::AwaitRegistered(int32_t number) const {
    return AwaitStored(number) && Eventually([&] {
               const ComPtr<IProxyShotData> stored = Shot(number);
               return stored && store.Repository()->IsShotRegisteredWhole(stored->GetName()) == S_OK;
           });
}

bool DownloadWorkplace::AwaitStored(int32_t number) const {
    const FakeShot* shot = nullptr;
    // A copy that must live as long as shot, which points into it; calling FindShot on the
    // temporary would leave that pointer dangling.
    const FakeCloudData data = fake.Data();
    shot = data.FindShot(number);
    // A shot the fake does not know is expected to have one clip.
    const size_t clipCount = shot != nullptr ? shot->clips.size() : 1;
    return Eventually([&] {
        const ComPtr<IProxyShotData> stored = Shot(number);
        return stored && Clips(stored->GetId()).size() == clipCount;
    });
}

std::vector<int32_t> DownloadWorkplace::ShotNumbers() const {
    std::vector<int32_t> numbers;
    for (const FakeShot& shot : fake.Data().shots) numbers.push_back(shot.number);
    return numbers;
}

std::vector<std::vector<std::pair<std::string, std::string>>> DownloadWorkplace::ShotFeedQueries() const {
    std::vector<std::vector<std::pair<std::string, std::string>>> queries;
    for (const RecordedRequest& request : fake.Requests()) {
        // Requests without credentials are left out, so a query first sent without them and then
        // repeated with them counts once.
        if (request.path == "/rest/shots/atom" && !request.Header("Authorization").empty()) {
            queries.push_back(HttpTestServer::QueryItems(request.target));
        }
    }
    return queries;
}

}  // namespace corvane::test
