/*
 * Shows the application settings as a form, checks what the user entered and carries it between
 * the controls, the configuration and the controller. The constructor builds the controls, fills
 * the choices, connects the handlers and then loads the stored values through Activate. One list
 * of bindings, made by Bindings, serves both directions of UpdateSettings: stored value to control
 * on load, control to stored value on Apply. The three folder level boxes share
 * folderStructureItems_ and the indexes levelIndex1_ to levelIndex3_, which hold the previous
 * choices so that a duplicate can be swapped away. Clearing or deleting data is refused while a
 * download runs and asks for confirmation first.
 */
#include "app/view/AppSettingPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "app/core/IAppController.h"
#include "app/core/SettingsFromConfiguration.h"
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
using quenna::config::ConfigurationValueTypeBool;
using quenna::config::ConfigurationValueTypeInt;
using quenna::config::ConfigurationValueTypeString;

// Looks the id up in the translation context "AppSettingPanel" at the moment of the call. Without
// a matching translation Qt returns the id itself, so "Apply" would appear as "Apply". Texts set
// during construction do not follow a translator installed later.
QString Text(const char* id) { return QCoreApplication::translate("AppSettingPanel", id); }

// One format for the date edits, the stored values and the confirmation question, so that a date
// written by one is readable by the others. Capital MM means months; mm would be minutes. Example:
// 5 March 2024 is "2024/03/05".
const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

// The radio indicators, round, in the colours of the check boxes.
const QString kRadioRules = QStringLiteral(
    "QRadioButton::indicator:unchecked { width: 10px; height: 10px; background-color: #1A1A1A; "
    "border: 1.5px solid #808080; border-radius: 7px; }\n"
    "QRadioButton::indicator:checked { width: 10px; height: 10px; background-color: #E60000; "
    "border: 1.5px solid #E60000; border-radius: 7px; image: url(:/Resource/Image/radio.png); }\n");
// Set on the three group boxes. A Qt style sheet also reaches the children of its widget, so the
// labels, check boxes and radio buttons inside turn white without a sheet of their own.
const QString kGroupStyle = QStringLiteral("QGroupBox,QLabel,QCheckBox,QRadioButton { color: white; } ");

// The characters a file name may not hold.
const QString kForbiddenNameCharacters = QStringLiteral("\\/:*?\"<>|");

// Asks the helper at each use instead of keeping the pointer in the panel.
quenna::config::IConfiguration* Configuration() { return ConfigurationHelper::Instance().GetConfiguration(); }

// Wraps the stored value in a QVariant, so that UpdateSettings can treat bindings of different
// types alike. Whatever is neither bool nor int is read as a string: a further type needs its own
// case both here and in WriteValue.
QVariant ReadValue(const char* key, quenna::config::ConfigurationValueType type) {
    switch (type) {
        case ConfigurationValueTypeBool:
            return ConfigurationHelper::GetValue<bool>(Configuration(), key);
        case ConfigurationValueTypeInt:
            return ConfigurationHelper::GetValue<int32_t>(Configuration(), key);
        default:
            return QString::fromStdString(ConfigurationHelper::GetValue<std::string>(Configuration(), key));
    }
}

// The counterpart of ReadValue, with the same choice of cases. A QVariant that holds no number,
// such as currentData() of a combo box without a selection, would be written as 0.
void WriteValue(const char* key, quenna::config::ConfigurationValueType type, const QVariant& value) {
    switch (type) {
        case ConfigurationValueTypeBool:
            ConfigurationHelper::SetValue(Configuration(), key, value.toBool());
            break;
        case ConfigurationValueTypeInt:
            ConfigurationHelper::SetValue(Configuration(), key, static_cast<int32_t>(value.toInt()));
            break;
        default:
            // Text goes out as UTF-8 and ReadValue reads it back as UTF-8, so a folder with
            // non-ASCII characters survives the round trip. The temporary string behind c_str()
            // lives just until this call ends.
            ConfigurationHelper::SetValue(Configuration(), key, value.toString().toStdString().c_str());
            break;
    }
}

// The index of the item with the data, else the first.
int IndexOfData(const QComboBox* comboBox, int data) { return std::max(0, comboBox->findData(data)); }

// A stored text that is no date in kDateFormat shows as today: "2024/02/30" parses to an invalid
// QDate. The edit then holds a real date, and the next Apply stores that one.
QDate ShownDate(const QString& text) {
    const QDate date = QDate::fromString(text, kDateFormat);
    return date.isValid() ? date : QDate::currentDate();
}

// Part can be any widget class with setText(QString); here it is used for labels, check boxes,
// radio buttons and push buttons. textId is an id for Text, not the text to show.
template <class Part>
Part* NewTexted(const char* name, const char* textId, QWidget* parent) {
    auto* part = NewNamed<Part>(name, parent);
    part->setText(Text(textId));
    return part;
}

// Takes up the spare width of a row and so pushes what follows to the right. A layout owns the
// items added to it, so each place needs a spacer of its own.
QSpacerItem* NewSpacer() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

}  // namespace

