#include "platform/ThreadName.h"

#include <pthread.h>

namespace platform {

void NameCurrentThread(const std::string& name) {
    // Longer names are refused rather than cut.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace platform
