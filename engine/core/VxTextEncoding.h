#pragma once
// Text encodings: the engine keeps its text in Shift-JIS (code page 932)
// and reads and writes UTF-8 in its XML files. These functions classify byte
// text by encoding, convert Shift-JIS to and from UTF-8 and UTF-16 to UTF-8
// through one mapping table (VxCp932Table), and track character boundaries
// so that a writer never splits a multibyte character.
//
// Every conversion takes (source, source length or -1 for NUL-terminated,
// destination or null, destination size) and returns: with a destination,
// the bytes written including the terminating NUL; without one, the bytes
// needed including the NUL; -1 on failure. A destination is always
// NUL-terminated, also on failure (after the last whole character written).
// A conversion fails on a character the mapping table does not cover, on a
// malformed sequence, when the destination is full, and for a destination
// size of 0 or less.

#include "engine/base/VxTypes.h"

enum VxTextEncoding : int {
    VX_ENCODING_UNKNOWN = 0,  // neither valid Shift-JIS nor valid UTF-8
    VX_ENCODING_ASCII = 1,  // no byte of 0x80 or above
    VX_ENCODING_SJIS = 2,
    VX_ENCODING_UTF8_BOM = 3,  // UTF-8 beginning with EF BB BF
    VX_ENCODING_UTF8 = 4,
};

int sjisToUtf8(const char* source, int length, char* dest, int destSize);
int utf8ToSjis(const char* source, int length, char* dest, int destSize);
// A first unit 0xFEFF is a byte-order mark and is skipped; a first unit
// 0xFFFE marks byte-swapped input (every unit is swapped and the mark
// skipped); otherwise `swap` says whether to swap. Each surrogate unit
// becomes one blank.
int utf16ToUtf8(const u16* source, int count, char* dest, int destSize, bool swap);

// The encoding of the first `length` bytes (-1: up to the NUL).
int detectEncoding(const char* text, int length);

// Shift-JIS character kinds reported by sjisCharLength.
enum VxSjisKind : int {
    VX_SJIS_INVALID = 0,
    VX_SJIS_ASCII = 1,  // 0x00-0x7F
    VX_SJIS_KATAKANA = 2,  // half-width katakana 0xA1-0xDF
    VX_SJIS_DOUBLE = 3,
};
// Length of the Shift-JIS character that starts with `byte` (followed by
// `next`): 1, 2, or 0 when it is not a valid character. A double-byte code
// has a lead of 0x81-0x9F, 0xE0-0xEF or 0xFA-0xFC and a trail of 0x40-0x7E
// or 0x80-0xFC; the user-defined leads 0xF0-0xF9 are invalid.
int sjisCharLength(u8 byte, u8 next, int* kind);
// Length of the UTF-8 sequence a lead byte starts: 1 below 0x80, 2 for
// 0xC0-0xDF, 3 for 0xE0-0xEF, 4 for 0xF0-0xF7, 5 for 0xF8-0xFB, 6 for
// 0xFC-0xFD, 0 for continuation bytes and 0xFE, 0xFF. `ascii` (optional)
// tells whether the byte is below 0x80.
int utf8SequenceLength(u8 byte, bool* ascii = nullptr);
// True when no byte before the end (or the first NUL) is 0x80 or above.
bool isAscii(const char* text, int length);
// True when the first two bytes form a Shift-JIS double-byte code (lead
// 0x81-0x9F or 0xE0-0xFC, trail 0x40-0x7E or 0x80-0xFC).
bool isSjisDoubleByte(const char* text);

// Follows a text byte by byte and says where its multibyte characters begin
// and end, in the encoding detected for the whole text.
class VxCharBoundary {
public:
    VxCharBoundary() = default;
    virtual ~VxCharBoundary() = default;

    // Detects the encoding of the whole NUL-terminated text and closes any
    // open character.
    void detect(const char* text);
    // Advances over text[position].
    void feed(const char* text, int position);
    // No multibyte character is open: the byte just fed was a single-byte
    // character or the last byte of a multibyte one.
    bool isOutside() const { return mLength == 0; }
    // The byte just fed opened a multibyte character.
    bool isAtLead() const;
    // Length of the open character (0 when none).
    int getLength() const { return mLength; }
    int getEncoding() const { return mEncoding; }

private:
    int mEncoding = VX_ENCODING_UNKNOWN;
    u8 mLead = 0;
    u8 mLast = 0;
    int mLength = 0;
    int mLeft = 0;
};
