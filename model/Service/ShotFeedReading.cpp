#include "model/Service/ShotFeedReading.h"

#include <algorithm>
#include <set>
#include <vector>

#include "framework/net/NetworkFailures.h"
#include "model/Service/LogArguments.h"
#include "model/Service/ServiceEntryConversion.h"
#include "model/Service/ShotLookUp.h"
#include "sdk/webservice/LoginRetry.h"
#include "util/NumberText.h"

namespace Corvane::Model::Service {

using quenna::ComPtr;

namespace {

bool Stopped(const ServiceEntryRegistrar::Outcome& outcome) {
    return outcome.step == ServiceEntryRegistrar::Step::Stopped;
}

bool NamesPublishedDate(SDK::IShotEntryElement& entry) {
    const SDK::AtomDateTime* published = entry.GetPublished();
    return published != nullptr && published->year >= 1;
}

// A shot's clip list that failed is asked again after this at first: the
// shot-list thread's cycle.
constexpr std::chrono::milliseconds ClipListFirstDelay{1000};

std::chrono::milliseconds Milliseconds(ShotListPace::Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration);
}

// What the service's trouble that stopped the work in hand makes of a read
// that was answered: the refused account ends it with the refusal (nothing
// is read while it is refused); a route failing as a whole (the clip lists,
// say) does not: the feed answered, the rest waits for the next read, and
// the outage is told once from the record of answers.
HRESULT AfterTrouble(HRESULT trouble) { return SDK::IsAccountRefusal(trouble) ? trouble : S_OK; }

// What a read of the feed returns for its caller: S_FALSE when the stop
// came, the refusal when the account was refused, S_OK when a page
// answered, else why no page answered (S_OK when nothing was to be asked).
HRESULT ResultOf(const ShotFeedPages::ReadEnd& end) {
    if (end.stopped) return S_FALSE;
    if (FAILED(AfterTrouble(end.trouble))) return end.trouble;
    return end.answered && !end.accountRefused ? S_OK : end.failure;
}

}  // namespace

ShotListUpdate::ShotListUpdate(Repository::IProxyRepository& repository, std::string serverUrl,
                               quenna::logging::LoggerHelper& logger, ShotTitleReader& titles,
                               const ShotListPace& pace, const FeedReaders& readers)
    : repository_(repository),
      serverUrl_(std::move(serverUrl)),
      logger_(logger),
      now_(readers.now),
      book_(readers.book),
      settled_(repository, serverUrl_, logger),
      sweep_(pace.wholeReadPeriod),
      // A page that failed is asked for again at the next update.
      pages_(logger, titles, {"shot list", {Milliseconds(pace.updatePeriod), Milliseconds(pace.updatePeriod)}},
             readers),
      watch_(pace),
      clipListPace_{ClipListFirstDelay,
                    std::max<std::chrono::milliseconds>(Milliseconds(pace.updatePeriod), ClipListFirstDelay)},
      metadataProbe_(clipListPace_.longest),
      clipListScout_(clipListPace_.longest),
      clipListProbe_(clipListPace_.longest) {}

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
        const ServiceEntryRegistrar::Outcome outcome = RegisterAndSettle(webService, *entry, number, true, stopRequested);
        if (Stopped(outcome)) return S_FALSE;
        if (outcome.stopsWork) return AfterTrouble(outcome.code);
    }
    for (const UnpublishedShotWatch::Look& look : watch_.Due(now_())) {
        if (stopRequested()) return S_FALSE;
        const HRESULT looked = LookAgain(webService, look, stopRequested);
        if (looked == S_FALSE) return S_FALSE;
        // The rest of the looks wait for the next update.
        if (FAILED(looked)) break;
    }
    return S_OK;
}

