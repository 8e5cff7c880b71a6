// The controller's main loop against the fake cloud service, with the real
// repository and a view that records: login, the status monitor's page of
// cloud shots, the download monitor's list, the reset after a download stop.

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppResultCodes.h"
#include "app/core/CloudShotEntries.h"
#include "model/Service/PathComponent.h"
#include "tests/app/AppControllerFixture.h"

namespace {

namespace fs = std::filesystem;
using Corvane::AppController;
using Corvane::ApplicationSettings;
using Corvane::NetworkSettings;
using Corvane::ShotInfo;
using Corvane::ShotListRequest;
using Corvane::Model::Repository::ClipStatus;
using Corvane::Model::Service::ServiceState;
using corvane::test::Eventually;
using corvane::test::FakeCloudData;
using corvane::test::FakeCloudService;
using corvane::test::FakeFault;
using corvane::test::FakeRoute;
using corvane::test::FakeShot;
using corvane::test::RecordingView;
using corvane::test::ServeEventsUntil;
using Corvane::Model::Repository::IProxyDownloadShotData;
using Corvane::Model::Repository::TranscodeStatus;
using quenna::ComPtr;
using corvane::test::WriteFile;
using ViewStatus = Corvane::ShotStatus;
using StoredStatus = Corvane::Model::Repository::ShotStatus;

// Rows on one page of the view. With 20 shots per service page, the controller has to join five of
// them.
constexpr int RowsPerPage = 100;

// 120 shots at 20 a page make six service pages. The view's first page takes pages 1 to 5, its
// second has just the 20 shots of page 6.
FakeCloudService::Options ManyShots() {
    FakeCloudService::Options options;
    options.shotsPerPage = 20;
    options.data.shotCount = 120;
    return options;
}

// The service's shots newest first, as the status monitor's first page asks for them.
std::vector<FakeShot> NewestFirst(const FakeCloudData& data) {
    std::vector<FakeShot> shots = data.shots;
    // The sort is stable, so shots uploaded in the same second keep the order of the service's
    // data.
    std::stable_sort(shots.begin(), shots.end(),
                     [](const FakeShot& a, const FakeShot& b) { return a.uploaded.utcSeconds > b.uploaded.utcSeconds; });
    return shots;
}

// A number that occurs twice keeps its last row. Comparing the size of the map with the number of
// rows expected therefore also shows duplicates.
std::map<int32_t, ShotInfo> ByShotNumber(const std::vector<ShotInfo>& rows) {
    std::map<int32_t, ShotInfo> byNumber;
    for (const ShotInfo& row : rows) byNumber[row.shotNum] = row;
    return byNumber;
}

// The pages of the shot feed that were asked for, in order.
std::vector<int32_t> ShotFeedPages(const FakeCloudService& cloud) {
    std::vector<int32_t> pages;
    for (const corvane::test::RecordedRequest& request : cloud.Requests()) {
        // The service records every request, logins included. Only those for the shot feed say
        // which pages were read.
        if (request.path != "/rest/shots/atom") continue;
        // A request without a page item counts as page 1.
        int32_t page = 1;
        for (const auto& [name, value] : corvane::test::HttpTestServer::QueryItems(request.target)) {
            if (name == "page") page = std::stoi(value);
        }
        pages.push_back(page);
    }
    return pages;
}

// Service pages 6 to 10 hold the view's second page; the listing ends early
// at the last page the service has.
void ExpectPagesOfTheSecondViewPage(const std::vector<int32_t>& pages) {
    // The ASSERT leaves this helper alone, not the test that called it. It keeps front() off an
    // empty vector.
    ASSERT_FALSE(pages.empty());
    // The second view page begins after 100 rows, thus on service page 100 / 20 + 1 = 6. A lower
    // number would mean that the first view page was read as well.
    EXPECT_EQ(6, pages.front());
    for (const int32_t page : pages) EXPECT_TRUE(page >= 6 && page <= 10) << page;
}

// This sort key and order bring the newest upload first, the order NewestFirst builds to compare
// with.
ShotListRequest FirstPage() {
    ShotListRequest request;
    request.page = 1;
    request.sortKey = 1;
    request.sortOrder = 2;
    return request;
}

// Runs the controller against a fake cloud service of its own for each test, with 120 shots unless
// the test changes them. A list is loaded once an account is set, so tests prepare the repository
// and files before that.
class ShotListTest : public corvane::test::ControllerFixture {
protected:
    ShotListTest() : cloud_(ManyShots()) {}

    // Starts with the downloads folder and a web service that has no account yet.
    void StartWithoutAccount() {
        // The web service and the settings go in before Start. The main loop then runs but cannot
        // log in, which gives a test time to store shots and post requests before it sets an
        // account.
        FileWebService();
        ASSERT_EQ(S_OK, controller_->SetApplicationSettings(Downloads(downloads_)));
        ASSERT_EQ(S_OK, controller_->Start(Directories()));
    }

    // Waits until the status monitor's list has been enabled `times` times in all.
    bool ListsLoaded(size_t times) {
        // The count runs from the beginning of the test, so a second list is awaited with 2 and
        // not with 1. The wait serves GUI events, without which no row would reach the view.
        return ServeEventsUntil([&] { return view_.CountOf("SetShotListUpdateEnable") >= times; });
    }

