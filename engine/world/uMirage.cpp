/*
 * Redraws the main target through one screen-filling quad with switchable noise, refraction and
 * depth blending. move advances the noise offset, and draw passes it on in constant blocks
 * together with the distance and altitude limits. draw records the auxiliary passes first, because
 * the composite samples their textures, and builds the quad from the recorder's viewport last.
 * setType creates those textures: mType picks which ones and mQuality their size, so both change
 * through setters.
 */
#include "engine/world/uMirage.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/core/sResource.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(uMirage, cUnit, 0);

namespace {

constexpr u32 kFlagStored = 0x30000, kFlagDebug = 0x20000;
constexpr u32 kMirageColourFormat = 7, kMirageDepthFormat = 15;

// The property setters accept a resource of any kind, so the kind is checked here at use; null or
// a wrong kind gives no texture, and draw then turns the noise off.
nDraw::Texture* mirageDeviceTexture(cResource* r) {
    const rTexture* t = r ? r->as<rTexture>() : nullptr;
    return t ? t->getTexture() : nullptr;
}

nDraw::Texture* target(u32 w, u32 h, u32 format, s32 usage) {
    // A zero side, which setType passes when there is no sRender, yields no texture.
    if (!w || !h) return nullptr;
    return new nDraw::Texture(w, h, 1, 1, format, usage, 0, nullptr, nullptr);
}

// Binds a slot under its own id instead of a variant. draw does one or the other on both branches
// of a switch, so the choice never depends on what was bound before.
void bindOwn(cDraw* draw, u32 slot) { nScreenPass::bindVariant(draw, slot, slot, slot); }

}  // namespace

uMirage::uMirage() {
    mDrawMode = 1;
    if (sResource* resources = sResource::getInstance()) {
        cResource* r = resources->getResource(&rTexture::DTI, kNoisePath, sResource::REQ_LOAD_NOW);
        // The reference that comes with getResource is kept without a further addRef, so a
        // resource of the wrong kind has to be given back here.
        if (r && !r->as<rTexture>()) {
            r->release();
            r = nullptr;
        }
        mpNoiseTexture = r;
    }
}

uMirage::~uMirage() {
    releaseTextures();
    setNoiseTexture(nullptr);
    setHeatModel(nullptr);
}

void uMirage::releaseTextures() {
    // The list holds the members' addresses, so releaseTexture receives the member itself and not
    // a copy of the pointer.
    for (nDraw::Texture** t : {&mpRefractionMap, &mMirageDepth, &mPlaneBuffer, &mBlurBuffer, &mpHeatDepth})
        nScreenPass::releaseTexture(*t);
}

VxObject* uMirage::getRefractionMapProperty() const { return mpRefractionMap; }
VxObject* uMirage::getHeatDepthProperty() const { return mpHeatDepth; }

