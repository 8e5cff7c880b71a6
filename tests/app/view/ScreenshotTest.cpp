// Pictures of the drawer menu over a window and of a panel in the dark form
// style, in English and Japanese, for a person to look at: the run writes
// them to <build>/screenshots (drawer_menu_en.png, drawer_menu_ja.png,
// panel_en.png, panel_ja.png).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include "app/view/CustomPushButton.h"
#include "app/view/CustomTableView.h"
#include "app/view/DrawerMenu.h"
#include "app/view/FormStyle.h"
#include "app/view/PanelBase.h"
#include "app/view/WidgetHelpers.h"
#include "tests/app/view/ViewTestSupport.h"

namespace Corvane::test {
namespace {

// Generous bound for a busy machine; it only ends a wait that failed.
constexpr int kPatienceMs = 30000;

// When no installed translator knows the id, translate returns the id itself, so a missing
// translation shows in the picture as its raw id instead of failing here.
QString Text(const char* context, const char* id) { return QCoreApplication::translate(context, id); }

// A panel built from the foundation's parts as the shot panels will use them:
// the form style, image buttons, translated labels and a table with icons.
class SamplePanel : public PanelBase {
public:
    explicit SamplePanel(QWidget* parent) : PanelBase(PanelType::StatusMonitor, nullptr, parent) {
        // The name has to be set before the next statement, which reads it back through
        // objectName() to build the style sheet. The second name passed there has to stay equal to
        // the object name given to the Apply button further down.
        setObjectName(QStringLiteral("SamplePanel"));
        setStyleSheet(MakeFormStyleSheet(objectName(), QStringLiteral("applyButton")));
        // Installing the layout on the panel makes the panel the parent of the widgets added to it
        // or to its nested layouts. That is why the widgets below are created without a parent and
        // never deleted here.
        auto* layout = new QVBoxLayout(this);

        auto* counts = new QHBoxLayout;
        for (const char* id : {"TotalShots", "Page", "DisplayShotRange", "Storage:"}) {
            counts->addWidget(new QLabel(Text("StatusMonitorPanel", id) + QStringLiteral(" ")));
        }
        // The stretch takes the spare width between the labels and the buttons, so the labels stay
        // at the left edge and the buttons at the right.
        counts->addStretch();
        for (const char* image : {"Play", "ForceDownload", "Suspend", "Download", "RefreshNew", "Refresh"}) {
            auto* button = new QPushButton;
            button->setFlat(true);
            button->setIconSize(QSize(32, 32));
            button->setMinimumSize(32, 32);
            MakeButtonStyleSheet(button, image);
            counts->addWidget(button);
        }
        layout->addLayout(counts);

        auto* filters = new QGridLayout;
        auto* group = new QCheckBox(Text("StatusMonitorPanel", "Filtering"));
        group->setObjectName(QStringLiteral("chkGroup"));
        group->setChecked(true);
        filters->addWidget(group, 0, 0);
        filters->addWidget(new QLabel(Text("StatusMonitorPanel", "SortOrder")), 1, 0);
        auto* order = new QComboBox;
        for (const char* id : {"SortOrder.Upload.Descending", "SortOrder.StartTC.Ascending"}) {
            order->addItem(Text("StatusMonitorPanel", id));
        }
        filters->addWidget(order, 1, 1);
        auto* from = new QCheckBox(QStringLiteral("FROM"));
        from->setChecked(true);
        filters->addWidget(from, 1, 2);
        // A fixed date keeps the picture the same from run to run. The format below has no leading
        // zeros, so it reads 2024/5/17.
        auto* date = new QDateEdit(QDate(2024, 5, 17));
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy/M/d"));
        filters->addWidget(date, 1, 3);
        auto* apply = new QPushButton(Text("Common", "Apply"));
        apply->setObjectName(QStringLiteral("applyButton"));
        apply->setMinimumSize(192, 40);
        filters->addWidget(apply, 1, 4);
        // Column 5 holds no widget. It takes the spare width, which keeps the widgets of columns 0
        // to 4 together on the left.
        filters->setColumnStretch(5, 1);
        layout->addLayout(filters);

        const char* const columns[] = {"ShotListColumn.Status", "ShotListColumn.Progress", "ShotListColumn.Updated",
                                       "ShotListColumn.Author", "ShotListColumn.UserClipName"};
        // The column count comes first because QStandardItemModel refuses header data for a column
        // it does not have yet.
        model_.setColumnCount(std::size(columns));
        for (int column = 0; column < static_cast<int>(std::size(columns)); ++column) {
            model_.setHeaderData(column, Qt::Horizontal, Text("StatusMonitorPanel", columns[column]));
        }
        const char* const states[] = {"Status_Downloading", "Status_Downloaded", "Status_Requested",
                                      "Status_Suspended",   "Status_Error",      "Status_Normal"};
        // Twelve rows over six states show each icon twice: row 0 and row 6 are both downloading,
        // row 5 and row 11 both normal.
        for (int row = 0; row < 12; ++row) {
            QList<QStandardItem*> items;
            auto* state = new QStandardItem;
            // The icon goes in as decoration data, so the status cell carries a picture and no
            // text.
            state->setData(LoadPixmap(std::string(":/Resource/Image/") + states[row % 6] + ".png", 0, 0),
                           Qt::DecorationRole);
            // Only the downloading rows, 0 and 6, get a progress text. The other values are
            // derived from the row number: row 3 gives 2024/05/14 10:12:00, reporter and camera
            // names alternate, and the clips run from CLIP_0001 to CLIP_0012.
            items << state << new QStandardItem(row % 6 == 0 ? QStringLiteral("3/5 : 60.00%") : QString())
                  << new QStandardItem(QStringLiteral("2024/05/%1 10:%2:00")
                                           .arg(17 - row, 2, 10, QChar('0'))
                                           .arg(row * 4, 2, 10, QChar('0')))
                  << new QStandardItem(row % 2 == 0 ? QStringLiteral("reporter01") : QStringLiteral("camera-b"))
                  << new QStandardItem(QStringLiteral("CLIP_%1").arg(row + 1, 4, 10, QChar('0')));
            // The model takes ownership of the items, so they need no parent and no delete.
            model_.appendRow(items);
        }
        auto* table = new CustomTableView;
        // A view does not own its model. The model is a member of the panel so that it is still
        // there once the constructor has returned.
        table->setModel(&model_);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setShowGrid(false);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        // The widths are measured from the cells present now, so this has to follow the filling of
        // the model.
        table->resizeColumnsToContents();
        // Selects the second row, so the picture also shows the colours of a selected row next to
        // plain ones.
        table->selectRow(1);
        layout->addWidget(table, 1);
    }

private:
    QStandardItemModel model_;
};

// Nothing compares pixels here. The checks cover what has to hold for the pictures to be worth
// looking at: the language loaded, the window was on screen, the menu finished opening and the
// files were written.
TEST(Screenshots, DrawerMenuAndPanelInBothLanguages) {
    for (const char* code : {"en", "ja"}) {
        SCOPED_TRACE(code);
        // The language has to be in place before any widget is built, because the texts are looked
        // up during construction. Declared before the window, it is also destroyed after it.
        const ScopedLanguage language(QString::fromLatin1(code));
        ASSERT_TRUE(language.IsLoaded());

        // The window lives on the stack and is the parent of the title, panel and menu, so each
        // language starts with newly built widgets.
        QWidget window;
        window.setStyleSheet(QStringLiteral("background-color: #000; color: white;"));
        window.resize(1000, 600);
        auto* layout = new QVBoxLayout(&window);
        auto* title = new QLabel(Text("MainWindow", "PanelTitle.StatusMonitor"));
        title->setAlignment(Qt::AlignCenter);
        // Qt reads eight digits as alpha, red, green, blue: alpha 0x66 is 102 of 255, a red at 40
        // percent opacity.
        title->setStyleSheet(QStringLiteral("color: white; background-color: #66E60000"));
        title->setFixedHeight(32);
        layout->addWidget(title);
        auto* panel = new SamplePanel(&window);
        layout->addWidget(panel, 1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The panel is taken before the menu exists. A failure to save is only recorded, so the
        // menu picture is still attempted.
        EXPECT_TRUE(SaveScreenshot(*panel, QStringLiteral("panel_%1.png").arg(code)));

        auto* menu = new DrawerMenu(nullptr, &window);
        menu->Open(PanelType::StatusMonitor);
        auto* item = menu->findChild<CustomPushButton*>(QStringLiteral("statusMonitorButton"));
        // The menu entry and the panel title must use the same words in each language.
        EXPECT_EQ(item->text(), title->text());
        QWidget* menuPanel = menu->findChild<QWidget*>(QStringLiteral("menuPanel"));
        // The wait runs the event loop, which lets the panel reach the window's left edge. The
        // background alpha is waited for separately, since reaching the position does not prove
        // that the alpha has reached its final 128.
        ASSERT_TRUE(QTest::qWaitFor([&] { return menuPanel->pos() == QPoint(0, 0); }, kPatienceMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->BackgroundAlpha() == 128; }, kPatienceMs));
        // Saves the whole window instead of the menu alone, so the panel behind the menu is in the
        // picture.
        EXPECT_TRUE(SaveScreenshot(window, QStringLiteral("drawer_menu_%1.png").arg(code)));
    }
}

}  // namespace
}  // namespace Corvane::test
