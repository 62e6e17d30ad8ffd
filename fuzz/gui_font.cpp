// The font loader over arbitrary bytes. A font it accepts answers lookups
// and saves into bytes that load again into the same font; a refused file
// leaves the font it was given to as it was.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/gui/rGUIFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    // A font that already holds a table, so a refusal can be checked.
    static const rGUIFont::Glyph kKept[] = {{65, 0, 0, 7}};
    rGUIFont font;
    font.setTables(kKept, 1, nullptr, 0);
    VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), VxMemoryStream::FLAG_READ);
    if (!font.load(&in)) {
        if (font.findGlyph(65) != &kKept[0] || font.getError()[0] == '\0') abort();
        return 0;
    }
    for (uint32_t i = 0; i < font.mGlyphNum; ++i) {
        const rGUIFont::Glyph& g = font.mpGlyphs[i];
        if (!font.findGlyph(g.mCode)) abort();
        font.getTexture(g.page());
    }
    font.updatePageLoading();
    VxMemoryStream out;
    if (!font.save(&out)) abort();
    rGUIFont again;
    VxMemoryStream back(out.getBuffer(), out.tell(), VxMemoryStream::FLAG_READ);
    if (!again.load(&back) || again.mGlyphNum != font.mGlyphNum || again.mTextureNum != font.mTextureNum) abort();
    if (font.mGlyphNum && memcmp(again.mpGlyphs, font.mpGlyphs, font.mGlyphNum * sizeof(rGUIFont::Glyph)) != 0) abort();
    return 0;
}
