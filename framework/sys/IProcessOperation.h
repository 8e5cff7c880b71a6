#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace quenna::sys {

// Runs one child process at a time: started with an argument list (no shell),
// standard input from the null device, standard output and standard error
// merged into one channel read as lines. One thread drives an object at a time.
struct IProcessOperation : IUnknown {
    static constexpr GUID Iid = MakeGuid("{BB4D1D14-F8A3-4097-86FD-A5B73075B752}");

    // Starts program (UTF-8; found on the PATH when it has no "/") with the
    // first count entries of arguments; a null array passes none. S_OK once
    // the child runs, S_FALSE when a child of this object still runs, E_FAIL
    // when it could not be started.
    virtual HRESULT Start(const char* program, const char* const* arguments, int32_t count) = 0;
    virtual HRESULT StartNoArguments(const char* program) = 0;
    // Kills the child and waits until it has ended; S_FALSE when none runs.
    virtual HRESULT Kill() = 0;
    // The child's process id, 0 when none runs.
    virtual HRESULT GetProcessId(int64_t* id) = 0;
    // The exit code of the child that ended; a child ended by a signal never
    // reports 0. 0 while none has ended.
    virtual HRESULT GetExitCode(int32_t* code) = 0;
    // Empties lines, then appends the output that arrived since the last call,
    // split at every carriage return and line feed without empty pieces. Each
    // read is split on its own, so a line still being written comes in pieces.
    virtual HRESULT ReadOutputLines(std::vector<std::string>* lines) = 0;
    // S_OK when no child runs or it ends within the time (0xFFFFFFFF waits
    // without a limit); 0xA0010105 when it still runs. The child is not killed.
    virtual HRESULT WaitForFinished(uint32_t milliseconds) = 0;
    // The folder (UTF-8) the children started from now on run in; null or ""
    // for the caller's own. A relative program path with a "/" is still taken
    // from the caller's folder. A child cannot start in a folder that is missing.
    virtual HRESULT SetWorkingDirectory(const char* folder) = 0;

protected:
    ~IProcessOperation() = default;
};

}  // namespace quenna::sys
