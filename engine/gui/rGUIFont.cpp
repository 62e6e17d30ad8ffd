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
    // Branch-free lower bound: texts ask in no particular order.
    const Glyph* base = mpGlyphs;
    u32 n = mGlyphNum;
    while (n > 1) {
        const u32 half = n / 2;
        base = base[half - 1].mCode < code ? base + half : base;
        n -= half;
    }
    return base->mCode == code ? base : nullptr;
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
