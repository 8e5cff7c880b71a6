// The status monitor's table model: what each column shows, the icons,
// placeholder rows, the header's sort mark, row changes under Qt's model
// checker, service texts that look like markup, and the column order the
// panel sorts by.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTextDocument>

#include "app/view/ShotListModel.h"
#include "tests/app/view/ViewTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace Corvane::test {
namespace {

// The values give texts that are easy to check: 3 * 1048576 / 2 is 1572864, shown as 1.5 Mbps, and
// 3725 seconds is 1 hour, 2 minutes and 5 seconds. Fields not set here keep their defaults.
ShotInfo DownloadingShot(float progress) {
    ShotInfo shot;
    shot.shotID = 7;
    shot.shotNum = 70;
    shot.status = ShotStatus::Downloading;
    shot.totalClips = 4;
    shot.downloadedClips = 1;
    shot.progress = progress;
    shot.speed = 3 * 1048576 / 2;
    shot.remainTime = 3725;
    return shot;
}

// The text values all differ, so a column that reads the wrong field shows a text belonging to
// another. Take number 0 is chosen to check that it shows as blank, and false for the drop frame
// flag to check that it still shows as text.
ShotInfo FullShot() {
    ShotInfo shot = DownloadingShot(0.25f);
    shot.globalClipID = "GCID-1";
    shot.uploadDate = "2026/12/01 10:00:00";
    ShotMetadata& m = shot.metadata;
    m.createDate = "2026/11/30";
    m.media = "CardA";
    m.author = "mika";
    m.deviceManufacturer = "Maker";
    m.deviceModelName = "Model";
    m.deviceSerialNumber = "0042";
    m.isShotMark = true;
    m.duration = "00:01:00:00";
    m.startTC = "01:00:00:00";
    m.frameRateNumerator = 30000;
    m.frameRateDenominator = 1001;
    m.isDropFrame = false;
    m.aspectRatio = "16:9";
    m.userClipName = "Harbour";
    m.streamURL = "https://stream.test/1";
    m.videoCodec = "AVC";
    m.clipName = "C0001";
    m.creator = "Creator";
    m.shooter = "Shooter";
    m.place = "Pier";
    m.latitude = "N35.68123";
    m.longitude = "E139.76712";
    m.altitude = "+40";
    m.programName = "Evening";
    m.sceneNum = 12;
    m.takeNum = 0;
    m.reporter = "Reporter";
    m.purpose = "Purpose";
    m.target = "Target";
    m.proxyFormat = "MP4";
    m.proxyBitRate = "3Mbps";
    m.memo = "Memo";
    return shot;
}

// An invalid variant also turns into an empty string, so an empty result does not tell whether the
// model returned a text or nothing. Tests that care check isValid() themselves.
QString Text(const ShotListModel& model, int row, int column, int role = Qt::DisplayRole) {
    return model.data(model.index(row, column), role).toString();
}

// Goes through QImage because images can be compared pixel by pixel with ==, which QPixmap does
// not offer.
QImage ImageOf(const QVariant& decoration) { return qvariant_cast<QPixmap>(decoration).toImage(); }

struct ColumnCase {
    int column;
    const char* text;
};

TEST(ShotListModel, ShowsEachColumnOfTheShot) {
    const ScopedLanguage english(QStringLiteral("en"));
    ShotListModel model;
    // Attached while the model is still empty, so the signals of the first insertion are checked
    // as well.
    const CheckedModel checked(&model);
    model.AppendRow(FullShot());
    // Each expected text is tied to its column number, which other code uses too: moving a column
    // breaks this table. The device column joins three fields with underscores, and 30000/1001 is
    // rounded to 29.97 and marked p.
    const ColumnCase cases[] = {
        {0, ""},
        {1, ""},
        {2, ""},
        {3, "1/4 : 25.00%"},
        {4, "1.5 Mbps"},
        {5, "01:02:05"},
        {6, "2026/12/01 10:00:00"},
        {7, "2026/11/30"},
        {8, "CardA"},
        {9, "mika"},
        {10, "Maker_Model_0042"},
        {11, "true"},
        {12, "00:01:00:00"},
        {13, "01:00:00:00"},
        {14, "29.97p"},
        {15, "false"},
        {16, "16:9"},
        {17, "Harbour"},
        {18, "https://stream.test/1"},
        {19, "AVC"},
        {20, "C0001"},
        {21, "GCID-1"},
        {22, "Creator"},
        {23, "Shooter"},
        {24, "Pier"},
        {25, "N35.68123"},
        {26, "E139.76712"},
        {27, "+40"},
        {28, "Evening"},
        {29, "12"},
        {30, ""},  // take 0
        {31, "Reporter"},
        {32, "Purpose"},
        {33, "Target"},
        {34, "MP4"},
        {35, "3Mbps"},
        {36, "Memo"},
    };
    // Makes a newly added column fail until it has a case here.
    ASSERT_EQ(model.columnCount(), static_cast<int>(std::size(cases)));
    for (const ColumnCase& c : cases) {
        EXPECT_EQ(Text(model, 0, c.column), QString::fromUtf8(c.text)) << "column " << c.column;
        const int alignment = model.data(model.index(0, c.column), Qt::TextAlignmentRole).toInt();
        // Thumbnail, status and progress are centred; all the others, including the icon column 1,
        // are aligned left.
        const bool centred = c.column == 0 || c.column == 2 || c.column == 3;
        EXPECT_EQ(alignment, centred ? int(Qt::AlignHCenter | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter))
            << "column " << c.column;
    }
    // A column without text has to return an invalid variant here, not an empty string, which the
    // loop above cannot tell apart. The same goes for a role the model does not serve.
    EXPECT_FALSE(model.data(model.index(0, 2)).isValid());
    EXPECT_FALSE(model.data(model.index(0, 3), Qt::EditRole).isValid());
}

struct DownloadCase {
    const char* name;
    ShotStatus status;
    float progress;
    int32_t speed;
    int32_t remainTime;
    const char* progressText;
    const char* speedText;
    const char* timeText;
};

TEST(ShotListModel, ShowsProgressSpeedAndTimeOnlyWhileDownloading) {
    // The three texts depend on the status and on the progress together: a negative progress
    // blanks all of them even while downloading. Within a download, -1 for speed or time shows
    // dashes. The cap touches only the hours: 400000 seconds is 111:06:40 and becomes 99:06:40.
    const DownloadCase cases[] = {
        {"downloading", ShotStatus::Downloading, 0.5f, 1048576, 59, "1/4 : 50.00%", "1.0 Mbps", "00:00:59"},
        {"no progress yet", ShotStatus::Downloading, -1.0f, 1048576, 59, "", "", ""},
        {"suspended", ShotStatus::Suspended, 0.5f, 1048576, 59, "", "", ""},
        {"downloaded", ShotStatus::Downloaded, 1.0f, 1048576, 0, "", "", ""},
        {"unknown speed and time", ShotStatus::Downloading, 0.0f, -1, -1, "1/4 : 0.00%", "--- Mbps", "--:--:--"},
        {"hours capped at 99", ShotStatus::Downloading, 0.1f, 0, 400000, "1/4 : 10.00%", "0.0 Mbps", "99:06:40"},
    };
    for (const DownloadCase& c : cases) {
        // A new model for each case keeps the shot under test at row 0.
        ShotListModel model;
        // The base shot has 1 of 4 clips, which is where the 1/4 in the expected texts comes from.
        ShotInfo shot = DownloadingShot(c.progress);
        shot.status = c.status;
        shot.speed = c.speed;
        shot.remainTime = c.remainTime;
        model.AppendRow(shot);
        EXPECT_EQ(Text(model, 0, 3), QString::fromUtf8(c.progressText)) << c.name;
        EXPECT_EQ(Text(model, 0, 4), QString::fromUtf8(c.speedText)) << c.name;
        EXPECT_EQ(Text(model, 0, 5), QString::fromUtf8(c.timeText)) << c.name;
    }
}

struct FrameRateCase {
    uint32_t numerator;
    int32_t denominator;
    int32_t scanningMethod;
    const char* text;
};

TEST(ShotListModel, FrameRateNamesTheScanning) {
    // A whole rate shows no decimals, so 25/1 gives 25p and not 25.00p. Scanning method 0 adds p
    // and 1 adds i. A denominator of zero or below gives an empty text, which also rules out a
    // division by zero.
    const FrameRateCase cases[] = {
        {30000, 1001, 0, "29.97p"}, {25, 1, 0, "25p"}, {30000, 1001, 1, "29.97i"},
        {50, 1, 1, "50i"},          {25, 0, 0, ""},    {25, -1, 1, ""},
    };
    for (const FrameRateCase& c : cases) {
        ShotInfo shot;
        shot.metadata.frameRateNumerator = c.numerator;
        shot.metadata.frameRateDenominator = c.denominator;
        shot.metadata.scanningMethod = c.scanningMethod;
        // ColumnText is static and takes the shot directly, so this needs no model or row. Column
        // 14 is the frame rate.
        EXPECT_EQ(ShotListModel::ColumnText(shot, 14), c.text) << c.numerator << "/" << c.denominator;
    }
}

TEST(ShotListModel, IconsFollowStatusAndPublishing) {
    ShotListModel model;
    // Combining has no icon of its own and shares the normal one with None. The order of the
    // entries is also the row order, which the second loop relies on.
    const struct {
        ShotStatus status;
        const char* icon;
    } cases[] = {
        {ShotStatus::None, ":/Resource/Image/Status_Normal.png"},
        {ShotStatus::Requested, ":/Resource/Image/Status_Requested.png"},
        {ShotStatus::Downloading, ":/Resource/Image/Status_Downloading.png"},
        {ShotStatus::Downloaded, ":/Resource/Image/Status_Downloaded.png"},
        {ShotStatus::Combining, ":/Resource/Image/Status_Normal.png"},
        {ShotStatus::Suspended, ":/Resource/Image/Status_Suspended.png"},
        {ShotStatus::Error, ":/Resource/Image/Status_Error.png"},
    };
    for (const auto& c : cases) {
        ShotInfo shot;
        shot.status = c.status;
        // The row count before the append is the number of the row about to be added, so rows 0,
        // 2, 4 and 6 are published and rows 1, 3 and 5 are not.
        shot.isPublished = (model.rowCount() % 2) == 0;
        model.AppendRow(shot);
    }
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(ImageOf(model.data(model.index(row, 2), Qt::DecorationRole)),
                  QPixmap(QString::fromLatin1(cases[row].icon)).toImage())
            << cases[row].icon;
        const QPixmap mark = qvariant_cast<QPixmap>(model.data(model.index(row, 1), Qt::DecorationRole));
        // Column 1 marks what is not published yet: a published shot yields a null pixmap, an
        // unpublished one a mark of 10 by 10 pixels. Only the size is checked, not the drawing.
        if (model.Row(row).isPublished) {
            EXPECT_TRUE(mark.isNull()) << row;
        } else {
            EXPECT_EQ(mark.size(), QSize(10, 10)) << row;
        }
    }
}

