#pragma once

#include "framework/object/ResultCodes.h"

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

}  // namespace quenna::net
