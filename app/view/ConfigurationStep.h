#pragma once

#include <utility>

#include "app/core/ConfigurationHelper.h"

class QWidget;

namespace Corvane {

// Shows the plain error that a window shows when the configuration cannot be
// read or written.
void ShowConfigurationError(QWidget* parent);

// For a window's entry points that read or write the configuration (a
// constructor, a slot, a panel's Activate or Apply): runs body; whatever it
// throws is logged at `site`, shown as a plain error over parent, and goes no
// further. True when body ran through.
template <class Body>
bool RunConfigurationStep(QWidget* parent, const quenna::logging::LoggerHelper::CallSite& site, Body&& body) {
    if (SUCCEEDED(quenna::config::GuardConfigurationAccess(site, std::forward<Body>(body)))) {
        return true;
    }
    ShowConfigurationError(parent);
    return false;
}

}  // namespace Corvane
