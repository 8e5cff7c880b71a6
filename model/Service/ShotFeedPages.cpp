#include "model/Service/ShotFeedPages.h"

#include <algorithm>
#include <set>
#include <utility>

#include "framework/object/TextFormat.h"
#include "model/Service/LogArguments.h"
#include "sdk/transfer/IFileDownloader.h"
#include "sdk/webservice/ServiceRoutes.h"
#include "util/NumberText.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;
using quenna::net::RetryStep;

namespace {

constexpr int32_t ByUploadTime = 1;
constexpr int32_t Descending = 2;
// Pages passed over in a row, with the feed's end not known, before a walk
// ends: one or two may be bad on their own, a third one too is the feed.
constexpr int32_t UnknownPagesPassedOver = 3;

std::string DayText(const SDK::CalendarDate& date) {
    return quenna::FormatText("%04d-%02d-%02d", date.year, date.month, date.day);
}

long long Seconds(std::chrono::milliseconds delay) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(delay).count());
}

}  // namespace

int32_t ShotTitleReader::NumberOf(SDK::IShotEntryElement& entry) {
    const char* title = entry.GetTitle();
    const int32_t number = util::ReadShotNumber(title);
    if (number > 0) return number;
    if (refused_.IsNew(title != nullptr ? title : "")) {
        logger_.At(__FILE__, __LINE__)
            .Warning("Skipped a shot entry whose title is not a shot number. : Title=%s",
                     util::PrintableExcerpt(title != nullptr ? title : "").c_str());
    }
    return -1;
}

ComPtr<SDK::IShotEntryElement> ShotEntryAt(SDK::IDataElementList* list, int32_t index) {
    ComPtr<SDK::IShotEntryElement> entry;
    if (list != nullptr) quenna::QueryInterfaceAs(list->GetItem(index), entry.Put());
    return entry;
}

FeedPageStreaks::Streak* FeedPageStreaks::Find(const std::string& resource) {
    const auto found = streaks_.find(resource);
    return found != streaks_.end() ? &found->second : nullptr;
}

FeedPageStreaks::Streak& FeedPageStreaks::Fail(const std::string& resource, bool& begun) {
    const auto [found, inserted] = streaks_.try_emplace(resource);
    begun = inserted;
    return found->second;
}

ShotFeedPages::ShotFeedPages(quenna::logging::LoggerHelper& logger, ShotTitleReader& titles, Options options,
                             const FeedReaders& readers)
    : logger_(logger),
      titles_(titles),
      options_(options),
      givenBook_(readers.book),
      ownBook_(quenna::MakeObject<quenna::net::OwnRetryBook>()),
      streaks_(readers.streaks ? readers.streaks : std::make_shared<FeedPageStreaks>()) {}

bool ShotFeedPages::GaveUpAPage() { return std::exchange(gaveUp_, false); }