void uMirage::registerProperties(VxPropertyList* list) {
    using C = uMirage;
    const u32 readonly = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mMinAltitude", &mMinAltitude);
    list->addMember<VX_TYPE_F32>(this, "mMinThresholdAltitude", &mMinThresholdAltitude);
    list->addMember<VX_TYPE_F32>(this, "mMaxThresholdAltitude", &mMaxThresholdAltitude);
    list->addMember<VX_TYPE_F32>(this, "mMaxAltitude", &mMaxAltitude);
    list->addMember<VX_TYPE_F32>(this, "mNear", &mNear);
    list->addMember<VX_TYPE_F32>(this, "mFar", &mFar);
    list->addMember<VX_TYPE_BOOL>(this, "mRefraction", &mRefraction);
    // Quality and type go through their setters because a change has to rebuild the textures.
    list->addAccessor<VX_TYPE_U32, &C::getQuality, &C::setQuality>(this, "mQuality");
    list->addAccessor<VX_TYPE_U32, &C::getType, &C::setType>(this, "mType");
    list->addMember<VX_TYPE_F32>(this, "mBlurDispersion", &mBlurDispersion);
    list->addMember<VX_TYPE_F32>(this, "mRefractConst", &mRefractConst);
    list->addMember<VX_TYPE_F32>(this, "mHeatHeight", &mHeatHeight);
    list->addAccessorCustom<&C::getHeatModel, &C::setHeatModelProperty>(this, "mpHeatModel", "resource");
    list->addMember<VX_TYPE_VECTOR3>(this, "mHeatModelScl", &mHeatModelScl);
    list->addMember<VX_TYPE_VECTOR3>(this, "mHeatModelRot", &mHeatModelRot);
    list->addMember<VX_TYPE_VECTOR3>(this, "mHeatModelPos", &mHeatModelPos);
    list->addMember<VX_TYPE_BOOL>(this, "mNoise", &mNoise);
    list->addAccessorCustom<&C::getNoiseTexture, &C::setNoiseTextureProperty>(this, "mpNoiseTexture", "resource");
    list->addMember<VX_TYPE_VECTOR3>(this, "mNoiseOffset", &mNoiseOffset);
    list->addMember<VX_TYPE_VECTOR4>(this, "mNoiseDir", &mNoiseDir);
    list->addMember<VX_TYPE_F32>(this, "mNoiseSpeed", &mNoiseSpeed);
    list->addMember<VX_TYPE_F32>(this, "mNoiseScale", &mNoiseScale);
    list->addMember<VX_TYPE_F32>(this, "mBias", &mBias);
    list->addMember<VX_TYPE_BOOL>(this, "mDepthBlend", &mDepthBlend);
    list->addMember<VX_TYPE_F32>(this, "mDepth", &mDepth);
    list->addAccessor<VX_TYPE_CLASSREF, &C::getRefractionMapProperty>(this, "mpRefractionMap", readonly);
    list->addAccessor<VX_TYPE_CLASSREF, &C::getHeatDepthProperty>(this, "mpHeatDepth", readonly);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCurrentOffset", &mCurrentOffset, kFlagStored);
    list->addMember<VX_TYPE_BOOL>(this, "mDebug", &mDebug, kFlagDebug);
}

void uMirage::setHeatModel(cResource* model) {
    // The new reference is taken before the old one is dropped, so setting the same model again
    // cannot bring its count to zero in between.
    if (model) model->addRef();
    if (mpHeatModel) mpHeatModel->release();
    mpHeatModel = model;
}

void uMirage::setNoiseTexture(cResource* texture) {
    if (texture) texture->addRef();
    if (mpNoiseTexture) mpNoiseTexture->release();
    mpNoiseTexture = texture;
}

void uMirage::setType(u32 type) {
    if (type == mType) return;
    mType = type;
    if (type > 3) return;
    // Quality 1 halves each side, 2 quarters it and any other value keeps the full size: on a 1920
    // x 1080 screen quality 2 gives 480 x 270.
    const u32 divisor = mQuality == 1 ? 2 : mQuality == 2 ? 4 : 1;
    const sRender* render = sRender::getInstance();
    const u32 w = render ? render->mScreenSize.w / divisor : 0, h = render ? render->mScreenSize.h / divisor : 0;
    // The old targets go before new pointers overwrite the members; type 0 stops after this step.
    releaseTextures();
    if (type == 0) return;
    using nDraw::Buffer;
    mpRefractionMap = target(w, h, kMirageColourFormat, Buffer::USAGE_RENDER_TARGET);
    mMirageDepth = target(w, h, kMirageDepthFormat, Buffer::USAGE_DEPTH_STENCIL);
    mPlaneBuffer = target(w, h, kMirageColourFormat, Buffer::USAGE_RENDER_TARGET);
    // Types 1 to 3 share the three targets above; only type 2 adds the blur buffer and only type 3
    // the heat depth.
    if (type == 2) mBlurBuffer = target(w, h, kMirageColourFormat, Buffer::USAGE_RENDER_TARGET);
    if (type == 3) mpHeatDepth = target(w, h, kMirageColourFormat, Buffer::USAGE_RENDER_TARGET);
}

