// The status monitor panel over a fake application controller: paging, the
// filters and what they post, the state filter, the column sort, download,
// force download and suspend with the controller's answers, rows that follow
// the statuses the controller reports, folders, preview, drag-out files,
// the storage gauge and the collapsing filter group.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/core/AppResultCodes.h"
#include "app/view/CustomTableView.h"
#include "app/view/MetaDataEditDialog.h"
#include "app/view/ShotListModel.h"
#include "app/view/StatusMonitorPanel.h"
#include "tests/app/view/ViewFixtures.h"
#include "tests/app/view/ViewTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace Corvane::test {
namespace {

ShotInfo Shot(int32_t shotNum, ShotStatus status = ShotStatus::None, const char* author = "", const char* media = "") {
    ShotInfo shot;
    shot.shotID = shotNum * 10;
    shot.shotNum = shotNum;
    shot.status = status;
    shot.totalClips = 3;
    shot.metadata.author = author;
    shot.metadata.media = media;
    shot.globalClipID = "clip-" + std::to_string(shotNum);
    return shot;
}

ShotInfo Placeholder() {
    ShotInfo shot = Shot(0, ShotStatus::Error);
    shot.shotID = -999;
    return shot;
}

class StatusMonitorPanelTest : public ::testing::Test {
protected:
    StatusMonitorPanelTest() : english_(QStringLiteral("en")), view_(CreatePlainPanel) {}

    StatusMonitorPanel& Panel() {
        if (!panel_) {
            panel_ = std::make_unique<StatusMonitorPanel>(&view_.View(), nullptr);
        }
        return *panel_;
    }
    FakeAppController& Controller() { return view_.controller; }
    ViewController& View() { return view_.View(); }