// The order matters: the controls must exist before they are filled, folderStructureItems_ must be
// set before keys are looked up in it, the level indexes before FillChoices selects them, and the
// handlers must be connected before Activate loads the values.
AppSettingPanel::AppSettingPanel(ViewController* viewController, QWidget* parent)
    : PanelBase(PanelType::AppSetting, viewController, parent) {
    BuildForm();
    // For each entry the translated text, the key stored in the configuration and the number that
    // the level logic compares. Value 0 means no folder at that level. It must stay first, because
    // FindLevelIndexByKey falls back to index 0. Changing a key would make values already stored
    // under it read as "none".
    folderStructureItems_ = {
        {Text("FolderStructure.None"), QStringLiteral("none"), 0},
        {Text("FolderStructure.CreateDate"), QStringLiteral("date"), 1},
        {Text("FolderStructure.Author"), QStringLiteral("author"), 2},
        {Text("FolderStructure.DeviceModelName"), QStringLiteral("device"), 3},
    };
    // The indexes come from the configuration before the boxes are filled, so that FillChoices can
    // select the stored entries directly.
    RunConfigurationStep(this, GetViewController()->Logger().At(__FILE__, __LINE__), [this] {
        levelIndex1_ = FindLevelIndexByKey(QString::fromStdString(GetDownloadDirectoryNameLevel1()));
        levelIndex2_ = FindLevelIndexByKey(QString::fromStdString(GetDownloadDirectoryNameLevel2()));
        levelIndex3_ = FindLevelIndexByKey(QString::fromStdString(GetDownloadDirectoryNameLevel3()));
    });
    FillChoices();
    InstallComboToolTips(this);

    // These captions have no member fields and are found by the object names given in BuildForm.
    // Renaming one there would make findChild return null here.
    for (QWidget* caption : {findChild<QWidget*>(QStringLiteral("label_3")), findChild<QWidget*>(QStringLiteral("label_2")),
                             findChild<QWidget*>(QStringLiteral("label"))}) {
        SetFontPointSize(caption, 12);
    }
    // The list type is spelled out because the controls are of different classes, from which a
    // plain braced list could not deduce a common pointer type.
    for (QWidget* control : std::initializer_list<QWidget*>{
             clipConnectCheckBox_, autoTranscodeCheckBox_, autoDownloadEnableRadioButton_,
             autoDownloadDisableRadioButton_, startDateCheckBox_, endDateCheckBox_, startDateEdit_, endDateEdit_,
             userClipNameRadioButton_, fileNameRadioButton_, specifiedNameRadioButton_}) {
        SetFontPointSize(control, 9);
    }

    // clicked is emitted for the user's clicks, not for setChecked. Loading values therefore does
    // not run these connections, and ApplyEnablingRules does the same work afterwards.
    connect(downloadFolderCheckBox_, &QCheckBox::clicked, this, &AppSettingPanel::UpdateFolderControls);
    connect(downloadFolderSelectButton_, &QPushButton::clicked, this, &AppSettingPanel::OnBrowseFolder);
    connect(allDataDeleteButton_, &QPushButton::clicked, this, &AppSettingPanel::OnAllDataDelete);
    connect(databaseAllClearButton_, &QPushButton::clicked, this, &AppSettingPanel::OnAllDatabaseClear);
    connect(startDateCheckBox_, &QCheckBox::clicked, startDateEdit_, &QDateEdit::setEnabled);
    connect(endDateCheckBox_, &QCheckBox::clicked, endDateEdit_, &QDateEdit::setEnabled);
    connect(databaseClearButton_, &QPushButton::clicked, this, &AppSettingPanel::OnPeriodDatabaseClear);
    // A click on one radio button unchecks another, so all three are watched, and the handler asks
    // the one that matters. The name can be edited only while "specified name" is chosen.
    for (QRadioButton* radio : {userClipNameRadioButton_, fileNameRadioButton_, specifiedNameRadioButton_}) {
        connect(radio, &QRadioButton::clicked, this,
                [this] { specifiedNameTextEdit_->setEnabled(specifiedNameRadioButton_->isChecked()); });
    }
    connect(applyButton_, &QPushButton::clicked, this, &AppSettingPanel::OnApply);
    // Picks the overload with the index, as Qt 5 also has one with the text. The handlers take no
    // argument and read the boxes themselves.
    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // Connected after FillChoices: adding the first item and selecting the stored one also change
    // the index, and the handlers would otherwise run while the other boxes are still empty.
    connect(levelComboBox1_, changed, this, &AppSettingPanel::OnLevel1Changed);
    connect(levelComboBox2_, changed, this, &AppSettingPanel::OnLevel2Changed);
    connect(levelComboBox3_, changed, this, &AppSettingPanel::OnLevel3Changed);
    Activate();
}

