/*
 * Puts the premiere game's labels, reveals, round balloons and navigation banner on screen and
 * steps the banner through its judgement. Each show method goes through makePart, which empties
 * the slot's UnitLink, needs the matching mLayout entry and hands back a part to configure and
 * open. setup has to run first, since it fills mLayout; without a layout the part is skipped,
 * while the requested state is still recorded. showJudgement only starts a judgement; update
 * finishes it on a later frame, once the left banner's animation has ended.
 */
#include "game/satellite/minigames/cQelPremieregame1UI.h"

#include "engine/gui/rGUI.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(cQelPremieregame1UI, cQelMinigameCptUI2, 0);

namespace {

// The order is fixed: makePart picks a layout by its index here, so 4 is the right banner half, 5
// the left, and 6 and 7 a box label and its number. Moving an entry means changing those calls.
constexpr const char* kPremieregame1UIPath[cQelPremieregame1UI::kLayouts] = {"st\\mini\\cash1\\gui\\title",
                                                                             "st\\mini\\cash1\\gui\\bln_mdl_1",
                                                                             "st\\mini\\cash1\\gui\\bln_mdl_2",
                                                                             "st\\mini\\cash1\\gui\\bln_mdl_3",
                                                                             "st\\mini\\cash1\\gui\\game_navi_r",
                                                                             "st\\mini\\cash1\\gui\\game_navi_l",
                                                                             "st\\mini\\cash1\\gui\\item_mdl_in_1",
                                                                             "st\\mini\\cash1\\gui\\item_mdl_in_1_num",
                                                                             "st\\mini\\cash1\\gui\\item_mdl_in_2",
                                                                             "st\\mini\\cash1\\gui\\item_mdl_out_1",
                                                                             "st\\mini\\cash1\\gui\\item_mdl_out_1_num",
                                                                             "st\\mini\\cash1\\gui\\item_mdl_out_2"};
// Indexed by box or by round, both 0 to 2.
constexpr f32 kX[3] = {248.0f, 384.0f, 520.0f};
constexpr f32 kY = 200.0f;
// Started by showNavi and stopped when update finishes the judgement, or at the latest by the
// destructor.
constexpr s32 kNaviSound = 4106;

uExtGUICounter* numberPart() {
    auto* c = new uExtGUICounter();
    return c;
}

// The cast is unchecked, so part must come from numberPart. A negative prize is shown as 0,
// matching the clamp in digitStyleOf.
void setNumber(uExtGUIInstantDisp* part, s32 prize, bool secondSet) {
    auto* c = static_cast<uExtGUICounter*>(part);
    c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4");
    c->setDigitStyle(cQelPremieregame1UI::digitStyleOf(prize, secondSet));
    c->setValue(static_cast<u32>(prize < 0 ? 0 : prize));
}

}  // namespace

// Counts decimal digits, with 6 for 100000 and above. For example 250 is below 1000 and gives 3,
// or 13 for the second set; 0 and negative values give 1.
s32 cQelPremieregame1UI::digitStyleOf(s32 value, bool secondSet) {
    const u32 v = static_cast<u32>(value < 0 ? 0 : value);
    const s32 style = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : v < 100000 ? 5 : 6;
    return secondSet ? 10 + style : style;
}

// The displays are killed before the layouts they were built from are released.
cQelPremieregame1UI::~cQelPremieregame1UI() {
    stopPremiere(kNaviSound);
    for (s32 i = 0; i < 3; ++i)
        for (UnitLink* l : {&mBoxLabel[i], &mBoxNumber[i], &mRoundMarker[i], &mRoundPrize[i]}) killLink(*l);
    for (UnitLink* l : {&mReveal, &mRevealNumber, &mNaviLeft, &mNaviRight}) killLink(*l);
    for (rGUI*& l : mLayout) {
        if (l) l->release();
        l = nullptr;
    }
}

void cQelPremieregame1UI::playPremiere(s32 cue) {
    if (mpSound) mpSound->playPremiere(cue);
}

void cQelPremieregame1UI::stopPremiere(s32 cue) {
    if (mpSound) mpSound->stopPremiere(cue);
}

