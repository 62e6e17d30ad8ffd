#include "engine/app/sKeyboard.h"

#include <mutex>

#include "engine/app/InputCommon.h"
#include "engine/app/sApp.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(sKeyboard, cSystem, 0);

std::atomic<sKeyboard*> sKeyboard::sInstance{nullptr};

namespace {

// Scan code and virtual key of every key the table knows, the keys of a
// Japanese keyboard among them (yen, circumflex, at, colon, kana, convert,
// no convert).
struct ScanKey {
    u8 mScan;
    u8 mKey;
};
constexpr ScanKey kScanKeys[] = {
    {0x01, 0x1B}, {0x02, 0x31}, {0x03, 0x32}, {0x04, 0x33}, {0x05, 0x34}, {0x06, 0x35}, {0x07, 0x36}, {0x08, 0x37},
    {0x09, 0x38}, {0x0A, 0x39}, {0x0B, 0x30}, {0x0C, 0xBD}, {0x0E, 0x08}, {0x0F, 0x09}, {0x10, 0x51}, {0x11, 0x57},
    {0x12, 0x45}, {0x13, 0x52}, {0x14, 0x54}, {0x15, 0x59}, {0x16, 0x55}, {0x17, 0x49}, {0x18, 0x4F}, {0x19, 0x50},
    {0x1A, 0xDB}, {0x1B, 0xDD}, {0x1C, 0x0D}, {0x1D, 0xA2}, {0x1E, 0x41}, {0x1F, 0x53}, {0x20, 0x44}, {0x21, 0x46},
    {0x22, 0x47}, {0x23, 0x48}, {0x24, 0x4A}, {0x25, 0x4B}, {0x26, 0x4C}, {0x27, 0xBB}, {0x2A, 0xA0}, {0x2B, 0xE2},
    {0x2C, 0x5A}, {0x2D, 0x58}, {0x2E, 0x43}, {0x2F, 0x56}, {0x30, 0x42}, {0x31, 0x4E}, {0x32, 0x4D}, {0x33, 0xBC},
    {0x34, 0xBE}, {0x35, 0xBF}, {0x36, 0xA1}, {0x37, 0x6A}, {0x38, 0xA4}, {0x39, 0x20}, {0x3A, 0x14}, {0x3B, 0x70},
    {0x3C, 0x71}, {0x3D, 0x72}, {0x3E, 0x73}, {0x3F, 0x74}, {0x40, 0x75}, {0x41, 0x76}, {0x42, 0x77}, {0x43, 0x78},
    {0x44, 0x79}, {0x45, 0x90}, {0x46, 0x91}, {0x47, 0x67}, {0x48, 0x68}, {0x49, 0x69}, {0x4A, 0x6D}, {0x4B, 0x64},
    {0x4C, 0x65}, {0x4D, 0x66}, {0x4E, 0x6B}, {0x4F, 0x61}, {0x50, 0x62}, {0x51, 0x63}, {0x52, 0x60}, {0x53, 0x6E},
    {0x56, 0xE2}, {0x57, 0x7A}, {0x58, 0x7B}, {0x64, 0x7C}, {0x65, 0x7D}, {0x66, 0x7E}, {0x70, 0x15}, {0x79, 0x1C},
    {0x7B, 0x1D}, {0x7D, 0xDC}, {0x90, 0xDE}, {0x91, 0xC0}, {0x92, 0xBA}, {0x9C, 0x0D}, {0x9D, 0xA3}, {0xB3, 0xBC},
    {0xB5, 0x6F}, {0xB7, 0x2C}, {0xB8, 0xA5}, {0xC5, 0x13}, {0xC7, 0x24}, {0xC8, 0x26}, {0xC9, 0x21}, {0xCB, 0x25},
    {0xCD, 0x27}, {0xCF, 0x23}, {0xD0, 0x28}, {0xD1, 0x22}, {0xD2, 0x2D}, {0xD3, 0x2E}, {0xDB, 0x5B}, {0xDC, 0x5C},
    {0xDD, 0x5D}, {0xDF, 0x5F},
};

constexpr u8 kVkShift = 0x10;
constexpr u8 kVkControl = 0x11;
constexpr u8 kVkAlt = 0x12;
constexpr u8 kVkEnter = 0x0D;
constexpr u8 kVkF4 = 0x73;
constexpr u8 kVkPrintScreen = 0x2C;
// The mouse buttons among the virtual keys.
constexpr u8 kMouseKeys[] = {0x01, 0x02, 0x04, 0x05, 0x06};

// Accessibility flags: the feature is on; its hot key is active; its hot
// key asks for confirmation.
constexpr u32 kFeatureOn = 0x1;
constexpr u32 kHotKeyBits = 0x4 | 0x8;

// Serialises the shell's calls (message thread) with the system's own use
// of the shortcut settings and with its end.
std::recursive_mutex gShellCalls;
// What the shell reads: the update number in the high bits, the SHELL_*
// bits in the low byte.
std::atomic<u64> gShellKeys{0};

}  // namespace

sKeyboard::sKeyboard() {
    for (const ScanKey& k : kScanKeys) mScanTable[k.mScan] = k.mKey;
    mpInput = &platform::input::current();
    {
        std::lock_guard<std::recursive_mutex> lock(gShellCalls);
        mShortcutsAllowed = true;
        sInstance.store(this, std::memory_order_release);
    }
    setShortcutsAllowed(false);
    mDevice = mpInput->openKeyboard();
    mPrintScreen = true;
}

