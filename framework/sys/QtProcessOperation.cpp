#include "framework/sys/QtProcessOperation.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "framework/object/ResultCodes.h"
#include "framework/sys/OutputLines.h"

namespace quenna::sys {
namespace {

// How long Start waits to learn whether the child could be started.
constexpr int StartTimeoutMs = 5000;

// A child ended by a signal has no exit code; report it as a shell does
// (128 + signal), so that it never reads as a clean exit.
constexpr int32_t SignalExitBase = 128;

// A child that ends with the thread that started it. A program killed from
// outside must not leave an ffmpeg behind that goes on writing into files
// the next run of the program cleans up or writes again.
class ChildEndingWithItsParent final : public QProcess {
protected:
    void setupChildProcess() override {
        // Runs in the child between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have gone before the line above.
        if (getppid() != parent_) _exit(127);
    }

private:
    const pid_t parent_ = getpid();
};

}  // namespace

QtProcessOperation::QtProcessOperation() = default;

QtProcessOperation::~QtProcessOperation() {
    // Ending the child here rather than in QProcess's destructor spares its warning.
    if (IsActive()) KillAndWait();
}

bool QtProcessOperation::IsActive() const {
    return process_ != nullptr && process_->state() != QProcess::NotRunning;
}

void QtProcessOperation::KillAndWait() {
    process_->kill();
    // SIGKILL cannot be ignored, so the child ends.
    process_->waitForFinished(-1);
}

HRESULT QtProcessOperation::DoStart(const char* program, const char* const* arguments, int32_t count) {
    if (IsActive()) return S_FALSE;

    QStringList argumentList;
    if (arguments != nullptr) {
        for (int32_t i = 0; i < count; ++i) argumentList.append(QString::fromUtf8(arguments[i]));
    }

    // The child changes its folder before it runs the program: a relative
    // path must name what it names for the caller.
    QString programPath = QString::fromUtf8(program);
    if (!workingDirectory_.isEmpty() && programPath.contains('/')) {
        programPath = QFileInfo(programPath).absoluteFilePath();
    }

    // A new QProcess for every child, owned by the thread that starts it.
    process_.reset();
    std::unique_ptr<QProcess> process = std::make_unique<ChildEndingWithItsParent>();
    if (!workingDirectory_.isEmpty()) process->setWorkingDirectory(workingDirectory_);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setReadChannel(QProcess::StandardOutput);
    // A child that reads its input must see its end at once, never wait for it.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(programPath, argumentList, QIODevice::ReadWrite);

    if (!process->waitForStarted(StartTimeoutMs)) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(-1);
        }
        return E_FAIL;
    }
    process_ = std::move(process);
    return S_OK;
}

HRESULT QtProcessOperation::DoKill() {
    if (!IsActive()) return S_FALSE;
    KillAndWait();
    return S_OK;
}

HRESULT QtProcessOperation::DoGetProcessId(int64_t* id) {
    if (process_ != nullptr) *id = process_->processId();
    return S_OK;
}

HRESULT QtProcessOperation::DoGetExitCode(int32_t* code) {
    if (process_ == nullptr || process_->state() != QProcess::NotRunning) return S_OK;
    if (process_->exitStatus() == QProcess::CrashExit) {
        // Qt reports the signal number as the exit code of a crashed child.
        *code = SignalExitBase + std::max(process_->exitCode(), 0);
    } else {
        *code = process_->exitCode();
    }
    return S_OK;
}

HRESULT QtProcessOperation::DoReadOutputLines(std::vector<std::string>* lines) {
    if (process_ == nullptr) return S_OK;
    for (;;) {
        // Without an event loop, output reaches the QProcess only inside its wait calls.
        process_->waitForReadyRead(0);
        const QByteArray output = process_->readAll();
        if (output.isEmpty()) return S_OK;
        SplitOutputLines(std::string_view(output.constData(), static_cast<size_t>(output.size())), *lines);
    }
}

HRESULT QtProcessOperation::DoWaitForFinished(uint32_t milliseconds) {
    if (!IsActive()) return S_OK;
    // Qt takes a signed time: 0xFFFFFFFF becomes -1, no limit.
    return process_->waitForFinished(static_cast<int>(milliseconds)) ? S_OK : QUENNA_E_WAIT_TIMEOUT;
}

HRESULT QtProcessOperation::DoSetWorkingDirectory(const char* folder) {
    workingDirectory_ = QString::fromUtf8(folder);
    return S_OK;
}

}  // namespace quenna::sys
