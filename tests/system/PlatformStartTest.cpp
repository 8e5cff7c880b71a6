// The whole program started where no OpenGL context can be made (Qt's
// offscreen platform, as some remote desktops): its Qt Quick buttons fall
// back to the software renderer and the program runs, logs in and lists the
// service's shots instead of aborting.

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/FakeCloudService.h"
#include "tests/support/ProgramConfiguration.h"
#include "tests/support/ProgramRun.h"

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

TEST(ProgramPlatform, RunsWithoutOpenGL) {
    FakeCloudService::Options options;
    options.password = "offscreen-password";
    options.data.shotCount = 3;
    FakeCloudService service(options);
    ProgramRun program(CORVANE_PROGRAM_FOLDER);
    PointProgramAtService(program.Folder().string(),
                          {service.BaseUrl(), "alice", options.password, (program.Folder() / "downloads").string()});

    program.StartOffscreen();
    ASSERT_TRUE(WaitFor([&] { return program.LogHolds("Shot list update finished.") || !program.Running(); }, 180s))
        << program.Log();
    EXPECT_TRUE(program.Running()) << ReadWholeFile(program.OutputFile());
    program.Kill();
    EXPECT_EQ("ok", IntegrityOf(program.Folder() / "ProxyDB.sqlite"));
}

}  // namespace
}  // namespace corvane::test
