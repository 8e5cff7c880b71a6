/*
 * Turns hover events into signals and rewrites the button's style sheet whenever its hover or
 * current flag is set. The event handler only reports the mouse: whoever receives the signals has
 * to call SetHover for the colour to follow. SetHighlightColors repaints nothing itself; new
 * colours show the next time a flag is set.
 */
#include "app/view/CustomPushButton.h"

#include <QEvent>
#include <QHoverEvent>

namespace Corvane {

CustomPushButton::CustomPushButton(QWidget* parent) : QPushButton(parent) {
    // Not every style turns hover events on for push buttons.
    setAttribute(Qt::WA_Hover);
}

void CustomPushButton::SetHighlightColors(const QColor& currentColor, const QColor& hoverColor) {
    currentColor_ = currentColor;
    hoverColor_ = hoverColor;
}

void CustomPushButton::SetHover(bool isHover) {
    isHover_ = isHover;
    ApplyStyle();
}

void CustomPushButton::SetCurrent(bool isCurrent) {
    isCurrent_ = isCurrent;
    ApplyStyle();
}

void CustomPushButton::ApplyStyle() {
    const QColor* background = isHover_ ? &hoverColor_ : isCurrent_ ? &currentColor_ : nullptr;
    if (background == nullptr) {
        setStyleSheet(baseStyleSheet_);
        return;
    }
    // The colour goes behind the base sheet as one more rule: red 255, green 128, blue 5 give
    // "background-color: #FF8005;". The fixed two digits keep the 5 as 05.
    setStyleSheet(baseStyleSheet_ + QString::asprintf("background-color: #%02X%02X%02X;", background->red(),
                                                      background->green(), background->blue()));
}

bool CustomPushButton::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Show:
            baseStyleSheet_ = styleSheet();
            break;
        case QEvent::HoverEnter:
            emit hoverEnter(static_cast<QHoverEvent*>(e));
            return true;
        case QEvent::HoverLeave:
            emit hoverLeave(static_cast<QHoverEvent*>(e));
            return true;
        case QEvent::HoverMove:
            emit hoverMove(static_cast<QHoverEvent*>(e));
            return true;
        default:
            break;
    }
    return QWidget::event(e);
}

}  // namespace Corvane
