#pragma once

#include "platform/WinTypes.h"

namespace quenna::io {

// Files and folders on 8-bit (UTF-8) paths; relative paths are taken against
// the current directory. Every operation gives E_POINTER for a null path and
// E_INVALIDARG for an empty one.
struct IFileOperation : IUnknown {
    static constexpr GUID Iid = MakeGuid("{33B70332-94D0-4DBA-A939-0E46E04C24F9}");

    // A new empty file (parent folders are not made): S_OK; S_FALSE when the
    // file exists; E_FAIL when it cannot be made or a folder has the path.
    virtual HRESULT CreateFile(const char* path) = 0;
    // S_OK when removed, S_FALSE when nothing is there, E_FAIL otherwise.
    virtual HRESULT DeleteFile(const char* path) = 0;
    // S_OK when a file or folder exists at the path, E_FAIL when not.
    virtual HRESULT FileExists(const char* path) = 0;
    // The folder with every missing parent: S_OK; S_FALSE when the folder
    // exists; E_FAIL when it cannot be made or something else has the path.
    virtual HRESULT CreateDirectory(const char* path) = 0;
    // The folder with everything in it: S_OK; S_FALSE when there is no folder
    // at the path; E_FAIL when it was not (or only partly) removed.
    virtual HRESULT DeleteDirectory(const char* path) = 0;
    // S_OK when a folder exists at the path, S_FALSE when not.
    virtual HRESULT DirectoryExists(const char* path) = 0;

protected:
    ~IFileOperation() = default;
};

}  // namespace quenna::io
