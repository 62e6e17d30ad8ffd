// Model primitives of a primitive context: particles that show a model draw
// one mesh primitive at a time straight into the recorder, with their own
// colour, intensity, depth and flags, and the context holds the model, the
// model mode and the camera of a model view. The methods belong to the
// primitive context (engine/render/primitive/cPrim.h); they stand here,
// beside the model units they draw.
#include <cstring>
#include <type_traits>

#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/Material.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/scene/sScene.h"

namespace {

// Kept in the low five bits of the draw bias; both draw methods put it back when they finish.
constexpr u32 kPassKindDefault = 25;
constexpr u32 OBJ_WORLD = cDraw::OBJ_SCENE_COMMON;
constexpr u32 OBJ_COLOUR = 508;
constexpr u32 OBJ_INTENSITY = 652;
constexpr u32 OBJ_MODE = 651;
constexpr u32 OBJ_PRIM_SHADOW_TEXTURE = 853;
constexpr u32 OBJ_DEPTH_TEXTURE = 792;
constexpr u32 OBJ_PROJECTION = 648;
// Flags that write the colour unscaled (and the intensity to its block).
constexpr u32 kUnscaledFlags = 1u << 21 | 1u << 0 | 1u << 24 | 1u << 25;
// Any of these makes a primitive transparent in drawModelPrimitive, even at full alpha.
constexpr u32 kTransparentFlags = kUnscaledFlags | 1u << 29 | 1u << 30;

// Switch S <- V.
void select(cDraw* d, u32 slot, u32 variant) {
    // Choosing the slot's own number writes 0, which is how the code below returns a switch to its
    // default. Otherwise the variant goes into the low 12 bits beneath the upper bits of its
    // object id, so variant numbers must stay below 4096.
    d->setFunction(slot, variant == slot ? 0 : (cDraw::shaderObjectId(variant) & 0xFFFFF000u) | variant);
}

void writeWorld(cDraw* d, const VxMatrix& world) {
    // The block holds the first three columns of the matrix one after another, so the translation
    // lands in words 3, 7 and 11. Without a block nothing is written.
    if (f32* block = d->writeConstantBlock(OBJ_WORLD, 12))
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 4; ++r) block[c * 4 + r] = world.m[r][c];
}

// The depth of the world translation under the current view, 0..0x7FFF.
u32 translationDepth(const cDraw* d, const VxMatrix& world) {
    const VxMatrix& v = *d->getViewMatrix();
    // The view looks down its negative z axis, so the sign is flipped to make points in front
    // positive.
    const f32 z = -(world.m[3][0] * v.m[0][2] + world.m[3][1] * v.m[1][2] + world.m[3][2] * v.m[2][2] + v.m[3][2]);
    // Written as a negated test so that NaN also ends as 0, along with anything behind the eye.
    if (!(z > 0.0f)) return 0;
    // The limit is applied before the cast, which is undefined for a float too large for u32. A
    // depth of 12.7 becomes 12.
    return z >= 32767.0f ? 0x7FFFu : static_cast<u32>(z);
}

// The object id's priority: its low 12 bits, or the first non-zero 12-bit
// group above them.
u32 objectPriority(u32 id) {
    // Takes shifts 0, 12 and 24, the last group having only 8 bits. The id 0x00345000 has empty
    // low bits and gives 0x345; an id of 0 gives 0.
    for (u32 shift = 0; shift < 32; shift += 12) {
        const u32 g = (id >> shift) & 0xFFFu;
        if (g) return g;
    }
    return 0;
}

// Words a block of the package holds; what lies past them is not written.
void writeLightPairs(f32* block, u32 words, const cPrim::ModelLightInfo* light) {
    if (!light) return;
    static constexpr u32 kWords[3][2] = {{11, 15}, {19, 23}, {27, 31}};
    const u32 n = light->mCount < 3 ? light->mCount : 3;
    // A pair is written whole or not at all: a block of 20 words takes words 11 and 15 but stops
    // before 19 and 23.
    for (u32 i = 0; i < n && kWords[i][1] < words; ++i) {
        block[kWords[i][0]] = light->mPair[i][0];
        block[kWords[i][1]] = light->mPair[i][1];
    }
}

// Switch 1967 by the model mode.
void selectModeSwitch(cDraw* d, u32 mode) { select(d, 1967, mode >= 1 && mode <= 4 ? 1967 + mode : 1967); }

bool isDepthOnly(const cDraw* d) { return (d->mDrawModeAny & 0x208u) != 0; }

