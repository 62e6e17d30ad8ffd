// The occlusion-query ring: device begins and ends, results read in issue
// order, and slots that come free once read.
#include "engine/render/device/Query.h"
#include "RenderFixture.h"

using namespace rendertest;

namespace {

class QueryRing : public RenderFixture {};

}  // namespace

TEST_F(QueryRing, BeginsAndEndsReachTheDeviceUntilTheRingIsFull) {
    nDraw::OcclusionQuery* q = new nDraw::OcclusionQuery();
    EXPECT_EQ(device->callCount(Call::CreateQuery), 4u);
    device->clearLog();

    q->markEnd();  // nothing begun
    EXPECT_EQ(device->callTotal(), 0u);
    for (int i = 0; i < 3; ++i) {
        q->markBegin();
        q->markBegin();  // already open
        q->markEnd();
    }
    EXPECT_EQ(device->callCount(Call::Begin), 3u);
    EXPECT_EQ(device->callCount(Call::End), 3u);
    EXPECT_EQ(q->getWriteIndex(), 3u);

    // Three in flight: the ring is full until a result is read.
    q->markBegin();
    EXPECT_FALSE(q->isBegun());
    EXPECT_EQ(device->callCount(Call::Begin), 3u);
    EXPECT_EQ(q->getResult(), 0u);  // the null device passes no samples
    EXPECT_EQ(q->getReadIndex(), 1u);
    q->markBegin();
    EXPECT_TRUE(q->isBegun());
    q->markEnd();
    EXPECT_EQ(device->callCount(Call::Begin), 4u);
    EXPECT_EQ(q->getWriteIndex(), 0u);

    // The ring keeps turning as long as results are read.
    for (int i = 0; i < 20; ++i) {
        EXPECT_NE(q->getResult(), nDraw::Query::kNoResult);
        q->markBegin();
        q->markEnd();
    }
    EXPECT_EQ(device->callCount(Call::End), 24u);
    q->release();
}

TEST_F(QueryRing, ResultsWaitForTheDeviceAndCarryTheirFrame) {
    nDraw::Query* q = new nDraw::Query(0);
    s32 frame = -5;
    EXPECT_EQ(q->getResult(), nDraw::Query::kNoResult);  // nothing ended
    EXPECT_EQ(q->pollResult(&frame), -1);
    EXPECT_EQ(frame, -5);

    for (int i = 0; i < 7; ++i) render->advanceFrame();
    q->markBegin();
    q->markEnd();
    render->advanceFrame();
    q->markBegin();
    q->markEnd();

    device->injectFailure(Call::GetData, 1, Result::NotReady);
    EXPECT_EQ(q->pollResult(&frame), -1);
    EXPECT_EQ(q->getReadIndex(), 0u);
    EXPECT_EQ(q->pollResult(&frame), 0);
    EXPECT_EQ(frame, 7);
    EXPECT_EQ(q->pollResult(&frame), 0);
    EXPECT_EQ(frame, 8);
    EXPECT_EQ(q->pollResult(&frame), -1);
    q->release();
}

TEST_F(QueryRing, ASlotTheDeviceCannotAnswerIsGivenUp) {
    nDraw::Query* q = new nDraw::Query(0);
    q->markBegin();
    q->markEnd();
    q->markBegin();
    q->markEnd();
    device->injectFailure(Call::GetData, 1, Result::DeviceRemoved);
    EXPECT_EQ(q->getResult(), nDraw::Query::kNoResult);
    EXPECT_EQ(q->getReadIndex(), 1u);
    EXPECT_EQ(q->getResult(), 0u);
    q->release();
}
