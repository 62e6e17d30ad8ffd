/*
 * Fills line and text entries; both text setters share one bounded copy.
 */
#include "game/common/cQelLineInfo.h"

VX_DTI_DEFINE(cQelLineInfo, VxObject, 0);
VX_DTI_DEFINE(cQelStringInfo, VxObject, 0);

void cQelLineInfo::set(s32 x, s32 y, s32 length, u32 colour, u8 flag) {
    mX = x;
    mY = y;
    mLength = length;
    mColor = colour;
    mFlag = flag;
}

void cQelStringInfo::copyText(const char* text) {
    u32 n = 0;
    if (text)
        for (; n < kMaxText && text[n] != '\0'; ++n) mText[n] = text[n];
    // A text of 130 characters loses its last two, and the terminator lands in mText[128], the
    // last byte.
    mText[n] = '\0';
}

void cQelStringInfo::set(s32 x, s32 y, const char* text, u32 colour) {
    mX = x;
    mY = y;
    mColor = colour;
    copyText(text);
    // Only the mark is cleared; the old background colour stays stored.
    mBackground = 0;
}

void cQelStringInfo::setWithBackground(s32 x, s32 y, const char* text, u32 colour, u32 background) {
    mX = x;
    mY = y;
    mColor = colour;
    copyText(text);
    mBackground = 1;
    mBackgroundColor = background;
}
