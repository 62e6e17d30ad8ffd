/*
 * Scores one shadow in one view and draws the occlusion queries that feed the score. Each frame
 * update() extends the bit histories, whose bit 0 is the latest frame, and derives priority and
 * distance fade. The ranking in sShadow then sets mKept or mEvict, and step() moves the fade
 * accordingly and clears both. Query results arrive some frames after the draw and rewrite the
 * bits they cover. ViewInfo holds the camera data that update() reads, so it has to be set up for
 * the same view first.
 */
#include "engine/shadow/cShadowPriorityState.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxShapeOps.h"
#include "engine/render/device/Query.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sCamera.h"
#include "engine/shadow/cLightVolume.h"
#include "engine/shadow/uShadow.h"

VX_DTI_DEFINE(cShadowPriorityState, VxObject, VxDTI::ATTR_ABSTRACT);

namespace {

constexpr u32 kHistoryAttr = VxProperty::ATTR_NOSAVE | VxProperty::ATTR_READONLY;
constexpr u32 kMaxResultAge = 8;

VxVector4 priorityTransformW(const VxVector4& p, const VxMatrix& m) {
    VxVector4 r;
    r.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + p.w * m.m[3][0];
    r.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + p.w * m.m[3][1];
    r.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + p.w * m.m[3][2];
    r.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + p.w * m.m[3][3];
    return r;
}

// The unit cube mapped onto the box: rows 0-2 of the box scaled by the
// half extents; written transposed as three rows of four floats.
void writeTransposed3(f32* out, const VxMatrix& m) {
    // The fourth column is left out, being (0, 0, 0, 1) for a transform without projection. The
    // translation ends up in out[3], out[7] and out[11].
    for (u32 i = 0; i < 3; ++i)
        for (u32 r = 0; r < 4; ++r) out[i * 4 + r] = m.m[r][i];
}

}  // namespace

cShadowPriorityState::cShadowPriorityState() {
    if (sRender::getInstance()) mpQuery = new nDraw::OcclusionQuery();
}

cShadowPriorityState::~cShadowPriorityState() {
    if (mpQuery) mpQuery->release();
    mpQuery = nullptr;
}

void cShadowPriorityState::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mPriority", &mPriority, kHistoryAttr);
    list->addMember<VX_TYPE_F32>(this, "mAttenuationDistance", &mAttenuationDistance, kHistoryAttr);
    list->addMember<VX_TYPE_F32>(this, "mAttenuationFade", &mAttenuationFade, kHistoryAttr);
    list->addMember<VX_TYPE_U32>(this, "mState", &mState, kHistoryAttr);
    list->addMember<VX_TYPE_U32>(this, "mVisibleHistory", &mVisibleHistory, kHistoryAttr);
    list->addMember<VX_TYPE_U32>(this, "mOcclusionVisibleHistory", &mOcclusionVisibleHistory, kHistoryAttr);
    list->addMember<VX_TYPE_U32>(this, "mIntersectNearPlaneHistory", &mIntersectNearPlaneHistory, kHistoryAttr);
    list->addMember<VX_TYPE_U32>(this, "mFrameLastOcclusion", &mFrameLastOcclusion, kHistoryAttr);
}

