/*
 * Runs the bingo card as a state machine stepped once per frame: drop puts a roll's balls on the
 * card, and the states after it count the lines, pay them and prepare what follows. update runs
 * the effects and the shuffle first and holds the state steps back while balls are in flight. A
 * cell's schedule in mScript, its content in mCell and its look in mLook belong together, so a
 * shuffle moves the three as one. The field rests in STATE_WAIT between drop and prepareNextRoll;
 * mDropDone and mTurnDone tell when either has run its course. Cockpit, notice, payout and sound
 * may be null, and the work that needs them is then skipped.
 */
#include "game/satellite/minigames/cQelMinigame2Field.h"

#include "engine/core/VxRandom.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame2UI.h"
#include "game/satellite/minigames/uQelMinigame2Notice.h"
#include "game/satellite/records/cQelPayoutMinigames.h"

VX_DTI_DEFINE(cQelMinigame2Field, cQelMinigameObject, 0);

namespace {

u32 minigame2FieldDraw() { return gRandom.next(); }

// A cell's content as a bit mask of the kinds it matches.
u32 maskOf(s32 content) {
    // Kinds 1-4 take bits 1-4, and 30 is those four bits together, so a wild cell shares a bit
    // with any kind. An empty cell has no bit and spoils every AND it takes part in.
    if (content >= 1 && content <= 4) return 1u << content;
    if (content == cQelMinigame2Field::CELL_WILD || content == cQelMinigame2Field::CELL_ITEM) return 30u;
    return 0u;
}

bool isWild(s32 content) {
    return content == cQelMinigame2Field::CELL_WILD || content == cQelMinigame2Field::CELL_ITEM;
}

// With this step and top the columns lie at x 10.3, 0 and -10.3, so x falls as the column rises;
// the rows lie at y 210.3, 200 and 189.7.
constexpr f32 kGridStep = 10.3f;
constexpr f32 kGridTop = 210.3f;
constexpr s32 kFlightFrames = 17;

}  // namespace

const s32 cQelMinigame2Field::kLine[kLines][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6},
                                                  {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}};

// A value is the roll, counted from 1, that fills the cell. On these cards 0 marks a cell that
// makeCard fills from the start.
const s32 cQelMinigame2Field::kScript[kScripts][kCells] = {
    {3, 2, 1, 2, 3, 1, 1, 3, 2}, {1, 2, 1, 3, 2, 2, 1, 3, 3}, {1, 3, 2, 2, 1, 3, 1, 2, 3}, {2, 1, 3, 1, 2, 1, 2, 3, 3},
    {3, 4, 1, 1, 4, 4, 2, 3, 2}, {4, 1, 2, 1, 3, 4, 3, 2, 4}, {3, 1, 4, 4, 1, 4, 2, 2, 3}, {2, 2, 1, 3, 4, 1, 4, 3, 3},
    {1, 1, 2, 4, 3, 3, 2, 5, 4}, {1, 4, 4, 3, 1, 5, 3, 2, 2}, {2, 1, 3, 4, 2, 4, 3, 5, 1}, {1, 2, 4, 3, 3, 4, 1, 5, 2},
    {1, 1, 2, 5, 6, 3, 5, 4, 2}, {1, 2, 6, 3, 1, 5, 3, 4, 2}, {1, 4, 2, 3, 5, 6, 2, 4, 1}, {1, 3, 1, 4, 6, 5, 2, 2, 4},
    {3, 0, 1, 2, 3, 1, 1, 3, 2}, {3, 0, 1, 2, 3, 1, 1, 3, 2}, {3, 0, 1, 2, 3, 1, 1, 3, 2}, {3, 0, 1, 2, 3, 1, 1, 3, 2},
    {0, 1, 2, 4, 0, 3, 2, 5, 4}, {0, 1, 2, 4, 0, 3, 2, 5, 4}, {0, 1, 2, 4, 0, 3, 2, 5, 4}, {0, 1, 2, 4, 0, 3, 2, 5, 4},
    {0, 2, 1, 2, 3, 0, 1, 3, 2}, {1, 2, 1, 3, 2, 2, 1, 0, 0}, {1, 3, 2, 2, 0, 3, 1, 2, 3}, {2, 1, 0, 1, 3, 1, 0, 2, 3},
};

