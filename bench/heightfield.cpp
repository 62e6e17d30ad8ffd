// The height field's segment query through the collision system against a
// plain loop over every triangle of the same field: a 128 x 128-cell field
// of seeded heights (cells of 2 units, quads of one or four cells with
// random diagonals) and 1,000 slanted segments from above the field to
// below it (fixed seed). Both find the nearest face; the table at the end
// gives the loop's time over the query's (above 1: the query is faster)
// and how many segments each found a face for.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxVectorOps.h"

namespace {

constexpr u16 kCells = 128;
constexpr float kSize = 256.0f;
constexpr u32 kSegments = 1000;

// Heights and quads draw from one generator with a fixed seed, so the field is the same in every
// run, but adding or reordering a draw changes everything generated after it.
std::vector<u8> field() {
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> height(0.0f, 8.0f);
    std::vector<float> heights;
    // Heights belong to cell corners, so there is one more per side than cells: 129 * 129 =
    // 16,641.
    for (int i = 0; i < (kCells + 1) * (kCells + 1); ++i) heights.push_back(height(rng));
    std::vector<bool> taken(size_t{kCells} * kCells, false);
    std::vector<rCollisionWriter::HeightQuad> quads;
    for (s16 z = 0; z < kCells; ++z)
        for (s16 x = 0; x < kCells; ++x) {
            if (taken[static_cast<size_t>(x + z * kCells)]) continue;
            s16 span = 1;
            // A quad of four cells needs a further column and row and a free right neighbour. The
            // cells below need no test: the scan goes row by row, so a quad that already covers
            // the cell below must have started in this row and would cover this cell too.
            if (x + 1 < kCells && z + 1 < kCells && !taken[static_cast<size_t>(x + 1 + z * kCells)] && rng() % 3 == 0)
                span = 2;
            for (s16 dz = 0; dz < span; ++dz)
                for (s16 dx = 0; dx < span; ++dx) taken[static_cast<size_t>(x + dx + (z + dz) * kCells)] = true;
            // Quad corners are indices into the corner grid, not cells: a double quad at x = 126
            // ends at 128, the last column of heights.
            quads.push_back({x,
                             z,
                             static_cast<s16>(x + span),
                             static_cast<s16>(z + span),
                             static_cast<u8>(rng() % 2),
                             {0, 0},
                             {1, 1}});
        }
    return rCollisionWriter::writeHeightField({0, -1, 0, 0}, {kSize, 10, kSize, 0}, kCells, kCells, heights, quads,
                                              {1});
}

// Both benchmarks share this data. The loop's triangles are read back from the loaded field, so
// both sides search the same faces.
struct Setup {
    sCollision::System mSys;
    rCollisionHeightField* mpField = new rCollisionHeightField();
    std::vector<VxVector4> mTriangles;  // three points a face
    std::vector<std::pair<VxVector4, VxVector4>> mSegments;
    Setup() {
        std::vector<u8> bytes = field();
        VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        if (!mpField->load(&stream)) std::abort();
        mSys.getHeightFields().add(mpField, 0xffffffffu, 0);
        for (u32 q = 0; q < mpField->getQuadCount(); ++q) {
            VxVector4 t[2][3], c[4];
            mpField->getQuadTriangles(t[0], t[1], c[0], c[1], c[2], c[3], q);
            for (auto& tri : t) mTriangles.insert(mTriangles.end(), tri, tri + 3);
        }
        // A separate generator keeps the segments the same when the field's generation changes.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> across(0.0f, kSize), shift(-6.0f, 6.0f);
        for (u32 i = 0; i < kSegments; ++i) {
            const float x = across(rng), z = across(rng);
            // Segments fall from y = 12 to y = -2, past all heights (0 to 8). The lower end may
            // lie up to 6 units outside the field, so a segment near the border can leave it
            // before meeting a face.
            mSegments.push_back({{x, 12, z, 1}, {x + shift(rng), -2, z + shift(rng), 1}});
        }
    }
    ~Setup() {
        // The system is reset before the field it was given is released.
        mSys.reset();
        mpField->release();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Nearest face along p -> q, from both sides; -1 when none.
float loopNearest(const std::vector<VxVector4>& tris, const VxVector4& p, const VxVector4& q) {
    // Hits lie in 0 to 1, so 2 means that nothing has been found yet.
    float best = 2.0f;
    // The direction keeps its full length, which makes t a fraction of the segment: t = 0.5 is
    // halfway, at y = 5.
    const VxVector4 d = vxSub(q, p);
    for (size_t i = 0; i < tris.size(); i += 3) {
        const VxVector4 e1 = vxSub(tris[i + 1], tris[i]), e2 = vxSub(tris[i + 2], tris[i]);
        const VxVector4 h = vxCross3(d, e2);
        const float a = vxDot3(e1, h);
        // A value near zero means the segment runs parallel to the face or the face has no area;
        // dividing by it would give useless weights. The sign is not tested, so faces count from
        // both sides.
        if (std::fabs(a) < 1e-12f) continue;
        const VxVector4 s = vxSub(p, tris[i]);
        const float u = vxDot3(s, h) / a;
        if (u < 0.0f || u > 1.0f) continue;
        const VxVector4 k = vxCross3(s, e1);
        const float v = vxDot3(d, k) / a;
        // u and v weigh the second and third corners, and the first gets 1 - u - v. The point is
        // inside when none is negative, so v needs no upper test of its own.
        if (v < 0.0f || u + v > 1.0f) continue;
        const float t = vxDot3(e2, k) / a;
        if (t >= 0.0f && t <= 1.0f) best = std::min(best, t);
    }
    return best <= 1.0f ? best : -1.0f;
}

// Filled by timed() under the keys "query" and "loop", and read by main once the benchmarks have
// run.
std::map<std::string, double> gTime;
std::map<std::string, u32> gFound;

// Keeps its own mean beside the library's figures so that main can form the ratio. The library may
// call a benchmark more than once; each call overwrites the entry, so the last one counts.
template <class F>
void timed(benchmark::State& state, const std::string& key, F&& run) {
    double total = 0;
    u64 n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        gFound[key] = run();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++n;
    }
    if (n) gTime[key] = total / static_cast<double>(n);
}

void query(benchmark::State& state) {
    Setup& s = setup();
    timed(state, "query", [&] {
        u32 found = 0;
        for (const auto& seg : s.mSegments) {
            const VxVector4 pts[2] = {seg.first, seg.second};
            sCollision::TriangleInfo hit;
            found += s.mSys.checkLineSegment(pts, 0, &hit, sCollision::Param()) ? 1 : 0;
        }
        return found;
    });
}

void loop(benchmark::State& state) {
    Setup& s = setup();
    timed(state, "loop", [&] {
        u32 found = 0;
        // A hit at the very start of a segment returns 0, so the test must include zero; a miss
        // returns -1.
        for (const auto& seg : s.mSegments)
            found += loopNearest(s.mTriangles, vxXYZ(seg.first), vxXYZ(seg.second)) >= 0.0f ? 1 : 0;
        return found;
    });
}

BENCHMARK(query)->Name("heightfield/segment_query")->Unit(benchmark::kMicrosecond);
BENCHMARK(loop)->Name("heightfield/brute_force_loop")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave one side out. Without this check, operator[] would insert a
    // zero time and spoil the ratio.
    if (gTime.count("query") && gTime.count("loop"))
        std::printf("\nloop over query: %.1f (segments with a face: query %u, loop %u of %u)\n",
                    gTime["loop"] / gTime["query"], gFound["query"], gFound["loop"], kSegments);
    return 0;
}