    size_t LinesHolding(const std::string& text) const {
        size_t count = 0;
        // Counts lines, not occurrences. Callers compare two counts, because the log goes on over
        // several controllers.
        for (const std::string& line : log_->Lines()) count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    // The repository knows a shot by this address. StoreShot has to use the same form, or the
    // controller would not match the stored shot with its entry in the feed and would show it as
    // not stored.
    std::string ShotName(int32_t number) const { return cloud_.BaseUrl() + "/Shots/" + std::to_string(number); }

    FakeCloudService cloud_;
    // Initialised from a member of the base class, which is built before this one.
    const std::string downloads_ = program_.File("downloads");
};

// Checks the whole path of an entry, from the feed to the row. The row at position i must be the
// i-th newest shot, so the order over the seams between service pages is tested too.
TEST_F(ShotListTest, OnePageOfTheViewIsFilledFromFiveServicePages) {
    StartWithoutAccount();
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(cloud_)));
    ASSERT_TRUE(ListsLoaded(1));

    const std::vector<FakeShot> newest = NewestFirst(cloud_.Data());
    const std::vector<ShotInfo> rows = view_.Shots();
    ASSERT_EQ(static_cast<size_t>(RowsPerPage), rows.size());
    // The total counts what the service has, not the 100 rows shown. The view needs it to know
    // that there is a second page.
    EXPECT_EQ(120, view_.TotalShotCount());
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5}), ShotFeedPages(cloud_));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const FakeShot& shot = newest[i];
        const ShotInfo& row = rows[i];
        ASSERT_EQ(shot.number, row.shotNum);
        // -1 stands for a shot that the repository does not hold, as nothing was stored in this
        // test.
        EXPECT_EQ(-1, row.shotID);
        EXPECT_EQ(ViewStatus::None, row.status);
        EXPECT_EQ(shot.clips.front().globalClipId, row.globalClipID);
        EXPECT_EQ(shot.uploaded.AtomText(), row.uploadDate);
        EXPECT_EQ(shot.published.has_value(), row.isPublished);
        EXPECT_EQ(shot.uploaded.AtomText(), row.metadata.createDate);
        EXPECT_EQ(std::to_string(shot.number), row.metadata.media);  // the token after "id:"
        EXPECT_EQ("media: " + shot.media + " id: " + std::to_string(shot.number), row.metadata.memo);
        EXPECT_EQ(shot.author, row.metadata.author);
        EXPECT_EQ(shot.clips.front().clipName, row.metadata.clipName);
        // Fields that the service left out arrive as empty text, not as an error.
        EXPECT_EQ(shot.clips.front().metadata.userClipName.value_or(""), row.metadata.userClipName);
        EXPECT_EQ(shot.clips.front().metadata.shooter.value_or(""), row.metadata.shooter);
        EXPECT_EQ(static_cast<int32_t>(shot.clips.front().metadata.sceneNo), row.metadata.sceneNum);
        EXPECT_EQ("SN-" + std::to_string(shot.number), row.metadata.deviceSerialNumber);
        EXPECT_EQ("AVC High", row.metadata.videoCodec);
        EXPECT_EQ(30000u, row.metadata.frameRateNumerator);
        EXPECT_EQ(1001, row.metadata.frameRateDenominator);
        EXPECT_EQ(1, row.metadata.scanningMethod);  // "29.97i"
        EXPECT_TRUE(row.metadata.isDropFrame);
        EXPECT_EQ(48000, row.metadata.audioSamplingRate);
        EXPECT_EQ(2, row.metadata.audioChannels);
        EXPECT_EQ(shot.proxyForm ? "MP4" : "", row.metadata.proxyFormat);
        EXPECT_TRUE(row.thumbnailPath.empty());
    }

    // The rows reached the view on the GUI thread (the test's) only; every row asked for its thumbnail.
    const std::vector<std::string> calls = view_.Calls();
    // Index i means the same call in both lists, which ties each AddShot to the thread it ran on.
    const std::vector<std::thread::id> threads = view_.CallThreads();
    std::set<std::thread::id> rowThreads;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == "AddShot") rowThreads.insert(threads[i]);
    }
    EXPECT_EQ(1u, rowThreads.size());
    EXPECT_EQ(1u, rowThreads.count(std::this_thread::get_id()));
    const auto thumbnails = thumbnailManager_->Requests();
    // No image lies in the thumbnail folder, so each of the 100 rows asks for one, in the order of
    // the rows. The file name is made from the global clip id.
    ASSERT_EQ(static_cast<size_t>(RowsPerPage), thumbnails.size());
    EXPECT_EQ(newest[0].number, thumbnails[0].shotNumber);
    EXPECT_EQ(newest[0].clips.front().globalClipId + ".jpg", thumbnails[0].fileName);
    EXPECT_NE(std::string::npos, thumbnails[0].url.find(cloud_.BaseUrl()));
    EXPECT_FALSE(controller_->IsShotListUpdating());
}

