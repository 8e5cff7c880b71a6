#pragma once

#include <QWidget>
#include <cstdint>

namespace Corvane {

class ViewController;

// The ids of the six panels that the main window stacks; the main window and
// the view controller find panels by them.
enum class PanelType : int32_t {
    StatusMonitor = 1,
    DownloadMonitor = 2,
    AppSetting = 3,
    NetworkSetting = 4,
    SupportInfo = 5,
    Log = 6,
};

// The text id of the panel's title in the translation context "MainWindow"
// ("PanelTitle.StatusMonitor" ...); null for an id outside the six.
const char* PanelTitleId(PanelType id);

// The base of every panel: its id, fixed by the derived panel, and the hooks
// the main window calls when it switches panels. GUI thread only.
class PanelBase : public QWidget {
    Q_OBJECT

public:
    // viewController is not owned; it outlives the panel.
    PanelBase(PanelType panelType, ViewController* viewController, QWidget* parent = nullptr);

    PanelType GetPanelType() const { return panelType_; }
    ViewController* GetViewController() const { return viewController_; }

    // The main window has made this panel the visible one. Does nothing here;
    // the settings panels reload their controls from the configuration.
    virtual void Activate();
    // The main window is about to show another panel. Does nothing here.
    virtual void Deactivate();

    // The outermost ancestor (the main window), or this panel when it has no parent.
    QWidget* TopLevelWidget();

private:
    const PanelType panelType_;
    ViewController* const viewController_;
};

}  // namespace Corvane
