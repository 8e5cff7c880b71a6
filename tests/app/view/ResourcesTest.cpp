// The resources compiled into the view: every image is a real picture, every
// image the code names exists, and both translations hold the same ids and
// turn them into the texts of their language.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include "app/view/WidgetHelpers.h"
#include "tests/app/view/ViewTestSupport.h"

namespace Corvane::test {
namespace {

// Ends with a slash because file names are appended to it directly.
const QString kImageFolder = QStringLiteral(":/Resource/Image/");

// Tells a drawn image from a fully transparent one. The conversion gives each pixel an alpha value
// whatever the file's format; an image without transparency counts as visible at its first pixel,
// and a null image has no pixels and gives false.
bool HasVisiblePixel(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(argb.pixel(x, y)) > 0) {
                return true;
            }
        }
    }
    return false;
}

TEST(Images, EveryImageInTheResourcesIsAPicture) {
    QDirIterator images(kImageFolder);
    // Without this flag an empty or missing folder would pass, because the loop would check
    // nothing.
    bool sawAny = false;
    while (images.hasNext()) {
        const QString path = images.next();
        SCOPED_TRACE(path.toStdString());
        sawAny = true;
        const QImage image(path);
        // Stops at the first file that does not decode; a transparent one is only noted and the
        // loop goes on.
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(HasVisiblePixel(image));
    }
    EXPECT_TRUE(sawAny);
}

