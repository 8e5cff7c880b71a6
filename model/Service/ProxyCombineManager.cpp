/*
 * Takes requests to combine a shot, runs them on a pool of combiners and records each outcome in
 * the repository and with the listener. A request marks the shot Requested and waits in a queue;
 * the passes of the run loop start queued requests, collect the combiners that ended and send the
 * events that are due. The shot's status and due step in the repository carry over from one run to
 * the next: the start reads them to find combines that were cut off, and the run asks for those
 * again before its first pass. The end of the run finishes the combiners still running, then
 * resets the shots left half way.
 */
#include "model/Service/ProxyCombineManager.h"

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "model/Service/EntryNames.h"
#include "model/Service/ListenerCalls.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;
using Repository::DownloadShotColumn;
using Repository::EndedStep;
using Repository::IProxyDownloadShotData;
using Repository::ShotStatus;

namespace {

// The names serve the log lines; listeners get the status as a number. A value outside the listed
// ones gives an empty string rather than null, so the result can go straight into a %s.
const char* StatusName(CombineStatus status) {
    switch (status) {
        case CombineStatus::Unknown: return "Unknown";
        case CombineStatus::Requesting: return "Requesting";
        case CombineStatus::Requested: return "Requested";
        case CombineStatus::Combining: return "Combining";
        case CombineStatus::Combined: return "Combined";
        case CombineStatus::Canceled: return "Canceled";
        case CombineStatus::Error: return "Error";
    }
    return "";
}

// The due step that a combine keeps while it is requested or under way: a
// start that finds it cut off asks for it again with the same relay flag.
EndedStep StepWhileAsked(bool relayFlag) { return relayFlag ? EndedStep::RelayedCombineAsked : EndedStep::None; }

}  // namespace

ProxyCombineManager::ProxyCombineManager() : ShotServiceBase("ProxyCombineManager") {}

// Runs in two steps: the shot is marked and its event collected inside WhileRunning, then the
// event is delivered and the request queued outside it. A shot that is not found fails the call
// and nothing is queued. A repository write that fails is only logged: the request is still
// queued, but no Requested event goes out.
HRESULT ProxyCombineManager::RequestShotCombine(int64_t shotId, bool force, bool relayFlag) {
    ListenerCalls<IProxyCombineEventListener> events(CurrentListener());
    const HRESULT result = WhileRunning([&] {
        ComPtr<IProxyDownloadShotData> shot;
        const HRESULT found = FindDownloadShot(*ProxyRepository(), Logger(), shotId, shot);
        if (FAILED(found)) {
            Logger().At(__FILE__, __LINE__)
                .Error("[0x%08X] Failed to request shot combine. : ShotID=%lld", static_cast<uint32_t>(found),
                       static_cast<long long>(shotId));
            return found;
        }
        // Without force, a shot that already has a status keeps it and its suspend flag, and no
        // event is sent, yet the request is queued all the same. For example, a Combined shot
        // asked for with force false stays Combined until StartCombiner marks it Combining.
        if (shot->GetStatus() == ShotStatus::None || force) {
            shot->SetStatus(ShotStatus::Requested);
            shot->SetSuspendFlag(false);
            const int32_t written[] = {DownloadShotColumn::Status, DownloadShotColumn::SuspendFlag};
            // The combine asked for is the shot's due step: it goes with
            // this state, so a failure or a cancel from here on is not tried
            // again by a later start; how it was asked for stays with it.
            if (FAILED(ProxyRepository()->UpdateDownloadShotWithDueStep(shotId, shot.Get(), written, 2,
                                                                        StepWhileAsked(relayFlag)))) {
                Logger().At(__FILE__, __LINE__)
                    .Error("Failed to update download shot status. : ShotID=%lld", static_cast<long long>(shotId));
            } else {
                events.Add(&IProxyCombineEventListener::OnStatusChanged, shotId,
                           static_cast<int32_t>(CombineStatus::Requested), relayFlag);
                Logger().At(__FILE__, __LINE__)
                    .Info("Shot combine status updated. : ShotID=%lld, Status=%s", static_cast<long long>(shotId),
                          StatusName(CombineStatus::Requested));
            }
        }
        return S_OK;
    });
    // The Requested event goes out before a combiner can take the request.
    events.Deliver();
    if (SUCCEEDED(result)) {
        // The request is queued before the wake, so the pass that is woken finds it.
        queue_.PushOrMoveToBack({shotId, force, relayFlag});
        WakePass();
    }
    return result;
}

