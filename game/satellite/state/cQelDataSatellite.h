#pragma once
// The live state of one seat: credit, medals for the hopper, stakes, dice,
// jackpot gauge and rights, phase and link flags, and the values of the game
// now being played. Most of it lives in the seat's station block, which the
// link sends to the center; the seat also reads its station word, the common
// block and the PC's settings block. Every operation that changes the credit,
// the stakes, the gauge, the rights or the dice takes the seat's own
// re-entrant lock.

#include "engine/core/VxObject.h"
#include "game/common/cQelSeatWins.h"
#include "platform/sys/Mutex.h"

class cQelDataSatellite : public VxObject, public cQelSeatWins {
    VX_DTI_DECLARE(cQelDataSatellite)

public:
    static constexpr u32 kMaxDisplay = 999999;
    static constexpr u32 kLuckyBetLimit = 1000;

    enum eReveal : u32 {
        REVEAL_MINIGAME,
        REVEAL_COUNTUP,
        REVEAL_PREMIUM,
        REVEAL_JP,
        REVEAL_BOSS_BATTLE,
        REVEAL_PREMIERE,
        REVEAL_LUCKY,
        REVEAL_COUNT
    };

    // The four blocks are owned by the caller; the second constructor
    // allocates them itself.
    cQelDataSatellite(u32 station, u8* settings, u8* common, u8* word, u8* block);
    cQelDataSatellite();
    ~cQelDataSatellite() override;

    u32 getStation() const { return mStation; }
    u8* getStationBlock() { return mpBlock; }
    u8* getStationWord() { return mpWord; }

    // Credit, payout and coins.
    u32 getCredit() const;
    u32 getPayoutPending() const;
    // What the seat's wins have added to its credit, all told (the station
    // block's total win, which rises with the credit).
    u32 getTotalWin() const;
    u32 getCreditRoom() const;
    void addCredit(u32 amount);
    // Medals from the medal selector: medals in and credit; nothing while
    // the seat's test mode runs (link flag 4).
    void addMedals(u32 amount);
    // The same whatever the test flag: medals that passed the selector in
    // play and that the board reports once the test mode has opened (the
    // mechanics interface tells them apart).
    void addMedalsOfPlay(u32 amount);
    void addServiceCredit(u32 amount);
    // Medals won on the board game: into the credit and the win total, with
    // the credit's count-up.
    void addBoardWin(u32 amount);
    bool addCoins(u32 n);
    u32 getExchangeValue(u32 n) const;
    // The counted cash entries (at most n) lent as credit, or bought as
    // premiere entries into its stake; both return the medals they are worth.
    u32 exchangeCoins(u32 n);
    u32 exchangeCoinsForPremiere(u32 n);
    u8 getCoinsPending() const;
    bool startPayout();
    // Moves at most `most` medals of the credit into the payout pending,
    // so that the pending is what the hopper is to pay (the rest stays
    // credit); false while a win is still being revealed.
    bool startPayout(u32 most);
    void payOut(u32 n);
    void returnPending();
    u32 getPendingPayout() const;
    bool clearCreditToPaid();
    void testClearCredit();
    u32 getMinigameReveal() const;
    u32 getRevealAmount(eReveal source) const { return mReveal[source]; }
    u32 getRevealTotal() const;
    void revealMinigameWin() { reveal(REVEAL_MINIGAME); }
    // The jackpot challenge's pending win, and the premium game's, added to
    // the win count-up.
    void commitPendingCount() { reveal(REVEAL_JP); }
    void commitPendingCountB() { reveal(REVEAL_PREMIUM); }
    void revealBossBattleWin() { reveal(REVEAL_BOSS_BATTLE); }
    void revealPremiereWin() { reveal(REVEAL_PREMIERE); }
    void revealLuckyWin() { reveal(REVEAL_LUCKY); }
    // One frame of the win count-down (the credit's count-up shown on the
    // win counter), and its value now.
    void tickWinCountDown();
    u32 getWinCountDown() const { return mReveal[REVEAL_COUNTUP]; }
    u32 getCountUpStep() const { return mCountUpStep; }
    u32 getCountUpDelay() const { return mCountUpDelay; }

