#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/Quenna.h"
#include "framework/logging/LogInterfaces.h"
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
using quenna::logging::LogTime;

constexpr LogTime SomeTime{2024, 3, 5, 9, 7, 2, 0};
constexpr int Workers = 6;
constexpr int RecordsPerWorker = 1000;

// Long enough that a torn line would show.
std::string Message(int worker, int record) {
    return "record " + std::to_string(record) + " of " + std::to_string(worker) + " " +
           std::string(150, static_cast<char>('a' + worker));
}

std::string ExpectedLine(int worker, int record) {
    return "2024/03/05-09:07:02 [WARN ] Worker" + std::to_string(worker) + ".LogConcurrencyTest.cpp(7) " +
           Message(worker, record);
}

template <class I>
ComPtr<I> Create(const GUID& classId) {
    ComPtr<I> object;
    EXPECT_EQ(S_OK, Quenna_CreateInstance(classId, I::Iid, object.PutVoid()));
    return object;
}

// Counts records of the sinks that come and go; nothing to check in them.
void CountRecord(uint32_t, const LogTime*, const char*, const char*, void* userData) {
    static_cast<std::atomic<int>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}

// Adds and removes sinks, and makes loggers, until told to stop. The sinks it
// adds to the workers' channels hold their last references in the manager's
// lists, so a removal meets the workers' dispatches.
void ChurnSinks(ILogManager* manager, const std::atomic<bool>& stop, std::atomic<int>& churnRecords) {
    while (!stop.load()) {
        ICallbackLogSink* passing = Create<ICallbackLogSink>(quenna::CLSID_CallbackLogSink).Detach();
        passing->SetCallback(&CountRecord, &churnRecords);
        for (int32_t channel : {0, 1, 2}) manager->AddSink(passing, channel);
        passing->Release();

        ComPtr<ILogger> logger;
        manager->CreateLogger("Churn", logger.Put(), 2);
        logger->Info("churn", nullptr, &SomeTime);
        ComPtr<IFileLogSink> unused = Create<IFileLogSink>(quenna::CLSID_FileLogSink);
        manager->AddSink(unused.Get(), 3);
        std::this_thread::yield();

        // The entry on channel 2 keeps passing alive until the last line.
        manager->RemoveSink(passing, 0);
        manager->RemoveSink(passing, 1);
        manager->RemoveAllSinks(3);
        manager->RemoveAllSinks(2);
    }
}

TEST(LoggingConcurrency, EveryLineArrivesWholeWhileSinksComeAndGo) {
    corvane::test::TemporaryDirectory folder;
    ComPtr<ILogManager> manager = Create<ILogManager>(quenna::CLSID_LogManager);
    RecordCollector collector;
    {
        // Two sinks that meet on one file, one for each workers' channel.
        ComPtr<IFileLogSink> first = Create<IFileLogSink>(quenna::CLSID_FileLogSink);
        ComPtr<IFileLogSink> second = Create<IFileLogSink>(quenna::CLSID_FileLogSink);
        for (IFileLogSink* sink : {first.Get(), second.Get()}) {
            ASSERT_EQ(S_OK, sink->SetDirectory(folder.Path().c_str()));
            ASSERT_EQ(S_OK, sink->SetFilePrefix("Corvane_"));
        }
        ComPtr<ICallbackLogSink> callback = collector.NewSink();
        ASSERT_EQ(S_OK, manager->AddSink(first.Get(), 0));
        ASSERT_EQ(S_OK, manager->AddSink(second.Get(), 1));
        ASSERT_EQ(S_OK, manager->AddSink(callback.Get(), 0));
        ASSERT_EQ(S_OK, manager->AddSink(callback.Get(), 1));
    }
    std::atomic<bool> start{false};
    std::atomic<bool> stop{false};
    std::atomic<int> churnRecords{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < Workers; ++worker) {
        workers.emplace_back([&, worker] {
            ComPtr<ILogger> logger;
            const std::string name = "Worker" + std::to_string(worker);
            ASSERT_EQ(S_OK, manager->CreateLogger(name.c_str(), logger.Put(), worker % 2));
            while (!start.load()) std::this_thread::yield();
            for (int record = 0; record < RecordsPerWorker; ++record) {
                EXPECT_EQ(S_OK, logger->Warn(Message(worker, record).c_str(), "LogConcurrencyTest.cpp(7)", &SomeTime));
            }
        });
    }
    std::thread churn(ChurnSinks, manager.Get(), std::cref(stop), std::ref(churnRecords));
    start = true;
    for (auto& worker : workers) worker.join();
    stop = true;
    churn.join();
    // Closes the shared file.
    ASSERT_EQ(S_OK, manager->RemoveAllSinks(-1));

    // Every line whole, each record exactly once, each worker's records in order.
    std::ifstream file(folder.File("Corvane_20240305-090702.log"));
    ASSERT_TRUE(file.is_open());
    std::map<int, int> nextRecord;
    int lines = 0;
    std::string line;
    while (std::getline(file, line)) {
        ++lines;
        // The worker's digit follows the fixed head; the rest must match exactly.
        const size_t head = std::string("2024/03/05-09:07:02 [WARN ] Worker").size();
        const int worker = line.size() > head ? line[head] - '0' : -1;
        ASSERT_TRUE(worker >= 0 && worker < Workers) << line;
        ASSERT_EQ(ExpectedLine(worker, nextRecord[worker]), line);
        ++nextRecord[worker];
    }
    EXPECT_EQ(Workers * RecordsPerWorker, lines);
    for (int worker = 0; worker < Workers; ++worker) EXPECT_EQ(RecordsPerWorker, nextRecord[worker]);
    EXPECT_EQ(static_cast<size_t>(Workers * RecordsPerWorker), collector.Count());
}

}  // namespace
