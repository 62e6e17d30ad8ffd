/*
 * Builds the extra glyph quads that font effects such as borders and shadows draw, in batches that
 * each belong to one font texture. Counting comes first, as it sets the capacity that findBatch
 * checks; then each run's quads are written through writeQuad, and the indices are built last,
 * over the glyphs really filled. Textured filters also work out a mapping for each line, store it
 * in the line node and later hand it to the shader as constants.
 */
#include "engine/gui/cGUIFontFilter.h"

#include <cmath>
#include <new>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxSinTable.h"
#include "engine/render/device/Texture.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(cGUIFontFilter, VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cGUIFontFilterBorder, cGUIFontFilter, 0);
VX_DTI_DEFINE(cGUIFontFilterShadow, cGUIFontFilter, 0);
VX_DTI_DEFINE(cGUIFontFilterShading, cGUIFontFilter, 0);
VX_DTI_DEFINE(cGUIFontFilterGradationOverlay, cGUIFontFilter, 0);
VX_DTI_DEFINE(cGUIFontFilterTextureBlend, cGUIFontFilter, 0);

using nGUI::MTag;

namespace {
constexpr u32 kVertexBytes = 24;

// Must stay at 24 bytes, as writeQuad steps through the vertex memory by that size. u and v are
// positions on the glyph page in texels, not fractions from 0 to 1.
struct FilterVertex {
    f32 x, y, z;
    u32 color;
    f32 u, v;
};
static_assert(sizeof(FilterVertex) == kVertexBytes);

const rGUIFont::Glyph* glyphOf(const MTag* run) { return static_cast<const rGUIFont::Glyph*>(run->mpValue); }
}  // namespace

// ---- cGUIFontFilter ----

void cGUIFontFilter::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    listProperties(list);
}

// Reads mQuads as a number of glyphs, while mCapacity is in quads. The quads form one strip: 4
// indices each plus 2 joining indices per gap, so 3 quads need 12 + 4 = 16, which is 6 * 3 - 2.
// Zero is handled apart because the subtraction would wrap.
void cGUIFontFilter::countGeometry(MTag* batch) {
    const u32 quads = quadsPerGlyph() * batch->mQuads;
    batch->mCapacity = quads;
    batch->mIndexCount = quads ? 6 * quads - 2 : 0;
}

void cGUIFontFilter::buildIndices(PassContext* pass, MTag* batch) {
    // Over the glyphs filled: a text that has typed part of its page draws
    // no quads that were not written.
    const u32 quads = quadsPerGlyph() * batch->mQuads;
    batch->mIndexCount = quads ? 6 * quads - 2 : 0;
    // The index count is already set at this point, even when there is no index memory to fill.
    if (!pass->mpIndices || !quads) return;
    u16* out = pass->mpIndices + batch->mFirstIndex;
    for (u32 q = 0; q < quads; ++q) {
        // Repeating the last vertex of one quad and the first of the next joins them by triangles
        // without area. With first vertex 100, two quads give 100 101 102 103 103 104 104 105 106
        // 107. Indices are 16 bits wide, so the batch's vertices must lie below 65536.
        const u32 v = batch->mFirstVertex + 4 * q;
        if (q > 0) *out++ = static_cast<u16>(v);
        for (u32 k = 0; k < 4; ++k) *out++ = static_cast<u16>(v + k);
        if (q + 1 < quads) *out++ = static_cast<u16>(v + 3);
    }
}

// Looks for the batch of the run's font page, starting at the current line if there is one, else
// at the node list. Null means the glyph is to be skipped, and callers must check for it.
MTag* cGUIFontFilter::findBatch(const PassContext* pass, const MTag* run) const {
    const rGUIFont::Glyph* glyph = glyphOf(run);
    if (!glyph || !pass->mpFont) return nullptr;
    const nDraw::Texture* texture = pass->mpFont->getTexture(glyph->page());
    if (!texture) return nullptr;
    for (MTag* n = pass->mpLine ? pass->mpLine : pass->mpNodes; n; n = n->mpNext) {
        if (n->mKind != NODE_BATCH || n->mpValue != texture) continue;
        // The first batch with the texture decides; a full one ends the search. With capacity 8
        // and 4 quads per glyph, a second glyph needs 8 and fits, a third needs 12 and is refused.
        // The product is taken in 64 bits so it can't wrap.
        const u64 need = u64{quadsPerGlyph()} * (n->mQuads + 1);
        return need <= n->mCapacity ? n : nullptr;
    }
    return nullptr;
}

