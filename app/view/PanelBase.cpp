#include "app/view/PanelBase.h"

namespace Corvane {

const char* PanelTitleId(PanelType id) {
    switch (id) {
        case PanelType::StatusMonitor:
            return "PanelTitle.StatusMonitor";
        case PanelType::DownloadMonitor:
            return "PanelTitle.DownloadedList";
        case PanelType::AppSetting:
            return "PanelTitle.ApplicationSetting";
        case PanelType::NetworkSetting:
            return "PanelTitle.NetworkSetting";
        case PanelType::SupportInfo:
            return "PanelTitle.SupportInfo";
        case PanelType::Log:
            return "PanelTitle.Log";
    }
    return nullptr;
}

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
