/*
 * Shows minigame 2's announcements and line effects and removes them when they are done. Each kind
 * of display has its own link, line effects one per line, and the show template refills a link by
 * killing its old unit and building a new one on a layout found in startup. Announcements are then
 * opened and effects played; line effects are first turned and shifted over the card by the
 * geometry functions. move reaps most displays once they finish and times the chance display,
 * while complete and bingo effects and the sparkles stay until a clear, kill or new show call.
 */
#include "game/satellite/minigames/uQelMinigame2Notice.h"

#include <cstdio>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "engine/math/VxConstants.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelGUIGauge.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(uQelMinigame2Notice, uQelMinigameNotice2, 0);

namespace {

// Indexed by Layout, so both lists have to keep the same order.
constexpr const char* kMinigame2NoticePath[uQelMinigame2Notice::L_COUNT] = {
    "st\\mini\\mini2\\gui\\chance_start",  "st\\mini\\mini2\\gui\\chance_end", "st\\mini\\mini2\\gui\\chance_cnt",
    "eff\\mini2\\gui\\eff_line",           "eff\\mini2\\gui\\eff_line01",      "eff\\mini2\\gui\\eff_line01_a",
    "eff\\mini2\\gui\\eff_bingo",          "eff\\mini2\\gui\\eff_line00",      "eff\\mini2\\gui\\eff_line00_a",
    "eff\\mini2\\gui\\eff_8line_begin",    "st\\mini\\mini2\\gui\\call_bingo", "st\\mini\\mini2\\gui\\cnt_nm_kira",
    "st\\mini\\mini2\\gui\\cnt_nm_kira_2", "st\\mini\\mini2\\gui\\call_round", "st\\mini\\mini2\\gui\\navi_allbingo"};
constexpr const char* kCountPath = "st\\mini\\mini2\\gui\\cnt_nm";
// Common origin of the line effects; the geometry offsets are added to the part inside the effect,
// not to this position.
constexpr f32 kEffectX = 384.0f;
constexpr f32 kEffectY = 256.0f;

uExtGUIInstantDisp* minigame2NoticeDisp(const UnitLink& link) {
    return cQelMinigameObject::linked<uExtGUIInstantDisp>(link);
}
uQelGUIEffect* effect(const UnitLink& link) { return cQelMinigameObject::linked<uQelGUIEffect>(link); }
uExtGUI* unitOf(const UnitLink& link) { return cQelMinigameObject::linked<uExtGUI>(link); }

void minigame2NoticeCloseIfOpen(const UnitLink& link) {
    if (uExtGUIInstantDisp* d = minigame2NoticeDisp(link); d && d->isOpen()) d->close();
}

// A display is done once it has closed; an effect once its layout no longer
// plays.
bool finished(const UnitLink& link) {
    if (uExtGUIInstantDisp* d = minigame2NoticeDisp(link)) return d->isClosed();
    if (uQelGUIEffect* e = effect(link)) return !e->isPlaying() || e->isAllAnimationEnd(e->getRoot());
    return false;
}

void killWhenFinished(UnitLink& link) {
    if (link.get() && finished(link)) cQelMinigameObject::killLink(link);
}

// Turns and moves the effect's "inseff" object over the card.
void minigame2NoticePlace(uExtGUI* unit, const uQelMinigame2Notice::Geometry& g) {
    if (!unit) return;
    cGUIInstAnimation* part = unit->findAnimationPart("inseff");
    cGUIObjRoot* tree = part ? part->getTree() : nullptr;
    cGUIObject* object = tree ? tree->findObjectByName("inseff") : nullptr;
    if (!object || !object->isKindOf(&cGUIObj2D::DTI)) return;
    auto* o = static_cast<cGUIObj2D*>(object);
    o->mRotation[2] = g.mDegrees * kVxDegToRad;
    o->mPos[0] += g.mX;
    o->mPos[1] += g.mY;
}

}  // namespace

