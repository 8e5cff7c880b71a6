// Whole shots through the download manager and its clip downloaders against
// curl fetching the same media files:
//
//   bench_clip_download [--size BYTES] [--rounds N] [--dir FOLDER]
//
// The fake cloud service (in this program) serves three shots of one clip
// each, the clip's media --size bytes (256 MiB). One side is this program run
// again as a child (--manager): a manager with three parallel clip workers
// registers the shots, then the time runs from the first request until the
// repository holds the last shot as downloaded (the listener's deferred
// one-second "Downloaded" is not waited for). The other side is
// `curl --parallel --parallel-max 3` of the three media files. Both run
// under /usr/bin/time for wall time and peak memory; the idle program
// (--manager with no shot requested) gives the base of the memory figure.
// Files go to FOLDER (the system's temporary folder) and are compared byte
// for byte with what the service sent, then removed.

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/model/Service/StandaloneDownload.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/ThreadTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Measurement {
    double seconds = 0;
    double peakMiB = 0;
    double innerSeconds = 0;  // what the manager side timed itself
    bool ran = false;
};

Measurement Measure(const std::vector<std::string>& program, const std::string& report, const std::string& output) {
    std::vector<std::string> arguments = {"/usr/bin/time", "-f", "%e %M", "-o", report};
    arguments.insert(arguments.end(), program.begin(), program.end());
    Measurement measurement;
    measurement.ran = corvane::test::ChildProcess::Run(arguments, output) == 0;
    std::ifstream in(report);
    std::string line;
    for (std::string read; std::getline(in, read);) line = read;
    double peakKiB = 0;
    if (std::sscanf(line.c_str(), "%lf %lf", &measurement.seconds, &peakKiB) != 2) measurement.ran = false;
    measurement.peakMiB = peakKiB / 1024;
    std::ifstream timed(output);
    for (std::string read; std::getline(timed, read);) {
        std::sscanf(read.c_str(), "downloaded in %lf", &measurement.innerSeconds);
    }
    fs::remove(report);
    return measurement;
}

// The measured side: base URL, folder, then the shot numbers to download (none: idle).
int RunManager(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::vector<int32_t> numbers;
    for (int i = 4; i < argc; ++i) numbers.push_back(std::atoi(argv[i]));
    corvane::test::StandaloneDownload download(argv[2], argv[3], 3);
    if (!download.Start()) return 1;
    const auto all = [&](bool downloaded) {
        return std::all_of(numbers.begin(), numbers.end(),
                           [&](int32_t number) { return download.ShotIs(number, downloaded); });
    };
    using corvane::test::Eventually;
    if (!Eventually([&] { return all(false); }, std::chrono::minutes(10), std::chrono::milliseconds(5))) return 1;
    const auto start = Clock::now();
    for (const int32_t number : numbers) download.Manager().RequestShotDownload(number, false, false);
    const bool done = Eventually([&] { return all(true); }, std::chrono::minutes(10), std::chrono::milliseconds(5));
    std::printf("downloaded in %.3f\n", std::chrono::duration<double>(Clock::now() - start).count());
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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--manager") return RunManager(argc, argv);

    uint64_t size = 256ull << 20;
    int rounds = 3;
    std::string folder = fs::temp_directory_path().string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--size") {
            size = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--dir") {
            folder = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: %s [--size BYTES] [--rounds N] [--dir FOLDER]\n", argv[0]);
            return 2;
        }
    }

    corvane::test::FakeCloudService::Options options;
    options.data.shotCount = 3;
    options.data.clipsPerShot = 1;
    corvane::test::FakeCloudService fake(options);
    std::vector<std::string> numbers;
    std::vector<std::string> urls;
    fake.ChangeData([&](corvane::test::FakeCloudData& data) {
        for (corvane::test::FakeShot& shot : data.shots) {
            shot.published = shot.uploaded.Plus(120);
            corvane::test::FakeFile* media = shot.clips.front().MainMedia();
            media->generatedSize = size;
            numbers.push_back(std::to_string(shot.number));
            urls.push_back(fake.BaseUrl() + "/files/" + std::to_string(shot.clips.front().number) + "/" + media->name);
        }
    });

    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string report = folder + "/corvane-clip-bench-time.txt";
    const std::string output = folder + "/corvane-clip-bench-output.txt";
    std::vector<double> oursWall, oursInner, oursPeak, curlWall, curlPeak, idlePeak;
    for (int round = 0; round < rounds; ++round) {
        const std::string work = folder + "/corvane-clip-bench-" + std::to_string(round);
        fs::remove_all(work);
        fs::create_directories(work);

        fs::create_directories(work + "/idle");
        fs::create_directories(work + "/ours");
        const Measurement idle = Measure({self, "--manager", fake.BaseUrl(), work + "/idle"}, report, output);
        std::vector<std::string> program = {self, "--manager", fake.BaseUrl(), work + "/ours"};
        program.insert(program.end(), numbers.begin(), numbers.end());
        const Measurement ours = Measure(program, report, output);

        std::vector<std::string> curl = {"curl", "-s", "-S", "--parallel", "--parallel-max", "3"};
        for (size_t i = 0; i < urls.size(); ++i) {
            curl.push_back("-o");
            curl.push_back(work + "/curl-" + std::to_string(i) + ".bin");
            curl.push_back(urls[i]);
        }
        const Measurement byCurl = Measure(curl, report, output);

        bool whole = ours.ran && byCurl.ran;
        for (size_t i = 0; whole && i < urls.size(); ++i) whole = WholeFile(work + "/curl-" + std::to_string(i) + ".bin", size);
        size_t media = 0;
        for (const auto& entry : fs::recursive_directory_iterator(work + "/ours/downloads")) {
            if (entry.is_regular_file() && entry.file_size() == size) {
                ++media;
                whole = whole && WholeFile(entry.path().string(), size);
            }
        }
        whole = whole && media == urls.size();
        std::printf("round %d: ours %.2f s (from the first request %.2f s), peak %.1f MiB (idle %.1f MiB); "
                    "curl %.2f s, peak %.1f MiB; files %s\n",
                    round + 1, ours.seconds, ours.innerSeconds, ours.peakMiB, idle.peakMiB, byCurl.seconds,
                    byCurl.peakMiB, whole ? "whole" : "NOT WHOLE");
        fs::remove_all(work);
        if (!whole) return 1;
        oursWall.push_back(ours.seconds);
        oursInner.push_back(ours.innerSeconds);
        oursPeak.push_back(ours.peakMiB);
        idlePeak.push_back(idle.peakMiB);
        curlWall.push_back(byCurl.seconds);
        curlPeak.push_back(byCurl.peakMiB);
    }
    fs::remove(output);
    std::printf(
        "median: first request to last downloaded %.2f s vs curl %.2f s (ratio %.3f); "
        "peak %.1f MiB, %.1f MiB above the idle program (%.1f MiB); curl peak %.1f MiB\n",
        Median(oursInner), Median(curlWall), Median(oursInner) / Median(curlWall), Median(oursPeak),
        Median(oursPeak) - Median(idlePeak), Median(idlePeak), Median(curlPeak));
    return 0;
}
