#pragma once

#include <memory>

#include <QString>

#include "framework/sys/ProcessOperation.h"

class QProcess;

namespace quenna::sys {

// The process operations over one QProcess. The QProcess is made by Start on
// the calling thread and used only there: a worker thread without an event
// loop drives it through Qt's blocking waits, which also collect its output.
class QtProcessOperation final : public ProcessOperation {
public:
    QtProcessOperation();
    ~QtProcessOperation() override;

protected:
    HRESULT DoStart(const char* program, const char* const* arguments, int32_t count) override;
    HRESULT DoKill() override;
    HRESULT DoGetProcessId(int64_t* id) override;
    HRESULT DoGetExitCode(int32_t* code) override;
    HRESULT DoReadOutputLines(std::vector<std::string>* lines) override;
    HRESULT DoWaitForFinished(uint32_t milliseconds) override;
    HRESULT DoSetWorkingDirectory(const char* folder) override;

private:
    // A child is starting or running (as far as the last wait has seen).
    bool IsActive() const;
    void KillAndWait();

    std::unique_ptr<QProcess> process_;
    QString workingDirectory_;
};

}  // namespace quenna::sys
