#pragma once
// Minigame 1's scene unit: it hands the ball field its displays, steps the
// field every frame, forwards the game object's calls to it, and plays the
// characters' motions that the field asks for: the single character's
// reactions and the scene in which all four walk in, pose and walk out.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class cQelMiniGameSound;
class cQelMinigame1Field;
class cQelMinigame1UI;
class cQelPayoutMinigame1;
class rGUI;
class uModel;
class uQelMinigame1Notice;
class uQelModel;

class uQelMinigame1 : public cUnit {
    VX_DTI_DECLARE(uQelMinigame1)

public:
    static constexpr u32 kLayouts = 7;
    enum Character { TOBIN, GARVO, SELKA, RUMBO, CHARACTERS };

    uQelMinigame1();
    ~uQelMinigame1() override;

    void startup() override;
    void move() override;

    void setField(cQelMinigame1Field* field);
    void setPayout(cQelPayoutMinigame1* payout) { mpPayout = payout; }
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void setUI(cQelMinigame1UI* ui) { mpUI = ui; }
    void setNotice(uQelMinigame1Notice* notice) { mpNotice = notice; }
    void setStation(s32 station, s32 unitIndex) {
        mStation = station;
        mUnitIndex = unitIndex;
    }

    // What the field asks of the characters; the reaction and the nod
    // hand on to the request named by the value.
    enum eRequest : s32 {
        REQUEST_STAND = 0,
        REQUEST_REACT = 1,
        REQUEST_JUMP = 2,
        REQUEST_NOD = 3,
        REQUEST_CHEER = 4,
        REQUEST_CHALLENGE_SCENE = 6,
        REQUEST_ALL_CLEAR_SCENE = 7,
        REQUEST_RETURN = 8,
        REQUEST_POSE = 9,
        REQUEST_NONE = 10,
    };
    // Tobin's motions that a request plays and follows up.
    enum eMotion : s32 {
        MOTION_CHEER = 0,
        MOTION_CHEER_END = 1,
        MOTION_STAND = 39,
        MOTION_NOD = 40,
        MOTION_POSE = 41,
        MOTION_JUMP = 45,
        MOTION_REACT = 75,
        MOTION_REACT_HOLD = 76,
    };
    // The scene of all four characters: walking in, showing, leaving.
    enum eScene : s32 {
        SCENE_NONE = 0,
        SCENE_WALK_IN = 2,
        SCENE_WAIT_TURN = 3,
        SCENE_WAIT = 4,
        SCENE_SHOWING = 5,
        SCENE_LEAVE = 6,
        SCENE_LEAVING = 7,
        SCENE_WALK_BACK = 8,
        SCENE_FINISHED = 9,
    };
    void requestMotion(s32 type, s32 value);
    // Background 0 (normal) or 1 (sky) shown, the other hidden.
    void showBackground(s32 index);
    s32 getBackground() const { return mBackground; }
    uModel* getBackgroundModel(s32 index) const;
    uQelModel* getCharacterModel(Character c) const;
    void showTobin();
    bool isFinished() const { return mState == SCENE_FINISHED; }
    bool isShowing() const { return mState == SCENE_SHOWING; }
    void goOn() { mGoOn = 1; }
    bool isMotionBusy() const { return mMotionBusy != 0; }
    s32 getState() const { return mState; }
    s32 getMotion(Character c) const { return mMotion[c]; }
    f32 getCharacterX(Character c) const { return mX[c]; }
    bool isCharacterShown(Character c) const { return mShown[c] != 0; }

    // ---- Forwarded to the field ----
    void startPlay(u32 stock);
    void applyDiceResult(s32 result);
    void prepareNextRoll();
    void markRollReady();
    bool isSettled();
    bool hasNoFreeBallPending() const;
    bool isTurnOver();
    void settleGame();

    static constexpr const char* kBackgroundPath[2] = {"st\\mini\\mini1\\mod\\bg\\mini1_BG",
                                                       "st\\mini\\mini1\\mod\\bg\\mini1_BGsky"};
    static constexpr const char* kModelPath[CHARACTERS][2] = {
        {"chr\\pc\\tobin\\mod\\tobin_m3", "chr\\pc\\tobin\\mot\\tobin_m3"},
        {"chr\\pc\\garvo\\mod\\garvo_m3", "chr\\pc\\garvo\\mot\\garvo_m3"},
        {"chr\\pc\\selka\\mod\\selka_m3", "chr\\pc\\selka\\mot\\selka_m3"},
        {"chr\\pc\\rumbo\\mod\\rumbo_m3", "chr\\pc\\rumbo\\mot\\rumbo_m3"}};
    // The motion of the characters' part track (eyes and the like) and the
    // ground they stand on.
    static constexpr u32 kPartMotion = 101;
    static constexpr f32 kFloorY = -182.0f;

protected:
    // Whether the character's motion has played to its end (no model or no
    // motion playing: at once).
    virtual bool isMotionEnd(Character c) const;

private:
    void createModels();
    // The characters' models take their places, turns and visibility.
    void placeModels();
    void play(Character c, s32 motion);
    void stepFollowUp();
    void stepScene();

    rGUI* mpLayouts[kLayouts] = {};
    cQelMinigame1Field* mpField = nullptr;
    s32 mState = SCENE_NONE;
    u8 mMotionBusy = 0;
    s32 mRequestType = REQUEST_STAND;
    s32 mRequestValue = 0;
    s32 mFrames = 0;
    f32 mProgress = 0.0f;
    s32 mStation = 0;
    s32 mUnitIndex = 0;
    cQelMiniGameSound* mpSound = nullptr;
    cQelPayoutMinigame1* mpPayout = nullptr;
    u8 mGoOn = 0;
    cQelMinigame1UI* mpUI = nullptr;
    uQelMinigame1Notice* mpNotice = nullptr;
    s32 mWaitFrames = 0;
    s32 mMotion[CHARACTERS] = {39, 39, 39, 39};
    f32 mX[CHARACTERS] = {-280.0f, 400.0f, -400.0f, 400.0f};
    f32 mAngle[CHARACTERS] = {};
    u8 mShown[CHARACTERS] = {};
    UnitLink mCharacterModels[CHARACTERS];
    UnitLink mBackgrounds[2];
    bool mPlaying[CHARACTERS] = {};
    s32 mBackground = 0;
};
