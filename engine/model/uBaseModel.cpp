/*
 * Holds one model resource with its own clones of the materials and prepares what drawing needs:
 * bounds, view bits and cull results. A new model or material set ends in resetMaterials, which
 * fills the material array again and clears the draw cache. A move first settles the views, then
 * the matrices; the new world matrix yields two shape flags and the bounds. cullModel tests those
 * bounds for the whole unit, and cullPrimitive uses the flags to choose the cheapest fitting test
 * for one primitive. The second pass animates the materials.
 */
#include "engine/model/uBaseModel.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxPropertyList.h"
#include "engine/model/rModel.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/Material.h"
#include "engine/render/material/MaterialNull.h"
#include "engine/render/material/rMaterial.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(uBaseModel, uCoord, 0);

namespace {

// The unit system's draw-command cache reaches the model units through its
// hooks.
[[maybe_unused]] const bool kModelDrawCacheHooks = [] {
    sUnit::DrawCacheHooks& hooks = sUnit::drawCacheHooks();
    hooks.keepsCache = [](cUnit* unit) {
        // getAttributes is virtual and other unit classes may answer the same bit, so the class is
        // tested as well.
        return (unit->getAttributes() & uBaseModel::kCacheAttribute) && unit->isKindOf(&uBaseModel::DTI);
    };
    // The cast is unchecked, so this hook may only be given units of this class, as keepsCache
    // tests; clear makes the test itself and answers false for other units.
    hooks.rebuild = [](cUnit* unit) { static_cast<uBaseModel*>(unit)->rebuildDrawCacheJob(); };
    hooks.clear = [](cUnit* unit) {
        if (!unit->isKindOf(&uBaseModel::DTI)) return false;
        static_cast<uBaseModel*>(unit)->clearDrawCache();
        return true;
    };
    return true;
}();

}  // namespace

namespace {

// Object id of the material constant that names a material's kind, and the
// kinds that ask for the noise and inverse-world blocks.
constexpr u32 kKindConstantId = 0x5E6C5614u;
constexpr u32 kKindNoiseA = 0x3F76561Eu;
constexpr u32 kKindNoiseB = 0xE1EE161Fu;
constexpr u32 kKindInverseWorld = 0xB8722621u;

// Leaves 0xFFFF of room to the largest s32, and its negation is in range too.
constexpr s32 kPriorityBiasLimit = 0x7FFF0000;

// The comparison is exact, so a row that is off by rounding alone counts as changed. That costs a
// more general cull test but never a wrong one.
bool isIdentityRow(const VxMatrix& m, int r) {
    for (int c = 0; c < 4; ++c)
        if (m.m[r][c] != (c == r ? 1.0f : 0.0f)) return false;
    return true;
}

}  // namespace

// Parts all start shown. The cache records have no initialisers of their own, so each field is set
// here; relaxed stores are enough because no other thread knows the unit yet.
uBaseModel::uBaseModel() {
    std::memset(mPartsMask, 0xFF, sizeof mPartsMask);
    for (CacheRecord& r : mCache) {
        r.mpCache = nullptr;
        r.mKey1 = r.mKey2 = 0;
        r.mDropped = 0;
        r.mLock.store(kCacheFree, std::memory_order_relaxed);
        r.mLastUse.store(0, std::memory_order_relaxed);
    }
    mDrawMode = kDrawPassMask;
}

uBaseModel::~uBaseModel() {
    // Also frees a material array taken from the allocator, which needs the count and pointer
    // still intact.
    releaseMaterials();
    if (mpMaterialData) mpMaterialData->release();
    mpMaterialData = nullptr;
    if (mpModel) mpModel->release();
    mpModel = nullptr;
    clearDrawCache();
}

