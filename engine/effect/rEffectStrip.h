#pragma once
// An effect strip ("efs"): emitter geometry made of parts, each a list of
// 32-byte vertices (position, four joint palette indices, normal, four
// weight bytes) and 8-byte triangles (three u16 vertex indices). Particles
// start on a vertex, an edge, a curve through vertices or a triangle, or
// follow a path through them; the sampling operations below turn (part,
// elements, parameters) into a position and a normal, in strip space or
// attached to a model (rigidly on one joint, or skinned over up to four).
//
// File: magic "EFS\0", version 0x20080912, u32 buffer size n, a reserved
// word, u32 part, joint, total vertex and total index counts, then the n
// bytes of the parameter buffer: a table of u32 part offsets, each part a
// u32 vertex count V, u32 triangle count F, V vertices, F triangles. The
// load checks every part and triangle against the buffer, so sampling
// never reads outside it; a file that fails is refused and the resource
// keeps what it held.
//
// Sampling only reads and may run on any thread once loaded. An index
// beyond the parts, the part's vertices or triangles answers zero vectors
// and false; a joint beyond the model's joints is not used.

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

// The cubic through four points at parameters 0, 1, 2 and 3.
struct CubicCurve {
    VxVector4 c0, c1, c2, c3;
    // Fills the coefficients from P0 to P3 (their w is ignored; w of every
    // coefficient is 0).
    void setPoints(const VxVector4& p0, const VxVector4& p1, const VxVector4& p2, const VxVector4& p3);
    // ((c3 u + c2) u + c1) u + c0.
    VxVector4 evaluate(f32 u) const;
};

class uModel;

// What the attached sampling forms read of a model unit and its resource:
// the unit's matrices and the resource's skin tables, filled for the
// duration of a sampling call (fromModel, or by hand).
struct EffectStripModel {
    u32 mJointNum = 0;
    // Joint i's world matrix lies at mpJointWorld + i * mJointStride bytes.
    const VxMatrix* mpJointWorld = nullptr;
    u32 mJointStride = sizeof(VxMatrix);
    const VxMatrix* mpSkinBase = nullptr;  // mJointNum skin base matrices (null: not skinnable)
    const u8* mpJointTable = nullptr;  // 256: joint number -> joint index, 255 = none
    const u8* mpPalette = nullptr;  // 256: vertex joint index -> joint index
    VxMatrix mUnitWorld = vxIdentity();  // the unit's own world matrix
    VxVector4 mBoxMin{0.0f, 0.0f, 0.0f, 0.0f};
    f32 mExtent = 1.0f;  // largest side of the model's box

    const VxMatrix& jointWorld(u32 i) const {
        return *reinterpret_cast<const VxMatrix*>(reinterpret_cast<const u8*>(mpJointWorld) + size_t{i} * mJointStride);
    }
    // The view of a model unit: its joints' world matrices and its own, and
    // its resource's joint-number table, joint palette table, skin base
    // matrices and box. False (nothing filled) without a model resource.
    bool fromModel(uModel* model);
};

class rEffectStrip : public cResource {
    VX_DTI_DECLARE(rEffectStrip)

public:
    static constexpr u32 kMagic = 0x00534645;  // "EFS\0"
    static constexpr u32 kVersion = 0x20080912;
    static constexpr u32 kHeaderSize = 32;
    static constexpr u32 kVertexSize = 32;
    static constexpr u32 kTriangleSize = 8;

    rEffectStrip();
    ~rEffectStrip() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "efs"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    // A zero-filled buffer of n bytes in place of the old one, and with a
    // header (32 file bytes) its four counts; false for 0 bytes or on
    // exhaustion (the old buffer then stays).
    bool allocParamBuffer(u32 size, const u8* header = nullptr);

    const u8* getParamBuffer() const { return mpParamBuff; }
    u8* getParamBuffer() { return mpParamBuff; }
    u32 getVertexCount(u32 part) const;
    u32 getTriangleCount(u32 part) const;

