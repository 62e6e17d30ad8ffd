#include "platform/window/SdlBackend.h"

#include "platform/ini/PlatformSettings.h"
#include "platform/window/WindowInternal.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <ctype.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform::window {

namespace {

// The X display of SDL's windows has gone: its server ended or the
// connection broke. Set by Xlib's exit handler for that display, on
// whichever thread made the call that found it, or by isDisplayLost once
// the server's end of the connection has closed; from then on SDL's video
// is not called again (its calls on a lost display may wait for ever, and
// its other connection to the server would end the process on the first
// use), and SDL's video is never shut down.
std::atomic<bool> gDisplayLost{false};

void onDisplayLost(Display*, void*) { gDisplayLost.store(true, std::memory_order_release); }

// Xlib's own handler ends the process on a broken connection; this one
// only says so and leaves the rest to the display's exit handler.
int onDisplayIoError(Display* display) {
    fprintf(stderr, "window: the connection to X display %s is broken\n",
            display ? DisplayString(display) : "(unknown)");
    return 0;
}

// The longest a waitEvent sleeps between looks at SDL's queue, which only
// the windows' own events wake.
constexpr int64_t kSdlLookMs = 5;

// A request on a window that has just gone fails at the server: a present
// still on its way to the window as it closes (the GL thread draws to it
// while the message thread destroys it). Xlib's own handler ends the
// process for any failed request; the request did nothing, so this one only
// says so (the first few times) and goes on. Called by Xlib on whichever
// thread read the error; it makes no request of its own.
constexpr int kReportedXErrors = 8;
std::atomic<int> gXErrors{0};

int onXError(Display* display, XErrorEvent* error) {
    const int n = gXErrors.fetch_add(1, std::memory_order_relaxed);
    if (n >= kReportedXErrors) return 0;
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    fprintf(stderr, "window: X request %u.%u on 0x%lx failed: %s%s\n", unsigned{error->request_code},
            unsigned{error->minor_code}, error->resourceid, text,
            n + 1 == kReportedXErrors ? " (further failed requests are not reported)" : "");
    return 0;
}

// The keys pressed in the windows, passed on as datagrams to a board
// simulator's key socket (platform.ini [window] board_keys): one line
// "key DISPLAY NAME" each, DISPLAY 0 for a window without an owner and 1 for
// an owned one (the sub display), NAME the key's name in lower case with
// blanks as '_' and "shift+" in front while a shift key is held. Message
// thread only.
class KeyRelay {
public:
    explicit KeyRelay(std::string path) : mPath(std::move(path)) {
        if (mPath.empty()) return;
        if (mPath.size() >= sizeof(sockaddr_un{}.sun_path)) {
            fprintf(stderr, "window: the board key socket path %s is too long; keys are not passed on\n",
                    mPath.c_str());
            mPath.clear();
            return;
        }
        mFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
    ~KeyRelay() {
        if (mFd >= 0) close(mFd);
    }
    KeyRelay(const KeyRelay&) = delete;
    KeyRelay& operator=(const KeyRelay&) = delete;

    void keyDown(int display, SDL_Keycode key, Uint16 modifiers) {
        if (mFd < 0) return;
        std::string name = SDL_GetKeyName(key);
        if (name.empty()) return;
        for (char& c : name) c = c == ' ' ? '_' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
        const std::string line =
            "key " + std::to_string(display) + " " + ((modifiers & KMOD_SHIFT) ? "shift+" : "") + name;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, mPath.c_str(), mPath.size() + 1);
        if (sendto(mFd, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
            static_cast<ssize_t>(line.size())) {
            mWarned = false;
            return;
        }
        if (!mWarned)
            fprintf(stderr, "window: the board key socket %s takes no keys (%s)\n", mPath.c_str(), strerror(errno));
        mWarned = true;
    }

private:
    std::string mPath;
    int mFd = -1;
    bool mWarned = false;
};

class SdlBackend final : public Backend {
public:
    SdlBackend()
        : mMessageThread(std::this_thread::get_id()), mWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
          mKeys(ini::platformSetting("window", "board_keys", "")) {}
    ~SdlBackend() override;

    SDL_Window* windowOf(WindowId id) const;

    const char* name() const override { return "sdl"; }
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
    bool x11Window(WindowId id, void** display, unsigned long* window) const override;
    bool isDisplayLost() const override;
    void post(const Event& event) override;
    bool waitEvent(Event* out, uint32_t timeoutMs) override;

private:
    // Where the program's window positions count from on the desktop, read
    // from the settings when the first window is made (the program has
    // named the settings' folder by then).
    void readOrigin();
    bool mOriginRead = false;
    int32_t mOriginX = 0;
    int32_t mOriginY = 0;