HRESULT ShotListUpdate::ReadFeed(SDK::IWebService& webService, const std::function<bool()>& stopRequested,
                                 const std::function<void()>& betweenEntries, std::set<int32_t>& registered) {
    int64_t entries = 0;
    // From page 1 on while pages hold changes (every page until a read of
    // this run has reached the last one), the sweep's share of the rest and
    // the pages passed over that are due, in order. Newest first, new shots
    // come first: once a whole read has been made, a page where nothing
    // changed ends the read from the newest on; changes further on are found
    // by the sweep and the watch. Page by page: only one page of entries is
    // held at a time.
    FeedWalk newest;
    FeedWalk& swept = sweep_.Walk();
    const std::vector<ShotFeedPages::Walker> walkers{
        {&newest, nullptr, false, sweep_.HasCompleted()},
        {&swept, [&] { return sweep_.Wants(swept.NextPage(), now_()); }, false, false},
    };
    const ShotFeedPages::ReadEnd end = pages_.Read(
        webService, nullptr, nullptr, walkers,
        [&](const FeedWalk::Page& page, SDK::IDataElementList* list) {
            ShotFeedPages::PageUse use;
            bool heldShots = false;
            for (size_t i = 0; i < page.shots.size(); ++i) {
                if (stopRequested()) {
                    use.stopped = true;
                    return use;
                }
                if (entries > 0 && entries % EntriesBetweenRequests == 0) betweenEntries();
                ++entries;
                const int32_t number = page.shots[i];
                const ComPtr<SDK::IShotEntryElement> entry = ShotEntryAt(list, static_cast<int32_t>(i));
                if (number < 0 || !entry) continue;
                heldShots = true;
                const SettledShots::State state =
                    retries_.count(number) != 0 ? SettledShots::State::Changed : settled_.Of(number, *entry);
                if (state == SettledShots::State::Published) {
                    watch_.Forget(number);
                } else if (state == SettledShots::State::Unpublished) {
                    // Known from an earlier run, or watched already.
                    watch_.Quiet(number, entry, now_());
                } else {
                    use.heldNew = true;
                    registered.insert(number);
                    const ServiceEntryRegistrar::Outcome outcome =
                        RegisterAndSettle(webService, *entry, number, true, stopRequested);
                    if (Stopped(outcome)) {
                        use.stopped = true;
                        return use;
                    }
                    if (outcome.stopsWork) {
                        use.trouble = outcome.code;
                        return use;
                    }
                }
            }
            // A page without a shot tells nothing of what follows.
            use.heldNew = use.heldNew || !heldShots;
            return use;
        },
        stopRequested);
    sweep_.Walked(now_());
    answered_ = end.answered;
    return ResultOf(end);
}

ServiceEntryRegistrar::Outcome ShotListUpdate::Register(SDK::IWebService& webService, SDK::IShotEntryElement& entry,
                                                        int32_t number, const std::function<bool()>& stopRequested) {
    return RegisterAndSettle(webService, entry, number, true, stopRequested);
}

HRESULT ShotListUpdate::LookAgain(SDK::IWebService& webService, const UnpublishedShotWatch::Look& look,
                                  const std::function<bool()>& stopRequested) {
    // What a registration made of it: go on, stopped, or the service's trouble.
    const auto goOn = [](const ServiceEntryRegistrar::Outcome& outcome) {
        if (Stopped(outcome)) return S_FALSE;
        return outcome.stopsWork ? outcome.code : S_OK;
    };
    ComPtr<SDK::IShotEntryElement> entry = look.entry;
    const HRESULT listed = ListedAgain(webService, look.number, entry);
    if (listed == S_FALSE) {
        logger_.At(__FILE__, __LINE__)
            .Info("Shot %d is no longer listed by the service.", static_cast<int>(look.number));
        watch_.Forget(look.number);
        return S_OK;
    }
    // Without a global shot id only a registration tells (a shot left unpublished while suspended).
    if (listed == E_FAIL) return goOn(RegisterAndSettle(webService, *entry, look.number, false, stopRequested));
    // Nothing learnt this time; without a usable answer, or with the
    // account refused, the others would learn nothing either.
    if (FAILED(listed)) {
        watch_.Unchanged(look.number, now_());
        return quenna::net::IsOutage(listed) || SDK::IsAccountRefusal(listed) ? listed : S_OK;
    }
    const SettledShots::State state = settled_.Of(look.number, *entry);
    // The registration's published state reads this same listing.
    if (state == SettledShots::State::Changed || NamesPublishedDate(*entry)) {
        const bool changed = state == SettledShots::State::Changed;
        return goOn(RegisterAndSettle(webService, *entry, look.number, changed, stopRequested));
    }
    if (state == SettledShots::State::Published) {
        watch_.Forget(look.number);
    } else {
        watch_.Unchanged(look.number, now_());
    }
    return S_OK;
}

