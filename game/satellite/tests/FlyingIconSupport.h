#pragma once
// Test support for the screens that send a win to the cockpit by a flying
// icon: the satellite's icon makers installed, and the icons' program hooks
// pointed at a recorder that notes, in order, each sound an icon requests
// or jingle (its place sound comes when its notice launches it) and each win it
// releases on landing. The hooks the program had are put back at the end.

#include <string>
#include <vector>

#include "game/common/cQelSeatWins.h"
#include "game/common/uQelEffectGUI.h"
#include "game/satellite/seat/QelStationFlyingIcons.h"

namespace flying_icon_test {

class Flights : public cQelSeatWins {
public:
    Flights() : mOld(uQelEffectShootBase::sProgram) {
        sCurrent = this;
        uQelEffectShootBase::ProgramServices hooks;
        hooks.mSeatData = [](u32 seat) -> cQelSeatWins* {
            sCurrent->mSeat = static_cast<s32>(seat);
            return sCurrent;
        };
        hooks.mSeatSound = [](u32 seat, s32 se) {
            sCurrent->mEvents.push_back("se " + std::to_string(seat) + " " + std::to_string(se));
        };
        hooks.mSeatJingle = [](u32 seat, s32 jingle) {
            sCurrent->mEvents.push_back("jingle " + std::to_string(seat) + " " + std::to_string(jingle));
        };
        uQelEffectShootBase::sProgram = hooks;
        qelInstallFlyingIcons();
    }
    ~Flights() override {
        qelInstallFlyingIcons(false);
        uQelEffectShootBase::sProgram = mOld;
        sCurrent = nullptr;
    }
    Flights(const Flights&) = delete;
    Flights& operator=(const Flights&) = delete;

    void addDie() override { note("addDie"); }
    void releaseDice(u32) override { note("releaseDice"); }
    void releaseExtraDice() override { note("releaseExtraDice"); }
    void releaseGetDice() override { note("releaseGetDice"); }
    void releasePremiumDie() override { note("releasePremiumDie"); }
    void holdRightA() override { note("holdRightA"); }
    void holdRightB() override { note("holdRightB"); }
    void releaseHeldRightA() override { note("releaseHeldRightA"); }
    void releaseHeldRightB() override { note("releaseHeldRightB"); }
    void addGaugeLevel(u32) override { note("addGaugeLevel"); }

    // What happened so far, in order; the landings name the seat asked for.
    std::vector<std::string> mEvents;
    s32 mSeat = -1;

private:
    void note(const char* what) { mEvents.push_back(std::string(what) + " " + std::to_string(mSeat)); }
    uQelEffectShootBase::ProgramServices mOld;
    static inline Flights* sCurrent = nullptr;
};

}  // namespace flying_icon_test
