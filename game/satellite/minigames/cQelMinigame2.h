#pragma once
// Minigame 2, the shuffle bingo, as the game object of a station's unit
// slot: it builds the slot's camera and light, its sound, payout object,
// cockpit and bingo field, answers the unit control's requests and hands
// every roll's result to the field, which plays the game. Frame thread
// only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigameBase.h"

class cQelDataSatellite;
class cQelMiniGameSound;
class cQelMinigame2Field;
class cQelMinigame2UI;
class cQelPayoutMinigame2;
class uQelMinigame2;
class uQelMinigame2Notice;

class cQelMinigame2 : public cQelMinigameBase {
    VX_DTI_DECLARE(cQelMinigame2)

public:
    // The payout object's roll counters: the total and one per result 0-5.
    static constexpr u32 kRollTotal = 0;
    static constexpr u32 kRollOfResult = 1;

    cQelMinigame2(s32 station, s32 unitIndex) : cQelMinigameBase(station, unitIndex) {}
    // The factory's entry: a new game, or null (the slot stays without a
    // game) when the game's payout table cannot be had.
    static cQelGameBaseSatellite* create(s32 station, s32 unitIndex);
    ~cQelMinigame2() override;
    cQelMinigame2(const cQelMinigame2&) = delete;
    cQelMinigame2& operator=(const cQelMinigame2&) = delete;

    bool init() override;
    void update() override;
    void release() override;
    void requestFinish() override { mFinished = 1; }

    cQelMinigame2Field* getField() const { return mpField; }
    cQelMinigame2UI* getUI() const { return mpUI; }
    cQelPayoutMinigame2* getPayout() const { return mpPayout; }
    cQelMiniGameSound* getSound() const { return mpSound; }
    uQelMinigame2Notice* getNotice() const;
    uQelMinigame2* getScene() const;
    cUnit* getCamera() const { return mCamera.get(); }

protected:
    // The payout object, set up for the slot (its table read).
    virtual cQelPayoutMinigame2* createPayout();
    // The seat's data of the station.
    virtual cQelDataSatellite* getSeat() const;

private:
    void enterRequest(s32 request);
    void runRequest(s32 request);

    u8 mFinished = 0;
    cQelMinigame2UI* mpUI = nullptr;
    cQelMiniGameSound* mpSound = nullptr;
    cQelPayoutMinigame2* mpPayout = nullptr;
    cQelMinigame2Field* mpField = nullptr;
    UnitLink mNotice;
    UnitLink mScene;
    UnitLink mLight;
    UnitLink mCamera;
    s32 mLastRequest = STEP_NONE;
};
