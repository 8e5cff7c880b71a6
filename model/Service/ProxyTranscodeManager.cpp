#include "model/Service/ProxyTranscodeManager.h"

#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "model/Service/EntryNames.h"
#include "model/Service/FfmpegCommands.h"
#include "model/Service/PathText.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;
using Repository::DownloadShotColumn;
using Repository::IProxyDownloadShotData;
using Repository::ShotStatus;
using Repository::TranscodeStatus;

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The entries of list for which keep(entry) holds, joined again.
template <class Keep>
std::string KeptEntries(std::string_view list, Keep&& keep) {
    std::string kept;
    for (const std::string& entry : Split(list, ",")) {
        if (!keep(entry)) continue;
        if (!kept.empty()) kept += ",";
        kept += entry;
    }
    return kept;
}

// Joins a thread when it goes, so that no path out of Run leaves it behind.
class JoinedThread {
public:
    template <class Body>
    explicit JoinedThread(Body&& body) : thread_(std::forward<Body>(body)) {}
    ~JoinedThread() { thread_.join(); }
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;

private:
    std::thread thread_;
};

}  // namespace

std::string AddTranscodedFile(std::string_view list, int32_t format, std::string_view fileName) {
    const std::string_view extension = TranscodeExtension(format);
    std::string added = KeptEntries(list, [&](const std::string& entry) { return !EndsWith(entry, extension); });
    if (!added.empty()) added += ",";
    added += fileName;
    return added;
}

std::string RemoveTranscodedFile(std::string_view list, std::string_view fileName) {
    return KeptEntries(list, [&](const std::string& entry) { return entry != fileName; });
}

bool ListsTranscodeFormat(std::string_view list, int32_t format) { return !TranscodedFileName(list, format).empty(); }

ProxyTranscodeManager::ProxyTranscodeManager() : ShotServiceBase("ProxyTranscodeManager") {}

HRESULT ProxyTranscodeManager::RequestShotTranscode(int64_t shotId, bool force, int32_t format) {
    if (!IsTranscodeFormat(format)) return E_INVALIDARG;
    const ShotTranscodeRequest request{shotId, force, format};
    Events events(CurrentListener());
    RequestOutcome outcome = RequestOutcome::Parked;
    const HRESULT result = WhileRunning([&] {
        const HRESULT requested = Request(request, events, outcome);
        if (FAILED(requested)) {
            Logger().At(__FILE__, __LINE__)
                .Error("Failed to request shot transcode.(0x%08X) : ShotID=%lld", static_cast<uint32_t>(requested),
                       static_cast<long long>(shotId));
            return requested;
        }
        return outcome == RequestOutcome::AlreadyRequested ? S_FALSE : S_OK;
    });
    // The Requested event goes out before a transcoder can take the request.
    events.Deliver();
    if (result == S_OK && outcome == RequestOutcome::Queued) Enqueue(request, true);
    return result;
}

void ProxyTranscodeManager::Enqueue(const ShotTranscodeRequest& request, bool moveToBack) {
    if (moveToBack) {
        queue_.PushOrMoveToBack(request);
    } else {
        queue_.Push(request);
    }
    WakePass();
}

