#include "app/view/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <string>

#include "app/core/AppResultCodes.h"
#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "app/core/IAppController.h"
#include "app/view/AppSettingPanel.h"
#include "app/view/ConfigurationStep.h"
#include "app/view/DownloadMonitorPanel.h"
#include "app/view/DrawerMenu.h"
#include "app/view/ElidedLabel.h"
#include "app/view/LogPanel.h"
#include "app/view/MessageBox.h"
#include "app/view/NetworkSettingPanel.h"
#include "app/view/StatusMonitorPanel.h"
#include "app/view/SupportInfoPanel.h"
#include "app/view/ViewController.h"
#include "app/view/WidgetHelpers.h"

namespace Corvane {

namespace {

using quenna::config::ConfigurationHelper;
using quenna::config::GuardConfigurationAccess;

constexpr uint32_t kStopTimeoutMs = 200;
const QString kStartButtonSource = QStringLiteral("qrc:/View/DownloadStartButton.qml");
const QString kStopButtonSource = QStringLiteral("qrc:/View/DownloadStopButton.qml");
const QString kNoValue = QStringLiteral("---");
const QString kNoDate = QStringLiteral("----/--/--");
const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

QString Text(const char* id) { return QCoreApplication::translate("MainWindow", id); }
QString Common(const char* id) { return QCoreApplication::translate("Common", id); }

// How a message of SetPopupMessage is shown.
enum class PopupRule {
    // Shown once while a download runs, which it then stops.
    Latch,
    // With a "Don't show again" check box that silences it until the window closes.
    DontShowAgain,
    Always,
};

struct PopupMessage {
    uint32_t code;
    bool wholeFacility;  // matches every code with the same upper 16 bits
    const char* textId;  // context "MainWindow"
    PopupRule rule;
    // Followed by the words of the last failed login, which name its cause
    // (no answer, an untrusted certificate, a refused account).
    bool namesLoginFailure = false;
};

constexpr uint32_t kMemoryLowCode = 0xA1010003u;

// In the order they are tried: the first that matches decides.
const PopupMessage kPopupMessages[] = {
    {0xA0040000u, true, "CorvaneDatabaseErrorMsg", PopupRule::Latch},
    // The service gives no answer: the controller says it once, and the
    // download it does not stop goes on by itself once the service is back,
    // so the words say the service is out of reach, not that anything paused.
    {0xA1010120u, false, "AutoDownloadNetworkSettingErrorMsg", PopupRule::Always, true},
    {0xA0050000u, true, "CorvaneNetworkErrorMsg", PopupRule::Latch},
    {0xA101010Bu, false, "CorvaneStorageLessErrorMsg", PopupRule::DontShowAgain},
    {0xA101010Cu, false, "CorvaneStorageLessTransCodeErrorMsg", PopupRule::DontShowAgain},
    {0xA101010Du, false, "CorvaneStorageLessCombineErrorMsg", PopupRule::DontShowAgain},
    {0xA101010Eu, false, "CorvaneFFmpegInvalidDataErrorMsg", PopupRule::Always},
    {0xA101010Fu, false, "CorvaneFFmpegInvalidArgumentErrorMsg", PopupRule::Always},
    {0xA1010110u, false, "CorvaneFFmpegDeviceNotConfigureErrorMsg", PopupRule::Always},
    {0xA1010111u, false, "CorvaneFFmpegImpossibleToOpenErrorMsg", PopupRule::Always},
    {0xA1010112u, false, "CorvaneFFmpegPermissionDeniedErrorMsg", PopupRule::Always},
    {0xA1010113u, false, "CorvaneFFmpegUnexpectedErrorMsg", PopupRule::Always},
    {0xA101010Au, false, "CorvaneSaveDirErrorMsg", PopupRule::Latch},
    // The service failed a listing or refused the login while nothing was
    // downloading: nothing to pause or stop.
    {0xA1010108u, false, "AutoDownloadNetworkSettingErrorMsg", PopupRule::Always, true},
    {kMemoryLowCode, false, "AutoDownloadOutOfMemoryWarningMsg", PopupRule::Latch},
};

const PopupMessage* FindPopupMessage(HRESULT hr) {
    const auto code = static_cast<uint32_t>(hr);
    for (const PopupMessage& message : kPopupMessages) {
        const uint32_t mask = message.wholeFacility ? 0xFFFF0000u : 0xFFFFFFFFu;
        if ((code & mask) == message.code) {
            return &message;
        }
    }
    return nullptr;
}

// The messages of a failed StartDownload; other failures show nothing.
const char* StartFailureTextId(HRESULT result) {
    switch (result) {
        case CORVANE_E_NETWORK_SETTINGS:
            return "AutoDownloadNetworkSettingErrorMsg";
        case CORVANE_E_SETTINGS_REFUSED:
            return "AutoDownloadAppSettingErrorMsg";
        case CORVANE_E_DIRECTORY_NOT_WRITABLE:
            return "AutoDownloadInvalidDirErrorMsg";
        default:
            return nullptr;
    }
}

QString ValueOrNone(const std::string& value) { return value.empty() ? kNoValue : QString::fromStdString(value); }

bool ConfiguredFlag(const char* id) {
    return ConfigurationHelper::GetValue<bool>(ConfigurationHelper::Instance().GetConfiguration(), id);
}

// "yyyy/MM/dd" of the key when the flag is on and the text is such a date.
QString ConfiguredDate(const char* enabledId, const std::string& text) {
    if (!ConfiguredFlag(enabledId)) {
        return kNoDate;
    }
    const QDate date = QDate::fromString(QString::fromStdString(text), kDateFormat);
    return date.isValid() ? date.toString(kDateFormat) : kNoDate;
}

// The header texts, read in full before any label changes.
struct HeaderTexts {
    QString serverUrl;
    QString userId;
    QString downloadFolder;
    QString autoDownloadState;
    QString autoDownloadPeriod;
};

HeaderTexts ReadHeaderTexts() {
    HeaderTexts texts;
    texts.serverUrl = ValueOrNone(GetVeltroURL());
    texts.userId = ValueOrNone(GetVeltroUserID());
    texts.downloadFolder = ValueOrNone(GetDownloadDirectoryPath());
    const bool autoDownload = ConfiguredFlag(ConfigKey::AutoDownloadIsEnabled);
    texts.autoDownloadState = Text("AutoDownloadState") + QStringLiteral(" : ") + Common(autoDownload ? "ON" : "OFF");
    if (autoDownload) {
        const QString start = ConfiguredDate(ConfigKey::AutoDownloadIsStartDateEnabled, GetAutoDownloadStartDate());
        const QString end = ConfiguredDate(ConfigKey::AutoDownloadIsEndDateEnabled, GetAutoDownloadEndDate());
        // Japanese has no word before the start date: its "From" is a blank.
        const QString from = Text("From").remove(QRegularExpression(QStringLiteral("\\s")));
        texts.autoDownloadPeriod = Text("AutoDownloadPeriod") + QStringLiteral(" : ") + from +
                                   (from.isEmpty() ? QString() : QStringLiteral(" ")) + start + QStringLiteral(" ") +
                                   Text("To") + QStringLiteral(" ") + end;
    }
    return texts;
}

QLabel* NewLabel(const char* name, const QString& styleSheet, QWidget* parent) {
    auto* label = NewNamed<QLabel>(name, parent);
    label->setStyleSheet(styleSheet);
    return label;
}

// Labels that show configured values show them as they are, never as
// markup, and however long they are without widening the window. Their
// colour is theirs alone: a style sheet without a selector would also paint
// the text of their tooltip, light on its light background.
ElidedLabel* NewValueLabel(const char* name, const QString& styleSheet, QWidget* parent) {
    auto* label = NewNamed<ElidedLabel>(name, parent);
    label->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(QLatin1String(name), styleSheet));
    label->SetWholeText(kNoValue);
    return label;
}

}  // namespace

