/*
 * Turns message text into a chain of runs, lays it out and draws it as textured quads from the
 * GUI's shared vertex and index buffers. Setting text analyses it into mpRuns. Each draw then
 * takes up to three passes, two font filters and the base text, and each pass sorts its glyphs
 * into per-texture batches, fills its ranges when they are stale and records the draw calls.
 * Changes to colour or layout only mark ranges stale or ask for a relayout, which update carries
 * out before the next draw uses it. The text instance adds a typing machine that limits how much
 * of the run chain is shown, and it is restarted whenever the runs are replaced.
 */
#include "engine/gui/cGUIInstMessage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/cGUITyping.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUIText.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/uGUI.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxShapeOps.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(cGUIInstMessage, cGUIInstNull, 0);
VX_DTI_DEFINE(cGUIInstText, cGUIInstMessage, 0);

using nGUI::MTag;
using Analyzer = cGUIMessageAnalyzer;

namespace {
constexpr u32 kGUIInstMessageVertexBytes = 24;

// One corner of a glyph quad: position, packed colour with alpha in the top byte, then texture
// coordinates. The coordinates are in the same units as the glyph's own rectangle, not scaled to
// 0..1.
struct GuiVertex {
    f32 x, y, z;
    u32 color;
    f32 u, v;
};
// Range sizes and write addresses are both computed from the constant, so the struct has to match
// it exactly: 12 + 4 + 8 = 24 bytes.
static_assert(sizeof(GuiVertex) == kGUIInstMessageVertexBytes);

// Counting in buildEntries and writing in fillPass both use this test, which keeps the reserved
// space in step with the quads written. The value check matters because callers go on to read it
// as a glyph.
bool isVisibleGlyph(const MTag* r) {
    return (r->mKind == Analyzer::KIND_CHAR || r->mKind == Analyzer::KIND_ICON) && (r->mFlag & nGUI::kTagVisible) &&
        r->mpValue;
}
// A colour run with this flag carries no colour to apply; it returns to the instance's own mColor.
bool isRestore(const MTag* r) { return (r->mFlag & nGUI::kTagRestore) != 0; }
}  // namespace

// ---- cGUIInstMessage ----

cGUIInstMessage::cGUIInstMessage() { mFlags |= FLAG_ANIMATED; }

// The GUI singleton owns the run and range pools and may already be gone at shutdown, in which
// case there is nothing to give back to.
cGUIInstMessage::~cGUIInstMessage() {
    if (sGUI* gui = sGUI::getInstance()) gui->freeTagChain(&mpRuns);
    freeVertexData();
}

void cGUIInstMessage::registerProperties(VxPropertyList* list) {
    // The base list has to be filled first, since the lookups by name below find inherited entries
    // in it.
    cGUIInstNull::registerProperties(list);
    using M = cGUIInstMessage;
    // A message scales its text by its own settings: the inherited scale is
    // kept out of what layouts and their tracks may set.
    for (const char* name : {"SclX", "SclY", "SclZ"}) {
        if (VxProperty* p = list->findByName(name)) p->setAttr(p->getAttr() | VxProperty::ATTR_READONLY);
    }
    {
        // Built as a separate list so that the entry can be placed at Alignment instead of after
        // everything else.
        VxPropertyList own;
        own.addAccessor<VX_TYPE_U32, &M::getOwnResolution, &M::setOwnResolution>(this, "ResolutionAdjust");
        list->insertList(own, list->findByName("Alignment"));
        own.release();
    }
    // The two template numbers are the first bit and the width of a field in mLayout. The fields
    // fill bits 0 to 23 without overlap: layout 0-7, horizontal 8-9, vertical 10-11, sampler
    // 12-15, icon colour 16-17, wrap 18-19, billboard 20-23. A new field must stay clear of these.
    list->addAccessor<VX_TYPE_U32, &M::getBitsProperty<20, 4>, &M::setBillboardProperty>(this, "Billboard");
    list->addAccessor<VX_TYPE_COLOR, &M::getColor, &M::setColor>(this, "Color");
    list->addAccessor<VX_TYPE_U8, &M::getAlpha, &M::setAlpha>(this, "Alpha");
    list->addAccessor<VX_TYPE_COLOR, &M::getColor, &M::setRGB>(this, "RGB");
    list->addAccessor<VX_TYPE_U32, &M::getFont, &M::setFont>(this, "Font");
    list->addAccessor<VX_TYPE_U32, &M::getFilterProperty<0>, &M::setFilterProperty<0>>(this, "FontFilter0");
    list->addAccessor<VX_TYPE_U32, &M::getFilterProperty<1>, &M::setFilterProperty<1>>(this, "FontFilter1");
    list->addAccessor<VX_TYPE_U32, &M::getBitsProperty<12, 4>, &M::setSamplerProperty>(this, "SamplerState");
    list->addAccessor<VX_TYPE_U32, &M::getBitsProperty<18, 2>, &M::setBitsProperty<18, 2>>(this, "AutoWrap");
    list->addAccessor<VX_TYPE_BOOL, &M::getFlagProperty<TEXT_AUTO_SCALE>, &M::setFlagProperty<TEXT_AUTO_SCALE>>(
        this, "AutoScale");
    list->addAccessor<VX_TYPE_BOOL, &M::getFlagProperty<TEXT_MONOSPACE>, &M::setFlagProperty<TEXT_MONOSPACE>>(
        this, "Monospace");
    list->addAccessor<VX_TYPE_BOOL, &M::getFlagProperty<TEXT_USE_RUBY>, &M::setFlagProperty<TEXT_USE_RUBY>>(this,
                                                                                                            "UseRuby");
    list->addAccessor<VX_TYPE_S32, &M::getLineSpace, &M::setLineSpace>(this, "LineSpace");
    list->addAccessor<VX_TYPE_S32, &M::getLetterSpace, &M::setLetterSpace>(this, "LetterSpace");
    list->addAccessor<VX_TYPE_U32, &M::getBitsProperty<0, 8>, &M::setBitsProperty<0, 8>>(this, "Layout");
    list->addAccessor<VX_TYPE_U32, &M::getBitsProperty<8, 2>, &M::setBitsProperty<8, 2>>(this, "LetterHAlign");
    list->addAccessor<VX_TYPE_U32, &M::getBitsProperty<10, 2>, &M::setBitsProperty<10, 2>>(this, "LetterVAlign");
    list->addAccessor<VX_TYPE_U32, &M::getBitsProperty<16, 2>, &M::setBitsProperty<16, 2>>(this, "IconColorType");
    list->addAccessor<VX_TYPE_SIZE, &M::getFontSizeProperty, &M::setFontSizeProperty>(this, "FontSize");
    list->addAccessor<VX_TYPE_FLOAT2, &M::getSizeProperty, &M::setSizeProperty>(this, "Size");
    list->addAccessor<VX_TYPE_U32, &M::getMessageId, &M::setMessageId>(this, "MessageId");
    list->addAccessor<VX_TYPE_CSTRING, &M::getMessageIndex, &M::setMessageIndex>(this, "MessageIndex");
}

