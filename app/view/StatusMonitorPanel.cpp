#include "app/view/StatusMonitorPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <optional>
#include <tuple>

#include "app/core/AppResultCodes.h"
#include "app/core/IAppController.h"
#include "app/core/ProgramFiles.h"
#include "app/view/CustomTableView.h"
#include "app/view/FormStyle.h"
#include "app/view/LocalPaths.h"
#include "app/view/MainWindow.h"
#include "app/view/MessageBox.h"
#include "app/view/MetaDataEditDialog.h"
#include "app/view/PreviewPage.h"
#include "app/view/ShotListModel.h"
#include "app/view/SortOrders.h"
#include "app/view/ViewController.h"
#include "app/view/WidgetHelpers.h"

namespace Corvane {

namespace {

constexpr int kShotsPerPage = 100;
constexpr int kCollapsedGroupHeight = 46;
constexpr int kFirstSortableColumn = 2;

QString Text(const char* id) { return QCoreApplication::translate("StatusMonitorPanel", id); }

// Service texts (author, media) go into tooltips, which Qt would render as
// rich text when they look like markup.
QString PlainToolTip(const QString& text) {
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

struct StateItem {
    ShotStatus status;
    const char* textId;
};

const StateItem kStateItems[] = {
    {ShotStatus::None, "ShotStatus.None"},
    {ShotStatus::Requested, "ShotStatus.Requested"},
    {ShotStatus::Downloading, "ShotStatus.Downloading"},
    {ShotStatus::Downloaded, "ShotStatus.Downloaded"},
    {ShotStatus::Suspended, "ShotStatus.Suspended"},
    {ShotStatus::Error, "ShotStatus.Error"},
};

// Widths of the table's columns; 0 keeps the header's default.
const int kColumnWidths[ShotListModel::kColumnCount] = {60,  10,  60,  110, 130, 110, 210, 210, 100, 100, 100, 110, 110,
                                                        100, 110, 120, 100, 140, 110, 120, 100, 150, 100, 100, 100, 0,
                                                        0,   0,   100, 100, 100, 100, 100, 100, 130, 130, 100};

Model::DateTimeOffset DayOf(const QDate& date) {
    Model::DateTimeOffset day;
    day.year = date.year();
    day.month = date.month();
    day.day = date.day();
    return day;
}

QDate DateOf(const Model::DateTimeOffset& day) { return QDate(day.year, day.month, day.day); }

QPushButton* NewImageButton(const char* name, const char* image, int side, QWidget* parent) {
    auto* button = NewNamed<QPushButton>(name, parent);
    button->setFlat(true);
    button->setIcon(QIcon(QString::fromLatin1(image)));
    button->setIconSize(QSize(side, side));
    return button;
}

QDateEdit* NewDateEdit(const char* name, QWidget* parent) {
    auto* edit = NewNamed<QDateEdit>(name, parent);
    edit->setCalendarPopup(true);
    edit->setMinimumWidth(140);
    // A fixed format, so that the dates read the same under every locale.
    edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    return edit;
}

// The program's folder for temporary files such as preview pages.
std::string TemporaryFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(TempFolderName)).toStdString();
}

}  // namespace

std::pair<int32_t, int32_t> StatusMonitorPanel::SortOfCode(int code) {
    const SortOrder* order = SortOrderOfCode(code);
    return order != nullptr ? std::pair<int32_t, int32_t>{order->sortKey, order->sortOrder}
                            : std::pair<int32_t, int32_t>{0, 0};
}

int StatusMonitorPanel::CodeOfSort(int32_t sortKey, int32_t sortOrder) { return SortOrderCodeOf(sortKey, sortOrder); }

StatusMonitorPanel::StatusMonitorPanel(ViewController* viewController, QWidget* parent)
    : PanelBase(PanelType::StatusMonitor, viewController, parent) {
    BuildForm();
    const QDate today = QDate::currentDate();
    request_.startDate = DayOf(today);
    request_.endDate = DayOf(today);
    request_.sortKey = 1;
    request_.sortOrder = 2;
    SetFontPointSize(filterCheckBox_, 11);
    InitializeView();
    ConnectWidgets();
    // The filter group starts collapsed, Status Mode on, and no new shots are known.
    ApplyFilterCollapse();
    ApplyStatusMode();
    SetRefreshState(false);
}

StatusMonitorPanel::~StatusMonitorPanel() = default;

IAppController& StatusMonitorPanel::AppController() const { return GetViewController()->AppController(); }

void StatusMonitorPanel::LogInfo(const char* message) const {
    GetViewController()->Logger().At(__FILE__, __LINE__).Info("%s", message);
}

