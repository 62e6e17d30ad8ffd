/*
 * Turns GUI drawing into commands on a cDraw recorder and remembers much of what it last sent, so
 * that equal state is not sent twice. begin() must come first: it takes the recorder, empties the
 * stacks, forgets the cached state and selects 2D or 3D. Setters then change state, and draw() or
 * drawIndexed() records with it. A mask takes three calls: beginMaskOfKind() before its shape is
 * drawn, endMaskShapeOfKind() between shape and content, endMaskOfKind() after the content. Kinds
 * 1, 2, 4 and 5 work through the stencil, kinds 3 and 6 through an alpha mask texture, and colours
 * nest on their own stack.
 */
#include "engine/gui/nGUIDraw.h"

#include <cstring>

#include "engine/gui/rGUI.h"
#include "engine/math/VxVector.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"

namespace nGUI {

VX_DTI_DEFINE_NAMED(Draw, "nGUI::Draw", VxObject, 0);

namespace {

// Depth-stencil states by depth mode (rows) and stencil function (columns).
constexpr u16 kDepthStencil[5][5] = {
    {422, 422, 422, 422, 422}, {422, 721, 722, 723, 724}, {425, 429, 725, 726, 727},
    {426, 427, 728, 729, 730}, {423, 428, 731, 732, 733},
};

// The highest value of an 8-bit stencil; once it is used up, the stencil has to be cleared before
// an outermost mask can start.
constexpr u32 kMaxStencil = 255;
// Marks a cached value as unknown. Stencil references are masked to 8 bits and object indices to
// 12, so they cannot equal it and the first set is sent.
constexpr u32 kNotSent = 0xFFFFFFFFu;

// Renderer blend states of the BlendState values, and whether each keeps
// the GUI pixel pattern's flag.
constexpr u32 kBlendTable[Draw::kBlendStates] = {0x4d2c8173, 0x23baf176, 0x3e21b179, 0x04f9217a, 0x81dd417b, 0xd3b1d17c,
                                                 0x9463d17d, 0xa07b017e, 0x13c4317f, 0xc1efc180, 0xb4a9e18b, 0x44a2c18c,
                                                 0xc406418d, 0xa161b18e, 0x0701718f, 0xa31e7190, 0x60194191, 0x6a583192,
                                                 0x5a0702cd, 0xcb2cf2cb, 0x59f952cc, 0x28bca186};
constexpr u32 kSamplers[4] = {0x7100316c, 0x11dae172, 0x4138216b, 0xd6fa6171};
constexpr u32 kFilterLinear = 0xf6ee2912, kFilterPoint = 0x040f4913, kFilterPlain = 0xc0585911;
constexpr u8 kVariantOf[5] = {0, 1, 2, 3, 3};
// Takes the index that getBinding() expects out of a table entry: 0x4d2c8173 gives 0x173.
constexpr u32 kObjectIndexMask = 0xFFF;

// Stored stencil kind: 1 inside, 2 outside.
u8 storedKind(u32 kind) { return (kind == 2 || kind == 5) ? 2 : 1; }
u32 contentFunc(u32 storedKind) { return storedKind == 2 ? Draw::STENCIL_OUTSIDE : Draw::STENCIL_INSIDE; }

}  // namespace

u32 Draw::depthStencilId(u32 depthMode, u32 func) {
    // Out-of-range input falls back to the first entry. That row holds one state for every
    // function, so in depth mode 0 the stencil function has no effect.
    if (depthMode > 4 || func > 4) return kDepthStencil[0][0];
    return kDepthStencil[depthMode][func];
}

// The recorder takes a variant by its object id (name hash and index), so
// that the key word names the variant as the package's combinations do.
void Draw::setSwitch(u32* sent, u32 slot, u32 value) {
    if (*sent == value) return;
    *sent = value;
    const sShader2* shader = sShader2::getInstance();
    // A value equal to its slot is the slot's plain setting and is passed on as it is. Another
    // value is looked up as an object id, and is passed unchanged if there is no shader system or
    // the lookup gives 0.
    const u32 id = shader && value != slot ? shader->getObjectId(value) : 0;
    mpDraw->setFunction(slot, id ? id : value);
}

void Draw::useRasterizer(u32 index) {
    auto* state = reinterpret_cast<nDraw::RasterizerState*>(mpDraw->getBinding(index).mValue);
    // Compares with the recorder's own current state, not with a cached copy, so changes made
    // elsewhere on the recorder are noticed.
    if (mpDraw->getState().outputMerger.rasterizer != state) mpDraw->setRasterizerState(state);
}

void Draw::setScissorTest(bool on) { useRasterizer(on ? RASTER_SCISSOR : RASTER_PLAIN); }

void Draw::applyStencil(u32 func, u32 ref) {
    // Kept because setBlendState() reads it to tell a mask's shape from its content, and
    // setDepthMode() to send the same function again. State and reference are compared separately
    // below, since a step between masks may change just one of them.
    mStencilFunc = func;
    const u32 id = depthStencilId(mDepthMode, func);
    if (id != mSentDepthStencil) {
        mSentDepthStencil = id;
        mpDraw->setDepthStencilState(reinterpret_cast<nDraw::DepthStencilState*>(mpDraw->getBinding(id).mValue));
    }
    if ((ref & 0xFF) != mSentStencilRef) {
        mSentStencilRef = ref & 0xFF;
        mpDraw->setStencilRef(mSentStencilRef);
    }
}

void Draw::begin(cDraw* draw, bool is3D, nDraw::Texture* alphaMask) {
    mpDraw = draw;
    mColorDepth = 0;
    mStencilLevel = mStencilWrites = mStencilBase = mStencilDepth = 0;
    mMaskDepth = 0;
    mMaskSampled = false;
    mStencilRefused = mMaskRefused = mColorRefused = 0;
    mpTexture = nullptr;
    mpAlphaMask = alphaMask;
    mTargetSet = SET_BEGIN;
    // Neither 2 nor 3, so the target set is sent in whichever branch is taken below.
    mTargetMode = 0;
    mBlendIndex = 0xF;
    mDepthMode = 1;
    mStencilFunc = 0;
    mMatrixKind = 3;
    mStencilClears = 0;
    // The recorder may carry switches from other drawing, so each cache starts unknown and the
    // first set goes through.
    mSwitchModeA = mSwitchModeB = mSwitchMaskWrite = mSwitchFixed = kNotSent;
    mSwitchColor = mSwitchSaturation = mSwitchMask = kNotSent;
    mSentDepthStencil = kNotSent;
    mSentStencilRef = kNotSent;
    mpSentMaskTexture = nullptr;

    mPlacement[0] = mPlacement[1] = mPlacement[2] = mPlacement[3] = 1.0f;
    std::memcpy(mScreenRect, draw->getState().renderState.viewport[0], sizeof(mScreenRect));
    // The recorder's GUI defaults: GUI vertices drawn as strips, no scissor
    // test, blend entry 0 with the all-ones factor.
    draw->setVertexFormat(0, cDraw::shaderObjectId(FORMAT_GUI));
    for (u32 slot = 1; slot < 4; ++slot) draw->setVertexFormat(slot, 0);
    draw->setPrimitive(PRIMITIVE_STRIP);
    useRasterizer(RASTER_PLAIN);
    // Sent past the blend cache, which is marked unknown further down; the first setBlendState()
    // is therefore sent even if it asks for this same entry.
    draw->setBlendState(reinterpret_cast<nDraw::BlendState*>(draw->getBinding(kBlendTable[0] & 0xFFF).mValue));
    draw->setBlendFactor(0xFFFFFFFFu);
    setSwitch(&mSwitchFixed, SW_FIXED, SW_FIXED);

    if (is3D) {
        if (mTargetMode != 3) {
            draw->setRenderTargetSet(SET_3D, true);
            mTargetSet = SET_3D;
            mTargetMode = 3;
        }
        mDepthMode = 4;
        setSwitch(&mSwitchModeA, SW_MODE_A, SW_MODE_A_3D);
        setSwitch(&mSwitchModeB, SW_MODE_B, SW_MODE_B_3D);
        // Assigned whole, which also drops the fixed-stencil and visible flags of an earlier use.
        mFlags = FLAG_3D;
    } else {
        if (mTargetMode != 2) {
            draw->setRenderTargetSet(SET_2D, true);
            mTargetSet = SET_2D;
            mTargetMode = 2;
        }
        mDepthMode = 1;
        setSwitch(&mSwitchModeA, SW_MODE_A, SW_MODE_A_2D);
        setSwitch(&mSwitchModeB, SW_MODE_B, SW_MODE_B_2D);
        mFlags = 0;
    }
    // Has to follow the choice of mDepthMode, which picks the row of the depth-stencil table.
    applyStencil(STENCIL_OFF, 0);
    setSwitch(&mSwitchColor, SW_COLOR, SW_COLOR);
    setSwitch(&mSwitchSaturation, SW_SATURATION, SW_SATURATION);
    setSwitch(&mSwitchMaskWrite, SW_MASK_WRITE, SW_MASK_WRITE);
    setSwitch(&mSwitchMask, SW_MASK, SW_MASK);
    mpSavedTarget = nullptr;
    mpSavedDepthTarget = nullptr;
    mShaderVariant = kNoVariant;
    mSentBlend = mSentSampler = mSwitchFilter = kNotSent;
    mSentBlendWord = 0;
    mpTextureEntry = nullptr;
    mpFontTexture = nullptr;
    mpVertexBuffer = nullptr;
    mVertexOffset = 0;
    mpIndexBuffer = nullptr;
}

// ---- Object draw state ----

void Draw::setBlendState(u32 n) {
    if (n >= kBlendStates) n = 0;
    u32 index = kBlendTable[n] & kObjectIndexMask;
    u32 word = 0xFFFFFFFFu;
    const bool maskShape = mStencilFunc == STENCIL_WRITE || mStencilFunc == STENCIL_NEST;
    // Bit 0 of mMaskWriteOverride lets the shape of a stencil mask draw its colours as well.
    if (maskShape && !(mMaskWriteOverride & 1)) {
        // A stencil shape writes the stencil only.
        index = cDraw::OBJ_BLEND_NONE;
        word = 0;
    } else if (mMaskDepth > 0 && !mMaskSampled) {
        // The shape of a texture mask draws with the mask's own states.
        return;
    }
    // Index and factor are compared as a pair, because the factor changes between a mask's shape
    // and its content.
    if (index == mSentBlend && word == mSentBlendWord) return;
    mSentBlend = index;
    mSentBlendWord = word;
    mpDraw->setBlendState(reinterpret_cast<nDraw::BlendState*>(mpDraw->getBinding(index).mValue));
    mpDraw->setBlendFactor(word);
}

void Draw::setSamplerState(u32 n, bool textured) {
    // An n of 4 or more uses the first sampler, but gets the plain filter below. For textured
    // drawing 0 and 2 filter linearly, 1 and 3 by point.
    const u32 sampler = kSamplers[n < 4 ? n : 0] & kObjectIndexMask;
    if (sampler != mSentSampler) {
        mSentSampler = sampler;
        mpDraw->setBoundValue(SLOT_SAMPLER, mpDraw->getBinding(sampler).mValue);
    }
    u32 filter = kFilterPlain;
    if (textured && n <= 3) filter = (n == 0 || n == 2) ? kFilterLinear : kFilterPoint;
    setSwitch(&mSwitchFilter, SW_FILTER, filter & kObjectIndexMask);
}

void Draw::setShaderVariant(u32 n) {
    if (n == mShaderVariant) return;
    mShaderVariant = n;
    // Variants 3 and 4 share one entry of the technique; a value above 4 is treated as 0.
    mpDraw->setTechnique(TECHNIQUE_GUI, kVariantOf[n < 5 ? n : 0]);
}

namespace {
// A block that could not be written although the package describes it: the
// command memory is used up. Without a shader package nothing is written and
// nothing is missing.
bool blockMissing(const f32* block, u32 index) { return !block && cDraw::shaderObjectId(index) != 0; }
}  // namespace

// Returns false just when the block is known to the shader package but could not be written;
// without a package it returns true. The depth offset goes into the recorder's copy, so the
// caller's matrix stays unchanged.
bool Draw::setWorldMatrix(const VxMatrix& m) {
    f32* world = mpDraw->writeConstantBlock(BLOCK_WORLD);
    if (!world) return !blockMissing(world, BLOCK_WORLD);
    std::memcpy(world, m.m, sizeof(m.m));
    world[14] += mDepthOffset;
    return true;
}

// Same result rules as setWorldMatrix(), but the matrix goes out without the depth offset.
bool Draw::setWorldMatrixDirect(const VxMatrix& m) {
    f32* world = mpDraw->writeConstantBlock(BLOCK_WORLD);
    if (!world) return !blockMissing(world, BLOCK_WORLD);
    std::memcpy(world, m.m, sizeof(m.m));
    return true;
}

bool Draw::setColor(u32 rgba) {
    f32* block = mpDraw->writeConstantBlock(BLOCK_VERTEX_COLOR);
    if (!block) return !blockMissing(block, BLOCK_VERTEX_COLOR);
    // The lowest byte comes first and the factor is about 1/255: 0x80FF0000 gives 0, 0, 1 and
    // about 0.502.
    for (u32 i = 0; i < 4; ++i) block[i] = static_cast<f32>((rgba >> (8 * i)) & 0xFF) * 0.003921569f;
    return true;
}

void Draw::setTexture(const void* entry) {
    // Compares the entry pointer, not its content: an entry edited in place is not sent again
    // while it stays the current one.
    if (entry == mpTextureEntry) return;
    const auto* e = static_cast<const rGUI::Texture*>(entry);
    const auto* res = e ? static_cast<const rTexture*>(e->mpResource) : nullptr;
    nDraw::Texture* texture = res ? res->getTexture() : nullptr;
    mpDraw->bindTexture(INPUT_TEXTURE, texture);
    // With this flag the rectangle is given in pixels and divided by the texture size: pixel 64 of
    // a width of 256 becomes 0.25. Otherwise mRect is copied as it stands and the last two values
    // of the block are not written.
    if (e && (e->mFlags & 4u)) {
        if (f32* block = mpDraw->writeConstantBlock(BLOCK_TEXTURE_TRANSFORM)) {
            const f32 w = res ? static_cast<f32>(res->getWidth()) : 0.0f;
            const f32 h = res ? static_cast<f32>(res->getHeight()) : 0.0f;
            // A missing resource or a zero size gives 0 instead of a division by zero.
            const f32 rw = w > 0.0f ? 1.0f / w : 0.0f;
            const f32 rh = h > 0.0f ? 1.0f / h : 0.0f;
            // The stored pixels are read as signed 16-bit numbers, so 0xFFFF means -1.
            const f32 px[4] = {
                static_cast<f32>(static_cast<s16>(e->mPixels[0])), static_cast<f32>(static_cast<s16>(e->mPixels[1])),
                static_cast<f32>(static_cast<s16>(e->mPixels[2])), static_cast<f32>(static_cast<s16>(e->mPixels[3]))};
            block[0] = px[0] * rw;
            block[1] = px[1] * rh;
            block[2] = px[2] * rw;
            block[3] = px[3] * rh;
            block[4] = rw;
            block[5] = rh;
        }
    } else if (e) {
        if (f32* block = mpDraw->writeConstantBlock(BLOCK_TEXTURE_TRANSFORM)) {
            for (u32 i = 0; i < 4; ++i) block[i] = e->mRect[i];
        }
    }
    mpTextureEntry = entry;
    // Fonts and textures share one input. Each setter clears the other's cache, or going back to
    // the former one would be skipped as already bound.
    mpFontTexture = nullptr;
}

namespace {
// trunc(v) as a 32-bit integer, clamped first; a NaN gives 0.
s64 truncToS32(f32 v) {
    if (!(v == v)) return 0;
    if (v <= -2147483648.0f) return INT32_MIN;
    // The largest float below 2 to the power of 31. Converting anything above it to s32 is
    // undefined, so it is clamped before the cast.
    if (v >= 2147483520.0f) return 2147483520;
    return static_cast<s64>(static_cast<s32>(v));
}
}  // namespace

void Draw::setScissorRect(const s32 (&rect)[4]) {
    const s32* vp = mpDraw->getState().renderState.viewport[0];
    const s64 vl = vp[0], vt = vp[1], vr = vp[2], vb = vp[3];
    // The rectangle is scaled and offset, then placed relative to the viewport's corner. With a
    // viewport from 100 to 500, scale 2 and offset 10, a left of 20 gives 150, and a right of 300
    // gives 710, which is cut to 500. The sums are 64-bit, so a large coordinate cannot overflow
    // before the cut.
    s64 l = vl + truncToS32(static_cast<f32>(rect[0]) * mScissorScale[0] + mScissorOffset[0]);
    s64 r = vl + truncToS32(static_cast<f32>(rect[2]) * mScissorScale[0] + mScissorOffset[0]);
    s64 t = vt + truncToS32(static_cast<f32>(rect[1]) * mScissorScale[1] + mScissorOffset[1]);
    s64 b = vt + truncToS32(static_cast<f32>(rect[3]) * mScissorScale[1] + mScissorOffset[1]);
    l = l < vl ? vl : l;
    t = t < vt ? vt : t;
    r = r > vr ? vr : r;
    b = b > vb ? vb : b;
    // A rectangle wholly outside the viewport would come out reversed; it is made empty instead.
    if (r < l) l = r = 0;
    if (b < t) t = b = 0;
    mScissorRect[0] = static_cast<s32>(l);
    mScissorRect[1] = static_cast<s32>(t);
    mScissorRect[2] = static_cast<s32>(r);
    mScissorRect[3] = static_cast<s32>(b);
    mpDraw->setScissorRect(mScissorRect);
    // Keeps the caller's rectangle before scaling, next to the viewport one in mScissorRect.
    std::memcpy(mLocalScissor, rect, sizeof(mLocalScissor));
}

void Draw::setFixedStrip(bool on) { setSwitch(&mSwitchFixed, SW_FIXED, on ? SW_FIXED_STRIP : SW_FIXED); }

namespace {
bool isStencilKind(u32 k) { return k == 1 || k == 2 || k == 4 || k == 5; }
bool isTextureKind(u32 k) { return k == 3 || k == 6; }
}  // namespace

// The three calls of one mask need the same kind, and the fixed-stencil flag must not change
// between them, or the pushes and pops no longer match. Kinds outside 1 to 6 do nothing.
void Draw::beginMaskOfKind(u32 kind) {
    if (isStencilKind(kind) && !(mFlags & FLAG_FIXED_STENCIL)) pushStencilMask(kind);
    if (isTextureKind(kind)) pushTextureMask(kind);
}

void Draw::endMaskShapeOfKind(u32 kind) {
    if (isStencilKind(kind) && !(mFlags & FLAG_FIXED_STENCIL)) applyStencilMask();
    if (isTextureKind(kind)) applyTextureMask();
}

void Draw::endMaskOfKind(u32 kind) {
    if (isStencilKind(kind) && !(mFlags & FLAG_FIXED_STENCIL)) popStencilMask();
    if (isTextureKind(kind)) popTextureMask();
}

void Draw::setFontTexture(nDraw::Texture* texture) {
    if (texture == mpFontTexture) return;
    if (texture) {
        if (f32* block = mpDraw->writeConstantBlock(BLOCK_TEXTURE_TRANSFORM)) {
            const f32 w = static_cast<f32>(texture->getWidth());
            const f32 h = static_cast<f32>(texture->getHeight());
            // Glyphs need no rectangle, so just the reciprocal texture size is given. A null
            // texture leaves the block alone.
            block[0] = block[1] = block[2] = block[3] = 0.0f;
            block[4] = w > 0 ? 1.0f / w : 0.0f;
            block[5] = h > 0 ? 1.0f / h : 0.0f;
        }
    }
    mpDraw->bindTexture(INPUT_TEXTURE, texture);
    mpFontTexture = texture;
    mpTextureEntry = nullptr;
}

void Draw::setVertexBuffer(nDraw::VertexBuffer* buffer, u32 byteOffset) {
    if (buffer == mpVertexBuffer && byteOffset == mVertexOffset) return;
    mpVertexBuffer = buffer;
    mVertexOffset = byteOffset;
    cDraw::State& s = mpDraw->editState();
    s.unitVertices.buffers[0] = buffer;
    // Six floats per vertex, the same size that clearStencil() allocates.
    s.unitVertices.strides[0] = 24;
    s.unitVertices.offsets[0] = byteOffset;
    s.unitVerticesChanged = true;
}

void Draw::setIndexBuffer(nDraw::IndexBuffer* buffer) {
    if (buffer == mpIndexBuffer) return;
    mpIndexBuffer = buffer;
    mpDraw->editState().unitVertices.indexBuffer = buffer;
    mpDraw->editState().unitVerticesChanged = true;
}

void Draw::drawIndexed(u32 count, u32 first, s32 base) { recordDraw(nDraw::CMD_DRAW_INDEXED, count, first, base); }

void Draw::draw(u32 count, u32 first) { recordDraw(nDraw::CMD_DRAW, count, first, 0); }

void Draw::recordDraw(u32 kind, u32 count, u32 first, s32 base) {
    // The log is a ring, so a new draw overwrites the oldest one. begin() does not reset the
    // count, so entries from before it stay readable.
    DrawEntry& e = mDrawLog[mDrawCount % kDrawLogSize];
    // Logged as not recorded first: if the command memory runs out below, the entry remains and
    // shows the draw as missing.
    e = DrawEntry{kind, count, first, base, mpFontTexture, false};
    ++mDrawCount;
    mpDraw->commitState();
    auto* d = static_cast<nDraw::DrawRecord*>(mpDraw->allocCommand(sizeof(nDraw::DrawRecord)));
    if (!d) return;
    d->header = nDraw::commandHeader(kind);
    d->vertices = nullptr;
    d->count = count;
    d->start = first;
    d->base = base;
    e.mRecorded = mpDraw->recordDraw(d);
    mpDraw->endDraw();
}

const Draw::DrawEntry& Draw::getDraw(u32 i) const {
    // Index 0 is the oldest draw kept. With a log of 4 and 6 draws made, 4 are kept, the oldest is
    // number 2, and index 1 reads slot 3. An index past the kept ones reads the oldest.
    const u32 kept = mDrawCount < kDrawLogSize ? mDrawCount : kDrawLogSize;
    const u32 oldest = mDrawCount - kept;
    return mDrawLog[(oldest + (i < kept ? i : 0)) % kDrawLogSize];
}

void Draw::setDepthMode(u32 mode) {
    if (mode > 4) return;
    // The mode picks the table row, so the current function has to be applied again. Under the
    // fixed stencil the reference is the plain level, without mStencilBase.
    mDepthMode = mode;
    if (mFlags & FLAG_FIXED_STENCIL)
        applyStencil(STENCIL_WRITE, mStencilLevel);
    else
        applyStencil(mStencilFunc, mStencilBase + mStencilLevel);
}

void Draw::setStencilRef(u32 ref) {
    mStencilLevel = ref & 0xFF;
    applyStencil(STENCIL_WRITE, mStencilLevel);
}

void Draw::setFixedStencil(bool on) { mFlags = on ? (mFlags | FLAG_FIXED_STENCIL) : (mFlags & ~FLAG_FIXED_STENCIL); }

// Clears the stencil of the current viewport with one quad that writes 0.
// The whole recorder state is saved around it (the blocks and switches it
// sets included): the quad is a plain 2D polygon in its vertex colour,
// zero, which the clear's blend entry leaves off the colour target.
void Draw::clearStencil() {
    // If the state cannot be saved, nothing is cleared and mStencilClears does not rise.
    if (!mpDraw->pushState(true)) return;
    const s32* vp = mpDraw->getState().renderState.viewport[0];
    const f32 w = static_cast<f32>(vp[2] - vp[0]);
    const f32 h = static_cast<f32>(vp[3] - vp[1]);
    if (f32* screen = mpDraw->writeConstantBlock(BLOCK_SCREEN)) {
        // Maps pixels to the range -1 to 1 with y pointing down: x = 0 gives -1 and x = w gives 1,
        // while y = 0 gives 1 and y = h gives -1.
        screen[0] = w > 0 ? 2.0f / w : 0.0f;
        screen[1] = h > 0 ? -2.0f / h : 0.0f;
        screen[2] = -1.0f;
        screen[3] = 1.0f;
    }
    if (f32* world = mpDraw->writeConstantBlock(BLOCK_WORLD)) {
        // Every fifth element lies on the diagonal, which makes an identity matrix.
        for (u32 i = 0; i < 16; ++i) world[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    mpDraw->setTechnique(TECHNIQUE_GUI, 0);
    const u32 plain[][2] = {{SW_MODE_A, SW_MODE_A_2D}, {SW_MODE_B, SW_MODE_B_2D},      {SW_FIXED, SW_FIXED},
                            {SW_COLOR, SW_COLOR},      {SW_SATURATION, SW_SATURATION}, {SW_MASK_WRITE, SW_MASK_WRITE},
                            {SW_MASK, SW_MASK}};
    for (const auto& [slot, value] : plain) {
        // A throwaway cache forces the switch to be sent and leaves the member caches untouched,
        // so they still match the recorder after popState().
        u32 unsent = kNotSent;
        setSwitch(&unsent, slot, value);
    }
    mpDraw->setBlendState(
        reinterpret_cast<nDraw::BlendState*>(mpDraw->getBinding(kBlendTable[kClearBlend] & kObjectIndexMask).mValue));
    mpDraw->setBlendFactor(0xFFFFFFFFu);
    mpDraw->setDepthStencilState(
        reinterpret_cast<nDraw::DepthStencilState*>(mpDraw->getBinding(depthStencilId(1, STENCIL_WRITE)).mValue));
    mpDraw->setStencilRef(0);
    mpDraw->commitState();
    // Without vertex memory no corners are written, but the draw is still ended and the saved
    // state still restored.
    if (auto* v = static_cast<f32*>(mpDraw->allocVertexData(4, 24))) {
        // Strip order: top left, top right, bottom left, bottom right.
        const f32 corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        for (u32 i = 0; i < 4; ++i) {
            f32* at = v + 6 * i;
            at[0] = corners[i][0];
            at[1] = corners[i][1];
            for (u32 j = 2; j < 6; ++j) at[j] = 0.0f;
        }
    }
    mpDraw->endDraw();
    mpDraw->popState(true);
    ++mStencilClears;
}

void Draw::pushStencilMask(u32 kind) {
    if (mFlags & FLAG_FIXED_STENCIL) return;
    if (kind != 1 && kind != 2 && kind != 4 && kind != 5) return;
    const bool adds = kind == 4 || kind == 5;
    // Refuses a push when the stack is full or when nesting deeper would need a value above 255.
    // Refusals are counted so that the matching pops can be passed over.
    if (mStencilDepth >= kStackSize || (mStencilDepth > 0 && !adds && mStencilWrites >= kMaxStencil)) {
        ++mStencilRefused;
        return;
    }
    u8 stored = storedKind(kind);
    if (mStencilDepth == 0) {
        // Each outermost mask starts above the values already written, which saves a clear per
        // mask. The first one clears, takes base 0 and writes 1; a mask nested in it brings the
        // level to 2. The next outermost mask then has base 2 and writes 3, so the leftover 1 and
        // 2 cannot be taken for its own. A clear comes again when the values are used up.
        if (mStencilWrites == 0 || mStencilWrites >= kMaxStencil) {
            clearStencil();
            mStencilWrites = 0;
        }
        mStencilBase = mStencilWrites;
        ++mStencilWrites;
        mStencilLevel = 1;
        applyStencil(STENCIL_WRITE, mStencilBase + 1);
    } else if (!adds) {
        // The shape is drawn against the parent's reference, and the level rises afterwards, so
        // the content is tested against one more.
        applyStencil(mStencilLevel == 0 ? STENCIL_WRITE : STENCIL_NEST, mStencilBase + mStencilLevel);
        ++mStencilWrites;
        ++mStencilLevel;
    } else {
        // Kinds 4 and 5 write at the current level, so their shape joins the one already there
        // instead of narrowing it.
        applyStencil(STENCIL_WRITE, mStencilBase + mStencilLevel);
    }
    // The level is stored with the entry because joined masks share one; it cannot be told from
    // the stack depth when popping.
    mStencilStack[mStencilDepth] = StencilEntry{stored, static_cast<u8>(mStencilLevel)};
    ++mStencilDepth;
}

void Draw::applyTopStencil() {
    if (mStencilDepth == 0) return;
    applyStencil(contentFunc(mStencilStack[mStencilDepth - 1].mKind), mStencilBase + mStencilLevel);
}

void Draw::applyStencilMask() {
    if (mFlags & FLAG_FIXED_STENCIL) return;
    // With a refused mask open, the state of the last accepted mask stays in force.
    if (mStencilRefused) return;
    if (mStencilDepth == 0) {
        applyStencil(mStencilFunc, mStencilBase + mStencilLevel);
        return;
    }
    applyTopStencil();
}

void Draw::popStencilMask() {
    if (mFlags & FLAG_FIXED_STENCIL) return;
    // Refused pushes lie inside the accepted ones, so their pops arrive first and must not touch
    // the stack.
    if (mStencilRefused) {
        --mStencilRefused;
        return;
    }
    if (mStencilDepth == 0) return;
    --mStencilDepth;
    if (mStencilDepth == 0) {
        mStencilLevel = 0;
        applyStencil(STENCIL_OFF, mStencilBase);
        return;
    }
    // Goes back to the enclosing mask's level. mStencilWrites is not lowered, since the values it
    // counts are still in the stencil.
    mStencilLevel = mStencilStack[mStencilDepth - 1].mLevel;
    applyTopStencil();
}

void Draw::pushTextureMask(u32 kind) {
    // Without an alpha mask texture this kind of mask does nothing and its content is drawn
    // unmasked.
    if (!mpAlphaMask) return;
    if (mMaskDepth >= kStackSize) {
        ++mMaskRefused;
        return;
    }
    const nDraw::RenderStateBlock& rs = mpDraw->getState().renderState;
    // applyTextureMask() goes back to this target once the shape has been drawn into the mask
    // texture.
    mpSavedTarget = rs.colour[0];
    mpSavedDepthTarget = rs.depth;
    mpDraw->setRenderTarget(0, mpAlphaMask->getRenderTargetView(0));
    mpDraw->setDepthTarget(mpSavedDepthTarget);
    // Just the outermost mask clears the texture; a nested shape is drawn over what is there.
    // Clearing mMaskSampled tells setBlendState() that a shape is being drawn again.
    if (mMaskDepth == 0) {
        const f32 zero[4] = {0, 0, 0, 0};
        mpDraw->clear(nDraw::CLEAR_COLOUR_MASK, zero, 0.0f, 0);
    } else {
        mMaskSampled = false;
    }
    mMaskStack[mMaskDepth++] = kind;
    setSwitch(&mSwitchMaskWrite, SW_MASK_WRITE, SW_MASK_WRITE_ON);
    setSwitch(&mSwitchMask, SW_MASK, SW_MASK_DRAW);
}

void Draw::applyTextureMask() {
    if (!mpAlphaMask || mMaskRefused) return;
    // The mask texture must stop being the render target before it is bound for reading.
    mpDraw->setRenderTarget(0, mpSavedTarget);
    mpDraw->setDepthTarget(mpSavedDepthTarget);
    if (mpSentMaskTexture != mpAlphaMask) {
        mpSentMaskTexture = mpAlphaMask;
        mpDraw->setBoundValue(INPUT_MASK_TEXTURE, reinterpret_cast<uintptr_t>(mpAlphaMask));
    }
    const s32* vp = mpDraw->getState().renderState.viewport[0];
    const f32 w = static_cast<f32>(mpAlphaMask->getWidth());
    const f32 h = static_cast<f32>(mpAlphaMask->getHeight());
    if (w > 0 && h > 0) {
        // Offset and size of the viewport as parts of the mask texture: a viewport from 320 to 960
        // on a mask 1280 wide gives 0.25 and 0.5.
        mMaskMapBlock[0] = static_cast<f32>(vp[0]) / w;
        mMaskMapBlock[1] = static_cast<f32>(vp[1]) / h;
        mMaskMapBlock[2] = static_cast<f32>(vp[2] - vp[0]) / w;
        mMaskMapBlock[3] = static_cast<f32>(vp[3] - vp[1]) / h;
        if (f32* b = mpDraw->writeConstantBlock(BLOCK_MASK_MAP)) std::memcpy(b, mMaskMapBlock, sizeof(mMaskMapBlock));
    }
    setSwitch(&mSwitchMask, SW_MASK, SW_MASK_SAMPLE);
    mMaskSampled = true;
}

void Draw::popTextureMask() {
    if (!mpAlphaMask) return;
    if (mMaskRefused) {
        --mMaskRefused;
        return;
    }
    if (mMaskDepth == 0) return;
    // Popping a nested mask leaves the switches as they are; the outermost one turns masking off.
    if (--mMaskDepth == 0) {
        setSwitch(&mSwitchMaskWrite, SW_MASK_WRITE, SW_MASK_WRITE);
        setSwitch(&mSwitchMask, SW_MASK, SW_MASK);
        mMaskSampled = false;
    }
}

void Draw::writeColorBlock(u32 depth) {
    // depth is a count, so it must be at least 1; the entry in force is the one below it.
    std::memcpy(mColorBlock, mColorMul[depth - 1], sizeof(f32) * 4);
    std::memcpy(mColorBlock + 4, mColorAdd[depth - 1], sizeof(f32) * 4);
    if (f32* b = mpDraw->writeConstantBlock(BLOCK_COLOR)) std::memcpy(b, mColorBlock, sizeof(mColorBlock));
}

void Draw::pushColor(const f32 (&mul)[4], const f32 (&add)[4]) {
    if (mColorDepth >= kStackSize) {
        ++mColorRefused;
        return;
    }
    const u32 d = mColorDepth;
    f32* m = mColorMul[d];
    f32* a = mColorAdd[d];
    if (d == 0) {
        for (u32 i = 0; i < 4; ++i) {
            m[i] = mul[i];
            a[i] = add[i];
        }
        setSwitch(&mSwitchColor, SW_COLOR, SW_COLOR_ON);
    } else {
        const f32* pm = mColorMul[d - 1];
        const f32* pa = mColorAdd[d - 1];
        for (u32 i = 0; i < 4; ++i) {
            m[i] = pm[i] * mul[i];
            // The child's colour change runs first and the parent's is applied to its result, so
            // the child's add is scaled by the parent's multiplier. A parent of 0.5 and 0.1 with a
            // child of 0.5 and 0.2 gives a multiplier of 0.25 and an add of 0.2.
            a[i] = pa[i] + pm[i] * add[i];
        }
    }
    // Visibility follows the combined alpha multiplier alone; an added alpha does not count.
    mFlags = m[3] > 0.0f ? (mFlags | FLAG_VISIBLE) : (mFlags & ~FLAG_VISIBLE);
    mColorDepth = d + 1;
    writeColorBlock(mColorDepth);
}

void Draw::popColor() {
    // Pushes refused on a full stack are undone first, so the entries below stay matched with
    // their own pops.
    if (mColorRefused) {
        --mColorRefused;
        return;
    }
    if (mColorDepth == 0) return;
    const u32 d = --mColorDepth;
    if (d == 0) setSwitch(&mSwitchColor, SW_COLOR, SW_COLOR);
    // With the stack empty no colour change applies, so drawing counts as visible. No block is
    // written then, since the switch is already back to plain.
    const bool visible = d == 0 || mColorMul[d - 1][3] > 0.0f;
    mFlags = visible ? (mFlags | FLAG_VISIBLE) : (mFlags & ~FLAG_VISIBLE);
    if (d > 0) writeColorBlock(d);
}

void Draw::setSaturation(bool on, f32 s) {
    if (on) {
        // The block is written on each call, because the cached switch alone would not notice a
        // new strength.
        mSaturationBlock[0] = mSaturationBlock[1] = mSaturationBlock[2] = s;
        mSaturationBlock[3] = 0.0f;
        if (f32* b = mpDraw->writeConstantBlock(BLOCK_SATURATION))
            std::memcpy(b, mSaturationBlock, sizeof(mSaturationBlock));
        setSwitch(&mSwitchSaturation, SW_SATURATION, SW_SATURATION_ON);
    } else {
        setSwitch(&mSwitchSaturation, SW_SATURATION, SW_SATURATION);
    }
}

}  // namespace nGUI
