// The download manager's reads of the shot feed against the fake cloud
// service and a real SQLite file, counted in requests and in updates (their
// clock is the test's): the update registers only new and changed shots,
// wherever they stand in the feed, and goes on past one that fails; shots
// the service has not published cost a look now and then; auto download
// reads only as far as new shots reach, and what it registers is not
// registered again; entries whose title is not a shot number are skipped
// everywhere and cost nothing; and, through the whole manager, the good
// shots are still downloaded byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/logging/LoggerHelper.h"
#include "framework/object/ResultCodes.h"
#include "model/Service/EntryNames.h"
#include "model/Service/PathText.h"
#include "model/Service/ShotFeedReading.h"
#include "tests/model/Service/ClockedRetryBook.h"
#include "tests/model/Service/DownloadTestSupport.h"
#include "tests/model/Service/RepositoryRelay.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using Corvane::Model::Repository::IProxyClipData;
using Corvane::Model::Repository::IProxyMetadata;
using Corvane::Model::Repository::IProxyRepository;
using Corvane::Model::Repository::IProxyShotData;
using Corvane::SDK::IShotEntryElement;
using corvane::test::DownloadWorkplace;
using corvane::test::Eventually;
using corvane::test::FakeCloudData;
using corvane::test::FakeCloudService;
using corvane::test::FakeShot;
using corvane::test::HttpTestServer;
using corvane::test::RecordedRequest;
using quenna::ComPtr;

// A page answered 200 with a body that is not XML.
corvane::test::FakeFault NotXml() {
    corvane::test::FakeFault fault;
    fault.unparsable = true;
    return fault;
}

void PublishAll(FakeCloudData& data) {
    for (FakeShot& shot : data.shots) shot.published = shot.uploaded.Plus(120);
}

// The titles a service might send that are no shot number; %d stands for a
// shot number the fake lists.
struct IrregularTitle {
    const char* kind;
    std::string title;
};

std::vector<IrregularTitle> IrregularTitles(int32_t listed) {
    const std::string number = std::to_string(listed);
    return {
        {"not a number", "no number here"},
        {"trailing letters", number + "abc"},
        {"too large", "99999999999999999999"},
        {"just past the type", "2147483648"},
        {"path text", "../../" + number},
        {"markup", "<script>" + number + "</script>"},
        {"a leading zero", "0" + number},
        {"a sign", "+" + number},
        {"zero, which numbers no shot", "0"},
    };
}

// A fake service with shotCount shots, perPage to a page of its feed, and
// what the tests of the feed's reads count with.
class FeedPlace : public DownloadWorkplace {
public:
    static FakeCloudService::Options Options(int shotCount, int perPage) {
        FakeCloudService::Options options = FakeOptions(shotCount);
        options.shotsPerPage = perPage;
        return options;
    }

    explicit FeedPlace(const FakeCloudService::Options& options) : DownloadWorkplace(options) {
        fake.ChangeData(PublishAll);
        logger.Bind(log.Manager(), "ProxyDownloadManager");
    }
    explicit FeedPlace(int shotCount = 12, int perPage = 5) : FeedPlace(Options(shotCount, perPage)) {}
    ~FeedPlace() { manager->Stop(-1); }

    // The requests that reached the fake with a credential, and those of them below prefix.
    size_t Requests(const std::string& prefix = "/") const {
        size_t count = 0;
        for (const RecordedRequest& request : fake.Requests()) {
            if (!request.Header("Authorization").empty() && request.path.rfind(prefix, 0) == 0) ++count;
        }
        return count;
    }

    // The shot feed's pages read (auto download's and the update's; not a look at one shot).
    size_t FeedPages() const {
        size_t count = 0;
        for (const RecordedRequest& request : fake.Requests()) {
            if (!request.Header("Authorization").empty() && request.path == "/rest/shots/atom" &&
                request.target.find("global_shot_id=") == std::string::npos) {
                ++count;
            }
        }
        return count;
    }

    // The feed lists the shot under its number, but its clip list is refused:
    // the fake files the shot under `unlisted`.
    void RefuseClipsOf(int32_t number, int32_t unlisted = 99999) {
        fake.ChangeData([&](FakeCloudData& data) {
            FakeShot* shot = data.FindShot(number);
            shot->title = std::to_string(number);
            shot->number = unlisted;
        });
    }

    // The requests for that page of the shot feed (not a look at one shot).
    size_t FeedPage(int32_t page) const {
        size_t count = 0;
        for (const RecordedRequest& request : fake.Requests()) {
            if (request.Header("Authorization").empty() || request.path != "/rest/shots/atom" ||
                request.target.find("global_shot_id=") != std::string::npos) {
                continue;
            }
            for (const auto& [name, value] : HttpTestServer::QueryItems(request.target)) {
                if (name == "page" && value == std::to_string(page)) ++count;
            }
        }
        return count;
    }

    // The shot feed read by global shot id (a look at one shot, or a
    // registration's published state), by the shot numbers of those ids.
    std::map<int32_t, size_t> Looks() const {
        std::map<std::string, int32_t> numbers;
        for (const FakeShot& shot : fake.Data().shots) numbers[shot.globalShotId] = shot.number;
        std::map<int32_t, size_t> looks;
        for (const RecordedRequest& request : fake.Requests()) {
            if (request.Header("Authorization").empty() || request.path != "/rest/shots/atom") continue;
            for (const auto& [name, value] : HttpTestServer::QueryItems(request.target)) {
                if (name == "global_shot_id") ++looks[numbers[value]];
            }
        }
        return looks;
    }

    // The paths asked for other than the shot feed: clip lists and clip metadata.
    std::set<std::string> ShotRequests() const {
        std::set<std::string> paths;
        for (const RecordedRequest& request : fake.Requests()) {
            if (!request.Header("Authorization").empty() && request.path != "/rest/shots/atom") {
                paths.insert(request.path);
            }
        }
        return paths;
    }

    // What registering the shot asks for besides the feed.
    std::set<std::string> RequestsOfShot(int32_t number) const {
        const std::string clip = std::to_string(fake.Data().FindShot(number)->clips.front().number);
        return {"/rest/shots/" + std::to_string(number) + "/atom", "/rest/clips_metadata/" + clip};
    }

    size_t MessagesWith(const std::string& part) {
        const std::vector<std::string> messages = log.Messages();
        return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& message) {
            return message.find(part) != std::string::npos;
        }));
    }

    // The lines about the title: "Title=<title>" ends them.
    size_t MessagesAboutTitle(const std::string& title) {
        const std::string end = "Title=" + title;
        const std::vector<std::string> messages = log.Messages();
        return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& message) {
            return message.size() >= end.size() && message.compare(message.size() - end.size(), end.size(), end) == 0;
        }));
    }

    // The readers of the feed, on the test's clock and its retry rule: a
    // page that failed is due again when the test moves the clock on. A scan
    // and a registration ask again after a second at first, an update after
    // the update period (a minute unless the pace says otherwise).
    ShotListUpdate NewUpdate(const ShotListPace& pace = {}) {
        return ShotListUpdate(*store.Repository(), fake.BaseUrl(), logger, titles, pace, readers);
    }
    NewShotScan NewScan() { return NewShotScan(logger, titles, CyclePace, readers); }
    // A read of the scan that hands every shot on into handed, each dealt with.
    HRESULT ScanInto(NewShotScan& scan, std::set<int32_t>& handed) {
        return scan.Read(*webService, nullptr, nullptr, [&](int32_t number, IShotEntryElement&) -> NewShotScan::Handed {
            handed.insert(number);
            return {};
        });
    }
    RequestedShotRegistration NewRegistration(ShotListUpdate& update) {
        return RequestedShotRegistration(
            update, titles, logger, [this](int32_t number) { return StoredWholeHere(number); }, CyclePace, readers);
    }
    // Whether the shot is stored whole: the shot, each of its clips and its metadata.
    bool StoredWholeHere(int32_t number) const;
    HRESULT Update(ShotListUpdate& update) {
        return update.Run(*webService, [] { return false; }, [] {});
    }
    // The next update a minute later, as the manager runs them by default.
    HRESULT UpdateAMinuteLater(ShotListUpdate& update) {
        now += std::chrono::minutes(1);
        return Update(update);
    }

    // Changes the shot on the service: a new memo, and its entry's update time moves past every other.
    void ChangeShot(int32_t number, const std::string& memo) {
        fake.ChangeData([&](FakeCloudData& data) {
            FakeShot* shot = data.FindShot(number);
            shot->memos = {memo};
            shot->uploaded = Newest(data).Plus(600);
        });
    }

    static corvane::test::FakeTime Newest(const FakeCloudData& data) {
        corvane::test::FakeTime newest;
        for (const FakeShot& shot : data.shots) {
            if (shot.uploaded.utcSeconds > newest.utcSeconds) newest = shot.uploaded;
        }
        return newest;
    }

    // Shots added to the service, newer than every other.
    std::vector<int32_t> AddShots(int count) {
        std::vector<int32_t> numbers;
        fake.ChangeData([&](FakeCloudData& data) {
            for (int i = 0; i < count; ++i) {
                FakeShot& added = data.AddShot(Newest(data).Plus(60));
                added.published = added.uploaded.Plus(60);
                numbers.push_back(added.number);
            }
        });
        return numbers;
    }

    std::string StoredMemo(int32_t number) const {
        ComPtr<IProxyMetadata> metadata;
        const ComPtr<IProxyShotData> shot = Shot(number);
        if (!shot || store.Repository()->GetMetadataByShotId(shot->GetId(), metadata.Put()) != S_OK) return "";
        return metadata->GetMemo();
    }

    static constexpr quenna::net::RetryPace CyclePace{std::chrono::seconds(1), std::chrono::seconds(60)};

    quenna::logging::LoggerHelper logger;
    ShotTitleReader titles{logger};
    // The readers' clock: it moves only when a test moves it.
    ShotListPace::Clock::time_point now{};
    const FeedReaders readers{std::make_shared<FeedPageStreaks>(), [this] { return now; },
                              corvane::test::MakeClockedRetryBook(
                                  quenna::ComPtr<quenna::net::IHttpAnswerRecord>(webService.Get()),
                                  [this] { return now; })};
};

class FeedTest : public ::testing::Test, protected FeedPlace {};

TEST_F(FeedTest, AnUpdateAsksOnlyForShotsThatAreNewOrChangedSinceTheLastOne) {
    ShotListUpdate update = NewUpdate();
    ASSERT_EQ(S_OK, Update(update));
    const std::vector<int32_t> numbers = ShotNumbers();
    for (const int32_t number : numbers) ASSERT_TRUE(AwaitRegistered(number)) << number;
    const size_t pages = (numbers.size() + 4) / 5;
    EXPECT_EQ(pages, Requests("/rest/shots/atom") - numbers.size()) << "the first update reads every page, and "
                                                                        "each shot's published state once";

    // Nothing changed: the newest page tells so.
    fake.ClearRequests();
    ASSERT_EQ(S_OK, Update(update));
    ASSERT_EQ(S_OK, Update(update));
    EXPECT_EQ(2u, Requests()) << "one page per update";

    // The oldest shot changes: it comes first now, and it alone is asked for.
    const int32_t changed = numbers.front();
    ChangeShot(changed, "changed on the service");
    fake.ClearRequests();
    ASSERT_EQ(S_OK, Update(update));
    EXPECT_EQ(RequestsOfShot(changed), ShotRequests());
    EXPECT_EQ(2u + 1u, Requests("/rest/shots/atom")) << "two pages and its published state";
    EXPECT_NE(std::string::npos, StoredMemo(changed).find("changed on the service"));
    EXPECT_EQ(std::string::npos, StoredMemo(numbers.back()).find("changed"));

    // A new shot on the service is registered by the next update.
    const int32_t added = AddShots(1).front();
    fake.ClearRequests();
    ASSERT_EQ(S_OK, Update(update));
    EXPECT_TRUE(AwaitRegistered(added));
    EXPECT_EQ(RequestsOfShot(added), ShotRequests());
}

TEST_F(FeedTest, ANewRunAsksTheServiceOnlyForTheShotsThatChangedSinceTheLastRun) {
    const std::vector<int32_t> numbers = ShotNumbers();
    {
        ShotListUpdate run = NewUpdate();
        ASSERT_EQ(S_OK, Update(run));
    }
    for (const int32_t number : numbers) ASSERT_TRUE(AwaitRegistered(number)) << number;
    const size_t pages = (numbers.size() + 4) / 5;

    // Between the runs the oldest shot changes on the service.
    const int32_t changed = numbers.front();
    ChangeShot(changed, "changed between runs");
    fake.ClearRequests();
    ShotListUpdate next = NewUpdate();  // a new run on the same database
    ASSERT_EQ(S_OK, Update(next));
    EXPECT_EQ(RequestsOfShot(changed), ShotRequests()) << "the changed shot alone";
    EXPECT_EQ(pages + 1, Requests("/rest/shots/atom")) << "every page, and the changed shot's published state";
    EXPECT_NE(std::string::npos, StoredMemo(changed).find("changed between runs"));

    // From then on the new run stops at the first page, as the first did.
    fake.ClearRequests();
    ASSERT_EQ(S_OK, Update(next));
    EXPECT_EQ(1u, Requests());
}

// The shot's rows in the order a delete of the shot takes them.
void DeleteRows(IProxyRepository& repository, IProxyShotData& shot) {
    for (const int32_t type : {Repository::ProxyClipType, Repository::ProxyMetadataType, Repository::ProxyShotType}) {
        ASSERT_EQ(S_OK, repository.DeleteShot(shot.GetId(), type)) << type;
    }
}

