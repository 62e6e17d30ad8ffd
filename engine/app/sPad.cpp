/*
 * Each update measures the elapsed milliseconds, refreshes the input backend, then reads, decodes
 * and rumbles the pads in use one by one. A joystick's raw state is copied into its pad's Map and
 * decoded through the map codes, while a controller's state is decoded directly; both decoders
 * hand one word to finishState, which derives the press, release and repeat words. Kind steers the
 * flow: detectPad sets it by claiming a device, closePad returns it to KIND_NONE, and readPad then
 * searches again. Socket_no counts controller slots for controllers but indexes mDevices for
 * joysticks. A stop request from another thread reaches rumble as an atomic flag in each pad.
 */
#include "engine/app/sPad.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/app/InputCommon.h"
#include "engine/app/sApp.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRegistry.h"
#include "engine/math/VxConstants.h"

VX_DTI_DEFINE(sPad, cSystem, 0);
VX_DTI_DEFINE_NAMED(sPad::Pad, "sPad::Pad", VxObject, 0);
VX_DTI_DEFINE_NAMED(sPad::Map, "sPad::Map", VxObject, 0);

// Set by the constructor and cleared by the destructor, both under gPadShellCalls, so a thread
// holding that lock sees either null or a system whose destructor has not yet passed its locked
// block.
std::atomic<sPad*> sPad::sInstance{nullptr};

namespace {
// Constant initialisation puts the null in place before any dynamic initialiser runs. Without it,
// a hook installed by another source's static initialiser could be overwritten when this
// variable's own turn came.
constinit std::atomic<sPad::VibrationOutput> gVibrationOutput{nullptr};
}  // namespace

// The release store pairs with the acquire load in rumble, so whatever the hook's owner wrote
// before installing it is visible when the hook is called.
void sPad::setVibrationOutput(VibrationOutput output) { gVibrationOutput.store(output, std::memory_order_release); }

namespace {

using platform::input::Access;

// Serialises the shell's calls (message thread) with the system's end.
std::mutex gPadShellCalls;

// Codes of the presets: B(n) the button n, then the axes and the hat.
constexpr u8 B(u32 n) { return static_cast<u8>(sPad::CODE_BUTTON0 + n); }
// An axis code is its index in mAxes times four: AZ is 0x08, and getAxis shifts it right by two to
// read mAxes[2].
constexpr u8 AX = 0x00, AY = 0x04, AZ = 0x08, ARX = 0x0C, ARY = 0x10, ARZ = 0x14;
constexpr u8 POV = sPad::CODE_HAT;
// Is ORed onto an axis or hat code. On the hat it turns a direction into its opposite, on an axis
// it flips the sign.
constexpr u8 NEG = sPad::CODE_NEGATE;

// Slots 0-19 of each preset (A B X Y, LEFT RIGHT UP DOWN, START BACK, LT LB
// RT RB, LSTICK_PUSH LSTICK_VERT LSTICK_HORZ, RSTICK_PUSH RSTICK_VERT
// RSTICK_HORZ).
constexpr u8 kPadA[20] = {B(2), B(1), B(3), B(0), B(15), B(13), B(12), B(14), B(9), B(8),
                          B(4), B(6), B(5), B(7), B(10), AY,    AX,    B(11), AZ,   ARZ};
// The four d-pad slots can share the one POV code because the code carries no direction;
// decodeJoystick supplies the direction that belongs to each slot.
constexpr u8 kPadA2[20] = {B(2), B(1), B(3), B(0), POV,   POV, POV, POV,   B(8), B(9),
                           B(4), B(6), B(5), B(7), B(10), AY,  AX,  B(11), ARZ,  AZ};
constexpr u8 kPadB[20] = {B(1), B(2), B(0), B(3), POV,   POV, POV, POV,   B(9), B(8),
                          B(6), B(4), B(7), B(5), B(10), AY,  AX,  B(11), ARZ,  AZ};
// LT and RT hold axis codes here, so this table needs trigger type 1. With type 0 the triggers
// would be tested as buttons, and an axis code is never down in isDown.
constexpr u8 kPadC[20] = {B(0), B(1), B(2), B(3), POV,  POV, POV, POV,  B(8), B(9),
                          AZ,   B(5), ARZ,  B(4), B(6), AY,  AX,  B(7), ARY,  ARX};
// Both triggers read the Z axis, RT with the sign flipped, so pushing the axis one way raises LT
// and the other way raises RT.
constexpr u8 kPadD[20] = {B(0), B(1), B(2),     B(3), POV,  POV, POV, POV,  B(7),      B(6),
                          AZ,   B(4), AZ | NEG, B(5), B(8), AY,  AX,  B(9), ARY | NEG, ARX | NEG};
constexpr u8 kPadE[20] = {B(2), B(3), B(0), B(1), POV,  POV, POV, POV,  B(11), B(10),
                          B(4), B(6), B(5), B(7), B(8), AY,  AX,  B(9), ARZ,   AZ};
constexpr u8 kPadF[20] = {B(0), B(1), B(2), B(3), POV,   POV, POV, POV,   B(9), B(8),
                          B(6), B(4), B(7), B(5), B(11), AY,  AX,  B(12), AZ,   ARZ};

// The names of the 46 map values of the JOYPAD options.
const sApp::EnumValue kMapValues[] = {
    {"0", 0x30},  {"1", 0x31},   {"2", 0x32},   {"3", 0x33},   {"4", 0x34},    {"5", 0x35},  {"6", 0x36},
    {"7", 0x37},  {"8", 0x38},   {"9", 0x39},   {"10", 0x3A},  {"11", 0x3B},   {"12", 0x3C}, {"13", 0x3D},
    {"14", 0x3E}, {"15", 0x3F},  {"16", 0x40},  {"17", 0x41},  {"18", 0x42},   {"19", 0x43}, {"20", 0x44},
    {"21", 0x45}, {"22", 0x46},  {"23", 0x47},  {"24", 0x48},  {"25", 0x49},   {"26", 0x4A}, {"27", 0x4B},
    {"28", 0x4C}, {"29", 0x4D},  {"30", 0x4E},  {"31", 0x4F},  {"POV", 0x20},  {"X", 0x00},  {"Y", 0x04},
    {"Z", 0x08},  {"RX", 0x0C},  {"RY", 0x10},  {"RZ", 0x14},  {"-POV", 0xA0}, {"-X", 0x80}, {"-Y", 0x84},
    {"-Z", 0x88}, {"-RX", 0x8C}, {"-RY", 0x90}, {"-RZ", 0x94}, {nullptr, 0},
};

// The option keys of map slots 0-19.
const char* const kOptionKeys[20] = {
    "A",  "B",  "X",  "Y",  "LEFT",        "RIGHT",       "UP",          "DOWN",        "START",       "BACK",
    "LT", "LB", "RT", "RB", "LSTICK_PUSH", "LSTICK_VERT", "LSTICK_HORZ", "RSTICK_PUSH", "RSTICK_VERT", "RSTICK_HORZ"};

// The property names of the 32 map slots.
const char* const kSlotNames[sPad::kMapEntries] = {
    "Rdown",    "Rright", "Rleft",    "Rup",      "Lleft",  "Lright", "Lup",    "Ldown",
    "Start",    "Select", "L2/LT",    "L1/LB",    "R2/RT",  "R1/RB",  "L3/LS",  "AnalogLy",
    "AnalogLx", "R3/RS",  "AnalogRy", "AnalogRx", "PAD_20", "PAD_21", "PAD_22", "PAD_23",
    "PAD_24",   "PAD_25", "PAD_26",   "PAD_27",   "PAD_28", "PAD_29", "PAD_30", "PAD_31"};

// Controller kinds 4-11 by their subtype.
constexpr u8 kKindSubtypes[8] = {1, 3, 4, 2, 5, 6, 8, 0};

// Clockwise order, so opposite directions differ only in bit 1. isDown relies on this when it
// turns a direction round with ^ 2: up 0 becomes down 2, right 1 becomes left 3.
constexpr u32 kDirUp = 0, kDirRight = 1, kDirDown = 2, kDirLeft = 3;

// The lower end is -32767 rather than -32768, so that negating a clamped value in getAxis stays
// within the same range.
s32 clampAxis(s32 v) { return v > 32767 ? 32767 : (v < -32767 ? -32767 : v); }

// A motor speed from the vibration system (0-1): held inside 16 bits.
u32 motorSpeed(f32 value) {
    const f32 v = value * 65535.0f;
    // Written as a negated comparison so that a NaN also ends here as 0. Converting a NaN or an
    // out-of-range float to an integer is undefined, which is why both ends are tested before the
    // cast.
    if (!(v > 0.0f)) return 0;
    return v >= 65535.0f ? 65535u : static_cast<u32>(v);
}

}  // namespace

