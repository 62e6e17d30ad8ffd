// Placement of GUI objects: world matrices, local rectangles, bounding boxes
// and hit tests.

#include <cmath>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/uGUI.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"

namespace {

// Vectors are rows here, so a is applied first and b second; composeWorldMatrix relies on this
// when it passes local before ref.
VxMatrix multiply(const VxMatrix& a, const VxMatrix& b) {
    VxMatrix r;
    for (u32 i = 0; i < 4; ++i)
        for (u32 j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// The length of an axis row is the scale along that axis: a row of (3, 4, 0, 0) gives 5.
f32 rowLength(const VxMatrix& m, u32 row) {
    const f32* r = m.m[row];
    return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
}

// Local (x, y, 0) under a world matrix.
VxVector4 toWorld(const VxMatrix& m, f32 x, f32 y) {
    return VxVector4{x * m.m[0][0] + y * m.m[1][0] + m.m[3][0], x * m.m[0][1] + y * m.m[1][1] + m.m[3][1],
                     x * m.m[0][2] + y * m.m[1][2] + m.m[3][2], 0.0f};
}

// The corners follow one another round the perimeter. isInsideConvex takes each neighbouring pair
// as an edge, so another order would give it diagonals.
void cornersOf(VxVector4 (&out)[4], const VxMatrix& m, f32 x0, f32 y0, f32 x1, f32 y1) {
    out[0] = toWorld(m, x0, y0);
    out[1] = toWorld(m, x0, y1);
    out[2] = toWorld(m, x1, y1);
    out[3] = toWorld(m, x1, y0);
}

// Half the growth of a length scaled by s.
f32 growth(f32 length, f32 s) { return (length * s - length) / 2.0f; }

// The box starts inside out, so the first point scanned becomes both its minimum and its maximum.
// A box that is never scanned stays inverted.
void startScan(nGUI::Box* b) {
    for (u32 i = 0; i < 3; ++i) {
        b->min[i] = kVxFloatMax;
        b->max[i] = -kVxFloatMax;
    }
    b->min[3] = b->max[3] = 0.0f;
}

void scan(nGUI::Box* b, const VxVector4 (&c)[4]) {
    for (const VxVector4& p : c) {
        const f32 v[3] = {p.x, p.y, p.z};
        for (u32 i = 0; i < 3; ++i) {
            // fmin and fmax return the other operand when one is a NaN, so a NaN coordinate leaves
            // the box as it was.
            b->min[i] = std::fmin(b->min[i], v[i]);
            b->max[i] = std::fmax(b->max[i], v[i]);
        }
    }
}

void pointBox(nGUI::Box* b, f32 x, f32 y, f32 z) {
    b->min[0] = b->max[0] = x;
    b->min[1] = b->max[1] = y;
    b->min[2] = b->max[2] = z;
    b->min[3] = b->max[3] = 0.0f;
}

// A float screen coordinate as an integer, clamped to the 32-bit range and
// truncated toward zero; a NaN gives 0.
s32 truncClamped(f32 v) {
    if (!(v == v)) return 0;
    if (v <= -2147483648.0f) return INT32_MIN;
    // 2147483520 is 2^31 - 128, the largest f32 below 2^31. Anything above it would not fit an
    // s32, and the cast would be undefined.
    if (v >= 2147483520.0f) return 2147483520;
    return static_cast<s32>(v);
}

}  // namespace

// ---- Matrices ----

nGUI::Float2 cGUIObject::getResolutionFactor(u32 index) const {
    // A stored index has four bits, so 11 to 15 can arrive here; they get the neutral factor, as
    // does an object without a GUI.
    if (!mpGUI || index > 10) return nGUI::Float2{1.0f, 1.0f};
    const uGUI::Pair& p = mpGUI->getScale(index);
    return nGUI::Float2{p.x, p.y};
}

// The base class has no placement of its own: it passes the parent's matrix on, so its children
// are placed as if they hung from its parent.
void cGUIObject::calcWorldMatrix(const VxMatrix& parent) { mWorldMatrix = parent; }

// Walks the subtree in pre-order without recursion. A dirty object is recomputed on the way down
// and passes its dirty state to its children; its flags are cleared only when the walk leaves it,
// after its whole subtree is done. With force the start object counts as dirty, and so everything
// below it does too.
void cGUIObject::updateWorldMatrices(const VxMatrix& parent, bool force) {
    constexpr u32 kDown = FLAG_MATRIX_DIRTY | FLAG_SUBTREE_DIRTY;
    cGUIObjRoot* root = isKindOf(&cGUIObjRoot::DTI) ? static_cast<cGUIObjRoot*>(this) : nullptr;
    // Read before the walk, so that noteMatricesClean is given the count as it stood at the start
    // and not one that grew during the pass.
    const u32 dirtyNotes = root ? root->getDirtyNotes() : 0;
    if (force) mFlags |= kDown;
    cGUIObject* o = this;
    for (;;) {
        if (o->mFlags & FLAG_MATRIX_DIRTY) {
            // The start object uses the matrix passed in even when it has a parent. For the others
            // the parent's matrix is already up to date, since parents come first.
            o->calcWorldMatrix(o == this || !o->mpParent ? parent : o->mpParent->mWorldMatrix);
            o->mFlags |= FLAG_MATRIX_DONE;
        }
        if (o->mpChild) {
            // This must happen before the descent: a child's matrix is built on its parent's, so a
            // recomputed parent makes each child stale as well.
            if (o->mFlags & kDown)
                for (cGUIObject* c = o->mpChild; c; c = c->mpNext) c->mFlags |= kDown;
            o = o->mpChild;
            continue;
        }
        // Leave o and every ancestor whose last child it closes.
        for (;;) {
            // This test comes before the one for mpNext, so the walk never runs on into the
            // siblings of the start object.
            if (o == this) {
                mFlags &= ~(FLAG_MATRIX_DIRTY | FLAG_MATRIX_DONE | FLAG_SUBTREE_DIRTY);
                if (root) {
                    root->mRootFlags &= ~cGUIObjRoot::ROOT_MATRICES_PENDING;
                    // The pass went over the root's whole tree.
                    root->noteMatricesClean(dirtyNotes);
                }
                return;
            }
            if (o->mFlags & FLAG_MATRIX_DONE) {
                o->mFlags &= ~FLAG_SUBTREE_DIRTY;
                // FLAG_MATRIX_DIRTY is read here and cleared on the next line; in the other order
                // the changed flag would never be set.
                o->setFlag(FLAG_MATRIX_CHANGED, (o->mFlags & FLAG_MATRIX_DIRTY) != 0);
                o->mFlags &= ~(FLAG_MATRIX_DIRTY | FLAG_MATRIX_DONE);
            }
            if (o->mpNext) {
                o = o->mpNext;
                break;
            }
            o = o->mpParent;
        }
    }
}

// The comparison uses the same four bits the base class stores. The factor enters the matrices
// below, and marking the root is enough because updateWorldMatrices carries the mark down.
void cGUIObjRoot::setInheritedResolutionAdjust(u32 index) {
    if ((index & 0xF) == mResolutionAdjust) return;
    cGUIObject::setInheritedResolutionAdjust(index);
    markMatrixDirty();
}

void cGUIObj2D::calcWorldMatrix(const VxMatrix& parent) { composeWorldMatrix(parent, 1.0f, 1.0f, 1.0f); }

void cGUIObjNull::calcWorldMatrix(const VxMatrix& parent) {
    composeWorldMatrix(parent, mScale[0], mScale[1], mScale[2]);
}

void cGUIObjChildAnimationRoot::calcWorldMatrix(const VxMatrix& parent) {
    cGUIObjNull::calcWorldMatrix(parent);
    // The nested tree takes the matrix just computed as its parent. During the walk this object's
    // dirty flag is still set, so the nested tree is forced to follow.
    if (mpChildRoot) mpChildRoot->updateWorldMatrices(mWorldMatrix, (mFlags & FLAG_MATRIX_DIRTY) != 0);
}

void cGUIObjChildAnimationRoot::setInheritedResolutionAdjust(u32 index) {
    if ((index & 0xF) == mResolutionAdjust) return;
    cGUIObject::setInheritedResolutionAdjust(index);
    // The nested root is not in the mpChild list that the base class walks, so it has to be told
    // separately.
    if (mpChildRoot) mpChildRoot->setInheritedResolutionAdjust(index);
}

void cGUIObjScissorMask::calcWorldMatrix(const VxMatrix& parent) {
    cGUIObj2D::calcWorldMatrix(parent);
    // The screen rectangle is derived from the world matrix, so a new matrix makes it stale.
    mScissorFlags |= SCISSOR_RECT_DIRTY;
}

// Builds local from the object's own rotation, position and scale, and ref from those parts of the
// parent that mTransformAttr lets through: bit 4 the position, bit 5 the rotation, and two bits
// per axis from bit 6 for the scale. The world matrix is local times ref, with the resolution
// factor applied unless the GUI is y-up.
void cGUIObj2D::composeWorldMatrix(const VxMatrix& parent, f32 sx, f32 sy, f32 sz) {
    VxMatrix local = matrixFromEuler(VxVector4{mRotation[0], mRotation[1], mRotation[2], 0.0f},
                                     VxVector4{mPos[0], mPos[1], mPos[2], 1.0f});
    local.m[3][0] = mPos[0];
    local.m[3][1] = mPos[1];
    local.m[3][2] = mPos[2];
    local.m[3][3] = 1.0f;

    // With bits 4 and 5 clear, ref stays the identity and the object ignores where its parent is
    // and how it is turned.
    VxMatrix ref = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    if (mTransformAttr & (1u << 4))
        for (u32 i = 0; i < 3; ++i) ref.m[3][i] = parent.m[3][i];
    f32 s[3];
    for (u32 r = 0; r < 3; ++r) s[r] = rowLength(parent, r);
    if (mTransformAttr & (1u << 5)) {
        for (u32 r = 0; r < 3; ++r) {
            // Dividing by the row length leaves pure rotation. A row of almost no length is copied
            // as it is, since the division would blow it up.
            const bool keep = std::fabs(s[r]) < kVxEpsilon;
            for (u32 c = 0; c < 4; ++c) ref.m[r][c] = keep ? parent.m[r][c] : parent.m[r][c] / s[r];
        }
    }
    const bool yUp = isYUp();
    if (!yUp) {
        // The parent's resolution factor is not inherited twice; a factor 0
        // leaves the scale as it is.
        const nGUI::Float2 inherited = getResolutionFactor(mResolutionAdjust);
        // For a parent of scale 2 under a factor of 1.5 the row length is 3, and 3 / 1.5 gives
        // back 2. The object's own factor then makes it 3 again; without the division it would be
        // 4.5.
        if (inherited.x != 0.0f) s[0] /= inherited.x;
        if (inherited.y != 0.0f) s[1] /= inherited.y;
    }
    const f32 own[3] = {sx, sy, sz};
    for (u32 a = 0; a < 3; ++a) {
        // The two bits work separately: bit 1 applies the parent's scale to the object's axis, bit
        // 0 to its position. With mode 1, position 10 and a parent scale of 2, the object sits at
        // 20 but keeps its size.
        const u32 mode = (mTransformAttr >> (6 + 2 * a)) & 3;
        const f32 axisScale = own[a] * ((mode & 2) ? s[a] : 1.0f);
        for (u32 c = 0; c < 4; ++c) local.m[a][c] *= axisScale;
        if (mode & 1) local.m[3][a] *= s[a];
    }
    nGUI::Float2 f{1.0f, 1.0f};
    if (!yUp) {
        f = getResolutionFactor(getResolutionAdjust());
        local.m[3][0] *= f.x;
        local.m[3][1] *= f.y;
    }
    mWorldMatrix = multiply(local, ref);
    // Only the axis rows are scaled here. The position took the factor before the product; scaling
    // row 3 now would count it twice and shift the parent's offset too.
    if (!yUp)
        for (u32 c = 0; c < 4; ++c) {
            mWorldMatrix.m[0][c] *= f.x;
            mWorldMatrix.m[1][c] *= f.y;
        }
}

// Bits 0-1 of the control point place the origin horizontally and bits 2-3 vertically: 0 at the
// first edge, 1 in the centre, 2 at the far edge; 3 gives no extent. Control point 5 with a size
// of 100 by 40 spans -50 to 50 and -20 to 20. When y points up, y1 lies below y0, so callers can't
// assume sorted edges.
nGUI::Rect cGUIObj2D::calcRect(f32 w, f32 h) const {
    nGUI::Rect r{0.0f, 0.0f, 0.0f, 0.0f};
    const f32 t = isYUp() ? -1.0f : 1.0f;
    switch (getControlPoint() & 3) {
        case 0: r.x1 = w; break;
        case 1:
            r.x0 = -w / 2.0f;
            r.x1 = w / 2.0f;
            break;
        case 2: r.x0 = -w; break;
        default: break;
    }
    switch ((getControlPoint() >> 2) & 3) {
        case 0: r.y1 = h * t; break;
        case 1:
            r.y0 = -h * t / 2.0f;
            r.y1 = h * t / 2.0f;
            break;
        case 2: r.y0 = -h * t; break;
        default: break;
    }
    return r;
}

// ---- Corners and hits ----

void cGUIObj2D::getWorldCorners(VxVector4 (&out)[4], f32 w, f32 h, f32 scale) const {
    nGUI::Rect r = calcRect(w, h);
    if (scale != 1.0f) {
        const f32 gx = growth(r.x1 - r.x0, scale);
        // A y-up rectangle has a negative height, and its growth is negative too, so it still
        // grows outwards: y from 0 to -40 at scale 1.5 gives gy = -10 and runs from 10 to -50.
        const f32 gy = growth(r.y1 - r.y0, scale);
        r.x0 -= gx;
        r.x1 += gx;
        r.y0 -= gy;
        r.y1 += gy;
    }
    cornersOf(out, mWorldMatrix, r.x0, r.y0, r.x1, r.y1);
}

// Projects p on each edge, measured from the edge's start. In a rectangle opposite edges run
// opposite ways, so the four tests bound p from both sides, whichever way round the corners go.
bool cGUIObj2D::isInsideConvex(const VxVector4* c, u32 count, const VxVector4& p) {
    f32 sum = 0.0f;
    for (u32 i = 0; i < count; ++i) {
        const VxVector4 e = vxSub3(c[(i + 1) % count], c[i]);
        // An edge without length means a rectangle without area, which can't be hit.
        if (vxDot3(e, e) <= 0.0f) return false;
        const f32 d = vxDot3(vxSub3(p, c[i]), e);
        // Written as a negation so that a NaN is rejected as well.
        if (!(d >= 0.0f)) return false;
        sum += d;
    }
    return sum > kVxEpsilon;
}

// Moves the ray into local space and cuts it with the plane z = 0, where the object's rectangle
// lies. hx and hy are written only when the result is true.
bool cGUIObj2D::rayLocalHit(const nGUI::Ray* ray, f32* hx, f32* hy) const {
    if (!ray) return false;
    VxMatrix inv;
    vxInverseOrIdentity(mWorldMatrix, &inv);
    const VxVector4& dir = ray->dir;
    VxVector4 d{dir.x * inv.m[0][0] + dir.y * inv.m[1][0] + dir.z * inv.m[2][0],
                dir.x * inv.m[0][1] + dir.y * inv.m[1][1] + dir.z * inv.m[2][1],
                dir.x * inv.m[0][2] + dir.y * inv.m[1][2] + dir.z * inv.m[2][2], 0.0f};
    const f32 len = vxLength3(d);
    if (!(len > 0.0f)) return false;
    // With unit length, the threshold on n below measures the angle to the plane and does not
    // depend on the object's scale.
    d = vxScale(d, 1.0f / len);
    const f32 n = d.z;
    if (!(n <= -kVxEpsilon || n >= kVxEpsilon)) return false;
    const VxVector4& org = ray->origin;
    f32 o[3];
    // The origin is a point and takes the translation row; the direction above leaves it out.
    for (u32 c = 0; c < 3; ++c) o[c] = org.x * inv.m[0][c] + org.y * inv.m[1][c] + org.z * inv.m[2][c] + inv.m[3][c];
    const f32 t = -o[2] / n;
    *hx = o[0] + d.x * t;
    *hy = o[1] + d.y * t;
    return true;
}

namespace {

// Whether (x, y) lies in the rectangle of two x and two y values in any
// order, grown by scale about its centre.
bool insideGrown(f32 ax, f32 ay, f32 bx, f32 by, f32 scale, f32 x, f32 y) {
    const f32 x0 = std::fmin(ax, bx), x1 = std::fmax(ax, bx);
    const f32 y0 = std::fmin(ay, by), y1 = std::fmax(ay, by);
    const f32 gx = growth(x1 - x0, scale), gy = growth(y1 - y0, scale);
    // Edges count as inside, so unlike isInsideConvex this accepts a point on a rectangle of no
    // width.
    return x0 - gx <= x && x <= x1 + gx && y0 - gy <= y && y <= y1 + gy;
}

}  // namespace

void cGUIObj2D::sizeBox(nGUI::Box* out, f32 w, f32 h) const {
    VxVector4 c[4];
    getWorldCorners(c, w, h, 1.0f);
    startScan(out);
    scan(out, c);
}

// A y-up GUI is hit through the ray and ignores point; otherwise point is tested in world
// coordinates and ray is not used.
bool cGUIObj2D::sizeHit(f32 w, f32 h, const VxVector4& point, f32 scale, const nGUI::Ray* ray) const {
    if (isYUp()) {
        f32 x, y;
        if (!rayLocalHit(ray, &x, &y)) return false;
        const nGUI::Rect r = calcRect(w, h);
        return insideGrown(r.x0, r.y0, r.x1, r.y1, scale, x, y);
    }
    VxVector4 c[4];
    getWorldCorners(c, w, h, scale);
    return isInsideConvex(c, 4, point);
}

// ---- Boxes and hits per class ----

void cGUIObject::getBoundingBox(nGUI::Box* out) const {
    pointBox(out, mWorldMatrix.m[3][0], mWorldMatrix.m[3][1], mWorldMatrix.m[3][2]);
}

bool cGUIObject::hitTest(const VxVector4&, f32, const nGUI::Ray*) const { return false; }

void cGUIObjChildAnimationRoot::getBoundingBox(nGUI::Box* out) const {
    if (mpChildRoot)
        mpChildRoot->getTreeBounds(out);
    else
        pointBox(out, 0.0f, 0.0f, 0.0f);
}

bool cGUIObjChildAnimationRoot::hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray) const {
    // A hit in the nested tree counts as a hit on this object, so an outer pick reports this
    // object's id and not the nested one.
    return mpChildRoot && mpChildRoot->pick(point, scale, ray) != 0xFFFFFFFFu;
}

void cGUIObjScissorMask::calcScreenRect(s32 (&out)[4]) const {
    const nGUI::Rect r = calcRect(static_cast<f32>(mSize[0]), static_cast<f32>(mSize[1]));
    VxVector4 c[4];
    cornersOf(c, mWorldMatrix, r.x0, r.y0, r.x1, r.y1);
    out[0] = out[1] = INT32_MAX;
    out[2] = out[3] = INT32_MIN;
    for (const VxVector4& p : c) {
        // Corners are truncated before they are compared, so x values of 10.7 and 50.2 give the
        // edges 10 and 50.
        const s32 x = truncClamped(p.x), y = truncClamped(p.y);
        out[0] = x < out[0] ? x : out[0];
        out[1] = y < out[1] ? y : out[1];
        out[2] = x > out[2] ? x : out[2];
        out[3] = y > out[3] ? y : out[3];
    }
}

bool cGUIObjScissorMask::hitTest(const VxVector4& point, f32 scale, const nGUI::Ray*) const {
    // In a y-up GUI a mask is never hit, and pick therefore skips everything below it.
    if (isYUp()) return false;
    s32 r[4];
    calcScreenRect(r);
    // Widths in 64 bits: a rectangle spanning the whole range stays exact.
    s64 left = r[0], top = r[1], right = r[2], bottom = r[3];
    if (scale != 1.0f) {
        const f64 w = static_cast<f64>(right - left), h = static_cast<f64>(bottom - top);
        // The growth is cut to whole units: a width of 25 at scale 1.5 grows by 6 on each side,
        // not 6.25.
        const s64 gx = static_cast<s64>((w * scale - w) / 2.0), gy = static_cast<s64>((h * scale - h) / 2.0);
        left -= gx;
        right += gx;
        top -= gy;
        bottom += gy;
    }
    const s64 x = truncClamped(point.x), y = truncClamped(point.y);
    return left <= x && x <= right && top <= y && y <= bottom;
}

void cGUIObjPolygon::getBoundingBox(nGUI::Box* out) const { sizeBox(out, mSize[0], mSize[1]); }

bool cGUIObjPolygon::hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray) const {
    return sizeHit(mSize[0], mSize[1], point, scale, ray);
}

