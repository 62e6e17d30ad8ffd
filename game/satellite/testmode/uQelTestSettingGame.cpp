/*
 * Four settings pages that edit one shared game configuration record; the first also opens the
 * other three by name. Each page keeps the current values (mNow, or the Now members) beside the
 * ones being edited (mSet, or the Set members): ENTER writes the edited value to the record and
 * CANCEL restores the current one. The three sub-pages reread the record at the start of every
 * updatePage, so their NOW column follows it, while the first page reads it only in initPage.
 * Values picked from a fixed list are held as table indexes and converted when drawn or written.
 * With no record, fallback values are shown and ENTER writes nothing.
 */
#include "game/satellite/testmode/uQelTestSettingGame.h"

#include <cstdio>

#include "game/common/cQelSharedMemoryGroups.h"
#include "game/satellite/testmode/cQelTestServices.h"

VX_DTI_DEFINE(uQelTestSettingGame, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestSettingBeginnerMode, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestSettingBetEntry, uQelTestMenuBase, 0);
VX_DTI_DEFINE(uQelTestSettingBetTime, uQelTestMenuBase, 0);

namespace {

// Searches count entries from first and returns the position relative to first, not to the table.
// With kUnits, first 2 and count 3, the value 20 gives 1. A value that is not found gives 0, so a
// jackpot maximum missing from kJackpots shows as 5000.
template <size_t N>
s32 indexOf(const u32 (&table)[N], u32 value, u32 first = 0, u32 count = N) {
    for (u32 i = 0; i < count && first + i < N; ++i)
        if (table[first + i] == value) return static_cast<s32>(i);
    return 0;
}

// The printed width of a value from 0 to 999999, used to underline just the digits of a
// right-aligned number.
s32 digits(s32 v) { return v >= 100000 ? 6 : (v >= 10000 ? 5 : (v >= 1000 ? 4 : (v >= 100 ? 3 : (v >= 10 ? 2 : 1)))); }

// Both names are three characters wide so that one overwrites the other fully; the blank in front
// of ON is why its underline starts one column later.
const char* testSettingGameOnOff(s32 v) { return v ? " ON" : "OFF"; }

// ---- Tables ----

constexpr cQelTestItemDef kGameItems[] = {{7, 6, "RETURN"},
                                          {7, 11, "MAX BET"},
                                          {7, 13, "JP MAX COUNT"},
                                          {7, 16, "BET UNIT SETTING"},
                                          {7, 18, "EASY PLAY MODE SETTING"},
                                          {7, 20, "BET TIME SETTING"}};
struct GameTable {
    cQelTestItem mRows[7];
    GameTable() { uQelTestMenuBase::buildItems(mRows, kGameItems, 6); }
};
const GameTable kGame;

struct BeginnerTable {
    cQelTestItem mRows[9];
    BeginnerTable() {
        mRows[0].set(7, 6, "RETURN");
        mRows[1].set(7, 10, "ALL SATELLITE EASY PLAY MODE");
        for (s32 n = 1; n <= 6; ++n) {
            char text[40];
            std::snprintf(text, sizeof text, "SATELLITE%d EASY PLAY MODE", n);
            mRows[1 + n].set(7, 14 + 2 * n, text);
        }
        mRows[8] = cQelTestItem{};
    }
};
const BeginnerTable kBeginner;

// Seven groups of four rows: rows 1 to 4 for all stations, then 4n + 1 to 4n + 4 for station n.
// kindOf and groupOf depend on this layout and on the order entry, unit, win up, challenge inside
// a group.
struct BetEntryTable {
    cQelTestItem mRows[30];
    BetEntryTable() {
        mRows[0].set(7, 6, "RETURN");
        mRows[1].set(7, 9, "ALL SATELLITE ENTRY BET");
        mRows[2].set(7, 10, "              BET UNIT");
        mRows[3].set(7, 11, "              BET FOR WIN UP");
        mRows[4].set(7, 12, "              CHALLENGE MODE");
        for (s32 n = 1; n <= 6; ++n) {
            char text[40];
            std::snprintf(text, sizeof text, "SATELLITE%d ENTRY BET", n);
            mRows[4 * n + 1].set(7, 11 + 4 * n, text);
            mRows[4 * n + 2].set(7, 12 + 4 * n, "           BET UNIT");
            mRows[4 * n + 3].set(7, 13 + 4 * n, "           BET FOR WIN UP");
            mRows[4 * n + 4].set(7, 14 + 4 * n, "           CHALLENGE MODE");
        }
        mRows[29] = cQelTestItem{};
    }
};
const BetEntryTable kBetEntry;

constexpr cQelTestItemDef kBetTimeItems[] = {
    {7, 6, "RETURN"},         {7, 10, "BET TIME(EVERY DAY)"}, {7, 16, "BET TIME(MON)"},
    {7, 18, "BET TIME(TUE)"}, {7, 20, "BET TIME(WED)"},       {7, 22, "BET TIME(THU)"},
    {7, 24, "BET TIME(FRI)"}, {7, 26, "BET TIME(SAT)"},       {7, 28, "BET TIME(SUN)"}};
// Row 1 sets every day and rows 2 to 8 are Monday to Sunday, so the cursor minus 1 is the entry
// index that dayOf takes.
struct BetTimeTable {
    cQelTestItem mRows[10];
    BetTimeTable() { uQelTestMenuBase::buildItems(mRows, kBetTimeItems, 9); }
};
const BetTimeTable kBetTime;

}  // namespace

