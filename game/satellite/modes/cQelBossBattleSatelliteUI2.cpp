/*
 * Builds, updates and closes the displays of one station's boss battle. Each display sits in a
 * link slot: the show methods fill it, and the close, open and gone methods work on the same slot,
 * so the mode can start a sequence and poll it without holding units. loadLayouts must run first,
 * because a display whose layout is missing is not created. The gauge keeps its state packed in
 * mGaugeWord, which updateGauge compares with the seat data to detect hits and to report when they
 * have been played out. updateFrame does the follow-up work that depends on a display having
 * opened or closed.
 */
#include "game/satellite/modes/cQelBossBattleSatelliteUI2.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/cUnit.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelNotice.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/seat/cQelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelBossBattleSatelliteUI2, VxObject, 0);

namespace {

// The position in this table is the layout number passed to attach and getLayout, for example 12
// for the title call and 17 to 20 for the attack strength. Reordering it changes what those calls
// show.
constexpr const char* kLayoutPath[cQelBossBattleSatelliteUI2::kLayouts] = {
    "st\\boss\\gui\\gauge",        "st\\boss\\gui\\gauge_num",      "st\\boss\\gui\\gauge_sub",
    "st\\boss\\gui\\wall",         "st\\boss\\gui\\atkpoint",       "st\\boss\\gui\\cha_icon",
    "st\\boss\\gui\\result_base",  "st\\boss\\gui\\result_win",     "st\\boss\\gui\\result_point",
    "st\\boss\\gui\\result_total", "st\\boss\\gui\\titlecall_rule", "st\\boss\\gui\\wait_rule",
    "st\\boss\\gui\\titlecall",    "st\\boss\\gui\\titlemini",      "st\\boss\\gui\\navi",
    "st\\boss\\gui\\boss_result",  "st\\boss\\gui\\attack_pk",      "st\\boss\\gui\\attack_1",
    "st\\boss\\gui\\attack_4_1",   "st\\boss\\gui\\attack_4_2",     "st\\boss\\gui\\attack_4_3",
};

}  // namespace

cQelBossBattleSatelliteUI2::cQelBossBattleSatelliteUI2(s32 station, cQelPayoutBossBattle* payout,
                                                       cQelSoundSatellite* sound)
    : mStation(station), mpPayout(payout), mpSound(sound) {}

cQelBossBattleSatelliteUI2::~cQelBossBattleSatelliteUI2() {
    for (rGUI*& layout : mpLayout) {
        if (layout) layout->release();
        layout = nullptr;
    }
    // The flying icon removes itself.
    for (u32 i = 0; i < L_COUNT; ++i)
        if (i != L_JP_ICON) cQelSeatUnits::kill(mLink[i]);
}

void cQelBossBattleSatelliteUI2::loadLayouts() {
    // Only empty entries are loaded, so a repeated call retries a failed layout and does not load
    // the others twice.
    for (u32 i = 0; i < kLayouts; ++i)
        if (!mpLayout[i]) mpLayout[i] = uExtGUI::loadGuiResource(kLayoutPath[i]);
    showWall();
}

cQelDataSatellite* cQelBossBattleSatelliteUI2::seat() const { return cQelSeatUnits::seatOf(mStation); }

u32 cQelBossBattleSatelliteUI2::layerBits() const { return (mStation & 1) ? 0x400000u : 0x10000u; }
u64 cQelBossBattleSatelliteUI2::groupMask() const { return (mStation & 1) ? 0x8280000u : 0x8140000u; }

// The check on the station matters because of the cast: -1 would become 4294967295.
void cQelBossBattleSatelliteUI2::effect(s32 n) {
    if (mpSound && mStation >= 0) mpSound->requestSatelliteSe(static_cast<u32>(mStation), n);
}

void cQelBossBattleSatelliteUI2::jingle(s32 n) {
    if (mpSound && mStation >= 0) mpSound->requestSatelliteJingle(static_cast<u32>(mStation), n);
}

