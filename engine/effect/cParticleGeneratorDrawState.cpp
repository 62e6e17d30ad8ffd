/*
 * Finds the entry's light block, keeps the light's current values, and writes light and
 * tessellation commands into the draw context. It also prepares the fade axis and settings, and
 * turns the generator's depth into a sort key. loadLightSettings must run before
 * refreshLightSettings, because the refresh evaluates the tracks with the random inputs stored by
 * the load. The command writers leave the context's slot as it was when they have no draw or no
 * command memory.
 */
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/uEffect.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"

// The generator's draw-state word and what it announces to the renderer:
// the entry's point light and the billboards' tessellation command.

namespace {
// The light block's fields.
constexpr u32 kLightColour = 12, kLightRange = 16, kLightRange2 = 20;
// The vector track's offset is read as 32 bits, the other two as 16 bits, which is why they lie
// only two bytes apart.
constexpr u32 kLightVectorTrack = 24, kLightColourTrack = 28, kLightRangeTrack = 30;
// The context's parameter slots of the light and of the billboard
// tessellation command.
constexpr u32 kLightSlot = 4, kTessSlotA = 8, kTessSlotB = 9;

// The draw the context records for, or null.
cDraw* drawOf(const cPrim* c) { return c ? c->mLayers[c->mLayerDepth].mpDraw : nullptr; }
}  // namespace

// Returns null unless the mode has a light field, the light kind is nonzero and the whole block
// lies inside the body. Callers can then read all its fields without further checks.
const u8* cParticleGenerator::lightBlock() const {
    if (!mpParticleParam || !mpBodyEnd) return nullptr;
    const ptrdiff_t size = mpBodyEnd - mpParticleParam;
    const u32 kind = mMode & 0xFFu;
    u32 field;
    // The offset field's own place depends on the generator's mode.
    if (kind == 0 || kind == 19)
        field = 0x19C;
    else if (kind == 20)
        field = 0x1B0;
    else
        return nullptr;
    if (size < static_cast<ptrdiff_t>(field + 4) || size < 0x1C) return nullptr;
    if (((readLE32(mpParticleParam + 0x18) >> 8) & 0xFu) == 0) return nullptr;
    const u32 offset = readLE32(mpParticleParam + field);
    // Offset 0 means no block. The sum is made in 64 bits, so an offset near the 32-bit limit
    // cannot wrap and pass the test.
    if (offset == 0 || u64{offset} + kLightBlockBytes > static_cast<u64>(size)) return nullptr;
    return mpParticleParam + offset;
}

u32 cParticleGenerator::lightKind() const {
    // The kind is bits 8 to 11 of the word. Kinds 0 to 2 pass through and larger ones become 1: a
    // word of 0x0500 holds kind 5 and yields 1.
    const u32 kind = mpParticleParam ? (readLE32(mpParticleParam + 0x18) >> 8) & 0xFu : 0u;
    return kind < 3 ? kind : 1u;
}

void cParticleGenerator::loadLightSettings() {
    const u8* b = lightBlock();
    if (!b) return;
    // The draw-state flag and the track flags are set even when no light record is attached; only
    // the values below need one.
    mDrawStateFlags |= DRAW_STATE_LIGHT;
    const u32 vectorTrack = readLE32(b + kLightVectorTrack);
    const u32 colourTrack = readLE16(b + kLightColourTrack), rangeTrack = readLE16(b + kLightRangeTrack);
    if (vectorTrack) mRunFlags |= RUN_LIGHT_OFFSET_TRACK;
    if (colourTrack) mRunFlags |= RUN_LIGHT_COLOR_TRACK;
    if (rangeTrack) mRunFlags |= RUN_LIGHT_RANGE_TRACK;
    if (!mpLight) return;
    LightRecord& l = *mpLight;
    for (u32 k = 0; k < 3; ++k) l.mLightOffset[k] = readLEF32(b + 4 * k);
    l.mLightOffset[3] = 0.0f;
    l.mLightColor = readLE32(b + kLightColour);
    l.mLightRange = readLEF32(b + kLightRange);
    l.mLightRange2 = readLEF32(b + kLightRange2);
    // Each call moves the generator's random index on by one, wrapped by the table's mask. Values
    // are taken only for tracks that exist, so adding a track shifts what later users of the index
    // get.
    auto next = [this] {
        mMotionRandomIndex = (mMotionRandomIndex + 1) & ParticleRandomTable::kMask;
        return mMotionRandomIndex;
    };
    // Filled from the last component down: from index 10, before any wrap, component 2 takes entry
    // 11, component 1 entry 12 and component 0 entry 13.
    if (vectorTrack)
        for (u32 k = 3; k-- > 0;) l.mLightInputs[k] = ParticleRandomTable::floatAt(next());
    if (colourTrack) {
        const u32 w = ParticleRandomTable::integerAt(next());
        // The low byte, or bit 8 alone when that byte is zero: 0x0145 gives 0x45, 0x0100 gives
        // 0x100.
        l.mLightColorSeed = static_cast<u16>((w & 0xFFu) ? (w & 0xFFu) : (w & 0x100u));
    }
    if (rangeTrack) l.mLightRangeInput = ParticleRandomTable::floatAt(next());
}

