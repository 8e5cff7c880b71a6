// The drawer menu with its item buttons, and the panel base.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHoverEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "app/view/CustomPushButton.h"
#include "app/view/DrawerMenu.h"
#include "app/view/PanelBase.h"
#include "tests/app/view/ViewTestSupport.h"

namespace Corvane::test {
namespace {

// Generous bound for a busy machine; it only ends a wait that failed.
constexpr int kPatienceMs = 30000;
// Longer than the slide, to show that nothing more arrives after it.
constexpr int kAfterSlideMs = 1000;

// Entry i belongs to the panel whose PanelType value is i + 1. Item() and SelectedPanels() both
// count on this, so this list and kSelectedSignals must keep the same order.
const char* const kItemNames[] = {"statusMonitorButton",  "downloadedListButton", "appSettingButton",
                                  "networkSettingButton", "supportInfoButton",    "logButton"};
// The SIGNAL() strings are resolved at run time. A misspelled name still compiles and gives a spy
// that counts nothing.
const char* const kSelectedSignals[] = {SIGNAL(statusMonitorSelected()), SIGNAL(downloadedListSelected()),
                                        SIGNAL(appSettingSelected()),    SIGNAL(networkSettingSelected()),
                                        SIGNAL(supportInfoSelected()),   SIGNAL(logSelected())};

// Both styles are compared as the exact text that follows an item's base style sheet, so spaces
// and the closing semicolon count.
const QString kCurrentBackground = QStringLiteral("background-color: #75191D;");
const QString kHoverBackground = QStringLiteral("background-color: #E60000;");

class DrawerMenuTest : public ::testing::Test {
protected:
    // The window gets its size before the menu is made and opened, because the tests compare the
    // menu's geometry with it. The spies are declared after window_ and so are destroyed before
    // it.
    DrawerMenuTest() {
        window_.resize(800, 500);
        window_.show();
        menu_ = new DrawerMenu(nullptr, &window_);
        closed_ = std::make_unique<QSignalSpy>(menu_, SIGNAL(closed()));
        for (const char* signal : kSelectedSignals) {
            selected_.push_back(std::make_unique<QSignalSpy>(menu_, signal));
        }
    }

    // The ids start at 1 and the array at 0: Log is 6 and reads entry 5, "logButton". An id
    // outside 1 to 6 would read past the array, so tests with such ids look their items up by name
    // instead.
    CustomPushButton* Item(PanelType panel) const {
        return menu_->findChild<CustomPushButton*>(QString::fromLatin1(kItemNames[static_cast<int>(panel) - 1]));
    }
    QWidget* Child(const char* name) const { return menu_->findChild<QWidget*>(QString::fromLatin1(name)); }

    // Which items report a selection, by panel id.
    std::vector<int> SelectedPanels() const {
        // A panel appears once for each emission, so an item that reported twice would give {6, 6}
        // and fail a comparison with {6}. The result is grouped by panel and does not tell the
        // order in time.
        std::vector<int> panels;
        for (size_t i = 0; i < selected_.size(); ++i) {
            for (int n = 0; n < selected_[i]->count(); ++n) {
                panels.push_back(static_cast<int>(i) + 1);
            }
        }
        return panels;
    }

    // sendEvent delivers the event before it returns, so the style can be checked on the next line
    // without an event loop. Enter and leave carry the same positions and differ only in their
    // type.
    static void Hover(QWidget* item, QEvent::Type type) {
        QHoverEvent event(type, QPointF(5, 5), QPointF(-1, -1));
        QApplication::sendEvent(item, &event);
    }