// Chance adds up all four characters: counts of 2, 3, 1 and 4 give 10. Without seat data, or for a
// type that has no case, the result is 0.
u32 cQelBossBattleSatelliteUI2::countOfType(const cQelDataSatellite* s, s32 type) {
    if (!s) return 0;
    switch (static_cast<eAttack>(type)) {
        case eAttack::Tobin: return s->getCenterCount1();
        case eAttack::Garvo: return s->getCenterCount0();
        case eAttack::Selka: return s->getCenterCount2();
        case eAttack::Rumbo: return s->getCenterCount3();
        case eAttack::Chance:
            return s->getCenterCount0() + s->getCenterCount1() + s->getCenterCount2() + s->getCenterCount3();
        default: return 0;
    }
}

// Puts a new display in a slot after killing the one that was there, so the old one is lost even
// if the new one fails. With a null part the display is left unopened, and the caller must set its
// parts and open it, as setUpGauge does. The result is null when the layout is missing or the unit
// is not added.
template <class T>
T* cQelBossBattleSatelliteUI2::attach(eLink which, u32 layout, const char* part, u32 priority) {
    cQelSeatUnits::kill(mLink[which]);
    rGUI* l = getLayout(layout);
    if (!l) return nullptr;
    T* d = new T();
    d->setResource(l);
    // The shift turns the layer bits into the draw view: 0x400000 gives 0x40 for odd stations,
    // 0x10000 gives 1 for even ones.
    d->setDrawView(layerBits() >> 16);
    if (part) d->setParts(part);
    d->setScreenLayer(10);
    d->setPriority(priority);
    if (!cQelSeatUnits::add(d, kMoveLine, groupMask(), layerBits())) return nullptr;
    mLink[which].set(d);
    if (part) d->open();
    return d;
}

// Does not use attach, because the wall sets neither a draw view nor a priority.
void cQelBossBattleSatelliteUI2::showWall() {
    cQelSeatUnits::kill(mLink[L_WALL]);
    rGUI* l = getLayout(3);
    if (!l) return;
    auto* d = new uExtGUIInstantDisp();
    d->setResource(l);
    d->setParts("insanm");
    d->setScreenLayer(10);
    if (!cQelSeatUnits::add(d, kMoveLine, groupMask(), layerBits())) return;
    mLink[L_WALL].set(d);
    d->open();
}

// mTitleShown lets updateFrame add the rule text once the title call is open.
void cQelBossBattleSatelliteUI2::showTitleCall() {
    attach<uExtGUIInstantDisp>(L_TITLE_CALL, 12, "insanm", 1000);
    jingle(0);
    effect(69);
    mTitleShown = 1;
}

void cQelBossBattleSatelliteUI2::closeTitleCall() {
    cQelSeatUnits::close(mLink[L_TITLE_CALL]);
    cQelSeatUnits::close(mLink[L_TITLE_RULE]);
    mTitleShown = 0;
}

bool cQelBossBattleSatelliteUI2::isTitleCallGone() {
    const bool call = cQelSeatUnits::isGone(mLink[L_TITLE_CALL]);
    const bool rule = cQelSeatUnits::isGone(mLink[L_TITLE_RULE]);
    return call && rule;
}

void cQelBossBattleSatelliteUI2::showTitleRule() { attach<uExtGUIInstantDisp>(L_TITLE_RULE, 10, "insanm", 1100); }

void cQelBossBattleSatelliteUI2::showWaitRule() {
    attach<uExtGUIInstantDisp>(L_WAIT_RULE, 11, "insanm", 1300);
    effect(11);
}

void cQelBossBattleSatelliteUI2::showTitleMini() { attach<uExtGUIInstantDisp>(L_TITLE_MINI, 13, "insanm", 1200); }
void cQelBossBattleSatelliteUI2::showNavi() { attach<uExtGUIInstantDisp>(L_NAVI, 14, "insanm", 1850); }

