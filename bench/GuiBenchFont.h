#pragma once
// The font the GUI benchmarks draw their texts with: one page of 8 x 13
// glyphs for the printable ASCII characters, 16 to a row.

#include <vector>

#include "engine/gui/rGUIFont.h"
#include "engine/render/device/Texture.h"

// Fills the glyph table and makes the page (the caller releases it).
inline void fillBenchFont(rGUIFont& font, std::vector<rGUIFont::Glyph>& glyphs, nDraw::Texture*& page) {
    for (u32 c = 32; c < 127; ++c) {
        const u32 i = c - 32;
        glyphs.push_back({c, rGUIFont::makePlace(0, (i % 16) * 16, (i / 16) * 16), rGUIFont::makeSize(0, 8, 13), 8});
    }
    page = new nDraw::Texture();
    font.mFontSize = 13;
    font.mMaxAscent = 10.0f;
    font.mMaxDescent = 3.0f;
    font.setTables(glyphs.data(), static_cast<u32>(glyphs.size()), &page, 1);
}
