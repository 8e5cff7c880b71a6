// The whole program, as a person starts it, against the fake cloud service
// on a virtual display; two runs from one program folder:
//   1. auto download off: start to main window shown; the last service page
//      of the status monitor's first page (100 shots) to the filled page;
//      then idle: CPU and requests at the service per minute;
//   2. auto download on, the download started with the header's hold button:
//      idle again (the download manager's list updates), then stopped.
// Each run ends by closing the window; the program's peak resident memory
// (VmHWM) is read just before. Prints one line per figure.
//
//   bench_program [idle seconds (60)] [shots (120)]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/core/ConfigurationKeys.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/ProgramConfiguration.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/XDisplay.h"

namespace {

using namespace corvane::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* WindowTitle = "Corvane Lite Ver.";
// The header's hold-to-start/stop button (50 x 50, 21 px from the right edge
// of the 960 px window, centred in the 77 px header); it acts after 2 s.
constexpr int HoldButtonX = 914;
constexpr int HoldButtonY = 38;
constexpr auto HoldTime = 3s;
// Service pages behind one status monitor page of 100 shots, at 20 a page.
constexpr int ShotsPerServicePage = 20;
constexpr size_t PagesPerMonitorPage = 5;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// User plus system CPU time of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (index == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A line of /proc/<pid>/status ("VmHWM:   123456 kB"), as it stands.
std::string StatusLine(pid_t pid, const std::string& name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(name + ":", 0) == 0) return line;
    }
    return name + ": ?";
}

size_t ShotFeedRequests(FakeCloudService& service) {
    size_t count = 0;
    for (const RecordedRequest& request : service.Requests()) count += request.path == "/rest/shots/atom";
    return count;
}

bool Fail(const char* what, ProgramRun& program) {
    std::fprintf(stderr, "bench_program: %s\n%s\n", what, ReadWholeFile(program.OutputFile()).c_str());
    return false;
}

// Idle for the given time: the program's CPU share and the requests at the service.
void MeasureIdle(const char* label, ProgramRun& program, FakeCloudService& service, std::chrono::seconds idle) {
    const size_t requestsBefore = service.Requests().size();
    const double cpuBefore = CpuSeconds(program.Pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(idle);
    const double elapsed = Seconds(Clock::now() - start);
    const double cpu = CpuSeconds(program.Pid()) - cpuBefore;
    const size_t requests = service.Requests().size() - requestsBefore;
    std::printf("%s: idle %.0f s: CPU %.2f s (%.2f %% of one core), %zu requests at the service (%.1f per minute)\n",
                label, elapsed, cpu, 100.0 * cpu / elapsed, requests, 60.0 * static_cast<double>(requests) / elapsed);
}

// The run's error lines, for the reader of the figures.
void PrintErrors(const char* label, const std::string& log, size_t from) {
    std::istringstream lines(log.substr(std::min(from, log.size())));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("[ERROR]") != std::string::npos) std::printf("%s: log: %s\n", label, line.c_str());
    }
}

bool Close(const char* label, ProgramRun& program, DisplayDriver& driver, DisplayDriver::WindowId window,
           size_t logBefore) {
    std::printf("%s: peak memory %s, %s\n", label, StatusLine(program.Pid(), "VmHWM").c_str(),
                StatusLine(program.Pid(), "RssAnon").c_str());
    driver.RequestClose(window);
    const auto asked = Clock::now();
    if (!WaitFor([&] { return !program.Running(); }, 180s)) return Fail("the program did not end", program);
    std::printf("%s: close to exit %.2f s, exit code %d, database %s\n", label, Seconds(Clock::now() - asked),
                program.Wait(), IntegrityOf(program.Folder() / "ProxyDB.sqlite").c_str());
    PrintErrors(label, program.Log(), logBefore);
    return true;
}

// Starts the program and waits for its window and its first status monitor page.
bool StartAndList(const char* label, ProgramRun& program, VirtualDisplay& display, DisplayDriver& driver,
                  FakeCloudService& service, DisplayDriver::WindowId& window, size_t& logBefore) {
    service.ClearRequests();
    // The log folder keeps the lines of earlier runs.
    logBefore = program.Log().size();
    const auto started = Clock::now();
    program.Start(display.Name());
    if (!WaitFor([&] { return (window = driver.FindWindow(WindowTitle)) != 0 || !program.Running(); }, 180s, 2ms) ||
        window == 0) {
        return Fail("no window", program);
    }
    const auto shown = Clock::now();
    // The last page's request, then the log line that ends the list.
    Clock::time_point lastPage{};
    if (!WaitFor(
            [&] {
                if (lastPage == Clock::time_point{} && ShotFeedRequests(service) >= PagesPerMonitorPage) {
                    lastPage = Clock::now();
                }
                return lastPage != Clock::time_point{} &&
                       program.Log().find("Shot list update finished.", logBefore) != std::string::npos;
            },
            180s, 2ms)) {
        return Fail("the status monitor was not filled", program);
    }
    const auto filled = Clock::now();
    std::printf("%s: start to main window shown %.3f s; last service page to filled status page %.3f s\n", label,
                Seconds(shown - started), Seconds(filled - lastPage));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::chrono::seconds idle(argc > 1 ? std::atoi(argv[1]) : 60);
    const int shots = argc > 2 ? std::atoi(argv[2]) : 120;

    FakeCloudService::Options options;
    options.password = "bench-" + std::to_string(getpid());
    options.data.shotCount = shots;
    options.shotsPerPage = ShotsPerServicePage;
    FakeCloudService service(options);
    VirtualDisplay display;
    DisplayDriver driver(display.Name());
    ProgramRun program(CORVANE_PROGRAM_FOLDER);
    PointProgramAtService(program.Folder().string(), {service.BaseUrl(), options.user, options.password,
                                                      (program.Folder() / "downloads").string()});
    std::printf("program %s/Corvane, %d shots, idle %lld s\n", CORVANE_PROGRAM_FOLDER, shots,
                static_cast<long long>(idle.count()));

    DisplayDriver::WindowId window = 0;
    size_t logBefore = 0;
    if (!StartAndList("auto download off", program, display, driver, service, window, logBefore)) return 1;
    MeasureIdle("auto download off", program, service, idle);
    if (!Close("auto download off", program, driver, window, logBefore)) return 1;

    SetProgramFlag(program.Folder().string(), Corvane::ConfigKey::AutoDownloadIsEnabled, true);
    if (!StartAndList("auto download on", program, display, driver, service, window, logBefore)) return 1;
    driver.Click(window, HoldButtonX, HoldButtonY, HoldTime);
    MeasureIdle("auto download on, started", program, service, idle);
    driver.Click(window, HoldButtonX, HoldButtonY, HoldTime);
    // The stop has run once the start button is back; the window closes only then.
    std::this_thread::sleep_for(5s);
    return Close("auto download on", program, driver, window, logBefore) ? 0 : 1;
}