PanelBase* CreateProgramPanel(PanelType id, ViewController* viewController, QWidget* parent) {
    switch (id) {
        case PanelType::StatusMonitor:
            return new StatusMonitorPanel(viewController, parent);
        case PanelType::DownloadMonitor:
            return new DownloadMonitorPanel(viewController, parent);
        case PanelType::AppSetting:
            return new AppSettingPanel(viewController, parent);
        case PanelType::NetworkSetting:
            return new NetworkSettingPanel(viewController, parent);
        case PanelType::SupportInfo:
            return new SupportInfoPanel(viewController, parent);
        case PanelType::Log:
            return new LogPanel(viewController, parent);
        default:
            return new PanelBase(id, viewController, parent);
    }
}

MainWindow::MainWindow(ViewController* viewController, QWidget* parent)
    : QMainWindow(parent), viewController_(viewController) {
    BuildForm();
    const ViewContext& context = viewController_->Context();
    setWindowTitle(context.productTitle + QStringLiteral(" Ver.") + context.versionText);
    UpdateDownloadButtonState();

    const decltype(context.createPanel) create = context.createPanel ? context.createPanel : CreateProgramPanel;
    for (const PanelType id : {PanelType::StatusMonitor, PanelType::DownloadMonitor, PanelType::AppSetting,
                               PanelType::NetworkSetting, PanelType::SupportInfo, PanelType::Log}) {
        panels_.push_back(create(id, viewController_, stackedWidget_));
    }
    for (PanelBase* panel : panels_) {
        stackedWidget_->addWidget(panel);
    }
    ChangePanel(PanelType::StatusMonitor);

    SetFontPointSize(userIdValueLabel_, 15);
    SetFontPointSize(panelTitleLabel_, 11);

    connect(menuButton_, &QPushButton::clicked, this, &MainWindow::OpenDrawerMenu);
    connect(topMostCheckBox_, &QCheckBox::clicked, this, &MainWindow::ApplyTopMost);
    connect(minimizeCheckBox_, &QCheckBox::clicked, this, [this] { ApplyMinimize(minimizeCheckBox_->isChecked()); });

    RefreshInformation(false);
    savedHeight_ = height();
}

