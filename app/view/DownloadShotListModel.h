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

    // An order of the rows: whether a comes before b.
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

    // The rows keep the order that ReplaceRows or SortRows put them in
    // until rows are appended; an empty table keeps it too. A row whose
    // state changes stays where it is.
    //
    // Appends the shot; the rows are then in no order.
    void AppendRow(const ShotInfo& shot);
    // Adds the shot where the rows' order puts it: after the rows it ties
    // with, as putting the rows in that order again would (at the end when
    // they are in no order). Selections and other persistent indexes stay
    // with their shots.
    void InsertRow(const ShotInfo& shot);
    // Appends the shots as given; the rows are then in no order.
    void SetRows(const std::vector<ShotInfo>& shots);
    // The shots, in `order` (ties keep the order given), in place of the rows.
    void ReplaceRows(std::vector<ShotInfo> shots, RowLess order);
    void ClearRows();
    // Puts the rows in `order` as a layout change (ties keep their order):
    // selections and other persistent indexes move with their shots.
    void SortRows(RowLess order);
    // Sets the state of one row and repaints it; false for a row outside the table.
    bool SetRowStatus(int row, ShotStatus status, bool combineStatus, bool transcodeStatus);
    // Sets what one row shows and repaints it; false for a row outside the table.
    bool SetRow(int row, const ShotInfo& shot);
    // Repaints rows first..last, clamped to the table; a negative first is 0
    // and a negative last the last row.
    void RefreshRows(int first, int last);
    // The header of `column` carries the mark of `order` (1 ascending, 2
    // descending); column 0 or another order shows none. Emits nothing.
    void SetSortIndicator(int column, int order);
    // The column that carries the mark, 0 when none does, and its order.
    int SortMarkColumn() const;
    int SortMarkOrder() const { return sortMarkOrder_; }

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
    RowLess order_;  // the order the rows are in; none when appended as given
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
