/*
 * Runs the fortress event as two timelines: the first opens with a title and then either pays a
 * fixed medal prize or stages a lane duel, the second shows the duel's outcome and books its
 * result. Each keeps a second scheduler as a clock, whose frame paces the states, and takes its
 * camera from that clock. setup has to come before startup, because the kind or outcome chooses
 * the clock. release kills the units still held, while takeInfoScreen lets the duel's info screen
 * live on past the first timeline.
 */
#include "game/satellite/dice/uQelDiceSchTower.h"

#include "engine/core/VxRandom.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rScheduler.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUI.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelNoticeGetMedalDice.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/dice/uQelDiceGuiTower.h"
#include "game/satellite/dice/uQelDiceSchStage.h"
#include "game/satellite/dice/uQelDiceSchStage05.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/sound/cQelSoundGames.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(uQelDiceSchTower, uScheduler, 0);
VX_DTI_DEFINE(uQelDiceSchTowerResult, uScheduler, 0);

namespace {

constexpr u32 kSchedulerLine = 5;
constexpr u32 kDiceSchTowerScreenLine = 13;
constexpr u32 kDiceSchTowerNoticeLine = 9;

// A timeline of the event that serves as its clock: paused, looping.
uScheduler* makeClock(const char* path, u32 view, s32 station) {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    rScheduler* timeline = loadSchedulerOrDie(path);
    auto* clock = new uScheduler();
    clock->setScheduler(timeline);
    timeline->release();
    units->addUnit(kSchedulerLine, clock, QelDiceSeat::groupsOf(station));
    clock->setDrawView(view);
    // Stands still until its owner lets it run: the tower does so in stepOpening right after
    // claiming the tracks, the result in proceed.
    clock->setPause(true);
    clock->mLoop = true;
    return clock;
}

// Gives null without a unit manager; the waiting states take a null notice as finished, so the
// payment behind it still happens.
cUnit* makeMedalNotice(s32 medals, u32 view, s32 station) {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    auto* n = new uQelNoticeGetMedalDiceCommon();
    n->setMedals(static_cast<u32>(medals < 0 ? 0 : medals), 0);
    n->setKind(4);
    n->mSize = 2;
    n->setDrawView(view);
    n->setSeat(station);
    units->addUnit(kDiceSchTowerNoticeLine, n, QelDiceSeat::groupsOf(station));
    n->requestOpen();
    return n;
}

// The fortress is used: its pending flag goes, the duel flags are set.
void markFortressUsed(cQelDataSatellite* s, u8 fortressPos) {
    if (!s) return;
    // Fortress position 2 clears flag 103. Flags 105 to 107 and 108 to 110 hold the two duel lanes
    // as three-bit numbers; with all of them set, both read as 7, which laneFromFlags reports as
    // -1, no lane.
    s->setDiceFlag(101u + fortressPos, false);
    for (u32 b = 105; b <= 110; ++b) s->setDiceFlag(b, true);
}

void commit(cQelPayoutDicegame* payout, s32 medals) {
    if (!payout) return;
    // Base and final win get the same amount, with a negative one taken as 0, and both are written
    // before end() is called.
    payout->mBaseWin = payout->mFinalWin = static_cast<u32>(medals < 0 ? 0 : medals);
    payout->end();
}

}  // namespace

// ---- tower ----

s32 uQelDiceSchTower::bossLaneFor(s32 playerLane, u32 draw) {
    // An undecided lane such as -1 yields lane 0. The check also guards the array: with no lane
    // left out, the loop would write four entries into room for three.
    if (playerLane < 0 || playerLane > 3) return 0;
    s32 others[3];
    s32 n = 0;
    for (s32 lane = 0; lane < 4; ++lane)
        if (lane != playerLane) others[n++] = lane;
    // Player lane 1 leaves 0, 2 and 3; a draw of 5 gives index 2 and so lane 3.
    return others[draw % 3];
}

// Reads three flags as a number, lowest bit first: only first + 1 set gives lane 2. All three set
// is the mark for no lane and gives -1, as does a missing seat. stepBoss writes the same layout.
s32 uQelDiceSchTower::laneFromFlags(const cQelDataSatellite* seat, u32 first) {
    if (!seat) return -1;
    const s32 v = (seat->getDiceFlag(first) ? 1 : 0) + (seat->getDiceFlag(first + 1) ? 2 : 0) +
        (seat->getDiceFlag(first + 2) ? 4 : 0);
    return v == 7 ? -1 : v;
}

