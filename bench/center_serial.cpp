// The center's board link: parsing a full report frame against a plain
// strtoul splitter over the same bytes, and one command-and-report cycle
// through a pseudo-terminal pair against a raw echo of the same bytes.
// Prints each pair's ratio after the table.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <string>

#include "game/center/mechanics/cQelCenterRs232cApp.h"

namespace {

const std::string& reportFrame() {
    static const std::string frame = "/S\r\nKR:9,5,9,3,0,0\r\nKS:1,c,0\r\nME:2,5,3\r\nE1:0,0,0\r\nKM:1,1\r\n"
                                     "SW:36360481,80,0,66,0,0\r\nDB:0\r\n/E\r\n\x03";
    return frame;
}

void BM_ReportFrameParse(benchmark::State& state) {
    const std::string& frame = reportFrame();
    cQelCenterRs232cAppCOM1 board;
    for (auto _ : state) {
        board.receiveText(frame.data(), u32(frame.size()));
        const char* text = board.frameText();
        board.parseLines(text, u32(board.getFrameEnd()));
        board.endFrame();
        benchmark::DoNotOptimize(board.getSwitchWord(1));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

// The reference: lines split at '\n', a two-letter name, ':' and strtoul
// over comma-separated values, stored by name.
void BM_StrtoulSplitter(benchmark::State& state) {
    const std::string& frame = reportFrame();
    std::string text;
    unsigned long values[16][8];
    for (auto _ : state) {
        text.assign(frame);  // strtoul needs a terminated copy, as the frame buffer is
        const char* p = text.c_str();
        while (*p) {
            const char* nl = strchr(p, '\n');
            if (p[0] && p[1] && p[2] == ':') {
                const unsigned slot = unsigned(p[0] + p[1]) & 15;
                const char* q = p + 3;
                for (int i = 0; i < 8; ++i) {
                    char* end = nullptr;
                    values[slot][i] = strtoul(q, &end, 16);
                    if (end == q || *end != ',') break;
                    q = end + 1;
                }
            }
            if (!nl) break;
            p = nl + 1;
        }
        benchmark::DoNotOptimize(values);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

// A pseudo-terminal pair: the center on the terminal side, a board that
// answers with a fixed report on the other.
struct Line {
    int device = -1;
    int terminal = -1;
    std::string path;

    Line() {
        char name[128];
        if (openpty(&device, &terminal, name, nullptr, nullptr) != 0) return;
        path = name;
        termios t;
        tcgetattr(terminal, &t);
        cfmakeraw(&t);
        tcsetattr(terminal, TCSANOW, &t);
    }
    ~Line() {
        if (device >= 0) ::close(device);
        if (terminal >= 0) ::close(terminal);
    }
};

// Reads from fd until `count` bytes (or a frame end, when untilEtx) came.
bool take(int fd, std::string& buf, size_t count, bool untilEtx) {
    buf.clear();
    char chunk[2048];
    while (untilEtx ? (buf.empty() || buf.back() != '\x03') : buf.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return false;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        buf.append(chunk, size_t(n));
    }
    return true;
}

// Waits until count bytes wait in the terminal's input.
bool arrived(int fd, int count) {
    for (int i = 0; i < 2000000; ++i) {
        int n = 0;
        ioctl(fd, FIONREAD, &n);
        if (n >= count) return true;
    }
    return false;
}

void BM_CommandReportCycle(benchmark::State& state) {
    Line line;
    setenv("QEL_SERIAL_COM7", line.path.c_str(), 1);
    cQelCenterRs232cAppCOM1 board;
    if (!board.openPort(7)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const std::string version = "/S\r\nV:QELA\r\n1.00\r\n1\r\n/E\r\n\x03";
    const std::string& report = reportFrame();
    std::string got;
    board.startLink();
    board.send();
    take(line.device, got, 0, false);
    if (::write(line.device, version.data(), version.size()) != ssize_t(version.size()) ||
        !arrived(line.terminal, int(version.size()))) {
        state.SkipWithError("no answer");
        return;
    }
    board.update();

    size_t requestSize = 0;
    for (auto _ : state) {
        board.send();
        if (!take(line.device, got, 0, true) ||
            ::write(line.device, report.data(), report.size()) != ssize_t(report.size()) ||
            !arrived(line.terminal, int(report.size()))) {
            state.SkipWithError("the line stalled");
            break;
        }
        requestSize = got.size();
        board.update();
    }
    state.counters["request"] = double(requestSize);
    cQelCenterRs232cBase::close(7);
    unsetenv("QEL_SERIAL_COM7");
}

// The same bytes both ways without the protocol: what the line itself costs.
void BM_RawEcho(benchmark::State& state) {
    Line line;
    fcntl(line.terminal, F_SETFL, fcntl(line.terminal, F_GETFL) | O_NONBLOCK);
    const std::string request = "/S\r\nKR:0,0\r\nME:0,0\r\nKM:0,0\r\n/E\r\n\x03";
    const std::string& report = reportFrame();
    std::string got;
    for (auto _ : state) {
        if (::write(line.terminal, request.data(), request.size()) != ssize_t(request.size()) ||
            !take(line.device, got, request.size(), false) ||
            ::write(line.device, report.data(), report.size()) != ssize_t(report.size()) ||
            !take(line.terminal, got, report.size(), false)) {
            state.SkipWithError("the line stalled");
            break;
        }
    }
}

BENCHMARK(BM_ReportFrameParse);
BENCHMARK(BM_StrtoulSplitter);
BENCHMARK(BM_CommandReportCycle)->UseRealTime();
BENCHMARK(BM_RawEcho)->UseRealTime();

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (!r.error_occurred && r.run_type == Run::RT_Iteration && r.iterations > 0)
                mTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatio(const char* what, const char* ours, const char* reference) const {
        const auto a = mTimes.find(ours);
        const auto b = mTimes.find(reference);
        if (a == mTimes.end() || b == mTimes.end() || b->second <= 0) return;
        printf("%s: %.2f x the time of %s\n", what, a->second / b->second, reference);
    }

private:
    std::map<std::string, double> mTimes;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\n");
    reporter.printRatio("report frame parse", "BM_ReportFrameParse", "BM_StrtoulSplitter");
    reporter.printRatio("command-and-report cycle", "BM_CommandReportCycle/real_time", "BM_RawEcho/real_time");
    benchmark::Shutdown();
    return 0;
}
