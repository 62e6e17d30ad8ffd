/*
 * Turns a text into drawable glyph quads and, for typing texts, reveals it step by step. Setting a
 * text runs the message analyzer, which yields a chain of codes; draw then walks that chain twice
 * per pass, once to count quads per font page and reserve memory, once to write vertices. Setters
 * do not draw: they mark vertices stale, ask for a relayout in the next update, or release a pass
 * so that draw rebuilds it. Each filter pass and the main pass own separate nodes and ranges, and
 * all of them depend on the code chain, so codes and passes are released together.
 */
#include "engine/gui/cGUIObjMessage.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/GUIBytes.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/cGUITyping.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUIText.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/uGUI.h"
#include "engine/render/device/Buffer.h"

VX_DTI_DEFINE(cGUIObjMessage, cGUIObj2D, 0);
VX_DTI_DEFINE(cGUIObjText, cGUIObjMessage, 0);

using nGUI::MTag;

namespace {
constexpr u32 kGUIObjMessageVertexBytes = 24;

bool isGlyph(const MTag* c) {
    return c->mKind == cGUIObjMessage::CODE_GLYPH || c->mKind == cGUIObjMessage::CODE_ICON_GLYPH;
}
bool codeVisible(const MTag* c) { return (c->mFlag & nGUI::kTagVisible) != 0; }
bool guiObjMessageIsRestore(const MTag* c) { return (c->mFlag & nGUI::kTagRestore) != 0; }

// One GUI vertex in the buffer's (host) layout.
struct GUIObjMessageGuiVertex {
    f32 x, y, z;
    u32 color;
    f32 u, v;
};
static_assert(sizeof(GUIObjMessageGuiVertex) == kGUIObjMessageVertexBytes);

void writeVertex(u8* at, f32 x, f32 y, u32 color, f32 u, f32 v) {
    ::new (at) GUIObjMessageGuiVertex{x, y, 0.0f, color, u, v};
}
}  // namespace

// ---- cGUIObjMessage ----

cGUIObjMessage::cGUIObjMessage() { mFlags |= FLAG_NEEDS_UPDATE; }

// Uses the non-virtual helper because clearText is virtual and the derived part of the object is
// already gone here.
cGUIObjMessage::~cGUIObjMessage() { clearMessageText(); }

void cGUIObjMessage::registerProperties(VxPropertyList* list) {
    cGUIObj2D::registerProperties(list);
    using M = cGUIObjMessage;
    {
        VxPropertyList own;
        own.addAccessor<VX_TYPE_U32, &M::getAttrBits<20, 4>, &M::setResolutionAdjustProperty>(this, "ResolutionAdjust");
        list->insertList(own, list->findByName("ControlPoint"));
        own.release();
    }
    // Color, Alpha and RGB are three views of mColor, with alpha in the top byte. All three
    // setters end in setColor, so setting an unchanged value costs no vertex rewrite.
    list->addAccessor<VX_TYPE_COLOR, &M::getColor, &M::setColor>(this, "Color");
    list->addAccessor<VX_TYPE_U8, &M::getAlpha, &M::setAlpha>(this, "Alpha");
    list->addAccessor<VX_TYPE_COLOR, &M::getColor, &M::setRGB>(this, "RGB");
    list->addAccessor<VX_TYPE_U32, &M::getFont, &M::setFont>(this, "Font");
    list->addAccessor<VX_TYPE_U32, &M::getFontFilter<0>, &M::setFontFilter<0>>(this, "FontFilter0");
    list->addAccessor<VX_TYPE_U32, &M::getFontFilter<1>, &M::setFontFilter<1>>(this, "FontFilter1");
    list->addAccessor<VX_TYPE_U32, &M::getAttrBits<12, 4>, &M::setAttrBitsInvalidate<12, 4>>(this, "SamplerState");
    list->addAccessor<VX_TYPE_U32, &M::getAttrBits<18, 2>, &M::setAttrBits<18, 2>>(this, "AutoWrap");
    list->addAccessor<VX_TYPE_BOOL, &M::getMessageFlag<MSG_AUTO_SCALE>, &M::setMessageFlag<MSG_AUTO_SCALE>>(
        this, "AutoScale");
    list->addAccessor<VX_TYPE_BOOL, &M::getMessageFlag<MSG_MONOSPACE>, &M::setMessageFlag<MSG_MONOSPACE>>(this,
                                                                                                          "Monospace");
    list->addAccessor<VX_TYPE_BOOL, &M::getMessageFlag<MSG_USE_RUBY>, &M::setMessageFlag<MSG_USE_RUBY>>(this,
                                                                                                        "UseRuby");
    // Both spacings are cut to 16 bits when set: 40000 reads back as -25536.
    list->addAccessor<VX_TYPE_S32, &M::getLineSpace, &M::setLineSpace>(this, "LineSpace");
    list->addAccessor<VX_TYPE_S32, &M::getLetterSpace, &M::setLetterSpace>(this, "LetterSpace");
    list->addAccessor<VX_TYPE_U32, &M::getAttrBits<0, 8>, &M::setAttrBits<0, 8>>(this, "Layout");
    list->addAccessor<VX_TYPE_U32, &M::getAttrBits<8, 2>, &M::setAttrBits<8, 2>>(this, "LetterHAlign");
    list->addAccessor<VX_TYPE_U32, &M::getAttrBits<10, 2>, &M::setAttrBits<10, 2>>(this, "LetterVAlign");
    list->addAccessor<VX_TYPE_U32, &M::getAttrBits<16, 2>, &M::setAttrBits<16, 2>>(this, "IconColorType");
    list->addAccessor<VX_TYPE_SIZE, &M::getFontSizeProperty, &M::setFontSizeProperty>(this, "FontSize");
    list->addAccessor<VX_TYPE_FLOAT2, &M::getSizeProperty, &M::setSizeProperty>(this, "Size");
    list->addAccessor<VX_TYPE_U32, &M::getMessageId, &M::setMessageId>(this, "MessageId");
    list->addAccessor<VX_TYPE_CSTRING, &M::getMessageIndex, &M::setMessageIndex>(this, "MessageIndex");
}

