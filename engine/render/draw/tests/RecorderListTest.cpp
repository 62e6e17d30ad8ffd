// The recorder's list: sorting of branches and the top level (pieces, order
// of equal keys, against std::stable_sort), sections, parallel recorders
// joined back, the clip range and the limits of the tag range.

#include <algorithm>
#include <random>

#include "engine/app/sMain.h"
#include "testing/DrawFixture.h"

using namespace drawtest;

namespace {

// The tests tag plain addresses from a fixed pool instead of real commands, so a tag's record
// pointer shows which recording it came from. With equal keys, comparing these pointers is the
// only way to see whether the recording order survived the sort.
class RecorderList : public DrawFixture {
protected:
    // A distinct record address for each number.
    const void* rec(u32 n) { return &records[n % kRecords]; }
    // Valid only for pointers that rec() gave out: a section's tag points at a SectionRecord
    // outside the pool, and the subtraction would mean nothing there.
    u32 indexOf(const void* p) const { return static_cast<u32>(static_cast<const u32*>(p) - records); }

    // The largest branch tagged here has 8192 commands, so no address repeats within a branch.
    // Smaller pools would wrap in rec() and hide swapped duplicates.
    static constexpr u32 kRecords = 8192;
    u32 records[kRecords] = {};
};

// Takes its table by value, so the caller's copy stays in recording order. Only the key is
// compared, which leaves tags of equal key as they were recorded.
std::vector<nDraw::CommandTag> stableSorted(std::vector<nDraw::CommandTag> v) {
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return v;
}

// Reads b.size() tags from `a` without knowing its length, so callers check the count separately
// where it can differ. An empty `b` compares equal without touching `a`, which may then be null.
bool sameTags(const nDraw::CommandTag* a, const std::vector<nDraw::CommandTag>& b) {
    for (size_t i = 0; i < b.size(); ++i)
        if (a[i].key != b[i].key || a[i].record != b[i].record) return false;
    return true;
}

}  // namespace

