#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/io/IFileOperation.h"
#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/IProxyTranscodeManager.h"
#include "model/Service/ShotTaskBase.h"

namespace Corvane::Model::Service {

// The folder in a shot's folder where transcodes join clips and write until
// their output is whole; what a run cut short by the end of the program left
// there is removed before the shot is transcoded again.
std::string TranscodeScratchRoot(const std::string& shotFolder);

// Converts one downloaded shot into HLS (playlist and 10-second segments),
// MP4 or MXF with ffmpeg, into the "transcode" folder of the shot's folder,
// under a name no file there has yet. The input is the shot's combined file
// when it exists; otherwise the clips are first joined as the combiner does
// into "transcode/temp", which is removed afterwards. ffmpeg writes below
// "transcode/temp" too; the output takes its name in "transcode" only once
// it is whole. A worker of the
// transcode manager, reused shot after shot: the manager sets the shot and
// the format, starts it, and reads the outcome once it has ended.
//
// Result: 0 transcoded (or no clips, and nothing made); 1 canceled by a stop
// request; CORVANE_E_TRANSCODE_DISK_FULL (less free space than the clips'
// size, an empty HLS segment); CORVANE_E_NOT_FOUND; QUENNA_E_FILE_OPERATION;
// CORVANE_E_CANNOT_CREATE; the codes of TranscodeOutputTable and
// CORVANE_E_FFMPEG_FAILED; E_INVALIDARG for an unknown format; a repository
// or start failure. Every run that does not transcode removes what it made:
// the temporary folder, the clip list, the output and its segments.
class ProxyShotTranscode final : public ShotTaskBase {
public:
    // settings() gives a copy of the manager's current settings.
    ProxyShotTranscode(std::string name, quenna::ComPtr<Repository::IProxyRepository> repository,
                       std::function<ProxyTranscodeSettings()> settings);
    ~ProxyShotTranscode() override { StopBeforeDestruction(); }

    // Before Start: 1 HLS, 2 MP4, 4 MXF.
    void SetFormat(int32_t format) { format_ = format; }

    // After the task has ended: the format of the run and the name (without
    // folder) of its output; empty when no output was named.
    int32_t RunFormat() const { return runFormat_; }
    const std::string& TranscodedFileName() const { return transcodedFileName_; }

protected:
    HRESULT OnStart() override;
    HRESULT Work(const ShotClips& clips) override;

private:
    // Joins the clips into a file of the temporary folder: its path in
    // joined. The clip list is removed, and the file too unless it is made.
    HRESULT JoinClips(quenna::io::IFileOperation& files, const ProxyTranscodeSettings& settings,
                      const ShotClips& clips, const std::string& tempFolder, int64_t clipBytes, std::string& joined);
    // Makes folder when it is missing; CORVANE_E_CANNOT_CREATE, logged, when it cannot.
    HRESULT EnsureTranscodeFolder(quenna::io::IFileOperation& files, const std::string& folder);
    // CORVANE_E_TRANSCODE_DISK_FULL when the drive of folder has less than bytes free.
    static HRESULT CheckFreeSpace(const std::string& folder, int64_t bytes);
    // CORVANE_E_TRANSCODE_DISK_FULL when the playlist base + ".m3u8" names an
    // empty segment; S_OK otherwise.
    HRESULT CheckSegments(const std::string& base);
    // Moves the whole output scratchBase + extension (for HLS, with its
    // segments) into the folder of base, under the same names;
    // CORVANE_E_CANNOT_CREATE, with nothing moved left, when a name was taken
    // meanwhile or a move failed.
    HRESULT PlaceOutput(quenna::io::IFileOperation& files, const std::string& scratchBase, const std::string& base);

    const std::function<ProxyTranscodeSettings()> settings_;
    int32_t format_ = 0;
    int32_t runFormat_ = 0;
    std::string transcodedFileName_;
};

}  // namespace Corvane::Model::Service
