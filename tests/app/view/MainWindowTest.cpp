// The main window: its header, the hold-to-start and hold-to-stop button with
// the stop loop, the messages of the services' result codes, the close guard,
// the drawer menu and panel switching, and the two header check boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStackedWidget>
#include <QTranslator>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "app/core/AppResultCodes.h"
#include "app/core/ConfigurationKeys.h"
#include "app/view/DrawerMenu.h"
#include "app/view/MessageBox.h"
#include "app/view/MetaDataEditDialog.h"
#include "tests/app/view/ViewFixtures.h"
#include "tests/app/view/ViewTestSupport.h"

namespace Corvane::test {
namespace {

// Drives the real window against a harness whose configuration, controller answers and log the
// tests control, and judges it by its widgets, its message boxes and the controller calls counted
// by name. The fixture builds the harness but leaves the window closed, so a test first sets
// values and answers, then calls Open, then acts. Most table-driven tests derive from that fixture
// and add a case struct. What the window does later is waited for up to kPatienceMs; where nothing
// more may happen, a test waits a fixed 100 ms and counts again. ShownMessages records the message
// boxes and answers them in the user's place.
const QUrl kStartButton(QStringLiteral("qrc:/View/DownloadStartButton.qml"));
const QUrl kStopButton(QStringLiteral("qrc:/View/DownloadStopButton.qml"));

// The failure codes have their top bit set and do not fit a signed 32-bit literal. The cast keeps
// the bits, so 0xA0040104 becomes a negative HRESULT, which is what FAILED looks for.
HRESULT Code(uint32_t code) { return static_cast<HRESULT>(code); }

class MainWindowTest : public ::testing::Test {
protected:
    // The harness gets CreatePlainPanel to make its panels; tests that need the program's own
    // panels build a harness themselves.
    MainWindowTest() : english_(QStringLiteral("en")), view_(CreatePlainPanel) {}

    MainWindow& Open() { return view_.OpenWindow(); }
    // Dereferences the view's window without a check, so a test has to call Open first.
    MainWindow& Window() { return *view_.View().GetMainWindow(); }

    template <class Widget>
    Widget* Child(const char* name) {
        // Searches by object name and widget type together; a wrong name or type gives null, which
        // LabelText and ButtonSource do not check.
        return Window().findChild<Widget*>(QString::fromLatin1(name));
    }
    QString LabelText(const char* name) { return Child<QLabel>(name)->text(); }
    // The loaded QML file tells which of the two buttons the header shows.
    QUrl ButtonSource() { return Child<QQuickWidget>("downloadButtonWidget")->source(); }

    // Holds the header's button to the end, as the user does.
    void ActivateDownloadButton() {
        // Looked up on every call, because switching between start and stop loads another QML file
        // and with it another root item.
        QQuickItem* root = Child<QQuickWidget>("downloadButtonWidget")->rootObject();
        ASSERT_NE(root, nullptr);
        QObject* button = root->findChild<QObject*>(QStringLiteral("delayButton"));
        ASSERT_NE(button, nullptr);
        // Emits the button's signal by name, so no test has to wait out the holding time. A failed
        // assertion leaves this helper only, and the calling test goes on.
        ASSERT_TRUE(QMetaObject::invokeMethod(button, "activated"));
    }

    bool WaitForCalls(const char* name, int count) {
        // Accepts more calls than asked for, so it proves a minimum; tests that need an exact
        // number compare Count afterwards. The wait runs the event loop, and false means the time
        // ran out.
        return QTest::qWaitFor([&] { return view_.controller.Count(name) >= count; }, kPatienceMs);
    }

    // Must stay above view_: members are built in this order, and the window needs its language
    // when it creates its texts.
    const ScopedLanguage english_;
    ViewHarness view_;
};

TEST_F(MainWindowTest, ShowsTheProductTheAccountAndTheStatusMonitorFirst) {
    view_.configuration.Set(ConfigKey::VeltroUrl, "https://cloud.test/api");
    view_.configuration.Set(ConfigKey::VeltroUserId, "<b>reporter</b>");
    Open();
    EXPECT_EQ(Window().windowTitle(), QStringLiteral("Corvane Lite Ver.1.2.3"));
    EXPECT_EQ(LabelText("serverUrlValueLabel"), QStringLiteral("https://cloud.test/api"));
    // A configured value is shown as it is written, never as markup.
    EXPECT_EQ(LabelText("userIdValueLabel"), QStringLiteral("<b>reporter</b>"));
    EXPECT_EQ(Child<QLabel>("userIdValueLabel")->textFormat(), Qt::PlainText);
    // No folder is configured in this test, and "---" stands in for the missing value.
    EXPECT_EQ(LabelText("downloadFolderValueLabel"), QStringLiteral("---"));
    EXPECT_EQ(LabelText("autoDownloadRangeLabel"), QStringLiteral("Auto Download : OFF"));
    // With automatic download off the period line is empty, not filled with dashes as it is when
    // the download is on without dates.
    EXPECT_EQ(LabelText("autoDownloadRangeValueLabel"), QString());
    EXPECT_EQ(LabelText("panelTitleLabel"), QStringLiteral("Status Monitor"));
    EXPECT_EQ(Window().CurrentPanel()->GetPanelType(), PanelType::StatusMonitor);
    EXPECT_EQ(ButtonSource(), kStartButton);
}

// One setting of the two dates, each with its own switch, and the two header texts expected for it
// in the given language.
struct PeriodCase {
    const char* name;
    const char* language;
    bool startEnabled;
    const char* start;
    bool endEnabled;
    const char* end;
    const char* state;
    const char* period;
};

// googletest finds this by argument type and prints the case's name in messages instead of the
// struct's raw bytes.
void PrintTo(const PeriodCase& c, std::ostream* out) { *out << c.name; }

// Does not derive from MainWindowTest, whose fixture fixes the language to English, since a case
// here picks its own.
class AutoDownloadPeriodTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(AutoDownloadPeriodTest, HeaderShowsTheConfiguredRange) {
    const PeriodCase& c = GetParam();
    const ScopedLanguage language(QString::fromLatin1(c.language));
    ViewHarness view(CreatePlainPanel);
    view.configuration.Set(ConfigKey::AutoDownloadIsEnabled, true);
    view.configuration.Set(ConfigKey::AutoDownloadIsStartDateEnabled, c.startEnabled);
    view.configuration.Set(ConfigKey::AutoDownloadStartDate, c.start);
    view.configuration.Set(ConfigKey::AutoDownloadIsEndDateEnabled, c.endEnabled);
    view.configuration.Set(ConfigKey::AutoDownloadEndDate, c.end);
    MainWindow& window = view.OpenWindow();
    // Compared as UTF-8 strings, which lets the table hold the Japanese texts as plain literals.
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("autoDownloadRangeLabel"))->text().toStdString(), c.state);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("autoDownloadRangeValueLabel"))->text().toStdString(), c.period);
}

