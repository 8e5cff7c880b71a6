// The whole program in its own process, on a virtual display, against the
// fake cloud service: it starts, logs in, lists the service's shots, shows
// every panel when its menu item is clicked, and closes cleanly. A person's
// clicks come through the X server's test input; what the program did is
// read from its window, its log, its database and the service's records.
// Screenshots of every panel are left in <build>/screenshots/program_*.png.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "app/core/ConfigurationKeys.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeCloudService.h"
#include "tests/support/ProgramConfiguration.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramWindow.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/XDisplay.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The status monitor (the first panel): its rows (30 px, the first one
// centred 296 px down), the "Status Mode" check box (checked, it keeps the
// download buttons off) and the Download button among the icons over the table.
constexpr int StatusModeX = 371;
constexpr int StatusModeY = 179;
constexpr int RowX = 300;
int RowY(int row) { return 296 + 30 * row; }
constexpr int DownloadButtonX = 628;
constexpr int DownloadButtonY = 178;

// The status monitor's filter group (it starts collapsed): its check box,
// and once it is open the row of the author and media filters, at y 303 in
// the group that ends at x 681. The media filter is the last box of that
// row; where it starts follows the width of the texts before it.
constexpr int FilterGroupBoxX = 28;
constexpr int FilterGroupBoxY = 228;
constexpr int FilterRowY = 303;
constexpr int FilterGroupRight = 681;
constexpr QRgb FilterGroupFace = 0x333333;
constexpr QRgb ComboBoxFace = 0x1A1A1A;

QRgb ColourAt(const QImage& image, int x, int y) {
    return image.valid(x, y) ? image.pixel(x, y) & 0xFFFFFFu : 0xFFFFFFFFu;
}
bool FilterGroupIsOpen(const QImage& image) {
    return ColourAt(image, FilterGroupRight - 5, FilterRowY) == FilterGroupFace;
}
// The x of the media filter's right edge, or -1 when the row shows none.
int MediaFilterRight(const QImage& image) {
    for (int x = FilterGroupRight - 5; x > FilterGroupBoxX; --x) {
        if (ColourAt(image, x, FilterRowY) == ComboBoxFace) return x;
    }
    return -1;
}
// Whether anything in the area differs between the two pictures.
bool Differs(const QImage& before, const QImage& after, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (ColourAt(before, x, y) != ColourAt(after, x, y)) return true;
        }
    }
    return false;
}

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

// The length ffprobe reads from a media file, in seconds; -1 when it reads none.
double MediaSeconds(const fs::path& file) {
    TemporaryDirectory scratch;
    const std::string output = scratch.File("ffprobe.txt");
    if (ChildProcess::Run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                           "default=noprint_wrappers=1:nokey=1", file.string()},
                          output) != 0) {
        return -1;
    }
    return std::strtod(ReadWholeFile(output).c_str(), nullptr);
}

