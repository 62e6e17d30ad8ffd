#pragma once
// The coin counter and the medal counter of one seat: each frame they take
// the board's count of the seat from the driver and, while reading is
// enabled, add it to their own count; counts taken while reading is off are
// dropped. Frame thread only.

#include "engine/core/VxObject.h"

class cQelSatelliteMechaSerial;

class cQelSatelliteMechaCoin : public VxObject {
    VX_DTI_DECLARE(cQelSatelliteMechaCoin)

public:
    cQelSatelliteMechaCoin() = default;
    cQelSatelliteMechaCoin(s32 station, cQelSatelliteMechaSerial* driver) : mStation(station), mpDriver(driver) {}

    void update();
    u32 takeCount() {
        const u32 n = mCount;
        mCount = 0;
        return n;
    }
    // The count beyond the first `kept`, which stay counted.
    u32 takeCountAbove(u32 kept) {
        const u32 n = mCount > kept ? mCount - kept : 0;
        mCount -= n;
        return n;
    }
    u32 getCount() const { return mCount; }
    // The number of the newest board batch taken.
    u32 getBatch() const { return mBatch; }
    void setReadEnabled(bool on) { mReadEnabled = on; }
    bool isReadEnabled() const { return mReadEnabled; }
    s32 getStation() const { return mStation; }

    void registerProperties(VxPropertyList* list) override;

protected:
    // The board's count of the seat since the last take.
    virtual s32 takeBoardCount();

    s32 mStation = -1;
    cQelSatelliteMechaSerial* mpDriver = nullptr;
    s32 mControl = 0;
    u32 mCount = 0;
    u32 mBatch = 0;
    bool mLocked = false;
    bool mReadEnabled = true;
};

class cQelSatelliteMechaMedal : public cQelSatelliteMechaCoin {
    VX_DTI_DECLARE(cQelSatelliteMechaMedal)

public:
    cQelSatelliteMechaMedal() = default;
    cQelSatelliteMechaMedal(s32 station, cQelSatelliteMechaSerial* driver) : cQelSatelliteMechaCoin(station, driver) {}

protected:
    s32 takeBoardCount() override;
};