// The status shown is worked out from the stored status, the clips on disk, the suspended mark,
// the queue and whether the download runs. The same shots are listed twice, stopped and running,
// to show which states depend on the last.
TEST_F(ShotListTest, TheStatusOfEachRowComesFromTheRepositoryAndTheDownloadManager) {
    using Clip = StoredClip;
    const Clip done{ClipStatus::Downloaded, 1000, "s/done.mp4", true};
    // Recorded as downloaded, with no file behind it. One such clip turns a downloaded shot into
    // Error.
    const Clip gone{ClipStatus::Downloaded, 1000, "s/gone.mp4", false};
    const Clip partly{ClipStatus::Downloading, 500, "s/part.mp4", false};
    const Clip untouched{ClipStatus::NotDownloaded, 0, "s/none.mp4", false};
    // Some rules the rows pin down: Error and Downloaded win over the suspended mark, which wins
    // over the queue. A stored request shows as None while the download is stopped, whereas a shot
    // that is queued but not stored shows Requested either way.
    const struct {
        const char* name;
        bool stored;
        StoredStatus status;
        bool suspended;
        std::vector<Clip> clips;
        bool queued;
        ViewStatus whileStopped;
        ViewStatus whileRunning;
    } cases[] = {
        {"not stored", false, StoredStatus::None, false, {}, false, ViewStatus::None, ViewStatus::None},
        {"not stored, queued", false, StoredStatus::None, false, {}, true, ViewStatus::Requested,
         ViewStatus::Requested},
        {"requested", true, StoredStatus::Requested, false, {untouched}, false, ViewStatus::None,
         ViewStatus::Requested},
        {"stored as none, queued", true, StoredStatus::None, false, {untouched}, true, ViewStatus::None,
         ViewStatus::Requested},
        {"partly downloaded", true, StoredStatus::Downloading, false, {done, partly}, false, ViewStatus::Downloading,
         ViewStatus::Downloading},
        {"downloading without bytes", true, StoredStatus::Downloading, false, {untouched}, false, ViewStatus::None,
         ViewStatus::Downloading},
        {"downloaded", true, StoredStatus::Downloaded, false, {done, done}, false, ViewStatus::Downloaded,
         ViewStatus::Downloaded},
        {"downloaded, a clip file gone", true, StoredStatus::Downloaded, false, {done, gone, done}, false,
         ViewStatus::Error, ViewStatus::Error},
        {"failed", true, StoredStatus::Error, false, {untouched}, false, ViewStatus::Error, ViewStatus::Error},
        {"suspended", true, StoredStatus::Requested, true, {partly}, true, ViewStatus::Suspended,
         ViewStatus::Suspended},
        {"suspended after it was downloaded", true, StoredStatus::Downloaded, true, {done}, false,
         ViewStatus::Downloaded, ViewStatus::Downloaded},
    };
    StartWithoutAccount();
    const std::vector<FakeShot> newest = NewestFirst(cloud_.Data());
    std::set<int32_t> queued;
    std::map<int32_t, int64_t> ids;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int32_t number = newest[i].number;
        if (cases[i].queued) queued.insert(number);
        if (!cases[i].stored) continue;
        // Each shot its own folder, so that missing files stay its own.
        std::vector<Clip> clips = cases[i].clips;
        for (Clip& clip : clips) clip.assetPath = std::to_string(number) + "/" + clip.assetPath;
        ids[number] = StoreShot(ShotName(number), cases[i].status, cases[i].suspended, downloads_, clips,
                                std::to_string(number));
    }
    // Set before the account, as the first list starts at the login and asks for the queue while
    // it builds its rows.
    downloadManager_->SetQueued(queued);

    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(cloud_)));
    ASSERT_TRUE(ListsLoaded(1));
    const std::map<int32_t, ShotInfo> stopped = ByShotNumber(view_.Shots());
    // Only the state of the fake is switched, no service is started. The second list of the same
    // page then differs from the first in that one respect.
    downloadManager_->state = ServiceState::Running;
    ASSERT_EQ(S_OK, controller_->RequestShotListUpdate(FirstPage()));
    ASSERT_TRUE(ListsLoaded(2));
    const std::map<int32_t, ShotInfo> running = ByShotNumber(view_.Shots());
    // Put back before the checks, since a failing ASSERT below would leave the test with the fake
    // still running.
    downloadManager_->state = ServiceState::Stopped;

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int32_t number = newest[i].number;
        ASSERT_EQ(1u, stopped.count(number));
        ASSERT_EQ(1u, running.count(number));
        EXPECT_EQ(cases[i].whileStopped, stopped.at(number).status);
        EXPECT_EQ(cases[i].whileRunning, running.at(number).status);
        const ShotInfo& row = stopped.at(number);
        EXPECT_EQ(cases[i].stored ? ids[number] : -1, row.shotID);
        if (!cases[i].stored) continue;
        EXPECT_EQ(static_cast<int32_t>(cases[i].clips.size()), row.totalClips);
        // A negative progress means that none is known. The list of downloaded shots differs, as
        // it reports 1.
        EXPECT_LT(row.progress, 0.0f);
        EXPECT_EQ(downloads_ + "/" + std::to_string(number), row.folderPath);
        // The files present up to the first one missing, in clip order.
        size_t present = 0;
        while (present < cases[i].clips.size() && cases[i].clips[present].onDisk) ++present;
        // Counting ends at the first gap. The clips done, gone, done give 1 although the third
        // file is there, and a lone clip without its file gives 0.
        ASSERT_EQ(present, row.clipFilePaths.size());
        for (const std::string& path : row.clipFilePaths) EXPECT_TRUE(fs::exists(path)) << path;
    }
}

