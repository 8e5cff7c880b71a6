// The thumbnail download manager against the fake cloud service: the
// request a shot entry makes, the images that arrive and are reported, and
// what a failed or stopped download leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/ModelResultCodes.h"
#include "model/Service/IThumbnailDownloadManager.h"
#include "model/Service/IVeltroWebServiceSetter.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/element/ClipElementInterfaces.h"
#include "sdk/element/DataElementInterfaces.h"
#include "tests/model/Service/CloudServiceTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using corvane::test::Eventually;
using corvane::test::FakeCloudService;
using corvane::test::FakeFault;
using corvane::test::FakeFaultPlace;
using corvane::test::FakeRoute;
using corvane::test::FolderNames;
using corvane::test::HttpFault;
using corvane::test::HttpTestServer;
using quenna::ComPtr;
using Lines = std::vector<std::string>;

// Tests the thumbnail download manager end to end against a local fake of the cloud service. The
// fixture lists the fake's shots once, and the tests turn those entries, or a number, URL and name
// of their own, into requests. Workers fetch each icon into the thumbnail folder, and a finished
// image reaches this listener as "number path". Faults set on the fake make single files, or the
// whole file route, refuse or stall. Since downloads run beside the test, reports and log lines
// are awaited before the folder is examined.
class DownloadedThumbnails final : public IThumbnailDownloadEventListener {
public:
    void OnThumbnailDownloaded(int32_t shotNumber, const char* filePath) override {
        happenings_.Add(std::to_string(shotNumber) + " " + filePath);
    }
    Lines List() const { return happenings_.List(); }

private:
    corvane::test::Happenings happenings_;
};

// The fake service, the web service, the root folder and the log come from CloudWorkplace. As a
// base class it is built before the fields here, which use root, and destroyed after them.
class ThumbnailDownloadTest : public ::testing::Test, protected corvane::test::CloudWorkplace {
protected:
    // Static, because it is called for the base class's argument, before the fixture itself
    // exists. Six shots give each of the six entry cases in the first test a shot of its own.
    static FakeCloudService::Options Options() {
        FakeCloudService::Options options;
        options.data.shotCount = 6;
        return options;
    }

    ThumbnailDownloadTest() : CloudWorkplace(Options()) {
        EXPECT_EQ(S_OK, CorvaneModel_CreateInstance(CLSID_ThumbnailDownloadManager, IThumbnailDownloadManager::Iid,
                                                    manager_.PutVoid()));
        // Oldest first, every page.
        EXPECT_TRUE(SUCCEEDED(webService->GetShotList(1, -1, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1,
                                                      nullptr, nullptr, entries_.Put(), nullptr)));
    }
    // Ends the workers while the listener and the fake service still exist. A test may have
    // stopped the manager already; it is then stopped a second time.
    ~ThumbnailDownloadTest() override { manager_->Stop(-1); }

