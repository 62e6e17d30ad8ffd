/*
 * Shows one station's win result panel as a state machine stepped by update. start looks at the
 * seat for unit wins or a boss bet and goes to Build, or with neither straight to Shown. Build
 * places the parts but opens only the base; the following states open the rest in turn, on frame
 * counts and with sounds. close moves on to Reveal, which has the seat reveal the win, waits for
 * the count-up to reach zero and then takes the panel down. The amounts are read from the seat
 * once, in Build, and later steps use those kept values.
 */
#include "game/satellite/station/cQelGameControlTotalWin.h"

#include <algorithm>

#include "engine/app/sMain.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/screens/cQelViewControl.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"
#include "game/satellite/state/cQelSharedMemoryAccess.h"

VX_DTI_DEFINE(cQelGameControlTotalWin, VxObject, 0);

namespace {

constexpr u32 kGameControlTotalWinGroupsLeft = 0x160000;
constexpr u32 kGameControlTotalWinGroupsRight = 0x2a0000;

QelStationScreen part(const char* path, u32 priority) {
    return QelStationScreen{
        path, 10, priority, "insanm", 3, kGameControlTotalWinGroupsLeft, kGameControlTotalWinGroupsRight};
}

// Returns null when the unit could not be attached to the station, so callers test the result
// before they fill the part in. Only the vertical position varies.
uExtGUIInstantDisp* gameControlTotalWinPlace(UnitLink& link, s32 station, const QelStationScreen& s, s32 y) {
    auto* d = new uExtGUIInstantDisp();
    if (!qelAttachStationUnit(link, station, s, d)) return nullptr;
    d->setParts(s.mPart);
    d->setPosition(0.0f, static_cast<f32>(y));
    return d;
}

// Sets exactly six digit items, which is why callers cap the value at kMaxShown first.
void showNumber(uExtGUIInstantDisp* d, const char* const (&items)[6], u32 value) {
    if (!d) return;
    for (u32 k = 0; k < 6; ++k) d->setSubItemSequence(items[k], qelDigitSequence(value, k));
}

constexpr const char* kMedalDigits[6] = {"insnum_mdl_1", "insnum_mdl_2", "insnum_mdl_3",
                                         "insnum_mdl_4", "insnum_mdl_5", "insnum_mdl_6"};

// Kinds 2 to 7 give 10020 to 10025; a kind outside that range falls back to 10020, the same
// picture as kind 2.
s32 kindPicture(u32 kind) { return kind >= 2 && kind <= 7 ? 10018 + static_cast<s32>(kind) : 10020; }
// Sits one above kindPicture, so kinds 2 to 7 give 10021 to 10026 and 10020 is left for the kinds
// outside the range.
s32 markPicture(u32 kind) { return kind >= 2 && kind <= 7 ? 10019 + static_cast<s32>(kind) : 10020; }

}  // namespace

cQelGameControlTotalWin::cQelGameControlTotalWin(s32 station, cQelCockpitSatellite* cockpit)
    : mStation(station), mpCockpit(cockpit) {
    takeSeatSources(station);
}

cQelGameControlTotalWin::~cQelGameControlTotalWin() {
    removeParts();
    qelKillUnit(mBase);
}

// Without a view control the unit number is its position, which makes columnOrder return the plain
// order 0, 1, 2.
s32 cQelGameControlTotalWin::viewPositionOf(u32 unit) const {
    cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance();
    cQelViewControl* view = system ? system->getViewControl() : nullptr;
    return view ? view->getMiniViewRole(static_cast<u32>(mStation), unit) : static_cast<s32>(unit);
}

void cQelGameControlTotalWin::playSe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(mStation), number);
}

void cQelGameControlTotalWin::setTouchArea(bool on) {
    if (sQelGesture* g = sQelGesture::getInstance()) g->setAreaRow15(static_cast<u32>(mStation), on);
}

void cQelGameControlTotalWin::recordInspection(u32 winsLess1) {
    cQelSatelliteFlowServices* system = cQelSatelliteFlowServices::getInstance();
    cQelSharedMemoryAccess* access = system ? system->getSharedMemoryAccess() : nullptr;
    cQelRecordGroup* group = access ? access->getSharedMemoryInspection() : nullptr;
    if (auto* inspection = group ? group->as<cQelSharedMemoryInspection>() : nullptr)
        inspection->countSimultaneousBet(static_cast<u32>(mStation), winsLess1);
}

bool cQelGameControlTotalWin::isPaused() const {
    const sMain* main = sMain::getInstance();
    return main && main->isFramePaused();
}