void cQelBossBattleSatelliteUI2::showBattleScreen() {
    showWaitRule();
    showTitleMini();
    showNavi();
    setUpGauge();
}

void cQelBossBattleSatelliteUI2::setUpGauge() {
    for (eLink l : {L_GAUGE, L_GAUGE_SUB, L_HP_COUNTER, L_MAX_COUNTER}) cQelSeatUnits::kill(mLink[l]);
    const cQelDataSatellite* s = seat();
    const u32 hp = s ? s->getBossHitPoints() : 0;
    const u32 max = s ? s->getBossMaxHitPoints() : 24;
    // The gauge needs four parts, so it is attached without one and opened by hand. It starts at
    // 100 until updateGauge sets the real percentage.
    if (auto* g = attach<uExtGUIInstantDisp>(L_GAUGE, 0, nullptr, 1860)) {
        g->setParts("base", "bar", "plus", "gauge");
        g->open();
        if (auto* v = dynamic_cast<cGUIVarFloat*>(g->findVariableByName("gauge"))) v->wrapValue(100.0f, true);
    }
    if (auto* sub = attach<uExtGUIInstantDisp>(L_GAUGE_SUB, 2, "insmlt", 1861)) sub->findItemInParts("setmlt", 10020);
    for (eLink l : {L_HP_COUNTER, L_MAX_COUNTER}) {
        auto* c = attach<uExtGUICounterPlus>(l, 1, nullptr, 1862);
        if (!c) continue;
        if (l == L_HP_COUNTER) c->setPosition(-56.0f, 0.0f, 0.0f);
        c->setNumberParts("setnum_white", "insnum_white_1", "insnum_white_2");
        c->open();
        c->setDigitStyle(2);
        c->setValue(l == L_HP_COUNTER ? hp : max);
    }
    // Stores the hit points just displayed, so that the first updateGauge does not take them for a
    // hit.
    mGaugeWord = (mGaugeWord & ~kGaugeHpMask) | (hp & kGaugeHpMask);
}

void cQelBossBattleSatelliteUI2::showPortrait(s32 type) {
    UnitLink& link = mLink[L_PORTRAIT + static_cast<u32>(type)];
    auto* d = cQelSeatUnits::as<uExtGUIInstantDisp>(link);
    // A portrait that is still up is kept, so a new ball does not restart its opening.
    if (d && !d->isClosed()) return;
    // Indexed by type, which must be 0 to 3; the looks are not in ascending order.
    static constexpr s32 kLook[4] = {10020, 10022, 10023, 10021};
    d = attach<uExtGUIInstantDisp>(static_cast<eLink>(L_PORTRAIT + static_cast<u32>(type)), 5, "insmlt",
                                   1600 + static_cast<u32>(type));
    if (!d) return;
    d->setPosition(static_cast<f32>(496 + 96 * type), 402.0f, 0.0f);
    d->findItemInParts("setmlt", kLook[type]);
}

// Unlike the portrait, this display is replaced on each call, so it picks up the current count.
// Counts 1 to 4 select looks 10020 to 10023; with other counts no look is selected.
void cQelBossBattleSatelliteUI2::showAttackPoints(s32 type) {
    auto* d = attach<uExtGUIInstantDisp>(static_cast<eLink>(L_ATTACK_POINTS + static_cast<u32>(type)), 4, "insmlt",
                                         1700 + static_cast<u32>(type));
    if (!d) return;
    d->setPosition(static_cast<f32>(496 + 96 * type), 446.0f, 0.0f);
    const u32 count = countOfType(seat(), type);
    if (count >= 1 && count <= 4) d->findItemInParts("setmlt", static_cast<s32>(10019 + count));
}