void cShadowPriorityState::update(const sShadow* system, const sShadow::ViewInfo& info, uShadow* shadow, u32 view) {
    const bool counts = shadow && view < 14 && ((shadow->getDrawView() >> view) & 1u) != 0 &&
        shadow->mManagedType != 0 && shadow->isActiveAndDrawOn() && (shadow->mDrawMode & 1u) != 0;
    // A shadow that takes no part starts over. The empty visible history makes step() switch it
    // off at once, while the all-ones occlusion history keeps it from counting as occluded when it
    // returns.
    if (!counts) {
        mAttenuationDistance = 0.0f;
        mVisibleHistory = 0;
        mOcclusionVisibleHistory = 0xFFFFFFFFu;
        mIntersectNearPlaneHistory = 0;
        mPriority = 0.0f;
        return;
    }

    // Occlusion history: predicted from last frame, corrected by results.
    if (!system->mQueryEnable) {
        mOcclusionVisibleHistory = 0xFFFFFFFFu;
    } else {
        // Bit 0 of the other two histories is still last frame's here, since they are shifted
        // further down. Out of view predicts hidden. Touching the near box predicts visible,
        // because drawOcclusionQuery() issues nothing then and no result would correct the bit.
        u32 bit = mOcclusionVisibleHistory & 1u;
        if ((mVisibleHistory & 1u) == 0)
            bit = 0;
        else if (mIntersectNearPlaneHistory & 1u)
            bit = 1;
        mOcclusionVisibleHistory = (mOcclusionVisibleHistory << 1) | bit;
        ++mFrameLastOcclusion;
        if (mpQuery) {
            s32 issued = 0;
            for (s32 samples = mpQuery->pollResult(&issued); samples != -1; samples = mpQuery->pollResult(&issued)) {
                // Unsigned subtraction survives a wrap of the frame counter, and it turns a frame
                // number from the future into a huge age that is skipped.
                const u32 age = sRender::getFrameNumber() - static_cast<u32>(issued);
                if (age >= kMaxResultAge) continue;
                // The result overwrites its own frame and the guesses made since: an age of 2
                // gives (2 << 2) - 1 = 7, which is bits 0 to 2.
                const u32 mask = (age >= 31) ? 0xFFFFFFFFu : ((2u << age) - 1u);
                if (static_cast<u32>(samples) > system->mQueryVisibleThresholdPixelNumber)
                    mOcclusionVisibleHistory |= mask;
                else
                    mOcclusionVisibleHistory &= ~mask;
                mFrameLastOcclusion = age;
            }
        }
    }

    u32 visibleBit = 0;
    u32 nearBit = 0;
    VxVector4 sphere = {0.0f, 0.0f, 0.0f, 0.0f};
    shadow->getBoundingSphere(&sphere);
    bool outside = false;
    // The planes face inwards, so the sphere is out once it lies wholly behind one of them: with
    // radius 2, a signed distance of -2 is out and -1.5 still in.
    for (const VxVector4& p : info.mFrustum.mPlanes)
        if (vxDot3(p, sphere) + p.w <= -sphere.w) {
            outside = true;
            break;
        }
    if (outside) {
        mPriority = 0.0f;
        mAttenuationDistance = 0.0f;
    } else {
        VxOBB box;
        // Same order of choice as in drawOcclusionQuery(), so the shape tested here is the one
        // whose query the near bit holds back.
        if (shadow->getOcclusionBox(&box)) {
            nearBit = testOBBOBB(box, info.mNearBox) ? 1u : 0u;
        } else if (const cLightVolumeShape* shape = shadow->getVolumeShape()) {
            nearBit = shape->intersectsBox(info.mNearBox) ? 1u : 0u;
        }
        const VxVector4 centre = {sphere.x, sphere.y, sphere.z, 0.0f};
        const f32 d = vxLength3(vxSub(centre, info.mEye));
        f32 s = d - sphere.w;
        if (!(s > 0.0f)) s = 0.0f;
        if (s > system->mVisibleDistance) {
            mPriority = 0.0f;
            mAttenuationDistance = 0.0f;
        } else {
            const VxAABB aabb = {{sphere.x - sphere.w, sphere.y - sphere.w, sphere.z - sphere.w, 0.0f},
                                 {sphere.x + sphere.w, sphere.y + sphere.w, sphere.z + sphere.w, 0.0f}};
            const f32 coverage = info.estimateScreenCoverage(aabb);
            const f32 fade = system->mFadeDistance;
            const f32 visible = system->mVisibleDistance;
            if (s < fade) {
                mAttenuationDistance = 1.0f;
            } else {
                // Falls in a straight line between the two distances: fade 20, visible 30 and s =
                // 25 give 0.5.
                const f32 a = 1.0f - (s - fade) / (visible - fade);
                mAttenuationDistance = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
            }
            // Measured to the centre with the radius added to the limit, so it reaches 0 at the
            // same place where s reaches mVisibleDistance.
            f32 closeness = 1.0f - d / (visible + sphere.w);
            closeness = closeness < 0.0f ? 0.0f : (closeness > 1.0f ? 1.0f : closeness);
            const f32 w = system->mBlendWeightPriority;
            // Closeness 0.5 and coverage 0.2 at w = 0.5 give 0.35 before the bias. A strongly
            // negative bias ends at 0, which keeps the shadow out of the ranking.
            const f32 p = closeness * w + (1.0f - w) * coverage + shadow->mPriorityBias;
            mPriority = p > 0.0f ? p : 0.0f;
            visibleBit = 1;
        }
    }
    // The visible bit is recorded even for a shadow that the occlusion check below turns off.
    // drawOcclusionQuery() needs it to go on issuing queries, whose results can bring the shadow
    // back.
    mVisibleHistory = (mVisibleHistory << 1) | visibleBit;
    if ((mOcclusionVisibleHistory & 0x1Fu) == 0) {
        mPriority = 0.0f;
        mAttenuationDistance = 0.0f;
    }
    mIntersectNearPlaneHistory = (mIntersectNearPlaneHistory << 1) | nearBit;
    // Zero priority keeps type 1 out of the ranking in rankView(). Its distance fade stays, which
    // is all getStrength() uses for it.
    if (shadow->mManagedType == 1) mPriority = 0.0f;
}

