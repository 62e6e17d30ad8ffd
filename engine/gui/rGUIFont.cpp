/*
 * Loads, saves and serves a texture-based font: a glyph table sorted by code, an offset table, a
 * name, and either page textures or, for a dynamic font, cache textures with a record per glyph.
 * load reads the stream into memory, builds a separate Data from it and hands that to adopt only
 * once the checks have passed, so a refused file leaves the current font as it was. Tables made by
 * load belong to the font and go in releaseData; tables given through setTables stay the caller's.
 * findGlyph and getTexture read whichever set is in place, and save writes the fields in the order
 * load reads them.
 */
#include "engine/gui/rGUIFont.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"
#include "engine/gui/nGUITextFile.h"
#include "engine/render/device/Texture.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(rGUIFont, cResource, 0);

namespace {
// Fonts are a few hundred kilobytes; anything near this is not a font.
constexpr u32 kMaxFileBytes = 64u << 20;

constexpr const char* kSuffixes[8] = {"", "_ID", "_HQ", "_ID_HQ", "_IDL", "_IDL_HQ", "_AM_NOMIP", ""};
// The order is not by size: index 7 is the smallest at 64x64, so two indexes must not be compared
// to find the larger texture.
constexpr u16 kCacheSizes[14][2] = {{256, 256},   {512, 256},   {512, 512},   {1024, 512}, {1024, 1024},
                                    {2048, 1024}, {2048, 2048}, {64, 64},     {128, 64},   {128, 128},
                                    {256, 128},   {4096, 1024}, {4096, 2048}, {4096, 4096}};

// Gives back a table of page resources or of textures, entry by entry.
template <class T>
void releaseEach(T* const* table, u32 n) {
    // A count can be set while its table is null: load reads the page count long before it makes
    // the table, and releaseData leaves a cache count of 1 with no table.
    if (!table) return;
    // Entries may be null, either because loading stopped partway through the pages or because a
    // cache texture could not be made.
    for (u32 i = 0; i < n; ++i)
        if (table[i]) table[i]->release();
}

// For example, 13 in blocks of 4 gives (13 + 3) / 4 * 4 = 16, while 0 stays 0. The block must not
// be 0.
u32 roundUp(u32 v, u32 block) { return (v + block - 1) / block * block; }

// A float to a cell size: NaN and negatives give 0, huge values 4096.
u32 cellFromFloat(f32 v) {
    // Written as a negated comparison because NaN fails every comparison; v <= 0 would let it
    // through to the cast.
    if (!(v > 0.0f)) return 0;
    // The limit is applied before the cast, since converting a float that does not fit into u32 is
    // undefined.
    return v >= 4096.0f ? 4096u : static_cast<u32>(v);
}
}  // namespace

// Everything one load makes, kept apart until the whole file has passed.
struct rGUIFont::Data {
    // The zero and null defaults matter: load can give up at any point and then releases and frees
    // whatever is here, set or not.
    u32 attr = 0, suffix = 0, type = 0, size = 0, pages = 0, glyphNum = 0, offsetNum = 0;
    f32 ascent = 0, descent = 0;
    u32 cacheNum = 0, cacheSize = 0, format = 0, usage = 0;
    f32* offsets = nullptr;
    char* name = nullptr;
    Glyph* glyphs = nullptr;
    rTexture** pageResources = nullptr;
    DynamicGlyph* dynamic = nullptr;
    nDraw::Texture** caches = nullptr;
    u16* pending = nullptr;
    u32* rows = nullptr;
    u32 cellW = 0, cellH = 0, rowsPerTexture = 0;
};

rGUIFont::rGUIFont() = default;

rGUIFont::~rGUIFont() { releaseData(); }