    template <class Widget>
    Widget* Find(const char* name) {
        Widget* widget = Panel().findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
    QComboBox* Combo(const char* name) { return Find<QComboBox>(name); }
    QCheckBox* Box(const char* name) { return Find<QCheckBox>(name); }
    CustomTableView* Table() { return Find<CustomTableView>("tblShot"); }
    const ShotListModel& Model() { return Panel().Model(); }

    std::vector<int32_t> ShownShots() {
        std::vector<int32_t> shots;
        for (int row = 0; row < Model().rowCount(); ++row) {
            shots.push_back(Model().Row(row).shotNum);
        }
        return shots;
    }
    int RowOf(int32_t shotNum) {
        for (int row = 0; row < Model().rowCount(); ++row) {
            if (Model().Row(row).shotNum == shotNum) {
                return row;
            }
        }
        return -1;
    }
    void Select(std::initializer_list<int32_t> shotNums) {
        Table()->clearSelection();
        for (const int32_t shotNum : shotNums) {
            Table()->selectionModel()->select(Model().index(RowOf(shotNum), 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    void LeaveStatusMode() {
        if (Box("chkStatusMode")->isChecked()) {
            Box("chkStatusMode")->click();
        }
    }
    void SelectState(ShotStatus status) {
        QComboBox* combo = Combo("cbStatus");
        combo->setCurrentIndex(combo->findData(static_cast<int>(status)));
    }
    void ClickHeader(int column) { emit Table()->horizontalHeader()->sectionClicked(column); }
    QString Header(int column) { return Model().headerData(column, Qt::Horizontal).toString(); }

private:
    const ScopedLanguage english_;
    ViewHarness view_;
    std::unique_ptr<StatusMonitorPanel> panel_;
};

// ---- Paging ----

struct PagingCase {
    const char* name;
    int total;
    int pages;
    bool enabled;
    const char* range;
};

TEST_F(StatusMonitorPanelTest, PagesOfAHundredShots) {
    const PagingCase cases[] = {
        {"none", 0, 0, false, "0 - 0"},           {"one", 1, 1, true, "1 - 1"},
        {"a full page", 100, 1, true, "1 - 100"}, {"one more", 101, 2, true, "1 - 100"},
        {"many", 1050, 11, true, "1 - 100"},
    };
    for (const PagingCase& c : cases) {
        Controller().shotListRequests.clear();
        Panel().SetTotalShotCount(c.total);
        EXPECT_EQ(Combo("cbPage")->count(), c.pages) << c.name;
        EXPECT_EQ(Combo("cbPage")->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(Find<QLabel>("lblShot")->text(), QString::fromLatin1(c.range)) << c.name;
        EXPECT_EQ(Find<QLabel>("lblShotCount")->text(), QString::number(c.total)) << c.name;
        EXPECT_TRUE(Controller().shotListRequests.empty()) << c.name << ": the rebuild posts nothing";
    }
}

TEST_F(StatusMonitorPanelTest, ChoosingAPagePostsItAndAShrinkingTotalKeepsAPageThatExists) {
    Panel().SetTotalShotCount(250);
    Combo("cbPage")->setCurrentIndex(2);
    ASSERT_EQ(Controller().shotListRequests.size(), 1u);
    EXPECT_EQ(Controller().shotListRequests.back().page, 3);
    EXPECT_EQ(Find<QLabel>("lblShot")->text(), QStringLiteral("1 - 100"));  // until the next total

    Panel().SetTotalShotCount(201);
    EXPECT_EQ(Combo("cbPage")->currentIndex(), 2);
    EXPECT_EQ(Find<QLabel>("lblShot")->text(), QStringLiteral("201 - 201"));

    Panel().SetTotalShotCount(150);
    EXPECT_EQ(Combo("cbPage")->currentIndex(), 1);
    EXPECT_EQ(Find<QLabel>("lblShot")->text(), QStringLiteral("101 - 150"));
    EXPECT_EQ(Controller().shotListRequests.size(), 1u);

    Panel().ResetShotListPage();
    EXPECT_EQ(Combo("cbPage")->currentIndex(), 0);
    EXPECT_EQ(Controller().shotListRequests.back().page, 1);
}

// ---- Filters and what they post ----

TEST_F(StatusMonitorPanelTest, StartsWithTodayUploadDescendingAndNoFilter) {
    const ShotListRequest& request = Panel().Request();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(request.page, 0);
    EXPECT_FALSE(request.isStartDateEnabled);
    EXPECT_FALSE(request.isEndDateEnabled);
    EXPECT_EQ(request.startDate.year, today.year());
    EXPECT_EQ(request.endDate.day, today.day());
    EXPECT_EQ(request.sortKey, 1);
    EXPECT_EQ(request.sortOrder, 2);
    EXPECT_EQ(Combo("cbOrder")->currentData().toInt(), 1);
    EXPECT_FALSE(Find<QDateEdit>("calFrom")->isEnabled());
    EXPECT_TRUE(Box("chkStatusMode")->isChecked());
    EXPECT_FALSE(Button("btDL")->isEnabled());
    EXPECT_FALSE(Button("btForceDL")->isEnabled());
    EXPECT_TRUE(Button("btRefreshNew")->isHidden());
    EXPECT_FALSE(Button("btRefresh")->isHidden());
    EXPECT_TRUE(Controller().shotListRequests.empty());
}

TEST_F(StatusMonitorPanelTest, SortOrderCodesMapBothWays) {
    const struct {
        int code;
        int32_t key;
        int32_t order;
    } cases[] = {{1, 1, 2}, {2, 1, 1}, {3, 2, 2}, {4, 2, 1}, {5, 3, 2}, {6, 3, 1}, {7, 4, 2}, {8, 4, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(StatusMonitorPanel::SortOfCode(c.code), std::make_pair(c.key, c.order)) << c.code;
        EXPECT_EQ(StatusMonitorPanel::CodeOfSort(c.key, c.order), c.code) << c.code;
    }
    EXPECT_EQ(StatusMonitorPanel::SortOfCode(0), std::make_pair(0, 0));
    EXPECT_EQ(StatusMonitorPanel::SortOfCode(9), std::make_pair(0, 0));
    EXPECT_EQ(StatusMonitorPanel::CodeOfSort(1, 3), 0);
    EXPECT_EQ(StatusMonitorPanel::CodeOfSort(0, 0), 0);
}

TEST_F(StatusMonitorPanelTest, ApplyPostsTheFiltersThenTheirFirstPage) {
    Panel().AddShot({Shot(1, ShotStatus::None, "ann", "CardA"), Shot(2, ShotStatus::None, "bob", "CardB")});
    Panel().SetTotalShotCount(300);
    Combo("cbPage")->setCurrentIndex(2);
    Controller().shotListRequests.clear();

    Box("chkFrom")->click();
    Find<QDateEdit>("calFrom")->setDate(QDate(2026, 3, 4));
    Box("chkTo")->click();
    Find<QDateEdit>("calTo")->setDate(QDate(2026, 11, 12));
    Combo("cbUsr")->setCurrentText(QStringLiteral("bob"));
    Combo("cbMedia")->setCurrentText(QStringLiteral("CardA"));
    Combo("cbOrder")->setCurrentIndex(Combo("cbOrder")->findData(6));
    Button("btUpdate")->click();

    const std::vector<ShotListRequest>& posted = Controller().shotListRequests;
    ASSERT_GE(posted.size(), 2u);
    EXPECT_EQ(posted.front().page, 3);
    const ShotListRequest& last = posted.back();
    EXPECT_EQ(last.page, 1);
    EXPECT_TRUE(last.isStartDateEnabled);
    EXPECT_EQ(std::make_tuple(last.startDate.year, last.startDate.month, last.startDate.day),
              std::make_tuple(2026, 3, 4));
    EXPECT_EQ(last.startDate.hour + last.startDate.minute + last.startDate.offsetMinutes, 0);
    EXPECT_TRUE(last.isEndDateEnabled);
    EXPECT_EQ(std::make_tuple(last.endDate.year, last.endDate.month, last.endDate.day), std::make_tuple(2026, 11, 12));
    EXPECT_EQ(last.user, "bob");
    EXPECT_EQ(last.media, "CardA");
    EXPECT_EQ(std::make_pair(last.sortKey, last.sortOrder), std::make_pair(3, 1));
    EXPECT_EQ(Combo("cbPage")->currentIndex(), 0);

    const QString summary = Find<QGroupBox>("grpFiltering")->toolTip();
    QTextDocument shown;
    shown.setHtml(summary);
    EXPECT_EQ(shown.toPlainText(),
              QStringLiteral("2026/03/04 ~ 2026/11/12\nAuthor : bob\nMedia : CardA\nSort order : Duration(ascending)"));

    // "All" posts no user or media filter.
    Combo("cbUsr")->setCurrentIndex(0);
    Combo("cbMedia")->setCurrentIndex(0);
    Button("btUpdate")->click();
    EXPECT_EQ(Controller().shotListRequests.back().user, "");
    EXPECT_EQ(Controller().shotListRequests.back().media, "");
}

TEST_F(StatusMonitorPanelTest, FilterDatesReadTheSameUnderEveryLocale) {
    const QLocale previous;
    for (const char* name : {"C", "en_US", "ja_JP", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        StatusMonitorPanel panel(&View(), nullptr);
        QLocale::setDefault(previous);
        panel.findChild<QCheckBox*>(QStringLiteral("chkFrom"))->click();
        panel.findChild<QCheckBox*>(QStringLiteral("chkTo"))->click();
        panel.findChild<QDateEdit*>(QStringLiteral("calFrom"))->setDate(QDate(2025, 1, 2));
        panel.findChild<QDateEdit*>(QStringLiteral("calTo"))->setDate(QDate(2025, 12, 31));
        EXPECT_EQ(panel.findChild<QDateEdit*>(QStringLiteral("calTo"))->text(), QStringLiteral("2025/12/31")) << name;
        panel.findChild<QPushButton*>(QStringLiteral("btUpdate"))->click();

        const ShotListRequest& request = Controller().shotListRequests.back();
        EXPECT_EQ(std::make_tuple(request.startDate.year, request.startDate.month, request.startDate.day),
                  std::make_tuple(2025, 1, 2))
            << name;
        EXPECT_EQ(std::make_tuple(request.endDate.year, request.endDate.month, request.endDate.day),
                  std::make_tuple(2025, 12, 31))
            << name;
    }
}

TEST_F(StatusMonitorPanelTest, StartAfterEndIsRefusedAndPostsNothing) {
    ShownMessages messages;
    Box("chkFrom")->click();
    Box("chkTo")->click();
    Find<QDateEdit>("calFrom")->setDate(QDate(2026, 5, 2));
    Find<QDateEdit>("calTo")->setDate(QDate(2026, 5, 1));
    Button("btUpdate")->click();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"The start date is set later than the end date."});
    EXPECT_TRUE(Controller().shotListRequests.empty());

    // The same day, or a bound left open, is fine.
    Box("chkTo")->click();
    Button("btUpdate")->click();
    EXPECT_FALSE(Controller().shotListRequests.empty());
    EXPECT_EQ(messages.Texts().size(), 1u);
}

TEST_F(StatusMonitorPanelTest, RefreshDropsEditsNotApplied) {
    Box("chkFrom")->click();
    Combo("cbOrder")->setCurrentIndex(3);
    Button("btRefresh")->click();
    ASSERT_EQ(Controller().shotListRequests.size(), 1u);
    EXPECT_FALSE(Controller().shotListRequests.back().isStartDateEnabled);
    EXPECT_FALSE(Box("chkFrom")->isChecked());
    EXPECT_EQ(Combo("cbOrder")->currentData().toInt(), 1);
}

TEST_F(StatusMonitorPanelTest, UserAndMediaListsComeFromThePage) {
    Panel().AddShot({Shot(1, ShotStatus::None, "zoe", "CardB"), Shot(2, ShotStatus::None, "Adam", ""),
                     Shot(3, ShotStatus::None, "zoe", "CardA")});
    Panel().AddShot(Shot(4, ShotStatus::None, "<b>mika</b>", "CardA"));
    QStringList users;
    for (int i = 0; i < Combo("cbUsr")->count(); ++i) {
        users << Combo("cbUsr")->itemText(i);
    }
    EXPECT_EQ(users, (QStringList{"All", "<b>mika</b>", "Adam", "zoe"}));
    EXPECT_EQ(Combo("cbMedia")->count(), 3);

    // An author that looks like markup shows as it is in the tooltip.
    Combo("cbUsr")->setCurrentIndex(1);
    QTextDocument shown;
    shown.setHtml(Combo("cbUsr")->toolTip());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("<b>mika</b>"));

    // A filtered page without the chosen author still offers it.
    Combo("cbUsr")->setCurrentText(QStringLiteral("zoe"));
    Button("btUpdate")->click();
    Panel().ClearShotList();
    EXPECT_EQ(Combo("cbUsr")->count(), 2);
    EXPECT_EQ(Combo("cbUsr")->currentText(), QStringLiteral("zoe"));
    EXPECT_EQ(Combo("cbMedia")->count(), 1);
}

// ---- State filter and rows that follow the controller ----

struct StateCase {
    ShotStatus filter;
    std::vector<int32_t> shown;
};

TEST_F(StatusMonitorPanelTest, StateFilterShowsOnlyShotsInThatState) {
    Panel().AddShot({Shot(1, ShotStatus::None), Shot(2, ShotStatus::Requested), Shot(3, ShotStatus::Downloading),
                     Shot(4, ShotStatus::Downloaded), Shot(5, ShotStatus::Suspended), Shot(6, ShotStatus::Error),
                     Shot(7, ShotStatus::Error)});
    const StateCase cases[] = {
        {ShotStatus::Error, {6, 7}},   {ShotStatus::Requested, {2}}, {ShotStatus::Downloading, {3}},
        {ShotStatus::Downloaded, {4}}, {ShotStatus::Suspended, {5}}, {ShotStatus::None, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const StateCase& c : cases) {
        SelectState(c.filter);
        EXPECT_EQ(ShownShots(), c.shown) << static_cast<int>(c.filter);
    }
}

TEST_F(StatusMonitorPanelTest, HiddenShotsStayInTheListAndComeBack) {
    const CheckedModel checked(const_cast<ShotListModel*>(&Model()));
    SelectState(ShotStatus::Error);
    Panel().AddShot(Shot(1, ShotStatus::Error));
    Panel().AddShot(Shot(2, ShotStatus::Downloading));
    EXPECT_EQ(ShownShots(), std::vector<int32_t>{1});

    EXPECT_FALSE(Panel().SetShotStatus(2, ShotStatus::Suspended));
    EXPECT_FALSE(Panel().SetShotDownloadProgress(2, 3, 1, 0.5f, 10, 20));
    ShotStatus status = ShotStatus::None;
    EXPECT_TRUE(Panel().GetShotStatus(2, status));
    EXPECT_EQ(status, ShotStatus::Suspended);
    EXPECT_FALSE(Panel().GetShotStatus(99, status));

    SelectState(ShotStatus::None);
    EXPECT_EQ(ShownShots(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Model().Row(1).status, ShotStatus::Suspended);
}

TEST_F(StatusMonitorPanelTest, RowsFollowWhatTheControllerReports) {
    const CheckedModel checked(const_cast<ShotListModel*>(&Model()));
    Panel().AddShot({Shot(1), Shot(2)});
    EXPECT_TRUE(Panel().SetShotStatus(2, ShotStatus::Downloading));
    EXPECT_TRUE(Panel().SetShotDownloadProgress(2, 5, 2, 0.4f, 1048576, 65));
    const int row = RowOf(2);
    EXPECT_EQ(Model().data(Model().index(row, 3)).toString(), QStringLiteral("2/5 : 40.00%"));
    EXPECT_EQ(Model().data(Model().index(row, 5)).toString(), QStringLiteral("00:01:05"));

    Panel().SetShotPublished(2, true);
    EXPECT_TRUE(Model().Row(row).isPublished);
    ShotMetadataUpdateInfo update;
    update.userClipName = "Renamed";
    update.sceneNum = 4;
    Panel().UpdateShotMetadata(2, update);
    EXPECT_EQ(Model().data(Model().index(row, 17)).toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(Model().data(Model().index(row, 29)).toString(), QStringLiteral("4"));
    Panel().UpdateShotThumbnail(2, "/nowhere/thumb.png");
    EXPECT_EQ(Model().Row(row).thumbnailPath, "/nowhere/thumb.png");
    ShotMetadata metadata;
    metadata.memo = "whole";
    Panel().UpdateShotMetadata(2, metadata);
    EXPECT_EQ(Model().data(Model().index(row, 17)).toString(), QString());
    EXPECT_EQ(Model().data(Model().index(row, 36)).toString(), QStringLiteral("whole"));

    // A filter rebuilds the row from the panel's record, which took the same values.
    SelectState(ShotStatus::Downloading);
    EXPECT_EQ(Model().Row(0).totalClips, 5);
    EXPECT_EQ(Model().Row(0).downloadedClips, 2);
}

// The cloud list does not know a shot's clips: the clip total first comes
// with the download's progress, and a rebuilt row must keep it.
TEST_F(StatusMonitorPanelTest, ARowShowsTheSameProgressAfterASortOrAFilter) {
    ShotInfo arrived = Shot(2, ShotStatus::Requested);
    arrived.totalClips = 0;
    Panel().AddShot({Shot(1, ShotStatus::Downloading), arrived, Shot(3, ShotStatus::Error)});
    ASSERT_TRUE(Panel().SetShotStatus(2, ShotStatus::Downloading));
    ASSERT_TRUE(Panel().SetShotDownloadProgress(2, 4, 2, 0.5f, 3 * 1048576, 65));
    const auto shownProgress = [this] {
        const int row = RowOf(2);
        return row < 0 ? QStringLiteral("no row")
                       : QStringLiteral("%1 | %2 | %3")
                             .arg(Model().data(Model().index(row, 3)).toString(),
                                  Model().data(Model().index(row, 4)).toString(),
                                  Model().data(Model().index(row, 5)).toString());
    };
    const QString before = shownProgress();
    EXPECT_EQ(before, QStringLiteral("2/4 : 50.00% | 3.0 Mbps | 00:01:05"));

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"progress header", [this] { ClickHeader(3); }},
        {"progress header again", [this] { ClickHeader(3); }},
        {"clip name header", [this] { ClickHeader(17); }},
        {"state filter Downloading", [this] { SelectState(ShotStatus::Downloading); }},
        {"state filter None", [this] { SelectState(ShotStatus::None); }},
    };
    for (const auto& [name, change] : changes) {
        change();
        EXPECT_EQ(shownProgress(), before) << name;
    }
}

// A shot's last progress is sent before its "Downloaded"; should it come
// after it, the row must not go back to showing a download.
TEST_F(StatusMonitorPanelTest, ADownloadedRowShowsNoDownloadWhicheverCameLastItsStateOrItsLastProgress) {
    struct OrderCase {
        const char* name;
        bool progressLast;
    };
    const OrderCase cases[] = {{"progress, then Downloaded", false}, {"Downloaded, then a late progress", true}};
    int32_t shotNum = 1;
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Panel().AddShot(Shot(shotNum, ShotStatus::Downloading));
        ASSERT_TRUE(Panel().SetShotDownloadProgress(shotNum, 3, 2, 0.9f, 1048576, 5));
        const auto lastProgress = [&] { return Panel().SetShotDownloadProgress(shotNum, 3, 3, 1.0f, 1048576, 0); };
        if (!c.progressLast) {
            ASSERT_TRUE(lastProgress());
        }
        ASSERT_TRUE(Panel().SetShotStatus(shotNum, ShotStatus::Downloaded));
        if (c.progressLast) {
            ASSERT_TRUE(lastProgress());
        }
        const auto shown = [&] {
            const int row = RowOf(shotNum);
            return row < 0 ? QStringLiteral("no row")
                           : QStringLiteral("%1 | %2 | %3 | %4")
                                 .arg(Model().Row(row).status == ShotStatus::Downloaded ? "Downloaded" : "other",
                                      Model().data(Model().index(row, 3)).toString(),
                                      Model().data(Model().index(row, 4)).toString(),
                                      Model().data(Model().index(row, 5)).toString());
        };
        EXPECT_EQ(shown(), QStringLiteral("Downloaded |  |  | "));
        // Rebuilt from the panel's record, the row shows the same.
        SelectState(ShotStatus::Downloaded);
        EXPECT_EQ(shown(), QStringLiteral("Downloaded |  |  | "));
        SelectState(ShotStatus::None);
        ++shotNum;
    }
}

TEST_F(StatusMonitorPanelTest, ClearShotListEmptiesThePageAndShowsTheQuietRefreshButton) {
    Panel().show();
    Panel().AddShot({Shot(1), Shot(2)});
    Panel().SetRefreshState(true);
    EXPECT_TRUE(Button("btRefreshNew")->isVisible());
    EXPECT_FALSE(Button("btRefresh")->isVisible());
    Panel().ClearShotList();
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_FALSE(Panel().SetShotStatus(1, ShotStatus::Error));
    ShotStatus status;
    EXPECT_FALSE(Panel().GetShotStatus(1, status));
    EXPECT_TRUE(Button("btRefresh")->isVisible());
    EXPECT_FALSE(Button("btRefreshNew")->isVisible());
}

// ---- Column sort ----

TEST_F(StatusMonitorPanelTest, HeaderClicksSortThePageDescendingThenAscending) {
    std::vector<ShotInfo> shots;
    const std::pair<int32_t, const char*> names[] = {{1, "b"}, {2, "c"}, {3, "a"}};
    for (const auto& [shotNum, name] : names) {
        ShotInfo shot = Shot(shotNum);
        shot.metadata.userClipName = name;
        shot.metadata.sceneNum = 10 - shotNum * 3;  // 7, 4, 1
        shots.push_back(shot);
    }
    Panel().AddShot(shots);

    const struct {
        int column;
        std::vector<int32_t> shown;
        const char* mark;
    } clicks[] = {
        {17, {2, 1, 3}, "UserClipName ▼"}, {17, {3, 1, 2}, "UserClipName ▲"}, {17, {2, 1, 3}, "UserClipName ▼"},
        {29, {1, 2, 3}, "Scene No. ▼"},    {0, {1, 2, 3}, "Scene No. ▼"},     {1, {1, 2, 3}, "Scene No. ▼"},
        {29, {3, 2, 1}, "Scene No. ▲"},
    };
    for (const auto& click : clicks) {
        ClickHeader(click.column);
        EXPECT_EQ(ShownShots(), click.shown) << "column " << click.column;
        const int marked = click.column < 2 ? 29 : click.column;
        EXPECT_EQ(Header(marked), QString::fromUtf8(click.mark)) << "column " << click.column;
    }
    // Updates find the sorted rows.
    EXPECT_TRUE(Panel().SetShotStatus(1, ShotStatus::Error));
    EXPECT_EQ(Model().Row(RowOf(1)).status, ShotStatus::Error);

    // A state change shows arrival order again, without the mark.
    SelectState(ShotStatus::None);
    SelectState(ShotStatus::Error);
    SelectState(ShotStatus::None);
    EXPECT_EQ(ShownShots(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Header(29), QStringLiteral("Scene No."));

    // No sorting while the list is locked.
    Panel().SetUpdateEnable(false);
    ClickHeader(17);
    EXPECT_EQ(ShownShots(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Button("btRefresh")->property("lock").toInt(), 1);
    Panel().SetUpdateEnable(true);
    EXPECT_EQ(Button("btRefresh")->property("lock").toInt(), 0);
}

// ---- Download, force download, suspend ----

TEST_F(StatusMonitorPanelTest, DownloadAsksForEverySelectedShot) {
    Panel().AddShot({Shot(1, ShotStatus::None), Placeholder(), Shot(2, ShotStatus::Error), Shot(3)});
    LeaveStatusMode();
    Select({2, 0, 1});
    Button("btDL")->click();
    EXPECT_EQ(Controller().shotDownloads, (std::vector<std::pair<int32_t, bool>>{{2, true}, {1, true}}));
}

TEST_F(StatusMonitorPanelTest, ForceDownloadStartsErrorShotsOnceUntilTheirStateMoves) {
    ShownMessages yes(QMessageBox::Yes);
    Panel().AddShot({Shot(1, ShotStatus::Error), Shot(2, ShotStatus::Downloaded), Shot(3, ShotStatus::Error)});
    Select({1, 2, 3});
    Panel().SetForceDownloadButtonEnable(true);
    EXPECT_FALSE(Button("btForceDL")->isEnabled()) << "Status Mode keeps it off";
    LeaveStatusMode();
    Panel().SetForceDownloadButtonEnable(true);
    ASSERT_TRUE(Button("btForceDL")->isEnabled());

    Button("btForceDL")->click();
    EXPECT_EQ(Controller().shotDownloads, (std::vector<std::pair<int32_t, bool>>{{1, false}, {3, false}}));
    EXPECT_EQ(yes.Texts(),
              std::vector<std::string>{"If the selected shot is an error clip, it will be downloaded again."});

    // Not again while no state came back; a state other than Requested frees the shot.
    Button("btForceDL")->click();
    Panel().SetShotStatus(3, ShotStatus::Requested);
    Button("btForceDL")->click();
    Panel().SetShotStatus(3, ShotStatus::Downloading);
    Panel().SetShotStatus(3, ShotStatus::Error);
    Button("btForceDL")->click();
    EXPECT_EQ(Controller().shotDownloads, (std::vector<std::pair<int32_t, bool>>{{1, false}, {3, false}, {3, false}}));
}

TEST_F(StatusMonitorPanelTest, ForceDownloadThatFailedToStartCanBeAskedAgain) {
    ShownMessages yes(QMessageBox::Yes);
    Panel().AddShot(Shot(1, ShotStatus::Error));
    LeaveStatusMode();
    Panel().SetForceDownloadButtonEnable(true);
    Select({1});
    Controller().shotDownloadResults[1] = E_FAIL;
    Button("btForceDL")->click();
    Controller().shotDownloadResults[1] = S_OK;
    Button("btForceDL")->click();
    Button("btForceDL")->click();
    EXPECT_EQ(Controller().shotDownloads, (std::vector<std::pair<int32_t, bool>>{{1, false}, {1, false}}));
}

TEST_F(StatusMonitorPanelTest, ForceDownloadAnsweredNoStartsNothing) {
    ShownMessages no(QMessageBox::No);
    Panel().AddShot(Shot(1, ShotStatus::Error));
    LeaveStatusMode();
    Panel().SetForceDownloadButtonEnable(true);
    Select({1});
    Button("btForceDL")->click();
    EXPECT_TRUE(Controller().shotDownloads.empty());
    EXPECT_EQ(no.Texts().size(), 1u);
}

struct FailureCase {
    const char* name;
    std::vector<HRESULT> results;  // for shots 1, 2, 3
    std::vector<std::string> messages;
};

TEST_F(StatusMonitorPanelTest, DownloadFailuresAreToldOncePerClick) {
    const std::string network = "Network connection failed.\nPlease check your network or network settings.";
    const std::string settings = "Download location not found.\nPlease check your application settings.";
    const std::string directory = "Please check the existence of the destination folder and access rights.";
    const FailureCase cases[] = {
        {"network settings for all",
         {CORVANE_E_NETWORK_SETTINGS, CORVANE_E_NETWORK_SETTINGS, CORVANE_E_NETWORK_SETTINGS},
         {network}},
        {"application settings after a network failure",
         {CORVANE_E_NETWORK_SETTINGS, CORVANE_E_SETTINGS_REFUSED, CORVANE_E_DIRECTORY_NOT_WRITABLE},
         {network}},
        {"directory for each until settings",
         {CORVANE_E_DIRECTORY_NOT_WRITABLE, CORVANE_E_DIRECTORY_NOT_WRITABLE, CORVANE_E_SETTINGS_REFUSED},
         {directory, directory, settings}},
        {"other failures are quiet", {E_FAIL, S_FALSE, CORVANE_E_SHOT_NOT_FOUND}, {}},
    };
    Panel().AddShot({Shot(1), Shot(2), Shot(3)});
    LeaveStatusMode();
    for (const FailureCase& c : cases) {
        ShownMessages messages;
        Controller().shotDownloads.clear();
        for (int32_t shotNum = 1; shotNum <= 3; ++shotNum) {
            Controller().shotDownloadResults[shotNum] = c.results[static_cast<size_t>(shotNum - 1)];
        }
        Select({1, 2, 3});
        Button("btDL")->click();
        EXPECT_EQ(Controller().shotDownloads.size(), 3u) << c.name << ": every row is tried";
        EXPECT_EQ(messages.Texts(), c.messages) << c.name;
    }
}

TEST_F(StatusMonitorPanelTest, SuspendAsksOnlyForQueuedOrRunningShots) {
    Panel().AddShot({Shot(1, ShotStatus::Requested), Shot(2, ShotStatus::Downloading), Shot(3, ShotStatus::Error),
                     Shot(4, ShotStatus::Downloaded), Shot(5, ShotStatus::None)});
    LeaveStatusMode();
    Select({1, 2, 3, 4, 5});
    Button("btPause")->click();
    EXPECT_EQ(Controller().suspendedShots, (std::vector<int32_t>{1, 2}));
}

TEST_F(StatusMonitorPanelTest, ForceDownloadButtonFollowsTheSelectionAndTheService) {
    Panel().AddShot({Shot(1, ShotStatus::Error), Shot(2, ShotStatus::Downloaded)});
    const auto press = [this](int32_t shotNum) {
        Select({shotNum});
        emit Table()->pressed(Model().index(RowOf(shotNum), 3));
        return Button("btForceDL")->isEnabled();
    };
    Controller().downloadRunning = true;
    EXPECT_FALSE(press(1)) << "Status Mode keeps it off";
    LeaveStatusMode();
    EXPECT_TRUE(Button("btDL")->isEnabled());
    EXPECT_TRUE(press(1));
    EXPECT_FALSE(press(2));
    Controller().downloadRunning = false;
    EXPECT_FALSE(press(1));
    Table()->clearSelection();
    emit Table()->pressed(QModelIndex());
    EXPECT_FALSE(Button("btForceDL")->isEnabled());
}

// ---- Folders, preview, drag-out, storage ----

TEST_F(StatusMonitorPanelTest, OpenFolderUsesTheControllersFolderThenTheRows) {
    corvane::test::TemporaryDirectory folder;
    const std::string fromController = folder.Path() + "/controller";
    const std::string fromRow = folder.Path() + "/row";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fromController)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fromRow)));
    ShotInfo withFolder = Shot(2);
    withFolder.folderPath = fromRow;
    Panel().AddShot({Shot(1), withFolder, Shot(3)});
    Controller().shotDirectoryPaths[1] = fromController;
    QAction* openFolder = Find<QMenu>("contextMenu")->actions().at(0);
    TakeOpenedUrls();

    ShownMessages messages;
    for (const int32_t shotNum : {1, 2, 3}) {
        Select({shotNum});
        openFolder->trigger();
    }
    EXPECT_EQ(TakeOpenedUrls(), (QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(fromController)),
                                             QUrl::fromLocalFile(QString::fromStdString(fromRow))}));
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{"Folders that have not started downloading cannot be opened."});
}

TEST_F(StatusMonitorPanelTest, EditMetadataOpensTheDialogForTheSelectedShot) {
    Controller().shotMetadata.creator = "Stored creator";
    Panel().AddShot({Shot(1), Shot(2)});
    Select({2});
    QString shownCreator;
    QTimer::singleShot(0, [&shownCreator] {
        auto* dialog = qobject_cast<MetaDataEditDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownCreator = dialog->findChild<QLineEdit*>(QStringLiteral("ledCreator"))->text();
        dialog->reject();
    });
    Find<QMenu>("contextMenu")->actions().at(1)->trigger();
    EXPECT_EQ(shownCreator, QStringLiteral("Stored creator"));
    EXPECT_EQ(Controller().Count("GetShotMetadata"), 1);
    EXPECT_EQ(Controller().Count("SetShotMetadata"), 0);
    EXPECT_EQ(Panel().findChildren<MetaDataEditDialog*>().size(), 0) << "the dialog goes when it closes";
}

TEST_F(StatusMonitorPanelTest, SelectionShowsTheShotsThumbnail) {
    corvane::test::TemporaryDirectory folder;
    const std::string path = folder.Path() + "/thumb.png";
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    ShotInfo shot = Shot(1);
    shot.thumbnailPath = path;
    Panel().AddShot({shot, Shot(2)});
    QLabel* thumbnail = Find<QLabel>("lblShotThumbnail");
    Select({1});
    EXPECT_FALSE(thumbnail->pixmap(Qt::ReturnByValue).isNull());
    Select({2});
    EXPECT_TRUE(thumbnail->pixmap(Qt::ReturnByValue).isNull());
    Select({});
    EXPECT_TRUE(thumbnail->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(StatusMonitorPanelTest, PreviewOpensAPageForAWebStreamOnly) {
    ShotInfo web = Shot(1);
    web.metadata.streamURL = "https://stream.test/play?id=1";
    ShotInfo script = Shot(2);
    script.metadata.streamURL = "javascript:alert(1)";
    ShotInfo none = Shot(3);
    ShotInfo placeholder = Placeholder();
    placeholder.metadata.streamURL = web.metadata.streamURL;
    Panel().AddShot({web, script, none, placeholder});
    LeaveStatusMode();
    TakeOpenedUrls();

    for (const int32_t shotNum : {2, 3, 1}) {
        Select({shotNum});
        Button("btPlay")->click();
    }
    emit Table()->doubleClicked(Model().index(3, 0));
    const QList<QUrl> opened = TakeOpenedUrls();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_TRUE(opened[0].toLocalFile().endsWith(QStringLiteral("/clip-1.html"))) << opened[0].toString().toStdString();
    QFile page(opened[0].toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("stream.test"));
    page.remove();
}

TEST_F(StatusMonitorPanelTest, DragOutCarriesTheSelectedShotsExistingClipFiles) {
    corvane::test::TemporaryDirectory folder;
    const std::string present = folder.Path() + "/a.mp4";
    const std::string other = folder.Path() + "/b.mov";
    for (const std::string& path : {present, other}) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Controller().shotClipFilePaths[1] = {present, folder.Path() + "/gone.mp4"};
    Controller().shotClipFilePaths[2] = {other};
    Controller().shotClipFilePaths[3] = {folder.Path() + "/unselected.mp4"};
    Panel().AddShot({Shot(1), Shot(2), Shot(3)});
    Select({2, 1});
    QList<QString> paths;
    Panel().CollectDragFiles(paths);
    EXPECT_EQ(paths, (QList<QString>{QString::fromStdString(other), QString::fromStdString(present)}));
}

TEST_F(StatusMonitorPanelTest, StorageGaugeShowsFreeAndTotalGigabytes) {
    corvane::test::TemporaryDirectory folder;
    Panel().SetDriveStoragePath(folder.Path());
    const QString shown = Find<QLabel>("lbStorage")->text();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d / \\d+\\.\\d\\d GB$")).match(shown).hasMatch())
        << shown.toStdString();
    EXPECT_TRUE(Find<QLabel>("lbStorage")->styleSheet().contains(QStringLiteral("color")));
    for (const std::string& path : {std::string(), folder.Path() + "/not/there"}) {
        Panel().SetDriveStoragePath(path);
        EXPECT_EQ(Find<QLabel>("lbStorage")->text(), QStringLiteral("-- / -- GB")) << path;
    }
}

TEST_F(StatusMonitorPanelTest, FilterGroupCollapsesAndExpandsToTheSameHeights) {
    QWidget* area = Find<QWidget>("wgFilter");
    QGroupBox* group = Find<QGroupBox>("grpFiltering");
    QLabel* thumbnail = Find<QLabel>("lblShotThumbnail");
    EXPECT_EQ(group->height(), 46) << "collapsed at start";
    EXPECT_EQ(area->minimumHeight(), 250 - (161 - 46));
    EXPECT_FALSE(group->toolTip().isEmpty());
    Box("chkGroup")->click();
    EXPECT_EQ(group->height(), 161);
    EXPECT_EQ(area->minimumHeight(), 250);
    EXPECT_EQ(thumbnail->height(), 251);
    EXPECT_TRUE(group->toolTip().isEmpty());
    Box("chkGroup")->click();
    Box("chkGroup")->click();
    EXPECT_EQ(group->height(), 161);
    EXPECT_EQ(thumbnail->height(), 251);
}

// ---- What the user reads ----

TEST_F(StatusMonitorPanelTest, IconButtonsTellWhatTheyDoInBothLanguages) {
    struct ToolTipCase {
        const char* button;
        const char* english;
        const char* japanese;
    };
    const ToolTipCase cases[] = {
        {"btPlay", "Previews the selected shot in the web browser.", "選択したショットをWebブラウザでプレビューします。"},
        {"btForceDL", "Downloads the selected shots again.", "選択したショットを再度ダウンロードします。"},
        {"btPause", "Suspends the download of the selected shots.", "選択したショットのダウンロードを一時停止します。"},
        {"btDL", "Downloads the selected shots.", "選択したショットをダウンロードします。"},
        {"btRefresh", "Refreshes the shot list.", "ショット一覧を更新します。"},
        {"btRefreshNew", "Refreshes the shot list.", "ショット一覧を更新します。"},
    };
    for (const bool japanese : {false, true}) {
        const ScopedLanguage language(QString::fromLatin1(japanese ? "ja" : "en"));
        StatusMonitorPanel panel(&View(), nullptr);
        for (const ToolTipCase& c : cases) {
            auto* button = panel.findChild<QPushButton*>(QString::fromLatin1(c.button));
            ASSERT_NE(button, nullptr) << c.button;
            EXPECT_EQ(button->toolTip(), QString::fromUtf8(japanese ? c.japanese : c.english)) << c.button;
        }
    }
}

// Shots of a page with authors and media, in every state.
std::vector<ShotInfo> FilledPage() {
    std::vector<ShotInfo> shots;
    const ShotStatus states[] = {ShotStatus::Downloading, ShotStatus::Requested, ShotStatus::Downloaded,
                                 ShotStatus::Error, ShotStatus::Suspended, ShotStatus::None};
    for (int32_t i = 0; i < 12; ++i) {
        ShotInfo shot = Shot(100 + i, states[i % 6], i % 2 == 0 ? "mika" : "<i>ren</i>", i % 3 == 0 ? "CardA" : "SxS-2");
        shot.isPublished = i % 4 != 0;
        shot.progress = 0.42f;
        shot.downloadedClips = 1;
        shot.speed = 5 * 1048576;
        shot.remainTime = 3725;
        shot.uploadDate = "2026/12/13 01:0" + std::to_string(i % 10) + ":00";
        shot.metadata.userClipName = "Harbour " + std::to_string(i);
        shot.metadata.programName = "Evening News";
        shot.metadata.sceneNum = i + 1;
        shots.push_back(shot);
    }
    return shots;
}

TEST_F(StatusMonitorPanelTest, EveryComboEntryAndHeaderFitsInBothLanguages) {
    const ScopedProgramFont programFont;
    for (const bool japanese : {false, true}) {
        SCOPED_TRACE(japanese ? "ja" : "en");
        const ScopedLanguage language(QString::fromLatin1(japanese ? "ja" : "en"));
        StatusMonitorPanel panel(&View(), nullptr);
        panel.findChild<QCheckBox*>(QStringLiteral("chkGroup"))->click();
        panel.resize(1081, 600);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        // The page arrives once the window shows, as in the program.
        panel.AddShot(FilledPage());
        panel.SetTotalShotCount(1234);
        QApplication::processEvents();
        EXPECT_EQ(ClippedTexts(panel), QStringList());
    }
}

// A picture of a filled page with the filters open, for a person to look at.
TEST_F(StatusMonitorPanelTest, Screenshot) {
    const ScopedProgramFont programFont;
    for (const char* code : {"en", "ja"}) {
        const ScopedLanguage language(QString::fromLatin1(code));
        StatusMonitorPanel panel(&View(), nullptr);
        panel.AddShot(FilledPage());
        panel.SetTotalShotCount(1234);
        panel.findChild<QCheckBox*>(QStringLiteral("chkGroup"))->click();
        panel.resize(1081, 600);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        panel.findChild<CustomTableView*>(QStringLiteral("tblShot"))->selectRow(1);
        EXPECT_TRUE(SaveScreenshot(panel, QStringLiteral("status_monitor_%1.png").arg(QString::fromLatin1(code))));
    }
}

// ---- In the window ----

TEST(StatusMonitorPanelInWindow, TheViewControllerReachesThePanel) {
    const ScopedLanguage english(QStringLiteral("en"));
    ViewHarness view(OnlyProgramPanel(PanelType::StatusMonitor));
    view.OpenWindow();
    auto* panel = view.FindPanel<StatusMonitorPanel>(PanelType::StatusMonitor);
    ASSERT_NE(panel, nullptr);
    view.View().AddShots({Shot(5, ShotStatus::Requested)});
    EXPECT_TRUE(view.View().SetShotStatus(5, ShotStatus::Downloading));
    EXPECT_EQ(panel->Model().Row(0).status, ShotStatus::Downloading);
    EXPECT_FALSE(view.View().SetShotStatus(6, ShotStatus::Downloading));
}

// A page comes as the application controller sends it, through the view
// controller, once the window shows: each shot's media is its four-digit
// number, as the service's memos give it, and there are more of them than
// a list shows at once. In a window the size of a 1366 x 768 screen, in both
// languages, the filters and the lists they drop down show every entry in full.
TEST(StatusMonitorPanelInWindow, FiltersShowEveryEntryOfAnArrivedPageInFull) {
    const ScopedProgramFont programFont;
    for (const char* code : {"en", "ja"}) {
        SCOPED_TRACE(code);
        const ScopedLanguage language(QString::fromLatin1(code));
        ViewHarness view(OnlyProgramPanel(PanelType::StatusMonitor));
        MainWindow& window = view.OpenWindow();
        window.resize(1366, 768);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* panel = view.FindPanel<StatusMonitorPanel>(PanelType::StatusMonitor);
        ASSERT_NE(panel, nullptr);
        panel->findChild<QCheckBox*>(QStringLiteral("chkGroup"))->click();

        constexpr int kShots = 12;
        view.View().DisableShotList();
        view.View().SetTotalShotCount(kShots);
        for (int32_t number = 1001; number < 1001 + kShots; ++number) {
            view.View().AddShot(
                Shot(number, ShotStatus::None, number % 3 == 0 ? "alice" : "bruno", std::to_string(number).c_str()));
        }
        view.View().SetShotListUpdateEnable(S_OK);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto* media = panel->findChild<QComboBox*>(QStringLiteral("cbMedia"));
                return media->count() == kShots + 1 && media->isEnabled();
            },
            kPatienceMs));
        EXPECT_EQ(ClippedTexts(*panel), QStringList());
    }
}

}  // namespace
}  // namespace Corvane::test