    // Everything is handed over before the manager starts, since it refuses settings and a
    // listener while it runs. The web service goes in through a separate interface of the same
    // object. A parallel value of 0 still gives one worker.
    void Start(int32_t parallel) {
        ASSERT_TRUE(HandLog(manager_.Get()));
        ASSERT_EQ(S_OK, manager_->SetEventListener(&downloaded_));
        ASSERT_EQ(S_OK, manager_->SetSettings({fake.BaseUrl(), folder_, parallel}));
        ComPtr<IVeltroWebServiceSetter> setter;
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(manager_.Get(), setter.Put()));
        ASSERT_EQ(S_OK, setter->SetWebService(webService.Get()));
        ASSERT_EQ(S_OK, manager_->Start());
    }

    // The shot entry at index of the list, oldest first.
    ComPtr<Corvane::SDK::IShotEntryElement> Entry(int32_t index) const {
        ComPtr<Corvane::SDK::IShotEntryElement> entry;
        EXPECT_EQ(S_OK, quenna::QueryInterfaceAs(entries_->GetItem(index), entry.Put()));
        return entry;
    }
    // Needs an entry with its title: std::stoi throws on an empty one.
    static int32_t NumberOf(Corvane::SDK::IShotEntryElement& entry) { return std::stoi(entry.GetTitle()); }
    // Follows content and clip without a check, so it may be called only while the entry still has
    // both.
    static std::string GlobalClipIdOf(Corvane::SDK::IShotEntryElement& entry) {
        return entry.GetContent()->GetClip()->GetGlobalClipID();
    }
    // The icon of the shot's first clip, as the fake serves it.
    corvane::test::FakeFile IconOf(int32_t shotNumber) const {
        // The data is kept in a local copy while its files are searched, and the icon is returned
        // by value, so nothing refers to the copy afterwards. The shot must exist and have a clip.
        const corvane::test::FakeCloudData data = fake.Data();
        for (const corvane::test::FakeFile& file : data.FindShot(shotNumber)->clips.front().files) {
            if (file.kind == "ICON") return file;
        }
        return {};
    }

    const std::string folder_ = root.File("thumbnail");
    DownloadedThumbnails downloaded_;
    ComPtr<Corvane::SDK::IDataElementList> entries_;
    ComPtr<IThumbnailDownloadManager> manager_;
};

TEST_F(ThumbnailDownloadTest, EachEntryMakesOneRequestNamedAfterItsClipAndItsImageArrivesWhole) {
    struct EntryCase {
        const char* name;
        std::function<void(Corvane::SDK::IShotEntryElement&)> change;
        HRESULT requested;
        const char* extension;  // of the file; null: no file
    };
    // The extension follows the type of the icon, not its URL, and an unknown type still gives a
    // valid request. An entry without icon, clip or title is refused, so three of the six cases
    // produce a file.
    const EntryCase cases[] = {
        {"a JPEG icon", [](auto&) {}, S_OK, ".jpg"},
        {"a bitmap icon", [](auto& entry) { entry.GetIcon()->SetType("image/bmp"); }, S_OK, ".bmp"},
        {"another image type: no extension", [](auto& entry) { entry.GetIcon()->SetType("image/png"); }, S_OK, ""},
        {"no icon", [](auto& entry) { entry.RemoveIcon(); }, E_INVALIDARG, nullptr},
        {"no clip in the content", [](auto& entry) { entry.RemoveContent(); }, E_INVALIDARG, nullptr},
        {"no title", [](auto& entry) { entry.SetTitle(""); }, E_INVALIDARG, nullptr},
    };
    Lines expectedFiles;
    Lines expectedReports;
    int32_t index = 0;
    // Requests are taken while stopped, and wait for the start.
    for (const EntryCase& c : cases) {
        ComPtr<Corvane::SDK::IShotEntryElement> entry = Entry(index++);
        // Number and name are read before the change: afterwards the content or the title they
        // come from may be gone.
        const int32_t number = NumberOf(*entry);
        const std::string name = GlobalClipIdOf(*entry) + (c.extension != nullptr ? c.extension : "");
        c.change(*entry);
        EXPECT_EQ(c.requested, manager_->RequestThumbnailDownloads(entry.Get())) << c.name;
        if (c.extension == nullptr) continue;
        expectedFiles.push_back(name);
        expectedReports.push_back(std::to_string(number) + " " + folder_ + "/" + name);
    }
    EXPECT_EQ(E_POINTER, manager_->RequestThumbnailDownloads(nullptr));
    // While the first request of a shot waits, a second one adds nothing.
    const int32_t first = NumberOf(*Entry(0));
    // The call succeeds although it is dropped: shot and not URL or name decides what counts as a
    // repeat. That "/elsewhere" is never requested, checked at the end, proves it.
    EXPECT_EQ(S_OK, manager_->RequestThumbnailDownload(first, (fake.BaseUrl() + "/elsewhere").c_str(), "other.jpg"));

    Start(2);
    const Lines reports = corvane::test::AwaitLines([this] { return downloaded_.List(); }, expectedReports.size());
    // Two workers may finish in either order, so the reports are compared as multisets.
    EXPECT_EQ((std::multiset<std::string>(expectedReports.begin(), expectedReports.end())),
              (std::multiset<std::string>(reports.begin(), reports.end())));
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(expectedFiles, FolderNames(folder_));
    // Entry 0 kept its JPEG icon, so its file ends in .jpg. Every byte is compared, not just the
    // size, to show that the image arrived whole.
    EXPECT_EQ(HttpTestServer::GeneratedBytes(0, IconOf(first).generatedSize), corvane::test::ReadFile(folder_ + "/" + GlobalClipIdOf(*Entry(0)) + ".jpg"));
    EXPECT_EQ(0U, RequestsOf("/elsewhere"));
}

