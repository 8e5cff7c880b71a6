// The system utilities of the services over the platform's probe.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "model/Service/SystemUtilities.h"
#include "platform/SystemProbe.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using namespace Corvane::Model::Service;

// Checks the memory, disk and path helpers of the services, partly against a probe whose answers
// the test chooses and partly against real files. A test with the probe declares it, hands it to a
// local ReplaceSystemProbe, and then calls the helper. The probe must be declared first, so that
// it outlives the replacement that refers to it. The tests of missing paths and of existing files
// install no probe and ask the machine's own file system.
class FixedProbe final : public platform::SystemProbe {
public:
    uint64_t AvailablePhysicalMemory() override { return available; }
    uint64_t PrivateMemory() override { return 0; }
    uint64_t FreeDiskSpace(const std::string& path) override {
        askedPath = path;
        return freeSpace;
    }

    uint64_t available = 0;
    uint64_t freeSpace = 0;
    std::string askedPath;
};

TEST(SystemUtilities, AvailableMemoryInWholeMebibytes) {
    struct MemoryCase {
        uint64_t bytes;
        int64_t mebibytes;
    };
    // Unsigned 64-bit, because 3584 * 1048576 = 3758096384 already exceeds a signed 32-bit
    // integer. The largest case, 2^50 bytes, divides to 2^30 mebibytes.
    constexpr uint64_t MiB = 1024 * 1024;
    const MemoryCase cases[] = {
        {3584 * MiB, 3584},      // 3.5 GiB
        {3584 * MiB - 1, 3583},  // rounded down
        {MiB - 1, 0},
        {0, 0},  // the probe could not read it
        {uint64_t{1} << 50, int64_t{1} << 30},
    };
    FixedProbe probe;
    platform::ReplaceSystemProbe replaced(probe);
    for (const MemoryCase& c : cases) {
        // The probe stays installed while its answer changes, so a helper that kept its first
        // reading would fail from the second case on.
        probe.available = c.bytes;
        EXPECT_EQ(c.mebibytes, GetAvailablePhysicalMemoryMB()) << c.bytes;
    }
}

TEST(SystemUtilities, FreeDiskSpaceAsksThePlatformAboutTheWholePath) {
    FixedProbe probe;
    probe.freeSpace = 12345;
    platform::ReplaceSystemProbe replaced(probe);
    EXPECT_EQ(12345u, GetFreeDiskSpace("/media/proxy/shots"));
    EXPECT_EQ("/media/proxy/shots", probe.askedPath);
}

TEST(SystemUtilities, FreeDiskSpaceOfAPathThatDoesNotExistYet) {
    corvane::test::TemporaryDirectory directory;
    EXPECT_GT(GetFreeDiskSpace(directory.Path()), 0u);
    // None of the folders download, 2024 and shot was made here, so a nonzero answer has to come
    // from a folder above them. The empty path has no such folder and gives 0.
    EXPECT_GT(GetFreeDiskSpace(directory.File("download/2024/shot")), 0u);
    EXPECT_EQ(0u, GetFreeDiskSpace(""));
}

TEST(SystemUtilities, ExistingDirectoryAndFile) {
    corvane::test::TemporaryDirectory directory;
    const std::string file = directory.File("clip.MOV");
    std::ofstream(file) << "x";
    ASSERT_EQ(0, symlink(directory.Path().c_str(), directory.File("link-to-folder").c_str()));
    ASSERT_EQ(0, symlink(file.c_str(), directory.File("link-to-file").c_str()));
    // symlink() does not look at its target, so a link to the missing "gone" is made without an
    // error.
    ASSERT_EQ(0, symlink(directory.File("gone").c_str(), directory.File("dangling").c_str()));
    struct PathCase {
        std::string path;
        bool directory;
        bool file;
    };
    // Both questions follow links: a link counts as what it leads to, and a dangling one as
    // neither.
    const PathCase cases[] = {
        {directory.Path(), true, false},
        {directory.Path() + "/", true, false},
        {file, false, true},
        {directory.File("link-to-folder"), true, false},
        {directory.File("link-to-file"), false, true},
        {directory.File("dangling"), false, false},
        {directory.File("missing"), false, false},
        {file + "/inside", false, false},
        {"", false, false},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(c.directory, IsExistingDirectory(c.path)) << c.path;
        EXPECT_EQ(c.file, IsExistingFile(c.path)) << c.path;
    }
}

}  // namespace
