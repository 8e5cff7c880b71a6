// The whole program, as a person starts it, against the fake cloud service
// on a virtual display. Auto combine and auto transcode are off throughout,
// so that a downloaded shot leaves the program nothing to do.
//
// The usual runs (one program folder, then a second one):
//   1. auto download off: start to main window shown; the last service page
//      of the status monitor's first page (100 shots) to the filled page;
//      then idle: CPU (per thread too) and requests at the service;
//   2. auto download on, the download started with the header's hold button:
//      every shot downloaded, then idle again, then stopped;
//   3. a second program folder and service with one shot of three 256 MiB
//      clips: memory just after the list loaded, then VmRSS sampled through
//      the download and VmHWM after it; the clips compared byte for byte.
// The long run (--idle-memory): run 2's set-up, then VmRSS sampled over a
// long idle time (an hour), against the program just started.
// Runs end by closing the window; the peak resident memory (VmHWM) is read
// just before. Every figure is printed with the load average beside it.
//
//   bench_program [idle seconds (60)] [shots (120)] [--no-big-clips] [--unpublished PERCENT]
// --unpublished: runs 1 and 2 against an archive where the service published
// every shot but about that share, of shots of several clips (without it,
// the fake's own mix: about one shot in four unpublished).
//   bench_program --idle-memory [seconds (3600)] [sample seconds (30)] [shots (120)]
// The first minutes (--first-minutes): a new program folder with auto
// download on against a large archive (the fake's own mix): at the end of
// each minute after the download manager started, the shots and clips
// downloaded and the shots registered; for the minutes given, then on until
// every shot is registered (an hour at most): the registration's time and
// its requests at the service, and those of the first shot list update.
// An answer delay holds every answer about shots, clips and files that long,
// as a service that is not on this machine does.
// With a count to delete, that many of the oldest shots are deleted on the
// service once 50 shots are registered (auto download has asked for them
// and they wait to be registered); with a minute to publish at, a new shot
// is published then, and the minutes until it is downloaded are printed.
// Each minute's line gives the shot feed's pages of that minute.
// With --delete-newest, that many of the newest shots are deleted on the
// service once that many shots are downloaded; the run then ends when every
// published shot still listed is downloaded, or after the minutes given, and
// prints those that are not (each minute their count, at the end their
// numbers), e.g. --first-minutes 20 600 --delete-newest 10 61.
// With --churn-newest, once that many shots are downloaded, the newest
// shots change while the feed is read: before a page of the shot feed is
// answered (by any reader; a coin's toss, the same tosses each run, says
// which), by turns, the newest of the shots listed when the changes began
// is deleted or a new published shot is added at the top, COUNT times
// each, so that shots cross the pages' edges up and back down between two
// page reads of a read under way; the run ends as with --delete-newest, and
// the shots not downloaded are printed with the page they stand on.
// --no-totals: the feed does not tell its total (opensearch:totalResults),
// as a service may; e.g. --first-minutes 20 600 --churn-newest 32 150
// --no-totals (150: once the first update, which registers every shot at
// once, is over, while auto download's first read is paced by its
// downloads), and the same without --no-totals to compare.
//   bench_program --first-minutes [minutes (5)] [shots (3000)] [answer delay ms (0)] [deleted (0)]
//                 [publish at minute (0: none)] [--delete-newest COUNT DOWNLOADED]
//                 [--churn-newest COUNT DOWNLOADED] [--no-totals]
// The failing-page run (--failing-page): 25 shots in pages of 5, page 3 of
// the shot feed (with --two, pages 2 and 3) always answered with a body
// that is not XML, auto download off (on with --auto), the download started
// with the header's hold button, an update every 10 s: the shots and clips
// in the database (and the clips downloaded) and the requests for each page
// after each of a few update periods, and the log's WARN, ERROR and outage
// lines a minute. With --status the pages answer that status instead; with
// --page another page fails (--two: it and the one before it). At the end
// of each minute: the failing page's reads in it, the shot feed's page reads
// and all requests in it, and its WARN and ERROR lines.
//   bench_program --failing-page [periods (4)] [--auto] [--two] [--status CODE] [--page N (3)]
// The outage runs (--outages): idle with auto download on and every shot
// downloaded, the service gives no answer for a while, answers, and gives
// none again; then, during a slow download, every path answers 503 for a
// while. Each run counts the message boxes (closed as they come), the
// requests a minute and the log's WARN, ERROR and outage lines.
//   bench_program --outages [unanswered seconds (90; 0: no idle run)] [answered seconds (240)] [503 seconds (60)]
//     [--auto-off]
// --auto-off: the idle run with auto download off, the download started all
// the same: the download manager lists the service once an update period
// (60 s), as the update monitor polls it. The download starts half a period
// after a poll and the first outage just after the manager's first listing,
// so that an outage of more than a period meets a listing, and an answered
// time of less than half a period between two outages holds a poll and no
// listing (e.g. --outages 75 25 --auto-off).
// The failing-file run (--failing-file): 6 shots, auto download on, the
// main media of one clip of the fourth shot answered with that status for
// ever while the rest is served: at the end of each minute the shots and
// clips downloaded and that file's requests in the minute; then the
// message boxes and the log's WARN, ERROR and outage lines. With --list
// that clip's file list fails instead of its main media.
//   bench_program --failing-file [minutes (5)] [status (503)] [--list]
// The file storm (--file-storm): 8 shots of clips that take a few seconds
// each, auto download on, the download started; once a main media's first
// bytes are on the disk, every file answers that status for that long while
// the REST calls answer, then the files are served again. At the end of
// each minute from the storm's start: the shots downloaded and in error, the
// minute's file requests (those of a main media among them) and other
// requests, WARN and ERROR lines and boxes; it ends once every shot is
// downloaded after the storm, or 5 minutes after it.
//   bench_program --file-storm STATUS SECONDS
// The file list storm (--file-list-storm): the file storm's run, but every
// clip's file list (GET /rest/clips/N/atom) answers the status while the
// feed, the other calls and the files answer; each minute's line counts the
// file list requests too; at the end, whether every shot was downloaded
// within 5 minutes after the lists answered again, and how many are in error.
//   bench_program --file-list-storm [status (503)] [seconds (300)]
// The outage of the calls (--calls-outage): a large archive, auto download
// on, the download started; once that many shots are registered (have
// their clips in the database), every call (each REST route, the login
// included) answers 503 for that long while the files are served. The
// log's WARN, ERROR and outage lines (by kind) in the outage's first 10 s
// and its first 2 minutes; at the end of each minute from its start the
// shots registered, downloaded and in error, calls and file requests, WARN
// and ERROR lines and boxes; then when every shot is registered and every
// published shot downloaded after it (10 minutes at most).
//   bench_program --calls-outage [seconds (180)] [shots (500)] [registered at the start (60)]
// The outage of the shot feed (--feed-outage): 12 shots (the fake's mix of
// 1 to 4 clips each, all published), auto download on, files paced (about
// 640 KiB/s); once a main media's bytes arrive, the shot feed, its pages and
// its look-ups of one shot by global shot id alike, answers 503 for that
// long while the clips' calls and the files answer. The download rows
// (DownloadShot) without an upload date (empty, or NULL while its look-up
// waits for an answer), by shot, when the feed answers again, when every
// shot is downloaded and two minutes after both; at the end of each minute
// the shots downloaded, those rows, the feed's page reads and look-ups, WARN
// and ERROR lines and boxes; then the look-ups' WARN and ERROR lines. The
// download monitor panel, opened through the drawer menu 20 s before the
// feed answers again, is photographed 10 s before it and at the end
// (bench_program-panels/ in the current folder).
//   bench_program --feed-outage [seconds (180)] [shots (12)]
// The refused login (--refused-login): 100 shots, auto download on (off with
// --auto-off), the account's password changed on the service before the
// program starts; start pressed, the box closed, start pressed again (when
// the box stopped the download); then, at the end of each of 3 minutes from
// the first press: the requests by kind (logins, shot feed pages and the
// highest page asked, others), WARN and ERROR lines, boxes.
//   bench_program --refused-login [--auto-off]
// The outage, then a refusal (--outage-then-refusal): every request answered
// 503 from the start; a minute after the outage's box, the service answers
// but refuses the account (its password changed); at the end of each of 3
// minutes after that: logins, requests, WARN and ERROR lines and boxes; then
// when the refusal was told (the first box and the first WARN or ERROR line
// after it began).
//   bench_program --outage-then-refusal
// Boxes are counted and closed as they come; the runs above photograph each
// (bench_program-boxes/ in the current folder: a box's words cannot be read
// from outside) and print the log's last WARN or ERROR line before it.
// Every run that closes the program keeps its log in bench_program-logs/.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/core/ConfigurationKeys.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ProgramConfiguration.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramWindow.h"
#include "tests/support/XDisplay.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Service pages behind one status monitor page of 100 shots, at 20 a page.
constexpr int ShotsPerServicePage = 20;
constexpr int PagesPerMonitorPage = 5;
constexpr uint64_t BigClipSize = uint64_t{256} << 20;
constexpr int BigClips = 3;
constexpr auto SampleStep = 20ms;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// "load 0.52 0.61 0.70": the load average over 1, 5 and 15 minutes.
std::string Load() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return "load " + one + " " + five + " " + fifteen;
}

// The fields of a /proc stat line after the command name in parentheses
// (the name may hold spaces): fields()[0] is field 3 (state).
std::vector<std::string> StatFields(const std::string& path) {
    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return fields;
    std::istringstream stream(text.substr(close + 2));
    for (std::string field; stream >> field;) fields.push_back(field);
    return fields;
}

// User plus system clock ticks of a stat file (utime is field 14, stime 15).
unsigned long long StatTicks(const std::string& path) {
    const std::vector<std::string> fields = StatFields(path);
    if (fields.size() < 13) return 0;
    return std::strtoull(fields[11].c_str(), nullptr, 10) + std::strtoull(fields[12].c_str(), nullptr, 10);
}

double TickSeconds(unsigned long long ticks) {
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// User plus system CPU time of a process, in seconds.
double CpuSeconds(pid_t pid) { return TickSeconds(StatTicks("/proc/" + std::to_string(pid) + "/stat")); }

struct ThreadTime {
    std::string name;
    unsigned long long ticks = 0;
    unsigned long long switches = 0;  // voluntary context switches: about one per wake-up
};

// Every thread of the process by id: its name (comm) and CPU ticks.
std::map<int, ThreadTime> ThreadTimes(pid_t pid) {
    std::map<int, ThreadTime> threads;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string tid = entry.path().filename().string();
        ThreadTime thread;
        std::ifstream comm(entry.path() / "comm");
        std::getline(comm, thread.name);
        thread.ticks = StatTicks((entry.path() / "stat").string());
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                thread.switches = std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10);
            }
        }
        threads[std::atoi(tid.c_str())] = thread;
    }
    return threads;
}

// The threads' CPU between two readings, busiest first; threads that ended
// in between are missing from the second reading and counted apart.
void PrintThreadBreakdown(const char* label, const std::map<int, ThreadTime>& before,
                          const std::map<int, ThreadTime>& after, double elapsed) {
    struct Row {
        int tid;
        std::string name;
        unsigned long long ticks;
        unsigned long long switches;
    };
    std::vector<Row> rows;
    for (const auto& [tid, thread] : after) {
        const auto earlier = before.find(tid);
        const ThreadTime start = earlier != before.end() ? earlier->second : ThreadTime{};
        rows.push_back({tid, thread.name, thread.ticks - std::min(start.ticks, thread.ticks),
                        thread.switches - std::min(start.switches, thread.switches)});
    }
    size_t ended = 0;
    for (const auto& [tid, thread] : before) ended += after.count(tid) == 0;
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.ticks != b.ticks ? a.ticks > b.ticks : a.switches > b.switches;
    });
    std::printf("%s: per thread (%zu threads, %zu ended during the idle time):\n", label, after.size(), ended);
    size_t idleThreads = 0;
    for (const Row& row : rows) {
        if (row.ticks == 0 && row.switches == 0) {
            ++idleThreads;
            continue;
        }
        const double cpu = TickSeconds(row.ticks);
        std::printf("  %-16s tid %-7d %6.2f s  %5.2f %% of one core  %7.1f wake-ups/s\n", row.name.c_str(), row.tid,
                    cpu, 100.0 * cpu / elapsed, static_cast<double>(row.switches) / elapsed);
    }
    std::printf("  %zu threads neither ran nor woke\n", idleThreads);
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

// The kB of a /proc/<pid>/status line; 0 when it cannot be read.
long StatusKb(pid_t pid, const std::string& name) {
    const std::string line = StatusLine(pid, name);
    return std::atol(line.c_str() + std::min(line.size(), name.size() + 1));
}

double Mib(long kb) { return static_cast<double>(kb) / 1024.0; }

std::string MemoryNow(pid_t pid) {
    char text[160];
    std::snprintf(text, sizeof text, "VmRSS %.1f MiB, VmHWM %.1f MiB, RssAnon %.1f MiB", Mib(StatusKb(pid, "VmRSS")),
                  Mib(StatusKb(pid, "VmHWM")), Mib(StatusKb(pid, "RssAnon")));
    return text;
}

// Whether the request reads a page of the shot feed, rather than looking at one shot by its global shot id.
bool IsFeedPage(const RecordedRequest& request) {
    return request.path == "/rest/shots/atom" && request.target.find("global_shot_id=") == std::string::npos;
}

