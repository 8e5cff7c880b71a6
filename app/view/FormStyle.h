#pragma once

#include <QString>

namespace Corvane {

// The dark style sheet that each form sets on its top-level widget: black
// background, white text, dark grey controls, red check marks. formName is
// the form's object name (its first rule paints it black); highlightedButton
// names the form's main button, drawn red with black text (none when empty).
QString MakeFormStyleSheet(const QString& formName, const QString& highlightedButton = QString());

}  // namespace Corvane
