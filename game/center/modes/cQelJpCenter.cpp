// The jackpot mode, in sections:
//
//   Devices
//   Mode
//   The balls and the won presentation
//   The frame and the states
//   Opening
//   The chances
//   Center pocket and final attack
//   The third chance
//   Failed end, jackpot and result

#include "game/center/modes/cQelJpCenter.h"

#include <stdio.h>

#include "engine/core/VxRandom.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/modes/cQelJpCenterStaging.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/sound/cQelSoundQueue.h"
#include "game/center/state/cQelDataCenter.h"

// Drives the jackpot event one frame at a time, from the title through three ball chances to
// either the failed end or the paid result. When the state number changes, update() runs enter()
// once for the one-time work, and run() then advances mStep in each frame until resetStep() marks
// the state as over. The chances feed balls to the wheel against a running total and share
// scanBallResults(), which lights pockets, collects bonus balls and moves mStep to Won once all 18
// are lit. Shows go to the scene, speech to the voice queue, and counts for other readers into the
// data center's common block.
VX_DTI_DEFINE(cQelJpCenter, cQelGameBase, 0);

namespace {
// Common block fields.
constexpr u32 kFlagWord = 26;
// Byte offsets into the common block, written through setCommon(), so a value there is cut to
// eight bits.
constexpr u32 kPocketsLeft = 34;
constexpr u32 kBallsLeft = 35;
constexpr u32 kBonusBalls = 36;
constexpr u8 kJpWonBit = 0x20;

constexpr s32 kFadeFrames = 500;
// Highest number playSe() lets through to the event sounds.
constexpr s32 kLastSceneSe = 78;

using Serial = sQelCenterSerialInterface;

// Shared by all instances. While it is null, update() prints the phase to standard output.
cQelJpCenter::PhaseLogger gPhaseLogger = nullptr;
}  // namespace

void cQelJpCenter::setPhaseLogger(PhaseLogger logger) { gPhaseLogger = logger; }

// Returns null for a state without a name, such as kResetCounts; update() then logs nothing for
// it.
const char* cQelJpCenter::phaseName(s32 state) {
    switch (state) {
        case kTitle: return "title";
        case kNavigation: return "the stations called";
        case kLevels: return "the stations' levels";
        case kOpening: return "opening";
        case kStart: return "start";
        case kFirstChance: return "first chance";
        case kSecondChance: return "second chance";
        case kCenterPocket: return "center pocket";
        case kFinalAttack: return "final attack";
        case kThirdChance: return "third chance";
        case kFailedEnd: return "failed";
        case kJackpot: return "jackpot won";
        case kResult: return "result";
        case kClosingCut: return "closing";
        case kResultGet: return "paid";
        default: return nullptr;
    }
}

// ---- Devices ----

u32 cQelJpCenter::Devices::getLaunchedCount() const {
    // The wheel is looked up again on each call and may be null. The getters then give neutral
    // values: no balls launched, no results, and pocket -1, which scanBallResults() skips as out
    // of range.
    const Serial::cKurun* k = Serial::getKurun();
    return k ? k->getLaunchedCount() : 0;
}
u32 cQelJpCenter::Devices::getBallsInPockets() const {
    const Serial::cKurun* k = Serial::getKurun();
    return k ? k->getBallsInPockets() : 0;
}
s32 cQelJpCenter::Devices::getPocketAt(u32 i) const {
    const Serial::cKurun* k = Serial::getKurun();
    return k ? k->getPocketAt(i) : -1;
}
void cQelJpCenter::Devices::launchUpTo(s32 n) {
    if (Serial::cKurun* k = Serial::getKurun()) k->launchUpTo(n);
}
void cQelJpCenter::Devices::setSync(bool on) {
    if (Serial::cKurun* k = Serial::getKurun()) k->setSync(on);
}
void cQelJpCenter::Devices::stirNow() {
    if (Serial::cKurun* k = Serial::getKurun()) k->stirNow();
}
void cQelJpCenter::Devices::requestStopSequence() {
    if (Serial::cKurun* k = Serial::getKurun()) k->requestStopSequence();
}
bool cQelJpCenter::Devices::isKurunArrived() const { return Serial::isKurunArrived(); }
bool cQelJpCenter::Devices::isKurunReady() const { return Serial::isKurunReady(); }
void cQelJpCenter::Devices::luckyStart() {
    if (Serial::cLucky* l = Serial::getLucky()) l->start();
}
void cQelJpCenter::Devices::luckyStop() {
    if (Serial::cLucky* l = Serial::getLucky()) l->stop();
}
bool cQelJpCenter::Devices::isLuckyDone() const {
    // Without the device, done, busy and has-value are all false. runFailedEnd() and runResult()
    // then take the branch for an empty center pocket and do not wait for a release.
    const Serial::cLucky* l = Serial::getLucky();
    return l && l->isDone();
}
bool cQelJpCenter::Devices::isLuckyBusy() const {
    const Serial::cLucky* l = Serial::getLucky();
    return l && l->isBusy();
}
bool cQelJpCenter::Devices::luckyHasValue() const {
    const Serial::cLucky* l = Serial::getLucky();
    return l && l->hasValue();
}
void cQelJpCenter::Devices::setLamp(s32 pattern, s32 p1, s32 p2, s32 p3) {
    if (Serial::cLed* l = Serial::getLed()) l->setPattern(pattern, p1, p2, p3);
}

// ---- Mode ----

cQelJpCenter::cQelJpCenter(cQelRoulette* roulette, cQelDataCenter* data) : mpRoulette(roulette), mpData(data) {}

cQelJpCenter::~cQelJpCenter() {
    // end() still talks to the scene, so it must run before the own scene is deleted. mpScene is
    // then turned to the neutral scene so that it does not dangle; a scene supplied from elsewhere
    // is not deleted here.
    end();
    if (mpScene == mpOwnScene) mpScene = &mNeutralScene;
    delete mpOwnScene;
    mpOwnScene = nullptr;
}

