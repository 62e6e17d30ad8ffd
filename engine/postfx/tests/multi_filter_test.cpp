// The multi-filter base with a kind of the test's own: capacity, draw
// maximum, submissions into slots that keep or renew their work resources,
// the ranking of a frame's entries, the drawing order and the end of a unit
// that gets no more entries.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/postfx/uMultiFilter.h"
#include "engine/render/draw/cDraw.h"

namespace multi_filter_test {

namespace {

// The kind's block: a depth it reports, and one work resource (a count of
// creations stands for it).
struct TestParam {
    s32 depth;
    f32 scale;
    u32 resource;  // 0: missing
};

class TestMultiFilter : public uMultiFilter {
public:
    ~TestMultiFilter() override { releaseEntries(); }
    u32 getParamSize() const override { return sizeof(TestParam); }
    void resetParam(void* p) override { *static_cast<TestParam*>(p) = TestParam{0, 1.0f, 0}; }
    void assignParam(void* to, const void* from) override {
        auto* t = static_cast<TestParam*>(to);
        const auto* f = static_cast<const TestParam*>(from);
        t->depth = f->depth;
        t->scale = f->scale;
    }
    bool hasResources(const void* p) const override { return static_cast<const TestParam*>(p)->resource != 0; }
    void releaseParam(void* p) override {
        auto* t = static_cast<TestParam*>(p);
        if (t->resource) ++released;
        t->resource = 0;
    }
    void createResources(void* p) override { static_cast<TestParam*>(p)->resource = ++created; }
    f32 rankParam(cDraw* d, const EntryHeader& h, const void* p) override {
        return viewIntensity(h, d->mView) * static_cast<const TestParam*>(p)->scale;
    }
    s32 getEntryDepth(const VxVector4&, u32 index) override {
        return static_cast<const TestParam*>(getParam(index))->depth;
    }
    void drawEntry(cDraw*, u32 index, f32 intensity) override {
        drawn.push_back(index);
        intensities.push_back(intensity);
    }