// The colour is baked into every vertex, so a change means rewriting the buffers. Setting the same
// value again costs nothing.
void cGUIInstMessage::setColor(u32 v) {
    if (v == mColor) return;
    mColor = v;
    invalidateVertices();
}

// Only raises a flag. The relayout runs once in the next update, however many settings changed
// before it.
void cGUIInstMessage::setCharSize(s32 width, s32 height) {
    if (width == mFontSize[0] && height == mFontSize[1]) return;
    mFontSize[0] = width;
    mFontSize[1] = height;
    mTextFlags |= TEXT_RELAYOUT;
}

void cGUIInstMessage::setSamplerProperty(u32 v) {
    const u32 before = mLayout;
    setBitsProperty<12, 4>(v);
    if (before != mLayout) invalidateVertices();
}

// The comparison covers the whole layout word, but only the billboard bits can have moved between
// the two reads.
void cGUIInstMessage::setBillboardProperty(u32 v) {
    const u32 before = mLayout;
    setBitsProperty<20, 4>(v);
    if (before != mLayout) mFlags |= FLAG_MATRIX_DIRTY;
}

// Pass 0 belongs to the base text, so filter i owns pass i + 1; i must be 0 or 1. The old filter's
// entries and ranges were sized for its own geometry and cannot be reused. With the entry chain
// gone, runPass builds the pass anew for the new filter.
void cGUIInstMessage::setFontFilterAt(u32 i, u32 id) {
    if (id == mFontFilter[i]) return;
    mFontFilter[i] = id;
    Pass& p = mPass[i + 1];
    if (sGUI* gui = sGUI::getInstance()) {
        gui->freeVertexRange(&p.mVertex);
        gui->freeIndexRange(&p.mIndex);
        gui->freeTagChain(&p.mpEntries);
    }
    refreshFilterFlags();
}

// One filter that replaces the base text is enough to switch the base pass off. An id that
// resolves to no filter has no say.
void cGUIInstMessage::refreshFilterFlags() {
    bool off = false;
    for (u32 id : mFontFilter) {
        const cGUIFontFilter* f = findFilter(id);
        off = off || (f && !f->keepsBaseText());
    }
    mTextFlags = off ? (mTextFlags | TEXT_BASE_OFF) : (mTextFlags & ~TEXT_BASE_OFF);
}

// Fonts come from the layout's table, unless there is no layout or the GUI forces the system font;
// then n selects one of eight GUI slots. A resource of another type counts as no font, so the cast
// is only reached for a real rGUIFont.
rGUIFont* cGUIInstMessage::findFont(u32 n) const {
    sGUI* gui = sGUI::getInstance();
    cResource* font = nullptr;
    if (mpLayout && !(gui && gui->getUseSystemFont())) {
        const rGUI::Ref* ref = mpLayout->findFont(n);
        font = ref ? ref->mpResource : nullptr;
    } else if (gui && n < 8) {
        font = gui->getFontSlot(n);
    }
    return font && font->isKindOf(&rGUIFont::DTI) ? static_cast<rGUIFont*>(font) : nullptr;
}

// The kSystemFilter bit chooses where to look: with it set, the remaining bits are a key into the
// GUI's filters, otherwise the id names an object embedded in the layout. The result is null when
// either source is absent or the object is of another class.
cGUIFontFilter* cGUIInstMessage::findFilter(u32 id) const {
    if (id == kNoFilter) return nullptr;
    VxObject* o = nullptr;
    if (id & kSystemFilter) {
        if (sGUI* gui = sGUI::getInstance()) o = gui->findFontFilter(id & ~kSystemFilter);
    } else if (mpLayout) {
        o = mpLayout->findEmbeddedObject(id);
    }
    return o ? o->as<cGUIFontFilter>() : nullptr;
}

// ---- Placement ----

void cGUIInstMessage::onStop() {
    if (mFlags & 0x40u) clearText();
}

void cGUIInstMessage::getDrawMatrix(VxMatrix* out, const VxMatrix* camera) {
    const u32 billboard = getLayoutBits(20, 4);
    // Only modes 1 and 2 turn the text to the camera; other values use the plain world placement.
    if (billboard == 1 || billboard == 2) {
        *out = vxIdentity();
        calcBillboardMatrix(out, billboard, camera);
        return;
    }
    *out = vxMul(mWorldMatrix, getUnitMatrix());
}