TEST(ShotListModel, ThumbnailComesFromTheShotsFile) {
    corvane::test::TemporaryDirectory folder;
    const std::string path = folder.Path() + "/thumb.png";
    // Larger than the expected thumbnail on purpose: the width of 50 checked below proves that the
    // model scales the picture down and does not pass the file through.
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));

    ShotListModel model;
    ShotInfo shot;
    shot.thumbnailPath = path;
    model.AppendRow(shot);
    // The model keeps its own row from the first append, so the same variable can be changed and
    // added again as a second shot.
    shot.thumbnailPath = folder.Path() + "/missing.png";
    model.AppendRow(shot);
    EXPECT_EQ(qvariant_cast<QPixmap>(model.data(model.index(0, 0), Qt::DecorationRole)).width(), 50);
    // A path without a file must give an empty picture and leave the row usable.
    EXPECT_TRUE(qvariant_cast<QPixmap>(model.data(model.index(1, 0), Qt::DecorationRole)).isNull());
}

TEST(ShotListModel, PlaceholderRowShowsTextsButNoIconsAndCannotBeSelected) {
    ShotListModel model;
    const CheckedModel checked(&model);
    // A fully filled shot that differs only in its id, so anything blank in row 0 comes from the
    // id -999 and not from missing data.
    ShotInfo placeholder = FullShot();
    placeholder.shotID = -999;
    model.AppendRow(placeholder);
    model.AppendRow(FullShot());

    // Validity is what separates the two rows. A null pixmap inside a variant still counts as
    // valid, so row 1 passes in column 0 although it has no thumbnail file.
    for (int column : {0, 1, 2}) {
        EXPECT_FALSE(model.data(model.index(0, column), Qt::DecorationRole).isValid()) << column;
        EXPECT_TRUE(model.data(model.index(1, column), Qt::DecorationRole).isValid()) << column;
    }
    // These columns build their text from several fields or from a flag, and the placeholder
    // leaves them blank. The plain text in column 17 still shows, as checked next.
    for (int column : {10, 11, 15}) {
        EXPECT_EQ(Text(model, 0, column), QString()) << column;
        EXPECT_NE(Text(model, 1, column), QString()) << column;
    }
    EXPECT_EQ(Text(model, 0, 17), QStringLiteral("Harbour"));
    // An exact comparison: the placeholder must have the enabled flag and no other, whereas for
    // the ordinary row only the selectable flag matters.
    EXPECT_EQ(model.flags(model.index(0, 5)), Qt::ItemIsEnabled);
    EXPECT_TRUE(model.flags(model.index(1, 5)) & Qt::ItemIsSelectable);
}

