#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FfmpegProgram.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using corvane::test::TemporaryDirectory;

// Puts a file "ffmpeg" with mode into folder (made with its parents).
std::string PlaceProgram(const std::string& folder, mode_t mode) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/ffmpeg";
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), mode);
    return path;
}

TEST(FfmpegProgram, PrefersAnExecutableBelowTheProgramDirectoryThenThePath) {
    TemporaryDirectory root;
    const std::string program = root.File("program");
    const std::string first = root.File("first");
    const std::string second = root.File("second");
    const std::string searchPath = first + ":" + second;
    const std::string onPath = PlaceProgram(second, 0755);

    // Nothing below the program directory, and a first PATH folder whose
    // ffmpeg cannot be run: the second folder's.
    PlaceProgram(first, 0644);
    EXPECT_EQ(onPath, platform::FindFfmpegProgram(program, searchPath));

    // A folder named like the program is not the program.
    std::filesystem::create_directories(program + "/ffmpeg/ffmpeg");
    EXPECT_EQ(onPath, platform::FindFfmpegProgram(program, searchPath));
    std::filesystem::remove_all(program + "/ffmpeg");

    const std::string bundled = PlaceProgram(program + "/ffmpeg", 0644);
    EXPECT_EQ(onPath, platform::FindFfmpegProgram(program, searchPath)) << "not executable";
    chmod(bundled.c_str(), 0755);
    EXPECT_EQ(bundled, platform::FindFfmpegProgram(program, searchPath));
    EXPECT_EQ(bundled, platform::FindFfmpegProgram(program + "/", ""));

    // Neither: the bare name, which the services then report missing.
    EXPECT_EQ("ffmpeg", platform::FindFfmpegProgram(root.File("elsewhere"), first));
    EXPECT_EQ("ffmpeg", platform::FindFfmpegProgram("", ""));
}

}  // namespace