uQelDiceSchTower::~uQelDiceSchTower() { release(); }

void uQelDiceSchTower::setup(const Setup& s) {
    mView = s.mView;
    mStation = s.mStation;
    mKind = s.mKind;
    mResume = s.mResume ? 1 : 0;
    mBasePrize = s.mBasePrize;
    mFortressPos = s.mFortressPos;
    mpSound = s.mpSound;
    mpPayout = s.mpPayout;
}

uScheduler* uQelDiceSchTower::createClock(const char* path) { return makeClock(path, mView, mStation); }

// Cuts off the fraction, so 27.9 counts as 27 and does not yet pass a wait for 28. A missing clock
// reads as frame 0.
s32 uQelDiceSchTower::clockFrame() const {
    const auto* clock = static_cast<const uScheduler*>(mClock.get());
    return clock ? static_cast<s32>(clock->mFrame) : 0;
}

void uQelDiceSchTower::setClockFrame(s32 frame) {
    auto* clock = static_cast<uScheduler*>(mClock.get());
    if (clock && clock->getScheduler()) clock->mFrame = static_cast<f32>(frame);
}

void uQelDiceSchTower::playSound(s32 id) {
    if (mpSound) mpSound->play(id);
}

void uQelDiceSchTower::stopSound(s32 id) {
    if (mpSound) mpSound->stop(id);
}

void uQelDiceSchTower::requestSe(s32 se) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance())
        s->requestSatelliteSe(static_cast<u32>(mStation), se);
}

u32 uQelDiceSchTower::drawRandom() { return gRandom.next(); }

cQelDataSatellite* uQelDiceSchTower::seat() const { return QelDiceSeat::get(mStation); }

// Gives null without a unit manager, which TITLE_SHOWN treats as a title that has already played.
cUnit* uQelDiceSchTower::createTitle() {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    rGUI* layout = uExtGUI::loadGuiResource("st\\sugo\\gui\\toride_title");
    auto* title = new uExtGUIInstantDisp();
    title->setResource(layout);
    layout->release();
    title->setDrawView(mView);
    title->setScreenLayer(10);
    title->setPriority(1500);
    units->addUnit(kDiceSchTowerScreenLine, title, QelDiceSeat::groupsOf(mStation));
    title->open();
    return title;
}

// The title has played once through.
bool uQelDiceSchTower::isTitleOver(cUnit* title) {
    return static_cast<uExtGUIInstantDisp*>(title)->isShownAnimationEnd();
}

cUnit* uQelDiceSchTower::createMedalNotice(s32 medals) { return makeMedalNotice(medals, mView, mStation); }

bool uQelDiceSchTower::isNoticeFinished(cUnit* notice) {
    return static_cast<uQelNoticeGetMedalDiceCommon*>(notice)->isFinished();
}

// ---- the duel screens ----

void uQelDiceSchTower::createInfoScreen() {
    // Set even if no screen can be made: the prize and counts then come from the fallbacks in
    // infoPrize and infoCount, so takeInfoScreen still returns the base prize.
    mInfo = 1;
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* info = new uQelDiceGuiTowerInfo();
    // The view follows the station's parity here, not mView: station 3 gets 2048, station 2 gets
    // 32. The lanes are passed as they stand now, so a resumed duel has to restore them first.
    info->setup({(mStation & 1) ? 2048u : 32u, mStation, mpSound, mPlayerLane, mBossLane, mBasePrize});
    units->addUnit(12, info, QelDiceSeat::groupsOf(mStation));
    mInfoScreen = info;
}

// Each macro declares a typed pointer from its link. Inside an if condition it declares and tests
// for null at once; as a plain statement the pointer may be null and the code after it has to
// check.
#define QEL_INFO auto* info = static_cast<uQelDiceGuiTowerInfo*>(mInfoScreen.get())
#define QEL_PICK auto* pick = static_cast<uQelDiceGuiTowerExplain1*>(mPick.get())
#define QEL_DECIDE auto* decide = static_cast<uQelDiceGuiTowerExplain2*>(mDecide.get())

