// The recorder's view: the view, cull and screen blocks a camera gives,
// viewports, and the frustum tests drawing units run before they record.

#include <cmath>
#include <cstring>

#include "engine/math/VxShapeOps.h"
#include "engine/render/device/RenderHooks.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/sShader2.h"

namespace {

// Matrices fill words 0-15 and 28-107, the camera values words 16-25: 28 + 5 * 16 = 108.
constexpr u32 kViewWords = 108;
constexpr u32 kCullWords = 24;
constexpr u32 kScreenWords = 10;
// Viewports 1-3 after a single viewport is set.
constexpr s32 kDefaultRect[4] = {0, 0, 0, 0};

// (x, y, z, 1) x m with its w.
VxVector4 transform4(const VxVector4& p, const VxMatrix& m) {
    VxVector4 r;
    // Points are row vectors: the translation is in row 3, and a product of matrices applies its
    // left factor first.
    r.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    r.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    r.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    r.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    return r;
}

// a / b, 0 for an empty extent.
f32 ratio(f32 a, f32 b) { return b != 0.0f ? a / b : 0.0f; }

// As large as a whole view block, so a getter may read any word of the layout before the first
// view.
alignas(16) const f32 kZeros[kViewWords] = {};

}  // namespace

// A block bound earlier is not changed in place. Each call allocates a new one, fills it from the
// old block or the defaults and binds it, so records that point to the old block keep their
// values. The result is null for an object without data or when the allocation fails, and callers
// must test for it.
f32* cDraw::writeBlock(u32 index, u32 minWords, bool fromDefaults) {
    u32 words = objectWords(index);
    if (!words) return nullptr;
    const u32 defaults = words;
    if (words < minWords) words = minWords;
    const u32 size = (words * 4 + 15) & ~15u;
    auto* block = static_cast<f32*>(allocCommand(size));
    if (!block) {
        // Nothing reads through a block that could not be written.
        bind(index, 0, mpBindings[index].mKey);
        return nullptr;
    }
    // The copy may cover less than the block, as when the default data is shorter than minWords or
    // there is no source; the remainder must read as 0.
    std::memset(block, 0, size);
    // The package's default data, or a block written before (as large as
    // this one or smaller: minWords is the same for every writer of an index).
    const bool defaultData = fromDefaults || mpBindings[index].mValue == mpDefaults[index].mValue;
    if (const f32* source = defaultData ? reinterpret_cast<const f32*>(mpDefaults[index].mValue) : blockData(index))
        std::memcpy(block, source, (defaultData ? defaults : words) * 4);
    bind(index, reinterpret_cast<uintptr_t>(block), mpBindings[index].mKey);
    mState.shaderKey |= KEY_CONSTANTS;
    return block;
}

const f32* cDraw::blockData(u32 index) const {
    if (index >= mObjectNum) return nullptr;
    const uintptr_t value = mpBindings[index].mValue;
    // Blocks in frame memory are 16-byte aligned and may carry flags in the
    // low bits; the package's default data is read as it is.
    if (value == mpDefaults[index].mValue) return reinterpret_cast<const f32*>(value);
    return reinterpret_cast<const f32*>(value & ~static_cast<uintptr_t>(15));
}

const f32* cDraw::viewBlock() const {
    // Only blocks this recorder wrote have the whole layout; before the
    // first view the getters read zeros.
    const f32* b = blockData(OBJ_VIEW);
    return b && b != reinterpret_cast<const f32*>(mpDefaults[OBJ_VIEW].mValue) ? b : kZeros;
}

// Null, unlike the zeros viewBlock falls back on, tells the cull tests that there are no planes
// yet; they then return 0 and reject nothing.
const f32* cDraw::getCullBlock() const {
    const f32* b = blockData(OBJ_CULL);
    return b && b != reinterpret_cast<const f32*>(mpDefaults[OBJ_CULL].mValue) ? b : nullptr;
}

const f32* cDraw::getScreenBlock() const { return blockData(OBJ_SCREEN); }