// The page a read of the shot feed asked for (1 when it names none).
int FeedPageOf(const RecordedRequest& request) {
    for (const auto& [name, value] : HttpTestServer::QueryItems(request.target)) {
        if (name == "page") return std::max(1, std::atoi(value.c_str()));
    }
    return 1;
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

// The requests by method and path, numbers replaced by "N", most first.
void PrintRequestBreakdown(const char* label, const std::vector<RecordedRequest>& requests, size_t from) {
    std::map<std::string, size_t> counts;
    for (size_t index = from; index < requests.size(); ++index) {
        std::string path = requests[index].method + " ";
        for (const char c : requests[index].path) {
            const bool digit = c >= '0' && c <= '9';
            if (!digit || path.back() != 'N') path += digit ? 'N' : c;
        }
        ++counts[path];
    }
    std::vector<std::pair<std::string, size_t>> rows(counts.begin(), counts.end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::printf("%s: requests by path:", label);
    for (const auto& [path, count] : rows) std::printf(" %s %zu;", path.c_str(), count);
    std::printf("\n");
}

// Waits until the service has heard nothing but shot-feed reads for a while:
// the start-up work (thumbnails of the listed shots, a running shot-list
// pass) is done. Auto download reads the shot feed every second for good.
void WaitForQuiet(const char* label, FakeCloudService& service) {
    constexpr auto Quiet = 5s;
    const auto start = Clock::now();
    const auto others = [&] {
        const std::vector<RecordedRequest> requests = service.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const RecordedRequest& request) { return request.path != "/rest/shots/atom"; });
    };
    auto count = others();
    auto lastChange = Clock::now();
    WaitFor(
        [&] {
            const auto now = others();
            if (now != count) {
                count = now;
                lastChange = Clock::now();
            }
            return Clock::now() - lastChange >= Quiet;
        },
        180s, 250ms);
    std::printf("%s: the service heard nothing but shot-feed reads for %lld s after %.1f s\n", label,
                static_cast<long long>(Quiet.count()), Seconds(Clock::now() - start));
}

// Idle for the given time: the program's CPU share, per thread, and the requests at the service.
void MeasureIdle(const char* label, ProgramRun& program, FakeCloudService& service, std::chrono::seconds idle) {
    WaitForQuiet(label, service);
    const std::string loadBefore = Load();
    const size_t requestsBefore = service.Requests().size();
    const double cpuBefore = CpuSeconds(program.Pid());
    const std::map<int, ThreadTime> threadsBefore = ThreadTimes(program.Pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(idle);
    const std::map<int, ThreadTime> threadsAfter = ThreadTimes(program.Pid());
    const double elapsed = Seconds(Clock::now() - start);
    const double cpu = CpuSeconds(program.Pid()) - cpuBefore;
    const size_t requests = service.Requests().size() - requestsBefore;
    std::printf(
        "%s: idle %.0f s: CPU %.2f s (%.2f %% of one core), %zu requests at the service (%.1f per minute); "
        "%s before, %s after\n",
        label, elapsed, cpu, 100.0 * cpu / elapsed, requests, 60.0 * static_cast<double>(requests) / elapsed,
        loadBefore.c_str(), Load().c_str());
    PrintThreadBreakdown(label, threadsBefore, threadsAfter, elapsed);
    PrintRequestBreakdown(label, service.Requests(), requestsBefore);
}

// The run's error lines, for the reader of the figures.
void PrintErrors(const char* label, const std::string& log, size_t from) {
    std::istringstream lines(log.substr(std::min(from, log.size())));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("[ERROR]") != std::string::npos) std::printf("%s: log: %s\n", label, line.c_str());
    }
}

// The program's whole log, kept as <current folder>/bench_program-logs/<label>.log
// (its folder goes with the run): what led to a figure can be read later.
void KeepLog(const char* label, const ProgramRun& program) {
    const fs::path folder = fs::absolute("bench_program-logs");
    std::error_code error;
    fs::create_directories(folder, error);
    std::string name = label;
    std::replace(name.begin(), name.end(), ' ', '-');
    const fs::path file = folder / (name + ".log");
    std::ofstream(file) << program.Log();
    std::printf("%s: the program's log kept as %s\n", label, file.c_str());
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
    KeepLog(label, program);
    return true;
}

// Starts the program and waits for its window and its first status monitor page.
bool StartAndList(const char* label, ProgramRun& program, VirtualDisplay& display, DisplayDriver& driver,
                  FakeCloudService& service, DisplayDriver::WindowId& window, size_t& logBefore) {
    service.ClearRequests();
    const int shots = service.GetOptions().data.shotCount;
    const size_t pages = static_cast<size_t>(
        std::clamp((shots + ShotsPerServicePage - 1) / ShotsPerServicePage, 1, PagesPerMonitorPage));
    // The log folder keeps the lines of earlier runs.
    logBefore = program.Log().size();
    const auto started = Clock::now();
    window = StartAndFindWindow(program, display.Name(), driver, 2ms);
    if (window == 0) return Fail("no window", program);
    const auto shown = Clock::now();
    // The last page's request, then the log line that ends the list.
    Clock::time_point lastPage{};
    if (!WaitFor(
            [&] {
                if (lastPage == Clock::time_point{} && ShotFeedRequests(service) >= pages) lastPage = Clock::now();
                return lastPage != Clock::time_point{} &&
                       program.Log().find("Shot list update finished.", logBefore) != std::string::npos;
            },
            180s, 2ms)) {
        return Fail("the status monitor was not filled", program);
    }
    const auto filled = Clock::now();
    std::printf("%s: start to main window shown %.3f s; last service page to filled status page %.3f s; %s\n", label,
                Seconds(shown - started), Seconds(filled - lastPage), Load().c_str());
    return true;
}

// Starts the download with the header's hold button, unless the program
// started it by itself.
bool StartDownload(ProgramRun& program, DisplayDriver& driver, DisplayDriver::WindowId window, size_t logBefore) {
    if (!StartDownloadWithHoldButton(program, driver, window, logBefore)) {
        return Fail("the download did not start", program);
    }
    return true;
}

// Stops the download with the header's button; the window closes only then.
bool StopDownload(ProgramRun& program, DisplayDriver& driver, DisplayDriver::WindowId window) {
    if (!StopDownloadWithHoldButton(program, driver, window)) return Fail("the download did not stop", program);
    return true;
}

size_t ClipTotal(const FakeCloudService& service) {
    size_t clips = 0;
    for (const FakeShot& shot : service.Data().shots) clips += shot.clips.size();
    return clips;
}

size_t DownloadedClips(ProgramRun& program) {
    const std::vector<std::string> count =
        QueryColumn(program.Folder() / "ProxyDB.sqlite", "SELECT COUNT(*) FROM Clip WHERE Status = 2");
    return count.empty() ? 0 : std::strtoull(count.front().c_str(), nullptr, 10);
}

// Waits until every clip of the service is downloaded.
bool WaitForDownloaded(const char* label, ProgramRun& program, size_t clips, std::chrono::milliseconds step) {
    const auto start = Clock::now();
    const bool done =
        WaitFor([&] { return DownloadedClips(program) >= clips || !program.Running(); }, 60min, step);
    std::printf("%s: %zu of %zu clips downloaded after %.1f s; %s\n", label, DownloadedClips(program), clips,
                Seconds(Clock::now() - start), Load().c_str());
    if (!done || !program.Running()) return Fail("the download did not finish", program);
    return true;
}

FakeCloudService::Options ServiceOptions(int shots) {
    FakeCloudService::Options options;
    options.password = "bench-" + std::to_string(getpid());
    options.data.shotCount = shots;
    options.shotsPerPage = ShotsPerServicePage;
    return options;
}

// A fake service and a program folder pointed at it, on a display of its
// own; auto combine and auto transcode off, so that a downloaded shot leaves
// the program nothing to do.
struct Setup {
    Setup(const FakeCloudService::Options& options, bool autoDownload)
        : service(options), driver(display.Name()), program(CORVANE_PROGRAM_FOLDER) {
        const std::string folder = program.Folder().string();
        PointProgramAtService(folder, {service.BaseUrl(), options.user, options.password,
                                       (program.Folder() / "downloads").string()});
        SetProgramFlag(folder, Corvane::ConfigKey::ClipCombineIsAutoCombine, false);
        SetProgramFlag(folder, Corvane::ConfigKey::TranscodeIsAutoTranscode, false);
        SetProgramFlag(folder, Corvane::ConfigKey::AutoDownloadIsEnabled, autoDownload);
    }

    FakeCloudService service;
    VirtualDisplay display;
    DisplayDriver driver;
    ProgramRun program;
};

// Run 1 and 2.
bool IdleRuns(std::chrono::seconds idle, int shots, int unpublishedPercent) {
    Setup setup(ServiceOptions(shots), false);
    FakeCloudService& service = setup.service;
    if (unpublishedPercent >= 0) {
        service.ChangeData([&](FakeCloudData& data) { data.PublishAllBut(unpublishedPercent); });
    }
    size_t unpublished = 0;
    for (const FakeShot& shot : service.Data().shots) unpublished += !shot.published;
    std::printf("%zu of the shots unpublished\n", unpublished);
    DisplayDriver& driver = setup.driver;
    ProgramRun& program = setup.program;
    std::printf("program %s/Corvane, %d shots (%zu clips), idle %lld s\n", CORVANE_PROGRAM_FOLDER, shots,
                ClipTotal(service), static_cast<long long>(idle.count()));

    DisplayDriver::WindowId window = 0;
    size_t logBefore = 0;
    if (!StartAndList("auto download off", program, setup.display, driver, service, window, logBefore)) return false;
    MeasureIdle("auto download off", program, service, idle);
    if (!Close("auto download off", program, driver, window, logBefore)) return false;

    SetProgramFlag(program.Folder().string(), Corvane::ConfigKey::AutoDownloadIsEnabled, true);
    if (!StartAndList("auto download on", program, setup.display, driver, service, window, logBefore)) return false;
    if (!StartDownload(program, driver, window, logBefore)) return false;
    if (!WaitForDownloaded("auto download on", program, ClipTotal(service), 1s)) return false;
    MeasureIdle("auto download on, all downloaded", program, service, idle);
    if (!StopDownload(program, driver, window)) return false;
    return Close("auto download on", program, driver, window, logBefore);
}

// Whether the file holds exactly the service's generated bytes of that size.
bool HoldsGeneratedBytes(const fs::path& path, uint64_t size) {
    if (fs::file_size(path) != size) return false;
    std::ifstream file(path, std::ios::binary);
    constexpr size_t Chunk = size_t{4} << 20;
    std::string bytes(Chunk, '\0');
    for (uint64_t offset = 0; offset < size; offset += Chunk) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(Chunk, size - offset));
        if (!file.read(bytes.data(), static_cast<std::streamsize>(length))) return false;
        if (std::memcmp(bytes.data(), HttpTestServer::GeneratedBytes(offset, length).data(), length) != 0) {
            return false;
        }
    }
    return true;
}

// Run 3: one shot of three big clips through the program.
bool BigClipRun() {
    FakeCloudService::Options options = ServiceOptions(1);
    options.data.clipsPerShot = BigClips;
    options.data.mediaSize = BigClipSize;
    // Generated clips are not video: auto combine and transcode stay off.
    Setup setup(options, true);
    FakeCloudService& service = setup.service;
    DisplayDriver& driver = setup.driver;
    ProgramRun& program = setup.program;
    const fs::path downloads = program.Folder() / "downloads";
    const char* label = "three 256 MiB clips";

    DisplayDriver::WindowId window = 0;
    size_t logBefore = 0;
    if (!StartAndList(label, program, setup.display, driver, service, window, logBefore)) return false;
    const pid_t pid = program.Pid();
    std::printf("%s: just started (list loaded): %s; %s\n", label, MemoryNow(pid).c_str(), Load().c_str());
    const long startRss = StatusKb(pid, "VmRSS");
    // Sampled on a thread of its own, so that the hold button's press is covered too.
    std::atomic<bool> sampling{true};
    std::atomic<long> maxRss{startRss};
    std::atomic<size_t> samples{0};
    std::thread sampler([&] {
        while (sampling) {
            maxRss = std::max(maxRss.load(), StatusKb(pid, "VmRSS"));
            ++samples;
            std::this_thread::sleep_for(SampleStep);
        }
    });
    const auto start = Clock::now();
    const bool downloaded =
        StartDownload(program, driver, window, logBefore) && WaitForDownloaded(label, program, BigClips, 100ms);
    sampling = false;
    sampler.join();
    if (!downloaded) return false;
    const double seconds = Seconds(Clock::now() - start);
    std::printf("%s: download %.1f s (%.1f MiB/s, hold button included); VmRSS sampled every %lld ms (%zu samples): "
                "start %.1f MiB, max %.1f MiB (+%.1f MiB); after: %s; %s\n",
                label, seconds, static_cast<double>(BigClips * BigClipSize) / 1048576.0 / seconds,
                static_cast<long long>(SampleStep.count()), samples.load(), Mib(startRss), Mib(maxRss),
                Mib(maxRss - startRss), MemoryNow(pid).c_str(), Load().c_str());

    size_t whole = 0;
    size_t leftovers = 0;
    for (const fs::path& file : FilesBelow(downloads)) {
        if (fs::file_size(file) == BigClipSize) whole += HoldsGeneratedBytes(file, BigClipSize);
        const std::string name = file.string();
        leftovers += name.find(".part") != std::string::npos || name.find(".tmp") != std::string::npos;
    }
    std::printf("%s: %zu of %d clips arrived whole (size and every byte compared), %zu half-written files left\n",
                label, whole, BigClips, leftovers);
    if (!StopDownload(program, driver, window)) return false;
    return Close(label, program, driver, window, logBefore) && whole == BigClips;
}

