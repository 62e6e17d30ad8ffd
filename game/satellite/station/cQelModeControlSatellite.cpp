#include "game/satellite/station/cQelModeControlSatellite.h"

#include <cstdio>

#include "engine/scene/sUnit.h"
#include "game/common/cQelDataCommonSatellite.h"
#include "game/common/cQelDataSatellite.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/screens/uQelCommonTimer.h"
#include "game/satellite/screens/uQelNotice.h"
#include "game/satellite/screens/uQelNoticePocketIn.h"
#include "game/satellite/station/cQelCockpitSatellite.h"

VX_DTI_DEFINE(cQelModeControlSatellite, cQelGameControlBase, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cQelLuckyChallengeControlSatellite, cQelModeControlSatellite, 0);
VX_DTI_DEFINE(cQelJpChallengeControlSatellite, cQelModeControlSatellite, 0);
VX_DTI_DEFINE(cQelJpWaitControlSatellite, cQelModeControlSatellite, 0);
VX_DTI_DEFINE(cQelPremiumGameControlSatellite, cQelModeControlSatellite, 0);

// ---- Shared by every mode control ----

cQelModeControlSatellite::cQelModeControlSatellite(s32 station, cQelGameBaseSatellite::eModeKind kind)
    : mStation(station), mKind(kind) {
    takeSeatSources(station);
}

cQelModeControlSatellite::~cQelModeControlSatellite() { cQelGameBaseSatellite::destroy(mpMode); }

s32 cQelModeControlSatellite::winLamp(u32 win) {
    if (win == 0) return 12;
    if (win < 500) return 7;
    if (win < 1000) return 8;
    if (win < 5000) return 9;
    return 10;
}

void cQelModeControlSatellite::setUnitGroup(bool on) {
    if (sUnit* units = sUnit::getInstance()) units->setGroupEnable(20u + (static_cast<u32>(mStation) & 1u), on);
}

bool cQelModeControlSatellite::code(u32 c) const { return mpSeat && mpSeat->isCenterCode(c); }

void cQelModeControlSatellite::phase(u32 p) {
    if (mpSeat) mpSeat->setPhase(p);
}

void cQelModeControlSatellite::init() {
    if (!mpMode) {
        cQelGameBaseSatellite::cCreateArgs args;
        args.mStation = mStation;
        mpMode = cQelGameBaseSatellite::create(mKind, args);
    }
    if (!mpMode || mpMode->init()) {
        if (mpMode) mpMode->update();
        mReady = true;
        go(0, 1);
    } else {
        go(0, 0);
    }
}

bool cQelModeControlSatellite::onCode(u32 c, s32 step, s32 state, s32 sub) {
    if (!code(c)) return false;
    if (step != 0) post(step);
    go(state == kKeep ? mState : state, sub);
    return true;
}

bool cQelModeControlSatellite::onIdle(u32 answer, s32 state, s32 sub) {
    if (!idle()) return false;
    phase(answer);
    go(state == kKeep ? mState : state, sub);
    return true;
}

bool cQelModeControlSatellite::jackpotShared(s32 lampAtZero) {
    if (mState == 8) {
        if (mSubState == 43 && mResumeRequest) mSubState = 42;
        return true;
    }
    if (mState == 4 && mpSeat && !code(48)) {
        const u8 d = mpSeat->getCenterStateByteD();
        if (d == 3)
            lamp(48, 39);
        else if (d == 0)
            lamp(lampAtZero, lampAtZero);
    }
    if ((mSubState == 21 || mSubState == 29) && code(39)) {
        mEnding = true;
        go(5, 31);
        return true;
    }
    return false;
}

bool cQelModeControlSatellite::endOfPlay() {
    if (!code(1)) return false;
    const s8 mode = mpSeat->getCenterMode();
    const bool bit = mpSeat->testCenterStateBit(static_cast<u32>(mStation));
    if (mode == 1 && bit) {
        mpSeat->latchSeatFlag();
        mpSeat->releaseSeatFlagLatch();
    } else if (mode == 4 && bit) {
        mpSeat->startRightInPlay();
    }
    phase(1);
    mEnded = true;
    return true;
}

