/*
 * Holds what a window back end builds on: the procedure, user pointer and properties of its
 * windows, the contacts of touch messages, event delivery, and the choice of back end from the
 * settings. A back end enters a window with recordWindow and takes it out with forgetWindow.
 * dispatch delivers an event to the window it names, while send fills in the window itself and
 * calls the procedure at once. The records share one mutex, which is released before a procedure
 * runs.
 */
#include "platform/window/Window.h"

#include "platform/ini/PlatformSettings.h"
#include "platform/window/WindowInternal.h"

#include <stdio.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::window {

// A window without an entry here gets no events: dispatch and send return 0 for it.
struct Backend::Records {
    struct Window {
        Procedure procedure = nullptr;
        void* user = nullptr;
        std::map<std::string, void*> properties;
    };
    // Procedures are called with the lock released: they may create and
    // destroy windows themselves.
    mutable std::mutex mutex;
    std::unordered_map<WindowId, Window> windows;
    // The contacts of touch messages not yet closed, by handle.
    std::unordered_map<uint64_t, std::vector<TouchInput>> touches;
    // Counts up and is never reused, so closing an old handle late cannot drop the contacts of a
    // newer message.
    uint64_t nextTouchHandle = 1;
    bool touchReadFails = false;

    // Copies procedure and user under one lock, so a setProcedure on another thread cannot pair a
    // new procedure with an old user pointer. The outputs are left alone when the window is
    // unknown.
    bool find(WindowId id, Procedure* procedure, void** user) const {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = windows.find(id);
        if (it == windows.end()) return false;
        *procedure = it->second.procedure;
        *user = it->second.user;
        return true;
    }
};

Backend::Backend() : mpRecords(std::make_unique<Records>()) {}

Backend::~Backend() = default;

void Backend::recordWindow(WindowId id, Procedure procedure, void* user) {
    std::lock_guard<std::mutex> lock(mpRecords->mutex);
    // Creates the entry or resets an existing one; an id recorded again loses its earlier
    // properties.
    Records::Window& w = mpRecords->windows[id];
    w.procedure = procedure;
    w.user = user;
    w.properties.clear();
}

// Unlike recordWindow, this keeps the properties and refuses an unknown id instead of adding it.
bool Backend::setProcedure(WindowId id, Procedure procedure, void* user) {
    std::lock_guard<std::mutex> lock(mpRecords->mutex);
    const auto it = mpRecords->windows.find(id);
    if (it == mpRecords->windows.end()) return false;
    it->second.procedure = procedure;
    it->second.user = user;
    return true;
}

// The properties go with the entry, but whatever their pointers refer to is not freed.
void Backend::forgetWindow(WindowId id) {
    std::lock_guard<std::mutex> lock(mpRecords->mutex);
    mpRecords->windows.erase(id);
}

bool Backend::setProperty(WindowId id, const char* name, void* value) {
    if (!name) return false;
    std::lock_guard<std::mutex> lock(mpRecords->mutex);
    const auto it = mpRecords->windows.find(id);
    if (it == mpRecords->windows.end()) return false;
    it->second.properties[name] = value;
    return true;
}

// Null means an unknown window, a missing property or a stored null; the caller cannot tell these
// apart.
void* Backend::getProperty(WindowId id, const char* name) const {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> lock(mpRecords->mutex);
    const auto it = mpRecords->windows.find(id);
    if (it == mpRecords->windows.end()) return nullptr;
    const auto p = it->second.properties.find(name);
    return p == it->second.properties.end() ? nullptr : p->second;
}

void* Backend::removeProperty(WindowId id, const char* name) {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> lock(mpRecords->mutex);
    const auto it = mpRecords->windows.find(id);
    if (it == mpRecords->windows.end()) return nullptr;
    const auto p = it->second.properties.find(name);
    if (p == it->second.properties.end()) return nullptr;
    // Handed back to the caller, since the record does not own what the pointer refers to.
    void* value = p->second;
    it->second.properties.erase(p);
    return value;
}

bool Backend::requestRestore(const char* key) { return internal::sendRestore(key); }

// The code travels in param1 and no window is named. dispatch ignores Quit, so the message loop
// has to look for it itself.
void Backend::postQuit(int32_t code) {
    Event quit;
    quit.type = EventType::Quit;
    quit.param1 = code;
    post(quit);
}