// Scale grows the box about its centre, half of the extra on each side. A box of 100 by 40 at
// scale 1.2 gets margins of 10 and 4, so it accepts x from -10 to 110 and y from -4 to 44 in local
// space. An instance with no size in both directions is never hit.
bool cGUIInstMessage::hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray, const VxMatrix* camera) {
    const f32 w = mBoxSize[0];
    const f32 h = mBoxSize[1];
    if (w == 0.0f && h == 0.0f) return false;
    const f32 gx = w * (scale - 1.0f) * 0.5f;
    const f32 gy = h * (scale - 1.0f) * 0.5f;
    if (!(mFlags & FLAG_3D)) {
        const f32 lx[4] = {-gx, -gx, w + gx, w + gx};
        const f32 ly[4] = {-gy, h + gy, h + gy, -gy};
        f32 cx[4], cy[4];
        const VxMatrix& m = mWorldMatrix;
        // The corners are taken to world space with z = 0, in order around the box, so that
        // consecutive corners form its edges.
        for (u32 k = 0; k < 4; ++k) {
            cx[k] = lx[k] * m.m[0][0] + ly[k] * m.m[1][0] + m.m[3][0];
            cy[k] = lx[k] * m.m[0][1] + ly[k] * m.m[1][1] + m.m[3][1];
        }
        // Each edge rejects points that lie before its start corner along the edge's direction.
        // Edge 0 runs down the height and bounds the top, edge 1 bounds the left, edge 2 the
        // bottom and edge 3 the right, which together enclose a rotated rectangle. A zero-length
        // edge has no direction, so a collapsed box fails.
        for (u32 k = 0; k < 4; ++k) {
            const u32 n = (k + 1) % 4;
            const f32 ex = cx[n] - cx[k];
            const f32 ey = cy[n] - cy[k];
            if (ex * ex + ey * ey <= 0.0f) return false;
            if ((point.x - cx[k]) * ex + (point.y - cy[k]) * ey < 0.0f) return false;
        }
        return true;
    }
    if (!ray) return false;
    const u32 billboard = getLayoutBits(20, 4);
    VxMatrix m = mWorldMatrix;
    if (billboard == 1 || billboard == 2) {
        m = vxIdentity();
        calcBillboardMatrix(&m, billboard, camera);
    }
    VxMatrix inv;
    // Moving the ray into local space reduces the test to meeting the plane z = 0 and comparing
    // against an upright box.
    vxInverseOrIdentity(m, &inv);
    const VxVector4 o = vxTransformPoint(VxVector4{ray->origin.x, ray->origin.y, ray->origin.z, 1.0f}, inv);
    const VxVector4 d = vxTransformVector(VxVector4{ray->dir.x, ray->dir.y, ray->dir.z, 0.0f}, inv);
    // A ray parallel to the text plane never meets it, and the division below would blow up.
    if (d.z > -kVxEpsilon && d.z < kVxEpsilon) return false;
    const f32 t = -o.z / d.z;
    const f32 x = o.x + d.x * t;
    const f32 y = o.y + d.y * t;
    // Text in 3D hangs downwards from the origin, so y is tested between -h and 0. The absolute
    // values and the min/max pairs keep the range ordered when a size is negative.
    const f32 mx = std::fabs(w) * (scale - 1.0f) * 0.5f;
    const f32 my = std::fabs(h) * (scale - 1.0f) * 0.5f;
    return x >= std::min(0.0f, w) - mx && x <= std::max(0.0f, w) + mx && y >= std::min(0.0f, -h) - my &&
        y <= std::max(0.0f, -h) + my;
}

// Transforms the four box corners and keeps the extremes on each axis. In 3D the height is negated
// to match the upward y axis, and the draw matrix replaces the world matrix so that billboards are
// covered too.
void cGUIInstMessage::getBoundingBox(nGUI::Box* out, const VxMatrix* camera) {
    if (!out) return;
    const bool is3D = (mFlags & FLAG_3D) != 0;
    VxMatrix m = mWorldMatrix;
    if (is3D) getDrawMatrix(&m, camera);
    const f32 w = mBoxSize[0];
    const f32 h = is3D ? -mBoxSize[1] : mBoxSize[1];
    for (u32 c = 0; c < 3; ++c) {
        // Starting from the largest float on the wrong side lets the first corner set both limits.
        out->min[c] = 3.4028235e38f;
        out->max[c] = -3.4028235e38f;
    }
    out->min[3] = out->max[3] = 0.0f;
    for (u32 k = 0; k < 4; ++k) {
        // Bit 0 of k picks the x side and bit 1 the y side, so 0 to 3 visit all four corners.
        const f32 x = (k & 1) ? w : 0.0f;
        const f32 y = (k & 2) ? h : 0.0f;
        for (u32 c = 0; c < 3; ++c) {
            const f32 v = x * m.m[0][c] + y * m.m[1][c] + m.m[3][c];
            out->min[c] = std::min(out->min[c], v);
            out->max[c] = std::max(out->max[c], v);
        }
    }
}

// ---- Text ----

void cGUIInstMessage::setText(const char* text, u32 length, s32 page) {
    clearText();
    analyzeText(text, length, page, false, 0, 0);
}

void cGUIInstMessage::setTextWithSelectors(const char* text, u32 speaker, u32 listener, u32 length) {
    clearText();
    analyzeText(text, length, -1, true, speaker, listener);
}

