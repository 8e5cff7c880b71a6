// A login asked again under the retry rule: what each failure is to the log
// and to the user, at what pace, and the streak that the callers of one
// account share through their web service.

#include "sdk/webservice/LoginRetry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "framework/object/ResultCodes.h"
#include "sdk/webservice/WebService.h"

namespace Corvane::SDK {
namespace {

using namespace std::chrono_literals;
using quenna::ComPtr;

// A login's result, and what the caller is to do with it: log a line, tell
// the user, as what; for a success, the failures whose streak it ends.
struct Attempt {
    HRESULT result;
    LoginFailure failure = LoginFailure::None;
    bool log = false;
    bool tell = false;
    int32_t ended = 0;
};

Attempt Fails(HRESULT result, LoginFailure failure, bool log, bool tell) { return {result, failure, log, tell}; }
Attempt Succeeds(int32_t ended) { return {S_OK, LoginFailure::None, false, false, ended}; }

struct Case {
    const char* name;
    std::vector<Attempt> attempts;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

constexpr HRESULT Unavailable = quenna::QUENNA_E_NET_SERVICE_UNAVAILABLE;
constexpr HRESULT NoConnection = quenna::QUENNA_E_NET_CONNECTION_REFUSED;
constexpr HRESULT Unauthorized = quenna::QUENNA_E_NET_AUTHENTICATION_REQUIRED;
constexpr HRESULT ProxyRefused = quenna::QUENNA_E_NET_PROXY_AUTHENTICATION_REQUIRED;
constexpr HRESULT ServerError = quenna::QUENNA_E_NET_INTERNAL_SERVER_ERROR;
constexpr HRESULT NotFound = quenna::QUENNA_E_NET_CONTENT_NOT_FOUND;

constexpr LoginFailure Refused = LoginFailure::Refused;
constexpr LoginFailure Outage = LoginFailure::Outage;
constexpr LoginFailure Other = LoginFailure::Other;

const Case kCases[] = {
    {"ARefusalAfterAnOutageIsToldAsItBegins",
     {Fails(Unavailable, Outage, true, true), Fails(NoConnection, Outage, false, false),
      Fails(Unauthorized, Refused, true, true), Fails(Unauthorized, Refused, false, false), Succeeds(4),
      Fails(Unauthorized, Refused, true, true)}},
    {"ARefusalAfterAnotherFailureAndAfterAnOutageAfterARefusal",
     {Fails(ServerError, Other, true, true), Fails(E_FAIL, Other, false, false),
      Fails(ProxyRefused, Refused, true, true), Fails(Unavailable, Outage, false, true),
      Fails(Unauthorized, Refused, true, true), Fails(ServerError, Other, false, false),
      Fails(Unauthorized, Refused, true, true)}},
    // A login refused for good (its URL, its account) is asked again like a 401, never given up.
    {"ALoginRefusedForGoodIsARefusalAskedAgain",
     {Fails(NotFound, Refused, true, true), Fails(NotFound, Refused, false, false),
      Fails(NotFound, Refused, false, false), Fails(NotFound, Refused, false, false),
      Fails(NotFound, Refused, false, false), Succeeds(5)}},
};

class LoginRetryTest : public ::testing::TestWithParam<Case> {};

TEST_P(LoginRetryTest, LogsAndTellsEachFailureAsItsKindBegins) {
    const quenna::net::RetryPace pace{1s, 4s};
    LoginRetry login(nullptr, LoginResource("http://cloud", "alice"), pace);
    int32_t failures = 0;
    const std::vector<Attempt>& attempts = GetParam().attempts;
    for (size_t i = 0; i < attempts.size(); ++i) {
        const Attempt& a = attempts[i];
        SCOPED_TRACE("attempt " + std::to_string(i));
        if (SUCCEEDED(a.result)) {
            EXPECT_EQ(a.ended, login.Served());
            EXPECT_EQ(0ms, login.DueIn());
            failures = 0;
            continue;
        }
        const LoginRetry::Step step = login.Failed(a.result);
        ++failures;
        EXPECT_EQ(a.failure, step.failure);
        EXPECT_EQ(a.log, step.log);
        EXPECT_EQ(a.tell, step.tell);
        EXPECT_EQ(failures, step.failures);
        // Whatever the failure, the delay grows with the streak up to the longest.
        EXPECT_EQ(quenna::net::RetryDelay(pace, failures), step.delay);
        EXPECT_GT(login.DueIn(), 0ms);
        EXPECT_LE(login.DueIn(), step.delay);
    }
}

INSTANTIATE_TEST_SUITE_P(Attempts, LoginRetryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The controller and the download manager share the web service and its
// rule: the account's login has one streak and one pace, whoever asks.
TEST(LoginRetrySharedTest, TheCallersOfOneAccountShareItsStreakAndItsPace) {
    const ComPtr<WebService> webService = quenna::MakeObject<WebService>();
    const ComPtr<quenna::net::IRetryBook> book(webService.Get());
    const quenna::net::RetryPace pace{10s, 60s};
    const std::string account = LoginResource("http://cloud", "alice");
    LoginRetry controller(book, account, pace);
    LoginRetry manager(book, account, pace);

    const LoginRetry::Step first = controller.Failed(Unavailable);
    EXPECT_TRUE(first.log);
    EXPECT_TRUE(first.tell);
    EXPECT_GT(manager.DueIn(), 0ms) << "not asked again before the account's login is due";

    const LoginRetry::Step joined = manager.Failed(Unavailable);
    EXPECT_FALSE(joined.log) << "the streak began with the other caller";
    EXPECT_TRUE(joined.tell) << "the application's notice makes one box of the two";
    EXPECT_EQ(2, joined.failures);
    EXPECT_EQ(20s, joined.delay);
    const LoginRetry::Step refused = manager.Failed(Unauthorized);
    EXPECT_TRUE(refused.log);
    EXPECT_TRUE(refused.tell);

    EXPECT_EQ(3, manager.Served()) << "one line ends the account's streak";
    EXPECT_EQ(0, controller.Served());
    EXPECT_EQ(0ms, LoginRetry(book, LoginResource("http://cloud", "bob"), pace).DueIn()) << "another account";
}

}  // namespace
}  // namespace Corvane::SDK
