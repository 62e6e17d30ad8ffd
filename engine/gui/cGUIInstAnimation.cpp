/*
 * Builds a tree of GUI objects for one animation record, moves it through its frames and draws it
 * inside an instance. setAnimationId creates the tree and releaseTree removes it, so the methods
 * between test mpAnimRoot first. Time comes in through update: play adds the step to mFrame, the
 * instance's own frame count, and hands the same step to the tree. The two derived classes replace
 * update and let a GUI variable choose the frame, or the range or sequence to run. Drawing goes
 * through beginDraw, draw and endDraw, which test the same flags to open, apply and close masks.
 */
#include "engine/gui/cGUIInstAnimation.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/math/VxShapeOps.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(cGUIInstAnimation, cGUIInstNull, 0);
VX_DTI_DEFINE(cGUIInstAnimVariable, cGUIInstAnimation, 0);
VX_DTI_DEFINE(cGUIInstAnimControl, cGUIInstAnimVariable, 0);

namespace {

// Whether the animation's object records form one tree under entry 0 that
// stays inside the animation: every link lands on one of its own records,
// each record but the root is reached exactly once, the root has no
// sibling. The loader checks the links against the whole table; this
// checks them against the animation.
bool isSoundAnimation(const rGUI::Animation* anim) {
    const u32 n = anim->mObjectCount;
    const rGUI::Object* recs = anim->mpRoot;
    if (n == 0 || !recs || recs[0].mpNext) return false;
    std::vector<u8> seen(n, 0);
    // Entry 0 counts as reached from the start, so a link back to it is a second arrival and
    // fails.
    seen[0] = 1;
    u32 reached = 1;
    for (u32 i = 0; i < n; ++i) {
        for (const rGUI::Object* link : {recs[i].mpChild, recs[i].mpNext}) {
            if (!link) continue;
            // The range test comes before the subtraction, so k is a valid index into seen.
            if (link < recs || link >= recs + n) return false;
            const auto k = static_cast<size_t>(link - recs);
            if (seen[k]) return false;
            seen[k] = 1;
            ++reached;
        }
    }
    // With n = 3, a root whose child is record 1 and a record 1 whose sibling is record 2 give 1 +
    // 1 + 1 = 3. If no link named record 2, the sum would stay at 2 and the animation would be
    // refused.
    return reached == n;
}

// Gives back only the array of pointers; the objects it names are not deleted here.
void freeObjectTable(cGUIObject** objects) {
    if (!objects) return;
    if (VxAllocator* a = cGUIObject::DTI.getAllocator()) a->free(objects);
}

// The box around the eight transformed corners. The output is overwritten before the input is
// read, so the two must be different boxes. The limits start inverted, so the first corner sets
// both.
void transformBox(const nGUI::Box& in, const VxMatrix& m, nGUI::Box* out) {
    for (u32 c = 0; c < 3; ++c) {
        out->min[c] = 3.4028235e38f;
        out->max[c] = -3.4028235e38f;
    }
    out->min[3] = out->max[3] = 0.0f;
    // Bits 0, 1 and 2 of k pick max or min for x, y and z: k = 5 is (max x, min y, max z). A
    // rotation or a negative scale can make any corner the extreme one.
    for (u32 k = 0; k < 8; ++k) {
        const f32 p[3] = {(k & 1) ? in.max[0] : in.min[0], (k & 2) ? in.max[1] : in.min[1],
                          (k & 4) ? in.max[2] : in.min[2]};
        for (u32 c = 0; c < 3; ++c) {
            const f32 v = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
            if (v < out->min[c]) out->min[c] = v;
            if (v > out->max[c]) out->max[c] = v;
        }
    }
}

cGUIInstAnimControl::Range readRange(const u8* r) {
    cGUIInstAnimControl::Range out;
    out.mFlags = readLE32(r + 4);
    out.mValue = static_cast<s32>(readLE32(r + 8));
    out.mFirst = readLEF32(r + 12);
    out.mLast = readLEF32(r + 16);
    // The same four bytes as mFirst, read as an integer. Only the reading that fits the control's
    // mode has a meaning: range mode uses mFirst, sequence mode mSequence.
    out.mSequence = static_cast<s32>(readLE32(r + 12));
    return out;
}

}  // namespace

