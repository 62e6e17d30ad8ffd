/*
 * Gathers game errors into one held list and, once per update, passes them on to the stations, the
 * dialog, the log, the game stop and the maintenance watch. Mechanics errors are polled in update,
 * while other rows arrive through raiseError and go by their cause. The order in update matters:
 * the list is brought up to date before the shown row is chosen, cancels are answered against that
 * row, and the stop is decided before the watch that may lift it. Everything outside is reached
 * through the ports, whose default versions return neutral values while the object behind them
 * does not exist.
 */
#include "game/center/system/sQelErrorSystem.h"

#include <stdio.h>

#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/center/control/cQelGameControlCenter.h"
#include "game/center/mechanics/sQelCenterMecha.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/screens/uQelErrorCenterDialog.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelCenterFlowServices.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/system/cQelNetwork2Center.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelSatelliteErrorData.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "platform/time/LocalClock.h"

VX_DTI_DEFINE(sQelErrorSystem, cSystem, 0);

sQelErrorSystem* sQelErrorSystem::sInstance = nullptr;

namespace {

constexpr s32 kRowClockBattery = 64;
// The boot dialog: the text screen's layer, its priority and move line.
constexpr u32 kDialogLayer = 63;
constexpr s32 kDialogPriority = 16;
constexpr u32 kDialogMoveLine = 13;

// The dialog shown (the unit system clears the link when it dies).
UnitLink& dialogLink() {
    // One link shared by every cPorts object, so a dialog put up through one is found and killed
    // through another.
    static UnitLink link;
    return link;
}
// Indices of the record groups on the link's shared memory.
constexpr u32 kGroupErrorLog = 2;
constexpr u32 kGroupCenterMechanics = 10;

sQelErrorSystem::cPorts sDefaultPorts;

// One line of the center's log for an error row: its number and its text.
void logRow(const char* what, s32 row) {
    static const cQelSatelliteErrorData table;
    // A negative row is looked up as row 0 instead of wrapping to a huge index.
    const u32 r = row > 0 ? static_cast<u32>(row) : 0u;
    const char* text = table.getErrorText(r);
    printf("sQelErrorSystem: %s %u (%s)\n", what, table.getErrorNumber(r), text ? text : "");
    fflush(stdout);
}

cQelDataCenter* dataCenter() {
    cQelCenterFlowServices* flow = cQelCenterFlowServices::getInstance();
    return flow ? flow->getDataCenter() : nullptr;
}

}  // namespace

// ---- Default ports ----