void uQelDiceSchTower::infoSetPlayerLane(s32 lane) {
    if (QEL_INFO) info->setPlayerLane(lane);
}
void uQelDiceSchTower::infoSetBossLane(s32 lane) {
    if (QEL_INFO) info->setBossLane(lane);
}
bool uQelDiceSchTower::infoRouletteDone() {
    QEL_INFO;
    // A missing screen answers in the way that keeps the duel moving. The same holds for
    // pickDecided, pickFinished, decideStarted and decideFinished.
    return !info || info->isRouletteDone();
}
void uQelDiceSchTower::infoShowCounts() {
    if (QEL_INFO) info->showCounts();
}
void uQelDiceSchTower::infoFreeze() {
    if (QEL_INFO) info->freeze();
}
s32 uQelDiceSchTower::infoCount(s32 side) {
    QEL_INFO;
    return info ? info->getCount(side) : 0;
}
s32 uQelDiceSchTower::infoPrize() {
    QEL_INFO;
    return info ? info->getPrize() : mBasePrize;
}
void uQelDiceSchTower::infoNavigation(s32 value) {
    if (QEL_INFO) info->setNavigation(value);
}
void uQelDiceSchTower::releaseInfoScreen() {
    if (QEL_INFO) info->release();
    qelKillUnit(mInfoScreen);
}

void uQelDiceSchTower::createPickScreen() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* pick = new uQelDiceGuiTowerExplain1();
    pick->setup(mView, mStation, mpSound);
    units->addUnit(12, pick, QelDiceSeat::groupsOf(mStation));
    mPick = pick;
}
bool uQelDiceSchTower::pickDecided() {
    QEL_PICK;
    return !pick || pick->isDecided();
}
s32 uQelDiceSchTower::pickLane() {
    QEL_PICK;
    return pick ? pick->getLane() : 0;
}
bool uQelDiceSchTower::pickTouched() {
    QEL_PICK;
    return pick && pick->wasTouched();
}
// A query with a side effect: the answer true also releases and kills the pick screen. The lane
// and the touch state have to be read before that, as DUEL_WAIT_PICK does.
bool uQelDiceSchTower::pickFinished() {
    QEL_PICK;
    if (pick && !pick->isFinished()) return false;
    if (pick) pick->release();
    qelKillUnit(mPick);
    return true;
}

void uQelDiceSchTower::createDecideScreen() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* decide = new uQelDiceGuiTowerExplain2();
    decide->setup(mView, mStation, mpSound);
    units->addUnit(12, decide, QelDiceSeat::groupsOf(mStation));
    mDecide = decide;
}
bool uQelDiceSchTower::decideStarted() {
    QEL_DECIDE;
    return !decide || decide->hasStarted();
}
void uQelDiceSchTower::decideShowDecision() {
    if (QEL_DECIDE) decide->showDecision();
}
void uQelDiceSchTower::decideRequestClose() {
    if (QEL_DECIDE) decide->requestClose();
}
// Like pickFinished, this kills its screen when it answers true.
bool uQelDiceSchTower::decideFinished() {
    QEL_DECIDE;
    if (decide && !decide->isFinished()) return false;
    qelKillUnit(mDecide);
    return true;
}

void uQelDiceSchTower::killDuelScreens() {
    if (QEL_PICK) pick->release();
    qelKillUnit(mPick);
    qelKillUnit(mDecide);
}

#undef QEL_INFO
#undef QEL_PICK
#undef QEL_DECIDE

s32 uQelDiceSchTower::getCount(s32 side) { return mInfo ? infoCount(side) : 0; }

// Hands the info screen over without killing it: the link is emptied, so a later release no longer
// reaches the unit and the caller has to look after it. The prize is read first because infoPrize
// goes through that link. A second call returns 0 and a null screen.
s32 uQelDiceSchTower::takeInfoScreen(cUnit** screen) {
    if (screen) *screen = nullptr;
    if (!mInfo) return 0;
    const s32 prize = infoPrize();
    if (screen) *screen = mInfoScreen.get();
    mInfoScreen.set(nullptr);
    mInfo = 0;
    return prize;
}

