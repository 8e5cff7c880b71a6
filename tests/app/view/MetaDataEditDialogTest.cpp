// The clip metadata dialog over a fake application controller: what it
// shows of the stored metadata, the validation of every field at its edges,
// the message that lists invalid fields, and a save that reaches the
// controller only after the user confirmed.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "app/view/MetaDataEditDialog.h"
#include "tests/app/view/FakeAppController.h"
#include "tests/app/view/ViewFixtures.h"
#include "tests/app/view/ViewTestSupport.h"
#include "tests/support/FakeCloudService.h"

namespace Corvane::test {
namespace {

const char* const kEdits[] = {"ledUserClipName", "ledCreator",  "ledShooter",     "ledPlaceName",
                              "ledLatitude",     "ledAltitude", "ledProgramName", "ledSceneNo",
                              "ledTakeNo",       "ledReporter", "ledPurpose",     "ledObject"};

class MetaDataEditDialogTest : public ::testing::Test {
protected:
    MetaDataEditDialogTest() : english_(QStringLiteral("en")) {}

    std::unique_ptr<MetaDataEditDialog> Open(int shotNum = 42) {
        return std::make_unique<MetaDataEditDialog>(shotNum, controller, nullptr);
    }
    static QLineEdit* Edit(MetaDataEditDialog& dialog, const char* name) {
        QLineEdit* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }
    static void Clear(MetaDataEditDialog& dialog) {
        for (const char* name : kEdits) {
            Edit(dialog, name)->clear();
        }
    }

    FakeAppController controller;

private:
    const ScopedLanguage english_;
};

TEST_F(MetaDataEditDialogTest, ShowsTheStoredFields) {
    const struct {
        const char* name;
        const char* storedAltitude;
        const char* shownAltitude;
    } altitudes[] = {
        {"number with unit", "40m", "+40"},
        {"signed", "+7", "+7"},
        {"zero", "0", "+0"},
        {"negative kept", "-12m", "-12m"},
        {"blanks first", "  8", "+8"},
        {"not a number", "high", "high"},
        {"too large", "99999999999", "99999999999"},
        {"empty", "", ""},
    };
    for (const auto& c : altitudes) {
        controller.shotMetadata = ShotMetadata();
        controller.shotMetadata.userClipName = "Harbour";
        controller.shotMetadata.latitude = "N35.68123";
        controller.shotMetadata.longitude = "E139.76712";
        controller.shotMetadata.altitude = c.storedAltitude;
        controller.shotMetadata.sceneNum = 12;
        controller.shotMetadata.takeNum = 0;
        controller.shotMetadata.target = "Object";
        const auto dialog = Open();
        EXPECT_EQ(Edit(*dialog, "ledAltitude")->text(), QString::fromLatin1(c.shownAltitude)) << c.name;
        EXPECT_EQ(Edit(*dialog, "ledUserClipName")->text(), QStringLiteral("Harbour"));
        EXPECT_EQ(Edit(*dialog, "ledLatitude")->text(), QStringLiteral("N35.68123,E139.76712"));
        EXPECT_EQ(Edit(*dialog, "ledSceneNo")->text(), QStringLiteral("12"));
        EXPECT_EQ(Edit(*dialog, "ledTakeNo")->text(), QString());
        EXPECT_EQ(Edit(*dialog, "ledObject")->text(), QStringLiteral("Object"));
        EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled());
    }

    // One coordinate alone is shown without the comma.
    controller.shotMetadata = ShotMetadata();
    controller.shotMetadata.longitude = "W0.50000";
    EXPECT_EQ(Edit(*Open(), "ledLatitude")->text(), QStringLiteral("W0.50000"));
}

TEST_F(MetaDataEditDialogTest, LoadFailureIsToldAndLeavesOnlyCancel) {
    ShownMessages messages;
    controller.shotMetadataResult = E_FAIL;
    controller.shotMetadata.creator = "not shown";
    const auto dialog = Open();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Failed to get shot metadata."});
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled());
    EXPECT_EQ(Edit(*dialog, "ledCreator")->text(), QString());
}