ShotFeedPages::ReadEnd ShotFeedPages::Read(SDK::IWebService& webService, const SDK::CalendarDate* from,
                                           const SDK::CalendarDate* to, const std::vector<Walker>& walkers,
                                           const PageHandler& onPage, const std::function<bool()>& stopRequested) {
    webService_ = &webService;
    from_ = from;
    to_ = to;
    book_ = givenBook_;
    if (!book_) quenna::QueryInterfaceAs(&webService, book_.Put());
    if (!book_) book_ = ownBook_;
    record_.Reset();
    quenna::QueryInterfaceAs(&webService, record_.Put());
    probed_ = false;
    total_ = 0;

    ReadEnd end;
    HRESULT failure = S_OK;
    // A walk that met a page it could not move past is done for this read.
    std::set<const FeedWalk*> done;
    // The walks that want the page, each with what the read does with it.
    struct Wanting {
        FeedWalk* walk;
        const Walker* walker;  // null for a gap
        Gap* gap;              // null for a walker
    };
    for (;;) {
        if (stopRequested()) {
            end.stopped = true;
            break;
        }
        // While the pages fail as a whole, one page is asked for (a probe),
        // and the read ends.
        const bool kindFails = FeedAnswers().outageSince != 0;
        if (kindFails) {
            if (probed_) {
                if (!end.answered && failure == S_OK) failure = quenna::QUENNA_E_NET_SERVICE_UNAVAILABLE;
                break;
            }
        }
        // The lowest page a walk wants now.
        int32_t page = 0;
        const auto consider = [&](const FeedWalk& walk) {
            const int32_t next = walk.NextPage();
            if (page == 0 || next < page) page = next;
        };
        for (const Walker& walker : walkers) {
            if (done.count(walker.walk) != 0 || walker.walk->IsOver() || (walker.wants && !walker.wants())) continue;
            consider(*walker.walk);
        }
        for (Gap& gap : gaps_) {
            if (done.count(&gap.walk) != 0 || gap.walk.IsOver()) continue;
            if (gap.passedTotal == 0) gap.passedTotal = total_;
            if (!gap.walk.HasBegun() && !options_.keepsGivenUpGaps && IsGivenUp(gap.walk.NextPage())) {
                // Nothing waits on a page given up.
                gap.walk.End();
                gaveUp_ = true;
                continue;
            }
            if (!gap.walk.HasBegun() && !IsDue(gap.walk.NextPage()) && !BeginsAbove(gap, false)) {
                // What new shots pushed off its page is read on the next one.
                if (!ReadsOn(gap, false)) continue;
                const int32_t passed = gap.walk.NextPage();
                AddGap(gap.walk.PassOver(), passed, gap.endsAtQuietPage);
            }
            consider(gap.walk);
        }
        if (page == 0) {
            if (kindFails && failure == S_OK) failure = quenna::QUENNA_E_NET_SERVICE_UNAVAILABLE;
            break;
        }
        // Every walk at that page takes what it gets, whether it wanted it now or not.
        std::vector<Wanting> wanting;
        for (const Walker& walker : walkers) {
            if (done.count(walker.walk) == 0 && walker.walk->NextPage() == page) {
                wanting.push_back({walker.walk, &walker, nullptr});
            }
        }
        for (Gap& gap : gaps_) {
            if (done.count(&gap.walk) == 0 && gap.walk.NextPage() == page) {
                wanting.push_back({&gap.walk, nullptr, &gap});
            }
        }

        FeedWalk::Page answer;
        ComPtr<SDK::IDataElementList> entries;
        const Asked asked = Ask(page, answer, entries);
        if (asked == Asked::KindFails || asked == Asked::AccountRefused) {
            if (failure == S_OK || asked == Asked::AccountRefused) failure = askCode_;
            end.accountRefused = asked == Asked::AccountRefused;
            break;
        }
        if (asked == Asked::Answered) {
            end.answered = true;
            if (answer.total > 0) total_ = answer.total;
            NoteExtent(answer);
            const PageUse use = onPage(answer, entries.Get());
            if (use.stopped) {
                end.stopped = true;
                break;
            }
            if (FAILED(use.trouble)) {
                end.trouble = use.trouble;
                break;
            }
            for (const Wanting& taking : wanting) {
                if (taking.walker != nullptr && taking.walker->movesOnlyPastDealtWith && !use.dealtWith) {
                    done.insert(taking.walk);
                    continue;
                }
                const FeedWalk::Step step = taking.walk->Answered(answer);
                BoundGaps(step.boundsGaps, answer);
                const bool endsAtQuietPage = taking.walker != nullptr
                                                 ? taking.walker->endsAtQuietPage
                                                 : taking.gap->endsAtQuietPage && !taking.walk->IsBounded();
                if (endsAtQuietPage && step.front && !use.heldNew) taking.walk->End();
            }
        } else {
            if (failure == S_OK) failure = askCode_;
            const bool dropped = asked == Asked::GivenUp && !options_.keepsGivenUpGaps;
            for (const Wanting& taking : wanting) {
                // Not read yet, it reads first what deletions pulled off its page onto the pages before it.
                if (taking.gap != nullptr && !taking.walk->HasBegun() && !dropped && BeginsAbove(*taking.gap, sent_)) {
                    continue;
                }
                if (taking.gap != nullptr && !taking.walk->HasBegun() && (dropped || !ReadsOn(*taking.gap, sent_))) {
                    // Not read yet: it waits for its page to be due again, or goes with it.
                    done.insert(taking.walk);
                    if (dropped) {
                        taking.walk->End();
                        gaveUp_ = true;
                    }
                    continue;
                }
                if (!PassesOver(*taking.walk)) {
                    // It waits for the page: done for this read.
                    done.insert(taking.walk);
                    continue;
                }
                const bool quiet = taking.walker != nullptr ? taking.walker->endsAtQuietPage
                                                            : taking.gap->endsAtQuietPage;
                FeedWalk gap = taking.walk->PassOver();
                const bool atFeedEnd = !GoesOnAfter(page);
                if (dropped) {
                    gaveUp_ = true;
                } else {
                    AddGap(std::move(gap), page, quiet, atFeedEnd);
                }
                if (atFeedEnd) taking.walk->End();
            }
        }
    }
    gaps_.remove_if([](const Gap& gap) { return gap.walk.IsOver(); });
    // A read cut short by a stop tells nothing: the next run reads those pages again.
    if (end.answered && !end.stopped) TellPassedOver();
    if (!end.answered || end.accountRefused) end.failure = failure;
    webService_ = nullptr;
    return end;
}

