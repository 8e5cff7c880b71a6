#pragma once

// When a resumable download must hold back, and when it may go on. Three
// measures, each with a band between the value that trips it and the value
// it must get back past before the download resumes:
// - the machine's available physical memory (the "queue" pair, megabytes;
//   trips below its upper value, recovers above its lower value);
// - the program's private memory (megabytes; trips above its upper value,
//   recovers below its lower value);
// - the bytes that wait in the download's write queue (always in force:
//   trips above WriteQueueCapBytes, recovers below half of it).
// The memory figures come from the platform's system probe. Any thread may
// call any operation; the setters take effect at the next check.

#include <cstdint>
#include <mutex>
#include <string>

#include "framework/logging/LoggerHelper.h"

namespace Corvane::SDK {

class DownloadLimits {
public:
    static constexpr int64_t WriteQueueCapBytes = int64_t{64} * 1024 * 1024;
    static constexpr int64_t WriteQueueResumeBytes = WriteQueueCapBytes / 2;

    // Logs through logger, which must outlive the limits.
    explicit DownloadLimits(const quenna::logging::LoggerHelper& logger) : logger_(logger) {}

    // Kept when 1 <= upperMB <= lowerMB, else both 0 (off).
    void SetAvailableMemoryLimit(int32_t upperMB, int32_t lowerMB);
    // Kept when upperMB >= 1 and lowerMB <= upperMB, else both 0 (off).
    void SetPrivateMemoryLimit(int32_t upperMB, int32_t lowerMB);

    // True when a measure is past the value that trips it; it counts as
    // tripped from then on, and the trip is logged with fileName.
    bool CheckUpper(int64_t queuedBytes, const std::string& fileName);
    // True when every tripped measure has got back past its other value (a
    // measure whose limit was switched off meanwhile counts as recovered);
    // the trips are then cleared and logged.
    bool CheckLower(int64_t queuedBytes, const std::string& fileName);
    // Forgets the trips, for a new download.
    void ClearTrips();

private:
    struct Pair {
        int32_t upper = 0;
        int32_t lower = 0;
        bool InForce() const { return upper >= 1 && lower >= 1; }
    };

    const quenna::logging::LoggerHelper& logger_;
    std::mutex mutex_;
    Pair available_;
    Pair private_;
    bool availableTripped_ = false;
    bool privateTripped_ = false;
    bool queueTripped_ = false;
};

}  // namespace Corvane::SDK