// ---- Game ----

void uQelTestSettingGame::initPage() {
    cQelSharedMemoryConfigGame* g = services().getConfigGame();
    mMaxBetNow = mMaxBetSet = g ? static_cast<s32>(g->getMaxBet()) : 1000;
    // The jackpot maximum is kept as an index into kJackpots; 11 is the last entry, 500000, which
    // is also the default shown on the page.
    mJackpotNow = mJackpotSet = g ? indexOf(kJackpots, g->getJackpotMax()) : 11;
    setBackground(1);
}

void uQelTestSettingGame::drawPage() {
    drawHeader("[GAME SETTING]");
    mItemCount = drawItems(kGame.mRows, mCursor, 0, 1, false);
    drawText(32, 9, "NOW       SET   ( DEFAULT)");
    drawTextColor(31, 11, kWhite, "%4d             (   %4d )", mMaxBetNow, 1000);
    drawTextColor(29, 13, kWhite, "%6u             ( %d )", kJackpots[mJackpotNow], 500000);
    if (mState == eState::MaxBet) {
        drawTextColor(37, 11, kWhite, "->  %4d", mMaxBetSet);
        // The number is right-aligned and ends at column 44, so the underline starts at 45 minus
        // its width: 42 for 500, 41 for 1000.
        underline(45 - digits(mMaxBetSet), 12, digits(mMaxBetSet));
    } else if (mState == eState::Jackpot) {
        const s32 v = static_cast<s32>(kJackpots[mJackpotSet]);
        drawTextColor(37, 13, kWhite, "->%6d", v);
        underline(45 - digits(v), 14, digits(v));
    }
}

void uQelTestSettingGame::updatePage() {
    if (mState == eState::List) {
        // In the order of list rows 3 to 5. The names are plain strings, so the compiler does not
        // notice when a page class is renamed.
        static const char* const kPages[] = {"uQelTestSettingBetEntry", "uQelTestSettingBeginnerMode",
                                             "uQelTestSettingBetTime"};
        const s32 row = listInput(kGame.mRows, -1);
        if (row >= 1 && row <= 2)
            mState = row == 1 ? eState::MaxBet : eState::Jackpot;
        else if (row >= 3)
            openNamedPage(kPages[row - 3]);
        return;
    }
    cQelSharedMemoryConfigGame* g = services().getConfigGame();
    if (mState == eState::MaxBet) {
        // The empty branch is deliberate: in a pass where stepInput returns true, CANCEL and ENTER
        // are not looked at.
        if (stepInput(&mMaxBetSet, 100, 1000, 100)) {
        } else if (isCancel(true)) {
            mMaxBetSet = mMaxBetNow;
            mState = eState::List;
        } else if (isEnter(true)) {
            mMaxBetNow = mMaxBetSet;
            if (g) g->setMaxBet(static_cast<u16>(mMaxBetNow));
            mState = eState::List;
        }
        return;
    }
    // drawPage and the ENTER branch use mJackpotSet on kJackpots without a check, so it must stay
    // between 0 and 11; a longer or shorter table needs a new limit here.
    if (stepInput(&mJackpotSet, 1, 11, 0)) {
    } else if (isCancel(true)) {
        mJackpotSet = mJackpotNow;
        mState = eState::List;
    } else if (isEnter(true)) {
        mJackpotNow = mJackpotSet;
        if (g) g->setJackpotMax(kJackpots[mJackpotNow]);
        mState = eState::List;
    }
}

// ---- Easy play mode ----

