#pragma once
// The deform weight map ("dwm" files): what an offline tool prepared for one
// soft body. The set-up values that a soft-body simulation unit copies into
// its own settings, and per level of detail the vertex rest data, weights and
// relaxation groups as 32 x N float textures plus the vertex buffer that the
// deformed model draw binds as its second stream. Also the full-target quad
// that every simulation pass draws.
//
// File (little-endian, no padding): a 136-byte header (magic "DWM\0",
// version 53 in the low byte, the set-up values, the LOD count), then
// max(LOD count, 1) LOD blocks (three count words, fourteen textures of
// N rows, the vertex data with its size), then the stream stride, an extra
// table and the two per-primitive tables.
//
// What the LOD textures hold, texel (column c, row r) being the vertex slot
// 32 r + c (the simulation passes of the soft-body technique read them):
//   init     x the particle's freedom: 0 keeps it on its skinned position,
//            1 lets it move freely (values between blend); y, z, w unused
//   group k  one distance constraint of the slot in relaxation group k:
//            x, y the column and row of the partner slot, z the rest
//            length, w the stiffness (0: no constraint in this group). The
//            tool writes a pair into both slots' texels of the same group
//   skin 0   joint numbers 0-3 (whole numbers)
//   skin 1   x, y, z the rest position in model space; w unused
//   skin 2   joints 4-7 for eight weights: per channel the joint number
//            plus half its weight (weight in [0, 1])
//   skin 3   weights 0-3
//   wind     x the particle's response to the winds (0 none, 1 full),
//            y its sound number for the sound pick (negative: none)
//
// Loading runs on the resource loader's thread; once loaded the resource is
// read only (the soft-body units on the frame and draw threads read it).

#include <memory>
#include <vector>

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

namespace nDraw {
class Texture;
class VertexBuffer;
}  // namespace nDraw

class rDeformWeightMap : public cResource {
    VX_DTI_DECLARE(rDeformWeightMap)

public:
    static constexpr u32 kMagic = 0x004D5744;  // "DWM\0"
    static constexpr u8 kVersion = 53;
    static constexpr u32 kHeaderSize = 136;
    static constexpr u32 kWidth = 32;  // texels per row of every LOD texture
    static constexpr u32 kGroupNum = 8;
    static constexpr u32 kSkinNum = 4;
    // Rows a texture can have (the renderer's height field).
    static constexpr u32 kMaxRows = 0x3FFF;
    // Texture format codes of the LOD textures.
    static constexpr u32 kFormatHalf = 2;  // four 16-bit floats, 256 bytes a row
    static constexpr u32 kFormatFloat = 1;  // four 32-bit floats, 512 bytes a row

    struct Lod {
        Lod() = default;
        ~Lod();
        Lod(const Lod&) = delete;
        Lod& operator=(const Lod&) = delete;

        u32 mSimCount = 0;  // first count word
        u32 mRowNum = 0;
        u32 mWindCount = 0;  // second count word
        nDraw::Texture* mpInitTex = nullptr;
        nDraw::Texture* mpGroupTex[kGroupNum] = {};
        nDraw::Texture* mpSkinTex[kSkinNum] = {};
        nDraw::Texture* mpWindTex = nullptr;
        nDraw::VertexBuffer* mpVertexBuffer = nullptr;
    };

    rDeformWeightMap();
    ~rDeformWeightMap() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "dwm"; }
    // False for another magic or version, and for a file whose counts do
    // not fit the data that follows them or the renderer's limits; the
    // resource is then empty (its set-up values keep what they held).
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    // The LOD records: max(mLodNum, 1) of them after a load, none before.
    u32 getLodRecordNum() const { return static_cast<u32>(mLods.size()); }
    Lod* getLod(u32 i) const { return i < mLods.size() ? mLods[i].get() : nullptr; }
    // Entry i of the primitive tables, 0 past their end.
    u32 getPrimDeform(u32 i) const { return i < mPrimDeform.size() ? mPrimDeform[i] : 0; }
    u32 getPrimOffset(u32 i) const { return i < mPrimOffset.size() ? mPrimOffset[i] : 0; }

    // Format code of texture t of a LOD block in file order (0 init, 1-8
    // groups, 9-12 skin, 13 wind).
    static u32 textureFormat(u32 t);

    std::vector<std::unique_ptr<Lod>> mLods;
    nDraw::VertexBuffer* mpQuadVB = nullptr;
    u32 mLodNum = 0;
    std::vector<u32> mExtraTable;
    u32 mStreamStride = 0;
    std::vector<u32> mPrimDeform;
    std::vector<u32> mPrimOffset;
    u32 mPrimNum = 0;
    u32 mMagic = kMagic;
    u8 mVersion = kVersion;

    // Set-up values, named after the soft-body settings they fill.
    bool mGrassWind = false;
    bool mDetailedWind = false;
    bool mPseudoWind = false;
    f32 mWindScalePoint = 80.0f;
    f32 mWindScaleDirection = 10.0f;
    bool mNCollision = false;
    f32 mNCGlobalWeight = 0.0f;
    bool mImageSpaceCollision = false;
    bool mReservedFlag = false;  // stored and written back, read by nothing
    bool mScrCollision = false;
    u32 mSbcType = 0x7FFFFFFF;
    u32 mSbcFilter = 0x3FFFFFFF;
    bool mColliderCollision = false;
    u32 mColliderType = 1;
    u32 mColliderFilter = 0x3FFFFFFF;
    f32 mVtxColSize = 3.0f;
    f32 mAvoidZFight = 1.0f;
    bool mResetRestart = true;
    bool mSimCulling = true;
    f32 mAlpha = 1.0f;
    u32 mMaxIterate = 1;
    VxVector4 mGravity{0.0f, -980.0f, 0.0f, 0.0f};
    f32 mWeightOffset = 0.0f;
    f32 mWorldCoeffTrans = 1.0f;
    f32 mWorldCoeffRot = 1.0f;
    s32 BaseJointNo = -1;
    u32 mWindGroupMask = 0xFFFFFFFF;
    f32 mSoundThreashold = 100.0f;
    bool mLocalOnly = false;
};
