#pragma once
// The two-sided banner of the boss battle's clear and miss notices: one
// layout shown twice, its "Null_rot" turned by 90 and 270 degrees, closed
// together after a time. Frame thread only.

#include "engine/scene/UnitLink.h"

namespace qelBossNoticePair {
// Opens both copies on line 13 in the given groups; false without the layout.
bool open(UnitLink (&display)[2], const char* layout, u32 priority, u64 groups);
// One frame: counts while both are shown (or, without the layout, from the
// first frame), closes both at the time; true once both have closed.
bool step(UnitLink (&display)[2], bool hasLayout, s32& frames, s32 shownFrames);
void kill(UnitLink (&display)[2]);
}  // namespace qelBossNoticePair