void cShadowPriorityState::step(const sShadow* system, const uShadow* shadow) {
    if (shadow) {
        const f32 delta = system->mAttenuationDelta * shadow->mDeltaTime;
        const bool invisible = isInvisible();
        switch (mState) {
            case STATE_OFF:
                if (!mKept) break;
                // mKept means that a set was granted this frame. A shadow that has just come into
                // sight starts at full strength; any other ramps up from its present fade.
                if (isOcclusionSettled(system)) {
                    fullOn();
                } else {
                    mAttenuationFade += delta;
                    if (mAttenuationFade >= 1.0f)
                        fullOn();
                    else
                        mState = STATE_FADE_IN;
                }
                break;
            case STATE_ON:
            case STATE_FADE_IN:
                // A shadow out of view or occluded is not seen, so it skips the fade-out and its
                // set can pass on sooner.
                if (invisible) {
                    off();
                } else if (mEvict) {
                    mAttenuationFade -= delta;
                    if (mAttenuationFade <= 0.0f)
                        off();
                    else
                        mState = STATE_FADE_OUT;
                } else if (mState == STATE_FADE_IN) {
                    mAttenuationFade += delta;
                    if (mAttenuationFade >= 1.0f) fullOn();
                }
                break;
            case STATE_FADE_OUT:
                if (invisible) {
                    off();
                } else if (mKept) {
                    // Being kept again turns the fade round, though the state stays STATE_FADE_OUT
                    // until 1 is reached. mEvict is not looked at here: without mKept the fade
                    // simply runs on down.
                    mAttenuationFade += delta;
                    if (mAttenuationFade >= 1.0f) fullOn();
                } else {
                    mAttenuationFade -= delta;
                    if (mAttenuationFade <= 0.0f) off();
                }
                break;
            default: break;
        }
    }
    // Both flags last for one step; rankView() has to set them again each frame.
    mKept = false;
    mEvict = false;
}

bool cShadowPriorityState::isOcclusionSettled(const sShadow* system) const {
    // Without queries the pattern is 01: in view now but not in the previous frame.
    if (!system->mQueryEnable) return (mVisibleHistory & 3u) == 1u;
    const u32 n = system->mQueryFrameLatencyTolerance;
    // Bit i of e is set where frame i differs from the frame before it. The loop looks for a
    // single recent change with the shadow in view throughout: a history ending in 0011 gives e
    // ending in 0010, which matches at i = 1 under mask 7. Stopping at 30 keeps the shift within
    // 32 bits.
    const u32 e = mOcclusionVisibleHistory ^ (mOcclusionVisibleHistory >> 1);
    for (u32 i = 0; i < n && i < 30; ++i) {
        const u32 mask = (1u << (i + 2)) - 1u;
        if ((mVisibleHistory & mask) == mask && (e & mask) == (1u << i)) return true;
    }
    return false;
}

// ---- View information ----

