/*
 * Starts a child process and turns the way it ends into a result code. Start obtains the process
 * object that Watch and TakeOutputLines then use unchecked, so Watch needs a Start that succeeded.
 * Each pass of Watch waits, looks for a stop request, then drains the output; the exit code
 * decides only when no line has.
 */
#include "model/Service/FfmpegRun.h"

#include "framework/object/ErrorHandling.h"
#include "model/ModelResultCodes.h"
#include "model/Service/ModelServiceContainer.h"

namespace Corvane::Model::Service {

using quenna::sys::IProcessOperation;

FfmpegRun::FfmpegRun(quenna::logging::LoggerHelper& logger, const FfmpegOutputTable* table)
    : logger_(logger), table_(table) {}

HRESULT FfmpegRun::Start(const std::string& program, const FfmpegArguments& arguments, const std::string& folder) {
    return quenna::RunGuarded([&] {
        process_ = GetModelService<IProcessOperation>();
        const HRESULT placed = process_->SetWorkingDirectory(folder.c_str());
        if (FAILED(placed)) return placed;
        std::vector<const char*> pointers;
        pointers.reserve(arguments.size());
        // The pointers borrow the strings of arguments, which must stay unchanged until the
        // process object's Start returns.
        for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
        const HRESULT started =
            process_->Start(program.c_str(), pointers.data(), static_cast<int32_t>(pointers.size()));
        // A success code other than S_OK, such as S_FALSE, becomes E_FAIL, so a caller that tests
        // with FAILED does not go on to Watch.
        return started == S_OK ? S_OK : (FAILED(started) ? started : E_FAIL);
    });
}

HRESULT FfmpegRun::Watch(const std::function<bool()>& stopRequested) {
    const uint32_t waitMs = static_cast<uint32_t>(WatchInterval.count());
    for (;;) {
        const bool ended = process_->WaitForFinished(waitMs) == S_OK;
        // A child that has already ended keeps its own result, even when a stop is requested in
        // the same pass.
        if (!ended && stopRequested()) {
            process_->Kill();
            return S_FALSE;
        }
        // Read after the wait, so the pass that sees the child ended still takes its last lines
        // before the loop is left.
        const std::vector<std::string> lines = TakeOutputLines();
        if (table_ != nullptr && !lines.empty()) {
            if (!ended) process_->Kill();
            return ClassifyOutputLines(*table_, lines);
        }
        if (ended) break;
    }
    int32_t exitCode = 0;
    process_->GetExitCode(&exitCode);
    if (exitCode == 0) return S_OK;
    logger_.At(__FILE__, __LINE__).Error("ffmpeg ended with exit code %d.", exitCode);
    return CORVANE_E_FFMPEG_FAILED;
}

std::vector<std::string> FfmpegRun::TakeOutputLines() {
    std::vector<std::string> lines;
    process_->ReadOutputLines(&lines);
    // The line goes in as an argument, not as the format: a "%" that ffmpeg prints stays plain
    // text.
    for (const std::string& line : lines) logger_.At(__FILE__, __LINE__).Error("%s", line.c_str());
    return lines;
}

}  // namespace Corvane::Model::Service
