// The satellite's lamp board: the worker's work of one cycle without the
// port, against the cycle's poll interval (33 ms). BM_LampCycle plays both
// seats' fastest running fades, builds the record list of the channels that
// changed and reads the board's acknowledge; BM_LampFullFrame sends every
// channel in every cycle (the longest list), and BM_LampReplyParse times
// the reply reading alone. Prints each as a share of the poll interval
// after the table.

#include <benchmark/benchmark.h>

#include <stdio.h>

#include "bench/BenchTimes.h"
#include "game/satellite/mechanics/cQelLedControl.h"

namespace {

// Both seats on the fastest running fades.
void playRunning(cQelLedControl& led) {
    led.setSeatPattern(0, 38);
    led.setSeatPattern(1, 47);
    led.advance(cQelLedControl::kCycleMs);
}

void BM_LampCycle(benchmark::State& state) {
    cQelLedControl led;
    playRunning(led);
    u8 frame[qelLamp::kFrameMax];
    const u8 ack = qelLamp::kAck;
    u64 bytes = 0;
    for (auto _ : state) {
        led.advance(cQelLedControl::kCycleMs);
        bytes += led.buildFrame(frame);
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(led.receiveBytes(&ack, 1));
    }
    state.SetBytesProcessed(int64_t(bytes));
}

void BM_LampFullFrame(benchmark::State& state) {
    cQelLedControl led;
    // White and black in turn: every channel changes in every cycle.
    s32 pattern = 3;
    u8 frame[qelLamp::kFrameMax];
    const u8 ack = qelLamp::kAck;
    u64 bytes = 0;
    for (auto _ : state) {
        led.setSeatPattern(0, pattern);
        led.setSeatPattern(1, pattern);
        pattern = 3 - pattern;
        led.advance(cQelLedControl::kCycleMs);
        bytes += led.buildFrame(frame);
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(led.receiveBytes(&ack, 1));
    }
    state.SetBytesProcessed(int64_t(bytes));
}

void BM_LampReplyParse(benchmark::State& state) {
    cQelLedControl led;
    // A reply with line noise in front of the acknowledge, as a read may bring.
    const u8 reply[] = {0x15, 0x00, 0x7E, qelLamp::kAck};
    for (auto _ : state) benchmark::DoNotOptimize(led.receiveBytes(reply, sizeof reply));
}

BENCHMARK(BM_LampCycle);
BENCHMARK(BM_LampFullFrame);
BENCHMARK(BM_LampReplyParse);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double interval = cQelLedControl::kCycleMs * 1e-3;
    printf("\nshare of the %u ms poll interval:\n", cQelLedControl::kCycleMs);
    for (const char* name : {"BM_LampCycle", "BM_LampFullFrame", "BM_LampReplyParse"}) {
        const double s = reporter.seconds(name);
        if (s > 0.0) printf("  %-18s %.6f (%.0f ns)\n", name, s / interval, s * 1e9);
    }
    benchmark::Shutdown();
    return 0;
}
