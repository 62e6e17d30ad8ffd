/*
 * Moves the camera between a home pose and a box pose by linear blending over a counted number of
 * frames. The zoom methods only set the mode and counter; move then advances the flight before the
 * base camera's step, so that step works with the new pose.
 */
#include "game/satellite/minigames/uQelPremieregame1Camera.h"

VX_DTI_DEFINE(uQelPremieregame1Camera, uFreeCamera, 0);

namespace {

constexpr VxVector4 kHomePos = {228.0f, 138.0f, 0.0f, 0.0f};
constexpr VxVector4 kHomeTarget = {0.0f, 6.0f, 0.0f, 0.0f};
constexpr VxVector4 kBoxPos = {135.0f, 85.0f, 0.0f, 0.0f};
constexpr VxVector4 kBoxTarget[3] = {{0.0f, 6.0f, 25.0f, 0.0f}, {0.0f, 6.0f, 0.0f, 0.0f}, {0.0f, 6.0f, -25.0f, 0.0f}};

// The factor k is the weight of a: 1 gives a, 0 gives b.
VxVector4 blend(const VxVector4& a, const VxVector4& b, f32 k) {
    return {a.x * k + b.x * (1.0f - k), a.y * k + b.y * (1.0f - k), a.z * k + b.z * (1.0f - k),
            a.w * k + b.w * (1.0f - k)};
}

}  // namespace

void uQelPremieregame1Camera::setHome() {
    mCameraPos = kHomePos;
    mTargetPos = kHomeTarget;
    mFov = 21.0f;
}

void uQelPremieregame1Camera::startup() {
    uFreeCamera::startup();
    setHome();
}

void uQelPremieregame1Camera::move() {
    stepZoom();
    uFreeCamera::move();
}

void uQelPremieregame1Camera::zoomTo(s32 box) {
    mZoomBox = box;
    mZoomFrames = 30;
    mZoomMode = ZOOM_TO_BOX;
}

// Keeps the box index, so the way back starts from the target of the last flight.
void uQelPremieregame1Camera::zoomBack() {
    mZoomFrames = 20;
    mZoomMode = ZOOM_BACK;
}

void uQelPremieregame1Camera::stepZoom() {
    if (mZoomMode == ZOOM_IDLE) return;
    // An index outside 0 to 2, such as the initial -1, uses the middle box.
    const VxVector4& boxTarget = kBoxTarget[mZoomBox >= 0 && mZoomBox < 3 ? mZoomBox : 1];
    mZoomFrames -= 1;
    if (mZoomMode == ZOOM_TO_BOX) {
        // The counter has already dropped to 29 on the first step, so k runs from 1/30 up to 1 on
        // the thirtieth, where the box pose is reached.
        const f32 k = static_cast<f32>(30 - mZoomFrames) * (1.0f / 30.0f);
        mCameraPos = blend(kBoxPos, kHomePos, k);
        mTargetPos = blend(boxTarget, kHomeTarget, k);
    } else {
        const f32 k = static_cast<f32>(20 - mZoomFrames) * 0.05f;
        mCameraPos = blend(kHomePos, kBoxPos, k);
        mTargetPos = blend(kHomeTarget, boxTarget, k);
    }
    if (mZoomFrames <= 0) mZoomMode = ZOOM_IDLE;
}
