/*
 * Keeps a fog's settings, the references it holds on its height map and shape, and the values the
 * draw side reads from them. Property setters swap resources through one reference-counting
 * helper, and three move passes turn settings into results: move builds the placement matrix,
 * movePassB the constants and shader keys, movePassC the volume textures. A changed setting
 * therefore reaches those results only once its pass has run again. The constructor joins the
 * scene system, and the destructor leaves it after releasing the resources and textures.
 */
#include "engine/world/uFog.h"

#include <algorithm>

#include "engine/core/VxPropertyList.h"
#include "engine/model/rModel.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/rImplicitSurface.h"

VX_DTI_DEFINE(uFog, cUnit, VxDTI::ATTR_ABSTRACT);

namespace {
// Attribute bits the object files carry unchanged.
constexpr u32 kFogAttrSwitch = 0x0800;
constexpr u32 kAttrPlacement = 0x0400;

// Nulls the pointer along with the release, so calling it again on a texture already dropped does
// nothing.
void dropTexture(nDraw::Texture** texture) {
    if (*texture) (*texture)->release();
    *texture = nullptr;
}

// Swaps a held resource for another, keeping one reference on the new one.
template <class R>
void rebind(R** held, R* next) {
    // Setting the resource already held leaves its count untouched.
    if (next == *held) return;
    // The new reference is taken before the old one is given back; if it can't be taken, the fog
    // keeps what it had. A null next only releases.
    if (next && !next->addRef()) return;
    if (*held) (*held)->release();
    *held = next;
}
}  // namespace

uFog::uFog() {
    mDrawMode = 1;
    if (sScene* scene = sScene::getInstance()) scene->addEntry(this);
}

uFog::~uFog() {
    // Null goes through rebind, which gives back the reference held.
    setHeightMap(nullptr);
    setImplicitSurface(nullptr);
    setModel(nullptr);
    dropTexture(&mpFrontDepth);
    dropTexture(&mpBackDepth);
    dropTexture(&mpFrontDepthCopy);
    dropTexture(&mpBackDepthCopy);
    if (sScene* scene = sScene::getInstance()) scene->removeEntry(this);
}

void uFog::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mRenderType", &mRenderType, kFogAttrSwitch);
    list->addMember<VX_TYPE_S32>(this, "mHeightType", &mHeightType, kFogAttrSwitch);
    list->addMember<VX_TYPE_BOOL>(this, "mLegacyMode", &mLegacyMode);
    list->addMember<VX_TYPE_F32>(this, "mHeightStart", &mHeightStart);
    list->addMember<VX_TYPE_F32>(this, "mHeightEnd", &mHeightEnd);
    list->addMember<VX_TYPE_F32>(this, "mHeightDensity", &mHeightDensity);
    // Stored as four floats but exposed as three; movePassB puts the density where w would go.
    list->addMember<VX_TYPE_VECTOR3>(this, "mHeightColor", &mHeightColor, kFogAttrSwitch);
    list->addAccessorCustom<&uFog::getHeightMapProperty, &uFog::setHeightMapProperty>(this, "mpHeightMap", "resource");
    list->addMember<VX_TYPE_F32>(this, "mHeightSlopeBias", &mHeightSlopeBias);
    list->addMember<VX_TYPE_F32>(this, "mUVScale", &mUVScale);
    list->addMember<VX_TYPE_FLOAT2>(this, "mUVOffset", &mUVOffset);
    list->addAccessorCustom<&uFog::getImplicitSurfaceProperty, &uFog::setImplicitSurfaceProperty>(
        this, "mpImplicitSurface", "resource");
    list->addAccessorCustom<&uFog::getModelProperty, &uFog::setModelProperty>(this, "mpModel", "resource");
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos, kAttrPlacement);
    list->addMember<VX_TYPE_VECTOR3>(this, "mScale", &mScale, kAttrPlacement);
    list->addMember<VX_TYPE_QUATERNION>(this, "mQuat", &mQuat, kAttrPlacement);
    list->addMember<VX_TYPE_BOOL>(this, "mUseHighPrecisionModel", &mUseHighPrecisionModel);
}

void uFog::setHeightMap(rTexture* texture) { rebind(&mpHeightMap, texture); }
void uFog::setImplicitSurface(rImplicitSurface* surface) { rebind(&mpImplicitSurface, surface); }
void uFog::setModel(rModel* model) { rebind(&mpModel, model); }

cResource* uFog::getHeightMapProperty() const { return mpHeightMap; }
cResource* uFog::getImplicitSurfaceProperty() const { return mpImplicitSurface; }
cResource* uFog::getModelProperty() const { return mpModel; }