TEST(FeedRestart, AShotWhoseRowWentBetweenRunsIsRegisteredAgain) {
    const struct {
        const char* name;
        bool everyShot;
        // Takes the shot's row (or every row) away between the runs.
        std::function<void(IProxyRepository&, IProxyShotData&)> change;
    } cases[] = {
        {"its rows deleted", false,
         [](IProxyRepository& repository, IProxyShotData& shot) { DeleteRows(repository, shot); }},
        {"its rows replaced by a new shot row of its name", false,
         [](IProxyRepository& repository, IProxyShotData& shot) {
             const std::string name = shot.GetName();
             DeleteRows(repository, shot);
             ComPtr<IProxyShotData> replaced;
             ASSERT_EQ(S_OK, repository.CreateDataAs(Repository::ProxyShotType, IProxyShotData::Iid,
                                                     replaced.PutVoid()));
             replaced->SetName(name.c_str());
             ASSERT_EQ(S_OK, repository.SaveShot(replaced.Get()));
         }},
        {"every row deleted", true,
         [](IProxyRepository& repository, IProxyShotData&) {
             ASSERT_EQ(S_OK, repository.DeleteShots(nullptr, nullptr));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedPlace place;
        const std::vector<int32_t> numbers = place.ShotNumbers();
        {
            ShotListUpdate run = place.NewUpdate();
            ASSERT_EQ(S_OK, place.Update(run));
        }
        const int32_t target = numbers[numbers.size() / 2];
        ASSERT_TRUE(place.AwaitRegistered(target));
        c.change(*place.store.Repository(), *place.Shot(target));

        place.fake.ClearRequests();
        ShotListUpdate next = place.NewUpdate();
        ASSERT_EQ(S_OK, place.Update(next));
        std::set<std::string> expected;
        for (const int32_t number : c.everyShot ? numbers : std::vector<int32_t>{target}) {
            const std::set<std::string> requests = place.RequestsOfShot(number);
            expected.insert(requests.begin(), requests.end());
            EXPECT_TRUE(place.AwaitRegistered(number)) << number;
            const ComPtr<IProxyShotData> stored = place.Shot(number);
            EXPECT_TRUE(stored && stored->GetPublished()) << number;
        }
        EXPECT_EQ(expected, place.ShotRequests());
    }
}

TEST(FeedRestart, KeptTimesThatCannotBeWrittenCostRequestsButNoShot) {
    FeedPlace place;
    // Every write of a kept time fails; the shots' own rows are written.
    const ComPtr<corvane::test::RepositoryRelay> relay = quenna::MakeObject<corvane::test::RepositoryRelay>(
        ComPtr<IProxyRepository>(place.store.Repository()),
        [](const corvane::test::RepositoryRelay::Write& write) {
            return write.table != corvane::test::RepositoryRelay::Table::SettledShot;
        });
    std::set<std::string> everyShot;
    for (const int32_t number : place.ShotNumbers()) {
        const std::set<std::string> requests = place.RequestsOfShot(number);
        everyShot.insert(requests.begin(), requests.end());
    }
    // Two runs: the second asks for every shot again, as the first did.
    for (int run = 0; run < 2; ++run) {
        place.fake.ClearRequests();
        ShotListUpdate update(*relay, place.fake.BaseUrl(), place.logger, place.titles);
        ASSERT_EQ(S_OK, place.Update(update)) << run;
        EXPECT_EQ(everyShot, place.ShotRequests()) << run;
        for (const int32_t number : place.ShotNumbers()) EXPECT_TRUE(place.AwaitStored(number)) << number;
        EXPECT_EQ(static_cast<size_t>(run + 1), place.MessagesWith("Failed to read or keep the registered state"))
            << "once an update";
    }
}

TEST_F(FeedTest, AShotThatFailsIsLoggedOnceTriedAgainAtEachUpdateAndTheOthersGoOn) {
    const std::vector<int32_t> numbers = ShotNumbers();
    const int32_t failing = numbers[numbers.size() / 2];
    const int32_t unlisted = 99999;
    RefuseClipsOf(failing, unlisted);
    ShotListUpdate update = NewUpdate();
    ASSERT_EQ(S_OK, Update(update)) << "one shot does not fail the update";
    for (const int32_t number : numbers) {
        if (number != failing) {
            EXPECT_TRUE(AwaitRegistered(number)) << number;
        }
    }
    EXPECT_EQ(1u, MessagesWith("could not be registered"));
    const size_t errors = MessagesWith("Failed to get clip entries");
    EXPECT_EQ(1u, errors);

    const std::string clipList = "/rest/shots/" + std::to_string(failing) + "/atom";
    for (int i = 0; i < 3; ++i) {
        fake.ClearRequests();
        ASSERT_EQ(S_OK, Update(update));
        EXPECT_EQ((std::set<std::string>{clipList}), ShotRequests()) << "tried again, and nothing else";
    }
    EXPECT_EQ(1u, MessagesWith("could not be registered")) << "not per attempt";
    EXPECT_EQ(errors, MessagesWith("Failed to get clip entries"));

    fake.ChangeData([&](FakeCloudData& data) { data.FindShot(unlisted)->number = failing; });
    ASSERT_EQ(S_OK, Update(update));
    EXPECT_TRUE(AwaitRegistered(failing));
    EXPECT_EQ(1u, MessagesWith("is registered after 4 failed updates"));
    fake.ClearRequests();
    ASSERT_EQ(S_OK, Update(update));
    EXPECT_EQ(std::set<std::string>{}, ShotRequests()) << "settled";
}

TEST_F(FeedTest, AShotTheServiceNoLongerListsIsNoLongerTriedAgain) {
    const int32_t failing = ShotNumbers().front();
    const int32_t unlisted = 99999;
    RefuseClipsOf(failing, unlisted);
    ShotListUpdate update = NewUpdate();
    ASSERT_EQ(S_OK, Update(update));
    fake.ChangeData([&](FakeCloudData& data) {
        data.shots.erase(std::find_if(data.shots.begin(), data.shots.end(),
                                      [&](const FakeShot& shot) { return shot.number == unlisted; }));
    });
    // Page 1 holds nothing new, so this update stops there and asks for the shot alone.
    ASSERT_EQ(S_OK, Update(update));
    EXPECT_EQ(1u, MessagesWith("no longer listed"));
    fake.ClearRequests();
    ASSERT_EQ(S_OK, Update(update));
    EXPECT_EQ(1u, Requests()) << "the first page, and nothing for the shot that went";
}

bool FeedPlace::StoredWholeHere(int32_t number) const {
    const ComPtr<IProxyShotData> shot = Shot(number);
    const FakeCloudData data = fake.Data();
    const FakeShot* listed = data.FindShot(number);
    return shot && listed && Clips(shot->GetId()).size() == listed->clips.size() && !StoredMemo(number).empty();
}

bool StoredWhole(const FeedPlace& place, int32_t number) { return place.StoredWholeHere(number); }

// Rows of every shot that could not be written during an update: no shot
// is taken as registered, and the next update, whose writes go through,
// registers each whole.
TEST(FeedRetry, AShotWhoseRowsCouldNotBeWrittenIsRegisteredWholeByTheNextUpdate) {
    using corvane::test::RepositoryRelay;
    const struct {
        const char* name;
        RepositoryRelay::Table refused;
    } cases[] = {
        {"its clips", RepositoryRelay::Table::Clip},
        {"its metadata", RepositoryRelay::Table::Metadata},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedPlace place;
        std::atomic<bool> refusing{true};
        const ComPtr<RepositoryRelay> relay = quenna::MakeObject<RepositoryRelay>(
            ComPtr<IProxyRepository>(place.store.Repository()),
            [&](const RepositoryRelay::Write& write) { return !refusing || write.table != c.refused; });
        ShotListUpdate update(*relay, place.fake.BaseUrl(), place.logger, place.titles);
        ASSERT_EQ(S_OK, place.Update(update));
        const std::vector<int32_t> numbers = place.ShotNumbers();
        for (const int32_t number : numbers) ASSERT_FALSE(StoredWhole(place, number)) << number;

        refusing = false;
        ASSERT_EQ(S_OK, place.Update(update));
        for (const int32_t number : numbers) EXPECT_TRUE(StoredWhole(place, number)) << number;
    }
}

// A page of the feed that always fails (its shots where they stand): the
// update reads the pages after it, still tries again a shot that failed
// and looks at one not published; the page is asked for again at each
// update (its retries are as far apart) and logged once; once it reads,
// its shots are registered, and that is logged once too.
TEST(FeedPassedOver, APageThatAlwaysFailsIsPassedOverAndAskedForAgainAtEachUpdate) {
    const corvane::test::FakeFault unparsable = NotXml();
    const corvane::test::FakeFault refused{500};
    const struct {
        const char* name;
        int32_t page;
        corvane::test::FakeFault fault;
    } cases[] = {
        {"page 3, a body that is not XML", 3, unparsable},
        {"the first page, answered 500", 1, refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedPlace place(25, 5);
        // Oldest first: page 5 holds the five oldest, page 1 the five newest.
        const std::vector<int32_t> numbers = place.ShotNumbers();
        const auto pageOf = [&](size_t index) { return static_cast<int32_t>((numbers.size() - 1 - index) / 5 + 1); };
        const int32_t failing = numbers[0];
        const int32_t unpublished = numbers[17];
        ASSERT_NE(c.page, pageOf(0));
        ASSERT_NE(c.page, pageOf(17));
        place.fake.ChangeData([&](FakeCloudData& data) { data.FindShot(unpublished)->published.reset(); });
        place.RefuseClipsOf(failing);
        place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, c.page}, c.fault);
        ShotListPace pace;
        pace.longestPause = std::chrono::minutes(2);
        ShotListUpdate update = place.NewUpdate(pace);

        ASSERT_EQ(S_OK, place.Update(update)) << "the other pages answered";
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (pageOf(i) == c.page) {
                EXPECT_FALSE(place.Shot(numbers[i])) << numbers[i];
            } else if (numbers[i] != failing) {
                EXPECT_TRUE(StoredWhole(place, numbers[i])) << numbers[i];
            }
        }

        // The unpublished shot is due for a look now.
        place.fake.ClearRequests();
        place.now += pace.longestPause;
        ASSERT_EQ(S_OK, place.Update(update));
        EXPECT_EQ(1u, place.FeedPage(c.page)) << "asked for again";
        EXPECT_EQ(1u, place.ShotRequests().count("/rest/shots/" + std::to_string(failing) + "/atom"))
            << "the failed shot tried again";
        EXPECT_EQ(1u, place.Looks()[unpublished]) << "the unpublished shot looked at";
        ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
        EXPECT_EQ(1u, place.MessagesWith("Passed over page " + std::to_string(c.page) + " ")) << "once for the run";
        EXPECT_EQ(1u, place.MessagesWith("Passed over page"));

        place.fake.ClearFaults();
        ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (pageOf(i) == c.page) {
                EXPECT_TRUE(StoredWhole(place, numbers[i])) << numbers[i];
            }
        }
        EXPECT_EQ(1u, place.MessagesWith("Page " + std::to_string(c.page) + " of the shot list answers again after 3"));
    }
}

// A service that answers no page of the feed, whatever the status: the
// first update asks for pages until the record of answers says the calls
// fail as a whole (three pages that failed afresh, nothing served between),
// each later one for one page that is due (a probe). Each ends with the
// failure, for its caller to note; the shot that failed is not tried again,
// and nothing is logged as passed over (no page answered).
TEST(FeedPassedOver, AnUpdateOfAServiceThatAnswersNoPageAsksForOnePageOnceTheCallsFailAsAWhole) {
    for (const int status : {503, 502, 504, 500}) {
        SCOPED_TRACE(status);
        FeedPlace place(25, 5);
        const int32_t failing = place.ShotNumbers().front();
        place.RefuseClipsOf(failing);
        ShotListUpdate update = place.NewUpdate();
        ASSERT_EQ(S_OK, place.Update(update));

        const corvane::test::FakeFault unavailable{status};
        place.fake.SetFault({corvane::test::FakeRoute::ShotFeed}, unavailable);
        place.fake.ClearRequests();
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(FAILED(place.UpdateAMinuteLater(update))) << i;
        EXPECT_EQ(3u + 1u + 1u, place.Requests()) << "the pages of the updates, and nothing else";
        EXPECT_EQ(0u, place.MessagesWith("Passed over"));

        // Once it answers, one update reads what it passed over.
        place.fake.ClearFaults();
        ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
        EXPECT_EQ(0u, place.MessagesWith("Passed over"));
    }
}

// A page refused for the account (401) ends the read with the refusal, for
// the caller to act on: no page after it is asked for, and it is no page to
// pass over or to ask for again on its own.
TEST(FeedPassedOver, APageRefusedForTheAccountEndsTheRead) {
    FeedPlace place(25, 5);
    const corvane::test::FakeFault refused{401};
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 2}, refused);
    ShotListUpdate update = place.NewUpdate();
    EXPECT_EQ(quenna::QUENNA_E_NET_AUTHENTICATION_REQUIRED, place.Update(update));
    EXPECT_EQ(2u, place.FeedPages());
    EXPECT_EQ(0u, place.MessagesWith("Passed over"));
}

// A page that fails on its own (answered 500 while the others answer), then
// an outage of every call: once the service answers again, the next update
// reads the feed again. The probe of an outage is not the page that fails on
// its own, whose failures would never tell that the calls answer again.
TEST(FeedPassedOver, AfterAnOutageTheReadsGoOnPastAPageThatFailsOnItsOwn) {
    FeedPlace place(25, 5);
    const corvane::test::FakeFault failing{500};
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 1}, failing);
    ShotListUpdate update = place.NewUpdate();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update)) << i;

    const corvane::test::FakeFault unavailable{503};
    place.fake.BeginOutage(unavailable);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(FAILED(place.UpdateAMinuteLater(update))) << i;
    place.fake.EndOutage();
    ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
    EXPECT_TRUE(update.Answered());
}

// The shots of the fake's pages of five, oldest first, on the feed's pages (the newest on page 1).
std::set<int32_t> ShotsOnPages(const FeedPlace& place, const std::set<int32_t>& pages) {
    const std::vector<int32_t> numbers = place.ShotNumbers();
    std::set<int32_t> shots;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (pages.count(static_cast<int32_t>((numbers.size() - 1 - i) / 5 + 1)) != 0) shots.insert(numbers[i]);
    }
    return shots;
}

// A feed whose page 3 answers no XML, read once by the update and by auto
// download's scan; read() is auto download's next read.
struct PageThreeFailing {
    explicit PageThreeFailing(const FakeCloudService::Options& options)
        : place(options), update(place.NewUpdate()), scan(place.NewScan()) {
        place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 3}, NotXml());
        EXPECT_EQ(S_OK, place.Update(update));
        EXPECT_EQ(S_OK, (*this)());
    }
    HRESULT operator()() { return place.ScanInto(scan, handed); }

    FeedPlace place;
    ShotListUpdate update;
    NewShotScan scan;
    std::set<int32_t> handed;
};

