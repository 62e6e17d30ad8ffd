// The sky's frame drawing: the optical-depth tables (when the atmosphere
// changed), the scatter maps with the blurred cloud layer and the starry-sky
// colour ramp, then the dome, the stars, the sun and the moon.
#include <cmath>
#include <cstring>

#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/rSky.h"
#include "engine/world/uSky.h"

namespace {

// Works out at 2/720, so the default star size of 2 gives about 0.00556 in b[17] of the star
// block.
constexpr f32 kStarScale = 2.0f * 0.0013888889f;
constexpr u32 kSkyDrawTriangleList = 3, kSkyDrawTriangleStrip = 4;
constexpr f32 kClearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// The five weights add up to 1, so each blur pass spreads the cloud layer without brightening or
// darkening it overall.
constexpr f32 kBlurWeights[5] = {0.010334f, 0.207561f, 0.564210f, 0.207561f, 0.010334f};

// A quad over (0, 0, width, height) of the bound target.
void fullScreen(cDraw* draw, u32 width, u32 height) {
    sRender* render = sRender::getInstance();
    // Without a renderer the quad is silently left out, while the callers' target and section
    // changes still stand.
    if (!render) return;
    const s32 rect[4] = {0, 0, static_cast<s32>(width), static_cast<s32>(height)};
    render->drawFullScreen(draw, rect, rect, width, height, 0, false);
}

// A null texture sets a null colour view instead of being dereferenced. No depth view is passed in
// either case.
void skyDrawTarget(cDraw* draw, nDraw::Texture* texture) {
    draw->setRenderTarget(texture ? texture->getRenderTargetView(0) : nullptr, nullptr, 0);
}

// Set 0 with the sky's priority for the section's own sort place, the
// section, then set 1 inside it.
void openSection(cDraw* draw, u32 priority, const char* name) {
    // The section itself is opened in set 0 under priority << 5, with the low five bits of the
    // sort word kept: the default 32768 gives 0x100000 plus those bits. Once inside, the upper
    // bits are cleared so that the priority does not carry over into the section's own draws.
    // Callers must pair this with endSection.
    draw->setRenderTargetSet(0, false);
    draw->mSortWord = priority << 5 | (draw->mSortWord & 0x1Fu);
    draw->beginSection(1, name);
    draw->setRenderTargetSet(1, false);
    draw->mSortWord &= 0x1Fu;
}

// The primitive code is compared with bits 21 to 28 of the current shader key, so setPrimitive is
// called only on a real change.
void useStrip(cDraw* draw, u32 code) {
    if (((draw->getState().shaderKey >> 21) & 0xFFu) != code) draw->setPrimitive(code);
}

// An indexed draw from the static buffers bound as the unit's vertices.
void drawIndexed(cDraw* draw, nDraw::VertexBuffer* vertices, u32 stride, nDraw::IndexBuffer* indices, u32 count) {
    // The bindings are rewritten, and unitVerticesChanged raised, only if a buffer, the stride or
    // the offset differs from what is bound. Both buffers must be non-null, which drawDome and
    // drawStars check first. The stride is narrowed to eight bits; the callers pass 8 and 32.
    cDraw::State& state = draw->editState();
    if (state.unitVertices.indexBuffer != indices || state.unitVertices.buffers[0] != vertices ||
        state.unitVertices.strides[0] != stride || state.unitVertices.offsets[0] != 0) {
        state.unitVertices.indexBuffer = indices;
        state.unitVertices.buffers[0] = vertices;
        state.unitVertices.strides[0] = static_cast<u8>(stride);
        state.unitVertices.offsets[0] = 0;
        state.unitVerticesChanged = true;
    }
    vertices->markUsed();
    indices->markUsed();
    // The state has to be committed before the status is read, as the test below decides from it
    // whether to record. A capture records the draw even when the batch failed or no pass was
    // found.
    draw->commitState();
    const u32 status = draw->getStatus();
    if ((status & cDraw::STATUS_CAPTURE) || !(status & (cDraw::STATUS_BATCH_FAILED | cDraw::STATUS_NO_PASS))) {
        if (auto* r = static_cast<nDraw::DrawRecord*>(draw->allocCommand(sizeof(nDraw::DrawRecord)))) {
            *r = nDraw::DrawRecord{};
            r->header = nDraw::commandHeader(nDraw::CMD_DRAW_INDEXED);
            r->count = count;
            r->start = 0;
            r->base = 0;
            draw->recordDraw(r);
        }
    }
    // Reached also when nothing was recorded or the command allocation returned null, so every
    // commitState here is matched by an endDraw.
    draw->endDraw();
}

void putMatrix(f32* out, const VxMatrix& m) { std::memcpy(out, &m, sizeof(VxMatrix)); }

// Floats 20-30 of the sun and moon blocks: -row 0, row 1, -row 2.
void putRows(f32* b, const VxMatrix& m) {
    // Floats 23, 27 and 31 are left alone: the first two keep the zeros of the caller's memset,
    // and the caller fills 31 itself.
    for (u32 k = 0; k < 3; ++k) {
        b[20 + k] = -m.m[0][k];
        b[24 + k] = m.m[1][k];
        b[28 + k] = -m.m[2][k];
    }
}

}  // namespace