// Cells that held dice turn into item cells, named as the script has them before the card is
// turned. With fewer than three dice only the first entries are used.
const s32 cQelMinigame2Field::kScriptItems[kScripts][3] = {
    {7, 2, 3}, {5, 0, 7}, {1, 6, 5}, {7, 0, 5}, {1, 6, 5}, {5, 1, 6}, {3, 1, 8}, {3, 1, 8}, {5, 1, 6}, {3, 7, 2},
    {5, 6, 0}, {1, 6, 5}, {3, 1, 8}, {1, 3, 8}, {7, 0, 5}, {3, 2, 7}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
    {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
};

// Chance cards read differently from kScript: cells with 1 are filled by the first roll, and cells
// with 2 already hold a ball when the card appears.
const s32 cQelMinigame2Field::kChanceScript[kChanceGroups][kCells] = {
    {1, 1, 1, 1, 2, 1, 1, 1, 1}, {1, 2, 1, 2, 1, 2, 1, 2, 1}, {1, 2, 1, 1, 2, 1, 1, 1, 1}};
const s32 cQelMinigame2Field::kChanceItems[kChanceGroups][3] = {{2, 7, 0}, {2, 6, 0}, {0, 5, 6}};

// These are the four quarter turns of the grid. They carry lines onto lines, so turning a card
// changes where its lines lie but not how its rolls build them.
const s32 cQelMinigame2Field::kOrientation[4][kCells] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8}, {2, 5, 8, 1, 4, 7, 0, 3, 6}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {6, 3, 0, 7, 4, 1, 8, 5, 2}};
// The same turns without the one that keeps every ball in place, so a rotation picked here always
// moves the card.
const s32 cQelMinigame2Field::kRotation[3][kCells] = {
    {2, 5, 8, 1, 4, 7, 0, 3, 6}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {6, 3, 0, 7, 4, 1, 8, 5, 2}};

f32 cQelMinigame2Field::cellX(s32 cell) { return kGridStep - kGridStep * static_cast<f32>(cell % 3); }
f32 cQelMinigame2Field::cellY(s32 cell) { return kGridTop - kGridStep * static_cast<f32>(cell / 3); }

void cQelMinigame2Field::playCue(s32 cue) {
    if (mpSound) mpSound->play(cue);
}

void cQelMinigame2Field::playCommonCue(s32 cue) {
    if (mpSound) mpSound->playCommon(cue);
}

s32 cQelMinigame2Field::getDiceCount() const { return mpUI ? mpUI->getDiceTotal() : 0; }

// ---- line rules ----

bool cQelMinigame2Field::isLineComplete(const s32* cells, s32 a, s32 b, s32 c) {
    // Equal contents pass at once, three item cells included. Otherwise wild balls and item cells
    // are passed over and the rest must agree: 5, 6, 2 is complete, 5, 2, 3 is not. For 5, 6, 5 no
    // kind is ever set and the line still counts.
    const s32 x = cells[a], y = cells[b], z = cells[c];
    if (x == y && y == z && x != 0) return true;
    if (x == 0 || y == 0 || z == 0) return false;
    s32 kind = 0;
    for (s32 v : {x, y, z}) {
        if (isWild(v)) continue;
        if (kind != 0 && v != kind) return false;
        kind = v;
    }
    return true;
}

s32 cQelMinigame2Field::countLines(const s32* cells, s32* outCells, u8* outLines, s32 kind) {
    if (outCells)
        for (s32 i = 0; i < kCells; ++i) outCells[i] = 0;
    if (outLines)
        for (s32 i = 0; i < kLines; ++i) outLines[i] = 0;
    s32 count = 0;
    for (s32 l = 0; l < kLines; ++l) {
        const s32 a = kLine[l][0], b = kLine[l][1], c = kLine[l][2];
        bool counted = isWild(cells[a]) && isWild(cells[b]) && isWild(cells[c]);
        if (!counted && isLineComplete(cells, a, b, c))
            counted = kind == 0 || cells[a] == kind || cells[b] == kind || cells[c] == kind;
        if (!counted) continue;
        ++count;
        if (outLines) outLines[l] = 1;
        if (outCells) outCells[a] = outCells[b] = outCells[c] = 1;
    }
    return count;
}

s32 cQelMinigame2Field::countItemCellsInLines(const s32* cells, const u8* lines) {
    // A cell can lie on several marked lines, the centre on up to four, but it stands for a single
    // die, so it is counted once.
    bool seen[kCells] = {};
    s32 count = 0;
    for (s32 l = 0; l < kLines; ++l) {
        if (!lines[l]) continue;
        for (s32 c : kLine[l]) {
            if (cells[c] != CELL_ITEM || seen[c]) continue;
            seen[c] = true;
            ++count;
        }
    }
    return count;
}

bool cQelMinigame2Field::hasCompleteLine(const s32* cells) {
    // The AND keeps the kinds that all three cells can stand for: 3, wild, item gives 8 & 30 & 30
    // = 8, a line of kind 3.
    for (const auto& line : kLine)
        if ((maskOf(cells[line[0]]) & maskOf(cells[line[1]]) & maskOf(cells[line[2]])) != 0) return true;
    return false;
}

bool cQelMinigame2Field::hasReachNextRoll(const s32* cells, const s32* scripts) const {
    // Tries kinds 1-4 in turn as if the next roll had already landed. Bit 0x100 marks the cells
    // that roll would fill, and a line must hold at least one of them, so lines complete without
    // the roll do not count. With 2 and wild beside a scheduled cell, k = 2 gives 4 & 30 & 0x104 =
    // 4, a reach.
    for (s32 k = 1; k <= 4; ++k) {
        u32 m[kCells];
        for (s32 i = 0; i < kCells; ++i) m[i] = scripts[i] == mTurn + 1 ? ((1u << k) | 0x100u) : maskOf(cells[i]);
        for (const auto& line : kLine) {
            const u32 a = m[line[0]], b = m[line[1]], c = m[line[2]];
            if ((a & b & c) != 0 && ((a | b | c) & 0x100u) != 0) return true;
        }
    }
    return false;
}

