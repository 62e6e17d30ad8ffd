/*
 * Keeps what grass drawing shares: index lists for blades and quads, fade and level-of-detail
 * settings, the lists of grass units and marks, and the point map's two textures. The constructor
 * builds the buffers and then offers the object as the global instance; the destructor undoes
 * both. For a draw, the marks touching its box are picked by priority, sorted into points and
 * lines, and written to a constant block along with the choice of shader functions. The grass
 * list, buffers and point map are changed under the system lock.
 */
#include "engine/world/sGrass.h"

#include <cmath>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/cUnit.h"
#include "engine/world/uGrassMark.h"

VX_DTI_DEFINE(sGrass, cSystem, 0);

std::atomic<sGrass*> sGrass::sInstance{nullptr};

namespace {
constexpr u32 kTargetFormat = 7;  // four 8-bit channels
constexpr u32 kDepthFormat = 15;  // 24-bit depth, 8-bit stencil

// count blades of a pattern, each index plus stride x blade, kept to 16
// bits: a draw addresses at most 65536 vertices, so blades past that reach
// wrap around unused.
template <size_t N>
void fillPattern(u16* out, u32 count, const u16 (&pattern)[N], u32 stride) {
    // With a stride of 8, blade 2 turns the pattern 1, 0, 3 into 17, 16, 19.
    for (u32 b = 0; b < count; ++b)
        for (size_t i = 0; i < N; ++i) *out++ = static_cast<u16>(pattern[i] + stride * b);
}

template <class F>
nDraw::IndexBuffer* makeIndices(u32 count, F fill) {
    // The count is in indices, not blades, and fill must write exactly that many. The vector ends
    // with this function, so the buffer has to take the contents while it is constructed.
    std::vector<u16> indices(count);
    fill(indices.data());
    return new nDraw::IndexBuffer(count * 2, nDraw::Buffer::USAGE_STATIC, indices.data());
}

template <class T>
void dropBuffer(T*& buffer) {
    if (buffer) buffer->release();
    buffer = nullptr;
}

void bindIndices(cDraw* draw, nDraw::IndexBuffer* indices) {
    if (!draw) return;
    cDraw::State& state = draw->editState();
    // Rebinding the same buffer returns early and leaves the change flag alone. Null is accepted
    // and unbinds.
    if (state.unitVertices.indexBuffer == indices) return;
    state.unitVertices.indexBuffer = indices;
    state.unitVerticesChanged = true;
    if (indices) indices->markUsed();
}

bool boxesTouch(const VxVector4& amin, const VxVector4& amax, const VxVector4& bmin, const VxVector4& bmax) {
    // Boxes that share only a face count as touching: one ending at x = 5 meets one starting at x
    // = 5.
    return amin.x <= bmax.x && bmin.x <= amax.x && amin.y <= bmax.y && bmin.y <= amax.y && amin.z <= bmax.z &&
        bmin.z <= amax.z;
}
}  // namespace

// ---------------------------------------------------------------- index lists

void sGrass::fillBlade18(u16* out) {
    // Six triangles over the eight vertices of a blade. Neighbours run along their shared edge in
    // opposite directions (0 to 3, then 3 to 0), which keeps one winding for the whole blade; keep
    // that when editing the list.
    static constexpr u16 k[] = {1, 0, 3, 0, 2, 3, 4, 3, 2, 3, 4, 5, 5, 4, 7, 4, 6, 7};
    fillPattern(out, kBlades18, k, 8);
}
void sGrass::fillBlade12(u16* out) {
    // The coarser lists use the same eight vertices and the same stride, so the vertex numbering
    // does not depend on the detail. This one leaves out vertices 2 and 3, the six-index one 2 to
    // 5.
    static constexpr u16 k[] = {1, 0, 5, 0, 4, 5, 5, 4, 7, 4, 6, 7};
    fillPattern(out, kBlades12, k, 8);
}
void sGrass::fillBlade6(u16* out) {
    static constexpr u16 k[] = {1, 0, 7, 0, 6, 7};
    fillPattern(out, kBlades6, k, 8);
}
void sGrass::fillBladePoints(u16* out) {
    // One index for each blade, its first vertex: 0, 8, 16 and so on.
    static constexpr u16 k[] = {0};
    fillPattern(out, kBlades18, k, 8);
}
void sGrass::fillQuad6(u16* out) {
    static constexpr u16 k[] = {1, 0, 3, 0, 2, 3};
    fillPattern(out, kQuads, k, 4);
}
void sGrass::fillQuadPoints(u16* out) {
    static constexpr u16 k[] = {0};
    fillPattern(out, kQuads, k, 4);
}

