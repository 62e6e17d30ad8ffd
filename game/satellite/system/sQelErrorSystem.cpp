/*
 * Collects each seat's errors from the station word, the common block, the mechanics and the
 * seat's own link into one list, and picks the one to show. Each frame cSate::update() takes in
 * the sources, rebuilds the screen when the choice changes, drives alarm and cancel, and writes
 * flags back to the seat data; notifyListener() then holds or releases the game from the values
 * update() has just stored, so it must run second. The live systems are reached through cPorts,
 * which setPorts() can replace. Seat data is used only after enableLink(), and no error is chosen
 * for the screen before showScreen() or showScreenAll().
 */
#include "game/satellite/system/sQelErrorSystem.h"

#include <cstdio>

#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelSatelliteErrorData.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/common/sQelGesture.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/screens/uQelGuiError.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"
#include "game/satellite/state/cQelSharedMemoryAccess.h"
#include "game/satellite/station/cQelGameControlSatellite.h"
#include "platform/time/LocalClock.h"

VX_DTI_DEFINE(sQelErrorSystem, cSystem, 0);
VX_DTI_DEFINE_NAMED(sQelErrorSystem::cSate, "sQelErrorSystem::cSate", VxObject, 0);

sQelErrorSystem* sQelErrorSystem::sInstance = nullptr;

namespace {

// Link flags of the station block the error rules read and write.
constexpr u32 kFlagShown = 2;
constexpr u32 kFlagTestMode = 4;
constexpr u32 kFlagAdjust = 8;
constexpr u32 kFlagAttendant = 64;

constexpr s32 kRowClockBattery = 64;
constexpr s32 kRowClockReset = 65;
constexpr s32 kRowMaintenanceReset = 66;

sQelErrorSystem::cPorts sDefaultPorts;

sQelSatelliteMechaInterface* mecha() { return sQelSatelliteMechaInterface::getInstance(); }

u32 rowOf(s32 index) { return index > 0 ? static_cast<u32>(index) : 0u; }

// Indices of the record groups on the link's shared memory.
constexpr u32 kGroupErrorLog = 2;
constexpr u32 kGroupCenterMechanics = 10;
// The move line of the error screens.
constexpr u32 kScreenMoveLine = 13;

// The screens shown on each seat (odd and even station): links that the
// unit system clears when their unit dies.
struct SeatScreens {
    UnitLink mError;
    UnitLink mNotice;
};
SeatScreens& screens(u32 station) {
    // The links are found by parity, so stations 0, 2 and 4 share one slot and 1, 3 and 5 the
    // other: the two stations of a PC must be one even and one odd.
    static SeatScreens seats[2];
    return seats[station & 1];
}

// Adds a screen to its move line in the seat's unit group; a unit that
// cannot join is deleted and nothing is shown.
cUnit* join(cUnit* unit, u32 groupBit) {
    sUnit* units = sUnit::getInstance();
    // The bit is checked before the shift, as shifting a 64-bit value by 64 or more is undefined.
    if (units && groupBit < 64 && units->addUnit(kScreenMoveLine, unit, 1ull << groupBit)) return unit;
    delete unit;
    return nullptr;
}

}  // namespace

// ---- Default ports: the live systems ----

cQelDataSatellite* sQelErrorSystem::cPorts::getSeatData(u32 station) {
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    return flow ? flow->getDataSatellite(station) : nullptr;
}

cQelDataCommonSatellite* sQelErrorSystem::cPorts::getCommonData() {
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    return flow ? flow->getDataCommon() : nullptr;
}