void uBaseModel::registerProperties(VxPropertyList* list) {
    uCoord::registerProperties(list);
    list->addAccessorCustom<&uBaseModel::getModelProperty, &uBaseModel::setModelProperty>(this, "mpModel", "resource");
    list->addAccessorCustom<&uBaseModel::getMaterialDataProperty, &uBaseModel::setMaterialDataProperty>(
        this, "mpMaterialData", "resource");
    // Read-only because updateViewDraw works it out anew on each move.
    list->addAccessor<VX_TYPE_U32, &uBaseModel::getViewDrawProperty>(this, "mViewDraw", VxProperty::ATTR_READONLY);
    list->addEvent32<&uBaseModel::allOn>(this, "AllOn", 0);
    list->addEvent32<&uBaseModel::allOff>(this, "AllOff", 0);
    list->addIndexedAccessor<VX_TYPE_BOOL, &uBaseModel::getPartDispProperty, &uBaseModel::setPartDispProperty,
                             &uBaseModel::getPartCount>(this, "PartsDisp");
    list->addMember<VX_TYPE_U32>(this, "mLightGroup", &mLightGroup);
    list->addAccessor<VX_TYPE_U32, &uBaseModel::getLightAttr, &uBaseModel::setLightAttr>(this, "mLightAttr");
    list->addAccessor<VX_TYPE_U32, &uBaseModel::getMaxLightNum, &uBaseModel::setMaxLightNum>(this, "mMaxLightNum");
    list->addMember<VX_TYPE_F32>(this, "LightReciver", &mLightReceiverRadius);
    list->addAccessor<VX_TYPE_BOOL, &uBaseModel::getMultiShadowReceive, &uBaseModel::setMultiShadowReceive>(
        this, "mMultiShadowReceive");
    list->addAccessor<VX_TYPE_U32, &uBaseModel::getMaxNumGroup0, &uBaseModel::setMaxNumGroup0>(
        this, "mMaxNumGroup0MultiShadowReceive");
    list->addAccessor<VX_TYPE_U32, &uBaseModel::getMaxNumGroup1, &uBaseModel::setMaxNumGroup1>(
        this, "mMaxNumGroup1MultiShadowReceive");
    list->addMember<VX_TYPE_VECTOR4>(this, "mAmbientMask", &mAmbientMask);
    list->addAccessor<VX_TYPE_S32, &uBaseModel::getCullLevel, &uBaseModel::setCullLevel>(this, "mVFCullLevel");
    list->addAccessor<VX_TYPE_S32, &uBaseModel::getLODType, &uBaseModel::setLODType>(this, "mLODType");
    list->addMember<VX_TYPE_S32>(this, "mZPrepassDist", &mZPrepassDist);
    // setModel overwrites this distance and the next one from the model, so values given for them
    // last only when they are set after mpModel.
    list->addMember<VX_TYPE_F32>(this, "mLODLowDist", &mLODLowDist);
    list->addMember<VX_TYPE_F32>(this, "mLODMidDist", &mLODMidDist);
    list->addMember<VX_TYPE_U32>(this, "mDrawPriority", &mDrawPriority);
    list->addAccessor<VX_TYPE_S32, &uBaseModel::getPriorityBias, &uBaseModel::setPriorityBias>(this, "mPriorityBias");
    list->addAccessor<VX_TYPE_S32, &uBaseModel::getShaderQuality, &uBaseModel::setShaderQuality>(this,
                                                                                                 "mShaderQuality");
    list->addMember<VX_TYPE_F32>(this, "mTransparency", &mTransparency);
    list->addAccessor<VX_TYPE_BOOL, &uBaseModel::getFlatTransparency, &uBaseModel::setFlatTransparency>(
        this, "mFlatTransparency");
    list->addAccessor<VX_TYPE_BOOL, &uBaseModel::getDissolveEnable, &uBaseModel::setDissolveEnable>(this,
                                                                                                    "mDissolveEnable");
    list->addAccessor<VX_TYPE_BOOL, &uBaseModel::getFixPosition, &uBaseModel::setFixPosition>(this, "mFixPosition");
    list->addAccessor<VX_TYPE_BOOL, &uBaseModel::getShaderAttributes, &uBaseModel::setShaderAttributes>(
        this, "mShaderAttributes");
    list->addMember<VX_TYPE_U32>(this, "mCacheMode", &mCacheMode);
    list->addEvent<&uBaseModel::clearDrawCache>(this, "Clear Cache");
    list->addAccessor<VX_TYPE_U32, &uBaseModel::getDebugFlags, &uBaseModel::setDebugFlags>(this, "mDebugFlags");
    // Entries set here are replaced whenever the model or the material data changes, so they have
    // to be set after both.
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uBaseModel::getMaterialProperty, &uBaseModel::setMaterialProperty,
                             &uBaseModel::getMaterialCount>(this, "mpMaterials");
    list->addEvent<&uBaseModel::resetMaterials>(this, "Reset All Material");
}

