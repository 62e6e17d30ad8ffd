/*
 * Collects texts and lines placed on a character grid and draws them over the GUI, once. The add
 * functions turn columns and rows into pixels and store heap entries; draw lays the texts out into
 * glyph cells of a font texture, records them as quads and then throws all entries away. A screen
 * therefore has to add its contents again for every draw. The font is fetched in startup, and the
 * text bytes are read as ASCII mixed with Shift-JIS.
 */
#include "game/common/uQelTestDrawString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/sResource.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "game/common/cQelLineInfo.h"

VX_DTI_DEFINE(uQelTestDrawString, cUnit, VxDTI::ATTR_ABSTRACT);

uQelTestDrawString::uQelTestDrawString() {
    // The views draw their units with draw-mode bit 0 asked for: a unit of
    // mode 0 would never be drawn.
    setDrawMode(1);
    mTexts.reserve(kTextCapacity);
    mLines.reserve(kLineCapacity);
}

uQelTestDrawString::~uQelTestDrawString() {
    clearEntries();
    if (mpFont) mpFont->release();
}

// The origin is applied when an entry is added, so a change affects later entries only. The layer
// is handed to the unit in startup and should be set before that; the priority is read at each
// recording.
void uQelTestDrawString::setPlacement(u32 layer, s32 station, s32 originCol, s32 originRow, s32 priority) {
    mLayer = layer;
    mStation = station;
    mOriginCol = originCol;
    mOriginRow = originRow;
    mPriority = priority;
}

// The vectors own their entries through plain pointers, so each one is deleted before its vector
// is emptied. Pointers obtained from findText or findEntry end here too.
void uQelTestDrawString::clearEntries() {
    for (cQelStringInfo* t : mTexts) delete t;
    for (cQelLineInfo* l : mLines) delete l;
    mTexts.clear();
    mLines.clear();
    mTexts.shrink_to_fit();
    mLines.shrink_to_fit();
}

// The entry is added even when the result is false: false only reports that kTextCapacity entries
// were already there. With an origin column of 2, column 3 starts at five cell widths.
bool uQelTestDrawString::addText(s32 col, s32 row, const char* text, u32 colour, bool background, u32 backColour) {
    const bool room = mTexts.size() < kTextCapacity;
    auto* entry = new cQelStringInfo();
    const s32 x = (col + mOriginCol) * mCellWidth;
    const s32 y = (row + mOriginRow) * mCellHeight;
    if (background)
        entry->setWithBackground(x, y, text, colour, backColour);
    else
        entry->set(x, y, text, colour);
    // Growth goes in steps of 16, also from nothing after clearEntries has given the storage back.
    if (mTexts.size() == mTexts.capacity()) mTexts.reserve(mTexts.size() + 16);
    mTexts.push_back(entry);
    return room;
}

bool uQelTestDrawString::drawText(s32 col, s32 row, const char* text) {
    return drawTextColor(col, row, kWhite, text ? text : "");
}

bool uQelTestDrawString::drawTextColor(s32 col, s32 row, u32 colour, const char* format, ...) {
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    // Longer results are cut to the buffer with a terminator. The cut may split a two-byte
    // character; layoutText then drops the lone first byte.
    vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    va_end(args);
    return addText(col, row, buffer, colour, false, 0);
}

bool uQelTestDrawString::drawTextHighlight(s32 col, s32 row, u32 textColour, u32 backColour, const char* format, ...) {
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    va_end(args);
    return addText(col, row, buffer, textColour, true, backColour);
}

// The length is given in columns and stored in pixels. As with texts, false still means that the
// line was added.
bool uQelTestDrawString::drawLine(s32 col, s32 row, s32 lengthCols, u32 colour, bool atTop) {
    const bool room = mLines.size() < kLineCapacity;
    auto* entry = new cQelLineInfo();
    entry->set((col + mOriginCol) * mCellWidth, (row + mOriginRow) * mCellHeight, lengthCols * mCellWidth, colour,
               atTop ? 1 : 0);
    if (mLines.size() == mLines.capacity()) mLines.reserve(mLines.size() + 16);
    mLines.push_back(entry);
    return room;
}

