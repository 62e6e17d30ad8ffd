#pragma once
// Case-insensitive text search for texts that may hold two-byte characters:
// only bytes below 0x80 are folded to upper case; other bytes compare as
// they are.

// The position of the first occurrence of the pattern in the text, or null
// (also for a null or empty text or pattern).
const char* findTextNoCase(const char* text, const char* pattern);
