// The log panel and its table model: what a line shows (a message too
// wide on its one line), numbering and clearing, the bound of 10,000 rows,
// and a flood of lines from several threads through the log manager's
// callback sink.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <atomic>
#include <map>
#include <thread>

#include "app/core/QueuedCall.h"
#include "app/view/LogListModel.h"
#include "app/view/LogPanel.h"
#include "framework/logging/LoggerHelper.h"
#include "tests/app/view/ViewFixtures.h"
#include "tests/app/view/ViewTestSupport.h"
#include "tests/support/ThreadTestSupport.h"

namespace Corvane::test {
namespace {

LogRecord Line(int32_t level, const QString& content, const QDateTime& timestamp = QDateTime()) {
    LogRecord record;
    record.level = level;
    record.timestamp = timestamp;
    record.source = QStringLiteral("Test");
    record.content = content;
    return record;
}

QImage IconImage(const QVariant& decoration) { return qvariant_cast<QIcon>(decoration).pixmap(16, 16).toImage(); }
QImage IconImage(const char* path) { return QIcon(QString::fromLatin1(path)).pixmap(16, 16).toImage(); }

std::vector<uint32_t> Numbers(const QAbstractItemModel& model) {
    std::vector<uint32_t> numbers;
    for (int row = 0; row < model.rowCount(); ++row) {
        numbers.push_back(model.index(row, 0).data().toUInt());
    }
    return numbers;
}

struct LevelCase {
    int32_t level;
    const char* icon;  // null: none
};

TEST(LogListModel, ShowsNumberLevelIconTimeAndMessage) {
    const ScopedLanguage english(QStringLiteral("en"));
    LogListModel model;
    const CheckedModel checked(&model);
    const LevelCase levels[] = {
        {0, ":/Resource/Image/Log_Info.png"},
        {1, ":/Resource/Image/Log_Info.png"},
        {2, ":/Resource/Image/Log_Info.png"},
        {3, ":/Resource/Image/Log_Warning.png"},
        {4, ":/Resource/Image/Log_Error.png"},
        {5, ":/Resource/Image/Log_Error.png"},
        {9, nullptr},
    };
    const QDateTime time(QDate(2024, 1, 5), QTime(9, 3, 7), Qt::LocalTime);
    for (const LevelCase& c : levels) {
        model.AddRecord(Line(c.level, QStringLiteral("level %1").arg(c.level), time));
    }
    ASSERT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.columnCount(), 4);
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const LevelCase& c = levels[row];
        EXPECT_EQ(model.index(row, 0).data().toUInt(), static_cast<uint32_t>(row + 1));
        EXPECT_EQ(model.index(row, 1).data().toString(), QStringLiteral("2024/01/05 09:03:07"));
        EXPECT_EQ(model.index(row, 2).data().toString(), QStringLiteral("level %1").arg(c.level));
        EXPECT_EQ(model.index(row, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("level %1").arg(c.level));
        EXPECT_FALSE(model.index(row, 3).data().isValid());
        const QVariant icon = model.index(row, 0).data(Qt::DecorationRole);
        if (c.icon != nullptr) {
            EXPECT_EQ(IconImage(icon), IconImage(c.icon));
        } else {
            EXPECT_FALSE(icon.isValid());
        }
        EXPECT_FALSE(model.index(row, 1).data(Qt::DecorationRole).isValid());
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(model.index(row, column).data(Qt::TextAlignmentRole).toInt(), 129);
        }
    }
    const QStringList headers = {QStringLiteral("No."), QStringLiteral("Timestamp"), QStringLiteral("Description"),
                                 QString()};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), headers[column]);
        EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 129);
    }
}

TEST(LogListModel, NumbersStartAgainAfterAClearAndAnEmptyClearSignalsNothing) {
    LogListModel model;
    const CheckedModel checked(&model);
    for (int i = 0; i < 3; ++i) {
        model.AddRecord(Line(2, QStringLiteral("before")));
    }
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    model.AddRecord(Line(2, QStringLiteral("after")));
    EXPECT_EQ(Numbers(model), std::vector<uint32_t>{1});

    model.Clear();
    QSignalSpy removals(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    model.Clear();
    EXPECT_EQ(removals.count() + resets.count(), 0);
}

// A program that runs for days keeps only the newest lines; their numbers
// still count every line that came.
TEST(LogListModel, KeepsTheNewestTenThousandRows) {
    LogListModel model;
    const CheckedModel checked(&model);
    std::vector<LogRecord> flood;
    for (int i = 1; i <= 10005; ++i) {
        flood.push_back(Line(2, QString::number(i)));
    }
    model.AddRecords(std::move(flood));
    ASSERT_EQ(model.rowCount(), 10000);
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("6"));
    EXPECT_EQ(model.index(0, 0).data().toUInt(), 6u);

    model.AddRecords({Line(2, QStringLiteral("next")), Line(2, QStringLiteral("last"))}, 3);
    ASSERT_EQ(model.rowCount(), 10000);
    EXPECT_EQ(model.index(0, 0).data().toUInt(), 8u);
    EXPECT_EQ(model.index(9998, 0).data().toUInt(), 10009u);
    EXPECT_EQ(model.index(9999, 0).data().toUInt(), 10010u);
    EXPECT_EQ(model.index(9999, 2).data().toString(), QStringLiteral("last"));
}

