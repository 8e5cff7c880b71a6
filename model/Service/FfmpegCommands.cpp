#include "model/Service/FfmpegCommands.h"

#include "model/ModelResultCodes.h"

namespace Corvane::Model::Service {
namespace {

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

// The pattern of the segment files of base (a path without extension): its
// file name with every "%" doubled, so that no "%d" of a name turns into a
// number; the folder as it is, since ffmpeg reads the folder part of the
// pattern as written ("%%" stays two characters there too).
std::string SegmentPattern(std::string_view base) {
    const size_t nameStart = base.rfind('/') + 1;  // 0 without a folder
    std::string pattern(base.substr(0, nameStart));
    for (const char c : base.substr(nameStart)) {
        pattern += c;
        if (c == '%') pattern += '%';
    }
    return pattern + "_%4d.m2ts";
}

}  // namespace

std::optional<std::string> ConcatListText(const std::vector<std::string>& clipPaths) {
    std::string text;
    for (const std::string& path : clipPaths) {
        if (path.find_first_of("\r\n") != std::string::npos) return std::nullopt;
        text += "file " + QuotedForConcatList("file:" + path) + "\n";
    }
    return text;
}

FfmpegArguments ConcatArguments(const std::string& listPath, const std::string& outputPath) {
    return {"-y", "-f", "concat", "-safe", "0", "-i", listPath, "-loglevel", "error", "-c", "copy", outputPath};
}

FfmpegArguments TranscodeArguments(int32_t format, const std::string& input, const std::string& base) {
    const std::string output = base + std::string(TranscodeExtension(format));
    switch (static_cast<TranscodeFormat>(format)) {
        case TranscodeFormat::Hls:
            return {"-i", input, "-loglevel", "error", "-c:v", "copy", "-c:a", "copy", "-f", "hls", "-hls_time", "10",
                    "-hls_playlist_type", "event", "-hls_segment_filename", SegmentPattern(base), output};
        case TranscodeFormat::Mp4:
            return {"-i", input, "-loglevel", "error", "-c:v", "copy", "-c:a", "copy", output};
        case TranscodeFormat::Mxf:
            return {"-i", input, "-loglevel", "error", output};
    }
    return {};
}

FfmpegArguments ThumbnailArguments(const std::string& source, const std::string& target) {
    return {"-i", source, "-loglevel", "error", "-vf", "thumbnail=10,scale=80:45", "-frames:v", "1", target};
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
