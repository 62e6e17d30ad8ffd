/*
 * Runs a scrolling odds table: a window of lines, each showing a value, its odds and a dice item,
 * plus one spare line that waits to come in at the top row. After setup and show, update advances
 * a state machine once a frame and then steps the lines. reset arms a start pass that marks the
 * lines whose value holds a die, setTarget starts scrolls that run until the position reaches the
 * target, and addDiceStock animates the stock display. Dice met on the way collect in mDice until
 * takeDice fetches them. The lines own their displays through links, and the table owns the lines.
 */
#include "game/satellite/minigames/cQelMinigameOdds.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/records/cQelPayoutMinigame.h"

VX_DTI_DEFINE(cQelMinigameOddsBase, cQelMinigameObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cQelMinigameOdds1, cQelMinigameOddsBase, 0);
VX_DTI_DEFINE(cQelMinigameOddsBase::cQelMinigameOddsLine::uQelOddsItem, uQelGUIOddsScroll, 0);
VX_DTI_DEFINE_NAMED(cQelMinigameOddsBase::cQelMinigameOddsLine, "cQelMinigameOddsBase::cQelMinigameOddsLine",
                    cQelMinigameObject, VxDTI::ATTR_ABSTRACT);

namespace {

// A display that is not playing (or never played).
bool stopped(uQelGUIMultiDisp* d) {
    // A missing display or part counts as stopped, so a state that waits on it moves on instead of
    // hanging.
    if (!d) return true;
    cGUIInstAnimation* part = d->getPart(0);
    return !part || !uExtGUI::isPartRunning(part) || d->isPartEnded(part);
}

// Indexed by the table's kind; entry 0 serves kinds outside 1-4.
constexpr s32 kLookOfKind[5] = {10020, 10021, 10022, 10024, 10025};

}  // namespace

// ---- Item ----

bool cQelMinigameOddsBase::cQelMinigameOddsLine::uQelOddsItem::playOff() {
    // The play overrides below ask this first: an item that is off shows its off sequence in
    // whatever phase the scroll is, and only an item that is on gets the base class's animation.
    if (mOn) return false;
    playSequence(kSeqOff, false);
    return true;
}

void cQelMinigameOddsBase::cQelMinigameOddsLine::uQelOddsItem::playIn() {
    if (!playOff()) uQelGUIOddsScroll::playIn();
}
void cQelMinigameOddsBase::cQelMinigameOddsLine::uQelOddsItem::playShown() {
    if (!playOff()) uQelGUIOddsScroll::playShown();
}
void cQelMinigameOddsBase::cQelMinigameOddsLine::uQelOddsItem::playOut() {
    if (!playOff()) uQelGUIOddsScroll::playOut();
}
void cQelMinigameOddsBase::cQelMinigameOddsLine::uQelOddsItem::playReenter() {
    if (!playOff()) uQelGUIOddsScroll::playReenter();
}
void cQelMinigameOddsBase::cQelMinigameOddsLine::uQelOddsItem::playScroll() {
    if (!playOff()) uQelGUIOddsScroll::playScroll();
}
void cQelMinigameOddsBase::cQelMinigameOddsLine::uQelOddsItem::playLeave() {
    if (!playOff()) uQelGUIOddsScroll::playLeave();
}
void cQelMinigameOddsBase::cQelMinigameOddsLine::uQelOddsItem::playExtra() {
    if (!playOff()) uQelGUIOddsScroll::playExtra();
}

// ---- Line ----

