#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/render/primitive/sPrimitive.h"

namespace {

nPrim::Record rec(u32 key, u32 kind = 11, u32 vertices = 4, const void* data = nullptr, u32 indices = 0) {
    nPrim::Record r{};
    initPrimDrawRecord(&r, kind, 0, 0, key, nullptr, nullptr, data, 0, vertices, indices);
    return r;
}

// A system with `tags` tags of storage, one job thread (no main system).
struct Prim {
    explicit Prim(u32 tags, u32 arena = 0x100000) : p(arena, tags * nPrim::kTagSize) { p.beginFrame(); }
    sPrimitive p;
};

}  // namespace

TEST(PrimRecord, PushAndLayerCodes) {
    Prim s(10);
    cPrim* c = s.p.getContext(0);
    ASSERT_EQ(c->mTagList.getCapacity(), 10u);
    ASSERT_EQ(c->pushLayer(1), 0u);
    std::vector<nPrim::Record> r(11, rec(5));
    struct Case {
        u32 n, result, total;
    };
    for (const Case& k : {Case{4, 0, 4}, Case{6, 0, 10}, Case{1, 12, 10}}) {
        EXPECT_EQ(pushDrawCommands(&c->mTagList, r.data(), k.n), k.result) << k.n;
        EXPECT_EQ(c->mTagList.getTotal(), k.total);
        EXPECT_EQ(c->mTagList.getTopLayer()->mCount, k.total);
    }
    // Header bits 30-31 are cleared and the sort entry points at the copy.
    nPrim::Record h = rec(7);
    h.mHeader |= 0xC0000000u;
    ASSERT_EQ(c->popLayer(), 0u);
    ASSERT_EQ(c->pushLayer(1), 0u);
    ASSERT_EQ(pushDrawCommands(&c->mTagList, &h, 1), 0u);
    const cPrimTagList::Layer* top = c->mTagList.getTopLayer();
    EXPECT_EQ(top->mpSort[0].mpRecord->mHeader, 11u);
    EXPECT_EQ(top->mpSort[0].mKey, 7u);

    // Levels nest while the tag list has a layer for each; the next is
    // refused and changes nothing.
    while (c->mLayerDepth < 5) ASSERT_EQ(c->pushLayer(0), 0u);
    EXPECT_EQ(c->pushLayer(0), 9u);
    EXPECT_EQ(c->mLayerDepth, 5u);
    EXPECT_EQ(c->mTagList.getLayerNum(), 6u);
    while (c->mLayerDepth) ASSERT_EQ(c->popLayer(), 0u);
    EXPECT_EQ(c->popLayer(), 10u);
}

TEST(PrimRecord, APopDiscardsExactlyItsLayer) {
    Prim s(100);
    cPrim* c = s.p.getContext(0);
    std::vector<nPrim::Record> r(8, rec(3));
    ASSERT_EQ(c->pushLayer(1), 0u);
    ASSERT_EQ(pushDrawCommands(&c->mTagList, r.data(), 3), 0u);
    const cPrimTagList::Layer outer = *c->mTagList.getTopLayer();
    nPrim::Record* write = c->mTagList.mpRecordWrite;
    nPrim::SortEntry* sortWrite = c->mTagList.mpSortWrite;
    ASSERT_EQ(c->pushLayer(0), 0u);
    ASSERT_EQ(pushDrawCommands(&c->mTagList, r.data(), 5), 0u);
    EXPECT_EQ(c->mTagList.getTotal(), 8u);
    ASSERT_EQ(c->popLayer(), 0u);
    EXPECT_EQ(c->mTagList.getTotal(), 3u);
    EXPECT_EQ(c->mTagList.getTopLayer()->mCount, outer.mCount);
    EXPECT_EQ(c->mTagList.getTopLayer()->mpRecords, outer.mpRecords);
    EXPECT_EQ(c->mTagList.mpRecordWrite, write);
    EXPECT_EQ(c->mTagList.mpSortWrite, sortWrite);
}

TEST(PrimRecord, OneJobThreadLeavesTheOtherContextsWithoutStorage) {
    Prim s(100);
    nPrim::Record r = rec(1);
    for (u32 i = 1; i < sPrimitive::kContexts; ++i) {
        cPrim* c = s.p.getContext(i);
        ASSERT_EQ(c->pushLayer(1), 0u);
        EXPECT_EQ(pushDrawCommands(&c->mTagList, &r, 1), 12u) << i;
    }
}