void uMirage::setQuality(u32 quality) {
    if (quality == mQuality) return;
    const u32 type = mType;
    mQuality = quality;
    if (type != 0) {
        // setType ignores an unchanged type, so mType is zeroed to make it create the textures
        // again at the new size. When the type is 0 already, only the quality is stored.
        mType = 0;
        releaseTextures();
    }
    setType(type);
}

VxVector4 uMirage::wrapOffset(const VxVector4& v) {
    // The excess is dropped at the jump: 1.003 becomes -1, not -0.997, while exactly 1 stays.
    auto wrap = [](f32 c) { return c > 1.0f ? -1.0f : (c < -1.0f ? 1.0f : c); };
    return {wrap(v.x), wrap(v.y), wrap(v.z), 0.0f};
}

void uMirage::move() {
    if (!mNoise || !mpNoiseTexture) return;
    // mNoiseDir is not normalised, so its length scales the speed. With the defaults y falls by
    // 0.005 per unit of mDeltaTime and passes -1 after about 200 units from 0. At speed 0 the
    // offset is mNoiseOffset itself, which is not read while the noise moves.
    if (std::fabs(mNoiseSpeed) > 0.0f) {
        const f32 step = mNoiseSpeed * mDeltaTime;
        mCurrentOffset = vxAdd(mCurrentOffset, vxVector(mNoiseDir.x * step, mNoiseDir.y * step, mNoiseDir.z * step));
    } else {
        mCurrentOffset = mNoiseOffset;
    }
    mCurrentOffset = wrapOffset(mCurrentOffset);
}

u32 uMirage::compositeOrder() const {
    s32 n = static_cast<s32>(mNear);
    if (!(mNear >= 0.0f)) n = 0;
    if (mNear > 32767.0f) n = 32767;
    // A smaller mNear gives a higher order: 0 gives 32767, 5000 gives 27767, and 32767 or more
    // gives 0. The result fits in 15 bits, which draw relies on when it shifts it.
    return 32767u - static_cast<u32>(n);
}

void uMirage::screenStates(cDraw* draw, u32 depthObject) {
    // The depth state changes only when the binding holds one; otherwise the recorder keeps its
    // current state.
    if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(depthObject).mValue))
        draw->setDepthStencilState(s);
    draw->setStencilRef(0);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(431).mValue));
    nScreenPass::useBlendBinding(draw, cDraw::OBJ_BLEND_ALL);
    nScreenPass::setScreenRaster(draw);
}