// Only empty slots are looked up, so a repeated call keeps the layouts already held, which the
// destructor releases once each.
void cQelPremieregame1UI::setup() {
    for (s32 i = 0; i < kLayouts; ++i)
        if (!mLayout[i]) mLayout[i] = qelFindResidentLayout(kPremieregame1UIPath[i]);
    // The lookup here only tests that the layout is resident. Its reference is given back at once,
    // and loadCounterLayout then takes the layout by path.
    if (rGUI* l = qelFindResidentLayout("st\\mini\\cash1\\gui\\bnswin_nm")) {
        l->release();
        loadCounterLayout(0, "st\\mini\\cash1\\gui\\bnswin_nm");
    }
    if (rGUI* l = qelFindResidentLayout("st\\mini\\cash1\\gui\\bnswin_sp")) {
        l->release();
        loadCounterLayout(1, "st\\mini\\cash1\\gui\\bnswin_sp");
    }
    cQelMinigameCptUI2::setup();
    setFlameSequence(10026);
    removeChangeButton();
}

// Takes over part in every case: without a layout it is deleted here, and the caller gets null.
// The old display in the link is killed first, even if no new one can be made. Callers must test
// the result before configuring the part.
uExtGUIInstantDisp* cQelPremieregame1UI::makePart(UnitLink& link, uExtGUIInstantDisp* part, s32 layout, u32 priority,
                                                  f32 x, f32 y) {
    killLink(link);
    if (!mLayout[layout]) {
        delete part;
        return nullptr;
    }
    if (!addDisplay(link, part, mLayout[layout], priority, 10, getViewMask(), kMoveLine, getGroupMask()))
        return nullptr;
    part->setPosition(x, y);
    return part;
}

bool cQelPremieregame1UI::update() {
    auto* left = linked<uExtGUIInstantDisp>(mNaviLeft);
    // Waits for the left half to finish its shown animation, so the judgement look plays out
    // before the banner changes to its closing look.
    if (mJudgement != JUDGE_NONE && left && left->isShownAnimationEnd()) {
        stopPremiere(kNaviSound);
        auto* right = linked<uExtGUIInstantDisp>(mNaviRight);
        const bool hit = mJudgement == JUDGE_HIT;
        // The two halves get opposite sequences: a hit puts 3 on the left and 10022 on the right,
        // a miss the reverse.
        left->findItemInParts("insmlt_base", hit ? 3 : 10022);
        left->findItemInParts("insmlt_word", hit ? 3 : 10022);
        if (right) right->findItemInParts("insmlt", hit ? 10022 : 3);
        applyNaviSequences();
        // Cleared so that this step runs once per judgement; mLastJudgement still holds the
        // result.
        mJudgement = JUDGE_NONE;
    }
    return cQelMinigameCptUI2::update();
}

// A part with a number only has to be open, while one without must have finished its shown
// animation. The number's own state is not looked at. An empty label link counts as up, so waiting
// on a missing layout cannot stall.
bool cQelPremieregame1UI::isPartUp(const UnitLink& label, const UnitLink& number) {
    auto* l = linked<uExtGUIInstantDisp>(label);
    if (!l) return true;
    if (!number.get()) return l->isShownAnimationEnd();
    return l->isOpen();
}

// Boxes 0 and 1 get a label and a counter, with the counter one priority above its label (2201
// over 2200, 2211 over 2210). Box 2 uses a layout of its own and ignores prize. Both old links are
// killed first, so a repeated call replaces the label.
void cQelPremieregame1UI::showBoxLabel(s32 box, s32 prize) {
    if (box < 0 || box > 2) return;
    killLink(mBoxLabel[box]);
    killLink(mBoxNumber[box]);
    if (box < 2) {
        if (auto* n = makePart(mBoxNumber[box], numberPart(), 7, box == 0 ? 2201u : 2211u, kX[box], kY)) {
            setNumber(n, prize, false);
            n->open();
        }
        if (auto* l = makePart(mBoxLabel[box], new uExtGUIInstantDisp(), 6, box == 0 ? 2200u : 2210u, kX[box], kY)) {
            l->setParts("insmlt_coin", "insmlt_item");
            l->findItemInParts("setmlt_coin", 10020 + box);
            l->findItemInParts("setmlt_item", 10020 + box);
            l->open();
        }
    } else if (auto* l = makePart(mBoxLabel[box], new uExtGUIInstantDisp(), 8, 2220, kX[box], kY)) {
        l->setParts("insanm");
        l->open();
    }
}

