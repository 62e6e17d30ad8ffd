#pragma once
// Game pads, joysticks, the keyboard and the mouse.
//
// A back end answers for every input device of the process. Devices come in
// the roles the engine's input systems know:
//  - controllers: up to four game controllers in slots 0-3, read as one
//    state record (a button word, two triggers 0-255, two sticks of
//    -32768..32767 with up and right positive), with a subtype and two
//    rumble motors;
//  - joysticks: every other stick or pad, found by listing the attached
//    ones, opened by instance and read as eight axes (-32767..32767), four
//    hats (hundredths of a degree clockwise from up, kHatCentred when
//    centred) and 128 button bytes (0x80 down);
//  - the keyboard: 256 key bytes indexed by the keyboard's scan code (the
//    PC set-1 code, 0x80 added for the extended keys: 0x1C Enter, 0x9C the
//    keypad's Enter, 0x38 left Alt, 0xB8 right Alt, ...), 0x80 down;
//  - the mouse: relative motion and wheel since the last read (the wheel in
//    steps of 120 per notch), eight button bytes, and the cursor's position
//    in the client coordinates of a window.
// Opened devices are read in two steps, as the engine expects of them: poll
// (does the device still deliver?) and, when that fails, acquire (take it
// again), whose answer says why it cannot (Access).
//
// Two back ends:
//  - headless: nothing is attached until a test scripts devices, states,
//    unplugs and failed reads and sends; it records what was sent;
//  - SDL2: SDL's game controllers take the controller role and SDL's other
//    joysticks the joystick role; keyboard and mouse come from the SDL
//    windows of the window layer's SDL back end.
// createFromSettings() chooses by platform.ini [input] backend ("headless"
// or "sdl"; QEL_INPUT_BACKEND over it), by default the same kind as the
// window back end given to it.
//
// The desktop's accessibility shortcut settings and system hot keys have no
// counterpart on Linux: every back end only records what is asked of them
// (shortcutSettings, registerHotKey).
//
// Thread use: the engine's input systems read on the frame thread while the
// shell calls releaseCursorClip and the shortcut settings from the message
// thread; every operation may be called from any thread.

#include <stdint.h>

#include <memory>
#include <vector>

#include "platform/window/Window.h"

namespace platform::input {

// An opened keyboard, mouse or joystick; 0 is none. Numbers are never reused.
using DeviceId = uint32_t;

// What poll and acquire answer.
enum class Access : uint8_t {
    Ok = 0,
    InputLost,  // the device was taken away for a moment: acquire again
    Busy,  // acquired already, yet it does not deliver
    Unplugged,  // the device is gone
    Failed,  // any other failure (not acquired, the window is not in front)
};

constexpr uint32_t kControllerSlots = 4;

// Controller buttons (ControllerState::buttons).
constexpr uint16_t kButtonUp = 0x0001;
constexpr uint16_t kButtonDown = 0x0002;
constexpr uint16_t kButtonLeft = 0x0004;
constexpr uint16_t kButtonRight = 0x0008;
constexpr uint16_t kButtonStart = 0x0010;
constexpr uint16_t kButtonBack = 0x0020;
constexpr uint16_t kButtonLeftThumb = 0x0040;
constexpr uint16_t kButtonRightThumb = 0x0080;
constexpr uint16_t kButtonLeftShoulder = 0x0100;
constexpr uint16_t kButtonRightShoulder = 0x0200;
constexpr uint16_t kButtonA = 0x1000;
constexpr uint16_t kButtonB = 0x2000;
constexpr uint16_t kButtonX = 0x4000;
constexpr uint16_t kButtonY = 0x8000;

// Controller subtypes (ControllerCaps::subtype).
constexpr uint8_t kSubtypeUnknown = 0;
constexpr uint8_t kSubtypeGamepad = 1;
constexpr uint8_t kSubtypeWheel = 2;
constexpr uint8_t kSubtypeArcadeStick = 3;
constexpr uint8_t kSubtypeFlightStick = 4;
constexpr uint8_t kSubtypeDancePad = 5;
constexpr uint8_t kSubtypeGuitar = 6;
constexpr uint8_t kSubtypeDrumKit = 8;
constexpr uint8_t kSubtypeArcadePad = 0x13;
// ControllerCaps::flags: the controller has a headset connector.
constexpr uint16_t kCapsVoice = 0x0004;

struct ControllerState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t leftX = 0;
    int16_t leftY = 0;  // up positive
    int16_t rightX = 0;
    int16_t rightY = 0;  // up positive
};

