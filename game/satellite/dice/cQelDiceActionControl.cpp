/*
 * Runs a turn of the dice game as a list of up to four commands. update() opens the turn by taking
 * a die from the seat, then either restores the list stored there or rolls and builds a new one,
 * and writes the result back. The piece then alternates takeCommand() and commandDone() until
 * nothing waits, and finishTurn() closes the turn. mListFlag marks an open turn and mActionTaken a
 * command still being played; together they keep a second roll from starting too early.
 */
#include "game/satellite/dice/cQelDiceActionControl.h"

#include <algorithm>

#include "engine/core/VxPerformance.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/dice/cQelDiceCourse.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelDiceActionControl, VxObject, 0);

namespace {

// Cumulative weights over a full 32-bit draw, by die kind.
struct WeightTable {
    u32 mCount;
    u32 mWeight[10];
    s32 mFirst;  // the result of index 0
};
// Rows follow eDiceKind: D6, D456, D10, D3. Each row's weights add up to exactly 0xffffffff, the
// last entry taking the rounding remainder, so every 32-bit draw falls on an entry. A changed
// weight has to be balanced within its row.
constexpr WeightTable kTables[cQelDiceActionControl::DICE_KINDS] = {
    {6, {0x2aaaaaaa, 0x2aaaaaaa, 0x2aaaaaaa, 0x2aaaaaaa, 0x2aaaaaaa, 0x2aaaaaad}, 1},
    {3, {0x55555555, 0x55555555, 0x55555555}, 4},
    {10,
     {0x19999999, 0x19999999, 0x19999999, 0x19999999, 0x19999999, 0x19999999, 0x19999999, 0x19999999, 0x19999999,
      0x1999999e},
     1},
    {3, {0x55555555, 0x55555555, 0x55555555}, 1},
};

// The command word holds each parameter in one byte.
s32 toByte(s32 v) { return std::clamp(v, 0, 255); }

}  // namespace

// Type 6 with parameters 255 and 30 packs to 0x1eff06. The masks cut rather than clamp, so 300
// would become 44; append() limits the parameters to 0-255 beforehand.
u32 cQelDiceActionControl::sCommand::toWord() const {
    return (static_cast<u32>(eActionType) & 0xff) | ((static_cast<u32>(iParam[0]) & 0xff) << 8) |
        ((static_cast<u32>(iParam[1]) & 0xff) << 16);
}

cQelDiceActionControl::sCommand cQelDiceActionControl::sCommand::fromWord(u32 word) {
    sCommand c;
    c.eActionType = static_cast<s32>(word & 0xff);
    c.iParam[0] = static_cast<s32>((word >> 8) & 0xff);
    c.iParam[1] = static_cast<s32>((word >> 16) & 0xff);
    return c;
}

cQelDiceActionControl::cQelDiceActionControl() {
    // Each die kind owns a separate generator, seeded from its own reading of the performance
    // counter.
    for (VxRandom*& r : mpRandom) r = new VxRandom(static_cast<u32>(VxPerformanceCounter::getCount()));
}

cQelDiceActionControl::~cQelDiceActionControl() {
    for (VxRandom*& r : mpRandom) {
        delete r;
        r = nullptr;
    }
}

void cQelDiceActionControl::setGenerator(s32 kind, VxRandom* generator) {
    // Null is refused because roll() uses the generator without a check.
    if (kind < 0 || kind >= DICE_KINDS || !generator) return;
    delete mpRandom[kind];
    mpRandom[kind] = generator;
}

void cQelDiceActionControl::setup(s32 station, cQelPayoutDicegame* payout) {
    mStation = station;
    mpPayout = payout;
}

cQelDataSatellite* cQelDiceActionControl::seat() const { return QelDiceSeat::get(mStation); }

// Needs setup() first, since the seat is looked up by mStation. Leftover commands are only noted
// here; update() reads them when the next turn opens.
void cQelDiceActionControl::init() {
    mInit = 1;
    const cQelDataSatellite* s = seat();
    if (s && sCommand::fromWord(s->getActionWord(0)).eActionType != ACTION_NONE) mStartupList = 1;
}

void cQelDiceActionControl::readSeat() {
    const cQelDataSatellite* s = seat();
    // Without seat data each word reads as 0, which decodes to ACTION_NONE and leaves an empty
    // list.
    for (u32 i = 0; i < kCommands; ++i) m_sActionList.mCommand[i] = sCommand::fromWord(s ? s->getActionWord(i) : 0);
}

