#pragma once
// A second-generation grass field in a scene. It registers with the grass
// system at startup, keeps the field's fade range and the per-setting
// shading constants up to date every frame, holds a point-map reference
// while it is drawn in the shadow passes without drawing itself there, and
// for fields in online mode keeps a cache of 24 blade sets whose
// generation it advances by a budget of attempts per frame.
//
// The grass system must exist before the unit starts. move and movePassC
// run on the unit passes; the draw pass hands out cache entries.

#include "engine/math/VxCurve.h"
#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"
#include "engine/world/rGrass.h"
#include "engine/world/rGrass2.h"

class cDraw;
class cResource;

class uGrass2 : public cUnit {
    VX_DTI_DECLARE(uGrass2)

public:
    static constexpr u32 kSettingBlock = 0x2e7;
    static constexpr u32 kSettingsPerChannel = 8;

    // Blade sets of the clusters an online field draws, recycled least
    // recently used first.
    class cBladeCache {
    public:
        static constexpr u32 kEntries = 24;

        cBladeCache();

        // The cluster's blade set: its own entry (stamped), or the entry at
        // the next-victim position, reset and given to the cluster; null
        // when every entry was handed out since the last sortByUse.
        rGrass2::cBladeSet* acquire(rGrass2::cCluster* cluster);
        // Entries by last use, most recent first; the next miss takes the
        // last one.
        void sortByUse();
        void resetAll();

        struct Entry {
            rGrass2::cBladeSet mBladeSet;
            rGrass2::cCluster* mpOwner = nullptr;
            u32 mStamp = 0;
        };
        u32 mNextVictim = kEntries - 1;
        u32 mUseCounter = 1;
        Entry mEntries[kEntries];
        Entry* mpOrder[kEntries];
        u32 mHandedOut = 0;
    };

    // Draw mode 1.
    uGrass2();
    ~uGrass2() override;

    void registerProperties(VxPropertyList* list) override;
    // Registers with the grass system.
    void startup() override;
    // Fade range, setting constants and the cache's generation budget.
    void move() override;
    // The point-map reference follows the shadow draw modes.
    void movePassC() override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& origin) override;
    // The field's cells in the main pass or, when the unit draws itself in
    // the shadow passes, in the shadow pass; nothing while the grass system
    // has the second generation disabled.
    void draw(cDraw* draw) override;
    // The blades as points into the grass system's point map (for the
    // grass receivers).
    void drawPointMap(cDraw* draw);

    // One selected cell of a pass.
    struct CellRecord {
        u32 mDetail;
        f32 mShare;
        u32 mSortKey;
        const rGrass2::cCell* mpCell;
        nDraw::VertexBuffer* mpVertexBuffer;
    };
    static constexpr u32 kMaxCells = 512;
    // Fills the list with the visible, faded and detailed cells of the
    // current view; their number.
    u32 collectCells(cDraw* draw, CellRecord* list);
    // The distance from the eye to a box: to its centre, less its half
    // extent projected on the line of sight.
    static f32 boxDistance(const f32* eye, const VxVector4& min, const VxVector4& max);

    rGrass2* getGrass() const { return mpGrass; }
    // References the field and makes fresh constant blocks for the settings
    // of every channel it has a setting list for.
    void setGrass(rGrass2* grass);
    // The constant block of a (channel, setting), or null.
    f32* getSettingBlock(u32 channel, u32 setting) const { return mpSettingBlock[channel][setting]; }

    u32 mOneFrameTrial = 100;
    f32 mCacheBeginDistance = 400000.0f;
    bool mDebug = false;
    bool mPopping = true;
    bool mHoldPointMap = false;
    bool mForcedFade = false;
    bool mSH = false;
    bool mBillboardMode = false;
    bool mZPrepassEnable = false;
    f32 mFadeBeginDistance = 1000.0f;
    f32 mFadeEndDistance = 40000.0f;
    u32 mMaxLightNum = 4;
    u32 mLightGroup = 1;
    u32 mWindGroup = 1;
    u32 mTextureQuality = 0;
    f32 mVisiblePercent = 1.0f;
    f32 mNearClipDistance = 100.0f;
    f32 AmbientOcclusionScale = 0.0f;
    f32 AmbientOcclusionOffset = 1.0f;
    f32 LightMapScale = 0.0f;
    f32 LightMapOffset = 0.25f;
    f32 mFadeBias = 0.0f;
    f32 mFadeScale = 0.0f;
    f32 mFadeBegin = 0.0f;
    f32 mFadeEnd = 0.0f;
    VxVector4 mColorTweak{1.0f, 1.0f, 1.0f, 1.0f};
    VxHermiteCurve mFadeCurve;
    u32 mRenderMode = 9;
    u32 mPCFType = 4;
    VxVector4 mOriginShift{0.0f, 0.0f, 0.0f, 0.0f};
    cBladeCache mBladeCache;

private:
    void setSharedState(cDraw* draw) const;
    void setDrawState(cDraw* draw) const;
    // The colour pass and the shadow pass of the field; both draw the
    // cells through drawCells.
    void drawMainPass(cDraw* draw);
    void drawShadowPass(cDraw* draw);
    // The cell draw loop of either pass (basis: the billboard basis of the
    // main pass).
    void drawCells(cDraw* draw, bool main, const VxMatrix& basis);
    // The camera-facing corners of a setting's blades for the main pass
    // (parameter 0x2e8); null without frame memory.
    static f32* makeBillboardBlock(cDraw* draw, const rGrass::cSetting& setting, const VxMatrix& basis);
    // The state of the point-map pass.
    void setPointMapState(cDraw* draw) const;
    void updateFade();
    static f32* makeSettingBlock();
    cResource* getGrassProperty() const;
    void setGrassProperty(cResource* const* grass);

    rGrass2* mpGrass = nullptr;
    f32* mpSettingBlock[rGrass2::kChannels][kSettingsPerChannel] = {};
};
