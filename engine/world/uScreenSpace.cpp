/*
 * Draws chosen scene units through a separate camera and can show the result as a quad. A change
 * of size or resource rebuilds the textures at once; draw later picks the colour target and passes
 * it to scenePass, which falls back to the scene's targets when colour or depth is absent.
 * scenePass calls drawScene between opening and closing its section, and its result tells draw
 * whether there is a picture for submitQuad. The steps share the sort word of the draw context, so
 * the order in which they set and clear it matters.
 */
#include "engine/world/uScreenSpace.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"

VX_DTI_DEFINE(uScreenSpace, cUnit, 0);

namespace {

constexpr u32 kScreenSpaceColourFormat = 7, kScreenSpaceDepthFormat = 15;
constexpr u32 kQuadKind = 11;
// A quad whose mAttribute has one of these bits gets the context's parameter block in its record.
// The default attribute 12 has none of them, so it passes null.
constexpr u32 kExtraParamBits = 0xF88900A0u;
// Indexed by mTextureSize: the default 2 gives 512. kNoTextures is one past the last entry, for
// which textureSide returns 0.
constexpr u32 kSides[5] = {128, 256, 512, 1024, 2048};

// Gives null for a null resource and also for one that is not an rTexture, so callers have one
// case to test.
nDraw::Texture* screenSpaceDeviceTexture(cResource* r) {
    const rTexture* t = r ? r->as<rTexture>() : nullptr;
    return t ? t->getTexture() : nullptr;
}

nDraw::Texture* colourTexture(u32 w, u32 h) {
    return new nDraw::Texture(w, h, 1, 1, kScreenSpaceColourFormat, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr,
                              nullptr);
}

// Readable depth is requested because the depth-to-alpha step in scenePass binds this texture as a
// shader input.
nDraw::Texture* depthTexture(u32 w, u32 h) {
    return new nDraw::Texture(w, h, 1, 1, kScreenSpaceDepthFormat, nDraw::Buffer::USAGE_DEPTH_STENCIL,
                              nDraw::Texture::MISC_DEPTH_READABLE, nullptr, nullptr);
}

// The format comes from the caller because an attached resource may differ from the unit's own
// colour format, and the FXAA step copies the target into this texture.
nDraw::Texture* pooledColour(u32 w, u32 h, u32 format) {
    return new nDraw::Texture(nDraw::Texture::PoolDesc{"uScreenSpace", "TempColor", w, h, 1, 1, format,
                                                       nDraw::Buffer::USAGE_RENDER_TARGET, 0});
}

// Keeps the low five bits and zeroes the order bits above them, where scenePass puts priority and
// layer.
void screenSpaceClearSortValue(cDraw* draw) { draw->mSortWord &= 0x1Fu; }

}  // namespace

u32 uScreenSpace::textureSide(u32 index) { return index < 5 ? kSides[index] : 0; }

uScreenSpace::uScreenSpace() {
    mDrawMode = 1;
    setDraw(true);
    // Position x, y and texture u, v of a 200 by 200 square, in the order top left, bottom left,
    // top right, bottom right. submitQuad writes the vertices in this same order.
    static constexpr f32 kCorners[4][4] = {{50, 50, 0, 0}, {50, 250, 0, 1}, {250, 50, 1, 0}, {250, 250, 1, 1}};
    for (u32 k = 0; k < 4; ++k) {
        nPrim::PrimVertex& p = mPoints[k];
        p.mPos[0] = kCorners[k][0];
        p.mPos[1] = kCorners[k][1];
        p.mPos[2] = 0.0f;
        p.mColor = 0xFFFFFFFFu;
        p.mTexCoordU = kCorners[k][2];
        p.mTexCoordV = kCorners[k][3];
        p.mMask = 35;
        // The table holds addresses of the mPoints members, not copies, so an edit through the
        // table changes what submitQuad reads.
        mPointTable.push(&p);
    }
}

uScreenSpace::~uScreenSpace() {
    if (mpRenderTarget) mpRenderTarget->release();
    mpRenderTarget = nullptr;
    // A virtual call in a destructor runs this class's version, so an override in a derived class
    // takes no part here.
    releaseTextures();
    mPointTable.resize(0);
}