// ---- sPad::Map ----

sPad::Map::Map() { presetPadA(); }

void sPad::Map::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    // The entries are exposed one by one under the slot names, so kSlotNames must keep the order
    // of MapSlot.
    for (u32 i = 0; i < kMapEntries; ++i) list->addMember<VX_TYPE_U8>(this, kSlotNames[i], &mEntries[i]);
    list->addMember<VX_TYPE_U32>(this, "TriggerType", &TriggerType);
    list->addEvent<&Map::presetPadB>(this, "PadB");
    list->addEvent<&Map::presetPadA>(this, "PadA");
    list->addEvent<&Map::presetPadA2>(this, "PadA2");
    list->addEvent<&Map::presetPadC>(this, "PadC");
    list->addEvent<&Map::presetPadD>(this, "PadD");
    list->addEvent<&Map::presetPadE>(this, "PadE");
    list->addEvent<&Map::presetPadF>(this, "PadF");
}

// Slots 20-31 are reset too, which means a preset discards any custom mapping of the extra
// buttons: entry 20 goes back to button 20, and so on. The table must hold at least 20 bytes, as
// the copy length is fixed.
void sPad::Map::apply(const u8 slots[20], u32 triggerType) {
    for (u32 i = 0; i < kMapEntries; ++i) mEntries[i] = B(i);
    std::memcpy(mEntries, slots, 20);
    TriggerType = triggerType;
}

void sPad::Map::presetPadA() { apply(kPadA, 0); }
void sPad::Map::presetPadA2() { apply(kPadA2, 0); }
void sPad::Map::presetPadB() { apply(kPadB, 0); }
void sPad::Map::presetPadC() { apply(kPadC, 1); }
void sPad::Map::presetPadD() { apply(kPadD, 1); }
void sPad::Map::presetPadE() { apply(kPadE, 0); }
void sPad::Map::presetPadF() { apply(kPadF, 0); }

// The direction matters only for the hat; an axis code gives the same value for all four. A button
// code yields 0, which lets decodeJoystick run its axis tests on every slot without first checking
// what kind of source is mapped.
s32 sPad::Map::getAxis(u8 code, u32 direction) const {
    const u8 base = code & 0x7F;
    const bool negate = (code & CODE_NEGATE) != 0;
    if (base == CODE_HAT) {
        // Centred below 0 and (a driver's 0xFFFF) above a whole turn.
        const u32 hat = mRaw.mHats[0];
        if (hat > 35999) return 0;
        // Hundredths of a degree to radians, clockwise from up. A hat at 4500 (45 degrees) gives
        // about 23169 for both up and right, and about -23169 for down and left.
        const f32 theta = static_cast<f32>(hat) * kVxTwoPi / 36000.0f;
        f32 v = 0.0f;
        switch (direction & 3) {
            case kDirUp: v = std::cos(theta); break;
            case kDirRight: v = std::sin(theta); break;
            case kDirDown: v = -std::cos(theta); break;
            default: v = -std::sin(theta); break;
        }
        const s32 r = static_cast<s32>(v * 32767.0f);
        return negate ? -r : r;
    }
    if (base <= 0x1C && (base & 3) == 0) {
        const s32 v = clampAxis(mRaw.mAxes[base >> 2]);
        return negate ? -v : v;
    }
    return 0;
}