void cQelBossBattleSatelliteUI2::showRoundStart() {
    if (cQelSeatUnits::get(mLink[L_WAIT_RULE])) {
        cQelSeatUnits::close(mLink[L_WAIT_RULE]);
        effect(12);
    }
    for (s32 t = 0; t < 4; ++t) showPortrait(t);
    for (s32 t = 0; t < 4; ++t) showAttackPoints(t);
    jingle(4);
}

void cQelBossBattleSatelliteUI2::refreshPerTypeDisplays() {
    for (s32 t = 0; t < 4; ++t) showPortrait(t);
    for (s32 t = 0; t < 4; ++t) showAttackPoints(t);
    closeAttackDisplays();
    jingle(4);
}

// A missing portrait counts as open, so one that could not be created does not hold up the round.
bool cQelBossBattleSatelliteUI2::arePortraitsOpen() {
    for (u32 t = 0; t < 4; ++t)
        if (!cQelSeatUnits::isAbsentOrOpen(mLink[L_PORTRAIT + t])) return false;
    return true;
}

void cQelBossBattleSatelliteUI2::closePerTypeDisplays() {
    // Eight slots from L_PORTRAIT on: this relies on the four attack point slots directly
    // following the four portraits.
    for (u32 i = L_PORTRAIT; i < L_PORTRAIT + 8; ++i) {
        auto* d = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[i]);
        if (d && !d->isClosed()) d->close();
    }
}

bool cQelBossBattleSatelliteUI2::arePerTypeDisplaysGone() {
    bool gone = true;
    for (u32 i = L_PORTRAIT; i < L_PORTRAIT + 8; ++i) gone = cQelSeatUnits::isGone(mLink[i]) && gone;
    return gone;
}

// Pocket 5 lets all four characters attack, so the gauge waits for four changes of the hit points
// instead of one.
void cQelBossBattleSatelliteUI2::setExpectedHits(s32 type) {
    const u32 hits = type == 5 ? 4u : 1u;
    mGaugeWord = (mGaugeWord & ~kGaugeHitsMask) | (hits << kGaugeHitsShift);
}

void cQelBossBattleSatelliteUI2::showAttack(s32 type) {
    if (type == 4) return;
    // Both are killed up front, because a count above 16 attaches no strength display and would
    // leave the one of the previous ball standing.
    cQelSeatUnits::kill(mLink[L_ATTACK]);
    cQelSeatUnits::kill(mLink[L_STRENGTH]);
    if (auto* a = attach<uExtGUIInstantDisp>(L_ATTACK, 16, "insmlt", 1800))
        a->findItemInParts("setmlt", type == 5 ? 10024 : 10020 + type);
    const u32 b = countOfType(seat(), type);
    u32 layout = 0;
    s32 look = 0;
    // Each layout covers a range of counts and starts again at look 10020: 3 gives layout 17 with
    // 10022, 5 gives layout 18 with 10021, 10 gives layout 20 with 10020. The top count of 16 is
    // four characters with 4 each.
    if (b >= 1 && b <= 3) {
        layout = 17, look = static_cast<s32>(10019 + b);
    } else if (b == 0 || (b >= 4 && b <= 6)) {
        layout = 18, look = static_cast<s32>(10016 + b);
    } else if (b >= 7 && b <= 9) {
        layout = 19, look = static_cast<s32>(10013 + b);
    } else if (b >= 10 && b <= 16) {
        layout = 20, look = static_cast<s32>(10010 + b);
    }
    if (layout)
        if (auto* s = attach<uExtGUIInstantDisp>(L_STRENGTH, layout, "insmlt", 1801))
            s->findItemInParts("setmlt", look);
    jingle(type == 5 ? 2 : 1);
}

