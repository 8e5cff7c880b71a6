#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

InstanceLock::InstanceLock(const std::string& path) {
    // No symbolic link is followed: the lock file is ours, not a file it points to.
    do {
        descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (descriptor_ < 0 && errno == EINTR);
    if (descriptor_ < 0) return;

    int result = 0;
    do {
        result = ::flock(descriptor_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        state_ = State::Held;
        return;
    }
    state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    ::close(descriptor_);
    descriptor_ = -1;
}

InstanceLock::~InstanceLock() {
    // Closing the only descriptor of this open ends the lock.
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace platform
