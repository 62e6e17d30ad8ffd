// The soft-body pass chain: the skinning pass with the base-frame
// bookkeeping, the start, hold, integration, relaxation, collision and copy
// passes, and the approximate screen picture of the scenery under the
// target. Every pass is one full-target quad of the soft-body technique,
// recorded in order into the unit's "SoftBody" section.
#include <cmath>
#include <cstring>

#include "engine/animation/rDeformWeightMap.h"
#include "engine/animation/uSimSoftBody.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxQuaternion.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sUnit.h"

namespace {

// Objects of the shader package the passes bind.
constexpr u32 OBJ_TEX0 = 950;
constexpr u32 OBJ_TEX1 = 951;
constexpr u32 OBJ_TEX2 = 952;
constexpr u32 OBJ_TEX3 = 953;
constexpr u32 OBJ_SHAPE_TEX = 957;  // 957-961, one per shape list
constexpr u32 OBJ_TERRAIN_TEX = 962;
constexpr u32 OBJ_DEPTH_NORM0 = 963;
constexpr u32 OBJ_DEPTH_NORM1 = 964;
constexpr u32 OBJ_SKIN_SWITCH = 1245;
constexpr u32 OBJ_SKIN_SWITCH2 = 1253;
constexpr u32 PASSES_RASTER_SWITCH = 1519;
constexpr u32 CB_SOFTBODY = 766;
constexpr u32 CB_WIND = 767;
constexpr u32 CB_POINT_WIND = 768;
constexpr u32 CB_GRID = 770;
constexpr u32 CB_COLLISION = 771;
constexpr u32 CB_BASE = 773;
constexpr u32 CB_VIEW = 774;
constexpr u32 CB_HOLD = 775;
constexpr u32 CB_WORLD = 353;

constexpr u32 kSkin4 = 0x21D7B4E2u, kSkin4b = 0x217704EAu;
constexpr u32 kSkin8 = 0x8A4804E4u, kSkin8b = 0x8AE8B4ECu;
constexpr u32 kSkinNone = 0xD3D374DEu;
constexpr u32 kPassesRasterDefault = 0x5EFu;
constexpr u32 kQuadFormat = 0xCC1FE05Du;
constexpr u32 kTriangleStrip = 4;
constexpr f32 kNoColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// A switch: the shader system's object of the identifier's entry with the
// identifier as its key.
void setPassSwitch(cDraw* d, u32 slot, u32 id) { uBaseModel::bindVariant(d, slot, id & 0xFFF, id); }

// A missing texture empties the slot, so that the pass does not sample what an earlier pass left
// there.
void setTexture(cDraw* d, u32 slot, nDraw::Texture* t) {
    if (t)
        d->bindTexture(slot, t);
    else if (d->getBinding(slot).mValue != 0)
        d->setBinding(slot, 0, 0);
}

void setStream0(cDraw* d, nDraw::VertexBuffer* buffer, u8 stride, u32 offset) {
    cDraw::State& state = d->editState();
    auto& v = state.unitVertices;
    if (v.buffers[0] == buffer && v.strides[0] == stride && v.offsets[0] == offset) return;
    v.buffers[0] = buffer;
    v.strides[0] = stride;
    v.offsets[0] = offset;
    state.unitVerticesChanged = true;
    if (buffer) buffer->markUsed();
}

// Without a texture the rectangle is empty.
void setViewportTo(cDraw* d, const nDraw::Texture* t) {
    const s32 rect[4] = {0, 0, t ? static_cast<s32>(t->getWidth()) : 0, t ? static_cast<s32>(t->getHeight()) : 0};
    d->setViewport(rect);
}

nDraw::RenderTargetView* colourView(nDraw::Texture* t) { return t ? t->getRenderTargetView(0) : nullptr; }

// The screen-pass render modes of the shader key: comparison 7 and
// reference 0 with the raster-operation test off, and bit 19 set.
void screenPassModes(cDraw* d) {
    const u32 before = d->getState().shaderKey;
    // Bits 3 to 10 take the comparison and bits 11 to 18 the reference, both wiped before 7 and 0
    // go in. The constants bits are left out of the test below, so a difference there alone does
    // not set the modes again.
    const u32 want = (before & ~(cDraw::KEY_ROP_TEST | 0xFFu << 3 | 0xFFu << 11)) | 7u << 3 | 1u << 19;
    if ((before & ~cDraw::KEY_CONSTANTS) == (want & ~cDraw::KEY_CONSTANTS)) return;
    d->setROPTest(false, 7, 0);
    d->editState().shaderKey |= 1u << 19 | cDraw::KEY_CONSTANTS;
}

}  // namespace

