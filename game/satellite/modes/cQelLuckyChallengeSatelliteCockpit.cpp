/*
 * Runs the betting screen on which the seat may bet on several characters, with a treasure stock
 * and a map of bonus coins for each. takeBet books a touch, has the payout judge it and shows the
 * resulting treasure and coins. Later advanceMapIcon walks an icon to its coins, and applyChance
 * multiplies the treasures, which update then counts up one character after another. The treasure
 * counters hold the current amounts themselves, while mTarget, mPending and mCounting steer the
 * counting. startBetting must run before openPocketRule, since it sets the positions from which
 * the stocks slide.
 */
#include "game/satellite/modes/cQelLuckyChallengeSatelliteCockpit.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUI.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/seat/QelSeatUnits.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelLuckyChallengeSatelliteCockpit, cQelLuckyChallengeCockpitBase, 0);

namespace {

// Indexes into kLayoutPaths and mpLayouts; the order must stay that of the path table.
enum : u32 {
    LC_FRAME,
    LC_TITLE,
    LC_MAP,
    LC_ICON,
    LC_GET,
    LC_COIN,
    LC_RULE,
    LC_TOTAL_BET,
    LC_BET_BASE,
    LC_BUTTON,
    LC_STOCK,
    LC_TREASURE,
    LC_COIN_TOTAL
};
// Where the stocks end their slide. They stand 160 apart there against 176 at the start, so the
// outer two move inwards: character 0 from 376 to 400, character 3 from 904 to 880.
constexpr f32 kSlideTargetX[4] = {400.0f, 560.0f, 720.0f, 880.0f};
constexpr f32 kSlideTargetY = 44.0f;

// Hands its argument back, so it can be wrapped round a place call; null passes through to the
// caller's own check.
uQelGUIMultiDisp* playing(uQelGUIMultiDisp* unit) {
    if (unit) unit->setPlay(1);
    return unit;
}

void luckyChallengeSatelliteCockpitDraw(const UnitLink& link, bool on) {
    if (cUnit* unit = link.get()) unit->setDisplaySwitch(on);
}

// The digits shown of a value: 1 below 10 ... 5 from 10000 on.
s32 digits(u32 value) {
    const s32 n = cQelCockpitSatellite::digitCount(value);
    return n > 5 ? 5 : n;
}

// Sets the number of digits along with the value, as the two must match. Accepts null, so callers
// can pass the result of a getter directly.
void showCount(uExtGUICounter* counter, u32 value) {
    if (!counter) return;
    counter->setDigitStyle(digits(value));
    counter->setValue(value);
}
}  // namespace

const char* const cQelLuckyChallengeSatelliteCockpit::kLayoutPaths[kLayouts] = {
    "st\\rlt\\lucky\\gui\\baseflm",
    "st\\rlt\\lucky\\gui\\basetitle",
    "st\\rlt\\lucky\\gui\\map_base",
    "st\\rlt\\lucky\\gui\\map_ic_cha",
    "st\\rlt\\lucky\\gui\\map_get",
    "st\\rlt\\lucky\\gui\\map_ic_mdl",
    "st\\rlt\\lucky\\gui\\rule_pk",
    "st\\rlt\\lucky\\gui\\totalbet",
    "st\\rlt\\lucky\\gui\\bet_base",
    "st\\rlt\\lucky\\gui\\bet_btn",
    "st\\rlt\\lucky\\gui\\stk_treasure_base",
    "st\\rlt\\lucky\\gui\\stk_treasure_win",
    "st\\rlt\\lucky\\gui\\stk_mdl"};

cQelLuckyChallengeSatelliteCockpit::~cQelLuckyChallengeSatelliteCockpit() {
    releaseUnits();
    // Covers destruction during betting, when closeBetWindow has not yet switched the keys off.
    if (mStation >= 0) setBetKeys(false);
}

// ---- Values ----

// The coins and the pictures ("setmlt" labels) that show them.
static constexpr struct {
    u32 value;
    s32 label;
} kLuckyCoins[] = {{10, 10021}, {30, 10022}, {50, 10023}, {100, 10024}};

s32 cQelLuckyChallengeSatelliteCockpit::coinLabel(u32 value) {
    for (const auto& c : kLuckyCoins)
        if (c.value == value) return c.label;
    // The fallback label stands for the coin of 5, which is not in the table; coinValue turns it
    // back into 5. An amount missing from the table, such as 7, would also be shown and later
    // counted as 5.
    return 10020;
}

