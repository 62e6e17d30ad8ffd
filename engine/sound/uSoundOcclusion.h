#pragma once
// The sound occlusion zone: a layout of walls (panel shapes) with an
// attenuation rate each. It answers by what factor a sound is attenuated
// for a listener because the straight line between them crosses walls;
// openings are panels of higher priority in their wall's hollow group, and
// near a panel's edges the attenuation fades. Plays nothing.
//
// Frame thread (the unit passes and the sound system's position
// callbacks).

#include <memory>
#include <vector>

#include "engine/sound/uSoundZoneBase.h"

namespace nSoundOcclusion {

class cCategory : public nSoundZoneBase::cSoundZoneContents {
    VX_DTI_DECLARE(cCategory)

public:
    cCategory() { setCategoryName("SoundOcclusion"); }
};

class cBaseContents : public cCategory {
    VX_DTI_DECLARE(cBaseContents)

public:
    enum Option : u32 { OPTION_MOVING = 1u << 0, OPTION_INVERTED_FADE = 1u << 1 };
    enum Line : u32 { LINE_01, LINE_03, LINE_12, LINE_23, LINE_COUNT };
    cBaseContents();
    void registerProperties(VxPropertyList* list) override;

    u32 mOption = 0;
    s16 mHollowID = -1;
    s16 mHollowPriority = 0;
    f32 mVolumeRate = 1.0f;
    f32 mLine[LINE_COUNT] = {};  // fade widths along the panel's edges
};

class cFreeWorkContents : public cCategory {
    VX_DTI_DECLARE(cFreeWorkContents)

public:
    cFreeWorkContents() { mName = "FreeWork"; }
    void registerProperties(VxPropertyList* list) override;
    s32 mFreeWork[4] = {};
};

}  // namespace nSoundOcclusion

class cSoundOcclusionLayoutInfo : public cSoundLayoutInfo {
    VX_DTI_DECLARE(cSoundOcclusionLayoutInfo)

public:
    enum UseType : u32 { USE_NONE = 0, USE_STATIC = 1, USE_MOVING = 2 };
    cSoundOcclusionLayoutInfo() = default;
    void registerProperties(VxPropertyList* list) override;
    void setupContents(nZone::cLayoutElement* element) override;
    s32 getContentsIndex(s32 category) const override;

    u32 mUseType = USE_NONE;
    u16 mBoundingBoxIndex = 0;
    s16 mHollowManagerIndex = -1;
    s32 mContentsIndex[2] = {-1, -1};
};

class cSoundOcclusionListener : public cSoundZoneListener {
    VX_DTI_DECLARE(cSoundOcclusionListener)

public:
    cSoundOcclusionListener() = default;
};

class uSoundOcclusion : public uSoundZoneBase {
    VX_DTI_DECLARE(uSoundOcclusion)

public:
    class cOcclusionGroupManager : public uSoundZoneBase::cGroupManager {
        VX_DTI_DECLARE(cOcclusionGroupManager)

    public:
        cOcclusionGroupManager() = default;
    };
    // The elements sharing one hollow id (a wall and its openings), highest
    // priority first.
    class cHollowManager : public VxObject {
        VX_DTI_DECLARE(cHollowManager)

    public:
        cHollowManager() = default;
        void registerProperties(VxPropertyList* list) override;
        u32 getIndexArrayNum() const { return static_cast<u32>(mIndex.size()); }
        u32 getIndex(u32 i) const { return i < mIndex.size() ? mIndex[i] : 0u; }

        s16 mHollowId = -1;
        std::vector<u32> mIndex;  // element indices
    };
    // One box of the broad phase: one or two panels.
    struct Box {
        s32 mFirst = -1;
        s32 mSecond = -1;
        VxVector4 mMin{0.0f, 0.0f, 0.0f, 0.0f};
        VxVector4 mMax{0.0f, 0.0f, 0.0f, 0.0f};
    };
    // The broad phase: the boxes of the static panels (set 0) and of the
    // panels that follow the parent joint (set 1).
    class cBoundingBox : public VxObject {
        VX_DTI_DECLARE(cBoundingBox)

    public:
        cBoundingBox() = default;
        std::vector<Box> mBoxes[2];
    };
    static constexpr f32 kPairDistanceSq = 9000000.0f;  // 3000 units

    uSoundOcclusion() = default;
    void registerProperties(VxPropertyList* list) override;
    void setZoneResource(rZone* zone) override;
    // The zone frame without a query: the moving panels follow the parent
    // joint, and their boxes are built again unless the zone system's
    // space division is used.
    void move() override;
    const VxDTI* getGroupManagerDTI() const override { return &cOcclusionGroupManager::DTI; }
    cSoundZoneListener* getZoneListener() override { return &mZoneListener; }

    // The attenuation in (0, 1] for a listener at `listener` and a sound at
    // `sound`, both in world coordinates.
    f32 getOcclusionFactor(const VxVector4& listener, const VxVector4& sound);

    const std::vector<Box>& getBoxes(u32 set) const { return mBoundingBox.mBoxes[set & 1]; }
    u32 getHollowManagerNum() const { return static_cast<u32>(mHollowManagers.size()); }
    cHollowManager* getHollowManager(u32 i) const {
        return i < mHollowManagers.size() ? mHollowManagers[i].get() : nullptr;
    }

    cSoundOcclusionListener mZoneListener;
    bool mIsUseZoneSystemSpaceDivision = true;

protected:
    cSoundLayoutInfo* createLayoutInfo() override { return new cSoundOcclusionLayoutInfo(); }

private:
    void classify();
    void buildBoxes(u32 set);
    void buildHollowManagers();
    f32 pass(u32 set, const VxLineSegment& segment);

    cBoundingBox mBoundingBox;
    std::vector<std::unique_ptr<cHollowManager>> mHollowManagers;
};