    // ---- Sampling. s: emitter scale; model: null for strip space; joint:
    // its low byte is the joint number; origin: added before the joint's
    // matrix. The attached forms answer true for a world-space result. ----
    bool getVertex(u32 part, u32 i, const VxVector4& s, const EffectStripModel* model, u32 joint,
                   const VxVector4& origin, VxVector4* pos, VxVector4* normal) const;
    bool getVertexLocal(u32 part, u32 i, const VxVector4& s, VxVector4* pos, VxVector4* normal) const;
    bool getVertexPosition(u32 part, u32 i, const VxVector4& s, const EffectStripModel* model, u32 joint,
                           VxVector4* pos) const;
    bool gatherVertices(u32 part, const u16* list, u32 n, const VxVector4& s, const EffectStripModel* model, u32 joint,
                        const VxVector4& origin, VxVector4* pos, VxVector4* normal) const;
    bool gatherVerticesLocal(u32 part, const u16* list, u32 n, const VxVector4& s, VxVector4* pos,
                             VxVector4* normal) const;
    bool gatherVertexPositions(u32 part, const u16* list, u32 n, const VxVector4& s, const EffectStripModel* model,
                               u32 joint, VxVector4* pos) const;
    bool transformPartPositions(u32 part, const VxVector4& s, const EffectStripModel* model, u32 joint,
                                VxVector4* out) const;
    bool sampleTriangle(u32 part, u32 f, f32 a, f32 b, f32 c, const VxVector4& s, const EffectStripModel* model,
                        u32 joint, const VxVector4& origin, VxVector4* pos, VxVector4* normal) const;
    bool sampleTriangleLocal(u32 part, u32 f, f32 a, f32 b, f32 c, const VxVector4& s, VxVector4* pos,
                             VxVector4* normal) const;
    bool sampleLinear(u32 part, u32 i0, u32 i1, f32 t, const VxVector4& s, const EffectStripModel* model, u32 joint,
                      const VxVector4& origin, VxVector4* pos, VxVector4* normal) const;
    bool sampleLinearLocal(u32 part, u32 i0, u32 i1, f32 t, const VxVector4& s, VxVector4* pos,
                           VxVector4* normal) const;
    bool sampleLinearPosition(u32 part, u32 i0, u32 i1, f32 t, const VxVector4& s, const EffectStripModel* model,
                              u32 joint, VxVector4* pos) const;
    bool sampleHermite(u32 part, u32 i0, u32 i1, u32 i2, f32 t, const VxVector4& s, const EffectStripModel* model,
                       u32 joint, const VxVector4& origin, VxVector4* pos, VxVector4* normal) const;
    bool sampleHermiteLocal(u32 part, u32 i0, u32 i1, u32 i2, f32 t, const VxVector4& s, VxVector4* pos,
                            VxVector4* normal) const;
    bool sampleHermitePosition(u32 part, u32 i0, u32 i1, u32 i2, f32 t, const VxVector4& s,
                               const EffectStripModel* model, u32 joint, VxVector4* pos) const;
    bool sampleCubic(u32 part, const u32 idx[4], u32 k, f32 t, const VxVector4& s, const EffectStripModel* model,
                     u32 joint, const VxVector4& origin, VxVector4* pos, VxVector4* normal) const;
    bool sampleCubicLocal(u32 part, const u32 idx[4], u32 k, f32 t, const VxVector4& s, VxVector4* pos,
                          VxVector4* normal) const;
    bool sampleCubicPosition(u32 part, const u32 idx[4], u32 k, f32 t, const VxVector4& s,
                             const EffectStripModel* model, u32 joint, VxVector4* pos) const;

    // The skin matrix of one vertex record (32 bytes) on the model, scaled.
    VxMatrix computeSkinMatrix(const u8* vertex, const EffectStripModel& model, const VxVector4& s) const;

    u32 mParamBuffSize = 0;
    u32 mPartsNum = 0;
    u32 mJointNum = 0;
    u32 mTotalVertexNum = 0;
    u32 mTotalIndexNum = 0;

private:
    struct Placer;
    // The part's first byte, or null for a part beyond the table.
    const u8* findPart(u32 part) const;
    bool validate(const u8* buffer, u32 size, u32 parts) const;
    template <u32 N, class Fn>
    bool sampleN(u32 part, const u32 (&idx)[N], const VxVector4& s, const EffectStripModel* model, u32 joint,
                 const VxVector4* origin, VxVector4* pos, VxVector4* normal, Fn combine) const;

    u8* mpParamBuff = nullptr;
};