cResource* uBaseModel::getModelProperty() const { return mpModel; }

void uBaseModel::setModelProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // A resource of another class is ignored and the present model stays; null passes and removes
    // the model. The test is also what makes the cast below valid.
    if (r && !r->isKindOf(&rModel::DTI)) return;
    setModel(static_cast<rModel*>(r));
}

cResource* uBaseModel::getMaterialDataProperty() const { return mpMaterialData; }

void uBaseModel::setMaterialDataProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    if (r && !r->isKindOf(&rMaterial::DTI)) return;
    setMaterialData(static_cast<rMaterial*>(r));
}

// ---- Resource and materials ----

void uBaseModel::setModel(rModel* model) {
    if (model == mpModel) return;
    // The new reference is taken before anything is given up, so a failure leaves the unit as it
    // was.
    if (model && !model->addRef()) return;
    if (mpModel) mpModel->release();
    mpModel = nullptr;
    clearDrawCache();
    // Works on the old array and count, so it must run before the new ones are stored below.
    releaseMaterials();

    // Up to four materials fit in the unit itself; a fifth moves the whole array to the allocator.
    nDraw::Material** array = mInlineMaterials;
    u32 count = 0;
    if (model) {
        count = model->getMaterialNum();
        if (count > kInlineMaterials) {
            void* block = DTI.getAllocator()->alloc(count * static_cast<u32>(sizeof(nDraw::Material*)), 16);
            if (block) {
                array = static_cast<nDraw::Material**>(block);
            } else {
                // No room for the materials: the model draws none of them.
                count = 0;
            }
        }
        // resetMaterials releases whatever non-null entry it finds, so a fresh block must not hold
        // leftover values.
        for (u32 i = 0; i < count; ++i) array[i] = nullptr;
        u32 largest = 0;
        for (u32 i = 0; i < model->getPartNum(); ++i)
            if (model->getParts()[i].mPartNo > largest) largest = model->getParts()[i].mPartNo;
        // Bytes of the parts mask that the model uses, in whole 32-bit words: a largest part
        // number of 70 gives 70 / 32 = 2, so 2 * 4 + 4 = 12 bytes, which cover parts 0 to 95. The
        // length is capped at the 64 bytes the mask has.
        const u32 length = (largest / 32) * 4 + 4;
        mPartsMaskLength = length < kPartBytes ? length : kPartBytes;
        s32 dist[2];
        // The kept header bytes begin with two integers, the mid distance and then the low one;
        // they are copied out rather than read through a cast pointer.
        std::memcpy(dist, model->getKeptHeaderBytes(), sizeof dist);
        mLODMidDist = static_cast<f32>(dist[0]);
        mLODLowDist = static_cast<f32>(dist[1]);
    } else {
        mPartsMaskLength = 0;
        mLODLowDist = 3000.0f;
        mLODMidDist = 1000.0f;
    }
    mViewFlags.fetch_and(~VIEW_NO_SCENE_ENTRY, std::memory_order_relaxed);
    mppMaterials = array;
    mMaterialNum = count;
    mpModel = model;
    // Reads the model, the array and the count, so it comes after all three are stored.
    resetMaterials();
}

void uBaseModel::setMaterialData(rMaterial* data) {
    if (data == mpMaterialData) return;
    if (data && !data->addRef()) return;
    if (mpMaterialData) mpMaterialData->release();
    mpMaterialData = data;
    // Without a model this does nothing; the data is kept and used when setModel brings one.
    resetMaterials();
}

void uBaseModel::setMaterial(u32 n, nDraw::Material* material) {
    // A null material gets past the comparison on purpose, so it puts a new default material in
    // the entry each time.
    if (n >= mMaterialNum || (material && material == mppMaterials[n])) return;
    if (material && !material->addRef()) return;
    // No material is the default one: an entry is never left empty.
    if (!material) material = new nDraw::MaterialNull();
    if (mppMaterials[n]) mppMaterials[n]->release();
    mppMaterials[n] = material;
    // Recorded commands were made with the old material.
    clearDrawCache();
}

