// The game's touch system: touches of the two touch devices become tracked
// touches that belong to the area that held their start, and the seat rows,
// view slots and swaps register the areas the screens ask about. Touches
// are fed in as the touch devices' events, on the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/common/sQelGesture.h"
#include "testing/PacedMain.h"

namespace {

class Gestures : public ::testing::Test {
protected:
    void touch(u32 device, u32 id, s32 x, s32 y, u32 action) {
        TouchPoint point;
        point.mId = id;
        point.mAction = action;
        point.mX = x;
        point.mY = y;
        TouchEvent event;
        event.mDevice = device;
        event.mCount = 1;
        event.mpPoints = &point;
        if (action == TouchPoint::ACTION_DOWN)
            gestures.onTouchDown(event);
        else if (action == TouchPoint::ACTION_MOVE)
            gestures.onTouchMove(event);
        else
            gestures.onTouchUp(event);
    }
    void down(u32 device, u32 id, s32 x, s32 y) { touch(device, id, x, y, TouchPoint::ACTION_DOWN); }
    void move(u32 device, u32 id, s32 x, s32 y) { touch(device, id, x, y, TouchPoint::ACTION_MOVE); }
    void up(u32 device, u32 id, s32 x, s32 y) { touch(device, id, x, y, TouchPoint::ACTION_UP); }
    void frame() { gestures.update(); }