// Null text leaves the instance as clearText left it, with no runs and zero size.
void cGUIInstMessage::analyzeText(const char* text, u32 length, s32 page, bool selectors, u32 speaker, u32 listener) {
    if (!text) return;
    // The string may end before length: "abc" with a length of 10 keeps three characters in mText.
    u32 n = 0;
    while (n < length && text[n]) ++n;
    mText.assign(text, n);
    cGUIMessageAnalyzer analyzer(this, page);
    if (selectors) analyzer.setSelectors(speaker, listener);
    mpRuns = analyzer.analyze(text, length);
    mTextWidth = analyzer.getWidth();
    mTextHeight = analyzer.getHeight();
}

// Runs and vertex data go together because line entries point into the run chain and would dangle
// without it.
void cGUIInstMessage::clearText() {
    if (sGUI* gui = sGUI::getInstance()) gui->freeTagChain(&mpRuns);
    freeVertexData();
    mpRuns = nullptr;
    mTextWidth = mTextHeight = 0.0f;
    mText.clear();
}

// The ranges return to the GUI's pools. Clearing the built flag makes the next draw rebuild the
// base pass; filter passes are rebuilt because their entry chains are empty.
void cGUIInstMessage::freeVertexData() {
    if (sGUI* gui = sGUI::getInstance()) {
        for (Pass& p : mPass) {
            gui->freeVertexRange(&p.mVertex);
            gui->freeIndexRange(&p.mIndex);
            gui->freeTagChain(&p.mpEntries);
        }
    }
    mTextFlags &= ~TEXT_BASE_BUILT;
}

// Lays out the runs already analysed, without parsing the text again, and then has the vertices
// rewritten at their new positions.
void cGUIInstMessage::relayout() {
    if (!mpRuns) return;
    cGUIMessageAnalyzer analyzer(this, -1);
    MTag* runs = analyzer.relayout(mpRuns);
    if (!runs) {
        // Wrapping ran out of records: the analyzer gave the runs back.
        mpRuns = nullptr;
        // The pointer is cleared beforehand so that this cannot free the same chain twice; what is
        // left to drop is the vertex data, the size and the stored text.
        clearText();
        return;
    }
    mTextWidth = analyzer.getWidth();
    mTextHeight = analyzer.getHeight();
    invalidateVertices();
}

// The GUI keeps one copy of its buffers per frame slot, and every copy holds the old vertices.
// With a mask of 3 both stale bits are set; runPass rewrites and clears the bit of the slot in
// use, and the other stays set until that slot comes round.
void cGUIInstMessage::invalidateVertices() {
    sGUI* gui = sGUI::getInstance();
    if (!gui) return;
    const u32 stale = gui->getBufferMask() << nGUI::Range::kDirtyShift;
    for (Pass& p : mPass) {
        p.mVertex.mWord |= stale;
        p.mIndex.mWord |= stale;
    }
}

void cGUIInstMessage::update(f32) {
    if (mTextFlags & TEXT_RELAYOUT) {
        relayout();
        mTextFlags &= ~TEXT_RELAYOUT;
    }
}

void cGUIInstMessage::setMessageId(u32 id) {
    mMessageId = id;
    selectLabel("");
}

void cGUIInstMessage::selectLabel(const char* label) {
    // Any missing link from here on, be it layout, message resource or label, leaves the current
    // text in place.
    if (!label || !mpLayout) return;
    const rGUI::Ref* ref = mpLayout->findMessage(mMessageId);
    cResource* r = ref ? ref->mpResource : nullptr;
    if (!r || !r->isKindOf(&rGUIMessage::DTI)) return;
    const auto* messages = static_cast<const rGUIMessage*>(r);
    const rGUIMessage::Label* entry = messages->findLabel(label);
    if (!entry) return;
    if (mpLabel && std::strcmp(mpLabel, label) == 0) return;
    // Keeps the resource's own copy of the name, so the caller's string need not outlive the call.
    mpLabel = entry->mpName;
    const char* text = messages->getMessage(entry->index());
    // A null message still goes through setText, which clears the old text before it stops.
    setText(text, text ? static_cast<u32>(std::strlen(text)) : 0, -1);
}

// ---- Drawing ----

u32 cGUIInstMessage::iconColor(u32 color, u32 current) const {
    switch (getLayoutBits(16, 2)) {
        case 0: return 0xFFFFFFFFu;
        case 1: return color | 0x00FFFFFFu;
        case 2: return color;
        default: return current;
    }
}