void uQelTestDrawString::startup() {
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(&rTexture::DTI, kFontPath, sResource::REQ_LOOKUP) : nullptr;
    // A resource of another type is given back and treated as missing, since the cast below relies
    // on the type.
    if (r && !r->isKindOf(&rTexture::DTI)) {
        r->release();
        r = nullptr;
    }
    // Without its font (the content set lacks it) the screen keeps its texts
    // and draws nothing, rather than ending the program.
    if (!r) std::fprintf(stderr, "test screen: its font [%s] is not loaded; the texts are not drawn\n", kFontPath);
    // The old font is released only after the new one is held, so a repeated startup that finds
    // the same texture does not drop its last reference in between.
    if (mpFont) mpFont->release();
    mpFont = static_cast<rTexture*>(r);
    setDrawView(mLayer);
}

namespace {

// The first cell of the JIS X 0208 code's glyph (0 for a code without one).
u32 jisCell(u32 jis) {
    struct Range {
        u32 mFirst, mLast, mCell;
    };
    static constexpr Range kRanges[] = {
        {0x2121, 0x2123, 96},  {0x2421, 0x2473, 102}, {0x2521, 0x2576, 268}, {0x2326, 0x2326, 440},
        {0x232A, 0x232A, 442}, {0x2124, 0x2124, 444}, {0x2330, 0x2339, 446}, {0x2127, 0x2129, 466},
        {0x2341, 0x235A, 472}, {0x2361, 0x237A, 524},
    };
    for (const Range& r : kRanges)
        if (jis >= r.mFirst && jis <= r.mLast) return r.mCell + 2 * (jis - r.mFirst);
    return 0;
}

// Shift-JIS to JIS X 0208 by the standard rule (0 for first bytes from 0xF0).
u32 sjisToJis(u32 code) {
    u32 hi = (code >> 8) & 0xFF;
    u32 lo = code & 0xFF;
    if (hi >= 0xF0 || hi < 0x81) return 0;
    hi -= hi <= 0x9F ? 0x71 : 0xB1;
    hi = hi * 2 + 1;
    // Second bytes skip 0x7F, so the values above it move down by one to close the gap.
    if (lo > 0x7F) --lo;
    if (lo >= 0x9E) {
        ++hi;
        lo -= 0x7D;
    } else {
        lo -= 0x1F;
    }
    return ((hi & 0xFF) << 8) | (lo & 0xFF);
}

}  // namespace

// Turns a character code into the texel corner of its glyph. Single bytes count from the space, so
// 'A' (0x41) is cell 33. Bytes outside 0x20 to 0x7F and two-byte codes without a glyph fall back
// to cell 0. Either output may be null.
void uQelTestDrawString::glyphCell(u32 code, s32* u, s32* v) {
    s32 x = 0;
    s32 y = 0;
    if (code < 0x100) {
        const u32 cell = code >= 0x20 && code < 0x80 ? code - 0x20 : 0;
        x = static_cast<s32>((cell % kFontCellsPerRow) * kCellWidth);
        y = static_cast<s32>((cell / kFontCellsPerRow) * kCellHeight);
    } else {
        const u32 cell = jisCell(sjisToJis(code));
        x = static_cast<s32>(18 * ((cell % kFontCellsPerRow) / 2));
        y = static_cast<s32>(18 * (cell / kFontCellsPerRow));
    }
    if (u) *u = x;
    if (v) *v = y;
}

// Walks the bytes with a pen position and appends one glyph per character. A line feed returns to
// the text's own x, not to the screen edge. The bytes are read unsigned, or those from 0x80 would
// compare as negative.
void uQelTestDrawString::layoutText(const cQelStringInfo& t, std::vector<Glyph>* out) {
    const auto* p = reinterpret_cast<const u8*>(t.getText());
    s32 x = t.getX();
    s32 y = t.getY();
    while (*p) {
        const u32 c = *p++;
        if (c == 0x0A) {
            x = t.getX();
            y += kCellHeight;
            continue;
        }
        // Other control codes move the pen one cell without a glyph, so a text with a background
        // has a gap there.
        if (c < 0x20) {
            x += kCellWidth;
            continue;
        }
        u32 code = c;
        s32 width = kCellWidth;
        if (c >= 0x80) {
            if (!*p) break;  // a lone first byte at the end draws nothing
            code = (c << 8) | *p++;
            width = 2 * kCellWidth;
        }
        Glyph g{};
        g.mX = x;
        g.mY = y;
        g.mWidth = width;
        glyphCell(code, &g.mU, &g.mV);
        g.mColor = t.getColor();
        g.mBackColor = t.getBackgroundColor();
        g.mBackground = t.hasBackground();
        out->push_back(g);
        x += width;
    }
}

// Appends to the vector without clearing it, so the caller decides whether results accumulate.
void uQelTestDrawString::layoutGlyphs(std::vector<Glyph>* out) const {
    if (!out) return;
    for (const cQelStringInfo* t : mTexts) layoutText(*t, out);
}

