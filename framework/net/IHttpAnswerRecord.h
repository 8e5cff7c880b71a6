#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace quenna::net {

// Whether a client's service has answered since a point in time, for any
// send through the client: each send is numbered as it starts, and the
// client keeps the highest number of a send that got a usable answer
// (IsUsableAnswer). An answer to a send numbered after a point came after
// that point, however late its send ends. Any thread.
struct IHttpAnswerRecord : IUnknown {
    static constexpr GUID Iid = MakeGuid("{6F1C2E0A-8B57-4D3E-9A41-2C7D5B90E3F8}");

    // The number of the last send started so far (0: none yet).
    virtual uint64_t GetLastSendNumber() = 0;
    // The highest number of a send that got a usable answer (0: none yet).
    virtual uint64_t GetLastAnsweredSendNumber() = 0;

protected:
    ~IHttpAnswerRecord() = default;
};

}  // namespace quenna::net
