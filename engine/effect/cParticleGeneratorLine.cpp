/*
 * Turns line particles into strips, through the inherited drawLines, or into single GPU segments,
 * through an emitter made by sGpuParticle. preparePool has to succeed before a draw, since it
 * obtains that emitter and reserves the work memory draw insists on. update folds entry kind, GPU
 * request and fading into one number, mDrawType, and draw merely switches on it. Segment
 * positions, colours and widths are blended from a particle's previous and current buffers at draw
 * time, so drawing segments changes no particle.
 */
#include "engine/effect/cParticleGeneratorLine.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/effect/uEffect.h"
#include "engine/render/primitive/sPrimitive.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorLine, cParticleGenerator, 0);

cParticleGeneratorLine::cParticleGeneratorLine() {
    mFieldBase = 0x50;
    mTextured = false;
}

cParticleGeneratorLine::~cParticleGeneratorLine() {
    // The emitter goes back to the system that made it while that system
    // still runs (a system that ended took its emitters with it).
    sGpuParticle* system = mpGpuEmitter ? mpGpuEmitter->getSystem() : nullptr;
    if (system && sGpuParticle::getInstance() == system) system->releaseEmitter(mpGpuEmitter);
}

// The pool comes first, so a failed allocation asks for no emitter. An emitter already held is
// kept when this runs again; a refused one flags the effect and fails the whole preparation.
bool cParticleGeneratorLine::preparePool() {
    if (!allocatePool()) return false;
    const u32 N = field(0)[1], S = subdivisions();
    const u32 V = drawnPointCount(N, S);
    if (gpuLines() && !mpGpuEmitter) {
        sGpuParticle* system = sGpuParticle::getInstance();
        mpGpuEmitter = system ? system->createLineEmitter(u32{mMaxCount} * V) : nullptr;
        if (!mpGpuEmitter) {
            if (mpEffect) mpEffect->mModeFlags |= MODE_ERROR_GPU_EMITTER;
            return false;
        }
    }
    // The GPU segments need 16-byte points; the strips 64 bytes a point.
    const bool segments = gpuLines() && (mMode & 0xFF) == 4;
    // The control points of a particle's draw follow its drawn points.
    const u64 need = u64{V} * (segments ? 32u : 64u) + 16 * u64{N};
    // With V = 10 drawn points and N = 4 control points, strips ask for 10 * 64 + 16 * 4 = 704
    // bytes and segments for 10 * 32 + 64 = 384. Kind 14 takes the strip size even when its block
    // asks for the GPU.
    return reserveWork(need);
}

void cParticleGeneratorLine::update() {
    cParticleGeneratorTexline::update();
    // gpuLines reads the block, so a missing one has to end the update here.
    if (!mpParticleParam) return;
    const bool faded = fadePasses();
    // Fading swaps 4 for 29, 17 for 41 and 22 for 46. The GPU request matters for kind 4 alone.
    const u32 kind = mMode & 0xFF;
    if (kind == 4)
        mDrawType = gpuLines() ? (faded ? 46 : 22) : (faded ? 29 : 4);
    else if (kind == 14)
        mDrawType = faded ? 41 : 17;
    else
        mDrawType = 0;
}

// Both plain writers are one call to writeLineRamp and differ in its flag: false for the
// particle's own points, true for a built run of another length.
bool cParticleGeneratorLine::writeLineColorsPlain(const TexlineParticle& p, TexlinePoint* pts, u32 count, u32 alpha,
                                                  u32 blend256) {
    return writeLineRamp(p, pts, count, false, alpha, blend256, nullptr, 0);
}

bool cParticleGeneratorLine::writeLineColorsPlainScaled(const TexlineParticle& p, TexlinePoint* pts, u32 count,
                                                        u32 alpha, u32 blend256) {
    return writeLineRamp(p, pts, count, true, alpha, blend256, nullptr, 0);
}

// The width has to fit 16 bits, because the shift pushes higher bits out of the word: width 0x180
// gives 0x01800100.
void cParticleGeneratorLine::writeSegmentVertex(u8 out[32], const VxVector4& at, u32 colour, u32 width) {
    std::memset(out, 0, 32);
    const f32 pos[3] = {at.x, at.y, at.z};
    std::memcpy(out, pos, 12);
    writeLE32(out + 12, colour);
    writeLE32(out + 28, (width << 16) | 0x100u);
}

