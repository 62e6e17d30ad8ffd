// Index (its sections, in order):
//   Records
//   Reading
//   Layout

#include "engine/gui/cGUIMessageAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIText.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"

// Turns a message string with inline tags into a linked list of records (pages, lines, characters,
// fonts, sizes, colours) and gives each character a position in the text box. Reading comes first:
// readText walks the string, readTag splits off tags and handleTag appends their records, with
// stacks remembering the font, size, colours and speed to restore on a closing tag. Layout then
// runs over the finished list as measure, wrap, shrink and place, in that order. The steps share
// the list and reuse the same record fields with different meanings, so what a field holds depends
// on the record's kind and on the last step run. Running out of records sets a sticky flag, which
// makes the whole analysis fail and return null.
VX_DTI_DEFINE(cGUIMessageAnalyzer, VxObject, 0);

using nGUI::MTag;

namespace {
// Records are fetched from the GUI system in chains of this many and handed out one at a time by
// take().
constexpr u32 kStockSize = 16;
// Marks a record that closes something or falls back to an earlier state, as opposed to one that
// opens or sets it. The layout passes use it to tell the end of a ruby section from its start.
constexpr u8 R = nGUI::kTagRestore;

// Packs a four-letter name with its first letter in the lowest byte, the same way readTag builds
// its code, so that handleTag can switch on plain integers. Shorter names leave the upper bytes 0:
// "RB" becomes 0x4252.
constexpr u32 tagCode(const char (&name)[5]) {
    return static_cast<u32>(static_cast<u8>(name[0])) | static_cast<u32>(static_cast<u8>(name[1])) << 8 |
        static_cast<u32>(static_cast<u8>(name[2])) << 16 | static_cast<u32>(static_cast<u8>(name[3])) << 24;
}
constexpr u32 tagCode2(char a, char b) { return static_cast<u32>(static_cast<u8>(a)) | static_cast<u32>(b) << 8; }
constexpr u32 tagCode3(char a, char b, char c) { return tagCode2(a, b) | static_cast<u32>(static_cast<u8>(c)) << 16; }

constexpr u32 TAG_RUBY = tagCode("RUBY");
constexpr u32 TAG_RB = tagCode2('R', 'B');
constexpr u32 TAG_RT = tagCode2('R', 'T');
constexpr u32 TAG_WW = tagCode2('W', 'W');
constexpr u32 TAG_WWNH = tagCode("WWNH");
constexpr u32 TAG_COL = tagCode3('C', 'O', 'L');
constexpr u32 TAG_RGB = tagCode3('R', 'G', 'B');
constexpr u32 TAG_SIZE = tagCode("SIZE");
constexpr u32 TAG_FONT = tagCode("FONT");
constexpr u32 TAG_SPD = tagCode3('S', 'P', 'D');
constexpr u32 TAG_TIME = tagCode("TIME");
constexpr u32 TAG_STAY = tagCode("STAY");
constexpr u32 TAG_DISP = tagCode("DISP");
constexpr u32 TAG_PAGE = tagCode("PAGE");
constexpr u32 TAG_CNTR = tagCode("CNTR");
constexpr u32 TAG_LEFT = tagCode("LEFT");
constexpr u32 TAG_RGHT = tagCode("RGHT");
constexpr u32 TAG_ICON = tagCode("ICON");
constexpr u32 TAG_SPKR = tagCode("SPKR");
constexpr u32 TAG_LSNR = tagCode("LSNR");
constexpr u32 TAG_ANIM = tagCode("ANIM");
// Pins the byte order of the packing: 'S' is 0x53 and must end up lowest, 'E' is 0x45 and must end
// up highest.
static_assert(TAG_SIZE == 0x455A4953);

bool guiMessageAnalyzerIsRestore(const MTag* t) { return (t->mFlag & R) != 0; }
// mpValue is untyped and its meaning follows the record's kind: a font on font records (and on
// break records once measured), a glyph or null on character and icon records. Calling the wrong
// one of these two helpers for a kind reinterprets the pointer.
const rGUIFont* fontOf(const MTag* t) { return static_cast<const rGUIFont*>(t->mpValue); }
const rGUIFont::Glyph* guiMessageAnalyzerGlyphOf(const MTag* t) {
    return static_cast<const rGUIFont::Glyph*>(t->mpValue);
}

// Hexadecimal colour: `digits` digits, each pair a byte from the low end.
u32 parseHex(const char* p, u32 digits) {
    // The first pair of digits lands in the lowest byte, so "FF8000" gives 0x000080FF. A pair cut
    // off halfway is dropped whole: "FF8" gives 0xFF. A character that is no hexadecimal digit is
    // not rejected; its low four bits are used.
    u32 value = 0;
    for (u32 i = 0; i < digits; i += 2) {
        u32 byte = 0;
        for (u32 k = 0; k < 2; ++k) {
            const char c = p[i + k];
            if (c == '\0') return value;  // missing digits stay 0
            const u32 lower = static_cast<u32>(static_cast<u8>(c)) | 0x20u;
            const u32 d = lower >= 'a' ? lower - 0x57u : static_cast<u32>(static_cast<u8>(c)) - 0x30u;
            byte = byte * 16 + (d & 0xF);
        }
        // i counts digits, two to a byte, so 4 * i is the bit position: 0, 8, 16, 24.
        value |= byte << (4 * i);
    }
    return value;
}

s32 parseInt(const char* p) {
    // Text without a leading number gives 0. The clamp matters where long is wider than 32 bits;
    // there a value such as 99999999999 becomes 0x7FFFFFFF instead of being truncated to unrelated
    // bits.
    const long v = std::strtol(p, nullptr, 10);
    return static_cast<s32>(std::clamp<long>(v, -0x7FFFFFFFL - 1, 0x7FFFFFFFL));
}

// Vertical measures of a font at the current size. measure() keeps one for the font in force and
// one for the largest values met on the line.
struct Metrics {
    f32 ascent = 0.0f;
    f32 descent = 0.0f;
    f32 height = 0.0f;
};
}  // namespace

// The text between the read position and the end (the byte limit or the
// terminator, whichever comes first).
struct cGUIMessageAnalyzer::Cursor {
    const char* p;
    const char* end;
    // The next character, or false at the end or at a sequence the limit cuts.
    bool next(u32* code) {
        if (p >= end) return false;
        // The length is checked before decoding because the byte limit may fall inside a
        // multi-byte sequence; decoding it would read past end. Moving p to end makes later calls
        // fail too.
        if (nGUI::utf8Length(p) > static_cast<u32>(end - p)) {
            p = end;
            return false;
        }
        nGUI::decodeUtf8(code, &p);
        return *code != 0;
    }
    // Tests against end first, so looking ahead at the last bytes of the text gives false rather
    // than reading beyond them.
    bool peek(char c, u32 at = 0) const { return p + at < end && p[at] == c; }
};

