#pragma once

// The pages of the shot feed as one reader of it asks for them: newest
// first, page by page, through walks of the feed (FeedWalk), each page asked
// once however many of the reader's walks want it, and under the one retry
// rule of the service (quenna::net::RetryBook):
//  - a page that fails is passed over: the walks go on with the pages after
//    it (as far as the feed is known to go on), and it becomes a gap that is
//    asked for again only when the rule says it is due; a gap read again
//    reads on until it meets what its walk met after it;
//  - while the record of the service's answers says the feed's pages fail
//    as a whole, a read asks for at most one page that is due (a probe; not
//    one that fails on its own while other pages are served, which would
//    never tell the end), and ends; a page that failed while they did is due
//    as soon as a page is served again (the rule's), so what was under way
//    goes on at once;
//  - a page refused for the account (401, 407) ends the read;
//  - a page given up by the rule (it kept failing while other pages
//    answered, or the service refuses it for good) is asked for again once a
//    longest delay; a reader that waits for nothing on it drops its gap
//    (GaveUpAPage).
// A gap whose page keeps failing while the feed grew (new shots pushed what
// it held onto the page after it) reads on there all the same; one whose
// page keeps failing while the feed shrank (deletions above pulled what it
// held onto the page before it, which was read) reads that one again.
// A page's failures are logged once the page is passed over (it failed
// while other pages answered; a refusal at once) and when it answers again:
// a line each, never one per attempt. Failures while the pages fail as a
// whole are the caller's to tell, as a listing that failed.
//
// Threads: the shot-list thread alone; what it is given is borrowed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/logging/LoggerHelper.h"
#include "framework/net/IRetryBook.h"
#include "framework/object/ComPtr.h"
#include "model/Service/FeedWalk.h"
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

// The shot entry at that place of a list; null for another kind of element.
quenna::ComPtr<SDK::IShotEntryElement> ShotEntryAt(SDK::IDataElementList* list, int32_t index);

// The pages of the feed that failed, from a page's first failure until it
// answers, as their readers log them: shared by every reader that asks for
// the same page of the same range (one resource of the retry rule), so that
// its failures are logged once, by whichever meets them. When a page is due
// and whether it was given up is the rule's (quenna::net::RetryBook).
class FeedPageStreaks {
public:
    struct Streak {
        int32_t page = 0;
        const char* feed = "";  // what the reader that met it calls the feed
        HRESULT code = S_OK;
        int32_t failures = 0;
        bool told = false;
    };

    // The streak of the resource, or null.
    Streak* Find(const std::string& resource);
    // The streak of the resource, begun now when it had none (begun: true).
    Streak& Fail(const std::string& resource, bool& begun);
    void End(const std::string& resource) { streaks_.erase(resource); }
    // Calls tell(streak) for each streak not told yet that tells(resource)
    // says is to be told now, and marks it told.
    template <class Tells, class Tell>
    void TellUntold(Tells&& tells, Tell&& tell) {
        for (auto& [resource, streak] : streaks_) {
            if (streak.told || !tells(resource)) continue;
            streak.told = true;
            tell(streak);
        }
    }

private:
    std::map<std::string, Streak> streaks_;
};

// What the readers of the feed in one run share: the pages that failed, the
// clock of their pace, and the retry rule to keep in place of the web
// service's (tests drive its clock).
struct FeedReaders {
    using Clock = std::chrono::steady_clock;

    std::shared_ptr<FeedPageStreaks> streaks = std::make_shared<FeedPageStreaks>();
    std::function<Clock::time_point()> now = &Clock::now;
    quenna::ComPtr<quenna::net::IRetryBook> book;  // null: the web service's
};

class ShotFeedPages {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        // What the log lines call the feed read ("shot list").
        const char* feed = "shot list";
        // The first delay: the reader's own cadence; the longest: about the update period.
        quenna::net::RetryPace pace;
        // A gap over a page given up is kept (asked for again once a longest
        // delay); else it is dropped and GaveUpAPage says so.
        bool keepsGivenUpGaps = true;
    };

    // One walk of a read: whether it wants its next page now (asked before
    // each page; null: always), whether it moves past a page only once the
    // reader has dealt with it (a page not dealt with ends the read for it,
    // and it reads the page again at the next read), and whether it ends at a
    // page that took it further and held nothing new to the reader.
    struct Walker {
        FeedWalk* walk = nullptr;
        std::function<bool()> wants;
        bool movesOnlyPastDealtWith = false;
        bool endsAtQuietPage = false;
    };
    // What the reader made of a page it was handed.
    struct PageUse {
        bool heldNew = false;
        bool dealtWith = true;
        bool stopped = false;  // the stop request was seen: the read ends
        // Not S_OK: what was done for one of its shots met an outage of its
        // route or a refused account. The read ends at this page, which no
        // walk moves past: the rest of it waits for the next read.
        HRESULT trouble = S_OK;
    };
    using PageHandler = std::function<PageUse(const FeedWalk::Page& page, SDK::IDataElementList* entries)>;

    struct ReadEnd {
        bool stopped = false;
        bool answered = false;  // a page answered
        bool accountRefused = false;  // a page was refused for the account: the read ended there
        // When no page answered, or the account was refused: why (a page's
        // failure, the calls failing as a whole, the refusal); S_OK when
        // nothing was to be asked.
        HRESULT failure = S_OK;
        HRESULT trouble = S_OK;  // of the page whose use ended the read (PageUse::trouble)
    };

    ShotFeedPages(quenna::logging::LoggerHelper& logger, ShotTitleReader& titles, Options options,
                  const FeedReaders& readers = {});

    // A read of the feed of that range (null: that end open): the walkers'
    // pages and those of the gaps that are due, the lowest page any of them
    // wants first, each handed to onPage once. A walker whose gaps stay
    // open keeps going.
    ReadEnd Read(SDK::IWebService& webService, const SDK::CalendarDate* from, const SDK::CalendarDate* to,
                 const std::vector<Walker>& walkers, const PageHandler& onPage,
                 const std::function<bool()>& stopRequested);

    // Whether a gap is left to read (passed over, not read again yet).
    bool HasGaps() const { return !gaps_.empty(); }
    void ClearGaps() { gaps_.clear(); }
    // Whether a gap was dropped because its page was given up, since the last call.
    bool GaveUpAPage();

