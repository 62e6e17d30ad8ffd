/*
 * Runs the cockpit of a game played over four doors: it builds the displays, sells the shuffle and
 * flies the dice-chance effect. The payout has to be handed in before setup(), which passes it to
 * the odds table and derives the shuffle price from it. After that update() is called per frame:
 * it drops closed door markers and turns a touch on the key into an extra bet at the seat. Display
 * parts are held through links and looked up again at each use, so a part that was not made reads
 * as null and is passed over.
 */
#include "game/satellite/minigames/cQelMinigame5UI.h"

#include "engine/effect/rEffectList.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/seat/QelSeatUnits.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelMinigameOdds5, cQelMinigameOddsBase, 0);
VX_DTI_DEFINE(uQelMinigame5Button, uQelMinigameButton, 0);
VX_DTI_DEFINE(cQelMinigame5UI, cQelMinigameCptUI2, 0);
VX_DTI_DEFINE(cQelMinigame5UI::uQelEffectGUIDiceChance, uEffect, 0);

namespace {

// Same order as the L_ values, because setup() fills mLayout[i] from entry i.
constexpr const char* kMinigame5UIPath[cQelMinigame5UI::L_COUNT] = {
    "st\\mini\\mini5\\gui\\rulenavi", "st\\mini\\mini5\\gui\\shufflebtn", "st\\mini\\mini5\\gui\\cha_arrow",
    "st\\mini\\mini5\\gui\\cha_ntc"};
// Indexed by note frame, not by door kind. Kind 2 becomes frame 3 through kNoteFrame and so plays
// "insanm_3".
constexpr const char* kNoteAnim[4] = {"insanm_0", "insanm_1", "insanm_2", "insanm_3"};

}  // namespace

// ---- dice-chance flight ----

void cQelMinigame5UI::uQelEffectGUIDiceChance::startup() {
    uEffect::startup();
    if (rEffectList* list = qelLookUp<rEffectList>("eff\\cmn\\efl\\ef_c_line05_nm")) {
        setEffectList(list);
        // Gives back the reference the lookup returned, once the list has been handed to the
        // effect.
        list->release();
    }
}

// Calls 1 to 15 move the effect, calls 16 and 17 use up the hold, and call 18 ends the unit.
// Nothing counts until mFlying is set.
void cQelMinigame5UI::uQelEffectGUIDiceChance::stepFlight() {
    if (!mFlying || mStopped) return;
    if (mStep < kSteps) {
        ++mStep;
        const f32 f = static_cast<f32>(mStep) / static_cast<f32>(kSteps);
        // Linear in x and z while y stays at the start height. With x from -115 to 0, step 3 gives
        // f = 0.2 and x = -92.
        mPos.x = mStart.x + (mEnd.x - mStart.x) * f;
        mPos.y = mStart.y;
        mPos.z = mStart.z + (mEnd.z - mStart.z) * f;
    } else if (mHoldLeft > 0) {
        --mHoldLeft;
    } else {
        mStopped = 1;
        finish();
        return;
    }
    // Set on arrival, before the hold has run out, so isDiceChanceIdle() lets the game go on while
    // the effect still hangs at its end point.
    if (mStep >= kSteps) mFinished = 1;
}

void cQelMinigame5UI::uQelEffectGUIDiceChance::move() {
    uEffect::move();
    stepFlight();
}

// ---- cockpit ----

cQelMinigame5UI::~cQelMinigame5UI() {
    for (rGUI*& l : mLayout) {
        if (l) l->release();
        l = nullptr;
    }
    killLink(mRule);
    killLink(mShuffleKey);
    for (s32 i = 0; i < 4; ++i) {
        killLink(mArrow[i]);
        killLink(mNote[i]);
    }
    killLink(mDiceEffect);
    // The odds table is a plain object owned here, so it is deleted rather than dropped through a
    // link.
    delete mpOdds;
    mpOdds = nullptr;
}

void cQelMinigame5UI::setPayout5(cQelPayoutMinigame5* payout) {
    mpPayout5 = payout;
    setPayout(payout);
}

