#pragma once
// Minigame 1, the ball puzzle, as the game object of a station's unit
// slot: it builds the slot's camera and light, its sound, payout object,
// cockpit, notice, ball field and scene unit, and answers the unit
// control's requests: bet time, play start, each roll's result, the
// preparation of the next roll and the end of the game. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigameBase.h"

class cQelMiniGameSound;
class cQelMinigame1Field;
class cQelMinigame1UI;
class cQelPayoutMinigame1;
class cQelDataSatellite;
class uQelMinigame1;
class uQelMinigame1Notice;

class cQelMinigame1 : public cQelMinigameBase {
    VX_DTI_DECLARE(cQelMinigame1)

public:
    cQelMinigame1(s32 station, s32 unitIndex) : cQelMinigameBase(station, unitIndex) {}
    // The factory's entry: a new game, or null (the slot stays without a
    // game) when the game's payout table cannot be had.
    static cQelGameBaseSatellite* create(s32 station, s32 unitIndex);
    ~cQelMinigame1() override;
    cQelMinigame1(const cQelMinigame1&) = delete;
    cQelMinigame1& operator=(const cQelMinigame1&) = delete;

    bool init() override;
    void update() override;
    void release() override;
    void requestFinish() override { mFinished = 1; }

    cQelMinigame1Field* getField() const { return mpField; }
    cQelMinigame1UI* getUI() const { return mpUI; }
    cQelPayoutMinigame1* getPayout() const { return mpPayout; }
    cQelMiniGameSound* getSound() const { return mpSound; }
    uQelMinigame1* getScene() const;
    uQelMinigame1Notice* getNotice() const;

protected:
    // The payout object, set up for the slot (its table read).
    virtual cQelPayoutMinigame1* createPayout();
    // The seat's data of the station.
    virtual cQelDataSatellite* getSeat() const;

private:
    void enterRequest(s32 request);
    void runRequest(s32 request);

    cQelMinigame1Field* mpField = nullptr;
    u8 mFinished = 0;
    UnitLink mScene;
    UnitLink mLight;
    UnitLink mCamera;
    s32 mLastState = STEP_NONE;
    cQelMinigame1UI* mpUI = nullptr;
    UnitLink mNotice;
    cQelMiniGameSound* mpSound = nullptr;
    cQelPayoutMinigame1* mpPayout = nullptr;
};
