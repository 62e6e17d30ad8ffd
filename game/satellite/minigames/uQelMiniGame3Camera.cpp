/*
 * Glides the camera between numbered views and adds a short vertical shake. onRequest picks a view
 * number; applyZoom turns it into start and end points, and move interpolates between them before
 * handing over to the free camera. A chosen spot is merely noted by onRequest, so applyZoom has to
 * be called separately for it. The default view must be filled in before startup, which copies it.
 */
#include "game/satellite/minigames/uQelMiniGame3Camera.h"

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "game/satellite/minigames/cQelMinigameBase.h"

VX_DTI_DEFINE(uQelMiniGame3Camera, uFreeCamera, 0);

namespace {

// Falls back to 30 without a main object or with a rate of zero or less, so the caller can divide
// by the result.
f32 miniGame3CameraFrameRate() {
    sMain* main = sMain::getInstance();
    return main && main->mFps > 0.0f ? main->mFps : 30.0f;
}

VxVector4 lerp(const VxVector4& a, const VxVector4& b, f32 t) {
    return VxVector4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

}  // namespace

uQelMiniGame3Camera::uQelMiniGame3Camera() {
    for (u32 i = 0; i < kFishViews; ++i) {
        m_aFishPosArray[i] = VxVector4{-100.0f, 150.0f, -50.0f, 0.0f};
        m_aFishTargetArray[i] = VxVector4{245.0f, 115.0f, 55.0f, 0.0f};
    }
    mCameraPos = VxVector4{-0.8f, 29.4f, 66.0f, 0.0f};
    mTargetPos = VxVector4{-141.0f, -71.0f, -96.0f, 0.0f};
}

uQelMiniGame3Camera::~uQelMiniGame3Camera() = default;

void uQelMiniGame3Camera::registerProperties(VxPropertyList* list) {
    uFreeCamera::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "m_uiZoomNo", &m_uiZoomNo);
    list->addMember<VX_TYPE_F32>(this, "m_fZoomSec", &m_fZoomSec);
    list->addMember<VX_TYPE_VECTOR3>(this, "m_TreasurePos", &m_TreasurePos);
    list->addMember<VX_TYPE_VECTOR3>(this, "m_TreasureTarget", &m_TreasureTarget);
    list->addMemberArray<VX_TYPE_VECTOR3>(this, "m_aFishPosArray.v_", m_aFishPosArray);
    list->addMemberArray<VX_TYPE_VECTOR3>(this, "m_aFishTargetArray.v_", m_aFishTargetArray);
    // Setting this property makes the next move start one shake and clear it again.
    list->addMember<VX_TYPE_BOOL>(this, "揺れ", &mShakeEvent);
}

void uQelMiniGame3Camera::startup() {
    uFreeCamera::startup();
    m_uiZoomNo = 0;
    mApplied = 0;
    mCameraPos = mDefaultPos;
    mTargetPos = mDefaultTarget;
}

void uQelMiniGame3Camera::onRequest(s32 request, s32 chosen) {
    if (request == cQelMinigameBase::STEP_NONE) return;
    if (request == cQelMinigameBase::STEP_POCKET) {
        // View 0 is the default, so choices are shifted by one: spot 0 becomes view 1 and choice 7
        // becomes view 8.
        m_uiZoomNo = static_cast<u32>(chosen + 1);
        return;
    }
    m_uiZoomNo = 0;
    applyZoom();
}

void uQelMiniGame3Camera::applyZoom() {
    if (m_uiZoomNo == mApplied) return;
    mApplied = m_uiZoomNo;
    mZooming = 1;
    // Starts from the current position, so a view change during a glide goes on without a jump.
    mFromPos = mCameraPos;
    mFromTarget = mTargetPos;
    mRate = m_fZoomSec > 0.0f ? 1.0f / m_fZoomSec : 1.0f;
    mProgress = 0.0f;
    // With 0.45 seconds at 30 frames per second, a delta of 1 adds 2.222 / 30, about 0.074, and
    // the glide ends on the 14th move.
    mFactor = 1.0f / miniGame3CameraFrameRate();
    const u32 v = m_uiZoomNo;
    if (v == 0 || v == 5 || v == 9) {
        mToPos = mDefaultPos;
        mToTarget = mDefaultTarget;
    } else if (v >= 1 && v <= 4) {
        mToPos = m_aFishPosArray[v - 1];
        mToTarget = m_aFishTargetArray[v - 1];
    } else if (v == 6 || v == 7) {
        mToPos = m_aFishPosArray[4];
        mToTarget = m_aFishTargetArray[4];
    } else if (v == 8) {
        mToPos = m_TreasurePos;
        mToTarget = m_TreasureTarget;
    }
    // The further view and the way back from it are reached at once.
    if (v == 8 || v == 9) mProgress = mFactor = 1.0f;
}

void uQelMiniGame3Camera::shake() {
    mShaking = 1;
    mShakeSteps = 0;
    // Zero makes the first offset fall on the next move, as the timer then drops below zero.
    mShakeTimer = 0.0f;
}

void uQelMiniGame3Camera::move() {
    if (mShakeEvent) {
        mShakeEvent = false;
        shake();
    }
    if (mZooming) {
        mProgress += mRate * mDeltaTime;
        f32 t = mFactor * mProgress;
        if (t >= 1.0f) {
            t = 1.0f;
            mZooming = 0;
        }
        mCameraPos = lerp(mFromPos, mToPos, t);
        mTargetPos = lerp(mFromTarget, mToTarget, t);
    }
    // Comes after the glide, which rewrites mCameraPos and would wipe out the offset. The three
    // steps are -1, +1 and -1.
    if (mShaking) {
        mShakeTimer -= mDeltaTime;
        if (mShakeTimer < 0.0f) {
            mShakeTimer = 1.0f;
            mCameraPos.y += (mShakeSteps % 2 == 0) ? -1.0f : 1.0f;
            if (++mShakeSteps > 2) {
                mShakeSteps = 0;
                mShaking = 0;
            }
        }
    }
    uFreeCamera::move();
}