void cQelMinigame5UI::setup() {
    // Layouts already found are kept, so a second setup() does not fetch them again.
    for (u32 i = 0; i < L_COUNT; ++i)
        if (!mLayout[i]) mLayout[i] = qelFindResidentLayout(kMinigame5UIPath[i]);
    resolveData();
    removePayoutCounter();
    const u32 view = getViewMask();
    const u64 group = getGroupMask();
    if (mLayout[L_RULE]) {
        auto* rule = new uExtGUIInstantDisp();
        if (addDisplay(mRule, rule, mLayout[L_RULE], 2100, 10, view, kMoveLine, group)) {
            rule->setParts("insanm");
            rule->open();
        }
    }
    // Made once. The table keeps the payout it is given here, so setPayout5() has to come first.
    if (!mpOdds) {
        mpOdds = new cQelMinigameOdds5();
        mpOdds->mStation = mStation;
        mpOdds->mUnitIndex = mUnitIndex;
        mpOdds->setup(3, 1);
        mpOdds->setOddsSource(mpPayout5);
        mpOdds->show();
        setOdds(mpOdds);
    }
    if (mLayout[L_SHUFFLE]) {
        auto* key = new uQelMinigame5Button();
        if (addDisplay(mShuffleKey, key, mLayout[L_SHUFFLE], 2600, 10, view, kMoveLine, group)) {
            key->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
            key->setPart(0, "insanm");
        }
    }
    refreshShufflePrice();
    mbShuffleOffered = 0;
    registerTouch(0);
    cQelMinigameCptUI2::setup();
    setFlameSequence(10024);
    hideStockCounter();
}

// The price is the room's win. Zero stands for "no shuffle on sale", and a missing payout or a win
// of zero or less gives it too.
u32 cQelMinigame5UI::getShufflePrice() const {
    return mpPayout5 && mpPayout5->mRoomWin > 0 ? static_cast<u32>(mpPayout5->mRoomWin) : 0u;
}

void cQelMinigame5UI::refreshShufflePrice() {
    const u32 price = getShufflePrice();
    // 7 takes one digit, 42 two, and 100 or more three.
    mShuffleDigits = price <= 9 ? 1 : price <= 99 ? 2 : 3;
    if (uQelMinigame5Button* key = getShuffleKey()) {
        key->setFigure(mShuffleDigits);
        key->setNumber(price);
    }
}

bool cQelMinigame5UI::isKeyTouched() const {
    const sQelGesture* touch = sQelGesture::getInstance();
    return touch && touch->isTouchInArea(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), 9);
}

void cQelMinigame5UI::registerTouch(u32 type) {
    if (sQelGesture* touch = sQelGesture::getInstance())
        touch->registerTouchArea(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), type);
}

bool cQelMinigame5UI::update() {
    for (s32 i = 0; i < 4; ++i) {
        // hideMarkers() merely starts the closing; the link is dropped here once the marker
        // reports closed.
        for (UnitLink* link : {&mArrow[i], &mNote[i]})
            if (const uExtGUIInstantDisp* d = linked<uExtGUIInstantDisp>(*link); d && d->isClosed()) killLink(*link);
    }
    const u32 price = getShufflePrice();
    uQelMinigame5Button* key = getShuffleKey();
    if (key && price != 0 && !mbShuffleBought && isKeyTouched()) {
        cQelDataSatellite* seat = getSeatData();
        // The credit is compared before the bet is placed, and the payout's figures rise after the
        // seat has accepted it, so a refused bet leaves them unchanged.
        if (seat && price <= seat->getCreditRoom() && seat->placeUnitExtraBet(static_cast<u32>(mUnitIndex), price)) {
            if (mpPayout5) {
                mpPayout5->mBet += price;
                mpPayout5->mCounterA += static_cast<s32>(price);
            }
            mbShuffleBought = 1;
            // Stands for one update: the next one finds mbShuffleBought set, takes the other
            // branch and clears the request.
            mbShuffleRequest = 1;
            key->press();
        }
    } else {
        mbShuffleRequest = 0;
    }
    return cQelMinigameCptUI2::update();
}

void cQelMinigame5UI::setShuffleEnabled(bool on) {
    refreshShufflePrice();
    const u32 price = getShufflePrice();
    const cQelDataSatellite* seat = getSeatData();
    // An offer that cannot be paid for is dropped before any flag or touch area changes: a price
    // of 30 with 20 credits of room does nothing.
    if (on && (price == 0 || !seat || price > seat->getCreditRoom())) return;
    if (uQelMinigame5Button* key = getShuffleKey()) {
        if (on) {
            key->open();
            key->setEnable(true);
        } else if (key->isEnabled()) {
            key->hide();
            // The qualified name calls the base version directly and bypasses any override in the
            // button's own class.
            key->uExtGUIButton::setEnable(false);
        } else {
            key->setEnable(false);
        }
    }
    mbShuffleOffered = on ? 1 : 0;
    if (on) {
        // A new offer forgets the last purchase; otherwise update() would ignore the touch.
        mbShuffleBought = 0;
        registerTouch(4);
    } else {
        registerTouch(0);
    }
}