    QWidget window_;
    DrawerMenu* menu_ = nullptr;
    std::unique_ptr<QSignalSpy> closed_;
    std::vector<std::unique_ptr<QSignalSpy>> selected_;
};

TEST_F(DrawerMenuTest, CoversTheWindowAndSlidesIn) {
    menu_->Open(PanelType::StatusMonitor);
    EXPECT_EQ(menu_->size(), window_.size());
    EXPECT_EQ(Child("backgroundPanel")->geometry(), QRect(QPoint(0, 0), window_.size()));
    EXPECT_EQ(Child("menuPanel")->height(), window_.height());
    // The sizes above hold as soon as Open returns, but the position and the backdrop's alpha
    // change over time and have to be polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Child("menuPanel")->pos() == QPoint(0, 0); }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu_->BackgroundAlpha() == 128; }, kPatienceMs));
    // The first two hex digits of the colour are its alpha: 0x80 is the 128 awaited above, over
    // black.
    EXPECT_EQ(menu_->styleSheet(), QStringLiteral("background-color: #80000000;"));
}

TEST_F(DrawerMenuTest, TheVisiblePanelsItemIsMarkedAndHoverWinsWhileTheMouseIsOverIt) {
    menu_->Open(PanelType::AppSetting);
    CustomPushButton* item = Item(PanelType::AppSetting);
    // This base comes from the AppSetting item and is also compared with the Log item below, so
    // the test needs both items to share one base style.
    const QString base = item->BaseStyleSheet();
    EXPECT_FALSE(base.isEmpty());
    EXPECT_EQ(item->styleSheet(), base + kCurrentBackground);
    EXPECT_EQ(Item(PanelType::Log)->styleSheet(), base);

    Hover(item, QEvent::HoverEnter);
    EXPECT_EQ(item->styleSheet(), base + kHoverBackground);
    // Leaving must bring back what the item showed before: the current mark here, the plain base
    // for the Log item below.
    Hover(item, QEvent::HoverLeave);
    EXPECT_EQ(item->styleSheet(), base + kCurrentBackground);

    Hover(Item(PanelType::Log), QEvent::HoverEnter);
    EXPECT_EQ(Item(PanelType::Log)->styleSheet(), base + kHoverBackground);
    Hover(Item(PanelType::Log), QEvent::HoverLeave);
    EXPECT_EQ(Item(PanelType::Log)->styleSheet(), base);
}

TEST_F(DrawerMenuTest, AnIdOutsideTheSixMarksNoItem) {
    // 0 and 7 are the direct neighbours of the valid range 1 to 6, and -1 is a negative id. Each
    // id gets a new menu, so no mark can remain from an earlier one.
    for (const int id : {0, 7, -1}) {
        SCOPED_TRACE(id);
        DrawerMenu menu(nullptr, &window_);
        menu.Open(static_cast<PanelType>(id));
        for (const char* name : kItemNames) {
            auto* item = menu.findChild<CustomPushButton*>(QString::fromLatin1(name));
            EXPECT_FALSE(item->IsCurrent()) << name;
            EXPECT_EQ(item->styleSheet(), item->BaseStyleSheet()) << name;
        }
    }
}

TEST_F(DrawerMenuTest, ClickingAnItemSelectsItsPanelAtOnceThenSlidesOut) {
    menu_->Open(PanelType::StatusMonitor);
    CustomPushButton* log = Item(PanelType::Log);
    QTest::mouseClick(log, Qt::LeftButton);

    // The selection has to arrive within the click itself, while closed must still be outstanding.
    // Both are checked before the event loop runs again, as the slide could end there.
    EXPECT_EQ(SelectedPanels(), std::vector<int>{6});
    EXPECT_EQ(closed_->count(), 0);
    EXPECT_TRUE(log->IsCurrent());
    EXPECT_FALSE(Item(PanelType::StatusMonitor)->IsCurrent());
    EXPECT_EQ(log->styleSheet(), log->BaseStyleSheet() + kCurrentBackground);

    // wait() returns true only for an emission that comes during the wait, which the zero count
    // above makes certain has not happened yet.
    ASSERT_TRUE(closed_->wait(kPatienceMs));
    EXPECT_EQ(Child("menuPanel")->pos(), QPoint(-200, 0));
    EXPECT_EQ(menu_->BackgroundAlpha(), 0);
}

TEST_F(DrawerMenuTest, PressesOnTheBackdropCloseItOnceWithoutSelectingAnything) {
    menu_->Open(PanelType::NetworkSetting);
    QWidget* backdrop = Child("backgroundPanel");
    QTest::mousePress(backdrop, Qt::LeftButton, {}, QPoint(600, 300));
    QTest::mousePress(backdrop, Qt::LeftButton, {}, QPoint(650, 320));
    ASSERT_TRUE(closed_->wait(kPatienceMs));
    // The first closed has arrived. This further wait gives a second one, started by the second
    // press, time to show up in the count.
    QTest::qWait(kAfterSlideMs);
    EXPECT_EQ(closed_->count(), 1);
    EXPECT_TRUE(SelectedPanels().empty());
    EXPECT_TRUE(Item(PanelType::NetworkSetting)->IsCurrent());
}

TEST_F(DrawerMenuTest, ItemsShowThePanelTitlesOfTheLanguage) {
    const ScopedLanguage japanese(QStringLiteral("ja"));
    // The fixture's menu_ was built before the language was switched, so the texts are read from a
    // menu made afterwards.
    DrawerMenu menu(nullptr, &window_);
    EXPECT_EQ(menu.findChild<QLabel*>(QStringLiteral("menuLabel"))->text(), QStringLiteral("メニュー"));
    EXPECT_EQ(menu.findChild<CustomPushButton*>(QStringLiteral("statusMonitorButton"))->text(),
              QStringLiteral("状態一覧"));
    EXPECT_EQ(menu.findChild<CustomPushButton*>(QStringLiteral("logButton"))->text(), QStringLiteral("ログ"));
}

TEST(PanelBase, CarriesItsIdAndFindsTheOutermostWidget) {
    QWidget window;
    // With a frame in between, the direct parent is not the right answer: the search has to go on
    // up to the window. A panel without a parent, as below, is its own outermost widget.
    QWidget frame(&window);
    PanelBase panel(PanelType::SupportInfo, nullptr, &frame);
    EXPECT_EQ(panel.GetPanelType(), PanelType::SupportInfo);
    EXPECT_EQ(panel.TopLevelWidget(), &window);

    PanelBase alone(PanelType::Log, nullptr);
    EXPECT_EQ(alone.TopLevelWidget(), &alone);
}

}  // namespace
}  // namespace Corvane::test