TEST(ShotListModel, HeaderShowsTheSortMarkOnSortableColumnsOnly) {
    const ScopedLanguage english(QStringLiteral("en"));
    ShotListModel model;
    const auto header = [&model](int section) {
        return model.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    };
    // The two icon columns have no title. Section 37 is one past the last column and must give an
    // empty title too.
    EXPECT_EQ(header(0), QString());
    EXPECT_EQ(header(1), QString());
    EXPECT_EQ(header(2), QStringLiteral("Status"));
    EXPECT_EQ(header(5), QStringLiteral("EndTime"));
    EXPECT_EQ(header(36), QStringLiteral("Memo"));
    EXPECT_EQ(header(37), QString());
    EXPECT_FALSE(model.headerData(3, Qt::Vertical, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.headerData(3, Qt::Horizontal, Qt::ToolTipRole).isValid());

    // Order 1 shows the upward mark, 2 the downward one and 3 removes it. The model only draws the
    // mark; no rows are sorted here.
    model.SetSortIndicator(6, 1);
    EXPECT_EQ(header(6), QStringLiteral("UploadDate ▲"));
    model.SetSortIndicator(6, 2);
    EXPECT_EQ(header(6), QStringLiteral("UploadDate ▼"));
    // The mark belongs to one column, so its neighbour keeps the bare title.
    EXPECT_EQ(header(7), QStringLiteral("CreateDate"));
    model.SetSortIndicator(6, 3);
    EXPECT_EQ(header(6), QStringLiteral("UploadDate"));
    // Column 1 cannot be sorted, so it stays blank even when it is named as the sort column.
    model.SetSortIndicator(1, 1);
    EXPECT_EQ(header(1), QString());
}

TEST(ShotListModel, RowChangesAreSignalledAsQtExpects) {
    ShotListModel model;
    const CheckedModel checked(&model);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // An empty change must emit no signal at all, since Qt does not accept an inserted or removed
    // range whose last row comes before its first.
    model.SetRows({});
    model.ClearRows();
    EXPECT_EQ(inserted.count() + removed.count(), 0);

    model.AppendRow(FullShot());
    // Despite its name, SetRows adds behind the rows already there: row 0 stays, the three new
    // ones become rows 1 to 3, and the count is 4. To replace the list, call ClearRows first.
    model.SetRows({FullShot(), FullShot(), FullShot()});
    ASSERT_EQ(inserted.count(), 2);
    // The signal carries parent, first row and last row, so index 1 is the first and index 2 the
    // last. Three rows arrive in a single signal.
    EXPECT_EQ(inserted[1][1].toInt(), 1);
    EXPECT_EQ(inserted[1][2].toInt(), 3);
    EXPECT_EQ(model.rowCount(), 4);

    // Row gives access to the stored shot itself, and writing to it emits nothing. RefreshRow has
    // to follow, or attached views are not told of the change.
    model.Row(2).status = ShotStatus::Error;
    model.RefreshRow(2);
    // With four rows, -1 and 4 lie just outside the range on either side. Both are ignored, which
    // is why only one change is counted.
    model.RefreshRow(-1);
    model.RefreshRow(4);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(2, 0));
    // The change spans the whole row, up to the last column, 36, because one field of a shot can
    // affect several columns: the status also decides progress, speed and time.
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(2, 36));

    model.ClearRows();
    ASSERT_EQ(removed.count(), 1);
    // All four rows go in one signal, with 3 as the last row.
    EXPECT_EQ(removed[0][2].toInt(), 3);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ShotListModel, ServiceTextWithMarkupShowsAsPlainText) {
    ShotListModel model;
    ShotInfo shot = FullShot();
    // Qt renders a tooltip that looks like markup as rich text, so service text put in unescaped
    // would lose its tags or load an image.
    shot.metadata.author = "<b>bold</b> & <img src=x>";
    // A line break needs its own care: HTML folds a bare newline into a space.
    shot.metadata.memo = "line one\nline two";
    model.AppendRow(shot);
    for (int column : {9, 36}) {
        const QString tooltip = Text(model, 0, column, Qt::ToolTipRole);
        QTextDocument shown;
        // Renders the tooltip as HTML and wants the original text back, which holds only if both
        // the markup characters and the line break were converted.
        shown.setHtml(tooltip);
        EXPECT_EQ(shown.toPlainText(), Text(model, 0, column)) << column;
    }
    // The cell itself must hold the raw text, since escaping belongs to the tooltip alone.
    EXPECT_EQ(Text(model, 0, 9), QStringLiteral("<b>bold</b> & <img src=x>"));
    // Take number 0 has no text, so there must be no tooltip either, not an empty piece of markup.
    EXPECT_EQ(Text(model, 0, 30, Qt::ToolTipRole), QString());
}

