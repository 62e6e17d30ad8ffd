#include "engine/effect/cParticleManager.h"

#include <cstring>

#include "engine/app/rVibration.h"
#include "engine/base/VxBytes.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sVibration.h"

VX_DTI_DEFINE(cParticleManager, VxObject, VxDTI::ATTR_ABSTRACT);

cParticleManager::~cParticleManager() { stopVibration(); }

u32 cParticleManager::drawSeed(const u8* block, u32 bytes) {
    if (!block || bytes < kSeedTableOffset + 4) return 0;
    // The seed table runs from offset 16 to the end of the block.
    u32 n = block[15];
    const u32 room = (bytes - kSeedTableOffset) / 4;
    if (n > room) n = room;
    sEffect* fx = sEffect::getInstance();
    s32 seed = static_cast<s32>(readLE32(block + kSeedTableOffset));
    if (n >= 2) seed = static_cast<s32>(readLE32(block + kSeedTableOffset + 4 * ((fx ? fx->random(false) : 0u) % n)));
    if (seed < 0) return (fx ? fx->random(false) : 0u) & 0xFFF;
    return static_cast<u32>(seed) & 0xFFFF;
}

void cParticleManager::pickSeed(const u8* block, u32 bytes) {
    mSeed = static_cast<u16>(drawSeed(block, bytes));
    mRandomBase = mRandomCounter = mSeed;
}

void cParticleManager::syncFrame() {
    if (!mpEffect) return;
    mFrameFraction = mpEffect->mTimeInterpolationRate;
    const s32 f = mpEffect->mTimeInterpolationFix;
    mFrameWord = f < 0 ? 0u : f > 256 ? 256u : static_cast<u32>(f);
}

bool cParticleManager::copyDrawSettings(u8* out, const u8* source, const u8* block, u32 bytes) const {
    if (!source && block && bytes >= kDrawSettingField + 2) {
        const u32 at = readLE16(block + kDrawSettingField);
        if (at != 0 && u64{at} + kDrawSettingBytes <= bytes) source = block + at;
    }
    if (!source) {
        std::memset(out, 0, kDrawSettingBytes);
        return false;
    }
    std::memcpy(out, source, kDrawSettingBytes);
    const sEffect* fx = sEffect::getInstance();
    const bool position = (readLE32(out) & 0x2u) != 0;
    return !(position && fx && !fx->mOcclusionParticleDraw);
}

void cParticleManager::startVibration(const u8* block, u32 bytes, cResource* data, const VxVector4& position,
                                      s32 joint) {
    const sEffect* fx = sEffect::getInstance();
    sVibration* vibration = sVibration::getInstance();
    if (!fx || !fx->mVibrationEnable || !vibration || !block || bytes < kVibrationBytes) return;
    const u32 mode = block[0x31];
    if (mode == 0 || mode > 3) return;
    rVibration* resource = data && data->isKindOf(&rVibration::DTI) ? static_cast<rVibration*>(data) : nullptr;
    const u32 tag = (u32{block[0x33]} << 16) | block[0x32];
    const u32 parameter = readLE32(block + 0x34);
    const u32 pattern = readLE16(block + 0x38);
    uCoord* parent = mode == 3 && mpEffect ? mpEffect->getLiveParent() : nullptr;
    s32 handle = -1;
    if (mode == 1)
        handle = vibration->request(pattern, parameter, tag, resource);
    else if (parent)
        handle = vibration->requestOnUnit(pattern, parameter, parent, joint, tag, resource);
    else
        handle = vibration->requestAt(pattern, parameter, position, tag, resource);
    mVibrationHandle = handle;
    if (handle == -1) return;
    mFlags |= FLAG_VIBRATION;
    if (block[0x3A] & 1u) mFlags |= FLAG_VIBRATION_STOP;
}

void cParticleManager::stopVibration() {
    const sEffect* fx = sEffect::getInstance();
    if (fx && fx->mVibrationEnable && (mFlags & FLAG_VIBRATION_STOP) && mVibrationHandle != -1) {
        if (sVibration* vibration = sVibration::getInstance()) vibration->cancel(mVibrationHandle);
        mVibrationHandle = -1;
    }
    mFlags &= ~(FLAG_VIBRATION | FLAG_VIBRATION_STOP);
}

u32 cParticleManager::envelopeSize(u32 lifeKind) {
    if (lifeKind >= 1 && lifeKind <= 6) return 16;
    return lifeKind == 7 || lifeKind == 8 ? 48 : 4;
}

s32 cParticleManager::remainingLife(u32 lifeKind, const void* envelope) {
    if (!envelope || !(lifeKind == 1 || lifeKind == 2 || lifeKind == 5 || lifeKind == 6)) return -1;
    const auto* a = static_cast<const cParticleGenerator::AppearFade*>(envelope);
    if (a->mHoldUntilStopped) return -1;
    const s32 in = a->mFadeIn, hold = a->mHold, out = a->mFadeOut, counter = a->mCounter;
    switch (a->mState) {
        case 0: return in + out + counter + hold;
        case 1: return out + in + hold - counter;
        case 2: return counter + out;
        case 3: return counter;
        default: return 0;
    }
}

void cParticleManager::initCulling(const u8* block, u32 bytes, bool off) {
    mCullTests = 0;
    if (!block || off || bytes < 0xC0) return;
    const u32 tests = (readLE32(block + 0xA0) >> 16) & 0x7u;
    const u32 at = readLE16(block + 0xBE);
    if (tests == 0 || at == 0 || u64{at} + kCullRecordBytes > bytes) return;
    const u8* r = block + at;
    mCullBoxMin = {readLEF32(r), readLEF32(r + 4), readLEF32(r + 8), 0.0f};
    mCullBoxMax = {readLEF32(r + 16), readLEF32(r + 20), readLEF32(r + 24), 0.0f};
    mCullRadius = readLEF32(r + 32);
    mCullDistance2 = readLEF32(r + 36);
    mCullTests = static_cast<u8>(tests);
}

bool cParticleManager::isCulled(const cDraw* draw, const VxVector4& position, f32 scale) const {
    if (!mCullTests || !draw) return false;
    if (mCullTests & CULL_DISTANCE) {
        if (const VxMatrix* inv = draw->getInverseViewMatrix()) {
            const VxVector4 d{position.x - inv->m[3][0], position.y - inv->m[3][1], position.z - inv->m[3][2], 0.0f};
            if (vxDot3(d, d) > mCullDistance2) return true;
        }
    }
    if (mCullTests & CULL_SPHERE) {
        const VxVector4 sphere{position.x, position.y, position.z, mCullRadius * scale};
        if (draw->cullSphere(sphere) != -1) return false;
    }
    if (mCullTests & CULL_BOX) {
        const VxVector4 at{position.x, position.y, position.z, 0.0f};
        const VxVector4 box[2] = {vxAdd(at, vxScale(mCullBoxMin, scale)), vxAdd(at, vxScale(mCullBoxMax, scale))};
        if (draw->cullAABB(box) != -1) return false;
    }
    return (mCullTests & (CULL_SPHERE | CULL_BOX)) != 0;
}