u32 cQelLuckyChallengeSatelliteCockpit::coinValue(s32 label) {
    for (const auto& c : kLuckyCoins)
        if (c.label == label) return c.value;
    return 5;
}

f32 cQelLuckyChallengeSatelliteCockpit::mapTarget(u32 step) {
    // The frame at which the walk of a step ends. The icon moves one frame per update, so the
    // three walks take 40, 40 and 20 updates.
    return step == 1 ? 40.0f : step == 2 ? 80.0f : step >= 3 ? 100.0f : 0.0f;
}

// The counter on screen is the store of the treasure: there is no second copy, and without the
// unit the treasure reads as 0.
u32 cQelLuckyChallengeSatelliteCockpit::getTreasure(u32 c) const {
    const uExtGUICounter* counter = getTreasureCounter(c);
    return counter ? counter->getValue() : 0;
}

u32 cQelLuckyChallengeSatelliteCockpit::getCoinTotal() const {
    const auto* counter = qelUnitAs<uExtGUICounter>(mCoinTotal);
    return counter ? counter->getValue() : 0;
}

u32 cQelLuckyChallengeSatelliteCockpit::getTotalBet() const {
    u32 sum = 0;
    for (u32 bet : mBet) sum += bet;
    return sum;
}

uQelGUIMultiDisp* cQelLuckyChallengeSatelliteCockpit::getCoinIcon(u32 c, u32 row) const {
    return c < kCharacters && row < kRows ? qelUnitAs<uQelGUIMultiDisp>(mCoins[c][row]) : nullptr;
}
cUnit* cQelLuckyChallengeSatelliteCockpit::getGetMark(u32 c, u32 row) const {
    return c < kCharacters && row < kRows ? mGetMarks[c][row].get() : nullptr;
}
uQelGUIMultiDisp* cQelLuckyChallengeSatelliteCockpit::getStockBase(u32 c) const {
    return c < kCharacters ? qelUnitAs<uQelGUIMultiDisp>(mStocks[c].mBase) : nullptr;
}
uExtGUICounter* cQelLuckyChallengeSatelliteCockpit::getTreasureCounter(u32 c) const {
    return c < kCharacters ? qelUnitAs<uExtGUICounter>(mStocks[c].mCounter) : nullptr;
}
bool cQelLuckyChallengeSatelliteCockpit::hasCoinIcon(u32 c, u32 row) const { return getCoinIcon(c, row) != nullptr; }

// ---- Operations ----

void cQelLuckyChallengeSatelliteCockpit::setup(s32 station, cQelPayoutLuckyChallenge* payout) {
    beginSetup(station, kLayoutPaths, mpLayouts, kLayouts);
    mpPayout = payout;
}

void cQelLuckyChallengeSatelliteCockpit::openTitle() { mTitle = openPlaying(kLayoutPaths[LC_TITLE], 2300); }

void cQelLuckyChallengeSatelliteCockpit::openMap() {
    mMapBase = openPlaying(kLayoutPaths[LC_MAP], 1300);
    for (u32 c = 0; c < kCharacters; ++c) {
        Icon& icon = mIcons[c];
        // The walk state is reset even if no unit can be made, because stepIcons advances it and
        // collects coins without needing the icon.
        icon.mStep = 0;
        icon.mMoving = 0;
        icon.mFrame = 0.0f;
        auto* unit = playing(static_cast<uQelGUIMultiDisp*>(
            place(new uQelGUIMultiDisp(), kLayoutPaths[LC_ICON], 1320 + c, 48.0f * static_cast<f32>(c), 0.0f)));
        icon.mUnit = unit;
        if (!unit) continue;
        unit->setParts("insmlt");
        unit->playSequence(1, false);
        unit->setItemSequenceInParts("setmlt", 10020 + static_cast<s32>(c));
    }
}