cQelMinigameOddsBase::cQelMinigameOddsLine::cQelMinigameOddsLine(s32 station, s32 unitIndex, rGUI* number, rGUI* model,
                                                                 rGUI* item, s32 rowCount, s32 row) {
    mStation = station;
    mUnitIndex = unitIndex;
    mRowCount = rowCount;
    rGUI* layouts[3] = {number, model, item};
    // The line keeps its own reference to each layout. One that is null or cannot be referenced
    // stays null, and its display is not created.
    for (u32 i = 0; i < 3; ++i)
        if (layouts[i] && layouts[i]->addRef()) mpLayouts[i] = layouts[i];
    mNoValue = mpLayouts[0] ? 0 : 1;
    const u32 view = getViewMask();
    const u64 group = getGroupMask();
    if (!mNoValue) {
        auto* counter = new uQelGUIOddsScrollCounter();
        if (addDisplay(mValueCounter, counter, mpLayouts[0], 1020, kScreenLayer, view, kMoveLine, group)) {
            counter->setParts("insanm");
            counter->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
            // The same step for the three displays keeps the parts of a line together while it
            // scrolls.
            counter->setStep(kRowHeight);
            counter->startHidden();
        }
    }
    if (mpLayouts[1]) {
        auto* counter = new uQelGUIOddsScrollCounter();
        if (addDisplay(mOddsCounter, counter, mpLayouts[1], 1030, kScreenLayer, view, kMoveLine, group)) {
            counter->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5");
            counter->setStep(kRowHeight);
            counter->setFigure(1);
            counter->startHidden();
        }
    }
    if (mpLayouts[2]) {
        auto* it = new uQelOddsItem();
        if (addDisplay(mItem, it, mpLayouts[2], 1010, kScreenLayer, view, kMoveLine, group)) {
            it->setParts("insanm");
            it->setStep(kRowHeight);
            it->startHidden();
        }
    }
    // Must follow the creation of the displays, since it places and orders only those already
    // linked.
    setRow(row);
}

cQelMinigameOddsBase::cQelMinigameOddsLine::~cQelMinigameOddsLine() {
    // The displays go before the layouts they were built from are released.
    cQelMinigameObject::killLink(mValueCounter);
    cQelMinigameObject::killLink(mOddsCounter);
    cQelMinigameObject::killLink(mItem);
    for (rGUI*& l : mpLayouts) {
        if (l) l->release();
        l = nullptr;
    }
}

uQelGUIOddsScrollCounter* cQelMinigameOddsBase::cQelMinigameOddsLine::getValueCounter() const {
    return cQelMinigameObject::linked<uQelGUIOddsScrollCounter>(mValueCounter);
}
uQelGUIOddsScrollCounter* cQelMinigameOddsBase::cQelMinigameOddsLine::getOddsCounter() const {
    return cQelMinigameObject::linked<uQelGUIOddsScrollCounter>(mOddsCounter);
}
cQelMinigameOddsBase::cQelMinigameOddsLine::uQelOddsItem* cQelMinigameOddsBase::cQelMinigameOddsLine::getItem() const {
    return cQelMinigameObject::linked<uQelOddsItem>(mItem);
}

template <class F>
void cQelMinigameOddsBase::cQelMinigameOddsLine::each(F f) const {
    // Displays that were not created, or are gone by now, are skipped, so callers need no null
    // checks.
    if (uQelGUIOddsScroll* d = getValueCounter()) f(d);
    if (uQelGUIOddsScroll* d = getOddsCounter()) f(d);
    if (uQelGUIOddsScroll* d = getItem()) f(d);
}

bool cQelMinigameOddsBase::cQelMinigameOddsLine::allShown() const {
    // Starts true, so a line without displays counts as shown and cannot hold up the table.
    bool all = true;
    each([&](uQelGUIOddsScroll* d) { all = all && d->isShown(); });
    return all;
}

bool cQelMinigameOddsBase::cQelMinigameOddsLine::allHidden() const {
    bool all = true;
    each([&](uQelGUIOddsScroll* d) {
        all = all && (d->isClosed() || d->getPhase() == uQelGUIOddsScroll::PHASE_HIDDEN);
    });
    return all;
}

void cQelMinigameOddsBase::cQelMinigameOddsLine::setValue(s32 value, s32 odds, bool highlight) {
    // mValue keeps the number as given, because the table computes odds and the next value from
    // it; only the displayed figure is clamped at 0. A value of 45 is drawn with 2 digits, 100 and
    // above with 3.
    mValue = value;
    if (uQelGUIOddsScrollCounter* c = getValueCounter()) {
        const u32 v = value < 0 ? 0u : static_cast<u32>(value);
        c->setFigure(v < 10 ? 1 : v < 100 ? 2 : 3);
        c->setValue(v);
    }
    setOdds(odds);
    setHighlight(highlight);
}

void cQelMinigameOddsBase::cQelMinigameOddsLine::setOdds(s32 odds) {
    if (uQelGUIOddsScrollCounter* c = getOddsCounter()) {
        const u32 v = odds < 0 ? 0u : static_cast<u32>(odds);
        c->setFigure(digitsOf(v));
        c->setValue(v);
    }
}