sKeyboard::~sKeyboard() {
    setPrintScreen(true);
    {
        std::lock_guard<std::recursive_mutex> lock(gShellCalls);
        sKeyboard* self = this;
        sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
    if (mDevice) mpInput->close(mDevice);
    setShortcutsAllowed(true);
    // No keys once the system is gone; the update number stays.
    gShellKeys.fetch_and(~u64{0xFF}, std::memory_order_acq_rel);
}

void sKeyboard::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mRepeatStartTime", &mRepeatStartTime);
    list->addMember<VX_TYPE_U32>(this, "mRepeatTime", &mRepeatTime);
    list->addAccessor<VX_TYPE_BOOL, &sKeyboard::getPrintScreen, &sKeyboard::setPrintScreen>(this, "PrintScreen");
    list->addMember<VX_TYPE_BOOL>(this, "mActive", &mActive);
}

// ---- Shortcut keys ----

void sKeyboard::setShortcutsAllowed(bool allowed) {
    std::lock_guard<std::recursive_mutex> lock(gShellCalls);
    // The user's own settings are saved only while they are in force, so
    // suppressing twice never saves the suppressed ones.
    if (mShortcutsAllowed) mSaved = mpInput->shortcutSettings();
    if (allowed == mShortcutsAllowed) return;
    mShortcutsAllowed = allowed;
    if (allowed) {
        mpInput->setShortcutSettings(mSaved);
        return;
    }
    platform::input::ShortcutSettings off = mSaved;
    for (u32* flags : {&off.stickyKeysFlags, &off.toggleKeysFlags, &off.filterKeysFlags})
        if (!(*flags & kFeatureOn)) *flags &= ~kHotKeyBits;
    off.mouseTrails = 0;
    mpInput->setShortcutSettings(off);
}

void sKeyboard::setShortcutsAllowedIfPresent(bool allowed) {
    // The destructor clears the instance under the same lock, so the system
    // stays whole for the call.
    std::lock_guard<std::recursive_mutex> lock(gShellCalls);
    if (sKeyboard* keyboard = getInstance()) keyboard->setShortcutsAllowed(allowed);
}

u32 sKeyboard::getShellKeys(u64* updateNumber) {
    const u64 value = gShellKeys.load(std::memory_order_acquire);
    if (updateNumber) *updateNumber = value >> 8;
    return static_cast<u32>(value & 0xFF);
}

// ---- PrintScreen ----

void sKeyboard::setPrintScreen(bool on) {
    if (on == mPrintScreen) return;
    const sApp* app = sApp::getInstance();
    const platform::window::WindowId window = app ? app->getMainWindow() : 0;
    if (on) {
        mpInput->unregisterHotKey(window, kHotKeyPrintScreen);
        mpInput->unregisterHotKey(window, kHotKeyAltPrintScreen);
    } else {
        mpInput->registerHotKey(window, kHotKeyPrintScreen, 0, kVkPrintScreen);
        mpInput->registerHotKey(window, kHotKeyAltPrintScreen, platform::input::kModAlt, kVkPrintScreen);
    }
    mPrintScreen = on;
}

// ---- The frame's update ----

void sKeyboard::readKeys() {
    if (mDevice) {
        const platform::input::Access access = nInput::pollOrAcquire(*mpInput, mDevice, nullptr);
        if (access == platform::input::Access::Busy || access == platform::input::Access::Unplugged) return;
        u8 state[platform::input::kKeyCount];
        if (!mpInput->readKeyboard(mDevice, state)) return;
        for (u32 scan = 0; scan < kKeys; ++scan)
            if (state[scan] != 0 && mScanTable[scan] != 0) set(mScanTable[scan]);
        for (u8 key : kMouseKeys)
            if (mpInput->asyncKeyDown(key)) set(key);
    } else {
        for (u32 key = 0; key < kKeys; ++key)
            if (mpInput->asyncKeyDown(static_cast<u8>(key))) set(key);
    }
    if (isOn(0xA0) || isOn(0xA1)) set(kVkShift);
    if (isOn(0xA2) || isOn(0xA3)) set(kVkControl);
    if (isOn(0xA4) || isOn(0xA5)) set(kVkAlt);
}

void sKeyboard::update() {
    for (u32 w = 0; w < kWords; ++w) {
        Old[w] = On[w];
        On[w] = 0;
    }
    const sApp* app = sApp::getInstance();
    if ((!app || app->isActive()) && mActive) readKeys();
    for (u32 w = 0; w < kWords; ++w) {
        Chg[w] = On[w] ^ Old[w];
        Trg[w] = On[w] & ~Old[w];
        Rel[w] = Old[w] & ~On[w];
        Rep[w] = 0;
    }
    const u64 now = nInput::mainClockMs();
    for (u32 key = 0; key < kKeys; ++key)
        if (nInput::repeatPulse(test(On, key), test(Old, key), &mKeyTime[key], now, mRepeatStartTime, mRepeatTime))
            Rep[key >> 5] |= 1u << (key & 31);

    u32 shell = 0;
    if (isOn(0xA4) || isOn(0xA5)) shell |= SHELL_ALT;
    if (isTrg(kVkF4)) shell |= SHELL_F4;
    if (isTrg(kVkEnter)) shell |= SHELL_ENTER;
    const u64 number = (gShellKeys.load(std::memory_order_relaxed) >> 8) + 1;
    gShellKeys.store((number << 8) | shell, std::memory_order_release);
    if ((shell & SHELL_ALT) && (shell & SHELL_F4)) sApp::noteCloseKeys();
}
