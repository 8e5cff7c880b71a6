// The download monitor's table model: what each column shows, the state
// icons, the header's sort mark, the clamped refresh, the column keys, a
// sort that keeps selections on their shots, and where an inserted shot goes.

#include <gtest/gtest.h>

#include <QImage>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QSignalSpy>
#include <string>

#include "app/view/DownloadShotListModel.h"
#include "tests/app/view/ViewTestSupport.h"

namespace Corvane::test {
namespace {

// Builds a small shot whose fields all follow from the ID. The upload day is id % 9 + 1, so it
// stays one digit for IDs from 0 up and repeats after nine: shots 1 and 10 both get 2024-05-02.
// The insert test relies on such ties, and the fixed text width makes comparing the strings the
// same as comparing the dates.
ShotInfo Shot(int64_t id, ShotStatus status = ShotStatus::None) {
    ShotInfo shot;
    shot.shotID = id;
    shot.shotNum = static_cast<int32_t>(id) + 100;
    shot.status = status;
    shot.globalClipID = "GC-" + std::to_string(id);
    shot.uploadDate = "2024-05-0" + std::to_string(id % 9 + 1) + "T10:00:00+09:00";
    return shot;
}

// Fills the metadata behind the text columns, so a column wired to the wrong field shows up as a
// wrong text. The upload date comes from Shot(7): 7 % 9 + 1 gives day 8.
ShotInfo FullShot() {
    ShotInfo shot = Shot(7, ShotStatus::Combined);
    ShotMetadata& m = shot.metadata;
    m.createDate = "2024-05-01";
    m.media = "Card A";
    m.author = "Kim";
    m.deviceManufacturer = "Maker";
    m.deviceModelName = "Model X";
    m.deviceSerialNumber = "0042";
    m.isShotMark = true;
    m.duration = "00:01:02:03";
    m.startTC = "10:00:00:00";
    m.frameRateNumerator = 30000;
    m.frameRateDenominator = 1001;
    m.scanningMethod = 0;
    m.isDropFrame = false;
    m.aspectRatio = "16:9";
    m.userClipName = "Harbour";
    m.streamURL = "https://stream.test/7";
    m.videoCodec = "H.264";
    m.clipName = "C0007";
    m.creator = "Lee";
    m.shooter = "Park";
    m.place = "Pier";
    m.latitude = "N35.00000";
    m.longitude = "E139.00000";
    m.altitude = "12";
    m.programName = "News";
    m.sceneNum = 3;
    // Zero is the case under test here: take number 0 is expected as an empty cell, while scene
    // number 3 appears as "3".
    m.takeNum = 0;
    m.reporter = "Cho";
    m.purpose = "Evening";
    m.target = "Ships";
    m.proxyFormat = "MP4";
    m.proxyBitRate = "3Mbps";
    // The explicit length of 12 keeps the zero byte and the text after it in the string: 5 + 1 + 6
    // bytes. Built from the literal alone, the string would end at "first" and the cut at the zero
    // byte would go untested.
    m.memo = std::string("first\0hidden", 12);
    return shot;
}

// Reads a cell through the index, as a view does. An invalid variant also turns into an empty
// string here, so a test that must tell "no value" from "empty text" checks isValid() on the
// variant itself.
QString Shown(const DownloadShotListModel& model, int row, int column, int role = Qt::DisplayRole) {
    return model.index(row, column).data(role).toString();
}

// Pixmaps have no comparison by content, so both sides of an icon check become images, which
// compare by their pixels. QPixmap needs a running QGuiApplication.
QImage Image(const QVariant& decoration) { return qvariant_cast<QPixmap>(decoration).toImage(); }
QImage Image(const char* path) { return QPixmap(QString::fromLatin1(path)).toImage(); }

TEST(DownloadShotListModel, ShowsEveryColumnOfAShot) {
    const ScopedLanguage english(QStringLiteral("en"));
    DownloadShotListModel model;
    const CheckedModel checked(&model);
    model.AppendRow(FullShot());

    // The position in this list is the column number, so a new or moved column has to be entered
    // at its own place. Columns 0 to 2 have no text. Column 7 joins manufacturer, model and serial
    // number with underscores, and column 11 joins the rate 30000 / 1001 with the scanning letter.
    const char* const expected[DownloadShotListModel::kColumnCount] = {
        "",           "",           "",       "2024-05-08T10:00:00+09:00",
        "2024-05-01", "Card A",     "Kim",    "Maker_Model X_0042",
        "true",       "00:01:02:03", "10:00:00:00", "29.97p",
        "false",      "16:9",       "Harbour", "https://stream.test/7",
        "H.264",      "C0007",      "GC-7",   "Lee",
        "Park",       "Pier",       "N35.00000", "E139.00000",
        "12",         "News",       "3",      "",
        "Cho",        "Evening",    "Ships",  "MP4",
        "3Mbps",      "first",
    };
    ASSERT_EQ(model.columnCount(), DownloadShotListModel::kColumnCount);
    for (int column = 0; column < DownloadShotListModel::kColumnCount; ++column) {
        EXPECT_EQ(Shown(model, 0, column), QString::fromUtf8(expected[column])) << "column " << column;
        // Without markup in the text, the tooltip is exactly the cell text, with nothing added
        // around it.
        EXPECT_EQ(Shown(model, 0, column, Qt::ToolTipRole), QString::fromUtf8(expected[column])) << "column " << column;
        // The first column is centred and the others are left aligned. The role delivers a plain
        // integer, so the expected flags are converted to int as well.
        EXPECT_EQ(model.index(0, column).data(Qt::TextAlignmentRole).toInt(),
                  column == 0 ? int{Qt::AlignCenter} : int{Qt::AlignLeft | Qt::AlignVCenter})
            << "column " << column;
    }
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("UploadDate"));
    EXPECT_EQ(model.headerData(25, Qt::Horizontal).toString(), QStringLiteral("Program name"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString());
    EXPECT_FALSE(model.headerData(3, Qt::Vertical).isValid());
    EXPECT_TRUE(model.flags(model.index(0, 3)) & Qt::ItemIsSelectable);
}

TEST(DownloadShotListModel, PlaceholderRowShowsNoIconsFlagsOrDeviceAndCannotBeSelected) {
    DownloadShotListModel model;
    const CheckedModel checked(&model);
    // Starts from a fully filled shot and changes the ID alone, so the blank cells below follow
    // from the placeholder ID and not from missing data.
    ShotInfo placeholder = FullShot();
    placeholder.shotID = DownloadShotListModel::kPlaceholderShotId;
    model.AppendRow(placeholder);

    for (int column : {0, 1, 2}) {
        EXPECT_FALSE(model.index(0, column).data(Qt::DecorationRole).isValid()) << column;
    }
    // Device, shot mark and drop frame would read "Maker_Model X_0042", "true" and "false" on an
    // ordinary row. A placeholder has to leave them blank, while plain texts such as the author
    // still show.
    for (int column : {7, 8, 12}) {
        EXPECT_EQ(Shown(model, 0, column), QString()) << column;
    }
    EXPECT_EQ(Shown(model, 0, 6), QStringLiteral("Kim"));
    // Compares the whole flag set: the row stays enabled but carries no selectable flag, nor any
    // other.
    EXPECT_EQ(model.flags(model.index(0, 3)), Qt::ItemIsEnabled);
}

// Service texts with markup must reach the tooltip as the text itself.
TEST(DownloadShotListModel, ToolTipShowsMarkupAsPlainText) {
    DownloadShotListModel model;
    ShotInfo shot = Shot(1);
    shot.metadata.author = "<b>bold</b> & <img src=x>";
    model.AppendRow(shot);

    const QString tip = Shown(model, 0, 6, Qt::ToolTipRole);
    // Qt tooltips render text that looks like HTML, so the markup characters must arrive escaped.
    // The check looks for the escaped text inside the tip, which leaves room for wrapping around
    // it.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; &lt;img src=x&gt;"))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
    // The cell itself keeps the raw text. Escaping belongs to the tooltip role alone.
    EXPECT_EQ(Shown(model, 0, 6), QString::fromStdString(shot.metadata.author));
}

// One frame rate and the text expected for it. The name becomes part of the test name, so it must
// be unique and made of letters, digits or underscores.
struct FrameRateCase {
    const char* name;
    uint32_t numerator;
    int32_t denominator;
    int32_t scanningMethod;
    const char* text;
};

class FrameRateTest : public ::testing::TestWithParam<FrameRateCase> {};

TEST_P(FrameRateTest, ShowsRateAndScanningLetter) {
    const FrameRateCase& c = GetParam();
    ShotMetadata metadata;
    metadata.frameRateNumerator = c.numerator;
    metadata.frameRateDenominator = c.denominator;
    metadata.scanningMethod = c.scanningMethod;
    EXPECT_EQ(DownloadShotListModel::FrameRateText(metadata), QString::fromLatin1(c.text));
}

// Rates are shown with two decimals when they are not whole: 30000 / 1001 is 29.970..., shown as
// "29.97", while 25 / 1 stays "25". Scanning method 0 adds "p" and 1 adds "i". A zero or negative
// denominator gives an empty text, without even the letter.
const FrameRateCase kFrameRates[] = {
    {"NtscProgressive", 30000, 1001, 0, "29.97p"},
    {"WholeInterlaced", 25, 1, 1, "25i"},
    {"FiftyNineNinetyFour", 60000, 1001, 1, "59.94i"},
    {"NoDenominator", 30000, 0, 0, ""},
    {"NegativeDenominator", 30, -1, 1, ""},
};

INSTANTIATE_TEST_SUITE_P(Rates, FrameRateTest, ::testing::ValuesIn(kFrameRates),
                         [](const ::testing::TestParamInfo<FrameRateCase>& info) { return std::string(info.param.name); });

// One shot state with the icons expected in column 1 (combine) and column 2 (transcode). The two
// flags are separate inputs, because a finished step can be recorded there while the status
// already tells of something later.
struct IconCase {
    const char* name;
    ShotStatus status;
    bool combined;
    bool transcoded;
    const char* combineIcon;
    const char* transcodeIcon;
};

class StateIconTest : public ::testing::TestWithParam<IconCase> {};

constexpr char kNormal[] = ":/Resource/Image/Status_Normal.png";
constexpr char kDone[] = ":/Resource/Image/Status_Downloaded.png";
constexpr char kRequested[] = ":/Resource/Image/Status_Combine_Requested.png";
constexpr char kRunning[] = ":/Resource/Image/Status_Combining.png";
constexpr char kSuspended[] = ":/Resource/Image/Status_Suspended.png";
constexpr char kError[] = ":/Resource/Image/Status_Error.png";

TEST_P(StateIconTest, CombineAndTranscodeColumnsFollowTheState) {
    const IconCase& c = GetParam();
    DownloadShotListModel model;
    ShotInfo shot = Shot(1, c.status);
    shot.combineStatus = c.combined;
    shot.transcodeStatus = c.transcoded;
    model.AppendRow(shot);
    EXPECT_EQ(Image(model.index(0, 1).data(Qt::DecorationRole)), Image(c.combineIcon));
    EXPECT_EQ(Image(model.index(0, 2).data(Qt::DecorationRole)), Image(c.transcodeIcon));
    // An icon column returns no display value at all, not just an empty text.
    EXPECT_FALSE(model.index(0, 1).data().isValid());
}

// Each column follows its own step. While transcoding is requested or running, the combine column
// shows done and the transcode column shows the progress. Suspended and Error appear in both
// columns, unless the combined flag is set: then column 1 stays done and only column 2 shows the
// error.
const IconCase kIcons[] = {
    {"None", ShotStatus::None, false, false, kNormal, kNormal},
    {"CombineRequested", ShotStatus::Requested, false, false, kRequested, kNormal},
    {"Combining", ShotStatus::Combining, false, false, kRunning, kNormal},
    {"TranscodeRequested", ShotStatus::TranscodeRequested, true, false, kDone, kRequested},
    {"Transcoding", ShotStatus::Transcoding, true, false, kDone, kRunning},
    {"Suspended", ShotStatus::Suspended, false, false, kSuspended, kSuspended},
    {"Error", ShotStatus::Error, false, false, kError, kError},
    {"CombinedFlagWinsOverError", ShotStatus::Error, true, false, kDone, kError},
    {"BothDone", ShotStatus::Transcoded, true, true, kDone, kDone},
};

INSTANTIATE_TEST_SUITE_P(States, StateIconTest, ::testing::ValuesIn(kIcons),
                         [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

TEST(DownloadShotListModel, HeaderCarriesTheSortMarkOfItsColumnOnly) {
    const ScopedLanguage english(QStringLiteral("en"));
    DownloadShotListModel model;
    struct Case {
        int column;
        int order;
        const char* header5;
        const char* header6;
    };
    // Order 1 puts an up triangle after the header text, 2 a down triangle, and 0 none. The same
    // model runs through the cases in sequence, so going from column 5 to column 6 also proves
    // that the old mark disappears. Column 0 has no header text and stays empty even when it is
    // the sort column.
    const Case cases[] = {
        {5, 1, "Media \xE2\x96\xB2", "Author"},
        {5, 2, "Media \xE2\x96\xBC", "Author"},
        {6, 2, "Media", "Author \xE2\x96\xBC"},
        {5, 0, "Media", "Author"},
        {0, 1, "Media", "Author"},
        {-1, 0, "Media", "Author"},
    };
    for (const Case& c : cases) {
        model.SetSortIndicator(c.column, c.order);
        EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), QString::fromUtf8(c.header5))
            << c.column << "/" << c.order;
        EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), QString::fromUtf8(c.header6))
            << c.column << "/" << c.order;
        EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString());
    }
}

