// The font and message files: what a good file loads into, saving back
// byte for byte, and the files that are refused (each leaving what the
// resource held).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/tests/text_support.h"
#include "engine/render/device/Texture.h"
#include "engine/render/texture/rTexture.h"
#include "engine/render/texture/rTextureWriter.h"
#include "testing/TempTree.h"

namespace text_file_test {

namespace {

using text_test::FontFile;
using text_test::MessageLabel;

// The stream reads the string's own buffer, and the cast is there because it takes a non-const
// pointer. The stream is gone when this returns, so whatever a test checks afterwards has to be
// held by the resource itself.
template <class R>
bool loadBytes(R* r, const std::string& bytes) {
    VxMemoryStream in(const_cast<char*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r->load(&in);
}

// The write position is taken as the length, so only the bytes written are compared. A failed save
// is reported with EXPECT_TRUE because the ASSERT macros need a function that returns void.
template <class R>
std::string saveBytes(R* r) {
    VxMemoryStream out;
    EXPECT_TRUE(r->save(&out));
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), out.tell());
}

rGUIFont::Glyph glyph(u32 code, u32 w, u32 h) {
    return {code, rGUIFont::makePlace(0, 2, 3), rGUIFont::makeSize(1, w, h), 0x1000u | 9u};
}

FontFile dynamicFont() {
    FontFile f;
    f.attr = rGUIFont::ATTR_DYNAMIC;
    f.pages = 2;
    f.ascent = 30.2f;
    f.descent = 7.9f;
    f.offsets = {1.5f, -2.0f};
    f.glyphs = {glyph(32, 10, 0), glyph(65, 30, 30), glyph(66, 28, 12), glyph(12354, 30, 29)};
    // Three words per glyph: place, index word and links. Some differ from what loading leaves:
    // record 0 carries index 7, and record 1 has 5 in the upper half of its index word.
    f.dynamic = {0x00300200u, 7, 0xFFFFFFFFu, 0x00400300u, 0x00050001u, 0xFFFFFFFFu,
                 0x00500400u, 2, 0xFFFFFFFFu, 0x00600500u, 3,           0xFFFFFFFFu};
    return f;
}

std::string texFile() {
    rTextureWriter::Description d;
    d.width = 4;
    d.height = 4;
    std::vector<u8> out;
    EXPECT_TRUE(rTextureWriter::write(d, {std::vector<u8>(rTextureWriter::levelBytes(d, 0), 0xFF)}, &out));
    return std::string(out.begin(), out.end());
}

}  // namespace

TEST(GuiFontFile, DynamicFontLoadsItsCacheAndSavesBack) {
    // Both rows have glyphs at most 30 wide. Format 7 keeps the cell at 30, format 24 brings it to
    // 32. The cell height is 38 in both, in line with ascent plus descent, 30.2 + 7.9 = 38.1, and
    // above the tallest glyph.
    const struct {
        u32 format;
        u32 tallest;
        u32 cellW;
        u32 cellH;
    } cases[] = {{7, 30, 30, 38}, {24, 31, 32, 38}};
    for (const auto& c : cases) {
        FontFile f = dynamicFont();
        f.format = c.format;
        f.glyphs[3] = glyph(12354, 30, c.tallest);
        rGUIFont font;
        ASSERT_TRUE(loadBytes(&font, f.bytes())) << font.getError();
        EXPECT_TRUE(font.isDynamic());
        EXPECT_EQ(font.mGlyphNum, 4u);
        EXPECT_EQ(font.mCellWidth, c.cellW) << c.format;
        EXPECT_EQ(font.mCellHeight, c.cellH) << c.format;
        EXPECT_EQ(font.mRowsPerTexture, 26u);  // 1024 / 38
        EXPECT_STREQ(font.mpName, "font");
        EXPECT_EQ(font.mOffsetNum, 2u);
        EXPECT_EQ(font.mpOffsetTable[1], -2.0f);
        // Each record takes its own index and no links.
        EXPECT_EQ(font.mpDynamicGlyphs[1].mPlace, 0x00400300u);
        EXPECT_EQ(font.mpDynamicGlyphs[1].mGlyph, 1u);
        EXPECT_EQ(font.mpDynamicGlyphs[1].mLink[1], rGUIFont::kNoLink);
        ASSERT_NE(font.getTexture(0), nullptr);  // the one cache texture
        // The header counts two pages, yet there is no second texture: FontFile sets the cache
        // count to 1.
        EXPECT_EQ(font.getTexture(1), nullptr);
        EXPECT_EQ(font.findGlyph(66), &font.mpGlyphs[2]);
        EXPECT_EQ(font.findGlyph(67), nullptr);
        EXPECT_TRUE(font.updatePageLoading());  // requests are declined: nothing to copy
        EXPECT_EQ(font.mCacheCursor, 0xFFFFu);

        // Saved, the bytes come back with the records' indices and links as
        // loading set them.
        FontFile expected = f;
        // The index word keeps its upper half and gets the record number below it: record 0 goes
        // from 7 to 0, record 1 stays 0x00050001. The place word has to come back as it was.
        for (u32 i = 0; i < 4; ++i) {
            expected.dynamic[i * 3 + 1] = i | (f.dynamic[i * 3 + 1] & 0xFFFF0000u);
            expected.dynamic[i * 3 + 2] = 0xFFFFFFFFu;
        }
        EXPECT_EQ(saveBytes(&font), expected.bytes());
    }
}

