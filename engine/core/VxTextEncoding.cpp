/*
 * Converts text between Shift-JIS, UTF-8 and UTF-16, guesses the encoding of a text, and tracks
 * character boundaries byte by byte. The converters decode one character to a UTF-16 unit, encode
 * it for the target and hand it to TextEncodingOutput, which checks space or, without a buffer,
 * only counts. They return the byte count including the NUL, or -1 on failure. Both lookup tables
 * are built from the mapping table on first use and are read-only afterwards. VxCharBoundary keeps
 * state between calls: detect comes first, then feed for each byte in order.
 */
#include "engine/core/VxTextEncoding.h"

#include <climits>
#include <cstring>

#include "engine/core/VxCp932Table.h"

namespace {

// Reverse of the mapping table: for every UTF-16 unit the lowest Shift-JIS
// code that maps to it (single bytes before double-byte codes, then in code
// order), or 0. Built once on first use.
struct ReverseTable {
    u16 mCode[65536];

    ReverseTable() : mCode{} {
        // Starts at 1 because a code of 0 means that the unit has no entry.
        for (u32 b = 1; b < 256; ++b) {
            const u16 unit = kCp932Single[b];
            if (unit != 0 && mCode[unit] == 0) mCode[unit] = static_cast<u16>(b);
        }
        for (u32 row = 0; row < kCp932LeadCount; ++row) {
            const u32 lead = kCp932LeadRows[row];
            for (u32 col = 0; col < kCp932TrailCount; ++col) {
                const u16 unit = kCp932Double[row * kCp932TrailCount + col];
                // Trail bytes skip 0x7F: column 62 is 0x7E and column 63 is 0x80.
                const u32 trail = col < 63 ? 0x40 + col : 0x80 + (col - 63);
                // The first code found is kept, so a unit reachable through several codes converts
                // back to the lowest one only if the lead rows are in ascending order.
                if (unit != 0 && mCode[unit] == 0) mCode[unit] = static_cast<u16>(lead << 8 | trail);
            }
        }
    }
};

const ReverseTable& reverseTable() {
    // The language makes the first call build the table once, even when several threads arrive
    // together.
    static const ReverseTable table;
    return table;
}

// UTF-16 unit of a double-byte code, 0 when the table has none.
u16 doubleByteUnit(u8 lead, u8 trail) {
    int row = -1;
    for (u32 i = 0; i < kCp932LeadCount; ++i) {
        if (kCp932LeadRows[i] == lead) {
            row = static_cast<int>(i);
            break;
        }
    }
    if (row < 0) return 0;
    u32 col;
    if (trail >= 0x40 && trail <= 0x7E)
        col = trail - 0x40u;
    else if (trail >= 0x80 && trail <= 0xFC)
        col = 63 + (trail - 0x80u);
    else
        return 0;
    return kCp932Double[static_cast<u32>(row) * kCp932TrailCount + col];
}

// Encodes one 16-bit unit in one to three bytes and returns the count. For example, 0x3042 gives
// E3 81 82. Surrogates are not combined here; utf16ToUtf8 replaces them beforehand.
int encodeUtf8(u32 unit, u8 out[3]) {
    if (unit < 0x80) {
        out[0] = static_cast<u8>(unit);
        return 1;
    }
    if (unit < 0x800) {
        out[0] = static_cast<u8>(0xC0 | (unit >> 6));
        out[1] = static_cast<u8>(0x80 | (unit & 0x3F));
        return 2;
    }
    out[0] = static_cast<u8>(0xE0 | (unit >> 12));
    out[1] = static_cast<u8>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<u8>(0x80 | (unit & 0x3F));
    return 3;
}

// The destination side of a conversion: writes into a buffer when one is
// given, else only counts. The terminating NUL always has a byte reserved.
class TextEncodingOutput {
public:
    TextEncodingOutput(char* dest, int size) : mpDest(dest), mSize(size) {}

    bool put(const u8* bytes, int count) {
        if (mpDest != nullptr) {
            // The extra 1 is the NUL: with a size of 4, one three-byte character fits and nothing
            // more. The sum is made in 64 bits so that it cannot overflow, and a refused character
            // leaves the output unchanged.
            if (static_cast<s64>(mUsed) + count + 1 > mSize) return false;
            std::memcpy(mpDest + mUsed, bytes, static_cast<size_t>(count));
        } else if (static_cast<s64>(mUsed) + count + 1 > INT_MAX) {
            return false;
        }
        mUsed += count;
        return true;
    }
    // Counts bytes the caller wrote itself behind the used ones.
    void skip(int count) { mUsed += count; }
    // The returned size includes the NUL, so the result of a counting run can be used directly as
    // the buffer size of the real one.
    int finish() {
        if (mpDest != nullptr) mpDest[mUsed] = 0;
        return mUsed + 1;
    }
    // The buffer keeps the characters converted so far, terminated. This writes at least one byte,
    // which is why the converters reject a size of zero or less before they get here.
    int fail() {
        if (mpDest != nullptr) mpDest[mUsed] = 0;
        return -1;
    }

private:
    char* mpDest;
    int mSize;
    int mUsed = 0;
};

// Length up to the first NUL, or up to the given length if no NUL comes earlier. A negative length
// means that the text is NUL-terminated.
size_t textLength(const char* text, int length) {
    if (length < 0) return std::strlen(text);
    const void* nul = std::memchr(text, 0, static_cast<size_t>(length));
    return nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : static_cast<size_t>(length);
}

bool isAsciiRun(const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<u8>(text[i]) >= 0x80) return false;
    }
    return true;
}

