// What the controller makes of the services' events: view updates, posted
// to the GUI thread without waiting, and the next processing step of a shot
// that the settings ask for.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "app/core/AppController.h"
#include "app/core/ServiceSettings.h"
#include "app/core/ShotStatusRules.h"
#include "app/core/StoredPaths.h"
#include "framework/object/ComPtr.h"

namespace Corvane {
namespace {

using Model::Repository::EndedStep;
using Model::Repository::IProxyDownloadShotData;
using quenna::ComPtr;

constexpr int32_t DownloadedEvent = 4;  // the download and combine events' "done"
constexpr int32_t TranscodedEvent = 3;

// The view shows the speed as an int; a larger one shows as the largest.
int ShownSpeed(int64_t speed) {
    return static_cast<int>(std::clamp<int64_t>(speed, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max()));
}

bool Exists(quenna::io::IFileOperation* files, const std::string& path) {
    return files != nullptr && files->FileExists(path.c_str()) == S_OK;
}

}  // namespace

void AppController::OnStatusChanged(int64_t shotId, int32_t shotNumber, int32_t status, bool flag) {
    const ShotStatus shown = StatusOfDownloadEvent(status);
    viewUpdates_.Post([shotNumber, shown](IViewController& view) { view.SetShotStatus(shotNumber, shown); });
    if (status != DownloadedEvent) return;

    ComPtr<IProxyDownloadShotData> record;
    if (repository_ && repository_->GetDownloadShotByShotId(shotId, record.Put()) == S_OK && record) {
        const ShotInfo row = DownloadedShotInfo(*record, true);
        viewUpdates_.Post([row](IViewController& view) { view.AddDownloadedShot(row); });
    }
    HandOnDownloadedShot(shotId);
    // A shot downloaded anew may have a row already: the whole list is read again.
    if (!flag) downloadedShotListMailbox_.SetPending(true);
}

void AppController::OnProgress(int64_t /*shotId*/, int32_t shotNumber,
                               const Model::Service::ShotDownloadProgress* progress) {
    if (progress == nullptr) return;
    const Model::Service::ShotDownloadProgress p = *progress;
    const std::string downloads = applicationSettings_.Get()->downloadDirectoryPath;
    // The free space shown follows the download.
    viewUpdates_.Post([shotNumber, p, downloads](IViewController& view) {
        view.SetShotDownloadProgress(shotNumber, p.ClipTotal, p.DownloadedClips, p.Progress, ShownSpeed(p.Speed),
                                     p.RemainingSeconds);
        view.SetDriveStoragePath(downloads);
    });
}

void AppController::OnError(int32_t code) {
    // An outage or a refusal that the download manager tells it has claimed
    // in the record of answers, which the controller's own requests share:
    // the window gets one box for each.
    viewUpdates_.Post([code](IViewController& view) { view.SetPopupMessage(code); });
}

void AppController::OnUploadDateFilled(int64_t shotId, int32_t /*shotNumber*/) {
    // The row of the downloaded shot, as the list would read it now.
    ComPtr<IProxyDownloadShotData> record;
    if (!repository_ || repository_->GetDownloadShotByShotId(shotId, record.Put()) != S_OK || !record) return;
    const ShotInfo row = DownloadedShotInfo(*record);
    viewUpdates_.Post([row](IViewController& view) { view.AddDownloadedShot(row); });
}

void AppController::OnStatusChanged(int64_t shotId, int32_t status, bool relayFlag) {
    const ShotStatus shown = StatusOfCombineEvent(status);
    const bool combined = status == DownloadedEvent;
    const SettingsHolder<ApplicationSettings>::Snapshot settings = applicationSettings_.Get();
    if (combined) {
        viewUpdates_.Post([downloads = settings->downloadDirectoryPath](IViewController& view) {
            view.SetDriveStoragePath(downloads);
        });
    }
    ComPtr<IProxyDownloadShotData> record;
    if (!repository_ || repository_->GetDownloadShotByShotId(shotId, record.Put()) != S_OK || !record) return;

    // Only the listed file of the transcode format counts, not the folder it lies in.
    const int32_t format = TranscodeFormatOfSetting(settings->transcodeFormat);
    std::string path;
    const bool transcoded =
        DownloadedShotPaths(settings->downloadDirectoryPath, *record).TranscodedFile(format, path) == S_OK &&
        (record->GetTranscodeType() & format) != 0 && Exists(fileOperation_.Get(), path);
    viewUpdates_.Post([shotId, shown, combined, transcoded](IViewController& view) {
        view.SetDownloadedShotStatus(shotId, shown, combined, transcoded);
    });
    record.Reset();
    if (combined) HandOnCombinedShot(shotId, relayFlag);
}

void AppController::HandOnDownloadedShot(int64_t shotId) {
    const SettingsHolder<ApplicationSettings>::Snapshot settings = applicationSettings_.Get();
    if (settings->isAutoCombine) {
        CombineShot(shotId, false);
    } else if (settings->isAutoTranscode) {
        TranscodeShot(shotId, settings->transcodeFormat);
    }
    TakeDueStep(shotId, EndedStep::Download);
}

void AppController::HandOnCombinedShot(int64_t shotId, bool relayFlag) {
    const SettingsHolder<ApplicationSettings>::Snapshot settings = applicationSettings_.Get();
    // A combine the user asked for is not followed by a transcode of its own.
    if (settings->isAutoTranscode && !relayFlag) TranscodeShot(shotId, settings->transcodeFormat);
    TakeDueStep(shotId, relayFlag ? EndedStep::RelayedCombine : EndedStep::Combine);
}

void AppController::TakeDueStep(int64_t shotId, EndedStep ended) {
    // A request made took the step with its own state already; only the
    // step after `ended` goes, not one that a later end has left due since.
    if (!repository_) return;
    const HRESULT taken = repository_->TakeDueStep(shotId, ended);
    if (FAILED(taken)) {
        logger_.At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to take the shot's due step. : ShotID=%lld", static_cast<unsigned>(taken),
                     static_cast<long long>(shotId));
    }
}

