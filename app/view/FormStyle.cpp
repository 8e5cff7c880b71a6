#include "app/view/FormStyle.h"

namespace Corvane {

// The shared rules, generated from app/resources/style/FormStyle.qss.
extern const char* const kFormStyleRules;

QString MakeFormStyleSheet(const QString& formName, const QString& highlightedButton) {
    QString sheet = QStringLiteral("#%1 {background-color: #000}\n").arg(formName);
    sheet += QString::fromUtf8(kFormStyleRules);
    if (!highlightedButton.isEmpty()) {
        sheet += QStringLiteral(
                     "QPushButton#%1 { background: #F10000; border-radius: 4px; color: black; }\n"
                     "QPushButton#%1:pressed { background: #99F10000; }\n")
                     .arg(highlightedButton);
    }
    return sheet;
}

}  // namespace Corvane
