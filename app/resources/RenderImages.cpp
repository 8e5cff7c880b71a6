// Draws the program's images from their SVG sources; the build runs it.
//
//   corvane_render_images <list file> <output folder>
//
// The list file names one image a line (see images/images.txt); the SVG
// sources lie beside it. Any fault ends the program with a message and
// exit code 1, so the build stops instead of shipping a missing picture.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

// One parsed line of the list. ParseLine only hands out lines whose width and height are both
// above zero; rotation is in degrees, clockwise.
struct ImageLine {
    QString fileName;
    QString source;
    QSize size;
    QString glyphColour;  // empty: keep the source's colours
    qreal rotation = 0;
};

// The colour a source draws its glyph in; a line may ask for another.
const QString kSourceGlyphColour = QStringLiteral("#ffffff");

std::optional<ImageLine> ParseLine(const QString& text) {
    const QStringList fields = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (fields.size() < 4 || fields.size() > 6) {
        return std::nullopt;
    }
    ImageLine line;
    line.fileName = fields[0];
    line.source = fields[1];
    bool widthOk = false;
    bool heightOk = false;
    line.size = QSize(fields[2].toInt(&widthOk), fields[3].toInt(&heightOk));
    // The flags catch text that is not a number; isEmpty catches a width or height of zero or
    // less.
    if (!widthOk || !heightOk || line.size.isEmpty()) {
        return std::nullopt;
    }
    // The dash holds the colour's place, so that a rotation can be given without a colour.
    if (fields.size() > 4 && fields[4] != QLatin1String("-")) {
        if (!QColor::isValidColor(fields[4])) {
            return std::nullopt;
        }
        line.glyphColour = fields[4];
    }
    if (fields.size() > 5) {
        bool rotationOk = false;
        line.rotation = fields[5].toDouble(&rotationOk);
        if (!rotationOk) {
            return std::nullopt;
        }
    }
    return line;
}

// Returns an empty string on success and otherwise the message, to which main adds the list file
// and line number.
QString Draw(const ImageLine& line, const QDir& sourceFolder, const QDir& outputFolder) {
    QFile source(sourceFolder.filePath(line.source));
    if (!source.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot read ") + source.fileName();
    }
    QString svg = QString::fromUtf8(source.readAll());
    if (!line.glyphColour.isEmpty()) {
        // This is a plain text replacement over the whole document: each #ffffff changes, in
        // either letter case, while white written as "#fff" or "white" stays.
        svg.replace(kSourceGlyphColour, line.glyphColour, Qt::CaseInsensitive);
    }
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid()) {
        return QStringLiteral("not a valid SVG document: ") + source.fileName();
    }

    QImage image(line.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared before a drawing with
    // transparent parts goes on top.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Turns the picture about its centre instead of its top left corner: at 40 by 20 the
        // origin moves to (20, 10), the axes turn, and the origin moves back by the same amounts.
        painter.translate(line.size.width() / 2.0, line.size.height() / 2.0);
        painter.rotate(line.rotation);
        painter.translate(-line.size.width() / 2.0, -line.size.height() / 2.0);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(line.size)));
    }
    const QString target = outputFolder.filePath(line.fileName);
    // No format is given, so Qt picks it from the file name's suffix.
    if (!image.save(target)) {
        return QStringLiteral("cannot write ") + target;
    }
    return {};
}

int Fail(const QString& message) {
    std::fprintf(stderr, "corvane_render_images: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to happen before QGuiApplication is constructed, which reads the variable. The offscreen
    // platform lets a build machine without a display run this; a platform already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // The program name counts as the first of the three.
    if (arguments.size() != 3) {
        return Fail(QStringLiteral("usage: corvane_render_images <list file> <output folder>"));
    }
    QFile list(arguments[1]);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return Fail(QStringLiteral("cannot read ") + list.fileName());
    }
    // Sources are looked up relative to the list file, not the working directory.
    const QDir sourceFolder = QFileInfo(list.fileName()).dir();
    const QDir outputFolder(arguments[2]);
    // Creates the folder with its missing parents, and also succeeds when it already exists.
    if (!outputFolder.mkpath(QStringLiteral("."))) {
        return Fail(QStringLiteral("cannot create ") + outputFolder.path());
    }

    QTextStream lines(&list);
    // Skipped blank and comment lines are counted too, so the number in a message matches the line
    // in the list file.
    for (int number = 1; !lines.atEnd(); ++number) {
        const QString text = lines.readLine().trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QString where = QStringLiteral("%1:%2: ").arg(list.fileName()).arg(number);
        const std::optional<ImageLine> line = ParseLine(text);
        if (!line) {
            return Fail(where + QStringLiteral("expected: file source width height [glyph colour] [rotation]"));
        }
        // The first fault stops the run; images drawn before it stay in the output folder.
        const QString error = Draw(*line, sourceFolder, outputFolder);
        if (!error.isEmpty()) {
            return Fail(where + error);
        }
    }
    return 0;
}