// ---- Common shape ----

void uSimSoftBody::beginPass(cDraw* context, u32 pass) {
    // The counter sits above the five low bits, which are preserved: counter 3 with low bits 1
    // gives 97. Later passes therefore get larger words.
    context->mSortWord = (mPassCounter << 5) | (context->mSortWord & 0x1F);
    ++mPassCounter;
    context->setTechnique(kTechnique, pass);
}

// Four vertices of 8 bytes as a strip, shared by the passes. Those that do not call this rely on
// the quad state of an earlier pass in the section.
void uSimSoftBody::quadSetup(cDraw* context) const {
    context->setPrimitive(kTriangleStrip);
    context->setVertexFormat(0, rModel::resolveVertexFormat(kQuadFormat));
    setStream0(context, mpResWeightMap ? mpResWeightMap->mpQuadVB : nullptr, 8, 0);
}

void uSimSoftBody::drawQuad(cDraw* context) const { uBaseModel::recordDraw(context, nDraw::CMD_DRAW, 4, 0, 0); }

// Passes that give false for the viewport draw with the one the skinning pass set from the skinned
// position texture, so ring and skinned textures need the same size.
void uSimSoftBody::bindTarget(cDraw* context, nDraw::Texture* target, bool viewport) const {
    context->setRenderTarget(colourView(target), nullptr, 0);
    if (viewport) setViewportTo(context, target);
}

void uSimSoftBody::writeGridBlock(cDraw* context, u32 rows) const {
    if (f32* b = context->writeConstantBlockSized(CB_GRID, 5)) {
        b[0] = 0.25f;
        b[1] = 32.0f;
        b[2] = static_cast<f32>(rows);
        b[3] = 32.0f;
        b[4] = static_cast<f32>(rows);
    }
}

// ---- Skinning and the base frame ----