// The long run: memory over a long idle time with every service running.
bool IdleMemoryRun(std::chrono::seconds idle, std::chrono::seconds step, int shots) {
    Setup setup(ServiceOptions(shots), true);
    FakeCloudService& service = setup.service;
    DisplayDriver& driver = setup.driver;
    ProgramRun& program = setup.program;
    const char* label = "idle memory";
    std::printf("%s: %d shots (%zu clips), idle %lld s sampled every %lld s\n", label, shots, ClipTotal(service),
                static_cast<long long>(idle.count()), static_cast<long long>(step.count()));

    DisplayDriver::WindowId window = 0;
    size_t logBefore = 0;
    if (!StartAndList(label, program, setup.display, driver, service, window, logBefore)) return false;
    const pid_t pid = program.Pid();
    const long justStarted = StatusKb(pid, "VmRSS");
    std::printf("%s: just started (list loaded): %s; %s\n", label, MemoryNow(pid).c_str(), Load().c_str());
    if (!StartDownload(program, driver, window, logBefore)) return false;
    if (!WaitForDownloaded(label, program, ClipTotal(service), 1s)) return false;
    WaitForQuiet(label, service);
    std::printf("%s: all downloaded: %s\n", label, MemoryNow(pid).c_str());

    const size_t requestsBefore = service.Requests().size();
    const double cpuBefore = CpuSeconds(pid);
    const std::map<int, ThreadTime> threadsBefore = ThreadTimes(pid);
    const auto start = Clock::now();
    const long first = StatusKb(pid, "VmRSS");
    long maxRss = first;
    long last = first;
    for (auto next = start + step; next <= start + idle && program.Running(); next += step) {
        std::this_thread::sleep_until(next);
        last = StatusKb(pid, "VmRSS");
        maxRss = std::max(maxRss, last);
        std::printf("%s: %6.0f s VmRSS %.1f MiB, RssAnon %.1f MiB, threads %zu; %s\n", label,
                    Seconds(Clock::now() - start), Mib(last), Mib(StatusKb(pid, "RssAnon")), ThreadTimes(pid).size(),
                    Load().c_str());
        std::fflush(stdout);
    }
    const double elapsed = Seconds(Clock::now() - start);
    const double cpu = CpuSeconds(pid) - cpuBefore;
    const size_t requests = service.Requests().size() - requestsBefore;
    std::printf("%s: over %.0f s idle: VmRSS just started %.1f MiB; idle start %.1f MiB, max %.1f MiB, end %.1f MiB "
                "(end - idle start %+.1f MiB); CPU %.2f %% of one core; %.1f requests per minute; %s\n",
                label, elapsed, Mib(justStarted), Mib(first), Mib(maxRss), Mib(last), Mib(last - first),
                100.0 * cpu / elapsed, 60.0 * static_cast<double>(requests) / elapsed, Load().c_str());
    PrintThreadBreakdown(label, threadsBefore, ThreadTimes(pid), elapsed);
    PrintRequestBreakdown(label, service.Requests(), requestsBefore);
    if (!StopDownload(program, driver, window)) return false;
    return Close(label, program, driver, window, logBefore);
}

// The first number a query of the program's database answers; 0 when it cannot be read.
size_t CountOf(ProgramRun& program, const char* query) {
    const std::vector<std::string> count = QueryColumn(program.Folder() / "ProxyDB.sqlite", query);
    return count.empty() ? 0 : std::strtoull(count.front().c_str(), nullptr, 10);
}

size_t DownloadedShots(ProgramRun& program) { return CountOf(program, "SELECT COUNT(*) FROM Shot WHERE Status = 3"); }

// Whether the download manager runs: it started more often than it stopped.
bool DownloadRuns(const ProgramRun& program) { return DownloadManagerStarts(program, 0) > DownloadManagerStops(program); }

// The numbers of the shots the program has downloaded.
std::set<int32_t> DownloadedShotNumbers(ProgramRun& program) {
    std::set<int32_t> numbers;
    for (const std::string& name :
         QueryColumn(program.Folder() / "ProxyDB.sqlite", "SELECT Name FROM Shot WHERE Status = 3")) {
        numbers.insert(std::atoi(name.substr(name.rfind('/') + 1).c_str()));
    }
    return numbers;
}

// Runs a change once a count (of the program's database: shots downloaded,
// registered) has reached a number. Watched on a thread of its own from
// construction: a quick download passes the count while the hold button is
// still held.
class OnceCounted {
public:
    using Count = std::function<size_t()>;
    using Change = std::function<void(size_t count)>;

    OnceCounted(Count count, int at, Change change)
        : thread_([this, count = std::move(count), at, change = std::move(change)] {
              Watch(count, static_cast<size_t>(std::max(0, at)), change);
          }) {}
    ~OnceCounted() { Stop(); }
    // Whether the change has run.
    bool Done() const { return done_.load(); }
    // No change from now on, unless it runs already: then once it has run.
    void Stop() {
        watching_ = false;
        if (thread_.joinable()) thread_.join();
    }

private:
    void Watch(const Count& count, size_t at, const Change& change) {
        while (watching_) {
            const size_t now = count();
            if (now >= at) {
                change(now);
                done_ = true;
                return;
            }
            std::this_thread::sleep_for(25ms);
        }
    }

    std::atomic<bool> watching_{true};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Deletes the newest shots on the service once the program has downloaded
// that many shots.
class NewestShotsDeletion {
public:
    NewestShotsDeletion(FakeCloudService& service, ProgramRun& program, int count, int atDownloaded)
        : began_(Clock::now()),
          watch_([&program] { return DownloadedShots(program); }, atDownloaded,
                 [this, &service, count](size_t downloaded) {
              service.ChangeData([&](FakeCloudData& data) {
                  const auto first = data.shots.end() - std::min<std::ptrdiff_t>(count, data.shots.size());
                  for (auto shot = first; shot != data.shots.end(); ++shot) deleted_.push_back(shot->number);
                  data.shots.erase(first, data.shots.end());
              });
              downloadedThen_ = downloaded;
              seconds_ = Seconds(Clock::now() - began_);
          }) {}
    bool Done() const { return watch_.Done(); }
    // Once done: when, at what count, and which shots.
    std::string Report() const {
        char text[160];
        std::snprintf(text, sizeof text, "%zu newest shots deleted when %zu shots were downloaded, %.1f s after the "
                      "hold button was pressed:", deleted_.size(), downloadedThen_, seconds_);
        std::string report = text;
        for (const int32_t number : deleted_) report += " " + std::to_string(number);
        return report;
    }

private:
    const Clock::time_point began_;
    // Written before the watch is done, read after.
    size_t downloadedThen_ = 0;
    double seconds_ = 0;
    std::vector<int32_t> deleted_;
    OnceCounted watch_;
};

// Once the program has downloaded that many shots, the newest shots change
// while the feed is read: before a page of the shot feed is answered, by
// turns, the newest of the shots listed when the changes began is deleted,
// or a new published shot is added at the top, `turns` times each. Each
// change moves a shot across every page's edge below it, up or back down,
// between two page reads of a read under way. A page read meets a change
// by the toss of a coin (the same tosses each run): a change before every
// read would give each reader's round of reads as many deletions as
// additions, so that no read of it would see the feed moved.
class NewestShotsChurn {
public:
    NewestShotsChurn(FakeCloudService& service, ProgramRun& program, int turns, int atDownloaded)
        : service_(service),
          turns_(static_cast<size_t>(std::max(1, turns))),
          began_(Clock::now()),
          watch_([&program] { return DownloadedShots(program); }, atDownloaded, [this](size_t downloaded) {
              {
                  std::lock_guard<std::mutex> lock(mutex_);
                  downloadedThen_ = downloaded;
              }
              service_.SetShotFeedHook(
                  [this](const FakeFeedRead& read, FakeCloudData& data) { ChangeBefore(read, data); });
          }) {}
    ~NewestShotsChurn() {
        // The hook points here: no hook after this.
        watch_.Stop();
        service_.SetShotFeedHook(nullptr);
    }
    bool Done() const { return done_.load(); }
    // When, at what count, before which page reads, and which shots.
    std::string Report() const {
        std::lock_guard<std::mutex> lock(mutex_);
        char text[240];
        std::snprintf(text, sizeof text, "%zu shots deleted and %zu added by turns from when %zu shots were "
                      "downloaded, from %.1f s to %.1f s after the hold button was pressed; the pages read meanwhile, "
                      "-: a deletion before it, +: an addition:",
                      deleted_.size(), added_.size(), downloadedThen_, firstSeconds_, lastSeconds_);
        std::string report = text + reads_;
        report += "; deleted:";
        for (const int32_t number : deleted_) report += " " + std::to_string(number);
        report += "; added:";
        for (const int32_t number : added_) report += " " + std::to_string(number);
        return report;
    }

private:
    // Under the service's lock: the data is the service's own.
    void ChangeBefore(const FakeFeedRead& read, FakeCloudData& data) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (deleted_.size() + added_.size() >= 2 * turns_) return;
        if (!coin_(tosses_)) {
            if (!pages_.empty()) reads_ += " " + std::to_string(read.page);
            return;
        }
        if (pages_.empty()) {
            for (const FakeShot& shot : data.shots) newestListed_ = std::max(newestListed_, shot.number);
            firstSeconds_ = Seconds(Clock::now() - began_);
        }
        // The added shots are newer: they stay.
        const auto deleted = std::find_if(data.shots.rbegin(), data.shots.rend(),
                                          [&](const FakeShot& shot) { return shot.number <= newestListed_; });
        if (deleted_.size() == added_.size() && deleted != data.shots.rend()) {
            deleted_.push_back(deleted->number);
            data.shots.erase(std::next(deleted).base());
            reads_ += " -" + std::to_string(read.page);
        } else {
            FakeTime newest;
            for (const FakeShot& shot : data.shots) {
                if (shot.uploaded.utcSeconds > newest.utcSeconds) newest = shot.uploaded;
            }
            FakeShot& shot = data.AddShot(newest.Plus(60));
            shot.published = shot.uploaded.Plus(60);
            added_.push_back(shot.number);
            reads_ += " +" + std::to_string(read.page);
        }
        pages_.push_back(read.page);
        lastSeconds_ = Seconds(Clock::now() - began_);
        if (deleted_.size() + added_.size() >= 2 * turns_) done_ = true;
    }

    FakeCloudService& service_;
    const size_t turns_;
    const Clock::time_point began_;
    std::atomic<bool> done_{false};
    mutable std::mutex mutex_;
    size_t downloadedThen_ = 0;
    int32_t newestListed_ = 0;  // the newest shot listed when the changes began
    double firstSeconds_ = 0;
    double lastSeconds_ = 0;
    std::mt19937 tosses_{1};
    std::bernoulli_distribution coin_{0.5};
    std::string reads_;           // the pages read from the first change on, each change marked
    std::vector<int32_t> pages_;  // the page each change came before
    std::vector<int32_t> deleted_;
    std::vector<int32_t> added_;
    OnceCounted watch_;
};

// What a first-minutes run does besides downloading.
struct FirstMinutesPlan {
    int minutes = 5;  // at least; with deletedNewest or churnTurns, at most
    int shots = 3000;
    int answerDelayMs = 0;
    int deletedOldest = 0;  // once 50 shots are registered
    int publishMinute = 0;  // 0: none
    int deletedNewest = 0;  // once deleteAtDownloaded shots are downloaded
    int deleteAtDownloaded = 0;
    int churnTurns = 0;  // deletions and additions by turns, each; once churnAtDownloaded shots are downloaded
    int churnAtDownloaded = 0;
    bool feedTotals = true;

    // Whether the run follows the published shots still listed to their download.
    bool FollowsListed() const { return deletedNewest > 0 || churnTurns > 0; }
};

