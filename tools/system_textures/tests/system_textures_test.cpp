// The system texture sources and the files the build makes of them.
#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <sstream>

#include "tools/system_textures/SystemTextures.h"

using namespace systemtextures;

namespace {

// A file that cannot be opened reads as an empty string, which build then reports as an empty
// source.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A function that returns a value cannot use the ASSERT macros, so a failed build is recorded and
// an empty image comes back. Tests that assert the size first stop before at() indexes into it.
Image built(const std::string& source, u32 scale = 1) {
    Image image;
    std::string error;
    EXPECT_TRUE(build(readFile(std::string(QEL_SYSTEM_TEXTURE_SOURCE) + "/" + source), scale, &image, &error)) << error;
    return image;
}

// Does no bounds check; the coordinates must lie inside the image.
u32 at(const Image& i, u32 x, u32 y, u32 face = 0) { return i.texels[(face * i.height + y) * i.width + x]; }

TEST(SystemTextures, FontSheetsFromTheTextFont) {
    const Image font = built("sysfont.txt");
    ASSERT_EQ(font.width, 128u);
    ASSERT_EQ(font.height, 64u);
    // 'A' (65): column 1, row 4 of the sheet; its top row is ".###.".
    EXPECT_EQ(at(font, 8, 32), 0x00FFFFFFu);
    // The cell of 'A' begins at x = 8, so the dots of ".###." are columns 8 and 12 and the set
    // texels are 9 to 11.
    EXPECT_EQ(at(font, 9, 32), 0xFFFFFFFFu);
    EXPECT_EQ(at(font, 12, 32), 0x00FFFFFFu);
    // 'a' (97) draws as 'A'.
    EXPECT_EQ(at(font, 9, 48), 0xFFFFFFFFu);
    const Image detail = built("sysfont.txt", 2);
    ASSERT_EQ(detail.width, 256u);
    // Texel (9, 32) of the plain sheet covers (18, 64) to (19, 65) at scale 2; two opposite
    // corners of that block are checked.
    EXPECT_EQ(at(detail, 18, 64), 0xFFFFFFFFu);
    EXPECT_EQ(at(detail, 19, 65), 0xFFFFFFFFu);
}

TEST(SystemTextures, CubeAndRamp) {
    const Image cube = built("default_cube.txt");
    ASSERT_EQ(cube.faces, 6u);
    ASSERT_EQ(cube.texels.size(), 6u * 16 * 16);
    EXPECT_EQ(at(cube, 0, 0, 0), 150u | 160u << 8 | 175u << 16 | 255u << 24);
    // Row 15 is the last of 16 and must hold the bottom colour exactly. The column is arbitrary,
    // as the gradient runs only downwards.
    EXPECT_EQ(at(cube, 5, 15, 0), 90u | 88u << 8 | 84u << 16 | 255u << 24);
    EXPECT_EQ(at(cube, 3, 7, 2), at(cube, 3, 0, 2));
    const Image ramp = built("compare.txt");
    EXPECT_EQ(at(ramp, 0, 0), 0u);
    // With the last column at 255, (128 * 255) / 255 is 128 again, so each column holds its own
    // index.
    EXPECT_EQ(at(ramp, 128, 3), 128u * 0x01010101u);
    EXPECT_EQ(at(ramp, 255, 1), 0xFFFFFFFFu);
}

// A spot is white; its alpha is (1 - r)^2 of the texel centre's distance r
// from the middle over half the size, 0 from the inscribed circle out.
TEST(SystemTextures, SpotFallsOffFromTheMiddle) {
    Image spot;
    std::string error;
    ASSERT_TRUE(build("spot 8\n", 1, &spot, &error)) << error;
    ASSERT_EQ(spot.width, 8u);
    ASSERT_EQ(spot.height, 8u);
    struct Case {
        u32 x, y;
    };
    // The first two mirror each other beside the centre and give alpha 173. (0, 4) and (6, 1) lie
    // near the rim at r = 0.884 and give 3, and the corner has r = 1.24, outside the circle, so it
    // gives 0.
    for (const Case& c : {Case{3, 3}, Case{4, 3}, Case{0, 4}, Case{0, 0}, Case{6, 1}}) {
        const f32 dx = (static_cast<f32>(c.x) + 0.5f - 4.0f) / 4.0f, dy = (static_cast<f32>(c.y) + 0.5f - 4.0f) / 4.0f;
        const f32 r = std::sqrt(dx * dx + dy * dy);
        const u32 alpha = r < 1.0f ? static_cast<u32>((1.0f - r) * (1.0f - r) * 255.0f + 0.5f) : 0u;
        EXPECT_EQ(at(spot, c.x, c.y), 0x00FFFFFFu | alpha << 24) << c.x << " " << c.y;
    }
    // Symmetric about the middle.
    EXPECT_EQ(at(spot, 1, 2), at(spot, 6, 5));
}

TEST(SystemTextures, BadSourcesNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
        // Cases that leave the scale out get 1; only the last two in the table set it.
        u32 scale = 1;
    };
    const Case cases[] = {
        {"", "line 0: empty source"},
        {"shape 4\n", "line 1: expected font, cube, ramp or spot"},
        {"spot 1\n", "line 1: expected: spot"},
        {"spot 1025\n", "line 1: expected: spot"},
        {"spot 16\nspot 16\n", "line 2: nothing may follow a spot"},
        {"font 8 8 0 8\n", "line 1: expected: font"},
        {"font 4 4 2 2\nglyph 4\n", "line 2: expected a glyph row"},
        {"font 4 4 2 2\nglyph 1\n#####\n", "line 3: glyph row wider than the cell"},
        {"font 4 4 2 2\nsame 1 2\n", "line 2: glyph 2 not given before"},
        {"font 4 4 2 2\nglyph 1\n#.\nglyph 1\n", "line 4: glyph 1 given twice"},
        {"cube 4\nface 0 1 2 3 4 5 6 7 8\n", "line 2: face 1 missing"},
        {"cube 4\nface 6 1 2 3 4 5 6 7 8\n", "line 2: expected: face"},
        {"cube 4\nface 0 1 2 3 4 5 6 7 256\n", "line 2: expected: face"},
        {"ramp 1 4\n", "line 1: expected: ramp"},
        {"ramp 4 4\nramp 4 4\n", "line 2: nothing may follow a ramp"},
        {"ramp 4096 4\n", "line 1: scaled image past 4096", 2},
        {"ramp 4 4\n", "line 0: scale 1 to 8", 9},
    };
    for (const Case& c : cases) {
        Image image;
        std::string error;
        EXPECT_FALSE(build(c.text, c.scale, &image, &error)) << c.text;
        // rfind with position 0 can match only at the start, so the table needs just the beginning
        // of each message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
    }
}

TEST(SystemTextures, BuiltFilesAreTheWritersBytes) {
    struct Case {
        const char* name;
        const char* source;
        u32 scale;
    };
    for (const Case& c :
         {Case{"sysfont_AM_NOMIP", "sysfont.txt", 1}, Case{"detail_sysfont_AM_NOMIP", "sysfont.txt", 2},
          Case{"DefaultCube_CM", "default_cube.txt", 1}, Case{"compare_NUKI_NOMIP", "compare.txt", 1}}) {
        // The expected bytes come from the code under test, so a file on disk built from an older
        // source or writer fails here.
        std::vector<u8> expected;
        ASSERT_TRUE(writeTex(built(c.source, c.scale), &expected));
        const std::string file = readFile(std::string(QEL_SYSTEM_TEXTURE_OUT) + "/" + c.name + ".tex");
        EXPECT_EQ(file, std::string(expected.begin(), expected.end())) << c.name;
        // The explicit length keeps the zero byte, at which a plain C string would end.
        EXPECT_EQ(file.substr(0, 4), std::string("TEX\0", 4)) << c.name;
    }
}

}  // namespace