uQelMinigame2Notice::Geometry uQelMinigame2Notice::lineGeometry(s32 line) {
    static constexpr f32 kStepY = 105.0f, kStepX = 107.0f;
    if (line >= 0 && line <= 2) return {90.0f, 0.0f, kStepY * static_cast<f32>(line - 1)};
    if (line >= 3 && line <= 5) return {0.0f, kStepX * static_cast<f32>(line - 4), 0.0f};
    if (line == 6) return {-45.0f, 0.0f, 0.0f};
    if (line == 7) return {45.0f, 0.0f, 0.0f};
    return {};
}

uQelMinigame2Notice::Geometry uQelMinigame2Notice::bingoGeometry(s32 line) {
    if (line == 0) return {0.0f, 0.0f, -105.0f};
    if (line == 2) return {0.0f, 0.0f, 105.0f};
    if (line == 3) return {-90.0f, -107.0f, 0.0f};
    if (line == 5) return {-90.0f, 107.0f, 0.0f};
    return {};
}

uQelMinigame2Notice::~uQelMinigame2Notice() {
    // Units are killed before the layouts they were built on are released below.
    cQelMinigameObject::killLink(mChance);
    for (s32 l = 0; l < kLines; ++l)
        for (UnitLink* link : {&mCounted[l], &mComplete[l], &mBingo[l], &mReach[l]})
            cQelMinigameObject::killLink(*link);
    for (UnitLink* link : {&mAllLines, &mBingoCall, &mSparkle, &mSparkle2, &mRound, &mChanceKind})
        cQelMinigameObject::killLink(*link);
    for (rGUI*& l : mpOwnLayout) {
        if (l) l->release();
        l = nullptr;
    }
}

void uQelMinigame2Notice::startup() {
    bool missing = false;
    for (u32 i = 0; i < L_COUNT; ++i) {
        // Slots that already hold a layout are kept. One not found stays null, and show then
        // leaves out just that display.
        if (!mpOwnLayout[i]) mpOwnLayout[i] = qelFindResidentLayout(kMinigame2NoticePath[i]);
        missing = missing || !mpOwnLayout[i];
    }
    if (missing) std::fprintf(stderr, "minigame 2: some of its notice layouts are not loaded; they are left out\n");
    // The bingo count uses the base's number display on its own layout.
    rGUI* count = qelFindResidentLayout(kCountPath);
    // This lookup only tests whether the layout is there: its reference is given back at once, and
    // without it the path is set to null. The path has to be in place before the base's startup
    // runs.
    setLayoutPath(1, count ? kCountPath : nullptr);
    if (count) count->release();
    uQelMinigameNotice2::startup();
}

void uQelMinigame2Notice::playCue(s32 cue) {
    // Without a sound object the cues are silent and the displays still work.
    if (mpSound) mpSound->play(cue);
}

template <class T>
T* uQelMinigame2Notice::show(UnitLink& link, Layout layout, u32 priority, s32 layer) {
    // Killed before the layout test, so the link is empty when null is returned for a missing
    // layout.
    cQelMinigameObject::killLink(link);
    if (!mpOwnLayout[layout]) return nullptr;
    auto* d = new T();
    // A layer below 0 keeps the display's own.
    const u32 own = d->getScreenLayer();
    if (!cQelMinigameObject::addDisplay(link, d, mpOwnLayout[layout], priority,
                                        layer < 0 ? own : static_cast<u32>(layer), getDrawView(), kMoveLine,
                                        getUnitGroup()))
        return nullptr;
    return d;
}

void uQelMinigame2Notice::showBingoCall() {
    if (auto* d = show<uExtGUIInstantDisp>(mBingoCall, L_BINGO_CALL, 900, 30)) {
        d->setParts("insanm");
        d->open();
    }
}

void uQelMinigame2Notice::showRound(s32 n) {
    // Only rounds up to 9 have a display; a higher number takes the current one away. Round 3
    // picks item 10023.
    if (n > 9) {
        cQelMinigameObject::killLink(mRound);
        return;
    }
    if (auto* d = show<uExtGUIInstantDisp>(mRound, L_ROUND, 2400, 10)) {
        d->setParts("insmlt");
        d->findItemInParts("setmlt", 10020 + n);
        d->open();
    }
}