void uSimSoftBody::computeBaseTransforms(u32 mode) {
    // All three modes leave the world-to-base and base-to-world matrices and a carry, the share of
    // the base's motion handed to the simulated state. Start and step move mBaseMatrix to the
    // joint's present pose; hold does not.
    const s32 index = getTargetJointIndex(BaseJointNo);
    if (mode == SKIN_START) {
        const VxMatrix j = *getTargetJointMatrix(index);
        mWorldToBase = inverse(j);
        // There is no earlier pose to compare with at the start, so nothing is carried, and the
        // local pose is remembered for the first step.
        mCarry = mCarryInv = vxIdentity();
        mBaseToWorld = j;
        mBaseMatrix = j;
        VxMatrix l;
        getTargetJointModelMatrix(&l, index);
        mBaseLocalPos = {l.m[3][0], l.m[3][1], l.m[3][2], 0.0f};
        mBaseLocalRot = quatFromMatrix(l);
        return;
    }
    if (mode == SKIN_HOLD) {
        // The frame of the last step stays in use although the joint may have moved. As
        // mBaseMatrix is not updated, the next step's delta covers all the motion since that step.
        mWorldToBase = inverse(mBaseMatrix);
        mCarry = mCarryInv = vxIdentity();
        mBaseToWorld = mBaseMatrix;
        return;
    }
    const VxMatrix j = *getTargetJointMatrix(index);
    mWorldToBase = inverse(j);
    mBaseToWorld = j;
    VxVector4 d, e;
    // Measures the base joint's motion within the model, so that moving the whole model carries
    // nothing. The other branch measures it in world space and includes the model's own movement.
    if (mLocalOnly) {
        VxMatrix l;
        getTargetJointModelMatrix(&l, index);
        const VxVector4 q = quatFromMatrix(l);
        const VxVector4 t{l.m[3][0], l.m[3][1], l.m[3][2], 0.0f};
        const VxVector4& r = mBaseLocalRot;
        const f32 len = std::sqrt(vxDot4(r, r));
        // The normalised conjugate is the inverse rotation, so the product below is the turn from
        // the previous local pose to the present one.
        const VxVector4 c{-r.x / len, -r.y / len, -r.z / len, r.w / len};
        d = quaternionMultiply(q, c);
        e = vxSub(t, mBaseLocalPos);
        mBaseLocalPos = t;
        mBaseLocalRot = q;
    } else {
        const VxMatrix delta = vxMul(j, inverse(mBaseMatrix));
        d = quatFromMatrix(delta);
        e = {delta.m[3][0], delta.m[3][1], delta.m[3][2], 0.0f};
    }
    mCarry = matrixFromQuat(shareRotation(d, mWorldCoeffRot));
    // With a coefficient of 0.25, a base movement of 8 carries the state by 2; a coefficient of 0
    // carries no translation.
    mCarry.m[3][0] = mWorldCoeffTrans * e.x;
    mCarry.m[3][1] = mWorldCoeffTrans * e.y;
    mCarry.m[3][2] = mWorldCoeffTrans * e.z;
    mCarry.m[3][3] = 1.0f;
    // Inverted only after the translation has been written in, since both parts belong to the
    // carry.
    mCarryInv = inverse(mCarry);
    // Stored last, because the delta above needs the previous pose.
    mBaseMatrix = j;
}

// Writes the skinned positions and an auxiliary texture that the later passes read, so it comes
// first in every frame. It also leaves the render target set, quad and viewport that integration
// and relaxation draw with.
void uSimSoftBody::recordSkinPass(cDraw* context, u32 lod, u32 mode) {
    const rDeformWeightMap::Lod* record = mpResWeightMap->getLod(lod);
    if (!record || lod >= mLodTargetNum) return;
    LodTargets& targets = mpLodTargets[lod];
    context->setRenderTargetSet(1, false);
    beginPass(context, PASS_SKIN);
    setTexture(context, OBJ_TEX0, record->mpSkinTex[0]);
    setTexture(context, OBJ_TEX1, record->mpSkinTex[1]);
    setTexture(context, OBJ_TEX2, record->mpSkinTex[2]);
    setTexture(context, OBJ_TEX3, record->mpSkinTex[3]);
    setPassSwitch(context, OBJ_SKIN_SWITCH, mUse8Weight ? kSkin8 : kSkin4);
    setPassSwitch(context, OBJ_SKIN_SWITCH2, mUse8Weight ? kSkin8b : kSkin4b);
    if (f32* b = context->writeConstantBlockSized(CB_SOFTBODY, 9)) {
        b[0] = mTimeStepSq;
        b[4] = mGravity.x;
        b[5] = mGravity.y;
        b[6] = mGravity.z;
        b[7] = 0.0f;
    }
    writeGridBlock(context, record->mRowNum);
    // Must run before the block is written, as it fills the four matrices; at 12 floats each they
    // make up the 48.
    computeBaseTransforms(mode);
    if (f32* b = context->writeConstantBlockSized(CB_BASE, 48)) {
        writeRows(b, mWorldToBase);
        writeRows(b + 12, mCarry);
        writeRows(b + 24, mCarryInv);
        writeRows(b + 36, mBaseToWorld);
    }
    quadSetup(context);
    // A target without joints overrides the four- or eight-weight variant chosen above, so this
    // has to come after it.
    if (getTargetJointNum() == 0) setPassSwitch(context, OBJ_SKIN_SWITCH, kSkinNone);
    nDraw::RenderTargetView* views[2] = {colourView(targets.mpSkinnedPosTex), colourView(targets.mpSkinnedAuxTex)};
    context->setRenderTargets(2, views, nullptr, 0);
    setViewportTo(context, targets.mpSkinnedPosTex);
    drawQuad(context);
}

