// Small-object churn on the engine's scalable heap, side by side with glibc
// malloc, mimalloc and TBB's scalable allocator.
//
// Every thread keeps a set of live objects; each step frees one at random
// and allocates a new one of a random size (uniform between 16 bytes and the
// workload's largest size), touching one byte per 4 KB page of it. With
// cross-thread frees, every second object a thread lets go is passed in
// batches of 64 to the next thread, which frees it; a thread waiting for
// batches to come back, or done before the others, offers its core to them
// between its looks. Each measurement runs in
// a child process of its own, so that its peak resident memory (the growth
// of the resident set over what the child started with) belongs to that
// measurement alone. At the end a table gives the heap's throughput as a
// ratio to each of the others. The heap is created on the child's main
// thread, so the measuring threads use their caches; the "initialiser" rows
// run one thread that created the heap itself, with the cache that the
// program's named heaps give their creating thread (statistics added at
// once); for the other allocators these rows repeat the one-thread ones.
// The threads' rows run 1, 3 and 7 threads, the job threads of a two-core
// and an eight-core machine. The repetitions of all rows (five, or as many
// as --benchmark_repetitions asks) are interleaved and the table takes
// their medians.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/VxScalableAllocator.h"

#ifdef QEL_BENCH_TBB
#include <tbb/scalable_allocator.h>
#endif

namespace {

enum class Kind { Heap, Glibc, Mimalloc, Tbb };

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Heap: return "VxScalable";
        case Kind::Glibc: return "glibc";
        case Kind::Mimalloc: return "mimalloc";
        case Kind::Tbb: return "tbb";
    }
    return "?";
}

struct Workload {
    u32 maxSize;
    u32 threads;
    bool cross;
    bool initialiser;  // the heap is created by the (one) measuring thread itself
    u32 liveObjects;  // per thread
    u64 opsPerThread;
};

// The heap under test: 1 GB with the engine's usual settings (granularity
// index 6, eight managers, attributes 6). A thread's cache may hold a 32nd
// of the pool (large chunks at most 4 MB of it).
constexpr u32 kBenchHeapSize = 0x40000000;

// The allocator under test, chosen once per child process.
VxScalableAllocator* gHeap = nullptr;
Kind gKind = Kind::Glibc;
void* (*gMiMalloc)(size_t) = nullptr;
void (*gMiFree)(void*) = nullptr;