// A box outside 0 to 2 counts as up, as showBoxLabel shows nothing for it.
bool cQelPremieregame1UI::isBoxLabelUp(s32 box) const {
    return box < 0 || box > 2 || isPartUp(mBoxLabel[box], mBoxNumber[box]);
}

void cQelPremieregame1UI::showBoxReveal(s32 box, s32 prize) {
    killLink(mReveal);
    killLink(mRevealNumber);
    // Recorded before any part is made, so it holds the request even when the layout is missing.
    mRevealedBox = box;
    if (box == 0 || box == 1) {
        // The reveal has its own x near the middle: box 0 appears at 388, not at its label's 248.
        const f32 x = box == 0 ? 388.0f : 384.0f;
        if (auto* n = makePart(mRevealNumber, numberPart(), 10, box == 0 ? 2201u : 2211u, x, kY)) {
            setNumber(n, prize, false);
            n->open();
        }
        if (auto* l = makePart(mReveal, new uExtGUIInstantDisp(), 9, box == 0 ? 2200u : 2210u, x, kY)) {
            l->setParts("insmlt_coin", "insmlt_item");
            l->findItemInParts("setmlt_coin", 10020 + box);
            l->findItemInParts("setmlt_item", 10020 + box);
            l->open();
        }
    } else if (auto* l = makePart(mReveal, new uExtGUIInstantDisp(), 11, 2220, kX[2], kY)) {
        l->setParts("insanm");
        l->open();
    }
}

bool cQelPremieregame1UI::isRevealUp() const { return isPartUp(mReveal, mRevealNumber); }

// Only starts the closing. The links stay filled until the next showBoxReveal or the destructor
// kills them.
void cQelPremieregame1UI::closeReveal() {
    if (auto* l = linked<uExtGUIInstantDisp>(mReveal)) l->close();
    if (auto* n = linked<uExtGUIInstantDisp>(mRevealNumber)) n->close();
}

void cQelPremieregame1UI::showRoundMarker(s32 round) {
    if (round < 0 || round > 2) return;
    if (auto* m = makePart(mRoundMarker[round], new uExtGUIInstantDisp(), 1, 2100u + static_cast<u32>(round), kX[round],
                           kY)) {
        m->setParts("insanm");
        m->findItemInParts("setmlt", 10020 + round);
        m->open();
    }
}

// Closes the round's marker and puts the prize at the same place and priority. Rounds 0 and 1 show
// a number, round 1 in the second digit set; round 2 shows a balloon without one and records style
// 0. A prize of 250 records 3 in round 0 and 13 in round 1.
void cQelPremieregame1UI::showRoundPrize(s32 round, s32 prize) {
    if (round < 0 || round > 2) return;
    if (auto* m = linked<uExtGUIInstantDisp>(mRoundMarker[round])) m->close();
    mPrizeStyle[round] = round < 2 ? digitStyleOf(prize, round == 1) : 0;
    if (round < 2) {
        if (auto* n = makePart(mRoundPrize[round], numberPart(), 2, 2100u + static_cast<u32>(round), kX[round], kY)) {
            n->setParts(round == 0 ? "insanm_bln_a" : "insanm_bln_b");
            setNumber(n, prize, round == 1);
            n->open();
        }
    } else if (auto* b = makePart(mRoundPrize[round], new uExtGUIInstantDisp(), 3, 2102, kX[round], kY)) {
        b->setParts("insanm");
        b->open();
    }
}

// Needs repeated calls to empty the links: one call starts closing an open part, and a later one
// kills it once closed. A part in between, still opening or closing, is left alone until then.
void cQelPremieregame1UI::clearRoundDisplays() {
    for (s32 i = 0; i < 3; ++i)
        for (UnitLink* link : {&mRoundMarker[i], &mRoundPrize[i]}) {
            auto* d = linked<uExtGUIInstantDisp>(*link);
            if (!d) continue;
            if (d->isClosed())
                killLink(*link);
            else if (d->isOpen())
                d->close();
        }
}

