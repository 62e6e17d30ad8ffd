#include "engine/gui/cGUIMessageAnalyzer.h"

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIText.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"

VX_DTI_DEFINE(cGUIMessageAnalyzer, VxObject, 0);

using nGUI::MTag;

namespace {
constexpr u32 kReserve = 16;
}

MTag* cGUIMessageAnalyzer::append(u8 kind) {
    if (mFailed) return nullptr;
    sGUI* gui = sGUI::getInstance();
    // Records come 16 at a time, so the pool's lock is taken once per 16;
    // near the end of the pool, one at a time.
    if (!mpReserve && gui) mpReserve = gui->allocTagChain(kReserve);
    MTag* tag = mpReserve;
    if (tag) {
        mpReserve = tag->mpNext;
        tag->mpNext = nullptr;
        tag->mKind = kind;
    } else {
        tag = gui ? gui->allocTag(kind) : nullptr;
    }
    if (!tag) {
        mFailed = true;
        return nullptr;
    }
    if (mpCursor)
        mpCursor->mpNext = tag;
    else
        mpFirst = tag;
    mpCursor = tag;
    return tag;
}

void cGUIMessageAnalyzer::returnReserve() {
    if (sGUI* gui = sGUI::getInstance()) gui->freeTagChain(&mpReserve);
    mpReserve = nullptr;
}

void cGUIMessageAnalyzer::addChar(u32 code, rGUIFont* font) {
    if (!font) return;  // no font: the character is dropped
    const rGUIFont::Glyph* glyph = font->findGlyph(code);
    if (glyph && !font->getTexture(glyph->page())) glyph = nullptr;
    MTag* t = append(KIND_CHAR);
    if (!t) return;
    t->mpValue = glyph;
    if (glyph && !glyph->noImage()) t->mFlag |= nGUI::kTagVisible;
}

MTag* cGUIMessageAnalyzer::analyze(const char* text, u32 maxBytes) {
    mpFirst = mpCursor = nullptr;
    mFailed = false;
    if (!mpOwner || !text) return nullptr;
    rGUIFont* font = mpOwner->getFontSlotId(mpOwner->mFont);
    append(KIND_PAGE);
    append(KIND_LINE);
    if (MTag* f = append(KIND_FONT)) f->mpValue = font;
    if (MTag* s = append(KIND_SIZE)) s->mValue = 1;  // the owner's FontSize
    if (mpOwner->isTyping()) {
        if (MTag* sp = append(KIND_SPEED)) sp->mValueF = static_cast<cGUIObjText*>(mpOwner)->mTypingSpeed;
    }
    // Plain text is one page: a later page shows nothing.
    const bool shown = mPage <= 0;
    const char* p = text;
    const char* end = text;
    while (static_cast<u32>(end - text) < maxBytes && *end) ++end;
    while (shown && !mFailed && p < end) {
        // A sequence cut by the byte limit ends the text (the bytes past the
        // limit may not be there at all).
        if (nGUI::utf8Length(p) > static_cast<u32>(end - p)) break;
        u32 code = 0;
        const char* before = p;
        nGUI::decodeUtf8(&code, &p);
        if (code == '\r') {
            // CR LF is one line feed; a CR alone swallows the next byte.
            if (p < end) ++p;
            append(KIND_LINE);
        } else if (code == '\n') {
            append(KIND_LINE);
        } else if (code == '\t') {
            append(KIND_TAB);
        } else {
            addChar(code, font);
        }
        if (p == before) break;
    }
    returnReserve();
    if (mFailed) {
        if (sGUI* gui = sGUI::getInstance()) gui->freeTagChain(&mpFirst);
        mpFirst = mpCursor = nullptr;
        return nullptr;
    }
    relayout(mpFirst);
    return mpFirst;
}

void cGUIMessageAnalyzer::relayout(MTag* first) {
    if (!mpOwner || !first) return;
    measure(first);
    place(first);
}

namespace {
struct Metrics {
    f32 ascent;
    f32 descent;
    f32 height;
};

Metrics lineMetrics(const rGUIFont* font, f32 sizeW, f32 sizeH, u32 vAlign) {
    Metrics m{0.0f, 0.0f, 0.0f};
    if (!font) return m;
    const f32 v = (sizeW > 0.0f && sizeH > 0.0f && font->mFontSize) ? sizeH / static_cast<f32>(font->mFontSize) : 1.0f;
    m.ascent = font->mMaxAscent * v;
    m.descent = font->mMaxDescent * v;
    m.height = vAlign == 3 ? m.ascent + m.descent : (font->mMaxAscent + font->mMaxDescent) * v;
    return m;
}
}  // namespace

