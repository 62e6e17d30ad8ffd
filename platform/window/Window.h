#pragma once
// Windows and the message queue of the program's first thread.
//
// A back end owns every window of the process and one event queue. The
// thread that creates the back end is the message thread: it alone creates,
// shows and destroys windows and takes events from the queue; any thread may
// post an event. Each window has a procedure, called by dispatch() for the
// window's events and at once by send() and destroyWindow().
//
// Two back ends:
//  - headless: windows are records in memory, nothing is drawn; tests script
//    the events a user or the system would cause (HeadlessBackend below);
//  - SDL2: real windows on the display, one per window here.
// createFromSettings() chooses by platform.ini [window] backend ("headless",
// the default, or "sdl"; QEL_WINDOW_BACKEND over it).

#include <stdint.h>

#include <memory>

namespace platform::window {

// A window of the back end; 0 is none. Numbers are never reused.
using WindowId = uint32_t;

enum class EventType : uint8_t {
    None = 0,
    Close,  // the user or the system asks the window to close
    Destroy,  // the window is being destroyed (sent by destroyWindow)
    ActivateApp,  // param1: 1 the program gains the focus, 0 loses it
    Activate,  // param1: 0 inactive, 1 active, 2 active by a click
    NcActivate,  // param1: 1 the frame shows active, 0 inactive
    KillFocus,  // the window lost the keyboard focus
    CaptionButtonDown,  // left button pressed on the caption
    HitTest,  // the pointer moved over the window
    Paint,  // the window must be drawn again
    KeyDown,  // param1: key code
    Restore,  // another copy of the program asked this window back
    Request,  // param1, param2: the owner's own request code and value
    Quit,  // param1: exit code; posted by postQuit, not for a window
    Touch,  // param1: touch-input handle (getTouchInput), param2: contact count
    CompositionStart,  // an input-method composition begins in the window
    CompositionEnd,  // it ends (committed or cancelled)
};

struct Event {
    EventType type = EventType::None;
    WindowId window = 0;
    int64_t param1 = 0;
    int64_t param2 = 0;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One contact of a Touch event. The position is in hundredths of a screen
// pixel; the flags say what happened to the contact (one contact may carry
// several).
struct TouchInput {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t id = 0;  // the contact's identifier while it touches
    uint32_t flags = 0;  // kTouchMove, kTouchDown, kTouchUp
};
constexpr uint32_t kTouchMove = 0x1;
constexpr uint32_t kTouchDown = 0x2;
constexpr uint32_t kTouchUp = 0x4;

struct WindowDesc {
    const char* title = "";
    const char* className = "";
    // Top-left corner of the whole window (frame included), screen
    // coordinates.
    int32_t x = 0;
    int32_t y = 0;
    // Size of the drawing area inside the frame.
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    WindowId owner = 0;  // stays above its owner; 0 for none
    bool popup = false;  // no frame and no caption
    bool systemMenu = true;  // caption buttons at all
    bool minimizeBox = true;  // a minimise button
    bool closeBox = true;  // a working close button
};

// Answers an event sent or dispatched to a window.
using Procedure = int64_t (*)(void* user, const Event& event);

class Backend {
public:
    virtual ~Backend();

    virtual const char* name() const = 0;