// ---- cGUIInstAnimation ----

cGUIInstAnimation::cGUIInstAnimation() { mFlags |= FLAG_ANIMATED; }

cGUIInstAnimation::~cGUIInstAnimation() { releaseTree(); }

void cGUIInstAnimation::registerProperties(VxPropertyList* list) {
    cGUIInstNull::registerProperties(list);
    using A = cGUIInstAnimation;
    // ResourceId stands before AnimationId: applied in this order to an instance without a tree,
    // the first only stores its number and the second builds from the right layout. SequenceId
    // needs the tree, since setSequence does nothing without one.
    list->addAccessor<VX_TYPE_U32, &A::getResourceIdProperty, &A::setResourceIdProperty>(this, "ResourceId");
    list->addAccessor<VX_TYPE_U32, &A::getAnimationIdProperty, &A::setAnimationIdProperty>(this, "AnimationId");
    list->addAccessor<VX_TYPE_U32, &A::getSequenceProperty, &A::setSequenceProperty>(this, "SequenceId");
    list->addMember<VX_TYPE_F32>(this, "Speed", &mSpeed);
    list->addAccessor<VX_TYPE_U32, &A::getMask, &A::setMask>(this, "Mask");
    list->addAccessor<VX_TYPE_BOOL, &A::isFoundation, &A::setFoundation>(this, "Foundation");
    list->addAccessor<VX_TYPE_U32, &A::getBillboard, &A::setBillboard>(this, "Billboard");
}

void cGUIInstAnimation::registerEventProperties(VxPropertyList* list) {
    list->addEvent<&cGUIInstAnimation::frameResetEvent>(this, "Frame Reset");
}

void cGUIInstAnimation::setBillboard(u32 v) {
    if ((v & 0xF) == getBillboard()) return;
    mAnimAttr = (mAnimAttr & ~0xF0u) | ((v & 0xF) << 4);
    // calcWorldMatrix hands the tree a different matrix for each kind of billboard mode, so a new
    // mode must force the objects' matrices to be computed again.
    mFlags |= FLAG_MATRIX_DIRTY;
}

void cGUIInstAnimation::releaseTree() {
    delete mpAnimRoot;
    // Both pointers are cleared, so a second call, such as the destructor's after unload, finds
    // nothing to free.
    mpAnimRoot = nullptr;
    freeObjectTable(mpObjects);
    mpObjects = nullptr;
}

void cGUIInstAnimation::reset() {
    cGUIInstNull::reset();
    // A negative frame makes the next play set mFrame to 0 instead of adding its step.
    mFrame = -1.0f;
    mStopFrame = -1.0f;
    if (mpAnimRoot) mpAnimRoot->resetAll();
}

void cGUIInstAnimation::unload() {
    mAnimationId = -1;
    releaseTree();
}

u32 cGUIInstAnimation::getSequenceFrameCount() const {
    if (!mpAnimRoot || !mpAnimRoot->mpCurSequence) return 0;
    return static_cast<const rGUI::Sequence*>(mpAnimRoot->mpCurSequence)->mFrames;
}

bool cGUIInstAnimation::isAnimationEnd() {
    if (!mpAnimRoot) return true;
    // Without a current sequence the limit is 0, so the animation counts as ended as soon as
    // mFrame is not negative; right after a reset (-1) it does not.
    const f32 limit = mStopFrame >= 0.0f ? mStopFrame : static_cast<f32>(getSequenceFrameCount());
    return mFrame >= limit;
}

s32 cGUIInstAnimation::getSequence() const {
    if (!mpAnimRoot) return 1;
    return static_cast<s32>(mpAnimRoot->getSequenceId());
}