// The first minutes on a new database with auto download on.
bool FirstMinutesRun(const FirstMinutesPlan& plan) {
    constexpr auto Longest = 60min;
    constexpr auto Poll = 5s;
    const int minutes = plan.minutes;
    const int answerDelayMs = plan.answerDelayMs;
    const int deleted = plan.deletedOldest;
    const int publishMinute = plan.publishMinute;
    int shots = plan.shots;
    FakeCloudService::Options options = ServiceOptions(shots);
    options.feedTotals = plan.feedTotals;
    Setup setup(options, true);
    FakeCloudService& service = setup.service;
    ProgramRun& program = setup.program;
    const char* label = "first minutes";
    FakeFault later;
    later.delay = std::chrono::milliseconds(answerDelayMs);
    const FakeRoute shotRoutes[] = {FakeRoute::ShotFeed, FakeRoute::ClipFeed, FakeRoute::FileFeed,
                                    FakeRoute::ClipMetadata, FakeRoute::File};
    for (const FakeRoute route : shotRoutes) {
        if (answerDelayMs > 0) service.SetFault({route}, later);
    }
    std::printf("%s: a new program folder, auto download on, %d shots (%zu clips), answers %d ms late; %d deleted "
                "during the registration; a shot published at minute %d; the feed %s its total\n",
                label, shots, ClipTotal(service), answerDelayMs, deleted, publishMinute,
                plan.feedTotals ? "tells" : "does not tell");
    if (plan.churnTurns > 0) {
        std::printf("%s: once %d shots are downloaded, before a page of the shot feed is answered (by a coin's toss), "
                    "by turns, the newest shot listed then deleted or a published one added at the top, %d times "
                    "each; the run ends when every published shot still listed is downloaded, or after %d minutes\n",
                    label, plan.churnAtDownloaded, plan.churnTurns, minutes);
    }
    if (plan.deletedNewest > 0) {
        std::printf("%s: the %d newest shots deleted on the service once %d shots are downloaded; the run ends when "
                    "every published shot still listed is downloaded, or after %d minutes\n",
                    label, plan.deletedNewest, plan.deleteAtDownloaded, minutes);
    }

    DisplayDriver::WindowId window = 0;
    size_t logBefore = 0;
    if (!StartAndList(label, program, setup.display, setup.driver, service, window, logBefore)) return false;
    // The requests from the press of the hold button on; the minutes from the start seen in the log.
    const size_t requestsBefore = service.Requests().size();
    std::optional<NewestShotsDeletion> newest;
    if (plan.deletedNewest > 0) newest.emplace(service, program, plan.deletedNewest, plan.deleteAtDownloaded);
    std::optional<NewestShotsChurn> churn;
    if (plan.churnTurns > 0) churn.emplace(service, program, plan.churnTurns, plan.churnAtDownloaded);
    if (!StartDownload(program, setup.driver, window, logBefore)) return false;
    const auto start = Clock::now();
    // The shot feed's pages apart from its looks at one shot (by global shot id).
    const auto printFeedReads = [&](const char* when) {
        const std::vector<RecordedRequest> requests = service.Requests();
        size_t pages = 0;
        size_t looks = 0;
        for (size_t index = requestsBefore; index < requests.size(); ++index) {
            if (requests[index].path != "/rest/shots/atom") continue;
            const bool look = !IsFeedPage(requests[index]);
            looks += look;
            pages += !look;
        }
        std::printf("%s: %s: shot feed pages %zu, looks at one shot %zu\n", label, when, pages, looks);
    };
    const auto registered = [&] { return CountOf(program, "SELECT COUNT(DISTINCT ShotID) FROM Clip"); };
    size_t feedPagesBefore = 0;
    const auto feedPages = [&] {
        size_t pages = 0;
        for (const RecordedRequest& request : service.Requests()) {
            pages += IsFeedPage(request);
        }
        return pages;
    };
    const auto print = [&](const char* when) {
        const size_t pages = feedPages();
        std::printf("%s: %s %6.1f s: %zu shots downloaded, %zu clips downloaded, %zu shots registered; "
                    "%zu requests at the service, %zu shot feed pages since the last line; %s\n",
                    label, when, Seconds(Clock::now() - start),
                    CountOf(program, "SELECT COUNT(*) FROM Shot WHERE Status = 3"), DownloadedClips(program),
                    registered(), service.Requests().size() - requestsBefore, pages - feedPagesBefore, Load().c_str());
        feedPagesBefore = pages;
    };
    // The oldest shots, which are registered last, go while the registration runs.
    if (deleted > 0) {
        WaitFor([&] { return registered() >= 50 || !program.Running(); }, Longest, 250ms);
        service.ChangeData([&](FakeCloudData& data) {
            data.shots.erase(data.shots.begin(), data.shots.begin() + std::min<size_t>(deleted, data.shots.size()));
        });
        print("shots deleted at");
        shots -= deleted;
    }
    int32_t published = 0;
    Clock::time_point publishedAt{};
    bool publishedDownloaded = false;
    const auto followPublished = [&] {
        if (publishMinute > 0 && published == 0 && Clock::now() - start >= std::chrono::minutes(publishMinute)) {
            service.ChangeData([&](FakeCloudData& data) {
                FakeTime newest;
                for (const FakeShot& shot : data.shots) {
                    if (shot.uploaded.utcSeconds > newest.utcSeconds) newest = shot.uploaded;
                }
                FakeShot& added = data.AddShot(newest.Plus(60));
                added.published = added.uploaded.Plus(60);
                published = added.number;
            });
            publishedAt = Clock::now();
            ++shots;
            std::printf("%s: shot %d published at %.1f s\n", label, static_cast<int>(published),
                        Seconds(publishedAt - start));
        }
        if (published == 0 || publishedDownloaded) return;
        const std::string query =
            "SELECT COUNT(*) FROM Shot WHERE Status = 3 AND Name LIKE '%/Shots/" + std::to_string(published) + "'";
        if (CountOf(program, query.c_str()) == 0) return;
        publishedDownloaded = true;
        std::printf("%s: shot %d downloaded %.1f min after it was published\n", label, static_cast<int>(published),
                    Seconds(Clock::now() - publishedAt) / 60.0);
    };
    bool newestTold = !newest;
    const auto tellNewestDeleted = [&] {
        if (newestTold || !newest->Done()) return;
        newestTold = true;
        print("the newest shots deleted by");
        std::printf("%s: %s\n", label, newest->Report().c_str());
    };
    bool churnTold = !churn;
    const auto tellChurnDone = [&] {
        if (churnTold || !churn->Done()) return;
        churnTold = true;
        print("the newest shots changed by");
        std::printf("%s: %s\n", label, churn->Report().c_str());
    };
    const auto changesDone = [&] { return (!newest || newest->Done()) && (!churn || churn->Done()); };
    // The published shots the service still lists that are not downloaded,
    // each with the page of the feed it stands on now; and how many are listed.
    struct Listed {
        size_t published = 0;
        std::vector<std::pair<int32_t, int32_t>> missing;  // shot, page
    };
    const auto notDownloaded = [&] {
        const std::set<int32_t> downloaded = DownloadedShotNumbers(program);
        const FakeCloudData data = service.Data();
        const std::vector<int32_t> order = data.FeedOrder();
        Listed listed;
        for (size_t index = 0; index < order.size(); ++index) {
            const FakeShot* shot = data.FindShot(order[index]);
            if (shot == nullptr || !shot->published) continue;
            ++listed.published;
            if (downloaded.count(shot->number) == 0) {
                listed.missing.emplace_back(shot->number, static_cast<int32_t>(index) / ShotsPerServicePage + 1);
            }
        }
        return listed;
    };
    // The first update ends with this line (later ones log it at Debug level).
    const auto updateFinished = [&] {
        return program.LogLinesWith(logBefore, "ProxyDownloadManager", "Finish update shot list.") > 0;
    };
    bool allRegistered = false;
    bool updateDone = false;
    for (int minute = 1; Clock::now() - start < Longest && program.Running(); ++minute) {
        const auto end = start + std::chrono::minutes(minute);
        while (Clock::now() < end && program.Running()) {
            std::this_thread::sleep_for(std::min<Clock::duration>(Poll, end - Clock::now()));
            tellNewestDeleted();
            tellChurnDone();
            followPublished();
            if (!allRegistered && registered() >= static_cast<size_t>(shots)) {
                allRegistered = true;
                print("every shot registered at");
                PrintRequestBreakdown("first minutes: until every shot registered", service.Requests(),
                                      requestsBefore);
                printFeedReads("until every shot registered");
            }
            if (!updateDone && updateFinished()) {
                updateDone = true;
                print("first update finished at");
                PrintRequestBreakdown("first minutes: first update", service.Requests(), requestsBefore);
                printFeedReads("first update");
            }
        }
        char when[32];
        std::snprintf(when, sizeof when, "minute %2d", minute);
        print(when);
        if (plan.FollowsListed()) {
            const Listed listed = notDownloaded();
            std::printf("%s: minute %2d: %zu of %zu published shots still listed are not downloaded\n", label, minute,
                        listed.missing.size(), listed.published);
            if ((changesDone() && listed.missing.empty()) || minute >= minutes) break;
            continue;
        }
        if (minute >= minutes && allRegistered && updateDone && (publishMinute == 0 || publishedDownloaded)) break;
    }
    if (!allRegistered || !updateDone) {
        std::printf("%s: the registration did not end within %s\n", label,
                    plan.FollowsListed() ? "the run" : "an hour");
    }
    if (plan.FollowsListed()) {
        tellNewestDeleted();
        tellChurnDone();
        if (!changesDone()) std::printf("%s: the changes to the newest shots did not all come\n", label);
        const Listed listed = notDownloaded();
        std::printf("%s: at the end (%.1f min): %zu of %zu published shots still listed are not downloaded "
                    "(shot, its page now):",
                    label, Seconds(Clock::now() - start) / 60.0, listed.missing.size(), listed.published);
        for (const auto& [number, page] : listed.missing) {
            std::printf(" %d (page %d)", static_cast<int>(number), static_cast<int>(page));
        }
        std::printf("\n");
    }
    if (published != 0 && !publishedDownloaded) {
        std::printf("%s: shot %d not downloaded %.1f min after it was published\n", label, static_cast<int>(published),
                    Seconds(Clock::now() - publishedAt) / 60.0);
    }
    if (!StopDownload(program, setup.driver, window)) return false;
    return Close(label, program, setup.driver, window, logBefore);
}

// Shots, clips (registered) and the shot feed's requests by page, as they stand.
void PrintFailingPageState(const char* label, double seconds, ProgramRun& program, FakeCloudService& service) {
    const fs::path database = program.Folder() / "ProxyDB.sqlite";
    const std::vector<std::string> shots = QueryColumn(database, "SELECT COUNT(*) FROM Shot");
    const std::vector<std::string> clips = QueryColumn(database, "SELECT COUNT(*) FROM Clip");
    std::map<std::string, size_t> pages;
    for (const RecordedRequest& request : service.Requests()) {
        if (!IsFeedPage(request)) continue;
        for (const auto& [name, value] : HttpTestServer::QueryItems(request.target)) {
            if (name == "page") ++pages[value];
        }
    }
    std::printf("%s: after %.0f s: %s shots and %s clips registered, %zu clips downloaded; feed requests by page:",
                label, seconds, shots.empty() ? "0" : shots.front().c_str(), clips.empty() ? "0" : clips.front().c_str(),
                DownloadedClips(program));
    for (const auto& [page, count] : pages) std::printf(" %s:%zu", page.c_str(), count);
    std::printf("; %s\n", Load().c_str());
}

// The log's WARN and ERROR lines and its lines of an outage's start and end
// after `from`, alike lines (numbers as "N", time stamps left out) counted;
// returns the number of these lines.
size_t PrintOutageLog(const char* label, const std::string& log, size_t from) {
    std::map<std::string, size_t> counts;
    std::vector<std::string> order;
    size_t warnings = 0, errors = 0;
    std::istringstream lines(log.substr(std::min(from, log.size())));
    for (std::string line; std::getline(lines, line);) {
        const bool warning = line.find("[WARN ]") != std::string::npos;
        const bool error = line.find("[ERROR]") != std::string::npos;
        const bool outage = line.find("again after") != std::string::npos ||
                            line.find("goes on after") != std::string::npos ||
                            line.find("answered again") != std::string::npos ||
                            line.find("failed attempts") != std::string::npos;
        if (!warning && !error && !outage) continue;
        warnings += warning;
        errors += error;
        const size_t tag = line.find("] ");
        std::string shape;
        for (const char c : line.substr(tag == std::string::npos ? 0 : tag + 2)) {
            const bool digit = c >= '0' && c <= '9';
            if (!digit || shape.empty() || shape.back() != 'N') shape += digit ? 'N' : c;
        }
        if (counts[shape]++ == 0) order.push_back(shape);
    }
    std::printf("%s: log: %zu WARN, %zu ERROR lines; WARN, ERROR and outage lines by kind:\n", label, warnings, errors);
    for (const std::string& shape : order) std::printf("  %4zu x %s\n", counts[shape], shape.c_str());
    size_t total = 0;
    for (const auto& [shape, count] : counts) total += count;
    return total;
}

// Requests (or log lines) over a span, per minute.
double PerMinute(size_t requests, Clock::duration span) {
    return 60.0 * static_cast<double>(requests) / Seconds(span);
}

// The requests the service recorded since the last Take (the first: since it was made).
class NewRequests {
public:
    explicit NewRequests(const FakeCloudService& service) : service_(service), seen_(service.Requests().size()) {}
    std::vector<RecordedRequest> Take() {
        std::vector<RecordedRequest> all = service_.Requests();
        std::vector<RecordedRequest> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())),
                                           all.end());
        seen_ = all.size();
        return fresh;
    }

private:
    const FakeCloudService& service_;
    size_t seen_;
};

// The log's WARN and ERROR lines since the last Take (the first: since it was made).
class NewLogLines {
public:
    struct Counts {
        size_t warnings = 0;
        size_t errors = 0;
    };

    explicit NewLogLines(const ProgramRun& program) : program_(program), seen_(program.Log().size()) {}
    Counts Take() {
        const std::string log = program_.Log();
        Counts counts;
        std::istringstream lines(log.substr(std::min(seen_, log.size())));
        for (std::string line; std::getline(lines, line);) {
            counts.warnings += line.find("[WARN ]") != std::string::npos;
            counts.errors += line.find("[ERROR]") != std::string::npos;
        }
        seen_ = log.size();
        return counts;
    }

private:
    const ProgramRun& program_;
    size_t seen_;
};

// Calls report(minute, seconds since start) at the end of each minute after
// start, `minutes` times at most; poll() runs every second meanwhile, and
// when it says the run is over (or the program ended) the minute under way
// is reported at once and the run ends.
void ReportEachMinute(ProgramRun& program, Clock::time_point start, int minutes, const std::function<bool()>& poll,
                      const std::function<void(int, double)>& report) {
    for (int minute = 1; minute <= minutes; ++minute) {
        const auto end = start + std::chrono::minutes(minute);
        bool over = false;
        while (Clock::now() < end && !over) {
            std::this_thread::sleep_for(std::min<Clock::duration>(1s, end - Clock::now()));
            over = !program.Running() || poll();
        }
        report(minute, Seconds(Clock::now() - start));
        if (over) return;
    }
}

