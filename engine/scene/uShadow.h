#pragma once
// Shadow and shadow-region units as the scene system sees them: what it
// reads to pick the shadows a draw receives, and the operations it calls.
// The shadow kinds themselves come with the shadow drawing code. Frame
// thread for the fields; the operations run on the recording threads.

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"

class cDraw;

class uShadow : public cUnit {
    VX_DTI_DECLARE(uShadow)

public:
    // Registers with the scene system; leaves it when gone.
    uShadow();
    ~uShadow() override;

    // Kind 4, value 0.
    void getSortKey(u32* sortClass, u32* sortValue) override;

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

    // How much the region shades a sphere (centre, radius in w).
    virtual f32 getShadowFactor(const VxVector4& sphere);

    u16 mShadowGroup = 0;
    VxVector4 mSphere = {0.0f, 0.0f, 0.0f, 1.0f};
};
