#include "game/satellite/mechanics/cQelSatelliteMechaPayout.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/VxPropertyList.h"
#include "game/satellite/mechanics/cQelSatelliteMechaProtocol.h"
#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelSatelliteMechaPayout, VxObject, 0);

namespace {

u32 paidOf(const cQelSatelliteMechaSerial& driver, u32 seat) {
    const s32 paid = driver.getHopperPaidCount(seat);
    return paid > 0 ? static_cast<u32>(paid) : 0;
}

}  // namespace

// Books what the last report adds: of the medals up to the payout's amount,
// those beyond the highest count already booked. A count that falls is
// booked again only once it passes that count.
void cQelSatelliteMechaPayout::count(cQelDataSatellite& data) {
    const u32 s = seat();
    if (!mStarted && mpDriver->getLastHopperReport(s).mState != qelMecha::kReportIdle) mStarted = true;
    // On the error path the hopper may have run and stopped between two
    // reports that came through: a paid count shows that it ran.
    if (!mStarted && mNewReport && (mState == num(eState::Error) || mState == num(eState::ErrorWaitIdle)) &&
        paidOf(*mpDriver, s) > 0)
        mStarted = true;
    if (!mNewReport || !mStarted) return;
    mPaidNew = paidOf(*mpDriver, s);
    const u32 booked = std::min(mPaidNew, mAmount);
    if (booked > mPaidOld) {
        data.payOut(booked - mPaidOld);
        mRunBooked += booked - mPaidOld;
        mPaidOld = booked;
    } else if (mPaidNew < mPaidOld) {
        ++mDips;
        std::fprintf(stderr, "hopper ST%d: paid count fell from %u to %u; booked medals stay booked\n", mStation + 1,
                     mPaidOld, mPaidNew);
    }
}

// A board keeps paying what it was told when the program that told it dies,
// and reports that payout (its amount, its count) until a host closes it.
// The seat's credit, restored from the center's store, still holds the
// payout's medals that the store had not seen paid. A seat in step with
// the store knows how many: the store's pending medals (the restored
// credit's share waiting for the hopper) are the amount less what it saw
// paid, and a store that holds none has seen the payout end (the hopper
// starts only once the store holds its payout). Without the store's
// pending, when the whole credit went into the payout (an amount below the
// payout limit), that is the amount less the medals the store saw paid.
// The payout goes on from the board's count: the medals paid since the
// store's last look are booked now, none twice, and what the board does
// not pay returns to the credit.
bool cQelSatelliteMechaPayout::resumeLeftPayout(cQelDataSatellite& data) {
    const u32 s = seat();
    const cQelSatelliteMechaSerial::HopperReport& report = mpDriver->getLastHopperReport(s);
    const u32 amount = report.mValue > 0 ? static_cast<u32>(report.mValue) : 0;
    const u32 paid = std::min(paidOf(*mpDriver, s), amount);
    if (amount == 0 || (report.mState == qelMecha::kReportIdle && paid == 0)) return false;
    if (mState != num(eState::Idle) && mState != num(eState::Ready)) return false;
    const u32 waiting = data.getRestoredPending();
    u32 stored;
    if (mStoreHandshake && data.isRestored() && waiting <= amount) {
        // The restored block holds those medals waiting already.
        const u32 pending = data.getPayoutPending();
        if (!data.startPayout(waiting > pending ? waiting - pending : 0)) return false;
        stored = waiting == 0 ? paid : std::min(amount - waiting, paid);
    } else {
        if (!data.startPayout()) return false;
        const u32 pending = data.getPayoutPending();
        stored = amount > pending ? std::min(amount - pending, paid) : 0;
    }
    mAmount = amount;
    mPaidNew = mPaidOld = stored;
    mStepped = false;
    mStarted = true;
    mStatus = STATUS_PAYING;
    if (report.mState == qelMecha::kReportIdle)
        mState = num(eState::WaitIdle);
    else if (report.mState == qelMecha::kReportEnded)
        mState = num(eState::WaitEnded);
    else
        mState = num(eState::Paying);
    std::printf("hopper ST%d: the board holds a payout of %u medals, %u paid; the store has seen %u\n", mStation + 1,
                amount, paid, stored);
    std::fflush(stdout);
    return true;
}