// The order follows the data: the scatter pass samples the depth maps, and the dome samples both.
// The resource test here is what lets the drawing methods below use mpResource unchecked. The
// preset of mPreComputeLoopCount serves the depth maps; drawScatterMaps replaces it with
// mLoopCount.
void uSky::draw(cDraw* draw) {
    if (!draw || !mpResource) return;
    bindSkyConstants(draw);
    nScreenPass::setPresetShader(draw, mPreComputeLoopCount);
    if (mDepthMapDirty) drawDepthMaps(draw);
    drawScatterMaps(draw);
    drawDome(draw);
    drawStars(draw);
    drawSun(draw);
    drawMoon(draw);
}

// Asked by both drawScatterMaps and drawDome, so the dome binds the cloud map only under the
// condition that fills it. With the default zero thickness or zero scattering the layer is off.
bool uSky::cloudLayerOn() const { return mCloudThickness > 0.0f && mCloudiness * mCloudScattering > 0.0f; }

// Shared by the scatter and dome passes so that both run with the same horizon variant.
void uSky::bindHorizonSwitch(cDraw* draw) const {
    if (mCorrectHorizon)
        nScreenPass::bindVariant(draw, kSwitchHorizon, kHorizonCorrected, kHorizonCorrectedKey);
    else
        nScreenPass::bindVariant(draw, kSwitchHorizon, kHorizonPlain, kHorizonPlainKey);
}

// Both tables are drawn with the Rayleigh map's size, so the Mie map must have the same
// dimensions. The technique is set once and only the depth variant changes between the two quads.
void uSky::drawDepthMaps(cDraw* draw) {
    if (!mpRayleighDepthMap || !mpMieDepthMap) return;
    const u32 w = mpRayleighDepthMap->getWidth(), h = mpRayleighDepthMap->getHeight();
    openSection(draw, mSubScenePriority, "Rayleigh/Mie Depth Map");
    skyDrawTarget(draw, mpRayleighDepthMap);
    draw->clear(0xF, kClearColour, 1.0f, 0);
    draw->setTechnique(kDepthTechnique, 0);
    // The copy pass keeps the caller's states: the tables take the screen
    // ones.
    nScreenPass::useScreenStates(draw, cDraw::OBJ_BLEND_ALL);
    nScreenPass::bindVariant(draw, kSwitchDepth, kRayleighDepth, kRayleighDepthKey);
    fullScreen(draw, w, h);
    skyDrawTarget(draw, mpMieDepthMap);
    draw->clear(0xF, kClearColour, 1.0f, 0);
    nScreenPass::bindVariant(draw, kSwitchDepth, kMieDepth, kMieDepthKey);
    fullScreen(draw, w, h);
    draw->endSection();
}

