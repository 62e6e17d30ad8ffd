/*
 * Places GUI instances, carries colour, draw pass and depth state down a subtree, and clips a
 * subtree to a rectangle. Property setters write packed bits or floats and mark the matrix dirty
 * where placement depends on them; calcWorldMatrix then rebuilds mWorldMatrix from the parent's
 * matrix during the tree's matrix walk. Drawing runs as beginDraw, draw, the children, then
 * endDraw, so state opened for a subtree is closed after it. The scissor mask derives integer
 * screen bounds from the same matrix and nests them inside the rectangle already set on the draw
 * context.
 */
#include "engine/gui/cGUIInstNull.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/uGUI.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(cGUIInstNull, cGUIInstance, 0);
VX_DTI_DEFINE(cGUIInstScissorMask, cGUIInstNull, 0);

namespace {

f32 rowLength4(const f32* r) { return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]); }

// Row vector r (four components) times m.
void rowTimes(const f32* r, const VxMatrix& m, f32* out) {
    for (u32 c = 0; c < 4; ++c) out[c] = r[0] * m.m[0][c] + r[1] * m.m[1][c] + r[2] * m.m[2][c] + r[3] * m.m[3][c];
}

// Converting a float outside the range of s32 is undefined, so both ends are clamped and NaN gives
// 0. 2147483520 is the largest float below 2^31, and 0x7FFFFF80 is the same number.
s32 truncToInt(f32 v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 0x7FFFFF80;
    if (v <= -2147483648.0f) return -0x7FFFFFFF - 1;
    return static_cast<s32>(v);
}

}  // namespace

// ---- cGUIInstNull ----

cGUIInstNull::cGUIInstNull() { mFlags = 0x00050003; }

// Bits of value beyond width are dropped and the other fields of mAttr stay. Storing 3 with shift
// 8 and width 4 in the default 0xFF102000 gives 0xFF102300. width must stay below 32, since the
// mask shifts a 32-bit one by it.
bool cGUIInstNull::storeAttr(u32 shift, u32 width, u32 value) {
    const u32 mask = ((1u << width) - 1) << shift;
    const u32 next = (mAttr & ~mask) | ((value << shift) & mask);
    if (next == mAttr) return false;
    mAttr = next;
    return true;
}

void cGUIInstNull::storeFloat(f32* at, f32 value) {
    if (*at == value) return;
    *at = value;
    mFlags |= FLAG_MATRIX_DIRTY;
}

template <u32 I>
f32 cGUIInstNull::getRot() const {
    return mRotation[I] * kVxRadToDeg;
}

template <u32 I>
void cGUIInstNull::setRot(f32 degrees) {
    storeFloat(&mRotation[I], degrees * kVxDegToRad);
}

cGUIInstNull::Float4Value cGUIInstNull::getColorScale() const {
    Float4Value v;
    std::memcpy(v.v, mColorScale, sizeof(v.v));
    return v;
}

void cGUIInstNull::setColorScale(const Float4Value& v) { std::memcpy(mColorScale, v.v, sizeof(mColorScale)); }

