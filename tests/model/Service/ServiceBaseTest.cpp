// The service base: its state machine as a table of call sequences, the
// setters' state rule and the proxy validation, the interfaces a concrete
// service answers, and how a service ends when it is destroyed.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/object/ComPtr.h"
#include "model/ModelResultCodes.h"
#include "model/Service/IRepositorySetter.h"
#include "model/Service/NetworkServiceBase.h"
#include "tests/model/Service/ServiceTestSupport.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using corvane::test::Gate;
using corvane::test::Happenings;
using corvane::test::Witness;
using corvane::test::LogCapture;
using quenna::ComPtr;

// A service's own interface that extends INetworkService, with a setter of its own.
struct ITestNetworkService : INetworkService {
    // An id of its own, different from that of the base interface, so QueryInterface can tell the
    // two apart.
    static constexpr GUID Iid = MakeGuid("{5B0E4C1A-7A43-4E0C-9D3B-2F1C8E6A9B01}");
    virtual HRESULT SetLabel(const char* label) = 0;

protected:
    // Protected, so nobody can delete the object through this interface; it goes when its last
    // reference is released.
    ~ITestNetworkService() = default;
};

// What the hooks of a scripted service answer, and how its Run behaves.
struct Script {
    // The cases below fill this structure by position, so the order of the fields must stay as it
    // is. {S_OK, S_OK, E_NOTIMPL, true} is a service whose Run ignores the stop request.
    HRESULT onStart = S_OK;
    HRESULT onStop = S_OK;
    HRESULT onPause = E_NOTIMPL;
    bool runIgnoresStop = false;  // Run waits for the gate, not for the stop request
    bool passTakesServiceLock = false;  // each pass reads something under the service mutex
};

// Answers the base's hooks from its script and makes the base's inner values readable to the
// tests, so that one class serves the whole table of cases.
class ScriptedService final : public NetworkServiceOf<ITestNetworkService> {
public:
    ScriptedService(Script script, Gate& gate, Happenings* happenings = nullptr)
        : NetworkServiceOf("ScriptedService"), script_(script), gate_(gate), happenings_(happenings),
          witness_(happenings) {}
    // The stop has to happen in the destructor of the most derived class. The thread runs this
    // class's Run and uses its members, which are destroyed as soon as this body ends.
    ~ScriptedService() override { StopBeforeDestruction(); }

    // WhileStopped runs the lambda only in the stopped state. Otherwise the label is left alone
    // and the caller gets CORVANE_E_WRONG_STATE, the same rule as for the base's own setters.
    HRESULT SetLabel(const char* label) override {
        return WhileStopped([&] {
            label_ = label;
            return S_OK;
        });
    }

    std::string Label() const { return label_; }
    ServiceCredential CredentialNow() const { return Credential(); }
    ServiceProxySettings ProxySettingsNow() const { return ProxySettings(); }
    int32_t Passes() const { return passes_.load(); }

protected:
    HRESULT OnStart() override { return script_.onStart; }
    HRESULT OnStop() override { return script_.onStop; }
    HRESULT OnPause() override { return script_.onPause; }
    // With runIgnoresStop the thread stays until the test opens the gate, which lets a stop time
    // out on purpose. Otherwise RunPasses repeats the lambda, about 10 ms apart, and returns after
    // a stop request.
    void Run() override {
        if (script_.runIgnoresStop) {
            gate_.WaitOpen();
            return;
        }
        RunPasses(std::chrono::milliseconds(10), [this] {
            // Takes the service mutex from the service's own thread. If Stop held that mutex while
            // waiting for the thread to end, the two would wait for each other for good.
            if (script_.passTakesServiceLock) WithServiceLock([] { return S_OK; });
            ++passes_;
        });
        // Noted after the last pass, so its place in the list shows whether Run had ended before
        // the members were destroyed.
        if (happenings_ != nullptr) happenings_->Add("run returned");
    }

private:
    const Script script_;
    // Only a reference, so the gate must outlive the service. The tests declare it before the
    // service for that reason.
    Gate& gate_;
    Happenings* const happenings_;
    // Its destruction adds an entry to the same list as Run does, which makes the order of the two
    // visible to a test.
    Witness witness_;
    std::string label_;
    // Atomic because the service's thread counts while the test's thread reads.
    std::atomic<int32_t> passes_{0};
};

