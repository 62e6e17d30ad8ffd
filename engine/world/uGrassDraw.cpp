// The drawing of a first-generation grass field: the cluster selection, the
// blade ranges of each setting, and the main, shadow and point-map passes.

#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/GrassDrawMaps.h"
#include "engine/world/cGrassVisibleList.h"
#include "engine/world/sGrass.h"
#include "engine/world/uGrass.h"

namespace {
// The numbers depend on each other. 0xfff0 is 65520 indices, which at 18 a blade is 3640 blades,
// and at 8 vertices a blade these take 29120 = 0x71c0. For the flat blade 65532 / 6 = 10922 and
// 10922 * 4 = 43688 = 0xaaa8. A changed blade shape needs new values for both batch size and step.
constexpr cGrassVisibleList::BladeModel kChainModel = {8, 18, 0xfff0, 0x71c0};
constexpr cGrassVisibleList::BladeModel kFlatModel = {4, 6, 0xfffc, 0xaaa8};

constexpr u32 kFormatComp = 0xa6451054u;
constexpr u32 kFormatPlain = 0xa8e08053u;

using namespace grassdraw;

// The setting's wave block, and its copy in the field block that the
// programs read.
void writeWave(cDraw* d, const rGrass::cSetting& s) {
    const f32 wave[4] = {s.mAmplification, s.mFrequency, s.mWindPhase, s.mWindBlend};
    if (f32* b = d->writeConstantBlock(OBJ_WAVE, 4))
        for (u32 i = 0; i < 4; ++i) b[i] = wave[i];
    // Words 24 to 27 lie just below the light-mask factor that setSharedState puts in word 28.
    // They belong to the setting, so they are written again before each setting's clusters are
    // drawn.
    if (f32* b = d->writeConstantBlock(OBJ_FIELD, 29))
        for (u32 i = 0; i < 4; ++i) b[24 + i] = wave[i];
}
void grassDrawBindAlbedo(cDraw* d, const cResource* texture) { bindMap(d, MAP_ALBEDO, texture); }

void alphaTestState(cDraw* d, f32 threshold) {
    // The threshold is expected between 0 and 1: 0.5 becomes 127. The mask keeps eight bits, so a
    // value above 1 would wrap round to a small reference and not stay at the maximum.
    d->setROPTest(true, 6, static_cast<u32>(static_cast<s32>(threshold * 255.0f)) & 0xFFu);
    d->editState().shaderKey &= ~kFixedBit;
    d->setPrimitive(3);
}

// Ends what alphaTestState began by turning the test off and setting kFixedBit again. The
// primitive type is left as it is.
void defaultState(cDraw* d) {
    d->setROPTest(false, 7, 0);
    d->editState().shaderKey |= kFixedBit;
}

// The blend state of the shadow passes: one of four parameters by the
// shadow kind bound to 0x249 and the pass.
void grassDrawShadowBlend(cDraw* d, u32 b) {
    static constexpr u32 kTable[4] = {0x258, 0x259, 0x25c, 0x25d};
    const auto* kind = reinterpret_cast<const u32*>(d->getBinding(0x249).mValue);
    const u32 x = kind ? (*kind & 1u) : 0u;
    d->setBlendState(boundState<nDraw::BlendState>(d, kTable[2 * x + b]));
}

void grassDrawSetSortKey(cDraw* d, u32 sort) { d->mSortWord = (sort << 5) | (d->mSortWord & 0x1Fu); }

// Maps the distance to 0 to 128 steps above base, nearer clusters first. With nearest 10, farthest
// 50 and base 1001, a distance of 20 gives 1001 + 32 = 1033.
u32 sortValue(f32 distance, f32 nearest, f32 farthest, u32 base) {
    const f32 range = farthest - nearest;
    // A single cluster, or several at one distance, leaves no range to divide by, and they share
    // the base key. Written this way the test also catches a range that is not a number.
    if (!(range > 0.0f)) return base;
    return static_cast<u32>(static_cast<s64>((distance - nearest) * 128.0f / range + static_cast<f32>(base)));
}

// Scale in the first four words, offset in the last four. The origin shift goes to the offset
// alone, which moves the cluster without resizing it.
void clusterBlock(cDraw* d, const rGrass::cCluster& c, const VxVector4& shift) {
    if (f32* b = d->writeConstantBlock(OBJ_CLUSTER, 8)) {
        const VxVector4& s = c.mDequantizationCoordScale;
        const VxVector4& o = c.mDequantizationCoordOffset;
        const f32 words[8] = {s.x, s.y, s.z, s.w, o.x + shift.x, o.y + shift.y, o.z + shift.z, o.w};
        for (u32 i = 0; i < 8; ++i) b[i] = words[i];
    }
}
}  // namespace