struct FieldCase {
    const char* edit;
    std::string text;
    bool valid;
    const char* invalidName;  // the field named in the message when invalid
};

std::string Repeat(const char* piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST_F(MetaDataEditDialogTest, ValidatesEachFieldAtItsEdges) {
    const FieldCase cases[] = {
        {"ledUserClipName", Repeat("a", 100), true, "User clip name"},
        {"ledUserClipName", Repeat("a", 101), false, "User clip name"},
        {"ledCreator", Repeat("c", 30), true, "Creator"},
        {"ledCreator", Repeat("c", 31), false, "Creator"},
        {"ledCreator", Repeat("\xE3\x81\x82", 10), true, "Creator"},  // 30 bytes
        {"ledCreator", Repeat("\xE3\x81\x82", 11), false, "Creator"},
        {"ledShooter", Repeat("s", 31), false, "Shooter"},
        {"ledPlaceName", Repeat("\xC3\xA9", 51), false, "Place name"},  // 102 bytes
        {"ledProgramName", Repeat("p", 100), true, "Program name"},
        {"ledReporter", Repeat("r", 31), false, "Reporter"},
        {"ledPurpose", Repeat("u", 101), false, "Purpose"},
        {"ledObject", Repeat("o", 101), false, "Object"},
        {"ledSceneNo", "1", true, "Scene No."},
        {"ledSceneNo", "2147483647", true, "Scene No."},
        {"ledSceneNo", "2147483648", false, "Scene No."},
        {"ledSceneNo", "4294967295", false, "Scene No."},
        {"ledSceneNo", "0", false, "Scene No."},
        {"ledSceneNo", "01", false, "Scene No."},
        {"ledSceneNo", "-1", false, "Scene No."},
        {"ledTakeNo", "2147483647", true, "Take No."},
        {"ledTakeNo", "9999999999", false, "Take No."},
        {"ledAltitude", "123", true, "Altitude"},
        {"ledAltitude", "-12", true, "Altitude"},
        {"ledAltitude", "+999999", true, "Altitude"},
        {"ledAltitude", "0123", false, "Altitude"},
        {"ledAltitude", "+1234567", false, "Altitude"},
        {"ledAltitude", "12m", false, "Altitude"},
        {"ledLatitude", "N90.00000,E180.00000", true, "Latitude"},
        {"ledLatitude", "S0.00000,W0.00000", true, "Latitude"},
        {"ledLatitude", "N89.99999,E179.99999", true, "Latitude"},
        {"ledLatitude", "N90.12345,E0.00000", false, "Latitude"},
        {"ledLatitude", "N91.00000,E0.00000", false, "Latitude"},
        {"ledLatitude", "N35.6812,E0.00000", false, "Latitude"},
        {"ledLatitude", "N0.00000,E180.99999", false, "Longitude"},
        {"ledLatitude", "N0.00000,E181.00000", false, "Longitude"},
        {"ledLatitude", "N0.00000,X10.00000", false, "Longitude"},
    };
    for (const FieldCase& c : cases) {
        const auto dialog = Open();
        Clear(*dialog);
        Edit(*dialog, c.edit)->setText(QString::fromStdString(c.text));
        QString message;
        EXPECT_EQ(dialog->ValidateInput(message), c.valid) << c.edit << " " << c.text;
        if (!c.valid) {
            EXPECT_EQ(message, QStringLiteral("There is a place where an invalid value is entered.\n\n") +
                                   QString::fromLatin1(c.invalidName))
                << c.edit << " " << c.text;
        }
    }
}

TEST_F(MetaDataEditDialogTest, CoordinatesAreRewrittenIntoHemispheresBeforeTheyAreChecked) {
    const struct {
        const char* typed;
        const char* shown;
        const char* message;  // the names after the blank line; empty when valid
    } cases[] = {
        {"-35.6812345, 139.7", "S35.68123,E139.7", "Longitude"},
        {"35.6812345,-139.7671234", "N35.68123,W139.76712", ""},
        {"+0.5,+0.123456", "N0.5,E0.12345", "Latitude"},
        {"N35.00000", "N35.00000", "Latitude, Longitude"},
        {"1.00000,2.00000,3.00000", "1.00000,2.00000,3.00000", "Latitude, Longitude"},
        {",", ",", "Latitude, Longitude"},
    };
    for (const auto& c : cases) {
        const auto dialog = Open();
        Clear(*dialog);
        Edit(*dialog, "ledLatitude")->setText(QString::fromLatin1(c.typed));
        QString message;
        const bool valid = dialog->ValidateInput(message);
        EXPECT_EQ(Edit(*dialog, "ledLatitude")->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(valid, *c.message == '\0') << c.typed;
        if (!valid) {
            EXPECT_TRUE(message.endsWith(QStringLiteral("\n\n") + QString::fromLatin1(c.message)))
                << c.typed << ": " << message.toStdString();
        }
    }
}

TEST_F(MetaDataEditDialogTest, NormalizeCoordinateLeavesOtherTextAlone) {
    const struct {
        const char* text;
        bool isLatitude;
        const char* result;
    } cases[] = {
        {"12.345678", true, "N12.34567"}, {"-12.3", true, "S12.3"}, {"-12.3", false, "W12.3"},
        {"+1234.5", false, "+1234.5"},    {"12", true, "12"},       {"N12.34567", true, "N12.34567"},
        {"012.1", false, "E012.1"},       {" 1.5", true, " 1.5"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        NormalizeCoordinate(text, c.isLatitude);
        EXPECT_EQ(text, c.result) << c.text;
    }
}

TEST_F(MetaDataEditDialogTest, MessageListsInvalidFieldsFourToALine) {
    const auto dialog = Open();
    QString message;
    EXPECT_FALSE(dialog->ValidateInput(message)) << "every edit empty";
    EXPECT_EQ(message, QStringLiteral("Enter your metadata settings."));

    Edit(*dialog, "ledCreator")->setText(QString::fromStdString(Repeat("c", 31)));
    Edit(*dialog, "ledLatitude")->setText(QStringLiteral("north"));
    Edit(*dialog, "ledAltitude")->setText(QStringLiteral("x"));
    Edit(*dialog, "ledSceneNo")->setText(QStringLiteral("0"));
    EXPECT_FALSE(dialog->ValidateInput(message));
    EXPECT_EQ(message, QStringLiteral("There is a place where an invalid value is entered.\n\n"
                                      "Creator, Latitude, Longitude, Altitude\nScene No."));

    Edit(*dialog, "ledSceneNo")->clear();
    EXPECT_FALSE(dialog->ValidateInput(message));
    EXPECT_EQ(message, QStringLiteral("There is a place where an invalid value is entered.\n\n"
                                      "Creator, Latitude, Longitude, Altitude\n"));
}

TEST_F(MetaDataEditDialogTest, OkSavesWhatWasConfirmed) {
    ShownMessages yes(QMessageBox::Yes);
    const auto dialog = Open(42);
    Clear(*dialog);
    Edit(*dialog, "ledUserClipName")->setText(QString::fromUtf8("Harbour \xE3\x81\x82"));
    Edit(*dialog, "ledLatitude")->setText(QStringLiteral("35.6812345,-0.50000"));
    Edit(*dialog, "ledAltitude")->setText(QStringLiteral("123"));
    Edit(*dialog, "ledSceneNo")->setText(QStringLiteral("2147483647"));
    Edit(*dialog, "ledObject")->setText(QStringLiteral("Bridge"));
    dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();

    EXPECT_EQ(yes.Texts(), std::vector<std::string>{"Update the metadata.\nIs it OK?"});
    ASSERT_EQ(controller.savedMetadata.size(), 1u);
    const auto& [shotNum, saved] = controller.savedMetadata[0];
    EXPECT_EQ(shotNum, 42);
    EXPECT_EQ(saved.userClipName, "Harbour \xE3\x81\x82");
    EXPECT_EQ(saved.latitude, "N35.68123");
    EXPECT_EQ(saved.longitude, "W0.50000");
    EXPECT_EQ(saved.altitude, "+123");
    EXPECT_EQ(saved.sceneNum, 2147483647);
    EXPECT_EQ(saved.takeNum, 0);
    EXPECT_EQ(saved.target, "Bridge");
    EXPECT_EQ(saved.creator, "");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(MetaDataEditDialogTest, NothingIsSavedWithoutConfirmationOrWithInvalidInput) {
    {
        ShownMessages no(QMessageBox::No);
        const auto dialog = Open();
        Clear(*dialog);
        Edit(*dialog, "ledAltitude")->setText(QStringLiteral("-12"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        EXPECT_EQ(no.Texts().size(), 1u);
        EXPECT_NE(dialog->result(), QDialog::Accepted);
    }
    {
        ShownMessages messages;
        const auto dialog = Open();
        Clear(*dialog);
        Edit(*dialog, "ledTakeNo")->setText(QStringLiteral("4294967295"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        EXPECT_EQ(messages.Texts(),
                  std::vector<std::string>{"There is a place where an invalid value is entered.\n\nTake No."});
        EXPECT_EQ(Edit(*dialog, "ledTakeNo")->text(), QStringLiteral("4294967295"));
    }
    EXPECT_TRUE(controller.savedMetadata.empty());
}

TEST_F(MetaDataEditDialogTest, RefusedSaveKeepsTheDialogOpen) {
    ShownMessages yes(QMessageBox::Yes);
    controller.saveMetadataResult = E_FAIL;
    const auto dialog = Open();
    Clear(*dialog);
    Edit(*dialog, "ledAltitude")->setText(QStringLiteral("-12"));
    dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    ASSERT_EQ(controller.savedMetadata.size(), 1u);
    EXPECT_EQ(controller.savedMetadata[0].second.altitude, "-12");
    EXPECT_EQ(yes.Texts().back(), "Failed to set shot metadata.");
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Edit(*dialog, "ledAltitude")->text(), QStringLiteral("-12"));
}

// The metadata of every clip of the demo service (the fake cloud service as
// run.sh starts it) passes the dialog's checks as the dialog loads it: a user
// who opens the dialog on a demo shot and presses OK is not told that the
// service's own values are invalid.
TEST_F(MetaDataEditDialogTest, TheDemoServicesMetadataPassesTheChecks) {
    const corvane::test::FakeCloudData demo(corvane::test::FakeCloudService::Options().data);
    for (const corvane::test::FakeShot& shot : demo.shots) {
        for (const corvane::test::FakeClip& clip : shot.clips) {
            SCOPED_TRACE(clip.clipName);
            const corvane::test::FakeClipMetadata& served = clip.metadata;
            ShotMetadata& loaded = controller.shotMetadata;
            loaded = ShotMetadata();
            loaded.userClipName = served.userClipName.value_or("");
            loaded.creator = served.creator.value_or("");
            loaded.shooter = served.shooter.value_or("");
            loaded.place = served.placeName.value_or("");
            loaded.latitude = served.latitude.value_or("");
            loaded.longitude = served.longitude.value_or("");
            loaded.altitude = served.altitude.value_or("");
            loaded.programName = served.programName.value_or("");
            loaded.sceneNum = static_cast<int32_t>(served.sceneNo);
            loaded.takeNum = static_cast<int32_t>(served.takeNo);
            loaded.reporter = served.reporter.value_or("");
            loaded.purpose = served.purpose.value_or("");
            loaded.target = served.object.value_or("");
            const auto dialog = Open();
            QString message;
            EXPECT_TRUE(dialog->ValidateInput(message)) << message.toStdString();
        }
    }
}

}  // namespace
}  // namespace Corvane::test