cQelSoundCenter* cQelJpCenter::sound() const { return mpSound ? mpSound : cQelSoundCenter::getInstance(); }

// A set mpRandom replaces the global generator, which makes the lottery and the random voice
// choices repeatable.
u32 cQelJpCenter::next() { return mpRandom ? mpRandom->next() : gRandom.next(); }

// Without a data center or common block, writes are dropped and getCommon() reads 0. Since
// runThirdChance() reads its bonus balls back from the block, no bonus round is started in that
// case.
void cQelJpCenter::setCommon(u32 offset, u8 value) {
    if (mpData && mpData->getCommon()) mpData->getCommon()[offset] = value;
}

u8 cQelJpCenter::getCommon(u32 offset) const { return mpData && mpData->getCommon() ? mpData->getCommon()[offset] : 0; }

void cQelJpCenter::playSe(s32 n) {
    // Numbers above 78 are dropped silently. runResult() therefore plays 89 straight on the sound
    // center.
    if (n > kLastSceneSe) return;
    if (cQelSoundCenter* s = sound()) s->playEventSe(n);
}

void cQelJpCenter::stopBgm(s32 frames) {
    if (cQelSoundCenter* s = sound()) s->stopBgm(frames);
}

bool cQelJpCenter::init() {
    // The staging is made only while the neutral scene is still in place, so a scene set before
    // init() is kept, and a second init() does not make another one.
    if (mpScene == &mNeutralScene && !mpOwnScene) {
        mpOwnScene = new cQelJpCenterStaging();
        mpScene = mpOwnScene;
    }
    mpScene->begin(mpData);
    mpScene->setLightOn(true);
    if (cQelSoundCenter* s = sound()) s->setBankSet(4);
    // Deleting first lets init() run again without leaking the earlier queue; deleting null is
    // harmless.
    delete mpVoiceQueue;
    mpVoiceQueue = new cQelSoundQueue(mpSound);
    for (u32 i = 0; i < 6; ++i) {
        // With no data center every station is marked as absent, and the continue below keeps
        // mpData from being used while null.
        mTakesPart[i] = mpData && mpData->isPresent(i) ? 1 : 0;
        if (!mTakesPart[i]) continue;
        mRank[i] = mpData->getReservedKind(i);
        mAmount[i] = static_cast<s32>(mpData->getReservedAmount(i));
        mpScene->setStationRank(i, mRank[i]);
        mpScene->setStationAmount(i, mAmount[i]);
        mpScene->noticeStationRank(i, mRank[i]);
    }
    return true;
}

void cQelJpCenter::end() {
    // The queue doubles as the sign that the mode is running. A second end(), such as the
    // destructor's after an explicit one, returns here and does not finish the scene twice.
    if (!mpVoiceQueue) return;
    mpScene->killWipe();
    for (s32 n = 0; n < 3; ++n) mpScene->killNotice(n);
    mpScene->finish();
    delete mpVoiceQueue;
    mpVoiceQueue = nullptr;
}

s32 cQelJpCenter::countLitPockets() const {
    s32 n = 0;
    for (u8 lit : mLit) n += lit != 0;
    return n;
}

void cQelJpCenter::findBest(s32& station, s32& amount) const {
    // Only stations taking part are compared, and the strict comparison gives a tie to the lower
    // number: with 300, 500, 500 at stations 0 to 2, station 1 wins. Starting from -1 lets an
    // amount of 0 still win. With nobody taking part the result is station 0 and amount -1.
    station = 0;
    amount = -1;
    for (s32 i = 0; i < 6; ++i) {
        if (mTakesPart[i] && mAmount[i] > amount) {
            station = i;
            amount = mAmount[i];
        }
    }
}

s32 cQelJpCenter::nextSide() {
    // Flips before returning, so with stations on both sides the first call gives the side
    // opposite to the one runOpening() chose. From mSide 1, runResult() gets 0 and then 1 and
    // plays cuts 7 and 8; with one side only it plays 6 and 8.
    if (mBothSides) mSide ^= 1;
    return mSide;
}

void cQelJpCenter::requestBgmChange(s32 k) {
    // Only stops the old music and notes the new one; update() starts number 23 + k after more
    // than 60 frames, so k = 2 plays 25. A request made while another is pending replaces its
    // number but keeps the running wait, and sound 54 is not repeated.
    if (k < 1 || k > 3) return;
    stopBgm(kFadeFrames);
    if (mBgmChange == 0 && mBgmChangeFrames == 0) playSe(54);
    mBgmChange = k;
}

void cQelJpCenter::light(s32 pocket) {
    // A pocket already lit is left alone, so its lighting effect is not played again.
    if (mLit[pocket]) return;
    mpScene->lightPocket(pocket);
    mLit[pocket] = 1;
}

