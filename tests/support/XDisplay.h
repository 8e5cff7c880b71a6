#pragma once

// A program's window on a virtual display, driven from outside its process
// the way a person would: found by its title, clicked with the X server's
// test input, photographed, and asked to close by the window manager's
// message. No X type leaks out of here (Xlib's macros clash with Qt's).

#include <QImage>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace corvane::test {

// An Xvfb server on a free display number, ready when the constructor returns.
class VirtualDisplay {
public:
    // A screen of width x height pixels at 96 dots per inch.
    explicit VirtualDisplay(int width = 1280, int height = 1024);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":<number>", for DISPLAY.
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::unique_ptr<ChildProcess> server_;
};

// A connection to a display.
class DisplayDriver {
public:
    using WindowId = unsigned long;

    explicit DisplayDriver(const std::string& displayName);
    ~DisplayDriver();
    DisplayDriver(const DisplayDriver&) = delete;
    DisplayDriver& operator=(const DisplayDriver&) = delete;

    // A top-level window that is shown and whose title starts with prefix; 0 when none.
    WindowId FindWindow(const std::string& titlePrefix);
    // Every such window, the lowest in the stack first: boxes opened over one
    // another, say, where only the topmost takes input.
    std::vector<WindowId> FindWindows(const std::string& titlePrefix);
    // What the window shows now; a null image when it is gone.
    QImage Grab(WindowId window);
    // The whole screen, with what other windows (a combo box's list) show over the window.
    QImage GrabScreen();
    // Moves and resizes the window as a window manager does, say when the
    // user maximizes it.
    void Place(WindowId window, int x, int y, int width, int height);
    // A left click at a point of the window, as the pointer and button would
    // make it; the button is held down for hold.
    void Click(WindowId window, int x, int y, std::chrono::milliseconds hold = std::chrono::milliseconds(50));
    // What a window manager's close button sends: WM_DELETE_WINDOW.
    void RequestClose(WindowId window);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace corvane::test
