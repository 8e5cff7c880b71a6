#include <QCoreApplication>

#include "tests/support/LiveObjectCheck.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return corvane::test::RunAllTests(argc, argv);
}