// Copies what the layout needs from the owner into mSettings, so the later passes work the same
// for both kinds of owner. With a null owner the settings keep their defaults and analyze()
// refuses to run. The cast to the text class relies on isTyping() being true for no other class.
cGUIMessageAnalyzer::cGUIMessageAnalyzer(cGUIObjMessage* owner, s32 page) : mpOwner(owner), mPage(page) {
    if (owner) {
        mSettings.mFontSize[0] = owner->mFontSize[0];
        mSettings.mFontSize[1] = owner->mFontSize[1];
        mSettings.mBox[0] = owner->mSize[0];
        mSettings.mBox[1] = owner->mSize[1];
        mSettings.mTextFlags = owner->mMessageFlags;
        mSettings.mLayout = owner->mMessageAttr;
        mSettings.mLineSpace = owner->mLineSpace;
        mSettings.mLetterSpace = owner->mLetterSpace;
        mSettings.mTyping = owner->isTyping();
        if (mSettings.mTyping) mSettings.mTypingSpeed = static_cast<cGUIObjText*>(owner)->mTypingSpeed;
        mOwnerFont = owner->mFont;
    }
    startMode();
}

// The same for an instance as owner. The fields have other names there, but fill the same
// settings.
cGUIMessageAnalyzer::cGUIMessageAnalyzer(cGUIInstMessage* owner, s32 page) : mpInstOwner(owner), mPage(page) {
    if (owner) {
        mSettings.mFontSize[0] = owner->mFontSize[0];
        mSettings.mFontSize[1] = owner->mFontSize[1];
        mSettings.mBox[0] = owner->mBoxSize[0];
        mSettings.mBox[1] = owner->mBoxSize[1];
        mSettings.mTextFlags = owner->mTextFlags;
        mSettings.mLayout = owner->mLayout;
        mSettings.mLineSpace = owner->mLineSpace;
        mSettings.mLetterSpace = owner->mLetterSpace;
        mSettings.mTyping = owner->isTyping();
        if (mSettings.mTyping) mSettings.mTypingSpeed = static_cast<cGUIInstText*>(owner)->mTypingSpeed;
        mOwnerFont = owner->mFont;
    }
    startMode();
}

void cGUIMessageAnalyzer::startMode() {
    if (mSettings.mTyping) mMode |= MODE_TYPING;
    // A negative page asks for the whole text. Page 0 or higher selects page mode, where readTag
    // counts the page tags and lets through the characters of that one page.
    if (mPage < 0) {
        mPage = 0;
    } else {
        mMode |= MODE_PAGE;
    }
}

// Returns the unused records and whatever is left on the stacks, for instance after a tag that was
// not closed. The list at mpHead is not released here, because analyze() has handed it to the
// caller, who still uses it after the analyzer is gone.
cGUIMessageAnalyzer::~cGUIMessageAnalyzer() {
    if (sGUI* gui = sGUI::getInstance()) {
        for (MTag** chain : {&mpStock, &mpFontStack, &mpSizeStack, &mpColorStack, &mpRgbStack, &mpSpeedStack})
            gui->freeTagChain(chain);
    }
}

// Hook for tags that handleTag does not know; a derived class can override it. The base ignores
// them, and handleTag does not look at the result.
bool cGUIMessageAnalyzer::analyzeTag(u32, const char*, bool) { return false; }

// ---- Records ----

MTag* cGUIMessageAnalyzer::take() {
    // Once an allocation has failed, no further one is tried. Callers may therefore carry on after
    // a null and have the failure picked up once, at the end of reading or wrapping.
    if (mFlag & FLAG_EXHAUSTED) return nullptr;
    if (!mpStock) {
        sGUI* gui = sGUI::getInstance();
        mpStock = gui ? gui->allocTagChain(kStockSize) : nullptr;
        if (!mpStock) {
            mFlag |= FLAG_EXHAUSTED;
            return nullptr;
        }
    }
    MTag* t = mpStock;
    mpStock = t->mpNext;
    // Records come back from the stacks with old contents, so they are cleared on the way out.
    // This also nulls mpNext, which append() relies on to keep the list terminated.
    std::memset(static_cast<void*>(t), 0, sizeof(MTag));
    return t;
}

void cGUIMessageAnalyzer::giveBack(MTag* tag) {
    tag->mpNext = mpStock;
    mpStock = tag;
}

MTag* cGUIMessageAnalyzer::append(u8 kind, u8 flag) {
    MTag* t = take();
    if (!t) return nullptr;
    t->mKind = kind;
    t->mFlag = flag;
    (mpCursor ? mpCursor->mpNext : mpHead) = t;
    mpCursor = t;
    return t;
}

// Links a record in behind at, which must be in the list. If at was the tail, the cursor moves
// along; otherwise the next append() would cut the new record off.
MTag* cGUIMessageAnalyzer::insertAfter(MTag* at, u8 kind) {
    MTag* t = take();
    if (!t) return nullptr;
    t->mKind = kind;
    t->mpNext = at->mpNext;
    at->mpNext = t;
    if (mpCursor == at) mpCursor = t;
    return t;
}

// Puts a saved state on one of the stacks. Stack records come from the same stock as list records
// but are not part of the list; callers append a separate record with the same values.
bool cGUIMessageAnalyzer::push(MTag** stack, u8 kind, u32 value, const void* pointer, f32 x, f32 y) {
    MTag* t = take();
    if (!t) return false;
    t->mKind = kind;
    t->mValue = value;
    t->mpValue = pointer;
    t->mX = x;
    t->mY = y;
    t->mpNext = *stack;
    *stack = t;
    return true;
}

// Drops the top state and returns the one now in force, or null when the stack is empty. With
// keepLast the bottom entry stays, so surplus closing tags fall back to the message's own font,
// size or speed instead of emptying the stack.
const MTag* cGUIMessageAnalyzer::pop(MTag** stack, bool keepLast) {
    MTag* top = *stack;
    if (top && !(keepLast && !top->mpNext)) {
        *stack = top->mpNext;
        giveBack(top);
    }
    return *stack;
}

void cGUIMessageAnalyzer::freeList() {
    if (sGUI* gui = sGUI::getInstance()) gui->freeTagChain(&mpHead);
    // The cursor and the line pointer point into the list, so they have to go with it.
    mpHead = mpCursor = mpLine = nullptr;
}

rGUIFont* cGUIMessageAnalyzer::resolveFont(u32 n) const {
    if (mpInstOwner) return mpInstOwner->findFont(n);
    return mpOwner ? mpOwner->getFontSlotId(n) : nullptr;
}

// Gives the glyph only if it can be drawn now: its texture page must exist and, in a dynamic font,
// the glyph must be cached. Null is a normal result; the character is kept and laid out as a blank
// cell of the current size.
const void* cGUIMessageAnalyzer::usableGlyph(rGUIFont* font, u32 code) const {
    const rGUIFont::Glyph* g = font ? font->findGlyph(code) : nullptr;
    if (g && (!font->getTexture(g->page()) || (font->isDynamic() && !g->cached()))) g = nullptr;
    // Not usable: the GUI system's glyph query declines in this system.
    return g;
}

void cGUIMessageAnalyzer::appendFont(const MTag* top) {
    if (MTag* f = append(KIND_FONT)) f->mpValue = top ? top->mpValue : nullptr;
}