s32 sQelErrorSystem::cPorts::getMechanicsError() { return static_cast<s32>(sQelCenterSerialInterface::getErrorRow()); }
// The index is only checked for being positive, because reset restarts the whole serial interface
// and takes no row. False tells answerCancels that nothing was cleared, so the request is not
// recorded as cancelled.
bool sQelErrorSystem::cPorts::clearMechanicsError(s32 index) {
    // Only a cause that has gone is cleared; the mechanics then start over.
    sQelCenterSerialInterface* serial = sQelCenterSerialInterface::getInstance();
    if (!serial || index <= 0 || !sQelCenterSerialInterface::isErrorReleased()) return false;
    serial->reset();
    return true;
}
bool sQelErrorSystem::cPorts::hasLinkData() { return dataCenter() != nullptr; }
u16 sQelErrorSystem::cPorts::getCancelRequest(u32 station) {
    cQelDataCenter* data = dataCenter();
    cQelDataCenter::cQelDataSatellite* s = data ? data->getStation(station) : nullptr;
    // Zero stands for no request, so a station without data or without a block is simply passed
    // over in answerCancels.
    return s && s->mpBlock ? qelLink::rd16(s->mpBlock, qelLink::blk::kCancel) : 0;
}
void sQelErrorSystem::cPorts::setWordError(u32 station, u16 index) {
    if (cQelDataCenter* data = dataCenter()) data->setWordErrorCode(station, index);
}
void sQelErrorSystem::cPorts::setCommonError(u16 index) {
    if (cQelDataCenter* data = dataCenter()) data->setCommonErrorCode(index);
}
cQelNetworkSharedMemory* sQelErrorSystem::cPorts::getLinkMemory() {
    cQelCenterFlowServices* flow = cQelCenterFlowServices::getInstance();
    cQelNetwork2Center* link = flow ? flow->getLink() : nullptr;
    return link ? link->getNode() : nullptr;
}
s32 sQelErrorSystem::cPorts::getCenterMechanicsRightHolder() {
    cQelNetworkSharedMemory* memory = getLinkMemory();
    auto* group =
        memory ? dynamic_cast<cQelSharedMemoryCenterMechanics*>(memory->getGroup(kGroupCenterMechanics)) : nullptr;
    // Without the link or its group the answer is -1, which callers read as nobody holding the
    // right.
    return group ? group->getHolder() : -1;
}
void sQelErrorSystem::cPorts::addErrorLog(s32 index) {
    // The log keeps the row of the error table; before the link's groups
    // exist there is nowhere to log.
    cQelNetworkSharedMemory* memory = getLinkMemory();
    auto* log = memory ? dynamic_cast<cQelSharedMemoryErrorLog*>(memory->getGroup(kGroupErrorLog)) : nullptr;
    // The log takes a 16-bit row, so anything outside 1 to 65535 is dropped here rather than cut
    // down to some other row.
    if (log && index > 0 && index <= 0xffff)
        log->addCenterErrorLog(static_cast<u16>(index), platform::wallClockSeconds());
}
void sQelErrorSystem::cPorts::showDialog(u32 code) {
    // The previous dialog goes first, so the link never loses track of one that is still on the
    // screen.
    killDialog();
    auto* dialog = new uQelErrorCenterDialog();
    dialog->setup(kDialogLayer, code, kDialogPriority);
    sUnit* units = sUnit::getInstance();
    // Until addUnit accepts it the dialog belongs to this method, so it is deleted on refusal and
    // the link stays null. Only an accepted dialog is linked.
    if (!units || !units->addUnit(kDialogMoveLine, dialog, 0)) {
        delete dialog;
        return;
    }
    dialogLink() = dialog;
}
void sQelErrorSystem::cPorts::killDialog() {
    if (cUnit* dialog = dialogLink().get()) dialog->kill();
    dialogLink().set(nullptr);
}
bool sQelErrorSystem::cPorts::hasDialog() { return dialogLink().get() != nullptr; }
bool sQelErrorSystem::cPorts::isMechanicsStopped() { return sQelCenterSerialInterface::isStopped(); }
u16 sQelErrorSystem::cPorts::getCommonFlags() {
    cQelDataCenter* data = dataCenter();
    return data ? data->getFlags() : 0;
}
void sQelErrorSystem::cPorts::raiseStopFlag() {
    if (cQelDataCenter* data = dataCenter()) data->raiseMaintenanceReset();
}
bool sQelErrorSystem::cPorts::holdGame(u32 n) {
    cQelCenterFlowServices* flow = cQelCenterFlowServices::getInstance();
    cQelGameControlCenter* control = flow ? flow->getGameControl() : nullptr;
    if (!control) return false;
    control->raiseHold(n);
    return true;
}
void sQelErrorSystem::cPorts::releaseGame(u32 n) {
    cQelCenterFlowServices* flow = cQelCenterFlowServices::getInstance();
    if (cQelGameControlCenter* control = flow ? flow->getGameControl() : nullptr) control->clearHold(n);
}
void sQelErrorSystem::cPorts::lowerStopFlag() {
    if (cQelDataCenter* data = dataCenter()) data->clearMaintenanceReset();
}
void sQelErrorSystem::cPorts::silence() {
    cQelSoundCenter* sound = cQelSoundCenter::getInstance();
    if (!sound) return;
    sound->stopAllSe();
    sound->stopAllVoice();
    sound->stopBgm(0);
}
bool sQelErrorSystem::cPorts::isStationInTestMode(u32 station) {
    cQelDataCenter* data = dataCenter();
    return data && data->testBlockFlags(station, 4);
}
void sQelErrorSystem::cPorts::endMaintenance() { sQelCenterMecha::requestRefresh(); }

// ---- The system ----

sQelErrorSystem::sQelErrorSystem() : mpPorts(&sDefaultPorts) { sInstance = this; }

sQelErrorSystem::~sQelErrorSystem() {
    // A later system may have replaced this one as the instance, and its pointer must survive this
    // destruction.
    if (sInstance == this) sInstance = nullptr;
    if (mDialogShown) mpPorts->killDialog();
}

