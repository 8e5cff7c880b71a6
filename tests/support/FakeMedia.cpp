/*
 * Makes short test clips with ffmpeg and keeps them in a folder, where the file name carries the
 * frame count and serves as the cache key. A clip that is already there is returned without
 * starting ffmpeg. Otherwise ffmpeg writes to a temporary name, and only a successful run is
 * renamed to the final one.
 */
#include "tests/support/FakeMedia.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace corvane::test {

std::string MakeTestClip(const std::string& folder, int64_t frames) {
    const std::filesystem::path path = std::filesystem::path(folder) / ("clip_" + std::to_string(frames) + "f.mp4");
    if (std::filesystem::exists(path)) return path.string();
    std::filesystem::create_directories(folder);

    char seconds[32];
    // One frame lasts 1001/30000 s, so 100 frames give "3.337". The text is rounded to
    // milliseconds, so -frames:v also limits the video to the count.
    std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(frames) * 1001.0 / 30000.0);
    // Made under another name and renamed, so a cut run leaves no half file behind.
    const std::string partial = path.string() + ".part" + std::to_string(getpid()) + ".mp4";
    // The process id in partial keeps two test processes from writing the same file, and its .mp4
    // ending tells ffmpeg the container.
    const std::vector<std::string> arguments = {"ffmpeg",
                                                "-nostdin",
                                                "-y",
                                                "-loglevel",
                                                "error",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                std::string("testsrc=size=320x180:rate=30000/1001:duration=") + seconds,
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                std::string("sine=frequency=440:sample_rate=48000:duration=") + seconds,
                                                "-frames:v",
                                                std::to_string(frames),
                                                "-c:v",
                                                "libx264",
                                                "-pix_fmt",
                                                "yuv420p",
                                                "-c:a",
                                                "aac",
                                                partial};
    if (ChildProcess::Run(arguments) != 0) {
        std::filesystem::remove(partial);
        throw std::runtime_error("ffmpeg could not make " + path.string());
    }
    // Both names are in one folder, so the rename is a single step that replaces an existing clip.
    std::filesystem::rename(partial, path);
    return path.string();
}

}  // namespace corvane::test