// status 0: the failing pages answer with a body that is not XML. With
// twoPages the page before `page` fails too.
bool FailingPageRun(int periods, bool autoDownload, bool twoPages, int status, int page) {
    constexpr int UpdateSeconds = 10;
    FakeCloudService::Options options;
    options.password = "bench-" + std::to_string(getpid());
    options.data.shotCount = 25;
    options.shotsPerPage = 5;
    Setup setup(options, autoDownload);
    FakeFault failing;
    failing.status = status;
    failing.unparsable = status == 0;
    setup.service.SetFault({FakeRoute::ShotFeed, page}, failing);
    if (twoPages) setup.service.SetFault({FakeRoute::ShotFeed, page - 1}, failing);
    SetProgramNumber(setup.program.Folder().string(), Corvane::ConfigKey::MonitoringInterval, UpdateSeconds);
    char label[48];
    if (twoPages) {
        std::snprintf(label, sizeof label, "pages %d and %d failing", page - 1, page);
    } else {
        std::snprintf(label, sizeof label, "page %d failing", page);
    }
    std::printf("%s: 25 shots (%zu clips) in pages of 5, answered %s, auto download %s, an update every %d s\n",
                label, ClipTotal(setup.service), status == 0 ? "not XML" : std::to_string(status).c_str(),
                autoDownload ? "on" : "off", UpdateSeconds);

    const size_t logBefore = setup.program.Log().size();
    const DisplayDriver::WindowId window = StartAndFindWindow(setup.program, setup.display.Name(), setup.driver);
    if (window == 0) return Fail("no window", setup.program);
    // The download manager, which updates the shot list, runs once started.
    if (!StartDownload(setup.program, setup.driver, window, logBefore)) return false;
    const auto started = Clock::now();
    const size_t logFrom = setup.program.Log().size();
    NewRequests requests(setup.service);
    NewLogLines logLines(setup.program);
    // The state after each update period; at the end of each minute, that
    // minute's reads of the failing page and what the shot feed cost.
    int minute = 1;
    for (int period = 1; period <= periods;) {
        const auto periodEnd = started + std::chrono::seconds(period * UpdateSeconds + UpdateSeconds / 2);
        const auto minuteEnd = started + std::chrono::minutes(minute);
        if (periodEnd < minuteEnd) {
            std::this_thread::sleep_until(periodEnd);
            PrintFailingPageState(label, Seconds(Clock::now() - started), setup.program, setup.service);
            ++period;
            continue;
        }
        std::this_thread::sleep_until(minuteEnd);
        const std::vector<RecordedRequest> fresh = requests.Take();
        size_t failingReads = 0;
        size_t feedPages = 0;
        for (const RecordedRequest& request : fresh) {
            if (!IsFeedPage(request)) continue;
            ++feedPages;
            const int asked = FeedPageOf(request);
            failingReads += asked == page || (twoPages && asked == page - 1);
        }
        const NewLogLines::Counts counts = logLines.Take();
        std::printf("%s: minute %d: %zu reads of the failing page%s; the shot feed: %zu page reads; %zu requests in "
                    "all; %zu WARN, %zu ERROR lines; %s\n",
                    label, minute, failingReads, twoPages ? "s" : "", feedPages, fresh.size(), counts.warnings,
                    counts.errors, Load().c_str());
        ++minute;
    }
    const size_t logLineCount = PrintOutageLog(label, setup.program.Log(), logFrom);
    std::printf("%s: %.1f WARN, ERROR and outage lines a minute after the download started\n", label,
                PerMinute(logLineCount, Clock::now() - started));
    std::istringstream lines(setup.program.Log().substr(logBefore));
    for (std::string line; std::getline(lines, line);) {
        // The errors follow at the close.
        if (line.find("Passed over") != std::string::npos) std::printf("%s: log: %s\n", label, line.c_str());
    }
    if (!StopDownload(setup.program, setup.driver, window)) return false;
    return Close(label, setup.program, setup.driver, window, logBefore);
}

// A message box that came up: seconds after the watch began, its title, the
// length of the program's log then, and its picture ("" when none was kept).
struct SeenBox {
    double seconds = 0;
    std::string title;
    size_t logLength = 0;
    std::string picture;
};

// Message boxes ("Error" or "Warning" titles) counted and closed as they come,
// on a thread of its own. What a box says cannot be read from outside the
// program: with a picture name each box is photographed before it is closed,
// into <current folder>/bench_program-boxes/<name>-<n>.png, and the log's
// length is noted, so that the lines that led to it can be shown.
class BoxWatch {
public:
    explicit BoxWatch(const std::string& displayName, const ProgramRun* program = nullptr,
                      std::string pictureName = {})
        : program_(program),
          pictureName_(std::move(pictureName)),
          began_(Clock::now()),
          thread_([this, displayName] { Watch(displayName); }) {}
    ~BoxWatch() {
        watching_ = false;
        thread_.join();
    }
    size_t Count() const { return count_.load(); }
    Clock::time_point Began() const { return began_; }
    std::vector<SeenBox> Seen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    // A box that comes up while another is open stands over it (the one
    // beneath waits in its own event loop) and only the topmost takes a
    // close; a box covered by another cannot be photographed. Each box is
    // counted as it is first seen, photographed once it is the topmost and
    // drawn, then closed: the topmost first.
    void Watch(const std::string& displayName) {
        DisplayDriver driver(displayName);
        std::map<DisplayDriver::WindowId, size_t> entryOf;  // a box counted: its entry in seen_
        while (watching_) {
            for (const char* title : {"Error", "Warning"}) {
                const std::vector<DisplayDriver::WindowId> shown = driver.FindWindows(title);
                if (shown.empty()) continue;
                for (size_t index = 0; index < shown.size(); ++index) {
                    if (entryOf.count(shown[index]) != 0) continue;
                    SeenBox seen{Seconds(Clock::now() - began_), title, program_ ? program_->Log().size() : 0, {}};
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        entryOf[shown[index]] = seen_.size();
                        seen_.push_back(seen);
                    }
                    ++count_;
                    const std::string beneath =
                        index > 0 ? ", over " + std::to_string(index) + " box(es) still open" : "";
                    std::printf("  a box \"%s\" came up at %.1f s (box %zu)%s; %s\n", title, seen.seconds,
                                entryOf[shown[index]] + 1, beneath.c_str(), Load().c_str());
                }
                const DisplayDriver::WindowId box = shown.back();
                if (!pictureName_.empty()) {
                    std::this_thread::sleep_for(500ms);  // drawn
                    const std::vector<DisplayDriver::WindowId> now = driver.FindWindows(title);
                    if (now.empty() || now.back() != box) continue;  // another came over it, or it went
                    const size_t entry = entryOf[box];
                    const std::string picture = Photograph(driver, box, entry + 1);
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (seen_[entry].picture.empty()) seen_[entry].picture = picture;
                }
                driver.RequestClose(box);
                if (!WaitFor(
                        [&] {
                            const std::vector<DisplayDriver::WindowId> now = driver.FindWindows(title);
                            return std::find(now.begin(), now.end(), box) == now.end();
                        },
                        10s, 50ms)) {
                    std::printf("  box %zu \"%s\" did not close within 10 s; %s\n", entryOf[box] + 1, title,
                                Load().c_str());
                }
            }
            std::this_thread::sleep_for(200ms);
        }
    }

    // The box's picture, as <current folder>/bench_program-boxes/<name>-<number>.png:
    // its file name, or "" when it could not be kept.
    std::string Photograph(DisplayDriver& driver, DisplayDriver::WindowId box, size_t number) {
        const QImage picture = driver.Grab(box);
        const fs::path folder = fs::absolute("bench_program-boxes");
        std::error_code error;
        fs::create_directories(folder, error);
        const fs::path file = folder / (pictureName_ + "-" + std::to_string(number) + ".png");
        return !picture.isNull() && picture.save(QString::fromStdString(file.string()), "PNG") ? file.string() : "";
    }

    const ProgramRun* program_;
    const std::string pictureName_;
    const Clock::time_point began_;
    std::atomic<bool> watching_{true};
    std::atomic<size_t> count_{0};
    mutable std::mutex mutex_;
    std::vector<SeenBox> seen_;
    std::thread thread_;
};

// The boxes seen, each with the log's last WARN or ERROR line before it
// came (after the log's first `from` characters): what led to it.
void PrintBoxes(const char* label, const BoxWatch& watch, const std::string& log, size_t from) {
    const std::vector<SeenBox> boxes = watch.Seen();
    std::printf("%s: %zu boxes\n", label, boxes.size());
    for (size_t index = 0; index < boxes.size(); ++index) {
        const SeenBox& box = boxes[index];
        std::string cause = "none";
        const size_t begin = std::min(from, log.size());
        const size_t end = std::max(begin, std::min(box.logLength, log.size()));
        std::istringstream lines(log.substr(begin, end - begin));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("[WARN ]") != std::string::npos || line.find("[ERROR]") != std::string::npos) cause = line;
        }
        std::printf("  box %zu \"%s\" at %.1f s; picture %s; the log's last WARN/ERROR line before it: %s\n",
                    index + 1, box.title.c_str(), box.seconds, box.picture.empty() ? "none" : box.picture.c_str(),
                    cause.c_str());
    }
}

// With auto download off (--auto-off): starts the download half an update
// period after a poll of the update monitor and returns once the download
// manager's first listing has ended.
bool StartDownloadBetweenPolls(const char* label, ProgramRun& program, DisplayDriver& driver,
                               DisplayDriver::WindowId window, FakeCloudService& service, size_t logBefore) {
    constexpr auto UpdatePeriod = 60s;  // the program's default
    const size_t reads = ShotFeedRequests(service);
    if (!WaitFor([&] { return ShotFeedRequests(service) > reads; }, 2 * UpdatePeriod, 50ms)) {
        return Fail("the update monitor did not poll", program);
    }
    const auto poll = Clock::now();
    std::this_thread::sleep_for(UpdatePeriod / 2 - 3s);  // the hold button takes a few seconds
    const size_t logFrom = program.Log().size();
    if (!StartDownload(program, driver, window, logBefore)) return false;
    if (!WaitFor([&] { return program.Log().find("Finish update shot list.", logFrom) != std::string::npos; }, 60s)) {
        return Fail("the download manager did not list the service", program);
    }
    std::printf("%s: auto download off; the download manager's first listing ended %.1f s after a poll of the "
                "update monitor\n",
                label, Seconds(Clock::now() - poll));
    return true;
}

// Idle: no answer, answers, no answer again. With auto download on, once
// everything is downloaded.
bool TwoOutagesRun(std::chrono::seconds unanswered, std::chrono::seconds answered, bool autoDownload) {
    Setup setup(ServiceOptions(6), autoDownload);
    FakeCloudService& service = setup.service;
    ProgramRun& program = setup.program;
    const char* label = "two outages, idle";
    DisplayDriver::WindowId window = 0;
    size_t logBefore = 0;
    if (!StartAndList(label, program, setup.display, setup.driver, service, window, logBefore)) return false;
    if (autoDownload) {
        if (!StartDownload(program, setup.driver, window, logBefore)) return false;
        if (!WaitForDownloaded(label, program, ClipTotal(service), 1s)) return false;
        WaitForQuiet(label, service);
    } else if (!StartDownloadBetweenPolls(label, program, setup.driver, window, service, logBefore)) {
        return false;
    }
    const size_t logFrom = program.Log().size();
    size_t boxes[2] = {0, 0};
    {
        BoxWatch watch(setup.display.Name());
        for (int outage = 0; outage < 2; ++outage) {
            const size_t requests = service.Requests().size();
            const auto start = Clock::now();
            service.Server().StopAnswering();
            std::this_thread::sleep_for(unanswered);
            service.Server().AnswerAgain();
            std::printf("%s: outage %d: %lld s without an answer; %s\n", label, outage + 1,
                        static_cast<long long>(unanswered.count()), Load().c_str());
            std::this_thread::sleep_for(outage == 0 ? answered : 30s);
            boxes[outage] = watch.Count() - (outage == 0 ? 0 : boxes[0]);
            std::printf("%s: outage %d and the %lld s after it: %zu boxes, %zu requests answered (%.1f per minute)\n",
                        label, outage + 1, static_cast<long long>((outage == 0 ? answered : 30s).count()),
                        boxes[outage], service.Requests().size() - requests,
                        PerMinute(service.Requests().size() - requests, Clock::now() - start));
        }
    }
    PrintOutageLog(label, program.Log(), logFrom);
    if (!StopDownload(program, setup.driver, window)) return false;
    return Close(label, program, setup.driver, window, logBefore);
}

// During a slow download: the requests a minute while the service answers,
// then while every path answers 503; the download ends byte for byte.
bool ServiceUnavailableRun(std::chrono::seconds outage) {
    // Clips of a few seconds each: the outage meets a clip's file list and files.
    FakeCloudService::Options options = ServiceOptions(1);
    options.data.clipsPerShot = 16;
    options.data.mediaSize = uint64_t{8} << 20;
    Setup setup(options, true);
    FakeCloudService& service = setup.service;
    ProgramRun& program = setup.program;
    const char* label = "503 during a download";
    FakeFault throttle;  // about 640 KiB/s a file: the download outlasts both spans
    throttle.transfer = HttpFault::Throttle;
    throttle.throttleChunk = 64 * 1024;
    throttle.delay = 100ms;
    service.SetFault({FakeRoute::File}, throttle);
    DisplayDriver::WindowId window = 0;
    size_t logBefore = 0;
    if (!StartAndList(label, program, setup.display, setup.driver, service, window, logBefore)) return false;
    if (!StartDownload(program, setup.driver, window, logBefore)) return false;
    if (!WaitFor([&] { return program.LogHolds("Start download : Range="); }, 60s)) {
        return Fail("no clip began", program);
    }
    const size_t logFrom = program.Log().size();
    size_t boxes = 0;
    {
        BoxWatch watch(setup.display.Name());
        size_t requests = service.Requests().size();
        auto start = Clock::now();
        std::this_thread::sleep_for(outage);
        const size_t answeredRequests = service.Requests().size() - requests;
        const double answeredRate = PerMinute(answeredRequests, Clock::now() - start);
        PrintRequestBreakdown("answered", service.Requests(), requests);
        requests = service.Requests().size();
        const std::string loadBefore = Load();
        start = Clock::now();
        service.SetFaultOnEveryRoute(FakeFault{503});
        std::this_thread::sleep_for(outage);
        service.ClearFaults();
        service.SetFault({FakeRoute::File}, throttle);
        const size_t unavailableRequests = service.Requests().size() - requests;
        std::printf("%s: %lld s answered: %zu requests (%.1f per minute); %lld s of 503: %zu requests (%.1f per "
                    "minute); %s before, %s after\n",
                    label, static_cast<long long>(outage.count()), answeredRequests, answeredRate,
                    static_cast<long long>(outage.count()), unavailableRequests,
                    PerMinute(unavailableRequests, Clock::now() - start), loadBefore.c_str(), Load().c_str());
        PrintRequestBreakdown("503", service.Requests(), requests);
        if (!WaitForDownloaded(label, program, ClipTotal(service), 1s)) return false;
        std::this_thread::sleep_for(5s);
        boxes = watch.Count();
    }
    std::printf("%s: %zu boxes\n", label, boxes);
    PrintOutageLog(label, program.Log(), logFrom);
    size_t whole = 0;
    for (const fs::path& file : FilesBelow(program.Folder() / "downloads")) {
        whole += fs::file_size(file) == options.data.mediaSize && HoldsGeneratedBytes(file, options.data.mediaSize);
    }
    std::printf("%s: %zu of %d clips arrived whole\n", label, whole, options.data.clipsPerShot);
    if (!StopDownload(program, setup.driver, window)) return false;
    return Close(label, program, setup.driver, window, logBefore);
}

