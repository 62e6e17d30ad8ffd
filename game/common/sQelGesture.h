#pragma once
// The game's touch system. Each satellite PC has two touch screens, one per
// seat: seat 0 (the even station) reads touch side 0, seat 1 touch side 1.
// The touches of the engine's gesture system become tracked touches, which
// are tested against the touch areas the screens register in rows per seat
// (rows 0-46 for side 0, the same row + 47 for side 1), so that a screen can
// ask whether its area of a kind was pressed this frame or is held.
//
// A touch belongs to the first area that held its start position, for as
// long as it lasts: sliding off keeps it there, and a touch that began
// outside every area never activates one. Screen coordinates are those of
// a seat's 1280 x 720 screen. Frame thread only; area ids are taken under
// the system's lock.

#include "engine/app/sGesture.h"
#include "engine/core/VxArray.h"

class sQelGesture : public sGesture {
    VX_DTI_DECLARE(sQelGesture)

public:
    static constexpr u32 kSides = 2;
    static constexpr u32 kSideRows = 47;
    static constexpr u32 kRows = kSides * kSideRows;
    static constexpr u32 kSlots = 3;
    static constexpr u32 kMarkers = 10;
    static constexpr u32 kNoTouch = 0xFFFFFFFFu;

    static constexpr u32 SHAPE_RECT = 1;
    static constexpr u32 SHAPE_CIRCLE = 2;

    // Rows of the view slots and the special slot.
    static constexpr u32 ROW_SLOT_SELECTOR = 25;
    static constexpr u32 ROW_SLOT_BUTTON = 33;
    static constexpr u32 ROW_SLOT_MARK = 36;
    static constexpr u32 ROW_SLOT_AREA = 39;
    static constexpr u32 ROW_SPECIAL = 43;

    // One tracked touch.
    class TouchData : public VxObject {
        VX_DTI_DECLARE(TouchData)

    public:
        u32 mSide = 0;
        f32 mStart[2] = {};
        u32 mTouchId = 0;
        u8 mActive = 0;
        u8 mMoved = 0;
        u8 mReleased = 0;
        u8 mFinished = 0;
        u32 mAreaId = 0;  // 0: not yet decided
        f32 mPos[2] = {};
    };

    // One touch area.
    class TouchInfo : public VxObject {
        VX_DTI_DECLARE(TouchInfo)

    public:
        // Whether the area holds the point: a rectangle with its edges, a
        // circle by the whole pixels of the distance. A disabled area holds
        // nothing.
        bool contains(f32 px, f32 py) const;

        s32 mX = 0;
        s32 mY = 0;
        s32 mWidth = 0;  // a circle's radius
        s32 mHeight = 0;
        u32 mShape = SHAPE_RECT;
        u32 mEnabled = 1;
        u32 mId = 0;
        u8 mPressed = 0;
        u8 mPressedLatch = 0;
        u8 mHeld = 0;
        u8 mTouching = 0;
        u8 mReleased = 0;
        u8 mReleasedLatch = 0;
        u32 mKind = 0;
    };

    sQelGesture();
    ~sQelGesture() override;

    // The game's touch system, null when there is none.
    static sQelGesture* getInstance();

    void registerProperties(VxPropertyList* list) override;
    // The gesture system's update, then the tracked touches, the hit test
    // and the touch-test markers.
    void update() override;

    // The next area id; ids start at 1 and are never 0.
    u32 nextId();
    // Deletes every area of the row (0-93).
    void clearRow(u32 row);

    // The area rows of a seat's screens: each clears the seat's row and,
    // when on (or for a type it knows), registers the row's areas.
    void setAreaRow1(u32 station, u32 type);
    void setAreaRow2(u32 station, bool on);
    void setAreaRow4(u32 station, bool on);
    void setAreaRow5(u32 station, bool on);
    void setAreaRow6(u32 station, bool on);
    void setAreaRow7(u32 station, bool on);
    void setAreaRow8(u32 station, u32 type);
    void setAreaRow9(u32 station, bool on);
    void setAreaRow10(u32 station, bool on);
    void setAreaRow11(u32 station, bool on);
    void setAreaRow12(u32 station, bool on);
    void setAreaRow13(u32 station, bool on);
    void setAreaRow14(u32 station, bool on);
    void setAreaRow15(u32 station, bool on);
    void setAreaRow16(u32 station, u32 type);
    void setAreaRow17(u32 station, bool on);
    void setAreaRow18(u32 station, bool on);
    void setAreaRow19(u32 station, bool on);
    void setAreaRow21(u32 station, bool on);
    void setAreaRow22(u32 station, bool on);
    void setAreaRow32(u32 station, u32 type);
    void setAreaRow42(u32 station, bool on);
    void setAreaRow44(u32 station, bool on);
    void setAreaRow45(u32 station, bool on);

    // The view slots: the areas of a type at the slot's layout (0 the large
    // centre view, 1 and 2 the small views at the upper and lower right).
    void registerTouchArea(u32 station, u32 slot, u32 type);
    void setSlotButton(u32 station, u32 slot, bool on);
    void setSlotMark(u32 station, u32 slot, bool on);
    void setSlotSelector(u32 station, u32 slot, bool on);
    void setSpecialSlot(u32 station, u32 slot, u32 value);
    // A view swap: the slot in the large view and the slot in the target
    // layout give up their areas until the swap ends, then exchange
    // layouts and register their areas again.
    void beginViewSwap(u32 station, u32 targetLayout);
    void endViewSwap(u32 station);

