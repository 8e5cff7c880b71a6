/*
 * Shows the downloaded shots as a filtered, sorted table and turns buttons, menu, double clicks
 * and drags into controller calls. shotList_ holds the shots delivered so far, the model only the
 * rows to show: ShowShots rebuilds the rows through FilterShot and RowOrder, while AddShot and
 * SetShotStatus change single shots in both. request_ is the filter last sent; it also drives the
 * local filtering, so edits of dates, user, media or order count only after Update, whereas the
 * state filter acts at once. The form must be built, then filled, then connected, as each step
 * uses what the one before made.
 */
#include "app/view/DownloadMonitorPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStorageInfo>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "app/core/ConfigurationHelper.h"
#include "app/core/IAppController.h"
#include "app/core/ProgramFiles.h"
#include "app/core/SettingsFromConfiguration.h"
#include "app/view/CustomTableView.h"
#include "app/view/DownloadShotListModel.h"
#include "app/view/FormStyle.h"
#include "app/view/LocalPaths.h"
#include "app/view/MessageBox.h"
#include "app/view/PreviewPage.h"
#include "app/view/SortOrders.h"
#include "app/view/ViewController.h"
#include "app/view/WidgetHelpers.h"

namespace Corvane {

namespace {

QString Text(const char* id) { return QCoreApplication::translate("DownloadMonitorPanel", id); }

// Qt reads eight hex digits as alpha first: disabled texts are white at 0x77 of 0xFF, a little
// under half opaque.
const QString kPanelStyleRules = QStringLiteral("*:disabled { color: #77FFFFFF; }\n");
const QString kNoDate = QStringLiteral("----/--/--");
const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

// Returns a reference into the shot, so the result must not outlive it. Key 1, which the
// constructor requests, has no case of its own and sorts by upload date, as does any other key not
// listed.
const std::string& SortText(const ShotInfo& shot, int32_t sortKey) {
    switch (sortKey) {
        case 2:
            return shot.metadata.startTC;
        case 3:
            return shot.metadata.duration;
        case 4:
            return shot.metadata.userClipName;
        default:
            return shot.uploadDate;
    }
}

// The order of a sort-order code; none for code 0 or an unknown one. Texts
// compare up to their first zero byte, by unsigned byte.
DownloadShotListModel::RowLess SortOrderLess(int code) {
    const SortOrder* order = SortOrderOfCode(code);
    if (order == nullptr) {
        return {};
    }
    // Copied out of the table entry so that the returned function holds plain values and no
    // pointer.
    const int32_t key = order->sortKey;
    const bool descending = order->sortOrder == 2;
    return [key, descending](const ShotInfo& a, const ShotInfo& b) {
        // This is a comparison of text, not of numbers: "10" comes before "9". Equal texts answer
        // false in both directions, which a sort needs from its less-than function; turning the
        // ascending answer round with a plain "not" would break that.
        const int compared = std::strcmp(SortText(a, key).c_str(), SortText(b, key).c_str());
        return descending ? compared > 0 : compared < 0;
    };
}

// Whether the choice combo box offers the value beside its first item, "All"
// (an empty value needs no choice).
bool IsChoice(const QComboBox* comboBox, const std::string& value) {
    if (value.empty()) return true;
    const QString text = QString::fromStdString(value);
    for (int item = 1; item < comboBox->count(); ++item) {
        if (comboBox->itemText(item) == text) return true;
    }
    return false;
}

// The state filter's choices: item data, text id.
struct StateChoice {
    int data;
    const char* textId;
};
// The numbers are what StateFilter returns and what the switch in FilterShot tests. A new choice
// needs a case there too, or it lets every state pass just as 0 does.
const StateChoice kStateChoices[] = {
    {0, "ShotStatus.None"},       {4, "ShotStatus.Combining"}, {5, "ShotStatus.Combined"},
    {8, "ShotStatus.Transcoded"}, {10, "ShotStatus.Error"},
};

// States in which a shot takes no combine or transcode request: requested,
// combining, transcode requested, transcoding and error.
bool IsBusyOrFailed(ShotStatus status) {
    // Bits 1, 4, 6, 7 and 10 are set. For a status of 4, 0x4D2 >> 4 is 0x4D, whose low bit is set,
    // so the answer is true; for 5 it is 0x26 and the answer is false. The bound of 10 is tested
    // first, which also keeps the shift below the 32 bits of the mask.
    constexpr uint32_t kMask = 0x4D2;
    const auto value = static_cast<uint32_t>(status);
    return value <= 10 && ((kMask >> value) & 1U) != 0;
}

// Such rows sit in the model beside real shots, so whatever acts on a shot (combine, transcode,
// delete, preview, the context menu) has to leave them out with this test.
bool IsPlaceholder(const ShotInfo& shot) { return shot.shotID == DownloadShotListModel::kPlaceholderShotId; }

QDate DateOf(const Model::DateTimeOffset& day) { return QDate(day.year, day.month, day.day); }

// Pieces of text between any of the delimiters; empty pieces are dropped.
std::vector<std::string> Split(const std::string& text, const char* delimiters) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of(delimiters, start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > start) {
            pieces.push_back(text.substr(start, stop - start));
        }
        // Steps over the delimiter. After the last piece stop is the text's size, so start ends up
        // one past it and the loop finishes; the same holds for a text that ends in a delimiter.
        start = stop + 1;
    }
    return pieces;
}

// The transcode format named by the configuration: data 1 HLS, 2 MP4, 3 MXF.
std::string ConfiguredTranscodeFormat(const quenna::logging::LoggerHelper& logger) {
    std::string format;
    // A read that throws is logged by the guard and goes no further, so the panel can still be
    // built; format then stays empty. Unlike RunConfigurationStep, this shows no message to the
    // user.
    quenna::config::GuardConfigurationAccess(logger.At(__FILE__, __LINE__), [&format] {
        format = GetTranscodeFormat();
    });
    return format;
}

