#pragma once
// The 3D units of the lucky challenge scenes: the camera of both versions,
// which blends between cuts, and for the first version the sunken treasure
// chests that rise one level per hit (salvaged at the third) and the coins
// on the characters' way. The modes create them with the seat's placement;
// they then run by themselves. A model or effect list that is not resident
// is left out: the chest still sinks, rises and reports, unseen.
//
// Chest heights by hits: 0 -580 (the bottom), 1 -440, 2 -290, 3 -150.
//
// Frame thread (unit move pass).

#include "engine/gui/uScheduler.h"
#include "engine/model/uModel.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/uCoord.h"
#include "engine/scene/uMotionCamera.h"

// A looping backdrop or crowd timeline of the challenge. A scheduler makes
// its track units as it moves (and makes a killed one again), on the views
// every new unit has: this one puts each on the seat's view with the seat's
// groups in the same move, before it is ever drawn into another view.
class uQelLuckyChallengeSatelliteScheduler : public uScheduler {
    VX_DTI_DECLARE(uQelLuckyChallengeSatelliteScheduler)

public:
    uQelLuckyChallengeSatelliteScheduler() = default;
    void setTrackPlacement(u32 view, u64 groups) { mTrackView = view, mTrackGroups = groups; }
    void move() override;

protected:
    u32 mTrackView = 0;
    u64 mTrackGroups = 0;
};

class uQelLuckyChallengeSatelliteCamera : public uMotionCamera {
    VX_DTI_DECLARE(uQelLuckyChallengeSatelliteCamera)

public:
    static constexpr f32 kBlendStep = 0.016f;

    uQelLuckyChallengeSatelliteCamera() = default;
    void move() override;
    // Blends from the current view to the new cut's last frame.
    void changeCut(u32 cut);
    bool isBlending() const { return mBlending != 0; }
    f32 getBlend() const { return mBlend; }

protected:
    // The eye and target of the current cut at the current frame.
    void evaluate();

    VxVector4 mStartEye{};
    VxVector4 mStartTarget{};
    VxVector4 mEndEye{};
    VxVector4 mEndTarget{};
    f32 mBlend = 0.0f;
    u8 mBlending = 0;
};

class uQelLuckyChallengeSatelliteChest : public uCoord {
    VX_DTI_DECLARE(uQelLuckyChallengeSatelliteChest)

public:
    enum eState : u32 { STATE_SINKING, STATE_REST, STATE_RISING };
    static constexpr u32 kMaxHits = 3;

    uQelLuckyChallengeSatelliteChest() = default;
    ~uQelLuckyChallengeSatelliteChest() override;

    void startup() override;
    void move() override;

    void bind(cUnit* character, u32 index, s32 station);
    void rise();
    void setSize(u32 size, bool force);
    bool isAtRest() const { return mState == STATE_REST; }
    bool isSalvaged() const { return isAtRest() && mHits == kMaxHits; }
    u32 getHits() const { return mHits; }
    u32 getSize() const { return mSize; }
    u32 getIndex() const { return mIndex; }
    f32 getHeight() const { return mPos.y; }
    static f32 heightOf(u32 hits);

protected:
    virtual void requestLuckySe(s32 number);
    virtual void stopLuckySe(s32 number);
    // The effect of the list attached to the base box (nothing without it).
    void startEffect(UnitLink& link, const char* path);

    u32 mState = STATE_SINKING;
    u32 mIndex = 0;
    u32 mHits = 0;
    u32 mSize = 0;
    s32 mStation = 0;
    UnitLink mBoxes[3];
    UnitLink mCharacter;
    UnitLink mLevelUp;
    UnitLink mHit;
};

class uQelLuckyChallengeSatelliteCoin : public uCoord {
    VX_DTI_DECLARE(uQelLuckyChallengeSatelliteCoin)

public:
    uQelLuckyChallengeSatelliteCoin() = default;
    ~uQelLuckyChallengeSatelliteCoin() override;
    void startup() override;
    void move() override;
    void collect();
    bool isCollected() const { return mCollected != 0; }
    f32 getSpin() const { return mSpin; }

protected:
    f32 mSpin = 0.0f;
    u8 mCollected = 0;
    UnitLink mModel;
    UnitLink mGlow;
    UnitLink mCollect;
};

// The chest that presents a salvaged treasure at the result: it descends to
// its place, opens (motion 0) with its treasure counter, waits 30 moves and
// is ready. The mode sets station, treasure, index, size and position
// before its first move.
class uQelLuckyChallengeSatelliteResultChest : public uModel {
    VX_DTI_DECLARE(uQelLuckyChallengeSatelliteResultChest)

public:
    enum eState : u32 { STATE_DESCENDING, STATE_OPENING, STATE_WAITING, STATE_DONE };

    uQelLuckyChallengeSatelliteResultChest() = default;
    ~uQelLuckyChallengeSatelliteResultChest() override;
    void startup() override;
    void move() override;

    void setValues(s32 station, u32 treasure, u32 index, u32 size) {
        mStation = station, mTreasure = treasure, mIndex = index, mSize = size;
    }
    bool isReady() const { return mState == STATE_DONE; }
    u32 getState() const { return mState; }
    void closeCounter();
    cUnit* getCounter() const { return mCounter.get(); }

protected:
    virtual void requestLuckySe(s32 number);
    bool isOpenEnd();

    u32 mState = STATE_DESCENDING;
    u32 mIndex = 0;
    u32 mTreasure = 0;
    u32 mSize = 0;
    s32 mStation = 0;
    f32 mTargetHeight = 0.0f;
    u32 mFrames = 0;
    u8 mMotionStarted = 0;
    UnitLink mCounter;
    UnitLink mSizeEffect;
    UnitLink mOpenEffect;
};
