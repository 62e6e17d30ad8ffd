#pragma once
// The keyboard system: reads the keyboard once per frame into 256-bit words
// indexed by Windows virtual-key code (down, previous, pressed, released,
// changed, repeat), keeps the desktop's accessibility shortcut keys and
// mouse trails from interfering while the program is active, and can hold
// PrintScreen and Alt+PrintScreen as hot keys of the main window.
//
// Keys come from the keyboard device by scan code through the scan table;
// without a device every virtual key comes from the asynchronous key state.
// The shell reads the keys it acts on (Alt with F4 or Enter) through
// getShellKeys, which any thread may call.
//
// Repeats run on the main system's millisecond clock: a held key pulses at
// its press, mRepeatStartTime later and every mRepeatTime after that.

#include <atomic>

#include "engine/core/cSystem.h"
#include "platform/input/Input.h"

class sKeyboard : public cSystem {
    VX_DTI_DECLARE(sKeyboard)

public:
    static constexpr u32 kWords = 8;
    static constexpr u32 kKeys = 256;
    // Identifiers of the PrintScreen hot keys.
    static constexpr s32 kHotKeyPrintScreen = 5787;
    static constexpr s32 kHotKeyAltPrintScreen = 10158;

    // What the shell reads after each update (getShellKeys).
    static constexpr u32 SHELL_ALT = 0x1;  // left or right Alt down
    static constexpr u32 SHELL_F4 = 0x2;  // F4 pressed at this update
    static constexpr u32 SHELL_ENTER = 0x4;  // Enter pressed at this update

    sKeyboard();
    ~sKeyboard() override;

    static sKeyboard* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;
    void update() override;

    // Restores (true) or suppresses (false) the desktop's accessibility
    // shortcut keys and mouse trails.
    void setShortcutsAllowed(bool allowed);
    bool getShortcutsAllowed() const { return mShortcutsAllowed; }
    // The shell's call (message thread): setShortcutsAllowed of the
    // keyboard system when one exists, safe while it is being deleted.
    static void setShortcutsAllowedIfPresent(bool allowed);
    // The SHELL_* bits of the latest update (none once the system is gone),
    // and a number that grows with every update (0 before the first).
    static u32 getShellKeys(u64* updateNumber);

    bool getPrintScreen() const { return mPrintScreen; }
    // false holds PrintScreen and Alt+PrintScreen as hot keys of the main
    // window; true lets them go.
    void setPrintScreen(bool on);

    // Bit v of a word.
    static bool test(const u32* words, u32 key) { return key < kKeys && (words[key >> 5] >> (key & 31)) & 1u; }
    bool isOn(u32 key) const { return test(On, key); }
    bool isTrg(u32 key) const { return test(Trg, key); }

    bool hasDevice() const { return mDevice != 0; }
    // The virtual key of a scan code (0: none).
    u8 getVirtualKey(u8 scanCode) const { return mScanTable[scanCode]; }

    u8 mScanTable[kKeys] = {};
    u32 On[kWords] = {};
    u32 Old[kWords] = {};
    u32 Trg[kWords] = {};
    u32 Rel[kWords] = {};
    u32 Chg[kWords] = {};
    u32 Rep[kWords] = {};
    u64 mKeyTime[kKeys] = {};
    u32 mRepeatStartTime = 500;
    u32 mRepeatTime = 100;
    bool mActive = true;

private:
    static std::atomic<sKeyboard*> sInstance;

    void readKeys();
    void set(u32 key) { On[key >> 5] |= 1u << (key & 31); }

    platform::input::Backend* mpInput = nullptr;
    platform::input::DeviceId mDevice = 0;
    bool mPrintScreen = true;
    bool mShortcutsAllowed = true;
    platform::input::ShortcutSettings mSaved;
};