void cQelLuckyChallengeSatelliteCockpit::startBetting() {
    if (auto* total =
            static_cast<uExtGUICounter*>(place(new uExtGUICounter(), kLayoutPaths[LC_TOTAL_BET], 1500, 0, 0))) {
        total->setParts("insanm");
        total->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4");
        showCount(total, 0);
        total->open();
        mTotalBet = total;
    }
    if (auto* base =
            static_cast<uExtGUIInstantDisp*>(place(new uExtGUIInstantDisp(), kLayoutPaths[LC_BET_BASE], 1400, 0, 0))) {
        base->setParts("insanm");
        base->open();
        mBetBase = base;
    }
    for (u32 c = 0; c < kCharacters; ++c) {
        auto* button = static_cast<uExtGUIButton*>(
            place(new uExtGUIButton(), kLayoutPaths[LC_BUTTON], 1401 + c, 176.0f * static_cast<f32>(c), 0.0f));
        mButtons[c] = button;
        if (!button) continue;
        button->setParts("insanm", "insmlt");
        button->open();
    }
    // Set before refreshBetButtons, so that the buttons are refreshed for open betting.
    mBettingOpen = 1;
    refreshBetButtons();
    for (u32 c = 0; c < kCharacters; ++c) {
        Stock& stock = mStocks[c];
        // Start positions 376, 552, 728 and 904 at height 364. openPocketRule computes the slide
        // from them, and stepSlide changes them.
        stock.mPos = VxVector4{376.0f + 176.0f * static_cast<f32>(c), 364.0f, 0.0f, 0.0f};
        stock.mTarget = 0;
        stock.mPending = 0;
        auto* base = playing(static_cast<uQelGUIMultiDisp*>(
            place(new uQelGUIMultiDisp(), kLayoutPaths[LC_STOCK], 1600 + 10 * c, stock.mPos.x, stock.mPos.y)));
        stock.mBase = base;
        if (base) {
            base->setParts("insmlt");
            base->setItemSequenceInParts("setmlt", 10020 + static_cast<s32>(c));
            base->playSequence(2, true);
        }
        auto* counter = static_cast<uExtGUICounter*>(
            place(new uExtGUICounterPlus(), kLayoutPaths[LC_TREASURE], 1601 + 10 * c, stock.mPos.x, stock.mPos.y));
        stock.mCounter = counter;
        if (!counter) continue;
        counter->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5");
        showCount(counter, 0);
        counter->open();
    }
    if (auto* coins =
            static_cast<uExtGUICounter*>(place(new uExtGUICounterPlus(), kLayoutPaths[LC_COIN_TOTAL], 1700, 0, 0))) {
        coins->setParts("insanm");
        coins->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
        // The total starts at 0 and is its own store: collectCoin reads it back from the counter
        // to add to it.
        showCount(coins, 0);
        coins->open();
        mCoinTotal = coins;
    }
    for (u32& bet : mBet) bet = 0;
    // The keys come last, when the buttons, counters and cleared bets that a touch works on are in
    // place.
    setBetKeys(true);
}

// Ends the touches but leaves the total bet, the stocks and the coins on the screen; hideMap
// removes those.
void cQelLuckyChallengeSatelliteCockpit::closeBetWindow() {
    mBettingOpen = 0;
    setBetKeys(false);
    if (auto* base = qelUnitAs<uExtGUIInstantDisp>(mBetBase)) base->close();
    for (u32 c = 0; c < kCharacters; ++c)
        if (uExtGUIButton* button = getBetButton(c)) button->hide();
}

void cQelLuckyChallengeSatelliteCockpit::openPocketRule() {
    if (auto* rule =
            static_cast<uExtGUIInstantDisp*>(place(new uExtGUIInstantDisp(), kLayoutPaths[LC_RULE], 1200, 0, 0))) {
        rule->setParts("insanm");
        rule->open();
        mPocketRule = rule;
    }
    for (u32 c = 0; c < kCharacters; ++c) {
        Stock& stock = mStocks[c];
        // Splits the way into kSlideFrames equal steps, so the four stocks arrive together however
        // far they move sideways. Character 0 has 24 to go in x and -320 in y.
        stock.mStep = VxVector4{(kSlideTargetX[c] - stock.mPos.x) / static_cast<f32>(kSlideFrames),
                                (kSlideTargetY - stock.mPos.y) / static_cast<f32>(kSlideFrames), 0.0f, 0.0f};
    }
    mSliding = 1;
}

// Kills what is no longer needed but only hides the stocks and the coin total, because their
// counters hold the amounts that getTreasure and getCoinTotal read.
void cQelLuckyChallengeSatelliteCockpit::hideMap() {
    qelKillUnit(mTotalBet);
    qelKillUnit(mPocketRule);
    qelKillUnit(mMapBase);
    for (u32 c = 0; c < kCharacters; ++c) {
        qelKillUnit(mIcons[c].mUnit);
        for (u32 row = 0; row < kRows; ++row) {
            qelKillUnit(mCoins[c][row]);
            qelKillUnit(mGetMarks[c][row]);
        }
        luckyChallengeSatelliteCockpitDraw(mStocks[c].mBase, false);
        luckyChallengeSatelliteCockpitDraw(mStocks[c].mCounter, false);
    }
    luckyChallengeSatelliteCockpitDraw(mCoinTotal, false);
}