void uQelTestSettingBeginnerMode::readNow() {
    cQelSharedMemoryConfigGame* g = services().getConfigGame();
    // The ALL entry has no value in the record. It restarts at the default ON in every pass, so
    // editing it begins at ON even after ALL was last set to OFF.
    mNow[0] = 1;
    for (u32 s = 0; s < 6; ++s) mNow[s + 1] = g && g->getBeginner(s) ? 1 : 0;
}

void uQelTestSettingBeginnerMode::initPage() {
    readNow();
    for (u32 i = 0; i < 7; ++i) mSet[i] = mNow[i];
    setBackground(1);
}

void uQelTestSettingBeginnerMode::drawPage() {
    drawHeader("[EASY PLAY MODE SETTING]");
    mItemCount = drawItems(kBeginner.mRows, mCursor, 0, 1, false);
    drawText(39, 8, "SET    (DEFAULT)");
    drawText(46, 10, "(  ON   )");
    drawText(39, 14, "NOW      SET   (DEFAULT)");
    for (u32 s = 1; s <= 6; ++s)
        drawTextColor(39, 14 + 2 * static_cast<s32>(s), kWhite, "%s            ( %s   )", testSettingGameOnOff(mNow[s]),
                      " ON");
    if (mState != eState::Edit) return;
    const u32 i = static_cast<u32>(mCursor - 1);
    if (i == 0) {
        drawTextColor(39, 10, kWhite, "%s", testSettingGameOnOff(mSet[0]));
        if (mSet[0])
            underline(40, 11, 2);
        else
            underline(39, 11, 3);
    } else {
        drawTextColor(44, 2 * mCursor + 12, kWhite, "->  %s", testSettingGameOnOff(mSet[i]));
        if (mSet[i])
            underline(49, 2 * mCursor + 13, 2);
        else
            underline(48, 2 * mCursor + 13, 3);
    }
}

void uQelTestSettingBeginnerMode::updatePage() {
    // Runs during an edit too, so CANCEL returns to what the record holds now rather than to the
    // value from when the edit began.
    readNow();
    if (mState == eState::List) {
        if (listInput(kBeginner.mRows, 1) > 0) {
            mSet[mCursor - 1] = mNow[mCursor - 1];
            mState = eState::Edit;
        }
        return;
    }
    const u32 i = static_cast<u32>(mCursor - 1);
    if (isDown(true) || isUp(true)) {
        mSet[i] = mSet[i] ? 0 : 1;
    } else if (isCancel(true)) {
        mSet[i] = mNow[i];
        mState = eState::List;
    } else if (isEnter(true)) {
        mNow[i] = mSet[i];
        if (cQelSharedMemoryConfigGame* g = services().getConfigGame()) {
            for (u32 s = 0; s < 6; ++s)
                if (i == 0 || s + 1 == i) g->setBeginner(s, mSet[i] != 0);
        }
        mState = eState::List;
    }
}

// ---- Bet units ----

u32 uQelTestSettingBetEntry::kindOf(s32 cursor) {
    // The four columns of a row, from the first.
    static constexpr u32 kKinds[4] = {KIND_CHALLENGE, KIND_ENTRY, KIND_UNIT, KIND_WIN_UP};
    // The remainder picks the kind and groupOf picks the station: cursor 10 has remainder 2, the
    // bet unit, and group (10 - 1) / 4 = 2. The fourth row of a group has remainder 0 and takes
    // the challenge case.
    const s32 column = cursor % 4;
    return column >= 1 && column <= 3 ? kKinds[column] : KIND_CHALLENGE;
}

void uQelTestSettingBetEntry::readNow() {
    cQelSharedMemoryConfigGame* g = services().getConfigGame();
    // Defaults for the ALL rows, as indexes: entry bet 1 is 10, unit 0 is 1, win up 1 is 20 and
    // challenge 0 is OFF. They match the defaults printed by drawPage.
    mNow[KIND_ENTRY][0] = 1;
    mNow[KIND_UNIT][0] = 0;
    mNow[KIND_WIN_UP][0] = 1;
    mNow[KIND_CHALLENGE][0] = 0;
    for (u32 s = 0; s < 6; ++s) {
        mNow[KIND_ENTRY][s + 1] = g ? indexOf(kEntryBets, g->getMinBet(s)) : 1;
        mNow[KIND_UNIT][s + 1] = g && g->getSmallBet(s) ? 1 : 0;
        // Win up uses only 10, 20 and 30 from kUnits, so its index counts from the third entry;
        // valueOf adds the 2 back.
        mNow[KIND_WIN_UP][s + 1] = g ? indexOf(kUnits, g->getWinMinBet(s), 2, 3) : 1;
        // Only play mode 1 counts as ON; any other mode in the record shows as OFF.
        mNow[KIND_CHALLENGE][s + 1] = g && g->getPlayMode(s) == 1 ? 1 : 0;
    }
}

