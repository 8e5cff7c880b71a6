// Files from the loopback test server, downloaded to disk by FileDownloader
// (the resumable download, through the web service and the HTTP client) and
// by curl, each side a program of its own measured by /usr/bin/time (wall
// time, user and system CPU, peak resident memory). Rounds alternate which
// side goes first; every file is compared byte for byte with the source.
//
//   bench_file_download [--size BYTES] [--parallel-size BYTES] [--rounds N]
//                       [--dir FOLDER] [--throttle MB_PER_S]
//
// (a) one file of --size (1 GiB) against `curl -o`; (b) three files of
// --parallel-size (256 MiB) at once through three downloaders against
// `curl --parallel --parallel-max 3`. Then the downloader's peak once more
// with its write-file thread held to --throttle MB/s (100), and the peak of
// the idle program (set up, nothing downloaded). Files go to FOLDER (the
// system's temporary folder by default) and are removed at the end.

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/TimedRun.h"
#include "framework/net/QtHttpClient.h"
#include "framework/object/ComPtr.h"
#include "sdk/transfer/FileDownloader.h"
#include "sdk/webservice/WebService.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HttpTestServer.h"

namespace {

using Corvane::SDK::FileDownloader;
using quenna::ComPtr;
using quenna::MakeObject;

using Measurement = corvane::bench::TimedRun;

Measurement Measure(const std::vector<std::string>& program, const std::string& report) {
    return corvane::bench::RunTimed(program, report);
}

// The measured side: downloads each url into the output after it, all at
// once, each through a FileDownloader of one web service.
int RunDownloaders(int argc, char** argv, const std::vector<std::string>& pairs, double throttleMBps) {
    QCoreApplication application(argc, argv);
    auto client = MakeObject<quenna::net::QtHttpClient>();
    auto service = MakeObject<Corvane::SDK::WebService>();
    service->SetHttpClient(client.Get());
    std::vector<ComPtr<FileDownloader>> downloaders;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        auto downloader = MakeObject<FileDownloader>(service);
        if (throttleMBps > 0) {
            // A disk that takes throttleMBps: each chunk waits its share of a second.
            downloader->SetBeforeWrite([throttleMBps](size_t length) {
                std::this_thread::sleep_for(std::chrono::duration<double>(length / (throttleMBps * 1024 * 1024)));
            });
        }
        if (downloader->StartDownload(pairs[i].c_str(), true, pairs[i + 1].c_str(), false, 0, 10000) != S_OK) return 2;
        downloaders.push_back(downloader);
    }
    bool completed = true;
    for (const auto& downloader : downloaders) {
        int32_t state = downloader->GetState();
        while (Corvane::SDK::IsUnderWay(state)) state = downloader->WaitForEnd(1000);
        downloader->Stop();
        completed = completed && state == Corvane::SDK::FileDownloadCompleted;
    }
    return completed ? 0 : 1;
}