    // Bets.
    bool addUnitBet(u32 unit, u32 amount);
    bool placeUnitExtraBet(u32 unit, u32 amount);
    u32 placeBossBet(u32 amount);
    u16 placeLuckyBet(u32 target, u32 amount);
    // The emergency game's attacks and the jackpot wait's bet, from the
    // free credit; refused whole when the room or the stake's byte is short.
    bool placeFinalBet(u32 amount);
    bool joinJpWait(u32 amount);
    // The stakes held in the block: the unit bets and extra bets (units
    // 0-2), the boss bet, the premiere stake, the lucky bets (targets 0-3),
    // the JP wait stake and the emergency's final bet.
    u16 getUnitBet(u32 unit) const;
    u16 getUnitExtraBet(u32 unit) const;
    u16 getBossBet() const;
    u16 getPremiereStake() const;
    u16 getLuckyBet(u32 target) const;
    u8 getJpWaitStake() const;
    u8 getFinalBet() const;
    u16 getUnitCountC(u32 unit) const;
    void setUnitCountC(u32 unit, u16 value);
    u16 getUnitCountD(u32 unit) const;
    void setUnitCountD(u32 unit, u16 value);
    u16 getShownUnitBet(u32 unit) const { return unit < 3 ? mShownUnitBet[unit] : 0; }
    u32 getTotalStock() const;
    // Every stake of the seat back to its credit; the medals given back.
    u32 returnStockToCredit();
    // The seat's cash entries (the coins counted and not yet exchanged), and
    // whether they are meant for the premiere game.
    u32 getPremiereEntryCount() const { return getCoinsPending(); }
    bool isPremiereEntryPending() const { return mPremiereEntryPending != 0; }
    void setPremiereEntryPending(bool on) { mPremiereEntryPending = on ? 1 : 0; }
    void takeFirstCount();
    u32 getFirstCount() const;
    void resetFirstCount();
    u16 getBetValue(u32 unit) const { return unit < 3 ? mUnit[unit].lastBet : 0; }
    u16 getUnitLargeWin(u32 unit) const { return unit < 3 ? mUnit[unit].largeWin : 0; }
    void clearUnitLargeWin(u32 unit);
    void clearUnitLastBet(u32 unit);
    u16 getBetStep() const { return mBetStep; }
    // The next bet step; returns it.
    u16 advanceBetStep();
    void resetBetStep();

    // Game settlement.
    void settleBossBattle(bool held, u32 amount);
    void settleEmergency(u32 amount);
    void settleJpChallenge(u32 result, u32 amount);
    void settleJpWait(u32 result);
    void settleBossBet(u32 amount);
    void settleLucky(u32 amount);
    void settleMinigame(u32 unit, u32 win, u32 dice, u32 extra);
    void settlePremiere(u32 amount);
    void settlePremium(u32 amount, u32 dice);
    void resetGames();

    // Jackpot gauge and JP lottery rights.
    void addGaugeLevel(u32 n) override;
    s32 getJpGaugeRank() const;
    u32 getJpGaugeValue() const;
    void suppressGauge();
    void clearSuppressedGauge();
    bool isJpGaugeHeld() const { return mGaugeSuppressed != 0; }
    bool isJpGaugeNotice() const { return mGaugeChanged != 0; }
    void clearJpGaugeNotice() { mGaugeChanged = 0; }
    u32 testSetGauge(u32 value);
    u32 testClearGauge();
    void holdRightA() override;
    void holdRightB() override;
    void releaseHeldRightA() override;
    void releaseHeldRightB() override;
    bool testGiveRight();
    void registerRight(s32 rank, u32 value, u32 source);
    void acceptReservedEntry();
    void consumeRight();
    void takeReservedUse();
    bool hasReservedEntry() const { return isSet(mLocalRight[0]); }
    bool hasCurrentRight() const { return isSet(mCurrentRight); }
    bool isReservedUsed() const { return mRightInPlay != 0; }
    bool isReservedAddedNotice() const { return mNewRight != 0; }
    void clearReservedAddedNotice() { mNewRight = 0; }
    s32 getReservedKind(u32 i) const { return i < 2 ? mLocalRight[i].rank : -1; }
    u32 getReservedValue(u32 i) const { return i < 2 ? mLocalRight[i].value : 0; }
    s32 getHeldJpRank() const { return mCurrentRight.rank; }
    u32 getHeldJpValue() const { return mCurrentRight.value; }
    u32 getBlockRight(u32 i) const;

