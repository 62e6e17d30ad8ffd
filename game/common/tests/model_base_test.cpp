// The game's model base: the part track from a part-visibility record,
// its pauses, the requested bits and the pause cut by a motion change.

#include <gtest/gtest.h>

#include "engine/core/VxRandom.h"
#include "game/common/uQelModel.h"

namespace {

// A model whose motion 101 of list 0 has the record of the test.
class Model : public uQelModel {
public:
    const PartRecord* findPartRecord(u32 motionId) override { return motionId == 101 ? &mRecord : nullptr; }
    PartRecord mRecord;
    using uQelModel::mPartAnimeWait;
};

}  // namespace

TEST(QelModel, TheTrackTakesTheKeyOfEachFrameAndTheMaskOfTheUsedChannels) {
    Model m;
    m.mRecord.mChannels[0] = 1;
    m.mRecord.mChannels[3] = 7;
    m.mRecord.mKeys = {{0x1, 2}, {0x8, 1}, {0x9, 2}};
    m.mRecord.mFrameCount = 8;
    m.setPartMotion(101);
    EXPECT_EQ(m.getPartTrackMask(), 0x9u);
    // Frames 0-6: two of 0x1, one of 0x8, two of 0x9, then no key: 0.
    EXPECT_EQ(m.getPartTrack(), (std::vector<u32>{0x1, 0x1, 0x8, 0x9, 0x9, 0, 0}));
    for (u32 none : {0xFFFFu, 0x102u}) {
        m.setPartMotion(none);
        EXPECT_TRUE(m.getPartTrack().empty()) << none;
        EXPECT_EQ(m.getPartTrackMask(), 0u);
    }
}

TEST(QelModel, AOneFrameTrackAppliesItsWordThenPausesARandomWhile) {
    Model m;
    m.mRecord.mChannels[1] = 1;
    m.mRecord.mKeys = {{0x2, 5}};
    m.mRecord.mFrameCount = 2;
    m.setPartMotion(101);
    ASSERT_EQ(m.getPartTrack().size(), 1u);
    m.setPartDisp(1, false);
    m.setPartDisp(0, false);
    m.move();  // without the switch: nothing
    EXPECT_FALSE(m.getPartDisp(1));
    m.setPartAnimation(true);
    for (u32 round = 0; round < 20; ++round) {
        m.setPartDisp(1, false);
        m.move();
        EXPECT_TRUE(m.getPartDisp(1));
        EXPECT_FALSE(m.getPartDisp(0));  // not driven by the track
        const u32 wait = m.getPartAnimeWait();
        EXPECT_GE(wait, 5u);
        EXPECT_LE(wait, 211u);
        m.setPartDisp(1, false);
        for (u32 i = 0; i < wait; ++i) m.move();
        EXPECT_FALSE(m.getPartDisp(1));  // paused
        EXPECT_EQ(m.getPartAnimeWait(), 0u);
    }
}

TEST(QelModel, RequestedBitsActOnlyThroughTheirMask) {
    Model m;
    m.setPartDisp(2, true);
    m.setPartDisp(4, true);
    m.mPartRequest = true;
    m.mPartRequestValues = 0;
    m.move();  // mask 0: nothing
    EXPECT_TRUE(m.getPartDisp(2));
    m.mPartRequestMask = 1u << 4;
    m.move();
    EXPECT_TRUE(m.getPartDisp(2));
    EXPECT_FALSE(m.getPartDisp(4));
}

TEST(QelModel, AShortBlendCutsThePause) {
    Model m;
    m.setPartAnimation(true);
    m.mPartAnimeWait = 100;
    m.changeMotion(3, 12.7f, 0.0f, 1.0f, 0);
    EXPECT_EQ(m.getPartAnimeWait(), 12u);
    m.changeMotion(3, 50.0f, 0.0f, 1.0f, 0);
    EXPECT_EQ(m.getPartAnimeWait(), 12u);
    m.setPartAnimation(false);
    m.changeMotion(3, 2.0f, 0.0f, 1.0f, 0);
    EXPECT_EQ(m.getPartAnimeWait(), 12u);
}

TEST(QelModel, ARebuiltShorterTrackStartsFromItsFirstWord) {
    Model m;
    m.mRecord.mChannels[0] = 1;
    m.mRecord.mKeys = {{1, 1}, {0, 1}, {1, 1}, {0, 1}};
    m.mRecord.mFrameCount = 5;
    m.setPartMotion(101);
    m.setPartAnimation(true);
    m.move();
    m.move();
    m.move();
    EXPECT_EQ(m.getPartAnimeIndex(), 3u);
    m.mRecord.mFrameCount = 2;
    m.setPartMotion(101);
    EXPECT_EQ(m.getPartAnimeIndex(), 0u);
    m.setPartDisp(0, false);
    m.move();
    EXPECT_TRUE(m.getPartDisp(0));
}