void sShadow::ViewInfo::setup(u32 view) {
    mValid = false;
    sCamera* camera = sCamera::getInstance();
    if (view >= kViews || !camera) return;
    const sCamera::Viewport& vp = camera->getViewport(view);
    const s32 region[4] = {vp.mRegion.left, vp.mRegion.top, vp.mRegion.right, vp.mRegion.bottom};
    VxVector4 planes[6];
    for (u32 i = 0; i < 6; ++i) planes[i] = vp.getPlane(i);
    setupFrom(view, region, vp.getViewMatrix(), vp.getProjectionMatrix(), planes);
}

void sShadow::ViewInfo::setupFrom(u32 view, const s32 region[4], const VxMatrix& viewMatrix, const VxMatrix& projection,
                                  const VxVector4 planes[6]) {
    mValid = true;
    mView = view;
    for (u32 i = 0; i < 4; ++i) mRegion[i] = region[i];
    mViewMatrix = viewMatrix;
    mProjection = projection;
    mViewProjection = vxMul(viewMatrix, projection);
    VxMatrix inverse;
    vxInverseOrIdentity(projection, &inverse);
    // Clip depth 0 taken back into view space gives the z of the near plane, which
    // estimateScreenCoverage() cuts against.
    const VxVector4 nearPoint = priorityTransformW({0.0f, 0.0f, 0.0f, 1.0f}, inverse);
    mNearDepth = nearPoint.w != 0.0f ? nearPoint.z / nearPoint.w : nearPoint.z;
    const VxVector4 t = vxRow(viewMatrix, 3);
    // The eye is the view transform's inverse applied to the origin. Dotting the rows with the
    // translation gives it only while the view matrix is a pure rotation and translation, without
    // scale.
    for (int i = 0; i < 3; ++i) {
        const VxVector4 row = vxRow(viewMatrix, i);
        (&mEye.x)[i] = -vxDot3(row, t);
    }
    mEye.w = 0.0f;
    VxFrustum frustum = {};
    for (u32 i = 0; i < 6; ++i) frustum.mPlanes[i] = planes[i];
    frustum.mNoFarPlane = 0;
    mFrustum.copyFrustum(frustum);
    // The columns of the view rotation are the camera's axes in world space. The box is centred on
    // the eye and reaches to the near plane's corner, so it also covers the same depth behind the
    // eye.
    for (int c = 0; c < 3; ++c)
        vxSetRow(mNearBox.coord, c, {viewMatrix.m[0][c], viewMatrix.m[1][c], viewMatrix.m[2][c], 0.0f});
    vxSetRow(mNearBox.coord, 3, {mEye.x, mEye.y, mEye.z, 1.0f});
    VxVector4 corner = priorityTransformW({1.0f, 1.0f, 0.0f, 1.0f}, inverse);
    if (corner.w > 0.0f) {
        corner.x /= corner.w;
        corner.y /= corner.w;
        corner.z /= corner.w;
    }
    mNearBox.extent = {std::fabs(corner.x), std::fabs(corner.y), std::fabs(corner.z), 0.0f};
}