    // Dice.
    void addDice();
    void addDie() override;
    void testAddDice();
    void takeShownDice(u32 n);
    s32 beginDiceUse();
    void finishDiceUse();
    void releaseShownDie();
    void releaseDice(u32 n) override;
    void releaseExtraDice() override;
    void releaseGetDice() override;
    void releasePremiumDie() override;
    u32 getDiceToShow() const;
    u32 getDiceInFlight() const;
    u32 isAtDiceShown(u32 n) const { return n >= mDiceShown ? 0xFFFFFFFFu : 0; }
    u8 getDiceShown() const { return mDiceShown; }
    s8 getHeldDie() const { return mHeldDie; }
    u8 getSeatFlagByte() const { return mDieShownFlag; }
    u8 getDiceStock() const;
    // All ones when the dice stock is at most the value, else 0.
    u32 isDiceStockAtMost(u32 value) const { return getDiceStock() <= value ? 0xFFFFFFFFu : 0; }
    u32 testGetDiceStock() const;

    // Phases, flags and the entry handshake.
    // The station phase byte; phases 3, 4 and 5 also zero the phase parameter.
    void setStationPhase(u32 code);
    // The jackpot phase: the entry flags of the state byte (bits 0 and 1)
    // cleared and the entry handshake back to idle.
    void setPhaseJackpot();
    void setStationSubValue(u32 value);
    bool isCenterPhase(u32 code) const;
    bool isCenterPhaseBoss() const { return isCenterPhase(11) || isCenterPhase(12); }
    bool isCenterPhaseNumbered() const;
    // The station's center code, and whether it is the code (code 12 also
    // needs the complete ball history).
    u8 getCenterCode() const;
    bool isCenterCode(u32 code) const { return code == 12 ? isCenterPhaseNumbered() : isCenterPhase(code); }
    // The center's value for the phase parameter (the common block's ball count).
    u8 getPhaseParameterSource() const;
    // Station phase 24; the per-unit results of the round cleared.
    void clearUnitResults();
    // Bit 3 of the block's state byte: the seat's premiere game is on.
    bool getPremiereBit() const;
    void setPremiereBit(bool on);
    bool testLinkFlag(u32 mask) const;
    void setLinkFlag(u32 mask, bool on);
    bool requestPremiumJump(u32 amount);
    // The handshake of an entry with the center: block flag 0 until the
    // word's bit 0 accepts it, block flag 1 from its bit 1 until that drops.
    enum class EntryState : u8 { Idle, WaitAccepted, WaitConfirmed, WaitReleased };
    bool isRequestPending() const { return mEntryState != EntryState::Idle; }
    EntryState getEntryState() const { return mEntryState; }
    void stepRequestHandshake();
    void setSeatFlag();
    void setSeatRequest();
    u8 getSeatFlag() const { return mGoalFlag; }
    bool getSeatStateFlag() const;
    void markSeatFlag();
    // Clears the seat state flag and raises the seat flag.
    void clearSeatStateFlag();
    void latchSeatFlag();
    void releaseSeatFlag();
    bool getLatchFlag() const { return mGoalLatch != 0; }
    // The latched seat flag has not been taken by its boss battle yet.
    bool isLatchPending() const { return mGoalPending != 0; }
    void clearLatchedSeatFlag();
    u8 getCombinedFlag() const { return mCombinedFlag; }
    void setCombinedFlag() { mCombinedFlag = 1; }
    void useExtraBoard();
    void endBonus();
    u32 getExtraBoardCount() const;
    void startBonusSeatFlag();
    void setPremiereFlag(bool on);

