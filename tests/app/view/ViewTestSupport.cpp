/*
 * Gives view tests a controlled Qt environment and ways to check what is really drawn. A global
 * environment, registered during static initialization, prepares resources and software rendering
 * and catches opened URLs. The scoped classes change the translator, message handler or font and
 * undo it on destruction. The text checks compare rendered pixels, compare sizes with size hints,
 * or read the text items caught by a paint engine that draws nothing. The URL recorder and the
 * warning list are globals reached from Qt callbacks, so reading them needs the environment or a
 * collector to be alive.
 */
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
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/view/DownloadShotListModel.h"
#include "app/view/Resources.h"
#include "app/view/WidgetHelpers.h"

namespace Corvane::test {

namespace {

// QDesktopServices calls a handler by object and method name, so Open must be invokable through
// the meta-object. Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class OpenedUrlRecorder : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void Open(const QUrl& url) { urls.append(url); }

    QList<QUrl> urls;
};

// Set only between SetUp and TearDown, so TakeOpenedUrls may be called only while tests run.
OpenedUrlRecorder* recorder = nullptr;

class ViewEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        InitializeResources();
        // Qt needs the backend chosen before the first QQuickWindow is made.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        recorder = new OpenedUrlRecorder;
        for (const char* scheme : {"file", "http", "https"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), recorder, "Open");
        }
    }

    void TearDown() override {
        // The handlers go before the recorder they point to.
        for (const char* scheme : {"file", "http", "https"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
        delete recorder;
        recorder = nullptr;
    }
};

// The variable exists for its initializer, which registers the environment before the tests start.
// GoogleTest owns and deletes the object.
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new ViewEnvironment);

QStringList* collectedWarnings = nullptr;
QtMessageHandler previousHandler = nullptr;

// The offscreen platform's note on what it cannot do is not the view's fault.
bool IsPlatformNote(const QString& message) {
    return message.startsWith(QLatin1String("This plugin does not support"));
}

void CollectWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Warning, critical and fatal messages are kept. Kept or not, a message still goes on to the
    // previous handler.
    if (type != QtDebugMsg && type != QtInfoMsg && !IsPlatformNote(message)) {
        collectedWarnings->append(message);
    }
    previousHandler(type, context, message);
}

}  // namespace

QList<QUrl> TakeOpenedUrls() {
    QList<QUrl> urls;
    // The swap empties the recorder, so the next call returns only URLs opened since this one.
    urls.swap(recorder->urls);
    return urls;
}

ScopedLanguage::ScopedLanguage(const QString& languageCode) {
    // The code "de" loads :/Resource/String/translation_de.qm. The translator is installed even
    // when loading fails; loaded_ tells the two cases apart.
    loaded_ = translator_.load(QStringLiteral(":/Resource/String/translation_") + languageCode + QStringLiteral(".qm"));
    QCoreApplication::installTranslator(&translator_);
}

ScopedLanguage::~ScopedLanguage() { QCoreApplication::removeTranslator(&translator_); }

ScopedWarningCollector::ScopedWarningCollector() {
    // The list must exist before the handler is installed, as CollectWarning appends to it
    // unchecked. Collectors must not overlap: they share these globals, and an inner one would
    // save CollectWarning as its own previous handler and recurse.
    collectedWarnings = new QStringList;
    previousHandler = qInstallMessageHandler(CollectWarning);
}

ScopedWarningCollector::~ScopedWarningCollector() {
    // The handler goes first, so no message can reach a deleted list.
    qInstallMessageHandler(previousHandler);
    delete collectedWarnings;
    collectedWarnings = nullptr;
}

const QStringList& ScopedWarningCollector::Warnings() const { return *collectedWarnings; }

QString SourceFile(const QString& relativePath) {
    const char* top = std::getenv("CORVANE_SOURCE_DIR");
    // With the variable set to /src, a/b.txt gives /src/a/b.txt; unset, it gives /a/b.txt.
    return QString::fromUtf8(top != nullptr ? top : "") + QLatin1Char('/') + relativePath;
}

