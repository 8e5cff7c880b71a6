// The text rules of paths, and the helper that makes outside text safe as
// one file or folder name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/Service/PathComponent.h"
#include "model/Service/PathText.h"

namespace {

using namespace Corvane::Model::Service;
using namespace std::string_literals;

TEST(PathText, JoinPutsOneSlashAtTheSeam) {
    struct JoinCase {
        std::string a, b, joined;
    };
    const JoinCase cases[] = {
        {"", "b", "b"},         {"a", "", "a"},       {"", "", ""},          {"a/", "/b", "a/b"},
        {"a", "b", "a/b"},      {"a/", "b", "a/b"},   {"a", "/b", "a/b"},    {"a\\", "b", "a\\/b"},
        {"a//", "/b", "a//b"},  {"a/b", "c/d", "a/b/c/d"},
    };
    for (const JoinCase& c : cases) EXPECT_EQ(c.joined, Join(c.a, c.b)) << "'" << c.a << "' + '" << c.b << "'";
}

TEST(PathText, SplitDropsEmptyPiecesWhereSplitPathKeepsThem) {
    struct SplitCase {
        std::string text;
        std::vector<std::string> split;      // Split(text, "/")
        std::vector<std::string> splitPath;  // SplitPath(text)
    };
    const SplitCase cases[] = {
        {"a//b/", {"a", "b"}, {"a", "", "b"}},
        {"/a", {"a"}, {"", "a"}},
        {"abc", {"abc"}, {"abc"}},
        {"", {}, {}},
        {"/", {}, {""}},
        {"a/b//", {"a", "b"}, {"a", "b", ""}},
        {"C:/Media/Proxy", {"C:", "Media", "Proxy"}, {"C:", "Media", "Proxy"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(c.split, Split(c.text, "/")) << "'" << c.text << "'";
        EXPECT_EQ(c.splitPath, SplitPath(c.text)) << "'" << c.text << "'";
    }
    EXPECT_EQ((std::vector<std::string>{"2024", "03", "15", "10", "20"}), Split("-2024-03-15T10::20T", "-T:"));
}

TEST(PathText, TrailingSeparators) {
    struct TrailCase {
        std::string path, ensured, trimmed;
    };
    const TrailCase cases[] = {
        {"a/b", "a/b/", "a/b"},   {"a/b/", "a/b/", "a/b"},  {"", "/", ""},
        {"a\\", "a\\/", "a"},     {"a/b\\/", "a/b\\/", "a/b"}, {"/", "/", ""},
    };
    for (const TrailCase& c : cases) {
        EXPECT_EQ(c.ensured, EnsureTrailingSlash(c.path)) << "'" << c.path << "'";
        EXPECT_EQ(c.trimmed, TrimTrailingSeparators(c.path)) << "'" << c.path << "'";
    }
}

TEST(PathText, FilePathJoinsFolderNameAndExtensionSafely) {
    struct FileCase {
        std::string folder, name, extension, path;
    };
    const FileCase cases[] = {
        {"D:/dl/", "A001", "xml", "D:/dl/A001.xml"},
        {"D:\\dl\\", "A001", "xml", "D:\\dl/A001.xml"},
        {"/dl", "Clip 01", "MOV", "/dl/Clip 01.MOV"},
        {"/dl", "../../etc/passwd", "xml", "/dl/.._.._etc_passwd.xml"},
        {"/dl", "..", "xml", "/dl/_.xml"},
        {"/dl", "A001", "m/p4", "/dl/A001.m_p4"},
    };
    for (const FileCase& c : cases) EXPECT_EQ(c.path, FilePath(c.folder, c.name, c.extension)) << c.name;
}

// True when folder/name names an entry directly inside folder.
bool StaysInside(const std::string& name) {
    const std::filesystem::path folder("/base/folder");
    const std::filesystem::path joined = (folder / name).lexically_normal();
    return joined.parent_path() == folder && joined.filename() == name;
}

TEST(SafePathComponent, NoTextLeavesItsFolder) {
    struct UnsafeCase {
        std::string text;
        std::string safe;
    };
    const UnsafeCase cases[] = {
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {"../x", ".._x"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"/abs", "_abs"},
        {"a\0b"s, "a_b"},
        {"line\nbreak", "line_break"},
        {"tab\tcr\r", "tab_cr_"},
        {"del\x7F", "del_"},
        {"\x01\x1F", "__"},
    };
    for (const UnsafeCase& c : cases) {
        const std::string safe = SafePathComponent(c.text);
        EXPECT_EQ(c.safe, safe) << "'" << c.text << "'";
        EXPECT_TRUE(StaysInside(safe)) << "'" << c.text << "'";
    }
    EXPECT_EQ("unknown", SafePathComponent("", "unknown"));
    EXPECT_EQ("unknown", SafePathComponent("..", "unknown"));
    EXPECT_EQ("a_b", SafePathComponent("a/b", "unknown"));
}

TEST(SafePathComponent, KeepsOrdinaryNamesByteForByte) {
    const std::string names[] = {
        "A001C002_240315AB",
        "Clip 01",
        "\xE6\x92\xAE\xE5\xBD\xB1 \xE3\x82\xAF\xE3\x83\xAA\xE3\x83\x83\xE3\x83\x97",  // non-ASCII UTF-8
        "...",
        ".hidden",
        "a..b",
        "name.MOV",
        "  spaced  ",
        "C:",
        "100%_\"quoted\"_*?<>|",
    };
    for (const std::string& name : names) {
        EXPECT_EQ(name, SafePathComponent(name));
        EXPECT_TRUE(StaysInside(name)) << name;
    }
}

}  // namespace
