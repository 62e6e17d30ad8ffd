// The drawing of a second-generation grass field: the cells of a view, their
// blade ranges per channel and setting, and the main, shadow and point-map
// passes.

#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/GrassDrawMaps.h"
#include "engine/world/rGrass2Setting.h"
#include "engine/world/sGrass.h"
#include "engine/world/uGrass2.h"

namespace {
constexpr u32 kBladeFormat = 0xe8a86055u;

using namespace grassdraw;

void bindAlbedo(cDraw* d, const cResource* texture) { bindMap(d, MAP_ALBEDO, texture); }

// Two bits pick the entry: the low bit of the kind word bound at 0x249 selects the pair and b the
// member of it. Kind 1 with b = 1 gives index 3, so 0x25d. With nothing bound the kind counts as
// 0.
void shadowBlend(cDraw* d, u32 b) {
    static constexpr u32 kTable[4] = {0x258, 0x259, 0x25c, 0x25d};
    const auto* kind = reinterpret_cast<const u32*>(d->getBinding(0x249).mValue);
    const u32 x = kind ? (*kind & 1u) : 0u;
    d->setBlendState(boundState<nDraw::BlendState>(d, kTable[2 * x + b]));
}

// The early return keeps unitVerticesChanged from being raised when the buffer is already current.
// drawCells calls this for each setting it draws, so most calls can end there. Null is accepted
// and leaves no index buffer set.
void setIndices(cDraw* d, nDraw::IndexBuffer* indices) {
    cDraw::State& state = d->editState();
    if (state.unitVertices.indexBuffer == indices) return;
    state.unitVertices.indexBuffer = indices;
    state.unitVerticesChanged = true;
    if (indices) indices->markUsed();
}

// Buffer, stride and offset are compared together, because earlier drawing may have left the same
// buffer in slot 0 with another stride or offset. The vertices of this field are 8 bytes apart.
void setStream(cDraw* d, nDraw::VertexBuffer* vb) {
    cDraw::State& state = d->editState();
    if (state.unitVertices.buffers[0] == vb && state.unitVertices.strides[0] == 8 && state.unitVertices.offsets[0] == 0)
        return;
    state.unitVertices.buffers[0] = vb;
    state.unitVertices.strides[0] = 8;
    state.unitVertices.offsets[0] = 0;
    state.unitVerticesChanged = true;
    if (vb) vb->markUsed();
}

void recordIndexed(cDraw* d, u32 count, s32 base) {
    const u32 status = d->getStatus();
    // While capturing, the draw is recorded whatever the other bits say. Otherwise a failed batch
    // or a missing pass drops it before any command memory is taken.
    if (!(status & cDraw::STATUS_CAPTURE) && (status & (cDraw::STATUS_BATCH_FAILED | cDraw::STATUS_NO_PASS))) return;
    // A null allocation drops this one draw and the caller is not told, so drawBatches carries on
    // with its next batch.
    if (auto* r = static_cast<nDraw::DrawRecord*>(d->allocCommand(sizeof(nDraw::DrawRecord)))) {
        *r = nDraw::DrawRecord{};
        r->header = nDraw::commandHeader(nDraw::CMD_DRAW_INDEXED);
        r->count = count;
        r->start = 0;
        r->base = base;
        d->recordDraw(r);
    }
}

// total indices in draws of at most perBatch, the base vertex advancing by
// step per full batch.
void drawBatches(cDraw* d, u32 total, u32 perBatch, s32 base, s32 step) {
    // The state is committed once for the whole run and closed by endDraw, since the batches
    // differ just in count and base vertex. Every record starts at index 0: a later batch reads
    // the same index list again and reaches its own blades through the base. perBatch must be a
    // nonzero multiple of the indices per blade, or a blade would be cut between two batches.
    d->commitState();
    const u32 batches = total / perBatch;
    for (u32 i = 0; i < batches; ++i, base += step) recordIndexed(d, perBatch, base);
    // After the loop base has moved past the full batches, so the rest follows on without a gap. A
    // total of 72000 with 65520 per batch gives one full draw and one of 6480 at base + step.
    if (total > batches * perBatch) recordIndexed(d, total - batches * perBatch, base);
    d->endDraw();
}

// The first four words hold the cell's extent and the last four its minimum corner moved by the
// origin shift, the same order of scale and offset that clusterBlock writes for the
// first-generation field. The shift belongs to the corner alone; adding it to the extent would
// stretch the cell.
void cellBlock(cDraw* d, const rGrass2::cCell& cell, const VxVector4& shift) {
    if (f32* b = d->writeConstantBlock(OBJ_CLUSTER, 8)) {
        const f32 words[8] = {cell.mMax.x - cell.mMin.x, cell.mMax.y - cell.mMin.y, cell.mMax.z - cell.mMin.z, 0.0f,
                              cell.mMin.x + shift.x,     cell.mMin.y + shift.y,     cell.mMin.z + shift.z,     0.0f};
        for (u32 i = 0; i < 8; ++i) b[i] = words[i];
    }
}

// The low five bits of the sort word belong to someone else and are kept. The key fills the 27
// bits above them: key 16 over low bits of 3 gives 0x203.
void setSortKey(cDraw* d, u32 sort) { d->mSortWord = (sort << 5) | (d->mSortWord & 0x1Fu); }

// Takes unshifted bounds and adds the shift itself, so a caller that passes shifted corners would
// move the box twice. The occlusion query runs after the frustum test has passed, a negative
// cullAABB result meaning outside.
bool boxVisible(const cDraw* d, const VxVector4& lo, const VxVector4& hi, const VxVector4& shift) {
    const VxVector4 box[2] = {{lo.x + shift.x, lo.y + shift.y, lo.z + shift.z, 0.0f},
                              {hi.x + shift.x, hi.y + shift.y, hi.z + shift.z, 0.0f}};
    return d->cullAABB(box) >= 0 && !d->isOccludedAABB(box);
}
}  // namespace

