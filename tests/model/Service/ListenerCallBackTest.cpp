// Every manager with a listener, one case each: a listener that calls back
// into its manager from inside an event, on another thread, gets through.
// A manager that delivered an event while it held a lock that the call back
// takes would leave the call back waiting until the listener returned; the
// listener waits for it long enough that only such a deadlock runs out, then
// gives up and names the event, so the test fails rather than hangs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/Service/IProxyCombineManager.h"
#include "model/Service/IProxyTranscodeManager.h"
#include "model/Service/IProxyUpdateMonitor.h"
#include "model/Service/IProxyUploadManager.h"
#include "model/Service/IThumbnailCreateManager.h"
#include "model/Service/IThumbnailDownloadManager.h"
#include "model/Service/IVeltroWebServiceSetter.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/element/DataElementInterfaces.h"
#include "tests/model/Service/CloudServiceTestSupport.h"
#include "tests/model/Service/DownloadTestSupport.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using corvane::test::Eventually;
using quenna::ComPtr;
using Events = std::set<std::string>;
using Lines = std::vector<std::string>;

// Far beyond what a call back that only takes a lock needs on a busy machine.
constexpr std::chrono::seconds CallBackBound{30};

// Runs a call back on a helper thread from inside a listener call and waits
// for it. After the first call back that did not come back in time it only
// notes the events it hears, so that a manager that deadlocks costs the
// bound once.
class CallBackProbe {
public:
    CallBackProbe() = default;
    ~CallBackProbe() { JoinHelpers(); }
    CallBackProbe(const CallBackProbe&) = delete;
    CallBackProbe& operator=(const CallBackProbe&) = delete;

    void Inside(const std::string& event, std::function<void()> callBack) {
        if (stuck_) {
            heard_.Add(event);
            return;
        }
        auto returned = std::make_shared<std::promise<void>>();
        std::future<void> done = returned->get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            helpers_.emplace_back([callBack = std::move(callBack), returned] {
                callBack();
                returned->set_value();
            });
        }
        if (done.wait_for(CallBackBound) == std::future_status::ready) {
            calledBack_.Add(event);
        } else {
            stuck_ = true;
            stuckAt_.Add(event);
        }
        heard_.Add(event);
    }

    // Once the manager has stopped: the helpers have their locks by now.
    void JoinHelpers() {
        std::vector<std::thread> helpers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            helpers.swap(helpers_);
        }
        for (std::thread& helper : helpers) helper.join();
    }

    // Waits until each of events has been heard and its call back has come
    // back or run out (or a minute has passed).
    bool AwaitHeard(const Events& events) const {
        return Eventually([&] {
            const Lines heard = heard_.List();
            const Events distinct(heard.begin(), heard.end());
            for (const std::string& event : events) {
                if (distinct.count(event) == 0) return false;
            }
            return true;
        });
    }

    Events CalledBack() const {
        const Lines lines = calledBack_.List();
        return Events(lines.begin(), lines.end());
    }
    Lines StuckAt() const { return stuckAt_.List(); }

private:
    corvane::test::Happenings heard_;
    corvane::test::Happenings calledBack_;
    corvane::test::Happenings stuckAt_;
    std::atomic<bool> stuck_{false};
    std::mutex mutex_;
    std::vector<std::thread> helpers_;
};

// One manager, set up to send its events to a listener that hands each of
// them to the probe with the manager's call back.
class ManagerRig {
public:
    explicit ManagerRig(CallBackProbe& probe) : probe_(probe) {}
    virtual ~ManagerRig() = default;

    // Starts the manager and asks for the work whose events the case expects.
    virtual void MakeEvents() = 0;
    virtual void Stop() = 0;

protected:
    // From inside each listener call.
    void Heard(const std::string& event) {
        probe_.Inside(event, [this] { CallBack(); });
    }
    // Calls into the manager through operations that take its locks; each
    // asks for nothing that would bring more events.
    virtual void CallBack() = 0;

private:
    CallBackProbe& probe_;
};

std::string Status(int32_t status) { return "status " + std::to_string(status); }