bool cQelSatelliteMechaPayout::stepsOn(const cQelDataSatellite& data) const {
    return mStepped && mStatus == STATUS_PAYING && !mStepsStopped && mMode == 1 && mPaidOld >= mAmount &&
        mRunBooked < mRunAmount && data.getCreditRoom() != 0;
}

void cQelSatelliteMechaPayout::finish(cQelDataSatellite& data) {
    const bool more = stepsOn(data);
    data.returnPending();
    if (mStepped && !more) {
        // A payout above the limit leaves the rest to the attendant once
        // the hopper has paid the limit.
        if (mReservation && mRunBooked >= mRunAmount) mAttendantRequest = 1;
        mReservation = false;
    }
    if (!more) {
        mStatus = STATUS_READY;
        mRequest = false;
    }
    if (mStoreHandshake) {
        mState = num(eState::Closing);
    } else {
        mpDriver->sendHopperIdle(seat(), static_cast<s32>(mAmount));
        mState = num(eState::Idle);
    }
}

void cQelSatelliteMechaPayout::hopperTest() {
    const u32 s = seat();
    const s32 state = mpDriver->getLastHopperReport(s).mState;
    auto countTest = [&] {
        if (!mTestStarted && state != qelMecha::kReportIdle) mTestStarted = true;
        if (mNewReport && mTestStarted) {
            mTestOld = mTestNew;
            mTestNew = paidOf(*mpDriver, s);
            if (mTestNew > mTestOld) mTestCount += mTestNew - mTestOld;
        }
    };
    switch (static_cast<eTest>(mTestState)) {
        case eTest::Idle:
            if (mHopperTest) {
                mpDriver->startHopperPayout(s, 0);
                mTestNew = mTestOld = 0;
                mTestStarted = false;
                mTestState = num(eTest::Running);
            }
            break;
        case eTest::Running:
            countTest();
            if (!mHopperTest) {
                mpDriver->sendHopperIdle(s, 0);
                mTestState = num(eTest::Stopping);
            } else if (state == qelMecha::kReportEnded) {
                mpDriver->sendHopperAck(s, 0);
                mHopperTest = false;
                mTestState = num(eTest::WaitIdle);
            }
            break;
        case eTest::Stopping:
            if (mNewReport) {
                countTest();
                if (state == qelMecha::kReportEnded) {
                    mpDriver->sendHopperAck(s, 0);
                    mTestState = num(eTest::WaitIdle);
                }
            }
            break;
        case eTest::WaitIdle:
            if (mNewReport && state == qelMecha::kReportIdle) {
                mpDriver->sendHopperIdle(s, 0);
                mTestState = num(eTest::Idle);
            }
            break;
        default: break;
    }
}