void cGUIInstAnimation::setSequence(s32 n) {
    if (!mpAnimRoot || n == getSequence()) return;
    mpAnimRoot->setSequence(static_cast<u32>(n));
    mFrame = 0.0f;
}

void cGUIInstAnimation::setObjectFrame(cGUIObject* object, f32 f, bool force) {
    // Nested animation roots keep their own frame: their subtree is left.
    cGUIObject* o = object;
    // Walks children before siblings through the links, without recursion: for A with children B
    // and C, and D under B, the order is A, B, D, C. The climb stops at the starting object, so
    // its own siblings are not touched.
    while (o) {
        o->setFrame(f, force);
        // A nested root still gets the frame itself; only what hangs below it is skipped.
        const bool descend = o->mpChild && !o->isKindOf(&cGUIObjChildAnimationRoot::DTI);
        if (descend) {
            o = o->mpChild;
            continue;
        }
        while (o && o != object && !o->mpNext) o = o->mpParent;
        if (!o || o == object) break;
        o = o->mpNext;
    }
}

void cGUIInstAnimation::setFrame(f32 f, bool force) {
    // An equal frame returns even when force is set. playFromFrame has no such test, and it also
    // updates the tree and sets FLAG_PLAY.
    if (!mpAnimRoot || f == mFrame) return;
    mFrame = f;
    setObjectFrame(mpAnimRoot, f, force);
}

void cGUIInstAnimation::playFromFrame(f32 f, bool force) {
    if (!mpAnimRoot) return;
    mFrame = f;
    setObjectFrame(mpAnimRoot, f, force);
    mpAnimRoot->update(0.0f);
    mFlags |= FLAG_PLAY;
}

cGUIObjRoot* cGUIInstAnimation::createGUIAnimation(uGUI* unit, rGUI* layout, s32 n, cGUIObject*** outObjects) {
    *outObjects = nullptr;
    // A negative id, such as the -1 of an instance without an animation, would become a huge
    // unsigned number in the lookup.
    if (!layout || n < 0) return nullptr;
    const rGUI::Animation* anim = layout->findAnimation(static_cast<u32>(n));
    if (!anim || !isSoundAnimation(anim)) return nullptr;
    return cGUIObjRoot::createAnimation(unit, layout, static_cast<u32>(n), outObjects, 0);
}

void cGUIInstAnimation::setAnimationId(s32 n) {
    // The same id is tried again when there is no tree, for instance after a build that failed. On
    // a failure below, the id stays stored and the old tree is already gone.
    if (n == mAnimationId && mpAnimRoot) return;
    releaseTree();
    mAnimationId = n;
    if (n == -1) return;
    rGUI* source = mpLayout;
    // -1 means the instance's own layout. Any other id must name a referenced layout; if it is not
    // found or is not an rGUI, no tree is built.
    if (mResourceId != -1) {
        const rGUI::Ref* ref = mpLayout ? mpLayout->findChildLayout(static_cast<u32>(mResourceId)) : nullptr;
        source = ref && ref->mpResource ? ref->mpResource->as<rGUI>() : nullptr;
    }
    if (!source) return;
    mpAnimRoot = createGUIAnimation(mpGUI, source, n, &mpObjects);
    if (!mpAnimRoot) return;
    mpAnimRoot->setOwnerId(mId);
    mpAnimRoot->setInheritedResolutionAdjust(getEffectiveResolutionAdjust());
}

void cGUIInstAnimation::setResourceId(s32 id) {
    if (id == mResourceId) return;
    mResourceId = id;
    // Without a tree the new id waits for the next setAnimationId. With one, the same animation
    // number is looked up in the new layout.
    if (!mpAnimRoot) return;
    const s32 previous = mAnimationId;
    releaseTree();
    mAnimationId = -1;
    setAnimationId(previous);
}

