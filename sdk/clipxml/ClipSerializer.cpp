/*
 * Moves clip documents between text, files and the caller's buffer, leaving the format itself to
 * the derived class. Serialize and SaveToFile get the whole text from WriteText before they touch
 * the buffer or the file. Deserialize goes the other way: it takes the text from the caller, or
 * from a file through ReadClipFile, and passes it to ParseText. No state is kept between calls.
 */
#include "sdk/clipxml/ClipSerializer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/object/ErrorHandling.h"
#include "framework/object/TextBuffer.h"

namespace Corvane::SDK {
namespace {

// Closes the descriptor on each return path of ReadClipFile. It may hold -1 from a failed open,
// which is not closed; copying is deleted because two owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return descriptor_; }

private:
    int descriptor_;
};

// Reads a whole regular file of at most ClipSerializer::MaxFileSize bytes in
// one block. The path is used as it is (UTF-8). O_NONBLOCK keeps a FIFO at the
// path from blocking the open; it is refused as not a regular file.
HRESULT ReadClipFile(const char* path, std::string& content) {
    FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) return E_FAIL;
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return E_FAIL;
    if (status.st_size > ClipSerializer::MaxFileSize) return E_FAIL;

    // The size from fstat fixes how much is read, so a file that grows meanwhile stays within the
    // limit; the resize after the loop drops the zero bytes left when it shrank.
    content.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t read = ::read(file.Get(), content.data() + done, content.size() - done);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return E_FAIL;
        if (read == 0) break;  // the file shrank since fstat
        done += static_cast<size_t>(read);
    }
    content.resize(done);
    return S_OK;
}

}  // namespace

HRESULT ClipSerializer::Serialize(IClipElement* element, char* buffer, int32_t size, int32_t* needed) {
    if (element == nullptr) return E_POINTER;
    return quenna::RunGuarded([&] {
        std::string text;
        const HRESULT written = WriteText(element, text);
        if (FAILED(written)) return written;
        if (buffer != nullptr && size >= 0 && static_cast<size_t>(size) >= text.size()) {
            std::memset(buffer, 0, static_cast<size_t>(size));
        }
        return quenna::WriteText(text, buffer, size, needed);
    });
}

HRESULT ClipSerializer::SaveToFile(IClipElement* element, const char* path) {
    if (element == nullptr || path == nullptr) return E_POINTER;
    if (*path == '\0') return E_INVALIDARG;
    return quenna::RunGuarded([&] {
        std::string text;
        const HRESULT written = WriteText(element, text);
        if (FAILED(written)) return written;
        // Opening with "w" empties an existing file, so the text is complete before this point and
        // a failed WriteText leaves the old file alone.
        std::FILE* file = std::fopen(path, "w");
        if (file == nullptr) return E_FAIL;
        const bool complete = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // Closed even after a short write. fclose flushes what is still buffered, so a full disk
        // may show only here.
        const bool closed = std::fclose(file) == 0;
        return complete && closed ? S_OK : E_FAIL;
    });
}

HRESULT ClipSerializer::Deserialize(bool fromFile, const char* pathOrText, IClipElement** out, IDataElement* owner) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (pathOrText == nullptr) return E_POINTER;
    if (*pathOrText == '\0') return E_INVALIDARG;
    return quenna::RunGuarded([&] {
        if (!fromFile) return ParseText(pathOrText, out, owner);
        std::string content;
        const HRESULT read = ReadClipFile(pathOrText, content);
        if (FAILED(read)) return read;
        return ParseText(content.c_str(), out, owner);
    });
}

}  // namespace Corvane::SDK
