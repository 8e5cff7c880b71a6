// Seeded scenarios of the download manager against the fake cloud service,
// at the size of a real archive: a few hundred shots in pages of twenty and
// more (a few thousand by hand), so that auto download's first read is
// paced and the update and the registration of the shots asked for go in
// batches; with real clip downloaders and a real SQLite file. Each seed makes
// a service and a run of random steps:
//  - the service changes: shots added (one, or a batch over three pages),
//    published or deleted between two cycles, or between two page reads of
//    a read under way (the fake's hook),
//    also between every two page reads for a while, added and deleted by
//    turns, or by turns as auto download's read asks for pages named in
//    order; its feeds tell their total of entries or do not;
//  - the first read of the archive, while nothing is registered yet, may
//    meet pages that fail and the feed changing under it (more than a page
//    of shots deleted at once among them; with totals, the last page failing
//    for ever as shots above it go);
//  - it fails: one page of the feed, one file, one clip's file list, every
//    file (the file store is down), every call, everything, or every
//    request of one route (file lists, clip lists, clip metadata, the look-up
//    by global shot id), with 500, 408, 429 and Retry-After, 502, 503, 504,
//    403, 404, no answer, a dropped or refused connection, or a body that is
//    not XML, for a while or for ever; a page fails for ever while shots
//    above it go; files come slowly while it fails; the account's password
//    changes and comes back (also as an outage ends, as the program starts,
//    in the middle of a registration and while files come);
//  - the user: auto download on or off, shots asked for by number (also ones
//    that never existed, and new ones in batches), stop and start pressed in
//    the middle of a read, the program started again on its database (also
//    while the service answers its login with an error a few times).
// Between steps the test waits for the update's own cycles (its reads of the
// feed's first page) and for counts, never for a time. Then the passing
// faults go, and it checks what the user sees against the fake's own record
// of what it was asked and what it answered (when, with which status and
// Retry-After, a fault or not, how far a body went), with the retry rule's
// bounds written here as numbers; nothing of the program's own rule or
// record is asked what to expect:
//  - every shot listed on a page that answers is registered once with its
//    clips; a wanted one (auto download, or asked for) is downloaded byte
//    for byte once published, without a restart; one is in error only where
//    the record shows its own file or file list refused for good, or failing
//    again and again (7 times) while its route answered (others of it
//    served, or its own answer of no use);
//  - a batch of new shots is read by the next few updates: the record shows
//    each page it is on served (auto download off, nothing failing);
//  - a resource that failed is asked again no sooner than the delay that
//    doubles from the first (1 s; the login's 5 s) up to the update period,
//    and no sooner than the Retry-After the fake sent; what failed while its
//    route failed as a whole is due as soon as the route answers again;
//    while a route fails as a whole, clips, shots' registrations and
//    look-ups begin no faster than a scout's pace, and the clip lists that
//    failed in it are asked again no faster than a probe's;
//  - the window's boxes (each outage or refusal event of the download
//    manager is one): as many outage boxes as the record shows outages (a
//    route, or the whole service, failing for at least 3 resources with
//    nothing of it answered between, until a request sent after it began is
//    answered), one for each time the account was refused (and at most one
//    for each run of logins the service answered with an error), none else;
//  - a refused account stops the reads of the feed until it is accepted;
//  - each time a page that fails on its own fails again, its reader reads
//    the pages either side of it, not the pages above back to the first one
//    (but once for each reader after a change);
//  - at rest, the requests a second stay within the idle cost, and a page
//    that fails for ever is no longer asked for;
//  - the bytes served for a file stay within its size for each time it was
//    broken off, and a clip's file list is asked again only after a failure
//    or a start;
//  - warnings and errors stay within a few for each failure streak (also when
//    an outage or a refusal meets work in hand), none comes again and again
//    (a clip's file list says its failure once a streak of it in the
//    record), a call that fails alone says so once a streak too, a page
//    is said passed over only when it failed on its own (not only in an
//    outage of the feed), and a stop logs none and asks for little;
//  - the download queue moves while a shot can be downloaded, and something
//    is downloaded;
//  - in some scenarios the service then goes away for good: nothing in error
//    for it, asked again at the rule's pace.
// Each seed has its own update period (the rule's longest delay): mostly a
// few seconds, so that the delays grow and reach it; sometimes one.
// Rows write out the steps of what users met (Rows()) and of what seeds
// found (FoundRows(), on the archive the seed had); they run with the same
// checks. A scenario that fails prints its seed, its steps and its counts.
//
// Runs: CI runs the seeds of CiSeeds and the rows (CTest entries of their
// own, see CMakeLists.txt). CORVANE_SCENARIO_SEEDS=N runs seeds 1 to N
// instead, =A:B seeds A to B (one seed again: A:A), without the rows;
// CORVANE_SCENARIO_SHOTS=N makes every seed's archive N shots large (=A:B:
// from A to B); CORVANE_SCENARIO_BY_HAND=1 adds rows too large for CI
// (ByHandRows()); CORVANE_SCENARIO_LOG=FOLDER keeps each scenario's whole log
// there, and the fake's record beside it. E.g. (with LSAN_OPTIONS as CTest
// sets it, see README)
//   CORVANE_SCENARIO_SEEDS=40 CORVANE_SCENARIO_SHOTS=3000 build/dev/tests/test_model_feed_scenario

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/Quenna.h"
#include "framework/logging/LoggerHelper.h"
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
using Corvane::Model::Repository::IProxyDownloadShotData;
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
using corvane::test::RecordedAnswer;
using corvane::test::RecordedRequest;
using corvane::test::RecordedSilence;
using corvane::test::ShotStore;
using quenna::ComPtr;

// ------------------------------------------------------------ The rule

// The retry rule's bounds, as the program promises them to its users (the
// test's own numbers: a slip in the program's rule must not move them).
// Failures of a resource, each while others of its route were served since
// its failure before, after which (and only after which) it is given up.
constexpr int32_t GiveUpAfterCounted = 7;
// The first delay before a failed resource is asked again: the login's, and
// every other caller's (files, file lists, the feed's cycle); it doubles at
// each failure in a row up to the longest, the update period.
constexpr std::chrono::milliseconds FirstLoginDelay{5000};
constexpr std::chrono::milliseconds FirstDelay{1000};
// A Retry-After (seconds) is waited up to this.
constexpr std::chrono::seconds LongestRetryAfter{30 * 60};
// Resources of a route not failing before that fail with nothing of the
// route served between: an outage of the route, which the user is told of.
constexpr size_t OutageResources = 3;
// Pages of a feed without totals that fail in a row, which a reader of it
// takes for the feed's end (as the README says): it reads no page after them.
constexpr int32_t FailingPagesTakenForTheEnd = 3;
// The program measures a delay from its own clock and the fake records a
// request when it comes: a delay may look this much shorter, and a tenth.
constexpr std::chrono::milliseconds ClockSlack{300};
// A request that comes again this soon after the fake broke its answer off is
// the same attempt: the HTTP client sends again what it had written on a
// connection that the fake closed.
constexpr std::chrono::milliseconds SameAttempt{500};
// The lines of a clip that fails for good (a file or its file list refused,
// or given up), from the request to its shot's error: the HTTP client's
// line among them, which a client new since the last failure says again.
constexpr size_t LinesOfAFailedClip = 9;
// The readers of the feed, each with a streak of its own for a page that
// fails: the update, auto download, the registration of shots asked for.
constexpr size_t FeedReadersAtMost = 3;
// The lines of a failure may come this long after its answer on a busy
// machine: a stop that begins meanwhile meets them.
constexpr std::chrono::seconds FailureLinesLag{5};

// ------------------------------------------------------------------ Runs

// With the rows they walk every kind of step, answer and user action, at
// update periods of 3 to 5 s: shots added and deleted by turns between page
// reads, every clip list failing for a while, the password changed in the
// middle of a registration, everything failing with files coming slowly
// (1); outages in the middle of a registration, a page failing for ever
// while the feed shrinks above it, every clip list failing for ever, a
// restart (2); a restart with the password changed, the calls and then
// connections refused in the middle of a registration, a batch of new
// shots, the file store gone for good (4); an outage ending with the
// account refused in the middle of a registration, files and file lists
// failing for ever, two storms of the file store, the calls gone for good
// (7). CORVANE_SCENARIO_SEEDS runs others.
constexpr uint32_t CiSeeds[] = {1, 2, 4, 7};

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
// Updates (the update's reads of the feed's first page, one a period) that
// the download queue may stand still while a shot can be downloaded
// (outside outages): some 80 s, and 15 updates at least.
size_t StandStillUpdates(int32_t period) { return std::max<size_t>(15, 80 / static_cast<size_t>(period)); }
// Updates without any change that end the wait for the settled state: longer
// than the update waits before it looks at a shot not published yet again,
// at the pauses a short run reaches (some 90 s, and 20 updates at least).
size_t StillSettledUpdates(int32_t period) { return std::max<size_t>(20, 90 / static_cast<size_t>(period)); }
// Requests that must have met an outage (of everything, the calls or the
// files) before it ends: the work under way has asked again and again
// meanwhile.
constexpr int OutageRequests = 12;
// The update reads an outage that lasts goes on through: several times the longest delay.
constexpr size_t LastingOutageUpdates = 4;
// REST requests after a refused account was told before the password comes
// back: the account is asked again meanwhile.
constexpr size_t RefusedRequests = 3;
// At rest: the time the requests are counted over. Only maxima are checked
// against it: a slow machine asks less.
constexpr std::chrono::seconds RestTime{12};
// The update periods a seed picks from, which are also the longest delay of
// the retry rule (a page that keeps failing is asked for about once a period
// by each reader, each with its own query): a few seconds, so that the
// delays grow from the first and meet the longest, or one.
constexpr int32_t ShortestPeriod = 3;
constexpr int32_t LongestPeriod = 6;
// Reads of the feed's first page after a batch of new shots by which every
// page the batch is on has been read: the update that was under way, the
// next with its reads again of the page before each page of new shots, and
// registrations of shots asked for, which read it too.
constexpr size_t BatchUpdateReads = 6;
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
    RouteStorm,  // every request of one route fails (file lists, clip lists, clip metadata, look-ups)
    ShrinkAboveFailingPage,  // a page fails for ever, then shots above it are deleted
    NewShotsFault,  // new shots whose own clip lists or look-ups fail (route: ClipFeed, ShotLookUp)
};

// The routes a route storm may hit, as the fake names them.
const char* FakeRouteText(FakeRoute route) {
    switch (route) {
        case FakeRoute::FileFeed: return "file list";
        case FakeRoute::ClipFeed: return "clip list";
        case FakeRoute::ClipMetadata: return "clip metadata";
        case FakeRoute::ShotLookUp: return "look-up by global shot id";
        default: return "other";
    }
}

struct Step {
    StepKind kind = StepKind::AddShot;
    std::vector<int32_t> numbers;  // the shots it names
    bool published = false;        // AddShot
    bool batch = false;            // AddShot: unpublished shots over three pages at once
    bool add = false;              // ChangeMidRead: adds shots (else deletes them)
    int32_t page = 0;              // PageFault: the first of `pages`; ChangeMidRead: the least page it fires at (0: 2)
    int32_t pages = 1;
    Answer answer = Answer::Status500;
    int retryAfter = 0;
    bool refused = false;   // Outage: connections are refused
    // Faults of one resource: for this many requests; 0: for ever. Restart:
    // the login answers `answer` this many times as the program starts.
    int32_t reads = 0;
    int32_t clip = 0;       // FileFault, FileListFault
    std::string file;       // FileFault
    bool priority = false;  // AskForShots
    bool refusedAfter = false;  // Outage: the account is refused as it ends
    bool narrows = false;       // Outage: as it ends, the calls go on failing a while (the files answer)
    // Outage: it lasts through several update reads, while more clips wait
    // for the download than there are clip workers.
    bool lasts = false;
    bool wrongPassword = false;  // Restart: the password has changed meanwhile
    bool stopInside = false;     // AskForNewShots: stop and start pressed during their registration
    // DeleteShot (no number given): one on a page auto download's paced first read has read already.
    bool aimAtFirstRead = false;
    bool skipped = false;        // FileStorm: nothing was to be downloaded, so nothing met it
    FakeRoute route = FakeRoute::FileFeed;  // RouteStorm, NewShotsFault
    // Outage, CallStorm, AccountRefused: it begins while shots asked for are registered.
    bool midWork = false;
    // FileStorm, Outage, AccountRefused: files come slowly meanwhile, so that it meets transfers under way.
    bool slowFiles = false;
    // ChangeMidRead: shots added and deleted by turns between every two page reads, this many times.
    int32_t churn = 0;
    // ChangeMidRead: as auto download's reads ask for these pages, one after
    // the other, the newest shot deleted and one added at the top by turns
    // (a deletion first): a shot carried across a page's edge and back
    // between the reads of a walk that proves its pages by their neighbours.
    std::vector<int32_t> turnsAt;
    // ChangeMidRead: the shots it adds or deletes at once (0: the plan picks one to three); NewShotsFault: the shots.
    int32_t count = 0;
    // PageFault, ChangeMidRead: set before the program starts, for the first read of the archive to meet.
    bool atFirstRead = false;
    std::string seen;            // what the step met ("page 3, queued; told")
    size_t lines = 0;            // warnings and errors from this step to the next
    size_t at = 0;               // where it began in the record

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
            case StepKind::AddShot:
                text << (batch ? "add shots" : "add shot") << numbers() << (published ? " (published)" : " (unpublished)");
                break;
            case StepKind::PublishShot: text << "publish shot" << numbers(); break;
            case StepKind::DeleteShot: text << "delete shot" << numbers(); break;
            case StepKind::ChangeMidRead:
                if (churn > 0) {
                    text << "add and delete shots by turns between " << churn << " page reads:" << numbers();
                } else if (!turnsAt.empty()) {
                    text << "delete the newest shot and add one by turns as auto download asks for pages";
                    for (size_t i = 0; i < turnsAt.size(); ++i) text << (i == 0 ? " " : ", ") << turnsAt[i];
                    text << ":" << numbers();
                } else {
                    text << (add ? "add" : "delete") << " shots between two page reads:" << numbers();
                }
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
                if (narrows) text << ", then the calls alone";
                if (lasts) text << ", through " << LastingOutageUpdates << " update reads with more clips queued than workers";
                break;
            case StepKind::AccountRefused: text << "the password changes, then comes back"; break;
            case StepKind::AskForShots: text << "ask for shots" << numbers() << (priority ? " first" : ""); break;
            case StepKind::AskForNewShots:
                text << "add and ask for new shots" << numbers() << (stopInside ? ", stop and start meanwhile" : "");
                break;
            case StepKind::StopAndStart: text << "stop and start"; break;
            case StepKind::Restart:
                text << "start the program again" << (wrongPassword ? " with the password changed" : "");
                if (reads > 0) text << ", its login answering " << answerText << lasting();
                break;
            case StepKind::RouteStorm:
                text << "every " << FakeRouteText(route) << " answers " << answerText << lasting();
                break;
            case StepKind::ShrinkAboveFailingPage:
                text << "page " << page << " answers " << answerText << " for ever, then shots above it are deleted:"
                     << numbers();
                break;
            case StepKind::NewShotsFault:
                text << "add shots" << numbers() << " whose " << FakeRouteText(route) << "s answer " << answerText
                     << lasting();
                break;
        }
        if (atFirstRead) text << ", as the first read of the archive goes";
        if (midWork) text << ", in the middle of a registration";
        if (slowFiles) text << ", files coming slowly";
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
    int32_t updatePeriod = 0;  // 0: the seed picks
    int feedTotals = -1;       // -1: the seed picks
    int clipsPerShot = 0;      // 0: the seed picks
    int perPage = 0;           // 0: the seed picks
    // The service that goes away for good at the end (lastingOutage 1): -1
    // the seed picks, else a FakeOutageScope, with this answer.
    int lastingScope = -1;
    Answer lastingAnswer = Answer::Status503;
    std::vector<int32_t> firstAsked{};  // auto download off: the shots the user asks for first (none: the seed picks)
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

// A row's first read: pages failing for ever from page on, and count shots
// deleted above as the read asks for changePage; then a shot is added.
std::vector<Step> FirstReadShrinksPastFailingPages(Answer answer, int32_t page, int32_t pages, int count,
                                                   int32_t changePage) {
    Step failing = StepOf(StepKind::PageFault, answer);
    failing.page = page;
    failing.pages = pages;
    failing.atFirstRead = true;
    Step shrink = StepOf(StepKind::ChangeMidRead);
    shrink.count = count;
    shrink.page = changePage;
    shrink.atFirstRead = true;
    return {failing, shrink, StepOf(StepKind::AddShot)};
}

// New shots whose own clip lists or look-ups fail.
Step NewShotsStep(FakeRoute route, Answer answer, int32_t count, int32_t reads) {
    Step step = StepOf(StepKind::NewShotsFault, answer);
    step.route = route;
    step.count = count;
    step.reads = reads;
    return step;
}

Step PageStep(int32_t page, int32_t pages, Answer answer, int32_t reads, int retryAfter = 0) {
    Step step = StepOf(StepKind::PageFault, answer);
    step.page = page;
    step.pages = pages;
    step.reads = reads;
    step.retryAfter = retryAfter;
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
    // Every clip's file list answers 503 while the archive is downloaded
    // (the service lost that one route): an outage of the file lists, which
    // holds the clips queued but for a probe.
    Step fileLists = StepOf(StepKind::RouteStorm, Answer::Status503);
    fileLists.route = FakeRoute::FileFeed;
    fileLists.reads = 60;
    rows.push_back({"EveryFileListFailsWhileTheArchiveComes", 112, {fileLists}, 120, 1, 2});
    // Every shot's clip list answers 503 while the archive is registered: the
    // registration stops at the first shot that meets the outage, and a scout
    // asks once an update period, not every shot of the archive at once.
    Step clipLists = StepOf(StepKind::RouteStorm, Answer::Status503);
    clipLists.route = FakeRoute::ClipFeed;
    clipLists.reads = 40;
    rows.push_back({"EveryClipListFailsWhileTheArchiveIsRegistered", 118, {clipLists, StepOf(StepKind::AskForNewShots)},
                    100, 0, 1});
    // So too every look-up by global shot id: a shot registered meanwhile
    // does not ask one of its own.
    Step everyLookUp = StepOf(StepKind::RouteStorm, Answer::Status503);
    everyLookUp.route = FakeRoute::ShotLookUp;
    everyLookUp.reads = 40;
    rows.push_back({"EveryLookUpFailsWhileTheArchiveIsRegistered", 119, {everyLookUp, StepOf(StepKind::AskForNewShots)},
                    100, 0, 1});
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
    // The first page fails for a few reads, answers, and fails again a
    // while later: each time, the log says so once.
    rows.push_back({"APageFailsAgainAfterItAnswered", 120,
                    {PageStep(1, 1, Answer::Status500, 3), StepOf(StepKind::AddShot),
                     PageStep(1, 1, Answer::Status408, 3), StepOf(StepKind::AddShot)},
                    100, 0, 1, 0, 3});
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
    // A team uploads a batch over three pages of a feed without totals,
    // once the first read has registered the archive.
    Step batch = StepOf(StepKind::AddShot);
    batch.batch = true;
    rows.push_back({"ABatchOfShotsComesOverThreePages", 109, {StepOf(StepKind::AddShot), batch}, 100, 0, 1});
    rows.back().feedTotals = 0;
    // Two pages fail for ever as the first read of a feed without totals
    // reaches them, and more than a page of shots is deleted above as it
    // reads on: the shots after them are registered all the same, those
    // pulled up onto the pages read before them too.
    rows.push_back({"TwoPagesFailForEverAsTheFirstReadGoes", 110,
                    FirstReadShrinksPastFailingPages(Answer::Status502, 3, 2, 30, 6), 160, 0, 1});
    rows.back().feedTotals = 0;
    // The last of eight pages fails for ever as the first read of a feed
    // with totals reaches it, and five shots above it are deleted as it is
    // asked for: the five it held that moved up onto page 7, read already,
    // are registered all the same.
    rows.push_back({"TheLastPageFailsForEverAsTheFeedShrinksAboveIt", 111,
                    FirstReadShrinksPastFailingPages(Answer::Status503, 8, 1, 5, 8), 160, 0, 1});
    rows.back().perPage = 20;
    rows.back().feedTotals = 1;
    // The page before the last fails for ever from the first read of a feed
    // with totals whose last page is not full: the shots of the last page
    // are registered all the same.
    Step beforeLast = PageStep(5, 1, Answer::Status500, 0);
    beforeLast.atFirstRead = true;
    rows.push_back({"ThePageBeforeALastPageNotFullFailsForEver", 113, {beforeLast, StepOf(StepKind::AddShot)}, 110, 0, 1});
    rows.back().perPage = 20;
    rows.back().feedTotals = 1;
    // Three pages apart fail for ever from the first read of a feed without
    // totals: each is passed over on its own, and the pages after the last
    // of them are read all the same.
    std::vector<Step> apart;
    for (const int32_t page : {3, 5, 7}) {
        apart.push_back(PageStep(page, 1, Answer::Status500, 0));
        apart.back().atFirstRead = true;
    }
    apart.push_back(StepOf(StepKind::AddShot));
    rows.push_back({"ThreePagesApartFailForEverAsTheFirstReadGoes", 121, apart, 200, 0, 1});
    rows.back().perPage = 20;
    rows.back().feedTotals = 0;
    // Three pages in a row fail for ever from the first read of a feed
    // with totals: its end is known, so the pages after them are read all
    // the same (without totals three in a row look like the feed's end).
    Step inARow = PageStep(3, 3, Answer::Status500, 0);
    inARow.atFirstRead = true;
    rows.push_back({"ThreePagesInARowFailForEverInAFeedWithTotals", 123, {inARow, StepOf(StepKind::AddShot)}, 200, 0, 1});
    rows.back().perPage = 20;
    rows.back().feedTotals = 1;
    // A page fails for a while from the first read of a feed with totals,
    // and shots come meanwhile: the reads go on past it as the feed grows,
    // and read it once it answers.
    Step aWhile = PageStep(3, 1, Answer::Status500, 8);
    aWhile.atFirstRead = true;
    rows.push_back({"APageFailsAWhileAsTheFeedGrows", 124,
                    {aWhile, StepOf(StepKind::AddShot), StepOf(StepKind::AddShot), StepOf(StepKind::AddShot)}, 160, 1,
                    1});
    rows.back().perPage = 20;
    rows.back().feedTotals = 1;
    // The program starts again while the service answers its login with
    // an error (500) three times: the user is told once that the login
    // failed, then the run goes on once it is let in.
    Step loginFails = StepOf(StepKind::Restart, Answer::Status500);
    loginFails.reads = 3;
    rows.push_back({"TheLoginFailsAsTheProgramStartsAgain", 126, {StepOf(StepKind::AddShot), loginFails}, 100, 1, 1});
    // The three newest shots' own look-ups fail for ever from the first
    // read on, then three new shots' clip lists fail for a while, then
    // three more shots come: each alone to the service, yet to the record's
    // eye their route failing as a whole.
    Step lookUps = NewShotsStep(FakeRoute::ShotLookUp, Answer::Status503, 3, 0);
    lookUps.atFirstRead = true;
    rows.push_back({"NewShotsWhoseOwnClipListsOrLookUpsFail", 114,
                    {lookUps, NewShotsStep(FakeRoute::ClipFeed, Answer::Status500, 3, 6), StepOf(StepKind::AddShot),
                     StepOf(StepKind::AddShot), StepOf(StepKind::AddShot)},
                    60, 1, 2});
    rows.back().clipsPerShot = 2;
    // The three newest shots' own clip lists fail for ever from the first
    // read on: every other shot of the archive is registered all the same.
    Step newest = NewShotsStep(FakeRoute::ClipFeed, Answer::Status503, 3, 0);
    newest.atFirstRead = true;
    rows.push_back({"TheNewestShotsClipListsFailForEverFromTheFirstRead", 115, {newest, StepOf(StepKind::AddShot)},
                    80, 1, 1});
    // The service goes away while files of the archive come slowly, and
    // the file store comes back before the calls do: the files that come
    // end the outage of everything, not the calls'.
    Step narrowing = StepOf(StepKind::Outage, Answer::Status503);
    narrowing.narrows = true;
    narrowing.slowFiles = true;
    rows.push_back({"TheFilesComeBackBeforeTheCalls", 116, {narrowing, StepOf(StepKind::AddShot)}, 120, 1, 2});
    // The service stays away through several update reads while more clips
    // wait than the workers take: every one is downloaded once it is back,
    // none given up, and the outage is told once.
    Step lasting = StepOf(StepKind::Outage, Answer::Status504);
    lasting.lasts = true;
    rows.push_back({"AnOutageOutlastsSeveralUpdatesWithClipsQueued", 117, {lasting, StepOf(StepKind::AddShot)}, 100, 1, 2});
    // Auto download's paced first read of a feed without totals, which
    // proves each page by the one before it: the newest shot is deleted as it
    // asks for page 3 ahead, one added as it reads page 2 back, and the newest
    // deleted again as it asks for page 4, so the first shot of page 3 rides
    // up onto page 2, back and up again, each time between the reads of the
    // pages on either side, and every page it reads again is as it was. One
    // added as it asks for page 5 shows only shots moving down: that read
    // goes over the feed once more, and the shot that rode is downloaded too.
    Step rides = StepOf(StepKind::ChangeMidRead);
    rides.turnsAt = {3, 2, 4, 5};
    rides.atFirstRead = true;
    rows.push_back({"AShotRidesAcrossAPageEdgeAsTheFirstReadGoes", 127, {rides, StepOf(StepKind::AddShot)}, 100, 1, 1});
    rows.back().perPage = 20;
    rows.back().feedTotals = 0;
    for (Scenario& row : rows) {
        row.lastingOutage = 0;
        row.updatePeriod = 3;
    }
    return rows;
}

