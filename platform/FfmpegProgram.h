#pragma once

#include <string>
#include <string_view>

namespace platform {

// The ffmpeg program the application hands to its services: "ffmpeg/ffmpeg"
// below the program directory when it is there and executable, else the
// first executable "ffmpeg" along the PATH, as a full path; "ffmpeg" when
// there is neither, so that the services report it missing.
std::string FfmpegProgramPath();

// The same search below programDirectory and along searchPath (folders
// separated by ":", an empty one meaning the current folder).
std::string FindFfmpegProgram(std::string_view programDirectory, std::string_view searchPath);

}  // namespace platform