void cQelMinigameOddsBase::cQelMinigameOddsLine::setHighlight(bool on) {
    mHighlight = on ? 1 : 0;
    uQelOddsItem* it = getItem();
    if (!it) return;
    // The flag is stored even when the item is not shown yet: its next play call reads it. Only an
    // item already at rest has to have its sequence switched here.
    it->mOn = mHighlight;
    if (it->isShown()) it->playSequence(on ? uExtGUI::kSeqShown : uQelOddsItem::kSeqOff, false);
}

void cQelMinigameOddsBase::cQelMinigameOddsLine::setPriorities(s32 rowPart) {
    // The row is added to each display's base, so row 3 gives item 1013, value 1023 and odds 1033.
    // The gaps of ten keep the three kinds apart as long as rows stay below 10.
    const u32 r = rowPart < 0 ? 0u : static_cast<u32>(rowPart);
    if (uGUI* d = getValueCounter()) d->setPriority(1020 + r);
    if (uGUI* d = getOddsCounter()) d->setPriority(1030 + r);
    if (uGUI* d = getItem()) d->setPriority(1010 + r);
}

void cQelMinigameOddsBase::cQelMinigameOddsLine::setRow(s32 row) {
    mRow = row;
    // Rows count against the y axis: row mRowCount - 1 sits at y 0 and row 0 at (mRowCount - 1) *
    // kRowHeight. Scrolling by one therefore lowers the row number and raises y by one row height.
    const f32 y = static_cast<f32>((mRowCount - row - 1) * kRowHeight);
    each([&](uQelGUIOddsScroll* d) { d->setPosition(0.0f, y); });
    setPriorities(row);
}

void cQelMinigameOddsBase::cQelMinigameOddsLine::raise() {
    // Only a line at rest out of view can be raised; in other states the call is ignored. The
    // table relies on this when it raises its spare line, which is either never opened or just
    // hidden.
    if (mAnimState != LINE_IDLE && mAnimState != LINE_HIDDEN) return;
    mAnimState = LINE_RAISE;
    // One above the highest real row, so the incoming line is ordered after the others until
    // LINE_RAISING ends and the priorities of its own row return.
    setPriorities(mRowCount);
}

void cQelMinigameOddsBase::cQelMinigameOddsLine::requestAnimation(s32 state) {
    // A line that is still coming in would lose its end-of-animation step if its state were
    // overwritten, so the request is parked and taken up in LINE_SHOWN. A second request in that
    // time replaces the first.
    if (mAnimState == LINE_OPEN || mAnimState == LINE_OPENING || mAnimState == LINE_RAISE || mAnimState == LINE_RAISING)
        mNextState = state;
    else
        mAnimState = state;
}

bool cQelMinigameOddsBase::cQelMinigameOddsLine::hasDice() const {
    const uQelOddsItem* it = getItem();
    return it && it->mOn != 0;
}

void cQelMinigameOddsBase::cQelMinigameOddsLine::update() {
    // The animations come in pairs of states: the first starts the displays, the second waits from
    // the next update on until they have finished.
    switch (mAnimState) {
        case LINE_OPEN:
            each([](uQelGUIOddsScroll* d) { d->open(); });
            mAnimState = LINE_OPENING;
            break;
        case LINE_OPENING:
            if (allShown()) mAnimState = LINE_SHOWN;
            break;
        case LINE_SHOWN:
            // A parked request is taken up here and starts one update later.
            if (mNextState != LINE_IDLE) {
                mAnimState = mNextState;
                mNextState = LINE_IDLE;
            }
            break;
        case LINE_RAISE:
            each([](uQelGUIOddsScroll* d) { d->reopen(); });
            mAnimState = LINE_RAISING;
            break;
        case LINE_RAISING:
            if (!allShown()) break;
            // The raised line gives up its temporary priority now that it stands in its row.
            setPriorities(mRow);
            mAnimState = LINE_SHOWN;
            break;
        case LINE_SCROLL:
            each([](uQelGUIOddsScroll* d) { d->scroll(); });
            mAnimState = LINE_SCROLLING;
            break;
        case LINE_SCROLLING:
            if (!allShown()) break;
            // The scroll animation has shown the move; the row, position and priorities are
            // brought in step with it only at its end. A line in row 3 becomes row 2 here.
            setRow(mRow - 1);
            mAnimState = LINE_SHOWN;
            break;
        case LINE_HIDE:
            each([](uQelGUIOddsScroll* d) { d->leave(); });
            mAnimState = LINE_HIDING;
            break;
        case LINE_HIDING:
            // The line rests in LINE_HIDDEN, from where raise can bring it back as the new top
            // line.
            if (allHidden()) mAnimState = LINE_HIDDEN;
            break;
        default: break;
    }
}

