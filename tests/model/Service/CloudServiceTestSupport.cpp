/*
 * Connects a web service to the fake cloud service and gives tests a log and a request count to
 * check. The address and account come from the fake itself, so both sides agree, and a refused
 * setting shows as a test failure.
 */
#include "tests/model/Service/CloudServiceTestSupport.h"

#include <gtest/gtest.h>

namespace corvane::test {

void ConnectToFake(Corvane::SDK::WebService& webService, quenna::net::QtHttpClient& client,
                   const FakeCloudService& fake) {
    Corvane::SDK::WebServiceNetworkSettings network;
    network.URL = fake.BaseUrl();
    network.UserID = fake.GetOptions().user;
    network.Password = fake.GetOptions().password;
    EXPECT_EQ(S_OK, webService.SetHttpClient(&client));
    EXPECT_EQ(S_OK, webService.SetNetworkSettings(&network));
}

CloudWorkplace::CloudWorkplace(const FakeCloudService::Options& options) : fake(options) {
    ConnectToFake(*webService, *client, fake);
}

bool CloudWorkplace::HandLog(IUnknown* service) const {
    quenna::ComPtr<quenna::logging::ISetLogManager> setter;
    // The order of the two tests matters: setter is filled only when the query succeeds.
    return SUCCEEDED(quenna::QueryInterfaceAs(service, setter.Put())) && setter->SetLogManager(log.Manager()) == S_OK;
}

size_t CloudWorkplace::RequestsOf(const std::string& path) const {
    size_t count = 0;
    for (const RecordedRequest& request : fake.Requests()) {
        if (request.path == path) ++count;
    }
    return count;
}

}  // namespace corvane::test