bool sQelErrorSystem::cPorts::hasMechanics() { return mecha() != nullptr; }
s32 sQelErrorSystem::cPorts::getHopperErrorNumber(u32 station) {
    return mecha() ? mecha()->getHopperErrorNumber(station & 1) : 0;
}
bool sQelErrorSystem::cPorts::isMedalErrorActive(u32 station) {
    return mecha() && mecha()->isMedalErrorActive(station & 1);
}
s32 sQelErrorSystem::cPorts::getCoinErrorNumber(u32 station) {
    return mecha() ? mecha()->getCoinErrorNumber(station & 1) : 0;
}
s32 sQelErrorSystem::cPorts::getComErrorNumber(u32 station) {
    return mecha() ? mecha()->getComErrorNumber(station & 1) : 0;
}
s32 sQelErrorSystem::cPorts::getLampErrorNumber(u32 station) {
    return mecha() ? mecha()->getLampErrorNumber(station & 1) : 0;
}
bool sQelErrorSystem::cPorts::getDoorSwitch(u32 station) { return mecha() && mecha()->isDoorSwitchOn(station & 1); }
bool sQelErrorSystem::cPorts::getAdjustSwitch(u32 station) {
    return mecha() && mecha()->isSatelliteSwitchOn(station & 1);
}
bool sQelErrorSystem::cPorts::isCancelPressed(u32 station) { return mecha() && mecha()->isCancelPressed(station & 1); }
void sQelErrorSystem::cPorts::clearHopperError(u32 station) {
    if (mecha()) mecha()->clearHopperError(station & 1);
}
void sQelErrorSystem::cPorts::clearMedalError(u32 station) {
    if (mecha()) mecha()->clearMedalError(station & 1);
}
void sQelErrorSystem::cPorts::clearCoinError(u32 station) {
    if (mecha()) mecha()->clearCoinError(station & 1);
}
void sQelErrorSystem::cPorts::setError(u32 station, bool on) {
    if (mecha()) mecha()->setError(station & 1, on);
}
void sQelErrorSystem::cPorts::setDoor(u32 station, bool on) {
    if (mecha()) mecha()->setDoor(station & 1, on);
}
void sQelErrorSystem::cPorts::setAdjusting(u32 station, bool on) {
    if (mecha()) mecha()->setAdjusting(station & 1, on);
}
cQelNetworkSharedMemory* sQelErrorSystem::cPorts::getLinkMemory() {
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    cQelSharedMemoryAccess* access = flow ? flow->getSharedMemoryAccess() : nullptr;
    return access ? access->getMemory() : nullptr;
}
s32 sQelErrorSystem::cPorts::getCenterMechanicsRightHolder() {
    // -1 stands for no holder; it is also the answer while the link memory or its group is not
    // there, so notifyListener() takes no hold for the right then.
    cQelNetworkSharedMemory* memory = getLinkMemory();
    auto* group =
        memory ? dynamic_cast<cQelSharedMemoryCenterMechanics*>(memory->getGroup(kGroupCenterMechanics)) : nullptr;
    return group ? group->getHolder() : -1;
}
void sQelErrorSystem::cPorts::addErrorLog(u32 station, s32 index) {
    // The log keeps the row of the error table; before the link's groups
    // exist there is nowhere to log.
    cQelNetworkSharedMemory* memory = getLinkMemory();
    auto* log = memory ? dynamic_cast<cQelSharedMemoryErrorLog*>(memory->getGroup(kGroupErrorLog)) : nullptr;
    if (log && index > 0 && index <= 0xffff)
        log->addErrorLog(station, static_cast<u16>(index), platform::wallClockSeconds());
}
void sQelErrorSystem::cPorts::createErrorScreen(const cScreenDesc& desc) {
    if (desc.mCode != 0) {
        std::printf("error screen: ST%u: %u %s\n", desc.mStation + 1, static_cast<unsigned>(desc.mCode),
                    desc.mpText ? desc.mpText : "");
        std::fflush(stdout);
    }
    auto* screen = new uQelGuiError();
    uQelGuiError::Setup s;
    s.mLayerMask = desc.mDrawView;
    s.mStation = static_cast<s32>(desc.mStation);
    s.mDoor = desc.mDoor ? 1 : 0;
    s.mAdjust = desc.mAdjust ? 1 : 0;
    s.mKind = desc.mKind;
    s.mMessage = desc.mMessage;
    s.mCode = static_cast<s32>(desc.mCode);
    s.mpText = desc.mpText;
    s.mCount = static_cast<s32>(desc.mCount);
    s.mTextNumber = desc.mTextNumber;
    s.mPhoto = desc.mPhoto;
    screen->setup(s);
    screens(desc.mStation).mError = join(screen, desc.mGroupBit);
}
void sQelErrorSystem::cPorts::createNoticeDialog(u32 station, u32 drawView, u32 groupBit, const char* text, u32 code) {
    auto* dialog = new uQelGuiNoticeDialog();
    uQelGuiNoticeDialog::Setup s;
    s.mLayerMask = drawView;
    s.mStation = static_cast<s32>(station);
    s.mpText = text;
    s.mCode = code;
    dialog->setup(s);
    screens(station).mNotice = join(dialog, groupBit);
}
void sQelErrorSystem::cPorts::killScreens(u32 station) {
    SeatScreens& seat = screens(station);
    // Each link is emptied at once rather than when its unit is gone, so that hasErrorScreen() and
    // hasNoticeDialog() answer false right after this call and refreshScreen() can put up a new
    // screen in the same frame.
    for (UnitLink* link : {&seat.mError, &seat.mNotice}) {
        if (cUnit* unit = link->get()) unit->kill();
        link->set(nullptr);
    }
}
bool sQelErrorSystem::cPorts::hasErrorScreen(u32 station) { return screens(station).mError.get() != nullptr; }
bool sQelErrorSystem::cPorts::hasNoticeDialog(u32 station) { return screens(station).mNotice.get() != nullptr; }
void sQelErrorSystem::cPorts::setErrorScreenCount(u32 station, u32 count) {
    // The cast holds because createErrorScreen() is the one place that fills mError, with a
    // uQelGuiError.
    if (auto* screen = static_cast<uQelGuiError*>(screens(station).mError.get())) screen->setCount(count);
}
void sQelErrorSystem::cPorts::setAreaRow2(u32 station, bool on) {
    if (sQelGesture* gesture = sQelGesture::getInstance()) gesture->setAreaRow2(station, on);
}
void sQelErrorSystem::cPorts::requestAlarm(u32 station) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance()) sound->requestSatelliteSe(station, kAlarmSe);
}
void sQelErrorSystem::cPorts::stopSeatSounds(u32 station) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance()) sound->stopSeatSounds(station);
}