// A date is shown if its switch is on and it is written as yyyy/MM/dd; otherwise dashes take its
// place. NoDates has well-formed dates with both switches off. ADateInAnotherForm has both on, but
// 2022-05-01 uses hyphens and 2022/5/3 lacks the leading zeros, so neither is shown.
const PeriodCase kPeriodCases[] = {
    {"NoDates", "en", false, "2022/05/01", false, "2022/05/03", "Auto Download : ON",
     "Period : from ----/--/-- to ----/--/--"},
    {"BothDates", "en", true, "2022/05/01", true, "2022/05/03", "Auto Download : ON",
     "Period : from 2022/05/01 to 2022/05/03"},
    {"ADateInAnotherForm", "en", true, "2022-05-01", true, "2022/5/3", "Auto Download : ON",
     "Period : from ----/--/-- to ----/--/--"},
    {"Japanese", "ja", true, "2022/05/01", true, "2022/05/03", "自動ダウンロード : ON",
     "期間 : 2022/05/01 ～ 2022/05/03"},
};

// The case name becomes part of the test's name, so it must be unique within the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AutoDownloadPeriodTest, ::testing::ValuesIn(kPeriodCases),
                         [](const ::testing::TestParamInfo<PeriodCase>& info) { return std::string(info.param.name); });

// A text of `length` characters that starts with head and ends with tail,
// with as many middles between them as it takes.
QString TextOfLength(const QString& head, const QString& middle, const QString& tail, int length) {
    // Folder(41) shows the steps: the head has 12 characters, the middle 18 and the tail 6. The
    // text grows from 12 to 30 to 48, where 48 + 6 reaches 41; it is then cut to 35 and the tail
    // brings it to 41. The length must be at least head plus tail, or the head itself is cut, and
    // the middle must not be empty, or the loop would not end.
    QString text = head;
    while (text.size() + tail.size() < length) {
        text += middle;
    }
    text.truncate(length - tail.size());
    return text + tail;
}

QString Folder(int length) {
    return TextOfLength(QStringLiteral("/home/editor"), QStringLiteral("/news-desk-proxies"), QStringLiteral("/final"),
                        length);
}

// The header's texts that the user or the service decides: the account,
// the service address and the download folder.
struct HeaderTextCase {
    const char* name;
    // The configuration value the text is written to.
    const char* key;
    // Object name of the header label that has to show that value.
    const char* label;
    QString text;
    bool cut;  // longer than the room the window's first width leaves it
};

void PrintTo(const HeaderTextCase& c, std::ostream* out) { *out << c.name; }

// The font is a member of this class, so it is set after the harness is built but before a test
// opens the window and measures it.
class HeaderTextTest : public MainWindowTest, public ::testing::WithParamInterface<HeaderTextCase> {
protected:
    // How much of a text the header has room for is a matter of the font.
    const ScopedProgramFont programFont_;
};

// Text of any length shows on one line, cut in the middle when it does not
// fit and whole in the tooltip; the window asks for no more room than with
// "---" there, and keeps its width.
TEST_P(HeaderTextTest, ShowsALongTextCutInTheMiddleWithoutWideningTheWindow) {
    const HeaderTextCase& c = GetParam();
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    const auto* label = Child<QLabel>(c.label);
    // Nothing is configured yet, so the widths taken next belong to the window with the short
    // placeholder and serve as the reference.
    ASSERT_EQ(label->text(), QStringLiteral("---"));
    const int width = Window().width();
    const int minimumWidth = Window().minimumSizeHint().width();
    const int preferredWidth = Window().sizeHint().width();

    view_.configuration.Set(c.key, c.text.toStdString().c_str());
    // Makes the open window read the configuration again and rewrite its header.
    Window().RefreshInformation(false);
    QCoreApplication::processEvents();  // lays the window out anew
    // A label whose size hint grew with its text would raise these hints and push the window
    // wider, so both are compared besides the real width.
    EXPECT_EQ(Window().minimumSizeHint().width(), minimumWidth);
    EXPECT_EQ(Window().sizeHint().width(), preferredWidth);
    EXPECT_EQ(Window().width(), width);

    const QString shown = label->text();
    EXPECT_EQ(label->toolTip(), c.text);
    // A text that fits has no ellipsis to split at; it must appear unchanged, and its tooltip has
    // been checked already.
    if (!c.cut) {
        EXPECT_EQ(shown, c.text);
        return;
    }
    // U+2026 is the ellipsis character. One cut gives exactly two parts, and the assertion guards
    // the reads of both below.
    const QStringList ends = shown.split(QChar(0x2026));
    ASSERT_EQ(ends.size(), 2) << shown.toStdString();
    // Four characters on each side show that the cut lies inside the text: one at the end would
    // leave the second part empty.
    EXPECT_GE(ends[0].size(), 4) << shown.toStdString();
    EXPECT_GE(ends[1].size(), 4) << shown.toStdString();
    // What is left must be the true beginning and end of the text, not merely pieces of it.
    EXPECT_TRUE(c.text.startsWith(ends[0])) << shown.toStdString();
    EXPECT_TRUE(c.text.endsWith(ends[1])) << shown.toStdString();
}