// Both functions edit copies of the same shot, so a case names only the field that decides the
// order.
struct OrderCase {
    const char* name;
    int column;
    std::function<void(ShotInfo&)> first;  // the one that sorts first
    std::function<void(ShotInfo&)> second;
};

TEST(ShotListModel, ColumnOrderComparesNumbersAsNumbersAndTextsAsBytes) {
    // The values are picked so that a wrong kind of comparison reverses them: as texts, scene 10
    // would come before 9. Bytes put Z (0x5A) before a (0x61), and the 0xC3 that starts é after z
    // (0x7A), which holds only if bytes are compared as unsigned.
    const OrderCase cases[] = {
        {"status", 2, [](ShotInfo& s) { s.status = ShotStatus::Downloaded; },
         [](ShotInfo& s) { s.status = ShotStatus::Suspended; }},
        {"downloaded progress counts as 0", 3,
         [](ShotInfo& s) {
             // The stored progress of 1.0 would sort last; for a shot that is no longer
             // downloading the order uses 0, in line with the blank cell.
             s.status = ShotStatus::Downloaded;
             s.progress = 1.0f;
         },
         [](ShotInfo& s) { s.progress = 0.5f; }},
        {"downloaded speed counts as 0", 4,
         [](ShotInfo& s) {
             // Likewise 900 counts as 0 here and comes before the 10 of a shot still downloading.
             s.status = ShotStatus::Downloaded;
             s.speed = 900;
         },
         [](ShotInfo& s) { s.speed = 10; }},
        {"remaining time", 5, [](ShotInfo& s) { s.remainTime = 9; }, [](ShotInfo& s) { s.remainTime = 10; }},
        {"prefix first", 17, [](ShotInfo& s) { s.metadata.userClipName = "Dock"; },
         [](ShotInfo& s) { s.metadata.userClipName = "Docks"; }},
        {"bytes, not case-folded", 9, [](ShotInfo& s) { s.metadata.author = "Zed"; },
         [](ShotInfo& s) { s.metadata.author = "adam"; }},
        {"UTF-8 after ASCII", 24, [](ShotInfo& s) { s.metadata.place = "z"; },
         [](ShotInfo& s) { s.metadata.place = "\xC3\xA9"; }},
        {"shot mark false first", 11, [](ShotInfo& s) { s.metadata.isShotMark = false; },
         [](ShotInfo& s) { s.metadata.isShotMark = true; }},
        {"scene as a number", 29, [](ShotInfo& s) { s.metadata.sceneNum = 9; },
         [](ShotInfo& s) { s.metadata.sceneNum = 10; }},
        {"device text", 10, [](ShotInfo& s) { s.metadata.deviceManufacturer = "A"; },
         [](ShotInfo& s) { s.metadata.deviceManufacturer = "B"; }},
        {"frame rate text", 14,
         [](ShotInfo& s) {
             // Compared as the texts shown, 25p against 29.97p: the second character decides, 5
             // before 9.
             s.metadata.frameRateNumerator = 25;
             s.metadata.frameRateDenominator = 1;
         },
         [](ShotInfo& s) {
             s.metadata.frameRateNumerator = 30000;
             s.metadata.frameRateDenominator = 1001;
         }},
    };
    for (const OrderCase& c : cases) {
        // Both start as the same downloading shot, so progress and speed count unless a case
        // changes the status.
        ShotInfo a = DownloadingShot(0.0f);
        ShotInfo b = a;
        c.first(a);
        c.second(b);
        EXPECT_TRUE(ShotListModel::LessInColumn(c.column, a, b)) << c.name;
        // The reverse must be false, and so must a shot against itself: sorting needs a strict
        // order, and a comparison that is true for equal shots would make std::sort undefined.
        EXPECT_FALSE(ShotListModel::LessInColumn(c.column, b, a)) << c.name;
        EXPECT_FALSE(ShotListModel::LessInColumn(c.column, a, a)) << c.name;
    }
}

}  // namespace
}  // namespace Corvane::test