// ---------------------------------------------------------------- life

sGrass::sGrass() {
    // The first key is (0, 0) and all the others lie together at (1, 1).
    for (u32 i = 0; i < VxHermiteCurve::kKeys; ++i) {
        mFadeCurve.mX[i] = i == 0 ? 0.0f : 1.0f;
        mFadeCurve.mY[i] = i == 0 ? 0.0f : 1.0f;
    }
    for (VxMatrix& m : mPointMapMatrices) m = vxIdentity();
    // The buffers are made before the object is published, so whoever finds it through the
    // instance pointer finds them too. The exchange succeeds only while no instance is set; a
    // later object leaves the first in place.
    createSharedBuffers();
    sGrass* none = nullptr;
    sInstance.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

sGrass::~sGrass() {
    releaseSharedBuffers();
    mGrassArray.resize(0);
    mMarkArray.resize(0);
    // Clears the pointer only if it names this object. A local copy is needed because a failed
    // exchange overwrites the expected value.
    sGrass* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sGrass::createSharedBuffers() {
    VxSystemLock::Guard hold(getLock());
    mpIndexBlade18 = makeIndices(kBlades18 * 18, &fillBlade18);
    mpIndexBlade12 = makeIndices(kBlades12 * 12, &fillBlade12);
    mpIndexBlade6 = makeIndices(kBlades6 * 6, &fillBlade6);
    mpIndexBladePoint = makeIndices(kBlades18, &fillBladePoints);
    mpIndexQuad6 = makeIndices(kQuads * 6, &fillQuad6);
    mpIndexQuadPoint = makeIndices(kQuads, &fillQuadPoints);
    static constexpr f32 kCorners[4] = {0.0f, 1.0f, 2.0f, 3.0f};
    mpVertexCorner = new nDraw::VertexBuffer(sizeof kCorners, nDraw::Buffer::USAGE_STATIC, kCorners);
}

void sGrass::releaseSharedBuffers() {
    VxSystemLock::Guard hold(getLock());
    dropBuffer(mpIndexQuad6);
    dropBuffer(mpIndexQuadPoint);
    dropBuffer(mpIndexBlade18);
    dropBuffer(mpIndexBlade12);
    dropBuffer(mpIndexBlade6);
    dropBuffer(mpIndexBladePoint);
    dropBuffer(mpVertexCorner);
}

void sGrass::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mFadeBeginDistance", &mFadeBeginDistance);
    list->addMember<VX_TYPE_F32>(this, "mFadeEndDistance", &mFadeEndDistance);
    list->addMember<VX_TYPE_BOOL>(this, "mForcedFade", &mForcedFade);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mFadeCurve", &mFadeCurve);
    list->addMember<VX_TYPE_BOOL>(this, "mForcedFadeCurve", &mForcedFadeCurve);
    list->addMember<VX_TYPE_F32>(this, "mVisiblePercent", &mVisiblePercent);
    list->addMember<VX_TYPE_BOOL>(this, "mForcedVisiblePercent", &mForcedVisiblePercent);
    list->addMember<VX_TYPE_BOOL>(this, "mMoreSmoothFade", &mMoreSmoothFade);
    list->addMember<VX_TYPE_F32>(this, "mLODBeginDistance", &mLODBeginDistance);
    list->addMember<VX_TYPE_F32>(this, "mLODEndDistance", &mLODEndDistance);
    list->addMember<VX_TYPE_U32>(this, "mLOD", &mLOD);
    list->addMember<VX_TYPE_BOOL>(this, "mResourceOverrideVisiblePercent", &mResourceOverrideVisiblePercent);
    list->addMember<VX_TYPE_F32>(this, "mResourceVisiblePercent", &mResourceVisiblePercent);
    list->addMember<VX_TYPE_BOOL>(this, "mResourceOverrideClusterSize", &mResourceOverrideClusterSize);
    list->addMember<VX_TYPE_F32>(this, "mResourceClusterSize", &mResourceClusterSize);
    list->addMember<VX_TYPE_BOOL>(this, "mUseAlphaToCoverage", &mUseAlphaToCoverage);
    list->addMember<VX_TYPE_U32>(this, "mWindMask", &mWindMask);
    list->addMember<VX_TYPE_F32>(this, "mLightMaskMargine", &mLightMaskMargine);
    list->addMember<VX_TYPE_F32>(this, "mLightMaskBlendFactor", &mLightMaskBlendFactor);
    // The target exists only while the point map is acquired, so it is shown but neither edited
    // nor saved.
    list->addAccessor<VX_TYPE_CLASSREF, &sGrass::getTargetProperty>(
        this, "mpTarget", VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE | VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_BOOL>(this, "mNoCulling", &mNoCulling);
    list->addMember<VX_TYPE_STRING>(this, "mOutputPath", &mOutputPath);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSBCOffset", &mSBCOffset);
}

// ---------------------------------------------------------------- lists

void sGrass::addGrass(cUnit* unit) {
    VxSystemLock::Guard hold(getLock());
    mGrassArray.push(unit);
}

void sGrass::removeGrass(cUnit* unit) {
    VxSystemLock::Guard hold(getLock());
    mGrassArray.remove(unit);
}

cUnit* sGrass::getGrass(u32 i) const { return static_cast<cUnit*>(mGrassArray.get(i)); }

void sGrass::addMark(uGrassMark* mark) {
    // When the list is full, the mark at the front is killed and erased to make room, so a new
    // mark is always accepted.
    if (mMarkArray.getLength() >= kMaxMarks) {
        VxObject* oldest = mMarkArray.get(0);
        if (oldest && oldest->isKindOf(&cUnit::DTI)) static_cast<cUnit*>(oldest)->kill();
        mMarkArray.erase(0);
    }
    mMarkArray.push(mark);
}

void sGrass::removeMark(uGrassMark* mark) { mMarkArray.remove(mark); }

uGrassMark* sGrass::getMark(u32 i) const { return static_cast<uGrassMark*>(mMarkArray.get(i)); }

// ---------------------------------------------------------------- point map

void sGrass::acquirePointMap() {
    VxSystemLock::Guard hold(getLock());
    const u32 size = mPointMapSize;
    // The reference count doubles as the number of users: the first caller creates the texture,
    // later ones add a reference. Each acquire needs one releasePointMap.
    if (mpTarget) {
        mpTarget->addRef();
    } else {
        mpTarget = new nDraw::Texture(size, size, 1, 1, kTargetFormat, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr,
                                      nullptr);
    }
    if (mpPointMapDepth) {
        mpPointMapDepth->addRef();
    } else {
        mpPointMapDepth =
            new nDraw::Texture(size, size, 1, 1, kDepthFormat, nDraw::Buffer::USAGE_DEPTH_STENCIL, 0, nullptr, nullptr);
    }
    const f32 h = static_cast<f32>(size) * 0.5f;
    // Minus half a texel in texture units: a size of 512 gives h = 256 and -0.5 / 512, about
    // -0.00098.
    const f32 texel = -0.5f / static_cast<f32>(size);
    const f32 mapping[8] = {h, h, 1.0f / h, 1.0f / h, texel, texel, 0.0f, 0.0f};
    for (u32 i = 0; i < 8; ++i) mPointMapMapping[i] = mapping[i];
}

void sGrass::releasePointMap() {
    VxSystemLock::Guard hold(getLock());
    for (nDraw::Texture** t : {&mpTarget, &mpPointMapDepth}) {
        if (!*t) continue;
        // The count is read before the release, as the texture may be gone afterwards. Clearing
        // the pointer makes the next acquire create a new one.
        const bool last = (*t)->getRefCount() == 1;
        (*t)->release();
        if (last) *t = nullptr;
    }
}

// ---------------------------------------------------------------- queries

u32 sGrass::getLOD(f32 distance) const {
    // Any setting but 3 is a fixed level; 3 chooses by distance.
    if (mLOD != 3) return mLOD;
    f32 t = (distance - mLODBeginDistance) / (mLODEndDistance - mLODBeginDistance);
    // The negated tests also catch NaN, which equal begin and end distances give at exactly that
    // distance; it becomes 0.
    if (!(t > 0.0f)) t = 0.0f;
    if (!(t < 1.0f)) t = 1.0f;
    // Level 2 is reached only at the end distance. From 1000 to 3000, a distance of 1500 gives 0,
    // 2000 gives 1, 2999 still 1 and 3000 gives 2.
    return static_cast<u32>(std::floor(2.0f * t));
}

void sGrass::bindBladePoints(cDraw* draw) const { bindIndices(draw, mpIndexBladePoint); }
void sGrass::bindQuadPoints(cDraw* draw) const { bindIndices(draw, mpIndexQuadPoint); }

u32 sGrass::gatherMarks(const VxVector4 box[2], uGrassMark** out, u32* pointCount) const {
    uGrassMark* kept[kMarksPerDraw];
    u32 n = 0;
    const u32 total = mMarkArray.getLength();
    for (u32 i = 0; i < total; ++i) {
        uGrassMark* mark = getMark(i);
        if (!mark || mark->getState() != cUnit::STATE_ACTIVE ||
            (mark->getFlags() & cUnit::kDrawOnMask) != cUnit::kDrawOnMask)
            continue;
        VxAABB bounds{};
        mark->getBounds(&bounds);
        if (!boxesTouch(bounds.minpos, bounds.maxpos, box[0], box[1])) continue;
        // Before the first kept mark of strictly lower priority.
        u32 at = 0;
        while (at < n && kept[at]->Priority >= mark->Priority) ++at;
        // The list is full and nothing in it ranks lower. Otherwise the mark is inserted and, in a
        // full list, the last one drops out: with room for three, 4 joining 5, 3, 3 leaves 5, 4,
        // 3. Among equals the earlier mark wins.
        if (at >= kMarksPerDraw) continue;
        if (n < kMarksPerDraw) ++n;
        for (u32 j = n - 1; j > at; --j) kept[j] = kept[j - 1];
        kept[at] = mark;
    }
    // Point marks to the front in order; line marks from the end backwards.
    u32 front = 0, back = n;
    // The order point P1, line L1, point P2, line L2 becomes P1, P2, L2, L1, so the lines end up
    // in reverse. The out array needs room for kMarksPerDraw entries.
    for (u32 i = 0; i < n; ++i) {
        if (kept[i]->mMarkKind == uGrassMark::KIND_POINT)
            out[front++] = kept[i];
        else
            out[--back] = kept[i];
    }
    if (pointCount) *pointCount = front;
    return n;
}

void sGrass::writeMarkConstants(cDraw* draw, const VxVector4 box[2]) const {
    if (!draw) return;
    uGrassMark* marks[kMarksPerDraw];
    u32 nPoint = 0;
    const u32 nTotal = gatherMarks(box, marks, &nPoint);
    if (f32* block = draw->writeConstantBlock(OBJ_MARK_BLOCK, kMarkBlockVectors * 4)) {
        // Zeroes the unused slots and the components not set below. Vector 0 holds the counts;
        // three runs of kMarksPerDraw vectors follow, for weights, first shape and second shape,
        // all indexed by mark. Points take the indices below nPoint, lines those from there to
        // nTotal.
        for (u32 i = 0; i < kMarkBlockVectors * 4; ++i) block[i] = 0.0f;
        block[1] = static_cast<f32>(nPoint);
        block[2] = static_cast<f32>(nTotal);
        for (u32 i = 0; i < nTotal; ++i) {
            const uGrassMark* m = marks[i];
            f32* weights = block + 4 * (1 + i);
            weights[0] = m->mMark;
            weights[1] = m->mFreeze;
            weights[2] = m->mColorTeak;
            const VxVector4 a = m->getShapeA(), b = m->getShapeB();
            f32* sa = block + 4 * (1 + kMarksPerDraw + i);
            f32* sb = block + 4 * (1 + 2 * kMarksPerDraw + i);
            sa[0] = a.x, sa[1] = a.y, sa[2] = a.z, sa[3] = a.w;
            sb[0] = b.x, sb[1] = b.y, sb[2] = b.z, sb[3] = b.w;
        }
    }
    auto choose = [draw](u32 slot, bool on) {
        if (on)
            draw->setFunction(slot, slot);
        else
            draw->setFunction(slot, cDraw::shaderObjectId(OBJ_MARK_OFF));
    };
    // Runs even when no block could be written. A kind without marks gets the off function; the
    // totals differ only if there is a line mark.
    choose(OBJ_MARK_POINT, nPoint != 0);
    choose(OBJ_MARK_LINE, nTotal != nPoint);
}
