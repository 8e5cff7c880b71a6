#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace corvane::test {

// A program started with an argument list (no shell), standard input from
// the null device, standard output and error into one file (or the null
// device). The destructor ends a process that still runs.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments, const std::string& outputFile = "");
    // With the environment of this process changed by "NAME=value" entries.
    ChildProcess(const std::vector<std::string>& arguments, const std::string& outputFile,
                 const std::vector<std::string>& environmentChanges);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // Waits for the end; the exit code, or -1 when it did not exit normally.
    int Wait();
    // SIGTERM, then waits.
    void Stop();
    // Sends signal, waits for the end at most patience, then kills the process.
    void Stop(int signal, std::chrono::milliseconds patience);

    // Runs a program to its end; its exit code.
    static int Run(const std::vector<std::string>& arguments, const std::string& outputFile = "");

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

}  // namespace corvane::test
