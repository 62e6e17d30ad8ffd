/*
 * Runs the closing countdown of up to two stations. update() steps each station's cSate once a
 * frame: step() first copies the closing settings from the common data, then fixes the start of
 * the business day and the closing offset, and from then on check() turns the wall clock into a
 * state. Only a change of state reaches show(), which replaces whatever display is up. Closed is
 * the last state, and a station in it has its medal block set every frame. Nothing is stepped
 * before enable(), and without common data the states wait unread.
 */
#include "game/satellite/system/sQelClosingSystem.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/mechanics/sQelSerial.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "platform/time/LocalClock.h"

VX_DTI_DEFINE(sQelClosingSystem, cSystem, 0);
VX_DTI_DEFINE(sQelClosingSystem::cSate, VxObject, 0);

sQelClosingSystem* sQelClosingSystem::sInstance = nullptr;

namespace qel_closing {

constexpr u32 kScreenLayer = 50;
constexpr u32 kCountdownPriority = 8200;
constexpr u32 kClosedPriority = 8201;
constexpr u32 kMoveLine = 3;
// Unit groups a display joins: both masks hold bit 17, the even station adds bits 18 and 20, the
// odd one bits 19 and 21.
constexpr u64 kGroupsEven = 0x160000;
constexpr u64 kGroupsOdd = 0x2A0000;

// Gives the unit the layout and the station's view, layer and priority, and
// adds it to the move line; false (the unit deleted) without a unit system.
bool attach(UnitLink& link, uExtGUI* unit, const char* path, s32 station, u32 priority) {
    rGUI* layout = uExtGUI::loadGuiResource(path);  // a layout not loaded ends the program
    unit->setResource(layout);
    layout->release();
    unit->setDrawView(qelStationDrawView(station));
    unit->setScreenLayer(kScreenLayer);
    unit->setPriority(priority);
    sUnit* units = sUnit::getInstance();
    // On a refusal the unit is deleted here and link stays as it was, so the caller must not touch
    // the unit after false.
    if (!units || !units->addUnit(kMoveLine, unit, (station & 1) ? kGroupsOdd : kGroupsEven)) {
        delete unit;
        return false;
    }
    link = unit;
    return true;
}

}  // namespace qel_closing

// ---- One station ----

sQelClosingSystem::cSate::~cSate() { killDisplays(); }

s64 sQelClosingSystem::cSate::dayStart(s64 t) {
    // 03:00 at UTC+9 is 18:00 UTC, six hours before UTC midnight, so adding 21600 makes the
    // business day start on a multiple of 86400. At t = 64800 the result is 86400 and elapsed()
    // gives 0; the correction below rounds down for times before 1970.
    const s64 shifted = t + 21600;
    s64 days = shifted / 86400;
    if (shifted < 0 && shifted % 86400 != 0) --days;
    return days * 86400;
}

s64 sQelClosingSystem::cSate::closingOffset(u32 hour, u32 minute) {
    // 23:00 gives 82800 - 10800 = 72000; 02:00 gives 7200 + 86400 - 10800 = 82800; 03:00 itself
    // gives 86400, the end of the day rather than its start.
    s64 c = static_cast<s64>(hour) * 3600 + static_cast<s64>(minute) * 60;
    if (c <= 10800) c += 86400;  // up to 03:00 belongs to the following day
    return c - 10800;
}

u8 sQelClosingSystem::cSate::stateOf(s64 r) {
    if (r <= 0) return kStateClosed;
    // Rounded up to whole minutes: 600 and 541 seconds give state 7 (ten minutes), 540 gives 8,
    // and 60 down to 1 give 16 (one minute).
    if (r <= 600) return static_cast<u8>(kStateTenMinutes + 9 - (r - 1) / 60);  // 10 minutes down to 1
    if (r <= 900) return kStateFifteen;
    if (r <= 1800) return kStateThirty;
    if (r <= 2700) return kStateFortyFive;
    if (r <= 3600) return kStateSixty;
    return kStateEarly;
}

u32 sQelClosingSystem::cSate::shownMinutes(u8 state, s32 first) {
    if (state >= kStateTenMinutes && state < kStateClosed) return kStateTenMinutes + 10u - state;
    struct Announcement {
        u8 state;
        s32 minutes;
    };
    static constexpr Announcement kFirstAnnouncements[] = {
        {kStateSixty, 60}, {kStateFortyFive, 45}, {kStateThirty, 30}, {kStateFifteen, 15}};
    // With first at 30, the 60 and 45 minute states give 0 and show nothing, while the 30 and 15
    // minute ones show.
    for (const Announcement& a : kFirstAnnouncements)
        if (a.state == state) return first >= a.minutes ? static_cast<u32>(a.minutes) : 0u;
    return 0;
}

