/*
 * Runs the file operation object, created through Quenna_CreateInstance, against real files in a
 * temporary directory. The central test is a table of six operations by six kinds of path;
 * TargetPath turns the kind into a path, and ExpectState then compares the disk with the expected
 * outcome, so a right result code with a wrong side effect still fails. A new fixture for each row
 * keeps one row's deletions from reaching the next. The smaller tests after it cover repeated
 * creation, a file in the middle of a path, non-ASCII names and a folder that can't be emptied.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/Quenna.h"
#include "framework/io/IFileOperation.h"
#include "framework/object/ComPtr.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using quenna::ComPtr;
using quenna::io::IFileOperation;

// Uses EXPECT_EQ because the fatal ASSERT macros can only be used in functions that return void. A
// failure here is recorded but doesn't stop the caller, which is why the table test checks the
// pointer itself.
ComPtr<IFileOperation> NewFileOperation() {
    ComPtr<IFileOperation> operation;
    EXPECT_EQ(S_OK,
              Quenna_CreateInstance(quenna::CLSID_QtFileOperation, IFileOperation::Iid, operation.PutVoid()));
    return operation;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the
// content can be read back right after the call.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A file that can't be opened reads as an empty string, so comparing it with "keep" or "deep"
// fails as an ordinary expectation.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder with a file "file.txt" and a folder "folder" that holds files, a
// hidden file and a subfolder.
class FileOperationFixture {
public:
    FileOperationFixture() {
        WriteFile(directory_.File("file.txt"), "keep");
        // Creates both folder and sub, and has to come before the writes below, since an ofstream
        // doesn't make missing parent folders.
        fs::create_directories(directory_.File("folder/sub"));
        WriteFile(directory_.File("folder/inner.txt"), "inner");
        WriteFile(directory_.File("folder/.hidden"), "hidden");
        WriteFile(directory_.File("folder/sub/deep.txt"), "deep");
    }
    std::string Path(const std::string& name) const { return directory_.File(name); }

private:
    corvane::test::TemporaryDirectory directory_;
};

// Missing is an absent name directly inside the existing fixture folder, while Nested lacks its
// parents as well; that separates operations that create parents from those that don't. Null and
// Empty are bad arguments rather than places on disk.
enum class Target { Missing, File, Folder, Nested, Null, Empty };
// What is at the path after the operation.
enum class After { Absent, NewFile, OriginalFile, NewFolder, OriginalFolder, NotChecked };

const char* TargetName(Target target) {
    switch (target) {
        case Target::Missing: return "missing";
        case Target::File: return "file";
        case Target::Folder: return "folder";
        case Target::Nested: return "nested path";
        case Target::Null: return "null";
        case Target::Empty: return "empty";
    }
    // Reached only for a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new Target has no name here.
    return "?";
}

// Null and Empty both yield an empty string here; the table test replaces it with a null pointer
// for Null.
std::string TargetPath(const FileOperationFixture& fixture, Target target) {
    switch (target) {
        case Target::Missing: return fixture.Path("missing");
        case Target::File: return fixture.Path("file.txt");
        case Target::Folder: return fixture.Path("folder");
        case Target::Nested: return fixture.Path("level1/level2/level3");
        default: return "";
    }
}

// The New and Original states are told apart by content: a new file has size 0 and the fixture's
// file holds "keep", so a create call that truncated an existing file would be noticed. Likewise a
// new folder must be empty, while the original must still hold its deepest file. The label names
// the table row in a failure message.
void ExpectState(const std::string& path, After after, const std::string& label) {
    switch (after) {
        case After::Absent:
            EXPECT_FALSE(fs::exists(path)) << label;
            break;
        case After::NewFile:
            EXPECT_TRUE(fs::is_regular_file(path)) << label;
            EXPECT_EQ(0u, fs::file_size(path)) << label;
            break;
        case After::OriginalFile:
            EXPECT_TRUE(fs::is_regular_file(path)) << label;
            EXPECT_EQ("keep", ReadFile(path)) << label;
            break;
        case After::NewFolder:
            EXPECT_TRUE(fs::is_directory(path)) << label;
            EXPECT_TRUE(fs::is_empty(path)) << label;
            break;
        case After::OriginalFolder:
            EXPECT_TRUE(fs::is_directory(path)) << label;
            EXPECT_EQ("deep", ReadFile(path + "/sub/deep.txt")) << label;
            break;
        case After::NotChecked:
            break;
    }
}

using Operation = HRESULT (IFileOperation::*)(const char*);

// S_FALSE marks a call that found nothing to do, such as creating a file that exists or deleting
// one that doesn't. The two queries aren't symmetrical: FileExists gives E_FAIL for a missing path
// and S_OK for a folder too, whereas DirectoryExists gives S_FALSE both for a missing path and for
// a file. DeleteDirectory on a file also gives S_FALSE and leaves the file alone. In every
// operation a null path gives E_POINTER and an empty one E_INVALIDARG.
TEST(QtFileOperation, EveryOperationOnEveryKindOfPath) {
    const struct {
        const char* name;
        Operation operation;
        Target target;
        HRESULT expected;
        After after;
    } cases[] = {
        {"CreateFile", &IFileOperation::CreateFile, Target::Missing, S_OK, After::NewFile},
        {"CreateFile", &IFileOperation::CreateFile, Target::File, S_FALSE, After::OriginalFile},
        // A folder in the way is no file: reporting it as one would be taken for success.
        {"CreateFile", &IFileOperation::CreateFile, Target::Folder, E_FAIL, After::OriginalFolder},
        {"CreateFile", &IFileOperation::CreateFile, Target::Nested, E_FAIL, After::Absent},
        {"CreateFile", &IFileOperation::CreateFile, Target::Null, E_POINTER, After::NotChecked},
        {"CreateFile", &IFileOperation::CreateFile, Target::Empty, E_INVALIDARG, After::NotChecked},

        {"DeleteFile", &IFileOperation::DeleteFile, Target::Missing, S_FALSE, After::Absent},
        {"DeleteFile", &IFileOperation::DeleteFile, Target::File, S_OK, After::Absent},
        {"DeleteFile", &IFileOperation::DeleteFile, Target::Folder, E_FAIL, After::OriginalFolder},
        {"DeleteFile", &IFileOperation::DeleteFile, Target::Nested, S_FALSE, After::Absent},
        {"DeleteFile", &IFileOperation::DeleteFile, Target::Null, E_POINTER, After::NotChecked},
        {"DeleteFile", &IFileOperation::DeleteFile, Target::Empty, E_INVALIDARG, After::NotChecked},

        {"FileExists", &IFileOperation::FileExists, Target::Missing, E_FAIL, After::Absent},
        {"FileExists", &IFileOperation::FileExists, Target::File, S_OK, After::OriginalFile},
        {"FileExists", &IFileOperation::FileExists, Target::Folder, S_OK, After::OriginalFolder},
        {"FileExists", &IFileOperation::FileExists, Target::Nested, E_FAIL, After::Absent},
        {"FileExists", &IFileOperation::FileExists, Target::Null, E_POINTER, After::NotChecked},
        {"FileExists", &IFileOperation::FileExists, Target::Empty, E_INVALIDARG, After::NotChecked},

        {"CreateDirectory", &IFileOperation::CreateDirectory, Target::Missing, S_OK, After::NewFolder},
        // A file in the way: the folder is not there, so this is a failure.
        {"CreateDirectory", &IFileOperation::CreateDirectory, Target::File, E_FAIL, After::OriginalFile},
        {"CreateDirectory", &IFileOperation::CreateDirectory, Target::Folder, S_FALSE, After::OriginalFolder},
        {"CreateDirectory", &IFileOperation::CreateDirectory, Target::Nested, S_OK, After::NewFolder},
        {"CreateDirectory", &IFileOperation::CreateDirectory, Target::Null, E_POINTER, After::NotChecked},
        {"CreateDirectory", &IFileOperation::CreateDirectory, Target::Empty, E_INVALIDARG, After::NotChecked},

        {"DeleteDirectory", &IFileOperation::DeleteDirectory, Target::Missing, S_FALSE, After::Absent},
        {"DeleteDirectory", &IFileOperation::DeleteDirectory, Target::File, S_FALSE, After::OriginalFile},
        {"DeleteDirectory", &IFileOperation::DeleteDirectory, Target::Folder, S_OK, After::Absent},
        {"DeleteDirectory", &IFileOperation::DeleteDirectory, Target::Nested, S_FALSE, After::Absent},
        {"DeleteDirectory", &IFileOperation::DeleteDirectory, Target::Null, E_POINTER, After::NotChecked},
        {"DeleteDirectory", &IFileOperation::DeleteDirectory, Target::Empty, E_INVALIDARG, After::NotChecked},

        {"DirectoryExists", &IFileOperation::DirectoryExists, Target::Missing, S_FALSE, After::Absent},
        {"DirectoryExists", &IFileOperation::DirectoryExists, Target::File, S_FALSE, After::OriginalFile},
        {"DirectoryExists", &IFileOperation::DirectoryExists, Target::Folder, S_OK, After::OriginalFolder},
        {"DirectoryExists", &IFileOperation::DirectoryExists, Target::Nested, S_FALSE, After::Absent},
        {"DirectoryExists", &IFileOperation::DirectoryExists, Target::Null, E_POINTER, After::NotChecked},
        {"DirectoryExists", &IFileOperation::DirectoryExists, Target::Empty, E_INVALIDARG, After::NotChecked},
    };
    ComPtr<IFileOperation> files = NewFileOperation();
    ASSERT_TRUE(files);
    for (const auto& c : cases) {
        const std::string label = std::string(c.name) + " on " + TargetName(c.target);
        // Built inside the loop so that each row starts with the full set of files, even after a
        // row that deleted some.
        const FileOperationFixture fixture;
        const std::string path = TargetPath(fixture, c.target);
        // Points into path, which therefore has to stay alive and unchanged until the call below
        // is done.
        const char* argument = c.target == Target::Null ? nullptr : path.c_str();
        // The inner parentheses are required, because a function call binds more tightly than the
        // member pointer operator.
        EXPECT_EQ(c.expected, (files.Get()->*c.operation)(argument)) << label;
        ExpectState(path, c.after, label);
        // The state check looked only at level3. An operation that made level1 and then failed
        // would pass it, so the topmost parent is checked separately.
        if (c.target == Target::Nested && c.after == After::Absent) {
            EXPECT_FALSE(fs::exists(fixture.Path("level1"))) << label << ": no parent was made";
        }
    }
}

TEST(QtFileOperation, CreateDirectoryTwiceGivesFalseTheSecondTime) {
    const FileOperationFixture fixture;
    ComPtr<IFileOperation> files = NewFileOperation();
    // The folder exists but a and b don't, so the first call has to create two levels to return
    // S_OK.
    const std::string nested = fixture.Path("folder/a/b");
    EXPECT_EQ(S_OK, files->CreateDirectory(nested.c_str()));
    EXPECT_EQ(S_FALSE, files->CreateDirectory(nested.c_str()));
    EXPECT_EQ(S_OK, files->DirectoryExists(nested.c_str()));
}

// Here a parent exists but is a regular file, so nothing can be created below it. The final read
// shows that neither attempt replaced or emptied that file.
TEST(QtFileOperation, AFileInsideThePathBlocksCreation) {
    const FileOperationFixture fixture;
    ComPtr<IFileOperation> files = NewFileOperation();
    const std::string belowFile = fixture.Path("file.txt/sub/dir");
    EXPECT_EQ(E_FAIL, files->CreateDirectory(belowFile.c_str()));
    EXPECT_EQ(E_FAIL, files->CreateFile(fixture.Path("file.txt/new.txt").c_str()));
    EXPECT_EQ("keep", ReadFile(fixture.Path("file.txt")));
}

TEST(QtFileOperation, PathsAreUtf8) {
    const FileOperationFixture fixture;
    ComPtr<IFileOperation> files = NewFileOperation();
    // Hex escapes fix the exact bytes whatever encoding the source is read in. The path has two
    // new levels, both with non-ASCII names.
    const std::string folder = fixture.Path("\xE3\x82\xB7\xE3\x83\xA7\xE3\x83\x83\xE3\x83\x88/caf\xC3\xA9");
    const std::string file = folder + "/\xE6\x98\xA0\xE5\x83\x8F.mp4";
    // The folder has to come first, since CreateFile fails when the parent is missing, as the
    // Nested row of the table shows.
    EXPECT_EQ(S_OK, files->CreateDirectory(folder.c_str()));
    EXPECT_EQ(S_OK, files->CreateFile(file.c_str()));
    // The bytes on disk are the UTF-8 bytes given.
    EXPECT_TRUE(fs::is_regular_file(fs::path(file)));
    // Finding and deleting the file must map the same bytes to the same name as creating it did.
    EXPECT_EQ(S_OK, files->FileExists(file.c_str()));
    EXPECT_EQ(S_OK, files->DeleteFile(file.c_str()));
    EXPECT_FALSE(fs::exists(fs::path(file)));
}

TEST(QtFileOperation, DeleteDirectoryThatCannotBeEmptiedFails) {
    // For root the deletion would succeed despite the permissions set below, and the expected
    // E_FAIL would not occur.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const FileOperationFixture fixture;
    ComPtr<IFileOperation> files = NewFileOperation();
    // Without write permission sub can still be listed and entered, but its entries can't be
    // removed, so deep.txt blocks the removal of sub and in turn of folder.
    fs::permissions(fixture.Path("folder/sub"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(E_FAIL, files->DeleteDirectory(fixture.Path("folder").c_str()));
    // Only the protected file is checked; the test makes no claim about what happened to inner.txt
    // or .hidden before the failure.
    EXPECT_TRUE(fs::exists(fixture.Path("folder/sub/deep.txt")));
}

}  // namespace