// ---- Table ----

const char* const cQelMinigameOddsBase::kLayoutPath[L_COUNT] = {
    "st\\mini\\cmn\\gui\\odds_base", "st\\mini\\cmn\\gui\\odds_cursor", "st\\mini\\cmn\\gui\\odds_num",
    "st\\mini\\cmn\\gui\\odds_mdl",  "st\\mini\\cmn\\gui\\odds_item",   "st\\mini\\cmn\\gui\\dicemachine_in",
    "st\\mini\\cmn\\gui\\dicestk"};

cQelMinigameOddsBase::~cQelMinigameOddsBase() {
    // The spare line is not in mLines while it waits, so it is deleted separately and no line is
    // deleted twice.
    for (cQelMinigameOddsLine* line : mLines) delete line;
    mLines.clear();
    delete mpTopLine;
    mpTopLine = nullptr;
    cQelMinigameObject::killLink(mBase);
    cQelMinigameObject::killLink(mCursor);
    cQelMinigameObject::killLink(mDiceIn);
    cQelMinigameObject::killLink(mMarker);
    cQelMinigameObject::killLink(mDiceStockDisp);
    for (rGUI*& l : mpLayout) {
        if (l) l->release();
        l = nullptr;
    }
}

void cQelMinigameOddsBase::loadLayout(Layout which) {
    // A layout already held is kept, so repeated calls load it once and leave one reference for
    // the destructor to release.
    if (!mpLayout[which]) mpLayout[which] = uExtGUI::loadGuiResource(kLayoutPath[which]);
}

void cQelMinigameOddsBase::loadLayouts() {
    loadLayout(L_BASE);
    loadLayout(L_CURSOR);
    loadLayout(L_NUMBER);
    loadLayout(L_MODEL);
}

uQelGUIMultiDisp* cQelMinigameOddsBase::getBase() const { return cQelMinigameObject::linked<uQelGUIMultiDisp>(mBase); }
uQelGUIMultiDisp* cQelMinigameOddsBase::getDiceStockDisplay() const {
    return cQelMinigameObject::linked<uQelGUIMultiDisp>(mDiceStockDisp);
}
uExtGUI* cQelMinigameOddsBase::getMarker() const { return cQelMinigameObject::linked<uExtGUI>(mMarker); }
uExtGUI* cQelMinigameOddsBase::getDiceIn() const { return cQelMinigameObject::linked<uExtGUI>(mDiceIn); }

cQelMinigameOddsBase::cQelMinigameOddsLine* cQelMinigameOddsBase::createLine(s32 index, s32 value) {
    auto* line = new cQelMinigameOddsLine(mStation, mUnitIndex, mpLayout[L_NUMBER], mpLayout[L_MODEL], mpLayout[L_ITEM],
                                          getLineCount(), index);
    // The odds start at 0 and get their real figures from refreshOdds once there is a source.
    line->setValue(value, 0, false);
    return line;
}