// A layout without margins on a new widget at a fixed place in parent.
template <class Layout>
Layout* NewPlacedLayout(const char* widgetName, const char* layoutName, QWidget* parent, const QRect& geometry) {
    // The new widget is the layout's parent, so callers get only the layout back and reach the
    // widget through parentWidget() to create the row's controls in it.
    auto* area = NewNamed<QWidget>(widgetName, parent);
    area->setGeometry(geometry);
    auto* layout = NewNamed<Layout>(layoutName, area);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The temporary folder beside the program, where the preview pages go.
std::string TemporaryDirectory() {
    // filePath joins folder and name without a separator at the end, so the slash is added here.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(TempFolderName)).toStdString() +
           "/";
}

}  // namespace

DriveStorageText FormatDriveStorage(int64_t bytesAvailable, int64_t bytesTotal) {
    // Units are decimal, 1 GB being 1,000,000,000 bytes: 500,000,000 of 2,000,000,000 bytes give
    // "0.50 / 2.00 GB" and count as short. Shortness is judged before rounding, so 999,000,000
    // bytes read "1.00" and are still short, while exactly 1 GB is not.
    const float available = static_cast<float>(bytesAvailable) / 1000.0f / 1000.0f / 1000.0f;
    const float total = static_cast<float>(bytesTotal) / 1000.0f / 1000.0f / 1000.0f;
    return {QString::asprintf("%.02f / %.02f GB", static_cast<double>(available), static_cast<double>(total)),
            available < 1.0f};
}

