#pragma once

#include <QNetworkReply>

#include "platform/WinTypes.h"

namespace quenna::net {

// The result code of a reply's error: S_OK for NoError, one QUENNA_E_NET_...
// code for each known error, E_FAIL for any other value.
HRESULT ResultFromNetworkError(QNetworkReply::NetworkError error);
// The same, with the answer's status (0: none), which tells 502 and 504
// apart, and decides a refusal for good whatever became of its body.
HRESULT ResultFromNetworkError(QNetworkReply::NetworkError error, int status);

// Failures of the connection itself, after which the next request starts on
// a new manager; not an error status of the server.
bool IsTransportFailure(QNetworkReply::NetworkError error);

}  // namespace quenna::net
