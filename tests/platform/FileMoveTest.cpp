/*
 * Checks moving a file onto a name that may already be taken, by running a table of starting
 * states against real files in a temporary folder. Each case gets a fresh folder, so none sees
 * what another left behind. Both names are examined after the move: whether a file stands there,
 * and by its content ("new" or "old") which one it is.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/FileMove.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using platform::MoveOutcome;

std::string Content(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(FileMove, AFileTakesAFreeNameAndNeverReplacesATakenOne) {
    struct MoveCase {
        const char* name;
        bool sourceThere;
        bool targetThere;
        MoveOutcome outcome;
        const char* sourceAfter;  // null: gone
        const char* targetAfter;  // null: not there
    };
    const MoveCase cases[] = {
        {"free name", true, false, MoveOutcome::Moved, nullptr, "new"},
        {"taken name", true, true, MoveOutcome::Taken, "new", "old"},
        {"no source", false, false, MoveOutcome::Failed, nullptr, nullptr},
    };
    for (const MoveCase& c : cases) {
        corvane::test::TemporaryDirectory folder;
        const std::string from = folder.File("scratch/out.mp4");
        const std::string to = folder.File("out.mp4");
        // Made even when the source file is not, so that in the failing case only the file is
        // missing and not its folder.
        std::filesystem::create_directories(folder.File("scratch"));
        if (c.sourceThere) std::ofstream(from) << "new";
        if (c.targetThere) std::ofstream(to) << "old";
        // Cleared last before the move, so that the ENOENT expected below cannot stem from an
        // earlier call.
        errno = 0;
        EXPECT_EQ(c.outcome, platform::MoveFileWithoutReplacing(from, to)) << c.name;
        if (c.outcome == MoveOutcome::Failed) {
            EXPECT_EQ(ENOENT, errno) << c.name;
        }
        EXPECT_EQ(c.sourceAfter != nullptr, std::filesystem::exists(from)) << c.name;
        if (c.sourceAfter != nullptr) {
            EXPECT_EQ(c.sourceAfter, Content(from)) << c.name;
        }
        EXPECT_EQ(c.targetAfter != nullptr, std::filesystem::exists(to)) << c.name;
        if (c.targetAfter != nullptr) {
            EXPECT_EQ(c.targetAfter, Content(to)) << c.name;
        }
    }
}

}  // namespace
