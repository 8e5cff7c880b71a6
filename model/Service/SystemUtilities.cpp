/*
 * Reads disk space and memory through the system probe and tests paths with stat, turning a failed
 * path lookup into a plain false or -1.
 */
#include "model/Service/SystemUtilities.h"

#include <sys/stat.h>

#include <fstream>

#include "platform/SystemProbe.h"

namespace Corvane::Model::Service {

uint64_t GetFreeDiskSpace(const std::string& path) { return platform::CurrentSystemProbe().FreeDiskSpace(path); }

int64_t GetAvailablePhysicalMemoryMB() {
    constexpr uint64_t BytesPerMebibyte = 1024 * 1024;
    // Integer division drops the rest: 1,572,864 bytes give 1.
    return static_cast<int64_t>(platform::CurrentSystemProbe().AvailablePhysicalMemory() / BytesPerMebibyte);
}

bool IsExistingDirectory(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsExistingFile(const std::string& path) {
    struct stat status {};
    // Devices and pipes count as files too, since only folders are excluded.
    return !path.empty() && stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

int64_t LocalFileSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return -1;
    return static_cast<int64_t>(file.tellg());
}

}  // namespace Corvane::Model::Service