TEST_F(ThumbnailDownloadTest, ANameFromOutsideStaysInsideTheThumbnailFolderAndAShotMayBeFetchedAgain) {
    Start(0);  // one worker
    ComPtr<Corvane::SDK::IShotEntryElement> entry = Entry(0);
    const int32_t number = NumberOf(*entry);
    const std::string url = entry->GetIcon()->GetSrc();
    // The slash becomes an underscore, which turns "../escaped.jpg" into ".._escaped.jpg". Taken
    // literally, the name would lead out of the thumbnail folder to escaped.jpg in root, the place
    // checked below.
    ASSERT_EQ(S_OK, manager_->RequestThumbnailDownload(number, url.c_str(), "../escaped.jpg"));
    EXPECT_EQ(Lines{std::to_string(number) + " " + folder_ + "/.._escaped.jpg"},
              corvane::test::AwaitLines([this] { return downloaded_.List(); }, 1));
    EXPECT_FALSE(fs::exists(root.File("escaped.jpg")));
    // Dispatched already: the same shot is fetched again.
    ASSERT_EQ(S_OK, manager_->RequestThumbnailDownload(number, url.c_str(), "again.jpg"));
    EXPECT_EQ(2U, corvane::test::AwaitLines([this] { return downloaded_.List(); }, 2).size());
    EXPECT_EQ((Lines{".._escaped.jpg", "again.jpg"}), FolderNames(folder_));
    // A null URL is a pointer error, an empty file name an invalid argument.
    EXPECT_EQ(E_POINTER, manager_->RequestThumbnailDownload(number, nullptr, "a.jpg"));
    EXPECT_EQ(E_INVALIDARG, manager_->RequestThumbnailDownload(number, url.c_str(), ""));
}

TEST_F(ThumbnailDownloadTest, AFailedOrStoppedDownloadLeavesNoFileAndIsNotReported) {
    ComPtr<Corvane::SDK::IShotEntryElement> failing = Entry(0);
    ComPtr<Corvane::SDK::IShotEntryElement> stalling = Entry(1);
    const std::string failingFile = folder_ + "/" + GlobalClipIdOf(*failing) + ".jpg";
    const std::string stallingFile = folder_ + "/" + GlobalClipIdOf(*stalling) + ".jpg";
    // Refused for good (a 5xx answer would be asked again).
    fake.SetFault(FakeFaultPlace(FakeRoute::File, 0, IconOf(NumberOf(*failing)).name), FakeFault{404});
    FakeFault stall;
    // The answer starts normally, sends 1000 bytes and then hangs, which leaves a partly written
    // file for the stop to deal with.
    stall.transfer = HttpFault::Stall;
    stall.afterBytes = 1000;
    // Each fault is bound to the name of one icon, so the failing and the stalling download do not
    // affect each other.
    fake.SetFault(FakeFaultPlace(FakeRoute::File, 0, IconOf(NumberOf(*stalling)).name), stall);
    Start(2);

    ASSERT_EQ(S_OK, manager_->RequestThumbnailDownloads(failing.Get()));
    // The failure is awaited in the log first; before that, a missing file could just mean that
    // the download had not begun.
    EXPECT_TRUE(log.Logged("Failed to download thumbnail. : ShotNumber=" + std::to_string(NumberOf(*failing))));
    EXPECT_FALSE(fs::exists(failingFile));

    ASSERT_EQ(S_OK, manager_->RequestThumbnailDownloads(stalling.Get()));
    // The data is written under the final name from the start, so 1000 bytes there show that the
    // stop comes in the middle of the transfer.
    ASSERT_TRUE(Eventually([&] { return fs::exists(stallingFile) && fs::file_size(stallingFile) >= 1000; }));
    ASSERT_EQ(S_OK, manager_->Stop(-1));
    EXPECT_TRUE(log.Logged("Cancel to thumbnail download : ShotNumber=" + std::to_string(NumberOf(*stalling))));
    EXPECT_FALSE(fs::exists(stallingFile));
    EXPECT_EQ(Lines{}, downloaded_.List());
}