// The object's own four bits win; 0 there means the inherited mResolutionAdjust applies.
u32 cGUIObjMessage::getResolutionAdjust() const {
    const u32 own = getAttrBits<20, 4>();
    return own ? own : mResolutionAdjust;
}

// The colour is baked into each vertex, so a change needs new vertices, but the nodes and ranges
// stay valid.
void cGUIObjMessage::setColor(u32 v) {
    if (v == mColor) return;
    mColor = v;
    invalidateVertices();
}

// Only raises the flag. The layout is redone once in update, however many sizes were set before
// it.
void cGUIObjMessage::setFontSizeProperty(const nGUI::Size2& v) {
    if (v.w == mFontSize[0] && v.h == mFontSize[1]) return;
    mFontSize[0] = v.w;
    mFontSize[1] = v.h;
    mMessageFlags |= MSG_RELAYOUT;
}

// The old filter may have needed another quad count per glyph, so its pass is released instead of
// just being marked stale. Draw rebuilds a filter pass whose node list is empty.
void cGUIObjMessage::setFontFilterAt(u32 i, u32 id) {
    if (id == mFontFilter[i]) return;
    mFontFilter[i] = id;
    releasePass(&mFilterPass[i]);
    refreshMainPass();
}

// One filter that replaces the base text is enough to switch the main pass off. An id that
// resolves to no filter has no say, so the plain text stays on.
void cGUIObjMessage::refreshMainPass() {
    bool off = false;
    for (u32 id : mFontFilter) {
        if (id == kNoFilter) continue;
        const cGUIFontFilter* f = findFilter(id);
        off = off || (f && !f->keepsBaseText());
    }
    mMessageFlags = off ? (mMessageFlags | MSG_MAIN_OFF) : (mMessageFlags & ~MSG_MAIN_OFF);
}

// The resource is checked against the rGUIFont type before the cast; a slot holding another kind
// of resource gives null, like an empty slot.
rGUIFont* cGUIObjMessage::getFontSlotId(u32 slot) const {
    sGUI* gui = sGUI::getInstance();
    if (!mpLayout || (gui && gui->getUseSystemFont())) {
        cResource* font = gui ? gui->getFontSlot(slot) : nullptr;
        return font && font->isKindOf(&rGUIFont::DTI) ? static_cast<rGUIFont*>(font) : nullptr;
    }
    const rGUI::Ref* ref = mpLayout->findFont(slot);
    cResource* font = ref ? ref->mpResource : nullptr;
    return font && font->isKindOf(&rGUIFont::DTI) ? static_cast<rGUIFont*>(font) : nullptr;
}

// kNoFilter must be tested first, since its set bits include bit 24 and it would otherwise pass
// for a system id. As an example, 0x01000003 looks up entry 3 in the GUI system, while 3 looks up
// object 3 of the layout.
cGUIFontFilter* cGUIObjMessage::findFilter(u32 id) const {
    if (id == kNoFilter) return nullptr;
    VxObject* o = nullptr;
    if (id & kSystemFilter) {
        if (sGUI* gui = sGUI::getInstance()) o = gui->findFontFilter(id & ~kSystemFilter);
    } else if (mpLayout) {
        o = mpLayout->findEmbeddedObject(id);
    }
    return o ? o->as<cGUIFontFilter>() : nullptr;
}

// ---- Text ----

void cGUIObjMessage::setText(const char* text, u32 length, s32 page) {
    // This is a virtual call: in a typing text it also resets the typing machine before new codes
    // arrive.
    clearText();
    cGUIMessageAnalyzer analyzer(this, page);
    analyzeText(&analyzer, text, length);
}