// Screen block: rect for indices 0-3 (viewport 0 or its half-resolution
// copy) and 8-9 (the rectangle just set), the target size for 4-7.
void cDraw::writeScreenBlock(bool fromDefaults, bool rect, bool size) {
    f32* b = writeBlock(OBJ_SCREEN, kScreenWords, fromDefaults);
    if (!b) return;
    const nDraw::RenderStateBlock& rs = mState.renderState;
    const f32 w = rs.targetWidth, h = rs.targetHeight;
    if (rect) {
        const s32* v = (rs.targetWord & nDraw::TARGET_HALF_RESOLUTION) ? rs.halfViewport : rs.viewport[0];
        const f32 vw = static_cast<f32>(v[2] - v[0]), vh = static_cast<f32>(v[3] - v[1]);
        // Words 0-3 turn a clip position, after the divide by w, into a target coordinate: u = (x
        // + b[0]) * b[2] and v = (y + b[1]) * b[3]. A viewport from 320 to 960 in a target 1280
        // wide gives b[0] = 2 and b[2] = 0.25, so x = -1 maps to 0.25 and x = 1 to 0.75.
        b[0] = ratio(2.0f * static_cast<f32>(v[0]), vw) + 1.0f;
        b[1] = -(ratio(2.0f * static_cast<f32>(v[1]), vh) + 1.0f);
        b[2] = ratio(vw, 2.0f * w);
        b[3] = -ratio(vh, 2.0f * h);
        // These two words use viewport 0 at full size, even while the half-resolution copy is in
        // use.
        const s32* r = rs.viewport[0];
        b[8] = ratio(1.0f, static_cast<f32>(r[2] - r[0]));
        b[9] = ratio(1.0f, static_cast<f32>(r[3] - r[1]));
    }
    if (size) {
        b[4] = w;
        b[5] = h;
        b[6] = ratio(1.0f, w);
        b[7] = ratio(1.0f, h);
    }
}

void cDraw::setViewport(const s32 rect[4]) {
    nDraw::RenderStateBlock& rs = mState.renderState;
    // Setting the same rectangle again changes nothing, so a scissor rectangle set since then
    // stays in force.
    if (!rect || std::memcmp(rs.viewport[0], rect, sizeof rs.viewport[0]) == 0) return;
    std::memcpy(rs.viewport[0], rect, sizeof rs.viewport[0]);
    for (u32 i = 1; i < 4; ++i) std::memcpy(rs.viewport[i], kDefaultRect, sizeof kDefaultRect);
    rs.viewportCount = 1;
    for (u32 i = 0; i < 4; ++i) rs.halfViewport[i] = rect[i] / 2;
    // The scissor rectangle follows the viewport, so a state with the
    // scissor test on (primitive strips) draws within the view; code that
    // clips further sets its own rectangle afterwards.
    setScissorRect(rect);
    rs.targetWord |= nDraw::TARGET_DIRTY;
    // Before the first target there is no size to divide by; takeTargetSize fills in the rectangle
    // words once a target is bound.
    if (rs.targetWidth || rs.targetHeight) writeScreenBlock(false, true, false);
}

void cDraw::setScissorRect(const s32 rect[4]) {
    nDraw::RenderStateBlock& rs = mState.renderState;
    if (!rect || (rs.scissorCount == 1 && std::memcmp(rs.scissor[0], rect, sizeof rs.scissor[0]) == 0)) return;
    std::memcpy(rs.scissor[0], rect, sizeof rs.scissor[0]);
    for (u32 i = 1; i < 4; ++i) std::memcpy(rs.scissor[i], kDefaultRect, sizeof kDefaultRect);
    rs.scissorCount = 1;
    for (u32 i = 0; i < 4; ++i) rs.halfScissor[i] = rect[i] / 2;
    rs.targetWord |= nDraw::TARGET_DIRTY;
}

// Rectangles past n keep their old values; viewportCount tells how many are in use.
void cDraw::setViewports(u32 n, const s32 (*rects)[4]) {
    nDraw::RenderStateBlock& rs = mState.renderState;
    if (n == 0 || !rects) return;
    if (n > 4) n = 4;
    if (std::memcmp(rs.viewport, rects, n * sizeof rs.viewport[0]) == 0 && rs.viewportCount == n) return;
    std::memcpy(rs.viewport, rects, n * sizeof rs.viewport[0]);
    rs.viewportCount = n;
    rs.targetWord |= nDraw::TARGET_DIRTY;
}

