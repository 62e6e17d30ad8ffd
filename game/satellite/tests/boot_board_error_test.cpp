// What stops a satellite's boot: an error of its own boards or of its link
// to the center keeps it off the network and on its error screen, but the
// center's own serial port errors (its COM1 and COM2, which the center
// reports to every seat) do not, for the boot screen shows none of them
// and a boot stopped by one would wait, showing nothing, until restarted.

#include <gtest/gtest.h>

#include "game/common/QelLinkCodec.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/system/sQelErrorSystem.h"

namespace boot_board_error {

struct Ports : sQelErrorSystem::cPorts {
    cQelDataSatellite seat[2];
    cQelDataCommonSatellite common;
    s32 com1 = 0;

    cQelDataSatellite* getSeatData(u32 s) override { return &seat[s & 1]; }
    cQelDataCommonSatellite* getCommonData() override { return &common; }
    bool hasMechanics() override { return true; }
    s32 getHopperErrorNumber(u32) override { return 0; }
    bool isMedalErrorActive(u32) override { return false; }
    s32 getCoinErrorNumber(u32) override { return 0; }
    s32 getComErrorNumber(u32) override { return com1; }
    s32 getLampErrorNumber(u32) override { return 0; }
    bool getDoorSwitch(u32) override { return false; }
    bool getAdjustSwitch(u32) override { return false; }
    bool isCancelPressed(u32) override { return false; }
    void setError(u32, bool) override {}
    void addErrorLog(u32, s32) override {}
    void createErrorScreen(const sQelErrorSystem::cScreenDesc&) override {}
    void createNoticeDialog(u32, u32, u32, const char*, u32) override {}
    void killScreens(u32) override {}
    bool hasErrorScreen(u32) override { return false; }
    bool hasNoticeDialog(u32) override { return false; }
    void setErrorScreenCount(u32, u32) override {}
    void setAreaRow2(u32, bool) override {}
    void requestAlarm(u32) override {}
    void stopSeatSounds(u32) override {}
};

TEST(BootBoardError, TheCentersOwnPortErrorsDoNotStopTheBoot) {
    const struct {
        const char* what;
        u16 word, common;  // the row in the station word, in the common block
        u32 raised;  // a row raised on the seat
        s32 com1;  // the mechanics board's fault
        bool stops;
    } cases[] = {
        {"the center's COM1, in the station word", 62, 0, 0, 0, false},
        {"the center's COM2, in the station word", 63, 0, 0, 0, false},
        {"the center's COM1, in the common block", 0, 62, 0, 0, false},
        {"the center's COM2, raised", 0, 0, 63, 0, false},
        {"the mechanics board", 0, 0, 0, 60, true},
        {"the link to the center", 0, 0, 51, 0, true},
        {"the center's COM1 and the lamp board", 62, 0, 61, 0, true},
        {"a pocket of the center (no board)", 18, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ports p;
        sQelErrorSystem e;
        e.setPorts(&p);
        e.enable();
        e.setupSeats(0, 1);
        e.enableLink(0);
        qelLink::wr16(p.seat[0].getStationWord(), qelLink::word::kError, c.word);
        qelLink::wr16(p.common.getCommonBlock(), qelLink::com::kError, c.common);
        p.com1 = c.com1;
        if (c.raised) e.raiseError(0, c.raised);
        e.update();
        e.update();
        for (u16 row : {c.word, c.common})
            if (row != 0) {
                EXPECT_TRUE(e.holdsError(0, row)) << "the seat holds the center's error " << row;
            }
        EXPECT_EQ(e.hasBoardError(0), c.stops);
    }
}

}  // namespace boot_board_error
