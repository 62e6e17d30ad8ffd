/*
 * Keeps the shadow maps of two local lights: a cone drawn into one square map, and a point drawn
 * as six 90 degree faces in a 3 x 2 atlas. movePassB copies the followed light's placement into
 * the shadow; the matrices, constant blocks, bounds and cache test all work from that copy.
 * renderShadowMaps then draws the casters, on top of a cached map when the cache is on, and the
 * receivers last. What both kinds do alike sits in shared helpers that take the shadow as an
 * argument.
 */
#include "engine/shadow/uSpotShadow.h"

#include <cmath>

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uSpotLight.h"
#include "engine/shadow/ShadowMapCreators.h"
#include "engine/shadow/sShadow.h"

VX_DTI_DEFINE(uSpotShadow, uShadow, 0);
VX_DTI_DEFINE(uPointShadow, uShadow, 0);

namespace {

void addCommon(uShadow* shadow, VxPropertyList* list) {
    list->addMember<VX_TYPE_BOOL>(shadow, "mTargetLightEnable", &shadow->mTargetLightEnable);
    list->addMember<VX_TYPE_BOOL>(shadow, "LimitRangeEnable", &shadow->mLimitRangeEnable);
    list->addAccessor<VX_TYPE_CLASSREF, &uShadow::getTargetLight, &uShadow::setTargetLight>(shadow, "mpTargetLight",
                                                                                            VxProperty::ATTR_REFERENCE);
}

// The light to follow, once a dead one is dropped.
template <class Light>
Light* followed(uShadow* shadow) {
    cUnit* target = shadow->getTargetLight();
    // An inactive light is let go before it is used. When the result is null, movePassB skips the
    // copy and the shadow stays at its last placement.
    if (target && !target->isActive()) shadow->setTargetLight(nullptr);
    if (!shadow->mTargetLightEnable || !shadow->getTargetLight()) return nullptr;
    return shadow->getTargetLight()->as<Light>();
}

void setVariant(cDraw* draw, u32 slot, u32 entry) { uShadow::bindDefaultResource(draw, slot, entry); }

// The kind's caster block 583: position and 1 / view distance, then the
// direction (zero for a point light).
void writeCasterBlock(cDraw* draw, const VxVector4& position, const VxVector4& direction, f32 distance) {
    if (f32* b = draw->writeConstantBlock(uShadow::OBJ_CASTER_BLOCK, 8)) {
        b[0] = position.x, b[1] = position.y, b[2] = position.z;
        b[3] = distance != 0.0f ? 1.0f / distance : 0.0f;
        b[5] = direction.x, b[6] = direction.y, b[7] = direction.z;
    }
}

// The terms both kinds put into their receive block.
void writeDistanceTerms(f32* block, const VxVector4& position, f32 d, f32 attenuation) {
    // Runs after fillReceiveBlock on the same block and writes up to word 90, so the block needs
    // at least 91 words. A distance of 1000 stores 0.001 in words 3 and 11, 800 in word 60 and
    // 1000 in word 61.
    block[0] = position.x, block[1] = position.y, block[2] = position.z;
    block[3] = d != 0.0f ? 1.0f / d : 0.0f;
    block[8] = d, block[9] = d, block[10] = d, block[11] = block[3];
    block[60] = d * 0.8f;
    block[61] = d;
    block[90] = attenuation;
}

bool rangeBox(const uShadow* shadow, const VxMatrix& coord, const VxVector4& extent, VxMatrix* box, VxVector4* out) {
    // On false neither output is written, and fillReceiveBlock leaves out its range rows.
    if (!shadow->mLimitRangeEnable) return false;
    *box = coord;
    *out = {extent.x, extent.y, extent.z, 0.0f};
    return true;
}

// A managed shadow's occlusion query, then the maps.
void drawWithQuery(uShadow* shadow, cDraw* draw) {
    if (shadow->mManagedType != 0)
        if (sShadow* system = sShadow::getInstance()) system->drawOcclusionQuery(draw, shadow);
    // The qualified name bypasses virtual dispatch; a plain draw call would land in the derived
    // draw, which calls this function again without end.
    shadow->uShadow::draw(draw);
}

using TargetMaker = void (*)(u32, u32, nDraw::Texture**, nDraw::Texture**, nDraw::Texture**, bool, nDraw::Texture*,
                             nDraw::Texture*, bool);

// The live map and, with the cache on, the cache pair; none while the
// shadow system lends the maps.
void makeTargets(uShadow* shadow, TargetMaker make) {
    if (!shadow->mStarted || shadow->mStandBy || shadow->mManagedType == 2) return;
    // Newly made maps hold no casters yet, so the cache is marked invalid, which makes
    // renderShadowMaps fill it again. Only the live map gets a temp texture.
    shadow->mCacheValid = false;
    shadow->mCacheCounter = 0;
    make(shadow->mShadowMapType, shadow->mMapSize, &shadow->mpDepthMap, &shadow->mpTempTexture, &shadow->mpDepthStencil,
         false, nullptr, nullptr, false);
    if (shadow->mShadowMapCacheEnable)
        make(shadow->mShadowMapType, shadow->mMapSize, &shadow->mpCacheMap, nullptr, &shadow->mpCacheDepthStencil, true,
             nullptr, nullptr, false);
}

// The object sphere (centre, radius in w) meets the shadow's bounding
// sphere: the squared centre distance at most the squared radius sum.
bool spheresMeet(uShadow* shadow, const VxVector4& sphere) {
    VxVector4 own;
    if (!shadow->getBoundingSphere(&own)) return true;
    const f32 dx = sphere.x - own.x, dy = sphere.y - own.y, dz = sphere.z - own.z;
    const f32 reach = sphere.w + own.w;
    return dx * dx + dy * dy + dz * dz <= reach * reach;
}

}  // namespace

