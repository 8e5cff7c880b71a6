#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/ShotRecords.h"
#include "app/view/DownloadShotListModel.h"
#include "app/view/PanelBase.h"
#include "app/view/ShotPanelViews.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

namespace Corvane {

class CustomTableView;

// The free and total space of a drive as the monitors show it: "12.34 /
// 500.00 GB" (decimal units), and whether it is short (below 1 GB free).
struct DriveStorageText {
    QString text;
    bool isShort = false;
};
DriveStorageText FormatDriveStorage(int64_t bytesAvailable, int64_t bytesTotal);

// The calendar day of an upload date as the controller stores it
// ("2021-03-04T05:06:07+09:00", "2021/03/04 05:06:07"); none when the text
// has no date and time part or its numbers do not make a valid day.
std::optional<QDate> UploadDayOf(const std::string& uploadDate);

// The panel of the shots that are downloaded to the local disk (panel 2). It
// holds the whole downloaded list and filters and sorts it locally: by
// upload date, author, media and state, by a sort order or by a column
// header. It combines, transcodes and deletes shots through the application
// controller, opens a shot's folder and the preview of a combined shot, and
// lets the user drag the shots' media files out. Whatever rebuilds or sorts
// the table keeps the selection on the shots the user chose. GUI thread only.
class DownloadMonitorPanel : public PanelBase, public DownloadMonitorView {
    Q_OBJECT

public:
    DownloadMonitorPanel(ViewController* viewController, QWidget* parent);

    // DownloadMonitorView
    void SetDriveStoragePath(const std::string& path) override;
    // Takes the list, then refills the author and media choices and shows
    // the shots that pass the filters, in the order the rows are in.
    void UpdateShotList(const std::vector<ShotInfo>& shotList) override;
    void ClearShotList() override;
    // Adds a shot the panel does not hold yet; one it holds takes what is given.
    void AddShot(const ShotInfo& shotInfo) override;
    bool SetShotStatus(int64_t shotID, ShotStatus status, bool combineStatus, bool transcodeStatus) override;
    void SetUpdateEnable(bool enable) override;

    // Filters the list the panel holds again and shows it sorted.
    void RefreshShotList();
    // The filters to the request, then asks the controller for a new list.
    void RequestShotListUpdate();
    // "Update": checks the date range first and shows the new filters.
    void OnUpdateClicked();
    void CombineSelectedShots();
    void TranscodeSelectedShots();
    // Deletes the shots in error that the table shows (none while a download runs).
    void DeleteErrorShots();
    // The header click on a column: ascending first, the next click on it
    // descending. The rows keep that order, for new lists and arriving
    // shots alike, until "Update", the state filter or a delete takes the
    // header's mark away.
    void OnHeaderClicked(int column);
    void OpenShotFolder(int row);
    void OpenShotPreview(int row);

    // Keeps the shot when it passes the state, date, author and media filters.
    bool FilterShot(const ShotInfo& shot) const;
    const ShotListRequest& Request() const { return request_; }
    const QString& FilterSummary() const { return filterSummary_; }
    // The files a drag of the selected rows carries.
    QList<QString> DraggedFiles() const;

private:
    void BuildForm();
    void InitializeWidgets();
    void ConnectSignals();
    void SetLabelTexts();
    void FillTranscodeFormat();
    void RequestToWidgets();
    void RefillChoiceCombos();
    void RefillChoiceCombo(QComboBox* comboBox, std::string ShotMetadata::*field, const std::string& requested,
                           bool& pending);
    void UpdateFilterSummary();
    void CollapseFilterGroup(bool expanded);
    // The shots of the list that pass the filters, in the order the
    // header's mark stands for, in place of the table's rows; the selection
    // stays on the shots it held.
    void ShowShots();
    void ShowShotCount();
    void ShowSelectedThumbnail();
    // The header's sort mark (column 0: none), repainted at once. The rows
    // take the order it stands for at the next ShowShots.
    void ShowSortMark(int column, int order);
    void ShowShotsSortedBy(int column, int order);
    // The order of the rows that the header's mark stands for: the marked
    // column's, ties in the request's sort order; without a mark the
    // request's sort order.
    DownloadShotListModel::RowLess RowOrder() const;
    void ShowContextMenu(const QPoint& position);
    std::vector<const ShotInfo*> SelectedShots() const;
    std::set<int64_t> SelectedShotIds() const;
    void SelectShots(const std::set<int64_t>& shotIds);
    int StateFilter() const;

    DownloadShotListModel* model_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QString filterSummary_;
    bool userComboPending_ = true;
    bool mediaComboPending_ = true;
    std::vector<ShotInfo> shotList_;
    ShotListRequest request_;
    int headerSortOrder_ = 0;
    int headerSortColumn_ = 0;

    // The filter group's sizes when expanded, and by how much it shrinks.
    int filterAreaMinimumHeight_ = 0;
    QSize filterGroupSize_;
    QSize thumbnailSize_;
    int collapseStep_ = 0;

    QWidget* filterArea_ = nullptr;
    QLabel* totalShotsLabel_ = nullptr;
    QLabel* shotCountLabel_ = nullptr;
    QLabel* storageCaptionLabel_ = nullptr;
    QLabel* storageLabel_ = nullptr;
    QLabel* shotStatusLabel_ = nullptr;
    QComboBox* statusComboBox_ = nullptr;
    QComboBox* transcodeComboBox_ = nullptr;
    QPushButton* transcodeButton_ = nullptr;
    QPushButton* combineButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QGroupBox* filterGroup_ = nullptr;
    QLabel* uploadDateLabel_ = nullptr;
    QCheckBox* fromCheckBox_ = nullptr;
    QDateEdit* fromDateEdit_ = nullptr;
    QCheckBox* toCheckBox_ = nullptr;
    QDateEdit* toDateEdit_ = nullptr;
    QLabel* userLabel_ = nullptr;
    QComboBox* userComboBox_ = nullptr;
    QLabel* mediaLabel_ = nullptr;
    QComboBox* mediaComboBox_ = nullptr;
    QLabel* sortOrderLabel_ = nullptr;
    QComboBox* sortOrderComboBox_ = nullptr;
    QCheckBox* groupCheckBox_ = nullptr;
    QPushButton* updateButton_ = nullptr;
    QLabel* thumbnailLabel_ = nullptr;
    CustomTableView* table_ = nullptr;
};

}  // namespace Corvane
