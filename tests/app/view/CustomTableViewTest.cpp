// The shot panels' table view: dragging files out of it, the release
// callback, the scroll-bar signals and texts too wide for their cells.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTest>

#include "app/view/CustomTableView.h"
#include "tests/app/view/ViewTestSupport.h"

namespace Corvane::test {
namespace {

// Generous bound for a busy machine; it only ends a wait that failed.
constexpr int kPatienceMs = 30000;

// The "#", "%", space and apostrophe matter because a path pasted into a URL as plain text could
// change its meaning: "#" would start a fragment and "%" an escape.
const QList<QString> kFiles = {QStringLiteral("/media/shot #1/clip 100%.mov"), QStringLiteral("/media/it's/b.mp4")};

// What one drag carried.
struct Drag {
    QList<QUrl> urls;
    Qt::DropActions actions;
};

// Records each drag instead of handing it to the desktop.
class RecordingTableView : public CustomTableView {
public:
    std::vector<Drag> drags;

protected:
    // The urls are copied out here because the mime data belongs to the QDrag. No exec() runs, so
    // no nested event loop holds up the test.
    void RunDrag(QDrag& drag, Qt::DropActions supportedActions) override {
        drags.push_back({drag.mimeData()->urls(), supportedActions});
    }
};

class CustomTableViewTest : public ::testing::Test {
protected:
    // Forty rows are far taller than the 200 pixel view, which gives the scroll-bar test its bar.
    // The provider reads providedFiles_ at each call, so a test may change the list after
    // construction.
    CustomTableViewTest() : model_(40, 3) {
        view_.setModel(&model_);
        view_.resize(300, 200);
        view_.SetFileListProvider([this](QList<QString>& paths) {
            ++providerCalls_;
            paths.append(providedFiles_);
        });
        view_.SetReleaseCallback([this] { ++releases_; });
        view_.show();
    }

    // Sends the event straight to the viewport and returns once it has been handled. "button" is
    // the one that changed and "buttons" those held afterwards: a press passes the same button
    // twice, a move passes NoButton with the held one, and a release passes an empty held set.
    void Mouse(QEvent::Type type, const QPoint& position, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, position, view_.viewport()->mapToGlobal(position), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view_.viewport(), &event);
    }
    void Press(const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, at, button, button);
    }
    void MoveHolding(const QPoint& to, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseMove, to, Qt::NoButton, button);
    }
    void Release(const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }

    QStandardItemModel model_;
    RecordingTableView view_;
    // Refers into view_, so it must stay declared after it.
    std::vector<Drag>& drags_ = view_.drags;
    QList<QString> providedFiles_ = kFiles;
    int providerCalls_ = 0;
    int releases_ = 0;
};

const QPoint kStart(20, 10);

QPoint Beyond(int distance) { return kStart + QPoint(distance, 0); }

TEST_F(CustomTableViewTest, ADragCarriesTheFilesAsLocalUrlsForCopying) {
    Press(kStart);
    MoveHolding(Beyond(QApplication::startDragDistance() + 1));
    ASSERT_EQ(drags_.size(), 1u);
    EXPECT_EQ(drags_[0].urls, QList<QUrl>({QUrl::fromLocalFile(kFiles[0]), QUrl::fromLocalFile(kFiles[1])}));
    EXPECT_EQ(drags_[0].urls[0].toLocalFile(), kFiles[0]);
    EXPECT_EQ(drags_[0].actions, Qt::CopyAction);
}

TEST_F(CustomTableViewTest, ADragStartsOncePerPress) {
    Press(kStart);
    MoveHolding(Beyond(QApplication::startDragDistance() + 1));
    ASSERT_EQ(drags_.size(), 1u);
    // The drop took the release: moves after it belong to no press.
    MoveHolding(Beyond(QApplication::startDragDistance() + 20));
    MoveHolding(Beyond(QApplication::startDragDistance() + 40));
    EXPECT_EQ(drags_.size(), 1u);
    // One call for three moves: a spent press does not even ask the provider again.
    EXPECT_EQ(providerCalls_, 1);

    Release(Beyond(40));
    Press(kStart);
    MoveHolding(Beyond(QApplication::startDragDistance() + 1));
    EXPECT_EQ(drags_.size(), 2u);
    // Only the Release above is counted; the drag itself does not run the release callback.
    EXPECT_EQ(releases_, 1);
}