// Counts the glyphs of a pass into batches, lays the batches out one after another and reserves
// room for them. The pass must have no entries yet: the first append overwrites the head of the
// chain. Returns false when nothing is visible or a pool is full, and runPass sees the same from
// the unallocated ranges.
bool cGUIInstMessage::buildEntries(PassState* ps) {
    sGUI* gui = sGUI::getInstance();
    if (!gui) return false;
    Pass* p = ps->mpPass;
    cGUIFontFilter* filter = ps->mpFilter;
    const bool iconsToFilter = gui->mOptions & sGUI::OPT_ICON_FONT_FILTER;
    // When the base text is kept, the base pass already draws the icons and the filter would
    // double them. A filter that replaces the base text has to draw them itself.
    const bool skipIcons = filter && !iconsToFilter && filter->keepsBaseText();
    const bool lineEntries = filter && filter->needsLineEntries();
    rGUIFont* font = nullptr;
    MTag* last = nullptr;
    MTag* line = nullptr;
    auto append = [&](u8 kind) -> MTag* {
        MTag* n = gui->allocTag(kind);
        if (!n) return nullptr;
        (last ? last->mpNext : p->mpEntries) = n;
        last = n;
        return n;
    };
    // Runs are counted beyond ps->mpEnd, up to the end of the page. The space therefore holds the
    // finished page, and typing further glyphs only needs a refill.
    for (const MTag* r = ps->mpStart; r; r = r->mpNext) {
        if (r->mKind == Analyzer::KIND_PAGE && ps->mTyping && r != ps->mpStart) break;
        if (r->mKind == Analyzer::KIND_FONT) {
            font = static_cast<rGUIFont*>(const_cast<void*>(r->mpValue));
        } else if (r->mKind == Analyzer::KIND_LINE && lineEntries) {
            // A line entry opens a new group: the batches appended after it belong to that line.
            // Two lines on one texture become line, batch, line, batch, whereas without line
            // entries they share a single batch.
            if (MTag* n = append(ENTRY_LINE)) {
                n->mpValue = r;
                line = n;
            }
        } else if (isVisibleGlyph(r) && font && !(r->mKind == Analyzer::KIND_ICON && skipIcons)) {
            const auto* glyph = static_cast<const rGUIFont::Glyph*>(r->mpValue);
            nDraw::Texture* texture = font->getTexture(glyph->page());
            if (!texture) continue;
            MTag* batch = nullptr;
            for (MTag* n = line ? line : p->mpEntries; n && !batch; n = n->mpNext)
                if (n->mKind == ENTRY_BATCH && n->mpValue == texture) batch = n;
            if (!batch) batch = append(ENTRY_BATCH);
            // With no entry left in the pool, the glyph is dropped and the rest of the pass goes
            // on.
            if (!batch) continue;
            batch->mpValue = texture;
            // During this loop mQuads is a count of glyphs; the loop below turns it into a
            // capacity.
            ++batch->mQuads;
        }
    }
    u32 vertices = 0;
    u32 indices = 0;
    for (MTag* n = p->mpEntries; n; n = n->mpNext) {
        if (n->mKind != ENTRY_BATCH) continue;
        n->mCapacity = n->mQuads;
        n->mIndexCount = nGUI::quadStripIndexCount(n->mCapacity);
        // A filter may need more geometry than one quad per glyph, so it is asked before the
        // offsets are taken from the batch's capacity and index count.
        if (filter) filter->countGeometry(n);
        // Offsets are relative to the pass's own ranges. Batches of 3 and 5 quads start at
        // vertices 0 and 12 and need 32 vertices, or 768 bytes.
        n->mFirstVertex = vertices;
        n->mFirstIndex = indices;
        vertices += 4 * n->mCapacity;
        indices += n->mIndexCount;
        // From here on mQuads is the write position within the batch.
        n->mQuads = 0;
    }
    if (vertices == 0) return false;
    if (!gui->allocVertexRange(&p->mVertex, vertices * kGUIInstMessageVertexBytes)) return false;
    // Indices are 16 bits wide, hence two bytes each. If this fails the vertex range is given
    // back, so a pass holds both ranges or neither.
    if (!gui->allocIndexRange(&p->mIndex, indices * 2)) {
        gui->freeVertexRange(&p->mVertex);
        return false;
    }
    return true;
}

// Adds one glyph to the batch of its texture. The search must start at the same place as in
// buildEntries, or the glyph would land in another line's batch.
void cGUIInstMessage::writeQuad(PassState* ps, const MTag* run) {
    const auto* glyph = static_cast<const rGUIFont::Glyph*>(run->mpValue);
    if (!ps->mpFont) return;
    nDraw::Texture* texture = ps->mpFont->getTexture(glyph->page());
    MTag* batch = nullptr;
    for (MTag* n = ps->mpLine ? ps->mpLine : ps->mpPass->mpEntries; n && !batch; n = n->mpNext)
        if (n->mKind == ENTRY_BATCH && n->mpValue == texture) batch = n;
    // Guards the neighbouring batch: quads beyond the reserved capacity are dropped instead of
    // spilling over.
    if (!batch || batch->mQuads >= batch->mCapacity) return;
    const u32 color = run->mKind == Analyzer::KIND_ICON ? ps->mIconColor : ps->mColor;
    // Without a mapped buffer nothing is written, but the quad is still counted so the draw counts
    // stay right.
    if (ps->mpVertices) {
        const f32 tx = static_cast<f32>(glyph->x());
        const f32 ty = static_cast<f32>(glyph->y());
        const f32 gw = static_cast<f32>(glyph->width());
        const f32 gh = static_cast<f32>(glyph->height());
        const f32 x0 = run->mX;
        const f32 x1 = run->mX + run->mDrawWidth;
        // Layout runs downwards, so y is negated where the axis points up. A glyph at y 10 with
        // height 20 covers 10 to 30 on screen and -10 to -30 in 3D.
        const f32 s = ps->mYUp ? -1.0f : 1.0f;
        const f32 y0 = s * run->mY;
        const f32 y1 = s * (run->mY + run->mHeight);
        // The corners follow in strip order: top left, top right, bottom left, bottom right.
        // Texture coordinates are pulled in by half a unit so that filtering does not pick up
        // neighbouring glyphs; a glyph at 64 with width 16 samples from 64.5 to 79.5.
        u8* at = ps->mpVertices + (batch->mFirstVertex + 4 * batch->mQuads) * kGUIInstMessageVertexBytes;
        ::new (at) GuiVertex{x0, y0, 0.0f, color, tx + 0.5f, ty + 0.5f};
        ::new (at + kGUIInstMessageVertexBytes) GuiVertex{x1, y0, 0.0f, color, tx + gw - 0.5f, ty + 0.5f};
        ::new (at + 2 * kGUIInstMessageVertexBytes) GuiVertex{x0, y1, 0.0f, color, tx + 0.5f, ty + gh - 0.5f};
        ::new (at + 3 * kGUIInstMessageVertexBytes) GuiVertex{x1, y1, 0.0f, color, tx + gw - 0.5f, ty + gh - 0.5f};
    }
    ++batch->mQuads;
}