bool cQelMinigame2Field::isCardFull() const {
    for (s32 v : mCell)
        if (v == CELL_EMPTY) return false;
    return true;
}

// ---- the card ----

void cQelMinigame2Field::makeCard() {
    // One kind, 1-4, serves all the cells that are filled from the start.
    const s32 k0 = static_cast<s32>(minigame2FieldDraw() & 3u) + 1;
    s32 dice = getDiceCount();
    // The item tables and the list for the cockpit have three entries, so the count is held to 0-3
    // before it indexes them.
    dice = dice < 0 ? 0 : dice > 3 ? 3 : dice;
    const bool chance = mChance >= 1;
    s32 number = 0;
    u32 orientation = 0;
    // Without a payout object the card is number 0 in its plain orientation. With one, shuffle is
    // called first and mRandomBits and mOutcome are read after it; a chance card takes its number
    // from mOutcome instead of the returned value.
    if (mpPayout) {
        const s32 drawn = mpPayout->shuffle(static_cast<u32>(dice), chance);
        orientation = mpPayout->mRandomBits & 3u;
        // The payout table's windows are outside data: keep the minigame2FieldDraw on the
        // cards that exist.
        number = chance ? mpPayout->mOutcome : drawn;
        const s32 last = chance ? kChanceGroups - 1 : kScripts - 1;
        number = number < 0 ? 0 : number > last ? last : number;
    }
    const s32* source = chance ? kChanceScript[number] : kScript[number];
    const s32* items = chance ? kChanceItems[number] : kScriptItems[number];
    const s32* turn = kOrientation[orientation];

    s32 values[kCells];
    // The turn moves schedule values to their new cells. The item cells below go through the same
    // table, which keeps them on the balls they were chosen for: with orientation 1, script cell 7
    // becomes cell 3.
    for (s32 i = 0; i < kCells; ++i) values[turn[i]] = source[i];

    for (u8& b : mItemCell) b = 0;
    mItemCount = 0;
    mItemsPending = 0;
    s32 shown[3] = {0, 0, 0};
    for (s32 i = 0; i < dice; ++i) {
        const s32 cell = turn[items[i]];
        mItemCell[cell] = 1;
        ++mItemCount;
        mItemsPending = 1;
        // Counted from 1, so that cell 0 can be told from the zeros of unused entries.
        shown[i] = cell + 1;
    }
    if (mpUI) mpUI->setItemCells(shown);

    for (s32 i = 0; i < kCells; ++i) {
        mCell[i] = CELL_EMPTY;
        mScript[i] = values[i];
        mReach[i] = 0;
        // The starting balls are the cells with 0 on a normal card and those with 2 on a chance
        // card. A chance cell keeps its 2, a roll the card does not reach once the first roll has
        // filled the other cells.
        if (!chance && values[i] == 0) mCell[i] = k0;
        if (chance && values[i] == 2) mCell[i] = k0;
    }
    mHasReach = 0;
    if (chance) mChanceKind = k0 - 1;
    showCardLook();
}

void cQelMinigame2Field::startRound() {
    mTurn = 0;
    makeCard();
    for (s32 i = 0; i < kCells; ++i)
        if (mScript[i] == mTurn + 1) markNextRoll(i);
    mState = STATE_CARD;
    mSubState = SUB_BEGIN;
}

// Takes a roll's result: 0-3 bring ball kinds 1-4, 5 brings wild balls and 4 brings none. During a
// shuffle the cells are about to change places, so the result is only kept, and finishShuffle
// calls this again once the balls have landed. A later result in the meantime replaces the kept
// one.
void cQelMinigame2Field::drop(s32 result) {
    mDropDone = 0;
    mTurnDone = 0;
    if (mState == STATE_SHUFFLE) {
        mPendingResult = result;
        return;
    }
    mPendingResult = -1;
    mLastResult = result;
    // A roll ends the run of shuffles, so the next shuffle takes the cells as they then stand for
    // the home positions.
    mShuffleCount = 0;
    if (mpPayout) mpPayout->judge();
    // On result 4 the roulette and the markers stay, because the same cells are up again on the
    // next roll.
    if (result != 4) stopRoulette();
    // Raised before the cells are filled: schedules count from 1, so the first roll of a card must
    // look for 1. For result 4, stepState12 takes the step back.
    ++mTurn;
    if (result != 4) {
        killMarkers();
        if (auto* notice = linked<uQelMinigame2Notice>(mNotice)) notice->clearLineEffects();
    }
    redrawReach();
    if (result == 4) {
        if (mpPayout) mpPayout->lineResult(0, mChance > 0);
    } else {
        const s32 kind = result >= 0 && result <= 3 ? result + 1 : result == 5 ? CELL_WILD : CELL_EMPTY;
        for (s32 i = 0; i < kCells; ++i) {
            if (mScript[i] != mTurn) continue;
            resetBall(i);
            playAtCell(EFFECT_APPEAR, i, nullptr);
            mCell[i] = kind;
            if (kind >= 1 && kind <= 4) setPart(i, PART_KIND + kind, true);
            if (kind == CELL_WILD) setPart(i, PART_WILD, true);
        }
        // This count only decides the cue and the early bingo call. stepState3 counts again, with
        // the cells and lines, for the effects and the pay.
        if (countLines(mCell, nullptr, nullptr, 0) > 0) {
            playCue(229);
            if (auto* notice = linked<uQelMinigame2Notice>(mNotice)) notice->showBingoCall();
        }
        playCue(200);
    }
    mState = STATE_DROPPED;
    mSubState = SUB_BEGIN;
}

