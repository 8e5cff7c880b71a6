// Seeded scenarios of the download manager against the fake cloud service,
// at the size of a real archive: a few hundred shots in pages of twenty and
// more (a few thousand by hand), so that auto download's first read is
// paced and the update and the registration of the shots asked for go in
// batches; with real clip downloaders and a real SQLite file. Each seed makes
// a service and a run of random steps:
//  - the service changes: shots added, published or deleted between two
//    cycles, or between two page reads of a read under way (the fake's hook);
//    its feeds tell their total of entries or do not;
//  - it fails: one page of the feed, one file, one clip's file list, every
//    file (the file store is down), every call, or everything, with 500, 408,
//    429 and Retry-After, 502, 503, 504, 403, 404, no answer, a dropped or
//    refused connection, or a body that is not XML, for a while or for ever;
//    the account's password changes and comes back (also as an outage ends,
//    and as the program starts);
//  - the user: auto download on or off, shots asked for by number (also ones
//    that never existed, and new ones in batches), stop and start pressed in
//    the middle of a read, the program started again on its database.
// Between steps the test waits for the update's own cycles (its reads of the
// feed's first page) and for counts, never for a time. Then the passing
// faults go, and it checks, in counts, what the user sees:
//  - every shot listed on a page that answers is registered once with its
//    clips; a wanted one (auto download, or asked for) is downloaded byte
//    for byte once published, without a restart; one is in error only where
//    its own file or file list was refused, or failed again and again while
//    others of their kind were served;
//  - the window's boxes, as the application decides them from the events
//    (OutageNotice): one for each outage (of everything, of the calls, of the
//    files), one each time the account is refused, none else;
//  - a refused account stops the reads of the feed until it is accepted;
//  - at rest, the requests a second stay within the idle cost, and a page
//    that fails for ever is no longer asked for;
//  - warnings and errors stay within a few for each failure streak, none
//    comes again and again, and a stop logs none;
//  - the download queue moves while a shot can be downloaded, and something
//    is downloaded;
//  - in some scenarios the service then goes away for good: told once,
//    nothing in error for it, asked again at the rule's pace.
// Rows write out the steps of what users met (Rows()); they run with the
// same checks. A scenario that fails prints its seed, its steps and its counts.
//
// Runs: CI runs the seeds of CiSeeds and the rows (a CTest entry of their
// own). CORVANE_SCENARIO_SEEDS=N runs seeds 1 to N instead, =A:B seeds A to
// B (one seed again: A:A), without the rows; CORVANE_SCENARIO_SHOTS=N makes
// every seed's archive N shots large (=A:B: from A to B);
// CORVANE_SCENARIO_LOG=FOLDER keeps each scenario's whole log there. E.g.
// (with LSAN_OPTIONS as CTest sets it, see README)
//   CORVANE_SCENARIO_SEEDS=40 CORVANE_SCENARIO_SHOTS=3000 build/dev/tests/test_model_feed_scenario

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/Quenna.h"
#include "framework/logging/LoggerHelper.h"
#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/RetryBook.h"
#include "framework/net/RouteRecord.h"
#include "framework/object/TextFormat.h"
#include "model/ModelResultCodes.h"
#include "model/Service/EntryNames.h"
#include "model/Service/PathText.h"
#include "tests/model/Service/CloudServiceTestSupport.h"
#include "tests/model/Service/DownloadTestSupport.h"

namespace {

using namespace Corvane::Model;
using Corvane::Model::Repository::ClipStatus;
using Corvane::Model::Repository::IProxyClipData;
using Corvane::Model::Repository::IProxyShotData;
using Corvane::Model::Repository::ShotStatus;
using Corvane::Model::Service::IProxyDownloadEventListener;
using Corvane::Model::Service::ProxyDownloadManager;
using Corvane::Model::Service::ProxyDownloadSettings;
using Corvane::Model::Service::ShotDownloadProgress;
using corvane::test::DownloadWorkplace;
using corvane::test::Eventually;
using corvane::test::FakeClip;
using corvane::test::FakeCloudData;
using corvane::test::FakeCloudService;
using corvane::test::FakeFault;
using corvane::test::FakeFaultPlace;
using corvane::test::FakeFeedRead;
using corvane::test::FakeFile;
using corvane::test::FakeOutageScope;
using corvane::test::FakeRoute;
using corvane::test::FakeShot;
using corvane::test::FakeTime;
using corvane::test::HttpFault;
using corvane::test::HttpTestServer;
using corvane::test::RecordedRequest;
using corvane::test::ShotStore;
using quenna::ComPtr;

// Failures of a resource while others of its kind are served before it is given up.
constexpr int32_t GiveUpAfterFailures = quenna::net::RetryBook::GiveUpAfter;

// ------------------------------------------------------------------ Runs

// With the rows they walk every kind of step, answer and user action: an
// outage of the calls, of everything and the account refused as it ends,
// files and file lists failing for a while and for ever, new shots asked for
// with a stop during their registration (2); auto download off, the file
// store down, pages failing for ever, the service gone for good (4); a
// restart with the old password, a refusal and a 429 with Retry-After on
// files, changes between two page reads (7). CORVANE_SCENARIO_SEEDS runs others.
constexpr uint32_t CiSeeds[] = {2, 4, 7};

// "N" gives N to N, "A:B" A to B; false for anything else.
bool ReadRange(std::string_view text, uint32_t& from, uint32_t& to) {
    const auto read = [](std::string_view part, uint32_t& value) {
        return !part.empty() && std::from_chars(part.data(), part.data() + part.size(), value).ec == std::errc();
    };
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (!read(text, to)) return false;
        from = to;
        return true;
    }
    return read(text.substr(0, colon), from) && read(text.substr(colon + 1), to) && from <= to;
}

// The seeds to run: CiSeeds, or those CORVANE_SCENARIO_SEEDS names ("N": 1 to N, "A:B": A to B).
std::vector<uint32_t> ScenarioSeeds() {
    const char* text = std::getenv("CORVANE_SCENARIO_SEEDS");
    if (text == nullptr || *text == '\0') return {std::begin(CiSeeds), std::end(CiSeeds)};
    uint32_t from = 0;
    uint32_t to = 0;
    std::vector<uint32_t> seeds;
    if (ReadRange(text, from, to)) {
        if (std::string_view(text).find(':') == std::string_view::npos) from = 1;
        for (uint32_t seed = from; seed <= to && seed != 0; ++seed) seeds.push_back(seed);
    }
    if (seeds.empty()) std::cerr << "CORVANE_SCENARIO_SEEDS=" << text << " names no seed (N or A:B).\n";
    return seeds;
}

// How many shots an archive has: a few hundred, past every batch and pace
// of the reads; CORVANE_SCENARIO_SHOTS ("N", "A:B") by hand.
void ArchiveSize(uint32_t& from, uint32_t& to) {
    from = 180;
    to = 300;
    const char* text = std::getenv("CORVANE_SCENARIO_SHOTS");
    if (text != nullptr && *text != '\0' && !ReadRange(text, from, to)) {
        std::cerr << "CORVANE_SCENARIO_SHOTS=" << text << " names no size (N or A:B); a few hundred it is.\n";
        from = 180;
        to = 300;
    }
}

// ------------------------------------------------------------- Counts

// The client gives up on an answer that has not begun after this; the
// fake's "nothing" answers begin later (after StalledAnswer).
constexpr std::chrono::seconds ClientRequestLimit{3};
constexpr std::chrono::seconds StalledAnswer{6};
// Reads of the feed's first page that the download queue may stand still
// while a shot can be downloaded (outside outages).
constexpr size_t StandStillReads = 80;
// Cycles without any change that end the wait for the settled state: longer
// than the update waits before it looks at a shot not published yet again,
// at the pauses a short run reaches.
constexpr size_t StillSettledReads = 90;
// Requests that must have met an outage (of everything, the calls or the
// files) before it ends, once it has been told: the work under way has
// asked again and again meanwhile.
constexpr int OutageRequests = 12;
// REST requests after a refused account was told before the password comes
// back: the account is asked again meanwhile.
constexpr size_t RefusedRequests = 3;
// At rest: the time the requests are counted over. Only maxima are checked
// against it: a slow machine asks less.
constexpr std::chrono::seconds RestTime{12};
// The update period of every scenario, which is also the longest delay of
// the retry rule: a page that keeps failing is asked for about once a period
// by each reader (each asks its own query).
constexpr int32_t UpdatePeriod = 1;
// Page faults, file faults and file list faults that fail for ever, at most.
constexpr int MostLastingFaults = 3;

// ------------------------------------------------------------ Answers

enum class Answer { Status500, Status408, Status429, Status502, Status503, Status504, Status403, Status404, Nothing,
                    Dropped, NotXml };

const char* AnswerText(Answer answer) {
    switch (answer) {
        case Answer::Status500: return "500";
        case Answer::Status408: return "408";
        case Answer::Status429: return "429";
        case Answer::Status502: return "502";
        case Answer::Status503: return "503";
        case Answer::Status504: return "504";
        case Answer::Status403: return "403";
        case Answer::Status404: return "404";
        case Answer::Nothing: return "nothing";
        case Answer::Dropped: return "a dropped connection";
        case Answer::NotXml: return "no XML";
    }
    return "";
}

// A refusal that asking again cannot change.
bool RefusesForGood(Answer answer) { return answer == Answer::Status403 || answer == Answer::Status404; }

FakeFault FaultOf(Answer answer, int retryAfter) {
    FakeFault fault;
    switch (answer) {
        case Answer::Status500: fault.status = 500; break;
        case Answer::Status408: fault.status = 408; break;
        case Answer::Status429: fault.status = 429; break;
        case Answer::Status502: fault.status = 502; break;
        case Answer::Status503: fault.status = 503; break;
        case Answer::Status504: fault.status = 504; break;
        case Answer::Status403: fault.status = 403; break;
        case Answer::Status404: fault.status = 404; break;
        case Answer::Nothing:
            fault.status = 503;
            fault.delay = StalledAnswer;
            break;
        case Answer::Dropped:
            fault.transfer = HttpFault::DropConnection;
            fault.afterBytes = 0;
            break;
        case Answer::NotXml: fault.unparsable = true; break;
    }
    fault.retryAfterSeconds = retryAfter;
    return fault;
}

// -------------------------------------------------------------- Steps

enum class StepKind {
    AddShot,
    PublishShot,
    DeleteShot,
    ChangeMidRead,  // shots deleted or added between two page reads of a read under way
    PageFault,
    FileFault,
    FileListFault,
    FileStorm,  // every file fails: the file store is down
    CallStorm,  // every call fails
    Outage,     // everything fails
    AccountRefused,
    AskForShots,
    AskForNewShots,  // shots added and asked for at once, before any read has registered them
    StopAndStart,
    Restart,  // the program started again on its database
};

struct Step {
    StepKind kind = StepKind::AddShot;
    std::vector<int32_t> numbers;  // the shots it names
    bool published = false;        // AddShot
    bool add = false;              // ChangeMidRead: adds shots (else deletes them)
    int32_t page = 0;              // PageFault: the first of `pages`
    int32_t pages = 1;
    Answer answer = Answer::Status500;
    int retryAfter = 0;
    bool refused = false;   // Outage: connections are refused
    int32_t reads = 0;      // faults of one resource: for this many requests; 0: for ever
    int32_t clip = 0;       // FileFault, FileListFault
    std::string file;       // FileFault
    bool priority = false;  // AskForShots
    bool refusedAfter = false;  // Outage: the account is refused as it ends
    bool wrongPassword = false;  // Restart: the password has changed meanwhile
    bool stopInside = false;     // AskForNewShots: stop and start pressed during their registration
    // DeleteShot (no number given): one on a page auto download's paced first read has read already.
    bool aimAtFirstRead = false;
    bool skipped = false;        // FileStorm: nothing was to be downloaded, so nothing met it
    std::string seen;            // what the step met ("page 3, queued; told")
    size_t lines = 0;            // warnings and errors from this step to the next

