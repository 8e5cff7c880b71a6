// The small shared helpers: folders and local paths opened in the desktop,
// selected rows, pixmaps, combo boxes, fonts, link labels, escaping and the
// form style sheet.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/view/FormStyle.h"
#include "app/view/LocalPaths.h"
#include "app/view/WebText.h"
#include "app/view/WidgetHelpers.h"
#include "tests/app/view/ViewTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace Corvane::test {
namespace {

using corvane::test::TemporaryDirectory;

// The folders and the file that the cases need all sit in one temporary tree. A true result means
// that the folder exists after the call, whether it was just created or was there before.
TEST(MakeDirectory, CreatesTheWholeTreeOrSaysWhyNot) {
    const TemporaryDirectory temporary;
    // A regular file blocks two cases: its own path cannot become a folder, and nothing can be
    // created below it. It fails in the same way for any user, which a folder without write
    // permission would not.
    QFile blocker(QString::fromStdString(temporary.File("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    struct Case {
        const char* name;
        std::string path;
        bool made;
    };
    const Case cases[] = {
        {"existing folder", temporary.Path(), true},
        {"new nested folders", temporary.File("a/b/c"), true},
        {"a file in the way", temporary.File("file"), false},
        {"below a file", temporary.File("file/sub"), false},
        {"empty path", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MakeDirectory(c.path), c.made);
        // The disk is looked at only where success is expected. For the refused paths the return
        // value is the whole check.
        if (c.made) {
            EXPECT_TRUE(QFileInfo(QString::fromStdString(c.path)).isDir());
        }
    }
}

// In a URL, "#" begins the fragment, "?" the query and "%" an escape. A path pasted into URL text
// would therefore lose its end or change its characters, so these names pass only when the path is
// turned into a URL as a file path.
TEST(OpenLocalPath, OpensExistingPathsAsLocalFileUrlsWhateverTheirNames) {
    const TemporaryDirectory temporary;
    // Drops what earlier code handed to the desktop, since the record goes on from the last call
    // and the size check below expects exactly one entry.
    TakeOpenedUrls();
    for (const char* name : {"plain", "hash#in name", "what?", "100% done", "it's"}) {
        SCOPED_TRACE(name);
        const std::string path = temporary.File(name);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
        EXPECT_TRUE(OpenLocalPath(path));
        const QList<QUrl> opened = TakeOpenedUrls();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened[0].isLocalFile());
        EXPECT_EQ(opened[0].toLocalFile().toStdString(), path);
        EXPECT_TRUE(opened[0].toString(QUrl::FullyEncoded).startsWith(QStringLiteral("file:///")));
        EXPECT_FALSE(opened[0].toString(QUrl::FullyEncoded).startsWith(QStringLiteral("file:////")));
    }
}

TEST(OpenLocalPath, OpensNothingForAMissingOrEmptyPath) {
    const TemporaryDirectory temporary;
    TakeOpenedUrls();
    // A missing path is refused before anything reaches the desktop, which the empty record below
    // confirms along with the false result.
    EXPECT_FALSE(OpenLocalPath(temporary.File("missing")));
    EXPECT_FALSE(OpenLocalPath(""));
    EXPECT_TRUE(TakeOpenedUrls().isEmpty());
}

TEST(OpenLocalPath, TakesARelativePathFromTheCurrentFolder) {
    const TemporaryDirectory temporary;
    // The current folder belongs to the whole process, so it is remembered here and set back
    // below.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(temporary.Path())));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("sub")));
    TakeOpenedUrls();
    const bool opened = OpenLocalPath("sub");
    // Set back before the results are checked, so that later tests do not resolve their relative
    // paths in this folder. The URL is already recorded by then.
    QDir::setCurrent(before);
    EXPECT_TRUE(opened);
    // The recorded URL holds the absolute path: "sub" has been joined to the folder that was
    // current during the call.
    EXPECT_EQ(TakeOpenedUrls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(temporary.File("sub")))});
}

TEST(GetSelectedRows, GivesTheLowestSelectedRowOrMinusOne) {
    QStandardItemModel model(10, 3);
    QTableView table;
    table.setModel(&model);
    // In this mode each selectRow call adds its row to the selection. In a mode that keeps one
    // row, only the last call would count.
    table.setSelectionMode(QAbstractItemView::MultiSelection);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    EXPECT_EQ(GetSelectedRows(&table), -1);
    // The lowest row is neither the first nor the last one selected, so an answer taken from the
    // order of selection (7 or 5) would fail.
    for (const int row : {7, 2, 5}) {
        table.selectRow(row);
    }
    EXPECT_EQ(GetSelectedRows(&table), 2);
}