void cQelDiceActionControl::writeSeat() const {
    cQelDataSatellite* s = seat();
    if (!s) return;
    for (u32 i = 0; i < kCommands; ++i) s->setActionWord(i, m_sActionList.mCommand[i].toWord());
}

void cQelDiceActionControl::update() {
    // A turn opens only when the system has asked for it, the player accepts and no list is still
    // open.
    if (!mSystemInstruction || !mInit || !mPlayerAccept || mListFlag) return;
    if (m_sActionList.mCommand[0].eActionType != ACTION_NONE && !mActionTaken) return;
    cQelDataSatellite* s = seat();
    if (!s) return;
    const s32 kind = s->beginDiceUse();
    // With -1 no die was taken, so the flags stay as they are and the next update() asks again.
    if (kind == -1) return;
    // The stored list already contains its roll, so the die kind from the seat is not used here
    // and nothing is drawn.
    if (mStartupList) {
        mStartupList = 0;
        readSeat();
        if (m_sActionList.mCommand[0].eActionType != ACTION_NONE) mListFlag = 1;
    } else {
        // Has to precede build(), which measures the move from mRollStart and not from mPosition.
        mRollStart = mPosition;
        build(kind, roll(kind));
        mListFlag = 1;
    }
    writeSeat();
}

// Walks the running sum until it reaches the value. For the D3, 0 to 0x55555555 gives index 0,
// 0x55555556 gives 1 and 0xffffffff gives 2. The return after the loop would matter only for a row
// whose sum falls short of the value.
u32 cQelDiceActionControl::pickIndex(s32 kind, u32 value) {
    if (kind < 0 || kind >= DICE_KINDS) return 0;
    const WeightTable& t = kTables[kind];
    u64 sum = 0;
    for (u32 i = 0; i < t.mCount; ++i) {
        sum += t.mWeight[i];
        if (sum >= value) return i;
    }
    return t.mCount - 1;
}

s32 cQelDiceActionControl::moveTypeOf(s32 kind) {
    switch (kind) {
        case DICE_D6: return ACTION_MOVE_D6;
        case DICE_D3: return ACTION_MOVE_D3;
        case DICE_D456: return ACTION_MOVE_D456;
        case DICE_D10: return ACTION_MOVE_D10;
        default: return ACTION_MOVE_D6;
    }
}

void cQelDiceActionControl::setDebugDie(s32 kind, bool on, s32 value) {
    if (kind < 0 || kind >= DICE_KINDS) return;
    mDebugDieOn[kind] = on ? 1 : 0;
    mDebugDie[kind] = value;
}

s32 cQelDiceActionControl::roll(s32 kind) {
    if (kind < 0 || kind >= DICE_KINDS) return 1;
    const WeightTable& t = kTables[kind];
    // The generator advances even when a debug value replaces the result, so switching the
    // override on does not shift the later draws. For the D456, a debug value of 9 becomes 9 - 4 =
    // 5, is limited to index 2 and yields face 6.
    u32 index = pickIndex(kind, mpRandom[kind]->next());
    // A debug value outside the die's faces takes the nearest face.
    if (mDebugDieOn[kind])
        index = static_cast<u32>(std::clamp<s32>(mDebugDie[kind] - t.mFirst, 0, static_cast<s32>(t.mCount) - 1));
    ++mDraws[kind];
    // Forced results are counted too. Each histogram has just as many slots as its die has faces,
    // so the kind must select the matching array.
    switch (kind) {
        case DICE_D6: ++mHistD6[index]; break;
        case DICE_D456: ++mHistD456[index]; break;
        case DICE_D10: ++mHistD10[index]; break;
        default: ++mHistD3[index]; break;
    }
    return static_cast<s32>(index) + t.mFirst;
}

u32 cQelDiceActionControl::getResultCount(s32 kind, s32 value) const {
    if (kind < 0 || kind >= DICE_KINDS) return 0;
    // Undoes the offset roll() adds: face 5 of the D456 is index 1, while face 3 gives -1 and
    // counts as 0.
    const s32 i = value - kTables[kind].mFirst;
    if (i < 0 || i >= static_cast<s32>(kTables[kind].mCount)) return 0;
    switch (kind) {
        case DICE_D6: return mHistD6[i];
        case DICE_D456: return mHistD456[i];
        case DICE_D10: return mHistD10[i];
        default: return mHistD3[i];
    }
}

