// The soft body's frame: the collider in the move pass, collision gathering
// and the impact sound in the second move pass, and in the draw pass the run
// state, the time steps, the LOD, the winds and the pass chain in order.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/animation/cSoftBodySoundPlayer.h"
#include "engine/animation/rDeformWeightMap.h"
#include "engine/animation/uSimSoftBody.h"
#include "engine/app/sMain.h"
#include "engine/collision/sCollisionNode.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxOverlap.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/uGrassWind.h"

namespace {

constexpr u32 CB_RELAX = 769;
constexpr u32 kFrameMapRead = 0;
// A frame of 0.2 s counts as 0.05 s, which bounds the number of steps stepTime can ask for after a
// long frame.
constexpr f32 kMaxFrameTime = 0.05f;
constexpr f32 kSoundLimit = 10000000.0f;
// Draw layers 0-11 are the camera viewports: the scene passes.
constexpr u32 kSceneLayers = 12;

// The pass kind of a scene pass, or -1 for any other draw.
s32 scenePassKind(const cDraw* context) {
    if (context->mView >= kSceneLayers) return -1;
    return static_cast<s32>(context->mDrawModeAny & 0xFF);
}

// The waving wind of a wind unit at a point.
VxVector4 waveWind(const uGrassWind* wind, const VxVector4& p) {
    if (wind->isKindOf(&uGrassWindDirection::DTI)) {
        const VxVector4 d = static_cast<const uGrassWindDirection*>(wind)->mDirection;
        // The sine plus one runs from 0 to 2, so the wind swells and dies down but does not turn
        // round: an amplification of 3 swings between 0 and 6.
        const f32 s = (std::sin(vxDot3(p, d) * wind->mFrequency + wind->mElapsedPhase) + 1.0f) * wind->mAmplification;
        return {d.x * s, d.y * s, d.z * s, 0.0f};
    }
    if (wind->isKindOf(&uGrassWindPoint::DTI)) {
        const auto* point = static_cast<const uGrassWindPoint*>(wind);
        const VxVector4 r = vxSub(p, point->mWorldPoint);
        const f32 distance = vxLength3(r);
        // Falls off linearly from 1 at the point to 0 at mAttenuation; with a reach of 10, a
        // distance of 4 gives 0.6. A reach of zero or less gives no wind and avoids the division.
        f32 fall = point->mAttenuation > 0.0f ? 1.0f - distance / point->mAttenuation : 0.0f;
        fall = fall < 0.0f ? 0.0f : (fall > 1.0f ? 1.0f : fall);
        const f32 s =
            fall * (std::sin(wind->mFrequency * distance + wind->mElapsedPhase) + 1.0f) * wind->mAmplification;
        const VxVector4 dir = vxNormalize3({r.x, r.y, r.z, 0.0f});
        return {dir.x * s, dir.y * s, dir.z * s, 0.0f};
    }
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace

// Records the request and nothing more. The draw pass answers it by taking mBaseMatrix afresh from
// the base joint, so that the jump does not count as motion in the next world-space step.
void uSimSoftBody::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    mShiftOffset = {offset.x, offset.y, offset.z, 0.0f};
    mResetRequest = true;
}

// ---- move ----

void uSimSoftBody::move() {
    // A device reset lost what the GPU held: start again from rest.
    if (mRunFrames != 0 && mLodTargetNum != 0) {
        // One lost texture in any LOD restarts them all, since the start branch in draw refills
        // every LOD and clears the flags there. With mRunFrames at 0 this test is skipped until
        // that has happened.
        bool lost = false;
        for (u32 j = 0; j < mLodTargetNum; ++j)
            for (nDraw::Texture* t : mpLodTargets[j].mpPosTex) lost = lost || (t && t->mContentsLost);
        if (lost) {
            const VxVector4 zero{0.0f, 0.0f, 0.0f, 0.0f};
            shiftOrigin(zero, zero);
            mRunFrames = 0;
        }
    }
    if (!mEnableVTF) return;
    if (hasTargetModel() && !isTargetAlive()) {
        clearTarget();
        return;
    }
    if (mColliderCollision && mpColliderNode) {
        // The count starts from zero before the node is handed over, as contacts arrive later
        // through onColliderContact.
        mColliderHitNum = 0;
        if (sCollision::System* system = sCollision::getInstance())
            system->mCollider.addActiveNode(
                mpColliderNode, mColliderType, this,
                static_cast<sCollision::ColliderEventCallback>(&uSimSoftBody::onColliderContact), 0, 0);
    }
    if (hasTargetModel()) refreshColliderSphere();
}

void uSimSoftBody::onColliderContact(u32 code, nCollision::cCollisionNodeObject*,
                                     nCollision::cCollisionNodeObject* other, VxHitResult*, u32, s32, s32,
                                     s32 otherGeometry, s32) {
    if (code != 0 || !other) return;
    onColliderHit(0, other->getGeometryShape(otherGeometry));
}

// ---- movePassB ----

void uSimSoftBody::movePassB() {
    // Shapes are gathered only for a simulation that is running and stepped in its last draw;
    // otherwise the parity stays where it is too.
    if (!mEnableVTF || !mpResWeightMap || !hasTargetModel() || mSimState == 0 || mSimCount == 0 || mStepNum == 0)
        return;
    // The collision pass picks one of each list's two textures by this bit. Counter 4 gives 0 and
    // counter 5 gives 1, so successive gatherings alternate.
    mCollisionParity = mCollisionFrame & 1;
    ++mCollisionFrame;
    gatherCollision();
    if (!mpSoundRequest || !mpReadback) return;
    f32 value = 0.0f;
    const s32 request = pickSound(&value);
    if (request < 0) return;
    mpSoundRequest->play(request, value, mpTargetUnit, -1, this);
}

// Finds the texel whose first channel has the largest square and returns its second channel as the
// request number, or -1 for none. The value is written only on success.
s32 uSimSoftBody::pickSound(f32* value) const {
    if (!mpReadback) return -1;
    const rDeformWeightMap::Lod* lod0 = mpResWeightMap ? mpResWeightMap->getLod(0) : nullptr;
    u32 rows = lod0 ? lod0->mRowNum : 0;
    // The map may name more rows than the buffer was sized for, so the scan stops at what was
    // allocated.
    if (rows > mReadbackRows) rows = mReadbackRows;
    const auto* texels = reinterpret_cast<const f32*>(mpReadback);
    s32 best = -1;
    f32 bestS = 0.0f;
    for (u32 i = 0; i < rows * kWidth; ++i) {
        const f32 x = texels[i * 4];
        const f32 s = x * x;
        // Written as negated comparisons so that a NaN is rejected as well. The threshold applies
        // to the square: a setting of 4 needs a magnitude above 2.
        if (!(s < kSoundLimit) || !(s > mSoundThreashold)) continue;
        if (best < 0 || s > bestS) {
            best = static_cast<s32>(i);
            bestS = s;
        }
    }
    if (best < 0) return -1;
    const f32 y = texels[best * 4 + 1];
    // The open range lets the conversion yield 0 to 63, since it truncates towards zero: -0.5
    // becomes 0 and 63.9 becomes 63.
    if (!(y > -1.0f && y < 64.0f)) return -1;
    *value = bestS;
    return static_cast<s32>(y);
}

// ---- draw ----

u32 uSimSoftBody::getSimLod() const {
    u32 d = 0;
    if (mLodNum != 0 && mUseLOD && mLodLevel != 1) d = mLodLevel == 2 ? 1 : 2;
    // A map with fewer records than the level asks for simulates its last.
    if (d >= mLodTargetNum) d = mLodTargetNum ? mLodTargetNum - 1 : 0;
    return d;
}

void uSimSoftBody::stepTime(f32 t) {
    if (t > kMaxFrameTime) t = kMaxFrameTime;
    mPrevFrameTime = mFrameTime;
    mFrameTime = t;
    mStepNum = 0;
    mTimeAccum += t;
    // A non-positive step would never end the loop; such a step runs none.
    if (mSimTimeStep > 0.0f) {
        while (mTimeAccum >= mSimTimeStep) {
            mTimeAccum -= mSimTimeStep;
            ++mStepNum;
        }
    }
    // The remainder is dropped once a step has run, 0.01 in that example, so time is carried over
    // only between frames without a step.
    if (mStepNum > 0) mTimeAccum = 0.0f;
    mFrameTicks = t * 60.0f;
}

// Takes the capture camera, stored in world space by createApproxScrTexture, into the target's
// current frame. The picture itself is not redrawn; only the view used to read it follows the
// target.
void uSimSoftBody::computeScreenCamera() {
    const VxMatrix m = inverse(*getTargetJointMatrix(-1));
    const VxVector4 e = transformPointProjective(mScrCamEye, m);
    const VxVector4 p = transformPointProjective(mScrCamTarget, m);
    const VxVector4 u = vxTransformVector(mScrCamUp, m);
    mScrViewDir = vxScale(vxNormalize3(vxSub(e, p)), mScrCamExtent.z);
    mScrViewDir.w = 0.0f;
    mScrViewProj = vxMul(matrixLookAt(e, p, u), mScrCamProj);
}

// The grass wind goes straight into the scene's constants, while the other two kinds fill the wind
// members that the integration pass uploads. The pseudo wind comes last and clears those members
// first, so it replaces the detailed wind when both are on.
void uSimSoftBody::gatherWinds(cDraw* context) {
    VxAABB box;
    getTargetBox(&box);
    const VxVector4 c = vxScale(vxAdd(box.minpos, box.maxpos), 0.5f);
    sScene* scene = sScene::getInstance();
    if (mGrassWind && scene)
        scene->writeWindParams(context, kMaxWinds, box, 0xFFFFFFFFu, mWindGroupMask, 1.0f, mWindScaleDirection,
                               mWindScalePoint);
    auto clearWinds = [this]() {
        std::memset(mPointWind, 0, sizeof mPointWind);
        std::memset(mPointWindPower, 0, sizeof mPointWindPower);
        mWindDir = {0.0f, 0.0f, 0.0f, 0.0f};
        mWindPower = 0.0f;
    };
    if (mDetailedWind) {
        clearWinds();
        uGrassWind* winds[kMaxWinds] = {};
        const u32 n = scene ? scene->collectWinds(kMaxWinds, box, winds, 0xFFFFFFFFu, mWindGroupMask) : 0;
        u32 directions = 0, points = 0;
        for (u32 i = 0; i < n && directions < kMaxWinds; ++i) {
            if (!winds[i] || !winds[i]->isKindOf(&uGrassWindDirection::DTI)) continue;
            const f32 f = winds[i]->mAmplification * mWindScaleDirection;
            const VxVector4 d = static_cast<uGrassWindDirection*>(winds[i])->mDirection;
            mWindDir = vxAdd(mWindDir, {d.x * f, d.y * f, d.z * f, 0.0f});
            mWindPower += f;
            ++directions;
        }
        // Point winds are taken only while the directional ones have not used up every slot.
        for (u32 i = 0; i < n && directions < kMaxWinds && points < kMaxWinds; ++i) {
            if (!winds[i] || !winds[i]->isKindOf(&uGrassWindPoint::DTI)) continue;
            auto* point = static_cast<uGrassWindPoint*>(winds[i]);
            VxSphere sphere;
            sphere.pos = {point->mWorldPoint.x, point->mWorldPoint.y, point->mWorldPoint.z, point->mAttenuation};
            // A point wind counts only if the sphere of its reach touches the target's box. The
            // reach then travels in the w of its position.
            if (!testAABBSphere(box, sphere)) continue;
            mPointWind[points] = sphere.pos;
            mPointWindPower[points] = point->mAmplification * mWindScalePoint;
            ++points;
        }
        // The length of the summed vector replaces the summed strengths. Unit directions along x
        // and z with strengths 3 and 4 give power 5 and direction (0.6, 0, 0.8); two equal
        // opposite winds cancel and take the fallback, a unit direction with zero power.
        const f32 length = vxLength3(mWindDir);
        if (directions > 0 && length > kVxEpsilon) {
            mWindPower = length;
            mWindDir = vxNormalize3(mWindDir);
        } else {
            mWindDir = {1.0f, 0.0f, 0.0f, 0.0f};
            mWindPower = 0.0f;
        }
    }
    if (mPseudoWind) {
        clearWinds();
        uGrassWind* winds[kMaxWinds] = {};
        const u32 n = scene ? scene->collectWinds(kMaxWinds, box, winds, 0xFFFFFFFFu, mWindGroupMask) : 0;
        for (u32 i = 0; i < n; ++i)
            if (winds[i]) mWindDir = vxScale(waveWind(winds[i], c), mWindScaleDirection);
        mWindDir.w = 0.0f;
        mWindPower = vxLength3(mWindDir);
        mWindDir = vxNormalize3(mWindDir);
    }
}

void uSimSoftBody::readback() {
    const rDeformWeightMap::Lod* lod0 = mpResWeightMap->getLod(0);
    const u32 rows = lod0 ? lod0->mRowNum : 0;
    // The buffer always covers the current row count.
    if (!mpReadback || mReadbackRows < rows) {
        std::free(mpReadback);
        // A row is 32 texels of 16 bytes, thus 512 bytes. The rounding keeps the size a multiple
        // of the alignment, as aligned_alloc requires.
        mpReadback = static_cast<u8*>(std::aligned_alloc(16, (size_t{rows} * 512 + 15) & ~size_t{15}));
        mReadbackRows = mpReadback ? rows : 0;
    }
    if (!mpReadback) return;
    // Rows that are not copied below read as zero, so nothing of an earlier frame can start a
    // sound.
    std::memset(mpReadback, 0, size_t{mReadbackRows} * 512);
    nDraw::Texture* t = mpReadbackTex[mReadbackParity & 1];
    // The scan reads 16-byte texels: only the 32-bit format is copied.
    if (t && t->getFormat() == 1) {
        // A map reloaded since the set-up may name more rows than the target has.
        const u32 copied = rows < t->getHeight() ? rows : t->getHeight();
        const nDraw::Texture::Mapped m = t->map(0, kFrameMapRead, nullptr);
        if (m.data)
            for (u32 y = 0; y < copied; ++y)
                std::memcpy(mpReadback + size_t{y} * 512, static_cast<const u8*>(m.data) + size_t{y} * m.rowPitch, 512);
        t->unmap(0);
    }
    // The integration pass uses this bit for its second target, so the counter chooses the texture
    // for the next stepped frame.
    mReadbackParity = mReadbackFrame & 1;
    ++mReadbackFrame;
}

void uSimSoftBody::draw(cDraw* context) {
    if (mApproxScrRequest) createApproxScrTexture(context);
    const s32 kind = scenePassKind(context);
    if (hasTargetModel() && kind >= 0 && kind < 4) mViewCull[kind] = getTargetCull(context);
    // Kinds 0 and 2 have none of the bits 0, 2 and 3: they only store their culling result above.
    // Kinds 1 and 3 go on to simulate.
    if (kind < 0 || !(kind & 0xD)) return;
    if (!hasTargetModel() || !mpResWeightMap || mLodTargetNum == 0) {
        mSimState = 0;
        return;
    }
    const sMain* main = sMain::getInstance();
    // A pause leaves mSimState alone, so the simulation continues afterwards instead of restarting
    // as it does after the exits that set it to 0.
    if (main && main->isFramePaused()) return;
    if (!Simulation) {
        mSimState = 0;
        return;
    }
    if (mSimCulling && mViewCull[0] < 0 && mViewCull[1] < 0 && mViewCull[2] < 0 && mViewCull[3] < 0) {
        mSimState = 0;
        return;
    }
    // State 2 marks the first run after a stop and 1 a continued run. The first run takes the base
    // frame anew, and with mResetRestart it also rebuilds the state from the start pose.
    mSimState = mSimState == 0 ? 2u : 1u;
    if (mSimState == 2) {
        const VxVector4 zero{0.0f, 0.0f, 0.0f, 0.0f};
        shiftOrigin(zero, zero);
        if (mResetRestart) mRunFrames = 0;
    }
    const u32 d = getSimLod();
    const f32 fps = main && main->mFps > 0.0f ? main->mFps : 60.0f;
    stepTime((main ? main->mDeltaTime : 1.0f) / fps);
    if (mStepNum > 0) computeScreenCamera();

    const bool pushed = context->pushState(false);
    mStepWeightOffset = mWeightOffset;
    prepareTargetDraw(context);
    context->setRenderTargetSet(0, false);
    context->mSortWord = (1u << 5) | (context->mSortWord & 0x1F);
    context->beginSection(1, "SoftBody");
    const VxMatrix identity = vxIdentity();
    const s32 viewport[4] = {0, 0, 128, 128};
    context->setView(identity, identity, viewport, 100.0f);
    // Each pass puts this counter into its sort word, so it has to restart here and the passes
    // have to be recorded in the order they depend on each other.
    mPassCounter = 0;

    if (mResetRequest) {
        mBaseMatrix = *getTargetJointMatrix(getTargetJointIndex(BaseJointNo));
        mResetRequest = false;
        mShiftOffset = {0.0f, 0.0f, 0.0f, 0.0f};
    }

    if (mRunFrames == 0) {
        // Every LOD is started, not just the current one, so that a later change of level finds
        // filled textures.
        for (u32 j = 0; j < mLodTargetNum; ++j) {
            recordSkinPass(context, j, SKIN_START);
            recordInitPass(context, j);
            LodTargets& t = mpLodTargets[j];
            t.mPrevIndex = 0;
            t.mCurIndex = 1;
            t.mNextIndex = 2;
            for (nDraw::Texture* tex : t.mpPosTex)
                if (tex) tex->mContentsLost = false;
        }
        mRunFrames = 1;
        // Replaces the count from stepTime. A nonzero value makes the model draw read the ring,
        // which the start passes filled, instead of the hold texture, which they did not.
        mStepNum = 2;
    } else {
        LodTargets& t = mpLodTargets[d];
        recordSkinPass(context, d, mStepNum > 0 ? SKIN_STEP : SKIN_HOLD);
        gatherWinds(context);
        if (mStepNum == 0) {
            mInterpTime += mFrameTicks;
            recordHoldPass(context, d);
        } else {
            recordIntegratePass(context, d);
            // Integration wrote the next entry, so the three roles move on by one: previous 0,
            // current 1, next 2 becomes previous 1, current 2, next 0.
            const u32 prev = t.mPrevIndex;
            t.mPrevIndex = t.mCurIndex;
            t.mCurIndex = t.mNextIndex;
            t.mNextIndex = prev;
            for (u32 step = 0; step < mStepNum; ++step) {
                mInterpTime = 0.0f;
                context->setTechnique(kTechnique, PASS_RELAX);
                if (f32* b = context->writeConstantBlockSized(CB_RELAX, 3)) {
                    b[0] = mAlpha;
                    b[1] = mStepWeightOffset;
                    b[2] = 1.0f;
                }
                // Eight constraint groups per iteration: with mMaxIterate at 2 there are 16
                // passes, and k & 7 visits each group twice.
                mIterNum = mMaxIterate * 8;
                for (u32 k = 0; k < mIterNum; ++k) {
                    recordRelaxPass(context, k & 7, d);
                    // Each pass reads the current entry and writes the next one, so the swap must
                    // follow every pass or the next would read stale input.
                    std::swap(t.mCurIndex, t.mNextIndex);
                }
                recordCollisionPass(context, d);
                std::swap(t.mCurIndex, t.mNextIndex);
                if (mImageSpaceCollision) {
                    recordImageCollisionPass(context, d);
                    std::swap(t.mCurIndex, t.mNextIndex);
                }
            }
            recordCopyPass(context, d);
        }
    }
    context->endSection();
    if (pushed) context->popState(false);
    // Published after the last swap, because the model draw reads the ring through this index.
    mCurRing = mpLodTargets[d < mLodTargetNum ? d : 0].mCurIndex;
    if (mpSoundRequest && mStepNum > 0) readback();
}
