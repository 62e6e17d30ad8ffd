/*
 * Runs the cash entry panel as a state machine stepped by update: Idle waits for entries or a
 * pending premiere entry, WaitEntryIn plays the intro, Panel polls the touch areas, WaitPressed
 * lets a button finish and ShowCredit holds the result. The entry count belongs to the seat data;
 * refresh derives from it which parts are visible and closes the panel when nothing is left to
 * show. The units sit in mPart and their visibility in the mShown bit mask, so create, remove and
 * show have to keep the two in step.
 */
#include "game/satellite/station/cQelCashEntryControl.h"

#include <algorithm>

#include "game/common/cQelSharedMemoryGroups.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"
#include "game/satellite/state/cQelSharedMemoryAccess.h"
#include "platform/time/LocalClock.h"

VX_DTI_DEFINE(cQelCashEntryControl, cQelGameControlBase, 0);

namespace {

constexpr u32 kCashEntryGroupsLeft = 0x160000;
constexpr u32 kCashEntryGroupsRight = 0x2a0000;
constexpr u32 kAreaEx = 52;
constexpr u32 kAreaLend = 53;

struct PartInfo {
    const char* mPath;
    u32 mPriority;
    u8 mKind;  // 0 display, 1 button, 2 counter
};
// Indexed by ePart, so the rows must stay in enum order: entry 3 is PART_EX and entry 4 PART_LEND,
// both buttons, and entries 6 to 10 are the five counters from PART_ROW1 to PART_ROW5.
constexpr PartInfo kParts[cQelCashEntryControl::PART_COUNT] = {
    {"st\\cmn\\sceneeff\\gui\\dim", 100, 0},         {"st\\cmn\\gui\\100cpt_in", 1300, 0},
    {"st\\cmn\\gui\\100cpt_base", 1200, 0},          {"st\\cmn\\gui\\100cpt_btn_ex", 1230, 1},
    {"st\\cmn\\gui\\100cpt_list_btn_lend", 1242, 1}, {"st\\cmn\\gui\\100cpt_list_base", 1240, 0},
    {"st\\cmn\\gui\\100cpt_num", 1241, 2},           {"st\\cmn\\gui\\100cpt_num", 1241, 2},
    {"st\\cmn\\gui\\100cpt_num", 1241, 2},           {"st\\cmn\\gui\\100cpt_num", 1241, 2},
    {"st\\cmn\\gui\\100cpt_num", 1241, 2},           {"st\\cmn\\gui\\100cpt_list_cursor", 1243, 0},
    {"st\\cmn\\gui\\100cpt_wait", 1210, 0},          {"st\\cmn\\gui\\100cpt_note", 1220, 0},
    {"st\\cmn\\gui\\100cpt_credit_base", 1250, 0},   {"st\\cmn\\gui\\100cpt_num", 1251, 2},
    {"st\\cmn\\gui\\100cpt_num", 1252, 2},
};

// Gives 1 for 7, 2 for 42 and 3 for 300; values of 1000 and more also give 3.
s32 digitsOf(u32 v) { return v < 10 ? 1 : v < 100 ? 2 : 3; }

}  // namespace

cQelCashEntryControl::~cQelCashEntryControl() { end(); }

u32 cQelCashEntryControl::entries() const { return mpSeat ? mpSeat->getPremiereEntryCount() : 0; }

// Without common data the limit falls back to 5, the number of rows buildPanel makes.
u32 cQelCashEntryControl::maxEntries() const { return mpCommon ? mpCommon->getCashEntryValue() : 5; }

bool cQelCashEntryControl::isAreaTouched(u32 area) const {
    const sQelGesture* g = sQelGesture::getInstance();
    return g && g->isPressedRow8(static_cast<u32>(mStation), area);
}

void cQelCashEntryControl::setTouchAreas(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance()) g->setAreaRow8(static_cast<u32>(mStation), on ? 1 : 0);
}

