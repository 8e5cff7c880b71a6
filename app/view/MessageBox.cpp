#include "app/view/MessageBox.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include "app/view/FormStyle.h"

namespace Corvane {

namespace {

ScopedMessageBoxAnswer::Answer& InstalledAnswer() {
    static ScopedMessageBoxAnswer::Answer answer;
    return answer;
}

QString Common(const char* id) { return QCoreApplication::translate("Common", id); }

}  // namespace

QString WithFailureCause(const QString& message, const std::string& cause) {
    if (cause.empty()) {
        return message;
    }
    return message + QStringLiteral("\n\n") + QString::fromStdString(cause);
}

void PrepareMessageBox(QMessageBox& box, const QString& text, const QString& title,
                       QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                       QMessageBox::StandardButton defaultButton) {
    // The box carries the whole form style itself: it looks the same whether
    // its parent is a dark panel, the main window or nothing. Set before the
    // buttons are made, so that none keeps a look from its parent.
    if (box.objectName().isEmpty()) {
        box.setObjectName(QStringLiteral("MessageBox"));
    }
    box.setStyleSheet(MakeFormStyleSheet(box.objectName()) +
                      QStringLiteral("QMessageBox { background-color: #000 } QMessageBox QLabel{ color: #FFFFFF}"));
    // Messages carry outside words (a service's answer, a file name): they
    // show as they stand, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowTitle(title);
    box.setStandardButtons(buttons);
    box.setIcon(icon);
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultButton);
    }
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::Ok, "OK"}, {QMessageBox::Cancel, "Cancel"}, {QMessageBox::Yes, "Yes"}, {QMessageBox::No, "No"}};
    for (const auto& [button, caption] : captions) {
        if (QAbstractButton* shown = box.button(button)) {
            shown->setText(Common(caption));
        }
    }
}

int RunMessageBox(QMessageBox& box) {
    if (const ScopedMessageBoxAnswer::Answer& answer = InstalledAnswer()) {
        return answer(box);
    }
    return box.exec();
}

int ShowMessageBox(QWidget* parent, const QString& text, const QString& title, QMessageBox::StandardButtons buttons,
                   QMessageBox::Icon icon, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(parent);
    PrepareMessageBox(box, text, title, buttons, icon, defaultButton);
    return RunMessageBox(box);
}

void ShowErrorMessage(QWidget* parent, const QString& text) {
    ShowMessageBox(parent, text, Common("Error"), QMessageBox::Ok, QMessageBox::Critical);
}

void ShowWarningMessage(QWidget* parent, const QString& text) {
    ShowMessageBox(parent, text, Common("Warning"), QMessageBox::Ok, QMessageBox::Warning);
}

bool ConfirmYesNo(QWidget* parent, const QString& text) {
    return ShowMessageBox(parent, text, Common("Confirmation"), QMessageBox::Yes | QMessageBox::No, QMessageBox::NoIcon,
                          QMessageBox::No) == QMessageBox::Yes;
}

ScopedMessageBoxAnswer::ScopedMessageBoxAnswer(Answer answer) : previous_(std::move(InstalledAnswer())) {
    InstalledAnswer() = std::move(answer);
}

ScopedMessageBoxAnswer::~ScopedMessageBoxAnswer() { InstalledAnswer() = std::move(previous_); }

}  // namespace Corvane
