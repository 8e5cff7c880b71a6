/*
 * Runs real child processes, mostly small shell scripts, through the process object made by the
 * creation function. The usual path is to start a child, wait for it, then read its lines and its
 * exit code; one object can go through this again once its child has ended. Other tests cover
 * refused arguments, failed starts, timeouts, killing, and use from threads without an event loop.
 * The last two check that no child outlives the object or the program that started it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/Quenna.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ResultCodes.h"
#include "framework/sys/IProcessOperation.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ThreadTestSupport.h"

namespace {

using quenna::ComPtr;
using quenna::sys::IProcessOperation;
using Lines = std::vector<std::string>;

// Bounds that only keep a broken build from hanging; nothing is timed.
constexpr uint32_t GenerousWaitMs = 60000;

// A failed creation is recorded as a test failure but still returns the pointer, which may then be
// null, because ASSERT macros cannot be used in a function that returns a value.
ComPtr<IProcessOperation> NewProcess() {
    ComPtr<IProcessOperation> process;
    EXPECT_EQ(S_OK,
              Quenna_CreateInstance(quenna::CLSID_QtProcessOperation, IProcessOperation::Iid, process.PutVoid()));
    return process;
}

HRESULT Start(IProcessOperation* process, const char* program, const std::vector<const char*>& arguments) {
    return process->Start(program, arguments.data(), static_cast<int32_t>(arguments.size()));
}

// Runs the child to its end and returns all its output lines.
Lines RunToEnd(IProcessOperation* process) {
    // The wait comes before the read, so that the single read afterwards returns the output up to
    // the child's end. A timeout is only recorded, and the lines read so far are still returned.
    EXPECT_EQ(S_OK, process->WaitForFinished(GenerousWaitMs));
    Lines lines;
    EXPECT_EQ(S_OK, process->ReadOutputLines(&lines));
    return lines;
}

// A shell script in the temporary folder, executable.
std::string WriteScript(const corvane::test::TemporaryDirectory& directory, const std::string& name,
                        const std::string& body, mode_t mode = 0755) {
    const std::string path = directory.File(name);
    // The stream is a temporary that closes at the end of this statement, so the script is
    // completely written before it is run.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    // The mode is set explicitly because a file created by a stream gets no execute permission.
    // Passing 0644 makes a script that exists but cannot be run.
    chmod(path.c_str(), mode);
    return path;
}

// Signal 0 sends nothing and only tests whether the process exists. It also succeeds for a zombie,
// so a false answer for a child of this program means that the child has ended and has been
// reaped.
bool ProcessAlive(int64_t pid) { return kill(static_cast<pid_t>(pid), 0) == 0; }

// Running and not a zombie that nobody reaps (an orphan's new parent need not).
bool ProcessRunning(int64_t pid) {
    // If the process is gone the file does not open, the text stays empty, and the answer is
    // false.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain a closing one, so the last one
    // is searched. In "42 (a) b) Z 1" it is at index 8, and the state letter Z follows at index
    // 10.
    const size_t nameEnd = text.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < text.size() && text[nameEnd + 2] != 'Z';
}

TEST(QtProcessOperation, ChecksItsArguments) {
    ComPtr<IProcessOperation> process = NewProcess();
    const char* withNull[] = {"-c", nullptr};
    const char* one[] = {"x"};
    EXPECT_EQ(E_POINTER, process->Start(nullptr, one, 1));
    EXPECT_EQ(E_INVALIDARG, process->Start("", one, 1));
    // The null entry lies within the count of 2, so it is an error. A null array is treated
    // differently and means no arguments, as a later test shows.
    EXPECT_EQ(E_POINTER, process->Start("/bin/sh", withNull, 2));
    EXPECT_EQ(E_INVALIDARG, process->Start("/bin/sh", one, -1));
    EXPECT_EQ(E_POINTER, process->StartNoArguments(nullptr));
    EXPECT_EQ(E_INVALIDARG, process->StartNoArguments(""));
    EXPECT_EQ(E_POINTER, process->GetProcessId(nullptr));
    EXPECT_EQ(E_POINTER, process->GetExitCode(nullptr));
    EXPECT_EQ(E_POINTER, process->ReadOutputLines(nullptr));
}

// An object that has never started a child answers like one whose child has ended: process id 0,
// exit code 0, no lines, and a wait that succeeds. Kill gives S_FALSE because there is nothing to
// end.
TEST(QtProcessOperation, WithoutAChildEverythingAnswersAtOnce) {
    ComPtr<IProcessOperation> process = NewProcess();
    int64_t pid = -1;
    int32_t code = -1;
    Lines lines{"stale"};
    EXPECT_EQ(S_OK, process->GetProcessId(&pid));
    EXPECT_EQ(0, pid);
    EXPECT_EQ(S_OK, process->GetExitCode(&code));
    EXPECT_EQ(0, code);
    EXPECT_EQ(S_OK, process->ReadOutputLines(&lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(S_OK, process->WaitForFinished(GenerousWaitMs));
    EXPECT_EQ(S_FALSE, process->Kill());
}

TEST(QtProcessOperation, OutputComesAsLines) {
    const struct {
        const char* name;
        const char* script;
        Lines expected;
    } cases[] = {
        {"CR LF, LF and a blank line", "printf 'a\\r\\nb\\n\\nc'", {"a", "b", "c"}},
        {"no final line end", "printf 'only line'", {"only line"}},
        {"standard error joins standard output", "printf 'out\\n'; printf 'err\\n' >&2; printf 'out again\\n'",
         {"out", "err", "out again"}},
        {"nothing written", "exit 0", {}},
    };
    // The expected order of the standard error row holds only if both streams share one channel;
    // two separate pipes would lose the order in which the lines were written.
    for (const auto& c : cases) {
        ComPtr<IProcessOperation> process = NewProcess();
        ASSERT_EQ(S_OK, Start(process.Get(), "/bin/sh", {"-c", c.script})) << c.name;
        EXPECT_EQ(c.expected, RunToEnd(process.Get())) << c.name;
    }
}

// Reading hands out whatever has arrived, even an unfinished line. The flag file makes the split
// certain: the script cannot write the second half before the test has seen the first.
TEST(QtProcessOperation, ALineSplitAcrossTwoReadsComesInTwoPieces) {
    const corvane::test::TemporaryDirectory directory;
    const std::string flag = directory.File("go-on");
    // Writes the start of a line, waits for the test to create the flag, then ends the line.
    const std::string script = WriteScript(directory, "split.sh",
                                           "printf 'par'\n"
                                           "while [ ! -e \"$1\" ]; do sleep 0.05; done\n"
                                           "printf 'tial\\nnext\\n'\n");
    ComPtr<IProcessOperation> process = NewProcess();
    ASSERT_EQ(S_OK, Start(process.Get(), script.c_str(), {flag.c_str()}));

    // Reading alone must fetch what has arrived: no wait call, no event loop.
    Lines first;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(GenerousWaitMs);
    // Each pass empties and refills the vector, so the loop ends with the first read that brought
    // something.
    while (first.empty() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(S_OK, process->ReadOutputLines(&first));
    }
    // "par" has no line end yet and still comes out as an entry, so a caller that parses lines has
    // to expect broken ones.
    EXPECT_EQ(Lines{"par"}, first);

    // The script tests only whether the file exists, so opening it is what lets the script go on;
    // the byte written does not matter.
    std::ofstream(flag).put('\n');
    // The rest of the broken line is not joined to what was read before: "tial" arrives as an
    // entry of its own.
    EXPECT_EQ((Lines{"tial", "next"}), RunToEnd(process.Get()));
    // Nothing new: an emptied vector.
    Lines again{"stale"};
    EXPECT_EQ(S_OK, process->ReadOutputLines(&again));
    EXPECT_TRUE(again.empty());
}

TEST(QtProcessOperation, OutputLargerThanThePipeIsKeptWhileWaiting) {
    ComPtr<IProcessOperation> process = NewProcess();
    // About 250 KB: the child would block on a full pipe if nobody drained it.
    ASSERT_EQ(S_OK, Start(process.Get(), "/bin/sh",
                          {"-c", "i=0; while [ $i -lt 20000 ]; do printf 'line %05d\\n' $i; i=$((i+1)); done"}));
    // 20000 lines of 11 bytes make 220000 bytes, well above the 64 KB that a Linux pipe holds by
    // default. The child can end only if the wait itself empties the pipe and keeps the data for
    // the later read.
    const Lines lines = RunToEnd(process.Get());
    ASSERT_EQ(20000u, lines.size());
    EXPECT_EQ("line 00000", lines.front());
    // Each line carries its own index, so an entry from the middle would expose a lost, doubled or
    // misplaced line that the count and the two ends might not.
    EXPECT_EQ("line 12345", lines[12345]);
    EXPECT_EQ("line 19999", lines.back());
}

TEST(QtProcessOperation, ArgumentsArriveUnchangedWithoutAShell) {
    const corvane::test::TemporaryDirectory directory;
    const std::string script = WriteScript(directory, "args.sh", "printf '%s\\n' \"$#\" \"$@\"\n");
    // Each entry would change if a shell or a joined command line came between: the space would
    // split it, $HOME would be expanded, the semicolon would end the command and the quotes would
    // disappear. The last entry checks that bytes beyond ASCII pass through.
    const char* arguments[] = {"two words", "$HOME", "a;b", "'quoted'", "\xE6\x98\xA0\xE5\x83\x8F"};
    const struct {
        const char* name;
        const char* const* arguments;
        int32_t count;
        Lines expected;
    } cases[] = {
        {"all arguments", arguments, 5, {"5", "two words", "$HOME", "a;b", "'quoted'", "\xE6\x98\xA0\xE5\x83\x8F"}},
        {"the first count entries", arguments, 2, {"2", "two words", "$HOME"}},
        {"count 0", arguments, 0, {"0"}},
        {"null array with a count", nullptr, 3, {"0"}},
    };
    // The script prints the number of its arguments first, which tells no argument at all from one
    // empty argument. With count 2 the remaining three entries must not be passed on.
    for (const auto& c : cases) {
        ComPtr<IProcessOperation> process = NewProcess();
        ASSERT_EQ(S_OK, process->Start(script.c_str(), c.arguments, c.count)) << c.name;
        EXPECT_EQ(c.expected, RunToEnd(process.Get())) << c.name;
    }
    ComPtr<IProcessOperation> process = NewProcess();
    ASSERT_EQ(S_OK, process->StartNoArguments(script.c_str()));
    EXPECT_EQ(Lines{"0"}, RunToEnd(process.Get()));
}

// The working directory applies to the child only. A relative program path is still resolved
// against the caller's directory, as the second row shows, where the script does not exist under
// the same relative path in the new folder.
TEST(QtProcessOperation, TheChildRunsInTheFolderSetLastAndARelativeProgramIsTheCallers) {
    const corvane::test::TemporaryDirectory directory;
    const std::string script = WriteScript(directory, "pwd.sh", "pwd -P\n");
    const std::string relativeScript = std::filesystem::relative(script).string();
    // The space, the percent sign and the quotes would damage the path if it passed through a
    // shell or a format string on its way.
    const std::string folder = directory.File("in %d 'here'");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // The script prints its directory with links resolved, so the expected paths have to be
    // canonical too; a temporary folder behind a link would not match otherwise.
    const std::string inFolder = std::filesystem::canonical(folder).string();
    const std::string callers = std::filesystem::canonical(std::filesystem::current_path()).string();
    const struct {
        const char* folder;
        std::string program;
        std::string expected;
    } cases[] = {
        {folder.c_str(), script, inFolder},
        {folder.c_str(), relativeScript, inFolder},
        {"", relativeScript, callers},
        {nullptr, script, callers},
    };
    // One object serves all rows, because the setting stays until it is replaced: the third and
    // fourth rows show that an empty and a null folder each lead back to the caller's directory.
    ComPtr<IProcessOperation> process = NewProcess();
    for (const auto& c : cases) {
        ASSERT_EQ(S_OK, process->SetWorkingDirectory(c.folder));
        ASSERT_EQ(S_OK, process->StartNoArguments(c.program.c_str())) << c.program;
        EXPECT_EQ(Lines{c.expected}, RunToEnd(process.Get())) << c.program;
    }
    // Setting a folder that does not exist still succeeds; the failure appears only when a child
    // is started.
    ASSERT_EQ(S_OK, process->SetWorkingDirectory(directory.File("missing").c_str()));
    EXPECT_EQ(E_FAIL, process->StartNoArguments(script.c_str()));
}

TEST(QtProcessOperation, AProgramFoundOnThePathStarts) {
    ComPtr<IProcessOperation> process = NewProcess();
    // The argument holds a backslash and an n, not a line feed. The printf program turns them into
    // the line end itself, as no shell is involved.
    ASSERT_EQ(S_OK, Start(process.Get(), "printf", {"from the path\\n"}));
    EXPECT_EQ(Lines{"from the path"}, RunToEnd(process.Get()));
}

TEST(QtProcessOperation, AProgramThatCannotStartIsAFailure) {
    const corvane::test::TemporaryDirectory directory;
    const std::string notExecutable = WriteScript(directory, "plain.sh", "exit 0\n", 0644);
    // Four ways to fail: a path that does not exist, a bare name that the search path does not
    // know, a file without execute permission, and a directory.
    const std::string cases[] = {directory.File("no-such-program"), "no-such-program-on-the-path", notExecutable,
                                 directory.Path()};
    for (const auto& program : cases) {
        ComPtr<IProcessOperation> process = NewProcess();
        EXPECT_EQ(E_FAIL, process->StartNoArguments(program.c_str())) << program;
        // The non-zero start value shows that the call really writes 0 after a failed start.
        int64_t pid = -1;
        EXPECT_EQ(S_OK, process->GetProcessId(&pid));
        EXPECT_EQ(0, pid) << program;
        EXPECT_EQ(S_OK, process->WaitForFinished(GenerousWaitMs)) << program;
        EXPECT_EQ(S_FALSE, process->Kill()) << program;
        // The object is idle again and runs the next child.
        ASSERT_EQ(S_OK, Start(process.Get(), "/bin/sh", {"-c", "printf 'next\\n'"})) << program;
        EXPECT_EQ(Lines{"next"}, RunToEnd(process.Get())) << program;
    }
}

TEST(QtProcessOperation, ExitCodes) {
    const struct {
        const char* script;
        int32_t expected;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        // Ended by a signal: never 0, reported as a shell does.
        {"kill -KILL $$", 128 + SIGKILL},
        {"kill -TERM $$", 128 + SIGTERM},
    };
    // A child that ends itself by a signal has no exit code of its own, so 128 is added to the
    // signal number: 137 for SIGKILL (9) and 143 for SIGTERM (15).
    for (const auto& c : cases) {
        ComPtr<IProcessOperation> process = NewProcess();
        ASSERT_EQ(S_OK, Start(process.Get(), "/bin/sh", {"-c", c.script})) << c.script;
        EXPECT_EQ(S_OK, process->WaitForFinished(GenerousWaitMs)) << c.script;
        int32_t code = -1;
        EXPECT_EQ(S_OK, process->GetExitCode(&code));
        EXPECT_EQ(c.expected, code) << c.script;
    }
}

TEST(QtProcessOperation, StartWhileAChildRunsIsRefused) {
    ComPtr<IProcessOperation> process = NewProcess();
    ASSERT_EQ(S_OK, Start(process.Get(), "sleep", {"60"}));
    int64_t pid = 0;
    EXPECT_EQ(S_OK, process->GetProcessId(&pid));
    EXPECT_GT(pid, 0);
    // S_FALSE counts as success for SUCCEEDED, so a caller has to compare with S_OK to know that
    // its child was started. The unchanged process id shows that the first child was not replaced.
    EXPECT_EQ(S_FALSE, Start(process.Get(), "/bin/sh", {"-c", "exit 0"}));
    int64_t pidAfter = 0;
    EXPECT_EQ(S_OK, process->GetProcessId(&pidAfter));
    EXPECT_EQ(pid, pidAfter);
    EXPECT_EQ(S_OK, process->Kill());
}

TEST(QtProcessOperation, WaitTimesOutWithoutKillingThenKillEndsTheChild) {
    ComPtr<IProcessOperation> process = NewProcess();
    ASSERT_EQ(S_OK, Start(process.Get(), "sleep", {"60"}));
    int64_t pid = 0;
    ASSERT_EQ(S_OK, process->GetProcessId(&pid));

    // A timeout is an answer about the wait alone; the child goes on, and the caller decides
    // whether to wait again or to kill it.
    EXPECT_EQ(quenna::QUENNA_E_WAIT_TIMEOUT, process->WaitForFinished(100));
    EXPECT_TRUE(ProcessAlive(pid));

    EXPECT_EQ(S_OK, process->Kill());
    // As a zombie would still count as alive here, this shows that Kill returns only after the
    // child has been reaped.
    EXPECT_FALSE(ProcessAlive(pid));
    EXPECT_EQ(S_FALSE, process->Kill());
    // With the child gone, even a wait of 0 ms succeeds rather than timing out.
    EXPECT_EQ(S_OK, process->WaitForFinished(0));
    int32_t code = 0;
    EXPECT_EQ(S_OK, process->GetExitCode(&code));
    EXPECT_EQ(128 + SIGKILL, code);
    EXPECT_EQ(S_OK, process->GetProcessId(&pid));
    // The process id falls back to 0 once the child is gone, while its exit code stays readable.
    EXPECT_EQ(0, pid);
}

TEST(QtProcessOperation, AllBitsSetWaitsWithoutALimit) {
    ComPtr<IProcessOperation> process = NewProcess();
    ASSERT_EQ(S_OK, Start(process.Get(), "/bin/sh", {"-c", "sleep 1; printf 'done\\n'"}));
    // The largest 32-bit value stands for no limit. The child sleeps for a second first, so a wait
    // that took the value as -1 or 0 and returned at once would fail here.
    EXPECT_EQ(S_OK, process->WaitForFinished(0xFFFFFFFFu));
    Lines lines;
    EXPECT_EQ(S_OK, process->ReadOutputLines(&lines));
    EXPECT_EQ(Lines{"done"}, lines);
}

TEST(QtProcessOperation, AChildNeverWaitsForInput) {
    ComPtr<IProcessOperation> process = NewProcess();
    // The read command fails at once only if standard input is at its end. With an input left open
    // but silent, the script would block until the wait gave up.
    const char* readsInput = "if read line; then printf 'got %s\\n' \"$line\"; else printf 'end of input\\n'; fi";
    ASSERT_EQ(S_OK, Start(process.Get(), "/bin/sh", {"-c", readsInput}));
    EXPECT_EQ(Lines{"end of input"}, RunToEnd(process.Get()));
}

TEST(QtProcessOperation, StartsAgainAfterTheChildEnded) {
    ComPtr<IProcessOperation> process = NewProcess();
    ASSERT_EQ(S_OK, Start(process.Get(), "/bin/sh", {"-c", "printf 'first\\n'; exit 4"}));
    EXPECT_EQ(Lines{"first"}, RunToEnd(process.Get()));
    ASSERT_EQ(S_OK, Start(process.Get(), "/bin/sh", {"-c", "printf 'second\\n'; exit 5"}));
    EXPECT_EQ(Lines{"second"}, RunToEnd(process.Get()));
    // Only the latest child counts: the code is 5, not 4, and the second read did not return
    // "first" again.
    int32_t code = 0;
    EXPECT_EQ(S_OK, process->GetExitCode(&code));
    EXPECT_EQ(5, code);
}

// The services create the object on one thread and run each child on a
// worker thread of their own, which has no event loop.
TEST(QtProcessOperation, WorksOnThreadsWithoutAnEventLoop) {
    ComPtr<IProcessOperation> process = NewProcess();
    // Two rounds give two different worker threads using the same object, which was created on the
    // main thread.
    for (const char* word : {"one", "two"}) {
        Lines lines;
        int32_t code = -1;
        std::thread worker([&] {
            const std::string script = std::string("printf '%s\\n' ") + word + "; exit 7";
            // A failed start just leaves the lambda; the untouched values, no lines and code -1,
            // then fail the checks after the join.
            if (Start(process.Get(), "/bin/sh", {"-c", script.c_str()}) != S_OK) return;
            HRESULT waited = quenna::QUENNA_E_WAIT_TIMEOUT;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(GenerousWaitMs);
            // Waits in slices of 100 ms, so a timeout is an ordinary step here and must not
            // disturb the output collected so far.
            while (waited != S_OK && std::chrono::steady_clock::now() < giveUp) {
                waited = process->WaitForFinished(100);
            }
            process->ReadOutputLines(&lines);
            process->GetExitCode(&code);
        });
        // The worker writes to lines and code, so they may be read here only after the join.
        worker.join();
        EXPECT_EQ(Lines{word}, lines);
        EXPECT_EQ(7, code);
    }
}

TEST(QtProcessOperation, ReleasingTheObjectEndsItsChild) {
    int64_t pid = 0;
    {
        // The pointer holds the only reference, so the end of this block destroys the object while
        // its child is still asleep.
        ComPtr<IProcessOperation> process = NewProcess();
        ASSERT_EQ(S_OK, Start(process.Get(), "sleep", {"60"}));
        ASSERT_EQ(S_OK, process->GetProcessId(&pid));
        ASSERT_TRUE(ProcessAlive(pid));
    }
    EXPECT_FALSE(ProcessAlive(pid));
}

// A program killed from outside takes its child with it; an ffmpeg left
// behind would go on writing into files that the next run works on.
TEST(QtProcessOperation, AChildEndsWhenTheProgramThatStartedItIsKilled) {
    // The pipe carries the child's process id from the forked program back to the test, which has
    // no other way to learn it.
    int channel[2];
    ASSERT_EQ(0, pipe(channel));
    const pid_t program = fork();
    ASSERT_NE(-1, program);
    if (program == 0) {
        close(channel[0]);
        ComPtr<IProcessOperation> process = NewProcess();
        int64_t pid = 0;
        // Any failure is reported as process id 0, which the test rejects after its cleanup. An
        // assertion here would fail only in the forked copy.
        if (Start(process.Get(), "sleep", {"600"}) != S_OK || process->GetProcessId(&pid) != S_OK) pid = 0;
        // _exit leaves without running the exit handlers and stream flushes that the copy
        // inherited from the test program.
        if (write(channel[1], &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid)) _exit(1);
        // The program stays here with its object alive until SIGKILL ends it. No destructor runs
        // then, so the child's end cannot come from releasing the object.
        for (;;) pause();
    }
    // Without closing its own write end, the test would block in the read below if the program
    // died before writing, because the pipe would never reach its end.
    close(channel[1]);
    int64_t child = 0;
    const ssize_t got = read(channel[0], &child, sizeof child);
    close(channel[0]);
    // The program is killed and reaped before the assertions, so a failing one cannot leave it
    // behind paused.
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    ASSERT_EQ(static_cast<ssize_t>(sizeof child), got);
    ASSERT_GT(child, 0);
    // The sleeper is a grandchild that the test cannot wait for, so its state is polled. A zombie
    // counts as ended, since another process is responsible for reaping it.
    EXPECT_TRUE(corvane::test::Eventually([&] { return !ProcessRunning(child); }));
    // Ends the sleeper if the check above failed, as it would otherwise go on for up to ten
    // minutes.
    kill(static_cast<pid_t>(child), SIGKILL);
}

}  // namespace