void cGUIInstNull::registerProperties(VxPropertyList* list) {
    cGUIInstance::registerProperties(list);
    using N = cGUIInstNull;
    // Draw pass and depth state are the null's own; the resolution index is
    // listed for the null alone.
    if (cGUIInstNull::DTI.isKindOf(getDTI())) {
        list->addAccessor<VX_TYPE_U32, &N::getBits<0, 4>, &N::setBits<0, 4>>(this, "DrawPass");
        list->addAccessor<VX_TYPE_U32, &N::getBits<4, 4>, &N::setBits<4, 4>>(this, "DepthState");
    }
    list->addAccessor<VX_TYPE_U32, &N::getBits<8, 4>, &N::setBitsDirty<8, 4>>(this, "Alignment");
    if (getDTI() == &cGUIInstNull::DTI)
        list->addAccessor<VX_TYPE_U32, &N::getResolutionProperty, &N::setResolutionProperty>(this, "ResolutionAdjust");
    list->addAccessor<VX_TYPE_BOOL, &N::getBool<24>, &N::setBoolDirty<24>>(this, "ReferencePosition");
    list->addAccessor<VX_TYPE_BOOL, &N::getBool<25>, &N::setBoolDirty<25>>(this, "ReferenceRotation");
    list->addAccessor<VX_TYPE_U32, &N::getBits<26, 2>, &N::setBitsDirty<26, 2>>(this, "ReferenceScaleX");
    list->addAccessor<VX_TYPE_U32, &N::getBits<28, 2>, &N::setBitsDirty<28, 2>>(this, "ReferenceScaleY");
    list->addAccessor<VX_TYPE_U32, &N::getBits<30, 2>, &N::setBitsDirty<30, 2>>(this, "ReferenceScaleZ");
    list->addAccessor<VX_TYPE_F32, &N::getPos<0>, &N::setPos<0>>(this, "PosX");
    list->addAccessor<VX_TYPE_F32, &N::getPos<1>, &N::setPos<1>>(this, "PosY");
    list->addAccessor<VX_TYPE_F32, &N::getPos<2>, &N::setPos<2>>(this, "PosZ");
    list->addAccessor<VX_TYPE_F32, &N::getScl<0>, &N::setScl<0>>(this, "SclX");
    list->addAccessor<VX_TYPE_F32, &N::getScl<1>, &N::setScl<1>>(this, "SclY");
    list->addAccessor<VX_TYPE_F32, &N::getScl<2>, &N::setScl<2>>(this, "SclZ");
    list->addAccessor<VX_TYPE_F32, &N::getRot<0>, &N::setRot<0>>(this, "RotationX");
    list->addAccessor<VX_TYPE_F32, &N::getRot<1>, &N::setRot<1>>(this, "RotationY");
    list->addAccessor<VX_TYPE_F32, &N::getRot<2>, &N::setRot<2>>(this, "RotationZ");
    list->addAccessor<VX_TYPE_F32, &N::getRot<2>, &N::setRot<2>>(this, "Rotation");
    list->addAccessor<VX_TYPE_U32, &N::getBits<12, 4>, &N::setBits<12, 4>>(this, "ColorControl");
    list->addAccessor<VX_TYPE_VECTOR4, &N::getColorScale, &N::setColorScale>(this, "ColorScale");
    list->addAccessor<VX_TYPE_COLOR, &N::getAmbient, &N::setAmbient>(this, "AmbientColor");
    // Shares its storage with the fourth component of ColorScale, so writing either property
    // changes the other.
    list->addAccessor<VX_TYPE_F32, &N::getSaturation, &N::setSaturation>(this, "Saturation");
}

void cGUIInstNull::resolutionFactor(u32 k, f32* fx, f32* fy) const {
    *fx = *fy = 1.0f;
    if (!mpGUI) return;
    const uGUI::Pair& p = mpGUI->getScale(k);
    *fx = p.x;
    *fy = p.y;
}

VxMatrix cGUIInstNull::getUnitMatrix() const {
    if (!mpGUI) return vxIdentity();
    const VxMatrix* m = mpGUI->getWorldMatrix(-1);
    return m ? *m : vxIdentity();
}

