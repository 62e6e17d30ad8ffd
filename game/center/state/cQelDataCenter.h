#pragma once
// The center's typed access to what it exchanges with the stations: the
// common block (sent to every satellite), the six station blocks (from the
// satellites) with the six station words (the answers), and the center data
// block (a cQelCenterRecord), the center's own record of every station's
// counters and state, from which the initial settings are built. Holds the
// command and answer protocol's center half. Frame thread only; no lock is
// taken.
//
// The center data block is reached through cQelCenterRecord's fields; it
// must be aligned as the record is (any allocation of its size is).

#include "engine/core/VxObject.h"
#include "game/center/records/cQelCenterRecord.h"

class cQelDataCenter : public VxObject {
    VX_DTI_DECLARE(cQelDataCenter)

public:
    static constexpr u32 kStations = 6;
    static constexpr u32 kCenterDataSize = sizeof(cQelCenterRecord);
    static constexpr u32 kTraces = 25;
    static constexpr u32 kHistoryEntries = 20;
    static constexpr u32 kPockets = 18;
    static constexpr u32 kTraceKeys = 21;

    // One station's block processing: the counters it took last, and the
    // blocks it works on.
    class cQelDataSatellite : public VxObject {
        VX_DTI_DECLARE(cQelDataSatellite)

    public:
        cQelDataSatellite() = default;
        cQelDataSatellite(u8* word, u8* block, u8* centerData);
        ~cQelDataSatellite() override = default;

        // Adds the counters' progress to the station's totals and mirrors
        // the station's fields (the station is the block's byte 0; a block
        // naming no station 0-5 changes nothing).
        void onStationBlock();
        // Word byte 5 = the active payout rate of the word's station.
        void refreshPayoutRate();
        // mLast back to a fresh station block's values.
        void resetLast();
        // The counters of the block (the station's first to this center)
        // become mLast, once: a center that starts again while its
        // satellites play on counts from where their counters stand, and
        // what they counted before is in its store already. The medals a
        // hopper paid of those the store held as waiting for it, which the
        // fall of the station's credit and waiting medals shows, are booked
        // as paid out with the block, and the medals and coins of a board
        // batch the store does not hold yet (takeUnstoredBatches) are
        // counted with it.
        void takeBase(const u8* block);
        // The newest medal and coin batches of the station's first block
        // that came after the store's last save are left out of mLast.
        void takeUnstoredBatches(u32 station, const u8* block);

        u8* mpWord = nullptr;
        u8* mpBlock = nullptr;
        u8 mLast[152] = {};
        u8* mpCenterData = nullptr;
        u8 mHaveBase = 0;
        // The station's trade-show requests for the emergency: the request
        // number of its last block, and the requests not yet taken.
        u16 mEmergencyLast = 0;
        u32 mEmergencyRequests = 0;
    };

    struct Trace {
        f32 mValueA;
        s32 mKeyA;
        u64 mTimeA;
        f32 mValueB;
        s32 mKeyB;
        u64 mTimeB;
        u32 mFrames;
    };

    // The blocks are shared with the link and owned by the caller; blocks
    // holds the six station blocks (152 bytes each), words the six words.
    cQelDataCenter(u8* centerData, u8* common, u8* blocks, u8* words);
    // Its own center data and common blocks, no station objects.
    cQelDataCenter();
    ~cQelDataCenter() override;

    u8* getCenterData() const { return mpCenterData; }
    u8* getCommon() const { return mpCommon; }
    cQelDataSatellite* getStation(u32 s) const { return s < kStations ? mpStation[s] : nullptr; }

    // ---- Commands ----
    void setCommandAll(u8 code);
    void resetCommands();
    void clearHistory();
    void setCommandAll09();
    void setCommandAll0E();
    void setCommandAll16();
    void setCommand18(u32 s);
    void setCommand19(u32 s);
    void setCommandAll0B();
    // A value of 15 is the empty marker: no entry is written for it.
    void appendHistoryAndSet0C(u8 v);
    void appendHistoryAndSet42(u8 v);
    // Each a no-op unless every command byte is 0x01.
    void startNormalGame();
    void startBossBattle();
    void startEmergency();
    void startLuckyChallenge(u32 kind);
    void startJackpotChallenge();
    void startPremiumGame();
    void startGame(u8 type, const bool present[6]);
    void startGameAll(u8 type);
    u8 getCommand(u32 s) const { return s < kStations ? mpCommon[2 + s] : 0; }
    u8 getHistory(u32 i) const;

