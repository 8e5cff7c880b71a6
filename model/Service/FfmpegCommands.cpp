#include "model/Service/FfmpegCommands.h"

#include "model/ModelResultCodes.h"

namespace Corvane::Model::Service {
namespace {

// What ends a line of the clip list for the demuxer: a NUL ends it as a
// line feed does.
constexpr std::string_view LineEnds("\r\n\0", 3);

// The demuxer reads a quoted "'" as the end of the quote.
std::string QuotedForConcatList(std::string_view path) {
    std::string quoted = "'";
    for (const char c : path) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += "'";
    return quoted;
}

// name as an argument that names a file of the folder ffmpeg runs in. The
// "./" keeps a name such as "http:x" from being read as a protocol.
std::string InRunFolder(std::string_view name) { return "./" + std::string(name); }

// The pattern of the segment files of name: every "%" doubled, so that no
// "%d" of the name turns into a number (the HLS writer keeps "%%" as two
// characters). It holds no folder: the HLS writer expands every "%d" of the
// folder part as well, so ffmpeg runs in the folder it writes to.
std::string SegmentPattern(std::string_view name) {
    std::string pattern;
    for (const char c : name) {
        pattern += c;
        if (c == '%') pattern += '%';
    }
    return InRunFolder(pattern + "_%4d.m2ts");
}

}  // namespace

std::optional<std::string> ConcatListText(const std::vector<std::string>& clipPaths) {
    std::string text;
    for (const std::string& path : clipPaths) {
        if (path.find_first_of(LineEnds) != std::string::npos) return std::nullopt;
        text += "file " + QuotedForConcatList("file:" + path) + "\n";
    }
    return text;
}

FfmpegArguments ConcatArguments(const std::string& listPath, const std::string& outputPath) {
    return {"-y", "-f", "concat", "-safe", "0", "-i", listPath, "-loglevel", "error", "-c", "copy", outputPath};
}

FfmpegArguments TranscodeArguments(int32_t format, const std::string& input, const std::string& name) {
    const std::string output = InRunFolder(name + std::string(TranscodeExtension(format)));
    switch (static_cast<TranscodeFormat>(format)) {
        case TranscodeFormat::Hls:
            return {"-i", input, "-loglevel", "error", "-c:v", "copy", "-c:a", "copy", "-f", "hls", "-hls_time", "10",
                    "-hls_playlist_type", "event", "-hls_segment_filename", SegmentPattern(name), output};
        case TranscodeFormat::Mp4:
            return {"-i", input, "-loglevel", "error", "-c:v", "copy", "-c:a", "copy", output};
        case TranscodeFormat::Mxf:
            return {"-i", input, "-loglevel", "error", output};
    }
    return {};
}

FfmpegArguments ThumbnailArguments(const std::string& source, const std::string& target) {
    // "-update 1" writes the one image to target as written: without it the
    // image writer reads a "%d" anywhere in the path as a frame number.
    return {"-i", source, "-loglevel", "error", "-vf", "thumbnail=10,scale=80:45", "-frames:v", "1", "-update", "1",
            target};
}

const FfmpegOutputTable& CombineOutputTable() {
    static const FfmpegOutputTable table = {
        {"No space left on device", CORVANE_E_COMBINE_DISK_FULL},
        {"Invalid argument", CORVANE_E_FFMPEG_INVALID_ARGUMENT},
        {"Invalid data found", CORVANE_E_FFMPEG_INVALID_DATA},
        {"Device not configure", CORVANE_E_CANNOT_CREATE},
        {"Impossible to open", CORVANE_E_FFMPEG_INPUT_NOT_OPENED},
        {"Permission denied", CORVANE_E_FFMPEG_PERMISSION_DENIED},
    };
    return table;
}

const FfmpegOutputTable& TranscodeOutputTable() {
    static const FfmpegOutputTable table = {
        {"No space left on device", CORVANE_E_TRANSCODE_DISK_FULL},
        {"Permission denied", CORVANE_E_FFMPEG_PERMISSION_DENIED},
        {"Invalid data found", CORVANE_E_FFMPEG_INVALID_DATA},
        {"Invalid argument", CORVANE_E_FFMPEG_INVALID_ARGUMENT},
        {"Impossible to open", CORVANE_E_FFMPEG_INPUT_NOT_OPENED},
        {"Device not configure", CORVANE_E_CANNOT_CREATE},
    };
    return table;
}

HRESULT ClassifyOutputLines(const FfmpegOutputTable& table, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        for (const FfmpegOutputText& row : table) {
            if (line.find(row.text) != std::string::npos) return row.result;
        }
    }
    return CORVANE_E_FFMPEG_FAILED;
}

}  // namespace Corvane::Model::Service