// Replays the runs in order, carrying font, size, colour and line as state, and emits the visible
// glyphs under whatever is current. Indices come afterwards, when the number of quads in each
// batch is known.
void cGUIInstMessage::fillPass(PassState* ps) {
    sGUI* gui = sGUI::getInstance();
    const bool iconsToFilter = gui && (gui->mOptions & sGUI::OPT_ICON_FONT_FILTER);
    cGUIFontFilter* filter = ps->mpFilter;
    // The same entries are filled again for every buffer slot and every typing step, so the
    // counters restart from zero.
    for (MTag* n = ps->mpPass->mpEntries; n; n = n->mpNext)
        if (n->mKind == ENTRY_BATCH) n->mQuads = n->mIndexCount = 0;
    ps->mColor = mColor;
    // Icon mode 3 keeps the current colour, and white is what it begins with.
    ps->mIconColor = iconColor(mColor, 0xFFFFFFFFu);
    const u32 type = getLayoutBits(16, 2);
    cGUIFontFilter::PassContext fc{};
    fc.mLayer = ps->mLayer;
    fc.mYUp = ps->mYUp;
    fc.mpVertices = ps->mpVertices;
    fc.mpIndices = ps->mpIndices;
    fc.mpNodes = ps->mpPass->mpEntries;
    // The end run is exclusive and marks how far the text is shown; null means the whole chain.
    for (const MTag* r = ps->mpStart; r && r != ps->mpEnd; r = r->mpNext) {
        if (r->mKind == Analyzer::KIND_PAGE && ps->mTyping && r != ps->mpStart) break;
        switch (r->mKind) {
            case Analyzer::KIND_FONT: ps->mpFont = static_cast<rGUIFont*>(const_cast<void*>(r->mpValue)); break;
            case Analyzer::KIND_SIZE: ps->mSize = r->mY; break;
            case Analyzer::KIND_COLOR:
                ps->mColor = isRestore(r) ? mColor : r->mValue;
                ps->mIconColor = iconColor(ps->mColor, ps->mIconColor);
                break;
            case Analyzer::KIND_RGB:
                if (isRestore(r)) {
                    ps->mColor = mColor;
                    ps->mIconColor = iconColor(ps->mColor, ps->mIconColor);
                } else {
                    // Replaces the colour but keeps the current alpha: 0x80FFFFFF with a run value
                    // of red becomes 0x80FF0000.
                    ps->mColor = (r->mValue & 0x00FFFFFFu) | (ps->mColor & 0xFF000000u);
                    if (type == 0) ps->mIconColor = 0xFFFFFFFFu;
                    if (type == 1) ps->mIconColor = ps->mColor | 0x00FFFFFFu;
                    if (type == 2) ps->mIconColor = ps->mColor;
                }
                break;
            case Analyzer::KIND_LINE:
                if (!filter || !filter->needsLineEntries()) break;
                // Lines come in chain order, so the search goes forward from the current one.
                // Moving mpLine also moves the place where writeQuad starts looking for batches.
                for (MTag* n = ps->mpLine ? ps->mpLine : ps->mpPass->mpEntries; n; n = n->mpNext)
                    if (n->mKind == ENTRY_LINE && n->mpValue == r) {
                        ps->mpLine = n;
                        break;
                    }
                fc.mpLine = ps->mpLine;
                break;
            case Analyzer::KIND_CHAR:
            case Analyzer::KIND_ICON:
                if (!isVisibleGlyph(r)) break;
                // Filters build their own quads from the state copied below. The condition for
                // icons is the counterpart of skipIcons in buildEntries; the two must agree, or
                // the filter would write glyphs that were never counted.
                if (!filter) {
                    writeQuad(ps, r);
                } else if (r->mKind == Analyzer::KIND_CHAR || iconsToFilter || !filter->keepsBaseText()) {
                    fc.mpFont = ps->mpFont;
                    fc.mDrawSize = ps->mSize;
                    fc.mColor = ps->mColor;
                    fc.mIconColor = ps->mIconColor;
                    filter->buildGlyphQuads(&fc, r);
                }
                break;
            default: break;
        }
    }
    for (MTag* n = ps->mpPass->mpEntries; n; n = n->mpNext) {
        if (filter) {
            // Filters write their own indices, since only they know how their quads are arranged.
            if (n->mKind == ENTRY_BATCH) filter->buildIndices(&fc, n);
            if (n->mKind == ENTRY_LINE) filter->computeLineMapping(&fc, n);
            continue;
        }
        if (n->mKind != ENTRY_BATCH) continue;
        // Taken from the quads really written, not from the capacity, so a half-typed page draws
        // only its visible part.
        n->mIndexCount = nGUI::quadStripIndexCount(n->mQuads);
        if (!ps->mpIndices) continue;
        nGUI::writeQuadStrip(ps->mpIndices + n->mFirstIndex, n->mFirstVertex, n->mQuads);
    }
}

void cGUIInstMessage::recordDraws(PassState* ps, nGUI::Draw* context) {
    sGUI* gui = sGUI::getInstance();
    const u32 slot = gui->getBufferIndex();
    // The buffer is bound at the pass's byte offset, which is why the indices count from the start
    // of the pass and the draws below use base vertex 0. The index buffer is bound whole, so its
    // offset is turned into an index: byte 600 is index 300.
    context->setVertexBuffer(gui->getVertexBuffer(slot), ps->mpPass->mVertex.mOffset);
    context->setIndexBuffer(gui->getIndexBuffer(slot));
    const u32 firstIndex = ps->mpPass->mIndex.mOffset / 2;
    for (MTag* n = ps->mpPass->mpEntries; n; n = n->mpNext) {
        // The constants apply to the batches that follow, so entries must be visited in chain
        // order.
        if (n->mKind == ENTRY_LINE && ps->mpFilter) {
            ps->mpFilter->writeConstants(context, n);
        } else if (n->mKind == ENTRY_BATCH && n->mQuads > 0 && n->mIndexCount > 0) {
            // Batches with no quads yet, such as those of glyphs still to be typed, are passed
            // over.
            context->setFontTexture(static_cast<nDraw::Texture*>(const_cast<void*>(n->mpValue)));
            context->drawIndexed(n->mIndexCount, firstIndex + n->mFirstIndex, 0);
        }
    }
}

