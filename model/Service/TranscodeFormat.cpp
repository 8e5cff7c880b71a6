/*
 * Maps a transcode's format number to its file extension and uses that to pick the matching name
 * from a comma-separated list.
 */
#include "model/Service/TranscodeFormat.h"

#include "model/Service/PathText.h"

namespace Corvane::Model::Service {

bool IsTranscodeFormat(int32_t format) {
    // Single values only: a combination such as 3 (Hls and Mp4) is no format.
    switch (static_cast<TranscodeFormat>(format)) {
        case TranscodeFormat::Hls:
        case TranscodeFormat::Mp4:
        case TranscodeFormat::Mxf:
            return true;
    }
    return false;
}

std::string_view TranscodeExtension(int32_t format) {
    switch (static_cast<TranscodeFormat>(format)) {
        case TranscodeFormat::Mp4:
            return ".mp4";
        case TranscodeFormat::Mxf:
            return ".mxf";
        case TranscodeFormat::Hls:
            break;
    }
    return ".m3u8";
}

std::string TranscodedFileName(std::string_view list, int32_t format) {
    const std::string_view extension = TranscodeExtension(format);
    for (std::string& entry : Split(list, ",")) {
        // The size check keeps the subtraction from wrapping on short names. With format 2,
        // "a.m3u8,a.mp4" gives "a.mp4"; case must match.
        const bool endsInExtension = entry.size() >= extension.size() &&
                                     entry.compare(entry.size() - extension.size(), extension.size(), extension) == 0;
        if (endsInExtension) return std::move(entry);
    }
    return {};
}

}  // namespace Corvane::Model::Service