    // ---- Answers and station state ----
    bool isStationState(u32 s, u8 code) const;
    // The state byte station s answered with last (0 out of range).
    u8 getStationState(u32 s) const;
    bool testBlockFlags(u32 s, u16 mask) const;
    bool isStationBusy(u32 s) const;
    bool isPresent(u32 s) const { return s < kStations && (mpCommon[1] >> s & 1) != 0; }
    u32 getReservedAmount(u32 s) const;
    s32 getReservedKind(u32 s) const;
    bool hasReservedEntry(u32 s) const;
    void stepHandshake(u32 s);
    bool isHandshakePending(u32 s) const { return s < kStations && mHandshakePending[s] != 0; }
    void clearHandshakePending(u32 s) {
        if (s < kStations) mHandshakePending[s] = 0;
    }
    // The premium game's prizes in station s's word: the tiers of its coins
    // and the number of its chests (each 8 bits, wrapping).
    void addPremiumCoins(u32 s, u32 tier);
    void addPremiumChest(u32 s);
    void setStationMark(u32 s, u8 v) {
        if (s < kStations) mStationMark[s] = v;
    }
    // Station block s arrived: its station object's processing.
    void onStationBlock(u32 s);
    // One of the stations' trade-show requests for the emergency sea battle
    // (blk::kEmergencyRequest) not taken yet: true once per request.
    bool takeEmergencyRequest();
    // The station's first block to this center gives its counters' base
    // (cQelDataSatellite::takeBase); a station out of range is ignored.
    void takeCounterBase(u32 s, const u8* block);
    // The station block's fields: the goal flag (block flags bit 2, false
    // while the station is busy), the premiere bit (bit 3), the ball count
    // (byte 3), the error the station asks to cancel, the link counter, the
    // unit bets (i = 0-2), the boss bet and the emergency's final bet.
    bool getGoalFlag(u32 s) const;
    bool getPremiereBit(u32 s) const;
    u8 getStationBallCount(u32 s) const;
    u16 getErrorCancel(u32 s) const;
    u32 getLinkCounter(u32 s) const;
    u16 getUnitBet(u32 s, u32 i) const;
    u16 getBossBet(u32 s) const;
    u8 getFinalBet(u32 s) const;
    // A JP wait stake above 0 on a station that is not busy.
    bool hasJpWaitStake(u32 s) const;
    // Lucky bets (targets 0-3) above 0, on a station in the current game
    // only.
    bool hasAnyLuckyBet(u32 s) const;
    bool hasLuckyBet(u32 s, u32 i) const;
    // The lucky value while hasAnyLuckyBet, else 0.
    u16 getLuckyValue(u32 s) const;

    // ---- Station words ----
    // The station's emergency win (word byte 4, wrapping).
    void addEmergencyWin(u32 s, u8 n);
    u8 getEmergencyWin(u32 s) const;
    void setWordErrorCode(u32 s, u16 v);

    // ---- Common block flags ----
    void setCommonFlag2(bool on) { setFlag(1u << 2, on); }
    // Bit 3: the boss defeated (boss battle) or the event succeeded
    // (emergency). Bit 6: the maintenance reset that ends the program.
    void setModeSucceeded(bool on) { setFlag(1u << 3, on); }
    void raiseCommonFlag5() { setFlag(1u << 5, true); }
    void raiseMaintenanceReset() { setFlag(1u << 6, true); }
    void clearMaintenanceReset() { setFlag(1u << 6, false); }
    void stepCommonPhase();
    void finishCommonPhase();
    u16 getFlags() const;
    void setCommonErrorCode(u16 v);
    // The common block's values the stations show: the seconds the bet timer
    // shows, the boss's hit points, the test answer of the center's test
    // pages, the jackpot challenge's pockets (its remaining count), balls and
    // added balls, the seconds left of a timed phase and the start countdown.
    void setBetTimeShown(u8 v) { mpCommon[10] = v; }
    void setBossHitPoints(u8 v) { mpCommon[28] = v; }
    void setTestAnswer(u8 v) { mpCommon[32] = v; }
    void setJackpotPockets(u8 v) { mpCommon[34] = v; }
    void setJackpotBalls(u8 v) { mpCommon[35] = v; }
    void setJackpotAddedBalls(u8 v) { mpCommon[36] = v; }
    void setSecondsLeft(u8 v) { mpCommon[37] = v; }
    void setCountdown(u8 v) { mpCommon[38] = v; }
    // The four 4-bit counts of the u16 at 30 (bits 4-7, 0-3, 8-11, 12-15).
    void setCenterCount0(u32 v) { setCount(4, v); }
    void setCenterCount1(u32 v) { setCount(0, v); }
    void setCenterCount2(u32 v) { setCount(8, v); }
    void setCenterCount3(u32 v) { setCount(12, v); }
    u32 getCenterCount0() const { return getCount(4); }
    u32 getCenterCount1() const { return getCount(0); }
    u32 getCenterCount2() const { return getCount(8); }
    u32 getCenterCount3() const { return getCount(12); }
    // Common flag bit 3 (setModeSucceeded).
    bool isModeSucceeded() const { return (getFlags() & (1u << 3)) != 0; }