// Rim and projection: with flags bit 29 or 30 and a projection record (the
// context's parameter 6), block 648 = {record words 3-5, -, words 0-1,
// word 2 as a number} and switch 1974 by the sign of word 2.
void applyModelProjection(cDraw* d, u32 flags, const nPrim::ParamSet& params) {
    const auto* record = static_cast<const u32*>(params.mParam[6]);
    // The switch is set on both paths, so a draw without projection does not inherit the variant
    // of the one before.
    if (!(flags & (1u << 29 | 1u << 30)) || !record) {
        select(d, 1974, 1974);
        return;
    }
    if (f32* block = d->writeConstantBlock(OBJ_PROJECTION, 7)) {
        // Words 0, 1 and 3 to 5 already hold float bits and are copied as they are, while word 2
        // is a signed integer and is converted: 0xFFFFFFFF becomes -1.0.
        std::memcpy(block, record + 3, 3 * sizeof(f32));
        std::memcpy(block + 4, record, 2 * sizeof(f32));
        block[6] = static_cast<f32>(static_cast<s32>(record[2]));
    }
    select(d, 1974, nPrim::switch1974Of(flags, &params));
}

// The current scene's read-only depth to object 792, or nothing bound.
void bindSceneDepth(cDraw* d, bool bind) {
    // Clearing the binding when there is no depth keeps an earlier draw's texture from staying
    // attached.
    nDraw::Texture* depth = bind ? sScene::getReadOnlyDepth(d->getScene()) : nullptr;
    if (depth)
        d->bindTexture(OBJ_DEPTH_TEXTURE, depth);
    else
        d->setBinding(OBJ_DEPTH_TEXTURE, 0, 0);
}

// The tint switch: a model part drawn for a particle is tinted by the
// colour written into its material colour block; the models drawn after it
// are not (their programs read the block only through the switch).
constexpr u32 OBJ_TINT_SWITCH = 3955, OBJ_TINT_ON = 3956;
void endTint(cDraw* d) { select(d, OBJ_TINT_SWITCH, OBJ_TINT_SWITCH); }

}  // namespace

void cPrim::setModelPassKind(cDraw* draw, u32 kind) {
    // kind is merged without a mask and must fit in five bits, or it would disturb the rest of the
    // bias.
    draw->setDrawBias((draw->getState().drawBias & ~31u) | kind);
    mModelPassKind = kind;
}

// The context keeps only the pointer and the draw methods read through it, so the model must
// outlive its draws. A change of model forgets the material index, which counts within one model.
void cPrim::makeModelCurrent(const uBaseModel* model) {
    if (model == mpModel) return;
    mpModel = model;
    mModelMaterial = -1;
}

void cPrim::beginModelView(cDraw* draw, const uBaseModel* model, const VxVector4& lightSphere, u32 lightMask,
                           const ModelView& view, f32 value) {
    // The private matrices are only prepared here; drawModelInRect makes them current. The aspect
    // ratio is fixed at 1.
    mPrivateView = matrixLookAt(view.mEye, view.mTarget, view.mUp);
    mPrivateProjection = matrixPerspective(view.mNear, view.mFar, view.mFovY * kVxDegToRad, 1.0f);
    // Saved even for depth-only recording, so endModelView can restore the view in either case.
    // There is one set of saved values, so model views cannot be nested.
    mSavedView = *draw->getViewMatrix();
    mSavedProjection = *draw->getProjectionMatrix();
    std::memcpy(mSavedViewport, draw->getState().renderState.viewport[0], sizeof mSavedViewport);
    mSavedViewValue = draw->getViewParam();
    mModelViewValue = value;
    if (isDepthOnly(draw)) {
        makeModelCurrent(model);
        return;
    }
    // The mode is cleared before setModelLights, which would otherwise write the mode words of an
    // earlier primitive.
    mModelMode = 0;
    mModelWords[0] = mModelWords[1] = 0;
    setModelLights(draw, model, lightSphere, lightMask);
}

void cPrim::setModelLights(cDraw* draw, const uBaseModel* model, const VxVector4& lightSphere, u32 lightMask) {
    // Without a scene the lights are skipped, but the model is still made current and the mode
    // words are still written.
    if (const sScene* scene = sScene::getInstance()) {
        scene->gatherLights(draw, lightMask, 7, lightSphere);
        const sPrimitive* primitives = sPrimitive::getInstance();
        scene->writeLightParams(draw, lightMask, primitives ? primitives->mPrimModelLtNum : 8u, lightSphere);
    }
    makeModelCurrent(model);
    if (mModelMode != 0) {
        if (f32* block = draw->writeConstantBlock(OBJ_MODE, 2)) {
            // The words are copied as bits; assigning them to the float block would convert their
            // values.
            std::memcpy(block, &mModelWords[0], 4);
            std::memcpy(block + 1, &mModelWords[1], 4);
        }
    }
}