// ---------------------------------------------------------------- pieces

f32 uGrass::clusterShare(f32 distance, f32 fadeBegin, f32 fadeEnd, f32 visible, bool popping, f32 keep) {
    if (!popping) return visible;
    const f32 x = (1.0f - (distance - fadeBegin) / (fadeEnd - fadeBegin)) * visible * keep;
    const f32 share = x < visible ? x : visible;
    return share < 0.0f ? 0.0f : share;
}

// Turns fractions into whole blades before multiplying back, so a draw cannot start or end inside
// a blade. With 800 vertices at 8 a blade and begin 0.25 the first vertex is 200. With 1800
// indices at 18, share 0.5 and width 0.5 the count is 25 blades, or 450 indices.
void uGrass::bladeRange(u32 vertexCount, u32 indexCount, u32 verticesPerBlade, u32 indicesPerBlade, f32 begin,
                        f32 width, f32 share, u32* firstVertex, u32* indices) {
    const u32 blades = vertexCount / verticesPerBlade;
    *firstVertex = static_cast<u32>(static_cast<s64>(static_cast<f32>(blades) * begin)) * verticesPerBlade;
    // The blades are counted a second time from the indices, so the length of the draw follows the
    // index count and its start the vertex count.
    const u32 bladeIndices = indexCount / indicesPerBlade;
    *indices = static_cast<u32>(static_cast<s64>(static_cast<f32>(bladeIndices) * share * width)) * indicesPerBlade;
}

// Fills the 20 words of a flat blade: the unit width axis in the first four, then four corners
// with their weight in the last word, root corners before tip corners. The quad is twice mScale
// wide, and as high as that width times mAspect.
void uGrass::flatBladeQuad(const cDraw* d, const rGrass::cSetting& s, f32 out[20]) const {
    f32 w = s.mScale;
    const f32 h = s.mAspect * w * 2.0f;
    VxVector4 c[4];
    // A fixed billboard stands in the local xy plane and does not ask for the view, so its corners
    // are the same for every camera.
    if (mFixedBillboardEnable) {
        c[0] = {-w, 0.0f, 0.0f, 0.0f};
        c[1] = {w, 0.0f, 0.0f, 0.0f};
        c[2] = {-w, h, 0.0f, 0.0f};
        c[3] = {w, h, 0.0f, 0.0f};
    } else {
        const f32* dir = d->getViewDirection();
        const f32 len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        f32 pitch = len > 0.0f ? -std::asin(dir[1] / len) : 0.0f;
        // The same pitch and clamp as in the second-generation main pass. Just the vertical axis
        // is needed here, so the third row is not turned.
        pitch = pitch < -1.2f ? -1.2f : (pitch > 1.2f ? 1.2f : pitch);
        const VxMatrix& v = *d->getInverseViewMatrix();
        const VxVector4 x = vxRow(v, 0);
        const VxVector4 y = vxAdd(vxScale(vxRow(v, 1), std::cos(pitch)), vxScale(vxRow(v, 2), std::sin(pitch)));
        // Mirrors the quad for the raster variant. h was taken from w before this, so the height
        // keeps its sign.
        if (d->getState().outputMerger.stateWord & nDraw::OM_RASTER_VARIANT) w = -w;
        c[0] = vxScale(x, w);
        c[1] = vxScale(x, -w);
        c[2] = vxAdd(vxScale(x, w), vxScale(y, h));
        c[3] = vxAdd(vxScale(x, -w), vxScale(y, h));
    }
    VxVector4 axis = vxSub(c[0], c[1]);
    const f32 al = vxLength3(axis);
    // A blade with almost no width keeps its tiny axis as it is, because dividing by that length
    // would blow it up.
    if (al >= kVxEpsilon) axis = vxScale(axis, 1.0f / al);
    // The clearing also covers word 3, which no later line sets.
    for (u32 i = 0; i < 20; ++i) out[i] = 0.0f;
    out[0] = axis.x;
    out[1] = axis.y;
    out[2] = axis.z;
    for (u32 k = 0; k < 4; ++k) {
        f32* o = out + 4 + 4 * k;
        o[0] = c[k].x;
        o[1] = c[k].y;
        o[2] = c[k].z;
        o[3] = k < 2 ? s.mWeightRoot : s.mWeightTip;
    }
}