MainWindow::~MainWindow() {
    delete drawerMenu_;
    for (PanelBase* panel : panels_) {
        delete panel;
    }
}

void MainWindow::BuildForm() {
    setObjectName(QStringLiteral("MainWindow"));
    resize(960, 709);
    setStyleSheet(
        QStringLiteral("#centralWidget { background-color:#000; }\n"
                       "#topArea { background-color:#333333; }\n"
                       "QCheckBox { color: white; }\n"
                       "QCheckBox::indicator:unchecked { width: 10px; height: 10px; background-color: #1A1A1A; "
                       "border: 1.5px solid #808080; border-radius: 2px; }\n"
                       "QCheckBox::indicator:checked { width: 10px; height: 10px; background-color: #E60000; "
                       "border: 1.5px solid #E60000; border-radius: 2px; image: url(:/Resource/Image/check.png); }\n"));

    auto* central = NewNamed<QWidget>("centralWidget", this);
    auto* verticalLayout = NewNamed<QVBoxLayout>("verticalLayout", central);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(central);

    topArea_ = NewNamed<QWidget>("topArea", central);
    topArea_->setFixedHeight(77);
    topArea_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* headerLayout = NewNamed<QHBoxLayout>("headerLayout", topArea_);
    headerLayout->setSpacing(0);
    headerLayout->setContentsMargins(0, 0, 1, 0);
    verticalLayout->addWidget(topArea_);

    auto* buttonLayout = NewNamed<QHBoxLayout>("downloadButtonLayout", nullptr);
    buttonLayout->setSpacing(0);
    buttonLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    menuButton_ = NewNamed<QPushButton>("menuButton", topArea_);
    menuButton_->setFixedSize(33, 30);
    menuButton_->setFlat(true);
    menuButton_->setIcon(QIcon(QStringLiteral(":/Resource/Image/Menu.png")));
    menuButton_->setIconSize(QSize(20, 15));
    buttonLayout->addWidget(menuButton_);
    buttonLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    headerLayout->addLayout(buttonLayout);

    separateLine_ = NewNamed<QFrame>("separateLine", topArea_);
    separateLine_->setFrameShape(QFrame::VLine);
    separateLine_->setFrameShadow(QFrame::Plain);
    separateLine_->setLineWidth(1);
    separateLine_->setMinimumHeight(65);
    separateLine_->setStyleSheet(QStringLiteral("color:White; margin-top:5; margin-bottom:5"));
    headerLayout->addWidget(separateLine_);

    auto* loginInfoLayout = NewNamed<QVBoxLayout>("loginInfoLayout", nullptr);
    loginInfoLayout->setSpacing(0);
    loginInfoLayout->setContentsMargins(20, 2, 0, 2);
    const QString white = QStringLiteral("color: white;");
    const QString grey = QStringLiteral("color: #CCCCCC;");
    userIdValueLabel_ = NewValueLabel("userIdValueLabel", white, topArea_);
    userIdValueLabel_->setMinimumHeight(30);
    loginInfoLayout->addWidget(userIdValueLabel_);
    auto* formLayout = NewNamed<QFormLayout>("formLayout", nullptr);
    formLayout->setHorizontalSpacing(10);
    formLayout->setVerticalSpacing(0);
    formLayout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    formLayout->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    formLayout->setContentsMargins(0, 0, 0, 2);
    serverUrlLabel_ = NewLabel("serverUrlLabel", white, topArea_);
    serverUrlValueLabel_ = NewValueLabel("serverUrlValueLabel", grey, topArea_);
    serverUrlValueLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    formLayout->addRow(serverUrlLabel_, serverUrlValueLabel_);
    downloadFolderLabel_ = NewLabel("downloadFolderLabel", white, topArea_);
    downloadFolderValueLabel_ = NewValueLabel("downloadFolderValueLabel", grey, topArea_);
    downloadFolderValueLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    formLayout->addRow(downloadFolderLabel_, downloadFolderValueLabel_);
    loginInfoLayout->addLayout(formLayout);
    headerLayout->addLayout(loginInfoLayout);

    auto* rangeWidget = NewNamed<QWidget>("autoDownloadRangeWidget", topArea_);
    rangeWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    rangeWidget->setMaximumWidth(300);
    auto* rangeLayout = NewNamed<QVBoxLayout>("verticalLayout_2", rangeWidget);
    rangeLayout->setSpacing(6);
    rangeLayout->setContentsMargins(11, 11, 11, 11);
    auto* checkLayout = NewNamed<QHBoxLayout>("horizontalLayout", nullptr);
    checkLayout->setSpacing(6);
    topMostCheckBox_ = NewNamed<QCheckBox>("topMostCheckBox", rangeWidget);
    topMostCheckBox_->setMinimumSize(100, 18);
    checkLayout->addWidget(topMostCheckBox_);
    minimizeCheckBox_ = NewNamed<QCheckBox>("minimizeCheckBox", rangeWidget);
    minimizeCheckBox_->setMinimumHeight(18);
    checkLayout->addWidget(minimizeCheckBox_);
    rangeLayout->addLayout(checkLayout);
    autoDownloadRangeLabel_ = NewLabel("autoDownloadRangeLabel", white, rangeWidget);
    rangeLayout->addWidget(autoDownloadRangeLabel_);
    autoDownloadRangeValueLabel_ = NewLabel("autoDownloadRangeValueLabel", white, rangeWidget);
    rangeLayout->addWidget(autoDownloadRangeValueLabel_);
    headerLayout->addWidget(rangeWidget);

    downloadButtonWidget_ = NewNamed<QQuickWidget>("downloadButtonWidget", topArea_);
    downloadButtonWidget_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    downloadButtonWidget_->setResizeMode(QQuickWidget::SizeRootObjectToView);
    downloadButtonWidget_->setFixedSize(50, 50);
    headerLayout->addWidget(downloadButtonWidget_);
    headerLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));

    panelTitleLabel_ =
        NewLabel("panelTitleLabel", QStringLiteral("color: white; background-color: #66E60000"), central);
    panelTitleLabel_->setFixedHeight(32);
    SetFontPointSize(panelTitleLabel_, 11);
    panelTitleLabel_->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(panelTitleLabel_);

    stackedWidget_ = NewNamed<QStackedWidget>("stackedWidget", central);
    QSizePolicy stackPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    stackPolicy.setVerticalStretch(16);
    stackedWidget_->setSizePolicy(stackPolicy);
    stackedWidget_->setMinimumHeight(16);
    stackedWidget_->setFrameShape(QFrame::Panel);
    stackedWidget_->setFrameShadow(QFrame::Sunken);
    stackedWidget_->setLineWidth(0);
    verticalLayout->addWidget(stackedWidget_);

    SetFontPointSize(userIdValueLabel_, 15);
    serverUrlLabel_->setText(Text("ServerURL"));
    downloadFolderLabel_->setText(Text("DownloadFolder"));
    topMostCheckBox_->setText(Text("TopMost"));
    minimizeCheckBox_->setText(Text("Minimize"));
    panelTitleLabel_->setText(Text("SubPanelTitle"));

    setTabOrder(menuButton_, topMostCheckBox_);
    setTabOrder(topMostCheckBox_, minimizeCheckBox_);
    setTabOrder(minimizeCheckBox_, downloadButtonWidget_);
}