// Brings the eight clip-space corners back through the inverse matrix and lays each plane through
// three of them. The cull tests take a positive plane value as inside, so the normals must point
// inward. The planes come in the order x = 1, x = -1, y = 1, y = -1, farDepth, depth 0, and the
// bits of a cull mask use the same order.
void cDraw::writeCullBlock(const VxMatrix& inverseViewProjection, f32 farDepth, bool mirrored) {
    // The corners of the volume between depth 0 and farDepth.
    VxVector4 corner[2][2][2];
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z) {
                VxVector4 p = transform4(vxVector(x ? 1.0f : -1.0f, y ? 1.0f : -1.0f, z ? farDepth : 0.0f),
                                         inverseViewProjection);
                // A corner with w at or below 0 is left undivided, which also avoids dividing by
                // zero for a corner at infinity.
                if (p.w > 0.0f) p = vxScale(p, 1.0f / p.w);
                corner[x][y][z] = p;
            }
    auto at = [&](int x, int y, int z) { return corner[x > 0][y > 0][z]; };
    // Three corners per plane: the normal is (b - a) x (c - a).
    const VxVector4 planes[6][3] = {
        {at(1, 1, 1), at(1, 1, 0), at(1, -1, 1)},  {at(-1, -1, 1), at(-1, 1, 0), at(-1, 1, 1)},
        {at(-1, 1, 1), at(1, 1, 0), at(1, 1, 1)},  {at(1, -1, 1), at(1, -1, 0), at(-1, -1, 1)},
        {at(1, -1, 1), at(-1, 1, 1), at(1, 1, 1)}, {at(1, 1, 0), at(-1, 1, 0), at(1, -1, 0)},
    };
    if (f32* cull = writeBlock(OBJ_CULL, kCullWords, true)) {
        for (u32 i = 0; i < 6; ++i) {
            const VxVector4 a = vxSub(planes[i][1], planes[i][0]), b = vxSub(planes[i][2], planes[i][0]);
            // Swapping the operands reverses the normal, which keeps it pointing inward for a
            // mirrored projection.
            VxVector4 n = mirrored ? vxCross3(b, a) : vxCross3(a, b);
            n = vxNormalize3(n);
            cull[4 * i + 0] = n.x;
            cull[4 * i + 1] = n.y;
            cull[4 * i + 2] = n.z;
            // Unit normals make the plane value a distance that can be compared with a radius.
            // With an identity matrix the first plane is (-1, 0, 0, 1): x = 0 gives 1, inside, and
            // x = 3 gives -2, outside.
            cull[4 * i + 3] = -vxDot3(n, planes[i][0]);
        }
    }
}

void cDraw::setView(const VxMatrix& view, const VxMatrix& projection, const s32 viewport[4], f32 value) {
    const VxMatrix vp = vxMul(view, projection);
    // Rigid inverse of the view: rotation transposed, translation moved back.
    VxMatrix inverseView = vxIdentity();
    // This holds for rotation and translation only; a view with scale would get a wrong inverse
    // and eye position.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) inverseView.m[r][c] = view.m[c][r];
    for (int c = 0; c < 3; ++c)
        inverseView.m[3][c] = -(view.m[3][0] * inverseView.m[0][c] + view.m[3][1] * inverseView.m[1][c] +
                                view.m[3][2] * inverseView.m[2][c]);
    VxMatrix inverseVP, inverseProjection;
    vxInverseOrIdentity(vp, &inverseVP);
    vxInverseOrIdentity(projection, &inverseProjection);

    setViewport(viewport);

    const f32 m22 = projection.m[2][2], m32 = projection.m[3][2];
    // For a projection whose w is -z, depthRatio is the distance at which depth is 0 and q the one
    // at which it is 1. With m22 = m32 = -1.25 these are 1 and 5.
    const f32 depthRatio = ratio(m32, m22);
    const f32 q = ratio(m32, m22 + 1.0f);
    // The clamp keeps k at 1 or more, so its reciprocal in the view block stays finite.
    const f32 k = std::log2((q > 1.0f ? q : 1.0f) + 1.0f);
    const bool mirrored = m22 < 0.0f;
    if (mirrored != ((mState.outputMerger.stateWord & nDraw::OM_RASTER_VARIANT) != 0)) {
        mState.outputMerger.stateWord ^= nDraw::OM_RASTER_VARIANT;
        mState.outputMergerChanged = true;
    }

    writeCullBlock(inverseVP, 1.0f, mirrored);
    // Words 26 and 27 are not set here and keep the default data, or 0 where that is shorter.
    if (f32* v = writeBlock(OBJ_VIEW, kViewWords, true)) {
        std::memcpy(v, &vp, sizeof vp);
        v[16] = inverseView.m[3][0];
        v[17] = inverseView.m[3][1];
        v[18] = inverseView.m[3][2];
        v[19] = depthRatio;
        v[20] = -inverseView.m[2][0];
        v[21] = -inverseView.m[2][1];
        v[22] = -inverseView.m[2][2];
        v[23] = value;
        v[24] = k;
        v[25] = ratio(1.0f, k);
        std::memcpy(v + 28, &view, sizeof view);
        std::memcpy(v + 44, &inverseView, sizeof inverseView);
        std::memcpy(v + 60, &projection, sizeof projection);
        std::memcpy(v + 76, &inverseProjection, sizeof inverseProjection);
        std::memcpy(v + 92, &inverseVP, sizeof inverseVP);
    }
    // A view without occlusion keeps no info of an earlier view.
    if (mState.viewStatus & VIEW_OCCLUSION)
        setOccluderView(vp, inverseVP);
    else
        mState.viewStatus &= ~VIEW_OCCLUDER_INFO;
    // Kept apart from the view block, so the eye is current even when the block could not be
    // allocated.
    mState.eye[0] = inverseView.m[3][0];
    mState.eye[1] = inverseView.m[3][1];
    mState.eye[2] = inverseView.m[3][2];
}