bool cQelJpCenter::scanBallResults() {
    // Handles the results that have come in since the last scan. Returns true only when the last
    // pocket is lit; mStep is then already Won, so the caller must return without touching it.
    const u32 results = mpDevices->getBallsInPockets();
    // The wheel counts its results from the first ball of a game: fewer
    // than seen means its count has started again with the event's first
    // launch, and every result there is the event's.
    if (static_cast<s32>(results) < mResultsSeen) mResultsSeen = 0;
    bool lit = false;
    for (u32 i = static_cast<u32>(mResultsSeen); i < results; ++i) {
        const s32 p = mpDevices->getPocketAt(i);
        // 0 to 17 are the pockets to be lit and 18 to 20 the special ones. Anything else,
        // including the -1 given without a wheel, is ignored.
        if (p < 0 || p > 20) continue;
        if (p >= 18) {
            // At most three special hits count, which keeps mSpecialHits a valid index for
            // mSpecialOrder and limits the bonus earned to 15 balls.
            if (mSpecialHits >= 3) continue;
            mpScene->playEffect(6);
            mBonusStock += 5;
            setCommon(kBonusBalls, static_cast<u8>(mBonusStock));
            // Keeps the order of the hits as lamp numbers 0 to 2, so pocket 19 is stored as 1. The
            // lamp is set to 1 here and to 2 when runThirdChance() hands out a bonus round.
            mSpecialOrder[mSpecialHits] = p - 18;
            mSpecialLamp[p - 18] = 1;
            specialLamps();
            playSe(62);
            ++mSpecialHits;
        } else if (!mLit[p]) {
            mpScene->lightPocket(p);
            playSe(54);
            mLit[p] = 1;
            lit = true;
        }
    }
    if (lit) mpScene->bossHurt();
    // The three pockets lit by openingLottery() count as well, so 15 remain for the balls after
    // it.
    const s32 left = 18 - countLitPockets();
    setCommon(kPocketsLeft, static_cast<u8>(left));
    // Spoken only in a scan that lit something new, otherwise it would repeat in every frame. The
    // voices are 156, 157 and 158 for one, two and three pockets left; the cut drops older lines
    // that no longer fit the count.
    if (lit && left >= 1 && left <= 3) {
        mpVoiceQueue->cut();
        mpVoiceQueue->pushVoice(155 + left);
    }
    if (left == 0) {
        // A pending music change is cancelled, since update() would otherwise start it over the
        // win.
        mBgmChange = 0;
        mBgmChangeFrames = 0;
        // Only the won bit is added; the other bits of this byte are kept.
        setCommon(kFlagWord, static_cast<u8>(getCommon(kFlagWord) | kJpWonBit));
        mpScene->killLed();
        stopBgm(kFadeFrames);
        playSe(36);
        // Asked before the cut, while the queue still has its head.
        if (mpVoiceQueue->isHeadPlaying())
            if (cQelSoundCenter* s = sound()) s->stopAllVoice();
        mpVoiceQueue->cut();
        mpScene->setLaughPause(true);
        mStep = Step::Won;
        return true;
    }
    // Three or fewer left starts the reach: the wall goes up, the stage breaks and music 26 (23 +
    // 3) is requested, replacing any pending choice. The wall being active keeps this from
    // starting again in the next frame.
    if (left <= 3 && !mpScene->isWallActive()) {
        mpScene->playWall();
        mpScene->stageBreakAll();
        stopBgm(kFadeFrames);
        if (mBgmChange == 0 && mBgmChangeFrames == 0) playSe(54);
        mBgmChange = 3;
        // Keeps runSecondChance() from starting further timed boss attacks.
        mReach = 1;
    }
    if (static_cast<s32>(results) > mResultsSeen) mResultsSeen = static_cast<s32>(results);
    // Counts balls launched, not balls fed or landed. The limit grows by five with each bonus
    // round, so the difference takes the extra balls in.
    setCommon(kBallsLeft, static_cast<u8>(static_cast<u32>(mBallLimit) - mpDevices->getLaunchedCount()));
    return false;
}

// Bursts of first, second (and third when not 0) balls with the pause
// between them, counted from the moment the previous burst has launched.
// ---- The balls and the won presentation ----

void cQelJpCenter::feedBursts(s32 first, s32 second, s32 third, s32 pause) {
    // Even steps launch a burst and odd steps wait, so two bursts end at step 3 and three at step
    // 5. With 3, 3, 4 and mFed at 10, the totals asked for are 13, 16 and 20. launchUpTo() is
    // given the running total, not the size of the burst.
    const s32 sizes[3] = {first, second, third};
    const s32 bursts = third ? 3 : 2;
    if (mFeedStep >= bursts * 2 - 1) return;
    if (mFeedStep % 2 == 0) {
        mFed += sizes[mFeedStep / 2];
        mpDevices->launchUpTo(mFed);
        ++mFeedStep;
        mFeedWait = 0;
        return;
    }
    // The pause starts only once the wheel has launched exactly the total asked for, so a slow
    // launch does not shorten the gap.
    if (static_cast<s32>(mpDevices->getLaunchedCount()) != mFed) return;
    if (++mFeedWait >= pause) ++mFeedStep;
}

void cQelJpCenter::feedOneByOne() {
    // One ball is launched, then the next after a pause, until all are fed.
    enum : s32 { kLaunch, kWaitLaunched, kAllFed };
    if (mFeedStep == kLaunch) {
        // mFed goes up by one per launch until it equals mBallTarget, the value runThirdChance()
        // compares it with to know that all balls are fed.
        mFed += 1;
        mpDevices->launchUpTo(mFed);
        mFeedStep = kWaitLaunched;
        mFeedWait = 0;
    } else if (mFeedStep == kWaitLaunched) {
        if (static_cast<s32>(mpDevices->getLaunchedCount()) != mFed) return;
        // The target is checked before the pause, so no 41-frame wait follows the last ball.
        if (mFed >= mBallTarget) {
            mFeedStep = kAllFed;
        } else if (++mFeedWait >= 41) {
            mFeedStep = kLaunch;
        }
    }
}

void cQelJpCenter::openingLottery() {
    // Draws three different pockets from 0 to 17. A clash is moved on by 0 to 16 places with
    // wrap-around: b equal to a at 10 with a draw of 12 gives 22, then 4. A draw of 0 leaves the
    // clash and the loop draws again. The sum is at most 33, so one subtraction is enough.
    const s32 a = static_cast<s32>(next() % 18);
    s32 b = static_cast<s32>(next() % 18);
    s32 c = static_cast<s32>(next() % 18);
    while (b == a) {
        b += static_cast<s32>(next() % 17);
        if (b >= 18) b -= 18;
    }
    while (c == a || c == b) {
        c += static_cast<s32>(next() % 17);
        if (c >= 18) c -= 18;
    }
    light(a);
    light(b);
    light(c);
    playSe(54);
    setCommon(kPocketsLeft, static_cast<u8>(18 - countLitPockets()));
    mStepFrames = 0;
    mStep = Step::WaitLottery;
}