TEST(PrimRecord, StateWindowsInTheOrderContextsAsk) {
    Prim s(10);
    cPrim* a = s.p.getContext(0);
    cPrim* b = s.p.getContext(1);
    int tex[4];
    nPrim::StateEntry e{2, {&tex[0], nullptr, nullptr, nullptr}};
    EXPECT_EQ(findPrimStateEntry(&a->mStateWindow, e), 0u);  // empty window
    EXPECT_EQ(addPrimStateEntry(&a->mStateWindow, e), 1u);
    EXPECT_EQ(findPrimStateEntry(&a->mStateWindow, e), 1u);
    EXPECT_EQ(addPrimStateEntry(&b->mStateWindow, e), 65u);
    // Any differing field is another entry.
    const nPrim::StateEntry others[] = {{3, {&tex[0]}},
                                        {2, {&tex[1]}},
                                        {2, {&tex[0], &tex[1]}},
                                        {2, {&tex[0], nullptr, &tex[2]}},
                                        {2, {&tex[0], nullptr, nullptr, &tex[3]}}};
    for (const nPrim::StateEntry& o : others) EXPECT_EQ(findPrimStateEntry(&a->mStateWindow, o), 0u);
    for (u32 i = 2; i <= 64; ++i) ASSERT_EQ(addPrimStateEntry(&a->mStateWindow, e), i);
    EXPECT_EQ(addPrimStateEntry(&a->mStateWindow, e), 129u);
    // The table runs out before index 1024, which the header cannot name.
    u32 last = 0, got;
    while ((got = addPrimStateEntry(&b->mStateWindow, e)) != 0) last = got;
    EXPECT_EQ(last, 1023u);
    // The rest of a window already granted is still used, then nothing.
    while ((got = addPrimStateEntry(&a->mStateWindow, e)) != 0) last = got;
    EXPECT_EQ(last, 192u);
    // A new frame starts over at 1.
    s.p.beginFrame();
    EXPECT_EQ(addPrimStateEntry(&b->mStateWindow, e), 1u);
}

TEST(PrimRecord, VertexWindows) {
    Prim s(10, 0x30000);
    cPrimBuffer* w = &s.p.getContext(0)->mVertexWindow;
    EXPECT_EQ(reservePrimVertices(w, 0x20001), nullptr);
    void* a = reservePrimVertices(w, 0x1000);
    ASSERT_NE(a, nullptr);
    w->commit();
    EXPECT_EQ(reservePrimVertices(w, 0x1000), static_cast<u8*>(a) + 0x1000);
    w->commit();
    // A request past the window abandons it; the arena grants what is left.
    EXPECT_EQ(reservePrimVertices(w, 0x1F000), nullptr);
    EXPECT_EQ(w->mCapacity, 0x10000u);
    EXPECT_EQ(w->mPending, 0u);
    EXPECT_EQ(reservePrimVertices(w, 0x8000), static_cast<u8*>(a) + 0x20000);
    w->commit();
    EXPECT_EQ(reservePrimVertices(w, 0x9000), nullptr);  // the arena is used up
}

TEST(PrimRecord, Depths) {
    const f32 row[4] = {0, 0, 1, 0};
    struct Case {
        f32 z;
        s32 view;
    };
    for (const Case& k : {Case{100.5f, 100}, Case{40000.0f, 32765}, Case{32766.0f, 32765}, Case{-20.7f, -20}})
        EXPECT_EQ(computeViewDepth(VxVector4{0, 0, k.z, 1}, row, 1.0f), k.view) << k.z;
    cPrim c;
    c.mView[10] = 1.0f;  // depth grows along -z
    for (u32 set : {17u, 21u}) {
        c.mTargetSet = set;
        EXPECT_EQ(computeDrawDepthKey(&c, VxVector4{0, 0, 5, 1}), 0);  // behind the eye
        EXPECT_EQ(computeDrawDepthKey(&c, VxVector4{0, 0, -50000, 1}), 32767);
        EXPECT_EQ(computeDrawDepthKey(&c, VxVector4{0, 0, -12.9f, 1}), 12);
    }
    c.mTargetSet = 23;
    c.mDepthRow[2] = 1.0f;
    EXPECT_EQ(computeDrawDepthKey(&c, VxVector4{0, 0, -12.9f, 1}), -12);
    // A negative depth never reaches the target-set bits of the key.
    EXPECT_EQ(makePrimSortKey(17, -12, 0x1234), 17u << 27 | 0x234u);
    EXPECT_EQ(makePrimSortKey(17, 99999, 0), 17u << 27 | 32767u << 12);
}

TEST(PrimRecord, SortIsStableAndDescending) {
    Prim s(100);
    cPrim* c = s.p.getContext(0);
    ASSERT_EQ(c->pushLayer(1), 0u);
    const u32 keys[] = {5, 9, 5, 0x80000000u, 9, 1, 5};
    for (u32 i = 0; i < 7; ++i) {
        nPrim::Record r = rec(keys[i], 11, i + 1);  // vertex count marks the order
        ASSERT_EQ(pushDrawCommands(&c->mTagList, &r, 1), 0u);
    }
    nPrim::SortEntry scratch[7];
    c->sortTopLayer(scratch);
    const nPrim::SortEntry* e = c->mTagList.getTopLayer()->mpSort;
    const u32 order[] = {4, 2, 5, 1, 3, 7, 6};
    for (u32 i = 0; i < 7; ++i) EXPECT_EQ(e[i].mpRecord->mVertexNum, order[i]) << i;
}

