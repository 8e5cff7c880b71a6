#include "app/view/LogListModel.h"

#include <QCoreApplication>
#include <algorithm>
#include <iterator>

namespace Corvane {

namespace {

// Header text ids by column, context "LogPanel"; the last column has none.
const char* const kHeaderIds[LogListModel::ColumnCount] = {"LogListColumn.Number", "LogListColumn.Timestamp",
                                                           "LogListColumn.Content", nullptr};

constexpr int kAlignment = Qt::AlignLeft | Qt::AlignVCenter;

QVariant ShownText(const LogRecord& record, int column) {
    switch (column) {
        case LogListModel::NumberColumn:
            return record.number;
        case LogListModel::TimestampColumn:
            return record.timestamp.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        case LogListModel::ContentColumn:
            return record.content;
        default:
            return {};
    }
}

}  // namespace

LogListModel::LogListModel(QObject* parent)
    : QAbstractTableModel(parent),
      infoIcon_(QStringLiteral(":/Resource/Image/Log_Info.png")),
      warningIcon_(QStringLiteral(":/Resource/Image/Log_Warning.png")),
      errorIcon_(QStringLiteral(":/Resource/Image/Log_Error.png")) {}

int LogListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LogListModel::columnCount(const QModelIndex& /*parent*/) const { return ColumnCount; }

const QIcon* LogListModel::IconOf(int32_t level) const {
    switch (level) {
        case 0:
        case 1:
        case 2:
            return &infoIcon_;
        case 3:
            return &warningIcon_;
        case 4:
        case 5:
            return &errorIcon_;
        default:
            return nullptr;
    }
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const LogRecord& record = rows_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return ShownText(record, index.column());
        case Qt::DecorationRole:
            if (index.column() == NumberColumn) {
                if (const QIcon* icon = IconOf(record.level)) {
                    return *icon;
                }
            }
            return {};
        case Qt::TextAlignmentRole:
            return kAlignment;
        default:
            return {};
    }
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section < 0 || section >= ColumnCount) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return kAlignment;
    }
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && kHeaderIds[section] != nullptr) {
        return QCoreApplication::translate("LogPanel", kHeaderIds[section]);
    }
    return {};
}

void LogListModel::AddRecords(std::vector<LogRecord> records, uint32_t skipped) {
    lastNumber_ += skipped;
    if (records.size() > kCapacity) {
        const size_t excess = records.size() - kCapacity;
        lastNumber_ += static_cast<uint32_t>(excess);
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(excess));
    }
    if (records.empty()) {
        return;
    }
    const size_t overflow = rows_.size() + records.size() > kCapacity ? rows_.size() + records.size() - kCapacity : 0;
    if (overflow > 0) {
        beginRemoveRows(QModelIndex(), 0, static_cast<int>(overflow) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(overflow));
        endRemoveRows();
    }
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(records.size()) - 1);
    for (LogRecord& record : records) {
        record.number = ++lastNumber_;
        rows_.push_back(std::move(record));
    }
    endInsertRows();
}

void LogListModel::AddRecord(LogRecord record) {
    std::vector<LogRecord> records;
    records.push_back(std::move(record));
    AddRecords(std::move(records));
}

void LogListModel::Clear() {
    lastNumber_ = 0;
    if (rows_.empty()) {
        return;
    }
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(rows_.size()) - 1);
    rows_.clear();
    endRemoveRows();
}

bool PendingLogLines::Add(LogRecord record) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (records_.size() >= capacity_) {
        records_.pop_front();
        ++dropped_;
    }
    records_.push_back(std::move(record));
    const bool arrange = !takeArranged_;
    takeArranged_ = true;
    return arrange;
}

PendingLogLines::Batch PendingLogLines::TakeAll() {
    Batch batch;
    std::lock_guard<std::mutex> lock(mutex_);
    batch.records.assign(std::make_move_iterator(records_.begin()), std::make_move_iterator(records_.end()));
    records_.clear();
    batch.dropped = dropped_;
    dropped_ = 0;
    takeArranged_ = false;
    return batch;
}

}  // namespace Corvane