void cParticleGeneratorLine::drawSegments(cDraw* draw, u32 alpha, void* work, bool faded) {
    if (!mpGpuEmitter || !work) return;
    ParticleFade::DrawFade fade{};
    // The segments never write the occlusion parameter: a refused copy
    // still fades them, and without a block they stay unfaded.
    if (faded) loadDrawFade(draw, &fade);
    const bool fading = faded;
    DrawStart start;
    if (!beginParticleDraw(draw, &start)) return;
    u32 a = alpha;
    // Without per-particle fading one alpha, taken at the emitter's matrix, serves the whole draw.
    if (fading && !fade.perParticle()) a = fade.atFrame(mScaledMatrix, alpha);
    const u32 t = mFrameWord;
    u32 count = 0;
    for (const ParticleRecord* r = ParticleDraw::findFirstDrawn(mpFirst, start.mMask); r;
         r = findNextDrawableParticle(r, start.mMask)) {
        const auto& p = *static_cast<const TexlineParticle*>(r);
        // A segment needs the first two points.
        if (p.pointCount() < 2) continue;
        u32 pa = a;
        if (fading && fade.perParticle()) pa = fade.at(PolygonQuad::blendPosition(p, mFrameFraction), alpha);
        if (pa == 0) continue;
        const u32 ca = scaleAlpha(ParticleDraw::blendParticleColorA(p, t), pa);
        const u32 cb = scaleAlpha(ParticleDraw::blendParticleColorB(p, t), pa);
        if ((ca >> 24) == 0 && (cb >> 24) == 0) continue;
        // The batch opens at the first particle that survives the tests above, so a draw with
        // nothing visible opens none. A refusal leaves mDrawnNum at the 0 set by draw.
        if (count == 0 && mpGpuEmitter->beginBatch(draw) != 0) return;
        const VxVector4* pts = ownPoints(&p);
        const u32 cur = p.current(), prev = p.previous();
        VxVector4 ends[2];
        for (u32 i = 0; i < 2; ++i) {
            // The two buffers of a point lie side by side, so point i occupies entries 2 * i and 2
            // * i + 1, and the segment reads the first four entries.
            const VxVector4 q0 = pts[2 * i + prev], q1 = pts[2 * i + cur];
            ends[i] = {q0.x + (q1.x - q0.x) * mFrameFraction, q0.y + (q1.y - q0.y) * mFrameFraction,
                       q0.z + (q1.z - q0.z) * mFrameFraction, 0.0f};
        }
        const s64 l0 = p.mLevel[prev], l1 = p.mLevel[cur];
        // The blend counts in 256ths: levels 100 and 200 with t = 128 give 150.
        const s64 level = l0 + (((l1 - l0) * static_cast<s64>(t)) >> 8);
        const u32 width = static_cast<u32>(level < 0 ? 0 : level > 0xFFFF ? 0xFFFF : level);
        u8 v0[32], v1[32];
        writeSegmentVertex(v0, ends[0], ca, width);
        writeSegmentVertex(v1, ends[1], cb, width);
        mpGpuEmitter->pushSegment(draw, v0, v1);
        ++count;
    }
    if (faded && count == 0) return;
    // The unfaded pass hands over its batch even when it is empty.
    cPrim* c = start.mpContext;
    s32 key = start.mDepthKey;
    // 0x7FFF means that no key was given, so one is computed from the emitter's position. The
    // clamp below stops at 0x7FFE to keep a real key from looking like that marker.
    if (key == 0x7FFF)
        key = computeDrawDepthKey(c, {mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f});
    if (key < 0) key = 0;
    if (key > 0x7FFE) key = 0x7FFE;
    const u32 word = (u32{mpParticleParam[3]} & 0x7FFu) << 5;
    mpGpuEmitter->submitBatch(draw, static_cast<s32>(c->mTargetSet), static_cast<s32>(count), word, 0, key);
    mDrawnNum = count;
}

void cParticleGeneratorLine::draw(cDraw* draw, u32 alpha, void* work) {
    mDrawnNum = 0;
    if (!work || !mpParticleParam) return;
    switch (mDrawType) {
        case 4:
        case 17:
            if (mpFirst) drawLines(draw, alpha, work, false);
            break;
        case 29:
        case 41:
            if (mpFirst) drawLines(draw, alpha, work, true);
            break;
        // No test of mpFirst here, unlike its neighbours: the unfaded segment pass also submits an
        // empty batch.
        case 22: drawSegments(draw, alpha, work, false); break;
        case 46:
            if (mpFirst) drawSegments(draw, alpha, work, true);
            break;
        default: break;
    }
}