HRESULT ProxyTranscodeManager::Request(const ShotTranscodeRequest& request, Events& events, RequestOutcome& outcome) {
    const long long shotId = request.shotId;
    ComPtr<IProxyDownloadShotData> shot;
    const HRESULT found = FindDownloadShot(*ProxyRepository(), Logger(), request.shotId, shot);
    if (FAILED(found)) return found;
    const std::string shotNumber = ShotNumberTextFromName(shot->GetName());
    if (shot->GetStatus() == ShotStatus::Combining) {
        parked_.Push({request.shotId, false, request.format});
        Logger().At(__FILE__, __LINE__)
            .Info("Transcode skip for shot combining.(0x%08X) : Shot=(%lld, %s)", static_cast<uint32_t>(S_OK), shotId,
                  shotNumber.c_str());
        outcome = RequestOutcome::Parked;
        return S_OK;
    }
    const TranscodeStatus status = shot->GetTranscodeStatus();
    if (status == TranscodeStatus::Requested || status == TranscodeStatus::Transcoding) {
        // The caller learns that this request adds nothing.
        Logger().At(__FILE__, __LINE__)
            .Info("Shot transcode already requested. : Shot=(%lld, %s), Format=%d", shotId, shotNumber.c_str(),
                  request.format);
        outcome = RequestOutcome::AlreadyRequested;
        return S_OK;
    }
    shot->SetTranscodeStatus(TranscodeStatus::Requested);
    shot->SetSuspendFlag(false);
    const int32_t written[] = {DownloadShotColumn::TranscodeStatus, DownloadShotColumn::SuspendFlag};
    // The transcode asked for is the shot's due step: it goes with this
    // state, so a failure or a cancel from here on is not tried again by a
    // later start.
    const HRESULT updated = ProxyRepository()->UpdateDownloadShotWithDueStep(request.shotId, shot.Get(), written, 2,
                                                                             Repository::EndedStep::None);
    if (FAILED(updated)) {
        Logger().At(__FILE__, __LINE__).Error("Failed to update download shot status. : ShotID=%lld", shotId);
        return updated;
    }
    events.Add(&IProxyTranscodeEventListener::OnStatusChanged, request.shotId,
               static_cast<int32_t>(TranscodeStatus::Requested));
    outcome = RequestOutcome::Queued;
    return S_OK;
}

HRESULT ProxyTranscodeManager::OnStart() {
    if (!ProxyRepository()) return CORVANE_E_WRONG_STATE;
    const std::string workDirectory = SettingsUnderLock().WorkDirectory;
    const std::shared_ptr<quenna::io::IFileOperation> files =
        GetModelService<quenna::io::IFileOperation>(LogManager().Get());
    if (files->DirectoryExists(workDirectory.c_str()) != S_OK) {
        const HRESULT created = files->CreateDirectory(workDirectory.c_str());
        if (FAILED(created)) {
            Logger().At(__FILE__, __LINE__)
                .Error("Failed to create working directory.(0x%08X) : Path=%s", static_cast<uint32_t>(created),
                       workDirectory.c_str());
            return created;
        }
    }
    const int32_t format = SettingsUnderLock().OutputFormat;
    const HRESULT listed = ForEachDownloadShot([&](IProxyDownloadShotData& shot) {
        const TranscodeStatus status = shot.GetTranscodeStatus();
        if (status == TranscodeStatus::None || status == TranscodeStatus::Transcoded) return;
        RemoveLeftScratch(shot, TranscodeScratchRoot);
        if (IsTranscodeFormat(format)) {
            Logger().At(__FILE__, __LINE__)
                .Info("Interrupted shot transcode requested again. : ShotID=%lld, Format=%d",
                      static_cast<long long>(shot.GetShotID()), format);
            parked_.Push({shot.GetShotID(), false, format});
        }
        shot.SetTranscodeStatus(TranscodeStatus::None);
        const HRESULT written =
            ProxyRepository()->UpdateDownloadShotFields(shot.GetShotID(), &shot, DownloadShotColumn::TranscodeStatus);
        if (FAILED(written)) {
            Logger().At(__FILE__, __LINE__)
                .Warning("Failed to get update download shot status.(0x%08X) : ShotID=%lld",
                         static_cast<uint32_t>(written), static_cast<long long>(shot.GetShotID()));
        }
    });
    if (FAILED(listed)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to get download shot data.(0x%08X)", static_cast<uint32_t>(listed));
        return listed;
    }
    return S_OK;
}

