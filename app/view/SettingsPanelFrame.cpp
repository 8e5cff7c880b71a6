#include "app/view/SettingsPanelFrame.h"

#include <QFormLayout>
#include <QFrame>
#include <QScrollArea>
#include <QSpacerItem>
#include <QWidget>

#include "app/view/ViewController.h"
#include "app/view/WidgetHelpers.h"

namespace Corvane {

QWidget* BuildSettingsFrame(QWidget* panel, const char* contentsName, const QRect& contentsGeometry) {
    auto* formLayout = NewNamed<QFormLayout>("formLayout", panel);
    formLayout->setSpacing(6);
    auto* scrollArea = NewNamed<QScrollArea>("scrollArea", panel);
    scrollArea->setMinimumWidth(748);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(false);
    formLayout->setWidget(0, QFormLayout::LabelRole, scrollArea);
    formLayout->setItem(0, QFormLayout::FieldRole,
                        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto* contents = NewNamed<QWidget>(contentsName, nullptr);
    contents->setGeometry(contentsGeometry);
    scrollArea->setWidget(contents);
    return contents;
}

QString SettingsPanelStyleRules(const QString& contentsName) {
    return QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#") + contentsName +
           QStringLiteral(
               " { background-color: #000; }\n"
               "*:disabled { color: #77FFFFFF; }\n"
               "QLineEdit { height: 26px; color: white; background: #1A1A1A; border: 1px solid #333333; "
               "border-color: #333333 #333333 #808080 #333333; border-radius: 4px; }\n");
}

void SaveUserConfigurationOrWarn(const ViewController& viewController) {
    const HRESULT result = viewController.SaveUserConfiguration();
    if (FAILED(result)) {
        viewController.Logger()
            .At(__FILE__, __LINE__)
            .Warning("[0x%08X] Failed to save user configuration.", static_cast<unsigned>(result));
    }
}

}  // namespace Corvane