std::optional<QDate> UploadDayOf(const std::string& uploadDate) {
    // "2024-05-01T10:20:30+09:00" splits into a date of three pieces and a time of five, and gives
    // 1 May 2024. The day is taken as written, with no conversion between time zones. A time of at
    // least three pieces must be there although its values are not used, so a bare date gives no
    // day.
    const std::vector<std::string> parts = Split(uploadDate, "T ");
    if (parts.size() < 2) {
        return std::nullopt;
    }
    const std::vector<std::string> date = Split(parts[0], "-/");
    if (date.size() < 3 || Split(parts[1], ":+-").size() < 3) {
        return std::nullopt;
    }
    try {
        // stoi throws invalid_argument for a piece that does not start with a number and
        // out_of_range for one too large; both are logic_errors and end as no day. Numbers that
        // form no real date, such as 30 February, are caught by isValid.
        const QDate day(std::stoi(date[0]), std::stoi(date[1]), std::stoi(date[2]));
        return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
}

DownloadMonitorPanel::DownloadMonitorPanel(ViewController* viewController, QWidget* parent)
    : PanelBase(PanelType::DownloadMonitor, viewController, parent) {
    // The first request names today at both ends and sorts by upload date, descending: key 1 falls
    // to the upload date in SortText, and 2 is the descending order in SortOrderLess.
    const QDate today = QDate::currentDate();
    request_.startDate = DayOfDate(today);
    request_.endDate = DayOfDate(today);
    request_.sortKey = 1;
    request_.sortOrder = 2;

    BuildForm();
    InitializeWidgets();
    SetFontPointSize(groupCheckBox_, 11);
    ConnectSignals();
    // The form starts collapsed. Setting a check box from code sends no clicked signal, so it is
    // sent by hand, and it must come after ConnectSignals, which makes the connection and stores
    // the sizes that the collapse computes with.
    emit groupCheckBox_->clicked(false);
    // Comes last because it reads the request back from the controls, which InitializeWidgets has
    // filled from request_.
    RequestShotListUpdate();
}

void DownloadMonitorPanel::BuildForm() {
    setObjectName(QStringLiteral("DownloadMonitorPanel"));
    resize(1000, 600);
    setWindowTitle(Text("DownloadMonitorPanel"));
    setStyleSheet(MakeFormStyleSheet(objectName()) + kPanelStyleRules);

    auto* layout = NewNamed<QVBoxLayout>("verticalLayout", this);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    filterArea_ = NewNamed<QWidget>("wgFilter", this);
    // The rows in this area are placed at fixed positions, so no layout reserves room for them.
    // The filter group ends at 83 + 161 = 244, within these 250; moving a row down means raising
    // this height as well.
    filterArea_->setMinimumHeight(250);

    auto* countLayout =
        NewPlacedLayout<QHBoxLayout>("layoutWidget_4", "horizontalLayout", filterArea_, QRect(0, 0, 801, 22));
    QWidget* countRow = countLayout->parentWidget();
    totalShotsLabel_ = NewNamed<QLabel>("lblTotalShots", countRow);
    shotCountLabel_ = NewNamed<QLabel>("lblShotCount", countRow);
    auto* spacer = NewNamed<QWidget>("widget", countRow);
    spacer->setMinimumWidth(10);
    storageCaptionLabel_ = NewNamed<QLabel>("lbDisplayStorage", countRow);
    storageCaptionLabel_->setText(Text("Storage:"));
    storageLabel_ = NewNamed<QLabel>("lbStorage", countRow);
    storageLabel_->setText(QStringLiteral("-- / -- GB"));
    for (QWidget* widget : {static_cast<QWidget*>(totalShotsLabel_), static_cast<QWidget*>(shotCountLabel_), spacer,
                            static_cast<QWidget*>(storageCaptionLabel_), static_cast<QWidget*>(storageLabel_)}) {
        countLayout->addWidget(widget);
    }

    auto* actionLayout =
        NewPlacedLayout<QHBoxLayout>("layoutWidget3", "horizontalLayout_5", filterArea_, QRect(0, 36, 661, 46));
    QWidget* actionRow = actionLayout->parentWidget();
    shotStatusLabel_ = NewNamed<QLabel>("lblShotStatus", actionRow);
    statusComboBox_ = NewNamed<QComboBox>("cbStatus", actionRow);
    transcodeComboBox_ = NewNamed<QComboBox>("cbTranscode", actionRow);
    transcodeComboBox_->setMinimumWidth(80);
    transcodeButton_ = NewNamed<QPushButton>("btTranscode", actionRow);
    transcodeButton_->setText(Text("Transcode"));
    transcodeButton_->setMinimumSize(90, 33);
    combineButton_ = NewNamed<QPushButton>("btCombine", actionRow);
    combineButton_->setText(Text("Combine"));
    combineButton_->setToolTip(Text("ToolTip.ClipCombine"));
    combineButton_->setMinimumSize(90, 33);
    combineButton_->setFlat(true);
    combineButton_->setIconSize(QSize(30, 30));
    // The picture is drawn as a background at the left edge, and the 33 pixels of padding keep the
    // text clear of it.
    combineButton_->setStyleSheet(
        QStringLiteral("background-image: url(:/Resource/Image/Combine_Bgd.png);\nbackground-repeat: no-repeat;\n"
                       "background-position: left center;\npadding-left: 33px;\ntext-align: left"));
    deleteButton_ = NewNamed<QPushButton>("btDelete", actionRow);
    deleteButton_->setText(Text("Delete"));
    deleteButton_->setMinimumSize(90, 33);
    for (QWidget* widget : std::initializer_list<QWidget*>{shotStatusLabel_, statusComboBox_, transcodeComboBox_,
                                                           transcodeButton_, combineButton_, deleteButton_}) {
        actionLayout->addWidget(widget);
    }

    filterGroup_ = NewNamed<QGroupBox>("grpFiltering", filterArea_);
    filterGroup_->setGeometry(0, 83, 671, 161);

    auto* dateLayout =
        NewPlacedLayout<QHBoxLayout>("layoutWidget1", "horizontalLayout_6", filterGroup_, QRect(23, 44, 551, 37));
    QWidget* dateRow = dateLayout->parentWidget();
    uploadDateLabel_ = NewNamed<QLabel>("lbUploadDate", dateRow);
    fromCheckBox_ = NewNamed<QCheckBox>("chkFrom", dateRow);
    fromCheckBox_->setText(Text("FROM"));
    fromDateEdit_ = NewNamed<QDateEdit>("calFrom", dateRow);
    auto* rangeLabel = NewNamed<QLabel>("label_4", dateRow);
    rangeLabel->setText(Text("\xEF\xBD\x9E"));
    rangeLabel->setAlignment(Qt::AlignCenter);
    toCheckBox_ = NewNamed<QCheckBox>("chkTo", dateRow);
    toCheckBox_->setText(Text("TO"));
    toDateEdit_ = NewNamed<QDateEdit>("calTo", dateRow);
    for (QDateEdit* edit : {fromDateEdit_, toDateEdit_}) {
        edit->setCalendarPopup(true);
        edit->setMinimumWidth(140);
        // Read with date(), never parsed from its text: the display format is fixed.
        edit->setDisplayFormat(kDateFormat);
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{uploadDateLabel_, fromCheckBox_, fromDateEdit_, rangeLabel,
                                                           toCheckBox_, toDateEdit_}) {
        dateLayout->addWidget(widget);
    }

    auto* choiceGrid =
        NewPlacedLayout<QGridLayout>("layoutWidget2", "gridLayout", filterGroup_, QRect(23, 84, 641, 68));
    QWidget* choiceArea = choiceGrid->parentWidget();
    userLabel_ = NewNamed<QLabel>("lblUser", choiceArea);
    userComboBox_ = NewNamed<QComboBox>("cbUsr", choiceArea);
    auto* gap = NewNamed<QWidget>("widget_9", choiceArea);
    gap->setMinimumWidth(24);
    mediaLabel_ = NewNamed<QLabel>("lblMedia", choiceArea);
    mediaComboBox_ = NewNamed<QComboBox>("cbMedia", choiceArea);
    sortOrderLabel_ = NewNamed<QLabel>("lblSortOrder", choiceArea);
    sortOrderComboBox_ = NewNamed<QComboBox>("cbOrder", choiceArea);
    choiceGrid->addWidget(userLabel_, 0, 0);
    choiceGrid->addWidget(userComboBox_, 0, 1, 1, 2);
    choiceGrid->addWidget(gap, 0, 3);
    choiceGrid->addWidget(mediaLabel_, 0, 4);
    choiceGrid->addWidget(mediaComboBox_, 0, 5);
    choiceGrid->addWidget(sortOrderLabel_, 1, 0);
    choiceGrid->addWidget(sortOrderComboBox_, 1, 1, 1, 2);

    auto* groupLayout =
        NewPlacedLayout<QHBoxLayout>("layoutWidget_2", "horizontalLayout_7", filterGroup_, QRect(11, 6, 651, 39));
    QWidget* groupRow = groupLayout->parentWidget();
    groupCheckBox_ = NewNamed<QCheckBox>("chkGroup", groupRow);
    groupCheckBox_->setText(Text("Filtering"));
    updateButton_ = NewNamed<QPushButton>("btUpdate", groupRow);
    updateButton_->setText(Text("Update"));
    updateButton_->setMinimumSize(90, 32);
    groupLayout->addWidget(groupCheckBox_);
    groupLayout->addWidget(updateButton_);

    thumbnailLabel_ = NewNamed<QLabel>("lblShotThumbnail", filterArea_);
    thumbnailLabel_->setGeometry(690, 2, 211, 251);
    layout->addWidget(filterArea_);

    table_ = NewNamed<CustomTableView>("tblShot", this);
    // With this policy a right click arrives as customContextMenuRequested, which ShowContextMenu
    // handles, instead of as a context menu event.
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The panel reads the selection through selectedRows(), which lists only rows selected in
    // full. With single cells selectable, a click would leave the buttons, the thumbnail and the
    // drag without a shot.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setShowGrid(false);
    table_->horizontalHeader()->setMinimumSectionSize(23);
    table_->horizontalHeader()->setDefaultSectionSize(43);
    layout->addWidget(table_);
}

void DownloadMonitorPanel::SetLabelTexts() {
    // The colon is added here and is not part of the translated texts, because UpdateFilterSummary
    // uses the texts for user, media and sort order with a separator of its own.
    const QString colon = QStringLiteral(":");
    totalShotsLabel_->setText(Text("TotalShots") + colon);
    userLabel_->setText(Text("User") + colon);
    mediaLabel_->setText(Text("Media") + colon);
    sortOrderLabel_->setText(Text("SortOrder") + colon);
    shotStatusLabel_->setText(Text("ShotStatus") + colon);
    uploadDateLabel_->setText(Text("UploadDate") + colon);
}

void DownloadMonitorPanel::InitializeWidgets() {
    InstallComboToolTips(this);
    SetLabelTexts();
    // "All" has to stay item 0 in both boxes: an index below 1 is read as no filter, and IsChoice
    // starts looking at item 1.
    userComboBox_->addItem(Text("All"));
    mediaComboBox_->addItem(Text("All"));

    model_ = new DownloadShotListModel(this);
    // setModel gives the table a new selection model, so this has to happen before ConnectSignals
    // connects to selectionChanged; a connection made earlier would hang on the old one.
    table_->setModel(model_);
    // One width per column, in column order. A new column needs an entry here: too few entries
    // still compile, and the last columns would then get width 0.
    const int widths[DownloadShotListModel::kColumnCount] = {60,  60,  60,  210, 210, 100, 100, 100, 110,
                                                             110, 100, 110, 120, 100, 140, 110, 120, 100,
                                                             150, 100, 100, 100, 100, 100, 100, 100, 100,
                                                             100, 100, 100, 100, 130, 130, 100};
    for (int column = 0; column < DownloadShotListModel::kColumnCount; ++column) {
        table_->setColumnWidth(column, widths[column]);
    }
    // The sort marks are translated with the status monitor's texts.
    WidenColumnsToHeaderTexts(table_, QCoreApplication::translate("StatusMonitorPanel", "ShotListColumn.Descending"));

    // Filled before ConnectSignals, so adding items and choosing the first one does not start a
    // refresh.
    for (const StateChoice& choice : kStateChoices) {
        statusComboBox_->addItem(Text(choice.textId), choice.data);
    }
    statusComboBox_->setCurrentIndex(0);
    for (const SortOrder& order : kSortOrders) {
        sortOrderComboBox_->addItem(Text(order.textId), order.code);
    }
    for (QDateEdit* edit : {fromDateEdit_, toDateEdit_}) {
        edit->setDate(QDate::currentDate());
        edit->setEnabled(false);
    }
    FillTranscodeFormat();

    contextMenu_ = new QMenu(this);
    QAction* openFolder = contextMenu_->addAction(Text("ContextMenu.OpenFolder"));
    // The row is looked up when the action is triggered, not when the menu opens, so it is the row
    // selected at that moment.
    connect(openFolder, &QAction::triggered, this, [this] { OpenShotFolder(GetSelectedRows(table_)); });

    // The selection keeps its colour when the table loses focus.
    QPalette palette = table_->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    table_->setPalette(palette);
    // Called by the table when a drag begins, so the files are those of the selection at that
    // time.
    table_->SetFileListProvider([this](QList<QString>& paths) { paths.append(DraggedFiles()); });

    // The summary is put together from the controls, so they must show the request first.
    RequestToWidgets();
    UpdateFilterSummary();
    // The empty table is in the request's order: shots that arrive before the first list keep it.
    ShowShotsSortedBy(0, 0);
    // The model keeps the sort mark, and ShowSortMark sets it; Qt's own arrow would be a second
    // mark that follows other rules.
    table_->horizontalHeader()->setSortIndicatorShown(false);
}

void DownloadMonitorPanel::FillTranscodeFormat() {
    const std::string format = ConfiguredTranscodeFormat(GetViewController()->Logger());
    const int32_t data = TranscodeFormatOfText(format);
    const char* const names[] = {"HLS", "MP4", "MXF"};
    // The box gets a single item, the configured format, whose data TranscodeSelectedShots sends
    // on. The data must lie between 1 and 3 to index the names: 2 reads names[1], "MP4". The item
    // is added to what is there, so a second call would leave two.
    transcodeComboBox_->addItem(QString::fromLatin1(names[data - 1]), data);
}

void DownloadMonitorPanel::ConnectSignals() {
    // The full sizes are stored before the first collapse; CollapseFilterGroup works from them and
    // not from the present sizes, so calling it twice with the same value changes nothing more.
    filterAreaMinimumHeight_ = filterArea_->minimumHeight();
    filterGroupSize_ = filterGroup_->size();
    thumbnailSize_ = thumbnailLabel_->size();
    // The collapsed group keeps 46 pixels, enough for the row with its check box and the Update
    // button, which ends at 6 + 39 = 45. From a height of 161 the step is 115, which takes the
    // filter area from 250 to 135 and the thumbnail from 251 to 136.
    collapseStep_ = filterGroupSize_.height() - 46;

    connect(groupCheckBox_, &QCheckBox::clicked, this, &DownloadMonitorPanel::CollapseFilterGroup);
    // clicked comes only from the user, not from setChecked, which is why RequestToWidgets enables
    // the date fields itself.
    connect(fromCheckBox_, &QCheckBox::clicked, fromDateEdit_, &QDateEdit::setEnabled);
    connect(toCheckBox_, &QCheckBox::clicked, toDateEdit_, &QDateEdit::setEnabled);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DownloadMonitorPanel::ShowSelectedThumbnail);
    connect(updateButton_, &QPushButton::clicked, this, &DownloadMonitorPanel::OnUpdateClicked);
    connect(statusComboBox_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        // The mark goes first because the refresh reads it through RowOrder; without it the rows
        // fall back to the requested order. The refresh works on the held shots and asks the
        // controller for nothing.
        ShowSortMark(0, 0);
        RefreshShotList();
    });
    connect(combineButton_, &QPushButton::clicked, this, &DownloadMonitorPanel::CombineSelectedShots);
    connect(transcodeButton_, &QPushButton::clicked, this, &DownloadMonitorPanel::TranscodeSelectedShots);
    connect(deleteButton_, &QPushButton::clicked, this, &DownloadMonitorPanel::DeleteErrorShots);
    connect(table_, &QTableView::doubleClicked, this, [this] {
        const QModelIndexList rows = table_->selectionModel()->selectedRows();
        if (!rows.isEmpty()) {
            OpenShotPreview(rows.first().row());
        }
    });
    connect(table_, &QWidget::customContextMenuRequested, this, &DownloadMonitorPanel::ShowContextMenu);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, &DownloadMonitorPanel::OnHeaderClicked);
}

