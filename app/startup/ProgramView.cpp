#include "app/startup/ProgramView.h"

#include <memory>
#include <utility>

#include "app/core/IAppController.h"
#include "app/startup/Application.h"
#include "app/startup/ConfigurationFiles.h"
#include "app/view/ViewController.h"
#include "framework/logging/LogInterfaces.h"

namespace Corvane {

ServiceContainer::ViewFactory ProgramViewFactory(std::string applicationDirectory) {
    return [applicationDirectory = std::move(applicationDirectory)](ServiceContainer& services) {
        ViewContext context;
        // The controller is being made when its view is: it is looked up on
        // first use and kept, since the container holds it as long as the view.
        auto controller = std::make_shared<IAppController*>(nullptr);
        context.appController = [&services, controller]() -> IAppController& {
            if (*controller == nullptr) *controller = services.Resolve<IAppController>().get();
            return **controller;
        };
        context.productTitle = GetProductTitle();
        context.versionText = GetFileVersionText();
        context.saveUserConfiguration = [&services, applicationDirectory] {
            return SaveUserConfiguration(services, applicationDirectory);
        };
        context.logManager = services.Resolve<quenna::logging::ILogManager>().get();
        return std::make_unique<ViewController>(std::move(context));
    };
}

}  // namespace Corvane