void uGrass::writeBladeBlock(cDraw* d, const rGrass::cSetting& s) const {
    // Chain blades have their template ready in the setting and just bind it. The other type
    // depends on the view, so its quad is computed into a new block for each setting, and
    // copyQuadWords runs once that block is filled.
    if (mpGrass->mBladeType == 1) {
        d->setBinding(OBJ_CHAIN, reinterpret_cast<uintptr_t>(s.mChainPos), 0);
        return;
    }
    if (f32* b = d->writeConstantBlock(OBJ_QUAD, 20)) {
        flatBladeQuad(d, s, b);
        copyQuadWords(d, b);
    }
}

// ---------------------------------------------------------------- selection

void uGrass::draw(cDraw* d) {
    if (!d || !mpGrass || !mpGrass->mClusterTree.mpRoot) return;
    const u32 passes = d->mDrawModeAny & mDrawMode;
    if (passes == 0) return;
    const sGrass* system = sGrass::getInstance();
    const u32 view = d->mView;
    // The view is checked against 32 before the shift, which would be undefined for larger values.
    // setSharedState repeats this test for word 14, and the two must agree, or programs would be
    // told of winds that were not written.
    const u32 windCount = system && view < 32 && ((system->mWindMask >> view) & 1u) ? 8u : 0u;
    cGrassVisibleList list(d, mFadeBegin, mFadeEnd, mVisiblePercent, mPoppingGrass,
                           mpGrass->mBladeType == 1 ? kChainModel : kFlatModel, getWind() != nullptr, windCount,
                           mOriginShift);
    list.collect(mpGrass->mClusterTree.mpRoot);
    if (passes & 0x13u)
        drawMainPass(d, list);
    else if ((passes & 0x104u) && !mUsePointMap)
        drawShadowPass(d, list);
}