void cQelCashEntryControl::playSe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(mStation), number);
}

void cQelCashEntryControl::reportEntryLimit(bool reached) {
    if (sQelSatelliteMechaInterface* m = sQelSatelliteMechaInterface::getInstance())
        m->setEntryLimitReached(static_cast<u32>(mStation), reached);
}

// If a link of the chain down to the game log is missing, the rental goes unrecorded; the exchange
// itself has already been made by then.
void cQelCashEntryControl::logRental(u32 medals, u32 amount) {
    cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance();
    cQelSharedMemoryAccess* access = system ? system->getSharedMemoryAccess() : nullptr;
    cQelRecordGroup* group = access ? access->getSharedMemoryGameLog() : nullptr;
    if (auto* log = group ? group->as<cQelSharedMemoryGameLog>() : nullptr)
        log->addRentalLog(static_cast<u32>(mStation), 1, medals, amount, platform::wallClockSeconds());
}

// Looks at the unit and not at mShown, so a hidden part still counts as running until its
// animation ends. A part with no live unit is done, which keeps WaitEntryIn and WaitPressed from
// waiting forever on it.
bool cQelCashEntryControl::isPartDone(ePart part) const {
    cUnit* u = mPart[part].get();
    if (!u) return true;
    if (auto* b = u->as<uExtGUIButton>()) return b->getPhase() != uExtGUIButton::PHASE_PRESSED;
    if (auto* d = u->as<uExtGUIInstantDisp>()) return d->isShownAnimationEnd();
    return true;
}

// The bit is set even if the part has no unit, so isShown tells the wanted visibility. PART_EX is
// part 3 and uses bit 0x8.
void cQelCashEntryControl::show(ePart part, bool on) {
    mShown = on ? (mShown | 1u << part) : (mShown & ~(1u << part));
    if (cUnit* u = mPart[part].get()) u->setDraw(on);
}

// The kind in kParts picks the class of the unit. Parts and opening are set up only after the unit
// was attached, while the visible bit is set in either case.
void cQelCashEntryControl::create(ePart part) {
    const PartInfo& info = kParts[part];
    const QelStationScreen screen{info.mPath,           50, info.mPriority, nullptr, 13, kCashEntryGroupsLeft,
                                  kCashEntryGroupsRight};
    if (info.mKind == 1) {
        auto* b = new uExtGUIButton();
        if (qelAttachStationUnit(mPart[part], mStation, screen, b)) {
            b->setParts("insanm");
            b->open();
        }
    } else if (info.mKind == 2) {
        auto* c = new uExtGUICounter();
        if (qelAttachStationUnit(mPart[part], mStation, screen, c)) {
            c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
            c->open();
        }
    } else {
        auto* d = new uExtGUIInstantDisp();
        if (qelAttachStationUnit(mPart[part], mStation, screen, d)) {
            d->setParts("insanm");
            d->open();
        }
    }
    show(part, true);
}

void cQelCashEntryControl::remove(ePart part) {
    qelKillUnit(mPart[part]);
    mShown &= ~(1u << part);
}

// Builds the lasting parts but not the intro or credit parts, which the states make when they need
// them. Row i shows what i + 1 entries are worth at a height of i * 24, so the third row stands at
// 48.
void cQelCashEntryControl::buildPanel() {
    for (ePart p : {PART_BASE, PART_LIST, PART_CURSOR, PART_EX, PART_LEND, PART_WAIT, PART_NOTE}) create(p);
    for (u32 i = 0; i < 5; ++i) {
        const auto row = static_cast<ePart>(PART_ROW1 + i);
        create(row);
        const u32 medals = mpSeat ? mpSeat->getExchangeValue(i + 1) : 0;
        if (cUnit* u = mPart[row].get()) {
            auto* c = u->as<uExtGUICounter>();
            if (c) {
                c->setDigitStyle(digitsOf(medals));
                c->setValue(medals);
                c->setPosition(0.0f, static_cast<f32>(i * 24));
            }
        }
    }
    placeCursor();
}