void cQelMinigameOddsBase::setup(s32 kind, s32 step) {
    // Runs once per table; later calls change neither kind nor step.
    if (mSetUp) return;
    mKind = kind;
    // Values and targets are divided by the step, so it is never allowed below 1.
    mStep = step > 0 ? step : 1;
    mSetUp = 1;
    loadLayouts();
    loadLayout(L_ITEM);
    loadLayout(L_DICE_IN);
    loadLayout(L_DICE_STOCK);
    const u32 view = getViewMask();
    const u64 group = getGroupMask();

    auto* base = new uQelGUIMultiDisp();
    if (addDisplay(mBase, base, mpLayout[L_BASE], 1000, kScreenLayer, view, kMoveLine, group)) {
        base->setPlay(1);
        base->setParts("insmlt");
        base->setItemSequenceInParts("setmlt", kind >= 1 && kind <= 4 ? kLookOfKind[kind] : kLookOfKind[0]);
    }
    auto* cursor = new uQelGUIMultiDisp();
    if (addDisplay(mCursor, cursor, mpLayout[L_CURSOR], 1040, kScreenLayer, view, kMoveLine, group)) {
        cursor->setPlay(1);
        cursor->setParts("insanm");
    }

    const s32 lines = getLineCount();
    // With step 10 and 5 lines the window holds 0, 10, 20, 30 and 40.
    for (s32 i = 0; i < lines; ++i) mLines.push_back(createLine(i, mStep * i));
    // The spare line carries the next value, 50 in that example, but has the row of the last line,
    // because that is where it comes in when the others move down.
    mpTopLine = createLine(lines - 1, mStep * lines);

    auto* diceIn = new uQelGUIMultiDisp();
    if (addDisplay(mDiceIn, diceIn, mpLayout[L_DICE_IN], 7001, kScreenLayer, view, kMoveLine, group)) {
        diceIn->setPlay(1);
        diceIn->setParts("insanm");
        diceIn->setPosition(108.0f, 330.0f);
    }
    auto* marker = new uQelGUIMultiDisp();
    if (addDisplay(mMarker, marker, mpLayout[L_ITEM], 1019, kScreenLayer, view, kMoveLine, group)) {
        marker->setPlay(1);
        marker->setParts("insanm");
        // The marker borrows the item's layout and stays hidden until the start pass sends it to a
        // line.
        marker->setDisplaySwitch(false);
    }
    auto* stock = new uQelGUIMultiDisp();
    if (addDisplay(mDiceStockDisp, stock, mpLayout[L_DICE_STOCK], 1100, kScreenLayer, view, kMoveLine, group)) {
        stock->setPlay(1);
        stock->setParts("insmlt");
        stock->playSequence(uExtGUI::kSeqShown, true);
    }
}

void cQelMinigameOddsBase::show() {
    if (uQelGUIMultiDisp* d = getBase()) d->playSequence(uExtGUI::kSeqShown, true);
    if (uQelGUIMultiDisp* d = cQelMinigameObject::linked<uQelGUIMultiDisp>(mCursor))
        d->playSequence(uExtGUI::kSeqShown, true);
    if (uQelGUIMultiDisp* d = getDiceStockDisplay()) d->playSequence(uExtGUI::kSeqShown, true);
    // Lines that have left LINE_IDLE are not opened again. The spare line is left out and first
    // appears when a scroll raises it.
    for (cQelMinigameOddsLine* line : mLines)
        if (line->getAnimState() == LINE_IDLE) line->setAnimState(LINE_OPEN);
}

s32 cQelMinigameOddsBase::getOdds(s32 value) const {
    // No source or a negative value yields odds of 0.
    if (!mpSource || value < 0) return 0;
    // The table is indexed by row, not by value: with step 10 a value of 30 reads entry 3.
    return mpSource->getTableValue(static_cast<u32>(value / mStep));
}

void cQelMinigameOddsBase::refreshOdds() {
    // Needed after the source or its table changes, as the lines keep the odds they were last
    // given.
    for (cQelMinigameOddsLine* line : mLines) line->setOdds(getOdds(line->getValue()));
    if (mpTopLine) mpTopLine->setOdds(getOdds(mpTopLine->getValue()));
}

bool cQelMinigameOddsBase::isDiceValue(s32 value) const {
    if (!mpSource) return false;
    // Only an exact match with a filled slot counts, so a slot value between two steps marks no
    // line.
    for (const cQelPayoutMinigame::Slot& pair : mpSource->mSlot)
        if (pair.mState != cQelPayoutMinigame::SLOT_EMPTY && pair.mValue == value) return true;
    return false;
}

void cQelMinigameOddsBase::setTarget(s32 stock) {
    // Counts whole rows: with step 10 a stock of 37 gives target 3. Targets only grow, so a lower
    // or equal one is dropped.
    const s32 target = stock / mStep;
    if (target <= mTarget) return;
    mTarget = target;
    // A scroll under way runs on to the new target by itself; restarting
    // it would raise lines that are still moving.
    if (mState < State::RAISE || mState > State::DICE_REMEMBERED_WAIT) mState = State::RAISE;
}

