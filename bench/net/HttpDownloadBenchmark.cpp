// One large file from the loopback test server, downloaded by the HTTP
// client (IHttpClient::Download with a listener that writes to disk) and by
// `curl -o`, each in a process of its own under /usr/bin/time. Rounds
// alternate which side goes first. Prints the wall time, the CPU time and
// the peak resident memory of both, and their ratios.
//
//   bench_http_download [--size BYTES] [--rounds N] [--dir FOLDER]
//
// The file (1 GiB unless --size says otherwise) is written into FOLDER (the
// system's temporary folder by default) and removed at the end, like both
// downloads.

#include <QCoreApplication>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/TimedRun.h"
#include "framework/net/NetInterfaces.h"
#include "framework/net/QtHttpClient.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HttpTestServer.h"

namespace {

using quenna::ComPtr;
using quenna::MakeObject;
using namespace quenna::net;

using corvane::bench::RunTimed;
using corvane::bench::TimedRun;

// Compares two downloaders, each run as a child process of one parent. Without --client, main is
// the parent: it writes the source file, serves it through HttpTestServer, and in each round has
// RunTimed start curl and this same program with --client. That child goes straight to RunClient,
// where the client hands the received data to FileWritingListener, which writes it to disk. The
// parent then compares both copies with the source, and the medians cover all rounds, including
// those marked as failed.
class FileWritingListener final : public quenna::Implements<IHttpDownloadEventListener> {
public:
    explicit FileWritingListener(FILE* file) : file_(file) {}