void StatusMonitorPanel::BuildForm() {
    setObjectName(QStringLiteral("StatusMonitorPanel"));
    resize(1081, 600);
    setStyleSheet(MakeFormStyleSheet(objectName()));

    auto* layout = NewNamed<QVBoxLayout>("verticalLayout", this);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    filterArea_ = NewNamed<QWidget>("wgFilter", this);
    filterArea_->setMinimumHeight(250);
    layout->addWidget(filterArea_);

    // Totals, page, shown range and storage.
    auto* topRow = NewNamed<QWidget>("layoutWidget4", filterArea_);
    topRow->setGeometry(0, 0, 751, 37);
    auto* topLayout = NewNamed<QHBoxLayout>("horizontalLayout_3", topRow);
    topLayout->setContentsMargins(0, 0, 0, 0);
    const auto spacer = [](const char* name, QWidget* parent) {
        auto* widget = NewNamed<QWidget>(name, parent);
        widget->setFixedWidth(10);
        return widget;
    };
    topLayout->addWidget(NewNamed<QLabel>("lblTotalShots", topRow));
    shotCountLabel_ = NewNamed<QLabel>("lblShotCount", topRow);
    topLayout->addWidget(shotCountLabel_);
    topLayout->addWidget(spacer("widget_3", topRow));
    topLayout->addWidget(NewNamed<QLabel>("lblPage", topRow));
    pageCombo_ = NewNamed<QComboBox>("cbPage", topRow);
    pageCombo_->setMaximumWidth(60);
    topLayout->addWidget(pageCombo_);
    topLayout->addWidget(spacer("widget_4", topRow));
    topLayout->addWidget(NewNamed<QLabel>("lblDisplayShotRange", topRow));
    shotRangeLabel_ = NewNamed<QLabel>("lblShot", topRow);
    topLayout->addWidget(shotRangeLabel_);
    topLayout->addSpacing(10);
    storageCaptionLabel_ = NewNamed<QLabel>("lbDisplayStorage", topRow);
    topLayout->addWidget(storageCaptionLabel_);
    storageLabel_ = NewNamed<QLabel>("lbStorage", topRow);
    topLayout->addWidget(storageLabel_);
    topLayout->addStretch();
    for (QLabel* label : {shotCountLabel_, shotRangeLabel_, storageLabel_}) {
        SetFontPointSize(label, 9);
    }

    // State filter, Status Mode and the six buttons.
    auto* stateRow = NewNamed<QWidget>("layoutWidget3", filterArea_);
    stateRow->setGeometry(0, 36, 681, 47);
    auto* stateLayout = NewNamed<QGridLayout>("gridLayout", stateRow);
    stateLayout->setContentsMargins(0, 0, 0, 0);
    stateLayout->addWidget(NewNamed<QLabel>("lblShotStatus", stateRow), 0, 0);
    statusCombo_ = NewNamed<QComboBox>("cbStatus", stateRow);
    stateLayout->addWidget(statusCombo_, 0, 1);
    stateLayout->setColumnStretch(2, 1);
    statusModeCheckBox_ = NewNamed<QCheckBox>("chkStatusMode", stateRow);
    statusModeCheckBox_->setChecked(true);
    stateLayout->addWidget(statusModeCheckBox_, 0, 3);
    auto* buttonBox = NewNamed<QWidget>("widget_7", stateRow);
    buttonBox->setFixedSize(220, 40);
    auto* buttonLayout = NewNamed<QHBoxLayout>("horizontalLayout_4", buttonBox);
    buttonLayout->setSpacing(10);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    playButton_ = NewImageButton("btPlay", ":/Resource/Image/Play.png", 32, buttonBox);
    forceDownloadButton_ = NewImageButton("btForceDL", ":/Resource/Image/ForceDownload.png", 31, buttonBox);
    forceDownloadButton_->setAutoDefault(false);
    suspendButton_ = NewImageButton("btPause", ":/Resource/Image/Suspend.png", 31, buttonBox);
    downloadButton_ = NewImageButton("btDL", ":/Resource/Image/Download.png", 31, buttonBox);
    refreshNewButton_ = NewImageButton("btRefreshNew", ":/Resource/Image/RefreshNew.png", 32, buttonBox);
    refreshButton_ = NewImageButton("btRefresh", ":/Resource/Image/Refresh.png", 31, buttonBox);
    for (QPushButton* button :
         {playButton_, forceDownloadButton_, suspendButton_, downloadButton_, refreshNewButton_, refreshButton_}) {
        if (button != playButton_) {
            button->setMinimumSize(32, 32);
        }
        buttonLayout->addWidget(button);
    }
    stateLayout->addWidget(buttonBox, 0, 5);

    // The filters, in a group that collapses to its first line.
    filterGroup_ = NewNamed<QGroupBox>("grpFiltering", filterArea_);
    filterGroup_->setGeometry(0, 83, 671, 161);
    auto* groupTop = NewNamed<QWidget>("layoutWidget", filterGroup_);
    groupTop->setGeometry(11, 6, 651, 39);
    auto* groupTopLayout = NewNamed<QHBoxLayout>("horizontalLayout_2", groupTop);
    groupTopLayout->setContentsMargins(0, 0, 0, 0);
    filterCheckBox_ = NewNamed<QCheckBox>("chkGroup", groupTop);
    groupTopLayout->addWidget(filterCheckBox_);
    groupTopLayout->addStretch();
    updateButton_ = NewNamed<QPushButton>("btUpdate", groupTop);
    updateButton_->setMinimumSize(89, 32);
    groupTopLayout->addWidget(updateButton_);

    auto* dateRow = NewNamed<QWidget>("layoutWidget1", filterGroup_);
    dateRow->setGeometry(23, 44, 551, 37);
    auto* dateLayout = NewNamed<QHBoxLayout>("horizontalLayout", dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(NewNamed<QLabel>("lbUploadDate", dateRow));
    fromCheckBox_ = NewNamed<QCheckBox>("chkFrom", dateRow);
    dateLayout->addWidget(fromCheckBox_);
    fromDateEdit_ = NewDateEdit("calFrom", dateRow);
    dateLayout->addWidget(fromDateEdit_);
    auto* between = NewNamed<QLabel>("label", dateRow);
    between->setAlignment(Qt::AlignCenter);
    between->setText(Text("～"));
    dateLayout->addWidget(between);
    toCheckBox_ = NewNamed<QCheckBox>("chkTo", dateRow);
    dateLayout->addWidget(toCheckBox_);
    toDateEdit_ = NewDateEdit("calTo", dateRow);
    dateLayout->addWidget(toDateEdit_);
    dateLayout->addStretch();

    auto* listRows = NewNamed<QWidget>("layoutWidget2", filterGroup_);
    listRows->setGeometry(23, 84, 641, 68);
    auto* listLayout = NewNamed<QGridLayout>("gridLayout_2", listRows);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(NewNamed<QLabel>("lblUser", listRows), 0, 0);
    userCombo_ = NewNamed<QComboBox>("cbUsr", listRows);
    listLayout->addWidget(userCombo_, 0, 1, 1, 2);
    auto* gap = NewNamed<QWidget>("widget", listRows);
    gap->setFixedWidth(25);
    listLayout->addWidget(gap, 0, 3);
    listLayout->addWidget(NewNamed<QLabel>("lblMedia", listRows), 0, 4);
    mediaCombo_ = NewNamed<QComboBox>("cbMedia", listRows);
    listLayout->addWidget(mediaCombo_, 0, 5);
    // Their entries come with each page, after the panel first showed: they
    // grow to the widest entry instead of keeping the width of "All".
    for (QComboBox* combo : {userCombo_, mediaCombo_}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    listLayout->setColumnStretch(8, 1);
    listLayout->addWidget(NewNamed<QLabel>("lblSortOrder", listRows), 1, 0);
    sortOrderCombo_ = NewNamed<QComboBox>("cbOrder", listRows);
    listLayout->addWidget(sortOrderCombo_, 1, 1, 1, 2);

    thumbnailLabel_ = NewNamed<QLabel>("lblShotThumbnail", filterArea_);
    thumbnailLabel_->setGeometry(690, 0, 211, 251);

    table_ = NewNamed<CustomTableView>("tblShot", this);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setShowGrid(false);
    table_->verticalHeader()->hide();
    layout->addWidget(table_);

    QWidget* const tabOrder[] = {
        pageCombo_,      statusCombo_,   statusModeCheckBox_, playButton_,     forceDownloadButton_, suspendButton_,
        downloadButton_, refreshButton_, refreshNewButton_,   filterCheckBox_, fromCheckBox_,        fromDateEdit_,
        toCheckBox_,     toDateEdit_,    userCombo_,          sortOrderCombo_, mediaCombo_,          updateButton_};
    for (size_t i = 1; i < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
}

void StatusMonitorPanel::InitializeView() {
    InstallComboToolTips(this);
    forceDownloadButton_->setEnabled(false);

    const std::pair<const char*, const char*> labels[] = {
        {"lblTotalShots", "TotalShots"},
        {"lblPage", "Page"},
        {"lblDisplayShotRange", "DisplayShotRange"},
        {"lblUser", "User"},
        {"lblMedia", "Media"},
        {"lblSortOrder", "SortOrder"},
        {"lblShotStatus", "ShotStatus"},
        {"lbUploadDate", "UploadDate"},
    };
    for (const auto& [name, id] : labels) {
        findChild<QLabel*>(QString::fromLatin1(name))->setText(Text(id) + QStringLiteral(":"));
    }
    shotCountLabel_->setText(Text("0"));
    storageCaptionLabel_->setText(Text("Storage:"));
    fromCheckBox_->setText(Text("FROM"));
    toCheckBox_->setText(Text("TO"));
    filterCheckBox_->setText(Text("Filtering"));
    updateButton_->setText(Text("Update"));
    statusModeCheckBox_->setText(Text("Status Mode"));

    model_ = new ShotListModel(this);
    table_->setModel(model_);
    for (int column = 0; column < ShotListModel::kColumnCount; ++column) {
        if (kColumnWidths[column] > 0) {
            table_->setColumnWidth(column, kColumnWidths[column]);
        }
    }
    WidenColumnsToHeaderTexts(table_, Text("ShotListColumn.Descending"));

    for (QComboBox* combo : {userCombo_, mediaCombo_}) {
        FillComboBox(combo, {Text("All")}, false);
    }
    for (const SortOrder& order : kSortOrders) {
        sortOrderCombo_->addItem(Text(order.textId), order.code);
    }
    for (const StateItem& item : kStateItems) {
        statusCombo_->addItem(Text(item.textId), static_cast<int>(item.status));
    }
    for (QComboBox* combo : {userCombo_, mediaCombo_, sortOrderCombo_, statusCombo_}) {
        combo->setCurrentIndex(0);
    }
    for (QDateEdit* edit : {fromDateEdit_, toDateEdit_}) {
        edit->setDate(QDate::currentDate());
        edit->setEnabled(false);
    }

    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName(QStringLiteral("contextMenu"));
    contextMenu_->addAction(Text("ContextMenu.OpenFolder"));
    contextMenu_->addAction(Text("ContextMenu.EditMetadata"));

    // The selection keeps its colour when the table loses focus.
    QPalette palette = table_->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    table_->setPalette(palette);

    MakeButtonStyleSheet(playButton_, "Play");
    MakeButtonStyleSheet(downloadButton_, "Download");
    MakeButtonStyleSheet(forceDownloadButton_, "ForceDownload");
    MakeButtonStyleSheet(suspendButton_, "Suspend");
    MakeButtonStyleSheet(refreshButton_, "Refresh");
    MakeButtonStyleSheet(refreshNewButton_, "RefreshNew");
    // The buttons show only icons: their tooltips say what they do.
    const std::pair<QPushButton*, const char*> toolTips[] = {
        {playButton_, "ToolTip.ShotPreview"},       {forceDownloadButton_, "ToolTip.ShotDownloadAgain"},
        {suspendButton_, "ToolTip.SuspendShotDownload"}, {downloadButton_, "ToolTip.ShotDownload"},
        {refreshButton_, "ToolTip.ShotListRefresh"}, {refreshNewButton_, "ToolTip.ShotListRefresh"},
    };
    for (const auto& [button, id] : toolTips) {
        button->setToolTip(Text(id));
    }

    table_->SetFileListProvider([this](QList<QString>& paths) { CollectDragFiles(paths); });
    RebuildFilterSummary();
    filterGroup_->setToolTip(PlainToolTip(filterSummary_));
    RequestToWidgets();
    ClearSortMark();
    table_->horizontalHeader()->setSortIndicatorShown(false);
}

void StatusMonitorPanel::ConnectWidgets() {
    filterAreaHeight_ = filterArea_->minimumHeight();
    filterGroupHeight_ = filterGroup_->height();
    thumbnailHeight_ = thumbnailLabel_->height();
    connect(filterCheckBox_, &QCheckBox::clicked, this, &StatusMonitorPanel::ApplyFilterCollapse);
    connect(fromCheckBox_, &QCheckBox::clicked, this,
            [this] { fromDateEdit_->setEnabled(fromCheckBox_->isChecked()); });
    connect(toCheckBox_, &QCheckBox::clicked, this, [this] { toDateEdit_->setEnabled(toCheckBox_->isChecked()); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &StatusMonitorPanel::ShowThumbnail);
    connect(updateButton_, &QPushButton::clicked, this, &StatusMonitorPanel::ApplyFilters);
    connect(pageCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        request_.page = index + 1;
        PostRequest(false);
        ClearSortMark();
    });
    connect(statusCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        ApplyStateFilter();
        ClearSortMark();
    });
    connect(downloadButton_, &QPushButton::clicked, this, [this] { StartDownloads(true); });
    connect(forceDownloadButton_, &QPushButton::clicked, this, [this] { StartDownloads(false); });
    connect(suspendButton_, &QPushButton::clicked, this, &StatusMonitorPanel::SuspendDownloads);
    connect(playButton_, &QPushButton::clicked, this, [this] {
        const std::vector<int> rows = SelectedRows();
        Preview(rows.empty() ? -1 : rows.front());
    });
    for (QPushButton* refresh : {refreshButton_, refreshNewButton_}) {
        connect(refresh, &QPushButton::clicked, this, [this] {
            PostRequest(false);
            ClearSortMark();
        });
    }
    connect(statusModeCheckBox_, &QCheckBox::clicked, this, &StatusMonitorPanel::ApplyStatusMode);
    connect(table_, &QAbstractItemView::doubleClicked, this, [this] { Preview(table_->currentIndex().row()); });
    connect(table_, &QAbstractItemView::pressed, this, &StatusMonitorPanel::UpdateForceDownloadButton);
    connect(table_, &QWidget::customContextMenuRequested, this, &StatusMonitorPanel::ShowContextMenu);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, &StatusMonitorPanel::SortByColumn);
    const QList<QAction*> actions = contextMenu_->actions();
    connect(actions[0], &QAction::triggered, this, [this] { OpenFolder(GetSelectedRows(table_)); });
    connect(actions[1], &QAction::triggered, this, [this] { EditMetadata(GetSelectedRows(table_)); });
}

// ---- What the view controller tells the panel ----

void StatusMonitorPanel::SetTotalShotCount(int totalShotCount) {
    const int previousIndex = pageCombo_->currentIndex();
    shotCountLabel_->setText(QString::number(totalShotCount));

    // Rebuilding the pages is no choice of the user: it posts nothing.
    const QSignalBlocker blocker(pageCombo_);
    int index = 0;
    if (totalShotCount < 1) {
        pageCombo_->clear();
        pageCombo_->setEnabled(false);
    } else {
        pageCombo_->setEnabled(true);
        const int pages = std::max(1, totalShotCount / kShotsPerPage + (totalShotCount % kShotsPerPage != 0 ? 1 : 0));
        pageCombo_->clear();
        for (int page = 1; page <= pages; ++page) {
            pageCombo_->addItem(QString::number(page));
        }
        index = std::min(pages - 1, std::max(previousIndex, 0));
        pageCombo_->setCurrentIndex(index);
    }
    shotRangeLabel_->setText(totalShotCount < 1
                                 ? QStringLiteral("0 - 0")
                                 : QStringLiteral("%1 - %2")
                                       .arg(index * kShotsPerPage + 1)
                                       .arg(std::min(index * kShotsPerPage + kShotsPerPage, totalShotCount)));
}

void StatusMonitorPanel::SetDriveStoragePath(const std::string& path) {
    QString text = QStringLiteral("-- / -- GB");
    if (!path.empty()) {
        const QStorageInfo storage(QString::fromStdString(path));
        if (storage.isValid()) {
            // Decimal gigabytes, as drives are sold.
            const float free = static_cast<float>(storage.bytesAvailable()) / 1000.0f / 1000.0f / 1000.0f;
            const float total = static_cast<float>(storage.bytesTotal()) / 1000.0f / 1000.0f / 1000.0f;
            text = QString::asprintf("%.02f / %.02f GB", static_cast<double>(free), static_cast<double>(total));
            const QString style =
                free < 1.0f ? QStringLiteral("QLabel { color : red; }") : QStringLiteral("QLabel { color : white; }");
            storageLabel_->setStyleSheet(style);
            storageCaptionLabel_->setStyleSheet(style);
        }
    }
    storageLabel_->setText(text);
}

void StatusMonitorPanel::ResetShotListPage() {
    pageCombo_->setCurrentIndex(0);
    request_.page = 1;
    PostRequest(false);
}

void StatusMonitorPanel::AddShot(const std::vector<ShotInfo>& shotList) {
    for (const ShotInfo& shot : shotList) {
        AddOneShot(shot);
    }
    RefreshUserAndMediaLists();
}

void StatusMonitorPanel::AddShot(const ShotInfo& shotInfo) {
    AddOneShot(shotInfo);
    RefreshUserAndMediaLists();
}

void StatusMonitorPanel::AddOneShot(const ShotInfo& shotInfo) {
    shotList_.push_back(shotInfo);
    const int filter = statusCombo_->currentData().toInt();
    if (filter != 0 && filter != static_cast<int>(shotInfo.status)) {
        return;
    }
    rowByShotNum_[shotInfo.shotNum] = model_->rowCount();
    model_->AppendRow(shotInfo);
}

void StatusMonitorPanel::ClearShotList() {
    shotList_.clear();
    rowByShotNum_.clear();
    model_->ClearRows();
    RefreshUserAndMediaLists();
    SetRefreshState(false);
}

void StatusMonitorPanel::SetUpdateEnable(bool enable) {
    for (QWidget* widget :
         std::initializer_list<QWidget*>{updateButton_, refreshButton_, refreshNewButton_, mediaCombo_, userCombo_}) {
        widget->setEnabled(enable);
    }
    refreshButton_->setProperty("lock", enable ? 0 : 1);
    if (!enable) {
        ClearSortMark();
    }
}

ShotInfo* StatusMonitorPanel::FindShot(int shotNum) {
    const auto found = std::find_if(shotList_.begin(), shotList_.end(),
                                    [shotNum](const ShotInfo& shot) { return shot.shotNum == shotNum; });
    return found == shotList_.end() ? nullptr : &*found;
}

int StatusMonitorPanel::RowOf(int shotNum) const {
    const auto found = rowByShotNum_.find(shotNum);
    if (found == rowByShotNum_.end() || found->second < 0 || found->second >= model_->rowCount()) {
        return -1;
    }
    return found->second;
}

// change(shot) runs on the panel's record and on the model's row; true when
// the shot has a row.
template <class Change>
bool StatusMonitorPanel::ChangeShot(int shotNum, Change change) {
    if (ShotInfo* shot = FindShot(shotNum)) {
        change(*shot);
    }
    const int row = RowOf(shotNum);
    if (row < 0) {
        return false;
    }
    change(model_->Row(row));
    model_->RefreshRow(row);
    return true;
}

bool StatusMonitorPanel::SetShotStatus(int shotNum, ShotStatus status) {
    if (status != ShotStatus::Requested) {
        forceDownloadShots_.erase(shotNum);
    }
    return ChangeShot(shotNum, [status](ShotInfo& shot) { shot.status = status; });
}

bool StatusMonitorPanel::GetShotStatus(int shotNum, ShotStatus& status) {
    const ShotInfo* shot = FindShot(shotNum);
    if (shot == nullptr) {
        return false;
    }
    status = shot->status;
    return true;
}

bool StatusMonitorPanel::SetShotDownloadProgress(int shotNum, int totalClips, int downloadedClips, float progress,
                                                 int speed, int remainTime) {
    // The panel's record and the row take the same values, so that a row
    // rebuilt from the record by a sort or a filter shows what it showed.
    return ChangeShot(shotNum, [=](ShotInfo& shot) {
        shot.totalClips = totalClips;
        shot.downloadedClips = downloadedClips;
        shot.progress = progress;
        shot.speed = speed;
        shot.remainTime = remainTime;
    });
}

void StatusMonitorPanel::SetShotPublished(int shotNum, bool isPublished) {
    ChangeShot(shotNum, [isPublished](ShotInfo& shot) { shot.isPublished = isPublished; });
}

void StatusMonitorPanel::UpdateShotMetadata(int shotNum, const ShotMetadataUpdateInfo& updateInfo) {
    ChangeShot(shotNum, [&updateInfo](ShotInfo& shot) { ApplyMetadataUpdate(updateInfo, shot.metadata); });
}

void StatusMonitorPanel::UpdateShotMetadata(int shotNum, const ShotMetadata& metadata) {
    ChangeShot(shotNum, [&metadata](ShotInfo& shot) { shot.metadata = metadata; });
}

void StatusMonitorPanel::UpdateShotThumbnail(int shotNum, const std::string& fileName) {
    ChangeShot(shotNum, [&fileName](ShotInfo& shot) { shot.thumbnailPath = fileName; });
}

void StatusMonitorPanel::SetRefreshState(bool isNew) {
    refreshButton_->setVisible(!isNew);
    refreshNewButton_->setVisible(isNew);
}

void StatusMonitorPanel::SetForceDownloadButtonEnable(bool isEnable) {
    if (!isEnable) {
        forceDownloadButton_->setEnabled(false);
    } else if (!statusModeCheckBox_->isChecked()) {
        forceDownloadButton_->setEnabled(true);
    }
}

// ---- Requests and filters ----

void StatusMonitorPanel::PostRequest(bool readWidgets) {
    if (readWidgets) {
        WidgetsToRequest();
    } else {
        RequestToWidgets();  // drops edits not applied yet
    }
    AppController().RequestShotListUpdate(request_);
    LogInfo("Update button clicked.");
}

void StatusMonitorPanel::RequestToWidgets() {
    fromCheckBox_->setChecked(request_.isStartDateEnabled);
    fromDateEdit_->setEnabled(request_.isStartDateEnabled);
    fromDateEdit_->setDate(DateOf(request_.startDate));
    toCheckBox_->setChecked(request_.isEndDateEnabled);
    toDateEdit_->setEnabled(request_.isEndDateEnabled);
    toDateEdit_->setDate(DateOf(request_.endDate));
    const auto select = [](QComboBox* combo, const std::string& text) {
        const int index = text.empty() ? 0 : combo->findText(QString::fromStdString(text));
        combo->setCurrentIndex(std::max(index, 0));
    };
    select(userCombo_, request_.user);
    select(mediaCombo_, request_.media);
    sortOrderCombo_->setCurrentIndex(sortOrderCombo_->findData(CodeOfSort(request_.sortKey, request_.sortOrder)));
}

void StatusMonitorPanel::WidgetsToRequest() {
    request_.isStartDateEnabled = fromCheckBox_->isChecked();
    request_.startDate = DayOf(fromDateEdit_->date());
    request_.isEndDateEnabled = toCheckBox_->isChecked();
    request_.endDate = DayOf(toDateEdit_->date());
    const auto chosen = [](const QComboBox* combo) {
        return combo->currentIndex() < 1 ? std::string() : combo->currentText().toStdString();
    };
    request_.user = chosen(userCombo_);
    request_.media = chosen(mediaCombo_);
    std::tie(request_.sortKey, request_.sortOrder) = SortOfCode(sortOrderCombo_->currentData().toInt());
}

void StatusMonitorPanel::ApplyFilters() {
    if (fromCheckBox_->isChecked() && toCheckBox_->isChecked() && fromDateEdit_->date() > toDateEdit_->date()) {
        ShowErrorMessage(this, Text("ApplicationInfoSettingDateErrorMsg"));
        return;
    }
    PostRequest(true);
    pageCombo_->setCurrentIndex(0);
    request_.page = 1;
    PostRequest(false);
    RebuildFilterSummary();
    filterGroup_->setToolTip(PlainToolTip(filterSummary_));
    ClearSortMark();
}

void StatusMonitorPanel::ClearSortMark() {
    model_->SetSortIndicator(0, 0);
    table_->horizontalHeader()->viewport()->update();
}

void StatusMonitorPanel::RefreshUserAndMediaLists() {
    RefreshComboFromShots(userCombo_, &ShotMetadata::author, request_.user);
    RefreshComboFromShots(mediaCombo_, &ShotMetadata::media, request_.media);
}

void StatusMonitorPanel::RefreshComboFromShots(QComboBox* comboBox, std::string ShotMetadata::*field,
                                               const std::string& requested) {
    std::set<std::string> texts;
    for (const ShotInfo& shot : shotList_) {
        if (!(shot.metadata.*field).empty()) {
            texts.insert(shot.metadata.*field);
        }
    }
    if (texts.empty() && !requested.empty()) {
        texts.insert(requested);
    }
    QStringList items{Text("All")};
    for (const std::string& text : texts) {
        items.append(QString::fromStdString(text));
    }
    FillComboBox(comboBox, items, true);
    const int index = requested.empty() ? 0 : comboBox->findText(QString::fromStdString(requested));
    comboBox->setCurrentIndex(std::max(index, 0));
}

std::vector<ShotInfo> StatusMonitorPanel::FilteredShots() const {
    const int filter = statusCombo_->currentData().toInt();
    std::vector<ShotInfo> shots;
    std::copy_if(shotList_.begin(), shotList_.end(), std::back_inserter(shots),
                 [filter](const ShotInfo& shot) { return filter == 0 || static_cast<int>(shot.status) == filter; });
    return shots;
}

void StatusMonitorPanel::ShowRows(const std::vector<ShotInfo>& shots) {
    rowByShotNum_.clear();
    for (size_t row = 0; row < shots.size(); ++row) {
        rowByShotNum_[shots[row].shotNum] = static_cast<int32_t>(row);
    }
    model_->ClearRows();
    model_->SetRows(shots);
}

void StatusMonitorPanel::ApplyStateFilter() {
    ShowRows(FilteredShots());
    SetRefreshState(false);
}

void StatusMonitorPanel::SortByColumn(int column) {
    if (!updateButton_->isEnabled() || column < kFirstSortableColumn) {
        return;
    }
    int32_t order = 2;
    if (column != headerSortColumn_) {
        table_->horizontalHeader()->reset();
    } else {
        order = headerSortOrder_ == 2 ? 1 : 2;
    }
    headerSortOrder_ = order;
    headerSortColumn_ = column;

    std::vector<ShotInfo> shots = FilteredShots();
    if (shots.empty()) {
        return;
    }
    model_->SetSortIndicator(column, order);
    if (order == 1) {
        std::sort(shots.begin(), shots.end(),
                  [column](const ShotInfo& a, const ShotInfo& b) { return ShotListModel::LessInColumn(column, a, b); });
    } else {
        std::sort(shots.begin(), shots.end(),
                  [column](const ShotInfo& a, const ShotInfo& b) { return ShotListModel::LessInColumn(column, b, a); });
    }
    ShowRows(shots);
}

// ---- Actions on the selected shots ----

std::vector<int> StatusMonitorPanel::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    return rows;
}

