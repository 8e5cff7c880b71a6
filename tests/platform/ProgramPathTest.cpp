/*
 * Checks the running executable's path and folder against each other and the disk; renaming the
 * test binary fails it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ProgramPath.h"

TEST(ProgramPath, NamesThisExecutableAndItsFolder) {
    const std::filesystem::path path = platform::ProgramPath();
    EXPECT_EQ("test_platform", path.filename().string());
    EXPECT_EQ(path.parent_path().string(), platform::ProgramDirectory());
    EXPECT_TRUE(std::filesystem::is_directory(platform::ProgramDirectory()));
}