// A cell is four floats holding two opposite corners in either order. The caller makes sure that
// mpCell is set and cell is below mCellNum.
void cGUIObjTextureSet::getCellCorners(VxVector4 (&out)[4], u32 cell, f32 scale) const {
    const f32* c = mpCell + 4 * cell;
    f32 x0 = std::fmin(c[0], c[2]), x1 = std::fmax(c[0], c[2]);
    f32 y0 = std::fmin(c[1], c[3]), y1 = std::fmax(c[1], c[3]);
    const f32 gx = growth(x1 - x0, scale), gy = growth(y1 - y0, scale);
    x0 -= gx;
    x1 += gx;
    y0 -= gy;
    y1 += gy;
    if (isYUp()) {
        y0 = -y0;
        y1 = -y1;
    }
    cornersOf(out, mWorldMatrix, x0, y0, x1, y1);
}

void cGUIObjTextureSet::getBoundingBox(nGUI::Box* out) const {
    // Without cells the scan would leave the box inverted, so the zero box that isEmptyBox
    // recognises is returned.
    if (!mpCell || mCellNum == 0) {
        pointBox(out, 0.0f, 0.0f, 0.0f);
        return;
    }
    startScan(out);
    for (u32 i = 0; i < mCellNum; ++i) {
        VxVector4 c[4];
        getCellCorners(c, i, 1.0f);
        scan(out, c);
    }
}