void cQelJpCenter::wonPresentation() {
    // Used by the second and third chances once scanBallResults() has set Won. It ends by setting
    // Done, and the caller then waits for the voices before leaving the state.
    switch (mStep) {
        case Step::Won:
            if (++mStepFrames < 60) return;
            mpScene->playStarBegin();
            mpScene->showGetStar();
            mpScene->fadePockets();
            mpScene->fadeBlackout();
            playSe(49);
            lamp(59);
            mStep = Step::WonStar;
            mStepFrames = 0;
            return;
        case Step::WonStar:
            if (++mStepFrames < 120) return;
            // This sound is left running past the end of this state; runJackpot() stops it.
            playSe(69);
            mStep = Step::WonResult;
            mStepFrames = 0;
            return;
        case Step::WonResult:
            if (++mStepFrames < 240) return;
            mpScene->killWall();
            mpScene->killStar();
            mpScene->stageClear();
            mpScene->killBackgrounds();
            mpScene->playResultBackground();
            mStep = Step::Done;
            return;
        default: return;
    }
}

void cQelJpCenter::chanceEntry(s32 led, s32 balls) {
    // Shared start of the three chances. The laugh pause is lifted here because a chance sets it
    // again when it ends.
    mpDevices->setSync(true);
    mpScene->setLaughPause(false);
    mpScene->playLed(led);
    playSe(30);
    mpScene->showNotice(Scene::NOTICE_BALL_SHOT, balls);
}

// ---- The frame and the states ----

void cQelJpCenter::update() {
    // Covers a frame run without init(); enter() and run() use the queue without checking it.
    if (!mpVoiceQueue) mpVoiceQueue = new cQelSoundQueue(mpSound);
    if (mState != mLastState) {
        // The step is reset before enter(), and run() follows in the same frame, so the new
        // state's first step already sees what enter() prepared.
        mStep = Step::Enter;
        mStepFrames = 0;
        if (const char* phase = phaseName(mState)) {
            if (gPhaseLogger) {
                gPhaseLogger(phase);
            } else {
                printf("cQelJpCenter: %s\n", phase);
                fflush(stdout);
            }
        }
        enter(mState);
        mLastState = mState;
    }
    run(mState);
    mpScene->update();
    mpVoiceQueue->update();
    if (mBgmChange != 0 && ++mBgmChangeFrames > 60) {
        if (cQelSoundCenter* s = sound()) s->playBgm(23 + mBgmChange);
        mBgmChange = 0;
        mBgmChangeFrames = 0;
    }
    // At most one launch sound a frame: if the count jumps from 0 to 3, the three sounds come in
    // three successive frames rather than on top of each other.
    if (mpDevices->getLaunchedCount() > mBallsHeard) {
        ++mBallsHeard;
        playSe(78);
    }
}

void cQelJpCenter::enter(s32 state) {
    cQelSoundQueue& q = *mpVoiceQueue;
    cQelSoundCenter* s = sound();
    const s32 n = countLitPockets();
    switch (state) {
        case kTitle:
            mpScene->showTitle();
            if (s) s->playBgm(27);
            q.pushVoice(190);
            break;
        case kNavigation:
            mpScene->showNavi();
            mpScene->showTitleSub();
            q.pushVoice(1);
            // Calls the stations taking part by voices 229 to 234 in station order; absent ones
            // are skipped.
            for (s32 i = 0; i < 6; ++i)
                if (mTakesPart[i]) q.pushCommon(229 + i);
            q.pushCommon(125);
            break;
        case kLevels:
            mpScene->armLevels();
            mpScene->showStations();
            mpScene->showJpLevels();
            break;
        case kOpening:
            mpDevices->setSync(true);
            mpScene->hideTitleSub();
            break;
        case kStart:
            mpScene->stageStartGame();
            mpScene->showStart();
            q.pushVoice(197);
            break;
        case kFirstChance:
            chanceEntry(0, 10);
            // What the wheel holds before the event's first ball are the
            // last game's results: they light nothing.
            mResultsSeen = static_cast<s32>(mpDevices->getBallsInPockets());
            // The running totals start here: the target is 10 after this chance, 20 after the
            // second and 30 after the third, before any bonus.
            mFeedStep = kFeedStart;
            mFed = 0;
            mBallTarget = 10;
            mpDevices->stirNow();
            q.pushVoice(192);
            q.pushVoice(8);
            q.pushPause(1);
            q.pushVoice(67);
            break;
        case kSecondChance:
            chanceEntry(1, 10);
            // The balls fed so far become the base for the new chance, as the bursts add to this
            // total. The target must be raised after the copy, or the chance would count as fully
            // fed at once.
            mFed = mBallTarget;
            mBallTarget += 10;
            mFeedStep = kFeedStart;
            requestBgmChange(1);
            if (n >= 9) {
                q.pushVoice(43);
                q.pushVoice(45);
                q.pushVoice(177);
            } else if (n >= 4) {
                q.pushVoice(193);
                q.pushPause(3);
                q.pushVoice(next() & 1 ? 154 : 201);
            } else {
                q.pushVoice(193);
                q.pushVoice(87);
            }
            break;
        case kCenterPocket: mpDevices->setSync(true); break;
        case kFinalAttack:
            mpScene->bossBig();
            mpDevices->setLamp(55, 0, 0, 0);
            mpScene->showNotice(Scene::NOTICE_ADD_BALL, 0);
            break;
        case kThirdChance:
            chanceEntry(2, 10);
            mFed = mBallTarget;
            mBallTarget += 10;
            mFeedStep = kFeedStart;
            // With 15 or more lit, three or fewer are left and the reach music from
            // scanBallResults() is in place, so it is not replaced.
            if (n < 15) requestBgmChange(2);
            q.pushVoice(195);
            q.pushPause(3);
            q.pushVoice(n >= 15 ? 149 : n >= 11 ? 194 : 31);
            mStepFrames = 0;
            break;
        case kJackpot:
            mpScene->showGetJp();
            playSe(75);
            q.pushVoice(10);
            lamp(60);
            break;
        case kResult:
            mpScene->showResultJp();
            lamp(61);
            stopBgm(0);
            if (s) s->playBgm(12);
            q.cut();
            q.pushVoice(15);
            mCallCount = 0;
            // The number of stations taking part; runResult() uses it to choose between naming the
            // only station and announcing a winner among several.
            for (u8 t : mTakesPart) mCallCount += t != 0;
            if (mCallCount > 1) {
                q.pushVoice(189);
                q.pushVoice(186);
            }
            mCallStep = CallStep::WaitQueue;
            mCallFrames = 0;
            break;
        case kClosingCut:
            mpScene->fadeStations();
            mpScene->noticeFadeStations();
            stopBgm(0);
            if (s) s->playBgm(28);
            mpScene->playCut(2);
            break;
        case kResultGet:
            mpScene->showResultGet();
            q.pushVoice(18);
            break;
        default: break;
    }
}

