// The proxy upload manager against the fake cloud service: the statuses of
// an upload, requests made while stopped, a failing service, and a cancel
// while every worker is busy.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/ModelResultCodes.h"
#include "model/Service/IProxyUploadManager.h"
#include "model/Service/IVeltroWebServiceSetter.h"
#include "model/Service/ProxyFileUploader.h"
#include "model/Service/ProxyUploadManager.h"
#include "tests/model/Service/CloudServiceTestSupport.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using corvane::test::FakeCloudData;
using corvane::test::FakeFault;
using corvane::test::FakeFaultPlace;
using corvane::test::FakeRoute;
using quenna::ComPtr;
using Lines = std::vector<std::string>;

// Only 1 to 5 index the array, so status 3 reads "Uploaded", while 0, 6 or a negative value gives
// "?" without touching the array. The order of the names has to follow the numeric values the
// manager reports, because the tests compare these texts.
const char* StatusName(int32_t status) {
    static const char* const names[] = {"?", "Requested", "Uploading", "Uploaded", "Canceled", "Error"};
    return status >= 1 && status <= 5 ? names[status] : "?";
}

// Notes "<id> <status>" for each status and "progress <id>" for each
// progress report, with a check that progress stays within 0 to 1.
class UploadEvents final : public IProxyUploadEventListener {
public:
    // The id comes first, then one space, then the name. StatusesOf and Heard both depend on that
    // exact form.
    void OnStatusChanged(int64_t fileId, int32_t status) override {
        happenings_.Add(std::to_string(fileId) + " " + StatusName(status));
    }
    void OnProgress(int64_t fileId, float progress) override {
        // An out-of-range value becomes a line of its own instead of failing here. The first test
        // searches the whole list for that line at its end.
        if (progress < 0.0F || progress > 1.0F) happenings_.Add("progress out of range");
        happenings_.Add("progress " + std::to_string(fileId));
    }

    // The statuses of one file, in order.
    Lines StatusesOf(int64_t fileId) const {
        // The trailing space keeps ids apart: the prefix "4 " does not match "42 Uploaded".
        // Progress lines begin with a word, so they drop out as well.
        const std::string prefix = std::to_string(fileId) + " ";
        Lines lines;
        for (const std::string& line : happenings_.List()) {
            // Searching backwards from position 0 can match only at the start of the line, which
            // makes this a prefix test.
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }
    // Waits until line has been noted (or a minute has passed).
    bool Heard(const std::string& line) const {
        // Each try scans everything noted so far, so a line that arrived before the call counts
        // too. The whole line must be equal, not just a part of it.
        return corvane::test::Eventually([&] {
            for (const std::string& heard : happenings_.List()) {
                if (heard == line) return true;
            }
            return false;
        });
    }
    Lines List() const { return happenings_.List(); }

private:
    corvane::test::Happenings happenings_;
};

class UploadTest : public ::testing::Test, protected corvane::test::CloudWorkplace {
protected:
    UploadTest() {
        // A non-fatal check, since the fatal ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(S_OK,
                  CorvaneModel_CreateInstance(CLSID_ProxyUploadManager, IProxyUploadManager::Iid, manager_.PutVoid()));
    }
    // The body runs before any member is destroyed, so the manager is stopped while the listener
    // it was given still exists. Some tests have stopped it already, so this can be a second Stop.
    ~UploadTest() override { manager_->Stop(-1); }

    // Log, listener, settings and web service are all handed over before the manager starts.
    // Requests made before this call are still waiting and are announced once it runs.
    void Start(int32_t parallel) {
        ASSERT_TRUE(HandLog(manager_.Get()));
        ASSERT_EQ(S_OK, manager_->SetEventListener(&events_));
        ASSERT_EQ(S_OK, manager_->SetSettings({fake.BaseUrl(), parallel}));
        ComPtr<IVeltroWebServiceSetter> setter;
        // The web service is set through a second interface of the same manager object.
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(manager_.Get(), setter.Put()));
        ASSERT_EQ(S_OK, setter->SetWebService(webService.Get()));
        ASSERT_EQ(S_OK, manager_->Start());
    }

    // A local file of that name holding content; its path.
    std::string LocalFile(const std::string& name, const std::string& content) const {
        const std::string path = root.File(name);
        corvane::test::WriteFile(path, content);
        return path;
    }

    // What the service received, as "<file name>=<content>".
    Lines Received() const {
        Lines received;
        for (const corvane::test::FakeUpload& upload : fake.Data().uploads) {
            received.push_back(upload.fileName + "=" + upload.content);
        }
        return received;
    }

    // Declared before manager_ and so destroyed after it, because the manager was given this
    // object's address.
    UploadEvents events_;
    ComPtr<IProxyUploadManager> manager_;
};