// Prepares a run: makes the working directory, then brings the shots a former run left in between
// back to None. Requested and Combining shots are also remembered in interrupted_, which Run turns
// into new requests. A failure to list the shots fails the start, while a failed status write for
// one shot is only logged.
HRESULT ProxyCombineManager::OnStart() {
    if (!ProxyRepository()) return CORVANE_E_WRONG_STATE;
    const std::string workDirectory = SettingsUnderLock().WorkDirectory;
    const std::shared_ptr<quenna::io::IFileOperation> files =
        GetModelService<quenna::io::IFileOperation>(LogManager().Get());
    const HRESULT created = files->CreateDirectory(workDirectory.c_str());
    if (FAILED(created)) {
        Logger().At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to create working directory. : Path=%s", static_cast<uint32_t>(created),
                   workDirectory.c_str());
        return CORVANE_E_CANNOT_CREATE;
    }
    // A start that failed after listing shots may have left entries here, as only Run empties the
    // list; without this they would be asked for twice.
    interrupted_.clear();
    std::set<int64_t> relayed;
    // The flag is read from the due steps first, since the status alone does not tell how a
    // combine was asked for. If this listing fails, the start goes on and a shot missing from the
    // set is asked for again with the relay flag off.
    const HRESULT relayedListed = ForEachDownloadShotWithDueStep(
        EndedStep::RelayedCombineAsked, [&](IProxyDownloadShotData& shot) { relayed.insert(shot.GetShotID()); });
    if (FAILED(relayedListed)) {
        Logger().At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to get the shots whose combine was asked for with the relay flag.",
                     static_cast<uint32_t>(relayedListed));
    }
    const HRESULT listed = ForEachDownloadShot([&](IProxyDownloadShotData& shot) {
        // Any other status, Downloaded included, becomes None below; only Requested and Combining
        // lead to a new request.
        if (shot.GetStatus() == ShotStatus::None || shot.GetStatus() == ShotStatus::Combined) return;
        if (shot.GetStatus() == ShotStatus::Requested || shot.GetStatus() == ShotStatus::Combining) {
            RemoveLeftScratch(shot, CombineScratchRoot);
            // Force can be false because the status is set to None just below, and
            // RequestShotCombine marks such a shot Requested without it.
            interrupted_.push_back({shot.GetShotID(), false, relayed.count(shot.GetShotID()) > 0});
        }
        shot.SetStatus(ShotStatus::None);
        const HRESULT written =
            ProxyRepository()->UpdateDownloadShotFields(shot.GetShotID(), &shot, DownloadShotColumn::Status);
        if (FAILED(written)) {
            Logger().At(__FILE__, __LINE__)
                .Warning("[0x%08X] Failed to get update combine shot status. : ShotID=%lld",
                         static_cast<uint32_t>(written), static_cast<long long>(shot.GetShotID()));
        }
    });
    if (FAILED(listed)) {
        Logger().At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to get download shot data.", static_cast<uint32_t>(listed));
        return listed;
    }
    return S_OK;
}

