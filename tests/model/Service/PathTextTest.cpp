// The text rules of paths, and the helper that makes outside text safe as
// one file or folder name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/Service/PathComponent.h"
#include "model/Service/PathText.h"
#include "tests/model/Service/ServiceTestSupport.h"

namespace {

using namespace Corvane::Model::Service;
using namespace std::string_literals;
using corvane::test::IsWholeUtf8;
using corvane::test::Repeat;

// Checks the text rules for joining, splitting and trimming paths, and the functions that turn
// arbitrary text into a single file or folder name. Tables pair each input with its exact result,
// and StaysInside then asks std::filesystem whether a cleaned name is one entry directly below its
// folder. Names too long for an exact expectation are checked by their properties instead: the
// byte limit, whole UTF-8 characters, the kept extension, no further change when cleaned again,
// and different names for different texts.
TEST(PathText, JoinPutsOneSlashAtTheSeam) {
    struct JoinCase {
        std::string a, b, joined;
    };
    // An empty side adds no slash. At most one slash is taken from each side of the seam before
    // one is put there, so "a//" and "/b" give "a//b". A backslash does not count as a slash here,
    // which is why "a\" and "b" become "a\/b".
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
    // SplitPath keeps empty pieces at the start and in the middle but drops the one after the
    // final slash: "a/b//" gives "a", "b" and one empty piece, and "/" gives a single empty piece.
    // The empty text has no pieces in either form.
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
    // Each character of the second argument is a separator by itself, not the three as one string,
    // so a date-time text falls apart into its numbers in one call.
    EXPECT_EQ((std::vector<std::string>{"2024", "03", "15", "10", "20"}), Split("-2024-03-15T10::20T", "-T:"));
}

TEST(PathText, TrailingSeparators) {
    struct TrailCase {
        std::string path, ensured, trimmed;
    };
    // The two functions differ over backslashes: only a forward slash satisfies
    // EnsureTrailingSlash, so "a\" becomes "a\/", while trimming removes both kinds, and several
    // in a row. Trimming "/" leaves an empty text.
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
    // The folder keeps its inner separators and only its end is brought to one slash. The name and
    // the extension are cleaned as separate pieces: "m/p4" becomes "m_p4", and ".." is replaced by
    // "_" before the extension is added.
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
    // Normalizing works on the text alone, so the folder need not exist. An absolute name would
    // replace the folder in this join, and ".." would climb out of it.
    const std::filesystem::path joined = (folder / name).lexically_normal();
    // The parent alone is not enough: "." normalizes to the folder with a trailing slash, whose
    // parent is still the folder but whose last part is empty.
    return joined.parent_path() == folder && joined.filename() == name;
}

TEST(SafePathComponent, NoTextLeavesItsFolder) {
    struct UnsafeCase {
        std::string text;
        std::string safe;
    };
    // One underscore stands for each replaced character, not each byte, so a three-byte
    // bidirectional control also gives just one. Dots within a longer name stay, as in ".._x";
    // only a text that is empty, "." or ".." is replaced as a whole. The s suffix on the text with
    // a zero byte keeps its full length, where a plain literal would end at the zero.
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
        // The C1 controls, two bytes each.
        {"a\xC2\x80" "b", "a_b"},
        {"\xC2\x85\xC2\x9F", "__"},
        // Bidirectional controls would let "exe.jpg" show as "gpj.exe" and the like.
        {"photo\xE2\x80\xAEgpj.exe", "photo_gpj.exe"},
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "____"},
        {"\xE2\x81\xA6" "a" "\xE2\x81\xA7" "b" "\xE2\x81\xA8" "c" "\xE2\x81\xA9", "_a_b_c_"},
    };
    for (const UnsafeCase& c : cases) {
        const std::string safe = SafePathComponent(c.text);
        EXPECT_EQ(c.safe, safe) << "'" << c.text << "'";
        EXPECT_TRUE(StaysInside(safe)) << "'" << c.text << "'";
    }
    // The second argument stands in only for a text that is unusable as a whole. Single replaced
    // characters remain underscores, as the last of these three checks shows.
    EXPECT_EQ("unknown", SafePathComponent("", "unknown"));
    EXPECT_EQ("unknown", SafePathComponent("..", "unknown"));
    EXPECT_EQ("a_b", SafePathComponent("a/b", "unknown"));
}

TEST(SafePathComponent, KeepsOrdinaryNamesByteForByte) {
    // Cleaning must not touch more than it has to: "..." and "a..b" are ordinary names, and
    // spaces, colons, quotes and wildcards stay. The last entry is exactly as long as the limit,
    // which therefore still counts as fitting.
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
        "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",  // the neighbours of the bidirectional controls
        "\xC2\xA0\xC2\xBF\xC3\x80",                           // the neighbours of the C1 controls
        std::string(MaxPathComponentBytes, 'a'),
    };
    for (const std::string& name : names) {
        EXPECT_EQ(name, SafePathComponent(name));
        EXPECT_TRUE(StaysInside(name)) << name;
    }
}

