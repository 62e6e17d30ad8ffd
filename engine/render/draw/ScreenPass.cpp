/*
 * Records screen-covering quads into a cDraw and supplies the shader, state, fade and texture
 * helpers that go with them. Each quad function builds four vertices in clip space, then commits
 * the draw state as it stands, copies the vertices and ends the draw. Shaders, textures, targets
 * and states must therefore be set before the quad is recorded. The state helpers change the cDraw
 * for good: nothing here restores a viewport, target or binding afterwards. The fade functions
 * only compute a factor and record nothing.
 */
#include "engine/render/draw/ScreenPass.h"

#include <cmath>
#include <cstring>

#include "engine/math/VxConstants.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"

namespace nScreenPass {

namespace {

// The key each preset's entry is bound with (preset 0 is the slot's own).
constexpr u32 kPresetKeys[kPresetNum] = {
    0x00000489u, 0x3123548Au, 0xA438F48Bu, 0xD731948Cu, 0x9E6BA48Du, 0xED62C48Eu, 0x7879648Fu, 0x0B700490u, 0xFAA91491u,
    0x89A07492u, 0xF2592493u, 0x81504494u, 0x144BE495u, 0x67428496u, 0x2E18B497u, 0x5D11D498u, 0xC80A7499u, 0xBB03149Au,
    0x4ADA049Bu, 0x39D3649Cu, 0x2765149Du, 0x546C749Eu, 0xC177D49Fu, 0xB27EB4A0u, 0xFB2484A1u, 0x882DE4A2u, 0x1D3644A3u,
    0x6E3F24A4u, 0x9FE634A5u, 0xECEF54A6u, 0x947104A7u, 0xE77864A8u, 0x7263C4A9u};

// The quad format and the triangle strip, each set only when it differs.
void prepareQuad(cDraw* draw, u32 format) {
    draw->setVertexFormat(0, format);
    if (((draw->getState().shaderKey >> 21) & 0xFFu) != kTriangleStrip) draw->setPrimitive(kTriangleStrip);
}

// 1 / v, 0 for a size of 0 or less (the coordinates then collapse to 0
// instead of becoming infinite).
f32 reciprocal(s32 v) { return v > 0 ? 1.0f / static_cast<f32>(v) : 0.0f; }

// u, v of the source rectangle's edges: left, top, right, bottom.
void sourceEdges(const s32 source[4], const s32 size[2], f32 out[4]) {
    // Edges are texel positions over the texture size: 0, 0, 640, 360 in a 1280 by 720 texture
    // gives 0, 0, 0.5, 0.5.
    const f32 rw = reciprocal(size[0]), rh = reciprocal(size[1]);
    out[0] = static_cast<f32>(source[0]) * rw;
    out[1] = static_cast<f32>(source[1]) * rh;
    out[2] = static_cast<f32>(source[2]) * rw;
    out[3] = static_cast<f32>(source[3]) * rh;
}

// Four vertices in strip order (top left, bottom left, top right, bottom
// right), recorded with the state as it stands.
void writeQuad(cDraw* draw, const f32* vertices, u32 stride) {
    draw->commitState();
    // Without vertex memory the copy is skipped, but endDraw still runs to close the draw.
    if (void* v = draw->allocVertexData(4, stride)) std::memcpy(v, vertices, 4 * stride);
    draw->endDraw();
}

// Each vertex is seven floats: position, first coordinates, second coordinates, then w. Note that
// w comes last in the vertex although it precedes s0 in the arguments.
void writeQuadEx(cDraw* draw, const f32 x[2], const f32 y[2], const f32 uv[4], f32 w, f32 s0, f32 t0, f32 s1, f32 t1) {
    prepareQuad(draw, kQuadFormatEx);
    // x[0] left, x[1] right; y[0] top, y[1] bottom.
    const f32 q[28] = {x[0], y[0], uv[0], uv[1], s0, t0, w, x[0], y[1], uv[0], uv[3], s0, t1, w,
                       x[1], y[0], uv[2], uv[1], s1, t0, w, x[1], y[1], uv[2], uv[3], s1, t1, w};
    writeQuad(draw, q, kQuadStrideEx);
}

f32 angleFadeOf(f32 innerAngle, f32 outerAngle, const VxVector4& v, const VxVector4& d) {
    f32 c = v.x * d.x + v.y * d.y + v.z * d.z;
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    const f32 a = std::acos(c);
    if (innerAngle >= a) return 1.0f;
    if (a >= outerAngle) return 0.0f;
    // Reached only with innerAngle < a < outerAngle, so the divisor is positive even if a caller
    // passes equal or swapped angles. Angles are in radians: inner 0.5, outer 1.0 and a = 0.75
    // give 0.5.
    return 1.0f - (a - innerAngle) / (outerAngle - innerAngle);
}

}  // namespace

u32 presetKey(u32 preset) { return kPresetKeys[preset < kPresetNum ? preset : kPresetNum - 1]; }

// Preset n has its default entry at kPresetSlot + n, but is bound at kPresetSlot itself, together
// with its key. A preset past the end becomes the last one. The binding is left alone only when
// both value and key already match.
void setPresetShader(cDraw* draw, u32 preset) {
    if (!draw) return;
    const u32 n = preset < kPresetNum ? preset : kPresetNum - 1;
    const cDraw::Binding* wanted = draw->getDefaultBinding(kPresetSlot + n);
    if (!wanted) return;
    const cDraw::Binding& bound = draw->getBinding(kPresetSlot);
    if (bound.mValue == wanted->mValue && bound.mKey == kPresetKeys[n]) return;
    draw->setBinding(kPresetSlot, wanted->mValue, kPresetKeys[n]);
}

void setScreenRaster(cDraw* draw) {
    if (!draw) return;
    // The fields compared are bits 3 to 10, 11 to 18, bit 19 and the ROP test. The wanted state is
    // 7, 0, set and off. KEY_CONSTANTS is raised only when one of them has to change.
    constexpr u32 kFields = 0xFFu << 3 | 0xFFu << 11 | 1u << 19 | cDraw::KEY_ROP_TEST;
    constexpr u32 kScreen = 7u << 3 | 1u << 19;
    u32& key = draw->editState().shaderKey;
    if ((key & kFields) == kScreen) return;
    key = (key & ~kFields) | kScreen | cDraw::KEY_CONSTANTS;
}

// The rectangle argument is ignored: the quad spans clip space from -1 to 1, so the viewport
// already set on the cDraw decides which pixels it covers.
void drawScreenQuad(cDraw* draw, const s32*, const s32 source[4], const s32 size[2]) {
    if (!draw || !source || !size) return;
    prepareQuad(draw, kQuadFormat);
    f32 e[4];
    sourceEdges(source, size, e);
    const f32 q[16] = {-1.0f, 1.0f, e[0], e[1], -1.0f, -1.0f, e[0], e[3],
                       1.0f,  1.0f, e[2], e[1], 1.0f,  -1.0f, e[2], e[3]};
    writeQuad(draw, q, kQuadStride);
}

void drawScreenPass(cDraw* draw, const s32 viewport[4], const s32 source[4], const s32 size[2]) {
    if (!draw || !viewport) return;
    // The viewport changes even if source or size is null, because drawScreenQuad checks those two
    // afterwards.
    draw->setViewport(viewport);
    drawScreenQuad(draw, viewport, source, size);
}

void drawScreenPassEx(cDraw* draw, const s32 viewport[4], const s32 source[4], const s32 size[2], f32 w, f32 s0, f32 t0,
                      f32 s1, f32 t1) {
    if (!draw || !viewport || !source || !size) return;
    draw->setViewport(viewport);
    f32 e[4];
    sourceEdges(source, size, e);
    const f32 x[2] = {-1.0f, 1.0f}, y[2] = {1.0f, -1.0f};
    writeQuadEx(draw, x, y, e, w, s0, t0, s1, t1);
}

void drawShiftedQuadEx(cDraw* draw, f32 offsetX, f32 offsetY, f32 w, f32 s0, f32 t0, f32 s1, f32 t1) {
    if (!draw) return;
    // Offsets are in clip units, where 2 is the whole viewport. A positive offsetX moves the quad
    // left and a positive offsetY moves it up: 0.5 for both gives x from -1.5 to 0.5 and y from
    // 1.5 down to -0.5.
    const f32 x[2] = {-1.0f - offsetX, 1.0f - offsetX}, y[2] = {1.0f + offsetY, offsetY - 1.0f};
    const f32 uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    writeQuadEx(draw, x, y, uv, w, s0, t0, s1, t1);
}

void buildGaussianKernel(u32 count, f32* offsets, f32* weights, u32 textureSize, f32 spread, f32 sigma) {
    if (count == 0 || !offsets || !weights) return;
    const f32 step = textureSize ? spread / static_cast<f32>(textureSize) : 0.0f;
    const f32 twoSigma2 = 2.0f * sigma * sigma;
    const f32 norm = std::sqrt(kVxTwoPi * sigma * sigma);
    // An odd count is symmetric: 5 taps sit at -2 to 2. An even count leans to the negative side:
    // 4 taps sit at -2 to 1.
    const s32 half = static_cast<s32>(count / 2);
    f32 sum = 0.0f;
    for (u32 i = 0; i < count; ++i) {
        const f32 d = static_cast<f32>(static_cast<s32>(i) - half);
        offsets[i] = step * d;
        weights[i] = std::exp(-d * d / twoSigma2) / norm;
        sum += weights[i];
    }
    // A sigma of 0 gives no finite weights: the centre tap takes them all.
    if (!(sum > 0.0f) || !std::isfinite(sum)) {
        // The negated test also catches a NaN sum, which a plain comparison with 0 would let
        // through. The offsets are already filled in by then.
        for (u32 i = 0; i < count; ++i) weights[i] = static_cast<s32>(i) == half ? 1.0f : 0.0f;
        return;
    }
    // Dividing by the sum makes the weights add up to 1, so a blur keeps the overall brightness.
    // Five taps with sigma 1 become about 0.054, 0.244, 0.403, 0.244, 0.054.
    for (u32 i = 0; i < count; ++i) weights[i] /= sum;
}

// Only direction is normalised here; view must arrive with unit length, or the angle comes out
// wrong.
f32 computeAngleFade(f32 minimum, f32 innerAngle, f32 outerAngle, bool twoSided, bool takeSmaller,
                     const VxVector4& view, const VxVector4& direction) {
    VxVector4 d = direction;
    const f32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length >= kVxEpsilon) d = {d.x / length, d.y / length, d.z / length, 0.0f};
    f32 t = angleFadeOf(innerAngle, outerAngle, view, d);
    if (twoSided) {
        const f32 back = angleFadeOf(innerAngle, outerAngle, {-view.x, -view.y, -view.z, 0.0f}, d);
        // The smaller factor demands that both facings pass, the larger one accepts either.
        t = takeSmaller ? (back < t ? back : t) : (back > t ? back : t);
    }
    // Maps 0..1 onto minimum..1: a minimum of 0.2 and t = 0.5 give 0.6.
    return (1.0f - minimum) * t + minimum;
}