void cGUIMessageAnalyzer::appendSize(const MTag* top, u8 flag) {
    // The flag tells measure() that this size ends a ruby text's size and must be applied even
    // though the ruby text is still open.
    MTag* s = append(KIND_SIZE, flag);
    if (!s || !top) return;
    s->mValue = top->mValue;
    s->mX = top->mX;
    s->mY = top->mY;
}

// ---- Reading ----

void cGUIMessageAnalyzer::start() {
    // The list begins with a page and a line, because the passes store widths and heights in those
    // records and the font and size that follow need a line to write their metrics to.
    append(KIND_PAGE);
    mpLine = append(KIND_LINE);
    rGUIFont* font = resolveFont(mOwnerFont);
    if (push(&mpFontStack, KIND_FONT, 0, font)) appendFont(mpFontStack);
    const f32 w = static_cast<f32>(mSettings.mFontSize[0]);
    const f32 h = static_cast<f32>(mSettings.mFontSize[1]);
    // The value 1 marks the message's own size. measure() then takes width and height from
    // mSettings on each pass, whereas a size set by a tag has 0 here and keeps its own numbers.
    if (push(&mpSizeStack, KIND_SIZE, 1, nullptr, w, h)) appendSize(mpSizeStack, 0);
    if ((mMode & MODE_TYPING) && push(&mpSpeedStack, KIND_SPEED, 0)) {
        mpSpeedStack->mValueF = mSettings.mTypingSpeed;
        if (MTag* speed = append(KIND_SPEED)) speed->mValueF = mSettings.mTypingSpeed;
    }
    mLetterSpace = static_cast<f32>(mSettings.mLetterSpace);
}

void cGUIMessageAnalyzer::addChar(u32 code, u8 kind) {
    const MTag* top = mpFontStack;
    rGUIFont* font = top ? static_cast<rGUIFont*>(const_cast<void*>(top->mpValue)) : nullptr;
    if (!font) return;  // no font: the character is dropped
    const void* glyph = usableGlyph(font, code);
    MTag* t = append(kind);
    if (!t) return;
    t->mpValue = glyph;
    // Drawing is decided here: a missing glyph, or one without an image such as a space may be,
    // takes up room but does not get the visible flag.
    if (glyph && !static_cast<const rGUIFont::Glyph*>(glyph)->noImage()) t->mFlag |= nGUI::kTagVisible;
}

MTag* cGUIMessageAnalyzer::analyze(const char* text, u32 maxBytes) {
    // An analyzer that still holds a list is refused, since append() would continue the old list.
    if (!hasOwner() || !text || mpHead) return nullptr;
    start();
    const char* end = text;
    while (static_cast<u32>(end - text) < maxBytes && *end) ++end;
    mPageCount = 0;
    // In page mode with a page above 0, reading starts hidden and is switched on by the page tag
    // that opens the wanted page.
    mShowing = !(mMode & MODE_PAGE) || mPage == 0;
    if (!(mFlag & FLAG_EXHAUSTED)) readText(text, end);
    if ((mFlag & FLAG_EXHAUSTED) || !layout()) {
        freeList();
        return nullptr;
    }
    return mpHead;
}

void cGUIMessageAnalyzer::readText(const char* text, const char* end) {
    const bool tags = (mSettings.mTextFlags & 8) != 0;
    Cursor in{text, end};
    u32 code = 0;
    while (!mEnd && !(mFlag & FLAG_EXHAUSTED) && in.next(&code)) {
        // On hidden pages everything but '<' is skipped. Tags must still be read there, to count
        // pages and to keep the font, size, colour and speed stacks up to date.
        if (!mShowing && code != '<') continue;
        switch (code) {
            case '\t': append(KIND_TAB); break;
            case '\r':
                if (in.p < in.end) ++in.p;  // the LF of a CR LF pair (or any byte)
                [[fallthrough]];
            case '\n':
                // A page tag in typing mode sets this bit. The first line break met after it is
                // consumed, so that the new page does not open with an empty line.
                if (mMode & MODE_SWALLOW_LF)
                    mMode &= ~MODE_SWALLOW_LF;
                else if (MTag* line = append(KIND_LINE))
                    mpLine = line;
                break;
            case '&':
                // With tags enabled, "&<;" and "&>;" stand for the literal characters. The '&' is
                // already consumed, so p is at the bracket and two more bytes are skipped. Any
                // other '&' is ordinary text.
                if (tags && (in.peek('<') || in.peek('>')) && in.peek(';', 1)) {
                    addChar(static_cast<u8>(*in.p), KIND_CHAR);
                    in.p += 2;
                } else {
                    addChar('&', KIND_CHAR);
                }
                break;
            case '<':
                if (!tags) {
                    if (mShowing) addChar('<', KIND_CHAR);
                } else if (!readTag(&in)) {
                    mEnd = true;  // a tag that never closes ends the text
                }
                break;
            default:
                // Remaining control characters leave no record.
                if (code >= 32) addChar(code, KIND_CHAR);
                break;
        }
    }
}

// Reads one tag, with the '<' already consumed, and runs it. Returns false when the text ends
// before the tag does, on which readText stops. A '/' in front makes it a closing tag.
bool cGUIMessageAnalyzer::readTag(Cursor* in) {
    const bool closing = in->peek('/');
    if (closing) ++in->p;
    u32 code = 0;
    u32 length = 0;
    bool cut = false;
    for (;;) {
        if (in->p >= in->end) return false;
        const char c = *in->p;
        if (c == '>' || c == ' ') break;
        ++in->p;
        // For "<COLOR>" the code is built from "COLO", the 'R' is dropped and the '>' is read as
        // an ordinary character.
        if (length == 4) {
            cut = true;  // a fifth character is dropped; the rest is text
            break;
        }
        code |= static_cast<u32>(static_cast<u8>(c)) << (8 * length++);
    }
    char param[kParamSize] = {};
    if (!cut && *in->p == ' ') {
        ++in->p;
        u32 n = 0;
        while (in->p < in->end && *in->p != '>') {
            // One byte is held back so that the zero-filled buffer stays terminated. Longer
            // parameters are cut, but the cursor still runs on to the '>'.
            if (n + 1 < kParamSize) param[n++] = *in->p;
            ++in->p;
        }
        if (in->p >= in->end) return false;
    }
    if (!cut) ++in->p;  // the '>'

    if (code == TAG_PAGE && (mMode & MODE_PAGE)) {
        // In page mode a page tag is a separator and leaves no record. With mPage 1, the first tag
        // raises the count to 1 and turns showing on; the second raises it to 2 and ends the
        // reading. The line break directly behind the tag belongs to it and is skipped.
        ++mPageCount;
        if (in->peek('\r'))
            in->p += in->peek('\n', 1) ? 2 : 1;
        else if (in->peek('\n'))
            ++in->p;
        if (mPageCount > static_cast<u32>(mPage))
            mEnd = true;
        else
            mShowing = mPageCount == static_cast<u32>(mPage);
        return true;
    }
    // These four change state that outlasts a page. Running them on hidden pages means that a
    // colour opened on page 0 and not closed is still in force on page 1.
    if (mShowing || code == TAG_SPD || code == TAG_COL || code == TAG_SIZE || code == TAG_FONT)
        handleTag(code, param, closing);
    return true;
}