// Advances the gauge by one frame and returns true when no expected hit is left and the settle
// time is over. With nothing pending it returns true at once, so setExpectedHits must be called
// before the mode waits for a ball's hits.
bool cQelBossBattleSatelliteUI2::updateGauge() {
    const cQelDataSatellite* s = seat();
    const u32 hp = s ? s->getBossHitPoints() : 0;
    const u32 max = s ? s->getBossMaxHitPoints() : 24;
    auto* gauge = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_GAUGE]);
    auto* sub = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[L_GAUGE_SUB]);
    auto* hpc = cQelSeatUnits::as<uExtGUICounter>(mLink[L_HP_COUNTER]);
    auto* maxc = cQelSeatUnits::as<uExtGUICounter>(mLink[L_MAX_COUNTER]);

    // Exactly half counts as low: with a maximum of 24, 13 is high and 12 is low.
    const bool high = hp > max / 2;
    const bool wasLow = (mGaugeWord & kGaugeLow) != 0;
    mGaugeWord = (mGaugeWord & ~(kGaugeLow | kGaugeWasLow)) | (high ? 0 : kGaugeLow) | (wasLow ? kGaugeWasLow : 0);
    // Equal here means the half mark was crossed. Going from 13 to 12 of 24 gives high false and
    // wasLow false, so the red looks are set; on the next frame wasLow is true and nothing is
    // restyled.
    if (high == wasLow) {
        if (gauge) uExtGUI::setItemSequence(gauge->findAnimationPart("base"), "setbase", high ? 10020 : 10021);
        if (gauge) gauge->setPartSequenceByName("base", high ? 10020 : 10021);
        for (uExtGUICounter* c : {hpc, maxc})
            if (c)
                c->setNumberParts(high ? "setnum_white" : "setnum_red", high ? "insnum_white_1" : "insnum_red_1",
                                  high ? "insnum_white_2" : "insnum_red_2");
        if (maxc) maxc->setDigitStyle(high ? 2 : 12);
        if (sub) sub->findItemInParts("setmlt", high ? 10020 : 10021);
    }
    // The hit points must fit in kGaugeHpMask, otherwise the comparison would report a change on
    // each frame.
    if (hp != (mGaugeWord & kGaugeHpMask)) {
        mGaugeWord = (mGaugeWord & ~kGaugeHpMask) | (hp & kGaugeHpMask);
        mGaugeWord ^= kGaugeToggle;
        u32 hits = (mGaugeWord & kGaugeHitsMask) >> kGaugeHitsShift;
        // Each change uses up one expected hit and restarts the settle time. At 0 hit points the
        // remaining hits are dropped, since no further change would come to use them up. The test
        // for zero keeps the subtraction from wrapping into other fields.
        if (hits != 0) {
            hits = hp == 0 ? 0 : hits - 1;
            mGaugeWord = (mGaugeWord & ~(kGaugeHitsMask | kGaugeSettleMask)) | (hits << kGaugeHitsShift) |
                (kSettleFrames << kGaugeSettleShift);
        }
        if (gauge) {
            gauge->setPartSequenceByName("plus", 10013);
            if (cGUIVariable* flow = gauge->findVariableByName("flow"))
                if (auto* fi = dynamic_cast<cGUIVarInt*>(flow)) fi->wrapValue(2, true);
        }
        mGaugeWord |= kGaugePlus;
        if (sub) sub->setPartSequenceByName("insmlt", 10013);
        // The style follows the number of digits: 1 or 2 while high, 11 or 12 while low.
        if (hpc) hpc->setDigitStyle(high ? (hp < 10 ? 1 : 2) : (hp < 10 ? 11 : 12));
    }
    // While the plus part plays, the bar keeps look 10022; afterwards it returns to the high or
    // low look.
    if (mGaugeWord & kGaugePlus) {
        cGUIObjChildAnimationRoot* bar =
            gauge ? uExtGUI::findItem(gauge->findAnimationPart("plus"), "setbar") : nullptr;
        if (!gauge || gauge->isPartAnimationEnd("plus")) {
            uExtGUI::setItem(bar, high ? 10020 : 10021);
            mGaugeWord &= ~kGaugePlus;
        } else {
            uExtGUI::setItem(bar, 10022);
        }
    }
    if (hpc) hpc->setValue(hp);
    if (gauge)
        if (auto* v = dynamic_cast<cGUIVarFloat*>(gauge->findVariableByName("gauge"))) {
            // Guards against a maximum of 0; otherwise 6 of 24 gives 25.
            f32 pct = max ? static_cast<f32>(hp) / static_cast<f32>(max) * 100.0f : 0.0f;
            v->wrapValue(pct < 0.0f ? 0.0f : pct > 100.0f ? 100.0f : pct, true);
        }
    if (maxc) maxc->setValue((mGaugeWord & kGaugeToggle) ? max + 100 : max);

    if (mGaugeWord & kGaugeHitsMask) return false;
    // The settle time runs only after the last expected hit. It gives kSettleFrames calls that
    // return false, the one with the hit included, before the first true.
    const u32 settle = (mGaugeWord & kGaugeSettleMask) >> kGaugeSettleShift;
    if (settle == 0) return true;
    mGaugeWord = (mGaugeWord & ~kGaugeSettleMask) | ((settle - 1) << kGaugeSettleShift);
    return false;
}

