// The satellite's mechanics board: reading one full reply frame (both
// units, every record) with the driver's bounded reader, against glibc's
// sscanf with the record formats the board's protocol names, over the same
// bytes. The driver reads one such frame every poll (about 10 ms). Prints
// the ratio after the table.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "game/satellite/mechanics/cQelSatelliteMechaReply.h"

namespace {

const std::string& replyFrame() {
    static const std::string frame =
        "/S\n:V,SIMSAT,1.23\nDP:3,1\nS1:3FFD,0,2\nS2:3FFF,2,0\nST:0,3,0\nC1:1,5\nC2:0,0\nY1:1,2\nY2:0,7\n"
        "H1:1,0,12,0\nH2:2,0,40,3\n/E\n\x03";
    return frame;
}

// What a read frame leaves behind, the same for both readers.
struct Values {
    int medal[3][2];
    int coin[3][2];
    int hopper[3][4];
    unsigned sw[3][3];
    unsigned status[3];
    unsigned dip[2];
    char version[32];
};

struct Store : cQelSatelliteMechaRecordSink {
    Values v{};
    void onRecord(const cQelSatelliteMechaRecord& r) override {
        const u32 u = r.mUnit;
        switch (r.mKind) {
            case cQelSatelliteMechaRecord::VERSION: memcpy(v.version, r.mText, sizeof v.version); break;
            case cQelSatelliteMechaRecord::MEDAL: v.medal[u][1] = int(r.mValue[1]); break;
            case cQelSatelliteMechaRecord::COIN: v.coin[u][1] = int(r.mValue[1]); break;
            case cQelSatelliteMechaRecord::HOPPER:
                for (int i = 0; i < 4; ++i) v.hopper[u][i] = int(r.mValue[i]);
                break;
            case cQelSatelliteMechaRecord::SWITCH:
                for (int i = 0; i < 3; ++i) v.sw[u][i] = r.mValue[i];
                break;
            case cQelSatelliteMechaRecord::STATUS:
                for (int i = 0; i < 3; ++i) v.status[i] = r.mValue[i];
                break;
            case cQelSatelliteMechaRecord::DIP:
                v.dip[0] = r.mValue[0];
                v.dip[1] = r.mValue[1];
                break;
        }
    }
};

void BM_MechaReplyRead(benchmark::State& state) {
    const std::string& frame = replyFrame();
    Store store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseMechaReply(frame.data(), u32(frame.size()), &store));
        benchmark::DoNotOptimize(store.v);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

// The reference: the frame checks (an 0x03, two '/'), then line by line
// sscanf with ":V,%31s", "C%x:" then ":%d,%d" (and Y, H, S alike), "ST:%x,%x,%x"
// and "DP:%x,%x".
int sscanfReply(const char* text, Values& v) {
    if (!strchr(text, '\x03')) return 0;
    int slashes = 0;
    for (const char* p = text; *p; ++p) slashes += *p == '/';
    const char* first = strchr(text, '/');
    if (slashes != 2 || !first || (first[1] != 'S' && first[1] != 'I')) return -1;
    for (const char* p = first; *p && *p != '\x03';) {
        if (*p == ':' && p[1] == 'V') {
            char token[32] = {};
            if (sscanf(p, ":V,%31s", token) == 1) {
                if (const char* comma = strchr(token, ',')) snprintf(v.version, sizeof v.version, "%s", comma + 1);
            }
        } else if (*p != '/' && p[1] && p[2] && p[3]) {
            unsigned unit = 0;
            const char* colon = strchr(p, ':');
            if (p[0] == 'S' && p[1] == 'T') {
                sscanf(p, "ST:%x,%x,%x", &v.status[0], &v.status[1], &v.status[2]);
            } else if (p[0] == 'D' && p[1] == 'P') {
                sscanf(p, "DP:%x,%x", &v.dip[0], &v.dip[1]);
            } else if (p[0] == 'C' && sscanf(p, "C%x:", &unit) == 1 && unit >= 1 && unit <= 2 && colon) {
                sscanf(colon, ":%d,%d", &v.medal[unit][0], &v.medal[unit][1]);
            } else if (p[0] == 'Y' && sscanf(p, "Y%x:", &unit) == 1 && unit >= 1 && unit <= 2 && colon) {
                sscanf(colon, ":%d,%d", &v.coin[unit][0], &v.coin[unit][1]);
            } else if (p[0] == 'H' && sscanf(p, "H%x:", &unit) == 1 && unit >= 1 && unit <= 2 && colon) {
                sscanf(colon, ":%d,%d,%d,%d", &v.hopper[unit][0], &v.hopper[unit][1], &v.hopper[unit][2],
                       &v.hopper[unit][3]);
            } else if (p[0] == 'S' && sscanf(p, "S%x:", &unit) == 1 && unit >= 1 && unit <= 2 && colon) {
                sscanf(colon, ":%x,%x,%x", &v.sw[unit][0], &v.sw[unit][1], &v.sw[unit][2]);
            }
        }
        const char* nl = strchr(p, '\n');
        if (!nl) break;
        p = nl + 1;
    }
    return 1;
}

void BM_SscanfReply(benchmark::State& state) {
    const std::string& frame = replyFrame();
    Values v{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(sscanfReply(frame.c_str(), v));
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

BENCHMARK(BM_MechaReplyRead);
BENCHMARK(BM_SscanfReply);

// Both readers must leave the same values, or the comparison means nothing.
bool sameValues() {
    Store store;
    Values ref{};
    const std::string& frame = replyFrame();
    if (parseMechaReply(frame.data(), u32(frame.size()), &store) != 1 || sscanfReply(frame.c_str(), ref) != 1)
        return false;
    for (int u = 1; u <= 2; ++u) {
        if (store.v.medal[u][1] != ref.medal[u][1] || store.v.coin[u][1] != ref.coin[u][1]) return false;
        if (memcmp(store.v.hopper[u], ref.hopper[u], sizeof ref.hopper[u]) != 0) return false;
        if (memcmp(store.v.sw[u], ref.sw[u], sizeof ref.sw[u]) != 0) return false;
    }
    return memcmp(store.v.status, ref.status, sizeof ref.status) == 0 && store.v.dip[0] == ref.dip[0] &&
        store.v.dip[1] == ref.dip[1] && strcmp(store.v.version, ref.version) == 0;
}

// The time per iteration of each run, for the ratio.
class TimeKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration && r.iterations > 0)
                (r.benchmark_name() == "BM_MechaReplyRead" ? mOurs : mReference) = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double mOurs = 0.0;
    double mReference = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
    if (!sameValues()) {
        fprintf(stderr, "the two readers disagree on the frame\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TimeKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    if (keeper.mOurs > 0.0 && keeper.mReference > 0.0)
        printf("\nfull reply frame read: %.2f x the time of sscanf (%.0f ns against %.0f ns)\n",
               keeper.mOurs / keeper.mReference, keeper.mOurs, keeper.mReference);
    benchmark::Shutdown();
    return 0;
}
