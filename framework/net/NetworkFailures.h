#pragma once

#include <cstdint>

#include "framework/object/ResultCodes.h"

namespace quenna {

// 502 and 504, which Qt gives the code of every other 5xx: a gateway whose
// service does not answer, an outage like 503. Here rather than beside the
// other codes: only the callers that tell an outage need them by name.
constexpr HRESULT QUENNA_E_NET_BAD_GATEWAY = MakeResult(0xA0050026u);
constexpr HRESULT QUENNA_E_NET_GATEWAY_TIMEOUT = MakeResult(0xA0050027u);

}  // namespace quenna

namespace quenna::net {

// Whether a send's failure means that the service gave no answer at all (the
// connection was refused or broke, the name was not found, nothing came in
// time, its certificate is not trusted, a proxy failed), as opposed to an
// answer that refused or failed the request.
inline bool IsUnanswered(HRESULT result) {
    switch (result) {
        case QUENNA_E_NET_CONNECTION_REFUSED:
        case QUENNA_E_NET_REMOTE_HOST_CLOSED:
        case QUENNA_E_NET_HOST_NOT_FOUND:
        case QUENNA_E_NET_TIMEOUT:
        case QUENNA_E_NET_SSL_HANDSHAKE_FAILED:
        case QUENNA_E_NET_TEMPORARY_FAILURE:
        case QUENNA_E_NET_SESSION_FAILED:
        case QUENNA_E_NET_UNKNOWN_NETWORK:
        case QUENNA_E_NET_PROXY_CONNECTION_REFUSED:
        case QUENNA_E_NET_PROXY_CONNECTION_CLOSED:
        case QUENNA_E_NET_PROXY_NOT_FOUND:
        case QUENNA_E_NET_PROXY_TIMEOUT:
        case QUENNA_E_NET_UNKNOWN_PROXY:
        case QUENNA_E_NET_REQUEST_TIMEOUT:
            return true;
        default:
            return false;
    }
}

// Whether an answer's status says that the service cannot serve now: a
// gateway without its service behind it, a service in maintenance.
inline bool IsOutageStatus(int32_t status) { return status == 502 || status == 503 || status == 504; }

// Whether a send got no usable answer: none at all (IsUnanswered), or one of
// IsOutageStatus. A run of them is an outage, told and logged as one.
inline bool IsOutage(HRESULT result) {
    return IsUnanswered(result) || result == QUENNA_E_NET_BAD_GATEWAY || result == QUENNA_E_NET_SERVICE_UNAVAILABLE ||
           result == QUENNA_E_NET_GATEWAY_TIMEOUT;
}

// Whether a send's outcome (its status, 0 without an answer) is an answer the
// service gave that says it is there: any status but those of IsOutageStatus.
inline bool IsUsableAnswer(int32_t status) { return status != 0 && !IsOutageStatus(status); }

}  // namespace quenna::net
