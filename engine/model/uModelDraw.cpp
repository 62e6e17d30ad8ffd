// The animated model unit's draw set-up: the skinning switches, the joint
// palette rows it writes every frame, its morph weights, the motion-blur
// distance and the vertex-update passes.

#include <cstring>

#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"

namespace {

// The OBJ_ numbers are shader objects addressed by number on the draw context. A feature is
// switched by giving such an object the default value of one of its variants, and a draw that does
// not want it must put the object's own default back, because bindings outlast the draw that made
// them.
constexpr u32 OBJ_SKIN_PALETTE = 1240;
constexpr u32 OBJ_SKIN_PALETTE_SMALL = 1241;
constexpr u32 OBJ_JOINT_ATTRIBUTES = 1527;
constexpr u32 OBJ_JOINT_ATTRIBUTE_TEXTURE = 874;
constexpr u32 kFormatRGBA32F = 1;
constexpr u32 kMapWrite = 3;
// One texel a joint; texels past the unit's joint count are written as zeros.
constexpr u32 kAttributeTexels = 256;
// The vertex-update textures' objects: position target, second position
// target, normal result, with their id words.
constexpr u32 OBJ_POSITION_TARGET = 799, OBJ_POSITION_SECOND = 802, OBJ_NORMAL_RESULT = 801;
// Bit 13 matches kCommonLayer: createVertexTextures adds it to the unit's view mask, and draw runs
// the update passes in view 13.
constexpr u32 kCommonView = 1u << 13;
constexpr u32 OBJ_MORPH = 562;
constexpr u32 OBJ_MODEL_INVERSE_WORLD = 570;
constexpr u32 OBJ_MODEL_RASTER_SWITCH = 1519;
// Up to this many joints the small palette variant serves.
constexpr u32 kSmallPalette = 32;
constexpr u32 kMotionBlurView = 1u << 5;
constexpr u32 kUpdateView = 1u << 12;
constexpr u8 kCommonLayer = 13;
// The vertex-update technique (position pass variant 0, normal pass 2), its
// vertex-pass switch, and the formats of the update streams.
constexpr u32 kUpdateTechnique = 0xF1CCAAC1u;
constexpr u32 kPositionVariant = 0;
constexpr u32 kNormalVariant = 2;
constexpr u32 OBJ_VERTEX_PASS = 2653;
constexpr u32 kStream3Format = 0xC25BB06Au;
constexpr u32 kNormalFormat = 0xD430606Cu;
// Bytes a vertex in the normal stream, also used to derive the vertex count from the buffer size.
constexpr u8 kNormalStride = 12;

// If variant v has no default binding, object n keeps whatever an earlier draw left in it.
void bindObjectVariant(cDraw* d, u32 n, u32 v, u32 id) {
    if (const cDraw::Binding* b = d->getDefaultBinding(v)) d->setBinding(n, b->mValue, id);
}

void resetObjectBinding(cDraw* d, u32 n) {
    if (const cDraw::Binding* b = d->getDefaultBinding(n)) d->setBinding(n, b->mValue, n);
}

// Three rows of the transposed matrix (its columns 0-2).
void writeRows(f32* out, const VxMatrix& m) {
    // Matrices here act on row vectors with the translation in row 3, so the transposed rows carry
    // it in their last element: x lands in out[3], y in out[7], z in out[11]. Twelve floats are
    // written.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) out[c * 4 + r] = m.m[r][c];
}

}  // namespace

// Picks the skinning variant from the joint count and returns its object number, or 0 for the
// default objects. With a border of 64, 20 joints give 1242, 50 joints give 1244 and 65 joints
// give 0. Without a renderer the border is 0, so a unit with any joints gets the defaults.
u32 uModel::selectSkinning(cDraw* context) const {
    const sRender* render = sRender::getInstance();
    const u32 border = render ? render->mSkinningBorder : 0;
    if (border < mJointNum) {
        resetObjectBinding(context, OBJ_SKIN_PALETTE);
        resetObjectBinding(context, OBJ_SKIN_PALETTE_SMALL);
        return 0;
    }
    if (mJointNum <= kSmallPalette) {
        bindObjectVariant(context, OBJ_SKIN_PALETTE, 1242, 0x20CE04DAu);
        bindObjectVariant(context, OBJ_SKIN_PALETTE_SMALL, 1243, 0xC87D84DBu);
        return 1242;
    }
    bindObjectVariant(context, OBJ_SKIN_PALETTE, 1244, 0xF139F4DCu);
    // An earlier draw may have left variant 1243 here, so the small palette object is put back
    // explicitly.
    resetObjectBinding(context, OBJ_SKIN_PALETTE_SMALL);
    return 1244;
}

