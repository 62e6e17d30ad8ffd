#pragma once
// One cloud in the world: plays an rCloud shape as up to 16 puffs that
// wait, fade in, stay, fade out and end, drifting with their velocities
// and growing, and kills itself when every puff has ended. A spawning
// cloud control (weakly held) moves it with its wind and scales it; a
// cloud without a control uses scale 1. Frame thread (unit passes).

#include "engine/core/VxRandom.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/uCoord.h"

class cDraw;
class cResource;
class rCloud;
class uCloudControl;

class uCloud : public uCoord {
    VX_DTI_DECLARE(uCloud)

public:
    enum PuffState : u32 { PUFF_WAITING = 0, PUFF_FADING_IN, PUFF_SHOWN, PUFF_FADING_OUT, PUFF_FINISHED };

    struct alignas(16) Puff {
        VxVector4 mPos;
        VxVector4 mVelocity;
        u32 mState;
        f32 mSize;
        f32 mAspect;  // negative: mirrored
        f32 mAlpha;
        u32 mTime;
        u16 mRect[4];
        VxMatrix mWorld;  // oriented mode only
    };

    explicit uCloud(uCloudControl* control = nullptr);
    ~uCloud() override;

    void registerProperties(VxPropertyList* list) override;
    // Ages the puffs and moves them through their states; follows the
    // control's wind; kills the cloud when all puffs have ended.
    void move() override;

    // Records the visible puffs as oriented quads or billboards through
    // the primitive system, shaded with the control's sun and colours and
    // faded out beyond its draw distance.
    void draw(cDraw* draw) override;

    static constexpr u32 kBillboardKind = 0x11, kOrientedKind = 0x12, kTargetSet = 17;
    static constexpr u32 kLightBlockBytes = 80;

    // Rebuilds the puff records from the resource with this cloud's jitter.
    void setupPuffs();

    rCloud* getResource() const { return mpResource; }
    // Takes a reference to the shape (the puffs are not rebuilt).
    void setResource(rCloud* cloud);
    uCloudControl* getControl() const;
    u32 getPuffCount() const { return mPuffCount; }
    const Puff& getPuff(u32 i) const { return mpPuffs[i]; }
    u32 getFinishedCount() const { return mFinishedCount; }
    u32 getMaxTime() const { return mMaxTime; }
    f32 getRadius() const { return mRadius; }

    f32 mTimer = 0.0f;
    bool mStandBy = true;

private:
    cResource* getResourceProperty() const;
    void setResourceProperty(cResource* const* r);
    void freePuffs();
    // The shading block: sun direction, shade ranges, colours, sun levels.
    void writeLightBlock(f32* block) const;

    UnitLink mControl;
    rCloud* mpResource = nullptr;
    Puff* mpPuffs = nullptr;
    VxRandom mRandom;
    u32 mPuffCount = 0;
    u32 mFinishedCount = 0;
    u32 mMaxTime = 0;
    f32 mRadius = 1.0f;
};
