// Pads: maps and presets, decoding, repeat, detection, and the rumble of
// gamepad controllers, on the manual clock and the headless input back end.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/sApp.h"
#include "engine/app/sPad.h"
#include "engine/app/tests/input_support.h"

namespace pad_test {

using platform::input::Access;
using platform::input::ControllerState;
using platform::input::JoystickState;
using platform::input::kHatCentred;

namespace {

// Builds the map code of button n. Codes start at 0x30, so B(2) is 0x32 and B(31) is 0x4F, the
// code that PadMap.HatAndCodeRules expects never to press.
constexpr u8 B(u32 n) { return static_cast<u8>(0x30 + n); }

// Gives each test a manual clock and a headless input back end. A test creates its sPad as a
// local, after it has plugged in devices, because construction already runs a detection. The local
// also dies before the clock and the input that it uses.
class PadTest : public testing::Test {
protected:
    // One frame of ms milliseconds, then the pads' update.
    void frame(sPad& pads, u32 ms) {
        // The clock moves first so that the update sees the new time. In the other order every
        // timing check would be one frame late.
        mClock.tick(ms);
        pads.update();
    }

    ClockedMain mClock;
    InstalledInput mInput;
};

}  // namespace

// ---- Maps ----

TEST(PadMap, PresetsFillTheirTables) {
    struct Case {
        // A pointer to member lets one loop run the presets and check them all by the same rules.
        void (sPad::Map::*preset)();
        const char* name;
        u8 slots[20];
        u32 triggerType;
    };
    const Case cases[] = {
        {&sPad::Map::presetPadA,
         "PadA",
         {B(2), B(1), B(3), B(0), B(15), B(13), B(12), B(14), B(9), B(8),
          B(4), B(6), B(5), B(7), B(10), 0x04,  0x00,  B(11), 0x08, 0x14},
         0},
        {&sPad::Map::presetPadA2,
         "PadA2",
         {B(2), B(1), B(3), B(0), 0x20,  0x20, 0x20, 0x20,  B(8), B(9),
          B(4), B(6), B(5), B(7), B(10), 0x04, 0x00, B(11), 0x14, 0x08},
         0},
        {&sPad::Map::presetPadB,
         "PadB",
         {B(1), B(2), B(0), B(3), 0x20,  0x20, 0x20, 0x20,  B(9), B(8),
          B(6), B(4), B(7), B(5), B(10), 0x04, 0x00, B(11), 0x14, 0x08},
         0},
        {&sPad::Map::presetPadC,
         "PadC",
         {B(0), B(1), B(2), B(3), 0x20, 0x20, 0x20, 0x20, B(8), B(9),
          0x08, B(5), 0x14, B(4), B(6), 0x04, 0x00, B(7), 0x10, 0x0C},
         1},
        {&sPad::Map::presetPadD,
         "PadD",
         {B(0), B(1), B(2), B(3), 0x20, 0x20, 0x20, 0x20, B(7), B(6),
          0x08, B(4), 0x88, B(5), B(8), 0x04, 0x00, B(9), 0x90, 0x8C},
         1},
        {&sPad::Map::presetPadE,
         "PadE",
         {B(2), B(3), B(0), B(1), 0x20, 0x20, 0x20, 0x20, B(11), B(10),
          B(4), B(6), B(5), B(7), B(8), 0x04, 0x00, B(9), 0x14,  0x08},
         0},
        {&sPad::Map::presetPadF,
         "PadF",
         {B(0), B(1), B(2), B(3), 0x20,  0x20, 0x20, 0x20,  B(9), B(8),
          B(6), B(4), B(7), B(5), B(11), 0x04, 0x00, B(12), 0x08, 0x14},
         0},
    };
    for (const Case& c : cases) {
        sPad::Map map;
        // PadD uses TriggerType 1 and the unusual codes 0x88, 0x90 and 0x8C, so a preset that
        // skipped one of those fields would leave a stale value behind and fail.
        map.presetPadD();  // something else first
        (map.*c.preset)();
        for (u32 i = 0; i < 20; ++i) EXPECT_EQ(map.mEntries[i], c.slots[i]) << c.name << " slot " << i;
        // A preset covers more than its 20 listed slots. The remaining twelve must map to the
        // button with their own number, so slot 20 holds 0x44 and slot 31 holds 0x4F.
        for (u32 i = 20; i < 32; ++i) EXPECT_EQ(map.mEntries[i], B(i)) << c.name << " slot " << i;
        EXPECT_EQ(map.TriggerType, c.triggerType) << c.name;
    }
}

// A code below 0x20 names an axis by its byte offset, 0x20 is the hat, and 0x30 upwards are
// buttons. Bit 0x80 negates. For the hat, the second argument picks the direction: 0 up, 1 right,
// 2 down, 3 left. Both isDown and getAxis read the raw state that the test writes straight into
// the map.
TEST(PadMap, HatAndCodeRules) {
    sPad::Map map;
    struct Case {
        u32 hat;
        bool up, right, down, left;
    };
    // Angles are hundredths of a degree, clockwise from up, so 4500 lies between up and right and
    // presses both. A full turn of 36000 is no valid angle and presses nothing.
    const Case cases[] = {
        {0, true, false, false, false},       {4500, true, true, false, false},
        {9000, false, true, false, false},    {27000, false, false, false, true},
        {18000, false, false, true, false},  // right ends at 17999, left starts at 18001
        {31500, true, false, false, true},    {kHatCentred, false, false, false, false},
        {0xFFFF, false, false, false, false},  // a driver's 0xFFFF is centred, not up
        {36000, false, false, false, false},
    };
    for (const Case& c : cases) {
        map.mRaw.mHats[0] = c.hat;
        EXPECT_EQ(map.isDown(0x20, 0, true), c.up) << c.hat;
        EXPECT_EQ(map.isDown(0x20, 1, true), c.right) << c.hat;
        EXPECT_EQ(map.isDown(0x20, 2, true), c.down) << c.hat;
        EXPECT_EQ(map.isDown(0x20, 3, true), c.left) << c.hat;
        // The negated hat swaps up with down and right with left.
        EXPECT_EQ(map.isDown(0xA0, 0, true), c.down) << c.hat;
        EXPECT_EQ(map.isDown(0xA0, 1, true), c.left) << c.hat;
        // The last argument of isDown tells whether the hat may count. With false, even a hat held
        // up is not a press.
        EXPECT_FALSE(map.isDown(0x20, 0, false)) << "only buttons count without the hat";
    }
    map.mRaw.mHats[0] = 0xFFFF;
    EXPECT_EQ(map.getAxis(0x20, 0), 0);
    // As an axis, a hat direction is either 0 or full scale. Negation here turns the sign and does
    // not swap directions: with the hat held right, code 0xA0 gives -32767 for direction 1, where
    // isDown would look at left instead.
    map.mRaw.mHats[0] = 9000;
    EXPECT_EQ(map.getAxis(0x20, 1), 32767);
    EXPECT_EQ(map.getAxis(0x20, 0), 0);
    EXPECT_EQ(map.getAxis(0xA0, 1), -32767);

    // Offset 0x08 divided by the 4 bytes of an axis is index 2. The second argument matters for
    // the hat alone, so 3 and 0 reach the same axis, and 0x88 is that axis negated. Offset 0x09
    // falls inside an axis and reads as 0.
    map.mRaw.mAxes[2] = 1234;
    EXPECT_EQ(map.getAxis(0x08, 3), 1234);
    EXPECT_EQ(map.getAxis(0x88, 0), -1234);
    EXPECT_EQ(map.getAxis(0x09, 0), 0) << "not an axis' place";
    // The smallest 32-bit value has no positive counterpart, so a plain negation would overflow.
    // The result must still end up at 32767. The value is written as a subtraction because
    // 2147483648 does not fit an int literal.
    map.mRaw.mAxes[0] = -2147483647 - 1;
    EXPECT_EQ(map.getAxis(0x80, 0), 32767) << "outside values are held to the range";

    // With the whole button array held, a false answer can come only from the code itself. B(30)
    // is the last code that presses, and 0xB0, a negated button 0, does not press at all. A button
    // used as an axis gives 0 even while held.
    std::memset(map.mRaw.mButtons, 0x80, sizeof(map.mRaw.mButtons));
    EXPECT_TRUE(map.isDown(B(30), 0, false));
    EXPECT_FALSE(map.isDown(0x4F, 0, false)) << "code 0x4F never presses";
    EXPECT_FALSE(map.isDown(0xB0, 0, false));
    EXPECT_EQ(map.getAxis(B(3), 0), 0);
    // The limit itself is not a press: 0x20 reads as up, while the 0x80 used above reads as down.
    map.mRaw.mButtons[3] = 0x20;
    EXPECT_FALSE(map.isDown(B(3), 0, false)) << "down above 0x20";
}

// ---- Decoding ----

TEST_F(PadTest, JoysticksDecodeThroughTheirMap) {
    // The stick has to be plugged in before the pads are constructed, since the constructor is
    // what opens it here.
    const u64 stick = mInput->plugJoystick("Stick");
    sPad pads;
    sPad::Pad& pad = pads.mPad[0];
    ASSERT_EQ(pad.Kind, sPad::KIND_JOYSTICK);
    // Be_flag is 1 for an open pad and also for one that is still searching, so Kind is what tells
    // the two apart.
    EXPECT_EQ(pad.Be_flag, 1);
    EXPECT_EQ(mInput->openCount(stick), 1u);

    JoystickState s;
    // The map belongs to the pad and may be changed while the device is open. The next update
    // decodes with the new one.
    pad.JoyPadMapping.presetPadB();
    s.hats[0] = 9000;  // the d-pad's right only
    s.buttons[1] = 0x80;  // PadB: A
    s.buttons[9] = 0x80;  // Start
    s.buttons[26] = 0x80;  // PAD_26
    s.buttons[27] = 0x80;  // PAD_27 is not read
    s.axes[0] = 20000;  // left stick right
    s.axes[1] = 20000;  // left stick down (up positive: Ly < 0)
    s.axes[5] = -100;  // RZ: right stick vertical, below the dead zone
    mInput->setJoystickState(stick, s);
    frame(pads, 16);
    // The bits are, in order, d-pad right, A, Start, PAD_26, left stick right and left stick down.
    // Button 27 and the small right stick value add nothing.
    const u32 want = 0x20 | 0x4000 | 0x8 | 0x80000000u | 0x20000 | 0x40000;
    EXPECT_EQ(pad.On, want);
    // Trg holds the bits that went down in this read. Nothing was held before, so it equals On.
    EXPECT_EQ(pad.Trg, want);
    EXPECT_EQ(pad.Lx, 20000);
    EXPECT_EQ(pad.Ly, -20000);
    // The dead zone withholds the direction bits but not the value: the raw -100 still arrives as
    // 100, with its sign turned because up is positive.
    EXPECT_EQ(pad.Ry, 100);
    EXPECT_EQ(pad.Lz, 0);

    // PadD: combined trigger axis at rest gives both triggers about half,
    // below the threshold: unpressed.
    pad.JoyPadMapping.presetPadD();
    s = JoystickState();
    mInput->setJoystickState(stick, s);
    frame(pads, 16);
    // PadD reads both triggers from axis 2, one of them negated (0x08 and 0x88). At rest the axis
    // is 0, the middle of its range, which scales to 127 out of 255 on each side. The press limit
    // lies just above that, so neither trigger bit may be set.
    EXPECT_EQ(pad.Lz, 127);
    EXPECT_EQ(pad.Rz, 127);
    EXPECT_EQ(pad.On & 0xC00, 0u);
    // Pushed to one end, the shared axis pulls one trigger fully and releases the other. The two
    // can therefore never be fully pulled together with this map.
    s.axes[2] = 32767;
    mInput->setJoystickState(stick, s);
    frame(pads, 16);
    EXPECT_EQ(pad.Lz, 255);
    EXPECT_EQ(pad.Rz, 0);
    EXPECT_EQ(pad.On & 0xC00, 0x400u);

    // Inactive: state words stay at rest while the device stays open.
    pads.mActive = false;
    frame(pads, 16);
    EXPECT_EQ(pad.On, 0u);
    EXPECT_EQ(pad.Lz, 0);
    EXPECT_EQ(pad.Kind, sPad::KIND_JOYSTICK);
}

TEST_F(PadTest, ControllersDecodeTheirButtonsDirectly) {
    mInput->connectController(0, platform::input::kSubtypeGamepad, platform::input::kCapsVoice);
    sPad pads;
    sPad::Pad& pad = pads.mPad[0];
    ASSERT_EQ(pad.Kind, sPad::KIND_GAMEPAD);
    EXPECT_EQ(pad.Ability, 0x23u);
    EXPECT_EQ(pad.Socket_no, 0u);
    ControllerState s;
    s.buttons = platform::input::kButtonA | platform::input::kButtonBack | platform::input::kButtonRight;
    // The trigger limit is exclusive: 129 sets bit 0x400 on the left, while 128 on the right sets
    // nothing.
    s.leftTrigger = 129;
    s.rightTrigger = 128;
    s.leftY = 20000;
    s.rightX = -20000;
    mInput->setControllerState(0, s);
    frame(pads, 16);
    // Controllers already report up as positive, so Ly keeps its sign and 20000 sets the up bit
    // 0x10000. A joystick's 20000 on that axis means down. The right stick at -20000 gives the
    // left bit 0x800000.
    EXPECT_EQ(pad.On, 0x4000u | 0x1 | 0x20 | 0x400 | 0x10000 | 0x800000);
    EXPECT_EQ(pad.Ly, 20000);
    EXPECT_EQ(pad.Lz, 129);

    // Subtypes make the kinds; unknown subtypes are not taken.
    struct Case {
        u8 subtype;
        u8 kind;
    };
    // Pad 1 is detected again for each case without being closed by hand, so detectPad has to
    // replace the kind of the case before. The unknown 0x13 comes last and must clear the 11 left
    // by subtype 0.
    for (const Case c :
         {Case{3, 5}, Case{4, 6}, Case{2, 7}, Case{5, 8}, Case{6, 9}, Case{8, 10}, Case{0, 11}, Case{0x13, 0}}) {
        mInput->connectController(1, c.subtype);
        mClock.tick(1000);
        pads.detectPad(1, sPad::ATTR_CONTROLLER);
        EXPECT_EQ(pads.mPad[1].Kind, c.kind) << int(c.subtype);
    }

    // A failed read closes the pad; it goes back to searching.
    mInput->failControllerReads(0, 1);
    frame(pads, 16);
    EXPECT_EQ(pad.Kind, sPad::KIND_NONE);
    EXPECT_EQ(pad.Be_flag, 1);
    EXPECT_EQ(pad.On, 0u);
}

TEST_F(PadTest, AHeldBitRepeatsAtPressAfter240AndEvery24) {
    mInput->connectController(0, platform::input::kSubtypeGamepad);
    sPad pads;
    sPad::Pad& pad = pads.mPad[0];
    frame(pads, 4);  // the clock is running from here on
    ControllerState s;
    s.buttons = platform::input::kButtonB;
    mInput->setControllerState(0, s);
    std::vector<u32> at;
    // Steps of 4 ms divide both 240 and 24, so the repeats fall exactly on a step and can be
    // compared as exact times. The press itself counts as the first, and the next one after 288
    // would be at 312, beyond the loop.
    for (u32 t = 0; t <= 300; t += 4) {
        pads.update();
        if (pad.Rep & 0x2000) at.push_back(t);
        mClock.tick(4);
    }
    EXPECT_EQ(at, (std::vector<u32>{0, 240, 264, 288}));
    s.buttons = 0;
    mInput->setControllerState(0, s);
    frame(pads, 4);
    EXPECT_EQ(pad.Rel, 0x2000u);
    // The counters are kept per bit, and 0x2000 is bit 13. The release must clear its counter, or
    // the next press would continue the old count.
    EXPECT_EQ(pad.mRepeatCount[13], 0);

    // A start at or below the interval leaves no interval: every read repeats.
    pad.setRepeatTime(100);
    // Setting the interval leaves the start time alone. The reverse does not hold: a start of 300
    // is above the interval of 100 and keeps it, while a start of 50 is not and turns the interval
    // to 0.
    EXPECT_EQ(pad.getRepeatTime(), 100);
    EXPECT_EQ(pad.getRepeatStartTime(), 240);
    pad.setRepeatStartTime(300);
    EXPECT_EQ(pad.getRepeatTime(), 100) << "the interval stays";
    pad.setRepeatStartTime(50);
    EXPECT_EQ(pad.getRepeatTime(), 0);
    s.buttons = platform::input::kButtonB;
    mInput->setControllerState(0, s);
    u32 repeats = 0;
    for (int i = 0; i < 5; ++i) {
        // A frame of 60 ms is longer than the start time of 50, so the read that follows the press
        // is already in the repeating phase. The press and four later reads make five.
        frame(pads, 60);
        repeats += (pad.Rep & 0x2000) ? 1 : 0;
    }
    EXPECT_EQ(repeats, 5u) << "every read";
}

// ---- Detection ----

TEST_F(PadTest, OneDevicePerPadAndOnePadPerDevice) {
    mInput->connectController(0, platform::input::kSubtypeGamepad);
    const u64 a = mInput->plugJoystick("A", true);
    const u64 b = mInput->plugJoystick("B");
    // Pads are filled from the lowest number up. The controller takes pad 0, the two joysticks
    // follow, and pad 3 finds nothing left.
    sPad pads;
    EXPECT_EQ(pads.mPad[0].Kind, sPad::KIND_GAMEPAD) << "controllers first";
    EXPECT_EQ(pads.mPad[1].Kind, sPad::KIND_JOYSTICK);
    EXPECT_EQ(pads.mPad[2].Kind, sPad::KIND_JOYSTICK);
    EXPECT_EQ(pads.mPad[3].Kind, sPad::KIND_NONE);
    EXPECT_EQ(pads.mPad[3].Be_flag, 1) << "searching";
    EXPECT_EQ(mInput->openCount(a), 1u);
    EXPECT_EQ(mInput->openCount(b), 1u);
    EXPECT_NE(pads.mPad[1].Socket_no, pads.mPad[2].Socket_no);
    // Detecting a pad again never takes another pad's device.
    mClock.tick(1000);
    // No free device remains, so the call must fail. The open counts below still add up to 2,
    // which shows that it did not open a joystick a second time.
    EXPECT_FALSE(pads.detectPad(3, sPad::ATTR_CONTROLLER | sPad::ATTR_JOYSTICK));
    EXPECT_EQ(mInput->openCount(a) + mInput->openCount(b), 2u);
    EXPECT_FALSE(pads.detectPad(7, 0x18));

    // Unplugged: the pad closes and searches again.
    mInput->unplugJoystick(a);
    // Pads 1 and 2 may hold A and B in either order, so the holder of A is looked up rather than
    // assumed. The lookup comes before the update because that update closes the pad.
    const u32 holder = pads.getDevice(pads.mPad[1].Socket_no) == mInput->deviceOf(a) ? 1 : 2;
    frame(pads, 16);
    EXPECT_EQ(pads.mPad[holder].Kind, sPad::KIND_NONE);
    EXPECT_EQ(pads.mPad[holder].Be_flag, 1);
    EXPECT_EQ(mInput->openCount(a), 0u);
}

TEST_F(PadTest, OnlyTheLowestMissingPadRetriesOncePerSecond) {
    mClock.tick(5000);
    sPad pads;
    const s64 start = pads.getLastDetection(0);
    for (u32 i = 0; i < sPad::kPads; ++i) {
        EXPECT_EQ(pads.mPad[i].Kind, sPad::KIND_NONE);
        EXPECT_EQ(pads.mPad[i].Be_flag, 1) << "searching";
        EXPECT_EQ(pads.getLastDetection(i), start);
    }
    // The elapsed time is compared inclusively: 999 ms do nothing and the 1000th starts the
    // search. The update after 500 ms more is again too early, so pad 0 keeps its last time.
    frame(pads, 999);
    EXPECT_EQ(pads.getLastDetection(0), start) << "not yet a second";
    frame(pads, 1);
    EXPECT_EQ(pads.getLastDetection(0), start + 1000);
    for (u32 i = 1; i < sPad::kPads; ++i) EXPECT_EQ(pads.getLastDetection(i), start) << "pad " << i << " waits";
    frame(pads, 500);
    EXPECT_EQ(pads.getLastDetection(0), start + 1000);

    // A controller found by the retry: the next pad is the one that searches.
    mInput->connectController(0, platform::input::kSubtypeGamepad);
    // This brings the time to start + 2000, so pad 0 is due and takes the controller. Pad 1
    // becomes the lowest missing pad in the same update and searches at once, since its own last
    // search is already 2000 ms old.
    frame(pads, 500);
    EXPECT_EQ(pads.mPad[0].Kind, sPad::KIND_GAMEPAD);
    EXPECT_EQ(pads.getLastDetection(1), start + 2000);
    EXPECT_EQ(pads.getLastDetection(2), start);

    // Past 2^31 milliseconds (24.8 days) the search goes on.
    mClock.tick(0x7FFFFFFFu - static_cast<u32>(mClock.nowMs()) - 500);
    pads.update();
    const s64 before = pads.getLastDetection(1);
    EXPECT_LT(before, s64{0x80000000});
    frame(pads, 1000);
    EXPECT_EQ(pads.getLastDetection(1), before + 1000);
}

TEST_F(PadTest, JoypadOptionsShowPadZerosMap) {
    sApp app;
    sPad pads;
    u32 found = 0;
    for (u32 i = 0; i < app.getOptionCount(); ++i) {
        sApp::Item* item = app.getOption(i);
        if (item->mGroup != sApp::GROUP_JOYPAD) continue;
        ++found;
        const std::string key = item->mProperty.mName;
        if (key == "A") {
            // Before any change the options show the values of the PadA preset: button 2 for A, Y
            // for the vertical left stick and RZ for the horizontal right stick.
            EXPECT_STREQ(item->getValueName(), "2");
            item->parseValue("-RZ");
            // RZ is axis code 0x14 and the minus sign adds 0x80, which gives 0x94. A text that
            // names no input must leave that entry alone.
            EXPECT_EQ(pads.mPad[0].JoyPadMapping.mEntries[sPad::MAP_A], 0x94);
            item->parseValue("nonsense");
            EXPECT_EQ(pads.mPad[0].JoyPadMapping.mEntries[sPad::MAP_A], 0x94);
        }
        if (key == "LSTICK_VERT") {
            EXPECT_STREQ(item->getValueName(), "Y");
        }
        if (key == "RSTICK_HORZ") {
            EXPECT_STREQ(item->getValueName(), "RZ");
        }
        if (key == "LEFT") {
            item->parseValue("POV");
            EXPECT_EQ(pads.mPad[0].JoyPadMapping.mEntries[sPad::MAP_LEFT], 0x20);
        }
    }
    // One option for each slot that the presets list. The count also keeps the test from passing
    // when the loop finds no joypad option at all.
    EXPECT_EQ(found, 20u);
}

// ---- Rumble ----

namespace {

// Starts each test with a detected gamepad on pad 0. The pads are held by pointer because they
// must be built after the controller is connected, and as a member of the derived class they are
// destroyed before the clock and input of the base.
class RumbleTest : public PadTest {
protected:
    void SetUp() override {
        mInput->connectController(0, platform::input::kSubtypeGamepad);
        mPads = std::make_unique<sPad>();
        ASSERT_EQ(pad().Kind, sPad::KIND_GAMEPAD);
        frame(*mPads, 1);  // the clock is running from here on
    }
    sPad::Pad& pad() { return mPads->mPad[0]; }
    // Returns the log by value, so each call is a fresh snapshot. Don't keep a reference into the
    // result beyond the statement, and check that it isn't empty before using back().
    std::vector<platform::input::HeadlessBackend::Rumble> sent() { return mInput->rumbleLog(0); }

