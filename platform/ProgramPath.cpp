/*
 * Reads the executable's path from the /proc/self/exe link on each call; when that fails, both the
 * path and its folder are empty.
 */
#include "platform/ProgramPath.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string ProgramPath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string ProgramDirectory() {
    return std::filesystem::path(ProgramPath()).parent_path().string();
}

}  // namespace platform