TEST(PendingLogLines, KeepTheNewestAndCountTheOthers) {
    PendingLogLines pending(3);
    EXPECT_TRUE(pending.Add(Line(2, QStringLiteral("1"))));
    for (int i = 2; i <= 5; ++i) {
        // One take is enough for every line until it has happened.
        EXPECT_FALSE(pending.Add(Line(2, QString::number(i))));
    }
    PendingLogLines::Batch batch = pending.TakeAll();
    EXPECT_EQ(batch.dropped, 2u);
    ASSERT_EQ(batch.records.size(), 3u);
    EXPECT_EQ(batch.records.front().content, QStringLiteral("3"));
    EXPECT_EQ(batch.records.back().content, QStringLiteral("5"));
    EXPECT_TRUE(pending.Add(Line(2, QStringLiteral("6"))));
    EXPECT_EQ(pending.TakeAll().dropped, 0u);
}

class LogPanelTest : public ::testing::Test {
protected:
    LogPanelTest() : english_(QStringLiteral("en")), view_(OnlyProgramPanel(PanelType::Log)) {
        view_.OpenWindow().ChangePanel(PanelType::Log);
        panel_ = view_.FindPanel<LogPanel>(PanelType::Log);
        table_ = panel_->findChild<QTableView*>(QStringLiteral("logView"));
    }

    void AddLines(int count, int level = 2) {
        const int start = table_->model()->rowCount();
        for (int i = 0; i < count; ++i) {
            panel_->addLog(level, QDateTime::currentDateTime(), QStringLiteral("Test"),
                           QStringLiteral("line %1").arg(i));
        }
        if (level != 1) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return table_->model()->rowCount() == start + count; }, kPatienceMs));
        }
    }

    const ScopedLanguage english_;
    ViewHarness view_;
    LogPanel* panel_ = nullptr;
    QTableView* table_ = nullptr;
};

TEST_F(LogPanelTest, DropsDebugLinesAndClearsWithItsButton) {
    AddLines(2);
    AddLines(3, 1);
    AddLines(1, 0);
    QTest::qWait(100);
    EXPECT_EQ(Numbers(*table_->model()), (std::vector<uint32_t>{1, 2, 3}));
    QTest::mouseClick(panel_->findChild<QPushButton*>(QStringLiteral("logClearButton")), Qt::LeftButton);
    EXPECT_EQ(table_->model()->rowCount(), 0);
}

TEST_F(LogPanelTest, ScrollsToTheNewestLineOnlyWithAutoScroll) {
    QScrollBar* scroll = table_->verticalScrollBar();
    AddLines(200);
    EXPECT_GT(scroll->maximum(), 0);
    EXPECT_EQ(scroll->value(), scroll->maximum());

    panel_->findChild<QCheckBox*>(QStringLiteral("autoScrollCheckBox"))->setChecked(false);
    scroll->setValue(0);
    AddLines(50);
    EXPECT_EQ(scroll->value(), 0);
}

// In a window the size of a 1366 x 768 screen the message takes all the
// width that the number and the time stamp leave, so a long line shows
// whole; those two fit what they show.
TEST_F(LogPanelTest, TheMessageTakesTheWidthTheNumberAndTimeLeave) {
    MainWindow& window = *view_.View().GetMainWindow();
    window.resize(1366, 768);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AddLines(95);
    AddLines(25);  // numbers of three digits from here on
    const QString longLine =
        QStringLiteral("Failed to download clip.(0x80004005) : ShotName=https://cloud.example.test/Shots/1024 Clip=3");
    panel_->addLog(4, QDateTime::currentDateTime(), QStringLiteral("Test"), longLine);
    const QAbstractItemModel& model = *table_->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 121; }, kPatienceMs));
    QApplication::processEvents();  // the header fits its sections after the rows came

    const QHeaderView& header = *table_->horizontalHeader();
    const int others =
        header.sectionSize(LogListModel::NumberColumn) + header.sectionSize(LogListModel::TimestampColumn);
    EXPECT_EQ(header.length(), table_->viewport()->width());
    EXPECT_EQ(header.sectionSize(LogListModel::ContentColumn), table_->viewport()->width() - others);
    EXPECT_GE(header.sectionSize(LogListModel::ContentColumn),
              table_->sizeHintForIndex(model.index(120, LogListModel::ContentColumn)).width());
    // The newest line has the widest number.
    for (const int column : {LogListModel::NumberColumn, LogListModel::TimestampColumn}) {
        SCOPED_TRACE(column);
        EXPECT_GE(header.sectionSize(column), table_->sizeHintForIndex(model.index(120, column)).width());
        EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column));
    }
}

