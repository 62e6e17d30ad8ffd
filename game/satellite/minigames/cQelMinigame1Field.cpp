// The field of minigame 1, in sections:
//
//   Set-up and what the field asks of others
//   Frame
//   Turn
//   Refill
//   Prizes
//   Settlement
//   Challenge
//   Sparkles

#include "game/satellite/minigames/cQelMinigame1Field.h"

#include <algorithm>
#include <cmath>

#include "engine/core/VxRandom.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame1UI.h"
#include "game/satellite/minigames/uQelMinigame1.h"
#include "game/satellite/minigames/uQelMinigame1Notice.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/screens/QelStationScreen.h"

VX_DTI_DEFINE(cQelMinigame1Field, cQelMinigameObject, 0);

namespace {

using Ball = cQelMinigame1Ball;

constexpr u32 DIR_RIGHT = 1, DIR_DOWN = 2, DIR_LEFT = 4, DIR_UP = 8;

// Colour variants of the ball sprites and effects.
s32 variantOfKind(s32 kind) {
    static constexpr s32 kVariant[5] = {2, 1, 4, 3, 5};
    return kind >= 0 && kind <= 4 ? kVariant[kind] : 0;
}

s32 variantOfMark(s32 mark) {
    static constexpr s32 kVariant[6] = {0, 2, 1, 4, 3, 0};
    return mark >= 0 && mark <= 5 ? kVariant[mark] : 0;
}

u32 draw() { return gRandom.next(); }

// The group search's walk: from a cell that joins, on in the directions of
// the step it was reached by (right: right, down, up; down: right, left,
// down; left: left, down, up; up: right only). take(c, r) decides whether
// the cell joins and records it.
template <class Take>
void walkGroup(s32 c, s32 r, u32 dirs, Take& take) {
    // The range test comes before take, so take may index the grid without a check of its own. The
    // recursion ends because take refuses a cell it has already recorded.
    if (c < 0 || c >= cQelMinigame1Field::kColumns || r < 0 || r >= cQelMinigame1Field::kRows || !take(c, r)) return;
    if (dirs & DIR_RIGHT) walkGroup(c + 1, r, DIR_RIGHT | DIR_DOWN | DIR_UP, take);
    if (dirs & DIR_DOWN) walkGroup(c, r + 1, DIR_RIGHT | DIR_LEFT | DIR_DOWN, take);
    if (dirs & DIR_LEFT) walkGroup(c - 1, r, DIR_LEFT | DIR_DOWN | DIR_UP, take);
    // A cell reached by going up tries its right neighbour alone. From (2, 10) the walk may go
    // right to (3, 10), up to (3, 9) and on to (4, 9), but not to (3, 8). matching still reaches
    // such a cell, as it starts a search at each unmatched resting colour ball from the top
    // visible row down.
    if (dirs & DIR_UP) walkGroup(c, r - 1, DIR_RIGHT, take);
}

// A run of colour balls of one kind along a line.
struct Run {
    s32 length = 0;
    s32 kind = cQelMinigame1Ball::KIND_EMPTY;
    // The run's length with the ball added (0 when it breaks the run).
    s32 add(const cQelMinigame1Ball* b) {
        if (!b || !b->isColour()) {
            *this = Run{};
            return 0;
        }
        length = b->mKind == kind ? length + 1 : 1;
        kind = b->mKind;
        return length;
    }
    void restartAt(const cQelMinigame1Ball* b) {
        length = 1;
        kind = b->mKind;
    }
};

// The twelve cells a bomb hits.
constexpr s32 kBlast[12][2] = {{0, -2}, {-1, -1}, {0, -1}, {1, -1}, {-2, 0}, {-1, 0},
                               {1, 0},  {2, 0},   {-1, 1}, {0, 1},  {1, 1},  {0, 2}};

}  // namespace

cQelMinigame1Field::cQelMinigame1Field() {
    for (s32& k : mDiceItems) k = Ball::KIND_EMPTY;
    for (s32& k : mRemoveKinds) k = Ball::KIND_EMPTY;
}

// The field owns the balls in its grid, collected, incoming, saved and sparkle arrays, and
// deleting a ball also kills its display. mpPickupItem only points into mCollected and must not be
// deleted on its own. The effects and the wipe are units, so they are killed through their links
// instead.
cQelMinigame1Field::~cQelMinigame1Field() {
    clearGrid();
    for (Ball*& b : mCollected) {
        delete b;
        b = nullptr;
    }
    for (Ball*& b : mIncoming) {
        delete b;
        b = nullptr;
    }
    for (Ball*& b : mSavedGrid) {
        delete b;
        b = nullptr;
    }
    for (Ball*& b : mSparkles) {
        delete b;
        b = nullptr;
    }
    for (UnitLink& l : mVanishEffects) {
        if (cUnit* u = l.get()) u->kill();
        l = nullptr;
    }
    killWipe();
    for (rGUI*& l : mpLayouts) {
        if (l) l->release();
        l = nullptr;
    }
}

// ---- set-up and what the field asks of others ----

void cQelMinigame1Field::setLayout(Layout which, rGUI* layout) {
    if (which < 0 || which >= L_COUNT || mpLayouts[which] == layout) return;
    if (mpLayouts[which]) mpLayouts[which]->release();
    mpLayouts[which] = layout && layout->addRef() ? layout : nullptr;
}

void cQelMinigame1Field::setScene(uQelMinigame1* sc) { mScene = sc; }

uQelMinigame1* cQelMinigame1Field::scene() const { return linked<uQelMinigame1>(mScene); }

void cQelMinigame1Field::setNotice(uQelMinigame1Notice* n) { mNotice = n; }

uQelMinigame1Notice* cQelMinigame1Field::notice() const { return linked<uQelMinigame1Notice>(mNotice); }

void cQelMinigame1Field::playCue(s32 cue) {
    if (mpSound) mpSound->play(cue);
}

void cQelMinigame1Field::requestMotion(s32 request, s32 value) {
    if (uQelMinigame1* sc = scene()) sc->requestMotion(request, value);
}

// No scene counts as both showing and finished, and the tests below treat a missing notice or UI
// as closed or idle in the same way, so no step waits for something that cannot open.
bool cQelMinigame1Field::isSceneShowing() const { return !scene() || scene()->isShowing(); }
bool cQelMinigame1Field::isSceneFinished() const { return !scene() || scene()->isFinished(); }

void cQelMinigame1Field::continueScene() {
    if (uQelMinigame1* sc = scene()) sc->goOn();
}

bool cQelMinigame1Field::isColourDisplayClosed() const { return !notice() || notice()->isBallColourClosed(); }

bool cQelMinigame1Field::haveDiceEffectsArrived() const { return !mpUI || mpUI->isDiceChanceIdle(); }

bool cQelMinigame1Field::isNoticeDisplayClosed() const {
    return !notice() || (notice()->isAllClearClosed() && notice()->isChallengeClosed());
}

// Faces 0 to 3 stand for the four colour marks in the order 2, 4, 1, 3, face 4 for kMarkAny and
// face 5 for kMarkAll. An unknown face gives 0, the value of an unmarked ball.
s32 cQelMinigame1Field::markOfFace(s32 face) {
    static constexpr s32 kMark[6] = {2, 4, 1, 3, 5, 6};
    return face >= 0 && face <= 5 ? kMark[face] : 0;
}

Ball* cQelMinigame1Field::getBall(s32 column, s32 row) const {
    return inGrid(column, row) ? mGrid[index(column, row)] : nullptr;
}

// Takes ownership in each case: a ball outside the grid is deleted at once, and a different ball
// already in the cell is deleted to make room. Passing null empties the cell. The ball is moved to
// its cell's place, so callers that want it to fall in from above set mY, mRow or the state
// afterwards.
void cQelMinigame1Field::putBall(s32 column, s32 row, Ball* ball) {
    if (!inGrid(column, row)) {
        delete ball;
        return;
    }
    Ball*& cell = mGrid[index(column, row)];
    if (cell != ball) delete cell;
    cell = ball;
    if (!ball) return;
    ball->mColumn = column;
    ball->mRow = row;
    ball->mX = cellX(column);
    ball->mY = cellY(row);
}

void cQelMinigame1Field::clearGrid() {
    for (Ball*& b : mGrid) {
        delete b;
        b = nullptr;
    }
}

// The target cell has to be empty, as its pointer is overwritten without a delete. Just the grid
// changes: the ball's mRow and position stay as they were, so landing follows up with land, while
// refill leaves mRow naming the final row.
void cQelMinigame1Field::moveInGrid(s32 column, s32 fromRow, s32 toRow) {
    if (fromRow == toRow) return;
    mGrid[index(column, toRow)] = mGrid[index(column, fromRow)];
    mGrid[index(column, fromRow)] = nullptr;
}

// Gives null when the layout is not set, the ball is null or the unit cannot be added; the ball
// then keeps the display it had. On success the new unit replaces it. With a delay the unit is not
// opened here but by the ball's own update once the count runs out.
cUnit* cQelMinigame1Field::makeDisplay(Layout which, s32 variant, Ball* ball, s32 delay, bool glow) {
    rGUI* layout = mpLayouts[which];
    if (!layout || !ball) return nullptr;
    auto* d = new uExtGUIInstantDisp();
    UnitLink link;
    if (!addDisplay(link, d, layout, 0, 5, getViewMask(), 13, getGroupMask())) return nullptr;
    d->setParts(which == L_BOMB ? "inseff" : "insanm");
    d->setColor(variant);
    d->setPosition(ball->mX + ball->mWidth * 0.5f, ball->mY + ball->mHeight * 0.5f);
    if (delay == 0) d->open();
    ball->setDisplay(d, glow, delay);
    return d;
}

// ---- Frame ----

