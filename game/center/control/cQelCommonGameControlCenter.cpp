/*
 * Runs one round of the center game, in its normal, emergency or boss form, as a machine of phases
 * and steps advanced from update(). A typical step sends a command to the roulette and the mode
 * object and a code to the stations, and a later step waits until both objects are idle and the
 * stations have answered. The round goes from the start through bet time, the field, the balls and
 * the results, then back to waiting for go. mLottery carries the pocket kind, the voice queue and
 * the lucky-device flag across phases. init() builds the mode object that the phases drive, and
 * end() releases it.
 */
#include "game/center/control/cQelCommonGameControlCenter.h"

#include <cstdio>

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelBossBattleCenter.h"
#include "game/center/modes/cQelEmergencyCenter.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/stage/QelCenterControls.h"
#include "game/center/stage/cQelAdditionalResultGroupCenter.h"
#include "game/center/stage/cQelCenterGameServices.h"
#include "game/center/stage/cQelCenterMain.h"
#include "game/center/stage/cQelSatelliteGameManager.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/uExtGUIInstantDisp.h"

VX_DTI_DEFINE(cQelCommonGameControlCenter, cQelGameControlBase, 0);

namespace {

void playSe(s32 n) {
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playSe(n);
}

const char* gameName(s32 kind) {
    return kind == cQelCommonGameControlCenter::kEmergency ? "emergency"
        : kind == cQelCommonGameControlCenter::kBoss       ? "boss"
                                                           : "normal";
}
}  // namespace

// The roulette, manager and view owner are borrowed: end() deletes none of them, so they have to
// outlive this object.
cQelCommonGameControlCenter::cQelCommonGameControlCenter(s32 kind, cQelRoulette* roulette,
                                                         cQelSatelliteGameManager* manager, cQelViewControl* owner)
    : mKind(kind), mpRoulette(roulette), mpManager(manager), mpOwner(owner) {
    mLottery.mKind = kind;
}

// end() nulls the pointers it deletes, so the destructor may follow an explicit end() without
// deleting anything twice.
cQelCommonGameControlCenter::~cQelCommonGameControlCenter() { end(); }

cQelDataCenter* cQelCommonGameControlCenter::data() const { return mpManager ? mpManager->getData() : nullptr; }

cQelCenterGameServices* cQelCommonGameControlCenter::devices() const { return cQelCenterGameServices::get(); }

// Without a manager this is false, so a step that waits for a station answer stays where it is.
bool cQelCommonGameControlCenter::allIn(u8 code) const { return mpManager && mpManager->areAllStations(code); }

s32 cQelCommonGameControlCenter::pick(s32 normal, s32 emergency, s32 boss) const {
    return mKind == kNormal ? normal : mKind == kEmergency ? emergency : boss;
}

void cQelCommonGameControlCenter::both(s32 command) {
    if (mpRoulette) mpRoulette->requestStep(command);
    if (mpMode) mpMode->requestStep(command);
}

// A missing roulette or mode counts as done, so a wait is not held up by an object that does not
// exist. The station answers are tested separately with allIn().
bool cQelCommonGameControlCenter::bothDone() const {
    return (!mpRoulette || mpRoulette->isIdle()) && (!mpMode || mpMode->isIdle());
}

void cQelCommonGameControlCenter::modeOnly(s32 command) {
    if (mpMode) mpMode->requestStep(command);
}

bool cQelCommonGameControlCenter::modeDone() const { return !mpMode || mpMode->isIdle(); }

bool cQelCommonGameControlCenter::anyEntry() const {
    for (u8 e : mEntry)
        if (e) return true;
    return false;
}

void cQelCommonGameControlCenter::setModeBall(u32 number) {
    if (!mpMode) return;
    // The casts hold because init() picks the class of mpMode from the same mKind, with the boss
    // class as the default. A new kind needs a case in init() and in each of these switches.
    switch (mKind) {
        case kNormal: static_cast<cQelCenterMain*>(mpMode)->mBallCount = static_cast<s32>(number); break;
        case kEmergency: static_cast<cQelEmergencyCenter*>(mpMode)->setBallNumber(static_cast<s32>(number)); break;
        default: static_cast<cQelBossBattleCenter*>(mpMode)->setBallNumber(static_cast<s32>(number)); break;
    }
}

void cQelCommonGameControlCenter::setModeBallKind(s32 kind) {
    if (!mpMode) return;
    switch (mKind) {
        case kNormal: static_cast<cQelCenterMain*>(mpMode)->setBallKind(kind); break;
        case kEmergency: static_cast<cQelEmergencyCenter*>(mpMode)->setBallKind(kind); break;
        default: static_cast<cQelBossBattleCenter*>(mpMode)->setBallKind(kind); break;
    }
}

void cQelCommonGameControlCenter::clearModeBallKind() {
    if (!mpMode) return;
    switch (mKind) {
        // The normal mode has no clear call here and takes -1 as its "no kind" value.
        case kNormal: static_cast<cQelCenterMain*>(mpMode)->setBallKind(-1); break;
        case kEmergency: static_cast<cQelEmergencyCenter*>(mpMode)->clearBallKind(); break;
        default: static_cast<cQelBossBattleCenter*>(mpMode)->clearBallKind(); break;
    }
}