// A shot that auto download will fetch shows Requested before it is stored or queued, as long as
// the download runs. Both lists show the same page, first with the manager stopped.
TEST_F(ShotListTest, UnstoredShotsOfTheAutoDownloadDaysShowRequestedWhileTheDownloadRuns) {
    ApplicationSettings settings = Downloads(downloads_);
    settings.isAutoDownloadEnabled = true;
    settings.startDate = {2024, 5, 9, 0, 0, 0, 0};
    settings.endDate = {2024, 5, 9, 0, 0, 0, 0};  // the whole day, up to 23:59:59
    // The steps of StartWithoutAccount are repeated, because that helper would start with settings
    // that have no auto download days.
    FileWebService();
    ASSERT_EQ(S_OK, controller_->SetApplicationSettings(settings));
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(cloud_)));
    ASSERT_TRUE(ListsLoaded(1));
    for (const ShotInfo& row : view_.Shots()) EXPECT_EQ(ViewStatus::None, row.status) << row.shotNum;

    downloadManager_->state = ServiceState::Running;
    ASSERT_EQ(S_OK, controller_->RequestShotListUpdate(FirstPage()));
    ASSERT_TRUE(ListsLoaded(2));
    downloadManager_->state = ServiceState::Stopped;
    const std::map<int32_t, ShotInfo> rows = ByShotNumber(view_.Shots());
    size_t requested = 0;
    for (const FakeShot& shot : NewestFirst(cloud_.Data())) {
        // The service has 120 shots and the page 100, so the last 20 have no row to check.
        if (rows.count(shot.number) == 0) continue;
        const bool onTheDay = shot.uploaded.DayText() == "20240509";
        requested += onTheDay ? 1 : 0;
        EXPECT_EQ(onTheDay ? ViewStatus::Requested : ViewStatus::None, rows.at(shot.number).status) << shot.number;
    }
    // Without this the loop would also pass if no shot of the page fell on the chosen day, and
    // would prove nothing.
    EXPECT_LT(0u, requested);
}

// Puts strange values into eight of the nine newest shots and stores the other one as a bystander.
// An unusable title costs the shot its row, a bad clip id only its thumbnail, and the rows around
// them stay as they are.
TEST_F(ShotListTest, HostileEntriesChangeNothingOutsideTheirRow) {
    const std::vector<FakeShot> newest = NewestFirst(cloud_.Data());
    const int32_t untitled = newest[0].number;
    const int32_t quoted = newest[1].number;
    const int32_t escaping = newest[2].number;
    const int32_t memoed = newest[3].number;
    const int32_t withThumbnail = newest[4].number;
    const int32_t withEmptyThumbnail = newest[5].number;
    const int32_t zeroed = newest[7].number;
    const int32_t longClipId = newest[8].number;
    // With ".jpg" this makes a name of 304 bytes, more than common file systems take for one file.
    const std::string longId(300, 'L');
    // Two-byte letters after one byte: a cut at 260 bytes would fall inside one.
    // The memo joins the first one ("media: ... id: ...") and this one; its
    // letters are placed so that byte 260 falls inside one of them.
    const std::string first = "media: " + newest[3].media + " id: " + std::to_string(memoed);
    // The filler puts the start of each letter on an odd offset. If the first memo has 21 bytes,
    // the second begins at 22, which is even, so one "x" moves the letters to 23, 25 and so on.
    // Byte 259 then begins a letter and byte 260 ends it.
    std::string longMemo = (first.size() + 1) % 2 == 0 ? "x" : "xy";
    for (int i = 0; i < 200; ++i) longMemo += "\xC3\xA4";
    // Done before the controller has an account, so the first list already meets these entries.
    cloud_.ChangeData([&](FakeCloudData& data) {
        data.FindShot(untitled)->title = "no number here";
        // Begins with a valid number, so a lenient parser would accept it. The rest would end a
        // quoted SQL text and delete the shots if it were pasted into a statement.
        data.FindShot(quoted)->title = std::to_string(quoted) + "'\"; DELETE FROM Shot; --";
        // A whole number, but no shot's: the shot list update never registers it.
        data.FindShot(zeroed)->title = "0";
        // Used as a file name, this id would lead out of the thumbnail folder.
        data.FindShot(escaping)->clips.front().globalClipId = "../escape";
        data.FindShot(memoed)->memos = {longMemo, "second \xE6\x97\xA5\xE6\x9C\xAC memo"};
        data.FindShot(longClipId)->clips.front().globalClipId = longId;
    });
    const std::string thumbnails = Directories().thumbnailDirectory;
    const std::string kept = thumbnails + "/" + cloud_.Data().FindShot(withThumbnail)->clips.front().globalClipId + ".jpg";
    const std::string empty =
        thumbnails + "/" + cloud_.Data().FindShot(withEmptyThumbnail)->clips.front().globalClipId + ".jpg";
    // Where the thumbnail manager keeps an image whose name would be too long for one.
    const std::string shortened = thumbnails + "/" + Corvane::Model::Service::SafePathComponent(longId + ".jpg");
    // Two images with content and one empty file: the first two are to be shown as they are, while
    // the empty one is to be deleted and asked for again.
    WriteFile(kept, "image");
    WriteFile(empty, "");
    WriteFile(shortened, "image");
    // Where "../escape.jpg" would reach from the thumbnail folder: an empty file, as a broken download leaves.
    WriteFile(program_.File("escape.jpg"), "");

    StartWithoutAccount();
    // Gives the DELETE in the title above something to destroy. Its row and the count at the end
    // show that the table is unharmed.
    const int64_t bystander = StoreShot(ShotName(newest[6].number), StoredStatus::Downloaded, false, downloads_,
                                        {{ClipStatus::Downloaded, 10, "b/c.mp4", true}});
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(cloud_)));
    ASSERT_TRUE(ListsLoaded(1));

    const std::map<int32_t, ShotInfo> rows = ByShotNumber(view_.Shots());
    // A title that only begins with a number is no shot number either, nor 0.
    EXPECT_EQ(static_cast<size_t>(RowsPerPage - 3), rows.size());
    // The page had 100 entries and three were skipped, leaving 97 rows. The gap is not filled from
    // the next page.
    EXPECT_EQ(0u, rows.count(untitled));
    EXPECT_EQ(0u, rows.count(quoted));
    EXPECT_EQ(0u, rows.count(zeroed));
    EXPECT_EQ(0u, rows.count(0));
    EXPECT_TRUE(log_->Holds("Skipped a shot entry whose title is not a shot number. : Title=0"));
    EXPECT_TRUE(log_->Holds("Skipped a shot entry whose title is not a shot number"));
    EXPECT_EQ(1u, rows.count(escaping));
    EXPECT_TRUE(rows.at(escaping).thumbnailPath.empty());
    // An empty thumbnail is normally removed. That this empty file survives shows that the id was
    // refused before any path was made from it.
    EXPECT_TRUE(fs::exists(program_.File("escape.jpg")));
    EXPECT_TRUE(log_->Holds("Skipped the thumbnail of shot " + std::to_string(escaping)));

    const std::string& memo = rows.at(memoed).metadata.memo;
    // The limit falls inside a letter, so the cut moves back by one byte. More than one byte short
    // would mean that too much was dropped.
    EXPECT_LE(memo.size(), Corvane::MemoLimit);
    EXPECT_GE(memo.size(), Corvane::MemoLimit - 1);
    // Converting to QString and back replaces broken UTF-8 with another character. Equal text
    // therefore proves that no letter was cut in half.
    EXPECT_EQ(memo, QString::fromUtf8(memo.data(), static_cast<int>(memo.size())).toStdString());
    EXPECT_EQ(std::to_string(memoed), rows.at(memoed).metadata.media);

    EXPECT_EQ(kept, rows.at(withThumbnail).thumbnailPath);
    EXPECT_EQ(shortened, rows.at(longClipId).thumbnailPath);
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(empty));
    std::set<int32_t> requested;
    // Shots whose image was found, and those whose id or title is unusable, must not be in this
    // set. The shot with the empty file must be.
    for (const auto& request : thumbnailManager_->Requests()) requested.insert(request.shotNumber);
    EXPECT_EQ(0u, requested.count(withThumbnail));
    EXPECT_EQ(0u, requested.count(longClipId)) << "found where it was kept";
    EXPECT_EQ(1u, requested.count(withEmptyThumbnail));
    EXPECT_EQ(0u, requested.count(escaping));
    EXPECT_EQ(0u, requested.count(quoted));
    EXPECT_EQ(0u, requested.count(0));

    // The repository still holds what it held, and reads it for the right row.
    EXPECT_EQ(bystander, rows.at(newest[6].number).shotID);
    EXPECT_EQ(ViewStatus::Downloaded, rows.at(newest[6].number).status);
    int64_t count = 0;
    EXPECT_EQ(S_OK, repository_->CountShots(&count));
    EXPECT_EQ(1, count);
}