// ---- Simulation passes ----

void uSimSoftBody::recordInitPass(cDraw* context, u32 lod) {
    const rDeformWeightMap::Lod* record = mpResWeightMap->getLod(lod);
    if (!record || lod >= mLodTargetNum) return;
    LodTargets& t = mpLodTargets[lod];
    // Fills all three ring entries from the same skinned pose, so previous and current agree and
    // the first integration sees no motion between them. The fourth texture is written by the hold
    // pass.
    for (u32 i = 0; i < 3; ++i) {
        context->setRenderTargetSet(1, false);
        beginPass(context, PASS_INIT);
        setTexture(context, OBJ_TEX0, t.mpSkinnedPosTex);
        setTexture(context, OBJ_TEX1, record->mpInitTex);
        context->writeConstantBlockSized(CB_SOFTBODY, 9);
        writeGridBlock(context, record->mRowNum);
        quadSetup(context);
        bindTarget(context, t.mpPosTex[i], true);
        context->clear(nDraw::CLEAR_COLOUR_MASK, kNoColour, 1.0f, 0);
        drawQuad(context);
    }
}

// Writes to the fourth texture and leaves the ring and its indices untouched, so the next step
// continues from the state of the last one however many frames were held between.
void uSimSoftBody::recordHoldPass(cDraw* context, u32 lod) {
    const rDeformWeightMap::Lod* record = mpResWeightMap->getLod(lod);
    if (!record || lod >= mLodTargetNum) return;
    LodTargets& t = mpLodTargets[lod];
    context->setRenderTargetSet(1, false);
    beginPass(context, PASS_HOLD);
    setTexture(context, OBJ_TEX0, t.mpPosTex[t.mCurIndex]);
    setTexture(context, OBJ_TEX1, t.mpPosTex[t.mPrevIndex]);
    setTexture(context, OBJ_TEX2, t.mpSkinnedPosTex);
    writeGridBlock(context, record->mRowNum);
    if (f32* b = context->writeConstantBlockSized(CB_HOLD, 2)) {
        // Frame time in sixtieths of a second, added up since the last step; draw sets it back to
        // 0 when it steps.
        b[0] = mInterpTime;
        // The diameter of the target's sphere, or 0 without a target.
        b[1] = hasTargetModel() ? 2.0f * getTargetSphere()->w : 0.0f;
    }
    if (f32* b = context->writeConstantBlockSized(CB_SOFTBODY, 9)) {
        b[0] = mTimeStepSq;
        b[1] = 0.95f;
        b[2] = 1.0f;
        b[3] = mFrameTime;
        b[4] = mGravity.x;
        b[5] = mGravity.y;
        b[6] = mGravity.z;
        b[7] = 0.0f;
        b[8] = mPrevFrameTime;
    }
    quadSetup(context);
    bindTarget(context, t.mpPosTex[3], true);
    drawQuad(context);
}

