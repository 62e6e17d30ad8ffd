// The SDL input back end, driven through SDL's virtual joysticks and events
// pushed into SDL's queue: no display and no device needed.

#include "platform/input/Input.h"
#include "platform/window/SdlBackend.h"
#include "platform/window/Window.h"
#include "testing/ScopedEnv.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace platform::input;

namespace {

// What a virtual device was told to rumble, in order of arrival. SDL keeps a plain pointer to it,
// so it must outlive the device it is attached with.
struct RumbleLog {
    std::mutex mutex;
    std::vector<std::pair<Uint16, Uint16>> sent;
};

// Called by SDL with the log as user data. The lock lets it run on a different thread from the
// test that reads the log, and returning 0 reports success to SDL.
int SDLCALL recordRumble(void* user, Uint16 low, Uint16 high) {
    auto* log = static_cast<RumbleLog*>(user);
    std::lock_guard<std::mutex> lock(log->mutex);
    log->sent.emplace_back(low, high);
    return 0;
}

// Creates a fresh SDL back end for each test and tracks the virtual devices the test attaches, so
// that whatever is still there at the end gets closed and detached.
class SdlInput : public testing::Test {
protected:
    void SetUp() override {
        // Set before createSdl, because SDL picks its video driver when video starts. The dummy
        // driver needs no display.
        mEnv.set("SDL_VIDEODRIVER", "dummy");
        mEnv.set("DISPLAY", nullptr);
        mEnv.set("WAYLAND_DISPLAY", nullptr);
        mInput = createSdl(nullptr);
        ASSERT_TRUE(mInput) << SDL_GetError();
    }
    // Handles are closed first, then devices detached, and the back end goes last, so these SDL
    // calls don't depend on SDL staying initialised without it.
    void TearDown() override {
        for (SDL_Joystick* j : mHandles) SDL_JoystickClose(j);
        // Detach from the last: indexes of the later ones move down.
        for (auto it = mAttached.rbegin(); it != mAttached.rend(); ++it) {
            const int index = indexOf(*it);
            if (index >= 0) SDL_JoystickDetachVirtual(index);
        }
        mInput.reset();
    }

    // SDL's device indexes shift as devices come and go while instance ids stay, so the index is
    // looked up just before use. Returns -1 when the device is gone.
    static int indexOf(SDL_JoystickID instance) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) return i;
        return -1;
    }

    // Attaches a virtual device and opens it for the test's own settings.
    SDL_Joystick* attach(SDL_JoystickType type, int axes, int buttons, int hats, const char* name,
                         RumbleLog* rumble = nullptr) {
        SDL_VirtualJoystickDesc d;
        // Zeroing leaves the callbacks null, so a device attached without a log has no rumble. SDL
        // checks the version field before it accepts the description.
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = static_cast<Uint16>(type);
        d.naxes = static_cast<Uint16>(axes);
        d.nbuttons = static_cast<Uint16>(buttons);
        d.nhats = static_cast<Uint16>(hats);
        d.name = name;
        if (rumble) {
            d.userdata = rumble;
            d.Rumble = &recordRumble;
        }
        const int index = SDL_JoystickAttachVirtualEx(&d);
        if (index < 0) return nullptr;
        SDL_Joystick* j = SDL_JoystickOpen(index);
        if (!j) return nullptr;
        mAttached.push_back(SDL_JoystickInstanceID(j));
        mHandles.push_back(j);
        return j;
    }

    // Unplugs a device in mid-test. The instance id is read first because the handle can't be used
    // once closed, and both lists drop the device so that TearDown doesn't close or detach it
    // twice.
    void detach(SDL_Joystick* j) {
        const SDL_JoystickID instance = SDL_JoystickInstanceID(j);
        for (size_t i = 0; i < mHandles.size(); ++i)
            if (mHandles[i] == j) {
                SDL_JoystickClose(j);
                mHandles.erase(mHandles.begin() + static_cast<long>(i));
                break;
            }
        ASSERT_EQ(SDL_JoystickDetachVirtual(indexOf(instance)), 0);
        for (size_t i = 0; i < mAttached.size(); ++i)
            if (mAttached[i] == instance) mAttached.erase(mAttached.begin() + static_cast<long>(i));
    }

    // SDL_PushEvent wants a non-const event, so a copy is handed over and the caller can change
    // and push its own again. A result of 1 means queued; 0 would mean filtered out.
    void push(const SDL_Event& e) {
        SDL_Event copy = e;
        ASSERT_EQ(SDL_PushEvent(&copy), 1);
    }

    ScopedEnv mEnv;
    std::unique_ptr<Backend> mInput;
    // Holds instance ids rather than indexes, since indexes change when another device is
    // detached.
    std::vector<SDL_JoystickID> mAttached;
    std::vector<SDL_Joystick*> mHandles;
};

}  // namespace

