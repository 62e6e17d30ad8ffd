/*
 * Runs a station's choice of minigame and its premiere entry screen as one state machine, advanced
 * by update. Idle looks for a unit slot of kind 1 or for a pending premiere entry in the seat. A
 * touch then presses a button, and a pressed state holds until that button has left its pressed
 * phase before the choice takes effect. Results go into the seat as the slot's kind, the pending
 * flag and the exchanged entries. mSlot is 0 to 2 while a slot is being served and 3 otherwise.
 * Screen parts hang in UnitLinks, and an empty link counts as finished, so a part that failed to
 * attach does not stall the flow.
 */
#include "game/satellite/station/cQelGameSelectControl.h"

#include <algorithm>

#include "engine/scene/sUnit.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelNoticeGetMedalDice.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"
#include "game/satellite/state/cQelSharedMemoryAccess.h"
#include "platform/time/LocalClock.h"

VX_DTI_DEFINE(cQelGameSelectControl, cQelGameControlBase, 0);

namespace {

constexpr u32 kRowSelection = 11;
constexpr u32 kRowEntry = 9;
constexpr u32 kGameSelectControlGroupsLeft = 0x160000;
constexpr u32 kGameSelectControlGroupsRight = 0x2a0000;
enum eWidget : u32 { W_CLOSE, W_ENTRY_BASE, W_RULE, W_START, W_BACK, W_ADD, W_CURSOR };

// Indexed by button. The premiere game, kind 8, has to stay at index 6, because update tests i ==
// 6 and reaches for mGameButton[6] directly.
constexpr u32 kKind[cQelGameSelectControl::kButtons] = {4, 3, 5, 7, 2, 6, 8};
// openSelection adds 128 to each x, so button 4 ends up at 312, 152.
constexpr f32 kButtonPos[cQelGameSelectControl::kButtons][2] = {{0, 0},     {184, 0},   {368, 0}, {0, 152},
                                                                {184, 152}, {368, 152}, {560, 32}};

QelStationScreen screen(const char* path, u32 layer, u32 priority, const char* part = "insanm") {
    return QelStationScreen{
        path, layer, priority, part, 13, kGameSelectControlGroupsLeft, kGameSelectControlGroupsRight};
}

// Null covers both an empty link and a unit of another type, so callers need one test only.
uExtGUIButton* gameSelectControlButtonOf(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? u->as<uExtGUIButton>() : nullptr;
}

// A missing button counts as done. The pressed states wait on this, and they would otherwise hang
// on a button that was never attached.
bool buttonDone(const UnitLink& link) {
    uExtGUIButton* b = gameSelectControlButtonOf(link);
    return !b || b->getPhase() != uExtGUIButton::PHASE_PRESSED;
}

void press(const UnitLink& link) {
    if (uExtGUIButton* b = gameSelectControlButtonOf(link)) b->press();
}

// Attaches the button before it is given its part and opened. On failure it returns null and b is
// not used again here.
uExtGUIButton* showButton(UnitLink& link, s32 station, const QelStationScreen& s, const char* part) {
    auto* b = new uExtGUIButton();
    if (!qelAttachStationUnit(link, station, s, b)) return nullptr;
    b->setParts(part);
    b->open();
    return b;
}

}  // namespace

// closeAll reaches the virtual setEntryAreas. During destruction that runs this class's version,
// not an override of a derived class.
cQelGameSelectControl::~cQelGameSelectControl() { closeAll(); }

// Out of range gives 0, which is also the value mChoice holds for the close button.
u32 cQelGameSelectControl::buttonKind(u32 button) { return button < kButtons ? kKind[button] : 0; }

bool cQelGameSelectControl::isTouched(u32 row, u32 area) const {
    const sQelGesture* g = sQelGesture::getInstance();
    if (!g) return false;
    return row == kRowSelection ? g->isPressedRow11(static_cast<u32>(mStation), area)
                                : g->isPressedRow9(static_cast<u32>(mStation), area);
}

void cQelGameSelectControl::setSelectionAreas(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance()) g->setAreaRow11(static_cast<u32>(mStation), on);
}

void cQelGameSelectControl::setEntryAreas(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance()) g->setAreaRow9(static_cast<u32>(mStation), on);
}

