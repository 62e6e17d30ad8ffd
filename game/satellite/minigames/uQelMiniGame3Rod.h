#pragma once
// A fishing spot's rod, float and footing in minigame 3. The rod shows the
// spot's level (a level-up effect, then a mesh part per level), wobbles
// its tip while the line is pulled and plays queued motions; the float
// bobs, sinks when a fish bites and carries a ripple effect; the footing
// stands under the angler. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/uQelMiniGame3Model.h"

class rEffectList;
class uQelMiniGame3Angler;
class uQelMiniGame3Buoy;

class uQelMiniGame3Rod : public uQelMiniGame3Model {
    VX_DTI_DECLARE(uQelMiniGame3Rod)

public:
    static constexpr s32 kNoMotion = 8;

    uQelMiniGame3Rod() = default;
    ~uQelMiniGame3Rod() override;

    void startup() override;
    void move() override;
    void movePassB() override;

    void setFloat(uQelMiniGame3Buoy* buoy);
    void setAngler(uQelMiniGame3Angler* angler);
    uQelMiniGame3Buoy* getFloat() const;

    // Follow the angler's hand (on) or lie at rest (off); on with sinkFloat
    // sinks the float.
    void attach(bool on, bool sinkFloat);
    void letGo();
    void queueMotion(s32 motion, f32 seconds, bool force);
    void setPull(bool on);
    void setLevel(s32 level);
    void hooked();
    void dropEffects();

    bool isLineShown() const { return mLineShown != 0; }
    bool isPulling() const { return mPull != 0; }
    bool isAttached() const { return mAttached != 0; }
    s32 getQueuedMotion() const { return mQueuedMotion; }
    s32 getLevel() const { return mLevel; }
    // The mesh part of the level shown (bit of the part mask).
    s32 getShownMesh() const { return mShownMesh; }
    bool isRodEffectShown() const;

    VxVector4 mHome{};
    VxVector4 mRestOffset{0.0f, 5.5f, 9.0f, 0.0f};
    VxVector4 mRestAngles{0.0f, 90.0f, 45.0f, 0.0f};
    VxVector4 mTip{};
    VxVector4 mTipOffset{0.0f, 0.0f, -9.0f, 0.0f};

private:
    s32 mQueuedMotion = kNoMotion;
    f32 mQueueTimer = 0.0f;
    f32 mWobbleTarget = 0.0f;
    f32 mWobbleSpeed = 0.0f;
    s32 mWobbleWait = 0;
    s32 mLevel = 0;
    u8 mAttached = 0;
    u8 mLineShown = 0;
    u8 mPull = 0;
    UnitLink mFloat;
    UnitLink mAngler;
    UnitLink mRodEffect;
    UnitLink mLevelEffect;
    u8 mForceMotion = 0;
    u8 mMeshPending = 0;
    s32 mShownMesh = 0;
};

class uQelMiniGame3Buoy : public uQelMiniGame3Model {
    VX_DTI_DECLARE(uQelMiniGame3Buoy)

public:
    enum Ripple { RIPPLE_CALM, RIPPLE_SPLASH, RIPPLE_SINK, RIPPLE_SINK_GIANT, RIPPLES };

    uQelMiniGame3Buoy() = default;
    ~uQelMiniGame3Buoy() override;

    void startup() override;
    void move() override;

    // The four ripple lists, held with a reference each.
    void setRipples(rEffectList* const (&lists)[RIPPLES]);
    void reset();
    void sink();
    void playMotion(s32 motion);
    void stopRipple();
    bool isSinking() const { return mSinking != 0; }
    f32 getSinkDepth() const { return mSinkDepth; }
    s32 getRipple() const { return mRipple; }
    cUnit* getRippleUnit() const { return mRippleUnit.get(); }

    VxVector4 mHome{};
    VxVector4 mTip{};
    VxVector4 mTipOffset{};
    u8 mGiant = 0;

private:
    void newRipple(Ripple ripple);

    f32 mSinkDepth = 0.0f;
    u8 mSinking = 0;
    UnitLink mRippleUnit;
    rEffectList* mpRipple[RIPPLES] = {};
    s32 mRipple = -1;
};

class uQelMiniGame3Stand : public uQelMiniGame3Model {
    VX_DTI_DECLARE(uQelMiniGame3Stand)

public:
    uQelMiniGame3Stand() = default;
    ~uQelMiniGame3Stand() override;
    void startup() override;

    // The footing's offset from the spot position it is placed at.
    VxVector4 mHome{0.0f, 0.0f, 10.0f, 0.0f};
};
