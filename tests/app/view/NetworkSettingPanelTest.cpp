// The network settings panel: which proxy controls are enabled, and Apply:
// its checks, what it writes to the configuration and the user file, what
// it hands the controller, and how it puts the earlier values back.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/core/AppResultCodes.h"
#include "app/core/ConfigurationKeys.h"
#include "app/view/NetworkSettingPanel.h"
#include "tests/app/view/ViewFixtures.h"
#include "tests/app/view/ViewTestSupport.h"

namespace Corvane::test {
namespace {

// The seeded and the typed address must differ: the tests tell a saved change from a put-back only
// by which of the two the configuration holds after Apply.
constexpr char kOldUrl[] = "https://cloud.test/api";
constexpr char kNewUrl[] = "https://new.test/api";
// Also searched for in the log after each Apply case, so it must be a text that no ordinary log
// line would contain.
constexpr char kPassword[] = "s3cret-pass";

// Labels and edits are mixed here, so they are looked up as plain QWidget and must be enabled or
// disabled together.
const char* const kProxyControls[] = {"proxyUrlLabel",       "proxyUrlTextEdit",   "proxyUserIdLabel",
                                      "proxyUserIdTextEdit", "proxyPasswordLabel", "proxyPasswordTextEdit"};

// The looks are compared as whole strings with the check box's style sheet, so even a changed
// space in the panel's style fails the enabling tests.
const char kTicked[] = "QCheckBox::indicator {background-color: #E60000; border: 1.5px solid #E60000;}";
const char kClear[] = "QCheckBox::indicator {background-color: #1A1A1A; border: 1.5px solid #808080;}";
// Only a ticked box has a look of its own when disabled; a disabled box without a tick is expected
// to keep kClear, as the NoProxy case shows.
const char kTickedDisabled[] = "QCheckBox::indicator {background-color: #7f0606; border: 1.5px solid #7f0606;}";

// Seeds the configuration in its constructor, before the window exists, so a test can still change
// or remove keys and have the panel load the result when it calls Open(). The lookups go through
// the panel on each call and keep no pointers of their own.
class NetworkSettingPanelTest : public ::testing::Test {
public:
    // Public because the arrange steps of ApplyCase are free functions and lambdas outside the
    // class. findChild gives null for an unknown name and the callers use the result directly, so
    // the names must match the object names in the panel.
    QLineEdit* Edit(const char* name) { return Panel().findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QCheckBox* Box(const char* name) { return Panel().findChild<QCheckBox*>(QString::fromLatin1(name)); }

protected:
    NetworkSettingPanelTest() : english_(QStringLiteral("en")), view_(OnlyProgramPanel(PanelType::NetworkSetting)) {
        TestConfiguration& configuration = view_.configuration;
        configuration.Set(ConfigKey::VeltroUrl, kOldUrl);
        configuration.Set(ConfigKey::VeltroUserId, "reporter");
        configuration.Set(ConfigKey::VeltroPassword, kPassword);
        // The proxy port and the FTP values are seeded so that ApplyTest can find them again in
        // the settings handed to the controller.
        configuration.Set(ConfigKey::ProxyPortNumber, 8080);
        configuration.Set(ConfigKey::FtpUrl, "ftp://files.test");
        configuration.Set(ConfigKey::FtpUserId, "ftpuser");
    }

    // Each test calls this before it touches the panel; Panel(), Edit(), Box() and Apply() then
    // work on the panel shown here.
    NetworkSettingPanel& Open() {
        view_.OpenWindow().ChangePanel(PanelType::NetworkSetting);
        return *view_.FindPanel<NetworkSettingPanel>(PanelType::NetworkSetting);
    }
    NetworkSettingPanel& Panel() { return *view_.FindPanel<NetworkSettingPanel>(PanelType::NetworkSetting); }
    // Sends a mouse click to the button instead of calling a panel method, so the button's
    // connection to the panel is tested as well.
    void Apply() { QTest::mouseClick(Panel().findChild<QPushButton*>(QStringLiteral("applyButton")), Qt::LeftButton); }

    // Looks for the text anywhere inside a message, so a password embedded in a longer line is
    // found too.
    bool LogHolds(const std::string& text) const {
        for (const TestLog::Line& line : view_.log.Lines()) {
            if (line.message.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Declared before the harness on purpose: members are built in this order and destroyed in
    // reverse, so the language is set before the view is made and outlasts it. The expected
    // messages are the English ones.
    const ScopedLanguage english_;
    ViewHarness view_;
};

// The first two flags are the state to reach, by configuration or by clicks; the rest is what the
// controls must then show.
struct EnablingCase {
    const char* name;
    bool useProxy;
    bool useSystemProxy;
    bool systemProxyEnabled;
    bool proxyFieldsEnabled;
    const char* systemProxyLook;
};

// GoogleTest finds this by argument type and prints the case name in its output; without it the
// struct would appear as raw bytes.
void PrintTo(const EnablingCase& c, std::ostream* out) { *out << c.name; }

class ProxyEnablingTest : public NetworkSettingPanelTest, public ::testing::WithParamInterface<EnablingCase> {
protected:
    void ExpectEnabling(const EnablingCase& c) {
        EXPECT_EQ(Box("useProxyCheckBox")->isChecked(), c.useProxy);
        EXPECT_EQ(Box("useSystemProxyCheckBox")->isChecked(), c.useSystemProxy);
        EXPECT_EQ(Box("useSystemProxyCheckBox")->isEnabled(), c.systemProxyEnabled);
        EXPECT_EQ(Box("useSystemProxyCheckBox")->styleSheet().toStdString(), c.systemProxyLook);
        for (const char* name : kProxyControls) {
            EXPECT_EQ(Panel().findChild<QWidget*>(QString::fromLatin1(name))->isEnabled(), c.proxyFieldsEnabled)
                << name;
        }
    }
};

// Reaches each state twice, once by loading it and once by clicking, because the panel must enable
// the same controls either way.
TEST_P(ProxyEnablingTest, FollowsTheSwitchAndTheSystemProxyBox) {
    const EnablingCase& c = GetParam();
    view_.configuration.Set(ConfigKey::ProxyUse, c.useProxy);
    view_.configuration.Set(ConfigKey::ProxyUseSystemSetting, c.useSystemProxy);
    Open();
    {
        SCOPED_TRACE("loaded from the configuration");
        ExpectEnabling(c);
    }

    // Clears both settings and activates the panel again, so the clicks below start from two boxes
    // without a tick, whatever the first half loaded.
    view_.configuration.Set(ConfigKey::ProxyUse, false);
    view_.configuration.Set(ConfigKey::ProxyUseSystemSetting, false);
    Panel().Activate();
    // The system proxy box can be clicked only while the proxy switch is on, so the switch goes on
    // first even when the case wants it off in the end.
    if (c.useProxy || c.useSystemProxy) {
        Box("useProxyCheckBox")->click();
    }
    if (c.useSystemProxy) {
        Box("useSystemProxyCheckBox")->click();
    }
    // For SwitchedOffWithTheSystemProxyTicked the clicks are: switch on, system box on, switch
    // off. The system box must keep its tick and only become disabled.
    if (!c.useProxy && Box("useProxyCheckBox")->isChecked()) {
        Box("useProxyCheckBox")->click();
    }
    SCOPED_TRACE("clicked by the user");
    ExpectEnabling(c);
}

// The system proxy box is enabled exactly when the proxy switch is on; the proxy fields need the
// switch on and the system box off. So of the four combinations only ExplicitProxy enables the
// fields.
const EnablingCase kEnablingCases[] = {
    {"NoProxy", false, false, false, false, kClear},
    {"SwitchedOffWithTheSystemProxyTicked", false, true, false, false, kTickedDisabled},
    {"ExplicitProxy", true, false, true, true, kClear},
    {"SystemProxy", true, true, true, false, kTicked},
};

INSTANTIATE_TEST_SUITE_P(States, ProxyEnablingTest, ::testing::ValuesIn(kEnablingCases),
                         [](const ::testing::TestParamInfo<EnablingCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// One press of Apply: how the panel and the fake controller are prepared, and what must be left in
// the messages, the controller and the configuration.
struct ApplyCase {
    const char* name;
    // Runs after the panel is open and before Apply, so it can type into the controls as well as
    // set the controller's answers.
    std::function<void(NetworkSettingPanelTest&, FakeAppController&)> arrange;
    const char* message;  // empty: none
    // One flag per login, in order: true when nothing was changed and no settings were handed
    // over, false after a change. Empty when Apply stopped before the login.
    std::vector<bool> logins;
    // 0 when a check stops Apply or nothing changed, 1 when the new settings are handed over, 2
    // when a failed login makes the panel hand over the earlier ones again.
    size_t settingsHandedOver;
    const char* urlAfterwards;  // in the configuration and, when saved, in the user file
    bool saved;
};

void PrintTo(const ApplyCase& c, std::ostream* out) { *out << c.name; }

class ApplyTest : public NetworkSettingPanelTest, public ::testing::WithParamInterface<ApplyCase> {};

const char kDownloadRunning[] =
    "Cannot be set because the download is in progress. \nPlease stop the download and then set it again.";
const char kLoginFailed[] = "Failed to login.\nCheck the URL, user ID and password.";
// The controller's words for the failure follow the message.
const char kLoginTimedOut[] =
    "Failed to login.\nCheck the URL, user ID and password.\n\n[0xA0050022] Failed to send HTTP request. : 0 No "
    "answer for 30000 ms";
const char kAccountBlank[] = "Account infomation is Empty.\nPlease Check Text Box.";

// Has the signature of ApplyCase::arrange, so it serves as a whole step by itself and as the first
// part of the longer ones.
void TypeNewUrl(NetworkSettingPanelTest& test, FakeAppController&) {
    test.Edit("serverUrlTextEdit")->setText(QString::fromLatin1(kNewUrl));
}

TEST_P(ApplyTest, SavesWhatTheControllerTakesAndPutsBackWhatItRefuses) {
    const ApplyCase& c = GetParam();
    Open();
    c.arrange(*this, view_.controller);
    const QString typedUrl = Edit("serverUrlTextEdit")->text();
    // Created only after the arranging, so the messages compared below are those of Apply.
    ShownMessages shown;
    Apply();

    // An empty message stands for no message at all, not for one message with an empty text.
    const std::vector<std::string> messages =
        *c.message != '\0' ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(shown.Texts(), messages);
    EXPECT_EQ(view_.controller.loginOnlyFlags, c.logins);
    ASSERT_EQ(view_.controller.networkSettings.size(), c.settingsHandedOver);
    EXPECT_EQ(view_.configuration.Text(ConfigKey::VeltroUrl), c.urlAfterwards);
    // Only whether a save happened is checked, not how often, so putting values back may take more
    // saves than a plain success.
    EXPECT_EQ(view_.configuration.SaveCount() > 0, c.saved);
    if (c.saved) {
        // The value in memory and the one in the user file are read separately: a put-back that
        // forgot to save would leave the refused address in the file.
        EXPECT_EQ(view_.configuration.SavedText(ConfigKey::VeltroUrl), c.urlAfterwards);
        EXPECT_EQ(view_.configuration.SavedText(ConfigKey::VeltroPassword), kPassword);
    }
    for (const NetworkSettings& settings : view_.controller.networkSettings) {
        // Values the panel has no control for travel unchanged.
        EXPECT_EQ(settings.proxyPortNumber, 8080);
        EXPECT_EQ(settings.ftpURL, "ftp://files.test");
        EXPECT_EQ(settings.ftpUserID, "ftpuser");
    }
    // What the user typed stays in the controls until the panel is shown again.
    EXPECT_EQ(Edit("serverUrlTextEdit")->text(), typedUrl);
    EXPECT_FALSE(LogHolds(kPassword));
}

// The outcome depends on how far Apply gets. Stopped by a check, it saves nothing; once the
// settings have reached the controller, a refusal still ends with a save, because the old address
// is written back.
const ApplyCase kApplyCases[] = {
    {"LoginSucceedsAfterAChange", TypeNewUrl, "", {false}, 1, kNewUrl, true},
    {"UnchangedValuesLogInWithWhatTheControllerHolds",
     [](NetworkSettingPanelTest&, FakeAppController&) {},
     "",
     {true},
     0,
     kOldUrl,
     true},
    {"LoginFails",
     [](NetworkSettingPanelTest& test, FakeAppController& controller) {
         TypeNewUrl(test, controller);
         // The login with the new address fails, so the settings go over twice, new and then old,
         // but no second login follows: one flag, two handovers, the old address saved.
         controller.loginResult = static_cast<HRESULT>(0xA0050022u);
     },
     kLoginFailed,
     {false},
     2,
     kOldUrl,
     true},
    {"LoginFailsWithTheFailuresOwnWords",
     [](NetworkSettingPanelTest& test, FakeAppController& controller) {
         TypeNewUrl(test, controller);
         controller.loginResult = static_cast<HRESULT>(0xA0050022u);
         // With a failure text from the controller, the message gains an empty line and that text;
         // the case above leaves it unset and gets the bare message.
         controller.loginFailure = "[0xA0050022] Failed to send HTTP request. : 0 No answer for 30000 ms";
     },
     kLoginTimedOut,
     {false},
     2,
     kOldUrl,
     true},
    {"RefusedBecauseADownloadStarted",
     [](NetworkSettingPanelTest& test, FakeAppController& controller) {
         TypeNewUrl(test, controller);
         // The controller itself refuses the settings here, after the panel's own checks have
         // passed. They are handed over once and not taken, so there is no second handover and no
         // login.
         controller.setNetworkSettingsResult = CORVANE_E_WRONG_STATE;
     },
     kDownloadRunning,
     {},
     1,
     kOldUrl,
     true},
    {"DownloadRunning",
     [](NetworkSettingPanelTest& test, FakeAppController& controller) {
         TypeNewUrl(test, controller);
         // The same message as in the case above, but the panel notices the download beforehand:
         // nothing is handed over and nothing is saved.
         controller.downloadRunning = true;
     },
     kDownloadRunning,
     {},
     0,
     kOldUrl,
     false},
    {"ShotListUpdating",
     [](NetworkSettingPanelTest& test, FakeAppController& controller) {
         TypeNewUrl(test, controller);
         controller.shotListUpdating = true;
     },
     "Cannot be set because the display shot list is being updated.\nCheck the completion of the update on the "
     "\"Status Monitor\".",
     {},
     0,
     kOldUrl,
     false},
    {"BlankPassword",
     [](NetworkSettingPanelTest& test, FakeAppController& controller) {
         TypeNewUrl(test, controller);
         // Only the password is emptied; address and user ID are filled. One blank account field
         // is enough to stop Apply.
         test.Edit("passwordTextEdit")->clear();
     },
     kAccountBlank,
     {},
     0,
     kOldUrl,
     false},
    {"ExplicitProxyWithoutItsPassword",
     [](NetworkSettingPanelTest& test, FakeAppController&) {
         // Address and user ID of the proxy are typed but its password is not, and the same
         // message as for a blank account is expected.
         test.Box("useProxyCheckBox")->click();
         test.Edit("proxyUrlTextEdit")->setText(QStringLiteral("proxy.test"));
         test.Edit("proxyUserIdTextEdit")->setText(QStringLiteral("proxyuser"));
     },
     kAccountBlank,
     {},
     0,
     kOldUrl,
     false},
    {"SystemProxyNeedsNoProxyFields",
     [](NetworkSettingPanelTest& test, FakeAppController&) {
         // The proxy fields are left alone, and with the system proxy ticked that is accepted. The
         // address is unchanged, but the proxy choice counts as a change, so the settings are
         // handed over once.
         test.Box("useProxyCheckBox")->click();
         test.Box("useSystemProxyCheckBox")->click();
     },
     "",
     {false},
     1,
     kOldUrl,
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ApplyTest, ::testing::ValuesIn(kApplyCases),
                         [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

TEST_F(NetworkSettingPanelTest, ASuccessfulApplyRefreshesTheHeader) {
    Open();
    Edit("serverUrlTextEdit")->setText(QString::fromLatin1(kNewUrl));
    Edit("userIdTextEdit")->setText(QStringLiteral("editor"));
    Apply();
    // The header labels lie outside the panel, so they are looked up from the main window.
    MainWindow& window = *view_.View().GetMainWindow();
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("serverUrlValueLabel"))->text(), QString::fromLatin1(kNewUrl));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("userIdValueLabel"))->text(), QStringLiteral("editor"));
    // Must stop the test when it fails, because the next line reads the first element.
    ASSERT_EQ(view_.controller.networkSettings.size(), 1u);
    EXPECT_EQ(view_.controller.networkSettings[0].userID, "editor");
    EXPECT_EQ(view_.configuration.SavedText(ConfigKey::VeltroUserId), "editor");
}

// A configuration that cannot be read is reported and changes nothing: the
// controls keep what they show, and Apply neither saves nor logs in.
TEST_F(NetworkSettingPanelTest, AnUnreadableConfigurationIsReportedAndChangesNothing) {
    Open();
    ShownMessages shown;
    // The new address is readable while another key is missing. If the panel filled its controls
    // one by one as it read, the new address would already show; finding the old one proves that a
    // failed read changes no control.
    view_.configuration.Set(ConfigKey::VeltroUrl, kNewUrl);
    view_.configuration.Remove(ConfigKey::ProxyHostName);
    Panel().Activate();
    const std::string error = "The settings could not be read or saved.\nPlease check the configuration files.";
    EXPECT_EQ(shown.Texts(), std::vector<std::string>{error});
    EXPECT_EQ(Edit("serverUrlTextEdit")->text(), QString::fromLatin1(kOldUrl));
    EXPECT_TRUE(view_.log.HasProblem("Network.Proxy.HostName"));

    Apply();
    // The collected messages add up, so the second copy is the one from Apply.
    EXPECT_EQ(shown.Texts(), (std::vector<std::string>{error, error}));
    EXPECT_TRUE(view_.controller.loginOnlyFlags.empty());
    EXPECT_TRUE(view_.controller.networkSettings.empty());
    EXPECT_EQ(view_.configuration.SaveCount(), 0);
}

TEST_F(NetworkSettingPanelTest, AMissingKeyAtStartIsReportedAndTheWindowStillOpens) {
    view_.configuration.Remove(ConfigKey::ProxyUserId);
    // Must exist before Open(), since the message is expected while the window opens.
    ShownMessages shown;
    Open();
    // Only that something was reported is checked; the number and wording of messages at start are
    // left open.
    EXPECT_FALSE(shown.Texts().empty());
    EXPECT_TRUE(view_.log.HasProblem("Network.Proxy.UserID"));
    EXPECT_TRUE(view_.View().GetMainWindow()->isVisible());
}

TEST_F(NetworkSettingPanelTest, PasswordsAreNeverShown) {
    Open();
    EXPECT_EQ(Edit("passwordTextEdit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Edit("proxyPasswordTextEdit")->echoMode(), QLineEdit::Password);
}

}  // namespace
}  // namespace Corvane::test