HRESULT ShotListUpdate::ListedAgain(SDK::IWebService& webService, int32_t number,
                                    ComPtr<SDK::IShotEntryElement>& entry) {
    SDK::IClipElement* clip = ContentClip(entry->GetContent());
    SDK::IRelationElement* relation = clip != nullptr ? clip->GetRelation() : nullptr;
    const char* globalShotId = relation != nullptr ? relation->GetGlobalShotID() : nullptr;
    if (globalShotId == nullptr || *globalShotId == '\0') return E_FAIL;
    ShotLookUp lookUp(webService, globalShotId, clipListPace_, book_);
    // The entry it has stands while its look-up waits for its delay.
    if (lookUp.Waits()) return S_OK;
    ComPtr<SDK::IDataElementList> list;
    const HRESULT read = lookUp.Ask(1, list);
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
    // A shot whose failure was logged is not logged again at every update.
    ServiceEntryRegistrar registrar(repository_, webService, serverUrl_,
                                    retry != retries_.end() && retry->second.said ? quiet_ : logger_, clipListPace_,
                                    {&metadataProbe_, &clipListScout_, &clipListProbe_});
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
        retry.said = false;
        return;
    }
    // Said once a shot; not for the service's trouble, which is said once for all.
    if (!retry.said && !outcome.quiet) {
        retry.said = true;
        logger_.At(__FILE__, __LINE__)
            .Warning("Shot %d could not be registered; it is tried again at every update.", static_cast<int>(number));
    }
    ++retry.failures;
}

NewShotScan::NewShotScan(quenna::logging::LoggerHelper& logger, ShotTitleReader& titles,
                         quenna::net::RetryPace pace, const FeedReaders& readers)
    : pages_(logger, titles, {"shot list for auto download", pace}, readers) {}

HRESULT NewShotScan::Read(SDK::IWebService& webService, const SDK::CalendarDate* from, const SDK::CalendarDate* to,
                          const ShotHandler& onShot, const std::function<bool()>& handOnMore,
                          const std::function<bool()>& stopRequested) {
    bool anyEntry = false;
    // From page 1 on, while pages hold shots not handed on yet, as far as the
    // run's first read of the whole range has come: that one goes on while
    // more is wanted, and a page of it not dealt with is read again by the
    // next read.
    FeedWalk newest;
    const std::vector<ShotFeedPages::Walker> walkers{
        {&newest, [&] { return firstRead_.IsOver() || newest.NextPage() < firstRead_.NextPage(); }, false, true},
        {&firstRead_, handOnMore, true, false},
    };
    const ShotFeedPages::ReadEnd end = pages_.Read(
        webService, from, to, walkers,
        [&](const FeedWalk::Page& page, SDK::IDataElementList* list) {
            ShotFeedPages::PageUse use;
            anyEntry = anyEntry || !page.shots.empty();
            for (size_t i = 0; i < page.shots.size(); ++i) {
                const int32_t number = page.shots[i];
                if (number < 0 || handled_.count(number) != 0) continue;
                const ComPtr<SDK::IShotEntryElement> entry = ShotEntryAt(list, static_cast<int32_t>(i));
                if (!entry) continue;
                if (stopRequested()) {
                    use.stopped = true;
                    return use;
                }
                use.heldNew = true;
                const Handed handed = onShot(number, *entry);
                if (FAILED(handed.trouble)) {
                    use.trouble = handed.trouble;
                    return use;
                }
                if (handed.dealtWith) {
                    handled_.insert(number);
                } else {
                    use.dealtWith = false;
                }
            }
            return use;
        },
        stopRequested);
    answered_ = end.answered;
    const HRESULT read = ResultOf(end);
    if (read != S_OK) return read;
    return anyEntry ? S_OK : S_FALSE;
}

RequestedShotRegistration::RequestedShotRegistration(ShotListUpdate& update, ShotTitleReader& titles,
                                                     quenna::logging::LoggerHelper& logger,
                                                     std::function<bool(int32_t number)> storedWhole,
                                                     quenna::net::RetryPace pace, const FeedReaders& readers)
    : update_(update),
      // Nothing waits on a page given up: a whole read ends the requests it did not find.
      pages_(logger, titles, {"shot list for requested shots", pace, false}, readers),
      storedWhole_(std::move(storedWhole)) {}

