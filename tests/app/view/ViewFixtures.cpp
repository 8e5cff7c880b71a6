/*
 * Builds the surroundings a view test runs in: a configuration filled from the program's key list,
 * a log whose lines can be inspected, and a view controller wired to both. The harness gives the
 * view controller callbacks into its own members, so these must outlive it, and the destructor
 * cuts the links before they go. A log record travels from the sink to OnRecord, into the kept
 * lines, then through the forward function to the view controller. Only one configuration may be
 * bound at a time, as the helper it binds to is a singleton.
 */
#include "tests/app/view/ViewFixtures.h"

#include <QCoreApplication>

#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "app/core/ConfigurationSave.h"
#include "app/view/MainWindow.h"
#include "app/view/ViewController.h"
#include "framework/Quenna.h"

namespace Corvane::test {

namespace {

using quenna::ComPtr;
using quenna::config::ConfigurationHelper;
using quenna::config::IConfiguration;
using quenna::config::IConfigurationLoader;
using quenna::config::IConfigurationProperty;

// Interface::Iid supplies the interface to ask for, so a caller states the interface once, as
// template argument, and passes only the class.
template <class Interface>
ComPtr<Interface> Create(const GUID& classId) {
    ComPtr<Interface> object;
    Quenna_CreateInstance(classId, Interface::Iid, object.PutVoid());
    return object;
}

constexpr char kEncryptionKey[] = "view tests";

}  // namespace

TestConfiguration::TestConfiguration() : configuration_(Create<IConfiguration>(quenna::CLSID_Configuration)) {
    // All keys go in before the Bind below, so a read through the helper does not meet a
    // half-filled configuration.
    for (const ConfigurationKey& key : ConfigurationKeys) {
        ComPtr<IConfigurationProperty> property;
        configuration_->AddProperty(key.id, false, key.secret, key.valueType, property.Put());
    }
    ConfigurationHelper::Instance().Bind(configuration_.Get());
}

// The body runs before the members are destroyed, so the helper lets go while configuration_ is
// still alive.
TestConfiguration::~TestConfiguration() { ConfigurationHelper::Instance().Reset(); }

void TestConfiguration::Set(const char* id, const char* value) {
    ConfigurationHelper::SetValue(configuration_.Get(), id, value);
}

void TestConfiguration::Set(const char* id, bool value) {
    ConfigurationHelper::SetValue(configuration_.Get(), id, value);
}

void TestConfiguration::Set(const char* id, int32_t value) {
    ConfigurationHelper::SetValue(configuration_.Get(), id, value);
}

std::string TestConfiguration::Text(const char* id) const {
    return ConfigurationHelper::GetValue<std::string>(configuration_.Get(), id);
}

bool TestConfiguration::Flag(const char* id) const {
    return ConfigurationHelper::GetValue<bool>(configuration_.Get(), id);
}

void TestConfiguration::Remove(const char* id) { configuration_->RemoveProperty(id); }

ComPtr<IConfigurationLoader> TestConfiguration::NewLoader() const {
    ComPtr<IConfigurationLoader> loader = Create<IConfigurationLoader>(quenna::CLSID_JsonConfigurationLoader);
    // Each loader gets the same key, so SavedText and SavedFlag can read secret values that Save
    // wrote through another loader.
    loader->SetEncryptionKey(kEncryptionKey);
    return loader;
}

HRESULT TestConfiguration::Save() {
    // Counted before the write, so a save that fails counts too.
    ++saveCount_;
    std::string errorText;
    return SaveConfiguration(*NewLoader(), folder_.File("Corvane.config.user.json"), *configuration_, errorText);
}

std::string TestConfiguration::SavedText(const char* id) const {
    // A fresh configuration, so the value comes from the file and not from what Set put in
    // configuration_.
    ComPtr<IConfiguration> saved = Create<IConfiguration>(quenna::CLSID_Configuration);
    ComPtr<quenna::IErrorInfo> error;
    NewLoader()->Load(folder_.File("Corvane.config.user.json").c_str(), saved.Get(), error.Put());
    return ConfigurationHelper::GetValue<std::string>(saved.Get(), id);
}

bool TestConfiguration::SavedFlag(const char* id) const {
    ComPtr<IConfiguration> saved = Create<IConfiguration>(quenna::CLSID_Configuration);
    ComPtr<quenna::IErrorInfo> error;
    NewLoader()->Load(folder_.File("Corvane.config.user.json").c_str(), saved.Get(), error.Put());
    return ConfigurationHelper::GetValue<bool>(saved.Get(), id);
}

TestLog::TestLog(Forward forward)
    : forward_(std::move(forward)),
      manager_(Create<quenna::logging::ILogManager>(quenna::CLSID_LogManager)),
      sink_(Create<quenna::logging::ICallbackLogSink>(quenna::CLSID_CallbackLogSink)) {
    manager_->SetLevel(0);
    // The callback is set before the sink joins the manager, so the first record already finds it.
    sink_->SetCallback(&TestLog::OnRecord, this);
    manager_->AddSink(sink_.Get(), 0);
}

TestLog::~TestLog() {
    // The callback's user data is this object, so the sink leaves the manager and loses its
    // callback before the members go.
    manager_->RemoveAllSinks(-1);
    sink_->SetCallback(nullptr, nullptr);
}

void TestLog::OnRecord(uint32_t level, const quenna::logging::LogTime* time, const char* category, const char* message,
                       void* userData) {
    auto* log = static_cast<TestLog*>(userData);
    {
        // The lock covers only the list. forward_ runs after its release and may therefore call
        // Lines, which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(log->mutex_);
        log->lines_.push_back({level, category != nullptr ? category : "", message != nullptr ? message : ""});
    }
    if (log->forward_) {
        log->forward_(level, *time, category, message);
    }
}

std::vector<TestLog::Line> TestLog::Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool TestLog::HasProblem(const std::string& text) const {
    for (const Line& line : Lines()) {
        // Level 2 is passed over, 3 and up are searched. An empty text matches any line of those
        // levels.
        if (line.level >= 3 && line.message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

PanelBase* CreatePlainPanel(PanelType id, ViewController* viewController, QWidget* parent) {
    return new PanelBase(id, viewController, parent);
}

PanelFactory OnlyProgramPanel(PanelType only) {
    // Captured by value, because the returned function outlives this call.
    return [only](PanelType id, ViewController* viewController, QWidget* parent) {
        return id == only ? CreateProgramPanel(id, viewController, parent)
                          : CreatePlainPanel(id, viewController, parent);
    };
}

ViewHarness::ViewHarness(PanelFactory createPanel, IAppController* appController)
    : log([this](uint32_t level, const quenna::logging::LogTime& time, const char* category, const char* message) {
          // Runs on the thread that writes the record, hence the atomic pointer. While it is null,
          // lines are kept by the log but not handed on.
          if (ViewController* view = logTarget_.load()) {
              const int dateTime[6] = {time.year, time.month, time.day, time.hour, time.minute, time.second};
              view->AddLog(static_cast<int>(level), dateTime, category, message);
          }
      }),
      appController_(appController) {
    ViewContext context;
    context.appController = [this]() -> IAppController& {
        return appController_ != nullptr ? *appController_ : controller;
    };
    context.productTitle = QStringLiteral("Corvane Lite");
    context.versionText = QStringLiteral("1.2.3");
    context.saveUserConfiguration = [this] { return configuration.Save(); };
    context.logManager = log.Manager();
    context.createPanel = std::move(createPanel);
    view_ = std::make_unique<ViewController>(std::move(context));
    logTarget_ = view_.get();
}

ViewHarness::~ViewHarness() {
    // Cleared first, so that later lines no longer reach a view controller being torn down. The
    // members controller, configuration and log exist until this body ends, so the view and its
    // widgets can still use them on their way out.
    logTarget_ = nullptr;
    view_.reset();
    // Widgets handed to deleteLater go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

MainWindow& ViewHarness::OpenWindow() {
    view_->Initialize();
    return *view_->GetMainWindow();
}

}  // namespace Corvane::test