// Tells whether the placement matches the one from the previous call, and stores the new one
// either way. The matrix is compared bit by bit and the extent exactly, while the position may
// differ by kVxEpsilon per axis.
bool nLocalShadow::Placement::follow(const VxVector4& pos, const VxMatrix& coord, const VxVector4& extent) {
    bool same = std::memcmp(&coord, &rangeCoord, sizeof coord) == 0 && extent.x == rangeExtent.x &&
        extent.y == rangeExtent.y && extent.z == rangeExtent.z;
    same = same && std::fabs(pos.x - position.x) <= kVxEpsilon && std::fabs(pos.y - position.y) <= kVxEpsilon &&
        std::fabs(pos.z - position.z) <= kVxEpsilon;
    position = pos, rangeCoord = coord, rangeExtent = extent;
    return same;
}

void nLocalShadow::beginCasterSection(uShadow* shadow, cDraw* draw, const uShadow::ShadowView& view) {
    // The base runs first, so the mask and value set below are the ones left in draw. A cache fill
    // asks for the static bit and the group's caster bit together, the pass over the cache for the
    // caster bit with the static bit clear, so the two passes split the casters between them. Zero
    // for both sets no condition.
    shadow->uShadow::beginCasterSection(draw, view);
    const u16 caster = shadow->mShadowGroup != 0 ? uShadow::kCasterModeOther : uShadow::kCasterMode;
    const u16 mask = uShadow::kStaticCasterMode | caster;
    if (view.mode == uShadow::VIEW_CACHE_FILL) {
        draw->mDrawModeMask = mask, draw->mDrawModeValue = mask;
    } else if (view.mode == uShadow::VIEW_OVER_CACHE) {
        draw->mDrawModeMask = mask, draw->mDrawModeValue = caster;
    } else {
        draw->mDrawModeMask = 0, draw->mDrawModeValue = 0;
    }
}

// ---- Spot ----

uSpotShadow::uSpotShadow() {
    // Set before registering, so the shadow system finds the right kind on the object it is
    // handed.
    mShadowKind = KIND_SPOT;
    if (sShadow* system = sShadow::getInstance()) system->registerShadow(this);
}

uSpotShadow::~uSpotShadow() {
    if (sShadow* system = sShadow::getInstance()) system->unregisterShadow(this);
}

void uSpotShadow::registerProperties(VxPropertyList* list) {
    uShadow::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLightPos", &mLightPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLightDir", &mLightDir);
    list->addMember<VX_TYPE_F32>(this, "mLightCone", &mLightCone);
    list->addMember<VX_TYPE_F32>(this, "mLightSpread", &mLightSpread);
    addCommon(this, list);
    list->addMember<VX_TYPE_F32>(this, "NearClipDistance", &mNearClipDistance);
}

void uSpotShadow::movePassB() {
    if (auto* light = followed<uSpotLight>(this)) {
        mLightDir = light->getWorldDir();
        mLightPos = light->getWorldPos();
        mLightCone = light->mCone;
        mLightSpread = light->mSpread;
        mShadowViewDistance = light->mEnd;
    }
    if (mManagedType != 0) mVolume.build(mLightPos, mLightDir, mLightCone, mShadowViewDistance);
    updateMapCache();
}

