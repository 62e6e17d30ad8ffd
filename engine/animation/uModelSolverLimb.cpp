// The model's limb solvers. Each poses a chain of consecutive joint numbers
// from the upper joint (n) to the end joint, with the bones on the joints'
// X axis and the hinge on Y. The end's target is a direction from the
// origin of the upper joint's parent frame, offered to adjustLimbEnd with
// the upper joint's position; upper and middle bend by the law of cosines
// about a hinge given by a pole, and the upper joint's animated rotation is
// kept as a turn within its own frame. An upper joint without parent takes
// the base matrix alone as its parent frame and as its pole frame.

#include <cmath>

#include "engine/animation/uModelSolver.h"
#include "engine/model/uModel.h"

using namespace nModelSolver;

namespace {

// The pole point: the upper joint plus the pole direction, or plus the
// normal of the plane through the upper joint, the pole and the target.
VxVector4 polePoint(const VxVector4& h, const VxVector4& pole, const VxVector4& target, f32 side, u32 polePlane) {
    if (polePlane == 0) return add3(h, pole);
    return add3(h, scale3(vxCross3(sub3(target, h), pole), side));
}

// The end's target frame: its animated rotation turned by the base
// rotation, at the unadjusted target; offered to the model's hook.
void endTarget(uModel& model, uModel::Joint& end, const VxMatrix& base, const VxVector4& target, VxVector4* hip) {
    end.mWorld = vxMul(quaternionFrame(end.mQuat), axesOf(base));
    setOrigin(end.mWorld, target);
    model.adjustLimbEnd(&end, hip);
}

// The limb frame: X along the limb line d, Y the pole's part perpendicular
// to it, Z = X x Y; each normalised with guard.
VxMatrix limbFrame(const VxVector4& d, const VxVector4& pole, const VxVector4& at) {
    const VxVector4 c1 = vxCross3(d, pole);
    const VxVector4 c2 = vxCross3(c1, d);
    return frame(normalizeGuard(d), normalizeGuard(c2), normalizeGuard(c1), at);
}

}  // namespace

void uModel::solveLimbSeparateBend(const VxMatrix& base, u8 n, f32 side, u32 polePlane) {
    Chain limb;
    if (!findChain(*this, base, n, 4, &limb)) return;
    Joint* upper = limb.joint[0];
    Joint* middle = limb.joint[1];
    Joint* bend = limb.joint[2];
    Joint* end = limb.joint[3];
    const VxMatrix parent = parentLocal(*this, *upper);
    const VxMatrix& w = limb.parent;
    VxVector4 h = limb.root;
    // The pole direction is read in the grandparent's frame.
    const VxVector4 g = direction(upper->mTrans, vxMul(rigidInverse(parent), w));
    const VxVector4 t0 = add3(origin(w), scale3(end->mTrans, end->mLength));
    const VxVector4 q = polePoint(h, g, t0, side, polePlane);
    VxVector4 hip{h.x, h.y, h.z, 1.0f};
    endTarget(*this, *end, base, t0, &hip);
    h = xyz(hip);
    VxMatrix e = end->mWorld;

    const VxVector4 v = scale3(sub3(h, origin(e)), side);
    f32 alpha, beta;
    const bool reach =
        bendAngles(vxLength3(middle->mOffset), vxLength3(end->mOffset), vxLength3(v), false, &alpha, &beta);
    alpha = alpha * side;
    beta = beta * side;

    const VxMatrix upperFrame = turnY(limbFrame(v, sub3(h, q), h), std::cos(alpha), std::sin(alpha), h);
    const VxVector4 k = point(middle->mOffset, upperFrame);
    const VxMatrix bentFrame = turnY(upperFrame, std::cos(beta), std::sin(beta), k);
    VxMatrix middleFrame = upperFrame;
    setOrigin(middleFrame, k);
    if (!reach) {
        // The end keeps its orientation to the bend joint at the limb's end.
        VxMatrix rel = vxMul(e, rigidInverse(bentFrame));
        setOrigin(rel, end->mOffset);
        e = vxMul(rel, bentFrame);
        end->mWorld = e;
    }
    const VxMatrix upperLocal = vxMul(quaternionFrame(upper->mQuat), vxMul(upperFrame, rigidInverse(w)));
    upper->setLocalMatrix(upperLocal);
    middle->setLocalMatrix(vxMul(middleFrame, rigidInverse(vxMul(upperLocal, w))));
    bend->setLocalMatrix(vxMul(bentFrame, rigidInverse(middleFrame)));
    end->setLocalMatrix(vxMul(e, rigidInverse(bentFrame)));
}

void uModel::solveLimb(const VxMatrix& base, u8 n, f32 side, bool keepEndRotation, u32 polePlane,
                       bool poleFromGrandparent, bool targetByLength) {
    Chain limb;
    if (!findChain(*this, base, n, 3, &limb)) return;
    Joint* upper = limb.joint[0];
    Joint* middle = limb.joint[1];
    Joint* end = limb.joint[2];
    const VxMatrix& p = limb.parent;
    const VxVector4 h = limb.root;
    const VxMatrix poleFrame = poleFromGrandparent ? vxMul(rigidInverse(parentLocal(*this, *upper)), p) : p;
    const VxVector4 g = direction(upper->mTrans, poleFrame);
    const f32 l2 = vxLength3(end->mOffset);
    const VxVector4 t0 = add3(origin(p), scale3(end->mTrans, targetByLength ? end->mLength : l2));
    const VxVector4 q = polePoint(h, g, t0, side, polePlane);
    VxVector4 hip{h.x, h.y, h.z, 1.0f};
    endTarget(*this, *end, base, t0, &hip);
    VxMatrix e = end->mWorld;

    const VxVector4 d = scale3(sub3(h, origin(e)), side);
    f32 alpha, beta;
    const bool reach = bendAngles(vxLength3(middle->mOffset), l2, vxLength3(d), false, &alpha, &beta);
    alpha = alpha * side;
    beta = beta * side;

    const VxMatrix upperFrame = turnY(limbFrame(d, sub3(h, q), h), std::cos(alpha), std::sin(alpha), h);
    const VxMatrix middleFrame = turnY(upperFrame, std::cos(beta), std::sin(beta), point(middle->mOffset, upperFrame));
    if (!reach) hangAtChainEnd(*end, &e, end->mOffset, middleFrame);
    // The animated rotation stays as a turn within the upper joint's frame.
    const VxMatrix upperLocal = vxMul(quaternionFrame(upper->mQuat), vxMul(upperFrame, rigidInverse(p)));
    if (!keepEndRotation) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) e.m[r][c] = middleFrame.m[r][c];
        end->mWorld = e;
    }
    upper->setLocalMatrix(upperLocal);
    middle->setLocalMatrix(vxMul(middleFrame, rigidInverse(vxMul(upperLocal, p))));
    end->setLocalMatrix(vxMul(e, rigidInverse(middleFrame)));
}

void uModel::solveLimbAlignEnd(const VxMatrix& base, u8 n, f32 side, u32 keepEndRotation, u32 polePlane) {
    solveLimb(base, n, side, keepEndRotation != 0, polePlane, false, false);
}

void uModel::solveLimbPoleFrame(const VxMatrix& base, u8 n, f32 side, u32 poleFromGrandparent, u32 polePlane) {
    solveLimb(base, n, side, true, polePlane, poleFromGrandparent != 0, true);
}
