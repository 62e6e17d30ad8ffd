#pragma once
// Test support for the seat's screens: a seat data over blocks of the test
// (station 1, the PC's common data beside it), and the GUI system of a
// suite with its layouts served by path.

#include <vector>

#include "game/common/QelLinkCodec.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "testing/WidgetLayout.h"

namespace seat_test {

class Seat {
public:
    Seat() {
        qelLink::initStationWord(mWord);
        qelLink::resetStationBlock(mBlock);
        mpData = new cQelDataSatellite(1, mCommon.getSettingsBlock(), mCommon.getCommonBlock(), mWord, mBlock);
    }
    ~Seat() { delete mpData; }
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    cQelDataCommonSatellite mCommon;
    u8 mWord[qelLink::kStationWordSize] = {};
    u8 mBlock[qelLink::kStationBlockSize] = {};
    cQelDataSatellite* mpData = nullptr;
};

// The GUI system and the layouts of a suite (one layout under many paths).
class Layouts {
public:
    void open(const widget_test::LayoutDesc& desc, const std::vector<const char*>& paths) {
        mpGui = new sGUI(sGUI::Values{256, 16384, 16384, 1});
        mpResources = new widget_test::Resources();
        for (const char* path : paths) mpResources->put(path, desc);
    }
    // One more layout of another shape, once open.
    void put(const char* path, const widget_test::LayoutDesc& desc) {
        if (mpResources) mpResources->put(path, desc);
    }
    void close() {
        delete mpResources;
        delete mpGui;
        mpResources = nullptr;
        mpGui = nullptr;
    }

private:
    sGUI* mpGui = nullptr;
    widget_test::Resources* mpResources = nullptr;
};

}  // namespace seat_test