void cQelMinigame2Field::prepareNextRoll() {
    // The card goes on only while it has made no line and still has an empty cell. Otherwise
    // mChance decides: -1 is normal play and above 0 are chance cards left, both leading to a new
    // card, while 0 means the last chance card is over and the stage must be closed first.
    if (mNewLines == 0 && !isCardFull())
        mState = STATE_ROUND_CALL;
    else
        mState = mChance != 0 ? STATE_NEW_CARD : STATE_CHANCE_END;
    mSubState = SUB_BEGIN;
}

// ---- the frame ----

void cQelMinigame2Field::update() {
    // The effects run in every state, and the looks are applied after the shuffle has moved the
    // balls but before the early return, so balls in flight are still drawn while the states stand
    // still.
    stepSparkleAndRoulette();
    stepBlink();
    stepClearing();
    stepRefilling();
    stepLineSign();
    const bool shuffleDone = shuffleStep();
    applyLooks();
    if (!shuffleDone) return;

    struct Step {
        s32 state;
        void (cQelMinigame2Field::*run)();
    };
    // The order decides what can follow within one frame. The loop goes down the list once, so a
    // step that sets a later entry runs on at once, as from STATE_DROPPED without lines to
    // STATE_EVALUATED and STATE_ROLL_END. One that sets an earlier entry, such as STATE_CARD
    // setting STATE_ROUND_CALL, waits for the next frame. Entries with a null method are handled
    // inside the loop and must not reach the call.
    static constexpr Step kOrder[] = {
        {STATE_DROPPED, &cQelMinigame2Field::stepState3},
        {STATE_BINGO_COUNT, nullptr},
        {STATE_PAY, &cQelMinigame2Field::stepState5},
        {STATE_EVALUATED, &cQelMinigame2Field::stepState7},
        {STATE_CHANCE_START, &cQelMinigame2Field::stepState11},
        {STATE_ROLL_END, &cQelMinigame2Field::stepState12},
        {STATE_NEW_CARD, nullptr},
        {STATE_ROUND_CALL, &cQelMinigame2Field::stepState16},
        {STATE_CHANCE_END, &cQelMinigame2Field::stepState17},
        {STATE_CARD, &cQelMinigame2Field::stepState14},
    };
    for (const Step& step : kOrder) {
        if (mState != step.state) continue;
        if (step.state == STATE_BINGO_COUNT) {
            // On to the pay once the bingo count shows (at once without it).
            uQelMinigame2Notice* notice = linked<uQelMinigame2Notice>(mNotice);
            if (notice && notice->getNumber() && !notice->isNumberOpen()) return;
            mState = STATE_PAY;
            mSubState = SUB_BEGIN;
            continue;
        }
        if (step.state == STATE_NEW_CARD) {
            mTurn = 0;
            makeCard();
            mState = STATE_CARD;
            mSubState = SUB_BEGIN;
            continue;
        }
        (this->*step.run)();
        // A step that has not changed the state is still waiting, and nothing after it may run
        // this frame.
        if (mState == step.state) return;
    }
}

void cQelMinigame2Field::stepLineSign() {
    uQelMinigame2Notice* notice = linked<uQelMinigame2Notice>(mNotice);
    // Runs beside mState, on its own step variable. stepState5 waits for LINE_SIGN_NONE before it
    // pays a normal card, so every path here has to end there.
    switch (mLineSignStep) {
        case LINE_SIGN_SPARKLE:
            if (notice) notice->showCounterSparkle();
            mLineSignFrames = 0;
            mLineSignStep = LINE_SIGN_SECOND;
            break;
        case LINE_SIGN_SECOND:
            if (++mLineSignFrames < 30) break;
            if (notice) notice->showCounterSparkle2();
            if (mpUI) {
                // When the norm is met the counter is given 1 instead of 0 and the clear sign is
                // shown along with it.
                mpUI->setLineCount(mLinesToGo != 0 ? mLinesToGo : 1, false);
                if (mLinesToGo == 0) mpUI->showClearSign(true);
            }
            mLineSignStep = LINE_SIGN_WAIT_SECOND;
            break;
        case LINE_SIGN_WAIT_SECOND:
            if (notice && notice->isCounterSparkle2Playing()) break;
            if (notice) {
                notice->killCounterSparkle();
                notice->killCounterSparkle2();
            }
            mLineSignStep = LINE_SIGN_NONE;
            break;
        default: break;
    }
}