void StatusMonitorPanel::StartDownloads(bool resume) {
    if (!resume) {
        LogInfo("Force download button clicked.");
        if (!ConfirmYesNo(this, Text("ForceDownloadConfirmMsg"))) {
            return;
        }
    } else {
        LogInfo("Download button clicked.");
    }
    // The settings messages are told once a click; after one of them no
    // further message of the three kinds.
    bool settingsMessageShown = false;
    for (const int row : SelectedRows()) {
        const ShotInfo& shot = model_->Row(row);
        if (ShotListModel::IsPlaceholder(shot)) {
            continue;
        }
        const int32_t shotNum = shot.shotNum;
        if (!resume) {
            if (shot.status != ShotStatus::Error || forceDownloadShots_.count(shotNum) != 0) {
                continue;
            }
            forceDownloadShots_.insert(shotNum);
        }
        const HRESULT result = AppController().StartShotDownload(shotNum, resume);
        if (!FAILED(result)) {
            continue;
        }
        // A download that did not start must not block the next force download.
        forceDownloadShots_.erase(shotNum);
        if (!settingsMessageShown) {
            if (result == CORVANE_E_NETWORK_SETTINGS) {
                ShowErrorMessage(this, Text("AutoDownloadNetworkSettingErrorMsg"));
                settingsMessageShown = true;
            } else if (result == CORVANE_E_SETTINGS_REFUSED) {
                ShowErrorMessage(this, Text("AutoDownloadAppSettingErrorMsg"));
                settingsMessageShown = true;
            } else if (result == CORVANE_E_DIRECTORY_NOT_WRITABLE) {
                ShowErrorMessage(this, Text("AutoDownloadInvalidDirErrorMsg"));
            }
        }
        RefreshMainWindowDownloadButton();
    }
}

