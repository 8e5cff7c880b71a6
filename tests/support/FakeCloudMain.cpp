// The fake cloud service as a program, to point Corvane at by hand:
//
//   corvane-fake-cloud [--port N] [--user NAME] [--password TEXT] [--shots N]
//                      [--seed N] [--days N] [--shots-per-page N]
//                      [--media-cache FOLDER]
//
// Serves the shots generated from the seed (12 shots over 4 days, seed 1, by
// default) to the account given (alice / s3cret by default). With
// --media-cache every clip's main media is a real small video clip, made once
// with ffmpeg into that folder. Prints its base URL and runs until SIGINT or
// SIGTERM.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tests/support/FakeCloudService.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: corvane-fake-cloud [--port N] [--user NAME] [--password TEXT] [--shots N] [--seed N]\n"
                 "                          [--days N] [--shots-per-page N] [--media-cache FOLDER]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    corvane::test::FakeCloudService::Options options;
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
