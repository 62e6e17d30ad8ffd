/*
 * Keeps windows purely in memory, so that the window interface works without a display. The window
 * table and the event queue sit under one mutex here, while the base class guards procedures,
 * properties and touch contacts with its own. Events enter through post and leave through
 * waitEvent, ready for dispatch; Destroy skips the queue and is sent directly by destroyWindow.
 * waitEvent also turns restore requests from sockets into Restore events. The mutex is not
 * recursive, so it is released before a procedure or another locking method is called.
 */
#include "platform/window/Window.h"

#include "platform/window/WindowInternal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::window {

// The mutex guards the queue, the windows and the plain flags and counters. The members marked for
// the message thread have no lock, and wakeFd keeps its value from construction to destruction.
struct HeadlessBackend::State {
    struct Window {
        std::string title;
        std::string className;
        Rect rect;
        // Kept equal to the width and height of rect by createWindow and setPlacement, the two
        // places that write them.
        int32_t clientWidth = 0;
        int32_t clientHeight = 0;
        WindowId owner = 0;
        bool visible = false;
        bool minimized = false;
        bool touch = false;
        bool acceptFiles = false;
        bool destroying = false;  // its Destroy is on the way
        bool fullScreenStyle = false;
        uint32_t restoreCount = 0;
    };

    mutable std::mutex mutex;
    std::condition_variable posted;
    std::deque<Event> queue;
    std::map<WindowId, Window> windows;
    // Starts at 1, which leaves 0 free to mean no owner, not found or a failed creation. Ids are
    // not reused.
    WindowId nextId = 1;
    bool failNextCreate = false;
    bool touchFails = false;
    bool cursorVisible = true;
    bool screenSaverEnabled = true;
    uint32_t messageBoxCount = 0;
    std::string lastMessageText;
    std::string lastMessageCaption;
    // Message thread only.
    internal::RestoreListeners restore;
    // Made readable by every post, so that a wait on the restore sockets
    // ends for a posted event too; -1 when it could not be made (the wait
    // then looks at the sockets every kRestorePollMs).
    int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Members rather than locals so that their storage is reused from one wait to the next.
    std::vector<pollfd> waitFds;  // message thread only
    std::vector<int> waitSockets;  // message thread only

    State() = default;
    // A copy would close the same wakeFd a second time.
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (wakeFd >= 0) close(wakeFd);
    }

    // Both versions expect the caller to hold the mutex. The pointer is good only until the lock
    // is released, since destroyWindow may then erase the entry.
    const Window* find(WindowId id) const {
        const auto it = windows.find(id);
        return it == windows.end() ? nullptr : &it->second;
    }
    Window* find(WindowId id) {
        const auto it = windows.find(id);
        return it == windows.end() ? nullptr : &it->second;
    }
};

HeadlessBackend::HeadlessBackend() : mpState(std::make_unique<State>()) {}

HeadlessBackend::~HeadlessBackend() = default;

const char* HeadlessBackend::name() const { return "headless"; }

// Works once: the next createWindow clears the flag as it fails.
void HeadlessBackend::failNextCreate() {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->failNextCreate = true;
}

// Makes registerTouch fail from now on; windows already registered still take touches.
void HeadlessBackend::setTouchFails(bool fails) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->touchFails = fails;
}

// Changes the state without posting an event; an unknown id is ignored.
void HeadlessBackend::setMinimized(WindowId id, bool minimized) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    if (State::Window* w = mpState->find(id)) w->minimized = minimized;
}

bool HeadlessBackend::postComposition(WindowId id, bool start) {
    // exists() takes and releases the mutex by itself, so it is free again when post() needs it.
    if (!exists(id)) return false;
    Event e;
    e.type = start ? EventType::CompositionStart : EventType::CompositionEnd;
    e.window = id;
    post(e);
    return true;
}

bool HeadlessBackend::isFullScreenStyle(WindowId id) const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const State::Window* w = mpState->find(id);
    return w && w->fullScreenStyle;
}

bool HeadlessBackend::setPlacement(WindowId id, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Window* w = mpState->find(id);
    if (!w || clientWidth < 0 || clientHeight < 0) return false;
    // No frame: the client area is the whole window.
    w->clientWidth = clientWidth;
    w->clientHeight = clientHeight;
    // Right and bottom lie one past the last pixel: x 10 with width 640 gives right 650.
    w->rect = Rect{x, y, x + clientWidth, y + clientHeight};
    return true;
}

