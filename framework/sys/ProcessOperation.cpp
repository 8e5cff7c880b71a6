/*
 * Forms the outer layer of the process operations: each public call checks its pointers, presets
 * its out value and then runs the derived class's Do operation inside RunGuarded, which turns an
 * exception into a result code. The derived class can therefore rely on checked arguments and may
 * throw.
 */
#include "framework/sys/ProcessOperation.h"

#include "framework/object/ErrorHandling.h"

namespace quenna::sys {

HRESULT ProcessOperation::Start(const char* program, const char* const* arguments, int32_t count) {
    if (program == nullptr) return E_POINTER;
    if (*program == '\0') return E_INVALIDARG;
    // A null array leaves count unchecked, even when negative, so DoStart must not use count in
    // that case.
    if (arguments != nullptr) {
        if (count < 0) return E_INVALIDARG;
        for (int32_t i = 0; i < count; ++i) {
            if (arguments[i] == nullptr) return E_POINTER;
        }
    }
    return RunGuarded([&] { return DoStart(program, arguments, count); });
}

// Going through Start applies the same checks to program.
HRESULT ProcessOperation::StartNoArguments(const char* program) { return Start(program, nullptr, 0); }

HRESULT ProcessOperation::Kill() {
    return RunGuarded([&] { return DoKill(); });
}

HRESULT ProcessOperation::GetProcessId(int64_t* id) {
    if (id == nullptr) return E_POINTER;
    *id = 0;
    return RunGuarded([&] { return DoGetProcessId(id); });
}

HRESULT ProcessOperation::GetExitCode(int32_t* code) {
    if (code == nullptr) return E_POINTER;
    *code = 0;
    return RunGuarded([&] { return DoGetExitCode(code); });
}

HRESULT ProcessOperation::ReadOutputLines(std::vector<std::string>* lines) {
    if (lines == nullptr) return E_POINTER;
    // Emptied before the guarded call, so lines from an earlier read never remain when this one
    // fails.
    lines->clear();
    return RunGuarded([&] { return DoReadOutputLines(lines); });
}

HRESULT ProcessOperation::WaitForFinished(uint32_t milliseconds) {
    return RunGuarded([&] { return DoWaitForFinished(milliseconds); });
}

HRESULT ProcessOperation::SetWorkingDirectory(const char* folder) {
    return RunGuarded([&] { return DoSetWorkingDirectory(folder == nullptr ? "" : folder); });
}

}  // namespace quenna::sys