void uSpotShadow::draw(cDraw* draw) { drawWithQuery(this, draw); }

void uSpotShadow::createTargets() { makeTargets(this, &createShadowSquareTargets); }

void uSpotShadow::buildLightMatrices(VxMatrix* view, VxMatrix* projection) const {
    // The up vector must not be parallel to the view, or the look-at has no sideways axis. Within
    // about 0.8 degrees of vertical, Z takes over from Y.
    const VxVector4 up = std::fabs(mLightDir.y) > 0.9999f ? VxVector4{0, 0, 1, 0} : VxVector4{0, 1, 0, 0};
    *view = matrixLookAt(mLightPos, vxAdd(mLightPos, mLightDir), up);
    *projection = matrixPerspective(mNearClipDistance, mShadowViewDistance, mLightCone * kVxDegToRad, 1.0f);
}

void uSpotShadow::renderShadowMaps(cDraw* draw) {
    if (!draw || !mpDepthMap || !mDrawEnable) return;
    const s32 s = static_cast<s32>(mMapSize);
    ShadowView v;
    buildLightMatrices(&v.view, &v.projection);
    v.viewport[2] = s, v.viewport[3] = s;
    if (mShadowMapCacheEnable) {
        if (!mCacheValid) {
            ShadowView fill = v;
            fill.target = mpCacheMap, fill.depthTarget = mpCacheDepthStencil;
            fill.clear = true, fill.mode = VIEW_CACHE_FILL;
            renderShadowView(draw, fill);
        }
        // The cached casters have to be in the live map before the second pass, and that pass must
        // not clear, or they would be lost.
        copySquareMapCache(draw);
        v.clear = false, v.mode = VIEW_OVER_CACHE;
    }
    v.target = mpDepthMap, v.depthTarget = mpDepthStencil;
    renderShadowView(draw, v);
    drawShadowReceivers(draw);
}

void uSpotShadow::writeCasterParams(cDraw* draw) {
    writeCasterBlock(draw, mLightPos, mLightDir, mShadowViewDistance);
    setVariant(draw, nLocalShadow::OBJ_CASTER_PROGRAM,
               mShadowMapType == 1 ? nLocalShadow::OBJ_CASTER_DISTANCE : nLocalShadow::OBJ_CASTER_DEPTH);
}

void uSpotShadow::writeReceiveParams(cDraw*, f32* block, bool) {
    if (!block) return;
    const f32 d = mShadowViewDistance;
    writeDistanceTerms(block, mLightPos, d, mShadowAttn);
    block[5] = mLightDir.x, block[6] = mLightDir.y, block[7] = mLightDir.z;
    VxMatrix view, projection;
    buildLightMatrices(&view, &projection);
    // Takes clip space to map coordinates for row vectors: x' = 0.5x + 0.5w and y' = 0.5w - 0.5y,
    // so the top left corner (-w, w) lands on (0, 0) after the divide. Depth passes unchanged.
    const VxMatrix toMap{{{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0, 1}}};
    const VxMatrix m = vxMul(vxMul(view, projection), toMap);
    std::memcpy(block + 12, &m, sizeof m);
    // Cosines of the half angles, inner then outer: cone 30 and spread 10 give cos 10 = 0.985 and
    // cos 15 = 0.966.
    block[62] = std::cos((mLightCone - mLightSpread) * kVxDegToRad * 0.5f);
    block[63] = std::cos(mLightCone * kVxDegToRad * 0.5f);
}

bool uSpotShadow::isUnchangedSinceCache() {
    // follow comes first and not behind a &&, because it also stores the placement; skipping it
    // would leave an old one for the next call. Direction, cone and spread are likewise stored
    // whatever the result.
    bool same = mCached.follow(mLightPos, mRangeCoord, mRangeExtent);
    same = same && mLightDir.x == mCachedDir.x && mLightDir.y == mCachedDir.y && mLightDir.z == mCachedDir.z &&
        mLightCone == mCachedCone && mLightSpread == mCachedSpread;
    mCachedDir = mLightDir, mCachedCone = mLightCone, mCachedSpread = mLightSpread;
    return same;
}

bool uSpotShadow::getRangeBox(VxMatrix* box, VxVector4* extent) const {
    return rangeBox(this, mRangeCoord, mRangeExtent, box, extent);
}

