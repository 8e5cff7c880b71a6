#pragma once

#include <string>

namespace platform {

// Names the calling thread for the system's tools (top -H, gdb,
// /proc/<pid>/task/<tid>/comm), so that a thread's CPU can be told apart.
// The system keeps the first 15 characters.
void NameCurrentThread(const std::string& name);

}  // namespace platform