// Follows controllers through their slots: found at a refresh, read, rumbled, disabled, then
// unplugged and replaced.
TEST_F(SdlInput, GameControllersTakeTheControllerSlots) {
    RumbleLog rumble;
    SDL_Joystick* pad = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0,
                               "Virtual Pad", &rumble);
    ASSERT_TRUE(pad) << SDL_GetError();
    EXPECT_TRUE(mInput->hasControllers());

    ControllerState s;
    EXPECT_FALSE(mInput->controllerState(0, &s)) << "found at the next refresh";
    mInput->refresh();
    ASSERT_TRUE(mInput->controllerState(0, &s));
    EXPECT_FALSE(mInput->controllerState(1, &s));
    EXPECT_FALSE(mInput->controllerState(4, &s));
    ControllerCaps caps;
    ASSERT_TRUE(mInput->controllerCaps(0, &caps));
    EXPECT_EQ(caps.subtype, kSubtypeGamepad);

    // Sticks up positive, triggers 0-255, the buttons by their bits.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 1000);
    // SDL counts down as positive, so Y is negated: -20000 reads as 20000. The full -32768 would
    // become 32768, one more than 16 bits can hold, and so reads as 32767.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -20000);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    // (SDL maps a trigger's whole raw range onto 0..32767: raw 0 is half.)
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
    mInput->refresh();
    ASSERT_TRUE(mInput->controllerState(0, &s));
    EXPECT_EQ(s.leftX, 1000);
    EXPECT_EQ(s.leftY, 20000);
    EXPECT_EQ(s.rightY, 32767);
    EXPECT_EQ(s.leftTrigger, 255);
    // Half of 255, rounded down.
    EXPECT_EQ(s.rightTrigger, 127);
    EXPECT_EQ(s.buttons, kButtonA | kButtonLeft | kButtonStart);

    // Rumble reaches the device; disabled controllers read neutral.
    EXPECT_TRUE(mInput->setControllerRumble(0, 0x7FFF, 0x1234));
    mInput->enableControllers(false);
    // The read still succeeds while disabled, which sets a disabled controller apart from an empty
    // slot, where it fails.
    ASSERT_TRUE(mInput->controllerState(0, &s));
    EXPECT_EQ(s.buttons, 0);
    EXPECT_EQ(s.leftY, 0);
    // Accepted, but the log below must still end in (0, 0): the 9, 9 is neither passed on now nor
    // replayed when controllers are enabled again.
    EXPECT_TRUE(mInput->setControllerRumble(0, 9, 9));
    mInput->enableControllers(true);
    {
        std::lock_guard<std::mutex> lock(rumble.mutex);
        ASSERT_GE(rumble.sent.size(), 2u);
        EXPECT_EQ(rumble.sent[0], std::make_pair(Uint16{0x7FFF}, Uint16{0x1234}));
        EXPECT_EQ(rumble.sent.back(), std::make_pair(Uint16{0}, Uint16{0})) << "disabling stops the motors";
    }

    // A controller never shows among the joysticks, nor opens as one.
    for (const JoystickInfo& j : mInput->listJoysticks(false)) EXPECT_STRNE(j.name, "Virtual Pad");
    EXPECT_EQ(mInput->openJoystick(static_cast<uint64_t>(SDL_JoystickInstanceID(pad))), 0u);

    // A second controller takes the next slot; the first one's slot frees
    // when it goes and the next controller takes it.
    SDL_Joystick* second =
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, "Second Pad");
    ASSERT_TRUE(second);
    mInput->refresh();
    EXPECT_TRUE(mInput->controllerState(1, &s));
    detach(pad);
    mInput->refresh();
    EXPECT_FALSE(mInput->controllerState(0, &s));
    EXPECT_FALSE(mInput->setControllerRumble(0, 1, 1));
    // The remaining controller keeps slot 1 and doesn't move down into the free slot 0.
    EXPECT_TRUE(mInput->controllerState(1, &s));
    SDL_Joystick* third =
        attach(SDL_JOYSTICK_TYPE_WHEEL, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, "Third Pad");
    ASSERT_TRUE(third);
    // Whether SDL takes a wheel for a game controller is left to SDL, so the slot and subtype are
    // checked just when it does.
    if (SDL_IsGameController(indexOf(SDL_JoystickInstanceID(third)))) {
        mInput->refresh();
        ASSERT_TRUE(mInput->controllerCaps(0, &caps));
        EXPECT_EQ(caps.subtype, kSubtypeWheel);
    }
}

