/*
 * Shows numbers on the center display as counter units and keeps them matched to the link data.
 * Opening a set first kills the units its links still hold, then creates new ones and stores them
 * in the links. Closing only starts each counter's own close; update() later sees that it has
 * finished and kills the unit, so update() has to keep running after a close. The kill path skips
 * the closing and empties the links at once.
 */
#include "game/center/stage/cQelCenterRoundPanel.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/stage/uQelCenterMainBetTime.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/uExtGUICounter.h"

namespace {

constexpr u32 kRoundPanelPriority = 1000;
constexpr u32 kRoundPanelLayer = 20;
constexpr s32 kFirstStationLook = 10020;

uExtGUISimpleCounter* roundCounterOf(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? u->as<uExtGUISimpleCounter>() : nullptr;
}

// A number display of the layout in the middle of the screen, turned, on
// the display line; null when the layout or the unit system is missing.
uExtGUISimpleCounter* openRoundCounter(const char* path, f32 angle, s32 look, u32 digits, u32 value, u32 views,
                                       u64 groups) {
    sUnit* units = sUnit::getInstance();
    rGUI* layout = units ? qelCenterUnits::findLayout(path) : nullptr;
    if (!layout) return nullptr;
    auto* d = new uExtGUISimpleCounter();
    d->setResource(layout);
    layout->release();
    d->setPriority(kRoundPanelPriority);
    d->setScreenLayer(kRoundPanelLayer);
    d->setDrawView(views);
    d->setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
    d->setParts("insanm");
    d->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", digits > 3 ? "insnum_4" : nullptr,
                      digits > 4 ? "insnum_5" : nullptr);
    d->setDigitCount(static_cast<s32>(digits));
    d->setValue(value);
    qelCenterUnits::turnObject(d, "Null_rot", angle);
    // A counter that was not added has no other owner and is deleted here; once added it is ended
    // by kill() through its link.
    if (!units->addUnit(qelCenterUnits::kLineDisplay, d, groups)) {
        delete d;
        return nullptr;
    }
    d->open();
    // The station's name: its part plays the station's look.
    if (look >= 0) d->setPartSequenceByName("setmlt", look);
    return d;
}

// Leaves the link set, since update() needs it to find the counter once it has closed.
void closeRoundUnit(UnitLink& link) {
    if (uExtGUISimpleCounter* d = roundCounterOf(link)) {
        if (!d->isClosed()) d->close();
    }
}

void dropRoundUnit(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

u32 roundGameNumberOf(const cQelDataCenter* data) {
    return data && data->getCommon() ? data->getCommon()[cQelCenterRoundPanel::kGameCounterByte] : 0;
}

}  // namespace

// Missing data or a station past the last gives 0. The cap matches the five digits openBets() asks
// for: a boss bet of 40000 and three unit bets of 25000 make 115000 and show as 99999.
u32 cQelCenterRoundPanel::betOf(const cQelDataCenter* data, u32 station) {
    if (!data || station >= kStations) return 0;
    u32 bet = data->getBossBet(station);
    for (u32 i = 0; i < 3; ++i) bet += data->getUnitBet(station, i);
    // Five digits at most.
    return bet > 99999 ? 99999 : bet;
}

f32 cQelCenterRoundPanel::angleOf(u32 station) { return uQelCenterMainBetTime::angleOf(static_cast<s32>(station)); }

void cQelCenterRoundPanel::openGame(const cQelDataCenter* data, u32 views, u64 groups) {
    static constexpr f32 kTurn[2] = {90.0f, 270.0f};
    for (u32 i = 0; i < 2; ++i) {
        dropRoundUnit(mGame[i]);
        mGame[i] = openRoundCounter(kGameLayout, kTurn[i], -1, 3, roundGameNumberOf(data), views, groups);
    }
}

void cQelCenterRoundPanel::closeGame() {
    for (UnitLink& l : mGame) closeRoundUnit(l);
}

void cQelCenterRoundPanel::openBets(const cQelDataCenter* data, u32 views, u64 groups) {
    for (u32 s = 0; s < kStations; ++s) {
        // The old tag goes before the presence test, so a station that has left does not keep one
        // from an earlier opening.
        dropRoundUnit(mBet[s]);
        if (!data || !data->isPresent(s)) continue;
        mBet[s] = openRoundCounter(kBetLayout, angleOf(s), kFirstStationLook + static_cast<s32>(s), 5, betOf(data, s),
                                   views, groups);
    }
}

void cQelCenterRoundPanel::closeBets() {
    for (UnitLink& l : mBet) closeRoundUnit(l);
}

void cQelCenterRoundPanel::update(const cQelDataCenter* data) {
    for (UnitLink& l : mGame) {
        uExtGUISimpleCounter* d = roundCounterOf(l);
        if (d && d->isClosed())
            dropRoundUnit(l);
        else if (d)
            d->setValue(roundGameNumberOf(data));
    }
    // Presence is not looked at again here: the tags stay those chosen in openBets(), and only
    // their numbers change.
    for (u32 s = 0; s < kStations; ++s) {
        uExtGUISimpleCounter* d = roundCounterOf(mBet[s]);
        if (d && d->isClosed())
            dropRoundUnit(mBet[s]);
        else if (d)
            d->setValue(betOf(data, s));
    }
}

void cQelCenterRoundPanel::kill() {
    for (UnitLink& l : mGame) dropRoundUnit(l);
    for (UnitLink& l : mBet) dropRoundUnit(l);
}
