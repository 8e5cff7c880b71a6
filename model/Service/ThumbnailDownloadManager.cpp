/*
 * Queues image downloads and shares them among workers that use one web service and one folder.
 * Both request methods end in the same queue, one with values given directly, the other with
 * values read from a shot entry. Each pass of Run gives work to the idle workers, then collects
 * the ended ones and reports the successes to the listener.
 */
#include "model/Service/ThumbnailDownloadManager.h"

#include <memory>
#include <optional>
#include <utility>

#include "model/ModelResultCodes.h"
#include "model/Service/DownloadTree.h"
#include "model/Service/PathComponent.h"
#include "model/Service/PathText.h"
#include "model/Service/TaskPool.h"
#include "model/Service/ThumbnailDownloader.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/element/ClipElementInterfaces.h"
#include "util/NumberText.h"

namespace Corvane::Model::Service {

namespace {

// Turns null into an empty text, so that callers have a single case to test.
std::string TextOf(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// The global clip id of the clip that the entry's content describes; "" without one.
std::string GlobalClipIdOf(SDK::IShotEntryElement& entry) {
    // Content and clip may each be missing; the empty text that results makes the request fail
    // with E_INVALIDARG.
    SDK::IClipContentElement* content = entry.GetContent();
    SDK::IClipElement* clip = content != nullptr ? content->GetClip() : nullptr;
    return clip != nullptr ? TextOf(clip->GetGlobalClipID()) : std::string();
}

}  // namespace

ThumbnailDownloadManager::ThumbnailDownloadManager() : CloudServiceOf("ThumbnailDownloadManager") {}

HRESULT ThumbnailDownloadManager::SetSettings(const ThumbnailDownloadSettings& settings) {
    if (settings.ServerUrl.empty() || settings.ThumbnailDirectory.empty()) return E_INVALIDARG;
    return WhileStopped([&] {
        settings_ = settings;
        return S_OK;
    });
}

HRESULT ThumbnailDownloadManager::RequestThumbnailDownload(int32_t shotNumber, const char* url, const char* fileName) {
    if (url == nullptr || fileName == nullptr) return E_POINTER;
    // Comes after the null test because it reads the first character of both texts.
    if (*url == '\0' || *fileName == '\0') return E_INVALIDARG;
    return quenna::RunGuarded([&] {
        queue_.Push({shotNumber, url, fileName});
        return S_OK;
    });
}

HRESULT ThumbnailDownloadManager::RequestThumbnailDownloads(SDK::IShotEntryElement* entry) {
    if (entry == nullptr) return E_POINTER;
    return quenna::RunGuarded([&] {
        const std::string title = TextOf(entry->GetTitle());
        if (title.empty()) return E_INVALIDARG;
        SDK::IEntryLinkElement* icon = entry->GetIcon();
        const std::string url = icon != nullptr ? TextOf(icon->GetSrc()) : std::string();
        std::string fileName = GlobalClipIdOf(*entry);
        // The clip id "abc" with the extension "jpg" gives "abc.jpg"; without a known extension
        // the name stays "abc". An empty id gets no extension, as ".jpg" alone would pass the test
        // for an empty name below.
        if (!fileName.empty() && icon != nullptr) {
            const std::string extension = ImageExtensionFromMime(TextOf(icon->GetType()));
            if (!extension.empty()) fileName += "." + extension;
        }
        if (url.empty() || fileName.empty()) return E_INVALIDARG;
        queue_.Push({util::ReadShotNumber(title), url, fileName});
        return S_OK;
    });
}

HRESULT ThumbnailDownloadManager::SetEventListener(IThumbnailDownloadEventListener* listener) {
    return WhileStopped([&] {
        listener_ = listener;
        return S_OK;
    });
}

HRESULT ThumbnailDownloadManager::OnStart() {
    // Refuses the start until SetSettings has supplied both values.
    if (settings_.ServerUrl.empty() || settings_.ThumbnailDirectory.empty()) return CORVANE_E_WRONG_STATE;
    return EnsureWebService(settings_.ServerUrl);
}

void ThumbnailDownloadManager::Run() {
    // Declared before the pool, so that both locals outlive it. The pool calls the function that
    // captures them by reference only in its constructor.
    const quenna::ComPtr<SDK::IWebService> webService = CurrentWebService();
    const std::string folder = settings_.ThumbnailDirectory;
    // The last argument runs on a worker's thread when its job has ended. It only wakes the pass;
    // collecting stays on the service thread, because the pool has no lock.
    TaskPool<ThumbnailDownloader> pool(
        "ThumbnailDownloader", settings_.ParallelDownloads, LogManager().Get(),
        [&](std::string name) { return std::make_unique<ThumbnailDownloader>(std::move(name), webService, folder); },
        [this] { WakePass(); });
    RunPasses(PassInterval, [&] {
        // With four idle workers and six requests, four start now and two wait. The break on an
        // empty queue is needed, since idle workers alone would keep the loop going. After a
        // failed start the request is dropped, and the worker, still idle, is tried with the next
        // one.
        while (pool.HasIdleTask()) {
            std::optional<ThumbnailDownloadRequest> request = queue_.PopFront();
            if (!request) break;
            const std::string filePath = Join(folder, SafePathComponent(request->fileName));
            const HRESULT started = pool.StartNext([&](ThumbnailDownloader& worker) {
                // Nothing is moved out of the request, because the error message below still reads
                // its URL.
                worker.SetRequest(request->shotNumber, request->url, filePath);
                return S_OK;
            });
            if (started != S_OK) {
                Logger()
                    .At(__FILE__, __LINE__)
                    .Error("[0x%08X] Failed to start thumbnail download. : ShotNumber=%d, URL=%s, File=%s",
                           static_cast<uint32_t>(started), request->shotNumber, request->url.c_str(), filePath.c_str());
            }
        }
        // Runs after the start loop, so a worker collected here gets its next job in the next pass
        // at the earliest.
        pool.CollectEnded([&](ThumbnailDownloader& worker) {
            IThumbnailDownloadEventListener* listener = listener_.load();
            // Compared with S_OK and not tested with FAILED, so that S_FALSE is not reported as a
            // finished download.
            if (worker.Result() == S_OK && listener != nullptr) {
                listener->OnThumbnailDownloaded(worker.ShotNumber(), worker.FilePath().c_str());
            }
        });
    });
    // The pool goes now: running downloads are stopped, their partial files deleted, none is reported.
}

}  // namespace Corvane::Model::Service