f32 computeScreenEdgeFade(const cDraw* draw, f32 minimum, f32 margin, const VxVector4& point) {
    if (!draw) return 0.0f;
    // Behind the camera: the clip w of the point.
    const VxMatrix& m = *draw->getViewProjectionMatrix();
    const f32 w = point.x * m.m[0][3] + point.y * m.m[1][3] + point.z * m.m[2][3] + m.m[3][3];
    // This returns 0 regardless of minimum, whereas a point in front but beyond the margin still
    // gets minimum.
    if (w < 0.0f) return 0.0f;
    VxVector4 p;
    draw->projectToScreen(&p, point);
    const s32* v = draw->getState().renderState.viewport[0];
    const f32 width = static_cast<f32>(v[2] - v[0]), height = static_cast<f32>(v[3] - v[1]);
    const f32 ex = p.x < 0.0f ? -p.x : (p.x > width ? p.x - width : 0.0f);
    const f32 ey = p.y < 0.0f ? -p.y : (p.y > height ? p.y - height : 0.0f);
    f32 g = 1.0f;
    // The fade runs outside the viewport, in pixels: 25 past an edge with a margin of 100 gives
    // 0.75, and the two axes multiply. Since ex is positive here, margin > ex also rules out
    // division by a margin of 0.
    if (ex > 0.0f) g = margin > ex ? 1.0f - ex / margin : 0.0f;
    if (ey > 0.0f) g = margin > ey ? g * (1.0f - ey / margin) : 0.0f;
    return (1.0f - minimum) * g + minimum;
}

