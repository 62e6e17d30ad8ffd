#pragma once
// Minigame 5, the escape, as the game object of a station's unit slot: it
// builds the slot's camera and light, its sound, payout object, notice,
// cockpit and escape field, answers the unit control's requests (bet time,
// play start, each roll, the preparation of the next roll, the end of the
// game) and offers the paid shuffle while a roll is last. Frame thread
// only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigameBase.h"

class cQelDataSatellite;
class cQelMiniGameSound;
class cQelMinigame5Field;
class cQelMinigame5UI;
class cQelPayoutMinigame5;
class uQelMinigame5Camera;
class uQelMinigame5Notice;

class cQelMinigame5 : public cQelMinigameBase {
    VX_DTI_DECLARE(cQelMinigame5)

public:
    cQelMinigame5(s32 station, s32 unitIndex) : cQelMinigameBase(station, unitIndex) {}
    // The factory's entry: a new game, or null (the slot stays without a
    // game) when the game's payout table or screens cannot be had.
    static cQelGameBaseSatellite* create(s32 station, s32 unitIndex);
    ~cQelMinigame5() override;
    cQelMinigame5(const cQelMinigame5&) = delete;
    cQelMinigame5& operator=(const cQelMinigame5&) = delete;

    bool init() override;
    void update() override;
    void release() override {}
    void requestFinish() override { mbFinished = 1; }

    cQelMinigame5Field* getField() const { return mpField; }
    cQelMinigame5UI* getUI() const { return mpUI; }
    cQelPayoutMinigame5* getPayout() const { return mpPayout; }
    cQelMiniGameSound* getSound() const { return mpSound; }
    uQelMinigame5Notice* getNotice() const;
    uQelMinigame5Camera* getCamera() const;
    // A roll: the characters sent, their walk, the result, the count.
    enum ePlayStep : s32 { PLAY_START = 0, PLAY_WALK = 1, PLAY_RESULT = 2, PLAY_WAIT_COUNT = 3, PLAY_WAIT_IDLE = 4 };
    s32 getPlayStep() const { return mPlayStep; }

protected:
    // The payout object, set up for the slot (its table read).
    virtual cQelPayoutMinigame5* createPayout();
    // The seat's data of the station.
    virtual cQelDataSatellite* getSeat() const;
    // The field and the cockpit (a test gives its own).
    virtual cQelMinigame5Field* createField();
    virtual cQelMinigame5UI* createUI();

private:
    void onRequest(s32 state);
    void stepPlay();
    void stepBetTime();
    bool tryPrepareNext();
    void stepShuffleKey(s32 state);

    u8 mbFinished = 0;
    UnitLink mLight;
    UnitLink mCamera;
    s32 mUnused = 0;
    s32 mLastState = STEP_NONE;
    cQelMinigame5UI* mpUI = nullptr;
    UnitLink mNotice;
    cQelMinigame5Field* mpField = nullptr;
    cQelMiniGameSound* mpSound = nullptr;
    cQelPayoutMinigame5* mpPayout = nullptr;
    s32 mPlayStep = PLAY_START;
};