void cGUIMessageAnalyzer::measure(MTag* first) {
    const cGUIObjMessage& o = *mpOwner;
    const bool mono = (o.mMessageFlags & cGUIObjMessage::MSG_MONOSPACE) != 0;
    const f32 letter = static_cast<f32>(o.mLetterSpace);
    const u32 vAlign = o.getLetterVAlign();
    const rGUIFont* font = nullptr;
    f32 sizeW = 0.0f, sizeH = 0.0f;
    bool haveSize = false;
    MTag* line = nullptr;
    u32 runs = 0;
    Metrics cur{0, 0, 0}, largest{0, 0, 0};
    auto finishLine = [&]() {
        if (!line) return;
        if (runs) line->mWidth -= letter;
        if (largest.height > 0.0f) {
            line->mDrawWidth = largest.ascent;
            line->mBearing = largest.descent;
            line->mHeight = largest.height;
        }
    };
    auto setLineMetrics = [&]() {
        if (!line || !font || !haveSize) return;
        cur = lineMetrics(font, sizeW, sizeH, vAlign);
        line->mDrawWidth = cur.ascent;
        line->mBearing = cur.descent;
        line->mHeight = cur.height;
    };
    for (MTag* t = first; t; t = t->mpNext) {
        switch (t->mKind) {
            case KIND_FONT:
                font = static_cast<const rGUIFont*>(t->mpValue);
                setLineMetrics();
                break;
            case KIND_SIZE:
                if (t->mValue & 0xFF) {
                    t->mX = static_cast<f32>(o.mFontSize[0]);
                    t->mY = static_cast<f32>(o.mFontSize[1]);
                }
                sizeW = t->mX;
                sizeH = t->mY;
                haveSize = true;
                setLineMetrics();
                break;
            case KIND_LINE:
                finishLine();
                line = t;
                line->mWidth = line->mHeight = line->mY = line->mDrawWidth = line->mBearing = 0.0f;
                runs = 0;
                largest = Metrics{0, 0, 0};
                setLineMetrics();
                break;
            case KIND_CHAR:
            case KIND_ICON:
            case KIND_TAB: {
                const f32 lineWidth = line ? line->mWidth : 0.0f;
                const auto* glyph = t->mKind == KIND_TAB ? nullptr : static_cast<const rGUIFont::Glyph*>(t->mpValue);
                f32 advance;
                if (t->mKind == KIND_TAB) {
                    t->mX = lineWidth;
                    advance = sizeW > 0.0f ? sizeW * 2.0f : static_cast<f32>(font ? font->mFontSize : 0) * 2.0f;
                    t->mDrawWidth = 0.0f;
                    t->mHeight = sizeH;
                } else if (glyph && font) {
                    const f32 F = static_cast<f32>(font->mFontSize ? font->mFontSize : 1);
                    const bool scaled = sizeW > 0.0f && sizeH > 0.0f;
                    const f32 sx = scaled ? sizeW / F : 1.0f;
                    const f32 sy = scaled ? sizeH / F : 1.0f;
                    const f32 gw = static_cast<f32>(glyph->width());
                    if (mono) {
                        t->mBearing = scaled ? (gw * sx - sizeW) * 0.5f : (gw - F) * 0.5f;
                        advance = scaled ? sizeW : F;
                    } else {
                        t->mBearing = static_cast<f32>(glyph->overhang()) * sx;
                        advance = static_cast<f32>(glyph->advance()) * sx;
                    }
                    t->mDrawWidth = gw * sx;
                    t->mX = lineWidth - t->mBearing;
                    t->mHeight = static_cast<f32>(glyph->height()) * sy;
                    const u32 oi = glyph->offsetIndex();
                    t->mY = (font->mpOffsetTable && oi < font->mOffsetNum) ? font->mpOffsetTable[oi] * sy : 0.0f;
                } else {
                    advance = sizeW;
                    t->mDrawWidth = sizeW;
                    t->mHeight = sizeH;
                    t->mX = lineWidth;
                    t->mBearing = t->mY = 0.0f;
                }
                t->mWidth = advance;
                if (line) {
                    line->mWidth += letter + advance;
                    ++runs;
                }
                if (cur.height > largest.height) largest = cur;
                break;
            }
            default: break;
        }
    }
    finishLine();
}