// Starting at PART_BASE also takes in the credit parts. PART_DIM and PART_ENTRY_IN come before it
// in the enum and are removed by WaitEntryIn.
void cQelCashEntryControl::removePanel() {
    for (u32 p = PART_BASE; p < PART_COUNT; ++p) remove(static_cast<ePart>(p));
}

// Puts the cursor on the row of the clamped entry count: 3 entries give (3 - 1) * 24 = 48, and 7
// entries with a maximum of 5 give 96. Zero is handled apart because n is unsigned and n - 1 would
// wrap; it gives -24, one row above the first.
void cQelCashEntryControl::placeCursor() {
    const u32 n = std::min(entries(), maxEntries());
    mCursorY = n == 0 ? -24 : static_cast<s32>((n - 1) * 24);
    if (cUnit* u = mPart[PART_CURSOR].get())
        if (auto* d = u->as<uExtGUIInstantDisp>()) d->setPosition(0.0f, static_cast<f32>(mCursorY));
}

void cQelCashEntryControl::press(ePart part) {
    if (cUnit* u = mPart[part].get())
        if (auto* b = u->as<uExtGUIButton>()) b->press();
}

void cQelCashEntryControl::end() {
    for (UnitLink& l : mPart) qelKillUnit(l);
    mShown = 0;
}

// Recomputes the visible parts from the seat data. The panel closes when there are no entries,
// none is pending and no premiere stake is waiting for its game to start; the state is then
// already Idle, so a caller that gets false must not go on with the panel.
bool cQelCashEntryControl::refresh() {
    const u32 count = entries();
    const bool pending = mpSeat && mpSeat->isPremiereEntryPending();
    const bool stockD = mpSeat && mpSeat->getPremiereStake() != 0;
    const bool premiere = mpSeat && mpSeat->getPremiereBit();
    if (count == 0 && !pending && (!stockD || premiere)) {
        removePanel();
        setTouchAreas(false);
        mState = eState::Idle;
        return false;
    }
    const bool list = count != 0 || pending;
    show(PART_LIST, list);
    for (u32 i = 0; i < 5; ++i) show(static_cast<ePart>(PART_ROW1 + i), list);
    show(PART_CURSOR, count != 0);
    show(PART_EX, count != 0 && !stockD && !pending && !premiere && !mBusy);
    show(PART_LEND, list);
    mLendEnabled = count != 0;
    // A button in its pressed phase keeps its enable state; the next refresh after the press
    // applies the new one.
    if (cUnit* u = mPart[PART_LEND].get())
        if (auto* b = u->as<uExtGUIButton>(); b && b->getPhase() != uExtGUIButton::PHASE_PRESSED)
            b->setEnable(mLendEnabled);
    show(PART_WAIT, stockD && !premiere);
    show(PART_NOTE, stockD || premiere);
    return true;
}

