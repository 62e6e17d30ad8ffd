#pragma once
// Minigame 6, the balloons, as the game object of a station's unit slot.
// Four characters stand in four lanes under a row of 30 drifting balloons
// and a stack of up to three balloons each. Each roll sends the named
// character (or all four) up; the balloons it touches pop and count, and
// what they hold sends further characters up, fills the fever gauge (five
// stocks start a fever time with a field of 128 balloons), bursts every
// balloon on the screen or adds dice. The game's count of balloons pays by
// the payout object's table; 500 balloons over several games give the
// special bonus. Frame thread only.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigameBase.h"

class cQelDataSatellite;
class cQelMiniGameSound;
class cQelMinigame6UI;
class cQelPayoutMinigame6;
class rEffectList;
class rScheduler;
class uScheduler;
class uQelMinigame6Balloon;
class uQelMinigame6Character;
class uQelMinigame6Notice;

class cQelMinigame6 : public cQelMinigameBase {
    VX_DTI_DECLARE(cQelMinigame6)

public:
    static constexpr s32 kLanes = 4;
    static constexpr s32 kRow = 30;
    static constexpr s32 kStack = 12;
    static constexpr s32 kFeverColumns = 32;
    static constexpr s32 kFever = 128;
    static constexpr s32 kIcons = 20;
    static constexpr f32 kLaneWidth = 40.0f;
    static constexpr f32 kDiceEdge = 170.0f;
    static constexpr f32 kStackHeight[3] = {80.0f, 60.0f, 40.0f};

    cQelMinigame6(s32 station, s32 unitIndex);
    // The factory's entry: a new game, or null (the slot stays without a
    // game) when its payout table or its screens are missing.
    static cQelGameBaseSatellite* create(s32 station, s32 unitIndex);
    ~cQelMinigame6() override;
    cQelMinigame6(const cQelMinigame6&) = delete;
    cQelMinigame6& operator=(const cQelMinigame6&) = delete;

    bool init() override;
    void update() override;
    void release() override;
    void requestFinish() override;
    void cancelFinish() override;

    cQelPayoutMinigame6* getPayout() const { return mpPayout; }
    cQelMinigame6UI* getUI() const { return mpUI; }
    uQelMinigame6Notice* getNotice() const;
    uQelMinigame6Character* getCharacter(s32 lane) const;
    uQelMinigame6Balloon* getRowBalloon(s32 i) const;
    uQelMinigame6Balloon* getStackBalloon(s32 lane, s32 row) const;
    uQelMinigame6Balloon* getFeverBalloon(s32 column, s32 row) const;

    // The field (the tests drive it too).
    // The balloon codes of the field's rows and fever columns, as the
    // payout object and the data draw them.
    enum BalloonCode : s32 {
        CODE_PLAIN = 0,
        CODE_GOLD = 1,
        CODE_CHARA = 2,
        CODE_FEVER = 3,
        CODE_RAINBOW = 4,
        CODE_MYSTRO = 5,
        // A rainbow or, by the payout's share, a barbo balloon.
        CODE_RAINBOW_OR_BARBO = 6,
        CODE_BARBO = 10,
        CODE_DICE = 20,
    };
    uQelMinigame6Balloon* createBalloon(s32 code);
    void buildRowCodes();
    void buildFeverCodes();
    void buildRowBalloons();
    void buildStacks();
    void buildFeverField();
    void killFeverField();
    void clearStacks();
    bool insertDiceBalloon();
    bool insertFeverDiceBalloon();
    s32 findBestLane() const;
    void swapLanes(s32 a, s32 b);
    void markRowBalloons();
    void rerollFeverBalloons();
    // Puts a balloon of the code in a place (replacing what is there).
    void putRowBalloon(s32 i, s32 code);
    void putStackBalloon(s32 lane, s32 row, s32 code);
    bool popBalloon(uQelMinigame6Balloon* balloon, s32 lane, bool burst);
    void jumpLane(s32 lane);
    // A scheduler unit on timeline index (0 day sky, 1 night sky, 2 cloud,
    // 3 lane effect), looping or played once, run one step at once; its
    // models stand at the position. Null when nothing could be added.
    uScheduler* createScheduler(s32 index, bool loop, const VxVector4& position);
    static const char* const kSchedulerPath[4];
    enum Timeline : s32 { TIMELINE_DAY = 0, TIMELINE_NIGHT = 1, TIMELINE_CLOUD = 2, TIMELINE_LANE = 3 };
    uScheduler* getSky() const;
    cUnit* getCloud(s32 i) const {
        return i >= 0 && i < kLanes ? mClouds[i].get()
            : i == kLanes           ? mCloudLeft.get()
            : i == kLanes + 1       ? mCloudRight.get()
                                    : nullptr;
    }
    cUnit* getLaneEffect(s32 lane) const { return lane >= 0 && lane < kLanes ? mLaneEffects[lane].get() : nullptr; }