// The hat counts only for callers that pass withHat, the face buttons and the d-pad. For the other
// slots a hat code is ignored here and takes effect through the axis thresholds of decodeJoystick.
bool sPad::Map::isDown(u8 code, u32 direction, bool withHat) const {
    if (code >= CODE_BUTTON0 && code <= CODE_BUTTON0 + 30) return mRaw.mButtons[code - CODE_BUTTON0] > 0x20;
    if (!withHat || (code & 0x7F) != CODE_HAT) return false;
    const u32 h = mRaw.mHats[0];
    if (h > 35999) return false;
    const u32 d = (code & CODE_NEGATE) ? (direction & 3) ^ 2u : (direction & 3);
    switch (d) {
        // The ranges overlap on the diagonals and leave the exact quarter turns to one direction.
        // A hat at 4500 is both up and right; at 9000 it is right alone, since up ends at 8999 and
        // down begins at 9001.
        case kDirUp: return h < 9000 || h > 27000;
        case kDirRight: return h >= 1 && h <= 17999;
        case kDirDown: return h >= 9001 && h <= 26999;
        default: return h >= 18001 && h <= 35999;
    }
}

// ---- sPad::Pad ----

sPad::Pad::Pad() {
    clearState();
    clearRumble();
}

void sPad::Pad::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U8>(this, "Be_flag", &Be_flag);
    list->addMember<VX_TYPE_U8>(this, "Rno", &Rno);
    list->addMember<VX_TYPE_S8>(this, "Pad_no", &Pad_no);
    list->addMember<VX_TYPE_U8>(this, "Kind", &Kind);
    list->addMember<VX_TYPE_U32>(this, "Ability", &Ability);
    list->addMember<VX_TYPE_U32>(this, "Input_attr", &Input_attr);
    list->addMember<VX_TYPE_U32>(this, "Socket_no", &Socket_no);
    list->addMember<VX_TYPE_S8>(this, "Press_free", &Press_free);
    list->addMember<VX_TYPE_U8>(this, "Trigger_free", &Trigger_free);
    list->addMember<VX_TYPE_S16>(this, "Analog_free", &Analog_free);
    list->addMember<VX_TYPE_S16>(this, "Analog_cross_free", &Analog_cross_free);
    list->addEvent<&Pad::detect>(this, "detect");
    // Shows On, the decoded button word, and has no setter. The undecoded joystick state is in
    // JoyPadMapping's mRaw.
    list->addAccessor<VX_TYPE_U32, &Pad::getRawDump>(this, "Raw dump");
    list->addAccessor<VX_TYPE_U16, &Pad::getRepeatStartTime, &Pad::setRepeatStartTime>(this, "RepeatStartTime");
    list->addAccessor<VX_TYPE_U16, &Pad::getRepeatTime, &Pad::setRepeatTime>(this, "RepeatTime");
    list->addMember<VX_TYPE_U32>(this, "On", &On);
    list->addMember<VX_TYPE_U32>(this, "Old", &Old);
    list->addMember<VX_TYPE_U32>(this, "Trg", &Trg);
    list->addMember<VX_TYPE_U32>(this, "Rel", &Rel);
    list->addMember<VX_TYPE_U32>(this, "Chg", &Chg);
    list->addMember<VX_TYPE_U32>(this, "Rep", &Rep);
    list->addMember<VX_TYPE_S32>(this, "Lx", &Lx);
    list->addMember<VX_TYPE_S32>(this, "Ly", &Ly);
    list->addMember<VX_TYPE_S32>(this, "Rx", &Rx);
    list->addMember<VX_TYPE_S32>(this, "Ry", &Ry);
    list->addMember<VX_TYPE_U8>(this, "Lz/LT", &Lz);
    list->addMember<VX_TYPE_U8>(this, "Rz/RT", &Rz);
    list->addMember<VX_TYPE_BOOL>(this, "mTriggerVibLow", &mTriggerVibLow);
    list->addMember<VX_TYPE_BOOL>(this, "mTriggerVibHigh", &mTriggerVibHigh);
    list->addMember<VX_TYPE_U16>(this, "mVibStartValue", &mVibStartValue);
    list->addMember<VX_TYPE_U16>(this, "mVibEndValue", &mVibEndValue);
    list->addMember<VX_TYPE_U16>(this, "mVibTime", &mVibTime);
    list->addEvent<&Pad::vibLow>(this, "VibLow");
    list->addEvent<&Pad::vibHigh>(this, "VibHigh");
    list->addEvent<&Pad::vibStop>(this, "VibStop");
    list->addMember<VX_TYPE_CLASS>(this, "JoyPadMapping", &JoyPadMapping);
}

void sPad::Pad::detect() {
    // Pad_no is signed, so a negative value entered as a property becomes 128 or more through the
    // u8 cast and is refused by detectPad's range check. The call is also subject to detectPad's
    // limit of one attempt per second.
    if (sPad* pads = sPad::getInstance()) pads->detectPad(static_cast<u32>(static_cast<u8>(Pad_no)), 0x18);
}

void sPad::Pad::vibHigh() {
    startRamp(0, mVibStartValue, mVibEndValue, mVibTime);
    // The flag is another way to ask for the same ramp. Clearing it keeps the next update from
    // starting the ramp a second time.
    mTriggerVibHigh = false;
}

void sPad::Pad::vibLow() {
    startRamp(1, mVibStartValue, mVibEndValue, mVibTime);
    mTriggerVibLow = false;
}

// Moves the first delay while keeping the repeat interval, which is not stored but is the
// difference of start and reload. With start 240 and reload 216 the interval is 24, so a new start
// of 100 sets the reload to 76. A start of 24 or less cannot hold that interval: the reload equals
// the start, and a held button then repeats on every update.
void sPad::Pad::setRepeatStartTime(u16 start) {
    const u16 interval = static_cast<u16>(mRepeatStart - mRepeatReload);
    if (start > interval) {
        mRepeatReload = static_cast<u16>(start - interval);
    } else {
        mRepeatReload = start;
    }
    mRepeatStart = start;
}