struct ControllerCaps {
    uint8_t subtype = kSubtypeUnknown;
    uint16_t flags = 0;
};

constexpr uint32_t kJoystickAxes = 8;  // X, Y, Z, RX, RY, RZ, slider 0, slider 1
constexpr uint32_t kJoystickHats = 4;
constexpr uint32_t kJoystickButtons = 128;
constexpr uint32_t kHatCentred = 0xFFFFFFFFu;

struct JoystickInfo {
    uint64_t instance = 0;  // the attached device; never reused
    char name[128] = {};  // the product name
    bool forceFeedback = false;
};

struct JoystickState {
    int32_t axes[kJoystickAxes] = {};
    uint32_t hats[kJoystickHats] = {kHatCentred, kHatCentred, kHatCentred, kHatCentred};
    uint8_t buttons[kJoystickButtons] = {};
};

constexpr uint32_t kKeyCount = 256;
constexpr uint32_t kMouseButtons = 8;
constexpr int32_t kWheelStep = 120;

struct MouseState {
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t wheel = 0;
    uint8_t buttons[kMouseButtons] = {};
};

// The accessibility shortcut settings the engine saves and restores.
struct ShortcutSettings {
    uint32_t stickyKeysFlags = 0;
    uint32_t toggleKeysFlags = 0;
    uint32_t filterKeysFlags = 0;
    uint32_t filterWaitMs = 0;
    uint32_t filterDelayMs = 0;
    uint32_t filterRepeatMs = 0;
    uint32_t filterBounceMs = 0;
    int32_t mouseTrails = 0;

    bool operator==(const ShortcutSettings&) const = default;
};

// Hot-key modifiers.
constexpr uint32_t kModAlt = 0x1;

class Backend {
public:
    virtual ~Backend();

    virtual const char* name() const = 0;

    // Takes the devices' newest state and notices devices that came and
    // went; the pad system calls it once per frame before it reads.
    virtual void refresh() = 0;

    // ---- Controllers ----
    // Whether the controller role exists at all.
    virtual bool hasControllers() const = 0;
    // While disabled, states read as neutral and rumble is not felt.
    virtual void enableControllers(bool enabled) = 0;
    // False when no controller is in the slot (or the read fails).
    virtual bool controllerState(uint32_t slot, ControllerState* out) = 0;
    virtual bool controllerCaps(uint32_t slot, ControllerCaps* out) = 0;
    // Motor speeds: left the low-frequency motor, right the high-frequency
    // one. False when it was not sent.
    virtual bool setControllerRumble(uint32_t slot, uint16_t left, uint16_t right) = 0;

    // ---- Joysticks ----
    // The attached joysticks (with forceFeedbackOnly, those that can rumble)
    // in attach order.
    virtual std::vector<JoystickInfo> listJoysticks(bool forceFeedbackOnly) = 0;
    // Opens an attached joystick; 0 when it is gone or cannot be opened.
    virtual DeviceId openJoystick(uint64_t instance) = 0;
    virtual bool readJoystick(DeviceId id, JoystickState* out) = 0;

    // ---- Keyboard and mouse ----
    // The system keyboard and mouse; 0 when there is none.
    virtual DeviceId openKeyboard() = 0;
    // out: kKeyCount bytes by scan code.
    virtual bool readKeyboard(DeviceId id, uint8_t* out) = 0;
    // The key or mouse button of a Windows virtual-key code is down or was
    // pressed since the last question (mouse buttons 0x01, 0x02, 0x04, 0x05,
    // 0x06 and, where the back end can tell, keys).
    virtual bool asyncKeyDown(uint8_t virtualKey) = 0;
    virtual DeviceId openMouse() = 0;
    // Motion and wheel since the last read.
    virtual bool readMouse(DeviceId id, MouseState* out) = 0;
    // The cursor in the window's client coordinates; false when it cannot
    // be told (the window is unknown).
    virtual bool cursorPosition(window::WindowId window, int32_t* x, int32_t* y) = 0;
    // Lets the cursor leave any rectangle it was held in.
    virtual void releaseCursorClip() = 0;

