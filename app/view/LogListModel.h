#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace Corvane {

// One line of the log panel.
struct LogRecord {
    uint32_t number = 0;  // running number since the last clear, set by the model
    int32_t level = 0;    // 0 trace, 1 debug, 2 info, 3 warn, 4 error, 5 fatal
    QDateTime timestamp;  // local time, to the second
    QString source;       // the writing logger's category; kept, not shown
    QString content;
};

// The log panel's table: number with the level icon, time stamp, message and
// an empty column. It keeps the newest kCapacity lines, so a program that
// runs for days keeps a bounded table. GUI thread only.
class LogListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr size_t kCapacity = 10000;
    // The filler has no header and shows nothing.
    enum Column { NumberColumn, TimestampColumn, ContentColumn, FillerColumn, ColumnCount };

    explicit LogListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Appends the records in order and numbers them on from the last number;
    // `skipped` lines that came before them and never reached the table count
    // in the numbers. The oldest rows go when there are more than kCapacity.
    void AddRecords(std::vector<LogRecord> records, uint32_t skipped = 0);
    void AddRecord(LogRecord record);
    // Removes every row; numbering starts again at 1.
    void Clear();

private:
    const QIcon* IconOf(int32_t level) const;

    std::deque<LogRecord> rows_;
    uint32_t lastNumber_ = 0;
    QIcon infoIcon_;
    QIcon warningIcon_;
    QIcon errorIcon_;
};

// Log lines on their way to the GUI thread. Any thread adds; the GUI thread
// takes them all at once. It keeps the newest `capacity` lines and counts the
// older ones it let go, so a flood of lines while the GUI thread is busy
// costs bounded memory.
class PendingLogLines {
public:
    explicit PendingLogLines(size_t capacity) : capacity_(capacity) {}

    // True when nobody has been asked to take the lines yet: the caller must
    // arrange one TakeAll on the GUI thread.
    bool Add(LogRecord record);

    struct Batch {
        std::vector<LogRecord> records;
        uint32_t dropped = 0;  // lines let go before the oldest of records
    };
    Batch TakeAll();

private:
    const size_t capacity_;
    std::mutex mutex_;
    std::deque<LogRecord> records_;
    uint32_t dropped_ = 0;
    bool takeArranged_ = false;
};

}  // namespace Corvane
