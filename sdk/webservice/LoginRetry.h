#pragma once

// The login of an account asked again under the retry rule
// (quenna::net::ResourceRetry), and what of its failures its caller logs and
// tells. Header only: the application and the model's services use it
// without the SDK library.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "framework/net/IRetryBook.h"
#include "framework/net/NetworkFailures.h"
#include "framework/net/RetryBook.h"
#include "framework/object/ComPtr.h"
#include "platform/WinTypes.h"
#include "sdk/transfer/IFileDownloader.h"
#include "sdk/webservice/ServiceRoutes.h"

namespace Corvane::SDK {

// What a failed login means for the user.
enum class LoginFailure : int32_t {
    None,
    Refused,  // the account or the proxy login refused (401, 407), or the login refused for good (another 4xx)
    Outage,   // no usable answer (quenna::net::IsOutage)
    Other,    // any other failure: an answer that is no service document, a 500
};

inline LoginFailure LoginFailureOf(HRESULT result) {
    if (SUCCEEDED(result)) return LoginFailure::None;
    if (RetryStatusOf(result) != 0) return LoginFailure::Refused;
    if (quenna::net::IsOutage(result)) return LoginFailure::Outage;
    return LoginFailure::Other;
}

// Whether a call's result says that the service refuses the account or the
// proxy login, whatever was asked for.
inline bool IsAccountRefusal(HRESULT result) {
    const int32_t status = RetryStatusOf(result);
    return status == 401 || status == 407;
}

// The name under which the retry rule keeps the login of an account: every
// caller that shares a web service asks for the same one, so that its streak
// and its pace are the account's, whoever asks next.
inline std::string LoginResource(const std::string& serverUrl, const std::string& userId) {
    return "login " + serverUrl + " as " + userId;
}

// The login of one caller: the rule's pace, and what each failure is to
// the log and to the user.
//  - The log gets one line when the streak begins (for whichever caller of
//    the account's streak fails first) and when a refusal begins within it;
//    Served gives the count for one line at its end.
//  - The user is told a refusal each time it begins, whatever came before it
//    (a success, an outage, another failure); an outage each time the
//    failures turn into one; another failure when the streak begins. Where
//    the web service keeps a record of answers, outages and refusals of the
//    account are the record's to decide once for all its callers
//    (quenna::net::IHttpAnswerRecord): a caller notes and claims them there.
// A login is never given up: it is asked again at the pace, the longest
// delay at most, until it succeeds.
//
// One thread at a time.
class LoginRetry {
public:
    struct Step {
        LoginFailure failure = LoginFailure::None;
        bool log = false;
        bool tell = false;
        int32_t failures = 0;  // in a row, this one included
        std::chrono::milliseconds delay{0};  // before the login is asked again
    };

    // book: the rule of the web service the login goes through; null: none
    // kept beyond this object (a web service made anew for each login).
    LoginRetry(quenna::ComPtr<quenna::net::IRetryBook> book, std::string resource, quenna::net::RetryPace pace)
        : retry_(std::move(book), std::move(resource), Route::Login, pace), pace_(pace) {}

    // The login failed with result, or a call was refused for the account.
    Step Failed(HRESULT result) {
        Step step;
        step.failure = LoginFailureOf(result);
        if (step.failure == LoginFailure::None) step.failure = LoginFailure::Other;
        // A login refused for good (its URL, its account) is the account's as
        // much as a 401: a changed setting or account on the service lets it in.
        int32_t status = RetryStatusOf(result);
        if (status == 404) status = 401;
        const quenna::net::RetryStep rule = retry_.Failed(status);
        const bool began = current_ == LoginFailure::None;
        const bool changed = step.failure != current_;
        step.log = rule.streakBegins || (changed && step.failure == LoginFailure::Refused);
        step.tell = step.failure == LoginFailure::Other ? began : changed;
        step.failures = rule.failures;
        // The rule forgets what it gave up; a login is asked again all the same.
        step.delay = rule.next == quenna::net::RetryStep::Next::GiveUp
                         ? quenna::net::RetryDelay(pace_, rule.failures)
                         : rule.delay;
        due_ = Clock::now() + step.delay;
        current_ = step.failure;
        return step;
    }

    // The account was let in: the failures of the streak that this ends (0: none).
    int32_t Served() {
        current_ = LoginFailure::None;
        due_ = {};
        return retry_.Served();
    }

    // How long until the login may be asked again, by this caller's failures
    // and by the others' of the account's streak; zero: now.
    std::chrono::milliseconds DueIn() const {
        const Clock::time_point now = Clock::now();
        const auto own = due_ > now ? std::chrono::ceil<std::chrono::milliseconds>(due_ - now)
                                    : std::chrono::milliseconds::zero();
        return std::max(own, retry_.DueIn());
    }

    const quenna::net::RetryPace& Pace() const { return pace_; }

private:
    using Clock = std::chrono::steady_clock;

    quenna::net::ResourceRetry retry_;
    quenna::net::RetryPace pace_;
    LoginFailure current_ = LoginFailure::None;
    Clock::time_point due_{};
};

}  // namespace Corvane::SDK
