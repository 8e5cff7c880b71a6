#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvane::Model::Service {

// Figures and tests of the local system for the services. Stateless and
// callable from any thread; the figures come from platform::CurrentSystemProbe(),
// which tests can replace.

// Free bytes of the file system that holds path (or, for a path that does
// not exist yet, its nearest existing folder); 0 when it cannot be measured,
// so that a caller that needs space refuses.
uint64_t GetFreeDiskSpace(const std::string& path);

// Available physical memory in MiB, rounded down; 0 when it cannot be read.
int64_t GetAvailablePhysicalMemoryMB();

// Local paths are UTF-8 like the service's texts: the conversion for file
// names keeps the text as it is.
inline std::string Utf8ToAnsi(std::string_view text) { return std::string(text); }

// Whether path names an existing folder, or an existing thing that is not a
// folder (symbolic links followed).
bool IsExistingDirectory(const std::string& path);
bool IsExistingFile(const std::string& path);

// The size of a local file as a binary stream opened at its end reads it;
// -1 when it cannot be opened.
int64_t LocalFileSize(const std::string& path);

}  // namespace Corvane::Model::Service