// Draws one setting's blade window for the whole list. Both passes call it once per setting, with
// albedo, template and wave already set; it adds the constants that change from cluster to
// cluster.
void uGrass::drawClusters(const cGrassVisibleList& list, cDraw* d, u32 targetSet, u32 sortBase, f32 begin, f32 width,
                          bool lights) const {
    d->setRenderTargetSet(targetSet, false);
    // The curve is read at 1 for a level view and at 0 for one straight up or down, so blades can
    // be thinned by how flat the camera looks across the field. clusterShare applies this factor
    // only when popping is on.
    const f32 keep = 1.0f - evaluateHermiteCurve(mHorizontalReduction, 1.0f - std::fabs(list.mViewDirection.y));
    const sScene* scene = sScene::getInstance();
    const sGrass* system = sGrass::getInstance();
    const cGrassVisibleList::BladeModel& m = list.mModel;
    for (u32 i = 0; i < list.getCount(); ++i) {
        const cClusterTree::Bound* r = list.getEntry(i);
        const auto& c = *static_cast<const rGrass::cCluster*>(r->mpData);
        // The fade limits come from the list and not from the members, so the shares match the
        // distances the clusters were collected with.
        const f32 share =
            clusterShare(c.mCameraDistance, list.mFadeBegin, list.mCullDistance, list.mVisible, list.mPopping, keep);
        u32 first = 0, n = 0;
        bladeRange(c.mVertexCount, c.mIndexCount, m.mVerticesPerBlade, m.mIndicesPerBlade, begin, width, share, &first,
                   &n);
        // The test comes before the constant blocks are written, so a cluster too far away, or
        // with a share too small for one whole blade, costs nothing more.
        if (!(share > 0.0f) || n == 0) continue;
        clusterBlock(d, c, mOriginShift);
        if (list.mHasWind) {
            if (f32* b = d->writeConstantBlock(OBJ_CORNERS, 32)) {
                // A cluster holds two sets of corner samples and the low bit of mSampleIndex tells
                // which one to read. Eight corners of four words fill the block of 32.
                const VxVector4* samples = c.mCornerSamples[c.mSampleIndex & 1];
                for (u32 k = 0; k < 8; ++k) {
                    b[4 * k] = samples[k].x;
                    b[4 * k + 1] = samples[k].y;
                    b[4 * k + 2] = samples[k].z;
                    b[4 * k + 3] = samples[k].w;
                }
            }
        }
        const VxAABB& box = r->mAABB;
        // The light sphere encloses the cluster's box, with half its diagonal as radius. The
        // shadow pass leaves this out by passing lights as false.
        if (lights && scene) {
            const VxVector4 centre = vxScale(vxAdd(box.minpos, box.maxpos), 0.5f);
            const VxVector4 sphere{centre.x, centre.y, centre.z, vxLength3(vxSub(box.maxpos, centre))};
            scene->writeLightParams(d, mLightGroup, mMaxLightNum, sphere);
        }
        if (system) {
            const VxVector4 markBox[2] = {box.minpos, box.maxpos};
            system->writeMarkConstants(d, markBox);
        }
        if (scene) scene->writeWindParams(d, list.mWindCount, box, 0xFFFFFFFFu, mWindGroup, 1.0f, 1.0f, 1.0f);
        grassDrawSetSortKey(d, sortValue(c.mCameraDistance, list.mNear, list.mFar, sortBase));
        c.draw(d, n, m.mIndicesPerBatch, static_cast<s32>(first), static_cast<s32>(m.mVertexStep));
    }
}

// ---------------------------------------------------------------- passes

