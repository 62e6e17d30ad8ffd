#pragma once
// Screens of a player station: a layout shown as an instant display on the
// station's half of the cabinet (its draw view chosen by the seat), on a move
// line with the seat's unit groups. A layout that the resource set does not
// hold shows nothing: the game logic runs on without it. Frame thread only.

#include "engine/base/VxTypes.h"

class UnitLink;
class uExtGUI;
class uExtGUIInstantDisp;

struct QelStationScreen {
    const char* mPath;
    u32 mScreenLayer;
    u32 mPriority;
    const char* mPart;  // null for none
    u32 mMoveLine;
    u32 mGroupsLeft;
    u32 mGroupsRight;
};

// The draw view of a station's screens: its seat's main view (0x20 left
// seat, 0x800 right; the layer bits 0x200000 and 0x8000000 of the unit).
constexpr u32 qelStationDrawView(s32 station) { return (station & 1) ? 0x800u : 0x20u; }

// The sequence of digit part 0-5 (units first) of a number: 10000 plus the
// digit, or 10010 (blank) above its highest non-zero digit; the units digit
// always shows.
s32 qelDigitSequence(u32 value, u32 digit);

// Whether the resource set holds the layout.
bool qelHasLayout(const char* path);

// Shows the screen (opened) and keeps it in the link; null when the layout
// is missing or there is no unit system.
uExtGUIInstantDisp* qelShowStationScreen(UnitLink& link, s32 station, const QelStationScreen& screen);

// Gives a new unit the screen's layout, layer, priority and draw view and
// adds it to the move line; false (and the unit deleted) when the layout is
// missing or there is no unit system. Parts and opening are the caller's.
bool qelAttachStationUnit(UnitLink& link, s32 station, const QelStationScreen& screen, uExtGUI* unit);

// Adds a notice that loads its own layout at start-up: only when the layout
// is there and a unit system runs (else the notice is deleted and false).
class cUnit;
bool qelAddStationNotice(UnitLink& link, s32 station, cUnit* notice, const char* layout, u32 moveLine,
                         u32 groupsLeft = 0x160000, u32 groupsRight = 0x2a0000);

// Kills the unit held by the link and empties it.
void qelKillUnit(UnitLink& link);

// The unit of a link as an instant display (null when none).
uExtGUIInstantDisp* qelDisplayOf(const UnitLink& link);
