#pragma once
// The rules of minigame 5, the escape: a corridor of rooms with four doors
// each, four characters each in front of one door, the choice of a
// character by a roll's result, the walk through the chosen door and what
// the door holds (drawn by the payout object before the roll). It runs the
// result scenes, keeps the payout object's win in step with the rooms
// passed, and plays out the paid shuffle of the characters and the dice
// room of a won dice chance. Four rooms exist at any time, in a ring.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigameObject.h"

class cQelMiniGameSound;
class cQelMinigame5CharaManager;
class cQelMinigame5Room;
class cQelMinigame5UI;
class cQelPayoutMinigame5;
class uQelMinigame5Camera;
class uQelMinigame5Notice;

class cQelMinigame5Field : public cQelMinigameObject {
    VX_DTI_DECLARE(cQelMinigame5Field)

public:
    enum { KIND_PASS = 0, KIND_STOP = 1, KIND_GOAL = 2, KIND_MECHA = 3 };
    enum { OUTCOME_NONE = 0, OUTCOME_CAUGHT = 1, OUTCOME_GOAL = 2 };
    enum { SCENE_MISS = 0, SCENE_LOSE = 1, SCENE_GOAL = 2, SCENE_ADVANCE = 3 };
    static constexpr f32 kRoomLength = 280.0f;

    struct DelayedSound {
        s32 mFrames = 0;
        s32 mCommon = -1;
        s32 mSound = -1;
    };

    cQelMinigame5Field();
    ~cQelMinigame5Field() override;
    cQelMinigame5Field(const cQelMinigame5Field&) = delete;
    cQelMinigame5Field& operator=(const cQelMinigame5Field&) = delete;

    void setPayout(cQelPayoutMinigame5* payout) { mpPayout = payout; }
    void setUI(cQelMinigame5UI* ui) { mpUI = ui; }
    void setNotice(uQelMinigame5Notice* notice);
    void setCamera(uQelMinigame5Camera* camera);
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }

    void setup();
    void reset();
    void onRequest(s32 state);
    void update(s32 state);
    bool isIdle() const;
    void startRoll(s32 result);
    void stepWalk();
    void clearCharaEffects();
    bool stepResult();
    void prepareRoll();
    void shuffle();
    void showHints();
    void showResultScene(s32 index);

    cQelMinigame5Room* getRoom(s32 slot) const { return slot >= 0 && slot < 4 ? mpRooms[slot] : nullptr; }
    cQelMinigame5Room* getCurrentRoom() const { return getRoom(mCurrentRoom); }
    cQelMinigame5Room* getNextRoom() const { return getRoom(mNextRoom); }
    cQelMinigame5CharaManager* getCharaManager() const { return mpCharaManager; }
    uQelMinigame5Notice* getNotice() const;
    uQelMinigame5Camera* getCamera() const;
    // The character standing in front of the door, or -1.
    s32 charaAtDoor(s32 door) const;
    // The door that result 5 picks in the current room.
    s32 pickDoor() const;

    cQelPayoutMinigame5* mpPayout = nullptr;
    cQelMinigame5CharaManager* mpCharaManager = nullptr;
    UnitLink mCamera;
    cQelMinigame5Room* mpRooms[4] = {};
    UnitLink mNotice;
    cQelMinigame5UI* mpUI = nullptr;
    s32 mCurrentRoom = 0;
    s32 mNextRoom = 1;
    s32 mDoorOfChara[4] = {0, 1, 2, 3};
    s32 mRoomSerial = 0;
    s32 mPayoutStep = 0;
    s32 mPrevWin = 0;
    s32 mRoomsPassed = 0;
    s32 mRoomsAtResult = 0;
    // The result steps of an advance, a stop and a dice room; they share
    // mResultStep, each by its own names.
    enum eResultStep : s32 {
        ADVANCE_BEGIN = 0,
        ADVANCE_COUNT = 1,
        ADVANCE_GOAL_WIN = 2,
        ADVANCE_GOAL_NOTICE = 3,
        ADVANCE_GOAL_WAIT = 4,
        STOP_SHUT = 0,
        STOP_FRAME = 1,
        STOP_CHECK = 2,
        STOP_LOSE_HOLD = 4,
        DICE_ROOM_GET = 0,
        DICE_ROOM_COUNT = 1,
        DICE_ROOM_WAIT_PLATE = 2,
        DICE_ROOM_DONE = 7,
    };
    // The dice chance after a roll: wait for the odds, hand the dice over.
    enum eDiceCheckStep : s32 {
        DICE_CHECK_NONE = 0,
        DICE_CHECK_WAIT_ODDS = 1,
        DICE_CHECK_USE = 2,
        DICE_CHECK_USED = 3
    };
    s32 mResultStep = ADVANCE_BEGIN;
    s32 mChosenChara = 0;
    s32 mChosenKind = 0;
    s32 mResultTimer = 0;
    s32 mResultScene = -1;
    UnitLink mResultSched;
    UnitLink mGoalSched;
    UnitLink mSceneSound;
    cQelMiniGameSound* mpSound = nullptr;
    u8 mbDiceRoom = 0;
    u8 mbStepDone = 0;
    s32 mOutcome = OUTCOME_NONE;
    s32 mDiceCheckStep = DICE_CHECK_NONE;
    s32 mDiceChances = 0;
    DelayedSound mDelayedSound[4];
    // The result scheduler's sound pair (number, mode) seen last frame; the
    // mode is the track's play type as the scene file holds it.
    s32 mSceneSoundId = -1;
    s32 mSceneSoundMode = -1;

protected:
    // The game's sounds (virtual so that a test can log them).
    virtual void playSound(s32 id);
    virtual void stopSound(s32 id);
    virtual void playCommonSound(s32 id);

private:
    void buildRoom(s32 slot);
    void buildFirstDoorRoom(s32 slot);
    void armRoom(cQelMinigame5Room* room);
    VxVector4 doorPoint(s32 door, f32 z) const;
    bool stepAdvance();
    bool stepStop();
    bool stepDiceRoom();
    void setWin(s32 win);
};