// Creates the controls without values. Five areas stand one below the other in the container:
// general settings, clip processing, automatic download, file names and the Apply row. Parents own
// their child widgets, so the member pointers are good for the panel's lifetime and need no
// delete.
void AppSettingPanel::BuildForm() {
    // Must come before the style sheet below, which is built with objectName().
    setObjectName(QStringLiteral("AppSettingPanel"));
    resize(960, 580);
    setWindowTitle(QStringLiteral("AppSettingPanel"));
    // The names handed over here must match the object names given to the contents widget and the
    // Apply button further down, or the rules written for them find no widget.
    setStyleSheet(MakeFormStyleSheet(objectName(), QStringLiteral("applyButton")) +
                  SettingsPanelStyleRules(QStringLiteral("scrollAreaWidgetContents_2")) + kRadioRules);

    QWidget* contents = BuildSettingsFrame(this, "scrollAreaWidgetContents_2", QRect(0, 0, 760, 560));
    auto* container = NewNamed<QWidget>("containerWidget", contents);
    // Placed by hand inside the 760 x 560 contents: 20 + 731 = 751, which leaves 9 pixels at the
    // right. A higher container needs a higher contents rectangle as well.
    container->setGeometry(20, 0, 731, 560);
    auto* containerLayout = NewNamed<QVBoxLayout>("verticalLayout", container);
    containerLayout->setSpacing(6);

    // The download folder, its levels, the interval, parallel downloads and the maintenance buttons.
    auto* general = NewNamed<QWidget>("widget1", container);
    auto* grid = NewNamed<QGridLayout>("gridLayout", general);
    grid->setSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);
    downloadFolderCheckBox_ = NewTexted<QCheckBox>("downloadFolderCheckBox", "DownloadFolder", general);
    downloadFolderCheckBox_->setMinimumHeight(20);
    grid->addWidget(downloadFolderCheckBox_, 0, 0);
    auto* folderRow = NewNamed<QWidget>("widget1_1", general);
    // With the direction reversed, the button added first stands at the right and the path to its
    // left, filling the rest of the row.
    folderRow->setLayoutDirection(Qt::RightToLeft);
    auto* folderLayout = NewNamed<QHBoxLayout>("horizontalLayout_4", folderRow);
    folderLayout->setSpacing(10);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    downloadFolderSelectButton_ = NewTexted<QPushButton>("downloadFolderSelectButton", "Browse", folderRow);
    downloadFolderSelectButton_->setMinimumSize(96, 28);
    downloadFolderTextEdit_ = NewNamed<QLineEdit>("downloadFolderTextEdit", folderRow);
    // The path can be changed through the folder dialog or by loading, not by typing.
    // InputProblems therefore checks it just for being empty.
    downloadFolderTextEdit_->setReadOnly(true);
    downloadFolderTextEdit_->setMinimumWidth(400);
    downloadFolderTextEdit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    folderLayout->addWidget(downloadFolderSelectButton_);
    folderLayout->addWidget(downloadFolderTextEdit_);
    grid->addWidget(folderRow, 0, 2);

    // Made without a parent: the grid is already the layout of the general area, and a widget can
    // have one layout only. addLayout below takes ownership.
    auto* levelLayout = NewNamed<QHBoxLayout>("horizontalLayout_7", nullptr);
    levelLayout->setSpacing(6);
    folderStructureLabel_ = NewTexted<QLabel>("lbFolderStructure", "FolderStructure", general);
    levelComboBox1_ = NewNamed<QComboBox>("cbSaveDirLv1", general);
    levelComboBox2_ = NewNamed<QComboBox>("cbSaveDirLv2", general);
    levelComboBox3_ = NewNamed<QComboBox>("cbSaveDirLv3", general);
    // The caption stands in the captions' column, as the other rows' do: the
    // three combo boxes then have room for their longest choice.
    grid->addWidget(folderStructureLabel_, 1, 0);
    // The same stretch of 1 for the three boxes shares the width equally among them, while the
    // slashes keep their own size.
    levelLayout->addWidget(levelComboBox1_, 1);
    auto* slash1 = NewNamed<QLabel>("label_4", general);
    slash1->setText(QStringLiteral("/"));
    levelLayout->addWidget(slash1);
    levelLayout->addWidget(levelComboBox2_, 1);
    auto* slash2 = NewNamed<QLabel>("label_5", general);
    slash2->setText(QStringLiteral("/"));
    levelLayout->addWidget(slash2);
    levelLayout->addWidget(levelComboBox3_, 1);
    grid->addLayout(levelLayout, 1, 2);

    auto* intervalLabel = NewTexted<QLabel>("monitoringIntervalLabel", "MonitoringInterval", general);
    intervalLabel->setMinimumHeight(20);
    grid->addWidget(intervalLabel, 2, 0);
    auto* intervalRow = NewNamed<QWidget>("widget1_2", general);
    intervalRow->setMaximumHeight(25);
    auto* intervalLayout = NewNamed<QHBoxLayout>("horizontalLayout_5", intervalRow);
    intervalLayout->setSpacing(10);
    intervalLayout->setContentsMargins(0, 0, 0, 0);
    monitoringIntervalComboBox_ = NewNamed<QComboBox>("monitoringIntervalComboBox", intervalRow);
    monitoringIntervalComboBox_->setFixedWidth(55);
    intervalLayout->addWidget(monitoringIntervalComboBox_);
    intervalLayout->addWidget(NewTexted<QLabel>("monitoringIntervalUnitLabel", "UnitSec", intervalRow));
    intervalLayout->addItem(NewSpacer());
    getGpsCheckBox_ = NewTexted<QCheckBox>("cbIsGetGPS", "GetGPS", intervalRow);
    getGpsCheckBox_->setMinimumHeight(20);
    intervalLayout->addWidget(getGpsCheckBox_);
    grid->addWidget(intervalRow, 2, 2);

    auto* threadLabel = NewTexted<QLabel>("lbThreadNum", "ThreadNumber", general);
    threadLabel->setMinimumHeight(20);
    grid->addWidget(threadLabel, 3, 0);
    auto* threadRow = NewNamed<QWidget>("horizontalWidget", general);
    threadRow->setMaximumHeight(30);
    auto* threadLayout = NewNamed<QHBoxLayout>("horizontalLayout_3", threadRow);
    threadLayout->setSpacing(10);
    threadLayout->setContentsMargins(0, 0, 0, 0);
    threadNumberComboBox_ = NewNamed<QComboBox>("threadNumberComboBox", threadRow);
    threadNumberComboBox_->setFixedSize(55, 25);
    threadLayout->addWidget(threadNumberComboBox_);
    threadLayout->addItem(NewSpacer());
    allDataDeleteButton_ = NewTexted<QPushButton>("allDataDeleteButton", "AllDataDelete", threadRow);
    allDataDeleteButton_->setMinimumSize(130, 28);
    databaseAllClearButton_ = NewTexted<QPushButton>("databaseAllClearButton", "DatabaseClear", threadRow);
    databaseAllClearButton_->setMinimumSize(130, 28);
    threadLayout->addWidget(allDataDeleteButton_);
    threadLayout->addWidget(databaseAllClearButton_);
    grid->addWidget(threadRow, 3, 2);
    containerLayout->addWidget(general);

    // Automatic combine and transcode.
    auto* clipGroup = NewNamed<QGroupBox>("clipSettingGroupBox", container);
    clipGroup->setMinimumHeight(65);
    clipGroup->setStyleSheet(kGroupStyle);
    // The group has no layout, so its children are placed by fixed coordinates. A longer
    // translation does not move its neighbours.
    NewTexted<QLabel>("label_3", "ClipSetting", clipGroup)->setGeometry(16, 10, 261, 20);
    NewNamed<QWidget>("widget", clipGroup)->setGeometry(16, 35, 16, 16);
    clipConnectCheckBox_ = NewTexted<QCheckBox>("clipConnectCheckBox", "ClipConnect", clipGroup);
    clipConnectCheckBox_->setGeometry(32, 40, 381, 20);
    autoTranscodeCheckBox_ = NewTexted<QCheckBox>("autoTranscodeCheckBox", "AutoTranscode", clipGroup);
    autoTranscodeCheckBox_->setGeometry(390, 40, 381, 20);
    containerLayout->addWidget(clipGroup);

    // The automatic download period and the period clear.
    auto* autoGroup = NewNamed<QGroupBox>("proxyAutoDownloadGroupBox", container);
    autoGroup->setMinimumHeight(120);
    autoGroup->setStyleSheet(kGroupStyle);
    NewTexted<QLabel>("label_2", "ProxyAutoDownload", autoGroup)->setGeometry(20, 10, 341, 20);
    auto* autoArea = NewNamed<QWidget>("layoutWidget", autoGroup);
    autoArea->setGeometry(30, 37, 671, 71);
    auto* autoGrid = NewNamed<QGridLayout>("gridLayout_2", autoArea);
    autoGrid->setContentsMargins(0, 0, 0, 0);
    // Radio buttons with the same parent exclude each other. These two share autoArea and the
    // three name rules share nameArea, so the two choices stay independent; moving a button to
    // another parent would break its group.
    autoDownloadEnableRadioButton_ = NewTexted<QRadioButton>("autoDownloadEnableRadioButton", "DoAutoDownload", autoArea);
    autoDownloadEnableRadioButton_->setMinimumHeight(24);
    autoGrid->addWidget(autoDownloadEnableRadioButton_, 0, 0);
    autoGrid->addItem(NewSpacer(), 0, 1);
    startDateCheckBox_ = NewTexted<QCheckBox>("autoDownloadStartDateCheckBox", "DownloadStartDate", autoArea);
    startDateCheckBox_->setMinimumSize(100, 30);
    autoGrid->addWidget(startDateCheckBox_, 0, 2);
    startDateEdit_ = NewNamed<QDateEdit>("autoDownloadStartDateEdit", autoArea);
    // One column, as the end date's: both edits come out the same width.
    autoGrid->addWidget(startDateEdit_, 0, 3);
    autoDownloadDisableRadioButton_ =
        NewTexted<QRadioButton>("autoDownloadDisableRadioButton", "NotAutoDownload", autoArea);
    autoDownloadDisableRadioButton_->setMinimumHeight(24);
    autoGrid->addWidget(autoDownloadDisableRadioButton_, 1, 0);
    endDateCheckBox_ = NewTexted<QCheckBox>("autoDownloadEndDateCheckBox", "DownloadEndDate", autoArea);
    endDateCheckBox_->setMinimumSize(100, 30);
    autoGrid->addWidget(endDateCheckBox_, 1, 2);
    endDateEdit_ = NewNamed<QDateEdit>("autoDownloadEndDateEdit", autoArea);
    autoGrid->addWidget(endDateEdit_, 1, 3);
    for (QDateEdit* edit : {startDateEdit_, endDateEdit_}) {
        edit->setMinimumSize(100, 28);
        edit->setCalendarPopup(true);
        // Read with date(), never parsed from its text: the display format is fixed.
        edit->setDisplayFormat(kDateFormat);
    }
    // Stands beside the dates because it clears the period they show, see OnPeriodDatabaseClear.
    databaseClearButton_ = NewTexted<QPushButton>("databaseClearButton", "DatabaseClear2", autoArea);
    databaseClearButton_->setMinimumSize(130, 28);
    autoGrid->addWidget(databaseClearButton_, 1, 4);
    containerLayout->addWidget(autoGroup);

    // The name of combined and transcoded files.
    auto* nameGroup = NewNamed<QGroupBox>("proxyFileNameGroupBox", container);
    nameGroup->setMinimumHeight(137);
    nameGroup->setStyleSheet(kGroupStyle);
    NewTexted<QLabel>("label", "ProxyFileName", nameGroup)->setGeometry(20, 10, 400, 20);
    auto* nameArea = NewNamed<QWidget>("layoutWidget_2", nameGroup);
    nameArea->setGeometry(30, 40, 671, 90);
    auto* nameGrid = NewNamed<QGridLayout>("gridLayout_6", nameArea);
    nameGrid->setContentsMargins(0, 0, 0, 0);
    userClipNameRadioButton_ = NewTexted<QRadioButton>("userCllipNameRadioButton", "UserClipName", nameArea);
    fileNameRadioButton_ = NewTexted<QRadioButton>("fileNameRadioButton", "FileName", nameArea);
    specifiedNameRadioButton_ = NewTexted<QRadioButton>("specifiedNameRadioButton", "SpecifiedName", nameArea);
    // The rows are an order on screen only. The stored numbers differ: the first row is 1, the
    // second 0 and the third 2, see Bindings.
    int row = 0;
    for (QRadioButton* radio : {userClipNameRadioButton_, fileNameRadioButton_, specifiedNameRadioButton_}) {
        radio->setMinimumHeight(24);
        nameGrid->addWidget(radio, row++, 0);
    }
    specifiedNameTextEdit_ = NewNamed<QLineEdit>("specifiedNameTextEdit", nameArea);
    // The limit holds for setText too: a longer stored name is cut to 64 characters when it is
    // shown, and the next Apply stores the cut name.
    specifiedNameTextEdit_->setMaxLength(64);
    specifiedNameTextEdit_->setMinimumSize(500, 24);
    nameGrid->addWidget(specifiedNameTextEdit_, 2, 1);
    containerLayout->addWidget(nameGroup);

    auto* applyArea = NewNamed<QWidget>("applyWidget", container);
    applyArea->setMinimumHeight(40);
    auto* applyGrid = NewNamed<QGridLayout>("gridLayout_5", applyArea);
    applyGrid->setSpacing(0);
    applyGrid->setContentsMargins(0, 0, 0, 0);
    auto* padding = NewNamed<QWidget>("paddingWidget4", applyArea);
    auto* paddingLayout = NewNamed<QHBoxLayout>("horizontalLayout", padding);
    paddingLayout->addItem(NewSpacer());
    applyButton_ = NewTexted<QPushButton>("applyButton", "Apply", padding);
    applyButton_->setMinimumSize(192, 40);
    paddingLayout->addWidget(applyButton_);
    applyGrid->addWidget(padding, 0, 0);
    containerLayout->addWidget(applyArea);
}