RequestedShotRegistration::Outcome RequestedShotRegistration::Run(
    SDK::IWebService& webService, const std::set<int32_t>& waiting, const std::function<bool()>& stopRequested,
    const std::function<void(std::vector<int32_t>& numbers)>& onRegistered) {
    Outcome outcome;
    // Asked for again later, a shot is looked for anew.
    for (auto number = lookedFor_.begin(); number != lookedFor_.end();) {
        number = waiting.count(*number) != 0 ? std::next(number) : lookedFor_.erase(number);
    }
    std::set<int32_t> sought;
    bool newlyAsked = false;
    for (const int32_t number : waiting) {
        if (update_.RegistersAgain(number)) continue;
        sought.insert(number);
        newlyAsked = newlyAsked || (lookedFor_.count(number) == 0 && sought_.count(number) == 0);
    }
    if (newlyAsked) {
        // Newest first: from the first page again, a read of its own.
        reading_ = true;
        walk_ = FeedWalk::Unrepeated();
        pages_.ClearGaps();
        pages_.GaveUpAPage();
        gaveUpAPage_ = false;
        sought_ = std::move(sought);
    } else {
        // What the read under way looks for that is still waiting, and not left to the update.
        for (auto number = sought_.begin(); number != sought_.end();) {
            number = sought.count(*number) != 0 ? std::next(number) : sought_.erase(number);
        }
    }
    if (!reading_ || sought_.empty()) {
        reading_ = false;
        pages_.ClearGaps();
        return outcome;
    }
    std::vector<int32_t> registered;
    size_t registrations = 0;
    // A batch: the scan and the shots asked for meanwhile come between two.
    const std::vector<ShotFeedPages::Walker> walkers{
        {&walk_, [&] { return registrations < static_cast<size_t>(ShotListUpdate::EntriesBetweenRequests); }, true,
         false},
    };
    const ShotFeedPages::ReadEnd end = pages_.Read(
        webService, nullptr, nullptr, walkers,
        [&](const FeedWalk::Page& page, SDK::IDataElementList* list) {
            ShotFeedPages::PageUse use;
            for (size_t i = 0; i < page.shots.size() && !sought_.empty(); ++i) {
                if (stopRequested()) {
                    use.stopped = true;
                    return use;
                }
                const int32_t number = page.shots[i];
                const ComPtr<SDK::IShotEntryElement> entry = ShotEntryAt(list, static_cast<int32_t>(i));
                if (number < 0 || !entry || sought_.erase(number) == 0) continue;
                if (!storedWhole_(number)) {
                    const ServiceEntryRegistrar::Outcome registration =
                        update_.Register(webService, *entry, number, stopRequested);
                    ++registrations;
                    if (registration.stopsWork) {
                        // The rest waits for the next call; this one for the update.
                        use.trouble = registration.code;
                        break;
                    }
                    // A shot that fails waits for the update, which registers it again.
                    if (registration.step == ServiceEntryRegistrar::Step::ShotFailed ||
                        registration.step == ServiceEntryRegistrar::Step::ClipListFailed ||
                        registration.step == ServiceEntryRegistrar::Step::ClipListWaits) {
                        continue;
                    }
                    if (Stopped(registration)) {
                        use.stopped = true;
                        return use;
                    }
                    // The others of the page wait for the next call, which reads it again.
                    if (registration.clipFailed) {
                        use.dealtWith = false;
                        break;
                    }
                }
                registered.push_back(number);
                if (registered.size() >= static_cast<size_t>(ShotListUpdate::EntriesBetweenRequests)) {
                    onRegistered(registered);
                }
            }
            onRegistered(registered);
            return use;
        },
        stopRequested);
    if (end.stopped) {
        outcome.read = S_FALSE;
        return outcome;
    }
    gaveUpAPage_ = pages_.GaveUpAPage() || gaveUpAPage_;
    // Whole: what it did not find is not listed, or was on a page given up.
    if (sought_.empty() || (walk_.IsOver() && !pages_.HasGaps())) {
        if (walk_.IsOver() && !pages_.HasGaps()) {
            lookedFor_.insert(sought_.begin(), sought_.end());
            (gaveUpAPage_ ? outcome.notFound : outcome.notListed).assign(sought_.begin(), sought_.end());
        }
        reading_ = false;
        sought_.clear();
        pages_.ClearGaps();
    }
    outcome.read = ResultOf(end);
    return outcome;
}

}  // namespace Corvane::Model::Service