// Turns positions by unit into units by position: p0 and p1 are where units 0 and 1 sit, and u
// receives the units at main, upper and lower. Unit 2 needs no argument, as it holds the position
// left over. With p0 = 1 and p1 = 2, unit 2 must be in the main view, so u becomes 2, 0, 1.
void cQelGameControlTotalWin::columnOrder(s32 p0, s32 p1, s32 (&u)[3]) {
    auto set = [&](s32 a, s32 b, s32 c) { u[0] = a, u[1] = b, u[2] = c; };
    if (p0 == 0)
        p1 != 1 ? set(0, 2, 1) : set(0, 1, 2);
    else if (p0 == 1)
        p1 != 0 ? set(2, 0, 1) : set(1, 0, 2);
    else
        p1 != 1 ? set(1, 2, 0) : set(2, 1, 0);
}

void cQelGameControlTotalWin::start() {
    mParticipated = false;
    // Without a seat the loop does not run and the station counts as not taking part.
    for (u32 i = 0; mpSeat && i < 3; ++i) mParticipated = mParticipated || mpSeat->getUnitWinFlag(i) != 0;
    if (mpSeat && mpSeat->getBossBetFlag() != 0) mParticipated = true;
    mState = mParticipated ? num(eState::Build) : num(eState::Shown);
}

// Can cut the opening short, since it sets the state whatever step is running. A station that took
// no part had nothing built, so it skips the reveal and the closing steps.
void cQelGameControlTotalWin::close() { mState = mParticipated ? num(eState::Reveal) : num(eState::Hidden); }

void cQelGameControlTotalWin::openPart(UnitLink& link) {
    if (uExtGUIInstantDisp* d = qelDisplayOf(link)) d->open();
}

void cQelGameControlTotalWin::build() {
    if (uExtGUIInstantDisp* base =
            gameControlTotalWinPlace(mBase, mStation, part("st\\mini\\cmn\\gui\\result_base", 7100), 0))
        base->open();
    mOffset = 0;
    mDiceTotal = 0;
    mAnyMark = false;
    s32 order[3];
    // Rows follow the places of the views on the screen rather than the unit numbers, so a swap
    // made before Build changes the order of the rows.
    columnOrder(viewPositionOf(0), viewPositionOf(1), order);
    for (u32 r = 0; r < 3; ++r) {
        const u32 unit = static_cast<u32>(order[r]);
        // A value of -1 marks a row without a win; nextAfter skips such rows.
        mColumnUnit[r] = -1;
        if (!mpSeat || mpSeat->getUnitWinFlag(unit) == 0) continue;
        mColumnUnit[r] = static_cast<s32>(unit);
        const u32 win = std::min(mpSeat->getUnitWin(unit), kMaxShown);
        const u32 dice = mpSeat->getUnitDice(unit);
        // Only units with a win add their dice to the total shown.
        mDiceTotal += dice;
        mColumnValue[r] = win;
        mMultiplier[r] = 0;  // the seat keeps no multiplier kind of a unit's win
        uExtGUIInstantDisp* c = gameControlTotalWinPlace(
            mColumn[r], mStation, part("st\\mini\\cmn\\gui\\result_column_mini", 7101 + r), mOffset);
        if (c) {
            c->setParts("insmlt");
            c->showParts(kindPicture(mpSeat->getSlotGameKind(unit)));
            showNumber(c, kMedalDigits, win);
            c->setSubItemSequence("insnum_dice_1", 10000 + static_cast<s32>(dice % 10));
        }
        if (mMultiplier[r] != 0) {
            mAnyMark = true;
            if (uExtGUIInstantDisp* m = gameControlTotalWinPlace(
                    mMark[r], mStation, part("st\\mini\\cmn\\gui\\result_win_x", 7110 + r), mOffset)) {
                m->setParts("insmlt");
                m->setSubItemSequence("setmlt", markPicture(mMultiplier[r]));
            }
        }
        // The offset grows only for rows that are shown, so no gap is left. With wins in rows 0
        // and 2 the columns stand at 0 and 64, and the boss column follows at 128.
        mOffset += 64;
    }
    mBossColumnShown = mpSeat && mpSeat->getBossBetFlag() != 0;
    if (mBossColumnShown) {
        uExtGUIInstantDisp* b = gameControlTotalWinPlace(mBossColumn, mStation,
                                                         part("st\\mini\\cmn\\gui\\result_column_dr", 7104), mOffset);
        showNumber(b, kMedalDigits, std::min(mpSeat->getBossBetWin(), kMaxShown));
    }
    // The total is the seat's reveal amount, not a sum of the columns. It is kept because
    // TotalSound picks its sound from it after the total has opened.
    mTotalShown = mpSeat ? std::min(mpSeat->getMinigameReveal(), kMaxShown) : 0;
    if (uExtGUIInstantDisp* t =
            gameControlTotalWinPlace(mTotal, mStation, part("st\\mini\\cmn\\gui\\result_total", 7105), 0)) {
        showNumber(t, kMedalDigits, mTotalShown);
        // Only the last two digits of the dice total are shown: 27 gives 10007 here and 10002 for
        // the tens.
        t->setSubItemSequence("insnum_dice_1", 10000 + static_cast<s32>(mDiceTotal % 10));
        t->setSubItemSequence("insnum_dice_2", 10000 + static_cast<s32>(mDiceTotal / 10 % 10));
    }
}