void uQelMinigame2Notice::showChanceKind(s32 kind) {
    // A kind of 5 or more means no display and removes the current one; kind 4 picks item 10024.
    if (kind >= 5) {
        cQelMinigameObject::killLink(mChanceKind);
        return;
    }
    if (auto* d = show<uExtGUIInstantDisp>(mChanceKind, L_CHANCE_KIND, 2300, 10)) {
        d->setParts("insmlt");
        d->findItemInParts("setmlt", 10020 + kind);
        d->open();
    }
}

void uQelMinigame2Notice::showChance(s32 n) {
    if (n < 0 || n > 3) {
        cQelMinigameObject::killLink(mChance);
        return;
    }
    const Layout layout = n == 3 ? L_CHANCE_START : n == 0 ? L_CHANCE_END : L_CHANCE_COUNT;
    auto* d = show<uExtGUIInstantDisp>(mChance, layout, 2500, 10);
    // Cue and frame count are set before the null test, so the sound plays even when the layout is
    // missing.
    playCue(n == 3 ? 220 : n == 0 ? 222 : 221);
    // Start value of the count that move runs up to 15 while the display is open. From 14 the
    // chance start closes in the first step that finds it open; from 0 the count and end displays
    // stay open for 15 steps.
    mChanceFrames = n == 3 ? 14 : 0;
    if (!d) return;
    if (n == 1 || n == 2) {
        d->setParts("insmlt");
        // 1 picks item 10020 and 2 picks 10021, hence the base of 10019 here against 10020
        // elsewhere.
        d->findItemInParts("setmlt", 10019 + n);
    } else {
        d->setParts("insanm");
    }
    d->open();
}

void uQelMinigame2Notice::showAllLines() {
    auto* e = show<uQelGUIEffect>(mAllLines, L_ALL_LINES, 1000, 15);
    if (!e) return;
    e->setPosition(768.0f, 420.0f);
    e->mScale = VxVector4{1.2f, 1.185f, 1.0f, 0.0f};
    e->play(true);
}

void uQelMinigame2Notice::showCounterSparkle() {
    if (auto* e = show<uQelGUIEffect>(mSparkle, L_SPARKLE, 1001, 30)) e->play(true);
}

void uQelMinigame2Notice::showCounterSparkle2() {
    if (auto* e = show<uQelGUIEffect>(mSparkle2, L_SPARKLE2, 1002, 30)) e->play(true);
}

// False when the sparkle was never shown or has been killed, so a wait on it cannot hang.
bool uQelMinigame2Notice::isCounterSparkle2Playing() const {
    uExtGUI* e = unitOf(mSparkle2);
    return e && !e->isPartAnimationEnd("insanm");
}

void uQelMinigame2Notice::killCounterSparkle() { cQelMinigameObject::killLink(mSparkle); }
void uQelMinigame2Notice::killCounterSparkle2() { cQelMinigameObject::killLink(mSparkle2); }

void uQelMinigame2Notice::showLineCounted(s32 line) {
    if (line < 0 || line >= kLines) return;
    // Priorities rise from counted (10) through reach (11) and complete (12) to bingo (13), which
    // keeps the effects of one line apart.
    auto* e = show<uQelGUIEffect>(mCounted[line], L_LINE, 10, -1);
    if (!e) return;
    e->setPosition(kEffectX, kEffectY);
    minigame2NoticePlace(e, lineGeometry(line));
    e->play(true);
}

void uQelMinigame2Notice::showLineComplete(s32 line, bool bingo) {
    if (line < 0 || line >= kLines) return;
    if (auto* e = show<uQelGUIEffect>(mComplete[line], line <= 5 ? L_LINE_COMPLETE : L_LINE_COMPLETE_CROSS, 12, -1)) {
        e->setPosition(kEffectX, kEffectY);
        minigame2NoticePlace(e, lineGeometry(line));
        e->play(true);
    }
    // The bingo effect is a second unit over the same line. Without bingo its link is not touched,
    // so one from an earlier call stays.
    if (!bingo) return;
    if (auto* e = show<uQelGUIEffect>(mBingo[line], L_BINGO, 13, -1)) {
        e->setPosition(kEffectX, kEffectY);
        minigame2NoticePlace(e, bingoGeometry(line));
        e->play(true);
    }
}

