// One headless frame of QelSatellite against its 33.3 ms frame.
#include "bench/ProgramFrame.h"

QEL_PROGRAM_FRAME_BENCHMARK("SatelliteFrame")