// A page that fails while shots are added above it, and fails again or
// answers again: the shots it held that were pushed onto the next page are
// registered by the next update and handed on by auto download's next
// read; neither read that page again before the sweep came to it, so auto
// download never did. With 15 shots the page was the feed's last when it
// was passed over: no page after it bounded its gap, and a gap with no
// bound never read on, so what the feed grew by hid those shots for good.
TEST(FeedPassedOver, ShotsPushedOffAPageThatFailedAreReadOnTheNextPage) {
    for (const auto& [shots, failsAgain] : {std::pair{25, true}, {25, false}, {15, true}, {15, false}}) {
        SCOPED_TRACE(std::to_string(shots) +
                     (failsAgain ? " shots, the page fails again" : " shots, the page answers again"));
        PageThreeFailing read(FeedPlace::Options(shots, 5));
        FeedPlace& place = read.place;
        ShotListUpdate& update = read.update;
        const std::set<int32_t>& handed = read.handed;
        const std::set<int32_t> onFailingPage = ShotsOnPages(place, {3});

        const std::vector<int32_t> added = place.AddShots(2);
        std::set<int32_t> pushed;
        for (const int32_t number : ShotsOnPages(place, {4})) {
            if (onFailingPage.count(number) != 0) pushed.insert(number);
        }
        ASSERT_EQ(2u, pushed.size());
        if (!failsAgain) place.fake.ClearFaults();
        ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
        ASSERT_EQ(S_OK, read());
        for (const int32_t number : pushed) {
            EXPECT_TRUE(StoredWhole(place, number)) << number;
            EXPECT_EQ(1u, handed.count(number)) << number;
        }
        for (const int32_t number : added) EXPECT_EQ(1u, handed.count(number)) << number;

        // Nothing added since: once a page that answers again has been read
        // (and the page after it, as far as what its walk met there), the page
        // after it is not asked for again.
        ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
        ASSERT_EQ(S_OK, read());
        place.fake.ClearRequests();
        ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
        ASSERT_EQ(S_OK, read());
        EXPECT_EQ(0u, place.FeedPage(4));
    }
}

// Pages 3 and 4 fail for ever, page 5 is the feed's last. Shots added
// above make auto download's gaps over the failing pages read on; page 5
// fails once as they do, and the walks that passed pages 3 and 4 over again
// end at it, the feed's end, with no page after those answered: their new
// gaps are bounded by nothing. Page 5 answers again, and shots added later
// push two more of page 4 onto it. The feed's total tells of them: they are
// handed on. A gap with no bound read on only at the feed's end, so those
// two were never handed on.
TEST(FeedPassedOver, ShotsPushedOffAFailingPageAfterAReadThatEndedAtItAreHandedOn) {
    FeedPlace place(FeedPlace::Options(23, 5));
    for (const int32_t page : {3, 4}) place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, page}, NotXml());
    NewShotScan scan = place.NewScan();
    std::set<int32_t> handed;
    const auto read = [&] {
        place.now += std::chrono::minutes(1);
        return place.ScanInto(scan, handed);
    };
    ASSERT_EQ(S_OK, read());
    const std::set<int32_t> onPageFour = ShotsOnPages(place, {4});

    place.AddShots(2);
    corvane::test::FakeFault once;
    once.status = 503;
    once.times = 1;
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 5}, once);
    read();
    ASSERT_EQ(1u, place.fake.FaultMet({corvane::test::FakeRoute::ShotFeed, 5})) << "the reads on met page 5 failing";
    for (int i = 0; i < 3; ++i) ASSERT_EQ(S_OK, read());
    for (const int32_t number : ShotsOnPages(place, {5})) {
        if (onPageFour.count(number) != 0) {
            EXPECT_EQ(1u, handed.count(number)) << number << ", once page 5 answered";
        }
    }

    place.AddShots(2);
    std::set<int32_t> pushed;
    for (const int32_t number : ShotsOnPages(place, {5})) {
        if (onPageFour.count(number) != 0 && handed.count(number) == 0) pushed.insert(number);
    }
    ASSERT_EQ(2u, pushed.size());
    for (int i = 0; i < 2; ++i) ASSERT_EQ(S_OK, read());
    for (const int32_t number : pushed) EXPECT_EQ(1u, handed.count(number)) << number << ", pushed onto page 5";
}

// Page 3 of five fails for ever; once the first reads have passed it over,
// three shots above it are deleted, which pulls the first three it held up
// onto page 2, read already. Auto download's read reads page 2 again (with
// the feed's total as soon as it has fallen, without it when page 3 fails
// again) and hands the three on; with the total, the update registers them
// too (without it, the update asks for page 3 only when it is due at one
// of its reads, and its sweep comes to page 2 within the whole-read
// period). The reads went on past a failing page when the feed grew, never
// back when it shrank: the three were never met.
TEST(FeedPassedOver, ShotsPulledOffAPageThatFailsForEverAreReadOnThePageBefore) {
    // 15 shots: the failing page is the feed's last, with no page after it.
    for (const auto& [shots, tellsTotal] : {std::pair{25, true}, {25, false}, {15, true}, {15, false}}) {
        SCOPED_TRACE(std::to_string(shots) + (tellsTotal ? " shots, with the feed's total" : " shots, without it"));
        FakeCloudService::Options options = FeedPlace::Options(shots, 5);
        options.feedTotals = tellsTotal;
        PageThreeFailing read(options);
        FeedPlace& place = read.place;
        ShotListUpdate& update = read.update;
        const std::set<int32_t>& handed = read.handed;
        const std::set<int32_t> onFailingPage = ShotsOnPages(place, {3});

        place.fake.ChangeData([](FakeCloudData& data) {
            const std::vector<int32_t> order = data.FeedOrder();
            const std::set<int32_t> newest(order.begin(), order.begin() + 3);
            data.shots.erase(std::remove_if(data.shots.begin(), data.shots.end(),
                                            [&](const FakeShot& shot) { return newest.count(shot.number) != 0; }),
                             data.shots.end());
        });
        std::set<int32_t> pulled;
        for (const int32_t number : ShotsOnPages(place, {2})) {
            if (onFailingPage.count(number) != 0) pulled.insert(number);
        }
        ASSERT_EQ(3u, pulled.size());
        // Two minutes of cycles: a second on and auto download's read, an update each minute.
        for (int second = 1; second <= 120; ++second) {
            place.now += std::chrono::seconds(1);
            ASSERT_EQ(S_OK, read());
            if (second % 60 == 0) {
                ASSERT_EQ(S_OK, place.Update(update));
            }
        }
        for (const int32_t number : pulled) {
            EXPECT_EQ(1u, handed.count(number)) << number;
            if (tellsTotal) {
                EXPECT_TRUE(StoredWhole(place, number)) << number;
            }
        }
    }
}

// The feed's last page fails for ever while the feed neither grows nor
// shrinks: the reads wait for it to be due again and ask for no page after it.
TEST(FeedPassedOver, NoPageAfterALastPageThatFailsIsAskedWhileTheFeedStaysAsItIs) {
    PageThreeFailing read(FeedPlace::Options(15, 5));
    FeedPlace& place = read.place;
    // Two minutes of cycles: a second on and auto download's read, an update each minute.
    for (int second = 1; second <= 120; ++second) {
        place.now += std::chrono::seconds(1);
        ASSERT_EQ(S_OK, read());
        if (second % 60 == 0) {
            ASSERT_EQ(S_OK, place.Update(read.update));
        }
    }
    EXPECT_GT(place.FeedPage(3), 2u);
    EXPECT_EQ(0u, place.FeedPage(4));
}

// Two pages in a row that always fail, wherever they stand, from the first
// read of a run (the feed's end not known yet): the update, auto download's
// read and the registration of the shots asked for go on past them, so that
// the first read registers or hands on every other shot (the registration,
// a batch at a time, within two); the read of the whole feed is made, so
// that an idle read asks for the first page and the two failing ones (once
// they are due) only.
TEST(FeedPassedOver, TwoFailingPagesInARowHideNoPageAfterThem) {
    const struct {
        const char* name;
        std::set<int32_t> failing;
    } cases[] = {
        {"pages 2 and 3", {2, 3}},
        {"the first two", {1, 2}},
        {"the last two", {4, 5}},
    };
    const corvane::test::FakeFault unparsable = NotXml();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedPlace place(25, 5);
        for (const int32_t page : c.failing) place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, page}, unparsable);
        const std::set<int32_t> onFailingPages = ShotsOnPages(place, c.failing);
        std::set<int32_t> others;
        for (const int32_t number : place.ShotNumbers()) {
            if (onFailingPages.count(number) == 0) others.insert(number);
        }

        ShotListUpdate update = place.NewUpdate();
        EXPECT_EQ(S_OK, place.UpdateAMinuteLater(update));
        for (const int32_t number : place.ShotNumbers()) {
            EXPECT_EQ(others.count(number) != 0, StoredWhole(place, number)) << number;
        }
        place.fake.ClearRequests();
        EXPECT_EQ(S_OK, place.UpdateAMinuteLater(update));
        EXPECT_EQ(3u, place.FeedPages()) << "an idle update";

        NewShotScan scan = place.NewScan();
        std::set<int32_t> handed;
        const auto read = [&] { return place.ScanInto(scan, handed); };
        read();
        EXPECT_EQ(others, handed);
        place.fake.ClearRequests();
        place.now += std::chrono::minutes(1);
        EXPECT_EQ(S_OK, read());
        EXPECT_EQ(3u, place.FeedPages()) << "an idle read";

        // Every shot asked for, on a database of its own.
        FeedPlace asking(25, 5);
        for (const int32_t page : c.failing) asking.fake.SetFault({corvane::test::FakeRoute::ShotFeed, page}, unparsable);
        ShotListUpdate registering = asking.NewUpdate();
        RequestedShotRegistration registration = asking.NewRegistration(registering);
        const std::vector<int32_t> numbers = asking.ShotNumbers();
        std::set<int32_t> waiting(numbers.begin(), numbers.end());
        for (int i = 0; i < 2; ++i) {
            registration.Run(*asking.webService, waiting, [] { return false; }, [&](std::vector<int32_t>& registered) {
                for (const int32_t number : registered) waiting.erase(number);
                registered.clear();
            });
        }
        EXPECT_EQ(onFailingPages, waiting);
        for (const int32_t number : others) EXPECT_TRUE(StoredWhole(asking, number)) << number;
    }
}

// Auto download's first read of a feed without totals, paced by the queue,
// reads each page's predecessor back; a read back that fails is behind the
// pages it answered, so the two failing pages after it are passed over like
// any two, and no page after them is left unread.
TEST(FeedPassedOver, TwoFailingPagesAfterAFailedReadBackHideNoPageAfterThem) {
    FakeCloudService::Options options = FeedPlace::Options(50, 5);
    options.feedTotals = false;
    FeedPlace place(options);
    NewShotScan scan = place.NewScan();
    std::set<int32_t> handed;
    size_t queueRoom = 0;
    const auto read = [&] {
        place.now += std::chrono::seconds(1);
        return scan.Read(
            *place.webService, nullptr, nullptr,
            [&](int32_t number, IShotEntryElement&) -> NewShotScan::Handed {
                handed.insert(number);
                return {};
            },
            [&] { return handed.size() < queueRoom; });
    };
    // A page at a time, as the downloads are taken in.
    for (const size_t room : {5u, 10u, 15u}) {
        queueRoom = room;
        read();
    }
    ASSERT_EQ(ShotsOnPages(place, {1, 2, 3}), handed);

    corvane::test::FakeFault once{502};
    once.times = 1;
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 2}, once);
    for (const int32_t page : {4, 5}) place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, page}, {503});
    queueRoom = 50;
    for (int second = 0; second < 10; ++second) read();
    std::set<int32_t> others;
    for (const int32_t number : place.ShotNumbers()) {
        if (ShotsOnPages(place, {4, 5}).count(number) == 0) others.insert(number);
    }
    EXPECT_EQ(others, handed);
}

// The service goes out during the first update, after its first page: the
// update ends once the record of answers says the calls fail as a whole
// (three pages that failed afresh, nothing served between), not at the last
// page, and logs none of them as passed over; once the service answers again, the next update reads the pages it
// passed over and goes on where the first read stopped.
TEST(FeedPassedOver, AServiceThatGoesOutDuringAReadEndsItOnceTheCallsFailAsAWhole) {
    FeedPlace place(35, 5);
    const corvane::test::FakeFault unavailable{503};
    for (int32_t page = 2; page <= 7; ++page) {
        place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, page}, unavailable);
    }
    ShotListUpdate update = place.NewUpdate();
    ASSERT_EQ(S_OK, place.Update(update));
    EXPECT_EQ(4u, place.FeedPages());
    for (const int32_t number : ShotsOnPages(place, {1})) EXPECT_TRUE(StoredWhole(place, number)) << number;
    EXPECT_EQ(0u, place.MessagesWith("Passed over page")) << "they failed with the rest: the outage's to tell";

    place.fake.ClearFaults();
    ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
    for (const int32_t number : place.ShotNumbers()) EXPECT_TRUE(StoredWhole(place, number)) << number;
}

// Two pages that fail with answered pages between them (pages 3 and 6 of
// 8), a body that is not XML or a gateway's 504: each is passed over on its
// own, so that the first update registers the shots of the pages after the
// second.
TEST(FeedPassedOver, TwoFailingPagesWithAnsweredPagesBetweenThemArePassedOverEachOnItsOwn) {
    const corvane::test::FakeFault unparsable = NotXml();
    const corvane::test::FakeFault gatewayTimeout{504};
    const struct {
        const char* name;
        corvane::test::FakeFault fault;
    } cases[] = {
        {"not XML", unparsable},
        {"answered 504", gatewayTimeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedPlace place(40, 5);
        for (const int32_t page : {3, 6}) place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, page}, c.fault);
        ShotListUpdate update = place.NewUpdate();
        EXPECT_EQ(S_OK, place.Update(update));
        EXPECT_EQ(1u, place.FeedPage(7));
        const std::set<int32_t> after = ShotsOnPages(place, {7, 8});
        ASSERT_EQ(10u, after.size());
        for (const int32_t number : after) EXPECT_TRUE(StoredWhole(place, number)) << number;
    }
}

// The registration of the shots asked for keeps its place between batches;
// each batch is a read of its own: once one was answered, a batch in an
// outage asks for pages until the calls fail as a whole, a later one for one
// page that is due (a probe); each passes over none, said, and ends with the
// failure, for its caller to note. Once the service answers, the batches go
// on where they were.
TEST(FeedPassedOver, ARegistrationBatchInAnOutageAsksForOnePageOnceTheCallsFailAsAWhole) {
    FeedPlace place(50, 5);  // 10 pages
    ShotListUpdate update = place.NewUpdate();
    RequestedShotRegistration registration = place.NewRegistration(update);
    const std::vector<int32_t> numbers = place.ShotNumbers();
    std::set<int32_t> waiting(numbers.begin(), numbers.end());
    const auto batch = [&] {
        return registration
            .Run(*place.webService, waiting, [] { return false; },
                 [&](std::vector<int32_t>& registered) {
                     for (const int32_t number : registered) waiting.erase(number);
                     registered.clear();
                 })
            .read;
    };
    ASSERT_EQ(S_OK, batch());
    ASSERT_FALSE(waiting.empty()) << "the read goes on at the next batch";

    const corvane::test::FakeFault unavailable{503};
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed}, unavailable);
    place.fake.ClearRequests();
    for (int cycle = 0; cycle < 3; ++cycle) {
        EXPECT_TRUE(FAILED(batch())) << cycle;
        place.now += std::chrono::seconds(1);
    }
    EXPECT_EQ(3u + 1u + 1u, place.FeedPages()) << "then a probe a batch";
    EXPECT_EQ(0u, place.MessagesWith("Passed over"));

    place.fake.ClearFaults();
    // 50 shots at EntriesBetweenRequests a batch: a few batches, not a hundred.
    for (int batches = 0; batches < 100 && !waiting.empty(); ++batches) {
        place.now += std::chrono::seconds(1);
        ASSERT_EQ(S_OK, batch());
    }
    EXPECT_EQ(std::set<int32_t>{}, waiting) << "the service answers again: the rest are registered";
}