int64_t Backend::dispatch(const Event& event) {
    if (event.type == EventType::Quit || event.type == EventType::None) return 0;
    Procedure procedure = nullptr;
    void* user = nullptr;
    int64_t result = 0;
    // A recorded window with a null procedure gets the default handling; an unknown window leaves
    // the result at 0.
    if (mpRecords->find(event.window, &procedure, &user))
        result = procedure ? procedure(user, event) : defaultProcedure(event);
    // A touch message's contacts live until it has been handled, whether or
    // not the procedure closed them (or the window still exists).
    if (event.type == EventType::Touch) closeTouchInput(static_cast<uint64_t>(event.param1));
    return result;
}

// Copies the contacts, so the caller's array need not outlive the call. The event carries the
// handle in param1 and the count in param2; with no contacts nothing is stored and the type is
// left at its default, which callers test for. The copy stays until dispatch or closeTouchInput
// drops the handle.
Event Backend::storeTouch(WindowId window, const TouchInput* contacts, uint32_t count) {
    Event e;
    if (!contacts || count == 0) return e;
    std::lock_guard<std::mutex> lock(mpRecords->mutex);
    const uint64_t handle = mpRecords->nextTouchHandle++;
    mpRecords->touches[handle].assign(contacts, contacts + count);
    e.type = EventType::Touch;
    e.window = window;
    e.param1 = static_cast<int64_t>(handle);
    e.param2 = count;
    return e;
}

void Backend::setTouchReadFails(bool fails) {
    std::lock_guard<std::mutex> lock(mpRecords->mutex);
    mpRecords->touchReadFails = fails;
}

bool Backend::getTouchInput(uint64_t handle, uint32_t count, TouchInput* out) {
    if (!out) return false;
    std::lock_guard<std::mutex> lock(mpRecords->mutex);
    if (mpRecords->touchReadFails) return false;
    const auto it = mpRecords->touches.find(handle);
    // The count must match exactly: for three stored contacts, asking for two or four fails and
    // writes nothing. Reading does not close the handle, so it can be repeated.
    if (it == mpRecords->touches.end() || it->second.size() != count) return false;
    std::copy(it->second.begin(), it->second.end(), out);
    return true;
}

void Backend::closeTouchInput(uint64_t handle) {
    std::lock_guard<std::mutex> lock(mpRecords->mutex);
    // An unknown handle is ignored, so a procedure may close its message and dispatch may then
    // close it again.
    mpRecords->touches.erase(handle);
}

uint32_t Backend::openTouchInputCount() const {
    std::lock_guard<std::mutex> lock(mpRecords->mutex);
    return static_cast<uint32_t>(mpRecords->touches.size());
}

int64_t Backend::send(WindowId id, const Event& event) {
    Procedure procedure = nullptr;
    void* user = nullptr;
    if (!mpRecords->find(id, &procedure, &user)) return 0;
    // Works on a copy because the window is overwritten with id. Unlike dispatch, send does not
    // close touch contacts afterwards.
    Event e = event;
    e.window = id;
    return procedure ? procedure(user, e) : defaultProcedure(e);
}

int64_t Backend::defaultProcedure(const Event& event) {
    // A procedure that wants its window to survive Close must handle the event without passing it
    // on to here.
    if (event.type == EventType::Close) destroyWindow(event.window);
    return 0;
}

namespace {
// Null until offerSdlBackend is called, which therefore has to happen before createFromSettings if
// sdl is to be available.
std::atomic<internal::BackendFactory> gSdlFactory{nullptr};
}  // namespace

void internal::offerSdlBackend(BackendFactory factory) { gSdlFactory.store(factory); }

// Letter case does not matter, so SDL and sdl choose the same back end. An unknown name, a missing
// factory or a factory that returns null all end in the headless back end.
std::unique_ptr<Backend> createFromSettings() {
    const std::string backend = platform::ini::platformSetting("window", "backend", "headless");
    if (strcasecmp(backend.c_str(), "sdl") == 0) {
        const internal::BackendFactory sdl = gSdlFactory.load();
        if (!sdl) {
            fprintf(stderr, "window: this program has no SDL back end; using the headless back end\n");
        } else if (std::unique_ptr<Backend> windows = sdl()) {
            return windows;  // (else the back end has said why)
        }
    } else if (strcasecmp(backend.c_str(), "headless") != 0) {
        fprintf(stderr, "window: [window] backend=%.32s is no window back end (sdl or headless); using headless\n",
                backend.c_str());
    }
    return createHeadless();
}

}  // namespace platform::window
