/*
 * Checks the converters between Shift-JIS (code page 932), UTF-8 and UTF-16, and the functions
 * that detect an encoding and find character boundaries. A conversion returns the bytes it needs
 * including the NUL, or -1 on failure, and the text before the failure stays in the destination.
 * Small cases with known bytes come first, then sweeps over the whole character table, which are
 * compared with the system's converter and with a separate UTF-8 encoder written here. The last
 * tests cover lengths, byte order, detection and tracking.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "engine/core/VxCp932Table.h"
#include "engine/core/VxTextEncoding.h"

namespace text_encoding_test {

namespace {

// Converts with a destination of the given size; returns the text written
// (up to its NUL) and the result in `result`.
std::string sjisToUtf8Str(const std::string& in, int* result, int destSize = 256) {
    // The filler is not zero, so the string built below ends at a NUL the converter wrote itself.
    // At least one byte is allocated, while the converter still receives destSize as given.
    std::vector<char> dest(static_cast<size_t>(destSize > 0 ? destSize : 1), '\x7f');
    *result = sjisToUtf8(in.c_str(), static_cast<int>(in.size()), dest.data(), destSize);
    return std::string(dest.data());
}

std::string utf8ToSjisStr(const std::string& in, int* result, int destSize = 256) {
    std::vector<char> dest(static_cast<size_t>(destSize > 0 ? destSize : 1), '\x7f');
    *result = utf8ToSjis(in.c_str(), static_cast<int>(in.size()), dest.data(), destSize);
    return std::string(dest.data());
}

// The length passed is a count of 16-bit units, not of bytes.
std::string utf16ToUtf8Str(const std::vector<u16>& in, bool swap, int* result) {
    char dest[64];
    *result = utf16ToUtf8(in.data(), static_cast<int>(in.size()), dest, sizeof(dest), swap);
    return std::string(dest);
}

}  // namespace

TEST(TextEncoding, EmptyTextConvertsToOneNul) {
    char dest[4] = {'x', 'x', 'x', 'x'};
    // A length of -1 means that the text runs to its NUL; 0 gives an empty text directly. Both
    // return 1, for the NUL.
    EXPECT_EQ(sjisToUtf8("", -1, dest, 4), 1);
    EXPECT_EQ(dest[0], 0);
    EXPECT_EQ(utf8ToSjis("", 0, dest, 4), 1);
    const u16 empty16[] = {0};
    EXPECT_EQ(utf16ToUtf8(empty16, -1, dest, 4, false), 1);
    EXPECT_EQ(sjisToUtf8("", -1, nullptr, 0), 1);
}

TEST(TextEncoding, KnownCharactersBothWays) {
    struct Case {
        const char* sjis;
        const char* utf8;
    };
    // Some literals are split because a hex escape takes every hex digit after it: written
    // together, \x5C and B would be read as one escape.
    const Case cases[] = {
        {"abc\\~", "abc\\~"},
        {"\xB1", "\xEF\xBD\xB1"},  // half-width katakana
        {"\x82\xA0", "\xE3\x81\x82"},  // hiragana a
        {"\x93\xFA\x96\x7B\x8C\xEA", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},  // a trail byte of 0x7B
        {"\x81\x40", "\xE3\x80\x80"},  // ideographic space
        {"A\x81\x5C"
         "B",
         "A\xE2\x80\x95"
         "B"},  // a trail byte of 0x5C
    };
    // Each pair is converted both ways. The three kanji take 6 bytes in Shift-JIS and 9 in UTF-8,
    // so the results are 10 and 7 with the NUL.
    for (const Case& c : cases) {
        int r;
        EXPECT_EQ(sjisToUtf8Str(c.sjis, &r), c.utf8) << c.sjis;
        EXPECT_EQ(r, static_cast<int>(strlen(c.utf8)) + 1);
        EXPECT_EQ(utf8ToSjisStr(c.utf8, &r), c.sjis);
        EXPECT_EQ(r, static_cast<int>(strlen(c.sjis)) + 1);
        // Without a destination the same sizes are counted.
        EXPECT_EQ(sjisToUtf8(c.sjis, -1, nullptr, 0), static_cast<int>(strlen(c.utf8)) + 1);
        EXPECT_EQ(utf8ToSjis(c.utf8, -1, nullptr, 0), static_cast<int>(strlen(c.sjis)) + 1);
    }
}

TEST(TextEncoding, DuplicateCodesComeBackAsTheLowestCode) {
    // Each row has a code, its UTF-8, and the code that the way back gives. 0xFA40 and 0xEEEF
    // stand for the same character, and the lower one, 0xEEEF, comes back.
    struct Case {
        const char* sjis;
        const char* utf8;
        const char* back;
    };
    const Case cases[] = {
        {"\x87\x90", "\xE2\x89\x92", "\x81\xE0"},  // NEC row 13 duplicate of U+2252
        {"\xFA\x5B", "\xE2\x88\xB5", "\x81\xE6"},  // IBM duplicate of U+2235
        {"\xFA\x40", "\xE2\x85\xB0", "\xEE\xEF"},  // IBM small roman one: the NEC-selected code
        {"\xED\x40", "\xE7\xBA\x8A", "\xED\x40"},  // NEC-selected IBM kanji stays
    };
    for (const Case& c : cases) {
        int r;
        EXPECT_EQ(sjisToUtf8Str(c.sjis, &r), c.utf8);
        EXPECT_EQ(utf8ToSjisStr(c.utf8, &r), c.back);
    }
}

TEST(TextEncoding, EveryTableCharacterRoundTrips) {
    int characters = 0;
    for (u32 row = 0; row < kCp932LeadCount; ++row) {
        for (u32 col = 0; col < kCp932TrailCount; ++col) {
            const u16 unit = kCp932Double[row * kCp932TrailCount + col];
            // A zero marks a code without a character.
            if (unit == 0) continue;
            ++characters;
            // Rebuilds the code from its place in the table. Columns 0 to 62 are trail bytes 0x40
            // to 0x7E and column 63 is 0x80, because 0x7F is never a trail byte.
            const char code[3] = {static_cast<char>(kCp932LeadRows[row]),
                                  static_cast<char>(col < 63 ? 0x40 + col : 0x80 + col - 63), 0};
            int r;
            const std::string utf8 = sjisToUtf8Str(code, &r);
            ASSERT_GT(r, 1) << std::hex << row << " " << col;
            const std::string back = utf8ToSjisStr(utf8, &r);
            // Two bytes and the NUL: a character from the double-byte table never comes back as a
            // single byte.
            ASSERT_EQ(r, 3);
            // The code that comes back is the lowest with the same character.
            EXPECT_LE(static_cast<u8>(back[0]) << 8 | static_cast<u8>(back[1]),
                      static_cast<u8>(code[0]) << 8 | static_cast<u8>(code[1]));
            // A duplicate may come back as another code, so the test compares the character and
            // not the bytes.
            EXPECT_EQ(sjisToUtf8Str(back, &r), utf8);
        }
    }
    // The loop skips zero entries, so without this total a table that had lost characters would
    // still pass.
    EXPECT_EQ(characters, 7724);
}

// The system's converter (glibc's iconv, code page 932) gives the same bytes
// for every single- and double-byte code, and rejects the same codes; only
// the user-defined area (leads 0xF0-0xF9), which it maps to private-use
// characters, is rejected here on purpose.
TEST(TextEncoding, EveryCodeMatchesTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    // Where the system lacks this code page there is nothing to compare with, so the test is
    // skipped, not failed.
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP932 converter on this system";
    // Converts one code; ok is set only if there was no error and all input was used, so a lead
    // byte on its own counts as rejected.
    auto system = [&](std::string in, bool* ok) {
        char out[16];
        char* src = in.data();
        size_t inLeft = in.size();
        char* dst = out;
        size_t outLeft = sizeof out;
        // Null arguments put the converter back in its initial state, so a rejected code cannot
        // affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        *ok = iconv(cd, &src, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
        return std::string(out, dst);
    };
    std::vector<std::string> codes;
    // Starts at 1, since a zero byte would end the text. Lead bytes on their own are included and
    // must fail on both sides.
    for (u32 b = 1; b < 0x100; ++b) codes.emplace_back(1, static_cast<char>(b));
    for (u32 lead = 0x81; lead <= 0xFC; ++lead) {
        if ((lead >= 0xA0 && lead <= 0xDF) || (lead >= 0xF0 && lead <= 0xF9)) continue;
        // Covers the whole trail range, with the invalid 0x7F in it: 189 trails for each lead.
        for (u32 trail = 0x40; trail <= 0xFC; ++trail)
            codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
    for (const std::string& code : codes) {
        const u32 word = code.size() == 1 ? static_cast<u8>(code[0])
                                          : static_cast<u32>(static_cast<u8>(code[0])) << 8 | static_cast<u8>(code[1]);
        bool ok;
        const std::string expected = system(code, &ok);
        int r;
        const std::string ours = sjisToUtf8Str(code, &r);
        // For a rejected code only the -1 is compared; the output counts only when both sides
        // accept.
        if (!ok) {
            EXPECT_EQ(r, -1) << std::hex << word;
            continue;
        }
        // iconv writes no NUL here, so one is added to its length.
        EXPECT_EQ(r, static_cast<int>(expected.size()) + 1) << std::hex << word;
        EXPECT_EQ(ours, expected) << std::hex << word;
    }
    iconv_close(cd);
}

TEST(TextEncoding, InvalidShiftJisFails) {
    struct Case {
        const char* text;
        const char* written;  // what the destination holds after the failure
    };
    const Case cases[] = {
        {"A\xF0\x40"
         "B",
         "A"},  // user-defined area
        {"AB\x85\x40", "AB"},  // a lead byte without characters
        {"\x82\xA0\x81", "\xE3\x81\x82"},  // lead byte at the end
        {"A\x82\x20", "A"},  // bad trail byte
        {"A\x80", "A"},
        {"A\xA0", "A"},
        {"A\xFD", "A"},
        {"\x81\xAD", ""},  // a hole inside a defined row
    };
    for (const Case& c : cases) {
        int r;
        EXPECT_EQ(sjisToUtf8Str(c.text, &r), c.written) << c.text;
        EXPECT_EQ(r, -1);
        // Counting without a destination finds the same errors, so a caller can check a text
        // before allocating.
        EXPECT_EQ(sjisToUtf8(c.text, -1, nullptr, 0), -1);
    }
}

TEST(TextEncoding, InvalidUtf8Fails) {
    // Every text starts with a valid A, so the result shows that the conversion stopped exactly at
    // the bad sequence. In the overlong case, 0xC0 0x81 would decode to 1, which fits in one byte.
    const char* cases[] = {
        "A\xF0\x9F\x98\x80",  // four-byte character
        "A\x80",  // stray continuation byte
        "A\xC0\x81",  // overlong
        "A\xE3\x81",  // cut sequence
        "A\xE3\x41\x82",  // bad continuation
        "A\xFE",
        "A\xC3\xA9",  // a character the code page lacks
        "A\xEF\xBB\xBF",  // the byte-order mark is no character either
    };
    for (const char* text : cases) {
        int r;
        EXPECT_EQ(utf8ToSjisStr(text, &r), "A") << text;
        EXPECT_EQ(r, -1);
    }
}

TEST(TextEncoding, FullDestinationFails) {
    int r;
    // "aあ" needs 1 + 3 + 1 bytes in UTF-8.
    EXPECT_EQ(sjisToUtf8Str("a\x82\xA0", &r, 5), "a\xE3\x81\x82");
    EXPECT_EQ(r, 5);
    // One byte short: after the a there is no room for three bytes and the NUL, so the whole
    // character is left out, never a part of it.
    EXPECT_EQ(sjisToUtf8Str("a\x82\xA0", &r, 4), "a");
    EXPECT_EQ(r, -1);
    EXPECT_EQ(sjisToUtf8Str("ab", &r, 2), "a");
    EXPECT_EQ(r, -1);
    // The same text needs 1 + 2 + 1 = 4 bytes in Shift-JIS.
    EXPECT_EQ(utf8ToSjisStr("a\xE3\x81\x82", &r, 4), "a\x82\xA0");
    EXPECT_EQ(r, 4);
    EXPECT_EQ(utf8ToSjisStr("a\xE3\x81\x82", &r, 3), "a");
    EXPECT_EQ(r, -1);
    char one[1];
    EXPECT_EQ(sjisToUtf8("", 0, one, 1), 1);
    // A real pointer with a size of 0 or less is a full destination and fails. Only a null pointer
    // asks for the count.
    EXPECT_EQ(sjisToUtf8("a", 1, one, 0), -1);
    EXPECT_EQ(sjisToUtf8("a", 1, one, -5), -1);
    EXPECT_EQ(utf8ToSjis("a", 1, one, 0), -1);
    const u16 a16[] = {'a', 0};
    EXPECT_EQ(utf16ToUtf8(a16, 1, one, 0, false), -1);
    // One byte has room for the NUL but not for the a, so the call fails and the destination is an
    // empty text.
    EXPECT_EQ(utf16ToUtf8(a16, 1, one, 1, false), -1);
    EXPECT_EQ(one[0], 0);
}

// UTF-8 of one UTF-16 unit, written out here apart from the converter.
std::string utf8Of(u16 unit) {
    std::string out;
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        // For 0x3042 the three parts are 3, 1 and 2, which gives E3 81 82.
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

// Every table character, with ASCII and half-width katakana between them:
// the Shift-JIS text and, character by character, its UTF-8.
void tableText(std::string* sjis, std::vector<std::string>* utf8) {
    u32 k = 0;
    for (u32 row = 0; row < kCp932LeadCount; ++row) {
        for (u32 col = 0; col < kCp932TrailCount; ++col) {
            const u16 unit = kCp932Double[row * kCp932TrailCount + col];
            if (unit == 0) continue;
            *sjis += static_cast<char>(kCp932LeadRows[row]);
            *sjis += static_cast<char>(col < 63 ? 0x40 + col : 0x80 + col - 63);
            utf8->push_back(utf8Of(unit));
            // Adds a single-byte character after every fifth double-byte one, so that the two
            // lengths keep mixing and each group takes 11 bytes.
            if (++k % 5 == 0) {
                // Every third of these is a letter, the others katakana from 0xA1 to 0xA1 + 62 =
                // 0xDF. For k = 5 it is 0xA6, for k = 15 the letter p.
                const u8 single = static_cast<u8>(k % 3 == 0 ? 'a' + k % 26 : 0xA1 + k % 63);
                *sjis += static_cast<char>(single);
                utf8->push_back(utf8Of(kCp932Single[single]));
            }
        }
    }
}

TEST(TextEncoding, LongTextMatchesTheTableAtEveryDestinationSize) {
    std::string sjis;
    std::vector<std::string> chars;
    text_encoding_test::tableText(&sjis, &chars);
    std::string expected;
    for (const std::string& c : chars) expected += c;
    int r;
    EXPECT_EQ(sjisToUtf8Str(sjis, &r, static_cast<int>(expected.size()) + 1), expected);
    EXPECT_EQ(r, static_cast<int>(expected.size()) + 1);
    // r still holds the result of the full conversion, so counting has to agree with writing.
    EXPECT_EQ(sjisToUtf8(sjis.c_str(), static_cast<int>(sjis.size()), nullptr, 0), r);

    // A short destination holds the whole characters that fit before the NUL.
    const std::string head = sjis.substr(0, 120);
    std::string whole;
    std::vector<size_t> ends;  // UTF-8 length after each character of head
    // Walks head by lead byte: 0x81 to 0xA0 and above 0xDF step two bytes, the rest one. i counts
    // characters while at counts bytes.
    for (size_t i = 0, at = 0; at < head.size(); ++i) {
        at +=
            static_cast<u8>(head[at]) >= 0x81 && (static_cast<u8>(head[at]) < 0xA1 || static_cast<u8>(head[at]) > 0xDF)
            ? 2
            : 1;
        whole += chars[i];
        ends.push_back(whole.size());
    }
    // The complete text needs whole.size() + 1 bytes, so every size tried here is too small and
    // must return -1.
    for (int size = 1; size <= static_cast<int>(whole.size()); ++size) {
        // Finds the longest run of whole characters that leaves a byte for the NUL. If the first
        // character takes three bytes, sizes 1 to 3 give an empty text and size 4 gives that
        // character.
        size_t fits = 0;
        for (size_t e : ends)
            if (e + 1 <= static_cast<size_t>(size)) fits = e;
        EXPECT_EQ(sjisToUtf8Str(head, &r, size), whole.substr(0, fits)) << size;
        EXPECT_EQ(r, -1) << size;
    }

    // A bad code deep in a long text fails there, the text before it kept.
    std::string before;
    size_t cut = 0;
    // Steps by whole characters, so the bad code is inserted between two of them and not inside a
    // pair.
    for (size_t i = 0; cut < 600; ++i) {
        const u8 b = static_cast<u8>(sjis[cut]);
        cut += b >= 0x81 && (b < 0xA1 || b > 0xDF) ? 2 : 1;
        before += chars[i];
    }
    const std::string bad = sjis.substr(0, cut) + "\x85\x40" + sjis.substr(cut);
    // The destination has room to spare, so the failure can only come from the bad code.
    EXPECT_EQ(sjisToUtf8Str(bad, &r, static_cast<int>(expected.size()) + 8), before);
    EXPECT_EQ(r, -1);
}

TEST(TextEncoding, LengthStopsAtNulAndCount) {
    int r;
    // The explicit 5 keeps the NUL and the bytes after it in the string; a plain literal would end
    // at ab.
    const std::string withNul("ab\0cd", 5);
    char dest[16];
    EXPECT_EQ(sjisToUtf8(withNul.data(), 5, dest, 16), 3);
    EXPECT_STREQ(dest, "ab");
    EXPECT_EQ(sjisToUtf8("abcd", 2, dest, 16), 3);
    EXPECT_STREQ(dest, "ab");
    // A double-byte code cut by the length is not read past it.
    EXPECT_EQ(sjisToUtf8("\x82\xA0", 1, dest, 16), -1);
    // The same rule for UTF-8: two bytes of a three-byte sequence fail and leave an empty text.
    EXPECT_EQ(utf8ToSjisStr(std::string("\xE3\x81", 2), &r), "");
    EXPECT_EQ(r, -1);
}

TEST(TextEncoding, Utf16) {
    int r;
    // A leading byte-order mark decides the order and overrides the swap argument, and it is not
    // written out. 0xFFFE means swapped units, so 0x4100 is read as 0x0041.
    EXPECT_EQ(utf16ToUtf8Str({0xFFFE, 0x4100}, false, &r), "A");
    EXPECT_EQ(utf16ToUtf8Str({0xFFFE, 0x4100}, true, &r), "A");
    EXPECT_EQ(utf16ToUtf8Str({0xFEFF, 0x0041}, false, &r), "A");
    EXPECT_EQ(utf16ToUtf8Str({0xFEFF, 0x0041}, true, &r), "A");
    EXPECT_EQ(r, 2);
    // Without a mark the swap argument decides.
    EXPECT_EQ(utf16ToUtf8Str({0x4100, 0x4200}, true, &r), "AB");
    // A surrogate with no partner does not fail the call; it comes out as one space and the text
    // goes on.
    EXPECT_EQ(utf16ToUtf8Str({0x0041, 0xD83D, 0x0042}, false, &r), "A B");
    EXPECT_EQ(utf16ToUtf8Str({0x00E9, 0x3042, 0x0000, 0x0041}, false, &r), "\xC3\xA9\xE3\x81\x82");
    // Two bytes, three bytes and the NUL. The zero unit ends the text although the length given
    // goes further.
    EXPECT_EQ(r, 6);
    const u16 terminated[] = {0xFFFE, 0x4100, 0x4200, 0};
    char dest[8];
    EXPECT_EQ(utf16ToUtf8(terminated, -1, dest, 8, false), 3);
    EXPECT_STREQ(dest, "AB");
    EXPECT_EQ(utf16ToUtf8(terminated, -1, nullptr, 0, false), 3);
    const u16 hiragana[] = {0x3042};
    // The character alone would fill the 3 bytes, leaving no room for the NUL.
    EXPECT_EQ(utf16ToUtf8(hiragana, 1, dest, 3, false), -1);
}

TEST(TextEncoding, Detection) {
    struct Case {
        std::string text;
        int encoding;
    };
    // 0xB1 0xB2 cannot start a UTF-8 sequence but are katakana in Shift-JIS. A text cut inside a
    // UTF-8 sequence still counts as UTF-8, while 0xF0 0x40 fits neither.
    const Case cases[] = {
        {"plain text", VX_ENCODING_ASCII},
        {"", VX_ENCODING_ASCII},
        {"\x93\xFA\x96\x7B\x8C\xEA", VX_ENCODING_SJIS},
        {"\xB1\xB2", VX_ENCODING_SJIS},
        {"\xE6\x97\xA5\xE6\x9C\xAC", VX_ENCODING_UTF8},
        {"\xEF\xBB\xBF"
         "a\xC3\xA9",
         VX_ENCODING_UTF8_BOM},
        {"\x80\x80", VX_ENCODING_UNKNOWN},
        {"\xE3\x81", VX_ENCODING_UTF8},  // ends inside a sequence
        {"\xFA\x40", VX_ENCODING_SJIS},
        {"\xF0\x40", VX_ENCODING_UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detectEncoding(c.text.data(), static_cast<int>(c.text.size())), c.encoding) << c.text;
        EXPECT_EQ(detectEncoding(c.text.c_str(), -1), c.encoding) << c.text;
    }
    // Bytes after the given length do not count.
    EXPECT_EQ(detectEncoding("ab\x82\xA0", 2), VX_ENCODING_ASCII);
    // The NUL ends the check before the length does, so the 0x80 behind it is not seen.
    EXPECT_TRUE(isAscii("abc\0\x80", 5));
    EXPECT_FALSE(isAscii("abc\x80", -1));
    EXPECT_TRUE(isAscii("abc\x80", 3));
}

TEST(TextEncoding, CharacterClasses) {
    struct Case {
        u8 byte, next;
        int length, kind;
    };
    const Case cases[] = {
        {0x00, 0, 1, VX_SJIS_ASCII},      {0x7F, 0, 1, VX_SJIS_ASCII},      {0xA1, 0, 1, VX_SJIS_KATAKANA},
        {0xDF, 0, 1, VX_SJIS_KATAKANA},   {0x81, 0x40, 2, VX_SJIS_DOUBLE},  {0x9F, 0xFC, 2, VX_SJIS_DOUBLE},
        {0xEF, 0x80, 2, VX_SJIS_DOUBLE},  {0xFC, 0x40, 2, VX_SJIS_DOUBLE},  {0x81, 0x7F, 0, VX_SJIS_INVALID},
        {0x81, 0xFD, 0, VX_SJIS_INVALID}, {0x80, 0x40, 0, VX_SJIS_INVALID}, {0xA0, 0x40, 0, VX_SJIS_INVALID},
        {0xF0, 0x40, 0, VX_SJIS_INVALID}, {0xF9, 0x40, 0, VX_SJIS_INVALID}, {0xFD, 0x40, 0, VX_SJIS_INVALID},
    };
    for (const Case& c : cases) {
        // Starts at a value that is not a kind, so a call that sets nothing is noticed. Invalid
        // codes have to report length 0 and set the kind as well.
        int kind = -1;
        EXPECT_EQ(sjisCharLength(c.byte, c.next, &kind), c.length) << std::hex << int(c.byte);
        EXPECT_EQ(kind, c.kind) << std::hex << int(c.byte);
    }
    // The length follows from the first byte alone, so 0xC0 gives 2 although the converter rejects
    // the sequence it starts, and 0xF8 to 0xFD give 5 and 6.
    const std::pair<u8, int> lengths[] = {{0x41, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
                                          {0xF0, 4}, {0xF8, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 0}, {0xFF, 0}};
    for (const auto& [byte, length] : lengths) {
        // Starts as true, so the function has to clear it for every byte from 0x80 up.
        bool ascii = true;
        EXPECT_EQ(utf8SequenceLength(byte, &ascii), length) << std::hex << int(byte);
        EXPECT_EQ(ascii, byte < 0x80);
    }
    EXPECT_TRUE(isSjisDoubleByte("\x81\x40"));
    // Wider than sjisCharLength, which gives length 0 for this same pair.
    EXPECT_TRUE(isSjisDoubleByte("\xF0\x40"));
    EXPECT_FALSE(isSjisDoubleByte("\xA1\x40"));
    EXPECT_FALSE(isSjisDoubleByte("\x81\x7F"));
    // The byte after the lead is the literal's NUL, which is no trail byte.
    EXPECT_FALSE(isSjisDoubleByte("\x81"));
}

TEST(TextEncoding, CharacterBoundaryTracker) {
    // The state expected after the byte at the same index. outside is true once a character is
    // complete, and atLead only right after the first byte of a longer one, so the middle byte of
    // a three-byte character has both false.
    struct Step {
        bool outside, atLead;
    };
    struct Case {
        const char* text;
        int encoding;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a\x82\xA0\xB1z",
         VX_ENCODING_SJIS,
         {{true, false}, {false, true}, {true, false}, {true, false}, {true, false}}},
        {"a\xE3\x81\x82z",
         VX_ENCODING_UTF8,
         {{true, false}, {false, true}, {false, false}, {true, false}, {true, false}}},
        {"abc", VX_ENCODING_ASCII, {{true, false}, {true, false}, {true, false}}},
        {"\x80\x80", VX_ENCODING_UNKNOWN, {{true, false}, {true, false}}},
    };
    for (const Case& c : cases) {
        // A new tracker for each text, so that no state carries over from the previous case.
        VxCharBoundary tracker;
        // The encoding has to be known before the first feed, since it decides which bytes are
        // leads. For ASCII and unknown text every byte counts as a complete character.
        tracker.detect(c.text);
        EXPECT_EQ(tracker.getEncoding(), c.encoding);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // Bytes are fed in order from index 0, because the state after each one depends on
            // those before it.
            tracker.feed(c.text, static_cast<int>(i));
            EXPECT_EQ(tracker.isOutside(), c.steps[i].outside) << c.text << " at " << i;
            EXPECT_EQ(tracker.isAtLead(), c.steps[i].atLead) << c.text << " at " << i;
        }
    }
}

}  // namespace text_encoding_test
