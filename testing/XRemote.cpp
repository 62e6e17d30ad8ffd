/*
 * Finds, reads and drives the windows of an X display over a connection of its own. open() comes
 * first; without a connection the public calls give 0, false, -1 or an empty list. A refused
 * request is counted instead of ending the process, so a window that another process closes
 * meanwhile costs one failed call. Searches walk the window tree down from the root. Pointer input
 * and damage reports come from libraries loaded at run time, so either can be missing while the
 * rest works.
 */
#include "testing/XRemote.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

Display* dpy(void* p) { return static_cast<Display*>(p); }

// Xlib's handler is one for the process: the refusals of every connection
// of the test count here.
std::atomic<unsigned long> gErrors{0};

// Xlib's own handler ends the process on a refused request. This one returns, so the call that
// failed comes back with zero or null, which the callers test.
int ignoreError(Display*, XErrorEvent*) {
    gErrors.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// The server's test extension, from the library the X packages install
// (only its run-time part is there): pointer events as a device would make
// them, so that the pointer really moves and presses.
struct FakeInput {
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, Bool, unsigned long);
    Motion motion = nullptr;
    Button button = nullptr;
    // Either pointer stays null when the library or the symbol is missing; click() tests both. The
    // library is never closed, so the pointers hold for the life of the process.
    FakeInput() {
        void* lib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        motion = reinterpret_cast<Motion>(dlsym(lib, "XTestFakeMotionEvent"));
        button = reinterpret_cast<Button>(dlsym(lib, "XTestFakeButtonEvent"));
    }
};

// The server's damage extension, from its run-time library as the test
// extension's: reports of the windows' changed pictures. Its event as the
// library hands it over (XDamageNotifyEvent).
struct DamageReports {
    using Query = Bool (*)(Display*, int*, int*);
    using Create = unsigned long (*)(Display*, Drawable, int);
    Query query = nullptr;
    Create create = nullptr;
    static constexpr int kRawRectangles = 0;  // one report per changed rectangle, none to acknowledge
    // Laid over the XEvent that XNextEvent fills, so the order and types of the fields must match
    // the library's event, even for those not read here.
    struct Notify {
        int type;
        unsigned long serial;
        Bool send_event;
        Display* display;
        Drawable drawable;
        unsigned long damage;
        int level;
        Bool more;
        Time timestamp;
        XRectangle area, geometry;
    };
    DamageReports() {
        void* lib = dlopen("libXdamage.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        query = reinterpret_cast<Query>(dlsym(lib, "XDamageQueryExtension"));
        create = reinterpret_cast<Create>(dlsym(lib, "XDamageCreate"));
    }
};

const DamageReports& damageReports() {
    static const DamageReports reports;
    return reports;
}

const FakeInput& fakeInput() {
    static const FakeInput input;
    return input;
}

bool titleOf(Display* display, Window window, std::string* out) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        *out = name;
        XFree(name);
        return true;
    }
    return false;
}

// A mapped window with the title; with a place, only one whose drawing
// area starts there on the screen.
Window search(Display* display, Window at, const std::string& title, const int* place) {
    std::string name;
    XWindowAttributes attr;
    if (titleOf(display, at, &name) && name == title && XGetWindowAttributes(display, at, &attr) &&
        attr.map_state == IsViewable) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, at, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        if (!place || (x == place[0] && y == place[1])) return at;
    }
    // A window that does not match is still descended into: under a window manager the titled
    // window often sits inside a frame. One that vanished meanwhile makes XQueryTree fail, and its
    // branch counts as no match.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, at, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = search(display, children[i], title, place);
    if (children) XFree(children);
    return found;
}

long pidOf(Display* display, Window window) {
    // True asks only for an existing atom: None means that the server does not know the name, so
    // no window can carry the property.
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == None) return -1;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    // Xlib hands over format 32 items as longs, eight bytes each on 64-bit Linux, hence the read
    // through unsigned long. A missing property, or one of another type, leaves the result at -1.
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

