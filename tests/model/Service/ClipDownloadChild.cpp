// The download manager as a program of its own, for the crash-safety test:
//
//   corvane-clip-download-child <service base URL> <folder> <shot number>
//
// Downloads into "<folder>/downloads" with "<folder>/ProxyDB.sqlite",
// requests the shot (as a resume) and exits 0 once the shot is stored as
// downloaded; 1 when that has not happened within five minutes or the
// manager does not start, 2 on a wrong command line. The test kills it on
// the way.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QCoreApplication>

#include "tests/model/Service/StandaloneDownload.h"
#include "tests/support/ThreadTestSupport.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: corvane-clip-download-child <base URL> <folder> <shot number>\n");
        return 2;
    }
    const int32_t number = std::atoi(argv[3]);
    corvane::test::StandaloneDownload download(argv[1], argv[2], 2);
    if (!download.Start()) {
        std::fprintf(stderr, "cannot start the download manager\n");
        return 1;
    }
    download.Manager().RequestShotDownload(number, true, false);
    return corvane::test::Eventually([&] { return download.ShotIs(number, true); }, std::chrono::minutes(5),
                                     std::chrono::milliseconds(5))
               ? 0
               : 1;
}