VxObject* uScreenSpace::getColorTargetProperty() const { return mpColorTarget; }
VxObject* uScreenSpace::getDistortionProperty() const { return mpDistortionTex; }

void uScreenSpace::registerProperties(VxPropertyList* list) {
    using C = uScreenSpace;
    const u32 accessor = 0x800000, readonly = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    cUnit::registerProperties(list);
    // Values that decide which textures exist go through setters, which rebuild them on a write.
    // Plain members such as the planes and colours are read again at the next draw and need no
    // setter.
    list->addAccessor<VX_TYPE_U32, &C::getTextureSize, &C::setTextureSizeProperty>(this, "mTextureSize", accessor);
    list->addAccessor<VX_TYPE_CLASSREF, &C::getCamera, &C::setCamera>(this, "mpCamera", VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCameraPos", &mCameraPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCameraUp", &mCameraUp);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCameraTarget", &mCameraTarget);
    list->addMember<VX_TYPE_F32>(this, "mNearPlane", &mNearPlane);
    list->addMember<VX_TYPE_F32>(this, "mFarPlane", &mFarPlane);
    list->addMember<VX_TYPE_F32>(this, "mFOV", &mFOV);
    list->addMember<VX_TYPE_U32>(this, "mSceneDrawMode", &mSceneDrawMode);
    list->addMember<VX_TYPE_U32>(this, "mSceneView", &mSceneView);
    list->addMember<VX_TYPE_COLOR>(this, "mClearColor", &mClearColor);
    list->addMember<VX_TYPE_BOOL>(this, "mDepthToAlpha", &mDepthToAlpha);
    list->addMember<VX_TYPE_BOOL>(this, "mFXAA", &mFXAA);
    list->addAccessor<VX_TYPE_BOOL, &C::getDistortionEnabled, &C::setDistortionEnabled>(this, "mDistortionEnabled",
                                                                                        accessor);
    list->addAccessor<VX_TYPE_CLASSREF, &C::getColorTargetProperty>(this, "mpColorTarget", readonly);
    list->addAccessor<VX_TYPE_CLASSREF, &C::getDistortionProperty>(this, "mpDistortionTex", readonly);
    list->addAccessorCustom<&C::getRenderTarget, &C::setRenderTargetProperty>(this, "mpRenderTarget", "resource");
    list->addMember<VX_TYPE_U32>(this, "mPass", &mPass);
    list->addMember<VX_TYPE_U32>(this, "mPriority", &mPriority);
    list->addMember<VX_TYPE_U32>(this, "mLayer", &mLayer);
    list->addMember<VX_TYPE_BOOL>(this, "mDraw2D", &mDraw2D);
    list->addMember<VX_TYPE_U32>(this, "mAttribute", &mAttribute);
    list->addMember<VX_TYPE_S32>(this, "mDepth", &mDepth);
    list->addMember<VX_TYPE_CLASS>(this, "mPointTable", &mPointTable);
}

// ---- Textures ----

void uScreenSpace::releaseTextures() {
    nScreenPass::releaseTexture(mpColorTarget);
    nScreenPass::releaseTexture(mpDepthTarget);
    nScreenPass::releaseTexture(mpTempColor);
    nScreenPass::releaseTexture(mpDistortionTex);
}

// Drops the old set before making the new one, so repeated calls do not pile up textures. Index 3
// gives 1024 by 1024 colour, depth and temporary textures; an index of 5 or more leaves none, and
// draw then works in the scene's targets.
void uScreenSpace::setTextureSize(u32 index) {
    releaseTextures();
    mTextureSize = index;
    const u32 side = textureSide(index);
    if (side == 0) {
        updateDistortionTexture(0, 0);
        return;
    }
    mpColorTarget = colourTexture(side, side);
    mpDepthTarget = depthTexture(side, side);
    mpTempColor = pooledColour(side, side, kScreenSpaceColourFormat);
    updateDistortionTexture(side, side);
}

