/*
 * Plain value holders: a setter fills an entry and the getters hand the values back, with no range
 * check on positions or lengths.
 */
#pragma once
// The line and text entries of the test mode's screen-text drawer.

#include "engine/core/VxObject.h"

class cQelLineInfo : public VxObject {
    VX_DTI_DECLARE(cQelLineInfo)

public:
    cQelLineInfo() = default;
    ~cQelLineInfo() override = default;

    void set(s32 x, s32 y, s32 length, u32 colour, u8 flag);
    s32 getX() const { return mX; }
    s32 getY() const { return mY; }
    s32 getLength() const { return mLength; }
    u32 getColor() const { return mColor; }
    u8 getFlag() const { return mFlag; }

private:
    s32 mX = 0;
    s32 mY = 0;
    s32 mLength = 0;
    u32 mColor = 0xFFFFFFFFu;
    // Stored and returned as given; no meaning is attached to it here.
    u8 mFlag = 0;
};

class cQelStringInfo : public VxObject {
    VX_DTI_DECLARE(cQelStringInfo)

public:
    static constexpr u32 kMaxText = 128;

    cQelStringInfo() = default;
    ~cQelStringInfo() override = default;

    // The text is copied with at most 128 characters (null: empty); set
    // clears the background, setWithBackground sets it.
    void set(s32 x, s32 y, const char* text, u32 colour);
    void setWithBackground(s32 x, s32 y, const char* text, u32 colour, u32 background);

    s32 getX() const { return mX; }
    s32 getY() const { return mY; }
    // Points into the entry itself, so the next set changes the text behind it and it ends with
    // the entry.
    const char* getText() const { return mText; }
    u32 getColor() const { return mColor; }
    // Counts only while hasBackground is true, since set leaves an earlier colour in place.
    u32 getBackgroundColor() const { return mBackgroundColor; }
    bool hasBackground() const { return mBackground != 0; }

private:
    void copyText(const char* text);

    s32 mX = 0;
    s32 mY = 0;
    u32 mColor = 0xFFFFFFFFu;
    // One byte more than the longest text, for the terminator.
    char mText[kMaxText + 1] = {};
    u8 mBackground = 0;
    u32 mBackgroundColor = 0xFF000000u;
};