IAppController& MainWindow::AppController() const { return viewController_->AppController(); }

PanelBase* MainWindow::FindPanel(PanelType id) const {
    for (PanelBase* panel : panels_) {
        if (panel != nullptr && panel->GetPanelType() == id) {
            return panel;
        }
    }
    return nullptr;
}

void MainWindow::ChangePanel(PanelType id) {
    if (currentPanel_ != nullptr) {
        currentPanel_->Deactivate();
    }
    currentPanel_ = FindPanel(id);
    if (currentPanel_ != nullptr) {
        currentPanel_->Activate();
        stackedWidget_->setCurrentWidget(currentPanel_);
    }
    const char* titleId = PanelTitleId(id);
    panelTitleLabel_->setText(titleId != nullptr ? Text(titleId) : QString());
}

void MainWindow::OpenDrawerMenu() {
    if (drawerMenu_ != nullptr) {
        return;
    }
    drawerMenu_ = new DrawerMenu(viewController_, this);
    DrawerMenu* menu = drawerMenu_;
    connect(menu, &DrawerMenu::closed, this, [this, menu] {
        menu->deleteLater();
        if (drawerMenu_ == menu) {
            drawerMenu_ = nullptr;
        }
    });
    const std::pair<void (DrawerMenu::*)(), PanelType> selections[] = {
        {&DrawerMenu::statusMonitorSelected, PanelType::StatusMonitor},
        {&DrawerMenu::downloadedListSelected, PanelType::DownloadMonitor},
        {&DrawerMenu::appSettingSelected, PanelType::AppSetting},
        {&DrawerMenu::networkSettingSelected, PanelType::NetworkSetting},
        {&DrawerMenu::supportInfoSelected, PanelType::SupportInfo},
        {&DrawerMenu::logSelected, PanelType::Log},
    };
    for (const auto& [signal, id] : selections) {
        connect(menu, signal, this, [this, id = id] { ChangePanel(id); });
    }
    menu->Open(currentPanel_ != nullptr ? currentPanel_->GetPanelType() : PanelType{});
}