// A failed login does not end the main loop. The first case needs new settings to recover, the
// second comes right by itself once the service answers again.
TEST_F(ShotListTest, AFailedLoginIsTriedAgainAfterItsPauseAndThenListsTheShots) {
    const struct {
        const char* name;
        std::string password;
        bool serviceDownOnce;
    } cases[] = {
        {"wrong password, then the right one", "not-the-password", false},
        {"service down, then up", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own service, view and controller, while log and repository are shared.
        // That is why the failures are counted from a starting value.
        FakeCloudService cloud(ManyShots());
        // The service answers 503 to one request on the login route and then works, so the next
        // attempt has to succeed without any help from outside.
        if (c.serviceDownOnce) {
            FakeFault down;
            down.status = 503;
            down.times = 1;
            cloud.SetFault({FakeRoute::Services}, down);
        }
        const size_t failuresBefore = LinesHolding("Failed to login server.");
        RecordingView view;
        AppController controller(&view);
        for (IUnknown* collaborator : std::initializer_list<IUnknown*>{logManager_.Get(), repository_.Get()}) {
            controller.AddDependency(collaborator);
        }
        ComPtr<Corvane::SDK::IWebService> web = corvane::test::Create<Corvane::SDK::IWebService>(
            CorvaneSDK_CreateInstance, Corvane::SDK::CLSID_WebService);
        web->SetHttpClient(
            corvane::test::Create<quenna::net::IHttpClient>(Quenna_CreateInstance, quenna::CLSID_QtHttpClient).Get());
        controller.AddDependency(web.Get());
        // An empty password stands for the service's own one: the second case goes on to log in
        // without being given another.
        ASSERT_EQ(S_OK, controller.SetNetworkSettings(Account(cloud, c.password)));
        ASSERT_EQ(S_OK, controller.Start(Directories()));

        ASSERT_TRUE(Eventually([&] { return LinesHolding("Failed to login server.") > failuresBefore; }));
        EXPECT_FALSE(view.WasCalled("DisableShotList"));
        // No page may be asked for before the login has succeeded.
        EXPECT_TRUE(ShotFeedPages(cloud).empty());
        if (!c.password.empty()) {
            // The new password is set while the controller is between two attempts, so it has to
            // be used by the next one.
            ASSERT_EQ(S_OK, controller.SetNetworkSettings(Account(cloud)));
        }
        ASSERT_TRUE(ServeEventsUntil([&] { return view.CountOf("SetShotListUpdateEnable") == 1; }));
        EXPECT_EQ(static_cast<size_t>(RowsPerPage), view.CountOf("AddShot"));
        // The controller calls the view through a plain pointer, so its threads are ended while
        // the view still exists.
        EXPECT_TRUE(controller.Stop(UINT32_MAX));
        // Neither the wrong nor the right password may appear in any line, failed logins included.
        for (const std::string& line : log_->Lines()) {
            EXPECT_EQ(std::string::npos, line.find("not-the-password")) << line;
            EXPECT_EQ(std::string::npos, line.find(cloud.GetOptions().password)) << line;
        }
        // The next pass starts a new controller on the same repository and should find it closed.
        repository_->Close();
    }
}

// Login works but the shot feed keeps answering 503. The controller tries again and again, shows
// one message for the whole series, and can be stopped in the middle of it.
TEST_F(ShotListTest, AServiceThatCannotBeReachedIsToldOnceAndStopEndsTheRetries) {
    cloud_.SetFault({FakeRoute::ShotFeed}, FakeFault{503});
    StartWithoutAccount();
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(cloud_)));
    // Three requests mean at least two retries, enough to show a second message if each failure
    // brought one.
    ASSERT_TRUE(Eventually([&] { return ShotFeedPages(cloud_).size() >= 3; }));
    ASSERT_TRUE(ServeEventsUntil([&] { return !view_.PopupMessages().empty(); }));
    EXPECT_EQ(1u, view_.PopupMessages().size());
    // The list counts as updating through the pauses between attempts, not just while a request is
    // out.
    EXPECT_TRUE(controller_->IsShotListUpdating());

    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(controller_->Stop(UINT32_MAX));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    // The time goes into the test report only. No limit is checked, so a slow machine does not
    // fail the test.
    RecordProperty("stop_during_retries_ms", static_cast<int>(took.count()));
    EXPECT_FALSE(controller_->IsShotListUpdating());
    // Ending the list posts the call that enables the view again. It is still queued when Stop
    // returns and arrives once events are served.
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.WasCalled("SetShotListUpdateEnable"); }));
    EXPECT_EQ(1u, view_.CountOf("SetShotListUpdateEnable"));
    EXPECT_EQ(1u, view_.PopupMessages().size());
    EXPECT_EQ(0u, view_.CountOf("AddShot"));
}