void uSimSoftBody::recordIntegratePass(cDraw* context, u32 lod) {
    const rDeformWeightMap::Lod* record = mpResWeightMap->getLod(lod);
    if (!record || lod >= mLodTargetNum) return;
    LodTargets& t = mpLodTargets[lod];
    // Sets neither quad, viewport nor render target set: it depends on the skinning pass recorded
    // just before it.
    beginPass(context, PASS_INTEGRATE);
    setTexture(context, OBJ_TEX0, t.mpPosTex[t.mPrevIndex]);
    setTexture(context, OBJ_TEX1, t.mpPosTex[t.mCurIndex]);
    setTexture(context, OBJ_TEX2, record->mpWindTex);
    if (f32* b = context->writeConstantBlockSized(CB_WIND, 28)) {
        // Collision with the approximate screen picture turns off all three wind flags at once,
        // whatever their own settings are.
        const f32 windOn = mApproxScrCollision ? 0.0f : 1.0f;
        b[0] = mWindDir.x;
        b[1] = mWindDir.y;
        b[2] = mWindDir.z;
        b[3] = mGrassWind ? windOn : 0.0f;
        b[4] = static_cast<f32>(record->mWindCount);
        b[5] = mWindPower;
        b[6] = mDetailedWind ? windOn : 0.0f;
        b[7] = mPseudoWind ? windOn : 0.0f;
        const VxVector4* dirs[2] = {&mSbRayDirection0, &mSbRayDirection1};
        const VxVector4* starts[2] = {&mSbRayStartPos0, &mSbRayStartPos1};
        const f32 radii[2] = {mSbRayRadius0, mSbRayRadius1};
        const f32 powers[2] = {mSbRayPower0, mSbRayPower1};
        VxVector4 centre{0.0f, 0.0f, 0.0f, 0.0f};
        if (hasTargetModel()) getTargetCenter(&centre);
        for (u32 r = 0; r < 2; ++r) {
            // Each ray takes eight floats, so ray 1 starts at float 16. The distance from its
            // start to the target's centre goes apart, at float 27.
            f32* o = b + 8 + 8 * r;
            o[0] = dirs[r]->x;
            o[1] = dirs[r]->y;
            o[2] = dirs[r]->z;
            o[3] = radii[r];
            o[4] = starts[r]->x;
            o[5] = starts[r]->y;
            o[6] = starts[r]->z;
            o[7] = powers[r];
            b[26 + r] = vxLength3(vxSub(*starts[r], centre));
        }
        b[24] = mSbRayAttenuator0;
        b[25] = mSbRayAttenuator1;
    }
    if (f32* b = context->writeConstantBlockSized(CB_POINT_WIND, 64)) {
        // Positions take the first 32 floats and powers the first float of each vector in the
        // second 32. That is room for eight winds; a larger kMaxWinds would need a new layout here
        // and in the shader.
        for (u32 i = 0; i < kMaxWinds; ++i) {
            std::memcpy(b + 4 * i, &mPointWind[i], 16);
            b[32 + 4 * i] = mPointWindPower[i];
        }
    }
    // The second target receives what readback later scans for the impact sound. Without a texture
    // its view is null.
    nDraw::RenderTargetView* views[2] = {colourView(t.mpPosTex[t.mNextIndex]),
                                         colourView(mpReadbackTex[mReadbackParity & 1])};
    context->setRenderTargets(2, views, nullptr, 0);
    drawQuad(context);
}

void uSimSoftBody::recordRelaxPass(cDraw* context, u32 group, u32 lod) {
    const rDeformWeightMap::Lod* record = mpResWeightMap->getLod(lod);
    if (!record || lod >= mLodTargetNum) return;
    LodTargets& t = mpLodTargets[lod];
    // The technique and the relaxation block were set by the caller.
    context->mSortWord = (mPassCounter << 5) | (context->mSortWord & 0x1F);
    ++mPassCounter;
    // Reads the current entry and writes the next; the caller swaps the two afterwards. The group
    // texture selects which set of constraints this pass solves.
    setTexture(context, OBJ_TEX0, record->mpGroupTex[group & 7]);
    setTexture(context, OBJ_TEX1, t.mpPosTex[t.mCurIndex]);
    setTexture(context, OBJ_TEX3, t.mpSkinnedPosTex);
    bindTarget(context, t.mpPosTex[t.mNextIndex], false);
    drawQuad(context);
}

