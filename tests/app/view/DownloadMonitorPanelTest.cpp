// The download monitor panel over a fake controller: its filters and sort
// orders (with the selection kept on the chosen shots), the header sort,
// the places and choices of arriving shots, combine, transcode and delete
// with the statuses that follow, the folder and preview pages, the dragged
// files and the drive gauge.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/ConfigurationKeys.h"
#include "app/core/ProgramFiles.h"
#include "app/view/CustomTableView.h"
#include "app/view/DownloadMonitorPanel.h"
#include "app/view/DownloadShotListModel.h"
#include "tests/app/view/ViewFixtures.h"
#include "tests/app/view/ViewTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace Corvane::test {
namespace {

using Ids = std::vector<int64_t>;

// Derives the other identifiers from the id: id 3 gets number 1003 and clip id "GC3", which the
// preview test looks for in a file name. The status and the two flags are set independently, so a
// shot can be in Error and combined at once.
ShotInfo Shot(int64_t id, const char* uploadDate, ShotStatus status = ShotStatus::Downloaded, bool combined = false,
              bool transcoded = false) {
    ShotInfo shot;
    shot.shotID = id;
    shot.shotNum = static_cast<int32_t>(id) + 1000;
    shot.status = status;
    shot.combineStatus = combined;
    shot.transcodeStatus = transcoded;
    shot.globalClipID = "GC" + std::to_string(id);
    shot.uploadDate = uploadDate;
    return shot;
}

// Takes the shot by value and returns the changed copy, so calls can be nested around Shot()
// inside a list.
ShotInfo WithMetadata(ShotInfo shot, const char* author, const char* media, const char* startTC, const char* duration,
                      const char* userClipName) {
    shot.metadata.author = author;
    shot.metadata.media = media;
    shot.metadata.startTC = startTC;
    shot.metadata.duration = duration;
    shot.metadata.userClipName = userClipName;
    return shot;
}

// Six downloaded shots over three days, two authors and two media. Upload
// dates sort as text: "2024/03/03 ..." comes after "2024-03-03T...".
std::vector<ShotInfo> SampleShots() {
    // Each start timecode, duration and clip name occurs once, so those orders have no ties, while
    // authors and media repeat. Newest upload first gives 4, 5, 2, 3, 1, 6: "/" sorts above "-",
    // 23:59:59 above 00:00:00 on the same day, and shot 6 without a date comes last. Many expected
    // lists below build on this order.
    return {
        WithMetadata(Shot(1, "2024-03-01T09:00:00+09:00"), "Kim", "Card A", "01:00:00:00", "00:00:30:00", "delta"),
        WithMetadata(Shot(2, "2024-03-02T23:59:59+09:00", ShotStatus::Combining), "Lee", "Card A", "03:00:00:00",
                     "00:00:10:00", "alpha"),
        WithMetadata(Shot(3, "2024-03-02T00:00:00-05:00", ShotStatus::Transcoding, true), "Kim", "Card B",
                     "02:00:00:00", "00:00:20:00", "charlie"),
        WithMetadata(Shot(4, "2024/03/03 12:00:00", ShotStatus::Transcoded, true, true), "Lee", "Card B",
                     "05:00:00:00", "00:00:50:00", "bravo"),
        WithMetadata(Shot(5, "2024-03-03T08:00:00Z", ShotStatus::Error), "Kim", "Card A", "04:00:00:00",
                     "00:00:40:00", "echo"),
        WithMetadata(Shot(6, "", ShotStatus::Error, true), "Lee", "Card A", "06:00:00:00", "00:00:60:00", "foxtrot"),
    };
}

class DownloadMonitorPanelTest : public ::testing::Test {
public:
    // Members are initialised in their declared order, so english_ is in place before view_; the
    // tests compare English widget texts.
    DownloadMonitorPanelTest()
        : english_(QStringLiteral("en")), view_(CreatePlainPanel) {}

    // The panel alone, shown: the main window around it adds nothing these
    // tests look at and costs a Qt Quick scene each.
    DownloadMonitorPanel& Open() {
        // Building the panel already sends one list request to the controller. A second call
        // replaces the panel, which the language test uses to have its widgets built again.
        panel_ = std::make_unique<DownloadMonitorPanel>(&view_.View(), nullptr);
        panel_->show();
        return *panel_;
    }
    DownloadMonitorPanel& Panel() { return *panel_; }
    template <class Widget>
    Widget* Find(const char* name) {
        return Panel().findChild<Widget*>(QString::fromLatin1(name));
    }
    CustomTableView* Table() { return Find<CustomTableView>("tblShot"); }
    const DownloadShotListModel& Model() { return *qobject_cast<DownloadShotListModel*>(Table()->model()); }

