// The collision system's dynamic tree of boxes against Bullet's btDbvt and
// Box2D's b2DynamicTree, on 1,000, 10,000 and 100,000 boxes 0.5 to 4 units
// wide, placed at random in a 1,000-unit world. Box2D's tree is
// two-dimensional: it holds the X-Z projection of the same boxes, and every
// candidate it finds is tested against the box's own height (box queries)
// or the segment's slab test in 3-D (segment queries), so that all three
// answer the same 3-D question and report the same hits:
//   insert         bulk insertion into an empty tree, every node from the
//                  heap on all three sides
//   insert_pooled  the same insertion, every node recycled: the tree's nodes
//                  were all released beforehand (ours); Box2D's pool grown
//                  by creating and destroying every proxy once; Bullet's
//                  nodes from an arena made beforehand (btDbvt recycles only
//                  one node of its own)
//   insert_reserved into a new tree with a reserve of 2N nodes made
//                  beforehand, as the collision system makes one per tree;
//                  the references draw on the same reserves as for
//                  insert_pooled, so no side takes a node from the heap
//   move_mode0..2  one frame: 10% of the boxes moved by up to 0.5 units on
//                  each axis, in each mode of the tree; the references move
//                  the same boxes in their own way (btDbvt::update re-inserts
//                  from the root; b2DynamicTree::MoveProxy keeps fattened
//                  boxes and re-inserts only when a box leaves its fat box)
//   query_box      1,000 box queries, 20 units wide
//   query_segment  1,000 segment queries, 50 units long
//   remove         removal of every box
// Every run of a workload uses the same boxes, moves and queries (fixed seed).
// The table at the end gives each reference's time over the tree's in the
// same workload (above 1: the tree is faster), the hits per query (equal on
// all three sides) and the trees' quality after insertion and after the
// moves: the sum of the internal nodes' surface areas over the root's, and
// the height (a leaf alone is 0). Box2D's figure is its own area ratio
// (perimeters, leaves included), which is not comparable with the 3-D ones.
//
// The "DEBUG library" warning concerns Debian's build of the benchmark
// library itself, not this program.

#include <benchmark/benchmark.h>

#include <box2d/b2_dynamic_tree.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/VxRandom.h"

