#pragma once
// The game settings: the cabinet's maximum bet and jackpot maximum, and the
// pages of the per-station bet units, the easy play mode and the weekday bet
// times, all in the game configuration record.

#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestSettingGame : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingGame)

public:
    static constexpr u32 kJackpots[] = {5000,  10000, 20000, 30000, 40000,  50000,
                                        60000, 70000, 80000, 90000, 100000, 500000};

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The list, or the maximum bet or the jackpot maximum being set;
    // getPageState reports the number.
    enum class eState : s32 { List = 0, MaxBet = 1, Jackpot = 2 };
    s32 getPageState() const { return static_cast<s32>(mState); }
    s32 getMaxBetSet() const { return mMaxBetSet; }
    s32 getJackpotSet() const { return mJackpotSet; }

private:
    eState mState = eState::List;
    s32 mMaxBetNow = 0;
    s32 mMaxBetSet = 0;
    s32 mJackpotNow = 0;
    s32 mJackpotSet = 0;
};

// Entry 0 is the ALL row, entries 1 to 6 the stations.
class uQelTestSettingBeginnerMode : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingBeginnerMode)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The list, or one entry being set; getPageState reports the number.
    enum class eState : s32 { List = 0, Edit = 1 };
    s32 getPageState() const { return static_cast<s32>(mState); }
    u8 getNow(u32 i) const { return i < 7 ? mNow[i] : 0; }
    u8 getSet(u32 i) const { return i < 7 ? mSet[i] : 0; }

private:
    void readNow();

    eState mState = eState::List;
    u8 mNow[7] = {};
    u8 mSet[7] = {};
};

class uQelTestSettingBetEntry : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingBetEntry)

public:
    enum eKind : u32 { KIND_ENTRY, KIND_UNIT, KIND_WIN_UP, KIND_CHALLENGE, KIND_COUNT };
    static constexpr u32 kEntryBets[] = {5, 10, 20, 50};
    static constexpr u32 kUnits[] = {1, 5, 10, 20, 30};

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The list, or one kind's value being set; getPageState reports the
    // number.
    enum class eState : s32 { List = 0, EditEntry = 1, EditUnit = 2, EditWinUp = 3, EditChallenge = 4 };
    s32 getPageState() const { return static_cast<s32>(mState); }
    s32 getNow(u32 kind, u32 group) const { return kind < KIND_COUNT && group < 7 ? mNow[kind][group] : 0; }
    s32 getSet(u32 kind, u32 group) const { return kind < KIND_COUNT && group < 7 ? mSet[kind][group] : 0; }
    // The kind and group of a cursor row (1 to 28).
    static u32 kindOf(s32 cursor);
    static u32 groupOf(s32 cursor) { return static_cast<u32>((cursor - 1) / 4); }

private:
    void readNow();

    eState mState = eState::List;
    s32 mNow[KIND_COUNT][7] = {};
    s32 mSet[KIND_COUNT][7] = {};
};

// Entry 0 is the every-day row, entries 1 to 7 Monday to Sunday.
class uQelTestSettingBetTime : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingBetTime)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The list, or one day's time being set; getPageState reports the
    // number.
    enum class eState : s32 { List = 0, Edit = 1 };
    s32 getPageState() const { return static_cast<s32>(mState); }
    s32 getNow(u32 i) const { return i < 8 ? mNow[i] : 0; }
    s32 getSet(u32 i) const { return i < 8 ? mSet[i] : 0; }
    // The record day (0 Sunday) of an entry 1 to 7.
    static u32 dayOf(u32 entry) { return entry % 7; }

private:
    void readNow();

    eState mState = eState::List;
    s32 mNow[8] = {};
    s32 mSet[8] = {};
};
