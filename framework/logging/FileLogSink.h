#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "framework/logging/LogSink.h"
#include "framework/logging/SharedLogFile.h"

namespace quenna::logging {

// Writes each record as one line to a log file named after the time of the
// sink's first record: <prefix>20240305-090702<extension> in the directory,
// or in "log" beside the program when no directory is set. The file is opened
// at the first record and kept until the sink goes; an existing file of that
// name is appended to, and sinks of this process that meet on one file share it.
class FileLogSink final : public LineLogSink<IFileLogSink, ILogSink> {
public:

    // Each takes effect only while no file is open yet.
    HRESULT SetDirectory(const char* directory) override;
    HRESULT SetFilePrefix(const char* prefix) override;
    HRESULT SetFileExtension(const char* extension) override;

    // How long the sink drops records after a failed open before it tries
    // again, so that a folder that cannot be created does not slow every
    // caller. One second; tests change it.
    void SetRetryInterval(std::chrono::steady_clock::duration interval);

protected:
    HRESULT WriteLine(const LogTime& time, const std::string& line) override;

private:
    HRESULT SetText(std::string& field, const char* text);
    std::string FolderPath() const;
    std::string FileName(const LogTime& time) const;
    bool OpenFile(const LogTime& time);

    std::string directory_;
    std::string prefix_;
    std::string extension_;
    std::shared_ptr<SharedLogFile> file_;
    std::chrono::steady_clock::duration retryInterval_ = std::chrono::seconds(1);
    std::chrono::steady_clock::time_point nextOpen_ = std::chrono::steady_clock::time_point::min();
};

}  // namespace quenna::logging