TEST(DownloadShotListModel, RefreshStaysWithinTheRows) {
    struct Case {
        int rows;
        int first;
        int last;
        int emittedFirst;  // -1: nothing emitted
        int emittedLast;
    };
    // A negative last row means "to the end", and both ends are clamped to the rows. With three
    // rows, 5..2 becomes 2..2 and emits, because the first row is clamped before the two are
    // compared. 2..0 is still reversed after clamping and emits nothing, as does an empty table.
    const Case cases[] = {
        {3, 5, 2, 2, 2}, {3, 0, -1, 0, 2}, {3, -4, 1, 0, 1}, {3, 1, 99, 1, 2}, {3, 2, 0, -1, -1}, {0, 0, -1, -1, -1},
    };
    for (const Case& c : cases) {
        DownloadShotListModel model;
        const CheckedModel checked(&model);
        for (int row = 0; row < c.rows; ++row) {
            model.AppendRow(Shot(row + 1));
        }
        // The spy starts after the rows are in place, so it counts only what the refresh emits.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.RefreshRows(c.first, c.last);
        const std::string trace = std::to_string(c.first) + ".." + std::to_string(c.last);
        if (c.emittedFirst < 0) {
            EXPECT_EQ(changed.count(), 0) << trace;
            continue;
        }
        // This has to be an assertion that stops the test, since the lines below read the first
        // recorded signal. One signal must cover the whole block, from the first column to the
        // last.
        ASSERT_EQ(changed.count(), 1) << trace;
        EXPECT_EQ(changed[0][0].toModelIndex(), model.index(c.emittedFirst, 0)) << trace;
        EXPECT_EQ(changed[0][1].toModelIndex(), model.index(c.emittedLast, DownloadShotListModel::kColumnCount - 1))
            << trace;
    }
}

