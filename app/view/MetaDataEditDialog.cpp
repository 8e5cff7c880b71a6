#include "app/view/MetaDataEditDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "app/core/IAppController.h"
#include "app/core/ShotRecords.h"
#include "app/view/FormStyle.h"
#include "app/view/MessageBox.h"
#include "app/view/WidgetHelpers.h"

namespace Corvane {

namespace {

QString Text(const char* id) { return QCoreApplication::translate("MetaDataEditDialog", id); }
QString CommonText(const char* id) { return QCoreApplication::translate("Common", id); }

// A plain text field: its edit and label, where the form puts them, its
// byte limit in UTF-8 and the metadata field it shows. In the order the
// validation lists invalid fields.
struct TextField {
    const char* editName;
    const char* labelName;
    const char* textId;
    int row;
    int column;
    int maxBytes;
    std::string ShotMetadataUpdateInfo::*updateField;
    std::string ShotMetadata::*metadataField;
};

const TextField kTextFields[] = {
    {"ledUserClipName", "lblUserClipName", "Metadata.UserClipName", 0, 0, 100, &ShotMetadataUpdateInfo::userClipName,
     &ShotMetadata::userClipName},
    {"ledCreator", "lblCreator", "Metadata.Creator", 1, 0, 30, &ShotMetadataUpdateInfo::creator,
     &ShotMetadata::creator},
    {"ledShooter", "lblShooter", "Metadata.Shooter", 2, 0, 30, &ShotMetadataUpdateInfo::shooter,
     &ShotMetadata::shooter},
    {"ledPlaceName", "lblPlaceName", "Metadata.PlaceName", 3, 0, 100, &ShotMetadataUpdateInfo::place,
     &ShotMetadata::place},
    {"ledProgramName", "lblProgramName", "Metadata.ProgramName", 0, 3, 100, &ShotMetadataUpdateInfo::programName,
     &ShotMetadata::programName},
    {"ledReporter", "lblReporter", "Metadata.Reporter", 3, 3, 30, &ShotMetadataUpdateInfo::reporter,
     &ShotMetadata::reporter},
    {"ledPurpose", "lblPurpose", "Metadata.Purpose", 4, 3, 100, &ShotMetadataUpdateInfo::purpose,
     &ShotMetadata::purpose},
    {"ledObject", "lblObject", "Metadata.Object", 5, 3, 100, &ShotMetadataUpdateInfo::target, &ShotMetadata::target},
};

// The scene and take numbers are stored as signed 32-bit values.
constexpr uint64_t kMaxSceneOrTake = std::numeric_limits<int32_t>::max();
constexpr int kNumberEditLength = 10;

// Whether the whole text matches.
bool Matches(const std::string& text, const char* pattern) {
    const QRegularExpression expression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
    return expression.match(QString::fromStdString(text)).hasMatch();
}

// At 90 and 180 degrees only ".00000" stays on the globe.
bool IsValidLatitude(const std::string& text) {
    return Matches(text, R"((N|S)((([0-9]|[1-8][0-9])\.[0-9]{5})|90\.00000))");
}

bool IsValidLongitude(const std::string& text) {
    return Matches(text, R"((W|E)((([0-9]|[1-9][0-9]|1[0-7][0-9])\.[0-9]{5})|180\.00000))");
}

bool IsValidAltitude(const std::string& text) {
    return Matches(text, R"((\+|\-)([0-9]|[1-9][0-9]{1,5}))") || Matches(text, R"(([0-9]|[1-9][0-9]{1,5}))");
}

// A whole decimal number that fits the field.
std::optional<uint64_t> ReadUnsigned(const std::string& text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

bool IsValidSceneOrTake(const std::string& text) {
    if (!Matches(text, "[1-9]|[1-9][0-9]+")) {
        return false;
    }
    const std::optional<uint64_t> value = ReadUnsigned(text);
    return value && *value <= kMaxSceneOrTake;
}

// The stored altitude as the edit shows it: "+<n>" for a leading whole
// number of at least 0, the stored text for anything else.
std::string AltitudeForEdit(const std::string& stored) {
    size_t start = stored.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string::npos) {
        return stored;
    }
    if (stored[start] == '+') {
        ++start;  // from_chars reads "-" only
    }
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(stored.data() + start, stored.data() + stored.size(), value);
    if (error != std::errc() || value < 0) {
        return stored;
    }
    (void)stop;
    return "+" + std::to_string(value);
}

std::string Utf8(const QLineEdit* edit) { return edit->text().toStdString(); }

// The two parts of "latitude,longitude"; none unless there are exactly two.
std::optional<std::pair<QString, QString>> SplitCoordinates(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 2) {
        return std::nullopt;
    }
    return std::make_pair(parts[0], parts[1]);
}

}  // namespace

void NormalizeCoordinate(std::string& text, bool isLatitude) {
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral(R"((\+|\-)?([0-9]{1,3})\.([0-9]+))")));
    const QRegularExpressionMatch parts = decimal.match(QString::fromStdString(text));
    if (!parts.hasMatch()) {
        return;
    }
    const bool negative = parts.captured(1) == QStringLiteral("-");
    const char letter = isLatitude ? (negative ? 'S' : 'N') : (negative ? 'W' : 'E');
    text = letter + parts.captured(2).toStdString() + "." + parts.captured(3).left(5).toStdString();
}