// One batch of the registration of the shots asked for; the shots
// registered leave waiting.
RequestedShotRegistration::Outcome RegisterBatch(FeedPlace& place, RequestedShotRegistration& registration,
                                                 std::set<int32_t>& waiting) {
    return registration.Run(*place.webService, waiting, [] { return false; }, [&](std::vector<int32_t>& numbers) {
        for (const int32_t number : numbers) waiting.erase(number);
        numbers.clear();
    });
}

// Batches of the registration a minute apart, each followed by an update
// (which reads the first page, and the failing one when due: the service
// answers other pages meanwhile), until a request ends or nothing waits;
// what ended it, and the minutes it took.
struct AskedFor {
    RequestedShotRegistration::Outcome ended;
    int minutes = 0;
};
AskedFor RegisterEveryMinute(FeedPlace& place, ShotListUpdate& update, RequestedShotRegistration& registration,
                             std::set<int32_t>& waiting, const std::function<void(int minute)>& before = {}) {
    AskedFor asked;
    for (; asked.minutes < 30 && !waiting.empty(); ++asked.minutes) {
        if (before) before(asked.minutes);
        asked.ended = RegisterBatch(place, registration, waiting);
        if (!asked.ended.notListed.empty() || !asked.ended.notFound.empty()) break;
        EXPECT_EQ(S_OK, place.UpdateAMinuteLater(update));
    }
    return asked;
}

// A shot asked for that a read passing over a failing page did not find
// may be on that page: the read waits for the page, asked for again when
// due, and once the retry rule gives it up (it kept failing while the
// service answered other pages) the request ends, said as not found where
// the service answers; one whose page answers before that is registered. A
// page that kept failing while the others answered held the request of a
// shot that no longer exists for ever.
TEST(FeedPassedOver, AShotAskedForBehindAPageThatKeepsFailingIsDroppedOnceThePageIsGivenUp) {
    const struct {
        const char* name;
        bool onFailingPage;  // else a number the service never listed
        bool pageAnswers;    // after three minutes
    } cases[] = {
        {"never listed, page failing for ever", false, false},
        {"on the page, which fails for ever", true, false},
        {"on the page, which answers after three minutes", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedPlace place(25, 5);
        place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 3}, NotXml());
        const int32_t asked = c.onFailingPage ? *ShotsOnPages(place, {3}).begin() : 99999;
        ShotListUpdate update = place.NewUpdate();
        ASSERT_EQ(S_OK, place.Update(update));
        RequestedShotRegistration registration = place.NewRegistration(update);
        std::set<int32_t> waiting{asked};
        const AskedFor outcome = RegisterEveryMinute(place, update, registration, waiting, [&](int minute) {
            if (c.pageAnswers && minute == 3) place.fake.ClearFaults();
        });
        EXPECT_EQ(std::vector<int32_t>{}, outcome.ended.notListed);
        EXPECT_EQ(c.pageAnswers, StoredWhole(place, asked));
        EXPECT_EQ(c.pageAnswers ? std::vector<int32_t>{} : std::vector<int32_t>{asked}, outcome.ended.notFound);
        if (!c.pageAnswers) {
            EXPECT_LE(quenna::net::RetryBook::GiveUpAfter, outcome.minutes) << "failures while other pages answered";
        }
    }
}

// A page the service refuses for good (404, as for a page it no longer
// has): given up at once, its refusal said once, though the updates ask
// for it again as they come; once it answers that is said once too, and
// its shots are registered.
TEST(FeedPassedOver, APageRefusedForGoodIsSaidOnceNotAtEachUpdate) {
    FeedPlace place(25, 5);
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 3}, corvane::test::FakeFault{404});
    ShotListUpdate update = place.NewUpdate();
    ASSERT_EQ(S_OK, place.Update(update)) << "the other pages answered";
    for (int minute = 1; minute <= 4; ++minute) ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
    EXPECT_LE(3u, place.FeedPage(3)) << "asked for again";
    EXPECT_EQ(1u, place.MessagesWith("Page 3 of the shot list is refused"));

    place.fake.ClearFaults();
    ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
    for (const int32_t number : ShotsOnPages(place, {3})) EXPECT_TRUE(StoredWhole(place, number)) << number;
    EXPECT_EQ(1u, place.MessagesWith("Page 3 of the shot list answers again"));
}

// The feed's last page failed while the service answered the others: it
// fails on its own. The reads for a shot asked for that the service does
// not list then ask that page alone, again and again: failing again with
// nothing else read between, it says nothing of the feed as a whole, so
// those reads do not fail (a listing that fails with no page served is
// told as an outage).
TEST(FeedPassedOver, APageThatFailsOnItsOwnAskedAloneAgainFailsNoRead) {
    FeedPlace place(25, 5);
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 5}, corvane::test::FakeFault{503});
    ShotListUpdate update = place.NewUpdate();
    place.Update(update);
    RequestedShotRegistration registration = place.NewRegistration(update);
    std::set<int32_t> waiting{99999};
    size_t alone = 0;
    for (int minute = 1; minute <= 4; ++minute) {
        SCOPED_TRACE("minute " + std::to_string(minute));
        place.now += std::chrono::minutes(1);
        const size_t pages = place.FeedPages();
        const size_t page5 = place.FeedPage(5);
        EXPECT_EQ(S_OK, RegisterBatch(place, registration, waiting).read);
        ASSERT_EQ(page5 + 1, place.FeedPage(5)) << "the last page asked again";
        alone += place.FeedPages() == pages + 1 ? 1 : 0;
    }
    EXPECT_GE(alone, 2u) << "the last page asked alone";
}

// After a read that gave up a failing page, and a page that answers again,
// a shot asked for that the service does not list is dropped after one
// whole read, as not listed: what an earlier read met does not hold it.
TEST(FeedPassedOver, AShotNotListedIsDroppedAfterOneWholeReadAfterAReadThatGaveUpAPage) {
    FeedPlace place(25, 5);
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 3}, NotXml());
    ShotListUpdate update = place.NewUpdate();
    ASSERT_EQ(S_OK, place.Update(update));
    RequestedShotRegistration registration = place.NewRegistration(update);
    std::set<int32_t> waiting{*ShotsOnPages(place, {3}).begin()};
    ASSERT_EQ(1u, RegisterEveryMinute(place, update, registration, waiting).ended.notFound.size());

    place.fake.ClearFaults();
    ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
    place.fake.ClearRequests();
    waiting = {99999};
    const RequestedShotRegistration::Outcome outcome = RegisterBatch(place, registration, waiting);
    EXPECT_EQ(std::vector<int32_t>{99999}, outcome.notListed);
    EXPECT_EQ(std::vector<int32_t>{}, outcome.notFound);
    EXPECT_EQ(5u, place.FeedPages()) << "one whole read";
}

// A feed whose last page is not full (23 shots in pages of 5), the page
// before it failing from the first update: the feed's end is known from its
// total, so the first update reads the last page past the failing one, and
// a shot asked for on that page is registered, not left waiting.
TEST(FeedPassedOver, TheLastPageOfAFeedOfNoWholeNumberOfPagesIsReadPastAFailingOne) {
    FeedPlace place(23, 5);
    const corvane::test::FakeFault refused{500};
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 4}, refused);
    const std::vector<int32_t> numbers = place.ShotNumbers();
    const std::vector<int32_t> oldest(numbers.begin(), numbers.begin() + 3);
    ShotListUpdate update = place.NewUpdate();
    ASSERT_EQ(S_OK, place.Update(update));
    for (const int32_t number : oldest) EXPECT_TRUE(StoredWhole(place, number)) << number;

    FeedPlace asking(23, 5);
    asking.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 4}, refused);
    ShotListUpdate registering = asking.NewUpdate();
    RequestedShotRegistration registration = asking.NewRegistration(registering);
    std::set<int32_t> waiting{asking.ShotNumbers().front()};
    const RequestedShotRegistration::Outcome outcome = RegisterBatch(asking, registration, waiting);
    EXPECT_EQ(std::set<int32_t>{}, waiting);
    EXPECT_TRUE(outcome.notListed.empty());
}

// The entry of the shot changes where it stands in the feed (ordered by
// upload time, which stays): a new memo and a later update time.
void ChangeInPlace(FeedPlace& place, int32_t number, const std::string& memo) {
    place.fake.ChangeData([&](FakeCloudData& data) {
        FakeShot* shot = data.FindShot(number);
        shot->memos = {memo};
        shot->changed = shot->EntryUpdated().Plus(60);
    });
}

// Updates a minute apart, up to most of them, until the shot's memo holds
// text; how many it took (most + 1: never). before, when given, runs before
// each update with its count.
int UpdatesUntilMemo(FeedPlace& place, ShotListUpdate& update, int32_t number, const std::string& text, int most,
                     const std::function<void(int update)>& before = {}) {
    for (int updates = 1; updates <= most; ++updates) {
        if (before) before(updates);
        EXPECT_EQ(S_OK, place.UpdateAMinuteLater(update));
        if (place.StoredMemo(number).find(text) != std::string::npos) return updates;
    }
    return most + 1;
}

// A shot on the last page whose entry changes after it was registered: the
// update reads the older pages a share at a time, so the change is
// registered within the whole-read period (shortened here), at the cost of
// each page once.
TEST(FeedWholeRead, AChangeOnTheLastPageIsRegisteredWithinTheWholeReadPeriod) {
    FeedPlace place;  // 12 shots, 3 pages
    ShotListPace pace;
    pace.wholeReadPeriod = std::chrono::minutes(10);
    ShotListUpdate update = place.NewUpdate(pace);
    ASSERT_EQ(S_OK, place.Update(update));
    const int32_t oldest = place.ShotNumbers().front();
    ASSERT_TRUE(place.AwaitRegistered(oldest));

    ChangeInPlace(place, oldest, "changed where it stands");
    place.fake.ClearRequests();
    const int updates = UpdatesUntilMemo(place, update, oldest, "changed where it stands", 11);
    EXPECT_LE(updates, 10) << "within the period";
    EXPECT_EQ(place.RequestsOfShot(oldest), place.ShotRequests()) << "it alone";
    EXPECT_EQ(static_cast<size_t>(updates) + 2u, place.FeedPages())
        << "each update's first page, and the other two once";
}

// Shots deleted above a changed shot that the sweep has not reached yet
// move it onto a page the sweep has read (the last one it read, or one
// further up): it is registered within the whole-read period all the same.
TEST(FeedWholeRead, AChangeIsRegisteredWithinTheWholeReadPeriodWhenShotsAboveItAreDeleted) {
    const struct {
        int deleted;
        size_t changed;  // oldest first
        const char* where;
    } cases[] = {
        {6, 4, "the top of the last page"},
        {12, 4, "the top of the last page"},
        // Fewer than a page: it moves onto the last page read, by one place.
        {1, 9, "the top of the first page the sweep has not read"},
    };
    for (const auto& c : cases) {
        const int deleted = c.deleted;
        SCOPED_TRACE(std::to_string(deleted) + " deleted, the change at " + c.where);
        FeedPlace place(30, 5);  // 6 pages
        ShotListPace pace;
        pace.wholeReadPeriod = std::chrono::minutes(10);
        ShotListUpdate update = place.NewUpdate(pace);
        ASSERT_EQ(S_OK, place.Update(update));
        const int32_t changed = place.ShotNumbers()[c.changed];
        ASSERT_TRUE(place.AwaitRegistered(changed));

        ChangeInPlace(place, changed, "changed where it stands");
        place.fake.ClearRequests();
        // By then the sweep has read pages 2 to 4.
        const auto deleteNewest = [&](int updates) {
            if (updates != 7) return;
            place.fake.ChangeData([&](FakeCloudData& data) { data.shots.resize(data.shots.size() - deleted); });
        };
        const int updates = UpdatesUntilMemo(place, update, changed, "changed where it stands", 11, deleteNewest);
        EXPECT_LE(updates, 10) << "within the period";
        EXPECT_EQ(place.RequestsOfShot(changed), place.ShotRequests()) << "it alone";
    }
}

// An archive where the service never published some shots of several clips
// (about 15 %, on nearly every page), in a new database and in one an
// earlier version kept (which settled published shots only): once the run's
// first update has registered them, they cost idle updates nothing; each is
// looked at alone, by its global shot id, once a longest pause; and one
// published later is registered so within the whole-read period.
TEST(FeedUnpublished, IdleUpdatesReadTheirPagesAndLookAtAShotNeverPublishedOnceALongestPause) {
    for (const bool keptByAnEarlierVersion : {false, true}) {
        SCOPED_TRACE(keptByAnEarlierVersion ? "kept by an earlier version" : "a new database");
        FeedPlace place(36, 6);
        place.fake.ChangeData([](FakeCloudData& data) { data.PublishAllBut(15); });
        std::vector<int32_t> neverPublished;
        for (const FakeShot& shot : place.fake.Data().shots) {
            if (!shot.published) neverPublished.push_back(shot.number);
        }
        ASSERT_GE(neverPublished.size(), 4u);
        if (keptByAnEarlierVersion) {
            ShotListUpdate earlier = place.NewUpdate();
            ASSERT_EQ(S_OK, place.Update(earlier));
            for (const int32_t number : neverPublished) {
                ASSERT_EQ(S_OK, place.store.Repository()->KeepShotEntryTime(
                                    MakeShotName(place.fake.BaseUrl(), std::to_string(number)).c_str(), nullptr));
            }
        }
        ShotListUpdate update = place.NewUpdate();
        ASSERT_EQ(S_OK, place.Update(update));
        for (const int32_t number : place.ShotNumbers()) {
            ASSERT_TRUE(place.AwaitRegistered(number)) << number;
            const bool unpublished =
                std::find(neverPublished.begin(), neverPublished.end(), number) != neverPublished.end();
            EXPECT_EQ(!unpublished, place.Shot(number)->GetPublished()) << number;
        }

        // Until the longest pause has passed.
        place.fake.ClearRequests();
        for (int minute = 1; minute < 30; ++minute) ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
        EXPECT_EQ(std::set<std::string>{}, place.ShotRequests()) << "no clip list, no clip metadata";
        EXPECT_EQ((std::map<int32_t, size_t>{}), place.Looks());
        EXPECT_EQ(29u + 5u, place.FeedPages()) << "the first page an update, the five others once in the period";

        // Two hours on.
        place.fake.ClearRequests();
        for (int minute = 30; minute < 150; ++minute) ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
        std::map<int32_t, size_t> fourEach;
        for (const int32_t number : neverPublished) fourEach[number] = 4;
        EXPECT_EQ(fourEach, place.Looks()) << "each of them, once every 30 minutes";
        EXPECT_EQ(std::set<std::string>{}, place.ShotRequests());

        // The service publishes one; its entry names the date, its update time stays.
        const int32_t published = neverPublished.front();
        place.fake.ChangeData([&](FakeCloudData& data) {
            FakeShot* shot = data.FindShot(published);
            shot->published = shot->uploaded.Plus(3600);
        });
        for (int minute = 0; minute < 29 && !place.Shot(published)->GetPublished(); ++minute) {
            ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
        }
        EXPECT_TRUE(place.Shot(published)->GetPublished());
    }
}