TEST(PrimRecord, LongSortsMatchAStableSort) {
    // Short and long lists, keys that differ in every byte, in one byte only,
    // or not at all: the order is that of a stable descending sort.
    struct Case {
        u32 n, mask;
    };
    std::mt19937 rng(3);
    for (const Case& k : {Case{48, 0xFFFFFFFFu}, Case{49, 0x8000000Fu}, Case{3000, 0xFFFFFFFFu},
                          Case{3000, 0x00FF0000u}, Case{3000, 0}, Case{5000, 0xF8007003u}}) {
        Prim s(k.n);
        cPrim* c = s.p.getContext(0);
        ASSERT_EQ(c->pushLayer(1), 0u);
        std::vector<nPrim::SortEntry> expected;
        for (u32 i = 0; i < k.n; ++i) {
            const nPrim::Record r = rec((rng() & k.mask) | 0x01000100u);
            ASSERT_EQ(pushDrawCommands(&c->mTagList, &r, 1), 0u);
            expected.push_back(c->mTagList.getTopLayer()->mpSort[i]);
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const nPrim::SortEntry& a, const nPrim::SortEntry& b) { return a.mKey > b.mKey; });
        std::vector<nPrim::SortEntry> scratch(k.n);
        c->sortTopLayer(scratch.data());
        const nPrim::SortEntry* e = c->mTagList.getTopLayer()->mpSort;
        for (u32 i = 0; i < k.n; ++i) {
            ASSERT_EQ(e[i].mpRecord, expected[i].mpRecord) << k.n << " " << k.mask << " at " << i;
            ASSERT_EQ(e[i].mKey, expected[i].mKey);
        }
    }
}

