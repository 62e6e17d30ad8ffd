#pragma once
// Test support: the four link blocks of one seat, initialised as the link
// leaves them before any message, with the seat's data and the PC's common
// data over them. Tests write the blocks to play the center's part.

#include "game/common/QelLinkCodec.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

struct StationSeat {
    explicit StationSeat(u32 station) : seat(station, settings, common, word, block), commonData(settings, common) {}

    struct Blocks {
        Blocks(u8* s, u8* c, u8* w, u8* b) {
            qelLink::initSettingsBlock(s);
            qelLink::resetCommonBlock(c);
            qelLink::initStationWord(w);
            qelLink::resetStationBlock(b);
        }
    };

    u8 settings[qelLink::kSettingsBlockSize] = {};
    u8 common[qelLink::kCommonBlockSize] = {};
    u8 word[qelLink::kStationWordSize] = {};
    u8 block[qelLink::kStationBlockSize] = {};
    Blocks init{settings, common, word, block};
    cQelDataSatellite seat;
    cQelDataCommonSatellite commonData;
};
