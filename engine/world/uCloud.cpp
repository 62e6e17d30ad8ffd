#include "engine/world/uCloud.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/world/rCloud.h"
#include "engine/world/uCloudControl.h"

VX_DTI_DEFINE(uCloud, uCoord, 0);

namespace {

constexpr f32 kDeg = 0.017453292f;

f32 mainFps() {
    const sMain* m = sMain::getInstance();
    return m && m->mFps > 0.0f ? m->mFps : 60.0f;
}

f32 unitDraw(VxRandom& r) { return static_cast<f32>(r.next()) * 2.3283064e-10f; }

VxMatrix rx(f32 a) {
    const f32 c = std::cos(a), s = std::sin(a);
    VxMatrix m = vxIdentity();
    m.m[1][1] = c, m.m[1][2] = s, m.m[2][1] = -s, m.m[2][2] = c;
    return m;
}
VxMatrix ry(f32 a) {
    const f32 c = std::cos(a), s = std::sin(a);
    VxMatrix m = vxIdentity();
    m.m[0][0] = c, m.m[0][2] = -s, m.m[2][0] = s, m.m[2][2] = c;
    return m;
}
VxMatrix rz(f32 a) {
    const f32 c = std::cos(a), s = std::sin(a);
    VxMatrix m = vxIdentity();
    m.m[0][0] = c, m.m[0][1] = s, m.m[1][0] = -s, m.m[1][1] = c;
    return m;
}

// The rotation of angles (x, y, z) in one of the six orders; false for
// other orders.
bool puffRotation(u32 order, const VxVector4& angle, VxMatrix* out) {
    const VxMatrix x = rx(angle.x * kDeg), y = ry(angle.y * kDeg), z = rz(angle.z * kDeg);
    switch (order) {
        case 0: *out = vxMul(vxMul(x, y), z); return true;
        case 1: *out = vxMul(vxMul(x, z), y); return true;
        case 2: *out = vxMul(vxMul(y, x), z); return true;
        case 3: *out = vxMul(vxMul(y, z), x); return true;
        case 4: *out = vxMul(vxMul(z, x), y); return true;
        case 5: *out = vxMul(vxMul(z, y), x); return true;
        default: return false;
    }
}

}  // namespace

uCloud::uCloud(uCloudControl* control) : mControl(control) { mDrawMode = 1; }

uCloud::~uCloud() {
    freePuffs();
    setResource(nullptr);
}

cResource* uCloud::getResourceProperty() const { return mpResource; }
void uCloud::setResourceProperty(cResource* const* r) { setResource(r && *r ? (*r)->as<rCloud>() : nullptr); }

void uCloud::registerProperties(VxPropertyList* list) {
    using C = uCloud;
    uCoord::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mTimer", &mTimer, 0x3);
    list->addMember<VX_TYPE_BOOL>(this, "mStandBy", &mStandBy, 0x3);
    list->addAccessorCustom<&C::getResourceProperty, &C::setResourceProperty>(this, "mpResource", "resource");
}

void uCloud::setResource(rCloud* cloud) {
    if (cloud) cloud->addRef();
    if (mpResource) mpResource->release();
    mpResource = cloud;
}

uCloudControl* uCloud::getControl() const { return static_cast<uCloudControl*>(mControl.get()); }

void uCloud::freePuffs() {
    if (mpPuffs) ::operator delete[](mpPuffs, std::align_val_t{alignof(Puff)});
    mpPuffs = nullptr;
    mPuffCount = 0;
    mFinishedCount = 0;
}

