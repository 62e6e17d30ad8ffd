#include "engine/effect/cParticleGeneratorHit.h"

#include "engine/base/VxBytes.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorHit, cParticleGenerator, 0);

bool cParticleGeneratorHit::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    mpModeRecord = nullptr;
    const u8* motion = mpMotionParam;
    if (((mMode >> 16) & 0xF) <= 8 && motion && mpBodyEnd - motion >= 8) {
        if (const u32 offset = readLE16(motion + 6)) {
            // A record that does not lie inside the list cannot be read.
            if (mpBodyEnd - motion < static_cast<ptrdiff_t>(offset + kModeRecordBytes)) return false;
            mpModeRecord = motion + offset;
        }
    }
    // The particle block's head is always read, its radius fields only
    // without a mode record.
    const u32 need = mpModeRecord ? kHeadBytes : kParamBytes;
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(need)) return false;
    return setupPool(sizeof(Particle), 0);
}

void cParticleGeneratorHit::update() {
    if (!mpParticleParam) return;
    beginCycle();
    mDrawType = kDrawType;
}

bool cParticleGeneratorHit::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<Particle*>(record);
    const u8* m = mpModeRecord;
    const f32 start = m ? readLEF32(m + 8) : pf(0x40);
    p->mBaseHitRadius = start;
    p->mHitRadiusStep = m ? readLEF32(m + 4) : pf(0x48);
    p->mHitRadiusMax = start + (m ? readLEF32(m + 12) : pf(0x44));
    // A step that is not a number counts as one that is not 0.
    if (p->mHitRadiusStep != 0.0f) p->mFlags |= FLAG_GROWING;
    p->mHitRadius[0] = p->mHitRadius[1] = mSizeScale * start;
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

bool cParticleGeneratorHit::stepParticle(ParticleRecord* record) {
    auto* p = static_cast<Particle*>(record);
    if (p->mFlags & FLAG_GROWING) {
        f32 r = p->mBaseHitRadius + p->mHitRadiusStep;
        if (r < 0.0f) return false;
        if (r > p->mHitRadiusMax) {
            r = p->mHitRadiusMax;
            p->mFlags &= ~FLAG_GROWING;
        }
        p->mBaseHitRadius = r;
    }
    p->mHitRadius[p->current()] = p->mBaseHitRadius * mSizeScale;
    return true;
}
