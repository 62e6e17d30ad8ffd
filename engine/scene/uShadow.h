#pragma once
// Shadow and shadow-region units as the scene system sees them: what it
// reads to pick the shadows a draw receives, and the operations it calls.
// The shadow kinds themselves come with the shadow drawing code. Frame
// thread for the fields; the operations run on the recording threads.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class cDraw;
class cLightVolumeShape;
struct VxOBB;
namespace nDraw {
class Texture;
}

class uShadow : public cUnit {
    VX_DTI_DECLARE(uShadow)

public:
    // Registers with the scene system; leaves it when gone.
    uShadow();
    ~uShadow() override;

    // Kind codes.
    enum : u32 { KIND_LIGHT_SPACE = 0, KIND_STABLE = 1, KIND_UNIFORM = 2, KIND_SPOT = 3, KIND_POINT = 4 };
    // The constant slot the occlusion query's unit-mesh transform goes to.
    static constexpr u32 kQueryTransformSlot = 353;

    // Kind 4, value 0.
    void getSortKey(u32* sortClass, u32* sortValue) override;
    // Gives the caster key back, then kills as any unit.
    void kill() override;

    // ---- What the shadow system asks ----
    virtual u32 getShadowKind() const { return mShadowKind; }
    // An oriented box of the light volume; false when the kind has none.
    virtual bool getOcclusionBox(VxOBB* box);
    // The embedded light-volume shape, or null (also while unmanaged).
    virtual const cLightVolumeShape* getVolumeShape() const { return nullptr; }
    // Takes what the shadow system lends for one viewport: maps, size,
    // type, cache pair, attenuation and draw permission; for viewport 0
    // also checks the caster hash of a cached shadow.
    virtual void fetchViewAssignment(u32 view);
    // 0 invalidates the map cache at once; n > 0 lets it expire n frames
    // later unless an expiry is already pending.
    void invalidateMapCache(u32 n) { setCacheExpiry(n); }
    void setCacheExpiry(u32 n);
    // Releases every texture the shadow holds.
    void releaseTargets();

    // The directional kinds' light following: drops a target light that is
    // no longer new or active and, while following is on and the target is
    // an infinite light, copies its direction into `lightDir`.
    void followTargetLight(VxVector4* lightDir);
    cUnit* getTargetLight() const { return mTargetLight.get(); }
    void setTargetLight(cUnit* unit) { mTargetLight = unit; }
    bool mTargetLightEnable = false;

    // Whether the shadow falls on a sphere (centre, radius in w).
    virtual bool covers(const VxVector4& sphere);
    // Sets the draw up to receive this shadow.
    virtual void setupShadowReceiving(cDraw* draw, u32 a, u32 b);
    // Binds this shadow to receiving slot 0-3 of the draw.
    virtual void bindShadowSlot(cDraw* draw, u32 slot);
    // Whether the shadow is cast onto the object.
    virtual bool accepts(cUnit* object);

    // Clears receiving slot 0-3 of the draw: the shadow drawing code puts
    // its clearer here; without one nothing is bound to clear.
    using SlotClearer = void (*)(cDraw* draw, u32 slot);
    static void clearShadowSlot(cDraw* draw, u32 slot);
    static void setSlotClearer(SlotClearer clearer) { sSlotClearer = clearer; }

    // 0 or 1 for the shadows a model can receive several of.
    u32 mShadowId = 0;
    u8 mDisable = 0;
    // Lower first among the shadows of one id.
    u32 mSortValue = 0;

    nDraw::Texture* mpDepthMap = nullptr;
    nDraw::Texture* mpTempTexture = nullptr;
    nDraw::Texture* mpDepthStencil = nullptr;
    nDraw::Texture* mpCacheMap = nullptr;
    nDraw::Texture* mpCacheDepthStencil = nullptr;
    // Far extent of the shadow view; distance the light view starts behind
    // its focus.
    f32 mShadowViewDistance = 8192.0f;
    f32 mBackforwardViewDistance = 4000.0f;
    // Half width and half height of the uniform kind's shadowed area.
    VxVector4 mShadowViewSize = {1000.0f, 1000.0f, 0.0f, 0.0f};
    u32 mShadowKind = KIND_LIGHT_SPACE;
    u32 mShadowMapType = 0;
    u32 mMapSize = 512;
    bool mDrawEnable = true;
    f32 mShadowAttn = 1.0f;
    u32 mShadowGroup = 0;
    // 0 unmanaged, 1 draw permission from the shadow system, 2 maps too.
    u32 mManagedType = 0;
    f32 mPriorityBias = 0.0f;
    // Unique among live shadows, low 6 bits zero.
    u32 mCasterKey = 0;
    bool mCacheValid = false;
    bool mShadowMapCacheEnable = false;
    bool mDrawnInView = false;
    // 0 none, 1 cached, n > 1 cached and expiring.
    u32 mCacheCounter = 0;
    s32 mCacheStamp = -1;

protected:
    UnitLink mTargetLight;

private:
    static SlotClearer sSlotClearer;
};

class uShadowRegion : public cUnit {
    VX_DTI_DECLARE(uShadowRegion)

public:
    uShadowRegion();
    ~uShadowRegion() override;

    // Kind 2, value 0.
    void getSortKey(u32* sortClass, u32* sortValue) override;
    bool getBoundingSphere(VxVector4* sphere) override;
    void registerProperties(VxPropertyList* list) override;

    // How much the region shades a sphere (centre, radius in w): its
    // attenuation at the object.
    virtual f32 getShadowFactor(const VxVector4& sphere) { return getAttenuation(sphere); }
    // The region's strength (times mIntensity) at an object sphere; 0 here.
    virtual f32 getAttenuation(const VxVector4& sphere);

    u32 getShadowGroup() const { return mShadowGroup; }
    void setShadowGroup(u32 group) { mShadowGroup = static_cast<u16>(group); }
    u32 getAttr() const { return mAttr; }
    void setAttr(u32 attr) { mAttr = static_cast<u16>(attr); }
    cUnit* getParent() const { return mParent.get(); }
    void setParent(cUnit* unit) { mParent = unit; }

    // 0 feeds shadow group 0, any other value group 1.
    u16 mShadowGroup = 0;
    u16 mAttr = 0;
    f32 mIntensity = 1.0f;
    s32 mParentNo = -1;
    // Rewritten at every update: the bounding box and sphere.
    VxVector4 mBoundsMin = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mBoundsMax = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mSphere = {0.0f, 0.0f, 0.0f, 1.0f};

protected:
    // The world matrix `number` of a unit, or null when it has none.
    static const VxMatrix* worldMatrixOf(cUnit* unit, s32 number);
    // Clears a link whose unit is neither new nor active.
    static void dropDead(UnitLink& link);
    // Bounds and sphere from a centre and a radius.
    void setSphereBounds(const VxVector4& centre, f32 radius);

    UnitLink mParent;
};