// Every window with the title under `at` (itself included); false when
// the tree under `at` could not be read.
bool collect(Display* display, Window at, const std::string& title, std::vector<XRemote::TitledWindow>* out) {
    std::string name;
    XWindowAttributes attr;
    if (titleOf(display, at, &name) && name == title) {
        XRemote::TitledWindow w;
        w.id = at;
        w.pid = pidOf(display, at);
        // A window that vanishes before this call stays in the list, as not viewable and at 0, 0.
        if (XGetWindowAttributes(display, at, &attr)) {
            w.viewable = attr.map_state == IsViewable;
            w.mapped = attr.map_state != IsUnmapped;
            Window child = 0;
            XTranslateCoordinates(display, at, DefaultRootWindow(display), 0, 0, &w.x, &w.y, &child);
        }
        out->push_back(w);
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, at, &root, &parent, &children, &count)) return false;
    // A child that vanishes during the walk does not turn the result false. Just the query of `at`
    // itself does, and for the root that is what treeRead() reports.
    for (unsigned i = 0; i < count; ++i) collect(display, children[i], title, out);
    if (children) XFree(children);
    return true;
}

}  // namespace

XRemote::~XRemote() {
    if (mpDisplay) XCloseDisplay(dpy(mpDisplay));
}

bool XRemote::open(const std::string& display) {
    // Set before connecting and left in place afterwards; it replaces whatever handler the process
    // had.
    XSetErrorHandler(ignoreError);
    mpDisplay = XOpenDisplay(display.c_str());
    return mpDisplay != nullptr;
}

unsigned long XRemote::findWindow(const std::string& title) {
    if (!mpDisplay) return 0;
    return search(dpy(mpDisplay), DefaultRootWindow(dpy(mpDisplay)), title, nullptr);
}

unsigned long XRemote::findWindowAt(const std::string& title, int x, int y) {
    if (!mpDisplay) return 0;
    const int place[2] = {x, y};
    return search(dpy(mpDisplay), DefaultRootWindow(dpy(mpDisplay)), title, place);
}

std::vector<unsigned long> XRemote::windowsOf(long pid, const std::string& title) {
    std::vector<unsigned long> out;
    for (const TitledWindow& w : windowsTitled(title))
        if (w.viewable && w.pid == pid) out.push_back(w.id);
    return out;
}

std::vector<XRemote::TitledWindow> XRemote::windowsTitled(const std::string& title) {
    std::vector<TitledWindow> out;
    mTreeRead = mpDisplay && collect(dpy(mpDisplay), DefaultRootWindow(dpy(mpDisplay)), title, &out);
    return out;
}

unsigned long XRemote::errors() const { return gErrors.load(std::memory_order_relaxed); }

bool XRemote::move(unsigned long window, int x, int y) {
    if (!mpDisplay) return false;
    XMoveWindow(dpy(mpDisplay), window, x, y);
    // Waits until the server has handled the move, so that a lookup right after it sees the new
    // place. A refused move shows in errors(), not in the result.
    XSync(dpy(mpDisplay), False);
    return true;
}