void cGUIInstAnimation::play(f32 frames) {
    if (!mpAnimRoot) return;
    const f32 step = mSpeed * frames;
    if (mFrame < 0.0f)
        mFrame = 0.0f;
    else if (mFrame < kFrameLimit)
        mFrame += step;
    // The objects are put exactly on the stop frame, while mFrame keeps the overshoot: from 9 with
    // a step of 2 and a stop at 10, mFrame is 11 and the objects show 10. The stop frame is used
    // up, so a later play runs on.
    if (mStopFrame >= 0.0f && mFrame >= mStopFrame) {
        setObjectFrame(mpAnimRoot, mStopFrame, false);
        mpAnimRoot->update(0.0f);
        mFlags &= ~FLAG_PLAY;
        mStopFrame = -1.0f;
        return;
    }
    mpAnimRoot->update(step);
}

void cGUIInstAnimation::update(f32 frames) { play(frames); }

void cGUIInstAnimation::calcWorldMatrix(const VxMatrix& parent) {
    // Read before the base call, which may clear the flag.
    const bool dirty = (mFlags & FLAG_MATRIX_DIRTY) != 0;
    cGUIInstNull::calcWorldMatrix(parent);
    if (!mpAnimRoot) return;
    if (!dirty && !(mpAnimRoot->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING)) return;
    const bool is3D = (mFlags & FLAG_3D) != 0;
    const u32 billboard = getBillboard();
    if (is3D && billboard >= 3) return;
    // Modes 1 and 2 keep the tree in its own space; draw, hitTest and getBoundingBox each bring in
    // the facing matrix, which depends on the camera.
    if (is3D && billboard >= 1)
        mpAnimRoot->updateWorldMatrices(vxIdentity(), dirty);
    else
        mpAnimRoot->updateWorldMatrices(mWorldMatrix, dirty);
}

void cGUIInstAnimation::beginDraw(nGUI::Draw* context) {
    if (mFlags & FLAG_3D) {
        // The push has its pop in endDraw under the same tests, so FLAG_3D, the foundation bit and
        // FLAG_FIXED_STENCIL must not change in between.
        if (isFoundation() && !(context->mFlags & nGUI::Draw::FLAG_FIXED_STENCIL)) context->pushStencilMask(1);
        cGUIInstNull::beginDraw(context);
        return;
    }
    // A 2D mask takes the place of the base class's beginDraw, and endDraw leaves out the base
    // call in the same case.
    if (getMask() != 0) {
        mOpened = 0;
        context->beginMaskOfKind(getMask());
        return;
    }
    cGUIInstNull::beginDraw(context);
}

void cGUIInstAnimation::setSortDepth(nGUI::Draw* context, f32 depth) {
    // A NaN or a depth beyond the range clamps before it becomes an integer.
    s32 d = 0;
    if (depth >= 32767.0f)
        d = 32767;
    else if (depth > 0.0f)
        d = static_cast<s32>(depth);
    cDraw* draw = context->mpDraw;
    if (!draw) return;
    // The inverted depth fills the top 15 bits, so a greater depth gives a smaller key: 0 gives
    // 0xFFFE0000 and 32767 gives 0. The low five bits of the word are kept and bits 5 to 16 are
    // cleared.
    const u32 key = static_cast<u32>(32767 - d) << 17;
    draw->mSortWord = (draw->mSortWord & 0x1F) | key;
}

