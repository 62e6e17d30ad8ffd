// A station word from the center marks both seats' payout-control values
// for reload, through the seat's data listener.

#include <gtest/gtest.h>

#include <memory>

#include "game/common/QelLinkCodec.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/state/cQelDataSatelliteListener.h"
#include "game/satellite/system/cQelNetwork2Satellite.h"
#include "game/satellite/system/sQelErrorSystem.h"
#include "testing/LinkTestSupport.h"

namespace {

class QuietLink : public cQelNetwork2Satellite {
public:
    bool sendTo(s32, u32, const u8*, u32) override { return true; }
    bool search() override { return true; }
    s32 contextState() const override { return 4; }
};

}  // namespace

TEST(PayoutRefresh, AStationWordReloadsBothSeatsOnce) {
    linktest::HandSession net{1, 0};
    sQelErrorSystem errors;
    errors.setupSeats(4, 5);
    auto link = std::make_unique<QuietLink>();
    link->setSessionKey(3, 278, "M1.23", nullptr, 0x11);
    link->reset();
    link->getStationBlock(0)[0] = 4;
    link->getStationBlock(1)[0] = 5;
    cQelDataSatelliteListener listener(4);
    ASSERT_TRUE(link->addStationListener(4, &listener));

    cQelPayoutSatellite payout;
    cQelPayoutManagedData* seat[2] = {payout.getManagedData(0), payout.getManagedData(1)};
    EXPECT_FALSE(payout.areCommitsEnabled());
    u8 word[qelLink::kStationWordSize] = {4, 0, 0, 0, 0, 0, 0, 0};
    // Seat 0's word alone; three of them before the next step.
    for (int i = 0; i < 3; ++i) link->onStationWord(0, word, qelLink::kStationWordSize);
    EXPECT_TRUE(payout.areCommitsEnabled());
    EXPECT_TRUE(seat[0]->isReloadRequested());
    EXPECT_TRUE(seat[1]->isReloadRequested());
    payout.update();
    EXPECT_FALSE(seat[0]->isReloadRequested());
    EXPECT_FALSE(seat[1]->isReloadRequested());
    payout.update();  // nothing new arrived: no further reload is pending
    EXPECT_FALSE(seat[0]->isReloadRequested());
    link->removeStationListener(4, &listener);
}