void cQelLuckyChallengeSatelliteCockpit::advanceMapIcon(u32 c) {
    if (c >= kCharacters) return;
    Icon& icon = mIcons[c];
    // A request during a walk is dropped, not queued: two calls in one frame give one step. After
    // the third step the icon stays where it is.
    if (icon.mMoving || icon.mStep >= 3) return;
    ++icon.mStep;
    icon.mMoving = 1;
}

void cQelLuckyChallengeSatelliteCockpit::releaseUnits() {
    for (UnitLink* link : {&mFrame, &mTitle, &mMapBase, &mPocketRule, &mTotalBet, &mBetBase, &mCoinTotal})
        qelKillUnit(*link);
    for (u32 c = 0; c < kCharacters; ++c) {
        qelKillUnit(mIcons[c].mUnit);
        qelKillUnit(mButtons[c]);
        qelKillUnit(mStocks[c].mBase);
        qelKillUnit(mStocks[c].mCounter);
        for (u32 row = 0; row < kRows; ++row) {
            qelKillUnit(mCoins[c][row]);
            qelKillUnit(mGetMarks[c][row]);
        }
    }
    // The layouts are released after the units that were placed with them.
    releaseLayouts(mpLayouts, kLayouts);
}

// ---- Coins ----

void cQelLuckyChallengeSatelliteCockpit::placeCoin(u32 c, u32 row, u32 value) {
    // No bonus means no new coin; a coin already lying there is left as it is.
    if (value == 0) return;
    const s32 label = coinLabel(value);
    if (uQelGUIMultiDisp* coin = getCoinIcon(c, row)) {
        // takeBet calls this after each accepted touch, mostly with the coin unchanged. Returning
        // here keeps its animation from restarting.
        if (coin->getItemA(0) && static_cast<s32>(coin->getItemA(0)->getChildSequenceId()) == label) return;
        coin->setSubSequence(label);
        coin->playSequence(uExtGUI::kSeqReplay, true);
        return;
    }
    // The column follows the character and the row counts upwards: character 2 has its coins at x
    // 1184, row 0 at y 264 and row 1 at y 200.
    auto* coin = playing(static_cast<uQelGUIMultiDisp*>(place(new uQelGUIMultiDisp(), kLayoutPaths[LC_COIN], 1310 + c,
                                                              1088.0f + 48.0f * static_cast<f32>(c),
                                                              264.0f - 64.0f * static_cast<f32>(row))));
    mCoins[c][row] = coin;
    if (!coin) return;
    coin->setParts("insmlt");
    coin->setItemSequenceInParts("setmlt", label);
    coin->playSequence(2, true);
}

void cQelLuckyChallengeSatelliteCockpit::collectCoin(u32 c, u32 row) {
    uQelGUIMultiDisp* coin = getCoinIcon(c, row);
    // A character without a coin in this row passes the place with no sound and no gain.
    if (!coin) return;
    coin->playSequence(3, true);
    if (mGetMarks[c][row].get()) return;  // a coin counts once
    // The label is read from the coin on screen, so the amount added is the one the player sees.
    // Without the item the label falls back to that of the coin of 5.
    const s32 label = coin->getItemA(0) ? static_cast<s32>(coin->getItemA(0)->getChildSequenceId()) : coinLabel(0);
    auto* mark = playing(static_cast<uQelGUIMultiDisp*>(place(new uQelGUIMultiDisp(), kLayoutPaths[LC_GET], 1330 + c,
                                                              1088.0f + 48.0f * static_cast<f32>(c),
                                                              264.0f - 64.0f * static_cast<f32>(row))));
    mGetMarks[c][row] = mark;
    if (mark) {
        mark->setParts("insmlt");
        mark->playSequence(1, false);
        mark->setItemSequenceInParts("setmlt", label);
    }
    // The label is turned back into its amount: with a total of 10 and label 10022, which is 30,
    // the counter goes to 40.
    if (auto* total = qelUnitAs<uExtGUICounter>(mCoinTotal)) showCount(total, total->getValue() + coinValue(label));
    // The stop has to precede the request, or it would end the sound just asked for.
    stopLuckySe(0);
    requestLuckySe(0);
}

