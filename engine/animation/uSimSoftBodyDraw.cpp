// The deformed model draw: the target model's primitive loop, in which the
// primitives the weight map marks as soft take the soft-body vertex-program
// variant, the weight map's LOD vertex buffer as their second stream and the
// particle-state texture, so that each vertex fetches its simulated
// position.
#include <cmath>

#include "engine/animation/rDeformWeightMap.h"
#include "engine/animation/uSimSoftBody.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/Material.h"

namespace {

constexpr u32 OBJ_STATE_TEX = 870;
constexpr u32 OBJ_PREV_STATE_TEX = 872;
constexpr u32 OBJ_RASTER_SWITCH = 1519;
constexpr u32 OBJ_BLUR_SWITCH = 1605;
constexpr u32 OBJ_SWITCH_1336 = 1336;
constexpr u32 OBJ_TARGET_TEXTURE = 889;
constexpr u32 OBJ_DISSOLVE_SWITCH = 1454;
constexpr u32 CB_DEFORM = 561;
constexpr u32 kSoftSwitch = 0x72E5C5F2u;
constexpr u32 kRasterDefault = 0x5EFu;
constexpr u32 kBlurSwitch = 0x941DC646u;
constexpr u32 kBlurDefault = 0x645u;
constexpr u32 kMotionBlurPass = 0x20;
// The vertex-program variant of the soft-body deformation, in the format
// slot of the second stream.
constexpr u32 kDeformVariant = 0x3A155012u;
constexpr u32 kStream = 1;

// The low twelve bits of the identifier pick the entry and the whole identifier is the key, so
// 0x72E5C5F2 goes to entry 0x5F2.
void setSwitch(cDraw* d, u32 slot, u32 id) { uBaseModel::bindVariant(d, slot, id & 0xFFF, id); }

// Leaves at once when buffer, offset and stride all match, so a repeated call does not raise
// unitVerticesChanged. A null buffer with zero offset and stride empties the stream.
void setExtraStream(cDraw* d, nDraw::VertexBuffer* buffer, u32 offset, u8 stride) {
    cDraw::State& state = d->editState();
    auto& v = state.unitVertices;
    if (v.buffers[kStream] == buffer && v.offsets[kStream] == offset && v.strides[kStream] == stride) return;
    v.buffers[kStream] = buffer;
    v.offsets[kStream] = offset;
    v.strides[kStream] = stride;
    state.unitVerticesChanged = true;
    if (buffer) buffer->markUsed();
}

}  // namespace

// Level 1 gives index 0, level 2 gives 1 and any other level gives 2, cut to the last entry: level
// 4 with two entries gives 1. The mapping has to stay equal to getSimLod's, or the draw would read
// textures the simulation is not advancing.
u32 uSimSoftBody::getDrawLod() const {
    u32 d = 0;
    if (mLodNum != 0 && mUseLOD && mLodLevel != 1) d = mLodLevel == 2 ? 1 : 2;
    if (d >= mLodTargetNum) d = mLodTargetNum ? mLodTargetNum - 1 : 0;
    return d;
}

