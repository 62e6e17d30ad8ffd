// Minigame 2 as its unit control drives it: a round, rolls with and
// without a result, the shuffle offer, a game that is finished or
// replaced, and seeded games from bet time to the payout, on small layouts
// and a seat of the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/VxRandom.h"

#include "game/common/rQelPayoutMinigame.h"
#include "game/common/uQelGUIOddsScroll.h"
#include "game/satellite/minigames/cQelMinigame2.h"
#include "game/satellite/minigames/cQelMinigame2Field.h"
#include "game/satellite/minigames/cQelMinigame2UI.h"
#include "game/satellite/minigames/cQelMinigameOdds.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/tests/MinigameTestSupport.h"
#include "game/satellite/tests/minigame2_slot_fixture.h"

namespace {

using Minigame2GameGame = Minigame2OnSeat;

using Minigame2Game = SlotGameFixture<Minigame2GameGame>;

}  // namespace

namespace minigame2_game_test {

// The eight lines of the card, rows, columns and diagonals.
constexpr s32 kLineCells[8][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6},
                                  {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}};

// A plain test of a line: no empty cell, and at most one ball kind among
// the cells that are not wild (a wild ball 5 or an item 6).
bool isCardLine(const s32* cells, const s32 (&line)[3]) {
    s32 kind = 0;
    for (s32 c : line) {
        const s32 v = cells[c];
        if (v == 5 || v == 6) continue;
        if (v == 0 || (kind != 0 && v != kind)) return false;
        kind = v;
    }
    return true;
}

s32 countCardLines(const s32* cells) {
    s32 lines = 0;
    for (const auto& line : kLineCells) lines += isCardLine(cells, line) ? 1 : 0;
    return lines;
}

// The card as the test follows it, from its first look on: each roll
// drops its ball into the cells scheduled for it, and lines or a full
// card bring a new card.
struct CardModel {
    s32 script[9] = {};
    s32 cell[9] = {};
    s32 turn = 0;
    void take(const cQelMinigame2Field& f) {
        std::copy(f.mScript, f.mScript + 9, script);
        std::copy(f.mCell, f.mCell + 9, cell);
        turn = 0;
    }
    // The lines the roll completes; newCard when the card is replaced.
    s32 roll(s32 result, bool& newCard) {
        newCard = false;
        if (result == 4) return 0;  // no ball: the same cells stay scheduled
        ++turn;
        const s32 kind = result == 5 ? 5 : result + 1;
        for (s32 i = 0; i < 9; ++i)
            if (script[i] == turn) cell[i] = kind;
        const s32 lines = countCardLines(cell);
        bool full = true;
        for (s32 v : cell) full = full && v != 0;
        newCard = lines > 0 || full;
        return lines;
    }
    // Item cells (wild cells paid back as dice) on the card.
    s32 items() const { return static_cast<s32>(std::count(cell, cell + 9, 6)); }
    // The item cells that lie on a complete line.
    s32 itemsInLines() const {
        bool paid[9] = {};
        for (const auto& line : kLineCells)
            if (isCardLine(cell, line))
                for (s32 c : line) paid[c] = paid[c] || cell[c] == 6;
        return static_cast<s32>(std::count(paid, paid + 9, true));
    }
};

// A table of 16 medals a line and no deduction, drawing any of the cards.
void useLineTable(cQelPayoutMinigame2* p) {
    p->mStarted = 0;
    p->mBase = 16.0f;
    p->mDeduction = 0.0f;
    p->mNormaliser = 1.0f;
    for (cQelPayoutRange& range : p->mLines) {
        range.mLower = 0.0f;
        range.mUpper = 28.0f;
        range.mCentre = 14.0f;
    }
}

}  // namespace minigame2_game_test

