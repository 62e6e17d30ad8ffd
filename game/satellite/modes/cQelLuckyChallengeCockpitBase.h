#pragma once
// What the two lucky challenges' betting screens share: the station, the
// seat placement of their units (move line 13, screen layer 10), the touch
// keys of the four bet buttons, the bet-step label, and the services they
// reach the seat data, sounds and touch rows through.
//
// Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

class cQelDataSatellite;
class rGUI;
class uExtGUI;
class uExtGUIButton;
class uQelGUIMultiDisp;

class cQelLuckyChallengeCockpitBase : public VxObject {
    VX_DTI_DECLARE(cQelLuckyChallengeCockpitBase)

public:
    static constexpr u32 kCharacters = 4;
    static constexpr u32 kBetLimit = 1000;
    static constexpr u32 kMoveLine = 13;
    static constexpr u32 kFirstKey = 64;

    cQelLuckyChallengeCockpitBase() = default;
    ~cQelLuckyChallengeCockpitBase() override;

    // ---- Services ----
    virtual cQelDataSatellite* getData() const;
    virtual void requestSe(s32 number);
    virtual void requestLuckySe(s32 number);
    virtual void stopLuckySe(s32 number);
    virtual void setBetKeys(bool on);
    virtual bool isKeyPressed(u32 key) const;

    s32 getStation() const { return mStation; }
    uExtGUIButton* getBetButton(u32 character) const;
    // Each bet button shows the seat's bet step and is enabled while a bet
    // of one step on its character would be taken.
    void refreshBetButtons();

protected:
    // The unit with the layout of the path, the priority and the seat's
    // placement, at (x, y); null (and deleted) when the layout is missing.
    uExtGUI* place(uExtGUI* unit, const char* path, u32 priority, f32 x, f32 y);
    // The first of the keys 64-67 pressed this frame (a touch presses once),
    // or 0.
    u32 pressedKey() const;
    // Whether a touch on the character's button is taken now.
    virtual bool canBet(u32 character, u32 step, u32 credit) const {
        (void)character, (void)step, (void)credit;
        return false;
    }
    // Takes the resident layouts of the paths (one reference each), or
    // gives them back.
    static void holdLayouts(const char* const* paths, rGUI** layouts, u32 count);
    static void releaseLayouts(rGUI** layouts, u32 count);
    // The start of both screens' setup: the layouts held, the station kept
    // and the frame (the first layout) shown.
    void beginSetup(s32 station, const char* const* paths, rGUI** layouts, u32 count);
    // A display of the path playing its "insanm" part on sequence 1 (frame,
    // title bar, window and map bases).
    uQelGUIMultiDisp* openPlaying(const char* path, u32 priority);

    s32 mStation = -1;
    UnitLink mFrame;
    UnitLink mButtons[kCharacters];
};
