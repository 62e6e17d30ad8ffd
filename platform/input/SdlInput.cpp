// The SDL2 input back end: SDL's game controllers in the controller role,
// its other joysticks in the joystick role, keyboard and mouse from the
// events of the SDL windows.
//
// Joystick and controller events are switched off: refresh() updates SDL's
// joystick state itself on the thread that reads the pads, so their state
// does not depend on who pumps the event queue. Keyboard and mouse are
// gathered by an event watch, which SDL calls on the thread that pumps its
// queue (the window layer's message thread) for every event queued.

#include "platform/input/Input.h"

#include "platform/input/InputInternal.h"
#include "platform/window/SdlBackend.h"

#include <SDL.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <mutex>

namespace platform::input {

namespace {

constexpr Uint32 kSdlInputFlags = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

// Rumble lasts until the next send; SDL wants a length, so the longest it
// takes is asked for.
constexpr Uint32 kRumbleMs = 0xFFFF;

// SDL's key positions (USB usage codes) and the keyboard scan codes of the
// same keys.
struct ScanPair {
    SDL_Scancode sdl;
    uint8_t code;
};
constexpr ScanPair kScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},  // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},  // ro
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},  // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},  // no convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
};

uint8_t scanCodeOf(SDL_Scancode sdl) {
    for (const ScanPair& p : kScanCodes)
        if (p.sdl == sdl) return p.code;
    return 0;
}

// SDL's mouse buttons in the order of the engine's: left, right, middle,
// the two side buttons, then SDL's sixth to eighth.
int mouseButtonOf(Uint8 sdl) {
    switch (sdl) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return sdl >= 6 && sdl <= 8 ? sdl - 1 : -1;
    }
}

uint8_t subtypeOf(SDL_JoystickType type) {
    switch (type) {
        case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return kSubtypeGamepad;
        case SDL_JOYSTICK_TYPE_WHEEL: return kSubtypeWheel;
        case SDL_JOYSTICK_TYPE_ARCADE_STICK: return kSubtypeArcadeStick;
        case SDL_JOYSTICK_TYPE_FLIGHT_STICK: return kSubtypeFlightStick;
        case SDL_JOYSTICK_TYPE_DANCE_PAD: return kSubtypeDancePad;
        case SDL_JOYSTICK_TYPE_GUITAR: return kSubtypeGuitar;
        case SDL_JOYSTICK_TYPE_DRUM_KIT: return kSubtypeDrumKit;
        case SDL_JOYSTICK_TYPE_ARCADE_PAD: return kSubtypeArcadePad;
        default: return kSubtypeUnknown;
    }
}

// SDL's hat positions in hundredths of a degree clockwise from up.
uint32_t hatAngle(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return kHatCentred;
    }
}

int16_t upPositive(Sint16 sdl) { return sdl == -32768 ? 32767 : static_cast<int16_t>(-sdl); }

uint8_t triggerByte(Sint16 sdl) {
    return sdl <= 0 ? uint8_t{0} : static_cast<uint8_t>(static_cast<int32_t>(sdl) * 255 / 32767);
}

class SdlInput final : public Backend {
public:
    explicit SdlInput(window::Backend* windows);
    ~SdlInput() override;

    const char* name() const override { return "sdl"; }
    void refresh() override;
    bool hasControllers() const override { return true; }
    void enableControllers(bool enabled) override;
    bool controllerState(uint32_t slot, ControllerState* out) override;
    bool controllerCaps(uint32_t slot, ControllerCaps* out) override;
    bool setControllerRumble(uint32_t slot, uint16_t left, uint16_t right) override;
    std::vector<JoystickInfo> listJoysticks(bool forceFeedbackOnly) override;
    DeviceId openJoystick(uint64_t instance) override;
    bool readJoystick(DeviceId id, JoystickState* out) override;
    DeviceId openKeyboard() override;
    bool readKeyboard(DeviceId id, uint8_t* out) override;
    bool asyncKeyDown(uint8_t virtualKey) override;
    DeviceId openMouse() override;
    bool readMouse(DeviceId id, MouseState* out) override;
    bool cursorPosition(window::WindowId window, int32_t* x, int32_t* y) override;
    void releaseCursorClip() override {}  // the cursor is never clipped here
    Access poll(DeviceId id) override;
    Access acquire(DeviceId id) override;
    void close(DeviceId id) override;

private:
    enum class Kind : uint8_t { Keyboard, Mouse, Joystick };
    struct Device {
        Kind kind = Kind::Keyboard;
        SDL_Joystick* joystick = nullptr;
    };