void DownloadMonitorPanel::CollapseFilterGroup(bool expanded) {
    if (expanded) {
        filterArea_->setMinimumHeight(filterAreaMinimumHeight_);
        filterGroup_->resize(filterGroupSize_);
        thumbnailLabel_->resize(thumbnailSize_);
    } else {
        filterArea_->setMinimumHeight(filterAreaMinimumHeight_ - collapseStep_);
        filterGroup_->resize(filterGroupSize_.width(), filterGroupSize_.height() - collapseStep_);
        thumbnailLabel_->resize(thumbnailSize_.width(), thumbnailSize_.height() - collapseStep_);
    }
    if (layout() != nullptr) {
        layout()->update();
    }
    // Collapsed, the group hides the date, user, media and order controls, so the tooltip tells
    // what they are set to; expanded, they speak for themselves.
    filterGroup_->setToolTip(expanded ? QString() : PlainTextToolTip(filterSummary_));
}

void DownloadMonitorPanel::RequestToWidgets() {
    fromCheckBox_->setChecked(request_.isStartDateEnabled);
    fromDateEdit_->setEnabled(request_.isStartDateEnabled);
    toCheckBox_->setChecked(request_.isEndDateEnabled);
    toDateEdit_->setEnabled(request_.isEndDateEnabled);
    fromDateEdit_->setDate(DateOf(request_.startDate));
    toDateEdit_->setDate(DateOf(request_.endDate));
    const auto selectText = [](QComboBox* comboBox, const std::string& text) {
        // An empty text, or one the box does not offer, selects item 0, "All".
        const int found = text.empty() ? -1 : comboBox->findText(QString::fromStdString(text), Qt::MatchExactly);
        comboBox->setCurrentIndex(found < 0 ? 0 : found);
    };
    selectText(userComboBox_, request_.user);
    selectText(mediaComboBox_, request_.media);
    // findData answers -1 for a code that is not among the choices. The box then shows no choice,
    // and RequestShotListUpdate reads it back as code 0.
    sortOrderComboBox_->setCurrentIndex(sortOrderComboBox_->findData(SortOrderCodeOf(request_.sortKey, request_.sortOrder)));
}

