#pragma once
// The distance and view-angle fade of particle draws: a 48-byte fade
// settings block of a generator's particle block turns the distance from
// the eye (and, when asked, the angle between the direction to the eye and
// an axis of the object) into a factor that scales an alpha or a weight.
//
// Block: u32 flags (bit 1 the draws store the particle position for the
// shader, bit 2 one fade per particle, bit 7 angle fade, bit 16 two-sided
// angle test, bit 28 keep the smaller two-sided factor, bit 29 distance
// fade, bits 30/31 hard cuts near/far), the object axis (three f32), near
// start and end, far start and end, angle start and end (radians), the
// floor, and a word for the shaders at +0x2C.
//
// Pure functions; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

class cDraw;
class cPrim;
namespace nPrim {
struct ParamSet;
}

namespace ParticleFade {

constexpr u32 kBlockSize = 48;
constexpr u32 FLAG_POSITION = 1u << 1;
constexpr u32 FLAG_PER_PARTICLE = 1u << 2;
constexpr u32 FLAG_ANGLE = 1u << 7;
constexpr u32 FLAG_TWO_SIDED = 1u << 16;
constexpr u32 FLAG_KEEP_SMALLER = 1u << 28;
constexpr u32 FLAG_DISTANCE = 1u << 29;
constexpr u32 FLAG_NEAR_CUT = 1u << 30;
constexpr u32 FLAG_FAR_CUT = 1u << 31;

struct Settings {
    u32 mFadeFlags;
    VxVector4 mAxis;  // the flag word's basis axis turned by the three angles, w 0
    f32 mFadeNearStart;
    f32 mFadeNearEnd;
    f32 mFadeFarStart;
    f32 mFadeFarEnd;
    f32 mFadeAngleStart;
    f32 mFadeAngleEnd;
    f32 mFadeFloor;
    u32 mShaderWord;
};

// The block read field by field from 48 bytes.
Settings readSettings(const u8* block);

// The angle factor in 0..1 of the direction to the eye against the axis.
f32 computeViewAngleFade(const Settings& s, const VxVector4& toEye, const VxVector4& axis);
// value x trunc(factor x 256) >> 8 (arithmetic), the factor lifted by the
// floor.
s32 computeDistanceFade(const Settings& s, f32 distance, const VxVector4& toEye, const VxVector4& axis, s32 value);

// The fade of one generator draw: the generator's copy of its settings
// block (cParticleManager::copyDrawSettings), the eye of the draw's view and
// the block's axis turned into the emitter frame's axes.
struct DrawFade {
    Settings mSettings;
    VxVector4 mEye;
    VxVector4 mAxis;

    // From the 48 bytes of a settings block.
    void init(const u8* settings, const cDraw* draw, const VxMatrix& frame);
    bool perParticle() const { return (mSettings.mFadeFlags & FLAG_PER_PARTICLE) != 0; }
    // The alpha (0-256) faded at a position; *distance (when given) gets
    // the distance to the eye.
    u32 at(const VxVector4& position, u32 alpha, f32* distance = nullptr) const {
        return at(position, alpha, mAxis, distance);
    }
    // The same against an axis of the particle's own.
    u32 at(const VxVector4& position, u32 alpha, const VxVector4& axis, f32* distance = nullptr) const;
    // The emitter's fade of the frame's position.
    u32 atFrame(const VxMatrix& frame, u32 alpha) const {
        return at({frame.m[3][0], frame.m[3][1], frame.m[3][2], 0.0f}, alpha);
    }
};

// With FLAG_POSITION, a copy of the context's record words whose second
// word points at a fresh 16-byte draw parameter in the draw's command
// memory (the position and the shader word), for the shader's fade; null
// without the flag or when the command memory is full.
const nPrim::ParamSet* fadePositionParams(cDraw* draw, const cPrim* context, const DrawFade& fade, const VxVector4& at);

}  // namespace ParticleFade