// The sizes are a box that the picture must fit into, not the size of the result. A 160 x 90
// picture in a 50 x 50 box becomes 50 wide and 50 * 90 / 160 = 28.125, so 28, high. A zero on
// either side switches scaling off and gives the full 160 x 90.
TEST(LoadPixmap, ScalesOnlyWithBothSizesGivenAndKeepsTheAspectRatio) {
    const TemporaryDirectory temporary;
    const std::string path = temporary.File("wide.png");
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));

    struct Case {
        int width;
        int height;
        QSize expected;
    };
    const Case cases[] = {
        {80, 45, QSize(80, 45)},
        {50, 50, QSize(50, 28)},
        {0, 45, QSize(160, 90)},
        {80, 0, QSize(160, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(LoadPixmap(path, c.width, c.height).size(), c.expected);
    }
    // A file that cannot be loaded gives a null pixmap, even when both sizes are given.
    EXPECT_TRUE(LoadPixmap(temporary.File("missing.png"), 50, 50).isNull());
}

// The combo box starts on "bob". When asked, the selection is found again by its text; when not
// asked, or when the text is gone, the first entry is selected. With "bob" at 1 and 2 the later
// one wins, so the search does not stop at its first match.
TEST(FillComboBox, KeepsTheSelectedTextOnlyWhenAskedAndStillThere) {
    struct Case {
        const char* name;
        QStringList texts;
        bool keepSelection;
        int expected;
    };
    const Case cases[] = {
        {"kept", {"All", "alice", "bob"}, true, 2},
        {"not asked", {"All", "alice", "bob"}, false, 0},
        {"gone", {"All", "alice"}, true, 0},
        {"the last equal one", {"All", "bob", "bob"}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox combo;
        combo.addItems({"All", "carol", "bob"});
        combo.setCurrentIndex(2);
        FillComboBox(&combo, c.texts, c.keepSelection);
        QStringList items;
        for (int i = 0; i < combo.count(); ++i) {
            items.append(combo.itemText(i));
        }
        EXPECT_EQ(items, c.texts);
        EXPECT_EQ(combo.currentIndex(), c.expected);
    }
}

// One combo box sits directly below the root and one a level deeper, so the installer has to
// search the whole tree and not just the direct children.
TEST(InstallComboToolTips, EveryComboBelowTheRootShowsItsTextAfterItsFirstChange) {
    QWidget root;
    auto* nested = new QWidget(&root);
    auto* first = new QComboBox(&root);
    auto* second = new QComboBox(nested);
    for (QComboBox* combo : {first, second}) {
        // The first item added to an empty combo box becomes the current one, so selecting index 1
        // below is a real change.
        combo->addItems({"one", "two", "<b>three</b> & four"});
    }
    InstallComboToolTips(&root);
    // Installing sets no tooltip by itself; the text arrives with the next change of the
    // selection.
    EXPECT_TRUE(first->toolTip().isEmpty());
    // Items can be service texts: the tooltip shows them as they are, never as markup.
    const auto shown = [](const QComboBox* combo) {
        // Reading the tooltip back through a rich text document gives what a user would see,
        // however the tooltip escapes its characters.
        QTextDocument document;
        document.setHtml(combo->toolTip());
        return document.toPlainText();
    };
    first->setCurrentIndex(1);
    second->setCurrentIndex(1);
    EXPECT_EQ(shown(first), QStringLiteral("two"));
    EXPECT_EQ(shown(second), QStringLiteral("two"));
    first->setCurrentIndex(2);
    EXPECT_EQ(shown(first), QStringLiteral("<b>three</b> & four"));
}

// Author and media names come from the service: markup in them is shown, not rendered.
TEST(PlainTextToolTip, ShowsMarkupAsText) {
    QWidget root;
    auto* combo = new QComboBox(&root);
    combo->addItems({"plain", "<b>bold</b> & <img src=x>"});
    InstallComboToolTips(&root);
    combo->setCurrentIndex(1);
    // Looks at the raw tooltip, where the markup must stand as entities. Qt would otherwise take
    // the text for rich text and render it bold with an image.
    EXPECT_TRUE(combo->toolTip().contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; &lt;img src=x&gt;")))
        << combo->toolTip().toStdString();
    // Not every text is escaped: this one has a "<" that opens no tag and must come back
    // unchanged. A tooltip shown as plain text would display entities literally.
    EXPECT_EQ(PlainTextToolTip(QStringLiteral("a < b")), QStringLiteral("a < b"));
}

TEST(SetFontPointSize, ChangesOnlyThePointSize) {
    QLabel label;
    QFont font(QStringLiteral("Serif"), 10);
    // Bold and the family are set so that the checks can tell a changed copy of the label's font
    // from a new font that has only the size.
    font.setBold(true);
    label.setFont(font);
    SetFontPointSize(&label, 15);
    EXPECT_EQ(label.font().pointSize(), 15);
    EXPECT_TRUE(label.font().bold());
    EXPECT_EQ(label.font().family(), font.family());
}

// The address and the shown text are escaped in different ways. In the href a quote or an angle
// bracket is percent-encoded (%22, %3E, %3C), in the text it becomes an entity, and "&" turns into
// "&amp;" in both. Addresses other than http and https get no anchor, but keep the colour when one
// is given.
TEST(MakeHyperlinkHtml, LinksOnlyWebAddressesAndEscapesWhatItShows) {
    // 230 is E6 in hexadecimal, hence #E60000 in the expected texts.
    const QColor red(230, 0, 0);
    struct Case {
        const char* name;
        const char* url;
        // Null leaves the font tag out altogether.
        const QColor* color;
        const char* expected;
    };
    const Case cases[] = {
        {"coloured link", "https://support.example/ja", &red,
         "<a href=\"https://support.example/ja\"><font color=#E60000>https://support.example/ja</font></a>"},
        {"plain link", "http://support.example/en", nullptr,
         "<a href=\"http://support.example/en\">http://support.example/en</a>"},
        {"quotes and markup", "https://x.example/?a=1&b='2'\"><script>", nullptr,
         "<a href=\"https://x.example/?a=1&amp;b=&#39;2&#39;%22%3E%3Cscript%3E\">"
         "https://x.example/?a=1&amp;b=&#39;2&#39;&quot;&gt;&lt;script&gt;</a>"},
        {"script address", "javascript:alert(1)", nullptr, "javascript:alert(1)"},
        {"local file", "file:///etc/passwd", &red, "<font color=#E60000>file:///etc/passwd</font>"},
        {"empty", "", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel label;
        MakeHyperlinkHtml(&label, c.url, c.color);
        EXPECT_EQ(label.text(), QString::fromUtf8(c.expected));
        // The label is set up in the same way for every case, also where no link is made or the
        // text is empty.
        EXPECT_EQ(label.textFormat(), Qt::RichText);
        EXPECT_TRUE(label.openExternalLinks());
        EXPECT_EQ(label.textInteractionFlags(), Qt::LinksAccessibleByMouse);
    }
}

TEST(WebText, EscapesForHtmlAndForAScriptString) {
    const QString hostile = QStringLiteral("a'b\"c\\d</script>&\n\u00e9");
    EXPECT_EQ(EscapeHtml(hostile), QStringLiteral("a&#39;b&quot;c\\d&lt;/script&gt;&amp;\n\u00e9"));
    EXPECT_EQ(EscapeJavaScriptString(hostile),
              QStringLiteral("a\\u0027b\\u0022c\\u005Cd\\u003C/script\\u003E\\u0026\\u000A\\u00E9"));
}

TEST(FormStyle, EveryFormGetsOneSheetThatQtReadsWithoutComplaint) {
    // Has to exist before the sheet is used, as it collects only while it lives.
    const ScopedWarningCollector warnings;
    const QString sheet = MakeFormStyleSheet(QStringLiteral("LogPanel"), QStringLiteral("logClearButton"));
    EXPECT_TRUE(sheet.startsWith(QStringLiteral("#LogPanel {background-color: #000}")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QPushButton#logClearButton { background: #F10000;")));
    EXPECT_FALSE(MakeFormStyleSheet(QStringLiteral("LogPanel")).contains(QStringLiteral("#F10000")));

    QWidget form;
    // The sheet's rules select by object name, so the form and the button must carry the names
    // that were given to MakeFormStyleSheet, or those rules would match nothing here.
    form.setObjectName(QStringLiteral("LogPanel"));
    auto* layout = new QVBoxLayout(&form);
    auto* button = new QPushButton(QStringLiteral("Clear Log"));
    button->setObjectName(QStringLiteral("logClearButton"));
    // The widgets are made without a parent; the form takes them over as they go into its layout
    // and deletes them with itself.
    layout->addWidget(button);
    layout->addWidget(new QComboBox);
    layout->addWidget(new QTableView);
    form.setStyleSheet(sheet);
    form.show();
    // Qt reads a sheet and applies its rules as widgets are polished and painted. Drawing the form
    // into a picture makes that happen before the warnings are counted.
    form.grab();
    EXPECT_TRUE(warnings.Warnings().isEmpty()) << warnings.Warnings().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace Corvane::test