void DownloadMonitorPanel::RequestShotListUpdate() {
    request_.isStartDateEnabled = fromCheckBox_->isChecked();
    request_.startDate = DayOfDate(fromDateEdit_->date());
    request_.isEndDateEnabled = toCheckBox_->isChecked();
    request_.endDate = DayOfDate(toDateEdit_->date());
    // An index below 1 is either "All" or no choice at all; both become an empty text, which
    // FilterShot takes as no restriction.
    request_.user = userComboBox_->currentIndex() < 1 ? std::string() : userComboBox_->currentText().toStdString();
    request_.media = mediaComboBox_->currentIndex() < 1 ? std::string() : mediaComboBox_->currentText().toStdString();
    // A code without an order sets key and direction to 0 instead of keeping the former ones.
    const SortOrder* order = SortOrderOfCode(sortOrderComboBox_->currentData().toInt());
    request_.sortKey = order != nullptr ? order->sortKey : 0;
    request_.sortOrder = order != nullptr ? order->sortOrder : 0;
    // The controller gets the same request that FilterShot and RowOrder use from now on, so shots
    // arriving one by one are judged by the filter of the list that was asked for.
    GetViewController()->AppController().RequestDownloadedShotListUpdate(request_);
}

void DownloadMonitorPanel::OnUpdateClicked() {
    // The range is checked only when both ends are in use. The same day at both ends is allowed
    // and means that one day. On the error request_ keeps its values, so the table goes on showing
    // the former filter.
    if (fromCheckBox_->isChecked() && toCheckBox_->isChecked() && fromDateEdit_->date() > toDateEdit_->date()) {
        ShowErrorMessage(this, Text("ApplicationInfoSettingDateErrorMsg"));
        return;
    }
    RequestShotListUpdate();
    UpdateFilterSummary();
    // The rows take the chosen order at once: shots that arrive before the
    // new list are put in their place in it.
    ShowShotsSortedBy(0, 0);
}

void DownloadMonitorPanel::UpdateFilterSummary() {
    const QString separator = QStringLiteral(" : ");
    const QChar lineFeed = QLatin1Char('\n');
    // An end that is not in use is shown as dashes: with only FROM ticked the first line reads
    // "2024/05/01 ~ ----/--/--".
    filterSummary_ = (fromCheckBox_->isChecked() ? fromDateEdit_->text() : kNoDate) + QStringLiteral(" ~ ") +
                     (toCheckBox_->isChecked() ? toDateEdit_->text() : kNoDate) + lineFeed + Text("User") + separator +
                     userComboBox_->currentText() + lineFeed + Text("Media") + separator +
                     mediaComboBox_->currentText() + lineFeed + Text("SortOrder") + separator +
                     sortOrderComboBox_->currentText();
    // User and media names come from the shots, and Qt shows a tooltip that looks like markup as
    // rich text, hence the plain-text helper.
    filterGroup_->setToolTip(PlainTextToolTip(filterSummary_));
}