// A message a little too wide for its column ends in "…" where the column
// ends; wrapped, it showed only its part up to a "/" and nothing told that
// more followed. Paths and titles from the service may be Japanese.
TEST_F(LogPanelTest, AMessageTooWideEndsInAnEllipsisOnItsOneLine) {
    AddLines(1);  // the number and time stamp columns fit their first line
    const QString head = QStringLiteral("Failed to download clip. ShotName=https://cloud.example.test/Shots/");
    const QString tails[] = {QStringLiteral("Harbour_Evening_News_Take_0003_"),
                             QString::fromUtf8("\xE6\xB8\xAF\xE3\x81\xAE\xE5\xA4\x95\xE6\x99\xAF_"
                                               "\xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC\xE3\x82\xB9_")};
    const int room = table_->horizontalHeader()->sectionSize(LogListModel::ContentColumn);
    ASSERT_LT(table_->fontMetrics().horizontalAdvance(head), room);
    for (const QString& tail : tails) {
        SCOPED_TRACE(tail.toStdString());
        // Wider than the column by two characters.
        QString message = head;
        for (int i = 0; table_->fontMetrics().horizontalAdvance(message) <= room; ++i) {
            message += tail[i % tail.size()];
        }
        message += tail.left(2);
        const int row = table_->model()->rowCount();
        panel_->addLog(2, QDateTime::currentDateTime(), QStringLiteral("Test"), message);
        ASSERT_TRUE(QTest::qWaitFor([&] { return table_->model()->rowCount() == row + 1; }, kPatienceMs));
        EXPECT_TRUE(ShowsCutWithEllipsis(*table_, table_->model()->index(row, LogListModel::ContentColumn)));
    }
}

struct FolderCase {
    const char* name;
    HRESULT result;
    bool hasPath;
    bool opens;
};

TEST_F(LogPanelTest, OpensTheControllersLogFolder) {
    const corvane::test::TemporaryDirectory folder;
    const FolderCase cases[] = {
        {"folder", S_OK, true, true},
        {"no folder", S_OK, false, false},
        {"failure", E_FAIL, true, false},
        {"nothing found", S_FALSE, true, false},
    };
    TakeOpenedUrls();
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        view_.controller.logDirectoryResult = c.result;
        view_.controller.logDirectoryPath = c.hasPath ? folder.Path() : "";
        QTest::mouseClick(panel_->findChild<QPushButton*>(QStringLiteral("openLogFolderButton")), Qt::LeftButton);
        const QList<QUrl> opened = TakeOpenedUrls();
        EXPECT_EQ(opened,
                  c.opens ? QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.Path()))} : QList<QUrl>{});
    }
}

// Lines written on several threads reach the table through the log manager's
// callback sink and the view controller; the table keeps the newest 10,000
// and the GUI thread keeps serving other work while they pour in.
TEST_F(LogPanelTest, AFloodFromSeveralThreadsKeepsTheNewestLinesInTheirOrder) {
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 12500;
    const CheckedModel checked(table_->model());

    quenna::logging::LoggerHelper logger;
    ASSERT_EQ(S_OK, logger.Bind(view_.log.Manager(), "Flood"));
    corvane::test::Gate halfWritten;
    corvane::test::Gate probeServed;
    std::atomic<int> halves{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                if (i == kLinesPerThread / 2) {
                    if (++halves == kThreads) {
                        halfWritten.Open();
                    }
                    probeServed.WaitOpen();
                }
                logger.At(__FILE__, __LINE__).Info("t%d %d", t, i);
            }
        });
    }
    // With half the lines queued, a call queued to the GUI thread still runs.
    std::thread probe([&] {
        halfWritten.WaitOpen();
        Corvane::PostQueuedCall(qApp, [&] { probeServed.Open(); });
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return probeServed.IsOpen(); }, kPatienceMs));
    probeServed.Open();  // lets the writers end even if the probe was not served
    probe.join();
    for (std::thread& writer : writers) {
        writer.join();
    }
    const QAbstractItemModel& model = *table_->model();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model.rowCount() > 0 &&
                   model.index(model.rowCount() - 1, 0).data().toUInt() == kThreads * kLinesPerThread;
        },
        kPatienceMs));
    ASSERT_EQ(model.rowCount(), 10000);
    // The newest 10,000 lines hold, of each thread that still has lines
    // there, its newest ones without a gap, in the order it wrote them. How
    // the threads' lines interleave is the scheduler's affair: a thread that
    // finished early may have none left.
    std::map<int, int> lastOfThread;
    for (int row = 0; row < model.rowCount(); ++row) {
        ASSERT_EQ(model.index(row, 0).data().toUInt(), static_cast<uint32_t>(40001 + row));
        int thread = -1;
        int line = -1;
        ASSERT_EQ(std::sscanf(model.index(row, 2).data().toString().toLatin1().constData(), "t%d %d", &thread, &line),
                  2);
        ASSERT_TRUE(thread >= 0 && thread < kThreads) << "row " << row;
        const auto last = lastOfThread.find(thread);
        if (last != lastOfThread.end()) {
            ASSERT_EQ(line, last->second + 1) << "thread " << thread;
        }
        lastOfThread[thread] = line;
    }
    for (const auto& [thread, last] : lastOfThread) {
        EXPECT_EQ(kLinesPerThread - 1, last) << "thread " << thread;
    }
}

}  // namespace
}  // namespace Corvane::test
