#include "tests/support/LiveObjectCheck.h"

int main(int argc, char** argv) { return corvane::test::RunAllTests(argc, argv); }