void cQelCommonGameControlCenter::openNotice(UnitLink& link, const char* layout) {
    // The old notice is killed first, so a link holds one notice at most. If the layout or the
    // unit manager is missing, the link stays null; the steps that wait on a notice skip their
    // test for a null link, so the round goes on without it.
    killNotice(link);
    sResource* resources = sResource::getInstance();
    sUnit* units = sUnit::getInstance();
    cResource* r = resources ? resources->getResource(&rGUI::DTI, layout, sResource::REQ_LOOKUP) : nullptr;
    if (r && r->isKindOf(&rGUI::DTI) && units) {
        auto* notice = new uExtGUIInstantDisp();
        notice->setResource(static_cast<rGUI*>(r));
        notice->setPart(0, "insanm");
        notice->setPosition(512.0f, 384.0f);
        // Once added, the unit is ended through kill() on the link. A notice that could not be
        // added has no other holder and is deleted here.
        if (units->addUnit(13, notice, 0x40000)) {
            notice->open();
            link = notice;
        } else {
            delete notice;
        }
    }
    if (r) r->release();
}

void cQelCommonGameControlCenter::killNotice(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

// ---- Life ----

void cQelCommonGameControlCenter::init() {
    cQelDataCenter* d = data();
    mLottery.mpData = d;
    mLottery.mpSound = cQelSoundCenter::getInstance();
    mLottery.mVoice.clear();
    if (mpOwner) {
        if (mKind == kNormal)
            mpOwner->requestView0();
        else if (mKind == kEmergency)
            mpOwner->requestView3();
        else
            mpOwner->requestView2();
    }
    // The array is filled with the present pocket values before the call, so an entry that the
    // service leaves alone keeps its old value.
    s32 kinds[kPockets];
    for (u32 i = 0; i < kPockets; ++i) kinds[i] = d ? static_cast<s32>(d->getPocketValue(i)) : 0;
    devices()->getNormalPocketKinds(kinds);
    for (u32 i = 0; i < kPockets; ++i) {
        // mPocketTable keeps the kinds as given, while the data center gets 5 in place of 4: kinds
        // 2, 4 are stored as 2, 5. In the data center 4 is the mark that afterBallShown() writes
        // on a hit pocket, and a ball of kind 4 ends the run of balls, so a fresh table must not
        // contain it.
        mPocketTable[i] = kinds[i];
        if (d) d->setPocketValue(i, static_cast<u32>(kinds[i] == 4 ? 5 : kinds[i]));
    }
    if (mpRoulette) mpRoulette->setBossTakesPocket(false);
    // The emergency and boss games save their pocket values and set the common flag here. The
    // normal game does both when the bets close, in WaitBetClosed.
    if (mKind != kNormal) {
        if (mpRoulette) mpRoulette->refreshPocketKinds();
        if (d) {
            d->savePocketValues();
            d->setCommonFlag2(true);
        }
    }
    if (d && mKind == kBoss) {
        d->setBossHitPoints(static_cast<u8>(mBossParam));
        d->setModeSucceeded(false);
    }
    if (d && mKind == kEmergency) d->setSetupByte(24);
    switch (mKind) {
        case kNormal: {
            auto* stage = new cQelCenterMain(mpRoulette);
            const s32 st = devices()->drawStage();
            // A negative draw falls back to stage 0.
            stage->mStage = st < 0 ? 0 : st;
            mpMode = stage;
            break;
        }
        case kEmergency: mpMode = new cQelEmergencyCenter(mpRoulette, d); break;
        default: mpMode = new cQelBossBattleCenter(mpRoulette); break;
    }
    mPhase = Phase::Starting;
    mStep = Step::Starting;
    // The boss test comes first, so the boss mode's init() is not called here and that game stays
    // in Starting, where update() hands it to runStart(). The other two skip Starting if their
    // mode is ready at once; the mode then gets one update before it is marked ready.
    if (mKind != kBoss && mpMode->init()) {
        mpMode->update();
        setReady(true);
        mWaitFrames = 0;
        mPhase = Phase::WaitingForGo;
        mStep = Step::WaitingForGo;
    }
}

void cQelCommonGameControlCenter::end() {
    mTimers.kill();
    mRound.kill();
    killNotice(mNotice);
    killNotice(mBossNotice);
    delete mpResults;
    mpResults = nullptr;
    // A mode that was handed over is neither ended nor deleted here; the pointer is just dropped,
    // since its ownership has passed on.
    if (mpMode && !mModeHandedOver) {
        mpMode->end();
        delete mpMode;
    }
    mpMode = nullptr;
    devices()->setLedPattern(0);
}

void cQelCommonGameControlCenter::suspend() {
    qelCenterControls::abort(*this, mKind == kNormal ? 19u : mKind == kEmergency ? 22u : 21u, mpMode, mpRoulette);
    mLottery.mVoice.clear();
}

void cQelCommonGameControlCenter::update() {
    if (isSuspended()) return;
    cQelDataCenter* d = data();
    // Marks are set once, when the bets close, and after that a busy station loses its mark for
    // the rest of the round. anyEntry() and the events pushed at the end of the results therefore
    // leave out a station that became busy in between.
    for (u32 s = 0; s < kStations; ++s)
        if (d && d->isStationBusy(s)) mEntry[s] = 0;
    switch (mPhase) {
        case Phase::Starting:
        case Phase::WaitingForGo:
            // Without a view owner the view condition counts as met.
            qelCenterControls::runStart(*this, mpMode, !mpOwner || mpOwner->isView2(), mPhase, mStep, mWaitFrames,
                                        Phase::BetTime, Step::StartBetTime);
            break;
        case Phase::BetTime: phaseBetTime(); break;
        case Phase::BeforeFirstBall: phaseBeforeFirstBall(); break;
        case Phase::Ball: phaseBall(); break;
        case Phase::AfterBall: phaseAfterBall(); break;
        case Phase::LuckyDevice: phaseLuckyDevice(); break;
        case Phase::AfterLastBall: phaseAfterLastBall(); break;
        case Phase::Results: phaseResults(); break;
    }
    // The mode runs after the phase step, so a command sent in this frame reaches the mode's
    // update before the next frame tests whether it is idle.
    if (isReady() && mpMode) mpMode->update();
    if (mpResults) mpResults->update();
    mRound.update(d);
    // Running the queue after the phases lets a voice set in this frame be handled in the same
    // frame. The watch comes last so that it sees the phase and step the frame ended with.
    mLottery.mVoice.run(mLottery.mpSound);
    watchStep();
}

// ---- The watch of a step that stands ----

bool cQelCommonGameControlCenter::isWatchedStep() const {
    // Steps before WaitBetClosed may stand for as long as betting lasts, so a long stay there is
    // normal. The comparison depends on the order of the Step values: a new bet-time step that
    // should be watched has to be placed from WaitBetClosed on.
    switch (mPhase) {
        case Phase::Starting:
        case Phase::WaitingForGo: return false;
        case Phase::BetTime: return static_cast<u32>(mStep) >= static_cast<u32>(Step::WaitBetClosed);
        default: return true;
    }
}

void cQelCommonGameControlCenter::watchStep() {
    // mStoodFrames counts the frames for which phase and step stay the same. At kLongWaitFrames
    // one line is logged, and mWaitLogged keeps later frames quiet. The increment stands before
    // the mWaitLogged test, so counting goes on: a step left 300 frames after its log line is
    // reported with kLongWaitFrames + 300.
    if (mPhase == mWatchedPhase && mStep == mWatchedStep) {
        if (!isWatchedStep()) return;
        if (++mStoodFrames < kLongWaitFrames || mWaitLogged) return;
        logWait();
        mWaitLogged = true;
        return;
    }
    if (mWaitLogged) {
        std::printf("cQelCommonGameControlCenter: the %s game went on after %u frames in phase %u, step %u: now "
                    "phase %u, step %u, ball %u\n",
                    gameName(mKind), mStoodFrames, static_cast<u32>(mWatchedPhase), static_cast<u32>(mWatchedStep),
                    static_cast<u32>(mPhase), static_cast<u32>(mStep), mBall);
        std::fflush(stdout);
    }
    mWatchedPhase = mPhase;
    mWatchedStep = mStep;
    mStoodFrames = 0;
    mWaitLogged = false;
}

// One line: the step, then each thing a step of the game waits on, so that
// the line names the wait whichever step it is.
void cQelCommonGameControlCenter::logWait() const {
    char stations[kStations * 24] = {};
    size_t used = 0;
    const cQelDataCenter* d = data();
    for (u32 s = 0; s < kStations && d; ++s) {
        const int n = std::snprintf(stations + used, sizeof stations - used, "%sST%u %02x/%02x/%u", s ? ", " : "",
                                    s + 1, d->getCommand(s), d->getStationState(s), d->getStationBallCount(s));
        // snprintf returns the length the text would have needed, so a value at or above the room
        // left means the entry was cut. The loop stops there, because adding that length to used
        // would move it past the end of the buffer.
        if (n < 0 || static_cast<size_t>(n) >= sizeof stations - used) break;
        used += static_cast<size_t>(n);
    }
    char wheel[256];
    wheel[0] = 0;
    if (devices()) devices()->describeWheel(wheel, sizeof wheel);
    const cQelCenterVoiceQueue& voice = mLottery.mVoice;
    // Once the index has run past the last entry there is no voice to name, and -1 is printed
    // instead of reading beyond the array.
    const s32 voiceNumber = voice.mIndex < cQelCenterVoiceQueue::kEntries ? voice.mVoice[voice.mIndex] : -1;
    std::printf("cQelCommonGameControlCenter: the %s game has stood %u frames in phase %u, step %u, ball %u, "
                "pocket kind %d: roulette %s (command %d, step %u), mode %s (command %d), voice %s (state %d, "
                "voice %d), lucky device %s, wheel: %s; stations (command/answer/balls): %s\n",
                gameName(mKind), mStoodFrames, static_cast<u32>(mPhase), static_cast<u32>(mStep), mBall,
                mLottery.mPocketKind,
                !mpRoulette                ? "none"
                    : mpRoulette->isIdle() ? "idle"
                                           : "busy",
                mpRoulette ? mpRoulette->getState() : 0, mpRoulette ? static_cast<u32>(mpRoulette->mStep) : 0u,
                !mpMode                ? "none"
                    : mpMode->isIdle() ? "idle"
                                       : "busy",
                mpMode ? mpMode->getState() : 0, voice.isIdle() ? "idle" : "playing", voice.mState, voiceNumber,
                devices() && devices()->isLuckyBusy() ? "busy" : "idle", wheel, d ? stations : "no link data");
    std::fflush(stdout);
}

// ---- Bet time ----

void cQelCommonGameControlCenter::phaseBetTime() {
    cQelDataCenter* d = data();
    switch (mStep) {
        case Step::StartBetTime: {
            const u8 bet = d ? d->getTodayBetTime() : 0;
            // Shown in the normal game only; views and groups by kind.
            mTimers.create(bet, mKind == kNormal, static_cast<u32>(pick(1, 4, 2)),
                           static_cast<u64>(pick(0x80000, 0x400000, 0x200000)));
            mLastShownTime = bet;
            if (mKind == kNormal) {
                if (mpRoulette) mpRoulette->mEventKind = devices()->drawLivenUpEvent();
                // The ball number drawn here is compared with mBall in afterBallShown(), where the
                // chase starts.
                mChaseBall = devices()->drawChaseBall();
                both(2);
            } else {
                // The command given here is not waited for until WaitBetClosed, so the roulette
                // and the mode may be busy with it for the whole bet time.
                both(mKind == kEmergency ? 55 : 35);
            }
            if (d) d->setCommandAll(0x07);
            mLottery.betTimeStartVoice();
            mStep = Step::WaitTimersShown;
            break;
        }
        case Step::WaitTimersShown:
            if (!mTimers.isActive()) break;
            mTimers.open(true);
            if (mKind == kNormal) mRound.openGame(d, kRoundViews, kRoundGroups);
            mStep = Step::BetVoice;
            break;
        case Step::BetVoice:
            if (!mTimers.isOpen() || !mLottery.mVoice.isIdle()) break;
            // If the stations have already answered, voice B is played at once. Otherwise voice A
            // is played, and WaitEntries adds voice B when the answers are in; mBetVoiceDone keeps
            // B from being played twice.
            if (allIn(0x07)) {
                mLottery.betTimeVoiceB();
                mBetVoiceDone = 1;
            } else {
                mLottery.betTimeVoiceA();
                mBetVoiceDone = 0;
            }
            mStep = Step::WaitEntries;
            break;
        case Step::WaitEntries:
            if (!allIn(0x07)) break;
            if (!mBetVoiceDone) mLottery.betTimeVoiceB();
            mBetVoiceDone = 1;
            // The count is switched on after the stations have answered 0x07, so a slow station
            // does not lose bet time.
            mTimers.setCount(true);
            mStep = Step::WaitLastSecond;
            break;
        case Step::WaitLastSecond:
            // A count that never shows 1 (a bet time of 0, a missing
            // layout) goes on at its time-out.
            if (mTimers.getCurrentTime() != 1 && !mTimers.isTimeOut()) break;
            if (mKind == kNormal && mpRoulette) mpRoulette->endIdleShow();
            mStep = Step::WaitTimeOut;
            break;
        case Step::WaitTimeOut:
            if (!mTimers.isTimeOut()) break;
            mTimers.close();
            mRound.closeGame();
            if (mKind == kNormal && mpMode) static_cast<cQelCenterMain*>(mpMode)->closeBetTime();
            if (d) d->setCommandAll(0x08);
            mStep = Step::WaitBetClosed;
            break;
        case Step::WaitBetClosed: {
            // The timers are killed only after they report closed, and the bets are read only
            // after the stations have answered 0x08, so mEntry is built from settled bets.
            if (!bothDone() || !allIn(0x08) || !mTimers.isClosed()) break;
            mTimers.kill();
            if (mKind == kNormal && d) {
                // The markers are gone: each station's bet stands in its
                // place for the round.
                mRound.openBets(d, kRoundViews, kRoundGroups);
                d->savePocketValues();
                d->setCommonFlag2(true);
            }
            for (u32 s = 0; s < kStations; ++s) {
                bool enters = d &&
                    (d->getUnitBet(s, 0) || d->getUnitBet(s, 1) || d->getUnitBet(s, 2) || d->getBossBet(s) ||
                     d->getPremiereBit(s));
                // In the boss game being present is enough to enter, even without a bet.
                if (mKind == kBoss && d && d->isPresent(s)) enters = true;
                mEntry[s] = enters ? 1 : 0;
            }
            if (mKind != kNormal) {
                mPhase = Phase::BeforeFirstBall;
                mStep = Step::ShowField;
                break;
            }
            // A result of 0 or less means no production, and the round goes straight to the field.
            // From 1 up the roulette plays one, and from 4 up the pocket kinds change too. Those
            // kinds are set now but saved in WaitProduction, after the roulette and the mode have
            // finished.
            mProduction = devices()->drawProduction();
            if (mProduction <= 0) {
                mPhase = Phase::BeforeFirstBall;
                mStep = Step::ShowField;
                break;
            }
            if (mProduction >= 4) {
                s32 kinds[kPockets];
                if (devices()->getProductionPocketKinds(kinds) && d)
                    for (u32 i = 0; i < kPockets; ++i)
                        d->setPocketValue(i, static_cast<u32>(kinds[i] == 4 ? 5 : kinds[i]));
            }
            if (mpRoulette) {
                mpRoulette->mProductionKind = mProduction;
                mpRoulette->mProductionCount = devices()->getProductionCount();
            }
            both(3);
            mStep = Step::WaitProduction;
            break;
        }
        case Step::WaitProduction:
            if (!bothDone()) break;
            if (mProduction >= 4 && d) d->savePocketValues();
            mPhase = Phase::BeforeFirstBall;
            mStep = Step::ShowField;
            break;
        default: break;
    }
    if (mTimers.exists()) {
        const u8 shown = static_cast<u8>(mTimers.getCurrentTime());
        // The call hangs on the change to 8, not on the value itself, so it is made once although
        // 8 is shown for many frames: with 9 before and 8 now it is made, with 8 and 8 it is not.
        if (shown != mLastShownTime && shown == 8) mLottery.lastCallVoice();
        mLastShownTime = shown;
        if (d) d->setBetTimeShown(shown);
    }
}

// ---- Before the first ball ----

void cQelCommonGameControlCenter::phaseBeforeFirstBall() {
    cQelDataCenter* d = data();
    switch (mStep) {
        case Step::ShowField:
            both(pick(4, 56, 36));
            if (mKind == kBoss && d) {
                s32 counts[4];
                devices()->getBossCounts(counts);
                d->setCenterCount1(static_cast<u32>(counts[0]));
                d->setCenterCount0(static_cast<u32>(counts[1]));
                d->setCenterCount2(static_cast<u32>(counts[2]));
                d->setCenterCount3(static_cast<u32>(counts[3]));
            }
            if (d) d->setCommandAll09();
            mStep = Step::WaitFieldShown;
            break;
        case Step::WaitFieldShown:
            if (bothDone() && allIn(0x09)) mStep = Step::StartGame;
            break;
        case Step::StartGame:
            both(pick(6, 57, 37));
            if (d) d->setCommandAll(0x0A);
            mLottery.gameStartVoice();
            mStep = Step::WaitGameStarted;
            break;
        case Step::WaitGameStarted:
            // This stands before the test, so it is repeated on each frame of the wait.
            devices()->releaseLeftLucky();
            if (!bothDone() || !allIn(0x0A) || !devices()->isWheelReady()) break;
            // mMoveNumber counts wheel moves and mBall counts balls that have landed. launchBall()
            // raises the move number first, so the first move is 1. The two can part: a lucky
            // pocket sets the move number back while mBall keeps its value.
            mMoveNumber = 0;
            mBall = 0;
            mLottery.mLuckyStopped = 0;
            mPhase = Phase::Ball;
            mStep = Step::LaunchBall;
            break;
        default: break;
    }
}

// ---- A ball ----

void cQelCommonGameControlCenter::rotatePocketKinds() {
    cQelDataCenter* d = data();
    // r runs from 1 to 17 and is never 0, so the kinds shift by at least one place after a ball.
    const u32 r = gRandom.next() % 17u + 1u;
    s32 table[kPockets];
    for (u32 j = 0; j < kPockets; ++j) {
        // kPockets is added before r is taken off because the sum is unsigned: with j = 2 and r =
        // 5, j - r would wrap round instead of giving a place near the end of the table.
        const u32 from = (j + kPockets - r) % kPockets;
        if (d) d->setPocketValue(j, d->getPrevPocketValue(from));
        table[j] = mPocketTable[from];
    }
    // The shifted kinds go through a second array, since writing them in place would overwrite
    // entries that are still to be read.
    for (u32 j = 0; j < kPockets; ++j) mPocketTable[j] = table[j];
    // The landed pocket moves along with its kind. With mPocket 3 and r 5 the hit pocket is 8, and
    // entry 8 was indeed filled from entry 3.
    mHitPocket = static_cast<s32>((static_cast<u32>(mPocket) + r) % kPockets);
}

void cQelCommonGameControlCenter::startBallMove(u32 move) {
    devices()->moveWheelTo(move);
    devices()->setWheelHold(true);
}

void cQelCommonGameControlCenter::phaseBall() {
    cQelDataCenter* d = data();
    switch (mStep) {
        case Step::LaunchBall:
            if (!launchBall(d)) return;
            break;
        case Step::WaitBallIn: waitBallIn(d); break;
        case Step::WaitBallShown: afterBallShown(d); break;
        case Step::WaitRevival:
        case Step::WaitChase:
            if (!bothDone()) break;
            // The revival and the chase both set pocket values before their wait; those values are
            // saved once the roulette and the mode have played them.
            if (d) d->savePocketValues();
            mStep = Step::DecideNextBall;
            break;
        case Step::DecideNextBall: decideNextBall(d); break;
        case Step::OpenCenterNotice:
        case Step::StopLuckyDevice:
        case Step::WaitLuckyStopped: runCenterPocket(); break;
        case Step::OpenBossNotice:
        case Step::RestartLuckyDevice:
        case Step::SweepPockets:
        case Step::WaitReshot: runBossPocket(d); break;
        default: break;
    }
    // The count runs from the launch. If the wheel has not arrived within 240 frames the common
    // phase is stepped once; waitBallIn() clears mTraceOn on arrival, so a quicker ball does not
    // get this step.
    if (mTraceOn && ++mTraceFrames >= 240) {
        if (d) d->stepCommonPhase();
        mTraceOn = 0;
    }
}

// The ball is launched once every station has seen the last one; false
// while one has not.
bool cQelCommonGameControlCenter::launchBall(cQelDataCenter* d) {
    // Outside the boss game a station may be one ball behind. With mBall at 3, a station at 2
    // passes in the normal game but holds the launch in the boss game. The difference is compared
    // as unsigned, so a station that still shows a higher count than mBall also holds the launch.
    const u32 slack = mKind == kBoss ? 0 : 1;
    for (u32 s = 0; s < kStations; ++s)
        if (d && mBall - d->getStationBallCount(s) > slack) return false;
    ++mMoveNumber;
    startBallMove(mMoveNumber);
    setModeBall(mBall + 1);
    both(pick(7, 58, 38));
    if (d) d->setCommandAll0B();
    mLottery.ballVoice(mBall + 1);
    mLottery.mPocketKind = -1;
    mWheelReached = 0;
    mTraceOn = 1;
    mTraceFrames = 0;
    mStep = Step::WaitBallIn;
    return true;
}

// The wheel reaches its pocket: a lucky pocket calls the boss, another
// gives the ball its kind.
void cQelCommonGameControlCenter::waitBallIn(cQelDataCenter* d) {
    const f32 angle = devices()->getWheelAngle() * kVxRadToDeg;
    if (!mWheelReached && devices()->getWheelMoveCount() == mMoveNumber) {
        playSe(13);
        mWheelReached = 1;
        s32 sector = 0;
        // Angles within 10 degrees of zero give sector 0. The rest is cut into 20-degree sectors
        // numbered downwards: 95 degrees gives 85 / 20 = 4, then 18 - 5 = 13. The lowest angles,
        // from 10 degrees, give 17 and those just under 350 give 1.
        if (angle >= 10.0f && angle < 350.0f) sector = 18 - (static_cast<s32>((angle - 10.0f) / 20.0f) + 1);
        if (d) d->traceStart(sector, angle);
    }
    if (!devices()->isWheelArrived()) return;
    mTraceOn = 0;
    // Moves are numbered from 1, while pocketOfMove() is asked with a number that starts at 0.
    mPocket = devices()->pocketOfMove(mMoveNumber - 1);
    if (d) d->traceEnd(mPocket, angle);
    // Pockets 18 to 20 are the lucky ones. This branch returns before mBall is raised, so the ball
    // does not count and the same ball number is shot again after the boss notice.
    if (mPocket >= 18 && mPocket <= 20) {
        devices()->setLedPattern(51);
        playSe(14);
        playSe(85);
        mLottery.luckyPocketVoice();
        mWaitFrames = 0;
        if (d) {
            d->finishCommonPhase();
            d->countRound(true);
        }
        mStep = Step::OpenBossNotice;
        return;
    }
    if (mPocket < 0 || mPocket >= static_cast<s32>(kPockets)) return;
    // The kind has to be read before rotatePocketKinds() turns the table, because mPocket is the
    // pocket's place before the turn.
    const s32 kind = d ? static_cast<s32>(d->getPrevPocketValue(static_cast<u32>(mPocket))) : 0;
    mLottery.mPocketKind = kind;
    if (mLottery.mLuckyStopped && d) d->countRound(false);
    mHitPocket = mPocket;
    rotatePocketKinds();
    if (mpRoulette) {
        mpRoulette->setBallIn(mPocket, mHitPocket, false);
        mpRoulette->setBallKind(kind);
    }
    setModeBallKind(kind);
    if (d) d->appendHistoryAndSet0C(static_cast<u8>(kind));
    mLottery.pocketVoice(mBall + 1);
    ++mBall;
    if (kind == 4 && mLottery.mLuckyStopped) devices()->setLedPattern(0);
    // These 420 frames are the least time a ball is shown. afterBallShown() does not apply them to
    // a ball of kind 4.
    mBallWait = 420;
    mWaitFrames = 0;
    mStep = Step::WaitBallShown;
}

// The ball is shown: a revival of a lone kind, the chase, or the pocket
// goes to the boss.
void cQelCommonGameControlCenter::afterBallShown(cQelDataCenter* d) {
    const s32 kind = mLottery.mPocketKind;
    if (kind != 4 && mWaitFrames < static_cast<u32>(mBallWait)) ++mWaitFrames;
    const bool full = kind == 4 || mWaitFrames >= static_cast<u32>(mBallWait);
    if (!bothDone() || !allIn(0x0B) || !mLottery.mVoice.isIdle() || !full) return;
    if (d) d->savePocketValues();
    // The range test guards the index, since the kind may lie outside the eight slots.
    if (kind >= 0 && kind < 8) mLottery.mKindSeen[kind] = 1;
    // The first ball changes no pocket. It just turns on the rule by which the boss takes pockets
    // from the second ball on.
    if (mBall <= 1) {
        if (mpRoulette) mpRoulette->setBossTakesPocket(true);
        mStep = Step::DecideNextBall;
        return;
    }
    u32 same = 0;
    for (u32 i = 0; i < kPockets && d; ++i) same += static_cast<s32>(d->getPrevPocketValue(i)) == kind;
    // If the hit pocket is the last one of kind 0 to 3, that kind is revived and the pocket is not
    // given to the boss. For example, a ball of kind 2 with same = 1 before ball 20 is a revival;
    // with same = 2 the pocket becomes 4. This branch returns first, so a chase due on the same
    // ball is not played.
    if (kind >= 0 && kind <= 3 && same == 1 && mBall < 20) {
        for (u32 i = 0; i < kPockets && d; ++i) d->setPocketValue(i, d->getPrevPocketValue(i));
        both(pick(9, 59, 39));
        if (mpRoulette) mpRoulette->setBallIn(mPocket, mHitPocket, true);
        mStep = Step::WaitRevival;
        return;
    }
    for (u32 i = 0; i < kPockets && d; ++i)
        d->setPocketValue(i, static_cast<s32>(i) == mHitPocket ? 4u : d->getPrevPocketValue(i));
    if (d) d->savePocketValues();
    if (mKind == kNormal && kind != 4 && static_cast<s32>(mBall) == mChaseBall) {
        s32 current[kPockets], out[kPockets];
        for (u32 i = 0; i < kPockets; ++i) current[i] = d ? static_cast<s32>(d->getPrevPocketValue(i)) : 0;
        if (devices()->getChasePocketKinds(current, out) && d)
            for (u32 i = 0; i < kPockets; ++i) d->setPocketValue(i, static_cast<u32>(out[i]));
        both(10);
        mStep = Step::WaitChase;
        return;
    }
    mStep = Step::DecideNextBall;
}

// After a ball: the next one, the center pocket at ball 7, or the end.
void cQelCommonGameControlCenter::decideNextBall(cQelDataCenter* d) {
    if (mLottery.mPocketKind != 4) {
        // At ball 20 the step stays as it is until the stations' ball counts reach 20, since
        // neither of the other branches accepts 20. The further request set here is read at the
        // end of the results, where it adds an event.
        if (mBall == 20 && mpManager && mpManager->areAllBallCounts(20)) {
            devices()->calibrateWheel();
            if (d) d->countBallRound(20, anyEntry());
            setFurtherRequest(true);
            setEnding(true);
            mPhase = Phase::AfterLastBall;
            mStep = Step::EndGame;
        } else if (mBall == 7) {
            mStep = Step::OpenCenterNotice;
        } else if (mBall != 20) {
            mPhase = Phase::AfterBall;
            mStep = Step::ClearBall;
        }
        return;
    }
    // Kind 4 means the ball fell into a pocket the boss had taken, and this ends the balls
    // whatever their number. The round waits here until the stations have counted the ball.
    if (!mpManager || !mpManager->areAllBallCounts(mBall)) return;
    devices()->calibrateWheel();
    if (d) d->countBallRound(mBall, anyEntry());
    // The order matters: the draw is made only in an emergency game that has not succeeded yet,
    // and it is made before the entries are checked. If one test fails the round goes straight to
    // the results.
    if (mKind == kEmergency && d && !d->isModeSucceeded() && devices()->drawLuckyDevice(d->getSetupByte()) &&
        anyEntry()) {
        mPhase = Phase::LuckyDevice;
        mStep = Step::StartLuckyDevice;
    } else {
        setEnding(true);
        mPhase = Phase::Results;
        mStep = Step::StartResults;
    }
}

// Ball 7: the center-pocket notice and the lucky device stopped.
void cQelCommonGameControlCenter::runCenterPocket() {
    switch (mStep) {
        case Step::OpenCenterNotice:
            openNotice(mNotice, "ct\\cmn\\ntc\\gui\\ntc_pk_center");
            mLottery.mVoice.clear();
            mLottery.mVoice.set(0, 323);
            mWaitFrames = 0;
            mStep = Step::StopLuckyDevice;
            break;
        case Step::StopLuckyDevice:
            if (++mWaitFrames < 60) break;
            devices()->stopLucky();
            devices()->setLedPattern(49);
            mLottery.mLuckyStopped = 1;
            mStep = Step::WaitLuckyStopped;
            break;
        case Step::WaitLuckyStopped:
            // The counter is not reset when the device stops, so the 360 frames run from the
            // opening of the notice: 60 before the stop and at least 300 after it.
            if (mWaitFrames < 360) ++mWaitFrames;
            if (mWaitFrames < 360 || devices()->isLuckyBusy() || !mLottery.mVoice.isIdle()) break;
            devices()->setLedPattern(50);
            if (mKind == kNormal && mpMode) static_cast<cQelCenterMain*>(mpMode)->setBossMusic(true);
            killNotice(mNotice);
            mPhase = Phase::AfterBall;
            mStep = Step::ClearBall;
            break;
        default: break;
    }
}

// A lucky pocket: the boss notice, the lucky device, the pockets swept
// and the ball shot again.
void cQelCommonGameControlCenter::runBossPocket(cQelDataCenter* d) {
    switch (mStep) {
        case Step::OpenBossNotice:
            if (mWaitFrames < 120) ++mWaitFrames;
            if (mWaitFrames < 120 || !mLottery.mVoice.isIdle()) break;
            openNotice(mBossNotice, "ct\\cmn\\ntc\\gui\\ntc_pk_center_drask");
            playSe(84);
            mLottery.mVoice.clear();
            mLottery.mVoice.set(0, 334);
            devices()->calibrateWheel();
            devices()->setLedPattern(52);
            mWaitFrames = 0;
            mStep = Step::RestartLuckyDevice;
            break;
        case Step::RestartLuckyDevice:
            // The device is started again only when its last action is done. The next step then
            // waits until it is no longer busy before the pockets are swept.
            if (!devices()->isLuckyDone()) break;
            devices()->startLucky();
            mStep = Step::SweepPockets;
            break;
        case Step::SweepPockets: {
            auto* notice = static_cast<uExtGUIInstantDisp*>(mBossNotice.get());
            if (devices()->isLuckyBusy() || (notice && !notice->isOpen())) break;
            // mPocketTable turns with the pockets but does not receive the 4 that afterBallShown()
            // writes on a hit pocket. Writing it back therefore returns the pockets taken by the
            // boss to their own kinds, again with 5 for 4.
            for (u32 i = 0; i < kPockets && d; ++i)
                d->setPocketValue(i, static_cast<u32>(mPocketTable[i] == 4 ? 5 : mPocketTable[i]));
            if (mpRoulette) mpRoulette->requestSweep();
            devices()->setLedPattern(0);
            if (notice) notice->close();
            mStep = Step::WaitReshot;
            break;
        }
        case Step::WaitReshot: {
            auto* notice = static_cast<uExtGUIInstantDisp*>(mBossNotice.get());
            if (!devices()->isWheelReady() || (mpRoulette && !mpRoulette->isSweepDone()) ||
                (notice && !notice->isClosed()) || !mLottery.mVoice.isIdle())
                break;
            if (d) d->savePocketValues();
            // Move numbers begin again at 1 after the calibration in OpenBossNotice, so the reshot
            // is move 1 and the next launch is move 2.
            mMoveNumber = 1;
            killNotice(mBossNotice);
            devices()->moveWheelTo(1);
            if (mKind == kNormal && mpMode) static_cast<cQelCenterMain*>(mpMode)->setBossMusic(false);
            mLottery.reshotVoice(mBall + 1);
            mLottery.mLuckyStopped = 0;
            mWheelReached = 0;
            mTraceOn = 1;
            mTraceFrames = 0;
            // The step goes back to WaitBallIn and not to LaunchBall, because the stations are
            // already on this ball and get no second ball command.
            mStep = Step::WaitBallIn;
            break;
        }
        default: break;
    }
}

// ---- After a ball ----

void cQelCommonGameControlCenter::phaseAfterBall() {
    cQelDataCenter* d = data();
    if (mStep == Step::ClearBall) {
        both(pick(11, 60, 40));
        // From here to the end of the game the awaited answer is one below the command: this one
        // is answered by 0x0D, and 0x17 later by 0x16.
        if (d) d->setCommandAll0E();
        if (mpRoulette) mpRoulette->clearBallPocket();
        clearModeBallKind();
        mStep = Step::WaitBallCleared;
    } else if (mStep == Step::WaitBallCleared && bothDone() && allIn(0x0D)) {
        mPhase = Phase::Ball;
        mStep = Step::LaunchBall;
    }
}

// ---- The emergency's lucky device ----

void cQelCommonGameControlCenter::phaseLuckyDevice() {
    cQelDataCenter* d = data();
    struct Exchange {
        s32 mCommand;
        u8 mCode;
        u8 mAnswer;
    };
    static constexpr Exchange kExchanges[7] = {{64, 0x10, 0x0F}, {65, 0x11, 0x10}, {66, 0x12, 0x11}, {67, 0x13, 0x12},
                                               {68, 0x14, 0x13}, {69, 0x15, 0x14}, {70, 0x16, 0x15}};
    if (mStep == Step::StartLuckyDevice) {
        // If the device was stopped at ball 7 it must first be started again; otherwise the
        // exchanges begin at once.
        mStep = mLottery.mLuckyStopped ? Step::WaitLuckyDevice : Step::FirstExchange;
        return;
    }
    if (mStep == Step::WaitLuckyDevice) {
        if (!devices()->isLuckyDone()) return;
        devices()->startLucky();
        devices()->setLedPattern(0);
        mStep = Step::FirstExchange;
        return;
    }
    // Each exchange is a pair of steps: the command, then its answer.
    const u32 step = static_cast<u32>(mStep);
    const u32 first = static_cast<u32>(Step::FirstExchange);
    if (step < first || step > static_cast<u32>(Step::LastExchange)) return;
    // Even offsets send and odd offsets wait, two steps to a row. Offset 4 sends command 66 with
    // code 0x12, and offset 5 waits for the answer 0x11. The fourteen Step values from
    // FirstExchange to LastExchange must stay consecutive for this to pick the right row.
    const Exchange& x = kExchanges[(step - first) / 2];
    if ((step - first) % 2 == 0) {
        modeOnly(x.mCommand);
        if (d) {
            if (x.mCommand == 70)
                d->setCommandAll16();
            else
                d->setCommandAll(x.mCode);
        }
        mStep = static_cast<Step>(step + 1);
        return;
    }
    if (!modeDone() || !allIn(x.mAnswer)) return;
    if (mStep == Step::LuckyDeviceExchange) {
        if (devices()->isLuckyBusy()) return;
        // Clearing the flag keeps phaseResults() from starting the device a second time.
        mLottery.mLuckyStopped = 0;
    }
    if (mStep == Step::LastExchange) {
        setEnding(true);
        mPhase = Phase::Results;
        mStep = Step::StartResults;
        return;
    }
    mStep = static_cast<Step>(step + 1);
}

// ---- After ball 20 ----

void cQelCommonGameControlCenter::phaseAfterLastBall() {
    cQelDataCenter* d = data();
    if (mStep == Step::EndGame) {
        // The last ball's voices play out before the closing voice is queued.
        if (!mLottery.mVoice.isIdle()) return;
        both(pick(13, 62, 42));
        if (d) d->setCommandAll(0x17);
        mLottery.gameEndVoice();
        mStep = Step::WaitGameEnded;
    } else if (mStep == Step::WaitGameEnded && bothDone() && allIn(0x16)) {
        mPhase = Phase::Results;
        mStep = Step::StartResults;
    }
}

// ---- Results ----

void cQelCommonGameControlCenter::phaseResults() {
    cQelDataCenter* d = data();
    if (mStep == Step::StartResults) {
        if (mLottery.mLuckyStopped && !mResultsStarted) {
            // Returning without a change of step repeats the test on the next frame. mLuckyStopped
            // stays set after the start, so that WaitResults also waits for the device to finish.
            if (!devices()->isLuckyDone()) return;
            devices()->startLucky();
            devices()->setLedPattern(0);
            mResultsStarted = 1;
        }
        both(pick(16, 63, 45));
        if (mpManager) mpManager->startAllExchanges();
        delete mpResults;
        mpResults = new cQelAdditionalResultGroupCenter(d);
        mResultsTaken = 0;
        mStep = Step::WaitResults;
        return;
    }
    if (mStep != Step::WaitResults) return;
    // The results voice is queued once, as soon as the stations are in 17 or 18. The round itself
    // ends later, when they are in 18 and the voices have played out.
    if (!mResultsTaken && mpManager && mpManager->areAllStationsIn17or18()) {
        mLottery.resultsVoice();
        mResultsTaken = 1;
    }
    if (mLottery.mLuckyStopped && devices()->isLuckyBusy()) return;
    if (!bothDone() || !mpManager || !mpManager->areAllStationsIn18() || !mLottery.mVoice.isIdle()) return;
    if (mKind == kBoss && mpMode) static_cast<cQelBossBattleCenter*>(mpMode)->endResults();
    if (d) {
        for (u32 s = 0; s < kStations; ++s) d->setStationMark(s, 0);
        // Up to two events are pushed, one for a game that reached ball 20 and one for an
        // emergency that succeeded, each with a draw of its own.
        if (isFurtherRequest()) d->pushPendingEvent(static_cast<u32>(devices()->drawLuckyKind()), mEntry);
        if (mKind == kEmergency && d->isModeSucceeded())
            d->pushPendingEvent(static_cast<u32>(devices()->drawLuckyKind()), mEntry);
    }
    delete mpResults;
    mpResults = nullptr;
    mRound.closeBets();
    setEndRequest(false);
    setEnded(true);
    mWaitFrames = 0;
    mResultsStarted = 0;
    // The finished game rests in WaitingForGo, which is not a watched phase, so a long rest is not
    // logged. The mode object is kept until end().
    mPhase = Phase::WaitingForGo;
    mStep = Step::WaitingForGo;
}
