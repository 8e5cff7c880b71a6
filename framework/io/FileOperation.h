#pragma once

#include "framework/io/IFileOperation.h"
#include "framework/object/Implements.h"

namespace quenna::io {

// Checks the arguments of every operation and hands the path to the
// implementation's own operation; nothing thrown there leaves the interface.
class FileOperation : public Implements<IFileOperation> {
public:
    HRESULT CreateFile(const char* path) final;
    HRESULT DeleteFile(const char* path) final;
    HRESULT FileExists(const char* path) final;
    HRESULT CreateDirectory(const char* path) final;
    HRESULT DeleteDirectory(const char* path) final;
    HRESULT DirectoryExists(const char* path) final;

protected:
    // Each receives a path that is neither null nor empty.
    virtual HRESULT DoCreateFile(const char* path) = 0;
    virtual HRESULT DoDeleteFile(const char* path) = 0;
    virtual HRESULT DoFileExists(const char* path) = 0;
    virtual HRESULT DoCreateDirectory(const char* path) = 0;
    virtual HRESULT DoDeleteDirectory(const char* path) = 0;
    virtual HRESULT DoDirectoryExists(const char* path) = 0;
};

}  // namespace quenna::io
