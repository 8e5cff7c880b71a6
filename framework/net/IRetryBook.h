#pragma once

// The retry rule of a client's service (RetryBook), as the libraries reach
// it through the service object that keeps it (the web service); and
// ResourceRetry, one caller's view of one resource. Header only: the model
// and the application use it without the network library.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/RetryBook.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "platform/WinTypes.h"

namespace quenna::net {

// RetryBook over the record of the service's HTTP client. Any thread.
struct IRetryBook : IUnknown {
    static constexpr GUID Iid = MakeGuid("{5E2A7C90-1B4D-4F63-8A17-C93D0E6B2F48}");

    // A failed ask of the resource, of that route, at that pace; status: the
    // answer's (0 without one). E_POINTER for a null argument.
    virtual HRESULT NoteFailure(const char* resource, const char* route, const RetryPace* pace, int32_t status,
                                RetryStep* out) = 0;
    // The resource was served: the failures of the streak that this ends (0: none).
    virtual int32_t NoteServed(const char* resource) = 0;
    // How long until the resource may be asked again; 0 when it is not failing.
    virtual int64_t GetDueInMs(const char* resource) = 0;
    // The resource's streak now (all zero when it is not failing). E_POINTER for a null argument.
    virtual HRESULT GetStreak(const char* resource, RetryStreak* out) = 0;

protected:
    ~IRetryBook() = default;
};

// A book of its own, for a caller whose service object keeps none, or that
// keeps the rule on a clock of its own (tests); answersOf: the record of the
// routes (none: nothing is ever known served).
class OwnRetryBook final : public Implements<IRetryBook> {
public:
    using Clock = RetryBook::Clock;

    explicit OwnRetryBook(RetryBook::AnswersOf answersOf = {}, std::function<Clock::time_point()> now = &Clock::now)
        : book_(std::move(answersOf)), now_(std::move(now)) {}

    HRESULT NoteFailure(const char* resource, const char* route, const RetryPace* pace, int32_t status,
                        RetryStep* out) override {
        if (resource == nullptr || route == nullptr || pace == nullptr || out == nullptr) return E_POINTER;
        *out = book_.Failed(resource, route, *pace, status, now_());
        return S_OK;
    }
    int32_t NoteServed(const char* resource) override { return resource != nullptr ? book_.Served(resource) : 0; }
    int64_t GetDueInMs(const char* resource) override {
        return resource != nullptr ? book_.DueIn(resource, now_()).count() : 0;
    }
    HRESULT GetStreak(const char* resource, RetryStreak* out) override {
        if (resource == nullptr || out == nullptr) return E_POINTER;
        *out = book_.Streak(resource, now_());
        return S_OK;
    }

private:
    RetryBook book_;
    std::function<Clock::time_point()> now_;
};

// The retry rule that keeper keeps for everyone who shares it (a web
// service, say); null when it keeps none.
template <class Keeper>
ComPtr<IRetryBook> RetryBookOf(Keeper* keeper) {
    ComPtr<IRetryBook> book;
    QueryInterfaceAs(keeper, book.Put());
    return book;
}

// One resource as its caller asks for it. Without a book (a service object
// that keeps none) a failure is never counted against the resource: asked
// again at the pace, never given up but when refused.
class ResourceRetry {
public:
    ResourceRetry(ComPtr<IRetryBook> book, std::string resource, std::string route, RetryPace pace)
        : book_(std::move(book)), resource_(std::move(resource)), route_(std::move(route)), pace_(pace) {}

    const std::string& Resource() const { return resource_; }

    RetryStep Failed(int32_t status) {
        RetryStep step;
        if (book_ && SUCCEEDED(book_->NoteFailure(resource_.c_str(), route_.c_str(), &pace_, status, &step))) {
            return step;
        }
        return local_.Failed(resource_, route_, pace_, status);
    }
    // The failures of the streak that this ends (0: none).
    int32_t Served() { return book_ ? book_->NoteServed(resource_.c_str()) : local_.Served(resource_); }
    // Served, for a caller that logs a streak's end only when it logged its
    // failure (RetryStep::tells): the failures of a told streak that this ends (0: none).
    int32_t ServedEndingToldStreak() {
        const bool told = Streak().told;
        const int32_t failures = Served();
        return told ? failures : 0;
    }
    std::chrono::milliseconds DueIn() const {
        return book_ ? std::chrono::milliseconds(book_->GetDueInMs(resource_.c_str())) : local_.DueIn(resource_);
    }
    RetryStreak Streak() const {
        RetryStreak streak;
        if (book_ && SUCCEEDED(book_->GetStreak(resource_.c_str(), &streak))) return streak;
        return local_.Streak(resource_);
    }

private:
    ComPtr<IRetryBook> book_;
    std::string resource_;
    std::string route_;
    RetryPace pace_;
    RetryBook local_;  // without a book
};

}  // namespace quenna::net
