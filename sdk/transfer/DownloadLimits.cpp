#include "sdk/transfer/DownloadLimits.h"

#include "platform/SystemProbe.h"

namespace Corvane::SDK {
namespace {

constexpr int BytesToMegabytes = 20;

// The probe answers 0 when it cannot read a figure: no figure trips anything.
int64_t AvailableMegabytes(bool& known) {
    const uint64_t bytes = platform::CurrentSystemProbe().AvailablePhysicalMemory();
    known = bytes != 0;
    return static_cast<int64_t>(bytes >> BytesToMegabytes);
}

int64_t PrivateMegabytes() {
    return static_cast<int64_t>(platform::CurrentSystemProbe().PrivateMemory() >> BytesToMegabytes);
}

}  // namespace

void DownloadLimits::SetAvailableMemoryLimit(int32_t upperMB, int32_t lowerMB) {
    const bool keep = upperMB >= 1 && upperMB <= lowerMB;
    std::lock_guard<std::mutex> lock(mutex_);
    available_ = keep ? Pair{upperMB, lowerMB} : Pair{};
}

void DownloadLimits::SetPrivateMemoryLimit(int32_t upperMB, int32_t lowerMB) {
    const bool keep = upperMB >= 1 && lowerMB <= upperMB;
    std::lock_guard<std::mutex> lock(mutex_);
    private_ = keep ? Pair{upperMB, lowerMB} : Pair{};
}

void DownloadLimits::ClearTrips() {
    std::lock_guard<std::mutex> lock(mutex_);
    availableTripped_ = privateTripped_ = queueTripped_ = false;
}

bool DownloadLimits::CheckUpper(int64_t queuedBytes, const std::string& fileName) {
    Pair available;
    Pair used;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        available = available_;
        used = private_;
    }
    // The probe is read without the lock: it may read files.
    bool freeKnown = false;
    const int64_t freeMB = available.InForce() ? AvailableMegabytes(freeKnown) : 0;
    const int64_t usedMB = used.InForce() ? PrivateMegabytes() : 0;
    const bool availableTrips = available.InForce() && freeKnown && freeMB < available.upper;
    const bool privateTrips = used.InForce() && usedMB > used.upper;
    const bool queueTrips = queuedBytes > WriteQueueCapBytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        availableTripped_ = availableTripped_ || availableTrips;
        privateTripped_ = privateTripped_ || privateTrips;
        queueTripped_ = queueTripped_ || queueTrips;
    }
    const auto log = logger_.At(__FILE__, __LINE__);
    if (availableTrips) {
        log.Info("Upper Limit Queue : FreeSize=%lld MB, LimitSize=%d MB, FileName=%s", static_cast<long long>(freeMB),
                 available.upper, fileName.c_str());
    }
    if (privateTrips) {
        log.Info("Upper Limit AppMem : UsedSize=%lld MB, LimitSize=%d MB, FileName=%s", static_cast<long long>(usedMB),
                 used.upper, fileName.c_str());
    }
    if (queueTrips) {
        log.Info("Upper Limit WriteQueue : QueuedSize=%lld MB, LimitSize=%lld MB, FileName=%s",
                 static_cast<long long>(queuedBytes >> BytesToMegabytes),
                 static_cast<long long>(WriteQueueCapBytes >> BytesToMegabytes), fileName.c_str());
    }
    return availableTrips || privateTrips || queueTrips;
}

bool DownloadLimits::CheckLower(int64_t queuedBytes, const std::string& fileName) {
    Pair available;
    Pair used;
    bool availableTripped = false;
    bool privateTripped = false;
    bool queueTripped = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        available = available_;
        used = private_;
        availableTripped = availableTripped_;
        privateTripped = privateTripped_;
        queueTripped = queueTripped_;
    }
    // A limit switched off while it held the download back no longer holds it.
    const bool watchAvailable = availableTripped && available.InForce();
    const bool watchPrivate = privateTripped && used.InForce();
    bool freeKnown = false;
    const int64_t freeMB = watchAvailable ? AvailableMegabytes(freeKnown) : 0;
    const int64_t usedMB = watchPrivate ? PrivateMegabytes() : 0;
    if ((watchAvailable && !(freeKnown && freeMB > available.lower)) || (watchPrivate && usedMB >= used.lower) ||
        (queueTripped && queuedBytes >= WriteQueueResumeBytes)) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        availableTripped_ = privateTripped_ = queueTripped_ = false;
    }
    const auto log = logger_.At(__FILE__, __LINE__);
    if (watchAvailable) {
        log.Info("Lower Limit Queue : FreeSize=%lld MB, LimitSize=%d MB, FileName=%s", static_cast<long long>(freeMB),
                 available.lower, fileName.c_str());
    }
    if (watchPrivate) {
        log.Info("Lower Limit AppMem : UsedSize=%lld MB, LimitSize=%d MB, FileName=%s", static_cast<long long>(usedMB),
                 used.lower, fileName.c_str());
    }
    if (queueTripped) {
        log.Info("Lower Limit WriteQueue : QueuedSize=%lld MB, LimitSize=%lld MB, FileName=%s",
                 static_cast<long long>(queuedBytes >> BytesToMegabytes),
                 static_cast<long long>(WriteQueueResumeBytes >> BytesToMegabytes), fileName.c_str());
    }
    return true;
}

}  // namespace Corvane::SDK