void rGUIFont::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    using F = rGUIFont;
    list->addAccessor<VX_TYPE_BOOL, &F::getDynamicProperty, &F::setDynamicProperty>(this, "isDynamic");
    list->addAccessor<VX_TYPE_BOOL, &F::getEvenProperty, &F::setEvenProperty>(this, "LayoutEvenIntervals");
    list->addAccessor<VX_TYPE_U32, &F::getSuffixProperty, &F::setSuffixProperty>(this, "Suffix");
    list->addAccessor<VX_TYPE_U32, &F::getFontTypeProperty, &F::setFontTypeProperty>(this, "FontType");
    list->addAccessor<VX_TYPE_U32, &F::getFontSizeProperty, &F::setFontSizeProperty>(this, "FontSize");
    list->addAccessor<VX_TYPE_U32, &F::getTextureNumProperty, &F::setTextureNumProperty>(this, "TextureNum");
    list->addAccessor<VX_TYPE_F32, &F::getAscentProperty, &F::setAscentProperty>(this, "MaxAscent");
    list->addAccessor<VX_TYPE_F32, &F::getDescentProperty, &F::setDescentProperty>(this, "MaxDescent");
    list->addAccessor<VX_TYPE_U32, &F::getCacheNumProperty, &F::setCacheNumProperty>(this, "DynamicTextureNum");
    list->addAccessor<VX_TYPE_U32, &F::getCacheSizeProperty, &F::setCacheSizeProperty>(this, "DynamicTextureSize");
}

// A request for 0 bytes becomes 1, so a null result means the allocation failed even when a table
// is empty.
void* rGUIFont::allocate(size_t size) { return vxObjectTryAlloc(&rGUIFont::DTI, size ? size : 1, 16); }

void rGUIFont::free(void* p) {
    if (p) vxObjectFree(&rGUIFont::DTI, p);
}

// An index above 7 falls back to entry 0 instead of reading past the table.
const char* rGUIFont::getSuffix(u32 index) { return kSuffixes[index <= 7 ? index : 0]; }

// Returns false for an index of 14 or more and leaves both outputs unwritten. Index 1, for
// example, gives 512 by 256.
bool rGUIFont::getCacheSize(u32 index, u32* width, u32* height) {
    if (index >= 14) return false;
    *width = kCacheSizes[index][0];
    *height = kCacheSizes[index][1];
    return true;
}

bool rGUIFont::formatPageName(char* out, u32 size, const char* name, u32 page, u32 suffix) {
    // snprintf returns the length the full text needs, so a result of size or more means the name
    // was cut. Name "font", page 3 and suffix 1 give "font_03_ID", 10 characters, which needs a
    // buffer of at least 11.
    const int n = std::snprintf(out, size, "%s_%02u%s", name ? name : "", page, getSuffix(suffix));
    return n >= 0 && static_cast<u32>(n) < size;
}

// ---- Data ----

void rGUIFont::releaseData() {
    // The entries are released first, while the tables and their counts are still valid; the
    // tables are freed and the counts reset afterwards.
    releaseEach(mpPageResources, mTextureNum);
    releaseEach(mpCacheTextures, mDynamicTextureNum);
    // mpOwned holds just the offset, glyph and name blocks adopted from a load. Tables passed to
    // setTables are never entered here, so they are not freed.
    for (void*& block : mpOwned) {
        free(block);
        block = nullptr;
    }
    free(mpPageResources);
    free(mpCacheTextures);
    free(mpDynamicGlyphs);
    free(mpPendingLists);
    free(mpCacheRows);
    mpPageResources = nullptr;
    mpCacheTextures = nullptr;
    mpDynamicGlyphs = nullptr;
    mpPendingLists = nullptr;
    mpCacheRows = nullptr;
    mpOffsetTable = nullptr;
    mOffsetNum = 0;
    mpGlyphs = nullptr;
    mGlyphNum = 0;
    mpName = nullptr;
    mpPageTextures = nullptr;
    mTextureNum = 0;
    mDynamicTextureNum = 1;
    mCellWidth = mCellHeight = mRowsPerTexture = 0;
    mLoadState = mLoadPage = 0;
}

