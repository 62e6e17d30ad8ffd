#pragma once
// The catch of one fishing spot of minigame 3: launches the spot's Fint
// (giant, then big, then plain) and then its dice one after another from
// the float towards the angler, and reports each landing once. Frame
// thread only.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigameObject.h"

class cQelMiniGameSound;
class rEffectList;
class rModel;
class rMotionList;
class uQelMiniGame3FishBase;

class cQelMiniGame3FishManager : public cQelMinigameObject {
    VX_DTI_DECLARE(cQelMiniGame3FishManager)

public:
    static constexpr s32 kUnits = 16;
    static constexpr s32 CATEGORY_IDLE = 3;

    cQelMiniGame3FishManager() = default;
    ~cQelMiniGame3FishManager() override;
    cQelMiniGame3FishManager(const cQelMiniGame3FishManager&) = delete;
    cQelMiniGame3FishManager& operator=(const cQelMiniGame3FishManager&) = delete;

    void setFintModels(rModel* model, rMotionList* motion);
    void setDiceModels(rModel* model, rMotionList* motion);
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void setLaunch(const VxVector4& at) { mLaunch = at; }

    // Category 0 Fint, 1 big, 2 giant (others launch no Fint).
    void start(s32 category, s32 count, s32 bigCount, s32 giantCount, s32 diceCount, const VxVector4& target,
               rEffectList* hit, rEffectList* trail);
    bool landedPlain();
    bool landedBig();
    bool landedGiant();
    bool landedDie();
    bool landedFirstBounce();
    bool lastLanded() const;
    s32 grade() const { return mCount >= 1 || mCategory == 1 || mCategory == 2 ? 2 : 1; }
    bool isActive() const { return mActive != 0; }
    // Whether a catch is held.
    bool hasCatch() const;
    void clear();
    void release();

    uQelMiniGame3FishBase* getUnit(s32 i) const;
    s32 getCategory() const { return mCategory; }

private:
    template <class F>
    bool takeOver(s32 n, F take);

    UnitLink mUnit[kUnits];
    rModel* mpFintModel = nullptr;
    rMotionList* mpFintMotion = nullptr;
    rModel* mpDiceModel = nullptr;
    rMotionList* mpDiceMotion = nullptr;
    cQelMiniGameSound* mpSound = nullptr;
    VxVector4 mLaunch{};
    s32 mCategory = CATEGORY_IDLE;
    s32 mCount = 0;
    s32 mBigCount = 0;
    s32 mGiantCount = 0;
    s32 mDiceCount = 0;
    u8 mActive = 0;
};
