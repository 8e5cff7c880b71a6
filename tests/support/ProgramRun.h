#pragma once

// The whole program run as its own process from a temporary program folder
// of its own (the build's program, libraries, default file and key file
// copied into it), on a display, as a person would start it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryDirectory.h"

namespace corvane::test {

// Polls until condition holds or limit passes (a watchdog, never a measurement).
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit,
             std::chrono::milliseconds step = std::chrono::milliseconds(50));

std::string ReadWholeFile(const std::filesystem::path& path);

// The regular files below a folder, at any depth; none when it is not there.
std::vector<std::filesystem::path> FilesBelow(const std::filesystem::path& folder);

// What PRAGMA integrity_check answers for a database file ("ok" when sound).
std::string IntegrityOf(const std::filesystem::path& database);

// The first column of every row a query gives on a database file, read-only
// (beside a program that writes it); "?1" in the query is bound to parameter.
// Empty when the file or the table is not there yet.
std::vector<std::string> QueryColumn(const std::filesystem::path& database, const std::string& query,
                                     const std::string& parameter = "");

class ProgramRun {
public:
    // buildProgramFolder: <build>/bin.
    explicit ProgramRun(const std::string& buildProgramFolder);
    // A program that still runs is killed.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    std::filesystem::path Folder() const { return folder_.Path(); }
    // Standard output and error of the last start.
    std::filesystem::path OutputFile() const { return Folder() / "program-output.txt"; }

    // Starts the program on the X display (":N") with Qt's X11 platform.
    void Start(const std::string& displayName);
    // Starts the program on Qt's offscreen platform, with no display and no
    // renderer chosen for it: as where no OpenGL context can be made.
    void StartOffscreen();
    bool Running() { return process_ && process_->Running(); }
    // Waits for the end: the exit code, or -1 when it did not exit normally.
    int Wait() { return process_ ? process_->Wait() : -1; }
    void Kill();
    pid_t Pid() const { return process_ ? process_->Pid() : -1; }

    // Every log file of the program, oldest first.
    std::string Log() const;
    bool LogHolds(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // The log's lines after its first `from` characters that hold both texts.
    size_t LogLinesWith(size_t from, const std::string& first, const std::string& second) const;

private:
    TemporaryDirectory folder_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace corvane::test
