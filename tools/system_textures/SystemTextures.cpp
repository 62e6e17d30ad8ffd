/*
 * Turns a line-based text source into a 32-bit texel image, and an image into the bytes of a
 * texture file. The first statement of a source picks one of four kinds, and later lines are read
 * under that kind's rules. Ramps and spots are complete after their one line, cubes are filled
 * face by face, and font glyphs are collected as strings and drawn only after the last line.
 * Enlargement comes last and works on the finished texels. The result reaches the caller only on
 * success, after which writeTex can split it into one byte block per face.
 */
#include "tools/system_textures/SystemTextures.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/render/texture/rTextureWriter.h"

namespace systemtextures {

namespace {

constexpr u32 kMaxSide = 4096;

// The words of a line; a line that starts with '#' and is not a glyph row
// (only '#' and '.') is a comment.
std::vector<std::string> words(const std::string& line) {
    // Splitting on whitespace also drops indentation and a trailing carriage return. An empty
    // result means there is nothing to read on the line, which build skips.
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    // "# note" goes because it has two words, "#note" because of its letters. "##.#" stays as a
    // glyph row, and so does a lone "#", which therefore cannot stand as an empty comment.
    if (!out.empty() && out[0][0] == '#' && (out.size() > 1 || out[0].find_first_not_of("#.") != std::string::npos))
        out.clear();
    return out;
}

bool number(const std::string& s, u32 max, u32* out) {
    // Nine digits reach at most 999999999, which fits a u32, so the sum below cannot wrap before
    // it is compared with max. On failure *out keeps its old value.
    if (s.empty() || s.size() > 9) return false;
    u32 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<u32>(c - '0');
    }
    if (v > max) return false;
    *out = v;
    return true;
}

// Packs four bytes with red lowest, the texel order of Image. Each value must already be 0 to 255,
// or it would spill into the next channel.
u32 rgba(const u32* b) { return b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24; }

// Blends each channel on its own, from a at t = 0 to b at t = n. Adding n / 2 rounds to nearest:
// 150 to 90 at t = 1, n = 15 gives (2100 + 90 + 7) / 15 = 146. n must not be 0 and t must not
// exceed it.
u32 mix(u32 a, u32 b, u32 t, u32 n) {
    u32 out = 0;
    for (u32 k = 0; k < 32; k += 8) {
        const u32 x = (a >> k) & 0xFF, y = (b >> k) & 0xFF;
        out |= ((x * (n - t) + y * t + n / 2) / n) << k;
    }
    return out;
}

}  // namespace