// A shot still recording, its entry changing where it stands on the last
// page: its first change is registered within the whole-read period; from
// then on it is looked at alone at every update, so that each further
// change is registered at the next one; unchanged, it is looked at less and
// less often; once published, no more.
TEST(FeedUnpublished, AShotRecordingOnTheLastPageIsFollowedAtEveryUpdateOnceItsChangeIsRead) {
    FeedPlace place(36, 6);
    int32_t recording = 0;
    place.fake.ChangeData([&](FakeCloudData& data) {
        // Oldest first: among the six on the last page.
        for (size_t i = 0; i < 6 && recording == 0; ++i) {
            if (data.shots[i].clips.size() >= 2) {
                recording = data.shots[i].number;
                data.shots[i].published.reset();
            }
        }
    });
    ASSERT_NE(0, recording);
    ShotListUpdate update = place.NewUpdate();
    ASSERT_EQ(S_OK, place.Update(update));
    ASSERT_TRUE(place.AwaitRegistered(recording));
    EXPECT_FALSE(place.Shot(recording)->GetPublished());

    ChangeInPlace(place, recording, "take 1");
    place.fake.ClearRequests();
    EXPECT_LE(UpdatesUntilMemo(place, update, recording, "take 1", 29), 28) << "within the period";
    EXPECT_EQ(place.RequestsOfShot(recording), place.ShotRequests()) << "registered once, and nothing else";

    for (const std::string take : {"take 2", "take 3"}) {
        ChangeInPlace(place, recording, take);
        place.fake.ClearRequests();
        EXPECT_EQ(1, UpdatesUntilMemo(place, update, recording, take, 1)) << take;
        EXPECT_EQ(1u + 1u + 3u, place.Requests()) << take << ": the first page, the look and its registration";
    }
    // Unchanged: looked at after 1, 2 and 4 minutes (then 8, 16 and every 30), by its listing alone.
    place.fake.ClearRequests();
    for (int minute = 0; minute < 10; ++minute) ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
    EXPECT_EQ((std::map<int32_t, size_t>{{recording, 3}}), place.Looks());
    EXPECT_EQ(std::set<std::string>{}, place.ShotRequests());

    place.fake.ChangeData([&](FakeCloudData& data) {
        FakeShot* shot = data.FindShot(recording);
        shot->published = shot->EntryUpdated().Plus(60);
        shot->changed = shot->EntryUpdated().Plus(60);
    });
    // Its pause is 8 minutes by now: the next look finds it published.
    for (int minute = 0; minute < 8 && !place.Shot(recording)->GetPublished(); ++minute) {
        ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
    }
    EXPECT_TRUE(place.Shot(recording)->GetPublished());
    place.fake.ClearRequests();
    for (int minute = 0; minute < 60; ++minute) ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
    EXPECT_EQ((std::map<int32_t, size_t>{}), place.Looks()) << "no longer looked at";
}

// A look at a shot that may still be recording that fails (answered 500)
// tells nothing: the shot is looked at again as if found unchanged.
TEST(FeedUnpublished, AShotWhoseLookFailsIsLookedAtAgainAsIfFoundUnchanged) {
    FeedPlace place;
    const int32_t recording = place.ShotNumbers().back();  // on the first page
    place.fake.ChangeData([&](FakeCloudData& data) { data.FindShot(recording)->published.reset(); });
    ShotListUpdate update = place.NewUpdate();
    ASSERT_EQ(S_OK, place.Update(update));
    ASSERT_TRUE(place.AwaitRegistered(recording));
    // Registered again at the next update, it is looked at one minute later.
    ChangeInPlace(place, recording, "take 1");
    ASSERT_EQ(1, UpdatesUntilMemo(place, update, recording, "take 1", 1));

    corvane::test::FakeFault refused{500};
    refused.times = 1;
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 1, place.fake.Data().FindShot(recording)->globalShotId},
                        refused);
    place.fake.ClearRequests();
    ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
    ASSERT_EQ((std::map<int32_t, size_t>{{recording, 1}}), place.Looks()) << "the look, refused";

    // Looked at after 2 and 4 more minutes (then after 8).
    place.fake.ClearRequests();
    for (int minute = 0; minute < 10; ++minute) ASSERT_EQ(S_OK, place.UpdateAMinuteLater(update));
    EXPECT_EQ((std::map<int32_t, size_t>{{recording, 2}}), place.Looks());
}

// The watch's pauses, minute by minute: a changed shot is looked at after
// 1, 2, 4, 8 and 16 minutes, then every 30. Of the shots at the longest
// pause at most 5 a minute are looked at; a shot at a shorter pause is
// never held back for them.
TEST(UnpublishedShotWatch, PausesDoubleUpToTheLongestWhereLooksAreRationed) {
    using Clock = ShotListPace::Clock;
    const auto at = [](int minute) { return Clock::time_point{} + std::chrono::minutes(minute); };
    // Looks at every minute up to the last, each finding the shot unchanged: the minutes, by shot.
    const auto lookEveryMinute = [&](UnpublishedShotWatch& watch, int first, int last,
                                     std::map<int32_t, std::vector<int>>& looks) {
        for (int minute = first; minute <= last; ++minute) {
            for (const UnpublishedShotWatch::Look& look : watch.Due(at(minute))) {
                looks[look.number].push_back(minute);
                watch.Unchanged(look.number, at(minute));
            }
        }
    };

    UnpublishedShotWatch one{ShotListPace{}};
    one.Changed(7, nullptr, at(0));
    one.Quiet(7, nullptr, at(0));  // watched already: its pause stays
    std::map<int32_t, std::vector<int>> looks;
    lookEveryMinute(one, 0, 100, looks);
    EXPECT_EQ((std::vector<int>{1, 3, 7, 15, 31, 61, 91}), looks[7]);

    // Twelve shots never seen to change, and one that changes at minute 29.
    UnpublishedShotWatch many{ShotListPace{}};
    for (int32_t number = 101; number <= 112; ++number) many.Quiet(number, nullptr, at(0));
    looks.clear();
    lookEveryMinute(many, 0, 28, looks);
    EXPECT_TRUE(looks.empty()) << "not before the longest pause";
    many.Changed(7, nullptr, at(29));
    lookEveryMinute(many, 29, 70, looks);
    EXPECT_EQ(30, looks[7].front()) << "not held back";
    std::map<int, int> perMinute;
    for (int32_t number = 101; number <= 112; ++number) {
        ASSERT_EQ(2u, looks[number].size()) << number;
        EXPECT_LE(30, looks[number][0]) << number;
        EXPECT_GE(32, looks[number][0]) << number;
        EXPECT_EQ(looks[number][0] + 30, looks[number][1]) << number;
        for (const int minute : looks[number]) ++perMinute[minute];
    }
    for (const auto& [minute, count] : perMinute) EXPECT_GE(5, count) << minute;

    // A change brings a shot at the longest pause back to the first.
    many.Changed(112, nullptr, at(71));
    const std::vector<UnpublishedShotWatch::Look> due = many.Due(at(72));
    ASSERT_EQ(1u, due.size());
    EXPECT_EQ(112, due.front().number);
}

TEST(FeedTitles, IrregularTitlesAreSkippedLoggedOnceAndCostNoRequest) {
    // One page holds every entry, so that they add no page either.
    FeedPlace plain(12, 50);
    FeedPlace irregular(12, 50);
    const std::vector<IrregularTitle> cases = IrregularTitles(irregular.ShotNumbers().back());
    irregular.fake.ChangeData([&](FakeCloudData& data) {
        for (const IrregularTitle& c : cases) data.AddShot(FeedPlace::Newest(data).Plus(60)).title = c.title;
        PublishAll(data);
    });

    for (FeedPlace* place : {&plain, &irregular}) {
        ShotListUpdate update = place->NewUpdate();
        place->fake.ClearRequests();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(S_OK, place->Update(update));
    }
    EXPECT_EQ(plain.Requests(), irregular.Requests()) << "four updates, without and with them";
    EXPECT_EQ(plain.ShotRequests().size(), irregular.ShotRequests().size());
    int64_t stored = 0;
    ASSERT_EQ(S_OK, irregular.store.Repository()->CountShots(&stored));
    EXPECT_EQ(12, stored) << "only the good shots";
    for (const IrregularTitle& c : cases) {
        EXPECT_EQ(1u, irregular.MessagesAboutTitle(c.title)) << c.kind << ": logged once, not per update";
    }
}

// A change of the feed between two page reads: once that many pages have
// been answered, the shots at those places of the feed (from 0, newest
// first) are deleted and shots are added at the top.
struct FeedChange {
    const char* name;
    int afterPages;
    size_t deleteFrom;
    size_t deleteCount;
    int added;
};

void PrintTo(const FeedChange& change, std::ostream* out) { *out << change.name; }

// Pages of five: after two pages the walk's place is at 10.
const FeedChange kFeedChanges[] = {
    {"three deleted above the walk's place", 2, 2, 3, 0},
    {"the three before the walk's page boundary deleted", 2, 7, 3, 0},
    {"more than a page deleted above the walk's place", 3, 1, 7, 0},
    {"three added at the top", 2, 0, 0, 3},
    {"two added and three deleted above the walk's place", 2, 4, 3, 2},
};

// The shots a change deleted: the hook that deletes them runs on the fake's
// thread, the test reads them on its own.
class DeletedShots {
public:
    void Add(const std::set<int32_t>& numbers) {
        std::lock_guard<std::mutex> lock(mutex_);
        numbers_.insert(numbers.begin(), numbers.end());
    }
    bool Has(int32_t number) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return numbers_.count(number) != 0;
    }

private:
    mutable std::mutex mutex_;
    std::set<int32_t> numbers_;
};

// Makes the change on the place's fake at its time; what it deletes is noted in deleted.
void ChangeBetweenPages(FeedPlace& place, const FeedChange& change, const std::shared_ptr<DeletedShots>& deleted) {
    auto asked = std::make_shared<int>(0);
    // Before the page asked for after afterPages pages.
    place.fake.SetShotFeedHook([asked, change, deleted](const corvane::test::FakeFeedRead&, FakeCloudData& data) {
        if (++*asked != change.afterPages + 1) return;
        const std::vector<int32_t> order = data.FeedOrder();
        std::set<int32_t> numbers;
        for (size_t i = change.deleteFrom; i < change.deleteFrom + change.deleteCount; ++i) numbers.insert(order[i]);
        data.shots.erase(std::remove_if(data.shots.begin(), data.shots.end(),
                                        [&](const FakeShot& shot) { return numbers.count(shot.number) != 0; }),
                         data.shots.end());
        deleted->Add(numbers);
        for (int i = 0; i < change.added; ++i) {
            FakeShot& added = data.AddShot(FeedPlace::Newest(data).Plus(60));
            added.published = added.uploaded.Plus(60);
        }
    });
}

enum class FeedReader { Update, Scan, Registration };

const char* ReaderName(FeedReader reader) {
    switch (reader) {
        case FeedReader::Update: return "Update";
        case FeedReader::Scan: return "Scan";
        case FeedReader::Registration: return "Registration";
    }
    return "";
}

// How often each shot was registered: its clip list asked for.
std::map<int32_t, int> Registrations(const FeedPlace& place) {
    std::map<int32_t, int> registrations;
    for (const int32_t number : place.ShotNumbers()) {
        const std::string clipList = "/rest/shots/" + std::to_string(number) + "/atom";
        for (const RecordedRequest& request : place.fake.Requests()) {
            if (request.path == clipList) ++registrations[number];
        }
    }
    return registrations;
}

class FeedChangeTest : public ::testing::TestWithParam<std::tuple<FeedChange, bool, FeedReader>> {};

