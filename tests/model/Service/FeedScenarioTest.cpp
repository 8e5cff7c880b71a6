// Seeded scenarios of the download manager against the fake cloud service:
// its shot list update, auto download's scan, the registration of shots
// asked for by number and the download queue, with real clip downloaders
// and a real SQLite file. Each seed makes a service (shots, pages, clips)
// and a run of random steps: shots added, published or deleted (on any
// page, also while queued or asked for); pages of the feed that answer no
// XML, 500, 503, nothing or a dropped connection, for a number of reads or
// for ever; a file that answers 5xx for ever; outages of every kind; shots
// asked for by number, also ones that do not exist. Between steps the test
// waits for the update's own cycles (its reads of the feed's first page),
// never for a time. Then the passing faults go, and it checks, in counts:
//  - every shot the feed lists on a page that answers is registered once,
//    with each of its clips once; a wanted one (auto download, or asked
//    for) is downloaded byte for byte once the service has published it
//    where the update looks, and ends in error when one of its files keeps
//    failing while others come (the first file of a clip that fails once
//    nothing else comes is waited for); nothing else is downloaded;
//  - a request for a shot the feed no longer lists (or never did) ends, and
//    nothing names that shot once the run has settled;
//  - at rest, the feed requests of an update stay within its first page and
//    the pages that keep failing, plus the pages of one whole read and a
//    small constant;
//  - each outage is told, once (one that begins while the record of answers
//    says the calls fail as a whole, every page asked failing whatever its
//    status, goes on with that one); the warnings and errors stay within a few
//    for each run of failures, no line comes again and again, and at rest
//    hardly any come;
//  - the download queue moves while a shot can be downloaded.
// A scenario that fails prints its seed, its steps and its counts.
//
// Runs: CI runs the seeds of CiSeeds (a few minutes under the sanitizers).
// CORVANE_SCENARIO_SEEDS=N runs seeds 1 to N instead, =A:B seeds A to B (one
// seed again: A:A), e.g. (with LSAN_OPTIONS as CTest sets it, see README)
//   CORVANE_SCENARIO_SEEDS=200 build/dev/tests/test_model_feed_scenario

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/net/IHttpAnswerRecord.h"
#include "framework/object/Implements.h"
#include "framework/object/TextFormat.h"
#include "model/ModelResultCodes.h"
#include "model/Service/EntryNames.h"
#include "model/Service/PathText.h"
#include "tests/model/Service/DownloadTestSupport.h"

namespace {

using namespace Corvane::Model;
using Corvane::Model::Repository::ClipStatus;
using Corvane::Model::Repository::IProxyClipData;
using Corvane::Model::Repository::IProxyShotData;
using Corvane::Model::Repository::ShotStatus;
using Corvane::Model::Service::ProxyDownloadSettings;
using corvane::test::DownloadWorkplace;
using corvane::test::Eventually;
using corvane::test::FakeCloudData;
using corvane::test::FakeCloudService;
using corvane::test::FakeFault;
using corvane::test::FakeRoute;
using corvane::test::FakeShot;
using corvane::test::FakeTime;
using corvane::test::HttpFault;
using corvane::test::HttpTestServer;
using corvane::test::RecordedRequest;
using quenna::ComPtr;

// Together they walk every kind of step and fault several times; seed 44 has
// two pages in a row fail for ever before an outage.
constexpr uint32_t CiSeeds[] = {1, 2, 3, 4, 5, 6, 44};

// The seeds to run: CiSeeds, or those CORVANE_SCENARIO_SEEDS names ("N": 1 to N, "A:B": A to B).
std::vector<uint32_t> ScenarioSeeds() {
    const char* text = std::getenv("CORVANE_SCENARIO_SEEDS");
    if (text == nullptr || *text == '\0') return {std::begin(CiSeeds), std::end(CiSeeds)};
    const std::string_view range(text);
    const size_t colon = range.find(':');
    uint32_t from = 1;
    uint32_t to = 0;
    const auto read = [](std::string_view part, uint32_t& value) {
        return std::from_chars(part.data(), part.data() + part.size(), value).ec == std::errc();
    };
    const bool valid = colon == std::string_view::npos
                           ? read(range, to)
                           : read(range.substr(0, colon), from) && read(range.substr(colon + 1), to);
    std::vector<uint32_t> seeds;
    for (uint32_t seed = from; valid && seed <= to; ++seed) seeds.push_back(seed);
    if (seeds.empty()) std::cerr << "CORVANE_SCENARIO_SEEDS=" << text << " names no seed (N or A:B).\n";
    return seeds;
}

// The client gives up on an answer that has not begun after this; the
// fake's "nothing" answers begin later (after StalledAnswer) or never.
constexpr std::chrono::seconds ClientRequestLimit{3};
constexpr std::chrono::seconds StalledAnswer{6};
// Reads of the feed's first page by the update (its cycles) that the download
// queue may stand still while a shot can be downloaded: a file that keeps
// failing while others come holds its worker for a second between its
// failures, up to the retry rule's bound (RetryBook::GiveUpAfter).
constexpr size_t StandStillReads = 40;
// The update's reads of the first page at rest, counted.
constexpr size_t RestReads = 8;

enum class StepKind { AddShot, PublishShot, DeleteShot, PageFault, FileFault, Outage, AskForShot };
enum class PageFaultKind { NotXml, Status500, Status503, Nothing, Dropped };
enum class OutageKind { Status502, Status503, Status504, Nothing, Refused };

const char* PageFaultText(PageFaultKind kind) {
    switch (kind) {
        case PageFaultKind::NotXml: return "answer no XML";
        case PageFaultKind::Status500: return "answer 500";
        case PageFaultKind::Status503: return "answer 503";
        case PageFaultKind::Nothing: return "answer nothing";
        case PageFaultKind::Dropped: return "drop the connection";
    }
    return "";
}

const char* OutageText(OutageKind kind) {
    switch (kind) {
        case OutageKind::Status502: return "every request answers 502";
        case OutageKind::Status503: return "every request answers 503";
        case OutageKind::Status504: return "every request answers 504";
        case OutageKind::Nothing: return "no request is answered";
        case OutageKind::Refused: return "connections are refused";
    }
    return "";
}

// The test's log manager, with the download manager's logger at Debug
// level: each of its shot-list cycles says "Start update shot list." there.
class CycleLines final : public quenna::Implements<quenna::logging::ILogManager> {
public:
    explicit CycleLines(quenna::logging::ILogManager* inner) : inner_(inner) {
        inner_->SetLevel(quenna::logging::LogLevelDebug);
    }

