#pragma once

#include <chrono>

namespace Corvane::Model::Service {

// While a route fails as a whole, lets one ask through every so often (a
// probe for the outage's end); the others are spared the wait for an answer
// that does not come. The time runs from the last ask noted, which may itself
// have waited for no answer. Not locked: one thread.
class RouteProbe {
public:
    explicit RouteProbe(std::chrono::milliseconds every) : every_(every) {}
    bool Lets() const { return !asked_ || std::chrono::steady_clock::now() - last_ >= every_; }
    void Asked() { Restart(); }
    // The next ask waits a whole `every` from now.
    void Restart() {
        asked_ = true;
        last_ = std::chrono::steady_clock::now();
    }

private:
    const std::chrono::milliseconds every_;
    bool asked_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace Corvane::Model::Service