void cGUIObjMessage::setTextEx(const char* text, u32 speaker, u32 listener, u32 length) {
    clearText();
    cGUIMessageAnalyzer analyzer(this, -1);
    analyzer.setSelectors(speaker, listener);
    analyzeText(&analyzer, text, length);
}

void cGUIObjMessage::analyzeText(cGUIMessageAnalyzer* analyzer, const char* text, u32 length) {
    if (!text) return;  // a null text leaves the message empty
    mpCode = analyzer->analyze(text, length);
    mTextSize[0] = analyzer->getWidth();
    mTextSize[1] = analyzer->getHeight();
    setDrawable(true);
}

void cGUIObjMessage::clearText() { clearMessageText(); }

// Passes go together with the codes because icon and filter nodes point at single codes. mpCode is
// nulled here as well, so the message reads as empty even when there is no GUI system to take the
// chain.
void cGUIObjMessage::clearMessageText() {
    if (sGUI* gui = sGUI::getInstance()) gui->freeTagChain(&mpCode);
    releasePasses();
    mpCode = nullptr;
    mTextSize[0] = mTextSize[1] = 0.0f;
    setDrawable(false);
}

void cGUIObjMessage::releasePass(Pass* pass) {
    sGUI* gui = sGUI::getInstance();
    if (!gui) return;
    gui->freeVertexRange(&pass->mVertex);
    gui->freeIndexRange(&pass->mIndex);
    gui->freeTagChain(&pass->mpNodes);
}

// The flag matters only for the main pass; filter passes are judged by their empty node list
// instead.
void cGUIObjMessage::releasePasses() {
    releasePass(&mMain);
    releasePass(&mFilterPass[0]);
    releasePass(&mFilterPass[1]);
    mMessageFlags &= ~MSG_NODES_BUILT;
}

// Lays out the existing codes again without the source text. On success mpCode keeps its head, and
// since only positions are taken to have changed, the vertices are marked stale and the nodes are
// kept.
void cGUIObjMessage::relayout() {
    if (!mpCode) return;
    cGUIMessageAnalyzer analyzer(this, -1);
    MTag* runs = analyzer.relayout(mpCode);
    if (!runs) {
        // Wrapping ran out of records: the analyzer gave the runs back.
        mpCode = nullptr;
        // mpCode has to be null by now, or clearText would return the same records to the pool a
        // second time.
        clearText();
        return;
    }
    mTextSize[0] = analyzer.getWidth();
    mTextSize[1] = analyzer.getHeight();
    invalidateVertices();
}

void cGUIObjMessage::update(f32) {
    if (mMessageFlags & MSG_RELAYOUT) {
        relayout();
        mMessageFlags &= ~MSG_RELAYOUT;
    }
}

void cGUIObjMessage::onHide() {
    if (mFlags & FLAG_CLEAR_ON_HIDE) clearText();
}

// Marks the ranges stale once for each vertex buffer in use. With a mask of 3, for two buffers,
// both bits are set, and draw clears one bit each time it rewrites the buffer it belongs to.
// Marking only the current buffer would let the old picture return when the other one is drawn.
void cGUIObjMessage::invalidateVertices() {
    sGUI* gui = sGUI::getInstance();
    if (!gui) return;
    const u32 stale = gui->getBufferMask() << nGUI::Range::kDirtyShift;
    for (Pass* p : {&mMain, &mFilterPass[0], &mFilterPass[1]}) {
        p->mVertex.mWord |= stale;
        p->mIndex.mWord |= stale;
    }
}

// The label is forgotten so that the same-name test in selectLabel cannot skip an equally named
// label of the new message.
void cGUIObjMessage::setMessageId(u32 id) {
    if (id == mMessageId) return;
    mMessageId = id;
    // Resolved again with an empty label: the text stays until a label is set.
    mpLabel = nullptr;
    selectLabel("");
}

// Any lookup that fails, or a label equal to the current one, leaves the shown text untouched.
void cGUIObjMessage::selectLabel(const char* label) {
    if (!label || !mpLayout) return;
    const rGUI::Ref* ref = mpLayout->findMessage(mMessageId);
    cResource* r = ref ? ref->mpResource : nullptr;
    if (!r || !r->isKindOf(&rGUIMessage::DTI)) return;
    const auto* messages = static_cast<const rGUIMessage*>(r);
    const rGUIMessage::Label* entry = messages->findLabel(label);
    if (!entry || (mpLabel && entry->mpName && std::strcmp(mpLabel, entry->mpName) == 0)) return;
    // Borrowed from the message resource and not copied, so the pointer is good only as long as
    // that resource.
    mpLabel = entry->mpName;
    // setText is virtual, so in a typing text choosing a label also starts the typing.
    setText(messages->getMessage(entry->index()), 0xFFFFFFFFu, -1);
}

