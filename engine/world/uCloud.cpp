/*
 * Runs a drifting cloud made of sprite puffs, each fading in, staying and fading out on its own
 * schedule, and draws them as oriented or camera-facing quads. A resource supplies the layout, and
 * setupPuffs turns it into a puff array with random variation, so it has to run after setResource
 * before anything shows. move then advances the timer, positions, states and bounding radius, and
 * kills the unit once the puffs have all finished. draw reads those results, so culling and
 * distance fading use the radius of the latest move. An optional control unit adds wind, scale,
 * sun and ambient colour, and without it neutral values apply.
 */
#include "engine/world/uCloud.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/app/sMain.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/rCloud.h"
#include "engine/world/uCloudControl.h"

VX_DTI_DEFINE(uCloud, uCoord, 0);

namespace {

// Falls back to 60 when there is no main object or its rate is not positive, so move can divide by
// the result.
f32 mainFps() {
    const sMain* m = sMain::getInstance();
    return m && m->mFps > 0.0f ? m->mFps : 60.0f;
}

// Multiplies by 2 to the power -32, mapping a 32-bit draw to 0 through 1. The top end can be
// exactly 1, because the largest integers round up when converted to float.
f32 unitDraw(VxRandom& r) { return static_cast<f32>(r.next()) * 2.3283064e-10f; }

// The rotation of angles (x, y, z) in one of the six orders; false for
// other orders.
bool puffRotation(u32 order, const VxVector4& angle, VxMatrix* out) {
    // On false the output matrix is left untouched, so the caller must test the result before
    // reading it.
    if (order > 5) return false;
    *out = matrixFromEulerOrder(VxVector4{angle.x * kVxDegToRad, angle.y * kVxDegToRad, angle.z * kVxDegToRad, 0.0f},
                                order);
    return true;
}

}  // namespace

uCloud::uCloud(uCloudControl* control) : mControl(control) { mDrawMode = 1; }

// Puffs are raw memory owned by this unit, while the resource is shared and loses just the one
// reference held here.
uCloud::~uCloud() {
    freePuffs();
    setResource(nullptr);
}

cResource* uCloud::getResourceProperty() const { return mpResource; }
// A null handle or a handle to null clears the resource.
void uCloud::setResourceProperty(cResource* const* r) { setResource(r && *r ? (*r)->as<rCloud>() : nullptr); }

void uCloud::registerProperties(VxPropertyList* list) {
    using C = uCloud;
    uCoord::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mTimer", &mTimer, 0x3);
    list->addMember<VX_TYPE_BOOL>(this, "mStandBy", &mStandBy, 0x3);
    // Goes through the accessors instead of the raw pointer, so that a write from the property
    // list keeps the reference counts right.
    list->addAccessorCustom<&C::getResourceProperty, &C::setResourceProperty>(this, "mpResource", "resource");
}

void uCloud::setResource(rCloud* cloud) {
    // The new reference is taken before the old one is dropped; otherwise setting the same
    // resource again could destroy it in between. Existing puffs are not rebuilt here.
    if (cloud) cloud->addRef();
    if (mpResource) mpResource->release();
    mpResource = cloud;
}

// The cast is unchecked. It holds because mControl is set from a uCloudControl in the constructor
// and otherwise just cleared in move.
uCloudControl* uCloud::getControl() const { return static_cast<uCloudControl*>(mControl.get()); }

void uCloud::freePuffs() {
    // The aligned delete has to match the aligned new in setupPuffs. No destructors run, so Puff
    // must not own anything.
    if (mpPuffs) ::operator delete[](mpPuffs, std::align_val_t{alignof(Puff)});
    mpPuffs = nullptr;
    mPuffCount = 0;
    mFinishedCount = 0;
}