// The resource supplies the colour target, so just the depth and temporary textures are made, at
// its size. A resource without a device texture leaves both null; scenePass then uses the scene's
// targets and no quad follows.
void uScreenSpace::attachRenderTarget(cResource* resource) {
    nScreenPass::releaseTexture(mpDepthTarget);
    nScreenPass::releaseTexture(mpTempColor);
    const nDraw::Texture* t = screenSpaceDeviceTexture(resource);
    if (!t) {
        updateDistortionTexture(0, 0);
        return;
    }
    mpDepthTarget = depthTexture(t->getWidth(), t->getHeight());
    mpTempColor = pooledColour(t->getWidth(), t->getHeight(), t->getFormat());
    updateDistortionTexture(t->getWidth(), t->getHeight());
}

// Width or height 0 means no texture. The old one is released first in either case, so this also
// serves to switch the copy off.
void uScreenSpace::updateDistortionTexture(u32 width, u32 height) {
    nScreenPass::releaseTexture(mpDistortionTex);
    if (mDistortionEnabled && width && height) mpDistortionTex = colourTexture(width, height);
}

void uScreenSpace::setRenderTarget(cResource* resource) {
    const bool had = mpRenderTarget != nullptr;
    // The new reference is taken before the old one is released, so assigning the resource already
    // held cannot drop its last reference in between.
    if (resource) resource->addRef();
    if (mpRenderTarget) mpRenderTarget->release();
    mpRenderTarget = nullptr;
    if (resource) {
        releaseTextures();
        mpRenderTarget = resource;
        attachRenderTarget(resource);
    } else if (had) {
        // Taking the resource away brings back the unit's own textures at the stored size.
        // Clearing when nothing was assigned changes nothing.
        setTextureSize(mTextureSize);
    }
}

void uScreenSpace::setTextureSizeProperty(u32 index) {
    // While a resource is assigned the write is dropped, not stored, because the resource decides
    // the size.
    if (index != mTextureSize && !mpRenderTarget) setTextureSize(index);
}

void uScreenSpace::setDistortionEnabled(bool on) {
    if (on == mDistortionEnabled) return;
    mDistortionEnabled = on;
    const u32 side = textureSide(mTextureSize);
    updateDistortionTexture(side, side);
}

void uScreenSpace::startup() {
    // Textures may exist already if a property write changed mTextureSize before startup; they are
    // kept and not built twice.
    if (!mpRenderTarget && !mpColorTarget) setTextureSize(mTextureSize);
}

// ---- Drawing ----

void uScreenSpace::draw(cDraw* draw) {
    if (!draw) return;
    // A resource that yields no device texture gives a null target here, not the unit's own colour
    // texture.
    nDraw::Texture* target = mpRenderTarget ? screenSpaceDeviceTexture(mpRenderTarget) : mpColorTarget;
    if (scenePass(draw, target, mpDepthTarget) && mDraw2D) submitQuad(draw, target);
}

void uScreenSpace::drawScene(cDraw* draw) {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    for (u32 l = 0; l < units->getLineCount(); ++l) {
        const sUnit::MoveLine* line = units->getLine(l);
        if (!line || !line->getDraw()) continue;
        for (cUnit* u = line->getTop(); u; u = u->getNext()) {
            // The unit sits in the move lines itself. Drawing it here would enter scenePass again
            // without end.
            if (u == this || u->getState() != STATE_ACTIVE) continue;
            // All bits of kDrawOnMask have to be set, whereas for the view and draw mode below a
            // single shared bit is enough.
            if ((u->getFlags() & kDrawOnMask) != kDrawOnMask) continue;
            if (!(u->getViewMask() & mSceneView) || !(u->mDrawMode & mSceneDrawMode)) continue;
            u->draw(draw);
        }
    }
}