// Each read of the feed (the update's first read of a run, auto download's
// first read, the registration of every shot asked for by number) while
// the feed changes between two of its page reads, with and without the
// feed's total: every shot listed throughout is met once (registered once,
// or handed on once), and a shot asked for that is listed is never dropped.
TEST_P(FeedChangeTest, EveryShotListedThroughoutTheReadIsMetOnce) {
    const auto& [change, tellsTotal, reader] = GetParam();
    FakeCloudService::Options options = FeedPlace::Options(30, 5);
    options.feedTotals = tellsTotal;
    FeedPlace place(options);
    const std::vector<int32_t> before = place.ShotNumbers();
    const auto deleted = std::make_shared<DeletedShots>();
    ChangeBetweenPages(place, change, deleted);

    std::map<int32_t, int> met;
    ShotListUpdate update = place.NewUpdate();
    if (reader == FeedReader::Update) {
        ASSERT_EQ(S_OK, place.Update(update));
        met = Registrations(place);
    } else if (reader == FeedReader::Scan) {
        NewShotScan scan = place.NewScan();
        ASSERT_EQ(S_OK, scan.Read(*place.webService, nullptr, nullptr, [&](int32_t number, IShotEntryElement&) -> NewShotScan::Handed {
            ++met[number];
            return {};
        }));
    } else {
        RequestedShotRegistration registration = place.NewRegistration(update);
        std::set<int32_t> waiting(before.begin(), before.end());
        std::vector<int32_t> dropped;
        for (int batch = 0; batch < 20 && !waiting.empty() && dropped.empty(); ++batch) {
            dropped = RegisterBatch(place, registration, waiting).notListed;
        }
        for (const int32_t number : dropped) EXPECT_TRUE(deleted->Has(number)) << number << " dropped";
        met = Registrations(place);
    }
    for (const int32_t number : before) {
        if (!deleted->Has(number)) {
            EXPECT_EQ(1, met[number]) << number;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    BetweenTwoPages, FeedChangeTest,
    ::testing::Combine(::testing::ValuesIn(kFeedChanges), ::testing::Bool(),
                       ::testing::Values(FeedReader::Update, FeedReader::Scan, FeedReader::Registration)),
    [](const ::testing::TestParamInfo<std::tuple<FeedChange, bool, FeedReader>>& info) {
        std::string name = std::get<0>(info.param).name;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return std::string(ReaderName(std::get<2>(info.param))) + "_" + name +
               (std::get<1>(info.param) ? "_WithTotal" : "_WithoutTotal");
    });

// Once the first read has reached the last page, an update reads from the
// newest page while pages hold changes. New shots over more than two pages
// are all registered by the next update. Without the feed's total the walk
// reads the page before a page again to prove the two follow on; that page
// holds nothing new by then, and must not end the read.
TEST(FeedNewestFirst, NewShotsOverThreePagesAreAllRegisteredByTheNextUpdate) {
    for (const bool tellsTotal : {true, false}) {
        SCOPED_TRACE(tellsTotal ? "with totals" : "without totals");
        FakeCloudService::Options options = FeedPlace::Options(30, 5);
        options.feedTotals = tellsTotal;
        FeedPlace place(options);
        ShotListUpdate update = place.NewUpdate();
        ASSERT_EQ(S_OK, place.Update(update));

        const std::vector<int32_t> added = place.AddShots(12);
        ASSERT_EQ(S_OK, place.Update(update));
        std::map<int32_t, int> registered = Registrations(place);
        for (const int32_t number : added) EXPECT_EQ(1, registered[number]) << number;
    }
}

// Auto download's first read paced by the downloads (five shots taken in a
// read), the ten newest shots deleted on the service once four pages were
// handed on, and two published then: every shot the service still lists is
// handed on, once. The first read went on from the page number where it had
// stopped: the shots the deletion pulled onto pages it had read were never
// handed on until a restart.
TEST(FeedAutoDownload, APacedFirstReadHandsOnEveryShotStillListedWhenShotsAboveItsPlaceAreDeleted) {
    for (const bool tellsTotal : {true, false}) {
        SCOPED_TRACE(tellsTotal ? "with the feed's total" : "without the feed's total");
        FakeCloudService::Options options = FeedPlace::Options(60, 5);
        options.feedTotals = tellsTotal;
        FeedPlace place(options);
        NewShotScan scan = place.NewScan();
        std::map<int32_t, int> handed;
        int handedThisRead = 0;
        const auto read = [&] {
            handedThisRead = 0;
            return scan.Read(
                *place.webService, nullptr, nullptr,
                [&](int32_t number, IShotEntryElement&) -> NewShotScan::Handed {
                    ++handed[number];
                    ++handedThisRead;
                    return {};
                },
                [&] { return handedThisRead < 5; });
        };
        for (int reads = 0; reads < 4; ++reads) ASSERT_EQ(S_OK, read());
        ASSERT_EQ(20u, handed.size());
        std::set<int32_t> deleted;
        place.fake.ChangeData([&](FakeCloudData& data) {
            const std::vector<int32_t> order = data.FeedOrder();
            deleted.insert(order.begin(), order.begin() + 10);
            data.shots.erase(std::remove_if(data.shots.begin(), data.shots.end(),
                                            [&](const FakeShot& shot) { return deleted.count(shot.number) != 0; }),
                             data.shots.end());
        });
        const std::vector<int32_t> published = place.AddShots(2);
        for (int reads = 0; reads < 40; ++reads) ASSERT_EQ(S_OK, read());

        for (const int32_t number : place.ShotNumbers()) EXPECT_EQ(1, handed[number]) << number;
        for (const int32_t number : published) EXPECT_EQ(1, handed[number]) << number;
    }
}

// Without the feed's total, a read of six pages of five from the first asks
// for page 1, 2, 1, 3, 2, 4, 3, 5, 4, 6, 5, 6. Before the fourth read (page
// 3, read ahead) the newest shot is deleted, which pulls the first shot of
// page 3 up onto page 2; before the fifth (page 2, read back) one is added
// at the top, which pushes it back; before the sixth another is deleted,
// which pulls it up again: every page read again is as it was, and the shot
// was on neither page when it was read. Before the eleventh one more is
// added, which the read sees as shots moved down, not as deletions. Nothing
// reads again what these reads passed (auto download's later reads stop at
// the first page without a new shot; a whole read that did not find a shot
// asked for ends its request; the update's next whole read after its first
// comes half an hour later), so each reads the feed once more: the shot
// is handed on, or registered and not dropped, and the feed is read twice,
// not again and again.
TEST(FeedOnceOnly, AShotCarriedAcrossAPageEdgeUnseenIsMetByAReadThatNothingReadsAgain) {
    // The run's first read by the update is the only whole read for half an hour.
    for (const FeedReader reader : {FeedReader::Scan, FeedReader::Registration, FeedReader::Update}) {
        SCOPED_TRACE(ReaderName(reader));
        FakeCloudService::Options options = FeedPlace::Options(30, 5);
        options.feedTotals = false;
        FeedPlace place(options);
        const std::vector<int32_t> listed = place.ShotNumbers();
        const int32_t carried = place.fake.Data().FeedOrder().at(10);  // the first of page 3
        std::mutex mutex;  // what the hook keeps, on the fake's thread
        int reads = 0;
        place.fake.SetShotFeedHook([&](const corvane::test::FakeFeedRead&, FakeCloudData& data) {
            std::lock_guard<std::mutex> lock(mutex);
            ++reads;
            if (reads == 4 || reads == 6) {
                const int32_t newest = data.FeedOrder().front();
                data.shots.erase(std::remove_if(data.shots.begin(), data.shots.end(),
                                                [&](const FakeShot& shot) { return shot.number == newest; }),
                                 data.shots.end());
            } else if (reads == 5 || reads == 11) {
                FakeShot& added = data.AddShot(FeedPlace::Newest(data).Plus(60));
                added.published = added.uploaded.Plus(60);
            }
        });
        std::map<int32_t, int> met;
        ShotListUpdate update = place.NewUpdate();
        NewShotScan scan = place.NewScan();
        RequestedShotRegistration registration = place.NewRegistration(update);
        std::set<int32_t> waiting(listed.begin(), listed.end());
        std::vector<int32_t> dropped;
        const auto read = [&] {
            if (reader == FeedReader::Update) return place.Update(update);
            if (reader == FeedReader::Scan) {
                return scan.Read(*place.webService, nullptr, nullptr, [&](int32_t number, IShotEntryElement&) {
                    ++met[number];
                    return NewShotScan::Handed{};
                });
            }
            const RequestedShotRegistration::Outcome outcome = RegisterBatch(place, registration, waiting);
            dropped.insert(dropped.end(), outcome.notListed.begin(), outcome.notListed.end());
            return outcome.read;
        };
        ASSERT_EQ(S_OK, read());
        for (int batch = 0; reader == FeedReader::Registration && batch < 20 && !waiting.empty() && dropped.empty();
             ++batch) {
            ASSERT_EQ(S_OK, read());
        }
        place.fake.SetShotFeedHook(nullptr);
        {
            std::lock_guard<std::mutex> lock(mutex);
            ASSERT_LE(11, reads) << "every change was made";
        }
        if (reader != FeedReader::Scan) met = Registrations(place);
        EXPECT_EQ(std::vector<int32_t>{}, dropped) << "listed throughout, yet dropped as not listed";
        EXPECT_EQ(1, met[carried]) << "shot " << carried << ", carried across the edge of page 3";
        for (const int32_t number : place.ShotNumbers()) {
            if (std::find(listed.begin(), listed.end(), number) != listed.end()) {
                EXPECT_EQ(1, met[number]) << number;
            }
        }
        EXPECT_GE(2 * 2 * 7u, place.FeedPages()) << "the feed read twice at most";
    }
}

// A shot of page 2 that auto download could not take in during the first
// read (not dealt with) holds that read at its page: the next read hands it
// on. Later reads go no further than the first page without a new shot, so
// a first read that went on past it would never meet it again.
TEST(FeedAutoDownload, AShotNotDealtWithDuringTheFirstReadIsHandedOnByTheNext) {
    FeedPlace place(15, 5);
    NewShotScan scan = place.NewScan();
    const int32_t held = place.fake.Data().FeedOrder().at(7);  // on page 2
    std::map<int32_t, int> handed;
    bool turnedAway = false;
    const auto read = [&] {
        return scan.Read(*place.webService, nullptr, nullptr,
                         [&](int32_t number, IShotEntryElement&) -> NewShotScan::Handed {
                             if (number == held && !std::exchange(turnedAway, true)) return {false};
                             ++handed[number];
                             return {};
                         });
    };
    for (int reads = 0; reads < 4; ++reads) ASSERT_EQ(S_OK, read());
    ASSERT_TRUE(turnedAway);
    for (const int32_t number : place.ShotNumbers()) EXPECT_EQ(1, handed[number]) << number;
}

TEST(FeedAutoDownload, AnIdleReadCostsOneRequestWhateverTheNumberOfShots) {
    for (const int shotCount : {12, 60}) {
        SCOPED_TRACE(shotCount);
        FeedPlace place(shotCount, 5);
        NewShotScan scan = place.NewScan();
        std::vector<int32_t> handed;
        bool refuseNext = false;
        const auto onShot = [&](int32_t number, IShotEntryElement&) -> NewShotScan::Handed {
            if (refuseNext) {
                refuseNext = false;
                return {false};  // not dealt with: handed on again next time
            }
            handed.push_back(number);
            return {};
        };
        const auto read = [&] { return scan.Read(*place.webService, nullptr, nullptr, onShot); };

        ASSERT_EQ(S_OK, read());
        std::vector<int32_t> numbers = place.ShotNumbers();
        std::sort(handed.begin(), handed.end());
        EXPECT_EQ(numbers, handed) << "the first read of a run reads the whole range";

        place.fake.ClearRequests();
        handed.clear();
        for (int cycle = 0; cycle < 5; ++cycle) ASSERT_EQ(S_OK, read());
        EXPECT_EQ(5u, place.Requests()) << "one page per idle read";
        EXPECT_EQ(std::vector<int32_t>{}, handed);

        // Seven new shots fill the first page and part of the second; the third tells the read to stop.
        std::vector<int32_t> added = place.AddShots(7);
        place.fake.ClearRequests();
        refuseNext = true;
        ASSERT_EQ(S_OK, read());
        EXPECT_EQ(3u, place.Requests());
        EXPECT_EQ(6u, handed.size());
        ASSERT_EQ(S_OK, read());
        std::sort(handed.begin(), handed.end());
        EXPECT_EQ(added, handed) << "the one not dealt with came again";
    }
}

// A page of the range that fails for ever (page 2 of 5, answered 500), with
// auto download reading every second and the update every minute as the
// shot-list thread runs them: the first read hands on the shots of the
// pages after it; the page is asked for again at the retry rule's pace (a
// delay that doubles from the scan's second up to the update period, then
// once a period after it is given up): at most six times a minute from the
// second minute on, and still once a minute (it may come back). It is logged
// once; once it answers, its shots are handed on, and that is logged once.
// Auto download asked for it every second, and for every page after it.
TEST(FeedAutoDownload, APageThatFailsForEverIsAskedForAgainAtTheRetryRulesPace) {
    FeedPlace place(25, 5);
    const corvane::test::FakeFault refused{500};
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 2}, refused);
    ShotListUpdate update = place.NewUpdate();
    NewShotScan scan = place.NewScan();
    std::vector<int32_t> handed;
    const auto read = [&] {
        return scan.Read(*place.webService, nullptr, nullptr, [&](int32_t number, IShotEntryElement&) -> NewShotScan::Handed {
            handed.push_back(number);
            return {};
        });
    };
    // Oldest first: page 2 holds the five after the newest five.
    const std::vector<int32_t> numbers = place.ShotNumbers();
    const std::vector<int32_t> onPage2(numbers.begin() + 15, numbers.begin() + 20);

    ASSERT_EQ(S_OK, place.Update(update));
    ASSERT_EQ(S_OK, read());
    std::vector<int32_t> others;
    std::set_difference(numbers.begin(), numbers.end(), onPage2.begin(), onPage2.end(), std::back_inserter(others));
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(others, handed);

    // A cycle: a second on, auto download's read, and the update once a minute.
    const auto minute = [&] {
        for (int second = 1; second <= 60; ++second) {
            place.now += std::chrono::seconds(1);
            ASSERT_EQ(S_OK, read());
            if (second == 60) {
                ASSERT_EQ(S_OK, place.Update(update));
            }
        }
    };
    handed.clear();
    for (int minutes = 1; minutes <= 10; ++minutes) {
        place.fake.ClearRequests();
        minute();
        if (minutes >= 2) {
            EXPECT_GE(6u, place.FeedPage(2)) << "minute " << minutes;
            EXPECT_LE(1u, place.FeedPage(2)) << "minute " << minutes;
        }
        EXPECT_EQ(0u, place.FeedPage(3) + place.FeedPage(4) + place.FeedPage(5)) << "minute " << minutes;
    }
    EXPECT_EQ(std::vector<int32_t>{}, handed);
    EXPECT_EQ(1u, place.MessagesWith("Passed over page 2 "));

    place.fake.ClearFaults();
    minute();
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(onPage2, handed);
    EXPECT_EQ(1u, place.MessagesWith("Page 2 of the shot list answers again"));
}

TEST(FeedThroughTheManager, GoodShotsAreDownloadedWholeWhileIrregularEntriesAreSkipped) {
    FakeCloudService::Options options = FeedPlace::Options(4, 5);
    options.data.clipsPerShot = 2;
    options.data.mediaSize = 30000;
    FeedPlace place(options);
    const std::vector<int32_t> good = place.ShotNumbers();
    const std::vector<IrregularTitle> cases = IrregularTitles(good.back());
    place.fake.ChangeData([&](FakeCloudData& data) {
        for (const IrregularTitle& c : cases) data.AddShot(FeedPlace::Newest(data).Plus(60)).title = c.title;
        PublishAll(data);
    });

    ProxyDownloadSettings settings = place.Settings();
    settings.AutoDownload = 1;
    settings.UpdatePeriod = 0;  // an update every cycle
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::Real));
    for (const int32_t number : good) ASSERT_TRUE(place.events.Heard(std::to_string(number) + " Downloaded")) << number;
    // Three more cycles, each an update and an auto-download read of the feed
    // (updates after the first log at Debug level only).
    const size_t feedReads = place.Requests("/rest/shots/atom");
    ASSERT_TRUE(Eventually([&] { return place.Requests("/rest/shots/atom") >= feedReads + 6; }));

    const FakeCloudData data = place.fake.Data();
    for (const int32_t number : good) {
        for (const corvane::test::FakeClip& clip : data.FindShot(number)->clips) {
            ComPtr<IProxyClipData> stored;
            ASSERT_EQ(S_OK, place.store.Repository()->GetClipByName(
                                MakeClipName(place.fake.BaseUrl(), std::to_string(clip.number)).c_str(), stored.Put()));
            const std::string content = corvane::test::ReadFile(Join(place.downloads, stored->GetAssetPath()));
            EXPECT_TRUE(content == HttpTestServer::GeneratedBytes(0, clip.MainMedia()->generatedSize)) << clip.number;
        }
    }
    int64_t stored = 0;
    ASSERT_EQ(S_OK, place.store.Repository()->CountShots(&stored));
    EXPECT_EQ(static_cast<int64_t>(good.size()), stored);
    EXPECT_EQ(0u, place.MessagesWith("Failed to update shot list"));
    for (const IrregularTitle& c : cases) {
        EXPECT_EQ(1u, place.MessagesAboutTitle(c.title)) << c.kind << ": logged once, not per cycle";
    }
    for (const std::string& line : place.events.List()) {
        EXPECT_TRUE(line.rfind("error", 0) != 0) << line;
    }
}

