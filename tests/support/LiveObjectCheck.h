#pragma once

namespace corvane::test {

// Runs every test and fails the run when a test leaves framework objects
// alive: the live-object count after each test must equal the count before it.
int RunAllTests(int argc, char** argv);

}  // namespace corvane::test