void cParticleGenerator::refreshLightSettings() {
    // Each track is evaluated again at its present input with the random values chosen at load, so
    // the light follows its tracks without flickering between random picks. A setting for which no
    // track is found keeps its stored value.
    const u8* b = mpLight ? lightBlock() : nullptr;
    if (!b) return;
    LightRecord& l = *mpLight;
    if (const u8* t = particleTrack(readLE32(b + kLightVectorTrack), ParticleTrack::kVectorKey)) {
        VxVector4 v{};
        ParticleTrack::evaluateVectorTrack(&v, t, trackInput(t), l.mLightInputs);
        l.mLightOffset[0] = v.x, l.mLightOffset[1] = v.y, l.mLightOffset[2] = v.z, l.mLightOffset[3] = 0.0f;
    }
    if (const u8* t = particleTrack(readLE16(b + kLightColourTrack), ParticleTrack::kColorKey))
        ParticleTrack::evaluateColorTrack(&l.mLightColor, t, trackInput(t), l.mLightColorSeed);
    if (const u8* t = particleTrack(readLE16(b + kLightRangeTrack), ParticleTrack::kScalarKey))
        l.mLightRange = ParticleTrack::evaluateScalarTrack(t, trackInput(t), l.mLightRangeInput);
}

bool cParticleGenerator::isTessellated() const { return mpEffect && mpEffect->mTessEnable != 0; }

void cParticleGenerator::writeTessCommandA(cPrim* context) const {
    cDraw* draw = drawOf(context);
    if (!draw || !mpEffect) return;
    // 48 bytes hold the twelve floats written below; the array and the size must change together.
    auto* w = static_cast<f32*>(draw->allocCommand(48));
    if (!w) return;
    const uEffect& e = *mpEffect;
    const f32 words[12] = {mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f,
                           e.mTessEdgeDivision,   e.mTessInnerDivision,  e.mTessTextureLevel,   0.0f,
                           e.mTessPositiveHeight, e.mTessNegativeHeight, e.mTessDepthMask,      e.mTessCenter};
    for (u32 k = 0; k < 12; ++k) w[k] = words[k];
    context->mParams.mParam[kTessSlotA] = w;
}

void cParticleGenerator::writeTessCommandB(cPrim* context) const {
    cDraw* draw = drawOf(context);
    if (!draw || !mpEffect) return;
    auto* w = static_cast<f32*>(draw->allocCommand(48));
    if (!w) return;
    const uEffect& e = *mpEffect;
    // The first nine words match those of command A. The last three differ, and the twelfth is
    // zeroed separately.
    const f32 words[11] = {mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f,
                           e.mTessEdgeDivision,   e.mTessInnerDivision,  e.mTessTextureLevel,   0.0f,
                           e.mTessPositiveHeight, e.mTessDisplaceRatio,  e.mTessSurfaceNormal};
    for (u32 k = 0; k < 11; ++k) w[k] = words[k];
    w[11] = 0.0f;
    context->mParams.mParam[kTessSlotB] = w;
}

void cParticleGenerator::writeLightCommand(cPrim* context) const {
    cDraw* draw = mpLight ? drawOf(context) : nullptr;
    if (!draw) return;
    auto* w = static_cast<u32*>(draw->allocCommand(48));
    if (!w) return;
    // The light's offset is added to the matrix's translation only, so the generator's rotation
    // does not turn it.
    const LightRecord& l = *mpLight;
    const f32 pos[3] = {mScaledMatrix.m[3][0] + l.mLightOffset[0], mScaledMatrix.m[3][1] + l.mLightOffset[1],
                        mScaledMatrix.m[3][2] + l.mLightOffset[2]};
    u8 colour[4];
    writeLE32(colour, l.mLightColor);
    f32 f[10] = {pos[0], pos[1], pos[2], 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, l.mLightRange, l.mLightRange2};
    // Colour bytes are taken lowest first and scaled to 0-1: 0x00FF8040 gives about 0.25, 0.50 and
    // 1.0. The fourth byte is not used.
    for (u32 k = 0; k < 3; ++k) f[4 + k] = static_cast<f32>(colour[k]) * (1.0f / 255.0f);
    // The floats are copied bit for bit because the last two words of the same command are
    // integers.
    for (u32 k = 0; k < 10; ++k) std::memcpy(w + k, f + k, 4);
    w[10] = lightKind() & 0xFu;
    w[11] = 0;
    context->mParams.mParam[kLightSlot] = w;
}

