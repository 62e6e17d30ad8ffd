/*
 * Supplies what effects share: scratch memory, counters, random numbers, the force vector and
 * filter units. The constructor publishes the instance, takes defaults from the main, render and
 * application systems where they exist, and ends with reset. Filter requests come in through the
 * public request methods, which take the lock and pass them to the group of their kind; the group
 * finds or creates one unit for each viewport asked for. Each update advances the frame serial
 * and, while the wind moves, sends its vector through setForceVec, which keeps vector, direction
 * and power in step.
 */
#include "engine/effect/sEffect.h"

#include <cmath>
#include <cstring>

#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/effect/uEffect.h"
#include "engine/postfx/uMultiBlurFilter.h"
#include "engine/postfx/uMultiFilter.h"
#include "engine/render/device/sRender.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(sEffect, cSystem, 0);

std::atomic<sEffect*> sEffect::sInstance{nullptr};

namespace {

// Indexed by FilterGroup::Kind, as is kFilterPriorities, so the order of both must follow that
// enum.
constexpr const char* kFilterClasses[4] = {"uMultiBlurFilter", "uMultiColorCorrectFilter", "uMultiGodRaysFilter",
                                           "uMultiBloomFilter"};
constexpr u32 kFilterPriorities[4] = {4100, 26000, 1024, 1000};
constexpr f32 kCullDefaults[sEffect::kCullGroups] = {20000, 15000, 10000, 5000, 4000, 3000, 2000, 1000};
// Levels by (kind, band): 0 high, 1 middle, 3 low.
constexpr u8 kLodLevels[sEffect::kLodKinds][3] = {{0, 1, 3}, {0, 1, 1}, {0, 0, 1}, {3, 1, 0}, {1, 1, 0}, {1, 0, 0}};

// Holds the system's lock for a scope. A return expression is evaluated before the destructor
// unlocks, so a line such as "return mSerial++" runs wholly under the lock.
class ScopedLock {
public:
    explicit ScopedLock(cSystem& s) : mSystem(s) { mSystem.lock(); }
    ~ScopedLock() { mSystem.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    cSystem& mSystem;
};

}  // namespace

// ---- Filter groups ----

void sEffect::FilterGroup::reset(u8 kind) {
    // The slots are only emptied, the units are not killed; the next request creates new ones.
    for (auto*& u : mpUnits) u = nullptr;
    mKind = kind;
    mPass = 5;
    mNum = 16;
    mDrawMax = 1;
    mDrawPriority = kind < 4 ? kFilterPriorities[kind] : 0;
}

void sEffect::FilterGroup::prune() {
    for (auto*& u : mpUnits)
        if (u && !u->isActive()) u = nullptr;
}

void sEffect::FilterGroup::request(sEffect& system, const void* req, u32 extra, cResource* texture) {
    // A request starts with a 32-bit viewport mask, copied out because the pointer is untyped.
    // Mask 5 serves viewports 0 and 2; bits from 12 up are ignored.
    u32 mask;
    std::memcpy(&mask, req, sizeof mask);
    for (u32 i = 0; i < kViewports; ++i) {
        uMultiFilter*& unit = mpUnits[i];
        // Done before the mask test, so an ended unit leaves its slot even when its viewport is
        // not asked for.
        if (unit && !unit->isActive()) unit = nullptr;
        if (!(mask & (1u << i))) continue;
        if (!unit) {
            // The unit is made by class name, so an unregistered class gives null and this
            // viewport is skipped while the loop goes on.
            const VxDTI* dti = VxDTI::findByName(kFilterClasses[mKind < 4 ? mKind : 0]);
            VxObject* object = dti ? dti->newInstance() : nullptr;
            auto* fresh = object ? object->as<uMultiFilter>() : nullptr;
            if (!fresh) {
                // An object of the wrong class is still owned here; deleting null does nothing.
                delete object;
                continue;
            }
            sUnit* units = sUnit::getInstance();
            // Until addUnit succeeds the new unit is owned here and is deleted on failure.
            // Afterwards it is on a move line, so a later failure must end it with kill instead.
            if (!units || !units->addUnit(system.getFilterUnitLine(), fresh, system.getFilterUnitGroups())) {
                delete fresh;
                continue;
            }
            if (!fresh->setEntryCapacity(mNum)) {
                fresh->kill();
                continue;
            }
            fresh->setDrawView(1u << i);
            fresh->setDraw(true);
            // Capacity and draw maximum are given once, at creation. A changed mNum or mDrawMax
            // therefore reaches new units, not living ones.
            fresh->mDrawMax = mDrawMax;
            unit = fresh;
        }
        // Pass and priority are written again with each request, so changes to these properties
        // also reach living units.
        unit->mPass = mappedPass();
        unit->mPriority = mDrawPriority;
        // Only a blur request with a texture becomes an entry of its own kind. The rest use
        // addRequest, where extra counts for blur and is 0 for other kinds.
        auto* blur = mKind == BLUR ? unit->as<uMultiBlurFilter>() : nullptr;
        if (blur && texture)
            blur->addEntry(req, texture);
        else
            unit->addRequest(req, mKind == BLUR ? extra : 0);
    }
}

// ---- The system ----

sEffect::sEffect() : mCollisionParam(sCollision::DefaultParam) {
    sInstance.store(this, std::memory_order_release);
    setLockAlways(true);
    // reset does not seed the generator again, so its sequence runs on across resets.
    mRandom.seed(mEventRandomSeed);
    allocWorkBuffer(kDefaultSliceSize);
    if (sMain* main = sMain::getInstance()) mEffectFps = main->mFps;
    if (sRender* render = sRender::getInstance()) {
        mDefaultScreenSize[0] = render->mScreenSize.w;
        mDefaultScreenSize[1] = render->mScreenSize.h;
    }
    // Near 2000 plus length 3000 puts the far limit at 5000.
    for (auto& lod : mLodDist) lod = {2000.0f, 3000.0f};
    for (u32 i = 0; i < kCullGroups; ++i) setCullDist(kCullDefaults[i], i);
    if (sApp* app = sApp::getInstance()) {
        // Static, so the table outlives the constructor; the entry with the null name closes it.
        static const sApp::EnumValue kVolumes[] = {{"LOW", 0}, {"MEDIUM", 1}, {"HIGH", 2}, {nullptr, 0}};
        VxPropertyList records;
        const VxProperty* record = records.addMember<VX_TYPE_U32>(this, "EffectVolume", &mEffectVolume);
        app->addEnumOption(sApp::GROUP_GRAPHICS, *record, kVolumes, nullptr, nullptr, 0);
    }
    // Needed for a complete object: the lens flare scales have no initializer, and until reset
    // numbers them all four filter groups are of kind 0.
    reset();
}

sEffect::~sEffect() {
    sEffect* self = this;
    // Clears the pointer only if it still names this object, so destroying an older instance
    // leaves a newer one published.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    if (mpWorkBuffer) vxObjectFree(&DTI, mpWorkBuffer);
    mpWorkBuffer = nullptr;
}

void sEffect::reset() {
    mOcclusionParticleDraw = true;
    mForceVec = {0, 0, 0, 0};
    mForceDir = {0, 0, 1, 0};
    mForcePower = 0.0f;
    mFrameSerial = 0;
    mKillNoMin = mKillNoMax = 1;
    mSerial = 0;
    for (u8 k = 0; k < 4; ++k) mFilterGroups[k].reset(k);
    for (f32& s : mLensFlareScale) s = 1.0f;
    mAdhesionLimitMax = 32;
    mAdhesionLimitCount = 0;
    mAdhesionDivideMax = 16;
}

void sEffect::update() {
    // Counts before the early returns, so the serial also advances while the frame is paused or
    // the wind is still.
    ++mFrameSerial;
    if (!mWindMove) return;
    sMain* main = sMain::getInstance();
    if (main && main->isFramePaused()) return;
    // The system's own time step wins when switched on, then the main system's; without a main
    // system the step is 1.
    const f32 step = mWindDeltaTimeActive ? mWindDeltaTime : (main ? main->mDeltaTime : 1.0f);
    setForceVec(advanceWind(step));
}

VxVector4 sEffect::advanceWind(f32 step) { return mWind.solve(step); }

void sEffect::pruneFilterUnits() {
    ScopedLock lock(*this);
    for (FilterGroup& g : mFilterGroups) g.prune();
}

uEffect* sEffect::createEffect() { return static_cast<uEffect*>(uEffect::DTI.newInstance()); }

namespace {
cUnit* createByName(const char* name) {
    const VxDTI* dti = VxDTI::findByName(name);
    VxObject* object = dti ? dti->newInstance() : nullptr;
    // A name can lead to any registered class, so the kind is checked before the static cast. Null
    // passes through as null.
    if (object && !object->isKindOf(&cUnit::DTI)) {
        delete object;
        return nullptr;
    }
    return static_cast<cUnit*>(object);
}
}  // namespace

cUnit* sEffect::createEffect2D() { return createByName("uEffect2D"); }
cUnit* sEffect::createSimpleEffect() { return createByName("uSimpleEffect"); }

f32 sEffect::getFps() const {
    if (mEffectFpsEnable) return mEffectFps;
    sMain* main = sMain::getInstance();
    return main ? main->mFps : 60.0f;
}

void* sEffect::getWorkBuffer(s32 thread, u32 size) {
    if (size == 0 || size > mTempBuffSize) return nullptr;
    return getWorkSlice(thread);
}

void* sEffect::getWorkSlice(s32 thread) {
    if (!mpWorkBuffer || mTempBuffSize == 0 || thread < 0 || thread >= static_cast<s32>(kThreadSlices)) return nullptr;
    // With the default slice size of 32768, thread 3 starts at byte 98304. The product is formed
    // in size_t.
    return mpWorkBuffer + size_t{mTempBuffSize} * static_cast<u32>(thread);
}

void sEffect::allocWorkBuffer(u32 size) {
    // Rounds up to a multiple of 16 in 64 bits, so a size near the top of u32 cannot wrap: 100
    // becomes 112. A size of 0, or a total over 32 bits, leaves the present buffer in place.
    const u64 rounded = (u64{size} + 15) & ~u64{15};
    if (rounded == 0 || rounded * kThreadSlices > 0xFFFFFFFFu) return;
    void* block = vxObjectTryAlloc(&DTI, static_cast<size_t>(rounded * kThreadSlices), 16);
    if (!block) return;
    // Slices a draw never wrote read as zeros, not as the heap's last use.
    std::memset(block, 0, static_cast<size_t>(rounded * kThreadSlices));
    // The old block goes only once the new one exists, so failure keeps the old slices. After
    // success, slice pointers handed out earlier are no longer valid.
    if (mpWorkBuffer) vxObjectFree(&DTI, mpWorkBuffer);
    mpWorkBuffer = static_cast<u8*>(block);
    mTempBuffSize = static_cast<u32>(rounded);
}

u32 sEffect::nextSerial() {
    ScopedLock lock(*this);
    return mSerial++;
}

u32 sEffect::random(bool own) {
    // The shared generator is not covered by this system's lock; only the effect generator is.
    if (!own) return gRandom.next();
    ScopedLock lock(*this);
    return mRandom.next();
}

u32 sEffect::getLodLevel(u32 kind, f32 distance) const {
    // Kinds outside the table, among them 6, the initial mDefaultLODType, give level 0.
    if (kind >= kLodKinds) return 0;
    const LodRange& r = mLodDist[kind];
    // The upper limits are exclusive. With the defaults, 2500 falls in band 1 and 5000 in band 2,
    // so kind 0 gives levels 1 and 3.
    const u32 band = distance < r.mStart ? 0 : (distance < r.mStart + r.mRange ? 1 : 2);
    return kLodLevels[kind][band];
}

bool sEffect::canAddAdhesion() {
    ScopedLock lock(*this);
    return mAdhesionLimitCount < mAdhesionLimitMax;
}

void sEffect::incAdhesionCount() {
    ScopedLock lock(*this);
    ++mAdhesionLimitCount;
}

void sEffect::decAdhesionCount() {
    ScopedLock lock(*this);
    // Stops at 0, since reset may clear the count before earlier particles give theirs back. A
    // wrapped count would make canAddAdhesion refuse.
    if (mAdhesionLimitCount) --mAdhesionLimitCount;
}

void sEffect::requestBlurFilter(const void* request, u32 extra) {
    ScopedLock lock(*this);
    mFilterGroups[FilterGroup::BLUR].request(*this, request, extra);
}

void sEffect::addBlurRequest(const void* request, cResource* mask) {
    ScopedLock lock(*this);
    mFilterGroups[FilterGroup::BLUR].request(*this, request, 0, mask);
}

void sEffect::requestColorCorrectFilter(const void* request) {
    ScopedLock lock(*this);
    mFilterGroups[FilterGroup::COLOR_CORRECT].request(*this, request, 0);
}

void sEffect::requestGodRaysFilter(const void* request) {
    ScopedLock lock(*this);
    mFilterGroups[FilterGroup::GOD_RAYS].request(*this, request, 0);
}

void sEffect::requestBloomFilter(const void* request) {
    ScopedLock lock(*this);
    mFilterGroups[FilterGroup::BLOOM].request(*this, request, 0);
}

void sEffect::setForceVec(const VxVector4& v) {
    mForceVec = {v.x, v.y, v.z, 0.0f};
    mForcePower = vxLength3(mForceVec);
    // A vector of (3, 0, 4) gives power 5 and direction (0.6, 0, 0.8). Near zero length the vector
    // itself serves as direction, which avoids dividing by zero.
    mForceDir = mForcePower < kVxEpsilon ? mForceVec : vxScale(mForceVec, 1.0f / mForcePower);
}

void sEffect::setKillNoMin(u32 v) {
    // Values that do not fit the 16-bit field, and 0, are ignored.
    if (v < 1 || v > 65535) return;
    mKillNoMin = static_cast<u16>(v);
    // Keeps min <= max by moving the other end: with 1 to 1, a minimum of 10 gives 10 to 10.
    // setKillNoMax does the reverse.
    if (mKillNoMax < mKillNoMin) mKillNoMax = mKillNoMin;
}

void sEffect::setKillNoMax(u32 v) {
    if (v < 1 || v > 65535) return;
    mKillNoMax = static_cast<u16>(v);
    if (mKillNoMin > mKillNoMax) mKillNoMin = mKillNoMax;
}

void sEffect::setAdhesionLimitMax(u32 v) {
    // 256 is still accepted. A limit of 0 is too, and makes canAddAdhesion return false.
    if (v > 256) return;
    ScopedLock lock(*this);
    mAdhesionLimitMax = v;
}

u32 sEffect::getAdhesionLimitMax() {
    ScopedLock lock(*this);
    return mAdhesionLimitMax;
}

void sEffect::setAdhesionDivideMax(u32 v) {
    if (v >= 1 && v <= 255) mAdhesionDivideMax = static_cast<u8>(v);
}

void sEffect::setCullDist(f32 d, u32 i) {
    if (i >= kCullGroups) return;
    mCullDist[i][0] = d;
    // The square is kept beside the distance for getCullDist2, so both must be written together.
    mCullDist[i][1] = d * d;
}

void sEffect::setForceDir(const VxVector4& d) {
    mForceDir = {d.x, d.y, d.z, 0.0f};
    // The direction is used as given, without normalizing: (0, 0, 2) at power 3 gives (0, 0, 6).
    // Pass unit length if mForcePower is to remain the vector's length.
    mForceVec = vxScale(mForceDir, mForcePower);
}

void sEffect::setForcePower(f32 p) {
    mForcePower = p;
    mForceVec = vxScale(mForceDir, p);
}

void sEffect::setEventRandomSeed(u32 seed) {
    mEventRandomSeed = seed;
    ScopedLock lock(*this);
    // Restarts the sequence: setting the same seed again repeats the numbers random(true) gave
    // after it.
    mRandom.seed(seed);
}

// The accessors are template arguments and take no group index, so the group number must be a
// compile-time constant.
template <u32 K>
void sEffect::registerFilterGroup(VxPropertyList* list, const char* pass, const char* num, const char* max,
                                  const char* priority) {
    list->addAccessor<VX_TYPE_U32, &sEffect::getGroupPass<K>, &sEffect::setGroupPass<K>>(this, pass);
    list->addAccessor<VX_TYPE_U32, &sEffect::getGroupNum<K>, &sEffect::setGroupNum<K>>(this, num);
    list->addAccessor<VX_TYPE_U32, &sEffect::getGroupDrawMax<K>, &sEffect::setGroupDrawMax<K>>(this, max);
    list->addAccessor<VX_TYPE_U32, &sEffect::getGroupPriority<K>, &sEffect::setGroupPriority<K>>(this, priority);
}

void sEffect::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    const u32 ro = VxProperty::ATTR_READONLY, roNoSave = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    list->addAccessor<VX_TYPE_U32, &sEffect::getKillNoMinProperty, &sEffect::setKillNoMin>(this, "mKillNoMin");
    list->addAccessor<VX_TYPE_U32, &sEffect::getKillNoMaxProperty, &sEffect::setKillNoMax>(this, "mKillNoMax");
    registerFilterGroup<0>(list, "mMBFPass", "mMBFNum", "mMBFDrawMax", "mMBFDrawPriority");
    registerFilterGroup<1>(list, "mMCCFPass", "mMCCFNum", "mMCCFDrawMax", "mMCCFDrawPriority");
    registerFilterGroup<2>(list, "mMGRFPass", "mMGRFNum", "mMGRFDrawMax", "mMGRFDrawPriority");
    // The bloom group under names of its own (the blur names would hide it).
    registerFilterGroup<3>(list, "mMBLFPass", "mMBLFNum", "mMBLFDrawMax", "mMBLFDrawPriority");
    list->addAccessor<VX_TYPE_U32, &sEffect::getAdhesionLimitMax, &sEffect::setAdhesionLimitMax>(this,
                                                                                                 "mAdhesionLimitMax");
    list->addAccessor<VX_TYPE_U32, &sEffect::getAdhesionCountProperty>(this, "mAdhesionLimitCount", ro);
    list->addMember<VX_TYPE_U32>(this, "mExclusionTrait", &mExclusionTrait);
    list->addMember<VX_TYPE_BOOL>(this, "mLifeRateCurveFlag", &mLifeRateCurveFlag);
    list->addMember<VX_TYPE_BOOL>(this, "mVibrationEnable", &mVibrationEnable);
    list->addMember<VX_TYPE_U32>(this, "mChildUnitLevel", &mChildUnitLevel);
    // In the order of the kLodLevels rows, with each name spelling its row: mHMLDist is row 0,
    // high, middle, low.
    static const char* kLodNames[kLodKinds] = {"mHMLDist", "mHMMDist", "mHHMDist", "mLMHDist", "mMMHDist", "mMHHDist"};
    for (u32 k = 0; k < kLodKinds; ++k) list->addMember<VX_TYPE_RANGEF>(this, kLodNames[k], &mLodDist[k]);
    list->addMember<VX_TYPE_U32>(this, "mDefaultLODType", &mDefaultLODType);
    list->addIndexedAccessor<VX_TYPE_F32, &sEffect::getCullDist, &sEffect::setCullDist, &sEffect::cullDistCount>(
        this, "mCullDist");
    list->addIndexedAccessor<VX_TYPE_F32, &sEffect::getLensFlareScale, &sEffect::setLensFlareScale,
                             &sEffect::lensFlareCount>(this, "mLensFlareScale");
    list->addAccessor<VX_TYPE_U32, &sEffect::getAdhesionDivideMaxProperty, &sEffect::setAdhesionDivideMax>(
        this, "mAdhesionDivideMax");
    list->addMember<VX_TYPE_F32>(this, "mEffectFps", &mEffectFps);
    list->addMember<VX_TYPE_BOOL>(this, "mEffectFpsEnable", &mEffectFpsEnable);
    list->addAccessor<VX_TYPE_U32, &sEffect::getEventRandomSeed, &sEffect::setEventRandomSeed>(this, "EventRandomSeed");
    // Read-only because it is also the stride between slices and must match the allocated block;
    // allocWorkBuffer sets it.
    list->addMember<VX_TYPE_U32>(this, "mTempBuffSize", &mTempBuffSize, roNoSave);
    list->addMember<VX_TYPE_U32>(this, "mDefaultSizeAdjustType", &mDefaultSizeAdjustType);
    list->addMember<VX_TYPE_SIZE>(this, "mDefaultScreenSize", &mDefaultScreenSize, roNoSave);
    list->addMember<VX_TYPE_BOOL>(this, "mOcclusionParticleDraw", &mOcclusionParticleDraw);
    // Each of these three setters rewrites a value of the others. Applied in this order, a zero
    // vector first clears the direction, then mForceDir restores it and mForcePower scales the
    // vector from it.
    list->addAccessor<VX_TYPE_VECTOR3, &sEffect::getForceVecProperty, &sEffect::setForceVec>(this, "mForceVec");
    list->addAccessor<VX_TYPE_VECTOR3, &sEffect::getForceDirProperty, &sEffect::setForceDir>(this, "mForceDir");
    list->addAccessor<VX_TYPE_F32, &sEffect::getForcePower, &sEffect::setForcePower>(this, "mForcePower");
    list->addMember<VX_TYPE_BOOL>(this, "mWindMove", &mWindMove);
    list->addMember<VX_TYPE_BOOL>(this, "mWindDeltaTimeActive", &mWindDeltaTimeActive);
    list->addMember<VX_TYPE_F32>(this, "mWindDeltaTime", &mWindDeltaTime);
    list->addMember<VX_TYPE_CLASS>(this, "mWind", &mWind);
    list->addMember<VX_TYPE_U32>(this, "EffectVolume", &mEffectVolume);
}