long long MillisecondsSince(Clock::time_point start) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The program from a temporary program folder on a virtual display, pointed
// at a fake cloud service with an account of its own.
class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() : ProgramTest(1280, 1024) {}
    // On a screen of that size.
    ProgramTest(int screenWidth, int screenHeight)
        : service_(ServiceOptions()), display_(screenWidth, screenHeight), driver_(display_.Name()) {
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
        // Real small clips, made once with ffmpeg and kept for later runs.
        options.mediaCache = CORVANE_MEDIA_CACHE;
        return options;
    }

    // Grabs the window (or the whole screen) until three grabs in a row, a
    // moment apart, agree (animations and late paints have ended); the last
    // grab when that takes too long.
    QImage SteadyImage(DisplayDriver::WindowId window) {
        return Steady([&] { return driver_.Grab(window); });
    }
    QImage SteadyScreen() {
        return Steady([&] { return driver_.GrabScreen(); });
    }
    QImage Steady(const std::function<QImage()>& grab) {
        QImage last = grab();
        int equalInARow = 0;
        WaitFor(
            [&] {
                QImage next = grab();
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

    // Starts the program and waits for its window and the status monitor's
    // first page; the window, or 0 (with a failure) when either did not come.
    DisplayDriver::WindowId StartAndWaitForList() {
        const size_t logBefore = program_.Log().size();
        const DisplayDriver::WindowId window = StartAndFindWindow(program_, display_.Name(), driver_);
        EXPECT_NE(0u, window) << ReadWholeFile(program_.OutputFile());
        const bool listed = WaitFor(
            [&] { return program_.Log().find("Shot list update finished.", logBefore) != std::string::npos; }, 180s);
        EXPECT_TRUE(listed) << program_.Log();
        return listed ? window : 0;
    }

    // Closes the window as a window manager does; whether the program then
    // ended with 0 and left a sound database.
    void CloseAndCheck(DisplayDriver::WindowId window) {
        driver_.RequestClose(window);
        ASSERT_TRUE(WaitFor([&] { return !program_.Running(); }, 180s)) << "the program did not end";
        EXPECT_EQ(0, program_.Wait()) << ReadWholeFile(program_.OutputFile());
        EXPECT_EQ("ok", IntegrityOf(program_.Folder() / "ProxyDB.sqlite"));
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
    const DisplayDriver::WindowId window = StartAndFindWindow(program_, display_.Name(), driver_);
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

// The program on a laptop's 1366 x 768 screen, its window maximized.
class ProgramOnALaptopScreenTest : public ProgramTest {
protected:
    static constexpr int ScreenWidth = 1366;
    static constexpr int ScreenHeight = 768;

    ProgramOnALaptopScreenTest() : ProgramTest(ScreenWidth, ScreenHeight) {}

    // Opens the drawer menu and picks the panel; what the window then shows.
    QImage ShowPanel(DisplayDriver::WindowId window, int menuIndex) {
        driver_.Click(window, MenuButtonX, MenuButtonY);
        EXPECT_TRUE(MenuIsOpen(ImageWhen(window, MenuIsOpen))) << "the menu did not open";
        driver_.Click(window, MenuItemX, MenuItemY(menuIndex));
        return ImageWhen(window, MenuIsGone);
    }
};

// In each language, once the service's first page has arrived: the status
// monitor's filters opened and the media filter's list dropped down (each
// shot's media is its four-digit number, more of them than the list shows
// at once), then the log panel with the program's own lines. The pictures
// program_media_filter_<language>_1366x768.png and
// program_log_<language>_1366x768.png are for a person to look at; that
// every entry and line fits is checked on the window itself by the window
// tests with such a page.
TEST_F(ProgramOnALaptopScreenTest, ShowsTheMediaFilterAndTheLogInBothLanguages) {
    const std::pair<const char*, int32_t> languages[] = {{"en", 1033}, {"ja", 1041}};
    for (const auto& [language, localeId] : languages) {
        SCOPED_TRACE(language);
        SetProgramNumber(program_.Folder().string(), Corvane::ConfigKey::LocaleId, localeId);
        const DisplayDriver::WindowId window = StartAndWaitForList();
        ASSERT_NE(0u, window);
        driver_.Place(window, 0, 0, ScreenWidth, ScreenHeight);
        ASSERT_TRUE(WaitFor([&] { return driver_.Grab(window).width() == ScreenWidth; }, 60s));

        driver_.Click(window, FilterGroupBoxX, FilterGroupBoxY);
        const QImage opened = ImageWhen(window, FilterGroupIsOpen);
        ASSERT_TRUE(FilterGroupIsOpen(opened)) << "the filters did not open";
        const int mediaRight = MediaFilterRight(opened);
        ASSERT_GT(mediaRight, 0) << "no media filter on its row";
        const QImage closedList = driver_.GrabScreen();
        driver_.Click(window, mediaRight - 6, FilterRowY);
        // The list drops down over the group, under the box.
        const QRect underTheBox(mediaRight - 30, FilterRowY + 20, 30, 40);
        ASSERT_TRUE(WaitFor([&] { return Differs(closedList, driver_.GrabScreen(), underTheBox); }, 60s))
            << "the media filter's list did not drop down";
        SaveScreenshot(SteadyScreen(), std::string("media_filter_") + language + "_1366x768");
        // A click beside the list closes it, as a person would.
        driver_.Click(window, ScreenWidth - 100, FilterGroupBoxY);

        const QImage log = ShowPanel(window, 5);
        EXPECT_NE(opened, log) << "the log panel did not show";
        SaveScreenshot(log, std::string("log_") + language + "_1366x768");
        CloseAndCheck(window);
    }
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

    const DisplayDriver::WindowId window = StartAndWaitForList();
    ASSERT_NE(0u, window);

    ChildProcess second({(program_.Folder() / "Corvane").string()}, (program_.Folder() / "second.txt").string(),
                        {"DISPLAY=" + display_.Name(), "QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(WaitFor([&] { return !second.Running(); }, 120s));
    EXPECT_EQ(255, second.Wait()) << ReadWholeFile(program_.Folder() / "second.txt");

    CloseAndCheck(window);
}


// A shot picked on the status monitor and downloaded with its Download
// button (the download started first with the header's hold button) arrives
// whole, every clip byte for byte as the service holds it; with auto combine
// and auto transcode to MP4 on, its clips are then joined and converted, and
// ffprobe reads both results at the shot's length. Nothing half-written stays.
class ProgramDownloadTest : public ProgramTest {
protected:
    ProgramDownloadTest() {
        const std::string folder = program_.Folder().string();
        SetProgramFlag(folder, Corvane::ConfigKey::ClipCombineIsAutoCombine, true);
        SetProgramFlag(folder, Corvane::ConfigKey::TranscodeIsAutoTranscode, true);
        SetProgramText(folder, Corvane::ConfigKey::TranscodeFormat, "MP4");
        // The status monitor lists the newest upload first: the first row of
        // chained clips among the rows shown without scrolling.
        for (int index = 0; index < 10 && shot_ == nullptr; ++index) {
            const FakeShot& candidate = data_.shots[data_.shots.size() - 1 - index];
            if (candidate.clips.size() >= 2) {
                row_ = index;
                shot_ = &candidate;
            }
        }
        if (shot_ != nullptr) shotName_ = service_.BaseUrl() + "/Shots/" + std::to_string(shot_->number);
    }

    // Starts the download with the header's hold button (unless the program
    // started it by itself since the log's first `logBefore` characters) and
    // waits until the service's shots and clips are registered.
    void StartDownload(DisplayDriver::WindowId window, size_t logBefore) {
        ASSERT_TRUE(StartDownloadWithHoldButton(program_, driver_, window, logBefore))
            << ReadWholeFile(program_.OutputFile());
        ASSERT_TRUE(WaitFor(
            [&] {
                return QueryColumn(database_,
                                   "SELECT COUNT(*) FROM Clip c JOIN Shot s ON c.ShotID = s.Id WHERE s.Name = ?1",
                                   shotName_) == std::vector<std::string>{std::to_string(shot_->clips.size())};
            },
            180s))
            << program_.Log();
    }

    // Picks the shot's row and clicks the Download button.
    void AskForTheShot(DisplayDriver::WindowId window) {
        driver_.Click(window, StatusModeX, StatusModeY);
        driver_.Click(window, RowX, RowY(row_));
        driver_.Click(window, DownloadButtonX, DownloadButtonY);
    }

    // The shot's own state, then its download record's combine and transcode
    // states ("-" while it has no record): "3|5|0" is downloaded and
    // combined, not yet transcoded.
    std::string StoredStates() const {
        const std::vector<std::string> states =
            QueryColumn(database_,
                        "SELECT s.Status || '|' || IFNULL(d.Status, '-') || '|' || IFNULL(d.TranscodeStatus, '-') "
                        "FROM Shot s LEFT JOIN DownloadShot d ON d.ShotID = s.Id WHERE s.Name = ?1",
                        shotName_);
        return states.size() == 1 ? states.front() : "";
    }

    std::vector<std::string> TranscodeStatus() const {
        return QueryColumn(database_,
                           "SELECT d.TranscodeStatus FROM DownloadShot d JOIN Shot s ON d.ShotID = s.Id "
                           "WHERE s.Name = ?1",
                           shotName_);
    }

    void WaitForTranscoded() {
        ASSERT_TRUE(WaitFor([&] { return TranscodeStatus() == std::vector<std::string>{"3"} || !program_.Running(); },
                            300s))
            << program_.Log();
        ASSERT_TRUE(program_.Running()) << ReadWholeFile(program_.OutputFile());
    }

    std::vector<fs::path> DownloadedFiles() const { return FilesBelow(program_.Folder() / "downloads"); }

    // Every clip byte for byte; the joined file beside the clips' tree and
    // the MP4 in the transcode folder, each as long as the shot and named by
    // the shot's row; the clips' rows downloaded whole; nothing else.
    void CheckTheFinishedShot() {
        const std::vector<fs::path> files = DownloadedFiles();
        for (const FakeClip& clip : shot_->clips) {
            const std::string expected = ReadWholeFile(clip.MainMedia()->localPath);
            ASSERT_FALSE(expected.empty());
            const bool found = std::any_of(files.begin(), files.end(), [&](const fs::path& file) {
                return fs::file_size(file) == expected.size() && ReadWholeFile(file) == expected;
            });
            EXPECT_TRUE(found) << clip.clipName << " is not there whole";
        }
        const double shotSeconds = static_cast<double>(shot_->DurationFrames()) * 1001.0 / 30000.0;
        int combined = 0;
        int transcoded = 0;
        for (const fs::path& file : files) {
            const std::string path = file.string();
            EXPECT_EQ(std::string::npos, path.find(".part")) << path;
            EXPECT_EQ(std::string::npos, path.find(".tmp")) << path;
            if (path.find("/original/") != std::string::npos) continue;
            SCOPED_TRACE(path);
            EXPECT_NEAR(shotSeconds, MediaSeconds(file), 0.25);
            (path.find("/transcode/") != std::string::npos ? transcoded : combined) += 1;
        }
        EXPECT_EQ(1, combined);
        EXPECT_EQ(1, transcoded);

        // Combined (5) and transcoded (3), once.
        EXPECT_EQ((std::vector<std::string>{"5|3"}),
                  QueryColumn(database_,
                              "SELECT d.Status || '|' || d.TranscodeStatus FROM DownloadShot d "
                              "JOIN Shot s ON d.ShotID = s.Id WHERE s.Name = ?1",
                              shotName_));
        // Every clip downloaded (2) with all its bytes.
        for (const std::string& clip :
             QueryColumn(database_,
                         "SELECT c.cIndex || '|' || c.Status || '|' || (c.DownloadSize = c.ContentSize) FROM Clip c "
                         "JOIN Shot s ON c.ShotID = s.Id WHERE s.Name = ?1",
                         shotName_)) {
            EXPECT_EQ("|2|1", clip.substr(clip.find('|'))) << clip;
        }
    }

    // Stopped with the header's button before the window closes (a window
    // refuses to close while the download runs).
    void StopDownloadAndClose(DisplayDriver::WindowId window) {
        ASSERT_TRUE(StopDownloadWithHoldButton(program_, driver_, window)) << ReadWholeFile(program_.OutputFile());
        CloseAndCheck(window);
    }

    // Puts an ffmpeg of its own below the program folder, where the program
    // looks first: it passes every call to the real one, but holds a call
    // whose output (its last argument, from the folder it runs in) contains
    // outputPart, once Held() holds, until ReleaseFfmpeg. A moment in a run that is over too
    // soon to be caught from outside is then one the test picks.
    void HoldFfmpeg(const std::string& outputPart) {
        const fs::path folder = program_.Folder() / "ffmpeg";
        fs::create_directories(folder);
        const fs::path script = folder / "ffmpeg";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "for argument; do output=$argument; done\n"
                              << "case \"$(pwd)/$output\" in *'" << outputPart << "'*)\n"
                              << "  : > '" << heldMark_.string() << "'\n"
                              << "  while [ ! -e '" << ffmpegGate_.string() << "' ]; do sleep 0.1; done ;;\n"
                              << "esac\n"
                              << "exec ffmpeg \"$@\"\n";
        fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }
    bool Held() const { return fs::exists(heldMark_); }
    void ReleaseFfmpeg() const { std::ofstream(ffmpegGate_.string()).put('\n'); }

    void KillThenFinish(const std::function<bool()>& killNow, const std::function<void()>& afterKill = {});

    const FakeCloudData data_ = service_.Data();
    const fs::path database_ = program_.Folder() / "ProxyDB.sqlite";
    const TemporaryDirectory marks_;
    const fs::path heldMark_ = marks_.File("held");
    const fs::path ffmpegGate_ = marks_.File("gate");
    int row_ = -1;
    const FakeShot* shot_ = nullptr;
    std::string shotName_;
};

TEST_F(ProgramDownloadTest, DownloadsAShotThroughTheWindowThenCombinesAndTranscodesIt) {
    ASSERT_NE(nullptr, shot_);
    DisplayDriver::WindowId window = StartAndWaitForList();
    ASSERT_NE(0u, window);
    ASSERT_NO_FATAL_FAILURE(StartDownload(window, 0));
    AskForTheShot(window);
    ASSERT_NO_FATAL_FAILURE(WaitForTranscoded());
    CheckTheFinishedShot();
    StopDownloadAndClose(window);
}

// Killed at a moment of the shot's way (once `killNow` holds), the program
// started again on the same folders finishes the shot as an uninterrupted
// run does: the same files and rows, nothing half-written left, a sound
// database, and its single-instance lock gone with the killed process.
void ProgramDownloadTest::KillThenFinish(const std::function<bool()>& killNow, const std::function<void()>& afterKill) {
    DisplayDriver::WindowId window = StartAndWaitForList();
    ASSERT_NE(0u, window);
    ASSERT_NO_FATAL_FAILURE(StartDownload(window, 0));
    AskForTheShot(window);
    ASSERT_TRUE(WaitFor([&] { return killNow() || !program_.Running(); }, 300s)) << program_.Log();
    ASSERT_TRUE(program_.Running()) << ReadWholeFile(program_.OutputFile());
    program_.Kill();
    EXPECT_EQ("ok", IntegrityOf(database_));
    if (afterKill) afterKill();

    const size_t logBefore = program_.Log().size();
    window = StartAndWaitForList();
    ASSERT_NE(0u, window);
    ASSERT_NO_FATAL_FAILURE(StartDownload(window, logBefore));
    ASSERT_NO_FATAL_FAILURE(WaitForTranscoded());
    CheckTheFinishedShot();
    StopDownloadAndClose(window);
}

TEST_F(ProgramDownloadTest, KilledWhileAClipIsHalfThereItEndsAsAnUninterruptedRun) {
    ASSERT_NE(nullptr, shot_);
    // The first clip comes slowly the first time, so that the kill finds it half there.
    const FakeClip& slowClip = shot_->clips.front();
    const std::string slowBytes = ReadWholeFile(slowClip.MainMedia()->localPath);
    ASSERT_GT(slowBytes.size(), 4096u);
    FakeFault slow;
    slow.transfer = HttpFault::Throttle;
    slow.throttleChunk = 2048;
    slow.delay = 300ms;
    slow.times = 1;
    service_.SetFault({FakeRoute::File, 0, slowClip.MainMedia()->name}, slow);
    KillThenFinish([&] {
        for (const fs::path& file : DownloadedFiles()) {
            // The program may rename or remove a file between the listing and this look.
            std::error_code error;
            const uintmax_t size = fs::file_size(file, error);
            if (!error && size > 0 && size < slowBytes.size() &&
                slowBytes.compare(0, size, ReadWholeFile(file)) == 0) {
                return true;
            }
        }
        return false;
    });
}

// Killed while ffmpeg joins the clips (the combine is held there) and while
// it converts the joined file.
TEST_F(ProgramDownloadTest, KilledWhileTheShotIsCombinedItEndsAsAnUninterruptedRun) {
    ASSERT_NE(nullptr, shot_);
    HoldFfmpeg("/combine_temp/");
    KillThenFinish([&] { return Held(); }, [&] { ReleaseFfmpeg(); });
}

TEST_F(ProgramDownloadTest, KilledWhileTheShotIsTranscodedItEndsAsAnUninterruptedRun) {
    ASSERT_NE(nullptr, shot_);
    HoldFfmpeg("/transcode/temp/");
    KillThenFinish(
        [&] { return Held() && TranscodeStatus() == std::vector<std::string>{"2"}; }, [&] { ReleaseFfmpeg(); });
}

// Killed in the second between a state written and the event that starts
// the next step: downloaded, before "Downloaded" starts the combine; and
// combined, before "Combined" starts the transcode. The start finds the step
// due from what is stored.
TEST_F(ProgramDownloadTest, KilledBetweenTheDownloadAndItsEventItEndsAsAnUninterruptedRun) {
    ASSERT_NE(nullptr, shot_);
    KillThenFinish([&] { return StoredStates() == "3|0|0"; });
}

TEST_F(ProgramDownloadTest, KilledBetweenTheCombineAndItsEventItEndsAsAnUninterruptedRun) {
    ASSERT_NE(nullptr, shot_);
    KillThenFinish([&] { return StoredStates() == "3|5|0"; });
}

// The download monitor (the second panel): its rows lie where the status
// monitor's do; its Combine button is the fourth item of the row of
// buttons over the table.
constexpr int CombineButtonX = 508;
constexpr int CombineButtonY = 178;

// With auto combine off and auto transcode on, a downloaded shot is
// transcoded from its clips, and combined only when the user asks with the
// download monitor's Combine button; no transcode follows that combine.
// Killed while ffmpeg joins the clips for it, the program started again
// combines the shot again as the user asked it: no transcode follows then
// either.
class ProgramHandCombineTest : public ProgramDownloadTest {
protected:
    ProgramHandCombineTest() {
        SetProgramFlag(program_.Folder().string(), Corvane::ConfigKey::ClipCombineIsAutoCombine, false);
    }

    // The steps the shot has due (none once every step has been handed on).
    std::vector<std::string> DueSteps() const {
        return QueryColumn(database_,
                           "SELECT d.EndedStep FROM DueStep d JOIN Shot s ON d.ShotID = s.Id WHERE s.Name = ?1",
                           shotName_);
    }
};

TEST_F(ProgramHandCombineTest, KilledWhileAShotIsCombinedByHandItIsCombinedAgainWithNoTranscode) {
    ASSERT_NE(nullptr, shot_);
    HoldFfmpeg("/combine_temp/");
    DisplayDriver::WindowId window = StartAndWaitForList();
    ASSERT_NE(0u, window);
    ASSERT_NO_FATAL_FAILURE(StartDownload(window, 0));
    AskForTheShot(window);
    ASSERT_NO_FATAL_FAILURE(WaitForTranscoded());
    ASSERT_TRUE(WaitFor([&] { return StoredStates() == "3|0|3"; }, 60s)) << StoredStates();

    driver_.Click(window, MenuButtonX, MenuButtonY);
    ASSERT_TRUE(MenuIsOpen(ImageWhen(window, MenuIsOpen))) << "the menu did not open";
    driver_.Click(window, MenuItemX, MenuItemY(DownloadMonitorMenuIndex));
    ImageWhen(window, MenuIsGone);
    driver_.Click(window, RowX, RowY(0));
    driver_.Click(window, CombineButtonX, CombineButtonY);
    ASSERT_TRUE(WaitFor([&] { return (Held() && StoredStates() == "3|4|3") || !program_.Running(); }, 300s))
        << StoredStates() << "\n" << program_.Log();
    ASSERT_TRUE(program_.Running()) << ReadWholeFile(program_.OutputFile());
    program_.Kill();
    EXPECT_EQ("ok", IntegrityOf(database_));
    ReleaseFfmpeg();

    const size_t logBefore = program_.Log().size();
    window = StartAndWaitForList();
    ASSERT_NE(0u, window);
    ASSERT_NO_FATAL_FAILURE(StartDownload(window, logBefore));
    // Combined, and its event heard: the step it left due has been handed on.
    ASSERT_TRUE(WaitFor([&] { return StoredStates() == "3|5|3" && DueSteps().empty(); }, 300s))
        << StoredStates() << "\n" << program_.Log();
    EXPECT_EQ(1u, program_.LogLinesWith(logBefore, "Interrupted shot combine requested again.", "RelayFlag=1"));
    EXPECT_EQ(0u, program_.LogLinesWith(logBefore, "Start shot transcode.", "ShotID="));
    StopDownloadAndClose(window);
}

}  // namespace
}  // namespace corvane::test