// A device SDL doesn't count as a game controller goes the other way: it is listed, opened by
// instance and read through its DeviceId.
TEST_F(SdlInput, OtherJoysticksAreReadAsJoysticks) {
    SDL_Joystick* stick = attach(SDL_JOYSTICK_TYPE_ARCADE_STICK, 3, 12, 1, "Virtual Stick");
    ASSERT_TRUE(stick) << SDL_GetError();
    mInput->refresh();
    ControllerState cs;
    EXPECT_FALSE(mInput->controllerState(0, &cs)) << "not a controller";

    const std::vector<JoystickInfo> all = mInput->listJoysticks(false);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0].name, "Virtual Stick");
    EXPECT_EQ(all[0].instance, static_cast<uint64_t>(SDL_JoystickInstanceID(stick)));
    EXPECT_TRUE(mInput->listJoysticks(true).empty());

    const DeviceId id = mInput->openJoystick(all[0].instance);
    ASSERT_NE(id, 0u);
    // An instance that no device has gives 0, the id that means failure.
    EXPECT_EQ(mInput->openJoystick(all[0].instance + 1000), 0u);

    SDL_JoystickSetVirtualAxis(stick, 0, -32768);
    SDL_JoystickSetVirtualAxis(stick, 1, 32767);
    SDL_JoystickSetVirtualAxis(stick, 2, 123);
    SDL_JoystickSetVirtualButton(stick, 0, 1);
    SDL_JoystickSetVirtualButton(stick, 11, 1);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHTDOWN);
    mInput->refresh();
    EXPECT_EQ(mInput->poll(id), Access::Ok);
    JoystickState s;
    ASSERT_TRUE(mInput->readJoystick(id, &s));
    // Raw -32768 is cut to -32767, so both ends lie equally far from the centre.
    EXPECT_EQ(s.axes[0], -32767) << "the range is symmetric";
    EXPECT_EQ(s.axes[1], 32767);
    EXPECT_EQ(s.axes[2], 123);
    // The stick has three axes and one hat. A missing axis reads 0, but a missing hat must read
    // centred, because 0 is the angle for up.
    EXPECT_EQ(s.axes[3], 0);
    // Hat angles are hundredths of a degree, clockwise from up: right and down together is 135
    // degrees, so 13500.
    EXPECT_EQ(s.hats[0], 13500u);
    EXPECT_EQ(s.hats[1], kHatCentred);
    EXPECT_EQ(s.buttons[0], 0x80);
    EXPECT_EQ(s.buttons[1], 0);
    EXPECT_EQ(s.buttons[11], 0x80);

    struct HatCase {
        Uint8 sdl;
        uint32_t angle;
    };
    for (const HatCase c : {HatCase{SDL_HAT_UP, 0}, HatCase{SDL_HAT_RIGHT, 9000}, HatCase{SDL_HAT_LEFT, 27000},
                            HatCase{SDL_HAT_LEFTUP, 31500}, HatCase{SDL_HAT_CENTERED, kHatCentred}}) {
        SDL_JoystickSetVirtualHat(stick, 0, c.sdl);
        mInput->refresh();
        ASSERT_TRUE(mInput->readJoystick(id, &s));
        EXPECT_EQ(s.hats[0], c.angle) << int(c.sdl);
    }

    // Unplugged: poll fails, acquire says why, reads fail.
    detach(stick);
    mInput->refresh();
    EXPECT_EQ(mInput->poll(id), Access::Failed);
    EXPECT_EQ(mInput->acquire(id), Access::Unplugged);
    EXPECT_FALSE(mInput->readJoystick(id, &s));
    EXPECT_TRUE(mInput->listJoysticks(false).empty());
    // The id outlives the device until it is closed here; polling a closed id fails too.
    mInput->close(id);
    EXPECT_EQ(mInput->poll(id), Access::Failed);
}

