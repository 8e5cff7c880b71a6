#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "model/Service/DeferredEvents.h"
#include "model/Service/IProxyCombineManager.h"
#include "model/Service/ProxyShotCombiner.h"
#include "model/Service/RequestQueue.h"
#include "model/Service/ShotServiceBase.h"
#include "model/Service/TaskPool.h"

namespace Corvane::Model::Service {

// A shot waiting for a combiner.
struct ShotCombineRequest {
    int64_t shotId = 0;
    bool force = false;      // marks the shot requested whatever its combine state
    bool relayFlag = false;  // given back with the request's status events

    bool IsSameRequest(const ShotCombineRequest& other) const { return shotId == other.shotId; }
};

// The service that turns downloaded shots into combined files: it marks a
// requested shot in the repository, queues it, hands queued shots to a pool
// of ProxyShotCombiner workers (one started per pass), writes each outcome
// into the shot's download record (Status and FileName) and reports it to
// the listener. A combined shot's event comes a second after its record is
// written, without holding up the service.
class ProxyCombineManager final
    : public ShotServiceBase<IProxyCombineManager, ProxyCombineSettings, IProxyCombineEventListener> {
public:
    static constexpr std::chrono::milliseconds PassInterval{100};
    static constexpr std::chrono::seconds CombinedEventDelay{1};

    ProxyCombineManager();
    ~ProxyCombineManager() override { StopBeforeDestruction(); }

    HRESULT RequestShotCombine(int64_t shotId, bool force, bool relayFlag) override;

protected:
    // Makes the work folder and resets the shots left combining or requested
    // by a run of the program that ended without stopping the service (a
    // kill, a power cut): what their combines left goes, and Run requests
    // them again.
    HRESULT OnStart() override;
    void Run() override;

private:
    using CombinerPool = TaskPool<ProxyShotCombiner>;

    // Starts the next idle combiner on request; S_OK when it runs.
    HRESULT StartCombiner(CombinerPool& pool, const ShotCombineRequest& request, DeferredEvents& events);
    // Writes the outcome of an ended combiner and queues its events.
    HRESULT FinishCombiner(const ProxyShotCombiner& combiner, DeferredEvents& events);
    // At the end of Run: every shot left in a combine state other than none
    // or combined (and 3) goes back to none.
    void ResetInterruptedShots();

    // Calls the listener and logs the status.
    void SendStatus(int64_t shotId, CombineStatus status, bool relayFlag);

    RequestQueue<ShotCombineRequest> queue_;
    // Written by OnStart, taken by Run: the combines to ask for again, with
    // the relay flag they were asked for with.
    std::vector<ShotCombineRequest> interrupted_;
};

}  // namespace Corvane::Model::Service
