#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/logging/LoggerHelper.h"
#include "framework/sys/IProcessOperation.h"
#include "model/Service/FfmpegCommands.h"
#include "platform/WinTypes.h"

namespace Corvane::Model::Service {

// One run of ffmpeg, driven from a worker task's thread (the process object
// belongs to the thread that starts it). The child gets its argument list
// without a shell and the null device as standard input, so it can never
// wait for an answer; its standard output and error come as one stream of
// lines. Each line is logged as an error.
class FfmpegRun {
public:
    // How often the child is looked at, and a stop request noticed.
    static constexpr std::chrono::milliseconds WatchInterval{100};

    // With a table, the first output line ends the run (the child is killed
    // when it still runs) and the table gives the result; without one, lines
    // are only logged.
    FfmpegRun(quenna::logging::LoggerHelper& logger, const FfmpegOutputTable* table);
    FfmpegRun(const FfmpegRun&) = delete;
    FfmpegRun& operator=(const FfmpegRun&) = delete;

    // S_OK once the child runs in folder (the program's own folder when it
    // is ""); otherwise the failure of the start.
    HRESULT Start(const std::string& program, const FfmpegArguments& arguments, const std::string& folder);

    // Watches the started child until it has ended:
    //  - S_OK: it ended by itself with exit code 0 and printed nothing
    //    (with a table) or anything (without one);
    //  - S_FALSE: stopRequested() turned true; the child was killed;
    //  - with a table, the result of its output lines (ClassifyOutputLines);
    //  - CORVANE_E_FFMPEG_FAILED: it ended with another exit code or by a
    //    signal, which leaves no trustworthy output even when it printed nothing.
    HRESULT Watch(const std::function<bool()>& stopRequested);

private:
    // Reads the lines printed since the last look and logs each.
    std::vector<std::string> TakeOutputLines();

    quenna::logging::LoggerHelper& logger_;
    const FfmpegOutputTable* const table_;
    // Its release kills a child that still runs.
    std::shared_ptr<quenna::sys::IProcessOperation> process_;
};

}  // namespace Corvane::Model::Service