void cQelCashEntryControl::update() {
    if (!mSuspended) {
        const u32 count = entries();
        switch (mState) {
            case eState::Idle:
                if (!mEnabled) break;
                if (count != 0) {
                    create(PART_ENTRY_IN);
                    create(PART_DIM);
                    playSe(103);
                    // Entries already present when the intro starts count as seen, so the panel
                    // does not play the sound of a new entry for them.
                    mSeen = count;
                    mState = eState::WaitEntryIn;
                } else if (mpSeat && mpSeat->isPremiereEntryPending()) {
                    // A pending premiere entry without entries opens the panel at once, with no
                    // intro.
                    buildPanel();
                    show(PART_EX, false);
                    refresh();
                    setTouchAreas(true);
                    mSeen = 0;
                    mState = eState::Panel;
                }
                break;
            case eState::WaitEntryIn:
                if (!isPartDone(PART_ENTRY_IN) || !isPartDone(PART_DIM)) break;
                remove(PART_ENTRY_IN);
                remove(PART_DIM);
                buildPanel();
                refresh();
                setTouchAreas(true);
                mState = eState::Panel;
                break;
            case eState::Panel: {
                if (!refresh()) break;
                placeCursor();
                // Only a rising count makes the sound; mSeen follows a falling one silently.
                if (count > mSeen) playSe(104);
                mSeen = count;
                if (isShown(PART_EX) && isAreaTouched(kAreaEx)) {
                    // A visible PART_EX means count was not 0 in this frame's refresh, and
                    // entries() gives 0 without a seat, so mpSeat is valid here. The pending flag
                    // hides the button at the next refresh, so the same entries can't be handed
                    // over twice.
                    mpSeat->setPremiereEntryPending(true);
                    press(PART_EX);
                    mLendChosen = false;
                    playSe(14);
                    mState = eState::WaitPressed;
                } else if (isAreaTouched(kAreaLend) && count != 0 && !mBusy) {
                    press(PART_LEND);
                    mLendChosen = true;
                    show(PART_EX, false);
                    // Lends at most the maximum: 7 entries with a limit of 5 lend 5. The amount is
                    // kept in mLent because the credit display needs it after the exchange.
                    mLent = std::min(count, maxEntries());
                    const u32 medals = mpSeat->exchangeCoins(mLent);
                    logRental(medals, mLent);
                    // Reads the count again after the exchange, so that the next frame compares
                    // with what the exchange left.
                    mSeen = entries();
                    placeCursor();
                    mpSeat->setPremiereEntryPending(false);
                    playSe(34);
                    mState = eState::WaitPressed;
                }
                break;
            }
            case eState::WaitPressed:
                if (!isPartDone(PART_EX) || !isPartDone(PART_LEND)) break;
                if (!mLendChosen) {
                    mState = eState::Panel;
                    break;
                }
                // These parts are only hidden, since the refresh at the end of ShowCredit may show
                // them again.
                for (ePart p : {PART_LIST, PART_CURSOR, PART_LEND}) show(p, false);
                for (u32 i = 0; i < 5; ++i) show(static_cast<ePart>(PART_ROW1 + i), false);
                create(PART_CREDIT);
                create(PART_CREDIT_NUM1);
                create(PART_CREDIT_NUM2);
                // With 3 entries lent the left counter shows 3 * 100 = 300, always in three
                // digits, and the right one shows the exchange value of 3 entries in as many
                // digits as it needs.
                for (auto [part, value, x] : {std::tuple{PART_CREDIT_NUM1, mLent * 100, -104.0f},
                                              std::tuple{PART_CREDIT_NUM2, mpSeat->getExchangeValue(mLent), 0.0f}})
                    if (cUnit* u = mPart[part].get())
                        if (auto* c = u->as<uExtGUICounter>()) {
                            c->setDigitStyle(part == PART_CREDIT_NUM1 ? 3 : digitsOf(value));
                            c->setValue(value);
                            c->setPosition(x, 96.0f);
                        }
                playSe(104);
                mBusy = true;
                mFrame = 0;
                mState = eState::ShowCredit;
                break;
            case eState::ShowCredit:
                // Suspended frames skip the whole switch, so they don't count towards
                // kCreditFrames.
                if (++mFrame < kCreditFrames) break;
                remove(PART_CREDIT);
                remove(PART_CREDIT_NUM1);
                remove(PART_CREDIT_NUM2);
                mBusy = false;
                mState = eState::Panel;
                // Must come after mState is set to Panel: refresh sets Idle when no entries
                // remain, and the other order would overwrite that.
                refresh();
                break;
            default: break;
        }
    }
    // Stands outside the suspend test, so the mechanics are told in suspended frames too, with the
    // count as it is after an exchange in this frame.
    reportEntryLimit(entries() >= maxEntries());
}