// With no item chosen the data is an invalid QVariant, which converts to 0, the choice that
// filters nothing.
int DownloadMonitorPanel::StateFilter() const { return statusComboBox_->currentData().toInt(); }

bool DownloadMonitorPanel::FilterShot(const ShotInfo& shot) const {
    // Choices 4 and 10 test the present state, 5 and 8 the flags for a finished combine or
    // transcode. A combined shot that is now being transcoded therefore still passes choice 5.
    switch (StateFilter()) {
        case 4:
            if (shot.status != ShotStatus::Combining) {
                return false;
            }
            break;
        case 5:
            if (!shot.combineStatus) {
                return false;
            }
            break;
        case 8:
            if (!shot.transcodeStatus) {
                return false;
            }
            break;
        case 10:
            if (shot.status != ShotStatus::Error) {
                return false;
            }
            break;
        default:
            break;
    }
    if (request_.isStartDateEnabled || request_.isEndDateEnabled) {
        // The date is parsed only when a limit is in use. A shot whose upload date cannot be read
        // passes when neither limit is set and is left out as soon as one is.
        const std::optional<QDate> uploaded = UploadDayOf(shot.uploadDate);
        if (!uploaded) {
            return false;
        }
        // Both limits include their day: with 2024/05/01 at both ends, a shot uploaded on that day
        // passes.
        if (request_.isStartDateEnabled && *uploaded < DateOf(request_.startDate)) {
            return false;
        }
        if (request_.isEndDateEnabled && *uploaded > DateOf(request_.endDate)) {
            return false;
        }
    }
    // The filter compares with request_, not with the combo boxes, so a choice made there has no
    // effect until Update stores it. The match is exact, including upper and lower case.
    if (!request_.user.empty() && shot.metadata.author != request_.user) {
        return false;
    }
    return request_.media.empty() || shot.metadata.media == request_.media;
}

void DownloadMonitorPanel::UpdateShotList(const std::vector<ShotInfo>& shotList) {
    // Hidden shots are held too, which lets another state filter bring them back without a new
    // request.
    shotList_ = shotList;
    RefreshShotList();
}

void DownloadMonitorPanel::RefreshShotList() {
    RefillChoiceCombos();
    ShowShots();
}

void DownloadMonitorPanel::RefillChoiceCombos() {
    RefillChoiceCombo(userComboBox_, &ShotMetadata::author, request_.user, userComboPending_);
    RefillChoiceCombo(mediaComboBox_, &ShotMetadata::media, request_.media, mediaComboPending_);
}

void DownloadMonitorPanel::RefillChoiceCombo(QComboBox* comboBox, std::string ShotMetadata::*field,
                                             const std::string& requested, bool& pending) {
    // The set drops duplicates and sorts by byte value, so upper-case names come before lower-case
    // ones. Values are taken from all held shots, hidden ones included.
    std::set<std::string> values;
    for (const ShotInfo& shot : shotList_) {
        const std::string& value = shot.metadata.*field;
        if (!value.empty()) {
            values.insert(value);
        }
    }
    QStringList texts{Text("All")};
    for (const std::string& value : values) {
        texts.append(QString::fromStdString(value));
    }
    FillComboBox(comboBox, texts, true);
    // ClearShotList sets the flag. The first refill after it chooses the requested value again, or
    // "All" when no held shot has it, and clears the flag, so later refills leave the user's
    // choice to FillComboBox.
    if (pending) {
        const int found =
            requested.empty() ? -1 : comboBox->findText(QString::fromStdString(requested), Qt::MatchExactly);
        comboBox->setCurrentIndex(found < 0 ? 0 : found);
        pending = false;
    }
}

void DownloadMonitorPanel::ShowShots() {
    std::vector<ShotInfo> shown;
    std::copy_if(shotList_.begin(), shotList_.end(), std::back_inserter(shown),
                 [this](const ShotInfo& shot) { return FilterShot(shot); });
    // Taken before the rows are replaced, since row numbers point to other shots afterwards. The
    // selection is carried over by shot id; shots that are no longer shown drop out of it.
    const std::set<int64_t> selected = SelectedShotIds();
    model_->ReplaceRows(std::move(shown), RowOrder());
    SelectShots(selected);
    ShowShotCount();
}

DownloadShotListModel::RowLess DownloadMonitorPanel::RowOrder() const {
    DownloadShotListModel::RowLess requested = SortOrderLess(SortOrderCodeOf(request_.sortKey, request_.sortOrder));
    // The mark in the model decides the order, so it must be set before the rows are rebuilt.
    // Column 0 means that no header was chosen and the requested order applies alone.
    const int column = model_->SortMarkColumn();
    if (column == 0) {
        return requested;
    }
    const bool descending = model_->SortMarkOrder() == 2;
    // The marked column decides first. Shots equal in it keep the requested order in its own
    // direction: with a column sorted descending over the default request, shots with the same
    // value still show the latest upload first. When there is no requested order either, they
    // count as equal.
    return [column, descending, requested](const ShotInfo& a, const ShotInfo& b) {
        if (DownloadShotListModel::ColumnLess(column, a, b)) {
            return !descending;
        }
        if (DownloadShotListModel::ColumnLess(column, b, a)) {
            return descending;
        }
        return requested && requested(a, b);
    };
}