void cQelGameSelectControl::playSe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(mStation), number);
}

// Any link in this chain may be absent, and the rental then goes unlogged without holding up the
// game.
void cQelGameSelectControl::logRental(u32 medals, u32 entries) {
    cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance();
    cQelSharedMemoryAccess* access = system ? system->getSharedMemoryAccess() : nullptr;
    cQelRecordGroup* group = access ? access->getSharedMemoryGameLog() : nullptr;
    if (auto* log = group ? group->as<cQelSharedMemoryGameLog>() : nullptr)
        log->addRentalLog(static_cast<u32>(mStation), 2, medals, entries, platform::wallClockSeconds());
}

// Sets the notice up fully before it is added. If adding fails, mNotice stays empty and
// isPremiereNoticeFinished answers true, so the flow moves on without the notice.
void cQelGameSelectControl::startPremiereNotice(u32 entries) {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* notice = new uQelNoticeGetMedalDiceCommon();
    notice->setSeat(mStation);
    notice->setValue(entries);
    notice->setDrawView(qelStationDrawView(mStation));
    // Until addUnit accepts the notice it belongs to this function, hence the delete on refusal.
    // Odd stations use the right-hand group, even ones the left.
    if (!units->addUnit(9, notice, (mStation & 1) ? kGameSelectControlGroupsRight : kGameSelectControlGroupsLeft)) {
        delete notice;
        return;
    }
    mNotice = notice;
    notice->requestOpen();
}

bool cQelGameSelectControl::isPremiereNoticeFinished() const {
    cUnit* u = mNotice.get();
    auto* n = u ? u->as<uQelNoticeGetMedalDice>() : nullptr;
    return !n || n->isFinished();
}

// One test serves the buttons of both screens, since those of the closed screen have empty links
// and pass.
bool cQelGameSelectControl::areButtonsDone() const {
    for (const UnitLink& b : mGameButton)
        if (!buttonDone(b)) return false;
    for (u32 w : {W_CLOSE, W_START, W_BACK})
        if (!buttonDone(mWidget[w])) return false;
    return true;
}

// The fallback of 5 equals the number of price rows that openEntry builds.
u32 cQelGameSelectControl::maxEntries() const { return mpCommon ? mpCommon->getCashEntryValue() : 5; }

// Back is offered only while the seat has neither inserted entries nor a premiere stake, so the
// player cannot walk away from something already paid in.
bool cQelGameSelectControl::isBackAllowed() const {
    return mpSeat && mpSeat->getPremiereEntryCount() == 0 && mpSeat->getPremiereStake() == 0;
}

bool cQelGameSelectControl::isPremiereButtonEnabled() const { return mpSeat && mpSeat->getPremiereStake() == 0; }

void cQelGameSelectControl::init() {
    mSlot = 3;
    mChoice = 0;
    mEntries = 0;
}

// Gives a slot still waiting for a choice its earlier kind back. Left at 1, the slot would be
// found again by Idle and the selection would reopen. A slot that has got another kind meanwhile
// is left as it is. Needs mSlot, so call it before mSlot is set to 3.
void cQelGameSelectControl::restoreSlotKind() {
    if (!mpSeat || mSlot < 0 || mSlot > 2) return;
    const u32 slot = static_cast<u32>(mSlot);
    if (mpSeat->getUnitKind(slot) == 1) mpSeat->setUnitKind(slot, mpSeat->getReturnKind(slot));
}

// With how 0 this only raises the announcement block. Any other value also cuts a running premiere
// notice short, lifts the block again and returns to Idle.
void cQelGameSelectControl::abortPremiereStart(s32 how) {
    mAnnouncementBlock = true;
    if (how == 0 || mScreen != eScreen::PremiereNotice) return;
    qelKillUnit(mNotice);
    mAnnouncementBlock = false;
    toIdle();
}

// Resets the state only. Callers have to remove the screens and the dim themselves.
void cQelGameSelectControl::toIdle() {
    mScreen = eScreen::Idle;
    mSlot = 3;
    mChoice = 0;
    mEntries = 0;
}

