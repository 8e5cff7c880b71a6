// The view controller carries every call of the application core to the GUI
// thread and into the panel that owns it: calls that answer wait for the
// panel's own answer, the others are queued with copies of their arguments.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/view/LogPanel.h"
#include "app/view/MessageBox.h"
#include "app/view/ShotPanelViews.h"
#include "tests/app/view/ViewFixtures.h"
#include "tests/app/view/ViewTestSupport.h"

namespace Corvane::test {
namespace {

// Shot 13 and downloaded shot 130 are not listed: the panels answer false for them.
constexpr int kUnlistedShot = 13;
// The status monitor looks shots up by number and the download monitor by 64-bit ID, so each needs
// an unlisted value of its own.
constexpr int64_t kUnlistedShotId = 130;

// A panel that keeps what it was told, as text, with the thread that told it.
class RecordingPanel : public PanelBase {
public:
    // The thread is the one that ran the panel's method, not the one that called the view
    // controller.
    struct Call {
        std::string text;
        QThread* thread;
    };

    using PanelBase::PanelBase;

    // Returns a copy taken under the lock, so a caller can walk through it while further calls are
    // recorded.
    std::vector<Call> Calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // Takes no lock itself: Calls() already does, and locking the same std::mutex twice on one
    // thread is undefined.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Call& call : Calls()) {
            texts.push_back(call.text);
        }
        return texts;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

protected:
    // Joins the parts with single spaces, so Record("SetShotStatus", 7, 2) keeps "SetShotStatus 7
    // 2". Bools come out as 1 or 0 and 0.5f as 0.5, which is the form the expected texts must use.
    template <class... Parts>
    void Record(const Parts&... parts) {
        std::ostringstream text;
        const char* separator = "";
        ((text << separator << parts, separator = " "), ...);
        // The text is complete by now, so the lock covers only the change to the list.
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back({text.str(), QThread::currentThread()});
    }

    // Lists the shots as comma-separated numbers, for example "7,8", taking the ID or the shot
    // number as byId says. An empty list gives an empty string.
    static std::string Numbers(const std::vector<ShotInfo>& shots, bool byId) {
        std::string text;
        for (const ShotInfo& shot : shots) {
            text += (text.empty() ? "" : ",") + std::to_string(byId ? shot.shotID : shot.shotNum);
        }
        return text;
    }

private:
    // Mutable so that the const Calls() can lock it.
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

// Being both a panel and a StatusMonitorView, it can stand in the window in place of the program's
// panel and receive the calls meant for that view. Methods that answer record the call first, so a
// call for an unlisted shot is seen as well.
class RecordingStatusMonitor final : public RecordingPanel, public StatusMonitorView {
public:
    RecordingStatusMonitor(ViewController* viewController, QWidget* parent)
        : RecordingPanel(PanelType::StatusMonitor, viewController, parent) {}

