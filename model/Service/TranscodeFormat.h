#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvane::Model::Service {

// The formats of a transcode; their values are the bits of a download
// shot's TranscodeType.
enum class TranscodeFormat : int32_t { Hls = 1, Mp4 = 2, Mxf = 4 };

// Whether format is one of the three.
bool IsTranscodeFormat(int32_t format);
// ".m3u8" for HLS (and any other value), ".mp4", ".mxf".
std::string_view TranscodeExtension(int32_t format);

// The first name of a download shot's TranscodeFileName (names separated by
// ",") that ends in the extension of format; empty when there is none.
std::string TranscodedFileName(std::string_view list, int32_t format);

}  // namespace Corvane::Model::Service