    // ---- Windows (message thread) ----
    // Creates the window, hidden; 0 when it cannot be made. The procedure
    // may be null (defaultProcedure answers every event).
    virtual WindowId createWindow(const WindowDesc& desc, Procedure procedure, void* user) = 0;
    // Sends Destroy to the window's procedure, then removes the window and
    // every window it owns (each owned one first, with its own Destroy).
    // False for a window that does not exist.
    virtual bool destroyWindow(WindowId id) = 0;
    virtual bool show(WindowId id, bool activate) = 0;
    // Brings a minimised window back and raises it.
    virtual bool restore(WindowId id) = 0;
    virtual bool isMinimized(WindowId id) const = 0;
    virtual bool exists(WindowId id) const = 0;
    // The whole window, frame included, in screen coordinates.
    virtual bool getWindowRect(WindowId id, Rect* out) const = 0;
    virtual bool getClientSize(WindowId id, int32_t* width, int32_t* height) const = 0;
    // Whether touch input is delivered for the window; false when the
    // system cannot.
    virtual bool registerTouch(WindowId id) = 0;
    // Files dropped on the window are accepted.
    virtual bool acceptFiles(WindowId id) = 0;
    // A point in screen coordinates becomes one in the window's client
    // coordinates; false for a window that does not exist.
    virtual bool screenToClient(WindowId id, int32_t* x, int32_t* y) const = 0;
    // Puts the window's top-left corner (frame included) at x, y and gives
    // its drawing area the size; false for a window that does not exist.
    virtual bool setPlacement(WindowId id, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight) = 0;
    // Full-screen style (no frame, covering its display) or a framed
    // window again.
    virtual bool setFullScreenStyle(WindowId id, bool fullScreen) = 0;
    // Replaces the procedure and user value of a window (another part of
    // the program takes the window over); false for a window that does not
    // exist.
    bool setProcedure(WindowId id, Procedure procedure, void* user);

    // ---- Touch (message thread) ----
    // The contacts of a Touch event: count records into out; false when the
    // handle is unknown or closed, when count is not the event's contact
    // count, or when the system cannot read them. The handle stays open.
    bool getTouchInput(uint64_t handle, uint32_t count, TouchInput* out);
    // Frees the contacts of the handle; an unknown handle does nothing.
    // dispatch closes the handle of every Touch event it takes, after the
    // procedure has returned.
    void closeTouchInput(uint64_t handle);
    // Handles not yet closed.
    uint32_t openTouchInputCount() const;

    // Named values attached to a window (null when absent).
    bool setProperty(WindowId id, const char* name, void* value);
    void* getProperty(WindowId id, const char* name) const;
    void* removeProperty(WindowId id, const char* name);

    // ---- Desktop (message thread) ----
    virtual void setCursorVisible(bool visible) = 0;
    virtual void setScreenSaverEnabled(bool enabled) = 0;
    // Shows the text and waits until it is acknowledged; owner may be 0.
    // Callable from any thread.
    virtual void messageBox(WindowId owner, const char* text, const char* caption) = 0;

    // ---- Single copy of a program ----
    // Lets listenForRestore windows of other processes be called back: the
    // first window to listen under a key gets a Restore event whenever
    // requestRestore(key) is called anywhere on this machine by this user.
    virtual bool listenForRestore(WindowId id, const char* key) = 0;

    // ---- Drawing with OpenGL ----
    // The X11 display connection (a Display*) and window behind a window,
    // for a GL context to draw into; false for back ends without one and
    // for windows that do not exist. Callable from any thread.
    virtual bool x11Window(WindowId id, void** display, unsigned long* window) const {
        (void)id, (void)display, (void)window;
        return false;
    }
    // The display the windows are on has gone (its server ended): nothing
    // is drawn into them any more. Callable from any thread.
    virtual bool isDisplayLost() const { return false; }
    // True when a window listening under the key was reached.
    static bool requestRestore(const char* key);

