#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/core/ShotRecords.h"

namespace Corvane {

// The download monitor's table: one row per downloaded shot, with the
// thumbnail, the combine and transcode state icons, the upload date and the
// clip metadata. It holds its own copy of the rows it shows; the panel fills,
// clears, sorts and refreshes it. GUI thread only.
class DownloadShotListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumnCount = 34;
    // A row with this shot id stands in for a shot: no icons, not selectable.
    static constexpr int64_t kPlaceholderShotId = -999;

    using RowLess = std::function<bool(const ShotInfo& a, const ShotInfo& b)>;

    explicit DownloadShotListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const std::vector<ShotInfo>& Rows() const { return rows_; }
    // The row of the shot, -1 when the table does not show it.
    int FindRow(int64_t shotID) const;

    void AppendRow(const ShotInfo& shot);
    // Adds the shot where the order puts it, after the rows that compare
    // equal (at the end without an order), the rows being in that order
    // already, as SortRows and sorted SetRows leave them. Selections and
    // other persistent indexes stay with their shots.
    void InsertRow(const ShotInfo& shot, const RowLess& less);
    // Appends the shots in order.
    void SetRows(const std::vector<ShotInfo>& shots);
    void ClearRows();
    // Reorders the rows as a layout change: selections and other persistent
    // indexes move with their shots. Rows that compare equal keep no defined order.
    void SortRows(const RowLess& less);
    // Sets the state of one row and repaints it; false for a row outside the table.
    bool SetRowStatus(int row, ShotStatus status, bool combineStatus, bool transcodeStatus);
    // Repaints rows first..last, clamped to the table; a negative first is 0
    // and a negative last the last row.
    void RefreshRows(int first, int last);
    // The header of `column` carries the mark of `order` (1 ascending, 2
    // descending); column 0 or another order shows none. Emits nothing.
    void SetSortIndicator(int column, int order);

    // The comparison of the column sort: the column's key, ascending.
    // Columns outside 1..33 compare nothing.
    static bool ColumnLess(int column, const ShotInfo& a, const ShotInfo& b);
    // The frame-rate text of a shot: "29.97p", "25i", empty without a rate.
    static QString FrameRateText(const ShotMetadata& metadata);

private:
    // The icon of a combine or transcode column: done, else by the state,
    // with the column's own requested and running states.
    const QPixmap* StateIcon(bool done, ShotStatus status, ShotStatus requested, ShotStatus running) const;

    std::vector<ShotInfo> rows_;
    int sortMarkColumn_ = 0;
    int sortMarkOrder_ = 0;
    QPixmap normalIcon_;
    QPixmap doneIcon_;
    QPixmap requestedIcon_;
    QPixmap runningIcon_;
    QPixmap suspendedIcon_;
    QPixmap errorIcon_;
};

}  // namespace Corvane
