/*
 * Runs the tests under a QApplication, offscreen unless QT_QPA_PLATFORM is already set.
 */
#include <QApplication>
#include <cstdlib>

#include "tests/support/LiveObjectCheck.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    return corvane::test::RunAllTests(argc, argv);
}