TEST(SafePathComponent, LongNamesAreCutToFitWholeAndApart) {
    const std::string kanji = "\xE6\x92\xAE";  // three bytes
    const std::string umlaut = "\xC3\xA4";    // two bytes
    struct LongCase {
        const char* what;
        std::string made;
        std::string keptEnd;  // what the name still ends with
        std::string source;   // the text whose start the name keeps
    };
    const std::string latin = std::string(5000, 'a');
    const std::string wide = Repeat(kanji, 5000);
    // The single byte in front moves the two-byte characters to odd positions, so a cut at an even
    // position would split one of them.
    const std::string mixed = "x" + Repeat(umlaut, 3000);
    const LongCase cases[] = {
        {"a plain long name", SafePathComponent(latin), "", latin},
        {"three-byte characters", SafePathComponent(wide), "", wide},
        {"two-byte characters after one byte", SafePathComponent(mixed), "", mixed},
        {"a long name with its extension", SafePathComponent(wide + ".jpg"), ".jpg", wide},
        {"a file name", SafeFileName(wide, "MOV"), ".MOV", wide},
        {"a file name of the numbered form", SafeFileName(wide + "_5003", "MOV"), ".MOV", wide},
        {"a bidirectional control past the cut", SafePathComponent(wide + "\xE2\x80\xAEgpj.exe"), ".exe", wide},
        // Sixteen bytes with its dot: the longest extension that is kept.
        {"an extension of the longest kept length", SafePathComponent(wide + "." + std::string(15, 'e')),
         "." + std::string(15, 'e'), wide},
        {"one byte too many", SafePathComponent(std::string(MaxPathComponentBytes + 1, 'b')), "",
         std::string(MaxPathComponentBytes + 1, 'b')},
    };
    std::vector<std::string> made;
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LE(c.made.size(), MaxPathComponentBytes);
        EXPECT_GE(c.made.size(), MaxPathComponentBytes - 3) << "cut no more than one character short";
        EXPECT_TRUE(IsWholeUtf8(c.made));
        // With an empty keptEnd this compares two empty texts, so cases without an extension pass.
        EXPECT_EQ(c.keptEnd, c.made.substr(c.made.size() - c.keptEnd.size()));
        // A shortened name carries "~" after the part kept from its source. None of the sources
        // contains that character, so the first one found marks the end of the kept part.
        const std::string kept = c.made.substr(0, c.made.find('~'));
        // More than half of the limit has to come from the source text, so that the name stays
        // recognizable.
        EXPECT_GT(kept.size(), MaxPathComponentBytes / 2);
        EXPECT_EQ(c.source.substr(0, kept.size()), kept);
        EXPECT_TRUE(StaysInside(c.made));
        EXPECT_EQ(c.made, SafePathComponent(c.made)) << "a stored name reads back as it is";
        EXPECT_EQ(std::string::npos, c.made.find("\xE2\x80\xAE"));
        made.push_back(c.made);
    }
    // Names that differ only after the cut still differ.
    EXPECT_NE(SafeFileName(wide, "MOV"), SafeFileName(wide + "_5003", "MOV"));
    // The two texts agree in their first 5000 bytes, so the difference has to survive in something
    // other than the kept start.
    EXPECT_NE(SafePathComponent(latin), SafePathComponent(latin + "b"));
    EXPECT_NE(SafePathComponent(latin + ".jpg"), SafePathComponent(latin + ".bmp"));
    // The same text always gives the same name: a resume finds its file again.
    EXPECT_EQ(SafeFileName(wide, "MOV"), SafeFileName(std::string(wide), "MOV"));

    // A stem leaves room for what is added to it; a number and an extension still fit.
    const std::string stem = SafeFileStem(wide, 32);
    // The addition takes 7 + 4 = 11 bytes, well within the 32 that the stem was asked to leave
    // free.
    EXPECT_LE((stem + "(12345).mp4").size(), MaxPathComponentBytes);
    EXPECT_TRUE(IsWholeUtf8(stem));
    EXPECT_EQ("short", SafeFileStem("short", 32));
}

// A name and an extension that is outside text (the service's format of a
// shot) as one file name: within the limit, never a character cut in two,
// the extension kept whole while it leaves room for a shortened name, and
// a numbered name apart from the plain one.
TEST(SafeFileName, ALongNameAndALongExtensionFitAsOneName) {
    const std::string kanji = "\xE6\x92\xAE";  // three bytes
    const std::string umlaut = "\xC3\xA4";    // two bytes
    struct LongCase {
        const char* what;
        std::string name;
        std::string extension;
        bool extensionKept;
    };
    // Given separately, an extension is kept far beyond the sixteen bytes that SafePathComponent
    // allows: 200, 210 and 221 bytes here, with the name shortened to what is left. In the last
    // case one byte of name, the dot and 253 bytes of extension add up to 255. Extensions of 260
    // and 270 bytes leave no room for a name and are not kept whole.
    const LongCase cases[] = {
        {"both long", std::string(300, 'n'), std::string(200, 'e'), true},
        {"three-byte characters in both", Repeat(kanji, 100), Repeat(kanji, 70), true},
        {"two-byte characters after one byte in both", "x" + Repeat(umlaut, 150), "x" + Repeat(umlaut, 110), true},
        {"a short name and an extension too long to keep", "S", std::string(260, 'e'), false},
        {"three-byte characters, an extension too long to keep", kanji, Repeat(kanji, 90), false},
        {"a short name and an extension that just fits", "S", std::string(253, 'e'), true},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string made = SafeFileName(c.name, c.extension);
        EXPECT_LE(made.size(), MaxPathComponentBytes);
        EXPECT_TRUE(IsWholeUtf8(made));
        const std::string end = "." + c.extension;
        const bool endsWithExtension =
            made.size() >= end.size() && made.compare(made.size() - end.size(), end.size(), end) == 0;
        EXPECT_EQ(c.extensionKept, endsWithExtension);
        EXPECT_EQ(made, SafePathComponent(made)) << "a stored name reads back as it is";
        // The number is added before shortening, so with a long name it falls into the part that
        // is cut off. The two results must differ all the same, or a numbered copy would land on
        // the plain file.
        const std::string numbered = SafeFileName(c.name + "(1)", c.extension);
        EXPECT_LE(numbered.size(), MaxPathComponentBytes);
        EXPECT_NE(made, numbered);
    }
}

}  // namespace