void uSky::drawScatterMaps(cDraw* draw) {
    // One missing map skips everything here, the starry-sky ramp at the end included.
    if (!mpRayleighScatterMap || !mpMieScatterMap || !mpCloudScatterMap) return;
    const u32 w = mpRayleighScatterMap->getWidth(), h = mpRayleighScatterMap->getHeight();
    openSection(draw, mSubScenePriority, "Downscale Scatter Map");
    skyDrawTarget(draw, mpRayleighScatterMap);
    draw->clear(0xF, kClearColour, 1.0f, 0);
    draw->setTechnique(kSkyTechnique, kPassScatter);
    nScreenPass::bindVariant(draw, kSwitchScatter, kScatterRayleigh, kScatterRayleighKey);
    nScreenPass::bindVariant(draw, kSwitchPhase, kPhaseRayleigh, kPhaseRayleighKey);
    bindHorizonSwitch(draw);
    draw->bindTexture(kTexRayleighDepth, mpRayleighDepthMap);
    draw->bindTexture(kTexMieDepth, mpMieDepthMap);
    nScreenPass::setPresetShader(draw, mLoopCount);
    fullScreen(draw, w, h);

    skyDrawTarget(draw, mpMieScatterMap);
    nScreenPass::bindVariant(draw, kSwitchScatter, kScatterMie, kScatterMieKey);
    nScreenPass::bindVariant(draw, kSwitchPhase, kPhaseMie, kPhaseMieKey);
    draw->clear(0xF, kClearColour, 1.0f, 0);
    fullScreen(draw, w, h);

    skyDrawTarget(draw, mpCloudScatterMap);
    // Cleared even when the layer is off, so the map never keeps the clouds of an earlier frame.
    draw->clear(0xF, kClearColour, 1.0f, 0);
    if (cloudLayerOn()) {
        nScreenPass::bindVariant(draw, kSwitchScatter, kScatterCloud, kScatterCloudKey);
        nScreenPass::bindVariant(draw, kSwitchPhase, kPhaseCloud, kPhaseCloudKey);
        fullScreen(draw, w, h);
        // The blur goes across into the temporary texture and then down back into the cloud map.
        // Each time the target is switched before the source is bound, so no texture is read while
        // it is being written. Without the temporary texture the cloud map stays unblurred.
        if (mpTempCloudTexture) {
            skyDrawTarget(draw, mpTempCloudTexture);
            if (f32* b = draw->writeConstantBlock(kBlurBlock, 68)) {
                std::memset(b, 0, 68 * sizeof(f32));
                b[2] = b[3] = 1.0f;
                const f32 step = 1.0f / static_cast<f32>(mpCloudScatterMap->getWidth());
                // Offsets go to floats 4, 8, 12, 16 and 20, weights to 48, 52, 56, 60 and 64. For
                // a map 256 texels wide, i = -2 stores -2/256 = -0.0078125 in b[4] and the weight
                // 0.010334 in b[48].
                for (s32 i = -2; i <= 2; ++i) {
                    b[4 * (i + 3)] = static_cast<f32>(i) * step;
                    b[48 + 4 * (i + 2)] = kBlurWeights[i + 2];
                }
            }
            // Five matches the number of offset and weight pairs just written.
            nScreenPass::setPresetShader(draw, 5);
            draw->bindTexture(kTexSource, mpCloudScatterMap);
            draw->setTechnique(kBlurTechnique, 0);
            draw->bindDefault(kSwitchBlurKernel, kSwitchBlurKernel);
            nScreenPass::bindVariant(draw, kSwitchBlurPass, kBlurAcross, kBlurAcrossKey);
            fullScreen(draw, w, h);
            skyDrawTarget(draw, mpCloudScatterMap);
            draw->bindTexture(kTexSource, mpTempCloudTexture);
            nScreenPass::bindVariant(draw, kSwitchBlurPass, kBlurDown, kBlurDownKey);
            fullScreen(draw, w, h);
        }
    }

    if (mpStarrySkyColorTexture) {
        skyDrawTarget(draw, mpStarrySkyColorTexture);
        // The highest float written is b[16], so a block of fewer than 17 words is left untouched;
        // the ramp is still drawn.
        const u32 words = draw->getBlockWords(kStarryBlock);
        if (f32* b = words >= 17 ? draw->writeConstantBlock(kStarryBlock) : nullptr) {
            const rSky* r = mpResource;
            for (u32 k = 0; k < 4; ++k) {
                b[4 * k] = r->mStarrySkyColor[k].x;
                b[4 * k + 1] = r->mStarrySkyColor[k].y;
                b[4 * k + 2] = r->mStarrySkyColor[k].z;
            }
            // The first gradient sits in the unused fourth float of the last colour (12 to 14),
            // the second one just after it.
            b[15] = r->mStarrySkyGradient0;
            b[16] = r->mStarrySkyGradient1;
        }
        draw->setTechnique(kSkyTechnique, kPassStarryColour);
        fullScreen(draw, kStarrySkyTexels, 1);
    }
    draw->endSection();
}