// Bytes 0xF0 to 0xF9 are not leads here, although isSjisDoubleByte and VxCharBoundary::feed accept
// them.
bool isSjisLead(u8 b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF) || (b >= 0xFA && b <= 0xFC); }
bool isSjisTrail(u8 b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Per byte: the mapping table's row of a lead byte plus one (0 = no row),
// and the column of a trail byte (kNone = no trail byte).
struct SjisDecodeTable {
    static constexpr u8 kNone = 0xFF;
    u8 mLeadRow[256];
    u8 mTrailColumn[256];

    SjisDecodeTable() : mLeadRow{} {
        for (u32 row = 0; row < kCp932LeadCount; ++row) {
            const u8 lead = kCp932LeadRows[row];
            // The row is stored plus one so that 0 can mean no row. Filtering by isSjisLead makes
            // the fast path refuse the same leads as sjisCharLength, and keeping the first row
            // matches the search in doubleByteUnit.
            if (isSjisLead(lead) && mLeadRow[lead] == 0) mLeadRow[lead] = static_cast<u8>(row + 1);
        }
        for (u32 b = 0; b < 256; ++b) {
            if (b >= 0x40 && b <= 0x7E)
                mTrailColumn[b] = static_cast<u8>(b - 0x40);
            else if (b >= 0x80 && b <= 0xFC)
                mTrailColumn[b] = static_cast<u8>(63 + (b - 0x80));
            else
                mTrailColumn[b] = kNone;
        }
    }
};

const SjisDecodeTable& sjisDecodeTable() {
    static const SjisDecodeTable table;
    return table;
}

}  // namespace

// Classifies the character that starts at byte and returns its length, or 0 if it is invalid.
// Passing 0 for next at the end of a text makes a lone lead byte invalid, since 0 is no trail
// byte. For example, 0xB1 is one katakana byte, while 0x82 followed by 0xA0 is a double-byte
// character.
int sjisCharLength(u8 byte, u8 next, int* kind) {
    int k = VX_SJIS_INVALID;
    int length = 0;
    if (byte < 0x80) {
        k = VX_SJIS_ASCII;
        length = 1;
    } else if (byte >= 0xA1 && byte <= 0xDF) {
        k = VX_SJIS_KATAKANA;
        length = 1;
    } else if (isSjisLead(byte) && isSjisTrail(next)) {
        k = VX_SJIS_DOUBLE;
        length = 2;
    }
    if (kind != nullptr) *kind = k;
    return length;
}

// Judges by the first byte alone; continuation bytes (0x80 to 0xBF), 0xFE and 0xFF give 0. Lengths
// 5 and 6 are reported too, so a caller with a narrower range must check for itself.
int utf8SequenceLength(u8 byte, bool* ascii) {
    if (ascii != nullptr) *ascii = byte < 0x80;
    if (byte < 0x80) return 1;
    if (byte < 0xC0) return 0;
    if (byte < 0xE0) return 2;
    if (byte < 0xF0) return 3;
    if (byte < 0xF8) return 4;
    if (byte < 0xFC) return 5;
    if (byte < 0xFE) return 6;
    return 0;
}

bool isAscii(const char* text, int length) { return text == nullptr || isAsciiRun(text, textLength(text, length)); }

bool isSjisDoubleByte(const char* text) {
    if (text == nullptr) return false;
    const u8 lead = static_cast<u8>(text[0]);
    // Testing the lead first keeps text[1] from being read when the text is empty.
    if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) return false;
    return isSjisTrail(static_cast<u8>(text[1]));
}

