#include "model/Service/ShotFeedReading.h"

#include <algorithm>
#include <set>
#include <vector>

#include "framework/net/NetworkFailures.h"
#include "model/Service/LogArguments.h"
#include "model/Service/ServiceEntryConversion.h"
#include "util/NumberText.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;

namespace {

constexpr int32_t ByUploadTime = 1;
constexpr int32_t Descending = 2;

ComPtr<SDK::IShotEntryElement> ShotEntryAt(SDK::IDataElementList* list, int32_t index) {
    ComPtr<SDK::IShotEntryElement> entry;
    if (list != nullptr) quenna::QueryInterfaceAs(list->GetItem(index), entry.Put());
    return entry;
}

bool Stopped(const ServiceEntryRegistrar::Outcome& outcome) {
    return outcome.step == ServiceEntryRegistrar::Step::Stopped;
}

bool NamesPublishedDate(SDK::IShotEntryElement& entry) {
    const SDK::AtomDateTime* published = entry.GetPublished();
    return published != nullptr && published->year >= 1;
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

HRESULT ReadShotFeedPage(SDK::IWebService& webService, int32_t page, const SDK::CalendarDate* from,
                         const SDK::CalendarDate* to, bool& hasNextPage, ComPtr<SDK::IDataElementList>& out,
                         int32_t* totalResults) {
    hasNextPage = false;
    if (totalResults != nullptr) *totalResults = 0;
    out.Reset();
    return webService.GetShotList(page, 1, nullptr, from, to, nullptr, nullptr, ByUploadTime, Descending, &hasNextPage,
                                  totalResults, out.Put(), nullptr);
}

void PassedOverPages::BeginRead() {
    readTotal_ = 0;
    answered_ = false;
    probed_ = false;
    unansweredInARow_ = 0;
    firstFailedPage_ = 0;
    firstFailure_ = S_OK;
}

int32_t PassedOverPages::Failed(int32_t page, HRESULT code, int32_t next) {
    const bool failedBefore = !pages_.insert(page).second;
    if (firstFailedPage_ == 0) {
        firstFailedPage_ = page;
        firstFailure_ = code;
    }
    const bool unanswered = quenna::net::IsOutage(code);
    if (!answered_) {
        // The service is out: an outage costs a read no more requests than a
        // service that answers.
        if (unanswered) return 0;
        if (!lastReadAnswered_) {
            if (!probed_) {
                probed_ = true;
                return ProbePage(next);
            }
            ++probeStep_;
            return 0;
        }
    }
    if (unanswered) {
        // One that failed at an earlier read fails on its own: the service answers the others.
        if (!failedBefore && ++unansweredInARow_ >= 2) return 0;
    } else {
        unansweredInARow_ = 0;
    }
    // Shots added above it since the last read push its shots onto the page
    // after it: that page is read too, whatever the read would ask for next.
    if (failedBefore && FeedGrew() && (next <= 0 || next > page + 1)) next = page + 1;
    return next > 0 && next <= lastPage_ ? next : 0;
}

int32_t PassedOverPages::ProbePage(int32_t next) {
    if (next <= 0) return 0;
    if (lastPage_ > 0 && next + probeStep_ - 1 > lastPage_) probeStep_ = 1;
    const int32_t probe = next + probeStep_ - 1;
    return lastPage_ > 0 && probe > lastPage_ ? 0 : probe;
}

bool PassedOverPages::FeedGrew() const {
    return readTotal_ == 0 || lastReadTotal_ == 0 || readTotal_ > lastReadTotal_;
}

void PassedOverPages::Answered(int32_t page, int32_t entries, bool hasNextPage, int32_t total) {
    const bool passedOverBefore = pages_.erase(page) != 0;
    if (readTotal_ == 0) readTotal_ = total;
    answered_ = true;
    unansweredInARow_ = 0;
    probeStep_ = 1;
    if (hasNextPage) perPage_ = std::max(perPage_, entries);
    if (total > 0 && perPage_ > 0) {
        lastPage_ = std::max((total + perPage_ - 1) / perPage_, hasNextPage ? page + 1 : 1);
    } else if (hasNextPage) {
        lastPage_ = std::max(lastPage_, page + 1);
    } else {
        // The feed ends here, or before an empty page.
        lastPage_ = std::max(entries > 0 ? page : page - 1, 1);
    }
    // Answering again after shots were added above it: some of its shots
    // were pushed onto the next page, which this read asks for too.
    if (passedOverBefore && FeedGrew() && page < lastPage_) pages_.insert(page + 1);
}

int32_t PassedOverPages::NextAtOrAfter(int32_t page) const {
    const auto found = pages_.lower_bound(page);
    return found != pages_.end() ? *found : 0;
}

HRESULT PassedOverPages::EndRead() {
    lastReadAnswered_ = answered_;
    if (readTotal_ > 0) lastReadTotal_ = readTotal_;
    if (firstFailedPage_ == 0) {
        if (const int64_t reads = readsPassingOver_.Succeed(); reads > 0) {
            logger_.At(__FILE__, __LINE__)
                .Info("The %s is read without passing over a page again, after %lld reads that passed over one.",
                      feed_, static_cast<long long>(reads));
        }
        return S_OK;
    }
    if (!answered_) return firstFailure_;
    if (readsPassingOver_.Fail()) {
        logger_.At(__FILE__, __LINE__)
            .Warning("Passed over page %d of the %s.(0x%08X) : the pages after it are read, and it is asked for "
                     "again at the next read; logged again when a read passes over no page.",
                     static_cast<int>(firstFailedPage_), feed_, Code(firstFailure_));
    }
    return S_OK;
}

ShotListUpdate::ShotListUpdate(Repository::IProxyRepository& repository, std::string serverUrl,
                               quenna::logging::LoggerHelper& logger, ShotTitleReader& titles,
                               const ShotListPace& pace, std::function<Clock::time_point()> now)
    : repository_(repository),
      serverUrl_(std::move(serverUrl)),
      logger_(logger),
      titles_(titles),
      now_(std::move(now)),
      settled_(repository, serverUrl_, logger),
      sweep_(pace.wholeReadPeriod),
      passedOver_(logger, "shot list"),
      watch_(pace) {}

HRESULT ShotListUpdate::Run(SDK::IWebService& webService, const std::function<bool()>& stopRequested,
                            const std::function<void()>& betweenEntries) {
    settled_.BeginUpdate();
    std::set<int32_t> registered;
    const HRESULT read = ReadFeed(webService, stopRequested, betweenEntries, registered);
    // Stopped, or no page answered (the retries and looks would meet the same; the caller notes it).
    if (read != S_OK) return read;

    // The shots to try again that no page of this update held.
    std::vector<std::pair<int32_t, ComPtr<SDK::IShotEntryElement>>> again;
    for (const auto& [number, retry] : retries_) {
        if (registered.count(number) == 0) again.emplace_back(number, retry.entry);
    }
    for (auto& [number, entry] : again) {
        if (stopRequested()) return S_FALSE;
        if (ListedAgain(webService, number, entry) == S_FALSE) {
            logger_.At(__FILE__, __LINE__).Info("Shot %d is no longer listed by the service.", static_cast<int>(number));
            retries_.erase(number);
            continue;
        }
        if (Stopped(RegisterAndSettle(webService, *entry, number, true, stopRequested))) return S_FALSE;
    }
    for (const UnpublishedShotWatch::Look& look : watch_.Due(now_())) {
        if (stopRequested() || !LookAgain(webService, look, stopRequested)) return S_FALSE;
    }
    return S_OK;
}

HRESULT ShotListUpdate::ReadFeed(SDK::IWebService& webService, const std::function<bool()>& stopRequested,
                                 const std::function<void()>& betweenEntries, std::set<int32_t>& registered) {
    int64_t entries = 0;
    // From page 1 on while pages hold changes (every page until a read of
    // this run has reached the last one), then the sweep's share of the rest
    // and the pages the last update passed over, in order.
    // Page by page: only one page of entries is held at a time.
    bool newest = true;
    const auto pageAfter = [&](int32_t page) {
        if (newest) return page + 1;
        const int32_t swept = sweep_.NextPage(page + 1, now_());
        const int32_t passedOver = passedOver_.NextAtOrAfter(page + 1);
        return swept == 0 || passedOver == 0 ? std::max(swept, passedOver) : std::min(swept, passedOver);
    };
    passedOver_.BeginRead();
    for (int32_t page = 1; page > 0;) {
        if (stopRequested()) return S_FALSE;
        bool hasNextPage = false;
        int32_t total = 0;
        ComPtr<SDK::IDataElementList> list;
        const HRESULT read = ReadShotFeedPage(webService, page, nullptr, nullptr, hasNextPage, list, &total);
        // A page that fails is passed over by the sweep as by the read.
        sweep_.Read(page);
        if (FAILED(read)) {
            // Whether it held changes or named a next page is not known: the
            // read goes on as past a page that held changes.
            const int32_t next = passedOver_.Failed(page, read, pageAfter(page));
            if (next == 0 && passedOver_.IsLastKnown(page)) sweep_.Completed(page, now_());
            page = next;
            continue;
        }
        const int32_t count = list ? list->GetCount() : 0;
        passedOver_.Answered(page, count, hasNextPage, total);
        if (page == 1) sweep_.Listed(total, hasNextPage ? count : 0);
        bool pageHeldShots = false;
        bool pageHeldNews = false;
        for (int32_t i = 0; i < count; ++i) {
            if (stopRequested()) return S_FALSE;
            if (entries > 0 && entries % EntriesBetweenRequests == 0) betweenEntries();
            ++entries;
            const ComPtr<SDK::IShotEntryElement> entry = ShotEntryAt(list.Get(), i);
            if (!entry) continue;
            const int32_t number = titles_.NumberOf(*entry);
            if (number < 0) continue;
            pageHeldShots = true;
            const SettledShots::State state =
                retries_.count(number) != 0 ? SettledShots::State::Changed : settled_.Of(number, *entry);
            if (state == SettledShots::State::Published) {
                watch_.Forget(number);
            } else if (state == SettledShots::State::Unpublished) {
                // Known from an earlier run, or watched already.
                watch_.Quiet(number, entry, now_());
            } else {
                pageHeldNews = true;
                registered.insert(number);
                if (Stopped(RegisterAndSettle(webService, *entry, number, true, stopRequested))) return S_FALSE;
            }
        }
        if (!hasNextPage) {
            sweep_.Completed(page, now_());
            break;
        }
        // Newest first, new shots come first: once a whole read has been
        // made, a page where nothing changed ends the read from the newest
        // on. Changes further on are found by the sweep and the watch.
        if (sweep_.HasCompleted() && pageHeldShots && !pageHeldNews) newest = false;
        page = pageAfter(page);
    }
    return passedOver_.EndRead();
}

ServiceEntryRegistrar::Outcome ShotListUpdate::Register(SDK::IWebService& webService, SDK::IShotEntryElement& entry,
                                                        int32_t number, const std::function<bool()>& stopRequested) {
    return RegisterAndSettle(webService, entry, number, true, stopRequested);
}

bool ShotListUpdate::LookAgain(SDK::IWebService& webService, const UnpublishedShotWatch::Look& look,
                               const std::function<bool()>& stopRequested) {
    ComPtr<SDK::IShotEntryElement> entry = look.entry;
    const HRESULT listed = ListedAgain(webService, look.number, entry);
    if (listed == S_FALSE) {
        logger_.At(__FILE__, __LINE__)
            .Info("Shot %d is no longer listed by the service.", static_cast<int>(look.number));
        watch_.Forget(look.number);
        return true;
    }
    // Without a global shot id only a registration tells (a shot left unpublished while suspended).
    if (listed == E_FAIL) return !Stopped(RegisterAndSettle(webService, *entry, look.number, false, stopRequested));
    // Nothing learnt this time.
    if (FAILED(listed)) {
        watch_.Unchanged(look.number, now_());
        return true;
    }
    const SettledShots::State state = settled_.Of(look.number, *entry);
    // The registration's published state reads this same listing.
    if (state == SettledShots::State::Changed || NamesPublishedDate(*entry)) {
        const bool changed = state == SettledShots::State::Changed;
        return !Stopped(RegisterAndSettle(webService, *entry, look.number, changed, stopRequested));
    }
    if (state == SettledShots::State::Published) {
        watch_.Forget(look.number);
    } else {
        watch_.Unchanged(look.number, now_());
    }
    return true;
}

HRESULT ShotListUpdate::ListedAgain(SDK::IWebService& webService, int32_t number,
                                    ComPtr<SDK::IShotEntryElement>& entry) {
    SDK::IClipElement* clip = ContentClip(entry->GetContent());
    SDK::IRelationElement* relation = clip != nullptr ? clip->GetRelation() : nullptr;
    const char* globalShotId = relation != nullptr ? relation->GetGlobalShotID() : nullptr;
    if (globalShotId == nullptr || *globalShotId == '\0') return E_FAIL;
    ComPtr<SDK::IDataElementList> list;
    const HRESULT read = webService.GetShotList(1, 1, globalShotId, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr,
                                                nullptr, list.Put(), nullptr);
    if (FAILED(read)) return read;
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
        const ComPtr<SDK::IShotEntryElement> listed = ShotEntryAt(list.Get(), i);
        if (listed && util::ReadShotNumber(listed->GetTitle()) == number) {
            entry = listed;
            return S_OK;
        }
    }
    return S_FALSE;
}

ServiceEntryRegistrar::Outcome ShotListUpdate::RegisterAndSettle(SDK::IWebService& webService,
                                                                 SDK::IShotEntryElement& entry, int32_t number,
                                                                 bool entryChanged,
                                                                 const std::function<bool()>& stopRequested) {
    const auto retry = retries_.find(number);
    // A shot that failed before is not logged again at every update.
    ServiceEntryRegistrar registrar(repository_, webService, serverUrl_,
                                    retry != retries_.end() && retry->second.failures > 0 ? quiet_ : logger_);
    const ServiceEntryRegistrar::Outcome outcome = registrar.Register(entry, number, stopRequested);
    if (!Stopped(outcome)) Settle(entry, number, entryChanged, outcome);
    return outcome;
}

void ShotListUpdate::Settle(SDK::IShotEntryElement& entry, int32_t number, bool entryChanged,
                            const ServiceEntryRegistrar::Outcome& outcome) {
    const int32_t failuresBefore = retries_.count(number) != 0 ? retries_[number].failures : 0;
    const bool failed =
        outcome.step != ServiceEntryRegistrar::Step::Registered || outcome.clipFailed || outcome.otherFailed;
    if (!failed && settled_.Keep(number, entry, outcome.published)) {
        if (failuresBefore > 0) {
            logger_.At(__FILE__, __LINE__)
                .Info("Shot %d is registered after %d failed updates.", static_cast<int>(number),
                      static_cast<int>(failuresBefore));
        }
        retries_.erase(number);
        if (outcome.published) {
            watch_.Forget(number);
        } else if (!entryChanged) {
            // Looked at again: only its listing's published date was new (a suspended shot stays unpublished).
            watch_.Unchanged(number, now_());
        } else if (!sweep_.HasCompleted()) {
            // Registered by the run's first read, which registers the whole
            // archive of a new database (or of one kept by an earlier
            // version): it may well have waited unpublished for long.
            watch_.Quiet(number, ComPtr<SDK::IShotEntryElement>(&entry), now_());
        } else {
            // It may still be recording.
            watch_.Changed(number, ComPtr<SDK::IShotEntryElement>(&entry), now_());
        }
        return;
    }
    if (failed) settled_.Forget(number);
    watch_.Forget(number);
    Retry& retry = retries_[number];
    retry.entry = ComPtr<SDK::IShotEntryElement>(&entry);
    if (!failed) {
        retry.failures = 0;
        return;
    }
    if (retry.failures == 0) {
        logger_.At(__FILE__, __LINE__)
            .Warning("Shot %d could not be registered; it is tried again at every update.", static_cast<int>(number));
    }
    ++retry.failures;
}

HRESULT NewShotScan::Read(SDK::IWebService& webService, const SDK::CalendarDate* from, const SDK::CalendarDate* to,
                          const ShotHandler& onShot, const std::function<bool()>& handOnMore) {
    bool anyEntry = false;
    bool walking = true;  // from page 1 on, while pages hold shots not handed on yet
    const auto pageAfter = [&](int32_t page) {
        int32_t next = walking ? page + 1 : passedOver_.NextAtOrAfter(page + 1);
        // The run's first read of the whole range goes on only while more is
        // wanted; a page of it not dealt with is read again by the next read.
        if (!wholeRangeRead_ && (next == 0 || next >= firstReadNext_)) {
            next = page < firstReadNext_ && handOnMore() ? firstReadNext_ : 0;
        }
        return next;
    };
    passedOver_.BeginRead();
    for (int32_t page = 1; page > 0;) {
        // A stop ends the read where it is: a page not dealt with is read again by the next run.
        if (stopRequested_()) return S_FALSE;
        bool hasNextPage = false;
        int32_t total = 0;
        ComPtr<SDK::IDataElementList> list;
        const HRESULT read = ReadShotFeedPage(webService, page, from, to, hasNextPage, list, &total);
        if (FAILED(read)) {
            // Whether it held new shots or named a next page is not known: the read goes on.
            WholeRangeRead(page, true, passedOver_.IsLastKnown(page));
            page = passedOver_.Failed(page, read, pageAfter(page));
            continue;
        }
        const int32_t count = list ? list->GetCount() : 0;
        passedOver_.Answered(page, count, hasNextPage, total);
        bool pageHeldNews = false;
        bool dealtWith = true;
        anyEntry = anyEntry || count > 0;
        for (int32_t i = 0; i < count; ++i) {
            if (stopRequested_()) return S_FALSE;
            const ComPtr<SDK::IShotEntryElement> entry = ShotEntryAt(list.Get(), i);
            if (!entry) continue;
            const int32_t number = titles_.NumberOf(*entry);
            if (number < 0 || handled_.count(number) != 0) continue;
            pageHeldNews = true;
            if (onShot(number, *entry)) {
                handled_.insert(number);
            } else {
                dealtWith = false;
            }
        }
        WholeRangeRead(page, dealtWith, !hasNextPage);
        if (!hasNextPage) break;
        // Newest first: a page without a shot not handed on yet ends the walk from the newest on.
        walking = pageHeldNews;
        page = pageAfter(page);
    }
    const HRESULT read = passedOver_.EndRead();
    if (FAILED(read)) return read;
    return anyEntry ? S_OK : S_FALSE;
}

void NewShotScan::WholeRangeRead(int32_t page, bool done, bool last) {
    if (page != firstReadNext_ || !done) return;
    ++firstReadNext_;
    if (last) wholeRangeRead_ = true;
}

RequestedShotRegistration::Outcome RequestedShotRegistration::Run(
    SDK::IWebService& webService, const std::set<int32_t>& waiting, const std::function<bool()>& stopRequested,
    const std::function<void(std::vector<int32_t>& numbers)>& onRegistered) {
    Outcome outcome;
    // Asked for again later, a shot is looked for anew.
    for (auto number = lookedFor_.begin(); number != lookedFor_.end();) {
        number = waiting.count(*number) != 0 ? std::next(number) : lookedFor_.erase(number);
    }
    for (auto number = readsPastFailingPages_.begin(); number != readsPastFailingPages_.end();) {
        number = lookedFor_.count(number->first) != 0 ? std::next(number) : readsPastFailingPages_.erase(number);
    }
    std::set<int32_t> sought;
    bool newlyAsked = false;
    bool onPassedOverPage = false;  // maybe: a read passed over a page and did not find it
    for (const int32_t number : waiting) {
        if (update_.RegistersAgain(number)) continue;
        sought.insert(number);
        newlyAsked = newlyAsked || (lookedFor_.count(number) == 0 && sought_.count(number) == 0);
        onPassedOverPage = onPassedOverPage || readsPastFailingPages_.count(number) != 0;
    }
    const bool rereadDue = place_ == 0 && onPassedOverPage &&
                           std::chrono::steady_clock::now() - lastReadEnd_ >= rereadPause_;
    if (newlyAsked || rereadDue) {
        // Newest first: from the first page again.
        place_ = 1;
        pagePassedOver_ = false;
        sought_ = std::move(sought);
    } else {
        // What the read under way looks for that is still waiting, and not left to the update.
        for (auto number = sought_.begin(); number != sought_.end();) {
            number = sought.count(*number) != 0 ? std::next(number) : sought_.erase(number);
        }
    }
    if (place_ == 0 || sought_.empty()) {
        place_ = 0;
        return outcome;
    }
    std::vector<int32_t> registered;
    size_t registrations = 0;
    bool reachedEnd = false;
    passedOver_.BeginRead();
    // The read moves on page by page (place_); a page asked for out of turn
    // (one further on, tried after a read without any answer) leaves it.
    for (int32_t page = place_; page > 0 && !sought_.empty();) {
        if (stopRequested()) {
            outcome.read = S_FALSE;
            return outcome;
        }
        bool hasNextPage = false;
        int32_t total = 0;
        ComPtr<SDK::IDataElementList> list;
        const HRESULT listed = ReadShotFeedPage(webService, page, nullptr, nullptr, hasNextPage, list, &total);
        if (FAILED(listed)) {
            // Passed over: the shots on the pages after it are registered all the same.
            const int32_t next = passedOver_.Failed(page, listed, page + 1);
            if (page == place_) {
                reachedEnd = next == 0 && passedOver_.IsLastKnown(page);
                // Ended early: the next call asks for this page again.
                if (next != 0 || reachedEnd) {
                    pagePassedOver_ = true;
                    place_ = reachedEnd ? 0 : page + 1;
                }
            }
            page = next;
            continue;
        }
        const int32_t count = list ? list->GetCount() : 0;
        passedOver_.Answered(page, count, hasNextPage, total);
        for (int32_t i = 0; i < count && !sought_.empty(); ++i) {
            if (stopRequested()) {
                outcome.read = S_FALSE;
                return outcome;
            }
            const ComPtr<SDK::IShotEntryElement> entry = ShotEntryAt(list.Get(), i);
            if (!entry) continue;
            const int32_t number = titles_.NumberOf(*entry);
            if (number < 0 || sought_.erase(number) == 0) continue;
            if (!storedWhole_(number)) {
                const ServiceEntryRegistrar::Outcome registration =
                    update_.Register(webService, *entry, number, stopRequested);
                ++registrations;
                // A shot that fails waits for the update, which registers it again.
                if (registration.step == ServiceEntryRegistrar::Step::ShotFailed ||
                    registration.step == ServiceEntryRegistrar::Step::ClipListFailed) {
                    continue;
                }
                if (Stopped(registration)) {
                    outcome.read = S_FALSE;
                    return outcome;
                }
                // The others of the page wait for the next call, which reads it again.
                if (registration.clipFailed) {
                    onRegistered(registered);
                    outcome.read = passedOver_.EndRead();
                    return outcome;
                }
            }
            registered.push_back(number);
            if (registered.size() >= static_cast<size_t>(ShotListUpdate::EntriesBetweenRequests)) {
                onRegistered(registered);
            }
        }
        onRegistered(registered);
        if (page == place_) {
            reachedEnd = !hasNextPage;
            place_ = hasNextPage ? page + 1 : 0;
        }
        page = place_;
        // A batch: the scan and the shots asked for meanwhile come between two.
        if (registrations >= static_cast<size_t>(ShotListUpdate::EntriesBetweenRequests)) break;
    }
    // The read is done: what it did not find is not listed, or was on a page passed over.
    if (place_ == 0 || sought_.empty()) {
        place_ = 0;
        if (reachedEnd) {
            lookedFor_.insert(sought_.begin(), sought_.end());
            lastReadEnd_ = std::chrono::steady_clock::now();
            for (const int32_t number : sought_) {
                if (!pagePassedOver_) {
                    outcome.notListed.push_back(number);
                } else if (++readsPastFailingPages_[number] >= ReadsPastFailingPages) {
                    outcome.notFound.push_back(number);
                }
            }
        }
    }
    outcome.read = passedOver_.EndRead();
    return outcome;
}

}  // namespace Corvane::Model::Service