    // Board, units and center values.
    bool getDiceFlag(u32 n) const;
    void setDiceFlag(u32 n, bool on);
    u32 getActionWord(u32 i) const;
    void setActionWord(u32 i, u32 value);
    // The square of the seat's piece on the dice board (0-99, 99 the goal).
    u8 getBoardPosition() const;
    void setBoardPosition(u8 v);
    // The trade-show request for the center's emergency sea battle: one
    // more in the block's request number (blk::kEmergencyRequest).
    void requestEmergency();
    u16 getEmergencyRequests() const;
    u32 getUnitKind(u32 unit) const { return unit < 3 ? mUnitKind[unit] : 0; }
    void setUnitKind(u32 unit, u32 kind) {
        if (unit < 3) mUnitKind[unit] = kind;
    }
    // The kind a slot had before the station gave it another one.
    u32 getReturnKind(u32 unit) const { return unit < 3 ? mReturnKind[unit] : 0; }
    void setReturnKind(u32 unit, u32 kind) {
        if (unit < 3) mReturnKind[unit] = kind;
    }
    u32 getSlotGameKind(u32 unit) const { return unit < 3 ? mMinigameKind[unit] : 0; }
    void setLoadedKind(u32 unit, u32 kind) {
        if (unit < 3) mMinigameKind[unit] = kind;
    }
    u32 getUnitValue(u32 unit) const { return unit < 3 ? mUnitValue[unit] : 0; }
    void setUnitValue(u32 unit, u32 v) {
        if (unit < 3) mUnitValue[unit] = v;
    }
    u32 getUnitTag(u32 unit) const { return unit < 3 ? mUnitTag[unit] : 0; }
    void setUnitTag(u32 unit, u32 v) {
        if (unit < 3) mUnitTag[unit] = v;
    }
    u32 getUnitWin(u32 unit) const { return unit < 3 ? mUnit[unit].win : 0; }
    u32 getUnitDice(u32 unit) const { return unit < 3 ? mUnit[unit].dice : 0; }
    u32 getUnitExtra(u32 unit) const { return unit < 3 ? mUnit[unit].extra : 0; }
    u8 getUnitWinFlag(u32 unit) const { return unit < 3 ? mUnit[unit].winFlag : 0; }
    u8 getUnitBetFlag(u32 unit) const { return unit < 3 ? mUnit[unit].betFlag : 0; }
    u32 getBossBetWin() const { return mBossBetWin; }
    u8 getBossBetFlag() const { return mBossBetFlag; }
    u32 getInspectionCount(u32 kind) const { return kind < 8 ? mInspection[kind] : 0; }
    void countInspection(u32 kind) {
        if (kind < 8) ++mInspection[kind];
    }
    void clearInspectionCounts();
    // The seat's count of each of the eight pockets, cleared with the game
    // reset; a pocket outside 0-7 is not counted.
    void countPocket(u32 pocket);
    u32 getPocketCount(u32 pocket) const;
    // The fortress pool: the stored value until the fortress is prepared,
    // then the sum of the three game units' stakes of the station block.
    void prepareFortress();
    u32 getFortressPool() const;
    // The squares the seat's piece has left to the goal, as the board game
    // wrote them.
    u32 getMapValue() const { return mMapValue; }
    void setMapValue(u32 v) { mMapValue = v; }
    u8 getDiceMoveFlag() const { return mDiceMoveFlag; }
    void setDiceMoveFlag(u8 v) { mDiceMoveFlag = v; }
    // The die face the board game shows while the dice-move flag is set.
    u32 getDieFace() const { return mDiceMoveValue; }
    void setDiceRemaining(u32 v) { mDiceMoveValue = v; }
    void setLinkCounter(u32 v);
    void setLuckyShortValue(u16 v);
    // The center test channel: the command byte of the station block, and
    // the center's answer (the code while it runs, the code plus 100 once done).
    void setTestCommand(u8 v);
    void setSeatShortValue(u16 index);
    void setErrorCancel(u16 index);
    u16 getWordError() const;
    u8 getPremiumJumpWin() const;
    u8 getPremiumChestCount() const;
    u8 getEmergencyWin() const;
    u8 getMinigamePayoutValue() const;
    s8 getCenterModeByte() const;
    bool testCenterStateBit(u32 n) const;
    // The center's history count (1 + the first empty entry at command 0x0B).
    u8 getHistoryCount() const;
    // The boss's remaining hit points (byte 28 of the common block).
    u8 getBossHitPoints() const;
    u32 getBossMaxHitPoints() const { return 24; }
    u32 getCenterCount0() const;
    u32 getCenterCount1() const;
    u32 getCenterCount2() const;
    u32 getCenterCount3() const;
    // Common flag bit 3: the boss defeated (boss battle) or the event
    // succeeded (emergency).
    bool isModeSucceeded() const;
    u8 getTestAnswer() const;
    // The center's countdown 3, 2, 1, 0 (emergency and premium starts), the
    // seconds left of the timed phase (emergency attack, premium game), and
    // the jackpot challenge's added balls, pockets (its remaining count) and
    // balls.
    u8 getCountdown() const;
    u8 getSecondsLeft() const;
    u8 getJackpotAddedBalls() const;
    u8 getJackpotPockets() const;
    u8 getJackpotBalls() const;
    bool isCommonCycleOdd() const;
    u32 getLuckyKind() const;