void cQelModeControlSatellite::update() {
    if (isModeReported() && !mSuspendReported) mSuspendReported = true;
    if (mSuspendRequest && mEndRequest) {
        if (!mSuspended) {
            setUnitGroup(false);
            if (mpMode) mpMode->suspend();
        }
        mSuspendRequest = false;
        mResumeRequest = false;
        mSuspended = true;
        suspendedState();
    }
    if (mState == 0 && mSubState == 0) {
        if (!mpMode || mpMode->init()) {
            mReady = true;
            go(0, 1);
        }
    } else if (mState == 0 && mSubState == 1) {
        if (mEndRequest) startPlay();
    } else {
        step();
    }
    if (mReady && mpMode) mpMode->update();
}

// ---- Jackpot challenge ----

void cQelJpChallengeControlSatellite::init() {
    setHopperPayoutAllowed(false);
    cQelModeControlSatellite::init();
}

void cQelJpChallengeControlSatellite::step() {
    struct Play {
        u32 code;
        s32 step;  // 0: none
        s32 lampEven, lampOdd;
    };
    // Sub-states 3 to 28 in pairs: the code (and step and lamp), then the
    // answer once the mode is idle.
    static constexpr Play kPlay[] = {
        {34, 89, 32, 32}, {35, 90, -1, -1}, {36, 91, 34, 34}, {37, 92, 35, 35}, {38, 93, -1, -1},
        {40, 94, 58, 58}, {41, 95, -1, -1}, {42, 0, -1, -1},  {43, 96, 46, 37}, {44, 0, -1, -1},
        {45, 97, -1, -1}, {46, 98, -1, -1}, {47, 99, 47, 38},
    };
    const bool changed = mState == 4 && mpSeat && !code(48) && mpSeat->getCenterStateByteD() != mByteD;
    if (jackpotShared(40)) return;
    if (changed) {
        lamp(49, 49);
        mByteD = mpSeat->getCenterStateByteD();
    }
    const s32 sub = mSubState;
    if (sub >= 3 && sub <= 28) {
        const Play& p = kPlay[(sub - 3) / 2];
        if ((sub - 3) % 2 == 0) {
            if (!code(p.code)) return;
            if (p.step != 0) post(p.step);
            if (p.code == 34)
                lamp(32, 32, 33);
            else if (p.code == 40)
                lamp(58, 58, (mStation & 1) ? 36 : 45);
            else if (p.lampEven >= 0)
                lamp(p.lampEven, p.lampOdd);
            ++mSubState;
        } else if (idle()) {
            phase(p.code - 1);
            if (p.code == 38) {
                go(3, 13);
            } else if (p.code == 40) {
                if (mpSeat) mByteD = mpSeat->getCenterStateByteD();
                go(4, 15);
            } else {
                ++mSubState;
            }
        }
        return;
    }
    switch (sub) {
        case 29:
            if (!onCode(48, 100, kKeep, 30)) break;
            lamp(43, 43);
            mEnding = true;
            break;
        case 30: onIdle(47, 6, 39); break;
        case 31:
            if (onCode(39, 102, kKeep, 32)) lamp(41, 41);
            break;
        case 32: onIdle(38, kKeep, 33); break;
        case 33:
            if (onCode(50, 103, kKeep, 34) && mStation >= 0 && mStation <= 5) lamp(60 + mStation, 60 + mStation);
            break;
        case 34: onIdle(49, kKeep, 35); break;
        case 35:
            if (onCode(51, 104, kKeep, 36)) lamp(44, 44);
            break;
        case 36: onIdle(50, kKeep, 37); break;
        case 37: onCode(52, 105, kKeep, 38); break;
        case 38: onIdle(51, 7, 41); break;
        case 39:
            if (onCode(49, 101, kKeep, 40)) {
                const s32 l = winLamp(mpMode ? mpMode->getWinAmount() : 0);
                lamp(l, l);
            }
            break;
        case 40: onIdle(48, 7, 41); break;
        case 41:
            if (endOfPlay()) go(8, 42);
            break;
        default: break;
    }
}

// ---- Jackpot wait ----