TEST(DownloadShotListModel, FillsClearsAndSetsRowState) {
    DownloadShotListModel model;
    const CheckedModel checked(&model);
    // Filling with an empty list and clearing an empty table must both be harmless to the model's
    // signals and row count.
    model.SetRows({});
    model.ClearRows();
    model.SetRows({Shot(1), Shot(2)});
    // SetRows adds to the rows already there: two shots and then one more make three, with shot 3
    // at row 2.
    model.SetRows({Shot(3)});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.FindRow(3), 2);
    EXPECT_EQ(model.FindRow(9), -1);

    // The first argument is a row, not a shot ID, so row 1 is shot 2. Status and both flags are
    // set together.
    EXPECT_TRUE(model.SetRowStatus(1, ShotStatus::Transcoded, true, true));
    EXPECT_EQ(model.Rows()[1].status, ShotStatus::Transcoded);
    EXPECT_TRUE(model.Rows()[1].combineStatus && model.Rows()[1].transcodeStatus);
    // Row 3 is one past the end of three rows. Out of range rows are refused with false on either
    // side.
    EXPECT_FALSE(model.SetRowStatus(3, ShotStatus::Error, false, false));
    EXPECT_FALSE(model.SetRowStatus(-1, ShotStatus::Error, false, false));

    model.ClearRows();
    EXPECT_EQ(model.rowCount(), 0);
}