void sPad::Pad::setRepeatTime(u16 interval) {
    // The subtraction must not wrap, so an interval as long as the start delay or longer is stored
    // as a reload equal to the start and reads back as 0.
    mRepeatReload = mRepeatStart > interval ? static_cast<u16>(mRepeatStart - interval) : mRepeatStart;
}

// Old and Trg are cleared along with On, so no release is reported for buttons that were down, and
// a button still held at the next decode shows up as newly pressed.
void sPad::Pad::clearState() {
    On = Old = Trg = Rel = Chg = Rep = 0;
    Rx = Ry = Lx = Ly = 0;
    Rz = Lz = 0;
}

// Leaves mStopRequest alone; a pending stop is withdrawn by closePad or carried out by rumble.
void sPad::Pad::clearRumble() {
    mLastLeft = mLastRight = 0;
    mSending = mIdleCount = mResend = mRetryDelay = 0;
    std::memset(mBank, 0, sizeof(mBank));
}

// Converts the length from frames to milliseconds and looks for a free envelope in the bank. A
// length of 0 frames starts nothing.
void sPad::Pad::startRamp(u32 bank, u16 start, u16 end, u16 frames) {
    if (frames == 0 || bank > 1) return;
    // A ramp lasts at least a millisecond (a high frame rate would give 0
    // and a division by it).
    f64 ms = static_cast<f64>(frames) * 1000.0 / static_cast<f64>(nInput::mainFrameRate());
    // The negated comparison also turns a NaN into 1, and the upper limit keeps the conversion to
    // s32 defined.
    if (!(ms >= 1.0)) ms = 1.0;
    if (ms > 2147483647.0) ms = 2147483647.0;
    const s32 duration = static_cast<s32>(ms);
    Envelope* slots = mBank[bank];
    Envelope* target = nullptr;
    for (u32 i = 0; i < kBankSlots && !target; ++i)
        if (!slots[i].mActive) target = &slots[i];
    if (!target) {
        // All busy: the one ending soonest gives way, if it ends before the
        // new ramp would.
        Envelope* soonest = &slots[0];
        for (u32 i = 1; i < kBankSlots; ++i)
            if (slots[i].mRemaining < soonest->mRemaining) soonest = &slots[i];
        // A new ramp that would end no later than all the running ones is dropped, equal length
        // included.
        if (soonest->mRemaining >= duration) return;
        target = soonest;
    }
    target->mActive = 1;
    target->mRemaining = duration;
    target->mValue = static_cast<s32>(start) * 256;
    // Speeds carry eight fraction bits so that slow ramps still move. The default ramp, 0x7FFF to
    // 0xFFFF over 60 frames at 60 frames per second, lasts 1000 ms with a step of 8388608 / 1000 =
    // 8388. The division drops the remainder, so the ramp ends at 65532 instead of 65535.
    target->mStep = (static_cast<s32>(end) * 256 - static_cast<s32>(start) * 256) / duration;
}

// Advances the envelopes as well as reading them, so it must run once per bank and update; a
// second call with the same delta would play the ramps twice as fast. Simultaneous ramps are not
// added up: the strongest one sets the speed.
u32 sPad::Pad::mixBank(u32 bank, u32 delta) {
    if (bank > 1) return 0;
    s64 best = 0;
    for (Envelope& e : mBank[bank]) {
        if (!e.mActive) continue;
        const s64 remaining = static_cast<s64>(e.mRemaining) - delta;
        // An ending envelope is freed at once, yet its value still counts below, so even a ramp
        // shorter than one frame is felt for one update.
        if (remaining <= 0) {
            e.mActive = 0;
            e.mRemaining = 0;
        } else {
            e.mRemaining = static_cast<s32>(remaining);
        }
        // In 64 bits: a long frame times a steep ramp leaves 32 bits.
        s64 value = static_cast<s64>(e.mValue) + static_cast<s64>(e.mStep) * delta;
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
        if (value < -0x7FFFFFFFll) value = -0x7FFFFFFFll;
        e.mValue = static_cast<s32>(value);
        if (value > best) best = value;
    }
    // best starts at 0 and only grows, so a ramp that has fallen below zero adds nothing and the
    // shift drops just the fraction bits.
    const s64 speed = best >> 8;
    return speed > 65535 ? 65535u : static_cast<u32>(speed);
}

// ---- sPad ----

sPad::sPad() {
    mpInput = &platform::input::current();
    mXInput = mpInput->hasControllers();
    // detect and readPad pass Pad_no to detectPad, so the numbers have to be in place before the
    // first search.
    for (u32 i = 0; i < kPads; ++i) mPad[i].Pad_no = static_cast<s8>(i);
    {
        std::lock_guard<std::mutex> lock(gPadShellCalls);
        sInstance.store(this, std::memory_order_release);
    }
    // The options point straight at pad 0's map entries, one per key in slot order. The maps of
    // the other pads are not offered as options.
    if (sApp* app = sApp::getInstance()) {
        for (u32 slot = 0; slot < 20; ++slot) {
            VxProperty option{};
            option.initMember(&mPad[0].JoyPadMapping, VX_TYPE_U8, kOptionKeys[slot],
                              &mPad[0].JoyPadMapping.mEntries[slot], 0, 0);
            app->addEnumOption(sApp::GROUP_JOYPAD, option, kMapValues, nullptr, nullptr, 0);
        }
    }
    // The backend is refreshed before the search so that detection works on current device state.
    mpInput->refresh();
    for (u32 i = 0; i < kPads; ++i) detectPad(i, ATTR_CONTROLLER | ATTR_JOYSTICK);
}