void cPrim::beginModelPrimitive(cDraw* draw, const uBaseModel* model, const VxVector4& lightSphere, u32 lightMask,
                                const u32 mode[3], s32 depth) {
    // Depth-only recording needs neither lights nor mode, and the mode fields keep their earlier
    // values. The depth below is stored either way.
    if (isDepthOnly(draw)) {
        makeModelCurrent(model);
    } else {
        mModelMode = mode[0];
        mModelWords[0] = mode[1];
        mModelWords[1] = mode[2];
        setModelLights(draw, model, lightSphere, lightMask);
    }
    // Clamped to plus or minus 0x7FFF0000; drawModelPrimitive adds it to the sort priority.
    mModelDepth = depth < -0x7FFF0000 ? -0x7FFF0000 : depth > 0x7FFF0000 ? 0x7FFF0000 : depth;
}

// The primitive and its material as the recorder's shader object, the
// world block; false (nothing set) for a primitive the model lacks.
bool cPrim::modelPrimitiveSetup(cDraw* draw, u32 index, const VxMatrix& world, const void** primitive) {
    const auto* unit = static_cast<const uBaseModel*>(mpModel);
    // Callers must leave on false: it covers no current model, an index past the end and a missing
    // material, and all of these are tested before any state is touched.
    const rModel* model = unit ? unit->getModel() : nullptr;
    if (!model || index >= model->getPrimitiveNum()) return false;
    const rModel::Primitive& p = model->getPrimitives()[index];
    nDraw::Material* material = unit->getMaterial(p.getMaterial());
    if (!material) return false;
    *primitive = &p;
    select(draw, 1662, 1665);
    select(draw, 1245, 1246);
    writeWorld(draw, world);
    mModelMaterial = static_cast<s32>(p.getMaterial());
    return true;
}

// The primitive must come from the current model, whose buffers are used without a null check;
// both draw methods validate the model and index first.
void cPrim::recordModelPrimitive(cDraw* draw, const void* primitive) {
    const auto* unit = static_cast<const uBaseModel*>(mpModel);
    const rModel* model = unit ? unit->getModel() : nullptr;
    const rModel::Primitive& p = *static_cast<const rModel::Primitive*>(primitive);
    cDraw::State& state = draw->editState();
    draw->setVertexFormat(0, p.mVertexFormat);
    // Bits 21 to 28 of the shader key hold the current topology, so it is set only when it
    // differs.
    if (((draw->getState().shaderKey >> 21) & 0xFFu) != (p.mTopology & 0x3Fu)) draw->setPrimitive(p.mTopology & 0x3Fu);
    nDraw::IndexBuffer* ib = model->getIndexBuffer();
    nDraw::VertexBuffer* vb = model->getVertexBuffer();
    // The change flag is raised only when a buffer, stride or offset of stream 0 really differs,
    // so consecutive primitives with the same vertex setup do not mark it changed.
    if (state.unitVertices.indexBuffer != ib || state.unitVertices.buffers[0] != vb ||
        state.unitVertices.strides[0] != p.mStride || state.unitVertices.offsets[0] != p.mVertexOffset) {
        state.unitVertices.indexBuffer = ib;
        state.unitVertices.buffers[0] = vb;
        state.unitVertices.strides[0] = p.mStride;
        state.unitVertices.offsets[0] = p.mVertexOffset;
        state.unitVerticesChanged = true;
    }
    // Marked on every draw, including those that reuse the bound buffers.
    if (ib) ib->markUsed();
    if (vb) vb->markUsed();
    uBaseModel::recordIndexedDraw(draw, p.mIndexNum, p.mIndexStart, p.mBaseVertex);
    draw->endShaderObject();
}

