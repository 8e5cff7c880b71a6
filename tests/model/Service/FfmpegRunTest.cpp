// The one ffmpeg runner against the fake ffmpeg: how a run ends, what it
// logs, and that a stop kills the child.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/object/TextFormat.h"
#include "model/ModelResultCodes.h"
#include "model/Service/FfmpegRun.h"
#include "tests/model/Service/FfmpegTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using corvane::test::FakeFfmpeg;
using corvane::test::FakeRun;

std::string Code(HRESULT result) { return quenna::FormatText("0x%08X", static_cast<uint32_t>(result)); }

class FfmpegRunTest : public ::testing::Test {
protected:
    FfmpegRunTest() { logger_.SetLogger(nullptr); }

    // Runs the fake with run's behaviour to its end, the stop asked for when stop is set.
    HRESULT RunFake(const FakeRun& run, const FfmpegOutputTable* table, const std::atomic<bool>& stop) {
        fake_.Set(run);
        FfmpegRun ffmpeg(logger_, table);
        const HRESULT started = ffmpeg.Start(fake_.Path(), {"-i", "in", directory_.File("out")}, "");
        if (started != S_OK) return started;
        return ffmpeg.Watch([&] { return stop.load(); });
    }
    HRESULT RunFake(const FakeRun& run, const FfmpegOutputTable* table = &CombineOutputTable()) {
        const std::atomic<bool> noStop{false};
        return RunFake(run, table, noStop);
    }

    corvane::test::TemporaryDirectory directory_;
    FakeFfmpeg fake_{directory_.File("bin")};
    quenna::logging::LoggerHelper logger_;
};

TEST_F(FfmpegRunTest, EndsByTheFirstLineOrByTheExitCode) {
    struct EndCase {
        const char* name;
        FakeRun run;
        HRESULT result;
    };
    const EndCase cases[] = {
        {"silence and exit 0", {}, S_OK},
        // A child that is quiet for a while is not taken for a failed one.
        {"a quiet second", {"", 10}, S_OK},
        {"a known text", {"[out] Impossible to open 'x'"}, CORVANE_E_FFMPEG_INPUT_NOT_OPENED},
        {"any other text", {"Conversion failed!"}, CORVANE_E_FFMPEG_FAILED},
        {"a known text after another", {"first\nx: Permission denied"}, CORVANE_E_FFMPEG_PERMISSION_DENIED},
        // The first line ends the run at once: the child, which would wait a
        // minute, is killed.
        {"a line, then a long wait", {"x: Invalid argument", 600}, CORVANE_E_FFMPEG_INVALID_ARGUMENT},
        // An exit code other than 0, or a crash, is a failure even in silence.
        {"silence and exit 1", {"", 0, "1"}, CORVANE_E_FFMPEG_FAILED},
        {"silence and a crash", {"", 0, "killed"}, CORVANE_E_FFMPEG_FAILED},
    };
    for (const EndCase& c : cases) EXPECT_EQ(Code(c.result), Code(RunFake(c.run))) << c.name;
}

TEST_F(FfmpegRunTest, WithoutATableLinesAreOnlyLoggedAndTheExitCodeDecides) {
    corvane::test::LogCapture log;
    quenna::ComPtr<quenna::logging::ILogger> logger;
    ASSERT_EQ(S_OK, log.Manager()->CreateLogger("FfmpegRunTest", logger.Put(), 0));
    logger_.SetLogger(logger.Get());

    EXPECT_EQ(Code(S_OK), Code(RunFake({"a warning\nanother", 3}, nullptr)));
    EXPECT_EQ((std::vector<std::string>{"a warning", "another"}), log.TakeMessages());
    EXPECT_EQ(Code(CORVANE_E_FFMPEG_FAILED), Code(RunFake({"broken", 0, "2"}, nullptr)));
    EXPECT_EQ((std::vector<std::string>{"broken", "ffmpeg ended with exit code 2."}), log.TakeMessages());
    logger_.SetLogger(nullptr);
}

TEST_F(FfmpegRunTest, AStopRequestKillsTheChild) {
    std::atomic<bool> stop{false};
    std::thread asker([&] {
        // Asks once the child has started (it has noted its call).
        corvane::test::Eventually([&] { return !fake_.Calls().empty(); });
        stop = true;
    });
    // The child would wait ten minutes; the test's own time-out is the limit.
    EXPECT_EQ(Code(S_FALSE), Code(RunFake({"", 6000}, &CombineOutputTable(), stop)));
    asker.join();
}

TEST_F(FfmpegRunTest, TheChildRunsInTheFolderItIsGiven) {
    const std::string folder = directory_.File("run %d %03d %%");
    std::filesystem::create_directories(folder);
    fake_.Set({});
    FfmpegRun ffmpeg(logger_, &CombineOutputTable());
    ASSERT_EQ(Code(S_OK), Code(ffmpeg.Start(fake_.Path(), {"-i", "in", "./out"}, folder)));
    EXPECT_EQ(Code(S_OK), Code(ffmpeg.Watch([] { return false; })));
    EXPECT_EQ("fake media\n", corvane::test::ReadFile(folder + "/out"));
    // A folder that is missing keeps the child from starting.
    FfmpegRun nowhere(logger_, &CombineOutputTable());
    EXPECT_TRUE(FAILED(nowhere.Start(fake_.Path(), {"-i", "in", "./out"}, directory_.File("missing"))));
}

TEST_F(FfmpegRunTest, AProgramThatCannotStartIsAFailureOfTheStart) {
    FfmpegRun ffmpeg(logger_, &CombineOutputTable());
    EXPECT_TRUE(FAILED(ffmpeg.Start(directory_.File("missing"), {"-i", "x"}, "")));
}

}  // namespace
