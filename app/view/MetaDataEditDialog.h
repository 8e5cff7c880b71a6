#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

class QLineEdit;
class QPushButton;

namespace Corvane {

class IAppController;

// Rewrites decimal degrees ("-35.6812345") into hemisphere notation
// ("S35.68123"): the letter, the degrees as typed and at most five fraction
// digits. Any other text is left as it is.
void NormalizeCoordinate(std::string& text, bool isLatitude);

// Edits the thirteen user fields of one shot's clip metadata. It loads them
// from the application controller when it is made, checks every field and
// asks before it saves. GUI thread only; the controller is called
// synchronously.
class MetaDataEditDialog : public QDialog {
    Q_OBJECT

public:
    // controller is not owned and outlives the dialog.
    MetaDataEditDialog(int shotNum, IAppController& controller, QWidget* parent);

    // OK: validate, confirm, save; closes only after a save that succeeded.
    void OnOkClicked();
    // Fills the edits from the controller; false, and nothing filled, when it fails.
    bool LoadMetadata();
    // True when every field is valid; otherwise message names the invalid
    // fields. Writes normalized coordinates back into their edit.
    bool ValidateInput(QString& message);
    // Sends the edits to the controller; true when it took them.
    bool SaveMetadata();

private:
    void BuildForm();
    void TranslateTexts();

    const int shotNum_;
    IAppController& controller_;

    QLineEdit* userClipNameEdit_ = nullptr;
    QLineEdit* creatorEdit_ = nullptr;
    QLineEdit* shooterEdit_ = nullptr;
    QLineEdit* placeNameEdit_ = nullptr;
    QLineEdit* coordinatesEdit_ = nullptr;
    QLineEdit* altitudeEdit_ = nullptr;
    QLineEdit* programNameEdit_ = nullptr;
    QLineEdit* sceneNoEdit_ = nullptr;
    QLineEdit* takeNoEdit_ = nullptr;
    QLineEdit* reporterEdit_ = nullptr;
    QLineEdit* purposeEdit_ = nullptr;
    QLineEdit* objectEdit_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace Corvane