bool cGUIObjTextureSet::hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray) const {
    if (!mpCell || mCellNum == 0) return false;
    if (isYUp()) {
        f32 x, y;
        if (!rayLocalHit(ray, &x, &y)) return false;
        for (u32 i = 0; i < mCellNum; ++i) {
            const f32* c = mpCell + 4 * i;
            // Cells are stored with y down, so y is negated here just as in getCellCorners.
            if (insideGrown(c[0], -c[1], c[2], -c[3], scale, x, y)) return true;
        }
        return false;
    }
    for (u32 i = 0; i < mCellNum; ++i) {
        VxVector4 c[4];
        getCellCorners(c, i, scale);
        if (isInsideConvex(c, 4, point)) return true;
    }
    return false;
}

void cGUIObjMessage::getBoundingBox(nGUI::Box* out) const { sizeBox(out, mSize[0], mSize[1]); }

bool cGUIObjMessage::hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray) const {
    // In a y-up GUI insideGrown would accept a ray through the origin of a message with no size,
    // so that case is ruled out first.
    if (mSize[0] == 0.0f && mSize[1] == 0.0f) return false;
    return sizeHit(mSize[0], mSize[1], point, scale, ray);
}

// ---- Subtree queries ----

namespace {

// The next object of a pre-order walk below top; descend false skips o's
// subtree. Null at the end.
const cGUIObject* nextInWalk(const cGUIObject* o, const cGUIObject* top, bool descend) {
    // The climb stops at top before its sibling is looked at. The parent links of everything below
    // top must lead back to it.
    if (descend && o->mpChild) return o->mpChild;
    while (o != top) {
        if (o->mpNext) return o->mpNext;
        o = o->mpParent;
    }
    return nullptr;
}

// A point box lying exactly on the origin counts as empty too.
bool isEmptyBox(const nGUI::Box& b) {
    for (u32 i = 0; i < 3; ++i)
        if (b.min[i] != 0.0f || b.max[i] != 0.0f) return false;
    return true;
}

void merge(nGUI::Box* into, const nGUI::Box& b) {
    for (u32 i = 0; i < 3; ++i) {
        into->min[i] = std::fmin(into->min[i], b.min[i]);
        into->max[i] = std::fmax(into->max[i], b.max[i]);
    }
}

}  // namespace

