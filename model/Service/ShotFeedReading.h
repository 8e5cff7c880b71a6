#pragma once

// The download manager's reads of the service's shot feed, all newest
// first (by upload time) and page by page:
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
// downloads are taken in. A page that fails is passed over by each, and by
// the pages after it, and asked for again at their next read
// (PassedOverPages). NewShotScan remembers what it has handed on for one run.
// Entries whose title is not a shot number are skipped by each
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

#include "framework/logging/FailureStreak.h"
#include "framework/logging/LoggerHelper.h"
#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/ServiceEntryRegistrar.h"
#include "model/Service/SettledShots.h"
#include "model/Service/ShotListPace.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/webservice/IWebService.h"
#include "util/SeenTexts.h"

namespace Corvane::Model::Service {

// A shot entry's title read as its shot number (util::ReadShotNumber); an
// entry whose title is no shot number reads as -1 and is logged once, by
// its title.
class ShotTitleReader {
public:
    explicit ShotTitleReader(quenna::logging::LoggerHelper& logger) : logger_(logger) {}

    int32_t NumberOf(SDK::IShotEntryElement& entry);

private:
    quenna::logging::LoggerHelper& logger_;
    util::SeenTexts refused_;
};

// One page of the shot feed, newest first. hasNextPage: the page names a
// next one; totalResults (when given): the entries the feed lists, 0 when
// the service does not tell.
HRESULT ReadShotFeedPage(SDK::IWebService& webService, int32_t page, const SDK::CalendarDate* from,
                         const SDK::CalendarDate* to, bool& hasNextPage, quenna::ComPtr<SDK::IDataElementList>& out,
                         int32_t* totalResults = nullptr);

// The pages of the shot feed that a reader of it could not read, and how far
// the feed goes as its answers tell. A page that fails is passed over: the
// read goes on with the pages after it, however many of them fail, as long
// as the feed is known to go on (a page named a next one, or the feed's
// total of entries says so), and the next read asks for it again. A read
// ends early only when the service gives no usable answer (IsOutage): at
// such a page when no page of the read has answered, and, once one has, at
// the second such page in a row that no earlier read found failing (the
// service went out during the read).
// After a read that had no answer at all, a read asks for at most two
// pages: the one it begins with and, when that fails, one further on, a
// page further at each such read (back to the next one past the feed's
// known end): a service that answers no page costs a read two requests, and
// a feed whose first pages fail for good is still read past them.
// A read that meets a page failing again, or answering again, reads the
// page after it too when the feed has grown since the last read (or does
// not tell its size): the shots of that page that newer shots pushed there.
// Reads that pass over a page are logged once for their run, and again when
// a read passes over none, with their count.
class PassedOverPages {
public:
    // feed: what the log lines call the feed read ("shot list").
    PassedOverPages(quenna::logging::LoggerHelper& logger, const char* feed) : logger_(logger), feed_(feed) {}

    void BeginRead();
    // The page failed; next: the page the read would ask for next (0: none).
    // Returns the page to ask for next; 0 ends the read.
    int32_t Failed(int32_t page, HRESULT code, int32_t next);
    // The page answered with that many entries, naming a next page or not;
    // total: the entries of the feed it told (0: not told).
    void Answered(int32_t page, int32_t entries, bool hasNextPage, int32_t total);
    // Whether the answers so far name no page after this one.
    bool IsLastKnown(int32_t page) const { return lastPage_ > 0 && page >= lastPage_; }
    // The first page at or after `page` that a read passed over and no read
    // has read since; 0 for none.
    int32_t NextAtOrAfter(int32_t page) const;
    // Ends the read and logs as above: S_OK when a page answered, else the
    // failure of its first page (nothing answered: the caller notes it).
    HRESULT EndRead();

private:
    // Whether the feed has more entries than at the last read, or either did not tell.
    bool FeedGrew() const;
    // The page a read that had no answer tries after its first page failed
    // (next: the page after that one).
    int32_t ProbePage(int32_t next);

