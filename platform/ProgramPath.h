#pragma once

#include <string>

namespace platform {

// Full path of the running executable ("" when it cannot be read).
std::string ProgramPath();

// Folder of the running executable, without a trailing separator: the
// program directory that holds the libraries, configuration and log folder.
std::string ProgramDirectory();

}  // namespace platform
