#include "engine/scene/uCoord.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"

VX_DTI_DEFINE(uCoord, cUnit, VxDTI::ATTR_ABSTRACT);

namespace {

// The rotation of a quaternion (x, y, z, w) in rows 0-2 (w 0), row 3 zero.
VxMatrix rotationOf(const VxVector4& q) {
    const f32 x = q.x, y = q.y, z = q.z, w = q.w;
    VxMatrix m{};
    m.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m.m[0][1] = 2.0f * (x * y + w * z);
    m.m[0][2] = 2.0f * (x * z - w * y);
    m.m[1][0] = 2.0f * (x * y - w * z);
    m.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m.m[1][2] = 2.0f * (y * z + w * x);
    m.m[2][0] = 2.0f * (x * z + w * y);
    m.m[2][1] = 2.0f * (y * z - w * x);
    m.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return m;
}

VxMatrix rotX(f32 a) {
    const f32 c = std::cos(a), s = std::sin(a);
    return VxMatrix{{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}
VxMatrix rotY(f32 b) {
    const f32 c = std::cos(b), s = std::sin(b);
    return VxMatrix{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}
VxMatrix rotZ(f32 c0) {
    const f32 c = std::cos(c0), s = std::sin(c0);
    return VxMatrix{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

f32 rowLength(const VxMatrix& m, int r) {
    return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2] + m.m[r][3] * m.m[r][3]);
}

}  // namespace

uCoord::uCoord() = default;
uCoord::~uCoord() = default;

void uCoord::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos, VxProperty::ATTR_SCENE);
    list->addAccessor<VX_TYPE_VECTOR3, &uCoord::getAngleProperty, &uCoord::setAngle>(this, "mAngle",
                                                                                     VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_VECTOR3>(this, "mScale", &mScale, VxProperty::ATTR_SCENE);
    list->addMember<VX_TYPE_QUATERNION>(this, "mQuat", &mQuat, VxProperty::ATTR_SCENE);
    list->addAccessor<VX_TYPE_U32, &uCoord::getParentFlagsProperty, &uCoord::setParentFlagsProperty>(this,
                                                                                                     "mParentFlags");
    list->addAccessor<VX_TYPE_U32, &uCoord::getOrderProperty, &uCoord::setOrderProperty>(this, "mOrder");
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
    list->addAccessor<VX_TYPE_CLASSREF, &uCoord::getParent, &uCoord::setParentProperty>(this, "mpParent",
                                                                                        VxProperty::ATTR_REFERENCE);
}

const VxVector4* uCoord::getAngleProperty(VxVector4* scratch) const {
    *scratch = getAngle();
    return scratch;
}

void uCoord::setParent(uCoord* parent, s32 parentNo) {
    mParentLink = parent;
    mParentNo = parentNo;
}

VxVector4 uCoord::getAngle() const {
    const VxMatrix r = rotationOf(mQuat);
    switch (mOrder) {
        case 0: return matrixToEulerOrder0(r);
        case 1: return matrixToEulerOrder1(r);
        case 2: return matrixToEulerOrder2(r);
        case 3: return matrixToEulerOrder3(r);
        case 4: return matrixToEulerOrder4(r);
        case 5: return matrixToEulerOrder5(r);
        default: return VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void uCoord::setAngle(const VxVector4& angle) {
    const VxMatrix x = rotX(angle.x), y = rotY(angle.y), z = rotZ(angle.z);
    VxMatrix r;
    switch (mOrder) {
        case 0: r = vxMul(vxMul(x, y), z); break;
        case 1: r = vxMul(vxMul(x, z), y); break;
        case 2: r = vxMul(vxMul(y, x), z); break;
        case 3: r = vxMul(vxMul(y, z), x); break;
        case 4: r = vxMul(vxMul(z, x), y); break;
        case 5: r = vxMul(vxMul(z, y), x); break;
        default: r = vxIdentity(); break;
    }

    f32 q[4];  // x, y, z, w
    const f32 trace = r.m[0][0] + r.m[1][1] + r.m[2][2];
    if (trace > 0.0f) {
        const f32 s = std::sqrt(trace + 1.0f);
        const f32 k = 0.5f / s;
        q[3] = s * 0.5f;
        q[0] = (r.m[1][2] - r.m[2][1]) * k;
        q[1] = (r.m[2][0] - r.m[0][2]) * k;
        q[2] = (r.m[0][1] - r.m[1][0]) * k;
    } else {
        int i = 0;
        if (r.m[1][1] > r.m[0][0]) i = 1;
        if (r.m[2][2] > r.m[i][i]) i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const f32 s = std::sqrt(r.m[i][i] - r.m[j][j] - r.m[k][k] + 1.0f);
        const f32 h = 0.5f / s;
        q[i] = s * 0.5f;
        q[3] = (r.m[j][k] - r.m[k][j]) * h;
        q[j] = (r.m[i][j] + r.m[j][i]) * h;
        q[k] = (r.m[i][k] + r.m[k][i]) * h;
    }
    if (q[3] < 0.0f) {
        for (f32& c : q) c = -c;
    }
    mQuat = VxVector4{q[0], q[1], q[2], q[3]};
}

void uCoord::setAngleY(f32 y) {
    VxVector4 a = getAngle();
    a.y = y;
    setAngle(a);
}

void uCoord::updateLocalMatrix() {
    mLocalMatrix = rotationOf(mQuat);
    mLocalMatrix.m[3][0] = mPos.x;
    mLocalMatrix.m[3][1] = mPos.y;
    mLocalMatrix.m[3][2] = mPos.z;
    mLocalMatrix.m[3][3] = 1.0f;
}

void uCoord::updateWorldMatrix() {
    uCoord* parent = getParent();
    if (parent && !parent->isActive()) {
        // The parent has died: the unit is its own root from now on.
        mParentLink = nullptr;
        parent = nullptr;
    }
    if (!parent) {
        mWorldMatrix = mLocalMatrix;
    } else {
        const VxMatrix* p = mParentNo < 0 ? &parent->mWorldMatrix : parent->getWorldMatrix(mParentNo);
        if (!p) p = &parent->mWorldMatrix;
        mWorldMatrix = vxMul(mLocalMatrix, *p);
        switch (mParentFlags) {
            case 0:
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 4; ++c) mWorldMatrix.m[r][c] = r == c ? 1.0f : 0.0f;
                break;
            case 1:
                for (int r = 0; r < 3; ++r) {
                    const f32 len = rowLength(mWorldMatrix, r);
                    if (len < kVxEpsilon) continue;
                    for (int c = 0; c < 4; ++c) mWorldMatrix.m[r][c] /= len;
                }
                break;
            case 2:
                for (int r = 0; r < 3; ++r) {
                    const f32 len = rowLength(mWorldMatrix, r);
                    for (int c = 0; c < 4; ++c) mWorldMatrix.m[r][c] = r == c ? len : 0.0f;
                }
                break;
            default: break;
        }
    }
    const f32 scale[3] = {mScale.x, mScale.y, mScale.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) mWorldMatrix.m[r][c] *= scale[r];
}

const VxMatrix* uCoord::getWorldMatrix(s32) { return &mWorldMatrix; }

void uCoord::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    mWorldMatrix.m[3][0] += offset.x;
    mWorldMatrix.m[3][1] += offset.y;
    mWorldMatrix.m[3][2] += offset.z;
    if (!getParent()) {
        mPos.x += offset.x;
        mPos.y += offset.y;
        mPos.z += offset.z;
    }
}