// Writes twelve floats per joint into the scene's palette and binds that range. The joints' world
// matrices have to be up to date first, as they are read as they stand; false means that no row
// was written.
bool uModel::writePalette(cDraw* context) {
    // Without rows of its own (handle -1 would name row 4095) or a mapped
    // palette the model writes and binds nothing.
    if (mPaletteHandle == sScene::kPaletteNone || !mpModel || !mpJoints) return false;
    // The handle's top byte counts blocks of eight joints. Twenty joints need at least 3 there (24
    // rows); with 2 there is room for only 16 and the write is refused rather than run into a
    // neighbour's rows.
    if ((mPaletteHandle >> 24) * 8u < mJointNum) return false;
    sScene* scene = sScene::getInstance();
    f32* out = scene ? scene->getPaletteAddress(mPaletteHandle) : nullptr;
    if (!out) return false;
    const VxMatrix* inverseBind = mpModel->getFurtherMatrices();
    // The factors cannot be swapped: with row vectors the model's matrix acts first, taking a
    // bind-pose vertex into joint space, and the joint's world matrix then places it.
    for (u32 i = 0; i < mJointNum; ++i) writeRows(out + i * 12, vxMul(inverseBind[i], mpJoints[i].mWorld));
    // Counts successful writes only; the early returns above leave it alone.
    if (mPaletteWarmUp > 0) --mPaletteWarmUp;
    // A null context still gets the rows written, only without the bind. The scene is known to
    // exist here, since the address came from it.
    if (context) scene->bindPalette(context, mPaletteHandle);
    return true;
}

// Chooses between skinning the source vertices and reading vertices that the update passes already
// stored in textures. With gpuUpdate true and mIsFromTextureCalcTangent false, the palette,
// attributes and morph weights are all skipped, because the position pass has used them already.
// Units without joints or a model stop after the base set-up.
void uModel::setupDraw(cDraw* context) {
    uBaseModel::setupDraw(context);
    if (!mpJoints || mJointNum == 0 || !mpModel) return;
    const bool vertexTextures = mpModel->getUpdatePresent() != 0;
    // View 13 is excluded because drawPositionUpdatePass calls this function itself while filling
    // the textures, and needs the palette and morph weights for that.
    const bool gpuUpdate = context->mView != kCommonLayer && vertexTextures && mIsRCNEnable &&
        (context->mDrawModeAny & (kMotionBlurView | kUpdateView)) == 0;
    if (mIsFromTextureCalcTangent || !gpuUpdate) {
        selectSkinning(context);
        writePalette(context);
        const sRender* render = sRender::getInstance();
        // Uses the same parity rule as updateJointAttributeTexture, so the draw picks the texture
        // that was filled for this frame, not the one from the frame before.
        nDraw::Texture* attributes = mpJointAttributes[render ? render->getFrameParity() & 1 : 0];
        if (getShaderAttributes() && attributes) {
            bindObjectVariant(context, OBJ_JOINT_ATTRIBUTES, 1528, 0xF32275F8u);
            context->bindTexture(OBJ_JOINT_ATTRIBUTE_TEXTURE, attributes);
        } else {
            // Without a texture the object must go back to its default, or the attribute variant
            // of an earlier draw would stay selected.
            resetObjectBinding(context, OBJ_JOINT_ATTRIBUTES);
        }
        if (f32* block = context->writeConstantBlock(OBJ_MORPH))
            for (int k = 0; k < 4; ++k) block[k] = mMorphWeight[k];
        if (getFlagsA() & A_INVERSE_WORLD) {
            // The block takes 24 floats: joint 0's skinning matrix in the first twelve, its
            // inverse in the next twelve.
            if (f32* block = context->writeConstantBlock(OBJ_MODEL_INVERSE_WORLD)) {
                const VxMatrix m = vxMul(mpModel->getFurtherMatrices()[0], mpJoints[0].mWorld);
                VxMatrix inverse;
                vxInverseOrIdentity(m, &inverse);
                writeRows(block, m);
                writeRows(block + 12, inverse);
            }
        }
        // An ordinary skinned draw ends here, with the raster switch untouched and no vertex
        // textures bound.
        if (!mIsFromTextureCalcTangent) return;
        if (gpuUpdate) {
            bindObjectVariant(context, OBJ_MODEL_RASTER_SWITCH, 1526, 0x6E0C75F6u);
            bindVertexTextures(context);
            return;
        }
    }
    bindObjectVariant(context, OBJ_MODEL_RASTER_SWITCH, 1525, 0xD04F95F5u);
    bindVertexTextures(context);
}