// The attribute word, suffix, type, size, ascent and descent keep their values; the tables,
// textures and their counts go.
void rGUIFont::unload() { releaseData(); }

// Takes over everything in d. It has no way to fail, so load calls it as its last step, after the
// old contents are no longer needed as a fallback.
void rGUIFont::adopt(Data& d) {
    releaseData();
    mFontAttr = d.attr;
    mSuffix = static_cast<u8>(d.suffix);
    mFontType = static_cast<u8>(d.type);
    mFontSize = static_cast<u16>(d.size);
    mTextureNum = d.pages;
    mMaxAscent = d.ascent;
    mMaxDescent = d.descent;
    mGlyphNum = d.glyphNum;
    mOffsetNum = d.offsetNum;
    mpOffsetTable = d.offsets;
    mpGlyphs = d.glyphs;
    mpName = d.name;
    mpOwned[0] = d.offsets;
    mpOwned[1] = d.glyphs;
    mpOwned[2] = d.name;
    mpPageResources = d.pageResources;
    // Depends on mFontAttr having been assigned above. A static font skips this and keeps the
    // cache count of 1 set by releaseData.
    if (isDynamic()) {
        mDynamicTextureNum = static_cast<u8>(d.cacheNum);
        mDynamicTextureSize = static_cast<u8>(d.cacheSize);
        mDynamicFormat = d.format;
        mDynamicUsage = d.usage;
    }
    mpDynamicGlyphs = d.dynamic;
    mpCacheTextures = d.caches;
    mpPendingLists = d.pending;
    mpCacheRows = d.rows;
    mCellWidth = d.cellW;
    mCellHeight = d.cellH;
    mRowsPerTexture = d.rowsPerTexture;
    // Clears the pointers so that the blocks have a single owner, the font.
    d = Data{};
}