// Takes the distance to the box centre and subtracts how far the box reaches towards the eye along
// that line. With half extents of 1 and the eye 10 away on the x axis the result is 9. It does not
// exceed the true distance to the box, and it goes negative when the eye is inside, so callers
// must accept values below zero.
f32 uGrass2::boxDistance(const f32* eye, const VxVector4& lo, const VxVector4& hi) {
    const VxVector4 c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 0.0f};
    const VxVector4 h{(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f, 0.0f};
    const VxVector4 dv{c.x - eye[0], c.y - eye[1], c.z - eye[2], 0.0f};
    const f32 l = vxLength3(dv);
    // An eye on the centre has no direction to divide by, so the distance is given as 0.
    if (l < kVxEpsilon) return 0.0f;
    return l - (h.x * std::fabs(dv.x / l) + h.y * std::fabs(dv.y / l) + h.z * std::fabs(dv.z / l));
}

// Fills list with the cells to draw and returns their number. Clusters are rejected first by
// distance, blade data and visibility, then the cells of the remaining ones by blade count,
// visibility and fade. The list must have room for kMaxCells records, and its pointers refer to
// the clusters' own cells and buffers, so they are good just as long as those stay in place.
u32 uGrass2::collectCells(cDraw* d, CellRecord* list) {
    if (!mpGrass || mpGrass->getClusterNum() == 0) return 0;
    const sGrass* system = sGrass::getInstance();
    // The two system overrides are independent: the curve can be forced while the percentage stays
    // the field's own, or the other way round.
    const VxHermiteCurve& curve = system && system->mForcedFadeCurve ? system->mFadeCurve : mFadeCurve;
    const f32 visible = system && system->mForcedVisiblePercent ? system->mVisiblePercent : mVisiblePercent;
    const VxVector4& s = mOriginShift;
    const f32* eye = d->getEyePosition();
    u32 n = 0;
    for (u32 ci = 0; ci < mpGrass->getClusterNum(); ++ci) {
        rGrass2::cCluster* c = mpGrass->getCluster(ci);
        const VxVector4 lo = vxAdd(c->mBounds.minpos, s), hi = vxAdd(c->mBounds.maxpos, s);
        if (boxDistance(eye, lo, hi) >= mCacheBeginDistance) continue;
        // In online mode the blades come from the cache, and the request is made before the
        // visibility test, so a near cluster behind the camera asks for its blades too. A set that
        // is not done, is empty or has no vertex buffer is passed over in this call and looked at
        // again in the next.
        rGrass2::cBladeSet* set = mpGrass->mOnlineMode ? mBladeCache.acquire(c) : c->mpBladeSet;
        if (!set || set->mBladeCount == 0 || !set->mpVertexBuffer || !set->mDone) continue;
        // The delay counts calls of this method and not frames, since both draw and drawPointMap
        // come through here. A set with a delay of 2 is skipped twice and can be drawn on the
        // third call. The count also runs for clusters out of view.
        if (set->mDelay != 0) {
            --set->mDelay;
            continue;
        }
        // The unshifted bounds are passed on purpose, because boxVisible adds s itself; lo and hi
        // already contain it.
        if (!boxVisible(d, c->mBounds.minpos, c->mBounds.maxpos, s)) continue;
        for (const rGrass2::cCell& cell : c->mCells) {
            if (cell.mCount[0] + cell.mCount[1] + cell.mCount[2] == 0) continue;
            if (!boxVisible(d, cell.mMin, cell.mMax, s)) continue;
            const f32 dist = boxDistance(eye, vxAdd(cell.mMin, s), vxAdd(cell.mMax, s));
            // The fade value is 1 up to mFadeBegin and falls to 0 at mFadeEnd. With 20 and 60, a
            // cell at distance 30 gets 0.75, which is then sent through the curve. Cells nearer
            // than mFadeBegin would exceed 1 and are capped.
            f32 x = 1.0f - (dist - mFadeBegin) / (mFadeEnd - mFadeBegin);
            if (x > 1.0f) x = 1.0f;
            // A cell past the fade end is dropped here, before mPopping is looked at, so the fade
            // distance limits the field in both modes.
            if (x < kVxEpsilon) continue;
            f32 share = evaluateHermiteCurve(curve, x) * visible;
            share = share < 0.0f ? 0.0f : (share > 1.0f ? 1.0f : share);
            // Without mPopping the share does not thin out with distance: a cell keeps the same
            // percentage until the test above removes it.
            if (!mPopping) share = mVisiblePercent;
            // The caller's array is of fixed size, so the search stops when it is full. What gets
            // lost is decided by cluster order and not by distance.
            if (n >= kMaxCells) return n;
            // An eye inside the cell gives a negative distance, which would pull the sort key
            // below its base of 16. The key grows with distance: 25 out of a cache distance of 100
            // gives 16 + 1024 = 1040.
            const f32 near = dist > 0.0f ? dist : 0.0f;
            list[n++] = {system ? system->getLOD(dist) & 3u : 0u, share,
                         16u + static_cast<u32>(static_cast<s64>(near / mCacheBeginDistance * 4096.0f)), &cell,
                         set->mpVertexBuffer};
        }
    }
    return n;
}

