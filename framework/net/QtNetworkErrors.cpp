/*
 * Translates the error of a Qt reply, and where it helps the HTTP status, into the result codes of
 * this program. The overload with a status looks at the cases that the error alone would blur or
 * hide, then falls back on the plain table of the other overload. It leans on IsTransportFailure
 * to tell a broken connection from an answer of the server. The functions keep no state, so they
 * can be called in any order and from any thread.
 */
#include "framework/net/QtNetworkErrors.h"

#include "framework/net/NetworkFailures.h"
#include "framework/object/ResultCodes.h"

namespace quenna::net {

HRESULT ResultFromNetworkError(QNetworkReply::NetworkError error) {
    // There is no default case, so a compiler that checks switches over enums can report an
    // enumerator that was left out; a value without a case leaves the switch and ends at E_FAIL.
    switch (error) {
        case QNetworkReply::NoError: return S_OK;
        case QNetworkReply::ConnectionRefusedError: return QUENNA_E_NET_CONNECTION_REFUSED;
        case QNetworkReply::RemoteHostClosedError: return QUENNA_E_NET_REMOTE_HOST_CLOSED;
        case QNetworkReply::HostNotFoundError: return QUENNA_E_NET_HOST_NOT_FOUND;
        case QNetworkReply::TimeoutError: return QUENNA_E_NET_TIMEOUT;
        case QNetworkReply::OperationCanceledError: return QUENNA_E_NET_OPERATION_CANCELED;
        case QNetworkReply::SslHandshakeFailedError: return QUENNA_E_NET_SSL_HANDSHAKE_FAILED;
        case QNetworkReply::TemporaryNetworkFailureError: return QUENNA_E_NET_TEMPORARY_FAILURE;
        case QNetworkReply::NetworkSessionFailedError: return QUENNA_E_NET_SESSION_FAILED;
        case QNetworkReply::BackgroundRequestNotAllowedError: return QUENNA_E_NET_BACKGROUND_NOT_ALLOWED;
        case QNetworkReply::TooManyRedirectsError: return QUENNA_E_NET_TOO_MANY_REDIRECTS;
        case QNetworkReply::InsecureRedirectError: return QUENNA_E_NET_INSECURE_REDIRECT;
        case QNetworkReply::UnknownNetworkError: return QUENNA_E_NET_UNKNOWN_NETWORK;
        case QNetworkReply::ProxyConnectionRefusedError: return QUENNA_E_NET_PROXY_CONNECTION_REFUSED;
        case QNetworkReply::ProxyConnectionClosedError: return QUENNA_E_NET_PROXY_CONNECTION_CLOSED;
        case QNetworkReply::ProxyNotFoundError: return QUENNA_E_NET_PROXY_NOT_FOUND;
        case QNetworkReply::ProxyTimeoutError: return QUENNA_E_NET_PROXY_TIMEOUT;
        case QNetworkReply::ProxyAuthenticationRequiredError: return QUENNA_E_NET_PROXY_AUTHENTICATION_REQUIRED;
        case QNetworkReply::UnknownProxyError: return QUENNA_E_NET_UNKNOWN_PROXY;
        case QNetworkReply::ContentAccessDenied: return QUENNA_E_NET_CONTENT_ACCESS_DENIED;
        case QNetworkReply::ContentOperationNotPermittedError: return QUENNA_E_NET_CONTENT_OPERATION_NOT_PERMITTED;
        case QNetworkReply::ContentNotFoundError: return QUENNA_E_NET_CONTENT_NOT_FOUND;
        case QNetworkReply::AuthenticationRequiredError: return QUENNA_E_NET_AUTHENTICATION_REQUIRED;
        case QNetworkReply::ContentReSendError: return QUENNA_E_NET_CONTENT_RESEND;
        case QNetworkReply::ContentConflictError: return QUENNA_E_NET_CONTENT_CONFLICT;
        case QNetworkReply::ContentGoneError: return QUENNA_E_NET_CONTENT_GONE;
        case QNetworkReply::UnknownContentError: return QUENNA_E_NET_UNKNOWN_CONTENT;
        // The protocol codes are not in the order of their errors.
        case QNetworkReply::ProtocolUnknownError: return QUENNA_E_NET_PROTOCOL_UNKNOWN;
        case QNetworkReply::ProtocolInvalidOperationError: return QUENNA_E_NET_PROTOCOL_INVALID_OPERATION;
        case QNetworkReply::ProtocolFailure: return QUENNA_E_NET_PROTOCOL_FAILURE;
        case QNetworkReply::InternalServerError: return QUENNA_E_NET_INTERNAL_SERVER_ERROR;
        case QNetworkReply::OperationNotImplementedError: return QUENNA_E_NET_OPERATION_NOT_IMPLEMENTED;
        case QNetworkReply::ServiceUnavailableError: return QUENNA_E_NET_SERVICE_UNAVAILABLE;
        case QNetworkReply::UnknownServerError: return QUENNA_E_NET_UNKNOWN_SERVER;
    }
    return E_FAIL;
}

HRESULT ResultFromNetworkError(QNetworkReply::NetworkError error, int status) {
    // Qt has no error of its own for 502 and 504 and reports both as UnknownServerError. Another
    // such status, say 505, passes both tests and comes out of the table as
    // QUENNA_E_NET_UNKNOWN_SERVER.
    if (error == QNetworkReply::UnknownServerError && status == 502) return QUENNA_E_NET_BAD_GATEWAY;
    if (error == QNetworkReply::UnknownServerError && status == 504) return QUENNA_E_NET_GATEWAY_TIMEOUT;
    // The status line refused the request for good: a connection closed
    // before the end of its error body leaves it that refusal. Taken for a
    // failure, it would be asked again for ever.
    if (IsTransportFailure(error)) {
        // RemoteHostClosedError with status 404 gives QUENNA_E_NET_CONTENT_NOT_FOUND here. With
        // status 500, or with 0 because no status line came, it takes the default and stays
        // QUENNA_E_NET_REMOTE_HOST_CLOSED.
        switch (status) {
            case 403: return QUENNA_E_NET_CONTENT_ACCESS_DENIED;
            case 404: return QUENNA_E_NET_CONTENT_NOT_FOUND;
            case 405: return QUENNA_E_NET_CONTENT_OPERATION_NOT_PERMITTED;
            case 409: return QUENNA_E_NET_CONTENT_CONFLICT;
            case 410: return QUENNA_E_NET_CONTENT_GONE;
            default: break;
        }
    }
    return ResultFromNetworkError(error);
}

bool IsTransportFailure(QNetworkReply::NetworkError error) {
    // This relies on the numeric order of Qt's enum: connection and proxy errors lie below
    // ContentAccessDenied (201), content, protocol and server errors from there on. TimeoutError
    // (4) therefore counts and ContentNotFoundError (203) does not. NoError is 0 and would pass
    // the comparison, so it is ruled out first; ProtocolFailure (399) lies above the limit and has
    // to be named. OperationCanceledError (5) counts too, so an aborted reply is also a transport
    // failure.
    return (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolFailure;
}

}  // namespace quenna::net