void WriteSource(const std::string& path, uint64_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    constexpr uint64_t Block = 4 * 1024 * 1024;
    for (uint64_t offset = 0; offset < size; offset += Block) {
        const std::string bytes = corvane::test::HttpTestServer::GeneratedBytes(offset, std::min(Block, size - offset));
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (!file) throw std::runtime_error("cannot write " + path);
}

bool SameFile(const std::string& a, const std::string& b) {
    return corvane::test::ChildProcess::Run({"cmp", "-s", a, b}) == 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One comparison: both sides' figures over the rounds.
struct Series {
    std::vector<double> seconds, cpu, peak;
    void Add(const Measurement& m) {
        seconds.push_back(m.seconds);
        cpu.push_back(m.cpuSeconds);
        peak.push_back(m.peakMiB);
    }
};

void PrintRatios(const char* name, const Series& curl, const Series& ours) {
    std::printf(
        "%s: median wall %.2f s vs curl %.2f s (%.3f), CPU %.2f s vs %.2f s (%.3f), "
        "peak %.1f MiB vs %.1f MiB (%.2f)\n",
        name, Median(ours.seconds), Median(curl.seconds), Median(ours.seconds) / Median(curl.seconds), Median(ours.cpu),
        Median(curl.cpu), Median(ours.cpu) / Median(curl.cpu), Median(ours.peak), Median(curl.peak),
        Median(ours.peak) / Median(curl.peak));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--client") {
        const double throttle = std::atof(argv[2]);
        return RunDownloaders(argc, argv, std::vector<std::string>(argv + 3, argv + argc), throttle);
    }

    uint64_t size = 1ull << 30;
    uint64_t parallelSize = 256ull << 20;
    int rounds = 5;
    double throttle = 100;
    std::string folder = std::filesystem::temp_directory_path().string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--size") {
            size = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--parallel-size") {
            parallelSize = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--dir") {
            folder = argv[i + 1];
        } else if (option == "--throttle") {
            throttle = std::atof(argv[i + 1]);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--size BYTES] [--parallel-size BYTES] [--rounds N] [--dir FOLDER] "
                         "[--throttle MB_PER_S]\n",
                         argv[0]);
            return 2;
        }
    }

    const std::string big = folder + "/corvane-bench-big.bin";
    const std::string part = folder + "/corvane-bench-part.bin";
    const std::string report = folder + "/corvane-bench-time.txt";
    WriteSource(big, size);
    WriteSource(part, parallelSize);
    corvane::test::HttpTestServer server;
    corvane::test::HttpRoute route;
    route.file = big;
    server.SetRoute("/big", route);
    route.file = part;
    for (const char* path : {"/part1", "/part2", "/part3"}) server.SetRoute(path, route);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const auto out = [&](const std::string& name) { return folder + "/corvane-bench-" + name + ".bin"; };

    // Each case: the curl command, the downloaders' command, the outputs and their sources.
    struct Case {
        const char* name;
        std::vector<std::string> curl;
        std::vector<std::string> ours;
        std::vector<std::pair<std::string, std::string>> outputs;
        Series curlSeries, ourSeries;
    };
    std::vector<Case> cases(2);
    cases[0].name = "(a) one file";
    cases[0].curl = {"curl", "-s", "-S", "-o", out("curl"), server.Url("/big")};
    cases[0].ours = {self, "--client", "0", server.Url("/big"), out("ours")};
    cases[0].outputs = {{out("curl"), big}, {out("ours"), big}};
    cases[1].name = "(b) three files at once";
    cases[1].curl = {"curl", "-s", "-S", "--parallel", "--parallel-max", "3"};
    cases[1].ours = {self, "--client", "0"};
    for (int i = 1; i <= 3; ++i) {
        const std::string url = server.Url("/part" + std::to_string(i));
        cases[1].curl.insert(cases[1].curl.end(), {"-o", out("curl" + std::to_string(i)), url});
        cases[1].ours.insert(cases[1].ours.end(), {url, out("ours" + std::to_string(i))});
        cases[1].outputs.push_back({out("curl" + std::to_string(i)), part});
        cases[1].outputs.push_back({out("ours" + std::to_string(i)), part});
    }

    bool allGood = true;
    std::printf("(a) %llu bytes, (b) 3 x %llu bytes, from %s, %d rounds\n", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(parallelSize), server.BaseUrl().c_str(), rounds);
    std::printf("round case                      curl s  ours s  curl CPU  ours CPU  curl MiB  ours MiB\n");
    for (int round = 1; round <= rounds; ++round) {
        for (Case& c : cases) {
            // Odd rounds start with curl, even rounds with the downloaders.
            Measurement curl;
            Measurement ours;
            if (round % 2 == 1) {
                curl = Measure(c.curl, report);
                ours = Measure(c.ours, report);
            } else {
                ours = Measure(c.ours, report);
                curl = Measure(c.curl, report);
            }
            bool good = curl.ran && ours.ran;
            for (const auto& [output, source] : c.outputs) {
                good = good && SameFile(output, source);
                std::filesystem::remove(output);
            }
            allGood = allGood && good;
            c.curlSeries.Add(curl);
            c.ourSeries.Add(ours);
            std::printf("%5d %-24s %7.2f %7.2f %9.2f %9.2f %9.1f %9.1f%s\n", round, c.name, curl.seconds, ours.seconds,
                        curl.cpuSeconds, ours.cpuSeconds, curl.peakMiB, ours.peakMiB,
                        good ? "" : "  (a file differs or a side failed)");
            std::fflush(stdout);
        }
    }
    for (const Case& c : cases) PrintRatios(c.name, c.curlSeries, c.ourSeries);

    const Measurement idle = Measure({self, "--client", "0"}, report);
    const std::string throttleText = std::to_string(throttle);
    const Measurement throttled = Measure({self, "--client", throttleText, server.Url("/part1"), out("slow")}, report);
    const bool slowGood = throttled.ran && SameFile(out("slow"), part);
    std::filesystem::remove(out("slow"));
    std::printf("idle program: peak %.1f MiB; (a) median peak %.1f MiB above it, (b) %.1f MiB above it\n", idle.peakMiB,
                Median(cases[0].ourSeries.peak) - idle.peakMiB, Median(cases[1].ourSeries.peak) - idle.peakMiB);
    std::printf("one file with the writer held to %.0f MB/s: %.2f s, peak %.1f MiB (%.1f MiB above idle)%s\n", throttle,
                throttled.seconds, throttled.peakMiB, throttled.peakMiB - idle.peakMiB,
                slowGood ? "" : "  (the file differs or it failed)");

    server.Stop();
    std::filesystem::remove(big);
    std::filesystem::remove(part);
    return allGood && slowGood ? 0 : 1;
}