// Input is pushed as events and read back with no refresh in between, so the reads must show
// pushed events without one.
TEST_F(SdlInput, KeyboardAndMouseComeFromTheEvents) {
    const DeviceId keyboard = mInput->openKeyboard();
    const DeviceId mouse = mInput->openMouse();
    ASSERT_NE(keyboard, 0u);
    ASSERT_NE(mouse, 0u);

    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_RALT;
    push(e);
    e.key.keysym.scancode = SDL_SCANCODE_F4;
    push(e);
    e.key.keysym.scancode = SDL_SCANCODE_KP_ENTER;
    push(e);
    e.type = SDL_KEYUP;
    e.key.keysym.scancode = SDL_SCANCODE_F4;
    push(e);
    uint8_t keys[kKeyCount];
    ASSERT_TRUE(mInput->readKeyboard(keyboard, keys));
    EXPECT_EQ(keys[0xB8], 0x80);  // right Alt
    EXPECT_EQ(keys[0x9C], 0x80);  // the keypad's Enter
    EXPECT_EQ(keys[0x3E], 0);  // F4 went up again
    // The keypad's Enter is down while this entry stays up, so the two are kept apart.
    EXPECT_EQ(keys[0x1C], 0);
    // An id works for its own kind of device: the mouse's can't read the keyboard.
    EXPECT_FALSE(mInput->readKeyboard(mouse, keys));

    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 5;
    e.motion.yrel = -3;
    push(e);
    // The same motion twice adds up to 10 and -6. Had the finger's event counted as well, the sums
    // would be 15 and -9.
    push(e);
    e.motion.which = SDL_TOUCH_MOUSEID;  // a finger's motion is not the mouse's
    push(e);
    SDL_zero(e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 2;
    push(e);
    // A flipped wheel reports the opposite sign, so this 1 counts as -1: 2 - 1 leaves one notch,
    // which reads as 120.
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    e.wheel.y = 1;
    push(e);
    SDL_zero(e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    push(e);
    e.button.button = SDL_BUTTON_X2;
    push(e);
    MouseState m;
    ASSERT_TRUE(mInput->readMouse(mouse, &m));
    EXPECT_EQ(m.dx, 10);
    EXPECT_EQ(m.dy, -6);
    EXPECT_EQ(m.wheel, 120);
    EXPECT_EQ(m.buttons[0], 0);
    // The state's order isn't SDL's: right is index 1 here, though SDL numbers the middle button
    // before it. X2 is index 4.
    EXPECT_EQ(m.buttons[1], 0x80);
    EXPECT_EQ(m.buttons[4], 0x80);
    EXPECT_TRUE(mInput->asyncKeyDown(0x02));
    EXPECT_TRUE(mInput->asyncKeyDown(0x06));
    EXPECT_FALSE(mInput->asyncKeyDown(0x01));
    // Motion is what came since the last read; buttons stay.
    ASSERT_TRUE(mInput->readMouse(mouse, &m));
    EXPECT_EQ(m.dx, 0);
    EXPECT_EQ(m.wheel, 0);
    EXPECT_EQ(m.buttons[1], 0x80);
    // A click that went down and up between two reads reads as held once.
    SDL_zero(e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    push(e);
    e.type = SDL_MOUSEBUTTONUP;
    push(e);
    // asyncKeyDown tells how the button is now, already up, while readMouse keeps the press until
    // one read has reported it.
    EXPECT_FALSE(mInput->asyncKeyDown(0x01));
    ASSERT_TRUE(mInput->readMouse(mouse, &m));
    EXPECT_EQ(m.buttons[0], 0x80);
    ASSERT_TRUE(mInput->readMouse(mouse, &m));
    EXPECT_EQ(m.buttons[0], 0);
    EXPECT_EQ(m.buttons[1], 0x80);
    int32_t x = 0, y = 0;
    EXPECT_FALSE(mInput->cursorPosition(1, &x, &y)) << "no windows were given";
}

// Shows the order of choice: QEL_INPUT_BACKEND decides when set, otherwise the input follows the
// window back end, and with no windows it is headless. It doesn't use the fixture because it
// creates its own back ends.
TEST(SdlInputSettings, SettingsChooseTheBackEnd) {
    ScopedEnv env;
    env.set("SDL_VIDEODRIVER", "dummy");
    env.set("QEL_INPUT_BACKEND", nullptr);
    // This is the window back end of that name, not the input one used elsewhere under
    // platform::input.
    platform::window::HeadlessBackend headless;
    EXPECT_STREQ(createFromSettings(&headless)->name(), "headless");
    EXPECT_STREQ(createFromSettings(nullptr)->name(), "headless");
    env.set("QEL_INPUT_BACKEND", "sdl");
    EXPECT_STREQ(createFromSettings(&headless)->name(), "sdl");
    // Needs the dummy video driver set above, so that real SDL windows can be had without a
    // display.
    std::unique_ptr<platform::window::Backend> windows = platform::window::createSdl();
    ASSERT_TRUE(windows);
    env.set("QEL_INPUT_BACKEND", nullptr);
    EXPECT_STREQ(createFromSettings(windows.get())->name(), "sdl") << "follows the windows";
    env.set("QEL_INPUT_BACKEND", "headless");
    EXPECT_STREQ(createFromSettings(windows.get())->name(), "headless");
}