void cQelSatelliteMechaPayout::update(cQelDataSatellite& data, const cQelDataCommonSatellite& common) {
    if (!mpDriver || mStation < 0) return;
    const u32 s = seat();
    mOverLimitAttendant = common.getOverLimitAttendant() != 0;
    const s32 reported = mpDriver->getHopperErrorIo(s);
    if (mState == num(eState::Ready) && (reported == qelMecha::kHopperRunaway || reported == qelMecha::kHopperSensor))
        mState = num(eState::Error);
    mNewReport = mpDriver->takeHopperReport(s);
    // An interrupt (a press of the button) ends a payout a medal at a time
    // after the medal in hand.
    if (mStepped && mStatus == STATUS_PAYING && (mInterrupt || mMode == 0)) mStepsStopped = true;
    const s32 reportState = mpDriver->getLastHopperReport(s).mState;
    if (mNewReport && !mReportSeen) {
        mReportSeen = true;
        // A payout taken up from an idle board (acknowledged, not closed)
        // books what the board paid since the store's last look and ends
        // with the board's next report, not this one: the seat pays for a
        // frame, so that its payout shows (its start, its end and the
        // credit it leaves) as any other.
        if (mTestState == num(eTest::Idle) && resumeLeftPayout(data)) {
            if (mState == num(eState::WaitIdle)) {
                count(data);
                return;
            }
        } else if (mStatus != STATUS_PAYING && (mState == num(eState::Idle) || mState == num(eState::Ready))) {
            // No payout of the store's to take up: what waited for the
            // hopper is credit again.
            data.returnPending();
        }
    }

    hopperTest();
    if (mTestState != num(eTest::Idle)) return;

    const s32 amount = static_cast<s32>(mAmount);
    switch (static_cast<eState>(mState)) {
        case eState::Idle:
            mStatus = STATUS_IDLE;
            if (mNewReport && reportState == qelMecha::kReportEnded) {
                mState = num(eState::StrayEnd);
            } else if (mMode == 1) {
                mStatus = STATUS_READY;
                mState = num(eState::Ready);
            }
            break;
        case eState::Ready: {
            if (mNewReport && reportState == qelMecha::kReportEnded) {
                mState = num(eState::StrayEnd);
                break;
            }
            if (mMode == 0) {
                mState = num(eState::Idle);
                break;
            }
            const u32 room = data.getCreditRoom();
            if (!mRequest || room == 0) break;
            const u32 limit = common.getMaximumPayout();
            if (mOverLimitAttendant && room > limit) {
                mAttendantRequest = 1;
                mRequest = false;
                break;
            }
            if (mStoreHandshake) {
                // A medal at a time: at most the limit, the rest to the
                // attendant afterwards.
                mStepped = true;
                mStepsStopped = false;
                mRunAmount = std::min(room, limit);
                mRunBooked = 0;
                mReservation = room > limit;
                mAmount = mPaidNew = mPaidOld = 0;
                mStatus = STATUS_PAYING;
                mState = num(eState::Step);
                break;
            }
            // The pending is what the hopper pays: a credit above the
            // limit keeps the rest, which the attendant pays afterwards.
            data.startPayout(limit);
            u32 pending = data.getPendingPayout();
            if (pending == 0) {
                mStatus = STATUS_READY;
                mRequest = false;
                break;
            }
            if (pending > limit || data.getCreditRoom() != 0) {
                pending = std::min(pending, limit);
                mReservation = true;
            }
            mAmount = pending;
            mPaidNew = mPaidOld = 0;
            mStatus = STATUS_PAYING;
            mState = num(eState::Start);
            break;
        }
        case eState::Step:
            if (mStepsStopped || mMode == 0 || mRunBooked >= mRunAmount || data.getCreditRoom() == 0) {
                mAmount = mPaidOld;  // nothing asked: the payout ends here
                finish(data);
            } else if (data.startPayout(1) && data.getPayoutPending() != 0) {
                mAmount = data.getPayoutPending();
                mPaidNew = mPaidOld = 0;
                mStarted = false;
                mState = num(eState::WaitStored);
            }
            break;
        case eState::Cleared:
            // The second report since answers a frame that carried the
            // board's close (the first may answer one sent before it); a
            // board that shows its count gone has taken it already.
            if (mNewReport) {
                ++mClearReports;
                if (mClearReports >= 2 ||
                    (reportState == qelMecha::kReportIdle && paidOf(*mpDriver, s) == 0 &&
                     mpDriver->getLastHopperReport(s).mValue == 0))
                    mState = num(eState::Step);
            }
            break;
        case eState::WaitStored:
            if (mInterrupt || mMode == 0 || mStepsStopped) {
                // Nothing paid: all of it goes back, and the store sees it
                // before another payout starts.
                mStepsStopped = true;
                if (!mStepped) mReservation = false;
                finish(data);
            } else if (data.isPayoutStored()) {
                mState = num(eState::Start);
            }
            break;
        case eState::Start:
            mpDriver->startHopperPayout(s, amount);
            mStarted = false;
            mState = num(eState::Paying);
            break;
        case eState::Paying:
            count(data);
            if (mNewReport && mStarted && mPaidNew >= mAmount) {
                mState = num(eState::WaitEnded);
            } else if (mNewReport && mStarted &&
                       (reportState == qelMecha::kReportEnded || reportState == qelMecha::kReportIdle)) {
                // The board stood still short of the amount (a payout taken
                // up from the board, stopped by the program before this
                // start): ended, it waits for the acknowledgement; idle, it
                // was acknowledged. The rest goes back to the credit.
                mReservation = false;
                mState = num(reportState == qelMecha::kReportEnded ? eState::WaitEnded : eState::WaitIdle);
            }
            if (mpDriver->getHopperError(s) != 0) {
                mRequest = false;
                mStepsStopped = true;
                mState = num(eState::Error);
            } else if (mState == num(eState::Paying) && (mInterrupt || mMode == 0)) {
                mState = num(eState::Interrupting);
            }
            break;
        case eState::Interrupting:
            if (mNewReport && mStarted) {
                count(data);
                if (mPaidNew < mAmount) {
                    mpDriver->sendHopperIdle(s, amount);
                    mReservation = false;
                }
                mState = num(eState::WaitEnded);
            } else {
                count(data);
            }
            break;
        case eState::WaitEnded:
            count(data);
            if (mNewReport && reportState == qelMecha::kReportEnded) {
                mpDriver->sendHopperAck(s, amount);
                mState = num(eState::WaitIdle);
            }
            break;
        case eState::WaitIdle:
            count(data);
            if (mNewReport && reportState == qelMecha::kReportIdle) {
                if (mReservation && !mStepped) {
                    mReservation = false;
                    mAttendantRequest = 1;
                }
                finish(data);
            }
            break;
        case eState::Closing:
            // Once the store holds the credit the payout left; a payout a
            // medal at a time then goes on with its next medal once the
            // board has forgotten this one.
            if (data.isPayoutStored()) {
                mpDriver->sendHopperIdle(s, amount);
                mClearReports = 0;
                mState = num(mStatus == STATUS_PAYING ? eState::Cleared : eState::Idle);
            }
            break;
        case eState::Error:
            // The hopper may still be running (a runaway): the medals it
            // reports up to the amount are booked until it stands still.
            count(data);
            mpDriver->sendHopperAck(s, 0);
            mState = num(eState::ErrorWaitIdle);
            break;
        case eState::ErrorWaitIdle:
            count(data);
            if (mNewReport && reportState == qelMecha::kReportIdle) {
                mReservation = false;
                finish(data);
            }
            break;
        case eState::StrayEnd:
            mpDriver->sendHopperAck(s, 0);
            mState = num(eState::StrayWaitIdle);
            break;
        case eState::StrayWaitIdle:
            if (mNewReport && reportState == qelMecha::kReportIdle) {
                mpDriver->sendHopperIdle(s, 0);
                mState = num(eState::Idle);
            }
            break;
        default: break;
    }
}

