#pragma once

// Whether a shot the service lists needs registering: the one rule, used by
// the shot list update and by the registration of shots asked for by number.
//
// The repository keeps, for each shot registered whole, the state of the
// service entry it was registered from (its update time, and whether it
// named a published date) and whether the shot was published then
// (IProxyRepository::KeepShotEntryTime). An entry in that same state needs
// nothing more; any other entry is registered again.
//
// Threads: the shot-list thread alone; the repository and logger are borrowed.

#include <cstdint>
#include <string>

#include "framework/logging/LoggerHelper.h"
#include "model/Repository/ProxyInterfaces.h"
#include "sdk/element/AtomEntryInterfaces.h"

namespace Corvane::Model::Service {

class SettledShots {
public:
    enum class State {
        Changed,      // new, changed since, or never registered whole: to be registered
        Published,    // registered whole from this state of its entry, and published
        Unpublished,  // registered whole from this state of its entry, not published then
    };

    SettledShots(Repository::IProxyRepository& repository, std::string serverUrl,
                 quenna::logging::LoggerHelper& logger)
        : repository_(repository), serverUrl_(std::move(serverUrl)), logger_(logger) {}

    State Of(int32_t number, SDK::IShotEntryElement& entry);
    // The shot was registered whole from entry, published or not. False for
    // an entry without an update time, which cannot be told from its next
    // state: the shot is forgotten instead.
    bool Keep(int32_t number, SDK::IShotEntryElement& entry, bool published);
    // Registered again at the next sight.
    void Forget(int32_t number);
    // A failed read or write of the kept states costs the shot a
    // registration more, and is logged once between two calls of this.
    void BeginUpdate() { failureNoted_ = false; }

private:
    std::string ShotName(int32_t number) const;
    void NoteFailure(HRESULT code, int32_t number);

    Repository::IProxyRepository& repository_;
    const std::string serverUrl_;
    quenna::logging::LoggerHelper& logger_;
    bool failureNoted_ = false;
};

}  // namespace Corvane::Model::Service
