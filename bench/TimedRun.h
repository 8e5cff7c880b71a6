#pragma once

// A program run to its end under /usr/bin/time, for the benchmarks that set
// a side of ours against another program on the same work. Each side runs
// in a process of its own: the resource usage that wait4 reports for a
// child of the benchmark would count the benchmark's own memory and CPU too.

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace corvane::bench {

struct TimedRun {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system
    double peakMiB = 0;
    bool ran = false;
};

// Runs program with its standard output into output (none: the benchmark's
// own); the figures pass through the file report, which is removed.
inline TimedRun RunTimed(const std::vector<std::string>& program, const std::string& report,
                         const std::string& output = "") {
    std::vector<std::string> arguments = {"/usr/bin/time", "-f", "%e %U %S %M", "-o", report};
    arguments.insert(arguments.end(), program.begin(), program.end());
    TimedRun run;
    run.ran = corvane::test::ChildProcess::Run(arguments, output) == 0;
    // The figures are the report's last line (a failed program's status comes before it).
    std::ifstream in(report);
    std::string line;
    for (std::string read; std::getline(in, read);) line = read;
    double user = 0;
    double system = 0;
    double peakKiB = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %lf %lf", &run.seconds, &user, &system, &peakKiB) != 4) run.ran = false;
    run.cpuSeconds = user + system;
    run.peakMiB = peakKiB / 1024;
    std::filesystem::remove(report);
    return run;
}

// The CPU time (user and system) this process has used so far, in seconds.
inline double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The CPU time of the calling thread alone.
inline double CallingThreadCpuSeconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + time.tv_nsec / 1e9;
}

}  // namespace corvane::bench