void uSky::drawDome(cDraw* draw) {
    if (!mpGridVertexBuffer || !mpGridIndexBuffer) return;
    draw->setRenderTargetSet(kSkySet, false);
    // Leaves only the low five bits, which puts the dome at the bottom of the set's sort range;
    // the stars and discs set all bits from 7 upwards.
    draw->mSortWord &= 0x1Fu;
    draw->setVertexFormat(0, kGridFormat);
    useStrip(draw, kSkyDrawTriangleStrip);
    draw->setTechnique(kSkyTechnique, kPassDome);
    draw->bindTexture(kTexRayleighDepth, mpRayleighDepthMap);
    draw->bindTexture(kTexMieDepth, mpMieDepthMap);
    draw->bindTexture(kTexRayleighScatter, mpRayleighScatterMap);
    draw->bindTexture(kTexMieScatter, mpMieScatterMap);
    draw->bindTexture(kTexStarryColour, mpStarrySkyColorTexture);
    bindHorizonSwitch(draw);
    // With the layer off the cloud slot is emptied explicitly, so that no earlier binding stays in
    // it.
    if (cloudLayerOn())
        draw->bindTexture(kTexCloudScatter, mpCloudScatterMap);
    else
        draw->setBinding(kTexCloudScatter, 0, 0);
    drawIndexed(draw, mpGridVertexBuffer, 8, mpGridIndexBuffer, domeIndexCount());
}

// For the default 32 x 32 grid this is 64 + 30 * 66 = 2044: 31 strips of 64 indices and two
// joining indices at each of the 30 row changes. mDivY must be at least 2, since the subtraction
// is unsigned.
u32 uSky::domeIndexCount() const { return 2 * mDivX + (mDivY - 2) * (2 * mDivX + 2); }

