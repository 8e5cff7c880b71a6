#pragma once

#include <QColor>
#include <QHoverEvent>
#include <QPushButton>
#include <QString>

namespace Corvane {

// The push button of a drawer-menu item. It reports the mouse entering,
// leaving and moving over it as signals, and paints its background in the
// hover colour while the mouse is over it, else in the current colour while
// it stands for the visible panel, else as its own style sheet says.
class CustomPushButton : public QPushButton {
    Q_OBJECT

public:
    explicit CustomPushButton(QWidget* parent = nullptr);

    void SetHighlightColors(const QColor& currentColor, const QColor& hoverColor);
    void SetHover(bool isHover);
    void SetCurrent(bool isCurrent);
    bool IsHover() const { return isHover_; }
    bool IsCurrent() const { return isCurrent_; }
    // The button's own style sheet, taken each time it is shown.
    const QString& BaseStyleSheet() const { return baseStyleSheet_; }

signals:
    void hoverEnter(QHoverEvent* pEvent);
    void hoverLeave(QHoverEvent* pEvent);
    void hoverMove(QHoverEvent* pEvent);

protected:
    // Hover events become the signals and go no further; every other event
    // goes to QWidget's handler, so clicks arrive through the mouse handlers
    // but the button's keyboard shortcuts are not served.
    bool event(QEvent* e) override;

private:
    void ApplyStyle();

    QColor currentColor_;
    QColor hoverColor_;
    bool isCurrent_ = false;
    bool isHover_ = false;
    QString baseStyleSheet_;
};

}  // namespace Corvane
