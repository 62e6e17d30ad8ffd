// The vertex displacement control: curves sampled into a texture and drawn
// into a render target.
#include "engine/animation/uVtxDisplacementCtrl.h"

#include "engine/core/VxPropertyList.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(uVtxDisplacementCtrl, cUnit, 0);

namespace {

constexpr u32 OBJ_CURVE_TEXTURE = 790;
constexpr u32 OBJ_SLOT_997 = 997;
constexpr u32 OBJ_SLOT_997_DEFAULT = 1994;
constexpr u32 kDisplacementMapWrite = 3;

// The default curve: y = x on [0, 1].
VxHermiteCurve defaultCurve() {
    VxHermiteCurve c;
    for (u32 i = 0; i < VxHermiteCurve::kKeys; ++i) {
        c.mX[i] = i == 0 ? 0.0f : 1.0f;
        c.mY[i] = i == 0 ? 0.0f : 1.0f;
    }
    return c;
}

// The target's size: the resource's nominal size, or its texture's.
void targetSize(const rTexture* r, u32* w, u32* h) {
    const nDraw::Texture* t = r->getTexture();
    *w = r->getWidth() ? r->getWidth() : (t ? t->getWidth() : 0);
    *h = r->getHeight() ? r->getHeight() : (t ? t->getHeight() : 0);
}

void releaseTexture(nDraw::Texture*& t) {
    if (t) t->release();
    t = nullptr;
}

}  // namespace

uVtxDisplacementCtrl::uVtxDisplacementCtrl() : mCurve(defaultCurve()), mCurve2(defaultCurve()) {
    // Drawn in the first view kind only.
    mDrawMode = 1;
}

uVtxDisplacementCtrl::~uVtxDisplacementCtrl() {
    if (mpRTTexture) mpRTTexture->release();
    mpRTTexture = nullptr;
    releaseTexture(mpCurveTex[0]);
    releaseTexture(mpCurveTex[1]);
}

void uVtxDisplacementCtrl::registerProperties(VxPropertyList* list) {
    list->addAccessorCustom<&uVtxDisplacementCtrl::getRTTextureProperty, &uVtxDisplacementCtrl::setRTTextureProperty>(
        this, "mpRTTexture", "resource");
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mCurve", &mCurve);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mCurve2", &mCurve2);
    cUnit::registerProperties(list);
}

cResource* uVtxDisplacementCtrl::getRTTextureProperty() const { return mpRTTexture; }

void uVtxDisplacementCtrl::setRTTextureProperty(cResource* const* value) {
    cResource* res = value ? *value : nullptr;
    setRTTexture(res && res->isKindOf(&rTexture::DTI) ? static_cast<rTexture*>(res) : nullptr);
}

void uVtxDisplacementCtrl::setRTTexture(rTexture* texture) {
    // Held first, so that the resource already held survives its release.
    if (texture) texture->addRef();
    if (mpRTTexture) mpRTTexture->release();
    mpRTTexture = nullptr;
    releaseTexture(mpCurveTex[0]);
    releaseTexture(mpCurveTex[1]);
    mpRTTexture = texture;
    if (!texture) return;
    const nDraw::Texture* target = texture->getTexture();
    const u32 format = target ? target->getFormat() : 0;
    u32 width, height;
    targetSize(texture, &width, &height);
    // A target without a texture or a size gets no curve texture.
    if (!target || width == 0 || height == 0) return;
    for (nDraw::Texture*& t : mpCurveTex)
        t = new nDraw::Texture(width, height, 1, 1, format, nDraw::Buffer::USAGE_STATIC, 0, nullptr, nullptr);
}

bool uVtxDisplacementCtrl::writeCurves(nDraw::Texture* t) const {
    if (!t) return false;
    // One 32-bit float per texel: a target of another texel size is not
    // sampled into (its rows would be misread).
    if (nDraw::Texture::formatBitsPerPixel(t->getFormat()) != 32) return false;
    const nDraw::Texture::Mapped m = t->map(0, kDisplacementMapWrite, nullptr);
    if (m.data) {
        const u32 w = t->getWidth(), h = t->getHeight();
        auto row = [&](u32 r, const VxHermiteCurve& curve) {
            auto* out = reinterpret_cast<f32*>(static_cast<u8*>(m.data) + size_t{r} * m.rowPitch);
            const f32 last = static_cast<f32>(w - 1);
            for (u32 i = 0; i < w; ++i) {
                // With one texel the position is not a number: 0.
                const f32 x = static_cast<f32>(i) / last;
                out[i] = x <= 1.0f ? evaluateHermiteCurve(curve, x) : 0.0f;
            }
        };
        row(0, mCurve);
        if (h == 4) row(3, mCurve2);
    }
    t->unmap(0);
    return true;
}

void uVtxDisplacementCtrl::draw(cDraw* context) {
    if (!mpRTTexture) return;
    nDraw::Texture* t = mpCurveTex[sRender::getFrameNumber() & 1];
    if (!t) return;
    writeCurves(t);
    context->setRenderTargetSet(0, false);
    context->mSortWord &= 0x1F;
    context->beginSection(1, "Tattoo");
    // The screen-pass render modes: comparison 7 and reference 0 with the
    // raster-operation test off, and bit 19 set.
    context->setROPTest(false, 7, 0);
    context->editState().shaderKey |= 1u << 19 | cDraw::KEY_CONSTANTS;
    uBaseModel::bindVariant(context, OBJ_SLOT_997, OBJ_SLOT_997_DEFAULT, OBJ_SLOT_997);
    context->setTechnique(kTechnique, 0);
    context->bindTexture(OBJ_CURVE_TEXTURE, t);
    nDraw::Texture* target = mpRTTexture->getTexture();
    context->setRenderTarget(target ? target->getRenderTargetView(0) : nullptr, nullptr, 0);
    u32 width, height;
    targetSize(mpRTTexture, &width, &height);
    const s32 dst[4] = {0, 0, static_cast<s32>(width), static_cast<s32>(height)};
    const s32 src[4] = {0, 0, static_cast<s32>(t->getWidth()), static_cast<s32>(t->getHeight())};
    if (sRender* render = sRender::getInstance())
        render->drawFullScreen(context, dst, src, t->getWidth(), t->getHeight(), 0, false);
    context->endSection();
}
