#pragma once
// The GUI font resource ("gfd"): a bitmap font whose glyph records place
// each character's image in one of its page textures, with the metrics that
// the message analyzer lays text out with.
//
// A static font loads its page textures (texture resources named after the
// font) with itself. A dynamic font owns a few cache textures that glyphs
// would be copied into on request; this system declines every request, so
// its page loader only finds nothing to copy and ends.
//
// The file is outside input: every count is checked against the bytes that
// are there before anything is allocated, and a file that fails leaves the
// font as it was, with the reason in getError(). A font can also be set up
// from tables in memory (setTables), which the caller keeps alive.

#include "engine/core/cResource.h"

namespace nDraw {
class Texture;
}
class rTexture;

class rGUIFont : public cResource {
    VX_DTI_DECLARE(rGUIFont)

public:
    static constexpr u32 kMagic = 0x00444647;  // "GFD\0"
    static constexpr u32 kVersion = 0x10C06;
    // Attribute word bits.
    static constexpr u32 ATTR_DYNAMIC = 1u << 0;
    static constexpr u32 ATTR_EVEN_INTERVALS = 1u << 1;
    static constexpr u32 ATTR_COPIES_PENDING = 1u << 31;
    // Glyph pages are named by a byte: more page textures are refused.
    static constexpr u32 kMaxPages = 256;
    static constexpr u32 kNoLink = 0xFFFF;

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
        bool cached() const { return (mAdvance & 0x10000) != 0; }
        bool noImage() const { return (mAdvance & 0x40000) != 0; }
    };
    static constexpr u32 makePlace(u32 page, u32 x, u32 y) { return (page & 0xFF) | (x & 0xFFF) << 8 | y << 20; }
    static constexpr u32 makeSize(u32 overhang, u32 w, u32 h) { return (overhang & 0xFF) | (w & 0xFFF) << 8 | h << 20; }

    // A dynamic font's record of a glyph (12 bytes in the file): its image's
    // place in the page texture, its glyph index, two links (the second: the
    // next record of a page's pending list).
    struct DynamicGlyph {
        u32 mPlace;
        u16 mGlyph;
        u16 mReserved;
        u16 mLink[2];
    };

    rGUIFont();
    ~rGUIFont() override;
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "gfd"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    // The device texture of a page (a dynamic font: of a cache texture), or null.
    virtual nDraw::Texture* getTexture(u32 page) const;
    // Memory for the font's tables, from the class's allocator.
    virtual void* allocate(size_t size);
    virtual void free(void* p);

    // The glyph record of a character code (binary search), or null.
    const Glyph* findGlyph(u32 code) const;
    // One step of the dynamic page loader; true when nothing is left to copy.
    bool updatePageLoading();
    // Sets the font up from tables the caller keeps alive: glyphs ascending
    // by code, one device texture per page, the offset table.
    void setTables(const Glyph* glyphs, u32 glyphNum, nDraw::Texture* const* pages, u32 pageNum,
                   const f32* offsets = nullptr, u32 offsetNum = 0);

    // The page-texture suffix of a suffix index (above 7: entry 0).
    static const char* getSuffix(u32 index);
    // The cache texture size of a size index; false for 14 and above.
    static bool getCacheSize(u32 index, u32* width, u32* height);
    // The name of page `page` of a font: "<name>_<page, two digits><suffix>";
    // false when it does not fit `size` bytes.
    static bool formatPageName(char* out, u32 size, const char* name, u32 page, u32 suffix);
    // Why the last load failed ("" after a good one).
    const char* getError() const { return mpError; }
    bool isDynamic() const { return (mFontAttr & ATTR_DYNAMIC) != 0; }

    u32 mFontAttr = 0;
    u8 mSuffix = 3;
    u8 mFontType = 0;
    u16 mFontSize = 20;
    u32 mTextureNum = 0;
    f32 mMaxAscent = 0.0f;
    f32 mMaxDescent = 0.0f;
    u8 mDynamicTextureNum = 1;
    u8 mDynamicTextureSize = 4;
    u32 mDynamicFormat = 7;
    u32 mDynamicUsage = 0;
    u32 mVersion = kVersion;
    u32 mGlyphNum = 0;
    const f32* mpOffsetTable = nullptr;
    u32 mOffsetNum = 0;
    const Glyph* mpGlyphs = nullptr;
    const char* mpName = nullptr;
    // Static font: a device texture per page (tables in memory) or the
    // loaded page resources.
    nDraw::Texture* const* mpPageTextures = nullptr;
    rTexture** mpPageResources = nullptr;
    // Dynamic font.
    DynamicGlyph* mpDynamicGlyphs = nullptr;
    nDraw::Texture** mpCacheTextures = nullptr;
    u16* mpPendingLists = nullptr;
    u32* mpCacheRows = nullptr;
    u32 mCellWidth = 0;
    u32 mCellHeight = 0;
    u32 mRowsPerTexture = 0;
    u32 mCacheCursor = 0;
    u32 mLoadState = 0;
    u32 mLoadPage = 0;
    rGUIFont* mpNextStreaming = nullptr;

private:
    struct Data;
    void releaseData();
    void adopt(Data& data);
    bool getDynamicProperty() const { return isDynamic(); }
    void setDynamicProperty(bool on) { mFontAttr = on ? (mFontAttr | ATTR_DYNAMIC) : (mFontAttr & ~ATTR_DYNAMIC); }
    bool getEvenProperty() const { return (mFontAttr & ATTR_EVEN_INTERVALS) != 0; }
    void setEvenProperty(bool on) {
        mFontAttr = on ? (mFontAttr | ATTR_EVEN_INTERVALS) : (mFontAttr & ~ATTR_EVEN_INTERVALS);
    }
    u32 getSuffixProperty() const { return mSuffix; }
    void setSuffixProperty(u32 v) { mSuffix = static_cast<u8>(v); }
    u32 getFontTypeProperty() const { return mFontType; }
    void setFontTypeProperty(u32 v) { mFontType = static_cast<u8>(v); }
    u32 getFontSizeProperty() const { return mFontSize; }
    void setFontSizeProperty(u32 v) { mFontSize = static_cast<u16>(v); }
    u32 getTextureNumProperty() const { return mTextureNum; }
    void setTextureNumProperty(u32 v) { mTextureNum = v; }
    f32 getAscentProperty() const { return mMaxAscent; }
    void setAscentProperty(f32 v) { mMaxAscent = v; }
    f32 getDescentProperty() const { return mMaxDescent; }
    void setDescentProperty(f32 v) { mMaxDescent = v; }
    u32 getCacheNumProperty() const { return mDynamicTextureNum; }
    void setCacheNumProperty(u32 v) { mDynamicTextureNum = static_cast<u8>(v & 0xF); }
    u32 getCacheSizeProperty() const { return mDynamicTextureSize; }
    void setCacheSizeProperty(u32 v) { mDynamicTextureSize = static_cast<u8>(v & 0xF); }

    // Blocks this font allocated (null for tables set from memory).
    void* mpOwned[3] = {};
    const char* mpError = "";
};
