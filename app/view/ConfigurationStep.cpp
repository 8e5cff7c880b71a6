/*
 * Looks the message up in the shared "Common" translation context, so callers in different windows
 * show one text.
 */
#include "app/view/ConfigurationStep.h"

#include <QCoreApplication>

#include "app/view/MessageBox.h"

namespace Corvane {

void ShowConfigurationError(QWidget* parent) {
    ShowErrorMessage(parent, QCoreApplication::translate("Common", "ConfigurationErrorMsg"));
}

}  // namespace Corvane