void ProxyCombineManager::Run() {
    // The exchange empties interrupted_ while the loop walks the old list, so each interrupted
    // shot is asked for once per start.
    for (const ShotCombineRequest& request : std::exchange(interrupted_, {})) {
        Logger().At(__FILE__, __LINE__)
            .Info("Interrupted shot combine requested again. : ShotID=%lld, RelayFlag=%d",
                  static_cast<long long>(request.shotId), request.relayFlag ? 1 : 0);
        RequestShotCombine(request.shotId, request.force, request.relayFlag);
    }
    // Declared outside the pool's block because finishing the last combiners still adds events; it
    // has to outlive the pool.
    DeferredEvents events;
    {
        CombinerPool pool("ProxyShotCombiner", CurrentSettings().ParallelCombineShots, LogManager().Get(),
                          [this](std::string name) {
                              return std::make_unique<ProxyShotCombiner>(std::move(name), ProxyRepository(),
                                                                         [this] { return CurrentSettings(); });
                          },
                          [this] { WakePass(); });
        const auto finish = [&](ProxyShotCombiner& combiner) {
            const HRESULT finished = FinishCombiner(combiner, events);
            if (FAILED(finished)) {
                Logger().At(__FILE__, __LINE__)
                    .Error("[0x%08X] Failed to finish combine. : Shot=%lld(%s)",
                           static_cast<uint32_t>(combiner.Result()), static_cast<long long>(combiner.ShotId()),
                           combiner.ShotNumberText().c_str());
            }
        };
        RunPasses(PassInterval, [&] {
            // A request is taken from the queue only when a task is free to run it, as a popped
            // request is not put back. One pass starts at most one request.
            if (pool.HasIdleTask()) {
                if (const std::optional<ShotCombineRequest> request = queue_.PopFront()) {
                    StartCombiner(pool, *request, events);
                }
            }
            pool.CollectEnded([&](ProxyShotCombiner& combiner) {
                if (FAILED(combiner.Result())) {
                    Logger().At(__FILE__, __LINE__)
                        .Error("[0x%08X] Failed to combine. : Shot=%lld(%s)", static_cast<uint32_t>(combiner.Result()),
                               static_cast<long long>(combiner.ShotId()), combiner.ShotNumberText().c_str());
                }
                finish(combiner);
            });
            // Sent after the starts and the collecting, so an event added with zero delay in this
            // pass need not wait for the next one.
            events.SendDue();
        });
        // Combiners still running are stopped first and then finished like those that ended by
        // themselves, so Result() is read after the stop. One that did not reach S_OK goes back to
        // None and loses its relayed step, so the next start does not ask for it again.
        pool.EndRunning([&](ProxyShotCombiner& combiner) {
            combiner.Stop(-1);
            finish(combiner);
        });
    }
    events.SendAll();
    // Comes after the pool is gone, when no combiner is left whose result could still be written;
    // what remains Requested is work that never started.
    ResetInterruptedShots();
}

HRESULT ProxyCombineManager::StartCombiner(CombinerPool& pool, const ShotCombineRequest& request,
                                           DeferredEvents& events) {
    ComPtr<IProxyDownloadShotData> shot;
    const HRESULT found = FindDownloadShot(*ProxyRepository(), Logger(), request.shotId, shot);
    if (FAILED(found)) return found;
    const std::string shotNumber = ShotNumberTextFromName(shot->GetName());
    const long long shotId = shot->GetShotID();
    // Marking a shot Requested clears this flag, so a set flag means the shot was suspended later
    // or the request left its state alone. The request is dropped with S_FALSE and no combiner is
    // started.
    if (shot->GetSuspendFlag()) {
        Logger().At(__FILE__, __LINE__)
            .Info("[0x%08X] Shot combine canceled. : Shot=(%lld, %s)", static_cast<uint32_t>(found), shotId,
                  shotNumber.c_str());
        return S_FALSE;
    }
    const HRESULT started = pool.StartNext([&](ProxyShotCombiner& combiner) {
        combiner.SetRequestedShot(request.shotId);
        combiner.SetRelayFlag(request.relayFlag);
        return S_OK;
    });
    // Anything but S_OK counts as not started. S_FALSE is a success code, so it is turned into
    // E_FAIL to let the caller see a failure.
    if (started != S_OK) {
        Logger().At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to start proxy shot combine. : ShotID=%lld", static_cast<uint32_t>(started),
                   static_cast<long long>(request.shotId));
        return FAILED(started) ? started : E_FAIL;
    }
    // The combiner runs from here on, whatever the write below gives, so the
    // pool finishes it like any other. The request that runs decides how a
    // combine cut off from here on is asked for again (a request of a shot
    // already queued keeps the flags it was queued with).
    shot->SetStatus(ShotStatus::Combining);
    const int32_t status = DownloadShotColumn::Status;
    const HRESULT written = ProxyRepository()->UpdateDownloadShotWithDueStep(shotId, shot.Get(), &status, 1,
                                                                             StepWhileAsked(request.relayFlag));
    if (FAILED(written)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to update download shot status.(0x%08X) : Shot=(%lld, %s)", static_cast<uint32_t>(written),
                   shotId, shotNumber.c_str());
        return written;
    }
    // The shot ID and flag are copied into the event, because the request it came from is gone
    // once the pass moves on.
    events.AddAfter(DeferredEvents::Clock::duration::zero(),
                    [this, shotId = request.shotId, relay = request.relayFlag] {
                        SendStatus(shotId, CombineStatus::Combining, relay);
                    });
    return S_OK;
}