// A fault of one clip's file or file list (picked as it comes).
Step ClipStep(StepKind kind, Answer answer, int32_t reads, int retryAfter = 0) {
    Step step = StepOf(kind, answer);
    step.reads = reads;
    step.retryAfter = retryAfter;
    return step;
}

Step ShotsStep(StepKind kind, std::vector<int32_t> numbers, bool priority = false) {
    Step step = StepOf(kind);
    step.numbers = std::move(numbers);
    step.priority = priority;
    return step;
}

Step WithFlags(Step step, bool published, bool add, bool refusedAfter = false, bool refused = false) {
    step.published = published;
    step.add = add;
    step.refusedAfter = refusedAfter;
    step.refused = refused;
    return step;
}

// A scenario as it was met, on the archive it was met on (its seed makes
// the same shots), at an update period of one second.
Scenario Met(std::string name, uint32_t seed, std::vector<Step> steps, int shots, int perPage, int clips, bool totals,
             bool autoDownload, int parallel, std::vector<int32_t> firstAsked = {}) {
    Scenario scenario;
    scenario.name = std::move(name);
    scenario.seed = seed;
    scenario.steps = std::move(steps);
    scenario.shots = shots;
    scenario.perPage = perPage;
    scenario.clipsPerShot = clips;
    scenario.feedTotals = totals ? 1 : 0;
    scenario.autoDownload = autoDownload ? 1 : 0;
    scenario.parallel = parallel;
    scenario.updatePeriod = 1;
    scenario.lastingOutage = 0;
    scenario.firstAsked = std::move(firstAsked);
    return scenario;
}

Scenario GoingAwayForGood(Scenario scenario, FakeOutageScope scope, Answer answer) {
    scenario.lastingOutage = 1;
    scenario.lastingScope = static_cast<int>(scope);
    scenario.lastingAnswer = answer;
    return scenario;
}

// Scenarios that seeds met, written out step by step (their targets picked
// as they come): each found a fault of the program or of the test.
std::vector<Scenario> FoundRows() {
    using K = StepKind;
    using A = Answer;
    std::vector<Scenario> rows;
    // A clip's file list refused for good, a restart, the file store failing,
    // the first page failing for ever, new shots asked for with a stop
    // meanwhile, then everything failing and the account refused as it ends;
    // then the file store goes away for good.
    rows.push_back(GoingAwayForGood(
        Met("AFirstPageFailsForEverThenTheFileStoreGoesAway", 12,
            {StepOf(K::ChangeMidRead), ClipStep(K::FileListFault, A::Status404, 0), StepOf(K::AddShot),
             StepOf(K::Restart), ShotsStep(K::DeleteShot, {1199}), StepOf(K::FileStorm, A::Status500),
             ShotsStep(K::DeleteShot, {1202}), PageStep(1, 1, A::Status408, 0),
             [] { Step s = StepOf(K::AskForNewShots); s.stopInside = true; return s; }(),
             WithFlags(StepOf(K::Outage, A::Status504), true, false, true)},
            198, 24, 1, false, true, 1),
        FakeOutageScope::Files, A::Status503));
    // The calls fail, then the file store does while nothing is downloaded.
    rows.push_back(Met("TheFileStoreGoesDownAfterTheCallsCameBack", 23,
                       {StepOf(K::AccountRefused), ShotsStep(K::DeleteShot, {1189}), StepOf(K::AddShot),
                        StepOf(K::CallStorm, A::Status504), StepOf(K::FileStorm, A::Status504),
                        StepOf(K::ChangeMidRead), ClipStep(K::FileFault, A::Status429, 2, 2), StepOf(K::StopAndStart),
                        ClipStep(K::FileListFault, A::NotXml, 4)},
                       242, 25, 2, true, false, 2, {1104, 1189, 1136, 1076}));
    // Calls that never answer, the file store failing, a stop, a restart,
    // two pages failing with Retry-After.
    rows.push_back(Met("CallsThatNeverAnswerAndPagesThatAskToWait", 24,
                       {PageStep(12, 2, A::Status429, 5, 2), StepOf(K::CallStorm, A::Nothing),
                        ShotsStep(K::DeleteShot, {1203}), ShotsStep(K::AskForShots, {1113, 1256, 1215}, true),
                        StepOf(K::FileStorm, A::Status500), StepOf(K::StopAndStart), ShotsStep(K::DeleteShot, {1215}),
                        ClipStep(K::FileFault, A::Status503, 0), WithFlags(StepOf(K::AddShot), false, false),
                        StepOf(K::Restart), PageStep(12, 2, A::Status429, 0, 2)},
                       296, 24, 1, true, false, 1, {1005, 1190, 1146, 1078}));
    // A page fails for ever under auto download; shots above it are deleted
    // between two page reads: the first of its shots moves up a page.
    rows.push_back(Met("APageFailsForEverWhileTheFeedShrinksAboveIt", 28,
                       {ClipStep(K::FileFault, A::Status500, 4), PageStep(4, 1, A::Status408, 5), StepOf(K::StopAndStart),
                        ShotsStep(K::AskForShots, {1132, 1264}, true), ShotsStep(K::DeleteShot, {1191}),
                        PageStep(12, 1, A::Status503, 0, 1), WithFlags(StepOf(K::AddShot), false, false),
                        ClipStep(K::FileListFault, A::Status500, 2), StepOf(K::CallStorm, A::Status504),
                        StepOf(K::ChangeMidRead), ShotsStep(K::AskForShots, {1018, 99118, 1123})},
                       268, 23, 1, true, true, 1));
    // A page answers with dropped connections for ever; a restart; an outage
    // that ends with the account refused; then the file store goes away.
    rows.push_back(GoingAwayForGood(
        Met("DroppedConnectionsOnAPageThenTheFileStoreGoesAway", 37,
            {StepOf(K::AskForNewShots), PageStep(5, 1, A::Dropped, 0), StepOf(K::Restart),
             WithFlags(StepOf(K::Outage, A::Status504), true, false, true), StepOf(K::ChangeMidRead),
             StepOf(K::ChangeMidRead), StepOf(K::DeleteShot), PageStep(12, 1, A::NotXml, 5)},
            294, 22, 1, true, true, 2),
        FakeOutageScope::Files, A::Status503));
    // Files failing for ever and refused, everything failing, the account
    // refused, the calls failing; then the file store goes away while
    // nothing is being downloaded.
    rows.push_back(GoingAwayForGood(
        Met("TheFileStoreGoesAwayWhenNothingIsDownloaded", 62,
            {ShotsStep(K::AskForShots, {91465}), StepOf(K::ChangeMidRead), ClipStep(K::FileFault, A::Status502, 0),
             ClipStep(K::FileFault, A::Status503, 0), ClipStep(K::FileFault, A::Status404, 0), StepOf(K::AddShot),
             StepOf(K::Outage, A::Status504), StepOf(K::AccountRefused), StepOf(K::CallStorm, A::Status502)},
            184, 22, 2, true, false, 1, {1054, 1068, 1021, 1131, 1132}),
        FakeOutageScope::Files, A::Status504));
    // The password changes while clips are queued and shots register.
    rows.push_back(GoingAwayForGood(
        Met("ThePasswordChangesWhileClipsAreQueued", 70,
            {ShotsStep(K::AskForShots, {1028, 97460}), StepOf(K::AccountRefused), StepOf(K::AddShot),
             PageStep(4, 2, A::Status502, 0), ClipStep(K::FileFault, A::Status502, 2),
             ClipStep(K::FileFault, A::Status504, 0),
             [] { Step s = StepOf(K::AskForNewShots); s.stopInside = true; return s; }(),
             StepOf(K::FileStorm, A::Status502), StepOf(K::DeleteShot)},
            292, 25, 2, true, true, 1),
        FakeOutageScope::Everything, A::Status504));
    // Stops and starts, connections refused, an outage that ends with the
    // account refused, the account refused again, then the file store fails.
    rows.push_back(Met("RefusedConnectionsRefusalsThenTheFileStoreFails", 94,
                       {StepOf(K::AddShot), StepOf(K::StopAndStart), StepOf(K::StopAndStart),
                        [] { Step s = StepOf(K::AskForNewShots); s.stopInside = true; return s; }(),
                        StepOf(K::AddShot), ShotsStep(K::AskForShots, {1168, 1179}), ShotsStep(K::DeleteShot, {1235}),
                        WithFlags(StepOf(K::Outage, A::Status503), true, false, false, true),
                        WithFlags(StepOf(K::Outage, A::Status502), true, false, true), StepOf(K::AccountRefused),
                        StepOf(K::FileStorm, A::Status502)},
                       267, 23, 2, true, true, 2));
    return rows;
}

// Larger than CI has time for (CORVANE_SCENARIO_BY_HAND=1): a storm of the
// calls over an archive of 2,000 shots, read without totals.
std::vector<Scenario> ByHandRows() {
    using K = StepKind;
    using A = Answer;
    std::vector<Scenario> rows;
    rows.push_back(GoingAwayForGood(
        Met("OneStormOfTheCallsOverALargeArchive", 3,
            {StepOf(K::Outage, A::Nothing), WithFlags(StepOf(K::ChangeMidRead), true, true),
             ShotsStep(K::AskForShots, {97650, 90385}, true), ShotsStep(K::AskForShots, {1862, 1215, 2127}),
             WithFlags(StepOf(K::ChangeMidRead), true, true), StepOf(K::ChangeMidRead),
             PageStep(20, 2, A::Status500, 2), StepOf(K::CallStorm, A::Status504), PageStep(23, 2, A::Dropped, 2),
             StepOf(K::Restart), WithFlags(StepOf(K::Outage, A::Status503), true, false, false, true)},
            2000, 24, 1, false, true, 1),
        FakeOutageScope::Calls, A::Status504));
    return rows;
}

// What the steps did to one shot.
struct ShotFacts {
    bool added = false;           // by a step: watched closely once registered
    bool publishedLater = false;  // by a step
    size_t publishedFrom = 0;     // where in the traffic
    // Added, and still unpublished as a run began: that run knows it as an
    // old unpublished shot and looks for its publication only at its
    // longest pause, or in its whole read of the feed.
    bool unpublishedAtAStart = false;
    bool askedFor = false;
    bool deleted = false;
    // Where it was deleted in the traffic: at the latest (deletedBy), at the
    // earliest (deletedFrom: a change between two page reads comes somewhere
    // in its step).
    size_t deletedFrom = 0;
    size_t deletedBy = 0;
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

// The window: each outage or refusal event of the download manager is a
// box (the program decides once whether to tell; the window shows what it is told).
class ScenarioWindow final : public IProxyDownloadEventListener {
public:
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
    size_t BoxesOf(int32_t code) const {
        const std::vector<int32_t> boxes = Boxes();
        return static_cast<size_t>(std::count(boxes.begin(), boxes.end(), code));
    }
    // The boxes that tell of an outage, of a refused account, and the others.
    size_t OutageBoxes() const { return BoxesOf(CORVANE_E_SERVICE_UNREACHABLE); }
    size_t RefusalBoxes() const { return BoxesOf(CORVANE_E_LOGIN_FAILED); }
    size_t OtherBoxes() const { return Boxes().size() - OutageBoxes() - RefusalBoxes(); }

private:
    mutable std::mutex mutex_;
    std::vector<int32_t> boxes_;
};

// ------------------------------------------------------------ Traffic

// The route a request goes to: the retry rule's unit.
enum class Asked { Login, Feed, ShotLook, ClipFeed, FileList, ClipMetadata, File, TrafficReport, Other };

const char* RouteText(Asked asked) {
    switch (asked) {
        case Asked::Login: return "login";
        case Asked::Feed: return "shot feed";
        case Asked::ShotLook: return "shot look-up";
        case Asked::ClipFeed: return "clip list";
        case Asked::FileList: return "file list";
        case Asked::ClipMetadata: return "clip metadata";
        case Asked::File: return "files";
        case Asked::TrafficReport: return "traffic report";
        case Asked::Other: return "other";
    }
    return "";
}

// What the client got, as the fake's record tells it.
enum class Outcome {
    Pending,         // not over yet
    Served,          // a whole answer of use
    Failed,          // an error, a fault, a body broken off or of no use
    Refused,         // refused for good (400, 403, 404, 410, 422)
    AccountRefused,  // 401, 407 to a request that carried the account: no failure of the resource
    Challenged,      // 401 to a request without the account: the client is asked for it
    Left,            // a whole answer of use that the client left before its end (a stop)
};

Outcome OutcomeOf(const RecordedAnswer& answer) {
    if (!answer.finished) return Outcome::Pending;
    const int status = answer.status;
    if (status == 401 || status == 407) return Outcome::AccountRefused;
    if (status == 400 || status == 403 || status == 404 || status == 410 || status == 422) return Outcome::Refused;
    if (status < 200 || status >= 300) return Outcome::Failed;
    if (answer.complete && !answer.unusable) return Outcome::Served;
    return answer.brokenOff || answer.unusable ? Outcome::Failed : Outcome::Left;
}

// The page a "Passed over page N of the ..." line names; 0 for any other line.
int32_t PassedOverPage(const std::string& line) {
    int page = 0;
    return std::sscanf(line.c_str(), "Passed over page %d of the ", &page) == 1 ? page : 0;
}

// A recorded request, as the scenario tells requests apart, with what it was answered.
struct Request {
    Asked asked = Asked::Other;
    bool call = false;        // below /rest/: it needs the account
    bool authorized = false;  // it carried the account
    bool autoDownload = false;  // a read of the feed with auto download's range
    int32_t page = 1;
    int32_t shot = 0;  // a shot's clip feed
    int32_t clip = 0;  // a clip's file list, metadata or file
    std::string globalShotId;  // a look-up of one shot
    std::string path;
    std::string resource;  // what was asked: method, path and query
    std::string report;    // a traffic report's body: the clip's file it reports
    size_t run = 0;        // the program run that asked it (0: the first)
    size_t client = 0;     // the HTTP client that sent it: a new one each time the program starts again
    RecordedAnswer answer;
    Outcome outcome = Outcome::Pending;

    std::chrono::steady_clock::time_point At() const { return answer.received; }
    // When its answer was over (not yet: when it came).
    std::chrono::steady_clock::time_point Ended() const { return answer.finished ? answer.ended : answer.received; }
    // When the client learnt that the route answers: a file as its first bytes come, anything else at its end.
    std::chrono::steady_clock::time_point AnsweredAt() const { return asked == Asked::File ? At() : Ended(); }
};

// A fault set on one clip's file or file list, or on one shot's clip list or look-up.
struct ClipFault {
    int32_t shot = 0;
    int32_t clip = 0;  // 0: the shot's own
    FakeFaultPlace place{FakeRoute::File};
    std::string path;    // what its requests ask for
    std::string lookUp;  // a look-up's global shot id (its path is the feed's)
    bool transfer = true;  // a file (else a list or a look-up)
    bool lasting = false;
    bool refusal = false;  // refused for good
    size_t from = 0;       // where it was set in the traffic

    bool Asks(const Request& request) const {
        return lookUp.empty() ? request.path == path : request.globalShotId == lookUp;
    }
};

// Whether the answer tells that its route answers, as the client's record
// takes it: a status in 200-299 (a call's whole answer, whether its body
// reads or not; a file's as its first bytes come), or a refusal of the
// resource for good. A body of no use is its caller's failure, not the route's.
bool RouteAnswers(const Request& request) {
    const RecordedAnswer& answer = request.answer;
    if (request.outcome == Outcome::Refused) return true;
    if (answer.status / 100 != 2) return false;
    if (request.asked == Asked::File) return answer.bytesSent > 0;
    return answer.finished && answer.complete;
}

// Whether the answer is a failure of its route: an error, no answer at all,
// a body broken off (a file's, after its first bytes: its route answered first).
bool RouteFails(const Request& request) { return request.outcome == Outcome::Failed && !request.answer.unusable; }

// What a read of the feed asks, but for the page: auto download's carries
// its range; the update and the registration of shots asked for ask alike.
std::string FeedQuery(const Request& request) {
    std::string query = request.resource;
    const size_t page = query.find("page=");
    if (page == std::string::npos) return query;
    const size_t end = query.find('&', page);
    query.erase(page, end == std::string::npos ? std::string::npos : end + 1 - page);
    return query;
}

Request Classify(const RecordedRequest& recorded) {
    Request request;
    request.path = recorded.path;
    request.resource = recorded.method + " " + recorded.target;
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
            if (name == "global_shot_id") {
                request.asked = Asked::ShotLook;
                request.globalShotId = value;
            }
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
        request.report = recorded.body;
    }
    return request;
}

// Every request the fake recorded, classified once, with its answer as far
// as it has got, read as it grows. The test's thread only.
class Traffic {
public:
    explicit Traffic(FakeCloudService& fake) : fake_(fake) {}

    const std::vector<Request>& All() {
        const size_t known = all_.size();
        for (const RecordedRequest& recorded : fake_.Server().Requests(known)) {
            all_.push_back(Classify(recorded));
            Request& request = all_.back();
            request.run = runStarts_.empty() ? 0 : runStarts_.size() - 1;
            request.client = clients_;
            if (request.asked == Asked::Feed && request.page <= firstPage_ && request.authorized &&
                !request.autoDownload) {
                ++updateReads_;
            }
        }
        // The answers of the requests not over yet.
        const std::vector<RecordedAnswer> answers = fake_.Server().Answers(open_);
        for (size_t i = 0; i < answers.size() && open_ + i < all_.size(); ++i) {
            Request& request = all_[open_ + i];
            request.answer = answers[i];
            request.outcome = OutcomeOf(answers[i]);
            if (request.outcome == Outcome::AccountRefused && !request.authorized) request.outcome = Outcome::Challenged;
        }
        while (open_ < all_.size() && all_[open_].answer.finished) ++open_;
        return all_;
    }
    size_t Size() { return All().size(); }
    // The update's reads so far of the feed's first page (of any page up to
    // the first that does not fail for ever, which it reads when it gives
    // up one that does): one a period; registrations of shots asked for
    // read it too.
    size_t UpdateReads() {
        All();
        return updateReads_;
    }
    // The first page that does not fail for ever, from now on.
    void SetFirstPage(int32_t page) {
        All();
        firstPage_ = page;
    }
    // A program run begins: what it asks from now on is its own; newClient:
    // the program started again, with a client (and its record) of its own.
    void NoteRunStart(bool newClient) {
        runStarts_.push_back(Size());
        if (newClient && runStarts_.size() > 1) ++clients_;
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
    size_t open_ = 0;  // the first request whose answer is not over
    std::vector<size_t> runStarts_;
    size_t clients_ = 0;
    int32_t firstPage_ = 1;
    size_t updateReads_ = 0;
};

// ------------------------------------------------------------- Record

// The program learns answers in its own order, which may differ from the
// order the fake made them in by this much on a busy machine.
constexpr std::chrono::milliseconds OrderSlack{300};

// A stretch of the record where the requests of a route (or of the whole
// service) failed with nothing of it answered between, until one was.
struct FailureRun {
    bool whole = false;  // of the whole service
    Asked route = Asked::Other;
    bool silence = false;  // the fake did not answer at all
    size_t client = 0;
    size_t first = 0;
    size_t lastFailure = 0;
    size_t end = SIZE_MAX;  // the request that ended it (its route answered, or the program started again)
    // The resources not failing before that failed in it, and their failures in it.
    std::map<std::string, int> fresh;
    // The sorts of request among its fresh resources until it was
    // recognised: calls (below /rest/) and files. An outage ends only when a
    // request of one of the sorts that began it answers: files coming while
    // the calls fail end nothing, nor do they when they failed only later.
    bool calls = false;
    bool files = false;
    std::set<std::string> failed;  // every resource that failed in it
    size_t failures = 0;
    size_t recognisedAt = SIZE_MAX;  // where its OutageResources-th fresh resource failed
    std::chrono::steady_clock::time_point silenceBegun;

    bool Outage() const { return fresh.size() >= OutageResources; }
    // The reads of the feed tell an outage of their own: a read that met
    // only failures, having asked every page it could, whether or not those
    // pages were failing before. It passes over three pages before it ends,
    // unless the pages it wants are failing already: then it may end after
    // two asks (of two pages failing on their own, or one asked twice).
    bool FeedReadsFailed() const {
        return route == Asked::Feed && (failed.size() >= OutageResources || failures >= 2);
    }
    // Fewer resources that were waited out (each asked again): the record
    // cannot tell a route that is down from resources that fail each on
    // its own; so may the program, and tell it or not.
    bool MaybeOutage() const {
        if (silence) return true;
        if (Outage() || fresh.empty()) return false;
        for (const auto& [resource, failures] : fresh) {
            if (failures < 2) return false;
        }
        return true;
    }
    std::string Text() const {
        std::string text = silence ? std::string("no answer at all") : whole ? std::string("the whole service")
                                                                            : std::string(RouteText(route));
        text += " from request " + std::to_string(first) + " to " +
                (end == SIZE_MAX ? std::string("the end") : std::to_string(end)) + " (" +
                std::to_string(fresh.size()) + " resources)";
        return text;
    }
};

// The record read by route, as the client's record keeps it (each client
// its own): every stretch of failures of a route or of the whole service,
// and the stretch of its route each failure belongs to.
struct RouteRuns {
    std::vector<FailureRun> runs;   // of one route each
    std::vector<FailureRun> whole;  // of the whole service
    std::vector<int64_t> runOf;     // by request: the stretch of its route it failed in (-1: none)

