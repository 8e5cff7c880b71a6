#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The figures of the machine that downloads check before and while they take
// on work. Every figure is in bytes; 0 when it cannot be read. Callable from
// any thread. Tests install a probe of their own (ReplaceSystemProbe).
class SystemProbe {
public:
    // Physical memory available to new work without swapping.
    virtual uint64_t AvailablePhysicalMemory() = 0;
    // Private (anonymous) memory of this process in RAM.
    virtual uint64_t PrivateMemory() = 0;
    // Free space of the file system that holds path, as an unprivileged
    // user may use it. A path that does not exist yet is measured on its
    // nearest existing ancestor.
    virtual uint64_t FreeDiskSpace(const std::string& path) = 0;

protected:
    ~SystemProbe() = default;
};

// The probe in use: the machine's own unless a test has put one in place.
SystemProbe& CurrentSystemProbe();

// Puts a probe in place for its own lifetime, then restores the one before.
class ReplaceSystemProbe {
public:
    explicit ReplaceSystemProbe(SystemProbe& probe);
    ~ReplaceSystemProbe();
    ReplaceSystemProbe(const ReplaceSystemProbe&) = delete;
    ReplaceSystemProbe& operator=(const ReplaceSystemProbe&) = delete;

private:
    SystemProbe* previous_;
};

// A figure that is read again only when its last reading is older than
// maxAge, so that callers may ask for it on every received block.
class CachedReading {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    CachedReading(std::chrono::milliseconds maxAge, std::function<uint64_t()> read,
                  Clock now = &std::chrono::steady_clock::now);

    uint64_t Get();

private:
    const std::chrono::milliseconds maxAge_;
    const std::function<uint64_t()> read_;
    const Clock now_;
    std::mutex mutex_;
    std::optional<std::chrono::steady_clock::time_point> readAt_;
    uint64_t value_ = 0;
};

// The value of a "Name:   1234 kB" line of /proc/meminfo or
// /proc/self/status, in bytes; nothing when the line is missing or malformed.
std::optional<uint64_t> ReadKilobyteField(std::string_view text, std::string_view name);

// statvfs of path or of its nearest existing ancestor: f_bavail * f_frsize;
// 0 when nothing along the path can be measured.
uint64_t MeasureFreeDiskSpace(const std::string& path);

}  // namespace platform