// Folder lengths from 41 to 261 lie on both sides of the room available: 41 characters fit at the
// window's first width, 121 and more do not. The Japanese folder takes the same cut through wide
// characters. These flags hold for the font the fixture sets, so another font or header layout may
// need other lengths.
const HeaderTextCase kHeaderTextCases[] = {
    {"ShortFolder", ConfigKey::DownloadDirectoryPath, "downloadFolderValueLabel", Folder(41), false},
    {"Folder121", ConfigKey::DownloadDirectoryPath, "downloadFolderValueLabel", Folder(121), true},
    {"Folder181", ConfigKey::DownloadDirectoryPath, "downloadFolderValueLabel", Folder(181), true},
    {"Folder261", ConfigKey::DownloadDirectoryPath, "downloadFolderValueLabel", Folder(261), true},
    {"JapaneseFolder", ConfigKey::DownloadDirectoryPath, "downloadFolderValueLabel",
     TextOfLength(QStringLiteral("/home/編集部"), QStringLiteral("/報道素材の保存先"), QStringLiteral("/最終版"), 121),
     true},
    {"Url121", ConfigKey::VeltroUrl, "serverUrlValueLabel",
     TextOfLength(QStringLiteral("https://cloud"), QStringLiteral(".media-archive"), QStringLiteral(".test/api"), 121),
     true},
    {"Url261", ConfigKey::VeltroUrl, "serverUrlValueLabel",
     TextOfLength(QStringLiteral("https://cloud.test"), QStringLiteral("/tenant-archive"), QStringLiteral("/api"), 261),
     true},
    {"UserId121", ConfigKey::VeltroUserId, "userIdValueLabel",
     TextOfLength(QStringLiteral("news"), QStringLiteral(".desk-reporter"), QStringLiteral("@example.test"), 121),
     true},
};

// Each case runs with a fixture and a window of its own, so no text is left over from the case
// before.
INSTANTIATE_TEST_SUITE_P(Lengths, HeaderTextTest, ::testing::ValuesIn(kHeaderTextCases),
                         [](const ::testing::TestParamInfo<HeaderTextCase>& info) {
                             return std::string(info.param.name);
                         });

// A header text shows whole in a tooltip that can be read: the header's light
// text colours are not the tooltip's.
TEST_F(MainWindowTest, TheHeaderTooltipsCanBeRead) {
    view_.configuration.Set(ConfigKey::VeltroUrl, "https://cloud.test/api");
    view_.configuration.Set(ConfigKey::VeltroUserId, "reporter");
    view_.configuration.Set(ConfigKey::DownloadDirectoryPath, "/home/editor/proxies");
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    for (const char* name : {"userIdValueLabel", "serverUrlValueLabel", "downloadFolderValueLabel"}) {
        SCOPED_TRACE(name);
        auto* label = Child<QLabel>(name);
        // Shown directly instead of by hovering. The label is passed as the tooltip's widget, as
        // it would be on a hover, so that a style the label hands down to its tooltip is part of
        // the test.
        QToolTip::showText(label->mapToGlobal(QPoint(1, 1)), label->toolTip(), label);
        const QWidget* tip = nullptr;
        for (const QWidget* widget : QApplication::topLevelWidgets()) {
            // Qt's tooltip window is a private class, so it is recognised by its class name among
            // the top-level windows. Hidden ones are passed over.
            if (widget->inherits("QTipLabel") && widget->isVisible()) {
                tip = widget;
            }
        }
        ASSERT_NE(tip, nullptr);
        // The colours are read through the tip's own roles, which gives what it paints with rather
        // than the application's default.
        const QColor text = tip->palette().color(tip->foregroundRole());
        const QColor background = tip->palette().color(tip->backgroundRole());
        // Lightness runs from 0 to 255, so the two must lie at least half the range apart. Black
        // on white differs by 255; a light grey of 200 on white differs by 55 and fails.
        EXPECT_GE(std::abs(text.lightness() - background.lightness()), 128)
            << text.name().toStdString() << " on " << background.name().toStdString();
        QToolTip::hideText();
    }
}