// Rows 0 to 2 of a matrix are its axes and row 3 its position. The local matrix is scaled first
// and then taken through ref, which holds just the parts of the parent that the attributes ask
// for. The dirty flag is left set here, because updateMatrices still reads it to mark the children
// and clears it when it leaves the instance.
void cGUIInstNull::calcWorldMatrix(const VxMatrix& p) {
    if (!(mFlags & FLAG_MATRIX_DIRTY)) return;
    const bool is2D = !(mFlags & FLAG_3D);
    VxMatrix local = matrixFromEuler(VxVector4{mRotation[0], mRotation[1], mRotation[2], 0.0f},
                                     VxVector4{mPos[0], mPos[1], mPos[2], 1.0f});
    for (u32 c = 0; c < 3; ++c) local.m[3][c] = mPos[c];
    local.m[3][3] = 1.0f;

    VxMatrix ref = vxIdentity();
    if (mAttr & ATTR_REF_POSITION) {
        const u32 k = getAttrBits(8, 4);
        // Alignments past the unit's nine anchors place like no alignment.
        if (is2D && k >= 1 && k <= 9 && mpGUI) {
            const uGUI::Pair& a = mpGUI->getAnchor(k);
            ref.m[3][0] = a.x;
            ref.m[3][1] = a.y;
            ref.m[3][2] = 0.0f;
        } else {
            for (u32 c = 0; c < 3; ++c) ref.m[3][c] = p.m[3][c];
        }
    }
    f32 s[3];
    for (u32 r = 0; r < 3; ++r) s[r] = rowLength4(p.m[r]);
    if (mAttr & ATTR_REF_ROTATION)
        for (u32 r = 0; r < 3; ++r) {
            // A collapsed axis has no direction to recover, and dividing by its length could give
            // infinities or NaN, so it is copied undivided.
            const bool keep = std::fabs(s[r]) < kVxEpsilon;
            for (u32 c = 0; c < 4; ++c) ref.m[r][c] = keep ? p.m[r][c] : p.m[r][c] / s[r];
        }
    f32 fx = 1.0f, fy = 1.0f;
    if (is2D) {
        // The parent's own resolution factor is not inherited twice.
        f32 hx, hy;
        // The inherited index is the one in effect above this instance. A parent of scale 1 and
        // factor 2 has axes of length 2; dividing gives 1 back, and an effective factor of 2 here
        // then yields 2 instead of 4. A zero factor is skipped to avoid the division.
        resolutionFactor(getInheritedResolutionAdjust(), &hx, &hy);
        if (hx != 0.0f) s[0] /= hx;
        if (hy != 0.0f) s[1] /= hy;
        resolutionFactor(getEffectiveResolutionAdjust(), &fx, &fy);
    }
    for (u32 a = 0; a < 3; ++a) {
        // Bit 1 of the mode scales the axis by the parent, bit 0 the position. With a parent
        // length of 2, scale 3 and position 10, mode 1 gives 3 and 20, mode 2 gives 6 and 10, mode
        // 3 gives 6 and 20.
        const u32 mode = getAttrBits(26 + 2 * a, 2);
        const f32 axisScale = mScale[a] * ((mode & 2) ? s[a] : 1.0f);
        for (u32 c = 0; c < 4; ++c) local.m[a][c] *= axisScale;
        if (mode & 1) local.m[3][a] *= s[a];
    }
    if (is2D) {
        // The offset takes the factor before ref is applied, so the parent's position or the
        // anchor, which ref adds, is not scaled by it.
        local.m[3][0] *= fx;
        local.m[3][1] *= fy;
    }
    mWorldMatrix = vxMul(local, ref);
    if (is2D)
        for (u32 c = 0; c < 4; ++c) {
            mWorldMatrix.m[0][c] *= fx;
            mWorldMatrix.m[1][c] *= fy;
        }
}

// The index must be stored before it is passed on, as the effective value is read back from mAttr.
// Setting 0 gives up the own index, and the subtree then receives the inherited one.
void cGUIInstNull::setResolutionAdjust(u32 n) {
    if ((n & 0xF) == getOwnResolutionAdjust()) return;
    mFlags |= FLAG_MATRIX_DIRTY;
    storeAttr(16, 4, n);
    propagateResolutionAdjust(this, getEffectiveResolutionAdjust());
}

// Sets no dirty flag: setResolutionAdjust marks the instance where the change starts, and
// updateMatrices hands that mark down to the children.
void cGUIInstNull::setInheritedResolutionAdjust(u32 n) { storeAttr(20, 4, n); }

void cGUIInstNull::beginDraw(nGUI::Draw* context) {
    mOpened = 0;
    switch (getAttrBits(12, 4)) {
        case 0: {
            const bool plain = mColorScale[0] == 1.0f && mColorScale[1] == 1.0f && mColorScale[2] == 1.0f &&
                mColorScale[3] == 1.0f && mAmbientColor == 0;
            if (plain) break;
            f32 add[4];
            for (u32 i = 0; i < 4; ++i) add[i] = static_cast<f32>((mAmbientColor >> (8 * i)) & 0xFF) * 0.003921569f;
            context->pushColor(mColorScale, add);
            mOpened = 1;
            break;
        }
        case 1:
            context->setSaturation(true, mColorScale[3]);
            mOpened = 2;
            break;
        default: break;
    }
}

void cGUIInstNull::endDraw(nGUI::Draw* context) {
    // What was opened is closed, whatever the properties say by now.
    if (mOpened == 1) context->popColor();
    if (mOpened == 2) context->setSaturation(false, 0.0f);
    mOpened = 0;
}