bool uSpotShadow::getBoundingSphere(VxVector4* sphere) {
    // Centred halfway along the axis and reaching the far rim: a 90 degree cone with a view
    // distance of 1000 has t = 1, its centre at 500 and a radius near 1118.
    const f32 t = std::tan(mLightCone * 0.5f * kVxDegToRad);
    const VxVector4 c = vxAdd(mLightPos, vxScale(mLightDir, mShadowViewDistance * 0.5f));
    *sphere = {c.x, c.y, c.z, std::sqrt(t * t + 0.25f) * mShadowViewDistance};
    return true;
}

bool uSpotShadow::covers(const VxVector4& sphere) { return spheresMeet(this, sphere); }

// ---- Point ----

uPointShadow::uPointShadow() {
    mShadowKind = KIND_POINT;
    mShadowMapType = 1;
    if (sShadow* system = sShadow::getInstance()) system->registerShadow(this);
}

uPointShadow::~uPointShadow() {
    if (sShadow* system = sShadow::getInstance()) system->unregisterShadow(this);
}

void uPointShadow::registerProperties(VxPropertyList* list) {
    uShadow::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mShadowDistanceBias", &mShadowDistanceBias);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLightPos", &mLightPos);
    addCommon(this, list);
    list->addMember<VX_TYPE_F32>(this, "NearClipDistance", &mNearClipDistance);
}

void uPointShadow::movePassB() {
    if (auto* light = followed<uPointLight>(this)) {
        mLightPos = light->getWorldPos();
        mShadowViewDistance = light->mEnd;
    }
    if (mManagedType != 0) mVolume.build(mLightPos, mShadowViewDistance);
    updateMapCache();
}

void uPointShadow::draw(cDraw* draw) { drawWithQuery(this, draw); }

void uPointShadow::createTargets() { makeTargets(this, &createShadowAtlasTargets); }

void uPointShadow::renderShadowMaps(cDraw* draw) {
    if (!draw || !mpDepthMap || !mDrawEnable) return;
    if (mShadowMapCacheEnable) {
        // The cache is filled only while invalid. The live atlas then starts from its copy, made
        // inside renderCubeFaces, and so is not cleared.
        if (!mCacheValid) renderCubeFaces(draw, mpCacheMap, mpCacheDepthStencil, true, VIEW_CACHE_FILL);
        renderCubeFaces(draw, mpDepthMap, mpDepthStencil, false, VIEW_OVER_CACHE);
    } else {
        renderCubeFaces(draw, mpDepthMap, mpDepthStencil, true, VIEW_NORMAL);
    }
    // Faces are drawn kMargin inside their tiles, so the margins wait for all six faces, and come
    // before the blur so that it finds them filled.
    fillCubeMargins(draw);
    if (mShadowMapType == 1) blurCubeAtlas(draw);
    drawShadowReceivers(draw);
}

void uPointShadow::renderCubeFaces(cDraw* draw, nDraw::Texture* target, nDraw::Texture* depthTarget, bool clear,
                                   s32 mode) {
    // The order is +X, -X, +Y, -Y, +Z, -Z, and the index picks the atlas tile, so receivers depend
    // on it. The Y faces take Z as up, because Y would be parallel to their view.
    static const VxVector4 kDir[6] = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},
                                      {0, -1, 0, 0}, {0, 0, 1, 0},  {0, 0, -1, 0}};
    static const VxVector4 kUp[6] = {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0},
                                     {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}};
    if (mode == VIEW_OVER_CACHE) copyCubeMapCache(draw);
    const s32 s = static_cast<s32>(mMapSize), m = static_cast<s32>(kMargin);
    ShadowView v;
    v.projection = matrixPerspectiveLH(mNearClipDistance, mShadowViewDistance, kVxHalfPi, 1.0f);
    v.target = target, v.depthTarget = depthTarget, v.clear = clear, v.mode = mode;
    const u32 one = 1;
    if (f32* b = draw->writeConstantBlock(OBJ_POINT_FACE_BLOCK, 6)) {
        if (const cDraw::Binding* d = draw->getDefaultBinding(OBJ_POINT_FACE_BLOCK))
            if (d->mValue)
                std::memcpy(b, reinterpret_cast<const void*>(d->mValue),
                            4u * draw->getBlockWords(OBJ_POINT_FACE_BLOCK));
        b[0] = mLightPos.x, b[1] = mLightPos.y, b[2] = mLightPos.z, b[3] = mShadowViewDistance;
        // The block is typed f32 but these words take the integer 1, so its bits are copied; a
        // plain assignment would store 1.0f.
        std::memcpy(b + 4, &one, 4);
        std::memcpy(b + 5, &one, 4);
    }
    for (u32 f = 0; f < 6; ++f) {
        const s32 col = static_cast<s32>(f % 3), row = static_cast<s32>(f / 3);
        v.view = matrixLookAtLH(mLightPos, vxAdd(mLightPos, kDir[f]), kUp[f]);
        // The viewport holds left, top, right and bottom edges, not a size. Face 4 with a map size
        // of 512 is column 1, row 1: from 512 + m to 1024 - m both ways.
        v.viewport[0] = s * col + m, v.viewport[1] = s * row + m;
        v.viewport[2] = s * (col + 1) - m, v.viewport[3] = s * (row + 1) - m;
        mPassIndex = f;
        renderShadowView(draw, v);
        // From the second face on, the block holds its default contents with word 5 set, without
        // the light position, distance and word 4 that the first face had.
        if (f == 0)
            if (f32* b = draw->writeConstantBlock(OBJ_POINT_FACE_BLOCK, 6)) {
                if (const cDraw::Binding* d = draw->getDefaultBinding(OBJ_POINT_FACE_BLOCK))
                    if (d->mValue)
                        std::memcpy(b, reinterpret_cast<const void*>(d->mValue),
                                    4u * draw->getBlockWords(OBJ_POINT_FACE_BLOCK));
                std::memcpy(b + 5, &one, 4);
            }
    }
    // Puts the pass index and the block's default binding back, so later draws don't inherit the
    // last face's.
    mPassIndex = 0;
    draw->bindDefault(OBJ_POINT_FACE_BLOCK, OBJ_POINT_FACE_BLOCK);
}