// ---- Drawing ----

u32 cGUIObjMessage::secondColor(u32 color, u32 current) const {
    // For colour 0x80FF0000, type 0 gives opaque white, type 1 gives 0x80FFFFFF (white with the
    // text's alpha), type 2 gives the colour itself and type 3 keeps what was there.
    switch (getIconColorType()) {
        case 0: return 0xFFFFFFFFu;
        case 1: return color | 0x00FFFFFFu;
        case 2: return color;
        default: return current;
    }
}

// Resets the pass to the state at the start of the text and works out its write addresses. Draw
// calls it again after buildPassNodes, because the addresses depend on ranges that are allocated
// there.
void cGUIObjMessage::setupPass(PassState* pass, u32 index, cGUIFontFilter* filter, s32 order) {
    *pass = PassState{};
    pass->mpPass = index == 0 ? &mMain : &mFilterPass[index - 1];
    pass->mpFilter = filter;
    pass->mIndex = index;
    pass->mOrder = order;
    pass->mColor = mColor;
    // Starting from white means that with type 3 icon glyphs stay white through every colour code.
    pass->mSecondColor = secondColor(mColor, 0xFFFFFFFFu);
    // For a typing text these are the current page and the typing position, so only what has been
    // typed is drawn.
    pass->mpFirst = getFirstCode();
    pass->mpEnd = getEndCode();
    pass->mTyping = isTyping();
    pass->mYUp = isYUp();
    sGUI* gui = sGUI::getInstance();
    u8* vertices = gui ? static_cast<u8*>(gui->getVertexWrite()) : nullptr;
    u8* indices = gui ? static_cast<u8*>(gui->getIndexWrite()) : nullptr;
    // The address is null while the buffer is not mapped or the range is not allocated; the
    // writers test for that before touching memory.
    pass->mpVertices =
        vertices && pass->mpPass->mVertex.isAllocated() ? vertices + pass->mpPass->mVertex.mOffset : nullptr;
    pass->mpIndices = indices && pass->mpPass->mIndex.isAllocated()
        ? reinterpret_cast<u16*>(indices + pass->mpPass->mIndex.mOffset)
        : nullptr;
}

// First walks the codes and gives each font texture a node that counts its quads, then places the
// nodes one after another in a single vertex and a single index range. Also returns false when the
// text has no drawable glyph.
bool cGUIObjMessage::buildPassNodes(PassState* pass) {
    sGUI* gui = sGUI::getInstance();
    if (!gui) return false;
    Pass* p = pass->mpPass;
    const bool iconsToFilter = gui->mOptions & sGUI::OPT_ICON_FONT_FILTER;
    const bool filterKeepsBase = pass->mpFilter && pass->mpFilter->keepsBaseText();
    rGUIFont* font = nullptr;
    u32 total = 0;
    MTag* last = nullptr;
    auto appendNode = [&](u8 kind) -> MTag* {
        MTag* n = gui->allocTag(kind);
        if (!n) return nullptr;
        if (last)
            last->mpNext = n;
        else
            p->mpNodes = n;
        last = n;
        return n;
    };
    const u32 perGlyph = pass->mpFilter ? pass->mpFilter->quadsPerGlyph() : 1;
    const bool lineEntries = pass->mpFilter && pass->mpFilter->needsLineEntries();
    MTag* lineEntry = nullptr;  // batches are searched from it on
    // Nodes cover the whole page (a text types into them later).
    for (const MTag* c = pass->mpFirst; c; c = c->mpNext) {
        // The page may itself begin with a page code, so only a later one ends it.
        if (c->mKind == CODE_PAGE && pass->mTyping && c != pass->mpFirst) break;
        if (c->mKind == CODE_FONT) {
            font = static_cast<rGUIFont*>(const_cast<void*>(c->mpValue));
            continue;
        }
        // Each hook opens a new line entry, and page nodes are looked up from there on. Two lines
        // using the same texture therefore get separate page nodes, so each line can be drawn with
        // its own filter constants.
        if (c->mKind == CODE_FILTER_HOOK && lineEntries) {
            if (MTag* n = appendNode(NODE_FILTER)) {
                n->mpValue = c;
                lineEntry = n;
            }
            continue;
        }
        if (c->mKind == CODE_ICON && codeVisible(c)) {
            if (MTag* n = appendNode(NODE_ICON)) n->mpValue = c;
            continue;
        }
        if (!isGlyph(c) || !codeVisible(c) || !font || !c->mpValue) continue;
        // Icons are left to the main pass here. This test must stay the exact opposite of the one
        // in buildPassVertices, or the counted capacity will not match the quads written.
        if (c->mKind == CODE_ICON_GLYPH && filterKeepsBase && !iconsToFilter) continue;
        const auto* glyph = static_cast<const rGUIFont::Glyph*>(c->mpValue);
        nDraw::Texture* texture = font->getTexture(glyph->page());
        if (!texture) continue;
        // A strip's 16-bit indices reach 65536 vertices, which is 16384 quads of four. A filter
        // with 4 quads per glyph therefore fits 4096 glyphs, and the next one is dropped.
        if (u64{total + 1} * perGlyph > kMaxPassQuads) {
            ++mDroppedGlyphs;
            continue;
        }
        MTag* node = nullptr;
        for (MTag* n = lineEntry ? lineEntry : p->mpNodes; n && !node; n = n->mpNext)
            if (n->mKind == NODE_PAGE && n->mpValue == texture) node = n;
        if (!node && !(node = appendNode(NODE_PAGE))) {
            ++mDroppedGlyphs;
            continue;
        }
        node->mpValue = texture;
        ++node->mQuads;
        ++total;
    }
    u32 vertexBytes = 0;
    u32 indexCount = 0;
    for (MTag* n = p->mpNodes; n; n = n->mpNext) {
        if (n->mKind != NODE_PAGE) continue;
        // The filter sees the node before its capacity is read, so it can reserve more than one
        // quad per glyph.
        n->mCapacity = n->mQuads;
        if (pass->mpFilter) pass->mpFilter->countGeometry(n);
        // Offsets are in vertices and indices relative to the pass. With pages of 10 and 5 quads
        // the second starts at vertex 40, and the pass needs 15 * 4 * 24 = 1440 bytes.
        n->mFirstVertex = vertexBytes / kGUIObjMessageVertexBytes;
        n->mFirstIndex = indexCount;
        vertexBytes += 4 * n->mCapacity * kGUIObjMessageVertexBytes;
        indexCount += nGUI::quadStripIndexCount(n->mCapacity);
        // The count has done its work as a size; buildPassVertices counts up from zero again as it
        // writes.
        n->mQuads = 0;
    }
    if (vertexBytes == 0) return false;
    if (!gui->allocVertexRange(&p->mVertex, vertexBytes)) return false;
    // Indices take two bytes each. If they do not fit, the vertices are given back, so a pass
    // never holds one range without the other.
    if (!gui->allocIndexRange(&p->mIndex, indexCount * 2)) {
        gui->freeVertexRange(&p->mVertex);
        return false;
    }
    return true;
}

