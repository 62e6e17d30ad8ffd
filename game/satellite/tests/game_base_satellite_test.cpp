// The station mode base and its creator table.

#include <gtest/gtest.h>

#include "engine/core/VxDTI.h"
#include "game/satellite/seat/cQelGameBaseSatellite.h"

namespace {

// Counts the end() calls of Probe; the table test zeroes it just before the destroy it measures,
// so calls made earlier do not matter.
int gEnded = 0;

// A mode that keeps the index it was created with and counts its end() calls, so the test can see
// which arguments reached the creator.
class Probe : public cQelGameBaseSatellite {
public:
    explicit Probe(s32 station, s32 index) : cQelGameBaseSatellite(station), mIndex(index) {}
    void end() override { ++gEnded; }
    s32 mIndex;
};

TEST(GameBaseSatellite, ConstructedIdleWithItsStation) {
    Probe mode(3, 0);
    EXPECT_EQ(mode.getStation(), 3);
    EXPECT_EQ(mode.getSeat(), 1u);
    EXPECT_EQ(mode.getState(), 0);
    EXPECT_TRUE(mode.isIdle());
    EXPECT_TRUE(cQelGameBaseSatellite::DTI.isKindOf(&cQelGameBase::DTI));
}

TEST(GameBaseSatellite, CreatorTableCreatesAndDestroys) {
    using B = cQelGameBaseSatellite;
    // The table outlives this test, so the creator it held is kept and put back at the end.
    B::Creator old = B::setCreator(B::MODE_MINIGAME_4,
                                   [](const B::cCreateArgs& a) -> B* { return new Probe(a.mStation, a.mIndex); });
    B::cCreateArgs args;
    args.mStation = 4;
    args.mIndex = 2;
    B* mode = B::create(B::MODE_MINIGAME_4, args);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->getStation(), 4);
    EXPECT_EQ(static_cast<Probe*>(mode)->mIndex, 2);
    gEnded = 0;
    // destroy takes the caller's pointer by reference: it ends the mode once and leaves the
    // pointer null.
    B::destroy(mode);
    EXPECT_EQ(mode, nullptr);
    EXPECT_EQ(gEnded, 1);
    B::setCreator(B::MODE_MINIGAME_4, old);

    // A kind nobody installed, or one outside the table, creates nothing.
    B::Creator none = B::setCreator(B::MODE_EMERGENCY, nullptr);
    EXPECT_EQ(B::create(B::MODE_EMERGENCY, args), nullptr);
    B::setCreator(B::MODE_EMERGENCY, none);
    EXPECT_EQ(B::create(B::MODE_KIND_COUNT, args), nullptr);
}

}  // namespace
