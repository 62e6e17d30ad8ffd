#pragma once
// The screen-space ambient occlusion filter: occlusion estimated from the
// scene depth at a short local radius and a long global radius, each at its
// own work scale, smoothed by a two-pass weighted blur and written into one
// of the four groups of the scene's ambient mask (set 10). Optionally the
// depth of back faces sharpens the estimate, and one bounce of indirect
// light sampled the same way over the scene colour is added to set 22.
//
// The work textures are made by the constructor and the setters of
// "mResolution", "UseBackFace" and "IndirectBounce" (frame thread); draw
// runs in the unit manager's draw pass with the thread's own context.

#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

namespace nDraw {
class Texture;
}

class uAmbientOcclusionFilter : public uFilter {
    VX_DTI_DECLARE(uAmbientOcclusionFilter)

public:
    static constexpr u32 kKernelRows = 32;
    static constexpr u32 kBlurTaps = 11;
    static constexpr u32 kIntensityTableWidth = 256;

    // Techniques: the screen pass, the screen program (intensity table and
    // normal halving) and the occlusion program.
    static constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
    static constexpr u32 kScreenTechnique = 0xA583BA86u;
    static constexpr u32 kOcclusionTechnique = 0xD7309AACu;

    // Shader objects the passes bind.
    static constexpr u32 OBJ_PASS_VARIANT = 1196, OBJ_SCREEN_STAGE = 1194, OBJ_SCREEN_COLOUR = 997;
    static constexpr u32 OBJ_BLUR_STAGE = 1895, OBJ_OCCLUSION_STAGE = 2093, OBJ_INPUT_SAMPLER = 511;
    static constexpr u32 OBJ_INPUT_A = 790, OBJ_INPUT_B = 792, OBJ_INTENSITY_TABLE = 901;
    static constexpr u32 OBJ_LOCAL_MAP = 912, OBJ_GLOBAL_MAP = 913, OBJ_NORMAL_MAP = 914, OBJ_HALF_NORMAL_MAP = 915;
    static constexpr u32 OBJ_BACK_DEPTH = 916, OBJ_CLEAR_C = 795, OBJ_CLEAR_D = 796;
    static constexpr u32 OBJ_CLAMP = 510, OBJ_TABLE_PARAM = 638, OBJ_SAMPLING = 681, OBJ_SAMPLING_EXTRA = 682,
                         OBJ_COMPOSITE = 683;
    static constexpr u32 OBJ_BLEND = 371, OBJ_BLEND_BOUNCE = 378, OBJ_BLEND_MASK_GROUP0 = 620;

    // The work scales of each "mResolution": local and global divisors of
    // the render size, and whether the global scale has maps of its own.
    struct Scale {
        u32 local;
        u32 global;
        bool ownGlobal;
    };
    static constexpr u32 kResolutionNum = 5;
    static constexpr Scale kScales[kResolutionNum] = {
        {1, 1, false}, {1, 2, true}, {2, 2, false}, {2, 4, true}, {4, 4, false}};

    uAmbientOcclusionFilter();
    ~uAmbientOcclusionFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;

    // Each re-creates the work textures when the value changes.
    void setResolution(u32 value);
    void setUseBackFace(bool value);
    void setIndirectBounce(bool value);
    u32 getResolution() const { return mResolution; }
    bool getUseBackFace() const { return mUseBackFace; }
    bool getIndirectBounce() const { return mIndirectBounce; }
    // Stores min(value, 32) and rebuilds the kernel.
    void setOccluderNum(u32 value);
    u32 getOccluderNum() const { return mOccluderNum; }

    void releaseTargets();
    // The work textures the current settings call for, at the render size
    // of this moment.
    void rebuildTargets();
    // mOccluderNum directions spiralling over the upper hemisphere (y up).
    void buildKernel();
    // The clamp rectangle, sampling constants and kernel blocks of one
    // scale over rectangle r of a w x h work map.
    void setSamplingParams(cDraw* draw, const s32 r[4], u32 w, u32 h, f32 radius, f32 fallOff);

    nDraw::Texture* mpLocalSpaceMap = nullptr;
    nDraw::Texture* mpGlobalSpaceMap = nullptr;
    nDraw::Texture* mpLocalDepthMap = nullptr;
    nDraw::Texture* mpGlobalDepthMap = nullptr;
    nDraw::Texture* mpLocalNormalMap = nullptr;
    nDraw::Texture* mpGlobalNormalMap = nullptr;
    nDraw::Texture* mpLocalHalfNormalMap = nullptr;
    nDraw::Texture* mpGlobalHalfNormalMap = nullptr;
    nDraw::Texture* mpTempDepthMap = nullptr;
    nDraw::Texture* mpLocalTempMap = nullptr;
    nDraw::Texture* mpGlobalTempMap = nullptr;
    nDraw::Texture* mpIntensityTable = nullptr;
    nDraw::Texture* mpLocalBackDepthMap = nullptr;
    nDraw::Texture* mpGlobalBackDepthMap = nullptr;
    VxVector4 mKernel[kKernelRows] = {};
    f32 mLocalSpaceOccRadius = 10.0f;
    f32 mLocalSpaceFallOff = 1.0f;
    f32 mGlobalSpaceOccRadius = 20.0f;
    f32 mGlobalSpaceFallOff = 1.0f;
    f32 mDistanceDispersion = 2.0f;
    f32 mIntensityDispersion = 5.0f;
    f32 mIntensity = 1.0f;
    bool mIndirectBounce = false;
    f32 mBounceIntensity = 1.0f;
    u32 mOccluderNum = 8;
    u32 mResolution = 3;
    f32 mOccDecayRatio = 2.0f;
    u32 mBlurTapNum = 5;
    bool mUseBackFace = true;
    f32 mMaxRadius = 0.1f;
    u32 mAmbientMaskGroup = 0;

private:
    struct Maps;
    bool hasBackFaces(const cDraw* draw) const;
    void drawIntensityTable(cDraw* draw);
    void drawOcclusionScale(cDraw* draw, bool global, const s32 v[4]);
    void copyLinearDepth(cDraw* draw, nDraw::Texture* target, nDraw::Texture* source);
    void downsampleLinearDepth(cDraw* draw, nDraw::Texture* target, nDraw::Texture* source);
    void drawNormals(cDraw* draw, nDraw::Texture* target, nDraw::Texture* depth);
    void downsampleNormals(cDraw* draw, nDraw::Texture* target, nDraw::Texture* normals);
    void drawOcclusion(cDraw* draw, nDraw::Texture* target, nDraw::Texture* depth, nDraw::Texture* backDepth,
                       nDraw::Texture* normals);
    void blurOcclusion(cDraw* draw, nDraw::Texture* map, nDraw::Texture* temp);
    void drawBounce(cDraw* draw, const s32 v[4]);
    void drawBounceScale(cDraw* draw, bool global, const s32 v[4]);
    // The composites' source size and rectangle for viewport v.
    void compositeSource(const cDraw* draw, const s32 v[4], s32 source[4], s32 size[2]) const;
};
