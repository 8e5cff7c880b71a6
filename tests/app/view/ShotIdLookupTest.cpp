// Every place the view finds or hands on a shot by its 64-bit id, with ids
// above 2^32: three that differ only in their high 32 bits (cut to 32 bits
// they are one shot), one whose low half is negative, and one whose low half
// is the placeholder row's -999. Each look-up must reach the shot it was
// asked for and no other.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/view/CustomTableView.h"
#include "app/view/DownloadMonitorPanel.h"
#include "app/view/DownloadShotListModel.h"
#include "app/view/ShotListModel.h"
#include "tests/app/view/ViewFixtures.h"
#include "tests/app/view/ViewTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace Corvane::test {
namespace {

using Ids = std::vector<int64_t>;

// The 1 is made 64 bits wide before the shift; shifting a 32-bit int by 32 is undefined.
constexpr int64_t k2To32 = int64_t{1} << 32;
// The order matters: Shot() derives numbers and dates from the position, and the
// StatusModelSelectableRow case uses it as the row. Cut to signed 32 bits, the values become 5, 5,
// 5, -2147483641, -999 and -1.
const Ids kIds = {
    k2To32 + 5,
    2 * k2To32 + 5,
    5,
    k2To32 + 0x80000007,  // low half negative as a 32-bit number
    2 * k2To32 - 999,     // low half -999, the placeholder's id
    std::numeric_limits<int64_t>::max(),
};

// The position in kIds sets the other fields, so each shot has its own number and upload date. Id
// 5 is at index 2 and gets shotNum 102 and 2024-03-03. An id outside kIds would get index 6. The
// status starts as Downloaded so that a change to Combined stands out.
ShotInfo Shot(int64_t id) {
    const auto index = static_cast<int>(std::find(kIds.begin(), kIds.end(), id) - kIds.begin());
    ShotInfo shot;
    shot.shotID = id;
    shot.shotNum = 100 + index;
    shot.status = ShotStatus::Downloaded;
    shot.globalClipID = "GC" + std::to_string(id);
    shot.uploadDate = "2024-03-0" + std::to_string(index + 1) + "T00:00:00+00:00";
    return shot;
}

std::vector<ShotInfo> Shots(const Ids& ids) {
    std::vector<ShotInfo> shots;
    for (int64_t id : ids) {
        shots.push_back(Shot(id));
    }
    return shots;
}

// The download monitor panel in the window, reached through the view
// controller as the application controller reaches it.
class ShotIdLookupTest : public ::testing::Test {
public:
    // Members are built in declaration order, so English is active before the view creates its
    // texts. The panel is looked up only after the window is open and has switched to it.
    ShotIdLookupTest() : english_(QStringLiteral("en")), view_(OnlyProgramPanel(PanelType::DownloadMonitor)) {
        view_.OpenWindow().ChangePanel(PanelType::DownloadMonitor);
        panel_ = view_.FindPanel<DownloadMonitorPanel>(PanelType::DownloadMonitor);
    }

    DownloadMonitorPanel& Panel() { return *panel_; }
    ViewController& View() { return view_.View(); }
    FakeAppController& Controller() { return view_.controller; }
    CustomTableView* Table() { return panel_->findChild<CustomTableView*>(QStringLiteral("tblShot")); }
    const DownloadShotListModel& Model() { return *qobject_cast<DownloadShotListModel*>(Table()->model()); }