bool XRemote::picture(unsigned long window, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgba) {
    if (!mpDisplay) return false;
    Display* d = dpy(mpDisplay);
    XWindowAttributes attr;
    if (!XGetWindowAttributes(d, window, &attr) || attr.width <= 0 || attr.height <= 0) return false;
    // The server can refuse this, for example for a window that is not viewable; the image is then
    // null.
    XImage* image = XGetImage(d, window, 0, 0, unsigned(attr.width), unsigned(attr.height), AllPlanes, ZPixmap);
    if (!image) return false;
    *width = uint32_t(image->width);
    *height = uint32_t(image->height);
    rgba->resize(size_t(*width) * *height * 4);
    for (uint32_t y = 0; y < *height; ++y)
        for (uint32_t x = 0; x < *width; ++x) {
            // The trailing zeros of a mask give the shift. With a red mask of 0xff0000 it is 16,
            // so pixel 0x336699 gives red 0x33; masks 0xff00 and 0xff give green 0x66 and blue
            // 0x99.
            const unsigned long p = XGetPixel(image, int(x), int(y));
            uint8_t* o = &(*rgba)[(size_t(y) * *width + x) * 4];
            o[0] = uint8_t((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
            o[1] = uint8_t((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
            o[2] = uint8_t((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            o[3] = 255;
        }
    XDestroyImage(image);
    return true;
}

// The caller must have checked mpDisplay. True says that the event went out, not that the window
// took it: a window that is gone shows in errors().
bool XRemote::send(unsigned long window, int type, long mask, unsigned keycode) {
    Display* d = dpy(mpDisplay);
    XEvent e;
    std::memset(&e, 0, sizeof e);
    const Window root = DefaultRootWindow(d);
    e.xkey = XKeyEvent{type, 0, True, d, window, root, 0, CurrentTime, 1, 1, 1, 1, 0u, keycode, True};
    const bool ok = XSendEvent(d, window, True, mask, &e) != 0;
    XSync(d, False);
    return ok;
}

bool XRemote::click(unsigned long window, int x, int y) {
    const FakeInput& input = fakeInput();
    if (!mpDisplay || !input.motion || !input.button) return false;
    Display* d = dpy(mpDisplay);
    int rootX = 0, rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rootX, &rootY, &child)) return false;
    // The server gives the press to the window under the pointer, so the motion must come first,
    // and a window covering the point would get the click instead.
    input.motion(d, DefaultScreen(d), rootX, rootY, 0);
    input.button(d, Button1, True, 0);
    input.button(d, Button1, False, 0);
    XSync(d, False);
    return true;
}

bool XRemote::focus(unsigned long window) {
    if (!mpDisplay) return false;
    XSetInputFocus(dpy(mpDisplay), window, RevertToParent, CurrentTime);
    XSync(dpy(mpDisplay), False);
    return true;
}

bool XRemote::key(unsigned long window, const char* keysym) {
    if (!mpDisplay) return false;
    const KeySym sym = XStringToKeysym(keysym);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy(mpDisplay), sym);
    // A name that Xlib does not know, or a symbol without a key on the server's keyboard, ends
    // here and nothing is sent.
    if (code == 0) return false;
    return send(window, KeyPress, KeyPressMask, code) && send(window, KeyRelease, KeyReleaseMask, code);
}

long XRemote::frames(unsigned long window) {
    const DamageReports& reports = damageReports();
    if (!mpDisplay || !reports.query || !reports.create) return -1;
    Display* d = dpy(mpDisplay);
    if (mDamageEvent < 0) {
        int event = 0, error = 0;
        if (!reports.query(d, &event, &error)) return -1;
        mDamageEvent = event;  // XDamageNotify is the extension's first event
    }
    auto it = std::find_if(mWatched.begin(), mWatched.end(), [&](const Watched& w) { return w.window == window; });
    if (it == mWatched.end()) {
        const unsigned long damage = reports.create(d, window, DamageReports::kRawRectangles);
        XSync(d, False);
        if (!damage) return -1;
        mWatched.push_back({window, damage, 0});
        // push_back may have moved the elements, so the iterator is taken anew.
        it = mWatched.end() - 1;
    }
    // Every report the server sent before this round trip is in the queue
    // after it.
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != mDamageEvent) continue;
        const auto* notify = reinterpret_cast<const DamageReports::Notify*>(&e);
        // The queue holds the reports of all watched windows together. Each is credited to its own
        // window, whichever one was asked for, since a report taken off the queue does not come
        // back.
        for (Watched& w : mWatched)
            if (w.damage == notify->damage) ++w.frames;
    }
    return it->frames;
}