// One file (or with fileList, one clip's file list) that always fails while
// the service serves the rest.
bool FailingFileRun(int minutes, int status, bool fileList) {
    Setup setup(ServiceOptions(6), true);
    FakeCloudService& service = setup.service;
    ProgramRun& program = setup.program;
    service.ChangeData([](FakeCloudData& data) { data.PublishAllBut(0); });
    const FakeClip clip = service.Data().shots.at(3).clips.front();
    const std::string clipNumber = std::to_string(clip.number);
    std::string failing;
    if (fileList) {
        service.SetFault({FakeRoute::FileFeed, 0, clipNumber}, FakeFault{status});
        failing = "/rest/clips/" + clipNumber + "/atom";
    } else {
        service.SetFault({FakeRoute::File, 0, clip.MainMedia()->name}, FakeFault{status});
        failing = "/files/" + clipNumber + "/" + clip.MainMedia()->name;
    }
    const auto requestsForFile = [&] {
        const std::vector<RecordedRequest> requests = service.Requests();
        return static_cast<size_t>(std::count_if(
            requests.begin(), requests.end(), [&](const RecordedRequest& request) { return request.path == failing; }));
    };
    const char* label = fileList ? "failing file list" : "failing file";
    std::printf("%s: 6 shots (%zu clips), auto download on, %s answered %d for ever\n", label, ClipTotal(service),
                failing.c_str(), status);
    DisplayDriver::WindowId window = 0;
    size_t logBefore = 0;
    if (!StartAndList(label, program, setup.display, setup.driver, service, window, logBefore)) return false;
    if (!StartDownload(program, setup.driver, window, logBefore)) return false;
    const auto start = Clock::now();
    size_t boxes = 0;
    {
        BoxWatch watch(setup.display.Name());
        size_t requestsBefore = requestsForFile();
        for (int minute = 1; minute <= minutes && program.Running(); ++minute) {
            std::this_thread::sleep_until(start + std::chrono::minutes(minute));
            const size_t requests = requestsForFile();
            std::printf("%s: minute %d: %zu of 6 shots downloaded, %zu in error, %zu of %zu clips downloaded, %zu "
                        "requests for the file; %s\n",
                        label, minute, CountOf(program, "SELECT COUNT(*) FROM Shot WHERE Status = 3"),
                        CountOf(program, "SELECT COUNT(*) FROM Shot WHERE Status = 6"), DownloadedClips(program),
                        ClipTotal(service), requests - requestsBefore, Load().c_str());
            requestsBefore = requests;
        }
        boxes = watch.Count();
    }
    // Auto download may have asked for it before the download was seen started.
    std::printf("%s: %zu boxes; %zu requests for the file since the program started\n", label, boxes,
                requestsForFile());
    PrintOutageLog(label, program.Log(), logBefore);
    if (!StopDownload(program, setup.driver, window)) return false;
    return Close(label, program, setup.driver, window, logBefore);
}

