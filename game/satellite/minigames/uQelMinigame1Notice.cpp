/*
 * Puts up minigame 1's short GUI displays and takes them down again. The public show methods go
 * through the show template, which kills the unit held by the display's link, builds a new one on
 * a layout loaded in startup and leaves the caller to pick parts and open it. move then closes
 * displays that have opened and kills links whose display has closed. startup has to run first, as
 * show gives null for a layout that is not loaded.
 */
#include "game/satellite/minigames/uQelMinigame1Notice.h"

#include "engine/gui/rGUI.h"
#include "game/common/uExtGUICounter.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/uMinigameExtGUIInstantDisp.h"

VX_DTI_DEFINE(uQelMinigame1Notice, uQelMinigameNotice2, 0);

namespace {

// Indexed by Layout, so the order here has to follow the enum; an entry moved in one alone would
// give displays the wrong layout.
constexpr const char* kMinigame1NoticePath[uQelMinigame1Notice::L_COUNT] = {
    "st\\mini\\mini1\\gui\\chance_start",     "st\\mini\\mini1\\gui\\chance_good",
    "st\\mini\\mini1\\gui\\chance_end",       "st\\mini\\mini1\\gui\\sign_allclear",
    "st\\mini\\mini1\\gui\\navi_allclear",    "st\\mini\\mini1\\gui\\navi_chance_base",
    "st\\mini\\mini1\\gui\\navi_chance_ic_0", "st\\mini\\mini1\\gui\\navi_chance_ic_1",
    "st\\mini\\mini1\\gui\\navi_chance_ic_2", "st\\mini\\mini1\\gui\\cnt_ex",
    "st\\mini\\mini1\\gui\\ntc_getcnt",       "st\\mini\\mini1\\gui\\help_ball"};

uExtGUIInstantDisp* disp(const UnitLink& link) {
    cUnit* u = link.get();
    return u && u->isKindOf(&uExtGUIInstantDisp::DTI) ? static_cast<uExtGUIInstantDisp*>(u) : nullptr;
}

// A link that is empty or holds another kind of unit counts as closed, so a wait on it also ends
// when the display could not be made or move has already killed it.
bool closedOrGone(const UnitLink& link) {
    uExtGUIInstantDisp* d = disp(link);
    return !d || d->isClosed();
}

}  // namespace

uQelMinigame1Notice::~uQelMinigame1Notice() {
    // The displays go before the layouts they were built on are released.
    for (UnitLink* l : {&mPrize, &mChallenge, &mBallColour, &mAllClear, &mPreviewBase, &mSign, &mSignFace})
        cQelMinigameObject::killLink(*l);
    for (UnitLink& l : mPreviewLine) cQelMinigameObject::killLink(l);
    for (rGUI*& l : mpOwnLayout) {
        if (l) l->release();
        l = nullptr;
    }
}

void uQelMinigame1Notice::startup() {
    // Slots already filled are skipped, so a second startup does not load them again.
    for (u32 i = 0; i < L_COUNT; ++i)
        if (!mpOwnLayout[i]) mpOwnLayout[i] = uExtGUI::loadGuiResource(kMinigame1NoticePath[i]);
    setLayoutPath(1, "st\\mini\\mini1\\gui\\cnt_nm");
    uQelMinigameNotice2::startup();
}

template <class T>
T* uQelMinigame1Notice::show(UnitLink& link, Layout layout, u32 priority, u32 layer) {
    // The old display goes even if the layout is missing, so a link does not keep showing an
    // outdated one.
    cQelMinigameObject::killLink(link);
    if (!mpOwnLayout[layout]) return nullptr;
    auto* d = new T();
    if (!cQelMinigameObject::addDisplay(link, d, mpOwnLayout[layout], priority, layer, getDrawView(), kMoveLine,
                                        getUnitGroup()))
        return nullptr;
    return d;
}

void uQelMinigame1Notice::showPrizeCount(u32 n) {
    auto* c = show<uExtGUICounterPlus>(mPrize, L_PRIZE, 1200, 30);
    if (!c) return;
    c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
    c->setParts("insanm");
    c->setDigitStyle(cQelMinigameObject::digitsOf(n));
    c->setValue(n);
    c->open();
}

void uQelMinigame1Notice::showChallenge(s32 kind) {
    // 1 and 2 pick the good and end layouts; any other kind, negative ones included, falls back to
    // the start layout.
    const Layout l = kind == 1 ? L_CHANCE_GOOD : kind == 2 ? L_CHANCE_END : L_CHANCE_START;
    if (auto* d = show<uExtGUIInstantDisp>(mChallenge, l, 2500, 10)) {
        d->setParts("insanm");
        d->open();
    }
}