    struct Window {
        SDL_Window* sdl = nullptr;
        Uint32 sdlId = 0;
        WindowId owner = 0;
        // Where the frame's top-left corner belongs; the frame is only
        // known once the window is shown.
        int32_t frameX = 0;
        int32_t frameY = 0;
        bool placed = false;
        bool minimized = false;
        bool closeBox = true;
        bool destroying = false;
        bool composing = false;  // an input-method composition runs
    };

    void push(EventType type, WindowId window, int64_t param1 = 0);
    void pushEvent(const Event& e);
    void translate(SDL_Event& e);
    void translateFinger(const SDL_TouchFingerEvent& finger, uint32_t flags);
    // The id a finger's contact is reported with (message thread). A touch
    // screen gives each new contact an id of its own, and the touch tables
    // take a down with an id they still hold as a move of that touch; the
    // mouse's touch device, though, reports every press as one and the same
    // finger. So each press of the mouse gets a new id of the back end's,
    // kept for its moves and its release; a real touch device's ids pass as
    // SDL gives them, and so does a move or release of the mouse whose press
    // no window of ours saw. `ours`: the event is for a window of ours.
    uint32_t contactId(const SDL_TouchFingerEvent& finger, uint32_t flags, bool ours);
    // A composition text (empty: none) or a committed text of the window.
    void translateComposition(Uint32 sdlId, bool composing);
    WindowId bySdlId(Uint32 sdlId) const;
    // Once the display is lost: said once, and the first window that still
    // exists is asked to close, as by its close box.
    void takeDisplayLoss();
    // The first window that still exists is asked to close, as by its close
    // box.
    void closeFirstWindow();
    static bool displayLive() { return !gDisplayLost.load(std::memory_order_acquire); }

