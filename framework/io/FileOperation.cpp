/*
 * Sends every public file operation through WithPath, which refuses a null or empty path and then
 * runs the derived class's matching Do method inside RunGuarded.
 */
#include "framework/io/FileOperation.h"

#include "framework/object/ErrorHandling.h"

namespace quenna::io {
namespace {

// The null test must come before the one that reads the first character. As the function is
// noexcept, an exception that got past RunGuarded would end the program.
template <class Operation>
HRESULT WithPath(const char* path, Operation&& operation) noexcept {
    if (path == nullptr) return E_POINTER;
    if (*path == '\0') return E_INVALIDARG;
    return RunGuarded([&] { return operation(path); });
}

}  // namespace

HRESULT FileOperation::CreateFile(const char* path) {
    return WithPath(path, [this](const char* p) { return DoCreateFile(p); });
}

HRESULT FileOperation::DeleteFile(const char* path) {
    return WithPath(path, [this](const char* p) { return DoDeleteFile(p); });
}

HRESULT FileOperation::FileExists(const char* path) {
    return WithPath(path, [this](const char* p) { return DoFileExists(p); });
}

HRESULT FileOperation::CreateDirectory(const char* path) {
    return WithPath(path, [this](const char* p) { return DoCreateDirectory(p); });
}

HRESULT FileOperation::DeleteDirectory(const char* path) {
    return WithPath(path, [this](const char* p) { return DoDeleteDirectory(p); });
}

HRESULT FileOperation::DirectoryExists(const char* path) {
    return WithPath(path, [this](const char* p) { return DoDirectoryExists(p); });
}

}  // namespace quenna::io