void cGUIInstNull::draw(nGUI::Draw* context) {
    const bool changed = context->setDrawPass(getAttrBits(0, 4));
    if (!(mFlags & FLAG_3D) && changed && context->mTargetSet == nGUI::Draw::SET_2D && mpGUI && context->mpDraw) {
        // The low five bits of the sort word are kept. Priority fills the 20 bits above them and
        // the layer the 7 on top, so layer 1 with priority 3 gives 0x2000060. A priority of 2^20
        // or more would carry into the layer.
        const u32 key = ((mpGUI->getScreenLayer() << 20) + mpGUI->getPriority()) << 5;
        context->mpDraw->mSortWord = (context->mpDraw->mSortWord & 0x1F) | key;
    }
    context->setDepthState(getAttrBits(4, 4));
}

// A null camera is answered before the mode is checked, so any mode then yields the unit's matrix
// and true. Otherwise the result keeps the instance's position and axis lengths under the unit's
// matrix and replaces the directions of the axes.
bool cGUIInstNull::calcBillboardMatrix(VxMatrix* out, u32 mode, const VxMatrix* camera) {
    const VxMatrix o = getUnitMatrix();
    if (!camera) {
        *out = o;
        return true;
    }
    if (mode != 1 && mode != 2) return false;
    f32 l[3];
    for (u32 r = 0; r < 3; ++r) {
        f32 v[4];
        rowTimes(mWorldMatrix.m[r], o, v);
        l[r] = rowLength4(v);
    }
    f32 t[4];
    rowTimes(mWorldMatrix.m[3], o, t);
    if (mode == 1) {
        for (u32 r = 0; r < 3; ++r) {
            for (u32 c = 0; c < 3; ++c) out->m[r][c] = camera->m[r][c] * l[r];
            out->m[r][3] = 0.0f;
        }
    } else {
        const f32 bx = camera->m[2][0], bz = camera->m[2][2];
        const f32 len = std::sqrt(bx * bx + bz * bz);
        // Looking straight up or down gives no horizontal direction: the
        // last one stays.
        if (len >= kVxEpsilon && std::isfinite(len)) {
            mFacing[0] = bx / len;
            mFacing[1] = bz / len;
        }
        const f32 hx = mFacing[0], hz = mFacing[1];
        // As (hx, hz) has length 1, the rows stay perpendicular and keep their lengths. Facing (0,
        // 1) gives the plain axes; facing (1, 0) turns X to (0, 0, -1) and Z to (1, 0, 0), each
        // times its length.
        const f32 rows[3][4] = {
            {l[0] * hz, 0.0f, -l[0] * hx, 0.0f}, {0.0f, l[1], 0.0f, 0.0f}, {l[2] * hx, 0.0f, l[2] * hz, 0.0f}};
        std::memcpy(out->m, rows, sizeof(rows));
    }
    std::memcpy(out->m[3], t, sizeof(t));
    return true;
}

// ---- cGUIInstScissorMask ----

void cGUIInstScissorMask::registerProperties(VxPropertyList* list) {
    cGUIInstNull::registerProperties(list);
    using S = cGUIInstScissorMask;
    list->addAccessor<VX_TYPE_BOOL, &S::getEnable, &S::setEnable>(this, "Enable");
    list->addAccessor<VX_TYPE_SIZE, &S::getSize, &S::setSize>(this, "Size");
}

// The size does not enter the matrix, so a change marks just the rectangle, which the next
// calcWorldMatrix rebuilds.
void cGUIInstScissorMask::setSize(const SizeValue& v) {
    if (v.w == mSize[0] && v.h == mSize[1]) return;
    mSize[0] = v.w;
    mSize[1] = v.h;
    mScissorFlags |= SCISSOR_RECT_DIRTY;
}

void cGUIInstScissorMask::calcWorldMatrix(const VxMatrix& parent) {
    const bool wasDirty = (mFlags & FLAG_MATRIX_DIRTY) != 0;
    cGUIInstNull::calcWorldMatrix(parent);
    if (wasDirty || (mScissorFlags & SCISSOR_RECT_DIRTY)) {
        calcScreenRect(mRect);
        mScissorFlags &= ~SCISSOR_RECT_DIRTY;
    }
}

