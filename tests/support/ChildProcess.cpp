/*
 * Starts a program with posix_spawnp and follows it by its process id. pid_ is valid only until
 * the child has been reaped; Running and Wait then set it to -1 and keep the outcome in exitCode_.
 * The stopping methods go through these two, so no signal is sent to an id that may already belong
 * to another process.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace corvane::test {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::string& outputFile)
    : ChildProcess(arguments, outputFile, {}) {}

// A change has the form NAME=value. Given "LANG=C", an inherited "LANG=de_DE" is left out and the
// new entry is appended. Throws if there is no program or it cannot be started.
ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::string& outputFile,
                           const std::vector<std::string>& environmentChanges) {
    if (arguments.empty()) throw std::invalid_argument("no program");
    // This process's environment, each entry that a change names replaced by it.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& change : environmentChanges) {
            replaced = replaced || change.substr(0, change.find('=')) == name;
        }
        if (!replaced) environment.push_back(text);
    }
    environment.insert(environment.end(), environmentChanges.begin(), environmentChanges.end());
    std::vector<char*> envp;
    // The pointers refer to the strings in environment, which must not change until the spawn is
    // done.
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const char* output = outputFile.empty() ? "/dev/null" : outputFile.c_str();
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Runs after output has been opened as 1, so both streams share one file and one write
    // position.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The error number is the return value, not errno.
    const int failed = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + arguments[0]);
    }
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Running() {
    if (pid_ < 0) return false;
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == 0) return true;
    // Reports -1 for a child ended by a signal.
    exitCode_ = ended == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
}

int ChildProcess::Wait() {
    if (pid_ < 0) return exitCode_;
    int status = 0;
    pid_t ended;
    // A signal to this process can interrupt the wait, which is then repeated.
    do {
        ended = waitpid(pid_, &status, 0);
    } while (ended < 0 && errno == EINTR);
    exitCode_ = ended == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return exitCode_;
}

// Waits without limit, so a child that ignores SIGTERM blocks here and in the destructor.
void ChildProcess::Stop() {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    Wait();
}

void ChildProcess::Stop(int signal, std::chrono::milliseconds patience) {
    if (!Running()) return;
    kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Running also reaps the child, so the loop ends within about 20 ms of its exit.
    while (Running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            Wait();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int ChildProcess::Run(const std::vector<std::string>& arguments, const std::string& outputFile) {
    ChildProcess process(arguments, outputFile);
    return process.Wait();
}

}  // namespace corvane::test