// ---- Log filter ----

void sQelErrorSystem::cOutLog::add(sQelErrorSystem& system, s32 index) {
    // The filter sees the row first, whether or not the log has started; testing mEnabled before
    // it would keep rows raised before startLog() from the filter.
    if (mFilter.add(index) && mEnabled && mStation >= 0) system.ports().addErrorLog(static_cast<u32>(mStation), index);
}

// Starts the log once; later calls change nothing. The filter is restarted with a test that leaves
// out the center's rows and a callback that writes a row for this station.
void sQelErrorSystem::cOutLog::enable(sQelErrorSystem& system) {
    if (mEnabled) return;
    mEnabled = 1;
    if (mStation < 0) return;
    const u32 station = static_cast<u32>(mStation);
    mFilter.restart([](s32 index) { return !cQelErrorList::isCenterRow(index); },
                    [&](s32 index) { system.ports().addErrorLog(station, index); });
}

void sQelErrorSystem::cOutLog::update() { mFilter.update(); }

// ---- One seat ----

void sQelErrorSystem::cSate::raiseError(sQelErrorSystem& system, s32 index) {
    if (index == 0) return;
    s32 source = cQelErrorList::SOURCE_PLAIN;
    if (cQelErrorList::isNetworkRow(index)) {
        // A row raised again and again goes further only the first time, as long as no other
        // network row comes between. clearNetworkError() resets the memory, so the same row can
        // then be raised anew.
        if (index == mLastNetworkError) return;
        mLastNetworkError = index;
        if (mRaisedNetwork.size() < 256) mRaisedNetwork.push_back(static_cast<u32>(index));
        source = cQelErrorList::SOURCE_NETWORK;
    }
    if (addError(index, source)) mOutLog.add(system, index);
}

// Passes a cancel on to whoever owns the error; the list itself is not touched here. The row
// leaves it when its source stops reporting it: the word for center rows and the clock battery,
// takeSource() for hopper, medal and coin. Rows from other sources match no branch and stay.
void sQelErrorSystem::cSate::cancelError(sQelErrorSystem& system, s32 index) {
    if (index == 0) return;
    cPorts& ports = system.ports();
    for (u32 i = 0; i < cQelErrorList::kSlots; ++i) {
        const cQelErrorList::cError& e = mErrors.slot(i);
        if (e.mIndex != index) continue;
        const bool battery = e.mSourceKind == cQelErrorList::SOURCE_PLAIN && index == kRowClockBattery;
        if (e.mSourceKind == cQelErrorList::SOURCE_CENTER || battery) {
            // The request is kept in mCancelIndex so that update() can withdraw it once the word
            // names another row or none.
            mCancelIndex = static_cast<u16>(index);
            if (cQelDataSatellite* seat = ports.getSeatData(station())) seat->setErrorCancel(mCancelIndex);
        } else if (e.mSourceKind == cQelErrorList::SOURCE_HOPPER) {
            ports.clearHopperError(station());
        } else if (e.mSourceKind == cQelErrorList::SOURCE_MEDAL) {
            ports.clearMedalError(station());
        } else if (e.mSourceKind == cQelErrorList::SOURCE_COIN) {
            ports.clearCoinError(station());
        }
    }
}