// Mode 2 puts stream 1 and both switches back to their defaults; any other mode binds the soft
// state for one primitive. The result is 0 when a condition stops it before anything is bound,
// else 1. The first two tests apply to mode 2 as well, so a restore can also do nothing.
u32 uSimSoftBody::bindDeformStream(cDraw* context, u32 primitive, u32 mode) {
    if (!mpResWeightMap) return 0;
    // With mResetRestart the next run begins again from the start pose, so the old state is not
    // shown while the simulation is off. Without it the last simulated shape can go on being
    // drawn.
    if (mResetRestart && (mSimState == 0 || !Simulation)) return 0;
    const bool blurPass = context->mDrawModeAny == kMotionBlurPass;
    if (mode == 2) {
        if (context->getState().formats[kStream] != 0) context->setVertexFormat(kStream, 0);
        setExtraStream(context, nullptr, 0, 0);
        setSwitch(context, OBJ_RASTER_SWITCH, kRasterDefault);
        setSwitch(context, OBJ_BLUR_SWITCH, kBlurDefault);
        return 1;
    }
    const u32 d = getDrawLod();
    // mRunFrames is 0 until the start passes have filled the textures, and again once their
    // contents were lost, so there is no state to fetch from.
    if (mRunFrames == 0 || d >= mLodTargetNum) return 0;
    if (blurPass && (mStepNum == 0 || getTargetJointNum() == 0)) return 0;
    const LodTargets& t = mpLodTargets[d];
    const rDeformWeightMap::Lod* record = mpResWeightMap->getLod(d);
    // A primitive that the weight map does not mark or does not cover counts as handled and is
    // drawn with the ordinary stream. The remainder by 3 keeps the index inside the ring, away
    // from the fourth texture.
    if (!record || !t.mpPosTex[mCurRing % 3] || primitive >= mpResWeightMap->mPrimNum ||
        mpResWeightMap->getPrimDeform(primitive) != 1) {
        if (blurPass) setSwitch(context, OBJ_BLUR_SWITCH, kBlurDefault);
        return 1;
    }
    context->setVertexFormat(kStream, kDeformVariant);
    setExtraStream(context, record->mpVertexBuffer, mpResWeightMap->getPrimOffset(primitive),
                   static_cast<u8>(mpResWeightMap->mStreamStride));
    if (f32* b = context->writeConstantBlockSized(CB_DEFORM, 15)) {
        // The matrix must be the base frame the skinning pass used. Without a step that pass kept
        // mBaseMatrix, even if the joint has moved since; after a step it took the joint's current
        // matrix.
        const VxMatrix& base = mStepNum != 0 ? *getTargetJointMatrix(getTargetJointIndex(BaseJointNo)) : mBaseMatrix;
        writeRows(b, base);
        b[13] = 32.0f;
        b[14] = static_cast<f32>(record->mRowNum);
    }
    // Without a step this frame the hold pass wrote its result to texture 3 and left the ring
    // alone; after a step the newest state is the ring entry that the simulation stored in
    // mCurRing.
    nDraw::Texture* state = mStepNum == 0 ? t.mpPosTex[3] : t.mpPosTex[mCurRing % 3];
    if (state) context->bindTexture(OBJ_STATE_TEX, state);
    setSwitch(context, OBJ_RASTER_SWITCH, kSoftSwitch);
    if (blurPass) {
        if (nDraw::Texture* prev = t.mpPosTex[t.mPrevIndex % 3]) context->bindTexture(OBJ_PREV_STATE_TEX, prev);
        setSwitch(context, OBJ_BLUR_SWITCH, kBlurSwitch);
    }
    return 1;
}

void uSimSoftBody::drawDeformedModel(cDraw* context) {
    const u32 state = getState();
    if ((state != STATE_NEW && state != STATE_ACTIVE) || !hasTargetModel()) return;
    if (mpTargetUnit->mTransparency == 0.0f) return;
    if (mpTargetUnit->cullModel(context) < 0) return;
    prepareTargetDraw(context);
    drawDeformedPrimitives(context);
    uBaseModel::resetObject(context, OBJ_SWITCH_1336);
    if (context->getBinding(OBJ_TARGET_TEXTURE).mValue != 0 || context->getBinding(OBJ_TARGET_TEXTURE).mKey != 0)
        context->setBinding(OBJ_TARGET_TEXTURE, 0, 0);
    if (mpTargetUnit->getDissolveEnable()) uBaseModel::resetObject(context, OBJ_DISSOLVE_SWITCH);
}