void uQelDiceSchTower::passToInfoScreen(s32 value) {
    if (mInfo) infoNavigation(value);
}

void uQelDiceSchTower::release() {
    stopSound(12352);
    // DUEL_WAIT_ROULETTE normally stops this sound; stopping it here covers a release while the
    // roulette is still turning.
    stopSound(12369);
    qelKillUnit(mClock);
    qelKillUnit(mNotice);
    qelKillUnit(mTitle);
    killDuelScreens();
    releaseInfoScreen();
    mInfo = 0;
}

void uQelDiceSchTower::startup() {
    rScheduler* timeline = loadSchedulerOrDie(kScenePath);
    setScheduler(timeline);
    timeline->release();
    setDrawView(mView);
    setPause(true);
    mLoop = true;
    // A nonzero mKind means the duel, zero the medal prize; stepOpening branches on the same value
    // after the title.
    if (uScheduler* clock = createClock(mKind ? kBattleClock : kMedalClock)) {
        mClock = clock;
        // Steps the clock once by hand, ahead of the first claim of its tracks in CLAIM_TRACKS.
        // The result timeline has no such step and claims its clock's tracks one move later
        // instead.
        clock->move();
    }
}

// Books the fixed prize with the seat and with the payout, then marks the fortress used. Either
// record may be missing without holding back the other.
void uQelDiceSchTower::pay() {
    cQelDataSatellite* s = seat();
    if (s) s->addBoardWin(kMedals);
    commit(mpPayout, kMedals);
    markFortressUsed(s, mFortressPos);
}

void uQelDiceSchTower::move() {
    uScheduler::move();
    auto* clock = static_cast<uScheduler*>(mClock.get());
    // Loops the clock's tail two frames before its end: with an end frame of 700, frame 698 goes
    // back to 651.
    if (clock && clock->getScheduler() && static_cast<u32>(clockFrame() + 2) >= clock->getEndFrame())
        setClockFrame(651);
    const s32 t = clockFrame();
    // Holds the clock between 610 and 648 while the player is in the decision part. The range test
    // depends on the order of the State values, so a state inserted between these two joins the
    // loop. t keeps its old value for this move, which is harmless because the handlers of these
    // states do not read it.
    if (mState >= State::DUEL_WAIT_DECIDE && mState <= State::DUEL_WAIT_DECIDE_CLOSED && t >= 648) setClockFrame(610);
    cQelDataSatellite* s = seat();
    switch (mState) {
        case State::CLAIM_TRACKS:
        case State::START:
        case State::WAIT_TITLE:
        case State::TITLE_SHOWN: stepOpening(s, clock, t); break;
        case State::PRIZE_NOTICE:
        case State::PRIZE_WAIT_NOTICE:
        case State::PRIZE_WAIT_FRAME:
        case State::PRIZE_WAIT_END: stepPrize(t); break;
        case State::DUEL_INFO:
        case State::DUEL_PICK:
        case State::DUEL_WAIT_PICK:
        case State::DUEL_WAIT_PICK_CLOSED:
        case State::DUEL_BOSS_LANE:
        case State::DUEL_WAIT_DECIDE:
        case State::DUEL_WAIT_ROULETTE:
        case State::DUEL_SHOW_DECISION:
        case State::DUEL_WAIT_DECIDE_CLOSED: stepDuel(t); break;
        case State::WAIT_BOSS:
        case State::BOSS_APPEARED:
        case State::BOSS_WAIT: stepBoss(s); break;
        default: break;
    }
}