void cQelMinigameOddsBase::reset() {
    // Only arms the start pass; update begins it once the state is IDLE.
    mStart = 1;
    mDone = 0;
    mMarkIndex = 0;
}

void cQelMinigameOddsBase::addDiceStock(s32 n) {
    mDiceStock += n;
    // In other states only the count changes. A running stock animation compares counts when it
    // ends, and a scroll redraws the stock as it goes.
    if (mState == State::IDLE) mState = State::STOCK_SHOW;
}

s32 cQelMinigameOddsBase::takeDice() {
    const s32 dice = mDice;
    // Dice above the maximum wait for the next call. With mMaxDice 3 and 5 dice collected, end
    // leaves 3 and 2, so the first call returns 3 and the second 2.
    mDice = mDiceOverflow;
    mDiceOverflow = 0;
    return dice;
}

void cQelMinigameOddsBase::playSe(s32 id) {
    if (mpSound) mpSound->playCommon(id);
}

bool cQelMinigameOddsBase::diceInStopped() const {
    return stopped(cQelMinigameObject::linked<uQelGUIMultiDisp>(mDiceIn));
}

bool cQelMinigameOddsBase::diceStockEnded() const {
    uQelGUIMultiDisp* d = getDiceStockDisplay();
    return !d || d->isAnimationEnd();
}

void cQelMinigameOddsBase::showDiceStock() {
    uQelGUIMultiDisp* d = getDiceStockDisplay();
    if (!d) return;
    if (mDiceStock != 0) {
        // The item sequence follows the count: 10020 for one die, 10022 for three.
        d->setItemSequenceInParts("setmlt", 10019 + mDiceStock);
        d->playSequence(10022, true);
    } else {
        d->playSequence(uExtGUI::kSeqShown, true);
    }
}

void cQelMinigameOddsBase::stepDiceStockDown() {
    uQelGUIMultiDisp* d = getDiceStockDisplay();
    // Chosen before the count drops, so it can tell the last die from the others. A stock of 3
    // plays 10023, falls to 2 and shows item 10021; a stock of 1 plays 10024.
    if (d) d->playSequence(mDiceStock < 2 ? 10024 : 10023, true);
    if (mDiceStock > 0) --mDiceStock;
    if (d) d->setItemSequenceInParts("setmlt", 10019 + mDiceStock);
}

void cQelMinigameOddsBase::giveLineAnimations() {
    // The line in row 0 leaves the window while the rest move one row down, which frees the top
    // row for the raised line.
    for (cQelMinigameOddsLine* line : mLines) line->requestAnimation(line->getRow() == 0 ? LINE_HIDE : LINE_SCROLL);
}

void cQelMinigameOddsBase::end() {
    mState = State::IDLE;
    // Applied once the whole scroll is over, so dice gathered over several rows are capped
    // together and the excess is carried over rather than lost.
    if (mDice > mMaxDice) {
        mDiceOverflow += mDice - mMaxDice;
        mDice = mMaxDice;
    }
}

void cQelMinigameOddsBase::update() {
    const s32 lines = getLineCount();
    // A handler either waits or moves on, and the next one runs in the same
    // frame; the bound only guards against a cycle of states.
    for (s32 pass = 0; pass < 8; ++pass) {
        const State state = mState;
        // MARK_NEXT skips a line without a die by moving the index and keeping its state, so the
        // index has to count as progress too.
        const s32 index = mMarkIndex;
        switch (mState) {
            case State::IDLE:
            case State::MARK_NEXT:
            case State::MARKER_RISE:
            case State::MARK_LINE:
            case State::MARK_WAIT_STOCK:
            case State::MARK_DONE:
            case State::START_DICE_IN:
            case State::START_DICE_IN_FRAME:
            case State::START_DICE_IN_WAIT:
            case State::START_DONE: stepStart(lines); break;
            case State::RAISE:
            case State::RAISE_AGAIN:
            case State::SCROLL:
            case State::DICE_REMEMBERED:
            case State::DICE_REMEMBERED_FRAME:
            case State::DICE_REMEMBERED_WAIT: stepScroll(lines); break;
            case State::STOCK_SHOW:
            case State::STOCK_WAIT: stepStock(); break;
            default: break;
        }
        if (mState == state && mMarkIndex == index) break;
        // Waits of a frame (such as the marker's rise) end the frame's run.
        if (mState == State::MARKER_RISE || mState == State::DICE_REMEMBERED_FRAME ||
            mState == State::START_DICE_IN_FRAME || mState == State::STOCK_WAIT)
            break;
    }
    // The lines are stepped after the state machine, so an animation requested above starts in
    // this same frame.
    for (cQelMinigameOddsLine* line : mLines) line->update();
    if (mpTopLine) mpTopLine->update();
}

