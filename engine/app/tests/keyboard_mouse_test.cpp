// The keyboard and the mouse on the manual clock and the headless input
// back end.

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/sApp.h"
#include "engine/app/sKeyboard.h"
#include "engine/app/sMouse.h"
#include "engine/app/tests/input_support.h"

namespace keyboard_mouse_test {

using platform::input::Access;

namespace {

constexpr u8 kScanA = 0x1E;
constexpr u8 kVkA = 0x41;

// The clock is declared before the input back end, so it is installed first and removed last.
// Keyboards are locals of the tests, so they are built after both and destroyed before either goes
// away.
class KeyboardTest : public testing::Test {
protected:
    // Ticks in 10 ms steps up to `ms` after the start, noting when the key
    // pulsed.
    std::vector<u64> pulses(sKeyboard& keyboard, u32 key, u32 untilMs) {
        // Both ends are sampled and the clock moves after the check, so there are untilMs / 10 + 1
        // updates and the clock ends 10 ms past the last one. With 790 that is 80 updates, leaving
        // the clock 800 ms after the start. The noted times count from this call, not from the
        // press.
        std::vector<u64> at;
        const u64 start = mClock.nowMs();
        for (u64 t = start; t <= start + untilMs; t += 10) {
            keyboard.update();
            if (sKeyboard::test(keyboard.Rep, key)) at.push_back(t - start);
            mClock.tick(10);
        }
        return at;
    }