// Whether the request asks for a clip's file list (/rest/clips/N/atom).
bool IsFileList(const RecordedRequest& request) {
    const std::string prefix = "/rest/clips/";
    const std::string suffix = "/atom";
    return request.path.size() > prefix.size() + suffix.size() && request.path.rfind(prefix, 0) == 0 &&
           request.path.compare(request.path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsFile(const RecordedRequest& request) { return request.path.rfind("/files/", 0) == 0; }

// Whether a clip's main media has begun to arrive below the folder.
bool MainMediaArrived(const fs::path& downloads) {
    for (const fs::path& file : FilesBelow(downloads)) {
        std::error_code error;
        const uintmax_t size = fs::file_size(file, error);
        if (!error && size > 0 && file.filename().string().find(".MP4") != std::string::npos) return true;
    }
    return false;
}

// Files of about 1.2 MiB/s each: a clip of a few MiB takes a few seconds.
FakeFault PacedFiles() {
    FakeFault throttle;
    throttle.transfer = HttpFault::Throttle;
    throttle.throttleChunk = 64 * 1024;
    throttle.delay = 50ms;
    return throttle;
}

// What a storm fails: every file, or every clip's file list.
struct StormTarget {
    FakeRoute route;
    const char* label;
    const char* what;
};

constexpr StormTarget FileStorm{FakeRoute::File, "file storm", "every file"};
constexpr StormTarget FileListStorm{FakeRoute::FileFeed, "file list storm", "every clip's file list"};

// Every file (or every clip's file list) answers `status` for a while once
// the download is under way, while the rest answers; then it is served again.
bool StormRun(const StormTarget& target, int status, std::chrono::seconds storm) {
    constexpr int Shots = 8;
    constexpr auto After = 5min;
    FakeCloudService::Options options = ServiceOptions(Shots);
    options.data.mediaSize = uint64_t{4} << 20;
    Setup setup(options, true);
    FakeCloudService& service = setup.service;
    ProgramRun& program = setup.program;
    service.ChangeData([](FakeCloudData& data) { data.PublishAllBut(0); });
    // A clip takes a few seconds, so that the download is under way when the
    // storm begins, and what is in flight then ends soon.
    const FakeFault throttle = PacedFiles();
    service.SetFault({FakeRoute::File}, throttle);
    const char* label = target.label;
    std::printf("%s: %d shots (%zu clips of %llu MiB), auto download on; once a main media's bytes arrive, %s "
                "answered %d for %lld s while the rest answers\n",
                label, Shots, ClipTotal(service), static_cast<unsigned long long>(options.data.mediaSize >> 20),
                target.what, status, static_cast<long long>(storm.count()));

    DisplayDriver::WindowId window = 0;
    size_t logBefore = 0;
    if (!StartAndList(label, program, setup.display, setup.driver, service, window, logBefore)) return false;
    BoxWatch watch(setup.display.Name(), &program, target.route == FakeRoute::File ? "file-storm" : "file-list-storm");
    if (!StartDownload(program, setup.driver, window, logBefore)) return false;
    const auto downloadStarted = Clock::now();
    const fs::path downloads = program.Folder() / "downloads";
    if (!WaitFor([&] { return MainMediaArrived(downloads) || !program.Running(); }, 3min, 100ms) ||
        !program.Running()) {
        return Fail("no main media began", program);
    }
    service.SetFault({target.route}, FakeFault{status});
    const auto start = Clock::now();
    std::printf("%s: the storm begins %.1f s after the download started, %zu shots downloaded; %s\n", label,
                Seconds(start - downloadStarted), DownloadedShots(program), Load().c_str());

    NewRequests requests(service);
    NewLogLines logLines(program);
    size_t boxesBefore = watch.Count();
    bool stormOver = false;
    Clock::time_point stormEnded{};
    Clock::time_point everyShot{};
    const auto poll = [&] {
        if (!stormOver && Clock::now() - start >= storm) {
            if (target.route == FakeRoute::File) {
                service.SetFault({FakeRoute::File}, throttle);
            } else {
                service.ClearFault({target.route});
            }
            stormOver = true;
            stormEnded = Clock::now();
            std::printf("%s: %s served again at %.1f s\n", label, target.what, Seconds(stormEnded - start));
        }
        if (!stormOver || DownloadedShots(program) < Shots) return false;
        everyShot = Clock::now();
        return true;
    };
    const auto inError = [&] { return CountOf(program, "SELECT COUNT(*) FROM Shot WHERE Status = 6"); };
    const auto report = [&](int minute, double seconds) {
        const std::vector<RecordedRequest> fresh = requests.Take();
        size_t files = 0;
        size_t media = 0;
        size_t lists = 0;
        for (const RecordedRequest& request : fresh) {
            lists += IsFileList(request);
            if (!IsFile(request)) continue;
            ++files;
            media += request.path.find(".MP4") != std::string::npos;
        }
        const NewLogLines::Counts counts = logLines.Take();
        const size_t boxes = watch.Count();
        std::printf("%s: minute %d (%.0f s, %s): %zu of %d shots downloaded, %zu in error; %zu file requests (%zu of a "
                    "main media), %zu file list requests, %zu other requests; %zu WARN, %zu ERROR lines; %zu boxes; "
                    "%s\n",
                    label, minute, seconds, seconds <= Seconds(storm) + 1.0 ? "storm" : "after the storm",
                    DownloadedShots(program), Shots, inError(), files, media, lists, fresh.size() - files - lists,
                    counts.warnings, counts.errors, boxes - boxesBefore, Load().c_str());
        boxesBefore = boxes;
    };
    const int minutes = static_cast<int>((storm + After + 59s) / 60s);
    ReportEachMinute(program, start, minutes, poll, report);
    if (everyShot != Clock::time_point{}) {
        std::printf("%s: every shot downloaded %.1f s after the storm ended, %zu in error\n", label,
                    Seconds(everyShot - stormEnded), inError());
    } else {
        std::printf("%s: %zu of %d shots downloaded, %zu in error, %.0f s after the storm ended\n", label,
                    DownloadedShots(program), Shots, inError(), stormOver ? Seconds(Clock::now() - stormEnded) : 0.0);
    }
    PrintBoxes(label, watch, program.Log(), logBefore);
    PrintOutageLog(label, program.Log(), logBefore);
    if (DownloadRuns(program) && !StopDownload(program, setup.driver, window)) return false;
    return Close(label, program, setup.driver, window, logBefore);
}

// The published shots of the service that the program has not downloaded.
size_t PublishedNotDownloaded(const FakeCloudService& service, ProgramRun& program) {
    const std::set<int32_t> downloaded = DownloadedShotNumbers(program);
    size_t missing = 0;
    for (const FakeShot& shot : service.Data().shots) missing += shot.published && downloaded.count(shot.number) == 0;
    return missing;
}

// The shots registered: those with a clip in the database.
size_t RegisteredShots(ProgramRun& program) { return CountOf(program, "SELECT COUNT(DISTINCT ShotID) FROM Clip"); }

// Every call (each REST route, the login included) answers 503 from when
// that many shots are registered, for that long, while the files are
// served; auto download on. The log's lines in the outage's first 10 s and
// first 2 minutes, a line a minute, and when every shot is registered and
// every published shot downloaded after it.
bool CallsOutageRun(std::chrono::seconds outage, int shots, int atRegistered) {
    constexpr auto After = 10min;
    constexpr auto FirstLook = 10s;
    constexpr auto SecondLook = 2min;
    Setup setup(ServiceOptions(shots), true);
    FakeCloudService& service = setup.service;
    ProgramRun& program = setup.program;
    const char* label = "calls outage";
    size_t published = 0;
    for (const FakeShot& shot : service.Data().shots) published += shot.published.has_value();
    std::printf("%s: %d shots (%zu published, %zu clips), auto download on; every call answered 503 for %lld s from "
                "when %d shots are registered, the files served\n",
                label, shots, published, ClipTotal(service), static_cast<long long>(outage.count()), atRegistered);

    DisplayDriver::WindowId window = 0;
    size_t logBefore = 0;
    if (!StartAndList(label, program, setup.display, setup.driver, service, window, logBefore)) return false;
    BoxWatch watch(setup.display.Name(), &program, "calls-outage");
    // Begun from a watch: the registration passes the count while the hold button is still held.
    const auto pressed = Clock::now();
    Clock::time_point start{};
    size_t registeredThen = 0;
    size_t logFrom = 0;
    OnceCounted outageStart([&program] { return RegisteredShots(program); }, atRegistered, [&](size_t registered) {
        logFrom = program.Log().size();
        service.BeginOutage(FakeFault{503}, FakeOutageScope::Calls);
        start = Clock::now();
        registeredThen = registered;
    });
    if (!StartDownload(program, setup.driver, window, logBefore)) return false;
    if (!WaitFor([&] { return outageStart.Done() || !program.Running(); }, 10min, 20ms) || !program.Running()) {
        return Fail("the shots were not registered", program);
    }
    std::printf("%s: the outage began %.1f s after the hold button was pressed, at %zu shots registered; %zu "
                "downloaded now; %s\n",
                label, Seconds(start - pressed), registeredThen, DownloadedShots(program), Load().c_str());

    NewRequests requests(service);
    NewLogLines logLines(program);
    size_t boxesBefore = watch.Count();
    bool firstLooked = false;
    bool secondLooked = false;
    const auto look = [&](const char* when) {
        char text[64];
        std::snprintf(text, sizeof text, "%s: the outage's %s", label, when);
        PrintOutageLog(text, program.Log(), logFrom);
        std::printf("%s: %zu boxes; %zu shots registered\n", text, watch.Count(), RegisteredShots(program));
    };
    bool outageOver = false;
    Clock::time_point outageEnded{};
    Clock::time_point everyShotRegistered{};
    Clock::time_point everyShotDownloaded{};
    const auto poll = [&] {
        const auto now = Clock::now();
        if (!firstLooked && now - start >= FirstLook) {
            firstLooked = true;
            look("first 10 s");
        }
        if (!secondLooked && (now - start >= SecondLook || (outageOver && !secondLooked))) {
            secondLooked = true;
            look(now - start >= SecondLook ? "first 2 minutes" : "whole span (shorter than 2 minutes)");
        }
        if (!outageOver && now - start >= outage) {
            service.EndOutage();
            outageOver = true;
            outageEnded = now;
            std::printf("%s: the calls answer again at %.1f s: %zu shots registered, %zu downloaded\n", label,
                        Seconds(outageEnded - start), RegisteredShots(program), DownloadedShots(program));
        }
        if (!outageOver) return false;
        if (everyShotRegistered == Clock::time_point{} && RegisteredShots(program) >= static_cast<size_t>(shots)) {
            everyShotRegistered = Clock::now();
            std::printf("%s: every shot registered %.1f s after the outage ended\n", label,
                        Seconds(everyShotRegistered - outageEnded));
        }
        if (everyShotDownloaded == Clock::time_point{} && PublishedNotDownloaded(service, program) == 0) {
            everyShotDownloaded = Clock::now();
            std::printf("%s: every published shot downloaded %.1f s after the outage ended\n", label,
                        Seconds(everyShotDownloaded - outageEnded));
        }
        return everyShotRegistered != Clock::time_point{} && everyShotDownloaded != Clock::time_point{};
    };
    const auto report = [&](int minute, double seconds) {
        const std::vector<RecordedRequest> fresh = requests.Take();
        const size_t files = static_cast<size_t>(std::count_if(fresh.begin(), fresh.end(), IsFile));
        const NewLogLines::Counts counts = logLines.Take();
        const size_t boxes = watch.Count();
        std::printf("%s: minute %d (%.0f s, %s): %zu of %d shots registered, %zu downloaded, %zu in error; %zu calls, "
                    "%zu file requests; %zu WARN, %zu ERROR lines; %zu boxes; %s\n",
                    label, minute, seconds, outageOver ? "after the outage" : "outage", RegisteredShots(program),
                    shots, DownloadedShots(program), CountOf(program, "SELECT COUNT(*) FROM Shot WHERE Status = 6"),
                    fresh.size() - files, files, counts.warnings, counts.errors, boxes - boxesBefore, Load().c_str());
        boxesBefore = boxes;
    };
    const int minutes = static_cast<int>((outage + After + 59s) / 60s);
    ReportEachMinute(program, start, minutes, poll, report);
    if (!outageOver) service.EndOutage();
    if (everyShotRegistered == Clock::time_point{}) {
        std::printf("%s: %zu of %d shots registered %.0f s after the outage ended\n", label, RegisteredShots(program),
                    shots, outageOver ? Seconds(Clock::now() - outageEnded) : 0.0);
    }
    if (everyShotDownloaded == Clock::time_point{}) {
        std::printf("%s: %zu published shots not downloaded %.0f s after the outage ended\n", label,
                    PublishedNotDownloaded(service, program), outageOver ? Seconds(Clock::now() - outageEnded) : 0.0);
    }
    PrintBoxes(label, watch, program.Log(), logBefore);
    PrintOutageLog(label, program.Log(), logFrom);
    if (DownloadRuns(program) && !StopDownload(program, setup.driver, window)) return false;
    return Close(label, program, setup.driver, window, logBefore);
}

// A download row without an upload date: empty, or NULL while its look-up waits for an answer.
constexpr const char* WithoutUploadDate = "UploadDate IS NULL OR UploadDate = ''";

// The shots whose download row has no upload date, by number.
std::vector<int32_t> ShotsWithoutUploadDate(ProgramRun& program) {
    std::vector<int32_t> numbers;
    for (const std::string& name : QueryColumn(program.Folder() / "ProxyDB.sqlite",
                                               std::string("SELECT Name FROM DownloadShot WHERE ") + WithoutUploadDate)) {
        numbers.push_back(std::atoi(name.substr(name.rfind('/') + 1).c_str()));
    }
    return numbers;
}

// Opens the download monitor panel through the drawer menu, as a person
// does; whether the menu opened and slid away again.
bool ShowDownloadMonitor(DisplayDriver& driver, DisplayDriver::WindowId window) {
    driver.Click(window, MenuButtonX, MenuButtonY);
    if (!WaitFor([&] { return MenuIsOpen(driver.Grab(window)); }, 60s)) return false;
    driver.Click(window, MenuItemX, MenuItemY(DownloadMonitorMenuIndex));
    return WaitFor([&] { return MenuIsGone(driver.Grab(window)); }, 60s);
}

// The window's picture once three grabs a moment apart agree (or after 10 s),
// kept as <current folder>/bench_program-panels/<name>.png: its file name, or
// "" when it could not be kept.
std::string PhotographWindow(DisplayDriver& driver, DisplayDriver::WindowId window, const std::string& name) {
    QImage last = driver.Grab(window);
    int equalInARow = 0;
    WaitFor(
        [&] {
            QImage next = driver.Grab(window);
            equalInARow = next == last ? equalInARow + 1 : 0;
            last = std::move(next);
            return equalInARow >= 2;
        },
        10s, 300ms);
    const fs::path folder = fs::absolute("bench_program-panels");
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path file = folder / (name + ".png");
    return !last.isNull() && last.save(QString::fromStdString(file.string()), "PNG") ? file.string() : "";
}

// The shot feed (its pages and its look-ups by global shot id) answers 503
// for a while once the download is under way, while the clips' calls and
// the files answer; files paced so that shots are downloaded during it.
// The download rows without an upload date as the shots are downloaded,
// and two minutes after every shot is downloaded and the feed answers. The
// download monitor panel is opened shortly before the feed answers again and
// photographed in the outage's last seconds and at the end: its rows fill in
// as the look-ups answer.
bool FeedOutageRun(std::chrono::seconds outage, int shots) {
    constexpr auto Settle = 2min;
    constexpr auto PanelShownBefore = 20s;
    constexpr auto PanelPhotographedBefore = 10s;
    constexpr auto Longest = 30min;
    FakeCloudService::Options options = ServiceOptions(shots);
    options.data.mediaSize = uint64_t{4} << 20;
    Setup setup(options, true);
    FakeCloudService& service = setup.service;
    ProgramRun& program = setup.program;
    service.ChangeData([](FakeCloudData& data) { data.PublishAllBut(0); });
    // About 640 KiB/s: a clip takes several seconds, so that shots are downloaded all through the outage.
    FakeFault throttle = PacedFiles();
    throttle.delay = 100ms;
    service.SetFault({FakeRoute::File}, throttle);
    const FakeCloudData data = service.Data();
    size_t severalClips = 0;
    for (const FakeShot& shot : data.shots) severalClips += shot.clips.size() > 1;
    const char* label = "feed outage";
    std::printf("%s: %d shots (%zu of several clips, %zu clips of %llu MiB), auto download on; once a main media's "
                "bytes arrive, the shot feed (pages and look-ups) answered 503 for %lld s while the clips' calls and "
                "the files answer\n",
                label, shots, severalClips, ClipTotal(service),
                static_cast<unsigned long long>(options.data.mediaSize >> 20), static_cast<long long>(outage.count()));

    DisplayDriver::WindowId window = 0;
    size_t logBefore = 0;
    if (!StartAndList(label, program, setup.display, setup.driver, service, window, logBefore)) return false;
    BoxWatch watch(setup.display.Name(), &program, "feed-outage");
    if (!StartDownload(program, setup.driver, window, logBefore)) return false;
    const auto downloadStarted = Clock::now();
    const fs::path downloads = program.Folder() / "downloads";
    if (!WaitFor([&] { return MainMediaArrived(downloads) || !program.Running(); }, 3min, 100ms) ||
        !program.Running()) {
        return Fail("no main media began", program);
    }
    const size_t logFrom = program.Log().size();
    service.SetFault({FakeRoute::ShotFeed}, FakeFault{503});
    const auto start = Clock::now();
    std::printf("%s: the outage begins %.1f s after the download started: %zu shots registered, %zu downloaded; %s\n",
                label, Seconds(start - downloadStarted), RegisteredShots(program), DownloadedShots(program),
                Load().c_str());

    const auto rows = [&] { return CountOf(program, "SELECT COUNT(*) FROM DownloadShot"); };
    const auto emptyRows = [&] {
        return CountOf(program, (std::string("SELECT COUNT(*) FROM DownloadShot WHERE ") + WithoutUploadDate).c_str());
    };
    const auto printRows = [&](const char* when) {
        std::printf("%s: %s (%.0f s): %zu of %d shots downloaded; %zu download rows, %zu without an upload date:",
                    label, when, Seconds(Clock::now() - start), DownloadedShots(program), shots, rows(), emptyRows());
        for (const int32_t number : ShotsWithoutUploadDate(program)) {
            const FakeShot* shot = data.FindShot(number);
            std::printf(" %d (%zu clips)", static_cast<int>(number), shot != nullptr ? shot->clips.size() : size_t{0});
        }
        std::printf("\n");
    };
    NewRequests requests(service);
    NewLogLines logLines(program);
    size_t boxesBefore = watch.Count();
    bool outageOver = false;
    bool panelShown = false;
    bool panelPhotographed = false;
    Clock::time_point outageEnded{};
    Clock::time_point everyShot{};
    const auto photographPanel = [&](const char* when, const char* name) {
        const std::string picture = PhotographWindow(setup.driver, window, name);
        std::printf("%s: the download monitor panel %s (%.0f s): %s\n", label, when, Seconds(Clock::now() - start),
                    picture.empty() ? "no picture kept" : picture.c_str());
    };
    const auto poll = [&] {
        if (!panelShown && Clock::now() - start >= outage - PanelShownBefore) {
            panelShown = true;
            std::printf("%s: the download monitor panel opened at %.0f s: %s\n", label, Seconds(Clock::now() - start),
                        ShowDownloadMonitor(setup.driver, window) ? "shown" : "the menu did not answer");
        }
        if (!panelPhotographed && Clock::now() - start >= outage - PanelPhotographedBefore) {
            panelPhotographed = true;
            photographPanel("in the outage's last seconds", "feed-outage-download-monitor-1");
        }
        if (!outageOver && Clock::now() - start >= outage) {
            service.ClearFault({FakeRoute::ShotFeed});
            outageOver = true;
            outageEnded = Clock::now();
            printRows("the shot feed answers again");
        }
        if (everyShot == Clock::time_point{} && DownloadedShots(program) >= static_cast<size_t>(shots)) {
            everyShot = Clock::now();
            printRows("every shot downloaded");
        }
        return outageOver && everyShot != Clock::time_point{} && Clock::now() - std::max(outageEnded, everyShot) >= Settle;
    };
    const auto report = [&](int minute, double seconds) {
        const std::vector<RecordedRequest> fresh = requests.Take();
        size_t pages = 0;
        size_t looks = 0;
        for (const RecordedRequest& request : fresh) {
            if (request.path != "/rest/shots/atom") continue;
            const bool page = IsFeedPage(request);
            pages += page;
            looks += !page;
        }
        const NewLogLines::Counts counts = logLines.Take();
        const size_t boxes = watch.Count();
        std::printf("%s: minute %d (%.0f s, %s): %zu of %d shots downloaded, %zu in error; %zu download rows, %zu "
                    "without an upload date; shot feed pages %zu, look-ups %zu, %zu other requests; %zu WARN, %zu "
                    "ERROR lines; %zu boxes; %s\n",
                    label, minute, seconds, outageOver ? "after the outage" : "outage", DownloadedShots(program),
                    shots, CountOf(program, "SELECT COUNT(*) FROM Shot WHERE Status = 6"), rows(), emptyRows(), pages,
                    looks, fresh.size() - pages - looks, counts.warnings, counts.errors, boxes - boxesBefore,
                    Load().c_str());
        boxesBefore = boxes;
    };
    ReportEachMinute(program, start, static_cast<int>(Longest / 1min), poll, report);
    if (!outageOver) service.ClearFault({FakeRoute::ShotFeed});
    printRows(everyShot != Clock::time_point{} ? "two minutes after every shot was downloaded and the feed answered"
                                               : "at the end, not every shot downloaded");
    photographPanel("at the end", "feed-outage-download-monitor-2");
    // The look-ups by global shot id, as the log names them.
    size_t lookUpLines = 0;
    std::istringstream lines(program.Log().substr(std::min(logFrom, program.Log().size())));
    for (std::string line; std::getline(lines, line);) {
        if (line.find("[WARN ]") == std::string::npos && line.find("[ERROR]") == std::string::npos) continue;
        if (line.find("GlobalShotID=") == std::string::npos && line.find("global_shot_id=") == std::string::npos &&
            line.find("UploadDateFill.") == std::string::npos) {
            continue;
        }
        ++lookUpLines;
        std::printf("%s: log (look-up): %s\n", label, line.c_str());
    }
    std::printf("%s: %zu WARN/ERROR lines of the look-ups by global shot id\n", label, lookUpLines);
    PrintBoxes(label, watch, program.Log(), logBefore);
    PrintOutageLog(label, program.Log(), logFrom);
    if (DownloadRuns(program) && !StopDownload(program, setup.driver, window)) return false;
    return Close(label, program, setup.driver, window, logBefore);
}

// A minute's requests of a refused account: logins, shot feed pages (and
// the highest page asked) and the rest.
struct AccountRequests {
    size_t logins = 0;
    size_t feedPages = 0;
    int highestPage = 0;
    size_t others = 0;

    explicit AccountRequests(const std::vector<RecordedRequest>& requests) {
        for (const RecordedRequest& request : requests) {
            if (request.path == "/rest/services") {
                ++logins;
            } else if (IsFeedPage(request)) {
                ++feedPages;
                highestPage = std::max(highestPage, FeedPageOf(request));
            } else {
                ++others;
            }
        }
    }
};

// The password changed on the service before the program starts: start
// pressed, the box closed, start pressed again, then three minutes.
bool RefusedLoginRun(bool autoDownload) {
    constexpr int Shots = 100;
    constexpr int Minutes = 3;
    Setup setup(ServiceOptions(Shots), autoDownload);
    FakeCloudService& service = setup.service;
    ProgramRun& program = setup.program;
    service.SetPassword(service.GetOptions().password + "-changed");
    const char* label = "refused login";
    std::printf("%s: %d shots in pages of %d, auto download %s; the account's password changed on the service before "
                "the program starts\n",
                label, Shots, ShotsPerServicePage, autoDownload ? "on" : "off");

    const size_t logBefore = program.Log().size();
    BoxWatch watch(setup.display.Name(), &program, "refused-login");
    const DisplayDriver::WindowId window = StartAndFindWindow(program, setup.display.Name(), setup.driver);
    if (window == 0) return Fail("no window", program);
    // A box of the failed login at the start is closed before start is pressed.
    WaitFor([&] { return watch.Count() > 0 || !program.Running(); }, 30s);
    std::this_thread::sleep_for(2s);
    std::printf("%s: window shown, %zu boxes and %zu requests before start is pressed; %s\n", label, watch.Count(),
                service.Requests().size(), Load().c_str());

    NewRequests requests(service);
    NewLogLines logLines(program);
    const auto start = Clock::now();
    size_t boxesBefore = watch.Count();
    // One hold, then up to 20 s for the download manager to start or a box
    // to come: a program that answers neither must not hold up the minutes.
    const auto pressStart = [&](const char* which) {
        const size_t boxes = watch.Count();
        const size_t starts = DownloadManagerStarts(program, 0);
        setup.driver.Click(window, HoldButtonX, HoldButtonY, HoldTime);
        WaitFor([&] { return watch.Count() > boxes || DownloadManagerStarts(program, 0) > starts || !program.Running(); },
                20s);
        std::printf("%s: start pressed (%s) at %.1f s: %s\n", label, which, Seconds(Clock::now() - start),
                    DownloadManagerStarts(program, 0) > starts ? "the download manager started"
                    : watch.Count() > boxes                    ? "a box came"
                    : !program.Running()                       ? "the program ended"
                                                               : "no answer within 20 s");
        return boxes;
    };
    const size_t boxesBeforePress = pressStart("first");
    const auto pressed = Clock::now();
    // Followed while the minutes are counted: a box after the press (30 s
    // at most), closed by the watch, then start pressed again unless the
    // download still runs.
    std::optional<Clock::time_point> boxCame;
    bool followed = false;
    const auto follow = [&] {
        if (followed) return false;
        if (!boxCame && watch.Count() > boxesBeforePress) boxCame = Clock::now();
        if (!boxCame && Clock::now() - pressed < 30s) return false;
        if (boxCame && Clock::now() - *boxCame < 2s) return false;
        followed = true;
        if (!boxCame) std::printf("%s: no box within 30 s of the press\n", label);
        if (DownloadRuns(program)) {
            std::printf("%s: the download still runs: start is not pressed again\n", label);
        } else {
            pressStart("again");
        }
        return false;
    };

    size_t total = 0;
    int highestPage = 0;
    NewLogLines::Counts lines;
    const auto report = [&](int minute, double seconds) {
        const std::vector<RecordedRequest> fresh = requests.Take();
        const AccountRequests kinds(fresh);
        const NewLogLines::Counts counts = logLines.Take();
        const size_t boxes = watch.Count();
        std::printf("%s: minute %d (%.0f s): %zu requests: %zu logins, %zu feed pages (highest page %d), %zu others; "
                    "%zu WARN, %zu ERROR lines; %zu boxes; download manager %s; %s\n",
                    label, minute, seconds, fresh.size(), kinds.logins, kinds.feedPages, kinds.highestPage,
                    kinds.others, counts.warnings, counts.errors, boxes - boxesBefore,
                    DownloadRuns(program) ? "running" : "stopped", Load().c_str());
        boxesBefore = boxes;
        total += fresh.size();
        highestPage = std::max(highestPage, kinds.highestPage);
        lines.warnings += counts.warnings;
        lines.errors += counts.errors;
    };
    ReportEachMinute(program, start, Minutes, follow, report);
    const double elapsed = Seconds(Clock::now() - start);
    std::printf("%s: over %.0f s from the first press: %.1f requests a minute, feed pages up to %d asked (the feed has "
                "%d), %zu WARN and %zu ERROR lines, %zu boxes since the program started\n",
                label, elapsed, 60.0 * static_cast<double>(total) / elapsed, highestPage,
                (Shots + ShotsPerServicePage - 1) / ShotsPerServicePage, lines.warnings, lines.errors, watch.Count());
    PrintBoxes(label, watch, program.Log(), logBefore);
    PrintOutageLog(label, program.Log(), logBefore);
    if (DownloadRuns(program) && !StopDownload(program, setup.driver, window)) return false;
    return Close(label, program, setup.driver, window, logBefore);
}

// The service out (503 to everything) at the start; a minute after the
// outage is told, it answers but refuses the account.
bool OutageThenRefusalRun() {
    constexpr int Shots = 100;
    constexpr int Minutes = 3;
    Setup setup(ServiceOptions(Shots), true);
    FakeCloudService& service = setup.service;
    ProgramRun& program = setup.program;
    service.BeginOutage(FakeFault{503});
    const char* label = "outage then refusal";
    std::printf("%s: %d shots, auto download on, the download not started; every request answered 503 at the "
                "start\n",
                label, Shots);

    const size_t logBefore = program.Log().size();
    BoxWatch watch(setup.display.Name(), &program, "outage-then-refusal");
    const DisplayDriver::WindowId window = StartAndFindWindow(program, setup.display.Name(), setup.driver);
    if (window == 0) return Fail("no window", program);
    const auto shown = Clock::now();
    NewRequests requests(service);
    NewLogLines logLines(program);
    if (WaitFor([&] { return watch.Count() > 0 || !program.Running(); }, 2min)) {
        std::printf("%s: the outage told by a box %.1f s after the window was shown\n", label,
                    Seconds(Clock::now() - shown));
    } else {
        std::printf("%s: no box within two minutes of the outage\n", label);
    }
    std::this_thread::sleep_for(60s);
    const AccountRequests outage(requests.Take());
    const NewLogLines::Counts outageLines = logLines.Take();
    std::printf("%s: the outage, %.0f s: %zu logins, %zu requests in all; %zu WARN, %zu ERROR lines; %zu boxes\n",
                label, Seconds(Clock::now() - shown), outage.logins,
                outage.logins + outage.feedPages + outage.others, outageLines.warnings, outageLines.errors,
                watch.Count());

    // Changed first: no request gets in with the old password.
    service.SetPassword(service.GetOptions().password + "-changed");
    service.EndOutage();
    const auto refused = Clock::now();
    const size_t boxesAtRefusal = watch.Count();
    std::printf("%s: the service answers but refuses the account from %.1f s after the window was shown\n", label,
                Seconds(refused - shown));
    // The first WARN or ERROR line after the refusal began, and when it came.
    const size_t logAtRefusal = program.Log().size();
    std::string firstLine;
    double firstLineAfter = 0;
    const auto poll = [&] {
        if (!firstLine.empty()) return false;
        const std::string log = program.Log();
        std::istringstream lines(log.substr(std::min(logAtRefusal, log.size())));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("[WARN ]") == std::string::npos && line.find("[ERROR]") == std::string::npos) continue;
            firstLine = line;
            firstLineAfter = Seconds(Clock::now() - refused);
            break;
        }
        return false;
    };
    size_t boxesBefore = boxesAtRefusal;
    const auto report = [&](int minute, double seconds) {
        const AccountRequests kinds(requests.Take());
        const NewLogLines::Counts counts = logLines.Take();
        const size_t boxes = watch.Count();
        std::printf("%s: refused, minute %d (%.0f s): %zu logins, %zu requests in all; %zu WARN, %zu ERROR lines; %zu "
                    "boxes; %s\n",
                    label, minute, seconds, kinds.logins, kinds.logins + kinds.feedPages + kinds.others,
                    counts.warnings, counts.errors, boxes - boxesBefore, Load().c_str());
        boxesBefore = boxes;
    };
    ReportEachMinute(program, refused, Minutes, poll, report);
    const std::vector<SeenBox> boxes = watch.Seen();
    const double refusedAt = Seconds(refused - watch.Began());
    if (boxes.size() > boxesAtRefusal) {
        std::printf("%s: a box came %.1f s after the refusal began (picture %s)\n", label,
                    boxes[boxesAtRefusal].seconds - refusedAt,
                    boxes[boxesAtRefusal].picture.empty() ? "none" : boxes[boxesAtRefusal].picture.c_str());
    } else {
        std::printf("%s: no box in the %d minutes after the refusal began\n", label, Minutes);
    }
    if (!firstLine.empty()) {
        std::printf("%s: the first WARN/ERROR line after the refusal began, within %.0f s: %s\n", label,
                    firstLineAfter, firstLine.c_str());
    } else {
        std::printf("%s: no WARN/ERROR line in the %d minutes after the refusal began\n", label, Minutes);
    }
    PrintBoxes(label, watch, program.Log(), logBefore);
    PrintOutageLog(label, program.Log(), logBefore);
    return Close(label, program, setup.driver, window, logBefore);
}