void StatusMonitorPanel::RefreshMainWindowDownloadButton() {
    // After the click handler has finished; the window may be gone by then.
    QPointer<MainWindow> window = qobject_cast<MainWindow*>(TopLevelWidget());
    if (window) {
        QMetaObject::invokeMethod(
            window, [window] { window->UpdateDownloadButtonState(); }, Qt::QueuedConnection);
    }
}

void StatusMonitorPanel::SuspendDownloads() {
    LogInfo("Download suspend button clicked.");
    for (const int row : SelectedRows()) {
        const ShotInfo& shot = model_->Row(row);
        if (!ShotListModel::IsPlaceholder(shot) &&
            (shot.status == ShotStatus::Requested || shot.status == ShotStatus::Downloading)) {
            AppController().SuspendShotDownload(shot.shotNum);
        }
    }
}

void StatusMonitorPanel::UpdateForceDownloadButton() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        forceDownloadButton_->setEnabled(false);
        return;
    }
    const bool anyError =
        std::any_of(rows.begin(), rows.end(), [this](int row) { return model_->Row(row).status == ShotStatus::Error; });
    if (AppController().IsDownloadRunning() && anyError) {
        if (!statusModeCheckBox_->isChecked()) {
            forceDownloadButton_->setEnabled(true);
        }
        return;
    }
    forceDownloadButton_->setEnabled(false);
}