// A sort moves the shots, and the selection must move with them: an action
// on the selection afterwards has to reach the shot the user chose.
TEST(DownloadShotListModel, SortKeepsTheSelectionOnItsShots) {
    DownloadShotListModel model;
    const CheckedModel checked(&model);
    model.SetRows({Shot(5), Shot(1), Shot(4), Shot(2), Shot(3)});
    // Selects the rows of shots 5 and 4 and puts the current cell on shot 4, column 3. NoUpdate
    // moves the current cell without touching the selection.
    QItemSelectionModel selection(&model);
    selection.select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.setCurrentIndex(model.index(2, 3), QItemSelectionModel::NoUpdate);

    // The selection model holds persistent indexes, which the sort must move along with the shots.
    // Shots 4 and 5 end at rows 3 and 4; indexes left at rows 0 and 2 would now point to shots 1
    // and 3.
    model.SortRows([](const ShotInfo& a, const ShotInfo& b) { return a.shotID < b.shotID; });

    std::vector<int64_t> order;
    for (const ShotInfo& shot : model.Rows()) {
        order.push_back(shot.shotID);
    }
    EXPECT_EQ(order, (std::vector<int64_t>{1, 2, 3, 4, 5}));
    std::vector<int64_t> selected;
    for (const QModelIndex& index : selection.selectedRows()) {
        selected.push_back(model.Rows()[static_cast<size_t>(index.row())].shotID);
    }
    // The order of selectedRows() is not fixed, so the IDs are sorted before the comparison.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<int64_t>{4, 5}));
    EXPECT_EQ(model.Rows()[static_cast<size_t>(selection.currentIndex().row())].shotID, 4);
    EXPECT_EQ(selection.currentIndex().column(), 3);
}

