#include "engine/math/VxQuaternion.h"

#include <cmath>

VxMatrix matrixRotationX(f32 a) {
    const f32 c = std::cos(a), s = std::sin(a);
    return VxMatrix{{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}
VxMatrix matrixRotationY(f32 b) {
    const f32 c = std::cos(b), s = std::sin(b);
    return VxMatrix{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}
VxMatrix matrixRotationZ(f32 g) {
    const f32 c = std::cos(g), s = std::sin(g);
    return VxMatrix{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

VxMatrix quaternionToMatrix(const VxVector4& q) {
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

VxVector4 quaternionFromRows(const VxMatrix& r) {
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
    return VxVector4{q[0], q[1], q[2], q[3]};
}

VxVector4 quaternionFromMatrix(const VxMatrix& r) {
    const VxVector4 q = quaternionFromRows(r);
    return q.w < 0.0f ? VxVector4{-q.x, -q.y, -q.z, -q.w} : q;
}

VxMatrix eulerRotation(const VxVector4& angle, u32 order) {
    const VxMatrix x = matrixRotationX(angle.x), y = matrixRotationY(angle.y), z = matrixRotationZ(angle.z);
    switch (order) {
        case 0: return vxMul(vxMul(x, y), z);
        case 1: return vxMul(vxMul(x, z), y);
        case 2: return vxMul(vxMul(y, x), z);
        case 3: return vxMul(vxMul(y, z), x);
        case 4: return vxMul(vxMul(z, x), y);
        case 5: return vxMul(vxMul(z, y), x);
        default: return vxIdentity();
    }
}
