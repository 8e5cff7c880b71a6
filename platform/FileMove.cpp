#include "platform/FileMove.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM; }

}  // namespace

MoveOutcome MoveFileWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return MoveOutcome::Moved;
    if (errno == EEXIST) return MoveOutcome::Taken;
    if (!Unsupported(errno)) return MoveOutcome::Failed;

    // A file system without the atomic form: a second link fails when the name is taken.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return MoveOutcome::Moved;
    }
    if (errno == EEXIST) return MoveOutcome::Taken;
    if (!Unsupported(errno)) return MoveOutcome::Failed;

    // Nor links: look first, then rename.
    struct stat status;
    if (lstat(to.c_str(), &status) == 0) return MoveOutcome::Taken;
    return rename(from.c_str(), to.c_str()) == 0 ? MoveOutcome::Moved : MoveOutcome::Failed;
}

}  // namespace platform