// Taking the lock first makes a stopAllVibrationIfPresent that is already running finish before
// the pads go away, and later calls find no instance.
sPad::~sPad() {
    {
        std::lock_guard<std::mutex> lock(gPadShellCalls);
        sPad* self = this;
        // Exchanges only if the pointer still names this object, so an instance that has since
        // replaced it stays registered.
        sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
    for (Pad& pad : mPad) closePad(pad);
    // Catches device handles that closePad left open because their pad's Kind no longer said
    // joystick. The backend must still exist at this point.
    for (u32 s = 0; s < kPads; ++s)
        if (mDevices[s]) {
            mpInput->close(mDevices[s]);
            mDevices[s] = 0;
        }
}

void sPad::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mXInput", &mXInput);
    list->addMember<VX_TYPE_U32>(this, "mDecideButton", &mDecideButton);
    list->addMember<VX_TYPE_U32>(this, "mCancelButton", &mCancelButton);
    list->addMember<VX_TYPE_U32>(this, "mSysRepeadStDefault", &mSysRepeadStDefault);
    list->addMember<VX_TYPE_U32>(this, "mSysRepeadNxDefault", &mSysRepeadNxDefault);
    list->addMemberArray<VX_TYPE_CLASS>(this, "mPad", mPad);
    list->addMember<VX_TYPE_BOOL>(this, "mActive", &mActive);
}

// Only forwards the value; mXInput itself keeps what the constructor found.
void sPad::enableXInput(bool enabled) {
    if (mXInput) mpInput->enableControllers(enabled);
}

void sPad::stopAllVibration() {
    for (Pad& pad : mPad) pad.vibStop();
}

void sPad::stopAllVibrationIfPresent() {
    // The lock is held for the whole call, so the system cannot be destroyed between the lookup
    // and the last pad. It is held only briefly, since each stop is one atomic store and the
    // motors are switched off later by rumble.
    std::lock_guard<std::mutex> lock(gPadShellCalls);
    if (sPad* pads = getInstance()) pads->stopAllVibration();
}

// ---- Detection ----

bool sPad::detectPad(u32 padNo, u32 flags) {
    if (padNo >= kPads) return false;
    const s64 now = static_cast<s64>(nInput::mainClockMs());
    // The starting values of -1024 let the first attempt through even when the clock still reads
    // 0. A refused attempt does not renew the time, so frequent calls cannot postpone the search
    // for ever.
    if (now - mLastDetection[padNo] < 1000) return false;
    mLastDetection[padNo] = now;

    Pad& pad = mPad[padNo];
    // Releasing the old device first sets this pad's Kind to KIND_NONE, so the searches below do
    // not count its own slot as held and can find the same device again.
    if (pad.Kind != KIND_NONE) closePad(pad);
    const s8 oldPadNo = pad.Pad_no;
    const u32 oldSocket = pad.Socket_no;
    pad.Pad_no = static_cast<s8>(padNo);

    // The lowest controller slot no other pad holds that has a controller.
    u32 socket = platform::input::kControllerSlots;
    // Kind is part of the test because a joystick's Socket_no is an index into mDevices: a
    // joystick on socket 0 does not occupy controller slot 0.
    for (u32 i = 0; i < platform::input::kControllerSlots && socket == platform::input::kControllerSlots; ++i) {
        bool held = false;
        for (const Pad& q : mPad) held = held || (q.Be_flag == 1 && q.Socket_no == i && q.Kind >= KIND_GAMEPAD);
        platform::input::ControllerState state;
        if (!held && mpInput->controllerState(i, &state)) socket = i;
    }
    pad.Socket_no = socket;

    if ((flags & ATTR_CONTROLLER) && checkController(pad)) {
        pad.Rno = 1;
    } else if (flags & ATTR_JOYSTICK) {
        u32 slot = kPads;
        for (u32 j = 0; j < kPads && slot == kPads; ++j) {
            bool held = false;
            for (const Pad& q : mPad) held = held || (q.Be_flag == 1 && q.Socket_no == j && q.Kind == KIND_JOYSTICK);
            if (!held) slot = j;
        }
        pad.Socket_no = slot;
        if (slot < kPads && openJoystick(pad)) {
            pad.Rno = 1;
        } else {
            pad.Kind = KIND_NONE;
            pad.Rno = 0;
            flags &= ~ATTR_JOYSTICK;
        }
    }
    // readPad repeats the search with these flags. A failed joystick attempt has removed its bit,
    // so the repeated searches look for controllers only, until a call such as detect passes both
    // bits again.
    pad.Input_attr = flags;

    if (pad.Kind == KIND_NONE) {
        // Be_flag stays 1 for a missing pad as long as a role is left to search for; with 0,
        // update would skip the pad and it would not be searched for again.
        pad.Be_flag = (flags & (ATTR_CONTROLLER | ATTR_JOYSTICK)) ? 1 : 0;
        pad.Socket_no = oldSocket;
        pad.Pad_no = oldPadNo;
        return false;
    }
    pad.Pad_no = static_cast<s8>(padNo);
    pad.Be_flag = 1;
    pad.clearState();
    const u32 start = mSysRepeadStDefault & 0xFFFF;
    // Holds the interval to the start delay so that the reload cannot wrap below 0. The defaults
    // 240 and 24 give a reload of 216.
    const u32 interval = mSysRepeadNxDefault < start ? mSysRepeadNxDefault : start;
    pad.mRepeatStart = static_cast<u16>(start);
    pad.mRepeatReload = static_cast<u16>(start - interval);
    std::memset(pad.mRepeatCount, 0, sizeof(pad.mRepeatCount));
    pad.clearRumble();
    return true;
}

bool sPad::checkController(Pad& pad) {
    if (!mXInput) return false;
    platform::input::ControllerCaps caps;
    if (!mpInput->controllerCaps(pad.Socket_no, &caps)) return false;
    pad.Ability = caps.subtype == platform::input::kSubtypeGamepad ? 3 : 0;
    if (caps.flags & platform::input::kCapsVoice) pad.Ability |= 0x20;
    // The position in the table, not the subtype's number, makes the Kind: subtype 4 is at index 2
    // and becomes kind 6. An unlisted subtype is refused, and detectPad goes on to the joystick
    // role if that is allowed.
    for (u32 k = 0; k < 8; ++k)
        if (kKindSubtypes[k] == caps.subtype) {
            pad.Kind = static_cast<u8>(KIND_GAMEPAD + k);
            return true;
        }
    return false;
}