// The result counts pixels from the viewport's own corner, not the target's, with y downward. In a
// 1280 by 720 viewport, x / w = 0.5 and y / w = 0.5 give (960, 180).
void cDraw::projectToScreen(VxVector4* out, const VxVector4& point) const {
    if (!out) return;
    const VxVector4 q = transform4(point, *getViewProjectionMatrix());
    // A point level with or behind the eye would divide by 0 or flip its sign, so w is held at a
    // small positive value.
    const f32 w = q.w > kVxEpsilon ? q.w : kVxEpsilon;
    const s32* v = mState.renderState.viewport[0];
    out->x = (q.x / w + 1.0f) * static_cast<f32>(v[2] - v[0]) * 0.5f;
    out->y = (1.0f - q.y / w) * static_cast<f32>(v[3] - v[1]) * 0.5f;
    out->z = q.z / w;
    out->w = w;
}

// ---- Culling ----

s32 cDraw::cullSphereMasked(const VxVector4& sphere, u32 mask) const {
    const f32* p = getCullBlock();
    if (!p) return 0;
    // The result is -1 once the sphere is wholly outside one plane, else the mask with a bit added
    // for each plane it is wholly inside. Passing that mask to the test of something within the
    // volume skips those planes; 0x3F means inside all six. For radius 0.5, a plane value of 1
    // sets the bit, -0.25 leaves it clear and -1 rejects.
    u32 result = mask;
    for (u32 i = 0; i < 6; ++i, p += 4) {
        if (mask & (1u << i)) continue;
        const f32 f = p[0] * sphere.x + p[1] * sphere.y + p[2] * sphere.z + p[3];
        if (f < -sphere.w) return -1;
        if (f >= sphere.w) result |= 1u << i;
    }
    return static_cast<s32>(result);
}

// box[0] must be the minimum and box[1] the maximum corner, since negative half sizes would shrink
// the reach. A null box returns 0, which rejects nothing.
s32 cDraw::cullAABBMasked(const VxVector4 box[2], u32 mask) const {
    const f32* p = getCullBlock();
    if (!p || !box) return 0;
    const VxVector4 c = vxScale(vxAdd(box[0], box[1]), 0.5f);
    const VxVector4 e = vxScale(vxSub(box[1], box[0]), 0.5f);
    u32 result = mask;
    for (u32 i = 0; i < 6; ++i, p += 4) {
        if (mask & (1u << i)) continue;
        const f32 f = p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3];
        // The farthest a corner reaches along the normal: half sizes (2, 3, 4) against (0, -1, 0)
        // give 3.
        const f32 g = std::fabs(p[0]) * e.x + std::fabs(p[1]) * e.y + std::fabs(p[2]) * e.z;
        if (f + g < 0.0f) return -1;
        if (f - g > 0.0f) result |= 1u << i;
    }
    return static_cast<s32>(result);
}