TEST(PrimRecord, BatchIndicesAndVerticesByteForByte) {
    std::vector<u8> v1(4 * 32), v2(8 * 32), v3(3 * 32);
    for (size_t i = 0; i < v1.size(); ++i) v1[i] = static_cast<u8>(i);
    for (size_t i = 0; i < v2.size(); ++i) v2[i] = static_cast<u8>(200 - i);
    for (size_t i = 0; i < v3.size(); ++i) v3[i] = static_cast<u8>(i * 3);
    nPrim::Record strip = rec(0, 11, 4, v1.data());
    nPrim::Record strip2 = rec(0, 2, 3, v3.data());
    nPrim::Record quads = rec(0, 19, 8, v2.data(), 12);
    // Batch memory on a 16-byte boundary and off it (copied another way).
    for (const size_t offset : {size_t{0}, size_t{4}}) {
        nPrim::SortEntry e[2] = {{&strip, 0}, {&strip2, 0}};
        alignas(16) u8 storage[7 * 32 + 16] = {};
        u8* vx = storage + offset;
        std::vector<u16> ix(9, 0x7777);
        fillPrimBatch(e, 2, vx, ix.data());
        EXPECT_EQ(ix, (std::vector<u16>{0, 1, 2, 3, 0xFFFF, 4, 5, 6, 0xFFFF}));
        EXPECT_EQ(std::memcmp(vx, v1.data(), v1.size()), 0) << offset;
        EXPECT_EQ(std::memcmp(vx + v1.size(), v3.data(), v3.size()), 0) << offset;
        EXPECT_EQ(vx[7 * 32], 0) << offset;
    }
    {
        nPrim::SortEntry e[1] = {{&quads, 0}};
        std::vector<u8> vx(8 * 32);
        std::vector<u16> ix(12);
        fillPrimBatch(e, 1, vx.data(), ix.data());
        EXPECT_EQ(ix, (std::vector<u16>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
        EXPECT_EQ(vx, v2);
    }
}

// A line's points go into the batch twice each, as the two edges of its
// band: the point as recorded but for the edge (-1, then +1) at byte 24 and
// the line's unit direction (bytes 28-30, 127 a unit): from the point before
// to the point after, along the end segment at the ends, the way the line
// came where a point lies on its neighbours. The pattern byte stays.
TEST(PrimRecord, LinePointsBecomeTheEdgePairsOfTheirBand) {
    const f32 points[5][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {2, 2, 0}, {2, 2, 0}};
    std::vector<u8> v(5 * 32, 0);
    for (u32 i = 0; i < 5; ++i) {
        std::memcpy(v.data() + 32 * i, points[i], 12);
        v[32 * i + 12] = static_cast<u8>(0x10 + i);  // colour
        v[32 * i + 22] = 4;  // width (low byte)
        v[32 * i + 31] = static_cast<u8>(0x80 + i);  // pattern
        v[32 * i + 26] = 0x55;  // not written by the recorder: not read
    }
    nPrim::Record line = rec(0, 1, 5, v.data());
    nPrim::SortEntry e[1] = {{&line, 0}};
    alignas(16) u8 vx[10 * 32] = {};
    std::vector<u16> ix(11, 0x7777);
    fillPrimBatch(e, 1, vx, ix.data());
    EXPECT_EQ(ix, (std::vector<u16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFFFF}));
    // Point 0 to 1 along +x, point 1 from 0 to 2 (x and y alike), point 2
    // from 1 to 3 (+y), the last two on top of each other: +y as before.
    const s8 dirs[5][3] = {{127, 0, 0}, {90, 90, 0}, {0, 127, 0}, {0, 127, 0}, {0, 127, 0}};
    for (u32 i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const u8* out = vx + 32 * i;
        const u32 p = i / 2;
        EXPECT_EQ(std::memcmp(out, v.data() + 32 * p, 24), 0);
        s16 side;
        std::memcpy(&side, out + 24, 2);
        EXPECT_EQ(side, i % 2 ? 1 : -1);
        EXPECT_EQ(out[26], 0);
        EXPECT_EQ(static_cast<s8>(out[28]), dirs[p][0]);
        EXPECT_EQ(static_cast<s8>(out[29]), dirs[p][1]);
        EXPECT_EQ(static_cast<s8>(out[30]), dirs[p][2]);
        EXPECT_EQ(out[31], 0x80 + p);
    }
}

namespace prim_merge_test {

struct Recorded {
    u32 key, context;
    const nPrim::Record* record;
};

}  // namespace prim_merge_test

TEST(PrimRecord, MergedPiecesMatchOneStableMerge) {
    // Contexts of unequal lengths, keys all equal, in a few values (long
    // runs of ties across contexts) or spread over the whole word with its
    // two ends: the list merged in pieces on the job threads, and any stretch
    // of it merged alone, is the stable merge (greatest key first, of equal
    // keys the higher context's, each context's in its recording order).
    using prim_merge_test::Recorded;
    struct Case {
        u32 threads, mask;
    };
    std::mt19937 rng(5);
    for (const Case& k : {Case{3, 0}, Case{3, 3}, Case{8, 3}, Case{8, 0xFFFFFFFFu}, Case{16, 0x70000001u}}) {
        sMain main;
        main.mCPULogicalProcessorNum = 16;
        main.setJobThreadNum(k.threads);
        main.mFps = 0.0f;
        main.waitFrame();
        sPrimitive prim(0x1000, 120000 * nPrim::kTagSize);
        prim.beginFrame();
        std::vector<Recorded> expected;
        for (u32 c = 0; c < k.threads; ++c) {
            cPrim* ctx = prim.getContext(c);
            ASSERT_EQ(ctx->pushLayer(1), 0u);
            const u32 n = 3000 + 300 * c;
            for (u32 i = 0; i < n; ++i) {
                u32 key = rng() & k.mask;
                if (k.mask == 0xFFFFFFFFu && i < 2) key = i ? 0xFFFFFFFFu : 0;
                const nPrim::Record r = rec(key);
                ASSERT_EQ(pushDrawCommands(&ctx->mTagList, &r, 1), 0u);
                expected.push_back({key, c, ctx->mTagList.getTopLayer()->mpSort[i].mpRecord});
            }
        }
        std::stable_sort(expected.begin(), expected.end(), [](const Recorded& a, const Recorded& b) {
            return a.key != b.key ? a.key > b.key : a.context > b.context;
        });
        const u32 total = static_cast<u32>(expected.size());
        std::vector<nPrim::SortEntry> list(total);
        prim.sortAndMerge(list.data(), total);
        for (u32 i = 0; i < total; ++i) {
            ASSERT_EQ(list[i].mpRecord, expected[i].record) << k.threads << " " << k.mask << " at " << i;
            ASSERT_EQ(list[i].mKey, expected[i].key);
        }
        // Stretches starting anywhere, inside a run of ties too.
        const u32 cuts[][2] = {{0, 1}, {1, 77}, {total / 3, total / 2}, {total - 1, total}, {total, total}};
        for (const auto& cut : cuts) {
            std::vector<nPrim::SortEntry> part(total);
            prim.mergeRange(part.data(), cut[0], cut[1]);
            for (u32 i = cut[0]; i < cut[1]; ++i)
                ASSERT_EQ(part[i].mpRecord, expected[i].record) << k.threads << " " << k.mask << " from " << cut[0];
        }
    }
}
