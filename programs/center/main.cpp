// QelCenter: the center PC's program.
#include "game/common/QelProgram.h"

int main() { return runQelProgram(); }