bool HeadlessBackend::setFullScreenStyle(WindowId id, bool fullScreen) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Window* w = mpState->find(id);
    if (!w) return false;
    // Only the flag changes; a caller that wants a new size has to call setPlacement as well.
    w->fullScreenStyle = fullScreen;
    return true;
}

bool HeadlessBackend::isVisible(WindowId id) const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const State::Window* w = mpState->find(id);
    return w && w->visible;
}

bool HeadlessBackend::isCursorVisible() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->cursorVisible;
}

bool HeadlessBackend::isScreenSaverEnabled() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->screenSaverEnabled;
}

// Counts calls to restore(), whether made directly or by waitEvent for a request from a socket.
uint32_t HeadlessBackend::restoreCount(WindowId id) const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const State::Window* w = mpState->find(id);
    return w ? w->restoreCount : 0;
}

uint32_t HeadlessBackend::windowCount() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    // A window being destroyed still counts until its Destroy has been handled.
    return static_cast<uint32_t>(mpState->windows.size());
}

WindowId HeadlessBackend::findByTitle(const char* title) const {
    if (!title) return 0;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    // The map is ordered by id, so among equal titles the window created first wins.
    for (const auto& [id, w] : mpState->windows)
        if (w.title == title) return id;
    return 0;
}

uint32_t HeadlessBackend::messageBoxCount() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->messageBoxCount;
}

const char* HeadlessBackend::lastMessageText() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->lastMessageText.c_str();
}

const char* HeadlessBackend::lastMessageCaption() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->lastMessageCaption.c_str();
}

WindowId HeadlessBackend::ownerOf(WindowId id) const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const State::Window* w = mpState->find(id);
    return w ? w->owner : 0;
}

// Stores the window under the State lock, then records its procedure with the base class once that
// lock is released. The new window is hidden and no event is posted for it. Returns 0 on a forced
// failure, a negative size, or an owner that is unknown or being destroyed.
WindowId HeadlessBackend::createWindow(const WindowDesc& desc, Procedure procedure, void* user) {
    WindowId id = 0;
    {
        std::lock_guard<std::mutex> lock(mpState->mutex);
        // Tested before the description, so a call with a bad size uses up the forced failure too.
        if (mpState->failNextCreate) {
            mpState->failNextCreate = false;
            return 0;
        }
        if (desc.clientWidth < 0 || desc.clientHeight < 0) return 0;
        if (desc.owner != 0) {
            const State::Window* owner = mpState->find(desc.owner);
            // The list of windows going down with this owner has already been drawn up, so a
            // window added now would outlive it.
            if (!owner || owner->destroying) return 0;
        }
        id = mpState->nextId++;
        State::Window& w = mpState->windows[id];
        w.title = desc.title ? desc.title : "";
        w.className = desc.className ? desc.className : "";
        w.clientWidth = desc.clientWidth;
        w.clientHeight = desc.clientHeight;
        // No frame: the client area is the whole window.
        w.rect.left = desc.x;
        w.rect.top = desc.y;
        w.rect.right = desc.x + desc.clientWidth;
        w.rect.bottom = desc.y + desc.clientHeight;
        w.owner = desc.owner;
    }
    recordWindow(id, procedure, user);
    return id;
}