void MainWindow::RefreshInformation(bool skip) {
    if (skip) {
        return;
    }
    HeaderTexts texts;
    if (!RunConfigurationStep(this, viewController_->Logger().At(__FILE__, __LINE__),
                              [&texts] { texts = ReadHeaderTexts(); })) {
        return;
    }
    serverUrlValueLabel_->SetWholeText(texts.serverUrl);
    userIdValueLabel_->SetWholeText(texts.userId);
    downloadFolderValueLabel_->SetWholeText(texts.downloadFolder);
    autoDownloadRangeLabel_->setText(texts.autoDownloadState);
    autoDownloadRangeValueLabel_->setText(texts.autoDownloadPeriod);
}

void MainWindow::UpdateDownloadButtonState() {
    const bool running = AppController().IsDownloadRunning();
    // A new source makes a new button; the old connection goes with the old one.
    downloadButtonWidget_->setSource(QUrl(running ? kStopButtonSource : kStartButtonSource));
    downloadButtonWidget_->show();
    if (QQuickItem* root = downloadButtonWidget_->rootObject()) {
        if (QObject* button = root->findChild<QObject*>(QStringLiteral("delayButton"))) {
            connect(button, SIGNAL(activated()), this,
                    running ? SLOT(onDownloadStopButtonActivated()) : SLOT(onDownloadStartButtonActivated()));
        }
    }
    if (!running) {
        isPopUped_ = false;
    }
}