void uQelMinigame2Notice::showLineReach(s32 line) {
    if (line < 0 || line >= kLines) return;
    auto* d = show<uExtGUIInstantDisp>(mReach[line], line <= 5 ? L_LINE_REACH : L_LINE_REACH_CROSS, 11, 0);
    if (!d) return;
    d->setPosition(kEffectX, kEffectY);
    // The part is chosen before placing, and placing is done before open, so the display does not
    // appear unturned first.
    d->setParts("inseff");
    minigame2NoticePlace(d, lineGeometry(line));
    d->open();
}

// Reach displays that are open get their closing animation and are killed later by move; those in
// any other state go at once. Counted effects are left alone, since move removes them when they
// end.
void uQelMinigame2Notice::clearLineEffects() {
    for (s32 l = 0; l < kLines; ++l) {
        if (uExtGUIInstantDisp* d = minigame2NoticeDisp(mReach[l]); d && d->isOpen())
            d->close();
        else
            cQelMinigameObject::killLink(mReach[l]);
        cQelMinigameObject::killLink(mComplete[l]);
        cQelMinigameObject::killLink(mBingo[l]);
    }
}

// These three act only on a display that has finished opening; a call made earlier is dropped, not
// remembered.
void uQelMinigame2Notice::closeRoundCall() { minigame2NoticeCloseIfOpen(mRound); }
void uQelMinigame2Notice::closeChanceKind() { minigame2NoticeCloseIfOpen(mChanceKind); }
void uQelMinigame2Notice::closeBingoCall() { minigame2NoticeCloseIfOpen(mBingoCall); }

uExtGUI* uQelMinigame2Notice::getChance() const { return unitOf(mChance); }
uExtGUI* uQelMinigame2Notice::getRound() const { return unitOf(mRound); }
uExtGUI* uQelMinigame2Notice::getChanceKind() const { return unitOf(mChanceKind); }
uExtGUI* uQelMinigame2Notice::getBingoCall() const { return unitOf(mBingoCall); }
uExtGUI* uQelMinigame2Notice::getAllLines() const { return unitOf(mAllLines); }
uExtGUI* uQelMinigame2Notice::getLineCounted(s32 l) const {
    return l >= 0 && l < kLines ? unitOf(mCounted[l]) : nullptr;
}
uExtGUI* uQelMinigame2Notice::getLineComplete(s32 l) const {
    return l >= 0 && l < kLines ? unitOf(mComplete[l]) : nullptr;
}
uExtGUI* uQelMinigame2Notice::getBingoLayer(s32 l) const { return l >= 0 && l < kLines ? unitOf(mBingo[l]) : nullptr; }
uExtGUI* uQelMinigame2Notice::getLineReach(s32 l) const { return l >= 0 && l < kLines ? unitOf(mReach[l]) : nullptr; }
// 0 is the first sparkle; any other index gives the second.
uExtGUI* uQelMinigame2Notice::getSparkle(s32 i) const { return unitOf(i == 0 ? mSparkle : mSparkle2); }

void uQelMinigame2Notice::move() {
    for (s32 l = 0; l < kLines; ++l) {
        killWhenFinished(mCounted[l]);
        killWhenFinished(mReach[l]);
    }
    killWhenFinished(mAllLines);
    killWhenFinished(mBingoCall);
    if (uExtGUIInstantDisp* d = minigame2NoticeDisp(mChance)) {
        // Counts only steps in which the display is open, so the opening animation does not
        // shorten its time. At 15 it is closed and the count goes to 16, which stops both the
        // counting and a second close.
        if (mChanceFrames < 15 && d->isOpen()) ++mChanceFrames;
        if (mChanceFrames == 15) {
            d->close();
            mChanceFrames = 16;
        }
        if (d->isClosed()) cQelMinigameObject::killLink(mChance);
    }
    killWhenFinished(mRound);
    killWhenFinished(mChanceKind);
    uQelMinigameNotice2::move();
}