    const std::thread::id mMessageThread;
    // post wakes waitEvent through it; SDL's own wake-up would go through
    // its second connection to the X server.
    const int mWakeFd;
    // The X connection of the windows (-1 before the first): waitEvent
    // waits on it, and isDisplayLost looks at it from any thread.
    std::atomic<int> mXFd{-1};
    bool mLossTaken = false;  // message thread only
    // Guards the windows (read by messageBox from any thread) and the queue.
    mutable std::mutex mMutex;
    std::map<WindowId, Window> mWindows;
    std::unordered_map<Uint32, WindowId> mBySdl;
    std::deque<Event> mQueue;
    std::atomic<bool> mWakePending{false};
    WindowId mNextId = 1;
    internal::RestoreListeners mRestore;  // message thread only
    KeyRelay mKeys;  // message thread only
    // The ids of the mouse's presses: a range of their own, above the small
    // ids touch screens number their contacts with and below the touch
    // tables' "no id" (all bits set) even after they make an id unique by
    // adding multiples of 256. Message thread only.
    static constexpr uint32_t kFirstMouseContact = 0x40000000u;
    static constexpr uint32_t kLastMouseContact = 0x7FFFFFFFu;
    uint32_t mNextMouseContact = kFirstMouseContact;
    // The mouse's presses under way: SDL's finger id -> the press's id.
    std::unordered_map<SDL_FingerID, uint32_t> mMousePresses;
};

// SDL back ends alive (windows and input); the last one to go shuts SDL
// down whole (its subsystems alone leave connections SDL made on the way
// open).
std::mutex gSdlUsersMutex;
int gSdlUsers = 0;

}  // namespace

bool startSdl(uint32_t flags) {
    std::lock_guard<std::mutex> lock(gSdlUsersMutex);
    if (SDL_InitSubSystem(flags) != 0) {
        if (gSdlUsers == 0) {
            const std::string why = SDL_GetError();
            SDL_Quit();
            SDL_SetError("%s", why.c_str());
        }
        return false;
    }
    ++gSdlUsers;
    return true;
}

void stopSdl(uint32_t flags) {
    std::lock_guard<std::mutex> lock(gSdlUsersMutex);
    --gSdlUsers;
    if (gDisplayLost.load(std::memory_order_acquire)) {
        // SDL's video stays: its end would close a connection to the lost
        // server, which ends the process.
        SDL_QuitSubSystem(flags & ~static_cast<uint32_t>(SDL_INIT_VIDEO));
        return;
    }
    SDL_QuitSubSystem(flags);
    if (gSdlUsers == 0) SDL_Quit();
}

namespace {

SdlBackend::~SdlBackend() {
    for (auto& [id, w] : mWindows) {
        forgetWindow(id);
        if (displayLive()) SDL_DestroyWindow(w.sdl);
    }
    mWindows.clear();
    if (mWakeFd >= 0) close(mWakeFd);
    stopSdl(SDL_INIT_VIDEO);
}

// The server's end of the connection closes as the server ends, before
// anything of the process has read that from the socket: a thread about to
// hand the driver a call on the windows learns it here, rather than from
// the call (the X client library answers every call on a broken connection
// at once, and a driver that loops over such calls never comes back).
// Looking does not read the socket, so nothing the message thread reads is
// taken from it.
bool SdlBackend::isDisplayLost() const {
    if (!displayLive()) return true;
    const int fd = mXFd.load(std::memory_order_acquire);
    if (fd < 0) return false;
    pollfd p{fd, POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0 || (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0) return false;
    gDisplayLost.store(true, std::memory_order_release);
    return true;
}

SDL_Window* SdlBackend::windowOf(WindowId id) const {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mWindows.find(id);
    return it == mWindows.end() ? nullptr : it->second.sdl;
}

bool SdlBackend::x11Window(WindowId id, void** display, unsigned long* window) const {
    SDL_Window* sdl = windowOf(id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl || !displayLive() || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *window = info.info.x11.window;
    return true;
}

WindowId SdlBackend::bySdlId(Uint32 sdlId) const {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mBySdl.find(sdlId);
    return it == mBySdl.end() ? 0 : it->second;
}

void SdlBackend::readOrigin() {
    if (mOriginRead) return;
    mOriginRead = true;
    const std::string origin = ini::platformSetting("window", "origin", "");
    if (!internal::parseOrigin(origin.c_str(), &mOriginX, &mOriginY))
        fprintf(stderr, "window: [window] origin=%s is not X,Y; the windows count from the desktop's corner\n",
                origin.c_str());
}

WindowId SdlBackend::createWindow(const WindowDesc& desc, Procedure procedure, void* user) {
    if (desc.clientWidth < 0 || desc.clientHeight < 0 || !displayLive()) return 0;
    if (desc.owner != 0) {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mWindows.find(desc.owner);
        if (it == mWindows.end() || it->second.destroying) return 0;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (desc.popup) flags |= SDL_WINDOW_BORDERLESS;
    readOrigin();
    const int32_t x = desc.x + mOriginX, y = desc.y + mOriginY;
    SDL_Window* sdl = SDL_CreateWindow(desc.title ? desc.title : "", x, y, std::max(desc.clientWidth, 1),
                                       std::max(desc.clientHeight, 1), flags);
    if (!sdl) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        // A lost display then ends nothing but the windows, and a failed
        // request nothing at all: without these handlers Xlib ends the
        // process at once, under every thread.
        XSetIOErrorHandler(&onDisplayIoError);
        XSetErrorHandler(&onXError);
        XSetIOErrorExitHandler(info.info.x11.display, &onDisplayLost, nullptr);
        mXFd.store(ConnectionNumber(info.info.x11.display), std::memory_order_release);
    }
    WindowId id = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        id = mNextId++;
        Window& w = mWindows[id];
        w.sdl = sdl;
        w.sdlId = SDL_GetWindowID(sdl);
        w.owner = desc.owner;
        w.frameX = x;
        w.frameY = y;
        w.closeBox = desc.closeBox;
        mBySdl[w.sdlId] = id;
    }
    recordWindow(id, procedure, user);
    return id;
}

bool SdlBackend::destroyWindow(WindowId id) {
    std::vector<WindowId> order;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mWindows.find(id);
        if (it == mWindows.end() || it->second.destroying) return false;
        std::map<WindowId, WindowId> owners;
        for (const auto& [wid, w] : mWindows)
            if (!w.destroying) owners[wid] = w.owner;
        order = internal::destroyOrder(id, owners);
        for (WindowId d : order) mWindows[d].destroying = true;
    }
    Event destroy;
    destroy.type = EventType::Destroy;
    for (WindowId d : order) {
        send(d, destroy);
        mRestore.remove(d);
        forgetWindow(d);
        SDL_Window* sdl = nullptr;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            const auto it = mWindows.find(d);
            sdl = it->second.sdl;
            mBySdl.erase(it->second.sdlId);
            mWindows.erase(it);
        }
        if (displayLive()) SDL_DestroyWindow(sdl);
    }
    return true;
}

bool SdlBackend::show(WindowId id, bool activate) {
    SDL_Window* sdl = nullptr;
    bool place = false;
    int32_t frameX = 0, frameY = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mWindows.find(id);
        if (it == mWindows.end()) return false;
        sdl = it->second.sdl;
        place = !it->second.placed;
        it->second.placed = true;
        frameX = it->second.frameX;
        frameY = it->second.frameY;
    }
    if (!displayLive()) return false;
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, activate ? "0" : "1");
    SDL_ShowWindow(sdl);
    if (activate) SDL_RaiseWindow(sdl);
    if (place) {
        // The window was created with its drawing area at the corner; now
        // that the frame is known, move it so the frame starts there.
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) == 0 && (top != 0 || left != 0))
            SDL_SetWindowPosition(sdl, frameX + left, frameY + top);
    }
    return true;
}

