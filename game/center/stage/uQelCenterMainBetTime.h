#pragma once
// One station's bet-time marker on the normal game's stage
// ("ct\cmn\ntc\gui\navi"), turned towards its station round the wheel. The
// stage opens six of them for the bet time and closes them at its end.
//
// A marker whose layout the resource set lacks removes itself. Frame thread
// only.

#include "game/common/uExtGUIInstantDisp.h"

class uQelCenterMainBetTime : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelCenterMainBetTime)

public:
    static constexpr const char* kLayout = "ct\\cmn\\ntc\\gui\\navi";

    explicit uQelCenterMainBetTime(s32 station = 0) : mStation(station) {}

    void startup() override;
    void move() override;
    // Closes the marker, at once when it is shown, else as soon as it is.
    void closeWhenShown();

    // The direction of a station's marker, in degrees.
    static f32 angleOf(s32 station);

    s32 mStation = 0;
    bool mClosePending = false;
};