// Chooses one pass from the modes shared by the view and the field. The bits of 0x13 lead to the
// main pass and win over the shadow bits, which are looked at only when none of the former is set.
// A field without bit 0x4 in mRenderMode draws no shadow here; its blades reach the shadow through
// drawPointMap.
void uGrass2::draw(cDraw* d) {
    if (!d) return;
    const u32 passes = d->mDrawModeAny & mDrawMode;
    if (passes == 0) return;
    const sGrass* system = sGrass::getInstance();
    if (!mpGrass || mpGrass->getClusterNum() == 0 || (system && system->mGrass2Disabled)) return;
    // A failed push returns without a pop. From here on there must be no other return, or the
    // popState at the end would be missed and the state stack left uneven.
    if (!d->pushState(false)) return;
    if (passes & 0x13u) {
        if (!(mRenderMode & 0x10u)) {
            u32& flags = d->editState().viewStatus;
            flags = mZPrepassEnable ? (flags | 0x100u) : (flags & ~0x100u);
            drawMainPass(d);
        }
    } else if ((passes & 0x104u) && (mRenderMode & 0x4u)) {
        drawShadowPass(d);
    }
    d->popState(false);
}

// Sets what the main, shadow and point-map passes have in common. Callers run it first and then
// replace single values, so a value set before this call would be lost.
void uGrass2::setSharedState(cDraw* d) const {
    const sGrass* system = sGrass::getInstance();
    d->setVertexFormat(0, kBladeFormat);
    d->setDepthStencilState(boundState<nDraw::DepthStencilState>(d, 0x1a7));
    d->setRasterizerState(boundState<nDraw::RasterizerState>(d, 0x1bf));
    entry(d, 0x966, 0x967);
    if (f32* b = d->writeConstantBlock(OBJ_FIELD, 29)) {
        const f32 words[9] = {AmbientOcclusionScale,
                              AmbientOcclusionOffset,
                              LightMapScale,
                              LightMapOffset,
                              mFadeBias,
                              mFadeScale,
                              mFadeBegin,
                              mFadeEnd,
                              mNearClipDistance};
        for (u32 i = 0; i < 9; ++i) b[i] = words[i];
        // What the programs may read: the blade kind, chain templates turned
        // by each blade (the main pass's billboards say otherwise below); no
        // marks or wave blocks; the winds, written for every cell.
        b[12] = 0.0f;
        b[13] = 0.0f;
        b[14] = 1.0f;
        b[SHADOW_SCENE] = 0.0f;
        if (system) b[28] = system->mLightMaskBlendFactor;
    }
    // Only the colour pass reads the point map, and only where it binds it.
    if (f32* b = d->writeConstantBlock(OBJ_FIELD, 29)) b[MAP_POINT] = 0.0f;
    if (system) {
        if (f32* b = d->writeConstantBlock(OBJ_POINT_MAP, 24)) {
            b[0] = system->mPointMapScale;
            b[1] = system->mPointMapMapping[4];
            b[2] = system->mPointMapMapping[5];
            for (u32 k = 0; k < 4; ++k) b[4 + k] = system->mPointMapMapping[k];
            // A view number beyond the matrix array falls back to the first matrix instead of
            // reading past the end.
            const VxMatrix& m = system->mPointMapMatrices[d->mView < sGrass::kViewCount ? d->mView : 0];
            // The matrix goes in row by row after the first eight words: row 3, column 3 lands in
            // word 23, the last of the 24.
            for (u32 r = 0; r < 4; ++r)
                for (u32 k = 0; k < 4; ++k) b[8 + 4 * r + k] = m.m[r][k];
            copyPointMapWords(d, b);
        }
    }
}

