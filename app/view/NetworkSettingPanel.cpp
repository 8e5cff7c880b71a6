#include "app/view/NetworkSettingPanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <string>
#include <tuple>
#include <type_traits>

#include "app/core/AppResultCodes.h"
#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "app/core/IAppController.h"
#include "app/view/ConfigurationStep.h"
#include "app/view/FormStyle.h"
#include "app/view/MainWindow.h"
#include "app/view/MessageBox.h"
#include "app/view/SettingsPanelFrame.h"
#include "app/view/ViewController.h"
#include "app/view/WidgetHelpers.h"

namespace Corvane {

namespace {

using quenna::config::ConfigurationHelper;

QString Text(const char* id) { return QCoreApplication::translate("NetworkSettingPanel", id); }

// The switch of the proxy, drawn as an on/off image.
const QString kProxySwitchRules = QStringLiteral(
    "QCheckBox#useProxyCheckBox::indicator { width: 36px; height: 18px; border: none; background: none; }\n"
    "QCheckBox#useProxyCheckBox::indicator:unchecked { image: url(:/Resource/Image/Switch_Off.png); }\n"
    "QCheckBox#useProxyCheckBox::indicator:checked { image: url(:/Resource/Image/Switch_On.png); }\n");

// The system-proxy box's indicator: ticked, clear, and ticked while disabled.
const QString kSystemProxyTicked =
    QStringLiteral("QCheckBox::indicator {background-color: #E60000; border: 1.5px solid #E60000;}");
const QString kSystemProxyClear =
    QStringLiteral("QCheckBox::indicator {background-color: #1A1A1A; border: 1.5px solid #808080;}");
const QString kSystemProxyTickedDisabled =
    QStringLiteral("QCheckBox::indicator {background-color: #7f0606; border: 1.5px solid #7f0606;}");

quenna::config::IConfiguration* Configuration() { return ConfigurationHelper::Instance().GetConfiguration(); }

std::string ConfiguredText(const char* id) { return ConfigurationHelper::GetValue<std::string>(Configuration(), id); }
bool ConfiguredFlag(const char* id) { return ConfigurationHelper::GetValue<bool>(Configuration(), id); }

auto Fields(const NetworkSettings& s) {
    return std::tie(s.veltroURL, s.userID, s.password, s.useProxy, s.useSystemProxySetting, s.proxyHostName,
                    s.proxyPortNumber, s.proxyUserID, s.proxyPassword, s.useFtp, s.ftpURL, s.ftpUserID, s.ftpPassword);
}

bool SameSettings(const NetworkSettings& a, const NetworkSettings& b) { return Fields(a) == Fields(b); }

QLabel* NewLabel(const char* name, const char* textId, QWidget* parent) {
    auto* label = NewNamed<QLabel>(name, parent);
    label->setText(Text(textId));
    return label;
}

QLineEdit* NewLineEdit(const char* name, QWidget* parent, bool secret = false) {
    auto* edit = NewNamed<QLineEdit>(name, parent);
    if (secret) {
        edit->setEchoMode(QLineEdit::Password);
    }
    return edit;
}

}  // namespace

NetworkSettings ReadNetworkSettings() {
    NetworkSettings settings;
    settings.veltroURL = ConfiguredText(ConfigKey::VeltroUrl);
    settings.userID = ConfiguredText(ConfigKey::VeltroUserId);
    settings.password = ConfiguredText(ConfigKey::VeltroPassword);
    settings.useProxy = ConfiguredFlag(ConfigKey::ProxyUse);
    settings.useSystemProxySetting = ConfiguredFlag(ConfigKey::ProxyUseSystemSetting);
    settings.proxyHostName = ConfiguredText(ConfigKey::ProxyHostName);
    settings.proxyPortNumber = ConfigurationHelper::GetValue<int32_t>(Configuration(), ConfigKey::ProxyPortNumber);
    settings.proxyUserID = ConfiguredText(ConfigKey::ProxyUserId);
    settings.proxyPassword = ConfiguredText(ConfigKey::ProxyPassword);
    settings.useFtp = ConfiguredFlag(ConfigKey::FtpUse);
    settings.ftpURL = ConfiguredText(ConfigKey::FtpUrl);
    settings.ftpUserID = ConfiguredText(ConfigKey::FtpUserId);
    settings.ftpPassword = ConfiguredText(ConfigKey::FtpPassword);
    return settings;
}

NetworkSettingPanel::NetworkSettingPanel(ViewController* viewController, QWidget* parent)
    : PanelBase(PanelType::NetworkSetting, viewController, parent) {
    BuildForm();
    SetFontPointSize(useProxyLabel_, 11);
    connect(useProxyCheckBox_, &QCheckBox::clicked, this, &NetworkSettingPanel::OnUseProxyClicked);
    connect(useSystemProxyCheckBox_, &QCheckBox::clicked, this, &NetworkSettingPanel::OnUseSystemProxyClicked);
    connect(applyButton_, &QPushButton::clicked, this, &NetworkSettingPanel::OnApply);
    Activate();
}

void NetworkSettingPanel::BuildForm() {
    setObjectName(QStringLiteral("NetworkSettingPanel"));
    resize(960, 540);
    setWindowTitle(QStringLiteral("NetworkSettingPanel"));
    setStyleSheet(MakeFormStyleSheet(objectName(), QStringLiteral("applyButton")) +
                  SettingsPanelStyleRules(QStringLiteral("scrollAreaWidgetContents")) + kProxySwitchRules);

    QWidget* contents = BuildSettingsFrame(this, "scrollAreaWidgetContents", QRect(0, 0, 748, 522));
    auto* container = NewNamed<QWidget>("containerWidget", contents);
    container->setGeometry(10, 10, 741, 404);
    auto* containerLayout = NewNamed<QVBoxLayout>("verticalLayout_2", container);

    auto* account = NewNamed<QWidget>("widget1", container);
    account->setMinimumWidth(729);
    auto* accountLayout = NewNamed<QHBoxLayout>("horizontalLayout", account);
    accountLayout->setSpacing(6);
    accountLayout->setContentsMargins(11, 11, 11, 11);
    auto* accountGrid = NewNamed<QGridLayout>("gridLayout_2", nullptr);
    serverUrlLabel_ = NewLabel("serverUrlLabel", "ServerURL", account);
    serverUrlTextEdit_ = NewLineEdit("serverUrlTextEdit", account);
    serverUrlTextEdit_->setMinimumWidth(400);
    userIdLabel_ = NewLabel("userIdLabel", "UserID", account);
    auto* gap = NewNamed<QWidget>("widget", account);
    gap->setMinimumWidth(16);
    userIdTextEdit_ = NewLineEdit("userIdTextEdit", account);
    passwordLabel_ = NewLabel("passwordLabel", "Password", account);
    passwordTextEdit_ = NewLineEdit("passwordTextEdit", account, true);
    accountGrid->addWidget(serverUrlLabel_, 0, 0);
    accountGrid->addWidget(serverUrlTextEdit_, 0, 2);
    accountGrid->addWidget(userIdLabel_, 1, 0);
    accountGrid->addWidget(gap, 1, 1);
    accountGrid->addWidget(userIdTextEdit_, 1, 2);
    accountGrid->addWidget(passwordLabel_, 2, 0);
    accountGrid->addWidget(passwordTextEdit_, 2, 2);
    accountLayout->addLayout(accountGrid);
    containerLayout->addWidget(account);

    auto* proxy = NewNamed<QGroupBox>("proxyServerGroupBox", container);
    proxy->setMinimumSize(700, 200);
    auto* proxyLayout = NewNamed<QVBoxLayout>("verticalLayout", proxy);
    auto* switchLayout = NewNamed<QHBoxLayout>("horizontalLayout_3", nullptr);
    useProxyLabel_ = NewLabel("label", "UseProxyServer", proxy);
    useProxyLabel_->setMinimumHeight(30);
    switchLayout->addWidget(useProxyLabel_);
    useProxyCheckBox_ = NewNamed<QCheckBox>("useProxyCheckBox", proxy);
    useProxyCheckBox_->setMinimumWidth(36);
    useProxyCheckBox_->setLayoutDirection(Qt::RightToLeft);
    useProxyCheckBox_->setFocusPolicy(Qt::StrongFocus);
    switchLayout->addWidget(useProxyCheckBox_);
    switchLayout->addStretch();
    proxyLayout->addLayout(switchLayout);
    useSystemProxyCheckBox_ = NewNamed<QCheckBox>("useSystemProxyCheckBox", proxy);
    useSystemProxyCheckBox_->setText(Text("UseSystemProxy"));
    useSystemProxyCheckBox_->setMinimumHeight(20);
    useSystemProxyCheckBox_->setFocusPolicy(Qt::StrongFocus);
    useSystemProxyCheckBox_->setStyleSheet(QStringLiteral("margin-left:10;"));
    proxyLayout->addWidget(useSystemProxyCheckBox_);
    auto* proxyGrid = NewNamed<QGridLayout>("gridLayout_4", nullptr);
    proxyUrlLabel_ = NewLabel("proxyUrlLabel", "ProxyURL", proxy);
    proxyUrlTextEdit_ = NewLineEdit("proxyUrlTextEdit", proxy);
    proxyUrlTextEdit_->setMinimumWidth(400);
    proxyUserIdLabel_ = NewLabel("proxyUserIdLabel", "ProxyUserID", proxy);
    proxyUserIdTextEdit_ = NewLineEdit("proxyUserIdTextEdit", proxy);
    proxyPasswordLabel_ = NewLabel("proxyPasswordLabel", "ProxyPassword", proxy);
    proxyPasswordTextEdit_ = NewLineEdit("proxyPasswordTextEdit", proxy, true);
    proxyGrid->addWidget(proxyUrlLabel_, 0, 0);
    proxyGrid->addWidget(proxyUrlTextEdit_, 0, 1);
    proxyGrid->addWidget(proxyUserIdLabel_, 1, 0);
    proxyGrid->addWidget(proxyUserIdTextEdit_, 1, 1);
    proxyGrid->addWidget(proxyPasswordLabel_, 2, 0);
    proxyGrid->addWidget(proxyPasswordTextEdit_, 2, 1);
    proxyLayout->addLayout(proxyGrid);
    containerLayout->addWidget(proxy);

    auto* buttons = NewNamed<QWidget>("widget2", container);
    auto* buttonsLayout = NewNamed<QHBoxLayout>("horizontalLayout_2", buttons);
    buttonsLayout->setSpacing(0);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    auto* padding = NewNamed<QWidget>("paddingWidget2_1", buttons);
    auto* paddingLayout = NewNamed<QHBoxLayout>("horizontalLayout_4", padding);
    paddingLayout->setSpacing(6);
    paddingLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    applyButton_ = NewNamed<QPushButton>("applyButton", padding);
    applyButton_->setText(Text("Apply"));
    applyButton_->setMinimumSize(192, 40);
    paddingLayout->addWidget(applyButton_);
    buttonsLayout->addWidget(padding);
    containerLayout->addWidget(buttons);

    setTabOrder(serverUrlTextEdit_, userIdTextEdit_);
    setTabOrder(userIdTextEdit_, passwordTextEdit_);
    setTabOrder(passwordTextEdit_, useProxyCheckBox_);
    setTabOrder(useProxyCheckBox_, useSystemProxyCheckBox_);
    setTabOrder(useSystemProxyCheckBox_, proxyUrlTextEdit_);
    setTabOrder(proxyUrlTextEdit_, proxyUserIdTextEdit_);
    setTabOrder(proxyUserIdTextEdit_, proxyPasswordTextEdit_);
}

template <class Visit>
void NetworkSettingPanel::VisitControls(Visit&& visit) {
    visit(ConfigKey::VeltroUrl, serverUrlTextEdit_, &NetworkSettings::veltroURL);
    visit(ConfigKey::VeltroUserId, userIdTextEdit_, &NetworkSettings::userID);
    visit(ConfigKey::VeltroPassword, passwordTextEdit_, &NetworkSettings::password);
    visit(ConfigKey::ProxyUse, useProxyCheckBox_, &NetworkSettings::useProxy);
    visit(ConfigKey::ProxyUseSystemSetting, useSystemProxyCheckBox_, &NetworkSettings::useSystemProxySetting);
    visit(ConfigKey::ProxyHostName, proxyUrlTextEdit_, &NetworkSettings::proxyHostName);
    visit(ConfigKey::ProxyUserId, proxyUserIdTextEdit_, &NetworkSettings::proxyUserID);
    visit(ConfigKey::ProxyPassword, proxyPasswordTextEdit_, &NetworkSettings::proxyPassword);
}

void NetworkSettingPanel::Activate() {
    RunConfigurationStep(this, GetViewController()->Logger().At(__FILE__, __LINE__), [this] { UpdateSettings(false); });
}

void NetworkSettingPanel::UpdateSettings(bool save) {
    if (save) {
        NetworkSettings values;
        VisitControls([&values](const char*, auto* control, auto field) {
            if constexpr (std::is_same_v<decltype(control), QLineEdit*>) {
                values.*field = control->text().toStdString();
            } else {
                values.*field = control->isChecked();
            }
        });
        WritePanelKeys(values);
        return;
    }
    // Everything is read before any control changes.
    const NetworkSettings values = ReadNetworkSettings();
    VisitControls([&values](const char*, auto* control, auto field) {
        if constexpr (std::is_same_v<decltype(control), QLineEdit*>) {
            control->setText(QString::fromStdString(values.*field));
        } else {
            control->setChecked(values.*field);
        }
    });
    OnUseProxyClicked();
}

void NetworkSettingPanel::WritePanelKeys(const NetworkSettings& values) {
    VisitControls([&values](const char* key, auto*, auto field) {
        if constexpr (std::is_same_v<decltype(values.*field), const std::string&>) {
            ConfigurationHelper::SetValue(Configuration(), key, (values.*field).c_str());
        } else {
            ConfigurationHelper::SetValue(Configuration(), key, values.*field);
        }
    });
}

void NetworkSettingPanel::OnUseSystemProxyClicked() {
    const bool explicitProxy = useProxyCheckBox_->isChecked() && !useSystemProxyCheckBox_->isChecked();
    QWidget* const proxyControls[] = {proxyUrlLabel_,       proxyUrlTextEdit_,   proxyUserIdLabel_,
                                      proxyUserIdTextEdit_, proxyPasswordLabel_, proxyPasswordTextEdit_};
    for (QWidget* widget : proxyControls) {
        widget->setEnabled(explicitProxy);
    }
    useSystemProxyCheckBox_->setStyleSheet(useSystemProxyCheckBox_->isChecked() ? kSystemProxyTicked
                                                                                : kSystemProxyClear);
}

void NetworkSettingPanel::OnUseProxyClicked() {
    const bool useProxy = useProxyCheckBox_->isChecked();
    useSystemProxyCheckBox_->setEnabled(useProxy);
    OnUseSystemProxyClicked();
    if (useSystemProxyCheckBox_->isChecked()) {
        useSystemProxyCheckBox_->setStyleSheet(useProxy ? kSystemProxyTicked : kSystemProxyTickedDisabled);
    }
}

bool NetworkSettingPanel::HasBlankAccount() const {
    if (serverUrlTextEdit_->text().isEmpty() || userIdTextEdit_->text().isEmpty() ||
        passwordTextEdit_->text().isEmpty()) {
        return true;
    }
    // An explicit proxy needs all three of its fields.
    const bool explicitProxy = useProxyCheckBox_->isChecked() && !useSystemProxyCheckBox_->isChecked();
    return explicitProxy && (proxyUrlTextEdit_->text().isEmpty() || proxyUserIdTextEdit_->text().isEmpty() ||
                             proxyPasswordTextEdit_->text().isEmpty());
}

void NetworkSettingPanel::OnApply() {
    IAppController& controller = GetViewController()->AppController();
    if (controller.IsDownloadRunning()) {
        ShowError("DownloadRunningApplyErrorMsg");
        return;
    }
    if (controller.IsShotListUpdating()) {
        ShowError("ShotListUpdatingErrorMsg");
        return;
    }
    if (HasBlankAccount()) {
        ShowError("AccountBlankErrorMsg");
        return;
    }
    RunConfigurationStep(this, GetViewController()->Logger().At(__FILE__, __LINE__),
                         [this, &controller] { Apply(controller); });
}

void NetworkSettingPanel::Apply(IAppController& controller) {
    const NetworkSettings before = ReadNetworkSettings();
    try {
        UpdateSettings(true);
    } catch (...) {
        // Keys written before the failing one go back to what they were.
        RestoreConfiguration(before);
        throw;
    }
    SaveUserConfigurationOrWarn(*GetViewController());
    const NetworkSettings after = ReadNetworkSettings();

    const bool unchanged = SameSettings(before, after);
    if (!unchanged) {
        const HRESULT result = controller.SetNetworkSettings(after);
        if (FAILED(result)) {
            // The controller keeps the earlier settings (a download has
            // started meanwhile): so must the configuration.
            ShowError(result == CORVANE_E_WRONG_STATE ? "DownloadRunningApplyErrorMsg" : "LoginErrorMsg");
            RestoreConfiguration(before);
            return;
        }
    }
    const HRESULT login = controller.Login(unchanged);
    if (FAILED(login)) {
        // The failure's own words tell an unreachable service, an untrusted
        // certificate and a refused account apart.
        ShowErrorMessage(this, WithFailureCause(Text("LoginErrorMsg"), controller.LastLoginFailure()));
    }
    if (login != S_OK) {
        RestoreConfiguration(before);
        controller.SetNetworkSettings(before);
        return;
    }
    if (auto* window = qobject_cast<MainWindow*>(TopLevelWidget())) {
        window->RefreshInformation(false);
    }
}

void NetworkSettingPanel::RestoreConfiguration(const NetworkSettings& before) {
    WritePanelKeys(before);
    SaveUserConfigurationOrWarn(*GetViewController());
}

void NetworkSettingPanel::ShowError(const char* textId) { ShowErrorMessage(this, Text(textId)); }

}  // namespace Corvane