    quenna::logging::LoggerHelper& logger_;
    const char* const feed_;
    std::set<int32_t> pages_;
    int32_t lastPage_ = 0;  // the feed's last page as far as its answers tell; 0: not known
    int32_t perPage_ = 0;   // the most entries seen on a page that named a next one
    int32_t lastReadTotal_ = 0;  // the feed's entries as the last read that was told them found; 0: not told
    bool lastReadAnswered_ = false;
    int32_t probeStep_ = 1;  // how far past the next page a read that had no answer tries
    // Of the read under way.
    int32_t readTotal_ = 0;  // the feed's entries as its first page told them; 0: not told
    bool answered_ = false;
    bool probed_ = false;
    int32_t unansweredInARow_ = 0;  // pages without a usable answer that no earlier read found failing
    int32_t firstFailedPage_ = 0;
    HRESULT firstFailure_ = S_OK;
    // Reads in a row that answered and passed over a page.
    quenna::logging::FailureStreak readsPassingOver_;
};

class ShotListUpdate {
public:
    using Clock = ShotListPace::Clock;

    // During an update the auto download and the new-shot requests are served after every this many entries.
    static constexpr int64_t EntriesBetweenRequests = 20;

    ShotListUpdate(Repository::IProxyRepository& repository, std::string serverUrl,
                   quenna::logging::LoggerHelper& logger, ShotTitleReader& titles, const ShotListPace& pace = {},
                   std::function<Clock::time_point()> now = &Clock::now);

    // One update: S_OK (a shot that could not be registered is logged and
    // tried again at the next update, a page of the feed that could not be
    // read is passed over: PassedOverPages); S_FALSE when stopRequested
    // answered true; the failure of the feed when no page of it answered,
    // which ends the update. betweenEntries runs after every
    // EntriesBetweenRequests entries.
    HRESULT Run(SDK::IWebService& webService, const std::function<bool()>& stopRequested,
                const std::function<void()>& betweenEntries);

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
    };

    // The pages of this update: the shots new or changed on them are
    // registered (their numbers into registered). S_OK, S_FALSE when the stop
    // request was seen, or the failure of the feed when no page answered.
    HRESULT ReadFeed(SDK::IWebService& webService, const std::function<bool()>& stopRequested,
                     const std::function<void()>& betweenEntries, std::set<int32_t>& registered);
    // The service's entry of the shot, asked for by its global shot id:
    // S_OK with entry replaced, S_FALSE when the service lists it no more,
    // E_FAIL for an entry without a global shot id, or the query's failure.
    HRESULT ListedAgain(SDK::IWebService& webService, int32_t number, quenna::ComPtr<SDK::IShotEntryElement>& entry);
    // Registers and settles; entryChanged: the entry is new or not as last
    // registered (the shot may be recording).
    ServiceEntryRegistrar::Outcome RegisterAndSettle(SDK::IWebService& webService, SDK::IShotEntryElement& entry,
                                                     int32_t number, bool entryChanged,
                                                     const std::function<bool()>& stopRequested);
    // Takes in what a registration of the entry found.
    void Settle(SDK::IShotEntryElement& entry, int32_t number, bool entryChanged,
                const ServiceEntryRegistrar::Outcome& outcome);
    // Looks at a watched shot; false when the stop request was seen.
    bool LookAgain(SDK::IWebService& webService, const UnpublishedShotWatch::Look& look,
                   const std::function<bool()>& stopRequested);

    Repository::IProxyRepository& repository_;
    const std::string serverUrl_;
    quenna::logging::LoggerHelper& logger_;
    // Without a logger: the failures of a shot after its first one are not logged again.
    quenna::logging::LoggerHelper quiet_;
    ShotTitleReader& titles_;
    const std::function<Clock::time_point()> now_;
    SettledShots settled_;
    FeedSweep sweep_;
    PassedOverPages passedOver_;
    UnpublishedShotWatch watch_;
    std::map<int32_t, Retry> retries_;
};

class NewShotScan {
public:
    // A shot to hand on, with its entry: whether it was dealt with (false:
    // it is handed on again at the next read).
    using ShotHandler = std::function<bool(int32_t number, SDK::IShotEntryElement& entry)>;

    // stopRequested: the read ends at once when it answers true.
    explicit NewShotScan(
        quenna::logging::LoggerHelper& logger, ShotTitleReader& titles,
        std::function<bool()> stopRequested = [] { return false; })
        : titles_(titles), passedOver_(logger, "shot list for auto download"), stopRequested_(std::move(stopRequested)) {}

