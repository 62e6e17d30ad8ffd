#pragma once
// The satellite's side of the shared flying icons: the seat data they
// credit (the game flow's), the minigame views they start from (the view
// control's) and the seat's sounds (cQelSoundSatellite). The satellite
// program's icons take them from its start (a static initialiser of the
// satellite's layer). Also the makers of the cockpit's flying icons for
// the seat units. Frame thread only.

#include "engine/base/VxTypes.h"

class cQelSeatWins;

cQelSeatWins* qelStationIconSeatData(u32 seat);
s32 qelStationIconSlotView(u32 seat, u32 slot);
void qelStationIconSound(u32 seat, s32 se);
void qelStationIconJingle(u32 seat, s32 jingle);

// Installs the makers of the cockpit's flying icons (the jackpot won from
// the boss, won dice, a premium chest's die) for the seat units, or with
// false removes them: each makes its icon started for the station and
// standing still, ready for its creator to add and its notice to launch.
void qelInstallFlyingIcons(bool on = true);