void uQelTestSettingBetEntry::initPage() {
    readNow();
    for (u32 k = 0; k < KIND_COUNT; ++k)
        for (u32 i = 0; i < 7; ++i) mSet[k][i] = mNow[k][i];
    setBackground(1);
}

namespace {
// The value of a kind's index as shown and written.
u32 valueOf(u32 kind, s32 index) {
    switch (kind) {
        case uQelTestSettingBetEntry::KIND_ENTRY: return uQelTestSettingBetEntry::kEntryBets[index];
        // The record holds the unit as a flag, so only indexes 0 and 1 occur here, giving 1 or 5.
        case uQelTestSettingBetEntry::KIND_UNIT: return uQelTestSettingBetEntry::kUnits[index];
        case uQelTestSettingBetEntry::KIND_WIN_UP: return uQelTestSettingBetEntry::kUnits[index + 2];
        default: return static_cast<u32>(index);
    }
}
const char* challengeName(s32 index) { return index ? "ON " : "OFF"; }
}  // namespace

void uQelTestSettingBetEntry::drawPage() {
    drawHeader("[BET UNIT SETTING]");
    mItemCount = drawItems(kBetEntry.mRows, mCursor, 0, 1, false);
    drawText(39, 8, "SET    (DEFAULT)");
    drawTextColor(46, 9, kWhite, "(  %d   )", 10);
    drawTextColor(46, 10, kWhite, "(   %d   )", 1);
    drawTextColor(46, 11, kWhite, "(  %d   )", 20);
    drawTextColor(46, 12, kWhite, "(  %s  )", "OFF");
    drawText(39, 14, "NOW     SET    (DEFAULT)");
    for (s32 n = 1; n <= 6; ++n) {
        const u32 g = static_cast<u32>(n);
        drawTextColor(40, 11 + 4 * n, kWhite, "%2u            (  %d   )", valueOf(KIND_ENTRY, mNow[KIND_ENTRY][g]), 10);
        drawTextColor(40, 12 + 4 * n, kWhite, "%2u            (   %d   )", valueOf(KIND_UNIT, mNow[KIND_UNIT][g]), 1);
        drawTextColor(40, 13 + 4 * n, kWhite, "%2u            (  %d   )", valueOf(KIND_WIN_UP, mNow[KIND_WIN_UP][g]),
                      20);
        drawTextColor(40, 14 + 4 * n, kWhite, "%s           (  %s  )", challengeName(mNow[KIND_CHALLENGE][g]), "OFF");
    }
    // Only cursors 1 to 28 belong to a setting; 28 gives group 6, the last one in mSet.
    if (mState == eState::List || mCursor < 1 || mCursor > 28) return;
    const u32 kind = kindOf(mCursor);
    const u32 group = groupOf(mCursor);
    const s32 row = kBetEntry.mRows[mCursor].mRow;
    const s32 set = mSet[kind][group];
    if (kind == KIND_CHALLENGE) {
        // The column of the name itself: station rows start at 46 with a two-character arrow,
        // which puts the name at 48.
        const s32 col = group == 0 ? 40 : 48;
        drawTextColor(group == 0 ? 40 : 46, row, kWhite, group == 0 ? "%s" : "->%s", challengeName(set));
        underline(col, row + 1, set ? 2 : 3);
        return;
    }
    const s32 v = static_cast<s32>(valueOf(kind, set));
    if (group == 0) {
        drawTextColor(kind == KIND_UNIT ? 41 : 40, row, kWhite, kind == KIND_UNIT ? "%d" : "%2d", v);
        underline(kind == KIND_UNIT ? 41 : 42 - digits(v), row + 1, digits(v));
    } else {
        drawTextColor(44, row, kWhite, "->  %2d", v);
        // The value ends at column 49 after the arrow and blanks, so 5 is underlined at 49 and 10
        // from 48.
        underline(50 - digits(v), row + 1, digits(v));
    }
}