// The account is changed while a list is being read. Rows from the old service must not mix with
// those of the new one, even though the old answer may still be on its way.
TEST_F(ShotListTest, NewNetworkSettingsEndTheRunningListBeforeTheyReachTheWebService) {
    FakeFault slow;
    // The delay holds the first list at its first page long enough for the new settings to arrive
    // during it.
    slow.delay = std::chrono::milliseconds(300);
    cloud_.SetFault({FakeRoute::ShotFeed}, slow);
    FakeCloudService::Options otherOptions;
    // Another seed and 30 shots, so that the two services can be told apart by count and by
    // number.
    otherOptions.data.seed = 7;
    otherOptions.data.shotCount = 30;
    FakeCloudService other(otherOptions);
    StartWithoutAccount();
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(cloud_)));
    // Waits for the first request to reach the service. Otherwise the settings could change before
    // there was a list to end.
    ASSERT_TRUE(Eventually([&] { return !ShotFeedPages(cloud_).empty(); }));

    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(other)));
    // Two, because the list that was broken off also enables the view when it ends.
    ASSERT_TRUE(ListsLoaded(2));
    // The first list ended at its first row; every row shown is the other service's.
    EXPECT_EQ(30u, view_.CountOf("AddShot"));
    EXPECT_EQ(30, view_.TotalShotCount());
    std::set<int32_t> otherNumbers;
    for (const FakeShot& shot : other.Data().shots) otherNumbers.insert(shot.number);
    for (const ShotInfo& row : view_.Shots()) EXPECT_EQ(1u, otherNumbers.count(row.shotNum)) << row.shotNum;
}

// A waiting request is replaced by a newer one. If both were kept, the feed would be asked for
// service page 1 before page 6.
TEST_F(ShotListTest, OnlyTheLastOfTwoRequestsIsListed) {
    StartWithoutAccount();
    ShotListRequest second = FirstPage();
    second.page = 2;
    ASSERT_EQ(S_OK, controller_->RequestShotListUpdate(FirstPage()));
    ASSERT_EQ(S_OK, controller_->RequestShotListUpdate(second));
    // Posted while logged out: listed after the login.
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(cloud_)));
    ASSERT_TRUE(ListsLoaded(1));
    ExpectPagesOfTheSecondViewPage(ShotFeedPages(cloud_));
    EXPECT_EQ(20u, view_.Shots().size());  // the service's last 20 shots
    // Position 100 in the newest-first order is the first row of the second view page, counting
    // from 0.
    EXPECT_EQ(NewestFirst(cloud_.Data())[100].number, view_.Shots().front().shotNum);
}