TEST(GuiFontFile, StaticFontLoadsItsPageTexturesByName) {
    testing_fs::TempTree tree;
    for (const char* name : {"font/msg_00_HQ", "font/msg_01_HQ", "font/msg_02_HQ", "font/msg_00"})
        ASSERT_TRUE(tree.write(std::string("nativeDX11/") + name + ".tex", texFile()));
    sResource manager;
    manager.setRootDirectory(tree.root().c_str());
    FontFile f;
    f.name = "font\\msg";
    // Suffix 2 selects _HQ. A page name is the base name, the two-digit page number and the
    // suffix, so page 2 is font\msg_02_HQ.
    f.suffix = 2;
    f.pages = 3;
    f.glyphs = {glyph(32, 4, 4), {65, rGUIFont::makePlace(2, 0, 0), 0, 0}};
    {
        // The fonts live in a block of their own, so they are destroyed before the lookup that
        // follows it, while the manager outlives them.
        rGUIFont font;
        ASSERT_TRUE(loadBytes(&font, f.bytes())) << font.getError();
        for (u32 i = 0; i < 3; ++i) ASSERT_NE(font.getTexture(i), nullptr) << i;
        EXPECT_EQ(font.getTexture(3), nullptr);
        EXPECT_STREQ(font.mpPageResources[2]->getPath(), "font\\msg_02_HQ");
        EXPECT_EQ(saveBytes(&font), f.bytes());

        // Suffix 9 uses entry 0: page 0 is msg_00. With a second page that
        // is not there, the load fails and the font keeps its three pages.
        f.suffix = 9;
        f.pages = 1;
        rGUIFont one;
        ASSERT_TRUE(loadBytes(&one, f.bytes())) << one.getError();
        EXPECT_STREQ(one.mpPageResources[0]->getPath(), "font\\msg_00");
        // Page 1 would now be font\msg_01, and only font\msg_01_HQ was written.
        f.pages = 2;
        EXPECT_FALSE(loadBytes(&font, f.bytes()));
        EXPECT_STREQ(font.getError(), "a page texture is missing");
        EXPECT_EQ(font.mTextureNum, 3u);
        EXPECT_NE(font.getTexture(2), nullptr);
    }
    EXPECT_EQ(manager.getResource(&rTexture::DTI, "font\\msg_01_HQ", sResource::REQ_LOOKUP), nullptr);  // released
}