// Adds to the shared state what the main and shadow passes need for textured blades. The index
// buffer chosen here is a starting value; drawCells swaps it by detail.
void uGrass2::setDrawState(cDraw* d) const {
    const sGrass* system = sGrass::getInstance();
    setSharedState(d);
    d->setBlendState(boundState<nDraw::BlendState>(d, system && system->mUseAlphaToCoverage ? 0x2f6 : 0x173));
    // The reference 0x7f is what alphaTestState of the first-generation field would compute from a
    // threshold of 0.5. Here it is fixed and the shader key keeps kFixedBit, while that function
    // clears the bit.
    d->setROPTest(true, 6, 0x7f);
    d->editState().shaderKey |= kFixedBit;
    d->setPrimitive(13);
    setIndices(d, system ? system->mpIndexBlade18 : nullptr);
    entry(d, 0x977, mBillboardMode ? 0x977 : 0x978);
    entry(d, 0x99f, 0x99f);
    entry(d, 0x9a2, 0x9a2);
    entry(d, 0x993, 0x994);
    entry(d, 0x96b, 0x96d);
    entry(d, 0x968, 0x96a);
    entry(d, 0x987, 0x987);
    // This compares the whole mode with 9 and does not test bits, so a mode with one more bit set
    // takes the other entry.
    entry(d, 0x96e, mRenderMode == 9 ? 0x96e : 0x970);
    entry(d, 0x971, mRenderMode == 9 ? 0x971 : 0x973);
    entry(d, 0x974, 0x975);
    entry(d, 0x46f, 0x46f);
    // A quality outside 0 to 2 uses the first entry, which keeps the index inside the table.
    static constexpr u32 kQuality[3] = {0x2e5, 0x169, 0x16a};
    entry(d, OBJ_TEXTURE_QUALITY, kQuality[mTextureQuality < 3 ? mTextureQuality : 0]);
}

