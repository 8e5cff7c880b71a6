// The fake cloud service as a program, to point Corvane at by hand:
//
//   corvane-fake-cloud [--port N] [--user NAME] [--password TEXT | --password-file FILE]
//                      [--shots N] [--seed N] [--days N] [--shots-per-page N]
//                      [--media-cache FOLDER] [--title NUMBER=TEXT]...
//                      [--configure-program FOLDER [--download-folder FOLDER]]
//
// Serves the shots generated from the seed (12 shots over 4 days, seed 1, by
// default) to the account given (alice / s3cret by default). --password-file
// reads the password from the first line of a file, which keeps it off the
// command line. With --media-cache every clip's main media is a real small
// video clip, made once with ffmpeg into that folder. --title gives the
// entry of shot NUMBER the title TEXT instead of its number (any text a
// service might send, "0" among them). With --configure-program the
// program folder's user configuration is pointed at this service (address,
// user, enciphered password; the download folder given, when it names none
// yet). Prints its base URL and runs until SIGINT or SIGTERM.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FakeCloudService.h"
#include "tests/support/ProgramConfiguration.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: corvane-fake-cloud [--port N] [--user NAME] [--password TEXT | --password-file FILE]\n"
                 "                          [--shots N] [--seed N] [--days N] [--shots-per-page N]\n"
                 "                          [--media-cache FOLDER] [--title NUMBER=TEXT]...\n"
                 "                          [--configure-program FOLDER [--download-folder FOLDER]]\n");
    return 2;
}

// The first line of the file, without its line end.
bool ReadFirstLine(const char* path, std::string& line) {
    std::ifstream file(path);
    if (!file || !std::getline(file, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    corvane::test::FakeCloudService::Options options;
    std::string programFolder;
    std::string downloadFolder;
    std::vector<std::pair<int32_t, std::string>> titles;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        if (argument == "--port") {
            options.port = std::atoi(value);
        } else if (argument == "--user") {
            options.user = value;
        } else if (argument == "--password") {
            options.password = value;
        } else if (argument == "--password-file") {
            if (!ReadFirstLine(value, options.password) || options.password.empty()) {
                std::fprintf(stderr, "corvane-fake-cloud: no password in %s\n", value);
                return 2;
            }
        } else if (argument == "--configure-program") {
            programFolder = value;
        } else if (argument == "--download-folder") {
            downloadFolder = value;
        } else if (argument == "--shots") {
            options.data.shotCount = std::atoi(value);
        } else if (argument == "--seed") {
            options.data.seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
        } else if (argument == "--days") {
            options.data.days = std::atoi(value);
        } else if (argument == "--shots-per-page") {
            options.shotsPerPage = std::atoi(value);
        } else if (argument == "--media-cache") {
            options.mediaCache = value;
        } else if (argument == "--title") {
            const std::string given = value;
            const size_t equals = given.find('=');
            if (equals == std::string::npos) return Usage();
            titles.emplace_back(std::atoi(given.substr(0, equals).c_str()), given.substr(equals + 1));
        } else {
            return Usage();
        }
    }
    if (options.shotsPerPage < 1 || options.data.shotCount < 0) return Usage();

    // Server threads inherit the mask: the signals reach sigwait below only.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        corvane::test::FakeCloudService service(options);
        service.ChangeData([&](corvane::test::FakeCloudData& data) {
            for (const auto& [number, title] : titles) {
                if (corvane::test::FakeShot* shot = data.FindShot(number)) {
                    shot->title = title;
                } else {
                    std::fprintf(stderr, "corvane-fake-cloud: no shot %d to title\n", number);
                }
            }
        });
        if (!programFolder.empty()) {
            corvane::test::PointProgramAtService(
                programFolder, {service.BaseUrl(), options.user, options.password, downloadFolder});
        }
        std::printf("%s\n", service.BaseUrl().c_str());
        std::fflush(stdout);
        int received = 0;
        sigwait(&signals, &received);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvane-fake-cloud: %s\n", error.what());
        return 1;
    }
    return 0;
}
