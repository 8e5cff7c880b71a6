#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/core/IViewController.h"
#include "util/ServiceContainer.h"

namespace Corvane {

class ViewGate;

// The composition root: every object of the program is registered here with
// its lifetime, made through the libraries' factory exports (or, for the two
// controllers, by the program itself) and handed its collaborators. Nothing
// else makes these objects.
//
// A library class that its library does not offer resolves to an exception
// that says so ("... is not available.", with CLASS_E_CLASSNOTAVAILABLE); the
// application controller runs without such a service and logs it.
//
// Teardown runs in reverse order of registration; the controller keeps the
// view it drives until it has gone itself. Used on the GUI thread.
class ServiceContainer final : public util::ServiceContainer {
public:
    // Makes the view that the controller drives, once, when the controller
    // is first resolved.
    using ViewFactory = std::function<std::unique_ptr<IViewController>(ServiceContainer& services)>;

    // applicationDirectory: the program directory, which holds the
    // configuration key file and the "log" folder.
    ServiceContainer(std::string applicationDirectory, ViewFactory viewFactory);
    ~ServiceContainer() override;

    // Lets no further call reach the view (when one was made), waiting for
    // the calls in flight while whileWaiting serves what they wait for.
    void MakeViewInert(const std::function<void()>& whileWaiting);

private:
    void RegisterServices();

    const std::string applicationDirectory_;
    const ViewFactory viewFactory_;
    // The gate in front of the view, once the view is made (owned by its registration).
    ViewGate* viewGate_ = nullptr;
};

// The key that enciphers the configuration's secret values, read from the
// key file in applicationDirectory: its text without a trailing line end.
// Throws std::runtime_error, naming the file but never its content, when the
// file cannot be read or holds no key.
std::string ReadConfigurationKey(const std::string& applicationDirectory);

}  // namespace Corvane
