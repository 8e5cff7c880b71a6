#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "framework/io/IFileOperation.h"
#include "framework/object/ComPtr.h"
#include "model/ModelResultCodes.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Service/IRepositorySetter.h"
#include "model/Service/ModelServiceContainer.h"
#include "model/Service/NetworkServiceBase.h"
#include "model/Service/PathText.h"

namespace Corvane::Model::Service {

// What the combine and the transcode manager share: the proxy repository
// that holds their shots' states, settings that are accepted in any state,
// the listener, and the work folder that is removed when they stop.
//
// Settings has the fields ApplicationDirectory, DownloadDirectory,
// WorkDirectory and FileNameRule.
template <class OwnInterface, class Settings, class Listener>
class ShotServiceBase : public NetworkServiceOf<OwnInterface, Repository::IRepositorySetter> {
public:
    // In any state; CORVANE_E_INVALID_SETTINGS (keeping the settings before)
    // for an empty directory or a file name rule outside 1..3.
    HRESULT SetSettings(const Settings& settings) override {
        if (settings.ApplicationDirectory.empty() || settings.DownloadDirectory.empty() ||
            settings.WorkDirectory.empty() || settings.FileNameRule < 1 || settings.FileNameRule > 3) {
            return CORVANE_E_INVALID_SETTINGS;
        }
        return this->WithServiceLock([&] {
            settings_ = settings;
            return S_OK;
        });
    }

    HRESULT SetEventListener(Listener* listener) override {
        return this->WhileStopped([&] {
            listener_ = listener;
            return S_OK;
        });
    }

    // Keeps repository's IProxyRepository (the answer of that QueryInterface);
    // null holds none. Only while stopped.
    HRESULT SetRepository(IUnknown* repository) override {
        quenna::ComPtr<Repository::IProxyRepository> previous;
        return this->WhileStopped([&] {
            previous = std::move(repository_);
            if (repository == nullptr) return S_OK;
            return quenna::QueryInterfaceAs(repository, repository_.Put());
        });
    }

protected:
    using NetworkServiceOf<OwnInterface, Repository::IRepositorySetter>::NetworkServiceOf;

    // A copy of the settings, from any thread.
    Settings CurrentSettings() {
        Settings copy;
        this->WithServiceLock([&] {
            copy = settings_;
            return S_OK;
        });
        return copy;
    }
    // Set only while stopped, so the service's threads and requests read it as it is.
    Listener* CurrentListener() const { return listener_.load(); }
    // Null only while stopped (OnStart refuses to start without it).
    const quenna::ComPtr<Repository::IProxyRepository>& ProxyRepository() const { return repository_; }

    // Removes the work folder with its content.
    HRESULT OnStop() override {
        const std::string folder = settings_.WorkDirectory;
        const std::shared_ptr<quenna::io::IFileOperation> files =
            GetModelService<quenna::io::IFileOperation>(this->LogManager().Get());
        const HRESULT deleted = files->DeleteDirectory(folder.c_str());
        if (FAILED(deleted)) {
            this->Logger()
                .At(__FILE__, __LINE__)
                .Warning("[0x%08X] Failed to remove working directory. : Path=%s", static_cast<uint32_t>(deleted),
                         folder.c_str());
        }
        return S_OK;
    }

    // Settings as they stand, for the hooks that run under the service mutex.
    const Settings& SettingsUnderLock() const { return settings_; }

    // In OnStart: removes what a run on shot, cut short by the end of the
    // program, left in scratchRoot(the shot's folder); a failure is logged.
    void RemoveLeftScratch(Repository::IProxyDownloadShotData& shot,
                           std::string (*scratchRoot)(const std::string& shotFolder)) {
        const std::string folder = scratchRoot(Join(settings_.DownloadDirectory, shot.GetAssetPath()));
        const std::shared_ptr<quenna::io::IFileOperation> files =
            GetModelService<quenna::io::IFileOperation>(this->LogManager().Get());
        const HRESULT deleted = files->DeleteDirectory(folder.c_str());
        if (FAILED(deleted)) {
            this->Logger()
                .At(__FILE__, __LINE__)
                .Warning("[0x%08X] Failed to remove an interrupted run's files. : ShotID=%lld, Path=%s",
                         static_cast<uint32_t>(deleted), static_cast<long long>(shot.GetShotID()), folder.c_str());
        }
    }

    // visit(record) for every download record; the read's failure, else S_OK.
    template <class Visit>
    HRESULT ForEachDownloadShot(Visit&& visit) {
        return VisitDownloadShots(
            [&](Repository::IRepositoryDataList** list) { return repository_->GetDownloadShotsAll(list); }, visit);
    }

    // The same for the download records of the shots whose due step is the one after `ended`.
    template <class Visit>
    HRESULT ForEachDownloadShotWithDueStep(Repository::EndedStep ended, Visit&& visit) {
        return VisitDownloadShots(
            [&](Repository::IRepositoryDataList** list) {
                return repository_->GetDownloadShotsWithDueStep(ended, list);
            },
            visit);
    }

private:
    template <class Read, class Visit>
    static HRESULT VisitDownloadShots(Read&& read, Visit& visit) {
        quenna::ComPtr<Repository::IRepositoryDataList> shots;
        const HRESULT listed = read(shots.Put());
        if (FAILED(listed)) return listed;
        for (int32_t i = 0; i < shots->GetCount(); ++i) {
            quenna::ComPtr<Repository::IProxyDownloadShotData> shot;
            if (SUCCEEDED(quenna::QueryInterfaceAs(shots->GetAt(i), shot.Put()))) visit(*shot);
        }
        return S_OK;
    }

    Settings settings_;
    std::atomic<Listener*> listener_{nullptr};
    quenna::ComPtr<Repository::IProxyRepository> repository_;
};

}  // namespace Corvane::Model::Service