// Must run once, since addItem appends and a second call would double the choices. Interval and
// thread boxes stay on their first entry until Activate selects the stored value.
void AppSettingPanel::FillChoices() {
    // The number is added both as text and as item data. IndexOfData searches the data, and the
    // bindings read it back with currentData(), so no text has to be parsed.
    for (const int seconds : {10, 60, 300, 600}) {
        monitoringIntervalComboBox_->addItem(QString::number(seconds), seconds);
    }
    for (const int threads : {1, 2, 3}) {
        threadNumberComboBox_->addItem(QString::number(threads), threads);
    }
    // The items go in by the order of folderStructureItems_, so an index into that list is also an
    // index into each level box. The level code relies on this throughout.
    const int configured[] = {levelIndex1_, levelIndex2_, levelIndex3_};
    int level = 0;
    for (QComboBox* comboBox : {levelComboBox1_, levelComboBox2_, levelComboBox3_}) {
        for (const FolderStructureItem& item : folderStructureItems_) {
            comboBox->addItem(item.displayText, item.value);
        }
        // Selected after the items are added, as an empty box has no such index to select.
        comboBox->setCurrentIndex(configured[level++]);
    }
    levelComboBox1_->setEnabled(true);
    // A level can be chosen only below a level that is not "none". The state of the folder check
    // box is added later, by UpdateFolderControls.
    levelComboBox2_->setEnabled(LevelValue(levelComboBox1_) != 0);
    levelComboBox3_->setEnabled(levelComboBox2_->isEnabled() && LevelValue(levelComboBox2_) != 0);
    folderStructureLabel_->setText(Text("FolderStructure"));
}