TEST_F(RecorderList, BranchesAreCutIntoSortPiecesBySize) {
    const struct {
        u32 tags;
        // The expected lengths of the sort pieces. Below 2048 tags a branch is one piece; above,
        // equal pieces come first and the remainder is a piece of its own: 2501 gives 2 x 1250 and
        // 1, and 8192 gives 7 x 1170 = 8190 and 2.
        std::vector<u32> pieces;
    } cases[] = {
        {0, {}},
        {1, {1}},
        {2047, {2047}},
        {2048, {1024, 1024}},
        {2500, {1250, 1250}},
        {2501, {1250, 1250, 1}},
        {8192, {1170, 1170, 1170, 1170, 1170, 1170, 1170, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tags);
        newFrame();
        draw->beginSection(1, "Branch");
        // The keys count down and wrap through 7 to 0, so the input is out of order and full of
        // duplicates.
        for (u32 i = 0; i < c.tags; ++i) draw->tagCommand(rec(i), (c.tags - i) & 7);
        ASSERT_EQ(draw->endSection(), 0);
        EXPECT_EQ(draw->finish(), 1u);
        std::vector<u32> pieces;
        for (u32 i = 0; i < draw->getSortJobNum(); ++i) pieces.push_back(draw->getSortJobLength(i));
        EXPECT_EQ(pieces, c.pieces);
        // The total includes the section's own tag at the top level, so even the empty branch
        // counts 1.
        EXPECT_EQ(draw->getTotalTagNum(), c.tags + 1);
    }
}

TEST_F(RecorderList, SortsEqualStableSortOverRandomTables) {
    // A fixed seed gives the same tables on each run, so a failing case can be repeated.
    std::mt19937 rng(12345);
    for (const u32 n : {2u, 3u, 5u, 17u, 1000u, 2049u, 5000u, 7777u}) {
        // Three keys make long runs of equal keys, where a lost recording order shows; a thousand
        // keys test the ordering itself.
        for (const u32 keys : {3u, 1000u}) {
            SCOPED_TRACE(testing::Message() << n << " tags, " << keys << " keys");
            newFrame();
            std::vector<nDraw::CommandTag> branch, top;
            draw->beginSection(1, "Branch");
            for (u32 i = 0; i < n; ++i) {
                const u32 key = static_cast<u32>(rng() % keys);
                draw->tagCommand(rec(i), key);
                branch.push_back({key, rec(i)});
            }
            draw->endSection();
            // The section's tag takes its key from the recorder's state, so it is copied rather
            // than assumed. This must happen before finish() sorts the list, and it goes in first
            // because it was recorded first.
            top.push_back(draw->getTags()[0]);
            for (u32 i = 0; i < n; ++i) {
                // The factor moves the varying bits into the upper half of the key, where the
                // branch's keys are all zero. The largest, 999 * 0x10000, still fits 32 bits.
                const u32 key = static_cast<u32>(rng() % keys) * 0x10000u;
                draw->tagCommand(rec(i + 1), key);
                top.push_back({key, rec(i + 1)});
            }
            const u32 count = draw->finish();
            ASSERT_EQ(count, n + 1);
            EXPECT_TRUE(sameTags(draw->getTags(), stableSorted(top)));
            const nDraw::SectionRecord* section = draw->getBranch(0);
            ASSERT_NE(section, nullptr);
            EXPECT_TRUE(sameTags(section->tags, stableSorted(branch)));
        }
    }
    // The sort by itself, every length up to 70.
    for (u32 n = 0; n < 70; ++n) {
        std::vector<nDraw::CommandTag> v(n), scratch(n);
        // Twelve possible keys that differ only in the top two and lowest two bits. Keys from 2 <<
        // 30 up have the highest bit set, so a signed comparison would order them wrongly.
        for (u32 i = 0; i < n; ++i) v[i] = {static_cast<u32>(rng() % 4) << 30 | static_cast<u32>(rng() % 3), rec(i)};
        const std::vector<nDraw::CommandTag> expected = stableSorted(v);
        // The result is read through the returned pointer; the test does not assume that it lies
        // in `v`.
        const nDraw::CommandTag* out = cDraw::sortTags(v.data(), n, scratch.data());
        EXPECT_TRUE(sameTags(out, expected)) << n;
    }
}

TEST_F(RecorderList, TheSortRunsOnTheJobWorkers) {
    sMain main;
    // Fixes the processor count, so the eight threads expected below do not depend on the machine
    // running the test.
    main.mCPULogicalProcessorNum = 8;
    main.setJobThreadNum(8);
    main.mFps = 0.0f;  // the frame starts at once on the manual clock
    main.waitFrame();
    ASSERT_EQ(main.getFrameJobThreadNum(), 8u);
    std::mt19937 rng(7);
    std::vector<std::vector<nDraw::CommandTag>> expected(8);
    for (u32 b = 0; b < 8; ++b) {
        draw->beginSection(1, "Branch");
        for (u32 i = 0; i < 3000; ++i) {
            const u32 key = static_cast<u32>(rng() % 50);
            // Branches overlap in their addresses, and branch 7 wraps (9999 becomes 1807), but the
            // 3000 within one branch stay distinct, which is what the comparison needs.
            draw->tagCommand(rec(b * 1000 + i), key);
            expected[b].push_back({key, rec(b * 1000 + i)});
        }
        draw->endSection();
    }
    EXPECT_EQ(draw->finish(), 8u);
    EXPECT_EQ(draw->getSortJobNum(), 8u * 2);  // 1500 + 1500 each
    for (u32 b = 0; b < 8; ++b) EXPECT_TRUE(sameTags(draw->getBranch(b)->tags, stableSorted(expected[b]))) << b;
}

TEST_F(RecorderList, AClosedSectionIsOneTagRunningItsOwnTagsInTheirOrder) {
    // Without an explicit key the tag's key comes from mSortWord. Its low five bits are the set,
    // which ends up in the top five bits of the key, so a lower set sorts first.
    draw->mSortWord = 12 | 5 << 5;
    draw->tagCommand(rec(0));
    draw->beginSection(1, "Scene");
    draw->mSortWord = 3 | 9 << 5;
    draw->tagCommand(rec(1));
    draw->mSortWord = 1;
    draw->tagCommand(rec(2));
    draw->endSection();  // tagged with the restored sort value
    draw->tagCommand(rec(3));
    draw->beginSection(1, "Empty");
    draw->endSection();
    ASSERT_EQ(draw->finish(), 4u);
    const nDraw::CommandTag* top = draw->getTags();
    EXPECT_EQ(top[0].record, rec(0));
    const auto* scene = static_cast<const nDraw::SectionRecord*>(top[1].record);
    EXPECT_EQ(top[1].key, top[0].key);
    EXPECT_STREQ(scene->name, "Scene");
    ASSERT_EQ(scene->count, 2u);
    EXPECT_EQ(scene->tags[0].record, rec(2));  // set 1 before set 3
    EXPECT_EQ(scene->tags[1].record, rec(1));
    EXPECT_EQ(top[2].record, rec(3));  // same key: recording order around the section
    const auto* empty = static_cast<const nDraw::SectionRecord*>(top[3].record);
    EXPECT_EQ(nDraw::commandKind(empty->header), nDraw::CMD_SECTION);
    EXPECT_EQ(empty->count, 0u);
    // Four tags at the top level and two inside "Scene"; the empty section adds none of its own.
    EXPECT_EQ(draw->getTotalTagNum(), 6u);
}

TEST_F(RecorderList, JoinedWorkersKeepWorkerOrderForEqualKeys) {
    auto workers = std::make_unique<cDraw[]>(3);
    draw->tagCommand(rec(0), 7);
    cDraw::fork(*draw, workers.get(), 3);
    for (u32 k = 0; k < 3; ++k) {
        EXPECT_EQ(workers[k].getWorkerIndex(), k);
        workers[k].tagCommand(rec(10 + k), 5);
        workers[k].tagCommand(rec(20 + k), 7);
        workers[k].beginSection(1, "Worker");
        workers[k].tagCommand(rec(30 + k), 1);
        workers[k].endSection();
    }
    cDraw::join(*draw, workers.get(), 3);
    // One tag from the context and three from each worker: two commands and the tag of its
    // section.
    ASSERT_EQ(draw->finish(), 10u);
    const nDraw::CommandTag* top = draw->getTags();
    // Key 5 comes first in worker order, then key 7, where the context's tag 0 precedes the
    // workers' because it was recorded before the fork. The last three tags are the workers'
    // sections and are left out, as indexOf() cannot name them.
    const std::vector<u32> order = {10, 11, 12, 0, 20, 21, 22};
    for (u32 i = 0; i < order.size(); ++i) EXPECT_EQ(indexOf(top[i].record), order[i]) << i;
    ASSERT_EQ(draw->getBranchNum(), 3u);
    for (u32 k = 0; k < 3; ++k) {
        const nDraw::SectionRecord* s = draw->getBranch(k);
        ASSERT_EQ(s->count, 1u);
        EXPECT_EQ(s->tags[0].record, rec(30 + k));
        // The branch's tags now live in the context's half.
        EXPECT_GE(s->tags, draw->getTags());
        EXPECT_LT(s->tags, tags.data() + kTags / 2);
    }
}

TEST_F(RecorderList, WhatDoesNotFitTheTagRangeIsDroppedAndCounted) {
    std::vector<nDraw::CommandTag> small(16);
    draw->beginFrame(small.data(), 16);  // 8 tags of its own
    draw->beginSection(1, "A");
    for (u32 i = 0; i < 6; ++i) draw->tagCommand(rec(i));
    draw->endSection();  // 6 stored from the top, one tag at the bottom
    // The six stored tags reduce the limit from 8 to 2. The section's own tag uses one of these,
    // so exactly one more command fits.
    EXPECT_EQ(draw->getMaxTag(), 2u);
    EXPECT_TRUE(draw->tagCommand(rec(6)));
    EXPECT_FALSE(draw->tagCommand(rec(7)));
    EXPECT_EQ(draw->getDroppedNum(), 1u);
    // Joined worker tags and sections beyond the room are dropped, and the
    // stored section is intact.
    cDraw worker;
    cDraw::fork(*draw, &worker, 1);
    worker.tagCommand(rec(8));
    cDraw::join(*draw, &worker, 1);
    EXPECT_EQ(draw->getDroppedNum(), 2u);
    const nDraw::SectionRecord* a = draw->getBranch(0);
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(a->tags[i].record, rec(i));
    // A writer without a tag array records nothing.
    cDraw bare;
    EXPECT_FALSE(bare.tagCommand(rec(0)));
    // No expectation follows: a null worker array and a count of zero only have to return.
    cDraw::fork(*draw, nullptr, 4);
    cDraw::fork(*draw, &worker, 0);
}

TEST_F(RecorderList, AClipRangeKeepsOnlyItsSets) {
    nDraw::Texture* target = colourTexture();
    basicState(*draw, target, nullptr);
    const f32 colour[4] = {0, 0, 0, 1};
    // The bounds are pairs of set and value. Set 11 lies below the range and set 13 is not kept,
    // so only the clear in set 12 remains.
    draw->setClipRange(12, 0, 13, 0);
    for (const u32 set : {11u, 12u, 13u}) {
        draw->mSortWord = set | 4 << 5;
        draw->clear(1, colour, 1.0f, 0);
    }
    // True reports that something was left out; the full range further down leaves out nothing and
    // gives false.
    EXPECT_TRUE(draw->endClipRange());
    ASSERT_EQ(draw->getTagNum(), 1u);
    EXPECT_EQ(draw->getTags()[0].key >> 27, 12u);
    EXPECT_EQ(nDraw::commandKind(recordAt(0)->header), nDraw::CMD_CLEAR);
    // The largest five-bit set and the largest 27-bit value, so the range spans the whole key.
    draw->setClipRange(0, 0, 31, 0x7FFFFFF);
    draw->clear(1, colour, 1.0f, 0);
    EXPECT_FALSE(draw->endClipRange());
    EXPECT_EQ(draw->getTagNum(), 2u);
}

TEST_F(RecorderList, ASetsOwnPassesGoWhenNothingElseInTheSectionDrawsIntoIt) {
    // The section: a draw in set 12, the set's own clear and fill in set
    // 19, its read back in set 20, then whatever the case adds.
    enum Extra { NONE, SET_TAG, NESTED_WITH_SET, NESTED_WITHOUT_SET };
    const struct {
        Extra extra;
        bool dropped;
    } cases[] = {{NONE, true}, {SET_TAG, false}, {NESTED_WITH_SET, false}, {NESTED_WITHOUT_SET, true}};
    auto key = [](u32 set, u32 value) { return set << 27 | value; };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.extra));
        newFrame();
        draw->beginSection(1, "Scene");
        draw->tagCommand(rec(1), key(12, 0));
        const u32 first = draw->getTagNum();
        draw->tagCommand(rec(2), key(19, 0));
        draw->tagCommand(rec(3), key(19, 0));
        const u32 end = draw->getTagNum();
        draw->tagCommand(rec(4), key(20, 0));
        // Names two half-open index ranges: [first, end) holds the set's own clear and fill, [end,
        // end + 1) its read back. The call only marks them, since tags recorded later in the
        // section still decide whether they go.
        ASSERT_TRUE(draw->dropSetUnlessDrawn(19, first, end, end, end + 1));
        if (c.extra == SET_TAG) draw->tagCommand(rec(5), key(19, 7));
        if (c.extra == NESTED_WITH_SET || c.extra == NESTED_WITHOUT_SET) {
            draw->beginSection(1, "Units");
            // The two nested cases differ only in this inner key, so the decision has to look at
            // the tags inside nested sections.
            draw->tagCommand(rec(5), key(c.extra == NESTED_WITH_SET ? 19 : 13, 3));
            draw->endSection();
        }
        draw->endSection();
        draw->finish();
        const auto* scene = static_cast<const nDraw::SectionRecord*>(draw->getTags()[0].record);
        ASSERT_NE(scene, nullptr);
        std::vector<const void*> kept;
        // A dropped tag may still be counted in the section with a null record, so the kept ones
        // are collected by their record.
        for (u32 i = 0; i < scene->count; ++i)
            if (scene->tags[i].record) kept.push_back(scene->tags[i].record);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), rec(1)), 1);
        for (u32 own : {2u, 3u, 4u}) EXPECT_EQ(std::count(kept.begin(), kept.end(), rec(own)), c.dropped ? 0 : 1);
    }
    // Without an open section there is nothing to mark.
    newFrame();
    EXPECT_FALSE(draw->dropSetUnlessDrawn(19, 0, 0, 0, 0));
}

