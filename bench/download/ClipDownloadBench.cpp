// Whole shots through the download manager and its clip downloaders against
// curl fetching the same files:
//
//   bench_clip_download [--size BYTES] [--shots N] [--clips N] [--parallel N]
//                       [--rounds N] [--latency MS] [--https] [--dir FOLDER]
//
// The fake cloud service (in this program) serves --shots shots (3) of
// --clips clips each (1; 0: one to four, as the fake picks them), each clip
// with its four files (clip document, icon, side file and a proxy of --size
// bytes, 256 MiB). One side is this program run again as a child
// (--manager): a manager with --parallel clip workers (3) registers the
// shots, then the time and its own CPU time (less that of the thread that
// watches the repository for the end) run from the first request until
// the repository holds the last shot as downloaded (the listener's deferred
// one-second "Downloaded" is not waited for). The other side is curl
// fetching every file of those clips, one after another with --parallel 1,
// else `curl --parallel --parallel-max N`. Rounds alternate which side goes
// first. Both run under /usr/bin/time for wall time, CPU time and peak
// memory; the idle program (--manager with no shot requested) gives the base
// of the memory figure. Files go to FOLDER (the system's temporary folder);
// the media are compared byte for byte with what the service sent, then
// everything is removed. The fake's own count of requests is printed per
// round. With --latency every answer of the fake starts MS milliseconds after
// its request, as over a network with that round trip (0: at once, as on
// this machine). With --https the fake speaks HTTPS, as the real service
// does, with a certificate made for the run that both sides trust.
//
// Many small clips, as real proxies are, on this machine and over a network
// with a 20 ms round trip:
//   bench_clip_download --size 1000000 --shots 30 --clips 0 --parallel 1
//   bench_clip_download --size 1000000 --shots 30 --clips 0 --parallel 3
//   bench_clip_download --size 1000000 --shots 30 --clips 0 --parallel 1 --latency 20
//   bench_clip_download --size 1000000 --shots 30 --clips 0 --parallel 1 --https

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/TimedRun.h"
#include "tests/model/Service/StandaloneDownload.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/TestCertificate.h"
#include "tests/support/ThreadTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using corvane::bench::RunTimed;
using corvane::bench::TimedRun;

// Names the run's certificate to the measured side, which trusts it as the
// program trusts a service's.
constexpr const char* TrustedCertificateVariable = "CORVANE_BENCH_TRUSTED_CERTIFICATE";

void TrustCertificateNamedByTheBench() {
    const char* file = std::getenv(TrustedCertificateVariable);
    if (file == nullptr || *file == '\0') return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromPath(QString::fromLocal8Bit(file)));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

// A side's figures; for the manager also what it timed itself from its first request.
struct Measurement {
    TimedRun run;
    double innerSeconds = 0;
    double innerCpuSeconds = 0;
};

Measurement Measure(const std::vector<std::string>& program, const std::string& report, const std::string& output) {
    Measurement measurement;
    measurement.run = RunTimed(program, report, output);
    std::ifstream timed(output);
    for (std::string read; std::getline(timed, read);) {
        std::sscanf(read.c_str(), "downloaded in %lf s, CPU %lf s", &measurement.innerSeconds,
                    &measurement.innerCpuSeconds);
    }
    return measurement;
}

// The measured side: base URL, folder, parallel clips, then the shot numbers
// to download (none: idle).
int RunManager(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    TrustCertificateNamedByTheBench();
    std::vector<int32_t> numbers;
    for (int i = 5; i < argc; ++i) numbers.push_back(std::atoi(argv[i]));
    corvane::test::StandaloneDownload download(argv[2], argv[3], std::atoi(argv[4]));
    if (!download.Start()) return 1;
    // Shots already seen in the state asked for are not read again: the
    // polling stays a small part of what is measured.
    size_t next = 0;
    const auto all = [&](bool downloaded) {
        while (next < numbers.size() && download.ShotIs(numbers[next], downloaded)) ++next;
        if (next < numbers.size()) return false;
        next = 0;
        return true;
    };
    using corvane::test::Eventually;
    if (!Eventually([&] { return all(false); }, std::chrono::minutes(10), std::chrono::milliseconds(20))) return 1;
    const auto start = Clock::now();
    const double cpuStart = corvane::bench::OwnCpuSeconds();
    const double pollingCpuStart = corvane::bench::CallingThreadCpuSeconds();
    for (const int32_t number : numbers) download.Manager().RequestShotDownload(number, false, false);
    const bool done = Eventually([&] { return all(true); }, std::chrono::minutes(10), std::chrono::milliseconds(5));
    // The program's CPU: this thread's own polling is the bench's, not the program's.
    const double pollingCpu = corvane::bench::CallingThreadCpuSeconds() - pollingCpuStart;
    std::printf("downloaded in %.3f s, CPU %.3f s\n", std::chrono::duration<double>(Clock::now() - start).count(),
                corvane::bench::OwnCpuSeconds() - cpuStart - pollingCpu);
    return done ? 0 : 1;
}