// The two arrays pair up by position, and the texture order is 0, 2, 1 on purpose: texture 1 holds
// the normal result and texture 2 the second position target. Texture 3 is left out, being the
// normal pass's render target. A null texture leaves its object's binding as it was.
void uModel::bindVertexTextures(cDraw* context) {
    const u32 objects[3] = {OBJ_POSITION_TARGET, OBJ_POSITION_SECOND, OBJ_NORMAL_RESULT};
    nDraw::Texture* textures[3] = {mpVertexTextures[0], mpVertexTextures[2], mpVertexTextures[1]};
    for (u32 i = 0; i < 3; ++i)
        if (textures[i]) context->bindTexture(objects[i], textures[i]);
}

// Builds the four textures shared by the update passes and the draws that read them. The old set
// is released first, so a repeated call replaces it, and an early return leaves the missing
// textures null, which both passes test for.
void uModel::createVertexTextures() {
    releaseVertexTextures();
    if (!mpModel || mpModel->getUpdatePresent() == 0) return;
    setDrawView(getDrawView() | kCommonView);
    const u32 w = mpModel->getUpdateTextureWidth(), h = mpModel->getUpdateTextureHeight();
    if (w == 0 || h == 0) return;
    for (u32 i = 0; i < 3; ++i)
        mpVertexTextures[i] =
            new nDraw::Texture(w, h, 1, 1, kFormatRGBA32F, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
    // The normal target starts cleared.
    const size_t bytes = size_t{w} * h * 16;
    // Each texel is four floats, 16 bytes, so 256 by 64 texels need 262144. Widening w to size_t
    // first keeps the product from wrapping at 32 bits. If the allocation fails, texture 3 stays
    // null: the position pass still runs and the normal pass returns early.
    void* zeros = vxObjectTryAlloc(&DTI, bytes, 16);
    if (!zeros) return;
    std::memset(zeros, 0, bytes);
    mpVertexTextures[3] =
        new nDraw::Texture(w, h, 1, 1, kFormatRGBA32F, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, zeros);
    vxObjectFree(&DTI, zeros);
}

void uModel::releaseVertexTextures() {
    // Iterating by reference lets the loop null the members themselves, so a second call finds
    // nothing to release.
    for (nDraw::Texture*& t : mpVertexTextures) {
        if (t) t->release();
        t = nullptr;
    }
}

// In view 13 the unit draws nothing visible; it only refreshes its vertex textures. The position
// pass has to come first, because the normal pass samples the positions it wrote.
void uModel::draw(cDraw* context) {
    if (context->mView == kCommonLayer) {
        if (mpModel && mpModel->getUpdatePresent() != 0 && mIsRCNEnable) {
            drawPositionUpdatePass(context);
            drawNormalUpdatePass(context);
        }
        return;
    }
    const bool pushed = context->pushState(false);
    uBaseModel::draw(context);
    // Popping only after a successful push keeps the state stack balanced.
    if (pushed) context->popState(false);
}

namespace {

// The view of a texture-sized pass: identity camera over the whole texture.
void textureView(cDraw* context, const nDraw::Texture* texture) {
    const s32 viewport[4] = {0, 0, static_cast<s32>(texture->getWidth()), static_cast<s32>(texture->getHeight())};
    const VxMatrix identity = vxIdentity();
    context->setView(identity, identity, viewport, 100.0f);
}

// Compares before writing, so the changed flag is raised only for a real difference and draws
// sharing a stream do not dirty the state.
void setStream(cDraw::State& state, u32 slot, nDraw::VertexBuffer* buffer, u8 stride, u32 offset) {
    auto& v = state.unitVertices;
    if (v.buffers[slot] == buffer && v.strides[slot] == stride && v.offsets[slot] == offset) return;
    v.buffers[slot] = buffer;
    v.strides[slot] = stride;
    v.offsets[slot] = offset;
    state.unitVerticesChanged = true;
}

constexpr f32 kNoColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// Shader-key bits of the position pass: the raster-operation test off
// (function 7).
constexpr u32 kKeyCleared = 0x7FFC0u | 0x100000u;
// These are bits 0, 3 to 5 and 19, and kKeyCleared covers bits 6 to 18 and 20; the masks do not
// overlap, so no bit set here was among those cleared.
constexpr u32 kKeySet = 0x1u | 0x38u | 0x80000u;

}  // namespace

// Draws the displayed primitives through the skinning set-up into textures 0 and 2 at once. It
// relies on running in view 13, where setupDraw takes the skinning path.
void uModel::drawPositionUpdatePass(cDraw* context) {
    nDraw::Texture* position = mpVertexTextures[0];
    nDraw::Texture* second = mpVertexTextures[2];
    rModel* model = mpModel;
    if (!model || !position || !second) return;
    context->mSortWord = 1u << 5;  // set 0, priority 1
    context->setRenderTargetSet(0, false);
    context->beginSection(1, "uModel-updatePosition");
    textureView(context, position);
    nDraw::RenderTargetView* targets[2] = {position->getRenderTargetView(0), second->getRenderTargetView(0)};
    context->setRenderTargets(2, targets, nullptr, 0);
    context->clear(nDraw::CLEAR_COLOUR_MASK, kNoColour, 1.0f, 0);
    context->setTechnique(kUpdateTechnique, kPositionVariant);
    setupDraw(context);
    cDraw::State& state = context->editState();
    if (state.unitVertices.indexBuffer != model->getIndexBuffer()) {
        state.unitVertices.indexBuffer = model->getIndexBuffer();
        state.unitVerticesChanged = true;
    }
    if (model->getIndexBuffer()) model->getIndexBuffer()->markUsed();
    state.shaderKey = (state.shaderKey & ~kKeyCleared) | kKeySet;
    context->setVertexFormat(3, kStream3Format);
    nDraw::VertexBuffer* vertices = model->getVertexBuffer();
    nDraw::VertexBuffer* stream3 = model->getUpdateBuffer(1);
    const u32* offsets = model->getUpdateOffsets();
    const rModel::Primitive* prims = model->getPrimitives();
    for (u32 i = 0; i < model->getPrimitiveNum(); ++i) {
        const rModel::Primitive& p = prims[i];
        // The word of flags, sub-key, stride and topology read as signed.
        if (!getPartDisp(p.getPart()) || !(p.mFlags & 1) || (p.mTopology & 0x80)) continue;
        bindPrimitiveSwitches(context, &p);
        setStream(state, 0, vertices, p.mStride, p.mVertexOffset);
        // Stream 3 advances 4 bytes a vertex and starts at an offset of its own for each
        // primitive, or at 0 if the model has no offset table.
        setStream(state, 3, stream3, 4, offsets ? offsets[i] : 0);
        if (vertices) vertices->markUsed();
        if (stream3) stream3->markUsed();
        recordIndexedDraw(context, p.mIndexNum, p.mIndexStart, p.mBaseVertex);
    }
    // The state belongs to the context, so stream 3 and its format are cleared or later draws
    // would inherit them.
    setStream(state, 3, nullptr, 0, 0);
    context->setVertexFormat(3, 0);
    context->endSection();
}

// Runs over the whole normal stream without indices, reading positions from texture 0, rendering
// into texture 3 and copying the outcome to texture 1, which the unit's draws sample. A model
// without update buffer 0 has no normal pass.
void uModel::drawNormalUpdatePass(cDraw* context) {
    nDraw::Texture* result = mpVertexTextures[1];
    nDraw::Texture* target = mpVertexTextures[3];
    nDraw::Texture* position = mpVertexTextures[0];
    rModel* model = mpModel;
    nDraw::VertexBuffer* normals = model ? model->getUpdateBuffer(0) : nullptr;
    if (!result || !target || !position || !normals) return;
    context->beginSection(1, "uModel-updateNormal");
    textureView(context, result);
    context->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
    context->clear(nDraw::CLEAR_COLOUR_MASK, kNoColour, 1.0f, 0);
    context->setVertexFormat(0, kNormalFormat);
    cDraw::State& state = context->editState();
    setStream(state, 0, normals, kNormalStride, 0);
    normals->markUsed();
    context->bindTexture(OBJ_POSITION_TARGET, position);
    context->setTechnique(kUpdateTechnique, kNormalVariant);
    // Whole vertices only: 3600 bytes give 300, and a remainder shorter than 12 bytes is dropped.
    const u32 vertexCount = normals->getSize() / kNormalStride;
    // Three passes over the vertices, told apart by the vertex-pass switch.
    resetObjectBinding(context, OBJ_VERTEX_PASS);
    // The first draw uses the switch's default, which is restored just before because the last
    // draw of this pass leaves variant 2655 bound.
    recordDraw(context, nDraw::CMD_DRAW, vertexCount, 0, 0);
    bindObjectVariant(context, OBJ_VERTEX_PASS, 2654, 0x32B95A5Eu);
    recordDraw(context, nDraw::CMD_DRAW, vertexCount, 0, 0);
    bindObjectVariant(context, OBJ_VERTEX_PASS, 2655, 0xA7A2FA5Fu);
    recordDraw(context, nDraw::CMD_DRAW, vertexCount, 0, 0);
    if (result != target) context->copyTargetToTexture(result, 0, 0);
    context->endSection();
}

// Takes a centre given relative to a joint and places it with that joint's current world matrix;
// an index past the joints falls back to the base class.
VxVector4 uModel::boundsCentre(u32 joint, const VxVector4& centre) const {
    if (mpJoints && joint < mJointNum) return vxTransformPoint(centre, mpJoints[joint].mWorld);
    return uBaseModel::boundsCentre(joint, centre);
}

void uModel::drawPrimitives(cDraw* context, rModel* model, nDraw::Material* const* materials,
                            const VxVector4& sortPosition, s32 cullMask, s32 shadowCull) {
    if (mJointNum == 0) {
        uBaseModel::drawPrimitives(context, model, materials, sortPosition, cullMask, shadowCull);
        return;
    }
    const u32 viewMask = context->mDrawModeAny;
    if (viewMask & kMotionBlurView) {
        const VxMatrix& v = *context->getViewMatrix();
        // Negated view-space z, so points in front of the camera have positive depth. With an
        // identity view, a sort position at z = -50 gives depth 50, and a mMotionBlurDist of 40
        // drops the unit from the motion-blur view.
        const f32 depth =
            -(sortPosition.x * v.m[0][2] + sortPosition.y * v.m[1][2] + sortPosition.z * v.m[2][2] + v.m[3][2]);
        // Written as a negated comparison so that a NaN depth is rejected too.
        if (!(depth <= mMotionBlurDist)) return;
    }
    PrimitiveDraw how;
    how.mMotionBlurViews = true;
    how.mPrimitiveLights = false;
    // Attaches the same extra stream and format as the position pass, except in the motion-blur
    // and update views.
    if (model->getUpdatePresent() != 0 && (viewMask & (kMotionBlurView | kUpdateView)) == 0) {
        how.mpStream3 = model->getUpdateBuffer(1);
        how.mpStream3Offsets = model->getUpdateOffsets();
        how.mStream3Format = kStream3Format;
    }
    drawPrimitiveList(context, model, materials, sortPosition, cullMask, how);
}

void uModel::updateJointAttributeTexture() {
    const sRender* render = sRender::getInstance();
    // A reference into the array, so creating or nulling the texture below changes the member.
    // When attributes are switched off, each call releases only the current parity's texture; the
    // other goes on a call with the other parity.
    nDraw::Texture*& texture = mpJointAttributes[render ? render->getFrameParity() & 1 : 0];
    if (!getShaderAttributes()) {
        if (texture) texture->release();
        texture = nullptr;
        return;
    }
    if (!texture)
        texture = new nDraw::Texture(kAttributeTexels, 1, 1, 1, kFormatRGBA32F, nDraw::Buffer::USAGE_READBACK, 0,
                                     nullptr, nullptr);
    const nDraw::Texture::Box box{0, 0, kAttributeTexels, 1};
    const nDraw::Texture::Mapped m = texture->map(0, kMapWrite, &box);
    // A failed map leaves the previous contents in place, and there is nothing to unmap.
    if (!m.data) return;
    auto* texel = static_cast<f32*>(m.data);
    // Bytes become fractions of one, so 255 is stored as 1.0 and 51 as 0.2. The joint array is
    // read only below mJointNum, and the rest is zeroed so that no stale joint data remains.
    for (u32 j = 0; j < kAttributeTexels; ++j)
        for (u32 c = 0; c < 4; ++c)
            texel[j * 4 + c] = j < mJointNum ? static_cast<f32>(mpJoints[j].mShaderAttributes[c]) / 255.0f : 0.0f;
    texture->unmap(0);
}

void uModel::releaseJointAttributeTextures() {
    for (nDraw::Texture*& t : mpJointAttributes) {
        if (t) t->release();
        t = nullptr;
    }
}