void ProxyTranscodeManager::Run() {
    {
        JoinedThread parking([this] { RunParking(); });
        TranscoderPool pool("ProxyShotTranscode", CurrentSettings().ParallelCombineShots, LogManager().Get(),
                            [this](std::string name) {
                                return std::make_unique<ProxyShotTranscode>(std::move(name), ProxyRepository(),
                                                                            [this] { return CurrentSettings(); });
                            },
                            [this] { WakePass(); });
        RunPasses(PassInterval, [&] {
            if (pool.HasIdleTask()) {
                if (const std::optional<ShotTranscodeRequest> request = queue_.PopFront()) {
                    StartTranscoder(pool, *request);
                }
            }
            pool.CollectEnded([&](ProxyShotTranscode& transcoder) {
                if (FAILED(transcoder.Result())) {
                    Logger().At(__FILE__, __LINE__)
                        .Error("Failed to transcode.(0x%08X) : Shot=%lld(%s)",
                               static_cast<uint32_t>(transcoder.Result()), static_cast<long long>(transcoder.ShotId()),
                               transcoder.ShotNumberText().c_str());
                }
                const HRESULT finished = FinishTranscoder(transcoder);
                if (FAILED(finished)) {
                    Logger().At(__FILE__, __LINE__)
                        .Error("Failed to finish ranscode.(0x%08X) : Shot=%lld(%s)",
                               static_cast<uint32_t>(transcoder.Result()), static_cast<long long>(transcoder.ShotId()),
                               transcoder.ShotNumberText().c_str());
                }
            });
        });
        pool.EndRunning([&](ProxyShotTranscode& transcoder) {
            transcoder.Stop(-1);
            FinishTranscoder(transcoder);
        });
    }
    ResetInterruptedShots();
}

void ProxyTranscodeManager::RunParking() {
    std::optional<std::chrono::steady_clock::time_point> lastPassEnd;
    do {
        const int32_t seconds = CurrentSettings().WaitingCheckInterval;
        const std::chrono::seconds interval(seconds < 1 ? 1 : seconds);
        if (!lastPassEnd || std::chrono::steady_clock::now() - *lastPassEnd > interval) {
            MakeParkedRequestsAgain();
            lastPassEnd = std::chrono::steady_clock::now();
        }
    } while (!SleepUnlessStopped(ParkingWake));
}

void ProxyTranscodeManager::MakeParkedRequestsAgain() {
    std::vector<ShotTranscodeRequest> kept;
    // Only the requests parked before the pass: one parked again meanwhile waits for the next.
    for (size_t count = parked_.Count(); count > 0; --count) {
        const std::optional<ShotTranscodeRequest> request = parked_.PopFront();
        if (!request) break;
        ComPtr<IProxyDownloadShotData> shot;
        const HRESULT found = ProxyRepository()->GetDownloadShotByShotId(request->shotId, shot.Put());
        if (FAILED(found)) {
            Logger().At(__FILE__, __LINE__)
                .Warning("Failed to query shot data.(0x%08X) : ShotNumber=%lld", static_cast<uint32_t>(found),
                         static_cast<long long>(request->shotId));
            continue;
        }
        if (found != S_OK) {
            // The shot is gone: it can never be transcoded.
            Logger().At(__FILE__, __LINE__)
                .Warning("Not found downlod shot. : ShotID=%lld", static_cast<long long>(request->shotId));
            continue;
        }
        const ShotStatus combine = shot->GetStatus();
        if (combine == ShotStatus::Combining || combine == ShotStatus::Requested) {
            kept.push_back(*request);
            continue;
        }
        Events events(CurrentListener());
        RequestOutcome outcome = RequestOutcome::Parked;
        const HRESULT requested = WithServiceLock([&] { return Request(*request, events, outcome); });
        events.Deliver();
        if (SUCCEEDED(requested) && outcome == RequestOutcome::Queued) Enqueue(*request, false);
        if (FAILED(requested)) {
            Logger().At(__FILE__, __LINE__)
                .Warning("Failed to add shot transcode request.(0x%08X) : Shot=%lld(%s)",
                         static_cast<uint32_t>(requested), static_cast<long long>(request->shotId),
                         ShotNumberTextFromName(shot->GetName()).c_str());
        }
    }
    for (const ShotTranscodeRequest& request : kept) parked_.Push(request);
}