void uGrass::setSharedState(cDraw* d) const {
    const sGrass* system = sGrass::getInstance();
    const bool chain = mpGrass->mBladeType == 1;
    cDraw::State& state = d->editState();
    // Chain blades and flat quads have different index lists, and this choice has to agree with
    // the blade model that draw gave to the list. Without a system there is no index buffer.
    nDraw::IndexBuffer* indices = system ? (chain ? system->mpIndexBlade18 : system->mpIndexQuad6) : nullptr;
    if (state.unitVertices.indexBuffer != indices) {
        state.unitVertices.indexBuffer = indices;
        state.unitVerticesChanged = true;
        if (indices) indices->markUsed();
    }
    const u8 stride = static_cast<u8>(mpGrass->mVertexStride);
    // All three values are compared, so the state is marked as changed also when the same buffer
    // returns with a new stride.
    if (state.unitVertices.buffers[0] != mpGrass->mpVertexBuffer || state.unitVertices.strides[0] != stride ||
        state.unitVertices.offsets[0] != 0) {
        state.unitVertices.buffers[0] = mpGrass->mpVertexBuffer;
        state.unitVertices.strides[0] = stride;
        state.unitVertices.offsets[0] = 0;
        state.unitVerticesChanged = true;
        if (mpGrass->mpVertexBuffer) mpGrass->mpVertexBuffer->markUsed();
    }
    d->setVertexFormat(0, mpGrass->mUseComp ? kFormatComp : kFormatPlain);
    d->setDepthStencilState(boundState<nDraw::DepthStencilState>(d, 0x1a7));
    d->setStencilRef(0);
    d->setRasterizerState(boundState<nDraw::RasterizerState>(d, 0x1bf));
    d->setBlendState(boundState<nDraw::BlendState>(d, 0x173));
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
        // What the programs may read: the blade kind (flat quads or chain
        // templates); the marks and the settings' wave, written per cluster
        // and setting; the winds, written when this view takes them.
        const u32 view = d->mView;
        b[12] = chain ? 0.0f : 1.0f;
        b[13] = 1.0f;
        b[14] = system && view < 32 && ((system->mWindMask >> view) & 1u) ? 1.0f : 0.0f;
        b[SHADOW_SCENE] = 0.0f;
        if (system) b[28] = system->mLightMaskBlendFactor;
        if (mUVSwitchEnable) {
            // For 4 patterns the words are 4, 0.25 and 0.625: the count, the width of one pattern
            // and half a pattern past the middle. The count must not be zero.
            const f32 p = static_cast<f32>(mBillboardPattern);
            b[9] = p;
            b[10] = 1.0f / p;
            b[11] = 0.5f / p + 0.5f;
        }
    }
    // Only the colour pass reads the point map, and only where it binds it.
    if (f32* b = d->writeConstantBlock(OBJ_FIELD, 29)) b[MAP_POINT] = 0.0f;
    if (system) {
        if (f32* b = d->writeConstantBlock(OBJ_POINT_MAP, 24)) {
            b[0] = system->mPointMapScale;
            b[1] = system->mPointMapMapping[4];
            b[2] = system->mPointMapMapping[5];
            for (u32 k = 0; k < 4; ++k) b[4 + k] = system->mPointMapMapping[k];
            const VxMatrix& m = system->mPointMapMatrices[d->mView < sGrass::kViewCount ? d->mView : 0];
            for (u32 r = 0; r < 4; ++r)
                for (u32 k = 0; k < 4; ++k) b[8 + 4 * r + k] = m.m[r][k];
            copyPointMapWords(d, b);
        }
    }
    entry(d, 0x977, mFixedBillboardEnable ? 0x978 : 0x977);
    // The swing applies to billboards that face the camera; a fixed one ignores
    // mBillboardSwingEnable.
    entry(d, 0x99f, !mFixedBillboardEnable && mBillboardSwingEnable ? 0x9a0 : 0x99f);
    entry(d, 0x993, getWind() ? 0x993 : 0x994);
    entry(d, 0x96b, chain ? 0x96d : 0x96c);
    entry(d, 0x968, chain ? 0x96a : 0x969);
    if (!mModeFlagB) {
        entry(d, 0x96e, 0x96e);
        entry(d, 0x971, 0x971);
    } else {
        entry(d, 0x96e, chain ? 0x970 : 0x96f);
        entry(d, 0x971, chain ? 0x973 : 0x972);
    }
    entry(d, 0x46f, 0x46e);
    entry(d, 0x974, mpGrass->mUseComp ? 0x975 : 0x974);
    entry(d, 0x97b, mUVSwitchEnable ? 0x97c : 0x97b);
    d->setBlendState(boundState<nDraw::BlendState>(d, system && system->mUseAlphaToCoverage ? 0x2f6 : 0x173));
}