void cQelBossBattleSatelliteUI2::updateFrame() {
    if (mTitleShown && !cQelSeatUnits::get(mLink[L_TITLE_RULE]) && cQelSeatUnits::isOpen(mLink[L_TITLE_CALL]))
        showTitleRule();
    // Closed attack displays are removed here rather than where they are closed, so their closing
    // can play out. The flag drops when both slots are empty.
    if (mAttackClosing) {
        for (eLink l : {L_ATTACK, L_STRENGTH}) {
            auto* d = cQelSeatUnits::as<uExtGUIInstantDisp>(mLink[l]);
            if (d && d->isClosed()) cQelSeatUnits::kill(mLink[l]);
            if (!d) mLink[l].set(nullptr);
        }
        if (!mLink[L_ATTACK].get() && !mLink[L_STRENGTH].get()) mAttackClosing = 0;
    }
}

// Only drawing is switched off; the units stay in their slots, and updateGauge goes on working
// with them.
void cQelBossBattleSatelliteUI2::hideGauge() {
    for (eLink l : {L_GAUGE, L_GAUGE_SUB, L_HP_COUNTER, L_MAX_COUNTER})
        if (cUnit* u = cQelSeatUnits::get(mLink[l])) u->setDraw(false);
}

void cQelBossBattleSatelliteUI2::closeNavi() { cQelSeatUnits::close(mLink[L_NAVI]); }

void cQelBossBattleSatelliteUI2::closeAttackDisplays() {
    cQelSeatUnits::close(mLink[L_ATTACK]);
    cQelSeatUnits::close(mLink[L_STRENGTH]);
    mAttackClosing = 1;
}

void cQelBossBattleSatelliteUI2::showBossResult(bool defeated) {
    if (auto* d = attach<uExtGUIInstantDisp>(L_BOSS_RESULT, 15, "insmlt", 1900))
        d->findItemInParts("setmlt", defeated ? 10020 : 10021);
    if (defeated) effect(97);
}

void cQelBossBattleSatelliteUI2::closeBossResult() { cQelSeatUnits::close(mLink[L_BOSS_RESULT]); }
bool cQelBossBattleSatelliteUI2::isBossResultGone() { return cQelSeatUnits::isGone(mLink[L_BOSS_RESULT]); }

void cQelBossBattleSatelliteUI2::launchJackpotIcon() {
    cUnit* icon = cQelSeatUnits::makeIcon(cQelSeatUnits::ICON_JP_FROM_BOSS, mStation);
    if (icon && cQelSeatUnits::add(icon, 14, groupMask(), (mStation & 1) ? 0x8000000u : 0x200000u))
        mLink[L_JP_ICON].set(icon);
    cQelSeatUnits::kill(mLink[L_JP_NOTICE]);
    auto* notice = new uQelNoticeJackpotRight();
    // The notice takes its target from the slot, so the icon must be stored there first.
    notice->setTarget(mLink[L_JP_ICON].get());
    notice->setSeat(mStation);
    if (cQelSeatUnits::add(notice, kMoveLine, groupMask(), layerBits())) mLink[L_JP_NOTICE].set(notice);
    effect(95);
}

