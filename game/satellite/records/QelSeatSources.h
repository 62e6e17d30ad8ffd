#pragma once
// The seat data a station's control reads and writes: the seat's own data
// and the PC's common data, taken from the game flow when the control is
// made (null while there is no game flow) and replaceable before init.
// Frame thread only.

#include "engine/base/VxTypes.h"

class cQelDataCommonSatellite;
class cQelDataSatellite;

class QelSeatSources {
public:
    void setDataSources(cQelDataSatellite* seat, cQelDataCommonSatellite* common) {
        mpSeat = seat;
        mpCommon = common;
    }
    cQelDataSatellite* getSeatData() const { return mpSeat; }
    cQelDataCommonSatellite* getCommonData() const { return mpCommon; }

protected:
    // Takes the station's seat data from the game flow.
    void takeSeatSources(s32 station);

    cQelDataSatellite* mpSeat = nullptr;
    cQelDataCommonSatellite* mpCommon = nullptr;
};