void cQelJpWaitControlSatellite::step() {
    if (jackpotShared(42)) return;
    const s32 sub = mSubState;
    switch (sub) {
        case 3:
            if (!code(34)) break;
            post(106);
            setHopperPayoutAllowed(true);
            lamp(32, 32, 42);
            mSubState = 4;
            break;
        case 4:
        case 6:
        case 8:
        case 10:
            phase(33 + static_cast<u32>(sub - 4) / 2);
            ++mSubState;
            break;
        case 5:
        case 7:
        case 9:
        case 11:
            if (code(35 + static_cast<u32>(sub - 5) / 2)) ++mSubState;
            break;
        case 12:
            phase(37);
            go(3, 13);
            break;
        case 13:
            if (!onCode(40, 0, kKeep, 14)) break;
            if (mpMode) mpMode->closeBetting();
            if (mpSeat && mpSeat->getStockByte() != 0) setHopperPayoutAllowed(false);
            lamp(45, 36);
            break;
        case 14: onIdle(39, 4, 15); break;
        case 29:
            if (!onCode(48, 107, kKeep, 30)) break;
            mEnding = true;
            lamp(42, 42);
            break;
        case 30: onIdle(47, 6, 39); break;
        case 31:
            if (!code(39)) break;
            if (mpMode) mpMode->setJackpotWon();
            onCode(39, 107, kKeep, 32);
            lamp(42, 42);
            break;
        case 32: onIdle(38, kKeep, 33); break;
        case 33:
            if (onCode(50, 0, kKeep, 34) && mStation >= 0 && mStation <= 5) lamp(60 + mStation, 60 + mStation);
            break;
        case 34:
            phase(49);
            mSubState = 35;
            break;
        case 35:
            if (onCode(51, 0, kKeep, 36)) lamp(42, 42);
            break;
        case 36: onIdle(50, kKeep, 37); break;
        case 37: onCode(52, 108, kKeep, 38); break;
        case 38: onIdle(51, 7, 41); break;
        case 39: onCode(49, 108, kKeep, 40); break;
        case 40: onIdle(48, 7, 41); break;
        case 41:
            if (endOfPlay()) go(8, 42);
            break;
        default:
            // 15-28: the codes 41-47 in turn, each answered at once.
            if (sub >= 15 && sub <= 28) {
                const u32 c = 41 + static_cast<u32>(sub - 15) / 2;
                if (!code(c)) break;
                if (c == 43) lamp(46, 37);
                if (c == 47) lamp(47, 38);
                phase(c - 1);
                mSubState = c == 47 ? 29 : sub + 2;
            }
            break;
    }
}

// ---- Premium game ----

void cQelPremiumGameControlSatellite::init() {
    setHopperPayoutAllowed(false);
    cQelModeControlSatellite::init();
}

void cQelPremiumGameControlSatellite::step() {
    static constexpr s32 kLamp[6] = {25, 27, 28, 26, 30, 29};
    switch (mState) {
        case 1:
            if (onCode(54, 109, 2, 0)) setLamp(24, mStation >= 0 && mStation <= 5 ? kLamp[mStation] : -1);
            break;
        case 2: onIdle(53, 3, 0); break;
        case 3: onCode(55, 110, 4, 0); break;
        case 4:
            if (mpSeat && mpSeat->getCenterStateByteA() != 0) break;
            setLamp(58, -1);
            go(5, 0);
            break;
        case 5: onIdle(54, 6, 0); break;
        case 6:
            if (onCode(56, 111, 7, 0)) phase(55);
            break;
        case 7:
            if (!code(57)) break;
            if (mpMode) mpMode->endPlay();
            go(8, 0);
            break;
        case 8:
            if (onIdle(56, 9, 0)) mEnding = true;
            break;
        case 9:
            if (!code(58)) break;
            setLamp(winLamp(mpMode ? mpMode->getWinAmount() : 0), -1);
            onCode(58, 112, 10, 0);
            break;
        case 10: onIdle(57, 13, 0); break;
        case 13: onCode(59, 0, 14, 0); break;
        case 14: onIdle(58, 15, 0); break;
        case 15:
            if (endOfPlay()) go(16, 1);
            break;
        default: break;
    }
}

// ---- Lucky challenge ----

cQelLuckyChallengeControlSatellite::cQelLuckyChallengeControlSatellite(s32 station, cQelCockpitSatellite* cockpit)
    : cQelModeControlSatellite(station, cQelGameBaseSatellite::MODE_LUCKY_2), mpCockpit(cockpit) {}

cQelLuckyChallengeControlSatellite::~cQelLuckyChallengeControlSatellite() { end(); }