void cQelJpCenter::run(s32 state) {
    cQelSoundQueue& q = *mpVoiceQueue;
    switch (state) {
        case kTitle:
            if (mpScene->isTitleDone() && q.isEmpty()) resetStep();
            break;
        case kNavigation:
        case kStart:
            // Navigation ends with its voices; start must also wait until its notice has gone.
            if (q.isEmpty() && (state == kNavigation || mpScene->isStartGone())) resetStep();
            break;
        case kResetCounts:
            // Writes the common block only: 18 pockets and 30 balls to start from. The mode's own
            // counters are not touched.
            setCommon(kPocketsLeft, 18);
            setCommon(kBallsLeft, 30);
            resetStep();
            break;
        case kOpening: runOpening(); break;
        case kFirstChance: runFirstChance(); break;
        case kSecondChance: runSecondChance(); break;
        case kCenterPocket: runCenterPocket(); break;
        case kFinalAttack: runFinalAttack(); break;
        case kThirdChance: runThirdChance(); break;
        case kFailedEnd: runFailedEnd(); break;
        case kJackpot: runJackpot(); break;
        case kResult: runResult(); break;
        case kClosingCut:
            if (mpScene->getCutFrame() > 390) resetStep();
            break;
        case kResultGet:
            // The increment comes first in the condition, so the 600 frames also run while the
            // voice is still speaking.
            if (++mStepFrames >= 600 && q.isEmpty()) resetStep();
            break;
        default:
            // States without a handler (none, 91, 101 and unknown numbers)
            // are done at once.
            if (mState != kNone) resetStep();
            break;
    }
}

// ---- Opening ----

void cQelJpCenter::runOpening() {
    cQelSoundQueue& q = *mpVoiceQueue;
    cQelSoundCenter* s = sound();
    switch (mStep) {
        case Step::Enter: {
            s32 best = 0, amount = 0;
            findBest(best, amount);
            // Picks the opening cut for the side of the best station: 1 to 3 are side 1, and 0, 4
            // and 5 are side 0. mBothSides tells whether the other side has anyone, which lets
            // nextSide() alternate later. With station 2 best and station 4 also taking part, that
            // is side 1, cut 4 and both sides.
            if (best >= 1 && best <= 3) {
                mSide = 1;
                mOpeningCut = 4;
                mBothSides = (mTakesPart[0] || mTakesPart[4] || mTakesPart[5]) ? 1 : 0;
            } else {
                mSide = 0;
                mOpeningCut = 5;
                mBothSides = (mTakesPart[1] || mTakesPart[2] || mTakesPart[3]) ? 1 : 0;
            }
            mpScene->playCut(mOpeningCut);
            mpScene->setLightOn(false);
            q.pushVoice(68);
            q.pushPause(7);
            q.pushVoice(28);
            q.pushVoice(24);
            stopBgm(0);
            if (s) s->playBgm(8);
            mStep = Step::OpeningCut;
            break;
        }
        case Step::OpeningCut:
            if (!mpScene->isCutDone()) break;
            mpScene->setLightOn(true);
            mpScene->playCut(3);
            mpScene->stageBuild();
            playSe(49);
            stopBgm(0);
            if (s) s->playBgm(13);
            mStep = Step::StageHit;
            break;
        case Step::StageHit:
            mpScene->stageHitNext();
            mStep = Step::WaitBossHit;
            break;
        case Step::WaitBossHit:
            if (mpScene->isBossHitting()) break;
            mpScene->showDim(0);
            mStep = Step::ShowPockets;
            break;
        case Step::ShowPockets:
            if (++mStepFrames < 60) break;
            mpScene->showPockets();
            mpScene->showBlackout();
            mStepFrames = 0;
            mStep = Step::WaitPocketsOpen;
            break;
        case Step::WaitPocketsOpen:
            if (!mpScene->isAnyPocketOpen()) break;
            q.pushVoice(148);
            q.pushPause(1);
            q.pushVoice(185);
            mStep = Step::WaitPocketVoices;
            break;
        case Step::WaitPocketVoices:
            if (!q.isEmpty()) break;
            mpScene->fadeDim();
            mStepFrames = 0;
            mStep = Step::Lottery;
            break;
        case Step::Lottery:
            // Sixty frames after the dim starts to fade the lottery runs once; it sets WaitLottery
            // and clears the frame count itself.
            if (++mStepFrames >= 60) openingLottery();
            break;
        case Step::WaitLottery:
            if (++mStepFrames >= 120) resetStep();
            break;
        default: break;
    }
}

// ---- The chances ----