// Rebuilds the seat's screen from scratch: kills what is up, then makes at most one new one. A
// current error comes first, then the door or adjust screen, then a reset notice; test mode or the
// attendant flag leaves the seat without one. Does nothing until a show call has set a screen
// flag.
void sQelErrorSystem::cSate::refreshScreen(sQelErrorSystem& system) {
    if (!mScreenBoot && !mScreenRun) return;
    // An index of 0 marks a slot that no longer holds an error; the pointer to it must be dropped
    // before the rows are looked up.
    if (mpCurrent && mpCurrent->mIndex == 0) mpCurrent = nullptr;
    cPorts& ports = system.ports();
    ports.killScreens(station());
    bool shown = false;
    u32 code = 0;  // the error number on the station's screen
    const char* text = nullptr;
    if (!mTestModeFlag && !mFlag64) {
        const cQelSatelliteErrorData table;
        if (!mpCurrent) {
            if (mDoor || mAdjust) {
                cScreenDesc d;
                d.mStation = station();
                d.mDrawView = drawView();
                d.mGroupBit = groupBit();
                d.mDoor = mDoor != 0;
                d.mAdjust = mAdjust != 0;
                ports.createErrorScreen(d);
            } else if (mClockReset || mMaintenanceReset) {
                const u32 row = rowOf(mClockReset ? kRowClockReset : kRowMaintenanceReset);
                code = table.getErrorNumber(row);
                text = table.getErrorText(row);
                ports.createNoticeDialog(station(), drawView(), groupBit(), text, code);
            }
        } else {
            const u32 row = rowOf(mpCurrent->mIndex);
            cScreenDesc d;
            d.mStation = station();
            d.mDrawView = drawView();
            d.mGroupBit = groupBit();
            d.mDoor = mDoor != 0;
            d.mAdjust = mAdjust != 0;
            d.mIndex = mpCurrent->mIndex;
            d.mKind = table.getKind(row);
            d.mMessage = table.getMessage(row);
            d.mCode = table.getErrorNumber(row);
            d.mpText = table.getErrorText(row);
            d.mCount = mErrors.getSeconds(*mpCurrent);
            d.mTextNumber = table.getTextNumber(row);
            d.mPhoto = table.getPhoto(row);
            ports.createErrorScreen(d);
            code = d.mCode;
            text = d.mpText;
        }
        // With the adjust switch on, the error screen still goes up but the alarm stays silent;
        // door, adjust and reset screens without an error never start it.
        if (!mAdjust) shown = mpCurrent != nullptr;
    }
    // Each error a station's screen shows leaves a line in the log.
    if (code != mLoggedCode) {
        if (code != 0)
            printf("station ST%u: error %u shown (%s)\n", station() + 1, code, text ? text : "");
        else
            printf("station ST%u: error %u no longer shown\n", station() + 1, mLoggedCode);
        fflush(stdout);
        mLoggedCode = code;
    }
    // Asked from the ports rather than assumed, since a screen that could not join its move line
    // is not there.
    ports.setAreaRow2(station(), ports.hasErrorScreen(station()) || ports.hasNoticeDialog(station()));
    if (shown) {
        // An alarm already running keeps its count, so a rebuild does not sound it early. A new
        // one starts at 0, which makes step 14 of update() sound it the next time it runs.
        if (!mAlarm) {
            mAlarm = 1;
            mAlarmFrames = 0;
        }
    } else {
        mAlarm = 0;
    }
}

// Follows one mechanics source, acting only when its number changes. From 5 to 7, row 5 is removed
// and row 7 added and logged; from 7 to 0, row 7 is only removed. A negative number is stored but
// adds no row.
void sQelErrorSystem::cSate::takeSource(sQelErrorSystem& system, s32* stored, s32 now, s32 sourceKind) {
    if (now == *stored) return;
    if (*stored != 0) removeError(*stored);
    if (now > 0 && addError(now, sourceKind)) mOutLog.add(system, now);
    *stored = now;
}