void uQelDiceSchTower::stepOpening(cQelDataSatellite* s, uScheduler* clock, s32 t) {
    switch (mState) {
        case State::CLAIM_TRACKS:
            claimDiceTracks(this, mView, mStation);
            setPause(false);
            setDisplaySwitch(true);
            if (clock) {
                // Only the clock's camera is kept; the result of the scenery's own claim above is
                // dropped.
                mCamera = claimDiceTracks(clock, mView, mStation);
                clock->setPause(false);
                clock->setDisplaySwitch(true);
            }
            mState = State::START;
            break;
        case State::START:
            playSound(12352);
            // A resumed duel skips title, pick and roulette: it reads the lanes from the flags
            // that stepBoss saved, then joins the normal course at frame 650 with mDecided set,
            // just as DUEL_WAIT_DECIDE_CLOSED leaves it.
            if (mResume) {
                mPlayerLane = laneFromFlags(s, 105);
                mBossLane = laneFromFlags(s, 108);
                createInfoScreen();
                setClockFrame(650);
                mDecided = 1;
                mState = State::WAIT_BOSS;
            } else {
                mState = State::WAIT_TITLE;
            }
            break;
        case State::WAIT_TITLE:
            if (t < 28) break;
            mTitle = createTitle();
            playSound(12353);
            mState = State::TITLE_SHOWN;
            break;
        case State::TITLE_SHOWN:
            // The state moves on when the title has played through or no longer exists.
            if (cUnit* title = mTitle.get(); title && !isTitleOver(title)) break;
            qelKillUnit(mTitle);
            playSound(mKind ? 12375 : 12356);
            mState = mKind ? State::DUEL_INFO : State::PRIZE_NOTICE;
            break;
        default: break;
    }
}

void uQelDiceSchTower::stepPrize(s32 t) {
    switch (mState) {
        case State::PRIZE_NOTICE:
            if (t < 198) break;
            mNotice = createMedalNotice(kMedals);
            requestSe(21);
            mState = State::PRIZE_WAIT_NOTICE;
            break;
        case State::PRIZE_WAIT_NOTICE:
            // Payment waits until the notice has finished or is gone. The state changes in the
            // same move, so pay runs once.
            if (cUnit* n = mNotice.get(); n && !isNoticeFinished(n)) break;
            qelKillUnit(mNotice);
            pay();
            mState = State::PRIZE_WAIT_FRAME;
            break;
        case State::PRIZE_WAIT_FRAME:
            if (t < 268) break;
            mDecided = 1;
            mState = State::PRIZE_WAIT_END;
            break;
        case State::PRIZE_WAIT_END:
            // t is the clock's frame, but getEndFrame here belongs to this scenery timeline, not
            // to the clock.
            if (static_cast<u32>(t + 2) < getEndFrame()) break;
            setPause(true);
            mState = State::PRIZE_OVER;
            break;
        default: break;
    }
}

void uQelDiceSchTower::stepDuel(s32 t) {
    switch (mState) {
        case State::DUEL_INFO:
            // Sounds at frame 98 while the state itself waits for 128; mCheered keeps it from
            // repeating in the moves between.
            if (t >= 98 && !mCheered) {
                playSound(12355);
                mCheered = 1;
            }
            if (t < 128) break;
            createInfoScreen();
            playSound(12357);
            mState = State::DUEL_PICK;
            break;
        case State::DUEL_PICK:
            if (t < 148) break;
            createPickScreen();
            playSound(12358);
            mState = State::DUEL_WAIT_PICK;
            break;
        case State::DUEL_WAIT_PICK:
            if (!pickDecided()) break;
            stopSound(12358);
            // Lane and touch are taken as soon as the choice is made, while the pick screen still
            // exists; the next state destroys it.
            mPlayerLane = pickLane();
            infoSetPlayerLane(mPlayerLane);
            mPickedByTouch = pickTouched() ? 1 : 0;
            playSound(12368);
            mState = State::DUEL_WAIT_PICK_CLOSED;
            break;
        case State::DUEL_WAIT_PICK_CLOSED:
            if (!pickFinished()) break;
            setClockFrame(451);
            mState = State::DUEL_BOSS_LANE;
            break;
        case State::DUEL_BOSS_LANE:
            // Drawn after the player's lane is final, so that bossLaneFor can leave that lane out.
            mBossLane = bossLaneFor(mPlayerLane, drawRandom());
            createDecideScreen();
            playSound(12359);
            mState = State::DUEL_WAIT_DECIDE;
            break;
        case State::DUEL_WAIT_DECIDE:
            if (!decideStarted()) break;
            // The boss's lane is already settled at this point; the roulette on the info screen
            // shows it and does not choose it.
            infoSetBossLane(mBossLane);
            playSound(12369);
            mState = State::DUEL_WAIT_ROULETTE;
            break;
        case State::DUEL_WAIT_ROULETTE:
            if (!infoRouletteDone()) break;
            stopSound(12369);
            decideShowDecision();
            playSound(12368);
            playSound(12361);
            mTimer = 60.0f;
            mState = State::DUEL_SHOW_DECISION;
            break;
        case State::DUEL_SHOW_DECISION:
            mTimer -= mDeltaTime;
            // Zero still waits: with a mDeltaTime of 1, the 60 set above ends on the 61st move.
            if (mTimer >= 0.0f) break;
            decideRequestClose();
            mState = State::DUEL_WAIT_DECIDE_CLOSED;
            break;
        case State::DUEL_WAIT_DECIDE_CLOSED:
            if (!decideFinished()) break;
            // The counts appear only after the decision screen has closed and been killed.
            infoShowCounts();
            setClockFrame(650);
            mDecided = 1;
            stopSound(12352);
            mState = State::WAIT_BOSS;
            break;
        default: break;
    }
}