    // ---- Event queue ----
    // Any thread: appends an event; wakes a waiting waitEvent.
    virtual void post(const Event& event) = 0;
    // Any thread: posts Quit with the code.
    void postQuit(int32_t code);
    // Message thread: the next event, waiting up to timeoutMs for one (0:
    // no wait). False when none came.
    virtual bool waitEvent(Event* out, uint32_t timeoutMs) = 0;
    // Message thread: calls the procedure of the event's window (0 for Quit
    // and for events of windows that no longer exist).
    int64_t dispatch(const Event& event);
    // Message thread: calls the window's procedure at once.
    int64_t send(WindowId id, const Event& event);
    // What a window does with an event its procedure leaves: Close destroys
    // the window; everything else answers 0.
    int64_t defaultProcedure(const Event& event);

protected:
    Backend();
    // Procedure and user value of a window, for dispatch; the back ends
    // record them with recordWindow when they create a window and forget
    // them with forgetWindow.
    void recordWindow(WindowId id, Procedure procedure, void* user);
    void forgetWindow(WindowId id);
    // Keeps the contacts of a touch message and returns the Touch event that
    // carries them (not yet posted); null contacts or a count of 0 give an
    // event of type None.
    Event storeTouch(WindowId window, const TouchInput* contacts, uint32_t count);
    // While set, getTouchInput fails (a scripted failed read).
    void setTouchReadFails(bool fails);

private:
    struct Records;
    std::unique_ptr<Records> mpRecords;
};

// The headless back end, with what tests script and read.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    // Scripted failures: the next createWindow answers 0; registerTouch
    // answers false while set; getTouchInput answers false while set.
    void failNextCreate();
    void setTouchFails(bool fails);
    void setTouchReadFails(bool fails) { Backend::setTouchReadFails(fails); }
    // A touch message for the window: posts a Touch event with the contacts
    // (positions in hundredths of a screen pixel). False for a window that
    // does not exist or takes no touch input, or without contacts.
    bool postTouch(WindowId id, const TouchInput* contacts, uint32_t count);
    // A window the user minimised or brought back (no event is sent).
    void setMinimized(WindowId id, bool minimized);
    // An input-method composition the user starts or ends in the window:
    // posts CompositionStart or CompositionEnd. False for a window that does
    // not exist.
    bool postComposition(WindowId id, bool start);
    bool isFullScreenStyle(WindowId id) const;

    // What the program did.
    bool isVisible(WindowId id) const;
    bool isCursorVisible() const;
    bool isScreenSaverEnabled() const;
    uint32_t restoreCount(WindowId id) const;
    uint32_t windowCount() const;
    // The first window with this title, or 0.
    WindowId findByTitle(const char* title) const;
    uint32_t messageBoxCount() const;
    // The last message box's text and caption ("" when none).
    const char* lastMessageText() const;
    const char* lastMessageCaption() const;
    WindowId ownerOf(WindowId id) const;
    // Events posted and not yet taken by waitEvent.
    uint32_t queuedEventCount() const;

    // Backend
    const char* name() const override;
    WindowId createWindow(const WindowDesc& desc, Procedure procedure, void* user) override;
    bool destroyWindow(WindowId id) override;
    bool show(WindowId id, bool activate) override;
    bool restore(WindowId id) override;
    bool isMinimized(WindowId id) const override;
    bool exists(WindowId id) const override;
    bool getWindowRect(WindowId id, Rect* out) const override;
    bool getClientSize(WindowId id, int32_t* width, int32_t* height) const override;
    bool registerTouch(WindowId id) override;
    bool acceptFiles(WindowId id) override;
    bool screenToClient(WindowId id, int32_t* x, int32_t* y) const override;
    bool setPlacement(WindowId id, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight) override;
    bool setFullScreenStyle(WindowId id, bool fullScreen) override;
    void setCursorVisible(bool visible) override;
    void setScreenSaverEnabled(bool enabled) override;
    void messageBox(WindowId owner, const char* text, const char* caption) override;
    bool listenForRestore(WindowId id, const char* key) override;
    void post(const Event& event) override;
    bool waitEvent(Event* out, uint32_t timeoutMs) override;

private:
    struct State;
    std::unique_ptr<State> mpState;
};

std::unique_ptr<Backend> createHeadless();
// Null when SDL's video cannot start (no display).
std::unique_ptr<Backend> createSdl();
// The back end platform.ini names; headless when SDL was asked for and
// cannot start (a line on standard error says so).
std::unique_ptr<Backend> createFromSettings();

}  // namespace platform::window