// Turns a combiner's result into the shot's stored state and queues the matching events. The
// return value tells whether the outcome could be recorded, not whether the combine worked: a
// failed combine that was written back as None still returns S_OK.
HRESULT ProxyCombineManager::FinishCombiner(const ProxyShotCombiner& combiner, DeferredEvents& events) {
    const int64_t shotId = combiner.RequestedShotId();
    ComPtr<IProxyDownloadShotData> shot;
    const HRESULT found = FindDownloadShot(*ProxyRepository(), Logger(), shotId, shot);
    if (FAILED(found)) return found;
    const HRESULT result = combiner.Result();
    const bool relay = combiner.RunRelayFlag();
    const int32_t written[] = {DownloadShotColumn::Status, DownloadShotColumn::FileName};
    // S_FALSE lands here too, so a combine that ended without an error but was not completed is
    // never recorded as Combined.
    if (result != S_OK) {
        shot->SetStatus(ShotStatus::None);
        shot->SetFileName("");
        ProxyRepository()->UpdateDownloadShot(shotId, shot.Get(), written, 2);
        // Nothing is asked for again: the step the combine kept goes, and only that one.
        ProxyRepository()->TakeDueStep(shotId, EndedStep::RelayedCombineAsked);
        events.AddAfter(DeferredEvents::Clock::duration::zero(), [this, shotId, result, relay] {
            // The listener is looked up when the event is sent, not when it is queued, so one that
            // was changed or removed in between is respected. An input that could not be opened is
            // reported through OnStatusError, any other result as status Unknown; OnError follows
            // in both cases.
            IProxyCombineEventListener* listener = CurrentListener();
            if (result == CORVANE_E_FFMPEG_INPUT_NOT_OPENED) {
                if (listener != nullptr) listener->OnStatusError(shotId);
                Logger().At(__FILE__, __LINE__)
                    .Info("Shot combine status updated. : ShotID=%lld, Status=Error", static_cast<long long>(shotId));
            } else {
                SendStatus(shotId, CombineStatus::Unknown, relay);
            }
            if (listener != nullptr) listener->OnError(result);
            Logger().At(__FILE__, __LINE__)
                .Trace("Shot combine failed.(0x%08X) : ShotID=%lldd", static_cast<uint32_t>(result),
                       static_cast<long long>(shotId));
        });
        return S_OK;
    }
    shot->SetStatus(ShotStatus::Combined);
    shot->SetFileName(combiner.CombinedFileName().c_str());
    // Combined with the step after the combine due, and the relay flag its
    // event carries: a run that ends before "Combined" is heard leaves the
    // step for the next start to hand on as the event would.
    const HRESULT updated = ProxyRepository()->UpdateDownloadShotWithDueStep(
        shotId, shot.Get(), written, 2, relay ? EndedStep::RelayedCombine : EndedStep::Combine);
    // Returns before the event is queued, so listeners do not hear Combined for a shot whose
    // record could not be updated.
    if (FAILED(updated)) {
        Logger().At(__FILE__, __LINE__)
            .Error("Failed to update download shot status.(0x%08X) : ShotID=%lld", static_cast<uint32_t>(updated),
                   static_cast<long long>(shotId));
        return updated;
    }
    events.AddAfter(CombinedEventDelay,
                    [this, shotId, relay] { SendStatus(shotId, CombineStatus::Combined, relay); });
    return S_OK;
}

// Puts shots that are neither idle, downloaded nor combined back to None with an empty file name.
// Unlike OnStart it leaves Downloaded shots alone and asks for nothing again. A failed write is
// logged and the other shots are still handled.
void ProxyCombineManager::ResetInterruptedShots() {
    const int32_t written[] = {DownloadShotColumn::Status, DownloadShotColumn::FileName};
    const HRESULT listed = ForEachDownloadShot([&](IProxyDownloadShotData& shot) {
        const ShotStatus status = shot.GetStatus();
        if (status == ShotStatus::None || status == ShotStatus::Downloaded || status == ShotStatus::Combined) return;
        shot.SetStatus(ShotStatus::None);
        shot.SetFileName("");
        const HRESULT updated = ProxyRepository()->UpdateDownloadShot(shot.GetShotID(), &shot, written, 2);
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

// The log line is written even when no listener is set.
void ProxyCombineManager::SendStatus(int64_t shotId, CombineStatus status, bool relayFlag) {
    if (IProxyCombineEventListener* listener = CurrentListener()) {
        listener->OnStatusChanged(shotId, static_cast<int32_t>(status), relayFlag);
    }
    Logger().At(__FILE__, __LINE__)
        .Info("Shot combine status updated. : ShotID=%lld, Status=%s", static_cast<long long>(shotId),
              StatusName(status));
}

}  // namespace Corvane::Model::Service