bool WholeFile(const std::string& path, uint64_t size) {
    std::ifstream file(path, std::ios::binary);
    constexpr uint64_t Block = 4 * 1024 * 1024;
    std::string read(Block, '\0');
    uint64_t offset = 0;
    while (file.read(read.data(), static_cast<std::streamsize>(Block)) || file.gcount() > 0) {
        const auto count = static_cast<uint64_t>(file.gcount());
        if (read.compare(0, count, corvane::test::HttpTestServer::GeneratedBytes(offset, count)) != 0) return false;
        offset += count;
    }
    return offset == size;
}

// The files below folder of exactly size bytes, each checked byte for byte; -1 when one differs.
int WholeFilesOfSize(const std::string& folder, uint64_t size) {
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.file_size() != size) continue;
        if (!WholeFile(entry.path().string(), size)) return -1;
        ++count;
    }
    return count;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "--manager") return RunManager(argc, argv);

    uint64_t size = 256ull << 20;
    int shots = 3;
    int clips = 1;
    int parallel = 3;
    int rounds = 3;
    int latencyMs = 0;
    bool https = false;
    std::string folder = fs::temp_directory_path().string();
    const auto usage = [&] {
        std::fprintf(stderr,
                     "usage: %s [--size BYTES] [--shots N] [--clips N] [--parallel N] [--rounds N] "
                     "[--latency MS] [--https] [--dir FOLDER]\n",
                     argv[0]);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--https") {
            https = true;
            continue;
        }
        const std::string value = i + 1 < argc ? argv[++i] : "";
        if (value.empty()) return usage();
        if (option == "--size") {
            size = std::strtoull(value.c_str(), nullptr, 10);
        } else if (option == "--shots") {
            shots = std::max(1, std::atoi(value.c_str()));
        } else if (option == "--clips") {
            clips = std::max(0, std::atoi(value.c_str()));
        } else if (option == "--parallel") {
            parallel = std::max(1, std::atoi(value.c_str()));
        } else if (option == "--rounds") {
            rounds = std::max(1, std::atoi(value.c_str()));
        } else if (option == "--latency") {
            latencyMs = std::max(0, std::atoi(value.c_str()));
        } else if (option == "--dir") {
            folder = value;
        } else {
            return usage();
        }
    }

    std::unique_ptr<corvane::test::TestCertificate> certificate;
    corvane::test::FakeCloudService::Options options;
    if (https) {
        certificate = std::make_unique<corvane::test::TestCertificate>();
        options.certificateFile = certificate->CertificateFile();
        options.keyFile = certificate->KeyFile();
        setenv(TrustedCertificateVariable, certificate->CertificateFile().c_str(), 1);
    }
    options.data.shotCount = shots;
    options.data.clipsPerShot = clips;
    options.data.mediaSize = size;
    corvane::test::FakeCloudService fake(options);
    fake.Server().SetAnswerDelay(std::chrono::milliseconds(latencyMs));
    std::vector<std::string> numbers;
    std::vector<std::string> urls;
    size_t clipCount = 0;
    fake.ChangeData([&](corvane::test::FakeCloudData& data) {
        for (corvane::test::FakeShot& shot : data.shots) {
            shot.published = shot.uploaded.Plus(120);
            numbers.push_back(std::to_string(shot.number));
            for (const corvane::test::FakeClip& clip : shot.clips) {
                ++clipCount;
                for (const corvane::test::FakeFile& file : clip.files) {
                    urls.push_back(fake.BaseUrl() + "/files/" + std::to_string(clip.number) + "/" + file.name);
                }
            }
        }
    });

    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string report = folder + "/corvane-clip-bench-time.txt";
    const std::string output = folder + "/corvane-clip-bench-output.txt";
    std::printf(
        "%d shots, %zu clips, %zu files (media %llu bytes), %d at a time, %d rounds, answers after %d ms, over %s\n",
        shots, clipCount, urls.size(), static_cast<unsigned long long>(size), parallel, rounds, latencyMs,
        https ? "HTTPS" : "HTTP");
    std::vector<double> oursWall, oursInner, oursCpu, oursPeak, curlWall, curlCpu, curlPeak, idlePeak;
    for (int round = 0; round < rounds; ++round) {
        const std::string work = folder + "/corvane-clip-bench-" + std::to_string(round);
        fs::remove_all(work);
        fs::create_directories(work + "/idle");
        fs::create_directories(work + "/ours");
        fs::create_directories(work + "/curl");

        const Measurement idle =
            Measure({self, "--manager", fake.BaseUrl(), work + "/idle", std::to_string(parallel)}, report, output);
        std::vector<std::string> program = {self, "--manager", fake.BaseUrl(), work + "/ours",
                                            std::to_string(parallel)};
        program.insert(program.end(), numbers.begin(), numbers.end());
        std::vector<std::string> curl = {"curl", "-s", "-S"};
        if (certificate) curl.insert(curl.end(), {"--cacert", certificate->CertificateFile()});
        if (parallel > 1) curl.insert(curl.end(), {"--parallel", "--parallel-max", std::to_string(parallel)});
        for (size_t i = 0; i < urls.size(); ++i) {
            curl.push_back("-o");
            curl.push_back(work + "/curl/" + std::to_string(i));
            curl.push_back(urls[i]);
        }
        Measurement ours;
        Measurement byCurl;
        size_t oursRequests = 0;
        const auto runOurs = [&] {
            fake.ClearRequests();
            ours = Measure(program, report, output);
            oursRequests = fake.Requests().size();
        };
        const auto runCurl = [&] { byCurl = Measure(curl, report, output); };
        if (round % 2 == 0) {
            runOurs();
            runCurl();
        } else {
            runCurl();
            runOurs();
        }

        const int oursMedia = WholeFilesOfSize(work + "/ours/downloads", size);
        const int curlMedia = WholeFilesOfSize(work + "/curl", size);
        const bool whole = ours.run.ran && byCurl.run.ran && oursMedia == static_cast<int>(clipCount) &&
                           curlMedia == static_cast<int>(clipCount);
        std::printf("round %d: ours %.2f s (from the first request %.2f s, CPU %.2f s), %zu requests, peak %.1f MiB "
                    "(idle %.1f MiB); curl %.2f s, CPU %.2f s, peak %.1f MiB; files %s\n",
                    round + 1, ours.run.seconds, ours.innerSeconds, ours.innerCpuSeconds, oursRequests,
                    ours.run.peakMiB, idle.run.peakMiB, byCurl.run.seconds, byCurl.run.cpuSeconds,
                    byCurl.run.peakMiB, whole ? "whole" : "NOT WHOLE");
        fs::remove_all(work);
        if (!whole) return 1;
        oursWall.push_back(ours.run.seconds);
        oursInner.push_back(ours.innerSeconds);
        oursCpu.push_back(ours.innerCpuSeconds);
        oursPeak.push_back(ours.run.peakMiB);
        idlePeak.push_back(idle.run.peakMiB);
        curlWall.push_back(byCurl.run.seconds);
        curlCpu.push_back(byCurl.run.cpuSeconds);
        curlPeak.push_back(byCurl.run.peakMiB);
    }
    fs::remove(output);
    std::printf(
        "median: first request to last downloaded %.2f s vs curl %.2f s (ratio %.3f); CPU %.2f s vs curl %.2f s "
        "(ratio %.2f); peak %.1f MiB, %.1f MiB above the idle program (%.1f MiB); curl peak %.1f MiB\n",
        Median(oursInner), Median(curlWall), Median(oursInner) / Median(curlWall), Median(oursCpu), Median(curlCpu),
        Median(oursCpu) / Median(curlCpu), Median(oursPeak), Median(oursPeak) - Median(idlePeak), Median(idlePeak),
        Median(curlPeak));
    return 0;
}
