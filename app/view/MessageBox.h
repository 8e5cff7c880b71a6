#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace Corvane {

// Every question and error reaches the user through ShowMessageBox: a modal
// box in front of other windows, in the dark style, with its button captions
// from the translation context "Common". GUI thread only.

// Shows the box and waits; returns the standard button that closed it.
int ShowMessageBox(QWidget* parent, const QString& text, const QString& title, QMessageBox::StandardButtons buttons,
                   QMessageBox::Icon icon, QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The usual kinds, titled from "Common": an error (OK, critical icon), a
// warning (OK, warning icon) and a confirmation (Yes and No, no icon, No as
// default), which is true only when the user chose Yes.
void ShowErrorMessage(QWidget* parent, const QString& text);
void ShowWarningMessage(QWidget* parent, const QString& text);
bool ConfirmYesNo(QWidget* parent, const QString& text);

// A message followed by the words of the failure behind it (what the
// controller's LastLoginFailure says), after a blank line; the message alone
// when there are none.
QString WithFailureCause(const QString& message, const std::string& cause);

// The two halves of ShowMessageBox, for a box that needs more (such as a
// "don't show again" check box): set a box up the shared way, then run it.
void PrepareMessageBox(QMessageBox& box, const QString& text, const QString& title,
                       QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                       QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
int RunMessageBox(QMessageBox& box);

// Answers message boxes instead of a user, for tests: while one lives,
// RunMessageBox hands it the prepared box instead of showing it, and returns
// what it returns (a QMessageBox::StandardButton).
class ScopedMessageBoxAnswer {
public:
    using Answer = std::function<int(QMessageBox& box)>;

    explicit ScopedMessageBoxAnswer(Answer answer);
    ~ScopedMessageBoxAnswer();
    ScopedMessageBoxAnswer(const ScopedMessageBoxAnswer&) = delete;
    ScopedMessageBoxAnswer& operator=(const ScopedMessageBoxAnswer&) = delete;

private:
    Answer previous_;
};

}  // namespace Corvane