// The ports are used up to the destructor, which may still kill the dialog through them. They must
// outlive the system or be replaced with null before they go.
void sQelErrorSystem::setPorts(cPorts* ports) { mpPorts = ports ? ports : &sDefaultPorts; }

void sQelErrorSystem::log(s32 index) {
    // The filter sees each index even while logging is off. That is how startLog can later hand
    // over rows raised during the boot.
    if (mLog.add(index) && mLogEnabled) mpPorts->addErrorLog(index);
}

void sQelErrorSystem::startLog() {
    if (mLogEnabled) return;
    mLogEnabled = 1;
    // The first callback accepts every index, so no pending row is held back, and the second
    // writes each one out.
    mLog.restart([](s32) { return true; }, [&](s32 index) { mpPorts->addErrorLog(index); });
}

void sQelErrorSystem::add(s32 index, s32 sourceKind) {
    // Only a row the list reports as added goes on to the log, so raising a held row again need
    // not log it again.
    if (mErrors.add(index, sourceKind)) log(index);
}

void sQelErrorSystem::raiseError(u32 row) {
    if (row == 0 || row >= cQelSatelliteErrorData::kRows) return;
    const s32 index = static_cast<s32>(row);
    s32 source = cQelErrorList::SOURCE_PLAIN;
    if (cQelErrorList::isNetworkRow(index)) {
        // Only the latest network row is compared. Raising 51, 51, 52, 51 lets the first, third
        // and fourth through and ignores the second.
        if (index == mLastNetworkError) return;
        mLastNetworkError = index;
        // Past the cap a row is missing from this history only; it is still held and logged.
        if (mRaisedNetwork.size() < kRaisedKept) mRaisedNetwork.push_back(row);
        source = cQelErrorList::SOURCE_NETWORK;
    } else if (cQelErrorList::isCenterRow(index)) {
        source = cQelErrorList::SOURCE_CENTER;
    }
    add(index, source);
}

void sQelErrorSystem::clearNetworkError(u32 row) {
    const s32 index = static_cast<s32>(row);
    if (row >= cQelSatelliteErrorData::kRows || !cQelErrorList::isNetworkRow(index)) return;
    mErrors.remove(index);
    // Without this, the same row raised again after its cause returned would be taken for a repeat
    // and ignored.
    if (mLastNetworkError == index) mLastNetworkError = 0;
}

void sQelErrorSystem::clearPlainError(u32 row) {
    const s32 index = static_cast<s32>(row);
    // Mechanics rows are refused because update adds them only when the reported row changes. One
    // removed here would stay missing for as long as the mechanics kept reporting it.
    if (row == 0 || row >= cQelSatelliteErrorData::kRows || cQelErrorList::isNetworkRow(index) ||
        cQelErrorList::isCenterRow(index))
        return;
    mErrors.remove(index);
    if (mCancelled == index) mCancelled = 0;
}

cQelErrorList::cError* sQelErrorSystem::shown() {
    // Before the game runs only board and network errors reach the
    // stations, the center's board ports among them.
    return mRunning ? mErrors.selectCurrent() : mErrors.selectBoardError();
}

u32 sQelErrorSystem::getShownError() const {
    cQelErrorList::cError* e = const_cast<sQelErrorSystem*>(this)->shown();
    return e ? static_cast<u32>(e->mIndex) : 0;
}

u32 sQelErrorSystem::getErrorSeconds(u32 row) const {
    const cQelErrorList::cError* e = mErrors.find(static_cast<s32>(row));
    return e ? mErrors.getSeconds(*e) : 0;
}

bool sQelErrorSystem::hasSystemError() const {
    for (u32 i = 0; i < cQelErrorList::kSlots; ++i) {
        const s32 index = mErrors.slot(i).mIndex;
        if (cQelErrorList::isNetworkRow(index) || index == 62 || index == 63) return true;
        // A backup store that cannot keep the records, or whose records were refused.
        if (index == static_cast<s32>(cQelSatelliteErrorData::kRowBackupStore) ||
            index == static_cast<s32>(cQelSatelliteErrorData::kRowBackupData))
            return true;
    }
    return false;
}