bool cQelMinigame1Field::itemAtBottom() const {
    for (s32 c = 0; c < kColumns; ++c)
        if (const Ball* b = mGrid[index(c, kBottomRow)]; b && b->isItem()) return true;
    return false;
}

// The stages build on each other within the frame: balls move, fallen ones land, holes start new
// falls, and just a field without falling or vanishing balls is matched, collected from and
// cleared. mActive is dropped first and raised by stages that change something, so at the end it
// tells whether this frame counts as idle.
void cQelMinigame1Field::update(f32 dt) {
    mActive = 0;
    mTime += 0.1f;
    stepPickup();
    for (Ball* b : mGrid)
        if (b) b->update(dt);
    if (mIncomingCheck && isSettled(false)) placeIncoming();
    // simulateFace counts FREE balls as hits, so the preview waits until the incoming list is
    // empty and they have reached the grid.
    if (mPreviewPending && mIncomingCount == 0) {
        mPreviewPending = 0;
        showPreview();
    }
    if (mMarkFade < 255.0f) {
        mMarkFade = std::min(mMarkFade + 7.0f * dt, 255.0f);
        for (Ball* b : mGrid)
            if (b && b->mMarkAlpha < 255.0f) b->mMarkAlpha = mMarkFade;
    }
    stepIncoming();
    stepCollected();
    const bool bottomItem = itemAtBottom();
    bool falling = false, vanishing = false;
    landing(falling, vanishing);
    // After the last ball has landed, falling is reported for mLandDelay frames so that matching
    // waits: with a delay of 3, three frames are held, the landing frame included, and the fourth
    // goes on. An item that was in the bottom row before the landing skips the hold.
    if (!bottomItem && mLanded) {
        if (falling) {
            mLandFrames = 0;
        } else if (++mLandFrames > mLandDelay) {
            mLanded = 0;
        } else {
            falling = true;
        }
    }
    if (startFalls()) falling = true;
    if (!falling && !vanishing) {
        // Items in the bottom row go first, since taking them drops their columns and can change
        // which balls touch. collectBottomRow may raise mCollecting, which is why it is tested
        // again before clearing.
        if (!itemAtBottom() && !mCollecting && !mActive) matching();
        collectBottomRow();
        if (!mCollecting) clearing();
    } else {
        mMystroReady = 0;
    }
    finishBalls();
    releaseCollecting();
    // Only the growth since the last shown number goes to the total: a chain going from 3 to 4
    // adds 1. In a challenge the number is not shown and the total stays as it is.
    if (mChain != mChainShown && !mChallengeActive) {
        if (uQelMinigame1Notice* n = notice()) n->showNumber(static_cast<u32>(mChain), "insanm", nullptr, true);
        mChainTotal += mChain - mChainShown;
        mChainShown = mChain;
    }
    if (mTurnPhase == TURN_RESULT) stepBonus();
    stepSettlement(dt);
    stepSparkles(dt);
    stepChallenge(dt);
    mIdleFrames = mActive ? 0 : mIdleFrames + 1;
    if (mIdleFrames > 10 && mChainShown != 0 && mPickupState == PICKUP_NONE && isColourDisplayClosed() &&
        mBlocksPending == 0 && incomingAllFree() && notice())
        notice()->closeNumber();
    for (UnitLink& l : mVanishEffects) {
        cUnit* u = l.get();
        if (!u) continue;
        auto* d = u->isKindOf(&uExtGUIInstantDisp::DTI) ? static_cast<uExtGUIInstantDisp*>(u) : nullptr;
        if (!d || d->isClosed()) {
            u->kill();
            l = nullptr;
        }
    }
}

// Works from the bottom row up, so a ball whose support lands in this frame can land on it in the
// same pass. A falling ball keeps the grid cell it started from until it lands; until then only
// its mY moves.
void cQelMinigame1Field::landing(bool& falling, bool& vanishing) {
    bool fell = false, stillFalling = false;
    const f32 top = getTop();
    for (s32 r = kBottomRow; r >= 0; --r) {
        for (s32 c = 0; c < kColumns; ++c) {
            Ball* b = mGrid[index(c, r)];
            if (!b) continue;
            if (b->mState == Ball::ST_VANISH) {
                vanishing = true;
                mActive = 1;
                continue;
            }
            if (b->mState != Ball::ST_FALL) continue;
            mActive = 1;
            fell = true;
            // The row its lower edge has reached: a ball 2.3 cell heights below getTop() gives
            // floor(3.3) = 3 and comes to rest in row 2 if row 3 holds a ball that is not falling.
            const s32 h = static_cast<s32>(std::floor((b->mY + kCellHeight - top) / kCellHeight));
            if (h >= kRows || h < 0) {
                s32 target = -1;
                for (s32 rr = kBottomRow; rr >= 1; --rr)
                    if (!mGrid[index(c, rr)]) {
                        target = rr;
                        break;
                    }
                if (target < 0) {
                    stillFalling = true;
                    continue;
                }
                moveInGrid(c, r, target);
                b->land(target, cellY(target));
            } else if (const Ball* below = mGrid[index(c, h)]; below && below != b && below->mState != Ball::ST_FALL) {
                // The cell above the support may already be the ball's own, as refill leaves a
                // ball in its final cell when the staging cell is taken; target == r lets that
                // through. For the same reason the condition above rules out the ball itself as
                // its support.
                const s32 target = h - 1;
                // Never onto another ball: it waits until the cell is free.
                if (target < 0 || (target != r && mGrid[index(c, target)])) {
                    stillFalling = true;
                    continue;
                }
                moveInGrid(c, r, target);
                b->land(target, cellY(target));
            } else {
                stillFalling = true;
            }
        }
    }
    if (stillFalling) falling = true;
    if (fell && !stillFalling) {
        playCue(103);
        mLanded = 1;
        mLandFrames = 0;
    }
}

// Starts the balls above each hole, from row 6 down. A matched ball ends the scan of its column,
// because it is about to vanish and what lies on it must wait. Balls in that range that already
// fall over a hole are reported again, so the result stays true while they are on their way.
bool cQelMinigame1Field::startFalls() {
    bool any = false;
    for (s32 r = kBottomRow; r >= 7; --r) {
        for (s32 c = 0; c < kColumns; ++c) {
            if (mGrid[index(c, r)]) continue;
            for (s32 rr = r - 1; rr >= 6; --rr) {
                Ball* b = mGrid[index(c, rr)];
                if (!b) continue;
                if (b->mMatched) break;
                for (Ball*& sp : mSparkles)
                    if (sp && sp->mColumn == c && sp->mRow == rr) {
                        delete sp;
                        sp = nullptr;
                    }
                b->startFalling();
                any = true;
                mActive = 1;
                mIdleFrames = 0;
            }
        }
    }
    return any;
}

void cQelMinigame1Field::searchGroup(s32 c, s32 r, s32 kind, std::vector<Ball*>& list, u32 dirs) const {
    auto take = [&](s32 cc, s32 rr) {
        Ball* b = mGrid[index(cc, rr)];
        if (!b || b->mState == Ball::ST_FALL || b->mMatched || b->mKind != kind) return false;
        if (std::find(list.begin(), list.end(), b) != list.end()) return false;
        list.push_back(b);
        return true;
    };
    walkGroup(c, r, dirs, take);
}

void cQelMinigame1Field::matching() {
    bool found = false;
    std::vector<Ball*> group;
    for (s32 r = kFirstVisibleRow; r <= kBottomRow; ++r) {
        for (s32 c = 0; c < kColumns; ++c) {
            Ball* b = mGrid[index(c, r)];
            if (!b || !b->isColour() || b->mState == Ball::ST_FALL || b->mMatched) continue;
            group.clear();
            // Right and down are enough to start with, since the scan runs from the top left.
            // Balls are only flagged here; clearing makes them vanish. The flag also keeps later
            // searches from finding the same group again: three balls in an L are found once, from
            // their topmost row.
            searchGroup(c, r, b->mKind, group, DIR_RIGHT | DIR_DOWN);
            if (group.size() < 3) continue;
            for (Ball* g : group) g->mMatched = 1;
            found = true;
        }
    }
    if (found && mIdleFrames == 0) mActive = 1;
}

void cQelMinigame1Field::collectBottomRow() {
    // Collected Mystro blocks may wait without stopping the next sweep; anything else must be gone
    // first. With two Mystro blocks pending and one dice still leaving, the counts are 3 and 2, so
    // nothing new is taken.
    const bool waiting = mCollectedCount != 0 && mCollectedCount != mMystroPending;
    if (!waiting && mPickupState == PICKUP_NONE && isColourDisplayClosed() && mBlocksPending == 0) {
        bool taken = false, dice = false, mystro = false;
        for (s32 c = 0; c < kColumns; ++c) {
            Ball* b = mGrid[index(c, kBottomRow)];
            if (!b || b->mState == Ball::ST_FALL) continue;
            // A block needs mBlockAtBottom, which is raised at the end of this function, so it is
            // taken on a later call than the one that first finds it. Mystro blocks and dice do
            // not have that wait.
            const bool take = (b->mKind == Ball::KIND_BLOCK && mBlockAtBottom) || b->mKind == Ball::KIND_MYSTRO ||
                b->mKind == Ball::KIND_DICE;
            if (!take) continue;
            s32 slot = -1;
            for (s32 i = 0; i < kCollected; ++i)
                if (!mCollected[i]) {
                    slot = i;
                    break;
                }
            if (slot < 0) continue;
            mGrid[index(c, kBottomRow)] = nullptr;
            b->leave();
            mCollected[slot] = b;
            ++mCollectedCount;
            if (b->mKind == Ball::KIND_BLOCK) {
                ++mBlocksPending;
                if (mpPayout) ++mpPayout->mBlocksTaken;
                mCollecting = 1;
            } else if (b->mKind == Ball::KIND_MYSTRO) {
                ++mMystroPending;
                // The prize is drawn at collection; stepCollected takes it with popResult when the
                // block's turn comes.
                if (mpPayout) mpPayout->drawResults(1);
                mCollecting = 1;
                mystro = true;
            } else {
                if (mDiceItemCount < kDiceItems) mDiceItems[mDiceItemCount++] = Ball::KIND_DICE;
                ++mDiceCollected;
                dice = true;
            }
            mActive = 1;
            taken = true;
        }
        if (taken) {
            ++mChain;
            if (dice) playCue(108);
            if (mystro) playCue(114);
        }
    }
    if (!mBlockAtBottom)
        for (s32 c = 0; c < kColumns; ++c)
            if (const Ball* b = mGrid[index(c, kBottomRow)]; b && b->mKind == Ball::KIND_BLOCK) mBlockAtBottom = 1;
    if (mMystroPending > 0) mMystroReady = 1;
}

