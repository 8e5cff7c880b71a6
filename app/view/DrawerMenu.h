#pragma once

#include <QPointer>
#include <QWidget>
#include <array>

#include "app/view/PanelBase.h"

class QAbstractAnimation;
class QLabel;

namespace Corvane {

class CustomPushButton;
class ViewController;

// The navigation menu that slides in from the left over the main window,
// dims the rest of it and reports which panel the user picked. It lives from
// one Open to the end of its Close; the main window deletes it on closed().
// GUI thread only.
class DrawerMenu : public QWidget {
    Q_OBJECT
    // The opacity of the black backdrop, 0 to 255.
    Q_PROPERTY(int bgdAlpha READ BackgroundAlpha WRITE SetBackgroundAlpha)

public:
    // parent is the main window, which the menu covers. The view controller
    // is accepted for the main window's convenience; the menu does not use it.
    DrawerMenu(ViewController* viewController, QWidget* parent);

    // Shows the menu with the item of the visible panel marked (none for an
    // id outside the six) and slides it in.
    void Open(PanelType current);
    // Slides the menu out, then emits closed(). A Close while closing does nothing.
    void Close();

    int BackgroundAlpha() const { return backgroundAlpha_; }
    void SetBackgroundAlpha(int alpha);

signals:
    void closed();
    void statusMonitorSelected();
    void downloadedListSelected();
    void appSettingSelected();
    void networkSettingSelected();
    void supportInfoSelected();
    void logSelected();

protected:
    // A press on the backdrop or an empty part of the menu closes it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    static constexpr int kItemCount = 6;

    void BuildForm();
    void SelectItem(CustomPushButton* item);
    void Slide(int toAlpha, const QPoint& toPosition);

    QWidget* backgroundPanel_ = nullptr;
    QWidget* menuPanel_ = nullptr;
    QLabel* menuLabel_ = nullptr;
    std::array<CustomPushButton*, kItemCount> items_{};
    int backgroundAlpha_ = 0;
    bool closing_ = false;
    QPointer<QAbstractAnimation> slide_;
};

}  // namespace Corvane