void sQelErrorSystem::cSate::update(sQelErrorSystem& system) {
    cPorts& ports = system.ports();
    // Before enableLink() both stay null: the word then counts as 0, the common block is skipped
    // and no flags are written to the seat.
    cQelDataSatellite* seat = mLinkReady ? ports.getSeatData(station()) : nullptr;
    cQelDataCommonSatellite* common = mLinkReady ? ports.getCommonData() : nullptr;

    // 1. Test mode and attendant call; the station word's error.
    s32 wordIndex = 0;
    if (seat) {
        // Test mode and the attendant flag blank the screen only after showScreenAll(); while just
        // the boot screen is allowed they are not looked at here.
        if (mScreenRun) {
            const u8 test = seat->testLinkFlag(kFlagTestMode) ? 1 : 0;
            const u8 attendant = seat->testLinkFlag(kFlagAttendant) ? 1 : 0;
            if (test != mTestModeFlag || attendant != mFlag64) {
                mTestModeFlag = test;
                mFlag64 = attendant;
                if (test || attendant) {
                    ports.killScreens(station());
                    mAlarm = 0;
                } else {
                    refreshScreen(system);
                }
            }
        }
        wordIndex = seat->getWordError();
    }

    // A network error the center reports (another PC lost, two PCs with one
    // number) lasts while the word or the common block still names it; one
    // the seat's own link raised stays.
    const s32 commonIndex = common ? common->getCommonError() : mCommonError;
    // Without the common block commonIndex keeps the last row it named, so a missing block does
    // not make its row count as gone. A network row named by both the word and the block goes only
    // when the second of them drops it.
    auto reportedGone = [&](s32 index, s32 stillReported) {
        return cQelErrorList::isNetworkRow(index) && index != mLastNetworkError && index != stillReported;
    };

    // 2. The station word. A board port of the center's (5102, 5103) goes
    // with the center's report: the center goes on once the board answers.
    // So does the center's backup store error (5200), which the center
    // lowers once its store takes writes again.
    if (wordIndex != mWordError) {
        if (!cQelErrorList::isBoardOrNetworkRow(mWordError) || cQelErrorList::isCenterRow(mWordError) ||
            mWordError == static_cast<s32>(cQelSatelliteErrorData::kRowBackupStore) ||
            reportedGone(mWordError, commonIndex))
            removeError(mWordError);
        // The cancel request stands while the word still names the cancelled row. Once the word
        // has moved on it is withdrawn, so that the same row coming back later is not cancelled by
        // an old request.
        if (wordIndex != mCancelIndex) {
            mCancelIndex = 0;
            if (seat) seat->setErrorCancel(0);
        }
        // Rows from the word and the common block go into the list without mOutLog; the seat logs
        // what it finds itself, in raiseError() and takeSource().
        if (wordIndex != 0)
            addError(wordIndex,
                     cQelErrorList::isCenterRow(wordIndex) ? cQelErrorList::SOURCE_CENTER
                                                           : cQelErrorList::SOURCE_PLAIN);
        mWordError = wordIndex;
    }

    // 3. The common block.
    if (common) {
        const s32 index = commonIndex;
        if (index != mCommonError && reportedGone(mCommonError, wordIndex)) removeError(mCommonError);
        // Offered every frame, not only on a change: a row step 2 has just removed comes back in
        // the same frame if the block still names it.
        if (index != 0)
            addError(index,
                     cQelErrorList::isNetworkRow(index) ? cQelErrorList::SOURCE_NETWORK : cQelErrorList::SOURCE_PLAIN);
        mCommonError = index;
    }

    // 4. The mechanics sources.
    const bool hasMecha = ports.hasMechanics();
    takeSource(system, &mHopperError, hasMecha ? ports.getHopperErrorNumber(station()) : 0,
               cQelErrorList::SOURCE_HOPPER);
    takeSource(system, &mMedalSelectorError, hasMecha && ports.isMedalErrorActive(station()) ? 1 : 0,
               cQelErrorList::SOURCE_MEDAL);
    takeSource(system, &mCoinSelectorError, hasMecha ? ports.getCoinErrorNumber(station()) : 0,
               cQelErrorList::SOURCE_COIN);
    takeSource(system, &mCom1Error, hasMecha ? ports.getComErrorNumber(station()) : 0, cQelErrorList::SOURCE_COM1);
    takeSource(system, &mCom2Error, hasMecha ? ports.getLampErrorNumber(station()) : 0, cQelErrorList::SOURCE_COM2);

    // 5. Door, held for 90 frames after the switch was last seen on.
    bool changed = false;
    u8 door = 0;
    if (hasMecha && ports.getDoorSwitch(station())) {
        // With the hold at 90, the first 89 frames after the switch goes off still count as open
        // and the 90th closes the door, so a short break in the signal neither rebuilds the screen
        // nor switches the door output.
        mDoorHold = kDoorHoldFrames;
        door = 1;
    } else {
        if (mDoorHold > 0) --mDoorHold;
        door = mDoorHold > 0 ? 1 : 0;
    }
    if (door != mDoor) {
        mDoor = door;
        changed = true;
        ports.setDoor(station(), door != 0);
    }

    // 6. Adjust.
    const u8 adjust = hasMecha && ports.getAdjustSwitch(station()) ? 1 : 0;
    if (adjust != mAdjust) {
        mAdjust = adjust;
        changed = true;
        ports.setAdjusting(station(), adjust != 0);
    }
    if (seat) seat->setLinkFlag(kFlagAdjust, adjust != 0);

    // 7. The center's game-reset states.
    const u8 maintenance = common && common->isMaintenanceReset() ? 1 : 0;
    const u8 clock = common && common->isClockReset() ? 1 : 0;
    if (maintenance != mMaintenanceReset) {
        mMaintenanceReset = maintenance;
        changed = true;
    }
    if (clock != mClockReset) {
        mClockReset = clock;
        changed = true;
    }

    // 8-10. What the screen shows.
    cQelErrorList::cError* candidate =
        mScreenRun ? mErrors.selectCurrent() : (mScreenBoot ? mErrors.selectBootError() : nullptr);
    // A new error can sit in the same slot as the last one, so the pointer alone does not show the
    // change; mIsNew does, and is cleared once used. With the same error and no door, adjust or
    // reset change, the screen is kept and only its count is updated, when the second has changed.
    bool refresh = true;
    if (candidate && candidate->mIsNew) {
        candidate->mIsNew = 0;
    } else if (candidate == mpCurrent && !changed) {
        refresh = false;
        if (mpCurrent && ports.hasErrorScreen(station()) && !mAdjust && mpCurrent->mSecondChanged)
            ports.setErrorScreenCount(station(), mErrors.getSeconds(*mpCurrent));
    }
    if (refresh) {
        mpCurrent = candidate;
        refreshScreen(system);
        ports.setError(station(), mpCurrent != nullptr);
    }

    // 11. The mechanics error the center sees.
    const cQelErrorList::cError* mechanics = mErrors.selectMechanicsError();
    mMechanicsError = mechanics ? mechanics->mIndex : 0;
    if (seat) seat->setSeatShortValue(static_cast<u16>(mMechanicsError));

    // 12. The cancel countdown and the CANCEL button.
    if (mpCurrent) {
        // The countdown runs only while an error is current, and CANCEL is taken only when it has
        // reached 0, outside test mode and the attendant call.
        mErrors.countDown();
        if (!mTestModeFlag && !mFlag64 && mErrors.getSeconds(*mpCurrent) == 0 && hasMecha &&
            ports.isCancelPressed(station()))
            cancelError(system, mpCurrent->mIndex);
    }

    // 13. Whether an error is shown.
    if (seat) seat->setLinkFlag(kFlagShown, mpCurrent != nullptr);

    // 14. The alarm: at once, then every 90 frames.
    if (mAlarm) {
        // refreshScreen() starts an alarm at 0, so it sounds in this pass and sets the wait; with
        // 90 frames it sounds again on the 90th pass after.
        if (mAlarmFrames > 0) --mAlarmFrames;
        if (mAlarmFrames == 0) {
            mAlarmFrames = kAlarmFrames;
            ports.requestAlarm(station());
        }
    }

    // 15.
    mOutLog.update();
}