void uGrass2::drawMainPass(cDraw* d) {
    const sGrass* system = sGrass::getInstance();
    const sScene* scene = sScene::getInstance();
    const VxVector4& s = mOriginShift;
    VxMatrix basis = vxIdentity();
    {
        const VxAABB& field = mpGrass->mAABB;
        const VxVector4 c = vxScale(vxAdd(field.minpos, field.maxpos), 0.5f);
        // The sphere around the field's box: its radius runs from the centre to the maximum
        // corner, which is half the diagonal. Lights are gathered once for this sphere, and
        // drawCells then writes light parameters for the smaller sphere of each cell.
        const VxVector4 sphere{c.x + s.x, c.y + s.y, c.z + s.z, vxLength3(vxSub(field.maxpos, c))};
        if (scene) scene->gatherLights(d, mLightGroup, mSH ? 3u : 0u, sphere);
        const bool usesShadow = !(d->mDrawModeAny & 0x12u) && (mDrawMode & 0x104u);
        // This has to come before the shadow and billboard choices below. It clears the point-map
        // word and sets word 12 to 0, and would undo them if it ran later.
        setDrawState(d);
        d->setRenderTargetSet(13, false);
        if (scene) scene->findEnvEntry(d, 1);
        const bool second = (mRenderMode & 0x2u) != 0;
        d->setTechnique(kMainTechnique, second ? 1 : 0);
        entry(d, 0x990, second ? 0x990 : 0x991);
        entry(d, 0x98c, second ? 0x991 : 0x98c);
        entry(d, 0x52f, second ? 0x52f : 0x530);
        // Three cases in order: no shadow to read, the scene's shadow read directly, or the shadow
        // points drawn beforehand. Bit 0x4 without a scene falls through to the last one. The
        // first case binds a null point map so that one left by an earlier draw is not read.
        if (((mRenderMode & 0x8u) && !mHoldPointMap) || !usesShadow) {
            entry(d, 0x98a, 0x98a);
            bindPointMap(d, nullptr);
        } else if ((mRenderMode & 0x4u) && d->getScene()) {
            entry(d, 0x98e, 0x98e);
            entry(d, 0x98a, 0x98d);
            bindSceneShadow(d, (mDrawMode & 0x4u) ? 0u : 1u);
        } else {
            entry(d, 0x98e, second ? 0x98f : 0x98e);
            entry(d, 0x98a, 0x98b);
            bindPointMap(d, system ? system->mpTarget : nullptr);
        }
        if (mBillboardMode) {
            // Camera-facing corners stand in the template block: not turned.
            if (f32* b = d->writeConstantBlock(OBJ_FIELD, 29)) b[12] = 2.0f;
            const f32* dir = d->getViewDirection();
            const f32 len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            // The view direction need not be of unit length, hence the division; a zero direction
            // gives no pitch. The clamp to 1.2 radians, about 69 degrees, limits how far the quads
            // turn when the camera looks steeply up or down.
            f32 pitch = len > 0.0f ? -std::asin(dir[1] / len) : 0.0f;
            pitch = pitch < -1.2f ? -1.2f : (pitch > 1.2f ? 1.2f : pitch);
            const VxMatrix& v = *d->getInverseViewMatrix();
            const f32 cp = std::cos(pitch), sp = std::sin(pitch);
            vxSetRow(basis, 0, vxRow(v, 0));
            // Rows 1 and 2 are turned about row 0 by the pitch, which keeps their lengths and the
            // right angle between them. makeBillboardBlock builds the corners from rows 0 and 1
            // alone.
            vxSetRow(basis, 1, vxAdd(vxScale(vxRow(v, 1), cp), vxScale(vxRow(v, 2), sp)));
            vxSetRow(basis, 2, vxAdd(vxScale(vxRow(v, 1), -sp), vxScale(vxRow(v, 2), cp)));
            vxSetRow(basis, 3, vxRow(v, 3));
        }
    }
    drawCells(d, true, basis);
}