// A shot put into the rows goes where sorting them again with the shot
// last puts it: after the rows it ties with. Rows appended as given keep no
// order, and the shot goes last.
TEST(DownloadShotListModel, InsertedShotGoesWhereSortingAgainPutsIt) {
    using Ids = std::vector<int64_t>;
    // Upload days: shot n is uploaded on day n % 9 + 1, so 1 and 10 tie.
    const DownloadShotListModel::RowLess byUpload = [](const ShotInfo& a, const ShotInfo& b) {
        return a.uploadDate < b.uploadDate;
    };
    const auto shots = [](const Ids& ids) {
        std::vector<ShotInfo> list;
        for (const int64_t id : ids) list.push_back(Shot(id));
        return list;
    };
    struct Case {
        const char* name;
        // Brings the model into its starting state. The calls used here decide whether the model
        // holds a sort order when the inserts follow.
        std::function<void(DownloadShotListModel&)> fill;
        Ids inserted;
        Ids expected;
    };
    // ReplaceRows and SortRows both leave their order in force for later inserts, and ClearRows
    // keeps it: 2, 10 and 1 put into the emptied table end as 10, 1, 2, since 1 ties with 10 and
    // goes after it. AppendRow ends the order, so in the last case shot 10 goes to the end and not
    // behind shot 1, with which it ties.
    const Case cases[] = {
        {"AfterItsTie", [&](DownloadShotListModel& m) { m.ReplaceRows(shots({3, 1, 2}), byUpload); }, {10},
         {1, 10, 2, 3}},
        {"FirstAndLast", [&](DownloadShotListModel& m) { m.ReplaceRows(shots({3, 1, 2}), byUpload); }, {0, 5},
         {0, 1, 2, 3, 5}},
        {"SortedInPlace",
         [&](DownloadShotListModel& m) {
             m.SetRows(shots({2, 10, 3}));
             m.SortRows(byUpload);
         },
         {1}, {10, 1, 2, 3}},
        {"OrderOfAnEmptiedTable",
         [&](DownloadShotListModel& m) {
             m.ReplaceRows(shots({4}), byUpload);
             m.ClearRows();
         },
         {2, 10, 1}, {10, 1, 2}},
        {"AppendedRowsInNoOrder",
         [&](DownloadShotListModel& m) {
             m.ReplaceRows(shots({3, 1}), byUpload);
             m.AppendRow(Shot(2));
         },
         {10}, {1, 3, 2, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadShotListModel model;
        const CheckedModel checked(&model);
        c.fill(model);
        // Shots go in one at a time, so each insert must find its place among those inserted
        // before it.
        for (const int64_t id : c.inserted) model.InsertRow(Shot(id));
        Ids order;
        for (const ShotInfo& shot : model.Rows()) order.push_back(shot.shotID);
        EXPECT_EQ(order, c.expected);
    }
}

TEST(DownloadShotListModel, ColumnKeysCompareAsTheirKind) {
    ShotInfo a = Shot(1);
    ShotInfo b = Shot(2);
    struct Case {
        const char* name;
        int column;
        // Changes two shots that start out equal in the compared column or are overwritten there,
        // so the arranged fields alone decide the result.
        std::function<void(ShotInfo&, ShotInfo&)> arrange;  // a must come before b
    };
    // The text cases pin a comparison by unsigned bytes over the full length. "z" is 0x7A and
    // comes before the byte 0xC3, which as a signed char would be negative and come first. The
    // memos differ only after a zero byte, so a comparison that stopped there would call them
    // equal, although the cell text is cut at that byte. The device column compares the joined
    // text, "A_Z" before "B_A", so the manufacturer decides ahead of the model.
    const Case cases[] = {
        {"TextPrefixFirst", 6, [](ShotInfo& x, ShotInfo& y) { x.metadata.author = "Kim"; y.metadata.author = "Kimura"; }},
        {"TextBytesUnsigned", 6,
         [](ShotInfo& x, ShotInfo& y) { x.metadata.author = "zeta"; y.metadata.author = "\xC3\x89mile"; }},
        {"TextZeroBytesCount", 33,
         [](ShotInfo& x, ShotInfo& y) {
             x.metadata.memo = std::string("a\0a", 3);
             y.metadata.memo = std::string("a\0b", 3);
         }},
        {"DeviceJoined", 7,
         [](ShotInfo& x, ShotInfo& y) {
             x.metadata.deviceManufacturer = "A";
             x.metadata.deviceModelName = "Z";
             y.metadata.deviceManufacturer = "B";
             y.metadata.deviceModelName = "A";
         }},
        {"FlagFalseFirst", 8, [](ShotInfo& x, ShotInfo& y) { x.metadata.isShotMark = false; y.metadata.isShotMark = true; }},
        {"NumberSigned", 26, [](ShotInfo& x, ShotInfo& y) { x.metadata.sceneNum = -5; y.metadata.sceneNum = 2; }},
        {"CombineColumnCountsTranscodeStatesAsDownloaded", 1,
         [](ShotInfo& x, ShotInfo& y) {
             x.status = ShotStatus::Transcoded;  // key 3
             y.status = ShotStatus::Combining;   // key 4
         }},
        {"TranscodeColumnCountsCombineStatesAsDownloaded", 2,
         [](ShotInfo& x, ShotInfo& y) {
             x.status = ShotStatus::Combined;     // key 3
             y.status = ShotStatus::Transcoding;  // key 7
         }},
        {"UploadDate", 3, [](ShotInfo& x, ShotInfo& y) { x.uploadDate = "2024-01-01"; y.uploadDate = "2024-01-02"; }},
    };
    for (const Case& c : cases) {
        ShotInfo x = a;
        ShotInfo y = b;
        c.arrange(x, y);
        EXPECT_TRUE(DownloadShotListModel::ColumnLess(c.column, x, y)) << c.name;
        // The reverse must be false too. A sort needs a strict order, and an order that holds both
        // ways would break it.
        EXPECT_FALSE(DownloadShotListModel::ColumnLess(c.column, y, x)) << c.name;
    }
    // Column 0 and a column past the memo at 33 have no key. The shots differ in ID and upload
    // date, yet neither comes first, so sorting by such a column treats all rows as ties.
    EXPECT_FALSE(DownloadShotListModel::ColumnLess(0, a, b));
    EXPECT_FALSE(DownloadShotListModel::ColumnLess(34, a, b));
}

}  // namespace
}  // namespace Corvane::test