void DownloadMonitorPanel::ShowShotCount() { shotCountLabel_->setText(QString::number(model_->rowCount())); }

std::set<int64_t> DownloadMonitorPanel::SelectedShotIds() const {
    std::set<int64_t> ids;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        ids.insert(model_->Rows()[static_cast<size_t>(index.row())].shotID);
    }
    return ids;
}

void DownloadMonitorPanel::SelectShots(const std::set<int64_t>& shotIds) {
    if (shotIds.empty()) {
        return;
    }
    // All rows are collected and selected in one step, so selectionChanged does not run for each
    // row and load a thumbnail every time.
    QItemSelection selection;
    int firstRow = -1;
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (shotIds.count(model_->Rows()[static_cast<size_t>(row)].shotID) != 0) {
            selection.select(model_->index(row, 0), model_->index(row, DownloadShotListModel::kColumnCount - 1));
            firstRow = firstRow < 0 ? row : firstRow;
        }
    }
    if (firstRow >= 0) {
        // The current index is set with NoUpdate so that it does not touch the selection. It is
        // needed because ShowContextMenu opens nothing without a valid current index.
        table_->selectionModel()->setCurrentIndex(model_->index(firstRow, 0), QItemSelectionModel::NoUpdate);
        table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
}

void DownloadMonitorPanel::ClearShotList() {
    shotList_.clear();
    model_->ClearRows();
    ShowShotCount();
    RefillChoiceCombos();
    // Set only after the refill above. That refill runs on the empty list and would already use
    // the flags up, leaving nothing for the shots that follow.
    userComboPending_ = true;
    mediaComboPending_ = true;
}

void DownloadMonitorPanel::AddShot(const ShotInfo& shotInfo) {
    const auto held = std::find_if(shotList_.begin(), shotList_.end(),
                                   [&shotInfo](const ShotInfo& shot) { return shot.shotID == shotInfo.shotID; });
    if (held != shotList_.end()) {
        // What is stored for it now: an upload time looked up since, a new download.
        *held = shotInfo;
    } else {
        shotList_.push_back(shotInfo);
    }
    // Shots arrive one by one, thousands in a large download: each costs
    // only what it changes.
    if (userComboPending_ || mediaComboPending_ || !IsChoice(userComboBox_, shotInfo.metadata.author) ||
        !IsChoice(mediaComboBox_, shotInfo.metadata.media)) {
        RefillChoiceCombos();
    }
    if (!FilterShot(shotInfo)) {
        return;
    }
    // A shown row keeps its place, as a change of its state does.
    const int row = model_->FindRow(shotInfo.shotID);
    if (row >= 0) {
        model_->SetRow(row, shotInfo);
        return;
    }
    model_->InsertRow(shotInfo);
    // Only an inserted row changes the count; the replaced row above does not.
    ShowShotCount();
}

bool DownloadMonitorPanel::SetShotStatus(int64_t shotID, ShotStatus status, bool combineStatus,
                                         bool transcodeStatus) {
    // The held shot and the shown row are separate copies, so both are updated; otherwise the next
    // ShowShots would bring the former state back. FilterShot is not run here: a shown row stays
    // in its place, even when the state filter no longer fits, until the rows are rebuilt.
    const auto held = std::find_if(shotList_.begin(), shotList_.end(),
                                   [shotID](const ShotInfo& shot) { return shot.shotID == shotID; });
    if (held != shotList_.end()) {
        held->status = status;
        held->combineStatus = combineStatus;
        held->transcodeStatus = transcodeStatus;
    }
    // The result speaks of the shown row only. A shot hidden by the filter is updated in the held
    // list above whatever is returned here.
    return model_->SetRowStatus(model_->FindRow(shotID), status, combineStatus, transcodeStatus);
}

void DownloadMonitorPanel::SetUpdateEnable(bool enable) { updateButton_->setEnabled(enable); }

void DownloadMonitorPanel::SetDriveStoragePath(const std::string& path) {
    QString text = QStringLiteral("-- / -- GB");
    if (!path.empty()) {
        const QStorageInfo storage(QString::fromStdString(path));
        if (storage.isValid()) {
            // Both figures are those of the volume that holds the path. bytesAvailable counts what
            // the current user may still write, which can be less than the free space. An empty
            // path or one without a valid volume leaves the dashes.
            const DriveStorageText shown = FormatDriveStorage(storage.bytesAvailable(), storage.bytesTotal());
            text = shown.text;
            const QString colour = shown.isShort ? QStringLiteral("QLabel { color : red; }")
                                                 : QStringLiteral("QLabel { color : white; }");
            storageLabel_->setStyleSheet(colour);
            storageCaptionLabel_->setStyleSheet(colour);
        }
    }
    storageLabel_->setText(text);
}

void DownloadMonitorPanel::ShowSortMark(int column, int order) {
    // Changes the mark only; the rows keep their order until ShowShots runs. The header paints on
    // its viewport, so that is what has to be repainted.
    model_->SetSortIndicator(column, order);
    table_->horizontalHeader()->viewport()->update();
}

void DownloadMonitorPanel::ShowShotsSortedBy(int column, int order) {
    // The mark has to be set first, because ShowShots takes the order from it. Column 0 returns
    // the table to the requested order.
    ShowSortMark(column, order);
    ShowShots();
}

void DownloadMonitorPanel::OnHeaderClicked(int column) {
    // Column 0 takes no sorting, since 0 stands for "no column" in the mark.
    if (column <= 0 || column >= DownloadShotListModel::kColumnCount) {
        return;
    }
    const bool sameColumn = column == headerSortColumn_;
    // A new column starts ascending (1) and each further click on it turns the order: clicks on
    // columns 5, 5, 5 and 6 give 1, 2, 1 and 1.
    headerSortOrder_ = sameColumn && headerSortOrder_ == 1 ? 2 : 1;
    headerSortColumn_ = column;
    if (shotList_.empty()) {
        // Nothing to sort: another column only takes the mark away.
        if (!sameColumn) {
            ShowShotsSortedBy(-1, 0);
        }
        return;
    }
    // The state filter alone decides which shots show, as after a refresh.
    ShowShotsSortedBy(column, headerSortOrder_);
}

