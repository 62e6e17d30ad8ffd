// Drawing of polygons, textures (single and tiled) and texture sets, with
// their masks.

#include <cmath>
#include <cstring>

#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/math/VxConstants.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/texture/rTexture.h"

namespace {

// Writes GUI quads into the vertex and index buffers shared through sGUI and issues the draws,
// with mask, scissor and colour state set up around them. Polygons and textures hold ranges in
// those buffers and rewrite one when the dirty bit of the current buffer is set; texture sets draw
// a ready-made strip from their layout's buffer instead. A draw given a context ends its mask
// shape once on each path, even when nothing is drawn. The beginDraw and endDraw pairs save and
// restore context state, so they have to be called in matching, nested order.
constexpr u32 kQuadBytes = 96;
// One vertex is 12 bytes of position, 4 of colour and 8 of texture coordinates; four of them make
// the 96 bytes of a quad.
constexpr u32 kGUIObjDrawVertexBytes = 24;

// Copies with memcpy, so the target needs no alignment. Without uv the last 8 bytes of the vertex
// keep their old content, which suits the untextured polygon draw.
void putVertex(u8* at, f32 x, f32 y, u32 rgba, f32 u, f32 v, bool uv) {
    const f32 pos[3] = {x, y, 0.0f};
    std::memcpy(at, pos, 12);
    std::memcpy(at + 12, &rgba, 4);
    if (!uv) return;
    const f32 t[2] = {u, v};
    std::memcpy(at + 16, t, 8);
}

// Dirty bits sit in a range's word from kDirtyShift up, one per buffer. This gives the bit of the
// buffer in use now, so clearing it leaves the copies in other buffers marked for rewriting.
u32 staleBit(const sGUI* gui) { return gui->getBufferBit() << nGUI::Range::kDirtyShift; }

}  // namespace

// ---- cGUIObjPolygon ----

bool cGUIObjPolygon::beginObjectDraw(nGUI::Draw* context) {
    const bool placed = isYUp() ? context->setWorldMatrixDirect(mWorldMatrix) : context->setWorldMatrix(mWorldMatrix);
    if (!placed) return false;  // no command memory: the last object's block would be used
    context->setBlendState(getBlendState());
    return true;
}

void cGUIObjPolygon::endMaskShape(nGUI::Draw* context) const { context->endMaskShapeOfKind(getMask()); }

// The mask kind is read afresh here and in endDraw, so it has to stay the same between the two
// calls for them to match.
void cGUIObjPolygon::beginDraw(nGUI::Draw* context) {
    if (context) context->beginMaskOfKind(getMask());
}

void cGUIObjPolygon::endDraw(nGUI::Draw* context) {
    if (context) context->endMaskOfKind(getMask());
}

// Emits four vertices in strip order: left top, right top, left bottom, right bottom. With reverse
// set, left and right swap places in the order, which flips the winding; each corner still keeps
// its own position, colour and coordinates, so the picture is not mirrored.
void cGUIObjPolygon::writeQuad(u8* out, f32 x0, f32 y0, f32 x1, f32 y1, const f32* uv) const {
    const f32 uL = uv ? uv[0] : 0.0f, vT = uv ? uv[1] : 0.0f, uR = uv ? uv[2] : 0.0f, vB = uv ? uv[3] : 0.0f;
    const bool withUV = uv != nullptr;
    if (getReverse()) {
        putVertex(out, x1, y0, mVertexColor[RT], uR, vT, withUV);
        putVertex(out + 24, x0, y0, mVertexColor[LT], uL, vT, withUV);
        putVertex(out + 48, x1, y1, mVertexColor[RB], uR, vB, withUV);
        putVertex(out + 72, x0, y1, mVertexColor[LB], uL, vB, withUV);
    } else {
        putVertex(out, x0, y0, mVertexColor[LT], uL, vT, withUV);
        putVertex(out + 24, x1, y0, mVertexColor[RT], uR, vT, withUV);
        putVertex(out + 48, x0, y1, mVertexColor[LB], uL, vB, withUV);
        putVertex(out + 72, x1, y1, mVertexColor[RB], uR, vB, withUV);
    }
}