// The value behind the selected entry. A box without a selection has index -1 and counts as 0, the
// same as "none".
int32_t AppSettingPanel::LevelValue(const QComboBox* comboBox) const {
    const int index = comboBox->currentIndex();
    return index >= 0 && index < static_cast<int>(folderStructureItems_.size())
               ? folderStructureItems_[static_cast<size_t>(index)].value
               : 0;
}

// The comparison is exact: "author" gives 2, while "Author" or an unknown key gives 0, the "none"
// entry.
int AppSettingPanel::FindLevelIndexByKey(const QString& key) const {
    for (size_t index = 0; index < folderStructureItems_.size(); ++index) {
        if (folderStructureItems_[index].key == key) {
            return static_cast<int>(index);
        }
    }
    return 0;
}

// Called with 0 to find the "none" entry, which spares the handlers from assuming its position.
int AppSettingPanel::FindLevelIndexByValue(int32_t value) const {
    for (size_t index = 0; index < folderStructureItems_.size(); ++index) {
        if (folderStructureItems_[index].value == value) {
            return static_cast<int>(index);
        }
    }
    return 0;
}

// The first entry other than "none" that no level box shows. With the boxes at date, date, none
// the used indexes are 1, 1, 0, and the result is 2, author.
int AppSettingPanel::FindUnusedLevelIndex() const {
    const int used[] = {levelComboBox1_->currentIndex(), levelComboBox2_->currentIndex(),
                        levelComboBox3_->currentIndex()};
    for (size_t index = 0; index < folderStructureItems_.size(); ++index) {
        const int candidate = static_cast<int>(index);
        if (folderStructureItems_[index].value != 0 && std::find(std::begin(used), std::end(used), candidate) ==
                                                           std::end(used)) {
            return candidate;
        }
    }
    // Past the end when the three boxes show the three real entries. The handlers never select
    // this result: they use the replacement only when two boxes agree, and then at most two of the
    // three entries are taken.
    return static_cast<int>(folderStructureItems_.size());
}

// Keeps the levels free of duplicates and gaps after a change of level 1. The box that already
// showed the new choice gets the previous one of level 1: from date/author/device, choosing author
// gives author/date/device.
void AppSettingPanel::OnLevel1Changed() {
    // The calls of setCurrentIndex below would otherwise start the other handlers halfway through
    // the change, while the level indexes still describe the old state.
    const QSignalBlocker block1(levelComboBox1_), block2(levelComboBox2_), block3(levelComboBox3_);
    const int cur1 = levelComboBox1_->currentIndex();
    const int cur2 = levelComboBox2_->currentIndex();
    const int cur3 = levelComboBox3_->currentIndex();
    // levelIndex1_ still holds the choice before this change, which is free now. If that was
    // "none", handing it on could leave a gap, so an unused entry is taken instead.
    const int replacement = levelIndex1_ == FindLevelIndexByValue(0) ? FindUnusedLevelIndex() : levelIndex1_;
    if (LevelValue(levelComboBox1_) != 0) {
        if (cur1 == cur2) {
            levelComboBox2_->setCurrentIndex(replacement);
            levelIndex2_ = replacement;
        } else if (cur1 == cur3) {
            levelComboBox3_->setCurrentIndex(replacement);
            levelIndex3_ = replacement;
        }
        levelComboBox2_->setEnabled(true);
        // Read after the swap above, so that it sees the final choice of level 2.
        levelComboBox3_->setEnabled(LevelValue(levelComboBox2_) != 0);
    } else {
        // Here cur1 is the index of "none". Without a first level there can be no deeper ones, so
        // both are reset and locked: date/author/device becomes none/none/none.
        levelComboBox2_->setCurrentIndex(cur1);
        levelComboBox3_->setCurrentIndex(cur1);
        levelIndex2_ = cur1;
        levelIndex3_ = cur1;
        levelComboBox2_->setEnabled(false);
        levelComboBox3_->setEnabled(false);
    }
    // Updated last, because the replacement above depends on the previous value.
    levelIndex1_ = levelComboBox1_->currentIndex();
}

