#pragma once

// The fixture of the services that talk to the cloud service: the fake
// cloud service, a web service over the real HTTP client that talks to it,
// and a log the test reads.

#include <cstddef>
#include <string>

#include "framework/logging/LogInterfaces.h"
#include "framework/net/QtHttpClient.h"
#include "framework/object/ComPtr.h"
#include "sdk/webservice/WebService.h"
#include "tests/model/Service/FfmpegTestSupport.h"
#include "tests/support/FakeCloudService.h"

namespace corvane::test {

// Points webService at the fake with the fake's account, over client.
void ConnectToFake(Corvane::SDK::WebService& webService, quenna::net::QtHttpClient& client,
                   const FakeCloudService& fake);

class CloudWorkplace {
public:
    explicit CloudWorkplace(const FakeCloudService::Options& options = {});

    // Gives service (any object that answers ISetLogManager) the log; false when it does not answer.
    bool HandLog(IUnknown* service) const;
    // The requests of that path that have reached the fake so far.
    size_t RequestsOf(const std::string& path) const;

    TemporaryDirectory root;
    FakeCloudService fake;
    LogWatch log;
    // After the fake: goes first, closing its connections.
    quenna::ComPtr<quenna::net::QtHttpClient> client = quenna::MakeObject<quenna::net::QtHttpClient>();
    quenna::ComPtr<Corvane::SDK::WebService> webService = quenna::MakeObject<Corvane::SDK::WebService>();
};

}  // namespace corvane::test
