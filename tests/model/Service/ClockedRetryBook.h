#pragma once

// The retry rule of a web service on the test's clock: a resource that
// failed is due again when the test has moved its clock on, not when time
// has passed. What other resources of the route got comes from the web
// service's own record of answers, as in the program.

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "framework/net/IRetryBook.h"
#include "framework/object/ComPtr.h"

namespace corvane::test {

inline quenna::ComPtr<quenna::net::IRetryBook> MakeClockedRetryBook(
    quenna::ComPtr<quenna::net::IHttpAnswerRecord> record,
    std::function<quenna::net::RetryBook::Clock::time_point()> now) {
    return quenna::MakeObject<quenna::net::OwnRetryBook>(
        [record](const std::string& route) { return quenna::net::ReadRouteAnswers(record.Get(), route); },
        std::move(now));
}

}  // namespace corvane::test