    // The payout-rate totals of this seat's station in the payout control
    // group; nothing (0) while the program has no record node.
    void addPayoutDifference(s32 bet, s32 win);
    // Game kinds 6-11 are minigames 1-6; other kinds are ignored.
    void addPayoutMinigameDifference(u32 kind, s32 bet, s32 win);
    u32 getPayoutTotalBet() const;
    u32 getPayoutTotalWin() const;
    u32 getPayoutMinigameBet(u32 minigame) const;
    u32 getPayoutMinigameWin(u32 minigame) const;

    // Restores the seat from its record in a tag-8 message. A message
    // shorter than kInitialSettingsSize is refused and changes nothing.
    bool decodeSeatMessage(const u8* message, u32 size);
    // Whether the center's settings have restored the seat, and the medal
    // batch number the restored credit includes (qelLink::kBatchUnknown when
    // the center knows none).
    bool isRestored() const { return mRestored != 0; }
    u32 getRestoredMedalBatch() const { return mRestoredMedalBatch; }
    // Of the restored credit, the medals the center's store held as waiting
    // for the hopper (0 when it held none).
    u32 getRestoredPending() const { return mRestoredPending; }
    // The common block's say that the center's store holds the seat's
    // credit and medals waiting for the hopper as they are now.
    bool isPayoutStored() const;
    // The number of the last medal batch the credit includes, sent with the
    // station block.
    void setMedalBatch(u32 batch);
    u32 getMedalBatch() const;
    // The medal batch number the center's backup store holds with the
    // station's credit, as the last station word message gave it.
    u32 getStoredMedalBatch() const { return mStoredMedalBatch; }
    void setStoredMedalBatch(u32 batch) { mStoredMedalBatch = batch; }
    // The same for coin batches: the number the restored coins include, the
    // number of the last batch the coins in and coins pending include (its
    // code goes with the station block), and the number the center's store
    // holds with them, as the last common block gave it.
    u32 getRestoredCoinBatch() const { return mRestoredCoinBatch; }
    void setCoinBatch(u32 batch);
    u32 getCoinBatch() const { return mCoinBatch; }
    u32 getStoredCoinBatch() const;

    // The game types of the last-game message (its byte 0, low nibble),
    // stored in the game log.
    enum LastGameType : u32 {
        kLastNormal = 1,
        kLastBoss = 2,
        kLastPremiumChance = 3,
        kLastJackpot = 4,
        kLastPremiumGame = 5,
        kLastLucky1 = 6,
        kLastNormalEmergency = 7,
        kLastAdvertise = 8,
        kLastBetTime = 9,
        kLastLucky2 = 10,
    };
    // Packs the game's result into the 20-byte last-game message, hands it
    // to the game log and clears the accumulators. out may be null.
    void packMessage(u32 type, u32 status, u8* out = nullptr);

    // The last-game accumulators (read by tests and the test mode).
    struct LastGame {
        u8 bossBattleWin;
        u8 unitDice[3];
        u32 unitWin[3];
        u16 unitBet[3];
        u16 bossBet;
        u32 bossBetWin;
        u16 premiereStake;
        u32 premiereWin;
        u8 jpWaitJoined;
        u8 jpWaitResult;
        s32 jpRank;
        u32 jpStake;
        u32 jpWin;
        u8 jpResult;
        u32 premiumWin;
        u8 premiumDice;
        u16 luckyBet;
        u32 luckyWin;
        u8 finalBet;
        u8 finalWin;
    };
    LastGame& lastGame() { return mLast; }

private:
    struct Right {
        s32 rank;
        u32 value;
    };
    struct UnitResult {
        u8 winFlag, betFlag;
        u32 win, dice, extra;
        u16 lastBet, largeWin;
    };