private:
    // How asking for a page went.
    enum class Asked {
        Answered,
        Failed,          // passed over; asked for again when due
        NotDue,          // failing, and not due: not asked
        GivenUp,         // failing, and given up
        KindFails,       // not asked: the service's calls fail as a whole
        AccountRefused,  // 401 or 407: the read ends
    };
    struct Gap {
        FeedWalk walk;
        int32_t page = 0;              // the page it begins with
        bool endsAtQuietPage = false;  // of the walk that passed it over, while it is not bounded
        int32_t boundTotal = 0;        // the feed's total when it was bounded; 0: not told
        // Passed over as the feed's last page: no page after it is read to bound it.
        bool atFeedEnd = false;
        // Until it is bounded: the feed's total when it was passed over, or
        // at the first read after that told it; 0: not told yet. A walk that
        // passed it over may have ended before a page after it answered.
        int32_t passedTotal = 0;
    };

    // Asks for the page when it may be asked for (sent_: it was); askCode_
    // is what kept it from an answer, for the read's failure.
    Asked Ask(int32_t page, FeedWalk::Page& out, quenna::ComPtr<SDK::IDataElementList>& entries);
    Asked NoteFailure(int32_t page, HRESULT code);
    bool IsDue(int32_t page) const;
    // Whether the page was given up (by any reader) and has not answered since.
    bool IsGivenUp(int32_t page) const;
    std::string ResourceOf(int32_t page) const;
    // What the rule keeps of the page's failures.
    quenna::net::RetryStreak StreakOf(const std::string& resource) const;
    // The page was answered with that many entries: what the feed's end is known to be.
    void NoteExtent(const FeedWalk::Page& page);
    // Whether a walk that could not read its next page passes over it (else
    // it waits for that page): not when the feed's end is not known and the
    // walk passed over pages enough in a row.
    bool PassesOver(const FeedWalk& walk) const;
    // Whether the feed is known to go on after the page.
    bool GoesOnAfter(int32_t page) const { return !lastPageKnown_ || lastPage_ > page; }
    void AddGap(FeedWalk gap, int32_t page, bool endsAtQuietPage, bool atFeedEnd = false);
    // Whether a gap not read yet, whose page is not due or failed again,
    // reads on past that page: the feed grew since it was bounded (or past
    // that page, passed over as its last), or (failed again) does not tell
    // its total.
    bool ReadsOn(const Gap& gap, bool failedAgain) const;
    // Whether such a gap begins on the pages before its own instead: the
    // feed shrank since it was passed over, or (failed again) does not tell
    // its total (FeedWalk::BeginsAbove).
    bool BeginsAbove(Gap& gap, bool failedAgain);
    // Logs the streaks not told yet: pages passed over while others answered.
    void TellPassedOver();
    // Bounds the gaps at these pages with the page.
    void BoundGaps(const std::vector<int32_t>& pages, const FeedWalk::Page& after);
    // What the record knows of the feed's pages.
    quenna::net::RouteAnswers FeedAnswers() const;

    quenna::logging::LoggerHelper& logger_;
    ShotTitleReader& titles_;
    const Options options_;
    const quenna::ComPtr<quenna::net::IRetryBook> givenBook_;
    // Of a web service that keeps no rule: one of the reader's own.
    const quenna::ComPtr<quenna::net::IRetryBook> ownBook_;
    const std::shared_ptr<FeedPageStreaks> streaks_;
    std::list<Gap> gaps_;
    int32_t perPage_ = 0;   // the most entries of a page that named a next one
    int32_t lastPage_ = 0;  // the feed's last page as its answers tell; 0: not known
    // lastPage_ is the last page (from the total, or a page without a next),
    // not only a page that a next link says is there.
    bool lastPageKnown_ = false;
    bool gaveUp_ = false;
    // Of the read under way.
    SDK::IWebService* webService_ = nullptr;
    const SDK::CalendarDate* from_ = nullptr;
    const SDK::CalendarDate* to_ = nullptr;
    quenna::ComPtr<quenna::net::IRetryBook> book_;
    quenna::ComPtr<quenna::net::IHttpAnswerRecord> record_;
    bool probed_ = false;  // a page was asked for: while the calls fail as a whole, the read's last
    HRESULT askCode_ = S_OK;
    bool sent_ = false;
    int32_t total_ = 0;  // the feed's total as the read's last answer told it; 0: not told
};

}  // namespace Corvane::Model::Service