// Adds one of the brace groups of the parameter as text: for "{he}{she}", select 0 or 1 gives "he"
// and 2 gives "she". Above 2, or if the group does not exist, nothing is added. The characters go
// straight to addChar, so tags or escapes inside a group are not interpreted.
void cGUIMessageAnalyzer::addAlternative(const char* param, u32 select) {
    if (select > 2) return;
    const char* p = param;
    for (u32 skip = select == 2 ? 1 : 0;; --skip) {
        p = std::strchr(p, '{');
        if (!p) return;
        ++p;
        if (skip == 0) break;
        p = std::strchr(p, '}');
        if (!p) return;
    }
    const char* close = std::strchr(p, '}');
    // A group without its closing brace runs to the end of the parameter.
    Cursor in{p, close ? close : p + std::strlen(p)};
    u32 code = 0;
    while (!(mFlag & FLAG_EXHAUSTED) && in.next(&code)) addChar(code, KIND_CHAR);
}

void cGUIMessageAnalyzer::handleTag(u32 code, const char* param, bool closing) {
    const bool typing = (mMode & MODE_TYPING) != 0;
    sGUI* gui = sGUI::getInstance();
    switch (code) {
        case TAG_RUBY:
            if (!closing) {
                if (MTag* t = append(KIND_RUBY)) t->mValueF = static_cast<f32>(parseInt(param));
                // mRubyState is 0 outside ruby, 1 inside a ruby group, 2 inside its base and 3
                // inside its text. Opening tags that do not fit the state are ignored, so base and
                // text cannot be nested in each other.
                mRubyState = 1;
            } else if (mRubyState == 1) {
                append(KIND_RUBY, R);
                mRubyState = 0;
            }
            break;
        case TAG_RB:
            if (!closing && mRubyState == 1) {
                append(KIND_RUBY_BASE);
                mRubyState = 2;
            } else if (closing && mRubyState == 2) {
                append(KIND_RUBY_BASE, R);
                mRubyState = 1;
            }
            break;
        case TAG_RT: {
            rGUIFont* rubyFont = gui ? static_cast<rGUIFont*>(gui->getRubyFont()) : nullptr;
            if (rubyFont && !rubyFont->isKindOf(&rGUIFont::DTI)) rubyFont = nullptr;
            if (!closing && mRubyState == 1) {
                // The text marker has to precede the font and the size: measure() must already be
                // in ruby text when it meets them, or it would apply them to the line's metrics.
                // The size goes in as 0 and is filled from the ruby group during measuring.
                append(KIND_RUBY_TEXT);
                mRubyState = 3;
                if (rubyFont && push(&mpFontStack, KIND_FONT, 0, rubyFont)) appendFont(mpFontStack);
                if (push(&mpSizeStack, KIND_SIZE, 0)) appendSize(mpSizeStack, 0);
            } else if (closing) {
                if (mRubyState == 3) {
                    // Closing restores in the order font, size, marker. measure() recomputes the
                    // line metrics at the restored size, by which time the base font must be back
                    // in place.
                    if (rubyFont) appendFont(pop(&mpFontStack, true));
                    appendSize(pop(&mpSizeStack, true), R);
                    append(KIND_RUBY_TEXT, R);
                }
                mRubyState = 1;
            }
            break;
        }
        case TAG_WW:
        case TAG_WWNH:
            // A place where the line may be broken. The value 1 asks for a hyphen if the break is
            // used; with 0 the line just ends there.
            if (MTag* t = append(KIND_BREAK)) t->mValue = code == TAG_WW ? 1 : 0;
            break;
        case TAG_COL:
        case TAG_RGB: {
            const bool col = code == TAG_COL;
            MTag** stack = col ? &mpColorStack : &mpRgbStack;
            const u8 kind = col ? KIND_COLOR : KIND_RGB;
            if (!closing) {
                const u32 value = parseHex(param, col ? 8 : 6);
                if (push(stack, kind, value))
                    if (MTag* t = append(kind)) t->mValue = value;
            } else {
                // Colours have no default entry on their stack. When the last one is closed the
                // record carries the restore flag and value 0 instead of a colour.
                const MTag* top = pop(stack, false);
                if (MTag* t = append(kind, top ? 0 : R)) t->mValue = top ? top->mValue : 0;
            }
            break;
        }
        case TAG_SIZE:
            if (!closing) {
                const MTag* cur = mpSizeStack;
                const f32 n = static_cast<f32>(parseInt(param));
                // Inside ruby the parameter is ignored and the current size is pushed again, so
                // that the closing tag still has an entry to remove.
                const bool again = mRubyState != 0 && cur;
                if (push(&mpSizeStack, KIND_SIZE, again ? cur->mValue : 0, nullptr, again ? cur->mX : n,
                         again ? cur->mY : n))
                    appendSize(mpSizeStack, 0);
            } else {
                appendSize(pop(&mpSizeStack, true), R);
            }
            break;
        case TAG_FONT:
            if (!closing) {
                const s32 n = parseInt(param);
                rGUIFont* font = n >= 0 ? resolveFont(static_cast<u32>(n)) : nullptr;
                if (font && push(&mpFontStack, KIND_FONT, 0, font)) appendFont(mpFontStack);
            } else {
                appendFont(pop(&mpFontStack, true));
            }
            break;
        case TAG_SPD:
            if (!typing) break;
            if (!closing) {
                const f32 speed = std::strtof(param, nullptr);
                if (push(&mpSpeedStack, KIND_SPEED, 0)) {
                    mpSpeedStack->mValueF = speed;
                    if (MTag* t = append(KIND_SPEED)) t->mValueF = speed;
                }
            } else {
                const MTag* top = pop(&mpSpeedStack, true);
                if (MTag* t = append(KIND_SPEED)) t->mValue = top ? top->mValue : 0;
            }
            break;
        case TAG_TIME:
        case TAG_DISP:
            if (typing)
                if (MTag* t = append(code == TAG_TIME ? KIND_WAIT : KIND_DISP))
                    t->mValue = static_cast<u32>(std::max(parseInt(param), 0));
            break;
        case TAG_STAY:
            if (typing) append(KIND_STAY);
            break;
        case TAG_PAGE:
            if (!typing) break;
            // Reached only when the whole text is read, since readTag handles page tags itself in
            // page mode. The new page repeats the line, font, size, colour and speed in force, so
            // that its records start from a complete state.
            append(KIND_PAGE);
            mMode |= MODE_SWALLOW_LF;
            if (MTag* line = append(KIND_LINE)) mpLine = line;
            appendFont(mpFontStack);
            appendSize(mpSizeStack, 0);
            if (MTag* t = append(KIND_COLOR, mpColorStack ? 0 : R)) t->mValue = mpColorStack ? mpColorStack->mValue : 0;
            if (MTag* t = append(KIND_SPEED)) {
                if (mpSpeedStack)
                    t->mValue = mpSpeedStack->mValue;
                else
                    t->mValueF = mSettings.mTypingSpeed;
            }
            break;
        case TAG_CNTR:
        case TAG_LEFT:
        case TAG_RGHT: {
            const u8 kind = code == TAG_CNTR ? KIND_ALIGN_CENTER
                : code == TAG_LEFT           ? KIND_ALIGN_LEFT
                                             : KIND_ALIGN_RIGHT;
            // The alignment has to stand before the line's characters, because place() positions
            // them as it passes. For "AB<CNTR>" the record is therefore inserted behind the line
            // record, ahead of A. With two alignment tags on a line the later one is inserted in
            // front, so the earlier tag is applied last and decides.
            if (!mpCursor || mpCursor->mKind == KIND_LINE || !mpLine)
                append(kind);
            else
                insertAfter(mpLine, kind);
            break;
        }
        case TAG_ICON: {
            const s32 value = gui ? gui->lookupValue(param, nullptr) : -1;
            rGUIFont* iconFont = gui ? static_cast<rGUIFont*>(gui->getIconFont()) : nullptr;
            if (!iconFont || !iconFont->isKindOf(&rGUIFont::DTI)) break;
            // The icon font is pushed for a single glyph and removed at once. The text font is
            // then written to the list again, so that the following characters are measured with
            // it.
            if (!push(&mpFontStack, KIND_FONT, 0, iconFont)) break;
            appendFont(mpFontStack);
            addChar(static_cast<u32>(value), KIND_ICON);
            appendFont(pop(&mpFontStack, false));
            break;
        }
        case TAG_SPKR: addAlternative(param, mSpeakerSelect); break;
        case TAG_LSNR: addAlternative(param, mListenerSelect); break;
        // Accepted without effect, and not passed on to analyzeTag.
        case TAG_ANIM: break;
        default: analyzeTag(code, param, closing); break;
    }
}