    // Whether the failure at that index came while its route failed as a
    // whole, as far as the record tells: in a stretch that is (or may be) an
    // outage of its route.
    bool WithRoute(size_t index) const {
        if (index >= runOf.size() || runOf[index] < 0) return false;
        const FailureRun& run = runs[static_cast<size_t>(runOf[index])];
        return run.Outage() || run.MaybeOutage() || run.FeedReadsFailed();
    }
};

RouteRuns ReadRouteRuns(const std::vector<Request>& all) {
    RouteRuns read;
    read.runOf.assign(all.size(), -1);
    std::map<Asked, size_t> open;  // route -> its stretch under way
    std::optional<FailureRun> whole;
    std::map<std::string, size_t> failingSince;  // resource -> the first failure of its streak
    size_t client = 0;
    // freshCounts: false for a failure of a route in an outage of its own,
    // which stays in it until it is served, so that its failures begin no
    // other, of the whole service either.
    const auto fail = [&](FailureRun& run, size_t index, bool freshCounts) {
        const Request& request = all[index];
        run.lastFailure = index;
        run.failed.insert(request.resource);
        ++run.failures;
        if (!freshCounts || failingSince[request.resource] < run.first) return;  // it was failing before
        if (run.recognisedAt == SIZE_MAX) (request.call ? run.calls : run.files) = true;
        if (++run.fresh[request.resource] == 1 && run.fresh.size() == OutageResources) run.recognisedAt = index;
    };
    const auto endWhole = [&](size_t end) {
        if (!whole) return;
        whole->end = end;
        read.whole.push_back(*whole);
        whole.reset();
    };
    for (size_t i = 0; i < all.size(); ++i) {
        const Request& request = all[i];
        if (request.client != client) {
            // The program started again: a client with a record of its own.
            for (const auto& [route, run] : open) read.runs[run].end = i;
            open.clear();
            endWhole(i);
            failingSince.clear();
            client = request.client;
        }
        // A file broken off after its first bytes: its route answered, then it failed.
        if (RouteAnswers(request)) {
            failingSince.erase(request.resource);
            if (const auto run = open.find(request.asked); run != open.end()) {
                read.runs[run->second].end = i;
                open.erase(run);
            }
            endWhole(i);
        }
        if (!RouteFails(request)) continue;
        failingSince.emplace(request.resource, i);
        auto run = open.find(request.asked);
        if (run == open.end()) {
            FailureRun begun;
            begun.route = request.asked;
            begun.client = client;
            begun.first = i;
            read.runs.push_back(begun);
            run = open.emplace(request.asked, read.runs.size() - 1).first;
        }
        FailureRun& routeRun = read.runs[run->second];
        fail(routeRun, i, true);
        read.runOf[i] = static_cast<int64_t>(run->second);
        if (!whole) {
            whole = FailureRun{};
            whole->whole = true;
            whole->client = client;
            whole->first = i;
        }
        fail(*whole, i, routeRun.recognisedAt == SIZE_MAX);
    }
    if (whole) read.whole.push_back(*whole);
    return read;
}

// The failures in a row of one resource, until it was served: what the
// retry rule counts, read from the record.
struct Streak {
    std::string resource;
    Asked route = Asked::Other;
    int32_t shot = 0;  // the shot it names (0: none)
    size_t run = 0;
    std::vector<size_t> failures;  // indexes in the record
    // Failures after its first, each while its route answered since the
    // failure before (other resources of it served, or its own answer
    // whose body was of no use).
    int32_t counted = 0;
    // In a client's streak: the most failures the program can have counted.
    int32_t mostCounted = 0;
    bool refused = false;  // refused for good
    bool served = false;   // ended by an answer
};

// The streaks of the record, and the asks that came sooner than the rule lets them.
struct StreakRecord {
    std::vector<Streak> inRun;     // each begins again when the program starts again
    std::vector<Streak> across;    // across the program's starts
    std::vector<Streak> byClient;  // each begins again with a new client, whose record counts them
    std::vector<std::string> tooSoon;
    size_t run = 0;  // the program run under way
};

// The streaks read so far, with each resource's under way until it is served.
class OpenStreaks {
public:
    OpenStreaks(std::vector<Streak>& streaks, const std::function<int32_t(const Request&)>& shotOf)
        : streaks_(streaks), shotOf_(shotOf) {}

    // The streak under way of a resource; null when none is.
    Streak* UnderWay(const std::string& resource) {
        const auto found = open_.find(resource);
        return found != open_.end() ? &streaks_[found->second] : nullptr;
    }
    // The streak of the request's resource, begun with it when none is under way.
    Streak& Of(const Request& request) {
        const auto [found, begins] = open_.try_emplace(request.resource, streaks_.size());
        if (begins) {
            Streak begun;
            begun.resource = request.resource;
            begun.route = request.asked;
            begun.shot = shotOf_(request);
            begun.run = request.run;
            streaks_.push_back(std::move(begun));
        }
        return streaks_[found->second];
    }
    // The resource was served: its streak is over.
    void Served(const std::string& resource) {
        const auto found = open_.find(resource);
        if (found == open_.end()) return;
        streaks_[found->second].served = true;
        open_.erase(found);
    }
    // Its streak is left as it stands (a new run or client counts anew).
    void Leave(const std::string& resource) { open_.erase(resource); }
    void LeaveAll() { open_.clear(); }

private:
    std::vector<Streak>& streaks_;
    const std::function<int32_t(const Request&)>& shotOf_;
    std::map<std::string, size_t> open_;  // resource -> its streak under way
};

// Whether the answer may have told the client that its route answers, read
// as widely as the record allows: any 2xx status (a body broken off may
// still have been taken for one), or a refusal of the resource for good.
bool RouteMayAnswer(const Request& request) {
    return request.outcome == Outcome::Refused || request.answer.status / 100 == 2;
}

// The streaks of each client's record, each with the most failures the
// program can have counted toward the bound: one for each failure after the
// first with an answer of its route that may have come between it and the
// failure before. The program counts a failure when something of its route
// sent after the failure before was answered before this one was learnt,
// and asks again only once it has learnt it; so an answer counts here when
// it came after the failure before was sent and before the next ask of the
// resource (at any time after the last failure). Anything not a whole
// answer of use may be a failure: an ask still pending, one left at a stop,
// the client's own second send of a body broken off.
std::vector<Streak> ReadClientStreaks(const std::vector<Request>& all,
                                      const std::function<int32_t(const Request&)>& shotOf) {
    using Clock = std::chrono::steady_clock;
    std::map<std::pair<size_t, Asked>, std::vector<size_t>> answered;  // (client, route) -> its answers
    std::vector<size_t> nextAsk(all.size(), SIZE_MAX);                   // the next ask of the same resource
    std::map<std::string, size_t> lastAsk;
    for (size_t i = 0; i < all.size(); ++i) {
        if (RouteMayAnswer(all[i])) answered[{all[i].client, all[i].asked}].push_back(i);
        const auto last = lastAsk.find(all[i].resource);
        if (last != lastAsk.end() && all[last->second].client == all[i].client) nextAsk[last->second] = i;
        lastAsk[all[i].resource] = i;
    }
    const auto mayHaveAnswered = [&](size_t before, size_t failure) {
        const std::vector<size_t>& answers = answered[{all[before].client, all[before].asked}];
        const Clock::time_point after = all[before].At() - OrderSlack;
        const Clock::time_point until =
            nextAsk[failure] == SIZE_MAX ? Clock::time_point::max() : all[nextAsk[failure]].At() + OrderSlack;
        auto answer = std::lower_bound(answers.begin(), answers.end(), before);
        while (answer != answers.begin() && all[*std::prev(answer)].At() > after) --answer;
        for (; answer != answers.end() && all[*answer].At() < until; ++answer) {
            if (all[*answer].At() > after && all[*answer].AnsweredAt() < until) return true;
        }
        return false;
    };
    std::vector<Streak> streaks;
    OpenStreaks open(streaks, shotOf);
    size_t client = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const Request& request = all[i];
        if (request.client != client) {
            open.LeaveAll();
            client = request.client;
        }
        if (request.outcome == Outcome::AccountRefused || request.outcome == Outcome::Challenged) continue;
        if (request.outcome == Outcome::Served) {
            open.Served(request.resource);
            continue;
        }
        Streak& failing = open.Of(request);
        if (!failing.failures.empty() && mayHaveAnswered(failing.failures.back(), i)) ++failing.mostCounted;
        failing.failures.push_back(i);
        failing.refused = failing.refused || request.outcome == Outcome::Refused;
    }
    return streaks;
}

std::chrono::milliseconds FirstDelayOf(Asked route) { return route == Asked::Login ? FirstLoginDelay : FirstDelay; }

// The least wait before a resource is asked again after its failure-th
// failure in a row, whose answer asked for retryAfter seconds.
std::chrono::milliseconds RuleDelay(Asked route, int32_t failures, int retryAfter, int32_t period) {
    const std::chrono::milliseconds first = FirstDelayOf(route);
    const std::chrono::milliseconds longest = std::max<std::chrono::milliseconds>(first, std::chrono::seconds(period));
    std::chrono::milliseconds delay = first;
    for (int32_t i = 1; i < failures && delay < longest; ++i) delay *= 2;
    delay = std::min(delay, longest);
    const std::chrono::milliseconds asked = std::min<std::chrono::milliseconds>(std::chrono::seconds(retryAfter), LongestRetryAfter);
    return std::max(delay, asked);
}

// Routes whose resources the rule paces one by one (a traffic report names
// no resource of its own: every report goes to one address).
bool Paced(Asked route) { return route != Asked::TrafficReport && route != Asked::Other; }

// What failed while its route failed as a whole is due again as soon as the
// route answers again, though never before the Retry-After it was sent:
// whether the ask at askIndex, after the failures of a streak, came so. Its
// last failure came with its route when nothing of the route answered
// since its failure before, or in a stretch that is (or became) an outage of
// the route; its route answered since, before the ask.
bool DueWithItsRoute(const std::vector<Request>& all, const RouteRuns& routes, const std::vector<size_t>& failures,
                     size_t askIndex) {
    const size_t at = failures.back();
    const Request& failure = all[at];
    const Request& ask = all[askIndex];
    if (ask.At() + ClockSlack < failure.At() + std::chrono::seconds(failure.answer.retryAfterSeconds)) return false;
    bool withRoute = routes.WithRoute(at);
    if (!withRoute && failures.size() >= 2 && !RouteAnswers(failure)) {
        // Only what the program surely learnt between the two failures counts.
        const size_t beforeAt = failures[failures.size() - 2];
        const Request& before = all[beforeAt];
        withRoute = true;
        for (size_t j = beforeAt + 1; j < at && withRoute; ++j) {
            const Request& other = all[j];
            withRoute = !(other.asked == failure.asked && RouteAnswers(other) &&
                          other.At() > before.Ended() + OrderSlack && other.AnsweredAt() + OrderSlack < failure.Ended());
        }
    }
    if (!withRoute) return false;
    for (size_t j = at + 1; j < askIndex; ++j) {
        const Request& other = all[j];
        if (other.asked == failure.asked && RouteAnswers(other) && other.AnsweredAt() <= ask.At() + OrderSlack) {
            return true;
        }
    }
    return false;
}

StreakRecord ReadStreaks(const std::vector<Request>& all, const RouteRuns& routes, int32_t period,
                         const std::function<int32_t(const Request&)>& shotOf) {
    StreakRecord record;
    for (const bool inRun : {true, false}) {
        std::vector<Streak>& streaks = inRun ? record.inRun : record.across;
        OpenStreaks open(streaks, shotOf);
        std::map<std::string, size_t> lastAsk;     // resource -> its last attempt
        std::map<Asked, size_t> lastAnswered;      // route -> its last request that told it answers
        for (size_t i = 0; i < all.size(); ++i) {
            const Request& request = all[i];
            if (RouteAnswers(request)) lastAnswered[request.asked] = i;
            if (request.outcome == Outcome::Pending || request.outcome == Outcome::Left ||
                request.outcome == Outcome::AccountRefused || request.outcome == Outcome::Challenged) {
                continue;
            }
            const Streak* underWay = open.UnderWay(request.resource);
            if (inRun && underWay != nullptr && underWay->run != request.run) {
                open.Leave(request.resource);
                underWay = nullptr;
            }
            const auto last = lastAsk.find(request.resource);
            const bool sameAttempt = last != lastAsk.end() && all[last->second].outcome == Outcome::Failed &&
                                     all[last->second].answer.brokenOff &&
                                     request.At() - all[last->second].At() < SameAttempt;
            if (inRun && !sameAttempt && underWay != nullptr && Paced(request.asked) && !underWay->refused) {
                const Streak& failing = *underWay;
                const Request& failure = all[failing.failures.back()];
                const std::chrono::milliseconds least =
                    RuleDelay(request.asked, static_cast<int32_t>(failing.failures.size()),
                              failure.answer.retryAfterSeconds, period);
                const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(request.At() - failure.At());
                if (waited + ClockSlack + least / 10 < least && !DueWithItsRoute(all, routes, failing.failures, i)) {
                    record.tooSoon.push_back(request.resource + " asked again " + std::to_string(waited.count()) +
                                             " ms after its failure " + std::to_string(failing.failures.size()) +
                                             " in a row (" + std::to_string(failure.answer.status) +
                                             (failure.answer.retryAfterSeconds > 0
                                                  ? ", Retry-After " + std::to_string(failure.answer.retryAfterSeconds)
                                                  : std::string()) +
                                             "), the rule's least " + std::to_string(least.count()) + " ms");
                }
            }
            lastAsk[request.resource] = i;
            if (request.outcome == Outcome::Served) {
                open.Served(request.resource);
                continue;
            }
            if (sameAttempt) continue;
            Streak& failing = open.Of(request);
            // Its route answered since its failure before: this answer too, when its body was of no use.
            const auto answered = lastAnswered.find(request.asked);
            if (!failing.failures.empty() && answered != lastAnswered.end() &&
                answered->second > failing.failures.back()) {
                ++failing.counted;
            }
            failing.failures.push_back(i);
            failing.refused = failing.refused || request.outcome == Outcome::Refused;
        }
    }
    record.byClient = ReadClientStreaks(all, shotOf);
    record.run = all.empty() ? 0 : all.back().run;
    return record;
}

// The outages the record shows, as the telling goes: one begins where a
// stretch of failures is recognised (of a route: OutageResources resources
// not failing before failed with nothing of it answered between; fewer,
// each failing again, may be one; so may a stretch of the whole service, or
// a silence), and goes on until a request sent after it began tells that
// its route answers (for the whole service, a request of a sort that
// began it: calls or files); one recognised meanwhile is the same. Each is
// a box.
// least: the certain ones, each clearly after the one before had ended;
// most: every stretch that may be one, once the one before may have ended.
// A new client keeps a record of its own.
struct OutageCount {
    size_t least = 0;
    size_t most = 0;
    std::vector<FailureRun> runs;  // outages and maybe outages
};

OutageCount CountOutages(const std::vector<Request>& all, const RouteRuns& routes,
                         const std::vector<RecordedSilence>& silences,
                         const std::vector<std::chrono::steady_clock::time_point>& stops) {
    using Clock = std::chrono::steady_clock;
    struct Telling {
        bool certain = false;
        size_t client = 0;
        bool whole = false;  // of the whole service (else of route)
        Asked route = Asked::Other;
        Clock::time_point sent;   // its recognising failure was sent
        Clock::time_point noted;  // and learnt
        bool calls = true;        // the sorts of request that failed in it
        bool files = true;
        bool EndedBy(const Request& request) const { return request.call ? calls : files; }
    };
    OutageCount count;
    std::vector<Telling> tellings;
    const auto add = [&](const FailureRun& run) {
        if (!run.Outage() && !run.MaybeOutage()) return;
        count.runs.push_back(run);
        if (run.Outage()) {
            // Learnt only as a stop began: the stopped program tells nothing.
            const auto beforeStop = [&](const Request& learnt) {
                return std::none_of(stops.begin(), stops.end(), [&](const Clock::time_point stop) {
                    return learnt.At() < stop && stop <= learnt.Ended() + OrderSlack;
                });
            };
            const Request& recognised = all[run.recognisedAt];
            if (run.route != Asked::Feed || run.whole) {
                tellings.push_back({beforeStop(recognised), run.client, run.whole, run.route, recognised.At(),
                                    recognised.Ended(), run.calls, run.files});
                return;
            }
            // The reads of the feed may learn it at its first failure (a read
            // that met only that one), the record at its recognising one.
            const Request& first = all[run.first];
            tellings.push_back({beforeStop(first) && beforeStop(recognised), run.client, false, run.route, first.At(),
                                first.Ended(), run.calls, run.files});
            tellings.push_back(
                {false, run.client, false, run.route, recognised.At(), recognised.Ended(), run.calls, run.files});
            return;
        }
        // It may be told at any of its failures: its first and its last.
        for (const size_t at : {run.first, run.lastFailure}) {
            tellings.push_back(
                {false, run.client, run.whole, run.route, all[at].At(), all[at].Ended(), run.calls, run.files});
        }
    };
    for (const FailureRun& run : routes.runs) add(run);
    for (const FailureRun& run : routes.whole) add(run);
    for (const RecordedSilence& silence : silences) {
        FailureRun run;
        run.whole = true;
        run.silence = true;
        run.first = silence.fromRequest;
        run.client = silence.fromRequest > 0 && silence.fromRequest <= all.size() ? all[silence.fromRequest - 1].client : 0;
        run.lastFailure = std::max(silence.fromRequest, std::min(silence.toRequest, all.size()));
        for (size_t i = run.lastFailure; i < all.size() && run.end == SIZE_MAX; ++i) {
            if (RouteAnswers(all[i])) run.end = i;
        }
        count.runs.push_back(run);
        tellings.push_back({false, run.client, true, Asked::Other, silence.begun, silence.begun});
    }
    std::sort(count.runs.begin(), count.runs.end(), [](const FailureRun& a, const FailureRun& b) { return a.first < b.first; });
    std::sort(tellings.begin(), tellings.end(), [](const Telling& a, const Telling& b) { return a.sent < b.sent; });
    // Whether the outage that `began` began had ended before `next` was
    // recognised: a request sent after it began told that its route
    // answers, and next's failure was sent after that. Surely: a request of
    // that route (of a sort that failed in it, for the whole service); a
    // route still failing may yet have been counted with others that
    // answered, so else a request of any sort that failed in the outage so
    // far (`in`: what began it and every telling since that may be it).
    const auto endedBefore = [&](const Telling& began, const Telling& in, const Telling& next, bool surely) {
        for (const Request& request : all) {
            if (request.client != began.client || !RouteAnswers(request)) continue;
            if (surely ? (began.whole ? !began.EndedBy(request) : request.asked != began.route) : !in.EndedBy(request)) {
                continue;
            }
            const bool ends = surely ? request.At() > began.noted + OrderSlack &&
                                           request.AnsweredAt() + OrderSlack < next.noted &&
                                           request.At() + OrderSlack < next.sent
                                     : request.At() + OrderSlack > began.sent && request.At() < next.sent + OrderSlack;
            if (ends) return true;
        }
        return false;
    };
    const auto outages = [&](bool certainOnly) {
        size_t outages = 0;
        const Telling* current = nullptr;
        Telling in;
        for (const Telling& telling : tellings) {
            if (certainOnly && !telling.certain) continue;
            if (current == nullptr || telling.client != current->client ||
                endedBefore(*current, in, telling, certainOnly)) {
                ++outages;
                current = &telling;
                in = telling;
            } else {
                in.calls = in.calls || telling.calls;
                in.files = in.files || telling.files;
            }
        }
        return outages;
    };
    count.least = outages(true);
    count.most = std::max(outages(false), count.least);
    return count;
}

// The times the account was refused: runs of refusals of the account, each
// until a call sent after it began told that the service answers with the
// account let in (a body that does not read, or a refusal of what it asked,
// lets the account in all the same). A new client keeps a record of its own.
// A login that fails while the service answers it (an error it sends, not a
// gateway's or no answer) is a failed login, which may be told once, as a
// refusal is, when its run of failures begins.
struct RefusalCount {
    size_t refusals = 0;
    size_t failedLogins = 0;
};

bool ServiceAnsweredError(const Request& request) {
    const int status = request.answer.status;
    return status >= 400 && status != 502 && status != 503 && status != 504;
}

RefusalCount CountRefusals(const std::vector<Request>& all) {
    RefusalCount count;
    bool refused = false;
    // When the client learnt of the refusal: a call it had sent before (the
    // fake may decide the answers of two calls on their way in either order)
    // tells nothing of it.
    std::chrono::steady_clock::time_point refusedAt;
    bool loginFails = false;
    size_t client = 0;
    for (const Request& request : all) {
        if (request.client != client) {
            client = request.client;
            refused = false;
            loginFails = false;
        }
        if (!request.call) continue;
        if (request.asked == Asked::Login && request.outcome != Outcome::Challenged) {
            const bool failed = request.outcome == Outcome::Failed || request.outcome == Outcome::Refused;
            if (failed && !loginFails && ServiceAnsweredError(request)) ++count.failedLogins;
            if (failed || request.outcome == Outcome::AccountRefused) loginFails = true;
            if (request.outcome == Outcome::Served) loginFails = false;
        }
        if (request.outcome == Outcome::AccountRefused && !refused) {
            ++count.refusals;
            refused = true;
            refusedAt = request.Ended();
        } else if (RouteAnswers(request) && (!refused || request.At() > refusedAt)) {
            refused = false;
        }
    }
    return count;
}

// The program reads the feed's pages one after another: once
// the service refuses one to the account, the next comes only after a
// login that it let in. The HTTP client may answer the refusal with the
// account once more, at once: the same read again, which is the second
// half of the ask. The reads that came too soon, each with the refused one
// before it.
std::vector<std::string> ReadsBeforeTheAccountWasLetIn(const std::vector<Request>& all) {
    struct Refused {
        size_t at = 0;         // the refused read
        bool askedAgain = false;  // the client's one more time
    };
    std::vector<std::string> early;
    std::map<size_t, Refused> refused;  // by run: its refused read not yet followed by a login let in
    for (size_t i = 0; i < all.size(); ++i) {
        const Request& request = all[i];
        if (request.asked == Asked::Login && request.outcome != Outcome::Challenged && RouteAnswers(request)) {
            refused.erase(request.run);
        }
        if (request.asked != Asked::Feed || request.outcome == Outcome::Challenged) continue;
        bool askedAgain = false;
        if (const auto before = refused.find(request.run); before != refused.end()) {
            const Request& refusedRead = all[before->second.at];
            askedAgain = !before->second.askedAgain && request.resource == refusedRead.resource &&
                         request.At() <= refusedRead.Ended() + SameAttempt;
            if (!askedAgain) {
                early.push_back(request.resource + " (request " + std::to_string(i) + "), after " +
                                refusedRead.resource + " (request " + std::to_string(before->second.at) +
                                ") was refused");
            }
            refused.erase(before);
        }
        if (request.outcome == Outcome::AccountRefused) refused[request.run] = Refused{i, askedAgain};
    }
    return early;
}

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
    int churn = 0;  // above 0: fires on this many reads more, adding and deleting by turns
    int32_t leastPage = 2;  // it fires as a read asks for this page or a later one
    std::vector<int32_t> turnsAt;  // Step::turnsAt
    size_t turn = 0;               // of those, the next
    std::vector<int32_t> added;
    std::map<int32_t, std::vector<int32_t>> clipsAdded;  // shot -> its clips, of those added
    std::vector<int32_t> deleted;
};

// ------------------------------------------------------------ Fixture