// Both sources share one packing, width in the low 16 bits and height in the 15 above: 1920 by
// 1080 is 0x04380780. With neither a scene target nor a cDraw, both sizes are 0.
void renderSize(const cDraw* draw, u32* width, u32* height) {
    const nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    const nDraw::Texture* main = scene ? scene->mpRTMainTarget : nullptr;
    const u32 word =
        main ? (main->getWidth() & 0xFFFFu) | (main->getHeight() & 0x7FFFu) << 16 : (draw ? draw->mTargetSize : 0);
    if (width) *width = word & 0xFFFFu;
    if (height) *height = (word >> 16) & 0x7FFFu;
}

void halfViewport(const cDraw* draw, u32 width, u32 height, s32 v[4], s32 vh[4], f32 clamp[4]) {
    const s32* current = draw->getState().renderState.viewport[0];
    for (int k = 0; k < 4; ++k) v[k] = current[k], vh[k] = current[k] / 2;
    const f32 fw = width ? static_cast<f32>(width) : 1.0f, fh = height ? static_cast<f32>(height) : 1.0f;
    // The limits sit half a texel inside the viewport, on the centres of its outermost texels, so
    // filtered samples held to them do not blend in texels from outside. For 0 to 1280 in a width
    // of 1280 they are 0.5 / 1280 and 1279.5 / 1280.
    clamp[0] = (static_cast<f32>(v[0]) + 0.5f) / fw;
    clamp[1] = (static_cast<f32>(v[1]) + 0.5f) / fh;
    clamp[2] = (static_cast<f32>(v[2]) - 0.5f) / fw;
    clamp[3] = (static_cast<f32>(v[3]) - 0.5f) / fh;
}