// A wider window shows more of a long folder, a narrower one less again.
TEST_F(MainWindowTest, ShowsMoreOfALongFolderInAWiderWindow) {
    // At 261 characters the folder is cut both at the first width and at the wider one below.
    const QString folder = Folder(261);
    view_.configuration.Set(ConfigKey::DownloadDirectoryPath, folder.toStdString().c_str());
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    const auto* label = Child<QLabel>("downloadFolderValueLabel");
    const QString first = label->text();
    const int firstWidth = Window().width();

    Window().resize(firstWidth + 600, Window().height());
    // The new text comes with the layout that follows the resize, so it is waited for. Without a
    // change the later comparisons would mean nothing, hence the assertion.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text() != first; }, kPatienceMs)) << first.toStdString();
    const QString wider = label->text();
    // A gain of more than 50 characters shows that the added 600 pixels went to the text and not
    // just to empty space.
    EXPECT_GT(wider.size(), first.size() + 50) << wider.toStdString();
    EXPECT_TRUE(wider.contains(QChar(0x2026))) << wider.toStdString();

    Window().resize(firstWidth, Window().height());
    // Getting exactly the first text back shows that the label cuts the whole folder afresh at
    // each width, and not the text it showed last.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() == first; }, kPatienceMs)) << label->text().toStdString();
    EXPECT_EQ(label->toolTip(), folder);
}

// The stop button repeats StopDownload while the service is still stopping,
// and only then: any other answer ends the loop, so the window never freezes.
struct StopCase {
    const char* name;
    // What StopDownload returns, one answer per call. The number of answers is also the number of
    // calls expected.
    std::vector<HRESULT> answers;
    bool logged;     // a failure to stop is logged
    bool refreshed;  // the window shows the button that is true now
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopLoopTest : public MainWindowTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopLoopTest, EndsAndShowsTheButtonThatIsTrueNow) {
    const StopCase& c = GetParam();
    // Set before Open, so that the window comes up with the stop button.
    view_.controller.downloadRunning = true;
    Open();
    ASSERT_EQ(ButtonSource(), kStopButton);
    view_.controller.stopDownloadResults.assign(c.answers.begin(), c.answers.end());
    // Changed once the stop button is up: a window that asks again now learns that nothing runs
    // and shows the start button, while one that does not ask keeps the stop button.
    view_.controller.downloadRunning = false;
    // Opening the window may have asked already, so a refresh is recognised by the count growing
    // from here.
    const int asked = view_.controller.Count("IsDownloadRunning");

    ActivateDownloadButton();
    ASSERT_TRUE(WaitForCalls("StopDownload", static_cast<int>(c.answers.size())));
    QTest::qWait(100);  // nothing more comes
    // The wait above proves that the loop got this far; the exact count after the pause proves
    // that it ended there.
    EXPECT_EQ(view_.controller.Count("StopDownload"), static_cast<int>(c.answers.size()));
    EXPECT_EQ(view_.log.HasProblem("Failed to stop download."), c.logged);
    EXPECT_EQ(view_.controller.Count("IsDownloadRunning") > asked, c.refreshed);
    // On success the controller itself asks for the start button.
    EXPECT_EQ(ButtonSource(), c.refreshed ? kStartButton : kStopButton);
}

// TimeOutsThenAFailure gives three calls: two time-outs repeat the request, and the failure ends
// the loop, is logged and brings the start button. S_FALSE is a success code, so AlreadyStopped
// logs nothing, but the button is still refreshed.
const StopCase kStopCases[] = {
    {"TimeOutThenStopped", {CORVANE_E_STOP_TIMEOUT, S_OK}, false, false},
    {"AlreadyStopped", {S_FALSE}, false, true},
    {"Failure", {E_FAIL}, true, true},
    {"TimeOutsThenAFailure", {CORVANE_E_STOP_TIMEOUT, CORVANE_E_STOP_TIMEOUT, Code(0xA0040104u)}, true, true},
};