TEST_F(RecorderList, AUnitsOpaqueDrawsGoFrontToBackWithinTheirRunsOfOneKey) {
    // Each draw: its key, whether it was drawn opaque and its depth;
    // `between` the keys of a tag after each draw (a draw's depth duplicate,
    // another pass of it), which stays where it is. `order` is the draws'
    // records after the ordering, by their number.
    struct Draw {
        u32 key;
        bool opaque;
        f32 depth;
    };
    const struct {
        const char* name;
        std::vector<Draw> draws;
        std::vector<u32> between;
        std::vector<u32> order;
    } cases[] = {
        {"one run, nearest first", {{7, true, 5.0f}, {7, true, 1.0f}, {7, true, 3.0f}}, {}, {1, 2, 0}},
        {"equal depths keep their order", {{7, true, 2.0f}, {7, true, 2.0f}, {7, true, 1.0f}}, {}, {2, 0, 1}},
        {"a draw not opaque ends a run and keeps its place",
         {{7, true, 5.0f}, {7, true, 4.0f}, {7, false, 0.0f}, {7, true, 3.0f}, {7, true, 1.0f}},
         {},
         {1, 0, 2, 4, 3}},
        {"another key ends a run", {{7, true, 5.0f}, {8, true, 1.0f}, {8, true, 0.5f}}, {}, {0, 2, 1}},
        {"tags of other keys between stay", {{7, true, 3.0f}, {7, true, 2.0f}, {7, true, 1.0f}}, {3, 3, 3}, {2, 1, 0}},
        {"a tag of the run's key between ends the run",
         {{7, true, 3.0f}, {7, true, 2.0f}, {7, true, 1.0f}},
         {7, 3, 3},
         {0, 2, 1}},
        {"one draw alone", {{7, true, 3.0f}}, {}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newFrame();
        std::vector<cDraw::OpaqueDraw> draws;
        for (u32 i = 0; i < c.draws.size(); ++i) {
            // The tag number is read before the command is tagged, so it is the index that the
            // command is about to take.
            draws.push_back({draw->getTagNum(), c.draws[i].depth, c.draws[i].opaque});
            draw->tagCommand(rec(i), c.draws[i].key);
            if (!c.between.empty()) draw->tagCommand(rec(100 + i), c.between[i]);
        }
        // Works on the list in recording order, before any finish(). For the case with an extra
        // tag of key 7 after draw 0, that draw stands alone, and draws 1 and 2 (depths 2 and 1)
        // swap, giving 0, 2, 1.
        cDraw::orderOpaqueRuns(draw->getTags(), draw->getTagNum(), draws.data(), static_cast<u32>(draws.size()));
        const nDraw::CommandTag* tags = draw->getTags();
        for (u32 i = 0; i < c.order.size(); ++i) {
            // Relies on the ordering leaving the tag indices in `draws` alone: they name fixed
            // places in the list, and only the contents of those places move.
            const u32 at = draws[i].tag;
            EXPECT_EQ(tags[at].record, rec(c.order[i])) << i;
            EXPECT_EQ(tags[at].key, c.draws[c.order[i]].key) << i;
            if (!c.between.empty()) {
                EXPECT_EQ(tags[at + 1].record, rec(100 + i)) << i;
            }
        }
    }
}
