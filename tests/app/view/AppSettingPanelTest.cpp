// The application settings panel: loading from the configuration, the rule
// that keeps the three folder levels apart, Apply (its checks, what it saves
// and hands the controller, the controller's refusal), the database clears,
// and "All Clear" through the real application controller.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/AppController.h"
#include "app/core/AppResultCodes.h"
#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "app/view/AppSettingPanel.h"
#include "framework/Quenna.h"
#include "framework/db/DbInterfaces.h"
#include "model/CorvaneModel.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/view/ViewFixtures.h"
#include "tests/app/view/ViewTestSupport.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ThreadTestSupport.h"

namespace Corvane::test {
namespace {

using quenna::ComPtr;
using quenna::config::ConfigurationHelper;

// The tests compare these texts whole, line breaks included, in the English that the fixture sets.
// A changed wording in the panel has to be changed here too.
constexpr char kDownloadRunningApply[] =
    "Cannot be set because the download is in progress.\nPlease stop the download and then set it again.";
constexpr char kDownloadRunningDelete[] =
    "It cannot be deleted because the download is in progress.\nPlease stop the download and try again.";
constexpr char kBlankFolder[] = "Application infomation is Empty.\nPlease Check Text Box.";
constexpr char kStartAfterEnd[] = "The start date is set later than the end date.";
constexpr char kInvalidName[] = "The input character in Specified Name is invalid.\nPlease Check Text Box.";
constexpr char kClearAll[] = "Delete all the data in the database.\nIs it OK?";
constexpr char kClearRange[] = "Deletes the specified range of data in the database.\nIs it OK?";

// Reads through the shared ConfigurationHelper instance, so it sees the value that the running
// configuration holds and not what was last saved to the file.
int32_t Number(const char* key) {
    return ConfigurationHelper::GetValue<int32_t>(ConfigurationHelper::Instance().GetConfiguration(), key);
}

// The panel in a window over the fake controller, or over the one given.
class AppSettingPanelView {
public:
    // Looks a control up by its object name in the panel, so Open must have been called before.
    // findChild answers null when no child has both the name and the type.
    template <class Widget>
    Widget* Find(const char* name) {
        return Panel().findChild<Widget*>(QString::fromLatin1(name));
    }
    // level runs from 1 to 3, giving cbSaveDirLv1 to cbSaveDirLv3.
    QComboBox* Level(int level) { return Find<QComboBox>(("cbSaveDirLv" + std::to_string(level)).c_str()); }
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }

    // english_ is declared before view_, so the language is in place before the view is built.
    // Without a controller argument the panel works on the harness's fake one.
    explicit AppSettingPanelView(IAppController* appController = nullptr)
        : english_(QStringLiteral("en")), view_(CreatePlainPanel, appController) {
        TestConfiguration& configuration = view_.configuration;
        // Values that the controls offer, with a different folder on each level. The panel reads
        // them when it opens, so a test that needs others sets them before Open.
        configuration.Set(ConfigKey::DownloadIsDirectoryPathEnabled, true);
        configuration.Set(ConfigKey::DownloadDirectoryPath, "/videos/downloads");
        configuration.Set(ConfigKey::DownloadDirectoryNameLevel1, "date");
        configuration.Set(ConfigKey::DownloadDirectoryNameLevel2, "author");
        configuration.Set(ConfigKey::DownloadDirectoryNameLevel3, "device");
        configuration.Set(ConfigKey::MonitoringInterval, 300);
        configuration.Set(ConfigKey::ParallelDownloadClips, 2);
        configuration.Set(ConfigKey::AutoDownloadIsEnabled, true);
        configuration.Set(ConfigKey::AutoDownloadStartDate, "2024/03/01");
        configuration.Set(ConfigKey::AutoDownloadEndDate, "2024/03/31");
        // The configuration counts the rules from 0 and the settings handed to the controller from
        // 1: the 2 stored here arrives there as 3.
        configuration.Set(ConfigKey::ClipCombineFileNameRule, 2);
        configuration.Set(ConfigKey::ClipCombineSpecifiedName, "evening-news");
        configuration.Set(ConfigKey::TranscodeFormat, "MP4");
    }

