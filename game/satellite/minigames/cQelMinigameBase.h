#pragma once
// The base of the game objects of a station's three game slots (the
// minigames, the premiere game and the selection): the slot's unit index,
// the result value of a roll that the unit control hands over, and the
// flag word the game and its unit control share. Requests come through the
// mode handshake of the base (requestStep / resetStep). Frame thread only.

#include "game/satellite/seat/cQelGameBaseSatellite.h"

class cQelMinigameBase : public cQelGameBaseSatellite {
    VX_DTI_DECLARE(cQelMinigameBase)

public:
    // The steps the unit control posts (requestStep) and a game reads as its
    // state number; the premiere game's three balls take consecutive steps.
    enum Step : s32 {
        STEP_NONE = 0,
        STEP_GAME_START = 1,
        STEP_BET_TIME = 2,
        STEP_PLAY_WITH_BET = 4,
        STEP_PLAY_WITHOUT_BET = 5,
        STEP_BALL = 7,
        STEP_POCKET = 8,
        STEP_NEXT_ROUND = 11,
        // Posted by no control; a game ends it at once.
        STEP_END_AT_ONCE = 14,
        STEP_PLAY_OVER = 16,
        STEP_COUNT_WIN = 17,
        STEP_SHOW_WIN = 18,
        STEP_CLOSE = 19,
        STEP_LATE = 20,
        STEP_PREMIERE_START = 24,
        STEP_PREMIERE_BALL_1 = 26,
        STEP_PREMIERE_BALL_2 = 27,
        STEP_PREMIERE_BALL_3 = 28,
        STEP_PREMIERE_RESULT = 29,
    };

    // Bits of the flag word.
    static constexpr u32 FLAG_BET_CLOSED = 0x1;
    static constexpr u32 FLAG_RESULT_ACCEPTED = 0x2;
    static constexpr u32 FLAG_RESULT_APPLIED = 0x4;
    static constexpr u32 FLAG_NEXT_READY = 0x8;
    static constexpr u32 FLAG_BIT4 = 0x10;
    static constexpr u32 FLAG_LAST_ROLL = 0x80;
    static constexpr u32 FLAG_CHANGE_REQUESTED = 0x100;
    static constexpr u32 FLAG_INITIAL = 0x1000;
    static constexpr u32 FLAG_REPLACED = 0x2000;
    static constexpr u32 FLAG_CHANGE_PRESSED = 0x8000;
    static constexpr u32 FLAG_BET_SHOWN = 0x10000;
    static constexpr u32 FLAG_CHANGE_CLOSED = 0x20000;

    cQelMinigameBase(s32 station, s32 unitIndex)
        : cQelGameBaseSatellite(station), mUnitIndex(unitIndex), mFlags(FLAG_INITIAL), mResult(-1) {}
    ~cQelMinigameBase() override = default;

    // Kills the game's scene units before it is deleted.
    virtual void release() {}
    void end() override { release(); }
    // No more play: update returns at once from then on.
    virtual void requestFinish() {}
    virtual void cancelFinish() {}
    // A game of rounds that ended before its last round (the unit control
    // then skips to the result).
    virtual bool isGameOver() const { return false; }

    s32 getUnitIndex() const { return mUnitIndex; }
    s32 getResult() const { return mResult; }
    void setResult(s32 value) { mResult = value; }
    void clearResult() { mResult = -1; }
    u32 getFlags() const { return mFlags; }

    void setBetClosed() { set(FLAG_BET_CLOSED, true); }
    bool isBetClosed() const { return test(FLAG_BET_CLOSED); }
    void clearBetClosed() { set(FLAG_BET_CLOSED | FLAG_BIT4, false); }
    void setResultAccepted() { set(FLAG_RESULT_ACCEPTED, true); }
    bool isResultAccepted() const { return test(FLAG_RESULT_ACCEPTED); }
    void setResultApplied() { set(FLAG_RESULT_APPLIED, true); }
    bool isResultApplied() const { return test(FLAG_RESULT_APPLIED); }
    void setNextReady() { set(FLAG_NEXT_READY, true); }
    bool isNextReady() const { return test(FLAG_NEXT_READY); }
    void clearStepFlags() { set(FLAG_RESULT_ACCEPTED | FLAG_RESULT_APPLIED | FLAG_NEXT_READY, false); }
    void setLastRoll(bool on) { set(FLAG_LAST_ROLL, on); }
    bool isLastRoll() const { return test(FLAG_LAST_ROLL); }
    void setChangeRequested() { set(FLAG_CHANGE_REQUESTED, true); }
    bool isChangeRequested() const { return test(FLAG_CHANGE_REQUESTED); }
    void setReplaced() { set(FLAG_REPLACED, true); }
    bool isReplaced() const { return test(FLAG_REPLACED); }
    void setChangePressed(bool on) { set(FLAG_CHANGE_PRESSED, on); }
    bool isChangePressed() const { return test(FLAG_CHANGE_PRESSED); }
    void setBetShown() { set(FLAG_BET_SHOWN, true); }
    bool isBetShown() const { return test(FLAG_BET_SHOWN); }
    void setChangeClosed() { set(FLAG_CHANGE_CLOSED, true); }
    bool isChangeClosed() const { return test(FLAG_CHANGE_CLOSED); }

protected:
    s32 mUnitIndex;
    u32 mFlags;
    s32 mResult;

private:
    bool test(u32 bits) const { return (mFlags & bits) != 0; }
    void set(u32 bits, bool on) { mFlags = on ? (mFlags | bits) : (mFlags & ~bits); }
};
