#include "app/view/DrawerMenu.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QFrame>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <iterator>

#include "app/view/CustomPushButton.h"

namespace Corvane {

namespace {

struct MenuItem {
    const char* objectName;
    PanelType panel;
    void (DrawerMenu::*selected)();
};

// In menu order, which is also the order of the panel ids 1 to 6.
const MenuItem kMenuItems[] = {
    {"statusMonitorButton", PanelType::StatusMonitor, &DrawerMenu::statusMonitorSelected},
    {"downloadedListButton", PanelType::DownloadMonitor, &DrawerMenu::downloadedListSelected},
    {"appSettingButton", PanelType::AppSetting, &DrawerMenu::appSettingSelected},
    {"networkSettingButton", PanelType::NetworkSetting, &DrawerMenu::networkSettingSelected},
    {"supportInfoButton", PanelType::SupportInfo, &DrawerMenu::supportInfoSelected},
    {"logButton", PanelType::Log, &DrawerMenu::logSelected},
};

const QColor kCurrentItemColor(117, 25, 29);
const QColor kHoverItemColor(230, 0, 0);
constexpr int kMenuWidth = 200;
constexpr int kItemHeight = 40;
constexpr int kDimmedAlpha = 128;
constexpr int kSlideMilliseconds = 250;
const QString kItemStyle = QStringLiteral("color: white; Text-align: left; border: 0px;");

}  // namespace

DrawerMenu::DrawerMenu(ViewController* /*viewController*/, QWidget* parent) : QWidget(parent) {
    static_assert(std::size(kMenuItems) == kItemCount);
    BuildForm();

    menuLabel_->setText(QCoreApplication::translate("MainWindow", "Menu"));
    for (int i = 0; i < kItemCount; ++i) {
        items_[i]->setText(QCoreApplication::translate("MainWindow", PanelTitleId(kMenuItems[i].panel)));
    }

    // Menu and backdrop cover the whole main window.
    const QSize size = parent != nullptr ? parent->size() : this->size();
    setFixedSize(size);
    menuPanel_->setFixedHeight(size.height());
    backgroundPanel_->move(0, 0);
    backgroundPanel_->setFixedSize(size);

    for (int i = 0; i < kItemCount; ++i) {
        CustomPushButton* item = items_[i];
        item->SetHighlightColors(kCurrentItemColor, kHoverItemColor);
        // The main window switches the panel on the item's signal, before the menu slides out.
        connect(item, &QPushButton::clicked, this, kMenuItems[i].selected);
        connect(item, &QPushButton::clicked, this, [this, item] {
            SelectItem(item);
            Close();
        });
        connect(item, &CustomPushButton::hoverEnter, this, [item] { item->SetHover(true); });
        connect(item, &CustomPushButton::hoverLeave, this, [item] { item->SetHover(false); });
    }
}

void DrawerMenu::BuildForm() {
    setObjectName(QStringLiteral("DrawerMenu"));
    resize(360, 355);
    QFont menuFont = font();
    menuFont.setFamily(QStringLiteral("メイリオ"));
    setFont(menuFont);
    setStyleSheet(QStringLiteral("background-color:#00000000;"));

    // Created first, so it stays below the menu panel.
    backgroundPanel_ = new QWidget(this);
    backgroundPanel_->setObjectName(QStringLiteral("backgroundPanel"));

    menuPanel_ = new QWidget(this);
    menuPanel_->setObjectName(QStringLiteral("menuPanel"));
    menuPanel_->setFixedWidth(kMenuWidth);
    menuPanel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    menuPanel_->setStyleSheet(QStringLiteral("background-color: #333333; padding-left: 20px;"));
    auto* layout = new QVBoxLayout(menuPanel_);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    menuLabel_ = new QLabel(menuPanel_);
    menuLabel_->setObjectName(QStringLiteral("menuLabel"));
    menuLabel_->setFixedHeight(kItemHeight);
    menuLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    menuLabel_->setStyleSheet(kItemStyle);
    layout->addWidget(menuLabel_);

    auto* separateLine = new QFrame(menuPanel_);
    separateLine->setObjectName(QStringLiteral("separateLine"));
    separateLine->setFrameShape(QFrame::HLine);
    separateLine->setFrameShadow(QFrame::Plain);
    separateLine->setStyleSheet(QStringLiteral("color:Gray; margin-left:5; margin-right:5"));
    layout->addWidget(separateLine);
    layout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

    for (int i = 0; i < kItemCount; ++i) {
        auto* item = new CustomPushButton(menuPanel_);
        item->setObjectName(QString::fromLatin1(kMenuItems[i].objectName));
        item->setFlat(false);
        item->setStyleSheet(kItemStyle);
        if (i == static_cast<int>(PanelType::SupportInfo) - 1) {
            item->setMinimumHeight(kItemHeight);
        } else {
            item->setFixedHeight(kItemHeight);
        }
        if (i == static_cast<int>(PanelType::AppSetting) - 1) {
            item->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        }
        layout->addWidget(item);
        if (i > 0) {
            setTabOrder(items_[i - 1], item);
        }
        items_[i] = item;
    }

    auto* dummyPanel = new QWidget(menuPanel_);
    dummyPanel->setObjectName(QStringLiteral("dummyPanel"));
    dummyPanel->setStyleSheet(QStringLiteral("background-color: #333333;"));
    layout->addWidget(dummyPanel, 1);
}

void DrawerMenu::SetBackgroundAlpha(int alpha) {
    backgroundAlpha_ = alpha;
    setStyleSheet(QString::asprintf("background-color: #%02X000000;", alpha));
}

void DrawerMenu::Open(PanelType current) {
    show();
    const int index = static_cast<int>(current) - 1;
    if (index >= 0 && index < kItemCount) {
        items_[index]->SetCurrent(true);
    }
    SetBackgroundAlpha(0);
    menuPanel_->move(-menuPanel_->width(), 0);
    Slide(kDimmedAlpha, QPoint(0, 0));
}

void DrawerMenu::Close() {
    if (closing_) {
        return;
    }
    closing_ = true;
    Slide(0, QPoint(-menuPanel_->width(), 0));
    connect(slide_.data(), &QAbstractAnimation::finished, this, &DrawerMenu::closed);
}

void DrawerMenu::Slide(int toAlpha, const QPoint& toPosition) {
    // Each slide starts where the backdrop and the panel are, so a close
    // during the opening slide turns back from there.
    if (slide_ != nullptr) {
        slide_->stop();
    }
    auto* group = new QParallelAnimationGroup(this);
    auto* dimming = new QPropertyAnimation(this, "bgdAlpha", group);
    dimming->setEndValue(toAlpha);
    auto* sliding = new QPropertyAnimation(menuPanel_, "pos", group);
    sliding->setEndValue(toPosition);
    for (QPropertyAnimation* animation : {dimming, sliding}) {
        animation->setDuration(kSlideMilliseconds);
        animation->setEasingCurve(QEasingCurve::OutQuad);
        group->addAnimation(animation);
    }
    slide_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void DrawerMenu::SelectItem(CustomPushButton* item) {
    for (CustomPushButton* other : items_) {
        other->SetCurrent(false);
    }
    item->SetCurrent(true);
}

void DrawerMenu::mousePressEvent(QMouseEvent* /*event*/) { Close(); }

}  // namespace Corvane
