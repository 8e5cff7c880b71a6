// Every error of a network reply and the result code it becomes, as one
// table; the codes are written as numbers so that a constant that drifts
// from its value is caught too.

#include <gtest/gtest.h>

#include <QNetworkReply>

#include <cstdio>
#include <ostream>
#include <string>

#include "framework/net/QtNetworkErrors.h"

namespace {

struct ErrorRow {
    const char* name;
    int error;  // QNetworkReply::NetworkError
    uint32_t code;
};

void PrintTo(const ErrorRow& row, std::ostream* out) { *out << row.name << " (" << row.error << ")"; }

std::string Hex(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return text;
}

class NetworkErrorTable : public ::testing::TestWithParam<ErrorRow> {};

TEST_P(NetworkErrorTable, GivesTheResultCodeOfTheError) {
    const ErrorRow& row = GetParam();
    const HRESULT result = quenna::net::ResultFromNetworkError(static_cast<QNetworkReply::NetworkError>(row.error));
    EXPECT_EQ(Hex(row.code), Hex(static_cast<uint32_t>(result)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NetworkErrorTable,
    ::testing::Values(ErrorRow{"NoError", QNetworkReply::NoError, 0x00000000u},
                      ErrorRow{"ConnectionRefused", QNetworkReply::ConnectionRefusedError, 0xA0050001u},
                      ErrorRow{"RemoteHostClosed", QNetworkReply::RemoteHostClosedError, 0xA0050002u},
                      ErrorRow{"HostNotFound", QNetworkReply::HostNotFoundError, 0xA0050003u},
                      ErrorRow{"Timeout", QNetworkReply::TimeoutError, 0xA0050004u},
                      ErrorRow{"OperationCanceled", QNetworkReply::OperationCanceledError, 0xA0050005u},
                      ErrorRow{"SslHandshakeFailed", QNetworkReply::SslHandshakeFailedError, 0xA0050006u},
                      ErrorRow{"TemporaryNetworkFailure", QNetworkReply::TemporaryNetworkFailureError, 0xA0050007u},
                      ErrorRow{"NetworkSessionFailed", QNetworkReply::NetworkSessionFailedError, 0xA0050008u},
                      ErrorRow{"BackgroundRequestNotAllowed", QNetworkReply::BackgroundRequestNotAllowedError,
                               0xA0050009u},
                      ErrorRow{"TooManyRedirects", QNetworkReply::TooManyRedirectsError, 0xA005000Au},
                      ErrorRow{"InsecureRedirect", QNetworkReply::InsecureRedirectError, 0xA005000Bu},
                      ErrorRow{"UnknownNetwork", QNetworkReply::UnknownNetworkError, 0xA005000Cu},
                      ErrorRow{"ProxyConnectionRefused", QNetworkReply::ProxyConnectionRefusedError, 0xA005000Du},
                      ErrorRow{"ProxyConnectionClosed", QNetworkReply::ProxyConnectionClosedError, 0xA005000Eu},
                      ErrorRow{"ProxyNotFound", QNetworkReply::ProxyNotFoundError, 0xA005000Fu},
                      ErrorRow{"ProxyTimeout", QNetworkReply::ProxyTimeoutError, 0xA0050010u},
                      ErrorRow{"ProxyAuthenticationRequired", QNetworkReply::ProxyAuthenticationRequiredError,
                               0xA0050011u},
                      ErrorRow{"UnknownProxy", QNetworkReply::UnknownProxyError, 0xA0050012u},
                      ErrorRow{"ContentAccessDenied", QNetworkReply::ContentAccessDenied, 0xA0050013u},
                      ErrorRow{"ContentOperationNotPermitted", QNetworkReply::ContentOperationNotPermittedError,
                               0xA0050014u},
                      ErrorRow{"ContentNotFound", QNetworkReply::ContentNotFoundError, 0xA0050015u},
                      ErrorRow{"AuthenticationRequired", QNetworkReply::AuthenticationRequiredError, 0xA0050016u},
                      ErrorRow{"ContentReSend", QNetworkReply::ContentReSendError, 0xA0050017u},
                      ErrorRow{"ContentConflict", QNetworkReply::ContentConflictError, 0xA0050018u},
                      ErrorRow{"ContentGone", QNetworkReply::ContentGoneError, 0xA0050019u},
                      ErrorRow{"UnknownContent", QNetworkReply::UnknownContentError, 0xA005001Au},
                      // The protocol codes are not in the order of their errors.
                      ErrorRow{"ProtocolUnknown", QNetworkReply::ProtocolUnknownError, 0xA005001Du},
                      ErrorRow{"ProtocolInvalidOperation", QNetworkReply::ProtocolInvalidOperationError, 0xA005001Bu},
                      ErrorRow{"ProtocolFailure", QNetworkReply::ProtocolFailure, 0xA005001Cu},
                      ErrorRow{"InternalServerError", QNetworkReply::InternalServerError, 0xA005001Eu},
                      ErrorRow{"OperationNotImplemented", QNetworkReply::OperationNotImplementedError, 0xA005001Fu},
                      ErrorRow{"ServiceUnavailable", QNetworkReply::ServiceUnavailableError, 0xA0050020u},
                      ErrorRow{"UnknownServer", QNetworkReply::UnknownServerError, 0xA0050021u},
                      // Values Qt does not name (yet) are a failure of no known kind.
                      ErrorRow{"Unnamed12", 12, 0x80004005u}, ErrorRow{"Unnamed100", 100, 0x80004005u},
                      ErrorRow{"Unnamed208", 208, 0x80004005u}, ErrorRow{"Unnamed500", 500, 0x80004005u}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