void cPrim::drawModelPrimitive(cDraw* draw, u32 index, const VxMatrix& world, const u8 colour[4], u32 intensity,
                               u32 header, u32 flags, u32 sceneDepth, f32 scale, const ModelLightInfo* light) {
    const void* primitive = nullptr;
    const bool depthOnly = isDepthOnly(draw);
    // Depth-only recording sets up the world, material and sort word, and leaves out colour,
    // lights, blending and fog.
    if (depthOnly) {
        const auto* unit = static_cast<const uBaseModel*>(mpModel);
        const rModel* model = unit ? unit->getModel() : nullptr;
        if (!model || index >= model->getPrimitiveNum()) return;
        const rModel::Primitive& p = model->getPrimitives()[index];
        nDraw::Material* material = unit->getMaterial(p.getMaterial());
        // An index count with its top bit set reads as negative and is skipped.
        if (!material || static_cast<s32>(p.mIndexNum) < 0) return;
        select(draw, 1662, 1665);
        select(draw, 1245, 1246);
        writeWorld(draw, world);
        select(draw, 1519, 1519);
        if (nDraw::ShaderObject* object = uBaseModel::asShaderObject(material)) draw->setShaderObject(object);
        select(draw, 1375, 1375);
        draw->setBinding(OBJ_PRIM_SHADOW_TEXTURE, 0, 0);
        // Puts the primitive's priority in the bits from 5 up and keeps the low five bits, which
        // name the set.
        draw->mSortWord = (draw->mSortWord & ~(0xFFu << 5)) | (static_cast<u32>(p.mPriority) << 5);
        recordModelPrimitive(draw, &p);
        return;
    }
    if (!modelPrimitiveSetup(draw, index, world, &primitive)) return;
    const auto* unit = static_cast<const uBaseModel*>(mpModel);
    const rModel::Primitive& p = *static_cast<const rModel::Primitive*>(primitive);
    nDraw::Material* material = unit->getMaterial(p.getMaterial());
    // Read before the sort word is rebuilt further down, because the set has to be put back into
    // its low five bits.
    const u32 set = draw->mSortWord & 31u;
    const u32 alpha = colour[3];
    const bool transparent =
        alpha < 255 || sceneDepth != 0 || mModelMode != 0 || set == 17 || (flags & kTransparentFlags) != 0;

    // The pass kind selects the material's pass.
    u32 kind = kPassKindDefault;
    // These flags win over alpha: with bit 21 set, alpha 128 still gives 21 and not 17. Set 17
    // alone makes the draw transparent but leaves the kind at its default.
    if (flags & (1u << 21 | 1u << 0 | 1u << 24))
        kind = 21;
    else if (alpha < 255 || sceneDepth != 0 || mModelMode != 0 || (flags & (1u << 29 | 1u << 30)) ||
             (flags & (1u << 25)))
        kind = 17;
    setModelPassKind(draw, kind);
    select(draw, 1375, 1375);
    draw->setBinding(OBJ_PRIM_SHADOW_TEXTURE, 0, 0);
    draw->setROPTestFactor(static_cast<f32>(alpha) / 255.0f);
    if (nDraw::ShaderObject* object = uBaseModel::asShaderObject(material)) draw->setShaderObject(object);
    select(draw, 1245, 1246);

    if (f32* block = draw->writeConstantBlock(OBJ_COLOUR, 3)) {
        const u32 words = draw->getBlockWords(OBJ_COLOUR);
        const f32 r = colour[0] / 255.0f, g = colour[1] / 255.0f, b = colour[2] / 255.0f;
        // Intensity 256 stands for one. A channel of 255 at intensity 128 is written as 0.5 when
        // scaled; with an unscaled flag it stays 1.0 and 0.5 goes to the intensity block.
        if (flags & kUnscaledFlags) {
            block[0] = r, block[1] = g, block[2] = b;
            if (f32* i = draw->writeConstantBlock(OBJ_INTENSITY, 1)) i[0] = static_cast<f32>(intensity) / 256.0f;
        } else {
            const f32 k = static_cast<f32>(intensity) / 256.0f;
            block[0] = r * k, block[1] = g * k, block[2] = b * k;
        }
        writeLightPairs(block, words, light);
        if (sceneDepth != 0 && words > 7) block[7] = static_cast<f32>(sceneDepth);
        // Words 4 to 6 are multiplied in place and not set in this method, so the result depends
        // on what the block already holds.
        for (u32 w = 4; w < 7 && w < words; ++w) block[w] *= scale;
    }
    select(draw, OBJ_TINT_SWITCH, OBJ_TINT_ON);
    // Narrower than transparent: alpha below 255 or set 17 alone does not turn this switch on. The
    // same value decides at the end whether to turn it back.
    const bool transparencySwitch = (flags & kTransparentFlags) != 0 || mModelMode != 0 || sceneDepth != 0;
    if (transparencySwitch) select(draw, 1460, 1983);

    // Depth-stencil and priority.
    u32 priority;
    u32 depthStencil;
    if (!transparent) {
        // Set 15 is ordered by the primitive's own priority, other opaque sets by the object id.
        if (set == 15) {
            priority = static_cast<u32>(p.mPriority) * 512u;
            depthStencil = 425;
        } else {
            priority = objectPriority(mObjectId);
            depthStencil = 423;
        }
    } else {
        const s64 d = translationDepth(draw, world);
        // Nearer primitives get the larger priority: with model depth 0, a distance of 10 gives
        // 0x7FFF000 - 0xA000 = 0x7FF5000. The sum is taken in 64 bits because the model depth
        // alone can nearly fill 32.
        s64 sub = static_cast<s64>(mModelDepth) - d * 4096 + 0x7FFF000;
        sub = sub < 0 ? 0 : sub > 0x7FFF000 ? 0x7FFF000 : sub;
        // The id's low 12 bits separate primitives at equal depth. The largest result, 0x7FFFFFF,
        // has 27 bits, so it still fits above the five bits of the set.
        priority = static_cast<u32>(sub) | (mObjectId & 0xFFFu);
        depthStencil = nPrim::depthStencilOf(flags & (1u << 3 | 1u << 4), 0);
        draw->setStencilRef(0);
    }
    draw->mSortWord = (priority << 5) | set;
    draw->useDepthStencilObject(depthStencil);
    mModelDepthStencil = depthStencil;
    // One variant is chosen, so with several flags set the first match counts: bit 21, then 0, 24
    // and 25.
    if (flags & (1u << 21))
        select(draw, 1962, 1963);
    else if (flags & (1u << 0))
        select(draw, 1962, 1964);
    else if (flags & (1u << 24))
        select(draw, 1962, 1965);
    else if (flags & (1u << 25))
        select(draw, 1962, 1966);
    else
        select(draw, 1962, 1962);

    // Fog: the scene's entry for the draw; without flags bit 12 the blend
    // mode's fog class picks the fog switch's variant.
    if (const sScene* scene = sScene::getInstance()) {
        if (flags & (1u << 12)) {
            scene->findEnvEntry(draw, 0);
        } else {
            scene->findEnvEntry(draw, 1);
            // Bits 5 to 15 of the header hold the blend mode. Classes other than 2 and 3 select no
            // variant here.
            const u32 fog = nPrim::fogClassOf(0, 0, 0, header >> 5 & 0x7FFu);
            if (fog == 2) select(draw, 1202, 1981);
            if (fog == 3) select(draw, 1202, 1982);
        }
    }
    applyPrimBlendState(draw, header);
    // Set 13 alone keeps the test as it stands.
    if (set != 13) draw->setROPTest(false, 7, 0);
    bindSceneDepth(draw, sceneDepth != 0);
    select(draw, 1972, sceneDepth != 0 ? 1973 : 1972);
    selectModeSwitch(draw, mModelMode);
    applyModelProjection(draw, flags, mParams);
    select(draw, 1519, (flags & (1u << 5)) ? 1524 : 1519);
    recordModelPrimitive(draw, &p);
    endTint(draw);
    // Changes the bias directly, not through setModelPassKind, so mModelPassKind still tells which
    // kind this primitive used.
    draw->setDrawBias((draw->getState().drawBias & ~31u) | kPassKindDefault);
    if (transparencySwitch) select(draw, 1460, 1460);
}