void uQelTestSettingBetEntry::updatePage() {
    readNow();
    if (mState == eState::List) {
        if (listInput(kBetEntry.mRows, 1) > 0) {
            const u32 kind = kindOf(mCursor);
            mSet[kind][groupOf(mCursor)] = mNow[kind][groupOf(mCursor)];
            // Indexed by kind, so the order must follow eKind. The edit code below treats these
            // states alike and takes the kind from the cursor, which it does not move.
            static constexpr eState kEdit[KIND_COUNT] = {eState::EditEntry, eState::EditUnit, eState::EditWinUp,
                                                         eState::EditChallenge};
            mState = kEdit[kind];
        }
        return;
    }
    // The last index of each kind in eKind order: four entry bets, two units, three win up bets,
    // and OFF or ON. Stepping stops at both ends, which keeps valueOf inside its tables.
    static constexpr s32 kLast[KIND_COUNT] = {3, 1, 2, 1};
    const u32 kind = kindOf(mCursor);
    const u32 group = groupOf(mCursor);
    s32& set = mSet[kind][group];
    if (isUp(true)) {
        if (set < kLast[kind]) ++set;
    } else if (isDown(true)) {
        if (set > 0) --set;
    } else if (isCancel(true)) {
        set = mNow[kind][group];
        mState = eState::List;
    } else if (isEnter(true)) {
        mNow[kind][group] = set;
        if (cQelSharedMemoryConfigGame* g = services().getConfigGame()) {
            for (u32 s = 0; s < 6; ++s) {
                // Group 0 writes all six stations; group 3 skips all but station index 2.
                if (group != 0 && s + 1 != group) continue;
                switch (kind) {
                    case KIND_ENTRY: g->setMinBet(s, static_cast<u16>(valueOf(kind, set))); break;
                    case KIND_UNIT: g->setSmallBet(s, set != 0); break;
                    case KIND_WIN_UP: g->setWinMinBet(s, static_cast<u16>(valueOf(kind, set))); break;
                    default: g->setPlayMode(s, static_cast<u8>(set)); break;
                }
            }
        }
        mState = eState::List;
    }
}

// ---- Bet times ----

void uQelTestSettingBetTime::readNow() {
    cQelSharedMemoryConfigGame* g = services().getConfigGame();
    mNow[0] = 20;
    // Entries run from Monday while the record's days start with Sunday: entry 1 reads day 1, and
    // entry 7 wraps to day 0.
    for (u32 i = 1; i < 8; ++i) mNow[i] = g ? static_cast<s32>(g->getBetTime(dayOf(i))) : 20;
}

void uQelTestSettingBetTime::initPage() {
    readNow();
    for (u32 i = 0; i < 8; ++i) mSet[i] = mNow[i];
    setBackground(1);
}

void uQelTestSettingBetTime::drawPage() {
    drawHeader("[BET TIME SETTING]");
    mItemCount = drawItems(kBetTime.mRows, mCursor, 0, 1, false);
    drawText(29, 8, "SET    (DEFAULT)");
    drawText(36, 10, "(  20   )");
    drawText(29, 14, "NOW     SET   (DEFAULT)");
    for (s32 i = 0; i < 7; ++i) drawTextColor(30, 16 + 2 * i, kWhite, "%2d           (  %d   )", mNow[i + 1], 20);
    if (mState != eState::Edit) return;
    const s32 set = mSet[mCursor - 1];
    if (mCursor == 1) {
        drawTextColor(30, 10, kWhite, "%2d", set);
        underline(32 - digits(set), 11, digits(set));
    } else {
        drawTextColor(34, 2 * mCursor + 12, kWhite, "->  %2d", set);
        underline(40 - digits(set), 2 * mCursor + 13, digits(set));
    }
}

void uQelTestSettingBetTime::updatePage() {
    readNow();
    if (mState == eState::List) {
        if (listInput(kBetTime.mRows, 1) > 0) {
            mSet[mCursor - 1] = mNow[mCursor - 1];
            mState = eState::Edit;
        }
        return;
    }
    const u32 i = static_cast<u32>(mCursor - 1);
    if (stepInput(&mSet[i], 5, 60, 20)) {
    } else if (isCancel(true)) {
        mSet[i] = mNow[i];
        mState = eState::List;
    } else if (isEnter(true)) {
        mNow[i] = mSet[i];
        if (cQelSharedMemoryConfigGame* g = services().getConfigGame()) {
            if (i == 0) {
                // The every-day entry overwrites all seven days, including those set one by one
                // before. The next readNow then shows the new time for each day and puts entry 0
                // back to 20.
                for (u32 d = 0; d < 7; ++d) g->setBetTime(d, static_cast<u8>(mSet[i]));
            } else {
                g->setBetTime(dayOf(i), static_cast<u8>(mSet[i]));
            }
        }
        mState = eState::List;
    }
}