    void SetTotalShotCount(int count) override { Record("SetTotalShotCount", count); }
    void SetDriveStoragePath(const std::string& path) override { Record("SetDriveStoragePath", path); }
    void ResetShotListPage() override { Record("ResetShotListPage"); }
    // Recorded as "AddShots" to tell the list overload from the one for a single shot.
    void AddShot(const std::vector<ShotInfo>& shots) override { Record("AddShots", Numbers(shots, false)); }
    void AddShot(const ShotInfo& shot) override { Record("AddShot", shot.shotNum); }
    void ClearShotList() override { Record("ClearShotList"); }
    void SetUpdateEnable(bool enable) override { Record("SetUpdateEnable", enable); }
    bool SetShotStatus(int shotNum, ShotStatus status) override {
        Record("SetShotStatus", shotNum, static_cast<int>(status));
        return shotNum != kUnlistedShot;
    }
    // For the unlisted shot the status is left untouched, which the unlisted case in the table
    // checks; for other shots it is Downloaded.
    bool GetShotStatus(int shotNum, ShotStatus& status) override {
        Record("GetShotStatus", shotNum);
        if (shotNum == kUnlistedShot) {
            return false;
        }
        status = ShotStatus::Downloaded;
        return true;
    }
    bool SetShotDownloadProgress(int shotNum, int totalClips, int downloadedClips, float progress, int speed,
                                 int remainTime) override {
        Record("SetShotDownloadProgress", shotNum, totalClips, downloadedClips, progress, speed, remainTime);
        return shotNum != kUnlistedShot;
    }
    void SetShotPublished(int shotNum, bool isPublished) override { Record("SetShotPublished", shotNum, isPublished); }
    // The suffixes "(fields)" and "(all)" show which of the two overloads was reached, since the
    // name alone would not.
    void UpdateShotMetadata(int shotNum, const ShotMetadataUpdateInfo& update) override {
        Record("UpdateShotMetadata(fields)", shotNum, update.userClipName);
    }
    void UpdateShotMetadata(int shotNum, const ShotMetadata& metadata) override {
        Record("UpdateShotMetadata(all)", shotNum, metadata.clipName);
    }
    void UpdateShotThumbnail(int shotNum, const std::string& fileName) override {
        Record("UpdateShotThumbnail", shotNum, fileName);
    }
    void SetRefreshState(bool isNew) override { Record("SetRefreshState", isNew); }
    void SetForceDownloadButtonEnable(bool isEnable) override { Record("SetForceDownloadButtonEnable", isEnable); }
};

// Records shots by ID where the status monitor uses the number: a shot with number 72 and ID 702
// is kept as "AddShot 702". A shot passed on to the wrong panel would therefore also show in the
// text.
class RecordingDownloadMonitor final : public RecordingPanel, public DownloadMonitorView {
public:
    RecordingDownloadMonitor(ViewController* viewController, QWidget* parent)
        : RecordingPanel(PanelType::DownloadMonitor, viewController, parent) {}