namespace {

// The text screen draws in the GUI's 2D set over every layout of its layer
// (the top screen layer); among text screens a lower priority lies in front,
// so that a sub-dialog (8) covers its page (16).
constexpr u32 kTopScreenLayer = 127;
constexpr u32 kPriorityRange = 0xFFFFF;
constexpr u32 kBlendAlpha = 1;
constexpr u32 kSamplerPoint = 1;
constexpr u32 kVariantPolygon = 0;
constexpr u32 kVariantTextured = 1;
constexpr u32 kVertexStride = 24;

// The top byte of a colour is its alpha; 0x00FFFFFF is skipped as invisible, while 0xFF000000 is
// opaque black.
bool isVisibleColour(u32 colour) { return (colour >> 24) != 0; }

// A screen rectangle in pixels, its texture rectangle in texels.
struct ScreenQuad {
    f32 mX0, mY0, mX1, mY1;
    f32 mU0, mV0, mU1, mV1;
    u32 mColor;
};

// Fills all 24 bytes of a vertex: x and y, four zero bytes, the colour at 12 and the texture
// position at 16. The offsets must agree with kVertexStride.
void writeVertex(u8* out, f32 x, f32 y, u32 colour, f32 u, f32 v) {
    std::memcpy(out, &x, 4);
    std::memcpy(out + 4, &y, 4);
    std::memset(out + 8, 0, 4);
    writeLE32(out + 12, colour);
    std::memcpy(out + 16, &u, 4);
    std::memcpy(out + 20, &v, 4);
}

// The quads as one strip of the current state: each quad's four corners,
// consecutive quads joined by repeating the last corner of one and the
// first of the next.
void recordQuads(cDraw* draw, const std::vector<ScreenQuad>& quads) {
    if (quads.empty()) return;
    draw->commitState();
    // Four corners per quad plus two joining vertices between neighbours: one quad needs 4, two
    // need 10. The joins form triangles without area and, being two, keep the winding of the next
    // quad. This count must match what the loop writes.
    const u32 count = static_cast<u32>(quads.size()) * 6 - 2;
    if (auto* v = static_cast<u8*>(draw->allocVertexData(count, kVertexStride))) {
        for (size_t i = 0; i < quads.size(); ++i) {
            const ScreenQuad& q = quads[i];
            if (i > 0) {
                writeVertex(v, q.mX0, q.mY0, q.mColor, q.mU0, q.mV0);
                v += kVertexStride;
            }
            writeVertex(v, q.mX0, q.mY0, q.mColor, q.mU0, q.mV0);
            writeVertex(v + kVertexStride, q.mX1, q.mY0, q.mColor, q.mU1, q.mV0);
            writeVertex(v + 2 * kVertexStride, q.mX0, q.mY1, q.mColor, q.mU0, q.mV1);
            writeVertex(v + 3 * kVertexStride, q.mX1, q.mY1, q.mColor, q.mU1, q.mV1);
            v += 4 * kVertexStride;
            if (i + 1 < quads.size()) {
                writeVertex(v, q.mX1, q.mY1, q.mColor, q.mU1, q.mV1);
                v += kVertexStride;
            }
        }
    }
    draw->endDraw();
}

}  // namespace

void uQelTestDrawString::draw(cDraw* context) {
    // The entries are cleared even when nothing could be recorded, so texts do not pile up from
    // frame to frame.
    if (context && (!mTexts.empty() || !mLines.empty())) recordScreen(context);
    clearEntries();
}

void uQelTestDrawString::beginScreen(nGUI::Draw* gui, cDraw* context) const {
    gui->begin(context, false);
    // Scale and offset from pixels to clip space: x 0 maps to -1 and the full width to 1, while y
    // 0 maps to 1 and the full height to -1, so rows run downwards.
    const f32 screen[4] = {2.0f / static_cast<f32>(kScreenWidth), -2.0f / static_cast<f32>(kScreenHeight), -1.0f, 1.0f};
    if (f32* block = context->writeConstantBlock(nGUI::Draw::BLOCK_SCREEN)) std::memcpy(block, screen, sizeof screen);
    gui->setWorldMatrixDirect(vxIdentity());
    // Clamping keeps the subtraction below from borrowing into the layer bits; a negative priority
    // counts as 0.
    const u32 priority = mPriority < 0 ? 0u : std::min(static_cast<u32>(mPriority), kPriorityRange);
    // The low five bits of the sort word are kept. Above them, priority 8 gives 0x7FFFFF7 and
    // priority 16 gives 0x7FFFFEF, so the lower priority has the larger key.
    context->mSortWord = (context->mSortWord & 0x1F) | (((kTopScreenLayer << 20) + kPriorityRange - priority) << 5);
    gui->setBlendState(kBlendAlpha);
    gui->setSamplerState(kSamplerPoint, false);
}

