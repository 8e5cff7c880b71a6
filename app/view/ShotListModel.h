#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <array>
#include <string>
#include <vector>

#include "app/core/ShotRecords.h"

namespace Corvane {

// The status monitor's table: one row per cloud shot, 37 columns (thumbnail,
// publish mark, state icon, download progress, speed and remaining time,
// upload date and the clip metadata). It holds its own copies of the rows;
// the panel changes a row's fields in place, then calls RefreshRow. It never
// sorts or filters: the panel does, with LessInColumn for the order. Texts
// from the service are shown as plain text, tooltips included. GUI thread only.
class ShotListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumnCount = 37;

    explicit ShotListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void AppendRow(const ShotInfo& shot);
    // Appends the shots after the existing rows in one insertion.
    void SetRows(const std::vector<ShotInfo>& shots);
    void ClearRows();
    // Tells the views that every cell of the row changed; a row outside the model does nothing.
    void RefreshRow(int row);
    // The header of column shows " ▲" (order 1) or " ▼" (order 2); column 0
    // or any other order shows none. The caller repaints the header.
    void SetSortIndicator(int column, int order);

    // The row's record, for the panel to change in place; row must be inside the model.
    ShotInfo& Row(int row) { return rows_[static_cast<size_t>(row)]; }
    const ShotInfo& Row(int row) const { return rows_[static_cast<size_t>(row)]; }

    // The panels' placeholder row: no icons, no device, shot-mark or
    // drop-frame text, not selectable, skipped by every action.
    static bool IsPlaceholder(const ShotInfo& shot);
    // The text a column shows for the shot; empty for columns 0 to 2.
    static std::string ColumnText(const ShotInfo& shot, int column);
    // Whether a comes before b in an ascending sort by column (2 to 36):
    // numbers compare numerically, texts byte by byte.
    static bool LessInColumn(int column, const ShotInfo& a, const ShotInfo& b);

private:
    QVariant Decoration(const ShotInfo& shot, int column) const;

    std::vector<ShotInfo> rows_;
    int sortMarkColumn_ = 0;
    int sortMarkOrder_ = 0;
    // Normal, Requested, Downloading, Downloaded, Suspended, Error.
    std::array<QPixmap, 6> statusIcons_;
    QPixmap unpublishedMark_;
};

}  // namespace Corvane
