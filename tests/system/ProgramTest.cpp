// The whole program in its own process, on a virtual display, against the
// fake cloud service: it starts, logs in, lists the service's shots, shows
// every panel when its menu item is clicked, and closes cleanly. A person's
// clicks come through the X server's test input; what the program did is
// read from its window, its log, its database and the service's records.
// Screenshots of every panel are left in <build>/screenshots/program_*.png.

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/ProgramConfiguration.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/XDisplay.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* WindowTitle = "Corvane Lite Ver.";

// Where a person clicks in the main window as it opens (960 x 709): the menu
// button in the header (33 x 30, 20 px from the left edge, centred in the
// 77 px header) and the drawer menu's items (200 px wide; a 40 px title, a
// rule, a 10 px gap, then one 40 px item per panel in panel order).
constexpr int MenuButtonX = 36;
constexpr int MenuButtonY = 38;
constexpr int MenuItemX = 100;
int MenuItemY(int index) { return 73 + 40 * index; }

// Whether the drawer menu's grey rule under its title (5 px in from either
// side of the menu, y 41) shows at x; the header under it is darker.
bool MenuRuleAt(const QImage& image, int x) {
    constexpr int RuleY = 41;
    return !image.isNull() && image.width() > x && image.height() > RuleY &&
           (image.pixel(x, RuleY) & 0xFFFFFFu) == 0x808080u;
}
// Slid (all but the last pixels) open.
bool MenuIsOpen(const QImage& image) { return MenuRuleAt(image, 190); }
// Slid out (nearly to its end, when the window forgets the menu).
bool MenuIsGone(const QImage& image) { return !image.isNull() && !MenuRuleAt(image, 10); }

struct PanelItem {
    const char* screenshotName;
    int menuIndex;  // the panel's id less 1
};
const PanelItem OtherPanels[] = {
    {"download_monitor", 1}, {"app_setting", 2}, {"network_setting", 3}, {"support_info", 4}, {"log", 5},
};

std::string RandomPassword() {
    std::random_device device;
    std::string text = "pw-";
    for (int i = 0; i < 16; ++i) text += "0123456789abcdef"[device() % 16];
    return text;
}

long long MillisecondsSince(Clock::time_point start) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The program from a temporary program folder on a virtual display, pointed
// at a fake cloud service with an account of its own.
class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() : service_(ServiceOptions()), driver_(display_.Name()) {
        PointProgramAtService(program_.Folder().string(),
                              {service_.BaseUrl(), "alice", password_, (program_.Folder() / "downloads").string()});
    }

    ~ProgramTest() override {
        if (program_.Running()) {
            std::printf("The program still ran; its output:\n%s\n", ReadWholeFile(program_.OutputFile()).c_str());
        }
    }

    FakeCloudService::Options ServiceOptions() const {
        FakeCloudService::Options options;
        options.password = password_;
        options.data.shotCount = 30;
        options.shotsPerPage = 20;
        return options;
    }

    // Grabs the window until three grabs in a row, a moment apart, agree
    // (animations and late paints have ended); the last grab when that takes too long.
    QImage SteadyImage(DisplayDriver::WindowId window) {
        QImage last = driver_.Grab(window);
        int equalInARow = 0;
        WaitFor(
            [&] {
                QImage next = driver_.Grab(window);
                equalInARow = next == last ? equalInARow + 1 : 0;
                last = std::move(next);
                return equalInARow >= 2;
            },
            30s, 300ms);
        return last;
    }

    // Grabs until the window shows what is asked for, then until it is steady.
    QImage ImageWhen(DisplayDriver::WindowId window, const std::function<bool(const QImage&)>& shows) {
        WaitFor([&] { return shows(driver_.Grab(window)); }, 60s);
        return SteadyImage(window);
    }

    void SaveScreenshot(const QImage& image, const std::string& name) {
        fs::create_directories(CORVANE_SCREENSHOT_DIR);
        const std::string path = std::string(CORVANE_SCREENSHOT_DIR) + "/program_" + name + ".png";
        EXPECT_TRUE(image.save(QString::fromStdString(path))) << path;
    }

    const std::string password_ = RandomPassword();
    FakeCloudService service_;
    VirtualDisplay display_;
    DisplayDriver driver_;
    ProgramRun program_{CORVANE_PROGRAM_FOLDER};
};