    std::string Text() const {
        std::ostringstream text;
        const auto numbers = [&] {
            std::string list;
            for (size_t i = 0; i < this->numbers.size() && i < 8; ++i) list += " " + std::to_string(this->numbers[i]);
            if (this->numbers.size() > 8) list += " ... (" + std::to_string(this->numbers.size()) + ")";
            return list;
        };
        const auto lasting = [&] { return reads > 0 ? " for " + std::to_string(reads) + " requests" : " for ever"; };
        const std::string answerText = std::string(AnswerText(answer)) +
                                       (retryAfter > 0 ? " (Retry-After " + std::to_string(retryAfter) + ")" : "");
        switch (kind) {
            case StepKind::AddShot: text << "add shot" << numbers() << (published ? " (published)" : " (unpublished)"); break;
            case StepKind::PublishShot: text << "publish shot" << numbers(); break;
            case StepKind::DeleteShot: text << "delete shot" << numbers(); break;
            case StepKind::ChangeMidRead:
                text << (add ? "add" : "delete") << " shots between two page reads:" << numbers();
                break;
            case StepKind::PageFault:
                text << "page " << page;
                if (pages > 1) text << "-" << page + pages - 1;
                text << " answers " << answerText << lasting();
                break;
            case StepKind::FileFault:
                text << "file " << clip << "/" << file << " of shot" << numbers() << " answers " << answerText
                     << lasting();
                break;
            case StepKind::FileListFault:
                text << "file list of clip " << clip << " of shot" << numbers() << " answers " << answerText
                     << lasting();
                break;
            case StepKind::FileStorm: text << "every file answers " << answerText; break;
            case StepKind::CallStorm: text << "every call answers " << answerText; break;
            case StepKind::Outage:
                text << "outage: " << (refused ? "connections are refused" : "everything answers " + answerText);
                if (refusedAfter) text << ", then the account is refused";
                break;
            case StepKind::AccountRefused: text << "the password changes, then comes back"; break;
            case StepKind::AskForShots: text << "ask for shots" << numbers() << (priority ? " first" : ""); break;
            case StepKind::AskForNewShots:
                text << "add and ask for new shots" << numbers() << (stopInside ? ", stop and start meanwhile" : "");
                break;
            case StepKind::StopAndStart: text << "stop and start"; break;
            case StepKind::Restart: text << "start the program again" << (wrongPassword ? " with the password changed" : ""); break;
        }
        if (!seen.empty()) text << " (" << seen << ")";
        return text.str();
    }
};

// A scenario: a seed's random steps, or a row's steps written out (their
// targets are picked as they come); the service and the user as the row
// gives them, else as the seed picks them.
struct Scenario {
    std::string name;
    uint32_t seed = 1;
    std::vector<Step> steps;  // none: the seed's random steps
    int shots = 0;            // 0: the seed picks
    int autoDownload = -1;    // -1: the seed picks
    int parallel = 0;         // 0: the seed picks
    int lastingOutage = -1;   // at the end, the service goes away for good: -1 the seed picks, 0 no, 1 yes
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

std::vector<Scenario> SeedScenarios() {
    std::vector<Scenario> scenarios;
    for (const uint32_t seed : ScenarioSeeds()) {
        Scenario scenario;
        scenario.name = "seed" + std::to_string(seed);
        scenario.seed = seed;
        scenarios.push_back(scenario);
    }
    return scenarios;
}

Step StepOf(StepKind kind, Answer answer = Answer::Status500) {
    Step step;
    step.kind = kind;
    step.answer = answer;
    step.published = true;
    return step;
}

// Rows written out for what users met, each on an archive large enough that
// auto download's first read is paced and its pages come in batches.
std::vector<Scenario> Rows() {
    std::vector<Scenario> rows;
    // Every file answers 500 while the archive is downloaded, then the file
    // store is down (503) while calls answer: an outage of the files each time.
    rows.push_back({"EveryFileFailsWhileTheArchiveComes", 101,
                    {StepOf(StepKind::FileStorm, Answer::Status500), StepOf(StepKind::AddShot),
                     StepOf(StepKind::FileStorm, Answer::Status503)},
                    120, 1, 2});
    // The password changes on the service in the middle of a run, and at a start.
    rows.push_back({"ThePasswordChangesWhileTheArchiveComes", 102, {StepOf(StepKind::AccountRefused)}, 120, 1, 1});
    Step restart = StepOf(StepKind::Restart);
    restart.wrongPassword = true;
    rows.push_back({"TheProgramStartsAgainWithTheOldPassword", 103, {StepOf(StepKind::AddShot), restart}, 100, 1, 2});
    // The service goes away and, as it comes back, refuses the account.
    Step outage = StepOf(StepKind::Outage, Answer::Status503);
    outage.refused = true;
    outage.refusedAfter = true;
    rows.push_back({"TheAccountIsRefusedAsAnOutageEnds", 104, {outage}, 100, 1, 1});
    // The first two pages fail for a few reads while the others answer,
    // which is no outage; then the service goes away, which is one.
    Step firstPages = StepOf(StepKind::PageFault, Answer::Status503);
    firstPages.page = 1;
    firstPages.pages = 2;
    firstPages.reads = 4;
    rows.push_back({"TwoPagesFailThenTheServiceGoesAway", 108, {firstPages, StepOf(StepKind::Outage, Answer::Nothing)},
                    100, 0, 1});
    // A page auto download's read walks fails for ever.
    Step page = StepOf(StepKind::PageFault, Answer::Status500);
    page.page = 2;
    rows.push_back({"APageFailsForEverUnderAutoDownload", 105, {page, StepOf(StepKind::AddShot)}, 100, 1, 2});
    // A shot on a page auto download's paced first read has read is deleted:
    // the shots after it move up a place.
    Step deleted = StepOf(StepKind::DeleteShot);
    deleted.aimAtFirstRead = true;
    rows.push_back({"AShotIsDeletedDuringThePacedFirstRead", 106, {deleted}, 160, 1, 1});
    // Stop pressed while the shots asked for are registered, in batches.
    Step asked = StepOf(StepKind::AskForNewShots);
    asked.stopInside = true;
    rows.push_back({"StopWhileShotsAskedForAreRegistered", 107, {asked}, 120, 1, 2});
    for (Scenario& row : rows) row.lastingOutage = 0;
    return rows;
}

// What the steps did to one shot.
struct ShotFacts {
    bool added = false;           // by a step: watched closely once registered
    bool publishedLater = false;  // by a step
    bool askedFor = false;
    bool deleted = false;
};

// A fault set on one clip's file or file list.
struct ClipFault {
    int32_t shot = 0;
    int32_t clip = 0;
    FakeFaultPlace place{FakeRoute::File};
    std::string path;  // what its requests ask for
    bool transfer = true;  // a file (else the clip's file list)
    bool lasting = false;
    bool refusal = false;  // refused for good
    size_t from = 0;       // where it was set in the traffic
};

// A time when the fake failed a whole kind, or refused the account, as a range of the traffic.
struct FailureWindow {
    FakeOutageScope scope = FakeOutageScope::Everything;
    bool account = false;
    size_t from = 0;
    size_t to = SIZE_MAX;
};

// The feed's order: newest upload first, as the fake serves it.
std::vector<int32_t> FeedOrder(const FakeCloudData& data) {
    std::vector<const FakeShot*> shots;
    for (const FakeShot& shot : data.shots) shots.push_back(&shot);
    std::stable_sort(shots.begin(), shots.end(), [](const FakeShot* a, const FakeShot* b) {
        return a->uploaded.utcSeconds > b->uploaded.utcSeconds;
    });
    std::vector<int32_t> numbers;
    for (const FakeShot* shot : shots) numbers.push_back(shot->number);
    return numbers;
}

FakeTime Newest(const FakeCloudData& data) {
    FakeTime newest = data.shots.empty() ? FakeTime{} : data.shots.front().uploaded;
    for (const FakeShot& shot : data.shots) {
        if (shot.uploaded.utcSeconds > newest.utcSeconds) newest = shot.uploaded;
    }
    return newest;
}

// ------------------------------------------------------------- Window

// The window as the application makes it of the download manager's events:
// a box for each.
class ScenarioWindow final : public IProxyDownloadEventListener {
public:
    // The window of a program run (while its manager is stopped).
    void NewRun(ComPtr<quenna::net::IHttpAnswerRecord> /*record*/) {}

    void OnStatusChanged(int64_t /*shotId*/, int32_t /*shotNumber*/, int32_t /*status*/, bool /*flag*/) override {}

    void OnProgress(int64_t /*shotId*/, int32_t /*shotNumber*/, const ShotDownloadProgress* /*progress*/) override {}

    void OnUploadDateFilled(int64_t /*shotId*/, int32_t /*shotNumber*/) override {}

    void OnError(int32_t code) override {
        std::lock_guard<std::mutex> lock(mutex_);
        boxes_.push_back(code);
    }

    std::vector<int32_t> Boxes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return boxes_;
    }
    // The boxes that tell of an outage, and the others.
    size_t OutageBoxes() const {
        const std::vector<int32_t> boxes = Boxes();
        return static_cast<size_t>(std::count(boxes.begin(), boxes.end(), CORVANE_E_SERVICE_UNREACHABLE));
    }
    size_t OtherBoxes() const { return Boxes().size() - OutageBoxes(); }

private:
    mutable std::mutex mutex_;
    std::vector<int32_t> boxes_;
};

// ------------------------------------------------------------ Traffic

enum class Asked { Login, Feed, ShotLook, ClipFeed, FileList, ClipMetadata, File, TrafficReport, Other };

// A recorded request, as the scenario tells requests apart.
struct Request {
    Asked asked = Asked::Other;
    bool call = false;        // below /rest/: it needs the account
    bool authorized = false;  // it carried the account
    bool autoDownload = false;  // a read of the feed with auto download's range
    int32_t page = 1;
    int32_t shot = 0;  // a shot's clip feed
    int32_t clip = 0;  // a clip's file list, metadata or file
    std::string path;
};

