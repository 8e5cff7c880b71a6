#pragma once

// The download manager's reads of the service's shot feed, all newest
// first (by upload time) and page by page, each a reader of the feed's
// pages (ShotFeedPages) that walks it (FeedWalk), so that a shot the feed
// lists throughout a walk is met by it whatever is added or deleted
// meanwhile, and a page that fails is passed over and asked for again when
// the retry rule says so:
//  - ShotListUpdate registers the shots that are new or whose entry changed
//    since they were last registered whole (SettledShots keeps that in the
//    repository, so a new run asks again only for shots changed since). It
//    reads from the newest page on until a page where nothing changed, and
//    a share of the older pages at each update (FeedSweep), so that a
//    change anywhere is read within the whole-read period. It looks again at
//    the shots not published yet (UnpublishedShotWatch) and tries again the
//    ones whose registration failed;
//  - NewShotScan hands on, for auto download, the shots of a date range it
//    has not handed on before, stopping at the first page without one;
//  - RequestedShotRegistration registers the shots asked for that are not
//    stored yet.
// The first read of a run reads every page (an earlier run may have been
// cut short): the update's at once, auto download's as fast as its
// downloads are taken in. NewShotScan remembers what it has handed on for
// one run. Entries whose title is not a shot number are skipped by each
// (ShotTitleReader), names are made from the number.
//
// Threads: the shot-list thread alone; everything they are given is borrowed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/logging/LoggerHelper.h"
#include "framework/net/IRetryBook.h"
#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/FeedWalk.h"
#include "model/Service/ServiceEntryRegistrar.h"
#include "model/Service/SettledShots.h"
#include "model/Service/ShotFeedPages.h"
#include "model/Service/ShotListPace.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane::Model::Service {

class ShotListUpdate {
public:
    using Clock = ShotListPace::Clock;

    // During an update the auto download and the new-shot requests are served after every this many entries.
    static constexpr int64_t EntriesBetweenRequests = 20;

    // readers: what the readers of the feed share (the clock of the pace and the watch too).
    ShotListUpdate(Repository::IProxyRepository& repository, std::string serverUrl,
                   quenna::logging::LoggerHelper& logger, ShotTitleReader& titles, const ShotListPace& pace = {},
                   const FeedReaders& readers = {});

    // One update: S_OK (a shot that could not be registered is logged and
    // tried again at the next update, a page of the feed that could not be
    // read is passed over and asked for again when due); S_FALSE when
    // stopRequested answered true; the failure of the feed when no page of
    // it answered, which ends the update. betweenEntries runs after every
    // EntriesBetweenRequests entries.
    HRESULT Run(SDK::IWebService& webService, const std::function<bool()>& stopRequested,
                const std::function<void()>& betweenEntries);
    // Whether the last update had a page answered (a listing that succeeded).
    bool Answered() const { return answered_; }

    // Registers one listed shot whole, as an update does, and keeps what it
    // found: the way of the shots asked for by number too, so that an update
    // does not register them again while their entry stays as it was.
    ServiceEntryRegistrar::Outcome Register(SDK::IWebService& webService, SDK::IShotEntryElement& entry,
                                            int32_t number, const std::function<bool()>& stopRequested);
    // Whether the shot's registration failed: every update registers it again.
    bool RegistersAgain(int32_t number) const { return retries_.count(number) != 0; }

private:
    // A shot whose registration failed (or whose entry has no update time):
    // registered again at every update.
    struct Retry {
        quenna::ComPtr<SDK::IShotEntryElement> entry;
        int32_t failures = 0;  // updates in a row that failed to register it
        bool said = false;     // its failure was logged
    };

    // The pages of this update: the shots new or changed on them are
    // registered (their numbers into registered). S_OK, S_FALSE when the stop
    // request was seen, or the failure of the feed when no page answered.
    HRESULT ReadFeed(SDK::IWebService& webService, const std::function<bool()>& stopRequested,
                     const std::function<void()>& betweenEntries, std::set<int32_t>& registered);
    // The service's entry of the shot, asked for by its global shot id:
    // S_OK with entry replaced (or kept while a look-up that failed waits
    // for its delay), S_FALSE when the service lists it no more, E_FAIL for
    // an entry without a global shot id, or the query's failure.
    HRESULT ListedAgain(SDK::IWebService& webService, int32_t number, quenna::ComPtr<SDK::IShotEntryElement>& entry);
    // Registers and settles; entryChanged: the entry is new or not as last
    // registered (the shot may be recording).
    ServiceEntryRegistrar::Outcome RegisterAndSettle(SDK::IWebService& webService, SDK::IShotEntryElement& entry,
                                                     int32_t number, bool entryChanged,
                                                     const std::function<bool()>& stopRequested);
    // Takes in what a registration of the entry found.
    void Settle(SDK::IShotEntryElement& entry, int32_t number, bool entryChanged,
                const ServiceEntryRegistrar::Outcome& outcome);
    // Looks at a watched shot: S_OK; S_FALSE when the stop request was
    // seen; the failure when the service could not be asked for it (no
    // usable answer, the account refused): the other looks wait for the
    // next update.
    HRESULT LookAgain(SDK::IWebService& webService, const UnpublishedShotWatch::Look& look,
                      const std::function<bool()>& stopRequested);

