#pragma once

#include <QDateTime>
#include <QString>

#include "app/view/LogListModel.h"
#include "app/view/PanelBase.h"

class QCheckBox;
class QPushButton;
class QTableView;

namespace Corvane {

// The panel of the program's log lines since start or since the last clear,
// newest at the bottom, with buttons to open the log folder and to clear the
// table. Debug lines are not shown. GUI thread only, but PostLog.
class LogPanel : public PanelBase {
    Q_OBJECT

public:
    LogPanel(ViewController* viewController, QWidget* parent);

    // Any thread: queues one line for the table without waiting. The lines
    // that arrive before the GUI thread next serves its events are added in
    // one step, in the order they were queued.
    void PostLog(int level, const QDateTime& timestamp, const QString& source, const QString& content);

    // Opens the controller's log folder in the desktop's file browser; does
    // nothing when the controller has none.
    void OpenLogFolder();

public slots:
    // One line from the GUI thread (added with the next batch).
    void addLog(int level, QDateTime timestamp, QString source, QString content);

private:
    void BuildForm();
    void AddPendingLines();
    // Fits the number and time stamp columns to the lines when they may have grown.
    void FitNumberAndTime();
    void showEvent(QShowEvent* event) override;

    LogListModel* model_ = nullptr;
    PendingLogLines pending_{LogListModel::kCapacity};
    QTableView* logView_ = nullptr;
    QCheckBox* autoScrollCheckBox_ = nullptr;
    QPushButton* openLogFolderButton_ = nullptr;
    QPushButton* logClearButton_ = nullptr;
    int fittedDigits_ = 0;  // of the number the columns were last fitted to
};

}  // namespace Corvane