    // Hands each shot of the range (null: that end open) that no earlier read
    // of this run has handed on to onShot. Newest first: from page 1 on while
    // pages hold shots not handed on yet, and the pages the last read passed
    // over; until the run has read the whole range once, then the next pages
    // of that first read, while handOnMore answers true. So an archive is
    // handed on a page at a time as fast as it is taken in, and what is
    // published meanwhile comes first. S_OK; S_FALSE when the pages read hold
    // no shot, or when the stop request was seen; the failure of the feed
    // when no page of it answered (a page that failed is passed over:
    // PassedOverPages).
    HRESULT Read(
        SDK::IWebService& webService, const SDK::CalendarDate* from, const SDK::CalendarDate* to,
        const ShotHandler& onShot, const std::function<bool()>& handOnMore = [] { return true; });

private:
    // The page was read or passed over (done: every new shot of it was dealt
    // with); last: it is the range's last. The run's first read of the whole
    // range moves on when it is its next page.
    void WholeRangeRead(int32_t page, bool done, bool last);

    ShotTitleReader& titles_;
    PassedOverPages passedOver_;
    const std::function<bool()> stopRequested_;
    std::unordered_set<int32_t> handled_;
    int32_t firstReadNext_ = 1;  // the first page the run's first read of the whole range has not read
    bool wholeRangeRead_ = false;
};

// The registration of the shots asked for that are not stored yet: a read
// of the feed, newest first, that registers them as an update does
// (ShotListUpdate::Register), a batch at a time: each call registers at
// least EntriesBetweenRequests shots (to the end of that page) and keeps its
// place for the next call. A shot asked for that no read has looked for yet
// starts the read again from the first page (the newest first); it looks for
// all of them but those the update registers again (their registration
// failed). A shot that a whole read (every page from the first to the last
// answered) did not find is no longer listed: its request is to end. One
// that a read passing over a page did not find may be on that page: it is
// looked for again by a read of its own once a reread pause has passed, and
// when ReadsPastFailingPages such reads have not found it, its request ends
// too (a page that keeps failing while the others answer holds no request
// for ever). A shot that is gone costs no read at every cycle. A read that
// ends early (the service went out) goes on at the next call.
class RequestedShotRegistration {
public:
    static constexpr int ReadsPastFailingPages = 3;

    struct Outcome {
        // S_OK; S_FALSE when the stop request was seen; the feed's failure
        // when no page answered (the caller notes it).
        HRESULT read = S_OK;
        std::vector<int32_t> notListed;  // their requests end, unless stored meanwhile
        // Not found by ReadsPastFailingPages reads, each of which passed
        // over a page that failed: their requests end, unless stored meanwhile.
        std::vector<int32_t> notFound;
    };

    // storedWhole: whether the shot is stored with its clips (by the update,
    // since it was asked for). rereadPause: between two reads for a shot
    // that a read passing over a page did not find.
    RequestedShotRegistration(ShotListUpdate& update, ShotTitleReader& titles, quenna::logging::LoggerHelper& logger,
                              std::function<bool(int32_t number)> storedWhole, std::chrono::milliseconds rereadPause)
        : update_(update),
          titles_(titles),
          passedOver_(logger, "shot list for requested shots"),
          storedWhole_(std::move(storedWhole)),
          rereadPause_(rereadPause) {}

    // One batch. waiting: the numbers of the shots asked for that are not
    // stored (or were not when the caller looked). onRegistered takes the
    // numbers of the shots now stored whole, after every
    // EntriesBetweenRequests of them and at every page's end.
    Outcome Run(SDK::IWebService& webService, const std::set<int32_t>& waiting,
                const std::function<bool()>& stopRequested,
                const std::function<void(std::vector<int32_t>& numbers)>& onRegistered);

private:
    ShotListUpdate& update_;
    ShotTitleReader& titles_;
    PassedOverPages passedOver_;
    const std::function<bool(int32_t number)> storedWhole_;
    const std::chrono::milliseconds rereadPause_;
    std::set<int32_t> lookedFor_;  // not found by a read to the feed's end since they were asked for
    // Of those, the ones such reads passed over a page for, and how many.
    std::map<int32_t, int> readsPastFailingPages_;
    std::chrono::steady_clock::time_point lastReadEnd_;
    // The read under way.
    int32_t place_ = 0;       // its next page; 0: none
    std::set<int32_t> sought_;  // what it has not found yet
    bool pagePassedOver_ = false;  // it went on past a page that failed
};

}  // namespace Corvane::Model::Service
