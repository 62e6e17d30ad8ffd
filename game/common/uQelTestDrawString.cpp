#include "game/common/uQelTestDrawString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/VxErrorHandler.h"
#include "engine/core/sResource.h"
#include "engine/render/texture/rTexture.h"
#include "game/common/cQelLineInfo.h"

VX_DTI_DEFINE(uQelTestDrawString, cUnit, 0);

uQelTestDrawString::uQelTestDrawString() {
    mTexts.reserve(kTextCapacity);
    mLines.reserve(kLineCapacity);
}

uQelTestDrawString::~uQelTestDrawString() {
    clearEntries();
    if (mpFont) mpFont->release();
}

void uQelTestDrawString::setPlacement(u32 layer, s32 station, s32 originCol, s32 originRow, s32 priority) {
    mLayer = layer;
    mStation = station;
    mOriginCol = originCol;
    mOriginRow = originRow;
    mPriority = priority;
}

void uQelTestDrawString::clearEntries() {
    for (cQelStringInfo* t : mTexts) delete t;
    for (cQelLineInfo* l : mLines) delete l;
    mTexts.clear();
    mLines.clear();
    mTexts.shrink_to_fit();
    mLines.shrink_to_fit();
}

bool uQelTestDrawString::addText(s32 col, s32 row, const char* text, u32 colour, bool background, u32 backColour) {
    const bool room = mTexts.size() < kTextCapacity;
    auto* entry = new cQelStringInfo();
    const s32 x = (col + mOriginCol) * mCellWidth;
    const s32 y = (row + mOriginRow) * mCellHeight;
    if (background)
        entry->setWithBackground(x, y, text, colour, backColour);
    else
        entry->set(x, y, text, colour);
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
    if (r && !r->isKindOf(&rTexture::DTI)) {
        r->release();
        r = nullptr;
    }
    // Without its font (the content set lacks it) the screen keeps its texts
    // and draws nothing, rather than ending the program.
    if (!r) std::fprintf(stderr, "test screen: its font [%s] is not loaded; the texts are not drawn\n", kFontPath);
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

void uQelTestDrawString::layoutGlyphs(std::vector<Glyph>* out) const {
    if (!out) return;
    for (const cQelStringInfo* t : mTexts) {
        const auto* p = reinterpret_cast<const u8*>(t->getText());
        s32 x = t->getX();
        s32 y = t->getY();
        while (*p) {
            const u32 c = *p++;
            if (c == 0x0A) {
                x = t->getX();
                y += kCellHeight;
                continue;
            }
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
            g.mColor = t->getColor();
            g.mBackColor = t->getBackgroundColor();
            g.mBackground = t->hasBackground();
            out->push_back(g);
            x += width;
        }
    }
}

void uQelTestDrawString::draw(cDraw*) {
    // The glyph quads go to the renderer through the unit's draw context once
    // the text screen draws on the GPU; the lists live until here either way.
    clearEntries();
}

const char* uQelTestDrawString::findText(s32 col, s32 row) const {
    const s32 x = (col + mOriginCol) * mCellWidth;
    const s32 y = (row + mOriginRow) * mCellHeight;
    for (const cQelStringInfo* t : mTexts)
        if (t->getX() == x && t->getY() == y) return t->getText();
    return nullptr;
}

const cQelStringInfo* uQelTestDrawString::findEntry(const char* text) const {
    for (const cQelStringInfo* t : mTexts)
        if (text && std::strstr(t->getText(), text)) return t;
    return nullptr;
}