void cGUIObjPolygon::draw(nGUI::Draw* context) {
    sGUI* gui = sGUI::getInstance();
    if (!context) return;
    if (!gui) {
        endMaskShape(context);
        return;
    }
    if (!mVertexRecord.isAllocated()) {
        if (!gui->allocVertexRange(&mVertexRecord, kQuadBytes)) {
            endMaskShape(context);
            return;
        }
        // A new range holds nothing useful in any buffer, so it is marked dirty for all of them;
        // later draws fill each copy when its buffer comes into use.
        mVertexRecord.mWord |= gui->getBufferMask() << nGUI::Range::kDirtyShift;
    }
    if (!beginObjectDraw(context)) {
        endMaskShape(context);
        return;
    }
    context->setShaderVariant(0);
    const u32 bit = staleBit(gui);
    if (mVertexRecord.mWord & bit) {
        // The dirty bit is cleared only after a write. If there is no write pointer it stays set,
        // and a later draw on this buffer tries again.
        if (auto* base = static_cast<u8*>(gui->getVertexWrite())) {
            const nGUI::Rect r = calcRect(mSize[0], mSize[1]);
            writeQuad(base + mVertexRecord.mOffset, r.x0, r.y0, r.x1, r.y1, nullptr);
            mVertexRecord.mWord &= ~bit;
        }
    }
    context->setVertexBuffer(gui->getVertexBuffer(gui->getBufferIndex()), mVertexRecord.mOffset);
    context->draw(4, 0);
    endMaskShape(context);
}

// ---- cGUIObjTexture ----

void cGUIObjTexture::insetRect(f32 (&uv)[4]) const {
    std::memcpy(uv, mTextureRect, sizeof(uv));
    if (getSampler() > 1) return;
    for (u32 a = 0; a < 2; ++a) {
        const f32 d = uv[a] <= uv[a + 2] ? 0.5f : -0.5f;
        uv[a] += d;
        uv[a + 2] -= d;
    }
}

void cGUIObjTexture::draw(nGUI::Draw* context) {
    if (!context) return;
    const auto* entry = static_cast<const rGUI::Texture*>(mpTexture);
    const auto* res = entry ? static_cast<const rTexture*>(entry->mpResource) : nullptr;
    // The texture is tested before beginObjectDraw, so an object without one ends its mask shape
    // without touching the matrix or blend state.
    if (!res || !res->getTexture() || !beginObjectDraw(context)) {
        endMaskShape(context);
        return;
    }
    context->setSamplerState(getSampler(), true);
    context->setShaderVariant(1);
    context->setTexture(entry);
    // The helpers return false when they have already ended the mask shape themselves. Ending it
    // here in that case would do it twice.
    if (isTiling() ? drawTiled(context) : drawSingle(context)) endMaskShape(context);
}

bool cGUIObjTexture::drawSingle(nGUI::Draw* context) {
    sGUI* gui = sGUI::getInstance();
    if (!gui) {
        endMaskShape(context);
        return false;
    }
    const u32 bit = staleBit(gui);
    if (!mVertexRecord.isAllocated() || (mVertexRecord.mWord & bit)) {
        if (!mVertexRecord.isAllocated()) {
            if (!gui->allocVertexRange(&mVertexRecord, kQuadBytes)) {
                endMaskShape(context);
                return false;
            }
            mVertexRecord.mWord |= gui->getBufferMask() << nGUI::Range::kDirtyShift;
        }
        if (auto* base = static_cast<u8*>(gui->getVertexWrite())) {
            f32 uv[4];
            insetRect(uv);
            const nGUI::Rect r = calcRect(mSize[0], mSize[1]);
            writeQuad(base + mVertexRecord.mOffset, r.x0, r.y0, r.x1, r.y1, uv);
            mVertexRecord.mWord &= ~bit;
        }
    }
    context->setVertexBuffer(gui->getVertexBuffer(gui->getBufferIndex()), mVertexRecord.mOffset);
    context->draw(4, 0);
    return true;
}