void cGUIObjMessage::applyColorCode(PassState* pass, const MTag* code) {
    const u32 color = guiObjMessageIsRestore(code) ? mColor : code->mValue;
    pass->mColor = color;
    pass->mSecondColor = secondColor(color, pass->mSecondColor);
}

// A plain RGB code keeps the current alpha: 0x00123456 over 0x80FFFFFF gives 0x80123456. A restore
// code brings back the object's full colour, alpha included.
void cGUIObjMessage::applyColorReset(PassState* pass, const MTag* code) {
    if (guiObjMessageIsRestore(code)) {
        applyColorCode(pass, code);
        return;
    }
    pass->mColor = (code->mValue & 0x00FFFFFFu) | (pass->mColor & 0xFF000000u);
    pass->mSecondColor = secondColor(pass->mColor, pass->mSecondColor);
}

void cGUIObjMessage::addGlyphQuad(PassState* pass, const MTag* code) {
    if (!pass->mpFont || !code->mpValue) return;
    const auto* glyph = static_cast<const rGUIFont::Glyph*>(code->mpValue);
    nDraw::Texture* texture = pass->mpFont->getTexture(glyph->page());
    MTag* node = nullptr;
    for (MTag* n = pass->mpPass->mpNodes; n && !node; n = n->mpNext)
        if (n->mKind == NODE_PAGE && n->mpValue == texture) node = n;
    // A glyph dropped while the nodes were built may have no node or no room left. Without the
    // capacity test its quad would run into the vertices of the next page.
    if (!node || node->mQuads >= node->mCapacity) return;
    const u32 color = code->mKind == CODE_ICON_GLYPH ? pass->mSecondColor : pass->mColor;
    if (pass->mpVertices) {
        const f32 gu = static_cast<f32>(glyph->x());
        const f32 gv = static_cast<f32>(glyph->y());
        const f32 gw = static_cast<f32>(glyph->width());
        const f32 gh = static_cast<f32>(glyph->height());
        const f32 x0 = code->mX;
        const f32 x1 = code->mX + code->mDrawWidth;
        f32 y0 = code->mY;
        f32 y1 = code->mY + code->mHeight;
        // Layout positions grow downwards; a y-up object negates them, so y 10 with height 20
        // spans -10 to -30.
        if (pass->mYUp) {
            y0 = -y0;
            y1 = -y1;
        }
        // With a first vertex of 40 and two quads already written, this quad starts at vertex 48,
        // byte 1152 of the pass.
        u8* at = pass->mpVertices + (node->mFirstVertex + 4 * node->mQuads) * kGUIObjMessageVertexBytes;
        // Corners run in strip order: left and right at y0, then left and right at y1. Texture
        // coordinates are in texels and pulled in by half a texel, so filtering does not pick up
        // neighbouring glyphs: x 32 with width 16 samples from 32.5 to 47.5.
        writeVertex(at, x0, y0, color, gu + 0.5f, gv + 0.5f);
        writeVertex(at + kGUIObjMessageVertexBytes, x1, y0, color, gu + gw - 0.5f, gv + 0.5f);
        writeVertex(at + 2 * kGUIObjMessageVertexBytes, x0, y1, color, gu + 0.5f, gv + gh - 0.5f);
        writeVertex(at + 3 * kGUIObjMessageVertexBytes, x1, y1, color, gu + gw - 0.5f, gv + gh - 0.5f);
    }
    ++node->mQuads;
}

