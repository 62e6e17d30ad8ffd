/*
 * Rasterises printable ASCII from a TrueType font into a proportional font page or a sheet of
 * fixed cells, and compiles label and text lines into a binary message file. Both font builders
 * render one character at a time through Face, copy its coverage with blit and hand the finished
 * image to writeAlphaTexture. A rendered glyph lives in the face's single slot, so it has to be
 * used before the next render. Messages are laid out by hand as bytes, loaded into a resource as a
 * check and saved from it again. Fonts and messages share saveResource for their final bytes.
 */
#include "tools/text_content/TextContent.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "engine/core/VxMemoryStream.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/render/texture/rTextureWriter.h"

namespace textcontent {

namespace {

// One FreeType face, closed with its library. Opening it again (at another
// size) closes what it held first.
class Face {
public:
    // May be called repeatedly to change size. After a failure, whatever was already opened stays
    // held until the next close or the destructor. The other methods need an open that succeeded.
    bool open(const std::string& ttf, u32 pixels, std::string* error) {
        close();
        if (FT_Init_FreeType(&mLibrary) != 0) {
            *error = "FreeType does not start";
            return false;
        }
        if (FT_New_Face(mLibrary, ttf.c_str(), 0, &mFace) != 0) {
            *error = ttf + ": not a font FreeType reads";
            return false;
        }
        // A width of 0 tells FreeType to use the height for both.
        if (FT_Set_Pixel_Sizes(mFace, 0, pixels) != 0) {
            *error = ttf + ": no size of " + std::to_string(pixels) + " pixels";
            return false;
        }
        return true;
    }
    ~Face() { close(); }
    void close() {
        // The face goes first, because closing the library destroys the faces that belong to it.
        // Clearing both pointers afterwards makes a second close do nothing.
        if (mFace) FT_Done_Face(mFace);
        if (mLibrary) FT_Done_FreeType(mLibrary);
        mFace = nullptr;
        mLibrary = nullptr;
    }
    // The rendered glyph of a character (8-bit coverage), or null.
    FT_GlyphSlot render(u32 code) {
        if (FT_Load_Char(mFace, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return nullptr;
        // A blank such as the space has a bitmap without rows, which is accepted whatever its
        // pixel mode. Other glyphs must be 8-bit grey, since blit reads one byte per texel.
        return mFace->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || mFace->glyph->bitmap.rows == 0 ? mFace->glyph
                                                                                                       : nullptr;
    }
    // FreeType metrics are in 1/64 pixel, and adding 63 rounds up so that no ink row is lost: 1040
    // (16.25 pixels) gives 1103 >> 6 = 17.
    s32 ascent() const { return static_cast<s32>((mFace->size->metrics.ascender + 63) >> 6); }
    // The descender is negative below the baseline, so it is negated before rounding up: -200
    // gives 263 >> 6 = 4.
    s32 descent() const { return static_cast<s32>((-mFace->size->metrics.descender + 63) >> 6); }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
};

// Texels of the coverage in every channel (white text, premultiplied), into
// a texture file: the font passes read the intensity or the alpha.
bool writeAlphaTexture(u32 width, u32 height, const std::vector<u8>& alpha, std::vector<u8>* out) {
    rTextureWriter::Description d;
    d.width = width;
    d.height = height;
    // Sized from width and height while the loop runs over alpha, so alpha must not hold more than
    // width * height values.
    std::vector<u8> texels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < alpha.size(); ++i) {
        texels[i * 4 + 0] = texels[i * 4 + 1] = texels[i * 4 + 2] = texels[i * 4 + 3] = alpha[i];
    }
    return rTextureWriter::write(d, {texels}, out);
}

// Copies a rendered glyph into the image with its pen origin at (x, base).
void blit(FT_GlyphSlot g, std::vector<u8>* image, u32 width, u32 height, s32 x, s32 base) {
    const FT_Bitmap& b = g->bitmap;
    for (u32 r = 0; r < b.rows; ++r)
        for (u32 c = 0; c < b.width; ++c) {
            const s32 px = x + g->bitmap_left + static_cast<s32>(c);
            // bitmap_top counts upwards from the baseline while image rows count downwards, hence
            // the subtraction. With base 20 and a top of 12, the first row lands on 8.
            const s32 py = base - g->bitmap_top + static_cast<s32>(r);
            if (px < 0 || py < 0 || px >= static_cast<s32>(width) || py >= static_cast<s32>(height)) continue;
            u8& t = (*image)[static_cast<size_t>(py) * width + static_cast<size_t>(px)];
            // Keeps the stronger coverage where ink overlaps, so a glyph's faint edge cannot erase
            // what is there. Rows are stepped by pitch, which may be larger than the width.
            t = std::max(t, b.buffer[static_cast<size_t>(r) * static_cast<size_t>(b.pitch) + c]);
        }
}

template <class R>
bool saveResource(R& resource, std::vector<u8>* out) {
    VxMemoryStream stream;
    // The overflow flag is checked as well as the result of save, so a truncated stream is not
    // passed on as a file.
    if (!resource.save(&stream) || stream.hasOverflowed()) return false;
    out->assign(stream.getBuffer(), stream.getBuffer() + stream.tell());
    return true;
}

// Writes the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
void put32(std::vector<u8>* out, u32 v) {
    for (u32 i = 0; i < 4; ++i) out->push_back(static_cast<u8>(v >> (8 * i)));
}

}  // namespace

bool buildFont(const std::string& ttf, u32 pixels, const std::string& name, Font* out, std::string* error) {
    Face face;
    if (!face.open(ttf, pixels, error)) return false;
    const s32 ascent = face.ascent();
    const s32 descent = face.descent();
    const u32 cellH = static_cast<u32>(ascent + descent);
    // Each glyph's image is its advance wide (wider where the ink reaches
    // past it) and the line high, the baseline at the ascent: the message
    // layout sets images top to top.
    constexpr u32 kPage = 512;
    std::vector<u8> image(static_cast<size_t>(kPage) * kPage, 0);
    std::vector<rGUIFont::Glyph> glyphs;
    // Glyphs start one texel in and are kept one texel apart, so filtering at a glyph's edge does
    // not pick up its neighbour.
    u32 x = 1, y = 1;
    for (u32 code = kFirstCode; code <= kLastCode; ++code) {
        FT_GlyphSlot g = face.render(code);
        if (!g) {
            *error = ttf + ": no glyph for character " + std::to_string(code);
            return false;
        }
        // Rounded to the nearest pixel: 480 (7.5 pixels) gives 512 >> 6 = 8.
        const s32 advance = static_cast<s32>((g->advance.x + 32) >> 6);
        // How far the ink reaches left of the pen, or 0. A bitmap_left of -2 gives 2.
        const s32 overhang = std::max<s32>(0, -g->bitmap_left);
        // With advance 10, bitmap_left -2 and a bitmap 13 wide, the ink ends at 11, so the image
        // is 11 + 2 = 13 wide.
        const s32 w = std::max<s32>(advance, g->bitmap_left + static_cast<s32>(g->bitmap.width)) + overhang;
        if (x + static_cast<u32>(w) + 1 > kPage) {
            x = 1;
            y += cellH + 1;
        }
        // Tested after the wrap to a new row and before blit, which would silently clip a glyph
        // that runs off the page.
        if (y + cellH + 1 > kPage || overhang > 255) {
            *error = ttf + ": the glyphs at " + std::to_string(pixels) + " pixels do not fit one page";
            return false;
        }
        // The pen is moved right by the overhang, so that the leftmost ink falls on column x and
        // not in the gap before it.
        blit(g, &image, kPage, kPage, static_cast<s32>(x) + overhang, static_cast<s32>(y) + ascent);
        rGUIFont::Glyph glyph{};
        glyph.mCode = code;
        glyph.mPlace = rGUIFont::makePlace(0, x, y);
        glyph.mSize = rGUIFont::makeSize(static_cast<u32>(overhang), static_cast<u32>(w), cellH);
        glyph.mAdvance = static_cast<u32>(advance) & 0xFFF;
        glyphs.push_back(glyph);
        x += static_cast<u32>(w) + 1;
    }
    if (!writeAlphaTexture(kPage, kPage, image, &out->page)) {
        *error = "the page texture does not write";
        return false;
    }
    rGUIFont font;
    font.setTables(glyphs.data(), static_cast<u32>(glyphs.size()), nullptr, 0);
    font.mTextureNum = 1;
    font.mSuffix = 0;
    font.mFontSize = static_cast<u16>(pixels);
    font.mMaxAscent = static_cast<f32>(ascent);
    font.mMaxDescent = static_cast<f32>(descent);
    font.mpName = name.c_str();
    const bool saved = saveResource(font, &out->gfd);
    // The name belongs to the caller and the glyphs to a local vector, so the font is detached
    // from both before it is destroyed. This happens whether or not the save worked.
    font.mpName = nullptr;
    font.mTextureNum = 0;
    font.setTables(nullptr, 0, nullptr, 0);
    if (!saved) *error = "the font does not write";
    return saved;
}

bool buildGlyphSheet(const std::string& ttf, u32 width, u32 height, u32 cellW, u32 cellH, u32 cellsPerRow,
                     std::vector<u8>* tex, std::string* error) {
    if (cellsPerRow * cellW > width) {
        *error = "the cells do not fit the sheet's width";
        return false;
    }
    // The largest size whose ink stays in the cell.
    Face face;
    u32 pixels = cellH;
    // Starts at the cell height and stops at the first size where the line height and the advance
    // of 'M' both fit, each rounded up. Every try opens the font file again.
    for (; pixels > 4; --pixels) {
        if (!face.open(ttf, pixels, error)) return false;
        FT_GlyphSlot m = face.render('M');
        if (m && static_cast<u32>(face.ascent() + face.descent()) <= cellH &&
            static_cast<u32>((m->advance.x + 63) >> 6) <= cellW)
            break;
    }
    std::vector<u8> image(static_cast<size_t>(width) * height, 0);
    // Centres the line in the cell: for a cell 16 high, ascent 11 and descent 3, the baseline is
    // at 11 + (16 - 14) / 2 = 12.
    const s32 base = face.ascent() + (static_cast<s32>(cellH) - face.ascent() - face.descent()) / 2;
    for (u32 code = kFirstCode; code <= kLastCode; ++code) {
        // With 16 cells to a row, 'A' is cell 65 - 32 = 33, which is column 1 of row 2.
        const u32 cell = code - kFirstCode;
        const u32 cx = (cell % cellsPerRow) * cellW;
        const u32 cy = (cell / cellsPerRow) * cellH;
        // Checked before anything is copied, because the memcpy below has no clipping of its own.
        if (cy + cellH > height) {
            *error = "the cells do not fit the sheet's height";
            return false;
        }
        FT_GlyphSlot g = face.render(code);
        if (!g) {
            *error = ttf + ": no glyph for character " + std::to_string(code);
            return false;
        }
        const s32 advance = static_cast<s32>((g->advance.x + 32) >> 6);
        // Drawn into a buffer of its own first, so that blit clips at the cell's edges and wide
        // ink cannot run into the next cell.
        std::vector<u8> cellImage(static_cast<size_t>(cellW) * cellH, 0);
        blit(g, &cellImage, cellW, cellH, (static_cast<s32>(cellW) - advance) / 2, base);
        for (u32 r = 0; r < cellH; ++r)
            std::memcpy(&image[static_cast<size_t>(cy + r) * width + cx], &cellImage[static_cast<size_t>(r) * cellW],
                        cellW);
    }
    if (!writeAlphaTexture(width, height, image, tex)) {
        *error = "the sheet does not write";
        return false;
    }
    return true;
}

bool buildMessages(const std::string& source, const std::string& name, std::vector<u8>* gmd, std::string* error) {
    std::vector<std::string> labels, texts;
    std::set<std::string> seen;
    std::istringstream in(source);
    std::string line;
    for (u32 number = 1; std::getline(in, line); ++number) {
        // getline stops at the line feed, so a source with CRLF endings would otherwise keep a
        // carriage return in the text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        // Blank lines are skipped too, and a '#' counts after indentation. Both still advance the
        // line number used in errors.
        if (start == std::string::npos || line[start] == '#') continue;
        const size_t gap = line.find_first_of(" \t", start);
        const std::string label = line.substr(start, gap == std::string::npos ? std::string::npos : gap - start);
        const size_t textAt = gap == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", gap);
        // True for a label with nothing or only blanks after it. Blanks at the end of a real text
        // are kept.
        if (textAt == std::string::npos) {
            *error = "line " + std::to_string(number) + ": a message is LABEL TEXT";
            return false;
        }
        if (!seen.insert(label).second) {
            *error = "line " + std::to_string(number) + ": the label " + label + " is given twice";
            return false;
        }
        std::string text;
        for (size_t i = textAt; i < line.size(); ++i) {
            // Only a backslash followed by n is replaced, and any other backslash stays. Two
            // backslashes and an n therefore give a backslash and a line break.
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
                text += '\n';
                ++i;
            } else {
                text += line[i];
            }
        }
        labels.push_back(label);
        texts.push_back(text);
    }
    // The file's bytes: labels chained behind the others of their hash slot
    // (a link is the label's number, number 0 written as all ones, none as
    // 0); read back through the resource, which checks them, and written by it.
    const u32 n = static_cast<u32>(labels.size());
    std::vector<u8> names, text;
    std::vector<u32> offsets;
    for (u32 i = 0; i < n; ++i) {
        // Taken before the label is appended, so it is where the label starts: "AB" and "C" get 0
        // and 3, counting the zero byte after each.
        offsets.push_back(static_cast<u32>(names.size()));
        names.insert(names.end(), labels[i].begin(), labels[i].end());
        names.push_back(0);
        text.insert(text.end(), texts[i].begin(), texts[i].end());
        text.push_back(0);
    }
    auto link = [](u32 k) { return k == 0 ? 0xFFFFFFFFu : k; };
    // A working value for an empty slot, distinct from the all-ones link of message 0. It is not
    // written to the file.
    constexpr u32 kNone = 0xFFFFFFFEu;
    std::vector<u32> heads(rGUIMessage::kHashSlots, kNone), tails(rGUIMessage::kHashSlots, kNone), next(n, 0), h2(n),
        h3(n);
    for (u32 i = 0; i < n; ++i) {
        u32 h1;
        rGUIMessage::labelHashes(labels[i].c_str(), &h1, &h2[i], &h3[i]);
        const u32 slot = h1 & 0xFF;
        // Appending at the tail keeps a chain in source order. If messages 2 and 5 share a slot,
        // its head is 2, next[2] is 5 and next[5] stays 0, the end.
        if (tails[slot] == kNone)
            heads[slot] = i;
        else
            next[tails[slot]] = link(i);
        tails[slot] = i;
    }
    std::vector<u8> bytes;
    // The counts and sizes must match the blocks appended below. The name's size leaves out its
    // terminating zero, while the label and text sizes include theirs.
    for (u32 v : {rGUIMessage::kMagic, rGUIMessage::kVersion, 0xFFFFFFFFu, 0u, 0u, n, n, static_cast<u32>(names.size()),
                  static_cast<u32>(text.size()), static_cast<u32>(name.size())})
        put32(&bytes, v);
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    // A source without messages writes neither the entries nor the table of heads.
    if (n) {
        for (u32 i = 0; i < n; ++i)
            for (u32 v : {i | 0x80000000u, h2[i], h3[i], offsets[i], next[i]}) put32(&bytes, v);
        for (u32 h : heads) put32(&bytes, h == kNone ? 0 : link(h));
    }
    bytes.insert(bytes.end(), names.begin(), names.end());
    bytes.insert(bytes.end(), text.begin(), text.end());
    rGUIMessage messages;
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    if (!messages.load(&stream)) {
        *error = std::string("the message file does not read back: ") + messages.getError();
        return false;
    }
    if (!saveResource(messages, gmd)) {
        *error = "the message file does not write";
        return false;
    }
    return true;
}

}  // namespace textcontent
