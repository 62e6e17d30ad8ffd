// What the bingo card shows: the background, the nine balls' looks, the
// effects marking cells, the clearing and refilling of the card, the
// roulette on the next roll's cells, the sparkle and the item cells' blink.
// Missing models or effect lists leave them out; the looks are kept all
// the same.

#include <cstdio>

#include "engine/core/VxRandom.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/common/uQelModel.h"
#include "game/satellite/minigames/cQelMinigame2Field.h"
#include "game/satellite/minigames/cQelMinigame2UI.h"
#include "game/satellite/minigames/uQelMinigame2Notice.h"
#include "game/satellite/seat/QelSeatUnits.h"

namespace {

// Keeps a record of how each of the nine cells should look and copies it to the ball models in one
// place. Methods such as setPart and placeBalls change only mLook; nothing shows until applyLooks
// next writes the part bits, scale and rise to the balls. Effects are units of their own, held
// either by a marker link or by the shared mBlocking, which the clearing waits on. The step
// methods advance their counters by one per call, so their speed depends on how often they are
// called. prepareTurn passes what it finds to the notice and the UI.
constexpr const char* kFieldEffectPath[cQelMinigame2Field::EFFECTS] = {
    "eff\\mini2\\efl\\ef_mini2_ball00",   "eff\\mini2\\efl\\ef_mini2_ball01", "eff\\mini2\\efl\\ef_mini2_ball02",
    "eff\\mini2\\efl\\ef_mini2_ball03",   "eff\\mini2\\efl\\ef_mini2_ball04", "eff\\mini2\\efl\\ef_mini2_item00",
    "eff\\mini2\\efl\\ef_mini2_balloon00"};
constexpr const char* kBallModel = "st\\mini\\mini2\\mod\\ball\\ball";
constexpr const char* kBallMotion = "st\\mini\\mini2\\mot\\ball";
constexpr const char* kDayModel = "st\\mini\\mini2\\mod\\bg\\mini2_BG";
constexpr const char* kNightModel = "st\\mini\\mini2\\mod\\bg\\bg_night\\bg_night";
constexpr u32 kFieldModelLine = 12;
constexpr u32 kEffectLine = 14;
constexpr s32 kFaceParts[5] = {14, 1, 2, 3, 4};
constexpr f32 kBallZ = -600.0f;
constexpr f32 kEffectZ = -610.0f;

// An index outside 0 to 63 gives an empty mask, so setPart with such an index changes nothing
// instead of shifting by too much.
u64 bit(s32 part) { return part >= 0 && part < 64 ? (u64{1} << part) : 0u; }

// Takes over the unit: once this returns false it has been deleted, so callers may store or use
// the pointer only on true.
bool addToLine(cUnit* unit, u32 line, u32 view, u64 group) {
    sUnit* units = sUnit::getInstance();
    unit->setDrawView(view);
    if (units && units->addUnit(line, unit, group)) return true;
    delete unit;
    return false;
}

}  // namespace

const char* const cQelMinigame2Field::kSparkleName[6] = {"kira",     "out_free", "in_garvo",
                                                         "in_selka", "in_rumbi", "in_free"};

// Columns run from +9.4 down to -9.4 and rows downwards from 209.4. Cell 5 is column 2, row 1,
// which gives x = -9.4 and y = 200.
f32 cQelMinigame2Field::effectX(s32 cell) { return 9.4f - 9.4f * static_cast<f32>(cell % 3); }
f32 cQelMinigame2Field::effectY(s32 cell) { return 209.4f - 9.4f * static_cast<f32>(cell / 3); }

cQelMinigame2Field::~cQelMinigame2Field() {
    killLink(mBackground);
    for (s32 i = 0; i < kCells; ++i) {
        killLink(mBall[i]);
        killLink(mNextMarker[i]);
        killLink(mReachMarker[i]);
    }
    killLink(mBalloon);
    mBlocking = nullptr;
    mNotice = nullptr;
    releaseEffects();
}

void cQelMinigame2Field::releaseEffects() {
    for (rEffectList*& e : mpEffects) {
        if (e) e->release();
        e = nullptr;
    }
}

