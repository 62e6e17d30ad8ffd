/*
 * Turns the board's reply text into records for a sink, all or nothing. The text must hold an end
 * byte and exactly two frame marks; its lines are then walked twice, first only to check them and
 * then to deliver. The result is 0 while no end byte has come, -1 for a malformed frame and 1 for
 * an accepted one.
 */
#include "game/satellite/mechanics/cQelSatelliteMechaReply.h"

#include <cstring>

#include "game/satellite/mechanics/cQelSatelliteMechaProtocol.h"

namespace {

constexpr u32 kMaxDecimalDigits = 10;  // s32's largest value has 10
constexpr u32 kMaxHexDigits = 8;

bool isHex(char c, u32* value) {
    if (c >= '0' && c <= '9') {
        *value = static_cast<u32>(c - '0');
        return true;
    }
    if (c >= 'a' && c <= 'f') {
        *value = static_cast<u32>(c - 'a' + 10);
        return true;
    }
    if (c >= 'A' && c <= 'F') {
        *value = static_cast<u32>(c - 'A' + 10);
        return true;
    }
    return false;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A cursor over one line.
struct Line {
    const char* p;
    const char* end;

    // Reads digits up to the first other character and leaves the cursor there. Leading zeros
    // count towards the digit limit, which also keeps v far from overflowing. Decimal 2147483648
    // is refused because it exceeds s32, while hex FFFFFFFF passes.
    bool number(bool hex, u32* out) {
        u32 digits = 0;
        u64 v = 0;
        while (p < end) {
            u32 d = 0;
            if (hex) {
                if (!isHex(*p, &d)) break;
            } else {
                if (*p < '0' || *p > '9') break;
                d = static_cast<u32>(*p - '0');
            }
            if (++digits > (hex ? kMaxHexDigits : kMaxDecimalDigits)) return false;
            v = v * (hex ? 16u : 10u) + d;
            ++p;
        }
        if (digits == 0) return false;
        if (!hex && v > 0x7FFFFFFFu) return false;
        *out = static_cast<u32>(v);
        return true;
    }

    // count numbers separated by ',', then only blanks to the line's end.
    bool numbers(bool hex, u32 count, u32* out) {
        // Blanks are allowed only after the last number: for a count of 2, "1,2 " passes, but "1,
        // 2" and "1,2,3" fail.
        for (u32 i = 0; i < count; ++i) {
            if (i > 0) {
                if (p >= end || *p != ',') return false;
                ++p;
            }
            if (!number(hex, &out[i])) return false;
        }
        while (p < end && isBlank(*p)) ++p;
        return p == end;
    }
};

// One record line (not a frame mark): false when it is malformed; *have
// tells whether it is a record the host takes.
bool readLine(const char* begin, const char* end, u32 remaining, cQelSatelliteMechaRecord* r, bool* have) {
    *have = false;
    const u32 length = static_cast<u32>(end - begin);
    // Only what follows the token's first comma is kept: ":V,ab,1.02" gives the text "1.02".
    // Without a comma the record is still delivered, with mHasText false. The token limit includes
    // the comma, so at most 30 characters and the NUL are written.
    if (length >= 2 && begin[0] == ':' && begin[1] == 'V') {
        if (length < 3 || begin[2] != ',') return true;  // no token: nothing read
        const char* p = begin + 3;
        while (p < end && isBlank(*p)) ++p;
        const char* token = p;
        while (p < end && !isBlank(*p) && p - token < static_cast<long>(qelMecha::kVersionTokenMax)) ++p;
        r->mKind = cQelSatelliteMechaRecord::VERSION;
        r->mHasText = false;
        r->mText[0] = '\0';
        const char* comma = static_cast<const char*>(std::memchr(token, ',', static_cast<size_t>(p - token)));
        if (comma) {
            const size_t n = static_cast<size_t>(p - comma - 1);
            std::memcpy(r->mText, comma + 1, n);
            r->mText[n] = '\0';
            r->mHasText = true;
        }
        *have = true;
        return true;
    }
    // Lines of an unknown form return true with *have false, so they are skipped without refusing
    // the frame. The length check must come before begin[2] is read.
    if (remaining < 4 || length < 3 || begin[2] != ':') return true;
    Line line{begin + 3, end};
    const char a = begin[0], b = begin[1];
    if (a == 'S' && b == 'T') {
        r->mKind = cQelSatelliteMechaRecord::STATUS;
        *have = true;
        return line.numbers(true, 3, r->mValue);
    }
    if (a == 'D' && b == 'P') {
        r->mKind = cQelSatelliteMechaRecord::DIP;
        *have = true;
        return line.numbers(true, 2, r->mValue);
    }
    u32 unit = 0;
    if (!isHex(b, &unit)) return true;
    bool hex = false;
    u32 count = 2;
    switch (a) {
        case 'C': r->mKind = cQelSatelliteMechaRecord::MEDAL; break;
        case 'Y': r->mKind = cQelSatelliteMechaRecord::COIN; break;
        case 'H':
            r->mKind = cQelSatelliteMechaRecord::HOPPER;
            count = 4;
            break;
        case 'S':
            r->mKind = cQelSatelliteMechaRecord::SWITCH;
            hex = true;
            count = 3;
            break;
        default: return true;
    }
    // Tested before the numbers are read, so a bad "C3:x" is passed over while "C1:x" refuses the
    // whole frame.
    if (unit < 1 || unit > qelMecha::kUnits) return true;  // other units are passed over
    r->mUnit = static_cast<u8>(unit);
    *have = true;
    return line.numbers(hex, count, r->mValue);
}

// Walks the frame's lines; with a null sink only checks them.
bool walk(const char* text, u32 start, u32 length, cQelSatelliteMechaRecordSink* sink) {
    u32 i = start;
    while (i < length) {
        const char c = text[i];
        if (c == '\0' || c == qelMecha::kEtx) break;
        const char* nl = static_cast<const char*>(std::memchr(text + i, '\n', length - i));
        const u32 lineEnd = nl ? static_cast<u32>(nl - text) : length;
        if (c != '/') {
            cQelSatelliteMechaRecord record;
            bool have = false;
            if (!readLine(text + i, text + lineEnd, length - i, &record, &have)) return false;
            if (have && sink) sink->onRecord(record);
        }
        // After a last line without a newline this is length + 1, which still ends the loop.
        i = lineEnd + 1;
    }
    return true;
}

}  // namespace

s32 parseMechaReply(const char* text, u32 length, cQelSatelliteMechaRecordSink* sink) {
    if (!text || length == 0) return 0;
    // A NUL ends the text.
    if (const void* nul = std::memchr(text, '\0', length))
        length = static_cast<u32>(static_cast<const char*>(nul) - text);
    if (!std::memchr(text, qelMecha::kEtx, length)) return 0;
    const char* first = static_cast<const char*>(std::memchr(text, '/', length));
    if (!first) return -1;
    const u32 start = static_cast<u32>(first - text);
    if (start + 1 >= length || (first[1] != 'S' && first[1] != 'I')) return -1;
    // The frame marks: the first '/' and the lines that begin with '/'.
    u32 marks = 1;
    u32 second = 0;
    // Only a '/' right after a newline counts, so one inside a version text is no mark. Two
    // complete frames in one text make four marks and are refused.
    for (u32 i = start + 1; i + 1 < length; ++i) {
        if (text[i] == '\n' && text[i + 1] == '/') {
            if (++marks == 2) second = i + 1;
        }
    }
    if (marks != 2 || second + 1 >= length || text[second + 1] != 'E') return -1;
    // Checking everything first means an error in the last record keeps the earlier ones from
    // reaching the sink.
    if (!walk(text, start, length, nullptr)) return -1;
    if (sink) walk(text, start, length, sink);
    return 1;
}
