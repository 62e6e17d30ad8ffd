/*
 * Plays the part of the input hardware for tests: scripting calls write a shared State, and the
 * Backend calls the engine makes read it back. One mutex in State guards it all, and a public
 * method takes it at most once for its whole step. Controllers are reached straight by slot,
 * whereas keyboard, mouse and joysticks must first be opened for a DeviceId that the read, poll,
 * acquire and close calls look up. What a key or stick reads as belongs to the State rather than
 * to an opened device, so two devices on the same source see the same values. Scripted failures
 * and queued answers are used up by the calls they affect, after which the normal answer returns.
 */
#include "platform/input/Input.h"

#include <string.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace platform::input {

// The helpers at the end take no lock and expect the caller to hold the mutex. The mutex is not
// recursive, so a public method that called another one while holding it would deadlock.
struct HeadlessBackend::State {
    enum class Kind : uint8_t { Keyboard, Mouse, Joystick };

    struct Controller {
        bool connected = false;
        ControllerCaps caps;
        ControllerState state;
        uint32_t failReads = 0;
        uint32_t failSends = 0;
        std::vector<Rumble> log;
    };
    // Unplugging clears attached but keeps the entry, so a device still open on the instance can
    // be told from one that works.
    struct Joystick {
        std::string name;
        bool forceFeedback = false;
        bool attached = true;
        JoystickState state;
    };
    // One open handle. It holds only the script for this handle; the input values live in State.
    struct Device {
        Kind kind = Kind::Keyboard;
        uint64_t instance = 0;  // joysticks
        std::deque<Access> polls;
        std::deque<Access> acquires;
        uint32_t failReads = 0;
    };

    mutable std::mutex mutex;
    bool hasControllers = true;
    bool controllersEnabled = true;
    Controller controllers[kControllerSlots];
    // Keys come from nextInstance, which only grows, so the map's key order is the order of
    // attaching.
    std::map<uint64_t, Joystick> joysticks;  // in attach order
    uint64_t nextInstance = 1;
    std::map<DeviceId, Device> devices;
    // Starts at 1 because 0 means no device. close() does not give numbers back.
    DeviceId nextDevice = 1;
    bool keyboardPresent = true;
    bool mousePresent = true;
    // Indexed by scan code, and separate from asyncKeys: setKey does not show in asyncKeyDown, nor
    // setAsyncKey in readKeyboard.
    uint8_t keys[kKeyCount] = {};
    bool asyncKeys[256] = {};
    MouseState mouse;  // motion and wheel gathered since the last read
    std::map<window::WindowId, std::pair<int32_t, int32_t>> cursors;
    uint32_t clipReleases = 0;
    uint32_t lists = 0;
    DeviceId keyboard = 0;
    DeviceId mouseDevice = 0;

    // The pointer stays good while other devices are added, as map nodes do not move, but close()
    // ends it. Use it only under the lock it was fetched under.
    Device* device(DeviceId id) {
        const auto it = devices.find(id);
        return it == devices.end() ? nullptr : &it->second;
    }
    // Keyboards and mice are never unplugged here, even after setKeyboardPresent(false) or
    // setMousePresent(false), which affect only later opens.
    bool unplugged(const Device& d) const {
        if (d.kind != Kind::Joystick) return false;
        const auto it = joysticks.find(d.instance);
        return it == joysticks.end() || !it->second.attached;
    }
    // A scripted failed read is used up by the read it fails.
    bool takeFailedRead(Device& d) {
        if (d.failReads == 0) return false;
        --d.failReads;
        return true;
    }
};

HeadlessBackend::HeadlessBackend() : mpState(std::make_unique<State>()) {}

// Defined here because State is incomplete in the header, and unique_ptr needs the full type to
// delete it.
HeadlessBackend::~HeadlessBackend() = default;

const char* HeadlessBackend::name() const { return "headless"; }

// Nothing to gather: scripted changes are seen by the very next read.
void HeadlessBackend::refresh() {}

// ---- Controllers ----

void HeadlessBackend::setHasControllers(bool has) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->hasControllers = has;
}