void uSky::drawStars(cDraw* draw) {
    nDraw::Texture* sprite = mpStarTexture ? mpStarTexture->getTexture() : nullptr;
    if (!sprite || !mpStarVertexBuffer || !mpStarIndexBuffer || mStarNum == 0) return;
    // Full while the sun is below the horizon, then falling steeply with its height: y = 0.1 gives
    // about 0.185, y = 0.3 about 0.0033. Below 1/255 the stars are skipped; the value serves only
    // for this test.
    const f32 fade = mSunDirection.y < 0.0f ? 1.0f : static_cast<f32>(std::pow(1.0 - mSunDirection.y, 16.0));
    if (fade < 0.003921569f) return;
    if (f32* b = draw->writeConstantBlock(kStarBlock, 21)) {
        putMatrix(b, vxMul(mStarMatrix, *draw->getViewProjectionMatrix()));
        const s32* v = draw->getState().renderState.viewport[0];
        const f32 vw = static_cast<f32>(v[2] - v[0]), vh = static_cast<f32>(v[3] - v[1]);
        // The width is scaled by the viewport's height over its width to keep stars square: at
        // 1920 x 1080 and size 2, b[16] is 0.003125 against 0.005556 in b[17]. An empty viewport
        // counts as square, which avoids a division by zero.
        b[16] = (vw > 0.0f ? vh / vw : 1.0f) * mStarSize * kStarScale;
        b[17] = mStarSize * kStarScale;
        b[18] = mStarIntensity;
        b[19] = mTwinkleAmplitude;
        b[20] = gRandom.getFloat();
    }
    draw->setRenderTargetSet(kSkySet, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | ~0x7Fu;
    draw->setVertexFormat(0, kStarFormat);
    useStrip(draw, kSkyDrawTriangleList);
    draw->setTechnique(kSkyTechnique, kPassStars);
    draw->bindTexture(kTexSource, sprite);
    // Six indices make the two triangles of each star's quad, so mStarNum must agree with what
    // rebuildStars put in the buffers.
    drawIndexed(draw, mpStarVertexBuffer, 32, mpStarIndexBuffer, mStarNum * 6);
}

// Four vertices at eye + p; the vertex program spreads them by their
// texture coordinates.
void uSky::drawDisc(cDraw* draw, u32 pass, nDraw::Texture* texture, const VxVector4& p) {
    // The sun and moon share one constant block, so each caller writes it just before calling
    // this. The state is committed before the vertices are allocated, and endDraw follows even if
    // that allocation fails. All four vertices hold the same position; only the texture
    // coordinates, in strip order, tell them apart.
    draw->setRenderTargetSet(kSkySet, false);
    draw->mSortWord |= ~0x7Fu;
    draw->setVertexFormat(0, kDiscFormat);
    useStrip(draw, kSkyDrawTriangleStrip);
    draw->setTechnique(kSkyTechnique, pass);
    draw->bindTexture(kTexSource, texture);
    draw->commitState();
    if (auto* v = static_cast<f32*>(draw->allocVertexData(4, 20))) {
        const f32* e = draw->getEyePosition();
        static constexpr f32 kUv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (const auto& uv : kUv) {
            *v++ = e[0] + p.x, *v++ = e[1] + p.y, *v++ = e[2] + p.z;
            *v++ = uv[0], *v++ = uv[1];
        }
    }
    draw->endDraw();
}

void uSky::drawSun(cDraw* draw) {
    const rTexture* sun = mpResource->getSunTexture();
    if (!sun || !sun->getTexture()) return;
    // Transformed as a vector, so a translation in the matrix has no effect. As drawDisc adds the
    // eye position, the sun keeps the same offset from the viewer wherever the camera moves.
    const VxVector4 p = vxTransformVector({0.0f, 0.0f, 1000.0f, 0.0f}, mSunMatrix);
    if (f32* b = draw->writeConstantBlock(kDiscBlock, 36)) {
        // Zeroing comes first, because the matrix, colour and rows leave gaps, and the last floats
        // are not set for the sun.
        std::memset(b, 0, 36 * sizeof(f32));
        putMatrix(b, mSunMatrix);
        const VxVector4 c = getSunColor(draw->getEyePosition()[1]);
        const f32 s = mpResource->mSunDrawScale;
        b[16] = c.x * s, b[17] = c.y * s, b[18] = c.z * s;
        putRows(b, mSunMatrix);
        b[31] = mpResource->mSunDiameter;
        b[32] = mpResource->mSunSizeFactor * 0.5f;
    }
    drawDisc(draw, kPassSun, sun->getTexture(), p);
}

// The phase term ln(1 / tan(N / 2)) sin N tan N is 0 x infinity at N = 0
// (its limit there is 0): a point a little beside it gives the value
// rather than a NaN that would reach the moon's colour.
f32 uSky::getMoonHalo() const {
    if (!mpResource) return 0.0f;
    // Milliseconds to a fraction of the day. At 06:00 (21600000 ms) d is 0.25; with a phase offset
    // of 0, n is pi/4, the term about 0.623 and the result about 0.377 times the halo scale.
    const f32 d = static_cast<f32>(mTime) * 1.1574074e-8f;
    const f32 n = std::fabs(d - mpResource->mMoonPhaseOffset / 30.0f) * kVxPi;
    auto term = [](f32 x) { return std::log(1.0f / std::tan(x * 0.5f)) * std::sin(x) * std::tan(x); };
    f32 t = term(n);
    if (!std::isfinite(t)) t = term(n + 1.0e-3f);
    // Covers n beyond pi, where the tangent turns negative and the logarithm is NaN at both
    // points; the halo is then the plain scale.
    if (!std::isfinite(t)) t = 0.0f;
    return (1.0f - t) * mpResource->mMoonHaloScale;
}

void uSky::drawMoon(cDraw* draw) {
    const rTexture* moon = mpResource->getMoonTexture();
    if (!mMoonEnable || !moon || !moon->getTexture()) return;
    // The distance is expressed in earth radii. A zero radius gives 0 instead of a division by
    // zero.
    const f32 distance = mpResource->mEarthRadius != 0.0f ? mpResource->mMoonDistance / mpResource->mEarthRadius : 0.0f;
    const VxVector4 p = vxTransformPoint({0.0f, 0.0f, distance, 1.0f}, mMoonMatrix);
    if (f32* b = draw->writeConstantBlock(kDiscBlock, 36)) {
        std::memset(b, 0, 36 * sizeof(f32));
        putMatrix(b, mMoonMatrix);
        const VxVector4 c = getMoonColor(draw->getEyePosition()[1]);
        const f32 s = mpResource->mMoonDrawScale, q = getMoonHalo();
        b[16] = c.x * s, b[17] = c.y * s, b[18] = c.z * s;
        putRows(b, mMoonMatrix);
        b[31] = mpResource->mMoonRadius;
        b[32] = mpResource->mMoonSizeFactor * 0.5f;
        // Built from the scaled colour in b[16] to b[18], so it has to follow those writes.
        b[33] = b[16] * q, b[34] = b[17] * q, b[35] = b[18] * q;
    }
    drawDisc(draw, kPassMoon, moon->getTexture(), p);
}