ShotFeedPages::Asked ShotFeedPages::Ask(int32_t page, FeedWalk::Page& out, ComPtr<SDK::IDataElementList>& entries) {
    const std::string resource = ResourceOf(page);
    const quenna::net::RetryStreak rule = StreakOf(resource);
    // A page that keeps failing while the service answers others is the
    // page's to tell, not the listing's: only a page that fails afresh, or
    // the pages failing as a whole, fail the read.
    askCode_ = S_OK;
    sent_ = false;
    if (!IsDue(page)) return rule.givenUp ? Asked::GivenUp : Asked::NotDue;
    const bool kindFails = FeedAnswers().outageSince != 0;
    if (kindFails) {
        // A page that fails on its own tells nothing of the end: the probe
        // is a page that did not fail, or failed only with the rest.
        if (rule.counted > 0) return rule.givenUp ? Asked::GivenUp : Asked::NotDue;
        if (probed_) {
            const FeedPageStreaks::Streak* streak = streaks_->Find(resource);
            askCode_ = streak != nullptr ? streak->code : quenna::QUENNA_E_NET_SERVICE_UNAVAILABLE;
            return Asked::KindFails;
        }
    }
    out = FeedWalk::Page{};
    out.number = page;
    // Once this read has asked, it has had its probe should the pages fail as a whole.
    probed_ = true;
    sent_ = true;
    const HRESULT read = webService_->GetShotList(page, 1, nullptr, from_, to_, nullptr, nullptr, ByUploadTime,
                                                  Descending, &out.hasNext, &out.total, entries.Put(), nullptr);
    if (FAILED(read)) return NoteFailure(page, read);
    book_->NoteServed(resource.c_str());
    if (FeedPageStreaks::Streak* streak = streaks_->Find(resource)) {
        if (streak->told) {
            logger_.At(__FILE__, __LINE__)
                .Info("Page %d of the %s answers again after %d failures.", static_cast<int>(page), streak->feed,
                      static_cast<int>(streak->failures));
        }
        streaks_->End(resource);
    }
    const int32_t count = entries ? entries->GetCount() : 0;
    out.shots.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const ComPtr<SDK::IShotEntryElement> entry = ShotEntryAt(entries.Get(), i);
        out.shots.push_back(entry ? titles_.NumberOf(*entry) : -1);
    }
    return Asked::Answered;
}

ShotFeedPages::Asked ShotFeedPages::NoteFailure(int32_t page, HRESULT code) {
    const int32_t status = SDK::RetryStatusOf(code);
    // The account, not the page: the manager stops its reads while it is refused.
    if (status == 401 || status == 407) {
        askCode_ = code;
        return Asked::AccountRefused;
    }
    const std::string resource = ResourceOf(page);
    quenna::net::RetryPace pace = options_.pace;
    // A page given up is asked for again once a longest delay, by every reader.
    pace.keepsGivenUp = true;
    quenna::net::ResourceRetry retry(book_, resource, SDK::Route::ShotFeed, pace);
    const RetryStep step = retry.Failed(status);
    // With no page served since its last failure the page may fail with
    // everything else, which the record tells only once three pages failed:
    // the listing fails, for its caller to tell. Not a page that failed
    // while others were served: it fails on its own, and failing again
    // when asked alone says nothing of the rest.
    if (step.streakBegins || step.routeOutage || (step.routeFails && step.counted == 0)) askCode_ = code;
    bool begins = false;
    FeedPageStreaks::Streak& streak = streaks_->Fail(resource, begins);
    if (begins) {
        streak.page = page;
        streak.feed = options_.feed;
    }
    streak.code = code;
    ++streak.failures;
    if (step.next != RetryStep::Next::GiveUp) return Asked::Failed;
    // Given up, it is asked for again at the longest delay: said as passed
    // over already, unless refused, which is said as it begins.
    if (step.refused && begins) {
        streak.told = true;
        logger_.At(__FILE__, __LINE__)
            .Warning("Page %d of the %s is refused.(0x%08X) : the pages after it are read, and it is asked for "
                     "again every %lld s; logged again when it answers.",
                     static_cast<int>(page), options_.feed, Code(code), Seconds(options_.pace.longest));
    }
    return Asked::GivenUp;
}