    // ---- Center data ----
    void pushPendingEvent(u32 kind, const u8 flags[6]);
    void popPendingEvent();
    bool isPendingEvent() const;
    // The emergency's life (the record's setup byte).
    u8 getSetupByte() const;
    void setSetupByte(u8 v);
    u32 getPendingKind() const;
    u8 getPendingStationFlag(u32 s) const;
    u32 getPocketValue(u32 i) const;
    void setPocketValue(u32 i, u32 v);
    u32 getPrevPocketValue(u32 i) const;
    void setPrevPocketValue(u32 i, u32 v);
    void savePocketValues();
    u8 getTodayBetTime() const;
    // The eco mode of the settings the game flow copied last.
    u8 getEcoMode() const;
    // The communication state of the center boards on COM1 and COM2.
    void setBoardStateCom1(u8 v);
    void setBoardStateCom2(u8 v);
    // The three center pocket units' records (i = 0-2; others are ignored):
    // motor output, upper and lower sensor, upper and lower count.
    void setUnitState(u32 i, u8 v);
    void setUnitFlagA(u32 i, u8 v);
    void setUnitFlagB(u32 i, u8 v);
    void setUnitCountA(u32 i, u32 v);
    void setUnitCountB(u32 i, u32 v);
    // Ball counts outside 3-20 count nothing.
    void countRound(bool hit);
    void countBallRound(u32 b, bool hit);
    void addResult(bool win, u32 amount);
    void applyPayoutRates();
    void logEvent(u32 kind);
    void logRunning() { logEvent(5); }
    // The newest event slot, -1 for none.
    s32 newestEvent() const;
    // The center test byte (block byte 0x2F) of the station holding the
    // lottery machine's right; 0 when none or no station 0-5 is named.
    u8 getRightHolderByte() const;
    void raiseMaxValue(u32 v) {
        if (v > mMaxValue) mMaxValue = v;
    }
    void traceStart(s32 key, f32 value);
    void traceEnd(s32 key, f32 value);
    // The initial settings' common part and station s's half into the
    // 236-byte message (the medal batch its credit includes as the seat's
    // batch code); refreshes the station's word byte 5.
    void packInitialSettings(u32 s, u8* out);
    // The day change: histories shift, day 0 starts at now (seconds since
    // 1970).
    void newDay(s64 now);
    static s64 dayOf(s64 t) { return (t + 21600) / 86400; }

    u8 mHandshakePending[kStations] = {};
    // A station's shot handshake: its block's bit 0 (a shot) is answered by
    // the word's bit 0 until it drops; once the shot is taken, the word's
    // bit 1 until the block's bit 1 answers it, then until that drops.
    enum class Handshake : u32 { Idle, WaitShotReleased, WaitTaken, WaitAnswered, WaitAnswerReleased };
    Handshake mHandshakeState[kStations] = {};
    u8 mStationMark[kStations] = {};
    u32 mMaxValue = 0;
    u8 mTraceOn = 0;
    Trace mTrace[kTraces] = {};
    u32 mTraceFrame = 0;

private:
    void setFlag(u32 mask, bool on);
    void setCount(u32 shift, u32 v);
    u32 getCount(u32 shift) const;
    cQelCenterRecord& record() const;
    // The station's word and block, null for a station outside 0-5 or
    // without blocks.
    u8* wordOf(u32 s) const { return s < kStations && mpWords ? word(s) : nullptr; }
    const u8* blockOf(u32 s) const { return s < kStations && mpBlocks ? block(s) : nullptr; }
    void appendHistory(u8 v);
    u8 setAllIfReady(u8 code);
    bool allCommands(u8 code) const;
    void freeTraces();
    // Every word's premium counts and handshake bits cleared.
    void clearPremiumWords();
    u8* word(u32 s) const { return mpWords + 8 * s; }
    u8* block(u32 s) const { return mpBlocks + 152 * s; }

    u8* mpCenterData = nullptr;
    u8* mpCommon = nullptr;
    u8* mpBlocks = nullptr;
    u8* mpWords = nullptr;
    cQelDataSatellite* mpStation[kStations] = {};
    bool mOwnsBlocks = false;
};
