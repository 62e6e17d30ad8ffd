#pragma once
// The game-pad system: four pad records (sPad::Pad), each fed by a
// controller (the input layer's controller role) or a joystick (its
// joystick role). Each update turns a pad's raw state into one logical
// 32-bit button word plus stick and trigger values, with press, release and
// repeat words, and drives the two rumble motors of gamepad controllers
// from the pad's ramp banks and the vibration system's pad outputs.
//
// A joystick's buttons, axes and hat reach the logical slots through the
// pad's button map (sPad::Map), which seven presets fill; pad 0's map is
// also stored as twenty options of the settings file's JOYPAD section.
//
// Logical button word: 0x1 Select, 0x2 L3, 0x4 R3, 0x8 Start, 0x10 up,
// 0x20 right, 0x40 down, 0x80 left, 0x100 L1, 0x200 R1, 0x400 L2, 0x800 R2,
// 0x1000 Rup, 0x2000 Rright, 0x4000 Rdown, 0x8000 Rleft, 0x10000-0x80000 the
// left stick up, right, down, left, 0x100000-0x800000 the same for the
// right stick, 0x2000000-0x80000000 PAD_20 to PAD_26.
//
// A missing pad is searched for again from update, at most once per second
// and only by the lowest missing pad. Times are the main system's
// millisecond clock.

#include <atomic>

#include "engine/core/VxObject.h"
#include "engine/core/cSystem.h"
#include "platform/input/Input.h"

class sPad : public cSystem {
    VX_DTI_DECLARE(sPad)

public:
    static constexpr u32 kPads = 4;
    static constexpr u32 kMapEntries = 32;
    static constexpr u32 kRepeatBits = 24;
    static constexpr u32 kBankSlots = 8;

    // Detection flags (Input_attr).
    static constexpr u32 ATTR_NO_RUMBLE = 0x2;
    static constexpr u32 ATTR_CONTROLLER = 0x8;
    static constexpr u32 ATTR_JOYSTICK = 0x10;

    // Kinds.
    static constexpr u8 KIND_NONE = 0;
    static constexpr u8 KIND_JOYSTICK = 2;
    static constexpr u8 KIND_GAMEPAD = 4;  // 4-11: controllers by subtype

    // Map slots.
    enum MapSlot : u32 {
        MAP_A = 0,  // Rdown
        MAP_B,  // Rright
        MAP_X,  // Rleft
        MAP_Y,  // Rup
        MAP_LEFT,
        MAP_RIGHT,
        MAP_UP,
        MAP_DOWN,
        MAP_START,
        MAP_BACK,
        MAP_LT,
        MAP_LB,
        MAP_RT,
        MAP_RB,
        MAP_LSTICK_PUSH,
        MAP_LSTICK_VERT,
        MAP_LSTICK_HORZ,
        MAP_RSTICK_PUSH,
        MAP_RSTICK_VERT,
        MAP_RSTICK_HORZ,
        MAP_PAD_20,
    };

    // Map codes: the place of a source in the raw state, 0x80 negating it.
    static constexpr u8 CODE_HAT = 0x20;
    static constexpr u8 CODE_BUTTON0 = 0x30;
    static constexpr u8 CODE_NEGATE = 0x80;

    // A pad's button map.
    class Map : public VxObject {
        VX_DTI_DECLARE(Map)

    public:
        // The joystick's raw state (axes X, Y, Z, RX, RY, RZ, slider 0 and
        // 1; hats in hundredths of a degree; button bytes).
        struct Raw {
            s32 mAxes[8];
            u32 mHats[4];
            u8 mButtons[128];
        };

        Map();
        void registerProperties(VxPropertyList* list) override;

        // The value of a source (direction 0 up, 1 right, 2 down, 3 left):
        // an axis (negated with 0x80) or, for the hat, its direction's share
        // of +-32767; 0 for anything else.
        s32 getAxis(u8 code, u32 direction) const;
        // A button code is down above 0x20; with hats (withHat) the hat
        // counts when it points in the direction.
        bool isDown(u8 code, u32 direction, bool withHat) const;

        // The presets.
        void presetPadA();
        void presetPadA2();
        void presetPadB();
        void presetPadC();
        void presetPadD();
        void presetPadE();
        void presetPadF();

        Raw mRaw = {};
        u8 mEntries[kMapEntries] = {};
        u32 TriggerType = 0;

    private:
        // Every entry to its own button, then slots 0-19 and the trigger type.
        void apply(const u8 slots[20], u32 triggerType);
    };

    // One pad's rumble ramp.
    struct Envelope {
        u8 mActive;
        s32 mRemaining;  // milliseconds
        s32 mValue;  // motor speed x 256
        s32 mStep;  // value change per millisecond
    };

    // One pad.
    class Pad : public VxObject {
        VX_DTI_DECLARE(Pad)

    public:
        Pad();
        void registerProperties(VxPropertyList* list) override;