    HRESULT GetEnabled(bool* out) override { return inner_->GetEnabled(out); }
    HRESULT SetEnabled(bool enabled) override { return inner_->SetEnabled(enabled); }
    HRESULT GetLevel(int32_t* out) override { return inner_->GetLevel(out); }
    HRESULT SetLevel(uint32_t level) override { return inner_->SetLevel(level); }
    HRESULT CreateLogger(const char* name, quenna::logging::ILogger** out, int32_t channel) override {
        const HRESULT created = inner_->CreateLogger(name, out, channel);
        const bool manager = name != nullptr && std::string_view(name) == "ProxyDownloadManager";
        if (SUCCEEDED(created) && *out != nullptr && manager) {
            (*out)->SetLevel(quenna::logging::LogLevelDebug);
        }
        return created;
    }
    HRESULT AddSink(quenna::logging::ILogSink* sink, int32_t channel) override {
        return inner_->AddSink(sink, channel);
    }
    HRESULT RemoveSink(quenna::logging::ILogSink* sink, int32_t channel) override {
        return inner_->RemoveSink(sink, channel);
    }
    HRESULT RemoveAllSinks(int32_t channel) override { return inner_->RemoveAllSinks(channel); }

private:
    ComPtr<quenna::logging::ILogManager> inner_;
};

// A failure of the feed's first page that its readers take for an outage.
bool LooksLikeOutage(PageFaultKind kind) { return kind != PageFaultKind::NotXml && kind != PageFaultKind::Status500; }

// One step of a scenario, as a value that prints itself.
struct Step {
    StepKind kind = StepKind::AddShot;
    int32_t number = 0;      // the shot
    bool published = false;  // AddShot
    int32_t page = 0;        // PageFault: the first page of `pages`
    int32_t pages = 1;
    PageFaultKind pageFault = PageFaultKind::NotXml;
    int32_t reads = 0;  // PageFault: for this many reads of each page; 0: for ever
    int32_t clip = 0;   // FileFault
    std::string file;
    int32_t status = 500;
    OutageKind outage = OutageKind::Status503;
    bool priority = false;  // AskForShot
    std::string seen;       // what the shot was when the step came ("page 3, queued")
    size_t warnings = 0;    // warnings and errors logged from this step to the next