bool rGUIFont::load(VxStream* stream) {
    std::vector<u8> bytes;
    // Nothing has been allocated from the font's heap yet, so this sets the error directly instead
    // of going through fail.
    if (!nGUI::readWholeStream(stream, kMaxFileBytes, &bytes)) {
        mpError = "file unreadable or too large";
        return false;
    }
    nGUI::ByteCursor in(bytes.data(), static_cast<u32>(bytes.size()));
    Data d;
    // Gives back what this load made; the font keeps what it had.
    auto fail = [&](const char* why) {
        releaseEach(d.pageResources, d.pages);
        releaseEach(d.caches, d.cacheNum);
        for (void* p : {static_cast<void*>(d.offsets), static_cast<void*>(d.name), static_cast<void*>(d.glyphs),
                        static_cast<void*>(d.pageResources), static_cast<void*>(d.dynamic),
                        static_cast<void*>(d.caches), static_cast<void*>(d.pending), static_cast<void*>(d.rows)})
            free(p);
        mpError = why;
        return false;
    };

    u32 magic = 0, version = 0;
    if (!in.u32le(&magic) || magic != kMagic) return fail("not a font file");
    if (!in.u32le(&version)) return fail("truncated header");
    if (version != kVersion) return fail("unknown font version");
    // The results of these reads are not looked at one by one; failed() is asked once after the
    // last of them.
    in.u32le(&d.attr);
    in.u32le(&d.suffix);
    in.u32le(&d.type);
    in.u32le(&d.size);
    in.u32le(&d.pages);
    in.u32le(&d.glyphNum);
    in.u32le(&d.offsetNum);
    in.f32le(&d.ascent);
    in.f32le(&d.descent);
    if (in.failed()) return fail("truncated header");
    // The masks cut the words to the widths of the members adopt stores them in: 8 bits for suffix
    // and type, 16 for size.
    d.suffix &= 0xFF;
    d.type &= 0xFF;
    d.size &= 0xFFFF;
    const bool dynamic = (d.attr & ATTR_DYNAMIC) != 0;
    if (d.pages > kMaxPages) return fail("page count out of range");
    // Checked before allocating, so a damaged count is refused instead of turning into a huge
    // request.
    if (!in.has(d.offsetNum, 4)) return fail("offset table outside the file");

    // Offset table.
    if (d.offsetNum) {
        d.offsets = static_cast<f32*>(allocate(size_t{d.offsetNum} * 4));
        if (!d.offsets) return fail("out of memory");
        for (u32 i = 0; i < d.offsetNum; ++i) in.f32le(&d.offsets[i]);
    }
    // Name.
    u32 nameLength = 0;
    // The sum is made in 64 bits: a length of 0xFFFFFFFF plus 1 would wrap to 0 in 32 bits and
    // pass the check.
    if (!in.u32le(&nameLength) || !in.has(u64{nameLength} + 1, 1)) return fail("name outside the file");
    d.name = static_cast<char*>(allocate(size_t{nameLength} + 1));
    if (!d.name) return fail("out of memory");
    // The cursor moves past the stored end byte as well, but that byte is not copied; the
    // terminator is written here whatever the file holds.
    std::memcpy(d.name, in.take(u64{nameLength} + 1), nameLength);
    d.name[nameLength] = '\0';
    // Glyph table, ascending by code (the lookup searches it).
    if (!in.has(d.glyphNum, 16)) return fail("glyph table outside the file");
    if (d.glyphNum) {
        d.glyphs = static_cast<Glyph*>(allocate(size_t{d.glyphNum} * sizeof(Glyph)));
        if (!d.glyphs) return fail("out of memory");
        for (u32 i = 0; i < d.glyphNum; ++i) {
            Glyph& g = d.glyphs[i];
            in.u32le(&g.mCode);
            in.u32le(&g.mPlace);
            in.u32le(&g.mSize);
            in.u32le(&g.mAdvance);
            // Equal neighbouring codes pass. findGlyph then returns the first glyph of such a run.
            if (i > 0 && g.mCode < d.glyphs[i - 1].mCode) return fail("glyph codes out of order");
        }
    }

    if (!dynamic) {
        // Static font: every page texture, loaded now.
        if (d.pages) {
            d.pageResources = static_cast<rTexture**>(allocate(size_t{d.pages} * sizeof(rTexture*)));
            if (!d.pageResources) return fail("out of memory");
            // Cleared at once because fail releases every non-null entry, including when the first
            // page is missing.
            std::memset(static_cast<void*>(d.pageResources), 0, size_t{d.pages} * sizeof(rTexture*));
        }
        sResource* manager = sResource::getInstance();
        for (u32 i = 0; i < d.pages; ++i) {
            char path[cResource::kPathSize];
            cResource* r = nullptr;
            if (manager && formatPageName(path, sizeof(path), d.name, i, d.suffix))
                r = manager->getResource(&rTexture::DTI, path, sResource::REQ_LOAD_NOW);
            // A resource of another class or one that failed to load still holds a reference,
            // which is given back before it is treated as missing.
            if (r && (!r->isKindOf(&rTexture::DTI) || r->isFailed())) {
                r->release();
                r = nullptr;
            }
            if (!r) return fail("a page texture is missing");
            // Stored right away, so a failure on a later page releases this one too.
            d.pageResources[i] = static_cast<rTexture*>(r);
        }
        adopt(d);
        mpError = "";
        return true;
    }

    // Dynamic font: the cache settings and a record per glyph.
    in.u32le(&d.cacheNum);
    in.u32le(&d.cacheSize);
    in.u32le(&d.format);
    in.u32le(&d.usage);
    if (in.failed()) return fail("truncated cache settings");
    // The low 4 bits allow 0 to 15 caches. The size index has the same range, and getCacheSize
    // refuses 14 and 15.
    d.cacheNum &= 0xF;
    d.cacheSize &= 0xF;
    u32 texW = 0, texH = 0;
    if (!getCacheSize(d.cacheSize, &texW, &texH)) return fail("cache texture size out of range");
    if (!in.has(d.glyphNum, 12)) return fail("dynamic glyph records outside the file");
    if (d.glyphNum) {
        d.dynamic = static_cast<DynamicGlyph*>(allocate(size_t{d.glyphNum} * sizeof(DynamicGlyph)));
        if (!d.dynamic) return fail("out of memory");
        for (u32 i = 0; i < d.glyphNum; ++i) {
            u32 place = 0, index = 0;
            in.u32le(&place);
            // Only the high half of this word is kept. For record 5 a stored 0x00120009 gives
            // mGlyph 5 and mReserved 0x12.
            in.u32le(&index);  // glyph index and reserved bits: set below
            in.take(4);  // links: set below
            d.dynamic[i] = DynamicGlyph{place, static_cast<u16>(i), static_cast<u16>(index >> 16), {kNoLink, kNoLink}};
        }
    }
    // Cache textures (one that cannot be made stays null).
    if (d.cacheNum) {
        d.caches = static_cast<nDraw::Texture**>(allocate(size_t{d.cacheNum} * sizeof(nDraw::Texture*)));
        if (!d.caches) return fail("out of memory");
        for (u32 i = 0; i < d.cacheNum; ++i)
            d.caches[i] = d.format < nDraw::Texture::kFormatCount
                ? new nDraw::Texture(texW, texH, 1, 1, d.format, static_cast<s32>(d.usage), 0, nullptr, nullptr)
                : nullptr;
    }
    // The cell: the largest glyph, in whole blocks of the format. A cell
    // never has height 0, so the rows can be counted.
    const u32 block = (d.format == 24 || d.format == 43) ? 4 : 1;
    // Adding 0.5 rounds to the nearest whole number: 18.2 + 4.4 + 0.5 = 23.1 gives 23. The glyph
    // loop below can only raise this height.
    d.cellH = cellFromFloat(d.ascent + d.descent + 0.5f);
    for (u32 i = 0; i < d.glyphNum; ++i) {
        const u32 w = roundUp(d.glyphs[i].width(), block);
        const u32 h = roundUp(d.glyphs[i].height(), block);
        if (w > d.cellW) d.cellW = w;
        if (h > d.cellH) d.cellH = h;
    }
    if (d.cellH == 0) d.cellH = 1;
    // Rows that do not fit whole are dropped: a height of 256 with cells of 23 gives 11 rows. Two
    // such caches then need 22 words in the row table, all starting at 0.
    d.rowsPerTexture = texH / d.cellH;
    const u32 rowWords = d.cacheNum * d.rowsPerTexture;
    d.rows = static_cast<u32*>(allocate(size_t{rowWords} * 4));
    if (!d.rows) return fail("out of memory");
    std::memset(d.rows, 0, size_t{rowWords} * 4);
    // One list head per page, each starting as an empty list.
    d.pending = static_cast<u16*>(allocate(size_t{d.pages} * 2));
    if (!d.pending) return fail("out of memory");
    for (u32 i = 0; i < d.pages; ++i) d.pending[i] = kNoLink;
    adopt(d);
    mpError = "";
    return true;
}