TEST(GuiFontFile, RefusedFilesKeepTheFont) {
    const std::string good = dynamicFont().bytes();
    // Overwrites one word, lowest byte first, in a copy of the good file. The offsets follow
    // FontFile::bytes: magic 0, version 4, glyph count 28, offset count 32. The two offsets take
    // bytes 44 to 51, which puts the name length at 52.
    auto patched = [&](u32 offset, u32 value) {
        std::string b = good;
        for (u32 i = 0; i < 4; ++i) b[offset + i] = static_cast<char>(value >> (8 * i));
        return b;
    };
    FontFile unordered = dynamicFont();
    std::swap(unordered.glyphs[1], unordered.glyphs[2]);
    FontFile manyPages = dynamicFont();
    manyPages.pages = 257;
    FontFile badCache = dynamicFont();
    badCache.cacheSize = 14;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"magic", patched(0, 0x00444646)},
        {"version", patched(4, 0x10C07)},
        {"glyph count beyond the file", patched(28, 0x10000000)},
        {"offset count beyond the file", patched(32, 0xFFFFFFFF)},
        {"name beyond the file", patched(52, 0xFFFFFFFF)},
        {"glyph order", unordered.bytes()},
        {"page count", manyPages.bytes()},
        {"cache size index", badCache.bytes()},
    };
    // One font goes through all the cases, so a refusal that altered it would also show in the
    // cases that follow.
    rGUIFont font;
    ASSERT_TRUE(loadBytes(&font, good));
    for (const auto& c : cases) {
        EXPECT_FALSE(loadBytes(&font, c.bytes)) << c.what;
        EXPECT_STRNE(font.getError(), "") << c.what;
        EXPECT_EQ(font.mGlyphNum, 4u) << c.what;
        EXPECT_NE(font.findGlyph(12354), nullptr) << c.what;
    }
    // Every cut of a good file is refused.
    for (size_t n = 0; n < good.size(); ++n) {
        // The longest cut lacks just the last byte, part of the final link word; length 0 is an
        // empty file.
        EXPECT_FALSE(loadBytes(&font, good.substr(0, n))) << n;
        EXPECT_EQ(font.mCellHeight, 38u) << n;
    }
    EXPECT_TRUE(loadBytes(&font, good));
}

TEST(GuiMessageFile, LoadsLabelsAndTextsAndSavesBack) {
    // "b" and "abc": two labels; the first text is empty.
    const std::string bytes = text_test::messageFile({"", "hello", "bye"}, {{"abc", 2}, {"b", 1, false}});
    rGUIMessage messages;
    ASSERT_TRUE(loadBytes(&messages, bytes)) << messages.getError();
    EXPECT_EQ(messages.mHeaderValue32, 0x12345678u);
    // Stored with the lower word first: 0x9ABCDEF0, then 0x0FEDCBA9.
    EXPECT_EQ(messages.mHeaderValue64, 0x0FEDCBA99ABCDEF0u);
    EXPECT_STREQ(messages.mpName, "talk");
    EXPECT_EQ(messages.getMessageIndex("abc"), 2);
    EXPECT_STREQ(messages.getMessage(2), "bye");
    EXPECT_STREQ(messages.getMessage(0), "");
    // Index 3 is past the last text and gives an empty string, just as text 0 does, which really
    // is empty.
    EXPECT_STREQ(messages.getMessage(3), "");
    EXPECT_EQ(messages.getMessageIndex("abd"), -1);
    EXPECT_EQ(messages.mpHashTable[0x3D], &messages.mpLabel[0]);  // "abc" hashes to slot 0x3D
    EXPECT_EQ(saveBytes(&messages), bytes);

    // The compare-name bit: clear, equal check values are enough; set, the
    // text must be equal too. Label 0 takes "b"'s check values.
    rGUIMessage::Label& first = messages.mpLabel[0];
    u32 h1;
    rGUIMessage::labelHashes("b", &h1, &first.mHash2, &first.mHash3);
    // Label 0 becomes the head of b's slot and its link is cut below, so the real label b cannot
    // be reached and a match can only be label 0.
    messages.mpHashTable[h1 & 0xFF] = &first;
    first.mpNext = nullptr;
    // Bit 31 is set for label 0, as compareName defaults to true, so the names abc and b are
    // compared and differ.
    EXPECT_EQ(messages.findLabel("b"), nullptr);
    first.mIndexWord &= 0x7FFFFFFFu;
    EXPECT_EQ(messages.findLabel("b"), &first);

    // No labels: lookups find nothing, texts by index still work.
    rGUIMessage plain;
    // With an empty label list the file has neither label entries nor a slot table.
    ASSERT_TRUE(loadBytes(&plain, text_test::messageFile({"one", "two"}, {})));
    EXPECT_EQ(plain.findLabel("abc"), nullptr);
    EXPECT_STREQ(plain.getMessage(1), "two");
}