Request Classify(const RecordedRequest& recorded) {
    Request request;
    request.path = recorded.path;
    request.call = recorded.path.rfind("/rest/", 0) == 0;
    request.authorized = !recorded.Header("Authorization").empty();
    const std::vector<std::string> segments = HttpTestServer::PathSegments(recorded.path);
    const auto number = [](const std::string& text) {
        int32_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    if (recorded.path == "/rest/services") {
        request.asked = Asked::Login;
    } else if (recorded.path == "/rest/shots/atom") {
        request.asked = Asked::Feed;
        for (const auto& [name, value] : HttpTestServer::QueryItems(recorded.target)) {
            if (name == "page") request.page = std::max(number(value), 1);
            if (name == "fromdate") request.autoDownload = true;
            if (name == "global_shot_id") request.asked = Asked::ShotLook;
        }
    } else if (segments.size() == 4 && segments[0] == "rest" && segments[1] == "shots") {
        request.asked = Asked::ClipFeed;
        request.shot = number(segments[2]);
    } else if (segments.size() == 4 && segments[0] == "rest" && segments[1] == "clips") {
        request.asked = Asked::FileList;
        request.clip = number(segments[2]);
    } else if (segments.size() >= 3 && segments[0] == "rest" && segments[1] == "clips_metadata") {
        request.asked = Asked::ClipMetadata;
        request.clip = number(segments[2]);
    } else if (segments.size() == 3 && segments[0] == "files") {
        request.asked = Asked::File;
        request.clip = number(segments[1]);
    } else if (recorded.path == "/rest/trafficreport") {
        request.asked = Asked::TrafficReport;
    }
    return request;
}

// Every request the fake recorded, classified once, read as it grows. The
// test's thread only.
class Traffic {
public:
    explicit Traffic(FakeCloudService& fake) : fake_(fake) {}

    const std::vector<Request>& All() {
        for (const RecordedRequest& recorded : fake_.Server().Requests(all_.size())) {
            all_.push_back(Classify(recorded));
            const Request& request = all_.back();
            if (request.asked == Asked::Feed && request.page <= firstPage_ && request.authorized) ++firstPageReads_;
        }
        return all_;
    }
    size_t Size() { return All().size(); }
    // The reads so far of the feed's first page, by any of its readers (of
    // any page up to the first that does not fail for ever, which a reader
    // reads when it gives up one that does): the cycles of the shot-list thread.
    size_t FirstPageReads() {
        All();
        return firstPageReads_;
    }
    // The first page that does not fail for ever, from now on.
    void SetFirstPage(int32_t page) {
        All();
        firstPage_ = page;
    }
    template <class Predicate>
    size_t Count(size_t from, Predicate&& counted) {
        const std::vector<Request>& all = All();
        return static_cast<size_t>(
            std::count_if(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end(), counted));
    }

private:
    FakeCloudService& fake_;
    std::vector<Request> all_;
    int32_t firstPage_ = 1;
    size_t firstPageReads_ = 0;
};

// What a step that changes shots between two page reads arms the fake's hook with.
struct MidReadChange {
    std::mutex mutex;
    bool armed = false;
    bool fired = false;
    bool add = false;
    bool byAutoDownload = false;  // only as auto download reads (its first read hands the archive on paced)
    int count = 1;
    int32_t perPage = 20;
    std::mt19937 random;
    int32_t page = 0;  // the page asked for when it fired
    bool autoDownload = false;  // by auto download's read
    std::vector<int32_t> numbers;
};

// ------------------------------------------------------------ Fixture

class FeedScenario : public ::testing::TestWithParam<Scenario> {
protected:
    FeedScenario() : seed_(GetParam().seed), random_(seed_), place_(Options()) {
        autoDownload_ = GetParam().autoDownload >= 0 ? GetParam().autoDownload == 1 : Chance(70);
        parallel_ = GetParam().parallel > 0 ? GetParam().parallel : Pick(1, 2);
        place_.listener = &window_;
        PrepareClient();
        window_.NewRun(AnswerRecord());
        place_.fake.SetShotFeedHook([this](const FakeFeedRead& read, FakeCloudData& data) { ChangeMidRead(read, data); });
        NoteShots();
        KeepLogIfAsked();
    }
    ~FeedScenario() override {
        place_.manager->Stop(-1);
        place_.fake.SetShotFeedHook(nullptr);
    }

    // Every scenario tells its seed and steps; CTest shows them only when it fails.
    void TearDown() override { std::cout << Story(); }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool Chance(int percent) { return Pick(1, 100) <= percent; }
    // The plan of a seed (its steps' kinds, answers and lengths) comes from
    // a draw of its own, so that a seed walks the same kinds of step whatever
    // a busy machine made of the targets.
    int Plan(int low, int high) { return std::uniform_int_distribution<int>(low, high)(plan_); }
    bool PlanChance(int percent) { return Plan(1, 100) <= percent; }
    template <class T>
    const T& PickOf(const std::vector<T>& items) {
        return items[static_cast<size_t>(Pick(0, static_cast<int>(items.size()) - 1))];
    }

    FakeCloudService::Options Options() {
        uint32_t from = 0;
        uint32_t to = 0;
        ArchiveSize(from, to);
        const int shots = Pick(static_cast<int>(from), static_cast<int>(to));
        FakeCloudService::Options options =
            DownloadWorkplace::FakeOptions(GetParam().shots > 0 ? GetParam().shots : shots);
        options.data.seed = seed_;
        options.data.clipsPerShot = Pick(1, 2);
        options.data.mediaSize = 3000;
        options.shotsPerPage = Pick(20, 25);
        options.feedTotals = Chance(70);
        perPage_ = options.shotsPerPage;
        return options;
    }

    ProxyDownloadSettings Settings() const {
        ProxyDownloadSettings settings = place_.Settings();
        settings.UpdatePeriod = UpdatePeriod;
        settings.ParallelDownloadClips = parallel_;
        settings.AutoDownload = autoDownload_ ? 1 : 0;
        // The whole feed; the range makes auto download's reads tell themselves apart.
        settings.StartDate = {2000, 1, 1, 0, 0, 0, 0};
        return settings;
    }

    // CORVANE_SCENARIO_LOG=FOLDER: the whole log of each scenario, its steps
    // among its lines, goes to a file there (named after the scenario).
    void KeepLogIfAsked() {
        const char* folder = std::getenv("CORVANE_SCENARIO_LOG");
        if (folder == nullptr || *folder == '\0') return;
        ComPtr<quenna::logging::IFileLogSink> file;
        ComPtr<quenna::logging::ILogSink> sink;
        if (FAILED(Quenna_CreateInstance(quenna::CLSID_FileLogSink, quenna::logging::IFileLogSink::Iid,
                                         file.PutVoid())) ||
            FAILED(quenna::QueryInterfaceAs(file.Get(), sink.Put()))) {
            return;
        }
        file->SetDirectory(folder);
        file->SetFilePrefix((GetParam().name + "_").c_str());
        place_.log.Manager()->AddSink(sink.Get(), 0);
        stepLog_.Bind(place_.log.Manager(), "Scenario");
    }

    void PrepareClient() {
        place_.client->SetDefaultLimits(ClientRequestLimit, std::chrono::seconds(60));
        place_.client->SetLogManager(place_.log.Manager());
        place_.webService->SetLogManager(place_.log.Manager());
    }

    ComPtr<quenna::net::IHttpAnswerRecord> AnswerRecord() const {
        ComPtr<quenna::net::IHttpAnswerRecord> record;
        quenna::QueryInterfaceAs(place_.webService.Get(), record.Put());
        return record;
    }

    HRESULT StartRun() {
        runFrom_ = traffic_.Size();
        return place_.Start(Settings(), DownloadWorkplace::ClipTasks::Real,
                            runStore_ ? runStore_->Repository() : nullptr);
    }

    // --- Counting ---

    size_t Warnings() { return place_.log.MessagesFrom(quenna::logging::LogLevelWarn).size(); }
    std::vector<std::string> WarningsSince(size_t from) {
        std::vector<std::string> lines = place_.log.MessagesFrom(quenna::logging::LogLevelWarn);
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
        return lines;
    }
    // The readers of the feed that read its first page once a cycle.
    size_t Readers() const { return autoDownload_ ? 2 : 1; }

    // Remembers the clips of the shots listed now, so that requests can be
    // told by shot after the shot has gone.
    void NoteShots() {
        for (const FakeShot& shot : place_.fake.Data().shots) {
            for (const FakeClip& clip : shot.clips) shotOfClip_[clip.number] = shot.number;
        }
    }
    int32_t ShotNamed(const Request& request) const {
        if (request.shot != 0) return request.shot;
        const auto found = shotOfClip_.find(request.clip);
        return found != shotOfClip_.end() ? found->second : 0;
    }

    // --- The store ---

    // The repository object of the run under way, which the test reads as the window does.
    Corvane::Model::Repository::IProxyRepository* Repository() const {
        return runStore_ ? runStore_->Repository() : place_.store.Repository();
    }
    ComPtr<IProxyShotData> Stored(int32_t number) const {
        ComPtr<IProxyShotData> shot;
        const std::string name = Service::MakeShotName(place_.fake.BaseUrl(), std::to_string(number));
        if (Repository()->GetShotByName(name.c_str(), shot.Put()) != S_OK) shot.Reset();
        return shot;
    }
    std::vector<ComPtr<IProxyClipData>> ClipsOf(int64_t shotId) const {
        ComPtr<Corvane::Model::Repository::IRepositoryDataList> list;
        std::vector<ComPtr<IProxyClipData>> clips;
        Repository()->GetClipsByShotId(shotId, list.Put());
        for (int32_t i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<IProxyClipData> clip;
            if (SUCCEEDED(quenna::QueryInterfaceAs(list->GetAt(i), clip.Put()))) clips.push_back(clip);
        }
        return clips;
    }
    std::string StateOf(int32_t number) {
        const FakeCloudData data = place_.fake.Data();
        const std::vector<int32_t> order = FeedOrder(data);
        const auto at = std::find(order.begin(), order.end(), number);
        std::string state = at != order.end() ? "page " + std::to_string((at - order.begin()) / perPage_ + 1)
                                              : std::string("not listed");
        bool asked = false;
        place_.manager->IsShotRequested(number, &asked);
        const ComPtr<IProxyShotData> shot = Stored(number);
        if (asked) return state + ", asked for";
        if (!shot) return state + ", not registered";
        switch (shot->GetStatus()) {
            case ShotStatus::None: return state + ", registered";
            case ShotStatus::Requested: return state + ", queued";
            case ShotStatus::Downloading: return state + ", downloading";
            case ShotStatus::Downloaded: return state + ", downloaded";
            case ShotStatus::Error: return state + ", in error";
            default: return state + ", status " + std::to_string(static_cast<int>(shot->GetStatus()));
        }
    }
    ComPtr<IProxyClipData> StoredClip(int32_t clip) const {
        ComPtr<IProxyClipData> stored;
        const std::string name = Service::MakeClipName(place_.fake.BaseUrl(), std::to_string(clip));
        if (Repository()->GetClipByName(name.c_str(), stored.Put()) != S_OK) stored.Reset();
        return stored;
    }
    bool ClipDownloaded(int32_t clip) const {
        const ComPtr<IProxyClipData> stored = StoredClip(clip);
        return stored && stored->GetStatus() == ClipStatus::Downloaded;
    }
    size_t DownloadedClips() {
        size_t count = 0;
        for (const auto& [clip, shot] : shotOfClip_) count += ClipDownloaded(clip) ? 1 : 0;
        return count;
    }
    bool AllClipsDownloaded(IProxyShotData& shot) const {
        for (const ComPtr<IProxyClipData>& clip : ClipsOf(shot.GetId())) {
            if (clip->GetStatus() != ClipStatus::Downloaded) return false;
        }
        return true;
    }

    // --- Expectations ---

    // The pages that fail for ever now (each fault set on a page replaces the one before).
    std::set<int32_t> FailingPages() const {
        std::map<int32_t, int32_t> faults;
        for (const Step& step : steps_) {
            if (step.kind != StepKind::PageFault) continue;
            for (int32_t page = step.page; page < step.page + step.pages; ++page) faults[page] = step.reads;
        }
        std::set<int32_t> pages;
        for (const auto& [page, reads] : faults) {
            if (reads == 0) pages.insert(page);
        }
        return pages;
    }
    bool Wanted(int32_t number) const {
        const auto facts = facts_.find(number);
        return autoDownload_ || (facts != facts_.end() && facts->second.askedFor);
    }
    const ShotFacts& FactsOf(int32_t number) { return facts_[number]; }

    // Whether the traffic at index was served a whole kind's failure or a refused account.
    bool InFailureWindow(size_t index, bool call) const {
        for (const FailureWindow& window : failureWindows_) {
            if (index < window.from || index >= window.to) continue;
            if (window.account && call) return true;
            if (!window.account && (window.scope == FakeOutageScope::Everything ||
                                    (window.scope == FakeOutageScope::Calls) == call)) {
                return true;
            }
        }
        return false;
    }
    // Whether a request was (as far as the fake's faults tell) served: no
    // fault of its resource and no failure of its whole kind.
    bool Served(size_t index, const Request& request) {
        if (InFailureWindow(index, request.call)) return false;
        for (const ClipFault& fault : clipFaults_) {
            if (request.path == fault.path) return false;
        }
        if (request.asked == Asked::Feed) return FailingPages().count(request.page) == 0;
        return true;
    }
    // The failures of a clip's file or file list that came while others of
    // their kind were served since its failure before: what the retry rule counts.
    int32_t CountedFailures(const ClipFault& fault) {
        const std::vector<Request>& all = traffic_.All();
        int32_t failures = 0;
        int32_t counted = 0;
        bool othersServed = false;
        for (size_t i = fault.from; i < all.size(); ++i) {
            if (all[i].path == fault.path) {
                if (++failures > 1 && othersServed) ++counted;
                othersServed = false;
            } else if ((all[i].asked == Asked::File) == fault.transfer && Served(i, all[i])) {
                othersServed = true;
            }
        }
        return counted;
    }

    // What a shot's own faults leave it: refused (in error at once), given
    // up (in error), maybe given up, or none.
    enum class OwnFailure { None, Failing, MaybeGivenUp, GivenUp, Refused };  // the worst last
    OwnFailure OwnFailureOf(int32_t number) {
        OwnFailure worst = OwnFailure::None;
        for (const ClipFault& fault : clipFaults_) {
            if (fault.shot != number || place_.fake.FaultMet(fault.place) == 0) continue;
            if (fault.refusal) return OwnFailure::Refused;
            if (!fault.lasting) continue;
            const int32_t counted = CountedFailures(fault);
            // The order of two requests in the record and the client's
            // numbering of sends may differ by one on a busy machine.
            const OwnFailure failure = counted >= GiveUpAfterFailures + 2   ? OwnFailure::GivenUp
                                       : counted >= GiveUpAfterFailures - 2 ? OwnFailure::MaybeGivenUp
                                                                            : OwnFailure::Failing;
            worst = std::max(worst, failure);
        }
        return worst;
    }

    // What does not hold yet of the settled state; empty once it all does.
    std::vector<std::string> Unsettled() {
        std::vector<std::string> unmet;
        const FakeCloudData data = place_.fake.Data();
        const std::vector<int32_t> order = FeedOrder(data);
        const std::set<int32_t> failing = FailingPages();
        for (size_t index = 0; index < order.size(); ++index) {
            const int32_t page = static_cast<int32_t>(index) / perPage_ + 1;
            CheckListed(*data.FindShot(order[index]), page, failing.count(page) != 0, unmet);
        }
        for (const auto& [number, facts] : facts_) {
            if (!facts.deleted || data.FindShot(number) != nullptr) continue;
            const ComPtr<IProxyShotData> shot = Stored(number);
            if (shot && (shot->GetStatus() == ShotStatus::Requested || shot->GetStatus() == ShotStatus::Downloading) &&
                !AllClipsDownloaded(*shot)) {
                unmet.push_back("shot " + std::to_string(number) + ", deleted, is still being downloaded");
            }
        }
        for (const int32_t number : AskedForThoughGone()) {
            unmet.push_back("shot " + std::to_string(number) + ", not listed, is still asked for");
        }
        for (const int32_t number : unknown_) {
            if (Stored(number)) unmet.push_back("shot " + std::to_string(number) + ", which never existed, is registered");
        }
        return unmet;
    }

    // A shot listed on a page that answers: registered with its clips;
    // downloaded when wanted and published where the update looks; in error
    // only when its own file or file list was refused or given up. One on a
    // page that fails for ever may be unknown, or known and never handed on;
    // once it was requested, the same holds as for any other.
    void CheckListed(const FakeShot& listed, int32_t page, bool pageFails, std::vector<std::string>& unmet) {
        const std::string name = "shot " + std::to_string(listed.number) + " (page " + std::to_string(page) + ")";
        const ComPtr<IProxyShotData> shot = Stored(listed.number);
        if (!shot) {
            if (!pageFails) unmet.push_back(name + " is not registered");
            return;
        }
        if (pageFails && shot->GetStatus() == ShotStatus::None) return;
        const size_t clips = ClipsOf(shot->GetId()).size();
        if (clips != listed.clips.size() && !pageFails) {
            unmet.push_back(name + " has " + std::to_string(clips) + " clips stored, " +
                            std::to_string(listed.clips.size()) + " listed");
        }
        const ShotFacts& facts = FactsOf(listed.number);
        const ShotStatus status = shot->GetStatus();
        const std::string statusText = " (status " + std::to_string(static_cast<int>(status)) + ")";
        if (!Wanted(listed.number)) {
            if (status != ShotStatus::None) {
                unmet.push_back(name + " was never asked for, but has a download state" + statusText);
            }
            return;
        }
        const OwnFailure own = OwnFailureOf(listed.number);
        if (status == ShotStatus::Error && own != OwnFailure::Refused && own != OwnFailure::GivenUp &&
            own != OwnFailure::MaybeGivenUp) {
            unmet.push_back(name + " is in error, though none of its own files or file lists was refused or kept "
                                   "failing while others were served");
            return;
        }
        if (own == OwnFailure::Refused || own == OwnFailure::GivenUp) {
            if (status != ShotStatus::Error && !AllClipsDownloaded(*shot)) {
                unmet.push_back(name + ", whose own file or file list was " +
                                (own == OwnFailure::Refused ? "refused" : "given up") + ", is not in error" + statusText);
            }
            return;
        }
        if (own != OwnFailure::None) return;  // still asked for at the rule's pace, or given up
        if (!listed.published) {
            if (status == ShotStatus::Downloaded) unmet.push_back(name + " is downloaded, but not published");
        } else if (facts.added || !facts.publishedLater) {
            // Published where the update looks: from the start, or while watched as a new shot.
            if (status != ShotStatus::Downloaded) unmet.push_back(name + " is not downloaded" + statusText);
        }
    }

    // The shots the feed does not list (any more) whose requests wait in the
    // queue. A request under way is out of the queue for a moment.
    std::set<int32_t> AskedForThoughGone() {
        std::set<int32_t> numbers = unknown_;
        const FakeCloudData data = place_.fake.Data();
        for (const auto& [number, facts] : facts_) {
            if (data.FindShot(number) == nullptr) numbers.insert(number);
        }
        std::set<int32_t> asked;
        for (const int32_t number : numbers) {
            bool found = false;
            place_.manager->IsShotRequested(number, &found);
            if (found) asked.insert(number);
        }
        return asked;
    }

    // The media of each clip of every downloaded shot, byte for byte as the fake serves it.
    void CheckBytes() {
        const FakeCloudData data = place_.fake.Data();
        size_t downloaded = 0;
        for (const FakeShot& listed : data.shots) {
            const ComPtr<IProxyShotData> shot = Stored(listed.number);
            if (!shot || shot->GetStatus() != ShotStatus::Downloaded) continue;
            ++downloaded;
            for (const FakeClip& clip : listed.clips) {
                const ComPtr<IProxyClipData> stored = StoredClip(clip.number);
                if (!stored || stored->GetShotID() != shot->GetId()) {
                    ADD_FAILURE() << "Shot " << listed.number << ": clip " << clip.number << " is not stored with it";
                    continue;
                }
                const std::string content =
                    corvane::test::ReadFile(Service::Join(place_.downloads, stored->GetAssetPath()));
                if (content != HttpTestServer::GeneratedBytes(0, clip.MainMedia()->generatedSize)) {
                    ADD_FAILURE() << "Shot " << listed.number << ": the media of clip " << clip.number
                                  << " is not as served (" << content.size() << " bytes)";
                }
            }
        }
        EXPECT_GT(downloaded, 0u) << "The scenario downloaded nothing";
        downloadedShots_ = downloaded;
    }

    // Shots in the queue with clips to download and no fault of their own.
    std::vector<int32_t> Downloadable() {
        std::vector<int32_t> numbers;
        std::set<int32_t> faulted;
        for (const ClipFault& fault : clipFaults_) faulted.insert(fault.shot);
        const FakeCloudData data = place_.fake.Data();
        for (const FakeShot& listed : data.shots) {
            if (faulted.count(listed.number) != 0) continue;
            const ComPtr<IProxyShotData> shot = Stored(listed.number);
            if (shot && (shot->GetStatus() == ShotStatus::Requested || shot->GetStatus() == ShotStatus::Downloading) &&
                !AllClipsDownloaded(*shot)) {
                numbers.push_back(listed.number);
            }
        }
        return numbers;
    }

    // --- Waiting ---

    // Notes whether the queue moved since the last call: it stands still
    // while a shot can be downloaded and no clip comes in, outside outages.
    void WatchQueue() {
        const size_t reads = traffic_.FirstPageReads();
        const size_t downloaded = DownloadedClips();
        const std::vector<int32_t> waiting = failing_ ? std::vector<int32_t>{} : Downloadable();
        if (waiting.empty() || downloaded != lastDownloaded_) {
            stillSince_ = reads;
            lastDownloaded_ = downloaded;
            return;
        }
        if (reads - stillSince_ > StandStillReads && !queueStuck_) {
            queueStuck_ = true;
            std::string numbers;
            for (size_t i = 0; i < waiting.size() && i < 10; ++i) numbers += " " + std::to_string(waiting[i]);
            ADD_FAILURE() << "The download queue stood still for " << StandStillReads
                          << " reads of the feed while these shots could be downloaded:" << numbers;
        }
    }

    // Waits until the shot-list thread has read the feed's first page for `cycles` more cycles.
    void AwaitCycles(size_t cycles) {
        const size_t until = traffic_.FirstPageReads() + cycles * Readers();
        size_t watched = 0;
        const bool done = Eventually(
            [&] {
                const size_t now = traffic_.FirstPageReads();
                if (now != watched) {
                    watched = now;
                    WatchQueue();
                }
                return now >= until;
            },
            std::chrono::seconds(60) + cycles * std::chrono::seconds(15), std::chrono::milliseconds(20));
        if (!done) ADD_FAILURE() << "The shot-list thread stopped reading the feed (waited for " << cycles << " cycles)";
    }

    // Waits for condition for at most limit; false when it did not come.
    bool AwaitCondition(const std::function<bool()>& condition, std::chrono::seconds limit) {
        return Eventually(condition, limit, std::chrono::milliseconds(50));
    }

    // Until the settled state holds (a queue that stood still ends the
    // wait); false when it does not.
    bool AwaitSettled() {
        size_t watched = 0;
        // Time enough for every clip still to come at a slow pace; a queue
        // that stands still ends it sooner, and so does a state that does
        // not change for longer than a shot waits to be looked at again.
        size_t clips = 0;
        for (const auto& [clip, shot] : shotOfClip_) clips += Wanted(shot) && !ClipDownloaded(clip) ? 1 : 0;
        std::vector<std::string> last;
        size_t lastChange = traffic_.FirstPageReads();
        size_t lastClips = DownloadedClips();
        Eventually(
            [&] {
                const size_t now = traffic_.FirstPageReads();
                if (now == watched) return false;
                watched = now;
                WatchQueue();
                const std::vector<std::string> unmet = Unsettled();
                if (unmet.empty() || queueStuck_) return true;
                const size_t downloaded = DownloadedClips();
                if (unmet != last || downloaded != lastClips) {
                    last = unmet;
                    lastClips = downloaded;
                    lastChange = now;
                }
                return now - lastChange > StillSettledReads * Readers();
            },
            std::chrono::seconds(60) + clips * std::chrono::seconds(1), std::chrono::milliseconds(50));
        return Unsettled().empty();
    }
    // --- Steps ---

    int32_t LastPage(size_t listed) const {
        return std::max<int32_t>(1, (static_cast<int32_t>(listed) + perPage_ - 1) / perPage_);
    }
    // The furthest page auto download's reads have asked for in this run; 0 before the first.
    int32_t AutoDownloadReach() {
        int32_t reach = 0;
        const std::vector<Request>& all = traffic_.All();
        for (size_t i = runFrom_; i < all.size(); ++i) {
            if (all[i].asked == Asked::Feed && all[i].autoDownload) reach = std::max(reach, all[i].page);
        }
        return reach;
    }
    size_t LastingFaults() const {
        size_t count = FailingPages().size();
        for (const ClipFault& fault : clipFaults_) count += fault.lasting ? 1 : 0;
        return count;
    }
    int KindsDone(StepKind kind) const {
        return static_cast<int>(std::count_if(steps_.begin(), steps_.end(), [&](const Step& s) { return s.kind == kind; }));
    }

    Step NextStep() {
        const std::vector<Step>& script = GetParam().steps;
        if (!script.empty()) return script[std::min(scriptStep_++, script.size() - 1)];
        const FakeCloudData data = place_.fake.Data();
        const std::vector<int32_t> order = FeedOrder(data);
        const int32_t lastPage = LastPage(order.size());
        Step step;
        for (;;) {
            const int kind = Plan(0, 99);
            if (kind < 7) {
                step.kind = StepKind::AddShot;
                step.published = PlanChance(60);
            } else if (kind < 10) {
                std::vector<int32_t> unpublished;
                for (const FakeShot& shot : data.shots) {
                    if (!shot.published) unpublished.push_back(shot.number);
                }
                if (unpublished.empty()) continue;
                step.kind = StepKind::PublishShot;
                step.numbers = {PickOf(unpublished)};
            } else if (kind < 18) {
                step.kind = StepKind::DeleteShot;
                step.numbers = {DeletionTarget(order)};
            } else if (kind < 25) {
                step.kind = StepKind::ChangeMidRead;
                step.add = PlanChance(35);
            } else if (kind < 36) {
                if (LastingFaults() >= MostLastingFaults) continue;
                step.kind = StepKind::PageFault;
                PickPages(step, lastPage);
            } else if (kind < 46) {
                if (LastingFaults() >= MostLastingFaults) continue;
                step.kind = StepKind::FileFault;
                PickClipAnswer(step, true);
            } else if (kind < 51) {
                if (LastingFaults() >= MostLastingFaults) continue;
                step.kind = StepKind::FileListFault;
                PickClipAnswer(step, false);
            } else if (kind < 58) {
                if (KindsDone(StepKind::FileStorm) >= 2) continue;
                step.kind = StepKind::FileStorm;
                // A storm of 500s, or the file store down.
                const Answer answers[] = {Answer::Status500, Answer::Status503, Answer::Status502, Answer::Status504};
                step.answer = answers[(seed_ + static_cast<uint32_t>(KindsDone(StepKind::FileStorm))) % 4];
            } else if (kind < 64) {
                if (KindsDone(StepKind::CallStorm) >= 1) continue;
                step.kind = StepKind::CallStorm;
                const Answer answers[] = {Answer::Status503, Answer::Status500, Answer::Status502, Answer::Status504,
                                          Answer::Nothing};
                step.answer = answers[seed_ % 5];
            } else if (kind < 70) {
                if (KindsDone(StepKind::Outage) >= 2) continue;
                step.kind = StepKind::Outage;
                const int which = static_cast<int>((seed_ + static_cast<uint32_t>(KindsDone(StepKind::Outage))) % 5);
                step.refused = which == 4;
                const Answer answers[] = {Answer::Status502, Answer::Status503, Answer::Status504, Answer::Nothing,
                                          Answer::Status503};
                step.answer = answers[which];
                step.refusedAfter = PlanChance(35);
            } else if (kind < 76) {
                if (KindsDone(StepKind::AccountRefused) >= 1) continue;
                step.kind = StepKind::AccountRefused;
            } else if (kind < 86) {
                step.kind = StepKind::AskForShots;
                step.priority = PlanChance(30);
                const int count = Plan(1, 4);
                for (int i = 0; i < count; ++i) {
                    if (PlanChance(20)) {
                        step.numbers.push_back(90000 + Plan(0, 9999));
                    } else if (const int32_t number = AskTarget(order); number != 0) {
                        step.numbers.push_back(number);
                    }
                }
                if (step.numbers.empty()) continue;
            } else if (kind < 90) {
                if (KindsDone(StepKind::AskForNewShots) >= 1) continue;
                step.kind = StepKind::AskForNewShots;
                step.stopInside = PlanChance(50);
            } else if (kind < 95) {
                if (KindsDone(StepKind::StopAndStart) + KindsDone(StepKind::Restart) >= 2) continue;
                step.kind = StepKind::StopAndStart;
            } else {
                if (KindsDone(StepKind::StopAndStart) + KindsDone(StepKind::Restart) >= 2) continue;
                step.kind = StepKind::Restart;
                step.wrongPassword = PlanChance(35);
            }
            return step;
        }
    }

    // Of the shots listed: while auto download's first read is under way,
    // one on a page it has read already (the pages after it move up), else
    // one asked for, one added by a step, or any.
    int32_t DeletionTarget(const std::vector<int32_t>& order) {
        const int32_t reach = AutoDownloadReach();
        if (autoDownload_ && reach >= 2 && reach < LastPage(order.size()) && Chance(70)) {
            const size_t read = std::min(order.size(), static_cast<size_t>(reach - 1) * static_cast<size_t>(perPage_));
            if (read > 0) return order[static_cast<size_t>(Pick(0, static_cast<int>(read) - 1))];
        }
        std::vector<int32_t> asked;
        std::vector<int32_t> added;
        for (const int32_t number : order) {
            if (FactsOf(number).askedFor) asked.push_back(number);
            if (FactsOf(number).added) added.push_back(number);
        }
        const std::vector<int32_t>& from = !asked.empty() && Chance(40)   ? asked
                                           : !added.empty() && Chance(40) ? added
                                                                          : order;
        return PickOf(from);
    }

    // Once auto download's paced first read has read a page or two (and not
    // the last): a shot on a page it has read.
    int32_t FirstReadTarget() {
        const int32_t lastPage = LastPage(place_.fake.Data().shots.size());
        AwaitCondition([&] { return AutoDownloadReach() >= 2 && AutoDownloadReach() < lastPage - 1; },
                       std::chrono::seconds(30));
        const std::vector<int32_t> order = FeedOrder(place_.fake.Data());
        const size_t read =
            std::min(order.size(), static_cast<size_t>(std::max(AutoDownloadReach() - 1, 1)) * static_cast<size_t>(perPage_));
        return order[static_cast<size_t>(Pick(0, static_cast<int>(read) - 1))];
    }

    // A listed shot not on a page that fails for ever; 0 when there is none.
    int32_t AskTarget(const std::vector<int32_t>& order) {
        const std::set<int32_t> failing = FailingPages();
        std::vector<int32_t> candidates;
        for (size_t index = 0; index < order.size(); ++index) {
            if (failing.count(static_cast<int32_t>(index) / perPage_ + 1) == 0) candidates.push_back(order[index]);
        }
        return candidates.empty() ? 0 : PickOf(candidates);
    }

    // The pages of the feed being read: while auto download's first read is
    // under way, the one it asks for next; else the first, the last or any.
    void PickPages(Step& step, int32_t lastPage) {
        const int32_t reach = AutoDownloadReach();
        const int where = Pick(0, 3);
        if (autoDownload_ && reach >= 1 && reach < lastPage && where < 2) {
            step.page = std::min(lastPage, reach + where);
        } else {
            step.page = where == 0 ? 1 : where == 1 ? lastPage : Pick(1, lastPage);
        }
        step.pages = PlanChance(30) && lastPage > 1 ? 2 : 1;
        if (step.page + step.pages - 1 > lastPage) step.page = lastPage - step.pages + 1;
        const Answer answers[] = {Answer::Status500, Answer::Status408, Answer::Status429, Answer::Status502,
                                  Answer::Status503, Answer::Status504, Answer::Nothing,   Answer::Dropped,
                                  Answer::NotXml};
        step.answer = answers[Plan(0, static_cast<int>(std::size(answers)) - 1)];
        step.retryAfter =
            step.answer == Answer::Status429 || (step.answer == Answer::Status503 && PlanChance(30)) ? Plan(1, 2) : 0;
        step.reads = PlanChance(35) ? 0 : Plan(2, 6);
        // An answer that never comes costs every read the client's whole limit.
        if (step.answer == Answer::Nothing) step.reads = Plan(2, 3);
    }

    void PickClipAnswer(Step& step, bool file) {
        std::vector<Answer> answers = {Answer::Status500, Answer::Status502, Answer::Status503, Answer::Status504,
                                       Answer::Status408, Answer::Status429, Answer::Status404, Answer::Dropped};
        if (file) answers.push_back(Answer::Status403);
        if (!file) answers.push_back(Answer::NotXml);
        step.answer = answers[static_cast<size_t>(Plan(0, static_cast<int>(answers.size()) - 1))];
        step.retryAfter = step.answer == Answer::Status429 ? Plan(1, 2) : 0;
        step.reads = RefusesForGood(step.answer) || PlanChance(50) ? 0 : Plan(2, 5);
    }

    void Apply(Step& step) {
        switch (step.kind) {
            case StepKind::AddShot: step.numbers = {AddShots(1, step.published).front()}; break;
            case StepKind::PublishShot: {
                const int32_t number = step.numbers.front();
                step.seen = StateOf(number);
                place_.fake.ChangeData([&](FakeCloudData& data) {
                    FakeShot* shot = data.FindShot(number);
                    shot->published = shot->uploaded.Plus(120);
                    // Its entry changes with it.
                    shot->changed = Newest(data).Plus(1);
                });
                facts_[number].publishedLater = true;
                break;
            }
            case StepKind::DeleteShot: {
                if (step.numbers.empty()) {
                    step.numbers = {step.aimAtFirstRead ? FirstReadTarget() : DeletionTarget(FeedOrder(place_.fake.Data()))};
                }
                const int32_t number = step.numbers.front();
                step.seen = StateOf(number);
                place_.fake.ChangeData([&](FakeCloudData& data) {
                    data.shots.erase(std::find_if(data.shots.begin(), data.shots.end(),
                                                  [&](const FakeShot& shot) { return shot.number == number; }));
                });
                facts_[number].deleted = true;
                break;
            }
            case StepKind::ChangeMidRead: RunMidReadChange(step); break;
            case StepKind::PageFault: {
                FakeFault fault = FaultOf(step.answer, step.retryAfter);
                fault.times = step.reads;
                for (int32_t page = step.page; page < step.page + step.pages; ++page) {
                    place_.fake.SetFault({FakeRoute::ShotFeed, page}, fault);
                }
                NoteFirstPage();
                break;
            }
            case StepKind::FileFault:
            case StepKind::FileListFault: SetClipFault(step); break;
            case StepKind::FileStorm: RunKindOutage(step, FakeOutageScope::Files); break;
            case StepKind::CallStorm: RunKindOutage(step, FakeOutageScope::Calls); break;
            case StepKind::Outage: RunKindOutage(step, FakeOutageScope::Everything); break;
            case StepKind::AccountRefused: RunRefusedAccount(step); break;
            case StepKind::AskForShots: AskFor(step.numbers, step.priority, step); break;
            case StepKind::AskForNewShots: {
                step.numbers = AddShots(Plan(21, 30), true);
                AskFor(step.numbers, false, step);
                if (step.stopInside) {
                    // Their registration reads the feed in batches: stop as it goes.
                    AwaitCondition([&] { return traffic_.Count(stepFrom_, [](const Request& r) {
                                                  return r.asked == Asked::ClipFeed;
                                              }) > 0; },
                                   std::chrono::seconds(30));
                    StopAndStart(step, false);
                }
                break;
            }
            case StepKind::StopAndStart:
                // In the middle of a read: as soon as the next page of the feed is asked for.
                AwaitCondition(
                    [&] { return traffic_.Count(stepFrom_, [](const Request& r) { return r.asked == Asked::Feed; }) > 0; },
                    std::chrono::seconds(30));
                StopAndStart(step, false);
                break;
            case StepKind::Restart: StopAndStart(step, true); break;
        }
        NoteShots();
    }

    std::vector<int32_t> AddShots(int count, bool published) {
        std::vector<int32_t> numbers;
        place_.fake.ChangeData([&](FakeCloudData& data) {
            for (int i = 0; i < count; ++i) {
                FakeShot& shot = data.AddShot(Newest(data).Plus(60));
                if (published) {
                    shot.published = shot.uploaded.Plus(30);
                } else {
                    shot.published.reset();
                }
                numbers.push_back(shot.number);
            }
        });
        for (const int32_t number : numbers) facts_[number].added = true;
        return numbers;
    }

    void AskFor(const std::vector<int32_t>& numbers, bool priority, Step& step) {
        const FakeCloudData data = place_.fake.Data();
        for (const int32_t number : numbers) {
            const bool listed = data.FindShot(number) != nullptr;
            const HRESULT asked = place_.manager->RequestShotDownload(number, true, priority);
            if (FAILED(asked)) {
                step.seen += quenna::FormatText("%d refused 0x%08X; ", static_cast<int>(number), static_cast<uint32_t>(asked));
            }
            if (listed || facts_.count(number) != 0) {
                facts_[number].askedFor = true;
            } else {
                unknown_.insert(number);
            }
        }
    }

    // The hook of the fake: a change armed by a step, made as a read asks for page 2 or a later one.
    void ChangeMidRead(const FakeFeedRead& read, FakeCloudData& data) {
        std::lock_guard<std::mutex> lock(change_.mutex);
        bool autoDownload = false;
        for (const auto& [name, value] : read.query) autoDownload = autoDownload || name == "fromdate";
        if (!change_.armed || read.page < 2 || (change_.byAutoDownload && !autoDownload)) return;
        change_.armed = false;
        change_.fired = true;
        change_.page = read.page;
        change_.autoDownload = autoDownload;
        if (change_.add) {
            for (int i = 0; i < change_.count; ++i) {
                FakeShot& shot = data.AddShot(Newest(data).Plus(60));
                shot.published = shot.uploaded.Plus(30);
                change_.numbers.push_back(shot.number);
            }
            return;
        }
        // Shots on the pages the read has passed: the entries after them move up.
        const std::vector<int32_t> order = FeedOrder(data);
        const size_t passed = std::min(order.size(), static_cast<size_t>(read.page - 1) * static_cast<size_t>(change_.perPage));
        for (int i = 0; i < change_.count && passed > change_.numbers.size(); ++i) {
            const int32_t number = order[std::uniform_int_distribution<size_t>(0, passed - 1)(change_.random)];
            if (std::find(change_.numbers.begin(), change_.numbers.end(), number) != change_.numbers.end()) continue;
            data.shots.erase(std::find_if(data.shots.begin(), data.shots.end(),
                                          [&](const FakeShot& shot) { return shot.number == number; }));
            change_.numbers.push_back(number);
        }
    }

    void RunMidReadChange(Step& step) {
        {
            std::lock_guard<std::mutex> lock(change_.mutex);
            change_.armed = true;
            change_.fired = false;
            change_.add = step.add;
            change_.byAutoDownload = autoDownload_ && PlanChance(75);
            change_.count = Plan(1, 3);
            change_.perPage = perPage_;
            change_.random.seed(static_cast<uint32_t>(Pick(1, 1 << 30)));
            change_.autoDownload = false;
            change_.numbers.clear();
        }
        // Reads go past the first page in a first read, a registration, or the sweep.
        const bool fired = AwaitCondition(
            [&] {
                std::lock_guard<std::mutex> lock(change_.mutex);
                return change_.fired;
            },
            std::chrono::seconds(20));
        std::lock_guard<std::mutex> lock(change_.mutex);
        change_.armed = false;
        if (!fired) {
            step.seen = "no read went past the first page";
            return;
        }
        step.numbers = change_.numbers;
        step.seen = std::string("as ") + (change_.autoDownload ? "auto download" : "the update") + " asked for page " +
                    std::to_string(change_.page);
        for (const int32_t number : step.numbers) {
            if (step.add) {
                facts_[number].added = true;
            } else {
                facts_[number].deleted = true;
            }
        }
    }

    // A clip of a wanted shot not downloaded yet: of one queued (its
    // download comes soon), of the one being downloaded, or of a shot added
    // (and asked for) now.
    bool PickFaultedClip(Step& step, FakeClip& picked) {
        const FakeCloudData data = place_.fake.Data();
        std::vector<std::pair<int32_t, int32_t>> downloading;
        std::vector<std::pair<int32_t, int32_t>> queued;
        std::set<int32_t> faulted;
        for (const ClipFault& fault : clipFaults_) faulted.insert(fault.shot);
        for (const FakeShot& shot : data.shots) {
            if (!Wanted(shot.number) || faulted.count(shot.number) != 0) continue;
            const ComPtr<IProxyShotData> stored = Stored(shot.number);
            if (!stored) continue;
            for (const FakeClip& clip : shot.clips) {
                if (ClipDownloaded(clip.number)) continue;
                if (stored->GetStatus() == ShotStatus::Downloading) downloading.emplace_back(shot.number, clip.number);
                if (stored->GetStatus() == ShotStatus::Requested) queued.emplace_back(shot.number, clip.number);
            }
        }
        std::pair<int32_t, int32_t> target{0, 0};
        if (!queued.empty() && Chance(70)) {
            // Among the first few in the queue: the newest come first.
            std::sort(queued.begin(), queued.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            queued.resize(std::min<size_t>(queued.size(), 6));
            target = PickOf(queued);
        } else if (!downloading.empty() && Chance(50)) {
            target = PickOf(downloading);
        } else {
            const int32_t number = AddShots(1, true).front();
            if (!autoDownload_) AskFor({number}, false, step);
            const FakeShot shot = *place_.fake.Data().FindShot(number);
            target = {number, PickOf(shot.clips).number};
            step.seen = "added";
        }
        step.numbers = {target.first};
        step.clip = target.second;
        picked = *place_.fake.Data().FindClip(target.second);
        if (step.seen.empty()) step.seen = StateOf(target.first);
        return true;
    }

    void SetClipFault(Step& step) {
        FakeClip clip;
        PickFaultedClip(step, clip);
        const FakeShot shot = *place_.fake.Data().FindShotOfClip(clip.number);
        FakeFault fault = FaultOf(step.answer, step.retryAfter);
        fault.times = step.reads;
        ClipFault placed;
        placed.shot = shot.number;
        placed.clip = clip.number;
        placed.lasting = step.reads == 0;
        placed.refusal = RefusesForGood(step.answer);
        placed.from = traffic_.Size();
        if (step.kind == StepKind::FileFault) {
            // One of the files its clip downloads: a shot of the essence form has no proxy index.
            std::vector<std::string> downloaded;
            for (const FakeFile& file : clip.files) {
                if (file.kind != "BIN" || shot.proxyForm) downloaded.push_back(file.name);
            }
            step.file = PickOf(downloaded);
            placed.place = FakeFaultPlace{FakeRoute::File, 0, step.file};
            placed.path = "/files/" + std::to_string(clip.number) + "/" + step.file;
            placed.transfer = true;
        } else {
            placed.place = FakeFaultPlace{FakeRoute::FileFeed, 0, std::to_string(clip.number)};
            placed.path = "/rest/clips/" + std::to_string(clip.number) + "/atom";
            placed.transfer = false;
        }
        place_.fake.SetFault(placed.place, fault);
        clipFaults_.push_back(placed);
    }

    // Work for the file store while it is down: new shots, asked for
    // unless auto download finds them (a first page that fails for ever
    // may hide them); false when there is none.
    bool KeepFilesAsked(Step& step) {
        // Enough for the record of answers to tell the files failing as a
        // whole from files that fail each on its own.
        constexpr int Fewest = static_cast<int>(quenna::net::RouteRecord::OutageResources);
        const std::vector<int32_t> numbers = AddShots(Plan(Fewest, Fewest + 2), true);
        if (!autoDownload_) AskFor(numbers, false, step);
        step.numbers = numbers;
        return AwaitCondition([&] { return !Downloadable().empty(); }, std::chrono::seconds(30));
    }

    // Every request the scope reaches fails until the outage has been told
    // and the work under way has met it again and again; then it ends.
    void RunKindOutage(Step& step, FakeOutageScope scope) {
        const size_t told = window_.OutageBoxes();
        // The file store goes down before the shots that keep it asked come:
        // each of their files fails from its first ask.
        if (scope == FakeOutageScope::Files) {
            if (!step.refused) place_.fake.BeginOutage(FaultOf(step.answer, step.retryAfter), scope);
            if (!KeepFilesAsked(step)) {
                if (!step.refused) place_.fake.EndOutage();
                step.skipped = true;
                step.seen = "nothing to download: no file was asked for";
                return;
            }
        }
        const size_t refusals = window_.OtherBoxes();
        FailureWindow window{scope, false, traffic_.Size()};
        failing_ = true;
        bool toldNow = false;
        if (step.refused) {
            place_.fake.Server().StopAnswering();
            // Nothing is recorded meanwhile: the outage lasts until it is told.
            toldNow = AwaitCondition([&] { return window_.OutageBoxes() > told; }, std::chrono::seconds(45));
            if (step.refusedAfter) place_.fake.SetPassword(ChangedPassword());
            place_.fake.Server().AnswerAgain();
        } else {
            if (scope != FakeOutageScope::Files) place_.fake.BeginOutage(FaultOf(step.answer, step.retryAfter), scope);
            toldNow = AwaitCondition([&] { return window_.OutageBoxes() > told; }, std::chrono::seconds(45));
            AwaitCondition([&] { return place_.fake.OutageMet() >= OutageRequests; }, std::chrono::seconds(30));
            if (step.refusedAfter) place_.fake.SetPassword(ChangedPassword());
            place_.fake.EndOutage();
        }
        window.to = traffic_.Size();
        failureWindows_.push_back(window);
        step.seen = toldNow ? "told" : "not told";
        if (!toldNow) ADD_FAILURE() << "The outage of step " << steps_.size() << " was not told";
        if (step.refusedAfter) {
            RefuseAccount(step, refusals);
        } else {
            failing_ = false;
        }
    }

    std::string ChangedPassword() { return "changed-" + std::to_string(++passwordChanges_); }

    // The password has changed on the service: the refusal is told, the
    // reads of the feed stop while the account is asked again; then the
    // password comes back.
    void RunRefusedAccount(Step& step) {
        const size_t refusals = window_.OtherBoxes();
        failing_ = true;
        place_.fake.SetPassword(ChangedPassword());
        RefuseAccount(step, refusals);
    }

    void RefuseAccount(Step& step, size_t refusalsBefore) {
        FailureWindow window{FakeOutageScope::Calls, true, traffic_.Size()};
        const bool told = AwaitCondition([&] { return window_.OtherBoxes() > refusalsBefore; }, std::chrono::seconds(30));
        const size_t toldAt = traffic_.Size();
        // Asked again meanwhile (a login, or whatever the manager asks it with).
        const bool askedAgain = AwaitCondition(
            [&] { return traffic_.Count(toldAt, [](const Request& r) { return r.call; }) >= RefusedRequests; },
            std::chrono::seconds(told ? 45 : 5));
        const size_t reads = traffic_.Count(toldAt, [](const Request& r) { return r.asked == Asked::Feed; });
        place_.fake.SetPassword(place_.fake.GetOptions().password);
        window.to = traffic_.Size();
        failureWindows_.push_back(window);
        failing_ = false;
        step.seen += std::string(step.seen.empty() ? "" : "; ") + "the refused account " +
                     (told ? "told" : "not told") + ", then " + std::to_string(reads) + " reads of the feed";
        if (!told) ADD_FAILURE() << "The refused account of step " << steps_.size() << " was not told";
        if (told && !askedAgain) {
            ADD_FAILURE() << "The refused account of step " << steps_.size() << " was not asked again";
        }
        // A read under way as it was told may still be answered.
        if (reads > 2) {
            ADD_FAILURE() << "While the account was refused (step " << steps_.size() << "), the feed was read " << reads
                          << " times after the refusal was told";
        }
    }

    // Presses stop as the window does (asked again every 200 ms until it has
    // stopped, a warning each time, which a busy machine may well see): it
    // logs no other warning or error, and asks the service for nothing more
    // than what was under way. newRun: then the program starts again on its
    // database (a new manager, web service and repository object), else the
    // same manager starts again.
    void StopAndStart(Step& step, bool newRun) {
        const size_t lines = Warnings();
        const size_t asked = traffic_.Size();
        HRESULT stopped = S_OK;
        const bool ended = Eventually(
            [&] {
                stopped = place_.manager->Stop(200);
                return stopped != CORVANE_E_STOP_TIMEOUT;
            },
            std::chrono::minutes(1), std::chrono::milliseconds(1));
        EXPECT_TRUE(ended && SUCCEEDED(stopped)) << "Stop of step " << steps_.size() << quenna::FormatText(": 0x%08X", static_cast<uint32_t>(stopped));
        for (const std::string& line : WarningsSince(lines)) {
            if (line != "Service stop timeout.") ADD_FAILURE() << "Stopping (step " << steps_.size() << ") logged: " << line;
        }
        const size_t askedMeanwhile = traffic_.Size() - asked;
        // What the clip tasks had under way (a clip's files, its traffic report) and a page or two.
        EXPECT_LE(askedMeanwhile, 6u + 4u * static_cast<size_t>(parallel_))
            << "Stopping (step " << steps_.size() << ") asked the service for " << askedMeanwhile << " things more";
        const size_t refusals = window_.OtherBoxes();
        if (newRun) {
            if (step.wrongPassword) place_.fake.SetPassword(ChangedPassword());
            place_.manager = quenna::MakeObject<ProxyDownloadManager>();
            place_.client = quenna::MakeObject<quenna::net::QtHttpClient>();
            place_.webService = quenna::MakeObject<Corvane::SDK::WebService>();
            corvane::test::ConnectToFake(*place_.webService, *place_.client, place_.fake);
            PrepareClient();
            runStore_ = std::make_unique<ShotStore>(place_.root.Path());
            window_.NewRun(AnswerRecord());
        }
        ASSERT_EQ(S_OK, StartRun());
        // What the user had asked for and was not downloaded: asked for
        // again (a run keeps only the downloads it had begun).
        if (!autoDownload_) {
            std::vector<int32_t> again;
            for (const auto& [number, facts] : facts_) {
                const ComPtr<IProxyShotData> shot = Stored(number);
                if (facts.askedFor && !facts.deleted && (!shot || shot->GetStatus() == ShotStatus::None)) {
                    again.push_back(number);
                }
            }
            AskFor(again, false, step);
        }
        if (step.wrongPassword) {
            failing_ = true;
            RefuseAccount(step, refusals);
        }
    }

    // The cycles are counted on the first page that does not fail for ever
    // (a reader may give up one that does).
    void NoteFirstPage() {
        const std::set<int32_t> failing = FailingPages();
        int32_t page = 1;
        while (failing.count(page) != 0) ++page;
        traffic_.SetFirstPage(page);
    }

    // The faults set for a number of requests (outages have ended already).
    void ClearPassingFaults() {
        std::map<int32_t, int32_t> pages;
        for (const Step& step : steps_) {
            if (step.kind != StepKind::PageFault) continue;
            for (int32_t page = step.page; page < step.page + step.pages; ++page) pages[page] = step.reads;
        }
        for (const auto& [page, reads] : pages) {
            if (reads != 0) place_.fake.ClearFault({FakeRoute::ShotFeed, page});
        }
        for (const ClipFault& fault : clipFaults_) {
            if (!fault.lasting && !fault.refusal) place_.fake.ClearFault(fault.place);
        }
    }

    void WalkSteps() {
        const int stepCount = GetParam().steps.empty() ? Plan(8, 12) : static_cast<int>(GetParam().steps.size());
        for (int i = 0; i < stepCount; ++i) {
            steps_.push_back(NextStep());
            Step& step = steps_.back();
            stepFrom_ = traffic_.Size();
            stepLog_.At(__FILE__, __LINE__).Info("Step %d: %s", static_cast<int>(steps_.size()), step.Text().c_str());
            const size_t lines = Warnings();
            const size_t outages = window_.OutageBoxes();
            const size_t others = window_.OtherBoxes();
            Apply(step);
            AwaitCycles(static_cast<size_t>(Plan(1, 3)));
            step.lines = Warnings() - lines;
            CheckBoxes(step, window_.OutageBoxes() - outages, window_.OtherBoxes() - others);
        }
    }

    // The boxes a step shows: one for its outage, one for each refusal of
    // the account, none else.
    void CheckBoxes(const Step& step, size_t outages, size_t others) {
        const bool outage = (step.kind == StepKind::FileStorm || step.kind == StepKind::CallStorm ||
                             step.kind == StepKind::Outage) &&
                            !step.skipped;
        const bool refusal = step.kind == StepKind::AccountRefused || step.refusedAfter || step.wrongPassword;
        EXPECT_EQ(outage ? 1u : 0u, outages) << "Outage boxes of step " << steps_.size() << ": " << step.Text();
        EXPECT_EQ(refusal ? 1u : 0u, others) << "Other boxes of step " << steps_.size() << ": " << step.Text()
                                             << BoxesText();
    }
    std::string BoxesText() const {
        std::string text = "; the boxes so far:";
        for (const int32_t code : window_.Boxes()) text += quenna::FormatText(" 0x%08X", static_cast<uint32_t>(code));
        return text;
    }

    // --- Rest ---

    // The pages that fail for ever are given up once they failed again and
    // again while the other pages answered: the quiet-down waits until none
    // is asked for during a few cycles, or until it had failures enough.
    void QuietDown() {
        const std::set<int32_t> failing = FailingPages();
        if (failing.empty()) return;
        const auto failures = [&] {
            int met = 0;
            for (const int32_t page : failing) met += place_.fake.FaultMet({FakeRoute::ShotFeed, page});
            return met;
        };
        const int enough = static_cast<int>(failing.size() * Readers()) * (GiveUpAfterFailures + 4);
        int last = -1;
        size_t lastReads = 0;
        AwaitCondition(
            [&] {
                const size_t reads = traffic_.FirstPageReads();
                const int met = failures();
                if (met >= enough) return true;
                if (met != last) {
                    last = met;
                    lastReads = reads;
                }
                return reads >= lastReads + 4 * Readers();
            },
            std::chrono::seconds(60));
    }

    // Some time at rest: only maxima are checked against it, which a slow
    // machine keeps all the more. The feed's pages: once a cycle the first
    // by each reader, every page at most once more (a whole read, the
    // sweep); a page that fails for ever once a period by each reader; anything
    // else hardly at all; looks at shots not published yet, a few each.
    void CheckRest() {
        // A file or file list that fails for ever may be given up meanwhile, said in a few lines.
        size_t pending = 0;
        for (const ClipFault& fault : clipFaults_) {
            const ComPtr<IProxyShotData> shot = Stored(fault.shot);
            pending += fault.lasting && shot && shot->GetStatus() != ShotStatus::Error ? 1 : 0;
        }
        const size_t from = traffic_.Size();
        const size_t lines = Warnings();
        const auto begun = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(RestTime);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        const std::vector<Request> all = traffic_.All();
        const FakeCloudData data = place_.fake.Data();
        const size_t pages = static_cast<size_t>(LastPage(data.shots.size()));
        const std::set<int32_t> failing = FailingPages();
        int32_t firstPage = 1;
        while (failing.count(firstPage) != 0) ++firstPage;
        std::map<int32_t, size_t> failingAsked;
        size_t firstPages = 0;
        size_t otherPages = 0;
        size_t looks = 0;
        size_t reports = 0;
        std::map<std::string, size_t> others;
        // A clip that one of its files or its file list keeps failing is
        // started again at the rule's pace, with its file list and files.
        std::set<int32_t> lastingClips;
        for (const ClipFault& fault : clipFaults_) {
            if (fault.lasting && !fault.refusal) lastingClips.insert(fault.clip);
        }
        std::set<std::string> lastingPaths;
        std::map<int32_t, std::vector<std::string>> goneNamed;  // requests for shots no longer listed
        for (size_t i = from; i < all.size(); ++i) {
            const Request& request = all[i];
            if (request.asked == Asked::Feed) {
                if (failing.count(request.page) != 0) {
                    ++failingAsked[request.page];
                } else if (request.page == firstPage) {
                    ++firstPages;
                } else {
                    ++otherPages;
                }
            } else if (request.asked == Asked::ShotLook) {
                ++looks;
            } else if (request.asked == Asked::TrafficReport) {
                ++reports;  // the reports of the downloads may still be on their way
            } else {
                ++others[request.path];
                if (lastingClips.count(request.clip) != 0) lastingPaths.insert(request.path);
            }
            const int32_t shot = ShotNamed(request);
            if (shot != 0 && data.FindShot(shot) == nullptr) goneNamed[shot].push_back(request.path);
        }
        const size_t cycles = static_cast<size_t>(seconds) + 2;
        EXPECT_LE(firstPages, 3 * cycles) << "At rest, the feed's first page (that answers) was read " << firstPages
                                          << " times in " << seconds << " s";
        EXPECT_LE(otherPages, 2 * pages + cycles) << "At rest, " << otherPages << " other pages of the feed (" << pages
                                                  << " pages) were read in " << seconds << " s";
        const size_t periods = static_cast<size_t>(seconds) / UpdatePeriod + 2;
        for (const auto& [page, asked] : failingAsked) {
            EXPECT_LE(asked, Readers() * periods) << "At rest, page " << page << ", which fails for ever, was asked for " << asked
                                 << " times in " << seconds << " s";
        }
        size_t unpublished = 0;
        for (const FakeShot& shot : data.shots) unpublished += shot.published ? 0 : 1;
        EXPECT_LE(looks, 2 * unpublished + cycles) << "At rest, " << looks << " looks at single shots in " << seconds << " s";
        EXPECT_LE(reports, 3 * DownloadedClips()) << "At rest, " << reports << " traffic reports in " << seconds << " s";
        for (const auto& [shot, paths] : goneNamed) {
            ADD_FAILURE() << "At rest, " << paths.size() << " requests still name shot " << shot
                          << ", which is no longer listed; the first: " << paths.front();
        }
        // A file or file list of a shot that is not in error yet is asked at the rule's pace.
        for (const auto& [path, asked] : others) {
            const bool lasting = lastingPaths.count(path) != 0;
            EXPECT_LE(asked, lasting ? cycles : 2u) << "At rest, " << path << " was asked for " << asked << " times in "
                                                    << seconds << " s";
        }
        EXPECT_LE(Warnings() - lines, 2 + 8 * pending) << "At rest, warnings and errors are still logged";
    }

    // At the end of some scenarios the service goes away for good (all of
    // it, its calls or its files): told once, nothing in error for it, and
    // asked again at the rule's pace, not in a loop.
    void CheckLastingOutage() {
        const int lasting = GetParam().lastingOutage;
        if (lasting == 0 || (lasting < 0 && !PlanChance(40))) return;
        const FakeOutageScope scopes[] = {FakeOutageScope::Everything, FakeOutageScope::Calls, FakeOutageScope::Files};
        Step step = StepOf(StepKind::Outage, Plan(0, 1) == 0 ? Answer::Status503 : Answer::Status504);
        const FakeOutageScope scope = scopes[Plan(0, 2)];
        step.kind = scope == FakeOutageScope::Everything ? StepKind::Outage
                    : scope == FakeOutageScope::Calls    ? StepKind::CallStorm
                                                         : StepKind::FileStorm;
        std::set<int32_t> inError;
        const FakeCloudData data = place_.fake.Data();
        for (const FakeShot& shot : data.shots) {
            const ComPtr<IProxyShotData> stored = Stored(shot.number);
            if (stored && stored->GetStatus() == ShotStatus::Error) inError.insert(shot.number);
        }
        const size_t told = window_.OutageBoxes();
        const size_t lines = Warnings();
        failing_ = true;
        place_.fake.BeginOutage(FaultOf(step.answer, 0), scope);
        // The file store goes down before the shots that keep it asked come.
        if (scope == FakeOutageScope::Files && !KeepFilesAsked(step)) {
            place_.fake.EndOutage();
            failing_ = false;
            return;
        }
        EXPECT_TRUE(AwaitCondition([&] { return window_.OutageBoxes() > told; }, std::chrono::seconds(45)))
            << "The lasting outage (" << step.Text() << ") was not told";
        const size_t from = traffic_.Size();
        const auto begun = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(RestTime);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        const size_t asked = traffic_.Size() - from;
        const size_t cycles = static_cast<size_t>(seconds) + 2;
        EXPECT_LE(asked, (6 + 2 * static_cast<size_t>(parallel_)) * cycles)
            << "During a lasting outage (" << step.Text() << "), " << asked << " requests in " << seconds << " s";
        EXPECT_EQ(told + 1, window_.OutageBoxes()) << "The lasting outage (" << step.Text() << ") was told more than once";
        EXPECT_LE(Warnings() - lines, 6 + 2 * static_cast<size_t>(parallel_))
            << "Warnings and errors of the lasting outage (" << step.Text() << ")";
        for (const FakeShot& shot : data.shots) {
            const ComPtr<IProxyShotData> stored = Stored(shot.number);
            if (stored && stored->GetStatus() == ShotStatus::Error && inError.count(shot.number) == 0) {
                ADD_FAILURE() << "Shot " << shot.number << " went into error during the lasting outage (" << step.Text()
                              << ")";
            }
        }
        place_.fake.EndOutage();
        failing_ = false;
        lastingOutage_ = step.Text();
    }

    // A few warnings and errors for each run of failures, and no line again
    // and again (a line per attempt).
    void CheckLog() {
        size_t streaks = 2;
        for (const Step& step : steps_) {
            switch (step.kind) {
                case StepKind::PageFault: streaks += 3 * static_cast<size_t>(step.pages); break;
                case StepKind::FileFault:
                case StepKind::FileListFault: streaks += 3; break;
                case StepKind::FileStorm:
                case StepKind::CallStorm:
                case StepKind::Outage: streaks += 6 + 2 * static_cast<size_t>(parallel_) + (step.refusedAfter ? 4 : 0); break;
                case StepKind::AccountRefused: streaks += 4; break;
                case StepKind::DeleteShot:
                case StepKind::ChangeMidRead: streaks += step.add ? 0 : 2 * step.numbers.size(); break;
                case StepKind::AskForShots:
                    for (const int32_t number : step.numbers) streaks += unknown_.count(number) != 0 ? 1 : 0;
                    break;
                case StepKind::Restart: streaks += step.wrongPassword ? 4 : 1; break;
                default: break;
            }
        }
        // The window presses stop every 200 ms until it ends: a busy machine sees some time-outs.
        std::vector<std::string> lines = place_.log.MessagesFrom(quenna::logging::LogLevelWarn);
        lines.erase(std::remove(lines.begin(), lines.end(), std::string("Service stop timeout.")), lines.end());
        EXPECT_LE(lines.size(), 4 * streaks) << "Warnings and errors for about " << streaks << " failure streaks";
        std::map<std::string, size_t> repeats;
        for (const std::string& line : lines) ++repeats[line];
        // The same line again only for another streak of the same failure.
        const size_t faultSteps = static_cast<size_t>(std::count_if(steps_.begin(), steps_.end(), [](const Step& step) {
            return step.kind == StepKind::PageFault || step.kind == StepKind::FileStorm ||
                   step.kind == StepKind::CallStorm || step.kind == StepKind::Outage;
        }));
        // In a storm each file under way (one a clip worker, and a deferred
        // clip's probe) begins a streak of its own, said in the same words.
        const size_t streaksAStep = 1 + static_cast<size_t>(parallel_);
        for (const auto& [line, count] : repeats) {
            EXPECT_LE(count, 3 + faultSteps * streaksAStep) << "Logged " << count << " times: " << line;
        }
    }

    std::string Story() {
        const std::string lasting = lastingOutage_.empty() ? "" : "then, for good: " + lastingOutage_ + "\n";
        std::ostringstream story;
        const FakeCloudData data = place_.fake.Data();
        story << "\n=== Scenario " << GetParam().name
              << (GetParam().steps.empty() ? " (again: CORVANE_SCENARIO_SEEDS=" + std::to_string(seed_) + ":" + std::to_string(seed_) + ")"
                                           : " (again: --gtest_filter=*" + GetParam().name + ")")
              << "\n"
              << "service: " << shotCount_ << " shots, " << perPage_ << " a page, clips "
              << place_.fake.GetOptions().data.clipsPerShot << " a shot, feeds "
              << (place_.fake.GetOptions().feedTotals ? "with" : "without") << " totals; auto download "
              << (autoDownload_ ? "on" : "off") << "; " << parallel_ << " clip workers\n";
        for (size_t i = 0; i < steps_.size(); ++i) {
            story << "  " << i + 1 << ". " << steps_[i].Text() << "  [warnings and errors: " << steps_[i].lines << "]\n";
        }
        story << lasting;
        for (const ClipFault& fault : clipFaults_) {
            story << "  " << fault.path << ": met " << place_.fake.FaultMet(fault.place) << " times\n";
        }
        story << "boxes:" << BoxesText().substr(19) << "; downloaded shots: " << downloadedShots_ << "; requests: " << traffic_.Size()
              << "; now listed: " << data.shots.size() << "\nwarnings and errors, by text (most first):\n";
        std::map<std::string, size_t> byText;
        for (const std::string& message : place_.log.MessagesFrom(quenna::logging::LogLevelWarn)) {
            ++byText[message.substr(0, 110)];
        }
        std::vector<std::pair<size_t, std::string>> most;
        for (const auto& [text, count] : byText) most.emplace_back(count, text);
        std::sort(most.rbegin(), most.rend());
        for (size_t i = 0; i < most.size() && i < 25; ++i) story << "  " << most[i].first << " x " << most[i].second << "\n";
        return story.str();
    }

    const uint32_t seed_;
    std::mt19937 random_;
    std::mt19937 plan_{seed_ ^ 0x5EEDu};
    int32_t perPage_ = 20;
    // Before the workplace: the manager and the fake call into them until they stop.
    ScenarioWindow window_;
    MidReadChange change_;
    DownloadWorkplace place_;
    const size_t shotCount_ = place_.fake.Data().shots.size();
    bool autoDownload_ = false;
    int parallel_ = 1;
    Traffic traffic_{place_.fake};
    std::unique_ptr<ShotStore> runStore_;  // the repository object of a run after the first (the same file)

    std::vector<Step> steps_;
    size_t scriptStep_ = 0;  // of a row's steps, the next
    std::map<int32_t, ShotFacts> facts_;
    std::set<int32_t> unknown_;  // numbers asked for that no shot ever had
    std::vector<ClipFault> clipFaults_;
    std::vector<FailureWindow> failureWindows_;
    int passwordChanges_ = 0;
    bool failing_ = false;  // a whole kind fails, or the account is refused
    size_t runFrom_ = 0;    // where the run under way began in the traffic
    size_t stepFrom_ = 0;   // where the step under way began
    size_t downloadedShots_ = 0;
    std::string lastingOutage_;  // the outage that lasts to the end, if any
    quenna::logging::LoggerHelper stepLog_;  // into the log kept by CORVANE_SCENARIO_LOG

    std::map<int32_t, int32_t> shotOfClip_;
    size_t lastDownloaded_ = 0;
    size_t stillSince_ = 0;
    bool queueStuck_ = false;
};

TEST_P(FeedScenario, WalksItsStepsAndSettles) {
    ASSERT_EQ(S_OK, StartRun());
    if (!autoDownload_) {
        // The user picks a few shots to download.
        Step first;
        first.kind = StepKind::AskForShots;
        const std::vector<int32_t> order = FeedOrder(place_.fake.Data());
        for (int i = Pick(3, 8); i > 0; --i) {
            if (const int32_t number = AskTarget(order); number != 0) first.numbers.push_back(number);
        }
        AskFor(first.numbers, false, first);
        steps_.push_back(first);
    }
    WalkSteps();
    // The faults that pass have passed; files and pages that fail for ever still do.
    ClearPassingFaults();
    const size_t outages = window_.OutageBoxes();
    const size_t others = window_.OtherBoxes();
    const bool settled = AwaitSettled();
    std::string unmet;
    const std::vector<std::string> unsettled = Unsettled();
    for (size_t i = 0; i < unsettled.size() && i < 30; ++i) unmet += "\n  " + unsettled[i];
    EXPECT_TRUE(settled) << "Not settled (" << unsettled.size() << "):" << unmet;
    CheckBytes();
    QuietDown();
    CheckRest();
    CheckLog();
    EXPECT_EQ(outages, window_.OutageBoxes()) << "An outage box came after the faults had passed" << BoxesText();
    EXPECT_EQ(others, window_.OtherBoxes()) << "A box came after the faults had passed" << BoxesText();
    CheckLastingOutage();
}

const auto ScenarioName = [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(Seeds, FeedScenario, ::testing::ValuesIn(SeedScenarios()), ScenarioName);
// The rows run with CiSeeds, not when other seeds are asked for.
INSTANTIATE_TEST_SUITE_P(Rows, FeedScenario,
                         ::testing::ValuesIn(std::getenv("CORVANE_SCENARIO_SEEDS") == nullptr ? Rows()
                                                                                              : std::vector<Scenario>{}),
                         ScenarioName);

}  // namespace
