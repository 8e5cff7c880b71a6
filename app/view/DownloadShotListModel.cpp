/*
 * Keeps the downloaded shots as rows of a Qt table model and turns each shot into cell texts,
 * state icons, tooltips and sort keys. One table of column entries drives both what a cell shows
 * and how a column compares, so the two can't drift apart. The rows remember the order they were
 * last sorted by, and a shot inserted later is placed by it; appending rows drops that order.
 * Changes to the set or sequence of rows are announced to the views through Qt's begin/end or
 * layout signals. The sort mark is separate state that affects only the header text and never
 * moves a row.
 */
#include "app/view/DownloadShotListModel.h"

#include <QCoreApplication>
#include <algorithm>
#include <numeric>
#include <string>
#include <variant>

#include "app/view/WidgetHelpers.h"

namespace Corvane {

namespace {

// What a column shows of a shot; its sort key too. Texts compare as whole
// byte strings (unsigned bytes, a prefix first), flags false before true.
using FieldValue = std::variant<std::string, bool, int32_t>;

// An entry's position in kColumns is its column number. The field is a plain function pointer,
// which is why the entries use lambdas without captures.
struct Column {
    const char* headerId;  // context "DownloadMonitorPanel"; null: empty header
    FieldValue (*field)(const ShotInfo& shot);
    bool shownAsText;  // columns 1 and 2 show their state as an icon
};

// The state icons' sort keys: the combine column counts the transcode states
// as downloaded and the transcode column the combine states.
int32_t CombineKey(const ShotInfo& shot) {
    // Status 7 gives key 3 and so ties with status 3, while status 4 keeps its own key 4.
    const auto status = static_cast<int32_t>(shot.status);
    return status >= 6 && status <= 8 ? 3 : status;
}

int32_t TranscodeKey(const ShotInfo& shot) {
    // The mirror case: status 4 gives key 3 here, while status 7 keeps 7.
    const auto status = static_cast<int32_t>(shot.status);
    return status == 1 || status == 4 || status == 5 ? 3 : status;
}

std::string DeviceText(const ShotMetadata& m) {
    // The separators are added even around empty parts, so a shot without device data gives "__".
    // ShownText blanks this column for placeholder rows for that reason.
    return m.deviceManufacturer + "_" + m.deviceModelName + "_" + m.deviceSerialNumber;
}

// The member's type picks the variant's alternative, so text, flag and number columns can share
// this macro.
#define CORVANE_METADATA_COLUMN(id, field) \
    { id, [](const ShotInfo& s) { return FieldValue(s.metadata.field); }, true }

// Code below tests for columns 0, 1, 2 and 7 by number, so moving an entry means changing those
// tests too. An entry missing at the end would still compile and leave a null field function that
// crashes when called.
const Column kColumns[DownloadShotListModel::kColumnCount] = {
    {nullptr, nullptr, false},
    {"Combine", [](const ShotInfo& s) { return FieldValue(CombineKey(s)); }, false},
    {"Transcode", [](const ShotInfo& s) { return FieldValue(TranscodeKey(s)); }, false},
    {"ShotListColumn.Updated", [](const ShotInfo& s) { return FieldValue(s.uploadDate); }, true},
    CORVANE_METADATA_COLUMN("ShotListColumn.CreateDate", createDate),
    CORVANE_METADATA_COLUMN("ShotListColumn.Media", media),
    CORVANE_METADATA_COLUMN("ShotListColumn.Author", author),
    {"ShotListColumn.Device", [](const ShotInfo& s) { return FieldValue(DeviceText(s.metadata)); }, true},
    CORVANE_METADATA_COLUMN("ShotListColumn.ShotMark", isShotMark),
    CORVANE_METADATA_COLUMN("ShotListColumn.Duration", duration),
    CORVANE_METADATA_COLUMN("ShotListColumn.StartTC", startTC),
    {"ShotListColumn.FrameRate",
     [](const ShotInfo& s) {
         // The shown text is also the sort key, so rates order as text: "120p" comes before "24p"
         // because '1' is less than '2'.
         return FieldValue(DownloadShotListModel::FrameRateText(s.metadata).toStdString());
     },
     true},
    CORVANE_METADATA_COLUMN("ShotListColumn.DropFrame", isDropFrame),
    CORVANE_METADATA_COLUMN("ShotListColumn.AspectRatio", aspectRatio),
    CORVANE_METADATA_COLUMN("ShotListColumn.UserClipName", userClipName),
    CORVANE_METADATA_COLUMN("ShotListColumn.StreamURL", streamURL),
    CORVANE_METADATA_COLUMN("ShotListColumn.Video", videoCodec),
    CORVANE_METADATA_COLUMN("ShotListColumn.ClipName", clipName),
    {"ShotListColumn.GlobalClipID", [](const ShotInfo& s) { return FieldValue(s.globalClipID); }, true},
    CORVANE_METADATA_COLUMN("ShotListColumn.Creator", creator),
    CORVANE_METADATA_COLUMN("ShotListColumn.Shooter", shooter),
    CORVANE_METADATA_COLUMN("ShotListColumn.Place", place),
    CORVANE_METADATA_COLUMN("ShotListColumn.Latitude", latitude),
    CORVANE_METADATA_COLUMN("ShotListColumn.Longitude", longitude),
    CORVANE_METADATA_COLUMN("ShotListColumn.Altitude", altitude),
    CORVANE_METADATA_COLUMN("ShotListColumn.ProgramName", programName),
    CORVANE_METADATA_COLUMN("ShotListColumn.SceneNum", sceneNum),
    CORVANE_METADATA_COLUMN("ShotListColumn.TakeNum", takeNum),
    CORVANE_METADATA_COLUMN("ShotListColumn.Reporter", reporter),
    CORVANE_METADATA_COLUMN("ShotListColumn.Purpose", purpose),
    CORVANE_METADATA_COLUMN("ShotListColumn.Target", target),
    CORVANE_METADATA_COLUMN("ShotListColumn.ProxyFormat", proxyFormat),
    CORVANE_METADATA_COLUMN("ShotListColumn.ProxyBitRate", proxyBitRate),
    CORVANE_METADATA_COLUMN("ShotListColumn.Memo", memo),
};

#undef CORVANE_METADATA_COLUMN

constexpr int kAlignText = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kThumbnailSize = 50;

bool IsPlaceholder(const ShotInfo& shot) { return shot.shotID == DownloadShotListModel::kPlaceholderShotId; }

// Stored texts end at their first zero byte; a placeholder row shows no
// flags and no device; numbers of 0 are not shown.
QString ShownText(const ShotInfo& shot, int column) {
    // Column 0 has no field function, so it must not get here. data() ensures this by testing
    // shownAsText first.
    const FieldValue value = kColumns[column].field(shot);
    if (const auto* text = std::get_if<std::string>(&value)) {
        if (column == 7 && IsPlaceholder(shot)) {
            return {};
        }
        // Only the display is cut at a zero byte. The sort key keeps the bytes after it, so two
        // shots may look alike in a column and still not tie.
        return QString::fromUtf8(text->c_str());
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return IsPlaceholder(shot) ? QString() : QString::fromLatin1(*flag ? "true" : "false");
    }
    const int32_t number = std::get<int32_t>(value);
    return number == 0 ? QString() : QString::number(number);
}

}  // namespace

// The state icons are loaded once and shared by all rows. QPixmap needs the GUI application object
// to exist before the model is created.
DownloadShotListModel::DownloadShotListModel(QObject* parent)
    : QAbstractTableModel(parent),
      normalIcon_(QStringLiteral(":/Resource/Image/Status_Normal.png")),
      doneIcon_(QStringLiteral(":/Resource/Image/Status_Downloaded.png")),
      requestedIcon_(QStringLiteral(":/Resource/Image/Status_Combine_Requested.png")),
      runningIcon_(QStringLiteral(":/Resource/Image/Status_Combining.png")),
      suspendedIcon_(QStringLiteral(":/Resource/Image/Status_Suspended.png")),
      errorIcon_(QStringLiteral(":/Resource/Image/Status_Error.png")) {}

int DownloadShotListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DownloadShotListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QString DownloadShotListModel::FrameRateText(const ShotMetadata& metadata) {
    // Also keeps a zero denominator away from the division below.
    if (metadata.frameRateDenominator < 1) {
        return {};
    }
    QString text;
    if (metadata.frameRateDenominator == 1) {
        text = QString::number(metadata.frameRateNumerator);
    } else {
        // For example 30000/1001 gives "29.97" and, with scanning method 0, "29.97p"; 25/1 takes
        // the branch above and gives "25p".
        const float rate = static_cast<float>(metadata.frameRateNumerator) /
                           static_cast<float>(metadata.frameRateDenominator);
        text = QString::asprintf("%.2f", static_cast<double>(rate));
    }
    // The controller stores 0 for a progressive rate and 1 otherwise.
    return text + QLatin1Char(metadata.scanningMethod == 0 ? 'p' : 'i');
}

const QPixmap* DownloadShotListModel::StateIcon(bool done, ShotStatus status, ShotStatus requested,
                                                ShotStatus running) const {
    // The order of the tests matters: a finished shot shows the done icon whatever its status is.
    // A state belonging to the other column matches neither requested nor running and ends at the
    // normal icon.
    if (done) {
        return &doneIcon_;
    }
    if (status == requested) {
        return &requestedIcon_;
    }
    if (status == running) {
        return &runningIcon_;
    }
    switch (status) {
        case ShotStatus::Suspended:
            return &suspendedIcon_;
        case ShotStatus::Error:
            return &errorIcon_;
        default:
            return &normalIcon_;
    }
}

QVariant DownloadShotListModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid, out-of-range and foreign indexes, so the row and column can be used below
    // as array positions without further checks.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ShotInfo& shot = rows_[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::TextAlignmentRole:
            return column == 0 ? int{Qt::AlignCenter} : kAlignText;
        case Qt::DecorationRole:
            // Tested before the columns, so a placeholder row gets neither a thumbnail nor a state
            // icon.
            if (IsPlaceholder(shot)) {
                return {};
            }
            if (column == 0) {
                return LoadPixmap(shot.thumbnailPath, kThumbnailSize, kThumbnailSize);
            }
            if (column == 1) {
                return *StateIcon(shot.combineStatus, shot.status, ShotStatus::Requested, ShotStatus::Combining);
            }
            if (column == 2) {
                return *StateIcon(shot.transcodeStatus, shot.status, ShotStatus::TranscodeRequested,
                                  ShotStatus::Transcoding);
            }
            return {};
        case Qt::DisplayRole:
            return kColumns[column].shownAsText ? QVariant(ShownText(shot, column)) : QVariant();
        case Qt::ToolTipRole:
            return kColumns[column].shownAsText ? QVariant(PlainTextToolTip(ShownText(shot, column))) : QVariant();
        default:
            return {};
    }
}

