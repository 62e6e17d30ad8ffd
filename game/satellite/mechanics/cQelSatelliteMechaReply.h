#pragma once
// The reader of the mechanics board's reply frames: "/S" (or "/I") ... "/E",
// closed by byte 0x03, one record a line. The reader is bounded: it looks
// at no byte past the given length, reads each number with a limit on its
// digits and its value, and never writes past its record. Any thread; no
// state of its own.
//
// Frame rules: no 0x03 anywhere means the frame is not complete yet. The
// first '/' starts the frame and must be followed by 'S' or 'I'; besides it
// exactly one more line may begin with '/', and that one with 'E' (a '/'
// inside a line, as in a version text, is no frame mark). Text before the
// first '/' is ignored. A record whose numbers do not read (a sign, too
// many digits, a value past 32 bits, a missing number or other text after
// them) makes the whole frame bad; lines the reader does not know, and
// records of units other than 1 and 2, are passed over.

#include "engine/base/VxTypes.h"

struct cQelSatelliteMechaRecord {
    enum Kind : u8 { VERSION, MEDAL, COIN, HOPPER, SWITCH, STATUS, DIP };
    Kind mKind = VERSION;
    u8 mUnit = 0;  // 1 or 2 for the unit records
    u32 mValue[4] = {};  // the record's numbers in order (decimal ones fit s32)
    char mText[32] = {};  // VERSION: the version text (may be empty: nothing to store)
    bool mHasText = false;  // VERSION: the token carried a second field
};

class cQelSatelliteMechaRecordSink {
public:
    virtual ~cQelSatelliteMechaRecordSink() = default;
    virtual void onRecord(const cQelSatelliteMechaRecord& record) = 0;
};

// Reads text[0, length): 0 when the frame is not complete (no 0x03), -1 for
// a bad frame, 1 for a good one. The records go to the sink (may be null to
// check only) in frame order, and only once the whole frame has been found
// good: a bad frame hands over nothing.
s32 parseMechaReply(const char* text, u32 length, cQelSatelliteMechaRecordSink* sink);
