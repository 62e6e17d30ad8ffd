#pragma once
// What the six minigames' payout objects share: the point value from the
// table's base and deduction, a win multiplier drawn once per game and
// scaled by the seat's correction factor, and the bonus dice that the
// chosen event table places on up to eight slots as the game's count
// advances. Each minigame's own draws build on it. Frame thread only.

#include "game/satellite/records/cQelPayoutBase.h"

class rQelPayoutMinigame;

class cQelPayoutMinigame : public cQelPayoutBase {
    VX_DTI_DECLARE(cQelPayoutMinigame)

public:
    static constexpr u32 kSlots = 8;
    static constexpr u32 kEvents = 33;

    // A slot is empty or holds a placed die (the numbers are kept).
    enum eSlotState : s32 { SLOT_EMPTY = -1, SLOT_PLACED = 0 };
    struct Slot {
        s32 mValue = 0;
        s32 mState = SLOT_EMPTY;
    };
    struct Event {
        s32 mSlot = 0;
        f32 mPlace = 0.0f;
        s32 mDice = 0;
        f32 mAppear = 0.0f;
    };

    cQelPayoutMinigame() = default;
    ~cQelPayoutMinigame() override = default;

    // Binds the station and draws the multiplier from the station's
    // settings and its payout table (read through the resource manager; a
    // table it cannot supply ends the program).
    void setup(s32 station, s32 parameter);
    // The same with the station's settings given: the special setting, the
    // multiplier threshold (bet) and the payout tendency.
    void setupWith(s32 station, s32 parameter, const rQelPayoutMinigame& table, bool special, u32 threshold,
                   u32 tendency);

    void start() override;
    void step() override {}
    bool judge() override { return true; }
    void end() override;
    const char* getClassName() const override { return getDTI()->getName(); }
    // The columns every minigame logs (base and deduction, the achievement,
    // the dice), then the class's own (writeOwnLogHeader/Columns).
    void writeLogHeader(VxStream* stream) final;
    void writeLogColumns(VxStream* stream) final;

    // truncation of ((rate fraction - deduction) x bet / base x normaliser x
    // x + 0.5).
    s32 pointValue(u32 bet, f32 x) const;
    // The dice events for the steps previous+1 to count; the appear count.
    s32 placeDice(s32 count, s32 previous, bool special);

    // The path of the class's payout table and the base's scale for a
    // station with the special setting (1: not scaled).
    virtual const char* getTablePath() const = 0;
    // The resource class of the table (its file's extension); null where
    // the class reads none.
    virtual const VxDTI* getTableClass() const { return nullptr; }
    // The odds the game's odds table shows for a line (0 where the class
    // has no table of them).
    virtual s32 getTableValue(u32 index) const {
        (void)index;
        return 0;
    }
    // The value the game's cockpit shows on its payout counter.
    virtual s32 getCounterValue() const { return 0; }
    virtual f64 getSpecialScale() const { return 1.0; }
    // The achievement win and its two counts, as the log shows them.
    virtual s32 getAchievementWin() const { return getCounterValue(); }
    virtual s32 getAchievementCount() const { return 0; }
    virtual s32 getAchievementCount2() const { return 0; }

    // Dice the game has placed on its field (cards, columns, spots, tiles).
    s32 mDicePlaced = 0;
    Slot mSlot[kSlots];
    // The slots that hold a die, counted after each placement.
    s32 mSlotsSet = 0;
    s32 mAppearCount = 0;
    s32 mThreshold = 0;
    Event mEvent[kEvents];
    s32 mTendency = 0;
    s32 mNextEvent = 0;
    s32 mEventsTried = 0;
    u8 mMultiplierReached = 0;
    s32 mDrawnKind = 1;
    f32 mNormaliser = 1.0f;
    s32 mMultiplierThreshold = 0;
    f32 mP[8] = {};  // p1 to p7 at 1 to 7
    f32 mBase = 0.0f;
    f32 mDeduction = 0.0f;
    f32 mFactor = 1.0f;
    s32 mDiceAppeared = 0;
    s32 mDiceAcquired = 0;
    u8 mSpecial = 0;  // the station's special setting at set-up

protected:
    // The class's own values of its table, after the common ones.
    virtual void readTable(const rQelPayoutMinigame& table) { (void)table; }
    // The class's own log columns, after the common ones.
    virtual void writeOwnLogHeader(VxStream* stream) { (void)stream; }
    virtual void writeOwnLogColumns(VxStream* stream) { (void)stream; }
    // Writes the text as it stands, and the values each as ",%d".
    static void logText(VxStream* stream, const char* text);
    static void logValues(VxStream* stream, const s32* values, u32 count);
    template <class T, u32 N>
    static void logValues(VxStream* stream, const T (&values)[N]) {
        s32 v[N];
        for (u32 i = 0; i < N; ++i) v[i] = static_cast<s32>(values[i]);
        logValues(stream, v, N);
    }

private:
    void recomputeP1();
};