// The icon removes itself, so an empty slot means it has finished. An icon that was not created
// reads the same way, and the ball moves on without it.
bool cQelBossBattleSatelliteUI2::isJackpotIconGone() { return cQelSeatUnits::get(mLink[L_JP_ICON]) == nullptr; }

void cQelBossBattleSatelliteUI2::showResultBase() {
    attach<uExtGUIInstantDisp>(L_RESULT_BASE, 6, "insanm", 2000);
    effect(25);
}

void cQelBossBattleSatelliteUI2::showResultPoint() {
    // One part per digit: two for the points here, three for the win rate and four for the total.
    static constexpr const char* kParts[] = {"insnum_point_1", "insnum_point_2"};
    cQelSeatUnits::setDigitItems(attach<uExtGUIInstantDisp>(L_RESULT_POINTS, 8, "insanm", 2001), kParts, 2,
                                 mpPayout ? static_cast<u32>(mpPayout->mCountedPoints) : 0);
    effect(110);
}

void cQelBossBattleSatelliteUI2::showResultWin() {
    static constexpr const char* kParts[] = {"insnum_win_1", "insnum_win_2", "insnum_win_3"};
    cQelSeatUnits::setDigitItems(attach<uExtGUIInstantDisp>(L_RESULT_RATE, 7, "insanm", 2002), kParts, 3,
                                 mpPayout ? static_cast<u32>(mpPayout->mUnitValue) : 0);
    effect(110);
}

void cQelBossBattleSatelliteUI2::showResultTotal() {
    static constexpr const char* kParts[] = {"insnum_1", "insnum_2", "insnum_3", "insnum_4"};
    // The same product that settlePayout books as the win when the boss was not defeated.
    cQelSeatUnits::setDigitItems(attach<uExtGUIInstantDisp>(L_RESULT_TOTAL, 9, "insanm", 2003), kParts, 4,
                                 mpPayout ? static_cast<u32>(mpPayout->mProduct) : 0);
    effect(77);
}

bool cQelBossBattleSatelliteUI2::isResultBaseOpen() { return cQelSeatUnits::isAbsentOrOpen(mLink[L_RESULT_BASE]); }

// As with the portraits, a missing display counts as open and does not stall the result.
bool cQelBossBattleSatelliteUI2::areResultValuesOpen() {
    return cQelSeatUnits::isAbsentOrOpen(mLink[L_RESULT_RATE]) &&
        cQelSeatUnits::isAbsentOrOpen(mLink[L_RESULT_POINTS]) && cQelSeatUnits::isAbsentOrOpen(mLink[L_RESULT_TOTAL]);
}

void cQelBossBattleSatelliteUI2::closeResultScreens() {
    for (eLink l : {L_RESULT_BASE, L_RESULT_RATE, L_RESULT_POINTS, L_RESULT_TOTAL}) cQelSeatUnits::close(mLink[l]);
}

bool cQelBossBattleSatelliteUI2::areResultScreensGone() {
    // All four slots are queried before the results are combined, so a display still closing does
    // not cut the later queries short.
    const bool a = cQelSeatUnits::isGone(mLink[L_RESULT_BASE]);
    const bool b = cQelSeatUnits::isGone(mLink[L_RESULT_RATE]);
    const bool c = cQelSeatUnits::isGone(mLink[L_RESULT_POINTS]);
    const bool d = cQelSeatUnits::isGone(mLink[L_RESULT_TOTAL]);
    return a && b && c && d;
}