bool SdlBackend::restore(WindowId id) {
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mWindows.find(id);
        if (it == mWindows.end()) return false;
        sdl = it->second.sdl;
        it->second.minimized = false;
    }
    if (!displayLive()) return false;
    SDL_RestoreWindow(sdl);
    SDL_RaiseWindow(sdl);
    return true;
}

bool SdlBackend::isMinimized(WindowId id) const {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mWindows.find(id);
    return it != mWindows.end() && it->second.minimized;
}

bool SdlBackend::exists(WindowId id) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mWindows.find(id) != mWindows.end();
}

bool SdlBackend::getWindowRect(WindowId id, Rect* out) const {
    SDL_Window* sdl = windowOf(id);
    if (!sdl || !out) return false;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &w, &h);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    x -= mOriginX;
    y -= mOriginY;
    out->left = x - left;
    out->top = y - top;
    out->right = x + w + right;
    out->bottom = y + h + bottom;
    return true;
}

bool SdlBackend::getClientSize(WindowId id, int32_t* width, int32_t* height) const {
    SDL_Window* sdl = windowOf(id);
    if (!sdl) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

bool SdlBackend::registerTouch(WindowId id) {
    // SDL delivers touches as finger events for every window.
    return exists(id);
}

bool SdlBackend::acceptFiles(WindowId id) {
    if (!exists(id)) return false;
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    return true;
}

bool SdlBackend::screenToClient(WindowId id, int32_t* x, int32_t* y) const {
    SDL_Window* sdl = windowOf(id);
    if (!sdl) return false;
    int left = 0, top = 0;
    SDL_GetWindowPosition(sdl, &left, &top);
    if (x) *x -= left;
    if (y) *y -= top;
    return true;
}

bool SdlBackend::setPlacement(WindowId id, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight) {
    SDL_Window* sdl = windowOf(id);
    if (!sdl || clientWidth < 0 || clientHeight < 0 || !displayLive()) return false;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right);
    SDL_SetWindowSize(sdl, clientWidth, clientHeight);
    SDL_SetWindowPosition(sdl, x + mOriginX + left, y + mOriginY + top);
    return true;
}

bool SdlBackend::setFullScreenStyle(WindowId id, bool fullScreen) {
    SDL_Window* sdl = windowOf(id);
    if (!sdl || !displayLive()) return false;
    SDL_SetWindowBordered(sdl, fullScreen ? SDL_FALSE : SDL_TRUE);
    if (fullScreen) SDL_MaximizeWindow(sdl);
    return true;
}

void SdlBackend::translateComposition(Uint32 sdlId, bool composing) {
    const WindowId id = bySdlId(sdlId);
    if (id == 0) return;
    bool was = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mWindows.find(id);
        if (it == mWindows.end()) return;
        was = it->second.composing;
        it->second.composing = composing;
    }
    if (was != composing) push(composing ? EventType::CompositionStart : EventType::CompositionEnd, id);
}