void uGrass2::drawShadowPass(cDraw* d) {
    // setDrawState also sets a blend state, so shadowBlend has to follow it.
    setDrawState(d);
    d->setRenderTargetSet(6, false);
    const bool first = (d->mDrawModeAny & 0x4u) != 0;
    d->setTechnique(kShadowTechnique, first ? 3 : 4);
    shadowBlend(d, first ? 0 : 1);
    // The basis is not read when main is false. Shadow blades use the chain templates even in
    // billboard mode, which agrees with word 12 staying 0.
    drawCells(d, false, vxIdentity());
}

// Builds a quad in the layout of a chain template, so that billboards share the vertices of chain
// blades. Of the 16 slots just those in kSlots are written, and drawCells therefore pairs this
// block with the six-index list. A scale of 0.5 and an aspect of 2 make a quad 1 wide and 2 high.
// Null means that no block could be had.
f32* uGrass2::makeBillboardBlock(cDraw* d, const rGrass::cSetting& st, const VxMatrix& basis) {
    f32* block = d->writeConstantBlock(OBJ_CHAIN, 64);
    if (!block) return nullptr;
    f32 w = st.mScale;
    const f32 h = 2.0f * st.mScale * st.mAspect;
    // The raster variant swaps left and right. The height was computed before from the scale
    // itself, so the quad does not turn upside down.
    if (d->getState().outputMerger.stateWord & nDraw::OM_RASTER_VARIANT) w = -w;
    const VxVector4 b0 = vxRow(basis, 0), b1 = vxRow(basis, 1);
    const VxVector4 corners[4] = {vxScale(b0, w), vxScale(b0, -w), vxAdd(vxScale(b1, h), vxScale(b0, w)),
                                  vxAdd(vxScale(b1, h), vxScale(b0, -w))};
    static constexpr u32 kSlots[4][2] = {{0, 8}, {1, 9}, {6, 14}, {7, 15}};
    for (u32 k = 0; k < 4; ++k) {
        for (u32 slot : kSlots[k]) {
            f32* e = block + 4 * slot;
            e[0] = corners[k].x;
            e[1] = corners[k].y;
            e[2] = corners[k].z;
            e[3] = k < 2 ? st.mWeightRoot : st.mWeightTip;
        }
    }
    return block;
}