// Replays the codes from the pass's first to its end, carrying font, colour and offset along, and
// writes quads into the places buildPassNodes reserved. Typing on therefore needs new vertices but
// no new nodes.
void cGUIObjMessage::buildPassVertices(PassState* pass) {
    sGUI* gui = sGUI::getInstance();
    const bool iconsToFilter = gui && (gui->mOptions & sGUI::OPT_ICON_FONT_FILTER);
    // An icon's flag is set again only if the walk reaches it, which keeps icons that are not
    // typed yet from being drawn.
    for (MTag* n = pass->mpPass->mpNodes; n; n = n->mpNext) {
        if (n->mKind == NODE_PAGE) n->mQuads = n->mIndexCount = 0;
        if (n->mKind == NODE_ICON) n->mFlag = 0;
    }
    cGUIFontFilter* filter = pass->mpFilter;
    cGUIFontFilter::PassContext fc{};
    fc.mLayer = pass->mOrder > 0 ? static_cast<u32>(pass->mOrder) : 0;
    fc.mYUp = pass->mYUp;
    fc.mpVertices = pass->mpVertices;
    fc.mpIndices = pass->mpIndices;
    fc.mpNodes = pass->mpPass->mpNodes;
    for (const MTag* c = pass->mpFirst; c && c != pass->mpEnd; c = c->mpNext) {
        switch (c->mKind) {
            case CODE_FONT: pass->mpFont = static_cast<rGUIFont*>(const_cast<void*>(c->mpValue)); break;
            case CODE_COLOR: applyColorCode(pass, c); break;
            case CODE_RGB: applyColorReset(pass, c); break;
            case CODE_OFFSET:
                // The offsets are floats kept as raw bits; the second is turned back into a float
                // for the filter's mDrawSize.
                pass->mOffset[0] = std::bit_cast<u32>(c->mX);
                pass->mOffset[1] = std::bit_cast<u32>(c->mY);
                break;
            case CODE_FILTER_HOOK:
                if (!filter || !filter->needsLineEntries()) break;
                // Hook nodes follow code order, so the search can go on from the current line.
                for (MTag* n = fc.mpLine ? fc.mpLine : fc.mpNodes; n; n = n->mpNext)
                    if (n->mKind == NODE_FILTER && n->mpValue == c) {
                        fc.mpLine = n;
                        break;
                    }
                break;
            case CODE_GLYPH:
            case CODE_ICON_GLYPH:
                if (!codeVisible(c)) break;
                if (!filter) {
                    addGlyphQuad(pass, c);
                } else if (c->mKind == CODE_GLYPH || iconsToFilter || !filter->keepsBaseText()) {
                    fc.mpFont = pass->mpFont;
                    fc.mDrawSize = std::bit_cast<f32>(pass->mOffset[1]);
                    fc.mColor = pass->mColor;
                    fc.mIconColor = pass->mSecondColor;
                    filter->buildGlyphQuads(&fc, c);
                }
                break;
            case CODE_ICON:
                if (!codeVisible(c)) break;
                for (MTag* n = pass->mpPass->mpNodes; n; n = n->mpNext)
                    if (n->mKind == NODE_ICON && n->mpValue == c) n->mFlag = 1;
                placeIcon(pass, c);
                break;
            default: break;
        }
        // Stands outside the switch, where break leaves the loop over the codes and not just the
        // case.
        if (c->mKind == CODE_PAGE && pass->mTyping && c != pass->mpFirst) break;
    }
    // One strip per font page; the filters write their own, and map their lines.
    for (MTag* n = pass->mpPass->mpNodes; n; n = n->mpNext) {
        if (filter) {
            if (n->mKind == NODE_PAGE) filter->buildIndices(&fc, n);
            if (n->mKind == NODE_FILTER) filter->computeLineMapping(&fc, n);
            continue;
        }
        if (n->mKind != NODE_PAGE) continue;
        n->mIndexCount = nGUI::quadStripIndexCount(n->mQuads);
        if (!pass->mpIndices) continue;
        nGUI::writeQuadStrip(pass->mpIndices + n->mFirstIndex, n->mFirstVertex, n->mQuads);
    }
}