bool build(const std::string& text, u32 scale, Image* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    u32 lineNo = 0;
    auto fail = [&](const std::string& m) {
        *error = "line " + std::to_string(lineNo) + ": " + m;
        return false;
    };
    if (scale == 0 || scale > 8) return fail("scale 1 to 8");
    Image img;
    enum { NONE, FONT, CUBE, RAMP, SPOT } kind = NONE;
    u32 cellW = 0, cellH = 0;
    // Stays -1 until the first glyph statement, so a row that comes before it is refused.
    s32 glyph = -1;
    u32 glyphRow = 0;
    // Indexed by character code, each entry holding its rows from the top. An entry without rows
    // counts as not given.
    std::vector<std::vector<std::string>> glyphs;
    std::vector<bool> faceSeen(6, false);
    while (std::getline(in, line)) {
        ++lineNo;
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (kind == NONE) {
            if (w[0] == "font" && w.size() == 5) {
                u32 cols = 0, rows = 0;
                if (!number(w[1], 64, &cellW) || !number(w[2], 64, &cellH) || !number(w[3], 64, &cols) ||
                    !number(w[4], 64, &rows) || !cellW || !cellH || !cols || !rows)
                    return fail("expected: font <cell width> <cell height> <columns> <rows>, each 1-64");
                // At most 64 * 64 = 4096 texels a side, the same bound as kMaxSide.
                img.width = cellW * cols;
                img.height = cellH * rows;
                glyphs.assign(cols * rows, {});
                kind = FONT;
            } else if (w[0] == "cube" && w.size() == 2) {
                if (!number(w[1], 1024, &img.width) || !img.width) return fail("expected: cube <size 1-1024>");
                img.height = img.width;
                img.faces = 6;
                img.texels.assign(6u * img.width * img.width, 0);
                kind = CUBE;
            } else if (w[0] == "ramp" && w.size() == 3) {
                if (!number(w[1], kMaxSide, &img.width) || !number(w[2], kMaxSide, &img.height) || img.width < 2 ||
                    !img.height)
                    return fail("expected: ramp <width 2-4096> <height 1-4096>");
                // Dividing by width - 1 makes the last column reach exactly 255, which is why the
                // width must be at least 2. The multiplication copies the value into all four
                // channels: at width 4, column 1 gives 85, or 0x55555555.
                for (u32 y = 0; y < img.height; ++y)
                    for (u32 x = 0; x < img.width; ++x)
                        img.texels.push_back(((x * 255) / (img.width - 1)) * 0x01010101u);
                kind = RAMP;
            } else if (w[0] == "spot" && w.size() == 2) {
                // White, its alpha falling from the centre to 0 at the edge
                // of the inscribed circle (the square of 1 - r, r from 0 at
                // the centre to 1 at the edge).
                if (!number(w[1], 1024, &img.width) || img.width < 2) return fail("expected: spot <size 2-1024>");
                img.height = img.width;
                const f32 half = static_cast<f32>(img.width) * 0.5f;
                for (u32 y = 0; y < img.height; ++y)
                    for (u32 x = 0; x < img.width; ++x) {
                        // Distances are taken from texel centres, which keeps the spot symmetric.
                        // At size 8, texel 3 lies at (3.5 - 4) / 4 = -0.125.
                        const f32 dx = (static_cast<f32>(x) + 0.5f - half) / half;
                        const f32 dy = (static_cast<f32>(y) + 0.5f - half) / half;
                        const f32 r = std::sqrt(dx * dx + dy * dy);
                        const f32 a = r < 1.0f ? (1.0f - r) * (1.0f - r) : 0.0f;
                        img.texels.push_back(0x00FFFFFFu | static_cast<u32>(a * 255.0f + 0.5f) << 24);
                    }
                kind = SPOT;
            } else {
                return fail("expected font, cube, ramp or spot");
            }
            continue;
        }
        if (kind == FONT) {
            // Rows are tried before the statements and only while the glyph has room, so a row
            // past the cell height ends in the error below. Fewer or shorter rows are accepted and
            // leave the rest of the cell transparent.
            if (glyph >= 0 && glyphRow < cellH && w.size() == 1 && w[0].find_first_not_of("#.") == std::string::npos) {
                if (w[0].size() > cellW) return fail("glyph row wider than the cell");
                glyphs[static_cast<u32>(glyph)].push_back(w[0]);
                ++glyphRow;
                continue;
            }
            u32 code = 0, from = 0;
            // The limit passed to number is the last valid index, so code can be used on glyphs
            // directly.
            if (w[0] == "glyph" && w.size() == 2 && number(w[1], static_cast<u32>(glyphs.size()) - 1, &code)) {
                if (!glyphs[code].empty()) return fail("glyph " + w[1] + " given twice");
                glyph = static_cast<s32>(code);
                glyphRow = 0;
                continue;
            }
            if (w[0] == "same" && w.size() == 3 && number(w[1], static_cast<u32>(glyphs.size()) - 1, &code) &&
                number(w[2], static_cast<u32>(glyphs.size()) - 1, &from)) {
                // The rows are copied as they stand at this point, so the source glyph has to come
                // earlier in the text.
                if (glyphs[from].empty()) return fail("glyph " + w[2] + " not given before");
                glyphs[code] = glyphs[from];
                continue;
            }
            return fail("expected a glyph row, glyph <code> or same <code> <code>");
        }
        if (kind == CUBE) {
            u32 f = 0, c[8];
            // The word count is tested first, so w[1] to w[9] exist when they are read, and c is
            // used only once all eight bytes have parsed.
            bool ok = w[0] == "face" && w.size() == 10 && number(w[1], 5, &f);
            for (u32 k = 0; ok && k < 8; ++k) ok = number(w[2 + k], 255, &c[k]);
            if (!ok) return fail("expected: face <0-5> <r g b a> <r g b a>, bytes 0-255");
            const u32 n = img.width;
            for (u32 y = 0; y < n; ++y) {
                // A cube of size 1 has no bottom row to blend towards, and n - 1 would make mix
                // divide by zero. It takes the top colour.
                const u32 colour = n == 1 ? rgba(c) : mix(rgba(c), rgba(c + 4), y, n - 1);
                for (u32 x = 0; x < n; ++x) img.texels[(f * n + y) * n + x] = colour;
            }
            faceSeen[f] = true;
            continue;
        }
        // Just ramps and spots get here, and their texels were completed by the first statement.
        return fail(kind == SPOT ? "nothing may follow a spot" : "nothing may follow a ramp");
    }
    if (kind == NONE) return fail("empty source");
    if (kind == CUBE)
        for (u32 f = 0; f < 6; ++f)
            if (!faceSeen[f]) return fail("face " + std::to_string(f) + " missing");
    if (kind == FONT) {
        const u32 cols = img.width / cellW;
        // The background is white with alpha 0, so a set texel differs in alpha alone and
        // filtering at a glyph's edge does not pull in a dark colour.
        img.texels.assign(static_cast<size_t>(img.width) * img.height, 0x00FFFFFFu);
        // With 16 columns of 8 x 8 cells, code 65 falls in column 65 % 16 = 1 and row 65 / 16 = 4,
        // so its cell starts at texel (8, 32).
        for (u32 code = 0; code < glyphs.size(); ++code)
            for (u32 r = 0; r < glyphs[code].size(); ++r)
                for (u32 c = 0; c < glyphs[code][r].size(); ++c)
                    if (glyphs[code][r][c] == '#')
                        img.texels[((code / cols) * cellH + r) * img.width + (code % cols) * cellW + c] = 0xFFFFFFFFu;
    }
    if (scale > 1) {
        Image big;
        big.width = img.width * scale;
        big.height = img.height * scale;
        big.faces = img.faces;
        // The unscaled sides were bounded when their statement was read, so only an enlarged image
        // needs this check. It comes before the texels are allocated.
        if (big.width > kMaxSide || big.height > kMaxSide) return fail("scaled image past 4096 texels");
        // Each texel becomes a scale x scale block without blending: at scale 2, columns 18 and 19
        // both read column 9. Faces are enlarged separately and stay in order.
        for (u32 f = 0; f < img.faces; ++f)
            for (u32 y = 0; y < big.height; ++y)
                for (u32 x = 0; x < big.width; ++x)
                    big.texels.push_back(img.texels[(f * img.height + y / scale) * img.width + x / scale]);
        img = std::move(big);
    }
    *out = std::move(img);
    return true;
}

bool writeTex(const Image& image, std::vector<u8>* out) {
    rTextureWriter::Description d;
    d.kind = image.faces == 6 ? 6 : 2;
    d.faces = image.faces;
    d.width = image.width;
    d.height = image.height;
    std::vector<std::vector<u8>> levels;
    const size_t faceTexels = static_cast<size_t>(image.width) * image.height;
    // The copies below trust this count. Without the check, a hand-made Image with too few texels
    // would be read past its end.
    if (image.texels.size() != faceTexels * image.faces) return false;
    for (u32 f = 0; f < image.faces; ++f) {
        std::vector<u8> bytes(faceTexels * 4);
        // Copies the texels in memory order, which puts red first on a little-endian machine.
        std::memcpy(bytes.data(), image.texels.data() + f * faceTexels, bytes.size());
        levels.push_back(std::move(bytes));
    }
    return rTextureWriter::write(d, levels, out);
}

}  // namespace systemtextures
