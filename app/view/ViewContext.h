#pragma once

#include <QString>
#include <functional>

#include "app/view/PanelBase.h"
#include "platform/WinTypes.h"

class QWidget;

namespace quenna::logging {
struct ILogManager;
}

namespace Corvane {

class IAppController;
class ViewController;

// What start-up hands the view: the services and texts that the windows use
// and that the view cannot make itself. Read on the GUI thread.
struct ViewContext {
    // The one application controller. Called whenever a window needs it, so
    // start-up may create the controller after the view controller. Must be set.
    std::function<IAppController&()> appController;
    // The product title ("Corvane Lite"): the window title and the support page.
    QString productTitle;
    // The program's version, "%d.%d.%d"; empty when it is not known.
    QString versionText;
    // Writes the configuration to the user file and returns the result; the
    // settings panels call it after they apply changes.
    std::function<HRESULT()> saveUserConfiguration;
    // The view logs through a logger "View" of this manager; none when null.
    quenna::logging::ILogManager* logManager = nullptr;
    // Makes the panel of an id for the main window; when empty, the main
    // window makes the program's own panels (CreateProgramPanel).
    std::function<PanelBase*(PanelType id, ViewController* viewController, QWidget* parent)> createPanel;
};

}  // namespace Corvane
