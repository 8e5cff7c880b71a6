#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/core/ShotRecords.h"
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
class IAppController;
class ShotListModel;

// Panel 1: the shots the cloud service holds, a page of 100 at a time, with
// each shot's download state and clip metadata. The user filters by upload
// date, author, media and state, picks the service's sort order, sorts the
// page by a column, downloads, force-downloads and suspends the selected
// shots, previews one in the browser, opens its folder, edits its metadata
// and drags its clip files out. A gauge shows the download drive's space.
//
// It asks the application controller for every list and action; the view
// controller tells it about shots. It keeps every shot of the page in arrival
// order (shotList_) and the model shows those the state filter lets through,
// found by shot number through rowByShotNum_. GUI thread only.
class StatusMonitorPanel : public PanelBase, public StatusMonitorView {
    Q_OBJECT

public:
    StatusMonitorPanel(ViewController* viewController, QWidget* parent);
    ~StatusMonitorPanel() override;

    void SetTotalShotCount(int totalShotCount) override;
    void SetDriveStoragePath(const std::string& path) override;
    void ResetShotListPage() override;
    void AddShot(const std::vector<ShotInfo>& shotList) override;
    void AddShot(const ShotInfo& shotInfo) override;
    void ClearShotList() override;
    void SetUpdateEnable(bool enable) override;
    bool SetShotStatus(int shotNum, ShotStatus status) override;
    bool GetShotStatus(int shotNum, ShotStatus& status) override;
    bool SetShotDownloadProgress(int shotNum, int totalClips, int downloadedClips, float progress, int speed,
                                 int remainTime) override;
    void SetShotPublished(int shotNum, bool isPublished) override;
    void UpdateShotMetadata(int shotNum, const ShotMetadataUpdateInfo& updateInfo) override;
    void UpdateShotMetadata(int shotNum, const ShotMetadata& metadata) override;
    void UpdateShotThumbnail(int shotNum, const std::string& fileName) override;
    void SetRefreshState(bool isNew) override;
    void SetForceDownloadButtonEnable(bool isEnable) override;

    const ShotListModel& Model() const { return *model_; }
    // Appends the clip files of the selected shots that exist: what a drag
    // out of the table carries.
    void CollectDragFiles(QList<QString>& paths);
    // What the last post to the controller carried.
    const ShotListRequest& Request() const { return request_; }

    // The sort-order combo's codes 1 to 8 and the (sortKey, sortOrder) pairs
    // of the request they stand for; anything else is (0, 0) and code 0.
    static std::pair<int32_t, int32_t> SortOfCode(int code);
    static int CodeOfSort(int32_t sortKey, int32_t sortOrder);

private:
    void BuildForm();
    void InitializeView();
    void ConnectWidgets();
    IAppController& AppController() const;

    // A change of a shot, in the panel's list and in its row when it has one.
    template <class Change>
    bool ChangeShot(int shotNum, Change change);
    ShotInfo* FindShot(int shotNum);
    int RowOf(int shotNum) const;

    void PostRequest(bool readWidgets);
    void RequestToWidgets();
    void WidgetsToRequest();
    void ApplyFilters();
    void ClearSortMark();
    void AddOneShot(const ShotInfo& shotInfo);
    void RefreshUserAndMediaLists();
    void RefreshComboFromShots(QComboBox* comboBox, std::string ShotMetadata::*field, const std::string& requested);
    std::vector<ShotInfo> FilteredShots() const;
    void ShowRows(const std::vector<ShotInfo>& shots);
    void ApplyStateFilter();
    void SortByColumn(int column);
    void StartDownloads(bool resume);
    void SuspendDownloads();
    void UpdateForceDownloadButton();
    void ApplyStatusMode();
    void OpenFolder(int row);
    void EditMetadata(int row);
    void Preview(int row);
    void ShowThumbnail();
    void ShowContextMenu(const QPoint& position);
    void RebuildFilterSummary();
    void ApplyFilterCollapse();
    // The rows of the selection, in the order they were selected.
    std::vector<int> SelectedRows() const;
    void RefreshMainWindowDownloadButton();
    void LogInfo(const char* message) const;

    ShotListModel* model_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QString filterSummary_;
    std::vector<ShotInfo> shotList_;
    std::map<int32_t, int32_t> rowByShotNum_;
    ShotListRequest request_;
    std::set<int32_t> forceDownloadShots_;
    int32_t headerSortOrder_ = 0;
    int32_t headerSortColumn_ = 0;
    // The expanded heights of the filter area, its group and the thumbnail.
    int filterAreaHeight_ = 0;
    int filterGroupHeight_ = 0;
    int thumbnailHeight_ = 0;

    QWidget* filterArea_ = nullptr;
    QLabel* shotCountLabel_ = nullptr;
    QComboBox* pageCombo_ = nullptr;
    QLabel* shotRangeLabel_ = nullptr;
    QLabel* storageCaptionLabel_ = nullptr;
    QLabel* storageLabel_ = nullptr;
    QComboBox* statusCombo_ = nullptr;
    QCheckBox* statusModeCheckBox_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QPushButton* forceDownloadButton_ = nullptr;
    QPushButton* suspendButton_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    QPushButton* refreshNewButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QGroupBox* filterGroup_ = nullptr;
    QCheckBox* filterCheckBox_ = nullptr;
    QPushButton* updateButton_ = nullptr;
    QCheckBox* fromCheckBox_ = nullptr;
    QDateEdit* fromDateEdit_ = nullptr;
    QCheckBox* toCheckBox_ = nullptr;
    QDateEdit* toDateEdit_ = nullptr;
    QComboBox* userCombo_ = nullptr;
    QComboBox* mediaCombo_ = nullptr;
    QComboBox* sortOrderCombo_ = nullptr;
    QLabel* thumbnailLabel_ = nullptr;
    CustomTableView* table_ = nullptr;
};

}  // namespace Corvane
