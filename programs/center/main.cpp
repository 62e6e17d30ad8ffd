// QelCenter: the center PC's program.
#include <stdio.h>

#include "game/common/QelProgram.h"
#include "programs/ProgramHarness.h"

int main() {
    // The operator's log is the program's standard output, most often a
    // file: each line reaches it as it is written, so that the log says
    // what the program is doing now, not what it did a buffer ago.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // The center shows no station's screen: its windows only.
    programharness::start(&programharness::programWindow);
    const int result = runQelProgram();
    programharness::stop();
    return result;
}