// Turns the seat's state into holds and releases of its game. Each hold has its own flag, so a
// state that lasts calls the game once, not every frame. Without a listener no flag is set, so one
// given later gets the holds for the states then on.
void sQelErrorSystem::cSate::notifyListener(sQelErrorSystem& system, cQelGameControlSatellite* listener) {
    if (!listener) return;
    cPorts& ports = system.ports();
    cQelDataSatellite* seat = mLinkReady ? ports.getSeatData(station()) : nullptr;
    cQelDataCommonSatellite* common = mLinkReady ? ports.getCommonData() : nullptr;
    // A hold, and the seat's sounds stopped after it.
    using Call = void (cQelGameControlSatellite::*)();
    using G = cQelGameControlSatellite;
    auto hold = [&](Call call) {
        (listener->*call)();
        ports.stopSeatSounds(station());
    };

    // 1. The center's game reset: its holds last until the center's
    // maintenance is over (its stop bit lowered, no clock change).
    if (mResetSeen && common && !common->isMaintenanceReset() && !common->isClockReset()) {
        // holdForError is shared by three causes: the release here is left out while the battery
        // or a mechanics or network error still needs the game held. One releaseReset() answers
        // both the right and the clock hold.
        if (mHeldForError && !mHeldForBusy && !mHeldForBattery) listener->releaseError();
        if (mHeldForRight || mHeldForClock) listener->releaseReset();
        mResetSeen = mHeldForError = mHeldForRight = mHeldForClock = 0;
    }
    // The reset is only noted in the frame it appears; its holds are chosen from the next one.
    // While it lasts, mHeldForBusy is not followed and keeps its value, which the release above
    // relies on; a change in between is taken up afterwards.
    if (!mResetSeen) {
        if (common && common->isMaintenanceReset()) mResetSeen = 1;
    } else if (!mHeldForError && !mHeldForRight && !mHeldForClock) {
        // With no error from the center, the hold waits for the center mechanics' right to be held
        // or the clock reset to come; both may set in one frame. With an error, the game is held
        // for that instead. Once any of the three is set, this is not run again until the reset
        // ends.
        if (mWordError == 0 && mCommonError == 0) {
            if (common && ports.getCenterMechanicsRightHolder() >= 0) {
                hold(&G::holdForReset);
                mHeldForRight = 1;
            }
            if (common && common->isClockReset()) {
                hold(&G::holdForReset);
                mHeldForClock = 1;
            }
        } else {
            hold(&G::holdForError);
            mHeldForError = 1;
        }
    }

    // 2-5. Holds that follow a state: the hold when it sets, the release
    // when it clears.
    auto follow = [&](u8* held, bool now, Call holdCall, Call releaseCall) {
        if (*held == (now ? 1 : 0)) return;
        *held = now ? 1 : 0;
        if (now)
            hold(holdCall);
        else
            (listener->*releaseCall)();
    };
    // The battery hold follows the word alone and, unlike the next one, goes on through a game
    // reset.
    follow(&mHeldForBattery, mWordError == kRowClockBattery, &G::holdForError, &G::releaseError);
    // Mechanics and network errors, until the game reset.
    if (!mResetSeen)
        follow(&mHeldForBusy, mMechanicsError != 0 || mLastNetworkError != 0, &G::holdForError, &G::releaseError);
    follow(&mHeldForTestMode, seat && seat->testLinkFlag(kFlagTestMode), &G::holdForTestMode, &G::releaseTestMode);
    follow(&mHeldForAdjust, mAdjust != 0, &G::holdForAdjust, &G::releaseAdjust);
}