void cQelLuckyChallengeControlSatellite::init() {
    mKind = mpSeat && mpSeat->getLuckyVersion() == 1 ? cQelGameBaseSatellite::MODE_LUCKY_1
                                                     : cQelGameBaseSatellite::MODE_LUCKY_2;
    cQelModeControlSatellite::init();
}

void cQelLuckyChallengeControlSatellite::end() {
    for (UnitLink* l : {&mBetTimeNotice, &mGameStartNotice, &mGameEndNotice, &mPocketNotice, &mAllMessage,
                        &mLuckyMessage, &mBetTimer})
        qelKillUnit(*l);
    cQelModeControlSatellite::end();
}

void cQelLuckyChallengeControlSatellite::pocket() {
    const u32 n = mpCommon ? mpCommon->getEntryListLength() : 0;
    const s32 pocket = n != 0 && mpCommon ? mpCommon->getEntry(n - 1) : -1;
    mLastPocket = pocket;
    if (mpMode) mpMode->setResultPocket(pocket);
    qelKillUnit(mPocketNotice);
    const bool first = mKind == cQelGameBaseSatellite::MODE_LUCKY_1;
    if (pocket == 4) lamp(6, 6);
    uQelNoticePocketIn* notice = uQelNoticePocketIn::createForLucky(pocket, first);
    if (!notice) {
        // No notice for this pocket here (the chance pocket, or ALL and
        // LUCKY in the second version): the ball is answered without one.
        if (pocket == 5 || pocket < 0 || pocket > 7)
            std::fprintf(stderr, "lucky challenge ST%d: pocket %d has no notice\n", mStation + 1, pocket);
        mSubState = 25;
        return;
    }
    const char* layout = pocket == 4 ? "st\\cmn\\gui\\ntc_win_drask" : "st\\cmn\\gui\\ntc_win";
    qelAddStationNotice(mPocketNotice, mStation, notice, layout, 13);
    mSubState = (pocket == 6 || pocket == 7) ? 23 : 25;
}