bool sPad::openJoystick(Pad& pad) {
    if (pad.Socket_no >= kPads) return false;
    const char* productName = nullptr;
    // productName may point into an entry of this list, so the list lives outside the loop, and a
    // success has to leave the loop before the next listing replaces it.
    std::vector<platform::input::JoystickInfo> found;
    // Force-feedback devices are tried first; the full list is used only if none of them could be
    // opened.
    for (bool forceFeedbackOnly : {true, false}) {
        if (pad.Kind == KIND_JOYSTICK) break;
        found = mpInput->listJoysticks(forceFeedbackOnly);
        for (const platform::input::JoystickInfo& info : found) {
            // One device never goes to two pads, nor two devices to one pad.
            bool taken = false;
            for (u32 s = 0; s < kPads; ++s) taken = taken || (mDevices[s] != 0 && mDeviceInstance[s] == info.instance);
            // The Kind test ends the claiming after the first success while the inner loop runs
            // on. The mDevices test keeps an open handle from being overwritten and lost.
            if (taken || pad.Kind != KIND_NONE || mDevices[pad.Socket_no] != 0) continue;
            const platform::input::DeviceId id = mpInput->openJoystick(info.instance);
            if (!id) continue;
            mDevices[pad.Socket_no] = id;
            mDeviceInstance[pad.Socket_no] = info.instance;
            pad.Kind = KIND_JOYSTICK;
            pad.Rno = 0;
            productName = info.name;
        }
        if (pad.Kind == KIND_JOYSTICK) break;
    }
    if (pad.Kind != KIND_JOYSTICK || mDevices[pad.Socket_no] == 0) return false;
    if (sApp* app = sApp::getInstance()) {
        const char* name = productName ? productName : "";
        app->setGroupNote(sApp::GROUP_JOYPAD, name);
        VxRegistry& settings = VxRegistry::getInstance();
        // The settings are written only when a non-empty name differs from the stored one, so
        // finding the same device again causes no write.
        if (std::strcmp(settings.readString("JOYPAD", "ProductName", "").getText(), name) != 0 && name[0] != '\0')
            settings.writeString("JOYPAD", "ProductName", name);
    }
    return true;
}

void sPad::closePad(Pad& pad) {
    if (pad.Kind == KIND_GAMEPAD) {
        platform::input::ControllerState state;
        // The motors are stopped only if the controller still answers, because this also runs
        // after a controller has been lost.
        if (mpInput->controllerState(pad.Socket_no, &state)) mpInput->setControllerRumble(pad.Socket_no, 0, 0);
    } else if (pad.Kind == KIND_JOYSTICK && pad.Socket_no < kPads && mDevices[pad.Socket_no]) {
        mpInput->close(mDevices[pad.Socket_no]);
        mDevices[pad.Socket_no] = 0;
        mDeviceInstance[pad.Socket_no] = 0;
    }
    // A stop meant for the old device must not silence the next one this pad finds.
    pad.mStopRequest.store(0, std::memory_order_release);
    pad.Rno = 0;
    pad.Kind = KIND_NONE;
    pad.clearState();
    pad.clearRumble();
}

// ---- Reading ----

bool sPad::readPad(Pad& pad) {
    // The index comes from pointer arithmetic, so pad has to be an element of mPad, not a copy.
    const u32 index = static_cast<u32>(&pad - mPad);
    if (pad.Kind == KIND_NONE) {
        // Only the lowest missing pad keeps searching.
        for (u32 j = 0; j < index; ++j)
            if (mPad[j].Kind == KIND_NONE) return false;
        // No input is read in the update that finds the device; decoding starts with the next one.
        detectPad(static_cast<u32>(static_cast<u8>(pad.Pad_no)), pad.Input_attr);
        return true;
    }
    if (pad.Kind == KIND_JOYSTICK) {
        const platform::input::DeviceId device = pad.Socket_no < kPads ? mDevices[pad.Socket_no] : 0;
        if (!device) {
            pad.Rno = 0;
            pad.Kind = KIND_NONE;
            return false;
        }
        bool polled = false;
        const Access access = nInput::pollOrAcquire(*mpInput, device, &polled);
        if (!polled) {
            // Only these two results give the device up. After any other failure the pad keeps its
            // device and polls again at the next update.
            if (access == Access::Busy || access == Access::Unplugged) closePad(pad);
            return false;
        }
        platform::input::JoystickState state;
        if (!mpInput->readJoystick(device, &state)) return false;
        Map::Raw& raw = pad.JoyPadMapping.mRaw;
        std::memcpy(raw.mAxes, state.axes, sizeof(raw.mAxes));
        std::memcpy(raw.mHats, state.hats, sizeof(raw.mHats));
        std::memcpy(raw.mButtons, state.buttons, sizeof(raw.mButtons));
        // While input is inactive the pad stays connected and its raw state stays current, but the
        // decoded state is held at rest.
        if (mActive)
            decodeJoystick(pad);
        else
            pad.clearState();
        return true;
    }
    platform::input::ControllerState state;
    if (!mpInput->controllerState(pad.Socket_no, &state)) {
        closePad(pad);
        return false;
    }
    if (mActive)
        decodeController(pad, state);
    else
        pad.clearState();
    return true;
}