    static bool isSet(const Right& r) { return r.rank != -1 && r.value > 0; }
    // A block entry is empty when its rank field is 15 and its value 0,
    // whatever its source field says.
    static bool isEmptyEntry(u32 e) { return ((e >> 20) & 15) == 15 && (e & 0xFFFFF) == 0; }
    static Right emptyRight() { return Right{-1, 0}; }
    void init();
    void clearLastGame();
    void reveal(eReveal source);
    void startCountUp(u32 amount);
    u32 gaugeLimit() const;
    u16 maxBet() const;
    u16 defaultBetStep() const;
    static s32 rankOf(u32 value);
    void recomputeRank();
    void releaseSourceRights(u32 source);
    void boardStep();
    void win(u32 amount, eReveal source);

    u8 b8(u32 off) const { return mpBlock[off]; }
    u16 b16(u32 off) const;
    u32 b32(u32 off) const;
    void setB8(u32 off, u32 v) { mpBlock[off] = static_cast<u8>(v); }
    void setB16(u32 off, u32 v);
    void setB32(u32 off, u32 v);
    void setBlockFlag(u32 bit, bool on);

    u8* mpSettings = nullptr;
    u8* mpCommon = nullptr;
    u8* mpWord = nullptr;
    u8* mpBlock = nullptr;
    bool mOwnsBlocks = false;
    u32 mStation = 0;
    s8 mHeldDie = -1;
    u8 mDiceGainedA = 0;
    u8 mDiceGainedB = 0;
    EntryState mEntryState = EntryState::Idle;
    u8 mDiceShown = 0;
    u8 mDieShownFlag = 0;
    u32 mReveal[REVEAL_COUNT] = {};
    u32 mCountUpStep = 0;
    u32 mCountUpDelay = 0;
    u8 mGaugeChanged = 0;
    u16 mShownUnitBet[3] = {};
    u16 mBetStep = 0;
    s32 mGaugeRank = -1;
    u32 mUnitKind[3] = {4, 3, 2};
    u32 mReturnKind[3] = {4, 3, 2};
    u8 mPremiereEntryPending = 0;
    u8 mGaugeSuppressed = 0;
    u8 mGoalFlag = 0;
    u8 mGoalRequest = 0;
    u8 mGoalLatch = 0;
    u8 mGoalPending = 0;
    Right mLocalRight[2] = {{-1, 0}, {-1, 0}};
    u8 mNewRight = 0;
    u8 mRightInPlay = 0;
    Right mHeldRightA = {-1, 0};
    Right mHeldRightB = {-1, 0};
    Right mCurrentRight = {-1, 0};
    UnitResult mUnit[3] = {};
    u8 mBossBetFlag = 0;
    u8 mBossBetWinFlag = 0;
    u32 mBossBetWin = 0;
    u32 mDiceJpWait = 0;
    u32 mDicePremium = 0;
    u32 mDicePremiere = 0;
    u32 mMapValue = 0;
    u8 mDiceMoveFlag = 0;
    u32 mDiceMoveValue = 0;
    u32 mInspection[8] = {};
    u32 mPocketCount[8] = {};
    u32 mFortressStored = 0;
    u8 mFortressLive = 0;
    u32 mUnitValue[3] = {};
    u32 mUnitTag[3] = {};
    u32 mMinigameKind[3] = {};
    u8 mPremiereFlag = 0;
    u8 mPremiereShown = 0;
    u32 mPremiereCoins = 0;
    u32 mFirstCountSum = 0;
    u8 mFirstCountFlag = 0;
    u8 mCombinedFlag = 0;
    u8 mFlagB = 0;
    u8 mRestored = 0;
    u32 mRestoredMedalBatch = 0xFFFFFFFFu;
    u32 mRestoredPending = 0;
    u32 mStoredMedalBatch = 0xFFFFFFFFu;
    u32 mRestoredCoinBatch = 0xFFFFFFFFu;
    u32 mCoinBatch = 0xFFFFFFFFu;
    LastGame mLast = {};
    platform::RecursiveMutex mLock;
};
