// What the services ask of ffmpeg and how they read its answer, without a
// process: the argument lists, the clip list, the output tables, the clip
// order and the list of transcoded files.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/object/TextFormat.h"
#include "model/ModelResultCodes.h"
#include "model/Service/FfmpegCommands.h"
#include "model/Service/ProxyTranscodeManager.h"
#include "model/Service/ShotTaskBase.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using Arguments = std::vector<std::string>;

std::string Code(HRESULT result) { return quenna::FormatText("0x%08X", static_cast<uint32_t>(result)); }

TEST(FfmpegArguments, EachCommandHasItsFixedListAndTheNullDeviceNeverNeedsAnAnswer) {
    struct ListCase {
        const char* name;
        Arguments arguments;
        Arguments expected;
    };
    const ListCase cases[] = {
        {"concat", ConcatArguments("/w/id.txt", "/d/shot/a b.MP4"),
         {"-y", "-f", "concat", "-safe", "0", "-i", "/w/id.txt", "-loglevel", "error", "-c", "copy",
          "/d/shot/a b.MP4"}},
        // Outputs name files of the folder ffmpeg runs in, so no folder is
        // part of a pattern; the name's "%" are doubled in the segment pattern.
        {"HLS", TranscodeArguments(1, "/d/5% off/t/100% it's", "x%d %03d %%"),
         {"-i", "/d/5% off/t/100% it's", "-loglevel", "error", "-c:v", "copy", "-c:a", "copy", "-f", "hls",
          "-hls_time", "10", "-hls_playlist_type", "event", "-hls_segment_filename", "./x%%d %%03d %%%%_%4d.m2ts",
          "./x%d %03d %%.m3u8"}},
        // A name that starts like a protocol still names a file.
        {"MP4", TranscodeArguments(2, "/d/in.MP4", "http:x%d"),
         {"-i", "/d/in.MP4", "-loglevel", "error", "-c:v", "copy", "-c:a", "copy", "./http:x%d.mp4"}},
        {"MXF", TranscodeArguments(4, "/d/in.MP4", "x"), {"-i", "/d/in.MP4", "-loglevel", "error", "./x.mxf"}},
        {"unknown format", TranscodeArguments(3, "/d/in.MP4", "x"), {}},
        // The image is written to the path as it stands, "%d" and all.
        {"thumbnail", ThumbnailArguments("/v/a.MP4", "/i%d/a%03d.jpg"),
         {"-i", "/v/a.MP4", "-loglevel", "error", "-vf", "thumbnail=10,scale=80:45", "-frames:v", "1", "-update",
          "1", "/i%d/a%03d.jpg"}},
    };
    for (const ListCase& c : cases) EXPECT_EQ(c.expected, c.arguments) << c.name;
}

TEST(FfmpegArguments, FormatsAndTheirExtensions) {
    const std::pair<int32_t, const char*> cases[] = {{1, ".m3u8"}, {2, ".mp4"}, {4, ".mxf"}, {0, ".m3u8"}, {3, ".m3u8"}};
    for (const auto& [format, extension] : cases) {
        EXPECT_EQ(extension, TranscodeExtension(format)) << format;
        EXPECT_EQ(format == 1 || format == 2 || format == 4, IsTranscodeFormat(format)) << format;
    }
}

TEST(ConcatListText, QuotesEveryPathAsTheDemuxerReadsItAndRefusesLineBreaks) {
    EXPECT_EQ("file 'file:/d/a.MP4'\nfile 'file:/d/b c.MP4'\n", ConcatListText({"/d/a.MP4", "/d/b c.MP4"}));
    // A quote ends the quoted text: it is closed, escaped and opened again.
    // Backslashes and "%" mean nothing inside the quotes.
    EXPECT_EQ("file 'file:/d/it'\\''s 100% \\ ü.MP4'\n", ConcatListText({"/d/it's 100% \\ ü.MP4"}));
    EXPECT_EQ("", ConcatListText({}));
    // A line break or a NUL would end the clip's line and let the rest name any file.
    using namespace std::string_literals;
    for (const std::string& path : {"/d/a.MP4\nfile '/etc/passwd'"s, "/d/a\r.MP4"s, "/d/a.MP4\r\n"s,
                                    "/d/a.MP4\0file '/etc/passwd'"s, "/d/a\0.MP4"s}) {
        EXPECT_EQ(std::nullopt, ConcatListText({"/d/ok.MP4", path})) << ::testing::PrintToString(path);
    }
}