// The dim shares the layer of the screen it belongs to and takes a lower priority: 7000 against
// the selection's 8000 to 8002, or 100 against the entry's 1000 to 1060.
void cQelGameSelectControl::showDim(bool behindEntry) {
    qelShowStationScreen(mDim, mStation,
                         screen("st\\cmn\\sceneeff\\gui\\dim", behindEntry ? 50 : 30, behindEntry ? 100 : 7000));
}

void cQelGameSelectControl::openSelection(bool behindEntry) {
    setSelectionAreas(true);
    showDim(behindEntry);
    qelShowStationScreen(mBase, mStation, screen("st\\mini\\cmn\\select\\gui\\select_base", 30, 8000));
    for (u32 i = 0; i < kButtons; ++i) {
        if (uExtGUIButton* b = showButton(mGameButton[i], mStation,
                                          screen("st\\mini\\cmn\\select\\gui\\select_btn_game", 30, 8001), "insmlt")) {
            // The picture follows the kind, not the button index: button 0 has kind 4 and shows
            // sequence 10022.
            b->setItemSequenceInParts("setmlt", 10018 + static_cast<s32>(kKind[i]));
            b->setPosition(kButtonPos[i][0] + 128.0f, kButtonPos[i][1]);
            // Only a starting value, as update refreshes it in each frame of the open selection.
            if (kKind[i] == 8) b->setEnable(isPremiereButtonEnabled());
        }
    }
    showButton(mWidget[W_CLOSE], mStation, screen("st\\mini\\cmn\\select\\gui\\select_btn_close", 30, 8002), "insanm");
}

// Leaves the dim and the touch areas alone, because the entry screen may follow directly. Paths
// that return to Idle must clear both.
void cQelGameSelectControl::closeSelection() {
    qelKillUnit(mBase);
    for (UnitLink& b : mGameButton) qelKillUnit(b);
    qelKillUnit(mWidget[W_CLOSE]);
}

void cQelGameSelectControl::openEntry() {
    setEntryAreas(true);
    showDim(true);
    qelShowStationScreen(mWidget[W_ENTRY_BASE], mStation, screen("st\\mini\\cmn\\select\\gui\\ex_base", 50, 1000));
    qelShowStationScreen(mWidget[W_RULE], mStation, screen("st\\mini\\cmn\\gui\\ex_rule", 50, 1060));
    showButton(mWidget[W_BACK], mStation, screen("st\\mini\\cmn\\select\\gui\\ex_btn_back", 50, 1050), "insanm");
    qelShowStationScreen(mWidget[W_CURSOR], mStation, screen("st\\mini\\cmn\\select\\gui\\ex_cursor", 50, 1020));
    for (u32 i = 0; i < 5; ++i) {
        auto* c = new uExtGUICounter();
        if (!qelAttachStationUnit(mPrice[i], mStation, screen("st\\mini\\cmn\\select\\gui\\ex_num", 50, 1010), c))
            continue;
        // Row i shows the price of i + 1 entries, five times the seat's exchange value. A value of
        // 40 gives 200, which is drawn with three digits.
        const u32 price = mpSeat ? 5 * mpSeat->getExchangeValue(i + 1) : 0;
        c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5");
        c->setDigitStyle(price < 10 ? 1 : price < 100 ? 2 : price < 1000 ? 3 : price < 10000 ? 4 : 5);
        c->setValue(price);
        c->setPosition(128.0f, static_cast<f32>(40 * i));
        c->open();
    }
    showButton(mWidget[W_START], mStation, screen("st\\mini\\cmn\\select\\gui\\ex_btn_start", 50, 1040), "insanm");
    qelShowStationScreen(mWidget[W_ADD], mStation, screen("st\\mini\\cmn\\select\\gui\\ex_add", 50, 1030));
}

void cQelGameSelectControl::closeEntry() {
    // Depends on the order of eWidget: the range covers the entry screen's widgets and skips
    // W_CLOSE, which belongs to the selection. A new entry widget has to lie between these two
    // ends.
    for (u32 w = W_ENTRY_BASE; w <= W_CURSOR; ++w) qelKillUnit(mWidget[w]);
    for (UnitLink& p : mPrice) qelKillUnit(p);
    setEntryAreas(false);
}

void cQelGameSelectControl::closeAll() {
    qelKillUnit(mDim);
    closeSelection();
    closeEntry();
    qelKillUnit(mNotice);
}