std::vector<const ShotInfo*> DownloadMonitorPanel::SelectedShots() const {
    std::vector<const ShotInfo*> shots;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        const ShotInfo& shot = model_->Rows()[static_cast<size_t>(index.row())];
        if (!IsPlaceholder(shot)) {
            // The pointers lead into the model's rows and hold only until the rows are replaced or
            // one is inserted, so callers use them at once and do not store them.
            shots.push_back(&shot);
        }
    }
    return shots;
}

void DownloadMonitorPanel::CombineSelectedShots() {
    GetViewController()->Logger().At(__FILE__, __LINE__).Info("Combine button clicked.");
    IAppController& controller = GetViewController()->AppController();
    for (const ShotInfo* shot : SelectedShots()) {
        // Shots that cannot be combined now, or already are, are passed over without a message, so
        // a mixed selection still sends the rest.
        if (!IsBusyOrFailed(shot->status) && !shot->combineStatus) {
            controller.CombineShot(shot->shotID, true);
        }
    }
}

void DownloadMonitorPanel::TranscodeSelectedShots() {
    IAppController& controller = GetViewController()->AppController();
    const int32_t format = transcodeComboBox_->currentData().toInt();
    for (const ShotInfo* shot : SelectedShots()) {
        // The test looks at the transcode flag only: whether the shot has been combined plays no
        // part here.
        if (!IsBusyOrFailed(shot->status) && !shot->transcodeStatus) {
            controller.TranscodeShot(shot->shotID, format);
        }
    }
}

void DownloadMonitorPanel::DeleteErrorShots() {
    IAppController& controller = GetViewController()->AppController();
    if (controller.IsDownloadRunning()) {
        ShowErrorMessage(this, Text("DownloadRunningDataDeleteErrorMsg"));
        return;
    }
    // The candidates are the shown rows, not the selection; failed shots hidden by the filter
    // stay. A shot in error that was combined or transcoded earlier is kept as well, since it has
    // a result.
    std::vector<ShotInfo> failed;
    std::copy_if(model_->Rows().begin(), model_->Rows().end(), std::back_inserter(failed), [](const ShotInfo& shot) {
        return !IsPlaceholder(shot) && shot.status == ShotStatus::Error && !shot.combineStatus &&
               !shot.transcodeStatus;
    });
    if (failed.empty()) {
        return;
    }
    // This rebuilds the model's rows, which is why failed holds copies: pointers such as
    // SelectedShots returns would no longer be valid for the call below.
    ShowShotsSortedBy(0, 0);
    controller.DeleteDownloadedShots(failed);
}

void DownloadMonitorPanel::ShowContextMenu(const QPoint& position) {
    const int row = GetSelectedRows(table_);
    const QModelIndex current = table_->currentIndex();
    // Needs both a selected row and a current index on a real shot; a right click on an empty
    // table or a placeholder opens nothing.
    if (row < 0 || !current.isValid() || IsPlaceholder(model_->Rows()[static_cast<size_t>(current.row())])) {
        return;
    }
    // The position arrives in the coordinates of the viewport, not of the table with its header.
    // popup returns at once, and the chosen action runs later.
    contextMenu_->popup(table_->viewport()->mapToGlobal(position));
}

void DownloadMonitorPanel::OpenShotFolder(int row) {
    // The row can be -1, since the menu action passes on the look-up's answer when nothing is
    // selected.
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    std::string path;
    if (GetViewController()->AppController().GetShotFolderPath(model_->Rows()[static_cast<size_t>(row)].shotID,
                                                               path) == S_OK &&
        !path.empty()) {
        OpenLocalPath(path);
    }
}

void DownloadMonitorPanel::OpenShotPreview(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    const ShotInfo& shot = model_->Rows()[static_cast<size_t>(row)];
    if (IsPlaceholder(shot)) {
        return;
    }
    std::string path;
    // The preview plays the combined file. When the controller reports no success or gives no
    // path, the double click does nothing and shows no message.
    if (GetViewController()->AppController().GetCombinedFilePath(shot.shotID, path) == S_OK && !path.empty()) {
        OpenPreviewPage(TemporaryDirectory(), shot.globalClipID, QUrl::fromLocalFile(QString::fromStdString(path)));
    }
}

void DownloadMonitorPanel::ShowSelectedThumbnail() {
    const int row = GetSelectedRows(table_);
    if (row < 0) {
        // Without a selected row the last picture is taken away, so it does not seem to belong to
        // a shot.
        thumbnailLabel_->setPixmap(QPixmap());
        return;
    }
    SetScaledPixmap(thumbnailLabel_, model_->Rows()[static_cast<size_t>(row)].thumbnailPath);
}

QList<QString> DownloadMonitorPanel::DraggedFiles() const {
    QList<QString> paths;
    const QStringList mediaFiles{QStringLiteral("*.mov"), QStringLiteral("*.mp4")};
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        const std::string& folder = model_->Rows()[static_cast<size_t>(index.row())].folderPath;
        if (folder.empty()) {
            continue;
        }
        // Walks the shot's folder on disk with its subfolders and takes files by extension, so the
        // result is what is there now, not what was recorded at the download. When nothing is
        // found the list stays empty and the table starts no drag.
        QDirIterator files(QString::fromStdString(folder), mediaFiles, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // A file can disappear between the listing and this point; it is left out, so the drop
            // target gets no path that leads nowhere.
            if (QFileInfo::exists(path)) {
                paths.append(path);
            }
        }
    }
    return paths;
}

}  // namespace Corvane