// Draws the settings in colour. The shared state comes first, then the choice of shadow source,
// the alpha test and the lights of the whole field, and after that one run over the clusters per
// setting. The end puts the default state back, as no state was pushed.
void uGrass::drawMainPass(cDraw* d, const cGrassVisibleList& list) const {
    const sGrass* system = sGrass::getInstance();
    d->setTechnique(kMainTechnique, mModeFlagC ? 0 : 1);
    setSharedState(d);
    const u32 passes = d->mDrawModeAny;
    // Shadows are read if the field takes part in a shadow pass and the current pass has none of
    // the bits of 0x12.
    const bool usesShadow = !(passes & 0x12u) && (mDrawMode & 0x104u);
    nDraw::Texture* pointMap = system ? system->mpTarget : nullptr;
    // With a point map this branch serves the low shader modes and fields with mModeFlagA. Of
    // those, just the ones with the flag bind the map; the others are drawn without a shadow, even
    // if one was made.
    if (mUsePointMap && (mModeFlagA || getShaderMode() <= 1)) {
        entry(d, 0x990, 0x991);
        entry(d, 0x98c, 0x98c);
        entry(d, 0x98e, 0x98e);
        entry(d, 0x52f, 0x530);
        entry(d, 0x987, getShaderMode() == 0 ? 0x988 : 0x987);
        entry(d, 0x986, getShaderMode() == 0 ? 0x985 : 0x986);
        const bool shadow = usesShadow && mModeFlagA;
        entry(d, 0x98a, shadow ? 0x98b : 0x98a);
        bindPointMap(d, shadow ? pointMap : nullptr);
    } else {
        entry(d, 0x986, 0x986);
        entry(d, 0x990, 0x990);
        entry(d, 0x52f, 0x52f);
        entry(d, 0x98c, 0x991);
        entry(d, 0x987, 0x987);
        if (mUsePointMap) {
            entry(d, 0x98e, 0x98f);
            entry(d, 0x98a, usesShadow ? 0x98b : 0x98a);
            bindPointMap(d, usesShadow ? pointMap : nullptr);
        } else {
            // Without a point map the scene's shadow is read directly, the first one if the field
            // draws into it and otherwise the second. When no shadow is wanted, null replaces a
            // map left from earlier drawing.
            entry(d, 0x98e, 0x98e);
            entry(d, 0x98a, usesShadow ? 0x98d : 0x98a);
            if (usesShadow)
                bindSceneShadow(d, (mDrawMode & 0x4u) ? 0u : 1u);
            else
                bindPointMap(d, nullptr);
        }
    }
    alphaTestState(d, mAlphaTestThreshold);
    VxVector4 sphere{0.0f, 0.0f, 0.0f, 0.0f};
    if (const cClusterTree::Node* root = mpGrass->mClusterTree.mpRoot) {
        const VxAABB& b = root->mpBound->mAABB;
        const VxVector4 c = vxScale(vxAdd(b.minpos, b.maxpos), 0.5f);
        sphere = {c.x, c.y, c.z, vxLength3(vxSub(b.maxpos, c))};
    }
    d->setRenderTargetSet(13, false);
    if (const sScene* scene = sScene::getInstance()) {
        // Lights are gathered once for the sphere of the whole field. drawClusters later writes
        // the parameters again for each cluster's smaller sphere.
        scene->gatherLights(d, mLightGroup, mSH ? 3u : 0u, sphere);
        scene->findEnvEntry(d, 1);
        scene->writeLightParams(d, mLightGroup, mMaxLightNum, sphere);
    }
    for (u32 k = 0; k < rGrass::kSettingNum; ++k) {
        const rGrass::cSetting& s = mpGrass->mSettingList[k];
        // A setting with no ratio has no blades to show. The test is for exactly zero, unlike the
        // small limit used for the second-generation field.
        if (s.mRatio == 0.0f) continue;
        grassDrawBindAlbedo(d, s.mpAlbedoMap);
        bindMap(d, MAP_MASK, s.mpMaskMap);
        entry(d, 0x52d, s.mpMaskMap ? 0x986 : 0x985);
        // Normal maps are used in shader modes 2 and 3, and the detail normal goes with them:
        // without a base normal map it is unbound too.
        const bool normals = s.mpNormalMap && getShaderMode() >= 2 && getShaderMode() <= 3;
        bindMap(d, MAP_NORMAL, normals ? s.mpNormalMap : nullptr);
        bindMap(d, MAP_DETAIL_NORMAL, normals ? getDetailNormalMap() : nullptr);
        writeBladeBlock(d, s);
        // Three groups of four words: the factors, then mColorOneF, then mColorDiffF.
        if (f32* b = d->writeConstantBlock(OBJ_SETTING, 12)) {
            const f32 words[4] = {s.mTranslucent, mDetailNormalFactor, mDetailNormalWrap, s.mSpecularPower};
            for (u32 i = 0; i < 4; ++i) {
                b[i] = words[i];
                b[4 + i] = s.mColorOneF[i];
                b[8 + i] = s.mColorDiffF[i];
            }
        }
        writeWave(d, s);
        // Each setting has its own band of sort keys: 1001, 1257, 1513 and so on. sortValue adds
        // at most 128, so the bands do not overlap and clusters are ordered by distance inside
        // their setting.
        drawClusters(list, d, 13, 1001 + 256 * k, s.mBegin, s.mWidth, true);
    }
    defaultState(d);
    entry(d, 0x52f, 0x52f);
    entry(d, 0x52d, 0x52d);
}