void cQelMinigame2Field::stepState3() {
    // The lines are not counted until the blocking effect has gone.
    if (mBlocking.get()) return;
    uQelMinigame2Notice* notice = linked<uQelMinigame2Notice>(mNotice);
    if (notice) {
        notice->closeRoundCall();
        notice->closeChanceKind();
    }
    s32 onLine[kCells];
    u8 lines[kLines];
    mNewLines = countLines(mCell, onLine, lines, 0);
    for (s32 i = 0; i < kCells; ++i) {
        if (!onLine[i]) continue;
        requestMotion(i, 2);
        spawnEffect(EFFECT_LINE_CELL, i, 0.5f, VxVector4{});
        // Ends as the highest cell on a line. stepState5 waits for this one ball's motion on
        // behalf of them all.
        mLastLineCell = i;
    }
    if (notice)
        for (s32 l = 0; l < kLines; ++l)
            if (lines[l]) notice->showLineCounted(l);
    if (mNewLines > 0) {
        playCue(203);
        if (notice) {
            notice->showNumber(static_cast<u32>(mNewLines), "insanm", "inseff", false);
            notice->closeBingoCall();
        }
        // Item cells on a completed line give their dice back. They are only noted here and
        // credited in PAY_WIN.
        mPendingDice += countItemCellsInLines(mCell, lines);
        // Lines made on chance cards do not count towards the next norm. On a normal card surplus
        // lines are lost: with 3 to go, 4 lines leave 0.
        if (mChance < 1) {
            mLinesToGo = mLinesToGo > mNewLines ? mLinesToGo - mNewLines : 0;
            if (mLineSignStep == LINE_SIGN_NONE) mLineSignStep = LINE_SIGN_SPARKLE;
        }
        mState = STATE_BINGO_COUNT;
    } else {
        if (mpUI) mpUI->setOddsTarget(static_cast<u32>(mTotalLines));
        mState = STATE_EVALUATED;
    }
    mSubState = SUB_BEGIN;
}

void cQelMinigame2Field::stepState5() {
    // Apart from the waits, each sub-state returns after setting the next, so the pay takes
    // several frames even when nothing holds it up.
    switch (mSubState) {
        case PAY_WAIT_BALL:
            if (!isBallMotionEnd(mLastLineCell)) return;
            // The total runs on across cards, and getLineWin is asked for the win at that total,
            // not at the new lines alone.
            mTotalLines += mNewLines;
            if (mpUI) mpUI->setOddsTarget(static_cast<u32>(mTotalLines));
            mSubState = mChance < 1 ? PAY_WAIT_SIGN : PAY_WIN;
            return;
        case PAY_WAIT_SIGN:
            if (mLineSignStep == LINE_SIGN_NONE) mSubState = PAY_SIGN_DONE;
            return;
        case PAY_SIGN_DONE: mSubState = PAY_WIN; return;
        case PAY_WIN: {
            // The win is settled only when the odds display has come to rest on the target set in
            // PAY_WAIT_BALL.
            if (mpUI && mpUI->getOddsPhase() != cQelMinigameCptUI2::ODDS_IDLE) return;
            if (auto* notice = linked<uQelMinigame2Notice>(mNotice)) notice->closeNumber();
            const s32 win = mpUI ? mpUI->getLineWin(mTotalLines) : 0;
            if (mpUI) mpUI->showGetNotice(win, mPendingDice, false);
            if (mpPayout) {
                // The win is added to what was won before, and both fields take the sum: a base of
                // 20 and a win of 15 leave 35 in each.
                const u32 total = static_cast<u32>(win) + mpPayout->mBaseWin;
                mpPayout->mBaseWin = total;
                mpPayout->mFinalWin = total;
                mpPayout->mDiceAcquired += mPendingDice;
            }
            if (mPendingDice != 0) playCommonCue(73);
            mPendingDice = 0;
            clearCard();
            mSubState = PAY_WAIT_NUMBER;
            return;
        }
        case PAY_WAIT_NUMBER: {
            uQelMinigame2Notice* notice = linked<uQelMinigame2Notice>(mNotice);
            // The bingo count must have finished closing before its unit is killed.
            if (notice && !notice->isNumberClosed()) return;
            if (notice) notice->killNumber();
            mState = STATE_EVALUATED;
            mSubState = SUB_BEGIN;
            return;
        }
        default: return;
    }
}