void cQelMinigame2Field::setNotice(uQelMinigame2Notice* notice) { mNotice = notice; }

// Can run again: an old ball is killed before its link gets a new one, and the effect lists are
// released before they are looked up afresh.
void cQelMinigame2Field::setup() {
    setBackground(false);
    rModel* model = qelLookUp<rModel>(kBallModel);
    rMotionList* motion = qelLookUp<rMotionList>(kBallMotion);
    if (!model || !motion) std::fprintf(stderr, "minigame 2: the ball model is not loaded; the balls are left out\n");
    for (s32 i = 0; i < kCells && model && motion; ++i) {
        killLink(mBall[i]);
        auto* ball = new uQelModel();
        ball->setModel(model);
        ball->setAngle(VxVector4{kVxPi / 2, 0.0f, kVxPi, 0.0f});
        ball->setMotionList(0, motion);
        if (addToLine(ball, kFieldModelLine, getViewMask(), getGroupMask())) mBall[i] = ball;
    }
    if (model) model->release();
    if (motion) motion->release();
    releaseEffects();
    bool missing = false;
    for (s32 i = 0; i < EFFECTS; ++i) {
        mpEffects[i] = qelLookUp<rEffectList>(kFieldEffectPath[i]);
        missing = missing || !mpEffects[i];
    }
    if (missing) std::fprintf(stderr, "minigame 2: some of the card's effect lists are not loaded; left out\n");
    for (s32 i = 0; i < kCells; ++i) {
        mLook[i] = Look{};
        requestMotion(i, 0);
    }
    mSparkleOn = 1;
    applyLooks();
}

void cQelMinigame2Field::setBackground(bool night) {
    mNight = night ? 1 : 0;
    killLink(mBackground);
    rModel* model = qelLookUp<rModel>(night ? kNightModel : kDayModel);
    if (!model) return;
    auto* bg = new uModel();
    bg->setModel(model);
    model->release();
    bg->setAngle(VxVector4{0.0f, kVxPi, 0.0f, 0.0f});
    bg->mPos = VxVector4{0.0f, -250.0f, 0.0f, 0.0f};
    bg->mScale = VxVector4{3.2f, 3.2f, 3.2f, 0.0f};
    if (addToLine(bg, kFieldModelLine, getViewMask(), getGroupMask())) mBackground = bg;
}

// A cell of 0 or more decides the position and at is ignored; a negative cell uses at. Null means
// the list is missing or the unit could not be added, and in the second case the effect is already
// deleted.
cUnit* cQelMinigame2Field::spawnEffect(Effect effect, s32 cell, f32 scale, const VxVector4& at) {
    rEffectList* list = mpEffects[effect];
    if (!list) return nullptr;
    auto* e = new uEffect();
    e->setEffectList(list);
    e->mPos = cell >= 0 ? VxVector4{effectX(cell), effectY(cell), kEffectZ, 0.0f} : at;
    e->mScale = VxVector4{scale, scale, scale, 0.0f};
    return addToLine(e, kEffectLine, getViewMask(), getGroupMask()) ? e : nullptr;
}

// With keep, the effect held there is killed and replaced by the new one. Without it the result
// goes into mBlocking, even when it is null, so that a wait on mBlocking does not hang on an
// earlier effect. Calls in a loop leave only the last cell's effect there.
UnitLink& cQelMinigame2Field::playAtCell(Effect effect, s32 cell, UnitLink* keep) {
    cUnit* e = spawnEffect(effect, cell, 0.5f, VxVector4{});
    UnitLink& link = keep ? *keep : mBlocking;
    if (keep) killLink(*keep);
    if (e || !keep) link = e;
    return link;
}

bool cQelMinigame2Field::isBallMotionEnd(s32 cell) const {
    auto* ball = linked<uQelModel>(mBall[cell]);
    return !ball || ball->getMotionSlot(0).isEnd();
}

void cQelMinigame2Field::resetBall(s32 cell) { mLook[cell].mParts = bit(PART_BALL); }

void cQelMinigame2Field::setPart(s32 cell, s32 part, bool on) {
    if (on)
        mLook[cell].mParts |= bit(part);
    else
        mLook[cell].mParts &= ~bit(part);
}