MetaDataEditDialog::MetaDataEditDialog(int shotNum, IAppController& controller, QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      shotNum_(shotNum),
      controller_(controller) {
    BuildForm();
    TranslateTexts();
    resize(800, 500);
    if (QWidget* active = QApplication::activeWindow()) {
        setPalette(active->palette());
    }
    // Enter in an edit must not press OK.
    for (QPushButton* button : {okButton_, cancelButton_}) {
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    connect(okButton_, &QPushButton::clicked, this, &MetaDataEditDialog::OnOkClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    if (!LoadMetadata()) {
        ShowErrorMessage(this, Text("Message.MetadataLoadError"));
        okButton_->setEnabled(false);
    }
}

void MetaDataEditDialog::BuildForm() {
    setObjectName(QStringLiteral("MetaDataEditDialog"));
    setWindowModality(Qt::WindowModal);
    setStyleSheet(MakeFormStyleSheet(objectName(), QStringLiteral("btnOK")) +
                  QStringLiteral("QLineEdit { height: 26px; color: white; background: #1A1A1A; border: 1px solid "
                                 "#333333; border-color: #333333 #333333 #808080 #333333; border-radius: 4px; }"));

    auto* outer = NewNamed<QGridLayout>("gridLayout_2", this);
    outer->setSizeConstraint(QLayout::SetMinAndMaxSize);
    auto* grid = NewNamed<QGridLayout>("gridLayout", nullptr);
    grid->setSizeConstraint(QLayout::SetMinAndMaxSize);
    grid->setVerticalSpacing(20);
    outer->addLayout(grid, 0, 0);
    outer->setRowStretch(0, 100);
    outer->setRowStretch(1, 1);

    const auto addEdit = [this, grid](const char* editName, const char* labelName, int row, int column) {
        grid->addWidget(NewNamed<QLabel>(labelName, this), row, column);
        auto* edit = NewNamed<QLineEdit>(editName, this);
        grid->addWidget(edit, row, column + 1);
        return edit;
    };
    QLineEdit** textEdits[] = {&userClipNameEdit_, &creatorEdit_,  &shooterEdit_, &placeNameEdit_,
                               &programNameEdit_,  &reporterEdit_, &purposeEdit_, &objectEdit_};
    for (size_t i = 0; i < std::size(kTextFields); ++i) {
        const TextField& field = kTextFields[i];
        *textEdits[i] = addEdit(field.editName, field.labelName, field.row, field.column);
    }
    coordinatesEdit_ = addEdit("ledLatitude", "lblLatitude", 4, 0);
    altitudeEdit_ = addEdit("ledAltitude", "lblAlititude", 5, 0);
    sceneNoEdit_ = addEdit("ledSceneNo", "lblSceneNo", 1, 3);
    takeNoEdit_ = addEdit("ledTakeNo", "lblTakeNo", 2, 3);
    sceneNoEdit_->setMaxLength(kNumberEditLength);
    takeNoEdit_->setMaxLength(kNumberEditLength);
    grid->addItem(new QSpacerItem(25, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 2);

    auto* buttons = NewNamed<QHBoxLayout>("horizontalLayout", nullptr);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton_ = NewNamed<QPushButton>("btnOK", this);
    okButton_->setMinimumSize(89, 32);
    okButton_->setStyleSheet(QStringLiteral(":disable{ color: gray }"));
    cancelButton_ = NewNamed<QPushButton>("btnCancel", this);
    cancelButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    cancelButton_->setMinimumSize(89, 32);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    outer->addLayout(buttons, 1, 0);

    QWidget* const tabOrder[] = {userClipNameEdit_, creatorEdit_,     shooterEdit_, placeNameEdit_, coordinatesEdit_,
                                 altitudeEdit_,     programNameEdit_, sceneNoEdit_, takeNoEdit_,    reporterEdit_,
                                 purposeEdit_,      objectEdit_,      okButton_,    cancelButton_};
    for (size_t i = 1; i < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
}

void MetaDataEditDialog::TranslateTexts() {
    setWindowTitle(Text("WindowTitle"));
    for (const TextField& field : kTextFields) {
        findChild<QLabel*>(QString::fromLatin1(field.labelName))->setText(Text(field.textId));
    }
    findChild<QLabel*>(QStringLiteral("lblLatitude"))
        ->setText(Text("Metadata.Latitude") + QStringLiteral(",") + Text("Metadata.Longitude"));
    findChild<QLabel*>(QStringLiteral("lblAlititude"))->setText(Text("Metadata.Altitude"));
    findChild<QLabel*>(QStringLiteral("lblSceneNo"))->setText(Text("Metadata.SceneNo"));
    findChild<QLabel*>(QStringLiteral("lblTakeNo"))->setText(Text("Metadata.TakeNo"));
    okButton_->setText(CommonText("OK"));
    cancelButton_->setText(CommonText("Cancel"));
}

bool MetaDataEditDialog::LoadMetadata() {
    ShotMetadata metadata;
    if (controller_.GetShotMetadata(shotNum_, &metadata) != S_OK) {
        return false;
    }
    for (const TextField& field : kTextFields) {
        findChild<QLineEdit*>(QString::fromLatin1(field.editName))
            ->setText(QString::fromStdString(metadata.*field.metadataField));
    }
    const char* separator = !metadata.latitude.empty() && !metadata.longitude.empty() ? "," : "";
    coordinatesEdit_->setText(QString::fromStdString(metadata.latitude + separator + metadata.longitude));
    altitudeEdit_->setText(QString::fromStdString(AltitudeForEdit(metadata.altitude)));
    const auto number = [](int32_t value) { return value == 0 ? QString() : QString::number(value); };
    sceneNoEdit_->setText(number(metadata.sceneNum));
    takeNoEdit_->setText(number(metadata.takeNum));
    return true;
}

bool MetaDataEditDialog::ValidateInput(QString& message) {
    const QList<QLineEdit*> edits = findChildren<QLineEdit*>();
    if (std::all_of(edits.begin(), edits.end(), [](const QLineEdit* edit) { return edit->text().isEmpty(); })) {
        message = Text("Message.MetadataInputNone");
        return false;
    }

    std::vector<const char*> invalid;
    for (const TextField& field : kTextFields) {
        if (findChild<QLineEdit*>(QString::fromLatin1(field.editName))->text().toUtf8().size() > field.maxBytes) {
            invalid.push_back(field.textId);
        }
    }
    if (!coordinatesEdit_->text().isEmpty()) {
        const auto parts = SplitCoordinates(coordinatesEdit_->text());
        if (!parts) {
            invalid.push_back("Metadata.Latitude");
            invalid.push_back("Metadata.Longitude");
        } else {
            std::string latitude = parts->first.trimmed().toStdString();
            std::string longitude = parts->second.trimmed().toStdString();
            NormalizeCoordinate(latitude, true);
            NormalizeCoordinate(longitude, false);
            coordinatesEdit_->setText(QString::fromStdString(latitude + "," + longitude));
            if (!IsValidLatitude(latitude)) {
                invalid.push_back("Metadata.Latitude");
            }
            if (!IsValidLongitude(longitude)) {
                invalid.push_back("Metadata.Longitude");
            }
        }
    }
    if (!altitudeEdit_->text().isEmpty() && !IsValidAltitude(Utf8(altitudeEdit_))) {
        invalid.push_back("Metadata.Altitude");
    }
    if (!sceneNoEdit_->text().isEmpty() && !IsValidSceneOrTake(Utf8(sceneNoEdit_))) {
        invalid.push_back("Metadata.SceneNo");
    }
    if (!takeNoEdit_->text().isEmpty() && !IsValidSceneOrTake(Utf8(takeNoEdit_))) {
        invalid.push_back("Metadata.TakeNo");
    }
    if (invalid.empty()) {
        return true;
    }

    // The field names, four to a line.
    message = Text("Message.MetadataInputError") + QStringLiteral("\n\n");
    for (size_t i = 0; i < invalid.size(); ++i) {
        message += Text(invalid[i]);
        if (i % 4 == 3) {
            message += QLatin1Char('\n');
        } else if (i + 1 < invalid.size()) {
            message += QStringLiteral(", ");
        }
    }
    return false;
}

bool MetaDataEditDialog::SaveMetadata() {
    ShotMetadataUpdateInfo update;
    for (const TextField& field : kTextFields) {
        update.*field.updateField = Utf8(findChild<QLineEdit*>(QString::fromLatin1(field.editName)));
    }
    if (const auto parts = SplitCoordinates(coordinatesEdit_->text())) {
        update.latitude = parts->first.toStdString();
        update.longitude = parts->second.toStdString();
    }
    const std::string altitude = Utf8(altitudeEdit_);
    if (!altitude.empty()) {
        const bool signedText = altitude[0] == '+' || altitude[0] == '-';
        update.altitude = signedText ? altitude : "+" + std::to_string(ReadUnsigned(altitude).value_or(0));
    }
    // Validated before, so the bound only guards a call without validation.
    const auto number = [](const QLineEdit* edit) {
        return static_cast<int32_t>(std::min(ReadUnsigned(Utf8(edit)).value_or(0), kMaxSceneOrTake));
    };
    update.sceneNum = number(sceneNoEdit_);
    update.takeNum = number(takeNoEdit_);
    return controller_.SetShotMetadata(shotNum_, update) == S_OK;
}

void MetaDataEditDialog::OnOkClicked() {
    QString message;
    if (!ValidateInput(message)) {
        ShowErrorMessage(this, message);
        return;
    }
    if (ShowMessageBox(this, Text("Message.MetadataUpdateConfirm"), CommonText("Confirmation"),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::NoIcon) != QMessageBox::Yes) {
        return;
    }
    if (!SaveMetadata()) {
        ShowErrorMessage(this, Text("Message.MetadataSaveError"));
        return;
    }
    accept();
}

}  // namespace Corvane
