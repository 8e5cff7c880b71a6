/*
 * Looks for an executable regular file, first in the ffmpeg folder below the program directory,
 * then in the PATH folders in their order, and settles for the bare program name when none fits.
 */
#include "platform/FfmpegProgram.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/ProgramPath.h"

namespace platform {
namespace {

constexpr std::string_view ProgramName = "ffmpeg";

bool IsExecutableFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string InFolder(std::string_view folder, std::string_view name) {
    std::string path(folder.empty() ? std::string_view(".") : folder);
    // An empty folder has become "." by now, so back() always has a character to look at.
    if (path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace

std::string FindFfmpegProgram(std::string_view programDirectory, std::string_view searchPath) {
    if (!programDirectory.empty()) {
        const std::string bundled = InFolder(InFolder(programDirectory, ProgramName), ProgramName);
        if (IsExecutableFile(bundled)) return bundled;
    }
    size_t start = 0;
    // The bound includes the size so that an empty last entry counts: for "/bin:" the second round
    // starts at 5, the size, and tries "./ffmpeg".
    while (start <= searchPath.size()) {
        const size_t end = std::min(searchPath.find(':', start), searchPath.size());
        const std::string candidate = InFolder(searchPath.substr(start, end - start), ProgramName);
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::string(ProgramName);
}

std::string FfmpegProgramPath() {
    const char* searchPath = std::getenv("PATH");
    return FindFfmpegProgram(ProgramDirectory(), searchPath != nullptr ? searchPath : "");
}

}  // namespace platform