bool rGUIFont::save(VxStream* stream) {
    if (!stream) return false;
    std::vector<u8> out;
    using nGUI::put32;
    // The copies-pending bit describes running state, so it is left out of the file. Floats are
    // written as their raw bits and come back unchanged.
    put32(&out,
          {kMagic, mVersion, mFontAttr & ~ATTR_COPIES_PENDING, mSuffix, mFontType, mFontSize, mTextureNum, mGlyphNum,
           mOffsetNum, std::bit_cast<u32>(mMaxAscent), std::bit_cast<u32>(mMaxDescent)});
    for (u32 i = 0; i < mOffsetNum; ++i) put32(&out, {std::bit_cast<u32>(mpOffsetTable[i])});
    nGUI::putName(&out, mpName);
    for (u32 i = 0; i < mGlyphNum; ++i) {
        const Glyph& g = mpGlyphs[i];
        put32(&out, {g.mCode, g.mPlace, g.mSize, g.mAdvance});
    }
    if (isDynamic()) {
        put32(&out, {mDynamicTextureNum, mDynamicTextureSize, mDynamicFormat, mDynamicUsage});
        for (u32 i = 0; i < mGlyphNum; ++i) {
            // A font marked dynamic may have no records, for instance after its tables were
            // released. Defaults are written then, so the record count still matches the glyph
            // count.
            const DynamicGlyph* r = mpDynamicGlyphs ? &mpDynamicGlyphs[i] : nullptr;
            put32(&out,
                  {r ? r->mPlace : 0, r ? (r->mGlyph | static_cast<u32>(r->mReserved) << 16) : i,
                   r ? (r->mLink[0] | static_cast<u32>(r->mLink[1]) << 16) : 0xFFFFFFFFu});
        }
    }
    // A short write counts as failure.
    return stream->write(out.data(), static_cast<u32>(out.size())) == out.size();
}