// Asks the mechanics directly instead of searching the held list, so the answer can be ahead of
// what the last update recorded.
bool sQelErrorSystem::isCenterPortError() const {
    const s32 row = mpPorts->getMechanicsError();
    return row == 62 || row == 63;
}

bool sQelErrorSystem::hasMechaError() const {
    const s32 row = mpPorts->getMechanicsError();
    return row != 0 && row != 62 && row != 63;
}

// Handles at most one request per call, as each match returns. The lowest-numbered station allowed
// to ask therefore wins.
void sQelErrorSystem::answerCancels(cQelErrorList::cError* current) {
    if (!current || !mRunning) return;
    const s32 holder = mpPorts->getCenterMechanicsRightHolder();
    for (u32 s = 0; s < kStations; ++s) {
        // While a station holds the center mechanics, only its request counts: with holder 3,
        // stations 0, 1, 2, 4 and 5 are skipped. With -1 any station may cancel.
        if (holder >= 0 && static_cast<u32>(holder) != s) continue;
        const s32 request = mpPorts->getCancelRequest(s);
        // A station can cancel only the row being shown, so a request left over from an earlier
        // error has no effect.
        if (request == 0 || request != current->mIndex) continue;
        // This row is dropped from the list outright, whereas the other cancelled rows stay held
        // and are only remembered in mCancelled.
        if (request == kRowClockBattery) {
            mErrors.remove(request);
            if (mCancelled == request) mCancelled = 0;
            return;
        }
        // The row is not removed here even when the board accepts. Update removes it once the
        // mechanics stop reporting it.
        if (current->mSourceKind == cQelErrorList::SOURCE_CENTER && request == mMechanicsError) {
            if (mpPorts->clearMechanicsError(request)) {
                mCancelled = request;
                printf("sQelErrorSystem: station %u releases the center mechanics error\n", s);
                fflush(stdout);
            }
            return;
        }
        mCancelled = request;
        return;
    }
}

void sQelErrorSystem::update() {
    // Rows can still be raised while inactive; they wait in the list until the first active
    // update.
    if (!mActive) return;

    // The center mechanics' current error.
    const s32 mechanics = mpPorts->getMechanicsError();
    if (mechanics != mMechanicsError) {
        if (mechanics > 0)
            logRow("center mechanics error", mechanics);
        else
            logRow("center mechanics error gone:", mMechanicsError);
        // The old row leaves before the new one enters, so a change from 62 to 63 never leaves
        // both held for the mechanics.
        if (mMechanicsError != 0) mErrors.remove(mMechanicsError);
        if (mechanics > 0) add(mechanics, cQelErrorList::SOURCE_CENTER);
        mMechanicsError = mechanics;
    }
    // Comes after the mechanics row is refreshed, so a cancelled row that has just gone is
    // forgotten in the same frame.
    if (mCancelled != 0 && !mErrors.holds(mCancelled)) mCancelled = 0;

    cQelErrorList::cError* current = shown();
    if (mLinked && mpPorts->hasLinkData()) {
        const u16 index = static_cast<u16>(current ? current->mIndex : 0);
        // Written on every linked update, with 0 when nothing is shown, which is what takes an old
        // error off the stations.
        for (u32 s = 0; s < kStations; ++s) mpPorts->setWordError(s, index);
        const cQelErrorList::cError* boot = mErrors.selectBootError();
        mpPorts->setCommonError(static_cast<u16>(boot ? boot->mIndex : 0));
        answerCancels(current);
        // Answering may have removed the row that current points to, so it is chosen again. If row
        // 64 was the only one, current is now null and no countdown runs.
        current = shown();
    }
    if (current) mErrors.countDown();

    // The dialog: while the display is limited to board and network errors,
    // the most urgent of them with its code (a board port's too).
    const cQelErrorList::cError* boot = mErrors.selectBoardError();
    const bool dialog = mDialogEnabled && !mRunning && boot != nullptr;
    // The dialog is rebuilt only when its code changes, not on each frame. Once startRunning has
    // been called, the other branch takes it down.
    if (dialog && (!mDialogShown || mDialogCode != boot->mCode)) {
        if (mDialogShown) mpPorts->killDialog();
        mpPorts->showDialog(static_cast<u32>(boot->mCode));
        printf("sQelErrorSystem: the center's screen shows ERROR %d\n", boot->mCode);
        fflush(stdout);
        mDialogShown = 1;
        mDialogCode = boot->mCode;
    } else if (!dialog && mDialogShown) {
        mpPorts->killDialog();
        mDialogShown = 0;
    }

    mLog.update();
    stepStop();
    stepWatch();
}