    static int SDLCALL watch(void* self, SDL_Event* event);
    void take(const SDL_Event& e);
    SDL_GameController* controllerIn(uint32_t slot) const;

    window::Backend* const mpWindows;
    // Guards the controllers and devices; SDL's own joystick lock is taken
    // inside it. Recursive, should SDL ever call into this back end from
    // inside a call made under it.
    mutable std::recursive_mutex mMutex;
    SDL_GameController* mSlots[kControllerSlots] = {};
    bool mEnabled = true;
    std::map<DeviceId, Device> mDevices;
    DeviceId mNextDevice = 1;
    // Guards what the event watch writes (below). The watch runs under SDL's
    // event-watch lock, and SDL takes that lock inside its joystick lock, so
    // nothing calls SDL while holding this one: it is taken last.
    std::mutex mEventMutex;
    uint8_t mKeys[kKeyCount] = {};
    MouseState mMouse;  // motion and wheel since the last read
    // The buttons pressed since the last read: a click that went down and
    // up again between two reads (a slow frame, an automated click) reads
    // as held once, so that it is never lost.
    uint8_t mPressedSinceRead[kMouseButtons] = {};
    // The cursor on the screen as the last motion over a window of SDL's
    // left it: asking the X server from this thread would race the message
    // thread's reading, and wait for ever once the server is gone.
    bool mCursorKnown = false;
    int32_t mCursorX = 0;
    int32_t mCursorY = 0;
};

SdlInput::SdlInput(window::Backend* windows) : mpWindows(windows) {
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_AddEventWatch(&SdlInput::watch, this);
}

SdlInput::~SdlInput() {
    SDL_DelEventWatch(&SdlInput::watch, this);
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        for (SDL_GameController*& gc : mSlots) {
            if (gc) SDL_GameControllerClose(gc);
            gc = nullptr;
        }
        for (auto& [id, d] : mDevices)
            if (d.joystick) SDL_JoystickClose(d.joystick);
        mDevices.clear();
    }
    window::stopSdl(kSdlInputFlags);
}

int SDLCALL SdlInput::watch(void* self, SDL_Event* event) {
    if (event) static_cast<SdlInput*>(self)->take(*event);
    return 0;
}

void SdlInput::take(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const uint8_t code = scanCodeOf(e.key.keysym.scancode);
            if (code == 0) break;
            std::lock_guard<std::mutex> lock(mEventMutex);
            mKeys[code] = e.type == SDL_KEYDOWN ? 0x80 : 0;
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // a finger, not the mouse
            // The watch runs where SDL takes the event: the message thread.
            int left = 0, top = 0;
            if (SDL_Window* over = SDL_GetWindowFromID(e.motion.windowID)) SDL_GetWindowPosition(over, &left, &top);
            std::lock_guard<std::mutex> lock(mEventMutex);
            mMouse.dx += e.motion.xrel;
            mMouse.dy += e.motion.yrel;
            mCursorKnown = true;
            mCursorX = left + e.motion.x;
            mCursorY = top + e.motion.y;
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // Away from the user is positive, as the device reports it.
            const int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            std::lock_guard<std::mutex> lock(mEventMutex);
            mMouse.wheel += notches * kWheelStep;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const int button = mouseButtonOf(e.button.button);
            if (button < 0) break;
            std::lock_guard<std::mutex> lock(mEventMutex);
            mMouse.buttons[button] = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
            if (e.type == SDL_MOUSEBUTTONDOWN) mPressedSinceRead[button] = 0x80;
            break;
        }
        default: break;
    }
}

void SdlInput::refresh() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    SDL_JoystickUpdate();
    // Controllers that went leave their slot; new ones take the lowest free.
    for (SDL_GameController*& gc : mSlots)
        if (gc && !SDL_GameControllerGetAttached(gc)) {
            SDL_GameControllerClose(gc);
            gc = nullptr;
        }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
        bool held = false;
        for (SDL_GameController* gc : mSlots)
            if (gc && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)) == instance) held = true;
        if (held) continue;
        for (SDL_GameController*& gc : mSlots)
            if (!gc) {
                gc = SDL_GameControllerOpen(i);
                break;
            }
    }
}

SDL_GameController* SdlInput::controllerIn(uint32_t slot) const {
    if (slot >= kControllerSlots) return nullptr;
    SDL_GameController* gc = mSlots[slot];
    return gc && SDL_GameControllerGetAttached(gc) ? gc : nullptr;
}

void SdlInput::enableControllers(bool enabled) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mEnabled && !enabled)
        for (SDL_GameController* gc : mSlots)
            if (gc) SDL_GameControllerRumble(gc, 0, 0, 0);
    mEnabled = enabled;
}