    std::unique_ptr<sPad> mPads;
};

}  // namespace

TEST_F(RumbleTest, TheDefaultRampLastsTwoSecondsAndRisesSteadily) {
    pad().vibHigh();
    // A reference and not a copy, so the later checks see the slot as the updates change it. Bank
    // 0 drives the left motor and bank 1 the right.
    const sPad::Envelope& e = pad().mBank[0][0];
    EXPECT_EQ(e.mActive, 1);
    EXPECT_EQ(e.mRemaining, 2000);
    EXPECT_EQ(e.mValue, 0x7FFF * 256);
    // Values carry 8 fraction bits. The ramp climbs from 0x7FFF to 0xFFFF in 2000 ms, so the step
    // is 32768 * 256 / 2000 = 4194.3 per millisecond, cut to 4194.
    EXPECT_EQ(e.mStep, 4194);
    EXPECT_NEAR(e.mStep / 256.0, 16.38, 0.01);

    frame(*mPads, 100);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent().back().left, (0x7FFF * 256 + 4194 * 100) >> 8);
    EXPECT_EQ(sent().back().right, 0);
    for (int i = 0; i < 19; ++i) frame(*mPads, 100);
    EXPECT_EQ(e.mActive, 0) << "over after 2000 ms";
    // The lost fraction adds up over the ramp: 0x7FFF * 256 + 4194 * 2000 is 16776352, which
    // shifts down to 65532, three short of 0xFFFF. The slot is already inactive here, yet its last
    // value was still sent.
    EXPECT_NEAR(sent().back().left, 0xFFFF, 8) << "the step is truncated";
    frame(*mPads, 100);
    EXPECT_EQ(sent().back().left, 0) << "one send of 0 when both motors stop";
    const size_t count = sent().size();
    frame(*mPads, 100);
    EXPECT_EQ(sent().size(), count);