bool uScreenSpace::scenePass(cDraw* draw, nDraw::Texture* target, nDraw::Texture* depth) {
    VxMatrix view{}, projection{};
    // An absent, inactive or differently typed camera falls back to the unit's own position,
    // target, planes and field of view.
    auto* camera = mpCamera && mpCamera->isActive() ? mpCamera->as<uCamera>() : nullptr;
    if (camera) {
        camera->getViewMatrix(&view);
        camera->getProjectionMatrix(&projection);
    } else {
        f32 aspect = 1.0f;
        if (target) {
            aspect = static_cast<f32>(target->getWidth()) / static_cast<f32>(target->getHeight());
        } else {
            const s32* v = draw->getState().renderState.viewport[0];
            // A viewport without height keeps the aspect at 1 and avoids a division by zero. A
            // viewport of 1280 by 720 gives about 1.78.
            if (v[3] != v[1]) aspect = static_cast<f32>(v[2] - v[0]) / static_cast<f32>(v[3] - v[1]);
        }
        const VxVector4 eye = vxVector(mCameraPos.x, mCameraPos.y, mCameraPos.z, 1.0f);
        view = matrixLookAt(eye, vxVector(mCameraTarget.x, mCameraTarget.y, mCameraTarget.z, 1.0f), mCameraUp);
        projection = matrixPerspective(mNearPlane, mFarPlane, mFOV * kVxDegToRad, aspect);
    }

    // Both textures are needed. With one missing the pass goes to the scene's targets and returns
    // false, which also keeps draw from showing a quad.
    const bool own = target && depth;
    nDraw::Scene* scene = draw->getScene();
    nDraw::Texture* sceneColour = scene ? scene->mpRTMainTarget : nullptr;
    nDraw::Texture* sceneDepth = scene ? scene->mpDepthStencil : nullptr;
    if (own) {
        draw->setRenderTargetSet(0, false);
        // The priority goes above the low five bits: priority 3 adds 3 << 5 = 96.
        draw->mSortWord = (draw->mSortWord & 0x1Fu) | mPriority << 5;
    } else {
        // Leaves before beginSection, so no section is left open.
        if (!sceneColour || !sceneDepth) return false;
        draw->setRenderTargetSet(23, false);
        // The layer sits above 20 bits of priority, so a higher layer outweighs any priority.
        // Layer 1 with priority 3 gives 0x100003 before the shift by five.
        draw->mSortWord = (draw->mSortWord & 0x1Fu) | ((mLayer << 20) + (mPriority & 0xFFFFFu)) << 5;
    }
    draw->beginSection(static_cast<u16>(mSceneDrawMode), "Screen Space");
    // The view number is set when mSceneView is exactly one of the bits 0 to 13; the default 128
    // gives 7. A mask with several bits leaves mView as it was.
    for (u32 n = 0; n < 14; ++n)
        if (mSceneView == 1u << n) draw->mView = static_cast<u8>(n);
    draw->setRenderTargetSet(1, false);
    screenSpaceClearSortValue(draw);
    primPushLayer(draw, nullptr, 0, 0);

    // Red is the lowest byte, so 0xFF0000FF clears to opaque red.
    const f32 clear[4] = {
        static_cast<f32>(mClearColor & 0xFF) / 255.0f, static_cast<f32>((mClearColor >> 8) & 0xFF) / 255.0f,
        static_cast<f32>((mClearColor >> 16) & 0xFF) / 255.0f, static_cast<f32>(mClearColor >> 24) / 255.0f};
    s32 rect[4] = {0, 0, 0, 0};
    if (own) {
        rect[2] = static_cast<s32>(target->getWidth());
        rect[3] = static_cast<s32>(target->getHeight());
        draw->setView(view, projection, rect, 100.0f);
        draw->setRenderTargetSet(1, false);
        screenSpaceClearSortValue(draw);
        draw->setRenderTarget(target->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        draw->clear(0x3F, clear, 1.0f, 0);
    } else {
        draw->setRenderTargetSet(1, false);
        screenSpaceClearSortValue(draw);
        draw->setRenderTarget(sceneColour->getRenderTargetView(0), sceneDepth->getDepthStencilView(0), 0);
        // In the scene's targets the pass keeps the current viewport, so the units cover the same
        // area as the rest of the scene.
        std::memcpy(rect, draw->getState().renderState.viewport[0], sizeof rect);
        draw->setView(view, projection, rect, 100.0f);
        draw->clear(0x30, clear, 1.0f, 0);
    }

    // The unit's own texture comes first, then the scene's temporary one. If neither exists the
    // copy is skipped.
    nDraw::Texture* distortion = mpDistortionTex ? mpDistortionTex : (scene ? scene->mpTempDistortionTex : nullptr);
    if (mDistortionEnabled && distortion) {
        draw->setRenderTargetSet(21, false);
        screenSpaceClearSortValue(draw);
        draw->copyTargetToTexture(distortion, 0, 0);
    }
    drawScene(draw);
    if (own) {
        draw->setRenderTargetSet(24, false);
        screenSpaceClearSortValue(draw);
    }
    // Comes before the FXAA and alpha steps, which work on the picture the units have drawn.
    primFlush(draw, nullptr, 0);

    if (own && (mFXAA || mDepthToAlpha)) {
        draw->setRenderTargetSet(24, false);
        screenSpaceClearSortValue(draw);
        if (mFXAA && mpTempColor) {
            // A texture cannot be read while it is the bound target, so the picture is copied out
            // and drawn back smoothed from the copy.
            draw->copyTargetToTexture(mpTempColor, 0, 0);
            nScreenPass::useScreenStates(draw, cDraw::OBJ_BLEND_ALL);
            draw->bindTexture(OBJ_SOURCE, mpTempColor);
            draw->setTechnique(kFXAATechnique, 0);
            if (sRender* render = sRender::getInstance())
                render->drawFullScreen(draw, rect, rect, static_cast<u32>(rect[2]), static_cast<u32>(rect[3]), 0,
                                       false);
        }
        if (mDepthToAlpha) {
            // The depth view is left unbound because the same draw reads the depth texture.
            draw->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
            draw->setTechnique(kCopyTechnique, mFXAA ? 18 : 17);
            draw->bindTexture(OBJ_DEPTH, depth);
            draw->setVertexFormat(0, kScreenFormat);
            draw->setPrimitive(4);
            draw->commitState();
            // Four vertices of x, y, u, v that fill the target as a strip. The v coordinate runs
            // downwards: clip position (-1, 1) takes texture corner (0, 0).
            static constexpr f32 kQuad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, -1, 1, 1};
            if (void* v = draw->allocVertexData(4, 16)) std::memcpy(v, kQuad, sizeof kQuad);
            draw->endDraw();
        }
    }
    draw->endSection();
    return own;
}