// The download monitor's list needs the repository and the disk alone. Eight stored shots show how
// combine state, transcode state and files make up the one status in the row.
TEST_F(ShotListTest, TheDownloadedShotListComesFromTheRepositoryWithoutALogin) {
    // The order of precedence in the rows: a clip file that is gone gives Error whatever else is
    // stored. After that a running transcode wins over Combined, and Combined wins over a finished
    // transcode.
    const struct {
        const char* name;
        StoredStatus combine;
        TranscodeStatus transcode;
        bool clipOnDisk;
        bool combinedFileOnDisk;
        ViewStatus status;
    } cases[] = {
        {"downloaded", StoredStatus::None, TranscodeStatus::None, true, false, ViewStatus::None},
        {"combine requested", StoredStatus::Requested, TranscodeStatus::None, true, false, ViewStatus::Requested},
        {"combining", StoredStatus::Combining, TranscodeStatus::None, true, false, ViewStatus::Combining},
        {"combined", StoredStatus::Combined, TranscodeStatus::None, true, true, ViewStatus::Combined},
        {"combined and transcoded", StoredStatus::Combined, TranscodeStatus::Transcoded, true, true,
         ViewStatus::Combined},
        {"combined, transcoding", StoredStatus::Combined, TranscodeStatus::Transcoding, true, true,
         ViewStatus::Transcoding},
        {"transcoded", StoredStatus::None, TranscodeStatus::Transcoded, true, false, ViewStatus::Transcoded},
        {"a clip file gone", StoredStatus::Combined, TranscodeStatus::None, false, true, ViewStatus::Error},
    };
    FileWebService();
    NetworkSettings withoutUser = Account(cloud_);
    // Without a user id there is no login, so whatever is listed cannot have come from the
    // service.
    withoutUser.userID.clear();
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(withoutUser));
    ASSERT_EQ(S_OK, controller_->SetApplicationSettings(Downloads(downloads_)));
    ASSERT_EQ(S_OK, controller_->Start(Directories()));
    // This is the list of the start, read while the repository was still empty. The one asked for
    // below is therefore the second.
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.WasCalled("SetDownloadedShotListUpdateEnable"); }));

    const std::string thumbnails = Directories().thumbnailDirectory;
    // Leads from the id given by the repository back to the case, so the checks in the loop do not
    // depend on the order of the rows.
    std::map<int64_t, size_t> caseOfShot;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int32_t number = 2000 + static_cast<int32_t>(i);
        const std::string folder = "day/" + std::to_string(number);
        const int64_t id = StoreShot(ShotName(number), StoredStatus::Downloaded, false, downloads_,
                                     {{ClipStatus::Downloaded, 10, folder + "/c.mp4", cases[i].clipOnDisk}}, folder);
        ComPtr<IProxyDownloadShotData> shot;
        ASSERT_EQ(S_OK, repository_->CreateDataAs(Corvane::Model::Repository::ProxyDownloadShotType,
                                                  IProxyDownloadShotData::Iid, shot.PutVoid()));
        // The id joins this record to the shot stored just above, whose clips decide whether files
        // are gone.
        shot->SetShotID(id);
        shot->SetName(ShotName(number).c_str());
        shot->SetGlobalClipID(("G" + std::to_string(number)).c_str());
        shot->SetStatus(cases[i].combine);
        shot->SetTranscodeStatus(cases[i].transcode);
        shot->SetAssetPath(folder.c_str());
        shot->SetFileName("all.mp4");
        ASSERT_EQ(S_OK, repository_->SaveDownloadShot(shot.Get()));
        if (cases[i].combinedFileOnDisk) WriteFile(downloads_ + "/" + folder + "/all.mp4");
        caseOfShot[id] = i;
    }
    WriteFile(thumbnails + "/G2000.png", "image");
    // The second shot has an image in two formats, which fixes which one is taken: the .bmp comes
    // before the .png. The third has none and must get an empty path.
    WriteFile(thumbnails + "/G2001.bmp", "image");
    WriteFile(thumbnails + "/G2001.png", "image");

    ASSERT_EQ(S_OK, controller_->RequestDownloadedShotListUpdate(FirstPage()));
    ASSERT_TRUE(ServeEventsUntil([&] { return view_.CountOf("SetDownloadedShotListUpdateEnable") == 2; }));
    const std::vector<ShotInfo> rows = view_.DownloadedShots();
    ASSERT_EQ(std::size(cases), rows.size());
    for (const ShotInfo& row : rows) {
        ASSERT_EQ(1u, caseOfShot.count(row.shotID));
        const auto& c = cases[caseOfShot[row.shotID]];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status, row.status);
        EXPECT_EQ(2000 + static_cast<int32_t>(caseOfShot[row.shotID]), row.shotNum);
        // Follows from the record and the combined file, not from the status shown. The last case
        // is Error because of its clip and still counts as combined.
        EXPECT_EQ(c.combine == StoredStatus::Combined && c.combinedFileOnDisk, row.combineStatus);
        EXPECT_EQ(1.0f, row.progress);
        EXPECT_EQ(-1, row.totalClips);
    }
    // From here the rows are addressed by position and are expected in the order in which they
    // were stored, so rows[3] is the combined shot 2003.
    EXPECT_EQ(thumbnails + "/G2000.png", rows[0].thumbnailPath);
    EXPECT_EQ(thumbnails + "/G2001.bmp", rows[1].thumbnailPath);
    EXPECT_TRUE(rows[2].thumbnailPath.empty());
    EXPECT_EQ(downloads_ + "/day/2003/all.mp4", rows[3].combinedFilePath);

    // Without a user id nothing went to the service.
    EXPECT_TRUE(cloud_.Requests().empty());
    EXPECT_FALSE(view_.WasCalled("DisableShotList"));
    EXPECT_TRUE(log_->Holds("Downloaded shot list update finished."));
}

