// The station side of the station battle on the layouts the content tool
// built: each request of the center, 64 to 70 in order, ends on its own as
// the center's countdown and its seconds come, with no layout that the
// station waits for playing on for ever. A station that stayed in a step
// held the center's station battle, and with it the whole cabinet.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/satellite/modes/cQelEmergencySatellite.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/tests/SpecialModeSupport.h"

namespace emergency_content_test {

// The station's own seat, payout and touches.
class Station : public cQelEmergencySatellite {
public:
    explicit Station(SpecialSeat& s) : cQelEmergencySatellite(0), mSeat(s) {}

protected:
    cQelDataSatellite* seat() const override { return mSeat.data; }
    cQelPayoutEmergency* createPayout() override {
        auto* p = new cQelPayoutEmergency();
        p->setupFrom(0, mCommon.getBlock());
        return p;
    }
    bool isAttackTouched() const override { return false; }
    void setTouchAreas(bool) override {}
    void playEffect(s32) override {}
    SpecialSeat& mSeat;
    rQelPayoutMinigameCommon mCommon;
};

class BuiltStationBattle : public ::testing::Test {
protected:
    void SetUp() override {
        resources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
        // The layouts alone (the archives' models want the renderer's shaders).
        rArchive::setEntryFilter([](const char*, const VxDTI* dti, const char*, void*) { return dti == &rGUI::DTI; },
                                 nullptr);
        for (const char* path : {"arch\\st\\emergency", "arch\\st\\cmn_cockpit", "arch\\st\\cmn_notice"}) {
            cResource* a = resources.getResource(&rArchive::DTI, path, sResource::REQ_LOAD_NOW);
            ASSERT_NE(a, nullptr) << path << " is not built";
            archives.push_back(a);
        }
        seat.data->setLinkFlag(4, false);
        seat.setCredit(100);
        mode = new Station(seat);
        ASSERT_TRUE(mode->init());
    }
    void TearDown() override {
        if (mode) destroyMode(mode);
        units.deleteAllUnits();
        for (cResource* a : archives) a->release();
        rArchive::setEntryFilter(nullptr, nullptr);
    }
    // Posts the request and runs frames (at most ten seconds' worth) until
    // the station is idle, with `each` before every frame; the frames taken.
    template <class Each>
    u32 run(s32 request, Each each) {
        EXPECT_TRUE(mode->requestStep(request)) << request;
        u32 n = 0;
        while (!mode->isIdle() && n < 600) {
            each(n);
            runFrames(mode, units);
            ++n;
        }
        return n;
    }

    sResource resources;
    sGUI gui{sGUI::Values{4096, 0xC0000, 0x10000, 1}};
    std::vector<cResource*> archives;
    sUnit units{16, 64};
    SpecialSeat seat{0};
    Station* mode = nullptr;
};

TEST_F(BuiltStationBattle, EveryStepOfTheCenterEndsOnItsOwn) {
    auto none = [](u32) {};
    // The final call: two and a half seconds, then the battle's window and
    // its attack button.
    EXPECT_LT(run(64, none), 600u);
    const u32 intro = run(65, none);
    EXPECT_GE(intro, 140u) << "the final call was not shown for its time";
    EXPECT_LT(intro, 600u) << "the final call plays on";
    EXPECT_NE(mode->getButton(), nullptr);
    EXPECT_LT(run(66, none), 600u);
    // The center counts three, two, one, start, a second apart.
    seat.setCountdown(3);
    EXPECT_LT(run(67, [&](u32 n) { seat.setCountdown(static_cast<u8>(n >= 180 ? 0 : 3 - n / 60)); }), 600u);
    EXPECT_LT(run(68, none), 600u);
    EXPECT_TRUE(mode->areAttacksActive());
    EXPECT_LT(run(69, none), 600u);
    EXPECT_FALSE(mode->areAttacksActive());
    seat.setFlagB(true);
    EXPECT_LT(run(70, none), 600u);
}

}  // namespace emergency_content_test