// A reduced main pass without lights, masks, normals or shadow lookups. The albedo map stays
// because the alpha test cuts the blade's outline from it.
void uGrass::drawShadowPass(cDraw* d, const cGrassVisibleList& list) const {
    setSharedState(d);
    alphaTestState(d, mAlphaTestThreshold);
    const bool first = (d->mDrawModeAny & 0x4u) != 0;
    d->setTechnique(kShadowTechnique, first ? 3 : 4);
    // Has to follow setSharedState, which would replace this blend state with the one for colour.
    grassDrawShadowBlend(d, first ? 0 : 1);
    for (u32 k = 0; k < rGrass::kSettingNum; ++k) {
        const rGrass::cSetting& s = mpGrass->mSettingList[k];
        if (s.mRatio == 0.0f) continue;
        grassDrawBindAlbedo(d, s.mpAlbedoMap);
        writeBladeBlock(d, s);
        writeWave(d, s);
        drawClusters(list, d, 6, 1001 + 256 * k, s.mBegin, s.mWidth, false);
    }
    defaultState(d);
}

// Draws one point per blade into each shadow the field takes part in. The selection and most of
// the state are made once and serve both passes, so the loop changes just the shadow, blend and
// technique.
void uGrass::drawPointMap(cDraw* d) {
    if (!d || !mpGrass || !mpGrass->mClusterTree.mpRoot) return;
    const sGrass* system = sGrass::getInstance();
    const bool chain = mpGrass->mBladeType == 1;
    cGrassVisibleList list(d, mFadeBegin, mFadeEnd, mVisiblePercent, mPoppingGrass, chain ? kChainModel : kFlatModel,
                           getWind() != nullptr, 8, mOriginShift);
    list.collect(mpGrass->mClusterTree.mpRoot);
    d->setDepthStencilState(boundState<nDraw::DepthStencilState>(d, 0x1a7));
    d->setStencilRef(3);
    d->setRasterizerState(boundState<nDraw::RasterizerState>(d, 0x1bf));
    d->setPrimitive(0);
    d->setVertexFormat(0, mpGrass->mUseComp ? kFormatComp : kFormatPlain);
    // The point lists have one index per blade and must fit the blade model given to the list: 8
    // vertices apart for chains and 4 for quads.
    if (system) {
        if (chain)
            system->bindBladePoints(d);
        else
            system->bindQuadPoints(d);
    }
    cDraw::State& state = d->editState();
    const u8 stride = static_cast<u8>(mpGrass->mVertexStride);
    if (state.unitVertices.buffers[0] != mpGrass->mpVertexBuffer || state.unitVertices.strides[0] != stride ||
        state.unitVertices.offsets[0] != 0) {
        state.unitVertices.buffers[0] = mpGrass->mpVertexBuffer;
        state.unitVertices.strides[0] = stride;
        state.unitVertices.offsets[0] = 0;
        state.unitVerticesChanged = true;
        if (mpGrass->mpVertexBuffer) mpGrass->mpVertexBuffer->markUsed();
    }
    // Points are drawn without the alpha test, so the threshold plays no part here.
    defaultState(d);
    if (f32* b = d->writeConstantBlock(OBJ_FIELD, 12)) {
        b[4] = mFadeBias;
        b[5] = mFadeScale;
        b[6] = mFadeBegin;
        b[7] = mFadeEnd;
        const f32 p = static_cast<f32>(mBillboardPattern);
        b[9] = p;
        b[10] = 1.0f / p;
        b[11] = 0.5f / p + 0.5f;
    }
    entry(d, 0x977, mFixedBillboardEnable ? 0x978 : 0x977);
    entry(d, 0x67e, 0x67e);
    entry(d, 0x993, 0x994);
    bindShadowFilter(d, mPCFType);
    for (u32 i = 0; i < 2; ++i) {
        if (!(mDrawMode & (i == 0 ? 0x4u : 0x100u))) continue;
        // The blend choice reads the binding at 0x249, so it is made after the shadow has been
        // taken, and again for the second one.
        takeSceneShadow(d, i);
        grassDrawShadowBlend(d, i);
        d->setTechnique(kShadowTechnique, 6 + i);
        for (u32 k = 0; k < rGrass::kSettingNum; ++k) {
            const rGrass::cSetting& s = mpGrass->mSettingList[k];
            if (!s.mpAlbedoMap || s.mRatio == 0.0f) continue;
            // The key bands start at 12288 and lie 4096 apart, clear of each other because
            // sortValue adds no more than 128.
            drawPointMapClusters(list, d, 12288 + 4096 * k, s.mBegin, s.mWidth);
        }
    }
}