    std::string Text() const {
        std::ostringstream text;
        switch (kind) {
            case StepKind::AddShot:
                text << "add shot " << number << (published ? " (published)" : " (unpublished)");
                break;
            case StepKind::PublishShot: text << "publish shot " << number; break;
            case StepKind::DeleteShot: text << "delete shot " << number; break;
            case StepKind::PageFault:
                text << "page " << page;
                if (pages > 1) text << "-" << page + pages - 1;
                text << " " << PageFaultText(pageFault);
                if (reads > 0) {
                    text << " for " << reads << " reads";
                } else {
                    text << " for ever";
                }
                break;
            case StepKind::FileFault:
                text << "file " << clip << "/" << file << " of shot " << number << " answers " << status << " for ever";
                break;
            case StepKind::Outage: text << "outage: " << OutageText(outage); break;
            case StepKind::AskForShot: text << "ask for shot " << number << (priority ? " first" : ""); break;
        }
        if (!seen.empty()) text << " (" << seen << ")";
        return text.str();
    }
};

// What the steps did to one shot.
struct ShotFacts {
    bool added = false;           // by a step: watched closely once registered
    bool publishedLater = false;  // by a step
    bool askedFor = false;
    bool deleted = false;
    bool fileFails = false;  // a file its clips download fails for ever
    // That file is the first its clip asks for: once nothing else is left to
    // download, it cannot be told from a file store that is down.
    bool firstFileFails = false;
};

FakeTime Newest(const FakeCloudData& data) {
    FakeTime newest = data.shots.empty() ? FakeTime{} : data.shots.front().uploaded;
    for (const FakeShot& shot : data.shots) {
        if (shot.uploaded.utcSeconds > newest.utcSeconds) newest = shot.uploaded;
    }
    return newest;
}

// A recorded request of the shot feed: the update's (and the registration of
// shots asked for: the same query), auto download's (its range names a
// first day), or a look at one shot (by global shot id).
enum class FeedRead { None, Update, AutoDownload, Look };

struct ClassifiedRequest {
    std::string path;
    FeedRead feed = FeedRead::None;
    int32_t page = 1;
    int32_t shot = 0;  // a shot's clip list
    int32_t clip = 0;  // a clip's file list, metadata or file
};

ClassifiedRequest Classify(const RecordedRequest& request) {
    ClassifiedRequest classified;
    classified.path = request.path;
    const std::vector<std::string> segments = HttpTestServer::PathSegments(request.path);
    const auto number = [](const std::string& text) {
        int32_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    if (request.path == "/rest/shots/atom") {
        if (request.Header("Authorization").empty()) return classified;
        classified.feed = FeedRead::Update;
        bool look = false;
        for (const auto& [name, value] : HttpTestServer::QueryItems(request.target)) {
            if (name == "page") classified.page = std::max(number(value), 1);
            if (name == "fromdate") classified.feed = FeedRead::AutoDownload;
            look = look || name == "global_shot_id";
        }
        if (look) classified.feed = FeedRead::Look;
    } else if (segments.size() == 4 && segments[0] == "rest" && segments[1] == "shots") {
        classified.shot = number(segments[2]);
    } else if (segments.size() >= 3 && segments[0] == "rest" &&
               (segments[1] == "clips" || segments[1] == "clips_metadata")) {
        classified.clip = number(segments[2]);
    } else if (segments.size() == 3 && segments[0] == "files") {
        classified.clip = number(segments[1]);
    }
    return classified;
}

class FeedScenario : public ::testing::TestWithParam<uint32_t> {
protected:
    FeedScenario() : seed_(GetParam()), random_(seed_), place_(Options()) {
        place_.client->SetDefaultLimits(ClientRequestLimit, std::chrono::seconds(60));
        place_.client->SetLogManager(place_.log.Manager());
        place_.webService->SetLogManager(place_.log.Manager());
        autoDownload_ = Pick(0, 1) == 1;
        parallel_ = Pick(1, 2);
        NoteShots();
    }
    ~FeedScenario() override { place_.manager->Stop(-1); }

    // Every scenario tells its seed and steps; CTest shows them only when it fails.
    void TearDown() override { std::cout << Story(); }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool Chance(int percent) { return Pick(1, 100) <= percent; }

    FakeCloudService::Options Options() {
        FakeCloudService::Options options = DownloadWorkplace::FakeOptions(Pick(12, 18));
        options.data.seed = seed_;
        options.data.clipsPerShot = Pick(1, 2);
        options.data.mediaSize = 3000;
        options.shotsPerPage = Pick(3, 4);
        perPage_ = options.shotsPerPage;
        return options;
    }

    ProxyDownloadSettings Settings() const {
        ProxyDownloadSettings settings = place_.Settings();
        settings.UpdatePeriod = 1;
        settings.ParallelDownloadClips = parallel_;
        settings.AutoDownload = autoDownload_ ? 1 : 0;
        // The whole feed; the range makes auto download's reads tell themselves apart.
        settings.StartDate = {2000, 1, 1, 0, 0, 0, 0};
        return settings;
    }

    // --- Counting ---

    // The requests recorded so far, each once classified.
    const std::vector<ClassifiedRequest>& Traffic() {
        const std::vector<RecordedRequest> requests = place_.fake.Requests();
        for (size_t i = traffic_.size(); i < requests.size(); ++i) traffic_.push_back(Classify(requests[i]));
        return traffic_;
    }
    template <class Predicate>
    size_t CountSince(size_t from, Predicate&& counted) {
        const std::vector<ClassifiedRequest>& traffic = Traffic();
        return static_cast<size_t>(
            std::count_if(traffic.begin() + static_cast<std::ptrdiff_t>(from), traffic.end(), counted));
    }
    // The updates begun so far: the shot-list thread's cycles (once a cycle
    // here), as it logs them; not its requests, since an update asks for no
    // page that is not due, and for one at most while the calls fail as a whole.
    size_t UpdateReads() {
        const std::vector<std::string> messages = place_.log.Messages();
        return static_cast<size_t>(std::count(messages.begin(), messages.end(), "Start update shot list."));
    }
    size_t OutagesTold() {
        const std::string told =
            quenna::FormatText("error 0x%08X", static_cast<uint32_t>(CORVANE_E_SERVICE_UNREACHABLE));
        const std::vector<std::string> events = place_.events.List();
        return static_cast<size_t>(std::count(events.begin(), events.end(), told));
    }
    size_t Warnings() { return place_.log.MessagesFrom(quenna::logging::LogLevelWarn).size(); }
    // What the record of answers says now of each kind: since when it fails as a whole (0: it does not).
    std::vector<uint64_t> OutagesOnRecord() {
        std::vector<uint64_t> since;
        for (const auto kind : {quenna::net::SendKind::Call, quenna::net::SendKind::Transfer}) {
            quenna::net::KindAnswers answers;
            place_.webService->GetKindAnswers(static_cast<int32_t>(kind), &answers);
            since.push_back(answers.outageSince);
        }
        return since;
    }
    // Notes each outage of a kind that the record says has begun: a run of
    // failures that is no outage step may be one (pages that all fail).
    void NoteOutagesOnRecord() {
        const std::vector<uint64_t> since = OutagesOnRecord();
        for (size_t kind = 0; kind < since.size(); ++kind) {
            if (since[kind] != 0) outagesOnRecord_.insert({kind, since[kind]});
        }
    }

    // Remembers the clips of the shots listed now, so that requests can be
    // told by shot after the shot has gone.
    void NoteShots() {
        for (const FakeShot& shot : place_.fake.Data().shots) {
            for (const corvane::test::FakeClip& clip : shot.clips) shotOfClip_[clip.number] = shot.number;
        }
    }
    // The shot whose clips a request asks for (its clip list, a clip's file
    // list, metadata or file); 0 for none. A look at a shot by its global
    // shot id is how the update learns that it has gone, and is not counted.
    int32_t ShotNamed(const ClassifiedRequest& request) const {
        if (request.shot != 0) return request.shot;
        const auto found = shotOfClip_.find(request.clip);
        return found != shotOfClip_.end() ? found->second : 0;
    }

    // --- The store ---

    ComPtr<IProxyShotData> Stored(int32_t number) const { return place_.Shot(number); }
    std::string StateOf(int32_t number) {
        const FakeCloudData data = place_.fake.Data();
        const std::vector<int32_t> order = data.FeedOrder();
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
    size_t DownloadedClips() {
        size_t count = 0;
        for (const auto& [clip, shot] : shotOfClip_) {
            ComPtr<IProxyClipData> stored;
            const std::string name = Service::MakeClipName(place_.fake.BaseUrl(), std::to_string(clip));
            if (place_.store.Repository()->GetClipByName(name.c_str(), stored.Put()) == S_OK &&
                stored->GetStatus() == ClipStatus::Downloaded) {
                ++count;
            }
        }
        return count;
    }

    // --- Expectations ---

    // The pages that fail for ever now.
    std::set<int32_t> FailingPages() const {
        std::set<int32_t> pages;
        for (const auto& [page, reads] : PageFaults()) {
            if (reads == 0) pages.insert(page);
        }
        return pages;
    }
    // The pages with a fault, and the reads it was set for (0: for ever):
    // each fault set on a page replaces the one before.
    std::map<int32_t, int32_t> PageFaults() const {
        std::map<int32_t, int32_t> faults;
        for (const Step& step : steps_) {
            if (step.kind != StepKind::PageFault) continue;
            for (int32_t page = step.page; page < step.page + step.pages; ++page) faults[page] = step.reads;
        }
        return faults;
    }
    bool Wanted(int32_t number) const {
        const auto facts = facts_.find(number);
        return autoDownload_ || (facts != facts_.end() && facts->second.askedFor);
    }
    const ShotFacts& FactsOf(int32_t number) { return facts_[number]; }

    // What does not hold yet of the settled state; empty once it all does.
    std::vector<std::string> Unsettled() {
        std::vector<std::string> unmet;
        const FakeCloudData data = place_.fake.Data();
        const std::vector<int32_t> order = data.FeedOrder();
        const std::set<int32_t> failing = FailingPages();
        for (size_t index = 0; index < order.size(); ++index) {
            const int32_t page = static_cast<int32_t>(index) / perPage_ + 1;
            // A shot on a page that fails for ever is not listed.
            if (failing.count(page) == 0) CheckListed(*data.FindShot(order[index]), page, unmet);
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
            if (Stored(number)) {
                unmet.push_back("shot " + std::to_string(number) + ", which never existed, is registered");
            }
        }
        return unmet;
    }

    // A shot listed on a page that answers: registered once with its clips;
    // downloaded when wanted and published where the update looks, in error
    // when wanted and a file of it keeps failing, else not downloaded.
    void CheckListed(const FakeShot& listed, int32_t page, std::vector<std::string>& unmet) {
        const std::string name = "shot " + std::to_string(listed.number) + " (page " + std::to_string(page) + ")";
        const ComPtr<IProxyShotData> shot = Stored(listed.number);
        if (!shot) {
            unmet.push_back(name + " is not registered");
            return;
        }
        const size_t clips = place_.Clips(shot->GetId()).size();
        if (clips != listed.clips.size()) {
            unmet.push_back(name + " has " + std::to_string(clips) + " clips stored, " +
                            std::to_string(listed.clips.size()) + " listed");
        }
        const ShotFacts& facts = FactsOf(listed.number);
        const ShotStatus status = shot->GetStatus();
        if (!Wanted(listed.number)) {
            if (status != ShotStatus::None) unmet.push_back(name + " was never asked for, but has a download state");
        } else if (facts.fileFails && !AllClipsDownloaded(*shot)) {
            // (A clip downloaded before its file began failing is downloaded.)
            // One whose failures came while nothing else was downloaded is
            // waited for, asked again at the retry rule's pace, not given up.
            const bool waitedFor =
                facts.firstFileFails && (status == ShotStatus::Requested || status == ShotStatus::Downloading);
            if (status != ShotStatus::Error && !waitedFor) {
                unmet.push_back(name + ", whose file keeps failing, is not in error (status " +
                                std::to_string(static_cast<int>(status)) + ")");
            }
        } else if (!listed.published) {
            if (status == ShotStatus::Downloaded) unmet.push_back(name + " is downloaded, but not published");
        } else if (facts.added || !facts.publishedLater) {
            // Published where the update looks: from the start, or while watched as a new shot.
            if (status != ShotStatus::Downloaded) {
                unmet.push_back(name + " is not downloaded (status " + std::to_string(static_cast<int>(status)) + ")");
            } else {
                CheckBytes(*shot, listed, name, unmet);
            }
        }
    }

    // (A shot whose clips are all in waits for the service to publish it.)
    bool AllClipsDownloaded(IProxyShotData& shot) const {
        for (const ComPtr<IProxyClipData>& clip : place_.Clips(shot.GetId())) {
            if (clip->GetStatus() != ClipStatus::Downloaded) return false;
        }
        return true;
    }

    // The shots the feed does not list (any more) whose requests wait in the
    // queue. A request under way is out of the queue for a moment: an empty
    // answer once proves nothing, one at every cycle at rest does.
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

    // The media of each clip of a downloaded shot, byte for byte as the fake serves it.
    void CheckBytes(IProxyShotData& shot, const FakeShot& listed, const std::string& name,
                    std::vector<std::string>& unmet) {
        for (const corvane::test::FakeClip& clip : listed.clips) {
            ComPtr<IProxyClipData> stored;
            const std::string clipName = Service::MakeClipName(place_.fake.BaseUrl(), std::to_string(clip.number));
            if (place_.store.Repository()->GetClipByName(clipName.c_str(), stored.Put()) != S_OK ||
                stored->GetShotID() != shot.GetId()) {
                unmet.push_back(name + ": clip " + std::to_string(clip.number) + " is not stored with it");
                continue;
            }
            const std::string content =
                corvane::test::ReadFile(Service::Join(place_.downloads, stored->GetAssetPath()));
            if (content != HttpTestServer::GeneratedBytes(0, clip.MainMedia()->generatedSize)) {
                unmet.push_back(name + ": the media of clip " + std::to_string(clip.number) + " is not as served (" +
                                std::to_string(content.size()) + " bytes)");
            }
        }
    }

    // Shots in the queue with clips to download whose files all answer.
    std::vector<int32_t> Downloadable() {
        std::vector<int32_t> numbers;
        const FakeCloudData data = place_.fake.Data();
        for (const FakeShot& listed : data.shots) {
            if (FactsOf(listed.number).fileFails) continue;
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
        const size_t reads = UpdateReads();
        const size_t downloaded = DownloadedClips();
        const std::vector<int32_t> waiting = outage_ ? std::vector<int32_t>{} : Downloadable();
        if (waiting.empty() || downloaded != lastDownloaded_) {
            stillSince_ = reads;
            lastDownloaded_ = downloaded;
            return;
        }
        if (reads - stillSince_ > StandStillReads && !queueStuck_) {
            queueStuck_ = true;
            std::string numbers;
            for (const int32_t number : waiting) numbers += " " + std::to_string(number);
            ADD_FAILURE() << "The download queue stood still for " << StandStillReads
                          << " reads of the update while these shots could be downloaded:" << numbers;
        }
    }

    // Waits until the update has read the first page `reads` more times.
    void AwaitCycles(size_t reads) {
        const size_t until = UpdateReads() + reads;
        size_t watched = 0;
        const bool done = Eventually(
            [&] {
                const size_t now = UpdateReads();
                if (now != watched) {
                    watched = now;
                    WatchQueue();
                }
                NoteOutagesOnRecord();
                return now >= until;
            },
            std::chrono::seconds(60) + reads * std::chrono::seconds(15), std::chrono::milliseconds(20));
        if (!done) ADD_FAILURE() << "The update stopped reading the feed (waited for " << reads << " cycles)";
    }

    // Until the settled state holds (a queue that stood still ends the
    // wait); false when it does not.
    bool AwaitSettled() {
        size_t watched = 0;
        Eventually(
            [&] {
                const size_t now = UpdateReads();
                if (now == watched) return false;
                watched = now;
                WatchQueue();
                return queueStuck_ || Unsettled().empty();
            },
            std::chrono::seconds(90), std::chrono::milliseconds(50));
        return Unsettled().empty();
    }

    // --- Steps ---

    Step NextStep() {
        const FakeCloudData data = place_.fake.Data();
        const std::vector<int32_t> order = data.FeedOrder();
        const int32_t lastPage = std::max<int32_t>(1, (static_cast<int32_t>(order.size()) + perPage_ - 1) / perPage_);
        std::vector<int32_t> unpublished;
        for (const FakeShot& shot : data.shots) {
            if (!shot.published) unpublished.push_back(shot.number);
        }
        Step step;
        for (;;) {
            const int kind = Pick(0, 15);
            if (kind <= 2) {
                step.kind = StepKind::AddShot;
                step.published = Chance(60);
            } else if (kind == 3) {
                if (unpublished.empty()) continue;
                step.kind = StepKind::PublishShot;
                step.number = unpublished[static_cast<size_t>(Pick(0, static_cast<int>(unpublished.size()) - 1))];
            } else if (kind <= 5) {
                if (order.size() <= static_cast<size_t>(perPage_) * 2) continue;
                step.kind = StepKind::DeleteShot;
                step.number = DeletionTarget(order);
            } else if (kind <= 8) {
                step.kind = StepKind::PageFault;
                PickPages(step, lastPage);
            } else if (kind <= 10) {
                if (fileFaults_ >= 2) continue;
                step.kind = StepKind::FileFault;
                // A new shot's, or a listed one's, which may be downloading or downloaded.
                if (Chance(50)) {
                    step.number = 0;
                    step.published = true;
                } else {
                    step.number = order[static_cast<size_t>(Pick(0, static_cast<int>(order.size()) - 1))];
                }
                // In turn from the seed on, so that a few seeds walk every kind.
                const int32_t statuses[] = {500, 502, 503, 504};
                step.status = statuses[(seed_ + static_cast<uint32_t>(fileFaults_)) % 4];
            } else if (kind <= 12) {
                if (outages_ >= 2) continue;
                step.kind = StepKind::Outage;
                step.outage = static_cast<OutageKind>((seed_ + static_cast<uint32_t>(outages_)) % 5);
            } else {
                step.kind = StepKind::AskForShot;
                step.priority = Chance(30);
                if (Chance(25)) {
                    step.number = 90000 + Pick(0, 9999);
                } else {
                    step.number = AskTarget(order);
                    if (step.number == 0) continue;
                }
            }
            return step;
        }
    }

    // Of the shots listed: one asked for, one added by a step, or any.
    int32_t DeletionTarget(const std::vector<int32_t>& order) {
        std::vector<int32_t> asked;
        std::vector<int32_t> added;
        for (const int32_t number : order) {
            if (FactsOf(number).askedFor) asked.push_back(number);
            if (FactsOf(number).added) added.push_back(number);
        }
        const std::vector<int32_t>& from = !asked.empty() && Chance(40)   ? asked
                                           : !added.empty() && Chance(40) ? added
                                                                          : order;
        return from[static_cast<size_t>(Pick(0, static_cast<int>(from.size()) - 1))];
    }

    // A listed shot not on a page that fails for ever; 0 when there is none.
    int32_t AskTarget(const std::vector<int32_t>& order) {
        const std::set<int32_t> failing = FailingPages();
        std::vector<int32_t> candidates;
        for (size_t index = 0; index < order.size(); ++index) {
            if (failing.count(static_cast<int32_t>(index) / perPage_ + 1) == 0) candidates.push_back(order[index]);
        }
        if (candidates.empty()) return 0;
        return candidates[static_cast<size_t>(Pick(0, static_cast<int>(candidates.size()) - 1))];
    }

    void PickPages(Step& step, int32_t lastPage) {
        const int where = Pick(0, 3);
        step.page = where == 0 ? 1 : where == 1 ? lastPage : Pick(1, lastPage);
        step.pages = Chance(35) && lastPage > 1 ? 2 : 1;
        if (step.page + step.pages - 1 > lastPage) step.page = lastPage - step.pages + 1;
        step.pageFault = static_cast<PageFaultKind>(Pick(0, 4));
        step.reads = Chance(35) ? 0 : Pick(2, 6);
        // An answer that never comes costs every read the client's whole
        // limit; and a first page that never answers is an outage of the
        // feed, not a page passed over.
        if (step.reads == 0 &&
            (step.pageFault == PageFaultKind::Nothing || (step.page == 1 && LooksLikeOutage(step.pageFault)))) {
            step.reads = Pick(2, 4);
        }
        if (step.pageFault == PageFaultKind::Nothing) step.reads = std::min(step.reads, 3);
    }

    void Apply(Step& step) {
        switch (step.kind) {
            case StepKind::AddShot: step.number = AddShot(step.published); break;
            case StepKind::PublishShot:
                step.seen = StateOf(step.number);
                place_.fake.ChangeData([&](FakeCloudData& data) {
                    FakeShot* shot = data.FindShot(step.number);
                    shot->published = shot->uploaded.Plus(120);
                    // Its entry changes with it.
                    shot->changed = Newest(data).Plus(1);
                });
                facts_[step.number].publishedLater = true;
                break;
            case StepKind::DeleteShot:
                step.seen = StateOf(step.number);
                place_.fake.ChangeData([&](FakeCloudData& data) {
                    data.shots.erase(std::find_if(data.shots.begin(), data.shots.end(),
                                                  [&](const FakeShot& shot) { return shot.number == step.number; }));
                });
                facts_[step.number].deleted = true;
                break;
            case StepKind::PageFault: SetPageFault(step); break;
            case StepKind::FileFault: SetFileFault(step); break;
            case StepKind::Outage: RunOutage(step); break;
            case StepKind::AskForShot: {
                const bool listed = place_.fake.Data().FindShot(step.number) != nullptr;
                step.seen = StateOf(step.number);
                const HRESULT asked = place_.manager->RequestShotDownload(step.number, true, step.priority);
                if (FAILED(asked)) step.seen += quenna::FormatText(", refused 0x%08X", static_cast<uint32_t>(asked));
                if (listed) {
                    facts_[step.number].askedFor = true;
                } else if (facts_.count(step.number) == 0) {
                    unknown_.insert(step.number);
                } else {
                    facts_[step.number].askedFor = true;
                }
                break;
            }
        }
        NoteShots();
    }

    int32_t AddShot(bool published) {
        int32_t number = 0;
        place_.fake.ChangeData([&](FakeCloudData& data) {
            FakeShot& shot = data.AddShot(Newest(data).Plus(60));
            if (published) {
                shot.published = shot.uploaded.Plus(30);
            } else {
                shot.published.reset();
            }
            number = shot.number;
        });
        facts_[number].added = true;
        return number;
    }

    void SetPageFault(const Step& step) {
        FakeFault fault;
        fault.times = step.reads;
        switch (step.pageFault) {
            case PageFaultKind::NotXml: fault.unparsable = true; break;
            case PageFaultKind::Status500: fault.status = 500; break;
            case PageFaultKind::Status503: fault.status = 503; break;
            case PageFaultKind::Nothing:
                fault.status = 503;
                fault.delay = StalledAnswer;
                break;
            case PageFaultKind::Dropped:
                fault.transfer = HttpFault::DropConnection;
                fault.afterBytes = 0;
                break;
        }
        for (int32_t page = step.page; page < step.page + step.pages; ++page) {
            place_.fake.SetFault({FakeRoute::ShotFeed, page}, fault);
        }
    }

    void SetFileFault(Step& step) {
        ++fileFaults_;
        if (step.number == 0) {
            step.number = AddShot(true);
            step.seen = "added";
        } else {
            step.seen = StateOf(step.number);
        }
        const FakeShot shot = *place_.fake.Data().FindShot(step.number);
        const corvane::test::FakeClip& clip =
            shot.clips[static_cast<size_t>(Pick(0, static_cast<int>(shot.clips.size()) - 1))];
        // One of the files its clips download: a shot of the essence form has no proxy index.
        std::vector<std::string> downloaded;
        for (const corvane::test::FakeFile& file : clip.files) {
            if (file.kind != "BIN" || shot.proxyForm) downloaded.push_back(file.name);
        }
        step.clip = clip.number;
        step.file = downloaded[static_cast<size_t>(Pick(0, static_cast<int>(downloaded.size()) - 1))];
        FakeFault fault;
        fault.status = step.status;
        place_.fake.SetFault({FakeRoute::File, 0, step.file}, fault);
        facts_[step.number].fileFails = true;
        facts_[step.number].firstFileFails = facts_[step.number].firstFileFails || step.file == downloaded.front();
    }

    // Whether the first page may still fail as in an outage: the last fault
    // set on it (each replaces the one before) does so and is not spent.
    bool FirstPageMayFail() const {
        for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
            if (step->kind != StepKind::PageFault || step->page != 1) continue;
            return LooksLikeOutage(step->pageFault) &&
                   (step->reads == 0 || place_.fake.FaultMet({FakeRoute::ShotFeed, 1}) < step->reads);
        }
        return false;
    }

    void RunOutage(Step& step) {
        ++outages_;
        // The record says that the calls fail as a whole already: this goes on with that outage.
        const bool toldBefore = !FirstPageMayFail() && OutagesOnRecord().front() == 0;
        const size_t told = OutagesTold();
        outage_ = true;
        FakeFault fault;
        switch (step.outage) {
            case OutageKind::Status502: fault.status = 502; break;
            case OutageKind::Status503: fault.status = 503; break;
            case OutageKind::Status504: fault.status = 504; break;
            case OutageKind::Nothing:
                fault.status = 503;
                fault.delay = StalledAnswer;
                break;
            case OutageKind::Refused: break;
        }
        if (step.outage == OutageKind::Refused) {
            place_.fake.Server().StopAnswering();
            // Nothing is recorded meanwhile: the outage lasts until it is told.
            Eventually([&] { return OutagesTold() > told; }, std::chrono::seconds(30));
            place_.fake.Server().AnswerAgain();
        } else {
            place_.fake.BeginOutage(fault);
            AwaitCycles(static_cast<size_t>(Pick(2, 4)));
            place_.fake.EndOutage();
        }
        outage_ = false;
        step.seen = std::to_string(OutagesTold() - told) + " told";
        if (toldBefore && OutagesTold() == told)
            ADD_FAILURE() << "The outage of step " << steps_.size() << " was not told";
    }

    // The faults set for a number of reads (outages have ended already).
    void ClearPassingFaults() {
        for (const auto& [page, reads] : PageFaults()) {
            if (reads != 0) place_.fake.ClearFault({FakeRoute::ShotFeed, page});
        }
    }

    void WalkSteps() {
        const int stepCount = Pick(7, 10);
        size_t warnings = Warnings();
        for (int i = 0; i < stepCount; ++i) {
            steps_.push_back(NextStep());
            Apply(steps_.back());
            AwaitCycles(static_cast<size_t>(Pick(1, 2)));
            const size_t now = Warnings();
            steps_.back().warnings = now - warnings;
            warnings = now;
        }
    }

    // --- Checks at rest and of the whole run ---

    // Some cycles at rest: the update's cost, the requests that name shots
    // gone, the requests for them still waiting, and the log.
    void CheckRest() {
        const size_t restFrom = Traffic().size();
        const size_t restUpdates = UpdateReads();
        const size_t restWarnings = Warnings();
        std::map<int32_t, size_t> stillAsked;  // by cycles
        for (size_t i = 0; i < RestReads; ++i) {
            AwaitCycles(1);
            for (const int32_t number : AskedForThoughGone()) ++stillAsked[number];
        }
        const size_t updates = UpdateReads() - restUpdates;
        const std::vector<ClassifiedRequest>& traffic = Traffic();
        size_t updatePages = 0;
        size_t autoPages = 0;
        std::map<int32_t, std::vector<std::string>> goneNamed;
        const FakeCloudData data = place_.fake.Data();
        for (size_t i = restFrom; i < traffic.size(); ++i) {
            updatePages += traffic[i].feed == FeedRead::Update ? 1 : 0;
            autoPages += traffic[i].feed == FeedRead::AutoDownload ? 1 : 0;
            const int32_t shot = ShotNamed(traffic[i]);
            if (shot != 0 && data.FindShot(shot) == nullptr) goneNamed[shot].push_back(traffic[i].path);
        }
        const size_t pages = (data.shots.size() + static_cast<size_t>(perPage_) - 1) / static_cast<size_t>(perPage_);
        const size_t failing = FailingPages().size();
        EXPECT_LE(updatePages, updates * (1 + failing) + pages + 2)
            << "At rest, " << updates << " updates read " << updatePages << " pages of the feed (" << pages
            << " pages, " << failing << " failing for ever)";
        if (autoDownload_) {
            EXPECT_LE(autoPages, (updates + 1) * (1 + failing) + 2)
                << "At rest, auto download read " << autoPages << " pages during " << updates << " updates";
        }
        for (const auto& [shot, paths] : goneNamed) {
            ADD_FAILURE() << "At rest, " << paths.size() << " requests still name shot " << shot
                          << ", which is no longer listed; the first: " << paths.front();
        }
        for (const auto& [shot, cycles] : stillAsked) {
            if (cycles > RestReads / 2) ADD_FAILURE() << "At rest, shot " << shot << ", not listed, is still asked for";
        }
        EXPECT_LE(Warnings() - restWarnings, 2u) << "At rest, warnings and errors are still logged";
    }

    // Each outage told once; a few warnings and errors for each run of
    // failures, and no line again and again (a line per attempt).
    void CheckOutagesAndLog() {
        size_t runs = 0;
        size_t outageLike = 0;
        for (const Step& step : steps_) {
            if (step.kind == StepKind::PageFault) runs += static_cast<size_t>(step.pages);
            if (step.kind == StepKind::FileFault || step.kind == StepKind::Outage ||
                step.kind == StepKind::DeleteShot ||
                (step.kind == StepKind::AskForShot && unknown_.count(step.number) != 0)) {
                ++runs;
            }
            if (step.kind == StepKind::Outage ||
                (step.kind == StepKind::PageFault && step.page == 1 && LooksLikeOutage(step.pageFault))) {
                ++outageLike;
            }
        }
        EXPECT_LE(OutagesTold(), outageLike + outagesOnRecord_.size()) << "An outage was told more than once";
        const std::vector<std::string> lines = place_.log.MessagesFrom(quenna::logging::LogLevelWarn);
        EXPECT_LE(lines.size(), 8 + 8 * runs) << "Warnings and errors for " << runs << " runs of failures";
        std::map<std::string, size_t> repeats;
        for (const std::string& line : lines) ++repeats[line];
        for (const auto& [line, count] : repeats)
            EXPECT_LE(count, 3 + runs) << "Logged " << count << " times: " << line;
    }

    std::string Story() {
        std::ostringstream story;
        const FakeCloudData data = place_.fake.Data();
        story << "\n=== Scenario seed " << seed_ << " (again: CORVANE_SCENARIO_SEEDS=" << seed_ << ":" << seed_ << ")\n"
              << "service: " << shotCount_ << " shots, " << perPage_ << " a page, clips "
              << place_.fake.GetOptions().data.clipsPerShot << " a shot; auto download "
              << (autoDownload_ ? "on" : "off") << "; " << parallel_ << " clip workers\n";
        for (size_t i = 0; i < steps_.size(); ++i) {
            story << "  " << i + 1 << ". " << steps_[i].Text() << "  [warnings and errors: " << steps_[i].warnings
                  << "]\n";
        }
        story << "outages told: " << OutagesTold() << "; now listed:";
        for (const int32_t number : data.FeedOrder()) story << " " << number;
        story << "\nwarnings and errors, by text (most first):\n";
        std::map<std::string, size_t> byText;
        for (const std::string& message : place_.log.MessagesFrom(quenna::logging::LogLevelWarn)) {
            ++byText[message.substr(0, 110)];
        }
        std::vector<std::pair<size_t, std::string>> most;
        for (const auto& [text, count] : byText) most.emplace_back(count, text);
        std::sort(most.rbegin(), most.rend());
        for (size_t i = 0; i < most.size() && i < 25; ++i)
            story << "  " << most[i].first << " x " << most[i].second << "\n";
        return story.str();
    }

    const uint32_t seed_;
    std::mt19937 random_;
    int32_t perPage_ = 5;
    DownloadWorkplace place_;
    const size_t shotCount_ = place_.fake.Data().shots.size();
    bool autoDownload_ = false;
    int parallel_ = 1;

    std::vector<Step> steps_;
    std::map<int32_t, ShotFacts> facts_;
    std::set<int32_t> unknown_;  // numbers asked for that no shot ever had
    int fileFaults_ = 0;
    int outages_ = 0;
    std::set<std::pair<size_t, uint64_t>> outagesOnRecord_;  // (kind, since)
    bool outage_ = false;

    std::vector<ClassifiedRequest> traffic_;
    std::map<int32_t, int32_t> shotOfClip_;
    size_t lastDownloaded_ = 0;
    size_t stillSince_ = 0;
    bool queueStuck_ = false;
};

TEST_P(FeedScenario, WalksItsStepsAndSettles) {
    ASSERT_EQ(S_OK, place_.Start(Settings(), DownloadWorkplace::ClipTasks::Real));
    ASSERT_EQ(S_OK, place_.manager->SetLogManager(quenna::MakeObject<CycleLines>(place_.log.Manager()).Get()));
    WalkSteps();
    // The faults that pass have passed; files and pages that fail for ever still do.
    ClearPassingFaults();
    const bool settled = AwaitSettled();
    std::string unmet;
    for (const std::string& line : Unsettled()) unmet += "\n  " + line;
    EXPECT_TRUE(settled) << "Not settled:" << unmet;
    CheckRest();
    CheckOutagesAndLog();
}

INSTANTIATE_TEST_SUITE_P(Seeds, FeedScenario, ::testing::ValuesIn(ScenarioSeeds()),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "seed" + std::to_string(info.param);
                         });

}  // namespace
