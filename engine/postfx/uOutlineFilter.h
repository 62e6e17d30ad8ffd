#pragma once
// The outline filter: outlines around scene objects, one of three ways. The
// geometry outline (type 1) draws the units of draw-mode bit 12 again with
// the face winding inverted, so their enlarged back faces show as a rim;
// the direct outline (type 2) is one screen pass over the scene colour
// reading the object IDs; the image outline (types 3 to 5) turns the ID and
// depth buffers into a mask through up to four edge detectors, runs the
// mask through an optional filter chain at full or half size and lays it
// over the scene with up to four colours and a distance fade.
//
// The work targets are made by the setter of "mOutlineType" (frame
// thread); draw runs in the unit manager's draw pass with the thread's
// context.

#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

namespace nDraw {
class Texture;
}

class uOutlineFilter : public uFilter {
    VX_DTI_DECLARE(uOutlineFilter)

public:
    static constexpr u32 kDetectorNum = 4;
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
    // Shader objects.
    static constexpr u32 OBJ_FADE = 1620, OBJ_DETECTOR0 = 1625, OBJ_COMPOSITE_VARIANT = 1632, OBJ_IMAGE_VARIANT = 1639,
                         OBJ_PASS_VARIANT = 1196, OBJ_INPUT_SAMPLER = 511, OBJ_COMPOSITE_STATE = 1615;
    static constexpr u32 OBJ_INPUT_A = 790, OBJ_INPUT_B = 792, OBJ_INPUT_C = 811, OBJ_INPUT_D = 812;
    static constexpr u32 OBJ_CONSTANTS = 579, OBJ_WEIGHTS = 580;
    static constexpr u32 OBJ_BLEND = 371, OBJ_DEPTH = 422, OBJ_RASTER = 431;
    static constexpr u16 kOutlineDrawMode = 0x1000;

    // One edge detector: its kind (0 off, 1 IDs, 2 and 3 depth, 4 hull),
    // object-ID range and depth range.
    class Detector : public VxObject {
        VX_DTI_DECLARE(Detector)

    public:
        void registerProperties(VxPropertyList* list) override;

        s32 mType = 0;
        u32 mIDStart = 0;
        u32 mIDEnd = 255;
        f32 mDepthStart = 0.0f;
        f32 mDepthEnd = 300.0f;
        f32 mDepthBias = 0.01f;
    };

    uOutlineFilter();
    ~uOutlineFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;

    s32 getOutlineType() const { return mOutlineType; }
    // Re-makes the work targets when the type changes (types 3 to 5 have
    // them).
    void setOutlineType(s32 value);

    s32 mOutlineType = 0;
    s32 mFilterType = 0;
    Detector mDetector[kDetectorNum];
    s32 mCompositeType = 0;
    u32 mFilterLevel = 0;
    bool mMultiColor = false;
    VxVector4 mColor[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    bool mFadeEnable = false;
    f32 mFadeStart = 0.0f;
    f32 mFadeEnd = 10000.0f;
    f32 mFadeLimite = 0.0f;
    f32 mGeometryThick = 2.0f;
    bool mGeometryIDTest = false;
    nDraw::Texture* mpTemp1 = nullptr;
    nDraw::Texture* mpTemp2 = nullptr;
    nDraw::Texture* mpTempMini1 = nullptr;
    nDraw::Texture* mpTempMini2 = nullptr;

private:
    void releaseTargets();
    void drawGeometry(cDraw* draw);
    void drawDirect(cDraw* draw, const f32 weights[8]);
    void drawImage(cDraw* draw, const f32 weights[8]);
};