namespace {

// Whole tiles of length over size tile, plus one for a remainder; in 64
// bits so that a tiny tile cannot overflow the count.
u64 tileCount(f32 length, f32 tile) {
    const f64 f = std::fabs(static_cast<f64>(length)) / static_cast<f64>(tile);
    // Written as a negated comparison so that NaN and infinity also take this path. The huge
    // result then fails the caller's limit, and the cast below never sees a value too large for 64
    // bits.
    if (!(f < 1e18)) return ~0ull;
    const f64 whole = std::trunc(f);
    // A length of 100 over a tile of 32 gives 3.125, so 3 whole tiles and one cut tile, 4 in all.
    // A remainder within the tolerance counts as rounding noise and adds no sliver; a zero length
    // gives 0 tiles.
    return static_cast<u64>(whole) + (f - whole > 1.1920929e-7 ? 1u : 0u);
}

}  // namespace

bool cGUIObjTexture::drawTiled(nGUI::Draw* context) {
    sGUI* gui = sGUI::getInstance();
    if (!gui) {
        endMaskShape(context);
        return false;
    }
    // Tile size can depend on the scale in the world matrix, so a changed matrix may change the
    // tile count and drops the ranges.
    if (mFlags & FLAG_MATRIX_CHANGED) {
        freeBothRecords();
        invalidateVertices();
    }
    const u32 bit = staleBit(gui);
    // Vertices and indices are rewritten together, so a dirty bit in either record is enough.
    const bool stale = !mVertexRecord.isAllocated() || ((mVertexRecord.mWord | mIndexRecord.mWord) & bit);
    if (stale) {
        // Lengths of the first two matrix rows, used as the horizontal and vertical scale of the
        // object.
        f32 sx = std::sqrt(mWorldMatrix.m[0][0] * mWorldMatrix.m[0][0] + mWorldMatrix.m[0][1] * mWorldMatrix.m[0][1] +
                           mWorldMatrix.m[0][2] * mWorldMatrix.m[0][2] + mWorldMatrix.m[0][3] * mWorldMatrix.m[0][3]);
        f32 sy = std::sqrt(mWorldMatrix.m[1][0] * mWorldMatrix.m[1][0] + mWorldMatrix.m[1][1] * mWorldMatrix.m[1][1] +
                           mWorldMatrix.m[1][2] * mWorldMatrix.m[1][2] + mWorldMatrix.m[1][3] * mWorldMatrix.m[1][3]);
        // A tile is as large as its texture rectangle, but at least 1, which keeps the divisions
        // by tile size away from zero.
        f32 tw = std::fmax(std::fabs(mTextureRect[2] - mTextureRect[0]), 1.0f);
        f32 th = std::fmax(std::fabs(mTextureRect[3] - mTextureRect[1]), 1.0f);
        // Mode 2 divides the scale out of the tile, so tiles keep their size when the object is
        // scaled. With a rectangle 32 wide, a scale of 2 and a factor of 1, tw is 16 and the
        // matrix brings it back to 32. The resolution factor is taken out of the scale first, so
        // that part still enlarges the tiles.
        if (getTiling() == 2) {
            const nGUI::Float2 f = getResolutionFactor(mResolutionAdjust);
            if (f.x != 0.0f) sx /= f.x;
            if (f.y != 0.0f) sy /= f.y;
            // A zero scale gives the smallest tile, refused by the count.
            tw = std::fmax(sx > 0.0f ? tw / sx : 0.0f, kVxEpsilon);
            th = std::fmax(sy > 0.0f ? th / sy : 0.0f, kVxEpsilon);
        }
        const u64 nx = tileCount(mSize[0], tw), ny = tileCount(mSize[1], th);
        // Each count is checked before multiplying, so the product cannot overflow.
        const u64 n = (nx > kMaxTiles || ny > kMaxTiles) ? ~0ull : nx * ny;
        if (n == 0 || n > kMaxTiles) {
            freeBothRecords();
            endMaskShape(context);
            return false;
        }
        const u32 quads = static_cast<u32>(n);
        // The index size follows from the quad count, so comparing the vertex size covers both
        // records. When the count is unchanged the ranges are reused and only the current buffer's
        // copy is rewritten.
        if (!mVertexRecord.isAllocated() || mVertexRecord.size() != quads * kQuadBytes) {
            freeBothRecords();
            if (!gui->allocVertexRange(&mVertexRecord, quads * kQuadBytes)) {
                endMaskShape(context);
                return false;
            }
            // A strip of n quads has 4n vertices plus two joining indices between neighbours, so
            // 6n - 2 indices of 2 bytes: 10 indices, or 20 bytes, for 2 quads.
            if (!gui->allocIndexRange(&mIndexRecord, quads * 12 - 4)) {
                // The stale test asks only whether the vertex record is allocated, so that record
                // must not survive without its indices.
                freeRange(&mVertexRecord, false);
                endMaskShape(context);
                return false;
            }
            const u32 all = gui->getBufferMask() << nGUI::Range::kDirtyShift;
            mVertexRecord.mWord |= all;
            mIndexRecord.mWord |= all;
        }
        auto* vbase = static_cast<u8*>(gui->getVertexWrite());
        auto* ibase = static_cast<u8*>(gui->getIndexWrite());
        if (vbase && ibase) {
            nGUI::Rect r = calcRect(mSize[0], mSize[1]);
            // The corners are sorted because the loops step by positive tile sizes and cut the
            // last tile with fmin.
            const f32 x0 = std::fmin(r.x0, r.x1), x1 = std::fmax(r.x0, r.x1);
            const f32 y0 = std::fmin(r.y0, r.y1), y1 = std::fmax(r.y0, r.y1);
            f32 uv[4];
            insetRect(uv);
            const f32 uL = uv[0], vT = uv[1], uR = uv[2], vB = uv[3];
            u8* out = vbase + mVertexRecord.mOffset;
            f32 xl = x0;
            for (u64 c = 0; c < nx; ++c, xl += tw) {
                const f32 xr = std::fmin(xl + tw, x1);
                // A cut tile shows the matching part of the texture. For a width of 100, tiles of
                // 32 and u from 0.5 to 31.5, the last column is 4 wide and ends at 0.5 + 4/32 * 31
                // = 4.375. The clamp absorbs rounding and follows the direction of the rectangle.
                f32 uc = uL + (xr - xl) / tw * (uR - uL);
                uc = uL <= uR ? std::fmin(uc, uR) : std::fmax(uc, uR);
                f32 yt = y0;
                for (u64 rr = 0; rr < ny; ++rr, yt += th) {
                    const f32 yb = std::fmin(yt + th, y1);
                    f32 vc = vT + (yb - yt) / th * (vB - vT);
                    vc = vT <= vB ? std::fmin(vc, vB) : std::fmax(vc, vB);
                    const f32 tile[4] = {uL, vT, uc, vc};
                    writeQuad(out, xl, yt, xr, yb, tile);
                    out += kQuadBytes;
                }
            }
            auto* idx = reinterpret_cast<u16*>(ibase + mIndexRecord.mOffset);
            // Vertex numbers are relative to the record; the range limit keeps
            // them within 16 bits.
            u32 k = 0;
            for (u32 q = 0; q < quads; ++q) {
                const u16 v = static_cast<u16>(4 * q);
                // Repeating the last index of one quad and the first of the next joins them
                // through triangles of no area. Two quads give 0 1 2 3 3 4 4 5 6 7. Each quad
                // starts at an even position, so the winding stays the same across the strip.
                if (q > 0) idx[k++] = v;
                for (u16 i = 0; i < 4; ++i) idx[k++] = static_cast<u16>(v + i);
                if (q + 1 < quads) idx[k++] = static_cast<u16>(v + 3);
            }
            mVertexRecord.mWord &= ~bit;
            mIndexRecord.mWord &= ~bit;
        }
    }
    context->setVertexBuffer(gui->getVertexBuffer(gui->getBufferIndex()), mVertexRecord.mOffset);
    context->setIndexBuffer(gui->getIndexBuffer(gui->getBufferIndex()));
    // Size and offset are in bytes and indices take 2 bytes, hence the halving. The vertex buffer
    // is bound at the record's offset, which is what lets the indices start from 0.
    context->drawIndexed(mIndexRecord.size() / 2, mIndexRecord.mOffset / 2, 0);
    return true;
}

