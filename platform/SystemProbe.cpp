/*
 * Measures available memory, the process's anonymous memory and free disk space in bytes, with 0
 * standing for a figure that cannot be read. Callers reach the active probe through an atomic
 * pointer; while it is null they get one machine probe, made on first use. That probe's two memory
 * figures pass through short-lived caches over /proc text, while disk space is measured on every
 * call. A replacement probe is borrowed, so it must outlive its use, and nested replacements must
 * end in reverse order.
 */
#include "platform/SystemProbe.h"

#include <sys/statvfs.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform {
namespace {

constexpr uint64_t BytesPerKilobyte = 1024;
// Long enough that a probe per received block costs nothing, short enough
// that a download reacts to memory running out within a fraction of a second.
constexpr std::chrono::milliseconds ReadingMaxAge{100};

std::string ReadWholeFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

uint64_t ReadProcField(const char* path, std::string_view name) {
    return ReadKilobyteField(ReadWholeFile(path), name).value_or(0);
}

class MachineProbe final : public SystemProbe {
public:
    uint64_t AvailablePhysicalMemory() override { return available_.Get(); }
    uint64_t PrivateMemory() override { return private_.Get(); }
    uint64_t FreeDiskSpace(const std::string& path) override { return MeasureFreeDiskSpace(path); }

private:
    CachedReading available_{ReadingMaxAge, [] { return ReadProcField("/proc/meminfo", "MemAvailable"); }};
    CachedReading private_{ReadingMaxAge, [] { return ReadProcField("/proc/self/status", "RssAnon"); }};
};

MachineProbe& Machine() {
    // Never destroyed: threads of other static objects may still ask at exit.
    static MachineProbe* const machine = new MachineProbe();
    return *machine;
}

std::atomic<SystemProbe*> replacement{nullptr};

}  // namespace

SystemProbe& CurrentSystemProbe() {
    SystemProbe* probe = replacement.load(std::memory_order_acquire);
    return probe != nullptr ? *probe : Machine();
}

ReplaceSystemProbe::ReplaceSystemProbe(SystemProbe& probe)
    : previous_(replacement.exchange(&probe, std::memory_order_acq_rel)) {}

ReplaceSystemProbe::~ReplaceSystemProbe() { replacement.store(previous_, std::memory_order_release); }

CachedReading::CachedReading(std::chrono::milliseconds maxAge, std::function<uint64_t()> read, Clock now)
    : maxAge_(maxAge), read_(std::move(read)), now_(std::move(now)) {}

uint64_t CachedReading::Get() {
    const auto now = now_();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // readAt_ is empty until the first reading is stored, so the initial 0 is never handed out
        // as a figure. With a limit of 100 ms, a reading 99 ms old is reused and one 100 ms old is
        // replaced.
        if (readAt_ && now - *readAt_ < maxAge_) return value_;
    }
    // Read without the lock; two threads at the boundary both read, harmlessly.
    const uint64_t value = read_();
    std::lock_guard<std::mutex> lock(mutex_);
    // The time stored was taken before the read, so the value's age includes the time the read
    // took.
    readAt_ = now;
    value_ = value;
    return value;
}

std::optional<uint64_t> ReadKilobyteField(std::string_view text, std::string_view name) {
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        const size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // The colon must follow the name directly, so a longer field name with the same beginning
        // does not match. The size check comes first to keep line[name.size()] in range.
        if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':') continue;

        std::string_view rest = line.substr(name.size() + 1);
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        uint64_t kilobytes = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
        if (error != std::errc() || end == rest.data()) return std::nullopt;
        if (std::string_view(end, rest.data() + rest.size() - end) != " kB") return std::nullopt;
        // Checked before multiplying, which would otherwise wrap around; "1234 kB" gives 1263616.
        if (kilobytes > UINT64_MAX / BytesPerKilobyte) return std::nullopt;
        return kilobytes * BytesPerKilobyte;
    }
    return std::nullopt;
}

uint64_t MeasureFreeDiskSpace(const std::string& path) {
    if (path.empty()) return 0;
    std::filesystem::path existing(path);
    std::error_code error;
    while (!std::filesystem::exists(existing, error)) {
        // Climbs one folder a round: "/data/new/shot" is tried as "/data/new", then "/data". A
        // relative name such as "new" has an empty parent and continues at "."; a path that is its
        // own parent, like "/", ends the climb.
        std::filesystem::path parent = existing.parent_path();
        if (parent.empty()) parent = ".";
        if (parent == existing) return 0;
        existing = std::move(parent);
    }
    struct statvfs figures {};
    if (statvfs(existing.c_str(), &figures) != 0) return 0;
    return static_cast<uint64_t>(figures.f_bavail) * static_cast<uint64_t>(figures.f_frsize);
}

}  // namespace platform
