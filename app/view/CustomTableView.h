#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QTableView>
#include <functional>

class QDrag;

namespace Corvane {

// The table of both shot panels. Dragging the selected rows out of it
// carries the files behind them, as local-file URLs, to a file manager or an
// editing application; its owner decides which files through a provider.
// It also tells its owner when a mouse button is released and when its
// scroll bars appear or disappear. GUI thread only.
class CustomTableView : public QTableView {
    Q_OBJECT

public:
    // Appends the local paths of the files to drag.
    using FileListProvider = std::function<void(QList<QString>& paths)>;

    explicit CustomTableView(QWidget* parent = nullptr);

    void SetFileListProvider(FileListProvider provider) { fileListProvider_ = std::move(provider); }
    // Called after every mouse release.
    void SetReleaseCallback(std::function<void()> callback) { releaseCallback_ = std::move(callback); }

    bool IsVerticalScrollBarShown() const { return isVerticalScrollBarShown_; }
    bool IsHorizontalScrollBarShown() const { return isHorizontalScrollBarShown_; }

signals:
    void verticalScrollBarShowed(bool isShow);
    void horizontalScrollBarShowed(bool isShow);

protected:
    // Watches the view's own scroll bars (installed at construction).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

    // Runs the drag until it is dropped or cancelled; tests replace it, since
    // a drag needs a desktop.
    virtual void RunDrag(QDrag& drag, Qt::DropActions supportedActions);

private:
    bool HasPendingPress() const { return pressPosition_.x() >= 0 && pressPosition_.y() >= 0; }
    void DragFiles(const QList<QString>& paths);

    // Where the left button went down, in viewport coordinates; (-1, -1)
    // when no press is pending.
    QPoint pressPosition_;
    FileListProvider fileListProvider_;
    std::function<void()> releaseCallback_;
    bool isVerticalScrollBarShown_ = false;
    bool isHorizontalScrollBarShown_ = false;
};

}  // namespace Corvane