void uQelDiceSchTower::stepBoss(cQelDataSatellite* s) {
    switch (mState) {
        case State::WAIT_BOSS:
            // The steps here only read and clear mBossAppeared; the duel rests in this state until
            // it is set from elsewhere.
            if (!mBossAppeared) break;
            if (mInfo) infoFreeze();
            if (s)
                for (u32 bit = 0; bit < 3; ++bit) {
                    // Saves both lanes bit by bit for a later resume: lane 2 sets flag 106 and
                    // clears 105 and 107. A lane of -1 has all its low bits set, so it is stored
                    // as 7 and read back as -1.
                    s->setDiceFlag(105 + bit, ((static_cast<u32>(mPlayerLane) >> bit) & 1) != 0);
                    s->setDiceFlag(108 + bit, ((static_cast<u32>(mBossLane) >> bit) & 1) != 0);
                }
            playSound(12337);
            mState = State::BOSS_APPEARED;
            break;
        case State::BOSS_APPEARED:
            mTimer = 30.0f;
            mState = State::BOSS_WAIT;
            break;
        case State::BOSS_WAIT:
            mTimer -= mDeltaTime;
            if (mTimer >= 0.0f) break;
            // Cleared as the event ends, so the flag is up only from the boss's appearance until
            // the 30-frame wait has run out.
            mBossAppeared = 0;
            mState = State::OVER;
            break;
        default: break;
    }
}

// ---- result ----

uQelDiceSchTowerResult::~uQelDiceSchTowerResult() { release(); }

void uQelDiceSchTowerResult::setup(const Setup& s) {
    mView = s.mView;
    mStation = s.mStation;
    mOutcome = s.mOutcome;
    mPrize = s.mPrize;
    mFortressPos = s.mFortressPos;
    mpSound = s.mpSound;
    mpPayout = s.mpPayout;
}

uScheduler* uQelDiceSchTowerResult::createClock(const char* path) { return makeClock(path, mView, mStation); }

s32 uQelDiceSchTowerResult::clockFrame() const {
    const auto* clock = static_cast<const uScheduler*>(mClock.get());
    return clock ? static_cast<s32>(clock->mFrame) : 0;
}

bool uQelDiceSchTowerResult::isClockAtEnd() const {
    const auto* clock = static_cast<const uScheduler*>(mClock.get());
    // A missing clock counts as ended, so WAIT_CLOCK_END can still finish. With an end frame of
    // 300 the answer is true from frame 298.
    return !clock || static_cast<u32>(clockFrame() + 2) >= clock->getEndFrame();
}

void uQelDiceSchTowerResult::playSound(s32 id) {
    if (mpSound) mpSound->play(id);
}

void uQelDiceSchTowerResult::stopSound(s32 id) {
    if (mpSound) mpSound->stop(id);
}

void uQelDiceSchTowerResult::requestVoice(s32 voice) {
    if (cQelSoundSatellite* s = cQelSoundSatellite::getInstance())
        s->requestSatelliteVoice(static_cast<u32>(mStation), voice);
}

cQelDataSatellite* uQelDiceSchTowerResult::seat() const { return QelDiceSeat::get(mStation); }