// As OnLevel1Changed, for level 2. From date/none/none, choosing date here finds level 2
// previously at "none", so level 1 gets the first unused entry and the result is author/date/none.
void AppSettingPanel::OnLevel2Changed() {
    const QSignalBlocker block1(levelComboBox1_), block2(levelComboBox2_), block3(levelComboBox3_);
    const int cur1 = levelComboBox1_->currentIndex();
    const int cur2 = levelComboBox2_->currentIndex();
    const int cur3 = levelComboBox3_->currentIndex();
    const int replacement = levelIndex2_ == FindLevelIndexByValue(0) ? FindUnusedLevelIndex() : levelIndex2_;
    if (LevelValue(levelComboBox2_) != 0) {
        if (cur2 == cur1) {
            levelComboBox1_->setCurrentIndex(replacement);
            levelIndex1_ = replacement;
        } else if (cur2 == cur3) {
            levelComboBox3_->setCurrentIndex(replacement);
            levelIndex3_ = replacement;
        }
        levelComboBox3_->setEnabled(true);
    } else {
        // "None" at level 2 ends the path there: date/author/device becomes date/none/none. Level
        // 1 is left alone.
        levelComboBox3_->setCurrentIndex(cur2);
        levelComboBox3_->setEnabled(false);
        levelIndex3_ = cur2;
    }
    levelIndex2_ = levelComboBox2_->currentIndex();
}

// Has no branch for "none": the user can open this box only while levels 1 and 2 are set, so
// "none" matches neither of them and simply ends the path. From date/author/none, choosing author
// here moves level 2 to device, giving date/device/author.
void AppSettingPanel::OnLevel3Changed() {
    const QSignalBlocker block1(levelComboBox1_), block2(levelComboBox2_), block3(levelComboBox3_);
    const int cur1 = levelComboBox1_->currentIndex();
    const int cur2 = levelComboBox2_->currentIndex();
    const int cur3 = levelComboBox3_->currentIndex();
    const int replacement = levelIndex3_ == FindLevelIndexByValue(0) ? FindUnusedLevelIndex() : levelIndex3_;
    if (cur3 == cur1) {
        levelComboBox1_->setCurrentIndex(replacement);
        levelIndex1_ = replacement;
    } else if (cur3 == cur2) {
        levelComboBox2_->setCurrentIndex(replacement);
        levelIndex2_ = replacement;
    }
    levelIndex3_ = levelComboBox3_->currentIndex();
}

// Works from the top down, as level 3 asks whether level 2 has just been enabled. Disabling
// changes no selection, so the earlier path and levels are there again when the box is checked.
void AppSettingPanel::UpdateFolderControls() {
    const bool enabled = downloadFolderCheckBox_->isChecked();
    downloadFolderTextEdit_->setEnabled(enabled);
    downloadFolderSelectButton_->setEnabled(enabled);
    levelComboBox1_->setEnabled(enabled);
    levelComboBox2_->setEnabled(enabled && LevelValue(levelComboBox1_) != 0);
    levelComboBox3_->setEnabled(levelComboBox2_->isEnabled() && LevelValue(levelComboBox2_) != 0);
}

void AppSettingPanel::OnBrowseFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, Text("FolderSelect"), QString(),
        QFileDialog::ShowDirsOnly | QFileDialog::HideNameFilterDetails | QFileDialog::DontUseCustomDirectoryIcons);
    // The dialog returns an empty string when it is cancelled, and the old path then stays. A new
    // one reaches the configuration with Apply.
    if (!folder.isEmpty()) {
        downloadFolderTextEdit_->setText(folder);
        // Shows the beginning of a path too long for the field instead of its end.
        downloadFolderTextEdit_->setCursorPosition(0);
    }
}

