/*
 * Captures the surroundings of one point as an upward and a downward hemisphere and resamples the
 * pair into the faces and levels of a cube texture. A change of size rebuilds the maps and the
 * optional Scene, while a change of the scene switch rebuilds the Scene alone. move settles the
 * centre and movePassC the scene switch, and draw then reads both. draw renders the two paraboloid
 * maps before convertToCube samples them, and records nothing while the cube, a map or the depth
 * buffer is absent. The unit holds references to the cube resource, the textures and the Scene and
 * releases them itself.
 */
#include "engine/world/uDPEnvMap.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/core/sResource.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScenePasses.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCamera.h"
#include "engine/scene/uCoord.h"
#include "engine/world/uEnvMap.h"

VX_DTI_DEFINE(uDPEnvMap, cUnit, 0);

namespace {
constexpr f32 kViewParam = 100.0f;
constexpr u32 kFaceViewBits = 16;
constexpr u32 kSceneFlag = 0x4000;
constexpr u32 kMapFormat = 7, kParaboloidDepthFormat = 15;
constexpr u32 kStrip = 4;

// The sort word keeps the set in its low five bits and the order above them: set 24 with order 1
// gives 24 + 32 = 56. A higher order therefore outweighs any set number.
void selectSet(cDraw* draw, u32 set, u32 order) {
    draw->setRenderTargetSet(set, false);
    draw->mSortWord = (set & 0x1Fu) | order << 5;
}

// The texture comes back with a reference that the caller owns; releaseMaps gives it up.
nDraw::Texture* pooled(const char* owner, const char* name, u32 size, u32 format, s32 usage) {
    const nDraw::Texture::PoolDesc desc = {owner, name, size, size, 0, 1, format, usage, 0};
    return new nDraw::Texture(desc);
}

// The view looks straight up, so Z has to serve as the up vector: Y would be parallel to the view
// direction and leave no side axis. The result equals the view that renderParaboloid builds for
// the first map.
VxMatrix upperView(const VxVector4& c) {
    return matrixLookAtLH(c, vxAdd(c, {0.0f, 1.0f, 0.0f, 0.0f}), {0.0f, 0.0f, 1.0f, 0.0f});
}
}  // namespace

uDPEnvMap::uDPEnvMap() { setDrawMode(1); }

uDPEnvMap::~uDPEnvMap() {
    if (mpScene) mpScene->release();
    mpScene = nullptr;
    if (mpCubeMap) mpCubeMap->release();
    mpCubeMap = nullptr;
    releaseMaps();
}

