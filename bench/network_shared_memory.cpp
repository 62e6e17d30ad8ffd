// Four members in four processes on 127.0.0.1 at 60 Hz, each with its own
// network system and the shared memory of index 1; one 152-byte delta
// record, written (without its lock, mode 4) by its owner or by a member
// that does not own it. Measured: the frames and milliseconds from the
// write until every member has applied it (median and 99th percentile) and
// the share applied everywhere by the next frame; at the transport's
// defaults (sub-records to a peer at least 32 ms apart: a datagram can wait
// a frame at 60 Hz) and in fast mode. Side by side with ENet sending the
// same 152 bytes reliably from one host to three peers, all at 60 Hz.
//
// All processes step their frames on one schedule (the same start and
// 16.667 ms period), so a frame number means the same moment everywhere.
//
// Also in one process: the shared memory's lookup of a record by key.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "bench/NetworkSessionBench.h"
#include "engine/core/VxStream.h"
#include "engine/network/SharedMemory.h"

#ifdef QEL_BENCH_ENET
#include <enet/enet.h>
#endif

namespace {

using namespace netsessionbench;
using nNetwork::nSharedMemory2::CNode;
using nNetwork::nSharedMemory2::CRecord;
using nNetwork::nSharedMemory2::Object;

constexpr int kMembers = 4;
constexpr int kRounds = 60;
constexpr s64 kPeriodNs = 16666667;
constexpr u32 kRecordSize = 152;

struct Board {
    std::atomic<s64> epoch;  // ns of the steady clock
    std::atomic<int> ready;
    std::atomic<int> phase;  // 2: done
    std::atomic<int> round;  // the sequence number being written
    std::atomic<s64> writtenFrame;
    std::atomic<s64> writtenNs;
    std::atomic<s64> appliedFrame[kMembers];
    std::atomic<s64> appliedNs[kMembers];
    std::atomic<int> applied[kMembers];
    std::atomic<int> owner;  // member index of the record's owner
};

Board* makeBoard() {
    void* p = mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : new (p) Board();
}

s64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

s64 frameOf(const Board& b, s64 ns) { return (ns - b.epoch) / kPeriodNs; }

void sleepToFrame(const Board& b, s64 frame) {
    std::this_thread::sleep_until(SteadyClock::time_point(std::chrono::nanoseconds(b.epoch + frame * kPeriodNs)));
}

// The record: its first four bytes carry the round; applying it stamps the
// member's frame and time.
class Stamp : public CRecord {
public:
    Stamp(Board* board, int slot) : CRecord("bench_record", 1, 1), mpBoard(board), mSlot(slot) {}
    void write(VxStream* s) override { s->write(mData, sizeof mData); }
    void read(VxStream* s) override {
        s->read(mData, sizeof mData);
        int round;
        std::memcpy(&round, mData, sizeof round);
        if (mSlot < 0 || round <= 0 || round <= mpBoard->applied[mSlot]) return;
        const s64 ns = nowNs();
        mpBoard->appliedNs[mSlot] = ns;
        mpBoard->appliedFrame[mSlot] = frameOf(*mpBoard, ns);
        mpBoard->applied[mSlot] = round;
    }
    u8 mData[kRecordSize] = {};
    Board* mpBoard;
    int mSlot;
};

class Ring : public nNetwork::SessionListener {
public:
    explicit Ring(Object* m) : mpMemory(m) {}
    void onMemberJoin(s32 index, const VxNetMemberInfo*) override {
        mpMemory->mRing.addNode(new CNode(index));
        mpMemory->rebalance(-1);
    }
    Object* mpMemory;
};

int memberProcess(Board* b, int k, u16 port, pid_t owner, bool fast, bool byOwner) {
    Member m(port, owner);
    Object* memory = nullptr;
    Stamp* record = nullptr;
    Ring* ring = nullptr;
    m.onSession = [&](Session*) {
        memory = m.net->createSharedMemory(1);
        record = new Stamp(b, -1);
        memory->addRecord(record);
        ring = new Ring(memory);
        m.session()->addListener(ring);
    };
    const std::chrono::milliseconds frame(16);
    u64 searched = 0;
    if (k == 0 ? !m.host(kMembers, frame) : !m.join(frame, &searched)) return 1;
    m.fast(fast);
    record->mSlot = k;
    ++b->ready;
    while (b->ready < kMembers || b->epoch == 0) m.until([] { return true; }, frame);
    if (record->mOwnedBySelf) b->owner = k;
    // The schedule: frames of the shared epoch until the run is done.
    for (s64 f = frameOf(*b, nowNs()) + 1; b->phase != 2; ++f) {
        sleepToFrame(*b, f);
        m.net->update();
        const bool writer =
            byOwner ? record->mOwnedBySelf != 0 : (!record->mOwnedBySelf && k == (b->owner + 1) % kMembers);
        const int round = b->round;
        if (writer && round > 0 && b->writtenFrame == -1) {
            Stamp next(b, -1);
            std::memcpy(next.mData, record->mData, sizeof next.mData);
            std::memcpy(next.mData, &round, sizeof round);
            next.mData[8 + round % 100] = static_cast<u8>(round);
            b->writtenNs = nowNs();
            b->writtenFrame = f;
            u16 id = 0;
            memory->write(&id, record->mKey, &next, Object::MODE_UNLOCKED_WRITE);
        }
    }
    m.session()->removeListener(ring);
    delete ring;
    return 0;
}

struct Result {
    std::vector<f64> frames, ms;
};

void count(benchmark::State& state, Result& r, f64 seconds) {
    if (r.frames.empty()) return;
    std::sort(r.frames.begin(), r.frames.end());
    std::sort(r.ms.begin(), r.ms.end());
    const size_t p99 = std::min(r.frames.size() - 1, r.frames.size() * 99 / 100);
    state.counters["frames_med"] = r.frames[r.frames.size() / 2];
    state.counters["frames_p99"] = r.frames[p99];
    state.counters["ms_med"] = r.ms[r.ms.size() / 2];
    state.counters["ms_p99"] = r.ms[p99];
    size_t next = 0;
    for (f64 f : r.frames) next += f <= 1.0 ? 1 : 0;
    state.counters["next_frame_share"] = static_cast<f64>(next) / static_cast<f64>(r.frames.size());
    state.SetIterationTime(seconds);
}

// Rounds of one write each, the next once every member applied the last.
Result drive(Board* b, int members, const std::function<bool()>& alive) {
    Result r;
    for (int round = 1; round <= kRounds && alive(); ++round) {
        b->writtenFrame = -1;
        b->round = round;
        const SteadyClock::time_point start = SteadyClock::now();
        bool all = false;
        while (!all && SteadyClock::now() - start < std::chrono::seconds(5)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            all = b->writtenFrame >= 0;
            for (int k = 0; k < members && all; ++k) all = b->applied[k] >= round;
        }
        if (!all) continue;
        s64 lastFrame = 0, lastNs = 0;
        for (int k = 0; k < members; ++k) {
            lastFrame = std::max<s64>(lastFrame, b->appliedFrame[k]);
            lastNs = std::max<s64>(lastNs, b->appliedNs[k]);
        }
        r.frames.push_back(static_cast<f64>(lastFrame - b->writtenFrame));
        r.ms.push_back(static_cast<f64>(lastNs - b->writtenNs) / 1e6);
    }
    return r;
}

void BM_SharedMemory(benchmark::State& state) {
    const bool byOwner = state.range(0) != 0;
    const bool fast = state.range(1) != 0;
    for (auto _ : state) {
        Board* b = makeBoard();
        b->owner = -1;
        const u16 port = freePort();
        const pid_t owner = getpid();
        std::vector<pid_t> children;
        for (int k = 0; k < kMembers; ++k)
            children.push_back(spawn([=] { return memberProcess(b, k, port, owner, fast, byOwner); }));
        const SteadyClock::time_point setup = SteadyClock::now();
        while (b->ready < kMembers && SteadyClock::now() - setup < std::chrono::seconds(90))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        b->epoch = nowNs();
        while (b->owner < 0 && SteadyClock::now() - setup < std::chrono::seconds(95))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const SteadyClock::time_point start = SteadyClock::now();
        Result r = drive(b, kMembers, [&] { return b->ready == kMembers; });
        count(state, r, std::chrono::duration<f64>(SteadyClock::now() - start).count());
        if (r.frames.empty()) state.SkipWithError("the members could not be set up");
        b->phase = 2;
        for (pid_t c : children) reap(c);
        munmap(b, sizeof(Board));
    }
}

#ifdef QEL_BENCH_ENET

// The host sends the 152 bytes to its three peers each round; a peer stamps
// what it receives. All at 60 Hz on the shared schedule.
int enetProcess(Board* b, int k, u16 port) {
    if (enet_initialize() != 0) return 1;
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    ENetHost* host = k == 0 ? enet_host_create(&address, kMembers - 1, 1, 0, 0) : enet_host_create(nullptr, 1, 1, 0, 0);
    if (!host) return 1;
    if (k != 0) {
        while (b->ready < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        enet_host_connect(host, &address, 1, 0);
    } else {
        ++b->ready;
    }
    int peers = 0;
    bool up = false;
    u8 data[kRecordSize] = {};
    auto service = [&] {
        ENetEvent e;
        while (enet_host_service(host, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) {
                ++peers;
                up = true;
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                int round = 0;
                std::memcpy(&round, e.packet->data, sizeof round);
                const s64 ns = nowNs();
                b->appliedNs[k - 1] = ns;
                b->appliedFrame[k - 1] = frameOf(*b, ns);
                b->applied[k - 1] = round;
                enet_packet_destroy(e.packet);
            }
        }
    };
    const SteadyClock::time_point setup = SteadyClock::now();
    while ((k == 0 ? peers < kMembers - 1 : !up) && SteadyClock::now() - setup < std::chrono::seconds(10)) {
        service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (k != 0) ++b->ready;
    while (b->epoch == 0) service();
    for (s64 f = frameOf(*b, nowNs()) + 1; b->phase != 2; ++f) {
        sleepToFrame(*b, f);
        service();
        const int round = b->round;
        if (k == 0 && round > 0 && b->writtenFrame == -1) {
            std::memcpy(data, &round, sizeof round);
            b->writtenNs = nowNs();
            b->writtenFrame = f;
            enet_host_broadcast(host, 0, enet_packet_create(data, sizeof data, ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(host);
        }
    }
    enet_host_destroy(host);
    enet_deinitialize();
    return 0;
}

void BM_Enet(benchmark::State& state) {
    for (auto _ : state) {
        Board* b = makeBoard();
        const u16 port = freePort();
        std::vector<pid_t> children;
        for (int k = 0; k < kMembers; ++k) children.push_back(spawn([=] { return enetProcess(b, k, port); }));
        const SteadyClock::time_point setup = SteadyClock::now();
        while (b->ready < kMembers && SteadyClock::now() - setup < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        b->epoch = nowNs();
        const SteadyClock::time_point start = SteadyClock::now();
        Result r = drive(b, kMembers - 1, [] { return true; });
        count(state, r, std::chrono::duration<f64>(SteadyClock::now() - start).count());
        if (r.frames.empty()) state.SkipWithError("ENet could not be set up");
        b->phase = 2;
        for (pid_t c : children) reap(c);
        munmap(b, sizeof(Board));
    }
}

BENCHMARK(BM_Enet)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

#endif  // QEL_BENCH_ENET

// The lookup by key among as many records as the center registers (613),
// side by side with a walk over the records in registration order (arg 1):
// one pass asks for every registered key and one unknown key.
constexpr u32 kLookupRecords = 613;

void BM_FindRecordByKey(benchmark::State& state) {
    const bool walk = state.range(0) != 0;
    Object memory;
    std::vector<u32> keys;
    for (u32 i = 0; i < kLookupRecords; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "bench_record_%u", i);
        CRecord* r = new CRecord(name, 1, 0);
        memory.addRecord(r);
        keys.push_back(r->mKey);
    }
    keys.push_back(CRecord::keyOf("bench_record_unknown"));
    for (auto _ : state) {
        for (u32 key : keys) {
            CRecord* found = nullptr;
            if (walk) {
                for (CRecord* r : memory.mRecords)
                    if (r->mKey == key) {
                        found = r;
                        break;
                    }
            } else {
                found = memory.findRecordByKey(key);
            }
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(static_cast<s64>(state.iterations() * keys.size()));
}

BENCHMARK(BM_FindRecordByKey)->ArgName("walk")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK(BM_SharedMemory)
    ->ArgNames({"by_owner", "fast"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