void ShotFeedPages::TellPassedOver() {
    streaks_->TellUntold(
        // Failures while every page failed were the listing's, told as its failure.
        [&](const std::string& resource) { return !StreakOf(resource).withRoute; },
        [&](const FeedPageStreaks::Streak& streak) {
            logger_.At(__FILE__, __LINE__)
                .Warning("Passed over page %d of the %s.(0x%08X) : the pages after it are read, and it is asked "
                         "for again when due; logged again when it answers.",
                         static_cast<int>(streak.page), streak.feed, Code(streak.code));
        });
}

bool ShotFeedPages::ReadsOn(const Gap& gap, bool failedAgain) const {
    if (gap.walk.HasBegun()) return false;
    if (!gap.walk.IsBounded()) {
        // Shots added since it was passed over pushed what it held onto the
        // pages after it, which the feed's total tells of: passed over as the
        // feed's last page, once there are pages after it; else once the
        // total grew (the walk that passed it over ended before a page after
        // it answered, say as the service went away).
        if (total_ == 0) return false;
        return (gap.atFeedEnd && lastPageKnown_ && lastPage_ > gap.page) ||
               (gap.passedTotal > 0 && total_ > gap.passedTotal);
    }
    if (total_ == 0 || gap.boundTotal == 0) return failedAgain;
    return total_ > gap.boundTotal;
}

bool ShotFeedPages::BeginsAbove(Gap& gap, bool failedAgain) {
    // A gap at the feed's last page is never bounded (no page comes after
    // it), yet deletions above pull its shots up all the same: the total
    // tells.
    return (gap.walk.IsBounded() || total_ > 0) && gap.walk.BeginsAbove(total_, failedAgain);
}

bool ShotFeedPages::IsDue(int32_t page) const {
    // The delay runs from the page's failure; the update, which comes once a
    // period after its last read ended, finds a page of a period's delay due.
    return StreakOf(ResourceOf(page)).dueIn <= std::chrono::milliseconds::zero();
}

bool ShotFeedPages::IsGivenUp(int32_t page) const { return StreakOf(ResourceOf(page)).givenUp; }

quenna::net::RetryStreak ShotFeedPages::StreakOf(const std::string& resource) const {
    quenna::net::RetryStreak streak;
    if (book_) book_->GetStreak(resource.c_str(), &streak);
    return streak;
}

std::string ShotFeedPages::ResourceOf(int32_t page) const {
    std::string resource = "shot feed page " + std::to_string(page);
    if (from_ != nullptr) resource += " from " + DayText(*from_);
    if (to_ != nullptr) resource += " to " + DayText(*to_);
    return resource;
}

void ShotFeedPages::NoteExtent(const FeedWalk::Page& page) {
    const int32_t count = static_cast<int32_t>(page.shots.size());
    if (page.hasNext) perPage_ = std::max(perPage_, count);
    if (page.total > 0 && perPage_ > 0) {
        // A last page that is not full is a page too.
        lastPage_ = std::max((page.total + perPage_ - 1) / perPage_, page.hasNext ? page.number + 1 : 1);
        lastPageKnown_ = true;
    } else if (page.hasNext) {
        // Without a total, a next link says only that the feed goes on that
        // far: a page after one that fails may still be there.
        lastPage_ = std::max(lastPage_, page.number + 1);
    } else {
        // The feed ends here, or before an empty page.
        lastPage_ = std::max(count > 0 ? page.number : page.number - 1, 1);
        lastPageKnown_ = true;
    }
}

bool ShotFeedPages::PassesOver(const FeedWalk& walk) const {
    return lastPageKnown_ || walk.PassedInARow() + 1 < UnknownPagesPassedOver;
}

void ShotFeedPages::AddGap(FeedWalk gap, int32_t page, bool endsAtQuietPage, bool atFeedEnd) {
    for (Gap& other : gaps_) {
        if (other.walk.NextPage() == page && !other.walk.HasBegun()) {
            other.walk.Merge(gap);
            other.endsAtQuietPage = other.endsAtQuietPage && endsAtQuietPage;
            other.atFeedEnd = other.atFeedEnd || atFeedEnd;
            return;
        }
    }
    gaps_.push_back(Gap{std::move(gap), page, endsAtQuietPage, 0, atFeedEnd, total_});
}

void ShotFeedPages::BoundGaps(const std::vector<int32_t>& pages, const FeedWalk::Page& after) {
    for (Gap& gap : gaps_) {
        if (gap.walk.HasBegun() || std::find(pages.begin(), pages.end(), gap.page) == pages.end()) continue;
        gap.walk.Bound(after);
        gap.boundTotal = after.total;
    }
}

quenna::net::RouteAnswers ShotFeedPages::FeedAnswers() const {
    return quenna::net::ReadRouteAnswers(record_.Get(), SDK::Route::ShotFeed);
}

}  // namespace Corvane::Model::Service
