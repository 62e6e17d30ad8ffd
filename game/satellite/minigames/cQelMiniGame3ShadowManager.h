#pragma once
// What swims under one fishing spot of minigame 3: none, one, two or three
// Fint shadows, an item shadow or a giant shadow, by the spot's kind from
// the payout object's draw; also lets a giant shadow pass by as an
// announcement. Frame thread only.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigameObject.h"

class cQelMiniGameSound;
class rModel;
class rMotionList;
class uQelMiniGame3ShadowFish;

class cQelMiniGame3ShadowManager : public cQelMinigameObject {
    VX_DTI_DECLARE(cQelMiniGame3ShadowManager)

public:
    static constexpr s32 kShadows = 4;

    cQelMiniGame3ShadowManager() = default;
    ~cQelMiniGame3ShadowManager() override;
    cQelMiniGame3ShadowManager(const cQelMiniGame3ShadowManager&) = delete;
    cQelMiniGame3ShadowManager& operator=(const cQelMiniGame3ShadowManager&) = delete;

    void setModels(rModel* model, rMotionList* motion);
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void setCentre(const VxVector4& centre) { mCentre = centre; }

    // A visible manager keeps its shadows when the kind has not changed.
    void setKind(s32 kind, s32 count, s32 bigCount, s32 giantCount);
    void setEmpty() { setKind(2, 1, 0, 0); }
    s32 category() const;
    s32 count() const { return mKind >= 2 && mKind <= 7 ? mCount : 1; }
    s32 bigCount() const { return mKind == 6 ? mBigCount : 0; }
    s32 giantCount() const { return mKind == 7 ? mGiantCount : 0; }
    s32 getKind() const { return mKind; }
    bool allReady() const;
    bool hasShadow() const;
    void setVisible(bool on);
    void bite();
    void passGiant();
    void clear();
    void release();

    uQelMiniGame3ShadowFish* getShadow(s32 i) const;

private:
    uQelMiniGame3ShadowFish* add(s32 slot, uQelMiniGame3ShadowFish* shadow, s32 state, f32 angle);

    UnitLink mShadow[kShadows];
    rModel* mpModel = nullptr;
    rMotionList* mpMotion = nullptr;
    cQelMiniGameSound* mpSound = nullptr;
    VxVector4 mCentre{};
    s32 mKind = 0;
    s32 mCount = 0;
    s32 mBigCount = 0;
    s32 mGiantCount = 0;
    u8 mHidden = 0;
};