TEST(FfmpegOutputTables, TheFirstTextALineContainsDecidesInTableOrder) {
    struct LineCase {
        std::vector<std::string> lines;
        HRESULT combine;
        HRESULT transcode;
    };
    const LineCase cases[] = {
        {{"out.MP4: No space left on device"}, CORVANE_E_COMBINE_DISK_FULL, CORVANE_E_TRANSCODE_DISK_FULL},
        {{"x: Invalid argument"}, CORVANE_E_FFMPEG_INVALID_ARGUMENT, CORVANE_E_FFMPEG_INVALID_ARGUMENT},
        {{"x: Invalid data found when processing input"}, CORVANE_E_FFMPEG_INVALID_DATA,
         CORVANE_E_FFMPEG_INVALID_DATA},
        {{"x: Device not configured"}, CORVANE_E_CANNOT_CREATE, CORVANE_E_CANNOT_CREATE},
        {{"Impossible to open 'file:/d/a.MP4'"}, CORVANE_E_FFMPEG_INPUT_NOT_OPENED, CORVANE_E_FFMPEG_INPUT_NOT_OPENED},
        {{"x: Permission denied"}, CORVANE_E_FFMPEG_PERMISSION_DENIED, CORVANE_E_FFMPEG_PERMISSION_DENIED},
        // The tables try the texts in different orders.
        {{"Invalid data found; Invalid argument"}, CORVANE_E_FFMPEG_INVALID_ARGUMENT, CORVANE_E_FFMPEG_INVALID_DATA},
        {{"Permission denied; Impossible to open"}, CORVANE_E_FFMPEG_INPUT_NOT_OPENED,
         CORVANE_E_FFMPEG_PERMISSION_DENIED},
        // The search is case-sensitive; any other line is a failure too.
        {{"permission denied"}, CORVANE_E_FFMPEG_FAILED, CORVANE_E_FFMPEG_FAILED},
        {{"Conversion failed!"}, CORVANE_E_FFMPEG_FAILED, CORVANE_E_FFMPEG_FAILED},
        // The first line with a known text decides, even after an unknown one.
        {{"[mp4 @ 0x1] something", "x: Permission denied", "x: Invalid argument"}, CORVANE_E_FFMPEG_PERMISSION_DENIED,
         CORVANE_E_FFMPEG_PERMISSION_DENIED},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(Code(c.combine), Code(ClassifyOutputLines(CombineOutputTable(), c.lines))) << c.lines.front();
        EXPECT_EQ(Code(c.transcode), Code(ClassifyOutputLines(TranscodeOutputTable(), c.lines))) << c.lines.front();
    }
}

TEST(OrderClipChain, FollowsTheChainThenStartsTheNextAtTheFirstClipLeft) {
    struct ChainCase {
        const char* name;
        std::vector<ClipLink> clips;
        const char* first;
        std::optional<std::vector<size_t>> order;
        const char* missing;
    };
    const ChainCase cases[] = {
        {"stored C, A, B", {{"C", ""}, {"A", "B"}, {"B", "C"}}, "A", std::vector<size_t>{1, 2, 0}, ""},
        {"ids without case", {{"c", ""}, {"a", "B"}, {"b", "C"}}, "A", std::vector<size_t>{1, 2, 0}, ""},
        {"two chains", {{"X", ""}, {"B", ""}, {"A", "B"}, {"Y", ""}}, "A", std::vector<size_t>{2, 1, 0, 3}, ""},
        {"broken link", {{"A", "Q"}, {"B", ""}}, "A", std::nullopt, "Q"},
        {"a link back to a placed clip", {{"A", "B"}, {"B", "A"}}, "A", std::nullopt, "A"},
        {"first clip unknown", {{"A", ""}, {"B", ""}}, "Z", std::nullopt, "Z"},
        {"one clip keeps its place", {{"A", "Q"}}, "Z", std::vector<size_t>{0}, ""},
        {"no first clip", {{"A", "B"}, {"B", ""}}, "", std::vector<size_t>{}, ""},
    };
    for (const ChainCase& c : cases) {
        std::string missing;
        EXPECT_EQ(c.order, OrderClipChain(c.clips, c.first, &missing)) << c.name;
        EXPECT_EQ(c.missing, missing) << c.name;
    }
}

TEST(TranscodedFileList, AFileReplacesItsFormatsEntryAndAFailedRunRemovesOnlyItsOwn) {
    struct ListCase {
        const char* name;
        std::string list;
        int32_t format;
        const char* added;     // after a run of format that made "new" + extension
        const char* removed;   // after a failed run of format that named "new" + extension
        bool listsFormatAfterRemoval;
    };
    const ListCase cases[] = {
        {"empty", "", 2, "new.mp4", "", false},
        {"another format stays", "a.m3u8", 2, "a.m3u8,new.mp4", "a.m3u8", false},
        {"the format's file is replaced", "a.mp4,b.mxf", 2, "b.mxf,new.mp4", "a.mp4,b.mxf", true},
        {"an earlier MXF kept", "a.mp4,b.mxf", 4, "a.mp4,new.mxf", "a.mp4,b.mxf", true},
        // Told apart by the extension at the end, not anywhere in the name.
        {"an extension inside a name", "x.mp4.m3u8", 2, "x.mp4.m3u8,new.mp4", "x.mp4.m3u8", false},
    };
    for (const ListCase& c : cases) {
        const std::string made = "new" + std::string(TranscodeExtension(c.format));
        EXPECT_EQ(c.added, AddTranscodedFile(c.list, c.format, made)) << c.name;
        const std::string removed = RemoveTranscodedFile(c.list, made);
        EXPECT_EQ(c.removed, removed) << c.name;
        EXPECT_EQ(c.listsFormatAfterRemoval, ListsTranscodeFormat(removed, c.format)) << c.name;
    }
    EXPECT_EQ("a.mp4", RemoveTranscodedFile("a.mp4,new.mxf", "new.mxf"));
    EXPECT_FALSE(ListsTranscodeFormat("a.mp4", 4));
}

}  // namespace