TEST_F(Minigame2Game, RoundAndRollsCountedOnThePayoutObject) {
    ASSERT_TRUE(run(4));
    EXPECT_TRUE(mGame->getField()->isCardReady());
    cQelPayoutMinigame2* payout = mGame->getPayout();

    mGame->setResult(2);
    ASSERT_TRUE(run(8));
    EXPECT_TRUE(mGame->isResultAccepted());
    EXPECT_TRUE(mGame->isResultApplied());
    EXPECT_EQ(payout->mCounter[cQelMinigame2::kRollTotal], 1);
    EXPECT_EQ(payout->mCounter[cQelMinigame2::kRollOfResult + 2], 1);
    ASSERT_TRUE(run(11));
    EXPECT_TRUE(mGame->isNextReady());

    // A roll without a result counts only in the total, and the field still
    // plays it.
    mGame->clearResult();
    ASSERT_TRUE(run(8));
    EXPECT_EQ(payout->mCounter[cQelMinigame2::kRollTotal], 2);
    s32 perResult = 0;
    for (u32 r = 0; r < 6; ++r) perResult += payout->mCounter[cQelMinigame2::kRollOfResult + r];
    EXPECT_EQ(perResult, 1);
    EXPECT_EQ(mGame->getField()->mTurn, 2);
}

TEST_F(Minigame2Game, ShuffleOfferFollowsTheLastRollOutsideTheChanceStage) {
    ASSERT_TRUE(run(4));
    mGame->setLastRoll(true);
    frame();
    EXPECT_TRUE(mGame->getUI()->isShuffleOffered());
    mGame->getField()->mChance = 2;
    frame();
    EXPECT_FALSE(mGame->getUI()->isShuffleOffered());
}

// A finished or replaced game answers no request: the field does not step.
TEST_F(Minigame2Game, FinishedGameStopsTheField) {
    ASSERT_TRUE(run(4));
    mGame->requestFinish();
    mGame->setResult(0);
    EXPECT_FALSE(run(8, 10));
    EXPECT_EQ(mGame->getField()->mTurn, 0);
}

TEST_F(Minigame2Game, ReplacedGameStopsTheField) {
    ASSERT_TRUE(run(4));
    mGame->setReplaced();
    mGame->setResult(0);
    EXPECT_FALSE(run(8, 10));
    EXPECT_EQ(mGame->getField()->mTurn, 0);
}

TEST_F(Minigame2Game, EndOfGameRequestStaysPending) {
    ASSERT_TRUE(run(4));
    EXPECT_FALSE(run(20, 50));
    EXPECT_EQ(mGame->getState(), 20);
}

TEST_F(Minigame2Game, ALineIsPaidThroughTheCockpitAndTheRollEnds) {
    ASSERT_TRUE(run(4));
    cQelPayoutMinigame2* payout = mGame->getPayout();
    for (u32 i = 0; i < cQelPayoutMinigame2::kPoints; ++i) payout->mPoint[i] = static_cast<s32>(10 * i);
    cQelMinigame2Field* f = mGame->getField();
    const s32 cells[9] = {2, 2, 0, 1, 3, 4, 3, 4, 1};
    const s32 scripts[9] = {0, 0, 1, 0, 0, 0, 0, 0, 0};
    std::copy(cells, cells + 9, f->mCell);
    std::copy(scripts, scripts + 9, f->mScript);
    f->mTurn = 0;
    mGame->setResult(1);  // kind 2 completes the top row
    ASSERT_TRUE(run(8, 2000));
    EXPECT_EQ(f->mTotalLines, 1);
    EXPECT_EQ(payout->mBaseWin, 10u);
    EXPECT_EQ(f->mLinesToGo, 2);
    ASSERT_TRUE(run(11, 2000));
    EXPECT_TRUE(f->isCardReady());
}

