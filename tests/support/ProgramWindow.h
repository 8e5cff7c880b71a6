#pragma once

// The whole program's main window worked from outside, as the system test
// and the program benchmark both do: its title, the header's hold button
// that starts and stops the download, the drawer menu that picks a panel,
// and the download manager's starts and stops as the program's log shows them.

#include <QImage>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "tests/support/ProgramRun.h"
#include "tests/support/XDisplay.h"

namespace corvane::test {

constexpr const char* ProgramWindowTitle = "Corvane Lite Ver.";

// The header's hold-to-start/stop button (50 x 50, 21 px from the right edge
// of the 960 px window, centred in the 77 px header); it acts once held for
// 2 s. A busy program may take the press late, so the hold is long; a hold
// that still did not act (the program took press and release together) is
// made again after HoldAnswerTime without the answer in the log.
constexpr int HoldButtonX = 914;
constexpr int HoldButtonY = 38;
constexpr std::chrono::seconds HoldTime{6};
constexpr std::chrono::seconds HoldAnswerTime{60};
constexpr int HoldAttempts = 3;

// Where a person clicks in the main window as it opens (960 x 709): the menu
// button in the header (33 x 30, 20 px from the left edge, centred in the
// 77 px header) and the drawer menu's items (200 px wide; a 40 px title, a
// rule, a 10 px gap, then one 40 px item per panel in panel order).
constexpr int MenuButtonX = 36;
constexpr int MenuButtonY = 38;
constexpr int MenuItemX = 100;
inline int MenuItemY(int index) { return 73 + 40 * index; }
constexpr int DownloadMonitorMenuIndex = 1;

// Whether the drawer menu's grey rule under its title (5 px in from either
// side of the menu, y 41) shows at x; the header under it is darker.
inline bool MenuRuleAt(const QImage& image, int x) {
    constexpr int RuleY = 41;
    return !image.isNull() && image.width() > x && image.height() > RuleY &&
           (image.pixel(x, RuleY) & 0xFFFFFFu) == 0x808080u;
}
// Slid (all but the last pixels) open.
inline bool MenuIsOpen(const QImage& image) { return MenuRuleAt(image, 190); }
// Slid out (nearly to its end, when the window forgets the menu).
inline bool MenuIsGone(const QImage& image) { return !image.isNull() && !MenuRuleAt(image, 10); }

// Starts the program and waits for its main window: the window, or 0 when
// the program ended first or no window came within three minutes.
inline DisplayDriver::WindowId StartAndFindWindow(ProgramRun& program, const std::string& displayName,
                                                  DisplayDriver& driver,
                                                  std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
    program.Start(displayName);
    DisplayDriver::WindowId window = 0;
    WaitFor([&] { return (window = driver.FindWindow(ProgramWindowTitle)) != 0 || !program.Running(); },
            std::chrono::minutes(3), step);
    return window;
}

// The log's lines of the download manager's starts after its first `from` characters.
inline size_t DownloadManagerStarts(const ProgramRun& program, size_t from) {
    return program.LogLinesWith(from, "ProxyDownloadManager", "Start service.");
}

// The log's lines of the download manager's stops.
inline size_t DownloadManagerStops(const ProgramRun& program) {
    return program.LogLinesWith(0, "ProxyDownloadManager.", "Stop service.");
}

// Holds the hold button until answered() (or the program ended); whether it was answered.
inline bool HoldUntilAnswered(ProgramRun& program, DisplayDriver& driver, DisplayDriver::WindowId window,
                              const std::function<bool()>& answered) {
    for (int attempt = 0; attempt < HoldAttempts && !answered() && program.Running(); ++attempt) {
        driver.Click(window, HoldButtonX, HoldButtonY, HoldTime);
        WaitFor([&] { return answered() || !program.Running(); }, HoldAnswerTime);
    }
    return answered();
}

// Starts the download with the hold button, unless the program started it by
// itself after the log's first `from` characters; whether the download
// manager started.
inline bool StartDownloadWithHoldButton(ProgramRun& program, DisplayDriver& driver, DisplayDriver::WindowId window,
                                        size_t from) {
    return HoldUntilAnswered(program, driver, window, [&] { return DownloadManagerStarts(program, from) > 0; });
}

// Stops the download with the hold button (a window refuses to close while
// the download runs); whether the download manager stopped.
inline bool StopDownloadWithHoldButton(ProgramRun& program, DisplayDriver& driver, DisplayDriver::WindowId window) {
    const size_t stopsBefore = DownloadManagerStops(program);
    return HoldUntilAnswered(program, driver, window, [&] { return DownloadManagerStops(program) > stopsBefore; });
}

}  // namespace corvane::test