// previous_ is read in the initializer list, before the body changes the font.
ScopedProgramFont::ScopedProgramFont() : previous_(QApplication::font()) { QApplication::setFont(ProgramFont()); }

ScopedProgramFont::~ScopedProgramFont() { QApplication::setFont(previous_); }

namespace {

// The box as its style draws it with the text as its current item, that wide.
QImage DrawnBox(const QComboBox& combo, const QString& text, int width) {
    // Filled by hand, so that text and width can differ from the combo box's own without changing
    // it.
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.rect = QRect(0, 0, width, combo.height());
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    option.currentText = text;
    QImage image(option.rect.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels; without the fill, two drawings could differ where the
    // style paints nothing.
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
    // Room for the whole text and 100 px to spare: a 120 px box with a 200 px text is compared
    // with one of 420 px.
    const int wideWidth = width + combo.fontMetrics().horizontalAdvance(text) + 100;
    const QImage shown = DrawnBox(combo, text, width);
    const QImage empty = DrawnBox(combo, QString(), width);
    const QImage wideShown = DrawnBox(combo, text, wideWidth);
    const QImage wideEmpty = DrawnBox(combo, QString(), wideWidth);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < wideWidth; ++x) {
            // Comparing with the empty box of the same width leaves only the text's own pixels,
            // not frame or arrow. The test x < width keeps pixel() inside the narrow images and
            // counts text beyond them as lost: for a 120 px box, text at x = 130 in the wide one
            // returns false.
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
    // The viewport excludes a scroll bar beside it, so a list that scrolls leaves its items less
    // room.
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
        // A hidden box cannot show its list and an empty one has nothing to measure. The closed
        // box is checked above even when hidden.
        if (combo->isVisible() && combo->count() > 0) {
            clipped += ClippedListItems(*combo);
        }
    }
    for (QTableView* table : root.findChildren<QTableView*>()) {
        const QHeaderView* header = table->horizontalHeader();
        for (int section = 0; section < header->count(); ++section) {
            const QString text = table->model()->headerData(section, Qt::Horizontal).toString();
            // A section of 80 px whose hint is 95 px is reported as "(80 < 95)".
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

namespace {

// A paint engine that keeps the texts drawn on it, each with the point of
// its baseline on the device, and draws nothing.
class TextRecordingEngine : public QPaintEngine {
public:
    struct Piece {
        QPointF at;
        QString text;
    };

    // Claiming all features keeps QPainter from emulating missing ones, which could change what
    // reaches the engine.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) {
            transform_ = state.transform();
        }
    }
    void drawTextItem(const QPointF& point, const QTextItem& item) override {
        // The point is in the painter's coordinates: under a translation of (10, 40), the point
        // (5, 12) is kept as (15, 52).
        pieces.push_back({transform_.map(point), item.text()});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}
    Type type() const override { return QPaintEngine::User; }

    std::vector<Piece> pieces;

private:
    QTransform transform_;
};

// A device the size of a widget, with its resolution, that keeps the texts drawn on it.
class TextRecordingDevice : public QPaintDevice {
public:
    // Keeps a reference, so the widget must outlive the device.
    explicit TextRecordingDevice(const QWidget& like) : like_(like) {}

    // QPaintDevice declares this const yet wants a writable engine, hence the mutable member.
    QPaintEngine* paintEngine() const override { return &engine_; }
    const std::vector<TextRecordingEngine::Piece>& Pieces() const { return engine_.pieces; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return like_.width();
            case PdmHeight:
                return like_.height();
            case PdmWidthMM:
                return like_.widthMM();
            case PdmHeightMM:
                return like_.heightMM();
            case PdmNumColors:
                return like_.colorCount();
            case PdmDepth:
                return like_.depth();
            case PdmDpiX:
                return like_.logicalDpiX();
            case PdmDpiY:
                return like_.logicalDpiY();
            case PdmPhysicalDpiX:
                return like_.physicalDpiX();
            case PdmPhysicalDpiY:
                return like_.physicalDpiY();
            case PdmDevicePixelRatio:
                return like_.devicePixelRatio();
            case PdmDevicePixelRatioScaled:
                // Carries a fractional ratio through an int: the scale is 65536, so 1.5 becomes
                // 98304.
                return static_cast<int>(like_.devicePixelRatioF() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget& like_;
    mutable TextRecordingEngine engine_;
};

// The lines of text that the view draws in the cell of index, top to
// bottom, as its style lays them out there (wrapped or elided).
QStringList DrawnCellLines(QAbstractItemView& view, const QModelIndex& index) {
    QWidget& viewport = *view.viewport();
    const QRect cell = view.visualRect(index);
    TextRecordingDevice device(viewport);
    // Drawn where the cell is, not moved to the device's corner.
    viewport.render(&device, cell.topLeft(), QRegion(cell), QWidget::DrawChildren);
    // A line may come in pieces (a run of another script or font): they
    // share its baseline.
    std::vector<TextRecordingEngine::Piece> pieces;
    for (const TextRecordingEngine::Piece& piece : device.Pieces()) {
        // The view may paint more than this one cell, so text starting outside it is dropped. Both
        // positions are in viewport coordinates.
        if (cell.contains(piece.at.toPoint())) {
            pieces.push_back(piece);
        }
    }
    // Baselines are rounded so that tiny differences do not split a line. Pieces at (40, 20.2),
    // (10, 19.9) and (10, 35) sort as x 10, then x 40 on baseline 20, then the one on 35, which
    // makes two lines.
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
        return std::make_pair(qRound(a.at.y()), a.at.x()) < std::make_pair(qRound(b.at.y()), b.at.x());
    });
    QStringList lines;
    int baseline = -1;
    for (const TextRecordingEngine::Piece& piece : pieces) {
        if (lines.isEmpty() || qRound(piece.at.y()) != baseline) {
            lines.append(QString());
            baseline = qRound(piece.at.y());
        }
        lines.last() += piece.text;
    }
    return lines;
}

}  // namespace

::testing::AssertionResult ShowsCutWithEllipsis(QAbstractItemView& view, const QModelIndex& index) {
    const QString text = index.data().toString();
    const QStringList lines = DrawnCellLines(view, index);
    const QChar ellipsis(0x2026);
    const QString shown = lines.size() == 1 && lines[0].endsWith(ellipsis) ? lines[0].chopped(1) : QString();
    // The visible part must reach past the last slash. For "a/bcd" the slash is at 1, so more than
    // 2 characters must show: "a/b" before the ellipsis passes, "a/" fails. Without a slash, one
    // character is enough. A wrapped or uncut text left shown empty and fails here.
    if (!shown.isEmpty() && text.startsWith(shown) && shown.size() > text.lastIndexOf(QLatin1Char('/')) + 1) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << '"' << text.toStdString() << "\" shows as " << lines.size()
                                         << " line(s): \"" << lines.join(QStringLiteral("\" \"")).toStdString() << '"';
}

std::vector<int64_t> SelectedShotIds(const QTableView& table) {
    const auto* model = qobject_cast<const DownloadShotListModel*>(table.model());
    std::vector<int64_t> ids;
    if (model == nullptr) return ids;
    for (const QModelIndex& index : table.selectionModel()->selectedRows()) {
        // The cast above succeeds only when the table shows the list model directly, with no proxy
        // between, so the view's row is also the index into Rows.
        ids.push_back(model->Rows()[static_cast<size_t>(index.row())].shotID);
    }
    // The selection model promises no order, so sorting lets tests compare with a fixed list.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool SaveScreenshot(QWidget& widget, const QString& name) {
    const QDir folder(QStringLiteral(CORVANE_SCREENSHOT_DIR));
    // mkpath also succeeds when the folder exists. If it fails, nothing is grabbed. The image
    // format follows from the suffix of name.
    return folder.mkpath(QStringLiteral(".")) && widget.grab().save(folder.filePath(name));
}

}  // namespace Corvane::test

#include "ViewTestSupport.moc"