void cGUIObjMessage::drawGlyphs(PassState* pass, nGUI::Draw* context) {
    sGUI* gui = sGUI::getInstance();
    if (!gui) return;
    const u32 slot = gui->getBufferIndex();
    // The vertex buffer is bound at the pass's own offset, which lets the indices count from 0
    // within the pass and fit in 16 bits. The index buffer is bound at its start, so the pass's
    // byte offset is turned into an index number below.
    context->setVertexBuffer(gui->getVertexBuffer(slot), pass->mpPass->mVertex.mOffset);
    context->setIndexBuffer(gui->getIndexBuffer(slot));
    const u32 firstIndex = pass->mpPass->mIndex.mOffset / 2;
    // List order matters: a filter node sets the constants for the page nodes that follow it.
    for (MTag* n = pass->mpPass->mpNodes; n; n = n->mpNext) {
        if (n->mKind == NODE_PAGE && n->mQuads > 0 && n->mIndexCount > 0) {
            context->setFontTexture(static_cast<nDraw::Texture*>(const_cast<void*>(n->mpValue)));
            context->drawIndexed(n->mIndexCount, firstIndex + n->mFirstIndex, 0);
        } else if (n->mKind == NODE_FILTER && pass->mpFilter) {
            pass->mpFilter->writeConstants(context, n);
        } else if (n->mKind == NODE_ICON && n->mFlag) {
            drawIcon(pass, context);
        }
    }
}

void cGUIObjMessage::draw(nGUI::Draw* context) {
    if (!mpCode || !context) return;
    sGUI* gui = sGUI::getInstance();
    if (!gui) return;
    context->setBlendState(1);
    context->setSamplerState(getAttrBits<12, 4>(), false);
    context->setShaderVariant(1);
    if (isYUp())
        context->setWorldMatrixDirect(mWorldMatrix);
    else
        context->setWorldMatrix(mWorldMatrix);

    cGUIFontFilter* filters[2] = {findFilter(mFontFilter[0]), findFilter(mFontFilter[1])};
    // Layers count down from back to front. With filters of 4 and 1 quads per glyph the order
    // starts at 5: the second filter runs at 5, the first at 4 and the main pass at 0. Without a
    // main pass each value is one lower.
    s32 order = 0;
    for (cGUIFontFilter* f : filters)
        if (f && f->isEnabled()) order += static_cast<s32>(f->quadsPerGlyph());
    if (mMessageFlags & MSG_MAIN_OFF) order -= 1;

    const u32 bit = gui->getBufferBit() << nGUI::Range::kDirtyShift;
    // Captures order by reference, so each pass sees the value left by the one before it.
    auto runPass = [&](u32 index, cGUIFontFilter* filter) {
        PassState pass;
        setupPass(&pass, index, filter, order);
        Pass* p = pass.mpPass;
        // A pass the vertex memory could not hold is tried again next frame.
        const bool build = filter ? !p->mpNodes : !(mMessageFlags & MSG_NODES_BUILT);
        if (build || !p->mVertex.isAllocated()) {
            releasePass(p);
            buildPassNodes(&pass);
            // The first setup saw the old ranges; this one picks up the new addresses.
            setupPass(&pass, index, filter, order);
        }
        // Only the bit of the current buffer is tested and cleared, so the other buffers are still
        // rewritten when their turn comes.
        if (p->mVertex.isAllocated() && p->mIndex.isAllocated() && ((p->mVertex.mWord | p->mIndex.mWord) & bit)) {
            buildPassVertices(&pass);
            p->mVertex.mWord &= ~bit;
            p->mIndex.mWord &= ~bit;
        }
        if (filter) filter->bindTexture(context);
        if (p->mVertex.isAllocated()) drawGlyphs(&pass, context);
        if (filter) filter->endPass(context);
    };
    // The filters are drawn first, the second before the first, so the plain text comes last.
    for (u32 i = 2; i-- > 0;) {
        cGUIFontFilter* f = filters[i];
        if (!f || !f->isEnabled()) continue;
        runPass(i + 1, f);
        order -= static_cast<s32>(f->quadsPerGlyph());
    }
    if (!(mMessageFlags & MSG_MAIN_OFF)) {
        runPass(0, nullptr);
        // Set even when the build failed; the allocation test in runPass is what brings about the
        // retry.
        mMessageFlags |= MSG_NODES_BUILT;
    }
    context->setFontTexture(nullptr);
}

// ---- cGUIObjText ----

