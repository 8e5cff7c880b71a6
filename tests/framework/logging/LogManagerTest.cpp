/*
 * Drives the log manager, its loggers and the sink classes through their public interfaces,
 * created by Quenna_CreateInstance as a client would. Most tests follow one path: a manager gets a
 * sink from a RecordCollector on a channel, a logger made by that manager logs a record, and the
 * test checks the returned HRESULT against what the collector received. Ownership is tested by
 * reading reference counts, so the number of ComPtr variables alive at a check is part of the
 * expected value. The tests share no state apart from constants, because they build their own
 * managers, loggers and collectors.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>

#include "framework/Quenna.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/logging/LogManager.h"
#include "framework/logging/Logger.h"
#include "framework/object/ComPtr.h"
#include "tests/framework/logging/RecordCollector.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using corvane::test::RecordCollector;
using quenna::ComPtr;
using quenna::logging::ICallbackLogSink;
using quenna::logging::IFileLogSink;
using quenna::logging::ILogger;
using quenna::logging::ILogManager;
using quenna::logging::ILogSink;
using quenna::logging::LogTime;

// Passing a fixed time keeps the expected records independent of the clock. The fields run from
// year to millisecond: 5 March 2024, 09:07:02.345.
constexpr LogTime SomeTime{2024, 3, 5, 9, 7, 2, 345};

// EXPECT is used here and in NewLogger because the ASSERT macros return without a value and so do
// not compile in a function that returns one. After a failure the caller gets whatever the pointer
// holds.
ComPtr<ILogManager> NewManager() {
    ComPtr<ILogManager> manager;
    EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_LogManager, ILogManager::Iid, manager.PutVoid()));
    return manager;
}

// The logger arrives through an out parameter with one reference, which the returned ComPtr takes
// over. The defaults put it on channel 0, where most tests add their sinks.
ComPtr<ILogger> NewLogger(ILogManager* manager, const char* name = "AppController", int32_t channel = 0) {
    ComPtr<ILogger> logger;
    EXPECT_EQ(S_OK, manager->CreateLogger(name, logger.Put(), channel));
    return logger;
}

// The reference count of an object, read without changing it.
uint32_t References(IUnknown* object) {
    // AddRef comes first so that the count cannot reach zero here. With one owner it goes from 1
    // to 2 and back to 1, and Release returns that 1.
    object->AddRef();
    return object->Release();
}

// A record must pass four hurdles: both switches on, and a level no lower than either threshold.
// The table varies them together, so that a filter which looked at just one side would fail some
// row.
TEST(LogManager, FiltersByBothSwitchesAndTheHigherLevel) {
    const struct {
        bool managerEnabled;
        uint32_t managerLevel;
        bool loggerEnabled;
        uint32_t loggerLevel;
        uint32_t recordLevel;
        // S_OK means the record was dispatched and S_FALSE that it was filtered out. Both are
        // success codes, so a caller that tests with FAILED does not see a filtered record as an
        // error.
        HRESULT expected;
    } cases[] = {
        // Fresh manager and logger: Info and above.
        {true, 2, true, 2, 0, S_FALSE},
        {true, 2, true, 2, 1, S_FALSE},
        {true, 2, true, 2, 2, S_OK},
        {true, 2, true, 2, 3, S_OK},
        {true, 2, true, 2, 5, S_OK},
        // The higher of the two levels decides.
        {true, 4, true, 0, 3, S_FALSE},
        {true, 4, true, 0, 4, S_OK},
        {true, 0, true, 3, 2, S_FALSE},
        {true, 0, true, 3, 3, S_OK},
        {true, 0, true, 0, 0, S_OK},
        {true, 1, true, 0, 0, S_FALSE},
        // Either switch off filters everything.
        {false, 0, true, 0, 5, S_FALSE},
        {true, 0, false, 0, 5, S_FALSE},
        {false, 0, false, 0, 5, S_FALSE},
    };
    // A new manager, collector and logger per row keep settings and counts from leaking into the
    // next case.
    for (const auto& c : cases) {
        // The row's values as a tuple, so that a failure message tells which row broke.
        const std::string name = ::testing::PrintToString(
            std::make_tuple(c.managerEnabled, c.managerLevel, c.loggerEnabled, c.loggerLevel, c.recordLevel));
        ComPtr<ILogManager> manager = NewManager();
        RecordCollector collector;
        // The temporary ComPtr from NewSink is gone at the end of this statement. From then on the
        // manager's reference keeps the sink alive, while the collector itself must outlive the
        // logging below.
        ASSERT_EQ(S_OK, manager->AddSink(collector.NewSink().Get(), 0));
        ComPtr<ILogger> logger = NewLogger(manager.Get());
        ASSERT_EQ(S_OK, manager->SetEnabled(c.managerEnabled));
        ASSERT_EQ(S_OK, manager->SetLevel(c.managerLevel));
        ASSERT_EQ(S_OK, logger->SetEnabled(c.loggerEnabled));
        ASSERT_EQ(S_OK, logger->SetLevel(c.loggerLevel));

        // Manager level 4 with logger level 0 gives a threshold of 4: a record of level 3 returns
        // S_FALSE and one of level 4 returns S_OK.
        EXPECT_EQ(c.expected, logger->Log(c.recordLevel, "message", nullptr, &SomeTime)) << name;
        // The return value and the delivery are checked apart, because a logger could report
        // S_FALSE and still have passed the record on.
        EXPECT_EQ(c.expected == S_OK ? 1u : 0u, collector.Count()) << name;
    }
}

// A logger takes its defaults from itself and does not copy the manager's settings. The manager is
// therefore set to the opposite of the defaults before the logger is made.
TEST(LogManager, NewLoggersStartEnabledAtInfoWhateverTheManagerSays) {
    ComPtr<ILogManager> manager = NewManager();
    ASSERT_EQ(S_OK, manager->SetLevel(0));
    ASSERT_EQ(S_OK, manager->SetEnabled(false));
    ComPtr<ILogger> logger = NewLogger(manager.Get());
    // A count of 1 also shows that the manager keeps no reference to its loggers. Since a logger
    // keeps its manager alive, such a reference would form a cycle and neither would be freed.
    EXPECT_EQ(1u, References(logger.Get()));  // the caller's only
    bool enabled = false;
    // Neither starting value is the expected one, so a getter that returned S_OK without writing
    // its result would be caught.
    int32_t level = -1;
    EXPECT_EQ(S_OK, logger->GetEnabled(&enabled));
    EXPECT_EQ(S_OK, logger->GetLevel(&level));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(2, level);
    // Reading the manager last shows that making a logger did not reset the manager's own switch
    // and level.
    EXPECT_EQ(S_OK, manager->GetEnabled(&enabled));
    EXPECT_EQ(S_OK, manager->GetLevel(&level));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(0, level);
}

// The calls come first and the state is read at the end, so one pass shows both the error codes
// and that no refused call had a side effect.
TEST(LogManager, RefusesBadArgumentsAndChangesNothing) {
    ComPtr<ILogManager> manager = NewManager();
    ComPtr<ILogger> logger = NewLogger(manager.Get());
    RecordCollector collector;
    ComPtr<ICallbackLogSink> sink = collector.NewSink();

    EXPECT_EQ(E_POINTER, manager->GetEnabled(nullptr));
    EXPECT_EQ(E_POINTER, manager->GetLevel(nullptr));
    // Levels run from 0 to 5, so 6 is the first value out of range.
    EXPECT_EQ(E_INVALIDARG, manager->SetLevel(6));
    EXPECT_EQ(E_POINTER, manager->CreateLogger("x", nullptr, 0));
    // A pointer that is neither null nor valid. It must not be used; it is there to show that a
    // refused CreateLogger clears the caller's variable instead of leaving old contents in it.
    ILogger* notCreated = reinterpret_cast<ILogger*>(0x1);
    EXPECT_EQ(E_INVALIDARG, manager->CreateLogger("x", &notCreated, -1));
    EXPECT_EQ(nullptr, notCreated);
    EXPECT_EQ(E_INVALIDARG, manager->AddSink(nullptr, 0));
    // Negative channels are refused when adding, which leaves -1 free for RemoveAllSinks to mean
    // all channels.
    EXPECT_EQ(E_INVALIDARG, manager->AddSink(sink.Get(), -1));
    // Removing null is not an error but a search that finds nothing, so it gives the same S_FALSE
    // as a sink that is not listed.
    EXPECT_EQ(S_FALSE, manager->RemoveSink(nullptr, 0));

    EXPECT_EQ(E_POINTER, logger->GetEnabled(nullptr));
    EXPECT_EQ(E_POINTER, logger->GetLevel(nullptr));
    EXPECT_EQ(E_INVALIDARG, logger->SetLevel(6));
    // The level is outside the range although it is higher than both thresholds, so it must be
    // refused and not taken as a very severe record.
    EXPECT_EQ(E_INVALIDARG, logger->Log(6, "message", nullptr, nullptr));
    // The message is the one text that must be present. The sub-category may be null, and a null
    // time asks for the current one.
    EXPECT_EQ(E_INVALIDARG, logger->Info(nullptr, nullptr, nullptr));

    int32_t level = -1;
    EXPECT_EQ(S_OK, manager->GetLevel(&level));
    EXPECT_EQ(2, level);
    EXPECT_EQ(S_OK, logger->GetLevel(&level));
    EXPECT_EQ(2, level);
    // The refused AddSink left the sink out of every channel.
    EXPECT_EQ(1u, References(sink.Get()));
}

// The six named operations must pass the levels 0 to 5 in the order Trace, Debug, Info, Warn,
// Error, Fatal.
TEST(Logger, EachLevelOperationPassesItsLevelAndTheRecordUnchanged) {
    ComPtr<ILogManager> manager = NewManager();
    RecordCollector collector;
    ASSERT_EQ(S_OK, manager->AddSink(collector.NewSink().Get(), 0));
    ComPtr<ILogger> logger = NewLogger(manager.Get());
    // Both thresholds have to come down to 0. With either of them left at the default of 2, Trace
    // and Debug would be filtered and return S_FALSE.
    ASSERT_EQ(S_OK, logger->SetLevel(0));
    ASSERT_EQ(S_OK, manager->SetLevel(0));

    EXPECT_EQ(S_OK, logger->Trace("two\nlines", nullptr, &SomeTime));
    EXPECT_EQ(S_OK, logger->Debug("", nullptr, &SomeTime));
    EXPECT_EQ(S_OK, logger->Info("i", nullptr, &SomeTime));
    EXPECT_EQ(S_OK, logger->Warn("w", nullptr, &SomeTime));
    EXPECT_EQ(S_OK, logger->Error("e", nullptr, &SomeTime));
    EXPECT_EQ(S_OK, logger->Fatal("f", nullptr, &SomeTime));
    const auto records = collector.Records();
    ASSERT_EQ(6u, records.size());
    // The records were logged in rising order of level, so the index of a record is also the level
    // it must have.
    for (uint32_t level = 0; level < 6; ++level) EXPECT_EQ(level, records[level].level);
    // Formatting is the sinks' job: the message arrives as it was given.
    EXPECT_EQ("two\nlines", records[0].message);
    // An empty message is a valid record, unlike a null one.
    EXPECT_EQ("", records[1].message);
}

// The dot appears just when both parts have text. Null and empty count alike, so a missing part
// leaves no stray dot at either end.
TEST(Logger, BuildsTheCategoryFromItsNameAndTheSubCategory) {
    const struct {
        const char* name;
        const char* subCategory;
        const char* category;
    } cases[] = {
        {"AppController", "AppController.cpp(84)", "AppController.AppController.cpp(84)"},
        {"AppController", "", "AppController"},
        {"AppController", nullptr, "AppController"},
        {"", "AppController.cpp(84)", "AppController.cpp(84)"},
        {nullptr, "AppController.cpp(84)", "AppController.cpp(84)"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        ComPtr<ILogManager> manager = NewManager();
        RecordCollector collector;
        ASSERT_EQ(S_OK, manager->AddSink(collector.NewSink().Get(), 0));
        ComPtr<ILogger> logger = NewLogger(manager.Get(), c.name);
        // Warn has level 3 and passes the default threshold of 2, so the settings need no change
        // here.
        ASSERT_EQ(S_OK, logger->Warn("Login failed", c.subCategory, &SomeTime));
        ASSERT_EQ(1u, collector.Count());
        EXPECT_EQ(c.category, collector.Records()[0].category)
            << (c.name ? c.name : "null") << " / " << (c.subCategory ? c.subCategory : "null");
    }
}

// Turns a time into something that can be compared. Tuples compare from left to right, so with the
// largest unit first their order is the order in time: 09:07:02.345 comes before 09:07:09.000.
std::tuple<int, int, int, int, int, int, int> Fields(const LogTime& time) {
    return {time.year, time.month, time.day, time.hour, time.minute, time.second, time.millisecond};
}

TEST(Logger, CopiesAGivenTimeAndStampsTheLocalTimeOtherwise) {
    ComPtr<ILogManager> manager = NewManager();
    RecordCollector collector;
    ASSERT_EQ(S_OK, manager->AddSink(collector.NewSink().Get(), 0));
    ComPtr<ILogger> logger = NewLogger(manager.Get());

    ASSERT_EQ(S_OK, logger->Info("given", nullptr, &SomeTime));
    // The two readings bracket the stamped record. The time of the stamp cannot be known
    // beforehand, so the test checks that it lies between them.
    const LogTime before = quenna::logging::CurrentLogTime();
    ASSERT_EQ(S_OK, logger->Info("stamped", nullptr, nullptr));
    const LogTime after = quenna::logging::CurrentLogTime();

    const auto records = collector.Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(Fields(SomeTime), Fields(records[0].time));
    // Less-or-equal is needed on both sides, as the three readings can fall into the same
    // millisecond.
    EXPECT_LE(Fields(before), Fields(records[1].time));
    EXPECT_LE(Fields(records[1].time), Fields(after));
    EXPECT_GE(records[1].time.millisecond, 0);
    EXPECT_LE(records[1].time.millisecond, 999);
}

// Channels separate the sinks within one manager: the logger's channel, fixed when it is created,
// selects the list that gets its records.
TEST(LogManager, SendsRecordsOnlyToTheLoggersChannel) {
    ComPtr<ILogManager> manager = NewManager();
    RecordCollector onZero;
    RecordCollector onOne;
    ASSERT_EQ(S_OK, manager->AddSink(onZero.NewSink().Get(), 0));
    ASSERT_EQ(S_OK, manager->AddSink(onOne.NewSink().Get(), 1));
    // A channel without sinks still takes records.
    EXPECT_EQ(S_OK, NewLogger(manager.Get(), "none", 9)->Info("nowhere", nullptr, &SomeTime));
    // The temporary logger lives until the end of the statement, long enough for Info to finish.
    EXPECT_EQ(S_OK, NewLogger(manager.Get(), "one", 1)->Info("to one", nullptr, &SomeTime));
    ASSERT_EQ(1u, onOne.Count());
    EXPECT_EQ("to one", onOne.Records()[0].message);
    EXPECT_EQ(0u, onZero.Count());
}

// Adding a sink twice is not folded into one entry. Both entries hold a reference and get the
// record, so the caller must remove the sink as often as it was added.
TEST(LogManager, KeepsOneEntryPerAddAndRemovesThemOneByOne) {
    ComPtr<ILogManager> manager = NewManager();
    ComPtr<ILogger> logger = NewLogger(manager.Get());
    RecordCollector collector;
    ComPtr<ICallbackLogSink> sink = collector.NewSink();
    ASSERT_EQ(S_OK, manager->AddSink(sink.Get(), 0));
    ASSERT_EQ(S_OK, manager->AddSink(sink.Get(), 0));
    // The three references are the variable sink and the two entries.
    EXPECT_EQ(3u, References(sink.Get()));

    ASSERT_EQ(S_OK, logger->Info("twice", nullptr, &SomeTime));
    EXPECT_EQ(2u, collector.Count());

    EXPECT_EQ(S_OK, manager->RemoveSink(sink.Get(), 0));
    EXPECT_EQ(2u, References(sink.Get()));
    ASSERT_EQ(S_OK, logger->Info("once", nullptr, &SomeTime));
    // Two deliveries of the first record plus one of the second, since one entry is left.
    EXPECT_EQ(3u, collector.Count());

    EXPECT_EQ(S_FALSE, manager->RemoveSink(sink.Get(), 1));  // absent channel
    RecordCollector other;
    EXPECT_EQ(S_FALSE, manager->RemoveSink(other.NewSink().Get(), 0));  // not listed
    EXPECT_EQ(S_OK, manager->RemoveSink(sink.Get(), 0));
    // The second removal took the last entry, so the same call now finds nothing and returns
    // S_FALSE.
    EXPECT_EQ(S_FALSE, manager->RemoveSink(sink.Get(), 0));
    EXPECT_EQ(1u, References(sink.Get()));
}

// A sink with two ILogSink faces, as a class that implements two interfaces
// derived from ILogSink has.
class TwoFacedSink final : public quenna::Implements<ICallbackLogSink, IFileLogSink> {
public:
    // The comma expression counts the call and then yields S_OK.
    HRESULT Write(uint32_t, const LogTime*, const char*, const char*) override { return ++writes, S_OK; }
    HRESULT SetCallback(quenna::logging::LogCallback, void*) override { return S_OK; }
    HRESULT SetDirectory(const char*) override { return S_OK; }
    HRESULT SetFilePrefix(const char*) override { return S_OK; }
    HRESULT SetFileExtension(const char*) override { return S_OK; }
    int writes = 0;
};

// The same object is added through one interface pointer and removed through another. Comparing
// the ILogSink pointers would miss the match; COM identifies an object by the IUnknown pointer
// that QueryInterface returns.
TEST(LogManager, FindsASinkThroughAnotherFaceOfTheSameObject) {
    ComPtr<ILogManager> manager = NewManager();
    ComPtr<TwoFacedSink> sink = quenna::MakeObject<TwoFacedSink>();
    // A direct conversion to ILogSink would be ambiguous, as the class has that base twice.
    // Casting to one derived interface first picks the base that is meant.
    ILogSink* added = static_cast<IFileLogSink*>(sink.Get());
    ILogSink* removed = static_cast<ICallbackLogSink*>(sink.Get());
    // The test proves something only if the two addresses differ, so this is asserted before they
    // are used.
    ASSERT_NE(static_cast<void*>(added), static_cast<void*>(removed));

    ASSERT_EQ(S_OK, manager->AddSink(added, 0));
    EXPECT_EQ(S_OK, manager->RemoveSink(removed, 0));
    EXPECT_EQ(S_OK, NewLogger(manager.Get())->Info("nobody listens", nullptr, &SomeTime));
    EXPECT_EQ(0, sink->writes);
    EXPECT_EQ(1u, References(added));
}

// The same sink sits on three channels, so its reference count tells how many entries are left.
TEST(LogManager, RemovesAllSinksOfOneChannelOrOfEvery) {
    ComPtr<ILogManager> manager = NewManager();
    RecordCollector collector;
    ComPtr<ICallbackLogSink> sink = collector.NewSink();
    for (int32_t channel : {0, 1, 2}) ASSERT_EQ(S_OK, manager->AddSink(sink.Get(), channel));

    // An absent channel gives S_OK, unlike RemoveSink, which answers S_FALSE when it finds
    // nothing.
    EXPECT_EQ(S_OK, manager->RemoveAllSinks(7));  // absent channel
    // One reference for the variable and one for each of the channels 0, 1 and 2. Clearing channel
    // 1 then brings the 4 down to 3.
    EXPECT_EQ(4u, References(sink.Get()));
    EXPECT_EQ(S_OK, manager->RemoveAllSinks(1));
    EXPECT_EQ(3u, References(sink.Get()));
    EXPECT_EQ(S_OK, NewLogger(manager.Get(), "one", 1)->Info("gone", nullptr, &SomeTime));
    EXPECT_EQ(0u, collector.Count());

    // Here -1 stands for all channels, so the entries on 0 and 2 go in one call.
    EXPECT_EQ(S_OK, manager->RemoveAllSinks(-1));
    EXPECT_EQ(1u, References(sink.Get()));
    EXPECT_EQ(S_OK, NewLogger(manager.Get(), "zero", 0)->Info("gone", nullptr, &SomeTime));
    EXPECT_EQ(0u, collector.Count());
}

// A logger holds its manager, so a client may drop the manager and keep logging. The sinks are
// released when the last logger lets the manager go.
TEST(LogManager, LivesWhileItsLoggersDoAndReleasesItsSinksAtTheEnd) {
    RecordCollector collector;
    ComPtr<ICallbackLogSink> sink = collector.NewSink();
    // Declared outside the block so that it outlives the test's own reference to the manager.
    ComPtr<ILogger> logger;
    {
        ComPtr<ILogManager> manager = NewManager();
        ASSERT_EQ(S_OK, manager->AddSink(sink.Get(), 0));
        logger = NewLogger(manager.Get());
    }
    EXPECT_EQ(S_OK, logger->Info("after the owner let go", nullptr, &SomeTime));
    EXPECT_EQ(1u, collector.Count());
    // The second reference belongs to the manager's list, which shows that the manager still
    // exists though no variable points to it.
    EXPECT_EQ(2u, References(sink.Get()));
    logger.Reset();
    EXPECT_EQ(1u, References(sink.Get()));
}

// Sinks are independent of each other: an error from one neither stops the dispatch nor reaches
// the caller of the logger.
TEST(LogManager, AFailingSinkDoesNotKeepTheRecordFromTheOthers) {
    corvane::test::TemporaryDirectory folder;
    ComPtr<IFileLogSink> failing;
    ASSERT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_FileLogSink, IFileLogSink::Iid, failing.PutVoid()));
    // A folder below a plain file cannot be created.
    std::ofstream(folder.File("plain")) << "in the way";
    // Setting the directory succeeds because nothing is created yet. The failure comes with the
    // first record, when the sink tries to open its file.
    ASSERT_EQ(S_OK, failing->SetDirectory(folder.File("plain/log").c_str()));

    ComPtr<ILogManager> manager = NewManager();
    RecordCollector collector;
    ASSERT_EQ(S_OK, manager->AddSink(failing.Get(), 0));
    // The collector is added after the failing sink, so a dispatch that stopped at the first error
    // would not reach it.
    ASSERT_EQ(S_OK, manager->AddSink(collector.NewSink().Get(), 0));
    EXPECT_EQ(S_OK, NewLogger(manager.Get())->Error("still logged", nullptr, &SomeTime));
    EXPECT_EQ(1u, collector.Count());
}

// A callback that empties the manager while the record is being dispatched.
struct Remover {
    // A plain pointer without a reference. The ComPtr in the test must outlive the calls to
    // Callback.
    ILogManager* manager;
    int calls = 0;
    // Static, so that it fits the plain function pointer of SetCallback; the object comes back
    // through userData.
    static void Callback(uint32_t, const LogTime*, const char*, const char*, void* userData) {
        auto* self = static_cast<Remover*>(userData);
        ++self->calls;
        // Calls back into the manager from within its own dispatch. A manager that held a
        // non-recursive lock while calling its sinks would hang here.
        self->manager->RemoveAllSinks(-1);
    }
};

TEST(LogManager, ARecordGoesToTheSinksListedWhenItWasDispatched) {
    ComPtr<ILogManager> manager = NewManager();
    ComPtr<ILogger> logger = NewLogger(manager.Get());
    Remover remover{manager.Get()};
    {
        // The block drops the test's own reference, so the manager's list holds the sink whose
        // callback is running. Without a further reference during the dispatch, the sink would be
        // destroyed in the middle of its own Write.
        ComPtr<ICallbackLogSink> removing = quenna::MakeObject<quenna::logging::CallbackLogSink>();
        removing->SetCallback(&Remover::Callback, &remover);
        ASSERT_EQ(S_OK, manager->AddSink(removing.Get(), 0));
    }
    RecordCollector collector;
    ASSERT_EQ(S_OK, manager->AddSink(collector.NewSink().Get(), 0));

    // The first sink drops the manager's references to both sinks; they live
    // on, without a deadlock, until the record has reached both.
    EXPECT_EQ(S_OK, logger->Info("first", nullptr, &SomeTime));
    // The callback ran once and the collector behind it still got the record, although the list
    // was already empty by then.
    EXPECT_EQ(1, remover.calls);
    EXPECT_EQ(1u, collector.Count());
    // The second record finds the emptied list: it is accepted, but both counts stay at 1.
    EXPECT_EQ(S_OK, logger->Info("second", nullptr, &SomeTime));
    EXPECT_EQ(1, remover.calls);
    EXPECT_EQ(1u, collector.Count());
}

// Pairs of class and interface for the exported factory. Classes must offer what they implement
// and answer E_NOINTERFACE for the rest, so that a sink cannot be mistaken for one of another
// kind.
TEST(QuennaExport, CreatesTheLoggingClasses) {
    const struct {
        const char* name;
        const GUID* classId;
        const GUID* iid;
        HRESULT expected;
    } cases[] = {
        {"manager", &quenna::CLSID_LogManager, &ILogManager::Iid, S_OK},
        {"manager as sink", &quenna::CLSID_LogManager, &ILogSink::Iid, E_NOINTERFACE},
        {"console", &quenna::CLSID_ConsoleLogSink, &ILogSink::Iid, S_OK},
        {"console as file sink", &quenna::CLSID_ConsoleLogSink, &IFileLogSink::Iid, E_NOINTERFACE},
        {"debug", &quenna::CLSID_DebugLogSink, &ILogSink::Iid, S_OK},
        {"debug as callback sink", &quenna::CLSID_DebugLogSink, &ICallbackLogSink::Iid, E_NOINTERFACE},
        {"file", &quenna::CLSID_FileLogSink, &ILogSink::Iid, S_OK},
        {"file", &quenna::CLSID_FileLogSink, &IFileLogSink::Iid, S_OK},
        {"file as callback sink", &quenna::CLSID_FileLogSink, &ICallbackLogSink::Iid, E_NOINTERFACE},
        {"callback", &quenna::CLSID_CallbackLogSink, &ILogSink::Iid, S_OK},
        {"callback", &quenna::CLSID_CallbackLogSink, &ICallbackLogSink::Iid, S_OK},
        {"callback as file sink", &quenna::CLSID_CallbackLogSink, &IFileLogSink::Iid, E_NOINTERFACE},
        {"callback as logger", &quenna::CLSID_CallbackLogSink, &ILogger::Iid, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        void* out = nullptr;
        EXPECT_EQ(c.expected, Quenna_CreateInstance(*c.classId, *c.iid, &out)) << c.name;
        if (out != nullptr) {
            // Release returning 0 shows that the factory handed over exactly one reference; a
            // higher number would mean a leak.
            EXPECT_EQ(0u, static_cast<IUnknown*>(out)->Release()) << c.name;
        }
    }
}

}  // namespace
