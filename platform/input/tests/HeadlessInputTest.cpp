/*
 * Drives the headless back end directly through its scripting calls: plug or connect a device,
 * queue failures, then check what the ordinary input calls return. State sits in the
 * HeadlessBackend each test creates, except in the last test, which switches the back end that
 * current() returns. Joysticks are named by instance when plugged or opened, and by the DeviceId
 * from openJoystick afterwards.
 */
#include "platform/input/Input.h"

#include <gtest/gtest.h>

using namespace platform::input;

TEST(HeadlessInput, ScriptedJoysticksUnplugAndFail) {
    HeadlessBackend input;
    const uint64_t a = input.plugJoystick("Stick A", true);
    const uint64_t b = input.plugJoystick("Stick B");
    ASSERT_EQ(input.listJoysticks(false).size(), 2u);
    ASSERT_EQ(input.listJoysticks(true).size(), 1u);
    EXPECT_EQ(input.listJoysticks(true)[0].instance, a);

    const DeviceId id = input.openJoystick(b);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(input.openCount(b), 1u);
    JoystickState state;
    state.axes[2] = -5;
    input.setJoystickState(b, state);
    JoystickState got;
    // One failure is scripted, so the first read fails and the second returns the state set above.
    input.failReads(id, 1);
    EXPECT_FALSE(input.readJoystick(id, &got));
    ASSERT_TRUE(input.readJoystick(id, &got));
    EXPECT_EQ(got.axes[2], -5);
    EXPECT_EQ(got.hats[0], kHatCentred);

    // Poll and acquire results queue separately and are used up in order, one per call. Once a
    // queue is empty the answer is Ok again.
    input.queuePoll(id, Access::Failed);
    input.queueAcquire(id, Access::InputLost);
    input.queueAcquire(id, Access::Busy);
    EXPECT_EQ(input.poll(id), Access::Failed);
    EXPECT_EQ(input.acquire(id), Access::InputLost);
    EXPECT_EQ(input.acquire(id), Access::Busy);
    EXPECT_EQ(input.poll(id), Access::Ok);
    EXPECT_EQ(input.acquire(id), Access::Ok);

    // The DeviceId stays usable after the unplug, so its holder can learn the reason from acquire.
    // It still has to be closed.
    input.unplugJoystick(b);
    EXPECT_EQ(input.poll(id), Access::Failed);
    EXPECT_EQ(input.acquire(id), Access::Unplugged);
    EXPECT_FALSE(input.readJoystick(id, &got));
    EXPECT_EQ(input.openJoystick(b), 0u);
    EXPECT_EQ(input.listJoysticks(false).size(), 1u);
    input.close(id);
    EXPECT_EQ(input.openCount(b), 0u);
}

TEST(HeadlessInput, ControllersRecordWhatWasSent) {
    HeadlessBackend input;
    ControllerState s;
    EXPECT_FALSE(input.controllerState(0, &s));
    input.connectController(2, kSubtypeGamepad, kCapsVoice);
    ControllerCaps caps;
    ASSERT_TRUE(input.controllerCaps(2, &caps));
    EXPECT_EQ(caps.flags, kCapsVoice);
    input.failRumbleSends(2, 1);
    EXPECT_FALSE(input.setControllerRumble(2, 1, 2));
    EXPECT_TRUE(input.setControllerRumble(2, 3, 4));
    // The log holds sends that succeeded: the failed (1, 2) is missing and (3, 4) comes first.
    ASSERT_EQ(input.rumbleLog(2).size(), 1u);
    EXPECT_EQ(input.rumbleLog(2)[0].left, 3);
    input.failControllerReads(2, 1);
    EXPECT_FALSE(input.controllerState(2, &s));
    EXPECT_TRUE(input.controllerState(2, &s));
    // This hides even the controller still connected in slot 2.
    input.setHasControllers(false);
    EXPECT_FALSE(input.controllerState(2, &s));
}

TEST(HeadlessInput, DesktopSettingsAreOnlyRecorded) {
    HeadlessBackend input;
    ShortcutSettings s;
    s.stickyKeysFlags = 0x1FA;
    input.setShortcutSettings(s);
    EXPECT_EQ(input.shortcutSettings(), s);
    EXPECT_EQ(input.shortcutWriteCount(), 1u);
    EXPECT_TRUE(input.registerHotKey(1, 5787, 0, 0x2C));
    EXPECT_FALSE(input.registerHotKey(1, 5787, 0, 0x2C));
    EXPECT_TRUE(input.isHotKeyRegistered(1, 5787));
    EXPECT_TRUE(input.unregisterHotKey(1, 5787));
    EXPECT_FALSE(input.unregisterHotKey(1, 5787));
}

TEST(HeadlessInput, TheInstalledBackEndIsCurrent) {
    Backend& fallback = current();
    EXPECT_STREQ(fallback.name(), "headless");
    HeadlessBackend mine;
    install(&mine);
    EXPECT_EQ(&current(), &mine);
    // Goes back to the fallback before the local back end is destroyed, as install was given a
    // plain pointer to it.
    install(nullptr);
    EXPECT_EQ(&current(), &fallback);
}