// A failed thumbnail is not asked for again: one whose files all fail (the
// file store in maintenance) is waited for, not given up, and arrives
// whole once the files come again.
TEST_F(ThumbnailDownloadTest, AThumbnailIsWaitedForThroughAnOutageOfTheFiles) {
    // A 503 is treated as passing and asked again, unlike the 404 of the test above, which ends
    // the request.
    FakeFault unavailable;
    unavailable.status = 503;
    // No file name is given, so the fault holds for every file the fake serves.
    fake.SetFault(FakeFaultPlace(FakeRoute::File), unavailable);
    Start(1);
    ComPtr<Corvane::SDK::IShotEntryElement> entry = Entry(0);
    const std::string file = folder_ + "/" + GlobalClipIdOf(*entry) + ".jpg";
    ASSERT_EQ(S_OK, manager_->RequestThumbnailDownloads(entry.Get()));
    // Asked again, with nothing else of the files answered in between.
    ASSERT_TRUE(Eventually([&] { return fake.FaultMet(FakeFaultPlace(FakeRoute::File)) >= 3; }));
    // Three refusals have been met by now, the first request and at least two repeats, and still
    // nothing may be reported.
    EXPECT_EQ(Lines{}, downloaded_.List());

    // No new request is made after this: the report that follows belongs to the one that has been
    // waiting since before the outage ended.
    fake.ClearFaults();
    EXPECT_EQ(Lines{std::to_string(NumberOf(*entry)) + " " + file},
              corvane::test::AwaitLines([this] { return downloaded_.List(); }, 1));
    EXPECT_EQ(HttpTestServer::GeneratedBytes(0, IconOf(NumberOf(*entry)).generatedSize), corvane::test::ReadFile(file));
    for (const std::string& message : log.Messages()) {
        EXPECT_EQ(std::string::npos, message.find("Failed to download thumbnail.")) << "never given up";
    }
}

TEST_F(ThumbnailDownloadTest, SettingsNeedAUrlAndAFolderAndChangeOnlyWhileStopped) {
    // Refused settings are not kept, not even in part, which is why the Start below still finds
    // none.
    EXPECT_EQ(E_INVALIDARG, manager_->SetSettings({"", folder_, 1}));
    EXPECT_EQ(E_INVALIDARG, manager_->SetSettings({fake.BaseUrl(), "", 1}));
    // Without settings it does not start.
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager_->Start());
    Start(1);
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager_->SetSettings({fake.BaseUrl(), folder_, 1}));
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager_->SetEventListener(nullptr));
    // The values are checked before the state: an empty URL gives E_INVALIDARG even while the
    // manager runs, where complete settings give the wrong-state code.
    EXPECT_EQ(E_INVALIDARG, manager_->SetSettings({"", folder_, 1}));
}

}  // namespace