void HeadlessBackend::connectController(uint32_t slot, uint8_t subtype, uint16_t capsFlags) {
    if (slot >= kControllerSlots) return;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Controller& c = mpState->controllers[slot];
    // A connect starts from a blank controller: state, pending failures and the rumble log are all
    // dropped. Script the slot after connecting it, since a state set before would be lost here.
    c = State::Controller();
    c.connected = true;
    c.caps.subtype = subtype;
    c.caps.flags = capsFlags;
}

void HeadlessBackend::disconnectController(uint32_t slot) {
    if (slot >= kControllerSlots) return;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    // Only the flag changes, so the rumble log can still be read after the controller has gone.
    mpState->controllers[slot].connected = false;
}

void HeadlessBackend::setControllerState(uint32_t slot, const ControllerState& state) {
    if (slot >= kControllerSlots) return;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->controllers[slot].state = state;
}

void HeadlessBackend::failControllerReads(uint32_t slot, uint32_t n) {
    if (slot >= kControllerSlots) return;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    // Sets the count rather than adding to it: 3 and then 1 leaves one failing read, and 0 cancels
    // what was pending.
    mpState->controllers[slot].failReads = n;
}

void HeadlessBackend::failRumbleSends(uint32_t slot, uint32_t n) {
    if (slot >= kControllerSlots) return;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->controllers[slot].failSends = n;
}

std::vector<HeadlessBackend::Rumble> HeadlessBackend::rumbleLog(uint32_t slot) const {
    if (slot >= kControllerSlots) return {};
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->controllers[slot].log;
}

bool HeadlessBackend::controllersEnabled() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->controllersEnabled;
}

bool HeadlessBackend::hasControllers() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->hasControllers;
}

void HeadlessBackend::enableControllers(bool enabled) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->controllersEnabled = enabled;
}

bool HeadlessBackend::controllerState(uint32_t slot, ControllerState* out) {
    if (slot >= kControllerSlots || !out) return false;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Controller& c = mpState->controllers[slot];
    // Tested before failReads, so reads of an empty slot do not use up scripted failures.
    if (!mpState->hasControllers || !c.connected) return false;
    if (c.failReads != 0) {
        --c.failReads;
        return false;
    }
    *out = mpState->controllersEnabled ? c.state : ControllerState();
    // A disabled controller still reads successfully, but as a neutral record. The scripted state
    // is kept and shows again once controllers are enabled.
    return true;
}

// Ignores both failReads and the enabled flag: scripted read failures count state reads alone.
bool HeadlessBackend::controllerCaps(uint32_t slot, ControllerCaps* out) {
    if (slot >= kControllerSlots || !out) return false;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const State::Controller& c = mpState->controllers[slot];
    if (!mpState->hasControllers || !c.connected) return false;
    *out = c.caps;
    return true;
}

bool HeadlessBackend::setControllerRumble(uint32_t slot, uint16_t left, uint16_t right) {
    if (slot >= kControllerSlots) return false;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Controller& c = mpState->controllers[slot];
    if (!mpState->hasControllers || !c.connected) return false;
    if (c.failSends != 0) {
        --c.failSends;
        return false;
    }
    // Logged even while controllers are disabled, so a test sees what was sent whether or not it
    // would be felt.
    c.log.push_back(Rumble{left, right});
    return true;
}

// ---- Joysticks ----

uint64_t HeadlessBackend::plugJoystick(const char* name, bool forceFeedback) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const uint64_t instance = mpState->nextInstance++;
    State::Joystick& j = mpState->joysticks[instance];
    j.name = name ? name : "";
    j.forceFeedback = forceFeedback;
    return instance;
}

void HeadlessBackend::unplugJoystick(uint64_t instance) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const auto it = mpState->joysticks.find(instance);
    if (it != mpState->joysticks.end()) it->second.attached = false;
}

void HeadlessBackend::setJoystickState(uint64_t instance, const JoystickState& state) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const auto it = mpState->joysticks.find(instance);
    if (it != mpState->joysticks.end()) it->second.state = state;
}

// Counts handles, not attachment: a device open on an unplugged joystick counts until it is
// closed.
uint32_t HeadlessBackend::openCount(uint64_t instance) const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    uint32_t n = 0;
    for (const auto& [id, d] : mpState->devices)
        if (d.kind == State::Kind::Joystick && d.instance == instance) ++n;
    return n;
}