void cGUIInstAnimation::draw(nGUI::Draw* context) {
    const bool is3D = (mFlags & FLAG_3D) != 0;
    if (context->mFlags & nGUI::Draw::FLAG_VISIBLE) {
        cDraw* rec = context->mpDraw;
        const bool sorted = rec && context->mTargetSet == nGUI::Draw::SET_3D && mpGUI &&
            !(mpGUI->mFlags & uGUI::FLAG_MANUAL_3D_PRIORITY);
        // Takes the instance's position through m and then to view-space z, negated: a z of -50 is
        // a depth of 50. It reads rec without a test, so call it only when sorted is true.
        auto viewDepth = [&](const VxMatrix& m) {
            f32 p[4];
            const f32* t = mWorldMatrix.m[3];
            for (u32 c = 0; c < 4; ++c)
                p[c] = t[0] * m.m[0][c] + t[1] * m.m[1][c] + t[2] * m.m[2][c] + t[3] * m.m[3][c];
            const VxMatrix& v = *rec->getViewMatrix();
            return -(p[0] * v.m[0][2] + p[1] * v.m[1][2] + p[2] * v.m[2][2] + v.m[3][2]);
        };
        const u32 billboard = getBillboard();
        if (is3D && (billboard == 1 || billboard == 2)) {
            VxMatrix m = vxIdentity();
            calcBillboardMatrix(&m, billboard, rec ? rec->getInverseViewMatrix() : nullptr);
            context->setBillboardMatrix(m, billboard);
            if (sorted) setSortDepth(context, viewDepth(m));
        } else if (is3D && billboard == 0) {
            const VxMatrix unit = getUnitMatrix();
            // The unit matrix is written only when another kind was in use, so instances drawn one
            // after another with kind 0 share one write.
            if (context->mMatrixKind != 0) {
                context->mMatrixKind = 0;
                if (rec)
                    if (f32* block = rec->writeConstantBlock(nGUI::Draw::BLOCK_WORLD)) std::memcpy(block, &unit, 64);
            }
            if (sorted) setSortDepth(context, viewDepth(unit));
        } else if (!is3D && rec && context->mTargetSet == nGUI::Draw::SET_3D) {
            // FLAG_MANUAL_3D_PRIORITY has no effect on this case.
            setSortDepth(context, context->mDepthOffset + mWorldMatrix.m[3][2]);
        }
        if (mpAnimRoot) mpAnimRoot->draw(context);
    }
    // Stands outside the visibility test because beginDraw opened the mask without looking at
    // FLAG_VISIBLE.
    if (is3D && isFoundation()) {
        if (!(context->mFlags & nGUI::Draw::FLAG_FIXED_STENCIL)) context->applyStencilMask();
        context->setDepthState(1);
    } else if (!is3D && getMask() != 0) {
        context->endMaskShapeOfKind(getMask());
    }
}

void cGUIInstAnimation::endDraw(nGUI::Draw* context) {
    if (mFlags & FLAG_3D) {
        if (isFoundation()) {
            if (!(context->mFlags & nGUI::Draw::FLAG_FIXED_STENCIL)) context->popStencilMask();
            context->setDepthState(4);
        }
        cGUIInstNull::endDraw(context);
        return;
    }
    if (getMask() != 0) {
        context->endMaskOfKind(getMask());
        return;
    }
    cGUIInstNull::endDraw(context);
}

bool cGUIInstAnimation::hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray, const VxMatrix* camera) {
    if (!mpAnimRoot) return false;
    constexpr u32 kMiss = 0xFFFFFFFFu;
    if (!(mFlags & FLAG_3D)) return mpAnimRoot->pick(point, scale, nullptr) != kMiss;
    const u32 billboard = getBillboard();
    // In mode 0 the objects already carry the world matrix, so the ray is used as it is.
    if (billboard == 0) return mpAnimRoot->pick(point, scale, ray) != kMiss;
    if (billboard >= 3 || !ray) return false;
    VxMatrix m = vxIdentity();
    calcBillboardMatrix(&m, billboard, camera);
    VxMatrix inv;
    vxInverseOrIdentity(m, &inv);
    nGUI::Ray local;
    // The origin is moved as a point (w = 1) and the direction as a vector (w = 0), so the
    // translation acts on the origin alone. The direction is normalized again because a scale in
    // the matrix would change its length.
    local.origin = vxTransformPoint(VxVector4{ray->origin.x, ray->origin.y, ray->origin.z, 1.0f}, inv);
    local.origin.w = 0.0f;
    local.dir = vxNormalize3(vxTransformVector(VxVector4{ray->dir.x, ray->dir.y, ray->dir.z, 0.0f}, inv));
    return mpAnimRoot->pick(point, scale, &local) != kMiss;
}

