#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Service/TranscodeFormat.h"
#include "platform/WinTypes.h"

namespace Corvane::Model::Service {

// What the services ask of ffmpeg, without running it: the argument list of
// each command and the table from its error lines to result codes. Every
// list asks for "-loglevel error", so any line ffmpeg prints is an error.

using FfmpegArguments = std::vector<std::string>;

// The clip list of the concat demuxer: a line "file 'file:<path>'" per
// clip. The path is quoted as the demuxer reads it: a "'" ends the quote, so
// it is written as '\'' (end, an escaped quote, begin again). Nothing when a
// path holds a carriage return, line feed or NUL: it would end its line early,
// and the rest could add a line that names any other file.
std::optional<std::string> ConcatListText(const std::vector<std::string>& clipPaths);

// Joins the clips of listPath into outputPath with stream copy, overwriting it.
FfmpegArguments ConcatArguments(const std::string& listPath, const std::string& outputPath);

// Converts input into name + TranscodeExtension(format) in the folder ffmpeg
// runs in (name is a file name without folder, input a full path): HLS and
// MP4 copy the streams (HLS in 10-second segments name + "_0000.m2ts", ...
// beside an "event" playlist), MXF takes ffmpeg's own codecs. No folder is
// ever part of a pattern, and a "%" of name is doubled in the segment
// pattern, so neither acts as one. Empty for an unknown format.
FfmpegArguments TranscodeArguments(int32_t format, const std::string& input, const std::string& name);

// One 80x45 image at target, written as named, from a representative frame of source.
FfmpegArguments ThumbnailArguments(const std::string& source, const std::string& target);

// An error text of ffmpeg and the result it stands for.
struct FfmpegOutputText {
    std::string_view text;
    HRESULT result;
};
using FfmpegOutputTable = std::vector<FfmpegOutputText>;

// The texts tried on the lines of a combine, and of a transcode (and its
// concatenation), in the order they are tried.
const FfmpegOutputTable& CombineOutputTable();
const FfmpegOutputTable& TranscodeOutputTable();

// The result of output lines: for the first line that contains one of the
// texts (tried in table order, case-sensitive), that text's result; when no
// line does, CORVANE_E_FFMPEG_FAILED. Lines must not be empty.
HRESULT ClassifyOutputLines(const FfmpegOutputTable& table, const std::vector<std::string>& lines);

}  // namespace Corvane::Model::Service
