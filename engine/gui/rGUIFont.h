#pragma once
// The GUI font resource ("gfd"): a bitmap font whose glyph records place
// each character's image in one of its page textures, with the metrics that
// the message analyzer lays text out with. This is the part the layouts,
// the GUI system and the message objects need so far: the class, its file
// check, the streaming-queue link, the glyph table and its lookup, the page
// textures and the metrics; a font can also be set up from tables in memory.

#include "engine/core/cResource.h"

namespace nDraw {
class Texture;
}

class rGUIFont : public cResource {
    VX_DTI_DECLARE(rGUIFont)

public:
    static constexpr u32 kMagic = 0x00444647;  // "GFD\0"
    static constexpr u32 kVersion = 0x10C06;

    // A glyph record (16 bytes): character code; page (bits 0-7), x (8-19)
    // and y (20-31) of the image; left overhang (0-7), width (8-19) and
    // height (20-31); advance (0-11), offset-table index (12-15), cached
    // (16), requested (17), no image (18).
    struct Glyph {
        u32 mCode;
        u32 mPlace;
        u32 mSize;
        u32 mAdvance;

        u32 page() const { return mPlace & 0xFF; }
        u32 x() const { return (mPlace >> 8) & 0xFFF; }
        u32 y() const { return mPlace >> 20; }
        u32 overhang() const { return mSize & 0xFF; }
        u32 width() const { return (mSize >> 8) & 0xFFF; }
        u32 height() const { return mSize >> 20; }
        u32 advance() const { return mAdvance & 0xFFF; }
        u32 offsetIndex() const { return (mAdvance >> 12) & 0xF; }
        bool noImage() const { return (mAdvance & 0x40000) != 0; }
    };
    static constexpr u32 makePlace(u32 page, u32 x, u32 y) { return (page & 0xFF) | (x & 0xFFF) << 8 | y << 20; }
    static constexpr u32 makeSize(u32 overhang, u32 w, u32 h) { return (overhang & 0xFF) | (w & 0xFFF) << 8 | h << 20; }

    const char* getExtension() const override { return "gfd"; }
    bool load(VxStream* stream) override;
    // One step of page-texture loading; true once every page is resident.
    bool updatePageLoading() { return true; }

    // The device texture of a page, or null.
    virtual nDraw::Texture* getTexture(u32 page) const;
    // The glyph record of a character code (binary search), or null.
    const Glyph* findGlyph(u32 code) const;
    // Sets the font up from tables the caller keeps alive: glyphs ascending
    // by code, one device texture per page, the offset table.
    void setTables(const Glyph* glyphs, u32 glyphNum, nDraw::Texture* const* pages, u32 pageNum,
                   const f32* offsets = nullptr, u32 offsetNum = 0);

    u16 mFontSize = 20;
    f32 mMaxAscent = 0.0f;
    f32 mMaxDescent = 0.0f;
    u32 mGlyphNum = 0;
    const Glyph* mpGlyphs = nullptr;
    u32 mTextureNum = 0;
    nDraw::Texture* const* mpPageTextures = nullptr;
    u32 mOffsetNum = 0;
    const f32* mpOffsetTable = nullptr;
    rGUIFont* mpNextStreaming = nullptr;
};
