#pragma once
// One ball of minigame 1's field: a colour ball, a block, a Mystro block, a
// dice item, a bomb or a FREE ball, with its grid cell, its place on the
// slot's 2D view and a small state machine stepped once a frame (falling,
// leaving, vanishing, moving into the field). It may hold a display unit
// that follows its sprite centre. Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

class cQelMinigame1Ball : public VxObject {
    VX_DTI_DECLARE(cQelMinigame1Ball)

public:
    enum Kind : s32 {
        KIND_BLOCK = 5,
        KIND_MYSTRO = 6,
        KIND_DICE = 7,
        KIND_BOMB = 10,
        KIND_EMPTY = 11,
        KIND_FREE = 12,
    };
    static constexpr s32 kMarkAny = 5;
    static constexpr s32 kMarkAll = 6;
    enum State : s32 {
        ST_REST = 0,
        ST_FALL = 1,
        ST_LEAVE = 2,
        ST_PARKED = 3,
        ST_SHOWN = 4,
        ST_SHOWN_END = 5,
        ST_FINISHED = 6,
        ST_MOVE_SHORT = 8,
        ST_ARRIVED = 9,
        ST_VANISH = 11,
        ST_MOVE_LONG = 12,
        ST_IN_FIELD = 13,
        ST_PBALL_PAUSE = 14,
    };

    cQelMinigame1Ball() : cQelMinigame1Ball(KIND_BLOCK, 0, false) {}
    cQelMinigame1Ball(s32 kind, s32 mark, bool bomb);
    // Every field but the display unit.
    cQelMinigame1Ball(const cQelMinigame1Ball& other);
    cQelMinigame1Ball& operator=(const cQelMinigame1Ball&) = delete;
    ~cQelMinigame1Ball() override;

    virtual void update(f32 dt);

    void setKind(s32 kind);
    void startFalling();
    void land(s32 row, f32 y);
    void vanish(f32 timer);
    void moveShort(f32 x, f32 y);
    void moveLong(f32 x, f32 y, s32 column, s32 row);
    void leave();
    void show(bool hold);
    void becomeBomb();
    void setDisplay(cUnit* unit, bool glow, s32 delay);
    void releaseDisplay();
    void releaseGlow();
    void setDisplayVisible(bool on);
    cUnit* getDisplay() const { return mDisplay.get(); }

    bool isColour() const { return mKind < 5; }
    bool isItem() const { return mKind >= 5 && mKind <= 9; }
    bool hasMark() const { return mMark != 0; }
    bool isShown() const { return mState == ST_SHOWN || mState == ST_SHOWN_END; }
    bool isFalling() const { return mState == ST_FALL; }
    // A colour ball that turns into a bomb once it is cleared.
    bool holdsBomb() const { return mBomb != 0 && isColour(); }

    u8 mVisible = 1;
    u8 mBomb = 0;
    s32 mMark = 0;
    s32 mKind = KIND_BLOCK;
    s32 mState = ST_REST;
    s32 mColumn = 0;
    s32 mRow = 0;
    f32 mX = 0.0f;
    f32 mY = 0.0f;
    f32 mSpeed = 1.0f;
    u8 mMatched = 0;
    u8 mPBall = 0;
    f32 mAlpha = 255.0f;
    f32 mMarkAlpha = 255.0f;
    f32 mTimer = 0.0f;
    f32 mFromX = 0.0f;
    f32 mFromY = 0.0f;
    f32 mToX = 0.0f;
    f32 mToY = 0.0f;
    u8 mHold = 0;
    UnitLink mDisplay;
    u8 mGlowDisplay = 0;
    s32 mDisplayDelay = 0;
    f32 mWidth = 41.0f;
    f32 mHeight = 41.0f;
    u8 mNew = 0;
};