class FeedScenario : public ::testing::TestWithParam<Scenario> {
protected:
    FeedScenario() : seed_(GetParam().seed), random_(seed_), place_(Options()) {
        autoDownload_ = GetParam().autoDownload >= 0 ? GetParam().autoDownload == 1 : Chance(70);
        parallel_ = GetParam().parallel > 0 ? GetParam().parallel : Pick(1, 2);
        updatePeriod_ = GetParam().updatePeriod > 0 ? GetParam().updatePeriod
                        : PlanChance(20)            ? 1
                                                    : Plan(ShortestPeriod, LongestPeriod);
        place_.listener = &window_;
        PrepareClient();
        place_.fake.SetShotFeedHook([this](const FakeFeedRead& read, FakeCloudData& data) { ChangeMidRead(read, data); });
        NoteShots();
        KeepLogIfAsked();
        PickFirstRead();
    }
    ~FeedScenario() override {
        place_.manager->Stop(-1);
        place_.fake.SetShotFeedHook(nullptr);
    }

    // Every scenario tells its seed and steps; CTest shows them only when it fails.
    void TearDown() override {
        std::cout << Story();
        KeepRecordIfAsked();
    }

    // CORVANE_SCENARIO_LOG=FOLDER: the fake's record too, a request a line
    // (index, run, milliseconds since the first, what was asked, its status,
    // Retry-After, bytes, how it ended for the client).
    void KeepRecordIfAsked() {
        const char* folder = std::getenv("CORVANE_SCENARIO_LOG");
        if (folder == nullptr || *folder == '\0') return;
        std::ofstream file(std::string(folder) + "/" + GetParam().name + "_record.txt");
        const std::vector<Request>& all = traffic_.All();
        const char* outcomes[] = {"pending", "served", "failed", "refused", "account refused", "challenged", "left"};
        for (size_t i = 0; i < all.size(); ++i) {
            const Request& r = all[i];
            file << i << " run " << r.run << " "
                 << std::chrono::duration_cast<std::chrono::milliseconds>(r.At() - all.front().At()).count() << " ms "
                 << r.resource << " " << r.answer.status
                 << (r.answer.retryAfterSeconds > 0 ? " RA " + std::to_string(r.answer.retryAfterSeconds) : "") << " "
                 << r.answer.bytesSent << "/" << r.answer.length << (r.answer.faulted ? " fault" : "") << " "
                 << outcomes[static_cast<int>(r.outcome)] << "\n";
        }
        for (const RecordedSilence& silence : place_.fake.Server().Silences()) {
            file << "no answer from request " << silence.fromRequest << " to " << silence.toRequest << "\n";
        }
    }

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
        const int clips = Pick(1, 2);
        options.data.clipsPerShot = GetParam().clipsPerShot > 0 ? GetParam().clipsPerShot : clips;
        options.data.mediaSize = 3000;
        const int perPage = Pick(20, 25);
        options.shotsPerPage = GetParam().perPage > 0 ? GetParam().perPage : perPage;
        const bool totals = Chance(70);
        options.feedTotals = GetParam().feedTotals >= 0 ? GetParam().feedTotals == 1 : totals;
        perPage_ = options.shotsPerPage;
        return options;
    }

    ProxyDownloadSettings Settings() const {
        ProxyDownloadSettings settings = place_.Settings();
        settings.UpdatePeriod = updatePeriod_;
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

    // What the first read of the archive meets, while nothing is registered
    // yet: a shot that a read misses further down than the next updates'
    // reads from the newest page go stays unknown until the whole feed is
    // read again (half an hour), so a read that loses shots fails the
    // scenario. Pages that fail for a while or for ever (the last only with
    // totals, as the feed shrinks above it; else never the last, so that the
    // pages after them are to be read), the feed changing between
    // two page reads (more than a page of shots deleted at once, a few added
    // or deleted, or adding and deleting by turns), or both. A seed's draw
    // for them is apart from the plan and the targets, so that its steps
    // stay what they were; a scenario written out marks them atFirstRead.
    void PickFirstRead() {
        if (!GetParam().steps.empty()) {
            for (const Step& step : GetParam().steps) {
                if (step.atFirstRead) firstRead_.push_back(step);
            }
            firstReadRandom_ = seed_;
            return;
        }
        std::mt19937 draw(seed_ * 2654435761u + 17u);
        const auto pick = [&draw](int low, int high) { return std::uniform_int_distribution<int>(low, high)(draw); };
        const Answer answers[] = {Answer::Status500, Answer::Status502, Answer::Status503, Answer::Status504,
                                  Answer::Status408, Answer::NotXml,    Answer::Dropped};
        const auto pickAnswer = [&] { return answers[pick(0, static_cast<int>(std::size(answers)) - 1)]; };
        const int32_t last = LastPage(shotCount_);
        const int nothingElse = pick(1, 100);
        if (nothingElse <= 45 || last < 4) {
            // With totals, a third of those: the feed's last page fails for
            // ever, and a few shots above it are deleted as the read asks
            // for it, which moves some of its shots up onto the page before
            // it, read already.
            if (nothingElse <= 15 && last >= 4 && place_.fake.GetOptions().feedTotals) {
                Step fault = StepOf(StepKind::PageFault, pickAnswer());
                fault.page = last;
                fault.atFirstRead = true;
                Step shrink = StepOf(StepKind::ChangeMidRead);
                shrink.count = pick(2, 6);
                shrink.page = last;
                shrink.atFirstRead = true;
                firstRead_ = {fault, shrink};
                firstReadRandom_ = static_cast<uint32_t>(pick(1, 1 << 30));
            }
            return;
        }
        const bool pages = pick(1, 100) <= 60;
        if (pages) {
            Step fault = StepOf(StepKind::PageFault, pickAnswer());
            fault.pages = pick(1, 2);
            fault.page = pick(2, last - fault.pages);
            fault.reads = pick(1, 2) == 1 ? 0 : pick(2, 6);
            fault.atFirstRead = true;
            firstRead_.push_back(fault);
        }
        if (pages && pick(1, 100) > 75) return;
        Step change = StepOf(StepKind::ChangeMidRead);
        const int how = pick(1, 100);
        const bool many = how <= 35;
        change.add = how > 85;
        change.churn = how > 60 && how <= 85 ? pick(3, 8) : 0;
        change.count = many ? perPage_ + pick(1, perPage_ / 2) : pick(1, 3);
        // More than a page deleted comes from the pages read: two at least.
        change.page = pick(many ? 3 : 2, last);
        change.atFirstRead = true;
        firstRead_.push_back(change);
        firstReadRandom_ = static_cast<uint32_t>(pick(1, 1 << 30));
    }

    // Sets what the first read meets, before the program starts.
    void ArmFirstRead() {
        for (Step& step : firstRead_) {
            if (step.kind == StepKind::PageFault || step.kind == StepKind::NewShotsFault) Apply(step);
            if (step.kind == StepKind::ChangeMidRead) ArmMidReadChange(step, false, firstReadRandom_);
        }
    }
    // Once the first read has met it: the steps before the scenario's own.
    void AwaitFirstRead() {
        for (Step& step : firstRead_) {
            if (step.kind == StepKind::ChangeMidRead) {
                AwaitMidReadChange(step);
                NoteShots();
            }
            step.at = runFrom_;
            steps_.push_back(step);
        }
    }

    HRESULT StartRun(bool newClient = false) {
        traffic_.NoteRunStart(newClient);
        runFrom_ = traffic_.Size();
        for (auto& [number, facts] : facts_) {
            if (facts.added && !facts.publishedLater) facts.unpublishedAtAStart = true;
        }
        return place_.Start(Settings(), DownloadWorkplace::ClipTasks::Real,
                            runStore_ ? runStore_->Repository() : nullptr);
    }

    // --- Counting ---

    size_t Warnings() { return place_.log.MessagesFrom(quenna::logging::LogLevelWarn).size(); }
    // The requests since from, each counted once: a request that the fake
    // challenged for the account is asked again with it (a client that is
    // new to the service, such as one made anew after a failed transfer).
    size_t Asks(size_t from) {
        return traffic_.Count(from, [](const Request& r) { return r.outcome != Outcome::Challenged; });
    }
    // The warnings and errors since from, but the test's own: each Stop
    // that it calls with a short limit, again and again, logs its timeout.
    size_t StepWarnings(size_t from) {
        const std::vector<std::string> lines = WarningsSince(from);
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                 [](const std::string& line) { return line != "Service stop timeout."; }));
    }
    std::vector<std::string> WarningsSince(size_t from) {
        std::vector<std::string> lines = place_.log.MessagesFrom(quenna::logging::LogLevelWarn);
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
        return lines;
    }
    // The readers of the feed, each with a query of its own.
    size_t Readers() const { return autoDownload_ ? 2 : 1; }

    // Remembers the clips of the shots listed now, so that requests can be
    // told by shot after the shot has gone.
    void NoteShots() {
        const FakeCloudData data = place_.fake.Data();
        for (const FakeShot& shot : data.shots) {
            for (const FakeClip& clip : shot.clips) shotOfClip_[clip.number] = shot.number;
            if (shot.clips.size() == 1) oneClipShots_.insert(shot.number);
        }
        NoteShotsOnGivenUpPages(FeedOrder(data));
        const std::vector<int32_t> order = FeedOrder(data);
        const size_t perPage = static_cast<size_t>(perPage_);
        const int32_t lastPage = (static_cast<int32_t>(order.size()) + perPage_ - 1) / perPage_;
        const auto outOfReachFrom = [&](int32_t page, int32_t pageAfter) {
            for (size_t index = static_cast<size_t>(page - 1) * perPage;
                 index < order.size() && index < static_cast<size_t>(pageAfter - 1) * perPage; ++index) {
                endUnknownFor_.insert(order[index]);
            }
        };
        if (place_.fake.GetOptions().feedTotals) {
            // A reader learns the total from a page that answers: in a run
            // begun as the first three pages failed for ever, none does, and
            // it takes them for the feed's end as it would without totals.
            int32_t firstAnswering = 1;
            while (lastingFailingPages_.count(firstAnswering) != 0) ++firstAnswering;
            if (firstAnswering > FailingPagesTakenForTheEnd) outOfReachFrom(firstAnswering, lastPage + 1);
            return;
        }
        // A feed without totals tells of no page after its last one: while
        // its last pages fail, the shots the feed moves off them, onto a page
        // after them or back onto the page before (read already), are out of reach.
        int32_t page = lastPage;
        for (; page > 0 && lastingFailingPages_.count(page) != 0; --page) outOfReachFrom(page, page + 1);
        // Nor of a page after three in a row that fail: a reader takes them
        // for the feed's end, as it cannot tell them from pages past it.
        int32_t inARow = 0;
        for (page = 1; page < lastPage; ++page) {
            inARow = lastingFailingPages_.count(page) != 0 ? inARow + 1 : 0;
            if (inARow == FailingPagesTakenForTheEnd) {
                outOfReachFrom(page + 1, lastPage + 1);
                break;
            }
        }
    }
    // The shots on a page failing for ever that a reader of the feed may
    // have given up by now (the record shows it refused, or failing nearly
    // the bound's count while other pages answered): a reader drops what it waited for
    // on a page given up, and the whole read of the feed (half an hour)
    // finds what it held, also once the feed moved it off that page.
    void NoteShotsOnGivenUpPages(const std::vector<int32_t>& order) {
        if (lastingFailingPages_.empty()) return;
        const StreakRecord record = Streaks();
        const std::vector<Request>& all = traffic_.All();
        for (const Streak& streak : record.across) {
            if (streak.route != Asked::Feed || streak.served || (!streak.refused && streak.counted < GiveUpAfterCounted - 2)) {
                continue;
            }
            const int32_t page = all[streak.failures.front()].page;
            if (lastingFailingPages_.count(page) == 0) continue;
            const size_t first = static_cast<size_t>(page - 1) * static_cast<size_t>(perPage_);
            for (size_t index = first; index < order.size() && index < first + static_cast<size_t>(perPage_); ++index) {
                onAGivenUpPage_.insert(order[index]);
            }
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
    // The shots in error (the clean-up of a clip that failed leaves no
    // bytes of it to tell whether it had begun).
    size_t ShotsInError() const {
        std::set<int32_t> shots;
        for (const auto& [clip, shot] : shotOfClip_) shots.insert(shot);
        return static_cast<size_t>(std::count_if(shots.begin(), shots.end(), [this](int32_t number) {
            const ComPtr<IProxyShotData> shot = Stored(number);
            return shot && shot->GetStatus() == ShotStatus::Error;
        }));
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

    // The pages that fail for ever now, and those that did and were not
    // served since their fault passed (a page given up meanwhile may well
    // not be asked again until a whole read): each fault set on a page
    // replaces the one before.
    std::set<int32_t> FailingPages() {
        std::map<int32_t, std::pair<bool, size_t>> last;  // page -> lasting, since when
        std::set<int32_t> lasted;
        for (const Step& step : steps_) {
            if (step.kind != StepKind::PageFault && step.kind != StepKind::ShrinkAboveFailingPage) continue;
            for (int32_t page = step.page; page < step.page + step.pages; ++page) {
                last[page] = {step.reads == 0, step.at};
                if (step.reads == 0) lasted.insert(page);
            }
        }
        std::set<int32_t> pages;
        const std::vector<Request>& all = traffic_.All();
        for (const int32_t page : lasted) {
            const auto [lasting, since] = last[page];
            const bool servedSince =
                std::any_of(all.begin() + static_cast<std::ptrdiff_t>(std::min(since, all.size())), all.end(),
                            [&](const Request& r) {
                                return r.asked == Asked::Feed && r.page == page && r.outcome == Outcome::Served;
                            });
            if (lasting || !servedSince) pages.insert(page);
        }
        return pages;
    }
    bool Wanted(int32_t number) const {
        const auto facts = facts_.find(number);
        return autoDownload_ || (facts != facts_.end() && facts->second.askedFor);
    }
    const ShotFacts& FactsOf(int32_t number) { return facts_[number]; }

    // The streaks of the record so far.
    StreakRecord Streaks() {
        const std::vector<Request>& all = traffic_.All();
        return StreaksOf(all, ReadRouteRuns(all));
    }
    // Those of one copy of the record, read by route already.
    StreakRecord StreaksOf(const std::vector<Request>& all, const RouteRuns& routes) {
        return ReadStreaks(all, routes, updatePeriod_, [this](const Request& request) { return ShotNamed(request); });
    }

    // What a shot's own resources (its clips' file lists, files, metadata,
    // its clip list) went through, as the record shows it: refused for good
    // (in error at once), given up (in error), maybe given up, still failing,
    // or none.
    enum class OwnFailure { None, Failing, MaybeGivenUp, GivenUp, Refused };  // the worst last
    OwnFailure OwnFailureOf(int32_t number, const StreakRecord& record) const {
        const auto own = [&](const Streak& streak) {
            return streak.shot == number && (streak.route == Asked::FileList || streak.route == Asked::File ||
                                              streak.route == Asked::ClipMetadata || streak.route == Asked::ClipFeed);
        };
        OwnFailure worst = OwnFailure::None;
        for (const Streak& streak : record.across) {
            if (!own(streak)) continue;
            if (streak.refused) return OwnFailure::Refused;
            if (!streak.served) worst = std::max(worst, OwnFailure::Failing);
        }
        for (const Streak& streak : record.byClient) {
            if (own(streak) && streak.mostCounted >= GiveUpAfterCounted) {
                worst = std::max(worst, OwnFailure::MaybeGivenUp);
            }
        }
        // A start resumes a shot in error: given up in an earlier run, it is
        // asked for anew. A clip list that keeps failing is not given up: its
        // shot waits for the next update, which asks it again.
        for (const Streak& streak : record.inRun) {
            if (!own(streak) || streak.route == Asked::ClipFeed || streak.served ||
                streak.counted < GiveUpAfterCounted + 2) {
                continue;
            }
            worst = std::max(worst, streak.run == record.run ? OwnFailure::GivenUp : OwnFailure::MaybeGivenUp);
        }
        return worst;
    }

    // Whether the shot's own clip list failed last, as far as the record goes.
    static bool ClipListFailing(int32_t number, const StreakRecord& record) {
        return std::any_of(record.across.begin(), record.across.end(), [&](const Streak& streak) {
            return streak.route == Asked::ClipFeed && streak.shot == number && !streak.served;
        });
    }

    // Whether the record shows a page of the feed refused for good, or
    // failing in a row, in this run, at about the rule's bound while other
    // pages answered between its failures.
    static bool APageMaybeGivenUp(const StreakRecord& record) {
        return std::any_of(record.inRun.begin(), record.inRun.end(), [](const Streak& streak) {
            return streak.route == Asked::Feed && (streak.refused || streak.counted >= GiveUpAfterCounted - 2);
        });
    }

    // What does not hold yet of the settled state; empty once it all does.
    std::vector<std::string> Unsettled() {
        std::vector<std::string> unmet;
        const FakeCloudData data = place_.fake.Data();
        const std::vector<int32_t> order = FeedOrder(data);
        const std::set<int32_t> failing = FailingPages();
        const StreakRecord record = Streaks();
        NoteShots();
        for (size_t index = 0; index < order.size(); ++index) {
            const int32_t page = static_cast<int32_t>(index) / perPage_ + 1;
            CheckListed(*data.FindShot(order[index]), page,
                        failing.count(page) != 0 || endUnknownFor_.count(order[index]) != 0, record, unmet);
        }
        for (const auto& [number, facts] : facts_) {
            if (!facts.deleted || data.FindShot(number) != nullptr) continue;
            const ComPtr<IProxyShotData> shot = Stored(number);
            if (shot && (shot->GetStatus() == ShotStatus::Requested || shot->GetStatus() == ShotStatus::Downloading) &&
                !AllClipsDownloaded(*shot) && RefusedSinceDeleted(number)) {
                // A read of the feed tells nothing to its download: it learns
                // the shot is gone from its own requests, which a route that
                // fails for ever or a queue that never reaches it holds back.
                unmet.push_back("shot " + std::to_string(number) + ", deleted, is still being downloaded");
            }
        }
        // Nor can a read of a feed without totals whose last pages failed
        // for ever tell that a shot is not on a page after them; nor a read
        // that meets clip lists failing for ever: it reads a page again until
        // every shot it lists is registered, and so never the pages after it.
        const bool endUnknown = !endUnknownFor_.empty() || lastingRoutes_.count(FakeRoute::ClipFeed) != 0;
        for (const int32_t number : AskedForThoughGone()) {
            if (endUnknown) break;
            // One deleted after it was asked for ends once the program can know it is gone.
            const auto facts = facts_.find(number);
            if (facts != facts_.end() && facts->second.deleted && !ToldGone(number)) continue;
            unmet.push_back("shot " + std::to_string(number) + ", not listed, is still asked for");
        }
        // The upload date of a downloaded shot may wait while its look-up
        // fails, but is filled in once it answers. A shot of one clip looks
        // it up in its clip's file list: it waits while the record shows that
        // file list failing (not served since its last failure).
        const bool lookUpsFail = lastingRoutes_.count(FakeRoute::ShotLookUp) != 0 ||
                                 lastingRoutes_.count(FakeRoute::FileFeed) != 0;
        std::set<int32_t> fileListFails;
        for (const Streak& streak : record.across) {
            if (streak.route == Asked::FileList && !streak.served) fileListFails.insert(streak.shot);
        }
        std::set<int32_t> ownLookUpFails;
        for (const ClipFault& fault : clipFaults_) {
            if (!fault.lookUp.empty() && fault.lasting) ownLookUpFails.insert(fault.shot);
        }
        for (const FakeShot& listed : data.shots) {
            const ComPtr<IProxyShotData> shot = Stored(listed.number);
            if (lookUpsFail || !shot || shot->GetStatus() != ShotStatus::Downloaded) continue;
            if (listed.clips.size() == 1 && fileListFails.count(listed.number) != 0) continue;
            if (listed.clips.size() > 1 && ownLookUpFails.count(listed.number) != 0) continue;
            ComPtr<IProxyDownloadShotData> download;
            if (Repository()->GetDownloadShotByShotId(shot->GetId(), download.Put()) == S_OK &&
                std::string_view(download->GetUploadDate()).empty()) {
                unmet.push_back("shot " + std::to_string(listed.number) + " is downloaded with no upload date");
            }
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
    void CheckListed(const FakeShot& listed, int32_t page, bool pageFails, const StreakRecord& record,
                     std::vector<std::string>& unmet) {
        const std::string name = "shot " + std::to_string(listed.number) + " (page " + std::to_string(page) + ")";
        const ComPtr<IProxyShotData> shot = Stored(listed.number);
        // A route that fails for ever holds what needs it: a clip list the
        // registration, a file list or clip metadata the download.
        const bool unregistrable = lastingRoutes_.count(FakeRoute::ClipFeed) != 0;
        const bool undownloadable = unregistrable || lastingRoutes_.count(FakeRoute::FileFeed) != 0 ||
                                    lastingRoutes_.count(FakeRoute::ClipMetadata) != 0;
        if (!shot) {
            if (!pageFails && !unregistrable && onAGivenUpPage_.count(listed.number) == 0) {
                unmet.push_back(name + " is not registered");
            }
            return;
        }
        if (pageFails && shot->GetStatus() == ShotStatus::None) return;
        const size_t clips = ClipsOf(shot->GetId()).size();
        if (clips != listed.clips.size() && !pageFails && !unregistrable && !ClipListFailing(listed.number, record)) {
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
        const OwnFailure own = OwnFailureOf(listed.number, record);
        if (status == ShotStatus::Error && own != OwnFailure::Refused && own != OwnFailure::GivenUp &&
            own != OwnFailure::MaybeGivenUp) {
            unmet.push_back(name + " is in error, though the record shows none of its own resources refused, or "
                                   "failing " + std::to_string(GiveUpAfterCounted) +
                            " times while others of its route were served");
            return;
        }
        // A start asks anew for a shot in error; behind a route that fails
        // for ever it cannot meet its refusal again.
        const bool resumedBehindALastingRoute = undownloadable && Starts() > 0;
        if ((own == OwnFailure::Refused || own == OwnFailure::GivenUp) && !resumedBehindALastingRoute) {
            if (status != ShotStatus::Error && !AllClipsDownloaded(*shot)) {
                unmet.push_back(name + ", whose own file or file list was " +
                                (own == OwnFailure::Refused ? "refused" : "given up") + ", is not in error" + statusText);
            }
            return;
        }
        if (own != OwnFailure::None) return;  // still asked for at the rule's pace, or given up
        if (undownloadable && status != ShotStatus::Downloaded) return;
        // A shot asked for is dropped (with a line) when it was not found on
        // the pages that answered while a page was given up (failing at the
        // rule's bound while other pages answered), which may have held it.
        if (status == ShotStatus::None && facts.askedFor && APageMaybeGivenUp(record)) return;
        if (!listed.published) {
            if (status == ShotStatus::Downloaded) unmet.push_back(name + " is downloaded, but not published");
        } else if (!facts.publishedLater ||
                   (facts.added && !facts.unpublishedAtAStart && ToldPublished(listed, facts))) {
            // Published where the update looks: from the start, or while
            // watched as a new shot, once a look at it has told (the watch
            // looks at a pause that doubles while the shot stays as it was).
            if (status != ShotStatus::Downloaded) unmet.push_back(name + " is not downloaded" + statusText);
        }
    }

    // Whether a look-up of the shot has answered since it was published:
    // the program's look at it, or a registration's, has told it.
    bool ToldPublished(const FakeShot& listed, const ShotFacts& facts) {
        return traffic_.Count(facts.publishedFrom, [&](const Request& r) {
            return r.asked == Asked::ShotLook && r.globalShotId == listed.globalShotId && r.outcome == Outcome::Served;
        }) > 0;
    }

    // A shot deleted from the service since `from` (by now at the latest).
    void NoteDeleted(int32_t number, size_t from) {
        ShotFacts& facts = facts_[number];
        facts.deleted = true;
        facts.deletedFrom = from;
        facts.deletedBy = traffic_.Size();
    }

    // Whether the record shows that the program was told a deleted shot is
    // gone: a request of its own (its clip list, a clip's file list or
    // file) refused for good since it was deleted, or a whole read of the
    // feed since (every page served, but a page that fails for ever, which
    // a reader gives up: asked and failed). Else the program cannot know it: a
    // shot whose own requests fail (a file list failing for ever, a route
    // that does, or a queue that never reaches it) stays in the download
    // while no whole read comes (a page fails for ever, the update reads
    // only its first pages).
    bool ToldGone(int32_t number) {
        if (RefusedSinceDeleted(number)) return true;
        const ShotFacts& facts = FactsOf(number);
        const std::vector<Request>& all = traffic_.All();
        const int32_t last = LastPage(place_.fake.Data().shots.size());
        const std::set<int32_t> failing = FailingPages();
        std::set<int32_t> read;
        for (size_t i = facts.deletedBy; i < all.size(); ++i) {
            const Request& request = all[i];
            if (request.asked != Asked::Feed || request.page > last) continue;
            const bool givenUp = failing.count(request.page) != 0 && request.outcome == Outcome::Failed;
            if (request.outcome == Outcome::Served || givenUp) read.insert(request.page);
        }
        return static_cast<int32_t>(read.size()) >= last;
    }

    // Whether a request of the deleted shot's own (its clip list, a clip's
    // file list or file) was refused for good since it was deleted (and
    // before the request of that index).
    bool RefusedSinceDeleted(int32_t number, size_t before = SIZE_MAX) {
        const ShotFacts& facts = FactsOf(number);
        const std::vector<Request>& all = traffic_.All();
        for (size_t i = facts.deletedFrom; i < std::min(all.size(), before); ++i) {
            if (all[i].outcome == Outcome::Refused && ShotNamed(all[i]) == number) return true;
        }
        return false;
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
        // A route that fails for ever from early on may well hold every download.
        if (lastingRoutes_.empty()) {
            EXPECT_GT(downloaded, 0u) << "The scenario downloaded nothing";
        }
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
        const size_t reads = traffic_.UpdateReads();
        const size_t downloaded = DownloadedClips();
        // Nothing moves while a route that every download needs fails for ever.
        const bool held = lastingRoutes_.count(FakeRoute::FileFeed) != 0 ||
                          lastingRoutes_.count(FakeRoute::ClipFeed) != 0 ||
                          lastingRoutes_.count(FakeRoute::ClipMetadata) != 0;
        const std::vector<int32_t> waiting = failing_ || held ? std::vector<int32_t>{} : Downloadable();
        if (waiting.empty() || downloaded != lastDownloaded_) {
            stillSince_ = reads;
            lastDownloaded_ = downloaded;
            return;
        }
        if (reads - stillSince_ > StandStillUpdates(updatePeriod_) && !queueStuck_) {
            queueStuck_ = true;
            std::string numbers;
            for (size_t i = 0; i < waiting.size() && i < 10; ++i) numbers += " " + std::to_string(waiting[i]);
            ADD_FAILURE() << "The download queue stood still for " << StandStillUpdates(updatePeriod_)
                          << " updates while these shots could be downloaded:" << numbers;
        }
    }

    // Waits until the update has read the feed's first page `cycles` more times (a period each).
    void AwaitCycles(size_t cycles) {
        const size_t until = traffic_.UpdateReads() + cycles;
        size_t watched = 0;
        const bool done = Eventually(
            [&] {
                const size_t now = traffic_.UpdateReads();
                if (now != watched) {
                    watched = now;
                    WatchQueue();
                }
                return now >= until;
            },
            std::chrono::seconds(60) + cycles * std::chrono::seconds(15 + updatePeriod_), std::chrono::milliseconds(20));
        if (!done) ADD_FAILURE() << "The shot-list thread stopped reading the feed (waited for " << cycles << " cycles)";
    }

    // Waits for condition for at most limit; false when it did not come.
    // The queue is watched meanwhile, as between steps.
    bool AwaitCondition(const std::function<bool()>& condition, std::chrono::seconds limit) {
        size_t watched = traffic_.UpdateReads();
        return Eventually(
            [&] {
                if (const size_t now = traffic_.UpdateReads(); now != watched) {
                    watched = now;
                    WatchQueue();
                }
                return condition();
            },
            limit, std::chrono::milliseconds(50));
    }

    // Until the settled state holds (a queue that stood still ends the
    // wait); what does not hold of it then, none when it all does.
    std::vector<std::string> AwaitSettled() {
        size_t watched = 0;
        // Time enough for every clip still to come at a slow pace; a queue
        // that stands still ends it sooner, and so does a state that does
        // not change for longer than a shot waits to be looked at again.
        size_t clips = 0;
        for (const auto& [clip, shot] : shotOfClip_) clips += Wanted(shot) && !ClipDownloaded(clip) ? 1 : 0;
        std::vector<std::string> last;
        // What the look that ended the wait found: a later look may find a
        // shot whose own file was failing then served, and still coming.
        std::vector<std::string> decided;
        size_t lastChange = traffic_.UpdateReads();
        size_t lastClips = DownloadedClips();
        const bool ended = Eventually(
            [&] {
                const size_t now = traffic_.UpdateReads();
                if (now == watched) return false;
                watched = now;
                WatchQueue();
                const std::vector<std::string> unmet = Unsettled();
                decided = unmet;
                if (unmet.empty() || queueStuck_) return true;
                const size_t downloaded = DownloadedClips();
                if (unmet != last || downloaded != lastClips) {
                    last = unmet;
                    lastClips = downloaded;
                    lastChange = now;
                }
                return now - lastChange > StillSettledUpdates(updatePeriod_);
            },
            std::chrono::seconds(60 + 10 * updatePeriod_) + clips * std::chrono::seconds(1),
            std::chrono::milliseconds(50));
        return ended ? decided : Unsettled();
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
    size_t LastingFaults() {
        size_t count = FailingPages().size();
        for (const ClipFault& fault : clipFaults_) count += fault.lasting ? 1 : 0;
        return count;
    }
    int KindsDone(StepKind kind) const {
        return static_cast<int>(std::count_if(steps_.begin(), steps_.end(), [&](const Step& s) { return s.kind == kind; }));
    }
    // The times the program was started again, by a stop and start or a new run.
    int Starts() const { return KindsDone(StepKind::StopAndStart) + KindsDone(StepKind::Restart); }

    Step NextStep() {
        const std::vector<Step>& script = GetParam().steps;
        while (scriptStep_ < script.size() && script[scriptStep_].atFirstRead) ++scriptStep_;
        if (!script.empty()) return script[std::min(scriptStep_++, script.size() - 1)];
        const FakeCloudData data = place_.fake.Data();
        const std::vector<int32_t> order = FeedOrder(data);
        const int32_t lastPage = LastPage(order.size());
        Step step;
        for (;;) {
            const int kind = Plan(0, 109);
            if (kind < 7) {
                step.kind = StepKind::AddShot;
                step.published = PlanChance(60);
                // Now and then a team's batch of uploads.
                step.batch = kind >= 5;
                step.published = step.published && !step.batch;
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
                step.churn = PlanChance(40) ? Plan(3, 8) : 0;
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
                // Or by turns what new shots need of their own: their clip
                // lists or look-ups, of one to three shots at once (three
                // failing alone look to the record like their route failing).
                const uint32_t turn = seed_ / 8 + static_cast<uint32_t>(KindsDone(StepKind::FileListFault) +
                                                                        KindsDone(StepKind::NewShotsFault));
                if (turn % 3 != 0) {
                    step.kind = StepKind::NewShotsFault;
                    step.route = turn % 3 == 1 ? FakeRoute::ClipFeed : FakeRoute::ShotLookUp;
                    // A listed shot's own list or look-up refused for good: the deletions make those.
                    if (RefusesForGood(step.answer)) step.answer = Answer::Status500;
                    const int32_t room =
                        step.reads == 0 ? MostLastingFaults - static_cast<int32_t>(LastingFaults()) : 3;
                    step.count = std::min<int32_t>(room, 1 + static_cast<int32_t>((seed_ + turn) % 3));
                }
            } else if (kind < 58) {
                if (KindsDone(StepKind::FileStorm) >= 2) continue;
                step.kind = StepKind::FileStorm;
                // A storm of 500s, or the file store down.
                const Answer answers[] = {Answer::Status500, Answer::Status503, Answer::Status502, Answer::Status504};
                step.answer = answers[(seed_ + static_cast<uint32_t>(KindsDone(StepKind::FileStorm))) % 4];
                step.slowFiles = PlanChance(30);
            } else if (kind < 64) {
                if (KindsDone(StepKind::CallStorm) >= 1) continue;
                step.kind = StepKind::CallStorm;
                const Answer answers[] = {Answer::Status503, Answer::Status500, Answer::Status502, Answer::Status504,
                                          Answer::Nothing};
                step.answer = answers[seed_ % 5];
                step.midWork = PlanChance(35);
            } else if (kind < 70) {
                if (KindsDone(StepKind::Outage) >= 2) continue;
                step.kind = StepKind::Outage;
                const int which = static_cast<int>((seed_ + static_cast<uint32_t>(KindsDone(StepKind::Outage))) % 5);
                step.refused = which == 4;
                const Answer answers[] = {Answer::Status502, Answer::Status503, Answer::Status504, Answer::Nothing,
                                          Answer::Status503};
                step.answer = answers[which];
                step.refusedAfter = PlanChance(35);
                step.midWork = PlanChance(35);
                step.slowFiles = !step.midWork && PlanChance(30);
                // Drawn apart from the plan, so that a seed's other steps stay what they were.
                std::mt19937 narrowing(seed_ * 69069u + static_cast<uint32_t>(steps_.size()) * 7919u + 11u);
                step.narrows = !step.refused && !step.refusedAfter &&
                               std::uniform_int_distribution<int>(1, 100)(narrowing) <= 40;
                std::mt19937 lasting(seed_ * 40503u + static_cast<uint32_t>(steps_.size()) * 6151u + 29u);
                step.lasts = !step.refused && std::uniform_int_distribution<int>(1, 100)(lasting) <= 35;
            } else if (kind < 76) {
                if (KindsDone(StepKind::AccountRefused) >= 1) continue;
                step.kind = StepKind::AccountRefused;
                step.midWork = PlanChance(35);
                step.slowFiles = !step.midWork && PlanChance(50);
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
                if (Starts() >= 2) continue;
                step.kind = StepKind::StopAndStart;
            } else if (kind < 100) {
                if (Starts() >= 2) continue;
                step.kind = StepKind::Restart;
                step.wrongPassword = PlanChance(35);
            } else if (kind < 105) {
                if (KindsDone(StepKind::RouteStorm) >= 2) continue;
                step.kind = StepKind::RouteStorm;
                const FakeRoute routes[] = {FakeRoute::FileFeed, FakeRoute::ClipFeed, FakeRoute::ClipMetadata,
                                            FakeRoute::ShotLookUp};
                step.route = routes[Plan(0, 3)];
                const Answer answers[] = {Answer::Status500, Answer::Status502, Answer::Status503,
                                          Answer::Status504, Answer::Nothing,   Answer::Dropped};
                step.answer = answers[Plan(0, 5)];
                step.retryAfter = step.answer == Answer::Status503 && PlanChance(30) ? Plan(1, 3) : 0;
                // For ever at most once, within the lasting faults.
                const bool lasting = PlanChance(30) && lastingRoutes_.empty() && LastingFaults() < MostLastingFaults;
                step.reads = lasting ? 0 : Plan(8, 20);
            } else {
                if (LastingFaults() >= MostLastingFaults || lastPage < 4) continue;
                step.kind = StepKind::ShrinkAboveFailingPage;
                step.page = Plan(2, lastPage - 1);
                const Answer answers[] = {Answer::Status500, Answer::Status502, Answer::Status503, Answer::NotXml};
                step.answer = answers[Plan(0, 3)];
                step.reads = 0;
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
        // One in five refused for good instead, drawn apart from the plan so
        // that a seed's other steps stay what they were.
        std::mt19937 refusal(seed_ * 40503u + static_cast<uint32_t>(steps_.size()) * 7919u + 5u);
        if (std::uniform_int_distribution<int>(1, 100)(refusal) <= 20) {
            step.answer = std::uniform_int_distribution<int>(0, 1)(refusal) == 0 ? Answer::Status403 : Answer::Status404;
            step.retryAfter = 0;
        }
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
            case StepKind::AddShot:
                if (step.batch) {
                    AddBatch(step);
                } else {
                    step.numbers = {AddShots(1, step.published).front()};
                }
                break;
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
                facts_[number].publishedFrom = traffic_.Size();
                break;
            }
            case StepKind::DeleteShot: {
                // A row's shot that is not listed (any more): one the seed picks.
                if (!step.numbers.empty() && place_.fake.Data().FindShot(step.numbers.front()) == nullptr) {
                    step.numbers.clear();
                }
                if (step.numbers.empty()) {
                    step.numbers = {step.aimAtFirstRead ? FirstReadTarget() : DeletionTarget(FeedOrder(place_.fake.Data()))};
                }
                const int32_t number = step.numbers.front();
                step.seen = StateOf(number);
                place_.fake.ChangeData([&](FakeCloudData& data) {
                    data.shots.erase(std::find_if(data.shots.begin(), data.shots.end(),
                                                  [&](const FakeShot& shot) { return shot.number == number; }));
                });
                NoteDeleted(number, traffic_.Size());
                break;
            }
            case StepKind::ChangeMidRead: RunMidReadChange(step); break;
            case StepKind::PageFault: {
                FakeFault fault = FaultOf(step.answer, step.retryAfter);
                fault.times = step.reads;
                for (int32_t page = step.page; page < step.page + step.pages; ++page) {
                    place_.fake.SetFault({FakeRoute::ShotFeed, page}, fault);
                    if (step.reads == 0) {
                        lastingFailingPages_.insert(page);
                    } else {
                        lastingFailingPages_.erase(page);
                    }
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
            case StepKind::RouteStorm: RunRouteStorm(step); break;
            case StepKind::ShrinkAboveFailingPage: RunShrinkAboveFailingPage(step); break;
            case StepKind::NewShotsFault: RunNewShotsFault(step); break;
        }
        NoteShots();
    }

    // Every request of one route fails, with work for it: new shots (asked
    // for unless auto download finds them) whose registration and download
    // need it. For a while: until it has failed a number of times (or a
    // time has passed); for ever: to the end.
    void RunRouteStorm(Step& step) {
        FakeFault fault = FaultOf(step.answer, step.retryAfter);
        const FakeFaultPlace place{step.route};
        place_.fake.SetFault(place, fault);
        // The clip lists' outage meets the registration of more shots than
        // it takes to tell it: the rest wait, but for a scout now and then.
        const int most = step.route == FakeRoute::ClipFeed ? static_cast<int>(OutageResources) + 6 : 6;
        const std::vector<int32_t> numbers = AddShots(Plan(static_cast<int>(OutageResources), most), true);
        if (!autoDownload_) AskFor(numbers, false, step);
        step.numbers = numbers;
        if (step.reads == 0) {
            lastingRoutes_.insert(step.route);
            return;
        }
        failing_ = true;
        AwaitCondition([&] { return place_.fake.FaultMet(place) >= step.reads; }, std::chrono::seconds(40));
        step.seen = "met " + std::to_string(place_.fake.FaultMet(place)) + " times";
        place_.fake.ClearFault(place);
        failing_ = false;
    }

    // New shots (asked for unless auto download finds them) whose own clip
    // lists or look-ups fail, set before the shots are listed.
    void RunNewShotsFault(Step& step) {
        // The shots the fake will add, as its data makes them.
        FakeCloudData next = place_.fake.Data();
        std::vector<FakeShot> coming;
        for (int32_t i = 0; i < step.count; ++i) coming.push_back(next.AddShot(Newest(next).Plus(60)));
        FakeFault fault = FaultOf(step.answer, step.retryAfter);
        fault.times = step.reads;
        for (const FakeShot& shot : coming) {
            ClipFault placed;
            placed.shot = shot.number;
            placed.transfer = false;
            placed.lasting = step.reads == 0;
            placed.from = traffic_.Size();
            if (step.route == FakeRoute::ClipFeed) {
                placed.place = FakeFaultPlace{FakeRoute::ClipFeed, 0, std::to_string(shot.number)};
                placed.path = "/rest/shots/" + std::to_string(shot.number) + "/atom";
            } else {
                placed.place = FakeFaultPlace{FakeRoute::ShotLookUp, 0, shot.globalShotId};
                placed.path = "/rest/shots/atom";
                placed.lookUp = shot.globalShotId;
            }
            place_.fake.SetFault(placed.place, fault);
            clipFaults_.push_back(placed);
        }
        step.numbers = AddShots(step.count, true);
        const FakeCloudData data = place_.fake.Data();
        for (const FakeShot& shot : coming) {
            const FakeShot* added = data.FindShot(shot.number);
            ASSERT_TRUE(added != nullptr && added->globalShotId == shot.globalShotId)
                << "The fake added other shots than foreseen: shot " << shot.number;
        }
        if (!autoDownload_ && !step.atFirstRead) AskFor(step.numbers, false, step);
    }

    // A page fails for ever; once it has been asked for, shots on the pages
    // above it are deleted: the first shot of the failing page moves up onto
    // a page that answers.
    void RunShrinkAboveFailingPage(Step& step) {
        FakeFault fault = FaultOf(step.answer, 0);
        place_.fake.SetFault({FakeRoute::ShotFeed, step.page}, fault);
        lastingFailingPages_.insert(step.page);
        NoteShots();
        NoteFirstPage();
        AwaitCondition([&] { return place_.fake.FaultMet({FakeRoute::ShotFeed, step.page}) > 0; },
                       std::chrono::seconds(20 + 2 * updatePeriod_));
        const std::vector<int32_t> order = FeedOrder(place_.fake.Data());
        const size_t above = std::min(order.size(), static_cast<size_t>(step.page - 1) * static_cast<size_t>(perPage_));
        std::set<int32_t> picked;
        for (int i = Plan(1, 3); i > 0 && above > 0; --i) picked.insert(order[static_cast<size_t>(Pick(0, static_cast<int>(above) - 1))]);
        step.numbers.assign(picked.begin(), picked.end());
        place_.fake.ChangeData([&](FakeCloudData& data) {
            for (const int32_t number : picked) {
                data.shots.erase(std::find_if(data.shots.begin(), data.shots.end(),
                                              [&](const FakeShot& shot) { return shot.number == number; }));
            }
        });
        for (const int32_t number : picked) NoteDeleted(number, step.at);
    }

    // Files come slowly from now on (a few hundred bytes at a time), and new
    // shots give them work, so that what comes next meets transfers under
    // way; false: none came under way.
    bool SlowFiles(Step& step) {
        FakeFault slow;
        slow.transfer = HttpFault::Throttle;
        slow.throttleChunk = 400;
        slow.delay = std::chrono::milliseconds(250);
        place_.fake.SetFault({FakeRoute::File}, slow);
        const std::vector<int32_t> numbers = AddShots(2, true);
        if (!autoDownload_) AskFor(numbers, false, step);
        return AwaitCondition(
            [&] {
                return traffic_.Count(stepFrom_, [](const Request& r) {
                           return r.asked == Asked::File && r.outcome == Outcome::Pending;
                       }) > 0;
            },
            std::chrono::seconds(20));
    }
    void FilesAtPace() { place_.fake.ClearFault({FakeRoute::File}); }

    // More clips waiting for the download than there are clip workers, as
    // the service goes away: files come slowly, so that the workers are busy
    // with the first and the rest stay queued. What it found, for the story.
    std::string QueueMoreClipsThanWorkers(Step& step) {
        SlowFiles(step);
        const std::vector<int32_t> numbers = AddShots(parallel_ + 2, true);
        if (!autoDownload_) AskFor(numbers, false, step);
        size_t waiting = 0;
        const bool queued = AwaitCondition(
            [&] {
                waiting = 0;
                for (const int32_t number : numbers) {
                    const ComPtr<IProxyShotData> shot = Stored(number);
                    if (shot && shot->GetStatus() == ShotStatus::Requested) ++waiting;
                }
                return waiting > 1;
            },
            std::chrono::seconds(30));
        return queued ? std::to_string(waiting) + " shots queued behind " + std::to_string(parallel_) + " workers; "
                      : "nothing queued; ";
    }

    // New shots asked for, and their registration begun.
    bool RegistrationUnderWay(Step& step) {
        const std::vector<int32_t> numbers = AddShots(Plan(21, 30), true);
        AskFor(numbers, false, step);
        return AwaitCondition(
            [&] { return traffic_.Count(stepFrom_, [](const Request& r) { return r.asked == Asked::ClipFeed; }) > 0; },
            std::chrono::seconds(30));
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

    // A batch of new shots over three pages, added between two updates. The
    // update reads from the newest page on while pages hold what it has not
    // registered, so the next few updates read every page the batch is on,
    // however far the sweep of the older pages has got. Judged where nothing
    // else changed meanwhile, nothing of the feed or of a registration failed
    // (which may end a read early), and auto download is off (its own reads
    // register what they hand on, so the update finds those registered):
    // a page of each was served.
    void AddBatch(Step& step) {
        // A few updates after the feed's last page was read: the update's
        // first read of the run, which reads every page, is over by then.
        const int32_t last = LastPage(place_.fake.Data().shots.size());
        AwaitCondition(
            [&] {
                return traffic_.Count(runFrom_, [&](const Request& r) {
                           return r.asked == Asked::Feed && !r.autoDownload && r.page >= last &&
                                  r.outcome == Outcome::Served;
                       }) > 0;
            },
            std::chrono::seconds(60));
        AwaitCycles(3);
        step.published = false;
        const size_t from = traffic_.Size();
        step.numbers = AddShots(2 * perPage_ + perPage_ / 2, false);
        const std::vector<int32_t> order = FeedOrder(place_.fake.Data());
        AwaitCycles(BatchUpdateReads);
        if (autoDownload_ || FeedOrder(place_.fake.Data()) != order) return;
        const std::vector<Request>& all = traffic_.All();
        std::set<int32_t> served;
        for (size_t i = from; i < all.size(); ++i) {
            const Request& request = all[i];
            const bool registering = (request.asked == Asked::Feed && !request.autoDownload) ||
                                     request.asked == Asked::ClipFeed || request.asked == Asked::ClipMetadata ||
                                     request.asked == Asked::Login;
            if (registering && request.outcome != Outcome::Served && request.outcome != Outcome::Pending) return;
            if (request.asked == Asked::Feed && !request.autoDownload && request.outcome == Outcome::Served) {
                served.insert(request.page);
            }
        }
        const std::set<int32_t> failing = FailingPages();
        std::map<int32_t, std::vector<int32_t>> unread;  // page -> its shots of the batch
        for (const int32_t number : step.numbers) {
            const auto at = std::find(order.begin(), order.end(), number);
            const int32_t page = static_cast<int32_t>(at - order.begin()) / perPage_ + 1;
            if (failing.count(page) == 0 && served.count(page) == 0) unread[page].push_back(number);
        }
        for (const auto& [page, numbers] : unread) {
            ADD_FAILURE() << numbers.size() << " of a batch of " << step.numbers.size() << " new shots (" << numbers.front()
                          << " ...) are on page " << page << ", which the update's " << BatchUpdateReads
                          << " reads of the feed's first page since have not read (requests " << from << " to "
                          << all.size() << ")";
        }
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
        if (!change_.armed || read.page < change_.leastPage || (change_.byAutoDownload && !autoDownload)) return;
        if (!change_.turnsAt.empty()) {
            if (read.page != change_.turnsAt[change_.turn]) return;
            change_.count = 1;
            change_.add = change_.turn % 2 == 1;
            change_.armed = ++change_.turn < change_.turnsAt.size();
        } else if (change_.churn > 0) {
            // By turns: one shot added at the top, one deleted above the page asked for.
            change_.count = 1;
            change_.add = !change_.add;
            change_.armed = --change_.churn > 0;
        } else {
            change_.armed = false;
        }
        change_.fired = !change_.armed;
        change_.page = read.page;
        change_.autoDownload = autoDownload;
        if (change_.add) {
            for (int i = 0; i < change_.count; ++i) {
                FakeShot& shot = data.AddShot(Newest(data).Plus(60));
                shot.published = shot.uploaded.Plus(30);
                change_.added.push_back(shot.number);
                for (const FakeClip& clip : shot.clips) change_.clipsAdded[shot.number].push_back(clip.number);
            }
            return;
        }
        const std::vector<int32_t> order = FeedOrder(data);
        if (!change_.turnsAt.empty()) {
            // The newest: every entry moves up a place, and no page read again shows a gap.
            if (order.empty()) return;
            data.shots.erase(std::find_if(data.shots.begin(), data.shots.end(),
                                          [&](const FakeShot& shot) { return shot.number == order.front(); }));
            change_.deleted.push_back(order.front());
            return;
        }
        // Shots on the pages the read has passed: the entries after them move up.
        const size_t passed = std::min(order.size(), static_cast<size_t>(read.page - 1) * static_cast<size_t>(change_.perPage));
        // A shot drawn twice is drawn again (within reason), so that as many go as were asked.
        int deleted = 0;
        for (int draws = 0; deleted < change_.count && passed > change_.deleted.size() && draws < 4 * change_.count;
             ++draws) {
            const int32_t number = order[std::uniform_int_distribution<size_t>(0, passed - 1)(change_.random)];
            if (std::find(change_.deleted.begin(), change_.deleted.end(), number) != change_.deleted.end()) continue;
            data.shots.erase(std::find_if(data.shots.begin(), data.shots.end(),
                                          [&](const FakeShot& shot) { return shot.number == number; }));
            change_.deleted.push_back(number);
            ++deleted;
        }
    }

    void RunMidReadChange(Step& step) {
        const bool byAutoDownload = autoDownload_ && PlanChance(75);
        const int count = Plan(1, 3);
        if (step.count == 0) step.count = count;
        ArmMidReadChange(step, byAutoDownload, static_cast<uint32_t>(Pick(1, 1 << 30)));
        AwaitMidReadChange(step);
    }

    void ArmMidReadChange(const Step& step, bool byAutoDownload, uint32_t randomSeed) {
        std::lock_guard<std::mutex> lock(change_.mutex);
        change_.armed = true;
        change_.fired = false;
        change_.add = step.add;
        // Turns follow one walk: auto download's, the only reader whose query tells itself apart.
        change_.byAutoDownload = byAutoDownload || !step.turnsAt.empty();
        change_.count = step.count;
        change_.leastPage = std::max(step.page, 2);
        change_.turnsAt = step.turnsAt;
        change_.turn = 0;
        change_.perPage = perPage_;
        change_.random.seed(randomSeed);
        change_.autoDownload = false;
        change_.churn = step.churn;
        change_.added.clear();
        change_.clipsAdded.clear();
        change_.deleted.clear();
    }

    void AwaitMidReadChange(Step& step) {
        // Reads go past the first page in a first read, a registration, or the sweep.
        const bool fired = AwaitCondition(
            [&] {
                std::lock_guard<std::mutex> lock(change_.mutex);
                return change_.fired;
            },
            // Turns wait for a paced read to reach their pages: a page or so each.
            std::chrono::seconds(20 + 5 * step.churn + 20 * static_cast<int>(step.turnsAt.size())));
        std::lock_guard<std::mutex> lock(change_.mutex);
        change_.armed = false;
        for (const int32_t number : change_.added) facts_[number].added = true;
        // A shot added and deleted again within the step is known by its clips all the same.
        for (const auto& [number, clips] : change_.clipsAdded) {
            for (const int32_t clip : clips) shotOfClip_[clip] = number;
            if (clips.size() == 1) oneClipShots_.insert(number);
        }
        for (const int32_t number : change_.deleted) NoteDeleted(number, step.at);
        step.numbers = change_.added;
        step.numbers.insert(step.numbers.end(), change_.deleted.begin(), change_.deleted.end());
        if (change_.added.empty() && change_.deleted.empty()) {
            step.seen = "no read went past the first page";
            return;
        }
        step.seen = std::string(fired ? "" : "not all: ") + "the last as " +
                    (change_.autoDownload ? "auto download" : "the update") + " asked for page " +
                    std::to_string(change_.page);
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
        // Enough for the record to tell the files failing as a whole from
        // files that fail each on its own.
        constexpr int Fewest = static_cast<int>(OutageResources);
        const std::vector<int32_t> numbers = AddShots(Plan(Fewest, Fewest + 2), true);
        if (!autoDownload_) AskFor(numbers, false, step);
        step.numbers = numbers;
        return AwaitCondition([&] { return !Downloadable().empty(); }, std::chrono::seconds(30));
    }

    // The distinct resources that failed in the record since from.
    size_t FailedResources(size_t from) {
        std::set<std::string> failed;
        const std::vector<Request>& all = traffic_.All();
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].outcome == Outcome::Failed) failed.insert(all[i].resource);
        }
        return failed.size();
    }

    // Every request the scope reaches fails until the work under way has
    // met it again and again, on several resources (or the program told
    // it); then it ends. It may begin in the middle of a registration, and
    // meet files under way.
    void RunKindOutage(Step& step, FakeOutageScope scope) {
        const size_t told = window_.OutageBoxes();
        failing_ = true;
        if (step.lasts) {
            step.seen = QueueMoreClipsThanWorkers(step);
        } else if (step.slowFiles && !SlowFiles(step)) {
            step.seen = "no file under way; ";
        }
        if (step.midWork && !RegistrationUnderWay(step)) step.seen += "no registration under way; ";
        // The file store goes down before the shots that keep it asked come:
        // each of their files fails from its first ask.
        if (scope == FakeOutageScope::Files) {
            if (!step.refused) place_.fake.BeginOutage(FaultOf(step.answer, step.retryAfter), scope);
            if (!KeepFilesAsked(step)) {
                if (!step.refused) place_.fake.EndOutage();
                FilesAtPace();
                failing_ = false;
                step.skipped = true;
                step.seen += "nothing to download: no file was asked for";
                return;
            }
        }
        const size_t refusals = window_.RefusalBoxes();
        const size_t from = traffic_.Size();
        size_t narrowedAt = told;
        if (step.refused) {
            place_.fake.Server().StopAnswering();
            // Nothing is recorded meanwhile: it lasts until told, or a while.
            AwaitCondition([&] { return window_.OutageBoxes() > told; }, std::chrono::seconds(30));
            if (step.refusedAfter) place_.fake.SetPassword(ChangedPassword());
            place_.fake.Server().AnswerAgain();
        } else {
            if (scope != FakeOutageScope::Files) place_.fake.BeginOutage(FaultOf(step.answer, step.retryAfter), scope);
            // At least through one update's read of the feed (a lasting one through several).
            const size_t updates = traffic_.UpdateReads() + (step.lasts ? LastingOutageUpdates - 1 : 0);
            AwaitCondition(
                [&] {
                    return place_.fake.OutageMet() >= OutageRequests && traffic_.UpdateReads() > updates &&
                           (FailedResources(from) >= OutageResources || window_.OutageBoxes() > told);
                },
                std::chrono::seconds(step.lasts ? 120 : 45));
            if (step.refusedAfter) place_.fake.SetPassword(ChangedPassword());
            narrowedAt = window_.OutageBoxes();
            if (step.narrows) NarrowToCalls(step);
            place_.fake.EndOutage();
        }
        FilesAtPace();
        step.seen += (step.narrows ? narrowedAt : window_.OutageBoxes()) > told ? "told" : "not told";
        if (step.narrows) step.seen += window_.OutageBoxes() > narrowedAt ? ", the calls alone told" : ", the calls alone not told";
        if (step.refusedAfter) {
            RefuseAccount(step, refusals);
        } else {
            failing_ = false;
        }
    }

    // The files answer again while the calls go on failing, through an
    // update's read at least: whatever files come then end the outage of
    // everything, not the calls'.
    void NarrowToCalls(const Step& step) {
        place_.fake.BeginOutage(FaultOf(step.answer, step.retryAfter), FakeOutageScope::Calls);
        const size_t updates = traffic_.UpdateReads();
        AwaitCondition([&] { return place_.fake.OutageMet() >= OutageRequests && traffic_.UpdateReads() > updates; },
                       std::chrono::seconds(45));
    }

    std::string ChangedPassword() { return "changed-" + std::to_string(++passwordChanges_); }

    // The password has changed on the service: the refusal is told, the
    // reads of the feed stop while the account is asked again; then the
    // password comes back.
    void RunRefusedAccount(Step& step) {
        const size_t refusals = window_.RefusalBoxes();
        failing_ = true;
        if (step.slowFiles && !SlowFiles(step)) step.seen = "no file under way; ";
        if (step.midWork && !RegistrationUnderWay(step)) step.seen = "no registration under way; ";
        place_.fake.SetPassword(ChangedPassword());
        RefuseAccount(step, refusals);
        FilesAtPace();
    }

    void RefuseAccount(Step& step, size_t refusalsBefore) {
        const bool told = AwaitCondition([&] { return window_.RefusalBoxes() > refusalsBefore; }, std::chrono::seconds(30));
        const size_t toldAt = traffic_.Size();
        // Asked again meanwhile (a login, or whatever the manager asks it with).
        const bool askedAgain = AwaitCondition(
            [&] { return traffic_.Count(toldAt, [](const Request& r) { return r.call; }) >= RefusedRequests; },
            std::chrono::seconds(told ? 45 : 5));
        // A 401 challenge is the first half of an ask, not a read of its own.
        const size_t reads = traffic_.Count(
            toldAt, [](const Request& r) { return r.asked == Asked::Feed && r.outcome != Outcome::Challenged; });
        const size_t reports = traffic_.Count(toldAt, [](const Request& r) {
            return r.asked == Asked::TrafficReport && r.outcome != Outcome::Challenged;
        });
        place_.fake.SetPassword(place_.fake.GetOptions().password);
        failing_ = false;
        step.seen += std::string(step.seen.empty() ? "" : "; ") + "the refused account " +
                     (told ? "told" : "not told") + ", then " + std::to_string(reads) + " reads of the feed";
        if (told && !askedAgain) {
            ADD_FAILURE() << "The refused account of step " << steps_.size() << " was not asked again";
        }
        // A read under way as it was told may still be answered.
        if (reads > 2) {
            ADD_FAILURE() << "While the account was refused (step " << steps_.size() << "), the feed was read " << reads
                          << " times after the refusal was told";
        }
        // Traffic reports wait until the account is let in; one on its way as it was told may still come.
        if (reports > 2) {
            ADD_FAILURE() << "While the account was refused (step " << steps_.size() << "), " << reports
                          << " traffic reports were sent after the refusal was told";
        }
    }

    // Presses stop as the window does (asked again every 200 ms until it has
    // stopped, a warning each time, which a busy machine may well see): it
    // logs no other warning or error, and asks the service for nothing more
    // than what was under way. newRun: then the program starts again on its
    // database (a new manager, web service and repository object), else the
    // same manager starts again.
    // However long a stop takes, it may still ask only for what was under
    // way: each clip task the rest of its clip (its file list, its files, its
    // metadata, a look-up), the shot-list thread a page or two and a look; and nothing
    // twice (but a request the fake broke off, sent again). The traffic
    // reports of the clips downloaded that were never sent go out (they wait
    // behind the downloads); none that was tried before.
    void CheckStopAsked(size_t from, std::chrono::steady_clock::time_point begun) {
        size_t files = 1;
        for (const FakeShot& shot : place_.fake.Data().shots) {
            for (const FakeClip& clip : shot.clips) files = std::max(files, clip.files.size());
        }
        const size_t most = static_cast<size_t>(parallel_) * (files + 3) + 4;
        const std::vector<Request>& all = traffic_.All();
        std::map<std::string, size_t> asked;
        std::set<std::string> broken;
        std::set<std::string> fileLists;
        size_t asks = 0;
        std::string what;
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].outcome == Outcome::Challenged || all[i].asked == Asked::TrafficReport) continue;
            ++asks;
            what += "\n  " + all[i].resource + " " + std::to_string(all[i].answer.status);
            if (broken.count(all[i].resource) == 0) ++asked[all[i].resource];
            if (all[i].answer.brokenOff) broken.insert(all[i].resource);
            if (all[i].asked == Asked::FileList) fileLists.insert(all[i].resource);
        }
        EXPECT_LE(asks, most) << "Stopping (step " << steps_.size() << ") asked the service for " << asks
                              << " things more (traffic reports aside):" << what;
        for (const auto& [resource, count] : asked) {
            // A clip's file list is asked once more for the upload date of a shot of one clip.
            const size_t once = fileLists.count(resource) != 0 ? 2 : 1;
            EXPECT_LE(count, once) << "Stopping (step " << steps_.size() << ") asked " << count << " times for " << resource;
        }
        // A report on its way as the stop came may be one tried before.
        const size_t run = from > 0 ? all[from - 1].run : 0;
        std::set<std::string> tried;
        for (size_t i = 0; i < all.size(); ++i) {
            const Request& request = all[i];
            if (request.asked != Asked::TrafficReport || request.outcome == Outcome::Challenged || request.run != run) {
                continue;
            }
            if (i >= from && request.At() > begun + SameAttempt && tried.count(request.report) != 0) {
                ADD_FAILURE() << "Stopping (step " << steps_.size() << ") sent again a traffic report tried before: "
                              << request.report;
            }
            tried.insert(request.report);
        }
    }

    // A stop may let a clip task end the request it has under way, or ask
    // the rest of its clip (CheckStopAsked): a file or file list with a
    // fault set on it that the record shows failing meanwhile (answered
    // after the stop began, or just before: its lines may come after) is
    // said once, two lines; refused for good, or
    // given up (a failure that the record shows may reach the bound), its
    // shot goes into error and says so at every level of its download (as
    // a file fault's streaks in CheckLog, three lines each).
    size_t ClipFaultLinesOfStop(size_t from, std::chrono::steady_clock::time_point begun) {
        const std::vector<Request>& all = traffic_.All();
        const std::vector<Streak> streaks = ReadClientStreaks(all, [this](const Request& r) { return ShotNamed(r); });
        const auto mayGiveUpAt = [&](size_t failure) {
            return std::any_of(streaks.begin(), streaks.end(), [&](const Streak& streak) {
                return streak.mostCounted >= GiveUpAfterCounted &&
                       std::find(streak.failures.begin(), streak.failures.end(), failure) != streak.failures.end();
            });
        };
        size_t lines = 0;
        for (const ClipFault& fault : clipFaults_) {
            bool failed = false;
            bool givenUp = false;
            for (size_t i = std::min(fault.from, all.size()); i < all.size(); ++i) {
                const Request& request = all[i];
                if (!fault.Asks(request) || !request.answer.faulted) continue;
                if (i < from && !(request.answer.finished && request.Ended() + FailureLinesLag >= begun)) continue;
                failed = failed || request.outcome == Outcome::Failed;
                givenUp = givenUp || request.outcome == Outcome::Refused ||
                          (request.outcome == Outcome::Failed && mayGiveUpAt(i));
            }
            lines += givenUp ? 3 * 3 : failed ? 2 : 0;
        }
        return lines;
    }

    // The lines of the requests but the clips' faulted files and file lists
    // (ClipFaultLinesOfStop) that failed as the stop waited: under way
    // within the client's limit of its beginning, and over after it began
    // (one without an answer may still be under way for the fake). A line
    // each; those of a clip that fails for good for a refusal (a file or
    // file list of a shot the service deleted), whose lines may come as the
    // stop begins.
    size_t OtherFailuresOfStop(std::chrono::steady_clock::time_point begun) {
        const auto ofAClipFault = [&](const Request& r) {
            return std::any_of(clipFaults_.begin(), clipFaults_.end(),
                               [&](const ClipFault& fault) { return fault.Asks(r); });
        };
        const auto asStopWaited = [&](const Request& r, std::chrono::milliseconds slack) {
            return r.At() + ClientRequestLimit + ClockSlack >= begun &&
                   (!r.answer.finished || r.Ended() + slack >= begun) && !ofAClipFault(r);
        };
        // What an answer that came just before the stop began leads to
        // (a read that it ends and what the read concludes) is told as the
        // program handles it, which may be once the stop has begun.
        const size_t failing = traffic_.Count(0, [&](const Request& r) {
            return (r.outcome == Outcome::Failed || r.outcome == Outcome::Pending) && asStopWaited(r, ClockSlack);
        });
        const size_t refused = traffic_.Count(
            0, [&](const Request& r) { return r.outcome == Outcome::Refused && asStopWaited(r, ClockSlack); });
        return failing + LinesOfAFailedClip * refused;
    }

    // The pages of the feed that failed from that request on, before the time given.
    std::set<int32_t> PagesFailedSince(size_t from, std::chrono::steady_clock::time_point before) {
        std::set<int32_t> pages;
        const std::vector<Request>& all = traffic_.All();
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].asked == Asked::Feed && all[i].outcome == Outcome::Failed && all[i].At() < before) {
                pages.insert(all[i].page);
            }
        }
        return pages;
    }

    bool ReportFailedSince(size_t from) {
        const std::vector<Request>& all = traffic_.All();
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].asked == Asked::TrafficReport && all[i].outcome == Outcome::Failed) return true;
        }
        return false;
    }

    void StopAndStart(Step& step, bool newRun) {
        const size_t lines = Warnings();
        const size_t asked = traffic_.Size();
        const auto begun = std::chrono::steady_clock::now();
        stops_.push_back(begun);
        HRESULT stopped = S_OK;
        const bool ended = Eventually(
            [&] {
                stopped = place_.manager->Stop(200);
                return stopped != CORVANE_E_STOP_TIMEOUT;
            },
            std::chrono::minutes(1), std::chrono::milliseconds(1));
        EXPECT_TRUE(ended && SUCCEEDED(stopped)) << "Stop of step " << steps_.size() << quenna::FormatText(": 0x%08X", static_cast<uint32_t>(stopped));
        // A request under way of a route that fails for ever may fail
        // meanwhile, and be said once; so may any other the record shows
        // failing as the stop waited for it, or just before it began.
        size_t allowed = (lastingRoutes_.empty() ? 0 : 2) + ClipFaultLinesOfStop(asked, begun) +
                         OtherFailuresOfStop(begun);
        // A stop sends no traffic report tried before: once the record shows
        // one failing in this run, the stop may say it leaves some unsent.
        bool unsentReportsAllowed = ReportFailedSince(runFrom_);
        // A read that the stop cuts short tells the pages it passed over as
        // it ends: pages the record shows failing in this run before.
        const std::set<int32_t> passedOver = PagesFailedSince(runFrom_, begun);
        for (const std::string& line : WarningsSince(lines)) {
            if (line == "Service stop timeout.") continue;
            if (passedOver.count(PassedOverPage(line)) != 0) continue;
            if (unsentReportsAllowed && line.rfind("Traffic reports not sent at stop.", 0) == 0) {
                unsentReportsAllowed = false;
                continue;
            }
            if (allowed > 0) {
                --allowed;
                continue;
            }
            ADD_FAILURE() << "Stopping (step " << steps_.size() << ") logged: " << line;
        }
        CheckStopAsked(asked, begun);
        const size_t refusals = window_.RefusalBoxes();
        if (newRun) {
            if (step.wrongPassword) place_.fake.SetPassword(ChangedPassword());
            place_.manager = quenna::MakeObject<ProxyDownloadManager>();
            place_.client = quenna::MakeObject<quenna::net::QtHttpClient>();
            place_.webService = quenna::MakeObject<Corvane::SDK::WebService>();
            corvane::test::ConnectToFake(*place_.webService, *place_.client, place_.fake);
            PrepareClient();
            runStore_ = std::make_unique<ShotStore>(place_.root.Path());
        }
        const FakeFaultPlace login{FakeRoute::Services};
        if (newRun && step.reads > 0) {
            FakeFault fault = FaultOf(step.answer, step.retryAfter);
            fault.times = step.reads;
            place_.fake.SetFault(login, fault);
        }
        ASSERT_EQ(S_OK, StartRun(newRun));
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
        if (newRun && step.reads > 0) {
            failing_ = true;
            AwaitCondition([&] { return place_.fake.FaultMet(login) >= step.reads; }, std::chrono::seconds(60));
            step.seen = "the login failed " + std::to_string(place_.fake.FaultMet(login)) + " times";
            place_.fake.ClearFault(login);
            failing_ = false;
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
        stepsEnd_ = traffic_.Size();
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
        const std::vector<Step>& script = GetParam().steps;
        const int stepCount = script.empty() ? Plan(8, 12)
                                             : static_cast<int>(std::count_if(script.begin(), script.end(),
                                                                              [](const Step& s) { return !s.atFirstRead; }));
        for (int i = 0; i < stepCount; ++i) {
            steps_.push_back(NextStep());
            Step& step = steps_.back();
            stepFrom_ = traffic_.Size();
            step.at = stepFrom_;
            stepLog_.At(__FILE__, __LINE__).Info("Step %d: %s", static_cast<int>(steps_.size()), step.Text().c_str());
            const size_t lines = Warnings();
            const size_t others = OtherStreaksUnderWay();
            const size_t unsaid = PassedOverUnsaid();
            const std::set<int32_t> open = OpenFaultShots();
            // A program started again resumes each shot it had begun, one in
            // error too, whose refusal comes again with its lines.
            const size_t resumedInError = step.kind == StepKind::Restart ? ShotsInError() : 0;
            // It also asks again for the clip list of each shot it had not
            // finished, a deleted one too, whose refusal is told anew.
            const size_t deletedKept = step.kind == StepKind::Restart ? DeletedShotsKept().size() : 0;
            Apply(step);
            AwaitCycles(static_cast<size_t>(Plan(1, 3)));
            step.lines = StepWarnings(lines);
            CheckStepLines(step, others + deletedKept + 3 * GivenUpOf(open),
                           unsaid + LinesOfAFailedClip * resumedInError);
        }
    }

    // The update says the pages it passed over as its walk ends, one line
    // each, once a run; its walk registers the shots of each page as it goes
    // and may end in a later step (an outage cuts it short). The pages
    // failing for ever that the update failed in this run, in a walk that
    // had not ended by now as far as the record shows: it has read neither
    // the feed's last page since, nor the failing page again (a walk passes
    // a page once; a later one asks it again when it is due).
    size_t PassedOverUnsaid() {
        const std::vector<Request>& all = traffic_.All();
        const int32_t last = LastPage(place_.fake.Data().shots.size());
        size_t unsaid = 0;
        for (const int32_t page : FailingPages()) {
            bool failed = false;
            bool ended = false;
            for (size_t i = runFrom_; i < all.size() && !ended; ++i) {
                const Request& request = all[i];
                if (request.asked != Asked::Feed || request.autoDownload) continue;
                if (!failed) {
                    failed = request.page == page && request.outcome == Outcome::Failed;
                } else {
                    ended = request.page >= last || request.page == page;
                }
            }
            unsaid += failed && !ended ? 1 : 0;
        }
        return unsaid;
    }

    // The shots of files and file lists that fail for ever, not in error
    // yet; and the shots deleted from the service that are stored and not
    // in error (their file lists and files are refused for good now).
    std::set<int32_t> OpenFaultShots() {
        std::set<int32_t> shots = DeletedShotsKept();
        for (const ClipFault& fault : clipFaults_) {
            const ComPtr<IProxyShotData> shot = Stored(fault.shot);
            if (fault.lasting && (!shot || shot->GetStatus() != ShotStatus::Error)) shots.insert(fault.shot);
        }
        return shots;
    }
    std::set<int32_t> DeletedShotsKept() {
        std::set<int32_t> shots;
        const FakeCloudData data = place_.fake.Data();
        for (const auto& [number, facts] : facts_) {
            if (!facts.deleted || data.FindShot(number) != nullptr) continue;
            const ComPtr<IProxyShotData> shot = Stored(number);
            if (shot && shot->GetStatus() != ShotStatus::Error) shots.insert(number);
        }
        return shots;
    }

    // Of those shots, the ones in error now: a shot that meets a refusal for
    // good (a deleted one too) or is given up says so at every level of its
    // download, as many lines as a file fault's streaks in the whole log (a
    // busy machine may bring it only in a later step).
    size_t GivenUpOf(const std::set<int32_t>& shots) {
        size_t given = 0;
        for (const int32_t number : shots) {
            const ComPtr<IProxyShotData> shot = Stored(number);
            given += shot && shot->GetStatus() == ShotStatus::Error ? 1 : 0;
        }
        return given;
    }

    // An outage or a refused account stops the work in hand at the first
    // item that meets it and is logged once, whatever the work (a
    // registration, queued clips, files under way): a few lines for the
    // step, not two for each item.
    // Other streaks that may say themselves during a step, a few lines each:
    // a file or file list failing for ever that may be given up, shots
    // deleted by the steps before (their downloads end).
    size_t OtherStreaksUnderWay() {
        size_t streaks = 0;
        for (const ClipFault& fault : clipFaults_) {
            const ComPtr<IProxyShotData> shot = Stored(fault.shot);
            streaks += fault.lasting && shot && shot->GetStatus() != ShotStatus::Error ? 1 : 0;
        }
        for (size_t i = steps_.size() >= 3 ? steps_.size() - 3 : 0; i + 1 < steps_.size(); ++i) {
            const Step& before = steps_[i];
            if (before.kind == StepKind::DeleteShot || (before.kind == StepKind::ChangeMidRead && !before.add) ||
                before.kind == StepKind::ShrinkAboveFailingPage) {
                streaks += before.numbers.size();
            }
        }
        return streaks;
    }

    // The resources that failed since from, at most OutageResources of each
    // route: before its route's outage is recognised each failure is one of
    // its own, which the client and its caller may each say once; after it,
    // the work stops at the first item that meets it.
    size_t FailedBeforeOutages(size_t from) {
        std::map<Asked, std::set<std::string>> failed;
        const std::vector<Request>& all = traffic_.All();
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].outcome == Outcome::Failed) failed[all[i].asked].insert(all[i].resource);
        }
        size_t count = 0;
        for (const auto& [route, resources] : failed) count += std::min(resources.size(), OutageResources);
        return count;
    }

    // The resources other than the login that met a fault of their own
    // since from: with the account refused, each is a streak of its own (a
    // page fault not spent, or what a new run asks again of a shot in
    // error), not an item of the refusal, which meets a 401.
    size_t FailedOnTheirOwn(size_t from) {
        std::set<std::string> failed;
        const std::vector<Request>& all = traffic_.All();
        for (size_t i = from; i < all.size(); ++i) {
            const Request& request = all[i];
            if (request.asked == Asked::Login || !request.answer.faulted) continue;
            if (request.outcome == Outcome::Failed || request.outcome == Outcome::Refused) failed.insert(request.resource);
        }
        return failed.size();
    }

    void CheckStepLines(const Step& step, size_t otherStreaks, size_t otherLines) {
        const bool outage = step.kind == StepKind::FileStorm || step.kind == StepKind::CallStorm ||
                            step.kind == StepKind::Outage || step.kind == StepKind::RouteStorm;
        const bool refusal = step.kind == StepKind::AccountRefused || step.refusedAfter || step.wrongPassword;
        if (!outage && !refusal) return;
        // Connections refused leave no record: what the record shows failing
        // then met a fault of its own (a page fault not spent, say).
        if (!outage || step.refused) otherStreaks += FailedOnTheirOwn(step.at);
        // An outage: two lines for each resource that failed before it was
        // recognised (more when the work it meets goes on), the readers'
        // and its own at its start and end.
        const size_t outageLines = std::max(10 + 2 * static_cast<size_t>(parallel_), 2 * FailedBeforeOutages(step.at) + 4) *
                                   (step.narrows ? 2 : 1);
        const size_t most = (outage ? outageLines : 0) + (refusal ? 8 : 0) + 3 * otherStreaks + otherLines;
        EXPECT_LE(step.lines, most) << "Warnings and errors of step " << steps_.size() << ": " << step.Text();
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
        const int enough = static_cast<int>(failing.size() * Readers()) * (GiveUpAfterCounted + 4);
        int last = -1;
        size_t lastReads = 0;
        AwaitCondition(
            [&] {
                const size_t reads = traffic_.UpdateReads();
                const int met = failures();
                if (met >= enough) return true;
                if (met != last) {
                    last = met;
                    lastReads = reads;
                }
                return reads >= lastReads + 4;
            },
            std::chrono::seconds(60 + 8 * updatePeriod_));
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
        // So is a shot's clip list or look-up that keeps failing, by the update.
        std::set<std::string> lastingShotPaths;
        size_t lastingLookUps = 0;
        for (const ClipFault& fault : clipFaults_) {
            if (!fault.lasting || fault.refusal) continue;
            if (fault.clip != 0) lastingClips.insert(fault.clip);
            if (fault.clip == 0 && fault.lookUp.empty()) lastingShotPaths.insert(fault.path);
            lastingLookUps += fault.lookUp.empty() ? 0 : 1;
        }
        // So is every clip's file list, clip list or metadata when the route fails for ever.
        const auto lastingRoute = [&](const Request& request) {
            return (request.asked == Asked::FileList && lastingRoutes_.count(FakeRoute::FileFeed) != 0) ||
                   (request.asked == Asked::ClipFeed && lastingRoutes_.count(FakeRoute::ClipFeed) != 0) ||
                   (request.asked == Asked::ClipMetadata && lastingRoutes_.count(FakeRoute::ClipMetadata) != 0);
        };
        std::set<std::string> lastingPaths;
        std::map<int32_t, std::vector<std::string>> goneNamed;  // requests for shots no longer listed
        // Shots whose files came meanwhile: the settled state waits for no
        // download that a route failing for ever may hold, so the downloads
        // may still be catching up, and each shot they finish is looked at
        // for its upload date.
        std::set<int32_t> finishing;
        for (size_t i = from; i < all.size(); ++i) {
            const Request& request = all[i];
            if (request.outcome == Outcome::Challenged) continue;  // the first half of an ask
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
                if (lastingClips.count(request.clip) != 0 || lastingShotPaths.count(request.path) != 0 ||
                    lastingRoute(request)) {
                    lastingPaths.insert(request.path);
                }
            }
            const int32_t shot = ShotNamed(request);
            if (request.asked == Asked::File && request.outcome == Outcome::Served && shot != 0) finishing.insert(shot);
            // A deleted shot is asked as a listed one is until a request of
            // its own is refused: only that tells its download it is gone
            // (a clip queued behind others may meet it only now, at rest).
            const auto facts = facts_.find(shot);
            const bool deleted = facts != facts_.end() && facts->second.deleted;
            if (shot != 0 && data.FindShot(shot) == nullptr && (!deleted || RefusedSinceDeleted(shot, i))) {
                goneNamed[shot].push_back(request.path);
            }
        }
        const size_t cycles = static_cast<size_t>(seconds) + 2;
        // Each time a failing page fails again, the shots it holds are looked
        // for on the pages either side of it (a change above it moves them):
        // the first page too, when the one after it fails.
        size_t failingAsks = 0;
        for (const auto& [page, asked] : failingAsked) failingAsks += asked;
        const size_t afterFirstFails = failingAsked.count(firstPage + 1) != 0 ? failingAsked[firstPage + 1] : 0;
        EXPECT_LE(firstPages, 3 * cycles + afterFirstFails)
            << "At rest, the feed's first page (that answers) was read " << firstPages << " times in " << seconds
            << " s, with " << afterFirstFails << " asks of the page after it, which fails";
        const size_t periods = static_cast<size_t>(seconds) / static_cast<size_t>(updatePeriod_) + 2;
        // A shot whose clip list fails for ever is never registered whole:
        // once a period a read goes down the feed to it again (to the scout's
        // shot past the others), every page twice in a feed without totals.
        const bool clipListsFailForEver =
            lastingRoutes_.count(FakeRoute::ClipFeed) != 0 ||
            std::any_of(clipFaults_.begin(), clipFaults_.end(), [](const ClipFault& fault) {
                return fault.lasting && fault.place.route == FakeRoute::ClipFeed;
            });
        const size_t readsDownToThem = clipListsFailForEver ? 2 * pages * periods : 0;
        EXPECT_LE(otherPages, 2 * pages + cycles + 2 * failingAsks + readsDownToThem)
            << "At rest, " << otherPages << " other pages of the feed (" << pages << " pages) were read in " << seconds
            << " s, with " << failingAsks << " asks of pages that fail";
        for (const auto& [page, asked] : failingAsked) {
            EXPECT_LE(asked, Readers() * periods) << "At rest, page " << page << ", which fails for ever, was asked for " << asked
                                 << " times in " << seconds << " s";
        }
        size_t unpublished = 0;
        for (const FakeShot& shot : data.shots) unpublished += shot.published ? 0 : 1;
        EXPECT_LE(looks, 2 * (unpublished + finishing.size()) + cycles + periods * lastingLookUps)
            << "At rest, " << looks << " looks at single shots in " << seconds << " s, with " << unpublished
            << " shots not published, the files of " << finishing.size() << " coming and " << lastingLookUps
            << " look-ups failing for ever";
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
        // Pages that fail for ever are told again as each reader comes to
        // them in a new run (after a stop, say), which may be at rest: a
        // failure of the feed and a page passed over, each reader. A request
        // sent before the rest began that fails in it says so, and its read
        // may say it passed a page over.
        size_t failingPageLines = 0;
        size_t otherLines = 0;
        for (const std::string& line : WarningsSince(lines)) {
            const int32_t page = PassedOverPage(line);
            const bool feedFailed = line.find("HTTP request failed.") != std::string::npos &&
                                    line.find("/rest/shots/atom") != std::string::npos;
            if (failing.count(page) != 0 || (feedFailed && !failing.empty())) {
                ++failingPageLines;
            } else {
                ++otherLines;
            }
        }
        const size_t underWay = traffic_.Count(0, [&](const Request& r) {
            return r.outcome == Outcome::Failed && r.At() < begun && r.Ended() >= begun;
        });
        EXPECT_LE(failingPageLines, 2 * Readers() * failing.size())
            << "At rest, pages that fail for ever are still told (" << failing.size() << " pages)";
        EXPECT_LE(otherLines, 2 + 8 * pending + 2 * underWay)
            << "At rest, warnings and errors are still logged (" << underWay
            << " requests sent before that failed in it)";
    }

    // At the end of some scenarios the service goes away for good (all of
    // it, its calls or its files): nothing in error for it, asked again at
    // the rule's pace, not in a loop (its box is counted with the others).
    void CheckLastingOutage() {
        const int lasting = GetParam().lastingOutage;
        if (lasting == 0 || (lasting < 0 && !PlanChance(40))) return;
        const FakeOutageScope scopes[] = {FakeOutageScope::Everything, FakeOutageScope::Calls, FakeOutageScope::Files};
        Step step = StepOf(StepKind::Outage, Plan(0, 1) == 0 ? Answer::Status503 : Answer::Status504);
        FakeOutageScope scope = scopes[Plan(0, 2)];
        if (GetParam().lastingScope >= 0) {
            scope = static_cast<FakeOutageScope>(GetParam().lastingScope);
            step.answer = GetParam().lastingAnswer;
        }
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
        const size_t outageFrom = traffic_.Size();
        AwaitCondition(
            [&] {
                return place_.fake.OutageMet() >= OutageRequests &&
                       (FailedResources(outageFrom) >= OutageResources || window_.OutageBoxes() > told);
            },
            std::chrono::seconds(45));
        const size_t from = traffic_.Size();
        const auto begun = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(RestTime);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        const size_t asked = Asks(from);
        const size_t cycles = static_cast<size_t>(seconds) + 2;
        // Each clip that failed in it probes for its end as it is due (its
        // file list and the file that failed), and so does whatever else had
        // failed in it before (the clip list of a shot that a run before had
        // begun), once a period at most; the feed's pages are the cycles' own.
        std::set<std::string> failedBefore;
        std::set<std::string> probes;
        const std::vector<Request>& all = traffic_.All();
        for (size_t i = outageFrom; i < all.size(); ++i) {
            const Request& request = all[i];
            if (request.asked == Asked::Feed || request.asked == Asked::Login || !RouteFails(request)) continue;
            const bool clipsOwn = request.asked == Asked::File || request.asked == Asked::FileList;
            if (i < from) {
                failedBefore.insert(request.resource);
            } else if (clipsOwn || failedBefore.count(request.resource) != 0) {
                probes.insert(request.resource);
            }
        }
        const size_t periods = static_cast<size_t>(seconds) / static_cast<size_t>(updatePeriod_) + 2;
        EXPECT_LE(asked, (6 + 2 * static_cast<size_t>(parallel_)) * cycles + 2 * probes.size() * periods)
            << "During a lasting outage (" << step.Text() << "), " << asked << " requests in " << seconds << " s, "
            << probes.size() << " resources probing";
        // A file or file list that fails for ever on its own may be given up meanwhile, in a few lines.
        size_t pending = 0;
        for (const ClipFault& fault : clipFaults_) pending += fault.lasting && inError.count(fault.shot) == 0 ? 1 : 0;
        EXPECT_LE(Warnings() - lines, 6 + 2 * static_cast<size_t>(parallel_) + 4 * pending)
            << "Warnings and errors of the lasting outage (" << step.Text() << ")";
        const StreakRecord record = Streaks();
        for (const FakeShot& shot : data.shots) {
            const ComPtr<IProxyShotData> stored = Stored(shot.number);
            const OwnFailure own = OwnFailureOf(shot.number, record);
            if (stored && stored->GetStatus() == ShotStatus::Error && inError.count(shot.number) == 0 &&
                own != OwnFailure::Refused && own != OwnFailure::GivenUp && own != OwnFailure::MaybeGivenUp) {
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
                case StepKind::NewShotsFault: streaks += 3 * step.numbers.size(); break;
                case StepKind::FileStorm:
                case StepKind::CallStorm:
                case StepKind::Outage:
                    streaks += (6 + 2 * static_cast<size_t>(parallel_)) * (step.narrows ? 2 : 1) +
                               (step.refusedAfter ? 4 : 0);
                    break;
                case StepKind::AccountRefused: streaks += 4; break;
                case StepKind::DeleteShot:
                case StepKind::ChangeMidRead: streaks += step.add ? 0 : 2 * step.numbers.size(); break;
                case StepKind::AskForShots:
                    for (const int32_t number : step.numbers) streaks += unknown_.count(number) != 0 ? 1 : 0;
                    break;
                case StepKind::Restart: streaks += step.wrongPassword || step.reads > 0 ? 4 : 1; break;
                case StepKind::RouteStorm: streaks += 6 + 2 * static_cast<size_t>(parallel_); break;
                case StepKind::ShrinkAboveFailingPage: streaks += 3 + 2 * step.numbers.size(); break;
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
        size_t faultSteps = 0;
        for (const Step& step : steps_) {
            const bool fault = step.kind == StepKind::PageFault || step.kind == StepKind::FileStorm ||
                               step.kind == StepKind::CallStorm || step.kind == StepKind::Outage ||
                               step.kind == StepKind::RouteStorm || step.kind == StepKind::ShrinkAboveFailingPage;
            // An outage that narrows to the calls is two.
            faultSteps += fault ? (step.narrows ? 2 : 1) : 0;
        }
        // In a storm each file under way (one a clip worker, and a deferred
        // clip's probe) begins a streak of its own, said in the same words.
        // A page's streak, each reader's own, begins again in each run of the program.
        const size_t streaksAStep = 1 + static_cast<size_t>(parallel_) + Readers();
        const size_t runs =
            1 + static_cast<size_t>(Starts());
        for (const auto& [line, count] : repeats) {
            EXPECT_LE(count, 3 + faultSteps * streaksAStep * runs) << "Logged " << count << " times: " << line;
        }
    }

    // A clip's file list that fails says so once a streak ("logged again
    // when it ends"): no more lines naming the clip than streaks of its file
    // list in the record, each of which begins again in each run and with
    // each client, and one more each time the rule's bound may have given
    // it up (asked for again, it begins anew). Connections refused leave no
    // record: a file list asked for after they began may have begun a
    // streak in them that the record does not show.
    void CheckFileListsToldOnceAStreak() {
        const std::vector<Request>& all = traffic_.All();
        const StreakRecord record = Streaks();
        std::map<int32_t, size_t> streaks;
        for (const std::vector<Streak>* split : {&record.inRun, &record.byClient}) {
            std::map<int32_t, size_t> count;
            for (const Streak& streak : *split) {
                if (streak.route != Asked::FileList) continue;
                const int32_t counted = std::max(streak.counted, streak.mostCounted);
                count[all[streak.failures.front()].clip] += 1 + static_cast<size_t>(counted / GiveUpAfterCounted);
            }
            for (const auto& [clip, n] : count) streaks[clip] = std::max(streaks[clip], n);
        }
        for (const Step& step : steps_) {
            if (step.kind != StepKind::Outage || !step.refused) continue;
            std::set<int32_t> askedAfter;
            for (size_t i = step.at; i < all.size(); ++i) {
                if (all[i].asked == Asked::FileList) askedAfter.insert(all[i].clip);
            }
            for (const int32_t clip : askedAfter) ++streaks[clip];
        }
        std::map<int32_t, size_t> said;
        const std::string failed = "Failed to get clip files from Veltro server.";
        const std::string clipNumber = "ClipNumber=";
        for (const std::string& line : place_.log.MessagesFrom(quenna::logging::LogLevelWarn)) {
            if (line.rfind(failed, 0) != 0 || line.find("(asked again") == std::string::npos) continue;
            const size_t at = line.find(clipNumber);
            if (at != std::string::npos) ++said[std::atoi(line.c_str() + at + clipNumber.size())];
        }
        for (const auto& [clip, lines] : said) {
            EXPECT_LE(lines, streaks[clip]) << "The file list of clip " << clip << " said its failure " << lines
                                            << " times; the record shows " << streaks[clip] << " streaks of it";
        }
    }

    // A page is said passed over only when it failed on its own: one that
    // failed only while every page failed (an outage of the feed) failed
    // the listing, which says so; but a read that passed it over may end
    // and say so before the failure that shows the outage comes. So every
    // line naming a page comes before the record showed the outage of a
    // streak of it, or the record shows a streak of it with a failure
    // outside such outages: a few at most (one for each reader of the
    // feed) for each.
    void CheckPagesSaidPassedOver() {
        // One copy of the record: it grows while the program runs.
        const std::vector<Request> all = traffic_.All();
        const RouteRuns routes = ReadRouteRuns(all);
        const StreakRecord record = StreaksOf(all, routes);
        const auto outageOf = [&](size_t index) -> const FailureRun* {
            if (routes.runOf[index] < 0) return nullptr;
            const FailureRun& run = routes.runs[static_cast<size_t>(routes.runOf[index])];
            return run.Outage() ? &run : nullptr;
        };
        std::map<int32_t, size_t> ownStreaks;
        for (const std::vector<Streak>* split : {&record.inRun, &record.byClient}) {
            std::map<int32_t, size_t> count;
            for (const Streak& streak : *split) {
                if (streak.route != Asked::Feed ||
                    std::all_of(streak.failures.begin(), streak.failures.end(), outageOf)) {
                    continue;
                }
                ++count[all[streak.failures.front()].page];
            }
            for (const auto& [page, n] : count) ownStreaks[page] = std::max(ownStreaks[page], n);
        }
        // Before the program could know of an outage of the feed the page failed in.
        const auto beforeItsOutageShowed = [&](int32_t page, std::chrono::steady_clock::time_point said) {
            for (size_t i = 0; i < all.size() && all[i].At() < said; ++i) {
                if (all[i].asked != Asked::Feed || all[i].page != page) continue;
                const FailureRun* outage = outageOf(i);
                if (outage != nullptr && said < all[outage->recognisedAt].Ended() + OrderSlack) return true;
            }
            return false;
        };
        std::map<int32_t, size_t> said;
        for (const auto& line : place_.log.RecordsFrom(quenna::logging::LogLevelWarn)) {
            const int32_t page = PassedOverPage(line.message);
            if (page != 0 && !beforeItsOutageShowed(page, line.collected)) ++said[page];
        }
        for (const auto& [page, lines] : said) {
            EXPECT_LE(lines, FeedReadersAtMost * ownStreaks[page])
                << "Page " << page << " was said passed over " << lines
                << " times after the record showed the outages it failed in; the record shows " << ownStreaks[page]
                << " streaks of it with a failure outside an outage of the feed";
        }
    }

    // A call whose answer fails (an error, not one of an outage: 500, 408,
    // 429) while nothing else of its sort fails is said by the HTTP client
    // at once, each streak ("its further failures are not logged until it is
    // answered well"). So for each such failure that the record surely
    // shows alone, a line naming its path: its resource served before it
    // (or not asked yet) in this run; its route served after every other
    // failure of a call (or none failed before in this run of the client),
    // with none failing again until it failed; no silence between, which
    // the record does not show.
    void CheckFailuresAloneSaid() {
        const std::vector<Request> all = traffic_.All();
        const std::vector<RecordedSilence> silences = place_.fake.Server().Silences();
        const auto failsAnswered = [](const Request& request) {
            const int32_t status = request.answer.status;
            return request.call && request.outcome == Outcome::Failed && !request.answer.unusable &&
                   (status == 500 || status == 408 || status == 429);
        };
        const auto mayFail = [](const Request& request) {
            return request.outcome == Outcome::Failed || request.outcome == Outcome::Left ||
                   request.outcome == Outcome::Pending;
        };
        std::map<std::string, size_t> due;      // path -> failures surely said
        std::map<std::string, size_t> lastAsk;  // resource -> its last ask by this client
        size_t client = SIZE_MAX;
        for (size_t i = 0; i < all.size(); ++i) {
            const Request& failure = all[i];
            if (failure.client != client) {
                lastAsk.clear();
                client = failure.client;
            }
            const auto previous = lastAsk.find(failure.resource);
            const bool servedBefore = previous == lastAsk.end() || all[previous->second].outcome == Outcome::Served;
            lastAsk[failure.resource] = i;
            if (!servedBefore || !failsAnswered(failure) || !Paced(failure.asked)) continue;
            // From the client's first request, or the last of its route served before it.
            size_t from = i;
            while (from > 0 && all[from - 1].client == client) --from;
            for (size_t j = i; j-- > from;) {
                const Request& other = all[j];
                if (other.asked == failure.asked && RouteAnswers(other) &&
                    other.AnsweredAt() + OrderSlack < failure.At()) {
                    from = j;
                    break;
                }
            }
            const auto since = all[from].At();
            bool alone = true;
            for (size_t j = 0; j < all.size() && alone; ++j) {
                const Request& other = all[j];
                if (j == i || other.client != client || !other.call || other.resource == failure.resource ||
                    !mayFail(other)) {
                    continue;
                }
                alone = !(other.Ended() + OrderSlack > since && other.At() < failure.Ended() + OrderSlack);
            }
            for (const RecordedSilence& silence : silences) {
                alone = alone && !(silence.fromRequest <= i && silence.toRequest > from);
            }
            if (alone) ++due[failure.path];
        }
        std::map<std::string, size_t> said;
        const std::string url = "URL=";
        for (const std::string& line : place_.log.MessagesFrom(quenna::logging::LogLevelWarn)) {
            if (line.find("HTTP request failed.") == std::string::npos ||
                line.find("(its further failures are not logged") == std::string::npos) {
                continue;
            }
            const size_t at = line.find(url);
            const size_t host = at == std::string::npos ? at : line.find("://", at);
            const size_t path = host == std::string::npos ? host : line.find('/', host + 3);
            if (path != std::string::npos) ++said[line.substr(path, line.find(' ', path) - path)];
        }
        for (const auto& [path, failures] : due) {
            EXPECT_GE(said[path], failures) << "Failures of " << path << " that the record shows alone: " << failures
                                            << "; said: " << said[path];
        }
    }

    // What the record of the whole scenario shows against what the user saw
    // and the rule's bounds: no resource asked again sooner than the rule
    // lets it; as many outage boxes as outages, one refusal box for each
    // time the account was refused, no other; no file served more than once
    // for each time it was broken off; no clip's file list asked for again
    // but after a failure of the clip or a start; no page that fails read
    // around from the first page.
    void CheckRecord() {
        const std::vector<Request> all = traffic_.All();
        const StreakRecord record = Streaks();
        for (size_t i = 0; i < record.tooSoon.size() && i < 8; ++i) {
            ADD_FAILURE() << "Sooner than the rule (" << record.tooSoon.size() << " in all; update period "
                          << updatePeriod_ << " s): " << record.tooSoon[i];
        }
        const OutageCount outages = CountOutages(all, ReadRouteRuns(all), place_.fake.Server().Silences(), stops_);
        const size_t boxes = window_.OutageBoxes();
        if (boxes < outages.least || boxes > outages.most) {
            std::string runs;
            for (const FailureRun& run : outages.runs) {
                runs += "\n  " + std::string(run.Outage() ? "outage: " : "maybe: ") + run.Text();
            }
            ADD_FAILURE() << boxes << " outage boxes; the record shows " << outages.least << " to " << outages.most
                          << " outages:" << runs << BoxesText();
        }
        const RefusalCount refusals = CountRefusals(all);
        const size_t refusalBoxes = window_.RefusalBoxes();
        EXPECT_TRUE(refusalBoxes >= refusals.refusals && refusalBoxes <= refusals.refusals + refusals.failedLogins)
            << refusalBoxes << " refusal boxes; the record shows the account refused " << refusals.refusals
            << " times, and " << refusals.failedLogins << " runs of failed logins" << BoxesText();
        EXPECT_EQ(0u, window_.OtherBoxes()) << "Other boxes" << BoxesText();
        const std::vector<std::string> early = ReadsBeforeTheAccountWasLetIn(all);
        for (size_t i = 0; i < early.size() && i < 5; ++i) {
            ADD_FAILURE() << "Read before the account was let in again (" << early.size() << " in all): " << early[i];
        }
        CheckServedBytes(all);
        CheckFileLists(all);
        CheckClipsHeldInOutages(all);
        CheckRegistrationsHeldInOutages(all);
        CheckLookUpsHeldInOutages(all);
        CheckPagesReadAroundAFailingPage(all);
    }

    // While what a clip needs (its file list, its files) fails as a whole,
    // only clips that failed in it are asked again: a clip not started yet
    // waits, but for one that probes when nothing else does, and one that
    // scouts once an update period (a few clips failing on their own, alone
    // asked, look like such an outage). So once the record shows such an
    // outage, and the program had time to learn it, clips begin an update
    // period apart (half of one here: a clip takes a while to ask), and but
    // for those few: one a time nothing probes (after a stop, or once a clip
    // that probed was refused for good and left).
    void CheckClipsHeldInOutages(const std::vector<Request>& all) {
        CheckNewAsksHeldInOutages(all, {Asked::FileList, Asked::File}, Asked::FileList, "clips", OrderSlack, 1, 1);
    }
    // So too the registration of shots while their clip lists fail as a
    // whole: it stops at the first shot that meets it, but for a scout once
    // an update period, which every reader's registration shares; and so
    // does the download of shots left partly downloaded at a start, which
    // asks their clip lists again, with a scout of its own. Of the shots
    // whose clip lists failed in it, each of the two asks one again an
    // update period (a probe), not each as it comes due. A reader
    // registers one shot after the other, each once the last one's answer
    // was in: what the answer that showed the outage began is no later than
    // it, but for one a reader more (and the resume) may have had on its way.
    void CheckRegistrationsHeldInOutages(const std::vector<Request>& all) {
        CheckNewAsksHeldInOutages(all, {Asked::ClipFeed}, Asked::ClipFeed, "shots' clip lists",
                                  std::chrono::milliseconds::zero(), Readers() + 1, 2, 2);
    }
    // And the look-ups by global shot id while they fail as a whole: a shot
    // registered meanwhile waits for those that failed in it to probe; the
    // watch of unpublished shots looks at one an update until one answers,
    // and so does the fill of downloaded shots' upload times, with a scout
    // of its own, which may have had one on its way too.
    void CheckLookUpsHeldInOutages(const std::vector<Request>& all) {
        CheckNewAsksHeldInOutages(all, {Asked::ShotLook}, Asked::ShotLook, "shots' look-ups",
                                  std::chrono::milliseconds::zero(), Readers() + 1, 2);
    }
    // The asks of what is begun: a clip by its file list, a shot's registration by its clip list.
    // slack: how much later than the answer that showed the outage the
    // program may have learnt it; mayBegin: how many may begin close
    // together all the same; scouts: the askers that scout each on its own
    // (each may begin one an update period); probes: the askers that ask
    // again one a period of what failed in it, each (0: what failed in it
    // is not counted).
    void CheckNewAsksHeldInOutages(const std::vector<Request>& all, const std::set<Asked>& routes, Asked begins,
                                   const char* what, std::chrono::milliseconds slack, size_t mayBeginAnyway,
                                   size_t scouts, size_t probes = 0) {
        const RouteRuns read = ReadRouteRuns(all);
        for (const FailureRun& run : read.runs) {
            if (routes.count(run.route) == 0 || !run.Outage()) continue;
            const auto learnt = all[run.recognisedAt].Ended() + slack;
            const size_t end = std::min(run.end, all.size());
            std::set<std::string> askedBefore;
            for (size_t i = 0; i < end; ++i) {
                if (all[i].client == run.client && all[i].asked == begins && all[i].At() <= learnt) {
                    askedBefore.insert(all[i].resource);
                }
            }
            std::set<std::string> begun;
            size_t crowded = 0;  // begun within half an update period of the last ones apart (one a scout)
            std::vector<std::chrono::steady_clock::time_point> lastApart(scouts + probes, learnt);  // oldest first
            size_t mayBegin = mayBeginAnyway;
            for (size_t i = run.recognisedAt; i < end; ++i) {
                const Request& request = all[i];
                if (request.asked != begins || request.client != run.client) continue;
                if (request.outcome == Outcome::Refused) ++mayBegin;
                if (request.At() <= learnt) continue;
                const bool again = askedBefore.count(request.resource) != 0 || !begun.insert(request.resource).second;
                if (again && probes == 0) continue;
                if (request.At() - lastApart.front() < std::chrono::seconds(updatePeriod_) / 2) {
                    ++crowded;
                } else {
                    lastApart.erase(lastApart.begin());
                    lastApart.push_back(request.At());
                }
            }
            for (const auto stop : stops_) {
                if (stop > learnt && (run.end >= all.size() || stop < all[run.end].At())) ++mayBegin;
            }
            EXPECT_LE(crowded, mayBegin) << crowded << " " << what << (probes > 0 ? " were asked" : " began")
                                         << " less than half an update period apart while "
                                         << run.Text() << " failed as a whole, known to the program since "
                                         << std::chrono::duration_cast<std::chrono::milliseconds>(
                                                learnt - all.front().At()).count()
                                         << " ms; the first: " << (begun.empty() ? "" : *begun.begin());
        }
    }

    // A page that fails on its own while the others answer is asked again
    // at the rule's pace, and each time it fails again its reader looks for
    // what it held on the page before it (a deletion above moved it up) and
    // goes on after it: what the reader met above the page tells it where
    // it stands, as long as the feed does not change. Reading the feed back
    // up to the first page and down again costs a page for each page above
    // it, at every ask. So after a page (3 or later) failed on its own and
    // the same query (one reader, or the update and the registration of
    // shots asked for, which ask alike) asked the page before it, it asks
    // none above that before it goes past the page. Each reader may read
    // back once after something it met no longer holds: in each step (which
    // may change the feed, once or by turns, ask for shots, start the
    // program again) and each time the page before failed and answered
    // again; then it knows. Asks that anything else failing, a stop or a
    // start cut short tell nothing: the next read begins at the first page.
    void CheckPagesReadAroundAFailingPage(const std::vector<Request>& all) {
        const RouteRuns routes = ReadRouteRuns(all);
        // The stretches of the record, by where each began: the steps' (the
        // first read's and the first shots asked for begin with the run), and
        // the settling's after them; with what may have changed in each (a
        // step, and each change by turns it made).
        std::map<size_t, size_t> changes{{0, 0}};
        for (const Step& step : steps_) changes[step.at] += 1 + static_cast<size_t>(std::max(step.churn, 0));
        if (stepsEnd_ != SIZE_MAX) changes.emplace(stepsEnd_, 0);
        const auto stretchOf = [&](size_t index) { return std::prev(changes.upper_bound(index))->first; };
        std::map<std::string, std::vector<size_t>> asks;  // by query, in order
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].asked == Asked::Feed) asks[FeedQuery(all[i])].push_back(i);
        }
        for (const auto& [query, asked] : asks) {
            // Of each stretch and page: the times it answered again after failing.
            std::map<std::pair<size_t, int32_t>, size_t> answeredAgain;
            std::set<int32_t> failing;
            for (const size_t i : asked) {
                if (all[i].outcome != Outcome::Served) {
                    failing.insert(all[i].page);
                } else if (failing.erase(all[i].page) != 0) {
                    ++answeredAgain[{stretchOf(i), all[i].page}];
                }
            }
            struct ReadBacks {
                size_t count = 0;
                std::string first;
            };
            std::map<std::pair<size_t, int32_t>, ReadBacks> readBacks;  // by stretch and page
            for (size_t k = 0; k < asked.size(); ++k) {
                const Request& failed = all[asked[k]];
                const int32_t page = failed.page;
                if (failed.outcome != Outcome::Failed || page < 3 || routes.WithRoute(asked[k])) continue;
                // The asks until the query asks for the page or one after it
                // (or one fails): the page before it, then one above that is a
                // read back (a read from the first page begins with the first).
                std::string pages;
                bool above = false;
                size_t next = k + 1;
                for (; next < asked.size(); ++next) {
                    const Request& request = all[asked[next]];
                    if (request.page >= page || request.outcome != Outcome::Served) break;
                    if (next == k + 1 && request.page != page - 1) break;
                    pages += " " + std::to_string(request.page);
                    above = above || request.page <= page - 2;
                }
                if (!above || next == asked.size() || all[asked[next]].page <= page) continue;
                const Request& after = all[asked[next]];
                bool cut = after.run != failed.run;
                for (size_t i = asked[k] + 1; i < asked[next] && !cut; ++i) {
                    cut = all[i].outcome != Outcome::Served && all[i].outcome != Outcome::Challenged;
                }
                for (const auto stop : stops_) cut = cut || (stop >= failed.At() && stop <= after.At());
                if (cut) continue;
                ReadBacks& met = readBacks[{stretchOf(asked[k]), page}];
                if (met.count++ == 0) {
                    met.first = "request " + std::to_string(asked[k]) + ", then pages" + pages + " and " +
                                std::to_string(after.page);
                }
            }
            // Once for each reader: what it met before the stretch, and each change in it.
            for (const auto& [at, met] : readBacks) {
                const size_t before = answeredAgain[{at.first, at.second - 1}];
                EXPECT_LE(met.count, FeedReadersAtMost * (1 + changes[at.first] + before))
                    << "Page " << at.second << " of the feed (" << query << ") failed again on its own and its "
                    << "reader then read pages above the one before it " << met.count << " times from request "
                    << at.first << " on, after " << changes[at.first] << " changes, the page before answering "
                    << "again " << before << " times; the first: " << met.first;
            }
        }
    }

    // The bytes served for a file: at most its size for each answer of it
    // that did not go out whole, and once more in each run of the program.
    void CheckServedBytes(const std::vector<Request>& all) {
        struct Served {
            uint64_t bytes = 0;
            uint64_t size = 0;
            uint64_t breaks = 0;
            std::set<size_t> runs;  // a new run of the program may begin a file again
        };
        std::map<std::string, Served> served;  // by path
        for (const Request& request : all) {
            if (request.asked != Asked::File || (request.answer.status != 200 && request.answer.status != 206)) continue;
            Served& file = served[request.path];
            file.bytes += request.answer.bytesSent;
            file.size = std::max(file.size, request.answer.wholeSize);
            file.breaks += request.answer.complete ? 0 : 1;
            file.runs.insert(request.run);
        }
        for (const auto& [path, file] : served) {
            EXPECT_LE(file.bytes, file.size * (file.runs.size() + file.breaks))
                << path << " (" << file.size << " bytes) was served " << file.bytes << " bytes, broken off "
                << file.breaks << " times";
        }
    }

    // A clip's file list is asked for once (and once more for the upload
    // date of a shot of one clip), and once more only after the clip failed
    // (its file list or one of its files), was left at a stop, or in a new run.
    void CheckFileLists(const std::vector<Request>& all) {
        struct Clip {
            size_t asks = 0;
            size_t again = 0;  // failures and runs that may ask again
            std::set<size_t> runs;
            std::set<std::string> broken;
        };
        std::map<int32_t, Clip> clips;
        // An answer that has not come within the client's limit is a failure
        // to the client, though the fake may still be holding it back.
        const auto givenUpBy = std::chrono::steady_clock::now() - ClientRequestLimit - ClockSlack;
        for (const Request& request : all) {
            if (request.asked != Asked::FileList && request.asked != Asked::File) continue;
            Clip& clip = clips[request.clip];
            if (request.asked == Asked::FileList && clip.broken.count(request.resource) == 0) {
                ++clip.asks;
                if (clip.runs.insert(request.run).second && clip.runs.size() > 1) ++clip.again;
            }
            const bool givenUp = request.outcome == Outcome::Pending && request.At() < givenUpBy;
            if ((request.outcome != Outcome::Served && request.outcome != Outcome::Pending) || givenUp) ++clip.again;
            if (request.answer.brokenOff) {
                clip.broken.insert(request.resource);
            } else {
                clip.broken.erase(request.resource);
            }
        }
        // Connections refused meet the clips under way unrecorded: a clip
        // that fetches after a silence a file its attempt before it had not
        // got was under way, and failed.
        for (const RecordedSilence& silence : place_.fake.Server().Silences()) {
            std::map<int32_t, std::set<std::string>> servedInAttempt;  // clip -> its files served since its file list
            for (size_t i = 0; i < std::min(silence.fromRequest, all.size()); ++i) {
                const Request& request = all[i];
                if (request.asked == Asked::FileList) servedInAttempt[request.clip].clear();
                if (request.asked == Asked::File && request.outcome == Outcome::Served) {
                    servedInAttempt[request.clip].insert(request.resource);
                }
            }
            std::set<int32_t> underWay;
            for (size_t i = silence.fromRequest; i < all.size(); ++i) {
                const Request& request = all[i];
                const auto attempt = servedInAttempt.find(request.clip);
                if (request.asked == Asked::File && attempt != servedInAttempt.end() &&
                    attempt->second.count(request.resource) == 0) {
                    underWay.insert(request.clip);
                }
            }
            for (const int32_t number : underWay) ++clips[number].again;
        }
        for (const auto& [number, clip] : clips) {
            const auto shot = shotOfClip_.find(number);
            const size_t once = shot != shotOfClip_.end() && oneClipShots_.count(shot->second) != 0 ? 2 : 1;
            EXPECT_LE(clip.asks, once + clip.again) << "The file list of clip " << number << " was asked for "
                                                 << clip.asks << " times, after " << clip.again
                                                 << " failures and new runs";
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
              << (autoDownload_ ? "on" : "off") << "; " << parallel_ << " clip workers; update period " << updatePeriod_
              << " s\n";
        for (size_t i = 0; i < steps_.size(); ++i) {
            story << "  " << i + 1 << ". " << steps_[i].Text() << "  [warnings and errors: " << steps_[i].lines << "]\n";
        }
        story << lasting;
        for (const ClipFault& fault : clipFaults_) {
            story << "  " << fault.path << (fault.lookUp.empty() ? "" : "?global_shot_id=" + fault.lookUp) << ": met "
                  << place_.fake.FaultMet(fault.place) << " times\n";
        }
        const std::vector<Request> all = traffic_.All();
        const OutageCount outages = CountOutages(all, ReadRouteRuns(all), place_.fake.Server().Silences(), stops_);
        story << "boxes:" << BoxesText().substr(19) << " (outages in the record: " << outages.least << " to "
              << outages.most << "); downloaded shots: " << downloadedShots_ << "; requests: " << traffic_.Size()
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
    std::set<int32_t> lastingFailingPages_;  // pages of the feed set to fail for ever
    std::vector<std::chrono::steady_clock::time_point> stops_;  // when each stop of the program began
    // Shots seen, in a feed without totals, where its reader cannot tell
    // whether it goes on: on its last pages while they failed for ever, or
    // after three pages in a row that did.
    std::set<int32_t> endUnknownFor_;
    std::set<int32_t> onAGivenUpPage_;  // seen on a page failing for ever that may have been given up
    // Before the workplace: the manager and the fake call into them until they stop.
    ScenarioWindow window_;
    MidReadChange change_;
    std::vector<Step> firstRead_;  // what the first read of the archive meets (PickFirstRead)
    uint32_t firstReadRandom_ = 0;
    DownloadWorkplace place_;
    const size_t shotCount_ = place_.fake.Data().shots.size();
    bool autoDownload_ = false;
    int parallel_ = 1;
    int32_t updatePeriod_ = 1;
    Traffic traffic_{place_.fake};
    std::unique_ptr<ShotStore> runStore_;  // the repository object of a run after the first (the same file)

    std::vector<Step> steps_;
    size_t scriptStep_ = 0;  // of a row's steps, the next
    std::map<int32_t, ShotFacts> facts_;
    std::set<int32_t> unknown_;  // numbers asked for that no shot ever had
    std::vector<ClipFault> clipFaults_;
    int passwordChanges_ = 0;
    bool failing_ = false;  // a whole kind fails, or the account is refused
    std::set<FakeRoute> lastingRoutes_;  // routes that fail for ever (every request)
    size_t runFrom_ = 0;    // where the run under way began in the traffic
    size_t stepFrom_ = 0;   // where the step under way began
    size_t stepsEnd_ = SIZE_MAX;  // where the steps ended: the passing faults passed, the settling began
    size_t downloadedShots_ = 0;
    std::string lastingOutage_;  // the outage that lasts to the end, if any
    quenna::logging::LoggerHelper stepLog_;  // into the log kept by CORVANE_SCENARIO_LOG

    std::map<int32_t, int32_t> shotOfClip_;
    std::set<int32_t> oneClipShots_;
    size_t lastDownloaded_ = 0;
    size_t stillSince_ = 0;
    bool queueStuck_ = false;
};

TEST_P(FeedScenario, WalksItsStepsAndSettles) {
    ArmFirstRead();
    ASSERT_EQ(S_OK, StartRun());
    AwaitFirstRead();
    if (!autoDownload_) {
        // The user picks a few shots to download.
        Step first;
        first.kind = StepKind::AskForShots;
        const std::vector<int32_t> order = FeedOrder(place_.fake.Data());
        for (int i = Pick(3, 8); i > 0; --i) {
            if (const int32_t number = AskTarget(order); number != 0) first.numbers.push_back(number);
        }
        if (!GetParam().firstAsked.empty()) first.numbers = GetParam().firstAsked;
        AskFor(first.numbers, false, first);
        steps_.push_back(first);
    }
    WalkSteps();
    // The faults that pass have passed; files and pages that fail for ever still do.
    ClearPassingFaults();
    const size_t outages = window_.OutageBoxes();
    // An outage the record shows begun before the faults passed may be told just after.
    const std::vector<Request> beforeTheyPassed = traffic_.All();
    const size_t others = window_.RefusalBoxes() + window_.OtherBoxes();
    // The look that decides is the one the failure shows.
    const std::vector<std::string> unsettled = AwaitSettled();
    std::string unmet;
    for (size_t i = 0; i < unsettled.size() && i < 30; ++i) unmet += "\n  " + unsettled[i];
    EXPECT_TRUE(unsettled.empty()) << "Not settled (" << unsettled.size() << "):" << unmet;
    CheckBytes();
    QuietDown();
    CheckRest();
    CheckLog();
    CheckFileListsToldOnceAStreak();
    CheckPagesSaidPassedOver();
    CheckFailuresAloneSaid();
    if (lastingRoutes_.empty()) {
        std::vector<RecordedSilence> silences = place_.fake.Server().Silences();
        silences.erase(std::remove_if(silences.begin(), silences.end(),
                                      [&](const RecordedSilence& silence) {
                                          return silence.fromRequest >= beforeTheyPassed.size();
                                      }),
                       silences.end());
        const OutageCount met =
            CountOutages(beforeTheyPassed, ReadRouteRuns(beforeTheyPassed), silences, stops_);
        EXPECT_LE(window_.OutageBoxes(), std::max(outages, met.most))
            << "An outage box came after the faults had passed" << BoxesText();
    }
    EXPECT_EQ(others, window_.RefusalBoxes() + window_.OtherBoxes()) << "A box came after the faults had passed"
                                                                      << BoxesText();
    CheckLastingOutage();
    CheckRecord();
}

const auto ScenarioName = [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(Seeds, FeedScenario, ::testing::ValuesIn(SeedScenarios()), ScenarioName);
// The rows run with CiSeeds, not when other seeds are asked for.
bool RowsRun() { return std::getenv("CORVANE_SCENARIO_SEEDS") == nullptr; }
INSTANTIATE_TEST_SUITE_P(Rows, FeedScenario, ::testing::ValuesIn(RowsRun() ? Rows() : std::vector<Scenario>{}),
                         ScenarioName);
INSTANTIATE_TEST_SUITE_P(Found, FeedScenario,
                         ::testing::ValuesIn(RowsRun() ? FoundRows() : std::vector<Scenario>{}), ScenarioName);
// CORVANE_SCENARIO_BY_HAND=1: rows too large for CI (with the others, or alone with --gtest_filter=ByHand/*).
INSTANTIATE_TEST_SUITE_P(ByHand, FeedScenario,
                         ::testing::ValuesIn(std::getenv("CORVANE_SCENARIO_BY_HAND") != nullptr ? ByHandRows()
                                                                                                : std::vector<Scenario>{}),
                         ScenarioName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FeedScenario);

}  // namespace
