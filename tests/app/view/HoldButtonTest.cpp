// The two QML hold buttons of the main window's header: they load cleanly,
// and only a hold of two seconds activates them.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "tests/app/view/ViewTestSupport.h"

namespace Corvane::test {
namespace {

// Generous bounds for a busy machine; they only end a wait that failed.
constexpr int kPatienceMs = 30000;
// The hold that activates the button; waiting past it shows that nothing came.
constexpr int kHoldMs = 2000;

// Shows one of the QML buttons in a widget of its own and drives it with the mouse. If the source
// does not load or has no "delayButton", button_ and activations_ stay null, so a test must check
// Button() before it uses Progress(), Activations() or WaitForActivation().
class HoldButton {
public:
    explicit HoldButton(const char* source) {
        widget_.setSource(QUrl(QString::fromLatin1(source)));
        widget_.resize(50, 50);
        widget_.show();
        if (QQuickItem* root = widget_.rootObject()) {
            button_ = root->findChild<QObject*>(QStringLiteral("delayButton"));
        }
        if (button_ != nullptr) {
            activations_ = std::make_unique<QSignalSpy>(button_, SIGNAL(activated()));
        }
    }

    QQuickWidget& Widget() { return widget_; }
    QObject* Button() const { return button_; }
    int Activations() const { return activations_->count(); }
    bool WaitForActivation() { return activations_->wait(kPatienceMs); }
    double Progress() const { return button_->property("progress").toDouble(); }

    // The point is the centre of the 50 x 50 widget. Press and release are separate so that the
    // test decides how long the hold lasts.
    void Press() { QTest::mousePress(&widget_, Qt::LeftButton, {}, QPoint(25, 25)); }
    void Release() { QTest::mouseRelease(&widget_, Qt::LeftButton, {}, QPoint(25, 25)); }

private:
    QQuickWidget widget_;
    QObject* button_ = nullptr;
    // Declared after widget_, so the spy goes before the button it listens to.
    std::unique_ptr<QSignalSpy> activations_;
};

class HoldButtonTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HoldButtonTest, LoadsWithoutWarnings) {
    // Must exist before the button is made, or warnings given while the QML loads would be missed.
    const ScopedWarningCollector warnings;
    HoldButton hold(GetParam());
    QTest::qWait(100);  // a first frame
    EXPECT_EQ(hold.Widget().status(), QQuickWidget::Ready);
    EXPECT_NE(hold.Button(), nullptr);
    EXPECT_TRUE(warnings.Warnings().isEmpty()) << warnings.Warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_P(HoldButtonTest, AShortPressDoesNotActivate) {
    HoldButton hold(GetParam());
    ASSERT_NE(hold.Button(), nullptr);
    hold.Press();
    // The hold has to be under way before the release; otherwise the wait for a progress of 0
    // below would succeed without showing a fall back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold.Progress() > 0; }, kPatienceMs));
    hold.Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return hold.Progress() == 0; }, kPatienceMs));
    // 2500 ms is longer than a full hold, so a countdown that kept running after the release would
    // be noticed.
    QTest::qWait(kHoldMs + 500);
    EXPECT_EQ(hold.Activations(), 0);
}

TEST_P(HoldButtonTest, AHoldActivatesOnceAndTheButtonCanBeHeldAgainAtOnce) {
    HoldButton hold(GetParam());
    ASSERT_NE(hold.Button(), nullptr);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        hold.Press();
        ASSERT_TRUE(hold.WaitForActivation());
        // The spy counts over both rounds, so exactly 1 and then 2 shows one activation per hold.
        EXPECT_EQ(hold.Activations(), round);
        // The button has to uncheck itself while the mouse is still down, which leaves it ready
        // for the next round's press right after the release.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !hold.Button()->property("checked").toBool(); }, kPatienceMs));
        hold.Release();
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, HoldButtonTest,
                         ::testing::Values("qrc:/View/DownloadStartButton.qml", "qrc:/View/DownloadStopButton.qml"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the URLs cannot serve. The index follows the order of the
                             // values above.
                             return std::string(info.index == 0 ? "Start" : "Stop");
                         });

}  // namespace
}  // namespace Corvane::test
