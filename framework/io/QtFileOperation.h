#pragma once

#include "framework/io/FileOperation.h"

namespace quenna::io {

// The file operations over Qt's file classes. Stateless: one object may be
// shared by every thread.
class QtFileOperation final : public FileOperation {
protected:
    HRESULT DoCreateFile(const char* path) override;
    HRESULT DoDeleteFile(const char* path) override;
    HRESULT DoFileExists(const char* path) override;
    HRESULT DoCreateDirectory(const char* path) override;
    HRESULT DoDeleteDirectory(const char* path) override;
    HRESULT DoDirectoryExists(const char* path) override;
};

}  // namespace quenna::io