TEST_F(ProgramTest, StartsListsTheShotsShowsEveryPanelAndClosesCleanly) {
    const auto started = Clock::now();
    program_.Start(display_.Name());
    DisplayDriver::WindowId window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = driver_.FindWindow(WindowTitle)) != 0 || !program_.Running(); },
                        180s));
    ASSERT_NE(0u, window) << "the program ended before its window showed:\n"
                          << ReadWholeFile(program_.OutputFile());
    const long long windowShown = MillisecondsSince(started);

    // Logged in, and the status monitor's first page is filled from the service.
    ASSERT_TRUE(WaitFor([&] { return program_.LogHolds("Shot list update finished."); }, 180s)) << program_.Log();
    const long long listed = MillisecondsSince(started);
    bool loggedIn = false;
    bool feedRead = false;
    for (const RecordedRequest& request : service_.Requests()) {
        const bool signedRequest = !request.Header("Authorization").empty();
        loggedIn = loggedIn || (request.path == "/rest/services" && signedRequest);
        feedRead = feedRead || (loggedIn && request.path == "/rest/shots/atom" && signedRequest);
    }
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(feedRead);
    std::printf("[measure] start to main window shown: %lld ms; to status monitor filled: %lld ms\n", windowShown,
                listed);

    QImage shown = SteadyImage(window);
    SaveScreenshot(shown, "status_monitor");

    // Each other panel through the menu button and the drawer menu's item.
    for (const PanelItem& panel : OtherPanels) {
        SCOPED_TRACE(panel.screenshotName);
        driver_.Click(window, MenuButtonX, MenuButtonY);
        ASSERT_TRUE(MenuIsOpen(ImageWhen(window, MenuIsOpen))) << "the menu did not open";
        driver_.Click(window, MenuItemX, MenuItemY(panel.menuIndex));
        const QImage next = ImageWhen(window, MenuIsGone);
        EXPECT_NE(shown, next) << "the panel did not change";
        SaveScreenshot(next, panel.screenshotName);
        shown = next;
    }

    // Closed as a window manager closes it: the program saves and stops everything.
    driver_.RequestClose(window);
    const auto closeAsked = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return !program_.Running(); }, 180s)) << "the program did not end";
    std::printf("[measure] close to exit: %lld ms\n", MillisecondsSince(closeAsked));
    EXPECT_EQ(0, program_.Wait()) << ReadWholeFile(program_.OutputFile());

    EXPECT_EQ("ok", IntegrityOf(program_.Folder() / "ProxyDB.sqlite"));
    // The saved user file keeps the service and only an enciphered password.
    const fs::path userFile = program_.Folder() / "Corvane.config.user.json";
    const std::string saved = ReadWholeFile(userFile);
    EXPECT_NE(std::string::npos, saved.find(service_.BaseUrl()));
    EXPECT_EQ(std::string::npos, saved.find(password_));
    EXPECT_EQ(password_, ReadProgramText(program_.Folder().string(), "Network.Veltro.Password"));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(userFile).permissions() & fs::perms::all);
    // Nothing the program wrote shows the password.
    EXPECT_FALSE(program_.LogHolds(password_));
    EXPECT_EQ(std::string::npos, ReadWholeFile(program_.OutputFile()).find(password_));
}

// Killed at any moment, the program starts again on the same folder (its
// single-instance lock does not outlive it), with a sound database, and ends
// normally; while it runs, a second start from its folder shows nothing and
// ends with -1.
TEST_F(ProgramTest, AKilledProgramStartsAgainOnItsFolder) {
    // The first page's answer is slow once, so that a kill finds the list loading.
    FakeFault slowPage;
    slowPage.delay = 3s;
    slowPage.times = 1;
    service_.SetFault({FakeRoute::ShotFeed, 1}, slowPage);

    struct KillPoint {
        const char* when;
        const char* logLine;  // the kill follows this line's first appearance after the start
    };
    const KillPoint killPoints[] = {
        {"while the status monitor's list loads", "Shot list update start."},
        {"while idle", "Shot list update finished."},
    };
    for (const KillPoint& point : killPoints) {
        SCOPED_TRACE(point.when);
        const size_t logBefore = program_.Log().size();
        program_.Start(display_.Name());
        ASSERT_TRUE(WaitFor(
            [&] { return program_.Log().find(point.logLine, logBefore) != std::string::npos || !program_.Running(); },
            180s));
        ASSERT_TRUE(program_.Running()) << ReadWholeFile(program_.OutputFile());
        program_.Kill();
        EXPECT_EQ("ok", IntegrityOf(program_.Folder() / "ProxyDB.sqlite"));
    }

    const size_t logBefore = program_.Log().size();
    program_.Start(display_.Name());
    DisplayDriver::WindowId window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = driver_.FindWindow(WindowTitle)) != 0 || !program_.Running(); },
                        180s));
    ASSERT_NE(0u, window) << ReadWholeFile(program_.OutputFile());
    ASSERT_TRUE(WaitFor(
        [&] { return program_.Log().find("Shot list update finished.", logBefore) != std::string::npos; }, 180s));

    ChildProcess second({(program_.Folder() / "Corvane").string()}, (program_.Folder() / "second.txt").string(),
                        {"DISPLAY=" + display_.Name(), "QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(WaitFor([&] { return !second.Running(); }, 120s));
    EXPECT_EQ(255, second.Wait()) << ReadWholeFile(program_.Folder() / "second.txt");

    driver_.RequestClose(window);
    ASSERT_TRUE(WaitFor([&] { return !program_.Running(); }, 180s)) << "the program did not end";
    EXPECT_EQ(0, program_.Wait()) << ReadWholeFile(program_.OutputFile());
    EXPECT_EQ("ok", IntegrityOf(program_.Folder() / "ProxyDB.sqlite"));
}

}  // namespace
}  // namespace corvane::test