cGUIInstMessage::PassState cGUIInstMessage::makePassState(u32 index, cGUIFontFilter* filter, u32 layer) {
    // Everything not set below starts at zero: no font, no line and no buffers to write to until
    // runPass supplies them.
    PassState ps{};
    ps.mpPass = &mPass[index];
    ps.mpFilter = filter;
    ps.mLayer = layer;
    ps.mpStart = getDrawStart();
    ps.mpEnd = getDrawEnd();
    ps.mTyping = isTyping();
    ps.mYUp = (mFlags & FLAG_3D) != 0;
    return ps;
}

void cGUIInstMessage::runPass(u32 index, cGUIFontFilter* filter, u32 layer, nGUI::Draw* context) {
    sGUI* gui = sGUI::getInstance();
    Pass* p = &mPass[index];
    PassState ps = makePassState(index, filter, layer);
    // A filter pass is built whenever it has no entries. The base pass goes by a flag instead,
    // which draw sets after the first attempt and freeVertexData clears.
    const bool build = filter ? !p->mpEntries : !(mTextFlags & TEXT_BASE_BUILT);
    if (build) buildEntries(&ps);
    // Covers both an empty text and a failed allocation; the pass is left out this frame.
    if (!p->mVertex.isAllocated() || !p->mIndex.isAllocated()) return;
    // Only the slot in use is checked and cleared. Either range being stale refills both, since
    // vertices and indices are written together.
    const u32 bit = gui->getBufferBit() << nGUI::Range::kDirtyShift;
    if ((p->mVertex.mWord | p->mIndex.mWord) & bit) {
        u8* vertices = static_cast<u8*>(gui->getVertexWrite());
        u8* indices = static_cast<u8*>(gui->getIndexWrite());
        ps.mpVertices = vertices ? vertices + p->mVertex.mOffset : nullptr;
        ps.mpIndices = indices ? reinterpret_cast<u16*>(indices + p->mIndex.mOffset) : nullptr;
        fillPass(&ps);
        p->mVertex.mWord &= ~bit;
        p->mIndex.mWord &= ~bit;
    }
    // The filter's texture has to be in place before its draws are recorded, and endPass closes
    // what was opened here.
    if (filter) filter->bindTexture(context);
    recordDraws(&ps, context);
    if (filter) filter->endPass(context);
}

void cGUIInstMessage::draw(nGUI::Draw* context) {
    cGUIInstNull::draw(context);
    sGUI* gui = sGUI::getInstance();
    if (!mpRuns || !context || !gui) return;
    context->setShaderVariant(1);
    context->setSamplerState(getLayoutBits(12, 4), false);
    context->setBlendState(1);
    const u32 billboard = getLayoutBits(20, 4);
    if (!(mFlags & FLAG_3D)) {
        // The depth offset goes into a copy, so it does not build up in the instance's matrix from
        // frame to frame.
        VxMatrix m = mWorldMatrix;
        m.m[3][2] += context->mDepthOffset;
        context->setWorldMatrix(m);
    } else if (billboard == 1 || billboard == 2) {
        cDraw* rec = context->mpDraw;
        VxMatrix m = vxIdentity();
        calcBillboardMatrix(&m, billboard, rec ? rec->getInverseViewMatrix() : nullptr);
        // The billboard matrix holds the whole placement, so the world matrix is set to identity
        // and does not move the text twice.
        context->setBillboardMatrix(m, billboard);
        context->setWorldMatrixDirect(vxIdentity());
    } else {
        const VxMatrix unit = getUnitMatrix();
        // The world block is written only if the context was last used with another kind of
        // matrix; 64 bytes are one 4x4 float matrix.
        if (context->mMatrixKind != 0) {
            context->mMatrixKind = 0;
            if (cDraw* rec = context->mpDraw)
                if (f32* block = rec->writeConstantBlock(nGUI::Draw::BLOCK_WORLD)) std::memcpy(block, &unit, 64);
        }
        context->setWorldMatrixDirect(mWorldMatrix);
    }
    cGUIFontFilter* filters[2] = {findFilter(mFontFilter[0]), findFilter(mFontFilter[1])};
    // The layer starts at the number of quads stacked per glyph by the enabled filters and falls
    // as passes are drawn. With one quad for filter 0 and two for filter 1, filter 1 gets layer 3,
    // filter 0 gets layer 1 and the base text 0. Without base text all move down by one, to 2 and
    // 0.
    s32 layer = 0;
    for (cGUIFontFilter* f : filters)
        if (f && f->isEnabled()) layer += static_cast<s32>(f->quadsPerGlyph());
    if (mTextFlags & TEXT_BASE_OFF) layer -= 1;
    // Runs from the last filter to the first and ends with the base text, so the base text is
    // drawn over the filter effects.
    for (u32 i = 2; i-- > 0;) {
        cGUIFontFilter* f = filters[i];
        if (!f || !f->isEnabled()) continue;
        runPass(i + 1, f, layer > 0 ? static_cast<u32>(layer) : 0, context);
        layer -= static_cast<s32>(f->quadsPerGlyph());
    }
    if (!(mTextFlags & TEXT_BASE_OFF)) runPass(0, nullptr, 0, context);
    mTextFlags |= TEXT_BASE_BUILT;
    context->setFontTexture(nullptr);
}