void uDPEnvMap::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCenterPos", &mCenterPos);
    list->addAccessor<VX_TYPE_CLASSREF, &uDPEnvMap::getCamera, &uDPEnvMap::setCamera>(this, "mpCamera");
    list->addMember<VX_TYPE_F32>(this, "mNear", &mNear);
    list->addMember<VX_TYPE_F32>(this, "mFar", &mFar);
    list->addMember<VX_TYPE_BOOL>(this, "mFogEnable", &mFogEnable);
    list->addMember<VX_TYPE_U32>(this, "mMSAA", &mMSAA);
    list->addAccessor<VX_TYPE_CLASSREF, &uDPEnvMap::getParent, &uDPEnvMap::setParent>(this, "mpParent");
    list->addMember<VX_TYPE_U32>(this, "mParentNo", &mParentNo);
    list->addAccessorCustom<&uDPEnvMap::getCubeMap, &uDPEnvMap::setCubeMap>(this, "mpCubeMap", "resource");
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uDPEnvMap::getMapProperty, nullptr, &uDPEnvMap::getMapCountProperty>(
        this, "mpParaboloidMap", VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_U32, &uDPEnvMap::getParaboloidMapSize, &uDPEnvMap::setParaboloidMapSize>(
        this, "mParaboloidMapSize");
    list->addAccessor<VX_TYPE_BOOL, &uDPEnvMap::getSceneEnable, &uDPEnvMap::setSceneEnable>(this, "mSceneEnable",
                                                                                            VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_CLASSREF, &uDPEnvMap::getScene>(this, "mpScene",
                                                              VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
}

// A null at either pointer level clears the cube. The new reference is taken before the old one is
// dropped, and a failed addRef leaves the current cube in place.
void uDPEnvMap::setCubeMap(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    if (r == mpCubeMap) return;
    if (r && !r->addRef()) return;
    if (mpCubeMap) mpCubeMap->release();
    mpCubeMap = r;
}

// The member is stored first because createMaps and createScene both read it. An equal size
// returns early and keeps the existing textures.
void uDPEnvMap::setParaboloidMapSize(u32 size) {
    if (size == mParaboloidMapSize) return;
    mParaboloidMapSize = size;
    createMaps();
    createScene();
}

void uDPEnvMap::setSceneEnable(bool on) {
    if (on == mSceneEnable) return;
    mSceneEnable = on;
    createScene();
}

// Each pointer is nulled after its release, so createMaps and the destructor can call this in any
// state, also twice in a row.
void uDPEnvMap::releaseMaps() {
    for (nDraw::Texture*& t : mpParaboloidMap) {
        if (t) t->release();
        t = nullptr;
    }
    if (mpTempMap) mpTempMap->release();
    if (mpDepthStencil) mpDepthStencil->release();
    mpTempMap = nullptr;
    mpDepthStencil = nullptr;
}

void uDPEnvMap::createMaps() {
    // The old textures go before the size test, so a size of 0 ends with null maps rather than
    // with maps of the previous size.
    releaseMaps();
    // A size of 0 has no texture to make; the draw then records nothing.
    if (mParaboloidMapSize == 0) return;
    const char* owner = getDTI()->getName();
    const u32 p = mParaboloidMapSize;
    mpParaboloidMap[0] = pooled(owner, "PB0", p, kMapFormat, nDraw::Buffer::USAGE_RENDER_TARGET);
    mpParaboloidMap[1] = pooled(owner, "PB1", p, kMapFormat, nDraw::Buffer::USAGE_RENDER_TARGET);
    mpDepthStencil = pooled(owner, "DepthStencil", p, kParaboloidDepthFormat, nDraw::Buffer::USAGE_DEPTH_STENCIL);
    mpTempMap = pooled(owner, "Temp Map", p, kMapFormat, nDraw::Buffer::USAGE_RENDER_TARGET);
}

// The Scene has the size of one paraboloid map, so it is rebuilt together with the maps. With the
// switch off or a size of 0 mpScene stays null, and renderParaboloid draws straight into the map.
void uDPEnvMap::createScene() {
    if (mpScene) mpScene->release();
    mpScene = nullptr;
    if (mSceneEnable && mParaboloidMapSize)
        mpScene = new nDraw::Scene(mParaboloidMapSize, mParaboloidMapSize, 2, 0, 0x4010, 0.0f, 0, 1, 1, 0);
}

void uDPEnvMap::startup() {
    createMaps();
    // The maps are made in any case; only the default cube is skipped when a cube has been set
    // beforehand.
    if (mpCubeMap) return;
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(&rRenderTargetTexture::DTI, kDefaultCube, 1) : nullptr;
    if (!r) return;
    setCubeMap(&r);
    // setCubeMap took a reference of its own, so the one obtained from getResource is given back
    // here.
    r->release();
    createScene();
}

// The centre is chosen afresh in each move: the parent's matrix applied to mCenterPos, else the
// camera's target, else mCenterPos itself. A linked parent without a usable matrix leaves the
// plain mCenterPos and does not fall through to the camera.
void uDPEnvMap::move() {
    mRenderCenter = {mCenterPos.x, mCenterPos.y, mCenterPos.z, 0.0f};
    if (mParent.get()) {
        // An inactive parent is unlinked and this move keeps the plain mCenterPos. The camera gets
        // its turn from the next move on.
        if (!mParent->isActive()) {
            mParent = nullptr;
            return;
        }
        uCoord* coord = mParent->as<uCoord>();
        if (const VxMatrix* m = coord ? coord->getWorldMatrix(static_cast<s32>(mParentNo)) : nullptr) {
            mRenderCenter = vxTransformPoint(mCenterPos, *m);
            mRenderCenter.w = 0.0f;
        }
    } else if (cUnit* unit = mCamera.get()) {
        if (const uCamera* camera = unit->as<uCamera>()) {
            const VxVector4& t = camera->mTargetPos;
            mRenderCenter = {t.x, t.y, t.z, 0.0f};
        }
    }
}

void uDPEnvMap::movePassC() {
    const sRender* render = sRender::getInstance();
    // A missing render system counts as off. setSceneEnable returns at once for an equal value, so
    // this poll rebuilds the Scene only when the flag flips.
    setSceneEnable(render && (render->getSceneAttribute() & kSceneFlag) != 0);
}

void uDPEnvMap::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    mRenderCenter = {mRenderCenter.x + offset.x, mRenderCenter.y + offset.y, mRenderCenter.z + offset.z, 0.0f};
    // Without a parent mCenterPos is a world position and has to follow the origin. With a parent
    // it is an offset in the space of the parent's matrix, and shifting it would pull the centre
    // away from the parent.
    if (!mParent.get()) mCenterPos = {mCenterPos.x + offset.x, mCenterPos.y + offset.y, mCenterPos.z + offset.z, 0.0f};
}

void uDPEnvMap::draw(cDraw* draw) {
    if (!draw || !mpCubeMap) return;
    const rTexture* resource = mpCubeMap->as<rTexture>();
    // convertToCube dereferences the cube without tests of its own, so these checks are its
    // precondition.
    if (!resource || !resource->getTexture() || !mpParaboloidMap[0] || !mpParaboloidMap[1] || !mpDepthStencil) return;
    renderParaboloid(draw, {0.0f, 1.0f, 0.0f, 0.0f}, mpParaboloidMap[0]);
    renderParaboloid(draw, {0.0f, -1.0f, 0.0f, 0.0f}, mpParaboloidMap[1]);
    convertToCube(draw);
}

void uDPEnvMap::renderParaboloid(cDraw* draw, const VxVector4& d, nDraw::Texture* map) {
    const VxVector4& c = mRenderCenter;
    const f32 n = mNear, f = mFar;
    const s32 size = static_cast<s32>(map->getWidth());
    const s32 viewport[4] = {0, 0, size, size};
    selectSet(draw, 0, 1);
    draw->beginSection(kFaceViewBits, "ParaboloidMap");
    const VxMatrix view = matrixLookAtLH(c, vxAdd(c, d), {0.0f, 0.0f, 1.0f, 0.0f});
    // The orthographic projection is built from constants and does not follow mNear and mFar;
    // those reach the objects through the block written further down.
    draw->setView(view, matrixOrthographicLH(1.0f, 1.0f, 1.0f, 1000.0f), viewport, kViewParam);
    const bool throughScene = mSceneEnable && mpScene;
    if (throughScene) {
        selectSet(draw, 0, 1);
        drawScenePasses(draw, mpScene, kFaceViewBits, "SceneParaboloid");
    } else {
        selectSet(draw, 1, 1);
        // Both hemispheres use the same depth texture in turn, so it has to be cleared to 1 before
        // the units draw.
        draw->setRenderTarget(map->getRenderTargetView(0), mpDepthStencil->getDepthStencilView(0), 0);
        const f32 clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        draw->clear(0x3F, clear, 1.0f, 0);
    }
    // The depth range and the clip planes that the drawn objects' paraboloid
    // projection reads.
    if (f32* b = draw->writeConstantBlock(OBJ_RENDER_PARAMS, 28)) {
        std::memset(b, 0, 28 * sizeof(f32));
        const f32 range = f - n != 0.0f ? 1.0f / (f - n) : 0.0f;
        // With these two terms, b[0] + b[1] / z is 0 at the near distance and 1 at the far one.
        // For n = 1 and f = 5 they are 1.25 and -1.25, which gives 0 at z = 1 and 1 at z = 5.
        // Equal distances give a range of 0 instead of a division by zero.
        b[0] = f * range;
        b[1] = -n * f * range;
        const VxVector4 nearPoint = vxAdd(c, vxScale(d, n)), farPoint = vxAdd(c, vxScale(d, f));
        // The first plane is positive beyond the near point, the second before the far point. With
        // the centre at the origin, d = (0, 1, 0) and n = 1, the first is (0, 1, 0, -1): a point
        // at y = 3 gives 2, one at y = 0 gives -1. The other four evaluate to 1 everywhere and cut
        // nothing.
        const f32 planes[6][4] = {{d.x, d.y, d.z, -vxDot3(d, nearPoint)},
                                  {-d.x, -d.y, -d.z, vxDot3(d, farPoint)},
                                  {0, 0, 0, 1},
                                  {0, 0, 0, 1},
                                  {0, 0, 0, 1},
                                  {0, 0, 0, 1}};
        std::memcpy(b + 4, planes, sizeof planes);
    }
    if (sUnit* units = sUnit::getInstance()) units->draw(draw);
    selectSet(draw, 24, 1);
    if (throughScene) {
        // On this path the units drew into the Scene's target, so the picture still has to be
        // copied into the map.
        draw->setRenderTarget(map->getRenderTargetView(0), nullptr, 0);
        draw->setTechnique(uEnvMap::kCopyTechnique, 0);
        nScreenPass::setPresetShader(draw, 1);
        nScreenPass::bindVariant(draw, uEnvMap::OBJ_COPY_VARIANT, uEnvMap::kCopyVariant, uEnvMap::kCopyVariantKey);
        nScreenPass::useScreenStates(draw, cDraw::OBJ_BLEND_ALL);
        if (f32* k = draw->writeConstantBlock(uEnvMap::OBJ_COPY_KERNEL, 52)) {
            std::memset(k, 0, 52 * sizeof(f32));
            k[2] = 1.0f;
            k[3] = 1.0f;
            k[48] = 1.0f;
        }
        draw->bindTexture(uEnvMap::OBJ_COPY_SOURCE, mpScene->mpRTMainTarget);
        const s32 extent[2] = {size, size};
        nScreenPass::drawScreenPass(draw, viewport, viewport, extent);
    }
    // This needs the finished top level of the map, so it follows the copy above, and it precedes
    // convertToCube, which samples the map.
    if (sRender* render = sRender::getInstance()) render->copyTexture(draw, map, mpTempMap, 0, false, 0);
    // The extra close belongs to the path that went through drawScenePasses; the direct path has
    // only the section that endSection ends.
    if (throughScene) draw->closeSection();
    draw->endSection();
}

void uDPEnvMap::convertToCube(cDraw* draw) {
    nDraw::Texture* cube = mpCubeMap->as<rTexture>()->getTexture();
    const u32 levels = cube->getLevelCount();
    selectSet(draw, 0, 1);
    draw->beginSection(kFaceViewBits, "ParaboloidMap to CubeMap");
    selectSet(draw, 1, 1);
    draw->bindTexture(OBJ_PARABOLOID0, mpParaboloidMap[0]);
    draw->bindTexture(OBJ_PARABOLOID1, mpParaboloidMap[1]);
    draw->setTechnique(kConvertTechnique, 0);
    nScreenPass::useScreenStates(draw, cDraw::OBJ_BLEND_ALL);
    // Both maps are read with the view of the upper hemisphere, so one matrix serves the whole
    // conversion.
    const VxMatrix view = upperView(mRenderCenter);
    for (u32 l = 0; l < levels; ++l) {
        // The shift can reach 0 for the smallest levels, and the viewport then stays at one pixel.
        const u32 s = cube->getWidth() >> l;
        const s32 viewport[4] = {0, 0, static_cast<s32>(s ? s : 1), static_cast<s32>(s ? s : 1)};
        // The block is written once per level and serves all six faces, which differ only in their
        // quads.
        if (f32* b = draw->writeConstantBlock(OBJ_CONVERT_PARAMS, 20)) {
            // Transposed; the program multiplies the direction as a row vector.
            for (u32 r = 0; r < 4; ++r)
                for (u32 k = 0; k < 4; ++k) b[4 * r + k] = view.m[k][r];
            b[16] = static_cast<f32>(l);
            b[17] = b[18] = b[19] = 0.0f;
        }
        for (u32 f = 0; f < 6; ++f) {
            // The views run through the levels of one face before the next face: with 9 levels,
            // face 2 at level 3 is view 21.
            draw->setRenderTarget(cube->getRenderTargetView(f * levels + l), nullptr, 0);
            draw->setViewport(viewport);
            draw->setVertexFormat(0, uEnvMap::kCubeFormat);
            if (((draw->getState().shaderKey >> 21) & 0xFFu) != kStrip) draw->setPrimitive(kStrip);
            draw->commitState();
            // Four vertices of 20 bytes are five floats each, the layout that faceQuad writes.
            if (auto* v = static_cast<f32*>(draw->allocVertexData(4, 20))) uEnvMap::faceQuad(f, v);
            draw->endDraw();
        }
    }
    draw->endSection();
}