void uCloud::setupPuffs() {
    freePuffs();
    mTimer = 0.0f;
    const rCloud* r = mpResource;
    if (!r) return;
    mRandom.seed(r->mSeed < 0 ? gRandom.next() : static_cast<u32>(r->mSeed));
    const u32 n = r->mPuffNum < rCloud::kMaxPuffs ? r->mPuffNum : rCloud::kMaxPuffs;
    mMaxTime = 0;
    if (n == 0) return;
    mpPuffs = static_cast<Puff*>(::operator new[](n * sizeof(Puff), std::align_val_t{alignof(Puff)}));
    std::memset(static_cast<void*>(mpPuffs), 0, n * sizeof(Puff));
    mPuffCount = n;
    for (u32 i = 0; i < n; ++i) {
        Puff& p = mpPuffs[i];
        const f32 px = unitDraw(mRandom), py = unitDraw(mRandom), pz = unitDraw(mRandom);
        p.mPos = {r->mPuffPos[i].x + (2.0f * px - 1.0f) * r->mPosJitter,
                  r->mPuffPos[i].y + (2.0f * py - 1.0f) * r->mPosJitter,
                  r->mPuffPos[i].z + (2.0f * pz - 1.0f) * r->mPosJitter, 0.0f};
        const f32 vx = unitDraw(mRandom), vy = unitDraw(mRandom), vz = unitDraw(mRandom);
        p.mVelocity = {r->mPuffVelocity[i].x + (2.0f * vx - 1.0f) * r->mVelocityJitter,
                       r->mPuffVelocity[i].y + (2.0f * vy - 1.0f) * r->mVelocityJitter,
                       r->mPuffVelocity[i].z + (2.0f * vz - 1.0f) * r->mVelocityJitter, 0.0f};
        const s64 jitter = static_cast<s64>(((mRandom.next() & 0xFFFFu) * r->mTimeJitter) >> 16);
        s64 t = jitter + r->mPuffTime[i] - r->mTimeJitter / 2;
        t = t < 0 ? 0 : (t > 65535 ? 65535 : t);
        p.mTime = static_cast<u32>(t);
        std::memcpy(p.mRect, r->mPuffRect[i], sizeof p.mRect);
        p.mSize = r->mPuffSize[i] + (2.0f * unitDraw(mRandom) - 1.0f) * r->mSizeJitter;
        p.mAspect =
            (p.mRect[3] != 0 ? static_cast<f32>(p.mRect[2]) / static_cast<f32>(p.mRect[3]) : 1.0f) * r->mPuffScale[i];
        if ((r->mFlipFlags & 1u) && (gRandom.next() & 0x8000u)) p.mAspect = -p.mAspect;
        if ((r->mFlipFlags & 2u) && (gRandom.next() & 0x8000u)) {
            p.mAspect = -p.mAspect;
            p.mSize = -p.mSize;
        }
        if (p.mTime > mMaxTime) mMaxTime = p.mTime;
    }
}

void uCloud::move() {
    const rCloud* r = mpResource;
    if (!r || mStandBy) return;
    const f32 fps = mainFps();
    const f32 d = fps * mDeltaTime / (r->mBaseRate30 ? 30.0f : 60.0f);
    mTimer += d;
    uCloudControl* control = getControl();
    if (control && !control->isActive()) {
        mControl = nullptr;
        control = nullptr;
    }
    f32 u = 1.0f;
    if (control) {
        mPos = vxAdd(mPos, vxScale(control->mWind, mDeltaTime / fps));
        mPos.w = 0.0f;
        u = control->mScale;
    }
    mRadius = 1.0f;
    for (u32 i = 0; i < mPuffCount; ++i) {
        Puff& p = mpPuffs[i];
        if (p.mState == PUFF_FINISHED) continue;
        p.mPos = vxAdd(p.mPos, vxScale(p.mVelocity, d));
        p.mPos.w = 0.0f;
        switch (p.mState) {
            case PUFF_WAITING:
                // Every puff starts fading in at its first update; the time
                // values stagger the ends (the fade-out threshold below).
                p.mState = PUFF_FADING_IN;
                break;
            case PUFF_FADING_IN:
                p.mAlpha += r->mFadeSpeed * d;
                if (p.mAlpha >= 1.0f) p.mAlpha = 1.0f, p.mState = PUFF_SHOWN;
                break;
            case PUFF_SHOWN:
                if (mTimer >= static_cast<f32>(r->mLifeTime - p.mTime + mMaxTime)) p.mState = PUFF_FADING_OUT;
                break;
            case PUFF_FADING_OUT:
                p.mAlpha -= r->mFadeSpeed * d;
                if (p.mAlpha <= 0.0f) {
                    p.mAlpha = 0.0f;
                    p.mState = PUFF_FINISHED;
                    ++mFinishedCount;
                }
                break;
            default: break;
        }
        p.mSize += r->mGrowSpeed * d;
        const f32 reach = vxLength3(vxScale(p.mPos, u)) + p.mSize * u * 1.4142135f;
        if (reach > mRadius) mRadius = reach;
        if (r->mOriented) {
            VxMatrix rotation;
            if (puffRotation(r->mPuffRotOrder[i], r->mPuffAngle[i], &rotation)) {
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) p.mWorld.m[a][b] = rotation.m[a][b] * u;
            }
            p.mWorld.m[3][0] = mPos.x + p.mPos.x * u;
            p.mWorld.m[3][1] = mPos.y + p.mPos.y * u;
            p.mWorld.m[3][2] = mPos.z + p.mPos.z * u;
            p.mWorld.m[3][3] = 1.0f;
        }
    }
    if (mPuffCount > 0 && mFinishedCount >= mPuffCount) kill();
}