INSTANTIATE_TEST_SUITE_P(Answers, StopLoopTest, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// An answer of StartDownload and the text the user should see for it.
struct StartCase {
    const char* name;
    HRESULT result;
    const char* message;  // empty: none
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartButtonTest : public MainWindowTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartButtonTest, StartsTheDownloadAndExplainsWhatFailed) {
    const StartCase& c = GetParam();
    view_.controller.startDownloadResult = c.result;
    Open();
    ShownMessages shown;
    // Taken after opening, so that questions asked while the window was built do not count as a
    // refresh.
    const int asked = view_.controller.Count("IsDownloadRunning");
    ActivateDownloadButton();
    ASSERT_TRUE(WaitForCalls("StartDownload", 1));
    const bool failed = FAILED(c.result);
    if (failed) {
        // The start button comes back after every failure.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view_.controller.Count("IsDownloadRunning") > asked; }, kPatienceMs));
    }
    QTest::qWait(100);
    // Checks both directions: a failure has refreshed the button, and a successful start has not.
    EXPECT_EQ(view_.controller.Count("IsDownloadRunning") > asked, failed);
    // An empty message turns into an empty list, so the comparison also fails if a box appears
    // where none is expected.
    const std::vector<std::string> expected =
        *c.message != '\0' ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(shown.Texts(), expected);
    for (const ShownMessages::Message& message : shown.Messages()) {
        EXPECT_EQ(message.title, "Error");
        EXPECT_EQ(message.icon, QMessageBox::Critical);
    }
}

// Three failures have a message of their own. OtherFailure is answered by the returning start
// button alone, without a box.
const StartCase kStartCases[] = {
    {"Started", S_OK, ""},
    {"NetworkSettings", CORVANE_E_NETWORK_SETTINGS,
     "Network connection failed.\nPlease check your network or network settings."},
    {"SettingsRefused", CORVANE_E_SETTINGS_REFUSED,
     "Download location not found.\nPlease check your application settings."},
    {"FolderNotWritable", CORVANE_E_DIRECTORY_NOT_WRITABLE,
     "Please check the existence of the destination folder and access rights."},
    {"OtherFailure", E_FAIL, ""},
};

INSTANTIATE_TEST_SUITE_P(Results, StartButtonTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The code is kept unsigned, as it is written in hexadecimal, and is turned into an HRESULT when
// the test uses it.
struct PopupCase {
    const char* name;
    uint32_t code;
    const char* text;  // empty: nothing is shown
    const char* title;
    QMessageBox::Icon icon;
};

void PrintTo(const PopupCase& c, std::ostream* out) { *out << c.name; }

class PopupMessageTest : public MainWindowTest, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(PopupMessageTest, ShowsTheMessageOfTheCode) {
    const PopupCase& c = GetParam();
    // The low-memory message quotes this limit, here as "Regulation size:2048 MB".
    view_.configuration.Set(ConfigKey::MemoryLowerLimit, 2048);
    Open();
    ShownMessages shown;
    Window().SetPopupMessage(Code(c.code));
    // Returns early because there is no message to compare; title and icon of such a case are
    // placeholders.
    if (*c.text == '\0') {
        EXPECT_TRUE(shown.Messages().empty());
        return;
    }
    // Asserted, because the lines below read the first message.
    ASSERT_EQ(shown.Messages().size(), 1u);
    EXPECT_EQ(shown.Messages()[0].text, c.text);
    EXPECT_EQ(shown.Messages()[0].title, c.title);
    EXPECT_EQ(shown.Messages()[0].icon, c.icon);
    // No download runs: nothing to stop.
    EXPECT_EQ(view_.controller.Count("StopDownload"), 0);
}

// MemoryLow is the one warning; the other messages are errors. ServiceOutOfReach and
// ServiceGivesNoAnswer share a text, and WrongState and Unknown stand for codes that are passed
// over in silence.
const PopupCase kPopupCases[] = {
    {"Database", 0xA0040104u, "The download was paused due to a database error.", "Error", QMessageBox::Critical},
    {"Network", 0xA0050022u,
     "The download was paused due to a network error.\nPlease check your network or network settings.", "Error",
     QMessageBox::Critical},
    {"StorageForDownload", 0xA101010Bu,
     "The download was paused due to insufficient space on the save destination drive.", "Error",
     QMessageBox::Critical},
    {"StorageForTranscode", 0xA101010Cu,
     "The Conversion was failed due to insufficient space on the save destination drive.", "Error",
     QMessageBox::Critical},
    {"StorageForCombine", 0xA101010Du,
     "The Combine was failed due to insufficient space on the save destination drive.", "Error", QMessageBox::Critical},
    {"InvalidData", 0xA101010Eu, "The original file is broken.", "Error", QMessageBox::Critical},
    {"InvalidArgument", 0xA101010Fu, "The output path contains invalid characters.", "Error", QMessageBox::Critical},
    {"DeviceNotConfigured", 0xA1010110u, "There is a problem with the output destination.", "Error",
     QMessageBox::Critical},
    {"ImpossibleToOpen", 0xA1010111u, "Original file does not exist or cannot be opened.", "Error",
     QMessageBox::Critical},
    {"PermissionDenied", 0xA1010112u, "No permission for file.", "Error", QMessageBox::Critical},
    {"Unexpected", 0xA1010113u, "An unexpected error has occurred.", "Error", QMessageBox::Critical},
    {"ServiceOutOfReach", 0xA1010108u, "Network connection failed.\nPlease check your network or network settings.",
     "Error", QMessageBox::Critical},
    {"ServiceGivesNoAnswer", 0xA1010120u, "Network connection failed.\nPlease check your network or network settings.",
     "Error", QMessageBox::Critical},
    {"SaveFolder", 0xA101010Au, "Destination folder not found.\nPlease check your application settings.", "Error",
     QMessageBox::Critical},
    {"MemoryLow", 0xA1010003u,
     "Download cannot start.\nAllocate free space of the specified size or more in the physical "
     "memory.\nRegulation size:2048 MB",
     "Warning", QMessageBox::Warning},
    {"WrongState", 0xA1010101u, "", "", QMessageBox::NoIcon},
    {"Unknown", 0x80004005u, "", "", QMessageBox::NoIcon},
};

INSTANTIATE_TEST_SUITE_P(Codes, PopupMessageTest, ::testing::ValuesIn(kPopupCases),
                         [](const ::testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

// The messages of a service out of reach and of a refused login name the
// cause the last failed login gave, as the login's own message does; the
// other network messages do not.
TEST_F(MainWindowTest, TheMessagesOfAFailedLoginNameItsCause) {
    // The cause that the controller reports for its last failed login.
    view_.controller.loginFailure = "[0xA0050016] Failed to send HTTP request. : 401 Unauthorized";
    Open();
    ShownMessages shown;
    // The first two codes take the cause into their message. The third is the network error of a
    // running download and must come out without it.
    for (const uint32_t code : {0xA1010108u, 0xA1010120u, 0xA0050022u}) {
        Window().SetPopupMessage(Code(code));
    }
    // The usual text, an empty line, then the cause word for word.
    const std::string named =
        "Network connection failed.\nPlease check your network or network settings.\n\n[0xA0050016] Failed to send "
        "HTTP request. : 401 Unauthorized";
    EXPECT_EQ(shown.Texts(), (std::vector<std::string>{
                                 named, named,
                                 "The download was paused due to a network error.\nPlease check your network or "
                                 "network settings."}));
}

TEST_F(MainWindowTest, AFailureDuringADownloadShowsOneMessageAndStopsItOnce) {
    view_.controller.downloadRunning = true;
    Open();
    ShownMessages shown;
    // A second failure while the first message is up stays quiet.
    shown.whileShown = [&] { Window().SetPopupMessage(Code(0xA0050022u)); };
    Window().SetPopupMessage(Code(0xA0040104u));
    EXPECT_EQ(shown.Messages().size(), 1u);
    // The flag outlives the box: it stays set until the download has stopped, which keeps later
    // failures of the same download quiet.
    EXPECT_TRUE(Window().IsPopUped());
    shown.whileShown = nullptr;
    // A third failure, after the box was closed but before the download has stopped, adds no
    // message either.
    Window().SetPopupMessage(Code(0xA0040104u));
    EXPECT_EQ(shown.Messages().size(), 1u);

    // The stop ends the download; the controller then asks for the start button.
    view_.controller.stopDownloadResults = {S_OK};
    ASSERT_TRUE(WaitForCalls("StopDownload", 1));
    view_.controller.downloadRunning = false;
    // The test plays the controller's part here. The refresh that finds no running download is
    // what clears the flag.
    view_.View().UpdateDownloadButtonState();
    EXPECT_FALSE(Window().IsPopUped());
    QTest::qWait(100);
    // Three failures were reported, and together they led to one stop.
    EXPECT_EQ(view_.controller.Count("StopDownload"), 1);

    // The next download's failure is shown again.
    view_.controller.downloadRunning = true;
    // With the flag cleared, the code that was kept quiet before gets its box again.
    Window().SetPopupMessage(Code(0xA0040104u));
    EXPECT_EQ(shown.Messages().size(), 2u);
}

// A message shown while no download runs stops nothing and leaves nothing
// behind: a failure of a download started afterwards is shown and stops it.
TEST_F(MainWindowTest, AFailureWithoutADownloadDoesNotSilenceTheNextDownload) {
    Open();
    ShownMessages shown;
    Window().SetPopupMessage(Code(0xA0040104u));
    EXPECT_EQ(shown.Messages().size(), 1u);
    // The flag is cleared when a download stops. None runs here, so a flag left set would swallow
    // the messages of the next download.
    EXPECT_FALSE(Window().IsPopUped());

    view_.controller.downloadRunning = true;
    Window().SetPopupMessage(Code(0xA0050022u));
    EXPECT_EQ(shown.Messages().size(), 2u);
    // The stop shows that the second failure was handled in full and not just displayed.
    EXPECT_TRUE(WaitForCalls("StopDownload", 1));
}

TEST_F(MainWindowTest, DontShowAgainSilencesOnlyItsOwnMessage) {
    Open();
    ShownMessages shown;
    // Makes the recorder tick the box's "don't show again" option when it answers.
    shown.silence = true;
    Window().SetPopupMessage(Code(0xA101010Bu));
    ASSERT_EQ(shown.Messages().size(), 1u);
    EXPECT_TRUE(shown.Messages()[0].canBeSilenced);
    // The same code again: the count stays at one.
    Window().SetPopupMessage(Code(0xA101010Bu));
    EXPECT_EQ(shown.Messages().size(), 1u);

    shown.silence = false;
    // Another code is unaffected by the silenced one and, with the option left unticked, shows
    // both times: 1 + 2 = 3.
    Window().SetPopupMessage(Code(0xA101010Cu));
    Window().SetPopupMessage(Code(0xA101010Cu));
    EXPECT_EQ(shown.Messages().size(), 3u);
}

// What is in progress when the user closes the window, how the question is answered, and what
// should come of it.
struct CloseCase {
    const char* name;
    bool downloadRunning;
    bool combineInProgress;
    bool transcodeInProgress;
    // The button pressed in whatever box appears; it plays no part in a case without a message.
    int answer;
    std::vector<HRESULT> combineStops;  // answers of StopCombineManager
    bool closes;
    std::vector<std::string> messages;
    int combineStopCalls;
    int transcodeStopCalls;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class CloseTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {
protected:
    // Qt by default quits the application when its last window closes, which could end the event
    // loops that later tests wait in. The destructor puts the default back.
    CloseTest() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    ~CloseTest() override { QGuiApplication::setQuitOnLastWindowClosed(true); }
};

const char kCloseRefused[] =
    "It cannot be closed because the download is in progress.\nPlease stop the download and try again.";
const char kAbortQuestion[] = "Are you sure you want to abort the join or conversion process that is in progress?";

// Closing passes up to three stages: a running download refuses it, a join or conversion asks
// first, and then both managers are stopped.
TEST_P(CloseTest, ClosesOnlyWhenNothingIsLost) {
    const CloseCase& c = GetParam();
    view_.controller.downloadRunning = c.downloadRunning;
    view_.controller.combineInProgress = c.combineInProgress;
    view_.controller.transcodeInProgress = c.transcodeInProgress;
    view_.controller.stopCombineResults.assign(c.combineStops.begin(), c.combineStops.end());
    Open();
    ShownMessages shown(c.answer);
    // close() returns false when the window refuses the close event, so the result and the
    // visibility below must be opposites.
    EXPECT_EQ(Window().close(), c.closes);
    EXPECT_EQ(Window().isVisible(), !c.closes);
    EXPECT_EQ(shown.Texts(), c.messages);
    // A refused or declined close must not have touched the managers, as the work goes on.
    EXPECT_EQ(view_.controller.Count("StopCombineManager"), c.combineStopCalls);
    EXPECT_EQ(view_.controller.Count("StopTranscodeManager"), c.transcodeStopCalls);
}

// DownloadRunning also has a join in progress and Yes as its answer, yet gets only the refusal:
// the download is checked before the question. Idle stops both managers once without asking.
// CombineManagerStopsSlowly takes three calls, one per answer; in CombineManagerFailsToStop the
// failure ends the repeats after two calls, and the window closes all the same.
const CloseCase kCloseCases[] = {
    {"Idle", false, false, false, QMessageBox::Ok, {}, true, {}, 1, 1},
    {"DownloadRunning", true, true, false, QMessageBox::Yes, {}, false, {kCloseRefused}, 0, 0},
    {"CombiningAnsweredNo", false, true, false, QMessageBox::No, {}, false, {kAbortQuestion}, 0, 0},
    {"TranscodingAnsweredYes", false, false, true, QMessageBox::Yes, {}, true, {kAbortQuestion}, 1, 1},
    {"CombineManagerStopsSlowly",
     false,
     true,
     false,
     QMessageBox::Yes,
     {CORVANE_E_STOP_TIMEOUT, CORVANE_E_STOP_TIMEOUT, S_OK},
     true,
     {kAbortQuestion},
     3,
     1},
    {"CombineManagerFailsToStop",
     false,
     true,
     false,
     QMessageBox::Yes,
     {CORVANE_E_STOP_TIMEOUT, E_FAIL},
     true,
     {kAbortQuestion},
     2,
     1},
};

INSTANTIATE_TEST_SUITE_P(States, CloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, TheMenuOpensOnceAndSwitchesPanels) {
    Open();
    auto* menuButton = Child<QPushButton>("menuButton");
    QTest::mouseClick(menuButton, Qt::LeftButton);
    // The second click comes while the menu is open and must not stack another one on top.
    QTest::mouseClick(menuButton, Qt::LeftButton);
    EXPECT_EQ(Window().findChildren<DrawerMenu*>().size(), 1);

    // The entry belongs to the open menu, so it can be found only after the click above.
    auto* item = Window().findChild<QPushButton*>(QStringLiteral("networkSettingButton"));
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(item, Qt::LeftButton);
    EXPECT_EQ(Window().CurrentPanel()->GetPanelType(), PanelType::NetworkSetting);
    // The visible page, the window's idea of its current panel and the title are separate pieces
    // of state that have to change together.
    EXPECT_EQ(Child<QStackedWidget>("stackedWidget")->currentWidget(), Window().CurrentPanel());
    EXPECT_EQ(LabelText("panelTitleLabel"), QStringLiteral("Network Setting"));
    // The menu goes once it has slid out; the button opens a new one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().findChildren<DrawerMenu*>().isEmpty(); }, kPatienceMs));
    QTest::mouseClick(menuButton, Qt::LeftButton);
    EXPECT_EQ(Window().findChildren<DrawerMenu*>().size(), 1);
}

TEST(MainWindowPanels, ShowingASettingsPanelAgainDropsUnappliedEdits) {
    // Takes the program's own network panel, since the plain panels of the fixture have no fields
    // to edit.
    ViewHarness view(OnlyProgramPanel(PanelType::NetworkSetting));
    view.configuration.Set(ConfigKey::VeltroUrl, "https://cloud.test/api");
    MainWindow& window = view.OpenWindow();
    window.ChangePanel(PanelType::NetworkSetting);
    auto* url = window.findChild<QLineEdit*>(QStringLiteral("serverUrlTextEdit"));
    url->setText(QStringLiteral("https://typed.test"));
    // The panel is already showing, and choosing it again still loads its fields from the
    // configuration.
    window.ChangePanel(PanelType::NetworkSetting);
    EXPECT_EQ(url->text(), QStringLiteral("https://cloud.test/api"));
}

// Remembers the text ids the program asks for in its own contexts, and
// translates nothing, so that the translator behind it still answers.
class AskedTextIds : public QTranslator {
public:
    // Qt asks the translator installed last first and goes on to the next one when it gets a null
    // string.
    QString translate(const char* context, const char* id, const char* /*disambiguation*/,
                      int /*n*/) const override {
        // Restricts the record to the program's contexts, since texts of Qt's own widgets pass
        // through here too.
        static const std::set<std::string> kOwnContexts = {
            "AppSettingPanel",   "Common",     "DownloadMonitorPanel", "DrawerMenu",        "LogPanel",
            "MainWindow",        "MetaDataEditDialog", "NetworkSettingPanel", "StatusMonitorPanel"};
        if (context != nullptr && id != nullptr && kOwnContexts.count(context) != 0) {
            asked.emplace(context, id);
        }
        // The null string hands the question on, so the window still shows its normal texts while
        // they are recorded.
        return QString();
    }
    // A translator without a loaded file counts as empty, and Qt reports installing an empty one
    // as failed.
    bool isEmpty() const override { return false; }

    // Mutable because translate is const. As a set it keeps a text asked for many times once.
    mutable std::set<std::pair<std::string, std::string>> asked;
};

// The window with every panel and the metadata dialog, built in either
// language: each text id they ask for is in both translation files, but the
// design-time texts that show as their id: replaced at once, never shown (a
// panel's window title inside the window) or the same in every language.
TEST(Translations, EveryTextIdTheWindowAsksForIsInBothFiles) {
    // Exempt by context and id together, so the same id in another context is still checked.
    const std::set<std::pair<std::string, std::string>> kShownAsTheirId = {
        {"MainWindow", "MainWindow"},
        {"MainWindow", "SubPanelTitle"},
        {"DrawerMenu", "DrawerMenu"},
        {"DrawerMenu", "TextLabel"},
        {"DownloadMonitorPanel", "DownloadMonitorPanel"},
        {"LogPanel", "LogPanel"},
        {"StatusMonitorPanel", "0"}};
    // Loaded for direct lookups and not installed, so both files can be checked whichever language
    // is active.
    QTranslator files[2];
    ASSERT_TRUE(files[0].load(QStringLiteral(":/Resource/String/translation_en.qm")));
    ASSERT_TRUE(files[1].load(QStringLiteral(":/Resource/String/translation_ja.qm")));
    for (const char* code : {"en", "ja"}) {
        SCOPED_TRACE(code);
        const ScopedLanguage language(QString::fromLatin1(code));
        AskedTextIds asked;
        // Installed after the language, which puts it in front: it sees each request before the
        // real translation answers.
        QCoreApplication::installTranslator(&asked);
        {
            // Without a panel factory the harness builds the program's own panels, whose texts are
            // the ones to record.
            ViewHarness view;
            MainWindow& window = view.OpenWindow();
            for (const PanelType panel : {PanelType::StatusMonitor, PanelType::DownloadMonitor, PanelType::AppSetting,
                                          PanelType::NetworkSetting, PanelType::SupportInfo, PanelType::Log}) {
                window.ChangePanel(panel);
            }
            // The menu is created by this click, and its texts are asked for then.
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("menuButton")), Qt::LeftButton);
            // Building the dialog is enough to make it ask for its texts; it is not shown.
            MetaDataEditDialog dialog(1, view.controller, &window);
        }
        // The inner block has destroyed the window and the dialog by now, so the record is
        // complete.
        QCoreApplication::removeTranslator(&asked);
        // Guards against an empty pass: had nothing been recorded, the loop below would check
        // nothing and succeed.
        EXPECT_GT(asked.asked.size(), 100u);
        for (const auto& [context, id] : asked.asked) {
            if (kShownAsTheirId.count({context, id}) != 0) {
                continue;
            }
            for (const QTranslator& file : files) {
                // Asks each file itself. Through the window a missing text would merely show as
                // its id and could go unnoticed.
                EXPECT_FALSE(file.translate(context.c_str(), id.c_str()).isEmpty())
                    << context << " / " << id << " is missing from " << file.language().toStdString();
            }
        }
    }
}

TEST_F(MainWindowTest, ShrinksToItsHeaderAndComesBackToItsHeight) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    const int height = Window().height();
    auto* minimize = Child<QCheckBox>("minimizeCheckBox");
    // Clicks near the left edge, where the tick box is: the middle of a wide check box can lie
    // beyond its text, where a click does not toggle it.
    QTest::mouseClick(minimize, Qt::LeftButton, {}, QPoint(5, minimize->height() / 2));
    ASSERT_TRUE(minimize->isChecked());
    // Reduced to the header, the window is exactly as high as its top area. The change is waited
    // for, as it need not be complete when the click returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window().height() == Child<QWidget>("topArea")->height(); }, kPatienceMs));
    EXPECT_FALSE(Child<QStackedWidget>("stackedWidget")->isVisible());

    QTest::mouseClick(minimize, Qt::LeftButton, {}, QPoint(5, minimize->height() / 2));
    // The height from before the shrinking has to come back, not a default one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window().height() == height; }, kPatienceMs));
    EXPECT_TRUE(Child<QStackedWidget>("stackedWidget")->isVisible());
    EXPECT_TRUE(Child<QLabel>("panelTitleLabel")->isVisible());
}

TEST_F(MainWindowTest, KeepsInFrontWhileItsBoxIsTicked) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    auto* topMost = Child<QCheckBox>("topMostCheckBox");
    QTest::mouseClick(topMost, Qt::LeftButton, {}, QPoint(5, topMost->height() / 2));
    // Read from the native window, where the flag takes effect, and fetched anew each time because
    // changing window flags may replace that window.
    EXPECT_TRUE(Window().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QTest::mouseClick(topMost, Qt::LeftButton, {}, QPoint(5, topMost->height() / 2));
    EXPECT_FALSE(Window().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(MainWindowTest, AnUnreadableConfigurationIsReportedAndChangesNoHeaderText) {
    view_.configuration.Set(ConfigKey::VeltroUrl, "https://cloud.test/api");
    Open();
    ShownMessages shown;
    // This value is readable, but it must not reach the header, because another key of the same
    // refresh fails.
    view_.configuration.Set(ConfigKey::VeltroUrl, "https://other.test");
    // One missing key is enough to make the whole reading fail.
    view_.configuration.Remove(ConfigKey::AutoDownloadIsEnabled);
    Window().RefreshInformation(false);
    EXPECT_EQ(shown.Texts(), std::vector<std::string>{
                                 "The settings could not be read or saved.\nPlease check the configuration files."});
    // The box speaks of the settings in general; the log names the key that was missing.
    EXPECT_TRUE(view_.log.HasProblem("Local.AutoDownload.IsEnabled"));
    // The old address stays although the new one could be read: the header takes over a complete
    // configuration or none of it.
    EXPECT_EQ(LabelText("serverUrlValueLabel"), QStringLiteral("https://cloud.test/api"));
}

}  // namespace
}  // namespace Corvane::test