// Records a filled box at once, in pixels and without the grid origin. It stores no entry, so
// clearEntries does not concern it.
void uQelTestDrawString::recordBox(cDraw* context, s32 x, s32 y, s32 width, s32 height, u32 colour) {
    if (!context || !isVisibleColour(colour) || width <= 0 || height <= 0) return;
    nGUI::Draw gui;
    beginScreen(&gui, context);
    gui.setShaderVariant(kVariantPolygon);
    const f32 x0 = static_cast<f32>(x), y0 = static_cast<f32>(y);
    recordQuads(context, {{x0, y0, x0 + static_cast<f32>(width), y0 + static_cast<f32>(height), 0, 0, 0, 0, colour}});
}

void uQelTestDrawString::recordScreen(cDraw* context) {
    nGUI::Draw gui;
    beginScreen(&gui, context);
    nDraw::Texture* font = mpFont ? mpFont->getTexture() : nullptr;

    // Texts in the order added; of each, the filled cells under its glyphs.
    std::vector<Glyph> glyphs;
    std::vector<ScreenQuad> backs;
    std::vector<ScreenQuad> letters;
    for (const cQelStringInfo* t : mTexts) {
        glyphs.clear();
        backs.clear();
        letters.clear();
        layoutText(*t, &glyphs);
        for (const Glyph& g : glyphs) {
            const f32 x0 = static_cast<f32>(g.mX), y0 = static_cast<f32>(g.mY);
            const f32 x1 = x0 + static_cast<f32>(g.mWidth), y1 = y0 + static_cast<f32>(kCellHeight);
            if (g.mBackground && isVisibleColour(g.mBackColor))
                backs.push_back({x0, y0, x1, y1, 0, 0, 0, 0, g.mBackColor});
            // Without a font only the letters are left out; backgrounds and lines are still
            // recorded.
            if (font && isVisibleColour(g.mColor)) {
                const f32 u0 = static_cast<f32>(g.mU), v0 = static_cast<f32>(g.mV);
                letters.push_back({x0, y0, x1, y1, u0, v0, u0 + static_cast<f32>(g.mWidth),
                                   v0 + static_cast<f32>(kCellHeight), g.mColor});
            }
        }
        // The fills go before the letters so that they lie underneath. Each kind is a batch of its
        // own because the shader variant has to be set before recordQuads commits the state.
        if (!backs.empty()) {
            gui.setShaderVariant(kVariantPolygon);
            recordQuads(context, backs);
        }
        if (!letters.empty()) {
            gui.setShaderVariant(kVariantTextured);
            gui.setFontTexture(font);
            recordQuads(context, letters);
        }
    }

    // Lines: one pixel high, one pixel below the row's top or through its
    // middle.
    std::vector<ScreenQuad> rules;
    for (const cQelLineInfo* l : mLines) {
        if (!isVisibleColour(l->getColor()) || l->getLength() <= 0) continue;
        const f32 x0 = static_cast<f32>(l->getX());
        const f32 y0 = static_cast<f32>(l->getY() + (l->getFlag() ? 1 : kCellHeight / 2));
        rules.push_back({x0, y0, x0 + static_cast<f32>(l->getLength()), y0 + 1.0f, 0, 0, 0, 0, l->getColor()});
    }
    if (!rules.empty()) {
        gui.setShaderVariant(kVariantPolygon);
        recordQuads(context, rules);
    }
    gui.setFontTexture(nullptr);
}

// Looks for an entry starting exactly at this cell, using the present origin, so a text added
// under another origin may not be found. Of several at one cell the first added wins.
const char* uQelTestDrawString::findText(s32 col, s32 row) const {
    const s32 x = (col + mOriginCol) * mCellWidth;
    const s32 y = (row + mOriginRow) * mCellHeight;
    for (const cQelStringInfo* t : mTexts)
        if (t->getX() == x && t->getY() == y) return t->getText();
    return nullptr;
}

// Matches any part of an entry's text and returns the first in the order added; a null text finds
// nothing.
const cQelStringInfo* uQelTestDrawString::findEntry(const char* text) const {
    for (const cQelStringInfo* t : mTexts)
        if (text && std::strstr(t->getText(), text)) return t;
    return nullptr;
}