// Takes the upright box around the four transformed corners, so a rotated mask covers more than
// its own area. Size 128 by 128 at (10, 20), unscaled and unrotated, gives (10, 20, 138, 148).
void cGUIInstScissorMask::calcScreenRect(s32 (&out)[4]) const {
    const f32 w = static_cast<f32>(mSize[0]), h = static_cast<f32>(mSize[1]);
    const f32 corners[4][2] = {{0.0f, 0.0f}, {0.0f, h}, {w, h}, {w, 0.0f}};
    const VxMatrix& m = mWorldMatrix;
    for (u32 i = 0; i < 4; ++i) {
        const f32 x = corners[i][0], y = corners[i][1];
        const s32 px = truncToInt(x * m.m[0][0] + y * m.m[1][0] + m.m[3][0]);
        const s32 py = truncToInt(x * m.m[0][1] + y * m.m[1][1] + m.m[3][1]);
        if (i == 0 || px < out[0]) out[0] = px;
        if (i == 0 || py < out[1]) out[1] = py;
        if (i == 0 || px > out[2]) out[2] = px;
        if (i == 0 || py > out[3]) out[3] = py;
    }
}

void cGUIInstScissorMask::beginDraw(nGUI::Draw* context) {
    if (!(mScissorFlags & SCISSOR_ENABLE)) return;
    const bool outer = (context->mFlags & nGUI::Draw::FLAG_SCISSOR) != 0;
    mScissorFlags = outer ? (mScissorFlags | SCISSOR_SAVED) : (mScissorFlags & ~SCISSOR_SAVED);
    context->mFlags |= nGUI::Draw::FLAG_SCISSOR;
    std::memcpy(mSavedRect, context->mLocalScissor, sizeof(mSavedRect));
    s32 r[4];
    std::memcpy(r, mRect, sizeof(r));
    const bool savedArea = mSavedRect[2] != mSavedRect[0] && mSavedRect[3] != mSavedRect[1];
    if (savedArea) {
        // Intersects with the enclosing rectangle: (50, 50, 150, 150) inside (0, 0, 100, 100)
        // gives (50, 50, 100, 100).
        r[0] = r[0] > mSavedRect[0] ? r[0] : mSavedRect[0];
        r[1] = r[1] > mSavedRect[1] ? r[1] : mSavedRect[1];
        r[2] = r[2] < mSavedRect[2] ? r[2] : mSavedRect[2];
        r[3] = r[3] < mSavedRect[3] ? r[3] : mSavedRect[3];
        if (r[0] > r[2]) r[0] = r[2] = 0;
        if (r[1] > r[3]) r[1] = r[3] = 0;
    }
    context->setScissorRect(r);
}

void cGUIInstScissorMask::endDraw(nGUI::Draw* context) {
    if (!(mScissorFlags & SCISSOR_ENABLE)) return;
    if (mScissorFlags & SCISSOR_SAVED)
        context->mFlags |= nGUI::Draw::FLAG_SCISSOR;
    else
        context->mFlags &= ~nGUI::Draw::FLAG_SCISSOR;
    context->setScissorRect(mSavedRect);
}

bool cGUIInstScissorMask::hitTest(const VxVector4& point, f32 scale, const nGUI::Ray*, const VxMatrix*) {
    if (mFlags & FLAG_3D) return false;
    s32 rect[4];
    calcScreenRect(rect);
    // The edges are widened to 64 bits, because corners clamped near the ends of s32 could
    // overflow once the margin is applied.
    s64 r[4] = {rect[0], rect[1], rect[2], rect[3]};
    if (scale != 1.0f) {
        const f32 h = static_cast<f32>(r[3] - r[1]), w = static_cast<f32>(r[2] - r[0]);
        // Half of the growth goes to each side: a height of 100 at scale 1.5 gains 25 above and
        // below. A scale under 1 gives a negative margin and shrinks the rectangle.
        const s64 ey = truncToInt((h * scale - h) * 0.5f);
        const s64 ex = truncToInt((w * scale - w) * 0.5f);
        r[1] -= ey;
        r[3] += ey;
        r[0] -= ex;
        r[2] += ex;
    }
    const s64 px = truncToInt(point.x), py = truncToInt(point.y);
    return r[0] <= px && px <= r[2] && r[1] <= py && py <= r[3];
}