    // The pressed or held flag of the first area of the kind in the row;
    // false when the row has none (or the row is past 93).
    bool isPressed(u32 row, u32 kind) const;
    bool isHeld(u32 row, u32 kind) const;

    bool isHeldRow1(u32 station, u32 kind) const { return isHeld(seatRow(station, 1), kind); }
    bool isPressedRow1(u32 station, u32 kind) const { return pressedIn(station, 1, kind); }
    bool isPressedRow6(u32 station, u32 kind) const { return pressedIn(station, 6, kind); }
    bool isPressedRow7(u32 station, u32 kind) const { return pressedIn(station, 7, kind); }
    bool isPressedRow8(u32 station, u32 kind) const { return pressedIn(station, 8, kind); }
    bool isPressedRow9(u32 station, u32 kind) const { return pressedIn(station, 9, kind); }
    bool isPressedRow10(u32 station, u32 kind) const { return pressedIn(station, 10, kind); }
    bool isPressedRow11(u32 station, u32 kind) const { return pressedIn(station, 11, kind); }
    bool isPressedRow12(u32 station, u32 kind) const { return pressedIn(station, 12, kind); }
    bool isPressedRow13(u32 station, u32 kind) const { return pressedIn(station, 13, kind); }
    bool isPressedRow16(u32 station, u32 kind) const { return pressedIn(station, 16, kind); }
    bool isPressedRow17(u32 station, u32 kind) const { return pressedIn(station, 17, kind); }
    bool isPressedRow18(u32 station, u32 kind) const { return pressedIn(station, 18, kind); }
    bool isTouchInButton(u32 station, u32 kind) const { return pressedIn(station, 19, kind); }
    bool isPressedRow21(u32 station, u32 kind) const { return pressedIn(station, 21, kind); }
    bool isPressedRow22(u32 station, u32 kind) const { return pressedIn(station, 22, kind); }
    bool isPressedRow32(u32 station, u32 kind) const { return pressedIn(station, 32, kind); }
    bool isPressedRow42(u32 station, u32 kind) const { return pressedIn(station, 42, kind); }
    bool isPressedRow44(u32 station, u32 kind) const { return pressedIn(station, 44, kind); }
    bool isPressedRow45(u32 station, u32 kind) const { return pressedIn(station, 45, kind); }
    bool isPressedSlotButton(u32 station, u32 slot, u32 kind) const;
    bool isTouchInArea(u32 station, u32 slot, u32 kind) const;

    // Prepares both seats when play begins: the slot settings and layouts
    // anew, the markers, and the device swap, which is on when the PC's
    // touch setting is 0.
    void setupSeats(u8 touchSetting);
    // Removes every touch area and the markers, and the device swap.
    void releaseSeats();
    // The touch-test markers of the seat on or off.
    void setMarkers(u32 station, bool on);

    // ---- Reading the state ----
    u32 getTouchCount() const { return mTouches.getLength(); }
    const TouchData* getTouch(u32 index) const;
    u32 getAreaCount(u32 row) const;
    const TouchInfo* getArea(u32 row, u32 index) const;
    u32 getSlotLayout(u32 station, u32 slot) const;
    bool isSwapping(u32 station) const { return mSeat[station & 1].mSwapping != 0; }
    bool isMarkerOn(u32 station) const { return mSeat[station & 1].mMarkerOn != 0; }
    // The touch id a marker of the side keeps (kNoTouch when it keeps none).
    u32 getMarkerTouch(u32 side, u32 marker) const;

    // The seat's row for a row of seat 0.
    static u32 seatRow(u32 station, u32 row) { return row + (station & 1) * kSideRows; }

    // An area of a row (left, top, right, bottom) and of a view slot (x, y,
    // width, height).
    struct Area {
        u32 mKind;
        s32 mLeft, mTop, mRight, mBottom;
    };
    struct SlotArea {
        u32 mKind;
        s32 mX, mY, mWidth, mHeight;
    };

private:
    struct Seat {
        u32 mType[kSlots];
        u8 mButton[kSlots];
        u8 mMark[kSlots];
        u8 mSelector[kSlots];
        u32 mLayout[kSlots];
        u32 mSpecialSlot;
        u32 mSpecialValue;
        u8 mSwapping;
        u32 mSwapTarget;
        u8 mMarkerOn;
        u32 mMarkerTouch[kMarkers];
    };

    bool pressedIn(u32 station, u32 row, u32 kind) const { return isPressed(seatRow(station, row), kind); }
    const TouchInfo* findKind(u32 row, u32 kind) const;
    TouchInfo* addArea(u32 row, u32 kind, s32 x, s32 y, s32 width, s32 height);
    template <size_t N>
    void fillRow(u32 station, u32 row, bool on, const Area (&areas)[N]);
    void addSlotArea(u32 row, const SlotArea& area);
    void registerSlot(u32 station, u32 slot);
    void clearSlotRows(u32 station, u32 slot);
    void resetSeat(u32 seat);
    void swapSlots(u32 seat, u32* large, u32* target) const;

    TouchData* findTouch(u32 side, u32 touchId) const;
    void trackTouches();
    void hitTest();
    void updateMarkers();

    VxArray mRows[kRows];
    VxArray mTouches;
    u32 mIdCounter = 1;
    Seat mSeat[kSides] = {};
};
