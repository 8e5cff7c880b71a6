/*
 * Tests how data and calls are handed over: SettingsHolder gives out whole settings records,
 * RequestMailbox keeps the latest request until it is taken, and ViewGate forwards calls to the
 * view it was given until it is made inert. The holder and the gate are also exercised with real
 * threads, where atomics and gates fix the order that matters; the mailbox is used from one thread
 * here.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/HandOver.h"
#include "app/core/ViewGate.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ThreadTestSupport.h"

namespace {

using Corvane::ApplicationSettings;
using Corvane::RequestMailbox;
using Corvane::SettingsHolder;
using Corvane::ShotListRequest;
using Corvane::ShotStatus;
using Corvane::ViewGate;
using corvane::test::Gate;
using corvane::test::RecordingView;

// Settings whose fields tell whether they were written together.
ApplicationSettings NumberedSettings(int32_t number) {
    // Both fields come from number, so a reader can rebuild the path from the interval, and a mix
    // of two different records shows as a mismatch.
    ApplicationSettings settings;
    settings.monitoringInterval = number;
    // Long enough to live on the heap, where a torn or freed copy shows.
    settings.downloadDirectoryPath = "/downloads/number-" + std::to_string(number) + std::string(64, 'x');
    return settings;
}

TEST(SettingsHolder, ReadersOnOtherThreadsSeeWholeRecordsWhileTheyAreReplaced) {
    SettingsHolder<ApplicationSettings> holder;
    holder.Set(NumberedSettings(0));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!done) {
                // Both fields are read through one snapshot. Two calls of Get could straddle a Set
                // and pair interval 5 with the path of 6, which would count as torn without being
                // so.
                const SettingsHolder<ApplicationSettings>::Snapshot settings = holder.Get();
                if (settings->downloadDirectoryPath !=
                    NumberedSettings(settings->monitoringInterval).downloadDirectoryPath) {
                    ++torn;
                }
            }
        });
    }
    for (int32_t number = 1; number <= 2000; ++number) holder.Set(NumberedSettings(number));
    // Has to come before the joins, because the readers loop until it is set.
    done = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(0, torn);
    EXPECT_EQ(2000, holder.Get()->monitoringInterval);
}

TEST(SettingsHolder, AChangeIsTakenOnceAndTheLatestRecordWins) {
    SettingsHolder<ApplicationSettings> holder;
    EXPECT_FALSE(holder.IsChanged());
    EXPECT_EQ(nullptr, holder.TakeChanged());
    holder.Set(NumberedSettings(1));
    holder.Set(NumberedSettings(2));
    EXPECT_TRUE(holder.IsChanged());
    const auto taken = holder.TakeChanged();
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ(2, taken->monitoringInterval);
    EXPECT_FALSE(holder.IsChanged());
    EXPECT_EQ(nullptr, holder.TakeChanged());
    EXPECT_EQ(2, holder.Get()->monitoringInterval);  // still held for readers
}

TEST(RequestMailbox, ANewerRequestReplacesOneNotTakenAndATakeClearsPending) {
    RequestMailbox mailbox;
    ShotListRequest taken;
    EXPECT_FALSE(mailbox.TakePending(taken));
    ShotListRequest request;
    request.page = 1;
    mailbox.Post(request);
    request.page = 3;
    request.user = "someone";
    mailbox.Post(request);
    // One take returns page 3: the second post replaced the first instead of queueing behind it,
    // so the next take finds nothing.
    ASSERT_TRUE(mailbox.TakePending(taken));
    EXPECT_EQ(3, taken.page);
    EXPECT_EQ("someone", taken.user);
    EXPECT_FALSE(mailbox.TakePending(taken));
    // Marked for another round without a new request: the last one again.
    mailbox.SetPending(true);
    ShotListRequest again;
    ASSERT_TRUE(mailbox.TakePending(again));
    EXPECT_EQ(3, again.page);
}

TEST(ViewGate, PassesEveryCallUntilItIsInertThenNone) {
    auto view = std::make_unique<RecordingView>();
    // Taken before the move, as the gate holds the view from then on. The checks at the end read
    // through it after MakeInert, so the view must still be alive then.
    RecordingView& recorded = *view;
    ViewGate gate(std::move(view));
    ShotStatus status = ShotStatus::None;
    EXPECT_TRUE(gate.Initialize());
    EXPECT_TRUE(gate.SetShotStatus(7, ShotStatus::Downloading));
    EXPECT_TRUE(gate.GetShotStatus(7, status));
    gate.SetDriveStoragePath("/downloads");
    const int dateTime[6] = {2024, 1, 2, 3, 4, 5};
    gate.AddLog(2, dateTime, "C", "a line");

    gate.MakeInert();
    EXPECT_FALSE(gate.Initialize());
    EXPECT_FALSE(gate.SetShotStatus(7, ShotStatus::Downloaded));
    EXPECT_FALSE(gate.GetShotStatus(7, status));
    EXPECT_FALSE(gate.SetDownloadedShotStatus(1, ShotStatus::Combined, true, false));
    gate.SetDriveStoragePath("/elsewhere");
    gate.AddLog(2, dateTime, "C", "after");
    gate.MakeInert();  // twice does no harm

    // Log lines are recorded apart from the other calls, which is why AddLog is missing here.
    // Nothing sent after MakeInert appears in either record.
    EXPECT_EQ(
        (std::vector<std::string>{"Initialize", "SetShotStatus", "GetShotStatus", "SetDriveStoragePath /downloads"}),
        recorded.Calls());
    EXPECT_EQ(std::vector<std::string>{"a line"}, recorded.LogLines());
}

// A view whose status call waits until the test lets it return.
class WaitingView final : public RecordingView {
public:
    Gate entered;
    Gate release;
    // Records only after release opens, so the entry proves that the call got past its wait and
    // not merely that it began.
    bool SetShotStatus(int, ShotStatus) override {
        entered.Open();
        release.WaitOpen();
        Record("SetShotStatus returned");
        return true;
    }
};

TEST(ViewGate, MakingItInertWaitsForACallInFlightWhileServingWhatItWaitsFor) {
    auto view = std::make_unique<WaitingView>();
    WaitingView& waiting = *view;
    ViewGate gate(std::move(view));
    std::thread caller([&] { EXPECT_TRUE(gate.SetShotStatus(1, ShotStatus::Requested)); });
    // MakeInert must not start before the call is inside the view; otherwise the gate could turn
    // the call away and nothing would be in flight.
    waiting.entered.WaitOpen();

    // The call waits for the thread that makes the gate inert, as a blocking
    // view call waits for the GUI thread.
    std::atomic<int> rounds{0};
    // The function passed in runs while MakeInert waits. Here it opens release, without which the
    // call and MakeInert would wait for each other for ever.
    gate.MakeInert([&] {
        ++rounds;
        waiting.release.Open();
    });
    // Checked before the join, so that it shows MakeInert itself waited for the call.
    EXPECT_TRUE(waiting.WasCalled("SetShotStatus returned"));
    EXPECT_LE(1, rounds);
    caller.join();
}

}  // namespace