HRESULT ProxyTranscodeManager::StartTranscoder(TranscoderPool& pool, const ShotTranscodeRequest& request) {
    const long long shotId = request.shotId;
    ComPtr<IProxyDownloadShotData> shot;
    const HRESULT found = ProxyRepository()->GetDownloadShotByShotId(request.shotId, shot.Put());
    if (FAILED(found)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to query download shot.(0x%08X) : ShotID=%lld", static_cast<uint32_t>(found), shotId);
        return found;
    }
    if (found != S_OK) {
        Logger().At(__FILE__, __LINE__).Error("Not found download shot. : ShotID=%lld", shotId);
        return CORVANE_E_NOT_FOUND;
    }
    const std::string shotNumber = ShotNumberTextFromName(shot->GetName());
    HRESULT result = S_OK;
    if (shot->GetSuspendFlag()) {
        Logger().At(__FILE__, __LINE__)
            .Info("Shot transcode canceled.(0x%08X) : Shot=(%lld, %s)", static_cast<uint32_t>(S_OK), shotId,
                  shotNumber.c_str());
        result = S_FALSE;
    } else if (!request.force && shot->GetTranscodeStatus() == TranscodeStatus::Transcoded) {
        Logger().At(__FILE__, __LINE__)
            .Info("Already transcode.(0x%08X) : Shot=(%lld, %s)", static_cast<uint32_t>(S_OK), shotId,
                  shotNumber.c_str());
        result = S_FALSE;
    } else if (!request.force && shot->GetStatus() == ShotStatus::Combining) {
        Logger().At(__FILE__, __LINE__)
            .Info("Transcode skip for shot combining.(0x%08X) : Shot=(%lld, %s)", static_cast<uint32_t>(S_OK), shotId,
                  shotNumber.c_str());
        result = S_FALSE;
    } else {
        result = pool.StartNext([&](ProxyShotTranscode& transcoder) {
            transcoder.SetRequestedShot(request.shotId);
            transcoder.SetFormat(request.format);
            return S_OK;
        });
        if (result != S_OK) {
            Logger().At(__FILE__, __LINE__).Error("Failed to start proxy shot transcode. : ShotID=%lld", shotId);
            if (!FAILED(result)) result = E_FAIL;
        }
    }
    IProxyTranscodeEventListener* listener = CurrentListener();
    if (result != S_OK) {
        // A dropped request must not leave the shot marked requested, which
        // would refuse every later request for it.
        if (shot->GetTranscodeStatus() == TranscodeStatus::Requested) {
            shot->SetTranscodeStatus(TranscodeStatus::None);
            if (SUCCEEDED(ProxyRepository()->UpdateDownloadShotFields(request.shotId, shot.Get(),
                                                                      DownloadShotColumn::TranscodeStatus)) &&
                listener != nullptr) {
                listener->OnStatusChanged(request.shotId, static_cast<int32_t>(TranscodeStatus::None));
            }
        }
        return result;
    }
    // The transcoder runs from here on, whatever the write below gives, so
    // the pool finishes it like any other.
    shot->SetTranscodeStatus(TranscodeStatus::Transcoding);
    const HRESULT written =
        ProxyRepository()->UpdateDownloadShotFields(request.shotId, shot.Get(), DownloadShotColumn::TranscodeStatus);
    if (FAILED(written)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to update download shot status.(0x%08X) : Shot=(%lld, %s)", static_cast<uint32_t>(written),
                   shotId, shotNumber.c_str());
        return written;
    }
    if (listener != nullptr) listener->OnStatusChanged(request.shotId, static_cast<int32_t>(TranscodeStatus::Transcoding));
    return S_OK;
}