void uFog::setHeightMapProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // A resource of another kind is refused and the current one stays, while a null pointer or
    // null resource clears it. The downcast below relies on this check.
    if (r && !r->isKindOf(&rTexture::DTI)) return;
    setHeightMap(static_cast<rTexture*>(r));
}

void uFog::setImplicitSurfaceProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    if (r && !r->isKindOf(&rImplicitSurface::DTI)) return;
    setImplicitSurface(static_cast<rImplicitSurface*>(r));
}

void uFog::setModelProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    if (r && !r->isKindOf(&rModel::DTI)) return;
    setModel(static_cast<rModel*>(r));
}

void uFog::move() {
    const f32 x = mQuat.x, y = mQuat.y, z = mQuat.z, w = mQuat.w;
    // Rotation for row vectors, from a quaternion that must already have unit length, as nothing
    // normalises it here. A quarter turn about z (z = w = 0.7071) gives rows (0, 1, 0), (-1, 0,
    // 0), (0, 0, 1); scaling by row then stretches the shape along its own axes, before the
    // rotation.
    const f32 rows[3][3] = {
        {1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * w * z, 2.0f * x * z - 2.0f * w * y},
        {2.0f * x * y - 2.0f * w * z, 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * y * z + 2.0f * w * x},
        {2.0f * x * z + 2.0f * w * y, 2.0f * y * z - 2.0f * w * x, 1.0f - 2.0f * x * x - 2.0f * y * y},
    };
    const f32 scale[3] = {mScale.x, mScale.y, mScale.z};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) mWorld.m[r][c] = rows[r][c] * scale[r];
        mWorld.m[r][3] = 0.0f;
    }
    mWorld.m[3][0] = mPos.x;
    mWorld.m[3][1] = mPos.y;
    mWorld.m[3][2] = mPos.z;
    mWorld.m[3][3] = 1.0f;
}

void uFog::movePassB() {
    VxVector4* c = mFogParams;
    c[1].x = mHeightStart;
    // Reciprocal of the signed height range, so the shader can multiply: start 100 and end 0 give
    // -0.01. Equal heights give 0 instead of a division by zero.
    c[1].y = mHeightEnd == mHeightStart ? 0.0f : 1.0f / (mHeightEnd - mHeightStart);
    c[2] = {mHeightColor.x, mHeightColor.y, mHeightColor.z, mHeightDensity};
    c[3].x = mUVScale * 0.001f;
    // Scales the slope bias by the map's longer side: 1024 x 512 with a bias of 0.5 gives 1024 *
    // 0.25 * 0.5 = 128. Without a map it is 0.
    c[3].y = mpHeightMap
        ? static_cast<f32>(std::max(mpHeightMap->getWidth(), mpHeightMap->getHeight())) * 0.25f * mHeightSlopeBias
        : 0.0f;
    c[3].z = mUVOffset[0];
    c[3].w = mUVOffset[1];
    switch (mHeightType) {
        case 1: mShaderHeight = mShaderHeight2 = kShaderHeightKind1; break;
        case 2: mShaderHeight = mShaderHeight2 = kShaderHeightKind2; break;
        case 3:
            if (!hasShape()) {
                mShaderHeight = mShaderHeight2 = kShaderHeightVolumeNoShape;
            } else {
                // drawVolumeDepth compares this key to decide on the back depth pass, so the
                // choice made here also steers the drawing.
                mShaderHeight = mUseHighPrecisionModel ? kShaderHeightVolumeHigh : kShaderHeightVolume;
                mShaderHeight2 = kShaderHeightPairNone;
            }
            break;
        default:
            mShaderHeight = kShaderHeightNone;
            mShaderHeight2 = kShaderHeightPairNone;
            break;
    }
}

void uFog::movePassC() {
    if (!hasShape()) {
        dropTexture(&mpFrontDepth);
        dropTexture(&mpFrontDepthCopy);
    }
    // The back pair serves high precision only; the front pair above stays as long as there is a
    // shape.
    if (!hasShape() || !mUseHighPrecisionModel) {
        dropTexture(&mpBackDepth);
        dropTexture(&mpBackDepthCopy);
    }
    // The result isn't needed: a texture that could not be made stays null, drawVolumeDepth skips
    // the work without a front texture, and the next pass tries again.
    if (mHeightType == 3 && hasShape())
        if (const sRender* render = sRender::getInstance())
            prepareVolumeTextures(render->mScreenSize.w, render->mScreenSize.h);
}

void uFog::getSortKey(u32* sortClass, u32* sortValue) {
    *sortClass = 5;
    *sortValue = 0;
}

// The base writes nothing and reports 0; concrete fogs override it.
uintptr_t uFog::writeFogParameters(cDraw*) { return 0; }
