#pragma once

// The one exception boundary of the web service's request operations.

#include <exception>

#include "framework/object/ErrorHandling.h"
#include "framework/object/IErrorInfo.h"
#include "framework/object/QuennaException.h"
#include "sdk/transfer/IFileDownloader.h"
#include "sdk/webservice/ServiceConnection.h"

namespace Corvane::SDK {

// A new error object "[0x%08X] <message>" with source, put into *errorInfo
// when errorInfo is not null. Never throws: without memory nothing is handed out.
void HandOutFailure(const quenna::net::NetworkException& failure, const char* source,
                    quenna::IErrorInfo** errorInfo) noexcept;

// Runs an operation's body after its argument checks. A NetworkException
// becomes its code and an error object (HandOutFailure); any other exception
// becomes its code alone. *errorInfo is written on the first path only.
template <class Body>
HRESULT RunOperation(const char* source, quenna::IErrorInfo** errorInfo, Body&& body) noexcept {
    return quenna::RunGuarded([&] {
        try {
            return body();
        } catch (const quenna::net::NetworkException& failure) {
            HandOutFailure(failure, source, errorInfo);
            return failure.GetResult();
        }
    });
}

// The body of an operation whose callers give up on a request that the
// service refuses for good (IsRefusalStatus): such an answer raises
// CORVANE_E_DOWNLOAD_REFUSED where the client's code does not tell it from
// an answer worth asking again (400, 422 and the like; 408 and 429 share
// their code), and keeps the client's code where it does (IsRefusal).
template <class Body>
HRESULT RaiseRefusalsAsRefused(Body&& body) {
    try {
        return body();
    } catch (const SendFailure& failure) {
        if (!IsRefusalStatus(failure.Status()) || IsRefusal(failure.GetResult())) throw;
        throw quenna::net::NetworkException(failure.what(), CORVANE_E_DOWNLOAD_REFUSED);
    }
}

}  // namespace Corvane::SDK