TEST_F(UploadTest, RequestsWhileStoppedGetIdsFromZeroAndGoFromRequestedToUploaded) {
    const std::string first = LocalFile("first.MP4", "first proxy");
    const std::string second = LocalFile("second.MP4", std::string(300000, 'p'));
    // Starting from -1 shows that the 0 expected for the first request was really written by the
    // manager.
    int64_t ids[2] = {-1, -1};
    ASSERT_EQ(S_OK, manager_->RequestUpload(-1, first.c_str(), &ids[0]));
    ASSERT_EQ(S_OK, manager_->RequestUpload(-1, second.c_str(), &ids[1]));
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(1, ids[1]);
    // Id 0 is waiting, yet a cancel is refused while stopped, and the file is still uploaded
    // below.
    EXPECT_EQ(CORVANE_E_WRONG_STATE, manager_->CancelUpload(0));
    // The null id pointer is not what fails here: later requests pass one and succeed. The null
    // path gives E_POINTER, the empty one E_INVALIDARG.
    EXPECT_EQ(E_POINTER, manager_->RequestUpload(5, nullptr, nullptr));
    EXPECT_EQ(E_INVALIDARG, manager_->RequestUpload(5, "", nullptr));
    EXPECT_EQ(Lines{}, events_.List()) << "announced only when it starts";

    Start(0);  // one worker
    // With a single worker the files go in the order requested, so the end of upload 1 means that
    // upload 0 has ended too.
    ASSERT_TRUE(events_.Heard("1 Uploaded"));
    for (const int64_t id : ids) {
        const std::string text = std::to_string(id);
        EXPECT_EQ((Lines{text + " Requested", text + " Uploading", text + " Uploaded"}), events_.StatusesOf(id));
    }
    EXPECT_TRUE(events_.Heard("progress 1"));
    EXPECT_EQ((Lines{"first.MP4=first proxy", "second.MP4=" + std::string(300000, 'p')}), Received());

    // While running a request goes through the same statuses.
    const std::string third = LocalFile("third.MP4", "third proxy");
    // An id chosen by the caller is kept as it is, in contrast to -1, which lets the manager
    // number the request.
    ASSERT_EQ(S_OK, manager_->RequestUpload(42, third.c_str(), nullptr));
    ASSERT_TRUE(events_.Heard("42 Uploaded"));
    EXPECT_EQ((Lines{"42 Requested", "42 Uploading", "42 Uploaded"}), events_.StatusesOf(42));
    for (const std::string& line : events_.List()) EXPECT_NE("progress out of range", line);
}

TEST_F(UploadTest, AnUploadTheServiceRefusesIsAnError) {
    // Set before the start, so the upload is bound to meet the 500 answer.
    fake.SetFault(FakeFaultPlace(FakeRoute::Upload), FakeFault{500});
    Start(1);
    const std::string file = LocalFile("refused.MP4", "proxy");
    ASSERT_EQ(S_OK, manager_->RequestUpload(7, file.c_str(), nullptr));
    ASSERT_TRUE(events_.Heard("7 Error"));
    EXPECT_EQ((Lines{"7 Requested", "7 Uploading", "7 Error"}), events_.StatusesOf(7));
    EXPECT_TRUE(log.Logged("Upload error.("));
    EXPECT_TRUE(log.Logged("Failed to upload proxy file : FileID=7"));
}

