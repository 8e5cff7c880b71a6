#pragma once

// When bytes last arrived for a transfer, so that its figures stay true:
// with no new byte for QuietAfter there is no speed and no time left, which
// a figure computed from the bytes before an outage (or before whatever the
// transfer now waits for) would still claim. The file downloader keeps one
// per download, the download manager one per shot. Not locked: the owner's
// lock guards it.

#include <chrono>
#include <cstdint>

namespace Corvane::SDK {

class ByteArrivals {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds QuietAfter{3};

    // The silence is counted from now: a start is no silence yet.
    explicit ByteArrivals(Clock::time_point now = Clock::now()) : last_(now) {}

    // Bytes arrived.
    void Arrived(Clock::time_point now) { last_ = now; }
    // The bytes arrived so far, as a total: any change means that bytes arrived.
    void Count(int64_t total, Clock::time_point now) {
        if (total == total_) return;
        total_ = total;
        last_ = now;
    }
    // Nothing has arrived for QuietAfter.
    bool Quiet(Clock::time_point now) const { return now - last_ >= QuietAfter; }

private:
    Clock::time_point last_;
    int64_t total_ = 0;
};

}  // namespace Corvane::SDK
