/*
 * Decides once a frame whether some grass field needs the point map and, if so, has those fields
 * draw themselves into it. movePassC leaves its answer in mPointMapNeeded, which draw reads later,
 * so movePassC has to run first. The targets, mapping and matrices belong to the grass system; the
 * receiver holds a reference to the map and sets up the section around the fields' own
 * drawPointMap calls.
 */
#include "engine/world/uGrassReceiver.h"

#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/world/sGrass.h"
#include "engine/world/uGrass.h"
#include "engine/world/uGrass2.h"

VX_DTI_DEFINE(uGrassReceiver, cUnit, 0);

namespace {
bool shown(const cUnit* unit) { return unit && unit->isActive() && (unit->getFlags() & cUnit::FLAG_DISPLAY); }
}  // namespace

uGrassReceiver::uGrassReceiver() {
    if (sGrass* grass = sGrass::getInstance()) grass->acquirePointMap();
    mDrawMode = 0x105;
}

uGrassReceiver::~uGrassReceiver() {
    // Gives back the reference taken in the constructor; the two stay paired as long as the grass
    // system exists before the receiver does.
    if (sGrass* grass = sGrass::getInstance()) grass->releasePointMap();
}

void uGrassReceiver::movePassC() {
    // The answer starts at false each time, so a field that is hidden or removed stops the map
    // from being drawn in the next frame.
    mPointMapNeeded = false;
    const sGrass* grass = sGrass::getInstance();
    if (!grass) return;
    for (u32 i = 0; i < grass->getGrassNum(); ++i) {
        cUnit* unit = grass->getGrass(i);
        if (!shown(unit) || !(unit->mDrawMode & 0x104u)) continue;
        if (const uGrass* g = unit->as<uGrass>(); g && g->mUsePointMap) {
            mPointMapNeeded = true;
            return;
        }
        // The two field types state the need differently: uGrass by a flag that is set, uGrass2 by
        // bit 0x4 being clear. One match settles it, so the scan stops there.
        if (const uGrass2* g = unit->as<uGrass2>(); g && !(g->mRenderMode & 0x4u)) {
            mPointMapNeeded = true;
            return;
        }
    }
}

void uGrassReceiver::draw(cDraw* d) {
    if (!d || !mPointMapNeeded || !(d->mDrawModeAny & 1u) || !(mDrawMode & 1u)) return;
    sGrass* grass = sGrass::getInstance();
    if (!grass || !grass->mpTarget || !grass->mpPointMapDepth) return;
    // These are copies, not pointers, because setView below changes the view state of the context
    // they come from.
    const VxMatrix view = *d->getViewMatrix();
    const VxMatrix projection = *d->getProjectionMatrix();
    d->setRenderTargetSet(0, false);
    d->mSortWord = (d->mSortWord & 0x1Fu) | 0x180020u;
    d->beginSection(0x100, "draw point map");
    d->setRenderTargetSet(0, false);
    d->mSortWord = (d->mSortWord & 0x1Fu) | 0x20u;
    nDraw::Texture* colour = grass->mpTarget;
    const s32 rect[4] = {0, 0, static_cast<s32>(colour->getWidth()), static_cast<s32>(colour->getHeight())};
    d->setView(view, projection, rect, 100.0f);
    d->setRenderTarget(0, colour->getRenderTargetView(0));
    d->setDepthTarget(grass->mpPointMapDepth->getDepthStencilView(0));
    d->setTargetSize(colour->getWidth(), colour->getHeight());
    // Colour white without coverage: the fields' point-map passes multiply
    // (or keep the darker of) each shadow's term into the colour and write
    // their coverage as it stands, so a cleared black would hold no light
    // for any point.
    const f32 clearColour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    d->clear(0x3f, clearColour, 1.0f, 0);
    d->setDepthStencilState(reinterpret_cast<nDraw::DepthStencilState*>(d->getBinding(OBJ_DEPTH_STATE).mValue));
    d->setStencilRef(3);
    // Layout in floats: scale at 0, mapping entries 4 and 5 at 1 and 2, mapping entries 0 to 3 at
    // 4 to 7, and the matrix row by row at 8 to 23.
    if (f32* b = d->writeConstantBlock(OBJ_POINT_MAP_BLOCK, 24)) {
        b[0] = grass->mPointMapScale;
        b[1] = grass->mPointMapMapping[4];
        b[2] = grass->mPointMapMapping[5];
        for (u32 k = 0; k < 4; ++k) b[4 + k] = grass->mPointMapMapping[k];
        // A view index past the table falls back to matrix 0 instead of reading beyond the end.
        const VxMatrix& m = grass->mPointMapMatrices[d->mView < sGrass::kViewCount ? d->mView : 0];
        for (u32 r = 0; r < 4; ++r)
            for (u32 k = 0; k < 4; ++k) b[8 + 4 * r + k] = m.m[r][k];
    }
    for (u32 i = 0; i < grass->getGrassNum(); ++i) {
        cUnit* unit = grass->getGrass(i);
        if (!shown(unit)) continue;
        if (uGrass* g = unit->as<uGrass>()) {
            // The need is tested again for each field, because mPointMapNeeded says only that at
            // least one of them wants the map.
            if (g->mUsePointMap) g->drawPointMap(d);
        } else if (uGrass2* g2 = unit->as<uGrass2>()) {
            if (!(g2->mRenderMode & 0x4u)) g2->drawPointMap(d);
        }
    }
    d->endSection();
}