// A whole game from bet time to the payout with fixed seeds: the requests
// end in order, every roll fills the cells its card schedules, the lines
// are paid by the line rule of the payout (rate minus deduction, times the
// bet over the base, per line, rounded half up) and the payout record
// takes the bet and the win.
TEST_F(Minigame2Game, AGameFromBetTimeToThePayout) {
    using minigame2_game_test::CardModel;
    struct Case {
        u32 seed;
        u32 bet;
        std::vector<s32> results;
        u32 lines;
        u32 win;
    };
    // The win is 0.9 x bet / 16 medals a line: 22 x 2.8125 = 61.875,
    // 11 x 1.125 = 12.375 and 15 x 4.5 = 67.5, rounded half up.
    const Case cases[] = {
        {5, 50, {0, 1, 5, 3, 4, 2, 0, 1}, 22, 62},
        {13, 20, {5, 5, 5, 2, 4, 5}, 11, 12},
        {40, 80, {2, 2, 1, 0, 3, 5, 5, 1, 0, 2}, 15, 68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        TearDown();
        SetUp();
        gRandom.seed(c.seed);
        mPayoutSystem.getRandom().seed(c.seed);
        mSeat->addCredit(1000);
        cQelPayoutMinigame2* p = mGame->getPayout();
        ASSERT_EQ(mPayoutSystem.getManagedData(0)->getRate(), 90u);
        const auto record = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(p->mKind));
        minigame2_game_test::useLineTable(p);
        const auto winOf = [&](u32 lines) { return static_cast<u32>(std::floor(0.9 * c.bet / 16.0 * lines + 0.5)); };
        GameRequests requests;
        auto step = [&](s32 request) { return requests.step(request, [&](s32 r) { return run(r, 3000); }); };
        ASSERT_TRUE(playBetTime(mGame, mSeat, static_cast<u16>(c.bet), requests, [&] { frame(); }));
        EXPECT_EQ(p->mBet, c.bet);
        EXPECT_EQ(mSeat->getCredit(), 1000u - c.bet);

        cQelMinigame2Field* f = mGame->getField();
        CardModel card;
        ASSERT_TRUE(step(4));
        card.take(*f);
        u32 lines = 0;
        bool chanceStage = false;
        s32 perResult[6] = {};
        for (s32 r : c.results) {
            SCOPED_TRACE(r);
            ++perResult[r];
            mGame->setResult(r);
            ASSERT_TRUE(step(8));
            bool newCard = false;
            lines += static_cast<u32>(card.roll(r, newCard));
            EXPECT_EQ(static_cast<u32>(f->mTotalLines), lines);
            EXPECT_EQ(p->mBaseWin, winOf(lines));
            ASSERT_TRUE(step(11));
            if (newCard) card.take(*f);
            EXPECT_EQ(f->mTurn, card.turn);
            chanceStage = chanceStage || f->mChance > 0;
        }
        for (s32 request : {16, 17, 18, 19}) ASSERT_TRUE(step(request));
        EXPECT_EQ(requests.ended, requests.expected);
        EXPECT_TRUE(p->mEnded);
        EXPECT_EQ(p->mCounter[cQelMinigame2::kRollTotal], static_cast<s32>(c.results.size()));
        for (u32 r = 0; r < 6; ++r) EXPECT_EQ(p->mCounter[cQelMinigame2::kRollOfResult + r], perResult[r]) << r;
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(chanceStage);  // the norm of three lines was met
        EXPECT_EQ(p->mBaseWin, c.win);
        EXPECT_EQ(p->mFinalWin, c.win);  // below the multiplier's threshold
        EXPECT_EQ(p->mDiceAcquired, 0);  // no dice held: no item cells
        const auto& entry = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(p->mKind));
        EXPECT_EQ(entry.mPendingBet - record.mPendingBet, c.bet);
        EXPECT_EQ(entry.mPendingWin - record.mPendingWin, c.win);
        expectSlotSettled(*mSeat, 1, 1000u - c.bet, c.win);
    }
}

