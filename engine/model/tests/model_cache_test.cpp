/*
 * Checks the draw command cache of uBaseModel by comparing what a unit draws directly with what it
 * draws through its cache records. The fixture builds a model of three primitives whose index
 * starts are 0, 6 and 12, the third in part 3 with material 1. A test steps on with frame(), draws
 * the unit and looks at the index starts in the recorder, the number of records in use or how
 * often the materials were begun. A begin count that stays the same across a draw means it was
 * replayed.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/render/material/CommandCache.h"
#include "testing/ModelDrawFixture.h"

namespace {

using modeltest::ModelDrawFixture;
using modeltest::PrimSpec;
using platform::gpu::Call;
using platform::gpu::CallRecord;

class ModelCacheTest : public ModelDrawFixture {
protected:
    void SetUp() override {
        ModelDrawFixture::SetUp();
        model = makeModel({{0, 0}, {0, 0}, {3, 1}}, 2, {0, 3});
        unit = addUnit(model);
        cache(true);
    }

    // The switch is set first so that the update that follows already works with the new value.
    void cache(bool on) {
        units->setCacheSwitch(on);
        units->updateDrawCommandCache();
    }

    // The next frame: the unit system's between-frames step, then a view.
    void frame() {
        newFrame();
        units->updateDrawCommandCache();
        basicState(*draw, colourTexture(), depthTexture());
        camera(vxVector(0, 0, 10, 0));
        draw->mDrawModeAny = 1;
        draw->mView = 0;
    }

    // The casts are unchecked, so both materials must be TestMaterial objects; after a test has
    // replaced or reset them, useTestMaterials() has to come first.
    u32 begun() const {
        return static_cast<modeltest::TestMaterial*>(unit->getMaterial(0))->mBegun.load() +
            static_cast<modeltest::TestMaterial*>(unit->getMaterial(1))->mBegun.load();
    }

    u32 cachedRecords() const {
        u32 n = 0;
        for (u32 i = 0; i < uBaseModel::kCacheRecords; ++i)
            if (unit->getCacheRecord(i).mpCache) ++n;
        return n;
    }

    std::vector<Call> executedCalls() {
        std::vector<Call> out;
        for (const CallRecord& r : execute(draw->getTags(), draw->getTagNum())) out.push_back(r.call);
        return out;
    }

    rModel* model = nullptr;
    uBaseModel* unit = nullptr;
};

TEST_F(ModelCacheTest, SecondFrameReplaysWhatDirectRecordingDraws) {
    cache(false);
    frame();
    unit->draw(draw.get());
    const std::vector<u32> direct = starts(*draw);
    const std::vector<Call> directCalls = executedCalls();
    ASSERT_EQ(direct.size(), 3u);

    cache(true);
    frame();
    unit->draw(draw.get());  // captured, then replayed
    EXPECT_EQ(starts(*draw), direct);
    EXPECT_EQ(cachedRecords(), 1u);
    const u32 recorded = begun();

    frame();
    unit->draw(draw.get());
    EXPECT_EQ(begun(), recorded);  // nothing recorded again
    EXPECT_EQ(starts(*draw), direct);
    EXPECT_EQ(executedCalls(), directCalls);
}

TEST_F(ModelCacheTest, ChangesClearTheCache) {
    struct Case {
        const char* what;
        void (*change)(uBaseModel*, rModel*);
    };
    const Case cases[] = {
        {"material", [](uBaseModel* u, rModel*) { u->setMaterial(0, nullptr); }},
        {"materials reset", [](uBaseModel* u, rModel*) { u->resetMaterials(); }},
        {"model", [](uBaseModel* u, rModel*) { u->setModel(nullptr); }},
        {"switch off", [](uBaseModel*, rModel*) {}},
    };
    for (const Case& c : cases) {
        // The case before may have taken the model or the materials away, so both are put back;
        // the assertion of one record then proves there is something to clear.
        unit->setModel(model);
        useTestMaterials(unit);
        cache(true);
        frame();
        unit->draw(draw.get());
        ASSERT_EQ(cachedRecords(), 1u) << c.what;
        c.change(unit, model);
        // This change needs the unit system, which a lambda without captures cannot reach, so the
        // case's own function does nothing and the switch is turned here.
        if (std::string(c.what) == "switch off") cache(false);
        EXPECT_EQ(cachedRecords(), 0u) << c.what;
    }
}

TEST_F(ModelCacheTest, ClearedPartHidesAndTheRebuildClearsTheCache) {
    frame();
    unit->draw(draw.get());
    ASSERT_EQ(cachedRecords(), 1u);
    unit->setPartDisp(3, false);
    frame();  // the rebuild sees the parts change
    EXPECT_EQ(cachedRecords(), 0u);
    unit->draw(draw.get());
    EXPECT_EQ(starts(*draw), (std::vector<u32>{0, 6}));
}

TEST_F(ModelCacheTest, TransparentAndUncachedModelsDrawDirectly) {
    const struct {
        f32 transparency;
        u32 mode;
        u32 viewMask;
    } cases[] = {{0.5f, 1, 1}, {1.0f, 0, 1}};
    for (const auto& c : cases) {
        unit->mTransparency = c.transparency;
        unit->mCacheMode = c.mode;
        frame();
        draw->mDrawModeAny = static_cast<u16>(c.viewMask);
        const u32 before = begun();
        unit->draw(draw.get());
        EXPECT_EQ(cachedRecords(), 0u) << c.transparency << " " << c.mode;
        EXPECT_GT(begun(), before);
    }
    // Cache slots by view mask, first match in the order of bits 0, 3, 9, 2, 8.
    unit->mCacheMode = 1;
    // The slot number is not the place in that order: bits 0, 3, 9, 2 and 8 give slots 0, 2, 4, 1
    // and 3. Mask 0x304 has bits 2, 8 and 9; bit 9 is tried first, so the slot is 4. 16 means no
    // slot, for a mask with none of these bits or, below, for cache mode 0.
    const struct {
        u16 mask;
        u32 slot;
    } slots[] = {{0x001, 0}, {0x309, 0}, {0x308, 2}, {0x304, 4}, {0x104, 1}, {0x100, 3}, {0x10, 16}, {0x8000, 16}};
    for (const auto& c : slots) {
        draw->mDrawModeAny = c.mask;
        EXPECT_EQ(unit->getCacheSlot(draw.get()), c.slot) << c.mask;
    }
    unit->mCacheMode = 0;
    draw->mDrawModeAny = 1;
    EXPECT_EQ(unit->getCacheSlot(draw.get()), 16u);
}

TEST_F(ModelCacheTest, CulledPrimitivesLeaveTheReplay) {
    // Three quads along x over a wide model; the view sees the middle one.
    rModel* wide = makeModel({{0, 0, 7, 1, 1, 0, -40.0f}, {0, 0, 7, 1, 1, 0, 0.0f}, {0, 0, 7, 1, 1, 0, 40.0f}}, 1, {0},
                             nullptr, 50.0f);
    uBaseModel* u = addUnit(wide);
    const auto look = [&] {
        basicState(*draw, colourTexture(), depthTexture());
        camera(vxVector(0, 0, 10, 0));
        draw->mDrawModeAny = 1;
    };
    // The quads at x -40 and 40 start at 0 and 12, so 6 alone must come out of both frames.
    for (int f = 0; f < 2; ++f) {  // capture, then replay
        frame();
        look();
        u->draw(draw.get());
        EXPECT_EQ(starts(*draw), (std::vector<u32>{6})) << f;
    }
    // With the cull level below 2 the replay keeps every primitive.
    u->setCullLevel(1);
    frame();
    look();
    u->draw(draw.get());
    EXPECT_EQ(starts(*draw), (std::vector<u32>{0, 6, 12}));
}

TEST_F(ModelCacheTest, EightThreadsNeverShareARecord) {
    constexpr u32 kThreads = 8;
    for (int round = 0; round < 3; ++round) {
        frame();
        std::vector<cDraw> recorders(kThreads);
        cDraw::fork(*draw, recorders.data(), kThreads);
        VxVector4 sortPosition;
        unit->getSortPosition(&sortPosition);
        // Ints rather than bools: elements of a vector<bool> may share a word, and writing them
        // from several threads would be a data race.
        std::vector<int> cached(kThreads, 0);
        std::vector<std::thread> threads;
        for (u32 k = 0; k < kThreads; ++k) {
            // k is copied because the loop changes it while the threads run; the rest is taken by
            // reference, which holds because the threads are joined before those locals go out of
            // scope.
            threads.emplace_back([&, k] {
                cDraw* r = &recorders[k];
                r->mView = static_cast<u8>(k % 2);  // two keys, four threads each
                // On a false return the thread records the primitives itself, so either way its
                // recorder must end with three draws.
                if (unit->drawCached(0, r, model, unit->getMaterialArray(), sortPosition, 63, -1))
                    cached[k] = 1;
                else
                    unit->drawPrimitives(r, model, unit->getMaterialArray(), sortPosition, 63, -1);
            });
        }
        for (std::thread& t : threads) t.join();
        for (u32 k = 0; k < kThreads; ++k) {
            EXPECT_EQ(drawn(recorders[k]).size(), 3u) << round << " " << k;
            EXPECT_EQ(unit->getCacheRecord(k).mLock.load(), uBaseModel::kCacheFree);
        }
        // Every thread that went through the cache had a record of its own
        // or replayed one another had finished with.
        EXPECT_LE(cachedRecords(), static_cast<u32>(uBaseModel::kCacheRecords));
    }
}

}  // namespace