QVariant DownloadShotListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    // Column 0 has a null headerId, so it must return before the translation.
    if (section < 1 || section >= kColumnCount) {
        return QString();
    }
    QString text = QCoreApplication::translate("DownloadMonitorPanel", kColumns[section].headerId);
    // SortMarkColumn() gives 0 when there is no valid mark, which can't match here because the
    // section is at least 1.
    if (SortMarkColumn() == section) {
        text += QCoreApplication::translate("StatusMonitorPanel", sortMarkOrder_ == 1 ? "ShotListColumn.Ascending"
                                                                                     : "ShotListColumn.Descending");
    }
    return text;
}

Qt::ItemFlags DownloadShotListModel::flags(const QModelIndex& index) const {
    // Enabled but not selectable: the user can't select a placeholder row, so it stays out of
    // selections made in the view.
    if (index.isValid() && index.row() < rowCount() && IsPlaceholder(rows_[static_cast<size_t>(index.row())])) {
        return Qt::ItemIsEnabled;
    }
    return QAbstractTableModel::flags(index);
}

// Returns the first match or -1. SetRow and SetRowStatus refuse -1, so the result can be passed to
// them directly.
int DownloadShotListModel::FindRow(int64_t shotID) const {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [shotID](const ShotInfo& shot) { return shot.shotID == shotID; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

// Goes through SetRows, so it also drops the remembered order.
void DownloadShotListModel::AppendRow(const ShotInfo& shot) { SetRows({shot}); }

// The binary search relies on the rows being sorted by order_. With keys 1, 2, 2, 3 a new shot
// with key 2 goes to row 3. Without an order the shot goes to the end.
void DownloadShotListModel::InsertRow(const ShotInfo& shot) {
    // After the ties: a stable sort of the rows with the shot appended puts it there.
    const auto place = order_ ? std::upper_bound(rows_.begin(), rows_.end(), shot, order_) : rows_.end();
    const int row = static_cast<int>(place - rows_.begin());
    // Qt needs the row range announced before the data changes, hence the row number is worked out
    // first.
    beginInsertRows(QModelIndex(), row, row);
    rows_.insert(place, shot);
    endInsertRows();
}

// Adds to the rows already there instead of replacing them. The order is dropped even for an empty
// list, so later inserts go to the end.
void DownloadShotListModel::SetRows(const std::vector<ShotInfo>& shots) {
    order_ = nullptr;
    if (shots.empty()) {
        return;
    }
    const int first = rowCount();
    // The range includes its last row: two shots added to three rows announce rows 3 to 4. An
    // empty list would give a last row before the first, hence the early return.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(shots.size()) - 1);
    rows_.insert(rows_.end(), shots.begin(), shots.end());
    endInsertRows();
}

// Sorts the new list before inserting it, so views get the rows in their final sequence; without
// an order the given sequence stays. Removing the old rows invalidates persistent indexes, so a
// view's selection is lost here, unlike in SortRows.
void DownloadShotListModel::ReplaceRows(std::vector<ShotInfo> shots, RowLess order) {
    ClearRows();
    if (order) {
        std::stable_sort(shots.begin(), shots.end(), order);
    }
    // Stored before the empty check, so shots inserted later into an empty table still follow this
    // order.
    order_ = std::move(order);
    if (shots.empty()) {
        return;
    }
    beginInsertRows(QModelIndex(), 0, static_cast<int>(shots.size()) - 1);
    rows_ = std::move(shots);
    endInsertRows();
}

// Leaves order_ as it is; only the rows go.
void DownloadShotListModel::ClearRows() {
    if (rows_.empty()) {
        return;
    }
    beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
    rows_.clear();
    endRemoveRows();
}

void DownloadShotListModel::SortRows(RowLess order) {
    // An empty order only makes the model forget the old one; the rows stay where they are.
    order_ = std::move(order);
    if (rows_.size() < 2 || !order_) {
        return;
    }
    // Must come before the persistent indexes are read below, because views may create some in
    // response to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Sorts row numbers instead of shots, to learn where each row goes. Keys C, A, B give
    // sortedRows 1, 2, 0 and newRowOf 2, 0, 1.
    std::vector<size_t> sortedRows(rows_.size());
    std::iota(sortedRows.begin(), sortedRows.end(), size_t{0});
    std::stable_sort(sortedRows.begin(), sortedRows.end(),
                     [this](size_t a, size_t b) { return order_(rows_[a], rows_[b]); });

    std::vector<ShotInfo> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> newRowOf(rows_.size());
    for (size_t position = 0; position < sortedRows.size(); ++position) {
        // Moving empties the old row, so this can start only once the sort, which compares the old
        // rows, is finished.
        sorted.push_back(std::move(rows_[sortedRows[position]]));
        newRowOf[sortedRows[position]] = static_cast<int>(position);
    }
    rows_ = std::move(sorted);

    // Selections are held as persistent indexes, so mapping old rows to new ones keeps them on the
    // same shots. Both lists must pair up by position, so an invalid index is carried over as an
    // invalid one.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        after.append(index.isValid() ? createIndex(newRowOf[static_cast<size_t>(index.row())], index.column())
                                     : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The row is repainted but stays in place, even when its new status changes its sort key.
bool DownloadShotListModel::SetRowStatus(int row, ShotStatus status, bool combineStatus, bool transcodeStatus) {
    if (row < 0 || row >= rowCount()) {
        return false;
    }
    ShotInfo& shot = rows_[static_cast<size_t>(row)];
    shot.status = status;
    shot.combineStatus = combineStatus;
    shot.transcodeStatus = transcodeStatus;
    RefreshRows(row, row);
    return true;
}

bool DownloadShotListModel::SetRow(int row, const ShotInfo& shot) {
    if (row < 0 || row >= rowCount()) {
        return false;
    }
    // Replaces the whole shot, its ID included, without moving the row.
    rows_[static_cast<size_t>(row)] = shot;
    RefreshRows(row, row);
    return true;
}

void DownloadShotListModel::RefreshRows(int first, int last) {
    if (rows_.empty()) {
        return;
    }
    const int lastRow = rowCount() - 1;
    // A negative first means the top and a negative last the bottom; larger values are clamped.
    // With 10 rows, (-1, -1) refreshes 0 to 9, (4, 20) refreshes 4 to 9, and (7, 3) does nothing.
    first = first < 0 ? 0 : std::min(first, lastRow);
    last = last < 0 ? lastRow : std::min(last, lastRow);
    if (first > last) {
        return;
    }
    // The empty role list tells views that any role may have changed.
    emit dataChanged(index(first, 0), index(last, kColumnCount - 1), {});
}

// Only stores the values, unchecked. It neither sorts nor signals, so the caller has to get the
// header repainted.
void DownloadShotListModel::SetSortIndicator(int column, int order) {
    sortMarkColumn_ = column;
    sortMarkOrder_ = order;
}

int DownloadShotListModel::SortMarkColumn() const {
    // A mark counts only with a titled column and order 1 (ascending) or 2 (descending); column 5
    // with order 0 gives 0, no mark.
    const bool marked = sortMarkColumn_ >= 1 && sortMarkColumn_ < kColumnCount &&
                        (sortMarkOrder_ == 1 || sortMarkOrder_ == 2);
    return marked ? sortMarkColumn_ : 0;
}

bool DownloadShotListModel::ColumnLess(int column, const ShotInfo& a, const ShotInfo& b) {
    // Without a valid column all shots tie, so a stable sort leaves them in their sequence.
    if (column < 1 || column >= kColumnCount) {
        return false;
    }
    // Both values come from the same field function and so hold the same type; the variant
    // comparison is then one of their values.
    return kColumns[column].field(a) < kColumns[column].field(b);
}

}  // namespace Corvane