// The view block of the collision passes: the image-space capture's view
// (the live capture's when one is read, else the one kept), then the
// approximate screen picture's.
void uSimSoftBody::writeViewBlock(cDraw* context, const IscView* live) const {
    // The matrices go to floats 0 and 16 and the directions to 128 and 132. Twelve bytes copy x, y
    // and z and leave w out.
    f32* b = context->writeConstantBlockSized(CB_VIEW, 136);
    if (!b) return;
    std::memcpy(b, live ? &live->mViewProj : &mIscViewProj, 64);
    std::memcpy(b + 128, live ? &live->mViewVec : &mIscViewDir, 12);
    std::memcpy(b + 16, &mScrViewProj, 64);
    std::memcpy(b + 132, &mScrViewDir, 12);
}

void uSimSoftBody::recordCollisionPass(cDraw* context, u32 lod) {
    if (lod >= mLodTargetNum) return;
    LodTargets& t = mpLodTargets[lod];
    beginPass(context, PASS_COLLISION);
    setTexture(context, OBJ_TEX0, t.mpPosTex[t.mCurIndex]);
    setTexture(context, OBJ_TEX1, t.mpSkinnedPosTex);
    setTexture(context, OBJ_TEX2, t.mpSkinnedAuxTex);
    // The slots run on from 957, and the one after the fifth list is the terrain slot, so a sixth
    // list would collide with it. The pairs in the block below likewise end just before float 10.
    for (u32 j = 0; j < LIST_NUM; ++j) setTexture(context, OBJ_SHAPE_TEX + j, mColShape[j].mpTex[mCollisionParity & 1]);
    setTexture(context, OBJ_TERRAIN_TEX, mpTexColTerrain[0]);
    if (f32* b = context->writeConstantBlockSized(CB_COLLISION, 20)) {
        for (u32 j = 0; j < LIST_NUM; ++j) {
            b[2 * j] = 1.0f / 64.0f;
            b[2 * j + 1] = static_cast<f32>(mColShape[j].mNum);
        }
        // Floats 10 and 12-15 carry nothing this system sets.
        b[10] = 0.0f;
        b[11] = static_cast<f32>(mApproxScrState);
        b[12] = b[13] = b[14] = b[15] = 0.0f;
        b[16] = mNCollision ? 1.0f : 0.0f;
        b[17] = mNCGlobalWeight;
        b[18] = mVtxColSize;
        b[19] = mAvoidZFight;
    }
    IscView isc;
    // A null pointer makes the view block fall back to the stored image-space view.
    writeViewBlock(context, readIsc(&isc) ? &isc : nullptr);
    bindTarget(context, t.mpPosTex[t.mNextIndex], false);
    drawQuad(context);
}

void uSimSoftBody::recordImageCollisionPass(cDraw* context, u32 lod) {
    if (lod >= mLodTargetNum) return;
    LodTargets& t = mpLodTargets[lod];
    beginPass(context, PASS_IMAGE_COLLISION);
    setTexture(context, OBJ_TEX0, t.mpPosTex[t.mCurIndex]);
    setTexture(context, OBJ_TEX1, t.mpSkinnedPosTex);
    IscView isc;
    // Texture and view must come from the same capture, so this one result decides both.
    const bool live = readIsc(&isc);
    setTexture(context, OBJ_DEPTH_NORM0, live ? isc.mpTexDepthNorm : mpTexDepthNorm[0]);
    setTexture(context, OBJ_DEPTH_NORM1, mpTexDepthNorm[1]);
    writeViewBlock(context, live ? &isc : nullptr);
    bindTarget(context, t.mpPosTex[t.mNextIndex], false);
    drawQuad(context);
}

void uSimSoftBody::recordCopyPass(cDraw* context, u32 lod) {
    if (lod >= mLodTargetNum) return;
    LodTargets& t = mpLodTargets[lod];
    // Captures the indices by reference, so the second call writes to the entry that the first
    // swap has freed.
    auto copy = [&](u32 source) {
        context->setRenderTargetSet(1, false);
        beginPass(context, PASS_COPY);
        setTexture(context, OBJ_TEX0, t.mpPosTex[source]);
        quadSetup(context);
        bindTarget(context, t.mpPosTex[t.mNextIndex], true);
        drawQuad(context);
    };
    // With previous 0, current 1 and next 2, the first copy fills 2 and the swap makes it current;
    // the second copies 0 into 1, leaving previous 1, current 2, next 0. Contents stay the same,
    // while both states end up in other textures.
    copy(t.mCurIndex);
    std::swap(t.mCurIndex, t.mNextIndex);
    copy(t.mPrevIndex);
    std::swap(t.mPrevIndex, t.mNextIndex);
}