        // "detect": detect this pad again with both roles allowed.
        void detect();
        // Ramps from mVibStartValue to mVibEndValue over mVibTime frames:
        // VibHigh on the left (low-frequency) motor, VibLow on the right.
        void vibHigh();
        void vibLow();
        void vibStop() { mStopRequest.store(1, std::memory_order_release); }
        // Starts a ramp in the bank (0 left, 1 right).
        void startRamp(u32 bank, u16 start, u16 end, u16 frames);
        // The bank's speed after delta milliseconds.
        u32 mixBank(u32 bank, u32 delta);

        u16 getRepeatStartTime() const { return mRepeatStart; }
        void setRepeatStartTime(u16 start);
        u16 getRepeatTime() const { return static_cast<u16>(mRepeatStart - mRepeatReload); }
        void setRepeatTime(u16 interval);

        // State words, sticks and triggers back to rest.
        void clearState();
        void clearRumble();
        bool isStopRequested() const { return mStopRequest.load(std::memory_order_acquire) != 0; }

        u8 Be_flag = 0;
        u8 Rno = 0;
        s8 Pad_no = 0;
        u8 Kind = 0;
        u32 Ability = 0;
        u32 Input_attr = 0;
        u32 Socket_no = 0;
        s8 Press_free = 8;
        u8 Trigger_free = 128;
        s16 Analog_free = 16383;
        s16 Analog_cross_free = 86;
        u16 mRepeatStart = 0;
        u16 mRepeatReload = 0;
        u16 mRepeatCount[kRepeatBits] = {};
        // Rumble state.
        u32 mLastLeft = 0;
        u32 mLastRight = 0;
        u8 mSending = 0;
        u8 mIdleCount = 0;
        u8 mResend = 0;
        u8 mRetryDelay = 0;
        Envelope mBank[2][kBankSlots] = {};
        // State words.
        u32 On = 0;
        u32 Old = 0;
        u32 Trg = 0;
        u32 Rel = 0;
        u32 Chg = 0;
        u32 Rep = 0;
        s32 Rx = 0;
        s32 Ry = 0;
        s32 Lx = 0;
        s32 Ly = 0;
        u8 Rz = 0;  // "Rz/RT"
        u8 Lz = 0;  // "Lz/LT"
        bool mTriggerVibLow = false;
        bool mTriggerVibHigh = false;
        u16 mVibStartValue = 0x7FFF;
        u16 mVibEndValue = 0xFFFF;
        u16 mVibTime = 60;
        Map JoyPadMapping;
        std::atomic<u8> mStopRequest{0};

    private:
        u32 getRawDump() const { return On; }
    };

    sPad();
    ~sPad() override;

    static sPad* getInstance() { return sInstance.load(std::memory_order_acquire); }

    // The vibration system's motor speeds for one pad (left and right, 0 to
    // 1), mixed over the pad's own banks: false when it drives none. Set by
    // a static initialiser of the vibration system's source.
    using VibrationOutput = bool (*)(u32 pad, f32* low, f32* high);
    static void setVibrationOutput(VibrationOutput output);

    void registerProperties(VxPropertyList* list) override;
    void update() override;

    // Detects one pad again (flags ATTR_CONTROLLER, ATTR_JOYSTICK); true
    // when a device was opened.
    bool detectPad(u32 padNo, u32 flags);
    // Passes the value to the controller role when it is used.
    virtual void enableXInput(bool enabled);
    // Asks every pad to stop its rumble (any thread).
    void stopAllVibration();
    // The shell's call: stopAllVibration of the pad system when one exists,
    // safe while it is being deleted on another thread.
    static void stopAllVibrationIfPresent();

    u64 getLastClock() const { return mLastClock; }
    u32 getDelta() const { return mDelta; }
    // The clock of the pad's last detection attempt.
    s64 getLastDetection(u32 pad) const { return pad < kPads ? mLastDetection[pad] : 0; }
    // The joystick device of a socket, or 0.
    platform::input::DeviceId getDevice(u32 socket) const { return socket < kPads ? mDevices[socket] : 0; }

    bool mActive = true;
    u32 mSysRepeadStDefault = 240;
    u32 mSysRepeadNxDefault = 24;
    Pad mPad[kPads];
    u32 mDecideButton = 0x4000;
    u32 mCancelButton = 0x2000;
    bool mXInput = false;

private:
    static std::atomic<sPad*> sInstance;

    bool readPad(Pad& pad);
    bool checkController(Pad& pad);
    bool openJoystick(Pad& pad);
    void closePad(Pad& pad);
    void decodeJoystick(Pad& pad);
    void decodeController(Pad& pad, const platform::input::ControllerState& state);
    void finishState(Pad& pad, u32 word);
    void rumble(Pad& pad);

    u64 mLastClock = 0;
    u32 mDelta = 0;
    platform::input::Backend* mpInput = nullptr;
    platform::input::DeviceId mDevices[kPads] = {};
    u64 mDeviceInstance[kPads] = {};
    // Clock of the last detection per pad (64 bits: a 31-bit clock wraps
    // after 24.8 days and would keep a missing pad from being searched).
    s64 mLastDetection[kPads] = {-1024, -1024, -1024, -1024};
};