void cQelJpCenter::runFirstChance() {
    cQelSoundQueue& q = *mpVoiceQueue;
    // Feeding and scanning go on in both steps, so balls keep launching and counting while the
    // boss reacts.
    if (mStep == Step::Enter || mStep == Step::WaitBossIdle) {
        feedBursts(5, 5, 0, 120);
        if (scanBallResults()) return;
        if (mpScene->isNoticeAlive(Scene::NOTICE_BALL_SHOT)) return;
        if (mStep == Step::WaitBossIdle) {
            if (mpScene->isBossIdle()) {
                mpScene->stageHitNext();
                ++mBossHits;
                mStep = Step::Enter;
            }
            return;
        }
        // One boss attack after 480 frames without the notice. Hits are still counted as zero at
        // this point, so it can happen only once in this chance.
        if (mBossHits == 0 && ++mStepFrames >= 480) {
            mpScene->bossShrink();
            mStepFrames = 0;
            mStep = Step::WaitBossIdle;
            return;
        }
        // The chance is over only when all its balls are fed and the wheel reports them arrived;
        // either alone could leave results uncounted.
        if (!mpDevices->isKurunArrived() || mFed != mBallTarget) return;
        // If the balls are done before the 480 frames are up, the boss attack is made up now, so
        // the closing voices come only after it.
        if (mBossHits == 0) {
            mpScene->bossShrink();
            mStep = Step::WaitBossIdle;
            return;
        }
        const s32 n = countLitPockets();
        q.cut();
        q.pushPause(1);
        if (n >= 9) {
            q.pushCommon(345);
            q.pushVoice(179);
            q.pushVoice(149);
        } else if (n >= 6) {
            q.pushCommon(345);
            q.pushCommon(447);
        } else if (n >= 4) {
            q.pushVoice(184);
            q.pushVoice(132);
        } else {
            q.pushVoice(142);
            q.pushVoice(99);
        }
        mpScene->setLaughPause(true);
        mStep = Step::Done;
        return;
    }
    // A jackpot won in the first chance has no presentation of its own.
    if (mStep >= Step::Won && mStep <= Step::WonResult) mStep = Step::Done;
    if (mStep == Step::Done && q.isEmpty()) resetStep();
}

void cQelJpCenter::runSecondChance() {
    cQelSoundQueue& q = *mpVoiceQueue;
    if (mStep == Step::Enter || mStep == Step::WaitBossIdle) {
        // Ten balls as in the first chance, in three bursts with a shorter pause.
        feedBursts(3, 3, 4, 83);
        if (scanBallResults()) return;
        if (mpScene->isNoticeAlive(Scene::NOTICE_BALL_SHOT)) return;
        if (mStep == Step::WaitBossIdle) {
            if (mpScene->isBossIdle()) {
                mpScene->stageHitNext();
                ++mBossHits;
                mStep = Step::Enter;
            }
            return;
        }
        // mBossHits carries on from the first chance, so with one hit there only one more follows
        // here. Once the reach has begun none is started, and unlike the first chance the end does
        // not wait for a missing attack.
        if (mReach == 0 && mBossHits <= 1 && ++mStepFrames >= 480) {
            mpScene->bossShrink();
            mStepFrames = 0;
            mStep = Step::WaitBossIdle;
            return;
        }
        if (!mpDevices->isKurunArrived() || mFed != mBallTarget) return;
        const s32 n = countLitPockets();
        q.cut();
        q.pushPause(1);
        if (n >= 15) {
            q.pushCommon(345);
            q.pushVoice(155);
        } else if (n >= 12) {
            q.pushVoice(180);
            q.pushVoice(196);
        } else if (n >= 9) {
            q.pushVoice(179);
        } else if (n >= 5) {
            q.pushVoice(66);
        } else {
            q.pushVoice(136);
        }
        mpScene->setLaughPause(true);
        mStep = Step::Done;
        return;
    }
    // When the presentation sets Done, the next line can end the state in the same frame.
    if (mStep >= Step::Won && mStep <= Step::WonResult) wonPresentation();
    if (mStep == Step::Done && q.isEmpty()) resetStep();
}

// ---- Center pocket and final attack ----

void cQelJpCenter::runCenterPocket() {
    cQelSoundQueue& q = *mpVoiceQueue;
    switch (mStep) {
        case Step::Enter:
            mpScene->bossFinal();
            mStep = Step::WaitBossGrown;
            break;
        case Step::WaitBossGrown:
            // Both the boss's growth and the voices left from before must be over, or the center
            // pocket's own lines would queue behind them.
            if (!mpScene->isBossGrown() || !q.isEmpty()) break;
            mpScene->showDim(1);
            // The stations stay hidden beyond this state; runFinalAttack() shows them again,
            // together with the wall hidden in the next step.
            mpScene->setStationsVisible(false);
            mpScene->noticeStationsVisible(false);
            mpScene->killLed();
            mpScene->stageBreakAll();
            mStepFrames = 0;
            mStep = Step::CenterNotice;
            break;
        case Step::CenterNotice:
            if (++mStepFrames < 60) break;
            mpScene->showWall(false);
            mpScene->showNotice(Scene::NOTICE_CENTER_POCKET, 0);
            mpScene->playEffect(6);
            mpDevices->luckyStop();
            lamp(54);
            playSe(62);
            q.pushVoice(107);
            q.pushVoice(134);
            mStepFrames = 0;
            mStep = Step::WaitCenterPocket;
            break;
        case Step::WaitCenterPocket:
            // The count stops at 180 while the center pocket device may still be busy, so the
            // notice has a minimum time and a slow device only lengthens it.
            if (mStepFrames < 180) ++mStepFrames;
            if (mStepFrames >= 180 && !mpDevices->isLuckyBusy()) {
                mStepFrames = 0;
                resetStep();
            }
            break;
        default: break;
    }
}

