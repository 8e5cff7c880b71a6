/*
 * Runs the clean-up of downloaded shots on real folders in a temporary directory. One test asks
 * MayDeleteInside directly which download folders may be emptied; the others call
 * DeleteShotFolders through the fixture and look at what is left on disk and, where something is
 * refused, in the collected log. Tests that need a home folder swap $HOME for one below the
 * temporary directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/core/DownloadFolderCleanup.h"
#include "framework/Quenna.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using Corvane::DeleteShotFolders;
using Corvane::MayDeleteInside;
using corvane::test::LogCollector;
using corvane::test::TemporaryDirectory;
using corvane::test::WriteFile;

// Points $HOME at another folder for the test's length.
class HomeFolder {
public:
    explicit HomeFolder(const std::string& folder) {
        // The value is copied because the pointer from getenv may no longer be valid after setenv.
        if (const char* home = std::getenv("HOME")) saved_ = home;
        setenv("HOME", folder.c_str(), 1);
    }
    ~HomeFolder() {
        // An unset HOME and an empty one are different states, so the variable is removed again if
        // it was not there before.
        if (saved_) {
            setenv("HOME", saved_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

private:
    std::optional<std::string> saved_;
};

class DownloadFolderCleanupTest : public ::testing::Test {
protected:
    DownloadFolderCleanupTest() {
        Quenna_CreateInstance(quenna::CLSID_LogManager, quenna::logging::ILogManager::Iid, logManager_.PutVoid());
        log_ = std::make_unique<LogCollector>(logManager_.Get());
        logger_.Bind(logManager_.Get(), "Test");
        fs::create_directories(program_);
    }

    void Delete(const fs::path& root, const std::vector<std::string>& shotFolders) {
        DeleteShotFolders(root.string(), shotFolders, program_.string(), logger_);
    }

    // Declaration order matters: program_ is built from folder_, and destruction runs in reverse,
    // so the logger and the collector go before the log manager they were given.
    TemporaryDirectory folder_;
    const fs::path program_ = fs::path(folder_.Path()) / "opt/corvane";
    quenna::ComPtr<quenna::logging::ILogManager> logManager_;
    std::unique_ptr<LogCollector> log_;
    quenna::logging::LoggerHelper logger_;
};

TEST_F(DownloadFolderCleanupTest, SystemHomeAndProgramFoldersAreNeverEmptied) {
    const fs::path home = fs::path(folder_.Path()) / "home/user";
    fs::create_directories(home / "Videos");
    fs::create_directories(fs::path(folder_.Path()) / "elsewhere");
    HomeFolder homeFolder(home.string());
    // Parents of protected folders are refused too: with the temporary directory at T, the home is
    // T/home/user and the program T/opt/corvane, so T and T/opt both contain something protected.
    // A trailing slash or a detour through Videos/.. still means the home. Folders below the home
    // or the program are allowed.
    const struct {
        std::string folder;
        bool allowed;
    } cases[] = {
        {"/", false},
        {home.string(), false},
        {home.string() + "/", false},
        {(home / "Videos/..").string(), false},
        {program_.string(), false},
        {program_.parent_path().string(), false},
        {folder_.Path(), false},
        {(home / "Videos").string(), true},
        {(fs::path(folder_.Path()) / "elsewhere").string(), true},
        {(program_ / "downloads").string(), true},
    };
    fs::create_directories(program_ / "downloads");
    for (const auto& c : cases) EXPECT_EQ(c.allowed, MayDeleteInside(c.folder, program_.string())) << c.folder;
    // Without a known program directory nothing is allowed.
    EXPECT_FALSE(MayDeleteInside((home / "Videos").string(), ""));
}

TEST_F(DownloadFolderCleanupTest, OnlyTheStoredShotFoldersGoWithTheLevelsTheyLeaveEmpty) {
    const fs::path root = fs::path(folder_.Path()) / "downloads";
    WriteFile(root / "notes.txt");
    WriteFile(root / "20240102/shot-a/CONTENTS/CLIP/A001.MOV");
    WriteFile(root / "20240102/mine/keep.txt");
    WriteFile(root / "Reporter/CAM-1/20240103/shot-c/C001.MOV");
    // The third entry has no folder on disk and must not keep the other two from being removed.
    // Reporter, CAM-1 and 20240103 held nothing but shot-c, so the whole chain goes, while
    // 20240102 still holds mine and stays.
    Delete(root, {"20240102/shot-a", "Reporter/CAM-1/20240103/shot-c", "20240104/already-gone"});
    EXPECT_FALSE(fs::exists(root / "20240102/shot-a"));
    EXPECT_FALSE(fs::exists(root / "Reporter"));
    EXPECT_TRUE(fs::exists(root / "20240102/mine/keep.txt"));
    EXPECT_TRUE(fs::exists(root / "notes.txt"));

    // A folder that held only the program's shots goes too.
    const fs::path own = fs::path(folder_.Path()) / "own";
    WriteFile(own / "20240105/shot-e/E001.MOV");
    Delete(own, {"20240105/shot-e"});
    EXPECT_FALSE(fs::exists(own));
}

TEST_F(DownloadFolderCleanupTest, StoredFoldersThatLeadElsewhereAreLeftWithAWarning) {
    const fs::path root = fs::path(folder_.Path()) / "downloads";
    const fs::path outside = fs::path(folder_.Path()) / "outside";
    WriteFile(outside / "shot/precious.txt");
    WriteFile(root / "a-file.MOV");
    WriteFile(root / "20240102/shot-a/A001.MOV");
    fs::create_directory_symlink(outside, root / "link");
    // None of these names a real folder below the root by a plain relative path.
    // "20240102/../../outside" climbs out of the root, "link/shot" leaves it through the symbolic
    // link, and "./20240102/shot-a" reaches a genuine shot but not in plain form. On POSIX a
    // backslash is an ordinary character, so that entry is a single odd name and not two levels.
    const std::vector<std::string> hostile = {"../outside/shot",
                                              "/" + (outside / "shot").string(),
                                              (outside / "shot").string(),
                                              "20240102/../../outside",
                                              "./20240102/shot-a",
                                              "link/shot",
                                              "link",
                                              "a-file.MOV",
                                              "20240102\\shot-a",
                                              ".",
                                              ".."};
    Delete(root, hostile);
    EXPECT_TRUE(fs::exists(outside / "shot/precious.txt"));
    EXPECT_TRUE(fs::exists(root / "a-file.MOV"));
    EXPECT_TRUE(fs::exists(root / "20240102/shot-a/A001.MOV"));
    // is_symlink looks at the link itself, whereas exists would follow it to the target.
    EXPECT_TRUE(fs::is_symlink(root / "link"));
    EXPECT_TRUE(log_->Holds("Left a stored shot folder that is not a folder inside the download directory."));
}

TEST_F(DownloadFolderCleanupTest, AProtectedDownloadFolderIsLeftWholeWithAWarning) {
    const fs::path home = fs::path(folder_.Path()) / "home/user";
    WriteFile(home / "20240102/shot-a/A001.MOV");
    HomeFolder homeFolder(home.string());
    // The stored folder is well formed and exists, so only the refusal of the download folder
    // itself can keep it.
    Delete(home, {"20240102/shot-a"});
    EXPECT_TRUE(fs::exists(home / "20240102/shot-a/A001.MOV"));
    EXPECT_TRUE(log_->Holds("Refused to delete in the download directory"));

    WriteFile(program_ / "20240102/shot-a/A001.MOV");
    // With opt as the download folder, the stored name corvane leads to the program folder itself.
    Delete(program_.parent_path(), {"corvane"});
    EXPECT_TRUE(fs::exists(program_ / "20240102/shot-a/A001.MOV"));
}

}  // namespace