void cQelSatelliteMechaPayout::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "サテライト番号", &mStation);
    list->addMember<VX_TYPE_S32>(this, "払い出しモード", &mMode);
    list->addMember<VX_TYPE_S32>(this, "払い出しステータス", &mStatus);
    list->addMember<VX_TYPE_BOOL>(this, "払い出し指示", &mRequest);
    list->addMember<VX_TYPE_BOOL>(this, "払い出し中断指示", &mInterrupt);
    list->addMember<VX_TYPE_BOOL>(this, "更新フラグ", &mNewReport);
    list->addMember<VX_TYPE_U32>(this, "制御番号", &mState);
    list->addMember<VX_TYPE_U32>(this, "払い出し指示枚数", &mAmount);
    list->addMember<VX_TYPE_U32>(this, "払い出し済み枚数new", &mPaidNew);
    list->addMember<VX_TYPE_U32>(this, "払い出し済み枚数old", &mPaidOld);
    list->addMember<VX_TYPE_BOOL>(this, "アテンダントタイミング", &mOverLimitAttendant);
    list->addMember<VX_TYPE_BOOL>(this, "アテンダント予約", &mReservation);
    list->addMember<VX_TYPE_S32>(this, "アテンダント状態", &mAttendantRequest);
    list->addMember<VX_TYPE_BOOL>(this, "ホッパーテスト", &mHopperTest);
    list->addMember<VX_TYPE_U32>(this, "ホッパーテスト制御", &mTestState);
    list->addMember<VX_TYPE_U32>(this, "ホッパーテストカウント", &mTestCount);
}