    ManualClockScope clock;
    sQelGesture gestures;
    Gestures() { gestures.mDeviceNum = 2; }
};

TEST_F(Gestures, PressedFiresOnceAndTheTouchStaysWithItsAreaWhenItSlidesOff) {
    gestures.setAreaRow13(0, true);  // kinds 74-77 and the full screen's 62
    down(0, 5, 400, 350);  // on 74
    frame();
    EXPECT_TRUE(gestures.isPressedRow13(0, 74));
    EXPECT_FALSE(gestures.isPressedRow13(0, 62)) << "two areas overlap: the first registered takes the touch";
    EXPECT_FALSE(gestures.isPressedRow13(1, 74)) << "the other seat's rows see nothing";
    EXPECT_TRUE(gestures.isHeld(13, 74));

    move(0, 5, 900, 100);  // far off the area
    frame();
    EXPECT_FALSE(gestures.isPressedRow13(0, 74));
    EXPECT_TRUE(gestures.isHeld(13, 74));
    EXPECT_FALSE(gestures.isHeld(13, 62));

    // A second finger on the same area while the first holds it fires nothing.
    down(0, 6, 420, 360);
    frame();
    EXPECT_FALSE(gestures.isPressedRow13(0, 74));
    EXPECT_EQ(gestures.getTouchCount(), 2u);

    up(0, 5, 900, 100);
    up(0, 6, 420, 360);
    frame();
    EXPECT_TRUE(gestures.getArea(13, 0)->mReleased);
    frame();  // finished: the touches are gone, the latches clear
    EXPECT_EQ(gestures.getTouchCount(), 0u);
    EXPECT_FALSE(gestures.isHeld(13, 74));
    down(0, 7, 400, 350);
    frame();
    EXPECT_TRUE(gestures.isPressedRow13(0, 74)) << "a new touch fires again";
    EXPECT_FALSE(gestures.isPressedRow13(0, 99)) << "a kind the row does not hold";
}

// A tap that begins in the frame right after the last one ended, with its
// id (the mouse's touches all have one), is a new touch: it fires its area,
// whether the last tap fired it or went down before the area was there.
TEST_F(Gestures, ATapInTheFrameAfterTheLastOneEndedIsANewTouch) {
    for (const bool areaFirst : {true, false}) {
        SCOPED_TRACE(areaFirst ? "the first tap on the area" : "the first tap before the area");
        gestures.setAreaRow13(0, areaFirst);  // 74: 372, 313 - 500, 441
        down(0, 9, 400, 350);
        frame();
        up(0, 9, 400, 350);
        frame();
        gestures.setAreaRow13(0, true);
        down(0, 9, 400, 350);
        frame();
        EXPECT_TRUE(gestures.isPressedRow13(0, 74));
        EXPECT_EQ(gestures.getTouchCount(), 1u);
        up(0, 9, 400, 350);
        frame();
        frame();
        EXPECT_EQ(gestures.getTouchCount(), 0u);
    }
}

TEST_F(Gestures, ATouchThatBeganOutsideEveryAreaNeverActivatesOne) {
    gestures.setAreaRow21(0, true);  // 44: 550, 425 - 730, 553
    down(0, 1, 10, 10);
    frame();
    EXPECT_NE(gestures.getTouch(0)->mAreaId, 0u);
    gestures.setAreaRow18(0, true);  // 14: 0, 516 - 120, 604
    move(0, 1, 600, 500);
    frame();
    EXPECT_FALSE(gestures.isPressedRow21(0, 44));
    EXPECT_FALSE(gestures.isHeld(21, 44));
    EXPECT_FALSE(gestures.isPressedRow18(0, 14));
}

TEST_F(Gestures, SidesFollowTheDevicesAndTheSwap) {
    gestures.setAreaRow22(1, true);  // seat 1: row 69
    gestures.setAreaRow22(0, true);
    down(1, 1, 500, 500);
    frame();
    EXPECT_TRUE(gestures.isPressedRow22(1, 71));
    EXPECT_FALSE(gestures.isPressedRow22(0, 71));
    EXPECT_EQ(sQelGesture::seatRow(3, 22), 69u);

    gestures.setupSeats(0);  // the PC's touch setting 0: devices swapped
    EXPECT_EQ(gestures.mDeviceMapping, 1u);
    gestures.setAreaRow22(0, true);
    gestures.setAreaRow22(1, true);
    up(1, 1, 500, 500);
    frame();
    frame();
    down(1, 2, 500, 500);
    frame();
    EXPECT_TRUE(gestures.isPressedRow22(0, 71)) << "device 1 lands in seat 0's rows";
    EXPECT_FALSE(gestures.isPressedRow22(1, 71));
    gestures.releaseSeats();
    EXPECT_EQ(gestures.mDeviceMapping, 0u);
    for (u32 row = 0; row < sQelGesture::kRows; ++row) {
        EXPECT_EQ(gestures.getAreaCount(row), 0u) << row;
    }
}

TEST_F(Gestures, AreaShapesAndRowSetters) {
    sQelGesture::TouchInfo rect;
    rect.mX = 10;
    rect.mY = 20;
    rect.mWidth = 30;
    rect.mHeight = 40;
    EXPECT_TRUE(rect.contains(10, 20));
    EXPECT_TRUE(rect.contains(40, 60)) << "edges included";
    EXPECT_FALSE(rect.contains(40.5f, 60));
    rect.mEnabled = 0;
    EXPECT_FALSE(rect.contains(20, 30));
    sQelGesture::TouchInfo circle;
    circle.mShape = sQelGesture::SHAPE_CIRCLE;
    circle.mX = 100;
    circle.mY = 100;
    circle.mWidth = 5;
    EXPECT_TRUE(circle.contains(103, 104));
    EXPECT_TRUE(circle.contains(105.9f, 100)) << "whole pixels of the distance";
    EXPECT_FALSE(circle.contains(104, 104));

    struct Case {
        const char* mName;
        u32 mRow;
        u32 mCount;
        u32 mFirstKind;
    };
    gestures.setAreaRow1(0, 2);
    gestures.setAreaRow8(1, 1);
    gestures.setAreaRow11(0, true);
    gestures.setAreaRow16(0, 2);
    gestures.setAreaRow32(0, 2);  // type 1 only
    gestures.setAreaRow45(1, true);
    const Case cases[] = {{"row 1 type 2", 1, 5, 58},  {"row 8 type 1, seat 1", 55, 2, 53},
                          {"row 11", 11, 9, 20},       {"row 16 type 2", 16, 4, 83},
                          {"row 32 type 2", 32, 0, 0}, {"row 45, seat 1", 92, 1, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_EQ(gestures.getAreaCount(c.mRow), c.mCount);
        if (c.mCount) {
            EXPECT_EQ(gestures.getArea(c.mRow, 0)->mKind, c.mFirstKind);
        }
    }
    const sQelGesture::TouchInfo* last = gestures.getArea(16, 3);
    EXPECT_EQ(last->mX, 870);
    EXPECT_EQ(last->mWidth, 1024 - 870);
    EXPECT_EQ(last->mHeight, 150);
    // Every area has its own id.
    std::vector<u32> ids;
    for (u32 row : {1u, 11u, 16u})
        for (u32 i = 0; i < gestures.getAreaCount(row); ++i) ids.push_back(gestures.getArea(row, i)->mId);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_NE(ids.front(), 0u);
    gestures.setAreaRow11(0, false);
    EXPECT_EQ(gestures.getAreaCount(11), 0u);

    // The bet guide (type 1) blocks the cockpit's bet buttons and the large
    // view's re-bet, win and game change, but leaves its first bet free.
    gestures.setAreaRow16(1, 1);
    const auto held = [&](f32 x, f32 y) {
        for (u32 i = 0; i < gestures.getAreaCount(63); ++i)
            if (gestures.getArea(63, i)->contains(x, y)) return true;
        return false;
    };
    EXPECT_TRUE(held(60, 560)) << "the cockpit's bet change";
    EXPECT_TRUE(held(640, 620)) << "the minigame's re-bet";
    EXPECT_TRUE(held(940, 640)) << "the game change";
    EXPECT_FALSE(held(500, 620)) << "the minigame's first bet";
}

TEST_F(Gestures, ViewSlotsFollowTheirLayoutsThroughASwap) {
    gestures.setupSeats(1);
    gestures.registerTouchArea(0, 0, 6);  // six areas at the large view
    gestures.registerTouchArea(0, 1, 3);  // kind 8 at the upper right
    gestures.setSlotButton(0, 1, true);
    ASSERT_EQ(gestures.getAreaCount(39), 6u);
    EXPECT_EQ(gestures.getArea(39, 0)->mX, 306);
    EXPECT_EQ(gestures.getArea(40, 0)->mX, 1224);
    EXPECT_EQ(gestures.getArea(40, 0)->mY, 497);
    EXPECT_EQ(gestures.getArea(34, 0)->mKind, 6u);

    gestures.beginViewSwap(0, 1);
    EXPECT_TRUE(gestures.isSwapping(0));
    EXPECT_EQ(gestures.getAreaCount(39), 0u);
    EXPECT_EQ(gestures.getAreaCount(40), 0u);
    EXPECT_EQ(gestures.getAreaCount(34), 0u);
    gestures.registerTouchArea(0, 0, 5);  // stored only while swapping
    EXPECT_EQ(gestures.getAreaCount(39), 0u);
    gestures.beginViewSwap(0, 2);  // ignored
    gestures.endViewSwap(0);
    EXPECT_FALSE(gestures.isSwapping(0));
    EXPECT_EQ(gestures.getSlotLayout(0, 0), 1u);
    EXPECT_EQ(gestures.getSlotLayout(0, 1), 0u);
    ASSERT_EQ(gestures.getAreaCount(39), 4u);  // type 5 at the upper right
    EXPECT_EQ(gestures.getArea(39, 0)->mX, 1101);
    EXPECT_EQ(gestures.getArea(40, 0)->mX, 870);  // type 3 in the large view
    EXPECT_EQ(gestures.getArea(34, 0)->mX, 870);  // its button too

    // A target layout no slot holds: slot 0 is the target slot.
    gestures.beginViewSwap(0, 7);
    gestures.endViewSwap(0);
    EXPECT_EQ(gestures.getSlotLayout(0, 1), 1u);
    EXPECT_EQ(gestures.getSlotLayout(0, 0), 0u);

    // A press in a slot's area.
    down(0, 1, 500, 560);
    frame();
    EXPECT_TRUE(gestures.isTouchInArea(0, 0, 10));
    EXPECT_FALSE(gestures.isTouchInArea(0, 3, 10));
}

TEST_F(Gestures, MarkerPlacesFollowTheTouchesOfTheirSide) {
    gestures.setupSeats(1);
    for (u32 id = 1; id <= 11; ++id) down(0, id, 100 * static_cast<s32>(id), 700);  // apart: no neighbours merge
    frame();
    EXPECT_EQ(gestures.getTouchCount(), 11u);
    // Ten places: the eleventh touch takes the first.
    EXPECT_EQ(gestures.getMarkerTouch(0, 0), 11u);
    EXPECT_EQ(gestures.getMarkerTouch(0, 9), 10u);
    EXPECT_EQ(gestures.getMarkerTouch(1, 0), sQelGesture::kNoTouch);
    up(0, 3, 300, 700);
    frame();
    frame();
    // The freed place goes to the first touch without one of its own.
    EXPECT_EQ(gestures.getMarkerTouch(0, 2), 1u);
    for (u32 place = 0; place < sQelGesture::kMarkers; ++place) {
        EXPECT_NE(gestures.getMarkerTouch(0, place), 3u);
    }
    gestures.setMarkers(1, true);
    EXPECT_TRUE(gestures.isMarkerOn(1));
    EXPECT_FALSE(gestures.isMarkerOn(0));
}

}  // namespace
