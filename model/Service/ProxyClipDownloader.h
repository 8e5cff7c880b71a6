#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "framework/object/ComPtr.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/ClipDownloadTask.h"
#include "sdk/transfer/IFileDownloader.h"

namespace Corvane::Model::Service {

// The files of a clip, as the clip downloader names them.
enum class DownloadFileKind : int32_t {
    ClipXml = 1,     // the clip metadata document ("CLIP")
    Icon = 2,        // "ICON"
    ProxyBin = 3,    // the proxy side file ("BIN")
    ProxyVideo = 4,  // main media ("PROXY")
    AvClip = 5,      // main media of an essence-form shot ("VIDEO")
};

// Main media stays on disk after a failure or a cancel, for a later resume.
constexpr bool IsMainMedia(DownloadFileKind kind) {
    return kind == DownloadFileKind::ProxyVideo || kind == DownloadFileKind::AvClip;
}

struct DownloadFileEntry {
    DownloadFileKind kind = DownloadFileKind::ClipXml;
    std::string url;   // absolute, as the service's file list names it
    std::string path;  // relative to the download directory, then (just before its download) the full path
};

// The clip task of the download manager: brings one clip's files into the
// download tree with the resumable file downloader, fills the shot record
// from the top clip's metadata document, writes the clip's state and reports
// the traffic.
//
// A clip whose task ends in any other way than downloaded goes back to
// Status 0 (its side files deleted, its main media kept for a resume), so
// that a later request or resume takes it up again.
//
// Its file list and its files are asked again by the retry rule of the web
// service (quenna::net::RetryBook), at a pace from 1 s up to the update
// period: one refused for good gives the clip up at once
// (SDK::CORVANE_E_DOWNLOAD_REFUSED), one that keeps failing while others of
// its kind are answered after the rule's bound
// (SDK::CORVANE_E_DOWNLOAD_NO_PROGRESS). One that fails again while nothing
// else of its kind is answered ends the clip with
// SDK::CORVANE_E_DOWNLOAD_DEFERRED and DueIn(): the task makes way for other
// clips rather than wait out what may be an outage of the service.
//
// Threads: the task thread runs the job; the manager reads Progress() and
// Result() (ClipDownloadTask). The repository and the web service are shared
// with the other tasks.
class ProxyClipDownloader final : public ClipDownloadTask {
public:
    ProxyClipDownloader(std::string name, const ClipDownloadContext& context);
    ~ProxyClipDownloader() override;

    // The manager's default clip task factory.
    static std::unique_ptr<ClipDownloadTask> Create(std::string name, const ClipDownloadContext& context);

protected:
    HRESULT OnStart() override;
    HRESULT Run() override;

private:
    // What DownloadClip knows of the clip it works on, for its log lines.
    struct Current {
        int64_t shotId = -1;
        int32_t shotNumber = -1;
        int64_t clipId = -1;
        int32_t clipNumber = -1;
    };

    HRESULT DownloadClip(int64_t clipId);
    // Steps after the clip is marked downloading; their result decides Status 2 or 0.
    HRESULT DownloadFiles(Repository::IProxyClipData& clip, Repository::IProxyShotData& shot,
                          std::vector<DownloadFileEntry>& files, std::vector<int32_t>& shotColumns);
    HRESULT CreateShotDirectories(const std::string& assetPath, std::string& shotFolder);
    // S_OK with the list (possibly empty), S_FALSE when stopped, or the code
    // by which the retry rule gave it up or deferred it.
    HRESULT GetDownloadFiles(const std::string& shotFolder, Repository::IProxyClipData& clip, const std::string& format,
                             std::vector<DownloadFileEntry>& files);
    // Writes the clip's AssetPath (its main media) while the name claim is held.
    HRESULT ClaimFileNames(Repository::IProxyClipData& clip, const std::vector<DownloadFileEntry>& files);
    HRESULT DownloadClipFile(Repository::IProxyClipData& clip, const DownloadFileEntry& entry);
    // The clip's shot, read afresh, is suspended or in error.
    bool IsShotHalted();
    // Waits out one pass of a file download; true when the task was asked to stop.
    bool WaitForPass(SDK::IFileDownloader& downloader);
    void UpdateClipProgress(Repository::IProxyClipData& clip, const DownloadFileEntry& entry,
                            SDK::IFileDownloader& downloader);
    // Sets the shot's SuspendFlag in the repository.
    void SuspendShot(int64_t shotId);
    // Reads the downloaded clip document into the clip and, for the shot's top clip, the shot.
    HRESULT ReadClipFile(Repository::IProxyClipData& clip, Repository::IProxyShotData& shot,
                         const DownloadFileEntry& entry, std::vector<int32_t>& shotColumns);
    // Hands the clip's report to the manager's reporter; the clip does not wait for it.
    void SendTrafficReport(const std::vector<DownloadFileEntry>& files);
    // Deletes the side files of an attempt that did not end downloaded, but
    // those of a deferred one that came whole, kept for its next attempt.
    void CleanUp(const std::vector<DownloadFileEntry>& files, bool deferred);
    HRESULT WriteBack(Repository::IProxyClipData& clip, Repository::IProxyShotData& shot,
                      const std::vector<int32_t>& shotColumns);

    const ProxyDownloadSettings settings_;
    const quenna::ComPtr<Repository::IProxyRepository> repository_;
    const quenna::ComPtr<SDK::IWebService> webService_;
    TrafficReporter* const trafficReporter_;
    KeptClipFiles* const keptFiles_;

    // The task thread's own.
    Current current_;
    ClipDownloadProgress progress_;
    // The side files of this attempt that are whole on disk: kept from a
    // deferred attempt before, or downloaded by this one.
    std::set<std::string> wholeSideFiles_;
};

}  // namespace Corvane::Model::Service