void cQelMinigame2Field::requestMotion(s32 cell, s32 motion) {
    mLook[cell].mMotion = motion;
    ++mLook[cell].mMotionRequests;
    if (auto* ball = linked<uQelModel>(mBall[cell])) ball->changeMotion(static_cast<u32>(motion), 10.0f, 0.0f, 1.0f, 0);
}

void cQelMinigame2Field::placeBalls(f32 rise) {
    for (Look& l : mLook) l.mRise = rise;
}

void cQelMinigame2Field::applyLooks() {
    for (s32 i = 0; i < kCells; ++i) {
        auto* ball = linked<uQelModel>(mBall[i]);
        if (!ball) continue;
        const Look& l = mLook[i];
        // Everything is hidden first, since the mask says only what to show and parts from the
        // previous look would otherwise remain.
        ball->setAllParts(false);
        for (s32 p = 0; p < 64; ++p)
            if (l.has(p)) ball->setPartDisp(static_cast<u32>(p), true);
        ball->mScale = VxVector4{l.mScale, l.mScale, l.mScale, 0.0f};
        // While shuffling the balls fly their own way.
        const f32 x = mState == STATE_SHUFFLE ? mMove[i].mX : cellX(i);
        const f32 y = mState == STATE_SHUFFLE ? mMove[i].mY : cellY(i);
        ball->mPos = VxVector4{x, y + l.mRise, kBallZ, 0.0f};
    }
}

void cQelMinigame2Field::markNextRoll(s32 cell) { playAtCell(EFFECT_NEXT, cell, &mNextMarker[cell]); }

void cQelMinigame2Field::killMarkers() {
    for (s32 i = 0; i < kCells; ++i) {
        killLink(mNextMarker[i]);
        killLink(mReachMarker[i]);
    }
}

// A new card's look: every cell appears with its roll number, prefilled
// cells with their kind.
void cQelMinigame2Field::showCardLook() {
    const bool chance = mChance >= 1;
    for (s32 i = 0; i < kCells; ++i) {
        playAtCell(EFFECT_APPEAR, i, nullptr);
        Look& l = mLook[i];
        resetBall(i);
        l.mScale = 0.5f;
        const s32 r = mScript[i];
        if (chance) {
            setPart(i, PART_NEXT + r, true);
            if (r == 2) {
                setPart(i, PART_NEXT + 2, false);
                setPart(i, PART_KIND + mCell[i], true);
            }
            continue;
        }
        if (r == 1) setPart(i, PART_NEXT + 1, true);
        // With mTurn at 0, a cell of roll 1 has its number at scale 0.5, one of roll 3 has
        // PART_WAITING + 3 at 0.4, and one of roll 0 shows its kind if that is 1 to 4.
        if (r > mTurn + 1) {
            setPart(i, PART_WAITING + r, true);
            l.mScale = 0.4f;
        }
        if (r == 0 && mCell[i] >= 1 && mCell[i] <= 4) setPart(i, PART_KIND + mCell[i], true);
    }
}

// Puts cells flagged by prepareTurn back to their roll number. Cells under the roulette are
// skipped because stepSparkleAndRoulette draws them, but their flags are cleared with the rest.
void cQelMinigame2Field::redrawReach() {
    for (s32 i = 0; i < kCells; ++i) {
        if (mReach[i] == 0 || isUnderRoulette(i)) continue;
        resetBall(i);
        const s32 r = mScript[i];
        if (r > 0) setPart(i, r > mTurn ? PART_WAITING + r : PART_NEXT + r, true);
        requestMotion(i, 0);
    }
    for (u32& r : mReach) r = 0;
    mHasReach = 0;
}

bool cQelMinigame2Field::isUnderRoulette(s32 cell) const {
    return mRouletteOn && mScript[cell] != 0 && mScript[cell] == mRouletteTurn + 1;
}

