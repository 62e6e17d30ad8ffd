// QelSatellite's frame against its 33.3 ms frame, on the null graphics
// device and on OpenGL (Mesa's llvmpipe, headless through EGL), side by
// side: the program's own systems over its table, every frame step but the
// pacing, in the screens a satellite reaches by itself (boot and waiting for
// the center). "cpu_fraction" is the process's CPU time per frame against
// the frame time, the GL driver's threads included.
#include "bench/ProgramFrame.h"

namespace satellite_frame_bench {

void onNull(benchmark::State& state) { programbench::frameOn(state, "null"); }
void onGl(benchmark::State& state) { programbench::frameOn(state, "gl"); }

}  // namespace satellite_frame_bench

int main(int argc, char** argv) {
    setupMemory();
    benchmark::RegisterBenchmark("SatelliteFrame/null", &satellite_frame_bench::onNull)->UseRealTime();
    benchmark::RegisterBenchmark("SatelliteFrame/gl", &satellite_frame_bench::onGl)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