void uMirage::draw(cDraw* draw) {
    // The mirage section runs the unit draw pass again on this recorder, so without this test the
    // unit would start its own passes once more from inside them.
    if (!draw || (draw->mDrawModeAny & kMirageSection)) return;
    nDraw::Scene* scene = draw->getScene();
    nDraw::Texture* main = scene ? scene->mpMainTarget : nullptr;
    if (!main) return;
    recordHeatDepth(draw, 0, 1);
    if (mRefraction && mType != 0) recordMirageSection(draw, 0, 1);

    draw->setRenderTargetSet(17, false);
    // The low five bits of the sort word are kept, bits 5 to 16 are cleared and the 15-bit order
    // fills bits 17 to 31.
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | compositeOrder() << 17;
    // The quad reads main as its scene image, so the copy must be recorded before it.
    draw->copyTargetToTexture(main, 0, 0);
    screenStates(draw, 425);
    // When no block is returned the values are skipped and the draw goes on; the same holds for
    // the blocks below.
    if (f32* b = draw->writeConstantBlockSized(OBJ_BAND, 8)) {
        b[0] = mNear, b[1] = mFar, b[2] = mMinAltitude, b[3] = mMinThresholdAltitude;
        b[4] = mMaxThresholdAltitude, b[5] = mMaxAltitude;
    }
    if (!mRefraction) {
        bindOwn(draw, OBJ_REFRACT);
        bindOwn(draw, OBJ_REFRACT_MAP);
    } else {
        if (f32* b = draw->writeConstantBlockSized(OBJ_REFRACT_BLOCK, 4)) b[0] = mRefractConst, b[1] = mHeatHeight;
        nScreenPass::bindVariant(draw, OBJ_REFRACT, 2493, 0x42AFC9BDu);
        // Refraction can be on while no map exists, as with type 0, so the map has a switch of its
        // own.
        if (mpRefractionMap)
            nScreenPass::bindVariant(draw, OBJ_REFRACT_MAP, 2491, 0xEA2D49BBu);
        else
            bindOwn(draw, OBJ_REFRACT_MAP);
    }
    nDraw::Texture* noise = mirageDeviceTexture(mpNoiseTexture);
    if (mNoise && noise) {
        if (f32* b = draw->writeConstantBlockSized(OBJ_NOISE_BLOCK, 8)) {
            b[0] = mCurrentOffset.x, b[1] = mCurrentOffset.y, b[2] = mCurrentOffset.z;
            b[3] = mNoiseScale, b[4] = mBias;
        }
        draw->bindTexture(OBJ_NOISE, noise);
        nScreenPass::bindVariant(draw, OBJ_NOISE_SWITCH, 2495, 0x23CFC9BFu);
    } else {
        bindOwn(draw, OBJ_NOISE_SWITCH);
    }
    if (mDepthBlend) {
        if (f32* b = draw->writeConstantBlockSized(OBJ_DEPTH_BLOCK, 4)) b[0] = mDepth;
        nScreenPass::bindVariant(draw, OBJ_DEPTH_BLEND, 2497, 0x2A9C99C1u);
    } else {
        bindOwn(draw, OBJ_DEPTH_BLEND);
    }
    bindOwn(draw, OBJ_VARIANT_BASE);
    nDraw::Texture* depthSource = nullptr;
    // Type 3 takes its depth from the heat model's target, the other types from the mirage
    // section's depth target.
    if (mType == 3) {
        bindOwn(draw, OBJ_DEPTH_SWITCH);
        depthSource = mpHeatDepth;
    } else {
        nScreenPass::bindVariant(draw, OBJ_DEPTH_SWITCH, 2500, 0x645929C4u);
        depthSource = mMirageDepth;
    }
    draw->bindTexture(OBJ_DEPTH_SOURCE, depthSource);
    draw->bindTexture(OBJ_SCENE, main);
    if (mType != 0) draw->bindTexture(OBJ_REFRACTION, mpRefractionMap);
    draw->setVertexFormat(0, kQuadFormat);
    draw->setPrimitive(4);
    draw->setTechnique(kTechnique, 0);
    draw->commitState();
    const s32* v = draw->getState().renderState.viewport[0];
    const f32 w = static_cast<f32>(main->getWidth()), h = static_cast<f32>(main->getHeight());
    // Viewport entries 2 and 3 are used as the right and bottom edges, not as a size: 0, 0, 960,
    // 1080 on a 1920 x 1080 target gives u from 0 to 0.5 and v from 0 to 1.
    const f32 l = static_cast<f32>(v[0]) / w, t = static_cast<f32>(v[1]) / h, r = static_cast<f32>(v[2]) / w,
              bt = static_cast<f32>(v[3]) / h;
    // Each vertex is x, y, z, u, v, five floats or 20 bytes, matching the stride passed to
    // allocVertexData. The corners run top left, bottom left, top right, bottom right, and z
    // carries mNear unprojected.
    const f32 quad[20] = {-1, 1, mNear, l, t, -1, -1, mNear, l, bt, 1, 1, mNear, r, t, 1, -1, mNear, r, bt};
    if (void* out = draw->allocVertexData(4, 20)) std::memcpy(out, quad, sizeof quad);
    draw->endDraw();
}