// A roulette cell shows neither its roll number nor a kind nor a face.
void cQelMinigame2Field::clearRouletteParts(s32 cell) {
    const s32 r = mScript[cell];
    setPart(cell, PART_NEXT + r, false);
    setPart(cell, PART_WAITING + r, false);
    for (s32 p = PART_KIND + 1; p <= PART_WILD; ++p) setPart(cell, p, false);
    for (s32 p : kFaceParts) setPart(cell, p, false);
}

void cQelMinigame2Field::stopRoulette() {
    if (!mRouletteOn) return;
    for (s32 i = 0; i < kCells; ++i) {
        if (!isUnderRoulette(i)) continue;
        clearRouletteParts(i);
    }
    // Cleared last: isUnderRoulette needs it set, so the loop above would find no cell otherwise.
    mRouletteOn = 0;
}

void cQelMinigame2Field::stepSparkleAndRoulette() {
    mSparkleFrames = (mSparkleFrames + 1) % 60;
    for (s32 i = 0; i < kCells; ++i) {
        if (isUnderRoulette(i)) continue;
        Look& l = mLook[i];
        l.mSparkle = 0;
        l.mSparkleFrame = mCell[i] == CELL_EMPTY && mSparkleOn ? static_cast<f32>(mSparkleFrames) : 0.0f;
    }
    if (!mRouletteOn) return;
    --mRouletteFrames;
    // During the opening wait the counter only runs down. Setting it to 0 at the end makes the
    // block below move to the next face in the same call.
    if (mRouletteWait) {
        if (mRouletteFrames > 0) return;
        mRouletteWait = 0;
        mRouletteFrames = 0;
    }
    if (mRouletteFrames <= 0) {
        mRouletteFrames = 14;
        mRouletteFace = (mRouletteFace + 1) % 5;
    }
    const s32 face = mRouletteFace;
    for (s32 i = 0; i < kCells; ++i) {
        if (!isUnderRoulette(i)) continue;
        clearRouletteParts(i);
        setPart(i, kFaceParts[face], true);
        setPart(i, kFaceParts[(face + 1) % 5], true);
        Look& l = mLook[i];
        l.mSparkle = 1 + face;
        // The frame climbs 0, 6, 12, 18, 24 as the counter falls from 14 to 10, then holds at 29
        // until the face changes, 14 calls after it appeared.
        l.mSparkleFrame = mRouletteFrames < 10 ? 29.0f : static_cast<f32>(420 - 30 * mRouletteFrames) * 0.2f;
    }
}

// The part is on for 30 calls and off for 30. The loop also runs with mBlink off, which is what
// removes the part after clearCard stops the blinking.
void cQelMinigame2Field::stepBlink() {
    if (mBlink) mBlinkFrames = (mBlinkFrames + 1) % 60;
    for (s32 i = 0; i < kCells; ++i) setPart(i, PART_ITEM_BLINK, mBlink && mBlinkFrames < 30 && mCell[i] == CELL_ITEM);
}

// 999 is both the rise given to the balls once the card is cleared and the mark by which
// stepRefilling knows its first step. Of the nine effects mBlocking keeps the last, and
// stepClearing waits for it.
void cQelMinigame2Field::clearCard() {
    mClearing = 1;
    mClearFrames = 35;
    mCardOffset = 999.0f;
    for (s32 i = 0; i < kCells; ++i) playAtCell(EFFECT_CLEAR, i, nullptr);
    if (mpUI) mpUI->hideReach();
    mBlink = 0;
}

void cQelMinigame2Field::stepClearing() {
    if (!mClearing) return;
    if (mClearFrames > 0) {
        --mClearFrames;
        // The balls are stripped and lifted on the 35th call after clearCard; cue 205 sounds on
        // the 24th, when 11 remain.
        if (mClearFrames == 0) {
            for (s32 i = 0; i < kCells; ++i) resetBall(i);
            placeBalls(mCardOffset);
        }
        if (mClearFrames == 11) playCue(205);
    }
    if (mClearFrames == 0 && !mBlocking.get()) {
        mClearing = 0;
        mRefilling = 1;
    }
}