// Works in two steps. Under the lock it picks the windows that go and marks them; then it sends
// each its Destroy with the lock released, so that a procedure may call back into this class.
// Returns false for an unknown window or one already on its way out, so a Destroy handler that
// destroys its own window again does nothing.
bool HeadlessBackend::destroyWindow(WindowId id) {
    std::vector<WindowId> order;
    {
        std::lock_guard<std::mutex> lock(mpState->mutex);
        const State::Window* w = mpState->find(id);
        if (!w || w->destroying) return false;
        std::map<WindowId, WindowId> owners;
        // Windows already marked are left out, so a call made from inside a Destroy handler cannot
        // send a second Destroy to the same window.
        for (const auto& [wid, rec] : mpState->windows)
            if (!rec.destroying) owners[wid] = rec.owner;
        order = internal::destroyOrder(id, owners);
        for (WindowId d : order) mpState->windows[d].destroying = true;
    }
    Event destroy;
    destroy.type = EventType::Destroy;
    for (WindowId d : order) {
        // Sent while the window is still recorded: the procedure can be found, and its properties
        // can still be read. Forgetting the window first would make send return 0 without calling
        // it.
        send(d, destroy);
        // The listeners have no lock, so windows have to be destroyed on the message thread.
        mpState->restore.remove(d);
        forgetWindow(d);
        std::lock_guard<std::mutex> lock(mpState->mutex);
        // Events still queued for the window stay in the queue. dispatch later finds no record for
        // them and returns 0, but still closes their touch contacts.
        mpState->windows.erase(d);
    }
    return true;
}

// The activate request is ignored, and showing a visible window again succeeds.
bool HeadlessBackend::show(WindowId id, bool /*activate*/) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Window* w = mpState->find(id);
    if (!w) return false;
    w->visible = true;
    return true;
}

// Counts even when the window was not minimized. It posts nothing itself; waitEvent adds the
// Restore event for requests that come from a socket.
bool HeadlessBackend::restore(WindowId id) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Window* w = mpState->find(id);
    if (!w) return false;
    w->minimized = false;
    ++w->restoreCount;
    return true;
}

bool HeadlessBackend::isMinimized(WindowId id) const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const State::Window* w = mpState->find(id);
    return w && w->minimized;
}

bool HeadlessBackend::exists(WindowId id) const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->find(id) != nullptr;
}

bool HeadlessBackend::getWindowRect(WindowId id, Rect* out) const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const State::Window* w = mpState->find(id);
    if (!w || !out) return false;
    *out = w->rect;
    return true;
}

bool HeadlessBackend::getClientSize(WindowId id, int32_t* width, int32_t* height) const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const State::Window* w = mpState->find(id);
    if (!w) return false;
    // Either output may be null when the caller wants only the other.
    if (width) *width = w->clientWidth;
    if (height) *height = w->clientHeight;
    return true;
}

// Has to succeed before postTouch accepts contacts for the window.
bool HeadlessBackend::registerTouch(WindowId id) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Window* w = mpState->find(id);
    if (!w || mpState->touchFails) return false;
    w->touch = true;
    return true;
}

bool HeadlessBackend::acceptFiles(WindowId id) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Window* w = mpState->find(id);
    if (!w) return false;
    w->acceptFiles = true;
    return true;
}

bool HeadlessBackend::screenToClient(WindowId id, int32_t* x, int32_t* y) const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const State::Window* w = mpState->find(id);
    if (!w) return false;
    // No frame: the client area starts at the window's corner.
    if (x) *x -= w->rect.left;
    // With the corner at (100, 50), screen point (130, 40) becomes (30, -10); a point outside the
    // window is not refused.
    if (y) *y -= w->rect.top;
    return true;
}

// Delivers contacts as a system touch message would: it stores them, then posts an event carrying
// their handle. Refused for a window that is unknown, not registered for touch or being destroyed.
bool HeadlessBackend::postTouch(WindowId id, const TouchInput* contacts, uint32_t count) {
    {
        std::lock_guard<std::mutex> lock(mpState->mutex);
        const State::Window* w = mpState->find(id);
        if (!w || !w->touch || w->destroying) return false;
    }
    const Event e = storeTouch(id, contacts, count);
    // Null or zero contacts come back as an event of another type, and nothing has been stored.
    if (e.type != EventType::Touch) return false;
    post(e);
    return true;
}

void HeadlessBackend::setCursorVisible(bool visible) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->cursorVisible = visible;
}

void HeadlessBackend::setScreenSaverEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->screenSaverEnabled = enabled;
}

// Returns at once instead of waiting for an answer; a null text or caption is kept as an empty
// string.
void HeadlessBackend::messageBox(WindowId /*owner*/, const char* text, const char* caption) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    ++mpState->messageBoxCount;
    mpState->lastMessageText = text ? text : "";
    mpState->lastMessageCaption = caption ? caption : "";
}