// The table that ties each configuration key to its control: show puts a stored value into the
// control, take reads the control back. A new setting needs one entry here and then takes part in
// both loading and saving. The functions hold plain pointers to the controls, so the list must not
// outlive the panel.
std::vector<AppSettingPanel::Binding> AppSettingPanel::Bindings() {
    const auto checkBox = [](const char* key, QAbstractButton* box) {
        return Binding{key, ConfigurationValueTypeBool, [box](const QVariant& value) { box->setChecked(value.toBool()); },
                       [box] { return QVariant(box->isChecked()); }};
    };
    // Stores the key, not the index, so the stored value does not depend on the order of the list.
    // Loading runs the level handlers: with date/author/none on screen and author/date/none
    // stored, setting level 1 moves date to level 2, whose own value then changes nothing. take
    // needs a box with a selection, which FillChoices provides.
    const auto level = [this](const char* key, QComboBox* comboBox) {
        return Binding{key, ConfigurationValueTypeString,
                       [this, comboBox](const QVariant& value) {
                           comboBox->setCurrentIndex(FindLevelIndexByKey(value.toString()));
                       },
                       [this, comboBox] {
                           return QVariant(folderStructureItems_[static_cast<size_t>(comboBox->currentIndex())].key);
                       }};
    };
    const auto date = [](const char* key, QDateEdit* edit) {
        return Binding{key, ConfigurationValueTypeString,
                       [edit](const QVariant& value) { edit->setDate(ShownDate(value.toString())); },
                       [edit] { return QVariant(edit->date().toString(kDateFormat)); }};
    };
    return {
        checkBox(ConfigKey::DownloadIsDirectoryPathEnabled, downloadFolderCheckBox_),
        {ConfigKey::DownloadDirectoryPath, ConfigurationValueTypeString,
         [this](const QVariant& value) { downloadFolderTextEdit_->setText(value.toString()); },
         [this] { return QVariant(downloadFolderTextEdit_->text()); }},
        level(ConfigKey::DownloadDirectoryNameLevel1, levelComboBox1_),
        level(ConfigKey::DownloadDirectoryNameLevel2, levelComboBox2_),
        level(ConfigKey::DownloadDirectoryNameLevel3, levelComboBox3_),
        {ConfigKey::MonitoringInterval, ConfigurationValueTypeInt,
         [this](const QVariant& value) {
             // An interval that is not offered shows as the first entry: for 45, findData gives -1
             // and IndexOfData makes it 0, so the box shows 10. The stored 45 stays until Apply.
             monitoringIntervalComboBox_->setCurrentIndex(IndexOfData(monitoringIntervalComboBox_, value.toInt()));
         },
         [this] { return monitoringIntervalComboBox_->currentData(); }},
        checkBox(ConfigKey::ClipCombineIsAutoCombine, clipConnectCheckBox_),
        checkBox(ConfigKey::TranscodeIsAutoTranscode, autoTranscodeCheckBox_),
        {ConfigKey::AutoDownloadIsEnabled, ConfigurationValueTypeBool,
         [this](const QVariant& value) {
             // Both buttons are set because Qt ignores unchecking the checked button of an
             // exclusive group. For false the first call may do nothing, and checking the second
             // button then unchecks the first.
             autoDownloadEnableRadioButton_->setChecked(value.toBool());
             autoDownloadDisableRadioButton_->setChecked(!value.toBool());
         },
         [this] { return QVariant(autoDownloadEnableRadioButton_->isChecked()); }},
        checkBox(ConfigKey::AutoDownloadIsStartDateEnabled, startDateCheckBox_),
        date(ConfigKey::AutoDownloadStartDate, startDateEdit_),
        checkBox(ConfigKey::AutoDownloadIsEndDateEnabled, endDateCheckBox_),
        date(ConfigKey::AutoDownloadEndDate, endDateEdit_),
        {ConfigKey::ClipCombineFileNameRule, ConfigurationValueTypeInt,
         [this](const QVariant& value) {
             fileNameRadioButton_->setChecked(value.toInt() == 0);
             userClipNameRadioButton_->setChecked(value.toInt() == 1);
             specifiedNameRadioButton_->setChecked(value.toInt() == 2);
         },
         [this] {
             // File name is the remaining case, so 0 is also the answer while no button is
             // checked.
             return QVariant(userClipNameRadioButton_->isChecked() ? 1 : specifiedNameRadioButton_->isChecked() ? 2 : 0);
         }},
        {ConfigKey::ClipCombineSpecifiedName, ConfigurationValueTypeString,
         [this](const QVariant& value) { specifiedNameTextEdit_->setText(value.toString()); },
         [this] { return QVariant(specifiedNameTextEdit_->text()); }},
        {ConfigKey::ParallelDownloadClips, ConfigurationValueTypeInt,
         [this](const QVariant& value) {
             // With 8 stored, the box falls back to its first entry, 1, and 1 is written to the
             // configuration at once, so the settings sent at the end of UpdateSettings carry the
             // number on screen.
             threadNumberComboBox_->setCurrentIndex(IndexOfData(threadNumberComboBox_, value.toInt()));
             // A value the box does not offer is replaced by the one it shows.
             WriteValue(ConfigKey::ParallelDownloadClips, ConfigurationValueTypeInt,
                        threadNumberComboBox_->currentData());
         },
         [this] { return threadNumberComboBox_->currentData(); }},
        checkBox(ConfigKey::IsDisplayLocation, getGpsCheckBox_),
    };
}

// Loads the form from the configuration, which drops edits that were not applied, and passes the
// stored settings on to the controller.
void AppSettingPanel::Activate() {
    RunConfigurationStep(this, GetViewController()->Logger().At(__FILE__, __LINE__), [this] { UpdateSettings(false); });
}

// With save, copies the controls into the configuration and does nothing else: writing the user
// file and informing the controller are left to OnApply. Without it, loads the controls and sends
// the settings to the controller.
void AppSettingPanel::UpdateSettings(bool save) {
    const std::vector<Binding> bindings = Bindings();
    if (save) {
        for (const Binding& binding : bindings) {
            WriteValue(binding.key, binding.type, binding.take());
        }
        return;
    }
    // Everything is read before any control changes.
    std::vector<QVariant> values;
    for (const Binding& binding : bindings) {
        values.push_back(ReadValue(binding.key, binding.type));
    }
    // values[index] belongs to bindings[index], as both loops walk the same list.
    for (size_t index = 0; index < bindings.size(); ++index) {
        bindings[index].show(values[index]);
    }
    // Must follow the loading: setChecked does not emit clicked, and the level handlers may have
    // enabled boxes without regard to the folder check box.
    ApplyEnablingRules();
    SendApplicationSettings();
}

void AppSettingPanel::ApplyEnablingRules() {
    UpdateFolderControls();
    startDateEdit_->setEnabled(startDateCheckBox_->isChecked());
    endDateEdit_->setEnabled(endDateCheckBox_->isChecked());
    specifiedNameTextEdit_->setEnabled(specifiedNameRadioButton_->isChecked());
}

// Built from the configuration, not from the controls, so edits that were not applied stay out.
// The result is not looked at here, in contrast to OnApply, which reports a refusal.
void AppSettingPanel::SendApplicationSettings() {
    GetViewController()->AppController().SetApplicationSettings(ReadApplicationSettings(Configuration()));
}