void cQelJpCenter::runFinalAttack() {
    if (mStep == Step::Enter) {
        // The notice and the voices from the earlier states must finish before the attack effect
        // covers them.
        if (mpScene->isNoticeAlive(Scene::NOTICE_ADD_BALL) || !mpVoiceQueue->isEmpty()) return;
        mpScene->playFinalAttack();
        mpScene->showWall(true);
        mStepFrames = 0;
        mStep = Step::WaitFinalAttack;
    } else if (mStep == Step::WaitFinalAttack && ++mStepFrames >= 30) {
        // Undoes what runCenterPocket() set up: its dim is faded and the stations on both displays
        // return.
        mpScene->killEffect();
        mpScene->fadeDim();
        mpScene->setStationsVisible(true);
        mpScene->noticeStationsVisible(true);
        resetStep();
    }
}

// ---- The third chance ----

void cQelJpCenter::runThirdChance() {
    cQelSoundQueue& q = *mpVoiceQueue;
    const s32 n = countLitPockets();
    switch (mStep) {
        case Step::Enter:
            // Balls go out singly here, and the scan comes before every check below, so a late
            // result can still win the jackpot or add bonus balls.
            feedOneByOne();
            if (scanBallResults()) return;
            if (mpScene->isNoticeAlive(Scene::NOTICE_BALL_SHOT)) return;
            if (!mpDevices->isKurunArrived() || mFed != mBallTarget) return;
            // Loops through BonusBalls until the stock is used up. With two special hits the stock
            // is 10: at 30 fed the target becomes 35 and the stock 5, at 35 it becomes 40 and 0,
            // and the chance ends after 40.
            if (getCommon(kBonusBalls) != 0) {
                q.pushPause(1);
                if (mFed == 30) {
                    q.pushVoice(198);
                    q.pushVoice(204);
                } else if (mFed == 35) {
                    q.pushVoice(69);
                } else if (mFed == 40) {
                    q.pushVoice(176);
                }
                mStep = Step::BonusBalls;
                return;
            }
            // With no bonus left, 180 more frames pass with scanning still active before the
            // chance is given up.
            if (++mStepFrames < 180) return;
            q.cut();
            // A music change still waiting in update() would otherwise start after the fade-out.
            mBgmChange = 0;
            mBgmChangeFrames = 0;
            mpScene->setLaughPause(true);
            lamp(0);
            stopBgm(kFadeFrames);
            mStepFrames = 0;
            mStep = Step::ThirdOver;
            return;
        case Step::BonusBalls:
            if (!q.isEmpty()) return;
            mpScene->showNotice(Scene::NOTICE_BALL_SHOT, 5);
            mBallLimit += 5;
            // As in enter(), the old target becomes the base before five more balls are added; the
            // feed step is restarted as well, since the last round left it at all fed.
            mFed = mBallTarget;
            mBallTarget += 5;
            mBonusStock = mBonusStock > 5 ? mBonusStock - 5 : 0;
            mFeedStep = kFeedStart;
            if (mFed == 30 || mFed == 35 || mFed == 40) q.pushVoice(183);
            if (mFed == 30) {
                q.pushPause(3);
                q.pushVoice(n >= 15 ? 155 : 136);
            } else if (n >= 15 && (mFed == 35 || mFed == 40)) {
                q.pushPause(3);
                q.pushVoice(mFed == 35 ? 155 : 67);
            }
            setCommon(kBallsLeft, static_cast<u8>(mBallLimit - mFed));
            setCommon(kBonusBalls, static_cast<u8>(mBonusStock));
            // Lamps change from 1 to 2 in the order their pockets were hit, one for each bonus
            // round. An entry of -1 marks a place no hit has filled.
            if (mNextBonus < 3 && mSpecialOrder[mNextBonus] != -1) {
                mSpecialLamp[mSpecialOrder[mNextBonus]] = 2;
                ++mNextBonus;
            }
            specialLamps();
            mpDevices->setSync(true);
            mStep = Step::Enter;
            return;
        case Step::Won:
        case Step::WonStar:
        case Step::WonResult:
            // The last ball may win while the shot notice is still up, so it is removed before the
            // win is shown.
            mpScene->killNotice(Scene::NOTICE_BALL_SHOT);
            wonPresentation();
            return;
        case Step::ThirdOver: mStep = Step::Done; return;
        case Step::Done:
            if (q.isEmpty()) resetStep();
            return;
        default: return;
    }
}

// ---- Failed end, jackpot and result ----

void cQelJpCenter::runFailedEnd() {
    cQelSoundQueue& q = *mpVoiceQueue;
    cQelSoundCenter* s = sound();
    switch (mStep) {
        case Step::Enter:
            mpScene->bossDefeat();
            mpScene->fadePockets();
            mpScene->fadeBlackout();
            mpScene->fadeStations();
            mpScene->noticeFadeStations();
            mpScene->killWall();
            mpScene->killLed();
            mpScene->showResultBad();
            mpDevices->requestStopSequence();
            mStepFrames = 0;
            mStep = Step::ReleaseCenterPocket;
            break;
        case Step::ReleaseCenterPocket:
            // The center pocket reports done only when it holds a ball; with
            // none there it has nothing to release.
            if (mpDevices->isLuckyDone()) {
                // Started only after the device reports done; the next step then waits until it is
                // no longer busy.
                mpDevices->luckyStart();
                mStep = Step::WaitCenterReleased;
            } else if (!mpDevices->luckyHasValue()) {
                mStep = Step::WaitCenterReleased;
            }
            break;
        case Step::WaitCenterReleased:
            if (mpDevices->isLuckyBusy()) break;
            mpScene->openWipe();
            mStep = Step::WaitWipeCovered;
            break;
        case Step::WaitWipeCovered:
            // The stage, light and wall are changed only while the wipe hides the picture, and the
            // new cut begins before the wipe opens.
            if (!mpScene->isWipeCovered()) break;
            lamp(0);
            mpScene->stageClear();
            mpScene->setLightOn(false);
            mpScene->killWall();
            mpScene->playCut(nextSide() == 1 ? 10 : 11);
            mpScene->wipeOut();
            mStep = Step::WaitWipeOpen;
            break;
        case Step::WaitWipeOpen:
            if (!mpScene->isWipeDone()) break;
            mpScene->killWipe();
            mpScene->showJpFinish();
            playSe(74);
            if (countLitPockets() <= 14)
                q.pushVoice(next() & 1 ? 137 : 203);
            else
                q.pushVoice(173);
            mStep = Step::WaitJpFinish;
            break;
        case Step::WaitJpFinish:
            // The finish display, the voices and sound 74 must all have ended. Without a sound
            // center the sound counts as done, so the state cannot hang on it.
            if (mpScene->isJpFinishDone() && q.isEmpty() && (!s || s->isEventSeDone(74))) resetStep();
            break;
        default: break;
    }
}