    pad().mVibTime = 0;
    pad().vibLow();
    EXPECT_EQ(pad().mBank[1][0].mActive, 0) << "a ramp of 0 frames is ignored";
    // The flag is a request that the next update carries out and clears. It uses mVibTime as it
    // stands at that update, hence the 3 set afterwards.
    pad().mTriggerVibLow = true;
    pad().mVibTime = 3;
    frame(*mPads, 10);
    EXPECT_FALSE(pad().mTriggerVibLow);
    EXPECT_GT(sent().back().right, 0);
}

TEST_F(RumbleTest, ANinthRampReplacesOnlyASlotEndingSooner) {
    // Slots of 100, 200, ... 800 ms (3, 6, ... 24 frames at 30 per second).
    for (u16 i = 1; i <= 8; ++i) pad().startRamp(0, 100, 200, static_cast<u16>(3 * i));
    // No time passes in this test, so the slots keep their full durations. A new ramp has to last
    // longer than the shortest slot to replace it; one of equal length is dropped.
    pad().startRamp(0, 7, 7, 3);  // 100 ms: not shorter than the shortest
    EXPECT_EQ(pad().mBank[0][0].mValue, 100 * 256);
    pad().startRamp(0, 7, 7, 6);  // 200 ms: the 100 ms slot gives way
    EXPECT_EQ(pad().mBank[0][0].mValue, 7 * 256);
    EXPECT_EQ(pad().mBank[0][0].mRemaining, 200);
    // Ties go to the lower slot.
    pad().startRamp(0, 9, 9, 30);
    EXPECT_EQ(pad().mBank[0][0].mValue, 9 * 256);
    EXPECT_EQ(pad().mBank[0][1].mValue, 100 * 256);
}