// Tests each slot against every kind of source it may be mapped to: button, hat, then axis. A code
// of the wrong kind gives false or 0, so the steps need not know the mapping.
void sPad::decodeJoystick(Pad& pad) {
    const Map& map = pad.JoyPadMapping;
    const u8* e = map.mEntries;
    u32 word = 0;
    auto press = [&](bool on, u32 bit) {
        // Bits are only ever added, so several steps may report the same button and none can
        // cancel an earlier one.
        if (on) word |= bit;
    };
    // 1. Buttons (the face buttons and the d-pad also by the hat).
    press(map.isDown(e[MAP_Y], kDirUp, true), 0x1000);
    press(map.isDown(e[MAP_B], kDirRight, true), 0x2000);
    press(map.isDown(e[MAP_A], kDirDown, true), 0x4000);
    press(map.isDown(e[MAP_X], kDirLeft, true), 0x8000);
    press(map.isDown(e[MAP_UP], kDirUp, true), 0x10);
    press(map.isDown(e[MAP_RIGHT], kDirRight, true), 0x20);
    press(map.isDown(e[MAP_DOWN], kDirDown, true), 0x40);
    press(map.isDown(e[MAP_LEFT], kDirLeft, true), 0x80);
    press(map.isDown(e[MAP_LB], 0, false), 0x100);
    press(map.isDown(e[MAP_RB], 0, false), 0x200);
    press(map.isDown(e[MAP_BACK], 0, false), 0x1);
    press(map.isDown(e[MAP_START], 0, false), 0x8);
    press(map.isDown(e[MAP_LSTICK_PUSH], 0, false), 0x2);
    press(map.isDown(e[MAP_RSTICK_PUSH], 0, false), 0x4);
    // 2. Triggers.
    if (map.TriggerType == 0) {
        const bool l2 = map.isDown(e[MAP_LT], 0, false);
        const bool r2 = map.isDown(e[MAP_RT], 0, false);
        press(l2, 0x400);
        press(r2, 0x800);
        pad.Lz = l2 ? 255 : 0;
        pad.Rz = r2 ? 255 : 0;
    } else {
        // Maps -32767..32767 onto 0..255. A centred axis gives 32768 * 255 / 65535 = 127, just
        // short of the default threshold of 128, so the shared trigger axis of PadD presses
        // neither trigger at rest. At full travel one trigger reads 255 and the other 0.
        pad.Lz = static_cast<u8>((map.getAxis(e[MAP_LT], 0) + 0x8000) * 255 / 65535);
        pad.Rz = static_cast<u8>((map.getAxis(e[MAP_RT], 0) + 0x8000) * 255 / 65535);
    }
    // 3. Sticks, up and right positive.
    pad.Lx = map.getAxis(e[MAP_LSTICK_HORZ], kDirRight);
    // The vertical source is read as down positive and then negated. A hat mapped here fits in as
    // well: pointing up it gives -32767 for down, hence 32767.
    pad.Ly = -map.getAxis(e[MAP_LSTICK_VERT], kDirDown);
    pad.Rx = map.getAxis(e[MAP_RSTICK_HORZ], kDirRight);
    pad.Ry = -map.getAxis(e[MAP_RSTICK_VERT], kDirDown);
    // 4. Triggers past their threshold.
    press(pad.Lz > pad.Trigger_free, 0x400);
    press(pad.Rz > pad.Trigger_free, 0x800);
    // 5. Buttons pressed by an axis.
    const s32 pressFree = pad.Press_free;
    press(map.getAxis(e[MAP_BACK], kDirUp) > pressFree, 0x1);
    press(map.getAxis(e[MAP_START], kDirUp) > pressFree, 0x8);
    press(map.getAxis(e[MAP_LB], kDirUp) > pressFree, 0x100);
    press(map.getAxis(e[MAP_RB], kDirUp) > pressFree, 0x200);
    press(map.getAxis(e[MAP_LSTICK_PUSH], kDirUp) > pressFree, 0x2);
    press(map.getAxis(e[MAP_RSTICK_PUSH], kDirUp) > pressFree, 0x4);
    press(map.getAxis(e[MAP_Y], kDirUp) > pressFree, 0x1000);
    press(map.getAxis(e[MAP_B], kDirRight) > pressFree, 0x2000);
    press(map.getAxis(e[MAP_A], kDirDown) > pressFree, 0x4000);
    press(map.getAxis(e[MAP_X], kDirLeft) > pressFree, 0x8000);
    // 6. The d-pad by an axis or the hat.
    const s32 crossFree = pad.Analog_cross_free;
    press(map.getAxis(e[MAP_UP], kDirUp) > crossFree, 0x10);
    press(map.getAxis(e[MAP_RIGHT], kDirRight) > crossFree, 0x20);
    press(map.getAxis(e[MAP_DOWN], kDirDown) > crossFree, 0x40);
    press(map.getAxis(e[MAP_LEFT], kDirLeft) > crossFree, 0x80);
    // 7. Stick directions.
    const s32 free = pad.Analog_free;
    // Read again from the map, so the vertical values are still down positive, unlike pad.Ly and
    // pad.Ry. That is why up is tested as below -free.
    const s32 lx = map.getAxis(e[MAP_LSTICK_HORZ], kDirRight);
    const s32 ly = map.getAxis(e[MAP_LSTICK_VERT], kDirDown);
    const s32 rx = map.getAxis(e[MAP_RSTICK_HORZ], kDirRight);
    const s32 ry = map.getAxis(e[MAP_RSTICK_VERT], kDirDown);
    press(lx > free, 0x20000);
    press(lx < -free, 0x80000);
    press(ly < -free, 0x10000);
    press(ly > free, 0x40000);
    press(rx > free, 0x200000);
    press(rx < -free, 0x800000);
    press(ry < -free, 0x100000);
    press(ry > free, 0x400000);
    // 8. The extra buttons.
    for (u32 slot = MAP_PAD_20; slot <= MAP_PAD_20 + 6; ++slot) press(map.isDown(e[slot], 0, false), 1u << (slot + 5));
    finishState(pad, word);
}

void sPad::decodeController(Pad& pad, const platform::input::ControllerState& s) {
    using namespace platform::input;
    pad.Lx = s.leftX;
    pad.Ly = s.leftY;
    pad.Rx = s.rightX;
    pad.Ry = s.rightY;
    pad.Lz = s.leftTrigger;
    pad.Rz = s.rightTrigger;
    struct Pair {
        u16 button;
        u32 bit;
    };
    static constexpr Pair kPairs[] = {
        {kButtonStart, 0x8},     {kButtonBack, 0x1},           {kButtonUp, 0x10},
        {kButtonDown, 0x40},     {kButtonLeft, 0x80},          {kButtonRight, 0x20},
        {kButtonY, 0x1000},      {kButtonB, 0x2000},           {kButtonA, 0x4000},
        {kButtonX, 0x8000},      {kButtonLeftShoulder, 0x100}, {kButtonRightShoulder, 0x200},
        {kButtonLeftThumb, 0x2}, {kButtonRightThumb, 0x4},
    };
    u32 word = 0;
    for (const Pair& p : kPairs)
        if (s.buttons & p.button) word |= p.bit;
    if (s.leftTrigger > pad.Trigger_free) word |= 0x400;
    if (s.rightTrigger > pad.Trigger_free) word |= 0x800;
    const s32 free = pad.Analog_free;
    // The controller's vertical axes are already up positive, so these tests have the opposite
    // sign to the ones in decodeJoystick while setting the same bits.
    if (pad.Ly > free) word |= 0x10000;
    if (pad.Ly < -free) word |= 0x40000;
    if (pad.Lx < -free) word |= 0x80000;
    if (pad.Lx > free) word |= 0x20000;
    if (pad.Ry > free) word |= 0x100000;
    if (pad.Ry < -free) word |= 0x400000;
    if (pad.Rx < -free) word |= 0x800000;
    if (pad.Rx > free) word |= 0x200000;
    finishState(pad, word);
}