// When a download stops, shots that were merely waiting must lose their Requested mark in the
// view. The controller reads the shown page again from the service and resets all but the shots
// with a state worth keeping.
TEST_F(ShotListTest, AfterADownloadStopEveryShotOfTheShownPageThatWasOnlyQueuedGoesBackToNone) {
    StartWithoutAccount();
    ShotListRequest shown = FirstPage();
    shown.page = 2;
    // The second page is shown on purpose: a reset that worked on the first page would touch the
    // wrong shots.
    ASSERT_EQ(S_OK, controller_->RequestShotListUpdate(shown));
    ASSERT_EQ(S_OK, controller_->SetNetworkSettings(Account(cloud_)));
    ASSERT_TRUE(ListsLoaded(1));
    const std::vector<FakeShot> newest = NewestFirst(cloud_.Data());
    // The page shows shots 100 to 119 of the newest first; a downloaded and a
    // suspended one stand in the middle.
    const int32_t downloaded = newest[103].number;
    const int32_t suspended = newest[105].number;
    StoreShot(ShotName(downloaded), StoredStatus::Downloaded, false, downloads_, {});
    StoreShot(ShotName(suspended), StoredStatus::Requested, true, downloads_, {});
    // Stored as requested but not suspended, so it counts as merely queued and has to be reset
    // like the shots that are not stored at all.
    StoreShot(ShotName(newest[107].number), StoredStatus::Requested, false, downloads_, {});
    // Drops the requests of the list above, so that the pages checked next are those read by the
    // reset.
    cloud_.ClearRequests();

    EXPECT_TRUE(controller_->ResetShotStatusesAfterStop());
    ExpectPagesOfTheSecondViewPage(ShotFeedPages(cloud_));
    std::vector<int> expected;
    // The page holds 20 shots. Without the downloaded and the suspended one, 18 remain, in the
    // order of the page.
    for (size_t i = 100; i < newest.size(); ++i) {
        if (newest[i].number != downloaded && newest[i].number != suspended) expected.push_back(newest[i].number);
    }
    // The resets reach the view through the GUI thread's events.
    EXPECT_TRUE(ServeEventsUntil([&] { return view_.StatusChanges().size() >= expected.size(); }));
    std::vector<int> reset;
    for (const auto& [number, status] : view_.StatusChanges()) {
        EXPECT_EQ(ViewStatus::None, status);
        reset.push_back(number);
    }
    // Comparing the whole vectors also catches a shot that is reset twice or out of order, which
    // the wait above would let through.
    EXPECT_EQ(expected, reset);

    cloud_.SetFault({FakeRoute::ShotFeed}, FakeFault{500});
    // If the page cannot be read, the result is false and the failure is logged, so a caller can
    // tell that the marks were not reset.
    EXPECT_FALSE(controller_->ResetShotStatusesAfterStop());
    EXPECT_TRUE(log_->Holds("Failed to get shot list from server."));
}

// CutUtf8 takes its limit in bytes and steps back to the last whole letter. The text of five bytes
// below, one letter of one byte and two of two, keeps three at limit 4, as the fourth byte is half
// a letter. At limit 3 nothing more is lost.
TEST(CloudShotEntryTexts, MemosAreCutAtACodePointBoundary) {
    const struct {
        const char* name;
        std::string text;
        size_t limit;
        std::string cut;
    } cases[] = {
        {"short", "abc", 5, "abc"},
        {"ascii", "abcdef", 4, "abcd"},
        {"inside a two-byte letter", "a\xC3\xA4\xC3\xB6", 4, "a\xC3\xA4"},
        {"after a two-byte letter", "a\xC3\xA4\xC3\xB6", 3, "a\xC3\xA4"},
        {"inside a four-byte letter", "\xF0\x9F\x98\x80z", 3, ""},
        {"inside a three-byte letter", "ab\xE6\x97\xA5", 4, "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.cut, Corvane::CutUtf8(c.text, c.limit)) << c.name;
}

// An id may hold ASCII letters, digits, dots, hyphens and underscores. Of the names made of dots,
// "." and ".." are refused because they mean folders, while "..." is an ordinary name. Separators
// of both kinds, blanks and line breaks are refused as well.
TEST(CloudShotEntryTexts, OnlyPlainClipIdsBecomeFileNames) {
    const struct {
        const char* text;
        bool plain;
    } cases[] = {
        {"CLIP-0a1B_2.3", true}, {"", false},        {".", false},          {"..", false},
        {"../escape", false},    {"a/b", false},     {"a\\b", false},       {"id with blank", false},
        {"\xC3\xA4", false},     {"...", true},      {"a\nb", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.plain, Corvane::IsPlainFileName(c.text)) << c.text;
}

// The text is matched exactly: "29.970" is not taken for "29.97", and 24 has no pair at all. The
// rates ending in fractions give a numerator over 1001, so 30000 / 1001 is about 29.97.
TEST(CloudShotEntryTexts, FrameRatesWithAFixedPair) {
    const struct {
        const char* rate;
        bool known;
        uint32_t numerator;
        int32_t denominator;
    } cases[] = {
        {"29.97", true, 30000, 1001}, {"23.98", true, 24000, 1001}, {"59.94", true, 60000, 1001},
        {"25", true, 25, 1},          {"50", true, 50, 1},          {"24", false, 0, 0},
        {"", false, 0, 0},            {"29.970", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Set to 0 for each case. An unknown rate must leave them so, and a value from the case
        // before cannot hide a missing result.
        uint32_t numerator = 0;
        int32_t denominator = 0;
        EXPECT_EQ(c.known, Corvane::FrameRateOf(c.rate, numerator, denominator)) << c.rate;
        EXPECT_EQ(c.numerator, numerator) << c.rate;
        EXPECT_EQ(c.denominator, denominator) << c.rate;
    }
}

}  // namespace