// Leaves the base alone, because it must stay until its closing has finished; WaitClosed or the
// destructor removes it.
void cQelGameControlTotalWin::removeParts() {
    qelKillUnit(mTotal);
    for (UnitLink& c : mColumn) qelKillUnit(c);
    qelKillUnit(mBossColumn);
    for (UnitLink& m : mMark) qelKillUnit(m);
}

// Finds the next step that has something to show. The state minus Column1 is the row index, so the
// three column states must be consecutive and no state before WaitBaseOpen may be passed in. With
// rows 0 and 2 filled and no boss column, the steps run Column1, Column3, then Marks or Total.
s32 cQelGameControlTotalWin::nextAfter(s32 from) const {
    for (s32 s = from + 1; s <= num(eState::Column3); ++s)
        if (mColumnUnit[s - num(eState::Column1)] >= 0) return s;
    if (from < num(eState::BossColumn) && mBossColumnShown) return num(eState::BossColumn);
    return mAnyMark ? num(eState::Marks) : num(eState::Total);
}

void cQelGameControlTotalWin::update() {
    // Returning before the switch also freezes the frame counts, so a pause does not shorten a
    // wait.
    if (isPaused()) return;
    // Counts updates in the shared mFrame and clears it when the wait is over, so the next state
    // starts from zero. With n = 16, fifteen updates do nothing and the sixteenth acts.
    auto waitFrames = [&](u32 n) {
        if (++mFrame < n) return false;
        mFrame = 0;
        return true;
    };
    switch (static_cast<eState>(mState)) {
        case eState::Build:
            build();
            mWinsShown = 0;
            setTouchArea(true);
            // A close in the middle of a wait leaves a partial count behind, which would shorten
            // the first wait of the next showing.
            mFrame = 0;
            mState = num(eState::WaitBaseOpen);
            break;
        case eState::WaitBaseOpen:
            // A base that could not be placed does not hold up the sequence.
            if (uExtGUIInstantDisp* base = qelDisplayOf(mBase); base && !base->isOpen()) break;
            playSe(25);
            mState = nextAfter(num(eState::WaitBaseOpen));
            break;
        case eState::Column1:
        case eState::Column2:
        case eState::Column3:
            if (!waitFrames(16)) break;
            openPart(mColumn[mState - num(eState::Column1)]);
            playSe(110);
            // Counts unit columns only; the boss column does not add to it.
            ++mWinsShown;
            mState = nextAfter(mState);
            break;
        case eState::BossColumn:
            if (!waitFrames(16)) break;
            openPart(mBossColumn);
            playSe(110);
            mState = nextAfter(num(eState::BossColumn));
            break;
        case eState::Marks:
            if (!waitFrames(21)) break;
            for (UnitLink& m : mMark) openPart(m);
            playSe(28);
            mState = num(eState::MarkValues);
            break;
        case eState::MarkValues:
            if (!waitFrames(16)) break;
            for (u32 r = 0; r < 3; ++r)
                if (mMark[r].get()) showNumber(qelDisplayOf(mColumn[r]), kMedalDigits, mColumnValue[r]);
            mState = num(eState::Total);
            break;
        case eState::Total:
            if (!waitFrames(26)) break;
            openPart(mTotal);
            playSe(77);
            // The record takes the number of winning units less one, so three columns give 2. The
            // test keeps zero from wrapping below zero and means that a boss bet alone records
            // nothing.
            if (mWinsShown != 0) recordInspection(mWinsShown - 1);
            mState = num(eState::TotalSound);
            break;
        case eState::TotalSound:
            if (!waitFrames(36)) break;
            playSe(totalSound(mTotalShown));
            mState = num(eState::Shown);
            break;
        case eState::Reveal:
            if (mpSeat && mpSeat->getMinigameReveal() != 0) mpSeat->revealMinigameWin();
            mState = num(eState::WaitCountUp);
            break;
        case eState::WaitCountUp:
            // The panel stays up until the seat has no count-up amount left, so the player still
            // sees the result while the win is counted.
            if (mpSeat && mpSeat->getRevealAmount(cQelDataSatellite::REVEAL_COUNTUP) != 0) break;
            if (uExtGUIInstantDisp* base = qelDisplayOf(mBase)) base->close();
            removeParts();
            mState = num(eState::WaitClosed);
            break;
        case eState::WaitClosed:
            if (uExtGUIInstantDisp* base = qelDisplayOf(mBase); base && !base->isClosed()) break;
            // The base goes only after it reports closed, and the touch area set in Build is held
            // until then.
            qelKillUnit(mBase);
            setTouchArea(false);
            mState = num(eState::Hidden);
            break;
        default: break;
    }
}