void uBaseModel::resetMaterials() {
    if (!mpModel) return;
    for (u32 i = 0; i < mMaterialNum; ++i) {
        if (mppMaterials[i]) mppMaterials[i]->release();
        mppMaterials[i] = nullptr;
        const nDraw::Material* source = nullptr;
        if (!mpMaterialData) {
            source = mpModel->getMaterial(i);
        } else {
            const char* name = mpModel->getMaterialName(i);
            // The lookup goes by material name. A name the set lacks does not fall back to the
            // model's own material; the entry becomes the default one.
            source = mpMaterialData->findMaterial(name ? name : "Invalid");
        }
        // A clone belongs to this unit alone, so animating or changing it leaves the resource and
        // other units showing the same model untouched.
        nDraw::Material* material = source ? source->clone() : nullptr;
        // A material that cannot be had (or cloned) is the default one, so
        // the draw never meets an empty entry; without even that the entry
        // stays empty and its primitives are skipped.
        if (!material) material = new nDraw::MaterialNull();
        // A model's draws bind the frame's stored animated constants rather
        // than copies made per draw: what the draw cache captures stays
        // valid when it is replayed on later frames.
        material->mSnapshotConstants = 0;
        mppMaterials[i] = material;
    }
    clearDrawCache();
    // Both flags are cleared first and then only added to, so one material that asks for a block
    // is enough to set its flag for the unit.
    mFlagsA &= ~(A_MATERIAL_NOISE | A_INVERSE_WORLD);
    for (u32 i = 0; i < mMaterialNum; ++i) {
        const nDraw::Material* m = mppMaterials[i];
        if (!m) continue;
        u32 size = 0;
        const u8* data = m->getConstantData(kKindConstantId, &size);
        // A constant shorter than four bytes cannot hold the kind.
        if (!data || size < 4) continue;
        u32 kind;
        std::memcpy(&kind, data, sizeof kind);
        if (kind == kKindNoiseA || kind == kKindNoiseB) mFlagsA |= A_MATERIAL_NOISE;
        if (kind == kKindInverseWorld) mFlagsA |= A_INVERSE_WORLD;
    }
}

void uBaseModel::releaseMaterials() {
    for (u32 i = 0; i < mMaterialNum; ++i) {
        if (mppMaterials[i]) mppMaterials[i]->release();
        mppMaterials[i] = nullptr;
    }
    // Only an array from the allocator is freed. Going back to the inline array with a count of 0
    // makes a second call harmless.
    if (mppMaterials != mInlineMaterials) DTI.getAllocator()->free(mppMaterials);
    mppMaterials = mInlineMaterials;
    mMaterialNum = 0;
}

void uBaseModel::updateMaterials() {
    if (!mpModel) return;
    // Counted in a local and stored once, so other threads never see the flag drop to 0 halfway
    // through the loop.
    u32 animated = 0;
    for (u32 i = 0; i < mMaterialNum; ++i) {
        nDraw::Material* m = mppMaterials[i];
        if (!m) continue;
        m->update(mDeltaTime);
        if (m->hasAnimatedConstants()) animated = 1;
    }
    mAnimatedMaterial.store(animated, std::memory_order_relaxed);
}

void uBaseModel::movePassB() { updateMaterials(); }

// ---- Parts and switches ----

void uBaseModel::setPartDisp(u32 part, bool on) {
    // Numbers past the mask are ignored here, and getPartDisp reports such parts as shown.
    if (part >= kPartBits) return;
    // Eight parts share a byte: part 13 is bit 5 of byte 1.
    const u8 bit = static_cast<u8>(1u << (part & 7));
    mPartsMask[part >> 3] = static_cast<u8>(on ? (mPartsMask[part >> 3] | bit) : (mPartsMask[part >> 3] & ~bit));
}

void uBaseModel::setAllParts(bool on) { std::memset(mPartsMask, on ? 0xFF : 0, sizeof mPartsMask); }

void uBaseModel::setPriorityBias(s32 bias) {
    mPriorityBias = bias > kPriorityBiasLimit ? kPriorityBiasLimit
        : bias < -kPriorityBiasLimit          ? -kPriorityBiasLimit
                                              : bias;
}

const char* uBaseModel::getName() {
    if (!mpModel) return getDTI()->getName();
    const char* path = mpModel->getPath();
    const char* slash = std::strrchr(path, '\\');
    // The result points into the model's path and is no copy: "a\b\body" gives "body", and a path
    // without a backslash is returned whole.
    return slash ? slash + 1 : path;
}

// ---- Matrices and bounds ----