    void SetDriveStoragePath(const std::string& path) override { Record("SetDriveStoragePath", path); }
    void UpdateShotList(const std::vector<ShotInfo>& shots) override { Record("UpdateShotList", Numbers(shots, true)); }
    void ClearShotList() override { Record("ClearShotList"); }
    void AddShot(const ShotInfo& shot) override { Record("AddShot", shot.shotID); }
    bool SetShotStatus(int64_t shotID, ShotStatus status, bool combined, bool transcoded) override {
        Record("SetShotStatus", shotID, static_cast<int>(status), combined, transcoded);
        return shotID != kUnlistedShotId;
    }
    void SetUpdateEnable(bool enable) override { Record("SetUpdateEnable", enable); }
};

// Panel factory for the harness. Only the two shot panels record; the log panel is the program's
// own, because the log test reads lines from its table, and the other panels are plain ones.
PanelBase* CreateRecordingPanels(PanelType id, ViewController* viewController, QWidget* parent) {
    switch (id) {
        case PanelType::StatusMonitor:
            return new RecordingStatusMonitor(viewController, parent);
        case PanelType::DownloadMonitor:
            return new RecordingDownloadMonitor(viewController, parent);
        case PanelType::Log:
            return CreateProgramPanel(id, viewController, parent);
        default:
            return CreatePlainPanel(id, viewController, parent);
    }
}

// The ID stays -1 where a test only looks at the shot number.
ShotInfo Shot(int32_t shotNum, int64_t shotID = -1) {
    ShotInfo shot;
    shot.shotNum = shotNum;
    shot.shotID = shotID;
    return shot;
}

// One operation of the view controller with what each shot panel must be
// told and what the operation must answer (void operations answer true here).
struct SlotCase {
    // Also becomes the name of the generated test, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* name;
    std::function<bool(ViewController&)> call;
    // Both lists are compared exactly and in order; an empty list means that the panel must not be
    // told anything.
    std::vector<std::string> statusMonitor;
    std::vector<std::string> downloadMonitor;
    bool answer;
    // The operation itself answers, with the panel's bool.
    bool answers = false;
};

// Lets GoogleTest print a case by its name instead of its bytes. It is found through the namespace
// of SlotCase, so it has to stay in the same one.
void PrintTo(const SlotCase& c, std::ostream* out) { *out << c.name; }

// Void operations use the comma operator to yield true after the call, and they leave out the last
// field, so answers stays false. Both parameterised suites run this table, so a new row is tested
// with an open window and before Initialize.
const SlotCase kSlotCases[] = {
    {"SetTotalShotCount",
     [](ViewController& v) { return v.SetTotalShotCount(42), true; },
     {"SetTotalShotCount 42"},
     {},
     true},
    {"SetDriveStoragePath",
     [](ViewController& v) { return v.SetDriveStoragePath("/data/shots"), true; },
     {"SetDriveStoragePath /data/shots"},
     {"SetDriveStoragePath /data/shots"},
     true},
    {"ResetShotListPage",
     [](ViewController& v) { return v.ResetShotListPage(), true; },
     {"ResetShotListPage"},
     {},
     true},
    {"AddShots",
     [](ViewController& v) {
         // The list is a temporary that is gone when the call returns, while from a worker the
         // panel is told later.
         return v.AddShots({Shot(7), Shot(8)}), true;
     },
     {"AddShots 7,8"},
     {},
     true},
    {"AddShot", [](ViewController& v) { return v.AddShot(Shot(9)), true; }, {"AddShot 9"}, {}, true},
    {"ClearShotList", [](ViewController& v) { return v.ClearShotList(), true; }, {"ClearShotList"}, {}, true},
    {"DisableShotList",
     [](ViewController& v) { return v.DisableShotList(), true; },
     {"SetUpdateEnable 0", "ClearShotList"},
     {},
     true},
    {"SetShotListUpdateEnableWithAFailureCode",
     [](ViewController& v) { return v.SetShotListUpdateEnable(E_FAIL), true; },
     {"SetUpdateEnable 1"},
     {},
     true},
    {"SetShotStatus",
     [](ViewController& v) { return v.SetShotStatus(7, ShotStatus::Downloading); },
     {"SetShotStatus 7 2"},
     {},
     true,
     true},
    {"SetShotStatusOfAnUnlistedShot",
     [](ViewController& v) { return v.SetShotStatus(13, ShotStatus::Error); },
     {"SetShotStatus 13 10"},
     {},
     false,
     true},
    {"GetShotStatus",
     [](ViewController& v) {
         ShotStatus status = ShotStatus::None;
         // True needs both the panel's answer and the status it wrote, so an answer that loses the
         // out parameter fails.
         return v.GetShotStatus(7, status) && status == ShotStatus::Downloaded;
     },
     {"GetShotStatus 7"},
     {},
     true,
     true},
    {"GetShotStatusOfAnUnlistedShot",
     [](ViewController& v) {
         ShotStatus status = ShotStatus::Suspended;
         // Gives true if the call either answers true or changes the status, so the expected false
         // proves that neither happened.
         return v.GetShotStatus(13, status) || status != ShotStatus::Suspended;
     },
     {"GetShotStatus 13"},
     {},
     false,
     true},
    {"SetShotPublished",
     [](ViewController& v) { return v.SetShotPublished(7, true), true; },
     {"SetShotPublished 7 1"},
     {},
     true},
    {"SetShotDownloadProgress",
     [](ViewController& v) { return v.SetShotDownloadProgress(7, 5, 3, 0.5f, 1200, 30); },
     {"SetShotDownloadProgress 7 5 3 0.5 1200 30"},
     {},
     true,
     true},
    {"SetShotDownloadProgressOfAnUnlistedShot",
     [](ViewController& v) { return v.SetShotDownloadProgress(13, 1, 0, 0.0f, 0, 0); },
     {"SetShotDownloadProgress 13 1 0 0 0 0"},
     {},
     false,
     true},
    {"UpdateShotMetadataFields",
     [](ViewController& v) {
         ShotMetadataUpdateInfo update;
         update.userClipName = "Edited";
         return v.UpdateShotMetadataFields(7, update), true;
     },
     {"UpdateShotMetadata(fields) 7 Edited"},
     {},
     true},
    {"UpdateShotMetadata",
     [](ViewController& v) {
         ShotMetadata metadata;
         metadata.clipName = "C0007";
         return v.UpdateShotMetadata(7, metadata), true;
     },
     {"UpdateShotMetadata(all) 7 C0007"},
     {},
     true},
    {"UpdateShotThumbnail",
     [](ViewController& v) { return v.UpdateShotThumbnail(7, "/thumb/7.png"), true; },
     {"UpdateShotThumbnail 7 /thumb/7.png"},
     {},
     true},
    {"SetRefreshState",
     [](ViewController& v) { return v.SetRefreshState(true), true; },
     {"SetRefreshState 1"},
     {},
     true},
    {"SetForceDownloadButtonEnable",
     [](ViewController& v) { return v.SetForceDownloadButtonEnable(false), true; },
     {"SetForceDownloadButtonEnable 0"},
     {},
     true},
    {"UpdateDownloadedShotList",
     [](ViewController& v) {
         // The vector dies with the lambda, though it is passed by pointer, so a queued call must
         // carry its own copy of the shots.
         const std::vector<ShotInfo> shots = {Shot(70, 700), Shot(71, 701)};
         return v.UpdateDownloadedShotList(&shots), true;
     },
     {},
     {"UpdateShotList 700,701"},
     true},
    {"ClearDownloadedShotList",
     [](ViewController& v) { return v.ClearDownloadedShotList(), true; },
     {},
     {"ClearShotList"},
     true},
    {"AddDownloadedShot",
     [](ViewController& v) { return v.AddDownloadedShot(Shot(72, 702)), true; },
     {},
     {"AddShot 702"},
     true},
    {"SetDownloadedShotStatus",
     [](ViewController& v) { return v.SetDownloadedShotStatus(700, ShotStatus::Combined, true, false); },
     {},
     {"SetShotStatus 700 5 1 0"},
     true,
     true},
    {"SetDownloadedShotStatusOfAnUnlistedShot",
     [](ViewController& v) { return v.SetDownloadedShotStatus(kUnlistedShotId, ShotStatus::Error, false, false); },
     {},
     {"SetShotStatus 130 10 0 0"},
     false,
     true},
    {"DisableDownloadedShotList",
     [](ViewController& v) { return v.DisableDownloadedShotList(), true; },
     {},
     {"SetUpdateEnable 0", "ClearShotList"},
     true},
    {"SetDownloadedShotListUpdateEnable",
     [](ViewController& v) { return v.SetDownloadedShotListUpdateEnable(), true; },
     {},
     {"SetUpdateEnable 1"},
     true},
};

// Runs call on a thread of its own while the GUI thread serves events;
// returns its answer.
template <class Call>
bool OnWorker(Call call) {
    // Atomic because the GUI thread polls it while the worker sets it.
    std::atomic<bool> done{false};
    // A plain bool is enough: the worker writes it, and it is read only after the join.
    bool answer = false;
    std::thread worker([&] {
        answer = call();
        done = true;
    });
    // Serving events here is what lets a call that waits for a panel finish; joining at once would
    // leave the worker and the GUI thread waiting for each other.
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, kPatienceMs);
    // The worker holds references to locals of this function, so it must have ended before the
    // function returns.
    worker.join();
    EXPECT_TRUE(finished);
    return answer;
}

// Waits until the panel has been told what is expected, then checks that
// it was told exactly that, on the GUI thread.
void ExpectCallsOnTheGuiThread(const RecordingPanel* panel, const std::vector<std::string>& expected) {
    // With nothing expected this is true at once. A failure leaves only this helper, so the
    // calling test goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->Calls().size() >= expected.size(); }, kPatienceMs));
    // One more round of events lets surplus calls arrive, so that the exact comparison below can
    // catch them.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->Texts(), expected);
    for (const RecordingPanel::Call& call : panel->Calls()) {
        EXPECT_EQ(call.thread, qApp->thread()) << call.text;
    }
}

// The window must be open, since GetMainWindow() is null before Initialize. The result is null for
// a panel that does not record.
RecordingPanel* RecordingPanelOf(ViewHarness& view, PanelType id) {
    return dynamic_cast<RecordingPanel*>(view.View().GetMainWindow()->FindPanel(id));
}

class ViewControllerTest : public ::testing::Test {
protected:
    ViewControllerTest() : view_(CreateRecordingPanels) {}