void cGUIInstAnimation::onStop() {
    if (mpAnimRoot) mpAnimRoot->notifyHidden();
}

void cGUIInstAnimation::getBoundingBox(nGUI::Box* out, const VxMatrix* camera) {
    if (!out) return;
    if (!mpAnimRoot) {
        std::memset(out, 0, sizeof(*out));
        return;
    }
    // The 2D objects were given mWorldMatrix in calcWorldMatrix, so their bounds need no further
    // transform.
    if (!(mFlags & FLAG_3D)) {
        mpAnimRoot->getTreeBounds(out);
        return;
    }
    nGUI::Box local;
    mpAnimRoot->getTreeBounds(&local);
    // Billboards by their facing; every other mode by the unit's matrix.
    VxMatrix m = getUnitMatrix();
    const u32 billboard = getBillboard();
    if (billboard == 1 || billboard == 2) calcBillboardMatrix(&m, billboard, camera);
    transformBox(local, m, out);
}

void cGUIInstAnimation::setResolutionAdjust(u32 n) {
    // The base stores the setting first, because the effective value passed to the tree is worked
    // out from it.
    cGUIInstNull::setResolutionAdjust(n);
    if (mpAnimRoot) mpAnimRoot->setInheritedResolutionAdjust(getEffectiveResolutionAdjust());
}

void cGUIInstAnimation::setInheritedResolutionAdjust(u32 n) {
    if ((n & 0xF) == getInheritedResolutionAdjust()) return;
    cGUIInstNull::setInheritedResolutionAdjust(n);
    if (mpAnimRoot) mpAnimRoot->setInheritedResolutionAdjust(getEffectiveResolutionAdjust());
}

void cGUIInstAnimation::resetFrame() {
    if (!mpAnimRoot || mFrame == 0.0f) return;
    mFrame = 0.0f;
    setObjectFrame(mpAnimRoot, 0.0f, false);
}

// ---- cGUIInstAnimVariable ----

void cGUIInstAnimVariable::registerProperties(VxPropertyList* list) {
    cGUIInstAnimation::registerProperties(list);
    using V = cGUIInstAnimVariable;
    list->addAccessor<VX_TYPE_U32, &V::getVariableProperty, &V::setVariableProperty>(this, "Variable");
}

void cGUIInstAnimVariable::setVariableId(s32 id) {
    mVariableId = id;
    // Cleared first, so an instance without a unit does not keep the variable of its former id.
    mpVariable = nullptr;
    if (mpGUI) mpVariable = mpGUI->findVariableById(static_cast<u32>(id));
}

s32 cGUIInstAnimVariable::variableInt() const { return mpVariable ? mpVariable->getIntValue() : 0; }

f32 cGUIInstAnimVariable::variableFloat() const {
    if (const auto* vi = mpVariable ? mpVariable->as<cGUIVarInt>() : nullptr) return static_cast<f32>(vi->mValue);
    if (const auto* vf = mpVariable ? mpVariable->as<cGUIVarFloat>() : nullptr) return vf->mValue;
    return 0.0f;
}

void cGUIInstAnimVariable::update(f32) {
    if (!mpAnimRoot || !mpVariable) return;
    f32 v = variableFloat();
    // Written as a negated test so that a NaN also becomes 0.
    if (!(v > 0.0f)) v = 0.0f;
    // After a reset mFrame is -1, which no clamped value equals, so the first update always
    // applies the frame.
    if (v == mFrame) return;
    mFrame = v;
    setObjectFrame(mpAnimRoot, v, false);
    mpAnimRoot->update(0.0f);
}

// ---- cGUIInstAnimControl ----