void cQelMinigame2Field::stepState7() {
    if (mpUI && mpUI->hasGetNotice()) return;
    const bool full = isCardFull();
    mSubState = SUB_BEGIN;
    // No line and cells still open: the card simply goes on, with no line result reported from
    // here.
    if (mNewLines == 0 && !full) {
        mState = STATE_ROLL_END;
        return;
    }
    if (mpPayout) mpPayout->lineResult(static_cast<u32>(mNewLines), mChance > 0);
    // A card that filled up without a line is cleared here; one with lines was already cleared in
    // PAY_WIN.
    if (mNewLines == 0) clearCard();
    mState = STATE_ROLL_END;
    if (mNewLines == 0 && mChance <= 0) return;
    // A finished chance card uses up one of the stage, whether or not it made a line: 3, 2, 1, 0.
    // At 0 mChanceGoesOn stays unset and prepareNextRoll closes the stage.
    if (mChance > 0) {
        --mChance;
        if (mChance > 0) mChanceGoesOn = 1;
        if (mpUI) mpUI->setLineCount(mChance, true);
    } else if (mLinesToGo == 0) {
        // Meeting the norm sets the next one to 5 lines, where the first was 3, and grants three
        // chance cards.
        mLinesToGo = 5;
        mChance = 3;
        mState = STATE_CHANCE_START;
    }
}

void cQelMinigame2Field::stepState11() {
    uQelMinigame2Notice* notice = linked<uQelMinigame2Notice>(mNotice);
    // Opens the chance stage once the old card has cleared: the lines light up, 17 frames later
    // the chance sign, flames, balloon and night background come on, and the counter then switches
    // to chance cards. stepState17 undoes the balloon, background and flames.
    switch (mSubState) {
        case CHANCE_BEGIN: mSubState = CHANCE_WAIT_CLEAR; [[fallthrough]];
        case CHANCE_WAIT_CLEAR:
            if (mClearing) return;
            if (notice) notice->showAllLines();
            mCounter = 0;
            mSubState = CHANCE_SHOW;
            return;
        case CHANCE_SHOW:
            if (++mCounter < 17) return;
            if (notice) notice->showChance(3);
            if (mpUI) {
                mpUI->setBallFrameSequence(true);
                mpUI->playFlameEffect2();
            }
            killLink(mBalloon);
            mBalloon = spawnEffect(EFFECT_BALLOON, -1, 1.0f, VxVector4{0.0f, 120.0f, 0.0f, 0.0f});
            setBackground(true);
            mSubState = CHANCE_WAIT_SIGN;
            return;
        case CHANCE_WAIT_SIGN:
            // A clear sign that is not there is not waited for.
            if (mpUI && mpUI->hasClearSign() && !mpUI->isClearSignOpen()) return;
            mSubState = CHANCE_DONE;
            [[fallthrough]];
        default:
            if (mpUI) {
                mpUI->showAllLinesSign(true);
                mpUI->setLineCount(mChance, true);
                mpUI->closeClearSign();
            }
            mState = STATE_ROLL_END;
            mSubState = SUB_BEGIN;
            return;
    }
}

void cQelMinigame2Field::stepState12() {
    // The sub-states fall through in one frame when nothing is being cleared or refilled. New
    // balls are placed only if the card has ended; otherwise the old ones stay.
    if (mSubState == REFILL_WAIT_CLEAR) {
        if (mClearing) return;
        mSubState = REFILL_PLACE;
    }
    if (mSubState == REFILL_PLACE) {
        if (mNewLines > 0 || isCardFull()) {
            for (s32 i = 0; i < kCells; ++i) resetBall(i);
            placeBalls(mCardOffset);
        }
        if (mChanceGoesOn) {
            mChanceGoesOn = 0;
            if (auto* notice = linked<uQelMinigame2Notice>(mNotice)) notice->showChance(mChance);
        }
        mSubState = REFILL_WAIT;
    }
    if (mRefilling) return;
    mState = STATE_WAIT;
    mSubState = SUB_BEGIN;
    // Set only here, after clearing and refilling are over, so isDropDone covers the whole
    // handling of the roll.
    mDropDone = 1;
    // Result 4 filled nothing, so its roll is taken back and the same scheduled cells come up
    // again.
    if (mLastResult == 4) --mTurn;
}

void cQelMinigame2Field::stepState14() {
    switch (mSubState) {
        case ITEMS_WAIT:
            // A card without dice skips the whole item sequence and goes straight to the round
            // call.
            if (!mItemsPending) break;
            mItemsPending = 0;
            mAppearFrames = 30;
            mSubState = ITEMS_APPEAR;
            return;
        case ITEMS_APPEAR:
            if (--mAppearFrames > 0) return;
            if (mpUI) mpUI->useDice(mItemCount);
            mSubState = ITEMS_PLACE;
            return;
        case ITEMS_PLACE:
            // The cockpit's dice display must be idle before the balls on the card change.
            if (mpUI && !mpUI->isDiceChanceIdle()) return;
            for (s32 i = 0; i < kCells; ++i) {
                if (!mItemCell[i]) continue;
                // The roll number is kept because the schedule is cleared next while the number's
                // parts still have to be switched off. Schedule 0 matches no roll, so no later
                // ball can overwrite the item.
                const s32 r = mScript[i];
                mCell[i] = CELL_ITEM;
                mScript[i] = 0;
                setPart(i, PART_NEXT + r, false);
                setPart(i, PART_WAITING + r, false);
                setPart(i, PART_ITEM, true);
                setPart(i, PART_ITEM_BLINK, true);
                mLook[i].mScale = 0.5f;
                playAtCell(EFFECT_APPEAR, i, nullptr);
                killLink(mNextMarker[i]);
            }
            mBlink = 1;
            mBlinkFrames = 0;
            if (mpPayout) mpPayout->mDicePlaced += mItemCount;
            playCue(228);
            mSubState = ITEMS_WAIT_BLOCKING;
            [[fallthrough]];
        case ITEMS_WAIT_BLOCKING:
            if (mBlocking.get()) return;
            break;
        default: break;
    }
    mState = STATE_ROUND_CALL;
    mSubState = SUB_BEGIN;
    mCardReady = 1;
}