    // The panel alone, shown as the main window shows it (which activates it):
    // the window around it costs a Qt Quick scene each.
    AppSettingPanel& Open() {
        // A second call replaces the panel with a new one that loads everything again. It has no
        // parent, so panel_ alone owns it.
        panel_ = std::make_unique<AppSettingPanel>(&view_.View(), nullptr);
        panel_->show();
        panel_->Activate();
        return *panel_;
    }
    AppSettingPanel& Panel() { return *panel_; }

    // Combo box indices: 0 None, 1 date, 2 author, 3 device.
    std::vector<int> Levels() { return {Level(1)->currentIndex(), Level(2)->currentIndex(), Level(3)->currentIndex()}; }
    std::vector<bool> LevelsEnabled() {
        return {Level(1)->isEnabled(), Level(2)->isEnabled(), Level(3)->isEnabled()};
    }

    const ScopedLanguage english_;
    ViewHarness view_;
    // Declared last and so destroyed first, while the view and the controller it works with still
    // exist.
    std::unique_ptr<AppSettingPanel> panel_;
};

// The helper class is kept apart from the gtest fixture so that the "All Clear" test below can
// create one itself over the real controller.
class AppSettingPanelTest : public ::testing::Test, public AppSettingPanelView {};

TEST_F(AppSettingPanelTest, LoadsTheConfigurationAndHandsItToTheController) {
    Open();
    EXPECT_TRUE(Find<QCheckBox>("downloadFolderCheckBox")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("downloadFolderTextEdit")->text(), QStringLiteral("/videos/downloads"));
    EXPECT_EQ(Levels(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(LevelsEnabled(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Find<QComboBox>("monitoringIntervalComboBox")->currentText(), QStringLiteral("300"));
    EXPECT_EQ(Find<QComboBox>("threadNumberComboBox")->currentText(), QStringLiteral("2"));
    EXPECT_TRUE(Find<QRadioButton>("autoDownloadEnableRadioButton")->isChecked());
    // Auto-download is on, but the start date's check box is not ticked, and that alone keeps the
    // edit disabled.
    EXPECT_FALSE(Find<QDateEdit>("autoDownloadStartDateEdit")->isEnabled());
    EXPECT_EQ(Find<QDateEdit>("autoDownloadEndDateEdit")->date(), QDate(2024, 3, 31));
    EXPECT_TRUE(Find<QRadioButton>("specifiedNameRadioButton")->isChecked());
    EXPECT_TRUE(Find<QLineEdit>("specifiedNameTextEdit")->isEnabled());

    // At construction and at each showing.
    ASSERT_EQ(view_.controller.applicationSettings.size(), 2u);
    // The later of the two hand-overs, the one made by Activate.
    const ApplicationSettings& sent = view_.controller.applicationSettings.back();
    EXPECT_EQ(sent.downloadDirectoryPath, "/videos/downloads");
    EXPECT_EQ(sent.directoryNameLevel2, "author");
    EXPECT_EQ(sent.fileNameRule, 3);
    EXPECT_EQ(sent.transcodeFormat, 2);
    // A bound that is not in use is sent with year 0, although the configuration holds 2024/03/01
    // for it.
    EXPECT_EQ(sent.startDate.year, 0);  // its check box is off
}

TEST_F(AppSettingPanelTest, StartAndEndDateEditsAreAsWideAndEveryComboEntryFitsInBothLanguages) {
    // Widths depend on the font, so the texts are measured in the program's own.
    const ScopedProgramFont programFont;
    for (const char* code : {"en", "ja"}) {
        SCOPED_TRACE(code);
        const ScopedLanguage language(QString::fromLatin1(code));
        // A new panel for each language, built while that language is set.
        AppSettingPanel& panel = Open();
        // The layout gives the controls their final widths once the window is shown, so nothing is
        // measured before that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        EXPECT_EQ(Find<QDateEdit>("autoDownloadStartDateEdit")->width(),
                  Find<QDateEdit>("autoDownloadEndDateEdit")->width());
        EXPECT_EQ(ClippedTexts(panel), QStringList());
    }
}

TEST_F(AppSettingPanelTest, LoadingReplacesWhatTheControlsDoNotOffer) {
    // Keys are compared with their case: "Date" is not "date" and loads as None.
    view_.configuration.Set(ConfigKey::DownloadDirectoryNameLevel1, "Date");
    // 45 and 7 are not among the entries, so the boxes fall back to 10 and 1.
    view_.configuration.Set(ConfigKey::MonitoringInterval, 45);
    view_.configuration.Set(ConfigKey::ParallelDownloadClips, 7);
    view_.configuration.Set(ConfigKey::AutoDownloadStartDate, "");
    // Dates are read with slashes. The dashes here, like the empty text above, give today's date.
    view_.configuration.Set(ConfigKey::AutoDownloadEndDate, "2024-03-31");
    view_.configuration.Set(ConfigKey::DownloadIsDirectoryPathEnabled, false);
    Open();
    EXPECT_EQ(Level(1)->currentIndex(), 0);
    EXPECT_EQ(Find<QComboBox>("monitoringIntervalComboBox")->currentText(), QStringLiteral("10"));
    EXPECT_EQ(Find<QComboBox>("threadNumberComboBox")->currentText(), QStringLiteral("1"));
    // The replacement also goes back into the configuration, which no longer holds the 7.
    EXPECT_EQ(Number(ConfigKey::ParallelDownloadClips), 1);
    EXPECT_EQ(Find<QDateEdit>("autoDownloadStartDateEdit")->date(), QDate::currentDate());
    EXPECT_EQ(Find<QDateEdit>("autoDownloadEndDateEdit")->date(), QDate::currentDate());
    // With the folder switched off, everything that belongs to it is disabled, all three levels
    // included.
    for (const char* name : {"downloadFolderTextEdit", "downloadFolderSelectButton", "cbSaveDirLv1", "cbSaveDirLv2",
                             "cbSaveDirLv3"}) {
        EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
    }
}

TEST_F(AppSettingPanelTest, AKeyThatCannotBeReadChangesNoControl) {
    Open();
    Find<QLineEdit>("specifiedNameTextEdit")->setText(QStringLiteral("edited"));
    // This key can be read and has a new value, while the next one is missing. The old path must
    // still show afterwards, so the panel may not fill any control before it has read all keys.
    view_.configuration.Set(ConfigKey::DownloadDirectoryPath, "/elsewhere");
    view_.configuration.Remove(ConfigKey::IsDisplayLocation);
    const ShownMessages messages;
    Panel().Activate();
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(Find<QLineEdit>("downloadFolderTextEdit")->text(), QStringLiteral("/videos/downloads"));
    // The edit not yet applied survives as well: a failed load does not set the control back to
    // the configured "evening-news".
    EXPECT_EQ(Find<QLineEdit>("specifiedNameTextEdit")->text(), QStringLiteral("edited"));
}

// One choice by the user, with the state before and after it. configured holds configuration keys
// and levels holds combo indices, so {2, 1, 3} means author, date, device.
struct LevelCase {
    const char* name;
    const char* configured[3];
    int level;   // the box the user changes
    int choice;  // 0 None, 1 date, 2 author, 3 device
    std::vector<int> levels;
    std::vector<bool> enabled;
};

class LevelSwapTest : public AppSettingPanelTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelSwapTest, NoFolderShowsTwice) {
    const LevelCase& c = GetParam();
    view_.configuration.Set(ConfigKey::DownloadDirectoryNameLevel1, c.configured[0]);
    view_.configuration.Set(ConfigKey::DownloadDirectoryNameLevel2, c.configured[1]);
    view_.configuration.Set(ConfigKey::DownloadDirectoryNameLevel3, c.configured[2]);
    Open();
    // Setting the index emits the same change signal as a choice by the user, but only if the
    // index really changes. A new case must therefore choose something other than the configured
    // folder.
    Level(c.level)->setCurrentIndex(c.choice);
    EXPECT_EQ(Levels(), c.levels);
    EXPECT_EQ(LevelsEnabled(), c.enabled);

    // What the panel saves is what it shows.
    view_.controller.downloadRunning = false;
    Click("applyButton");
    // Indexed by combo position. None is saved as "none", so an unknown key such as "AUTHOR" is
    // replaced in the configuration once the user applies.
    const char* const keys[] = {"none", "date", "author", "device"};
    EXPECT_EQ(view_.configuration.Text(ConfigKey::DownloadDirectoryNameLevel1), keys[c.levels[0]]);
    EXPECT_EQ(view_.configuration.Text(ConfigKey::DownloadDirectoryNameLevel2), keys[c.levels[1]]);
    EXPECT_EQ(view_.configuration.Text(ConfigKey::DownloadDirectoryNameLevel3), keys[c.levels[2]]);
}

// A level that takes another's folder gives its own in exchange: author chosen on level 1 turns
// {1, 2, 3} into {2, 1, 3}. If it had None to give, the other level gets a folder not in use: with
// date, author, none, author chosen on level 3 leaves device for level 2, so {1, 3, 2}. None
// clears all levels below, and a level is enabled only while the one above it holds a folder.
const LevelCase kLevelCases[] = {
    {"FirstTakesTheSecondsFolder", {"date", "author", "device"}, 1, 2, {2, 1, 3}, {true, true, true}},
    {"FirstNoneClearsTheOthers", {"date", "author", "device"}, 1, 0, {0, 0, 0}, {true, false, false}},
    {"SecondAfterNoneTakesAnUnusedFolder", {"date", "none", "none"}, 2, 1, {2, 1, 0}, {true, true, true}},
    {"SecondNoneClearsTheThird", {"date", "author", "device"}, 2, 0, {1, 0, 0}, {true, true, false}},
    {"ThirdSwapsWithTheFirst", {"date", "author", "device"}, 3, 1, {3, 2, 1}, {true, true, true}},
    {"ThirdAfterNoneTakesAnUnusedFolder", {"date", "author", "none"}, 3, 2, {1, 3, 2}, {true, true, true}},
    {"UnknownKeysShowNone", {"Date", "AUTHOR", ""}, 1, 3, {3, 0, 0}, {true, true, false}},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Choices, LevelSwapTest, ::testing::ValuesIn(kLevelCases),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// arrange runs on the open panel, after the edit common to all cases and before the click on
// Apply. An empty messages list means that no message box may appear.
struct ApplyCase {
    const char* name;
    std::function<void(AppSettingPanelTest&, FakeAppController&)> arrange;
    std::vector<std::string> messages;
    bool saved;      // the configuration and the user file hold the edit
    // Also true when the controller refuses: the fake records the call whatever result it gives.
    bool handedOver;  // Apply handed the settings to the controller
};

class ApplyTest : public AppSettingPanelTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyTest, SavesAndHandsOverOnlyValidSettings) {
    const ApplyCase& c = GetParam();
    Open();
    // Index 3 is 600, against the 300 configured. This edit and the check box below are made in
    // every case, so old values after Apply show that nothing was saved.
    Find<QComboBox>("monitoringIntervalComboBox")->setCurrentIndex(3);
    Find<QCheckBox>("clipConnectCheckBox")->click();
    c.arrange(*this, view_.controller);
    // Opening the panel has already handed settings over, so only the difference from here on
    // counts for Apply.
    const size_t before = view_.controller.applicationSettings.size();
    const ShownMessages messages;

    Click("applyButton");

    EXPECT_EQ(messages.Texts(), c.messages);
    EXPECT_EQ(Number(ConfigKey::MonitoringInterval), c.saved ? 600 : 300);
    EXPECT_EQ(view_.configuration.Flag(ConfigKey::ClipCombineIsAutoCombine), c.saved);
    // One save for an accepted Apply and none for a rejected one, so a rejected edit never reaches
    // the file.
    EXPECT_EQ(view_.configuration.SaveCount(), c.saved ? 1 : 0);
    if (c.saved) {
        EXPECT_TRUE(view_.configuration.SavedFlag(ConfigKey::ClipCombineIsAutoCombine));
        EXPECT_EQ(view_.configuration.SavedText(ConfigKey::ClipCombineSpecifiedName),
                  view_.configuration.Text(ConfigKey::ClipCombineSpecifiedName));
    }
    // Has to stop the test on failure, since back() below would otherwise look at an older
    // hand-over or at an empty list.
    ASSERT_EQ(view_.controller.applicationSettings.size(), before + (c.handedOver ? 1 : 0));
    if (c.handedOver) {
        EXPECT_EQ(view_.controller.applicationSettings.back().monitoringInterval, 600);
        EXPECT_TRUE(view_.controller.applicationSettings.back().isAutoCombine);
    }
}

// Ticks both boxes as well, because an unticked date does not count as a bound.
void SetDates(AppSettingPanelTest& t, QDate start, QDate end) {
    t.Find<QCheckBox>("autoDownloadStartDateCheckBox")->setChecked(true);
    t.Find<QCheckBox>("autoDownloadEndDateCheckBox")->setChecked(true);
    t.Find<QDateEdit>("autoDownloadStartDateEdit")->setDate(start);
    t.Find<QDateEdit>("autoDownloadEndDateEdit")->setDate(end);
}

// Selects the naming rule and fills in the name whatever the rule is, which lets a case leave a
// bad name under a rule that does not use it.
void Name(AppSettingPanelTest& t, const char* radio, const char* name) {
    t.Find<QRadioButton>(radio)->click();
    t.Find<QLineEdit>("specifiedNameTextEdit")->setText(QString::fromUtf8(name));
}

// The rules that the cases pin down: a running download stops Apply before anything is saved; a
// blank folder is an error even while the folder is off; the order of the dates matters only with
// auto-download on, and equal dates are valid; the name is checked only under the specified-name
// rule.
const ApplyCase kApplyCases[] = {
    {"Stopped", [](AppSettingPanelTest&, FakeAppController&) {}, {}, true, true},
    {"DownloadRunning", [](AppSettingPanelTest&, FakeAppController& c) { c.downloadRunning = true; },
     {kDownloadRunningApply}, false, false},
    // The download started between the check and the hand-over: the
    // settings are saved for later and the user is told.
    {"RefusedByTheController",
     [](AppSettingPanelTest&, FakeAppController& c) { c.setApplicationSettingsResult = CORVANE_E_WRONG_STATE; },
     {kDownloadRunningApply}, true, true},
    {"EveryProblemAtOnce",
     [](AppSettingPanelTest& t, FakeAppController&) {
         // Three faults at once give a single message box, with the texts in the order folder,
         // dates, name and a blank line between them.
         t.Find<QLineEdit>("downloadFolderTextEdit")->clear();
         SetDates(t, QDate(2024, 3, 2), QDate(2024, 3, 1));
         Name(t, "specifiedNameRadioButton", "");
     },
     {std::string(kBlankFolder) + "\n\n" + kStartAfterEnd + "\n\n" + kInvalidName}, false, false},
    {"BlankFolderWhileTheFolderIsOff",
     [](AppSettingPanelTest& t, FakeAppController&) {
         // Cleared first and switched off afterwards. The blank path still counts as an error.
         t.Find<QLineEdit>("downloadFolderTextEdit")->clear();
         t.Find<QCheckBox>("downloadFolderCheckBox")->click();
     },
     {kBlankFolder}, false, false},
    {"EqualDates", [](AppSettingPanelTest& t, FakeAppController&) { SetDates(t, QDate(2024, 3, 2), QDate(2024, 3, 2)); },
     {}, true, true},
    {"LaterStartWithoutAutoDownload",
     [](AppSettingPanelTest& t, FakeAppController&) {
         // The same dates as in the failing case above, but with auto-download turned off they are
         // accepted.
         SetDates(t, QDate(2024, 3, 2), QDate(2024, 3, 1));
         t.Find<QRadioButton>("autoDownloadDisableRadioButton")->click();
     },
     {}, true, true},
    {"NameWithColon", [](AppSettingPanelTest& t, FakeAppController&) { Name(t, "specifiedNameRadioButton", "a:b"); },
     {kInvalidName}, false, false},
    {"NameWithDot", [](AppSettingPanelTest& t, FakeAppController&) { Name(t, "specifiedNameRadioButton", ".news"); },
     {kInvalidName}, false, false},
    {"NameWithPipe", [](AppSettingPanelTest& t, FakeAppController&) { Name(t, "specifiedNameRadioButton", "a|b"); },
     {kInvalidName}, false, false},
    {"BadNameUnderAnotherRule",
     [](AppSettingPanelTest& t, FakeAppController&) { Name(t, "fileNameRadioButton", ".a:b"); }, {}, true, true},
    {"UnicodeName", [](AppSettingPanelTest& t, FakeAppController&) {
         // Written as UTF-8 bytes, which Name decodes. Characters outside ASCII are valid; the
         // check turns down particular ones such as the colon, the pipe and a leading dot.
         Name(t, "specifiedNameRadioButton", "\xE5\xA4\x95\xE5\x88\x8A");
     }, {}, true, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ApplyTest, ::testing::ValuesIn(kApplyCases),
                         [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

TEST_F(AppSettingPanelTest, ApplyWritesEveryControlToItsKey) {
    Open();
    Find<QRadioButton>("userCllipNameRadioButton")->click();
    Find<QCheckBox>("autoDownloadStartDateCheckBox")->click();
    // A leap day, so the date has to survive the way through the control and the text format as a
    // real date.
    Find<QDateEdit>("autoDownloadStartDateEdit")->setDate(QDate(2024, 2, 29));
    Find<QCheckBox>("cbIsGetGPS")->click();
    // Index 2 stands for 3 clips in parallel.
    Find<QComboBox>("threadNumberComboBox")->setCurrentIndex(2);
    Find<QRadioButton>("autoDownloadDisableRadioButton")->click();
    Click("applyButton");

    EXPECT_EQ(Number(ConfigKey::ClipCombineFileNameRule), 1);
    EXPECT_EQ(Number(ConfigKey::ParallelDownloadClips), 3);
    EXPECT_TRUE(view_.configuration.Flag(ConfigKey::AutoDownloadIsStartDateEnabled));
    EXPECT_EQ(view_.configuration.SavedText(ConfigKey::AutoDownloadStartDate), "2024/02/29");
    // The end date is saved although its box is not ticked, so it is still there when the user
    // ticks it later. The controller gets year 0 for it, as checked below.
    EXPECT_EQ(view_.configuration.SavedText(ConfigKey::AutoDownloadEndDate), "2024/03/31");
    EXPECT_TRUE(view_.configuration.SavedFlag(ConfigKey::IsDisplayLocation));
    EXPECT_FALSE(view_.configuration.SavedFlag(ConfigKey::AutoDownloadIsEnabled));
    const ApplicationSettings& sent = view_.controller.applicationSettings.back();
    // Rule 1 in the configuration is 2 for the controller.
    EXPECT_EQ(sent.fileNameRule, 2);
    // The ticked start date is sent even though auto-download has just been turned off.
    EXPECT_EQ(sent.startDate.year, 2024);
    EXPECT_EQ(sent.startDate.day, 29);
    EXPECT_EQ(sent.endDate.year, 0);
}

// start and end say whether the date's box is ticked. A case sets either question or error: an
// error takes the place of the question, so nothing can be confirmed.
struct ClearCase {
    const char* name;
    const char* button;
    bool start;
    bool end;
    QDate startDate;
    QDate endDate;
    std::string question;  // empty: none asked
    std::string error;     // empty: none
};

class DatabaseClearTest : public AppSettingPanelTest, public ::testing::WithParamInterface<ClearCase> {};

// Answered No, nothing is cleared; answered Yes, the bounds of the ticked dates.
TEST_P(DatabaseClearTest, AsksAndClearsTheChosenRange) {
    const ClearCase& c = GetParam();
    Open();
    Find<QCheckBox>("autoDownloadStartDateCheckBox")->setChecked(c.start);
    Find<QCheckBox>("autoDownloadEndDateCheckBox")->setChecked(c.end);
    Find<QDateEdit>("autoDownloadStartDateEdit")->setDate(c.startDate);
    Find<QDateEdit>("autoDownloadEndDateEdit")->setDate(c.endDate);
    {
        // In a block of its own, so that the object answering No is gone before the one answering
        // Yes is created.
        const ShownMessages no(QMessageBox::No);
        Click(c.button);
        ASSERT_EQ(no.Messages().size(), 1u);
        EXPECT_EQ(no.Messages()[0].text, c.error.empty() ? c.question : c.error);
        if (c.error.empty()) {
            EXPECT_EQ(no.Messages()[0].title, "Confirmation");
        }
    }
    EXPECT_TRUE(view_.controller.clearedRanges.empty());
    // An error case ends here: there is no question to answer with Yes.
    if (!c.error.empty()) {
        return;
    }
    const ShownMessages yes(QMessageBox::Yes);
    Click(c.button);
    ASSERT_EQ(view_.controller.clearedRanges.size(), 1u);
    const FakeAppController::ClearedRange& range = view_.controller.clearedRanges[0];
    // "All" ignores the dates. Its case ticks both boxes and still expects no bounds.
    const bool wholeClear = std::string(c.button) == "databaseAllClearButton";
    // An unticked date must arrive as no bound at all, not as an empty date. Stops the test on a
    // mismatch, before the bounds are read.
    ASSERT_EQ(range.from.has_value(), !wholeClear && c.start);
    ASSERT_EQ(range.to.has_value(), !wholeClear && c.end);
    if (range.from) {
        // Hour 0 makes the range begin at the start of the chosen day, so the whole day is
        // included.
        EXPECT_EQ((std::vector<int32_t>{range.from->year, range.from->month, range.from->day, range.from->hour}),
                  (std::vector<int32_t>{c.startDate.year(), c.startDate.month(), c.startDate.day(), 0}));
    }
    if (range.to) {
        EXPECT_EQ(range.to->day, c.endDate.day());
    }
    // The work directory goes only with the "All" button. Clearing by period without dates asks
    // the same question and has no bounds either, but leaves the directory alone.
    EXPECT_EQ(view_.controller.Count("DeleteWorkDirectory"), wholeClear ? 1 : 0);
}

// The question depends on the ticked dates: none asks about all data, one asks about a range, and
// two also name the range, as in "2024/03/01 - 2024/03/05". A single day is a valid range.
const ClearCase kClearCases[] = {
    {"AllDatabase", "databaseAllClearButton", true, true, QDate(2024, 3, 1), QDate(2024, 3, 5), kClearAll, ""},
    {"PeriodWithoutDates", "databaseClearButton", false, false, QDate(2024, 3, 1), QDate(2024, 3, 5), kClearAll, ""},
    {"PeriodBothDates", "databaseClearButton", true, true, QDate(2024, 3, 1), QDate(2024, 3, 5),
     std::string(kClearRange) + "\n\n2024/03/01 - 2024/03/05", ""},
    {"PeriodSameDay", "databaseClearButton", true, true, QDate(2024, 3, 5), QDate(2024, 3, 5),
     std::string(kClearRange) + "\n\n2024/03/05 - 2024/03/05", ""},
    {"PeriodFromADay", "databaseClearButton", true, false, QDate(2024, 3, 1), QDate(2024, 3, 5), kClearRange, ""},
    {"PeriodUntilADay", "databaseClearButton", false, true, QDate(2024, 3, 1), QDate(2024, 3, 5), kClearRange, ""},
    {"PeriodStartAfterEnd", "databaseClearButton", true, true, QDate(2024, 3, 6), QDate(2024, 3, 5), "",
     kStartAfterEnd},
};

INSTANTIATE_TEST_SUITE_P(Buttons, DatabaseClearTest, ::testing::ValuesIn(kClearCases),
                         [](const ::testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.name); });

TEST_F(AppSettingPanelTest, NothingIsClearedOrDeletedWhileADownloadRuns) {
    Open();
    view_.controller.downloadRunning = true;
    // Yes is the answer that would clear, so only the check for a running download can keep the
    // data here.
    const ShownMessages messages(QMessageBox::Yes);
    for (const char* button : {"databaseAllClearButton", "databaseClearButton", "allDataDeleteButton"}) {
        Click(button);
    }
    // One message for each of the three buttons, and no confirmation in between.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>(3, kDownloadRunningDelete));
    EXPECT_TRUE(view_.controller.clearedRanges.empty());
    EXPECT_EQ(view_.controller.Count("DeleteWorkDirectory"), 0);
    EXPECT_EQ(view_.controller.Count("RequestAllDataDelete"), 0);
}

// The real controller over a program folder of its own, with the proxy
// repository and no services: "All Clear" must leave the user's own files
// in the download folder.
class AllClearTest : public ::testing::Test {
protected:
    AllClearTest() {
        logManager_ = Create<quenna::logging::ILogManager>(Quenna_CreateInstance, quenna::CLSID_LogManager);
        ComPtr<quenna::db::IDatabase> database =
            Create<quenna::db::IDatabase>(Quenna_CreateInstance, quenna::CLSID_QtSqliteDatabase);
        repository_ = Create<Model::Repository::IProxyRepository>(CorvaneModel_CreateInstance,
                                                                   Model::CLSID_ProxyRepository);
        // The repository gets its database before the controller gets the repository.
        repository_->SetDatabase(database.Get());
        controller_ = std::make_unique<AppController>(&recordingView_);
        controller_->AddDependency(logManager_.Get());
        // The ComPtr is a temporary that ends with this statement, so the file operation lives on
        // only through the reference that the controller keeps.
        controller_->AddDependency(
            Create<quenna::io::IFileOperation>(Quenna_CreateInstance, quenna::CLSID_QtFileOperation).Get());
        controller_->AddDependency(repository_.Get());
    }

    // Takes the factory function as an argument because the objects come from two libraries.
    // EXPECT_EQ is used since ASSERT_EQ cannot stand in a function that returns a value.
    template <class I>
    static ComPtr<I> Create(HRESULT (*create)(const GUID&, const GUID&, void**), const GUID& classId) {
        ComPtr<I> object;
        EXPECT_EQ(S_OK, create(classId, I::Iid, object.PutVoid()));
        return object;
    }

    corvane::test::TemporaryDirectory program_;
    corvane::test::RecordingView recordingView_;
    ComPtr<quenna::logging::ILogManager> logManager_;
    ComPtr<Model::Repository::IProxyRepository> repository_;
    // Declared last and so destroyed first: it works with the view, the repository and the folder
    // above.
    std::unique_ptr<AppController> controller_;
};

TEST_F(AllClearTest, DeletesTheProgramsDataAndLeavesTheUsersFiles) {
    namespace fs = std::filesystem;
    const fs::path downloads = program_.File("videos");
    // Lies directly in the download folder and has no record in the database, which is what sets
    // it apart from the clip below.
    corvane::test::WriteFile(downloads / "my notes.txt", "the user's own file");
    corvane::test::WriteFile(downloads / "shot-1/clip.mov", "clip");
    StartInfo start;
    start.applicationDirectory = program_.Path() + "/";
    start.tempDirectory = program_.Path() + "/temp/";
    start.thumbnailDirectory = program_.Path() + "/thumbnail";
    ApplicationSettings settings;
    settings.downloadDirectoryPath = downloads.string();
    // The download folder is set before Start, so the controller never runs without one.
    ASSERT_EQ(S_OK, controller_->SetApplicationSettings(settings));
    ASSERT_EQ(S_OK, controller_->Start(start));
    ComPtr<Model::Repository::IProxyShotData> shot;
    ASSERT_EQ(S_OK, repository_->CreateDataAs(Model::Repository::ProxyShotType, Model::Repository::IProxyShotData::Iid,
                                              shot.PutVoid()));
    shot->SetName("https://cloud.test/Shots/1");
    // Ties the record to the folder "shot-1" below the download folder. It is through this record
    // that the clip counts as the program's data.
    shot->SetAssetPath("shot-1");
    ASSERT_EQ(S_OK, repository_->SaveShot(shot.Get()));

    {
        AppSettingPanelView panelTest(controller_.get());
        // Must come before Open, which hands the panel's settings to the real controller. The path
        // from the fixture, "/videos/downloads", would otherwise replace the temporary folder.
        panelTest.view_.configuration.Set(ConfigKey::DownloadDirectoryPath, downloads.string().c_str());
        panelTest.Open();
        {
            // Answering No must leave the program running, so that the second click can ask again.
            const ShownMessages no(QMessageBox::No);
            panelTest.Click("allDataDeleteButton");
        }
        const ShownMessages yes(QMessageBox::Yes);
        panelTest.Click("allDataDeleteButton");
        ASSERT_EQ(yes.Texts(), (std::vector<std::string>{
                                   "Delete all data except the setting information and exit the application.\nIs it OK?"}));
    }
    // Stop is called again and again until the controller reports that it has stopped, so the
    // files are not looked at while work is still going on.
    ASSERT_TRUE(corvane::test::Eventually([&] { return controller_->Stop(100); }));

    // The clip's folder goes as a whole, and the database file goes with it.
    EXPECT_FALSE(fs::exists(downloads / "shot-1"));
    EXPECT_FALSE(fs::exists(program_.File("ProxyDB.sqlite")));
    EXPECT_TRUE(fs::exists(downloads / "my notes.txt"));
}

}  // namespace
}  // namespace Corvane::test
