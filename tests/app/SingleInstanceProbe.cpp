// Starts as the program does: one instance per program folder. Prints
// "running" and keeps the lock until standard input closes, or prints
// "refused" and exits with -1.

#include <cstdio>

#include <QCoreApplication>

#include "app/core/MultiStartupChecker.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const Corvane::MultiStartupChecker checker(QStringLiteral("Corvane_") + QCoreApplication::applicationDirPath());
    if (checker.AlreadyRunning()) {
        std::puts("refused");
        return -1;
    }
    std::puts("running");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
