#pragma once

#include <QCheckBox>
#include <QMessageBox>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/view/MainWindow.h"
#include "app/view/MessageBox.h"
#include "app/view/ViewContext.h"
#include "app/view/ViewController.h"
#include "framework/config/ConfigInterfaces.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "tests/app/view/FakeAppController.h"
#include "tests/support/TemporaryDirectory.h"

namespace Corvane::test {

// Generous bound for a busy machine; it only ends a wait that failed.
constexpr int kPatienceMs = 60000;

// Every key of the program with an empty, false or 0 value, bound to the
// process-wide configuration helper while the object lives. Save writes the
// user file as the program does, into a temporary folder.
class TestConfiguration {
public:
    TestConfiguration();
    ~TestConfiguration();
    TestConfiguration(const TestConfiguration&) = delete;
    TestConfiguration& operator=(const TestConfiguration&) = delete;

    void Set(const char* id, const char* value);
    void Set(const char* id, bool value);
    void Set(const char* id, int32_t value);
    std::string Text(const char* id) const;
    bool Flag(const char* id) const;
    // Takes the key away, so that every read of it throws.
    void Remove(const char* id);

    HRESULT Save();
    int SaveCount() const { return saveCount_; }
    // A value as the user file holds it; the file must have been saved.
    std::string SavedText(const char* id) const;
    bool SavedFlag(const char* id) const;

private:
    quenna::ComPtr<quenna::config::IConfigurationLoader> NewLoader() const;

    corvane::test::TemporaryDirectory folder_;
    quenna::ComPtr<quenna::config::IConfiguration> configuration_;
    int saveCount_ = 0;
};

// A log manager whose lines are kept (and handed on to a function of the
// test, on the writing thread, when one is set before the first line).
class TestLog {
public:
    struct Line {
        uint32_t level;
        std::string category;
        std::string message;
    };
    using Forward = std::function<void(uint32_t level, const quenna::logging::LogTime& time, const char* category,
                                       const char* message)>;

    explicit TestLog(Forward forward = {});
    ~TestLog();
    TestLog(const TestLog&) = delete;
    TestLog& operator=(const TestLog&) = delete;

    quenna::logging::ILogManager* Manager() const { return manager_.Get(); }
    std::vector<Line> Lines() const;
    // Whether a kept line of at least warning level holds the text.
    bool HasProblem(const std::string& text) const;

private:
    static void OnRecord(uint32_t level, const quenna::logging::LogTime* time, const char* category,
                         const char* message, void* userData);

    Forward forward_;
    quenna::ComPtr<quenna::logging::ILogManager> manager_;
    quenna::ComPtr<quenna::logging::ICallbackLogSink> sink_;
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

// The message boxes shown while it lives, answered with `answer`.
class ShownMessages {
public:
    struct Message {
        std::string text;
        std::string title;
        QMessageBox::Icon icon;
        bool canBeSilenced;  // has a "Don't show again" box
    };

    explicit ShownMessages(int answer = QMessageBox::Ok)
        : answer_([this, answer](QMessageBox& box) {
              messages_.push_back(
                  {box.text().toStdString(), box.windowTitle().toStdString(), box.icon(), box.checkBox() != nullptr});
              if (box.checkBox() != nullptr) {
                  box.checkBox()->setChecked(silence);
              }
              if (whileShown) {
                  whileShown();
              }
              return answer;
          }) {}

    const std::vector<Message>& Messages() const { return messages_; }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Message& message : messages_) {
            texts.push_back(message.text);
        }
        return texts;
    }

    // Tick "Don't show again" on the boxes that have it.
    bool silence = false;
    // Runs while a box is up.
    std::function<void()> whileShown;

private:
    std::vector<Message> messages_;
    ScopedMessageBoxAnswer answer_;
};

using PanelFactory = std::function<PanelBase*(PanelType id, ViewController* viewController, QWidget* parent)>;

// Plain panels, quick to make, for tests of the window around them.
PanelBase* CreatePlainPanel(PanelType id, ViewController* viewController, QWidget* parent);
// The program's panel for `id` and plain panels for the others.
PanelFactory OnlyProgramPanel(PanelType id);

// A view controller over a fake controller, a test configuration and a test
// log, with "Corvane Lite" version "1.2.3". Every log line also goes to the
// view controller's AddLog, as the application controller hands them on. The
// window is made by OpenWindow. A test that needs the real application
// controller passes it (not owned) instead of the fake.
class ViewHarness {
public:
    explicit ViewHarness(PanelFactory createPanel = CreateProgramPanel, IAppController* appController = nullptr);
    ~ViewHarness();

    ViewController& View() { return *view_; }
    // Initializes the view controller and returns its window.
    MainWindow& OpenWindow();
    // The window's panel of the id as Panel; the window must be open.
    template <class Panel>
    Panel* FindPanel(PanelType id) {
        return qobject_cast<Panel*>(view_->GetMainWindow()->FindPanel(id));
    }

    FakeAppController controller;
    TestConfiguration configuration;
    TestLog log;

private:
    IAppController* const appController_;
    std::unique_ptr<ViewController> view_;
    // What the log hands its lines to; null while there is no view controller.
    std::atomic<ViewController*> logTarget_{nullptr};
};

}  // namespace Corvane::test
