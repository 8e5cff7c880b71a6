#include "app/view/LogPanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <string>

#include "app/core/IAppController.h"
#include "app/core/QueuedCall.h"
#include "app/view/FormStyle.h"
#include "app/view/LocalPaths.h"
#include "app/view/ViewController.h"
#include "app/view/WidgetHelpers.h"

namespace Corvane {

namespace {

constexpr int kDebugLevel = 1;

QString Text(const char* id) { return QCoreApplication::translate("LogPanel", id); }

}  // namespace

LogPanel::LogPanel(ViewController* viewController, QWidget* parent)
    : PanelBase(PanelType::Log, viewController, parent), model_(new LogListModel(this)) {
    BuildForm();
    logView_->setModel(model_);
    // The message takes whatever width the number and the time stamp leave,
    // so that a line is cut only when the window is too narrow for it; the
    // empty filler column would only take that width away.
    QHeaderView* header = logView_->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(LogListModel::ContentColumn, QHeaderView::Stretch);
    logView_->setColumnHidden(LogListModel::FillerColumn, true);
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { FitNumberAndTime(); });
    connect(logClearButton_, &QPushButton::clicked, model_, &LogListModel::Clear);
    connect(openLogFolderButton_, &QPushButton::clicked, this, &LogPanel::OpenLogFolder);
}

void LogPanel::BuildForm() {
    setObjectName(QStringLiteral("LogPanel"));
    resize(1000, 600);
    setStyleSheet(MakeFormStyleSheet(objectName(), QStringLiteral("logClearButton")));
    setWindowTitle(Text("LogPanel"));

    auto* layout = NewNamed<QVBoxLayout>("verticalLayout", this);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    logView_ = NewNamed<QTableView>("logView", this);
    logView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    logView_->setShowGrid(false);
    logView_->verticalHeader()->hide();
    // A row holds one line: a message too wide ends in "…" (its tooltip
    // holds it whole), never wrapped onto a line the row has no room for.
    logView_->setWordWrap(false);
    layout->addWidget(logView_);

    auto* buttons = NewNamed<QWidget>("widget", this);
    buttons->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* buttonLayout = NewNamed<QHBoxLayout>("horizontalLayout", buttons);
    buttonLayout->setSpacing(6);
    buttonLayout->setContentsMargins(11, 11, 11, 11);

    autoScrollCheckBox_ = NewNamed<QCheckBox>("autoScrollCheckBox", buttons);
    autoScrollCheckBox_->setText(Text("AutoScroll"));
    autoScrollCheckBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    autoScrollCheckBox_->setChecked(true);
    buttonLayout->addWidget(autoScrollCheckBox_);

    auto* padding = NewNamed<QWidget>("paddingWidget", buttons);
    padding->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    buttonLayout->addWidget(padding);

    const auto makeButton = [buttons, buttonLayout](const char* name, const char* textId) {
        auto* button = NewNamed<QPushButton>(name, buttons);
        button->setText(Text(textId));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setMinimumSize(192, 40);
        buttonLayout->addWidget(button);
        return button;
    };
    openLogFolderButton_ = makeButton("openLogFolderButton", "Open");
    logClearButton_ = makeButton("logClearButton", "Clear");
    layout->addWidget(buttons);

    setTabOrder(logView_, autoScrollCheckBox_);
    setTabOrder(autoScrollCheckBox_, openLogFolderButton_);
    setTabOrder(openLogFolderButton_, logClearButton_);
}

void LogPanel::PostLog(int level, const QDateTime& timestamp, const QString& source, const QString& content) {
    if (level == kDebugLevel) {
        return;
    }
    LogRecord record;
    record.level = level;
    record.timestamp = timestamp;
    record.source = source;
    record.content = content;
    if (pending_.Add(std::move(record))) {
        // Dropped with the panel when it goes first.
        PostQueuedCall(this, [this] { AddPendingLines(); });
    }
}

void LogPanel::addLog(int level, QDateTime timestamp, QString source, QString content) {
    PostLog(level, timestamp, source, content);
}

void LogPanel::AddPendingLines() {
    PendingLogLines::Batch batch = pending_.TakeAll();
    model_->AddRecords(std::move(batch.records), batch.dropped);
    if (autoScrollCheckBox_->isChecked()) {
        logView_->scrollToBottom();
    }
}

void LogPanel::FitNumberAndTime() {
    // Fitted to their contents at every line, the columns would be measured
    // over a thousand rows each time, which a busy program cannot afford:
    // their contents grow only when a number gets one digit more.
    const int rows = model_->rowCount();
    if (rows == 0) return;
    const int digits = model_->data(model_->index(rows - 1, LogListModel::NumberColumn)).toString().size();
    if (digits <= fittedDigits_) return;
    fittedDigits_ = digits;
    logView_->resizeColumnToContents(LogListModel::NumberColumn);
    logView_->resizeColumnToContents(LogListModel::TimestampColumn);
}

void LogPanel::showEvent(QShowEvent* event) {
    PanelBase::showEvent(event);
    // Measured again with the font and style the shown panel has.
    fittedDigits_ = 0;
    FitNumberAndTime();
}

void LogPanel::OpenLogFolder() {
    std::string path;
    if (GetViewController()->AppController().GetLogDirectoryPath(path) == S_OK && !path.empty()) {
        OpenLocalPath(path);
    }
}

}  // namespace Corvane