bool SdlInput::controllerState(uint32_t slot, ControllerState* out) {
    if (!out) return false;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    SDL_GameController* gc = controllerIn(slot);
    if (!gc) return false;
    ControllerState s;
    if (mEnabled) {
        struct ButtonPair {
            SDL_GameControllerButton sdl;
            uint16_t bit;
        };
        static constexpr ButtonPair kButtons[] = {
            {SDL_CONTROLLER_BUTTON_DPAD_UP, kButtonUp},
            {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kButtonDown},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kButtonLeft},
            {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kButtonRight},
            {SDL_CONTROLLER_BUTTON_START, kButtonStart},
            {SDL_CONTROLLER_BUTTON_BACK, kButtonBack},
            {SDL_CONTROLLER_BUTTON_LEFTSTICK, kButtonLeftThumb},
            {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kButtonRightThumb},
            {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kButtonLeftShoulder},
            {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kButtonRightShoulder},
            {SDL_CONTROLLER_BUTTON_A, kButtonA},
            {SDL_CONTROLLER_BUTTON_B, kButtonB},
            {SDL_CONTROLLER_BUTTON_X, kButtonX},
            {SDL_CONTROLLER_BUTTON_Y, kButtonY},
        };
        for (const ButtonPair& b : kButtons)
            if (SDL_GameControllerGetButton(gc, b.sdl)) s.buttons |= b.bit;
        s.leftTrigger = triggerByte(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        s.rightTrigger = triggerByte(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        s.leftX = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTX);
        s.leftY = upPositive(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTY));
        s.rightX = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTX);
        s.rightY = upPositive(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTY));
    }
    *out = s;
    return true;
}

bool SdlInput::controllerCaps(uint32_t slot, ControllerCaps* out) {
    if (!out) return false;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    SDL_GameController* gc = controllerIn(slot);
    if (!gc) return false;
    out->subtype = subtypeOf(SDL_JoystickGetType(SDL_GameControllerGetJoystick(gc)));
    out->flags = 0;
    return true;
}

bool SdlInput::setControllerRumble(uint32_t slot, uint16_t left, uint16_t right) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    SDL_GameController* gc = controllerIn(slot);
    if (!gc) return false;
    // Nothing to feel on a controller without motors, or while disabled:
    // the speeds count as sent.
    if (!mEnabled || !SDL_GameControllerHasRumble(gc)) return true;
    return SDL_GameControllerRumble(gc, left, right, left == 0 && right == 0 ? 0 : kRumbleMs) == 0;
}

std::vector<JoystickInfo> SdlInput::listJoysticks(bool forceFeedbackOnly) {
    std::vector<JoystickInfo> list;
    // SDL tells whether a joystick can rumble only once it is open: none is
    // listed as one that can.
    if (forceFeedbackOnly) return list;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i)) continue;  // those are controllers
        JoystickInfo info;
        info.instance = static_cast<uint64_t>(SDL_JoystickGetDeviceInstanceID(i));
        const char* name = SDL_JoystickNameForIndex(i);
        strncpy(info.name, name ? name : "", sizeof(info.name) - 1);
        list.push_back(info);
    }
    return list;
}

DeviceId SdlInput::openJoystick(uint64_t instance) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (static_cast<uint64_t>(SDL_JoystickGetDeviceInstanceID(i)) != instance) continue;
        if (SDL_IsGameController(i)) return 0;
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (!joystick) return 0;
        const DeviceId id = mNextDevice++;
        mDevices[id] = Device{Kind::Joystick, joystick};
        return id;
    }
    return 0;
}

bool SdlInput::readJoystick(DeviceId id, JoystickState* out) {
    if (!out) return false;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto it = mDevices.find(id);
    if (it == mDevices.end() || it->second.kind != Kind::Joystick) return false;
    SDL_Joystick* joystick = it->second.joystick;
    if (!SDL_JoystickGetAttached(joystick)) return false;
    JoystickState s;
    const int axes = SDL_JoystickNumAxes(joystick);
    for (int a = 0; a < axes && a < static_cast<int>(kJoystickAxes); ++a) {
        const Sint16 v = SDL_JoystickGetAxis(joystick, a);
        s.axes[a] = v < -32767 ? -32767 : v;
    }
    const int hats = SDL_JoystickNumHats(joystick);
    for (int h = 0; h < hats && h < static_cast<int>(kJoystickHats); ++h)
        s.hats[h] = hatAngle(SDL_JoystickGetHat(joystick, h));
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < buttons && b < static_cast<int>(kJoystickButtons); ++b)
        s.buttons[b] = SDL_JoystickGetButton(joystick, b) ? 0x80 : 0;
    *out = s;
    return true;
}