    // The panel lists the shots, nothing selected, nothing requested yet.
    void Show(const Ids& ids) {
        // The clearing follows the update, so that a selection or request made while the list is
        // filled cannot be mistaken for the result of the look-up under test.
        Panel().UpdateShotList(Shots(ids));
        Table()->selectionModel()->clearSelection();
        Controller().combineRequests.clear();
        Controller().transcodeRequests.clear();
    }
    // Found by the test itself, comparing all 64 bits.
    int RowOf(int64_t id) {
        // Returns the row as shown at the moment, or -1 when the id is not listed. A row number
        // must not be kept across a sort; ask again by id.
        const auto& rows = Model().Rows();
        const auto found = std::find_if(rows.begin(), rows.end(), [id](const ShotInfo& s) { return s.shotID == id; });
        return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
    }
    void SelectOnly(int64_t id) {
        // Replaces any earlier selection and extends the new one from column 0 to the whole row.
        Table()->selectionModel()->select(Model().index(RowOf(id), 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void Click(const char* button) {
        // Sends a real mouse click, which a disabled button ignores. The cases using it therefore
        // also need the button to be enabled for the selected shot.
        QTest::mouseClick(panel_->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    // Shows the held list again, sorted by a column.
    void SortByHeader() { emit Table()->horizontalHeader()->sectionClicked(1); }
    // Collects every shot with the status, in row order, so that a change which hit a second or a
    // wrong row is seen too.
    Ids ShownWith(ShotStatus status) {
        Ids ids;
        for (const ShotInfo& shot : Model().Rows()) {
            if (shot.status == status) {
                ids.push_back(shot.shotID);
            }
        }
        return ids;
    }
    Ids Selected() { return SelectedShotIds(*Table()); }

    // This and the helpers above are public because the look-up lambdas are not members of the
    // fixture.
    corvane::test::TemporaryDirectory folder_;

private:
    const ScopedLanguage english_;
    ViewHarness view_;
    DownloadMonitorPanel* panel_ = nullptr;
};

// A look-up, given the panel listing every shot of kIds: the ids it reached.
struct LookupCase {
    // Becomes part of the test's name, so it has to be unique in the table and made only of
    // characters GoogleTest accepts there.
    const char* name;
    // Returns all ids reached, not a single one: nothing found, a wrong shot and several shots
    // each differ from the expected list of one.
    std::function<Ids(ShotIdLookupTest& t, int64_t id)> reach;
};

// GoogleTest finds this overload by argument type and prints the name for a failing case, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

// The shot ids of the (shot id, argument) requests the controller recorded.
template <class Argument>
Ids ShotsOf(const std::vector<std::pair<int64_t, Argument>>& requests) {
    // Keeps duplicates, so a request sent twice for one shot fails the comparison.
    Ids ids;
    for (const auto& request : requests) {
        ids.push_back(request.first);
    }
    return ids;
}

// The shots whose paths were opened.
Ids ReachedPath(const QList<QUrl>& opened, const std::function<std::string(int64_t)>& pathOf) {
    // Tests each opened URL against the path of each id, which turns a path back into the shot it
    // belongs to. A URL that matches none adds nothing.
    Ids ids;
    for (const QUrl& url : opened) {
        for (int64_t id : kIds) {
            if (url.toLocalFile() == QString::fromStdString(pathOf(id))) {
                ids.push_back(id);
            }
        }
    }
    return ids;
}

// One fixture serves a case for all six ids. Cases may change statuses, rows or the selection,
// because the test calls Show(kIds) before each id.
const LookupCase kLookups[] = {
    {"DownloadModelFindRow",
     [](ShotIdLookupTest& t, int64_t id) {
         // Reads the id back from the row found, so landing on another shot shows up as that
         // shot's id.
         const int row = t.Model().FindRow(id);
         return row < 0 ? Ids{} : Ids{t.Model().Rows()[static_cast<size_t>(row)].shotID};
     }},
    {"DownloadModelSelectableRow",
     [](ShotIdLookupTest& t, int64_t id) {
         // The row comes from the test's own 64-bit search. The id at stake is 2 * 2^32 - 999:
         // compared by its low half it would pass for the placeholder and lose its selectable
         // flag.
         const bool selectable = t.Model().flags(t.Model().index(t.RowOf(id), 1)).testFlag(Qt::ItemIsSelectable);
         return selectable ? Ids{id} : Ids{};
     }},
    {"StatusModelSelectableRow",
     [](ShotIdLookupTest&, int64_t id) {
         // Uses a model of its own, apart from the panel, and relies on the rows standing in the
         // order of kIds.
         ShotListModel model;
         model.SetRows(Shots(kIds));
         const int row = static_cast<int>(std::find(kIds.begin(), kIds.end(), id) - kIds.begin());
         return model.flags(model.index(row, 1)).testFlag(Qt::ItemIsSelectable) ? Ids{id} : Ids{};
     }},
    {"SetDownloadedShotStatusChangesItsRow",
     [](ShotIdLookupTest& t, int64_t id) {
         // With a comparison cut to 32 bits, asking for id 5 could change 2^32 + 5 instead, which
         // would then be the id returned.
         EXPECT_TRUE(t.View().SetDownloadedShotStatus(id, ShotStatus::Combined, true, false));
         return t.ShownWith(ShotStatus::Combined);
     }},
    {"SetDownloadedShotStatusChangesTheHeldShot",
     [](ShotIdLookupTest& t, int64_t id) {
         t.View().SetDownloadedShotStatus(id, ShotStatus::Combined, true, false);
         // Sorting shows the list again from the shots the panel holds. A status changed only in
         // the displayed row would be lost here.
         t.SortByHeader();
         return t.ShownWith(ShotStatus::Combined);
     }},
    {"AddDownloadedShotAddsItOnce",
     [](ShotIdLookupTest& t, int64_t id) {
         // The list starts without the shot, so the first add has to insert it although its near
         // twins are present: id 5 must not be taken for 2^32 + 5. The second add has to recognise
         // it.
         Ids others;
         std::copy_if(kIds.begin(), kIds.end(), std::back_inserter(others),
                      [id](int64_t other) { return other != id; });
         t.Show(others);
         // New, then held: one row either way.
         t.View().AddDownloadedShot(Shot(id));
         t.View().AddDownloadedShot(Shot(id));
         Ids added;
         for (const ShotInfo& shot : t.Model().Rows()) {
             // Takes every row that was not there before, so a shot inserted twice is returned
             // twice.
             if (std::find(others.begin(), others.end(), shot.shotID) == others.end()) {
                 added.push_back(shot.shotID);
             }
         }
         return added;
     }},
    {"SelectionStaysOnTheShotAcrossASort",
     [](ShotIdLookupTest& t, int64_t id) {
         t.SelectOnly(id);
         // The sort may move the shot to another row, so the selection is compared by id and not
         // by row number.
         t.SortByHeader();
         return t.Selected();
     }},
    {"CombineAsksForTheSelectedShot",
     [](ShotIdLookupTest& t, int64_t id) {
         t.SelectOnly(id);
         t.Click("btCombine");
         return ShotsOf(t.Controller().combineRequests);
     }},
    {"TranscodeAsksForTheSelectedShot",
     [](ShotIdLookupTest& t, int64_t id) {
         t.SelectOnly(id);
         t.Click("btTranscode");
         return ShotsOf(t.Controller().transcodeRequests);
     }},
    {"OpenFolderOpensTheShotsFolder",
     [](ShotIdLookupTest& t, int64_t id) {
         // The full decimal id names the folder, so no two shots share a path.
         const auto pathOf = [&t](int64_t shot) { return t.folder_.Path() + "/" + std::to_string(shot); };
         // Every shot gets an existing folder. A wrong look-up then opens another shot's folder,
         // and the result names that shot.
         for (int64_t shot : kIds) {
             EXPECT_TRUE(QDir().mkpath(QString::fromStdString(pathOf(shot))));
             t.Controller().shotFolderPaths[shot] = pathOf(shot);
         }
         // Discards what was recorded for earlier ids, so the result holds only the URLs opened by
         // the next call.
         TakeOpenedUrls();
         t.Panel().OpenShotFolder(t.RowOf(id));
         return ReachedPath(TakeOpenedUrls(), pathOf);
     }},
    {"OpenPreviewPlaysTheShotsCombinedFile",
     [](ShotIdLookupTest& t, int64_t id) {
         const auto pathOf = [&t](int64_t shot) { return t.folder_.Path() + "/" + std::to_string(shot) + ".mov"; };
         for (int64_t shot : kIds) {
             t.Controller().combinedFilePaths[shot] = pathOf(shot);
         }
         TakeOpenedUrls();
         t.Panel().OpenShotPreview(t.RowOf(id));
         Ids ids;
         for (const QUrl& page : TakeOpenedUrls()) {
             // What gets opened is a local page that refers to the video. The shot is recognised
             // by finding its file URL in the page's text, in encoded form. The whole URL is
             // searched for, so 5.mov cannot match inside a longer file name.
             QFile file(page.toLocalFile());
             EXPECT_TRUE(file.open(QIODevice::ReadOnly));
             const QString text = QString::fromUtf8(file.readAll());
             // The page has been read and is deleted, so the run leaves no preview pages behind.
             file.remove();
             for (int64_t shot : kIds) {
                 const QUrl played = QUrl::fromLocalFile(QString::fromStdString(pathOf(shot)));
                 if (text.contains(played.toString(QUrl::FullyEncoded))) {
                     ids.push_back(shot);
                 }
             }
         }
         return ids;
     }},
};

class ShotIdLookup : public ShotIdLookupTest, public ::testing::WithParamInterface<LookupCase> {};

// Each look-up runs as one test over all ids. The comparison wants a list with exactly the
// requested id, and the trace names the id that failed.
TEST_P(ShotIdLookup, ReachesTheShotOfEveryIdAndNoOther) {
    for (int64_t id : kIds) {
        SCOPED_TRACE("shot id " + std::to_string(id));
        Show(kIds);
        EXPECT_EQ(GetParam().reach(*this, id), Ids{id});
    }
}

// Names each instance after its case instead of its position in the table.
INSTANTIATE_TEST_SUITE_P(EveryLookup, ShotIdLookup, ::testing::ValuesIn(kLookups),
                         [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvane::test