void cQelMinigameOddsBase::stepStart(s32 lines) {
    switch (mState) {
        case State::IDLE:
            // Both flags are needed: reset sets mStart and clears mDone, and START_DONE turns them
            // round so that the pass runs once.
            if (mStart && !mDone) mState = State::MARK_NEXT;
            break;
        case State::MARK_NEXT:
            if (mMarkIndex >= static_cast<s32>(mLines.size())) {
                // All window lines are done. The spare line is out of view, so it gets its
                // highlight without the marker's flight.
                if (mpTopLine) mpTopLine->setHighlight(isDiceValue(mpTopLine->getValue()));
                mState = State::START_DICE_IN;
            } else if (isDiceValue(mLines[static_cast<u32>(mMarkIndex)]->getValue())) {
                if (uExtGUI* m = getMarker()) {
                    // Starts outside the window, 44 above y 0, and flies to the marked line from
                    // there.
                    m->setPosition(0.0f, -44.0f);
                    m->setDisplaySwitch(true);
                }
                mFrame = 0;
                playSe(106);
                mState = State::MARKER_RISE;
            } else {
                ++mMarkIndex;
            }
            break;
        case State::MARKER_RISE: {
            ++mFrame;
            const f32 d = static_cast<f32>((lines - mMarkIndex - 1) * kRowHeight);
            uExtGUI* m = getMarker();
            if (mFrame <= 5) {
                // Covers a fifth of the way each frame. For a line at y 176 the marker stands at
                // 0, 44, 88, 132 and 176 in frames 1 to 5, and the sixth sets the exact place and
                // moves on.
                if (m) m->setPosition(0.0f, (d + 44.0f) * static_cast<f32>(mFrame) * 0.2f - 44.0f);
            } else {
                if (m) m->setPosition(0.0f, d);
                mState = State::MARK_LINE;
            }
            break;
        }
        case State::MARK_LINE:
            mLines[static_cast<u32>(mMarkIndex)]->setHighlight(true);
            if (uExtGUI* m = getMarker()) m->setDisplaySwitch(false);
            playSe(107);
            mState = State::MARK_WAIT_STOCK;
            break;
        case State::MARK_WAIT_STOCK:
            // The stock display must finish its own animation first, or showDiceStock would cut it
            // off.
            if (!diceStockEnded()) break;
            showDiceStock();
            mState = State::MARK_DONE;
            break;
        case State::MARK_DONE:
            ++mMarkIndex;
            mState = State::MARK_NEXT;
            break;
        case State::START_DICE_IN:
            if (!mLines.empty() && mLines[0]->hasDice()) {
                ++mDice;
                if (uQelGUIMultiDisp* d = cQelMinigameObject::linked<uQelGUIMultiDisp>(mDiceIn))
                    d->playSequence(uExtGUI::kSeqShown, true);
                playSe(19);
                mState = State::START_DICE_IN_FRAME;
            } else {
                mState = State::START_DONE;
            }
            break;
        // Lets a frame pass after the sequence was started, so that the wait does not judge the
        // display before it has had a chance to run.
        case State::START_DICE_IN_FRAME: mState = State::START_DICE_IN_WAIT; break;
        case State::START_DICE_IN_WAIT:
            if (!diceInStopped() || mDicePending) break;
            playSe(109);
            mState = State::START_DONE;
            break;
        case State::START_DONE:
            mStart = 0;
            mDone = 1;
            mState = State::IDLE;
            break;
        default: break;
    }
}