// Each round blurs across from targets[0] into targets[1], then down back into targets[0], so the
// result ends in targets[0] for any count. Both textures must exist, and they should match in
// size, since the coordinates and offsets come from targets[0] alone.
void drawSeparableBlur(cDraw* draw, nDraw::Texture* const targets[2], const s32 half[4], const f32 clamp[4], u32 count,
                       f32 spread) {
    constexpr u32 kTaps = 5, kInputA = 790, kVariantSlot = 1196, kKernelBlock = 510;
    struct Direction {
        u32 from, to, variant, key;
        f32 offsets[kTaps], weights[kTaps];
    } directions[2] = {{0, 1, 1893, 0xF83FF765u, {}, {}}, {1, 0, 1894, 0x0BE9C766u, {}, {}}};
    buildGaussianKernel(kTaps, directions[0].offsets, directions[0].weights, targets[0]->getWidth(), spread, 1.0f);
    buildGaussianKernel(kTaps, directions[1].offsets, directions[1].weights, targets[0]->getHeight(), spread, 1.0f);
    setPresetShader(draw, kTaps);
    const s32 size[2] = {static_cast<s32>(targets[0]->getWidth()), static_cast<s32>(targets[0]->getHeight())};
    for (u32 n = 0; n < count; ++n) {
        for (const Direction& d : directions) {
            draw->setRenderTarget(targets[d.to]->getRenderTargetView(0), nullptr, 0);
            draw->bindTexture(kInputA, targets[d.from]);
            if (const cDraw::Binding* b = draw->getDefaultBinding(d.variant))
                draw->setBinding(kVariantSlot, b->mValue, d.key);
            if (f32* block = draw->writeConstantBlock(kKernelBlock)) {
                std::memcpy(block, clamp, 4 * sizeof(f32));
                for (u32 i = 0; i < kTaps; ++i) {
                    // Every tap takes the first float of its own group of four: offsets at 4, 8,
                    // up to 20, weights at 48, 52, up to 64. Floats 0 to 3 hold the clamp.
                    block[4 + 4 * i] = d.offsets[i];
                    block[48 + 4 * i] = d.weights[i];
                }
            }
            draw->setViewport(half);
            drawScreenQuad(draw, half, half, size);
        }
    }
}