void cQelMinigame1Field::releaseCollecting() {
    if (!mCollecting) return;
    // mCollecting holds back matching and clearing while blocks are shown. Mystro blocks must not
    // keep it up, as they themselves wait for a quiet field: with 2 items collected and 2 Mystro
    // blocks pending it is released.
    const bool free =
        mCollectedCount == 0 && mPickupState == PICKUP_NONE && isColourDisplayClosed() && mBlocksPending == 0;
    if (free || mCollectedCount == mMystroPending) {
        mBlockAtBottom = 0;
        mCollecting = 0;
    }
}

void cQelMinigame1Field::vanishBall(s32 column, s32 row, bool pball) {
    Ball* b = mGrid[index(column, row)];
    if (!b) return;
    // mMatched goes up together with the state, so later tests in the same pass leave the ball
    // alone. Callers skip balls that are already vanishing, whose timer would otherwise start
    // over.
    b->mMatched = 1;
    b->vanish(1.0f);
    if (row < kFirstVisibleRow) return;
    UnitLink& effect = mVanishEffects[(row - kFirstVisibleRow) * kColumns + column];
    if (cUnit* old = effect.get()) old->kill();
    effect = nullptr;
    rGUI* layout = mpLayouts[pball ? L_VANISH_PBALL : L_VANISH];
    if (!layout) return;
    auto* d = new uExtGUIInstantDisp();
    if (!addDisplay(effect, d, layout, 0, 5, getViewMask(), 13, getGroupMask())) return;
    d->setParts("insanm");
    d->setColor(variantOfKind(b->mKind));
    d->setPosition(b->mX + b->mWidth * 0.5f, b->mY + b->mHeight * 0.5f);
    d->setAutoKill(true);
    d->open();
}

void cQelMinigame1Field::explode(s32 column, s32 row) {
    vanishBall(column, row, false);
    // The cells within two steps of the bomb, a diagonal counting as two. Bombs, blocks and items
    // are spared, and rows above 9 are out of reach, so a bomb in column 0, row 9 has five cells
    // left: (1, 9), (2, 9), (0, 10), (1, 10) and (0, 11). A colour ball that holds a bomb becomes
    // one after it vanishes, which carries the blast on.
    for (const auto& o : kBlast) {
        const s32 c = column + o[0], r = row + o[1];
        if (c < 0 || c >= kColumns || r < 9 || r > kBottomRow) continue;
        Ball* b = mGrid[index(c, r)];
        if (!b || b->mMatched) continue;
        if ((b->mKind >= 0 && b->mKind <= 4) || b->mKind == Ball::KIND_FREE) vanishBall(c, r, false);
    }
}

void cQelMinigame1Field::clearing() {
    bool removed = false, anything = false, bomb = false;
    if (mRemoveKindCount > 0) {
        for (s32& kind : mRemoveKinds) {
            if (kind == Ball::KIND_EMPTY) continue;
            for (s32 r = kFirstVisibleRow; r <= kBottomRow; ++r)
                for (s32 c = 0; c < kColumns; ++c)
                    if (const Ball* b = mGrid[index(c, r)]; b && b->mKind == kind && b->mState != Ball::ST_VANISH) {
                        vanishBall(c, r, true);
                        removed = true;
                    }
            kind = Ball::KIND_EMPTY;
        }
        mRemoveKindCount = 0;
    }
    // The next wave waits until the last one is gone from the grid, so that each wave adds one to
    // mChain. Balls removed just above count as a wave of their own.
    bool busy = false;
    for (const Ball* b : mGrid)
        if (b && (b->mState == Ball::ST_VANISH || b->mState == Ball::ST_FINISHED)) busy = true;
    if (removed) busy = true;
    if (!busy) {
        for (s32 r = 0; r < kRows; ++r)
            for (s32 c = 0; c < kColumns; ++c) {
                Ball* b = mGrid[index(c, r)];
                if (!b) continue;
                // explode flags its targets and puts them in the vanish state, so when this loop
                // reaches them neither branch fires and no ball is handled twice.
                if (b->mMatched && b->mState != Ball::ST_VANISH) {
                    vanishBall(c, r, false);
                    anything = true;
                    mActive = 1;
                } else if (b->mKind == Ball::KIND_BOMB && !b->mMatched) {
                    explode(c, r);
                    anything = bomb = true;
                    mActive = 1;
                }
            }
    }
    if (!anything && !removed) return;
    ++mChain;
    if (bomb) playCue(131);
    if (removed) {
        playCue(137);
        return;
    }
    // mChain is at least 1 here. A chain of 4 plays entry 3, cue 142; from 9 on the last entry is
    // used.
    static constexpr s32 kChainCue[9] = {155, 140, 141, 142, 143, 144, 145, 146, 147};
    playCue(kChainCue[mChain >= 9 ? 8 : mChain - 1]);
}

void cQelMinigame1Field::finishBalls() {
    for (Ball*& b : mGrid) {
        if (!b || b->mState != Ball::ST_FINISHED) continue;
        if (b->holdsBomb()) {
            b->becomeBomb();
        } else {
            delete b;
            b = nullptr;
        }
        mActive = 1;
        mIdleFrames = 0;
    }
}

// ---- Turn ----

void cQelMinigame1Field::startPlay(u32) {
    // judge comes ahead of refill, which reads the payout's block, bomb and Mystro counts;
    // prepareNextRoll keeps the same order through countBalls.
    if (mpPayout) mpPayout->judge();
    refill();
    mMystroRequest = 1;
}

void cQelMinigame1Field::applyDiceResult(s32 face) {
    if (uQelMinigame1Notice* n = notice()) n->closeRollPreview();
    mTurnPhase = TURN_RESULT;
    mLastFace = face;
    const s32 mark = markOfFace(face);
    mChain = mChainShown = mOddsWin = mItemWin = 0;
    mBonusState = BONUS_CHECK;
    mSettleState = SETTLE_WAIT_FIELD;
    mTurnDone = 0;
    bool hit = false;
    for (s32 r = kFirstVisibleRow; r <= kBottomRow; ++r)
        for (s32 c = 0; c < kColumns; ++c) {
            Ball* b = mGrid[index(c, r)];
            if (!b) continue;
            // A ball marked kMarkAny is hit by any face. Face 5 gives kMarkAll and hits the marked
            // balls, whatever their mark.
            if (b->mMark == mark || b->mMark == Ball::kMarkAny || (mark == Ball::kMarkAll && b->mMark != 0)) {
                b->mMatched = 1;
                hit = true;
            }
        }
    mActive = 1;
    mIdleFrames = 0;
    if (hit) {
        playCue(102);
        for (Ball* b : mGrid)
            if (b) b->releaseGlow();
        // The chain starts at 3 while mChainShown is still 0, so the first wave makes it 4 and,
        // outside a challenge, the total gets these 3 as well.
        if (mark == Ball::kMarkAll) mChain = 3;
    }
    if (mChallengeActive && mChallengeState == CHALLENGE_PLAY) {
        mChallengeState = hit ? CHALLENGE_CLEARED : CHALLENGE_MISSED;
        return;
    }
    if (!hit) {
        mTurnDone = 1;
        mLastFace = -1;
    }
}

void cQelMinigame1Field::countBalls() {
    if (!mpPayout) return;
    mpPayout->clearBallCounts();
    for (const Ball* b : mGrid) {
        if (!b) continue;
        // BALL_COUNTS stands for not counted, as for a bomb. A colour of 0 to 3 counts as marked
        // just with its own mark: kind 2 with mark 3 goes to BALL_MARKED0 + 2, kind 2 without a
        // mark to slot 2.
        u32 slot = cQelPayoutMinigame1::BALL_COUNTS;
        if (b->mKind >= 0 && b->mKind <= 3)
            slot = static_cast<u32>(b->mKind) + (b->mMark == b->mKind + 1 ? cQelPayoutMinigame1::BALL_MARKED0 : 0u);
        else if (b->mKind == 4)
            slot = cQelPayoutMinigame1::BALL_KIND4;
        else if (b->mKind == Ball::KIND_BLOCK)
            slot = cQelPayoutMinigame1::BALL_BLOCK;
        else if (b->mKind == Ball::KIND_MYSTRO)
            slot = cQelPayoutMinigame1::BALL_MYSTRO;
        else if (b->mKind >= 7 && b->mKind <= 9)
            slot = cQelPayoutMinigame1::BALL_DICE;
        else if (b->mKind == Ball::KIND_FREE)
            slot = cQelPayoutMinigame1::BALL_FREE;
        if (slot < cQelPayoutMinigame1::BALL_COUNTS) ++mpPayout->mBallCount[slot];
    }
    mpPayout->judge();
}