void cQelMinigameOddsBase::stepScroll(s32 lines) {
    switch (mState) {
        case State::RAISE:
            if (mpTopLine) {
                // The spare line comes in while the window moves down. If its value holds a die,
                // that die leaves the stock display at the same moment.
                mpTopLine->raise();
                if (mpTopLine->hasDice()) stepDiceStockDown();
            }
            if (mRaise) {
                mRaise = 0;
                mState = State::RAISE_AGAIN;
            } else {
                giveLineAnimations();
                mState = State::SCROLL;
            }
            break;
        case State::RAISE_AGAIN:
            giveLineAnimations();
            mState = State::SCROLL;
            break;
        case State::SCROLL: {
            // Every line, not only the top one, must have come to rest:
            // a line still scrolling would be given its next scroll
            // before it had taken its new row.
            if (!mpTopLine || mLines.empty() || mpTopLine->isBusy() || !diceStockEnded()) break;
            bool busy = false;
            for (cQelMinigameOddsLine* line : mLines) busy = busy || line->isBusy();
            if (busy) break;
            // The stock animation has ended, so the display goes back to its resting look for the
            // present count.
            showDiceStock();
            ++mPosition;
            // Looked up before the rotation: the line at index 1 is the one about to become the
            // front, so its die is the one reached by this step.
            const bool remembered = mLines.size() > 1 && mLines[1]->hasDice();
            if (remembered) ++mDice;
            if (mpTopLine->hasDice()) playSe(107);
            cQelMinigameOddsLine* first = mLines.front();
            cQelMinigameOddsLine* top = mpTopLine;
            // The line that left at the bottom is reused as the new spare line. With step 10, a
            // window of 0 to 40 and a spare 50, the window becomes 10 to 50 and the reused line
            // gets 60.
            mLines.erase(mLines.begin());
            mLines.push_back(top);
            mpTopLine = first;
            const s32 value = top->getValue() + mStep;
            // It is hidden at this point, so it can jump to the top row and take a new value
            // unseen.
            first->setRow(lines - 1);
            first->setValue(value, getOdds(value), isDiceValue(value));
            if (remembered) {
                if (uQelGUIMultiDisp* d = cQelMinigameObject::linked<uQelGUIMultiDisp>(mDiceIn))
                    d->playSequence(uExtGUI::kSeqShown, true);
                playSe(19);
                mState = State::DICE_REMEMBERED;
            } else if (mPosition >= mTarget) {
                end();
            } else {
                // Rows remain and no die interrupts, so the next scroll starts at once and the
                // state stays SCROLL.
                mpTopLine->raise();
                giveLineAnimations();
                if (mpTopLine->hasDice()) {
                    stepDiceStockDown();
                    playSe(106);
                }
            }
            break;
        }
        case State::DICE_REMEMBERED:
            // The rotation is done, so the front line is the one whose die was just counted, and
            // its item is switched off.
            mLines.front()->setHighlight(false);
            mDicePending = 1;
            mState = State::DICE_REMEMBERED_FRAME;
            break;
        case State::DICE_REMEMBERED_FRAME: mState = State::DICE_REMEMBERED_WAIT; break;
        case State::DICE_REMEMBERED_WAIT:
            // Waits for two things: the display must have stopped and mDicePending must be zero
            // again. Until then the scroll holds its place.
            if (!diceInStopped() || mDicePending) break;
            playSe(109);
            // The target is read afresh, so one raised during the wait is still served by this
            // run.
            if (mPosition >= mTarget)
                end();
            else
                mState = State::RAISE;
            break;
        default: break;
    }
}

void cQelMinigameOddsBase::stepStock() {
    switch (mState) {
        case State::STOCK_SHOW:
            // The first dice to appear play 10020; when some were already shown, 10021 plays
            // instead.
            if (uQelGUIMultiDisp* d = getDiceStockDisplay()) d->playSequence(mShownStock != 0 ? 10021 : 10020, true);
            // Remembers the count this animation stands for, as mDiceStock may grow while it
            // plays.
            mShownStock = mDiceStock;
            playSe(105);
            mState = State::STOCK_WAIT;
            break;
        case State::STOCK_WAIT:
            if (!diceStockEnded()) break;
            if (uQelGUIMultiDisp* d = getDiceStockDisplay()) {
                d->setItemSequenceInParts("setmlt", 10019 + mShownStock);
                d->playSequence(10022, true);
            }
            // If dice were added meanwhile the two counts differ and the animation runs again for
            // the new total. For example 1 was shown, the stock is now 3, and another round brings
            // the display to 3.
            mState = mShownStock == mDiceStock ? State::IDLE : State::STOCK_SHOW;
            break;
        default: break;
    }
}
