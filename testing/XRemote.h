#pragma once
// A connection of a test's own to an X display, to look at and drive the
// windows of other processes (or its own) as a person would: find a window
// by its title, read its picture, press the mouse in it (through the
// server's test extension: the pointer moves there and presses) and keys
// (sent to the window). Kept apart from the tests: Xlib's macros clash with
// GoogleTest's names. One thread at a time.

#include <cstdint>
#include <string>
#include <vector>

class XRemote {
public:
    XRemote() = default;
    ~XRemote();
    XRemote(const XRemote&) = delete;
    XRemote& operator=(const XRemote&) = delete;

    // False when the display does not answer.
    bool open(const std::string& display);

    // The first mapped window with the title (searched through the whole
    // tree), 0 when there is none.
    unsigned long findWindow(const std::string& title);
    // The same with the top-left corner of its drawing area at x, y of the
    // screen.
    unsigned long findWindowAt(const std::string& title, int x, int y);
    // The mapped windows with the title that the process made (by the
    // process number its windows carry).
    std::vector<unsigned long> windowsOf(long pid, const std::string& title);
    // Every window with the title, mapped or not, whoever made it: what a
    // failed search for a program's window shows.
    struct TitledWindow {
        unsigned long id = 0;
        long pid = -1;  // its _NET_WM_PID, -1 without one
        bool viewable = false;
        bool mapped = false;  // mapped, though maybe under an unmapped parent
        int x = 0, y = 0;  // its drawing area's corner on the screen
    };
    std::vector<TitledWindow> windowsTitled(const std::string& title);
    // The requests X servers refused this process's connections since it
    // opened its first (a window that went away while it was looked at, a
    // bad request), and whether the last look at the window tree could
    // read the root's.
    unsigned long errors() const;
    bool treeRead() const { return mTreeRead; }
    // Puts the window's top-left corner at x, y of the screen (no window
    // manager comes between on a virtual display).
    bool move(unsigned long window, int x, int y);
    // The window's picture as RGBA8, row 0 on top (alpha 255); false when
    // it cannot be read.
    bool picture(unsigned long window, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgba);
    // The left button pressed and let go at x, y of the window, with the
    // pointer moved there first; false without the test extension.
    bool click(unsigned long window, int x, int y);
    // The keyboard focus to the window, and a key pressed and let go in it
    // (keysym name as Xlib knows it: "m", "BackSpace", "Up").
    bool focus(unsigned long window);
    bool key(unsigned long window, const char* keysym);

    // The frames the window has shown since the first call for it: each
    // change of its picture that the server reports (through its damage
    // extension: a program's buffer swap, drawn into the window) counts
    // one, and a frame drawn in parts may count more. What a look at the
    // window waits on to know that the program drew again since its last
    // picture. -1 when the server or the libraries have no such reports.
    long frames(unsigned long window);

private:
    bool send(unsigned long window, int type, long mask, unsigned keycode);

    void* mpDisplay = nullptr;
    bool mTreeRead = false;
    int mDamageEvent = -1;  // the damage extension's event number, -1 before it was asked for
    struct Watched {
        unsigned long window = 0;
        unsigned long damage = 0;
        long frames = 0;
    };
    std::vector<Watched> mWatched;
};