s32 cDraw::cullOBBMasked(const VxMatrix& box, const VxVector4& extent, u32 mask) const {
    const f32* p = getCullBlock();
    if (!p) return 0;
    u32 result = mask;
    for (u32 i = 0; i < 6; ++i, p += 4) {
        if (mask & (1u << i)) continue;
        f32 k[4];
        // The plane is moved into the box's space: k[3] is its value at the box centre, and k[0]
        // to k[2] are the normal's parts along the box's axes.
        for (int r = 0; r < 4; ++r)
            k[r] = p[0] * box.m[r][0] + p[1] * box.m[r][1] + p[2] * box.m[r][2] + p[3] * box.m[r][3];
        // Both sides are scaled alike, so the signs tested do not change. A plane with a zero
        // normal gives 0 for both and neither rejects the box nor sets its bit.
        const f32 s = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        const f32 f = s * k[3];
        const f32 g = s * (std::fabs(k[0]) * extent.x + std::fabs(k[1]) * extent.y + std::fabs(k[2]) * extent.z);
        if (f + g < 0.0f) return -1;
        if (f - g > 0.0f) result |= 1u << i;
    }
    return static_cast<s32>(result);
}

// ---- Occlusion ----

void cDraw::setOccluderView(const VxMatrix& viewProjection, const VxMatrix& inverse) {
    const auto addInfo = nRenderHooks::occluders().addInfo;
    // Info 0 means none, so a view without the hook is tested against no occluders.
    u32 info = addInfo ? addInfo(mDrawModeAny, viewProjection, inverse) : 0;
    // The field has seven bits: an info past it cannot be told apart from
    // another, so such a view tests against none.
    if (info > VIEW_OCCLUDER_INFO) info = 0;
    mState.viewStatus = (mState.viewStatus & ~VIEW_OCCLUDER_INFO) | info;
}

// A null result makes the three isOccluded tests answer false, so without occluder data nothing
// counts as hidden.
const VxVector4* cDraw::occluderPlanes(u32* count) const {
    const u32 info = mState.viewStatus & VIEW_OCCLUDER_INFO;
    const auto planes = nRenderHooks::occluders().planes;
    return info && planes ? planes(info, count) : nullptr;
}

namespace {

// Whether a volume with the given reach along each plane's normal lies
// inside all five planes of one occluder of the run.
template <class Reach>
bool insideOneOccluder(const VxVector4* planes, u32 occluders, const VxVector4& centre, Reach reach) {
    // Occluder planes face outward with their limit in w, the reverse of the cull planes: against
    // (1, 0, 0, 5) a centre at x = 3 passes with a reach of 1.5 and fails with 2.5. Two occluders
    // that hide a volume only together do not count.
    for (u32 o = 0; o < occluders; ++o, planes += nRenderHooks::kOccluderPlanes) {
        bool inside = true;
        for (u32 i = 0; i < nRenderHooks::kOccluderPlanes && inside; ++i) {
            const VxVector4& n = planes[i];
            inside = n.x * centre.x + n.y * centre.y + n.z * centre.z + reach(n) <= n.w;
        }
        if (inside) return true;
    }
    return false;
}

}  // namespace

// The radius serves as the reach along each plane's normal, which needs unit normals.
bool cDraw::isOccludedSphere(const VxVector4& sphere) const {
    u32 count = 0;
    const VxVector4* planes = occluderPlanes(&count);
    return planes && insideOneOccluder(planes, count, sphere, [&](const VxVector4&) { return sphere.w; });
}

bool cDraw::isOccludedAABB(const VxVector4 box[2]) const {
    u32 count = 0;
    const VxVector4* planes = occluderPlanes(&count);
    if (!planes || !box) return false;
    const VxVector4 c = vxScale(vxAdd(box[0], box[1]), 0.5f);
    const VxVector4 e = vxScale(vxSub(box[1], box[0]), 0.5f);
    return insideOneOccluder(planes, count, c, [&](const VxVector4& n) {
        return std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    });
}

bool cDraw::isOccludedOBB(const VxMatrix& box, const VxVector4& extent) const {
    u32 count = 0;
    const VxVector4* planes = occluderPlanes(&count);
    if (!planes) return false;
    const VxVector4 c{box.m[3][0], box.m[3][1], box.m[3][2], 0.0f};
    return insideOneOccluder(planes, count, c, [&](const VxVector4& n) {
        f32 r = 0.0f;
        const f32 e[3] = {extent.x, extent.y, extent.z};
        // Rows 0 to 2 of the matrix are the box's axes and extent holds the half sizes along them.
        // The absolute value lets each axis add its share whichever way it points.
        for (int a = 0; a < 3; ++a) r += std::fabs(n.x * box.m[a][0] + n.y * box.m[a][1] + n.z * box.m[a][2]) * e[a];
        return r;
    });
}