// ---- cGUIObjTextureSet ----

void cGUIObjTextureSet::setResourceParam(u32) {
    if (!mpLayout) return;
    const auto* rec = static_cast<const rGUI::Object*>(mpLayoutInfo);
    mCellNum = 0;
    mFirstVertex = 0;
    mpCell = nullptr;
    mpVertexBuffer = nullptr;
    if (!rec || !rec->mpExtension || rec->mExtensionSize < 8) return;
    const u8* p = rec->mpExtension;
    u32 count, first;
    std::memcpy(&count, p, 4);
    std::memcpy(&first, p + 4, 4);
    if (count == 0) return;
    const nDraw::VertexBuffer* vb = mpLayout->getVertexBuffer();
    // Cells within the block, the strip within the buffer.
    const u64 cellBytes = 16ull * count;
    // With count 3 and first 10 the strip ends at (10 + 18 - 2) * 24 = 624 bytes. The sums are in
    // 64 bits so large values from the block cannot wrap, and the zero count refused above would
    // have made the -2 go wrong.
    const u64 stripEnd = (static_cast<u64>(first) + 6ull * count - 2) * kGUIObjDrawVertexBytes;
    if (cellBytes > rec->mExtensionSize - 8 || !vb || stripEnd > vb->getSize()) return;
    if (reinterpret_cast<uintptr_t>(p + 8) % alignof(f32) != 0) return;
    mCellNum = count;
    mFirstVertex = first;
    mpCell = reinterpret_cast<const f32*>(p + 8);
    mpVertexBuffer = vb;
}

