/*
 * Reads a whole file into a string and replaces a file in one step by way of a temporary
 * neighbour. Two small owners, one for the descriptor and one for the temporary file's name, clean
 * up on every exit, so a step that fails only has to throw. In a replacement the order is create,
 * restrict, write, flush, close, rename; the target is not touched before the last of these.
 */
#include "framework/config/ConfigurationFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "framework/object/QuennaException.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextFormat.h"

namespace quenna::config {
namespace {

// The error number comes in as a value, so that the formatting here cannot change errno before
// strerror reads it.
[[noreturn]] void ThrowFileError(const char* step, const std::string& path, int error) {
    throw ConfigurationException(FormatText("Failed to %s '%s': %s", step, path.c_str(), std::strerror(error)),
                                 QUENNA_E_CONFIG_FILE_IO);
}

// Closes the descriptor it holds when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return descriptor_; }
    // Closes now and reports close's own result, which can carry a write error.
    int Close() {
        const int result = ::close(descriptor_);
        // Forgotten even when close failed: the number may already belong to a file opened by
        // another thread, and the destructor must not close that one.
        descriptor_ = -1;
        return result;
    }

private:
    int descriptor_;
};

// Removes the temporary file unless the rename took it.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        // An empty path means that there is nothing left to remove.
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

// write may accept only part of the text: of 10000 bytes it may take 4096, and the next round
// offers the remaining 5904.
void WriteAll(int descriptor, std::string_view text, const std::string& path) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0) {
            // A signal arrived before anything was written, so the same bytes are offered again.
            if (errno == EINTR) continue;
            ThrowFileError("write", path, errno);
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
}

}  // namespace

std::string ReadConfigurationFile(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) throw ConfigurationException("", QUENNA_E_CONFIG_FILE_IO);
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        // Zero is the end of the file; a short read is not. A file of 10000 bytes may arrive as
        // 8192, 1808 and then 0, and an empty file gives an empty string.
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("read", path, errno);
        }
        content.append(buffer, static_cast<size_t>(count));
    }
    return content;
}

void ReplaceConfigurationFile(const std::string& path, std::string_view text) {
    // In the same directory as the target, since rename cannot cross file systems. mkostemp
    // overwrites the six X in place, so the string must be modifiable and holds the real name
    // afterwards.
    std::string temporaryPath = path + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporaryPath.data(), O_CLOEXEC));
    if (file.Get() < 0) throw ConfigurationException("", QUENNA_E_CONFIG_FILE_IO);
    // Set up only after the file exists; from here on each throw also removes it.
    TemporaryFile temporary(temporaryPath);
    // mkostemp already creates the file 0600 less the umask; make it exactly 0600.
    if (::fchmod(file.Get(), S_IRUSR | S_IWUSR) != 0) ThrowFileError("set the permissions of", temporaryPath, errno);
    WriteAll(file.Get(), text, temporaryPath);
    // Flushed before the rename, or a crash could leave the new name on incomplete content.
    if (::fsync(file.Get()) != 0) ThrowFileError("flush", temporaryPath, errno);
    // Closed by hand, as the destructor would swallow an error that must still stop the rename.
    if (file.Close() != 0) ThrowFileError("close", temporaryPath, errno);
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0) ThrowFileError("replace", path, errno);
    // The temporary name is gone after the rename, so the destructor must not unlink it.
    temporary.Release();
}

}  // namespace quenna::config