// ---- Lookups ----

nDraw::Texture* rGUIFont::getTexture(u32 page) const {
    // For a dynamic font the argument picks a cache texture, not one of the font's pages.
    if (isDynamic()) return page < mDynamicTextureNum && mpCacheTextures ? mpCacheTextures[page] : nullptr;
    if (page >= mTextureNum) return nullptr;
    // Pages from load are resources that hold a texture; the plain texture table below is the one
    // given to setTables.
    if (mpPageResources) return mpPageResources[page] ? mpPageResources[page]->getTexture() : nullptr;
    return mpPageTextures ? mpPageTextures[page] : nullptr;
}

const rGUIFont::Glyph* rGUIFont::findGlyph(u32 code) const {
    if (mGlyphNum == 0 || !mpGlyphs) return nullptr;
    if (code < mpGlyphs[0].mCode || code > mpGlyphs[mGlyphNum - 1].mCode) return nullptr;
    // Branch-free lower bound: texts ask in no particular order.
    const Glyph* base = mpGlyphs;
    // Halves the range until one candidate is left. With codes 10, 20, 30, 40, 50 and a search for
    // 40: n = 5 compares 20 and moves to 30, n = 3 compares 30 and moves to 40, n = 2 compares 40
    // and stays, and n = 1 ends on the match.
    u32 n = mGlyphNum;
    while (n > 1) {
        const u32 half = n / 2;
        base = base[half - 1].mCode < code ? base + half : base;
        n -= half;
    }
    return base->mCode == code ? base : nullptr;
}

// Returns true on every call and touches no texture, so a caller repeating it until it succeeds
// stops after one call.
bool rGUIFont::updatePageLoading() {
    // Glyph requests are declined in this system, so no page ever has
    // copies pending: the loader goes straight to its end step.
    mFontAttr &= ~ATTR_COPIES_PENDING;
    mCacheCursor = 0xFFFF;
    mLoadState = 0;
    mLoadPage = 0;
    return true;
}

// The tables are used in place, not copied, so they must outlive their use by this font. Glyphs
// must already ascend by code, because findGlyph relies on it and nothing here checks it.
void rGUIFont::setTables(const Glyph* glyphs, u32 glyphNum, nDraw::Texture* const* pages, u32 pageNum,
                         const f32* offsets, u32 offsetNum) {
    releaseData();
    // Without this, getTexture would look in the cache table, which is now null, and never reach
    // the pages given here.
    mFontAttr &= ~ATTR_DYNAMIC;
    mpGlyphs = glyphs;
    // A null table forces its count to 0, so loops over the count never touch it.
    mGlyphNum = glyphs ? glyphNum : 0;
    mpPageTextures = pages;
    mTextureNum = pages ? pageNum : 0;
    mpOffsetTable = offsets;
    mOffsetNum = offsets ? offsetNum : 0;
}
