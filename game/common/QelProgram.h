#pragma once
// The program entry both programs share: the settings file, the shell,
// memory, the display switches, the program's folder, then the shell's
// start and message loop. The build record of the program's own library
// says what differs.

#include "engine/base/VxTypes.h"

struct QelBuild;

// Whether the program runs on two displays: on, unless an argument
// (argument 0 included) holds "/singledisplay", "-singledisplay" or
// "/viewer" in any letter case; off for a build that reads no switches.
bool readTwoDisplayFlag(const QelBuild& build);

// The program: returns its exit code (1 when it cannot start, for one
// because another copy runs from the same folder).
s32 runQelProgram();