int sjisToUtf8(const char* source, int length, char* dest, int destSize) {
    if (dest != nullptr && destSize <= 0) return -1;
    TextEncodingOutput out(dest, destSize);
    if (source == nullptr) return out.fail();
    const u8* s = reinterpret_cast<const u8*>(source);
    const size_t n = textLength(source, length);
    const SjisDecodeTable& table = sjisDecodeTable();
    size_t i = 0;
    if (dest != nullptr) {
        // Straight into the buffer while it has room for the widest
        // character and the NUL; the checked path below takes the rest.
        u8* d = reinterpret_cast<u8*>(dest);
        // Last position from which three bytes and the NUL still fit: with a size of 10 it is
        // offset 6, where a character fills 6 to 8 and leaves 9 for the NUL.
        const u8* const safeEnd = reinterpret_cast<const u8*>(dest) + destSize - 4;
        while (i < n && d <= safeEnd) {
            const u8 b = s[i];
            if (b < 0x80) {
                *d++ = b;
                ++i;
                continue;
            }
            u32 unit;
            if (b >= 0xA1 && b <= 0xDF) {
                unit = kCp932Single[b];
                ++i;
            } else {
                const u32 row = table.mLeadRow[b];
                // A lead byte at the very end gets no column, so nothing is read past the text.
                const u32 col = i + 1 < n ? table.mTrailColumn[s[i + 1]] : SjisDecodeTable::kNone;
                if (row == 0 || col == SjisDecodeTable::kNone) break;  // the checked path fails it
                unit = kCp932Double[(row - 1) * kCp932TrailCount + col];
                i += 2;
            }
            if (unit == 0) {
                out.skip(static_cast<int>(d - reinterpret_cast<u8*>(dest)));
                return out.fail();  // a code the table does not cover
            }
            d += encodeUtf8(unit, d);
        }
        // The output has not seen the direct writes, so they are counted here before put appends
        // behind them. The index i carries over in the same way.
        out.skip(static_cast<int>(d - reinterpret_cast<u8*>(dest)));
    }
    // Does the whole conversion when only counting, and otherwise finishes what the fast loop
    // left. A zero byte cannot occur, because textLength stopped before it.
    while (i < n) {
        const u8 next = i + 1 < n ? s[i + 1] : 0;
        int kind;
        const int len = sjisCharLength(s[i], next, &kind);
        u16 unit;
        if (kind == VX_SJIS_ASCII)
            unit = s[i];
        else if (kind == VX_SJIS_KATAKANA)
            unit = kCp932Single[s[i]];
        else if (kind == VX_SJIS_DOUBLE)
            unit = doubleByteUnit(s[i], next);
        else
            return out.fail();
        if (unit == 0) return out.fail();  // a code the table does not cover
        u8 bytes[3];
        if (!out.put(bytes, encodeUtf8(unit, bytes))) return out.fail();
        i += static_cast<size_t>(len);
    }
    return out.finish();
}

int utf8ToSjis(const char* source, int length, char* dest, int destSize) {
    if (dest != nullptr && destSize <= 0) return -1;
    TextEncodingOutput out(dest, destSize);
    if (source == nullptr) return out.fail();
    const u8* s = reinterpret_cast<const u8*>(source);
    const size_t n = textLength(source, length);
    const ReverseTable& table = reverseTable();
    size_t i = 0;
    while (i < n) {
        const int len = utf8SequenceLength(s[i]);
        // Only one- to three-byte sequences can match a table entry.
        if (len == 0 || len > 3 || i + static_cast<size_t>(len) > n) return out.fail();
        u32 unit;
        if (len == 1) {
            unit = s[i];
        } else {
            // Keeps the payload bits of the lead byte: five for two bytes, four for three. E3 81
            // 82 starts as 3, becomes 0xC1 and ends as 0x3042.
            unit = s[i] & (len == 2 ? 0x1Fu : 0x0Fu);
            for (int k = 1; k < len; ++k) {
                const u8 c = s[i + static_cast<size_t>(k)];
                if ((c & 0xC0) != 0x80) return out.fail();
                unit = unit << 6 | (c & 0x3Fu);
            }
            // Overlong forms never equal an entry's bytes.
            if ((len == 2 && unit < 0x80) || (len == 3 && unit < 0x800)) return out.fail();
        }
        // Three bytes carry at most 16 bits, so the unit always lies inside the 65536 entries.
        const u16 code = table.mCode[unit];
        if (code == 0) return out.fail();
        u8 bytes[2];
        int count;
        // A double-byte code holds its lead in the high byte, so that byte goes out first.
        if (code > 0xFF) {
            bytes[0] = static_cast<u8>(code >> 8);
            bytes[1] = static_cast<u8>(code);
            count = 2;
        } else {
            bytes[0] = static_cast<u8>(code);
            count = 1;
        }
        if (!out.put(bytes, count)) return out.fail();
        i += static_cast<size_t>(len);
    }
    return out.finish();
}