TEST(GuiMessageFile, AChainThroughLabelZeroSavesBackTheSame) {
    // A label that shares "abc"'s hash slot, chained in front of it.
    std::string other;
    // Tries k0, k1 and so on until the low byte of the first hash is 0x3D, the slot of "abc".
    for (u32 i = 0; other.empty(); ++i) {
        const std::string name = "k" + std::to_string(i);
        u32 h1, h2, h3;
        rGUIMessage::labelHashes(name.c_str(), &h1, &h2, &h3);
        if ((h1 & 0xFF) == 0x3D) other = name;
    }
    rGUIMessage messages;
    ASSERT_TRUE(loadBytes(&messages, text_test::messageFile({"x", "y"}, {{"abc", 0}, {other, 1}})));
    // messageFile puts label 0 in front of label 1. These three assignments turn that round, so
    // that a link leads to label 0. Such a link needs a code of its own, because a stored 0 means
    // the end of the chain.
    messages.mpLabel[0].mpNext = nullptr;
    messages.mpLabel[1].mpNext = &messages.mpLabel[0];
    messages.mpHashTable[0x3D] = &messages.mpLabel[1];
    const std::string saved = saveBytes(&messages);
    // Label 1's link (the fifth word of the second entry) is 0xFFFFFFFF.
    const size_t entries = 40 + 5;
    // Ten header words and the terminated name make 45 bytes, an entry has 20, and the link comes
    // after four words: 45 + 20 + 16 = 81.
    EXPECT_EQ(saved.substr(entries + 20 + 16, 4), std::string(4, '\xFF'));
    rGUIMessage again;
    ASSERT_TRUE(loadBytes(&again, saved)) << again.getError();
    EXPECT_EQ(again.mpLabel[1].mpNext, &again.mpLabel[0]);
    EXPECT_EQ(again.getMessageIndex("abc"), 0);
    EXPECT_EQ(again.getMessageIndex(other.c_str()), 1);
    EXPECT_EQ(saveBytes(&again), saved);
}

TEST(GuiMessageFile, RefusedFilesKeepTheMessages) {
    const std::string good = text_test::messageFile({"hello", "bye"}, {{"abc", 1}, {"b", 0}});
    const size_t entries = 40 + 5;  // header and the name "talk"
    // Two entries of five words take 40 bytes and the 256 slot words 1024, so the blocks start at
    // 45, 85 and 1109.
    const size_t slots = entries + 40;
    const size_t names = slots + 1024;
    auto patched = [&](size_t offset, u32 value) {
        std::string b = good;
        for (u32 i = 0; i < 4; ++i) b[offset + i] = static_cast<char>(value >> (8 * i));
        return b;
    };
    std::string unterminated = good;
    unterminated[names + 5] = 'x';  // "b" loses its terminator: the block ends first
    // The name block holds abc and b with their terminators, 6 bytes, so offset 6 is the first one
    // outside it. Two labels allow the indices 0 and 1, so link 2 and slot value 5 are out of
    // range. The text block has two texts, one fewer than the patched count. In the last row label
    // 0 gets the link 0xFFFFFFFF, which stands for label 0, so its chain leads back to itself.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"magic", patched(0, 0x00444D48)},
        {"version", patched(4, 0x10303)},
        {"label count beyond the file", patched(20, 0x01000000)},
        {"text count beyond the texts", patched(24, 3)},
        {"name beyond the file", patched(36, 0xFFFFFF00)},
        {"label name offset", patched(entries + 12, 6)},
        {"unterminated label name", unterminated},
        {"label link", patched(entries + 16, 2)},
        {"hash slot", patched(slots + 0x3D * 4, 5)},
        {"chain loop", patched(entries + 16, 0xFFFFFFFF)},
    };
    rGUIMessage messages;
    ASSERT_TRUE(loadBytes(&messages, good));
    for (const auto& c : cases) {
        EXPECT_FALSE(loadBytes(&messages, c.bytes)) << c.what;
        EXPECT_STRNE(messages.getError(), "") << c.what;
        EXPECT_EQ(messages.getMessageIndex("abc"), 1) << c.what;
        EXPECT_STREQ(messages.getMessage(0), "hello") << c.what;
    }
    for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(loadBytes(&messages, good.substr(0, n))) << n;
    EXPECT_STREQ(messages.getMessage(1), "bye");

    // A fresh resource that refuses a file stays empty.
    rGUIMessage fresh;
    // Row 1 has the wrong version. The header field must keep the 0xFFFFFFFF it had before the
    // load and not take the file's 0x12345678.
    EXPECT_FALSE(loadBytes(&fresh, cases[1].bytes));
    EXPECT_STREQ(fresh.getMessage(0), "");
    EXPECT_EQ(fresh.mHeaderValue32, 0xFFFFFFFFu);
}

}  // namespace text_file_test