void MainWindow::onDownloadStartButtonActivated() {
    QMetaObject::invokeMethod(
        this, [this] { StartDownload(); }, Qt::QueuedConnection);
}

void MainWindow::onDownloadStopButtonActivated() {
    QMetaObject::invokeMethod(
        this, [this] { StopDownload(); }, Qt::QueuedConnection);
}

void MainWindow::StartDownload() {
    const HRESULT result = AppController().StartDownload();
    if (SUCCEEDED(result)) {
        // The controller asks for the stop button once the download runs.
        return;
    }
    if (const char* textId = StartFailureTextId(result)) {
        ShowErrorMessage(this, Text(textId));
    }
    QMetaObject::invokeMethod(
        this, [this] { UpdateDownloadButtonState(); }, Qt::QueuedConnection);
}

void MainWindow::StopDownload() {
    // On 0 the controller has asked for the start button itself; after
    // anything else the button shows what is true now.
    if (RepeatStop(&IAppController::StopDownload, "download") != S_OK) {
        UpdateDownloadButtonState();
    }
}

HRESULT MainWindow::RepeatStop(HRESULT (IAppController::*stop)(uint32_t), const char* serviceName) {
    IAppController& controller = AppController();
    HRESULT result = (controller.*stop)(kStopTimeoutMs);
    while (result == CORVANE_E_STOP_TIMEOUT) {
        // Queued calls from the services' threads are served while we wait.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        result = (controller.*stop)(kStopTimeoutMs);
    }
    if (FAILED(result)) {
        viewController_->Logger()
            .At(__FILE__, __LINE__)
            .Error("[0x%08X] Failed to stop %s.", static_cast<unsigned>(result), serviceName);
    }
    return result;
}

void MainWindow::SetPopupMessage(HRESULT hr) {
    const PopupMessage* message = FindPopupMessage(hr);
    if (message == nullptr) {
        return;
    }
    QString text = Text(message->textId);
    if (message->namesLoginFailure) {
        text = WithFailureCause(text, AppController().LastLoginFailure());
    }
    switch (message->rule) {
        case PopupRule::Always:
            ShowErrorMessage(this, text);
            return;
        case PopupRule::DontShowAgain:
            if (hiddenMessages_.count(hr) == 0 &&
                ShowMessageBoxWithDontShowAgain(text, Common("Error"), QMessageBox::Ok, QMessageBox::Critical)) {
                hiddenMessages_.insert(hr);
            }
            return;
        case PopupRule::Latch:
            break;
    }
    if (message->code == kMemoryLowCode) {
        GuardConfigurationAccess(viewController_->Logger().At(__FILE__, __LINE__), [&text] {
            const int limit = ConfigurationHelper::GetValue<int32_t>(ConfigurationHelper::Instance().GetConfiguration(),
                                                                     ConfigKey::MemoryLowerLimit);
            text = QStringLiteral("%1%2 MB").arg(text).arg(limit);
        });
        ShowLatchedMessage(text, Common("Warning"), QMessageBox::Warning);
    } else {
        ShowLatchedMessage(text, Common("Error"), QMessageBox::Critical);
    }
}