void uGrass::drawPointMapClusters(const cGrassVisibleList& list, cDraw* d, u32 sortBase, f32 begin, f32 width) const {
    const cGrassVisibleList::BladeModel& m = list.mModel;
    // With one index per blade, a batch has as many indices as the vertex step has blades: 29120 /
    // 8 = 3640 for chains and 43688 / 4 = 10922 for quads. Dividing the step keeps the two in
    // agreement.
    const u32 perBatch = m.mVertexStep / m.mVerticesPerBlade;
    entry(d, 0x47a, 0x47b);
    for (u32 i = 0; i < list.getCount(); ++i) {
        const cClusterTree::Bound* r = list.getEntry(i);
        const auto& c = *static_cast<const rGrass::cCluster*>(r->mpData);
        // keep is 1 here, so the thinning for flat views in drawClusters does not reach the shadow
        // points.
        const f32 share =
            clusterShare(c.mCameraDistance, list.mFadeBegin, list.mCullDistance, list.mVisible, list.mPopping, 1.0f);
        const u32 blades = c.mVertexCount / m.mVerticesPerBlade;
        const u32 first = static_cast<u32>(static_cast<s64>(static_cast<f32>(blades) * begin)) * m.mVerticesPerBlade;
        // The same window as bladeRange, but counted in points and not multiplied by the indices
        // per blade. The start is still a vertex number, because it serves as the base vertex.
        const u32 points = static_cast<u32>(static_cast<s64>(static_cast<f32>(blades) * share * width));
        const VxVector4 box[2] = {r->mAABB.minpos, r->mAABB.maxpos};
        // The box is tested last, after the two cheap checks have had their chance to skip the
        // cluster.
        if (!(share > 0.0f) || points == 0 || d->cullAABB(box) < 0) continue;
        grassDrawSetSortKey(d, sortValue(c.mCameraDistance, list.mNear, list.mFar, sortBase));
        clusterBlock(d, c, mOriginShift);
        c.draw(d, points, perBatch, static_cast<s32>(first), static_cast<s32>(m.mVertexStep));
    }
}
