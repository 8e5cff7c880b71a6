#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/IProxyCombineManager.h"
#include "model/Service/ShotTaskBase.h"

namespace Corvane::Model::Service {

// The folder in a shot's folder where combines write until their file is
// whole; what a run cut short by the end of the program left there is
// removed before the shot is combined again.
std::string CombineScratchRoot(const std::string& shotFolder);

// Joins the downloaded clips of one shot, in the order of their chain, into
// one file in the shot's folder with ffmpeg's concat demuxer and stream copy
// (nothing is re-encoded). The file takes its name in the shot's folder only
// once ffmpeg has made it whole. A worker of the combine manager, reused shot
// after shot: the manager sets the shot and the relay flag, starts it, and
// reads the outcome once it has ended.
//
// Result: 0 combined (or no clips, and nothing made); 1 canceled by a stop
// request; CORVANE_E_NOT_FOUND (no download record, broken chain, no
// ffmpeg); QUENNA_E_FILE_OPERATION (clip list); CORVANE_E_CANNOT_CREATE
// (work folder, shot folder, scratch folder, the final move); the codes of CombineOutputTable
// and CORVANE_E_FFMPEG_FAILED; a repository or start failure. Every run that
// does not combine removes the clip list and what it wrote of the output.
class ProxyShotCombiner final : public ShotTaskBase {
public:
    // settings() gives a copy of the manager's current settings.
    ProxyShotCombiner(std::string name, quenna::ComPtr<Repository::IProxyRepository> repository,
                      std::function<ProxyCombineSettings()> settings);
    ~ProxyShotCombiner() override { StopBeforeDestruction(); }

    // Before Start.
    void SetRelayFlag(bool relayFlag) { relayFlag_ = relayFlag; }

    // After the task has ended: the relay flag of the run, and the name
    // (without folder) of the file that the last successful run made.
    bool RunRelayFlag() const { return runRelayFlag_; }
    const std::string& CombinedFileName() const { return combinedFileName_; }

protected:
    HRESULT OnStart() override;
    HRESULT Work(const ShotClips& clips) override;

private:
    // Moves the finished file into the shot's folder as "<stem>.<extension>",
    // else under the first free "<stem>(<n>).<extension>", each made one safe
    // name that fits (SafeFileName), and keeps that name.
    HRESULT PlaceCombinedFile(const std::string& scratchPath, const std::string& shotFolder, const std::string& stem,
                              const std::string& extension);

    const std::function<ProxyCombineSettings()> settings_;
    bool relayFlag_ = false;
    bool runRelayFlag_ = false;
    std::string combinedFileName_;
};

}  // namespace Corvane::Model::Service