void cQelMinigame2Field::stepState16() {
    if (mSubState == ROUND_CALL_SHOW) {
        prepareTurn();
        // After result 4 the roulette is still running and is left alone; otherwise it starts anew
        // for this roll.
        if (!mRouletteOn) {
            mRouletteOn = 1;
            mRouletteWait = 1;
            mRouletteFace = 0;
            mRouletteFrames = 30;
            mRouletteTurn = mTurn;
        }
        if (auto* notice = linked<uQelMinigame2Notice>(mNotice)) {
            if (mChance >= 1)
                notice->showChanceKind(mChanceKind);
            else
                notice->showRound(mTurn + 1);
        }
        mSubState = ROUND_CALL_WAIT_CARD;
    }
    if (mSubState == ROUND_CALL_WAIT_CARD) {
        if (mClearing || mRefilling) return;
        mSubState = ROUND_CALL_DONE;
    }
    mTurnDone = 1;
    mState = STATE_WAIT;
    mSubState = SUB_BEGIN;
}

void cQelMinigame2Field::stepState17() {
    if (auto* notice = linked<uQelMinigame2Notice>(mNotice)) notice->showChance(0);
    // Back to -1, so that makeCard draws a normal card and prepareNextRoll does not end the stage
    // again.
    mChance = -1;
    if (mpUI) {
        mpUI->showAllLinesSign(false);
        mpUI->setLineCount(mLinesToGo, false);
    }
    mState = STATE_NEW_CARD;
    mSubState = SUB_BEGIN;
    killLink(mBalloon);
    setBackground(false);
    if (mpUI) {
        mpUI->setBallFrameSequence(false);
        mpUI->stopFlameEffect2();
    }
}

// ---- the shuffle ----

bool cQelMinigame2Field::shuffleStep() {
    // Outside a shuffle this returns true, letting the states run, until the button is pressed.
    // The press sets up the flights and the later frames carry them out.
    if (mState != STATE_SHUFFLE) {
        if (!mpUI || !mpUI->isShufflePressed()) return true;
        mState = STATE_SHUFFLE;
        mSubState = SUB_BEGIN;
        const f32 p = mpPayout ? mpPayout->mAchievementValue : 0.0f;
        // Read before redrawReach clears the reach masks; shuffle needs to know whether the player
        // had a reach to keep it.
        const bool hadReach = mHasReach != 0;
        redrawReach();
        shuffle(p, hadReach);
        s32 longest = 0;
        for (s32 i = 0; i < kCells; ++i) {
            Move& m = mMove[i];
            const s32 t = m.mTarget;
            // The factor is 1/18 and 79.38 is 0.49 * 18 * 18 / 2, the drop that gravity causes in
            // 18 frames. A ball bound for its own height starts at 4.41, rises 17.64 in nine
            // frames and is back after the 17th. Other flights have then covered 17/18 of the way,
            // and the landing sets the exact target.
            m.mVelY = (cellY(t) - cellY(i) + 79.38f) * 0.0555556f;
            m.mVelX = (cellX(t) - cellX(i)) * 0.0555556f;
            // Starts are spread over 0-4 frames. The whole shuffle lasts as long as the latest
            // ball, 17 to 21 frames.
            m.mDelay = static_cast<s32>(minigame2FieldDraw() % 5u);
            m.mFlight = kFlightFrames;
            m.mX = cellX(i);
            m.mY = cellY(i);
            if (m.mDelay > longest) longest = m.mDelay;
        }
        mShuffleFrames = kFlightFrames + longest;
        return false;
    }
    for (Move& m : mMove) {
        if (m.mDelay > 0) {
            --m.mDelay;
            continue;
        }
        if (m.mFlight <= 0) continue;
        // Gravity acts before the move; the starting speed is worked out for this order.
        m.mVelY -= 0.49f;
        m.mX += m.mVelX;
        m.mY += m.mVelY;
        if (--m.mFlight == 0) {
            m.mX = cellX(m.mTarget);
            m.mY = cellY(m.mTarget);
        }
    }
    if (--mShuffleFrames > 0) return false;
    finishShuffle();
    return true;
}