void uBaseModel::move() {
    // The view bits of the draws so far are taken over first; the world matrix is built from the
    // local one, and its update refreshes the bounds too.
    updateViewDraw();
    updateLocalMatrix();
    updateWorldMatrix();
}

void uBaseModel::updateWorldMatrix() {
    uCoord::updateWorldMatrix();
    const VxMatrix& w = mWorldMatrix;
    // Plain means neither rotation nor scale. cullPrimitive may then use a primitive's
    // axis-aligned box after at most a shift, so the flags must change together with the matrix.
    const bool plain = isIdentityRow(w, 0) && isIdentityRow(w, 1) && isIdentityRow(w, 2);
    setBit(&mFlagsB, B_WORLD_NOT_PLAIN, !plain);
    setBit(&mFlagsB, B_WORLD_TRANSLATED, !isIdentityRow(w, 3));
    updateBounds();
}

// Squares are compared and one root is taken at the end. Axis scales of 1, 3 and 2 give 3, so a
// sphere grows by the largest of them.
f32 uBaseModel::largestRowScale() const {
    f32 largest = 0.0f;
    for (int r = 0; r < 3; ++r) {
        const VxVector4 row = vxRow(mWorldMatrix, r);
        const f32 sq = vxDot4(row, row);
        if (sq > largest) largest = sq;
    }
    return std::sqrt(largest);
}

VxVector4 uBaseModel::worldSphereOf(const VxVector4& local) const {
    VxVector4 s = vxTransformPoint(local, mWorldMatrix);
    // The transform leaves no radius in w, so it is written afterwards: radius 2 under a largest
    // scale of 3 becomes 6.
    s.w = local.w * largestRowScale();
    return s;
}

