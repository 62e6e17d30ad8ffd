#pragma once
// The lens-flare generator (entry kind 7): every particle is a flare
// source in the world, drawn as a row of screen-space sprites (elements)
// along the line from the source's screen point through the viewport's
// centre. A flare fades near and beyond the viewport's edges, by distance
// and view angle (the block's fade record) and with the particle's own
// brightness. Each element is one textured quad of four 32-byte vertices
// with its own draw record.
//
// Steps run on the thread that updates the effect; draw on one draw worker
// at a time, never during a step.

#include "engine/effect/cParticlePoolGenerator.h"

class cPrim;

struct LensFlareParticle : ParticleRecord {
    // mFlags bit of a live direction track.
    static constexpr u32 DIRECTION_TRACK = 0x200000;

    VxVector4 mLocalDirection[2];
    VxVector4 mWorldDirection[2];
    f32 mFlareIntensity[2];
    f32 mDirectionInput[3];
};

class cParticleGeneratorLensFlare : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorLensFlare)

public:
    static constexpr u32 kElementBase = 288;
    static constexpr u32 kElementBytes = 32;
    static constexpr u32 kFadeRecord = 112;
    // Element flag bits and the command-word bits they set.
    static constexpr u32 ELEMENT_FLIP_U = 0x100;
    static constexpr u32 ELEMENT_FLIP_V = 0x200;
    static constexpr u32 ELEMENT_TURNED = 0x1000;
    // The primitive context's record slot of the occlusion record.
    static constexpr u32 kOcclusionSlot = 3;

    cParticleGeneratorLensFlare() = default;
    ~cParticleGeneratorLensFlare() override = default;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    u32 elementCount() const { return mpParticleParam ? mpParticleParam[64] : 0u; }
    // The element colours of a particle: half h (a buffer slot) of n.
    u32* elementColors(ParticleRecord* p, u32 half) const {
        return reinterpret_cast<u32*>(reinterpret_cast<u8*>(p) + mRecordSize) + size_t{half} * elementCount();
    }
    // The edge fade of a screen point: alpha scaled down over `margin`
    // pixels outside the W x H viewport (0 outside it for margin 0).
    static u32 edgeFade(f32 x, f32 y, f32 width, f32 height, f32 margin, u32 alpha);
    // The four texture coordinates (vertex order left-top, right-top,
    // left-bottom, right-bottom) of a texel rectangle by the element flags.
    static void elementTexCoords(const u16 rect[4], u32 flags, u32 out[4]);
    // The four vertices of one element.
    static void writeElementVertices(u8 out[128], f32 x, f32 y, u32 colour, const u32 uv[4], u32 level, f32 size,
                                     u32 rotation, const u16 rect[4], u16 pivotX, u16 pivotY, u8 parameter);

    u8 mDrawType = 0;
    // Elements drawn by the last draw (for its callers).
    u32 mDrawnNum = 0;

protected:
    bool stepParticle(ParticleRecord* p) override;

private:
    VxVector4 flareDirection(const LensFlareParticle* p, VxVector4* angles);
    VxVector4 toWorld(const VxVector4& v) const;
    // The texel rectangle (u, v, width, height) of an animation frame of
    // the entry's effect animation; all zero when it is not there.
    void frameRect(u32 anim, u32 frame, u16 rect[4]) const;
};
