/*
 * Builds rotation rows for particle matrices and reads the eye and the camera matrix from a draw
 * context. The turning functions copy the old rows first, derive new axes by cross products around
 * a fixed or target-facing axis, and write them back through setRows. When the deciding cross
 * product is exactly zero, the old rows supply a substitute direction. The product order keeps X ×
 * Y = Z, so an identity basis passes through applyBillboardAxis unchanged.
 */
#include "engine/effect/ParticleView.h"

#include <cmath>

#include "engine/render/draw/cDraw.h"

namespace ParticleView {

namespace {

const VxVector4 kX{1, 0, 0, 0}, kY{0, 1, 0, 0}, kZ{0, 0, 1, 0};

bool isZero(const VxVector4& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Works on x, y and z only and clears w. The early return for tiny vectors avoids dividing by
// zero, so a zero vector comes back as zero.
VxVector4 norm(const VxVector4& v) {
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len < kVxEpsilon) return {v.x, v.y, v.z, 0.0f};
    const f32 inv = 1.0f / len;
    return {v.x * inv, v.y * inv, v.z * inv, 0.0f};
}

VxVector4 basis(const VxMatrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], 0.0f}; }

// Row 3 is left untouched, so the particle keeps its position while its basis is replaced.
void setRows(VxMatrix& m, const VxVector4& a, const VxVector4& b, const VxVector4& c) {
    vxSetRow(m, 0, {a.x, a.y, a.z, 0.0f});
    vxSetRow(m, 1, {b.x, b.y, b.z, 0.0f});
    vxSetRow(m, 2, {c.x, c.y, c.z, 0.0f});
}

}  // namespace

VxVector4 getViewPosition(const cDraw* draw) {
    const f32* e = draw->getEyePosition();
    return {e[0], e[1], e[2], 0.0f};
}

VxMatrix getCameraToWorldMatrix(const cDraw* draw) { return *draw->getInverseViewMatrix(); }

VxVector4 getViewTranslation(const cDraw* draw) { return vxRow(*draw->getInverseViewMatrix(), 3); }

void applyBillboardAxis(VxMatrix& m, u32 kind) {
    // These are copies, because setRows overwrites the rows they come from.
    const VxVector4 r0 = basis(m, 0), r1 = basis(m, 1), r2 = basis(m, 2);
    switch (kind) {
        case 2:
        case 6: {
            VxVector4 f = vxCross3(kX, r1), u;
            // Zero here means the old row 1 lies along X and can't tell where to face. Row 2 then
            // fixes the turn: u is built first and f follows from it.
            if (isZero(f)) {
                u = norm(vxCross3(r2, kX));
                f = norm(vxCross3(kX, u));
            } else {
                f = norm(f);
                u = norm(vxCross3(f, kX));
            }
            setRows(m, kX, u, f);
            return;
        }
        case 3:
        case 7: {
            VxVector4 f = vxCross3(r0, kY), r;
            if (isZero(f)) {
                r = norm(vxCross3(kY, r2));
                f = norm(vxCross3(r, kY));
            } else {
                f = norm(f);
                r = norm(vxCross3(kY, f));
            }
            setRows(m, r, kY, f);
            return;
        }
        case 4:
        case 8: {
            VxVector4 r = vxCross3(r1, kZ), u;
            if (isZero(r)) {
                u = norm(vxCross3(kZ, r0));
                r = norm(vxCross3(u, kZ));
            } else {
                r = norm(r);
                u = norm(vxCross3(kZ, r));
            }
            setRows(m, r, u, kZ);
            return;
        }
        default: return;
    }
}

void applyLookAtKind(VxMatrix& m, const VxVector4& target, const VxVector4& up, u32 kind) {
    const VxVector4 r0 = basis(m, 0), r1 = basis(m, 1), r2 = basis(m, 2);
    // Points from the target to the particle, the reverse of the direction lookAtKeepScale uses.
    VxVector4 d{m.m[3][0] - target.x, m.m[3][1] - target.y, m.m[3][2] - target.z, 0.0f};
    switch (kind) {
        case 9: {
            // A particle sitting exactly on its target has no direction, so it keeps its old third
            // row.
            d = isZero(d) ? r2 : norm(d);
            VxVector4 x = vxCross3(up, d), y;
            if (isZero(x)) {
                y = norm(vxCross3(d, r0));
                x = norm(vxCross3(y, d));
            } else {
                x = norm(x);
                y = norm(vxCross3(d, x));
            }
            setRows(m, x, y, d);
            return;
        }
        case 10: {
            // Dropping the x part confines the turn to the plane square to X. An offset of (5, 0,
            // 2) becomes (0, 0, 1); an offset along X alone becomes zero and takes the fallback
            // through the old row 1.
            const VxVector4 dp = norm({0.0f, d.y, d.z, 0.0f});
            VxVector4 y = vxCross3(dp, kX), z;
            if (isZero(y)) {
                z = norm(vxCross3(kX, r1));
                y = norm(vxCross3(z, kX));
            } else {
                y = norm(y);
                z = norm(vxCross3(kX, y));
            }
            setRows(m, kX, y, z);
            return;
        }
        case 11: {
            const VxVector4 dp = norm({d.x, 0.0f, d.z, 0.0f});
            VxVector4 x = vxCross3(kY, dp), z;
            if (isZero(x)) {
                z = norm(vxCross3(r0, kY));
                x = norm(vxCross3(kY, z));
            } else {
                x = norm(x);
                z = norm(vxCross3(x, kY));
            }
            setRows(m, x, kY, z);
            return;
        }
        case 12: {
            // d can stay unnormalised here, since x is normalised afterwards and d itself isn't
            // written to a row.
            VxVector4 x = vxCross3(up, d), y;
            if (!isZero(x)) {
                x = norm(x);
                y = norm(vxCross3(kZ, x));
            } else {
                y = norm(vxCross3(kZ, r0));
                x = vxCross3(y, kZ);
            }
            setRows(m, x, y, kZ);
            return;
        }
        default: return;
    }
}

void lookAtKeepScale(VxMatrix& m, const VxVector4& target, const VxVector4& up) {
    const VxVector4 r0 = basis(m, 0), r2 = basis(m, 2);
    f32 s[3];
    // The lengths must be measured before setRows replaces the rows. They include the w component
    // of each row.
    for (int r = 0; r < 3; ++r) s[r] = std::sqrt(vxDot4(vxRow(m, r), vxRow(m, r)));
    VxVector4 d{target.x - m.m[3][0], target.y - m.m[3][1], target.z - m.m[3][2], 0.0f};
    d = isZero(d) ? r2 : norm(d);
    VxVector4 x = vxCross3(up, d), y;
    if (!isZero(x)) {
        x = norm(x);
        y = norm(vxCross3(d, x));
    } else {
        y = norm(vxCross3(d, r0));
        x = norm(vxCross3(y, d));
    }
    setRows(m, vxScale(x, s[0]), vxScale(y, s[1]), vxScale(d, s[2]));
}

}  // namespace ParticleView
