/*
 * Checks the text builders by reading back what they produce. The message tests compile small
 * sources, then load the bytes through the engine's own rGUIMessage or compare the error text. The
 * font test walks the bytes of the built file by offset, then uses each glyph record to look up
 * its rectangle in the page texture.
 */
#include <gtest/gtest.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIMessage.h"
#include "tools/text_content/TextContent.h"

namespace {

// Reads four bytes, low byte first, with no bounds check, so callers assert the size beforehand.
// The top byte is widened before its shift because a promoted int could overflow at 24 bits.
u32 le32(const std::vector<u8>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

TEST(Messages, LabelsFindTheirTexts) {
    std::vector<u8> gmd;
    std::string error;
    ASSERT_TRUE(textcontent::buildMessages("# the boot screen\n"
                                           "title   QEL STATION\n"
                                           "\n"
                                           "  wait  Connecting to the center ...\\nplease wait\n",
                                           "msg\\boot", &gmd, &error))
        << error;
    rGUIMessage m;
    VxMemoryStream in(gmd.data(), static_cast<u32>(gmd.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(m.load(&in)) << m.getError();
    // Indexes follow source order and skip comments and blank lines, so the label on the fourth
    // line gets index 1.
    ASSERT_EQ(m.getMessageIndex("title"), 0);
    ASSERT_EQ(m.getMessageIndex("wait"), 1);
    EXPECT_EQ(m.getMessageIndex("none"), -1);
    EXPECT_STREQ(m.getMessage(0), "QEL STATION");
    // The source holds a backslash and an n, which the builder turns into a real newline. The
    // indent before the label is dropped.
    EXPECT_STREQ(m.getMessage(1), "Connecting to the center ...\nplease wait");
}

TEST(Messages, AMistakeNamesItsLine) {
    struct Case {
        const char* source;
        const char* error;
    } cases[] = {
        {"a one\nlonely\n", "line 2: a message is LABEL TEXT"},
        {"a one\n# b\na two\n", "line 3: the label a is given twice"},
    };
    for (const Case& c : cases) {
        std::vector<u8> gmd;
        std::string error;
        EXPECT_FALSE(textcontent::buildMessages(c.source, "msg\\x", &gmd, &error));
        EXPECT_EQ(error, c.error);
    }
}

// The font from the Debian package: every printable character, each image
// on the page with ink in it (but the space), the metrics of the size.
TEST(Fonts, RasterisesThePrintableCharacters) {
    textcontent::Font font;
    std::string error;
    ASSERT_TRUE(textcontent::buildFont(QEL_FONT_SANS, 32, "font\\main", &font, &error)) << error;
    const std::vector<u8>& f = font.gfd;
    ASSERT_GE(f.size(), 44u);
    EXPECT_EQ(le32(f, 0), rGUIFont::kMagic);
    EXPECT_EQ(le32(f, 20), 32u);  // size
    EXPECT_EQ(le32(f, 24), 1u);  // pages
    const u32 glyphs = le32(f, 28);
    ASSERT_EQ(glyphs, textcontent::kLastCode - textcontent::kFirstCode + 1);
    // After the 44 fixed bytes come as many 4-byte entries as the word at offset 32 says, then the
    // name's length, its characters and one more byte. With n entries the 9-character name starts
    // at 48 + 4n and the glyphs at 58 + 4n.
    const size_t nameAt = 44 + 4 * le32(f, 32);
    const u32 nameLength = le32(f, nameAt);
    EXPECT_EQ(std::string(f.begin() + nameAt + 4, f.begin() + nameAt + 4 + nameLength), "font\\main");
    size_t at = nameAt + 4 + nameLength + 1;
    // The exact size, 16 bytes a glyph, keeps the reads in the loop below inside the file.
    ASSERT_EQ(f.size(), at + 16 * glyphs);
    // The page texture's texels are the file's last 512 x 512 x 4 bytes.
    const std::vector<u8>& page = font.page;
    ASSERT_GE(page.size(), 512u * 512u * 4u);
    const u8* texels = page.data() + page.size() - 512u * 512u * 4u;
    u32 advanceW = 0, advanceI = 0;
    for (u32 i = 0; i < glyphs; ++i, at += 16) {
        rGUIFont::Glyph g{le32(f, at), le32(f, at + 4), le32(f, at + 8), le32(f, at + 12)};
        EXPECT_EQ(g.mCode, textcontent::kFirstCode + i);
        EXPECT_LE(g.x() + g.width(), 512u);
        EXPECT_LE(g.y() + g.height(), 512u);
        // Counts texels whose fourth byte is over 128, so faint edges alone don't pass as ink.
        u32 ink = 0;
        for (u32 y = g.y(); y < g.y() + g.height(); ++y)
            for (u32 x = g.x(); x < g.x() + g.width(); ++x) ink += texels[(y * 512 + x) * 4 + 3] > 128;
        EXPECT_EQ(ink > 0, g.mCode != ' ') << static_cast<char>(g.mCode);
        if (g.mCode == 'W') advanceW = g.advance();
        if (g.mCode == 'i') advanceI = g.advance();
    }
    // Equal advances would mean the font's proportional widths were lost.
    EXPECT_GT(advanceW, advanceI);
    EXPECT_FALSE(textcontent::buildFont("/nonexistent.ttf", 32, "font\\x", &font, &error));
    EXPECT_NE(error.find("/nonexistent.ttf"), std::string::npos) << error;
}

}  // namespace