// mimalloc in local scope: malloc itself stays glibc's.
bool loadMimalloc() {
#ifdef QEL_BENCH_MIMALLOC
    void* lib = dlopen(QEL_BENCH_MIMALLOC, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    gMiMalloc = reinterpret_cast<void* (*)(size_t)>(dlsym(lib, "mi_malloc"));
    gMiFree = reinterpret_cast<void (*)(void*)>(dlsym(lib, "mi_free"));
#endif
    return gMiMalloc && gMiFree;
}

inline void* allocate(size_t n) {
    switch (gKind) {
        case Kind::Heap: return gHeap->alloc(static_cast<u32>(n), 16);
        case Kind::Glibc: return std::malloc(n);
        case Kind::Mimalloc: return gMiMalloc(n);
#ifdef QEL_BENCH_TBB
        case Kind::Tbb: return scalable_malloc(n);
#endif
        default: return nullptr;
    }
}

inline void release(void* p) {
    switch (gKind) {
        case Kind::Heap: gHeap->free(p); break;
        case Kind::Glibc: std::free(p); break;
        case Kind::Mimalloc: gMiFree(p); break;
#ifdef QEL_BENCH_TBB
        case Kind::Tbb: scalable_free(p); break;
#endif
        default: break;
    }
}

// Batches of objects passed to the next thread, and handed back empty.
struct Batch {
    Batch* next;
    u32 count;
    void* items[64];
};

struct Stack {
    std::atomic<Batch*> head{nullptr};
    void push(Batch* b) {
        Batch* h = head.load(std::memory_order_relaxed);
        do b->next = h;
        while (!head.compare_exchange_weak(h, b, std::memory_order_release, std::memory_order_relaxed));
    }
    Batch* takeAll() { return head.exchange(nullptr, std::memory_order_acquire); }
};

struct alignas(64) ThreadState {
    Stack inbox;  // full batches from the previous thread
    Stack returns;  // empty batches coming back from the next thread
    std::vector<Batch> batches;
};

struct Shared {
    const Workload* w;
    std::vector<ThreadState> states;
    std::atomic<u32> ready{0};
    std::atomic<bool> go{false};
    std::atomic<u32> producing{0};
};

inline void touch(void* p, size_t n) {
    auto* b = static_cast<volatile char*>(p);
    for (size_t i = 0; i < n; i += 4096) b[i] = 1;
    b[n - 1] = 2;
}

// Frees the contents of every batch in the inbox and hands the batches back.
void emptyInbox(Shared& s, u32 t) {
    u32 prev = (t + s.w->threads - 1) % s.w->threads;
    for (Batch* b = s.states[t].inbox.takeAll(); b;) {
        Batch* next = b->next;
        for (u32 i = 0; i < b->count; ++i) release(b->items[i]);
        b->count = 0;
        s.states[prev].returns.push(b);
        b = next;
    }
}

// Set up as the program's named heaps are, the creating thread with a cache.
bool createHeap() {
    gHeap = new VxScalableAllocator();
    if (!gHeap->initHeap("Bench", 0, kBenchHeapSize, 6, 6, VxScalableAllocator::kMaxManagers)) return false;
    gHeap->setCreatorCache(true);
    return true;
}

void worker(Shared& s, u32 t) {
    const Workload& w = *s.w;
    if (gKind == Kind::Heap && w.initialiser && !createHeap()) std::abort();
    ThreadState& me = s.states[t];
    ThreadState& next = s.states[(t + 1) % w.threads];
    u32 x = 2463534242u ^ (t * 0x9E3779B9u);
    auto rnd = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    const u32 span = w.maxSize - 16 + 1;
    std::vector<void*> live(w.liveObjects);
    std::vector<Batch*> spare;
    for (auto& b : me.batches) spare.push_back(&b);
    for (auto& p : live) {
        size_t n = 16 + rnd() % span;
        p = allocate(n);
        touch(p, n);
    }
    Batch* out = nullptr;
    s.ready.fetch_add(1);
    while (!s.go.load(std::memory_order_acquire)) {}

    for (u64 op = 0; op < w.opsPerThread; ++op) {
        u32 r = rnd();
        u32 slot = r % w.liveObjects;
        void* old = live[slot];
        size_t n = 16 + rnd() % span;
        void* p = allocate(n);
        touch(p, n);
        live[slot] = p;
        if (w.cross && (op & 1)) {
            if (!out) {
                // Out of batches: the next thread has them. While it has not
                // given any back, the core goes to the others (with more
                // threads than cores a spin here would keep the thread it
                // waits for off the processor, and the row would measure the
                // scheduler instead of the allocator).
                while (spare.empty()) {
                    for (Batch* b = me.returns.takeAll(); b; b = b->next) spare.push_back(b);
                    if (spare.empty()) emptyInbox(s, t);
                    if (spare.empty()) std::this_thread::yield();
                }
                out = spare.back();
                spare.pop_back();
            }
            out->items[out->count++] = old;
            if (out->count == 64) {
                next.inbox.push(out);
                out = nullptr;
            }
        } else {
            release(old);
        }
        if (w.cross && (op & 63) == 0) emptyInbox(s, t);
    }
    if (out) next.inbox.push(out);
    s.producing.fetch_sub(1);
    if (w.cross) {
        while (s.producing.load() != 0) {
            emptyInbox(s, t);
            std::this_thread::yield();
        }
        emptyInbox(s, t);
    }
    for (void* p : live) release(p);
}

long readStatusKb(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long value = 0;
    size_t len = std::strlen(key);
    while (std::fgets(line, sizeof(line), f)) {
        if (std::strncmp(line, key, len) == 0) {
            value = std::strtol(line + len, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return value;
}

struct Result {
    double seconds;
    double peakMb;
    int ok;
};

// Runs one measurement in this (child) process.
Result measure(Kind kind, const Workload& w) {
    gKind = kind;
    if (kind == Kind::Heap && !w.initialiser && !createHeap()) return {0, 0, 0};
    if (kind == Kind::Mimalloc && !loadMimalloc()) return {0, 0, 0};
    Shared s;
    s.w = &w;
    s.states = std::vector<ThreadState>(w.threads);
    for (auto& st : s.states) st.batches.resize(w.cross ? 16 : 0);
    s.producing = w.threads;

    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {  // restarts the peak at the current size
        std::fputs("5", f);
        std::fclose(f);
    }
    long base = readStatusKb("VmRSS:");
    std::vector<std::thread> threads;
    for (u32 t = 0; t < w.threads; ++t) threads.emplace_back(worker, std::ref(s), t);
    while (s.ready.load() != w.threads) {}
    auto start = std::chrono::steady_clock::now();
    s.go.store(true, std::memory_order_release);
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long peak = readStatusKb("VmHWM:");
    int ok = 1;
    if (kind == Kind::Heap) ok = gHeap->mUsedSize == 0 && gHeap->verify();
    return {seconds, (peak - base) / 1024.0, ok};
}

Result runInChild(Kind kind, const Workload& w) {
    int fds[2];
    if (pipe(fds) != 0) return {0, 0, 0};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Result r = measure(kind, w);
        ssize_t n = write(fds[1], &r, sizeof(r));
        _exit(n == static_cast<ssize_t>(sizeof(r)) ? 0 : 1);
    }
    close(fds[1]);
    Result r{0, 0, 0};
    ssize_t n = pid > 0 ? read(fds[0], &r, sizeof(r)) : 0;
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (n != static_cast<ssize_t>(sizeof(r)) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) r.ok = 0;
    return r;
}

void churn(benchmark::State& state, Kind kind, Workload w) {
    double peak = 0;
    for (auto _ : state) {
        Result r = runInChild(kind, w);
        if (!r.ok) {
            state.SkipWithError("the measurement failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        if (r.peakMb > peak) peak = r.peakMb;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * w.opsPerThread * w.threads));
    state.counters["peak_MB"] = peak;
}

std::string workloadName(const Workload& w) {
    return "churn_16B_" + std::string(w.maxSize >= 65536 ? "64KB" : "1KB") + "/threads:" + std::to_string(w.threads) +
        (w.cross             ? "/cross"
             : w.initialiser ? "/initialiser"
                             : "/local");
}

// Keeps every row's throughput for the table of ratios (the median of the
// repetitions, since the figures of one run vary with what else the machine does).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            std::string name = r.benchmark_name();
            size_t cut = name.find("/iterations:");
            if (cut != std::string::npos) name = name.substr(0, cut);
            size_t slash = name.rfind('/');
            auto rate = r.counters.find("items_per_second");
            auto peak = r.counters.find("peak_MB");
            if (rate == r.counters.end()) continue;
            Entry& e = mRows[name.substr(0, slash)][name.substr(slash + 1)];
            e.rates.push_back(rate->second.value);
            if (peak != r.counters.end() && peak->second.value > e.peak) e.peak = peak->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\nHeap throughput (median of the repetitions, million operations per second) as a ratio to the\n"
                    "others (above 1: the heap is faster); peak memory in MB\n");
        std::printf("%-30s %8s %8s %8s %8s  %6s %6s %6s %6s  %7s %7s %7s %7s\n", "workload", "heap", "glibc",
                    "mimalloc", "tbb", "/glibc", "/mi", "/tbb", "/best", "heap MB", "glibc", "mi", "tbb");
        for (const auto& [workload, kinds] : mRows) {
            auto get = [&](const char* k) {
                auto f = kinds.find(k);
                return f == kinds.end() ? std::pair<double, double>{0, 0}
                                        : std::pair{median(f->second.rates), f->second.peak};
            };
            auto [heap, heapMb] = get("VxScalable");
            auto [glibc, glibcMb] = get("glibc");
            auto [mi, miMb] = get("mimalloc");
            auto [tbb, tbbMb] = get("tbb");
            double best = std::max(mi, tbb);
            auto ratio = [&](double other) { return other > 0 ? heap / other : 0.0; };
            std::printf("%-30s %8.1f %8.1f %8.1f %8.1f  %6.2f %6.2f %6.2f %6.2f  %7.1f %7.1f %7.1f %7.1f\n",
                        workload.c_str(), heap / 1e6, glibc / 1e6, mi / 1e6, tbb / 1e6, ratio(glibc), ratio(mi),
                        ratio(tbb), ratio(best), heapMb, glibcMb, miMb, tbbMb);
        }
    }

private:
    struct Entry {
        std::vector<double> rates;
        double peak = 0;
    };
    static double median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    std::map<std::string, std::map<std::string, Entry>> mRows;
};

// Five repetitions a row unless the command line asks for another number.
void registerAll(bool repetitionsGiven) {
    std::vector<Kind> kinds = {Kind::Heap, Kind::Glibc};
#ifdef QEL_BENCH_MIMALLOC
    kinds.push_back(Kind::Mimalloc);
#endif
#ifdef QEL_BENCH_TBB
    kinds.push_back(Kind::Tbb);
#endif
    for (u32 maxSize : {1024u, 65536u}) {
        for (bool cross : {false, true}) {
            for (u32 threads : {1u, 3u, 7u}) {
                if (cross && threads == 1) continue;  // a lone thread has nobody to pass objects to
                u32 live = maxSize > 1024 ? 256u : 1024u;
                u64 ops = maxSize > 1024 ? 400000ull : 2000000ull;
                std::vector<Workload> rows{{maxSize, threads, cross, false, live, ops}};
                // The heap's own initialising thread works on its managers directly.
                if (threads == 1) rows.push_back({maxSize, threads, cross, true, live, ops});
                for (const Workload& w : rows) {
                    for (Kind k : kinds) {
                        auto* b =
                            benchmark::RegisterBenchmark((workloadName(w) + "/" + kindName(k)).c_str(), churn, k, w)
                                ->UseManualTime()
                                ->Iterations(1)
                                ->Unit(benchmark::kMillisecond);
                        if (!repetitionsGiven) b->Repetitions(5);
                    }
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i) repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    registerAll(repetitionsGiven);
    // The repetitions of all rows run in shuffled order, so that a drift in
    // what else the machine does falls on every allocator alike; a flag given
    // on the command line comes later and wins.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    args.push_back(nullptr);
    int count = argc + 1;
    argv = args.data();
    argc = count;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