// Every ":/Resource/Image/..." name in the view's code, style sheets and QML
// (and "../Resource/Image/..." in QML) is in the resources, but the two that
// the downloaded shot list names and that were never drawn: those show no icon.
TEST(Images, EveryImageTheCodeNamesExists) {
    // Checked in both directions: these names may be missing, and they must be. Once one of the
    // images is added, the test fails until its name is taken off this list.
    const QSet<QString> neverDrawn = {QStringLiteral("Transcode_MP4.png"), QStringLiteral("Transcode_MXF.png")};
    // The one capture is the bare file name, so ":/Resource/Image/check.png" gives "check.png".
    // Names with other characters, such as a hyphen, or in a subfolder do not match and would go
    // unchecked.
    const QRegularExpression named(QStringLiteral("(?::/|\\.\\./)Resource/Image/([A-Za-z0-9_]+\\.(?:png|ico))"));
    QSet<QString> names;
    // Reads the source tree on disk, not the compiled resources, so the sources must be present
    // where the test runs.
    QDirIterator sources(SourceFile(QStringLiteral("app")),
                         {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"),
                          QStringLiteral("*.qss"), QStringLiteral("*.in")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        QFile source(sources.next());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << source.fileName().toStdString();
        auto matches = named.globalMatch(QString::fromUtf8(source.readAll()));
        while (matches.hasNext()) {
            names.insert(matches.next().captured(1));
        }
    }
    // Proves that the scan works: with no files found or a pattern that matches nothing, the loop
    // below would pass without checking a name.
    EXPECT_TRUE(names.contains(QStringLiteral("check.png")));
    for (const QString& name : names - neverDrawn) {
        EXPECT_TRUE(QFile::exists(kImageFolder + name)) << name.toStdString();
    }
    for (const QString& name : neverDrawn) {
        EXPECT_FALSE(QFile::exists(kImageFolder + name)) << name.toStdString();
    }
}

// The status monitor's buttons take their four looks from the image names
// that the button style composes.
TEST(Images, ButtonStylesNameImagesThatExist) {
    const QRegularExpression url(QStringLiteral("url\\(\"([^\"]+)\"\\)"));
    for (const char* base : {"Play", "Download", "ForceDownload", "Suspend", "Refresh", "RefreshNew"}) {
        SCOPED_TRACE(base);
        QPushButton button;
        MakeButtonStyleSheet(&button, base);
        // Collects the addresses in the order in which the style sheet names them.
        QStringList paths;
        auto matches = url.globalMatch(button.styleSheet());
        while (matches.hasNext()) {
            paths.append(matches.next().captured(1));
        }
        const QString prefix = kImageFolder + QString::fromLatin1(base);
        // The comparison covers order and number: normal, hover, active, disabled. For "Play" that
        // is Play.png, Play_Hover.png, Play_Active.png and Play_Disable.png, each exactly once.
        EXPECT_EQ(paths,
                  QStringList({prefix + QStringLiteral(".png"), prefix + QStringLiteral("_Hover.png"),
                               prefix + QStringLiteral("_Active.png"), prefix + QStringLiteral("_Disable.png")}));
        for (const QString& path : paths) {
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        }
    }
}

// context -> id -> text, as a translation source file holds them.
using Texts = QMap<QString, QMap<QString, QString>>;

// Reads a translation file as XML, keeping the latest context and id until the translation that
// belongs to them arrives. It returns what it has read even after a failure, which the EXPECTs
// have then reported.
Texts ReadTranslationSource(const QString& language) {
    QFile file(SourceFile(QStringLiteral("app/resources/translations/translation_%1.ts").arg(language)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    Texts texts;
    QXmlStreamReader xml(&file);
    QString context;
    QString id;
    // Both conditions are needed: a broken or unopened file ends with an error and not with the
    // end of the document, and the loop would otherwise not stop.
    while (xml.readNext() != QXmlStreamReader::EndDocument && !xml.hasError()) {
        if (!xml.isStartElement()) {
            continue;
        }
        // Depends on the order in the file: the context's name precedes its messages, and in a
        // message the source precedes the translation.
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            id = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // Finished entries carry no type attribute; Qt's tools use it to mark entries that are
            // unfinished or no longer used, so such an entry fails here.
            EXPECT_TRUE(xml.attributes().value(QLatin1String("type")).isEmpty()) << id.toStdString();
            texts[context][id] = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

// Drops the texts and keeps the ids of each context, so two languages can be compared although
// their texts differ.
QMap<QString, QSet<QString>> IdsOf(const Texts& texts) {
    QMap<QString, QSet<QString>> ids;
    for (auto context = texts.begin(); context != texts.end(); ++context) {
        // Kept in a variable because the set is built from a pair of iterators, which must come
        // from the same list.
        const QStringList keys = context.value().keys();
        ids[context.key()] = QSet<QString>(keys.begin(), keys.end());
    }
    return ids;
}

TEST(Translations, BothLanguagesHoldTheSameIds) {
    const Texts english = ReadTranslationSource(QStringLiteral("en"));
    const Texts japanese = ReadTranslationSource(QStringLiteral("ja"));
    // Two empty maps would compare equal, so the files must hold something first.
    EXPECT_FALSE(english.isEmpty());
    EXPECT_EQ(IdsOf(english), IdsOf(japanese));
}

// The compiled files in the resources give every text of their source.
TEST(Translations, CompiledFilesGiveEveryTextOfTheirSource) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        // Asked directly and not installed in the application, so no other translator can supply
        // an answer. Each language gets a new one.
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(":/Resource/String/translation_%1.qm").arg(language)));
        const Texts texts = ReadTranslationSource(QString::fromLatin1(language));
        for (auto context = texts.begin(); context != texts.end(); ++context) {
            for (auto text = context.value().begin(); text != context.value().end(); ++text) {
                // Ids are passed as UTF-8. A text that was changed in the source but not compiled
                // again shows up here as a difference.
                EXPECT_EQ(translator.translate(context.key().toUtf8(), text.key().toUtf8()), text.value())
                    << context.key().toStdString() << " / " << text.key().toStdString();
            }
        }
    }
}

// One id with its expected text in each language; the texts are UTF-8 and are converted when
// compared.
struct TranslationCase {
    const char* context;
    const char* id;
    const char* english;
    const char* japanese;
};

// A sample of every context, with the entries that change the layout of a
// composed text, and ids the code asks for that no file holds (shown as the id).
const TranslationCase kTranslationCases[] = {
    {"Common", "Yes", "Yes", "はい"},
    {"Common", "STOP", "STOP", "停止"},
    {"MainWindow", "PanelTitle.StatusMonitor", "Status Monitor", "状態一覧"},
    {"MainWindow", "From", "from", " "},
    {"MainWindow", "To", "to", "～"},
    {"MainWindow", "CorvaneStorageLessErrorMsg",
     "The download was paused due to insufficient space on the save destination drive.",
     "保存先ドライブの容量不足により、\nダウンロードを一時停止しました。"},
    {"AppSettingPanel", "DatabaseClear2", "Period DB Clear", "期間DBクリア"},
    {"DownloadMonitorPanel", "Delete", "Delete", "エラー削除"},
    {"LogPanel", "Open", "Open Log Folder", "ログフォルダを開く"},
    {"MetaDataEditDialog", "Message.MetadataUpdateConfirm", "Update the metadata.\nIs it OK?",
     "メタデータを更新します。\nよろしいですか？"},
    {"NetworkSettingPanel", "DownloadRunningApplyErrorMsg",
     "Cannot be set because the download is in progress. \nPlease stop the download and then set it again.",
     "ダウンロード実行中のため設定できません。\nダウンロードを停止してから再度設定してください。"},
    {"StatusMonitorPanel", "ShotListColumn.Ascending", " ▲", "▲"},
    {"StatusMonitorPanel", "ShotStatus.Downloading", "Downloading", "ダウンロード中"},
    {"MainWindow", "SubPanelTitle", "SubPanelTitle", "SubPanelTitle"},
    {"DrawerMenu", "TextLabel", "TextLabel", "TextLabel"},
};

TEST(Translations, TextsOfBothLanguages) {
    for (const bool japanese : {false, true}) {
        // Lives for one turn of the loop, so the first language is gone before the next is loaded.
        const ScopedLanguage language(QString::fromLatin1(japanese ? "ja" : "en"));
        ASSERT_TRUE(language.IsLoaded());
        for (const TranslationCase& c : kTranslationCases) {
            SCOPED_TRACE(std::string(japanese ? "ja " : "en ") + c.context + " / " + c.id);
            // translate() returns the id itself when no translator knows it, which is why the
            // SubPanelTitle and TextLabel rows expect the same word three times.
            EXPECT_EQ(QCoreApplication::translate(c.context, c.id),
                      QString::fromUtf8(japanese ? c.japanese : c.english));
        }
    }
}

}  // namespace
}  // namespace Corvane::test