void cPrim::drawModelInRect(cDraw* draw, const s32 rect[4], u32 index, const VxMatrix& world, const u8 colour[4],
                            u32 intensity, u32 header, u32 flags, s32 depth, const ModelLightInfo* light,
                            bool clearDepth) {
    const auto* unit = static_cast<const uBaseModel*>(mpModel);
    const rModel* model = unit ? unit->getModel() : nullptr;
    // Tested before the view is changed, so a bad index leaves both the view and the depth buffer
    // untouched.
    if (!model || index >= model->getPrimitiveNum()) return;
    // This view stays current after the method returns, until endModelView restores the saved one.
    draw->setView(mPrivateView, mPrivateProjection, rect, 100.0f);
    if (clearDepth) {
        static constexpr f32 kNoColour[4] = {};
        // Only depth and stencil are cleared, so what is already drawn in the colour target
        // remains behind the model.
        draw->clear(nDraw::CLEAR_DEPTH | nDraw::CLEAR_STENCIL, kNoColour, 1.0f, 0);
    }
    const void* primitive = nullptr;
    // A missing material is found only now, after the view has been set and the depth possibly
    // cleared.
    if (!modelPrimitiveSetup(draw, index, world, &primitive)) return;
    const rModel::Primitive& p = *static_cast<const rModel::Primitive*>(primitive);
    nDraw::Material* material = unit->getMaterial(p.getMaterial());
    // The kind is fixed at 23 here; alpha and flags affect only the state and the sort word below.
    setModelPassKind(draw, 23);
    draw->setROPTestFactor(static_cast<f32>(colour[3]) / 255.0f);
    if (nDraw::ShaderObject* object = uBaseModel::asShaderObject(material)) draw->setShaderObject(object);
    select(draw, 1245, 1246);
    if (f32* block = draw->writeConstantBlock(OBJ_COLOUR, 3)) {
        const f32 k = static_cast<f32>(intensity) / 256.0f;
        block[0] = colour[0] / 255.0f * k, block[1] = colour[1] / 255.0f * k, block[2] = colour[2] / 255.0f * k;
        writeLightPairs(block, draw->getBlockWords(OBJ_COLOUR), light);
    }
    select(draw, OBJ_TINT_SWITCH, OBJ_TINT_ON);
    const bool special = (flags & (1u << 29 | 1u << 30)) != 0 || mModelMode != 0;
    if (special) {
        select(draw, 1460, 1983);
        select(draw, 1962, 1962);
        select(draw, 1972, 1972);
    }
    const u32 t = draw->mSortWord & 31u;
    const bool given = depth != kNoModelDepth;
    // Complementing makes a larger depth give a smaller word. The shift by 17 keeps 15 bits: depth
    // 3 gives 0xFFF80000 and depth 4 gives 0xFFF60000.
    const u32 notDepth = ~static_cast<u32>(depth);
    // Every branch leaves t in the low five bits: 0x1AD ends in 13, 0x1EF in 15 and 0x231 in 17.
    u32 word;
    u32 depthStencil = 423;
    const auto transparentWord = [&]() -> u32 {
        if (given) return notDepth << 17 | t | 0x220u;
        const u32 d = translationDepth(draw, world);
        // The id bits are inverted twice and come out unchanged, while the depth is inverted once.
        // With d = 2, id 5 and t = 17, the shifted and masked part is 0x1A00A0 and the word is
        // 0x23A00B1.
        return ((~((d * 4096u + 4095u) & ~(mObjectId & 0xFFFu)) << 5) & 0x1FFFFFu) | t | 0x2200000u;
    };
    // Comes before the tests on t, so a half-transparent primitive of set 13 or 15 is sorted as
    // transparent.
    if (colour[3] < 255 || mModelMode != 0 || (flags & (1u << 29 | 1u << 30))) {
        word = transparentWord();
        depthStencil = 425;
    } else if (t == 13) {
        word = given ? (notDepth << 17 | 0x1ADu) : 0x1A0000Du;
    } else if (t == 15) {
        word = given ? (notDepth << 17 | 0x1EFu) : static_cast<u32>(p.mPriority) * 0x4000u + 0x1E0000Fu;
        depthStencil = 425;
    } else if (t == 17) {
        word = given ? (notDepth << 17 | 0x231u) : transparentWord();
        depthStencil = 425;
    } else {
        word = given ? (t | notDepth << 17 | 0x180u) : t + 0x1800000u;
    }
    // Stored only after the word is complete, since t and the view depth are read while building
    // it.
    draw->mSortWord = word;
    draw->useDepthStencilObject(depthStencil);
    mModelDepthStencil = depthStencil;
    selectModeSwitch(draw, mModelMode);
    applyModelProjection(draw, flags, mParams);
    if (const sScene* scene = sScene::getInstance()) scene->findEnvEntry(draw, 0);
    applyPrimBlendState(draw, header);
    if (t != 13) draw->setROPTest(false, 7, 0);
    select(draw, 1519, (flags & (1u << 5)) ? 1524 : 1519);
    recordModelPrimitive(draw, &p);
    endTint(draw);
    // The tint, pass kind and transparency switch are returned to their defaults so that later
    // draws do not pick them up.
    draw->setDrawBias((draw->getState().drawBias & ~31u) | kPassKindDefault);
    if (special) select(draw, 1460, 1460);
}

// Relies on the values saved by beginModelView and must follow it. The current model and its mode
// are left as they are.
void cPrim::endModelView(cDraw* draw) { draw->setView(mSavedView, mSavedProjection, mSavedViewport, mSavedViewValue); }