void cGUIInstAnimControl::registerProperties(VxPropertyList* list) {
    cGUIInstAnimVariable::registerProperties(list);
    using C = cGUIInstAnimControl;
    list->addAccessor<VX_TYPE_BOOL, &C::getUseSequence, &C::setUseSequence>(this, "UseSequence");
}

void cGUIInstAnimControl::reset() {
    cGUIInstAnimVariable::reset();
    // Any value but -1 now starts its range at the next update; a variable that holds -1 does so
    // only when isChanged reports it.
    mLastValue = -1;
}

void cGUIInstAnimControl::setLayoutParam(const u8* data, u32 size) {
    mRangeNum = 0;
    mpTable = nullptr;
    mpCurRange = nullptr;
    if (!data || size < 4) return;
    const u32 count = readLE32(data);
    // The product is taken in 64 bits: a count of 214748365 times 20 would wrap to 4 in 32 bits
    // and pass for a small block. Two records need a size of at least 44.
    if (static_cast<u64>(count) * kRangeSize > size - 4) return;
    mRangeNum = count;
    // Points into the caller's block without copying it, so the block must stay in memory while
    // the control uses it.
    mpTable = count ? data + 4 : nullptr;
}

// Copies from this control into the other one, which then reads the same block; its current range
// is left as it was.
void cGUIInstAnimControl::copyLayoutParam(cGUIInstance* other) {
    auto* c = other ? other->as<cGUIInstAnimControl>() : nullptr;
    if (!c) return;
    c->mRangeNum = mRangeNum;
    c->mpTable = mpTable;
}

const u8* cGUIInstAnimControl::findRange(s32 value) const {
    // The first record with the value wins; later duplicates are not reached.
    for (u32 i = 0; mpTable && i < mRangeNum; ++i)
        if (static_cast<s32>(readLE32(mpTable + kRangeSize * i + 8)) == value) return mpTable + kRangeSize * i;
    return nullptr;
}

void cGUIInstAnimControl::startRange(const Range& r) {
    const f32 start = (r.mFlags & RANGE_REVERSE) ? r.mLast : r.mFirst;
    if (mpAnimRoot) {
        mFrame = start;
        setObjectFrame(mpAnimRoot, start, false);
        mpAnimRoot->update(0.0f);
        mFlags |= FLAG_PLAY;
    }
    // mPosition decides when a range ends or wraps. It may run past the last frame, and it is set
    // even without a tree.
    mPosition = start;
}

void cGUIInstAnimControl::restartRange() {
    // A range that played to its end has cleared mpCurRange, so it is looked up again by the last
    // value.
    if (!mpCurRange) mpCurRange = findRange(mLastValue);
    if (!mpCurRange) return;
    startRange(readRange(mpCurRange));
}

void cGUIInstAnimControl::update(f32 frames) {
    if (!mpVariable) return;
    // The value is read as an integer whatever the variable's class.
    const s32 value = variableInt();
    bool started = false;
    // isChanged can restart the range even if the value is the same as before. The step is then
    // set to 0, so the starting frame is shown before time moves on.
    if (mpVariable->isChanged() || value != mLastValue) {
        mLastValue = value;
        mpCurRange = findRange(value);
        frames = 0.0f;
        started = true;
    }
    if (mUseSequence == 1)
        updateSequence(frames, started);
    else
        updateRange(frames, started);
}

