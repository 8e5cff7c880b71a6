/*
 * Appends log lines to a file that is opened only when the first record arrives. WriteLine calls
 * OpenFile until file_ is set; OpenFile joins the results of FolderPath and FileName, so the
 * setters must run before that first record. After a failed open, nextOpen_ holds back further
 * attempts.
 */
#include "framework/logging/FileLogSink.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/ProgramPath.h"

namespace quenna::logging {

HRESULT FileLogSink::SetDirectory(const char* directory) { return SetText(directory_, directory); }

HRESULT FileLogSink::SetFilePrefix(const char* prefix) { return SetText(prefix_, prefix); }

HRESULT FileLogSink::SetFileExtension(const char* extension) { return SetText(extension_, extension); }

HRESULT FileLogSink::SetText(std::string& field, const char* text) {
    // Null is refused but empty text is accepted and brings back the default, such as ".log" for
    // the extension.
    if (text == nullptr) return E_INVALIDARG;
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        field = text;
        return S_OK;
    });
}

void FileLogSink::SetRetryInterval(std::chrono::steady_clock::duration interval) {
    std::lock_guard<std::mutex> lock(mutex_);
    retryInterval_ = interval;
    // The earliest possible time ends a wait already running, so the next record tries to open at
    // once.
    nextOpen_ = std::chrono::steady_clock::time_point::min();
}

HRESULT FileLogSink::WriteLine(const LogTime& time, const std::string& line) {
    if (!file_ && !OpenFile(time)) return E_FAIL;
    file_->Write(line);
    return S_OK;
}

bool FileLogSink::OpenFile(const LogTime& time) {
    const auto now = std::chrono::steady_clock::now();
    // With a one-second interval, an attempt begun at 10.0 s that fails makes records before 11.0
    // s return here without touching the disk.
    if (now < nextOpen_) return false;
    const std::string folder = FolderPath();
    // A failure here is left to the open below, which reports it.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    file_ = SharedLogFile::Open(folder + (separated ? "" : "/") + FileName(time));
    if (!file_) nextOpen_ = now + retryInterval_;
    return static_cast<bool>(file_);
}

std::string FileLogSink::FolderPath() const {
    if (!directory_.empty()) return directory_;
    const std::string programFolder = platform::ProgramDirectory();
    // With no known program folder, "log" is relative to the current directory.
    return programFolder.empty() ? "log" : programFolder + "/log";
}

std::string FileLogSink::FileName(const LogTime& time) const {
    // Six 32-bit numbers of up to 11 characters, the dash and the final zero need at most 68
    // bytes.
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    std::string name = prefix_ + stamp;
    if (extension_.empty()) return name + ".log";
    // Both "txt" and ".txt" end up as ".txt".
    if (extension_.front() != '.') name.push_back('.');
    return name + extension_;
}

}  // namespace quenna::logging