// Later siblings win over earlier ones and children over their parents. The result is 0xFFFFFFFF
// when nothing is hit.
u32 cGUIObject::pick(const VxVector4& point, f32 scale, const nGUI::Ray* ray) const {
    // Children are tried last to first, each before its parent: the first hit
    // in that order is the last hit of a forward pre-order walk.
    u32 found = 0xFFFFFFFFu;
    const cGUIObject* o = this;
    while (o) {
        bool descend = true;
        // Hiding an object hides its subtree. The start object is tested whatever its own
        // visibility.
        if (o != this && !o->isVisible()) {
            descend = false;
        } else if (o->getDTI() == &cGUIObjScissorMask::DTI) {
            // A mask gates its subtree: after a miss nothing below it can be picked. After a hit
            // the mask is itself the result until a later object is hit.
            descend = o->hitTest(point, scale, ray);
            if (descend) found = o->mId;
        } else if (o->hitTest(point, scale, ray)) {
            found = o->mId;
        }
        o = nextInWalk(o, this, descend);
    }
    return found;
}

void cGUIObject::getTreeBounds(nGUI::Box* out) const {
    getBoundingBox(out);
    // A subtree box counts when any object in it has a non-empty box; an
    // object with the empty box then adds the origin as its own.
    bool originMerged = false;
    for (const cGUIObject* o = nextInWalk(this, this, true); o;) {
        if (!o->isVisible()) {
            o = nextInWalk(o, this, false);
            continue;
        }
        nGUI::Box b;
        o->getBoundingBox(&b);
        if (!isEmptyBox(b)) {
            merge(out, b);
            // For example, a set without cells above a polygon that spans 10 to 20 in x makes the
            // box reach from 0 to 20. The origin needs merging only once, so later objects skip
            // the climb.
            for (const cGUIObject* a = o->mpParent; a && a != this && !originMerged; a = a->mpParent) {
                nGUI::Box ab;
                a->getBoundingBox(&ab);
                if (isEmptyBox(ab)) {
                    nGUI::Box origin;
                    pointBox(&origin, 0.0f, 0.0f, 0.0f);
                    merge(out, origin);
                    originMerged = true;
                }
            }
        }
        o = nextInWalk(o, this, true);
    }
}