// ---- Layout ----

bool cGUIMessageAnalyzer::rubySpaceOn() const {
    if (!(mSettings.mTextFlags & 4)) return false;
    sGUI* gui = sGUI::getInstance();
    const u32 language = gui ? gui->getLanguage(0) : 0;
    // The mask has one bit per language: language 3 is on when bit 3 (0x8) is set. The test
    // against 32 keeps the shift within the width of the mask.
    return gui && language < 32 && (gui->mEnableRubySpace >> language & 1);
}

// Lays out a finished list again. The analyzer holds the list for the duration of the call; on
// failure the records are freed and first must not be used any more.
MTag* cGUIMessageAnalyzer::relayout(MTag* first) {
    if (!first) return nullptr;
    mpHead = first;
    mpCursor = nullptr;
    // shrink() scales the letter space down, so it has to start from the setting again.
    mLetterSpace = static_cast<f32>(mSettings.mLetterSpace);
    mRubyState = 0;
    if (!layout()) {
        freeList();
        return nullptr;
    }
    MTag* head = mpHead;
    mpHead = nullptr;  // the owner's again
    return head;
}

// Wrapping comes before shrinking, so that only lines still too wide afterwards are squeezed.
// place() must be last and run once per measuring: it turns line-relative positions into final
// ones, and a second run would add the offsets twice. False means that records ran out.
bool cGUIMessageAnalyzer::layout() {
    mFlag &= ~FLAG_OVERFLOW;
    measure();
    // Two bits of the layout word: 0 leaves lines alone, any other value wraps, and 2 also looks
    // for preferred wrap points.
    const u32 autoWrap = (mSettings.mLayout >> 18) & 3;
    if (autoWrap && (mFlag & FLAG_OVERFLOW)) {
        wrap();
        if (mFlag & FLAG_EXHAUSTED) return false;
    }
    if ((mSettings.mTextFlags & 1) && (mFlag & FLAG_OVERFLOW)) shrink();
    place();
    return true;
}

