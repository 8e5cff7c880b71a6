/*
 * Checks what the sinks put out for a given record, from the text of a line to the naming, opening
 * and sharing of log files. The console, debug and file sinks run through one table that hides how
 * their output is captured, so that the same expectations apply to all three. The callback sink
 * passes raw records and is read through a RecordCollector. The file tests work in temporary
 * directories, apart from the one for the default folder, which cleans up after itself. File
 * settings have to be made before the first record, because that record opens the file and gives
 * it its name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "framework/Quenna.h"
#include "framework/logging/DebugLogSink.h"
#include "framework/logging/FileLogSink.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/logging/LogLine.h"
#include "framework/object/ComPtr.h"
#include "platform/ProgramPath.h"
#include "tests/framework/logging/RecordCollector.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using corvane::test::RecordCollector;
using corvane::test::TemporaryDirectory;
using quenna::ComPtr;
using quenna::logging::ICallbackLogSink;
using quenna::logging::IFileLogSink;
using quenna::logging::ILogSink;
using quenna::logging::LogTime;

// The millisecond is not zero, so that its absence from a line and its presence in a raw record
// can both be seen.
constexpr LogTime SomeTime{2024, 3, 5, 9, 7, 2, 345};
// Seven seconds after SomeTime, which would give a different file name. It reveals a sink that
// starts a new file for a later record.
constexpr LogTime SecondsLater{2024, 3, 5, 9, 7, 9, 0};
// SomeTime as it appears in file names: date and time to the second, zero-padded and joined by a
// hyphen. It has to change together with SomeTime.
constexpr const char* SomeStamp = "20240305-090702";

// The interface type supplies the Iid for the request, so the pointer's type and the interface
// asked for cannot disagree.
template <class I>
ComPtr<I> Create(const GUID& classId) {
    ComPtr<I> object;
    EXPECT_EQ(S_OK, Quenna_CreateInstance(classId, I::Iid, object.PutVoid()));
    return object;
}

// Makes the three settings while the sink has no file open yet. An empty extension selects the
// default .log.
ComPtr<IFileLogSink> NewFileSink(const std::string& directory, const char* prefix = "Corvane_",
                                 const char* extension = "") {
    ComPtr<IFileLogSink> sink = Create<IFileLogSink>(quenna::CLSID_FileLogSink);
    EXPECT_EQ(S_OK, sink->SetDirectory(directory.c_str()));
    EXPECT_EQ(S_OK, sink->SetFilePrefix(prefix));
    EXPECT_EQ(S_OK, sink->SetFileExtension(extension));
    return sink;
}

// Binary mode returns the bytes as they are stored. A file that cannot be opened gives an empty
// string, so a missing file shows up as a failed comparison with the expected text.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The files below folder, as paths relative to it.
std::set<std::string> FilesBelow(const std::string& folder) {
    // A directory iterator promises no order. The set sorts the paths, so the comparison does not
    // depend on the file system.
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders are passed over, so an empty folder does not show in the result.
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

// Pins down the text of a line. Level names are padded to five characters, as in "[WARN ]", which
// keeps the columns aligned, and a null or empty category takes its blank away with it.
TEST(LogLine, FormatsTimeLevelCategoryAndMessage) {
    const struct {
        uint32_t level;
        LogTime time;
        const char* category;
        const char* message;
        const char* line;
    } cases[] = {
        {3, SomeTime, "AppController", "Login failed", "2024/03/05-09:07:02 [WARN ] AppController Login failed"},
        {0, SomeTime, "", "m", "2024/03/05-09:07:02 [TRACE] m"},
        {1, SomeTime, nullptr, "m", "2024/03/05-09:07:02 [DEBUG] m"},
        {2, SomeTime, "C", "m", "2024/03/05-09:07:02 [INFO ] C m"},
        {4, SomeTime, "C", "m", "2024/03/05-09:07:02 [ERROR] C m"},
        {5, SomeTime, "C", "m", "2024/03/05-09:07:02 [FATAL] C m"},
        // An empty message ends the line after the category's blank.
        {2, SomeTime, "AppController", "", "2024/03/05-09:07:02 [INFO ] AppController "},
        {2, SomeTime, "AppController", nullptr, "2024/03/05-09:07:02 [INFO ] AppController "},
        {2, SomeTime, nullptr, nullptr, "2024/03/05-09:07:02 [INFO ] "},
        // One record is one line: line feeds become blanks, carriage returns stay.
        {2, SomeTime, "C", "first\nsecond\n", "2024/03/05-09:07:02 [INFO ] C first second "},
        {2, SomeTime, "C", "first\r\nsecond", "2024/03/05-09:07:02 [INFO ] C first\r second"},
        {2, SomeTime, "a\nb", "m", "2024/03/05-09:07:02 [INFO ] a b m"},
        // Zero-padded fields; the millisecond is not printed.
        {2, {5, 1, 2, 3, 4, 5, 999}, "C", "m", "0005/01/02-03:04:05 [INFO ] C m"},
    };
    // The same string is used for all rows and starts with text in it, because FormatLogLine has
    // to replace the contents, not append to them.
    std::string line = "left over from the record before";
    for (const auto& c : cases) {
        quenna::logging::FormatLogLine(line, c.level, c.time, c.category, c.message);
        EXPECT_EQ(c.line, line);
    }
    // Longer than a small fixed buffer would hold: the message has to arrive whole.
    const std::string longMessage(3000, 'x');
    quenna::logging::FormatLogLine(line, 2, SomeTime, "C", longMessage.c_str());
    EXPECT_EQ("2024/03/05-09:07:02 [INFO ] C " + longMessage, line);
}

// A debug sink made while the variable that asks for every line holds value (null: unset).
ComPtr<ILogSink> DebugSinkWith(const char* value) {
    // The name comes from the sink class, so the test cannot drift away from the variable that the
    // sink reads.
    const char* name = quenna::logging::DebugLogSink::DebugOutputVariable;
    if (value == nullptr) {
        unsetenv(name);
    } else {
        // The last argument makes setenv overwrite a value that the environment already has.
        setenv(name, value, 1);
    }
    ComPtr<ILogSink> sink = Create<ILogSink>(quenna::CLSID_DebugLogSink);
    // The variable goes before the sink writes its first record, so the sink has to keep the
    // setting it found when it was made. It also stops the value from reaching later tests.
    unsetenv(name);
    return sink;
}

// Runs write and returns what one of the formatting sinks put out.
struct FormattingSink {
    const char* name;
    const GUID* classId;
    // Makes a sink, hands it to write and returns the text that came out. The callback has to run
    // inside, because capturing must start before it and end after it.
    std::function<std::string(const std::function<void(ILogSink*)>& write)> output;
};

// One row per sink that writes formatted lines. A further sink of this kind needs just a row here
// to be covered by the FormattingSinks tests.
const FormattingSink FormattingSinks[] = {
    {"console", &quenna::CLSID_ConsoleLogSink,
     [](const std::function<void(ILogSink*)>& write) {
         ComPtr<ILogSink> sink = Create<ILogSink>(quenna::CLSID_ConsoleLogSink);
         ::testing::internal::CaptureStdout();
         write(sink.Get());
         return ::testing::internal::GetCapturedStdout();
     }},
    {"debug", &quenna::CLSID_DebugLogSink,
     [](const std::function<void(ILogSink*)>& write) {
         // Every line, as a developer asks for it.
         ComPtr<ILogSink> sink = DebugSinkWith("1");
         ::testing::internal::CaptureStderr();
         write(sink.Get());
         return ::testing::internal::GetCapturedStderr();
     }},
    {"file", &quenna::CLSID_FileLogSink,
     [](const std::function<void(ILogSink*)>& write) {
         // Outside the inner block, so that the folder still exists when the file is read after
         // the sink is gone.
         TemporaryDirectory folder;
         {
             // The sink is released at the end of this block, before the folder is searched.
             ComPtr<IFileLogSink> sink = NewFileSink(folder.Path());
             write(sink.Get());
         }
         // Nothing but the one log file, or nothing at all.
         const std::set<std::string> files = FilesBelow(folder.Path());
         // The file is opened by the first accepted record, so a test that has its records refused
         // gets empty text, just as from the console.
         if (files.empty()) return std::string();
         EXPECT_EQ(std::set<std::string>{std::string("Corvane_") + SomeStamp + ".log"}, files);
         return ReadFile(folder.File(*files.begin()));
     }},
};

// A record is one line whatever it contains: the line feed inside the first message becomes a
// blank, and the second, with neither category nor message, still gets its own line.
TEST(FormattingSinks, WriteOneWholeLinePerRecord) {
    for (const FormattingSink& sink : FormattingSinks) {
        const std::string output = sink.output([](ILogSink* s) {
            EXPECT_EQ(S_OK, s->Write(3, &SomeTime, "AppController", "Login\nfailed"));
            EXPECT_EQ(S_OK, s->Write(2, &SecondsLater, nullptr, nullptr));
        });
        EXPECT_EQ("2024/03/05-09:07:02 [WARN ] AppController Login failed\n"
                  "2024/03/05-09:07:09 [INFO ] \n",
                  output)
            << sink.name;
    }
}

// The level is checked against the upper bound of 5 and the time against null. Empty output shows
// that the record was refused before any part of a line was written.
TEST(FormattingSinks, RefuseABadLevelAndANullTimeAndWriteNothing) {
    for (const FormattingSink& sink : FormattingSinks) {
        const std::string output = sink.output([](ILogSink* s) {
            EXPECT_EQ(E_INVALIDARG, s->Write(6, &SomeTime, "C", "m"));
            EXPECT_EQ(E_POINTER, s->Write(2, nullptr, "C", "m"));
        });
        EXPECT_EQ("", output) << sink.name;
    }
}

// Without the variable, or with "0", lines below level 3 are dropped. Dropped records still return
// S_OK, as the loop expects for each of them.
TEST(DebugLogSink, WritesWarningsAndErrorsUnlessEveryLineIsAsked) {
    const struct {
        const char* value;
        std::string output;
    } cases[] = {
        {nullptr, "2024/03/05-09:07:02 [WARN ] C w\n2024/03/05-09:07:02 [ERROR] C e\n"},
        {"0", "2024/03/05-09:07:02 [WARN ] C w\n2024/03/05-09:07:02 [ERROR] C e\n"},
        {"1",
         "2024/03/05-09:07:02 [TRACE] C t\n2024/03/05-09:07:02 [INFO ] C i\n"
         "2024/03/05-09:07:02 [WARN ] C w\n2024/03/05-09:07:02 [ERROR] C e\n"},
    };
    for (const auto& c : cases) {
        ComPtr<ILogSink> sink = DebugSinkWith(c.value);
        ::testing::internal::CaptureStderr();
        // Two levels below the limit and two from the limit up: 0 and 2 disappear unless every
        // line is asked for, 3 and 4 come out in either case.
        const std::pair<uint32_t, const char*> records[] = {{0, "t"}, {2, "i"}, {3, "w"}, {4, "e"}};
        for (const auto& [level, text] : records) {
            EXPECT_EQ(S_OK, sink->Write(level, &SomeTime, "C", text));
        }
        EXPECT_EQ(c.output, ::testing::internal::GetCapturedStderr()) << (c.value ? c.value : "unset");
    }
}

// This sink leaves formatting to the callback, so line feeds and null texts must get through
// untouched.
TEST(CallbackLogSink, PassesTheRecordUnformatted) {
    RecordCollector collector;
    ComPtr<ICallbackLogSink> sink = Create<ICallbackLogSink>(quenna::CLSID_CallbackLogSink);
    // A sink without a callback accepts records and drops them, so it may be added to a manager
    // before it is set up.
    EXPECT_EQ(S_OK, sink->Write(4, &SomeTime, "C", "m"));  // no callback yet
    // The collector is passed as a plain pointer and must stay alive until the callback is cleared
    // or the sink is gone.
    ASSERT_EQ(S_OK, sink->SetCallback(&RecordCollector::Collect, &collector));

    EXPECT_EQ(S_OK, sink->Write(5, &SomeTime, nullptr, "two\nlines"));
    EXPECT_EQ(S_OK, sink->Write(0, &SecondsLater, "", nullptr));
    // The checks for level and time apply with a callback in place too; these two records do not
    // reach the collector.
    EXPECT_EQ(E_INVALIDARG, sink->Write(6, &SomeTime, "C", "m"));
    EXPECT_EQ(E_POINTER, sink->Write(2, nullptr, "C", "m"));
    // A null callback switches delivery off again, so the Write below adds no third record.
    ASSERT_EQ(S_OK, sink->SetCallback(nullptr, nullptr));
    EXPECT_EQ(S_OK, sink->Write(4, &SomeTime, "C", "m"));

    const auto records = collector.Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(5u, records[0].level);
    // The collector records a null text as "<null>", which lets the test tell null from empty. The
    // two records swap them between category and message.
    EXPECT_EQ("<null>", records[0].category);
    EXPECT_EQ("two\nlines", records[0].message);
    EXPECT_EQ(345, records[0].time.millisecond);
    EXPECT_EQ(0u, records[1].level);
    EXPECT_EQ("", records[1].category);
    EXPECT_EQ("<null>", records[1].message);
    EXPECT_EQ(9, records[1].time.second);
}

// The name is made of prefix, time stamp of the first record and extension. The table covers
// missing folders, a trailing slash and the spellings of the extension.
TEST(FileLogSink, NamesItsFileAfterItsFirstRecord) {
    const struct {
        const char* directory;  // below the test's folder
        const char* prefix;
        // Empty means .log, "txt" and ".txt" both give .txt, and a lone "." counts as given and
        // leaves the name ending in a dot.
        const char* extension;
        std::string file;  // below the test's folder
    } cases[] = {
        {"log", "Corvane_", "", std::string("log/Corvane_") + SomeStamp + ".log"},
        {"log", "Corvane_", "txt", std::string("log/Corvane_") + SomeStamp + ".txt"},
        {"log", "Corvane_", ".txt", std::string("log/Corvane_") + SomeStamp + ".txt"},
        {"log", "Corvane_", ".", std::string("log/Corvane_") + SomeStamp + "."},
        {"log", "", "", std::string("log/") + SomeStamp + ".log"},
        {"log/", "Corvane_", "", std::string("log/Corvane_") + SomeStamp + ".log"},
        {"several/levels/of/log", "Corvane_", "", std::string("several/levels/of/log/Corvane_") + SomeStamp + ".log"},
    };
    for (const auto& c : cases) {
        TemporaryDirectory folder;
        {
            ComPtr<IFileLogSink> sink = NewFileSink(folder.File(c.directory), c.prefix, c.extension);
            EXPECT_EQ(S_OK, sink->Write(2, &SomeTime, "C", "first"));
            // Later records, in later seconds too, go to the same file.
            EXPECT_EQ(S_OK, sink->Write(2, &SecondsLater, "C", "second"));
        }
        // Comparing the whole set shows that the expected file exists and also that the later
        // record did not open a second one.
        EXPECT_EQ(std::set<std::string>{c.file}, FilesBelow(folder.Path())) << c.directory << " " << c.extension;
        EXPECT_EQ("2024/03/05-09:07:02 [INFO ] C first\n2024/03/05-09:07:09 [INFO ] C second\n",
                  ReadFile(folder.File(c.file)));
    }
}

// The last line before a crash is often the one that matters, so a record may not wait in a buffer
// of the process.
TEST(FileLogSink, EachRecordIsInTheFileWhenWriteReturns) {
    TemporaryDirectory folder;
    ComPtr<IFileLogSink> sink = NewFileSink(folder.Path());
    ASSERT_EQ(S_OK, sink->Write(4, &SomeTime, "C", "before a crash"));
    // The sink is still open here. Text that would be written out only on closing would be
    // missing.
    EXPECT_EQ("2024/03/05-09:07:02 [ERROR] C before a crash\n",
              ReadFile(folder.File(std::string("Corvane_") + SomeStamp + ".log")));
}

// The default place is a folder named log next to the program. This test leaves the temporary
// directories, so its file name must not clash with others.
TEST(FileLogSink, WithoutADirectoryWritesToTheLogFolderBesideTheProgram) {
    // The process id keeps test programs running at the same time apart. With the fixed time stamp
    // alone they would append to the same file.
    const std::string prefix = "LogSinkTest_" + std::to_string(::getpid()) + "_";
    const std::string folder = platform::ProgramDirectory() + "/log";
    const std::string expected = folder + "/" + prefix + SomeStamp + ".log";
    // Read before the sink can create the folder, as it decides about the cleanup at the end.
    const bool folderExisted = fs::exists(folder);
    {
        // Created directly, because NewFileSink would set a directory.
        ComPtr<IFileLogSink> sink = Create<IFileLogSink>(quenna::CLSID_FileLogSink);
        ASSERT_EQ(S_OK, sink->SetFilePrefix(prefix.c_str()));
        EXPECT_EQ(S_OK, sink->Write(2, &SomeTime, "C", "beside the program"));
    }
    EXPECT_EQ("2024/03/05-09:07:02 [INFO ] C beside the program\n", ReadFile(expected));
    // With an error_code the remove calls report failures there instead of throwing, so the
    // cleanup cannot end the test.
    std::error_code ignored;
    fs::remove(expected, ignored);
    // Removes the folder if this test brought it into being. fs::remove deletes a directory only
    // when it is empty, so files that others put there meanwhile are kept.
    if (!folderExisted) fs::remove(folder, ignored);
}

// An open file fixes the settings. Later changes are accepted with S_OK but do not move the sink
// to another file.
TEST(FileLogSink, SettingsApplyOnlyUntilTheFileIsOpen) {
    TemporaryDirectory folder;
    {
        ComPtr<IFileLogSink> sink = NewFileSink(folder.File("first"), "kept_");
        // Null is refused and leaves the earlier values in force, as the file name expected at the
        // end shows.
        EXPECT_EQ(E_INVALIDARG, sink->SetDirectory(nullptr));
        EXPECT_EQ(E_INVALIDARG, sink->SetFilePrefix(nullptr));
        EXPECT_EQ(E_INVALIDARG, sink->SetFileExtension(nullptr));
        ASSERT_EQ(S_OK, sink->Write(2, &SomeTime, "C", "one"));
        EXPECT_EQ(S_OK, sink->SetDirectory(folder.File("second").c_str()));
        EXPECT_EQ(S_OK, sink->SetFilePrefix("other_"));
        EXPECT_EQ(S_OK, sink->SetFileExtension("txt"));
        ASSERT_EQ(S_OK, sink->Write(2, &SecondsLater, "C", "two"));
    }
    const std::string file = std::string("first/kept_") + SomeStamp + ".log";
    EXPECT_EQ(std::set<std::string>{file}, FilesBelow(folder.Path()));
    EXPECT_EQ("2024/03/05-09:07:02 [INFO ] C one\n2024/03/05-09:07:09 [INFO ] C two\n",
              ReadFile(folder.File(file)));
}

// Existing content is kept, and two sinks that lead to the same file add to it without overwriting
// each other's lines.
TEST(FileLogSink, AppendsToAnEarlierFileAndSharesItWithSinksOfTheSameName) {
    TemporaryDirectory folder;
    const std::string file = folder.File(std::string("Corvane_") + SomeStamp + ".log");
    // The temporary stream closes at the end of the statement, so the old line is on disk before a
    // sink opens the file.
    std::ofstream(file) << "from an earlier run\n";
    {
        ComPtr<IFileLogSink> first = NewFileSink(folder.Path());
        // Another spelling of the same folder.
        ComPtr<IFileLogSink> second = NewFileSink(folder.Path() + "/./");
        ASSERT_EQ(S_OK, first->Write(2, &SomeTime, "first", "1"));
        ASSERT_EQ(S_OK, second->Write(2, &SomeTime, "second", "2"));
        ASSERT_EQ(S_OK, first->Write(2, &SomeTime, "first", "3"));
        // Releasing one sink must not close the file for the other, which writes its last record
        // afterwards.
        second.Reset();
        ASSERT_EQ(S_OK, first->Write(2, &SomeTime, "first", "4"));
    }
    EXPECT_EQ("from an earlier run\n"
              "2024/03/05-09:07:02 [INFO ] first 1\n"
              "2024/03/05-09:07:02 [INFO ] second 2\n"
              "2024/03/05-09:07:02 [INFO ] first 3\n"
              "2024/03/05-09:07:02 [INFO ] first 4\n",
              ReadFile(file));
}

// After a failed open the sink loses records for a while without touching the file system again,
// so that a broken path does not cost an attempt per record.
TEST(FileLogSink, WaitsBeforeItTriesAgainToOpenItsFile) {
    TemporaryDirectory folder;
    // A plain file where the folder should go: the folder cannot be created.
    std::ofstream(folder.File("log")) << "in the way";
    const std::string file = std::string("log/Corvane_") + SomeStamp + ".log";
    {
        // Made as the concrete class because the test needs SetRetryInterval, which it calls on
        // FileLogSink itself.
        ComPtr<quenna::logging::FileLogSink> sink = quenna::MakeObject<quenna::logging::FileLogSink>();
        ASSERT_EQ(S_OK, sink->SetDirectory(folder.File("log").c_str()));
        ASSERT_EQ(S_OK, sink->SetFilePrefix("Corvane_"));
        // An hour is far longer than the test runs, so the second Write falls into the waiting
        // time even on a slow machine.
        sink->SetRetryInterval(std::chrono::hours(1));
        EXPECT_EQ(E_FAIL, sink->Write(2, &SomeTime, "C", "lost, cannot open"));

        // Even once the way is clear, the sink waits before it tries again.
        fs::remove(folder.File("log"));
        EXPECT_EQ(E_FAIL, sink->Write(2, &SomeTime, "C", "lost, waiting"));
        // The return value alone could also come from another failed attempt. The missing folder
        // shows that no attempt was made, since it would have succeeded by now.
        EXPECT_FALSE(fs::exists(folder.File("log")));

        // The new interval applies to the failure that already happened: with zero seconds to
        // wait, the next Write tries at once.
        sink->SetRetryInterval(std::chrono::seconds(0));
        EXPECT_EQ(S_OK, sink->Write(2, &SomeTime, "C", "written"));
    }
    // Records lost while the file could not be opened are not made up for later.
    EXPECT_EQ("2024/03/05-09:07:02 [INFO ] C written\n", ReadFile(folder.File(file)));
}

}  // namespace