// ---- The system ----

sQelErrorSystem::sQelErrorSystem() : mpPorts(&sDefaultPorts) { sInstance = this; }

// The ports are used up to here, so those given to setPorts() must outlive the system. sInstance
// is cleared only if it is still this one, as a later instance takes it over in its constructor.
sQelErrorSystem::~sQelErrorSystem() {
    if (sInstance == this) sInstance = nullptr;
    for (cSate* sate : {mpSateA, mpSateB}) {
        if (!sate) continue;
        mpPorts->killScreens(static_cast<u32>(sate->mStation));
        mpPorts->setAreaRow2(static_cast<u32>(sate->mStation), false);
        delete sate;
    }
}

void sQelErrorSystem::setPorts(cPorts* ports) { mpPorts = ports ? ports : &sDefaultPorts; }

sQelErrorSystem::cSate* sQelErrorSystem::getSate(u32 station) const {
    if (station > 5) return nullptr;
    if (mpSateA && mSeatA == static_cast<s32>(station)) return mpSateA;
    if (mpSateB && mSeatB == static_cast<s32>(station)) return mpSateB;
    return nullptr;
}

// Fills only seats not made yet; a seat keeps its station for good, so a second call cannot move
// it.
void sQelErrorSystem::setupSeats(u32 stationA, u32 stationB) {
    if (!mpSateA && stationA <= 5) {
        mpSateA = new cSate(stationA);
        mSeatA = static_cast<s32>(stationA);
    }
    if (!mpSateB && stationB <= 5) {
        mpSateB = new cSate(stationB);
        mSeatB = static_cast<s32>(stationB);
    }
}

void sQelErrorSystem::enableLink(u32 station) {
    if (cSate* s = getSate(station)) s->mLinkReady = 1;
}

void sQelErrorSystem::showScreen(u32 station) {
    // Lets an error be shown before the flow has given the stations. Seats made here are stations
    // 0 and 1 and keep those numbers, so on a PC with other stations setupSeats() has to come
    // first.
    if (!mpSateA || !mpSateB) setupSeats(0, 1);
    if (cSate* s = getSate(station)) {
        s->mScreenBoot = 1;
        s->refreshScreen(*this);
    }
}

void sQelErrorSystem::showScreenAll(u32 station) {
    if (!mpSateA || !mpSateB) setupSeats(0, 1);
    if (cSate* s = getSate(station)) {
        s->mScreenBoot = 1;
        s->mScreenRun = 1;
        s->refreshScreen(*this);
    }
}

void sQelErrorSystem::startLog(u32 station) {
    if (cSate* s = getSate(station)) s->mOutLog.enable(*this);
}

void sQelErrorSystem::setListeners(cQelGameControlSatellite* listenerA, cQelGameControlSatellite* listenerB) {
    mpListenerA = listenerA;
    mpListenerB = listenerB;
}

void sQelErrorSystem::raiseError(u32 station, u32 row) {
    if (row == 0 || row >= cQelSatelliteErrorData::kRows) return;
    if (cSate* s = getSate(station)) s->raiseError(*this, static_cast<s32>(row));
}

void sQelErrorSystem::cancelError(u32 station, u32 row) {
    if (cSate* s = getSate(station)) s->cancelError(*this, static_cast<s32>(row));
}

void sQelErrorSystem::clearNetworkError(u32 station, u32 row) {
    const s32 index = static_cast<s32>(row);
    if (row >= cQelSatelliteErrorData::kRows || !cQelErrorList::isNetworkRow(index)) return;
    cSate* s = getSate(station);
    // Only the row the seat's own link raised last is cleared; one known from the center alone
    // stays until the center drops it. Resetting the memory also lets notifyListener() release its
    // hold, unless a mechanics error keeps it.
    if (!s || s->mLastNetworkError != index) return;
    s->removeError(index);
    s->mLastNetworkError = 0;
}