void cGUIObjText::registerProperties(VxPropertyList* list) {
    cGUIObjMessage::registerProperties(list);
    // The setter also overwrites mTypingInterval, so a new speed replaces an interval set earlier.
    list->addAccessor<VX_TYPE_F32, &cGUIObjText::getTypingSpeed, &cGUIObjText::setTypingSpeedProperty>(this,
                                                                                                       "TypingSpeed");
    list->addAccessor<VX_TYPE_BOOL, &cGUIObjText::getTypingEvent, &cGUIObjText::setTypingEvent>(this, "TypingEvent");
}

// The state is stored before the owner is told, so a callback that reads it sees the new value.
// Setting the same state again reports nothing.
void cGUIObjText::setTypingState(u32 state) {
    if (state == mTypingState) return;
    const u32 old = mTypingState;
    mTypingState = state;
    if (mpGUI) mpGUI->onTypingState(this, state, old);
}

// The typing machine over this text's fields.
class cGUIObjText::Typist final : public cGUITyping {
public:
    // A Typist is a temporary made for a single call. Whatever must last between frames lives in
    // the text's fields listed here.
    explicit Typist(cGUIObjText* t)
        : cGUITyping(kObjectRules,
                     {t->mTypingFlags, t->mTypingState, t->mTypingTime, t->mTypingInterval, t->mTypedNum, t->mpPageCode,
                      t->mpTypingCode}),
          mpText(t) {}

protected:
    void changeState(u32 state) override { mpText->setTypingState(state); }
    void invalidate() override { mpText->invalidateVertices(); }
    void typed(u32 count) override {
        if (mpText->mpGUI) mpText->mpGUI->onTyping(mpText, count);
    }
    void typedGlyph(const MTag* c) override {
        if (mpText->mpGUI)
            mpText->mpGUI->onTypeCharacter(mpText, static_cast<const rGUIFont::Glyph*>(c->mpValue)->mCode);
    }
    void messageEvent(const MTag* c) override {
        if (mpText->mpGUI) mpText->mpGUI->onMessageEvent(c->mValue, c->mArg[0], c->mArg[1]);
    }
    void typeIcon(u32 arg) override { mpText->typeIcon(arg); }
    // A typing pass's nodes cover one page only, so a page change has to discard them and let draw
    // build new ones.
    void releasePage() override { mpText->releasePasses(); }
    void endDisplay() override { mpText->setVisible(false); }

private:
    cGUIObjText* mpText;
};

// The flags and states are shared with the typing machine as plain numbers, without translation,
// so the two sets of constants must stay equal.
static_assert(cGUIObjText::TYPING_EVENT == cGUITyping::TYPING_EVENT &&
              cGUIObjText::TYPING_PER_CHARACTER == cGUITyping::TYPING_PER_CHARACTER &&
              cGUIObjText::REQUEST_CONTINUE == cGUITyping::REQUEST_CONTINUE &&
              cGUIObjText::REQUEST_NEXT_PAGE == cGUITyping::REQUEST_NEXT_PAGE &&
              cGUIObjText::REQUEST_SKIP == cGUITyping::REQUEST_SKIP &&
              cGUIObjText::REQUEST_FINISH == cGUITyping::REQUEST_FINISH &&
              u32{cGUIObjText::STATE_TIMED_WAIT} == cGUITyping::STATE_TIMED_WAIT &&
              u32{cGUIObjText::STATE_CONTINUE_WAIT} == cGUITyping::STATE_CONTINUE_WAIT &&
              u32{cGUIObjText::STATE_PAGE_END} == cGUITyping::STATE_PAGE_END &&
              u32{cGUIObjText::STATE_END_WAIT} == cGUITyping::STATE_END_WAIT);

void cGUIObjText::startTyping() { Typist(this).start(mpCode); }

void cGUIObjText::setText(const char* text, u32 length, s32 page) {
    cGUIObjMessage::setText(text, length, page);
    // The base call has already cleared the text and reset the typing through the virtual
    // clearText. A null text stops there and starts nothing.
    if (text) startTyping();
}

void cGUIObjText::setTextEx(const char* text, u32 speaker, u32 listener, u32 length) {
    cGUIObjMessage::setTextEx(text, speaker, listener, length);
    if (text) startTyping();
}

void cGUIObjText::clearText() {
    cGUIObjMessage::clearText();
    // mpPageCode and mpTypingCode point into the chain that was just freed, so the reset must
    // follow before anything reads them.
    Typist(this).reset();
}

void cGUIObjText::skipToPageEnd() { Typist(this).skipToPageEnd(); }

void cGUIObjText::processEvents() { Typist(this).step(); }

void cGUIObjText::update(f32 frames) {
    cGUIObjMessage::update(frames);
    // Tested only after the base update, because a relayout that runs out of records empties the
    // text.
    if (!mpCode) return;
    Typist(this).update(frames);
}