void uQelMinigame1Notice::showChallengeSign(s32 face) {
    if (auto* d = show<uExtGUIInstantDisp>(mSign, L_SIGN, 2200, 20)) {
        d->setParts("insanm");
        d->open();
    }
    if (auto* d = show<uExtGUIInstantDisp>(mSignFace, L_SIGN_FACE, 2300, 20)) {
        d->setParts("insmlt");
        // Faces 0 to 3 map to items 10020 to 10023, so face 2 asks for 10022. For a face outside
        // the range no item is chosen, but the display still opens.
        if (face >= 0 && face <= 3) d->findItemInParts("setmlt", 10020 + face);
        d->open();
    }
}

// Only asks for the close; move kills the two links once they report closed.
void uQelMinigame1Notice::closeChallengeSign() {
    if (uExtGUIInstantDisp* d = disp(mSign)) d->close();
    if (uExtGUIInstantDisp* d = disp(mSignFace)) d->close();
}

void uQelMinigame1Notice::showAllClear() {
    if (auto* d = show<uExtGUIInstantDisp>(mAllClear, L_ALL_CLEAR, 1100, 20)) {
        d->setParts("insanm");
        d->open();
    }
}

void uQelMinigame1Notice::showBallColour(s32 colour) {
    if (auto* d = show<uExtGUIInstantDisp>(mBallColour, L_BALL, 1300, 10)) {
        d->setParts("insmlt");
        if (colour >= 0 && colour <= 3) d->findItemInParts("setmlt", 10020 + colour);
        d->open();
    }
}

void uQelMinigame1Notice::showRollPreview(const s32 faces[4], const s32 counts[4]) {
    if (auto* d = show<uMinigameExtGUIInstantDisp>(mPreviewBase, L_PREVIEW_BASE, 2400, 20)) {
        d->setParts("insanm");
        d->open();
    }
    for (u32 i = 0; i < 4; ++i) {
        // Cleared before the -1 test, so a line without a face also loses what the last preview
        // left there.
        cQelMinigameObject::killLink(mPreviewLine[i]);
        if (faces[i] == -1) continue;
        // Counts {7, 4, 1, 3} give high, mid, low, mid.
        const Layout l = counts[i] >= 6 ? L_PREVIEW_HIGH : counts[i] >= 3 ? L_PREVIEW_MID : L_PREVIEW_LOW;
        auto* d = show<uMinigameExtGUIInstantDisp>(mPreviewLine[i], l, 2401 + i, 20);
        if (!d) continue;
        d->setParts("insmlt");
        d->findItemInParts("setmlt", 10020 + faces[i]);
        // The lines lie 40 apart by index, at 0, 40, 80 and 120; a skipped line leaves its gap.
        d->setPosition(0.0f, 40.0f * static_cast<f32>(i), 0.0f);
        d->open();
    }
}

void uQelMinigame1Notice::closeRollPreview() {
    auto request = [](const UnitLink& link) {
        cUnit* u = link.get();
        if (!u || !u->isKindOf(&uMinigameExtGUIInstantDisp::DTI)) return;
        auto* d = static_cast<uMinigameExtGUIInstantDisp*>(u);
        // A display that is not open yet gets a flag instead, so a close asked for while it is
        // opening is not lost.
        if (d->isOpen())
            d->close();
        else
            d->setCloseWhenOpen(true);
    };
    request(mPreviewBase);
    for (const UnitLink& l : mPreviewLine) request(l);
}

bool uQelMinigame1Notice::isChallengeClosed() const { return closedOrGone(mChallenge); }
bool uQelMinigame1Notice::isAllClearClosed() const { return closedOrGone(mAllClear); }
bool uQelMinigame1Notice::isBallColourClosed() const { return closedOrGone(mBallColour); }

void uQelMinigame1Notice::move() {
    for (UnitLink* l : {&mPrize, &mChallenge, &mBallColour}) {
        uExtGUIInstantDisp* d = disp(*l);
        if (d && d->isOpen()) d->close();
    }
    // Waits for the shown animation to end, unlike the three above, which close in the first step
    // that finds them open.
    if (uExtGUIInstantDisp* d = disp(mAllClear); d && d->isOpen() && d->isShownAnimationEnd()) d->close();
    for (UnitLink* l : {&mPrize, &mChallenge, &mBallColour, &mAllClear, &mSign, &mSignFace}) {
        uExtGUIInstantDisp* d = disp(*l);
        if (d && d->isClosed()) cQelMinigameObject::killLink(*l);
    }
}