// The actions a case can take. The three stops differ only in the limit they pass: 0, 30000 and
// -1, where -1 waits without limit.
enum class Call {
    Start,
    StopAtOnce,
    StopWithinLimit,
    StopWithoutLimit,
    Pause,
    OpenGate,
    SetCredential,
    SetProxySettings,
    SetLabel,
};

// One call with all that can be seen of it: its result, the state right afterwards, and exactly
// the messages it logged, in order. An empty list means that the call must log nothing.
struct Step {
    Call call;
    HRESULT result;
    ServiceState after;
    std::vector<std::string> logged;
};

struct StateCase {
    const char* name;
    Script script;
    std::vector<Step> steps;
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

// Defined before StateCases, which copies it while being initialised. Objects in one source file
// are initialised in order of definition, so moving it below would have the table copy a string
// not yet constructed.
const std::string Started = "Start service. -> ScriptedService";
const std::string Stopping = "Stop service.";

// Repeated calls answer S_FALSE and log nothing. A failed start ends in Stopped, and so does a
// failed stop, which still returns its error. A stop that times out leaves Running: setters are
// refused and Start gives S_FALSE. Opening the gate then lets Run return, yet the state stays
// Running until a further Stop collects the thread and answers S_OK.
const StateCase StateCases[] = {
    {"StartsStopsAndStartsAgain",
     {},
     {
         {Call::Start, S_OK, ServiceState::Running, {Started}},
         {Call::Start, S_FALSE, ServiceState::Running, {}},
         {Call::StopWithoutLimit, S_OK, ServiceState::Stopped, {Stopping}},
         {Call::StopWithoutLimit, S_FALSE, ServiceState::Stopped, {}},
         {Call::Start, S_OK, ServiceState::Running, {Started}},
         {Call::StopWithinLimit, S_OK, ServiceState::Stopped, {Stopping}},
     }},
    {"AStopThatTimesOutLeavesItRunningUntilAskedAgain",
     {S_OK, S_OK, E_NOTIMPL, true},
     {
         {Call::Start, S_OK, ServiceState::Running, {Started}},
         {Call::StopAtOnce, CORVANE_E_STOP_TIMEOUT, ServiceState::Running, {Stopping, "Service stop timeout."}},
         {Call::SetCredential, CORVANE_E_WRONG_STATE, ServiceState::Running, {}},
         {Call::Start, S_FALSE, ServiceState::Running, {}},
         {Call::OpenGate, S_OK, ServiceState::Running, {}},
         {Call::StopWithoutLimit, S_OK, ServiceState::Stopped, {Stopping}},
     }},
    {"AStopWaitsWithoutHoldingTheServiceLock",
     {S_OK, S_OK, E_NOTIMPL, false, true},
     {
         {Call::Start, S_OK, ServiceState::Running, {Started}},
         {Call::StopWithoutLimit, S_OK, ServiceState::Stopped, {Stopping}},
         {Call::Start, S_OK, ServiceState::Running, {Started}},
         {Call::StopWithinLimit, S_OK, ServiceState::Stopped, {Stopping}},
     }},
    {"NoServicePauses",
     {},
     {
         {Call::Pause, CORVANE_E_WRONG_STATE, ServiceState::Stopped, {}},
         {Call::Start, S_OK, ServiceState::Running, {Started}},
         {Call::Pause, E_NOTIMPL, ServiceState::Running, {"Pause service.", "Failed to pause service.(0x80004001)"}},
         {Call::StopWithoutLimit, S_OK, ServiceState::Stopped, {Stopping}},
     }},
    {"APausedServiceLeavesThatStateOnlyByStop",
     {S_OK, S_OK, S_OK, false},
     {
         {Call::Start, S_OK, ServiceState::Running, {Started}},
         {Call::Pause, S_OK, ServiceState::Paused, {"Pause service."}},
         {Call::Pause, S_FALSE, ServiceState::Paused, {}},
         {Call::Start, S_FALSE, ServiceState::Paused, {}},
         {Call::SetLabel, CORVANE_E_WRONG_STATE, ServiceState::Paused, {}},
         {Call::StopWithoutLimit, S_OK, ServiceState::Stopped, {Stopping}},
     }},
    {"AFailedStartLeavesItStopped",
     {MakeResult(0xA101010Au), S_OK, E_NOTIMPL, false},
     {
         {Call::Start, MakeResult(0xA101010Au), ServiceState::Stopped,
          {Started, "Failed to start service.(0xA101010A)"}},
         {Call::StopWithoutLimit, S_FALSE, ServiceState::Stopped, {}},
         {Call::SetCredential, S_OK, ServiceState::Stopped, {}},
     }},
    {"AFailedStopStillEndsTheThread",
     {S_OK, MakeResult(0xA1010110u), E_NOTIMPL, false},
     {
         {Call::Start, S_OK, ServiceState::Running, {Started}},
         {Call::StopWithoutLimit, MakeResult(0xA1010110u), ServiceState::Stopped,
          {Stopping, "Failed to stop service.(0xA1010110)"}},
         {Call::Start, S_OK, ServiceState::Running, {Started}},
         {Call::StopWithoutLimit, MakeResult(0xA1010110u), ServiceState::Stopped,
          {Stopping, "Failed to stop service.(0xA1010110)"}},
     }},
    {"SettersWorkOnlyWhileStopped",
     {},
     {
         {Call::SetLabel, S_OK, ServiceState::Stopped, {}},
         {Call::SetCredential, S_OK, ServiceState::Stopped, {}},
         {Call::SetProxySettings, S_OK, ServiceState::Stopped, {}},
         {Call::Start, S_OK, ServiceState::Running, {Started}},
         {Call::SetLabel, CORVANE_E_WRONG_STATE, ServiceState::Running, {}},
         {Call::SetCredential, CORVANE_E_WRONG_STATE, ServiceState::Running, {}},
         {Call::SetProxySettings, CORVANE_E_WRONG_STATE, ServiceState::Running, {}},
         {Call::StopWithoutLimit, S_OK, ServiceState::Stopped, {Stopping}},
         {Call::SetLabel, S_OK, ServiceState::Stopped, {}},
     }},
};

class ServiceStateMachine : public ::testing::TestWithParam<StateCase> {};

TEST_P(ServiceStateMachine, AnswersEachCallInTurn) {
    // The gate and the log are declared before the service, so they are destroyed after it and are
    // still there if a failed check ends the test while the thread runs.
    Gate gate;
    LogCapture log;
    ComPtr<ScriptedService> service = quenna::MakeObject<ScriptedService>(GetParam().script, gate);
    // Set before the first step, so that the message of the first Start is caught too.
    ASSERT_EQ(S_OK, service->SetLogManager(log.Manager()));
    // Through the interface a caller holds.
    ComPtr<INetworkService> caller;
    ASSERT_EQ(S_OK, service.As(caller));

    // A complete manual proxy, so that SetProxySettings can be refused only because of the state.
    ServiceProxySettings proxy;
    proxy.use = true;
    proxy.hostName = "127.0.0.1";
    proxy.portNumber = 3128;
    int step = 0;
    for (const Step& s : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(++step));
        HRESULT result = S_OK;
        switch (s.call) {
            case Call::Start: result = caller->Start(); break;
            case Call::StopAtOnce: result = caller->Stop(0); break;
            // A limit that a Run which polls the stop request keeps on any machine.
            case Call::StopWithinLimit: result = caller->Stop(30000); break;
            case Call::StopWithoutLimit: result = caller->Stop(-1); break;
            case Call::Pause: result = caller->Pause(); break;
            // Not a call on the service, so the result keeps its S_OK and the step expects that.
            case Call::OpenGate: gate.Open(); break;
            case Call::SetCredential: result = caller->SetCredential({"user", "secret"}); break;
            case Call::SetProxySettings: result = caller->SetProxySettings(proxy); break;
            // Called on the class itself, as INetworkService has no such method.
            case Call::SetLabel: result = service->SetLabel("label"); break;
        }
        EXPECT_EQ(s.result, result);
        // Read straight after the call with no waiting, so a state change must be complete by the
        // time the call returns.
        EXPECT_EQ(s.after, caller->GetState());
        // Taking the messages also clears them, so each step is compared with its own messages
        // only.
        EXPECT_EQ(s.logged, log.TakeMessages());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceStateMachine, ::testing::ValuesIn(StateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceBase, ADestroyedRunningServiceEndsItsThreadBeforeItsMembersGo) {
    Gate gate;
    Happenings happenings;
    LogCapture log;
    ComPtr<ScriptedService> service = quenna::MakeObject<ScriptedService>(Script{}, gate, &happenings);
    service->SetLogManager(log.Manager());
    ASSERT_EQ(S_OK, service->Start());
    // Waits for two passes, so that the thread is known to be at work in Run when the last
    // reference goes.
    ASSERT_TRUE(corvane::test::Eventually([&] { return service->Passes() >= 2; }));
    service.Reset();  // the last reference, while the service runs

    // "run returned" must come first: in the other order the thread would still have been using
    // the object while its members were being destroyed.
    EXPECT_EQ((std::vector<std::string>{"run returned", "member destroyed"}), happenings.List());
    // The stop made by the destructor logs the same message as one asked for by a caller.
    EXPECT_EQ((std::vector<std::string>{Started, Stopping}), log.TakeMessages());
}

TEST(ServiceBase, ConcurrentStopsEndTheThreadOnce) {
    Gate gate;
    // Run waits for the gate, so the thread cannot end by itself before the gate is opened.
    // Whether one or both stops have begun by then is left open, and the result must be the same.
    ComPtr<ScriptedService> service = quenna::MakeObject<ScriptedService>(Script{S_OK, S_OK, E_NOTIMPL, true}, gate);
    ASSERT_EQ(S_OK, service->Start());
    // Starts as failures, so a result that was never written would not pass for a success.
    HRESULT results[2] = {E_FAIL, E_FAIL};
    std::thread first([&] { results[0] = service->Stop(-1); });
    std::thread second([&] { results[1] = service->Stop(-1); });
    gate.Open();
    first.join();
    second.join();
    // Either thread may be the one that ends the service, so the results are put in order first.
    // S_OK is 0 and S_FALSE is 1, and a failure code, being negative, would come to the front and
    // fail the first check.
    std::sort(std::begin(results), std::end(results));
    EXPECT_EQ(S_OK, results[0]);
    EXPECT_EQ(S_FALSE, results[1]);
    EXPECT_EQ(ServiceState::Stopped, service->GetState());
}

// Host and port are checked only when a proxy is used and it is not the system's. A manual proxy
// needs a host name and a port above 0, but no user id. With {true, true} or {false, false} an
// empty host and port 0 are accepted.
TEST(ServiceBase, SetProxySettingsChecksAManualProxyOnly) {
    struct ProxyCase {
        const char* name;
        ServiceProxySettings settings;
        HRESULT result;
    };
    const ProxyCase cases[] = {
        {"manual proxy with login", {true, false, "proxy.local", 8080, "user", "secret"}, S_OK},
        {"manual proxy without user id", {true, false, "proxy.local", 8080, "", ""}, S_OK},
        {"manual proxy without host", {true, false, "", 8080, "user", "secret"}, E_INVALIDARG},
        {"manual proxy on port 0", {true, false, "proxy.local", 0, "user", "secret"}, E_INVALIDARG},
        {"manual proxy on a negative port", {true, false, "proxy.local", -1, "", ""}, E_INVALIDARG},
        {"system proxy, nothing else set", {true, true, "", 0, "", ""}, S_OK},
        {"no proxy, nothing else set", {false, false, "", 0, "", ""}, S_OK},
    };
    // Valid settings that differ from each case, so that after a refusal the old values can be
    // told from the refused ones.
    const ServiceProxySettings before{true, false, "before.local", 3128, "old", "old secret"};
    for (const ProxyCase& c : cases) {
        Gate gate;
        ComPtr<ScriptedService> service = quenna::MakeObject<ScriptedService>(Script{}, gate);
        ASSERT_EQ(S_OK, service->SetProxySettings(before));
        EXPECT_EQ(c.result, service->SetProxySettings(c.settings)) << c.name;
        const ServiceProxySettings kept = service->ProxySettingsNow();
        // A refused call must change nothing: for port 0 the service still has before.local and
        // 3128, not the new host with the old port.
        const ServiceProxySettings& expected = c.result == S_OK ? c.settings : before;
        EXPECT_EQ(expected.use, kept.use) << c.name;
        EXPECT_EQ(expected.useSystemSetting, kept.useSystemSetting) << c.name;
        EXPECT_EQ(expected.hostName, kept.hostName) << c.name;
        EXPECT_EQ(expected.portNumber, kept.portNumber) << c.name;
        EXPECT_EQ(expected.userId, kept.userId) << c.name;
        EXPECT_EQ(expected.password, kept.password) << c.name;
    }
}

TEST(ServiceBase, KeepsACopyOfTheCredential) {
    Gate gate;
    ComPtr<ScriptedService> service = quenna::MakeObject<ScriptedService>(Script{}, gate);
    ServiceCredential credential{"user", "secret"};
    ASSERT_EQ(S_OK, service->SetCredential(credential));
    // Changes the caller's structure after the call. The service must still answer "secret", which
    // shows that it does not refer to the caller's object.
    credential.password = "changed";
    EXPECT_EQ("user", service->CredentialNow().userId);
    EXPECT_EQ("secret", service->CredentialNow().password);
}

// A manager whose own interface is a plain IService, with a set-up interface.
struct ITestPlainService : IService {
    // Differs from the id of ITestNetworkService, which the tests use as one that a plain service
    // does not answer.
    static constexpr GUID Iid = MakeGuid("{5B0E4C1A-7A43-4E0C-9D3B-2F1C8E6A9B02}");

protected:
    ~ITestPlainService() = default;
};

// Its own interface extends IService only, yet the object also answers INetworkService, and
// IRepositorySetter as a second interface. It needs no gate or script, since the tests look only
// at its interfaces and states.
class PlainService final : public NetworkServiceOf<ITestPlainService, Repository::IRepositorySetter> {
public:
    PlainService() : NetworkServiceOf("PlainService") {}
    ~PlainService() override { StopBeforeDestruction(); }
    // Checks the state as the other setters do. The argument is not kept, as no test here needs a
    // repository.
    HRESULT SetRepository(IUnknown*) override {
        return WhileStopped([] { return S_OK; });
    }

protected:
    void Run() override {
        // The passes do nothing, but they keep the thread alive so that the service stays in
        // Running until it is stopped.
        RunPasses(std::chrono::milliseconds(10), [] {});
    }
};

// Checks the COM rule of identity: whichever interface one starts from, asking for IUnknown must
// give the same pointer. The pointers of the interfaces themselves may differ, so only the
// IUnknown ones are compared. A failed ASSERT leaves this helper alone, and the calling test goes
// on.
template <class Service>
void ExpectOneObjectBehindEveryInterface(Service* service, const std::vector<const GUID*>& answered,
                                         const GUID& notAnswered, const char* name) {
    void* identity = nullptr;
    ASSERT_EQ(S_OK, service->QueryInterface(IUnknown::Iid, &identity)) << name;
    for (const GUID* iid : answered) {
        void* out = nullptr;
        ASSERT_EQ(S_OK, service->QueryInterface(*iid, &out)) << name << " " << FormatGuid(*iid);
        void* again = nullptr;
        // The cast from void pointer is valid because a COM interface pointer begins with the
        // slots of IUnknown. The question is put through the interface just obtained, so its own
        // QueryInterface slot is tested as well.
        ASSERT_EQ(S_OK, static_cast<IUnknown*>(out)->QueryInterface(IUnknown::Iid, &again)) << name;
        EXPECT_EQ(identity, again) << name << " " << FormatGuid(*iid);
        // Each successful QueryInterface added a reference. Without these releases the count would
        // never reach zero and the service would not be destroyed.
        static_cast<IUnknown*>(again)->Release();
        static_cast<IUnknown*>(out)->Release();
    }
    static_cast<IUnknown*>(identity)->Release();
    // Starts as a value other than null, so the check below proves that a refused query sets the
    // pointer to null and does not merely leave it.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, service->QueryInterface(notAnswered, &out)) << name;
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, service->QueryInterface(IService::Iid, nullptr)) << name;
}

TEST(ServiceBase, AnswersItsInterfacesWithOneObjectAndOneStateMachine) {
    Gate gate;
    ComPtr<ScriptedService> network = quenna::MakeObject<ScriptedService>(Script{}, gate);
    // The network service must refuse IRepositorySetter, and the plain one further down must
    // refuse ITestNetworkService, so each refused id is one that the other service answers.
    ExpectOneObjectBehindEveryInterface(network.Get(),
                                        {&ITestNetworkService::Iid, &INetworkService::Iid, &IService::Iid,
                                         &quenna::logging::ISetLogManager::Iid},
                                        Repository::IRepositorySetter::Iid, "network service");

    ComPtr<PlainService> plain = quenna::MakeObject<PlainService>();
    ExpectOneObjectBehindEveryInterface(plain.Get(),
                                        {&ITestPlainService::Iid, &Repository::IRepositorySetter::Iid,
                                         &INetworkService::Iid, &IService::Iid,
                                         &quenna::logging::ISetLogManager::Iid},
                                        ITestNetworkService::Iid, "plain service");

    // The slots of every interface reach the same state machine.
    ComPtr<ITestPlainService> own;
    // Three pointers to the same object, each with its own table of methods. A start through the
    // first, a look and a refused setter through the second and a stop through the third must all
    // meet in one state.
    ComPtr<INetworkService> networkSlots;
    ComPtr<IService> serviceSlots;
    ASSERT_EQ(S_OK, plain.As(own));
    ASSERT_EQ(S_OK, plain.As(networkSlots));
    ASSERT_EQ(S_OK, plain.As(serviceSlots));
    ASSERT_EQ(S_OK, own->Start());
    EXPECT_EQ(ServiceState::Running, networkSlots->GetState());
    EXPECT_EQ(CORVANE_E_WRONG_STATE, networkSlots->SetCredential({"user", "secret"}));
    EXPECT_EQ(S_OK, serviceSlots->Stop(-1));
    EXPECT_EQ(ServiceState::Stopped, own->GetState());
}

// A service whose passes are an hour apart unless woken, with a second
// thread that waits as long.
class WokenService final : public NetworkServiceOf<ITestPlainService> {
public:
    WokenService() : NetworkServiceOf("WokenService") {}
    ~WokenService() override { StopBeforeDestruction(); }