    u32 created = 0;
    u32 released = 0;
    std::vector<u32> drawn;
    std::vector<f32> intensities;
};

struct Source {
    uMultiFilter::EntryHeader header;
    alignas(16) TestParam param;
};

Source source(u32 key1, u32 key2 = 0, s32 depth = 0, f32 intensity = 1.0f, u32 sourceKey = 1) {
    Source s{};
    s.header.mViewMask = 0x3FFF;
    s.header.mRankKey1 = key1;
    s.header.mRankKey2 = key2;
    s.header.mSourceKey[0] = s.header.mSourceKey[1] = sourceKey;
    for (f32& i : s.header.mIntensity) i = intensity;
    s.param = {depth, 1.0f, 0};
    return s;
}

class MultiFilter : public ::testing::Test {
protected:
    void SetUp() override {
        filter.setDrawView(0x1);
        draw.mView = 0;
    }
    TestMultiFilter filter;
    cDraw draw;
};

}  // namespace

TEST_F(MultiFilter, CapacityAndDrawMaximum) {
    EXPECT_FALSE(filter.addEntry(&filter));  // no entries yet
    EXPECT_FALSE(filter.setEntryCapacity(0));
    EXPECT_TRUE(filter.setEntryCapacity(3));
    EXPECT_EQ(filter.mDrawNum, 3u);
    // The first entry's source keys are all ones, the others 0.
    EXPECT_EQ(filter.getEntry(0)->mSourceKey[2], 0xFFFFFFFFu);
    EXPECT_EQ(filter.getEntry(1)->mSourceKey[0], 0u);
    EXPECT_EQ(filter.getEntry(3), nullptr);
    for (u32 k = 0; k < 3; ++k) {
        const Source s = source(k);
        EXPECT_TRUE(filter.addEntry(&s));
    }
    const Source extra = source(9);
    EXPECT_FALSE(filter.addEntry(&extra));  // full: dropped
    EXPECT_EQ(filter.mEntry, 3u);
    // The same capacity keeps the entries; another one starts over.
    EXPECT_TRUE(filter.setEntryCapacity(3));
    EXPECT_EQ(filter.mEntry, 3u);
    EXPECT_TRUE(filter.setEntryCapacity(2));
    EXPECT_EQ(filter.mEntry, 0u);
    EXPECT_EQ(filter.released, 3u);

    struct Case {
        u32 asked, set, answer;
    };
    for (const Case c : {Case{0, 1, 0}, Case{9, 4, 4}, Case{2, 2, 2}}) {
        EXPECT_EQ(filter.setDrawMax(c.asked), c.answer) << c.asked;
        EXPECT_EQ(filter.mDrawMax, c.set) << c.asked;
    }
}

// Six entries with rank keys 3, 1, 2, 2, 0, 5: the list holds 5, 3, 2, 2, the
// two of key 2 ordered by the second key; the best is drawn last.
TEST_F(MultiFilter, TheBestFourRankAndTheBestIsDrawnLast) {
    ASSERT_TRUE(filter.setEntryCapacity(8));
    const Source s[6] = {source(3), source(1), source(2, 1), source(2, 7), source(0), source(5)};
    for (const Source& x : s) ASSERT_TRUE(filter.addEntry(&x));
    filter.setDrawMax(4);
    filter.draw(&draw);
    std::vector<s32> ranked;
    for (u32 k = 0; k < uMultiFilter::kRankSlots; ++k) ranked.push_back(filter.getRank(k).mIndex);
    EXPECT_EQ(ranked, (std::vector<s32>{5, 0, 3, 2}));
    EXPECT_EQ(filter.drawn, (std::vector<u32>{2, 3, 0, 5}));

    // With two drawn: the second best, then the best.
    filter.drawn.clear();
    filter.setDrawMax(2);
    filter.draw(&draw);
    EXPECT_EQ(filter.drawn, (std::vector<u32>{0, 5}));
}

TEST_F(MultiFilter, TiesBreakByDepthIntensityThenSourceKeys) {
    using Rank = uMultiFilter::Rank;
    const Rank base{0, 2, 2, 10, {1, 1, 1}, 0.5f};
    const Rank empty{-1, 0, 0, 0xFFFF, {0, 0, 0}, 1.0f};
    struct Case {
        const char* what;
        Rank entry;
        bool before;
    };
    const auto with = [&](auto change) {
        Rank r = base;
        change(r);
        return r;
    };
    const Case cases[] = {
        {"an empty place", base, true},
        {"greater first key", with([](Rank& r) { r.mRankKey1 = 3; }), true},
        {"smaller second key", with([](Rank& r) { r.mRankKey2 = 1; }), false},
        {"nearer", with([](Rank& r) { r.mDepth = 9; }), true},
        {"farther, however bright", with([](Rank& r) { r.mDepth = 11, r.mIntensity = 9.0f; }), false},
        {"brighter", with([](Rank& r) { r.mIntensity = 0.6f; }), true},
        {"unordered intensity", with([](Rank& r) { r.mIntensity = std::nanf(""); }), false},
        {"greater third source key", with([](Rank& r) { r.mSourceKey[2] = 2; }), true},
        {"all equal", base, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uMultiFilter::ranksBefore(c.entry, &c == &cases[0] ? empty : base), c.before) << c.what;
}

TEST_F(MultiFilter, EntriesOutsideTheViewOrWithoutIntensityAreNotDrawn) {
    ASSERT_TRUE(filter.setEntryCapacity(4));
    Source other = source(5);
    other.header.mViewMask = 0x2;  // view 1 only: the filter draws view 0
    Source dark = source(4, 0, 0, 0.0f);
    Source lit = source(1, 0, 0, 0.5f);
    for (const Source* x : {&other, &dark, &lit}) ASSERT_TRUE(filter.addEntry(x));
    filter.draw(&draw);
    EXPECT_EQ(filter.drawn, (std::vector<u32>{2}));
    EXPECT_EQ(filter.intensities, (std::vector<f32>{0.5f}));
    // Views 12 and 13 take the first intensity.
    Source late = source(1);
    late.header.mIntensity[0] = 0.25f;
    filter.setDrawView(1u << 13);
    filter.mEntry = 0;
    ASSERT_TRUE(filter.addEntry(&late));
    draw.mView = 13;
    filter.drawn.clear();
    filter.intensities.clear();
    filter.draw(&draw);
    EXPECT_EQ(filter.intensities, (std::vector<f32>{0.25f}));
}

TEST_F(MultiFilter, SlotsKeepOrRenewTheirWorkResources) {
    ASSERT_TRUE(filter.setEntryCapacity(2));
    // The first slot has source keys of all ones: another source, nothing
    // there yet: made.
    const Source a = source(1, 0, 0, 1.0f, 7);
    ASSERT_TRUE(filter.addEntry(&a));
    EXPECT_EQ(filter.created, 1u);
    const u32 made = static_cast<const TestParam*>(filter.getParam(0))->resource;
    filter.move();  // starts the unit
    filter.move();  // ends the frame: slot 0 takes the next submission
    // Complete resources are kept whatever the source.
    const Source b = source(1, 0, 0, 1.0f, 8);
    ASSERT_TRUE(filter.addEntry(&b));
    EXPECT_EQ(static_cast<const TestParam*>(filter.getParam(0))->resource, made);
    EXPECT_EQ(filter.created, 1u);
    // The second slot is fresh (source keys 0): a submission of source 0
    // matches it but finds nothing there, and gets its resources.
    const Source c = source(1, 0, 0, 1.0f, 0);
    ASSERT_TRUE(filter.addEntry(&c));
    EXPECT_NE(static_cast<const TestParam*>(filter.getParam(1))->resource, 0u);
    // Another source into a slot whose resources went missing: released
    // and made anew.
    filter.move();
    static_cast<TestParam*>(filter.getParam(0))->resource = 0;
    const Source d = source(1, 0, 0, 1.0f, 9);
    ASSERT_TRUE(filter.addEntry(&d));
    EXPECT_EQ(filter.created, 3u);
}

TEST_F(MultiFilter, AFrameWithoutEntriesEndsTheUnit) {
    ASSERT_TRUE(filter.setEntryCapacity(2));
    const u32 before = filter.getState();
    filter.move();  // the first move only starts it
    EXPECT_EQ(filter.getState(), before);
    const Source s = source(1);
    ASSERT_TRUE(filter.addEntry(&s));
    filter.move();
    EXPECT_EQ(filter.mEntry, 0u);
    EXPECT_EQ(filter.getState(), before);
    filter.move();
    EXPECT_EQ(filter.getState(), static_cast<u32>(cUnit::STATE_DYING));
    // Without entries a draw records nothing.
    filter.drawn.clear();
    filter.draw(&draw);
    EXPECT_TRUE(filter.drawn.empty());
}

}  // namespace multi_filter_test
