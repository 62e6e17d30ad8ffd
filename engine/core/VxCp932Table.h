#pragma once
// The code page 932 mapping table (Shift-JIS to UTF-16), generated from the
// system's iconv by tools/cp932/make_table.py. A unit of 0 marks a code with
// no character. Single bytes are indexed by the byte; double-byte codes by
// the row of their lead byte in kCp932LeadRows and the column of their trail
// byte (0x40-0x7E give columns 0-62, 0x80-0xFC columns 63-187).

#include "engine/base/VxTypes.h"

inline constexpr u32 kCp932LeadCount = 45;
inline constexpr u32 kCp932TrailCount = 188;

extern const u8 kCp932LeadRows[kCp932LeadCount];
extern const u16 kCp932Single[256];
extern const u16 kCp932Double[kCp932LeadCount * kCp932TrailCount];
