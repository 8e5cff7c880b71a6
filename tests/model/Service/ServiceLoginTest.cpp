// The services that log in with a web service of their own when none was
// handed in: what they keep after a failed start and after a stop.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/Service/INetworkService.h"
#include "model/Service/IProxyUpdateMonitor.h"
#include "model/Service/IProxyUploadManager.h"
#include "model/Service/IThumbnailDownloadManager.h"
#include "tests/model/Service/CloudServiceTestSupport.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using quenna::ComPtr;

constexpr const char* LoginPath = "/rest/services";

struct LoggingInService {
    const char* name;
    const GUID* classId;
    // Gives the service its settings for the fake at url, with a folder of its own below root.
    std::function<HRESULT(IUnknown& service, const std::string& url, const std::string& root)> configure;
};

template <class Manager, class Settings>
HRESULT Configure(IUnknown& service, const Settings& settings) {
    ComPtr<Manager> manager;
    const HRESULT found = quenna::QueryInterfaceAs(&service, manager.Put());
    return FAILED(found) ? found : manager->SetSettings(settings);
}

const LoggingInService Services[] = {
    {"update monitor", &CLSID_ProxyUpdateMonitor,
     [](IUnknown& service, const std::string& url, const std::string&) {
         return Configure<IProxyUpdateMonitor>(service, ProxyUpdateMonitorSettings{url, 60});
     }},
    {"thumbnail download manager", &CLSID_ThumbnailDownloadManager,
     [](IUnknown& service, const std::string& url, const std::string& root) {
         return Configure<IThumbnailDownloadManager>(service, ThumbnailDownloadSettings{url, root + "/thumbnail", 1});
     }},
    {"proxy upload manager", &CLSID_ProxyUploadManager,
     [](IUnknown& service, const std::string& url, const std::string&) {
         return Configure<IProxyUploadManager>(service, ProxyUploadSettings{url, 1});
     }},
};

class ServiceLoginTest : public ::testing::Test, protected corvane::test::CloudWorkplace {};

TEST_F(ServiceLoginTest, AWebServiceOfItsOwnIsLetGoAfterAFailedStartAndAtStop) {
    for (const LoggingInService& s : Services) {
        SCOPED_TRACE(s.name);
        ComPtr<INetworkService> service;
        ASSERT_EQ(S_OK, CorvaneModel_CreateInstance(*s.classId, INetworkService::Iid, service.PutVoid()));
        ASSERT_TRUE(HandLog(service.Get()));
        ASSERT_EQ(S_OK, s.configure(*service, fake.BaseUrl(), root.Path()));

        ASSERT_EQ(S_OK, service->SetCredential({fake.GetOptions().user, "wrong"}));
        EXPECT_TRUE(FAILED(service->Start()));
        EXPECT_EQ(ServiceState::Stopped, service->GetState());
        EXPECT_TRUE(log.Logged("Failed to login Veltro server."));

        // The corrected password counts: the next start logs in again.
        ASSERT_EQ(S_OK, service->SetCredential({fake.GetOptions().user, fake.GetOptions().password}));
        fake.ClearRequests();
        ASSERT_EQ(S_OK, service->Start());
        EXPECT_LE(1U, RequestsOf(LoginPath));
        ASSERT_EQ(S_OK, service->Stop(-1));

        // Stopped, it has let go of it: a new start logs in once more.
        fake.ClearRequests();
        ASSERT_EQ(S_OK, service->Start());
        EXPECT_LE(1U, RequestsOf(LoginPath));
        ASSERT_EQ(S_OK, service->Stop(-1));
    }
}

}  // namespace