    ClockedMain mClock;
    InstalledInput mInput;
};

}  // namespace

TEST_F(KeyboardTest, AHeldKeyRepeatsAtPressAfterFiveHundredAndEveryHundred) {
    sKeyboard keyboard;
    ASSERT_TRUE(keyboard.hasDevice());
    mInput->setKey(kScanA, true);
    keyboard.update();
    EXPECT_TRUE(keyboard.isTrg(kVkA));
    EXPECT_TRUE(sKeyboard::test(keyboard.Rep, kVkA));
    // The press was seen by the update above, so this step puts the start of pulses() 10 ms after
    // it. That is why 500 ms after the press appears as 490 in the list.
    mClock.tick(10);
    const std::vector<u64> at = pulses(keyboard, kVkA, 790);
    EXPECT_EQ(at, (std::vector<u64>{490, 590, 690, 790})) << "500, 600, 700 and 800 ms after the press";
    mInput->setKey(kScanA, false);
    keyboard.update();
    EXPECT_TRUE(sKeyboard::test(keyboard.Rel, kVkA));
    // The release clears the key's time as well, so the next press starts its repeat delay afresh.
    EXPECT_EQ(keyboard.mKeyTime[kVkA], 0u);
}

TEST_F(KeyboardTest, AKeyPressedWhileTheClockReadsZeroRepeatsOnlyOnTime) {
    // The main system's clock reads 0 in its first millisecond: a press
    // then must not look like a key with no time base.
    sKeyboard keyboard;
    mInput->setKey(kScanA, true);
    u32 pulsesSeen = 0;
    // Ten updates cover 0 to 90 ms after the press, well short of the 500 ms delay, so the pulse
    // of the press itself is the one that may be seen.
    for (int i = 0; i < 10; ++i) {
        keyboard.update();
        if (sKeyboard::test(keyboard.Rep, kVkA)) ++pulsesSeen;
        mClock.tick(10);
    }
    EXPECT_EQ(pulsesSeen, 1u);
}

TEST_F(KeyboardTest, ModifiersAndTheScanTable) {
    sKeyboard keyboard;
    // A generic code of 0 means the key has no left and right variant, and the generic check is
    // skipped for it. Right and left Alt share 0x12, and a side-specific key must turn on its own
    // code and the shared one in the same update.
    struct Case {
        u8 scan;
        u8 key;
        u8 generic;
    };
    const Case cases[] = {
        {0xB8, 0xA5, 0x12},  // right Alt
        {0x38, 0xA4, 0x12},  // left Alt
        {0x36, 0xA1, 0x10},  // right Shift
        {0x9D, 0xA3, 0x11},  // right Control
        {0x7D, 0xDC, 0},  // yen
        {0x9C, 0x0D, 0},  // the keypad's Enter
    };
    for (const Case& c : cases) {
        mInput->setKey(c.scan, true);
        keyboard.update();
        EXPECT_TRUE(keyboard.isOn(c.key)) << int(c.scan);
        if (c.generic) {
            EXPECT_TRUE(keyboard.isOn(c.generic)) << int(c.scan);
        }
        // Each key is let go before the next case, otherwise a generic code left on by one case
        // would satisfy the check of the next.
        mInput->setKey(c.scan, false);
        keyboard.update();
        EXPECT_FALSE(keyboard.isOn(c.key));
    }
    // Scan codes without a key, and the mouse buttons from the key state.
    mInput->setKey(0x0D, true);
    // This sets the key state rather than the device, although a device is present: codes such as
    // 0x02 come from there even then.
    mInput->setAsyncKey(0x02, true);
    keyboard.update();
    EXPECT_TRUE(keyboard.isOn(0x02));
    // Code 2 is bit 2 of word 0. Once that expected bit is cleared, each word must be zero, so a
    // key wrongly produced by scan code 0x0D would show up wherever it landed.
    keyboard.On[0] &= ~(1u << 2);
    for (u32 w = 0; w < sKeyboard::kWords; ++w) EXPECT_EQ(keyboard.On[w], 0u) << w;
}

TEST_F(KeyboardTest, WithoutADeviceEveryKeyComesFromTheKeyState) {
    // The device is taken away before the keyboard is constructed, so hasDevice() is already false
    // on the new object.
    mInput->setKeyboardPresent(false);
    sKeyboard keyboard;
    EXPECT_FALSE(keyboard.hasDevice());
    mInput->setAsyncKey(0xA3, true);
    mInput->setAsyncKey(0x5A, true);
    keyboard.update();
    EXPECT_TRUE(keyboard.isOn(0xA3));
    // 0x11 was never set in the back end. It is derived from right Control, 0xA3, just as it is
    // when a device is read.
    EXPECT_TRUE(keyboard.isOn(0x11));
    EXPECT_TRUE(keyboard.isOn(0x5A));
}

TEST_F(KeyboardTest, AnInactiveShellReadsEveryKeyUp) {
    // A new shell starts inactive, so the first update below reads the held key as up. The tests
    // that make no sApp read keys normally, which shows that a missing shell does not block input.
    sApp app;
    sKeyboard keyboard;
    mInput->setKey(kScanA, true);
    keyboard.update();
    EXPECT_FALSE(keyboard.isOn(kVkA));
    app.setActive(true);
    keyboard.update();
    EXPECT_TRUE(keyboard.isOn(kVkA));
    app.setActive(false);
    keyboard.update();
    EXPECT_FALSE(keyboard.isOn(kVkA));
    // Losing activity counts as a release: the key is still held in the back end, yet Rel is set,
    // so code waiting for a release is not left hanging.
    EXPECT_TRUE(sKeyboard::test(keyboard.Rel, kVkA));
    app.setActive(true);
    // The keyboard has its own switch besides the shell's. With the shell active again, turning
    // this one off is enough to read the key as up.
    keyboard.mActive = false;
    keyboard.update();
    EXPECT_FALSE(keyboard.isOn(kVkA));
}

TEST_F(KeyboardTest, DevicesThatCannotBeReadGiveNoKeys) {
    sKeyboard keyboard;
    const platform::input::DeviceId id = mInput->keyboardDevice();
    mInput->setKey(kScanA, true);
    // The acquires are the answers given, in order, once a poll has failed. The flag says whether
    // the held key is still seen in that update.
    struct Case {
        std::vector<Access> acquires;
        bool read;
    };
    const Case cases[] = {
        {{Access::Unplugged}, false},
        {{Access::Busy}, false},
        {{Access::InputLost, Access::InputLost, Access::Ok}, true},
        {{Access::Failed}, true},  // other answers still read
        // A device that never stops answering "lost" does not hold the
        // frame: the read gives up after a few attempts and goes on.
        {std::vector<Access>(100, Access::InputLost), true},
    };
    for (const Case& c : cases) {
        // The failed poll is what sends the update into acquiring. Without it the queued answers
        // would not be asked for and each case would simply read the key.
        mInput->queuePoll(id, Access::Failed);
        for (Access a : c.acquires) mInput->queueAcquire(id, a);
        keyboard.update();
        EXPECT_EQ(keyboard.isOn(kVkA), c.read) << c.acquires.size();
        // The longest queue holds 100 answers and an update may stop early, so 100 calls empty
        // whatever is left. Otherwise the rest would leak into the next case.
        for (int i = 0; i < 100; ++i) mInput->acquire(id);  // drain what is left
    }
    // Here the poll succeeds and the read itself fails. The last case left the key on, so dropping
    // it must also report a release.
    mInput->failReads(id, 1);
    keyboard.update();
    EXPECT_FALSE(keyboard.isOn(kVkA));
    EXPECT_TRUE(sKeyboard::test(keyboard.Rel, kVkA));
}

TEST_F(KeyboardTest, SuppressingTwiceSavesTheUsersSettingsOnce) {
    platform::input::ShortcutSettings user;
    user.stickyKeysFlags = 0x1FE;  // off, with its hot key and confirmation
    user.toggleKeysFlags = 0x1F;  // on: left alone
    user.filterKeysFlags = 0x7E;
    user.filterWaitMs = 1000;
    user.mouseTrails = 7;
    mInput->setShortcutSettings(user);
    {
        sKeyboard keyboard;  // suppresses
        platform::input::ShortcutSettings off = mInput->shortcutSettings();
        // Bits 0x04 and 0x08 are cleared and the others kept: 0x1FE becomes 0x1F2, and in the same
        // way 0x7E becomes 0x72. The toggle-keys value has bit 0 set, meaning the feature is in
        // use, so it stays 0x1F.
        EXPECT_EQ(off.stickyKeysFlags, 0x1F2u);
        EXPECT_EQ(off.toggleKeysFlags, 0x1Fu);
        EXPECT_EQ(off.filterKeysFlags, 0x72u);
        EXPECT_EQ(off.filterWaitMs, 1000u);
        EXPECT_EQ(off.mouseTrails, 0);
        // The constructor has already suppressed the shortcuts. A second suppression must write
        // nothing, and must not save the current settings either, or the suppressed values would
        // later be restored as the user's own.
        const u32 writes = mInput->shortcutWriteCount();
        keyboard.setShortcutsAllowed(false);
        EXPECT_EQ(mInput->shortcutWriteCount(), writes);
        keyboard.setShortcutsAllowed(true);
        EXPECT_EQ(mInput->shortcutSettings(), user);
        // Suppressed once more so that the destructor at the end of this block has something to
        // give back.
        keyboard.setShortcutsAllowed(false);
    }
    EXPECT_EQ(mInput->shortcutSettings(), user) << "the destructor gives them back";
}

TEST_F(KeyboardTest, PrintScreenHotKeysAreHeldWhileOff) {
    sKeyboard keyboard;
    EXPECT_TRUE(keyboard.getPrintScreen());
    keyboard.setPrintScreen(false);
    // Turning Print Screen off works by registering its hot keys, with and without Alt. Turning it
    // on again has to unregister them.
    EXPECT_TRUE(mInput->isHotKeyRegistered(0, sKeyboard::kHotKeyPrintScreen));
    EXPECT_TRUE(mInput->isHotKeyRegistered(0, sKeyboard::kHotKeyAltPrintScreen));
    keyboard.setPrintScreen(true);
    EXPECT_FALSE(mInput->isHotKeyRegistered(0, sKeyboard::kHotKeyPrintScreen));
    keyboard.setPrintScreen(false);
}

TEST_F(KeyboardTest, TheShellSeesAltWithF4OrEnter) {
    sKeyboard keyboard;
    u64 before = 0;
    // The update number is static and keeps counting across keyboards, so the test compares with a
    // value taken beforehand instead of a fixed one.
    sKeyboard::getShellKeys(&before);
    mInput->setKey(0xB8, true);  // right Alt
    mInput->setKey(0x3E, true);  // F4
    keyboard.update();
    u64 number = 0;
    EXPECT_EQ(sKeyboard::getShellKeys(&number), sKeyboard::SHELL_ALT | sKeyboard::SHELL_F4);
    EXPECT_EQ(number, before + 1);
    keyboard.update();
    // Alt is reported for as long as it is held, F4 just in the update that first sees it. Both
    // keys are still down here.
    EXPECT_EQ(sKeyboard::getShellKeys(nullptr), sKeyboard::SHELL_ALT) << "F4 was pressed at the last update only";
    mInput->setKey(0x1C, true);
    keyboard.update();
    EXPECT_EQ(sKeyboard::getShellKeys(nullptr), sKeyboard::SHELL_ALT | sKeyboard::SHELL_ENTER);
}

// ---- Mouse ----

namespace {

class MouseTest : public testing::Test {
protected:
    ClockedMain mClock;
    InstalledInput mInput;
};

}  // namespace

TEST_F(MouseTest, AHeldButtonRepeatsAtPressAfterFiveHundredAndEveryHundred) {
    sMouse mouse;
    ASSERT_TRUE(mouse.hasDevice());
    // Button 5 is bit 5 of the masks, 1 << 5 = 0x20. The same index selects its entry in
    // mButtonTime.
    mInput->setMouseButton(5, true);
    std::vector<u64> at;
    // The first update comes before any tick, so t is the time since the press itself, and the
    // list reads 0, 500, 600 and so on without the 10 ms shift of the keyboard test.
    for (u64 t = 0; t <= 800; t += 10) {
        mouse.update();
        if (mouse.mRecord[0].mRep & 0x20) at.push_back(t);
        if (t == 0) {
            EXPECT_EQ(mouse.mRecord[0].mTrg, 0x20u);
        }
        mClock.tick(10);
    }
    EXPECT_EQ(at, (std::vector<u64>{0, 500, 600, 700, 800}));
    mInput->setMouseButton(5, false);
    mouse.update();
    EXPECT_EQ(mouse.mRecord[0].mRel, 0x20u);
    EXPECT_EQ(mouse.mRecord[0].mButtonTime[5], 0u);
}

TEST_F(MouseTest, MotionIsScaledAndDroppedOnceAfterALostFocus) {
    sMouse mouse;
    mInput->moveMouse(3, -5, 120);
    mouse.update();
    // The default speed doubles the motion, and the wheel is scaled along with it: 3 becomes 6, -5
    // becomes -10 and 120 becomes 240.
    EXPECT_EQ(mouse.mRecord[0].mDx, 6);
    EXPECT_EQ(mouse.mRecord[0].mDy, -10);
    EXPECT_EQ(mouse.mRecord[0].mWheel, 240);
    mouse.MouseBaseSpeed = 0.5f;
    mInput->moveMouse(3, -3, 0);
    mouse.update();
    EXPECT_EQ(mouse.mRecord[0].mDx, 1) << "truncated toward zero";
    // -3 * 0.5 is -1.5, which gives -1. Rounding down would give -2 and make the pointer drift
    // toward negative values.
    EXPECT_EQ(mouse.mRecord[0].mDy, -1);

    // The request is static and is used up by one update. The 50 by 50 motion is thrown away
    // rather than postponed: the next update reports 4 * 0.5 = 2 and nothing of it.
    sMouse::dropNextMotion();
    mInput->moveMouse(50, 50, 120);
    mouse.update();
    EXPECT_EQ(mouse.mRecord[0].mDx, 0);
    EXPECT_EQ(mouse.mRecord[0].mDy, 0);
    EXPECT_EQ(mouse.mRecord[0].mWheel, 0);
    mInput->moveMouse(4, 0, 0);
    mouse.update();
    EXPECT_EQ(mouse.mRecord[0].mDx, 2);
    EXPECT_GE(mInput->cursorClipReleaseCount(), 4u) << "every update lets the cursor go";
}

TEST_F(MouseTest, AnUnreadableMouseGivesNoMotionNorButtons) {
    sMouse mouse;
    mInput->setMouseButton(0, true);
    mInput->moveMouse(5, 5, 0);
    // Two different failures follow: first the device cannot be acquired, then a single read
    // fails. The third update succeeds, and the motion of 5 made before both arrives as 5 * 2 =
    // 10.
    const platform::input::DeviceId id = mInput->mouseDevice();
    mInput->queuePoll(id, Access::Failed);
    mInput->queueAcquire(id, Access::Unplugged);
    mouse.update();
    EXPECT_EQ(mouse.mRecord[0].mButtons, 0u);
    EXPECT_EQ(mouse.mRecord[0].mDx, 0);
    mInput->failReads(id, 1);
    mouse.update();
    EXPECT_EQ(mouse.mRecord[0].mButtons, 0u);
    mouse.update();
    EXPECT_EQ(mouse.mRecord[0].mButtons, 1u);
    EXPECT_EQ(mouse.mRecord[0].mDx, 10) << "motion waits for the next read";

    // Button 0 is still held in the back end, so a mouse built without a device has to report no
    // buttons by itself.
    mInput->setMousePresent(false);
    sMouse without;
    EXPECT_FALSE(without.hasDevice());
    without.update();
    EXPECT_EQ(without.mRecord[0].mButtons, 0u);
}

}  // namespace keyboard_mouse_test