// Collects the cells once and then goes through channels, cells and settings. Cell constants are
// written before the settings that use them, and texture, template and index list change per
// setting. The caller has already set technique and pass state.
void uGrass2::drawCells(cDraw* d, bool main, const VxMatrix& basis) {
    const sGrass* system = sGrass::getInstance();
    const sScene* scene = sScene::getInstance();
    const VxVector4& s = mOriginShift;
    CellRecord records[kMaxCells];
    const u32 count = collectCells(d, records);
    f32* billboards[rGrass2::kChannels][kSettingsPerChannel] = {};
    const bool billboard = main && mBillboardMode;
    for (u32 ch = 0; ch < rGrass2::kChannels; ++ch) {
        const rGrass2Setting* list = mpGrass->getSetting(ch);
        if (!list) continue;
        for (u32 ri = 0; ri < count; ++ri) {
            const CellRecord& r = records[ri];
            const rGrass2::cCell& cell = *r.mpCell;
            const u32 planned = cell.mCount[ch];
            if (planned == 0) continue;
            cellBlock(d, cell, s);
            const VxVector4 lo = vxAdd(cell.mMin, s), hi = vxAdd(cell.mMax, s);
            if (scene) {
                if (main) {
                    VxAABB grown;
                    // The margin gives even a flat cell a box with some depth and a radius above
                    // zero. The shadow branch writes no lights and uses the plain box.
                    grown.minpos = {lo.x - 0.001f, lo.y - 0.001f, lo.z - 0.001f, 0.0f};
                    grown.maxpos = {hi.x + 0.001f, hi.y + 0.001f, hi.z + 0.001f, 0.0f};
                    const VxVector4 c = vxScale(vxAdd(grown.minpos, grown.maxpos), 0.5f);
                    scene->writeLightParams(d, mLightGroup, mMaxLightNum,
                                            {c.x, c.y, c.z, vxLength3(vxSub(grown.maxpos, c))});
                    scene->writeWindParams(d, 8, grown, 0xFFFFFFFFu, mWindGroup, 1.0f, 1.0f, 1.0f);
                } else {
                    VxAABB box;
                    box.minpos = lo;
                    box.maxpos = hi;
                    scene->writeWindParams(d, 8, box, 0xFFFFFFFFu, mWindGroup, 1.0f, 1.0f, 1.0f);
                }
            }
            setSortKey(d, r.mSortKey);
            setStream(d, r.mpVertexBuffer);
            for (u32 j = 0; j < kSettingsPerChannel; ++j) {
                const rGrass::cSetting& st = list->mSettingList[j];
                if (st.mRatio < kVxEpsilon) continue;
                // A setting owns a window of the channel's blades, and the share keeps the front
                // part of it. With 200 blades, begin 0.25, width 0.5 and share 0.75, drawing
                // starts 50 blades in and takes 75. The start does not depend on the share, so as
                // it falls blades drop off the end and the others stay the same.
                const u32 first =
                    cell.mFirst[ch] + static_cast<u32>(static_cast<s64>(st.mBegin * static_cast<f32>(planned)));
                const u32 n = static_cast<u32>(static_cast<s64>(st.mWidth * static_cast<f32>(planned) * r.mShare));
                if (n == 0) continue;
                bindAlbedo(d, st.mpAlbedoMap);
                if (main) {
                    const bool mask = st.mpMaskMap && !(mRenderMode & 0x1u);
                    bindMap(d, MAP_MASK, mask ? st.mpMaskMap : nullptr);
                    entry(d, 0x52d, mask ? 0x986 : 0x985);
                    bindMap(d, MAP_NORMAL, st.mpNormalMap);
                    bindMap(d, MAP_DETAIL_NORMAL, nullptr);
                    if (const f32* block = getSettingBlock(ch, j))
                        d->setBinding(OBJ_SETTING, reinterpret_cast<uintptr_t>(block), 0);
                    else
                        entry(d, OBJ_SETTING, OBJ_SETTING);
                }
                if (billboard) {
                    // Corners depend on setting and view but not on the cell, so the first cell
                    // builds the block and later ones bind it again. After a failure the pointer
                    // stays null and the next cell tries once more.
                    f32*& block = billboards[ch][j];
                    if (!block) {
                        block = makeBillboardBlock(d, st, basis);
                        if (!block) entry(d, OBJ_CHAIN, OBJ_CHAIN);
                    } else {
                        d->setBinding(OBJ_CHAIN, reinterpret_cast<uintptr_t>(block), 0);
                    }
                } else {
                    d->setBinding(OBJ_CHAIN, reinterpret_cast<uintptr_t>(st.mChainPos), 0);
                }
                // Index list by detail: three, two or one triangle pairs a blade.
                u32 perBlade = 18, perBatch = 65520, step = 29120;
                nDraw::IndexBuffer* indices = system ? system->mpIndexBlade18 : nullptr;
                // Billboards need the six-index list at any distance, since their other template
                // slots are unwritten. A detail of 3 matches neither test and keeps 18 indices, as
                // 0 does.
                if (billboard || r.mDetail == 2) {
                    perBlade = 6, perBatch = 65526, step = 87368;
                    indices = system ? system->mpIndexBlade6 : nullptr;
                } else if (r.mDetail == 1) {
                    perBlade = 12, perBatch = 65520, step = 43680;
                    indices = system ? system->mpIndexBlade12 : nullptr;
                }
                setIndices(d, indices);
                drawBatches(d, n * perBlade, perBatch, static_cast<s32>(first * 8), static_cast<s32>(step));
            }
        }
    }
}