void cGUIFontFilter::writeQuad(const PassContext* pass, const MTag* batch, u32 k, const MTag* run, f32 x0, f32 y0,
                               f32 x1, f32 y1, u32 z, u32 color) const {
    // Without vertex memory nothing is written, yet the callers still count the glyph.
    if (!pass->mpVertices) return;
    const rGUIFont::Glyph* g = glyphOf(run);
    // Half a texel is cut off at each edge to sample texel centres: a glyph at x 10 with width 8
    // runs from 10.5 to 17.5.
    const f32 u0 = static_cast<f32>(g->x()) + 0.5f;
    const f32 v0 = static_cast<f32>(g->y()) + 0.5f;
    const f32 u1 = static_cast<f32>(g->x() + g->width()) - 0.5f;
    const f32 v1 = static_cast<f32>(g->y() + g->height()) - 0.5f;
    // Only the positions change sign; the top edge keeps v0, so the glyph is not turned over.
    if (pass->mYUp) {
        y0 = -y0;
        y1 = -y1;
    }
    const f32 zf = static_cast<f32>(z);
    // mQuads counts whole glyphs, so callers raise it only after the last quad of a glyph. With
    // first vertex 100, 4 quads per glyph, 2 glyphs done and k 1, the quad starts at 100 + 4 * 9 =
    // 136.
    const u32 vertex = batch->mFirstVertex + 4 * (batch->mQuads * quadsPerGlyph() + k);
    u8* at = pass->mpVertices + size_t{vertex} * kVertexBytes;
    ::new (at) FilterVertex{x0, y0, zf, color, u0, v0};
    ::new (at + kVertexBytes) FilterVertex{x1, y0, zf, color, u1, v0};
    ::new (at + 2 * kVertexBytes) FilterVertex{x0, y1, zf, color, u0, v1};
    ::new (at + 3 * kVertexBytes) FilterVertex{x1, y1, zf, color, u1, v1};
}

u32 cGUIFontFilter::runColor(const PassContext* pass, const MTag* run) {
    return run->mKind == 5 ? pass->mIconColor : pass->mColor;
}

// Keeps the filter's colour channels and multiplies the two alphas, rounding down: 128 with 128
// gives 64, and 255 leaves the other alpha as it is.
u32 cGUIFontFilter::blendAlpha(u32 filterColor, u32 color) {
    const u32 alpha = (filterColor >> 24) * (color >> 24) / 255;
    return (filterColor & 0x00FFFFFFu) | alpha << 24;
}

f32 cGUIFontFilter::scaleOf(const PassContext* pass) {
    // Written as a negated test so that a NaN size also falls back to 1; the font size test avoids
    // a division by zero.
    if (!(pass->mDrawSize > 0.0f) || !pass->mpFont || pass->mpFont->mFontSize == 0) return 1.0f;
    return pass->mDrawSize / static_cast<f32>(pass->mpFont->mFontSize);
}

// ---- Border ----

void cGUIFontFilterBorder::listProperties(VxPropertyList* list) {
    using B = cGUIFontFilterBorder;
    list->addAccessor<VX_TYPE_U32, &B::getType, &B::setType>(this, "Type");
    list->addAccessor<VX_TYPE_S32, &B::getDistance, &B::setDistance>(this, "Distance");
    list->addAccessor<VX_TYPE_COLOR, &B::getColor, &B::setColor>(this, "Color");
}

s32 cGUIFontFilterBorder::getDistance() const {
    const u32 raw = (mWord >> 4) & 0xFFF;
    // Sign-extends the 12-bit field, whose range is -2048 to 2047: 0xFFE is 4094 - 4096 = -2.
    return raw & 0x800 ? static_cast<s32>(raw) - 0x1000 : static_cast<s32>(raw);
}

u32 cGUIFontFilterBorder::quadsPerGlyph() const {
    const u32 type = getType();
    // Types above 3 give no quads, so their batches get no capacity and buildGlyphQuads leaves
    // early.
    return type <= 1 ? 4 : type <= 3 ? 8 : 0;
}