void AppController::HandOnDueSteps() {
    if (!repository_) return;
    for (const EndedStep ended : {EndedStep::Download, EndedStep::Combine, EndedStep::RelayedCombine}) {
        ComPtr<Model::Repository::IRepositoryDataList> shots;
        const HRESULT listed = repository_->GetDownloadShotsWithDueStep(ended, shots.Put());
        if (FAILED(listed)) {
            logger_.At(__FILE__, __LINE__)
                .Warning("[0x%08X] Failed to get the shots with a step due. : EndedStep=%d",
                         static_cast<unsigned>(listed), static_cast<int>(ended));
            continue;
        }
        for (int32_t i = 0; i < shots->GetCount(); ++i) {
            ComPtr<IProxyDownloadShotData> shot;
            if (FAILED(quenna::QueryInterfaceAs(shots->GetAt(i), shot.Put()))) continue;
            const int64_t shotId = shot->GetShotID();
            logger_.At(__FILE__, __LINE__)
                .Info("Shot step left due by the run before handed on. : ShotID=%lld, EndedStep=%d",
                      static_cast<long long>(shotId), static_cast<int>(ended));
            if (ended == EndedStep::Download) {
                HandOnDownloadedShot(shotId);
            } else {
                HandOnCombinedShot(shotId, ended == EndedStep::RelayedCombine);
            }
        }
    }
}

void AppController::OnStatusChanged(int64_t shotId, int32_t status) {
    const ShotStatus shown = StatusOfTranscodeEvent(status);
    const bool transcoded = status == TranscodedEvent;
    const SettingsHolder<ApplicationSettings>::Snapshot settings = applicationSettings_.Get();
    if (transcoded) {
        viewUpdates_.Post([downloads = settings->downloadDirectoryPath](IViewController& view) {
            view.SetDriveStoragePath(downloads);
        });
    }
    ComPtr<IProxyDownloadShotData> record;
    if (!repository_ || repository_->GetDownloadShotByShotId(shotId, record.Put()) != S_OK || !record) return;

    const std::optional<std::string> combinedFile =
        DownloadedShotPaths(settings->downloadDirectoryPath, *record).CombinedFile();
    const bool combined = combinedFile && Exists(fileOperation_.Get(), *combinedFile);
    viewUpdates_.Post([shotId, shown, combined, transcoded](IViewController& view) {
        view.SetDownloadedShotStatus(shotId, shown, combined, transcoded);
    });
}

void AppController::OnStatusError(int64_t shotId) {
    viewUpdates_.Post(
        [shotId](IViewController& view) { view.SetDownloadedShotStatus(shotId, ShotStatus::Error, false, false); });
}

void AppController::OnReserved(int64_t /*shotId*/, int32_t /*value*/) {}

void AppController::OnShotListUpdated(int32_t shotNumber, bool published) {
    viewUpdates_.Post([shotNumber, published](IViewController& view) {
        view.SetShotPublished(shotNumber, published);
        view.SetRefreshState(true);
    });
}

void AppController::OnThumbnailDownloaded(int32_t shotNumber, const char* filePath) {
    viewUpdates_.Post([shotNumber, path = std::string(filePath != nullptr ? filePath : "")](IViewController& view) {
        view.UpdateShotThumbnail(shotNumber, path.c_str());
    });
}

}  // namespace Corvane