f32 sShadow::ViewInfo::estimateScreenCoverage(const VxAABB& box) const {
    const f32 left = static_cast<f32>(mRegion[0]);
    const f32 top = static_cast<f32>(mRegion[1]);
    const f32 right = static_cast<f32>(mRegion[2]);
    const f32 bottom = static_cast<f32>(mRegion[3]);
    const f32 width = right - left;
    const f32 height = bottom - top;
    const f32 area = width * height;
    if (!(area > 0.0f)) return 0.0f;

    VxVector4 viewCorner[8];
    bool front[8];
    u32 frontCount = 0;
    f32 minX = right, maxX = left, minY = bottom, maxY = top;
    auto extend = [&](const VxVector4& clip) {
        if (clip.w == 0.0f) return;
        const f32 x = (clip.x / clip.w + 1.0f) * width * 0.5f;
        // Clip y points up and screen y down, hence the flip.
        const f32 y = (1.0f - clip.y / clip.w) * height * 0.5f;
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    };
    for (u32 i = 0; i < 8; ++i) {
        const VxVector4 p = {(i & 1u) ? box.maxpos.x : box.minpos.x, (i & 2u) ? box.maxpos.y : box.minpos.y,
                             (i & 4u) ? box.maxpos.z : box.minpos.z, 1.0f};
        VxVector4 v = priorityTransformW(p, mViewMatrix);
        if (v.w != 0.0f)
            v = {v.x / v.w, v.y / v.w, v.z / v.w, 1.0f};
        else
            v = {0.0f, 0.0f, 0.0f, 1.0f};
        viewCorner[i] = v;
        front[i] = !(v.z > mNearDepth);
        if (front[i]) {
            ++frontCount;
            extend(priorityTransformW(p, mViewProjection));
        }
    }
    if (frontCount == 0) return 0.0f;
    if (frontCount < 8) {
        // Corners one bit apart share an edge, and skipping b == a visits each of the twelve edges
        // once. Where an edge crosses the near plane, the crossing point stands in for the corner
        // behind it, whose projection would be meaningless.
        for (u32 a = 0; a < 8; ++a)
            for (u32 bit = 1; bit < 8; bit <<= 1) {
                const u32 b = a | bit;
                if (b == a || front[a] == front[b]) continue;
                const VxVector4& pa = viewCorner[a];
                const VxVector4& pb = viewCorner[b];
                // The ends lie on different sides, so the divisor is not 0: with the near plane at
                // -1, ends at -3 and 1 are cut at t = 0.5.
                const f32 t = (mNearDepth - pa.z) / (pb.z - pa.z);
                const VxVector4 cut = {pa.x + (pb.x - pa.x) * t, pa.y + (pb.y - pa.y) * t, mNearDepth, 1.0f};
                extend(priorityTransformW(cut, mProjection));
            }
    }
    minX = minX < left ? left : (minX > right ? right : minX);
    maxX = maxX < left ? left : (maxX > right ? right : maxX);
    minY = minY < top ? top : (minY > bottom ? bottom : minY);
    maxY = maxY < top ? top : (maxY > bottom ? bottom : maxY);
    // A rectangle of 480 by 270 in a region of 1920 by 1080 gives 0.0625.
    const f32 c = (maxY - minY) * (maxX - minX) / area;
    return c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
}

// ---- Occlusion query ----

void sShadow::Node::drawOcclusionQuery(sShadow*, cDraw* draw, u32 view) {
    if (view >= kViews || !draw || !mpShadow) return;
    cShadowPriorityState* state = mpState[view];
    if (!state || !state->mpQuery) return;
    // A volume touching the near box could be cut open by the near plane and count too few
    // samples. update() predicts visible for it instead.
    if ((state->mVisibleHistory & 1u) == 0 || (state->mIntersectNearPlaneHistory & 1u) != 0) return;

    VxMatrix transform;
    VxOBB box;
    const cLightVolumeShape* shape = nullptr;
    if (mpShadow->getOcclusionBox(&box)) {
        // Rows times half extents take the cube's corners at +-1 to the box's corners; row 3, the
        // centre, stays unscaled.
        transform = box.coord;
        for (int c = 0; c < 4; ++c) {
            transform.m[0][c] *= box.extent.x;
            transform.m[1][c] *= box.extent.y;
            transform.m[2][c] *= box.extent.z;
        }
    } else if ((shape = mpShadow->getVolumeShape()) != nullptr) {
        transform = shape->getMatrix();
    } else {
        return;
    }

    // A depth-tested, colour-less draw into the scene's depth.
    const nDraw::Scene* scene = draw->getScene();
    const bool resolved = scene && (scene->getFlags() & 0x4002u) != 0;
    draw->setRenderTargetSet(resolved ? 6u : 14u, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | (resolved ? (0x140u << 5) : 0u);
    nLightVolume::useLightProgram(draw, 0);
    if (f32* block = draw->writeConstantBlock(uShadow::kQueryTransformSlot)) writeTransposed3(block, transform);
    state->mQueryFrame = sRender::getFrameNumber();
    draw->beginQuery(state->mpQuery);
    if (shape)
        shape->drawMesh(draw);
    else
        sShadow::drawQueryCube(draw);
    draw->endQuery(state->mpQuery);
}

void sShadow::drawQueryCube(cDraw* draw) { nLightVolume::drawUnitBox(draw); }