void cGUIMessageAnalyzer::place(MTag* first) {
    const cGUIObjMessage& o = *mpOwner;
    const f32 lineSpace = static_cast<f32>(o.mLineSpace);
    const f32 bw = o.mSize[0];
    const f32 bh = o.mSize[1];
    const u32 hBlock = o.getLayout() & 3;  // 0 left, 1 centre, 2 right
    const u32 vBlock = (o.getLayout() >> 2) & 3;  // 0 top, 1 centre, 2 bottom
    const u32 hAlign = o.getLetterHAlign() == 3 ? 0 : o.getLetterHAlign();
    const u32 vAlign = o.getLetterVAlign();
    mWidth = mHeight = 0.0f;

    // Heights and widths of the pages.
    MTag* page = nullptr;
    f32 pageW = 0.0f, pageH = 0.0f;
    u32 lines = 0;
    auto closePage = [&]() {
        if (!page) return;
        page->mValueF = pageW;
        page->mX = pageH;
        if (pageW > mWidth) mWidth = pageW;
        if (pageH > mHeight) mHeight = pageH;
    };
    for (MTag* t = first; t; t = t->mpNext) {
        if (t->mKind == KIND_PAGE) {
            closePage();
            page = t;
            pageW = pageH = 0.0f;
            lines = 0;
        } else if (t->mKind == KIND_LINE) {
            t->mHeight += t->mY;  // the ruby area
            pageH += t->mHeight + (lines ? lineSpace : 0.0f);
            if (t->mWidth > pageW) pageW = t->mWidth;
            ++lines;
        }
    }
    closePage();

    // Positions.
    f32 top = 0.0f, lineX = 0.0f, lineY = 0.0f, prevY = 0.0f, prevH = 0.0f;
    const MTag* line = nullptr;
    bool firstLine = true;
    for (MTag* t = first; t; t = t->mpNext) {
        switch (t->mKind) {
            case KIND_PAGE: {
                const f32 h = t->mX;
                top = vBlock == 1 ? (bh - h) * 0.5f : vBlock == 2 ? bh - h : 0.0f;
                line = nullptr;
                firstLine = true;
                pageW = t->mValueF;
                break;
            }
            case KIND_LINE: {
                lineY = firstLine ? top : prevY + prevH + lineSpace;
                firstLine = false;
                const f32 B = pageW, W = t->mWidth;
                static constexpr f32 kNone = 0.0f;
                f32 x = kNone;
                if (hBlock == 1)
                    x = hAlign == 0 ? (bw - B) * 0.5f : hAlign == 1 ? (bw - W) * 0.5f : (bw + B) * 0.5f - W;
                else if (hBlock == 2)
                    x = hAlign == 0 ? bw - B : hAlign == 1 ? bw - (W + B) * 0.5f : bw - W;
                else
                    x = hAlign == 0 ? 0.0f : hAlign == 1 ? (B - W) * 0.5f : B - W;
                lineX = x;
                t->mValueF = lineX;
                t->mX = lineY;
                prevY = lineY;
                prevH = t->mHeight;
                line = t;
                break;
            }
            case KIND_CHAR:
            case KIND_ICON: {
                const f32 L = lineY, H = line ? line->mHeight : 0.0f, R = line ? line->mY : 0.0f;
                const f32 D = line ? line->mBearing : 0.0f;
                const f32 h = t->mHeight;
                const f32 voff = t->mY;
                f32 y;
                switch (vAlign) {
                    case 0: y = L + R; break;
                    case 1: y = L + R + (H - (h + R)) * 0.5f; break;
                    case 2: y = L + H - h; break;
                    default: y = L + H - h - (D - voff); break;
                }
                t->mY = y;
                t->mX = lineX + t->mX;
                break;
            }
            case KIND_TAB:
                t->mY = lineY + (line ? line->mY : 0.0f);
                t->mX = lineX + t->mX;
                break;
            default: break;
        }
    }
}