void cQelMinigame1Field::prepareNextRoll() {
    mTurnPhase = TURN_NEXT_ROLL;
    countBalls();
    if (mChallengeState == CHALLENGE_NONE) {
        // A settled column has no holes, so a gap anywhere in it shows as an empty cell in the
        // first visible row. During a challenge the field is not filled up.
        bool gap = false;
        for (s32 c = 0; c < kColumns; ++c)
            if (!mGrid[index(c, kFirstVisibleRow)]) gap = true;
        if (gap) refill();
    }
    if (mpUI) mDicePending += mpUI->getDiceTotal();
    bool mystro = false;
    for (s32 r = 7; r <= kBottomRow; ++r)
        for (s32 c = 0; c < kColumns; ++c)
            if (const Ball* b = mGrid[index(c, r)]; b && b->mKind == Ball::KIND_MYSTRO) mystro = true;
    if (!mystro) mMystroRequest = 1;
}

// With act set this also does what is still owed, one thing per call: first the requested Mystro
// block, then the pending dice. It returns false after each, as the grid has changed, and the
// caller has to ask again. SETTLE_WAIT_FIELD is accepted because a turn without a hit starts no
// chain and may stay in it.
bool cQelMinigame1Field::isSettled(bool act) {
    if ((mSettleState != SETTLE_WAIT_FIELD && mSettleState != SETTLE_DONE) ||
        (mChallengeState != CHALLENGE_NONE && mChallengeState != CHALLENGE_PLAY))
        return false;
    for (const Ball* b : mGrid)
        if (b && (b->mState == Ball::ST_FALL || b->mMatched || b->mKind == Ball::KIND_BOMB)) return false;
    if (act) {
        if (mMystroRequest && !mChallengeActive) {
            if (spawnMystroBlock() && mpPayout) ++mpPayout->mAddedMystro;
            playCue(106);
            mMystroRequest = 0;
            return false;
        }
        if (mDicePending > 0) {
            mDiceColumns = 0;
            // The dice items enter unseen and are shown once the UI's dice effects have arrived.
            // mDiceColumns gathers one bit a column for those effects: items in columns 2 and 5
            // make 36.
            for (s32 i = 0; i < mDicePending; ++i) dropDiceItem(false);
            if (mpUI) {
                mpUI->setDiceColumns(mDiceColumns);
                mpUI->useDice(mDicePending);
            }
            mDiceToReveal = mDicePending;
            mDicePending = 0;
            return false;
        }
    }
    if (mDiceToReveal != 0) {
        if (haveDiceEffectsArrived()) {
            for (Ball* b : mGrid)
                if (b && b->mKind == Ball::KIND_DICE) b->mVisible = 1;
            mDiceToReveal = 0;
        }
        return false;
    }
    return true;
}

bool cQelMinigame1Field::isQuiet() const { return !itemAtBottom() && isQuietBesidesBottomItems(); }

bool cQelMinigame1Field::isQuietBesidesBottomItems() const {
    if (mActive) return false;
    for (const Ball* b : mGrid)
        if (b && b->mVisible &&
            (b->mState == Ball::ST_FALL || b->mState == Ball::ST_FINISHED || b->mState == Ball::ST_VANISH))
            return false;
    for (s32 r = kBottomRow; r >= 7; --r)
        for (s32 c = 0; c < kColumns; ++c) {
            if (mGrid[index(c, r)]) continue;
            for (s32 rr = r - 1; rr >= 6; --rr)
                if (const Ball* b = mGrid[index(c, rr)]; b && !b->mMatched) return false;
        }
    return true;
}

bool cQelMinigame1Field::hasNoFreeBallPending() const {
    if (mChallengeActive) return true;
    for (const Ball* b : mIncoming)
        if (b && b->mKind == Ball::KIND_FREE) return false;
    return true;
}

bool cQelMinigame1Field::isTurnOver() {
    // Not a plain query: outside a challenge a true result also moves the turn phase to TURN_OVER.
    // In a challenge it is enough to be settled in the play state.
    if (mChallengeActive) return mChallengeState == CHALLENGE_PLAY && isSettled(false);
    if (mCollectedCount != 0 || mPickupState != PICKUP_NONE || !isColourDisplayClosed() || mBlocksPending != 0)
        return false;
    // Waiting FREE balls do not hold the turn, since placeIncoming sends them off after the next
    // refill.
    for (const Ball* b : mIncoming)
        if (b && b->mKind != Ball::KIND_FREE) return false;
    if (!isQuiet() || !isSettled(false) || itemAtBottom() || !mTurnDone) return false;
    mTurnPhase = TURN_OVER;
    return true;
}

bool cQelMinigame1Field::spawnMystroBlock() {
    bool full = true;
    for (s32 c = 0; c < kColumns; ++c)
        if (!mGrid[index(c, 7)]) full = false;
    if (full) return false;
    for (s32 tries = 0; tries < 8; ++tries) {
        // Gives columns 1 to 6, column 1 from both 0 and 1 and so twice as often as the others. A
        // taken column costs one of the eight tries, so the spawn can fail although a column is
        // free.
        s32 column = static_cast<s32>(draw() % 7u);
        if (column == 0) column = 1;
        if (mGrid[index(column, 7)]) continue;
        if (mGrid[index(column, 0)]) continue;  // still falling in: the cell is taken
        auto* b = new Ball(Ball::KIND_MYSTRO, 0, false);
        putBall(column, 0, b);
        b->startFalling();
        makeDisplay(L_ITEM, 0, b, 0, false);
        return true;
    }
    return false;
}

bool cQelMinigame1Field::dropDiceItem(bool visible) {
    s32 column = static_cast<s32>(draw() & 7u);
    // Starts at a random column and goes round once: from 6 the order is 6, 7, 0 and so on to 5.
    // It gives up when row 7 has no free cell.
    for (s32 tries = 0; tries < 8; ++tries, column = (column + 1) & 7) {
        if (mGrid[index(column, 7)]) continue;
        auto* b = new Ball(Ball::KIND_DICE, 0, false);
        b->mVisible = visible ? 1 : 0;
        putBall(column, 7, b);
        mDiceColumns |= 1u << column;
        if (mpPayout) ++mpPayout->mDicePlaced;
        return true;
    }
    return false;
}

// ---- Refill ----

