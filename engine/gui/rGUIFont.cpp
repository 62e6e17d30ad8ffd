#include "engine/gui/rGUIFont.h"

#include "engine/core/VxStream.h"
#include "engine/gui/GUIBytes.h"

VX_DTI_DEFINE(rGUIFont, cResource, 0);

bool nGUI::readFileTag(VxStream* stream, u32 magic, u32 version) {
    u8 head[8];
    if (!stream || stream->read(head, 8) != 8) return false;
    return nGUI::rd32(head) == magic && nGUI::rd32(head + 4) == version;
}

bool rGUIFont::load(VxStream* stream) { return nGUI::readFileTag(stream, kMagic, kVersion); }

nDraw::Texture* rGUIFont::getTexture(u32 page) const {
    return page < mTextureNum && mpPageTextures ? mpPageTextures[page] : nullptr;
}

const rGUIFont::Glyph* rGUIFont::findGlyph(u32 code) const {
    if (mGlyphNum == 0 || !mpGlyphs) return nullptr;
    if (code < mpGlyphs[0].mCode || code > mpGlyphs[mGlyphNum - 1].mCode) return nullptr;
    u32 lo = 0;
    u32 hi = mGlyphNum;
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        if (mpGlyphs[mid].mCode < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < mGlyphNum && mpGlyphs[lo].mCode == code ? &mpGlyphs[lo] : nullptr;
}

void rGUIFont::setTables(const Glyph* glyphs, u32 glyphNum, nDraw::Texture* const* pages, u32 pageNum,
                         const f32* offsets, u32 offsetNum) {
    mpGlyphs = glyphs;
    mGlyphNum = glyphs ? glyphNum : 0;
    mpPageTextures = pages;
    mTextureNum = pages ? pageNum : 0;
    mpOffsetTable = offsets;
    mOffsetNum = offsets ? offsetNum : 0;
}