void sQelErrorSystem::stop(u8* cause, u32 hold) {
    mStopped = 1;
    *cause = 1;
    mWatchDone = 0;  // the maintenance of this stop is watched for
    // The stop counts even when no game control exists to hold; in that case the sound is left
    // alone.
    if (mpPorts->holdGame(hold)) mpPorts->silence();
}

void sQelErrorSystem::lift() {
    // Each hold is released only if its cause raised it: hold 0 for the mechanics error, hold 2
    // for the other two. A cause still present at the next update stops the game again.
    if (mStoppedByMecha) mpPorts->releaseGame(0);
    if (mStoppedBySerial || mStoppedByCommon) mpPorts->releaseGame(2);
    mStopped = mStoppedByMecha = mStoppedBySerial = mStoppedByCommon = 0;
    mpPorts->lowerStopFlag();
    printf("sQelErrorSystem: the stop is lifted; the center's game starts again\n");
    fflush(stdout);
}

void sQelErrorSystem::stepStop() {
    if (!mLinked || mStopped) return;
    // A board port that fails before the game runs holds the boot on its
    // error screen, and the boot goes on once the board answers: no stop.
    const bool portAtBoot = !mRunning && (mMechanicsError == 62 || mMechanicsError == 63);
    if (mMechanicsError != 0 && !portAtBoot)
        stop(&mStoppedByMecha, 0);
    else if (mpPorts->isMechanicsStopped())
        stop(&mStoppedBySerial, 2);
    // Checked apart from the two causes above, so one stop can have two causes and raise both
    // holds, which lift then releases together.
    if (mpPorts->getCommonFlags() & (1u << 8)) stop(&mStoppedByCommon, 2);
    if (!mStopped) return;
    mpPorts->raiseStopFlag();
    printf("sQelErrorSystem: the center's game stops (%s)\n",
           mStoppedByMecha ? "a mechanics error"
                           : (mStoppedBySerial ? "the mechanics have stopped" : "the common block asks for it"));
    fflush(stdout);
}

void sQelErrorSystem::stepWatch() {
    if (!mRunning || mWatchDone) return;
    // While a board or network row is held the watch stands still: it neither starts nor counts,
    // and a count already begun is kept.
    for (u32 i = 0; i < cQelErrorList::kSlots; ++i)
        if (cQelErrorList::isBoardOrNetworkRow(mErrors.slot(i).mIndex)) return;
    const s32 holder = mpPorts->getCenterMechanicsRightHolder();
    if (!mWatching) {
        // A stop by the serial interface or the common block does not start the watch by itself;
        // it waits until some station takes the right.
        if (!mStoppedByMecha && holder < 0) return;
        mWatching = 1;
        mWatchCount = 0;
        mWatchHolder = holder;
        if (holder >= 0)
            printf("sQelErrorSystem: maintenance watch: station %d holds the center mechanics\n", holder);
        else
            printf("sQelErrorSystem: maintenance watch: the game stopped on a mechanics error\n");
        fflush(stdout);
    }
    // The holder is read afresh each frame, so a station that gives up the right no longer keeps
    // the watch busy.
    const bool busy =
        mpPorts->getMechanicsError() != 0 || (holder >= 0 && mpPorts->isStationInTestMode(static_cast<u32>(holder)));
    // One busy frame starts the count over. The frame that starts the watch counts too if quiet,
    // so the count reaches 7 on the seventh quiet frame and passes the limit of 6.
    mWatchCount = busy ? 0 : mWatchCount + 1;
    if (mWatchCount > kWatchQuietFrames) {
        mWatchDone = 1;
        mWatching = 0;
        printf("sQelErrorSystem: the maintenance is over\n");
        fflush(stdout);
        mpPorts->endMaintenance();
        // The watch also runs for a station that merely held the right, and then there is no stop
        // to lift.
        if (mStopped) lift();
    }
}