void uSimSoftBody::drawDeformedPrimitives(cDraw* context) {
    if (!hasTargetModel()) return;
    uModel* target = mpTargetUnit;
    rModel* model = target->getModel();
    VxVector4 centre;
    target->getSortPosition(&centre);
    const u32 passWord = context->mDrawModeAny;
    const f32 depth = uBaseModel::viewDepth(context, centre);
    if ((passWord & kMotionBlurPass) && depth > target->mMotionBlurDist) return;
    const f32 distance = std::floor(uBaseModel::eyeDistance(context, centre));
    // Has to be set before the loop: the value is the mask for the part test below, and getDrawLod
    // and getSimLod turn it into an index.
    mLodLevel = getTargetLodLevel(static_cast<s32>(distance));
    const f32 radius = target->getWorldSphere().w;
    // The limit 0x7FFFFFF is 27 bits, which together with the five low bits of the sort word fills
    // 32 bits exactly.
    const u32 opaqueKey = static_cast<u32>(uBaseModel::clampInt(depth + radius, 0, 0x7FFFFFF));
    // Reversed depth in 15 bits, so that a farther model gets the smaller key: with no bias and
    // radius 5, depth 100 gives 32767 - 105 = 32662 and depth 50 gives 32712.
    const u32 farKey = static_cast<u32>(
        0x7FFF - uBaseModel::clampInt(static_cast<f32>(target->getPriorityBias()) + depth + radius, 0, 0x7FFF));

    cDraw::State& st = context->editState();
    nDraw::IndexBuffer* indices = model->getIndexBuffer();
    if (st.unitVertices.indexBuffer != indices) {
        st.unitVertices.indexBuffer = indices;
        st.unitVerticesChanged = true;
    }
    if (indices) indices->markUsed();
    nDraw::VertexBuffer* vertices = model->getVertexBuffer();
    const rModel::Primitive* prims = model->getPrimitives();
    const u32 set = context->mSortWord & 0x1F;
    u32 lastMaterial = ~0u;
    bool objectOpen = false;
    for (u32 i = 0; i < model->getPrimitiveNum(); ++i) {
        const rModel::Primitive& p = prims[i];
        if (!target->getPartDisp(p.getPart()) || !(p.mFlags & 1) || !(mLodLevel & (p.mPartWord >> 24)) ||
            !(p.mPassMask & passWord))
            continue;
        const u32 mi = p.getMaterial();
        nDraw::Material* material = target->getMaterial(mi);
        if (!material) continue;
        if (mi != lastMaterial) {
            // The open shader object is ended before the next material's is set. A material that
            // yields none leaves objectOpen false, so no unmatched end is recorded.
            if (objectOpen) context->endShaderObject();
            objectOpen = false;
            bindDeformStream(context, 0, 2);
            if (nDraw::ShaderObject* object = uBaseModel::asShaderObject(material)) {
                context->setShaderObject(object);
                objectOpen = true;
            }
            lastMaterial = mi;
        }
        setTargetPrimitiveShadowParams(context, &p);
        if (st.unitVertices.buffers[0] != vertices || st.unitVertices.strides[0] != p.mStride ||
            st.unitVertices.offsets[0] != p.mVertexOffset) {
            st.unitVertices.buffers[0] = vertices;
            st.unitVertices.strides[0] = p.mStride;
            st.unitVertices.offsets[0] = p.mVertexOffset;
            st.unitVerticesChanged = true;
        }
        if (vertices) vertices->markUsed();
        // The loop index doubles as the weight map's primitive index, so the map must list
        // primitives in the model's order. Skipped primitives still count.
        bindDeformStream(context, i, 1);
        // Depth-sorted kinds come from the material, not from the context's set.
        const u32 kind = material->getDefaultTargetSet();
        u32 key;
        if (kind == 15 || kind == 17) {
            // Such a primitive sorts by the centre of its own sphere, carried by its joint,
            // instead of by the whole model's depth and radius.
            if (p.mFlags & 4) {
                const rModel::Bounding& b = *model->getBounding(p);
                const VxMatrix& m = target->getJointNum() ? *getTargetJointMatrix(static_cast<s32>(b.mJoint))
                                                          : target->getWorldMatrixRef();
                const VxVector4 point = vxTransformPoint({b.mSphere[0], b.mSphere[1], b.mSphere[2], 0.0f}, m);
                // The two negations cancel: bias - z below is bias plus depth, the same sense as
                // farKey but without the radius.
                const f32 z = -uBaseModel::viewDepth(context, point);
                key = (static_cast<u32>(
                           0x7FFF - uBaseModel::clampInt(static_cast<f32>(target->getPriorityBias()) - z, 0, 0x7FFF))
                       << 12) +
                    p.mPriority;
            } else {
                key = (farKey << 12) + p.mPriority;
            }
        } else {
            key = opaqueKey;
        }
        context->mSortWord = (key << 5) | set;
        uBaseModel::recordIndexedDraw(context, p.mIndexNum, p.mIndexStart, p.mBaseVertex);
        bindDeformStream(context, 0, 2);
    }
    if (objectOpen) context->endShaderObject();
    // Repeats the restore directly, because bindDeformStream can return before its mode 2 branch,
    // and later draws must not inherit the second stream or the switches.
    if (context->getState().formats[kStream] != 0) context->setVertexFormat(kStream, 0);
    setExtraStream(context, nullptr, 0, 0);
    setSwitch(context, OBJ_RASTER_SWITCH, kRasterDefault);
    setSwitch(context, OBJ_BLUR_SWITCH, kBlurDefault);
}
