#pragma once
// Turns one die of the seat's dice stock into the short list of actions
// the player piece plays: throw a die of a kind and move that many squares,
// then possibly hit the block of the landing square or stop at a fortress
// passed on the way. The die's value is drawn here with the control's own
// generators; the block's medals come from the dice-game payout object. The
// list lives in the seat's four action words from the moment it is built,
// so a game created again replays what is left of it without a new roll.
// Frame thread only.

#include "engine/core/VxObject.h"

class cQelDataSatellite;
class cQelDiceCourse;
class cQelPayoutDicegame;
class VxRandom;

class cQelDiceActionControl : public VxObject {
    VX_DTI_DECLARE(cQelDiceActionControl)

public:
    enum eActionType : s32 {
        ACTION_NONE = 0,
        ACTION_MOVE_D6 = 1,
        ACTION_MOVE_D3 = 2,
        ACTION_MOVE_D456 = 3,
        ACTION_MOVE_D10 = 4,
        ACTION_BLOCK = 5,
        ACTION_FORTRESS = 6,
    };
    // Die kinds as the seat and the piece number them.
    enum eDiceKind : s32 { DICE_D6 = 0, DICE_D456 = 1, DICE_D10 = 2, DICE_D3 = 3, DICE_KINDS = 4 };
    static constexpr u32 kCommands = 4;
    static constexpr s32 kLastSquare = 99;
    static constexpr s32 kFortressMark = 0xff;

    struct sCommand {
        s32 eActionType = ACTION_NONE;
        s32 iParam[2] = {};
        // The seat word: type in bits 0-7, the parameters in bits 8-15 and
        // 16-23.
        u32 toWord() const;
        static sCommand fromWord(u32 word);
    };

    cQelDiceActionControl();
    ~cQelDiceActionControl() override;
    void registerProperties(VxPropertyList* list) override;

    void setup(s32 station, cQelPayoutDicegame* payout);
    void init();
    // The turn start of the frame.
    void update();

    void raiseSystemInstruction() { mSystemInstruction = 1; }
    bool isSystemInstruction() const { return mSystemInstruction != 0; }
    void setPlayerAccept(bool on) { mPlayerAccept = on ? 1 : 0; }
    bool isPlayerAccept() const { return mPlayerAccept != 0; }
    void setCourse(cQelDiceCourse* course) { mpCourse = course; }
    void setPosition(s32 square) { mPosition = square; }

    bool hasWaitingCommand() const;
    sCommand takeCommand();
    void commandDone() { mActionTaken = 0; }
    bool isCommandRunning() const { return mActionTaken != 0; }
    void finishTurn();

    bool isListActive() const { return mListFlag != 0; }
    bool hasStartupList() const { return mStartupList != 0; }
    const sCommand& getCommand(u32 i) const { return m_sActionList.mCommand[i < kCommands ? i : 0]; }
    s32 getRollStart() const { return mRollStart; }

    // Debug overrides of the die values (1-6, 1-3, 4-6, 1-10) and of the
    // block lottery.
    void setDebugDie(s32 kind, bool on, s32 value);
    void setDebugBlockKind(bool on, s32 kind) { mDebugBlockOn = on ? 1 : 0, mDebugBlockKind = kind; }
    void setDebugBlockMedals(bool on, s32 medals) { mDebugBlockMedalOn = on ? 1 : 0, mDebugBlockMedals = medals; }
    void setDebugTreasureMedals(bool on, s32 medals) {
        mDebugTreasureMedalOn = on ? 1 : 0, mDebugTreasureMedals = medals;
    }

    // Draws one value of the die kind (any other kind yields 1).
    s32 roll(s32 kind);
    // The index of the weight table entry that takes the 32-bit value.
    static u32 pickIndex(s32 kind, u32 value);
    // The move command type of a die kind.
    static s32 moveTypeOf(s32 kind);

    u32 getDrawCount(s32 kind) const { return kind >= 0 && kind < DICE_KINDS ? mDraws[kind] : 0; }
    u32 getResultCount(s32 kind, s32 value) const;
    u32 getBlockLotteryCount() const { return mBlockDraws; }
    u32 getBlockKindCount(s32 kind) const { return kind >= 0 && kind < 7 ? mBlockHist[kind] : 0; }

    // Replaces the generator of a die kind (tests); the control deletes it.
    void setGenerator(s32 kind, VxRandom* generator);

private:
    struct ActionList {
        sCommand mCommand[kCommands];
    };
    cQelDataSatellite* seat() const;
    void append(s32 type, s32 p0, s32 p1);
    void build(s32 kind, s32 steps);
    s32 fortressMedals() const;
    void readSeat();
    void writeSeat() const;

    s32 mStation = 0;
    u8 mInit = 0;
    u8 mListFlag = 0;
    u8 mActionTaken = 0;
    u8 mSystemInstruction = 0;
    u8 mPlayerAccept = 0;
    s32 mPosition = 0;
    s32 mRollStart = 0;
    u8 mStartupList = 0;
    ActionList m_sActionList;
    cQelDiceCourse* mpCourse = nullptr;
    cQelPayoutDicegame* mpPayout = nullptr;
    VxRandom* mpRandom[DICE_KINDS] = {};

    u8 mDebugDieOn[DICE_KINDS] = {};
    s32 mDebugDie[DICE_KINDS] = {1, 4, 1, 1};  // by kind: D1-6, D4-6, D1-10, D1-3
    u8 mDebugBlockOn = 0;
    s32 mDebugBlockKind = -1;
    u8 mDebugTreasureOn = 0;
    s32 mDebugTreasureKind = -1;
    u8 mDebugBlockMedalOn = 0;
    s32 mDebugBlockMedals = 0;
    u8 mDebugTreasureMedalOn = 0;
    s32 mDebugTreasureMedals = 0;

    u32 mDraws[DICE_KINDS] = {};
    u32 mBlockDraws = 0;
    u32 mTreasureDraws = 0;
    u32 mHistD6[6] = {};
    u32 mHistD3[3] = {};
    u32 mHistD456[3] = {};
    u32 mHistD10[10] = {};
    u32 mBlockHist[7] = {};
    u32 mTreasureHist[7] = {};
};
