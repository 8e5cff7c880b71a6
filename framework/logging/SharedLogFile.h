#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace quenna::logging {

// One open log file, shared by every file sink of the process that writes to
// the same file: sinks opened in the same second with the same prefix neither
// truncate nor overwrite each other, and their lines never mix.
class SharedLogFile {
public:
    // Opens path for appending, or joins the sink already writing to that
    // file. Null when the file cannot be opened.
    static std::shared_ptr<SharedLogFile> Open(const std::string& path);

    ~SharedLogFile();
    SharedLogFile(const SharedLogFile&) = delete;
    SharedLogFile& operator=(const SharedLogFile&) = delete;

    // Writes text as it is (the caller ends it with a line feed). Buffered:
    // the runtime's buffer and the close put it on disk.
    void Write(const std::string& text);

private:
    explicit SharedLogFile(std::FILE* file) : file_(file) {}

    std::mutex mutex_;
    std::FILE* file_;
};

}  // namespace quenna::logging