void cGUIObjTextureSet::draw(nGUI::Draw* context) {
    if (!context) return;
    const auto* entry = static_cast<const rGUI::Texture*>(mpTexture);
    const auto* res = entry ? static_cast<const rTexture*>(entry->mpResource) : nullptr;
    if (!res || !res->getTexture() || !mpVertexBuffer || mCellNum == 0) {
        endMaskShape(context);
        return;
    }
    const bool placed = isYUp() ? context->setWorldMatrixDirect(mWorldMatrix) : context->setWorldMatrix(mWorldMatrix);
    if (!placed) {
        endMaskShape(context);
        return;
    }
    context->setShaderVariant(1);
    context->setTexture(entry);
    context->setBlendState((mPolygonAttr >> 4) & 0xFF);
    context->setSamplerState(mTextureAttr & 0xF, true);
    if (!context->setColor(mVertexColor[LT])) {
        endMaskShape(context);
        return;
    }
    context->setVertexBuffer(const_cast<nDraw::VertexBuffer*>(static_cast<const nDraw::VertexBuffer*>(mpVertexBuffer)),
                             0);
    context->setFixedStrip(true);
    // The cells form one strip, 4 vertices each plus 2 joining ones between neighbours. The buffer
    // is bound at offset 0, so mFirstVertex selects where the strip begins.
    context->draw(6 * mCellNum - 2, mFirstVertex);
    // Unbinds the layout's buffer and leaves fixed strip mode, so the next object does not inherit
    // either.
    context->setVertexBuffer(nullptr, 0);
    context->setFixedStrip(false);
    endMaskShape(context);
}