bool HeadlessBackend::listenForRestore(WindowId id, const char* key) {
    if (!exists(id)) return false;
    // Adds to the listeners that waitEvent polls, which have no lock, so this belongs on the
    // message thread.
    return mpState->restore.add(id, key);
}

uint32_t HeadlessBackend::queuedEventCount() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return static_cast<uint32_t>(mpState->queue.size());
}

// Wakes waitEvent in both of its forms: the condition variable when there are no restore
// listeners, and wakeFd when it sleeps in poll. The poster cannot know which is in use, so it
// signals both.
void HeadlessBackend::post(const Event& event) {
    {
        std::lock_guard<std::mutex> lock(mpState->mutex);
        mpState->queue.push_back(event);
    }
    mpState->posted.notify_one();
    if (mpState->wakeFd >= 0) {
        const uint64_t one = 1;
        // The write adds one to the descriptor's counter. It would be refused only when the
        // counter is nearly full, and then the descriptor is readable anyway, so the result does
        // not matter.
        [[maybe_unused]] const ssize_t written = write(mpState->wakeFd, &one, sizeof one);
    }
}

// Each round takes in restore requests, then looks at the queue, then at the deadline, and only
// then sleeps. Events come out in the order posted; a null out discards the event but still
// returns true. With a time-out of 0 it looks once and does not sleep.
bool HeadlessBackend::waitEvent(Event* out, uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Done before the mutex is taken, because restore() and post() below both lock it.
        if (!mpState->restore.empty()) {
            for (WindowId id : mpState->restore.poll()) {
                // A request for a window that no longer exists produces no event.
                if (!restore(id)) continue;
                Event e;
                e.type = EventType::Restore;
                e.window = id;
                post(e);
            }
        }
        std::unique_lock<std::mutex> lock(mpState->mutex);
        // Looked at before the deadline, so an event that is already waiting is returned even when
        // the time is up.
        if (!mpState->queue.empty()) {
            if (out) *out = mpState->queue.front();
            mpState->queue.pop_front();
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        Clock::duration wait = deadline - now;
        if (mpState->restore.empty()) {
            // The wait releases the lock while it sleeps, and the condition filters out spurious
            // wake-ups. Whatever ended it, the next round decides: an event posted at the last
            // moment is still returned, otherwise the deadline test gives false.
            mpState->posted.wait_for(lock, wait, [this] { return !mpState->queue.empty(); });
            continue;
        }
        // With restore sockets the wait is on them and on the posts' wake:
        // whichever comes first, or the time-out. A post after the look at
        // the queue above has made the wake readable.
        lock.unlock();
        std::vector<pollfd>& fds = mpState->waitFds;
        fds.clear();
        // Goes in first, because the check after poll takes fds[0] to be the wake descriptor
        // whenever there is one.
        if (mpState->wakeFd >= 0) fds.push_back(pollfd{mpState->wakeFd, POLLIN, 0});
        std::vector<int>& sockets = mpState->waitSockets;
        sockets.clear();
        mpState->restore.appendFds(&sockets);
        for (int fd : sockets) fds.push_back(pollfd{fd, POLLIN, 0});
        if (mpState->wakeFd < 0)
            wait = std::min<Clock::duration>(wait, std::chrono::milliseconds(internal::kRestorePollMs));
        // Rounded up: with 0.4 ms left, rounding down would give poll a time-out of 0 and the loop
        // would spin until the deadline.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        // The cap keeps the value within an int. A time-out of 0xFFFFFFFF ms would not fit, so a
        // long wait is made of several rounds of at most 1,000,000 ms.
        const int timeout = static_cast<int>(std::min<int64_t>(ms, 1000 * 1000));
        if (poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout) > 0 && mpState->wakeFd >= 0 &&
            (fds[0].revents & POLLIN)) {
            uint64_t n = 0;
            // Reading sets the counter back to 0; otherwise every later poll would return at once.
            // Several posts may merge into one wake, but none is lost, since the next round looks
            // at the queue itself. A wake left over from an event already taken costs one extra
            // round.
            [[maybe_unused]] const ssize_t got = read(mpState->wakeFd, &n, sizeof n);
        }
    }
}

std::unique_ptr<Backend> createHeadless() { return std::make_unique<HeadlessBackend>(); }

}  // namespace platform::window
