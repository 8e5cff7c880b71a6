#pragma once

// The retry rule of a client's service (RetryBook), as the libraries reach
// it through the service object that keeps it (the web service); and
// ResourceRetry, one caller's view of one resource. Header only: the model
// and the application use it without the network library.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/RetryBook.h"
#include "framework/object/ComPtr.h"
#include "platform/WinTypes.h"

namespace quenna::net {

// RetryBook over the record of the service's HTTP client. Any thread.
struct IRetryBook : IUnknown {
    static constexpr GUID Iid = MakeGuid("{AB5CE8B1-5753-4785-921D-33B0903F7414}");

    // A failed ask of the resource, of that kind (SendKind), at that pace;
    // status: the answer's (0 without one). E_POINTER for a null resource or out.
    virtual HRESULT NoteFailure(const char* resource, int32_t kind, const RetryPace* pace, int32_t status,
                                RetryStep* out) = 0;
    // The resource was served: the failures of the streak that this ends (0: none).
    virtual int32_t NoteServed(const char* resource) = 0;
    // How long until the resource may be asked again; 0 when it is not failing.
    virtual int64_t GetDueInMs(const char* resource) = 0;

protected:
    ~IRetryBook() = default;
};

// One resource as its caller asks for it. Without a book (a service object
// that keeps none) a failure is never counted against the resource: asked
// again at the pace, never given up but when refused.
class ResourceRetry {
public:
    ResourceRetry(ComPtr<IRetryBook> book, std::string resource, SendKind kind, RetryPace pace)
        : book_(std::move(book)), resource_(std::move(resource)), kind_(kind), pace_(pace) {}

    const std::string& Resource() const { return resource_; }

    RetryStep Failed(int32_t status) {
        RetryStep step;
        if (book_ && SUCCEEDED(book_->NoteFailure(resource_.c_str(), static_cast<int32_t>(kind_), &pace_, status,
                                                  &step))) {
            return step;
        }
        return local_.Failed(resource_, pace_, status, KindAnswers{});
    }
    // The failures of the streak that this ends (0: none).
    int32_t Served() { return book_ ? book_->NoteServed(resource_.c_str()) : local_.Served(resource_); }
    std::chrono::milliseconds DueIn() const {
        return book_ ? std::chrono::milliseconds(book_->GetDueInMs(resource_.c_str())) : local_.DueIn(resource_);
    }

private:
    ComPtr<IRetryBook> book_;
    std::string resource_;
    SendKind kind_;
    RetryPace pace_;
    RetryBook local_;  // without a book
};

}  // namespace quenna::net
