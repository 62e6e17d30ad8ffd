#pragma once
// The switch reader of one seat: the raw switch word and the rise and fall
// latches from the driver become the state word (buttons read as pressed =
// 1) and the press and release edges, on 14 bits. Frame thread only.

#include "engine/core/VxObject.h"

class cQelSatelliteMechaSerial;

class cQelSatelliteMechaSw : public VxObject {
    VX_DTI_DECLARE(cQelSatelliteMechaSw)

public:
    static constexpr u16 kBits = 0x3FFF;
    static constexpr u16 kInverted = 0x23EF;  // bits that read inverted
    static constexpr u16 kPressOnFall = 0x03EF;  // bits whose press is a falling raw edge
    static constexpr u16 kPressOnRise = 0x3C10;

    cQelSatelliteMechaSw() = default;
    cQelSatelliteMechaSw(s32 station, cQelSatelliteMechaSerial* driver) : mStation(station), mpDriver(driver) {}

    // Reads the driver.
    void update();
    // The same from given values (the driver's raw word and latches).
    void apply(u32 raw, u32 rise, u32 fall);

    u16 getState() const { return mState; }
    u16 getPress() const { return mPress; }
    u16 getRelease() const { return mRelease; }

private:
    s32 mStation = -1;
    cQelSatelliteMechaSerial* mpDriver = nullptr;
    s32 mControl = 0;
    u16 mState = 0;
    u16 mPress = 0;
    u16 mRelease = 0;
    u16 mRaw = 0;
    u16 mRise = 0;
    u16 mFall = 0;
};