void cQelGameSelectControl::end() { closeAll(); }

// Does nothing while suspended or without a seat. The entry count and the pending flag are read
// once here, so the whole step works on the same values.
void cQelGameSelectControl::update() {
    if (mSuspended || !mpSeat) return;
    const u32 count = mpSeat->getPremiereEntryCount();
    const bool pending = mpSeat->isPremiereEntryPending();
    auto toSelection = [&](bool clearAnnouncement) {
        openSelection(false);
        if (clearAnnouncement) mAnnouncementBlock = false;
        mPremiereChosen = false;
        mScreen = eScreen::Selection;
    };
    switch (mScreen) {
        case eScreen::Idle:
            // A pending entry is taken up before mEnabled is looked at, so the entry screen opens
            // even while the control is disabled.
            if (pending) {
                openEntry();
                mPremiereChosen = false;
                mScreen = eScreen::Entry;
                break;
            }
            if (!mEnabled) break;
            // Serves one slot at a time, lowest first. With kinds 4, 1, 1 slot 1 is chosen first,
            // and slot 2 gets its turn when Idle is reached again.
            for (u32 slot = 0; slot < 3; ++slot) {
                if (mpSeat->getUnitKind(slot) != 1) continue;
                mSlot = static_cast<s32>(slot);
                // The announcement block has to be cleared here, or the Selection step would close
                // the screen again in the next frame.
                toSelection(true);
                break;
            }
            break;
        case eScreen::Selection: {
            // mSlot is kept, so leaving the entry screen can return to the choice for the same
            // slot.
            if (pending) {
                closeSelection();
                openEntry();
                mPremiereChosen = false;
                mScreen = eScreen::Entry;
                break;
            }
            // The control was disabled or blocked while the player was choosing. The slot gets its
            // return kind first, since restoreSlotKind reads mSlot.
            if (!mEnabled || mAnnouncementBlock || mMainGameBlock) {
                closeSelection();
                qelKillUnit(mDim);
                setSelectionAreas(false);
                restoreSlotKind();
                mSlot = 3;
                mChoice = 0;
                mScreen = eScreen::Idle;
                break;
            }
            if (uExtGUIButton* b = gameSelectControlButtonOf(mGameButton[6])) b->setEnable(isPremiereButtonEnabled());
            // Runs one past the game buttons: areas 20 to 26 are the games and 27 is the close
            // button. The lowest touched area wins.
            for (u32 i = 0; i <= kButtons; ++i) {
                const u32 area = 20 + i;
                if (!isTouched(kRowSelection, area)) continue;
                // Moves on to the next area instead of stopping, so a touch on the disabled
                // premiere button does not hide a touch on close.
                if (i == 6 && !isPremiereButtonEnabled()) continue;
                press(i < kButtons ? mGameButton[i] : mWidget[W_CLOSE]);
                mChoice = i < kButtons ? static_cast<s32>(kKind[i]) : 0;
                if (i == 6) mPremiereChosen = true;
                playSe(i < kButtons ? 34 : 12);
                mScreen = eScreen::SelectionPressed;
                break;
            }
            break;
        }
        case eScreen::SelectionPressed:
            // The seat is not changed until the press has played out.
            if (!areButtonsDone()) break;
            if (mChoice == 0) {
                restoreSlotKind();
            } else if (mChoice >= 2 && mChoice <= 7 && mSlot >= 0 && mSlot <= 2) {
                mpSeat->setUnitKind(static_cast<u32>(mSlot), static_cast<u32>(mChoice));
            } else if (mChoice == 8) {
                // Without the pending flag the Entry step would close its screen in the next
                // frame. The slot's kind is not written yet; updateEntry sets it to 8 when the
                // player starts.
                mpSeat->setPremiereEntryPending(true);
                closeSelection();
                setSelectionAreas(false);
                openEntry();
                mScreen = eScreen::Entry;
                break;
            }
            closeSelection();
            qelKillUnit(mDim);
            setSelectionAreas(false);
            mSlot = 3;
            mChoice = 0;
            mScreen = eScreen::Idle;
            break;
        case eScreen::Entry: updateEntry(count, pending); break;
        case eScreen::EntryPressed:
            if (!buttonDone(mWidget[W_START]) || !buttonDone(mWidget[W_BACK])) break;
            // Cleared before the next screen is entered, because Idle and Selection both open the
            // entry screen while it is set.
            mpSeat->setPremiereEntryPending(false);
            closeEntry();
            if (mBackChosen) {
                openSelection(false);
                mPremiereChosen = false;
                mScreen = eScreen::Selection;
            } else {
                qelKillUnit(mDim);
                startPremiereNotice(static_cast<u32>(mEntries));
                mScreen = eScreen::PremiereNotice;
            }
            break;
        case eScreen::PremiereNotice:
            if (!isPremiereNoticeFinished()) break;
            qelKillUnit(mNotice);
            // A slot that still waits for its choice goes back to the selection. This happens when
            // the pending entry did not come from the premiere button, so the slot was not turned
            // into kind 8.
            if (mSlot < 0 || mSlot > 2 || mPremiereChosen) {
                toIdle();
            } else {
                toSelection(true);
            }
            break;
        default: break;
    }
}