// The ladder counts the game's lines, a line of the ladder a line of the
// bingo: bet time leaves it at 0 whatever the bet, each of its lines
// showing the odds of its count of lines at that bet; the lines paid move
// it, and the dice line it passes in play gives the cockpit a dice that
// the next card holds as an item cell, paid back when it lies on a line.
TEST_F(Minigame2Game, AGameFromBetTimeToThePayoutEarnsTheLaddersDiceLineInPlay) {
    using minigame2_game_test::CardModel;
    constexpr u32 kBet = 50;
    constexpr s32 kDiceLine = 2;
    const std::vector<s32> results = {0, 1, 5, 3, 4, 2, 0, 1, 5, 5, 2, 3, 5, 0};
    gRandom.seed(5);
    mPayoutSystem.getRandom().seed(5);
    mSeat->addCredit(1000);
    cQelPayoutMinigame2* p = mGame->getPayout();
    minigame2_game_test::useLineTable(p);
    // The first medal of stock sets a dice on the ladder's line of two lines.
    p->mThreshold = 0;
    p->mEvent[0] = {1, 1.0f, kDiceLine, 0.0f};
    const auto winOf = [](u32 lines) { return static_cast<u32>(std::floor(0.9 * kBet / 16.0 * lines + 0.5)); };
    GameRequests requests;
    auto step = [&](s32 request) { return requests.step(request, [&](s32 r) { return run(r, 3000); }); };
    ASSERT_TRUE(playBetTime(mGame, mSeat, static_cast<u16>(kBet), requests, [&] { frame(); }));

    cQelMinigame2UI* ui = mGame->getUI();
    cQelMinigameOddsBase* odds = ui->getOddsTable();
    ASSERT_NE(odds, nullptr);
    EXPECT_EQ(odds->getPosition(), 0);
    EXPECT_EQ(odds->getTarget(), 0);
    EXPECT_EQ(ui->getDiceTotal(), 0);
    for (u32 i = 0; i < odds->getLineArraySize(); ++i) {
        SCOPED_TRACE(i);
        const cQelMinigameOddsBase::cQelMinigameOddsLine* line = odds->getLine(i);
        EXPECT_EQ(line->getValue(), static_cast<s32>(i));
        ASSERT_NE(line->getOddsCounter(), nullptr);
        EXPECT_EQ(line->getOddsCounter()->getValue(), static_cast<u32>(p->getPointValue(i)));
        EXPECT_EQ(line->isHighlighted(), static_cast<s32>(i) == kDiceLine);
    }
    EXPECT_EQ(p->getPointValue(1), static_cast<s32>(winOf(1)));

    cQelMinigame2Field* f = mGame->getField();
    CardModel card;
    ASSERT_TRUE(step(4));
    card.take(*f);
    EXPECT_EQ(card.items(), 0);
    u32 lines = 0;
    s32 itemsShown = 0;
    s32 itemsPaid = 0;
    for (s32 r : results) {
        SCOPED_TRACE(r);
        mGame->setResult(r);
        ASSERT_TRUE(step(8));
        bool newCard = false;
        const u32 before = lines;
        lines += static_cast<u32>(card.roll(r, newCard));
        if (lines != before) itemsPaid += card.itemsInLines();
        EXPECT_EQ(static_cast<u32>(f->mTotalLines), lines);
        EXPECT_EQ(odds->getPosition(), static_cast<s32>(lines));
        EXPECT_EQ(p->mBaseWin, winOf(lines));
        // The dice is earned on the roll that takes the ladder past its line.
        EXPECT_EQ(ui->getDiceTotal(), before < kDiceLine && lines >= kDiceLine ? 1 : 0);
        EXPECT_EQ(p->mDiceAcquired, itemsPaid);
        ASSERT_TRUE(step(11));
        if (newCard) {
            card.take(*f);
            itemsShown += card.items();
            // Only the first card after the dice line holds an item cell.
            EXPECT_EQ(card.items(), before < kDiceLine && lines >= kDiceLine ? 1 : 0);
        }
    }
    for (s32 request : {16, 17, 18, 19}) ASSERT_TRUE(step(request));
    EXPECT_EQ(requests.ended, requests.expected);
    EXPECT_GE(lines, static_cast<u32>(kDiceLine));
    EXPECT_EQ(itemsShown, 1);
    EXPECT_EQ(p->mDicePlaced, 1);
    EXPECT_EQ(p->mDiceAcquired, itemsPaid);
    EXPECT_EQ(p->mFinalWin, winOf(lines));
    expectSlotSettled(*mSeat, 1, 1000u - kBet, winOf(lines));
}
