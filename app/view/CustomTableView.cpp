#include "app/view/CustomTableView.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>

namespace Corvane {

namespace {

const QPoint kNoPress(-1, -1);

}  // namespace

CustomTableView::CustomTableView(QWidget* parent) : QTableView(parent), pressPosition_(kNoPress) {
    horizontalHeader()->setDefaultAlignment(Qt::AlignVCenter);
    // A row holds one line: a text too wide ends in "…" (its tooltip holds
    // it whole), never wrapped onto lines the row has no room for.
    setWordWrap(false);
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

bool CustomTableView::eventFilter(QObject* watched, QEvent* event) {
    const bool isShow = event->type() == QEvent::Show;
    if (!isShow && event->type() != QEvent::Hide) {
        return false;
    }
    if (watched == verticalScrollBar()) {
        isVerticalScrollBarShown_ = isShow;
        emit verticalScrollBarShowed(isShow);
        return true;
    }
    if (watched == horizontalScrollBar()) {
        isHorizontalScrollBarShown_ = isShow;
        emit horizontalScrollBarShowed(isShow);
        return true;
    }
    return false;
}

void CustomTableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressPosition_ = event->pos();
    }
    QTableView::mousePressEvent(event);
}

void CustomTableView::mouseReleaseEvent(QMouseEvent* event) {
    pressPosition_ = kNoPress;
    QTableView::mouseReleaseEvent(event);
    if (releaseCallback_) {
        releaseCallback_();
    }
}

void CustomTableView::mouseMoveEvent(QMouseEvent* event) {
    if (!HasPendingPress()) {
        return;
    }
    if ((event->pos() - pressPosition_).manhattanLength() > QApplication::startDragDistance()) {
        QList<QString> paths;
        if (fileListProvider_) {
            fileListProvider_(paths);
        }
        if (!paths.isEmpty()) {
            DragFiles(paths);
        }
    }
    QTableView::mouseMoveEvent(event);
}

void CustomTableView::DragFiles(const QList<QString>& paths) {
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    auto* mimeData = new QMimeData;
    mimeData->setUrls(urls);
    // On the heap: Qt may schedule a drag for deletion itself.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mimeData);
    RunDrag(*drag, Qt::CopyAction);
    delete drag.data();
    // The drop took the button's release, so this press is over: without
    // this, the next move would start a second drag.
    pressPosition_ = kNoPress;
}

void CustomTableView::RunDrag(QDrag& drag, Qt::DropActions supportedActions) { drag.exec(supportedActions); }

void CustomTableView::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

}  // namespace Corvane