// ---- Approximate screen picture ----

u32 uSimSoftBody::gatherApproxModels(const VxAABB& box, uBaseModel** out) const {
    u32 n = 0;
    sUnit* units = sUnit::getInstance();
    if (!units) return 0;
    // Both loops test the count, so no more than kApproxModels pointers are written to the
    // caller's array.
    for (u32 line = 0; line < units->getLineCount() && n < kApproxModels; ++line) {
        for (cUnit* u = units->getLine(line)->getTop(); u && n < kApproxModels; u = u->getNext()) {
            // The target and its parents are left out, or the body would collide with a picture of
            // itself.
            if (isTargetOrParent(u) || !u->isActiveAndDrawOn() || !(u->getDrawMode() & 1)) continue;
            if (!u->isKindOf(&uBaseModel::DTI)) continue;
            auto* m = static_cast<uBaseModel*>(u);
            VxSphere sphere;
            sphere.pos = m->getWorldSphere();
            if (!testAABBSphere(box, sphere)) continue;
            // Only models without joints qualify, since the capture draws them with a single world
            // matrix and no skinning.
            if (!m->getModel() || m->getModel()->getJointNum() != 0) continue;
            out[n++] = m;
        }
    }
    return n;
}

void uSimSoftBody::createApproxScrTexture(cDraw* context) {
    // Cleared before the target test, so a request made without a target is dropped, not retried
    // each frame.
    mApproxScrRequest = false;
    if (!hasTargetModel()) return;
    // Both textures are made on first use and kept for later captures.
    if (!mpScrCamDepthTex)
        mpScrCamDepthTex =
            new nDraw::Texture(32, 32, 1, 1, 15, nDraw::Buffer::USAGE_DEPTH_STENCIL, 0, nullptr, nullptr);
    if (!mpTexColTerrain[0])
        mpTexColTerrain[0] =
            new nDraw::Texture(32, 32, 1, 1, 2, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);

    // The capture box: the target's sphere box, widened by 20 in x and z,
    // reaching 1000 further down, its top a quarter of its height lower.
    const VxVector4 s = *getTargetSphere();
    VxAABB box;
    // For a sphere at height 10 with radius 2 the box runs from -1012 up to 11, half a radius
    // above the centre.
    box.minpos = {s.x - s.w - 20.0f, s.y - s.w - 1020.0f, s.z - s.w - 20.0f, 0.0f};
    box.maxpos = {s.x + s.w + 20.0f, (s.y + s.w) - (2.0f * s.w) / 4.0f, s.z + s.w + 20.0f, 0.0f};

    uBaseModel* models[kApproxModels];
    const u32 modelNum = gatherApproxModels(box, models);

    const VxVector4 c{(box.minpos.x + box.maxpos.x) * 0.5f, 0.0f, (box.minpos.z + box.maxpos.z) * 0.5f, 0.0f};
    // The camera looks straight down from the middle of the box top to its bottom, so the up
    // vector lies along z; a vertical one would be parallel to the view.
    mScrCamEye = {c.x, box.maxpos.y, c.z, 0.0f};
    mScrCamTarget = {c.x, box.minpos.y, c.z, 0.0f};
    mScrCamUp = vxNormalize3({0.0f, 0.0f, box.maxpos.z - box.minpos.z, 0.0f});
    mScrCamExtent = {box.maxpos.x - box.minpos.x, box.maxpos.y - box.minpos.y, box.maxpos.z - box.minpos.z, 0.0f};
    const VxMatrix view = matrixLookAt(mScrCamEye, mScrCamTarget, mScrCamUp);
    // Covers the box in x and z. The far plane is the box height plus one, so that the floor of
    // the box still falls inside the depth range.
    mScrCamProj = matrixOrthographic(mScrCamExtent.x, mScrCamExtent.z, 1.0f, mScrCamExtent.y + 1.0f);
    mScrCamViewProj = vxMul(view, mScrCamProj);
    mScrCamViewVec = vxScale(vxNormalize3(vxSub(mScrCamEye, mScrCamTarget)), mScrCamExtent.z);
    mScrCamViewVec.w = 0.0f;
    const VxMatrix& w = mpTargetUnit->getWorldMatrixRef();
    const VxVector4 tr{w.m[3][0], w.m[3][1], w.m[3][2], 0.0f};
    // The same view relative to the target's position, without its rotation. It serves until
    // computeScreenCamera replaces it on the next step.
    mScrViewProj = vxMul(matrixLookAt(vxSub(mScrCamEye, tr), vxSub(mScrCamTarget, tr), mScrCamUp), mScrCamProj);
    mScrViewDir = mScrCamViewVec;

    context->setRenderTargetSet(0, false);
    // With the upper bits zero the section's word is below the SoftBody section's, whose upper
    // part is 1.
    context->mSortWord &= 0x1F;
    context->beginSection(1, "Create Approx Scr Texture");
    screenPassModes(context);
    context->setRenderTargetSet(1, false);
    context->mSortWord &= 0x1F;
    context->setTechnique(kTechnique, PASS_APPROX_SCREEN);
    setViewportTo(context, mpTexColTerrain[0]);
    context->setRenderTarget(colourView(mpTexColTerrain[0]),
                             mpScrCamDepthTex ? mpScrCamDepthTex->getDepthStencilView(0) : nullptr, 0);
    // Texels that no model covers keep this colour.
    const f32 clearColour[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    context->clear(nDraw::CLEAR_COLOUR_MASK | nDraw::CLEAR_DEPTH | nDraw::CLEAR_STENCIL, clearColour, 1.0f, 0);
    if (f32* b = context->writeConstantBlockSized(CB_VIEW, 136)) {
        std::memcpy(b, &mScrCamViewProj, 64);
        std::memcpy(b + 128, &mScrCamViewVec, 12);
    }
    // Matches the choice of jointless models in gatherApproxModels.
    setPassSwitch(context, OBJ_SKIN_SWITCH, kSkinNone);
    setPassSwitch(context, PASSES_RASTER_SWITCH, kPassesRasterDefault);
    for (u32 i = 0; i < modelNum; ++i) {
        uBaseModel* m = models[i];
        const rModel* model = m->getModel();
        if (f32* b = context->writeConstantBlockSized(CB_WORLD, 12)) writeRows(b, m->getWorldMatrixRef());
        cDraw::State& state = context->editState();
        if (state.unitVertices.indexBuffer != model->getIndexBuffer()) {
            state.unitVertices.indexBuffer = model->getIndexBuffer();
            state.unitVerticesChanged = true;
        }
        if (model->getIndexBuffer()) model->getIndexBuffer()->markUsed();
        const rModel::Primitive* prims = model->getPrimitives();
        for (u32 p = 0; p < model->getPrimitiveNum(); ++p) {
            const rModel::Primitive& prim = prims[p];
            // Only primitives that take part in the pass of bit 0 are captured.
            if (!(prim.mPassMask & 1)) continue;
            context->setVertexFormat(0, prim.mVertexFormat);
            context->setPrimitive(prim.mTopology & 0x3F);
            setStream0(context, model->getVertexBuffer(), prim.mStride, prim.mVertexOffset);
            uBaseModel::recordDraw(context, nDraw::CMD_DRAW_INDEXED, prim.mIndexNum, prim.mIndexStart,
                                   static_cast<s32>(prim.mBaseVertex));
        }
    }
    context->endSection();
}
