#include "engine/collision/uScrollCollisionGeometry.h"

#include <algorithm>

#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxVector.h"

VX_DTI_DEFINE(uScrollCollisionGeometry, uScrollCollision, 0);

uScrollCollisionGeometry::uScrollCollisionGeometry() : mReserveMatrix(vxIdentity()) {}

void uScrollCollisionGeometry::startup() {
    uScrollCollision::startup();
    sCollision::System* sys = sCollision::getInstance();
    if (!sys || mpRegisterInfo) return;
    mpRegistry = &sys->mScrollObjects;
    mpRegisterInfo = mpRegistry->registerUnit(this);
}

void uScrollCollisionGeometry::kill() {
    if (mpRegistry && mpRegisterInfo) mpRegistry->requestUnregister(mpRegisterInfo);
    mpRegisterInfo = nullptr;
    uScrollCollision::kill();
}

void uScrollCollisionGeometry::refreshBounds() {
    if (!mMoveMatrix.mValid) {
        mCollisionBox = mLocalBox;
        return;
    }
    const VxMatrix& m = *mMoveMatrix.getMatrix(nCollision::cScrCollisionMoveMatrix::SLOT_CURRENT);
    constexpr f32 kMax = 3.4028235e38f;
    VxVector4 lo{kMax, kMax, kMax, 0.0f}, hi{-kMax, -kMax, -kMax, 0.0f};
    for (int c = 0; c < 8; ++c) {
        const VxVector4 corner{(c & 1) ? mLocalBox.maxpos.x : mLocalBox.minpos.x,
                               (c & 2) ? mLocalBox.maxpos.y : mLocalBox.minpos.y,
                               (c & 4) ? mLocalBox.maxpos.z : mLocalBox.minpos.z, 1.0f};
        const VxVector4 p = vxTransformPoint(corner, m);
        lo = VxVector4{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z), 0.0f};
        hi = VxVector4{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z), 0.0f};
    }
    mCollisionBox = VxAABB{lo, hi};
}

void uScrollCollisionGeometry::reserveMatrix(const VxMatrix& matrix, bool reset) {
    mReserveMatrix = matrix;
    mFlgReserveMatrixSet = true;
    mFlgReserveResetSet = reset;
    mFlgUpdateOnce = true;
}

void uScrollCollisionGeometry::updateCollision() {
    const u32 state = getState();
    if (state != STATE_NEW && state != STATE_ACTIVE) return;
    if (!mFlgUpdateOnce && !mFlgAlwayUpdate) return;
    if (mFlgReserveMatrixSet) {
        mMoveMatrix.setMatrix(&mReserveMatrix, mFlgReserveResetSet, true);
        mFlgReserveMatrixSet = false;
    }
    refreshBounds();
    if (mpRegistry && mpRegisterInfo) mpRegistry->moveUnit(mpRegisterInfo);
    mFlgUpdateOnce = false;
}