void cQelLuckyChallengeControlSatellite::step() {
    const s32 sub = mSubState;
    if (mState == 7) {
        if (sub == 36 && mResumeRequest) mSubState = 37;
        return;
    }
    switch (sub) {
        case 2:
            if (onCode(74, 72, kKeep, 3)) lamp(55, 55, 56);
            break;
        case 3: onIdle(73, 1, 4); break;
        case 4: onCode(75, 73, kKeep, 5); break;
        case 5: onIdle(74, 1, 6); break;
        case 6: onCode(76, 74, kKeep, 7); break;
        case 7: onIdle(75, 1, 8); break;
        case 8: onCode(77, 75, kKeep, 9); break;
        case 9: onIdle(76, 2, 10); break;
        case 10: {
            if (!code(61)) break;
            qelAddStationNotice(mBetTimeNotice, mStation, new uQelNoticeBetTime(), "st\\mini\\cmn\\gui\\bettime", 13);
            auto* timer = new uQelCommonBetTimer();
            timer->setup(false, mpCommon ? mpCommon->getBetTime() : 0, true, 5);
            if (qelAddStationNotice(mBetTimer, mStation, timer, "st\\cmn\\gui\\timebet", 13))
                timer->setPosition(160.0f, 396.0f);
            post(76);
            setHopperPayoutAllowed(true);
            showBetButtons();
            phase(60);
            mSubState = 11;
            break;
        }
        case 11:
            if (uExtGUIInstantDisp* t = qelDisplayOf(mBetTimer)) t->open();
            mSubState = 12;
            break;
        case 12: mSubState = 13; break;
        case 13:
            if (cUnit* u = mBetTimer.get())
                if (auto* t = u->as<uQelCommonTimerBase>()) t->setTime(mpCommon ? mpCommon->getBetTime() : 0);
            if (!code(62)) break;
            if (uExtGUIInstantDisp* t = qelDisplayOf(mBetTimer)) t->close();
            qelKillUnit(mBetTimeNotice);
            if (mpMode) mpMode->endBetTime();
            mSubState = 14;
            break;
        case 14: {
            uExtGUIInstantDisp* t = qelDisplayOf(mBetTimer);
            if (!idle() || (t && !t->isClosed())) break;
            qelKillUnit(mBetTimer);
            phase(61);
            bool stock = false;
            for (u32 i = 0; mpSeat && i < 4; ++i) stock = stock || mpSeat->getStockRowB(i) != 0;
            if (stock) setHopperPayoutAllowed(false);
            hideBetButtons();
            go(3, 16);
            break;
        }
        case 16:
            if (code(63)) {
                post(78);
                mSubState = 17;
            } else if (code(72)) {
                mEnding = true;
                post(77);
                mSubState = 20;
            }
            break;
        case 17: onIdle(62, 3, 18); break;
        case 18: {
            if (!code(64)) break;
            post(79);
            auto* n = new uQelNoticeGameStart();
            if (qelAddStationNotice(mGameStartNotice, mStation, n, "st\\cmn\\gui\\startend_start", 13, 0x20000,
                                    0x800000))
                n->setPosition(640.0f, 210.0f);
            lamp(58, 58, 57);
            mSubState = 19;
            break;
        }
        case 19:
            if (!isNoticeGone(mGameStartNotice)) break;
            onIdle(63, 4, 21);
            break;
        case 20: onIdle(71, 6, 35); break;
        case 21: onCode(65, 80, kKeep, 22); break;
        case 22:
            if (code(66)) pocket();
            break;
        case 23: {
            uExtGUIInstantDisp* n = qelDisplayOf(mPocketNotice);
            if (n && !n->isOpen()) break;
            const bool all = mLastPocket == 6;
            cUnit* message = all ? static_cast<cUnit*>(new uQelNoticeLuckyMessageAll())
                                 : static_cast<cUnit*>(new uQelNoticeLuckyMessageLucky());
            qelAddStationNotice(all ? mAllMessage : mLuckyMessage, mStation, message,
                                all ? "st\\rlt\\lucky\\gui\\call_all" : "st\\rlt\\lucky\\gui\\call_center", 13, 0x20000,
                                0x800000);
            mFrame = 0;
            mSubState = 24;
            break;
        }
        case 24:
            if (++mFrame < 60) break;
            qelKillUnit(mAllMessage);
            qelKillUnit(mLuckyMessage);
            mSubState = 25;
            break;
        case 25: onIdle(65, 4, 26); break;
        case 26:
            if (code(68)) {
                post(81);
                mLastPocket = -1;
                go(5, 27);
            } else if (code(70)) {
                mEnding = true;
                go(6, 30);
            } else if (code(73)) {
                mEnding = true;
                if (mKind == cQelGameBaseSatellite::MODE_LUCKY_2 && mLastPocket != 4) {
                    go(6, 28);
                } else {
                    phase(72);
                    go(6, 30);
                }
            }
            break;
        case 27:
            if (!idle()) break;
            phase(67);
            qelKillUnit(mPocketNotice);
            go(4, 21);
            break;
        case 28: {
            if (!code(73)) break;
            auto* n = new uQelNoticeGameEnd();
            if (qelAddStationNotice(mGameEndNotice, mStation, n, "st\\cmn\\gui\\startend_end", 13, 0x20000, 0x800000))
                n->setPosition(640.0f, 210.0f);
            mSubState = 29;
            break;
        }
        case 29:
            if (!isNoticeGone(mGameEndNotice)) break;
            phase(72);
            mSubState = 30;
            break;
        case 30: onCode(70, 85, kKeep, 31); break;
        case 31:
            if (!idle()) break;
            phase(69);
            lamp(winLamp(mpMode ? mpMode->getWinAmount() : 0), winLamp(mpMode ? mpMode->getWinAmount() : 0));
            mSubState = 32;
            break;
        case 32: onCode(71, 87, kKeep, 33); break;
        case 33:
            if (!idle()) break;
            post(88);
            mSubState = 34;
            break;
        case 34: onIdle(70, 6, 35); break;
        case 35:
            if (endOfPlay()) go(7, 37);
            break;
        default: break;
    }
}

// ---- The cockpit's bet buttons in the lucky challenge ----

void cQelLuckyChallengeControlSatellite::showBetButtons() {
    if (mpCockpit) mpCockpit->showBetButtons();
}

void cQelLuckyChallengeControlSatellite::hideBetButtons() {
    if (mpCockpit) mpCockpit->hideBetButtons();
}