void StatusMonitorPanel::ApplyStatusMode() {
    const bool enabled = !statusModeCheckBox_->isChecked();
    for (QPushButton* button : {downloadButton_, suspendButton_, playButton_}) {
        button->setEnabled(enabled);
    }
}

void StatusMonitorPanel::OpenFolder(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    const ShotInfo& shot = model_->Row(row);
    std::string path;
    if (AppController().GetShotDirectoryPath(shot.shotNum, path) == S_OK) {
        OpenLocalPath(path);
    } else if (!shot.folderPath.empty()) {
        OpenLocalPath(shot.folderPath);
    } else {
        ShowErrorMessage(this, Text("CannotOpenDirectoryErrorMsg"));
    }
}

void StatusMonitorPanel::EditMetadata(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    MetaDataEditDialog dialog(model_->Row(row).shotNum, AppController(), this);
    dialog.exec();
}

void StatusMonitorPanel::Preview(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    const ShotInfo& shot = model_->Row(row);
    if (ShotListModel::IsPlaceholder(shot) || shot.metadata.streamURL.empty()) {
        return;
    }
    LogInfo("Shot preview button clicked.");
    // Only a web address is played; anything else opens nothing.
    if (const std::optional<QUrl> url = StreamUrlForPreview(shot.metadata.streamURL)) {
        OpenPreviewPage(TemporaryFolder(), shot.globalClipID, *url);
    }
}