class DownloadRig final : public ManagerRig, corvane::test::DownloadWorkplace {
public:
    explicit DownloadRig(CallBackProbe& probe) : ManagerRig(probe), DownloadWorkplace(1) {
        fake.ChangeData([](corvane::test::FakeCloudData& data) {
            for (corvane::test::FakeShot& shot : data.shots) shot.published = shot.uploaded.Plus(120);
        });
        events.onStatus = [this](int32_t, int32_t status) { Heard(Status(status)); };
    }

    void MakeEvents() override {
        ASSERT_EQ(S_OK, Start(Settings()));
        number_ = ShotNumbers().front();
        ASSERT_TRUE(AwaitRegistered(number_));
        ASSERT_EQ(S_OK, manager->RequestShotDownload(number_, false, false));
    }
    void Stop() override { manager->Stop(-1); }

private:
    void CallBack() override {
        bool requested = false;
        manager->IsShotRequested(number_, &requested);
        manager->SuspendShotDownload(number_ + 1000);  // a shot it does not know
        manager->SetSettings(Settings());
    }

    int32_t number_ = 0;
};

// What the combine and transcode rigs share: a download tree, a repository
// with one shot and the fake ffmpeg.
template <class Manager, class Listener>
class ShotRig : public ManagerRig, public Listener, protected corvane::test::ShotWorkplace {
protected:
    ShotRig(CallBackProbe& probe, const GUID& clsid) : ManagerRig(probe) {
        EXPECT_EQ(S_OK, CorvaneModel_CreateInstance(clsid, Manager::Iid, manager_.PutVoid()));
        shot_ = AddShot(7, {{"A", "B"}, {"B", ""}}, "A");
        store.SetMetadata(shot_, "X");
    }

public:
    void Stop() override { manager_->Stop(-1); }

protected:
    void OnStatusError(int64_t) override { Heard("input error"); }
    void OnReserved(int64_t, int32_t) override { Heard("reserved"); }
    void OnError(int32_t) override { Heard("error"); }

    corvane::test::LogWatch log_;
    ComPtr<Manager> manager_;
    int64_t shot_ = 0;
};

class CombineRig final : public ShotRig<IProxyCombineManager, IProxyCombineEventListener> {
public:
    explicit CombineRig(CallBackProbe& probe) : ShotRig(probe, CLSID_ProxyCombineManager) {}

    void MakeEvents() override {
        ASSERT_TRUE(corvane::test::StartShotService(*manager_, store, *this, Settings(), log_));
        ASSERT_EQ(S_OK, manager_->RequestShotCombine(shot_, false, false));
    }

private:
    ProxyCombineSettings Settings() const { return ServiceSettings<ProxyCombineSettings>(); }
    void OnStatusChanged(int64_t, int32_t status, bool) override { Heard(Status(status)); }
    void CallBack() override {
        manager_->SetSettings(Settings());
        manager_->RequestShotCombine(shot_ + 1000, false, false);  // a shot it does not know
    }
};

class TranscodeRig final : public ShotRig<IProxyTranscodeManager, IProxyTranscodeEventListener> {
public:
    explicit TranscodeRig(CallBackProbe& probe) : ShotRig(probe, CLSID_ProxyTranscodeManager) {}

    void MakeEvents() override {
        ASSERT_TRUE(corvane::test::StartShotService(*manager_, store, *this, Settings(), log_));
        ASSERT_EQ(S_OK, manager_->RequestShotTranscode(shot_, false, 2));
    }

private:
    ProxyTranscodeSettings Settings() const { return ServiceSettings<ProxyTranscodeSettings>(); }
    void OnStatusChanged(int64_t, int32_t status) override { Heard(Status(status)); }
    void CallBack() override {
        manager_->SetSettings(Settings());
        manager_->RequestShotTranscode(shot_ + 1000, false, 2);  // a shot it does not know
    }
};

class ThumbnailCreateRig final : public ManagerRig, IThumbnailCreateEventListener {
public:
    explicit ThumbnailCreateRig(CallBackProbe& probe) : ManagerRig(probe) {
        EXPECT_EQ(S_OK, CorvaneModel_CreateInstance(CLSID_ThumbnailCreateManager, IThumbnailCreateManager::Iid,
                                                    manager_.PutVoid()));
        corvane::test::WriteFile(source_, "video");
    }