// Gathers every problem instead of stopping at the first, so the user sees them in one message,
// parted by blank lines. An empty result means that the input may be applied.
QString AppSettingPanel::InputProblems() const {
    QStringList problems;
    if (downloadFolderTextEdit_->text().isEmpty()) {
        problems.append(Text("ApplicationInfoBlankErrorMsg"));
    }
    // The order of the dates matters only when automatic download is on and both limits are in
    // use. The same day for both is accepted; 2024/05/02 to 2024/05/01 is not.
    if (autoDownloadEnableRadioButton_->isChecked() && startDateCheckBox_->isChecked() &&
        endDateCheckBox_->isChecked() && startDateEdit_->date() > endDateEdit_->date()) {
        problems.append(Text("ApplicationInfoSettingDateErrorMsg"));
    }
    if (specifiedNameRadioButton_->isChecked()) {
        const QString name = specifiedNameTextEdit_->text();
        // Looked at only when the specified name is in use. "a.b" passes, ".clip" fails for its
        // leading dot and "a/b" for the slash.
        const bool forbidden = std::any_of(name.begin(), name.end(),
                                           [](QChar c) { return kForbiddenNameCharacters.contains(c); });
        if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || forbidden) {
            problems.append(Text("SpecifiedNameInvalidErrorMsg"));
        }
    }
    return problems.join(QStringLiteral("\n\n"));
}

// The steps build on each other: refuse during a download, check the input, write and save the
// configuration, refresh the main window, then hand the settings to the controller. Up to the
// check nothing is changed, so a refused Apply leaves the edits on screen.
void AppSettingPanel::OnApply() {
    IAppController& controller = GetViewController()->AppController();
    if (controller.IsDownloadRunning()) {
        ShowError("DownloadRunningApplyErrorMsg");
        return;
    }
    const QString problems = InputProblems();
    if (!problems.isEmpty()) {
        ShowErrorMessage(this, problems);
        return;
    }
    const bool saved = RunConfigurationStep(this, GetViewController()->Logger().At(__FILE__, __LINE__), [this] {
        UpdateSettings(true);
        SaveUserConfigurationOrWarn(*GetViewController());
    });
    // After a failed save neither the window nor the controller is given the new settings.
    if (!saved) {
        return;
    }
    // The cast gives null when the panel stands in another kind of window, and the refresh is then
    // skipped.
    if (auto* window = qobject_cast<MainWindow*>(TopLevelWidget())) {
        window->RefreshInformation(false);
    }
    // Starts as S_OK so that a step which ends before the assignment does not also bring up the
    // message about a running download.
    HRESULT handedOver = S_OK;
    RunConfigurationStep(this, GetViewController()->Logger().At(__FILE__, __LINE__), [&] {
        handedOver = controller.SetApplicationSettings(ReadApplicationSettings(Configuration()));
    });
    if (FAILED(handedOver)) {
        // A download started meanwhile: the controller keeps its settings
        // until the next Apply, panel activation or start.
        ShowError("DownloadRunningApplyErrorMsg");
    }
}

void AppSettingPanel::OnAllDatabaseClear() {
    IAppController& controller = GetViewController()->AppController();
    if (controller.IsDownloadRunning()) {
        ShowError("DownloadRunningDataDeleteErrorMsg");
        return;
    }
    if (!ConfirmYesNo(this, Text("DatabaseClearConfirmMsg1"))) {
        return;
    }
    // Null for both ends sets no limits, so the clear covers the whole database. The work
    // directory goes too, which the clear of a period leaves in place.
    controller.ClearDatabase(nullptr, nullptr);
    controller.DeleteWorkDirectory();
}

// Uses the dates as they stand on the form, applied or not, and regardless of whether automatic
// download is on. An unchecked date leaves that end of the period open.
void AppSettingPanel::OnPeriodDatabaseClear() {
    IAppController& controller = GetViewController()->AppController();
    if (controller.IsDownloadRunning()) {
        ShowError("DownloadRunningDataDeleteErrorMsg");
        return;
    }
    const std::optional<QDate> start =
        startDateCheckBox_->isChecked() ? std::optional<QDate>(startDateEdit_->date()) : std::nullopt;
    const std::optional<QDate> end =
        endDateCheckBox_->isChecked() ? std::optional<QDate>(endDateEdit_->date()) : std::nullopt;
    if (start && end && *start > *end) {
        ShowError("ApplicationInfoSettingDateErrorMsg");
        return;
    }
    // Without either date this clears everything, so it asks the same question as
    // OnAllDatabaseClear. The dates are spelled out only when both ends are set.
    QString question = Text(start || end ? "DatabaseClearConfirmMsg2" : "DatabaseClearConfirmMsg1");
    if (start && end) {
        question += QStringLiteral("\n\n") + start->toString(kDateFormat) + QStringLiteral(" - ") +
                    end->toString(kDateFormat);
    }
    if (!ConfirmYesNo(this, question)) {
        return;
    }
    // Kept in named variables because ClearDatabase gets pointers to the values inside them; they
    // must live until the call returns. An end without a date becomes a null pointer.
    const std::optional<Model::DateTimeOffset> from = start ? std::optional(DayOfDate(*start)) : std::nullopt;
    const std::optional<Model::DateTimeOffset> to = end ? std::optional(DayOfDate(*end)) : std::nullopt;
    controller.ClearDatabase(from ? &*from : nullptr, to ? &*to : nullptr);
}

void AppSettingPanel::OnAllDataDelete() {
    IAppController& controller = GetViewController()->AppController();
    if (controller.IsDownloadRunning()) {
        ShowError("DownloadRunningDataDeleteErrorMsg");
        return;
    }
    if (!ConfirmYesNo(this, Text("AllDataDeleteConfirmMsg"))) {
        return;
    }
    // The controller deletes only what the program made, when it stops at
    // the end of the program.
    controller.RequestAllDataDelete();
    // Ends the event loop, after which the program goes on to stop the controller, where the
    // requested deletion takes place.
    QCoreApplication::quit();
}

// Takes a text id, while ShowErrorMessage takes the finished text. The result of InputProblems is
// already translated and so goes there directly.
void AppSettingPanel::ShowError(const char* textId) { ShowErrorMessage(this, Text(textId)); }

}  // namespace Corvane