void StatusMonitorPanel::ShowThumbnail() {
    const int row = GetSelectedRows(table_);
    if (row < 0) {
        thumbnailLabel_->setPixmap(QPixmap());
    } else {
        SetScaledPixmap(thumbnailLabel_, model_->Row(row).thumbnailPath);
    }
}

void StatusMonitorPanel::ShowContextMenu(const QPoint& position) {
    const int current = table_->currentIndex().row();
    if (GetSelectedRows(table_) < 0 || current < 0 || current >= model_->rowCount() ||
        ShotListModel::IsPlaceholder(model_->Row(current))) {
        return;
    }
    contextMenu_->popup(table_->viewport()->mapToGlobal(position));
}

void StatusMonitorPanel::CollectDragFiles(QList<QString>& paths) {
    for (const int row : SelectedRows()) {
        std::vector<std::string> files;
        AppController().GetShotClipFilePaths(model_->Row(row).shotNum, files);
        for (const std::string& file : files) {
            const QString path = QString::fromStdString(file);
            if (QFile::exists(path)) {
                paths.append(path);
            }
        }
    }
}

// ---- The filter group ----

void StatusMonitorPanel::RebuildFilterSummary() {
    const QString noDate = QStringLiteral("----/--/--");
    filterSummary_ = (fromCheckBox_->isChecked() ? fromDateEdit_->text() : noDate) + QStringLiteral(" ~ ") +
                     (toCheckBox_->isChecked() ? toDateEdit_->text() : noDate) + QStringLiteral("\n") + Text("User") +
                     QStringLiteral(" : ") + userCombo_->currentText() + QStringLiteral("\n") + Text("Media") +
                     QStringLiteral(" : ") + mediaCombo_->currentText() + QStringLiteral("\n") + Text("SortOrder") +
                     QStringLiteral(" : ") + sortOrderCombo_->currentText();
}

void StatusMonitorPanel::ApplyFilterCollapse() {
    const bool expanded = filterCheckBox_->isChecked();
    const int shrink = expanded ? 0 : filterGroupHeight_ - kCollapsedGroupHeight;
    filterArea_->setMinimumHeight(filterAreaHeight_ - shrink);
    filterGroup_->resize(filterGroup_->width(), expanded ? filterGroupHeight_ : kCollapsedGroupHeight);
    thumbnailLabel_->resize(thumbnailLabel_->width(), thumbnailHeight_ - shrink);
    layout()->update();
    filterGroup_->setToolTip(expanded ? QString() : PlainToolTip(filterSummary_));
}

}  // namespace Corvane
