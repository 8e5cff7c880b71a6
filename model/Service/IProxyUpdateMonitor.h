#pragma once

#include <cstdint>
#include <string>

#include "model/Service/INetworkService.h"

namespace Corvane::Model::Service {

struct ProxyUpdateMonitorSettings {
    std::string ServerUrl;        // "Network.Veltro.URL"
    int32_t IntervalSeconds = 0;  // "Local.Monitor.MonitoringInterval"
};

// What the application hears of the service's shot list. No IUnknown: the
// monitor keeps the plain pointer it was given while stopped.
struct IProxyUpdateMonitorEventListener {
    // On the monitor's thread, when the newest shot's update time has moved
    // forward: its number, and whether it has a publication time.
    virtual void OnShotListUpdated(int32_t shotNumber, bool published) = 0;

protected:
    ~IProxyUpdateMonitorEventListener() = default;
};

// Polls the cloud service for the update time of its newest shot.
struct IProxyUpdateMonitor : INetworkService {
    static constexpr GUID Iid = MakeGuid("{0E7DD386-D6EE-4FC6-8E86-4748591E6ABD}");

    // Only while stopped; no field is checked.
    virtual HRESULT SetSettings(const ProxyUpdateMonitorSettings& settings) = 0;
    // Only while stopped; null removes the listener.
    virtual HRESULT SetEventListener(IProxyUpdateMonitorEventListener* listener) = 0;

protected:
    ~IProxyUpdateMonitor() = default;
};

}  // namespace Corvane::Model::Service
