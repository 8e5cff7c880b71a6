/*
 * Carries a service through start, stop and pause, with the state changed under the service mutex
 * and the subclass hooks called in between. Start prepares through OnStart before there is a
 * thread; Stop ends and joins the thread before OnStop may take things down. Exceptions become
 * result codes in the operations and log entries on the service thread.
 */
#include "model/Service/ServiceBase.h"

#include <utility>

#include "framework/object/ErrorHandling.h"

namespace Corvane::Model::Service {

using quenna::logging::ILogManager;

ServiceBase::ServiceBase(std::string name) : name_(std::move(name)) {}

ServiceBase::~ServiceBase() = default;

ServiceState ServiceBase::GetState() { return state_.load(); }

HRESULT ServiceBase::Start() {
    return quenna::RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        // A paused service also gives S_FALSE, so Start does not resume it.
        if (state_ != ServiceState::Stopped) return S_FALSE;
        Logger().At(__FILE__, __LINE__).Info("Start service. -> %s", name_.c_str());
        const HRESULT prepared = OnStart();
        if (FAILED(prepared)) {
            Logger().At(__FILE__, __LINE__).Error("Failed to start service.(0x%08X)", static_cast<uint32_t>(prepared));
            return prepared;
        }
        // The mutex is held until the state is Running, so a Run that takes the service lock early
        // waits for that. If starting the thread throws, the state is still Stopped.
        thread_.Start([this] { RunServiceThread(); });
        state_ = ServiceState::Running;
        return S_OK;
    });
}

HRESULT ServiceBase::Stop(int32_t timeoutMs) {
    return quenna::RunGuarded([&] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (state_ == ServiceState::Stopped) return S_FALSE;
        Logger().At(__FILE__, __LINE__).Info("Stop service.");
        thread_.RequestStop();
        if (!thread_.WaitForEnd(lock, timeoutMs)) {
            Logger().At(__FILE__, __LINE__).Warning("Service stop timeout.");
            // The state is left unchanged, so a later Stop can wait again and finish.
            return CORVANE_E_STOP_TIMEOUT;
        }
        // Another Stop may have finished the job while this one waited.
        if (!thread_.IsStarted()) return S_FALSE;
        thread_.Join();
        // Set before OnStop, so even when that fails the service counts as stopped and can be
        // started again.
        state_ = ServiceState::Stopped;
        const HRESULT stopped = OnStop();
        if (FAILED(stopped)) {
            Logger().At(__FILE__, __LINE__).Error("Failed to stop service.(0x%08X)", static_cast<uint32_t>(stopped));
            return stopped;
        }
        return S_OK;
    });
}

HRESULT ServiceBase::Pause() {
    return quenna::RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == ServiceState::Paused) return S_FALSE;
        if (state_ == ServiceState::Stopped) return CORVANE_E_WRONG_STATE;
        Logger().At(__FILE__, __LINE__).Info("Pause service.");
        const HRESULT paused = OnPause();
        if (FAILED(paused)) {
            Logger().At(__FILE__, __LINE__).Error("Failed to pause service.(0x%08X)", static_cast<uint32_t>(paused));
            return paused;
        }
        state_ = ServiceState::Paused;
        return S_OK;
    });
}

HRESULT ServiceBase::SetLogManager(ILogManager* manager) {
    return quenna::RunGuarded([&] {
        logging_.SetManager(manager);
        OnSetLogManager(manager);
        return S_OK;
    });
}

void ServiceBase::RunServiceThread() {
    // The state is not touched here: after an exception the service still reports Running until
    // Stop is called.
    try {
        Run();
    } catch (...) {
        std::string message;
        const HRESULT result = quenna::ResultFromCurrentException(&message);
        Logger().At(__FILE__, __LINE__)
            .Error("[0x%08X] Service thread ended by an exception.(%s)", static_cast<uint32_t>(result),
                   message.c_str());
    }
}

}  // namespace Corvane::Model::Service
