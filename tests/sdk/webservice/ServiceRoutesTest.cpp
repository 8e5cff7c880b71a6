// The routes of the service's requests, as the record of answers keeps them
// apart: each path of the service names its route, and each operation's
// requests reach the record under it.

#include "sdk/webservice/ServiceRoutes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sdk/transfer/IFileDownloader.h"
#include "tests/sdk/webservice/WebServiceTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace corvane::test {
namespace {

namespace Route = Corvane::SDK::Route;
using quenna::ComPtr;

// Rows with a route show what the match allows: a query after the path is ignored, and a metadata
// path may end in a slash. Rows without one show how strict it is: the last segment must be "atom"
// and not merely begin with it, the number must be there and be digits only (neither an empty
// segment nor "12a" passes), and nothing may follow "atom".
TEST(ServiceRoutes, EachPathOfTheServiceNamesItsRoute) {
    struct Row {
        const char* path;
        const char* route;  // null: none of its own
    };
    const Row rows[] = {
        {"/rest/services", Route::Login},
        {"/rest/shots/atom", Route::ShotFeed},
        {"/rest/shots/atom?page=3", Route::ShotFeed},
        {"/rest/shots/1003/atom", Route::ClipList},
        {"/rest/clips/5003/atom", Route::FileList},
        {"/rest/clips_metadata/5003", Route::ClipMetadata},
        {"/rest/clips_metadata/5003/", Route::ClipMetadata},
        {"/rest/trafficreport", Route::TrafficReport},
        {"/rest/shots/atomic", nullptr},
        {"/rest/shots//atom", nullptr},
        {"/rest/shots/12a/atom", nullptr},
        {"/rest/clips/5003/atom/more", nullptr},
        {"/rest/metadata/atom", nullptr},
        {"/rest/shots/1003", nullptr},
    };
    for (const Row& row : rows) {
        const char* route = Route::OfPath(row.path);
        // Equal pointers cover the rows where both sides are null. The text is compared only when
        // neither is null, because strcmp must not be given a null pointer.
        EXPECT_TRUE(route == row.route || (route != nullptr && row.route != nullptr && std::strcmp(route, row.route) == 0))
            << row.path << " -> " << (route != nullptr ? route : "(none)");
    }
}

// What an operation is called with: a shot the fake serves, where it is
// served, and a folder for a file.
struct Served {
    FakeShot shot;
    std::string baseUrl;
    std::string folder;
};

// A call of each route, served by the fake: its route alone has it served.
struct Operation {
    const char* name;
    const char* route;
    std::function<HRESULT(Corvane::SDK::IWebService& service, const Served& served)> call;
};

// googletest finds this overload through the argument's namespace and prints a failing parameter
// by its name; without it the struct would be dumped as raw bytes.
void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

// Fetches the first clip's main media into the folder and reduces the outcome to one HRESULT, so
// that a download fits the same table as the plain service calls.
HRESULT DownloadMainMedia(Corvane::SDK::IWebService& service, const Served& served) {
    const FakeClip& clip = served.shot.clips.front();
    const std::string url = served.baseUrl + "/files/" + std::to_string(clip.number) + "/" + clip.MainMedia()->name;
    ComPtr<Corvane::SDK::IFileDownloader> downloader;
    HRESULT result = service.CreateFileDownloader(downloader.Put());
    if (FAILED(result)) return result;
    Corvane::SDK::FileRetryRule rule;
    // The file's route is given by the caller through the retry rule, which is set before the
    // download starts so that its request is already counted under Files.
    rule.route = Route::Files;
    downloader->SetRetryRule(rule);
    const std::string target = served.folder + "/media.bin";
    result = downloader->StartDownload(url.c_str(), true, target.c_str(), false, 0, 10000);
    if (FAILED(result)) return result;
    // The end state is taken before Stop, so the result rests on how the wait ended: completed
    // gives S_OK, any other state E_FAIL.
    const int32_t state = downloader->WaitForEnd(60000);
    downloader->Stop();
    return state == Corvane::SDK::FileDownloadCompleted ? S_OK : E_FAIL;
}

const std::vector<Operation>& Operations() {
    using Service = Corvane::SDK::IWebService;
    // Each route stands in one row only. The test below relies on it: the row being run is the
    // only one whose route may show an answer. A new operation therefore needs a route that no
    // other row has.
    static const std::vector<Operation> operations = {
        {"Login", Route::Login, [](Service& service, const Served&) { return service.Login(nullptr); }},
        {"ShotFeedPage", Route::ShotFeed,
         [](Service& service, const Served&) {
             ComPtr<Corvane::SDK::IDataElementList> shots;
             return service.GetShotList(1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 2, nullptr, nullptr,
                                        shots.Put(), nullptr);
         }},
        {"ShotLookUp", Route::ShotLookUp,
         [](Service& service, const Served& served) {
             ComPtr<Corvane::SDK::IDataElementList> shots;
             // The same method as in the ShotFeedPage row, but called with a shot's global id:
             // this is expected under ShotLookUp and must leave ShotFeed without an answer.
             return service.GetShotList(1, -1, served.shot.globalShotId.c_str(), nullptr, nullptr, nullptr, nullptr,
                                        0, 0, nullptr, nullptr, shots.Put(), nullptr);
         }},
        {"ClipList", Route::ClipList,
         [](Service& service, const Served& served) {
             ComPtr<Corvane::SDK::IDataElementList> clips;
             return service.GetClipList(nullptr, served.shot.number, clips.Put(), nullptr);
         }},
        {"FileList", Route::FileList,
         [](Service& service, const Served& served) {
             ComPtr<Corvane::SDK::IClipFilesElement> files;
             return service.GetClipFiles(nullptr, served.shot.clips.front().number, files.Put(), nullptr);
         }},
        {"ClipMetadata", Route::ClipMetadata,
         [](Service& service, const Served& served) {
             ComPtr<Corvane::SDK::IClipMetadata> metadata;
             return service.GetClipMetadata(served.shot.clips.front().number, metadata.Put());
         }},
        {"TrafficReport", Route::TrafficReport,
         [](Service& service, const Served&) {
             return service.SendTrafficReport(100, "TYPE_API_PROXY_DOWNLOAD", "CLIP.MP4", nullptr);
         }},
        {"FileOfTheRouteItsDownloaderNames", Route::Files, DownloadMainMedia},
    };
    return operations;
}

class OperationRouteTest : public WebServiceTest, public ::testing::WithParamInterface<Operation> {
protected:
    // googletest builds a new fixture for each operation, so a file downloaded by one is not in
    // the folder of another.
    TemporaryDirectory folder_;
};

TEST_P(OperationRouteTest, ReachesTheRecordUnderItsRoute) {
    const Operation& operation = GetParam();
    // SUCCEEDED is used rather than S_OK because a listing read to its end returns S_FALSE, which
    // is a success too.
    ASSERT_TRUE(SUCCEEDED(operation.call(*service_.Get(), {fake_.Data().shots.front(), fake_.BaseUrl(), folder_.Path()})));
    for (const Operation& other : Operations()) {
        const quenna::net::RouteAnswers answers = quenna::net::ReadRouteAnswers(service_.Get(), other.route);
        // Checks both directions: the operation's own route must have been served, and the others
        // must still stand at zero. Comparing pointers is enough, as both sides come from the same
        // table.
        EXPECT_EQ(other.route == operation.route, answers.lastServed != 0) << other.route;
    }
}

// Names the tests after the operations instead of their index. googletest accepts only letters,
// digits and underscores here and wants each name once, so this binds the name column of the
// table.
INSTANTIATE_TEST_SUITE_P(Operations, OperationRouteTest, ::testing::ValuesIn(Operations()),
                         [](const ::testing::TestParamInfo<Operation>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::test