void cQelJpCenter::runJackpot() {
    cQelSoundCenter* s = sound();
    switch (mStep) {
        case Step::Enter:
            // Waits for sound 75 begun in enter(), then stops sound 69, which the won presentation
            // left running.
            if (s && !s->isEventSeDone(75)) break;
            if (s) s->stopEventSe(69);
            mStepFrames = 0;
            mStep = Step::CloseGetJp;
            break;
        case Step::CloseGetJp:
            mpScene->closeGetJp();
            mStep = Step::WaitGetJp;
            break;
        case Step::WaitGetJp:
            if (mpScene->isGetJpDone()) resetStep();
            break;
        default: break;
    }
}

void cQelJpCenter::runResult() {
    cQelSoundQueue& q = *mpVoiceQueue;
    cQelSoundCenter* s = sound();
    // The announcer.
    switch (mCallStep) {
        case CallStep::WaitQueue:
            if (!q.isEmpty()) break;
            // With several stations the count starts at 60, so the drum sounds in the next frame,
            // right after the introduction; a single station gets the full 60-frame pause.
            mCallFrames = mCallCount > 1 ? 60 : 0;
            mCallStep = CallStep::Drum;
            break;
        case CallStep::Drum:
            if (++mCallFrames < 60) break;
            playSe(76);
            mCallFrames = 0;
            mCallStep = CallStep::DrumEnd;
            break;
        case CallStep::DrumEnd:
            if (++mCallFrames < 180) break;
            if (s) s->stopEventSe(76);
            playSe(77);
            mCallStep = CallStep::CallWinner;
            break;
        case CallStep::CallWinner: {
            if (s && !s->isEventSeDone(77)) break;
            if (s) s->playSe(89);
            // Read before raiseMaxValue() below, so the amount is compared with the record as it
            // stood.
            const u32 record = mpData ? mpData->mMaxValue : 0;
            s32 best = 0, amount = 0;
            findBest(best, amount);
            if (mCallCount == 1) {
                q.pushCommon(229 + best);
                q.pushVoice(169);
            } else {
                q.pushCommon(485);
                q.pushCommon(486 + best);
            }
            // The sign is checked before the cast, as the -1 for no station would turn into a huge
            // unsigned number and count as a record.
            const bool above = amount > 0 && static_cast<u32>(amount) > record;
            // One remark at most, the largest threshold first: 12000 gives 188, 5000 gives 187,
            // and a smaller amount gives 83 only if it beats the record. The record itself is
            // raised whichever remark was chosen.
            if (amount >= 10000)
                q.pushVoice(188);
            else if (amount >= 5000)
                q.pushVoice(187);
            else if (above)
                q.pushVoice(83);
            if (above && mpData) mpData->raiseMaxValue(static_cast<u32>(amount));
            mCallStep = CallStep::WaitCall;
            break;
        }
        case CallStep::WaitCall:
            if (q.isEmpty()) mCallStep = CallStep::Called;
            break;
        default: break;
    }
    // The devices and the closing cuts.
    switch (mStep) {
        case Step::Enter:
            // The count stops at 300, so the wheel is stopped no sooner than that, and later if
            // balls are still on their way.
            if (mStepFrames < 300) ++mStepFrames;
            if (mStepFrames >= 300 && mpDevices->isKurunArrived()) {
                mpDevices->requestStopSequence();
                // A center pocket without a value has nothing to release, and waiting for it to
                // report done would hold up the state.
                mStep = mpDevices->luckyHasValue() ? Step::ReleaseLucky : Step::WaitLuckyReleased;
            }
            break;
        case Step::ReleaseLucky:
            if (!mpDevices->isLuckyDone()) break;
            mpDevices->luckyStart();
            mStep = Step::WaitLuckyReleased;
            break;
        case Step::WaitLuckyReleased:
            if (mpDevices->isLuckyBusy()) break;
            lamp(0);
            mStep = Step::WaitCall;
            break;
        case Step::WaitCall:
            // The result display stays open until the winner has been called, however quickly the
            // devices finish.
            if (mCallStep != CallStep::Called) break;
            mpScene->closeResultJp();
            mStepFrames = 0;
            mStep = Step::CloseResult;
            break;
        case Step::CloseResult:
            if (++mStepFrames < 30) break;
            mpScene->fadeGetStar();
            mpScene->stageClear();
            mpScene->setLightOn(false);
            mpScene->killBackgrounds();
            // The pair of closing cuts takes its sides from two separate nextSide() calls, so with
            // stations on both sides the second cut shows the other one.
            mpScene->playCut(nextSide() == 1 ? 6 : 7);
            mStep = Step::ClosingCut;
            break;
        case Step::ClosingCut:
            if (!mpScene->isCutDone()) break;
            mpScene->playCut(nextSide() == 1 ? 8 : 9);
            stopBgm(kFadeFrames);
            mStep = Step::WaitClosed;
            break;
        case Step::WaitClosed:
            // The wheel must be ready again before the mode moves on, even if the last cut has
            // ended.
            if (mpScene->isCutDone() && mpDevices->isKurunReady()) mStep = Step::Done;
            break;
        case Step::Done: resetStep(); break;
        default: break;
    }
}