void cQelMinigame2Field::finishShuffle() {
    // Targets overlap with cells not yet read, so the move goes through copies. The targets must
    // be a permutation, or some entries of the copies would stay unset.
    s32 script[kCells], cell[kCells];
    Look look[kCells];
    for (s32 i = 0; i < kCells; ++i) {
        script[mMove[i].mTarget] = mScript[i];
        cell[mMove[i].mTarget] = mCell[i];
        look[mMove[i].mTarget] = mLook[i];
    }
    for (s32 i = 0; i < kCells; ++i) {
        mScript[i] = script[i];
        mCell[i] = cell[i];
        mLook[i] = look[i];
        mMove[i].mX = cellX(i);
        mMove[i].mY = cellY(i);
    }
    prepareTurn();
    mState = STATE_WAIT;
    mSubState = SUB_BEGIN;
    // A result that came in during the shuffle is dropped now. The state must already be
    // STATE_WAIT, or drop would only put it aside again.
    if (mPendingResult != -1) drop(mPendingResult);
    // A press left standing would start another shuffle on the next frame.
    if (mpUI) mpUI->clearShufflePressed();
}

// Picks each ball's target. mHome tells, for the ball now at a cell, where it stood before the
// first shuffle since the last roll. Every fifth shuffle sends the balls back there, after which
// updateHome leaves mHome[i] = i.
void cQelMinigame2Field::shuffle(f32 p, bool hadReach) {
    if (mShuffleCount == 0)
        for (s32 i = 0; i < kCells; ++i) mHome[i] = i;
    ++mShuffleCount;
    if (mShuffleCount % 5 == 0) {
        for (s32 i = 0; i < kCells; ++i) mMove[i].mTarget = mHome[i];
        updateHome();
        return;
    }
    // The chance that an arrangement may contain a finished line: p = 0.25 is true for the draws
    // 0-24 out of 100.
    const bool free = p * 100.0f > static_cast<f32>(minigame2FieldDraw() % 100u);
    if (!hadReach) {
        randomArrangement(free);
        updateHome();
        return;
    }
    // A player who had a reach is meant to keep one, so up to ten arrangements are tried on copies
    // of the card until the next roll could complete a line.
    for (s32 attempt = 0; attempt < 10; ++attempt) {
        randomArrangement(free);
        s32 cells[kCells], scripts[kCells];
        for (s32 i = 0; i < kCells; ++i) {
            cells[mMove[i].mTarget] = mCell[i];
            scripts[mMove[i].mTarget] = mScript[i];
        }
        if (hasReachNextRoll(cells, scripts)) {
            updateHome();
            return;
        }
    }
    const u32 r = minigame2FieldDraw() % 1000u;
    s32 rotation = r < 333u ? 0 : r < 666u ? 1 : 2;
    // If no try kept a reach, the home arrangement is turned as a whole, which keeps its lines
    // together. Drawing the same rotation as last time moves on to the next, so 2 after 2 becomes
    // 0.
    if (rotation == mLastRotation) rotation = (rotation + 1) % 3;
    mLastRotation = rotation;
    for (s32 i = 0; i < kCells; ++i) mMove[i].mTarget = kRotation[rotation][mHome[i]];
    updateHome();
}

// Shuffles a copy of the card and writes the result as targets. With free set, b is 100 and the
// first order is taken; otherwise b is 0 and orders with a finished line are thrown away. The
// 100th is accepted whatever it holds, which bounds the loop.
void cQelMinigame2Field::randomArrangement(bool free) {
    const u32 a = minigame2FieldDraw();
    const u32 b = free ? 100u : 0u;
    s32 list[kCells];
    for (s32 n = 1; n <= 100; ++n) {
        s32 cells[kCells];
        for (s32 i = 0; i < kCells; ++i) {
            cells[i] = mCell[i];
            list[i] = i;
        }
        // Fisher-Yates from the last cell down, with the same swaps on contents and on source
        // cells, so list[k] names the cell whose ball ends at k.
        for (s32 k = kCells - 1; k >= 1; --k) {
            const s32 j = static_cast<s32>(minigame2FieldDraw() % static_cast<u32>(k + 1));
            const s32 c = cells[j];
            cells[j] = cells[k];
            cells[k] = c;
            const s32 l = list[j];
            list[j] = list[k];
            list[k] = l;
        }
        if (n == 100 || a % 100u < b) break;
        if (!hasCompleteLine(cells)) break;
    }
    // list leads from new cell to old, while a move needs old to new, so it is inverted here.
    for (s32 i = 0; i < kCells; ++i) mMove[list[i]].mTarget = i;
}

// Carries the home cells along with the balls: if the ball at cell 0 has home 4 and goes to cell
// 7, mHome[7] becomes 4. Call it once after the targets are set, as a second call would apply the
// move twice.
void cQelMinigame2Field::updateHome() {
    s32 home[kCells];
    for (s32 i = 0; i < kCells; ++i) home[mMove[i].mTarget] = mHome[i];
    for (s32 i = 0; i < kCells; ++i) mHome[i] = home[i];
}
