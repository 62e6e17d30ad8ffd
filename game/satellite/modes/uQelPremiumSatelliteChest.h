#pragma once
// The treasure chests of the premium game. The chest stock drops into view
// each time the center awards a chest, then shrinks and slides into the
// stock at the side. The chest drops in during the result, opens (with a
// burst of 30 coins when it holds medals), announces and books its content
// and falls out of view. Both keep offsets in the frame of the premium
// mode's camera, so they keep their place on screen. Frame thread only.

#include "engine/math/VxVector.h"
#include "engine/model/uModel.h"
#include "engine/scene/UnitLink.h"

class cQelPayoutPremium;
class uCamera;

// What both chests share: the offsets in the camera frame and the
// placement that follows the camera each frame.
class uQelPremiumSatelliteChestBase : public uModel {
    VX_DTI_DECLARE(uQelPremiumSatelliteChestBase)

public:
    static constexpr f32 kStartY = 20.0f;
    static constexpr f32 kStartZ = -45.0f;
    static constexpr f32 kLandY = -3.0f;

    VxVector4 mOffset{0.0f, kStartY, kStartZ, 0.0f};
    VxVector4 mRight{1.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mUp{0.0f, 1.0f, 0.0f, 0.0f};
    VxVector4 mBack{0.0f, 0.0f, 1.0f, 0.0f};
    s32 mState = 0;
    s32 mSeat = 0;
    f32 mSpeed = -1.5f;

protected:
    uQelPremiumSatelliteChestBase() = default;
    // Position from the offsets in the camera's frame, facing the camera.
    void placeInCameraFrame();
    // The chest's model and motions and its idle effect (a missing
    // resource ends the program).
    virtual void loadLooks();
    virtual void playModeSe(s32 n);
    // An effect from the common effect lists, attached to the chest on
    // move line 14 with its layer and groups; null when it cannot be added.
    cUnit* attachEffect(const char* path);
    UnitLink mCamera;
    UnitLink mIdleEffect;
};

class uQelPremiumSatelliteChestStock : public uQelPremiumSatelliteChestBase {
    VX_DTI_DECLARE(uQelPremiumSatelliteChestStock)

public:
    static constexpr f32 kTargetScale = 0.25f;
    static constexpr f32 kTargetX = 22.0f;

    uQelPremiumSatelliteChestStock() = default;
    void setup(cUnit* camera, s32 station);
    void startup() override;
    void move() override;
    bool isArrived() const { return mArrived; }

private:
    template <class E>
    static constexpr s32 num(E e) {
        return static_cast<s32>(e);
    }
    // The stock falls, then shrinks to its corner (mState).
    enum class eStock : s32 {
        Falling = 0,
        Shrinking = 1,
        Arrived = 2,
    };
    bool mArrived = false;
};

class uQelPremiumSatelliteChest : public uQelPremiumSatelliteChestBase {
    VX_DTI_DECLARE(uQelPremiumSatelliteChest)

public:
    enum eContent : s32 { CONTENT_MEDALS, CONTENT_DICE, CONTENT_NOTHING };
    static constexpr s32 kCoins = 30;

    // A coin of the burst: flies off in the chest's camera frame and fades.
    class uQelPremiumSatelliteCoin : public uModel {
        VX_DTI_DECLARE(uQelPremiumSatelliteCoin)

    public:
        uQelPremiumSatelliteCoin() = default;
        void setChest(uQelPremiumSatelliteChest* chest) { mChest.set(chest); }
        void startup() override;
        void move() override;

        UnitLink mChest;
        VxVector4 mVelocity{1.0f, 3.0f, 1.0f, 0.0f};
        VxVector4 mSpinBase{10.0f, 10.0f, 10.0f, 0.0f};
        VxVector4 mSpinRange{20.0f, 20.0f, 20.0f, 0.0f};
        f32 mTotalLife = 20.0f;
        f32 mLife = 20.0f;
        f32 mFade = 0.0f;
    };

    uQelPremiumSatelliteChest();
    ~uQelPremiumSatelliteChest() override;
    void setup(cUnit* camera, cUnit* winCounter, cQelPayoutPremium* payout, s32 content, u32 amount, s32 station);
    void startup() override;
    void move() override;

    s32 getContent() const { return mContent; }
    s32 getCoinsSpawned() const { return kCoins - mCoinsLeft; }
    cUnit* getNotice() const { return mNotice.get(); }

protected:
    // The chest's model and motions, and the coin model for the coins.
    void loadLooks() override;
    virtual bool isOpeningEnd();
    virtual void startOpeningEffect();
    // The coin model is kept for the coins (null in tests).
    virtual uQelPremiumSatelliteCoin* createCoin();

private:
    template <class E>
    static constexpr s32 num(E e) {
        return static_cast<s32>(e);
    }
    // The chest falls, opens, waits for its notice and leaves (mState).
    enum class eChest : s32 {
        Falling = 0,
        Opening = 1,
        WaitNotice = 2,
        Leaving = 3,
        Gone = 4,
    };
    s32 mContent = CONTENT_MEDALS;
    s32 mCoinsLeft = 0;
    u32 mAmount = 0;
    UnitLink mNotice;
    UnitLink mOpeningEffect;
    UnitLink mWinCounter;
    UnitLink mIcon;
    UnitLink mCoin[kCoins];
    cQelPayoutPremium* mpPayout = nullptr;
    rModel* mpCoinModel = nullptr;
};
