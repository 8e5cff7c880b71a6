#pragma once

#include <cstdint>
#include <string>

namespace corvane::test {

// A real video clip of that many frames (320x180, 30000/1001 fps, H.264 with
// an AAC tone) in the folder, made with ffmpeg from its test sources on first
// use and reused afterwards. Every clip has the same format, so clips of a
// shot can be joined. Throws std::runtime_error when ffmpeg fails.
std::string MakeTestClip(const std::string& folder, int64_t frames);

}  // namespace corvane::test