HRESULT ProxyTranscodeManager::FinishTranscoder(const ProxyShotTranscode& transcoder) {
    const int64_t shotId = transcoder.RequestedShotId();
    ComPtr<IProxyDownloadShotData> shot;
    const HRESULT found = FindDownloadShot(*ProxyRepository(), Logger(), shotId, shot);
    if (FAILED(found)) return found;
    const HRESULT result = transcoder.Result();
    const int32_t format = transcoder.RunFormat();
    const std::string fileName = transcoder.TranscodedFileName();
    IProxyTranscodeEventListener* listener = CurrentListener();
    const int32_t written[] = {DownloadShotColumn::TranscodeStatus, DownloadShotColumn::TranscodeFileName,
                               DownloadShotColumn::TranscodeType};
    if (result != S_OK) {
        // Only this run's file leaves the list: an earlier good file of the
        // format stays recorded, with its bit.
        const std::string list = RemoveTranscodedFile(shot->GetTranscodeFileName(), fileName);
        shot->SetTranscodeStatus(TranscodeStatus::None);
        shot->SetTranscodeFileName(list.c_str());
        if (!ListsTranscodeFormat(list, format)) shot->SetTranscodeType(shot->GetTranscodeType() & ~format);
        ProxyRepository()->UpdateDownloadShot(shotId, shot.Get(), written, 3);
        if (listener != nullptr) {
            if (result == CORVANE_E_FFMPEG_INPUT_NOT_OPENED) {
                listener->OnStatusError(shotId);
            } else {
                listener->OnStatusChanged(shotId, static_cast<int32_t>(TranscodeStatus::None));
            }
        }
        if (FAILED(result)) {
            if (listener != nullptr) listener->OnError(result);
            Logger().At(__FILE__, __LINE__)
                .Trace("Shot transcode failed.(0x%08X) : ShotID=%lldd", static_cast<uint32_t>(result),
                       static_cast<long long>(shotId));
        }
        return S_OK;
    }
    shot->SetTranscodeStatus(TranscodeStatus::Transcoded);
    // A shot without clips makes no file: the record of earlier files stays.
    if (!fileName.empty()) {
        shot->SetTranscodeFileName(AddTranscodedFile(shot->GetTranscodeFileName(), format, fileName).c_str());
        shot->SetTranscodeType(shot->GetTranscodeType() | format);
    }
    const HRESULT updated = ProxyRepository()->UpdateDownloadShot(shotId, shot.Get(), written, 3);
    if (FAILED(updated)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to update download shot status.(0x%08X) : ShotID=%lld", static_cast<uint32_t>(updated),
                   static_cast<long long>(shotId));
        return updated;
    }
    if (listener != nullptr) {
        listener->OnStatusChanged(shotId, static_cast<int32_t>(TranscodeStatus::Transcoded));
        listener->OnReserved(shotId, 0);
    }
    return S_OK;
}

void ProxyTranscodeManager::ResetInterruptedShots() {
    const int32_t written[] = {DownloadShotColumn::TranscodeStatus, DownloadShotColumn::TranscodeFileName,
                               DownloadShotColumn::TranscodeType};
    const HRESULT listed = ForEachDownloadShot([&](IProxyDownloadShotData& shot) {
        const TranscodeStatus status = shot.GetTranscodeStatus();
        if (status == TranscodeStatus::None || status == TranscodeStatus::Transcoded) return;
        // The list and the type are written back as they are: a request that
        // never ran made no file.
        shot.SetTranscodeStatus(TranscodeStatus::None);
        const HRESULT updated = ProxyRepository()->UpdateDownloadShot(shot.GetShotID(), &shot, written, 3);
        if (FAILED(updated)) {
            Logger().At(__FILE__, __LINE__)
                .Warning("Failed to get update download shot status.(0x%08X) : ShotID=%lld",
                         static_cast<uint32_t>(updated), static_cast<long long>(shot.GetShotID()));
        }
    });
    if (FAILED(listed)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to get download shot data.(0x%08X)", static_cast<uint32_t>(listed));
    }
}

}  // namespace Corvane::Model::Service