TEST_F(RumbleTest, AStopSendsZeroOnceThenTheIdleRuleHolds) {
    pad().vibHigh();
    frame(*mPads, 16);
    frame(*mPads, 16);
    const size_t before = sent().size();
    mPads->stopAllVibration();
    frame(*mPads, 16);
    ASSERT_EQ(sent().size(), before + 1);
    EXPECT_EQ(sent().back().left, 0);
    EXPECT_EQ(sent().back().right, 0);
    EXPECT_FALSE(pad().isStopRequested());
    EXPECT_EQ(pad().mBank[0][0].mActive, 0);
    EXPECT_EQ(pad().mSending, 0);
    // Idle: nothing for 120 updates, the 121st sends.
    for (int i = 0; i < 120; ++i) frame(*mPads, 16);
    EXPECT_EQ(sent().size(), before + 1);
    frame(*mPads, 16);
    EXPECT_EQ(sent().size(), before + 2);
    // A second round of the same length shows that the idle count starts again after each send,
    // and does not send on each update once the limit is passed.
    for (int i = 0; i < 120; ++i) frame(*mPads, 16);
    EXPECT_EQ(sent().size(), before + 2);
    frame(*mPads, 16);
    EXPECT_EQ(sent().size(), before + 3);
}

TEST_F(RumbleTest, ShortRampsAndLongFramesStayInRange) {
    // One frame at a high frame rate is shorter than a millisecond: the
    // ramp lasts one (no division by a duration of 0).
    mClock.main().mFps = 3000.0f;
    pad().startRamp(1, 0, 0xFFFF, 1);
    EXPECT_EQ(pad().mBank[1][0].mRemaining, 1);
    EXPECT_EQ(pad().mBank[1][0].mStep, 0xFFFF * 256);
    mClock.main().mFps = 30.0f;
    // A steep ramp over a very long frame neither overflows nor wraps.
    pad().startRamp(0, 0, 0xFFFF, 65535);
    // Forces the largest step by hand. Times 100000 ms it is about 2.1e14, far beyond 32 bits, so
    // the sum needs a wider type before it is held to 0xFFFF. The ramp of 65535 frames lasts
    // 2184500 ms and is still running after this frame.
    pad().mBank[0][0].mStep = 0x7FFFFFFF;
    frame(*mPads, 100000);
    ASSERT_FALSE(sent().empty());
    EXPECT_EQ(sent().back().left, 0xFFFF);
    EXPECT_EQ(sent().back().right, 0xFFFF);
}

TEST_F(RumbleTest, AFailedSendRetriesOnTheThirdUpdate) {
    mInput->failRumbleSends(0, 1);
    pad().vibHigh();
    frame(*mPads, 16);
    EXPECT_TRUE(sent().empty());
    // The delay is counted down by updates, not by time: two updates pass without a send and the
    // third sends. A failed send does not appear in the log.
    EXPECT_EQ(pad().mRetryDelay, 2);
    frame(*mPads, 16);
    frame(*mPads, 16);
    EXPECT_TRUE(sent().empty());
    frame(*mPads, 16);
    EXPECT_EQ(sent().size(), 1u);

    // No rumble output for a pad that asked for none, or for other kinds.
    pad().Input_attr |= sPad::ATTR_NO_RUMBLE;
    const size_t count = sent().size();
    frame(*mPads, 16);
    EXPECT_EQ(sent().size(), count);
}

}  // namespace pad_test