namespace {

constexpr float kWorld = 1000.0f;
constexpr u32 kQueries = 1000;

// Draws from the engine's own generator, seeded, so every run sees the same numbers.
float range(VxRandom& r, float lo, float hi) { return lo + (hi - lo) * r.getFloat(); }
u32 below(VxRandom& r, u32 n) { return r.next() % n; }

VxAABB makeBox(float x, float y, float z, float sx, float sy, float sz) {
    return VxAABB{{x, y, z, 0}, {x + sx, y + sy, z + sz, 0}};
}

struct Move {
    u32 index;
    VxAABB box;
};

struct Segment {
    VxVector4 from, to;
};

// Everything one box count needs, made once.
struct Scene {
    std::vector<VxAABB> boxes;
    std::vector<std::vector<Move>> frames;  // each frame moves 10% of the boxes
    std::vector<VxAABB> boxQueries;
    std::vector<Segment> segments;
};

u32 frameCount(u32 n) { return n >= 100000 ? 60 : 300; }

const Scene& scene(u32 n) {
    static std::map<u32, Scene> scenes;
    auto found = scenes.find(n);
    if (found != scenes.end()) return found->second;
    Scene& s = scenes[n];
    VxRandom r(0xC0111DE5u + n);
    for (u32 i = 0; i < n; ++i) {
        s.boxes.push_back(makeBox(range(r, 0, kWorld - 4), range(r, 0, kWorld - 4), range(r, 0, kWorld - 4),
                                  range(r, 0.5f, 4), range(r, 0.5f, 4), range(r, 0.5f, 4)));
    }
    std::vector<VxAABB> now = s.boxes;
    const u32 moved = n / 10;
    for (u32 f = 0; f < frameCount(n); ++f) {
        std::vector<Move>& frame = s.frames.emplace_back();
        for (u32 k = 0; k < moved; ++k) {
            const u32 i = below(r, n);
            VxAABB b = now[i];
            float d[3] = {range(r, -0.5f, 0.5f), range(r, -0.5f, 0.5f), range(r, -0.5f, 0.5f)};
            float* lo[3] = {&b.minpos.x, &b.minpos.y, &b.minpos.z};
            float* hi[3] = {&b.maxpos.x, &b.maxpos.y, &b.maxpos.z};
            for (int a = 0; a < 3; ++a) {
                if (*lo[a] + d[a] < 0 || *hi[a] + d[a] > kWorld) d[a] = -d[a];  // stay in the world
                *lo[a] += d[a];
                *hi[a] += d[a];
            }
            now[i] = b;
            frame.push_back({i, b});
        }
    }
    for (u32 q = 0; q < kQueries; ++q) {
        s.boxQueries.push_back(
            makeBox(range(r, 0, kWorld - 20), range(r, 0, kWorld - 20), range(r, 0, kWorld - 20), 20, 20, 20));
        const VxVector4 from{range(r, 0, kWorld), range(r, 0, kWorld), range(r, 0, kWorld), 0};
        // A direction with some x-z extent, so the 2-D projection is a segment too.
        float dx = range(r, -1, 1), dy = range(r, -1, 1), dz = range(r, -1, 1);
        if (std::fabs(dx) + std::fabs(dz) < 0.2f) dx = 0.5f;
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float scale = 50.0f / len;
        s.segments.push_back({from, VxVector4{from.x + dx * scale, from.y + dy * scale, from.z + dz * scale, 0}});
    }
    return s;
}

float surfaceArea(float dx, float dy, float dz) { return 2.0f * (dx * dy + dy * dz + dz * dx); }

struct Quality {
    double areaRatio = 0;  // sum of internal surface areas / the root's
    int height = 0;
};

// ---- The tree ----

int countHit(void* context, const VxGeometry*, void*, void*) {
    ++*static_cast<u64*>(context);
    return 0;
}

struct Ours {
    cDynamicBVHCollision tree;
    std::vector<cDynamicBVHCollision::Node*> handles;

    void insertAll(const std::vector<VxAABB>& boxes) {
        handles.resize(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) handles[i] = tree.collisionTreeInsert(boxes[i], &handles[i]);
    }
    void move(const Move& m, u32 mode) { tree.collisionTreeMove(m.box, handles[m.index], mode); }
    u64 queryBoxes(const std::vector<VxAABB>& queries) {
        u64 hits = 0;
        VxGeomAABB shape;
        for (const VxAABB& q : queries) {
            shape.mAABB = q;
            tree.collisionTreeQuery(&shape, &hits, countHit, nullptr, false, -1);
        }
        return hits;
    }
    u64 querySegments(const std::vector<Segment>& segments) {
        u64 hits = 0;
        VxGeomLineSegment shape;
        for (const Segment& s : segments) {
            shape.mLineSegment = VxLineSegment{s.from, s.to};
            tree.collisionTreeQuery(&shape, &hits, countHit, nullptr, false, -1);
        }
        return hits;
    }
    void removeAll() {
        for (cDynamicBVHCollision::Node* leaf : handles) tree.collisionTreeRemove(leaf);
        handles.clear();
    }
    Quality quality() const {
        Quality q;
        if (!tree.mpRoot) return q;
        const VxAABB& rb = tree.mpRoot->mAABB;
        const double root =
            surfaceArea(rb.maxpos.x - rb.minpos.x, rb.maxpos.y - rb.minpos.y, rb.maxpos.z - rb.minpos.z);
        double sum = 0;
        std::vector<std::pair<const cDynamicBVHCollision::Node*, int>> todo{{tree.mpRoot, 0}};
        while (!todo.empty()) {
            auto [n, depth] = todo.back();
            todo.pop_back();
            if (n->isLeaf()) {
                q.height = std::max(q.height, depth);
                continue;
            }
            const VxAABB& b = n->mAABB;
            sum += surfaceArea(b.maxpos.x - b.minpos.x, b.maxpos.y - b.minpos.y, b.maxpos.z - b.minpos.z);
            todo.push_back({n->mpChild[0], depth + 1});
            todo.push_back({n->mpChild[1], depth + 1});
        }
        q.areaRatio = root > 0 ? sum / root : 0;
        return q;
    }
};

// ---- Bullet's btDbvt ----

btDbvtVolume bulletBox(const VxAABB& b) {
    return btDbvtVolume::FromMM(btVector3(b.minpos.x, b.minpos.y, b.minpos.z),
                                btVector3(b.maxpos.x, b.maxpos.y, b.maxpos.z));
}

// Bullet's nodes drawn from an arena made beforehand: while the arena is in
// use every allocation of Bullet's comes from it, and freeing one is a no-op.
struct BulletArena {
    std::vector<unsigned char> bytes;
    size_t used = 0;