void uPointShadow::writeCasterParams(cDraw* draw) {
    writeCasterBlock(draw, mLightPos, {0, 0, 0, 0}, mShadowViewDistance);
    setVariant(draw, nLocalShadow::OBJ_CASTER_PROGRAM, nLocalShadow::OBJ_CASTER_DISTANCE);
}

void uPointShadow::writeReceiveParams(cDraw* draw, f32* block, bool planes) {
    if (!block) return;
    const f32 d = mShadowViewDistance;
    writeDistanceTerms(block, mLightPos, d, mShadowAttn);
    block[4] = mShadowDistanceBias;
    const f32 w = 3.0f * static_cast<f32>(mMapSize), h = 2.0f * static_cast<f32>(mMapSize);
    const f32 face = static_cast<f32>(mMapSize) - 16.0f;
    // Where a face's drawn area begins and how large it is, as fractions of the atlas: size 512
    // gives offsets 8 / 1536 and 8 / 1024, scales 496 / 1536 and 496 / 1024. The border of 8 has
    // to agree with kMargin in renderCubeFaces.
    block[64] = 8.0f / w, block[65] = 8.0f / h;
    block[66] = face / w, block[67] = face / h;
    // bindReceiveSlot passes false for planes, so binding a per-object slot leaves the cull block
    // alone; bindReceiver hands on its caller's choice.
    if (!planes || !draw) return;
    // The cube of half-size d around the light, positive inside.
    if (f32* p = draw->writeConstantBlock(cDraw::OBJ_CULL, 24)) {
        const f32 position[3] = {mLightPos.x, mLightPos.y, mLightPos.z};
        for (u32 a = 0; a < 3; ++a) {
            f32* plus = p + 8 * a;
            f32* minus = plus + 4;
            plus[0] = plus[1] = plus[2] = minus[0] = minus[1] = minus[2] = 0.0f;
            plus[a] = 1.0f, minus[a] = -1.0f;
            // A point is inside where normal . point + w >= 0. A light at 10 with d = 100 gives x
            // + 90 and 110 - x, so x runs from -90 to 110.
            plus[3] = -(position[a] - d);
            minus[3] = position[a] + d;
        }
    }
}

bool uPointShadow::isUnchangedSinceCache() { return mCached.follow(mLightPos, mRangeCoord, mRangeExtent); }

bool uPointShadow::getRangeBox(VxMatrix* box, VxVector4* extent) const {
    return rangeBox(this, mRangeCoord, mRangeExtent, box, extent);
}

bool uPointShadow::getBoundingSphere(VxVector4* sphere) {
    *sphere = {mLightPos.x, mLightPos.y, mLightPos.z, mShadowViewDistance};
    return true;
}

bool uPointShadow::covers(const VxVector4& sphere) { return spheresMeet(this, sphere); }
