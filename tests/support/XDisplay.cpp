/*
 * Starts a private X server for a test and acts on it as an outside X client. Constructing a
 * VirtualDisplay claims a display number and waits for its server to answer; the name it stores is
 * what a DisplayDriver then connects to. The driver's calls share that one connection: windows are
 * found by title, and the ids found are passed on to be grabbed, moved, clicked or asked to close.
 * A window may vanish between two calls, so X errors are swallowed and each grab checks its
 * results instead.
 */
#include "tests/support/XDisplay.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

// Xlib last: its macros (None, Bool, Status) would break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// A window that goes while it is looked at is no failure: its answer is empty.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

bool Exists(const std::string& path) {
    struct stat status {};
    // Anything at the path counts, a socket as well as a plain file; a failed stat for whatever
    // reason counts as absent.
    return ::stat(path.c_str(), &status) == 0;
}

// The server that holds the display's lock (0: none).
pid_t LockHolder(int number) {
    // The lock holds the server's process id as padded text, and >> skips the padding. A lock that
    // is missing or unreadable leaves 0, which matches no running server.
    std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
    pid_t pid = 0;
    lock >> pid;
    return pid;
}

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) {
    // For the default size this is "1280x1024x24". Depth 24 normally comes back as 32 bits per
    // pixel, the only layout Grab converts.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Numbers well above those of desktops and xvfb-run; another server's lock moves us on.
    for (int number = 91; number < 200; ++number) {
        const std::string name = ":" + std::to_string(number);
        // Either trace rules the number out: the lock file or the socket alone is enough to skip
        // it.
        if (Exists("/tmp/.X" + std::to_string(number) + "-lock") ||
            Exists("/tmp/.X11-unix/X" + std::to_string(number))) {
            continue;
        }
        // Without -noreset the server would reset itself when its last client leaves, which the
        // probe connection below does straight away.
        auto server = std::make_unique<ChildProcess>(std::vector<std::string>{"Xvfb", name, "-screen", "0", screen,
                                                                              "-dpi", "96", "-nolisten", "tcp",
                                                                              "-noreset"});
        // A busy machine may take a while to bring a server up.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        // Ends early when the server exits, as it does when it cannot have the number, and the
        // next number is tried.
        while (server->Running() && std::chrono::steady_clock::now() < deadline) {
            // An answered connection is the sign of readiness, but it doesn't tell whose server
            // answered; the lock's process id does.
            if (Display* display = XOpenDisplay(name.c_str())) {
                XCloseDisplay(display);
                // A test started at the same moment may have taken the number
                // first: its server answered, and ours ends on its lock.
                if (LockHolder(number) != server->Pid()) break;
                name_ = name;
                server_ = std::move(server);
                return;
            }
            std::this_thread::sleep_for(50ms);
        }
    }
    throw std::runtime_error("no virtual display could be started");
}

VirtualDisplay::~VirtualDisplay() {
    // SIGTERM lets the server remove its lock and socket; left behind, they would make later runs
    // skip this number.
    if (server_) server_->Stop(SIGTERM, 10s);
}

struct DisplayDriver::Connection {
    Display* display = nullptr;
};

DisplayDriver::DisplayDriver(const std::string& displayName) : connection_(std::make_unique<Connection>()) {
    // Xlib's default handler ends the process on an error such as BadWindow. The handler is
    // process-wide, so it covers every connection and stays after this driver is gone.
    XSetErrorHandler(IgnoreErrors);
    connection_->display = XOpenDisplay(displayName.c_str());
    if (connection_->display == nullptr) throw std::runtime_error("cannot open display " + displayName);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(connection_->display, &event, &error, &major, &minor)) {
        throw std::runtime_error("the display has no XTEST extension");
    }
}

DisplayDriver::~DisplayDriver() {
    if (connection_->display != nullptr) XCloseDisplay(connection_->display);
}

DisplayDriver::WindowId DisplayDriver::FindWindow(const std::string& titlePrefix) {
    const std::vector<WindowId> found = FindWindows(titlePrefix);
    // With several matches this is the lowest in the stack, not the topmost.
    return found.empty() ? 0 : found.front();
}

std::vector<DisplayDriver::WindowId> DisplayDriver::FindWindows(const std::string& titlePrefix) {
    Display* display = connection_->display;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are listed, so a window that a window manager had
    // reparented into a frame would not be found by its title.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return {};
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // XQueryTree lists the children from the bottom of the stack up.
    std::vector<WindowId> found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // The attributes call also fails for a window that went after the listing; it is skipped
        // like an unmapped one.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        // The length counts 32-bit units, so up to 4096 bytes of title are read. Without a UTF-8
        // title the string stays empty.
        if (XGetWindowProperty(display, children[i], netWmName, 0, 1024, False, utf8, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr) {
            title.assign(reinterpret_cast<const char*>(data), items);
        }
        if (data != nullptr) XFree(data);
        // A title shorter than the prefix doesn't match; an empty prefix matches every viewable
        // window, even an untitled one.
        if (title.compare(0, titlePrefix.size(), titlePrefix) == 0) found.push_back(children[i]);
    }
    if (children != nullptr) XFree(children);
    return found;
}

QImage DisplayDriver::Grab(WindowId window) {
    Display* display = connection_->display;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return {};
    // Null also when the window went since the check above or reaches beyond the screen, which the
    // server refuses with BadMatch.
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    QImage copy;
    if (image->bits_per_pixel == 32) {
        // This QImage only borrows the XImage's pixels, so the deep copy has to be made before
        // XDestroyImage frees them.
        copy = QImage(reinterpret_cast<const uchar*>(image->data), image->width, image->height, image->bytes_per_line,
                      QImage::Format_RGB32)
                   .copy();
    }
    XDestroyImage(image);
    return copy;
}

QImage DisplayDriver::GrabScreen() { return Grab(DefaultRootWindow(connection_->display)); }

void DisplayDriver::Place(WindowId window, int x, int y, int width, int height) {
    XMoveResizeWindow(connection_->display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Waits until the server has handled the request, not until the program has redrawn at the new
    // size; callers have to poll for that.
    XSync(connection_->display, False);
}

void DisplayDriver::Click(WindowId window, int x, int y, std::chrono::milliseconds hold) {
    Display* display = connection_->display;
    int rootX = 0, rootY = 0;
    Window child = 0;
    // Test input takes screen coordinates: for a borderless window at (100, 50), the point (28,
    // 228) becomes (128, 278). The click goes to whatever lies topmost there, even another window.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XSync(display, False);
    // The program sees the pointer arrive (enter and hover) before the press.
    std::this_thread::sleep_for(100ms);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    // Sends the press out before the wait; left in Xlib's buffer, it would reach the server
    // together with the release and the hold would be lost.
    XSync(display, False);
    std::this_thread::sleep_for(hold);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void DisplayDriver::RequestClose(WindowId window) {
    Display* display = connection_->display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window. It is only
    // a request: the program may refuse it, so callers wait for the exit themselves.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

}  // namespace corvane::test