    void MakeEvents() override {
        ASSERT_EQ(S_OK, manager_->SetSettings(Settings()));
        ASSERT_EQ(S_OK, manager_->SetEventListener(this));
        ComPtr<quenna::logging::ISetLogManager> logging;
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(manager_.Get(), logging.Put()));
        logging->SetLogManager(log_.Manager());
        ASSERT_EQ(S_OK, manager_->Start());
        ASSERT_EQ(S_OK, manager_->RequestThumbnailCreate(1, source_.c_str(), target_.c_str()));
    }
    void Stop() override { manager_->Stop(-1); }

private:
    ThumbnailCreateSettings Settings() const { return {root_.File("work"), fake_.Path(), 1}; }
    void OnThumbnailCreated(int64_t) override { Heard("created"); }
    void CallBack() override {
        manager_->SetSettings(Settings());
        // The image is there by now, so the request is dropped.
        manager_->RequestThumbnailCreate(2, source_.c_str(), target_.c_str());
    }

    corvane::test::TemporaryDirectory root_;
    corvane::test::FakeFfmpeg fake_{root_.File("bin")};
    const std::string source_ = root_.File("clip.MP4");
    const std::string target_ = root_.File("1.jpg");
    corvane::test::LogWatch log_;
    ComPtr<IThumbnailCreateManager> manager_;
};

// What the rigs of the services that talk to the cloud service share: the
// fake, and a start that hands the manager the log and the web service.
class CloudRig : public ManagerRig, protected corvane::test::CloudWorkplace {
protected:
    using ManagerRig::ManagerRig;

    void StartWithWebService(INetworkService& manager) {
        ASSERT_TRUE(HandLog(&manager));
        ComPtr<IVeltroWebServiceSetter> setter;
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(&manager, setter.Put()));
        ASSERT_EQ(S_OK, setter->SetWebService(webService.Get()));
        ASSERT_EQ(S_OK, manager.Start());
    }
};

class ThumbnailDownloadRig final : public CloudRig, IThumbnailDownloadEventListener {
public:
    explicit ThumbnailDownloadRig(CallBackProbe& probe) : CloudRig(probe) {
        EXPECT_EQ(S_OK, CorvaneModel_CreateInstance(CLSID_ThumbnailDownloadManager, IThumbnailDownloadManager::Iid,
                                                    manager_.PutVoid()));
    }

    void MakeEvents() override {
        ASSERT_EQ(S_OK, manager_->SetEventListener(this));
        ASSERT_EQ(S_OK, manager_->SetSettings(Settings()));
        StartWithWebService(*manager_);
        ComPtr<Corvane::SDK::IDataElementList> entries;
        ASSERT_TRUE(SUCCEEDED(webService->GetShotList(1, -1, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1,
                                                      nullptr, nullptr, entries.Put(), nullptr)));
        ComPtr<Corvane::SDK::IShotEntryElement> entry;
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(entries->GetItem(0), entry.Put()));
        ASSERT_EQ(S_OK, manager_->RequestThumbnailDownloads(entry.Get()));
    }
    void Stop() override { manager_->Stop(-1); }

private:
    ThumbnailDownloadSettings Settings() const { return {fake.BaseUrl(), root.File("thumbnail"), 1}; }
    void OnThumbnailDownloaded(int32_t, const char*) override { Heard("downloaded"); }
    void CallBack() override {
        manager_->SetSettings(Settings());
        manager_->SetEventListener(this);
    }

    ComPtr<IThumbnailDownloadManager> manager_;
};

class UploadRig final : public CloudRig, IProxyUploadEventListener {
public:
    explicit UploadRig(CallBackProbe& probe) : CloudRig(probe) {
        EXPECT_EQ(S_OK,
                  CorvaneModel_CreateInstance(CLSID_ProxyUploadManager, IProxyUploadManager::Iid, manager_.PutVoid()));
    }

    void MakeEvents() override {
        ASSERT_EQ(S_OK, manager_->SetEventListener(this));
        ASSERT_EQ(S_OK, manager_->SetSettings(Settings()));
        StartWithWebService(*manager_);
        const std::string file = root.File("proxy.MP4");
        corvane::test::WriteFile(file, "proxy");
        ASSERT_EQ(S_OK, manager_->RequestUpload(7, file.c_str(), nullptr));
    }
    void Stop() override { manager_->Stop(-1); }

private:
    ProxyUploadSettings Settings() const { return {fake.BaseUrl(), 1}; }
    void OnStatusChanged(int64_t, int32_t status) override { Heard(Status(status)); }
    void OnProgress(int64_t, float) override { Heard("progress"); }
    void CallBack() override {
        manager_->SetSettings(Settings());
        manager_->CancelUpload(1000);  // an upload it does not know
    }