// With auto download on and a new database, auto download asks for every
// shot; after the update's first 20 entries the shots asked for that are not
// stored yet are registered by number (the manager's registration of new
// shots). The update that goes on reads them, and later updates too,
// without registering them again: each shot's metadata, which every
// registration writes, is written once.
TEST(FeedThroughTheManager, AShotRegisteredForAutoDownloadIsNotRegisteredAgainByTheUpdate) {
    std::mutex mutex;
    std::map<int64_t, int> metadataWrites;  // by shot id: one a registration
    FeedPlace place(30, 5);
    const ComPtr<corvane::test::RepositoryRelay> relay = quenna::MakeObject<corvane::test::RepositoryRelay>(
        ComPtr<IProxyRepository>(place.store.Repository()), [&](const corvane::test::RepositoryRelay::Write& write) {
            if (write.table == corvane::test::RepositoryRelay::Table::Metadata) {
                std::lock_guard<std::mutex> lock(mutex);
                ++metadataWrites[write.key];
            }
            return true;
        });
    ProxyDownloadSettings settings = place.Settings();
    settings.AutoDownload = 1;
    settings.UpdatePeriod = 0;  // an update every cycle
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns, relay.Get()));
    const std::vector<int32_t> numbers = place.ShotNumbers();
    for (const int32_t number : numbers) {
        ASSERT_TRUE(place.events.Heard(std::to_string(number) + " Downloaded")) << number;
    }
    // Three more cycles, each an update and an auto-download read of the feed.
    const size_t feedReads = place.FeedPages();
    ASSERT_TRUE(Eventually([&] { return place.FeedPages() >= feedReads + 6; }));
    EXPECT_EQ(0u, place.MessagesWith("Failed to update shot list"));
    ASSERT_EQ(S_OK, place.manager->Stop(-1));

    std::map<int64_t, int> once;
    for (const int32_t number : numbers) once[place.Shot(number)->GetId()] = 1;
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(once, metadataWrites);
}

// On a new database every shot is asked for: by auto download, which hands
// the archive on a page at a time as its downloads are taken in and
// registers what is not stored yet, or by number, all at once, which the
// registration of the shots asked for registers newest first, a batch at a
// time, queueing each batch's downloads as soon as it is registered. The
// first download is queued before more than a batch of shots is registered,
// every one in the order asked (by number, one after at most a batch of
// registrations); each shot is registered once, and no page but the first
// is read more than twice (by auto download's first read or the
// registration, and by the update).
TEST(FeedThroughTheManager, OnANewDatabaseDownloadsAreQueuedBatchByBatchWhileOlderShotsWaitToBeRegistered) {
    struct Case {
        const char* name;
        bool autoDownload;
    };
    for (const Case& c : {Case{"auto download", true}, Case{"asked for by number", false}}) {
        SCOPED_TRACE(c.name);
        // What happened on the shot-list thread, in order: a shot registered
        // (its metadata written, by shot id) or a download queued (by shot number).
        enum class Happening { Registered, Queued };
        std::mutex mutex;
        std::vector<std::pair<Happening, int64_t>> happenings;
        // Asked for by number: every request is in before the first registration.
        std::atomic<bool> asked{c.autoDownload};
        constexpr int Pages = 10;
        FeedPlace place(10 * Pages, 10);
        const ComPtr<corvane::test::RepositoryRelay> relay = quenna::MakeObject<corvane::test::RepositoryRelay>(
            ComPtr<IProxyRepository>(place.store.Repository()), [&](const corvane::test::RepositoryRelay::Write& write) {
                if (write.table != corvane::test::RepositoryRelay::Table::Metadata) return true;
                Eventually([&] { return asked.load(); });
                std::lock_guard<std::mutex> lock(mutex);
                happenings.emplace_back(Happening::Registered, write.key);
                return true;
            });
        place.events.onStatus = [&](int32_t shotNumber, int32_t status) {
            if (status != static_cast<int32_t>(DownloadStatus::Requested)) return;
            std::lock_guard<std::mutex> lock(mutex);
            happenings.emplace_back(Happening::Queued, shotNumber);
        };
        ProxyDownloadSettings settings = place.Settings();
        settings.AutoDownload = c.autoDownload ? 1 : 0;
        settings.UpdatePeriod = 3600;  // the first update alone
        ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns, relay.Get()));
        std::vector<int64_t> newestFirst;
        for (const int32_t number : place.ShotNumbers()) newestFirst.insert(newestFirst.begin(), number);
        if (!c.autoDownload) {
            // As the window asks for a shot (its clips go first).
            for (const int64_t number : newestFirst) {
                ASSERT_EQ(S_OK, place.manager->RequestShotDownload(static_cast<int32_t>(number), true, true));
            }
            asked = true;
        }
        for (const int64_t number : newestFirst) {
            ASSERT_TRUE(place.events.Heard(std::to_string(number) + " Downloaded")) << number;
        }
        ASSERT_EQ(S_OK, place.manager->Stop(-1));

        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int64_t> queued;
        std::map<int64_t, int> registrations;  // by shot id
        size_t beforeFirstQueued = 0;
        size_t mostBetweenTwoQueued = 0;
        size_t sinceQueued = 0;
        for (const auto& [happening, key] : happenings) {
            if (happening == Happening::Registered) {
                ++registrations[key];
                ++sinceQueued;
            } else {
                if (queued.empty()) beforeFirstQueued = sinceQueued;
                if (!queued.empty()) mostBetweenTwoQueued = std::max(mostBetweenTwoQueued, sinceQueued);
                queued.push_back(key);
                sinceQueued = 0;
            }
        }
        const size_t batch = ShotListUpdate::EntriesBetweenRequests;
        EXPECT_GE(batch, beforeFirstQueued) << "registrations before the first download queued";
        if (!c.autoDownload) {
            EXPECT_GE(batch, mostBetweenTwoQueued) << "registrations between two downloads queued";
        }
        EXPECT_EQ(newestFirst, queued);
        EXPECT_EQ(newestFirst.size(), registrations.size());
        for (const auto& [shotId, count] : registrations) EXPECT_EQ(1, count) << shotId;
        for (int32_t page = 2; page <= Pages; ++page) EXPECT_GE(2u, place.FeedPage(page)) << "page " << page;
    }
}

// The first run on an archive with auto download on, its downloads held
// so that what is queued stays queued: the first shots are queued after
// the range's first page is read, not its whole; a shot published then is
// found at the next read and queued ahead of the older shots, which are
// handed on only as fast as the downloads take them in.
TEST(FeedThroughTheManager, OnAFirstRunDownloadsBeginAtOnceAndAShotPublishedMeanwhileGoesAheadOfTheBacklog) {
    FeedPlace place(300, 5);  // 60 pages
    std::mutex mutex;
    std::vector<int32_t> queued;
    size_t pagesBeforeFirstQueued = 0;
    place.events.onStatus = [&](int32_t shotNumber, int32_t status) {
        if (status != static_cast<int32_t>(DownloadStatus::Requested)) return;
        const size_t pages = place.FeedPages();
        std::lock_guard<std::mutex> lock(mutex);
        if (queued.empty()) pagesBeforeFirstQueued = pages;
        queued.push_back(shotNumber);
    };
    place.script.Hold(true);
    ProxyDownloadSettings settings = place.Settings();
    settings.AutoDownload = 1;
    settings.UpdatePeriod = 3600;  // the first update alone
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns));
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !queued.empty();
    }));
    const int32_t published = place.AddShots(1).front();
    ASSERT_TRUE(place.events.Heard(std::to_string(published) + " Requested"));
    place.script.Hold(false);
    ASSERT_EQ(S_OK, place.manager->Stop(-1));

    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_GT(60u, pagesBeforeFirstQueued) << "feed pages read before the first download was queued";
    const size_t ahead = static_cast<size_t>(std::find(queued.begin(), queued.end(), published) - queued.begin());
    EXPECT_GE(ProxyDownloadManager::ClipsWaitingForMore + 5u, ahead)
        << "shots of the archive queued before the one published: no more than fill the download queue, a page over";
}

// A feed that tells no total; its 300 shots registered by a run without
// auto download. A run with auto download: once its first update has read
// the feed, auto download's first read hands the shots on as fast as the
// downloads take them in, and meanwhile a shot among the newest is deleted
// and a shot is published by turns: before every other page that takes a
// read further than the page before it (a page read ahead), a deletion, and
// before the page read back right after it, a publication (64 changes at
// most). Every shot still listed is downloaded. The first read went on from
// a page it had read ahead before the read back that proved it, though the
// shot after that page's top edge had been pulled above it and pushed back
// meanwhile: such shots were never handed on.
TEST(FeedThroughTheManager, WithoutFeedTotalsEveryShotStillListedIsDownloadedWhileShotsAreDeletedAndAddedByTurns) {
    FakeCloudService::Options options = FeedPlace::Options(300, 5);
    options.feedTotals = false;
    FeedPlace place(options);
    ProxyDownloadSettings settings = place.Settings();
    settings.UpdatePeriod = 3600;  // the first update alone
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns));
    for (const int32_t number : place.ShotNumbers()) ASSERT_TRUE(place.AwaitRegistered(number)) << number;
    ASSERT_EQ(S_OK, place.manager->Stop(-1));

    std::mutex mutex;  // what the hook keeps, on the fake's thread
    bool changing = false;
    int changes = 0;
    int32_t lastPage = 0;
    int pagesAhead = 0;
    bool publishNext = false;
    place.fake.SetShotFeedHook([&](const corvane::test::FakeFeedRead& read, FakeCloudData& data) {
        std::lock_guard<std::mutex> lock(mutex);
        const int32_t before = std::exchange(lastPage, read.page);
        if (!changing || changes >= 64) return;
        if (publishNext && read.page == before - 1) {
            FakeShot& added = data.AddShot(FeedPlace::Newest(data).Plus(60));
            added.published = added.uploaded.Plus(60);
            ++changes;
        } else if (read.page > before && read.page > 2 && pagesAhead++ % 2 == 0) {
            const int32_t third = data.FeedOrder()[2];
            data.shots.erase(std::remove_if(data.shots.begin(), data.shots.end(),
                                            [&](const FakeShot& shot) { return shot.number == third; }),
                             data.shots.end());
            ++changes;
            publishNext = true;
            return;
        }
        publishNext = false;
    });
    const size_t updatesBefore = place.MessagesWith("Finish update shot list.");
    settings.AutoDownload = 1;
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns));
    ASSERT_TRUE(Eventually([&] { return place.MessagesWith("Finish update shot list.") > updatesBefore; }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        changing = true;
    }
    const auto notDownloaded = [&] {
        const std::vector<std::string> lines = place.events.List();
        const std::set<std::string> heard(lines.begin(), lines.end());
        std::vector<int32_t> numbers;
        for (const int32_t number : place.ShotNumbers()) {
            if (heard.count(std::to_string(number) + " Downloaded") == 0) numbers.push_back(number);
        }
        return numbers;
    };
    Eventually([&] { return notDownloaded().empty(); }, std::chrono::minutes(3), std::chrono::milliseconds(50));
    EXPECT_EQ(std::vector<int32_t>{}, notDownloaded());
    ASSERT_EQ(S_OK, place.manager->Stop(-1));
    place.fake.SetShotFeedHook(nullptr);
    EXPECT_LE(20, changes) << "changes made during the first read";
}

// A shot asked for on a page of the feed that always fails waits: the
// registration of the shots asked for passes over the page as the update
// does, logged once, not as a failed listing, and a shot asked for on a
// page after it is downloaded. The one that waits is not dropped (the read
// was not whole) and costs no read at every cycle.
TEST(FeedThroughTheManager, TheRegistrationOfShotsAskedForPassesOverAPageThatAlwaysFails) {
    FeedPlace place(15, 5);
    const corvane::test::FakeFault unparsable = NotXml();
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 2}, unparsable);
    // Oldest first: page 2 holds the middle five, page 3 the oldest.
    const std::vector<int32_t> numbers = place.ShotNumbers();
    const int32_t onPage2 = numbers[7];
    const int32_t onPage3 = numbers[2];
    ProxyDownloadSettings settings = place.Settings();
    settings.UpdatePeriod = 3600;  // the first update alone
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns));
    ASSERT_EQ(S_OK, place.manager->RequestShotDownload(onPage2, true, true));
    ASSERT_EQ(S_OK, place.manager->RequestShotDownload(onPage3, true, true));
    ASSERT_TRUE(place.events.Heard(std::to_string(onPage3) + " Downloaded"));
    ASSERT_TRUE(place.log.Logged("Passed over page 2 of the shot list"));

    const size_t pages = place.FeedPages();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(pages, place.FeedPages()) << "three cycles later";
    bool requested = false;
    EXPECT_EQ(S_OK, place.manager->IsShotRequested(onPage2, &requested));
    EXPECT_TRUE(requested);
    ASSERT_EQ(S_OK, place.manager->Stop(-1));
    EXPECT_EQ(0u, place.MessagesWith("Failed to get shot list for requested shots"));
    EXPECT_EQ(0u, place.MessagesWith("is not listed by the service"));
    EXPECT_EQ(1u, place.MessagesWith("Passed over page 2 "));
    EXPECT_TRUE(place.events.LinesOf(std::to_string(onPage2) + " Downloaded").empty());
}

// The shot's row is never written: its registration fails until the
// service lists it no more.
ComPtr<corvane::test::RepositoryRelay> RefusingShotRow(FeedPlace& place, int32_t number) {
    const std::string name = MakeShotName(place.fake.BaseUrl(), std::to_string(number));
    return quenna::MakeObject<corvane::test::RepositoryRelay>(
        ComPtr<IProxyRepository>(place.store.Repository()), [name](const corvane::test::RepositoryRelay::Write& write) {
            ComPtr<IProxyShotData> shot;
            return write.table != corvane::test::RepositoryRelay::Table::Shot ||
                   FAILED(quenna::QueryInterfaceAs(write.record, shot.Put())) || name != shot->GetName();
        });
}