// Must run once per decoded read: a second call with the same word would make Old equal On and
// wipe out the press and release bits.
void sPad::finishState(Pad& pad, u32 word) {
    pad.Old = pad.On;
    pad.On = word;
    pad.Trg = pad.On & ~pad.Old;
    pad.Rel = pad.Old & ~pad.On;
    pad.Chg = pad.On ^ pad.Old;
    pad.Rep = 0;
    for (u32 i = 0; i < kRepeatBits; ++i) {
        const u32 bit = 1u << i;
        if (!(pad.On & bit)) {
            pad.mRepeatCount[i] = 0;
            continue;
        }
        const u32 sum = static_cast<u32>(pad.mRepeatCount[i]) + mDelta;
        // After the start delay the counter falls back to the reload, not to 0, so the next repeat
        // needs only the interval. With 240 and 216 a held button repeats after 240 ms and then
        // about every 24 ms; time beyond the threshold is dropped, so the rate follows the frame
        // length.
        if (sum >= pad.mRepeatStart) {
            pad.mRepeatCount[i] = pad.mRepeatReload;
            pad.Rep |= bit;
        } else {
            pad.mRepeatCount[i] = static_cast<u16>(sum > 65535 ? 65535 : sum);
        }
    }
    // The press itself counts as the first repeat, so code that reads Rep alone does not miss it.
    pad.Rep |= pad.Trg;
}

// ---- The frame's update ----

void sPad::update() {
    const u64 now = nInput::mainClockMs();
    // The first update has no earlier clock to compare with, and a delta of 0 keeps the whole
    // clock value from entering the repeat counters and ramps. Both use mDelta, so it is set
    // before the pads are read.
    mDelta = mLastClock == 0 ? 0 : static_cast<u32>(now - mLastClock);
    mLastClock = now;
    mpInput->refresh();
    for (Pad& pad : mPad) {
        if (!pad.Be_flag || !readPad(pad)) continue;
        // The flags are consumed only after readPad succeeds, so a request made while the pad
        // cannot be read waits for a later update.
        if (pad.mTriggerVibHigh) {
            pad.startRamp(0, pad.mVibStartValue, pad.mVibEndValue, pad.mVibTime);
            pad.mTriggerVibHigh = false;
        }
        if (pad.mTriggerVibLow) {
            pad.startRamp(1, pad.mVibStartValue, pad.mVibEndValue, pad.mVibTime);
            pad.mTriggerVibLow = false;
        }
        rumble(pad);
    }
}

void sPad::rumble(Pad& pad) {
    // Controllers of the other kinds, 5-11, are decoded but not rumbled, and their ramps do not
    // advance.
    if (!mXInput || pad.Kind != KIND_GAMEPAD) return;
    // Comes before the retry delay so that a stop is not held up by a failed send. update starts
    // flagged ramps just before this call, so a pending stop clears those as well.
    if (pad.mStopRequest.load(std::memory_order_acquire)) {
        std::memset(pad.mBank, 0, sizeof(pad.mBank));
        pad.mSending = 0;
        pad.mResend = 0;
        platform::input::ControllerState state;
        if (mpInput->controllerState(pad.Socket_no, &state)) {
            mpInput->setControllerRumble(pad.Socket_no, 0, 0);
            pad.mLastLeft = pad.mLastRight = 0;
            pad.mIdleCount = 0;
        }
        pad.mStopRequest.store(0, std::memory_order_release);
        return;
    }
    // Returning before mixBank freezes the ramps during the wait; they resume where they were
    // instead of losing time.
    if (pad.mRetryDelay != 0) {
        --pad.mRetryDelay;
        return;
    }
    if (pad.Input_attr & ATTR_NO_RUMBLE) return;

    u32 left = pad.mixBank(0, mDelta);
    u32 right = pad.mixBank(1, mDelta);
    const u32 index = static_cast<u32>(&pad - mPad);
    f32 outLow = 0.0f, outHigh = 0.0f;
    const VibrationOutput output = gVibrationOutput.load(std::memory_order_acquire);
    // The hook is loaded once, so the test and the call use the same pointer. Each motor takes the
    // stronger of the pad's own ramp and the hook's speed, not their sum.
    if (output && output(index, &outLow, &outHigh)) {
        const u32 low = motorSpeed(outLow);
        const u32 high = motorSpeed(outHigh);
        if (low > left) left = low;
        if (high > right) right = high;
    }

    bool send = false;
    if (!pad.mSending) {
        if (left != 0 || right != 0) {
            pad.mSending = 1;
            send = true;
        } else if (++pad.mIdleCount > 120) {
            send = true;
        }
    } else {
        send = true;
        // The update in which both speeds reach 0 still sends, since that is the message that
        // halts the motors; only afterwards does the pad count as idle.
        if (left == 0 && right == 0) pad.mSending = 0;
    }
    if (pad.mResend) {
        send = true;
        pad.mResend = 0;
    }
    if (!send) return;
    pad.mLastLeft = left;
    pad.mLastRight = right;
    pad.mIdleCount = 0;
    if (!mpInput->setControllerRumble(pad.Socket_no, static_cast<u16>(left), static_cast<u16>(right))) {
        // The next two updates are skipped and the third sends again with the speeds of that
        // moment. Without mResend a failed final zero would not be repeated until the idle count
        // ran out.
        pad.mResend = 1;
        pad.mRetryDelay = 2;
    }
}