void uBaseModel::updateBounds() {
    if (!mpModel) return;
    // The radius follows the world matrix's scale, so a parent's or a
    // joint's scale counts as well as the unit's own.
    mSphere = worldSphereOf(mpModel->getBoundingSphere());
    const VxVector4& lo = mpModel->getBoxMin();
    const VxVector4& hi = mpModel->getBoxMax();
    // The axes keep the world scale, which is why the extent below stays in model units; scaling
    // it as well would count the scale twice.
    for (int r = 0; r < 3; ++r) vxSetRow(mBox, r, vxRow(mWorldMatrix, r));
    VxVector4 centre = vxTransformPoint(vxScale(vxAdd(lo, hi), 0.5f), mWorldMatrix);
    centre.w = 1.0f;
    vxSetRow(mBox, 3, centre);
    // Half the box size: from -1 to 3 on x the extent is 2, around the centre 1 used above.
    mBoxExtent = {(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f, 0.0f};
    mLightSphere.x = mSphere.x;
    mLightSphere.y = mSphere.y;
    mLightSphere.z = mSphere.z;
    mLightSphere.w = mLightReceiverRadius;
}

bool uBaseModel::getBoundingSphere(VxVector4* sphere) {
    // The answer tells whether there are bounds at all, so a caller may pass null just to ask.
    if (!mpModel) return false;
    if (sphere) *sphere = mSphere;
    return true;
}

void uBaseModel::getSortPosition(VxVector4* out) {
    VxVector4 p = mSphere;
    uCoord* top = getParent();
    if (top) {
        while (uCoord* up = top->getParent()) top = up;
        VxVector4 s;
        if (top->getBoundingSphere(&s)) p = s;
    }
    p.w = 0.0f;
    *out = p;
}

// ---- Views and culling ----

void uBaseModel::updateViewDraw() {
    const u16 views = static_cast<u16>(getViewMask());
    // A unit that is inactive or not drawn reports no views at once, and the accumulation starts
    // over so that nothing old shows up when it is switched on again.
    if (!isActiveAndDrawOn()) {
        mViewFlags.fetch_and(~VIEW_ACCUMULATED, std::memory_order_relaxed);
        mViewDraw = 0;
        mDrawnViews.store(views, std::memory_order_relaxed);
        return;
    }
    // Without the flag nothing new has been gathered, and mViewDraw keeps its last value, only
    // narrowed by the masks below. With it the gathered set is taken once and restarted.
    if (mViewFlags.load(std::memory_order_relaxed) & VIEW_ACCUMULATED) {
        mViewDraw = mDrawnViews.load(std::memory_order_relaxed);
        mDrawnViews.store(views, std::memory_order_relaxed);
        mViewFlags.fetch_and(~VIEW_ACCUMULATED, std::memory_order_relaxed);
    }
    // Example: drawn views 0110 and a view mask of 0011 leave 0010; if viewport 1 is not visible,
    // that bit goes too and 0 is left.
    mViewDraw &= views;
    if (const sCamera* camera = sCamera::getInstance()) {
        for (u32 i = 0; i < kViewports; ++i)
            if (!camera->getViewport(i).mVisible) mViewDraw = static_cast<u16>(mViewDraw & ~(1u << i));
    }
}

s32 uBaseModel::cullModel(cDraw* context) {
    const s32 level = getCullLevel();
    // Level 0 turns culling off: 63 also makes cullPrimitive return at once, so neither frustum
    // nor occlusion is tested.
    if (level == 0) return 63;
    // The sphere is tried first because it is cheap; the tighter box is tested only when the
    // sphere gives a mask between 0 and 63.
    s32 a = context->cullSphere(mSphere);
    if (a >= 0 && context->isOccludedSphere(mSphere)) return -1;
    if (a > 0 && a < 63) a = context->cullOBBMasked(mBox, mBoxExtent, static_cast<u32>(a));
    if (a >= 0 && context->isOccludedOBB(mBox, mBoxExtent)) return -1;
    // Level 1 culls whole models only: whatever planes cut the model, its
    // primitives are not tested one by one.
    if (a >= 0 && level == 1) return 63;
    return a;
}

s32 uBaseModel::cullPrimitive(cDraw* context, const rModel* model, u32 primitive, s32 mask) const {
    // All six plane bits are set, so the primitive needs no test of its own.
    if (mask == 63) return 63;
    const rModel::Bounding& b = *model->getBounding(model->getPrimitives()[primitive]);
    const s32 level = getCullLevel();
    VxMatrix obb;
    for (int r = 0; r < 3; ++r) vxSetRow(obb, r, {b.mAxes[r][0], b.mAxes[r][1], b.mAxes[r][2], b.mAxes[r][3]});
    vxSetRow(obb, 3, {b.mCentre[0], b.mCentre[1], b.mCentre[2], 1.0f});
    const VxVector4 extent{b.mExtent[0], b.mExtent[1], b.mExtent[2], 0.0f};
    s32 r;
    // With no rotation or scale the primitive's own box stays aligned to the world axes and only
    // has to be shifted.
    if ((mFlagsB & B_WORLD_NOT_PLAIN) == 0) {
        VxVector4 box[2] = {{b.mMin[0], b.mMin[1], b.mMin[2], 0.0f}, {b.mMax[0], b.mMax[1], b.mMax[2], 0.0f}};
        if (mFlagsB & B_WORLD_TRANSLATED) {
            const VxVector4 t = vxRow(mWorldMatrix, 3);
            box[0] = {box[0].x + t.x, box[0].y + t.y, box[0].z + t.z, 0.0f};
            box[1] = {box[1].x + t.x, box[1].y + t.y, box[1].z + t.z, 0.0f};
        }
        r = context->cullAABBMasked(box, static_cast<u32>(mask));
        if (r >= 0 && context->isOccludedAABB(box)) return -1;
    } else {
        // Under rotation or scale the aligned box no longer fits, so the sphere, which only moves
        // and grows, stands in for it.
        const VxVector4 sphere = worldSphereOf({b.mSphere[0], b.mSphere[1], b.mSphere[2], b.mSphere[3]});
        r = context->cullSphereMasked(sphere, static_cast<u32>(mask));
        if (r >= 0 && context->isOccludedSphere(sphere)) return -1;
    }
    // Only level 3 goes on to the oriented box, and only if the first test left a mask strictly
    // between 0 and 63.
    if (level != 3 || r <= 0 || r == 63) return r;
    // An identity world matrix would change nothing, so the product is skipped. The scale enters
    // through the axes, and the extent stays in model units.
    if (mFlagsB & (B_WORLD_NOT_PLAIN | B_WORLD_TRANSLATED)) obb = vxMul(obb, mWorldMatrix);
    r = context->cullOBBMasked(obb, extent, static_cast<u32>(r));
    // The mask from the first test is passed on and narrowed; a box that is inside the view but
    // hidden still counts as culled.
    return r >= 0 && context->isOccludedOBB(obb, extent) ? -1 : r;
}
