#pragma once
// The payout-rate control of one seat: per game kind the committed bet and
// win totals, the amounts not yet committed, a target rate, the actual rate
// measured against it and a correction factor. Each frame it routes the
// pending amounts, takes history at the target rate away in units of 100
// medals bet, commits what is left to the station's difference record, and
// recomputes rates and factors. Frame thread only.

#include "engine/core/VxObject.h"

// What the rate control reads and writes of its seat: the seat data and the
// station's payout records.
class cQelPayoutSeatLink {
public:
    virtual ~cQelPayoutSeatLink() = default;
    // The station's payout-rate percentage (byte 5 of the station word).
    virtual u32 getRatePercent(u32 seat) = 0;
    // The station's correction period ("config_payout_st%d").
    virtual u32 getPeriod(u32 seat) = 0;
    // The station's committed totals from its control record: overall, and
    // per minigame 1-6.
    virtual void getTotals(u32 seat, u32* bet, u32* win, u32* minigameBet, u32* minigameWin) = 0;
    virtual void addDifference(u32 seat, s32 bet, s32 win) = 0;
    // kind: the minigame's game kind, 6-11.
    virtual void addMinigameDifference(u32 seat, u32 kind, s32 bet, s32 win) = 0;
};

class cQelPayoutManagedData : public VxObject {
    VX_DTI_DECLARE(cQelPayoutManagedData)

public:
    // The game kinds of the payout records, as they are stored.
    enum class eKind : u32 {
        Overall = 0,
        BossBattle = 1,
        Emergency = 2,
        LuckyChallenge = 3,
        JpChallenge = 4,
        Premium = 5,
        Minigame1 = 6,
        Minigame2 = 7,
        Minigame3 = 8,
        Minigame4 = 9,
        Minigame5 = 10,
        Minigame6 = 11,
        Chance7 = 12,
        Dicegame = 13,
        Premiergame = 14,
        BossBet = 16,
    };
    static constexpr u32 kKinds = 17;
    static constexpr u32 kNoKind = 17;
    static constexpr u32 kFirstMinigame = 6;
    static constexpr u32 kLastMinigame = 11;

    struct Entry {
        u32 mWin = 0;
        u32 mBet = 0;
        f32 mActual = 0.0f;
        u32 mTarget = 0;
        f32 mFactor = 0.0f;
        u8 mClean = 1;
        // May fall below zero (wrapping) in the decay; committed as negative.
        u32 mPendingBet = 0;
        u32 mPendingWin = 0;
    };

    cQelPayoutManagedData() = default;
    cQelPayoutManagedData(u32 seat, cQelPayoutSeatLink* link) : mSeat(seat), mpLink(link) {}
    ~cQelPayoutManagedData() override = default;

    // A new rate discards the seat's history; false (nothing changed) for
    // the current rate.
    bool setRate(u32 percent);
    void addPending(u32 kind, u32 win, u32 bet);
    bool spreadToMinigames(u32 kind, u32 win, u32 bet);
    // The rate from the seat data, then the kind's factor.
    void bindGame(u32 kind);
    void updateFactor(u32 kind);
    void updateRate(u32 kind);
    void step();
    // Kinds 1-5 report the overall factor.
    f32 getFactor(u32 kind) const;
    f32 getRateFraction(u32 kind) const;
    f32 getActualRate(u32 kind) const { return kind < kKinds ? mEntry[kind].mActual : 0.0f; }

    void requestReload() { mReload = 1; }
    bool isReloadRequested() const { return mReload != 0; }
    u32 getSeat() const { return mSeat; }
    u32 getRate() const { return mRate; }
    u32 getPeriod() const { return mPeriod; }
    void setPeriod(u32 period) { mPeriod = period; }
    const Entry& getEntry(u32 kind) const { return mEntry[kind < kKinds ? kind : 0]; }
    Entry& entry(u32 kind) { return mEntry[kind < kKinds ? kind : 0]; }
    u32 getRotation() const { return mRotation; }

private:
    void route(u32 kind);
    void decay(Entry& e);
    void commit(u32 kind);

    u32 mSeat = 0;
    cQelPayoutSeatLink* mpLink = nullptr;
    u32 mRate = 0;
    u32 mPeriod = 5000;
    Entry mEntry[kKinds];
    u8 mReload = 0;
    u32 mRotation = kFirstMinigame;
};