    // ---- Opened devices ----
    virtual Access poll(DeviceId id) = 0;
    virtual Access acquire(DeviceId id) = 0;
    // An unknown device does nothing.
    virtual void close(DeviceId id) = 0;

    // ---- Desktop settings (recorded only) ----
    ShortcutSettings shortcutSettings() const;
    void setShortcutSettings(const ShortcutSettings& settings);
    uint32_t shortcutWriteCount() const;
    // False when the identifier is registered for the window already.
    bool registerHotKey(window::WindowId window, int32_t id, uint32_t modifiers, uint32_t virtualKey);
    bool unregisterHotKey(window::WindowId window, int32_t id);
    bool isHotKeyRegistered(window::WindowId window, int32_t id) const;

protected:
    Backend();

private:
    struct Desktop;
    std::unique_ptr<Desktop> mpDesktop;
};

// The headless back end, with what tests script and read. Unless scripted
// otherwise the keyboard and mouse exist, poll and acquire answer Ok, reads
// succeed, and the controller role exists.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    // ---- Controllers ----
    void setHasControllers(bool has);
    void connectController(uint32_t slot, uint8_t subtype, uint16_t capsFlags = 0);
    void disconnectController(uint32_t slot);
    void setControllerState(uint32_t slot, const ControllerState& state);
    // The next n state reads of the slot fail (the controller stays).
    void failControllerReads(uint32_t slot, uint32_t n);
    // The next n rumble sends of the slot fail.
    void failRumbleSends(uint32_t slot, uint32_t n);
    struct Rumble {
        uint16_t left;
        uint16_t right;
    };
    // Every rumble sent to the slot, oldest first (failed sends not).
    std::vector<Rumble> rumbleLog(uint32_t slot) const;
    bool controllersEnabled() const;

    // ---- Joysticks ----
    // Attaches a joystick; returns its instance.
    uint64_t plugJoystick(const char* name, bool forceFeedback = false);
    // Detaches it: its opened devices answer Unplugged from then on.
    void unplugJoystick(uint64_t instance);
    void setJoystickState(uint64_t instance, const JoystickState& state);
    // Devices opened on the instance and not closed.
    uint32_t openCount(uint64_t instance) const;
    // How often the joysticks were listed.
    uint32_t listCount() const;
    // The open device of the instance (the last one opened), or 0.
    DeviceId deviceOf(uint64_t instance) const;

    // ---- Keyboard and mouse ----
    void setKeyboardPresent(bool present);
    void setMousePresent(bool present);
    void setKey(uint8_t scanCode, bool down);
    void setAsyncKey(uint8_t virtualKey, bool down);
    void moveMouse(int32_t dx, int32_t dy, int32_t wheel = 0);
    void setMouseButton(uint32_t button, bool down);
    void setCursor(window::WindowId window, int32_t x, int32_t y);
    uint32_t cursorClipReleaseCount() const;
    DeviceId keyboardDevice() const;  // the last opened, or 0
    DeviceId mouseDevice() const;

    // ---- Any opened device ----
    // Answers for the next polls and acquires of the device, in order;
    // afterwards they answer Ok again (a joystick that was unplugged answers
    // Unplugged).
    void queuePoll(DeviceId id, Access answer);
    void queueAcquire(DeviceId id, Access answer);
    // The next n reads of the device fail.
    void failReads(DeviceId id, uint32_t n);

    // Backend
    const char* name() const override;
    void refresh() override;
    bool hasControllers() const override;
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
    void releaseCursorClip() override;
    Access poll(DeviceId id) override;
    Access acquire(DeviceId id) override;
    void close(DeviceId id) override;

private:
    struct State;
    std::unique_ptr<State> mpState;
};

std::unique_ptr<Backend> createHeadless();
// Null when SDL's joystick and controller support cannot start, or in a
// program without the SDL back end. Keyboard and mouse are read from the
// SDL windows of `windows` (may be null: no cursor positions then).
std::unique_ptr<Backend> createSdl(window::Backend* windows);
// The back end platform.ini names (see above); headless when SDL was asked
// for and cannot start (a line on standard error says so).
std::unique_ptr<Backend> createFromSettings(window::Backend* windows);

// The process's input back end: the one installed, else a headless one that
// lives as long as the process. Installing null goes back to that one; the
// installed back end must stay alive while installed.
Backend& current();
void install(Backend* backend);

}  // namespace platform::input
