/*
 * Defines the unit manager's type record and its lookup from group number to name, which reads one
 * constant table and keeps no state.
 */
#include "game/common/sQelUnit.h"

VX_DTI_DEFINE(sQelUnit, sUnit, 0);

namespace {

// The index is the group number: 16 is "Global", 27 "Boss", 31 "Premium". An entry added or
// dropped in the middle shifts all names after it, and a short list would leave null pointers at
// its end.
const char* const kUnitGroupNames[64] = {
    "SystemFilter",  "SystemShadow",  "SystemLight",   "SystemFog",     "SystemEffect",  "SystemBaseModel",
    "SystemGroup6",  "SystemGroup7",  "SystemGroup8",  "SystemGroup9",  "SystemGroup10", "SystemGroup11",
    "SystemGroup12", "SystemGroup13", "SystemGroup14", "SystemGroup15", "Global",        "Cockpit",
    "Satellite L",   "Satellite R",   "Pause L",       "Pause R",       "Dice",          "Mini A",
    "Mini B",        "Mini C",        "Emergency",     "Boss",          "Lucky",         "JP",
    "JPwait",        "Premium",       "Group32",       "Group33",       "Group34",       "Group35",
    "Group36",       "Group37",       "Group38",       "Group39",       "Group40",       "Group41",
    "Group42",       "Group43",       "Group44",       "Group45",       "Group46",       "Group47",
    "Group48",       "Group49",       "Group50",       "Group51",       "Group52",       "Group53",
    "Group54",       "Group55",       "Group56",       "Group57",       "Group58",       "Group59",
    "Group60",       "Group61",       "Group62",       "Group63",
};

}  // namespace

// The number is unsigned, so a -1 from a caller wraps to a huge value and gives "undefined" too.
const char* sQelUnit::getGroupName(u32 group) { return group < 64 ? kUnitGroupNames[group] : "undefined"; }