// ---- cGUIObjScissorMask ----

void cGUIObjScissorMask::beginDraw(nGUI::Draw* context) {
    // Done before the enable test, so the rectangle is brought up to date even while the scissor
    // is off.
    if (mScissorFlags & SCISSOR_RECT_DIRTY) {
        calcScreenRect(mRect);
        mScissorFlags &= ~SCISSOR_RECT_DIRTY;
    }
    if (!(mScissorFlags & SCISSOR_ENABLE) || !context) return;
    const bool outer = (context->mFlags & nGUI::Draw::FLAG_SCISSOR) != 0;
    // Remembers whether an enclosing scissor was active. There is one saved state per object, so
    // endDraw must run before this object begins again.
    mScissorFlags = outer ? (mScissorFlags | SCISSOR_SAVED) : (mScissorFlags & ~SCISSOR_SAVED);
    context->mFlags |= nGUI::Draw::FLAG_SCISSOR;
    context->setScissorTest(true);
    std::memcpy(mSavedRect, context->mLocalScissor, sizeof(mSavedRect));
    s32 r[4];
    std::memcpy(r, mRect, sizeof(r));
    const bool savedEmpty = !(mSavedRect[0] | mSavedRect[1] | mSavedRect[2] | mSavedRect[3]);
    // Four zeros stand for no outer rectangle. Otherwise the two are intersected: outer 0, 0, 100,
    // 100 with own 50, 20, 150, 60 gives 50, 20, 100, 60. An axis without overlap collapses to
    // zero length.
    if (!savedEmpty) {
        r[0] = r[0] > mSavedRect[0] ? r[0] : mSavedRect[0];
        r[1] = r[1] > mSavedRect[1] ? r[1] : mSavedRect[1];
        r[2] = r[2] < mSavedRect[2] ? r[2] : mSavedRect[2];
        r[3] = r[3] < mSavedRect[3] ? r[3] : mSavedRect[3];
        if (r[2] < r[0]) r[0] = r[2] = 0;
        if (r[3] < r[1]) r[1] = r[3] = 0;
    }
    context->setScissorRect(r);
}

// Puts back the outer test state and rectangle. SCISSOR_ENABLE must not change between beginDraw
// and endDraw, since both test it.
void cGUIObjScissorMask::endDraw(nGUI::Draw* context) {
    if (!(mScissorFlags & SCISSOR_ENABLE) || !context) return;
    const bool outer = (mScissorFlags & SCISSOR_SAVED) != 0;
    context->mFlags =
        outer ? (context->mFlags | nGUI::Draw::FLAG_SCISSOR) : (context->mFlags & ~nGUI::Draw::FLAG_SCISSOR);
    context->setScissorTest(outer);
    context->setScissorRect(mSavedRect);
}

// ---- cGUIObjColorAdjust ----

void cGUIObjColorAdjust::beginDraw(nGUI::Draw* context) {
    mOpened = 0;
    if (!context) return;
    switch (mColorControl & 0xF) {
        case 0: {
            f32 add[4];
            // Unpacks the colour from the lowest byte up and scales it to 0 to 1, so a byte of
            // 0x80 becomes about 0.502.
            for (u32 i = 0; i < 4; ++i) add[i] = static_cast<f32>((mAmbientColor >> (8 * i)) & 0xFF) * 0.003921569f;
            const f32(&scale)[4] = mColorScale;
            context->pushColor(scale, add);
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

void cGUIObjColorAdjust::endDraw(nGUI::Draw* context) {
    if (!context) return;
    // Undoes what mOpened recorded, not what mColorControl says now, so changing the mode between
    // the calls cannot unbalance the colour stack.
    if (mOpened == 1) context->popColor();
    if (mOpened == 2) context->setSaturation(false, 0.0f);
    mOpened = 0;
}