bool uScreenSpace::submitQuad(cDraw* draw, nDraw::Texture* texture) {
    sPrimitive* primitives = sPrimitive::getInstance();
    if (!primitives || !texture) return false;
    // The default 32767 stands for depth 0. Negative depths submit nothing, and larger values are
    // limited: 40000 becomes 32766.
    s32 depth = mDepth == 32767 ? 0 : mDepth;
    if (depth < 0) return false;
    if (depth > 32766) depth = 32766;
    cPrim* c = primitives->beginContext(draw, mPass, this);
    if (!c) return false;
    nPrim::StateEntry entry{};
    entry.mFlags = 2;
    entry.mpSource[0] = texture;
    // An equal state entry already in the window is reused; index 0 means that none was found.
    u32 index = findPrimStateEntry(&c->mStateWindow, entry);
    if (!index) index = addPrimStateEntry(&c->mStateWindow, entry);
    c->mStateIndex = index;
    auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 4 * nPrim::kVertexSize));
    // Nothing has been committed or pushed at this point, so leaving here submits no part of a
    // quad.
    if (!v) return false;
    std::memset(v, 0, 4 * nPrim::kVertexSize);
    for (u32 k = 0; k < 4; ++k) {
        u8* out = v + nPrim::kVertexSize * k;
        std::memcpy(out, mPoints[k].mPos, 12);
        writeLE32(out + 12, mPoints[3].mColor);
        // Texture coordinates are stored as 16-bit fixed point with 4096 for 1.0. They have to
        // stay from -8 to just below 8 to fit.
        writeLE16(out + 16, static_cast<u16>(static_cast<s16>(mPoints[k].mTexCoordU * 4096.0f)));
        writeLE16(out + 18, static_cast<u16>(static_cast<s16>(mPoints[k].mTexCoordV * 4096.0f)));
        writeLE32(out + 20, 0x01008000u);
    }
    c->mVertexWindow.commit();
    nPrim::Record r;
    // The low ten bits of the state index go to bit 16 upwards, so index 5 gives 0x50000.
    initPrimDrawRecord(&r, kQuadKind, (index & 0x3FFu) << 16, mAttribute,
                       makePrimSortKey(c->mTargetSet, depth, c->mObjectId), &c->mVertexWindow,
                       (mAttribute & kExtraParamBits) ? &c->mParams : nullptr, v, 0, 4, 6);
    return pushDrawCommands(&c->mTagList, &r, 1) == 0;
}
