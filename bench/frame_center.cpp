// One headless frame of QelCenter against its 16.7 ms frame.
#include "bench/ProgramFrame.h"

QEL_PROGRAM_FRAME_BENCHMARK("CenterFrame")
