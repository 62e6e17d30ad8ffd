// QelSatellite: one satellite PC's program (two stations).
#include "game/common/QelProgram.h"

int main() { return runQelProgram(); }