s32 cQelMinigame1Field::freshKind(s32 c, s32 r, s32 pass) const {
    const Ball* self = getBall(c, r);
    const s32 own = self ? self->mKind : Ball::KIND_EMPTY;
    // The colours to avoid are the ball's own and those of its four neighbours, so all four
    // colours can be taken. In passes 3 to 1 the ball then shifts to another colour, (pass + own)
    // & 3: own 2 in pass 3 gives 1. Pass 0 has no further pass to correct it, so it uses a Mystro
    // block, which joins no colour group.
    s32 taken[5] = {own, Ball::KIND_EMPTY, Ball::KIND_EMPTY, Ball::KIND_EMPTY, Ball::KIND_EMPTY};
    const s32 around[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
    for (s32 i = 0; i < 4; ++i)
        if (const Ball* n = getBall(around[i][0], around[i][1])) taken[i + 1] = n->mKind;
    for (s32 k = 0; k < 4; ++k) {
        bool used = false;
        for (s32 t : taken) used = used || t == k;
        if (!used) return k;
    }
    return pass == 0 ? static_cast<s32>(Ball::KIND_MYSTRO) : (pass + own) & 3;
}

bool cQelMinigame1Field::repairPass(s32 pass) {
    // Just balls flagged mNew are recoloured; the older ones keep their colours. A recolour in a
    // later sweep may form a run that an earlier sweep has passed, hence the result, which makes
    // refill run another pass.
    bool changed = false;
    auto recolour = [&](Ball* b, s32 c, s32 r) {
        b->setKind(freshKind(c, r, pass));
        changed = true;
    };
    // Lines across.
    for (s32 r = kBottomRow; r >= 1; --r) {
        Run run;
        for (s32 c = 0; c < kColumns; ++c) {
            if (run.add(mGrid[index(c, r)]) < 3) continue;
            s32 at = -1;
            // Looks back from the run's end for a new ball. With kind 1 in columns 2 to 4 and just
            // column 3 new, column 3 is recoloured and the scan resumes at column 4. Three old
            // balls are left as they are, and the run grows on, so a fourth is examined too.
            for (s32 back = 0; back < 3 && at < 0; ++back)
                if (mGrid[index(c - back, r)]->mNew) at = c - back;
            if (at < 0) continue;
            recolour(mGrid[index(at, r)], at, r);
            // The run starts again at the recoloured ball.
            c = at;
            run.restartAt(mGrid[index(at, r)]);
        }
    }
    // Lines down.
    for (s32 c = 0; c < kColumns; ++c) {
        Run run;
        for (s32 r = kBottomRow; r >= 0; --r) {
            if (run.add(mGrid[index(c, r)]) != 3) continue;
            // The first new ball from the run's top down.
            s32 at = -1;
            for (s32 rr = r; rr <= r + 2 && at < 0; ++rr)
                if (mGrid[index(c, rr)]->mNew) at = rr;
            if (at < 0) continue;
            recolour(mGrid[index(c, at)], c, at);
            r = at;
            run.restartAt(mGrid[index(c, at)]);
        }
    }
    // Corners of three.
    for (s32 r = kBottomRow; r >= 1; --r) {
        for (s32 c = 0; c + 1 < kColumns; ++c) {
            Ball* a = mGrid[index(c, r)];
            Ball* b = mGrid[index(c + 1, r)];
            // Three touching balls form either a straight line or a corner, which is a pair side
            // by side with a third above or below one of them. This sweep covers the corners that
            // the two line sweeps do not see.
            if (!a || !b || !a->isColour() || a->mKind != b->mKind) continue;
            const s32 k = a->mKind;
            auto same = [&](s32 cc, s32 rr) {
                const Ball* n = getBall(cc, rr);
                return n && n->mKind == k;
            };
            if (!same(c, r - 1) && !same(c + 1, r - 1) && !same(c, r + 1) && !same(c + 1, r + 1)) continue;
            Ball* aboveB = getBall(c + 1, r - 1);
            Ball* aboveA = getBall(c, r - 1);
            if (b->mNew)
                recolour(b, c + 1, r);
            else if (a->mNew)
                recolour(a, c, r);
            else if (aboveB && aboveB->mNew && aboveB->mKind == k)
                recolour(aboveB, c + 1, r - 1);
            else if (aboveA && aboveA->mNew && aboveA->mKind == k)
                recolour(aboveA, c, r - 1);
        }
    }
    return changed;
}

void cQelMinigame1Field::placeAmongNew(std::vector<Ball*>& fresh) {
    auto shuffled = [](std::vector<Ball*> list) {
        for (size_t i = 0; i < list.size(); ++i) std::swap(list[i], list[draw() % list.size()]);
        return list;
    };
    auto candidates = [&](s32 kind, s32 lastRow) {
        std::vector<Ball*> list;
        // refill has moved the new balls to the hidden rows by now, eight rows above their places,
        // so this is where they are looked for. A last row of 6 leaves out row 7, whose balls are
        // bound for row 15; blocks and Mystro blocks are thus not put there.
        for (s32 r = 0; r <= lastRow; ++r)
            for (s32 c = 0; c < kColumns; ++c) {
                Ball* b = mGrid[index(c, r)];
                if (!b || std::find(fresh.begin(), fresh.end(), b) == fresh.end()) continue;
                if (b->mMark != 0 || b->mBomb || !b->isColour()) continue;
                if (kind >= 0 && b->mKind != kind) continue;
                list.push_back(b);
            }
        return shuffled(list);
    };
    if (!mpPayout) return;
    s32 blocks = mpPayout->mBlockCount;
    for (Ball* b : candidates(-1, 6)) {
        if (blocks-- <= 0) break;
        b->setKind(Ball::KIND_BLOCK);
    }
    s32 bombs[5];
    // Bombs won as prizes wait in mBombsPending and are added here to the payout's own counts,
    // each to a random kind.
    for (u32 i = 0; i < 5; ++i) bombs[i] = mpPayout->mBombCount[i];
    for (; mBombsPending > 0; --mBombsPending) ++bombs[draw() % 5u];
    for (s32 k = 0; k < 5; ++k) {
        s32 n = bombs[k];
        for (Ball* b : candidates(k, 7)) {
            if (n-- <= 0) break;
            b->mBomb = 1;
        }
    }
    s32 mystro = mpPayout->mMystroCount;
    for (Ball* b : candidates(-1, 6)) {
        if (mystro-- <= 0) break;
        b->setKind(Ball::KIND_MYSTRO);
    }
}

// New balls are first put in their final cells so that repairPass can judge the finished layout,
// then moved eight rows up to fall in. placeAmongNew has to come after that move, and the marks
// follow through mIncomingCheck once the field has settled.
void cQelMinigame1Field::refill() {
    mMarksPending = 1;
    mIncomingCheck = 1;
    for (s32 r = kFirstVisibleRow; r <= kBottomRow; ++r)
        for (s32 c = 0; c < kColumns; ++c)
            if (Ball* b = mGrid[index(c, r)]) b->mNew = 0;
    std::vector<Ball*> fresh;
    for (s32 r = kFirstVisibleRow; r <= kBottomRow; ++r)
        for (s32 c = 0; c < kColumns; ++c) {
            if (mGrid[index(c, r)]) continue;
            auto* b = new Ball(static_cast<s32>(draw() & 3u), 0, false);
            b->mNew = 1;
            putBall(c, r, b);
            b->mY = cellY(r - 8);
            b->mState = Ball::ST_FALL;
            fresh.push_back(b);
        }
    for (s32 pass = 3; pass >= 0; --pass)
        if (!repairPass(pass)) break;
    for (Ball* b : fresh) {
        const s32 r = b->mRow, c = b->mColumn;
        // If the staging cell is taken the ball stays in its final cell while its mY is still
        // above; landing allows for that.
        if (!mGrid[index(c, r - 8)]) moveInGrid(c, r, r - 8);
        b->mNew = 0;
    }
    placeAmongNew(fresh);
    playCue(100);
    playCue(107);
    mActive = 1;
    mIdleFrames = 0;
}

void cQelMinigame1Field::assignMarks() {
    for (s32 k = 0; k < 4; ++k) {
        s32 quota = mpPayout ? mpPayout->mMarkQuota[k] : 0;
        for (s32 r = kBottomRow; r >= kFirstVisibleRow && quota > 0; --r) {
            // Works upward with at most two marks of a colour in the bottom row and one in each
            // row above: a quota of 4 needs three rows if they all have candidates. A row without
            // a free ball of the colour is passed over, and a quota that finds too few balls is
            // cut short.
            const s32 takes = r == kBottomRow ? 2 : 1;
            for (s32 t = 0; t < takes && quota > 0; ++t) {
                std::vector<Ball*> list;
                for (s32 c = 0; c < kColumns; ++c)
                    if (Ball* b = mGrid[index(c, r)]; b && b->mKind == k && b->mMark == 0 && !b->mBomb)
                        list.push_back(b);
                if (list.empty()) break;
                Ball* b = list[draw() % list.size()];
                b->mMark = k + 1;
                b->mMarkAlpha = 0.0f;
                --quota;
            }
        }
    }
    playCue(101);
    mMarkFade = 0.0f;
    if (mIncomingCount == 0) showPreview();
    mMarksPending = 0;
}

// Plays a roll on copies and returns how many waves it would clear, at least 1. The rules follow
// landing, matching, collectBottomRow and clearing, so a change there belongs here too. If the
// hits go and nothing follows, the result is 1; one group formed by the drop makes it 2.
s32 cQelMinigame1Field::simulateFace(s32 face) const {
    struct Copy {
        s32 kind = Ball::KIND_EMPTY;
        s32 mark = 0;
        bool bomb = false;
        bool matched = false;
    };
    Copy cell[kCells];
    const s32 mark = markOfFace(face);
    for (s32 i = 0; i < kCells; ++i) {
        const Ball* b = mGrid[i];
        if (!b) continue;
        cell[i] = Copy{b->mKind, b->mMark, b->mBomb != 0, false};
        if (b->mMark == mark || b->mKind == Ball::KIND_FREE) cell[i].matched = true;
    }
    auto at = [&](s32 c, s32 r) -> Copy& { return cell[index(c, r)]; };
    auto present = [&](s32 c, s32 r) { return at(c, r).kind != Ball::KIND_EMPTY; };
    s32 n = 0;
    for (s32 guard = 0; guard < 64; ++guard) {
        // Drop the visible rows.
        for (s32 c = 0; c < kColumns; ++c) {
            s32 to = kBottomRow;
            for (s32 r = kBottomRow; r >= kFirstVisibleRow; --r) {
                if (!present(c, r)) continue;
                if (to != r) {
                    at(c, to) = at(c, r);
                    at(c, r) = Copy{};
                }
                --to;
            }
        }
        // Groups.
        bool group = false;
        for (s32 r = kFirstVisibleRow; r <= kBottomRow; ++r)
            for (s32 c = 0; c < kColumns; ++c) {
                const Copy& s = at(c, r);
                if (s.kind > 3 || s.kind < 0 || s.matched) continue;
                std::vector<s32> list;
                auto take = [&](s32 cc, s32 rr) {
                    const Copy& x = at(cc, rr);
                    const s32 id = index(cc, rr);
                    if (x.kind != s.kind || x.matched || std::find(list.begin(), list.end(), id) != list.end())
                        return false;
                    list.push_back(id);
                    return true;
                };
                walkGroup(c, r, DIR_RIGHT | DIR_DOWN, take);
                if (list.size() < 3) continue;
                for (s32 id : list) cell[id].matched = true;
                group = true;
            }
        bool onlyItems = false;
        // Bottom items and bombs are looked at just when no group formed, and not in the first
        // round, which has to clear the roll's own hits. With no group, item or bomb left the
        // simulation ends. A round that takes nothing but items is not counted in n.
        if (!group && n > 0) {
            bool items = false;
            for (s32 c = 0; c < kColumns; ++c) {
                Copy& x = at(c, kBottomRow);
                if (x.kind >= 5 && x.kind <= 9) {
                    x.matched = true;
                    items = true;
                }
            }
            bool bombs = false;
            for (const Copy& x : cell) bombs = bombs || x.kind == Ball::KIND_BOMB;
            if (!items && !bombs) break;
            onlyItems = items && !bombs;
        }
        // Clear: bombs blast first, then matched copies go.
        for (s32 r = 0; r < kRows; ++r)
            for (s32 c = 0; c < kColumns; ++c) {
                Copy& x = at(c, r);
                if (x.kind != Ball::KIND_BOMB || x.matched) continue;
                x.matched = true;
                for (const auto& o : kBlast) {
                    const s32 bc = c + o[0], br = r + o[1];
                    if (bc < 0 || bc >= kColumns || br < 9 || br > kBottomRow) continue;
                    Copy& y = at(bc, br);
                    if ((y.kind >= 0 && y.kind <= 4) || y.kind == Ball::KIND_FREE) y.matched = true;
                }
            }
        for (Copy& x : cell) {
            if (!x.matched) continue;
            if (x.bomb && x.kind >= 0 && x.kind <= 4)
                x = Copy{Ball::KIND_BOMB, 0, false, false};
            else
                x = Copy{};
        }
        if (!onlyItems) ++n;
    }
    return n < 1 ? 1 : n;
}

void cQelMinigame1Field::showPreview() {
    for (s32 f = 0; f < 4; ++f) {
        mPreviewFace[f] = f;
        mPreviewCount[f] = simulateFace(f);
    }
    // Sorts by count, largest first, with the faces moved along; equal counts keep face order.
    // Counts 1, 7, 3, 7 for faces 0 to 3 give the faces 1, 3, 2, 0.
    for (s32 i = 0; i < 4; ++i)
        for (s32 j = 0; j + 1 < 4 - i; ++j)
            if (mPreviewCount[j + 1] > mPreviewCount[j]) {
                std::swap(mPreviewCount[j], mPreviewCount[j + 1]);
                std::swap(mPreviewFace[j], mPreviewFace[j + 1]);
            }
    for (s32 i = 0; i < 4; ++i) {
        // Faces whose chain reaches 6 make their balls glow, mark by mark: the delay of mark * 10
        // opens the glow of mark 4 twenty frames after that of mark 2.
        if (mPreviewCount[i] < 6) continue;
        const s32 mark = markOfFace(mPreviewFace[i]);
        for (s32 r = kFirstVisibleRow; r <= kBottomRow; ++r)
            for (s32 c = 0; c < kColumns; ++c)
                if (Ball* b = mGrid[index(c, r)]; b && (b->mMark == mark || b->mMark == Ball::kMarkAny))
                    makeDisplay(L_GLOW, variantOfMark(mark), b, mark * 10, true);
    }
    if (uQelMinigame1Notice* n = notice()) n->showRollPreview(mPreviewFace, mPreviewCount);
    for (s32 r = kFirstVisibleRow; r <= kBottomRow; ++r)
        for (s32 c = 0; c < kColumns; ++c) {
            // A ball holds one display, so a glowing ball gets no mark display in its place. A
            // bomb display does replace a glow.
            Ball* b = mGrid[index(c, r)];
            if (!b || !b->isColour()) continue;
            if (b->mMark != 0 && !b->mBomb && !b->mGlowDisplay)
                makeDisplay(L_MARK, variantOfMark(b->mMark), b, 0, false);
            else if (b->mBomb)
                makeDisplay(L_BOMB, variantOfKind(b->mKind), b, 0, false);
        }
}

// ---- Prizes ----

namespace {

constexpr f32 kSlotTarget[12][2] = {{600, 100}, {648, 100}, {696, 100}, {680, 132}, {712, 132}, {744, 132},
                                    {680, 164}, {712, 164}, {744, 164}, {680, 196}, {712, 196}, {744, 196}};
constexpr f32 kPBallSpot[2] = {650, 113};

}  // namespace

bool cQelMinigame1Field::incomingAllFree() const {
    for (const Ball* b : mIncoming)
        if (b && b->mKind != Ball::KIND_FREE) return false;
    return true;
}

bool cQelMinigame1Field::collectedWaiting() const {
    for (const Ball* b : mCollected)
        if (b && b->mState != Ball::ST_FINISHED) return true;
    return false;
}

void cQelMinigame1Field::addIncoming(s32 kind, s32 mark, bool bomb, s32 count) {
    static constexpr f32 kStart2[2][2] = {{730, 184}, {762, 184}};
    static constexpr f32 kStart3[3][2] = {{730, 200}, {762, 200}, {746, 168}};
    if (count < 1 || count > 3) return;
    for (s32 i = 0; i < count; ++i) {
        if (mIncomingCount >= kIncoming) return;
        auto* b = new Ball(kind, mark, bomb);
        if (count == 1) {
            b->mX = 650.0f;
            b->mY = 143.0f;
        } else {
            const f32* start = count == 2 ? kStart2[i] : kStart3[i];
            b->mX = start[0];
            b->mY = start[1];
        }
        // A single plain colour ball is the one that removes its kind from the field: it flies to
        // its own spot, and mPBall makes it pause there before it arrives. The others line up by
        // their index, sharing the last place from the twelfth on.
        if (count == 1 && b->isColour() && !bomb) {
            b->mPBall = 1;
            b->moveShort(kPBallSpot[0], kPBallSpot[1]);
        } else {
            const s32 slot = mIncomingCount < 12 ? mIncomingCount : 11;
            b->moveShort(kSlotTarget[slot][0], kSlotTarget[slot][1]);
        }
        mIncoming[mIncomingCount++] = b;
        makeDisplay(L_INCOMING, variantOfMark(mark), b, 0, false);
    }
}

// Closes the gap so the first mIncomingCount entries stay packed and in order. The next ball moves
// to index i, so a loop must not step on after a removal.
void cQelMinigame1Field::removeIncoming(s32 i) {
    delete mIncoming[i];
    for (s32 j = i; j + 1 < kIncoming; ++j) mIncoming[j] = mIncoming[j + 1];
    mIncoming[kIncoming - 1] = nullptr;
    --mIncomingCount;
}

void cQelMinigame1Field::giveItemDisplays() {
    for (Ball* b : mGrid)
        if (b && (b->mKind == Ball::KIND_MYSTRO || b->mKind == Ball::KIND_DICE))
            makeDisplay(L_ITEM, b->mKind == Ball::KIND_MYSTRO ? 3 : 0, b, 0, false);
}

void cQelMinigame1Field::placeIncoming() {
    bool sent = false;
    s32 r = kBottomRow, c = 0;
    bool scanning = false;
    for (s32 i = 0; i < mIncomingCount; ++i) {
        Ball* f = mIncoming[i];
        if (!f || f->mKind != Ball::KIND_FREE || f->mState == Ball::ST_MOVE_LONG) continue;
        if (!scanning) {
            r = kBottomRow;
            c = 0;
            scanning = true;
        }
        bool served = false;
        // Looks for a colour ball from the bottom row up to row 9, accepting each with a chance of
        // one in five. The next FREE ball goes on from the cell after the last target instead of
        // starting over, which spreads them out.
        for (; r >= 9 && !served; --r) {
            for (; c < kColumns; ++c) {
                const Ball* b = mGrid[index(c, r)];
                if (!b || b->mKind < 0 || b->mKind > 4) continue;
                if (draw() % 5u != 0) continue;
                f->moveLong(cellX(c), cellY(r), c, r);
                mPreviewPending = 1;
                sent = served = true;
                ++c;
                break;
            }
            if (served) break;
            c = 0;
        }
        if (served) {
            if (c >= kColumns) {
                c = 0;
                --r;
            }
            if (r < 9) scanning = false;
        } else {
            scanning = false;  // it waits; a later one scans from the bottom again
        }
    }
    if (sent) playCue(119);
    for (s32 i = 0; i < mIncomingCount; ++i) {
        Ball* b = mIncoming[i];
        if (!b || !b->mBomb || b->mState == Ball::ST_MOVE_LONG) continue;
        // The ball itself is not placed. It is counted here and flies to cell (0, 0), where
        // stepIncoming removes it; placeAmongNew turns the count into bomb holders in the next
        // refill.
        ++mBombsPending;
        b->moveLong(cellX(0), cellY(0), 0, 0);
    }
    if (mMarksPending && isQuiet()) assignMarks();
    giveItemDisplays();
    mIncomingCheck = 0;
}

void cQelMinigame1Field::stepIncoming() {
    bool placedFree = false;
    for (s32 i = 0; i < mIncomingCount;) {
        Ball* b = mIncoming[i];
        if (!b) {
            ++i;
            continue;
        }
        b->update(0.0f);
        if (b->mState == Ball::ST_ARRIVED && b->isColour() && !b->mBomb) {
            for (s32& k : mRemoveKinds)
                if (k == Ball::KIND_EMPTY) {
                    k = b->mKind;
                    ++mRemoveKindCount;
                    break;
                }
            removeIncoming(i);
            continue;
        }
        if (b->mState == Ball::ST_IN_FIELD) {
            if (!b->mBomb) {
                // The ball already in the cell is changed into a FREE ball rather than replaced,
                // so the grid keeps its pointer. If the cell has emptied meanwhile, nothing is
                // placed and the incoming ball is still removed.
                if (Ball* target = getBall(b->mColumn, b->mRow)) {
                    target->mKind = Ball::KIND_FREE;
                    target->mMark = Ball::kMarkAny;
                    makeDisplay(L_MARK, 0, target, 0, false);
                    placedFree = true;
                }
            }
            removeIncoming(i);
            continue;
        }
        ++i;
    }
    if (placedFree) playCue(120);
    // Arrived bombs need not wait for a refill: once the field is quiet, no collected item is left
    // to show and the whole list has arrived, they are counted and sent off. FREE balls stay for
    // placeIncoming.
    if (mIncomingCount == 0 || !isQuiet() || collectedWaiting()) return;
    for (s32 i = 0; i < mIncomingCount; ++i)
        if (mIncoming[i] && mIncoming[i]->mState != Ball::ST_ARRIVED) return;
    for (s32 i = 0; i < mIncomingCount; ++i) {
        Ball* b = mIncoming[i];
        if (!b->mBomb) continue;
        ++mBombsPending;
        b->moveLong(cellX(0), cellY(0), 0, 0);
    }
}

void cQelMinigame1Field::stepCollected() {
    const s32 wanted = mBlocksPending > 0 ? Ball::KIND_BLOCK : Ball::KIND_MYSTRO;
    bool busy = false;
    Ball* candidate = nullptr;
    for (Ball*& b : mCollected) {
        if (!b) continue;
        b->update(0.0f);
        if (b->isShown()) busy = true;
        if (!candidate && b->mState == Ball::ST_PARKED && b->mKind == wanted && mPickupState == PICKUP_NONE &&
            isColourDisplayClosed() && (wanted != Ball::KIND_MYSTRO || mMystroReady))
            candidate = b;
        if (b->mState == Ball::ST_FINISHED) {
            if (b->mKind == Ball::KIND_MYSTRO) --mMystroPending;
            if (b->mKind == Ball::KIND_BLOCK) --mBlocksPending;
            if (candidate == b) candidate = nullptr;
            delete b;
            b = nullptr;
            if (--mCollectedCount == 0 && mItemWin > 0) mTurnDone = 0;
        }
    }
    if (busy || !candidate || mpPickupItem) return;
    if (candidate->mKind == Ball::KIND_MYSTRO) {
        // With every collected slot taken, an item in the bottom row waits
        // for the slot that only this pickup frees: it does not keep the
        // field from being quiet here, or the turn would never end.
        bool full = true;
        for (const Ball* b : mCollected) full = full && b;
        if (!(full ? isQuietBesidesBottomItems() : isQuiet())) return;
        playCue(116);
        if (mpPayout) mpPayout->popResult(mPrizeKind, mPrizeAmount);
        if (mPrizeKind == cQelPayoutMinigame1::PRIZE_CHALLENGE) {
            mChallengeWon = 1;
            if (mpPayout) ++mpPayout->mChallengePrizes;
            // Held for 26 frames, the block ends by itself, as no pickup will finish it. The
            // challenge starts from stepSettlement, which looks at mChallengeWon after the win
            // notice.
            candidate->show(true);
            candidate->mAlpha = 0.0f;
            // The challenge's announcement plays instead of a pickup.
            return;
        }
        candidate->show(false);
        candidate->mAlpha = 0.0f;
        mPickupModel = 1;
    } else {
        playCue(109);
        candidate->show(false);
        candidate->mAlpha = 0.0f;
        mPickupModel = 0;
    }
    mpPickupItem = candidate;
    mPickupState = PICKUP_BEGIN;
}

// mPickupFrame runs on through the states: the jump comes at frame 7, the take at 20, the next
// changes at 23 and 26, and the end at 47, where the frame less 7 reaches 40.
void cQelMinigame1Field::stepPickup() {
    switch (mPickupState) {
        case PICKUP_BEGIN:
            mPickupFrame = 0;
            mPickupState = PICKUP_WAIT_MOTION;
            break;
        case PICKUP_WAIT_MOTION:
            if (++mPickupFrame < 7) break;
            playCue(122);
            requestMotion(uQelMinigame1::REQUEST_JUMP, 0);
            mPickupState = PICKUP_TAKE;
            break;
        case PICKUP_TAKE:
            if (++mPickupFrame < 20) break;
            // stepCollected deletes the finished item later in this same update, so the pointer
            // has to be cleared now.
            if (mpPickupItem) mpPickupItem->mState = Ball::ST_FINISHED;
            mpPickupItem = nullptr;
            playCue(mPickupModel == 0 ? 110 : 117);
            applyPrize();
            mPickupState = PICKUP_RISE;
            break;
        case PICKUP_RISE:
            if (++mPickupFrame >= 23) mPickupState = PICKUP_HOLD;
            break;
        case PICKUP_HOLD:
            if (++mPickupFrame >= 26) mPickupState = PICKUP_FADE;
            break;
        case PICKUP_FADE:
            if (++mPickupFrame - 7 >= 40) {
                mPickupState = PICKUP_NONE;
                mPickupFrame = 0;
            }
            break;
        default: break;
    }
}

void cQelMinigame1Field::applyPrize() {
    switch (mPrizeKind) {
        case cQelPayoutMinigame1::PRIZE_MEDALS:
            if (mpSound && mpSound->isWithoutBet()) break;
            if (mpPayout) ++mpPayout->mMedalPrizes;
            if (uQelMinigame1Notice* n = notice()) n->showPrizeCount(static_cast<u32>(mPrizeAmount));
            playCue(111);
            mItemWin += mPrizeAmount;
            break;
        case cQelPayoutMinigame1::PRIZE_PBALL: {
            if (mpPayout) ++mpPayout->mPBallPrizes;
            const s32 colour = static_cast<s32>(draw() & 3u);
            if (uQelMinigame1Notice* n = notice()) n->showBallColour(colour);
            addIncoming(colour, 0, false, 1);
            playCue(113);
            break;
        }
        case cQelPayoutMinigame1::PRIZE_FREE:
            addIncoming(Ball::KIND_FREE, Ball::kMarkAny, false, mPrizeAmount);
            if (mpPayout) mpPayout->mFreeBalls += static_cast<u32>(mPrizeAmount);
            playCue(113);
            break;
        case cQelPayoutMinigame1::PRIZE_BOMB:
            addIncoming(static_cast<s32>(draw() & 3u), 0, true, mPrizeAmount);
            if (mpPayout) mpPayout->mBombBalls += static_cast<u32>(mPrizeAmount);
            playCue(113);
            break;
        default: break;
    }
}

// ---- Settlement ----

bool cQelMinigame1Field::settle(s32 win, bool special) {
    // Shows the win and books it. The result tells whether the notice came up, which SETTLE_PAY
    // uses for its timer. A negative win is booked as 0, and the dice list is emptied so that the
    // next settlement does not count the same dice again.
    s32 dice = 0;
    for (s32 k : mDiceItems)
        if (k >= 7 && k <= 9) ++dice;
    bool shown = false;
    if ((win != 0 || dice != 0) && mpUI) {
        mpUI->showGetNotice(win, dice, special);
        shown = mpUI->hasGetNotice();
    }
    if (mpPayout) {
        mpPayout->mBaseWin += static_cast<u32>(win < 0 ? 0 : win);
        mpPayout->mFinalWin = mpPayout->mBaseWin;
        mpPayout->mDiceWon += static_cast<u32>(dice);
        mpPayout->mChainTotal = static_cast<u32>(mChainTotal);
        mpPayout->step();
    }
    for (s32& k : mDiceItems) k = Ball::KIND_EMPTY;
    mDiceItemCount = 0;
    return shown;
}

void cQelMinigame1Field::stepBonus() {
    const bool numberOpen = !notice() || notice()->isNumberOpen();
    switch (mBonusState) {
        case BONUS_CHECK: {
            if (!numberOpen || !incomingAllFree() || mPickupState != PICKUP_NONE || !isColourDisplayClosed() ||
                mBlocksPending != 0)
                break;
            bool empty = true;
            for (s32 i = index(0, kFirstVisibleRow); i < kCells; ++i) empty = empty && !mGrid[i];
            mBonusState = empty && !mChallengeActive ? BONUS_ALL_CLEAR : BONUS_DONE;
            break;
        }
        case BONUS_ALL_CLEAR:
            requestMotion(uQelMinigame1::REQUEST_ALL_CLEAR_SCENE, 0);
            if (uQelMinigame1Notice* n = notice()) n->showAllClear();
            mBonusState = BONUS_WAIT_SCENE;
            break;
        case BONUS_WAIT_SCENE:
            if (!isSceneShowing()) break;
            continueScene();
            mBonusState = BONUS_WAIT_SCENE_END;
            break;
        case BONUS_WAIT_SCENE_END:
            if (!isSceneFinished() || !isNoticeDisplayClosed()) break;
            mOddsWin = mpUI ? static_cast<s32>(mpUI->getPayoutCounterValue()) : 0;
            if (mpPayout) ++mpPayout->mAllClears;
            mBonusState = BONUS_DONE;
            break;
        default: break;
    }
}

void cQelMinigame1Field::stepSettlement(f32 dt) {
    switch (mSettleState) {
        case SETTLE_WAIT_FIELD: {
            // A turn pays once its chain number is up; without a notice, a shown chain other than
            // 0 will do. BONUS_DONE is required so that an all-clear win is in mOddsWin first.
            const bool numberOpen = notice() ? notice()->isNumberOpen() : mChainShown != 0;
            if (!numberOpen || !incomingAllFree() || mPickupState != PICKUP_NONE || !isColourDisplayClosed() ||
                mBlocksPending != 0 || mBonusState != BONUS_DONE || itemAtBottom())
                break;
            if (uQelMinigame1Notice* n = notice()) n->killNumber();
            mSettleState = SETTLE_SHOW_CHAIN;
            break;
        }
        case SETTLE_SHOW_CHAIN:
            if (!incomingAllFree()) break;
            if (mpUI) {
                mpUI->setOddsTarget(static_cast<u32>(mChainTotal));
                mpUI->showTotalChain(mChainTotal);
            }
            mSettleState = SETTLE_PAY;
            break;
        case SETTLE_PAY: {
            if (mpUI && mpUI->isOddsBusy()) break;
            const s32 w = mpUI ? mpUI->getCurrentOdds() : 0;
            // Just the rise since the last look is added: odds of 8 after 5 add 3. A fall adds
            // nothing, but the lower value becomes the new base.
            if (w > mOddsSeen) {
                requestMotion(uQelMinigame1::REQUEST_NOD, uQelMinigame1::REQUEST_POSE);
                mOddsWin += w - mOddsSeen;
            }
            mOddsSeen = w;
            mSettleTimer = 0.0f;
            if (settle(mOddsWin + mItemWin, false)) mSettleTimer = 10.0f;
            mSettleState = SETTLE_WAIT_NOTICE;
            break;
        }
        case SETTLE_WAIT_NOTICE:
            mSettleTimer += dt;
            if (mpUI && mpUI->hasGetNotice()) break;
            mSettleState = SETTLE_AFTER_CHALLENGE;
            mTurnDone = 1;
            requestMotion(uQelMinigame1::REQUEST_STAND, 0);
            break;
        case SETTLE_AFTER_CHALLENGE:
            // mSettleTimer has been running since the payment, from 10 if a notice came up, and
            // has to reach 75 before the challenge begins. CHALLENGE_BEGIN makes isSettled false,
            // so the field counts as unsettled until the challenge is ready for play.
            if (mChallengeWon) {
                mSettleTimer += dt;
                if (mSettleTimer < 75.0f) break;
                mChallengeWon = 0;
                mChallengeState = CHALLENGE_BEGIN;
            }
            mSettleState = SETTLE_DONE;
            mTurnDone = 1;
            break;
        default: break;
    }
}

// ---- Challenge ----

void cQelMinigame1Field::wipe(bool in) {
    // The wipe unit is made on the first way in and used again on the way out; going out without
    // one does nothing. mWipe is linked after addUnit has succeeded, as a unit that could not be
    // added is deleted here.
    auto* w = mWipe.get() && mWipe->isKindOf(&uQelWipeSatellite::DTI) ? static_cast<uQelWipeSatellite*>(mWipe.get())
                                                                      : nullptr;
    if (!w && in) {
        // The wipe covers only with its layout bound: without one it never
        // opens, and the challenge goes on uncovered.
        if (!qelHasLayout(uQelWipeSatellite::layoutOf(1))) return;
        w = new uQelWipeSatellite();
        w->setWipeType(1);
        w->loadWipe();
        w->setupWipe(getViewMask());
        w->setDrawView(getViewMask());
        sUnit* units = sUnit::getInstance();
        if (!units || !units->addUnit(6, w, getGroupMask())) {
            delete w;
            return;
        }
        w->setScreenLayer(30);
        w->setPriority(2900);
        mWipe = w;
    }
    if (!w) return;
    if (in)
        w->wipeIn();
    else
        w->wipeOut();
}

bool cQelMinigame1Field::isWipeInEnd() const {
    const cUnit* u = mWipe.get();
    return !u || static_cast<const uQelWipeSatellite*>(u)->isWipeInEnd();
}

bool cQelMinigame1Field::isWipeOutEnd() const {
    const cUnit* u = mWipe.get();
    return !u || static_cast<const uQelWipeSatellite*>(u)->isWipeOutEnd();
}

void cQelMinigame1Field::killWipe() {
    if (cUnit* u = mWipe.get()) u->kill();
    mWipe = nullptr;
}

s32 cQelMinigame1Field::buildChallengeField(bool keep) {
    // Both tables go by the drawn kind r. kOther is never r itself, and kFace undoes markOfFace: r
    // = 1 has mark 2, which is face 0.
    static constexpr s32 kOther[4] = {3, 2, 0, 2};
    static constexpr s32 kFace[4] = {2, 0, 3, 1};
    const s32 r = static_cast<s32>(draw() & 3u);
    for (s32 i = 0; i < kCells; ++i) {
        if (keep) {
            delete mSavedGrid[i];
            mSavedGrid[i] = mGrid[i];
        } else {
            delete mGrid[i];
        }
        mGrid[i] = nullptr;
    }
    for (s32 row = 0; row < 8; ++row)
        for (s32 c = 0; c < kColumns; ++c) {
            // A chequerboard, so no two touching balls match before the roll. When the face hits,
            // the marked half vanishes and the rest, all of one kind, drops together and clears as
            // a group, which leaves the field empty.
            const bool a = (row + c) % 2 == 0;
            auto* b = a ? new Ball(r, r + 1, false) : new Ball(kOther[r], 0, false);
            putBall(c, row, b);
            b->mRow = row + 8;
            b->startFalling();
        }
    mChallengeActive = 1;
    if (keep && mpUI) mpUI->swapPayoutCounter(true);
    mChallengeFace = kFace[r];
    return mChallengeFace;
}

void cQelMinigame1Field::restoreField() {
    // What is left of the challenge's balls is deleted and the saved ones go back to their own
    // cells. Emptying the saved grid leaves each ball with one owner.
    for (s32 i = 0; i < kCells; ++i) {
        delete mGrid[i];
        mGrid[i] = mSavedGrid[i];
        mSavedGrid[i] = nullptr;
    }
    if (mpUI) mpUI->swapPayoutCounter(false);
}

// Steps the challenge from its start to the return of the normal field. The field is swapped
// twice, in CHALLENGE_BUILD and CHALLENGE_RESTORE, each time after the wipe in has ended, so that
// the change is covered.
void cQelMinigame1Field::stepChallenge(f32 dt) {
    switch (mChallengeState) {
        case CHALLENGE_BEGIN:
            mChallengeActive = 1;
            mFade = 255.0f;
            if (mpUI) mpUI->playFlameEffect2();
            for (s32 i = index(0, 7); i < kCells; ++i)
                if (mGrid[i]) mGrid[i]->setDisplayVisible(false);
            wipe(true);
            mChallengeState = CHALLENGE_FADE;
            break;
        case CHALLENGE_FADE:
            mFading = 1;
            mFade -= 10.0f * dt;
            if (mFade > 0.0f) break;
            mFade = 0.0f;
            mChallengeState = CHALLENGE_BUILD;
            break;
        case CHALLENGE_BUILD:
            if (!isWipeInEnd()) break;
            buildChallengeField(true);
            if (uQelMinigame1Notice* n = notice()) n->showChallengeSign(mChallengeFace);
            mCollecting = 0;
            wipe(false);
            mFading = 0;
            mChallengeState = CHALLENGE_OVERLAY;
            break;
        case CHALLENGE_OVERLAY:
            mOverlay = 1;
            playCue(125);
            mChallengeState = CHALLENGE_SIGN;
            break;
        case CHALLENGE_SIGN:
            if (uQelMinigame1Notice* n = notice()) n->showChallenge(0);
            mChallengeState = CHALLENGE_PLAY;
            break;
        case CHALLENGE_PLAY:
            if (mWipe.get() && isWipeOutEnd()) killWipe();
            break;
        case CHALLENGE_CLEARED: {
            bool empty = true;
            for (s32 i = index(0, kFirstVisibleRow); i < kCells; ++i) empty = empty && !mGrid[i];
            if (!empty || mCollectedCount != 0) break;
            requestMotion(uQelMinigame1::REQUEST_CHALLENGE_SCENE, 0);
            mOverlay = 0;
            if (uQelMinigame1Notice* n = notice()) n->showChallenge(1);
            mChallengeState = CHALLENGE_WON;
            break;
        }
        case CHALLENGE_WON: {
            if (!isSceneShowing() || !isNoticeDisplayClosed()) break;
            if (mpUI) mpUI->setOddsTarget(static_cast<u32>(mChainTotal));
            const s32 win = mpUI ? static_cast<s32>(mpUI->getPayoutCounterValue()) : 0;
            settle(win, true);
            if (mpPayout) ++mpPayout->mChallengesWon;
            mOddsWin = win;
            continueScene();
            mChallengeState = CHALLENGE_WAIT_NOTICE;
            break;
        }
        case CHALLENGE_MISSED:
            if (mpUI) mpUI->setOddsTarget(static_cast<u32>(mChainTotal));
            // A miss does not end the challenge; it goes back to the play state for another roll.
            mChallengeState = CHALLENGE_PLAY;
            break;
        case CHALLENGE_WAIT_NOTICE:
            if (mpUI && mpUI->hasGetNotice()) break;
            // applyDiceResult put the settlement back to waiting for the field. The challenge has
            // paid through its own settle call, so the settlement is closed here.
            mSettleState = SETTLE_DONE;
            mTurnDone = 1;
            wipe(true);
            mChallengeState = CHALLENGE_RESTORE;
            break;
        case CHALLENGE_RESTORE:
            if (!isWipeInEnd()) break;
            if (mpUI) mpUI->stopFlameEffect2();
            requestMotion(uQelMinigame1::REQUEST_RETURN, 0);
            if (uQelMinigame1Notice* n = notice()) n->closeChallengeSign();
            restoreField();
            mChallengeActive = 0;
            mOverlay = 0;
            wipe(false);
            mChallengeState = CHALLENGE_END;
            break;
        case CHALLENGE_END:
            if (!isWipeOutEnd()) break;
            killWipe();
            // The state has to be CHALLENGE_NONE before isSettled(true), which would return false
            // at once in CHALLENGE_END. With mChallengeActive already 0, the call can carry out a
            // Mystro block or dice still owed.
            mChallengeState = CHALLENGE_NONE;
            isSettled(true);
            if (uQelMinigame1Notice* n = notice()) n->showChallenge(2);
            playCue(156);
            mCollecting = 1;
            mTurnDone = 1;
            break;
        default: break;
    }
}

// ---- Sparkles ----

s32 cQelMinigame1Field::getSparkleCount() const {
    s32 n = 0;
    for (const Ball* b : mSparkles) n += b != nullptr;
    return n;
}

// At a dt of 1 a round lasts 14 updates: the copies are made at step -1, a step follows every
// second update, and past step 5 they are deleted. The pause of 240 then takes 120 updates.
void cQelMinigame1Field::stepSparkles(f32 dt) {
    mSparkleTimer -= 2.0f * dt;
    if (mSparkleTimer > 0.0f) return;
    if (mSparkleStep > 5) {
        for (Ball*& b : mSparkles) {
            delete b;
            b = nullptr;
        }
        mSparkleStep = -1;
        mSparkleTimer = 240.0f;
        return;
    }
    if (mSparkleStep == -1) {
        s32 n = 0;
        for (s32 r = kFirstVisibleRow; r <= kBottomRow && n < 10; ++r)
            for (s32 c = 0; c < kColumns && n < 10; ++c) {
                const Ball* b = mGrid[index(c, r)];
                if (!b || !b->isColour() || b->mMatched || draw() % 5u != 0) continue;
                mSparkles[n++] = new Ball(*b);
            }
    }
    ++mSparkleStep;
    mSparkleTimer = 3.0f;
}
