#pragma once

#include "framework/object/Implements.h"
#include "framework/sys/IProcessOperation.h"

namespace quenna::sys {

// Checks the arguments of every operation and hands them to the
// implementation's own operation; nothing thrown there leaves the interface.
class ProcessOperation : public Implements<IProcessOperation> {
public:
    HRESULT Start(const char* program, const char* const* arguments, int32_t count) final;
    HRESULT StartNoArguments(const char* program) final;
    HRESULT Kill() final;
    HRESULT GetProcessId(int64_t* id) final;
    HRESULT GetExitCode(int32_t* code) final;
    HRESULT ReadOutputLines(std::vector<std::string>* lines) final;
    HRESULT WaitForFinished(uint32_t milliseconds) final;
    HRESULT SetWorkingDirectory(const char* folder) final;

protected:
    // program is neither null nor empty; when arguments is not null, its
    // first count entries are not null either.
    virtual HRESULT DoStart(const char* program, const char* const* arguments, int32_t count) = 0;
    virtual HRESULT DoKill() = 0;
    // The out values are not null and preset to 0 (lines to empty).
    virtual HRESULT DoGetProcessId(int64_t* id) = 0;
    virtual HRESULT DoGetExitCode(int32_t* code) = 0;
    virtual HRESULT DoReadOutputLines(std::vector<std::string>* lines) = 0;
    virtual HRESULT DoWaitForFinished(uint32_t milliseconds) = 0;
    // folder is not null; "" for the caller's own.
    virtual HRESULT DoSetWorkingDirectory(const char* folder) = 0;
};

}  // namespace quenna::sys