// ---- cGUIInstText ----

void cGUIInstText::registerProperties(VxPropertyList* list) {
    cGUIInstMessage::registerProperties(list);
    list->addAccessor<VX_TYPE_F32, &cGUIInstText::getTypingSpeed, &cGUIInstText::setTypingSpeedProperty>(this,
                                                                                                         "TypingSpeed");
    list->addAccessor<VX_TYPE_BOOL, &cGUIInstText::getTypingEvent, &cGUIInstText::setTypingEvent>(this, "TypingEvent");
}

void cGUIInstText::registerEventProperties(VxPropertyList* list) {
    cGUIInstMessage::registerEventProperties(list);
    list->addEvent<&cGUIInstText::stayCancelEvent>(this, "StayCancel");
    list->addEvent<&cGUIInstText::nextPageEvent>(this, "NextPage");
}

// The new state is stored before the GUI is told, so a callback that reads the instance sees it.
// Setting the current state again sends no notice.
void cGUIInstText::setTypingState(u32 state) {
    if (state == mTypingState) return;
    const u32 old = mTypingState;
    mTypingState = state;
    if (mpGUI) mpGUI->onInstTypingState(this, state, old);
}

// The typing machine over this instance's fields.
class cGUIInstText::Typist final : public cGUITyping {
public:
    // A Typist lives for a single call, so all progress has to be kept in the instance's fields
    // handed over here.
    explicit Typist(cGUIInstText* t)
        : cGUITyping(kInstanceRules,
                     {t->mTypingFlags, t->mTypingState, t->mTypingTime, t->mTypingInterval, t->mTypedCount,
                      t->mpPageStart, t->mpTypingCursor}),
          mpText(t) {}

protected:
    // Goes through the instance's setter so that the GUI hears of each change.
    void changeState(u32 state) override { mpText->setTypingState(state); }
    // The set of visible glyphs has changed, and the counts and indices have to be written again
    // for every buffer slot.
    void invalidate() override { mpText->invalidateVertices(); }
    void typed(u32 count) override {
        if (mpText->mpGUI) mpText->mpGUI->onInstTyping(mpText, count);
    }
    // Entries and ranges cover a single page while typing, so they are dropped and the next draw
    // builds them for the new page.
    void releasePage() override { mpText->freeVertexData(); }
    // The display time is over: the hold (drawing bit) is released.
    void endDisplay() override { mpText->setVisible(false); }

private:
    cGUIInstText* mpText;
};

// Flags and states are passed between the two classes as plain numbers without translation, so
// both sets must have equal values.
static_assert(cGUIInstText::TYPING_EVENT == cGUITyping::TYPING_EVENT &&
              cGUIInstText::REQUEST_STAY_CANCEL == cGUITyping::REQUEST_CONTINUE &&
              cGUIInstText::REQUEST_NEXT_PAGE == cGUITyping::REQUEST_NEXT_PAGE &&
              cGUIInstText::kRequests == cGUITyping::kRequests &&
              u32{cGUIInstText::STATE_WAIT} == cGUITyping::STATE_TIMED_WAIT &&
              u32{cGUIInstText::STATE_STAY} == cGUITyping::STATE_CONTINUE_WAIT &&
              u32{cGUIInstText::STATE_PAGE_END} == cGUITyping::STATE_PAGE_END &&
              u32{cGUIInstText::STATE_DISP} == cGUITyping::STATE_END_WAIT);
// The typing machine walks the analyser's runs directly and reads their kinds as its own codes.
static_assert(u32{Analyzer::KIND_SPEED} == cGUITyping::CODE_INTERVAL &&
              u32{Analyzer::KIND_CHAR} == cGUITyping::CODE_GLYPH &&
              u32{Analyzer::KIND_ICON} == cGUITyping::CODE_ICON_GLYPH &&
              u32{Analyzer::KIND_TAB} == cGUITyping::CODE_STEP && u32{Analyzer::KIND_WAIT} == cGUITyping::CODE_WAIT &&
              u32{Analyzer::KIND_STAY} == cGUITyping::CODE_CONTINUE &&
              u32{Analyzer::KIND_PAGE} == cGUITyping::CODE_PAGE &&
              u32{Analyzer::KIND_DISP} == cGUITyping::CODE_END_WAIT &&
              u32{Analyzer::KIND_RUBY_TEXT} == cGUITyping::CODE_UNTIMED);

void cGUIInstText::startTyping() { Typist(this).start(mpRuns); }

void cGUIInstText::setText(const char* text, u32 length, s32 page) {
    cGUIInstMessage::setText(text, length, page);
    // Typing begins at mpRuns, so it can only start after the base call has analysed the text.
    // Null text stays cleared with nothing to type.
    if (text) startTyping();
}

void cGUIInstText::setTextWithSelectors(const char* text, u32 speaker, u32 listener, u32 length) {
    cGUIInstMessage::setTextWithSelectors(text, speaker, listener, length);
    if (text) startTyping();
}

// The typing fields include positions in the run chain, so they are reset together with it.
void cGUIInstText::clearText() {
    cGUIInstMessage::clearText();
    Typist(this).reset();
}

void cGUIInstText::typeStep() { Typist(this).step(); }

void cGUIInstText::update(f32 frames) {
    cGUIInstMessage::update(frames);
    // Checked after the base update because a relayout that runs out of records drops the text,
    // and typing would then have no runs to walk.
    if (!mpRuns) return;
    Typist(this).update(frames);
}