void SdlBackend::setCursorVisible(bool visible) {
    if (displayLive()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlBackend::setScreenSaverEnabled(bool enabled) {
    if (!displayLive())
        return;
    else if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void SdlBackend::messageBox(WindowId owner, const char* text, const char* caption) {
    // The owner's SDL window may only be touched on the message thread.
    SDL_Window* parent = std::this_thread::get_id() == mMessageThread ? windowOf(owner) : nullptr;
    text = text ? text : "";
    caption = caption ? caption : "";
    if (!displayLive() || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, parent) != 0)
        fprintf(stderr, "%s: %s\n", caption, text);  // no box could be shown: keep the text
}

bool SdlBackend::listenForRestore(WindowId id, const char* key) {
    if (!exists(id)) return false;
    return mRestore.add(id, key);
}

void SdlBackend::post(const Event& event) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueue.push_back(event);
    }
    // One wake-up pending at a time is enough: waitEvent clears the flag
    // before it looks at the queue again.
    if (!mWakePending.exchange(true)) {
        const uint64_t one = 1;
        if (mWakeFd < 0 || write(mWakeFd, &one, sizeof one) != static_cast<ssize_t>(sizeof one))
            mWakePending.store(false);
    }
}

void SdlBackend::push(EventType type, WindowId window, int64_t param1) {
    Event e;
    e.type = type;
    e.window = window;
    e.param1 = param1;
    std::lock_guard<std::mutex> lock(mMutex);
    mQueue.push_back(e);
}

void SdlBackend::pushEvent(const Event& e) {
    std::lock_guard<std::mutex> lock(mMutex);
    mQueue.push_back(e);
}

uint32_t SdlBackend::contactId(const SDL_TouchFingerEvent& finger, uint32_t flags, bool ours) {
    const uint32_t sdlId = static_cast<uint32_t>(finger.fingerId);
    if (finger.touchId != SDL_MOUSE_TOUCHID) return sdlId;
    if (flags == kTouchDown) {
        // A new press ends whatever press of this finger went before (its
        // release may have gone elsewhere).
        if (!ours) {
            mMousePresses.erase(finger.fingerId);
            return sdlId;
        }
        const uint32_t id = mNextMouseContact;
        mNextMouseContact = id == kLastMouseContact ? kFirstMouseContact : id + 1;
        mMousePresses[finger.fingerId] = id;
        return id;
    }
    const auto it = mMousePresses.find(finger.fingerId);
    if (it == mMousePresses.end()) return sdlId;
    const uint32_t id = it->second;
    if (flags == kTouchUp) mMousePresses.erase(it);
    return id;
}

void SdlBackend::translateFinger(const SDL_TouchFingerEvent& finger, uint32_t flags) {
    const WindowId id = bySdlId(finger.windowID);
    SDL_Window* sdl = windowOf(id);
    const uint32_t reportedId = contactId(finger, flags, sdl != nullptr);
    if (!sdl) return;  // a touch of no window of ours
    // SDL gives the finger as a fraction of the window's drawing area; the
    // contact is kept in hundredths of a screen pixel.
    int left = 0, top = 0, w = 0, h = 0;
    SDL_GetWindowPosition(sdl, &left, &top);
    SDL_GetWindowSize(sdl, &w, &h);
    TouchInput contact;
    contact.x = static_cast<int32_t>(std::lround((left + static_cast<double>(finger.x) * w) * 100.0));
    contact.y = static_cast<int32_t>(std::lround((top + static_cast<double>(finger.y) * h) * 100.0));
    contact.id = reportedId;
    contact.flags = flags;
    const Event e = storeTouch(id, &contact, 1);
    if (e.type == EventType::Touch) pushEvent(e);
}

void SdlBackend::takeDisplayLoss() {
    if (mLossTaken || displayLive()) return;
    mLossTaken = true;
    fprintf(stderr, "window: the X display is lost; the program closes\n");
    closeFirstWindow();
}

void SdlBackend::closeFirstWindow() {
    WindowId first = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& [id, w] : mWindows)
            if (!w.destroying) {
                first = id;
                break;
            }
    }
    if (first != 0) push(EventType::Close, first);
}