DeviceId SdlInput::openKeyboard() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const DeviceId id = mNextDevice++;
    mDevices[id] = Device{Kind::Keyboard, nullptr};
    return id;
}

bool SdlInput::readKeyboard(DeviceId id, uint8_t* out) {
    if (!out) return false;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto it = mDevices.find(id);
    if (it == mDevices.end() || it->second.kind != Kind::Keyboard) return false;
    std::lock_guard<std::mutex> events(mEventMutex);
    memcpy(out, mKeys, kKeyCount);
    return true;
}

bool SdlInput::asyncKeyDown(uint8_t virtualKey) {
    int button = -1;
    switch (virtualKey) {
        case 0x01: button = 0; break;
        case 0x02: button = 1; break;
        case 0x04: button = 2; break;
        case 0x05: button = 3; break;
        case 0x06: button = 4; break;
        default: return false;  // keys come from the keyboard device here
    }
    std::lock_guard<std::mutex> lock(mEventMutex);
    return mMouse.buttons[button] != 0;
}

DeviceId SdlInput::openMouse() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const DeviceId id = mNextDevice++;
    mDevices[id] = Device{Kind::Mouse, nullptr};
    return id;
}

bool SdlInput::readMouse(DeviceId id, MouseState* out) {
    if (!out) return false;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto it = mDevices.find(id);
    if (it == mDevices.end() || it->second.kind != Kind::Mouse) return false;
    std::lock_guard<std::mutex> events(mEventMutex);
    *out = mMouse;
    for (size_t n = 0; n < kMouseButtons; ++n) out->buttons[n] |= mPressedSinceRead[n];
    memset(mPressedSinceRead, 0, sizeof mPressedSinceRead);
    mMouse.dx = mMouse.dy = mMouse.wheel = 0;
    return true;
}

bool SdlInput::cursorPosition(window::WindowId window, int32_t* x, int32_t* y) {
    if (!mpWindows) return false;
    SDL_Window* sdl = window::sdlWindowOf(*mpWindows, window);
    if (!sdl) return false;
    int gx = 0, gy = 0, left = 0, top = 0;
    SDL_GetWindowPosition(sdl, &left, &top);
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(mEventMutex);
        known = mCursorKnown;
        gx = mCursorX;
        gy = mCursorY;
    }
    if (!known) {
        // No motion yet: what SDL knows, over the window that has the mouse
        // (none: at that window's corner).
        SDL_GetMouseState(&gx, &gy);
        int focusLeft = left, focusTop = top;
        if (SDL_Window* focus = SDL_GetMouseFocus()) SDL_GetWindowPosition(focus, &focusLeft, &focusTop);
        gx += focusLeft;
        gy += focusTop;
    }
    if (x) *x = gx - left;
    if (y) *y = gy - top;
    return true;
}

Access SdlInput::poll(DeviceId id) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto it = mDevices.find(id);
    if (it == mDevices.end()) return Access::Failed;
    if (it->second.joystick && !SDL_JoystickGetAttached(it->second.joystick)) return Access::Failed;
    return Access::Ok;
}

Access SdlInput::acquire(DeviceId id) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto it = mDevices.find(id);
    if (it == mDevices.end()) return Access::Failed;
    if (it->second.joystick && !SDL_JoystickGetAttached(it->second.joystick)) return Access::Unplugged;
    return Access::Ok;
}

void SdlInput::close(DeviceId id) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto it = mDevices.find(id);
    if (it == mDevices.end()) return;
    if (it->second.joystick) SDL_JoystickClose(it->second.joystick);
    mDevices.erase(it);
}

}  // namespace

std::unique_ptr<Backend> createSdl(window::Backend* windows) {
    // Pads keep reporting while the program's windows are in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (!window::startSdl(kSdlInputFlags)) return nullptr;
    return std::make_unique<SdlInput>(windows);
}

namespace {

// Offers the SDL back end to createFromSettings in every program that links
// this file.
std::unique_ptr<Backend> createSdlForSettings(window::Backend* windows) {
    std::unique_ptr<Backend> sdl = createSdl(windows);
    if (!sdl)
        fprintf(stderr, "input: SDL's joystick support cannot start (%s); using the headless back end\n",
                SDL_GetError());
    return sdl;
}

[[maybe_unused]] const bool gSdlOffered = (internal::offerSdlBackend(&createSdlForSettings), true);

}  // namespace

}  // namespace platform::input
