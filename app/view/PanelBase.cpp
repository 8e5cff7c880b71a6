#include "app/view/PanelBase.h"

namespace Corvane {

PanelBase::PanelBase(PanelType panelType, ViewController* viewController, QWidget* parent)
    : QWidget(parent), panelType_(panelType), viewController_(viewController) {}

void PanelBase::Activate() {}

void PanelBase::Deactivate() {}

QWidget* PanelBase::TopLevelWidget() {
    QWidget* widget = this;
    while (QWidget* parent = widget->parentWidget()) {
        widget = parent;
    }
    return widget;
}

}  // namespace Corvane
