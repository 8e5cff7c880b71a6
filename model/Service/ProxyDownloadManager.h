#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/logging/FailureStreak.h"
#include "framework/net/TroubleTelling.h"
#include "framework/net/RetryBook.h"
#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/ClipDownloadTask.h"
#include "model/Service/DeferredEvents.h"
#include "model/Service/DownloadRequests.h"
#include "model/Service/IProxyDownloadManager.h"
#include "model/Service/IRepositorySetter.h"
#include "model/Service/IVeltroWebServiceSetter.h"
#include "model/Service/ListenerCalls.h"
#include "model/Service/NetworkServiceBase.h"
#include "model/Service/RequestQueue.h"
#include "model/Service/RouteProbe.h"
#include "model/Service/ServiceWebService.h"
#include "model/Service/ShotFeedReading.h"
#include "model/Service/TaskPool.h"
#include "model/Service/UploadDateFill.h"
#include "sdk/transfer/ByteArrivals.h"
#include "sdk/webservice/LoginRetry.h"

namespace Corvane::Model::Service {

// The service that brings the proxy files of shots onto the local disk.
//
// A shot request becomes one request per clip; the clips go to a fixed pool
// of clip tasks (made by the clip task factory) that download in parallel.
// Every 100 ms pass the service thread looks again at shots still being
// recorded on the service, dispatches queued shots into clip requests,
// starts clips on idle tasks, reports the running shots' progress and acts
// on the tasks that have ended. A second thread, the shot-list thread, keeps
// the repository's shots in step with the service, turns requests for shots
// not yet stored into shot requests once they are, and requests new shots by
// itself when auto download is on. When the service stops, shots left
// unfinished go back to a state that says what is on disk.
//
// A finished shot's upload time is looked up on the service; a look-up that
// fails holds up neither the shot nor the pass: the download record is
// written without the time, which the shot-list thread looks up again at the
// retry rule's pace, in later runs too, and the listener hears when it is
// filled in (UploadDateFill).
//
// Queues: new shots (keyed by shot number: not in the repository yet),
// shots (keyed by id), waiting shots (not published yet, looked at again
// every update period) and clips (a deferred clip waits in it until due).
//
// The service logs in on its service thread before anything else, whether
// its web service is its own or handed in, and asks again at the retry
// rule's pace until the service lets its account in; nothing is read,
// registered or downloaded before. A read refused for the account later (its
// password changed on the service) holds what needs the account until the
// login, asked again at that pace, is let in; then it goes on by itself.
// The troubles of the service are told as the web service's record of
// answers decides them, once for all who share it: an outage (a route of the
// service failing as a whole, or the listings failing without a usable
// answer with no page served since they began: the reads of an idle feed ask
// for too few pages for the record to tell) and each refusal of the account.
//
// Threads: interface callers (the service mutex guards the setters and the
// two request operations), the service thread, the shot-list thread and the
// clip tasks. Listener calls are never made under a lock: a request
// operation collects its events and makes them once it has unlocked; the
// service thread sends its events through a deferred list, in order, so
// that the one-second pause before "Downloaded" holds up no pass.
class ProxyDownloadManager final
    : public NetworkServiceOf<IProxyDownloadManager, Repository::IRepositorySetter, IVeltroWebServiceSetter> {
public:
    static constexpr std::chrono::milliseconds PassInterval{100};
    static constexpr std::chrono::milliseconds ShotListCycle{1000};
    static constexpr std::chrono::seconds DownloadedEventDelay{1};
    // A login that failed is asked again after this pause at first, after
    // longer ones (up to the update period) while it keeps failing.
    static constexpr std::chrono::seconds FirstLoginDelay{5};
    // Auto download hands on more of an archive while fewer clips than this
    // (and than twice the clip tasks) wait: enough to keep the tasks busy
    // until its next read, little for a shot published meanwhile to wait behind.
    static constexpr size_t ClipsWaitingForMore = 20;

    ProxyDownloadManager();
    ~ProxyDownloadManager() override;

    HRESULT SetSettings(const ProxyDownloadSettings& settings) override;
    HRESULT SetEventListener(IProxyDownloadEventListener* listener) override;
    HRESULT RequestShotDownload(int32_t shotNumber, bool resume, bool priority) override;
    HRESULT SuspendShotDownload(int32_t shotNumber) override;
    HRESULT IsShotRequested(int32_t shotNumber, bool* found) override;

    // Keeps repository's IProxyRepository; null holds none. Only while stopped.
    HRESULT SetRepository(IUnknown* repository) override;
    // In any state: the web service to use instead of one of the service's own (null: its own at Start).
    HRESULT SetWebService(SDK::IWebService* webService) override;

    // Only while stopped: how the clip tasks are made (ProxyClipDownloader
    // unless set). Without a factory the clips of requested shots wait in
    // the clip queue.
    HRESULT SetClipTaskFactory(ClipDownloadTaskFactory factory);
    // Only while stopped: how a failed login is asked again (FirstLoginDelay
    // growing up to the update period, unless set).
    HRESULT SetLoginPace(const quenna::net::RetryPace& pace);

protected:
    // Checks the download directory and sets the shots whose download did
    // not finish back to None. Nothing here waits for the service: the login
    // and the requests of those shots come first on the service thread.
    HRESULT OnStart() override;
    // Lets go of a web service of its own and removes the work folder.
    HRESULT OnStop() override;
    void Run() override;

private:
    using DownloadEvents = ListenerCalls<IProxyDownloadEventListener>;
    using ClipPool = TaskPool<ClipDownloadTask>;

    struct ShotProgressEntry {
        std::map<int64_t, ClipDownloadProgress> clips;  // by clip id
        int32_t shotNumber = 0;
        SDK::ByteArrivals arrivals;  // of all its clips, from its dispatch on
    };
    // The figures of the dispatched shots, and which of them last told of
    // bytes arriving; those of the others, and those of the dispatch, say
    // that nothing arrives.
    struct ShotProgressBook {
        std::map<int64_t, ShotProgressEntry> entries;
        std::set<int64_t> toldArriving;

        void Erase(int64_t shotId) {
            entries.erase(shotId);
            toldArriving.erase(shotId);
        }
        void Clear() {
            entries.clear();
            toldArriving.clear();
        }
    };

    // --- Any thread ---
    IProxyDownloadEventListener* CurrentListener() const { return listener_.load(); }
    quenna::ComPtr<SDK::IWebService> CurrentWebService() const { return webService_.Current(); }
    // The stored shots of this server (their names begin with "<ServerUrl>/Shots/";
    // a server whose URL begins with this one's has shots of its own).
    HRESULT ReadOwnShots(std::vector<quenna::ComPtr<Repository::IProxyShotData>>& out);
    // Takes a status event (flag true) to send once no lock is held.
    using StatusSink = std::function<void(int64_t shotId, int32_t shotNumber, DownloadStatus status)>;
    // Adds the status event with its log line.
    void NoteStatus(DownloadEvents& events, int64_t shotId, int32_t shotNumber, DownloadStatus status, bool flag);
    StatusSink SinkInto(DownloadEvents& events);
    // Marks the stored shot requested and queues it: S_OK; S_FALSE when a
    // resume finds it requested or downloaded already; CORVANE_E_NOT_FOUND
    // when its state cannot be written.
    HRESULT AddShotRequest(Repository::IProxyShotData& shot, bool resume, bool priority, const StatusSink& events);
    // Whether the shot was registered whole, clips and all: the shot-list
    // thread stores a shot's row before its clips, one clip at a time, and a
    // stop or a failure can cut that short.
    bool IsRegisteredWhole(Repository::IProxyShotData& shot) const;

    // --- Service thread ---
    // Logs in, with a web service of its own unless one was handed in, and
    // asks again at the login's pace until it succeeds; false when the stop
    // came first (a stop ends the wait between logins at once).
    bool LogInUntilStopped();
    // Every pass (and between logins): the troubles of the service that
    // began since the last look, as the web service's record decides them,
    // each told once by whoever meets it first; sent now, or with the pass's
    // events (posted). A refusal holds what needs the account.
    void TellTroubles(bool posted);

    // --- Service thread until the shot-list thread starts, that thread afterwards ---
    // One login: true when the account is let in, which ends a refusal.
    bool LogIn();
    // The login failed (failure: its description; since: the record's last
    // send number as it began), or a read was refused for the account:
    // logged as the login's rule says; an outage noted in the record, told
    // from there; another failure told at once.
    void NoteLoginFailure(HRESULT result, const std::string& failure, uint64_t since);
    // The record of the web service's answers; null without one.
    quenna::ComPtr<quenna::net::IHttpAnswerRecord> AnswerRecord() const;
    // The listener hears it now; no lock is held here.
    void Tell(HRESULT code);
    // What every run ends with, also one stopped before it logged in.
    void EndRun();
    void PostStatus(int64_t shotId, int32_t shotNumber, DownloadStatus status, bool flag,
                    DeferredEvents::Clock::duration delay = DeferredEvents::Clock::duration::zero());
    void PostProgress(int64_t shotId, int32_t shotNumber, const ShotDownloadProgress& progress);
    void PostError(HRESULT code);
    void CheckWaitingShots();
    void DispatchShotRequests();
    HRESULT DispatchShot(const ShotDownloadRequest& request);
    // Starts queued clips that are due on the idle tasks.
    void StartClips(ClipPool& pool, RouteProbe& scouts);
    // Whether the route fails as a whole now, by the web service's record of its answers.
    static bool RouteFails(quenna::net::IHttpAnswerRecord* record, const char* route);
    HRESULT PrepareClip(ClipDownloadTask& task, const ClipDownloadRequest& request);
    // Every pass: the progress of the shots with a running clip, and once the
    // quiet figures of a shot whose clips wait their turn.
    void ReportProgress(const ClipPool& pool);
    // Copies the figures of the task's clip into the progress table; false
    // when the table does not follow that clip.
    bool NoteClipProgress(const ClipDownloadTask& task);
    // What an ended task's result means; atStop: the service is stopping.
    // A downloaded clip's shot is finished later, by FinishEndedShots; a
    // deferred clip goes back into the clip queue until it is due.
    void ActOnResult(const ClipDownloadTask& task, bool atStop);
    // The shots of the clips downloaded since the last call: after the idle
    // workers have taken their next clips, since finishing a shot asks the
    // service for its upload time.
    void FinishEndedShots();
    HRESULT FinishShot(int64_t shotId, bool resume);
    // Sets the shot's state and writes it (Downloaded with its due step); a failed write is logged.
    HRESULT StoreShotStatus(Repository::IProxyShotData& shot, Repository::ShotStatus status);
    // A clip of the shot cannot be downloaded (refused, or no progress): the shot is in error until asked for again.
    void MarkShotError(int64_t shotId, int32_t shotNumber, int64_t clipId, HRESULT result);
    void ReconcileShots();

    // --- Shot-list thread (ProxyDownloadShotList.cpp) ---
    bool ShotListStopRequested() const { return IsStopRequested() || shotListQuit_.load(); }
    // Whether the service lets the account in. While it refuses it, this
    // waits until the login is due (a cycle at most, less when stopped) and
    // asks for it again.
    bool AccountLetIn();
    void ShotListThread();
    HRESULT UpdateShotList();
    HRESULT RequestAutoDownloadShots();
    // A shot of auto download's range not handed on before: registered from
    // its entry unless stored whole, then requested unless the user
    // suspended it or it was requested before; as NewShotScan::ShotHandler.
    NewShotScan::Handed RequestAutoDownloadShot(SDK::IWebService& webService, int32_t number, SDK::IShotEntryElement& entry);
    // The stored shot of that number on this server: S_OK, S_FALSE when none is stored, or the failure.
    HRESULT FindOwnShot(int32_t number, quenna::ComPtr<Repository::IProxyShotData>& shot) const;
    // Whether the shot of that number is stored with its clips.
    bool IsStoredWhole(int32_t number) const;
    // A few of the upload times that could not be looked up when their shots
    // were finished, looked up again; the listener hears of each one found.
    void FillUploadDates();
    // Whether the shots and clips waiting for download are few enough that
    // auto download hands on more of an archive (ClipsWaitingForMore).
    bool DownloadQueueIsShort() const;
    HRESULT ResolveNewShotRequests();
    // What a shot's rows must show for its request to be taken up.
    enum class Stored {
        Row,         // its row
        Registered,  // its registration ended, with clips or none
        Whole,       // registered with its clips
    };
    bool IsStored(Repository::IProxyShotData& shot, Stored needed) const;
    // Turns the waiting requests of the new-shot queue whose numbers are
    // picked into shot requests where their shots are stored as needed; a
    // failed look-up drops one. A request leaves the queue only as it is
    // taken up. Returns the picked numbers whose shots are not stored so.
    std::set<int32_t> TakeUpStoredShots(const std::function<bool(int32_t number)>& picked, Stored needed);
    void TakeUpShotRequest(const ShotDownloadRequest& request, Repository::IProxyShotData& shot);
    // Takes the requests for these shots, registered just now, out of the
    // new-shot queue in their order and turns them into shot requests; clears numbers.
    void TakeUpRegisteredShots(std::vector<int32_t>& numbers);
    // The shot numbers of the new-shot queue.
    std::set<int32_t> WaitingNumbers() const;
    // Registers a batch of the shots asked for (waiting: their numbers) that
    // the service lists (RequestedShotRegistration); the requests of the
    // shots registered become shot requests at once, those of shots no
    // longer listed end.
    HRESULT RegisterRequestedShots(const std::set<int32_t>& waiting);
    // Why requests end, said of one shot and of several.
    struct Why {
        const char* one;
        const char* many;
    };
    // Takes the requests for these shots out of the new-shot queue, said in
    // one line ("Shot N asked for <why>: ...", "Shots N, M and O asked for <why>: ...").
    void EndUnlistedRequests(const std::vector<int32_t>& numbers, const Why& why);
    // A listing failed (kind: what was listed): the first failure of a
    // streak is logged; one refused for the account holds what needs it
    // until the login is let in again; one without a usable answer, with no
    // page of the feed served since it began (listingFrom: SentSoFar()
    // then), is an outage of the feed's pages, noted in the record.
    void NoteListingFailure(const char* kind, HRESULT result, uint64_t listingFrom);
    // The record's last send number now, for what is about to begin.
    uint64_t SentSoFar() const;
    // A listing succeeded: a streak of failures ends with one line.
    void NoteListingSuccess();
    // In OnStart, under the service mutex: unfinished shots go back to None;
    // those with bytes on disk are kept in incompleteShots_.
    HRESULT ResetIncompleteShots();
    // While the clip lists fail as a whole: the shots resumed that ask, one of each a period.
    struct ClipListGates {
        RouteProbe scout;  // a shot whose clip list has not failed in it
        RouteProbe probe;  // one whose clip list failed in it
    };
    // On the service thread once logged in, and in its passes while some
    // wait: requests those of them that the service still lists; those whose
    // clip list fails wait for the rule's next ask. Its events wait in the
    // deferred list for the first pass.
    void RequestIncompleteShots(ClipListGates& gates);

    // Set while stopped; read by the service's threads without a lock.
    ProxyDownloadSettings settings_;
    std::atomic<IProxyDownloadEventListener*> listener_{nullptr};
    quenna::ComPtr<Repository::IProxyRepository> repository_;
    ClipDownloadTaskFactory clipTaskFactory_;
    std::optional<quenna::net::RetryPace> loginPace_;

    ServiceWebService webService_;  // SetWebService may come while the threads use it

    RequestQueue<ShotDownloadRequest> newShots_;  // keyed by shot number
    RequestQueue<ShotDownloadRequest> shots_;
    RequestQueue<ShotDownloadRequest> waitingShots_;
    RequestQueue<ClipDownloadRequest> clips_;

    // The service thread's own.
    ShotProgressBook progress_;
    std::vector<ClipDownloadJob> downloadedClips_;  // their shots wait for FinishEndedShots
    std::set<int64_t> scoutsUnderWay_;              // clip ids started as scouts (StartClips)
    DeferredEvents events_;
    std::chrono::steady_clock::time_point lastWaitingCheck_;
    std::atomic<bool> shotListQuit_{false};
    quenna::net::TroubleWatch troubles_;  // the service thread's, made anew for each run
    // The login of the run, made by the service thread before its first
    // login; then the shot-list thread's.
    std::unique_ptr<SDK::LoginRetry> login_;
    // A read was refused for the account and no login has been let in since.
    std::atomic<bool> accountRefused_{false};

    // Made once logged in, for the run; the service thread finishes shots
    // with it, the shot-list thread fills their upload times in.
    std::unique_ptr<UploadDateFill> uploadDates_;

    // The shot-list thread's own, made anew for each run.
    std::unique_ptr<ShotTitleReader> titleReader_;
    std::unique_ptr<ShotListUpdate> shotListUpdate_;
    std::unique_ptr<NewShotScan> newShotScan_;
    std::unique_ptr<RequestedShotRegistration> requestedShots_;
    std::vector<int64_t> incompleteShots_;  // OnStart fills it, the service thread takes it
    quenna::logging::FailureStreak listingFailures_;  // the shot-list thread's
};

}  // namespace Corvane::Model::Service
