#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Corvane::Model::Service {

enum class ServiceState : int32_t {
    Stopped = 1,  // at creation and after a completed Stop
    Running = 2,
    Paused = 3,
};

// A long-running service of the model library with a thread of its own.
// Callable from any thread. Setters of a service work only while it is
// stopped (else CORVANE_E_WRONG_STATE).
struct IService : IUnknown {
    static constexpr GUID Iid = MakeGuid("{AE893A49-D798-4A64-A870-B3A3ECD5E826}");

    virtual ServiceState GetState() = 0;
    // S_OK; S_FALSE unless stopped; the service's own failure to prepare.
    virtual HRESULT Start() = 0;
    // Asks the service thread to end and waits for it up to timeoutMs (0 only
    // looks, a negative value waits without limit). S_OK; S_FALSE when
    // already stopped; CORVANE_E_STOP_TIMEOUT when the thread has not ended
    // yet (the service keeps its state, and the caller asks again later).
    virtual HRESULT Stop(int32_t timeoutMs) = 0;
    // S_FALSE when paused; CORVANE_E_WRONG_STATE when stopped; E_NOTIMPL for
    // every service of this system, which keeps running.
    virtual HRESULT Pause() = 0;

protected:
    ~IService() = default;
};

}  // namespace Corvane::Model::Service
