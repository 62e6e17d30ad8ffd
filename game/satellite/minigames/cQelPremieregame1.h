#pragma once
// The premiere game, the treasure-box game of a unit slot: played for the
// seat's premiere stock, three boxes with prizes fixed at the start, three
// rounds, one per roll. The first roll that names a character picks it;
// later rounds must name it again or all four. The game object builds the
// cockpit, sound, payout object, notice and stage, follows the unit
// control's requests (intro 24, rounds 26 to 28, result 29) and settles the
// win. Nothing on its screen takes input. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigameBase.h"

class cQelDataSatellite;
class cQelMiniGameSound;
class cQelPayoutPremiergame1;
class cQelPremieregame1Stage;
class cQelPremieregame1UI;
class uQelPremieregame1Notice;

class cQelPremieregame1 : public cQelMinigameBase {
    VX_DTI_DECLARE(cQelPremieregame1)

public:
    cQelPremieregame1(s32 station, s32 unitIndex) : cQelMinigameBase(station, unitIndex) {}
    // The factory's entry: a new game, or null (the slot stays without a
    // game) when the common payout table or the wait screen cannot be had.
    static cQelGameBaseSatellite* create(s32 station, s32 unitIndex);
    ~cQelPremieregame1() override;
    cQelPremieregame1(const cQelPremieregame1&) = delete;
    cQelPremieregame1& operator=(const cQelPremieregame1&) = delete;

    bool init() override;
    void update() override;
    void release() override;
    bool isGameOver() const override { return mGameOver != 0; }

    cQelPremieregame1UI* getUI() const { return mpUI; }
    cQelPremieregame1Stage* getStage() const { return mpStage; }
    cQelPayoutPremiergame1* getPayout() const { return mpPayout; }
    cQelMiniGameSound* getSound() const { return mpSound; }
    uQelPremieregame1Notice* getNotice() const;
    bool hasWaitDisplay() const { return mWait.get() != nullptr; }
    bool isAnnounced() const { return mAnnounced != 0; }
    s32 getResultFrames() const { return mResultFrames; }

protected:
    // The payout object bound to the station (its common table read).
    virtual cQelPayoutPremiergame1* createPayout();
    virtual cQelDataSatellite* getSeat() const;
    virtual cQelPremieregame1Stage* createStage();

private:
    void onRequestChanged();
    void stepRound();

    s32 mLastRequest = STEP_NONE;
    cQelPremieregame1UI* mpUI = nullptr;
    cQelMiniGameSound* mpSound = nullptr;
    cQelPremieregame1Stage* mpStage = nullptr;
    UnitLink mNotice;
    cQelPayoutPremiergame1* mpPayout = nullptr;
    u8 mGameOver = 0;
    UnitLink mWait;
    s32 mResultFrames = 0;
    u8 mAnnounced = 0;
};