    // Appends each block where the last one ended and ignores the third argument, so blocks must
    // come in file order. A short write, say 40000 of 65536 bytes on a full disk, is answered with
    // E_FAIL.
    HRESULT OnDataReceived(const uint8_t* data, int32_t length, uint64_t) override {
        return std::fwrite(data, 1, static_cast<size_t>(length), file_) == static_cast<size_t>(length) ? S_OK
                                                                                                      : E_FAIL;
    }
    HRESULT OnProgress(int64_t, int64_t) override { return S_OK; }

private:
    // Borrowed: RunClient opens it and closes it, and it must stay open as long as the listener
    // may be called.
    FILE* file_;
};

// The measured side: one download through the client into `output`.
int RunClient(int argc, char** argv, const std::string& url, const std::string& output) {
    QCoreApplication application(argc, argv);
    FILE* file = std::fopen(output.c_str(), "wb");
    if (file == nullptr) return 2;
    HRESULT result = E_FAIL;
    {
        // The inner block releases the client, request, listener and response before the file is
        // closed, so no reference held here outlasts the file.
        auto client = MakeObject<QtHttpClient>();
        ComPtr<IHttpRequest> request;
        client->CreateRequest(HttpMethodGet, request.Put());
        request->SetUrl(url.c_str());
        auto listener = MakeObject<FileWritingListener>(file);
        ComPtr<IHttpResponse> response;
        result = client->Download(request.Get(), listener.Get(), response.Put(), 10000);
    }
    // stdio holds back the last bytes until fclose, so a full disk may show only here; a failed
    // close therefore fails the run even after a successful download.
    const bool closed = std::fclose(file) == 0;
    if (FAILED(result)) std::fprintf(stderr, "download failed: 0x%08X\n", static_cast<uint32_t>(result));
    return SUCCEEDED(result) && closed ? 0 : 1;
}

// Writes block by block, so that memory holds one block and not the whole file. For 10 MiB the
// blocks start at 0, 4 and 8 MiB and the last is cut to 2 MiB; a size of 0 leaves an empty file.
void WriteSource(const std::string& path, uint64_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    constexpr uint64_t Block = 4 * 1024 * 1024;
    for (uint64_t offset = 0; offset < size; offset += Block) {
        const std::string bytes = corvane::test::HttpTestServer::GeneratedBytes(offset, std::min(Block, size - offset));
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    std::fclose(file);
}

// cmp ends with 0 only for equal files; a missing download gives another code and so counts as
// different.
bool SameFile(const std::string& a, const std::string& b) {
    return corvane::test::ChildProcess::Run({"cmp", "-s", a, b}) == 0;
}

// Takes a copy to sort. The default 3 rounds give index 1, the middle value; an even count gives
// the higher of the two middle ones. The list must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before anything else, so that the child neither writes a source file nor starts a
    // server.
    if (argc == 4 && std::string(argv[1]) == "--client") return RunClient(argc, argv, argv[2], argv[3]);

    uint64_t size = 1ull << 30;
    int rounds = 3;
    std::string folder = std::filesystem::temp_directory_path().string();
    // Options are read in pairs of name and value; a last word without a partner is not looked at.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--size") {
            size = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--rounds") {
            // At least one round, since the medians need a value.
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--dir") {
            folder = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: %s [--size BYTES] [--rounds N] [--dir FOLDER]\n", argv[0]);
            return 2;
        }
    }

    // The names are fixed, so runs at the same time need folders of their own.
    const std::string source = folder + "/corvane-bench-source.bin";
    const std::string byCurl = folder + "/corvane-bench-curl.bin";
    const std::string byClient = folder + "/corvane-bench-client.bin";
    const std::string report = folder + "/corvane-bench-peak.txt";
    WriteSource(source, size);
    corvane::test::HttpTestServer server;
    corvane::test::HttpRoute route;
    route.file = source;
    server.SetRoute("/big", route);
    const std::string url = server.Url("/big");
    // The link is resolved here because /proc/self/exe names whichever process opens it; passed on
    // as it stands, it would mean another program once a different process looked it up.
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    std::vector<double> curlSeconds, clientSeconds, curlCpu, clientCpu, curlPeak, clientPeak;
    bool allGood = true;
    std::printf("%llu bytes from %s, %d rounds\n", static_cast<unsigned long long>(size), url.c_str(), rounds);
    std::printf("round  curl s  client s  curl CPU s  client CPU s  curl peak MiB  client peak MiB\n");
    for (int round = 1; round <= rounds; ++round) {
        // Odd rounds start with curl, even rounds with the client.
        TimedRun curl;
        TimedRun client;
        // -s hides the progress meter and -S still lets errors through. Both sides can share one
        // report file because they run one after the other.
        const auto runCurl = [&] { curl = RunTimed({"curl", "-s", "-S", "-o", byCurl, url}, report); };
        const auto runClient = [&] { client = RunTimed({self, "--client", url, byClient}, report); };
        if (round % 2 == 1) {
            runCurl();
            runClient();
        } else {
            runClient();
            runCurl();
        }
        // An exit code is not enough, as curl also ends with 0 when the server answers with an
        // HTTP error; only equal bytes make a round good.
        const bool good = curl.ran && client.ran && SameFile(source, byCurl) && SameFile(source, byClient);
        allGood = allGood && good;
        // Removed after the comparison, so that each round writes new files and an old copy cannot
        // pass for a new one.
        std::filesystem::remove(byCurl);
        std::filesystem::remove(byClient);
        std::printf("%5d  %6.2f  %8.2f  %10.2f  %12.2f  %13.1f  %15.1f%s\n", round, curl.seconds, client.seconds,
                    curl.cpuSeconds, client.cpuSeconds, curl.peakMiB, client.peakMiB,
                    good ? "" : "  (a file differs or failed)");
        curlSeconds.push_back(curl.seconds);
        clientSeconds.push_back(client.seconds);
        curlCpu.push_back(curl.cpuSeconds);
        clientCpu.push_back(client.cpuSeconds);
        curlPeak.push_back(curl.peakMiB);
        clientPeak.push_back(client.peakMiB);
    }
    // The route points at the source file, so the server stops before that file is removed.
    server.Stop();
    std::filesystem::remove(source);

    // Below 1 the client was faster: 1.60 s against curl's 2.00 s prints 0.80.
    std::printf("median wall time: curl %.2f s, client %.2f s, client/curl %.2f\n", Median(curlSeconds),
                Median(clientSeconds), Median(clientSeconds) / Median(curlSeconds));
    std::printf("median CPU time: curl %.2f s, client %.2f s, client/curl %.2f\n", Median(curlCpu),
                Median(clientCpu), Median(clientCpu) / Median(curlCpu));
    std::printf("median peak memory: curl %.1f MiB, client %.1f MiB, client/curl %.2f\n", Median(curlPeak),
                Median(clientPeak), Median(clientPeak) / Median(curlPeak));
    // One bad round is enough for exit code 1, although the later rounds still run and are
    // printed.
    return allGood ? 0 : 1;
}