void bindVariant(cDraw* draw, u32 slot, u32 entry, u32 key) {
    if (const cDraw::Binding* b = draw->getDefaultBinding(entry)) draw->setBinding(slot, b->mValue, key);
}

void useBlendBinding(cDraw* draw, u32 object) {
    // Takes what is bound in the slot now, not its default entry, so an override of the slot is
    // respected.
    draw->setBlendState(reinterpret_cast<nDraw::BlendState*>(draw->getBinding(object).mValue));
    draw->setBlendFactor(0xFFFFFFFFu);
}

void useScreenStates(cDraw* draw, u32 blendObject) {
    constexpr u32 kDepth = 422, kRaster = 431;
    setScreenRaster(draw);
    useBlendBinding(draw, blendObject);
    // With no depth state bound, the previous one stays in force, while the blend and raster
    // states are passed on whatever they are.
    if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(kDepth).mValue))
        draw->setDepthStencilState(s);
    draw->setStencilRef(0);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(kRaster).mValue));
}

f32 distanceFade(const cDraw* draw, const VxVector4& pos, f32 start, f32 end, f32 x) {
    const f32* eye = draw->getEyePosition();
    const f32 dx = pos.x - eye[0], dy = pos.y - eye[1], dz = pos.z - eye[2];
    const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > end) return 0.0f;
    // With start 10, end 30 and x 0.8, a distance of 15 gives 0.6. If start is not below end, the
    // result is a step from x to 0 at end.
    if (d > start) return start < end ? x * (end - d) / (end - start) : 0.0f;
    return x;
}

VxVector4 eyeDirectionFrom(const cDraw* draw, const VxVector4& pos) {
    const VxMatrix& inverseView = *draw->getInverseViewMatrix();
    // Row 3 of the inverse view matrix is the eye position, so the vector points from pos to the
    // eye. Closer than the epsilon it is returned unnormalised.
    VxVector4 v = {inverseView.m[3][0] - pos.x, inverseView.m[3][1] - pos.y, inverseView.m[3][2] - pos.z, 0.0f};
    const f32 length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length >= kVxEpsilon) v = {v.x / length, v.y / length, v.z / length, 0.0f};
    return v;
}

// The caller owns the result and gives it up through releaseTexture; a zero side yields null.
nDraw::Texture* workTexture(u32 w, u32 h, u32 format, s32 usage, u32 misc) {
    if (w == 0 || h == 0) return nullptr;
    return new nDraw::Texture(w, h, 1, 1, format, usage, misc, nullptr, nullptr);
}

nDraw::Texture* workTarget(u32 w, u32 h, u32 levels, u32 format) {
    if (w == 0 || h == 0) return nullptr;
    return new nDraw::Texture(w, h, levels, 1, format, nDraw::Buffer::USAGE_RENDER_TARGET,
                              nDraw::Texture::MISC_SCREEN_RELATIVE, nullptr, nullptr);
}

// Clearing the caller's pointer makes a second call harmless.
void releaseTexture(nDraw::Texture*& t) {
    if (t) t->release();
    t = nullptr;
}

f32 allOnes() {
    f32 all;
    const u32 ones = 0xFFFFFFFFu;
    // Copies the bits, as a cast would give 4294967296.0 instead. The result is a NaN, unequal
    // even to itself, so it is useful only as a bit pattern.
    std::memcpy(&all, &ones, 4);
    return all;
}

}  // namespace nScreenPass
