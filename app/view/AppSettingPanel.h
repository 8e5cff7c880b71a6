#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/view/PanelBase.h"
#include "framework/config/ConfigInterfaces.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Corvane {

// One choice of the three folder-level combo boxes: a value of 0 means no
// folder at that level.
struct FolderStructureItem {
    QString displayText;
    QString key;  // as the configuration stores it
    int32_t value;
};

// The panel of the program's local settings: the download folder and its
// folder levels, the monitoring interval, parallel downloads, location
// columns, automatic combine and transcode, the automatic download period
// and the name rule of combined files. Apply checks the input, saves it to
// the configuration and the user file and hands it to the controller; while
// a download runs the controller keeps its settings and the user is told,
// the saved ones take effect later. It also clears the database (whole or by
// period) and deletes all data, which ends the program. The controls are
// reloaded from the configuration whenever the panel is shown. GUI thread only.
class AppSettingPanel : public PanelBase {
    Q_OBJECT

public:
    AppSettingPanel(ViewController* viewController, QWidget* parent);

    // Reloads the controls, dropping edits that were not applied, and hands
    // the configured settings to the controller.
    void Activate() override;

    // With save false the controls are loaded from the configuration (nothing
    // changes when a key cannot be read), the enabling rules run and the
    // controller gets the configured settings; with save true the controls are
    // written to it. Throws as the configuration helper does.
    void UpdateSettings(bool save);
    // The configured application settings to the controller; its answer is not looked at.
    void SendApplicationSettings();

    void OnApply();
    void OnAllDatabaseClear();
    void OnPeriodDatabaseClear();
    void OnAllDataDelete();
    void OnBrowseFolder();
    // The folder controls follow the check box; a level is usable only below a
    // level that makes a folder.
    void UpdateFolderControls();
    // The three level boxes never show the same folder twice: a choice that
    // clashes moves the other box to a free choice.
    void OnLevel1Changed();
    void OnLevel2Changed();
    void OnLevel3Changed();

    // Look-ups over the folder choices: the first two answer 0 (None) when
    // nothing matches, the last the number of choices when all are in use.
    int FindLevelIndexByKey(const QString& key) const;
    int FindLevelIndexByValue(int32_t value) const;
    int FindUnusedLevelIndex() const;

private:
    // A control and its configuration key: how the value reaches the control
    // and how the control's value is taken, in the order the keys are saved.
    struct Binding {
        const char* key;
        quenna::config::ConfigurationValueType type;
        std::function<void(const QVariant&)> show;
        std::function<QVariant()> take;
    };

    void BuildForm();
    void FillChoices();
    std::vector<Binding> Bindings();
    void ApplyEnablingRules();
    // The problems of the input, one per paragraph; empty when there is none.
    QString InputProblems() const;
    int32_t LevelValue(const QComboBox* comboBox) const;
    void ShowError(const char* textId);

    std::vector<FolderStructureItem> folderStructureItems_;
    int levelIndex1_ = 0;
    int levelIndex2_ = 0;
    int levelIndex3_ = 0;

    QCheckBox* downloadFolderCheckBox_ = nullptr;
    QPushButton* downloadFolderSelectButton_ = nullptr;
    QLineEdit* downloadFolderTextEdit_ = nullptr;
    QLabel* folderStructureLabel_ = nullptr;
    QComboBox* levelComboBox1_ = nullptr;
    QComboBox* levelComboBox2_ = nullptr;
    QComboBox* levelComboBox3_ = nullptr;
    QComboBox* monitoringIntervalComboBox_ = nullptr;
    QCheckBox* getGpsCheckBox_ = nullptr;
    QComboBox* threadNumberComboBox_ = nullptr;
    QPushButton* allDataDeleteButton_ = nullptr;
    QPushButton* databaseAllClearButton_ = nullptr;
    QCheckBox* clipConnectCheckBox_ = nullptr;
    QCheckBox* autoTranscodeCheckBox_ = nullptr;
    QRadioButton* autoDownloadEnableRadioButton_ = nullptr;
    QRadioButton* autoDownloadDisableRadioButton_ = nullptr;
    QCheckBox* startDateCheckBox_ = nullptr;
    QDateEdit* startDateEdit_ = nullptr;
    QCheckBox* endDateCheckBox_ = nullptr;
    QDateEdit* endDateEdit_ = nullptr;
    QPushButton* databaseClearButton_ = nullptr;
    QRadioButton* userClipNameRadioButton_ = nullptr;
    QRadioButton* fileNameRadioButton_ = nullptr;
    QRadioButton* specifiedNameRadioButton_ = nullptr;
    QLineEdit* specifiedNameTextEdit_ = nullptr;
    QPushButton* applyButton_ = nullptr;
};

}  // namespace Corvane
