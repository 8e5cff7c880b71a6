#include "tests/app/view/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "app/view/DownloadShotListModel.h"
#include "app/view/Resources.h"
#include "app/view/WidgetHelpers.h"

namespace Corvane::test {

namespace {

class OpenedUrlRecorder : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void Open(const QUrl& url) { urls.append(url); }

    QList<QUrl> urls;
};

OpenedUrlRecorder* recorder = nullptr;

class ViewEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        InitializeResources();
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        recorder = new OpenedUrlRecorder;
        for (const char* scheme : {"file", "http", "https"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), recorder, "Open");
        }
    }

    void TearDown() override {
        for (const char* scheme : {"file", "http", "https"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
        delete recorder;
        recorder = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new ViewEnvironment);

QStringList* collectedWarnings = nullptr;
QtMessageHandler previousHandler = nullptr;

// The offscreen platform's note on what it cannot do is not the view's fault.
bool IsPlatformNote(const QString& message) {
    return message.startsWith(QLatin1String("This plugin does not support"));
}

void CollectWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && !IsPlatformNote(message)) {
        collectedWarnings->append(message);
    }
    previousHandler(type, context, message);
}

}  // namespace

QList<QUrl> TakeOpenedUrls() {
    QList<QUrl> urls;
    urls.swap(recorder->urls);
    return urls;
}

ScopedLanguage::ScopedLanguage(const QString& languageCode) {
    loaded_ = translator_.load(QStringLiteral(":/Resource/String/translation_") + languageCode + QStringLiteral(".qm"));
    QCoreApplication::installTranslator(&translator_);
}

ScopedLanguage::~ScopedLanguage() { QCoreApplication::removeTranslator(&translator_); }

ScopedWarningCollector::ScopedWarningCollector() {
    collectedWarnings = new QStringList;
    previousHandler = qInstallMessageHandler(CollectWarning);
}

ScopedWarningCollector::~ScopedWarningCollector() {
    qInstallMessageHandler(previousHandler);
    delete collectedWarnings;
    collectedWarnings = nullptr;
}

const QStringList& ScopedWarningCollector::Warnings() const { return *collectedWarnings; }

QString SourceFile(const QString& relativePath) {
    const char* top = std::getenv("CORVANE_SOURCE_DIR");
    return QString::fromUtf8(top != nullptr ? top : "") + QLatin1Char('/') + relativePath;
}

ScopedProgramFont::ScopedProgramFont() : previous_(QApplication::font()) { QApplication::setFont(ProgramFont()); }

ScopedProgramFont::~ScopedProgramFont() { QApplication::setFont(previous_); }

namespace {

// The box as its style draws it with the text as its current item, that wide.
QImage DrawnBox(const QComboBox& combo, const QString& text, int width) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.rect = QRect(0, 0, width, combo.height());
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    option.currentText = text;
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(combo.font());
    combo.style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, &combo);
    combo.style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, &combo);
    return image;
}

// Whether the box shows the text whole: the pixels the text adds to the box
// are those it adds to a box far wider (the text sits at the left in both).
bool BoxShowsWhole(const QComboBox& combo, const QString& text) {
    const int width = combo.width();
    const int wideWidth = width + combo.fontMetrics().horizontalAdvance(text) + 100;
    const QImage shown = DrawnBox(combo, text, width);
    const QImage empty = DrawnBox(combo, QString(), width);
    const QImage wideShown = DrawnBox(combo, text, wideWidth);
    const QImage wideEmpty = DrawnBox(combo, QString(), wideWidth);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < wideWidth; ++x) {
            const bool inkShown = x < width && shown.pixel(x, y) != empty.pixel(x, y);
            if (inkShown != (wideShown.pixel(x, y) != wideEmpty.pixel(x, y))) {
                return false;
            }
        }
    }
    return true;
}

// The items the combo box's list cuts, as the list shows them once it dropped down.
QStringList ClippedListItems(QComboBox& combo) {
    QStringList clipped;
    combo.showPopup();
    // The list lays out its items and scroll bar once it shows.
    QApplication::processEvents();
    const QAbstractItemView& list = *combo.view();
    if (!list.isVisible()) {
        clipped.append(combo.objectName() + QStringLiteral(" list: did not drop down"));
    }
    const int room = list.viewport()->width();
    for (int item = 0; item < combo.count() && list.isVisible(); ++item) {
        const int needed = list.sizeHintForIndex(combo.model()->index(item, combo.modelColumn())).width();
        if (room < needed) {
            clipped.append(QStringLiteral("%1 list: %2 (%3 < %4)")
                               .arg(combo.objectName(), combo.itemText(item))
                               .arg(room)
                               .arg(needed));
        }
    }
    combo.hidePopup();
    return clipped;
}

}  // namespace

QStringList ClippedTexts(QWidget& root) {
    QStringList clipped;
    for (QComboBox* combo : root.findChildren<QComboBox*>()) {
        for (int item = 0; item < combo->count(); ++item) {
            if (!BoxShowsWhole(*combo, combo->itemText(item))) {
                clipped.append(QStringLiteral("%1: %2 (cut at %3 px)")
                                   .arg(combo->objectName(), combo->itemText(item))
                                   .arg(combo->width()));
            }
        }
        if (combo->isVisible() && combo->count() > 0) {
            clipped += ClippedListItems(*combo);
        }
    }
    for (QTableView* table : root.findChildren<QTableView*>()) {
        const QHeaderView* header = table->horizontalHeader();
        for (int section = 0; section < header->count(); ++section) {
            const QString text = table->model()->headerData(section, Qt::Horizontal).toString();
            if (!text.isEmpty() && header->sectionSize(section) < header->sectionSizeHint(section)) {
                clipped.append(QStringLiteral("%1 column %2: %3 (%4 < %5)")
                                   .arg(table->objectName())
                                   .arg(section)
                                   .arg(text)
                                   .arg(header->sectionSize(section))
                                   .arg(header->sectionSizeHint(section)));
            }
        }
    }
    return clipped;
}

std::vector<int64_t> SelectedShotIds(const QTableView& table) {
    const auto* model = qobject_cast<const DownloadShotListModel*>(table.model());
    std::vector<int64_t> ids;
    if (model == nullptr) return ids;
    for (const QModelIndex& index : table.selectionModel()->selectedRows()) {
        ids.push_back(model->Rows()[static_cast<size_t>(index.row())].shotID);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool SaveScreenshot(QWidget& widget, const QString& name) {
    const QDir folder(QStringLiteral(CORVANE_SCREENSHOT_DIR));
    return folder.mkpath(QStringLiteral(".")) && widget.grab().save(folder.filePath(name));
}

}  // namespace Corvane::test

#include "ViewTestSupport.moc"