    Ids Shown() {
        Ids ids;
        for (const ShotInfo& shot : Model().Rows()) {
            ids.push_back(shot.shotID);
        }
        return ids;
    }
    // Tests state the expected ids in ascending order, not in row order.
    Ids Selected() { return SelectedShotIds(*Table()); }
    // Replaces the earlier selection and looks each row up by id, since a shot changes rows with
    // every sort or filter. The ASSERT leaves only this helper: after a missing id the calling
    // test goes on.
    void Select(const Ids& ids) {
        Table()->selectionModel()->clearSelection();
        for (int64_t id : ids) {
            const int row = Model().FindRow(id);
            ASSERT_GE(row, 0) << id;
            Table()->selectionModel()->select(Model().index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    void ClickHeader(int column) { Table()->horizontalHeader()->sectionClicked(column); }
    // The state filter takes effect at once, without "Update", so tests read the rows straight
    // after this. A value the box lacks gives index -1, which leaves it with no choice.
    void ChooseData(const char* comboBox, int data) {
        QComboBox* box = Find<QComboBox>(comboBox);
        box->setCurrentIndex(box->findData(data));
    }
    void ChooseText(const char* comboBox, const char* text) {
        QComboBox* box = Find<QComboBox>(comboBox);
        box->setCurrentIndex(box->findText(QString::fromUtf8(text)));
    }
    // A null bound stays off. The clicks toggle the boxes, so giving the same bound twice to one
    // panel would switch it off again.
    void SetDates(const char* from, const char* to) {
        if (from != nullptr) {
            Find<QCheckBox>("chkFrom")->click();
            Find<QDateEdit>("calFrom")->setDate(QDate::fromString(QString::fromLatin1(from), Qt::ISODate));
        }
        if (to != nullptr) {
            Find<QCheckBox>("chkTo")->click();
            Find<QDateEdit>("calTo")->setDate(QDate::fromString(QString::fromLatin1(to), Qt::ISODate));
        }
    }
    // "Update", answered by the controller with the list it holds.
    void Update(const std::vector<ShotInfo>& shots) {
        // The click comes first because the panel takes the chosen order and author from the
        // moment of the request; the list is then the answer to it.
        Click("btUpdate");
        Panel().UpdateShotList(shots);
    }

    const ScopedLanguage english_;
    ViewHarness view_;
    // Last member, so it is destroyed first, while the view it points to still exists.
    std::unique_ptr<DownloadMonitorPanel> panel_;
};

TEST_F(DownloadMonitorPanelTest, StartsCollapsedAndAsksForTheListByNewestUpload) {
    DownloadMonitorPanel& panel = Open();
    ASSERT_EQ(view_.controller.downloadedListRequests.size(), 1u);
    const ShotListRequest& request = view_.controller.downloadedListRequests[0];
    EXPECT_FALSE(request.isStartDateEnabled);
    EXPECT_FALSE(request.isEndDateEnabled);
    EXPECT_EQ(request.startDate.year, QDate::currentDate().year());
    // Key 1 with order 2 is what "Upload(descending)" stands for, the text the box shows below.
    EXPECT_EQ(request.sortKey, 1);
    EXPECT_EQ(request.sortOrder, 2);
    EXPECT_TRUE(request.user.empty() && request.media.empty());

    EXPECT_EQ(Find<QComboBox>("cbOrder")->currentText(), QStringLiteral("Upload(descending)"));
    EXPECT_EQ(Find<QGroupBox>("grpFiltering")->height(), 46);
    EXPECT_EQ(Find<QGroupBox>("grpFiltering")->toolTip(), panel.FilterSummary());
    EXPECT_EQ(panel.FilterSummary(),
              QStringLiteral("----/--/-- ~ ----/--/--\nAuthor : All\nMedia : All\nSort order : Upload(descending)"));
    EXPECT_FALSE(Find<QDateEdit>("calFrom")->isEnabled());

    panel.UpdateShotList({});
    EXPECT_EQ(Find<QLabel>("lblShotCount")->text(), QStringLiteral("0"));
    EXPECT_EQ(Find<QComboBox>("cbUsr")->count(), 1);
    EXPECT_EQ(Find<QComboBox>("cbMedia")->itemText(0), QStringLiteral("All"));

    Find<QCheckBox>("chkGroup")->click();
    EXPECT_EQ(Find<QGroupBox>("grpFiltering")->height(), 161);
    EXPECT_EQ(Find<QGroupBox>("grpFiltering")->toolTip(), QString());
}

// "choose" runs on a panel that already shows the sample with shots 2, 3 and 4 selected, before
// "Update" is pressed. "shown" lists ids from the top row down.
struct FilterCase {
    const char* name;
    std::function<void(DownloadMonitorPanelTest&)> choose;
    Ids shown;
    const char* locale = "C";
};

class FilterTest : public DownloadMonitorPanelTest, public ::testing::WithParamInterface<FilterCase> {};

// Every filter keeps the selection on the shots that still show.
TEST_P(FilterTest, ShowsTheShotsThatPassAndKeepsTheirSelection) {
    const FilterCase& c = GetParam();
    // A default-made QLocale copies the default in force, so it can be put back at the end. The
    // new default is set before Open() because widgets take their locale when they are built.
    const QLocale previous;
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    Open();
    Panel().UpdateShotList(SampleShots());
    Select({2, 3, 4});

    c.choose(*this);
    // The full list comes back, so it is the panel that must drop the shots that do not pass.
    Update(SampleShots());

    EXPECT_EQ(Shown(), c.shown);
    Ids stillSelected;
    for (int64_t id : {2, 3, 4}) {
        if (std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end()) {
            stillSelected.push_back(id);
        }
    }
    EXPECT_EQ(Selected(), stillSelected);
    EXPECT_EQ(Find<QLabel>("lblShotCount")->text(), QString::number(static_cast<int>(c.shown.size())));
    QLocale::setDefault(previous);
}

// State 5 looks at the combined flag, so it gives 4 (Transcoded), 3 (Transcoding) and 6 (Error);
// states 4, 8 and 10 go by the status. Days are read as written: 2 March takes shot 2 at
// 23:59:59+09:00 and shot 3 at 00:00:00-05:00. Shot 6, without a date, falls out as soon as either
// bound is on.
const FilterCase kFilters[] = {
    {"Everything", [](DownloadMonitorPanelTest&) {}, {4, 5, 2, 3, 1, 6}},
    {"Combining", [](DownloadMonitorPanelTest& t) { t.ChooseData("cbStatus", 4); }, {2}},
    {"CombinedWhateverTheState", [](DownloadMonitorPanelTest& t) { t.ChooseData("cbStatus", 5); }, {4, 3, 6}},
    {"Transcoded", [](DownloadMonitorPanelTest& t) { t.ChooseData("cbStatus", 8); }, {4}},
    {"Error", [](DownloadMonitorPanelTest& t) { t.ChooseData("cbStatus", 10); }, {5, 6}},
    {"FromADayOnDropsShotsWithoutDate", [](DownloadMonitorPanelTest& t) { t.SetDates("2024-03-02", nullptr); }, {4, 5, 2, 3}},
    {"UntilADayIncludesItsLastSecond", [](DownloadMonitorPanelTest& t) { t.SetDates(nullptr, "2024-03-02"); }, {2, 3, 1}},
    {"OneDayWhateverTheOffset", [](DownloadMonitorPanelTest& t) { t.SetDates("2024-03-02", "2024-03-02"); }, {2, 3}},
    {"SlashDate", [](DownloadMonitorPanelTest& t) { t.SetDates("2024-03-03", "2024-03-03"); }, {4, 5}},
    {"DatesUnderEnglishLocale", [](DownloadMonitorPanelTest& t) { t.SetDates("2024-03-02", "2024-03-02"); }, {2, 3}, "en_US"},
    {"DatesUnderJapaneseLocale", [](DownloadMonitorPanelTest& t) { t.SetDates("2024-03-02", "2024-03-02"); }, {2, 3}, "ja_JP"},
    {"Author", [](DownloadMonitorPanelTest& t) { t.ChooseText("cbUsr", "Kim"); }, {5, 3, 1}},
    {"AuthorAndMedia", [](DownloadMonitorPanelTest& t) {
         // Lee has shots 2, 4 and 6, Card A has 1, 2, 5 and 6; both must hold, which leaves 2 and
         // 6.
         t.ChooseText("cbUsr", "Lee");
         t.ChooseText("cbMedia", "Card A");
     }, {2, 6}},
};

// GoogleTest wants these names to be unique within the suite and made of letters, digits and
// underscores, so a new case needs such a name.
INSTANTIATE_TEST_SUITE_P(Filters, FilterTest, ::testing::ValuesIn(kFilters),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

struct SortCase {
    const char* name;
    const char* order;
    Ids shown;
};

class SortOrderTest : public DownloadMonitorPanelTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortOrderTest, SortsByTheChosenOrderAndKeepsTheSelection) {
    const SortCase& c = GetParam();
    Open();
    Panel().UpdateShotList(SampleShots());
    // Shot 5 stands above shot 3 in every descending order and below it in every ascending one, so
    // a selection kept by row number would be noticed.
    Select({3, 5});

    ChooseText("cbOrder", c.order);
    Update(SampleShots());

    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Selected(), (Ids{3, 5}));
    const ShotListRequest& request = view_.controller.downloadedListRequests.back();
    // The box's data packs key and direction into one number, odd for descending and even for
    // ascending. Key 1 with order 2 gives 0 * 2 + 1 = 1; key 2 ascending gives 1 * 2 + 2 = 4.
    EXPECT_EQ(Find<QComboBox>("cbOrder")->currentData().toInt(),
              (request.sortKey - 1) * 2 + (request.sortOrder == 2 ? 1 : 2));
}

// No two shots share a value, so each ascending list is its descending one read backwards. By clip
// name that is alpha 2, bravo 4, charlie 3, delta 1, echo 5, foxtrot 6.
const SortCase kSortOrders[] = {
    {"UploadDescending", "Upload(descending)", {4, 5, 2, 3, 1, 6}},
    {"UploadAscending", "Upload(ascending)", {6, 1, 3, 2, 5, 4}},
    {"StartTimecodeDescending", "StartTimecode(descending)", {6, 4, 5, 2, 3, 1}},
    {"StartTimecodeAscending", "StartTimecode(ascending)", {1, 3, 2, 5, 4, 6}},
    {"DurationDescending", "Duration(descending)", {6, 4, 5, 1, 3, 2}},
    {"DurationAscending", "Duration(ascending)", {2, 3, 1, 5, 4, 6}},
    {"UserClipNameDescending", "UserClipName(descending)", {6, 5, 1, 3, 4, 2}},
    {"UserClipNameAscending", "UserClipName(ascending)", {2, 4, 3, 1, 5, 6}},
};

INSTANTIATE_TEST_SUITE_P(Orders, SortOrderTest, ::testing::ValuesIn(kSortOrders),
                         [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST_F(DownloadMonitorPanelTest, HeaderClickSortsUpThenDownAndKeepsTheSelection) {
    Open();
    Panel().UpdateShotList(SampleShots());
    Select({4});
    QHeaderView* header = Table()->horizontalHeader();
    const auto headerText = [this](int column) { return Model().headerData(column, Qt::Horizontal).toString(); };

    header->sectionClicked(14);
    EXPECT_EQ(Shown(), (Ids{2, 4, 3, 1, 5, 6}));
    EXPECT_EQ(headerText(14), QString::fromUtf8("UserClipName \xE2\x96\xB2"));
    header->sectionClicked(14);
    EXPECT_EQ(Shown(), (Ids{6, 5, 1, 3, 4, 2}));
    EXPECT_EQ(headerText(14), QString::fromUtf8("UserClipName \xE2\x96\xBC"));
    // Another column starts upwards again and takes the mark over from column 14.
    header->sectionClicked(6);
    EXPECT_EQ(headerText(14), QStringLiteral("UserClipName"));
    EXPECT_EQ(headerText(6), QString::fromUtf8("Author \xE2\x96\xB2"));
    EXPECT_EQ(Selected(), (Ids{4}));

    // Column 0 does not sort, so the mark stays on Author. That is also why 0 can stand for "none"
    // in the arrival cases.
    header->sectionClicked(0);
    EXPECT_EQ(headerText(6), QString::fromUtf8("Author \xE2\x96\xB2"));
}

// The state filter alone decides which shots show, however they were sorted.
TEST_F(DownloadMonitorPanelTest, HeaderClickShowsTheRowsOfTheStateFilter) {
    Open();
    Panel().UpdateShotList(SampleShots());
    for (const int state : {5, 8, 10}) {
        ChooseData("cbStatus", state);
        // The ids are put in numeric order on both sides of the comparison, because the click may
        // move rows but must not add or drop any.
        Ids refreshed = Shown();
        std::sort(refreshed.begin(), refreshed.end());
        Table()->horizontalHeader()->sectionClicked(3);
        Ids sorted = Shown();
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, refreshed) << "state " << state;
    }
}

// A shot that arrives while the user has chosen others must not move the
// choice: Combine afterwards acts on the shot the user selected.
TEST_F(DownloadMonitorPanelTest, AddedShotsLeaveTheSelectionOnTheChosenShot) {
    Open();
    Panel().UpdateShotList({Shot(1, "2024-03-01T00:00:00+00:00"), Shot(2, "2024-03-02T00:00:00+00:00")});
    Select({1});

    // Newest first puts shot 1 in row 1, under shot 2. Shots 7 and 8 go in above it and move it to
    // row 3; a selection tied to row 1 would now mean shot 8.
    Panel().AddShot(Shot(7, "2024-03-09T00:00:00+00:00"));
    Panel().AddShot(Shot(8, "2024-03-08T00:00:00+00:00"));
    // Shot 1 is already held: it is matched by id and makes no second row, so the count is 4 and
    // not 5.
    Panel().AddShot(Shot(1, "2024-03-01T00:00:00+00:00"));
    EXPECT_EQ(Shown(), (Ids{7, 8, 2, 1}));
    EXPECT_EQ(Find<QLabel>("lblShotCount")->text(), QStringLiteral("4"));
    Click("btCombine");

    ASSERT_EQ(view_.controller.combineRequests.size(), 1u);
    EXPECT_EQ(view_.controller.combineRequests[0], std::make_pair(int64_t{1}, true));
}

// Shots that arrive after the rows were put in an order: each takes its
// place in the order the rows are in (a header's, or the request's once
// the header's mark is gone), after the rows it ties with, as sorting them
// all again puts it. Shot 7 ties with shot 3 in every column and order.
struct ArrivalCase {
    const char* name;
    std::function<void(DownloadMonitorPanelTest&)> before;
    Ids shown;
    int markedColumn;  // 0: none
};

class ArrivalTest : public DownloadMonitorPanelTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(ArrivalTest, ArrivingShotsTakeTheirPlaceInTheOrderTheRowsAreIn) {
    const ArrivalCase& c = GetParam();
    Open();
    Panel().UpdateShotList(SampleShots());
    c.before(*this);

    // Shot 7 repeats shot 3's upload date and metadata. Shot 8, dated 4 March, sorts as text above
    // every sample shot but the slash-dated shot 4. Shot 9 has no date and ties with shot 6 on
    // upload.
    Panel().AddShot(WithMetadata(Shot(7, "2024-03-02T00:00:00-05:00"), "Kim", "Card B", "02:00:00:00", "00:00:20:00",
                                 "charlie"));
    Panel().AddShot(WithMetadata(Shot(8, "2024-03-04T00:00:00+09:00"), "Lee", "Card A", "07:00:00:00", "00:00:10:00",
                                 "golf"));
    Panel().AddShot(WithMetadata(Shot(9, ""), "Kim", "Card A", "00:30:00:00", "00:00:30:00", "alpha"));
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Model().SortMarkColumn(), c.markedColumn);
    EXPECT_EQ(Find<QLabel>("lblShotCount")->text(), QString::number(static_cast<int>(c.shown.size())));

    // Placing shots one by one must agree with sorting the whole list. If the two treated ties
    // differently, rows would jump at the next refresh.
    Panel().RefreshShotList();
    EXPECT_EQ(Shown(), c.shown) << "sorted again";
}

// By upload, 8 goes just below 4, 7 below its twin 3, and 9 below 6. In a header's order, ties
// fall back to newest upload first even when the column runs downwards: by author descending,
// Lee's 4, 8, 2, 6 come before Kim's 5, 3, 7, 1, 9, and each group is still newest first.
const ArrivalCase kArrivals[] = {
    {"NewestUploadFirst", [](DownloadMonitorPanelTest&) {}, {4, 8, 5, 2, 3, 7, 1, 6, 9}, 0},
    {"AuthorAscendingTiesByUpload", [](DownloadMonitorPanelTest& t) { t.ClickHeader(6); },
     {5, 3, 7, 1, 9, 4, 8, 2, 6}, 6},
    {"AuthorDescendingTiesByUpload",
     [](DownloadMonitorPanelTest& t) {
         t.ClickHeader(6);
         t.ClickHeader(6);
     },
     {4, 8, 2, 6, 5, 3, 7, 1, 9},
     6},
    {"MediaAscending", [](DownloadMonitorPanelTest& t) { t.ClickHeader(5); }, {8, 5, 2, 1, 6, 9, 4, 3, 7}, 5},
    {"HeaderOrderKeptByANewList",
     [](DownloadMonitorPanelTest& t) {
         t.ClickHeader(6);
         // This list comes without "Update" being pressed, so the header's order and mark outlive
         // it.
         t.Panel().UpdateShotList(SampleShots());
     },
     {5, 3, 7, 1, 9, 4, 8, 2, 6},
     6},
    // "Update" asks for a new list; the shots arrive before it.
    {"ChosenOrderBeforeItsList",
     [](DownloadMonitorPanelTest& t) {
         // Choosing an order and pressing "Update" removes the header's mark and already places
         // arrivals by the new order. Shots 2 and 9 are both "alpha"; 9 has no date and comes
         // second.
         t.ClickHeader(6);
         t.ChooseText("cbOrder", "UserClipName(ascending)");
         t.Click("btUpdate");
     },
     {2, 9, 4, 3, 7, 1, 5, 6, 8},
     0},
    {"StateFilterChangedAfterAHeaderClick",
     [](DownloadMonitorPanelTest& t) {
         t.ClickHeader(6);
         // Changing the state filter, even back to 0, which shows every state, returns the rows to
         // the request's order, here by upload, and removes the mark.
         t.ChooseData("cbStatus", 10);
         t.ChooseData("cbStatus", 0);
     },
     {4, 8, 5, 2, 3, 7, 1, 6, 9},
     0},
};

INSTANTIATE_TEST_SUITE_P(Orders, ArrivalTest, ::testing::ValuesIn(kArrivals),
                         [](const ::testing::TestParamInfo<ArrivalCase>& info) { return std::string(info.param.name); });

// A shot that brings an author or a media the lists lack adds it to its
// list, whichever of the two is new; the choice made stays.
struct ChoiceCase {
    const char* name;
    const char* author;
    const char* media;
    QStringList authorItems;
    QStringList mediaItems;
};

class NewChoiceTest : public DownloadMonitorPanelTest, public ::testing::WithParamInterface<ChoiceCase> {
public:
    QStringList Items(const char* comboBox) {
        QStringList items;
        const QComboBox* box = Find<QComboBox>(comboBox);
        for (int item = 0; item < box->count(); ++item) {
            items.append(box->itemText(item));
        }
        return items;
    }
};

TEST_P(NewChoiceTest, AnArrivingShotAddsTheAuthorAndMediaTheListsLack) {
    const ChoiceCase& c = GetParam();
    Open();
    Panel().UpdateShotList(SampleShots());
    // Chosen but not yet sent with "Update": an arriving shot must not reset a choice the user is
    // still making.
    ChooseText("cbUsr", "Lee");
    ChooseText("cbMedia", "Card B");

    Panel().AddShot(WithMetadata(Shot(9, "2024-03-05T00:00:00+00:00"), c.author, c.media, "", "", ""));
    EXPECT_EQ(Items("cbUsr"), c.authorItems);
    EXPECT_EQ(Items("cbMedia"), c.mediaItems);
    EXPECT_EQ(Find<QComboBox>("cbUsr")->currentText(), QStringLiteral("Lee"));
    EXPECT_EQ(Find<QComboBox>("cbMedia")->currentText(), QStringLiteral("Card B"));
}

// These lists stand before kChoices because its entries copy them, and globals of one source file
// are initialised from top to bottom.
const QStringList kKnownAuthors = {QStringLiteral("All"), QStringLiteral("Kim"), QStringLiteral("Lee")};
const QStringList kKnownMedia = {QStringLiteral("All"), QStringLiteral("Card A"), QStringLiteral("Card B")};
const QStringList kWithPark = {QStringLiteral("All"), QStringLiteral("Kim"), QStringLiteral("Lee"),
                               QStringLiteral("Park")};
const QStringList kWithCardC = {QStringLiteral("All"), QStringLiteral("Card A"), QStringLiteral("Card B"),
                                QStringLiteral("Card C")};

// Each box must be checked on its own: in "NewAuthorOnly" Card A is known and Park is not, so code
// that stopped at the known media would miss Park.
const ChoiceCase kChoices[] = {
    {"NewAuthorOnly", "Park", "Card A", kWithPark, kKnownMedia},
    {"NewMediaOnly", "Kim", "Card C", kKnownAuthors, kWithCardC},
    {"NewAuthorAndMedia", "Park", "Card C", kWithPark, kWithCardC},
    {"NeitherNew", "Lee", "Card B", kKnownAuthors, kKnownMedia},
};

INSTANTIATE_TEST_SUITE_P(Choices, NewChoiceTest, ::testing::ValuesIn(kChoices),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(DownloadMonitorPanelTest, AddedShotOutsideTheFiltersIsHeldButNotShown) {
    Open();
    Panel().UpdateShotList(SampleShots());
    // State 10 shows Error shots only, and the added one is Downloaded. It still brings "Park"
    // into the author box, and state 0 reveals it without a new list, so the panel holds more than
    // it shows.
    ChooseData("cbStatus", 10);
    ShotInfo added = WithMetadata(Shot(9, "2024-03-05T00:00:00+00:00"), "Park", "Card C", "", "", "");
    Panel().AddShot(added);
    EXPECT_EQ(Shown(), (Ids{5, 6}));
    EXPECT_NE(Find<QComboBox>("cbUsr")->findText(QStringLiteral("Park")), -1);
    ChooseData("cbStatus", 0);
    EXPECT_GE(Model().FindRow(9), 0);
}

// A shot the panel holds comes again with what is stored for it now (its
// upload time, looked up after its download): its row shows it in its
// place, still selected; held out by the date filter for want of a date,
// it shows once it has one.
TEST_F(DownloadMonitorPanelTest, AShotAddedAgainShowsWhatIsStoredForItNow) {
    Open();
    Panel().UpdateShotList(SampleShots());
    Select({6});
    const int row = Model().FindRow(6);
    ShotInfo dated = SampleShots()[5];
    dated.uploadDate = "2024-03-04T10:00:00+09:00";
    Panel().AddShot(dated);
    // By its new date the shot would belong just under shot 4. A repeated arrival updates the row
    // where it stands and does not move it.
    EXPECT_EQ(row, Model().FindRow(6)) << "in its place";
    EXPECT_EQ(dated.uploadDate, Model().Rows()[static_cast<size_t>(row)].uploadDate);
    EXPECT_EQ(Selected(), (Ids{6}));
    EXPECT_EQ(Model().rowCount(), 6);

    Panel().UpdateShotList(SampleShots());
    SetDates("2024-03-03", nullptr);
    Update(SampleShots());
    ASSERT_EQ(Model().FindRow(6), -1) << "no date: held out";
    // The lower bound is 3 March; dated 4 March, the shot now passes and gets a row.
    Panel().AddShot(dated);
    EXPECT_GE(Model().FindRow(6), 0);
    EXPECT_EQ(Find<QLabel>("lblShotCount")->text(), QString::number(Model().rowCount()));
}

struct ActionCase {
    const char* name;
    const char* button;
    const char* transcodeFormat;  // the configured format
    Ids requested;
    int32_t format;
};

class ActionTest : public DownloadMonitorPanelTest, public ::testing::WithParamInterface<ActionCase> {};

// Shots that are busy, failed or already done are skipped; the others are
// requested in selection order.
TEST_P(ActionTest, RequestsTheSelectedShotsThatCanTakeIt) {
    const ActionCase& c = GetParam();
    view_.configuration.Set(ConfigKey::TranscodeFormat, c.transcodeFormat);
    Open();
    // Its status is Downloaded by default, so only its id can keep it out of the requests.
    ShotInfo placeholder = Shot(DownloadShotListModel::kPlaceholderShotId, "2024-03-01T00:00:00+00:00");
    std::vector<ShotInfo> shots = {
        Shot(1, "2024-03-09T00:00:00+00:00", ShotStatus::Downloaded),
        Shot(2, "2024-03-08T00:00:00+00:00", ShotStatus::Requested),
        Shot(3, "2024-03-07T00:00:00+00:00", ShotStatus::Combined, true),
        Shot(4, "2024-03-06T00:00:00+00:00", ShotStatus::Error),
        Shot(5, "2024-03-05T00:00:00+00:00", ShotStatus::Suspended),
        Shot(6, "2024-03-04T00:00:00+00:00", ShotStatus::Transcoded, true, true),
        Shot(7, "2024-03-03T00:00:00+00:00", ShotStatus::Transcoding, true),
        placeholder,
    };
    Panel().UpdateShotList(shots);
    // The upload dates fall by a day with each id, so shots 1 to 7 stand in id order and the
    // requests are expected in ascending order.
    Table()->selectAll();
    Click(c.button);

    // Gathers the ids of both kinds of request, so a button that also sent the wrong kind would
    // show up as extra ids.
    Ids requested;
    for (const auto& request : view_.controller.combineRequests) {
        requested.push_back(request.first);
        EXPECT_TRUE(request.second);
    }
    for (const auto& request : view_.controller.transcodeRequests) {
        requested.push_back(request.first);
        EXPECT_EQ(request.second, c.format);
    }
    EXPECT_EQ(requested, c.requested);
}

// Combine takes 1 (Downloaded) and 5 (Suspended): 2 is Requested, 4 failed, and 3, 6 and 7 are
// combined already. Transcode takes 3 as well, since being combined does not stand in its way, but
// not 6, already transcoded, nor 7, at work. Format names are matched by case: "mp4" is not "MP4"
// and gets 1, as "HLS" does.
const ActionCase kActions[] = {
    {"Combine", "btCombine", "", {1, 5}, 0},
    {"TranscodeHls", "btTranscode", "HLS", {1, 3, 5}, 1},
    {"TranscodeMp4", "btTranscode", "MP4", {1, 3, 5}, 2},
    {"TranscodeMxf", "btTranscode", "MXF", {1, 3, 5}, 3},
    {"TranscodeLowerCaseIsHls", "btTranscode", "mp4", {1, 3, 5}, 1},
};

INSTANTIATE_TEST_SUITE_P(Buttons, ActionTest, ::testing::ValuesIn(kActions),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

TEST_F(DownloadMonitorPanelTest, RowsFollowTheStatusesTheControllerReports) {
    Open();
    Panel().UpdateShotList(SampleShots());
    ChooseData("cbStatus", 4);
    ASSERT_EQ(Shown(), (Ids{2}));

    // True tells that a shown row was changed. The row stays although its new status no longer
    // passes the Combining filter: a status report does not filter again.
    EXPECT_TRUE(Panel().SetShotStatus(2, ShotStatus::Combined, true, false));
    EXPECT_EQ(Model().Rows()[0].status, ShotStatus::Combined);
    EXPECT_TRUE(Model().Rows()[0].combineStatus);
    // Hidden by the filter: only the held list changes.
    EXPECT_FALSE(Panel().SetShotStatus(1, ShotStatus::Requested, false, false));
    EXPECT_FALSE(Panel().SetShotStatus(99, ShotStatus::Requested, false, false));

    // Building the rows anew from the held list brings out the Requested status that was stored
    // while shot 1 was hidden.
    ChooseData("cbStatus", 0);
    const int row = Model().FindRow(1);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Model().Rows()[static_cast<size_t>(row)].status, ShotStatus::Requested);
    Table()->selectRow(row);
    Click("btCombine");
    EXPECT_TRUE(view_.controller.combineRequests.empty());
}

TEST_F(DownloadMonitorPanelTest, DeletesOnlyTheShotsInErrorWhileNoDownloadRuns) {
    Open();
    Panel().UpdateShotList(SampleShots());
    {
        view_.controller.downloadRunning = true;
        const ShownMessages messages;
        Click("btDelete");
        EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"It cannot be deleted because the download is in "
                                                              "progress.\nPlease stop the download and try again."}));
        EXPECT_TRUE(view_.controller.deletedShots.empty());
    }
    view_.controller.downloadRunning = false;
    // State 8 shows shot 4 alone. The Error shots are still held but out of sight, and the button
    // passes them by: it works on the shown rows, and this test selects none.
    ChooseData("cbStatus", 8);
    Click("btDelete");
    EXPECT_TRUE(view_.controller.deletedShots.empty());

