#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <cstdint>
#include <set>
#include <vector>

#include "app/view/PanelBase.h"
#include "platform/WinTypes.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QQuickWidget;
class QStackedWidget;

namespace Corvane {

class DrawerMenu;
class ElidedLabel;
class IAppController;
class ViewController;

// The program's own panel of an id, for the main window; panels that are not
// built yet are plain PanelBase widgets.
PanelBase* CreateProgramPanel(PanelType id, ViewController* viewController, QWidget* parent);

// The program's only top-level window: a header with the signed-in user, the
// service address, the download folder, the automatic-download state, the
// menu button, "keep in front" and "shrink to the header" check boxes and the
// hold-to-start/stop button; under it the current panel's title and the six
// panels, one visible at a time. It turns the result codes the controller
// reports into messages and refuses to close while a download runs.
// GUI thread only; the view controller owns it.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Makes the six panels (through the view controller's context) and shows
    // the status monitor.
    explicit MainWindow(ViewController* viewController, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the start button while no download runs and the stop button while
    // one does; showing the start button ends the error-message latch.
    void UpdateDownloadButtonState();
    // Shows the message that belongs to a result code the services reported;
    // codes it does not know show nothing.
    void SetPopupMessage(HRESULT hr);
    bool IsPopUped() const { return isPopUped_; }
    // Reloads the header texts from the configuration; with skip nothing.
    void RefreshInformation(bool skip);
    // Makes the panel with the id the visible one and names it in the title bar.
    void ChangePanel(PanelType id);

    // The first panel with the id; null when there is none.
    PanelBase* FindPanel(PanelType id) const;
    PanelBase* CurrentPanel() const { return currentPanel_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    // The QML hold buttons, connected by signature: each queues its step so
    // that it runs after the button's signal has returned.
    void onDownloadStartButtonActivated();
    void onDownloadStopButtonActivated();

private:
    void BuildForm();
    void OpenDrawerMenu();
    void ApplyTopMost();
    void ApplyMinimize(bool on);
    void StartDownload();
    void StopDownload();
    // Calls stop with 200 ms until it no longer answers that the service is
    // still stopping; serves other events in between. Returns the last answer;
    // a failure is logged.
    HRESULT RepeatStop(HRESULT (IAppController::*stop)(uint32_t), const char* serviceName);
    void ShowLatchedMessage(const QString& text, const QString& title, QMessageBox::Icon icon);
    // A message box with a "Don't show again" check box; returns its state.
    bool ShowMessageBoxWithDontShowAgain(const QString& text, const QString& title,
                                         QMessageBox::StandardButtons buttons, QMessageBox::Icon icon);
    IAppController& AppController() const;

    ViewController* const viewController_;
    DrawerMenu* drawerMenu_ = nullptr;
    std::vector<PanelBase*> panels_;
    PanelBase* currentPanel_ = nullptr;
    int savedHeight_ = 0;
    bool isPopUped_ = false;
    // The codes whose message the user asked not to see again, until the window closes.
    std::set<HRESULT> hiddenMessages_;

    QWidget* topArea_ = nullptr;
    QPushButton* menuButton_ = nullptr;
    QFrame* separateLine_ = nullptr;
    ElidedLabel* userIdValueLabel_ = nullptr;
    QLabel* serverUrlLabel_ = nullptr;
    ElidedLabel* serverUrlValueLabel_ = nullptr;
    QLabel* downloadFolderLabel_ = nullptr;
    ElidedLabel* downloadFolderValueLabel_ = nullptr;
    QCheckBox* topMostCheckBox_ = nullptr;
    QCheckBox* minimizeCheckBox_ = nullptr;
    QLabel* autoDownloadRangeLabel_ = nullptr;
    QLabel* autoDownloadRangeValueLabel_ = nullptr;
    QQuickWidget* downloadButtonWidget_ = nullptr;
    QLabel* panelTitleLabel_ = nullptr;
    QStackedWidget* stackedWidget_ = nullptr;
};

}  // namespace Corvane