// A shot asked for that the service does not list (any more): asked for by
// number after it was deleted, or by auto download and deleted while its
// registration failed. One whole read of the feed that does not find it
// ends its request, said once by its number and told to the window; from
// then on the feed is read at the pace of the update and of auto download
// (a page a cycle each), not from end to end at every cycle.
TEST(FeedThroughTheManager, AShotAskedForThatTheServiceNoLongerListsIsDroppedAfterOneWholeRead) {
    struct Case {
        const char* name;
        bool autoDownload;
    };
    for (const Case& c : {Case{"asked for by number", false}, Case{"asked for by auto download", true}}) {
        SCOPED_TRACE(c.name);
        FeedPlace place(25, 5);
        // By number: never listed; by auto download: the oldest, on the last page.
        const int32_t gone = c.autoDownload ? place.ShotNumbers().front() : place.ShotNumbers().back() + 1;
        const ComPtr<corvane::test::RepositoryRelay> relay = RefusingShotRow(place, gone);
        ProxyDownloadSettings settings = place.Settings();
        settings.AutoDownload = c.autoDownload ? 1 : 0;
        settings.UpdatePeriod = c.autoDownload ? 0 : 3600;  // the update tries a failed shot again at each one
        ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns, relay.Get()));
        const std::string text = std::to_string(gone);
        if (c.autoDownload) {
            // Asked for, and waiting: its registration failed.
            ASSERT_TRUE(place.events.Heard(text + " Requesting unstored"));
            place.fake.ChangeData([&](FakeCloudData& data) {
                data.shots.erase(std::find_if(data.shots.begin(), data.shots.end(),
                                              [&](const FakeShot& shot) { return shot.number == gone; }));
            });
        } else {
            ASSERT_TRUE(place.log.Logged("Finish update shot list."));
            ASSERT_EQ(S_OK, place.manager->RequestShotDownload(gone, true, false));
        }
        const std::string dropped = "Shot " + text + " asked for is not listed by the service";
        ASSERT_TRUE(place.log.Logged(dropped));
        EXPECT_TRUE(place.events.Heard(text + " Unknown unstored"));
        bool requested = true;
        EXPECT_EQ(S_OK, place.manager->IsShotRequested(gone, &requested));
        EXPECT_FALSE(requested);

        // Three cycles on: each reads the first page for auto download and
        // for the update (every cycle here), and no other.
        place.fake.ClearRequests();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_GE(c.autoDownload ? 2u * 4u : 0u, place.FeedPages()) << "pages in three cycles";
        EXPECT_EQ(place.FeedPages(), place.FeedPage(1));
        ASSERT_EQ(S_OK, place.manager->Stop(-1));
        EXPECT_EQ(1u, place.MessagesWith(dropped)) << "said once";
    }
}

// Shots asked for together that the service does not list end in one line
// that names them all, not a line each: a batch can be a whole page of them.
TEST(FeedThroughTheManager, ShotsAskedForTogetherThatTheServiceDoesNotListAreDroppedInOneLine) {
    FeedPlace place(10, 5);
    const int32_t first = place.ShotNumbers().back() + 1;
    const std::vector<int32_t> unlisted{first, first + 1, first + 2};
    // The start's update waits at its first page until all three are asked for.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held{false};
    place.fake.SetShotFeedHook([&](const corvane::test::FakeFeedRead&, FakeCloudData&) {
        if (held.exchange(true)) return;
        entered.set_value();
        released.wait_for(std::chrono::minutes(2));
    });
    ProxyDownloadSettings settings = place.Settings();
    settings.UpdatePeriod = 3600;  // the first update alone
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns));
    ASSERT_EQ(std::future_status::ready, entered.get_future().wait_for(std::chrono::minutes(1)));
    for (const int32_t number : unlisted) EXPECT_EQ(S_OK, place.manager->RequestShotDownload(number, true, false));
    release.set_value();

    const std::string dropped = "Shots " + std::to_string(unlisted[0]) + ", " + std::to_string(unlisted[1]) +
                                " and " + std::to_string(unlisted[2]) +
                                " asked for are not listed by the service: their requests are dropped.";
    ASSERT_TRUE(place.log.Logged(dropped));
    for (const int32_t number : unlisted) {
        EXPECT_TRUE(place.events.Heard(std::to_string(number) + " Unknown unstored")) << number;
        bool requested = true;
        EXPECT_EQ(S_OK, place.manager->IsShotRequested(number, &requested));
        EXPECT_FALSE(requested) << number;
    }
    ASSERT_EQ(S_OK, place.manager->Stop(-1));
    place.fake.SetShotFeedHook(nullptr);
    EXPECT_EQ(1u, place.MessagesWith("asked for are not listed by the service"));
    EXPECT_EQ(0u, place.MessagesWith("asked for is not listed by the service"));
}

// The account refused in the middle of the update, with a shot asked for
// waiting: the registration that meets the refusal ends the cycle's work,
// and no page of the feed is read until the login is let in.
TEST(FeedThroughTheManager, TheRefusedAccountMetInTheMiddleOfTheUpdateEndsTheCyclesReads) {
    FeedPlace place(10, 5);
    ASSERT_EQ(S_OK, place.manager->SetLoginPace({std::chrono::milliseconds(300), std::chrono::milliseconds(300)}));
    // Page 2 comes slowly: the password changes while it is on its way.
    corvane::test::FakeFault slow;
    slow.delay = std::chrono::milliseconds(1500);
    slow.times = 1;
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 2}, slow);
    ProxyDownloadSettings settings = place.Settings();
    settings.UpdatePeriod = 3600;  // the first update alone
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns));
    ASSERT_TRUE(Eventually([&] { return place.FeedPage(2) > 0; }));
    const int32_t unlisted = place.ShotNumbers().back() + 1;
    ASSERT_EQ(S_OK, place.manager->RequestShotDownload(unlisted, true, false));
    place.fake.SetPassword("changed");
    const size_t pages = place.FeedPages();
    const size_t logins = place.Requests("/rest/services");

    ASSERT_TRUE(place.events.Heard("error 0xA1010108"));
    // The login asked again comes after whatever the cycle that met the refusal read.
    ASSERT_TRUE(Eventually([&] { return place.Requests("/rest/services") > logins; }));
    EXPECT_EQ(pages, place.FeedPages()) << "pages read after the refusal";
    ASSERT_EQ(S_OK, place.manager->Stop(-1));
}

// A shot asked for by number that the service lists but whose registration
// keeps failing (the update failed to register it first): the registration
// of the shots asked for leaves it to the updates, an hour apart here; it
// waits, said once, and costs no read at every cycle.
TEST(FeedThroughTheManager, AShotAskedForWhoseRegistrationKeepsFailingWaitsWithoutAReadAtEveryCycle) {
    FeedPlace place(25, 5);
    const int32_t failing = place.ShotNumbers().front();  // on the last page
    const ComPtr<corvane::test::RepositoryRelay> relay = RefusingShotRow(place, failing);
    ProxyDownloadSettings settings = place.Settings();
    settings.UpdatePeriod = 3600;
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns, relay.Get()));
    ASSERT_TRUE(place.log.Logged("Finish update shot list."));
    const size_t pages = place.FeedPages();
    ASSERT_EQ(S_OK, place.manager->RequestShotDownload(failing, true, false));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(pages, place.FeedPages()) << "three cycles later";
    bool requested = false;
    EXPECT_EQ(S_OK, place.manager->IsShotRequested(failing, &requested));
    EXPECT_TRUE(requested);
    ASSERT_EQ(S_OK, place.manager->Stop(-1));
    EXPECT_EQ(1u, place.MessagesWith("Shot " + std::to_string(failing) + " could not be registered"));
}

// Every clip list fails while new shots are asked for: three failing tell
// the record that the clip lists fail as a whole, and then one new shot
// scouts an update period. The registration of the shots asked for comes
// back every second, and each time let its first new shot ask: a request a
// second for as long as the outage lasts.
TEST(FeedThroughTheManager, ShotsAskedForWhileEveryClipListFailsScoutOnceAnUpdatePeriod) {
    FeedPlace place(20, 5);
    ProxyDownloadSettings settings = place.Settings();
    settings.UpdatePeriod = 3600;
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns));
    ASSERT_TRUE(place.log.Logged("Finish update shot list."));
    place.fake.SetFault({corvane::test::FakeRoute::ClipFeed}, corvane::test::FakeFault{503});
    const std::vector<int32_t> added = place.AddShots(10);
    for (const int32_t number : added) ASSERT_EQ(S_OK, place.manager->RequestShotDownload(number, true, false));
    std::this_thread::sleep_for(std::chrono::seconds(6));
    size_t asked = 0;
    for (const int32_t number : added) {
        const std::string clipList = "/rest/shots/" + std::to_string(number) + "/atom";
        const std::vector<corvane::test::RecordedRequest> requests = place.fake.Requests();
        asked += std::any_of(requests.begin(), requests.end(),
                             [&](const corvane::test::RecordedRequest& request) { return request.path == clipList; });
    }
    ASSERT_EQ(S_OK, place.manager->Stop(-1));
    // Three to tell it, and one on its way as they did.
    EXPECT_LE(asked, 4u) << "new shots whose clip list was asked in six seconds of the outage";
}

// A shot asked for whose registration fails is passed over by the
// registration of the shots asked for, whose others are downloaded, and is
// registered by a later update and downloaded too.
TEST(FeedThroughTheManager, AShotAskedForThatFailsToRegisterIsTriedAgainLaterWhileTheOthersGoOn) {
    std::atomic<int> attempts{0};
    FeedPlace place(40, 5);
    const std::vector<int32_t> numbers = place.ShotNumbers();
    // Older than the update's first entries: the registration of the shots asked for meets it.
    const int32_t failing = numbers[numbers.size() - ShotListUpdate::EntriesBetweenRequests - 10];
    const std::string name = MakeShotName(place.fake.BaseUrl(), std::to_string(failing));
    const ComPtr<corvane::test::RepositoryRelay> relay = quenna::MakeObject<corvane::test::RepositoryRelay>(
        ComPtr<IProxyRepository>(place.store.Repository()),
        [&attempts, name](const corvane::test::RepositoryRelay::Write& write) {
            ComPtr<IProxyShotData> shot;
            if (write.table != corvane::test::RepositoryRelay::Table::Shot || write.key != -1 ||
                FAILED(quenna::QueryInterfaceAs(write.record, shot.Put())) || name != shot->GetName()) {
                return true;
            }
            return attempts++ > 0;  // the first attempt fails
        });
    ProxyDownloadSettings settings = place.Settings();
    settings.AutoDownload = 1;
    settings.UpdatePeriod = 0;  // the update tries a failed shot again at each one, every cycle here
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns, relay.Get()));
    for (const int32_t number : numbers) {
        ASSERT_TRUE(place.events.Heard(std::to_string(number) + " Downloaded")) << number;
    }
    ASSERT_EQ(S_OK, place.manager->Stop(-1));
    EXPECT_EQ(2, attempts.load());
    EXPECT_EQ(1u, place.MessagesWith("Shot " + std::to_string(failing) + " could not be registered"));
}


// A shot asked for whose clip entries fail (its row is stored without
// clips, as when an outage cuts its registration short) waits for the
// update, which registers it again, and is downloaded once they answer; it
// was dispatched without clips, refused ("Not found clips") and left
// requested for the rest of the run.
TEST(FeedThroughTheManager, AShotAskedForWhoseClipsFailedToRegisterIsDownloadedOnceTheyAnswer) {
    for (const int status : {500, 503}) {
        SCOPED_TRACE(status);
        FeedPlace place(6, 5);
        ProxyDownloadSettings settings = place.Settings();
        settings.UpdatePeriod = 1;
        ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns));
        ASSERT_TRUE(place.log.Logged("Finish update shot list."));
        const int32_t added = place.AddShots(1).front();
        const corvane::test::FakeFault failing{status};
        place.fake.SetFault({corvane::test::FakeRoute::ClipFeed, 0, std::to_string(added)}, failing);
        ASSERT_EQ(S_OK, place.manager->RequestShotDownload(added, true, true));
        ASSERT_TRUE(place.log.Logged("Shot " + std::to_string(added) + " could not be registered"));
        std::this_thread::sleep_for(std::chrono::seconds(2));  // cycles that would dispatch it
        place.fake.ClearFaults();
        EXPECT_TRUE(place.events.Heard(std::to_string(added) + " Downloaded"));
        ASSERT_EQ(S_OK, place.manager->Stop(-1));
        EXPECT_EQ(0u, place.MessagesWith("Not found clips"));
    }
}

// A shot asked for whose row an earlier run left without clips (its
// registration cut short by a stop), on a page that fails now: it waits
// for the page and is downloaded once it answers. It was dispatched
// without clips, refused ("Not found clips") and left requested, at every
// start again.
TEST(FeedThroughTheManager, AShotAskedForThatARunLeftWithoutClipsWaitsForItsPage) {
    FeedPlace place(6, 5);
    const int32_t newest = place.ShotNumbers().back();  // on page 1
    ComPtr<IProxyShotData> row;
    ASSERT_EQ(S_OK, place.store.Repository()->CreateDataAs(Repository::ProxyShotType, IProxyShotData::Iid,
                                                           row.PutVoid()));
    row->SetName(MakeShotName(place.fake.BaseUrl(), std::to_string(newest)).c_str());
    ASSERT_EQ(S_OK, place.store.Repository()->SaveShot(row.Get()));
    place.fake.SetFault({corvane::test::FakeRoute::ShotFeed, 1}, corvane::test::FakeFault{503});
    ProxyDownloadSettings settings = place.Settings();
    settings.UpdatePeriod = 1;
    ASSERT_EQ(S_OK, place.Start(settings, DownloadWorkplace::ClipTasks::StandIns));
    ASSERT_TRUE(place.log.Logged("Finish update shot list."));
    ASSERT_EQ(S_OK, place.manager->RequestShotDownload(newest, true, false));
    // Cycles that would dispatch it: reads of the feed by the registration and the update.
    const size_t pages = place.FeedPages();
    ASSERT_TRUE(Eventually([&] { return place.FeedPages() >= pages + 6; }));
    place.fake.ClearFaults();
    EXPECT_TRUE(place.events.Heard(std::to_string(newest) + " Downloaded"));
    ASSERT_EQ(S_OK, place.manager->Stop(-1));
    EXPECT_EQ(0u, place.MessagesWith("Not found clips"));
}
}  // namespace
