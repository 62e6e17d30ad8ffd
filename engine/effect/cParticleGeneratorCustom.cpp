/*
 * Joins the particle base to the effect unit's custom operations. The base emits a particle before
 * the unit fills it, and the unit's answer to each step is passed back as the step's result. The
 * byte size asked in setup fixes where the unit's data lies behind each record, and the work size
 * asked in preparePool raises the effect's shared maximum.
 */
#include "engine/effect/cParticleGeneratorCustom.h"

#include "engine/base/VxBytes.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorCustom, cParticleGenerator, 0);

bool cParticleGeneratorCustom::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    // The effect unit's bytes, raised to a multiple of 16 (a size the
    // stride cannot hold is refused by the pool).
    const u64 bytes = (u64{mpEffect->getCustomParticleSize(mpParticleParam)} + 15) & ~u64{15};
    // The sum is made in 64 bits, so adding 15 cannot wrap. A request of 20 bytes becomes 32; the
    // largest size accepted is 65520.
    if (bytes > 0xFFFF) return false;
    mCustomBytes = static_cast<u32>(bytes);
    return setupPool(sizeof(Particle), mCustomBytes);
}

bool cParticleGeneratorCustom::preparePool() {
    if (!allocatePool()) return false;
    const u32 need = mpEffect->getCustomWorkAreaSize(mpParticleParam);
    const sEffect* fx = sEffect::getInstance();
    if (fx && need > fx->getTempBuffSize()) {
        mpEffect->mModeFlags |= uEffect::MODE_WORK_OVERFLOW;
        return false;
    }
    // The effect keeps the largest need of its generators, not the sum.
    if (need > mpEffect->mWorkSize) mpEffect->mWorkSize = need;
    return true;
}

void cParticleGeneratorCustom::update() {
    if (!mpParticleParam) return;
    beginCycle();
    mDrawType = kDrawType;
    // Only the low byte of the flags is replaced.
    mDrawFlags = (mDrawFlags & ~0xFFu) | mpParticleParam[0x40];
    mStartColorRange[0] = readLE32(mpParticleParam + 0x48);
    mStartColorRange[1] = readLE32(mpParticleParam + 0x4C);
}

bool cParticleGeneratorCustom::emitParticle(ParticleRecord* p, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(p, info)) return false;
    // Not reached when the base refuses the particle.
    mpEffect->initCustomParticle(this, p, info->mUserValue);
    pickRandomPattern(p);
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

bool cParticleGeneratorCustom::stepParticle(ParticleRecord* p) { return mpEffect->stepCustomParticle(this, p); }

void cParticleGeneratorCustom::postMove() {
    if (mpParticleParam) mpEffect->moveCustomGenerator(this);
}

void cParticleGeneratorCustom::draw(cDraw* draw, u32 alpha, void* work) {
    if (mpParticleParam) mpEffect->drawCustomGenerator(this, draw, alpha, work);
}