// Fills the first empty slot and drops the command if none is left. build() adds at most two, a
// move and one event, so an empty list has room.
void cQelDiceActionControl::append(s32 type, s32 p0, s32 p1) {
    for (sCommand& c : m_sActionList.mCommand) {
        if (c.eActionType != ACTION_NONE) continue;
        c.eActionType = type;
        c.iParam[0] = toByte(p0);
        c.iParam[1] = toByte(p1);
        return;
    }
}

s32 cQelDiceActionControl::fortressMedals() const {
    // A debug amount of 0 counts as not set. Otherwise mResult is taken as it stands, without the
    // drawResult() call that a block makes.
    if (mDebugTreasureMedalOn && mDebugTreasureMedals != 0) return mDebugTreasureMedals;
    return mpPayout ? mpPayout->mResult : 0;
}

void cQelDiceActionControl::build(s32 kind, s32 steps) {
    // The move command carries the full roll even when the board ends sooner. From square 97 a
    // roll of 6 is stored as 6, while the checks below use 2 steps and land on 99.
    append(moveTypeOf(kind), steps, 0);
    const s32 s = mRollStart;
    if (s + steps > kLastSquare) steps = kLastSquare - s;
    if (!mpCourse) return;
    // Looks only at the squares passed: from 10 with 4 steps these are 11 to 13. The first
    // fortress found ends the list, so the landing square's block is then never drawn.
    for (s32 p = s + 1; p < s + steps; ++p) {
        if (mpCourse->getPanelId(p) == cQelDiceCourse::kKindFortress) {
            append(ACTION_FORTRESS, kFortressMark, fortressMedals());
            return;
        }
    }
    const s32 land = s + steps;
    // A used block on the landing square leaves the move as the only command, whatever the panel
    // kind is.
    if (mpCourse->isBlockUsed(land)) return;
    const s32 landKind = mpCourse->getPanelId(land);
    if (landKind == cQelDiceCourse::kKindLucky) {
        s32 blockKind = 0;
        s32 medals = 0;
        if (mpPayout) {
            // The draw must come before both reads, as they take its result. The debug values
            // replace it only afterwards, so the payout object still makes its draw; kind -1 and 0
            // medals mean no replacement.
            mpPayout->drawResult();
            blockKind = mpPayout->mResultKind;
            medals = mpPayout->mResult;
        }
        if (mDebugBlockOn && mDebugBlockKind != -1) blockKind = mDebugBlockKind;
        ++mBlockDraws;
        // The kind is checked because it indexes a seven-slot histogram; mBlockDraws counts the
        // draw even when the kind is out of range.
        if (blockKind >= 0 && blockKind < 7) ++mBlockHist[blockKind];
        if (mDebugBlockMedalOn && mDebugBlockMedals != 0) medals = mDebugBlockMedals;
        append(ACTION_BLOCK, blockKind, medals);
    } else if (landKind == cQelDiceCourse::kKindFortress) {
        append(ACTION_FORTRESS, kFortressMark, fortressMedals());
    }
}

bool cQelDiceActionControl::hasWaitingCommand() const {
    return m_sActionList.mCommand[0].eActionType != ACTION_NONE && !mActionTaken;
}

// Moves the rest of the list down one slot, so the next command is always at index 0: move, block
// becomes block, none. mActionTaken then hides that block until commandDone(). With nothing
// waiting, an empty command is returned and no state changes.
cQelDiceActionControl::sCommand cQelDiceActionControl::takeCommand() {
    if (!hasWaitingCommand()) return sCommand{};
    const sCommand first = m_sActionList.mCommand[0];
    for (u32 i = 0; i + 1 < kCommands; ++i) m_sActionList.mCommand[i] = m_sActionList.mCommand[i + 1];
    m_sActionList.mCommand[kCommands - 1] = sCommand{};
    mActionTaken = 1;
    return first;
}

// Closes the die use that update() began. Clearing mSystemInstruction means the next turn needs
// raiseSystemInstruction() again; without that, update() would open one by itself.
void cQelDiceActionControl::finishTurn() {
    if (!mListFlag || hasWaitingCommand()) return;
    if (cQelDataSatellite* s = seat()) s->finishDiceUse();
    mListFlag = 0;
    mSystemInstruction = 0;
}

