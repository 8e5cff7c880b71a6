#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/Service/IProxyTranscodeManager.h"
#include "model/Service/ListenerCalls.h"
#include "model/Service/ProxyShotTranscode.h"
#include "model/Service/RequestQueue.h"
#include "model/Service/ShotServiceBase.h"
#include "model/Service/TaskPool.h"

namespace Corvane::Model::Service {

// A shot waiting for a transcoder, or parked while it is being combined.
struct ShotTranscodeRequest {
    int64_t shotId = 0;
    bool force = false;  // transcode even when the shot is transcoded or being combined
    int32_t format = 0;  // 1 HLS, 2 MP4, 4 MXF

    bool IsSameRequest(const ShotTranscodeRequest& other) const { return shotId == other.shotId; }
};

// A download shot's TranscodeFileName: the names of its transcoded files,
// separated by ",", at most one per format, told apart by their extension.
// The list after a transcode of format made fileName: fileName replaces the
// entry of that format (and stands last).
std::string AddTranscodedFile(std::string_view list, int32_t format, std::string_view fileName);
// The list without fileName, which a failed run had named.
std::string RemoveTranscodedFile(std::string_view list, std::string_view fileName);
// Whether the list names a file of format.
bool ListsTranscodeFormat(std::string_view list, int32_t format);

// The service that turns downloaded shots into HLS, MP4 or MXF files: it
// marks a requested shot in the repository and queues it, or parks it while
// the shot is being combined (a thread of its own makes parked requests again
// once the combine has ended), hands queued shots to a pool of
// ProxyShotTranscode workers (one started per pass), records each outcome
// per format in the shot's download record (TranscodeStatus, TranscodeType,
// TranscodeFileName) and reports it to the listener.
class ProxyTranscodeManager final
    : public ShotServiceBase<IProxyTranscodeManager, ProxyTranscodeSettings, IProxyTranscodeEventListener> {
public:
    static constexpr std::chrono::milliseconds PassInterval{100};
    // How often the parking thread wakes to see whether a pass is due.
    static constexpr std::chrono::seconds ParkingWake{1};

    ProxyTranscodeManager();
    ~ProxyTranscodeManager() override { StopBeforeDestruction(); }

    HRESULT RequestShotTranscode(int64_t shotId, bool force, int32_t format) override;

protected:
    // Makes the work folder and resets the shots left requested or
    // transcoding by a run of the program that ended without stopping the
    // service (a kill, a power cut): what their transcodes left goes, and
    // with a valid OutputFormat they are parked to be requested again in it.
    HRESULT OnStart() override;
    void Run() override;

private:
    using TranscoderPool = TaskPool<ProxyShotTranscode>;
    using Events = ListenerCalls<IProxyTranscodeEventListener>;

    enum class RequestOutcome { Queued, Parked, AlreadyRequested };
    // Under the service mutex: marks the shot requested (Queued: the caller
    // queues it once the events are out), or parks it while it is being
    // combined, or finds it requested or running already.
    HRESULT Request(const ShotTranscodeRequest& request, Events& events, RequestOutcome& outcome);
    // Queues a request for a transcoder; moveToBack: a queued request of the
    // shot moves behind the others.
    void Enqueue(const ShotTranscodeRequest& request, bool moveToBack);

    // The thread of parked requests: a pass at once, then one whenever the
    // waiting interval has passed since the last, until the stop request.
    void RunParking();
    void MakeParkedRequestsAgain();

    // Starts the next idle transcoder on request; S_OK when it runs. A
    // request dropped here no longer leaves its shot marked requested.
    HRESULT StartTranscoder(TranscoderPool& pool, const ShotTranscodeRequest& request);
    HRESULT FinishTranscoder(const ProxyShotTranscode& transcoder);
    // At the end of Run: every shot left requested or transcoding goes back to none.
    void ResetInterruptedShots();

    RequestQueue<ShotTranscodeRequest> parked_;
    RequestQueue<ShotTranscodeRequest> queue_;
};

}  // namespace Corvane::Model::Service