// Walks the list and sets sizes and line-relative positions. On a line record mWidth is the text
// width, mHeight the height, mDrawWidth the ascent, mBearing the descent and mY the room for ruby.
// On a character mX is relative to the line's start and mY is the glyph's vertical offset, until
// place() replaces both. Everything is recomputed, so the pass can be repeated after lines are
// inserted.
void cGUIMessageAnalyzer::measure() {
    const bool mono = (mSettings.mTextFlags & 2) != 0;
    const u32 vAlign = (mSettings.mLayout >> 10) & 3;
    const f32 box = mSettings.mBox[0];
    sGUI* gui = sGUI::getInstance();
    const f32 rubyLineSpace = gui ? static_cast<f32>(gui->mRubyLineSpace) : 0.0f;
    const f32 rubyRatio = gui ? gui->mRubyRatio : 0.5f;
    // The room set aside on each line for ruby even if it has none. With font height 24, ratio 0.5
    // and ruby line space 2 this is 14; taller ruby text found below raises it.
    if (rubySpaceOn()) mRubyReserve = static_cast<f32>(mSettings.mFontSize[1]) * rubyRatio + rubyLineSpace;

    const rGUIFont* font = nullptr;
    f32 sizeW = 0.0f, sizeH = 0.0f;
    bool haveSize = false;
    u32 ruby = 0;
    const MTag* openRuby = nullptr;
    MTag* line = nullptr;
    u32 runs = 0;
    Metrics cur, largest;
    auto setMetrics = [&]() {
        if (!font || !haveSize) return;
        const f32 F = static_cast<f32>(font->mFontSize);
        // Scales from the font's native size to the requested height: size 24 in a font of 32
        // gives 0.75. Without a usable size the font is taken at its native scale.
        const f32 v = (sizeW > 0.0f && sizeH > 0.0f && F > 0.0f) ? sizeH / F : 1.0f;
        cur.ascent = font->mMaxAscent * v;
        cur.descent = font->mMaxDescent * v;
        cur.height = vAlign == 3 ? cur.ascent + cur.descent : (font->mMaxAscent + font->mMaxDescent) * v;
        if (!line) return;
        line->mDrawWidth = cur.ascent;
        line->mBearing = cur.descent;
        line->mHeight = cur.height;
    };
    auto finishLine = [&]() {
        if (!line) return;
        // Each run added the letter space, including the last one. Three characters of 10 with
        // letter space 2 add up to 36, and the line is 34 wide.
        if (runs) line->mWidth -= mLetterSpace;
        // A line without characters has no largest values and keeps the metrics of the font in
        // force, so empty lines still have a height.
        if (largest.height > 0.0f) {
            line->mDrawWidth = largest.ascent;
            line->mBearing = largest.descent;
            line->mHeight = largest.height;
        }
        // Half a unit of tolerance keeps rounding from causing a wrap: in a box of 100 a width of
        // 100.4 fits. A box width of 0 or less means no limit.
        if (box > 0.0f && line->mWidth - box > 0.5f) mFlag |= FLAG_OVERFLOW;
    };
    for (MTag* t = mpHead; t; t = t->mpNext) {
        switch (t->mKind) {
            case KIND_FONT:
                font = fontOf(t);
                // A ruby font must not change the metrics of the line it stands over.
                if (ruby != 3) setMetrics();
                break;
            case KIND_SIZE:
                if (ruby != 3 || guiMessageAnalyzerIsRestore(t)) {
                    if (t->mValue & 0xFF) {
                        t->mX = static_cast<f32>(mSettings.mFontSize[0]);
                        t->mY = static_cast<f32>(mSettings.mFontSize[1]);
                    }
                    sizeW = t->mX;
                    sizeH = t->mY;
                    haveSize = true;
                    setMetrics();
                } else {
                    // Ruby text takes the size worked out at the opening ruby record, whatever
                    // size was pushed for it.
                    t->mX = openRuby ? openRuby->mX : 0.0f;
                    t->mY = openRuby ? openRuby->mY : 0.0f;
                    sizeW = t->mX;
                    sizeH = t->mY;
                    haveSize = true;
                }
                break;
            case KIND_LINE:
                // The sums of the previous line must be closed before line moves on. The final
                // line has no successor and is closed after the loop.
                finishLine();
                line = t;
                t->mWidth = t->mHeight = t->mY = t->mDrawWidth = t->mBearing = 0.0f;
                runs = 0;
                largest = Metrics{};
                setMetrics();
                break;
            case KIND_CHAR:
            case KIND_ICON:
            case KIND_TAB: {
                const f32 lineWidth = line ? line->mWidth : 0.0f;
                const rGUIFont::Glyph* glyph = t->mKind == KIND_TAB ? nullptr : guiMessageAnalyzerGlyphOf(t);
                f32 advance = 0.0f;
                t->mBearing = 0.0f;
                t->mY = 0.0f;
                if (t->mKind == KIND_TAB) {
                    t->mX = lineWidth;
                    // Without a character width, twice the font's size.
                    advance = sizeW > 0.0f ? sizeW * 2.0f : static_cast<f32>(font ? font->mFontSize : 0) * 2.0f;
                    t->mDrawWidth = 0.0f;
                    t->mHeight = sizeH;
                } else if (glyph) {
                    const f32 F = static_cast<f32>(font && font->mFontSize ? font->mFontSize : 1);
                    const bool scaled = sizeW > 0.0f && sizeH > 0.0f;
                    const f32 sx = scaled ? sizeW / F : 1.0f;
                    const f32 sy = scaled ? sizeH / F : 1.0f;
                    const f32 gw = static_cast<f32>(glyph->width());
                    if (mono) {
                        // In the fixed-width mode the glyph is centred in a cell of the full size.
                        // A 12 wide glyph in a cell of 20 gets a bearing of -4 and so starts 4 to
                        // the right, with the advance still 20.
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
                    t->mY =
                        (font && font->mpOffsetTable && oi < font->mOffsetNum) ? font->mpOffsetTable[oi] * sy : 0.0f;
                } else {
                    // No usable glyph: the character is a blank of the current size.
                    advance = sizeW;
                    t->mDrawWidth = sizeW;
                    t->mHeight = sizeH;
                    t->mX = lineWidth;
                }
                t->mWidth = advance;
                if (ruby == 3) {
                    // Ruby text does not widen the line; it raises the room needed above it. Its x
                    // is set later by spreadRuby.
                    const f32 h = rubyLineSpace + t->mHeight;
                    if (line && h > line->mY) line->mY = h;
                    if (h > mRubyReserve) mRubyReserve = h;
                } else if (line) {
                    line->mWidth += mLetterSpace + advance;
                    ++runs;
                }
                largest.ascent = std::max(largest.ascent, cur.ascent);
                largest.descent = std::max(largest.descent, cur.descent);
                largest.height = std::max(largest.height, cur.height);
                break;
            }
            case KIND_BREAK:
                // Keeps the font in force here, from which wrapLine takes the hyphen if it breaks
                // at this record.
                t->mpValue = font;
                t->mX = sizeW;
                t->mY = sizeH;
                break;
            case KIND_RUBY:
                if (!guiMessageAnalyzerIsRestore(t)) {
                    ruby = 1;
                    const f32 n = t->mValueF;
                    // A number in the ruby tag is the size itself; 0 or no number takes the ratio
                    // of the current size, such as 12 for size 24 and ratio 0.5.
                    t->mX = n != 0.0f ? n : sizeW * rubyRatio;
                    t->mY = n != 0.0f ? n : sizeH * rubyRatio;
                    openRuby = t;
                } else {
                    ruby = 0;
                    openRuby = nullptr;
                }
                break;
            case KIND_RUBY_BASE: ruby = guiMessageAnalyzerIsRestore(t) ? 1 : 2; break;
            case KIND_RUBY_TEXT: ruby = guiMessageAnalyzerIsRestore(t) ? 1 : 3; break;
            default: break;
        }
    }
    finishLine();
}

// Splits one line at a time. After a split everything is measured again, and the loop goes on to
// the inserted line, which may be split in turn. The overflow flag is cleared before measuring, so
// afterwards it tells whether some line is still too wide.
void cGUIMessageAnalyzer::wrap() {
    const f32 box = mSettings.mBox[0];
    for (MTag* t = mpHead; t; t = t->mpNext) {
        if (t->mKind != KIND_LINE || !(box > 0.0f && t->mWidth - box > 0.5f)) continue;
        if (!wrapLine(t)) continue;
        if (mFlag & FLAG_EXHAUSTED) return;
        mFlag &= ~FLAG_OVERFLOW;
        measure();
    }
}

// Breaks the line once, at the last good place before the box edge. preferred holds explicit break
// records and wrap points; candidate is the last fitting character outside ruby and is used when
// there is no preferred place. Returns false if neither exists, for instance when the first
// character is already too wide.
bool cGUIMessageAnalyzer::wrapLine(MTag* line) {
    const f32 box = mSettings.mBox[0];
    const bool wrapPoints = ((mSettings.mLayout >> 18) & 3) == 2;
    sGUI* gui = sGUI::getInstance();
    f32 x = 0.0f;
    MTag* preferred = nullptr;
    MTag* candidate = nullptr;
    bool runFlag = false;
    bool inGroup = false, inText = false;
    for (MTag* r = line->mpNext; r && r->mKind != KIND_LINE; r = r->mpNext) {
        if (r->mKind == KIND_RUBY) inGroup = !guiMessageAnalyzerIsRestore(r);
        if (r->mKind == KIND_RUBY_TEXT) inText = !guiMessageAnalyzerIsRestore(r);
        // Ruby text is left out because it stands above the line and its x does not measure the
        // line's extent.
        if ((r->mKind == KIND_CHAR || r->mKind == KIND_TAB) && !inText) x = r->mX + r->mWidth;
        if (x > box) break;
        if (r->mKind == KIND_CHAR && !inGroup && r->mpValue) {
            candidate = r;
            const u32 code = guiMessageAnalyzerGlyphOf(r)->mCode;
            const nGUI::WrapPoint* wp = wrapPoints && gui ? gui->findWrapPoint(code) : nullptr;
            if (wp && wp->mValid) {
                const MTag* n = r->mpNext;
                const bool sameNext =
                    n && n->mKind == KIND_CHAR && n->mpValue && guiMessageAnalyzerGlyphOf(n)->mCode == code;
                // If mBreakAfterRun is set, a run of equal characters is kept together and the
                // break comes after its last one. If not, a lone character is a wrap point but a
                // repeated one is not: with '-' as such a point, "a-b" may break after it while
                // "a--b" gives no place, since runFlag carries over to the end of the run and
                // cancels it.
                if (wp->mBreakAfterRun) {
                    if (!sameNext) preferred = r;
                } else if (sameNext) {
                    runFlag = true;
                } else if (runFlag) {
                    runFlag = false;
                } else {
                    preferred = r;
                }
            }
        }
        if (r->mKind == KIND_BREAK) preferred = r;
    }
    MTag* at = preferred ? preferred : candidate;
    if (!at) return false;  // stays too wide
    // The break record is turned into the hyphen character itself, and the measuring that follows
    // gives it its width and position.
    if (at->mKind == KIND_BREAK && (at->mValue & 1)) {
        rGUIFont* font = static_cast<rGUIFont*>(const_cast<void*>(at->mpValue));
        const void* glyph = usableGlyph(font, 0x2D);
        at->mKind = KIND_CHAR;
        at->mValue = 0;
        at->mpValue = glyph;
        if (glyph && !static_cast<const rGUIFont::Glyph*>(glyph)->noImage()) at->mFlag |= nGUI::kTagVisible;
    }
    insertAfter(at, KIND_LINE);
    return true;
}

// Squeezes text horizontally until it fits; heights stay as they are. All lines of a page share
// one factor, so that characters of a page keep matching widths.
void cGUIMessageAnalyzer::shrink() {
    mFlag &= ~FLAG_OVERFLOW;
    const f32 box = mSettings.mBox[0];
    MTag* pageStart = mpHead;
    auto shrinkPage = [&](MTag* from, MTag* to, bool last) {
        // The page's factor: the smallest of its lines' ratios, at most 1.
        f32 m = 1.0f;
        bool inText = false;
        MTag* line = nullptr;
        f32 fixed = 0.0f;
        auto ratio = [&]() {
            // Empty lines and lines made up of icons alone have nothing to squeeze, and the latter
            // would divide by 0.
            if (!line || !(line->mWidth > 0.0f) || line->mWidth == fixed) return;
            // Icons are not squeezed, so their width is taken off both sides. In a box of 100, a
            // line of 150 with 20 of icons gives 80 / 130, about 0.62.
            m = std::min(m, (box - fixed) / (line->mWidth - fixed));
        };
        for (MTag* t = from; t != to; t = t->mpNext) {
            if (t->mKind == KIND_RUBY_TEXT) inText = !guiMessageAnalyzerIsRestore(t);
            if (t->mKind == KIND_LINE) {
                ratio();
                line = t;
                fixed = 0.0f;
            } else if (t->mKind == KIND_ICON && !inText) {
                fixed += t->mWidth;
            }
        }
        ratio();
        // A box narrower than the icons alone would mirror the text.
        m = std::max(m, 0.0f);
        // Pages that already fit are left untouched.
        if (!(m < 1.0f)) return;
        if (last) mLetterSpace *= m;
        inText = false;
        line = nullptr;
        u32 runs = 0;
        auto finish = [&]() {
            if (line && runs) line->mWidth -= mLetterSpace;
        };
        for (MTag* t = from; t != to; t = t->mpNext) {
            switch (t->mKind) {
                case KIND_RUBY_TEXT: inText = !guiMessageAnalyzerIsRestore(t); break;
                case KIND_LINE:
                    finish();
                    line = t;
                    line->mWidth = 0.0f;
                    runs = 0;
                    break;
                case KIND_CHAR:
                case KIND_TAB:
                case KIND_ICON: {
                    const f32 lineWidth = line ? line->mWidth : 0.0f;
                    if (t->mKind != KIND_ICON) {  // icons keep their size
                        t->mWidth *= m;
                        t->mDrawWidth *= m;
                        t->mBearing *= m;
                    }
                    // Positions are rebuilt from the new widths, in the same way as measure()
                    // builds them.
                    t->mX = lineWidth - t->mBearing;
                    if (!inText && line) {
                        line->mWidth += mLetterSpace + t->mWidth;
                        ++runs;
                    }
                    break;
                }
                default: break;
            }
        }
        finish();
    };
    // A page is handled when the next page record shows up, and the last one after the loop with
    // no end record. The first page record is the start itself and is passed over.
    for (MTag* t = mpHead; t; t = t->mpNext) {
        if (t->mKind == KIND_PAGE && t != pageStart) {
            shrinkPage(pageStart, t, false);
            pageStart = t;
        }
    }
    shrinkPage(pageStart, nullptr, true);
}

// Gives the records their final positions in the box. The first walk sums up heights, which the
// second needs up front to centre or bottom-align a page. Afterwards a page holds its width in
// mValueF and its height in mX, and a line its x in mValueF and its y in mX.
void cGUIMessageAnalyzer::place() {
    sGUI* gui = sGUI::getInstance();
    const f32 rubyLineSpace = gui ? static_cast<f32>(gui->mRubyLineSpace) : 0.0f;
    const f32 lineSpace = static_cast<f32>(mSettings.mLineSpace);
    const f32 bw = mSettings.mBox[0];
    const f32 bh = mSettings.mBox[1];
    const u32 hBlock = mSettings.mLayout & 0xF;
    const u32 vBlock = (mSettings.mLayout >> 4) & 0xF;
    // The value 3 is treated like 0, so that the position formulas have three cases to cover.
    const u32 hAlign = ((mSettings.mLayout >> 8) & 3) == 3 ? 0 : (mSettings.mLayout >> 8) & 3;
    const u32 vAlign = (mSettings.mLayout >> 10) & 3;
    const bool rubySpace = rubySpaceOn();
    mWidth = mHeight = 0.0f;

    // Heights: lines take their ruby area; pages sum their lines.
    MTag* page = nullptr;
    f32 pageW = 0.0f, pageH = 0.0f;
    u32 lines = 0;
    auto closePage = [&]() {
        if (!page) return;
        page->mValueF = pageW;
        page->mX = pageH;
        mWidth = std::max(mWidth, pageW);
        mHeight = std::max(mHeight, pageH);
    };
    for (MTag* t = mpHead; t; t = t->mpNext) {
        if (t->mKind == KIND_PAGE) {
            closePage();
            page = t;
            pageW = pageH = 0.0f;
            lines = 0;
        } else if (t->mKind == KIND_LINE) {
            // With ruby space on, each line gets the same reserve and lines stay evenly spaced.
            // Otherwise a line grows by what its own ruby needs. Either way mHeight now includes
            // the room kept in mY.
            if (rubySpace) {
                t->mHeight += mRubyReserve;
                t->mY = mRubyReserve;
            } else {
                t->mHeight += t->mY;
            }
            // Line space goes between lines, not before the first: two lines of 30 with line space
            // 4 make 64.
            pageH += t->mHeight + (lines ? lineSpace : 0.0f);
            pageW = std::max(pageW, t->mWidth);
            ++lines;
        }
    }
    closePage();

    // Positions.
    f32 top = 0.0f, lineX = 0.0f, lineY = 0.0f;
    f32 rubyTop = 0.0f;
    MTag* line = nullptr;
    MTag* prevLine = nullptr;
    u32 ruby = 0;
    MTag* rubyBase = nullptr;
    MTag* rubyText = nullptr;
    auto rubyY = [&](const MTag* t) { return rubyTop - (rubyLineSpace + t->mHeight); };
    for (MTag* t = mpHead; t; t = t->mpNext) {
        switch (t->mKind) {
            case KIND_PAGE:
                // mX is the page height stored by the first walk. Text taller than the box gets a
                // negative top when centred or bottom-aligned and so sticks out above.
                top = vBlock == 1 ? (bh - t->mX) * 0.5f : vBlock == 2 ? bh - t->mX : 0.0f;
                pageW = t->mValueF;
                line = nullptr;
                prevLine = nullptr;
                break;
            case KIND_LINE: {
                // prevLine is null on a page's first line, so every page starts at its own top
                // instead of below the previous page.
                lineY = prevLine ? prevLine->mX + prevLine->mHeight + lineSpace : top;
                const f32 B = pageW, W = t->mWidth;
                // hBlock places the block, as wide as the page's widest line, in the box, and
                // hAlign places the line within that block. In a box of 200 with a block of 100
                // and a line of 60, the centred block gives x = 50, 70 or 90 for hAlign 0, 1 and
                // 2.
                if (hBlock == 1)
                    lineX = hAlign == 0 ? (bw - B) * 0.5f : hAlign == 1 ? (bw - W) * 0.5f : (bw + B) * 0.5f - W;
                else if (hBlock == 2)
                    lineX = hAlign == 0 ? bw - B : hAlign == 1 ? bw - (W + B) * 0.5f : bw - W;
                else
                    lineX = hAlign == 0 ? 0.0f : hAlign == 1 ? (B - W) * 0.5f : B - W;
                t->mValueF = lineX;
                t->mX = lineY;
                line = t;
                prevLine = t;
                break;
            }
            case KIND_ALIGN_CENTER:
            case KIND_ALIGN_LEFT:
            case KIND_ALIGN_RIGHT: {
                const f32 W = line ? line->mWidth : 0.0f;
                // An alignment tag works on the whole box and overrides the line x computed from
                // the block. This is why its record stands ahead of the line's characters.
                lineX = t->mKind == KIND_ALIGN_CENTER ? (bw - W) * 0.5f : t->mKind == KIND_ALIGN_LEFT ? 0.0f : bw - W;
                if (line) line->mValueF = lineX;
                break;
            }
            case KIND_CHAR:
            case KIND_ICON: {
                if (ruby == 3) {
                    t->mY = rubyY(t);
                    break;  // x: spread over the base when the ruby text closes
                }
                const f32 L = lineY, H = line ? line->mHeight : 0.0f, Rr = line ? line->mY : 0.0f;
                const f32 D = line ? line->mBearing : 0.0f;
                const f32 h = t->mHeight;
                // mY still holds the glyph offset from measuring and has to be read before it is
                // overwritten below.
                const f32 voff = t->mY;
                switch (vAlign) {
                    case 0: t->mY = L + Rr; break;
                    case 1: t->mY = L + Rr + (H - (h + Rr)) * 0.5f; break;
                    // H includes the ruby room, so that room is taken off before centring: with H
                    // 40, Rr 10 and h 20 the character starts 15 below the line's top.
                    case 2: t->mY = L + H - h; break;
                    // Aligns by baseline: the descent is left free at the bottom and the glyph's
                    // own offset moves it down again, so that characters of different sizes stand
                    // on one line.
                    default: t->mY = L + H - h - (D - voff); break;
                }
                // Remembers the greatest y among the base's characters; ruby text is placed above
                // it by its own height plus the ruby line space.
                if (ruby == 2) rubyTop = std::max(rubyTop, t->mY);
                t->mX = lineX + t->mX;
                break;
            }
            case KIND_TAB:
                if (ruby == 3) {
                    t->mY = rubyY(t);
                    break;
                }
                t->mY = lineY + (line ? line->mY : 0.0f);
                t->mX = lineX + t->mX;
                break;
            case KIND_RUBY: ruby = guiMessageAnalyzerIsRestore(t) ? 0 : 1; break;
            case KIND_RUBY_BASE:
                if (!guiMessageAnalyzerIsRestore(t)) {
                    ruby = 2;
                    // Lower than any real position, so the first base character replaces it.
                    rubyTop = -3.4e38f;
                    rubyBase = t;
                } else {
                    ruby = 1;
                }
                break;
            case KIND_RUBY_TEXT:
                if (!guiMessageAnalyzerIsRestore(t)) {
                    ruby = 3;
                    rubyText = t;
                } else {
                    ruby = 1;
                    // By now the base characters have their final x, which the spreading depends
                    // on.
                    if (rubyBase && rubyText) spreadRuby(rubyBase, rubyText);
                    rubyBase = rubyText = nullptr;
                }
                break;
            default: break;
        }
    }
}

// Distributes the ruby characters over the width of their base, changing only their x. Both
// arguments are the opening records, and the walks run from there to the matching closing record
// or the end of the list.
void cGUIMessageAnalyzer::spreadRuby(MTag* base, MTag* text) {
    // The base: its runs from the first one's x to the last one's right edge.
    const MTag* first = nullptr;
    const MTag* last = nullptr;
    for (MTag* t = base->mpNext; t && !(t->mKind == KIND_RUBY_BASE && guiMessageAnalyzerIsRestore(t)); t = t->mpNext) {
        if (t->mKind != KIND_CHAR && t->mKind != KIND_ICON && t->mKind != KIND_TAB) continue;
        if (!first) first = t;
        last = t;
    }
    const f32 b = first ? first->mX : 0.0f;
    const f32 a = last ? last->mX + last->mWidth - b : 0.0f;
    u32 n = 0;
    f32 s = 0.0f;
    auto rubyRuns = [&](auto&& each) {
        for (MTag* t = text->mpNext; t && !(t->mKind == KIND_RUBY_TEXT && guiMessageAnalyzerIsRestore(t));
             t = t->mpNext)
            if (t->mKind == KIND_CHAR || t->mKind == KIND_ICON) each(t);
    };
    rubyRuns([&](MTag* t) {
        ++n;
        s += t->mWidth;
    });
    f32 gap = 0.0f, pos = 0.0f;
    if (s <= a) {
        // Equal gaps, also before the first and after the last character. Two characters of 10
        // over a base of 40 leave 20 for three gaps, about 6.7 each. The + 1 also keeps the
        // division valid when there are no characters.
        gap = (a - s) / static_cast<f32>(n + 1);
        pos = b + gap;
    } else {
        // Ruby wider than its base is set without gaps and sticks out equally on both sides: 60
        // over a base of 40 starts 10 to the left of it.
        pos = b - (s - a) * 0.5f;
    }
    rubyRuns([&](MTag* t) {
        t->mX = pos;
        pos += t->mWidth + gap;
    });
}