    ChooseData("cbStatus", 0);
    // Sorts by column 5 so that the last check means something: after the delete the title reads
    // "Media" without a mark.
    Table()->horizontalHeader()->sectionClicked(5);
    Click("btDelete");
    ASSERT_EQ(view_.controller.deletedShots.size(), 1u);
    ASSERT_EQ(view_.controller.deletedShots[0].size(), 1u);
    // Shot 6 is in Error as well but is not handed over; in the sample it is also combined and has
    // no date.
    EXPECT_EQ(view_.controller.deletedShots[0][0].shotID, 5);
    EXPECT_EQ(Model().headerData(5, Qt::Horizontal).toString(), QStringLiteral("Media"));
}

TEST_F(DownloadMonitorPanelTest, OpensTheFolderAndTheCombinedPreviewAsLocalFiles) {
    corvane::test::TemporaryDirectory folder;
    // "#", "%" and "?" have a meaning in URLs and must come through as parts of names. Only the
    // folder is made on disk; the movie is a path alone.
    const std::string shotFolder = folder.Path() + "/shot #1 100%";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(shotFolder)));
    const std::string combined = shotFolder + "/take?1.mov";
    view_.controller.shotFolderPaths[3] = shotFolder;
    view_.controller.combinedFilePaths[3] = combined;
    Open();
    std::vector<ShotInfo> shots = SampleShots();
    // This clip id holds "..", a separator and markup characters. The page must still land
    // directly in the temporary folder, which absolutePath() below checks.
    shots[2].globalClipID = "../escape<'>";
    Panel().UpdateShotList(shots);
    TakeOpenedUrls();

    // None of these four opens anything: shot 1 has no paths in the controller, and 99 and -1 lie
    // outside the six rows.
    Panel().OpenShotFolder(Model().FindRow(1));
    Panel().OpenShotPreview(Model().FindRow(1));
    Panel().OpenShotFolder(99);
    Panel().OpenShotPreview(-1);
    EXPECT_TRUE(TakeOpenedUrls().isEmpty());

    Panel().OpenShotFolder(Model().FindRow(3));
    EXPECT_EQ(TakeOpenedUrls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(shotFolder))});

    Panel().OpenShotPreview(Model().FindRow(3));
    const QList<QUrl> opened = TakeOpenedUrls();
    ASSERT_EQ(opened.size(), 1);
    const QString temporary = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(TempFolderName));
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).absolutePath(), temporary);
    QFile page(opened[0].toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    // Fully encoded, "#" becomes %23, "%" becomes %25 and "?" becomes %3F, so the page's link
    // names the whole path and not a cut one.
    EXPECT_TRUE(text.contains(QUrl::fromLocalFile(QString::fromStdString(combined)).toString(QUrl::FullyEncoded)))
        << text.toStdString();
    // The page lies in a folder beside the program, not in the test's own temporary directory, so
    // it has to be removed here.
    page.remove();
}