TEST_F(UploadTest, ACancelReachesARunningUploadWhileEveryWorkerIsBusy) {
    // The first upload waits long for its answer; the one behind it does not.
    FakeFault slow;
    // Eight seconds keep the only worker occupied long enough to queue and cancel, yet stay well
    // below the minute that Heard waits.
    slow.delay = std::chrono::seconds(8);
    // The first upload uses the fault up, so the second is answered without delay.
    slow.times = 1;
    fake.SetFault(FakeFaultPlace(FakeRoute::Upload), slow);
    Start(1);
    const std::string first = LocalFile("first.MP4", "first proxy");
    const std::string second = LocalFile("second.MP4", "second proxy");
    ASSERT_EQ(S_OK, manager_->RequestUpload(1, first.c_str(), nullptr));
    // Without this wait the cancel could reach the first upload before it is running, and its list
    // would lack "1 Uploading".
    ASSERT_TRUE(events_.Heard("1 Uploading"));
    // Waits behind the running one: the only worker is busy.
    ASSERT_EQ(S_OK, manager_->RequestUpload(2, second.c_str(), nullptr));
    EXPECT_EQ(E_INVALIDARG, manager_->RequestUpload(2, second.c_str(), nullptr)) << "its id waits already";
    ASSERT_EQ(S_OK, manager_->CancelUpload(1));
    ASSERT_TRUE(events_.Heard("1 Canceled"));
    // The second file can go only once the cancel has freed the single worker.
    ASSERT_TRUE(events_.Heard("2 Uploaded"));
    ASSERT_EQ(S_OK, manager_->Stop(-1));
    EXPECT_EQ((Lines{"1 Requested", "1 Uploading", "1 Canceled"}), events_.StatusesOf(1));
    EXPECT_EQ((Lines{"2 Requested", "2 Uploading", "2 Uploaded"}), events_.StatusesOf(2));
}

// While stopped, a repeated id is accepted with S_OK, whereas the running manager above refuses it
// with E_INVALIDARG. Both requests are announced, but they share one upload.
TEST_F(UploadTest, ASecondRequestOfAWaitingIdWhileStoppedIsAnnouncedButUploadedOnce) {
    const std::string file = LocalFile("twice.MP4", "proxy");
    ASSERT_EQ(S_OK, manager_->RequestUpload(3, file.c_str(), nullptr));
    ASSERT_EQ(S_OK, manager_->RequestUpload(3, file.c_str(), nullptr));
    // With two workers, a duplicate left in the queue would find a free one and show up as a
    // second upload.
    Start(2);
    ASSERT_TRUE(events_.Heard("3 Uploaded"));
    ASSERT_EQ(S_OK, manager_->Stop(-1));
    EXPECT_EQ((Lines{"3 Requested", "3 Requested", "3 Uploading", "3 Uploaded"}), events_.StatusesOf(3));
    EXPECT_EQ(Lines{"twice.MP4=proxy"}, Received());
}

// A transfer that ends short of the whole form cannot be provoked through
// the HTTP client; its decisions are checked here.
TEST(UploadResults, OnlyACompletedUploadOfTheWholeFormIsUploaded) {
    struct EndCase {
        const char* name;
        int32_t state;
        int64_t sent;
        int64_t total;
        ProxyUploadStatus status;
    };
    // Success needs both the completed state and equal counts: 60 of 100 is an error although
    // completed, 0 of 0 passes, and 100 of 100 fails when the state is stopped.
    const EndCase cases[] = {
        {"completed whole", Corvane::SDK::FileUploadCompleted, 100, 100, ProxyUploadStatus::Uploaded},
        {"completed, nothing counted", Corvane::SDK::FileUploadCompleted, 0, 0, ProxyUploadStatus::Uploaded},
        {"completed short", Corvane::SDK::FileUploadCompleted, 60, 100, ProxyUploadStatus::Error},
        {"stopped after everything was sent", Corvane::SDK::FileUploadStopped, 100, 100, ProxyUploadStatus::Error},
    };
    for (const EndCase& c : cases) {
        Corvane::SDK::FileUploadProgress progress;
        progress.sentBytes = c.sent;
        progress.totalBytes = c.total;
        // Checks two steps chained as one: state and counts become a result code, and that code
        // becomes the status.
        EXPECT_EQ(c.status, StatusOfEndedUpload(ResultOfEndedUpload(c.state, progress))) << c.name;
    }
    // A general failure code that no transfer state produced maps to Error as well.
    EXPECT_EQ(ProxyUploadStatus::Error, StatusOfEndedUpload(E_FAIL));
}

}  // namespace
