#include "app/view/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

#include "app/view/WidgetHelpers.h"

namespace Corvane {

namespace {

const QChar kEllipsis(0x2026);

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // What it cuts is the text as written: markup would be cut mid-tag.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::SetWholeText(const QString& text) {
    wholeText_ = text;
    setToolTip(PlainTextToolTip(text));
    ShowElided();
}

QSize ElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(kEllipsis) + 2 * margin() + margins.left() + margins.right();
    // Shown on one line, any text is as tall as another.
    return {width, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const { return {minimumSizeHint().width(), QLabel::sizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ShowElided();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        ShowElided();
    }
}

void ElidedLabel::ShowElided() {
    const int room = std::max(0, contentsRect().width() - 2 * margin());
    const QString shown = fontMetrics().elidedText(wholeText_, Qt::ElideMiddle, room);
    if (shown != text()) {
        setText(shown);
    }
}

}  // namespace Corvane