    // Lets the test, which is outside the class, wake the service.
    void Wake() { WakePass(); }

    std::atomic<int32_t> passes{0};
    // Set when the second thread's wait ends for a reason other than a stop.
    std::atomic<bool> otherWaitEndedEarly{false};

protected:
    void Run() override {
        // SleepUnlessStopped answers true when the service was stopped and false when the wait
        // ended otherwise. Stopping thus leaves the flag false, while a wake that also ended this
        // wait would set it.
        std::thread other([this] { otherWaitEndedEarly = !SleepUnlessStopped(std::chrono::hours(1)); });
        RunPasses(std::chrono::hours(1), [this] { ++passes; });
        // Must come before Run returns: a thread still joinable at its destruction ends the
        // program, and this one uses the service's members.
        other.join();
    }
};

TEST(ServiceBase, AWakeBringsTheNextPassAtOnceAndEndsNoOtherWait) {
    ComPtr<WokenService> service = quenna::MakeObject<WokenService>();
    ASSERT_EQ(S_OK, service->Start());
    // The first pass comes without waiting for the hour, so the count must reach 1 before the wake
    // for its effect to be told apart.
    ASSERT_TRUE(corvane::test::Eventually([&] { return service->passes == 1; }));
    service->Wake();
    EXPECT_TRUE(corvane::test::Eventually([&] { return service->passes == 2; }));
    // Sent only after the second pass has been counted, so the two wakes cannot merge into one
    // pass.
    service->Wake();
    EXPECT_TRUE(corvane::test::Eventually([&] { return service->passes == 3; }));
    EXPECT_EQ(S_OK, service->Stop(-1));
    // Read after Stop, which waits for Run and through it for the second thread, so the flag has
    // its final value.
    EXPECT_FALSE(service->otherWaitEndedEarly);
}

// A concrete service that forgets to stop itself in its destructor.
class ForgetfulService final : public NetworkServiceOf<ITestPlainService> {
public:
    ForgetfulService() : NetworkServiceOf("ForgetfulService") {}

    // Tells the test that the thread has really entered Run.
    std::atomic<bool> running{false};

protected:
    void Run() override {
        running = true;
        // Loops until a stop is requested, which in this test never happens, so the thread is
        // certainly still running when the object is destroyed.
        while (!SleepUnlessStopped(std::chrono::milliseconds(10))) {
        }
    }
};

TEST(ServiceBaseDeathTest, ARunningServiceWhoseDestructorDoesNotStopItEndsTheProgram) {
    // In this style GoogleTest starts the test program anew for the child instead of only forking
    // it, which suits code that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, which must end with a failure and write text to its
    // error output that matches the pattern. The pattern wants the service's name and, further on,
    // the name of the call that its destructor lacks.
    EXPECT_DEATH(
        {
            ComPtr<ForgetfulService> service = quenna::MakeObject<ForgetfulService>();
            service->Start();
            // Destroyed while Run runs (earlier, Run would be a pure call on a half-gone object).
            corvane::test::Eventually([&] { return service->running.load(); });
            service.Reset();
        },
        "ForgetfulService was destroyed while its thread was running.*StopBeforeDestruction");
}

}  // namespace