// Can be called again to restart the cloud: the old puffs, the finished count and the timer are
// reset first, even when there is no resource.
void uCloud::setupPuffs() {
    freePuffs();
    mTimer = 0.0f;
    const rCloud* r = mpResource;
    if (!r) return;
    // A seed of zero or more repeats the same mRandom sequence each time; a negative one takes a
    // fresh seed from the shared generator.
    mRandom.seed(r->mSeed < 0 ? gRandom.next() : static_cast<u32>(r->mSeed));
    const u32 n = r->mPuffNum < rCloud::kMaxPuffs ? r->mPuffNum : rCloud::kMaxPuffs;
    mMaxTime = 0;
    if (n == 0) return;
    mpPuffs = static_cast<Puff*>(::operator new[](n * sizeof(Puff), std::align_val_t{alignof(Puff)}));
    // Zeroed memory stands in for constructors: mState, mAlpha and mWorld are not set below and
    // start from these zero bytes.
    std::memset(static_cast<void*>(mpPuffs), 0, n * sizeof(Puff));
    mPuffCount = n;
    for (u32 i = 0; i < n; ++i) {
        Puff& p = mpPuffs[i];
        // Separate locals fix the order of the draws, which keeps a seeded cloud repeatable.
        // Values are drawn even when the jitter is zero, so changing one jitter does not shift the
        // later draws.
        const f32 px = unitDraw(mRandom), py = unitDraw(mRandom), pz = unitDraw(mRandom);
        p.mPos = {r->mPuffPos[i].x + (2.0f * px - 1.0f) * r->mPosJitter,
                  r->mPuffPos[i].y + (2.0f * py - 1.0f) * r->mPosJitter,
                  r->mPuffPos[i].z + (2.0f * pz - 1.0f) * r->mPosJitter, 0.0f};
        const f32 vx = unitDraw(mRandom), vy = unitDraw(mRandom), vz = unitDraw(mRandom);
        p.mVelocity = {r->mPuffVelocity[i].x + (2.0f * vx - 1.0f) * r->mVelocityJitter,
                       r->mPuffVelocity[i].y + (2.0f * vy - 1.0f) * r->mVelocityJitter,
                       r->mPuffVelocity[i].z + (2.0f * vz - 1.0f) * r->mVelocityJitter, 0.0f};
        // Gives a whole offset from 0 to mTimeJitter - 1, which the next line centres by
        // subtracting half. With mTimeJitter 100 and a draw of 0x8000 the offset is 50 - 50 = 0.
        // Signed 64-bit arithmetic lets an early time go negative before it is clamped to 0.
        const s64 jitter = static_cast<s64>(((mRandom.next() & 0xFFFFu) * r->mTimeJitter) >> 16);
        s64 t = jitter + r->mPuffTime[i] - r->mTimeJitter / 2;
        t = t < 0 ? 0 : (t > 65535 ? 65535 : t);
        p.mTime = static_cast<u32>(t);
        std::memcpy(p.mRect, r->mPuffRect[i], sizeof p.mRect);
        p.mSize = r->mPuffSize[i] + (2.0f * unitDraw(mRandom) - 1.0f) * r->mSizeJitter;
        // Width over height of the texture rectangle, so 64 by 32 gives 2 before mPuffScale. A
        // zero height falls back to 1 instead of dividing by zero.
        p.mAspect =
            (p.mRect[3] != 0 ? static_cast<f32>(p.mRect[2]) / static_cast<f32>(p.mRect[3]) : 1.0f) * r->mPuffScale[i];
        // The flips draw from gRandom, not mRandom, so they can differ between runs with the same
        // seed and do not disturb the seeded sequence.
        if ((r->mFlipFlags & 1u) && (gRandom.next() & 0x8000u)) p.mAspect = -p.mAspect;
        // Half the width is aspect times size, so negating both leaves x as it was and reverses y
        // alone: a vertical mirror. Negating just the aspect, as above, mirrors horizontally.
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
    // Converts the step to the resource's time base. At 60 fps with mDeltaTime 1, d is 2 on the 30
    // base and 1 on the 60 base.
    const f32 d = fps * mDeltaTime / (r->mBaseRate30 ? 30.0f : 60.0f);
    mTimer += d;
    uCloudControl* control = getControl();
    // An inactive control is forgotten for good; from then on the cloud keeps its place without
    // wind and uses scale 1.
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
    // Rebuilt on each update from a floor of 1, which also keeps the division by mRadius in draw
    // away from zero.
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
                // A larger time ends sooner. With mLifeTime 300 and mMaxTime 50, a puff of time 20
                // starts fading out at 330, one of time 50 at 300 and one of time 0 at 350.
                if (mTimer >= static_cast<f32>(r->mLifeTime - p.mTime + mMaxTime)) p.mState = PUFF_FADING_OUT;
                break;
            case PUFF_FADING_OUT:
                p.mAlpha -= r->mFadeSpeed * d;
                if (p.mAlpha <= 0.0f) {
                    p.mAlpha = 0.0f;
                    p.mState = PUFF_FINISHED;
                    // Counted once per puff, because finished puffs are skipped at the top of the
                    // loop.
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
            // The scale u goes into the rotation rows, so draw uses the unscaled mSize for
            // oriented puffs.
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
    // The count test keeps a cloud that has no puffs from being killed here.
    if (mPuffCount > 0 && mFinishedCount >= mPuffCount) kill();
}

// ---- Drawing ----

namespace {

// Red, green and blue of a colour word scaled by another's (a x b / 255).
u32 tint(u32 colour, u32 ambient) {
    // The top byte comes from the first colour alone. An ambient byte of 0xFF leaves a channel
    // unchanged, and 0x80 with 0x80 gives 16384 / 255 = 64.
    u32 out = colour & 0xFF000000u;
    for (u32 shift = 0; shift < 24; shift += 8)
        out |= (((colour >> shift) & 0xFFu) * ((ambient >> shift) & 0xFFu) / 255u) << shift;
    return out;
}

}  // namespace

// Fills floats 0 to 6 and 8 to 19; float 7 is left alone, so the caller clears the block first.
// The resource must be set. Without a control the sun is white and shines along +y, and the
// colours stay untinted.
void uCloud::writeLightBlock(f32* b) const {
    const rCloud* r = mpResource;
    const uCloudControl* control = getControl();
    const VxVector4 sunDir = control ? control->mSunDirection : VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
    const VxVector4 sun = control ? control->mSunColor : VxVector4{1.0f, 1.0f, 1.0f, 0.0f};
    const u32 a = control ? tint(r->mColorA, control->mAmbientColor) : r->mColorA;
    const u32 c = control ? tint(r->mColorB, control->mAmbientColor) : r->mColorB;
    b[0] = sunDir.x, b[1] = sunDir.y, b[2] = sunDir.z;
    b[3] = r->mShadeRangeA;
    b[4] = r->mShadeRangeB;
    // The colours are copied as bit patterns into float slots; an assignment would convert them to
    // numbers.
    std::memcpy(&b[5], &a, 4);
    std::memcpy(&b[6], &c, 4);
    const f32 levels[3] = {r->mSunScale2, r->mSunScale1, r->mSunScale0};
    for (int k = 0; k < 3; ++k) {
        f32* row = b + 8 + 4 * k;
        row[0] = sun.x * levels[k], row[1] = sun.y * levels[k], row[2] = sun.z * levels[k], row[3] = levels[k];
    }
}

void uCloud::draw(cDraw* draw) {
    const rCloud* r = mpResource;
    if (!draw || !r || mStandBy || mPuffCount == 0) return;
    if (draw->cullSphere({mPos.x, mPos.y, mPos.z, mRadius}) < 0) return;
    const uCloudControl* control = getControl();
    if (control && !control->isActive()) control = nullptr;
    f32 fade = 1.0f;
    if (control) {
        const f32* eye = draw->getEyePosition();
        // Height is ignored, so the fade depends on horizontal distance alone.
        const f32 dx = eye[0] - mPos.x, dz = eye[2] - mPos.z;
        const f32 e = std::sqrt(dx * dx + dz * dz);
        if (e >= control->mFar) {
            // Falls from 1 at mFar to 0 one radius further out. With mFar 1000, mRadius 200 and a
            // distance of 1100 the fade is 100 / 200 = 0.5.
            fade = (control->mFar + mRadius - e) / mRadius;
            if (fade < 0.0f) return;
            if (fade > 1.0f) fade = 1.0f;
        }
    }
    sPrimitive* primitives = sPrimitive::getInstance();
    cPrim* c = primitives ? primitives->beginContext(draw, kTargetSet, this) : nullptr;
    if (!c) return;
    nPrim::StateEntry entry{};
    const rTexture* texture = r->getCloudTexture();
    entry.mFlags = texture ? 2u : 0u;
    entry.mpSource[0] = texture ? texture->getTexture() : nullptr;
    // Reuses a matching state entry before adding one, so clouds with the same texture can share
    // it.
    u32 state = findPrimStateEntry(&c->mStateWindow, entry);
    if (!state) state = addPrimStateEntry(&c->mStateWindow, entry);
    c->mStateIndex = state;

    // The light block and the parameter set that carries it live in frame
    // memory, so that every cloud keeps its own until the flush.
    auto* block = static_cast<f32*>(draw->allocCommand(kLightBlockBytes));
    auto* params = static_cast<nPrim::ParamSet*>(draw->allocCommand(sizeof(nPrim::ParamSet)));
    if (!block || !params) return;
    std::memset(block, 0, kLightBlockBytes);
    writeLightBlock(block);
    *params = c->mParams;
    params->mParam[5] = block;
    c->mParams.mParam[5] = block;

    const f32 u = control ? control->mScale : 1.0f;
    const u32 header = (state & 0x3FFu) << 16;
    for (u32 i = 0; i < mPuffCount; ++i) {
        const Puff& p = mpPuffs[i];
        if (p.mState < PUFF_FADING_IN || p.mState > PUFF_FADING_OUT) continue;
        const u16 u0 = p.mRect[0], v0 = p.mRect[1];
        const u16 u1 = static_cast<u16>(p.mRect[0] + p.mRect[2]), v1 = static_cast<u16>(p.mRect[1] + p.mRect[3]);
        if (r->mOriented) {
            const f32 alpha = p.mAlpha * fade * 32768.0f;
            if (alpha == 0.0f) continue;
            const f32 s = p.mSize, a = p.mAspect;
            const VxMatrix& w = p.mWorld;
            // The corners run top left, top right, bottom left, bottom right in the puff's own
            // plane, matching tu and tv below.
            const f32 sx[4] = {-a * s, a * s, -a * s, a * s}, sy[4] = {s, s, -s, -s};
            VxVector4 corner[4];
            VxVector4 mean{0.0f, 0.0f, 0.0f, 0.0f};
            for (int k = 0; k < 4; ++k) {
                corner[k] = {sx[k] * w.m[0][0] + sy[k] * w.m[1][0] + w.m[3][0],
                             sx[k] * w.m[0][1] + sy[k] * w.m[1][1] + w.m[3][1],
                             sx[k] * w.m[0][2] + sy[k] * w.m[1][2] + w.m[3][2], 0.0f};
                mean = vxAdd(mean, vxScale(corner[k], 0.25f));
            }
            // Each oriented puff sorts by the centre of its own quad. A negative key skips the
            // puff, and large keys are capped.
            s32 depth = computeDrawDepthKey(c, mean);
            if (depth < 0) continue;
            if (depth > 32766) depth = 32766;
            auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 4 * nPrim::kVertexSize));
            if (!v) continue;
            const u16 tu[4] = {u0, u1, u0, u1}, tv[4] = {v0, v0, v1, v1};
            for (int k = 0; k < 4; ++k) {
                u8* out = v + nPrim::kVertexSize * static_cast<u32>(k);
                writeLEF32(out, mPos.x), writeLEF32(out + 4, mPos.y), writeLEF32(out + 8, mPos.z);
                writeLEF32(out + 12, corner[k].x), writeLEF32(out + 16, corner[k].y), writeLEF32(out + 20, corner[k].z);
                writeLEF32(out + 24, alpha);
                writeLE16(out + 28, tu[k]), writeLE16(out + 30, tv[k]);
            }
            c->mVertexWindow.commit();
            nPrim::Record rec;
            initPrimDrawRecord(&rec, kOrientedKind, header, 0, makePrimSortKey(c->mTargetSet, depth, c->mObjectId),
                               &c->mVertexWindow, params, v, 0, 4, 6);
            pushDrawCommands(&c->mTagList, &rec, 1);
        } else {
            const f32 alpha = p.mAlpha * fade;
            if (alpha == 0.0f) continue;
            // Billboards take their key from the cloud's position, so the puffs of one cloud share
            // the same depth.
            s32 depth = computeDrawDepthKey(c, mPos);
            if (depth < 0) continue;
            if (depth > 32766) depth = 32766;
            f32 offset[3] = {p.mPos.x * u, p.mPos.y * u, p.mPos.z * u};
            const f32 half = p.mSize * u;
            f32 m = 0.0f;
            for (f32 o : offset) m = std::fmax(m, std::fabs(o));
            // Offsets are stored as 16-bit integers with a shared scale in which 256 means 1. A
            // largest offset of 65534 gives q = 2, so the offsets are halved and the scale becomes
            // 512.
            u16 scale = 256;
            if (m > 32767.0f) {
                const f32 q = m / 32767.0f;
                for (f32& o : offset) o /= q;
                scale = static_cast<u16>(static_cast<u32>(q * 256.0f));
            }
            auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 4 * nPrim::kVertexSize));
            if (!v) continue;
            // Fixed point with 256 as 1, so an aspect of -1.5 is stored as -384 and a mirrored
            // puff keeps its sign.
            const s16 aspect = static_cast<s16>(static_cast<s32>(p.mAspect * 256.0f));
            // The last two signs look swapped because the size is negative for those corners; the
            // products run -, +, -, +, the same order as sx in the oriented case.
            const s16 cornerSign[4] = {-1, 1, 1, -1};
            const f32 sizeSign[4] = {1.0f, 1.0f, -1.0f, -1.0f};
            const u16 tu[4] = {u0, u1, u0, u1}, tv[4] = {v0, v0, v1, v1};
            for (int k = 0; k < 4; ++k) {
                u8* out = v + nPrim::kVertexSize * static_cast<u32>(k);
                writeLEF32(out, mPos.x), writeLEF32(out + 4, mPos.y), writeLEF32(out + 8, mPos.z);
                writeLE16(out + 12, static_cast<u16>(static_cast<s16>(cornerSign[k] * aspect)));
                writeLE16(out + 14, static_cast<u16>(static_cast<u32>(alpha * 32767.0f)));
                writeLE16(out + 16, tu[k]), writeLE16(out + 18, tv[k]);
                writeLEF32(out + 20, sizeSign[k] * half);
                for (int a = 0; a < 3; ++a)
                    writeLE16(out + 24 + 2 * a, static_cast<u16>(static_cast<s16>(static_cast<s32>(offset[a]))));
                writeLE16(out + 30, scale);
            }
            c->mVertexWindow.commit();
            nPrim::Record rec;
            initPrimDrawRecord(&rec, kBillboardKind, header, 0, makePrimSortKey(c->mTargetSet, depth, c->mObjectId),
                               &c->mVertexWindow, params, v, 0, 4, 6);
            pushDrawCommands(&c->mTagList, &rec, 1);
        }
    }
}