// ---- Frame ----

void cQelLuckyChallengeSatelliteCockpit::takeBet() {
    cQelDataSatellite* data = getData();
    const u32 key = pressedKey();
    if (!data || key == 0) return;
    // The keys follow the characters in plain order here, without the crossing of the second
    // version.
    const u32 c = key - kFirstKey;
    const u32 step = data->getBetStep();
    if (!canBet(c, step, data->getCreditRoom())) return;
    if (uExtGUIButton* button = getBetButton(c)) button->press();
    requestSe(6);
    // What the seat data returns is added to the bet and to the payout, not the step asked for, so
    // the sums stay equal.
    const u32 placed = data->placeLuckyBet(c, step);
    mBet[c] += placed;
    if (auto* total = qelUnitAs<uExtGUICounter>(mTotalBet)) showCount(total, getTotalBet());
    if (!mpPayout) return;
    mpPayout->mBet4[c] += static_cast<s32>(placed);
    mpPayout->mBet += placed;
    // judge must run after both bet sums are raised and before the win and the bonuses are read
    // below, which would otherwise be those of the previous touch.
    mpPayout->judge();
    const u32 treasure = static_cast<u32>(mpPayout->mWin4[c]);
    // Target and counter get the same amount at once, so a bet never starts a count in stepStocks.
    mStocks[c].mTarget = treasure;
    showCount(getTreasureCounter(c), treasure);
    placeCoin(c, 1, static_cast<u32>(mpPayout->mSecondBonus[c]));
    placeCoin(c, 0, static_cast<u32>(mpPayout->mFirstBonus[c]));
}

void cQelLuckyChallengeSatelliteCockpit::stepIcons() {
    for (u32 c = 0; c < kCharacters; ++c) {
        Icon& icon = mIcons[c];
        if (icon.mMoving) {
            // The frame advances whether or not the icon or its "move" variable is found, so the
            // coins are collected on time in either case.
            icon.mFrame += 1.0f;
            if (auto* unit = qelUnitAs<uQelGUIMultiDisp>(icon.mUnit))
                if (auto* var = static_cast<cGUIVarFloat*>(unit->findVariableByName("move")))
                    var->wrapValue(icon.mFrame, false);
            if (icon.mFrame >= mapTarget(icon.mStep)) {
                // Set to the exact end, from which the next walk goes on. The first stop collects
                // the coin of row 0, the second that of row 1, and the third has none.
                icon.mFrame = mapTarget(icon.mStep);
                icon.mMoving = 0;
                if (icon.mStep == 1) collectCoin(c, 0);
                if (icon.mStep == 2) collectCoin(c, 1);
            }
        }
        for (u32 row = 0; row < kRows; ++row) {
            uQelGUIMultiDisp* coin = getCoinIcon(c, row);
            cGUIInstAnimation* part = coin ? coin->getPart(0) : nullptr;
            // Sequence 2 is the one placeCoin starts on a new coin; once it has run out the coin
            // changes to sequence 1. A collected coin plays sequence 3 and is not touched here.
            if (part && part->getSequence() == 2 && coin->isAnimationEnd()) coin->playSequence(1, false);
        }
    }
}

void cQelLuckyChallengeSatelliteCockpit::showStock(u32 c, u32 value) {
    if (uExtGUICounter* counter = getTreasureCounter(c)) showCount(counter, value);
}