void cGUIFontFilterBorder::buildGlyphQuads(PassContext* pass, const MTag* run) {
    const u32 quads = quadsPerGlyph();
    MTag* batch = quads ? findBatch(pass, run) : nullptr;
    if (!batch) return;
    const f32 e = static_cast<f32>(getDistance()) * scaleOf(pass);
    // Entry 512 of the 4096-step sine table is 45 degrees, about 0.7071, which puts the diagonal
    // copies of type 3 as far out as its side copies.
    const f32 d = e * gSinTable.mSin[512];
    const f32 x0 = run->mX, y0 = run->mY, x1 = run->mX + run->mDrawWidth, y1 = run->mY + run->mHeight;
    const u32 color = blendAlpha(mColor, runColor(pass, run));
    // Boxes as (left, top, right, bottom) offsets from the glyph box.
    struct Box {
        f32 l, t, r, b;
    };
    Box boxes[8];
    switch (getType()) {
        case 0:  // each copy grown by e on two sides
            // With e at 2, a 10 by 10 glyph box becomes a 12 by 12 copy.
            boxes[0] = {-e, -e, 0, 0};
            boxes[1] = {0, -e, e, 0};
            boxes[2] = {-e, 0, 0, e};
            boxes[3] = {0, 0, e, e};
            break;
        case 3: {
            const f32 s[8][2] = {{-e, 0}, {-d, -d}, {0, -e}, {d, -d}, {e, 0}, {d, d}, {0, e}, {-d, d}};
            for (u32 i = 0; i < 8; ++i) boxes[i] = {s[i][0], s[i][1], s[i][0], s[i][1]};
            break;
        }
        default: {  // 1: the diagonals; 2: then the four sides
            // The order matters: type 1 uses only the first four entries.
            const f32 s[8][2] = {{-e, -e}, {e, -e}, {-e, e}, {e, e}, {-e, 0}, {0, -e}, {0, e}, {e, 0}};
            for (u32 i = 0; i < 8; ++i) boxes[i] = {s[i][0], s[i][1], s[i][0], s[i][1]};
            break;
        }
    }
    for (u32 k = 0; k < quads; ++k) {
        const Box& b = boxes[k];
        // Each copy gets its own depth: a layer of 20 with four quads gives 20, 19, 18 and 17.
        writeQuad(pass, batch, k, run, x0 + b.l, y0 + b.t, x1 + b.r, y1 + b.b, pass->mLayer - k, color);
    }
    ++batch->mQuads;
}

// ---- Shadow ----

void cGUIFontFilterShadow::listProperties(VxPropertyList* list) {
    using S = cGUIFontFilterShadow;
    list->addAccessor<VX_TYPE_U32, &S::getDistance, &S::setDistance>(this, "Distance");
    list->addAccessor<VX_TYPE_U32, &S::getRotation, &S::setRotation>(this, "Rotation");
    list->addAccessor<VX_TYPE_COLOR, &S::getColor, &S::setColor>(this, "Color");
}

void cGUIFontFilterShadow::setDistance(u32 v) {
    mWord = (mWord & ~0xFFFu) | (v & 0xFFF);
    // The offset is cached, so both setters must refresh it.
    updateOffset();
}

void cGUIFontFilterShadow::setRotation(u32 v) {
    mWord = (mWord & ~(0x3FFu << 12)) | (v & 0x3FF) << 12;
    updateOffset();
}

void cGUIFontFilterShadow::updateOffset() {
    // Turns degrees into table steps (4096 / 360), wrapping past a full turn. A rotation of 90
    // gives step 1024, so a distance of 4 gives an offset of about (0, 4), straight down.
    const u32 index = static_cast<u32>(static_cast<f32>(getRotation()) * 11.377778f) % 4096;
    const f32 distance = static_cast<f32>(getDistance());
    mOffset[0] = gSinTable.mSin[(index + 1024) % 4096] * distance;
    mOffset[1] = gSinTable.mSin[index] * distance;
}

void cGUIFontFilterShadow::buildGlyphQuads(PassContext* pass, const MTag* run) {
    MTag* batch = findBatch(pass, run);
    if (!batch) return;
    const f32 s = scaleOf(pass);
    const f32 dx = mOffset[0] * s, dy = mOffset[1] * s;
    writeQuad(pass, batch, 0, run, run->mX + dx, run->mY + dy, run->mX + run->mDrawWidth + dx,
              run->mY + run->mHeight + dy, pass->mLayer, blendAlpha(mColor, runColor(pass, run)));
    ++batch->mQuads;
}

// ---- Shading ----

void cGUIFontFilterShading::listProperties(VxPropertyList* list) {
    list->addAccessor<VX_TYPE_COLOR, &cGUIFontFilterShading::getColor, &cGUIFontFilterShading::setColor>(this, "Color");
}

// Writes no quads and leaves the batch's glyph count alone.
void cGUIFontFilterShading::buildGlyphQuads(PassContext*, const MTag*) {}

// ---- Texture filters ----

cGUIFontFilterTextured::~cGUIFontFilterTextured() { setTexture(nullptr); }

void cGUIFontFilterTextured::setTexture(rTexture* texture) {
    if (texture == mpTexture) return;
    // The new texture is referenced before the old one is released; if that fails, the filter ends
    // up with none.
    if (texture && !texture->addRef()) texture = nullptr;
    if (mpTexture) mpTexture->release();
    mpTexture = texture;
}

cResource* cGUIFontFilterTextured::getTextureProperty() const { return mpTexture; }

void cGUIFontFilterTextured::setTextureProperty(cResource* const* v) {
    cResource* r = v ? *v : nullptr;
    // A null pointer or a resource of another class clears the texture.
    setTexture(r && r->isKindOf(&rTexture::DTI) ? static_cast<rTexture*>(r) : nullptr);
}