TEST_F(DownloadMonitorPanelTest, SelectionShowsItsThumbnailAndMenuAndDoubleClickActOnIt) {
    corvane::test::TemporaryDirectory folder;
    const QString thumbnail = QString::fromStdString(folder.File("thumb.png"));
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(thumbnail));
    view_.controller.shotFolderPaths[2] = folder.Path();
    view_.controller.combinedFilePaths[3] = folder.File("combined.mov");
    Open();
    std::vector<ShotInfo> shots = SampleShots();
    shots[1].thumbnailPath = thumbnail.toStdString();
    Panel().UpdateShotList(shots);
    const QLabel* shown = Find<QLabel>("lblShotThumbnail");

    Select({2});
    EXPECT_FALSE(shown->pixmap(Qt::ReturnByValue).isNull());
    Table()->selectionModel()->clearSelection();
    EXPECT_TRUE(shown->pixmap(Qt::ReturnByValue).isNull());

    TakeOpenedUrls();
    Select({3, 2});
    // Of the two selected shots only shot 2 has a folder in the controller, and its row is the
    // upper one; exactly that folder opens.
    Panel().findChild<QMenu*>()->actions().first()->trigger();
    EXPECT_EQ(TakeOpenedUrls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.Path()))});

    Select({3});
    // The signal names shot 1's row while shot 3 is selected. The page opened is GC3.html, so a
    // double click acts on the selection and not on the row in the signal.
    emit Table()->doubleClicked(Model().index(Model().FindRow(1), 4));
    const QList<QUrl> opened = TakeOpenedUrls();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith(QStringLiteral("/GC3.html")));
    QFile::remove(opened[0].toLocalFile());
}