// The same with the real drag, which the offscreen platform ends at once.
TEST(CustomTableView, ARealDragAlsoEndsThePress) {
    QStandardItemModel model(5, 2);
    CustomTableView view;
    view.setModel(&model);
    int providerCalls = 0;
    view.SetFileListProvider([&](QList<QString>& paths) {
        ++providerCalls;
        paths.append(kFiles);
    });
    view.show();
    // Presses twice without a release between, moving to x = 50 and then to x = 80. Each press
    // yields one drag; the last move, at x = 100 with the button still reported as held, must not
    // yield a third.
    for (const int x : {kStart.x() + 30, kStart.x() + 60}) {
        QMouseEvent press(QEvent::MouseButtonPress, kStart, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &press);
        QMouseEvent move(QEvent::MouseMove, QPoint(x, kStart.y()), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }
    QMouseEvent move(QEvent::MouseMove, QPoint(100, kStart.y()), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    EXPECT_EQ(providerCalls, 2);
}

TEST_F(CustomTableViewTest, StartsAtMoreThanTheStartDragDistance) {
    const int distance = QApplication::startDragDistance();
    Press(kStart);
    // Splits the distance over both axes: with 10 the offset is (5, 5), whose Manhattan length is
    // 10 and so not yet more than 10. Taking the rest instead of halving twice keeps the sum exact
    // for odd distances.
    MoveHolding(kStart + QPoint(distance / 2, distance - distance / 2));
    MoveHolding(Beyond(distance));
    EXPECT_EQ(providerCalls_, 0);
    MoveHolding(Beyond(distance + 1));
    EXPECT_EQ(drags_.size(), 1u);
}

TEST_F(CustomTableViewTest, OnlyTheLeftButtonDrags) {
    Press(kStart, Qt::RightButton);
    MoveHolding(Beyond(100), Qt::RightButton);
    Release(Beyond(100), Qt::RightButton);
    EXPECT_EQ(providerCalls_, 0);
    EXPECT_TRUE(drags_.empty());
    // The release callback is not tied to the left button.
    EXPECT_EQ(releases_, 1);
}

TEST_F(CustomTableViewTest, WithoutFilesTheMoveSelectsAsUsual) {
    providedFiles_.clear();
    const QPoint start = view_.visualRect(model_.index(0, 0)).center();
    const QPoint end = view_.visualRect(model_.index(3, 0)).center();
    Press(start);
    MoveHolding(end);
    // The provider is still asked; its empty answer lets the move through to the ordinary
    // selection, which reaches row 3.
    EXPECT_EQ(providerCalls_, 1);
    EXPECT_TRUE(drags_.empty());
    EXPECT_TRUE(view_.selectionModel()->isSelected(model_.index(3, 0)));
}

TEST_F(CustomTableViewTest, AMoveWithoutAPressChangesNothing) {
    // Without tracking, Qt drops moves with no button held, and a zero count of "entered" would
    // prove nothing.
    view_.setMouseTracking(true);
    QSignalSpy entered(&view_, &QAbstractItemView::entered);
    Mouse(QEvent::MouseMove, view_.visualRect(model_.index(2, 1)).center(), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(entered.count(), 0);
    EXPECT_EQ(providerCalls_, 0);
}

TEST_F(CustomTableViewTest, ReportsItsScrollBarsAppearingAndDisappearing) {
    QSignalSpy vertical(&view_, &CustomTableView::verticalScrollBarShowed);
    // The bars may change only when pending layout events run, so both states are waited for. The
    // spy starts after show(), so the number of signals it catches is not fixed and only the last
    // one is checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view_.IsVerticalScrollBarShown(); }, kPatienceMs));
    model_.setRowCount(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view_.IsVerticalScrollBarShown(); }, kPatienceMs));
    ASSERT_FALSE(vertical.isEmpty());
    EXPECT_FALSE(vertical.last().at(0).toBool());
}

// A text a little too wide for its cell ends in "…" where the cell ends;
// wrapped, it showed only its part up to a "/", or two lines in a row made for one.
TEST(CustomTableView, ATextTooWideEndsInAnEllipsisOnItsOneLine) {
    const QString text = QStringLiteral("https://stream.example.test/Shots/Harbour_Evening_News_Take_0003");
    QStandardItemModel model(2, 2);
    model.setItem(0, 0, new QStandardItem(text));
    CustomTableView view;
    view.setModel(&model);
    view.resize(600, 200);
    const QFontMetrics metrics = view.fontMetrics();
    // Leaves the column short by the width of "0003", so the text cannot fit even before cell
    // margins, while its slashes still offer places where wrapping could break it.
    view.setColumnWidth(0, metrics.horizontalAdvance(text) - metrics.horizontalAdvance(QStringLiteral("0003")));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(ShowsCutWithEllipsis(view, model.index(0, 0)));
}

}  // namespace
}  // namespace Corvane::test