    Repository::IProxyRepository& repository_;
    const std::string serverUrl_;
    quenna::logging::LoggerHelper& logger_;
    // Without a logger: the failures of a shot after its first one are not logged again.
    quenna::logging::LoggerHelper quiet_;
    const std::function<Clock::time_point()> now_;
    const quenna::ComPtr<quenna::net::IRetryBook> book_;  // the readers' (null: the web service's)
    SettledShots settled_;
    FeedSweep sweep_;
    ShotFeedPages pages_;
    UnpublishedShotWatch watch_;
    std::map<int32_t, Retry> retries_;
    bool answered_ = false;
    // How a shot's clip list that failed is asked again: from a cycle up to the update period.
    const quenna::net::RetryPace clipListPace_;
    // The clip metadata asked while they fail as a whole: once an update period.
    RouteProbe metadataProbe_;
    // A shot whose clip list has not failed, asked while they fail as a whole: once an update period.
    RouteProbe clipListScout_;
    // A shot whose clip list failed, asked again while they fail as a whole: once an update period.
    RouteProbe clipListProbe_;
};

class NewShotScan {
public:
    using Clock = ShotFeedPages::Clock;
    // What became of a shot handed on.
    struct Handed {
        bool dealtWith = true;  // false: handed on again at the next read
        // Not S_OK: what was done for it met an outage of its route or a
        // refused account; the read ends there with it, and the rest of the
        // page is handed on at the next read.
        HRESULT trouble = S_OK;
    };
    // A shot to hand on, with its entry.
    using ShotHandler = std::function<Handed(int32_t number, SDK::IShotEntryElement& entry)>;

    // pace: a failed page is asked for again after the first delay (the
    // scan's own cadence), then after twice that, up to the longest.
    NewShotScan(quenna::logging::LoggerHelper& logger, ShotTitleReader& titles, quenna::net::RetryPace pace = {},
                const FeedReaders& readers = {});

    // Hands each shot of the range (null: that end open) that no earlier read
    // of this run has handed on to onShot. Newest first: from page 1 on while
    // pages hold shots not handed on yet, and the pages passed over that are
    // due; until the run has read the whole range once, then the next pages
    // of that first read, while handOnMore answers true. So an archive is
    // handed on a page at a time as fast as it is taken in, and what is
    // published meanwhile comes first. S_OK; S_FALSE when the pages read hold
    // no shot, or when the stop request was seen; the failure of the feed
    // when no page of it answered.
    HRESULT Read(
        SDK::IWebService& webService, const SDK::CalendarDate* from, const SDK::CalendarDate* to,
        const ShotHandler& onShot, const std::function<bool()>& handOnMore = [] { return true; },
        const std::function<bool()>& stopRequested = [] { return false; });
    // Whether the last read had a page answered (a listing that succeeded).
    bool Answered() const { return answered_; }

private:
    ShotFeedPages pages_;
    std::unordered_set<int32_t> handled_;
    // The run's first read of the whole range, which goes on while more is
    // wanted. Later reads stop at the first page with nothing new: what it
    // misses while the feed changes under it would never be handed on.
    FeedWalk firstRead_ = FeedWalk::Unrepeated();
    bool answered_ = false;
};

// The registration of the shots asked for that are not stored yet: a walk
// of the feed, newest first, that registers them as an update does
// (ShotListUpdate::Register), a batch at a time: each call registers at
// least EntriesBetweenRequests shots (to the end of that page) and keeps its
// place for the next call. A shot asked for that no read has looked for yet
// starts the read again from the first page (the newest first); it looks for
// all of them but those the update registers again (their registration
// failed). A read is whole once its walk reached the feed's end and every
// page it passed over was read again or given up by the retry rule (a walk
// that saw the feed move under it reads it once more first: what a whole
// read misses is dropped). A shot
// asked for that a whole read did not find is no longer listed, or, when a
// page was given up, was not found where the service answers: its request is
// to end either way (a page that keeps failing while the others answer holds
// no request for ever). A shot that is gone costs no read at every cycle. A
// read that ends early (the service went out) goes on at the next call.
class RequestedShotRegistration {
public:
    using Clock = ShotFeedPages::Clock;

    struct Outcome {
        // S_OK; S_FALSE when the stop request was seen; the feed's failure
        // when no page answered (the caller notes it).
        HRESULT read = S_OK;
        std::vector<int32_t> notListed;  // their requests end, unless stored meanwhile
        // Not found by a whole read that gave up a page: their requests end,
        // unless stored meanwhile.
        std::vector<int32_t> notFound;
    };

    // storedWhole: whether the shot is stored with its clips (by the update,
    // since it was asked for). pace: of a page that failed, as NewShotScan's.
    RequestedShotRegistration(ShotListUpdate& update, ShotTitleReader& titles, quenna::logging::LoggerHelper& logger,
                              std::function<bool(int32_t number)> storedWhole, quenna::net::RetryPace pace = {},
                              const FeedReaders& readers = {});

    // One batch. waiting: the numbers of the shots asked for that are not
    // stored (or were not when the caller looked). onRegistered takes the
    // numbers of the shots now stored whole, after every
    // EntriesBetweenRequests of them and at every page's end.
    Outcome Run(SDK::IWebService& webService, const std::set<int32_t>& waiting,
                const std::function<bool()>& stopRequested,
                const std::function<void(std::vector<int32_t>& numbers)>& onRegistered);

private:
    ShotListUpdate& update_;
    ShotFeedPages pages_;
    const std::function<bool(int32_t number)> storedWhole_;
    std::set<int32_t> lookedFor_;  // not found by a whole read since they were asked for
    // The read under way.
    bool reading_ = false;
    FeedWalk walk_;
    std::set<int32_t> sought_;  // what it has not found yet
    bool gaveUpAPage_ = false;  // a page it passed over was given up
};

}  // namespace Corvane::Model::Service