void cQelDiceActionControl::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U8>(this, "m_bInit", &mInit);
    list->addMember<VX_TYPE_U8>(this, "m_bActionList", &mListFlag);
    list->addMember<VX_TYPE_U8>(this, "m_bActionTake", &mActionTaken);
    list->addMember<VX_TYPE_U8>(this, "m_bSystemInstruction", &mSystemInstruction);
    list->addMember<VX_TYPE_U8>(this, "m_bPlayerAccept", &mPlayerAccept);
    list->addMember<VX_TYPE_U8>(this, "m_bStartupList", &mStartupList);
    // The name rows must keep the order of eDiceKind, because k also indexes mDebugDieOn and
    // mDebugDie.
    static const char* const kDieNames[DICE_KINDS][2] = {
        {"D1-6", "D1-6 Value"}, {"D456", "D456 Value"}, {"D10", "D10 Value"}, {"D123", "D123 Value"}};
    for (u32 k = 0; k < DICE_KINDS; ++k) {
        list->addMember<VX_TYPE_U8>(this, kDieNames[k][0], &mDebugDieOn[k]);
        list->addMember<VX_TYPE_S32>(this, kDieNames[k][1], &mDebugDie[k]);
    }
    list->addMember<VX_TYPE_U8>(this, "Block", &mDebugBlockOn);
    list->addMember<VX_TYPE_S32>(this, "Block Kind", &mDebugBlockKind);
    list->addMember<VX_TYPE_U8>(this, "TreasureBox", &mDebugTreasureOn);
    list->addMember<VX_TYPE_S32>(this, "TreasureBox Kind", &mDebugTreasureKind);
    list->addMember<VX_TYPE_U8>(this, "Block Medal", &mDebugBlockMedalOn);
    list->addMember<VX_TYPE_S32>(this, "Block Medal Num", &mDebugBlockMedals);
    list->addMember<VX_TYPE_U8>(this, "TreasureBox Medal", &mDebugTreasureMedalOn);
    list->addMember<VX_TYPE_S32>(this, "TreasureBox Medal Num", &mDebugTreasureMedals);
    static const char* const kCommandNames[kCommands][3] = {
        {"m_sActionList.sCommand[ 0].eActionType", "m_sActionList.sCommand[ 0].iParam[0]",
         "m_sActionList.sCommand[ 0].iParam[1]"},
        {"m_sActionList.sCommand[ 1].eActionType", "m_sActionList.sCommand[ 1].iParam[0]",
         "m_sActionList.sCommand[ 1].iParam[1]"},
        {"m_sActionList.sCommand[ 2].eActionType", "m_sActionList.sCommand[ 2].iParam[0]",
         "m_sActionList.sCommand[ 2].iParam[1]"},
        {"m_sActionList.sCommand[ 3].eActionType", "m_sActionList.sCommand[ 3].iParam[0]",
         "m_sActionList.sCommand[ 3].iParam[1]"},
    };
    for (u32 i = 0; i < kCommands; ++i) {
        list->addMember<VX_TYPE_S32>(this, kCommandNames[i][0], &m_sActionList.mCommand[i].eActionType);
        list->addMember<VX_TYPE_S32>(this, kCommandNames[i][1], &m_sActionList.mCommand[i].iParam[0]);
        list->addMember<VX_TYPE_S32>(this, kCommandNames[i][2], &m_sActionList.mCommand[i].iParam[1]);
    }
    // Counters are registered read-only, unlike the debug switches and commands above, so they
    // reflect only what the control counted.
    list->addMemberArray<VX_TYPE_U32>(this, "Draw Count", mDraws, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "Block Lottery Count", &mBlockDraws, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "TreasureBox Lottery Count", &mTreasureDraws, VxProperty::ATTR_READONLY);
    list->addMemberArray<VX_TYPE_U32>(this, "D1-6 Result", mHistD6, VxProperty::ATTR_READONLY);
    list->addMemberArray<VX_TYPE_U32>(this, "D123 Result", mHistD3, VxProperty::ATTR_READONLY);
    list->addMemberArray<VX_TYPE_U32>(this, "D456 Result", mHistD456, VxProperty::ATTR_READONLY);
    list->addMemberArray<VX_TYPE_U32>(this, "D10 Result", mHistD10, VxProperty::ATTR_READONLY);
    list->addMemberArray<VX_TYPE_U32>(this, "Block Result", mBlockHist, VxProperty::ATTR_READONLY);
    list->addMemberArray<VX_TYPE_U32>(this, "TreasureBox Result", mTreasureHist, VxProperty::ATTR_READONLY);
}