void cQelMinigame2Field::stepRefilling() {
    if (!mRefilling) return;
    // The exact comparison works because clearCard assigned this very value and nothing has been
    // subtracted from it yet.
    if (mCardOffset == 999.0f) {
        for (s32 i = 0; i < kCells; ++i) resetBall(i);
        mCardOffset = 50.0f;
        playCue(206);
    }
    // From 50 in steps of 3 the balls land on the 17th call, where 50 - 51 = -1 is raised to 0.
    mCardOffset -= 3.0f;
    if (mCardOffset < 0.0f) mCardOffset = 0.0f;
    placeBalls(mCardOffset);
    for (s32 i = 0; i < kCells; ++i) requestMotion(i, 0);
    if (mCardOffset <= 0.0f) mRefilling = 0;
}

void cQelMinigame2Field::prepareTurn() {
    const s32 next = mTurn + 1;
    for (s32 i = 0; i < kCells; ++i) {
        const s32 r = mScript[i];
        mLook[i].mScale = mChance <= 0 && r != 0 && r > next ? 0.4f : 0.5f;
    }
    for (s32 i = 0; i < kCells; ++i) {
        if (mScript[i] != next) continue;
        markNextRoll(i);
        if (mRouletteOn) continue;
        setPart(i, PART_NEXT + next, true);
        setPart(i, PART_WAITING + next, false);
    }

    uQelMinigame2Notice* notice = linked<uQelMinigame2Notice>(mNotice);
    s32 base[5] = {};
    u8 complete[kLines] = {};
    bool anyBase = false;
    for (s32 k = 1; k <= 4; ++k) {
        u8 lines[kLines];
        base[k] = countLines(mCell, nullptr, lines, k);
        anyBase = anyBase || base[k] > 0;
        for (s32 l = 0; l < kLines; ++l) complete[l] = complete[l] || lines[l];
    }
    bool centreBingoShown = false;
    for (s32 l = 0; l < kLines; ++l) {
        if (!complete[l]) continue;
        const bool throughCentre = l == 1 || l == 4 || l == 6 || l == 7;
        const bool bingo = !throughCentre || !centreBingoShown;
        centreBingoShown = centreBingoShown || throughCentre;
        if (notice) notice->showLineComplete(l, bingo);
    }
    if (anyBase) playCue(230);

    for (u32& r : mReach) r = 0;
    mHasReach = 0;
    s32 kinds[4] = {-1, -1, -1, -1};
    s32 kindCount = 0;
    for (s32 k = 1; k <= 4; ++k) {
        // Trial for kind k: every empty cell of the coming roll takes k in a copy. If the line
        // count rises above base[k], say from 1 to 2, kind k is in reach.
        s32 copy[kCells], onLine[kCells];
        u8 lines[kLines];
        bool any = false;
        for (s32 i = 0; i < kCells; ++i) {
            const bool isNext = mScript[i] == next && mCell[i] == CELL_EMPTY;
            copy[i] = isNext ? k : mCell[i];
            any = any || isNext;
        }
        if (!any || countLines(copy, onLine, lines, k) <= base[k]) continue;
        // Bit k - 1 stands for kind k, so a cell that would complete lines with kinds 1 and 3 ends
        // up with 1 + 4 = 5.
        for (s32 i = 0; i < kCells; ++i)
            if (onLine[i] && mScript[i] == next && mCell[i] == CELL_EMPTY) mReach[i] |= 1u << (k - 1);
        kinds[kindCount++] = k - 1;
        mHasReach = 1;
        // Lines that were complete before the trial are left out, as showLineComplete has already
        // been called for them.
        for (s32 l = 0; l < kLines; ++l)
            if (lines[l] && !complete[l] && notice) notice->showLineReach(l);
    }
    if (!mHasReach) {
        if (mpUI) mpUI->hideReach();
        return;
    }
    playCue(201);
    for (s32 i = 0; i < kCells; ++i) {
        if (mReach[i] == 0) continue;
        killLink(mNextMarker[i]);
        playAtCell(EFFECT_REACH, i, &mReachMarker[i]);
    }
    if (mpUI) {
        // Unused entries stay at -1 and stand at the end, which is the order showReach needs.
        if (mChance == -1) mpUI->showReach(kindCount, kinds[0], kinds[1], kinds[2], kinds[3]);
        mpUI->showFirstNavi(false);
    }
}
