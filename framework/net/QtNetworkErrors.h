#pragma once

#include <QNetworkReply>

#include "platform/WinTypes.h"

namespace quenna::net {

// The result code of a reply's error: S_OK for NoError, one QUENNA_E_NET_...
// code for each known error, E_FAIL for any other value.
HRESULT ResultFromNetworkError(QNetworkReply::NetworkError error);
// The same, with the answer's status (0: none), which tells 502 and 504 apart.
HRESULT ResultFromNetworkError(QNetworkReply::NetworkError error, int status);

}  // namespace quenna::net