cUnit* uQelDiceSchTowerResult::createSpeech(s32 which) {
    static const char* const kSpeeches[3] = {"st\\sugo\\gui\\serifu_result_0", "st\\sugo\\gui\\serifu_result_1",
                                             "st\\sugo\\gui\\serifu_result_2"};
    sUnit* units = sUnit::getInstance();
    // An index outside the table gives null like a missing unit manager does, and the waiting
    // states treat a null speech as both open and closed.
    if (!units || which < 0 || which > 2) return nullptr;
    rGUI* layout = uExtGUI::loadGuiResource(kSpeeches[which]);
    auto* speech = new uExtGUIInstantDisp();
    speech->setResource(layout);
    layout->release();
    speech->setParts("insmlt");
    speech->setSubItemSequence("setmlt", 10020);
    speech->setDrawView(mView);
    speech->setScreenLayer(10);
    speech->setPriority(1900);
    units->addUnit(kDiceSchTowerScreenLine, speech, QelDiceSeat::groupsOf(mStation));
    speech->open();
    return speech;
}

bool uQelDiceSchTowerResult::isSpeechOpen(cUnit* speech) { return static_cast<uExtGUIInstantDisp*>(speech)->isOpen(); }

bool uQelDiceSchTowerResult::isSpeechClosed(cUnit* speech) {
    return static_cast<uExtGUIInstantDisp*>(speech)->isClosed();
}

void uQelDiceSchTowerResult::closeSpeech(cUnit* speech) { static_cast<uExtGUIInstantDisp*>(speech)->close(); }

cUnit* uQelDiceSchTowerResult::createMedalNotice(s32 medals) { return makeMedalNotice(medals, mView, mStation); }

bool uQelDiceSchTowerResult::isNoticeFinished(cUnit* notice) {
    return static_cast<uQelNoticeGetMedalDiceCommon*>(notice)->isFinished();
}

void uQelDiceSchTowerResult::release() {
    stopSound(12352);
    qelKillUnit(mClock);
    qelKillUnit(mNotice);
    qelKillUnit(mSpeech);
}

void uQelDiceSchTowerResult::proceed() {
    // startup leaves scenery and clock paused and hidden, and this call reveals both. It may come
    // before the tracks are claimed: the flag stays set and WAIT_GO_ON picks it up on arrival.
    mGoOn = 1;
    setPause(false);
    setDisplaySwitch(true);
    if (auto* clock = static_cast<uScheduler*>(mClock.get())) {
        clock->setPause(false);
        clock->setDisplaySwitch(true);
    }
}

void uQelDiceSchTowerResult::startup() {
    rScheduler* timeline = loadSchedulerOrDie(uQelDiceSchTower::kScenePath);
    setScheduler(timeline);
    timeline->release();
    setDrawView(mView);
    setPause(true);
    setDisplaySwitch(false);
    mLoop = true;
    // Outcome 2 is the win; other values share the draw clock and are told apart only by their
    // sounds and speech.
    if (uScheduler* clock = createClock(mOutcome == 2 ? kWinClock : kDrawClock)) {
        clock->setDisplaySwitch(false);
        mClock = clock;
    }
}

void uQelDiceSchTowerResult::cue(s32 at, s32 index, s32 sound) {
    // Fires once per index, at the first move on or after the frame, so a clock that steps over
    // the exact frame does not lose the cue.
    if (mCue[index] || clockFrame() < at) return;
    mCue[index] = 1;
    // The sign selects the channel: -40 requests satellite voice 40, while 12370 is played as a
    // sound.
    if (sound < 0)
        requestVoice(-sound);
    else
        playSound(sound);
}

void uQelDiceSchTowerResult::markUsed() { markFortressUsed(seat(), mFortressPos); }