int utf16ToUtf8(const u16* source, int count, char* dest, int destSize, bool swap) {
    if (dest != nullptr && destSize <= 0) return -1;
    TextEncodingOutput out(dest, destSize);
    if (source == nullptr) return out.fail();
    size_t n;
    if (count < 0) {
        n = 0;
        while (source[n] != 0) ++n;
    } else {
        n = static_cast<size_t>(count);
    }
    size_t i = 0;
    // A byte order mark overrides the caller's swap argument and is not written to the output.
    // Reading it as 0xFFFE means that the units are in the opposite byte order.
    if (n > 0 && source[0] == 0xFFFE) {
        swap = true;
        i = 1;
    } else if (n > 0 && source[0] == 0xFEFF) {
        swap = false;
        i = 1;
    }
    for (; i < n; ++i) {
        u16 unit = source[i];
        if (swap) unit = static_cast<u16>(unit << 8 | unit >> 8);
        // A NUL ends the text even when count goes further.
        if (unit == 0) break;
        // Each half of a surrogate pair becomes a space, so one pair yields two.
        if (unit >= 0xD800 && unit <= 0xDFFF) unit = ' ';
        u8 bytes[3];
        if (!out.put(bytes, encodeUtf8(unit, bytes))) return out.fail();
    }
    return out.finish();
}

int detectEncoding(const char* text, int length) {
    if (text == nullptr) return VX_ENCODING_ASCII;
    const u8* s = reinterpret_cast<const u8*>(text);
    const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    const void* nul = std::memchr(text, 0, n);
    const size_t before = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : n;
    // Only the part before the first NUL decides this, but with an explicit length the scans below
    // cover all n bytes.
    if (isAsciiRun(text, before)) return VX_ENCODING_ASCII;

    // Shift-JIS: every character valid; each double-byte code scores 2.
    size_t sjisScore = 0;
    bool sjis = true;
    for (size_t i = 0; i < n;) {
        const u8 next = i + 1 < n ? s[i + 1] : 0;
        const int len = sjisCharLength(s[i], next, nullptr);
        if (len == 0) {
            sjis = false;
            sjisScore = 0;
            break;
        }
        if (len == 2) sjisScore += 2;
        i += static_cast<size_t>(len);
    }

    // UTF-8: lead bytes followed by their continuation bytes; a text that
    // ends inside a sequence still counts.
    const bool mark = n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF;
    size_t utf8Score = 0;
    bool utf8 = true;
    for (size_t i = mark ? 3 : 0; i < n && utf8;) {
        const int len = utf8SequenceLength(s[i]);
        if (len == 0) {
            utf8 = false;
            break;
        }
        // ASCII bytes score too, unlike in the Shift-JIS scan, and a cut-off last sequence counts
        // with its full length.
        utf8Score += static_cast<size_t>(len);
        ++i;
        for (int k = 1; k < len && i < n; ++k, ++i) {
            if ((s[i] & 0xC0) != 0x80) {
                utf8 = false;
                break;
            }
        }
    }

    if (utf8) {
        // A tie goes to UTF-8: E3 81 82 E3 81 82 is valid both ways and scores 6 in each. Without
        // a mark, valid UTF-8 scores at least n and Shift-JIS at most n, so UTF-8 wins.
        if (sjis && utf8Score < sjisScore) return VX_ENCODING_SJIS;
        return mark ? VX_ENCODING_UTF8_BOM : VX_ENCODING_UTF8;
    }
    return sjis ? VX_ENCODING_SJIS : VX_ENCODING_UNKNOWN;
}

// Picks the encoding for the whole text and clears the state, so it must run before the first feed
// of each text.
void VxCharBoundary::detect(const char* text) {
    mEncoding = detectEncoding(text, -1);
    mLead = 0;
    mLast = 0;
    mLength = 0;
    mLeft = 0;
}

void VxCharBoundary::feed(const char* text, int position) {
    const u8 b = static_cast<u8>(text[position]);
    // A new character is looked for only between characters; otherwise a trail byte in the lead
    // range would start another one.
    if (mLength == 0) {
        if (mEncoding == VX_ENCODING_SJIS) {
            if ((b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
                mLead = b;
                mLength = 2;
                mLeft = 2;
            }
        } else if (mEncoding == VX_ENCODING_UTF8_BOM || mEncoding == VX_ENCODING_UTF8) {
            const int len = utf8SequenceLength(b);
            if (len > 1) {
                mLead = b;
                mLength = len;
                mLeft = len;
            }
        }
    }
    mLast = b;
    // The lead byte counts itself as well: for 82 A0 in Shift-JIS, mLeft goes from 2 to 1 on the
    // first byte and to 0 on the second, which clears the state.
    if (mLeft > 0 && --mLeft == 0) {
        mLead = 0;
        mLength = 0;
    }
}

// True only just after the first byte of a multi-byte character was fed. A single-byte character
// leaves mLength at 0 and so gives false.
bool VxCharBoundary::isAtLead() const {
    if (mEncoding < VX_ENCODING_SJIS || mLength == 0) return false;
    return mLeft == mLength - 1 && mLast == mLead;
}
