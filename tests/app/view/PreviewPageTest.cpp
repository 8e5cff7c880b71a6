// The preview page: its exact text, the escaping of hostile addresses, the
// page file staying inside its folder whatever the clip id, and which stream
// addresses may be played at all.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/view/PreviewPage.h"
#include "tests/app/view/ViewTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace Corvane::test {
namespace {

using corvane::test::TemporaryDirectory;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A file that does
// not open gives an empty text, and the caller's comparison then fails too.
QString ReadText(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The two lines of the page that carry the address.
struct AddressLines {
    QString script;
    QString source;
};

// The prefixes include the eight spaces of indentation, so a change of layout in the page leaves a
// line empty and fails the comparison. If a prefix occurred twice, the last line would count.
AddressLines AddressLinesOf(const QString& page) {
    AddressLines lines;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("        location.href="))) {
            lines.script = line;
        } else if (line.startsWith(QStringLiteral("        <source src="))) {
            lines.source = line;
        }
    }
    return lines;
}

// The whole page, byte for byte, for an address with every character that
// could end the script string or the attribute, and a query of its own.
TEST(PreviewPage, MatchesTheGoldenFile) {
    const TemporaryDirectory temporary;
    const std::string page = temporary.File("page.html");
    const std::optional<QUrl> url =
        StreamUrlForPreview("https://media.example/clips/it's <\"x\">\\a/../v.mp4?token=a'b");
    // Stops here when the address is refused, because the optional is dereferenced in the next
    // line.
    ASSERT_TRUE(url.has_value());
    ASSERT_TRUE(WritePreviewHtml(page, *url));
    EXPECT_EQ(ReadText(QString::fromStdString(page)),
              ReadText(QStringLiteral(CORVANE_VIEW_TEST_DIR "/PreviewPage.golden.html")));
}

TEST(PreviewPage, EscapesTheAddressForTheScriptAndForTheAttribute) {
    struct Case {
        const char* name;
        QUrl url;
        const char* script;
        const char* source;
    };
    const Case cases[] = {
        {"plain stream", QUrl(QStringLiteral("https://media.example/v.mp4")),
         "        location.href='https://media.example/v.mp4?ignoreTraffic=true'",
         "        <source src='https://media.example/v.mp4?ignoreTraffic=true' onerror='redirect()'>"},
        {"stream with a query", QUrl(QStringLiteral("https://media.example/v.mp4?token=abc")),
         "        location.href='https://media.example/v.mp4?token=abc\\u0026ignoreTraffic=true'",
         "        <source src='https://media.example/v.mp4?token=abc&amp;ignoreTraffic=true' onerror='redirect()'>"},
        {"local file", QUrl::fromLocalFile(QStringLiteral("/media/it's #1?/100%.mp4")),
         "        location.href='file:///media/it\\u0027s%20%231%3F/100%25.mp4?ignoreTraffic=true'",
         "        <source src='file:///media/it&#39;s%20%231%3F/100%25.mp4?ignoreTraffic=true' onerror='redirect()'>"},
    };
    const TemporaryDirectory temporary;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same file, so a write must replace the earlier page completely.
        const std::string page = temporary.File("page.html");
        ASSERT_TRUE(WritePreviewHtml(page, c.url));
        const AddressLines lines = AddressLinesOf(ReadText(QString::fromStdString(page)));
        EXPECT_EQ(lines.script, QString::fromUtf8(c.script));
        EXPECT_EQ(lines.source, QString::fromUtf8(c.source));
    }
}

TEST(PreviewPage, PlaysOnlyWebStreams) {
    struct Case {
        const char* url;
        bool playable;
    };
    const Case cases[] = {
        {"https://media.example/v.mp4", true},
        {"http://media.example/v.mp4?x=1", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://media.example/v.mp4", false},
        {"https://", false},
        {"no address", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(StreamUrlForPreview(c.url).has_value(), c.playable);
    }
}

// The clip id names the page when it is one plain file name; any other id
// gives its hash, so the page stays in the folder and is found again.
TEST(PreviewPage, ThePageFileStaysInItsFolderWhateverTheClipId) {
    const TemporaryDirectory temporary;
    const std::string folder = temporary.File("temp") + "/";
    // 300 characters are more than common file systems allow for one name, so this id must be
    // hashed although each of its characters is harmless.
    const std::string longId(300, 'a');
    // Only the first id is a plain file name. The others bring path separators, the empty name,
    // the two directory names, a leading dot, markup and quotes, or excess length.
    const std::string ids[] = {"060A2B34_clip-01.v2", "../../escaped", "a/b", "", ".", "..", ".hidden", "x\\y",
                               "<script>'\"",         longId};
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        const QFileInfo page(QString::fromStdString(PreviewPagePath(folder, id)));
        // Both sides are absolute paths without a trailing slash, so they match only when the page
        // lies directly in the folder and not below or above it.
        EXPECT_EQ(page.absolutePath(), QDir(QString::fromStdString(folder)).absolutePath());
        // For example "a/b" gives the 64 hex digits of its SHA-256 and then ".html"; the first id
        // keeps its own name and gets the same ending.
        const QString expectedName =
            id == "060A2B34_clip-01.v2"
                ? QString::fromStdString(id)
                : QString::fromLatin1(
                      QCryptographicHash::hash(QByteArray::fromStdString(id), QCryptographicHash::Sha256).toHex());
        EXPECT_EQ(page.fileName(), expectedName + QStringLiteral(".html"));
    }
}

TEST(PreviewPage, OpeningCreatesTheFolderWritesThePageAndOpensIt) {
    const TemporaryDirectory temporary;
    // This folder does not exist yet; OpenPreviewPage has to create it.
    const std::string folder = temporary.File("temp/");
    // Drops addresses recorded earlier, so the list taken below holds only what this call opens.
    TakeOpenedUrls();
    ASSERT_TRUE(OpenPreviewPage(folder, "../clip", QUrl(QStringLiteral("https://media.example/v.mp4"))));
    // The path is worked out afresh from the same folder and id, which works only because the same
    // id gives the same name each time.
    const QString page = QString::fromStdString(PreviewPagePath(folder, "../clip"));
    EXPECT_TRUE(QFile::exists(page));
    EXPECT_EQ(TakeOpenedUrls(), QList<QUrl>{QUrl::fromLocalFile(page)});
    // Lists the parent folder: anything beside "temp" would mean that the "../" in the clip id had
    // led the page out of its folder.
    EXPECT_EQ(QDir(QString::fromStdString(temporary.Path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("temp")});
}

TEST(PreviewPage, APageThatCannotBeWrittenIsNotOpened) {
    const TemporaryDirectory temporary;
    const QUrl url(QStringLiteral("https://media.example/v.mp4"));
    // WritePreviewHtml does not create a missing folder; that is done by OpenPreviewPage.
    EXPECT_FALSE(WritePreviewHtml(temporary.File("missing/page.html"), url));
    // A directory that already has the page's name cannot be opened as a file for writing.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(temporary.File("folder.html"))));
    EXPECT_FALSE(WritePreviewHtml(temporary.File("folder.html"), url));

    // A file where the folder should be: nothing can be written, nothing opened.
    QFile blocker(QString::fromStdString(temporary.File("blocked")));
    // Opening for writing and closing again is enough to create the empty file that takes the
    // folder's place.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TakeOpenedUrls();
    EXPECT_FALSE(OpenPreviewPage(temporary.File("blocked"), "clip", url));
    EXPECT_TRUE(TakeOpenedUrls().isEmpty());
}

}  // namespace
}  // namespace Corvane::test