// Sets the nested items from the stored sequences. It is called again after each change to the
// outer insmlt parts. The right half names its item differently for the two character kinds.
void cQelPremieregame1UI::applyNaviSequences() {
    if (auto* left = linked<uExtGUIInstantDisp>(mNaviLeft)) {
        left->findItemInParts("setmlt_word", mNaviWordSeq);
        left->setSubItemSequence("setmlt_base", mNaviBaseSeq);
    }
    if (auto* right = linked<uExtGUIInstantDisp>(mNaviRight))
        right->findItemInParts(mNaviKind == NAVI_CHARACTER || mNaviKind == NAVI_CHARACTER_SECOND ? "setmlt_base"
                                                                                                 : "setmlt",
                               mNaviRightSeq);
}

// Replaces any banner and restarts its sound. The mask keeps character within 0 to 3, so 5 becomes
// 1 and -1 becomes 3. NAVI_CHARACTER with character 2 gives word 10020, base 10024 and right
// 10023; the two NAVI_NONE kinds ignore character.
void cQelPremieregame1UI::showNavi(s32 kind, s32 character) {
    killLink(mNaviLeft);
    killLink(mNaviRight);
    stopPremiere(kNaviSound);
    playPremiere(kNaviSound);
    mNaviKind = kind;
    ++mNaviShown;
    const s32 c = character & 3;
    switch (kind) {
        case NAVI_CHARACTER: mNaviWordSeq = 10020, mNaviBaseSeq = 10022 + c, mNaviRightSeq = 10021 + c; break;
        case NAVI_NONE: mNaviWordSeq = 10020, mNaviBaseSeq = 10021, mNaviRightSeq = 10020; break;
        case NAVI_NONE_TWICE: mNaviWordSeq = 10021, mNaviBaseSeq = 10021, mNaviRightSeq = 10020; break;
        default: mNaviWordSeq = 10021, mNaviBaseSeq = 10022 + c, mNaviRightSeq = 10021 + c; break;
    }
    if (auto* left = makePart(mNaviLeft, new uExtGUIInstantDisp(), 5, 2300, 0.0f, 0.0f))
        left->setParts("insmlt_base", "insmlt_word");
    if (auto* right = makePart(mNaviRight, new uExtGUIInstantDisp(), 4, 2301, 0.0f, 0.0f)) {
        right->setParts("insmlt");
        right->open();
    }
    applyNaviSequences();
    // The left half is opened last, after its sequences have been set.
    if (auto* left = linked<uExtGUIInstantDisp>(mNaviLeft)) left->open();
}

// False before the first showNavi, when both links are empty and the count is still 0.
bool cQelPremieregame1UI::isNaviUp() const {
    auto* left = linked<uExtGUIInstantDisp>(mNaviLeft);
    auto* right = linked<uExtGUIInstantDisp>(mNaviRight);
    if (!left && !right) return mNaviShown > 0;  // left out for want of its layouts
    return left && right && left->isShownAnimationEnd() && right->isShownAnimationEnd();
}

void cQelPremieregame1UI::showJudgement(bool hit) {
    // Without its layout the banner asked for last stands for the one shown.
    const bool leftOut = !mLayout[5] && mNaviShown > 0;
    // A judgement needs a banner to play on, so a plain one is made if none is there. If layout 5
    // is missing, this call still raises mNaviShown, and the next judgement does not ask again.
    if (!mNaviLeft.get() && !leftOut) showNavi(NAVI_NONE, -1);
    if (auto* left = linked<uExtGUIInstantDisp>(mNaviLeft)) {
        left->findItemInParts("insmlt_base", hit ? 10020 : 10021);
        left->findItemInParts("insmlt_word", hit ? 10020 : 10021);
    }
    if (auto* right = linked<uExtGUIInstantDisp>(mNaviRight)) right->findItemInParts("insmlt", hit ? 10021 : 10020);
    applyNaviSequences();
    // update reads mJudgement and clears it, while mLastJudgement stays until the next judgement.
    mJudgement = hit ? JUDGE_HIT : JUDGE_MISS;
    mLastJudgement = mJudgement;
}