void sQelClosingSystem::cSate::killDisplays() {
    if (cUnit* u = mCountdown.get()) u->kill();
    if (cUnit* u = mClosed.get()) u->kill();
    mCountdown = nullptr;
    mClosed = nullptr;
}

void sQelClosingSystem::cSate::step(const cQelDataCommonSatellite* common) {
    if (mState >= kStateClosed) return;
    if (mState == kStateUnread) {
        if (!common) return;
        mClosingOn = common->getClosingOn() != 0;
        mClosingHour = common->getClosingHour();
        mClosingMinute = common->getClosingMinute();
        mFirst = common->getClosingValue();
        mState = kStateRead;
        return;
    }
    if (mState == kStateRead) {
        // With closing off the station stays in this state, as the settings are not read again.
        if (!mClosingOn) return;
        // The day start is taken once, so the elapsed time runs on past 03:00 and a closing offset
        // of 86400 can still be reached.
        mDayStart = dayStart(platform::wallClockSeconds());
        mClosingOffset = closingOffset(static_cast<u32>(mClosingHour), static_cast<u32>(mClosingMinute));
        mClosingMinutes = static_cast<u32>(mClosingOffset / 60);
        check();
        return;
    }
    if (mState >= kStateSixty && mState <= kStateFifteen && mFrames < kShownFrames) {
        if (++mFrames == kShownFrames) killDisplays();
    }
    check();
}

void sQelClosingSystem::cSate::check() {
    mElapsed = elapsed(platform::wallClockSeconds(), mDayStart);
    u8 next;
    // A start after the closing time lands here on the first check: closing at 23:00 and started
    // at 23:30, 73800 >= 72000 closes at once.
    if (mElapsed >= mClosingOffset) {
        next = kStateClosed;
        mElapsedMinutes = mElapsedSeconds = mMinutesLeft = 0;
    } else {
        const s64 r = mClosingOffset - mElapsed;
        next = stateOf(r);
        mElapsedMinutes = static_cast<u32>(mElapsed / 60);
        mElapsedSeconds = static_cast<u32>(mElapsed % 60);
        mMinutesLeft = static_cast<u32>((r + 59) / 60);
    }
    if (next == mState) return;
    mState = next;
    mFrames = 0;
    show();
}

void sQelClosingSystem::cSate::show() {
    killDisplays();
    if (mState == kStateClosed) {
        // The layout's panel shows only as a part the display plays.
        auto* closed = new uExtGUIInstantDisp();
        if (!qel_closing::attach(mClosed, closed, kClosedLayout, mStation, qel_closing::kClosedPriority)) return;
        closed->setParts("insanm");
        closed->open();
        return;
    }
    const u32 minutes = shownMinutes(mState, mFirst);
    if (minutes == 0) return;
    const s32 digits = minutes >= 10 ? 2 : 1;
    auto* counter = new uExtGUICounter();
    if (!qel_closing::attach(mCountdown, counter, kCountdownLayout, mStation, qel_closing::kCountdownPriority)) return;
    counter->setParts("insmlt");
    counter->setNumberParts("setnum", "insnum_1", "insnum_2");
    counter->setValue(minutes);
    counter->setDigitStyle(digits);
    counter->setPartSequenceByName("insmlt", 10019 + digits);
    counter->open();
}

// ---- The system ----

sQelClosingSystem::sQelClosingSystem() { sInstance = this; }

sQelClosingSystem::~sQelClosingSystem() {
    delete mpSate[0];
    delete mpSate[1];
    if (sInstance == this) sInstance = nullptr;
}

void sQelClosingSystem::setupStations(u32 stationA, u32 stationB) {
    const u32 stations[2] = {stationA, stationB};
    for (u32 i = 0; i < 2; ++i) {
        // A slot already filled keeps its station, so a later call fills only empty slots.
        if (mpSate[i] || stations[i] > 5) continue;
        mStation[i] = static_cast<s32>(stations[i]);
        mpSate[i] = new cSate(mStation[i]);
    }
}

bool sQelClosingSystem::isStationClosed(s32 station) const {
    for (const cSate* s : mpSate)
        if (s && s->getStation() == station) return s->isClosed();
    return false;
}

void sQelClosingSystem::update() {
    if (!mEnabled) return;
    sQelSerial* serial = sQelSerial::getInstance();
    sQelSatelliteMechaInterface* mecha = serial ? serial->getMechaInterface() : nullptr;
    for (cSate* s : mpSate) {
        if (!s) continue;
        s->step(mpCommon);
        // Closed: medals in are refused; what the seat holds stays.
        if (mecha && s->isClosed()) mecha->setMedalGameBlock(static_cast<u32>(s->getStation()) & 1u, true);
    }
}