// The blades become points here, one index each, so the blade list and the alpha test of
// setDrawState are replaced.
void uGrass2::setPointMapState(cDraw* d) const {
    const sGrass* system = sGrass::getInstance();
    setSharedState(d);
    d->setROPTest(false, 7, 0);
    d->editState().shaderKey |= kFixedBit;
    d->setPrimitive(0);
    setIndices(d, system ? system->mpIndexBladePoint : nullptr);
    if (f32* b = d->writeConstantBlock(OBJ_FIELD, 8)) {
        b[4] = mFadeBias;
        b[5] = mFadeScale;
        b[6] = mFadeBegin;
        b[7] = mFadeEnd;
    }
    entry(d, 0x977, 0x977);
    entry(d, 0x67e, 0x67e);
    entry(d, 0x993, 0x994);
}

void uGrass2::drawPointMap(cDraw* d) {
    if (!d || !mpGrass) return;
    setPointMapState(d);
    if (mpGrass->getClusterNum() == 0) return;
    CellRecord records[kMaxCells];
    // One selection serves both shadow passes below, which also means that the delays in
    // collectCells count down once for this call and not once per pass.
    const u32 count = collectCells(d, records);
    for (u32 i = 0; i < 2; ++i) {
        if (!(mDrawMode & (i == 0 ? 0x4u : 0x100u))) continue;
        // shadowBlend reads whatever is bound at 0x249 at that moment, so it runs after the
        // scene's shadow has been taken.
        takeSceneShadow(d, i);
        shadowBlend(d, i);
        bindShadowFilter(d, mPCFType);
        d->setTechnique(kShadowTechnique, 6 + i);
        for (u32 ch = 0; ch < rGrass2::kChannels; ++ch) {
            const rGrass2Setting* list = mpGrass->getSetting(ch);
            if (!list) continue;
            for (u32 ri = 0; ri < count; ++ri) {
                const CellRecord& r = records[ri];
                const u32 planned = r.mpCell->mCount[ch];
                if (planned == 0) continue;
                cellBlock(d, *r.mpCell, mOriginShift);
                setSortKey(d, r.mSortKey);
                setStream(d, r.mpVertexBuffer);
                for (const rGrass::cSetting& st : list->mSettingList) {
                    if (st.mRatio < kVxEpsilon) continue;
                    // The same window and share as in drawCells, so equal shares pick equal
                    // blades. The two must be kept in step, or points would be drawn for blades
                    // that are not.
                    const u32 first = r.mpCell->mFirst[ch] +
                        static_cast<u32>(static_cast<s64>(st.mBegin * static_cast<f32>(planned)));
                    const u32 n = static_cast<u32>(static_cast<s64>(st.mWidth * static_cast<f32>(planned) * r.mShare));
                    if (n == 0) continue;
                    // One index per blade makes 3640 indices a batch of 3640 blades, and 3640 * 8
                    // = 29120 vertices to the next.
                    drawBatches(d, n, 3640, static_cast<s32>(first * 8), 29120);
                }
            }
        }
    }
}