// Counts the stocks up, one at a time. With 100 in the stock, a target of 200 and 2 pending, the
// first pass leaves 1 pending, shows 200 and starts the replay. Further calls wait until it ends;
// the second pass leaves 0 pending, replays once more and hands over to the next stock.
void cQelLuckyChallengeSatelliteCockpit::stepStocks() {
    bool replaying = false;
    for (u32 c = 0; c < kCharacters; ++c) {
        uQelGUIMultiDisp* base = getStockBase(c);
        cGUIInstAnimation* part = base ? base->getPart(0) : nullptr;
        if (!part || part->getSequence() != uExtGUI::kSeqReplay) continue;
        if (base->isAnimationEnd()) {
            base->playSequence(1, false);
            // Once the replay is over the counter is set to the target, so the amount is right
            // however the count was reached.
            showStock(c, mStocks[c].mTarget);
        } else {
            replaying = true;
        }
    }
    // A replay still running on one stock holds back the next pass for all of them, so they do not
    // overlap. An mCounting of -1 means that nothing is to be counted.
    if (replaying || mCounting < 0 || mCounting >= static_cast<s32>(kCharacters)) return;
    const u32 c = static_cast<u32>(mCounting);
    Stock& stock = mStocks[c];
    if (stock.mPending > 0) --stock.mPending;
    if (getTreasure(c) < stock.mTarget) {
        mGrown = mCounting;
        showStock(c, stock.mTarget);
    }
    if (uQelGUIMultiDisp* base = getStockBase(c)) base->playSequence(uExtGUI::kSeqReplay, true);
    requestLuckySe(26);
    if (stock.mPending > 0) return;
    mCounting = -1;
    // Searches round from the character just finished: after 1 come 2, 3 and 0, then 1 itself,
    // which has nothing pending now. If none is found, mCounting stays -1 and the counting ends.
    for (u32 i = 1; i <= kCharacters; ++i) {
        const u32 next = (c + i) % kCharacters;
        if (mStocks[next].mPending > 0) {
            mCounting = static_cast<s32>(next);
            break;
        }
    }
}

void cQelLuckyChallengeSatelliteCockpit::moveStock(u32 c) {
    const Stock& stock = mStocks[c];
    for (const UnitLink* link : {&stock.mBase, &stock.mCounter})
        if (auto* unit = qelUnitAs<uExtGUI>(*link)) unit->setPosition(stock.mPos.x, stock.mPos.y);
}

void cQelLuckyChallengeSatelliteCockpit::stepSlide() {
    if (!mSliding) return;
    bool arrived = false;
    for (u32 c = 0; c < kCharacters; ++c) {
        Stock& stock = mStocks[c];
        stock.mPos.x += stock.mStep.x;
        stock.mPos.y += stock.mStep.y;
        // Height alone decides, since the stocks share start height, target height and step.
        arrived = arrived || stock.mPos.y <= kSlideTargetY;
    }
    if (arrived) {
        // Puts the stocks on their exact targets, as repeated adding of rounded steps can end
        // slightly beside them.
        for (u32 c = 0; c < kCharacters; ++c) mStocks[c].mPos = VxVector4{kSlideTargetX[c], kSlideTargetY, 0.0f, 0.0f};
        mSliding = 0;
    }
    for (u32 c = 0; c < kCharacters; ++c) moveStock(c);
}

void cQelLuckyChallengeSatelliteCockpit::update() {
    // Bets come first, so the treasure and coins of a touch are in place before the steps below,
    // and the buttons are refreshed last with the new bets.
    if (mBettingOpen) takeBet();
    stepIcons();
    stepStocks();
    stepSlide();
    refreshBetButtons();
}

void cQelLuckyChallengeSatelliteCockpit::applyChance() {
    // Finishes what is left of the previous chance at once. The new multiplier works on the amount
    // in the counter, so a stock still showing 100 on its way to 200 must first stand at 200.
    for (u32 c = 0; c < kCharacters; ++c) {
        if (mStocks[c].mPending == 0) continue;
        showStock(c, mStocks[c].mTarget);
        mStocks[c].mPending = 0;
    }
    mCounting = -1;
    if (!mpPayout) return;
    mpPayout->addCount();
    // Read after addCount, so the first chance has count 1 and takes multiplier 0 of the table.
    const s32 count = mpPayout->mCount;
    // The multiplier of the first, second and third chance; 1 after them.
    const f32 multiplier = count >= 1 && count <= 3 ? mpPayout->mCountMultiplier[count - 1] : 1.0f;
    for (u32 c = 0; c < kCharacters; ++c) {
        const u32 treasure = getTreasure(c);
        if (treasure == 0) continue;
        Stock& stock = mStocks[c];
        // The fraction is cut off: a treasure of 15 with a multiplier of 1.5 gives 22.
        stock.mTarget = static_cast<u32>(static_cast<f32>(treasure) * multiplier);
        // Without growth there is nothing to count, as with the multiplier 1 after the third
        // chance.
        if (stock.mTarget <= treasure) continue;
        // Two pending passes make stepStocks play the stock's animation twice.
        stock.mPending = 2;
        // The lowest character that grows begins; stepStocks finds the others by their pending
        // count.
        if (mCounting < 0) mCounting = static_cast<s32>(c);
    }
}
