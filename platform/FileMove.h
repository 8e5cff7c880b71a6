#pragma once

#include <string>

namespace platform {

enum class MoveOutcome {
    Moved,
    Taken,   // a file of the new name is there; nothing was moved
    Failed,  // errno says why
};

// Gives the file at from the name to, in the same file system, never
// replacing a file that already has that name: a finished file takes its
// place only where nothing of the same name stands.
MoveOutcome MoveFileWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace platform