uint32_t HeadlessBackend::listCount() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->lists;
}

DeviceId HeadlessBackend::deviceOf(uint64_t instance) const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    DeviceId last = 0;
    // Ids ascend in the map and grow with each open, so the last match is the newest. With devices
    // 2 and 5 on the instance this gives 5, and 2 once 5 is closed.
    for (const auto& [id, d] : mpState->devices)
        if (d.kind == State::Kind::Joystick && d.instance == instance) last = id;
    return last;
}

std::vector<JoystickInfo> HeadlessBackend::listJoysticks(bool forceFeedbackOnly) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    // Counted on every call, including those that find nothing.
    ++mpState->lists;
    std::vector<JoystickInfo> list;
    for (const auto& [instance, j] : mpState->joysticks) {
        if (!j.attached || (forceFeedbackOnly && !j.forceFeedback)) continue;
        JoystickInfo info;
        info.instance = instance;
        // info.name starts zero-filled and at most 127 of its 128 bytes are written, so a longer
        // name is cut and still ends in a zero.
        strncpy(info.name, j.name.c_str(), sizeof(info.name) - 1);
        info.forceFeedback = j.forceFeedback;
        list.push_back(info);
    }
    return list;
}

DeviceId HeadlessBackend::openJoystick(uint64_t instance) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const auto it = mpState->joysticks.find(instance);
    // An unplugged instance cannot be opened again; plugJoystick gives a returning stick a new
    // instance.
    if (it == mpState->joysticks.end() || !it->second.attached) return 0;
    const DeviceId id = mpState->nextDevice++;
    State::Device& d = mpState->devices[id];
    d.kind = State::Kind::Joystick;
    d.instance = instance;
    return id;
}

bool HeadlessBackend::readJoystick(DeviceId id, JoystickState* out) {
    if (!out) return false;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Device* d = mpState->device(id);
    // Comes before takeFailedRead, so a read that fails for these reasons leaves the scripted
    // failures pending. It also proves that the joystick entry exists, so the operator[] lookup
    // below cannot insert one.
    if (!d || d->kind != State::Kind::Joystick || mpState->unplugged(*d)) return false;
    if (mpState->takeFailedRead(*d)) return false;
    *out = mpState->joysticks[d->instance].state;
    return true;
}

// ---- Keyboard and mouse ----

void HeadlessBackend::setKeyboardPresent(bool present) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->keyboardPresent = present;
}

void HeadlessBackend::setMousePresent(bool present) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->mousePresent = present;
}

void HeadlessBackend::setKey(uint8_t scanCode, bool down) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    // The array has 256 entries, so every uint8_t scan code is a valid index.
    mpState->keys[scanCode] = down ? 0x80 : 0;
}

void HeadlessBackend::setAsyncKey(uint8_t virtualKey, bool down) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->asyncKeys[virtualKey] = down;
}

void HeadlessBackend::moveMouse(int32_t dx, int32_t dy, int32_t wheel) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    // Motion adds up until it is read: moves of (3, -1) and (2, 4) read as (5, 3), and the next
    // read gives (0, 0). It gathers even when no mouse is open.
    mpState->mouse.dx += dx;
    mpState->mouse.dy += dy;
    mpState->mouse.wheel += wheel;
}

void HeadlessBackend::setMouseButton(uint32_t button, bool down) {
    if (button >= kMouseButtons) return;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->mouse.buttons[button] = down ? 0x80 : 0;
}

void HeadlessBackend::setCursor(window::WindowId window, int32_t x, int32_t y) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    mpState->cursors[window] = {x, y};
}

uint32_t HeadlessBackend::cursorClipReleaseCount() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->clipReleases;
}

DeviceId HeadlessBackend::keyboardDevice() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->keyboard;
}

DeviceId HeadlessBackend::mouseDevice() const {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    return mpState->mouseDevice;
}

DeviceId HeadlessBackend::openKeyboard() {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    if (!mpState->keyboardPresent) return 0;
    const DeviceId id = mpState->nextDevice++;
    mpState->devices[id].kind = State::Kind::Keyboard;
    // Remembers only the newest keyboard; an older one stays open and readable.
    mpState->keyboard = id;
    return id;
}

