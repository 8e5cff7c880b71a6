#include "sdk/transfer/DownloadLimits.h"

#include <optional>

#include "platform/SystemProbe.h"

namespace Corvane::SDK {
namespace {

constexpr int BytesToMegabytes = 20;

// Nothing when the probe cannot read the figure (it answers 0): no figure trips anything.
std::optional<int64_t> AvailableMegabytes() {
    const uint64_t bytes = platform::CurrentSystemProbe().AvailablePhysicalMemory();
    if (bytes == 0) return std::nullopt;
    return static_cast<int64_t>(bytes >> BytesToMegabytes);
}

int64_t PrivateMegabytes() {
    return static_cast<int64_t>(platform::CurrentSystemProbe().PrivateMemory() >> BytesToMegabytes);
}

// "Upper Limit Queue : FreeSize=2900 MB, LimitSize=3000 MB, FileName=clip.mp4" and its kin.
void LogLimit(const quenna::logging::LoggerHelper& logger, const char* edge, const char* measure, const char* figure,
              int64_t megabytes, int64_t limitMegabytes, const std::string& fileName) {
    logger.At(__FILE__, __LINE__)
        .Info("%s Limit %s : %s=%lld MB, LimitSize=%lld MB, FileName=%s", edge, measure, figure,
              static_cast<long long>(megabytes), static_cast<long long>(limitMegabytes), fileName.c_str());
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
    const std::optional<int64_t> freeMB = available.InForce() ? AvailableMegabytes() : std::nullopt;
    const int64_t usedMB = used.InForce() ? PrivateMegabytes() : 0;
    const bool availableTrips = freeMB && *freeMB < available.upper;
    const bool privateTrips = used.InForce() && usedMB > used.upper;
    const bool queueTrips = queuedBytes > WriteQueueCapBytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        availableTripped_ = availableTripped_ || availableTrips;
        privateTripped_ = privateTripped_ || privateTrips;
        queueTripped_ = queueTripped_ || queueTrips;
    }
    if (availableTrips) LogLimit(logger_, "Upper", "Queue", "FreeSize", *freeMB, available.upper, fileName);
    if (privateTrips) LogLimit(logger_, "Upper", "AppMem", "UsedSize", usedMB, used.upper, fileName);
    if (queueTrips) {
        LogLimit(logger_, "Upper", "WriteQueue", "QueuedSize", queuedBytes >> BytesToMegabytes,
                 WriteQueueCapBytes >> BytesToMegabytes, fileName);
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
    const std::optional<int64_t> freeMB = watchAvailable ? AvailableMegabytes() : std::nullopt;
    const int64_t usedMB = watchPrivate ? PrivateMegabytes() : 0;
    if ((watchAvailable && !(freeMB && *freeMB > available.lower)) || (watchPrivate && usedMB >= used.lower) ||
        (queueTripped && queuedBytes >= WriteQueueResumeBytes)) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        availableTripped_ = privateTripped_ = queueTripped_ = false;
    }
    if (watchAvailable) LogLimit(logger_, "Lower", "Queue", "FreeSize", *freeMB, available.lower, fileName);
    if (watchPrivate) LogLimit(logger_, "Lower", "AppMem", "UsedSize", usedMB, used.lower, fileName);
    if (queueTripped) {
        LogLimit(logger_, "Lower", "WriteQueue", "QueuedSize", queuedBytes >> BytesToMegabytes,
                 WriteQueueResumeBytes >> BytesToMegabytes, fileName);
    }
    return true;
}

}  // namespace Corvane::SDK