bool cParticleGenerator::hasFadeSettings() {
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < 4) return false;
    const u32 word = readLE16(mpParticleParam + 2);
    if (!(word & 1u)) return false;
    // The query has a side effect: with bit 6 set it also recomputes the generator's own fade
    // axis.
    if (word & 0x40u) refreshLightPosition();
    return true;
}

void cParticleGenerator::refreshLightPosition() {
    if (const u8* block = fadeBlock()) {
        // The pointer is set only once a fade block is found; while it is null, getFadeAxis
        // answers with the +Z axis.
        mpFadeAxis = &mFadeAxisRecord;
        computeFadeAxis(mpFadeAxis, block, mScaledMatrix);
    }
}

bool cParticleGenerator::loadDrawFade(const cDraw* draw, ParticleFade::DrawFade* fade) const {
    u8 settings[kDrawSettingBytes];
    // A missing block or an end not past its start counts as size 0, and the size is capped so
    // that it fits 32 bits.
    const ptrdiff_t size = mpParticleParam && mpBodyEnd > mpParticleParam ? mpBodyEnd - mpParticleParam : 0;
    const u32 bytes = size > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<u32>(size);
    const bool usable = copyDrawSettings(settings, nullptr, mpParticleParam, bytes);
    // The fade is initialised whatever the result; callers must test the result before using it.
    fade->init(settings, draw, mScaledMatrix);
    return usable;
}

VxVector4 cParticleGenerator::getFadeAxis(f32 t) const {
    if (!mpFadeAxis) return {0.0f, 0.0f, 1.0f, 0.0f};
    return ParticleDraw::blendVectorPair(&mpFadeAxis->mLocal, (mStateFlags & STATE_FADE_AXIS_SLOT) ? 1u : 0u, t);
}

u32 cParticleGenerator::computeSortKey(const cDraw* draw) const {
    const u8* B = mpParticleParam;
    // The 28 bytes cover the last field read below, the word at offset 24. Without a block or a
    // draw the key is 0.
    if (!B || mpBodyEnd - B < 28 || !draw) return 0;
    // Blend kind 3 (blend state 15) draws first.
    if (B[1] == 3) return 0;
    const u32 drawFlags = readLE32(B + 4);
    if (drawFlags & 2u) {
        // A fixed key that ignores depth: a field of 100 gives 32666, and one above 32766 would go
        // negative and is held at 0.
        const s32 key = 32766 - static_cast<s32>(readLE16(B + 20));
        return key < 0 ? 0u : static_cast<u32>(key);
    }
    // The sort position is the effect's own when bit 8 asks for it and there is an effect,
    // otherwise the generator's.
    VxVector4 at = (drawFlags & 0x100u) && mpEffect
        ? VxVector4{mpEffect->mPos.x, mpEffect->mPos.y, mpEffect->mPos.z, 0.0f}
        : VxVector4{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    if (readLE32(B + 24) & (1u << 17)) {
        // Moved back along the view: the camera's backward axis.
        const VxMatrix& toWorld = *draw->getInverseViewMatrix();
        // A positive distance adds to the depth, which lowers the key.
        const f32 d = readLEF32(B + 16);
        at.x -= d * toWorld.m[2][0];
        at.y -= d * toWorld.m[2][1];
        at.z -= d * toWorld.m[2][2];
    }
    const VxMatrix& v = *draw->getViewMatrix();
    const f32 z = at.x * v.m[0][2] + at.y * v.m[1][2] + at.z * v.m[2][2] + v.m[3][2];
    // The view looks along negative z, so negating it makes depths in front of the camera
    // positive.
    const f32 depthF = -z;
    // The limits are tested on the float, before the cast, because converting a value out of the
    // integer's range is undefined. Points behind the camera count as depth 0.
    s64 depth = depthF >= 32767.0f ? 0x7FFF : depthF > 0.0f ? static_cast<s64>(depthF) : 0;
    if (depth > 0x7FFF) depth = 0x7FFF;
    // Nearer means a larger key. Depth 100.7 is cut to 100 and gives 32667; a bias of 8192 adds
    // 8192 >> 12 = 2, making 32669. Depth 0 would give 32767 and is held at 32766.
    s64 key = 0x7FFF - depth + (mpEffect ? (s64{mpEffect->mDrawDepthBias} >> 12) : 0);
    if (key < 0) key = 0;
    if (key > 32766) key = 32766;
    return static_cast<u32>(key);
}