void cGUIFontFilterTextured::buildGlyphQuads(PassContext* pass, const MTag* run) {
    MTag* batch = findBatch(pass, run);
    if (!batch) return;
    writeQuad(pass, batch, 0, run, run->mX, run->mY, run->mX + run->mDrawWidth, run->mY + run->mHeight, pass->mLayer,
              runColor(pass, run));
    ++batch->mQuads;
}

// The pass draws with the program that reads the filter's texture and line
// mapping; the text's own pass goes back to the plain glyph program.
void cGUIFontFilterTextured::bindTexture(nGUI::Draw* context) {
    context->setBlendState(2);
    context->setShaderVariant(VARIANT_FILTER_PASS);
    context->setFilterTexture(mpTexture ? mpTexture->getTexture() : nullptr);
}

void cGUIFontFilterTextured::endPass(nGUI::Draw* context) {
    context->setBlendState(1);
    context->setShaderVariant(VARIANT_TEXT);
}

void cGUIFontFilterGradationOverlay::listProperties(VxPropertyList* list) {
    list->addAccessorCustom<&cGUIFontFilterGradationOverlay::getTextureProperty,
                            &cGUIFontFilterGradationOverlay::setTextureProperty>(this, "Texture", "resource");
}

void cGUIFontFilterGradationOverlay::computeLineMapping(PassContext* pass, MTag* line) {
    const MTag* run = static_cast<const MTag*>(line->mpValue);
    const f32 g = pass->mYUp ? -1.0f : 1.0f;
    const f32 top = run ? run->mX : 0.0f;
    const f32 h = run ? run->mHeight : 0.0f;
    line->mX = 0.0f;
    line->mY = 0.0f;
    line->mDrawWidth = top * g;
    // Avoids dividing by a height near zero; a height of 20 with y up gives -0.05.
    line->mBearing = h < kVxEpsilon ? g : g / h;
}

void cGUIFontFilterGradationOverlay::writeConstants(nGUI::Draw* context, const MTag* line) {
    const f32 v[4] = {line->mX, line->mY, line->mDrawWidth, line->mBearing};
    context->setFilterConstants(v, 4);
}

void cGUIFontFilterTextureBlend::listProperties(VxPropertyList* list) {
    using T = cGUIFontFilterTextureBlend;
    list->addAccessor<VX_TYPE_U32, &T::getType, &T::setType>(this, "Type");
    list->addAccessorCustom<&T::getTextureProperty, &T::setTextureProperty>(this, "Texture", "resource");
}

void cGUIFontFilterTextureBlend::computeLineMapping(PassContext* pass, MTag* line) {
    const MTag* run = static_cast<const MTag*>(line->mpValue);
    const f32 g = pass->mYUp ? -1.0f : 1.0f;
    const nDraw::Texture* t = mpTexture ? mpTexture->getTexture() : nullptr;
    const f32 w = t ? static_cast<f32>(t->getWidth()) : 0.0f;
    const f32 h = t ? static_cast<f32>(t->getHeight()) : 0.0f;
    // Type 0 sets only the first two fields, type 1 all four. A 64 by 32 texture with y down gives
    // 1/64 and 1/32 in type 1.
    switch (getType()) {
        case 0:
            line->mX = 0.0f;
            line->mY = (run ? run->mHeight : 0.0f) * g;
            break;
        case 1:
            line->mX = 1.0f;
            line->mY = 1.0f;
            line->mDrawWidth = w > 0.0f ? 1.0f / w : 0.0f;
            line->mBearing = h > 0.0f ? g / h : 0.0f;
            break;
        default: break;
    }
}

void cGUIFontFilterTextureBlend::writeConstants(nGUI::Draw* context, const MTag* line) {
    const f32 values[4] = {line->mX, line->mY, line->mDrawWidth, line->mBearing};
    // The count sent depends on the type and must agree with computeLineMapping: type 1 sends the
    // line's four values, type 0 puts a scale and the texel size before them, and other types send
    // nothing.
    if (getType() == 1) {
        context->setFilterConstants(values, 4);
    } else if (getType() == 0) {
        const nDraw::Texture* t = mpTexture ? mpTexture->getTexture() : nullptr;
        const f32 w = t ? static_cast<f32>(t->getWidth()) : 0.0f;
        const f32 h = t ? static_cast<f32>(t->getHeight()) : 0.0f;
        const f32 sign = (context->mFlags & nGUI::Draw::FLAG_3D) ? -1.0f : 1.0f;
        const f32 eight[8] = {
            2.0f,      2.0f,     w > 0.0f ? 1.0f / w : 0.0f, h > 0.0f ? sign / h : 0.0f, values[0], values[1],
            values[2], values[3]};
        context->setFilterConstants(eight, 8);
    }
}