TEST_F(DownloadMonitorPanelTest, DragCarriesTheMovieFilesBelowTheSelectedShotsFolders) {
    corvane::test::TemporaryDirectory folder;
    const QString root = QString::fromStdString(folder.Path());
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/one/sub")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/two")));
    // The files are empty, so only their names can decide which of them count as movies.
    for (const char* name : {"/one/a.mov", "/one/sub/b.mp4", "/one/notes.txt", "/two/c.mov"}) {
        QFile file(root + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Open();
    std::vector<ShotInfo> shots = SampleShots();
    shots[0].folderPath = (root + QStringLiteral("/one")).toStdString();
    shots[1].folderPath = (root + QStringLiteral("/two")).toStdString();
    Panel().UpdateShotList(shots);
    // Shot 3 has no folder path and adds nothing; shot 2 has a movie but is not selected, so c.mov
    // must not appear.
    Select({1, 3});

    QList<QString> dragged = Panel().DraggedFiles();
    std::sort(dragged.begin(), dragged.end());
    EXPECT_EQ(dragged, (QList<QString>{root + QStringLiteral("/one/a.mov"), root + QStringLiteral("/one/sub/b.mp4")}));
}

TEST(DownloadMonitorStorage, ShowsGigabytesAndMarksAShortDrive) {
    struct Case {
        int64_t available;
        int64_t total;
        const char* text;
        bool isShort;
    };
    // A gigabyte is 1,000,000,000 bytes here: 950,000,000 free reads 0.95. Exactly 1.00 free is
    // not short, and a total of zero still gives a text, marked short.
    const Case cases[] = {
        {950'000'000, 500'000'000'000, "0.95 / 500.00 GB", true},
        {1'000'000'000, 2'000'000'000, "1.00 / 2.00 GB", false},
        {0, 0, "0.00 / 0.00 GB", true},
    };
    for (const Case& c : cases) {
        const DriveStorageText shown = FormatDriveStorage(c.available, c.total);
        EXPECT_EQ(shown.text, QString::fromLatin1(c.text));
        EXPECT_EQ(shown.isShort, c.isShort) << c.text;
    }
}

TEST_F(DownloadMonitorPanelTest, StorageOfAnUnknownPathStaysUnknown) {
    Open();
    // The three paths go to one panel, so the last check also shows that figures from a good path
    // do not linger once another cannot be read.
    Panel().SetDriveStoragePath("");
    EXPECT_EQ(Find<QLabel>("lbStorage")->text(), QStringLiteral("-- / -- GB"));
    Panel().SetDriveStoragePath(QDir::tempPath().toStdString());
    EXPECT_TRUE(Find<QLabel>("lbStorage")->text().endsWith(QStringLiteral(" GB")));
    EXPECT_NE(Find<QLabel>("lbStorage")->text(), QStringLiteral("-- / -- GB"));
    Panel().SetDriveStoragePath("/no/such/drive/here");
    EXPECT_EQ(Find<QLabel>("lbStorage")->text(), QStringLiteral("-- / -- GB"));
}

TEST(UploadDay, ReadsTheDayOfTheStoredUploadDate) {
    struct Case {
        const char* text;
        const char* day;  // empty: none
    };
    // Month, day and clock parts may have one digit, and "-" or "/" may part the date. A time with
    // seconds is required: the bare date and "T05:06" give no day. 30 February is refused and not
    // moved into March, a year of eleven digits gives none either, and the offset does not shift
    // the day.
    const Case cases[] = {
        {"2021-03-04T05:06:07+09:00", "2021-03-04"}, {"2021/03/04 05:06:07-01:30", "2021-03-04"},
        {"2021-3-4T5:6:7", "2021-03-04"},          {"2021-03-04", ""},
        {"", ""},                                  {"2021-03T05:06:07", ""},
        {"2021-02-30T05:06:07", ""},               {"year-03-04T05:06:07", ""},
        {"99999999999-03-04T05:06:07", ""},        {"2021-03-04T05:06", ""},
    };
    for (const Case& c : cases) {
        const std::optional<QDate> day = UploadDayOf(c.text);
        if (*c.day == '\0') {
            EXPECT_FALSE(day.has_value()) << c.text;
        } else {
            ASSERT_TRUE(day.has_value()) << c.text;
            EXPECT_EQ(day->toString(Qt::ISODate), QString::fromLatin1(c.day)) << c.text;
        }
    }
}

TEST_F(DownloadMonitorPanelTest, ClearEmptiesTheTableAndUpdateCanBeDisabled) {
    Open();
    Panel().UpdateShotList(SampleShots());
    ChooseText("cbUsr", "Kim");
    // The request keeps "Kim". Clearing then cuts the author box down to one entry, so the name
    // can come back only from what the request recorded.
    Click("btUpdate");
    Panel().SetUpdateEnable(false);
    Panel().ClearShotList();
    EXPECT_FALSE(Find<QPushButton>("btUpdate")->isEnabled());
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_EQ(Find<QLabel>("lblShotCount")->text(), QStringLiteral("0"));
    EXPECT_EQ(Find<QComboBox>("cbUsr")->count(), 1);

    // The next list selects the author of the request again.
    Panel().UpdateShotList(SampleShots());
    EXPECT_EQ(Find<QComboBox>("cbUsr")->currentText(), QStringLiteral("Kim"));
    EXPECT_EQ(Shown(), (Ids{5, 3, 1}));
    Panel().SetUpdateEnable(true);
    EXPECT_TRUE(Find<QPushButton>("btUpdate")->isEnabled());
}

TEST_F(DownloadMonitorPanelTest, TextsFitAndTheCombineButtonTellsWhatItDoesInBothLanguages) {
    // Set before any panel is built, since whether a text fits depends on the font.
    const ScopedProgramFont programFont;
    const std::pair<const char*, const char*> languages[] = {
        {"en", "Combines the selected shots."},
        {"ja", "選択したショットを結合します。"},
    };
    for (const auto& [code, combineTip] : languages) {
        SCOPED_TRACE(code);
        // Stands in for the fixture's English during one round. Open() must come after it, so that
        // the new panel is built in this language.
        const ScopedLanguage language(QString::fromLatin1(code));
        DownloadMonitorPanel& panel = Open();
        panel.UpdateShotList(SampleShots());
        // Opens the filter group so that its texts are measured too.
        Find<QCheckBox>("chkGroup")->click();
        panel.resize(1000, 600);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        EXPECT_EQ(Find<QPushButton>("btCombine")->toolTip(), QString::fromUtf8(combineTip));
        EXPECT_EQ(ClippedTexts(panel), QStringList());
    }
}

TEST_F(DownloadMonitorPanelTest, UpdateRefusesAStartAfterTheEnd) {
    Open();
    Find<QCheckBox>("chkFrom")->click();
    Find<QCheckBox>("chkTo")->click();
    Find<QDateEdit>("calFrom")->setDate(QDate(2024, 3, 3));
    Find<QDateEdit>("calTo")->setDate(QDate(2024, 3, 2));
    const ShownMessages messages;
    Click("btUpdate");
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"The start date is set later than the end date."}));
    // The one request is from opening the panel; the refused click adds none.
    EXPECT_EQ(view_.controller.downloadedListRequests.size(), 1u);

    // Equal dates pass: a range of one day is valid.
    Find<QDateEdit>("calTo")->setDate(QDate(2024, 3, 3));
    Click("btUpdate");
    ASSERT_EQ(view_.controller.downloadedListRequests.size(), 2u);
    const ShotListRequest& request = view_.controller.downloadedListRequests.back();
    EXPECT_TRUE(request.isStartDateEnabled && request.isEndDateEnabled);
    EXPECT_EQ(request.startDate.day, 3);
    EXPECT_EQ(request.startDate.hour, 0);
    EXPECT_EQ(Panel().FilterSummary().left(23), QStringLiteral("2024/03/03 ~ 2024/03/03"));
}

}  // namespace
}  // namespace Corvane::test