void cGUIInstAnimControl::updateRange(f32 frames, bool started) {
    if (started && mpCurRange) startRange(readRange(mpCurRange));
    if (!mpCurRange) {
        play(0.0f);
        return;
    }
    const Range r = readRange(mpCurRange);
    const bool loop = (r.mFlags & RANGE_LOOP) != 0;
    // A range of one frame does not move, so with RANGE_LOOP it holds its frame and never reaches
    // the wrap.
    const f32 d = r.mFirst == r.mLast ? 0.0f : mSpeed * frames;
    if (!(r.mFlags & RANGE_REVERSE)) {
        mPosition += d;
        if (mPosition < r.mLast) {
            play(frames);
            return;
        }
        // A loop holds its last frame for a full frame before it wraps. For 10 to 20 at speed 1, a
        // position of 20.5 stays on 20; the next one, 21.5, is past 21, so the range restarts at
        // 10 and plays the remaining 0.5, giving 10.5.
        play(r.mLast - mFrame);
        if (!loop) {
            // isAnimationEnd reads this null as the end.
            mpCurRange = nullptr;
        } else if (mPosition >= r.mLast + 1.0f) {
            setFrame(r.mFirst, false);
            play(0.0f);
            play(mPosition - (r.mLast + 1.0f));
            mPosition = mFrame;
        }
        return;
    }
    // The mirror case wraps a whole frame below mFirst: for 10 to 20 at speed 1, a position of 8.5
    // restarts at 20 and plays 8.5 - 9 = -0.5, giving 19.5.
    mPosition -= d;
    if (mPosition > r.mFirst) {
        play(-frames);
        return;
    }
    play(r.mFirst - mFrame);
    if (!loop) {
        mpCurRange = nullptr;
    } else if (mPosition <= r.mFirst - 1.0f) {
        setFrame(r.mLast, false);
        play(0.0f);
        play(mPosition - (r.mFirst - 1.0f));
        mPosition = mFrame;
    }
}

void cGUIInstAnimControl::updateSequence(f32 frames, bool started) {
    if (!mpAnimRoot) return;
    const Range* rec = nullptr;
    Range r{};
    if (mpCurRange) {
        r = readRange(mpCurRange);
        rec = &r;
    }
    if (started && rec) {
        if (rec->mSequence != getSequence()) {
            mpAnimRoot->setSequence(static_cast<u32>(rec->mSequence));
            mFrame = 0.0f;
        }
        mPosition = 0.0f;
        // Comes after the change of sequence, because the frame count to start from must be that
        // of the new one.
        if (rec->mFlags & RANGE_REVERSE) {
            const f32 n = static_cast<f32>(getSequenceFrameCount());
            playFromFrame(n, false);
            mPosition = n;
        }
    }
    if (!mpAnimRoot->mpCurSequence || getSequence() == -1) {
        play(0.0f);
        return;
    }
    const f32 n = static_cast<f32>(getSequenceFrameCount());
    const bool loop = rec && (rec->mFlags & RANGE_LOOP);
    if (rec && (rec->mFlags & RANGE_REVERSE)) {
        mPosition -= mSpeed * frames;
        if (mPosition > 0.0f) {
            play(-frames);
            return;
        }
        play(-mFrame);
        if (!loop) {
            mpCurRange = nullptr;
            // Unlike range mode, the end also asks the tree for sequence -1, the number that
            // stands for none; the test above then only plays steps of 0.
            cGUIInstAnimation::setSequence(-1);
            return;
        }
        // With 30 frames at speed 1, a position of -1.25 restarts at 30 and plays -0.25, giving
        // 29.75.
        if (mPosition <= -1.0f) {
            setFrame(n, false);
            play(0.0f);
            play(mPosition + 1.0f);
            mPosition = mFrame;
        }
        return;
    }
    mPosition += mSpeed * frames;
    if (mPosition < n) {
        play(frames);
        return;
    }
    play(n - mFrame);
    if (!loop) {
        mpCurRange = nullptr;
        cGUIInstAnimation::setSequence(-1);
        return;
    }
    // With 30 frames at speed 1, frame 30 is held until the position reaches 31; 31.5 then
    // restarts at 0 and plays 0.5.
    if (mPosition >= n + 1.0f) {
        setFrame(0.0f, false);
        play(0.0f);
        play(mPosition - (n + 1.0f));
        // The position takes over the frame really reached, so the two start the next round equal.
        mPosition = mFrame;
    }
}