    // Kept out of the constructor so that tests can also use the view controller while it has no
    // window yet.
    void Open() {
        view_.OpenWindow();
        statusMonitor_ = RecordingPanelOf(view_, PanelType::StatusMonitor);
        downloadMonitor_ = RecordingPanelOf(view_, PanelType::DownloadMonitor);
    }

    ViewHarness view_;
    // Both pointers are borrowed from the window and stay null until Open() is called.
    RecordingPanel* statusMonitor_ = nullptr;
    RecordingPanel* downloadMonitor_ = nullptr;
};

// Every operation against one window, made once for all of them.
class ViewControllerSlotTest : public ::testing::TestWithParam<SlotCase> {
protected:
    // Runs once before the first case of the suite, so the window is built while the tests run and
    // not during static initialisation.
    static void SetUpTestSuite() {
        view_ = new ViewHarness(CreateRecordingPanels);
        view_->OpenWindow();
    }
    static void TearDownTestSuite() {
        delete view_;
        view_ = nullptr;
    }

    // Shared by the whole suite, so calls recorded by one case are still there when the next one
    // starts.
    static ViewHarness* view_;
};

ViewHarness* ViewControllerSlotTest::view_ = nullptr;

TEST_P(ViewControllerSlotTest, ReachesItsPanelOnTheGuiThreadAndAnswersWithThePanelsAnswer) {
    const SlotCase& slot = GetParam();
    RecordingPanel* statusMonitor = RecordingPanelOf(*view_, PanelType::StatusMonitor);
    RecordingPanel* downloadMonitor = RecordingPanelOf(*view_, PanelType::DownloadMonitor);
    // The GUI thread is tried as well because a call that waits for that thread must not block
    // when it is made on it.
    for (const bool fromWorker : {true, false}) {
        SCOPED_TRACE(fromWorker ? "from a worker thread" : "on the GUI thread");
        // Removes what earlier cases or the first pass left behind, because the comparison below
        // is exact.
        statusMonitor->Clear();
        downloadMonitor->Clear();
        ViewController& view = view_->View();
        const bool answer = fromWorker ? OnWorker([&] { return slot.call(view); }) : slot.call(view);
        EXPECT_EQ(answer, slot.answer);
        // Both panels are checked for every operation, so one that also reaches the wrong panel
        // fails on that panel's list.
        ExpectCallsOnTheGuiThread(statusMonitor, slot.statusMonitor);
        ExpectCallsOnTheGuiThread(downloadMonitor, slot.downloadMonitor);
    }
}

// The last argument names each test after its case, so a failure shows the operation instead of an
// index.
INSTANTIATE_TEST_SUITE_P(EveryOperation, ViewControllerSlotTest, ::testing::ValuesIn(kSlotCases),
                         [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

// ViewControllerTest already derives from testing::Test, so the parameter comes through
// WithParamInterface. Each case gets a fresh fixture whose window is never opened.
class ViewControllerBeforeInitializeTest : public ViewControllerTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(ViewControllerBeforeInitializeTest, DoesNothingAndAnswersFalse) {
    const SlotCase& slot = GetParam();
    ViewController& view = view_.View();
    const bool onGuiThread = slot.call(view);
    // Also shows that a call from a worker comes back when there is no window, instead of waiting
    // for a panel.
    const bool onWorker = OnWorker([&] { return slot.call(view); });
    // The lambdas of void operations yield true whatever happens, so only those that answer for
    // themselves can be checked for false.
    if (slot.answers) {
        EXPECT_FALSE(onGuiThread);
        EXPECT_FALSE(onWorker);
    }
    // None of the calls may create the window as a side effect.
    EXPECT_EQ(view.GetMainWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, ViewControllerBeforeInitializeTest, ::testing::ValuesIn(kSlotCases),
                         [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

TEST_F(ViewControllerTest, InitializeFromAnyThreadMakesOneWindowOnTheGuiThread) {
    // Widgets must live on the GUI thread, so Initialize has to move the work there even when a
    // worker calls it; OnWorker serves the events this needs.
    EXPECT_TRUE(OnWorker([&] { return view_.View().Initialize(); }));
    MainWindow* window = view_.View().GetMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->thread(), qApp->thread());
    EXPECT_TRUE(window->isVisible());
    // A second call answers true but keeps the window it finds, as the same pointer and the single
    // top-level entry confirm.
    EXPECT_TRUE(view_.View().Initialize());
    EXPECT_EQ(view_.View().GetMainWindow(), window);
    EXPECT_EQ(QApplication::topLevelWidgets().count(window), 1);
}

// A caller that needs no answer never waits for the GUI thread: the core's
// threads may hold a service's lock while the GUI thread waits for that service.
TEST_F(ViewControllerTest, CallsWithoutAnAnswerReturnWhileTheGuiThreadIsBusy) {
    Open();
    // The queued message opens its box once events are served; without an automatic answer the box
    // would wait for a user.
    const ScopedMessageBoxAnswer answer([](QMessageBox&) { return QMessageBox::Ok; });
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        ViewController& view = view_.View();
        view.SetTotalShotCount(1);
        view.AddShot(Shot(1));
        view.SetDriveStoragePath("/data");
        view.UpdateShotThumbnail(1, "/thumb/1.png");
        view.AddDownloadedShot(Shot(1, 10));
        view.UpdateDownloadButtonState();
        view.SetPopupMessage(static_cast<HRESULT>(0xA101010Eu));
        const int now[6] = {2024, 1, 5, 9, 3, 7};
        view.AddLog(2, now, "Test", "line");
        returned = true;
    });
    // The GUI thread serves no event until the worker has returned.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    // Sleeping instead of processing events keeps the GUI thread busy from the worker's point of
    // view: a call that waited for it could not return in this loop.
    while (!returned && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    ASSERT_TRUE(returned);
    // Nothing has been recorded yet, which shows that the calls were queued and not run directly
    // on the worker.
    EXPECT_TRUE(statusMonitor_->Calls().empty());

    // SetDriveStoragePath goes to both panels, so it appears in both lists. The button state, the
    // message and the log line leave no trace in the recording panels.
    ExpectCallsOnTheGuiThread(statusMonitor_, {"SetTotalShotCount 1", "AddShot 1", "SetDriveStoragePath /data",
                                               "UpdateShotThumbnail 1 /thumb/1.png"});
    ExpectCallsOnTheGuiThread(downloadMonitor_, {"SetDriveStoragePath /data", "AddShot 10"});
}

// What a queued call carries is its own copy: the caller may reuse its
// buffers as soon as the call returns.
TEST_F(ViewControllerTest, QueuedCallsKeepCopiesOfTheirArguments) {
    Open();
    std::thread worker([&] {
        ViewController& view = view_.View();
        char fileName[32] = "/thumb/7.png";
        view.UpdateShotThumbnail(7, fileName);
        // Overwrites 31 of the 32 bytes and leaves the final zero, so a kept pointer would read a
        // valid but wrong string of x's.
        std::memset(fileName, 'x', sizeof fileName - 1);
        std::vector<ShotInfo> shots = {Shot(70, 700)};
        view.UpdateDownloadedShotList(&shots);
        // A kept pointer to the vector would now lead to shot 999 instead of 700.
        shots.clear();
        shots.push_back(Shot(99, 999));
        ShotInfo shot = Shot(8);
        view.AddShot(shot);
        // A kept reference would show up as "AddShot 9".
        shot.shotNum = 9;
    });
    // Joining without serving events works because none of these calls waits for an answer. All
    // the worker's buffers are gone before the first queued call runs.
    worker.join();
    ExpectCallsOnTheGuiThread(statusMonitor_, {"UpdateShotThumbnail 7 /thumb/7.png", "AddShot 8"});
    ExpectCallsOnTheGuiThread(downloadMonitor_, {"UpdateShotList 700"});
}

// The calls of one thread reach the panels in the order made, whether they
// were queued or waited for.
TEST_F(ViewControllerTest, CallsOfOneThreadKeepTheirOrder) {
    Open();
    std::vector<std::string> expected;
    // Gives 44 entries: 40 added shots, with a status call after shots 10, 20, 30 and 40. The 2 is
    // the recorded value of Downloading.
    for (int shot = 1; shot <= 40; ++shot) {
        expected.push_back("AddShot " + std::to_string(shot));
        if (shot % 10 == 0) {
            expected.push_back("SetShotStatus " + std::to_string(shot) + " 2");
        }
    }
    OnWorker([&] {
        for (int shot = 1; shot <= 40; ++shot) {
            view_.View().AddShot(Shot(shot));
            if (shot % 10 == 0) {
                // AddShot is queued while this call waits for its answer. If it overtook the
                // queue, "SetShotStatus 10 2" would come before "AddShot 10".
                view_.View().SetShotStatus(shot, ShotStatus::Downloading);
            }
        }
        return true;
    });
    ExpectCallsOnTheGuiThread(statusMonitor_, expected);
}

TEST_F(ViewControllerTest, MessagesAndButtonStateReachTheWindowOnTheGuiThread) {
    // The text of the box is compared in English, so the language is fixed before the window
    // opens.
    const ScopedLanguage english(QStringLiteral("en"));
    Open();
    // Drops calls made while the window was opening, so that the count and the thread check below
    // cover only what follows.
    view_.controller.ClearCalls();
    QStringList shown;
    const ScopedMessageBoxAnswer answer([&](QMessageBox& box) {
        shown.append(box.text());
        return QMessageBox::Ok;
    });
    OnWorker([&] {
        view_.View().UpdateDownloadButtonState();
        view_.View().SetPopupMessage(static_cast<HRESULT>(0xA1010112u));
        return true;
    });
    // The message is queued, so the worker can be finished before its box has appeared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, kPatienceMs));
    // Joining all the texts makes a second, unexpected message fail the comparison too.
    EXPECT_EQ(shown.join(QLatin1Char('|')).toStdString(), "No permission for file.");
    // Updating the button makes the window ask the controller whether a download is running, which
    // is how the call is noticed here.
    ASSERT_GE(view_.controller.Count("IsDownloadRunning"), 1);
    for (const FakeAppController::Call& call : view_.controller.Calls()) {
        EXPECT_EQ(call.thread, qApp->thread()) << call.name;
    }
}

// Lines arrive on the log panel in the order each thread wrote them, after
// the writer has gone on; the texts are copied before AddLog returns.
TEST_F(ViewControllerTest, LogLinesFromAWorkerArriveLaterInTheirOrder) {
    Open();
    auto* table = view_.View().GetMainWindow()->findChild<QAbstractItemView*>(QStringLiteral("logView"));
    ASSERT_NE(table, nullptr);
    // The log may already hold lines, so the rows of this test are counted from here.
    const int before = table->model()->rowCount();
    OnWorker([&] {
        for (int i = 0; i < 5; ++i) {
            char content[32];
            std::snprintf(content, sizeof content, "line %d", i);
            const int time[6] = {2024, 1, 5, 9, 3, i};
            view_.View().AddLog(2, time, "Worker", content);
            // Wiping the buffer after each call would turn a line that was not copied in time into
            // an empty one.
            std::memset(content, 0, sizeof content);
        }
        return true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->model()->rowCount() >= before + 5; }, kPatienceMs));
    for (int i = 0; i < 5; ++i) {
        const QAbstractItemModel* model = table->model();
        // Column 2 holds the text and column 1 the time. With i from 0 to 4 the seconds have one
        // digit, so the fixed 0 before %1 gives 09:03:00 to 09:03:04.
        EXPECT_EQ(model->index(before + i, 2).data().toString(), QStringLiteral("line %1").arg(i));
        EXPECT_EQ(model->index(before + i, 1).data().toString(), QStringLiteral("2024/01/05 09:03:0%1").arg(i));
    }
}

}  // namespace
}  // namespace Corvane::test