void MainWindow::ShowLatchedMessage(const QString& text, const QString& title, QMessageBox::Icon icon) {
    if (isPopUped_) {
        // A message that stops the download is up or has been: the others
        // of the same download stay quiet.
        if (!AppController().IsDownloadRunning()) {
            ShowMessageBox(this, text, title, QMessageBox::Ok, icon);
        }
        return;
    }
    // Set while the box is up, so that messages arriving meanwhile stay quiet.
    isPopUped_ = true;
    ShowMessageBox(this, text, title, QMessageBox::Ok, icon);
    if (AppController().IsDownloadRunning()) {
        onDownloadStopButtonActivated();
    } else {
        // Nothing to stop: later failures of a new download must be shown.
        isPopUped_ = false;
    }
}

bool MainWindow::ShowMessageBoxWithDontShowAgain(const QString& text, const QString& title,
                                                 QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) {
    QMessageBox box(this);
    PrepareMessageBox(box, text, title, buttons, icon);
    box.setCheckBox(new QCheckBox(Common("Don't show again")));
    RunMessageBox(box);
    return box.checkBox()->isChecked();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    IAppController& controller = AppController();
    if (controller.IsDownloadRunning()) {
        ShowErrorMessage(this, Text("DownloadRunningCloseErrorMsg"));
        event->ignore();
        return;
    }
    if ((controller.IsCombineInProgress() || controller.IsTranscodeInProgress()) &&
        !ConfirmYesNo(this, Text("StopCombineAndTranscodeConfirmMsg"))) {
        event->ignore();
        return;
    }
    // A manager that fails to stop is logged; the window closes all the same.
    RepeatStop(&IAppController::StopCombineManager, "combine manager");
    RepeatStop(&IAppController::StopTranscodeManager, "transcode manager");
    event->accept();
}

void MainWindow::ApplyTopMost() {
    QWindow* window = windowHandle();
    if (window == nullptr) {
        return;
    }
    window->setWindowStates(Qt::WindowNoState);
    window->setFlag(Qt::MaximizeUsingFullscreenGeometryHint, false);
    window->setFlag(Qt::WindowStaysOnTopHint, topMostCheckBox_->isChecked());
    window->setFlag(Qt::CustomizeWindowHint, true);
}

void MainWindow::ApplyMinimize(bool on) {
    QWindow* window = windowHandle();
    if (window == nullptr) {
        return;
    }
    window->setWindowStates(Qt::WindowNoState);
    window->setFlag(Qt::MaximizeUsingFullscreenGeometryHint, false);
    window->setFlag(Qt::CustomizeWindowHint, true);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    const int width = window->width();
    const int headerHeight = topArea_->height();
    QWidget* const shrunk[] = {panelTitleLabel_, stackedWidget_, separateLine_, menuButton_};
    if (on) {
        savedHeight_ = window->height();
        setMaximumHeight(headerHeight);
        window->setMinimumSize(QSize(width, 0));
        window->resize(width, headerHeight);
        for (QWidget* widget : shrunk) {
            widget->hide();
        }
    } else {
        window->setMinimumSize(QSize(0, 0));
        window->resize(width, savedHeight_);
        setMaximumHeight(QWIDGETSIZE_MAX);
        for (QWidget* widget : shrunk) {
            widget->show();
        }
        resize(width, savedHeight_);
    }
}

}  // namespace Corvane