void uQelDiceSchTowerResult::move() {
    uScheduler::move();
    auto* clock = static_cast<uScheduler*>(mClock.get());
    // Stopping the clock here keeps its frame near the end, so the end test still holds when
    // WAIT_CLOCK_END is reached later.
    if (clock && isClockAtEnd()) clock->setPause(true);
    // These cues follow the clock alone, whatever the state below, and each outcome has its own
    // set for the three mCue slots.
    if (mGoOn) {
        if (mOutcome == 2) {
            cue(18, 0, 12370);
            cue(51, 1, 12365);
            cue(151, 2, 12367);
        } else {
            cue(3, 0, mOutcome == 0 ? 12372 : 12371);
            cue(123, 1, mOutcome == 0 ? 12363 : 12364);
            cue(168, 2, -40);
        }
    }
    switch (mState) {
        case State::CLAIM_TRACKS:
            claimDiceTracks(this, mView, mStation);
            mState = State::CLAIM_CAMERA;
            break;
        case State::CLAIM_CAMERA:
            if (clock) mCamera = claimDiceTracks(clock, mView, mStation);
            // Raised after both the scenery's and the clock's tracks have been claimed, the
            // clock's one move after the scenery's.
            mReady = 1;
            mState = State::WAIT_GO_ON;
            break;
        case State::WAIT_GO_ON:
            if (!mGoOn) break;
            playSound(12352);
            mState = mOutcome == 2 ? State::WIN_SPEECH : State::OTHER_SPEECH;
            break;
        case State::WIN_SPEECH:
            if (clockFrame() < 98) break;
            mSpeech = createSpeech(0);
            requestVoice(41);
            mState = State::WIN_WAIT_SPEECH_OPEN;
            break;
        case State::WIN_WAIT_SPEECH_OPEN:
        case State::OTHER_WAIT_SPEECH_OPEN:
            if (cUnit* sp = mSpeech.get(); sp && !isSpeechOpen(sp)) break;
            // Both outcomes share this case, so the timer has to be chosen before the next line
            // overwrites mState.
            mTimer = mState == State::WIN_WAIT_SPEECH_OPEN ? 75.0f : 93.0f;
            mState = mState == State::WIN_WAIT_SPEECH_OPEN ? State::WIN_SPEECH_SHOWN : State::OTHER_SPEECH_SHOWN;
            break;
        case State::WIN_SPEECH_SHOWN:
            mTimer -= mDeltaTime;
            if (mTimer >= 0.0f) break;
            if (cUnit* sp = mSpeech.get()) closeSpeech(sp);
            mState = State::WIN_WAIT_SPEECH_CLOSED;
            break;
        case State::WIN_WAIT_SPEECH_CLOSED:
        case State::OTHER_WAIT_SPEECH_CLOSED:
            if (cUnit* sp = mSpeech.get(); sp && !isSpeechClosed(sp)) break;
            qelKillUnit(mSpeech);
            mState = mState == State::WIN_WAIT_SPEECH_CLOSED ? State::WIN_PRIZE : State::WAIT_CLOCK_END;
            break;
        case State::WIN_PRIZE:
            mNotice = createMedalNotice(mPrize);
            mState = State::WIN_WAIT_PRIZE;
            break;
        case State::WIN_WAIT_PRIZE:
            if (cUnit* n = mNotice.get(); n && !isNoticeFinished(n)) break;
            qelKillUnit(mNotice);
            // The clamp comes before the cast, since a negative prize would turn into a huge
            // unsigned number.
            if (cQelDataSatellite* s = seat()) s->addBoardWin(static_cast<u32>(mPrize < 0 ? 0 : mPrize));
            commit(mpPayout, mPrize);
            markUsed();
            mState = State::WAIT_CLOCK_END;
            break;
        case State::OTHER_SPEECH:
            if (clockFrame() < 23) break;
            // Outcome 0 takes speech 1 and the remaining one speech 2; speech 0 belongs to the
            // win.
            mSpeech = createSpeech(mOutcome == 0 ? 1 : 2);
            mState = State::OTHER_WAIT_SPEECH_OPEN;
            break;
        case State::OTHER_SPEECH_SHOWN:
            mTimer -= mDeltaTime;
            if (mTimer >= 0.0f) break;
            if (cUnit* sp = mSpeech.get()) closeSpeech(sp);
            // Without a win the payout is ended with 0 as the speech starts to close, not after a
            // notice, and nothing is added to the board win. The fortress is used up all the same.
            commit(mpPayout, 0);
            markUsed();
            mState = State::OTHER_WAIT_SPEECH_CLOSED;
            break;
        case State::WAIT_CLOCK_END:
            if (!isClockAtEnd()) break;
            if (clock) clock->setPause(true);
            mFinished = 1;
            mState = State::OVER;
            break;
        default: break;
    }
}