bool HeadlessBackend::readKeyboard(DeviceId id, uint8_t* out) {
    if (!out) return false;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Device* d = mpState->device(id);
    // takeFailedRead stands last, so an unknown id or a device of another kind does not use up a
    // failure.
    if (!d || d->kind != State::Kind::Keyboard || mpState->takeFailedRead(*d)) return false;
    memcpy(out, mpState->keys, kKeyCount);
    return true;
}

bool HeadlessBackend::asyncKeyDown(uint8_t virtualKey) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    // Asking does not clear the key; it stays down until setAsyncKey releases it.
    return mpState->asyncKeys[virtualKey];
}

DeviceId HeadlessBackend::openMouse() {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    if (!mpState->mousePresent) return 0;
    const DeviceId id = mpState->nextDevice++;
    mpState->devices[id].kind = State::Kind::Mouse;
    mpState->mouseDevice = id;
    return id;
}

bool HeadlessBackend::readMouse(DeviceId id, MouseState* out) {
    if (!out) return false;
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Device* d = mpState->device(id);
    if (!d || d->kind != State::Kind::Mouse || mpState->takeFailedRead(*d)) return false;
    *out = mpState->mouse;
    // Motion and wheel are handed over once, to whichever mouse device reads first, while buttons
    // stay as set. A failed read returns earlier and so loses no motion.
    mpState->mouse.dx = mpState->mouse.dy = mpState->mouse.wheel = 0;
    return true;
}

bool HeadlessBackend::cursorPosition(window::WindowId window, int32_t* x, int32_t* y) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    const auto it = mpState->cursors.find(window);
    // An unknown window leaves x and y untouched. Either pointer may be null when only one
    // coordinate is wanted.
    if (it == mpState->cursors.end()) return false;
    if (x) *x = it->second.first;
    if (y) *y = it->second.second;
    return true;
}

void HeadlessBackend::releaseCursorClip() {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    ++mpState->clipReleases;
}

// ---- Opened devices ----

void HeadlessBackend::queuePoll(DeviceId id, Access answer) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    // An answer for an id that is not open is dropped, so queue after opening.
    if (State::Device* d = mpState->device(id)) d->polls.push_back(answer);
}

void HeadlessBackend::queueAcquire(DeviceId id, Access answer) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    if (State::Device* d = mpState->device(id)) d->acquires.push_back(answer);
}

void HeadlessBackend::failReads(DeviceId id, uint32_t n) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    if (State::Device* d = mpState->device(id)) d->failReads = n;
}

Access HeadlessBackend::poll(DeviceId id) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Device* d = mpState->device(id);
    if (!d) return Access::Failed;
    // Queued answers come before the plugged state: with Busy queued, an unplugged joystick polls
    // Busy once and then Failed.
    if (!d->polls.empty()) {
        const Access a = d->polls.front();
        d->polls.pop_front();
        return a;
    }
    // Reports a missing joystick only as Failed; acquire() is the call that names the reason,
    // Unplugged.
    return mpState->unplugged(*d) ? Access::Failed : Access::Ok;
}

Access HeadlessBackend::acquire(DeviceId id) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    State::Device* d = mpState->device(id);
    if (!d) return Access::Failed;
    if (!d->acquires.empty()) {
        const Access a = d->acquires.front();
        d->acquires.pop_front();
        return a;
    }
    return mpState->unplugged(*d) ? Access::Unplugged : Access::Ok;
}

void HeadlessBackend::close(DeviceId id) {
    std::lock_guard<std::mutex> lock(mpState->mutex);
    // Erasing drops the device's queued answers and pending failures with it. An unknown id erases
    // nothing.
    mpState->devices.erase(id);
    // Closing the newest keyboard gives 0 even if an older one is still open; closing an older one
    // changes nothing here. The mouse below works the same way.
    if (mpState->keyboard == id) mpState->keyboard = 0;
    if (mpState->mouseDevice == id) mpState->mouseDevice = 0;
}

// The result is typed as Backend, which has none of the scripting calls; a test that needs them
// has to hold a HeadlessBackend.
std::unique_ptr<Backend> createHeadless() { return std::make_unique<HeadlessBackend>(); }

}  // namespace platform::input
