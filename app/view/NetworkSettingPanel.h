#pragma once

#include "app/core/AppSettings.h"
#include "app/view/PanelBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Corvane {

class IAppController;

// The network settings as the configuration holds them, every field of the
// record. Throws as the configuration helper does. GUI thread only.
NetworkSettings ReadNetworkSettings();

// The panel of the cloud account (service URL, user ID, password) and the
// proxy. Apply checks the input, writes it to the configuration and the user
// file, hands the changed settings to the controller and logs in at once;
// when the controller refuses them or the login fails, the configuration and
// the controller get the earlier values back. The controls are reloaded from
// the configuration whenever the panel is shown. GUI thread only.
class NetworkSettingPanel : public PanelBase {
    Q_OBJECT

public:
    NetworkSettingPanel(ViewController* viewController, QWidget* parent);

    // Reloads the controls, dropping edits that were not applied.
    void Activate() override;

    // With save false the controls are loaded from the configuration and the
    // enabling rules run; with save true the controls are written to it.
    // Throws as the configuration helper does (save false changes nothing then).
    void UpdateSettings(bool save);

    // The enabling rules: the system-proxy box only with the proxy switch on,
    // the proxy fields only for an explicit proxy.
    void OnUseProxyClicked();
    void OnUseSystemProxyClicked();
    void OnApply();

private:
    void BuildForm();
    // Calls visit(key, control, field) for each control with its key and its
    // field of NetworkSettings, in the order the keys are saved.
    template <class Visit>
    void VisitControls(Visit&& visit);
    void WritePanelKeys(const NetworkSettings& values);
    bool HasBlankAccount() const;
    void Apply(IAppController& controller);
    // Puts the earlier values back into the configuration and the user file.
    void RestoreConfiguration(const NetworkSettings& before);
    void ShowError(const char* textId);

    QLabel* serverUrlLabel_ = nullptr;
    QLineEdit* serverUrlTextEdit_ = nullptr;
    QLabel* userIdLabel_ = nullptr;
    QLineEdit* userIdTextEdit_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* passwordTextEdit_ = nullptr;
    QLabel* useProxyLabel_ = nullptr;
    QCheckBox* useProxyCheckBox_ = nullptr;
    QCheckBox* useSystemProxyCheckBox_ = nullptr;
    QLabel* proxyUrlLabel_ = nullptr;
    QLineEdit* proxyUrlTextEdit_ = nullptr;
    QLabel* proxyUserIdLabel_ = nullptr;
    QLineEdit* proxyUserIdTextEdit_ = nullptr;
    QLabel* proxyPasswordLabel_ = nullptr;
    QLineEdit* proxyPasswordTextEdit_ = nullptr;
    QPushButton* applyButton_ = nullptr;
};

}  // namespace Corvane