    ComPtr<IProxyUploadManager> manager_;
};

class UpdateMonitorRig final : public CloudRig, IProxyUpdateMonitorEventListener {
public:
    explicit UpdateMonitorRig(CallBackProbe& probe) : CloudRig(probe) {
        EXPECT_EQ(S_OK,
                  CorvaneModel_CreateInstance(CLSID_ProxyUpdateMonitor, IProxyUpdateMonitor::Iid, monitor_.PutVoid()));
    }

    void MakeEvents() override {
        ASSERT_EQ(S_OK, monitor_->SetEventListener(this));
        ASSERT_EQ(S_OK, monitor_->SetSettings(Settings()));
        StartWithWebService(*monitor_);
        // The first answer is the baseline; a newer shot after it is reported.
        // Two rounds of two requests: the first poll may take two (a
        // challenge and its answer), and has been answered by the end.
        for (int round = 0; round < 2; ++round) {
            fake.ClearRequests();
            ASSERT_TRUE(Eventually([&] { return RequestsOf("/rest/shots/atom") >= 2; }));
        }
        fake.ChangeData([](corvane::test::FakeCloudData& data) {
            data.AddShot({data.shots.back().uploaded.utcSeconds + 60, 0});
        });
    }
    void Stop() override { monitor_->Stop(-1); }

private:
    // Interval 0: the monitor asks again as soon as each answer is in.
    ProxyUpdateMonitorSettings Settings() const { return {fake.BaseUrl(), 0}; }
    void OnShotListUpdated(int32_t, bool) override { Heard("updated"); }
    void CallBack() override {
        monitor_->SetSettings(Settings());
        monitor_->SetEventListener(this);
    }

    ComPtr<IProxyUpdateMonitor> monitor_;
};

struct ManagerCase {
    const char* name;
    std::function<std::unique_ptr<ManagerRig>(CallBackProbe&)> make;
    Events events;  // that the work brings, each called back from
};

void PrintTo(const ManagerCase& c, std::ostream* out) { *out << c.name; }

template <class Rig>
std::unique_ptr<ManagerRig> Make(CallBackProbe& probe) {
    return std::make_unique<Rig>(probe);
}

const ManagerCase kManagers[] = {
    {"Download", Make<DownloadRig>, {Status(1), Status(2), Status(3), Status(4)}},
    {"Combine", Make<CombineRig>, {Status(2), Status(3), Status(4)}},
    {"Transcode", Make<TranscodeRig>, {Status(1), Status(2), Status(3), "reserved"}},
    {"ThumbnailCreate", Make<ThumbnailCreateRig>, {"created"}},
    {"ThumbnailDownload", Make<ThumbnailDownloadRig>, {"downloaded"}},
    {"Upload", Make<UploadRig>, {Status(1), Status(2), "progress", Status(3)}},
    {"UpdateMonitor", Make<UpdateMonitorRig>, {"updated"}},
};

class ListenerCallBackTest : public ::testing::TestWithParam<ManagerCase> {};

TEST_P(ListenerCallBackTest, AListenerMayCallBackIntoTheManagerFromInsideEachEvent) {
    const ManagerCase& c = GetParam();
    CallBackProbe probe;
    const std::unique_ptr<ManagerRig> rig = c.make(probe);
    // However the test ends: no event comes after the stop, and the helpers
    // are done before the manager goes.
    struct Ending {
        ManagerRig& rig;
        CallBackProbe& probe;
        ~Ending() {
            rig.Stop();
            probe.JoinHelpers();
        }
    } ending{*rig, probe};

    rig->MakeEvents();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(probe.AwaitHeard(c.events));
    EXPECT_EQ(Lines{}, probe.StuckAt()) << "delivered under a lock that the call back takes";
    EXPECT_EQ(c.events, probe.CalledBack());
}

INSTANTIATE_TEST_SUITE_P(EveryManager, ListenerCallBackTest, ::testing::ValuesIn(kManagers),
                         [](const ::testing::TestParamInfo<ManagerCase>& info) { return info.param.name; });

}  // namespace