    // State (read by the tests).
    s32 mLastState = STEP_NONE;
    s32 mLaneCharacter[kLanes] = {0, 1, 2, 3};
    s32 mRowCodes[kRow] = {};
    s32 mFeverCodes[kFeverColumns] = {};
    s32 mIconCount = 0;
    // A roll: the jumps and their pops counted, the win, the bonus, the
    // fever's start and end behind a wipe.
    enum class RollStep : s32 {
        JUMP = 0,
        WAIT_POPS = 1,
        ADD_POPS = 2,
        PAY = 3,
        BONUS = 4,
        AFTER_WIN = 5,
        FEVER_COVERED = 6,
        FEVER_UNCOVERED = 7,
        FEVER_END_BANNER = 8,
        FEVER_END_COVERED = 9,
        FEVER_END_UNCOVERED = 10,
        FINISH = 11,
    };
    RollStep mRollStep = RollStep::JUMP;
    // The sub-step of a request: every request begins at kStepBegin; the dice
    // insertion takes the dice at its first number, drops them at the next,
    // then holds the frames from kStepHold up to kStepDone (a frame count, so
    // these stay numbers).
    static constexpr s32 kStepBegin = 0;
    static constexpr s32 kStepHold = 70;
    static constexpr s32 kStepDone = 100;
    s32 mStep = kStepBegin;
    s32 mRollPops = 0;
    s32 mGamePops = 0;
    s32 mRollResult = -1;
    bool mFever = false;
    bool mFeverEnd = false;
    bool mLaneUsed[kLanes] = {};
    s32 mPopupCount = 0;
    s32 mFeverStock = 0;
    s32 mBadMarks = 0;
    s32 mGoodMarks = 0;
    s32 mDiceToInsert = 0;
    s32 mDicePopped = 0;
    f32 mFeverSpeed = 0.75f;

protected:
    virtual cQelPayoutMinigame6* createPayout();
    virtual cQelDataSatellite* getSeat() const;
    virtual void playCue(s32 cue);
    virtual void playCommon(s32 id);

private:
    void enterRequest(s32 request);
    void runRequest(s32 request);
    void stepDiceInsertion(s32 next);
    void stepNextRoll();
    void startRoll();
    void stepRoll();
    void stepRollPops(uQelMinigame6Notice* notice);
    void stepRollWin(uQelMinigame6Notice* notice);
    void stepRollFeverEnd(uQelMinigame6Notice* notice);
    void stepSelection();
    void updateField();
    void updateFeverField();
    void updateIcons();
    void launchIcon(uQelMinigame6Balloon* balloon, s32 lane, bool burst, s32 draw);
    void replaceRowDice(s32 i);
    void replaceFeverDice(s32 column);
    bool hits(const uQelMinigame6Character& c, const uQelMinigame6Balloon& b) const;
    void placeBalloon(UnitLink& link, uQelMinigame6Balloon* balloon, const VxVector4& at, u32 line);
    void markBalloon(uQelMinigame6Balloon* balloon);
    s32 laneOfCharacter(s32 number) const;
    void allCharacters(void (*what)(uQelMinigame6Character&));

    bool mFinished = false;
    cQelMinigame6UI* mpUI = nullptr;
    cQelMiniGameSound* mpSound = nullptr;
    UnitLink mNotice;
    cQelPayoutMinigame6* mpPayout = nullptr;
    UnitLink mCamera;
    UnitLink mLight;
    UnitLink mCharacters[kLanes];
    UnitLink mRowBalloons[kRow];
    UnitLink mStackBalloons[kStack];
    UnitLink mFeverBalloons[kFever];
    UnitLink mIcons[kIcons];
    UnitLink mWipe;
    UnitLink mBonusEffect;
    rEffectList* mEffectLists[10] = {};
    rScheduler* mpSchedulers[4] = {};
    UnitLink mSky;
    UnitLink mClouds[kLanes];
    UnitLink mCloudLeft;
    UnitLink mCloudRight;
    UnitLink mLaneEffects[kLanes];
};