uExtGUIInstantDisp* cQelMinigame5UI::getArrow(s32 door) const {
    return door >= 0 && door < 4 ? linked<uExtGUIInstantDisp>(mArrow[door]) : nullptr;
}

uExtGUIInstantDisp* cQelMinigame5UI::getNote(s32 door) const {
    return door >= 0 && door < 4 ? linked<uExtGUIInstantDisp>(mNote[door]) : nullptr;
}

// Replaces whatever the link held. Returns null when the layout is missing or the display is not
// taken. Door 0 stands at x = 264, door 3 at 684.
uExtGUIInstantDisp* cQelMinigame5UI::makeMarker(UnitLink& link, s32 layout, u32 priority, s32 door, f32 y) {
    killLink(link);
    if (!mLayout[layout]) return nullptr;
    auto* d = new uExtGUIInstantDisp();
    if (!addDisplay(link, d, mLayout[layout], priority, 10, getViewMask(), kMoveLine, getGroupMask())) return nullptr;
    d->setPosition(264.0f + 140.0f * static_cast<f32>(door), y);
    return d;
}

void cQelMinigame5UI::showArrow(s32 door, s32 chara, s32 kind) {
    if (door < 0 || door > 3) return;
    killLink(mArrow[door]);
    // Kinds 0 and 2 get an arrow. Another kind just loses the one it had.
    if (kind != 0 && kind != 2) return;
    if (uExtGUIInstantDisp* d = makeMarker(mArrow[door], L_ARROW, 2210, door, 204.0f)) {
        d->setParts("insmlt");
        d->findItemInParts("setmlt", 10020 + chara);
        d->open();
    }
}

void cQelMinigame5UI::showNote(s32 door, s32 chara, s32 kind) {
    (void)chara;
    if (door < 0 || door > 3) return;
    const s32 frame = kind >= 0 && kind < 4 ? kNoteFrame[kind] : 0;
    // Recorded before the marker is made, so getNoteFrame() answers even without a note layout. A
    // kind outside 0 to 3 uses frame 0.
    mNoteFrame[door] = frame;
    if (uExtGUIInstantDisp* d = makeMarker(mNote[door], L_NOTE, 2200, door, 136.0f)) {
        d->setParts(kNoteAnim[frame]);
        d->open();
    }
}

void cQelMinigame5UI::hideMarkers(s32 chosenChara, s32 door, s32 kind) {
    (void)chosenChara;
    (void)door;
    (void)kind;
    for (s32 i = 0; i < 4; ++i) {
        if (uExtGUIInstantDisp* d = getArrow(i)) d->close();
        if (uExtGUIInstantDisp* d = getNote(i)) d->close();
    }
}

// A door without a marker counts as idle; one whose marker is not fully open does not.
bool cQelMinigame5UI::areMarkersIdle() const {
    for (s32 i = 0; i < 4; ++i) {
        if (const uExtGUIInstantDisp* d = getArrow(i); d && !d->isOpen()) return false;
        if (const uExtGUIInstantDisp* d = getNote(i); d && !d->isOpen()) return false;
    }
    return true;
}

bool cQelMinigame5UI::isDiceChanceIdle() const {
    if (!cQelMinigameCptUI2::isDiceChanceIdle()) return false;
    const uQelEffectGUIDiceChance* e = getDiceEffect();
    return !e || e->isFinished();
}

void cQelMinigame5UI::showDiceChanceEffect() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    uQelEffectGUIDiceChance* e = getDiceEffect();
    if (!e) {
        e = new uQelEffectGUIDiceChance();
        e->setDrawView(getViewMask());
        // Rooms lie 280 apart along -z. After two rooms z is -560, and the flight runs from -565
        // to -765.
        const f32 z = -280.0f * static_cast<f32>(mRoomsPassed);
        e->setPath({-115.0f, 50.0f, z - 5.0f, 0.0f}, {0.0f, 50.0f, z - 205.0f, 0.0f});
        e->mScale = {2.0f, 2.0f, 2.0f, 0.0f};
        e->mParticleScale = 1.5f;
        e->setDisplaySwitch(false);
        // A unit that was not taken still belongs to this function and has to be deleted here.
        if (!units->addUnit(14, e, getGroupMask())) {
            delete e;
            return;
        }
        mDiceEffect = e;
    }
    // A call during the flight changes nothing, so the path is not restarted.
    if (!e->mFlying) {
        e->setDisplaySwitch(true);
        e->mFlying = 1;
    }
}
