#pragma once

// The retry rule of a web service on the test's clock: a resource that
// failed is due again when the test has moved its clock on, not when time
// has passed. What other resources of the kind got comes from the web
// service's own record of answers, as in the program.

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "framework/net/IRetryBook.h"
#include "framework/net/RetryBook.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"

namespace corvane::test {

class ClockedRetryBook final : public quenna::Implements<quenna::net::IRetryBook> {
public:
    using Clock = quenna::net::RetryBook::Clock;

    ClockedRetryBook(quenna::ComPtr<quenna::net::IHttpAnswerRecord> record, std::function<Clock::time_point()> now)
        : record_(std::move(record)), now_(std::move(now)) {}

    HRESULT NoteFailure(const char* resource, int32_t kind, const quenna::net::RetryPace* pace, int32_t status,
                        quenna::net::RetryStep* out) override {
        if (resource == nullptr || pace == nullptr || out == nullptr) return E_POINTER;
        const quenna::net::KindAnswers answers =
            quenna::net::ReadKindAnswers(record_.Get(), static_cast<quenna::net::SendKind>(kind));
        *out = book_.Failed(resource, *pace, status, answers, now_());
        return S_OK;
    }
    int32_t NoteServed(const char* resource) override { return resource != nullptr ? book_.Served(resource) : 0; }
    int64_t GetDueInMs(const char* resource) override {
        return resource != nullptr ? book_.DueIn(resource, now_()).count() : 0;
    }

private:
    quenna::ComPtr<quenna::net::IHttpAnswerRecord> record_;
    std::function<Clock::time_point()> now_;
    quenna::net::RetryBook book_;
};

}  // namespace corvane::test