    static BulletArena*& current() {
        static BulletArena* sCurrent = nullptr;
        return sCurrent;
    }
    static void* alloc(size_t size) {
        BulletArena* a = current();
        const size_t at = (a->used + 15) & ~size_t(15);
        if (at + size > a->bytes.size()) return nullptr;
        a->used = at + size;
        return a->bytes.data() + at;
    }
    static void release(void*) {}

    // Room for `nodes` nodes (and the alignment Bullet adds to each).
    void begin(size_t nodes) {
        bytes.resize(nodes * (sizeof(btDbvtNode) + sizeof(void*) + 32) + 4096);
        used = 0;
        current() = this;
        btAlignedAllocSetCustom(&BulletArena::alloc, &BulletArena::release);
    }
    static void end() {
        btAlignedAllocSetCustom(nullptr, nullptr);
        current() = nullptr;
    }
};

struct BulletCounter : btDbvt::ICollide {
    u64 hits = 0;
    void Process(const btDbvtNode*) override { ++hits; }
};

struct Bullet {
    btDbvt tree;
    std::vector<btDbvtNode*> handles;
    btAlignedObjectArray<const btDbvtNode*> stack;

    void insertAll(const std::vector<VxAABB>& boxes) {
        handles.resize(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) handles[i] = tree.insert(bulletBox(boxes[i]), &handles[i]);
    }
    void move(const Move& m) {
        btDbvtVolume v = bulletBox(m.box);
        tree.update(handles[m.index], v);
    }
    u64 queryBoxes(const std::vector<VxAABB>& queries) {
        BulletCounter counter;
        for (const VxAABB& q : queries) tree.collideTVNoStackAlloc(tree.m_root, bulletBox(q), stack, counter);
        return counter.hits;
    }
    u64 querySegments(const std::vector<Segment>& segments) {
        // As Bullet's own broad phase casts rays through the tree.
        BulletCounter counter;
        for (const Segment& s : segments) {
            const btVector3 from(s.from.x, s.from.y, s.from.z), to(s.to.x, s.to.y, s.to.z);
            btVector3 dir = (to - from).normalized();
            const btVector3 inverse(dir[0] == 0 ? BT_LARGE_FLOAT : 1 / dir[0],
                                    dir[1] == 0 ? BT_LARGE_FLOAT : 1 / dir[1],
                                    dir[2] == 0 ? BT_LARGE_FLOAT : 1 / dir[2]);
            unsigned int signs[3] = {inverse[0] < 0, inverse[1] < 0, inverse[2] < 0};
            const btScalar lambda = dir.dot(to - from);
            tree.rayTestInternal(tree.m_root, from, to, inverse, signs, lambda, btVector3(0, 0, 0), btVector3(0, 0, 0),
                                 stack, counter);
        }
        return counter.hits;
    }
    void removeAll() {
        for (btDbvtNode* leaf : handles) tree.remove(leaf);
        handles.clear();
    }
    Quality quality() const {
        Quality q;
        if (!tree.m_root) return q;
        const btVector3 re = tree.m_root->volume.Lengths();
        const double root = surfaceArea(re.x(), re.y(), re.z());
        double sum = 0;
        std::vector<std::pair<const btDbvtNode*, int>> todo{{tree.m_root, 0}};
        while (!todo.empty()) {
            auto [n, depth] = todo.back();
            todo.pop_back();
            if (n->isleaf()) {
                q.height = std::max(q.height, depth);
                continue;
            }
            const btVector3 e = n->volume.Lengths();
            sum += surfaceArea(e.x(), e.y(), e.z());
            todo.push_back({n->childs[0], depth + 1});
            todo.push_back({n->childs[1], depth + 1});
        }
        q.areaRatio = root > 0 ? sum / root : 0;
        return q;
    }
};

// ---- Box2D's b2DynamicTree on the X-Z projection ----

b2AABB flatBox(const VxAABB& b) {
    b2AABB a;
    a.lowerBound.Set(b.minpos.x, b.minpos.z);
    a.upperBound.Set(b.maxpos.x, b.maxpos.z);
    return a;
}

// True when the segment crosses the box in 3-D (the slab test).
bool segmentCrossesBox(const Segment& s, const VxAABB& b) {
    const float from[3] = {s.from.x, s.from.y, s.from.z}, to[3] = {s.to.x, s.to.y, s.to.z};
    const float lo[3] = {b.minpos.x, b.minpos.y, b.minpos.z}, hi[3] = {b.maxpos.x, b.maxpos.y, b.maxpos.z};
    float t0 = 0, t1 = 1;
    for (int a = 0; a < 3; ++a) {
        const float d = to[a] - from[a];
        if (d == 0) {
            if (from[a] < lo[a] || from[a] > hi[a]) return false;
            continue;
        }
        float ta = (lo[a] - from[a]) / d, tb = (hi[a] - from[a]) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

bool boxesOverlap(const VxAABB& a, const VxAABB& b) {
    return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
        b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

// Box2D finds the candidates in X-Z; each is kept only when the 3-D test on
// the box itself passes.
struct Box2DCounter {
    const b2DynamicTree* tree = nullptr;
    const std::vector<int32>* ids = nullptr;
    const std::vector<VxAABB>* boxes = nullptr;
    const VxAABB* query = nullptr;
    const Segment* segment = nullptr;
    u64 hits = 0;

    const VxAABB& boxOf(int32 proxy) const {
        const int32* id = static_cast<const int32*>(tree->GetUserData(proxy));
        return (*boxes)[static_cast<size_t>(id - ids->data())];
    }
    bool QueryCallback(int32 proxy) {
        if (boxesOverlap(boxOf(proxy), *query)) ++hits;
        return true;
    }
    float RayCastCallback(const b2RayCastInput& input, int32 proxy) {
        if (segmentCrossesBox(*segment, boxOf(proxy))) ++hits;
        return input.maxFraction;  // go on with the whole segment
    }
};

struct Box2D {
    b2DynamicTree tree;
    std::vector<int32> ids;
    const std::vector<VxAABB>* boxes = nullptr;  // the 3-D boxes: the scene's, or `moved` once one moves
    std::vector<VxAABB> moved;

    void insertAll(const std::vector<VxAABB>& all) {
        ids.resize(all.size());
        boxes = &all;
        for (size_t i = 0; i < all.size(); ++i) ids[i] = tree.CreateProxy(flatBox(all[i]), &ids[i]);
    }
    // Before the first move (untimed): the boxes become the tree's own copy.
    void beforeMoves() {
        moved = *boxes;
        boxes = &moved;
    }
    void move(const Move& m) {
        const VxAABB& old = moved[m.index];
        const b2Vec2 displacement(m.box.minpos.x - old.minpos.x, m.box.minpos.z - old.minpos.z);
        tree.MoveProxy(ids[m.index], flatBox(m.box), displacement);
        moved[m.index] = m.box;
    }
    Box2DCounter counter() const {
        Box2DCounter c;
        c.tree = &tree;
        c.ids = &ids;
        c.boxes = boxes;
        return c;
    }
    u64 queryBoxes(const std::vector<VxAABB>& queries) {
        Box2DCounter counter = this->counter();
        for (const VxAABB& q : queries) {
            counter.query = &q;
            tree.Query(&counter, flatBox(q));
        }
        return counter.hits;
    }
    u64 querySegments(const std::vector<Segment>& segments) {
        Box2DCounter counter = this->counter();
        for (const Segment& s : segments) {
            counter.segment = &s;
            b2RayCastInput input;
            input.p1.Set(s.from.x, s.from.z);
            input.p2.Set(s.to.x, s.to.z);
            input.maxFraction = 1.0f;
            tree.RayCast(&counter, input);
        }
        return counter.hits;
    }
    void removeAll() {
        for (int32 id : ids) tree.DestroyProxy(id);
        ids.clear();
    }
    Quality quality() const {
        Quality q;
        q.areaRatio = tree.GetAreaRatio();
        q.height = tree.GetHeight();
        return q;
    }
};

// ---- Results kept for the table ----

struct Figures {
    std::vector<double> seconds;  // per iteration, one entry per repetition
    double hitsPerQuery = 0;
    Quality after;  // quality of the tree the run left
};
std::map<std::string, std::map<std::string, Figures>> gResults;  // workload -> implementation -> figures
std::map<u32, std::map<std::string, Quality>> gInsertQuality;  // box count -> implementation -> quality

std::string workload(const char* what, u32 n) { return std::string(what) + "/" + std::to_string(n); }

void keep(const std::string& w, const std::string& impl, double secondsPerIteration) {
    gResults[w][impl].seconds.push_back(secondsPerIteration);
}

// Runs the benchmark's iterations, timing only `work` (after an untimed
// `prepare`), and keeps the mean time per iteration for the table.
template <class Prepare, class Work>
void timeIterations(benchmark::State& state, const std::string& w, const char* name, u64 itemsPerIteration,
                    Prepare&& prepare, Work&& work) {
    double total = 0;
    for (auto _ : state) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(t);
        total += t;
    }
    keep(w, name, total / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * static_cast<s64>(itemsPerIteration));
}

// ---- Benchmarks ----

// Where an insertion's nodes come from (see the head of this file).
enum class Nodes { Heap, Pooled, Reserved };

const char* insertWorkload(Nodes nodes) {
    return nodes == Nodes::Heap ? "insert" : nodes == Nodes::Pooled ? "insert_pooled" : "insert_reserved";
}

template <class Impl>
void insertBench(benchmark::State& state, u32 n, const char* name, Nodes nodes) {
    const Scene& s = scene(n);
    std::unique_ptr<Impl> impl;
    BulletArena arena;
    constexpr bool kOurs = std::is_same_v<Impl, Ours>, kBullet = std::is_same_v<Impl, Bullet>;
    auto prepare = [&] {
        if constexpr (kOurs) {
            if (nodes == Nodes::Pooled) {
                // The same tree each time: every node released, then recycled.
                if (!impl) {
                    impl = std::make_unique<Impl>();
                    impl->insertAll(s.boxes);
                }
                impl->tree.collisionTreeReleaseAll();
                return;
            }
        }
        impl.reset();  // Bullet's arena nodes are freed while the arena is still in use
        if constexpr (kBullet) {
            if (nodes != Nodes::Heap) arena.begin(2 * static_cast<size_t>(n));
        }
        impl = std::make_unique<Impl>();
        if constexpr (kOurs) {
            if (nodes == Nodes::Reserved && !impl->tree.collisionTreeReserve(2 * n)) state.SkipWithError("no reserve");
        } else if constexpr (!kBullet) {
            if (nodes != Nodes::Heap) {  // Box2D: its pool grown to the tree's size
                impl->insertAll(s.boxes);
                impl->removeAll();
            }
        }
    };
    timeIterations(state, workload(insertWorkload(nodes), n), name, n, prepare, [&] { impl->insertAll(s.boxes); });
    if (nodes == Nodes::Heap) gInsertQuality[n][name] = impl->quality();
    impl.reset();
    if constexpr (kBullet) {
        if (nodes != Nodes::Heap) BulletArena::end();
    }
}

template <class Impl, class MoveFn>
void moveBench(benchmark::State& state, u32 n, const char* what, const char* name, MoveFn&& moveOne) {
    const Scene& s = scene(n);
    Impl impl;
    impl.insertAll(s.boxes);
    if constexpr (std::is_same_v<Impl, Box2D>) impl.beforeMoves();
    size_t frame = 0;
    timeIterations(
        state, workload(what, n), name, n / 10, [] {},
        [&] {
            for (const Move& m : s.frames[frame]) moveOne(impl, m);
            frame = (frame + 1) % s.frames.size();
        });
    gResults[workload(what, n)][name].after = impl.quality();
}

template <class Impl>
void queryBench(benchmark::State& state, u32 n, bool segments, const char* name) {
    const Scene& s = scene(n);
    Impl impl;
    impl.insertAll(s.boxes);
    u64 hits = 0;
    const std::string w = workload(segments ? "query_segment" : "query_box", n);
    timeIterations(
        state, w, name, kQueries, [] {},
        [&] {
            hits = segments ? impl.querySegments(s.segments) : impl.queryBoxes(s.boxQueries);
            benchmark::DoNotOptimize(hits);
        });
    gResults[w][name].hitsPerQuery = static_cast<double>(hits) / kQueries;
    state.counters["hits_per_query"] = static_cast<double>(hits) / kQueries;
}

template <class Impl>
void removeBench(benchmark::State& state, u32 n, const char* name) {
    const Scene& s = scene(n);
    std::unique_ptr<Impl> impl;
    timeIterations(
        state, workload("remove", n), name, n,
        [&] {
            impl = std::make_unique<Impl>();
            impl->insertAll(s.boxes);
        },
        [&] { impl->removeAll(); });
}

void registerAll() {
    for (u32 n : {1000u, 10000u, 100000u}) {
        const std::string suffix = "/" + std::to_string(n);
        auto reg = [&](const std::string& name, auto&& fn) {
            auto* b = benchmark::RegisterBenchmark(name.c_str(), fn);
            b->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
            return b;
        };
        for (Nodes nodes : {Nodes::Heap, Nodes::Pooled, Nodes::Reserved}) {
            const std::string what = std::string(insertWorkload(nodes)) + suffix;
            reg(what + "/ours", [n, nodes](benchmark::State& st) { insertBench<Ours>(st, n, "ours", nodes); });
            reg(what + "/bullet", [n, nodes](benchmark::State& st) { insertBench<Bullet>(st, n, "bullet", nodes); });
            reg(what + "/box2d", [n, nodes](benchmark::State& st) { insertBench<Box2D>(st, n, "box2d", nodes); });
        }

        const int frames = static_cast<int>(frameCount(n));
        static const char* kModes[] = {"move_mode0", "move_mode1", "move_mode2"};
        for (u32 mode = 0; mode < 3; ++mode) {
            const char* what = kModes[mode];
            reg(std::string(what) + suffix + "/ours", [n, mode, what](benchmark::State& st) {
                moveBench<Ours>(st, n, what, "ours", [mode](Ours& o, const Move& m) { o.move(m, mode); });
            })->Iterations(frames);
            reg(std::string(what) + suffix + "/bullet", [n, what](benchmark::State& st) {
                moveBench<Bullet>(st, n, what, "bullet", [](Bullet& b, const Move& m) { b.move(m); });
            })->Iterations(frames);
            reg(std::string(what) + suffix + "/box2d", [n, what](benchmark::State& st) {
                moveBench<Box2D>(st, n, what, "box2d", [](Box2D& b, const Move& m) { b.move(m); });
            })->Iterations(frames);
        }

        for (bool segments : {false, true}) {
            const std::string what = segments ? "query_segment" : "query_box";
            reg(what + suffix + "/ours",
                [n, segments](benchmark::State& st) { queryBench<Ours>(st, n, segments, "ours"); });
            reg(what + suffix + "/bullet",
                [n, segments](benchmark::State& st) { queryBench<Bullet>(st, n, segments, "bullet"); });
            reg(what + suffix + "/box2d",
                [n, segments](benchmark::State& st) { queryBench<Box2D>(st, n, segments, "box2d"); });
        }

        reg("remove" + suffix + "/ours", [n](benchmark::State& st) { removeBench<Ours>(st, n, "ours"); });
        reg("remove" + suffix + "/bullet", [n](benchmark::State& st) { removeBench<Bullet>(st, n, "bullet"); });
        reg("remove" + suffix + "/box2d", [n](benchmark::State& st) { removeBench<Box2D>(st, n, "box2d"); });
    }
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void printTable() {
    std::printf("\nTime per iteration (median of the repetitions, microseconds) and each reference's time over the\n"
                "tree's in the same workload (above 1: the tree is faster).\n");
    std::printf("%-22s %11s %11s %11s %8s %8s\n", "workload", "tree", "btDbvt", "b2Dynamic", "bt/tree", "b2/tree");
    for (const auto& [w, impls] : gResults) {
        auto time = [&](const std::string& w2, const char* impl) {
            auto wi = gResults.find(w2);
            if (wi == gResults.end()) return 0.0;
            auto f = wi->second.find(impl);
            return f == wi->second.end() ? 0.0 : median(f->second.seconds) * 1e6;
        };
        const double ours = time(w, "ours"), bt = time(w, "bullet"), b2 = time(w, "box2d");
        std::printf("%-22s %11.1f %11.1f %11.1f %8.2f %8.2f\n", w.c_str(), ours, bt, b2, ours > 0 ? bt / ours : 0,
                    ours > 0 ? b2 / ours : 0);
    }
    std::printf("\nHits per query (the same 3-D answer on all three sides)\n");
    std::printf("%-22s %11s %11s %11s\n", "workload", "tree", "btDbvt", "b2Dynamic");
    for (const auto& [w, impls] : gResults) {
        if (w.rfind("query", 0) != 0) continue;
        auto hits = [&](const char* impl) {
            auto f = impls.find(impl);
            return f == impls.end() ? 0.0 : f->second.hitsPerQuery;
        };
        std::printf("%-22s %11.2f %11.2f %11.2f\n", w.c_str(), hits("ours"), hits("bullet"), hits("box2d"));
    }
    std::printf("\nTree quality: internal surface area over the root's, and height (Box2D: its own 2-D area ratio)\n");
    std::printf("%-22s %9s %6s %9s %6s %9s %6s\n", "after", "tree", "h", "btDbvt", "h", "b2Dyn", "h");
    auto row = [](const std::string& label, const Quality& a, const Quality& b, const Quality& c) {
        std::printf("%-22s %9.1f %6d %9.1f %6d %9.1f %6d\n", label.c_str(), a.areaRatio, a.height, b.areaRatio,
                    b.height, c.areaRatio, c.height);
    };
    for (auto& [n, q] : gInsertQuality) row("insert/" + std::to_string(n), q["ours"], q["bullet"], q["box2d"]);
    for (auto& [w, impls] : gResults) {
        if (w.rfind("move", 0) != 0) continue;
        row(w, impls["ours"].after, impls["bullet"].after, impls["box2d"].after);
    }
}

}  // namespace

int main(int argc, char** argv) {
    cDynamicBVHCollision::collisionTreeCreateWorkAreas();
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    benchmark::Shutdown();
    return 0;
}