void sQelErrorSystem::update() {
    if (!mEnabled) return;
    // The seats run one after the other, each with its listener right after its own update, so the
    // game is held in the frame the error is found.
    if (mpSateA) {
        mpSateA->update(*this);
        mpSateA->notifyListener(*this, mpListenerA);
    }
    if (mpSateB) {
        mpSateB->update(*this);
        mpSateB->notifyListener(*this, mpListenerB);
    }
}

// ---- Queries ----

u32 sQelErrorSystem::getErrorSeconds(u32 station, u32 row) const {
    cSate* s = getSate(station);
    const cQelErrorList::cError* e = s ? s->mErrors.find(static_cast<s32>(row)) : nullptr;
    // 0 means either that the countdown is over or that the row is not held; holdsError() tells
    // the two apart.
    return e ? s->mErrors.getSeconds(*e) : 0;
}

u32 sQelErrorSystem::getBoardErrorIndex(u32 station) const {
    cSate* s = getSate(station);
    const cQelErrorList::cError* e = s ? s->mErrors.selectBoardError() : nullptr;
    return e ? rowOf(e->mIndex) : 0;
}

u32 sQelErrorSystem::getCenterError(u32 station) const {
    cSate* s = getSate(station);
    return s && cQelErrorList::isCenterRow(s->mWordError) ? rowOf(s->mWordError) : 0;
}

u32 sQelErrorSystem::getCoinSelectorError(u32 station) const {
    cSate* s = getSate(station);
    return s ? rowOf(s->mCoinSelectorError) : 0;
}

u32 sQelErrorSystem::getHopperError(u32 station) const {
    cSate* s = getSate(station);
    return s ? rowOf(s->mHopperError) : 0;
}

u32 sQelErrorSystem::getMedalSelectorError(u32 station) const {
    cSate* s = getSate(station);
    return s ? rowOf(s->mMedalSelectorError) : 0;
}

const std::vector<u32>* sQelErrorSystem::getRaisedNetworkRows(u32 station) const {
    cSate* s = getSate(station);
    return s ? &s->mRaisedNetwork : nullptr;
}

u32 sQelErrorSystem::getNetworkError(u32 station) const {
    cSate* s = getSate(station);
    if (!s) return 0;
    // The link's own error comes before the one in the word; the common block's is not looked at.
    if (s->mLastNetworkError) return rowOf(s->mLastNetworkError);
    return cQelErrorList::isNetworkRow(s->mWordError) ? rowOf(s->mWordError) : 0;
}

u32 sQelErrorSystem::getShownError(u32 station) const {
    cSate* s = getSate(station);
    // mpCurrent stays set while test mode or the attendant flag keeps the screen down, so the row
    // is still reported then.
    return s && s->mpCurrent ? rowOf(s->mpCurrent->mIndex) : 0;
}

bool sQelErrorSystem::holdsError(u32 station, u32 row) const {
    cSate* s = getSate(station);
    return s && s->mErrors.holds(static_cast<s32>(row));
}

bool sQelErrorSystem::hasClockBatteryError(u32 station) const { return holdsError(station, 64); }
bool sQelErrorSystem::hasCenterCom1Error(u32 station) const { return holdsError(station, 62); }
bool sQelErrorSystem::hasCenterCom2Error(u32 station) const { return holdsError(station, 63); }

bool sQelErrorSystem::hasBoardError(u32 station) const {
    // The center's own serial port errors (rows 62 and 63) reach every seat
    // but are the center's to mend: they stop no boot (the boot screen
    // shows none of them).
    if (cSate* s = getSate(station)) return s->mErrors.selectBootError() != nullptr;
    // Before the seats exist, the mechanics are asked directly; 60 is the one number that counts
    // then.
    return mpPorts->hasMechanics() && mpPorts->getComErrorNumber(station) == 60;
}

// Takes a seat number, not a station: 0 is the first seat, any other the second. getSate() takes
// the station.
sQelErrorSystem::cSate* sQelErrorSystem::getSeat(u32 seat) const { return seat == 0 ? mpSateA : mpSateB; }

bool sQelErrorSystem::isLinkEnabled(u32 seat) const { return getSeat(seat) && getSeat(seat)->mLinkReady; }
bool sQelErrorSystem::isScreenShown(u32 seat) const { return getSeat(seat) && getSeat(seat)->mScreenBoot; }
bool sQelErrorSystem::isScreenAllShown(u32 seat) const { return getSeat(seat) && getSeat(seat)->mScreenRun; }
bool sQelErrorSystem::isLogStarted(u32 seat) const { return getSeat(seat) && getSeat(seat)->mOutLog.isEnabled(); }