// The entry screen of the premiere game: the rental of coins, or back.
void cQelGameSelectControl::updateEntry(u32 count, bool pending) {
    // Back, start and the markers follow the entry count in each frame, as the player can insert
    // entries while the screen is open.
    if (uExtGUIInstantDisp* back = qelDisplayOf(mWidget[W_BACK])) back->setDraw(isBackAllowed());
    if (uExtGUIButton* start = gameSelectControlButtonOf(mWidget[W_START]); start && start->getPhase() != 3)
        start->setEnable(count != 0);
    if (cUnit* add = mWidget[W_ADD].get()) add->setDraw(count < maxEntries());
    if (cUnit* cursor = mWidget[W_CURSOR].get()) {
        cursor->setDraw(count != 0);
        // The cursor sits on the row of the current count, clamped to the maximum: count 3 gives y
        // 80, the same as the third price row. With count 0 it is hidden.
        const u32 row = std::min(count, maxEntries());
        if (auto* d = cursor->as<uExtGUIInstantDisp>())
            d->setPosition(0.0f, row == 0 ? -40.0f : static_cast<f32>(40 * (row - 1)));
    }
    // Entries already inserted keep the screen open even when the control is disabled or blocked,
    // so that they can still be played.
    const bool open = (mEnabled && !mAnnouncementBlock) || count != 0;
    if (open && pending) {
        if (count != 0 && isTouched(kRowEntry, 72)) {
            // Takes no more than the maximum at once: with 7 inserted and a maximum of 5, five are
            // exchanged.
            const u32 n = std::min(count, maxEntries());
            const u32 medals = mpSeat->exchangeCoinsForPremiere(n);
            mEntries = static_cast<s32>(n);
            logRental(medals, n);
            // Only a premiere game chosen for a slot turns that slot into kind 8. An entry that
            // came from elsewhere leaves the slot's kind alone.
            if (mPremiereChosen && mSlot >= 0 && mSlot <= 2) mpSeat->setUnitKind(static_cast<u32>(mSlot), 8);
            press(mWidget[W_START]);
            playSe(34);
            mBackChosen = false;
            mScreen = eScreen::EntryPressed;
        } else if (isBackAllowed() && isTouched(kRowEntry, 73)) {
            press(mWidget[W_BACK]);
            mBackChosen = true;
            playSe(12);
            mScreen = eScreen::EntryPressed;
        }
    } else if (open) {
        // The pending flag was cleared elsewhere. Return to the selection if a slot is still
        // waiting, otherwise to Idle.
        closeEntry();
        if (mSlot >= 0 && mSlot <= 2) {
            openSelection(false);
            mPremiereChosen = false;
            mScreen = eScreen::Selection;
        } else {
            qelKillUnit(mDim);
            mPremiereChosen = false;
            toIdle();
        }
    } else {
        // Closed with nothing paid in: the pending flag is dropped so Idle does not reopen the
        // screen, and the slot's kind is restored while mSlot still names it.
        mpSeat->setPremiereEntryPending(false);
        closeEntry();
        qelKillUnit(mDim);
        restoreSlotKind();
        mSlot = 3;
        mChoice = 0;
        mScreen = eScreen::Idle;
    }
}
