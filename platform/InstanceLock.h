#pragma once

#include <string>

namespace platform {

// The single-instance lock on Linux: an exclusive lock on a file that the
// kernel drops when the holding process ends, however it ends (a killed
// instance leaves nothing behind that blocks the next start). The lock is
// tried once at construction and never waited for; it is held until the
// object goes. Child processes do not inherit it.
class InstanceLock {
public:
    enum class State {
        Held,           // this object holds the lock
        HeldElsewhere,  // another open of the file holds it (another instance)
        Unavailable,    // the file could not be opened or locked
    };

    // path: the lock file, created (owner read and write) when missing.
    explicit InstanceLock(const std::string& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State GetState() const { return state_; }

private:
    int descriptor_ = -1;
    State state_ = State::Unavailable;
};

}  // namespace platform