void SdlBackend::translate(SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: {
            // The session or a signal asks the program to end.
            closeFirstWindow();
            break;
        }
        case SDL_WINDOWEVENT: {
            const WindowId id = bySdlId(e.window.windowID);
            if (id == 0) break;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: {
                    bool closeBox = true;
                    {
                        std::lock_guard<std::mutex> lock(mMutex);
                        const auto it = mWindows.find(id);
                        closeBox = it != mWindows.end() && it->second.closeBox;
                    }
                    if (closeBox) push(EventType::Close, id);
                    break;
                }
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    push(EventType::ActivateApp, id, 1);
                    push(EventType::Activate, id, 1);
                    push(EventType::NcActivate, id, 1);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    push(EventType::NcActivate, id, 0);
                    push(EventType::Activate, id, 0);
                    push(EventType::ActivateApp, id, 0);
                    push(EventType::KillFocus, id);
                    break;
                case SDL_WINDOWEVENT_EXPOSED: push(EventType::Paint, id); break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: {
                    std::lock_guard<std::mutex> lock(mMutex);
                    const auto it = mWindows.find(id);
                    if (it != mWindows.end()) it->second.minimized = e.window.event == SDL_WINDOWEVENT_MINIMIZED;
                    break;
                }
                default: break;
            }
            break;
        }
        case SDL_KEYDOWN: {
            const WindowId id = bySdlId(e.key.windowID);
            if (id == 0) break;
            push(EventType::KeyDown, id, e.key.keysym.sym);
            if (e.key.repeat == 0) {
                bool owned = false;
                {
                    std::lock_guard<std::mutex> lock(mMutex);
                    const auto it = mWindows.find(id);
                    owned = it != mWindows.end() && it->second.owner != 0;
                }
                mKeys.keyDown(owned ? 1 : 0, e.key.keysym.sym, e.key.keysym.mod);
            }
            break;
        }
        case SDL_TEXTEDITING: translateComposition(e.edit.windowID, e.edit.text[0] != 0); break;
        case SDL_TEXTINPUT: translateComposition(e.text.windowID, false); break;
        case SDL_FINGERDOWN: translateFinger(e.tfinger, kTouchDown); break;
        case SDL_FINGERMOTION: translateFinger(e.tfinger, kTouchMove); break;
        case SDL_FINGERUP: translateFinger(e.tfinger, kTouchUp); break;
        case SDL_DROPFILE:
        case SDL_DROPTEXT: SDL_free(e.drop.file); break;
        default: break;
    }
}

bool SdlBackend::waitEvent(Event* out, uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!mRestore.empty()) {
            for (WindowId id : mRestore.poll())
                if (restore(id)) push(EventType::Restore, id);
        }
        if (displayLive()) {
            SDL_Event e;
            while (displayLive() && SDL_PollEvent(&e)) translate(e);
        }
        takeDisplayLoss();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mQueue.empty()) {
                if (out) *out = mQueue.front();
                mQueue.pop_front();
                return true;
            }
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        int64_t waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        // Datagrams do not wake SDL: look at the restore sockets again soon.
        if (!mRestore.empty()) waitMs = std::min<int64_t>(waitMs, internal::kRestorePollMs);
        // Events SDL makes itself (no window's) wake nothing here; they
        // are taken at the next look, which comes soon whatever the
        // caller's time-out.
        waitMs = std::min<int64_t>(waitMs, kSdlLookMs);
        const int xFd = mXFd.load(std::memory_order_relaxed);
        pollfd wait[2] = {{mWakeFd, POLLIN, 0}, {xFd, POLLIN, 0}};
        const nfds_t count = xFd >= 0 && displayLive() ? 2 : 1;
        if (poll(wait, count, static_cast<int>(waitMs)) > 0 && (wait[0].revents & POLLIN)) {
            uint64_t n = 0;
            while (read(mWakeFd, &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {}
            mWakePending.store(false);
        }
    }
}

}  // namespace

SDL_Window* sdlWindowOf(const Backend& backend, WindowId id) {
    const SdlBackend* sdl = dynamic_cast<const SdlBackend*>(&backend);
    return sdl ? sdl->windowOf(id) : nullptr;
}

std::unique_ptr<Backend> createSdl() {
    // The program decides when to end: closing the last window is a Close
    // like any other, not an extra quit request as well.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The mouse's left button touches the window it presses, as a finger
    // would: a desktop's mouse stands in for the touch screens.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
    // A touch screen takes the first touch after the focus came, too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // After a lost display SDL's video cannot be had again in this process.
    if (gDisplayLost.load(std::memory_order_acquire)) {
        SDL_SetError("the X display was lost");
        return nullptr;
    }
    if (!startSdl(SDL_INIT_VIDEO)) return nullptr;
    // Dropped files only once a window accepts them.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    return std::make_unique<SdlBackend>();
}

namespace {

// Offers the SDL back end to createFromSettings in every program that links
// this file.
std::unique_ptr<Backend> createSdlForSettings() {
    std::unique_ptr<Backend> sdl = createSdl();
    if (!sdl) fprintf(stderr, "window: SDL video cannot start (%s); using the headless back end\n", SDL_GetError());
    return sdl;
}

[[maybe_unused]] const bool gSdlOffered = (internal::offerSdlBackend(&createSdlForSettings), true);

}  // namespace

}  // namespace platform::window