// An option with a number after it, taken out of the arguments; false when
// the number is missing (value stays as it was when the option is absent).
bool TakeValue(std::vector<std::string>& args, const char* option, int& value) {
    const auto found = std::find(args.begin(), args.end(), option);
    if (found == args.end()) return true;
    if (found + 1 == args.end()) return false;
    value = std::atoi((found + 1)->c_str());
    args.erase(found, found + 2);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Lines as they come, also into a file: the long run is watched while it runs.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto number = [&](size_t index, int otherwise) {
        return index < args.size() ? std::atoi(args[index].c_str()) : otherwise;
    };
    if (!args.empty() && args.front() == "--idle-memory") {
        return IdleMemoryRun(std::chrono::seconds(number(1, 3600)), std::chrono::seconds(std::max(1, number(2, 30))),
                             number(3, 120))
                   ? 0
                   : 1;
    }
    if (!args.empty() && args.front() == "--first-minutes") {
        FirstMinutesPlan plan;
        const auto churn = std::find(args.begin(), args.end(), "--churn-newest");
        if (churn != args.end()) {
            if (args.end() - churn < 3) return 2;
            plan.churnTurns = std::max(1, std::atoi((churn + 1)->c_str()));
            plan.churnAtDownloaded = std::max(0, std::atoi((churn + 2)->c_str()));
            args.erase(churn, churn + 3);
        }
        plan.feedTotals = std::find(args.begin(), args.end(), "--no-totals") == args.end();
        args.erase(std::remove(args.begin(), args.end(), "--no-totals"), args.end());
        const auto newest = std::find(args.begin(), args.end(), "--delete-newest");
        if (newest != args.end()) {
            if (args.end() - newest < 3) return 2;
            plan.deletedNewest = std::max(1, std::atoi((newest + 1)->c_str()));
            plan.deleteAtDownloaded = std::max(0, std::atoi((newest + 2)->c_str()));
            args.erase(newest, newest + 3);
        }
        plan.minutes = std::max(1, number(1, 5));
        plan.shots = number(2, 3000);
        plan.answerDelayMs = std::max(0, number(3, 0));
        plan.deletedOldest = std::max(0, number(4, 0));
        plan.publishMinute = std::max(0, number(5, 0));
        return FirstMinutesRun(plan) ? 0 : 1;
    }
    if (!args.empty() && args.front() == "--failing-page") {
        const bool autoDownload = std::find(args.begin(), args.end(), "--auto") != args.end();
        const bool twoPages = std::find(args.begin(), args.end(), "--two") != args.end();
        args.erase(std::remove(args.begin(), args.end(), "--auto"), args.end());
        args.erase(std::remove(args.begin(), args.end(), "--two"), args.end());
        int status = 0;
        if (!TakeValue(args, "--status", status)) return 2;
        int page = 3;
        if (!TakeValue(args, "--page", page) || page < (twoPages ? 2 : 1)) return 2;
        return FailingPageRun(std::max(1, number(1, 4)), autoDownload, twoPages, status, page) ? 0 : 1;
    }
    if (!args.empty() && args.front() == "--file-storm") {
        if (args.size() < 3) return 2;
        return StormRun(FileStorm, number(1, 500), std::chrono::seconds(std::max(1, number(2, 60)))) ? 0 : 1;
    }
    if (!args.empty() && args.front() == "--refused-login") {
        return RefusedLoginRun(std::find(args.begin(), args.end(), "--auto-off") == args.end()) ? 0 : 1;
    }
    if (!args.empty() && args.front() == "--outage-then-refusal") return OutageThenRefusalRun() ? 0 : 1;
    if (!args.empty() && args.front() == "--failing-file") {
        const bool fileList = std::find(args.begin(), args.end(), "--list") != args.end();
        args.erase(std::remove(args.begin(), args.end(), "--list"), args.end());
        return FailingFileRun(std::max(1, number(1, 5)), number(2, 503), fileList) ? 0 : 1;
    }
    if (!args.empty() && args.front() == "--file-list-storm") {
        return StormRun(FileListStorm, number(1, 503), std::chrono::seconds(std::max(1, number(2, 300)))) ? 0 : 1;
    }
    if (!args.empty() && args.front() == "--calls-outage") {
        return CallsOutageRun(std::chrono::seconds(std::max(1, number(1, 180))), std::max(1, number(2, 500)),
                              std::max(0, number(3, 60)))
                   ? 0
                   : 1;
    }
    if (!args.empty() && args.front() == "--feed-outage") {
        return FeedOutageRun(std::chrono::seconds(std::max(1, number(1, 180))), std::max(1, number(2, 12))) ? 0 : 1;
    }
    if (!args.empty() && args.front() == "--outages") {
        const bool autoDownload = std::find(args.begin(), args.end(), "--auto-off") == args.end();
        args.erase(std::remove(args.begin(), args.end(), "--auto-off"), args.end());
        const int unanswered = number(1, 90);  // 0: the 503 run alone
        const bool idle = unanswered == 0 || TwoOutagesRun(std::chrono::seconds(unanswered),
                                                           std::chrono::seconds(number(2, 240)), autoDownload);
        return idle && ServiceUnavailableRun(std::chrono::seconds(number(3, 60))) ? 0 : 1;
    }
    const bool bigClips = std::find(args.begin(), args.end(), "--no-big-clips") == args.end();
    args.erase(std::remove(args.begin(), args.end(), "--no-big-clips"), args.end());
    int unpublishedPercent = -1;
    if (!TakeValue(args, "--unpublished", unpublishedPercent)) return 2;
    if (!IdleRuns(std::chrono::seconds(number(0, 60)), number(1, 120), unpublishedPercent)) return 1;
    return !bigClips || BigClipRun() ? 0 : 1;
}
