#pragma once

// The framework's own failure codes: 0xA00Fnnnn with F the facility
// (1 general, 3 configuration, 4 database, 5 network). The standard codes
// (S_OK, E_POINTER, ...) are in platform/WinTypes.h.

#include "platform/WinTypes.h"

namespace quenna {

// General
constexpr HRESULT QUENNA_E_DATABASE = MakeResult(0xA0010004u);           // database failure of no known kind
constexpr HRESULT QUENNA_E_NOT_FOUND = MakeResult(0xA0010100u);          // no property / request with that id
constexpr HRESULT QUENNA_E_ALREADY_EXISTS = MakeResult(0xA0010101u);     // a property with that id exists
constexpr HRESULT QUENNA_E_WRONG_STATE = MakeResult(0xA0010102u);        // database not open, no transaction
constexpr HRESULT QUENNA_E_COLLECTION_CHANGED = MakeResult(0xA0010104u); // enumerator is out of date
constexpr HRESULT QUENNA_E_WAIT_TIMEOUT = MakeResult(0xA0010105u);       // waiting for a child process timed out
constexpr HRESULT QUENNA_E_FILE_OPERATION = MakeResult(0xA0010106u);     // a file operation failed

// Configuration
constexpr HRESULT QUENNA_E_CONFIG_TYPE_MISMATCH = MakeResult(0xA0030001u);
constexpr HRESULT QUENNA_E_CONFIG_FILE_IO = MakeResult(0xA0030002u);
constexpr HRESULT QUENNA_E_CONFIG_INVALID = MakeResult(0xA0030003u);

// Database
constexpr HRESULT QUENNA_E_DB_CONNECTION = MakeResult(0xA0040101u);
constexpr HRESULT QUENNA_E_DB_STATEMENT = MakeResult(0xA0040102u);
constexpr HRESULT QUENNA_E_DB_TRANSACTION = MakeResult(0xA0040103u);
constexpr HRESULT QUENNA_E_DB_UNKNOWN = MakeResult(0xA0040104u);
constexpr HRESULT QUENNA_E_DB_CONVERSION = MakeResult(0xA0040105u);
// Another connection held the database's lock for longer than a call waits; the call changed nothing.
constexpr HRESULT QUENNA_E_DB_BUSY = MakeResult(0xA0040106u);

// Network: one code per error kind of the HTTP stack, then the client's own.
constexpr HRESULT QUENNA_E_NET_CONNECTION_REFUSED = MakeResult(0xA0050001u);
constexpr HRESULT QUENNA_E_NET_REMOTE_HOST_CLOSED = MakeResult(0xA0050002u);
constexpr HRESULT QUENNA_E_NET_HOST_NOT_FOUND = MakeResult(0xA0050003u);
constexpr HRESULT QUENNA_E_NET_TIMEOUT = MakeResult(0xA0050004u);
constexpr HRESULT QUENNA_E_NET_OPERATION_CANCELED = MakeResult(0xA0050005u);
constexpr HRESULT QUENNA_E_NET_SSL_HANDSHAKE_FAILED = MakeResult(0xA0050006u);
constexpr HRESULT QUENNA_E_NET_TEMPORARY_FAILURE = MakeResult(0xA0050007u);
constexpr HRESULT QUENNA_E_NET_SESSION_FAILED = MakeResult(0xA0050008u);
constexpr HRESULT QUENNA_E_NET_BACKGROUND_NOT_ALLOWED = MakeResult(0xA0050009u);
constexpr HRESULT QUENNA_E_NET_TOO_MANY_REDIRECTS = MakeResult(0xA005000Au);
constexpr HRESULT QUENNA_E_NET_INSECURE_REDIRECT = MakeResult(0xA005000Bu);
constexpr HRESULT QUENNA_E_NET_UNKNOWN_NETWORK = MakeResult(0xA005000Cu);
constexpr HRESULT QUENNA_E_NET_PROXY_CONNECTION_REFUSED = MakeResult(0xA005000Du);
constexpr HRESULT QUENNA_E_NET_PROXY_CONNECTION_CLOSED = MakeResult(0xA005000Eu);
constexpr HRESULT QUENNA_E_NET_PROXY_NOT_FOUND = MakeResult(0xA005000Fu);
constexpr HRESULT QUENNA_E_NET_PROXY_TIMEOUT = MakeResult(0xA0050010u);
constexpr HRESULT QUENNA_E_NET_PROXY_AUTHENTICATION_REQUIRED = MakeResult(0xA0050011u);
constexpr HRESULT QUENNA_E_NET_UNKNOWN_PROXY = MakeResult(0xA0050012u);
constexpr HRESULT QUENNA_E_NET_CONTENT_ACCESS_DENIED = MakeResult(0xA0050013u);
constexpr HRESULT QUENNA_E_NET_CONTENT_OPERATION_NOT_PERMITTED = MakeResult(0xA0050014u);
constexpr HRESULT QUENNA_E_NET_CONTENT_NOT_FOUND = MakeResult(0xA0050015u);
constexpr HRESULT QUENNA_E_NET_AUTHENTICATION_REQUIRED = MakeResult(0xA0050016u);
constexpr HRESULT QUENNA_E_NET_CONTENT_RESEND = MakeResult(0xA0050017u);
constexpr HRESULT QUENNA_E_NET_CONTENT_CONFLICT = MakeResult(0xA0050018u);
constexpr HRESULT QUENNA_E_NET_CONTENT_GONE = MakeResult(0xA0050019u);
constexpr HRESULT QUENNA_E_NET_UNKNOWN_CONTENT = MakeResult(0xA005001Au);
constexpr HRESULT QUENNA_E_NET_PROTOCOL_INVALID_OPERATION = MakeResult(0xA005001Bu);
constexpr HRESULT QUENNA_E_NET_PROTOCOL_FAILURE = MakeResult(0xA005001Cu);
constexpr HRESULT QUENNA_E_NET_PROTOCOL_UNKNOWN = MakeResult(0xA005001Du);
constexpr HRESULT QUENNA_E_NET_INTERNAL_SERVER_ERROR = MakeResult(0xA005001Eu);
constexpr HRESULT QUENNA_E_NET_OPERATION_NOT_IMPLEMENTED = MakeResult(0xA005001Fu);
constexpr HRESULT QUENNA_E_NET_SERVICE_UNAVAILABLE = MakeResult(0xA0050020u);
constexpr HRESULT QUENNA_E_NET_UNKNOWN_SERVER = MakeResult(0xA0050021u);
constexpr HRESULT QUENNA_E_NET_REQUEST_TIMEOUT = MakeResult(0xA0050022u);   // activity limit passed
constexpr HRESULT QUENNA_E_NET_RENEW_REQUIRED = MakeResult(0xA0050023u);    // new network access due first
// A request for bytes from N > 0 was answered with the whole entity (200), or
// a range request with bytes from another first byte (206): nothing was
// delivered, and the caller has to start again from byte 0.
constexpr HRESULT QUENNA_E_NET_RANGE_IGNORED = MakeResult(0xA0050025u);

}  // namespace quenna
