#pragma once

// The download manager's two reads of the service's shot feed, both newest
// first (by upload time, which moves when the service changes a shot) and
// page by page, each stopping as soon as a page tells it that the older
// pages hold nothing it has not handled already:
//  - ShotListUpdate registers the shots that are new or changed since they
//    were last registered, and tries again the ones whose registration
//    failed or that are not published yet;
//  - NewShotScan hands on, for auto download, the shots of a date range it
//    has not handed on before.
// The first read of a run reads every page. NewShotScan remembers what it has
// handed on for one run; ShotListUpdate keeps in the repository the entry
// update time each shot was registered whole and published at, so that a new
// run asks the service again only for the shots that changed since (it still
// reads every page: an earlier run may have been cut short). Entries whose
// title is not a shot number are skipped by both (ShotTitleReader), names
// are made from the number.
//
// Threads: the shot-list thread alone; everything they are given is borrowed.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>

#include "framework/logging/LoggerHelper.h"
#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/webservice/IWebService.h"
#include "util/SeenTexts.h"

namespace Corvane::Model::Service {

class ServiceEntryRegistrar;

// A shot entry's title read as its shot number (util::ReadWholeNumber); an
// entry whose title is none, or 0 (which numbers no shot), reads as -1 and
// is logged once, by its title.
class ShotTitleReader {
public:
    explicit ShotTitleReader(quenna::logging::LoggerHelper& logger) : logger_(logger) {}

    int32_t NumberOf(SDK::IShotEntryElement& entry);

private:
    quenna::logging::LoggerHelper& logger_;
    util::SeenTexts refused_;
};

// One page of the shot feed, newest first. hasNextPage: the page names a next one.
HRESULT ReadShotFeedPage(SDK::IWebService& webService, int32_t page, const SDK::CalendarDate* from,
                         const SDK::CalendarDate* to, bool& hasNextPage, quenna::ComPtr<SDK::IDataElementList>& out);

class ShotListUpdate {
public:
    // During an update the auto download and the new-shot requests are served after every this many entries.
    static constexpr int64_t EntriesBetweenRequests = 20;

    ShotListUpdate(Repository::IProxyRepository& repository, std::string serverUrl,
                   quenna::logging::LoggerHelper& logger, ShotTitleReader& titles)
        : repository_(repository), serverUrl_(std::move(serverUrl)), logger_(logger), titles_(titles) {}

    // One update: S_OK (a shot that could not be registered is logged and
    // tried again at the next update); S_FALSE when stopRequested answered
    // true; the failure of a page of the feed, which ends the update.
    // betweenEntries runs after every EntriesBetweenRequests entries.
    HRESULT Run(SDK::IWebService& webService, const std::function<bool()>& stopRequested,
                const std::function<void()>& betweenEntries);

private:
    // A shot registered again at every update until it is whole and published.
    struct Unsettled {
        quenna::ComPtr<SDK::IShotEntryElement> entry;
        int32_t failures = 0;  // updates in a row that failed to register it
    };

    // The service's entry of a shot to try again, asked for by its global
    // shot id: S_OK with entry replaced, S_FALSE when the service lists it no
    // more, a failure (also for an entry without a global shot id) leaves it.
    HRESULT ListedAgain(SDK::IWebService& webService, int32_t number, quenna::ComPtr<SDK::IShotEntryElement>& entry);
    // false when the stop request was seen.
    bool Register(ServiceEntryRegistrar& registrar, ServiceEntryRegistrar& quiet, SDK::IShotEntryElement& entry,
                  int32_t number, const std::function<bool()>& stopRequested);
    // Whether the shot was registered whole at this update time of its entry.
    bool IsSettled(int32_t number, const SDK::AtomDateTime* updated);
    // Keeps the update time a shot was registered whole at; null forgets it.
    void KeepSettled(int32_t number, const SDK::AtomDateTime* updated);
    // The shot's name in the repository.
    std::string ShotName(int32_t number) const;
    // A failed read or write of the kept times costs the shot a registration
    // more, and is logged once an update.
    void NoteKeptTimeFailure(HRESULT code, int32_t number);

    Repository::IProxyRepository& repository_;
    const std::string serverUrl_;
    quenna::logging::LoggerHelper& logger_;
    // Without a logger: the failures of a shot after its first one are not logged again.
    quenna::logging::LoggerHelper quiet_;
    ShotTitleReader& titles_;
    std::map<int32_t, Unsettled> unsettled_;
    // An update of this run has read the feed to its end: a later one may stop early.
    bool wholeFeedRead_ = false;
    bool keptTimeFailureNoted_ = false;
};

class NewShotScan {
public:
    explicit NewShotScan(quenna::logging::LoggerHelper& logger, ShotTitleReader& titles)
        : logger_(logger), titles_(titles) {}

    // Hands each shot of the range (null: that end open) that no earlier read
    // of this run has handed on to onShot, which answers whether it dealt
    // with it (false: hand it on again at the next read). S_OK; S_FALSE when
    // the range holds no shot; the failure of a page.
    HRESULT Read(SDK::IWebService& webService, const SDK::CalendarDate* from, const SDK::CalendarDate* to,
                 const std::function<bool(int32_t number)>& onShot);

private:
    quenna::logging::LoggerHelper& logger_;
    ShotTitleReader& titles_;
    std::unordered_set<int32_t> handled_;
    bool wholeRangeRead_ = false;
};

}  // namespace Corvane::Model::Service
